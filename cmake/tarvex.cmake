# A unit that includes Boost (Asio, Beast), itself or through a header of its folder, takes
# gigabytes of compiler memory and minutes of CPU on its own; a unity build keeps each such unit
# apart instead of joining it to others.
function(tarvex_keep_boost_units_apart)
  foreach(source ${ARGN})
    get_filename_component(directory ${source} DIRECTORY)
    file(STRINGS ${source} boost_includes REGEX "^#include <boost/")
    file(STRINGS ${source} local_includes REGEX "^#include \"[^\"]+\"")
    foreach(line ${local_includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      foreach(candidate ${directory}/${header} ${CMAKE_CURRENT_SOURCE_DIR}/src/${header})
        if(EXISTS ${candidate})
          file(STRINGS ${candidate} header_boost REGEX "^#include <boost/")
          list(APPEND boost_includes ${header_boost})
        endif()
      endforeach()
    endforeach()
    if(boost_includes)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# A test binary is one CTest entry per test by default. With TARVEX_TEST_SHARDS set, it is that many
# GoogleTest shards instead: a process start costs seconds under the sanitizers, against
# milliseconds for most tests, so a few processes per binary run the same tests far sooner.
set(TARVEX_TEST_SHARDS 0 CACHE STRING "Processes per test binary (0: one CTest entry per test)")
function(tarvex_add_gtest target)
  if(TARVEX_TEST_SHARDS GREATER 0)
    math(EXPR last "${TARVEX_TEST_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(test "${target}:${number}/${TARVEX_TEST_SHARDS}")
      add_test(NAME ${test} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/run_shard $<TARGET_FILE:${target}>)
      set_tests_properties(${test} PROPERTIES LABELS cpp TIMEOUT 1800
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${TARVEX_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS cpp)
  endif()
endfunction()

# One static library per folder: sources under src/, public headers under include/,
# GoogleTest cases under tests/ (with scripted fakes under tests/support/).
function(tarvex_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;TEST_INCLUDES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    tarvex_keep_boost_units_apart(${sources})
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder without code yet still offers its headers and dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(tarvex::${name} ALIAS ${name})

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests AND TARVEX_TESTS)
    tarvex_keep_boost_units_apart(${tests})
    add_executable(${name}_tests ${tests})
    # TEST_INCLUDES: the test folders of lower layers whose support headers these tests use.
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                     ${CMAKE_CURRENT_SOURCE_DIR}/tests ${ARG_TEST_INCLUDES})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(TARGET tarvex_coverage_stub)
      target_link_libraries(${name}_tests PRIVATE tarvex_coverage_stub)
    endif()
    # Only the libraries are fuzzed: coverage hooks in the tests' own code would cost compile and
    # run time and feed no fuzzer.
    if(TARVEX_FUZZ)
      target_compile_options(${name}_tests PRIVATE -fno-sanitize-coverage=trace-pc,trace-cmp)
    endif()
    # Tests need no more than light optimisation, and compile much faster with it.
    target_compile_options(${name}_tests PRIVATE $<$<CONFIG:Release>:-O1>)
    # Every test file parses GoogleTest and the same standard headers; parse them once.
    target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>
                              <optional> <expected> <memory> <functional>)
    tarvex_add_gtest(${name}_tests)
  endif()
endfunction()
