# Runs one nimbo script and compares what it prints with the files beside it:
# NAME.expected (standard output) and, for a script that must fail,
# NAME.stderr (standard error; nimbo then exits 2); NAME.ini, when present, is
# the profile the host reads.
# cmake -DNIMBO=... -DPLUGIN_DIR=... -DSCRIPT=.../NAME.nimbo -P RunScript.cmake
get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(name "${SCRIPT}" NAME_WE)
# NAME.ini beside the script is the host's profile for it.
set(profile_args "")
if(EXISTS "${dir}/${name}.ini")
  set(profile_args --profile "${dir}/${name}.ini")
endif()
execute_process(COMMAND "${NIMBO}" --plugin-dir "${PLUGIN_DIR}" ${profile_args} "${SCRIPT}"
                WORKING_DIRECTORY "${dir}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
file(READ "${dir}/${name}.expected" expected_out)
set(expected_err "")
set(expected_code 0)
if(EXISTS "${dir}/${name}.stderr")
  file(READ "${dir}/${name}.stderr" expected_err)
  set(expected_code 2)
endif()
set(failed FALSE)
if(NOT out STREQUAL expected_out)
  message("standard output differs.\n--- expected\n${expected_out}--- got\n${out}---")
  set(failed TRUE)
endif()
if(NOT err STREQUAL expected_err)
  message("standard error differs.\n--- expected\n${expected_err}--- got\n${err}---")
  set(failed TRUE)
endif()
if(NOT code STREQUAL expected_code)
  message("exit code ${code}, expected ${expected_code}")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "${name}.nimbo failed")
endif()
