include(GoogleTest)

# Runs a command with a fresh TMPDIR of its own, removed afterwards.
set(KIVO_OWN_TMPDIR ${CMAKE_SOURCE_DIR}/scripts/own-tmpdir.sh)

# kivo_test(NAME SOURCES a_test.cpp ... LIBS lib ...)
# One test executable; every GoogleTest case becomes a CTest test, listed when
# the tests run so that building stays quick.
function(kivo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${KIVO_GTEST_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # Every test runs with a temporary directory of its own as TMPDIR.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "sh;${KIVO_OWN_TMPDIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "KIVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# kivo_folder(NAME [SHARED] [PUBLIC_API] LIBS lib ... TEST_LIBS lib ... SUBDIRS dir ...)
# Builds the folder's sources (and those of the concept sub-folders SUBDIRS) (every *.cpp but *_test.cpp and *_bench.cpp) into
# library NAME, its *_test.cpp into the test executable NAME_tests, and its
# *_bench.cpp into NAME_bench when Google Benchmark is present.
# SHARED makes a shared library; PUBLIC_API keeps its symbols visible, for the
# stand-ins that play outside libraries which plug-ins and hosts share.
function(kivo_folder name)
  cmake_parse_arguments(F "SHARED;PUBLIC_API" "" "LIBS;TEST_LIBS;SUBDIRS" ${ARGN})
  set(sources)
  set(tests)
  set(benches)
  foreach(dir . ${F_SUBDIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
    file(GLOB dir_benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_bench.cpp)
    list(APPEND sources ${dir_sources})
    list(APPEND tests ${dir_tests})
    list(APPEND benches ${dir_benches})
  endforeach()
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  if(benches)
    list(REMOVE_ITEM sources ${benches})
  endif()
  if(NOT sources)
    # A folder whose code has not arrived yet still offers its target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${F_LIBS})
    return()
  elseif(F_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  if(F_PUBLIC_API)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default
                                             VISIBILITY_INLINES_HIDDEN OFF)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${F_LIBS})
  if(tests)
    kivo_test(${name}_tests SOURCES ${tests} LIBS ${name} ${F_TEST_LIBS})
  endif()
  if(benches AND TARGET benchmark::benchmark)
    add_executable(${name}_bench ${benches})
    target_link_libraries(${name}_bench PRIVATE ${name} benchmark::benchmark_main)
  endif()
endfunction()
