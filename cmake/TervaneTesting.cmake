# Test programs. One program holds the tests of a test folder: each `tervane_add_test` call is one
# CTest test, which runs that program on the tests defined in the call's sources. On the Windows builds
# ctest runs it under Wine through CMAKE_CROSSCOMPILING_EMULATOR (tools/wine-run). GTEST_FILTER in
# the environment narrows a run to single cases.

if(NOT TERVANE_BUILD_TESTS)
  function(tervane_add_test)
  endfunction()
  return()
endif()

enable_testing()

if(CMAKE_CROSSCOMPILING)
  # Debian ships the GoogleTest sources; build them with the cross toolchain.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gtest_main gmock)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# GoogleTest's and GoogleMock's headers take a large share of every test source's compile: they
# are precompiled once per build, and every test program reuses that header. Its target links what
# most tests link, so that its compile options are theirs; where a test's differ, GCC ignores the
# precompiled header and parses the headers again (slower, no other effect).
add_library(tervane_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/TestPrecompiledHeader.cpp)
tervane_target_defaults(tervane_test_pch)
target_link_libraries(tervane_test_pch PRIVATE platform GTest::gtest GTest::gmock)
target_precompile_headers(tervane_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

# UBSan's null and alignment checks guard nearly every member access and reference: in the test
# sources, dense with GoogleTest's macros, they are a fifth of the compile and half of the object,
# and they check test code. The project's own sources keep every check, and AddressSanitizer still
# reports any use of a null pointer. Its dynamic-type check (vptr) looks up the type of every
# object a member call or a cast of test code reaches: another fifth of a test batch's compile
# (four test programs: 139 and 143 cpu-s with it, 115 and 107 without); a call or cast made by the
# project's own sources is still checked. AddressSanitizer's use-after-scope checks poison and
# unpoison every temporary a GoogleTest macro makes (about a tenth of a test batch): the test
# sources go without them too; their stack buffers keep their red zones, so a library writing past
# a buffer a test hands it is still caught.
set(TERVANE_TEST_SANITIZE_OPTIONS)
if(TERVANE_SANITIZE)
  set(TERVANE_TEST_SANITIZE_OPTIONS -fno-sanitize=null,alignment,vptr -fno-sanitize-address-use-after-scope)
endif()
target_compile_options(tervane_test_pch PRIVATE ${TERVANE_TEST_SANITIZE_OPTIONS})

# Windows-only test programs see <windows.h> before anything else (TervaneCompiler.cmake says why):
# their precompiled header starts with it.
if(WIN32)
  add_library(tervane_test_pch_windows OBJECT ${CMAKE_CURRENT_LIST_DIR}/TestPrecompiledHeader.cpp)
  tervane_target_defaults(tervane_test_pch_windows)
  target_link_libraries(tervane_test_pch_windows PRIVATE platform GTest::gtest GTest::gmock)
  target_precompile_headers(tervane_test_pch_windows PRIVATE
    ${PROJECT_SOURCE_DIR}/platform/core/Win32.h <gtest/gtest.h> <gmock/gmock.h>)
endif()

# A test program compiles as one unity batch: its sources share most of what they include
# (GoogleTest, the fixtures, the module under test), and every further batch parses it and
# instantiates its templates again (the host's test programs: 498 cpu-s in batches of 8, 329 in
# one batch each). So a test source's helpers at namespace scope are named once per program: a
# helper two sources need goes into the folder's shared header. On Windows such an object can hold
# more than the 32,767 sections of a plain COFF object, so it takes the big object format.
set(TERVANE_TEST_UNITY_BATCH_SIZE 0 CACHE STRING "Sources per unity batch of a test program (0: all in one)")
function(tervane_test_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${TERVANE_TEST_UNITY_BATCH_SIZE})
  if(WIN32)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wa,-mbig-obj>)
  endif()
endfunction()

# The main of every test program: it runs the tests of the sources a CTest test names
# (TestProgramMain.cpp), ends it when a test is stuck (StuckTestWatchdog.cpp) and fails a test that
# raised an access violation Wine passed over (AccessFaults.cpp). Its own library, as it is no part
# of a program's batches.
add_library(tervane_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/TestProgramMain.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/StuckTestWatchdog.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/AccessFaults.cpp)
target_link_libraries(tervane_test_main PUBLIC GTest::gtest GTest::gmock)
target_compile_options(tervane_test_main PRIVATE -Wall -Wextra ${TERVANE_TEST_SANITIZE_OPTIONS})

# tervane_add_test(NAME name SOURCES ... [LIBS ...] [WINDOWS_ONLY] [HOST_ONLY] [THREADS] [DISPLAY] [DATABASE]
#                  [OWN_PROGRAM])
#   WINDOWS_ONLY / HOST_ONLY: built for that side only.
#   THREADS:  also built and run under ThreadSanitizer. A ThreadSanitizer build defines these tests
#             only (target tervane_thread_tests builds them), so that a name filter given to ctest
#             can never pick a test that build does not make.
#   DISPLAY:  uses the X display under Wine; such tests share one CTest resource lock.
#   DATABASE: needs the PostgreSQL cluster that tools/test starts.
#   OWN_PROGRAM: never merged with the folder's other tests (a source that changes the whole
#             program, such as a replaced operator new).
#
# `name` is both the CTest test and a program of its own, built only on request (`cmake --build
# --target name`): compile definitions, dependencies, libraries, sources and resources given to it
# after the call go to the folder's program too. At the end of the folder, the calls' programs are
# merged into one program per folder (two on Windows builds: the portable tests and the Windows
# code, which sees <windows.h> first), so that each build links a folder's tests once, compiles its
# shared sources once and fills its batches. A call stays a program of its own where merging would
# change it: a compile definition or a data resource of the same name with another value, or a
# second resource script. The CTest test runs the merged program on the tests defined in the
# call's sources (a source that several calls list counts for the first); a test that names the
# program itself uses $<TARGET_FILE:$<TARGET_PROPERTY:name,TERVANE_TEST_PROGRAM>>.
#
# Merged programs expose clashes that separate programs hid: two sources of a folder defining the
# same test, or the same helper at namespace scope, need names of their own.
add_custom_target(tervane_thread_tests)
function(tervane_add_test)
  cmake_parse_arguments(T "WINDOWS_ONLY;HOST_ONLY;THREADS;DISPLAY;DATABASE;OWN_PROGRAM" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(TERVANE_THREAD_SANITIZE AND NOT T_THREADS)
    return()
  endif()
  if(T_HOST_ONLY AND WIN32)
    return()
  endif()
  add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  tervane_target_defaults(${T_NAME})
  if(T_WINDOWS_ONLY)
    # They include <windows.h>: they see it first, as all Windows code does (TervaneCompiler.cmake).
    set_target_properties(${T_NAME} PROPERTIES TERVANE_WINDOWS_CODE ON)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tervane_test_main GTest::gtest GTest::gmock)
  # The same options as the precompiled header's, or GCC could not use it.
  target_compile_options(${T_NAME} PRIVATE ${TERVANE_TEST_SANITIZE_OPTIONS})
  target_precompile_headers(${T_NAME} REUSE_FROM tervane_test_pch)
  tervane_test_batches(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES TERVANE_TEST_PROGRAM ${T_NAME} TERVANE_TEST_THREADS "${T_THREADS}"
                                             TERVANE_TEST_OWN_PROGRAM "${T_OWN_PROGRAM}")
  # The program and the sources it runs are settled at the folder's end (tervane_merge_tests).
  set(command $<TARGET_FILE:$<TARGET_PROPERTY:${T_NAME},TERVANE_TEST_PROGRAM>>
              $<TARGET_PROPERTY:${T_NAME},TERVANE_TEST_SELECTION>)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(PREPEND command ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${command})
  set(labels)
  if(T_DISPLAY)
    set_property(TEST ${T_NAME} APPEND PROPERTY RESOURCE_LOCK display)
    list(APPEND labels display)
  endif()
  if(T_DATABASE)
    list(APPEND labels database)
  endif()
  if(labels)
    set_property(TEST ${T_NAME} PROPERTY LABELS ${labels})
  endif()
  set_property(TEST ${T_NAME} PROPERTY TIMEOUT 600)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Wine may let a program go on after an exception it reported unhandled (a guard page), so its
    # exit code alone can say 0: the report itself fails the test. An access violation its
    # dispatcher passes over inside a window procedure is reported nowhere: the program's main
    # counts those and fails the test that raised one (AccessFaults.h).
    set_property(TEST ${T_NAME} PROPERTY FAIL_REGULAR_EXPRESSION "Unhandled exception|Unhandled page fault")
  endif()

  set_property(DIRECTORY APPEND PROPERTY TERVANE_TEST_CALLS ${T_NAME})
  get_property(merging DIRECTORY PROPERTY TERVANE_TEST_MERGE_DEFERRED)
  if(NOT merging)
    set_property(DIRECTORY PROPERTY TERVANE_TEST_MERGE_DEFERRED ON)
    cmake_language(DEFER CALL tervane_merge_tests)
  endif()
endfunction()

# The sources of a call's program as absolute paths.
function(tervane_test_sources target result)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    list(APPEND paths ${path})
  endforeach()
  set(${result} ${paths} PARENT_SCOPE)
endfunction()

# The names a compile definition list defines ("A=1" and "A" both define A).
function(tervane_definition_name definition result)
  string(REGEX REPLACE "=.*$" "" name "${definition}")
  set(${result} ${name} PARENT_SCOPE)
endfunction()

# Whether a call's program can join a merged program whose sources, definitions and resources
# are given: no definition of the same name with another value, no data resource of the same name
# from another file, at most one resource script that is not a data resource.
function(tervane_test_fits target sources definitions result)
  get_target_property(ownProgram ${target} TERVANE_TEST_OWN_PROGRAM)
  if(ownProgram)
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()
  set(fits ON)
  get_target_property(own ${target} COMPILE_DEFINITIONS)
  if(own)
    foreach(definition IN LISTS own)
      tervane_definition_name("${definition}" name)
      foreach(other IN LISTS definitions)
        tervane_definition_name("${other}" otherName)
        if(name STREQUAL otherName AND NOT definition STREQUAL other)
          set(fits OFF)
        endif()
      endforeach()
    endforeach()
  endif()
  tervane_test_sources(${target} ownSources)
  foreach(path IN LISTS ownSources)
    if(NOT path MATCHES "\\.rc$" OR path IN_LIST sources)
      continue()
    endif()
    tervane_rcdata_line(${path} line)
    foreach(other IN LISTS sources)
      if(NOT other MATCHES "\\.rc$")
        continue()
      endif()
      tervane_rcdata_line(${other} otherLine)
      if(NOT line OR NOT otherLine)
        # Resource scripts of their own (string tables) may hold the same ids.
        if(NOT line AND NOT otherLine)
          set(fits OFF)
        endif()
        continue()
      endif()
      string(REGEX REPLACE " .*" "" name "${line}")
      string(REGEX REPLACE " .*" "" otherName "${otherLine}")
      if(name STREQUAL otherName AND NOT line STREQUAL otherLine)
        set(fits OFF)
      endif()
    endforeach()
  endforeach()
  set(${result} ${fits} PARENT_SCOPE)
endfunction()

# The one line of a data resource script that tervane_add_rcdata writes ("NAME RCDATA "file""), or
# nothing for another resource script.
function(tervane_rcdata_line path result)
  set(line)
  if(path MATCHES "^${CMAKE_BINARY_DIR}/" AND EXISTS ${path})
    file(STRINGS ${path} lines)
    list(LENGTH lines count)
    if(count EQUAL 1 AND lines MATCHES "^[A-Za-z0-9_]+ RCDATA ")
      set(line "${lines}")
    endif()
  endif()
  set(${result} "${line}" PARENT_SCOPE)
endfunction()

# Merges the programs of one folder's calls (deferred to the folder's end, when every call's
# program has what the folder gives it).
function(tervane_merge_tests)
  get_property(calls DIRECTORY PROPERTY TERVANE_TEST_CALLS)
  set(portable)
  set(windows)
  foreach(call IN LISTS calls)
    set(windowsCode OFF)
    if(WIN32)
      tervane_links_platform_ui(${call} windowsCode)
    endif()
    if(windowsCode)
      list(APPEND windows ${call})
    else()
      list(APPEND portable ${call})
    endif()
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" folder)
  tervane_merge_test_group(${folder}_program "${portable}" OFF)
  tervane_merge_test_group(${folder}_windows_program "${windows}" ON)
endfunction()

function(tervane_merge_test_group program calls windowsCode)
  # Who joins: the calls that fit what the earlier ones gave the program.
  set(members)
  set(sources)
  set(definitions)
  foreach(call IN LISTS calls)
    tervane_test_fits(${call} "${sources}" "${definitions}" fits)
    if(NOT fits)
      continue()
    endif()
    list(APPEND members ${call})
    tervane_test_sources(${call} own)
    list(APPEND sources ${own})
    get_target_property(own ${call} COMPILE_DEFINITIONS)
    if(own)
      list(APPEND definitions ${own})
    endif()
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES definitions)
  endforeach()
  list(LENGTH members count)
  foreach(call IN LISTS calls)
    if(NOT call IN_LIST members OR count LESS 2)
      # A program of its own, as the call made it.
      set_target_properties(${call} PROPERTIES EXCLUDE_FROM_ALL OFF)
      get_target_property(threads ${call} TERVANE_TEST_THREADS)
      if(threads)
        add_dependencies(tervane_thread_tests ${call})
      endif()
    endif()
  endforeach()
  if(count LESS 2)
    return()
  endif()

  # Data resources of the same name and file are linked once.
  set(programSources)
  set(resources)
  foreach(path IN LISTS sources)
    tervane_rcdata_line(${path} line)
    if(line)
      if(line IN_LIST resources)
        continue()
      endif()
      list(APPEND resources "${line}")
    endif()
    list(APPEND programSources ${path})
  endforeach()
  add_executable(${program} ${programSources})
  tervane_target_defaults(${program})
  if(windowsCode)
    set_target_properties(${program} PROPERTIES TERVANE_WINDOWS_CODE ON)
  endif()
  target_compile_definitions(${program} PRIVATE ${definitions})
  target_compile_options(${program} PRIVATE ${TERVANE_TEST_SANITIZE_OPTIONS})
  target_precompile_headers(${program} REUSE_FROM tervane_test_pch)
  tervane_test_batches(${program})

  # Each call's test runs the tests of the sources it listed first; the first call runs every test
  # the others do not (so that nothing defined elsewhere is left out).
  set(claimed)
  set(parts)
  foreach(call IN LISTS members)
    get_target_property(libraries ${call} LINK_LIBRARIES)
    target_link_libraries(${program} PRIVATE ${libraries})
    get_target_property(dependencies ${call} MANUALLY_ADDED_DEPENDENCIES)
    if(dependencies)
      add_dependencies(${program} ${dependencies})
    endif()
    get_target_property(threads ${call} TERVANE_TEST_THREADS)
    if(threads)
      add_dependencies(tervane_thread_tests ${program})
    endif()
    tervane_test_sources(${call} own)
    set(part)
    foreach(path IN LISTS own)
      if(path IN_LIST claimed OR NOT path MATCHES "\\.(c|cc|cpp|cxx)$")
        continue()
      endif()
      list(APPEND claimed ${path})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      list(APPEND part ${relative})
    endforeach()
    list(JOIN part "," part)
    set_property(TARGET ${call} PROPERTY TERVANE_TEST_PROGRAM ${program})
    set_property(TARGET ${call} PROPERTY TERVANE_TEST_SELECTION "--tervane_sources=${part}")
    list(APPEND parts "${part}")
  endforeach()
  list(GET members 0 first)
  list(REMOVE_AT parts 0)
  list(JOIN parts "," others)
  set_property(TARGET ${first} PROPERTY TERVANE_TEST_SELECTION "--tervane_sources=-${others}")
endfunction()
