# Runs one nimbo script and compares what it prints with the files beside it:
# NAME.expected (standard output) and, for a script that must fail,
# NAME.stderr (standard error; nimbo then exits 2); NAME.ini, when present, is
# the profile the host reads.
# cmake -DNIMBO=... -DPLUGIN_DIR=... -DOWN_TMPDIR=... [-DPROFILE=...] [-DWORKDIR=...] -DSCRIPT=.../NAME.nimbo
#       -P RunScript.cmake
get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(name "${SCRIPT}" NAME_WE)
# NAME.ini beside the script is the host's profile for it.
set(profile_args "")
if(EXISTS "${dir}/${name}.ini")
  set(profile_args --profile "${dir}/${name}.ini")
endif()
# NAME.fresh beside the script: it runs in a fresh directory of its own that
# holds a copy of the example mirror (the profile's mirror root), so that
# every file it saves lies there; the directory is removed afterwards. A
# folder NAME.files beside the script does the same, and its files are
# copied into the fresh directory as the script's fixtures. A NAME.ini then
# adds its sections to the fresh profile.
set(workdir "${dir}")
set(fresh "")
if(EXISTS "${dir}/${name}.fresh" OR IS_DIRECTORY "${dir}/${name}.files")
  execute_process(COMMAND mktemp -d OUTPUT_VARIABLE fresh OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
  if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${fresh}")
    message(FATAL_ERROR "no fresh directory for ${name}.nimbo")
  endif()
  file(COPY "${dir}/../mirror" DESTINATION "${fresh}")
  file(WRITE "${fresh}/profile.ini" "[staticpath]\nkivo=${fresh}/mirror/\n")
  # NAME.ini beside it adds its sections to that profile.
  if(EXISTS "${dir}/${name}.ini")
    file(READ "${dir}/${name}.ini" sections)
    file(APPEND "${fresh}/profile.ini" "${sections}")
  endif()
  set(profile_args --profile "${fresh}/profile.ini")
  set(workdir "${fresh}")
  if(IS_DIRECTORY "${dir}/${name}.files")
    file(GLOB fixtures "${dir}/${name}.files/*")
    file(COPY ${fixtures} DESTINATION "${fresh}")
  endif()
endif()
# WORKDIR, when given, is where the script runs instead.
if(WORKDIR)
  set(workdir "${WORKDIR}")
endif()
# PROFILE, when given, names the profile instead.
if(PROFILE)
  set(profile_args --profile "${PROFILE}")
endif()
# The run has a temporary directory of its own as TMPDIR (OWN_TMPDIR makes it).
execute_process(COMMAND sh "${OWN_TMPDIR}" "${NIMBO}" --plugin-dir "${PLUGIN_DIR}" ${profile_args} "${SCRIPT}"
                WORKING_DIRECTORY "${workdir}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
if(fresh)
  file(REMOVE_RECURSE "${fresh}")
endif()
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
