# Test executables. Every test executable is one CTest test; on the Windows builds ctest runs it
# under Wine through CMAKE_CROSSCOMPILING_EMULATOR (tools/wine-run). GTEST_FILTER in the
# environment narrows a run to single cases.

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
# reports any use of a null pointer. AddressSanitizer's use-after-scope checks poison and unpoison
# every temporary a GoogleTest macro makes (about a tenth of a test batch): the test sources go
# without them too; their stack buffers keep their red zones, so a library writing past a buffer
# a test hands it is still caught.
set(TERVANE_TEST_SANITIZE_OPTIONS)
if(TERVANE_SANITIZE)
  set(TERVANE_TEST_SANITIZE_OPTIONS -fno-sanitize=null,alignment -fno-sanitize-address-use-after-scope)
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

# tervane_add_test(NAME name SOURCES ... [LIBS ...] [WINDOWS_ONLY] [HOST_ONLY] [THREADS] [DISPLAY] [DATABASE])
#   WINDOWS_ONLY / HOST_ONLY: built for that side only.
#   THREADS:  also built and run under ThreadSanitizer. A ThreadSanitizer build defines these tests
#             only (target tervane_thread_tests builds them), so that a name filter given to ctest
#             can never pick a test that build does not make.
#   DISPLAY:  uses the X display under Wine; such tests share one CTest resource lock.
#   DATABASE: needs the PostgreSQL cluster that tools/test starts.
add_custom_target(tervane_thread_tests)
function(tervane_add_test)
  cmake_parse_arguments(T "WINDOWS_ONLY;HOST_ONLY;THREADS;DISPLAY;DATABASE" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(TERVANE_THREAD_SANITIZE AND NOT T_THREADS)
    return()
  endif()
  if(T_HOST_ONLY AND WIN32)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  tervane_target_defaults(${T_NAME})
  if(T_WINDOWS_ONLY)
    # They include <windows.h>: they see it first, as all Windows code does (TervaneCompiler.cmake).
    set_target_properties(${T_NAME} PROPERTIES TERVANE_WINDOWS_CODE ON)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  # The same options as the precompiled header's, or GCC could not use it.
  target_compile_options(${T_NAME} PRIVATE ${TERVANE_TEST_SANITIZE_OPTIONS})
  target_precompile_headers(${T_NAME} REUSE_FROM tervane_test_pch)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(T_THREADS)
    add_dependencies(tervane_thread_tests ${T_NAME})
  endif()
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
endfunction()
