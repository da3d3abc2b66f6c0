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

# Tests and fuzz targets link the libraries they exercise whole, ahead of their own objects. The
# inline functions and templates that a library and a program both compile are then the library's
# copies, for the library's own callers too: the linker keeps the first copy it meets, and the
# programs' own code is built with less, in optimisation and in checks. In an optimised tree the
# tests' own code is built at -O0 (it compiles in two thirds of the time and runs briefly) and every
# library at the tree's level. Under the sanitizers everything is built at -O0, which compiles in
# half the time, except the libraries marked SANITIZE_OPTIMISED: the JSON readers and the venue
# adapters, where the venue tests' long sessions (an hour of messages, replies of a hundred
# thousand rows) spend most of their time and run several times faster at -O1. Those come first,
# so that their copies are the ones taken; the other libraries follow, whole too, so that their
# code keeps the checks the tests' own code leaves out (see below). Each library is one link
# option: CMake drops a repeated option, so a separate --whole-archive per library would reach the
# first library only. In the sanitizer tree, a test (sanitized_links) checks each program for
# library code that lost its checks.
set_property(GLOBAL PROPERTY TARVEX_SANITIZE_OPTIMISED "")
function(tarvex_link_libraries_first target library)
  get_property(closure GLOBAL PROPERTY TARVEX_LIBRARY_CLOSURE_${library})
  if(TARVEX_SANITIZE)
    get_property(optimised GLOBAL PROPERTY TARVEX_SANITIZE_OPTIMISED)
    set(first "")
    set(rest "")
    foreach(lib ${closure})
      if(lib IN_LIST optimised)
        list(APPEND first ${lib})
      else()
        list(APPEND rest ${lib})
      endif()
    endforeach()
    set(order ${first} ${rest})
  elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
    set(order ${closure})
  else()
    return()
  endif()
  set(archives "")
  foreach(lib ${order})
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        target_link_options(${target} PRIVATE "LINKER:--whole-archive,$<TARGET_FILE:${lib}>,--no-whole-archive")
        add_dependencies(${target} ${lib})
        list(APPEND archives $<TARGET_FILE:${lib}>)
      endif()
    endif()
  endforeach()
  if(TARVEX_SANITIZE AND archives)
    set_property(GLOBAL APPEND PROPERTY TARVEX_LINKED_WHOLE -- $<TARGET_FILE:${target}> ${archives})
  endif()
endfunction()

# The test that every sanitizer program kept its libraries' checks: one process for all programs,
# which reads each library once; and the check's own test, on a program built to fail it. Called
# once every program is defined.
function(tarvex_add_link_check)
  get_property(linked GLOBAL PROPERTY TARVEX_LINKED_WHOLE)
  if(linked)
    add_test(NAME sanitized_links COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check_sanitized_links ${linked})
    add_test(NAME sanitized_links_check COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_sanitized_links_test
             ${CMAKE_CXX_COMPILER} $<$<BOOL:${TARVEX_HAVE_LLD}>:-fuse-ld=lld>)
    set_tests_properties(sanitized_links sanitized_links_check PROPERTIES LABELS links TIMEOUT 600)
  endif()
endfunction()

# One static library per folder: sources under src/, public headers under include/,
# GoogleTest cases under tests/ (with scripted fakes under tests/support/).
function(tarvex_library name)
  cmake_parse_arguments(ARG "SANITIZE_OPTIMISED" "" "DEPS;TEST_DEPS;TEST_INCLUDES" ${ARGN})
  # The library and every tarvex library below it, for tarvex_link_libraries_first.
  set(closure ${name})
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^tarvex::(.+)$")
      get_property(below GLOBAL PROPERTY TARVEX_LIBRARY_CLOSURE_${CMAKE_MATCH_1})
      list(APPEND closure ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY TARVEX_LIBRARY_CLOSURE_${name} ${closure})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    tarvex_keep_boost_units_apart(${sources})
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(TARVEX_SANITIZE AND ARG_SANITIZE_OPTIMISED)
      target_compile_options(${name} PRIVATE -O1)
      set_property(GLOBAL APPEND PROPERTY TARVEX_SANITIZE_OPTIMISED ${name})
    endif()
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
    # In the tests' own code (GoogleTest's macros, the scripted venues), UBSan's null and alignment
    # checks, one at nearly every use of a pointer or reference, are about 30% of its compile time
    # under the sanitizers. A null use there still stops the test, with ASan's report of it; the
    # libraries under test keep every check, their inline code too, as they are linked whole ahead
    # of this code (tarvex_link_libraries_first).
    if(TARVEX_SANITIZE)
      target_compile_options(${name}_tests PRIVATE -fno-sanitize=null,alignment)
    endif()
    # The tests' own code needs no optimisation: what they test is the libraries' (linked first).
    target_compile_options(${name}_tests PRIVATE $<$<CONFIG:Release>:-O0>)
    # Every test file parses GoogleTest and the same standard headers; parse them once.
    target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>
                              <optional> <expected> <memory> <functional>)
    tarvex_link_libraries_first(${name}_tests ${name})
    tarvex_add_gtest(${name}_tests)
  endif()
endfunction()
