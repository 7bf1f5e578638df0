# Writes the demo performance and its menu page file with the independent
# writer into a directory of its own and compares them with the mirror's.
# cmake -DPYTHON=... -DWRITER=... -DMIRROR=.../IF/Demo -DOUT=... -P CheckDemoMenus.cmake
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${PYTHON}" "${WRITER}" "${OUT}" RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the writer failed")
endif()
set(failed "")
foreach(file Demo.KPF Demo.KMP)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${file}" "${MIRROR}/${file}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND failed ${file})
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
if(failed)
  message(FATAL_ERROR "not as the writer writes them: ${failed} (run scripts/write-demo-menus.py)")
endif()
