# Runs AbiDump to write abi_values.h, then compiles MingwHeaderCheck.c with the
# mingw-w64 i686 compiler; a mismatch fails the compile and so the test.
execute_process(COMMAND ${DUMP} OUTPUT_FILE ${OUT}/abi_values.h RESULT_VARIABLE dumped)
if(NOT dumped EQUAL 0)
  message(FATAL_ERROR "AbiDump failed: ${dumped}")
endif()
execute_process(COMMAND ${CC} -std=c11 -fsyntax-only -I${OUT} ${SRC} RESULT_VARIABLE compiled
                ERROR_VARIABLE errors)
if(NOT compiled EQUAL 0)
  message(FATAL_ERROR "our values differ from the mingw-w64 headers:\n${errors}")
endif()
