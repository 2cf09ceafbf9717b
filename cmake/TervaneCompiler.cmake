# Compiler settings shared by every module of the project.

# Compiles go through a launcher when something below asks for one: `env` with the variables the
# settings below add (the huge pages', ccache's), then ccache or the compiler.
set(tervane_launcher_args "")

# The compilers' memory on transparent huge pages. GCC's collector maps its heap in large pieces;
# where the kernel gives huge pages only to memory that asks for them (its "madvise" setting, the
# usual default), a compile faults its heap in 4 KB at a time and misses the TLB all along: in a
# virtual machine, whose page walks go through two tables, a cold win64 build took a fifth more
# processor time so (1,110 against 917 cpu-s, side by side on two cores each). A small library
# preloaded into the compilers asks for huge pages (CompilerHugePages.c); it changes no output. It
# is built here with the host's C compiler, and left out where the kernel's setting is "always"
# (nothing to ask) or "never", or with -DTERVANE_COMPILER_HUGE_PAGES=OFF.
option(TERVANE_COMPILER_HUGE_PAGES "Preload into the compilers a library that asks for huge pages" ON)
set(tervane_thp_setting /sys/kernel/mm/transparent_hugepage/enabled)
if(TERVANE_COMPILER_HUGE_PAGES AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux" AND EXISTS ${tervane_thp_setting})
  file(READ ${tervane_thp_setting} tervane_thp_mode)
  find_program(TERVANE_HOST_CC NAMES cc gcc clang)
  if(tervane_thp_mode MATCHES "\\[madvise\\]" AND TERVANE_HOST_CC)
    set(tervane_huge_pages_source ${CMAKE_CURRENT_LIST_DIR}/CompilerHugePages.c)
    set(tervane_huge_pages ${CMAKE_BINARY_DIR}/CMakeFiles/libtervane-compiler-huge-pages.so)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tervane_huge_pages_source})
    if(NOT EXISTS ${tervane_huge_pages} OR ${tervane_huge_pages_source} IS_NEWER_THAN ${tervane_huge_pages})
      execute_process(COMMAND ${TERVANE_HOST_CC} -O2 -shared -fPIC -o ${tervane_huge_pages}
                              ${tervane_huge_pages_source} -ldl
                      RESULT_VARIABLE tervane_huge_pages_status ERROR_VARIABLE tervane_huge_pages_error)
      if(NOT tervane_huge_pages_status EQUAL 0)
        message(STATUS "Compilers without huge pages: ${tervane_huge_pages_error}")
        file(REMOVE ${tervane_huge_pages})
      endif()
    endif()
    if(EXISTS ${tervane_huge_pages})
      list(APPEND tervane_launcher_args LD_PRELOAD=${tervane_huge_pages})
    endif()
  endif()
endif()

# A build configured with CCACHE_DISABLE set (CI: a fresh clone has a cold cache) compiles without
# ccache: a cache miss preprocesses each source once more and stores a compressed copy of its object.
find_program(TERVANE_CCACHE ccache)
if(TERVANE_CCACHE AND NOT "$ENV{CCACHE_DISABLE}")
  # The test programs compile with a precompiled header (TervaneTesting.cmake): ccache caches such
  # compiles only when told that the header's macros and its fresh time stamp may be ignored.
  list(APPEND tervane_launcher_args
       CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${TERVANE_CCACHE})
endif()
if(tervane_launcher_args)
  find_program(TERVANE_ENV env)
  if(TERVANE_ENV)
    set(tervane_launcher ${TERVANE_ENV} ${tervane_launcher_args})
  else()
    set(tervane_launcher ${CMAKE_COMMAND} -E env ${tervane_launcher_args})
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${tervane_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${tervane_launcher})
endif()

# Debug information costs compile, archive and link time in every build that carries it, and only
# stack traces read it here: the sanitizers' reports, Wine's and a debugger's backtraces. So the
# builds that carry it (Debug, RelWithDebInfo) get line tables only, unless a developer asks for
# full information to step through locals: -DTERVANE_DEBUG_INFO=full. Release builds carry none.
set(TERVANE_DEBUG_INFO lines CACHE STRING "Debug information of Debug and RelWithDebInfo builds: lines, full or none")
set_property(CACHE TERVANE_DEBUG_INFO PROPERTY STRINGS lines full none)
if(TERVANE_DEBUG_INFO STREQUAL "lines")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(tervane_debug_flag -gline-tables-only)
  else()
    # GCC's -g1 still describes every function's parameters, with the types they name, and tracks
    # where their values live: a Windows test program's batch came out as 72 MB of object (12 MB
    # without debug information) and took half again the compile time. A backtrace needs the
    # functions and their lines only: no location tracking, and the types of the headers left out
    # (31 MB, about the compile time of none).
    set(tervane_debug_flag "-g1 -fno-var-tracking -femit-struct-debug-baseonly")
  endif()
elseif(TERVANE_DEBUG_INFO STREQUAL "none")
  set(tervane_debug_flag -g0)
else()
  set(tervane_debug_flag -g)
endif()
# Wine's debugger reads DWARF up to version 4; GCC writes version 5 unless told, and Wine's crash
# backtraces then show bare offsets instead of functions, files and lines.
if(WIN32 AND NOT TERVANE_DEBUG_INFO STREQUAL "none")
  string(APPEND tervane_debug_flag " -gdwarf-4")
endif()
foreach(lang C CXX)
  foreach(config DEBUG RELWITHDEBINFO)
    string(REGEX REPLACE "(^| )-g[^ ]*" "" flags "${CMAKE_${lang}_FLAGS_${config}}")
    string(STRIP "${flags} ${tervane_debug_flag}" CMAKE_${lang}_FLAGS_${config})
  endforeach()
endforeach()

# Debug builds optimise for debugging (-Og) rather than not at all. GCC compiles faster so: the few
# cheap passes -Og runs shrink what the back end and the assembler then work through, which -O0
# hands them whole (a Windows test program's batch: a quarter less time; the assembler's COMDAT
# bookkeeping grows with an object's sections times its symbols). Variables and lines stay where a
# debugger expects them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-O[^ ]*" "" flags "${CMAKE_${lang}_FLAGS_DEBUG}")
    string(STRIP "-Og ${flags}" CMAKE_${lang}_FLAGS_DEBUG)
  endforeach()
endif()

# lld links in a fraction of the binutils linker's time (a sanitized test program with its debug
# lines in about a second); the Windows toolchain files ask for it the same way.
if(NOT WIN32)
  find_program(TERVANE_LLD ld.lld)
  if(TERVANE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
  # Position-dependent programs: a position-independent one carries a relocation for every pointer
  # in its data, and the sanitizers' per-check data is mostly pointers (a third of a test program).
  # ThreadSanitizer's memory layout is made for position-independent programs: they stay so.
  if(NOT TERVANE_THREAD_SANITIZE)
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  endif()
endif()

# Thin archives: a static library lists its objects instead of holding a second copy of them.
# LLVM's archiver writes the symbol index in a fraction of the binutils one's time: binutils reads
# every object's sections to index it (about ten seconds for the five objects of the Windows UI
# library, and ranlib then does the same again). It handles the Windows objects as well; with
# it the index comes with the archive, and ranlib has nothing left to do.
find_program(TERVANE_LLVM_AR NAMES llvm-ar llvm-ar-14)
if(TERVANE_LLVM_AR)
  set(tervane_archiver ${TERVANE_LLVM_AR})
else()
  set(tervane_archiver <CMAKE_AR>)
endif()
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "${tervane_archiver} qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "${tervane_archiver} qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  if(TERVANE_LLVM_AR)
    set(CMAKE_${lang}_ARCHIVE_FINISH "")
  endif()
endforeach()

if(TERVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Programs the sanitized build compiles so that they keep building, not to run them there: the
# benchmarks (tools/bench builds its own optimised preset) and the fuzz targets' replay programs.
# Their own sources, drivers of the libraries, go without the checks (a third of their compile);
# the libraries they link keep them.
function(tervane_compile_only_program target)
  if(TERVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

if(TERVANE_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TERVANE_BUILD_FUZZ AND TERVANE_FUZZ_INSTRUMENT)
  # The fuzz build instruments all project code for libFuzzer's coverage and the sanitizers, so
  # the fuzz targets link the same libraries as everything else (fuzz/CMakeLists.txt).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Keep <windows.h> lean everywhere; the project header platform/core/Win32.h is the one includer.
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN STRICT _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

# Unity builds: each target's sources are compiled in batches, a batch being one translation unit
# that includes its sources one after the other. Headers are then parsed, and the inline code and
# templates they instantiate generated, once per batch instead of once per source: most of the
# build's time. A batch is the sources of one target only, so a library's names never meet another
# library's. What a source leaves behind reaches the next sources of its batch: a `using namespace`
# at file scope, a macro, or a helper in an anonymous namespace whose name another source of the
# target also uses. Keep such things in a named or anonymous namespace of their own file with
# distinct names; where that cannot be, take the file out of the batches:
#   set_source_files_properties(File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# or the whole target:  set_target_properties(target PROPERTIES UNITY_BUILD OFF)
# -DTERVANE_UNITY_BUILD=OFF compiles every source on its own (to find a missing include), with the
# same precompiled headers (Windows code still gets <windows.h> first).
# Every source names the module its assertions report in `kModule`, in its anonymous namespace;
# within a batch each source's `kModule` becomes a name of its own (CMake sets
# TERVANE_UNITY_FILE_ID per source before including it).
option(TERVANE_UNITY_BUILD "Compile the sources of each target in batches" ON)
set(TERVANE_UNITY_PROLOGUE [=[
#define TERVANE_UNITY_NAME2(name, id) name##_##id
#define TERVANE_UNITY_NAME(name, id) TERVANE_UNITY_NAME2(name, id)
#define kModule TERVANE_UNITY_NAME(kModule, TERVANE_UNITY_FILE_ID)]=])
set(TERVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# Applies the project's warning set (and include root) to one of our own targets.
function(tervane_target_defaults target)
  # For the C and C++ sources only: a target's resource scripts go to windres, which knows none.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra>)
  if(TERVANE_WERROR)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  # Listed without batches too: Windows code gets <windows.h> first either way (below).
  set_property(GLOBAL APPEND PROPERTY TERVANE_UNITY_TARGETS ${target})
  if(TERVANE_UNITY_BUILD)
    # GCC takes a source included by a batch for a header, and would warn of its own classes that
    # hold a type of its anonymous namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${TERVANE_UNITY_BATCH_SIZE}
                                               UNITY_BUILD_UNIQUE_ID TERVANE_UNITY_FILE_ID
                                               UNITY_BUILD_CODE_BEFORE_INCLUDE "${TERVANE_UNITY_PROLOGUE}")
  endif()
endfunction()

# Resources (Windows builds): resource scripts (.rc) among a target's sources are compiled by the
# toolchain's windres. tervane_add_rcdata(target NAME name FILE file) compiles `file` into the
# target as the data resource (RCDATA) `name`, which TResourceStream reads; the target is rebuilt
# when the file changes. Resources belong in the executable itself: in a static library nothing
# would refer to their object, and the linker would leave it out. Does nothing on other systems.
if(WIN32)
  enable_language(RC)
endif()
function(tervane_add_rcdata target)
  cmake_parse_arguments(R "" "NAME;FILE" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  cmake_path(ABSOLUTE_PATH R_FILE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-${R_NAME}.rc)
  file(CONFIGURE OUTPUT ${script} CONTENT "${R_NAME} RCDATA \"${R_FILE}\"\n")
  target_sources(${target} PRIVATE ${script})
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS ${R_FILE})
endfunction()

# tervane_add_library(name sources...): a static library of project code.
function(tervane_add_library name)
  add_library(${name} STATIC ${ARGN})
  tervane_target_defaults(${name})
endfunction()

# Windows code and unity batches. <windows.h> defines macros (GetObject, DrawText...) that rename
# methods in every source that sees them after it. Batched with sources that did not include it,
# one source's include would rename the next source's methods, and a library and its users could
# disagree on a name. So every source of a Windows-only target (one that links the visual component
# library, or says TERVANE_WINDOWS_CODE) sees <windows.h> first, through a precompiled header of it
# and of the standard headers most sources use: the macros are the same in every source of the
# target and of the Windows-only targets it links, whatever the batches, and the targets keep their
# batches. A library whose headers never reach the visual components (it uses them in sources
# compiled on their own) says so with the target property TERVANE_UI_PRIVATE: its users are not
# taken for Windows code by linking it. Each target's answer is kept (a global property), as
# libraries stacked in layers reach the same library by many roads.
function(tervane_links_platform_ui target result)
  get_property(known GLOBAL PROPERTY "TERVANE_LINKS_UI_${target}" SET)
  if(known)
    get_property(found GLOBAL PROPERTY "TERVANE_LINKS_UI_${target}")
    set(${result} ${found} PARENT_SCOPE)
    return()
  endif()
  set(found OFF)
  if(TARGET ${target})
    get_target_property(uiPrivate ${target} TERVANE_UI_PRIVATE)
  endif()
  if(target STREQUAL "platform_ui")
    set(found ON)
  elseif(uiPrivate)
    set(found OFF)
  elseif(TARGET ${target})
    get_target_property(type ${target} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(windowsCode ${target} TERVANE_WINDOWS_CODE)
      if(windowsCode)
        set(found ON)
      endif()
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      if(found)
        break()
      endif()
      tervane_links_platform_ui("${link}" linked)
      if(linked)
        set(found ON)
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY "TERVANE_LINKS_UI_${target}" ${found})
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# The precompiled header of Windows-only libraries and programs: <windows.h> and the standard
# headers most of their sources include. Test programs have their own, with GoogleTest's
# (TervaneTesting.cmake). Built once per build; users must compile with the same options.
if(WIN32)
  add_library(tervane_windows_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/WindowsPrecompiledHeader.cpp)
  tervane_target_defaults(tervane_windows_pch)
  target_precompile_headers(tervane_windows_pch PRIVATE
    ${PROJECT_SOURCE_DIR}/platform/core/Win32.h
    <algorithm> <array> <cstring> <functional> <memory> <string> <utility> <vector>)
endif()

# In a target that is not Windows code, the sources that include <windows.h> themselves (or
# platform/core/Win32.h, <winsock2.h>) are batched apart from the others, each of their batches
# opened by a source that includes only platform/core/Win32.h: <windows.h> comes first in such a
# batch as it does in Windows code, and the macros never reach the target's other batches. The
# target's batches are then named groups: the other sources keep batches of the usual size, in
# their order. A target that names its own groups keeps them, and its Windows sources compile
# one by one.
function(tervane_unity_windows_groups target sources windowsSources)
  get_target_property(mode ${target} UNITY_BUILD_MODE)
  list(LENGTH windowsSources count)
  if(mode STREQUAL "GROUP" OR count LESS 2)
    foreach(path IN LISTS windowsSources)
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  # The target's own batch size (0: each kind in one batch).
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT size)
    list(LENGTH sources size)
    math(EXPR size "${size} + ${count}")
  endif()
  set(first)
  set(index 0)
  foreach(kind windows portable)
    if(kind STREQUAL "windows")
      set(members ${windowsSources})
    else()
      set(members ${sources})
    endif()
    set(inBatch ${size})
    set(batch -1)
    foreach(path IN LISTS members)
      if(inBatch EQUAL size)
        math(EXPR batch "${batch} + 1")
        set(inBatch 0)
        if(kind STREQUAL "windows")
          # One opener per batch: a source belongs to one group of a target.
          set(opener ${CMAKE_BINARY_DIR}/CMakeFiles/tervane_windows_first_${batch}.cpp)
          if(NOT EXISTS ${opener})
            file(WRITE ${opener} "// Opens a batch of sources that use the system's API: <windows.h> first.\n#include \"platform/core/Win32.h\"\n")
          endif()
          list(APPEND first ${opener})
          set_property(SOURCE ${opener} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP windows_${batch})
        endif()
      endif()
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${kind}_${batch})
      math(EXPR inBatch "${inBatch} + 1")
    endforeach()
  endforeach()
  # The openers go first: a group's batch includes its sources in the target's order.
  get_target_property(all ${target} SOURCES)
  set_property(TARGET ${target} PROPERTY SOURCES ${first} ${all})
endfunction()

# Decided once every target exists: Windows code gets <windows.h> first (the test programs' own
# precompiled header carries it too, TervaneTesting.cmake); in the other targets, the sources that
# include <windows.h> themselves get batches of their own (above).
function(tervane_unity_windows)
  get_property(targets GLOBAL PROPERTY TERVANE_UNITY_TARGETS)
  foreach(target IN LISTS targets)
    if(target MATCHES "^tervane_.*_pch$")
      continue()
    endif()
    # A test call's own program, merged into its folder's (TervaneTesting.cmake), is not built;
    # its sources' batches are the merged program's.
    get_target_property(testProgram ${target} TERVANE_TEST_PROGRAM)
    if(testProgram AND NOT testProgram STREQUAL target)
      continue()
    endif()
    tervane_links_platform_ui(${target} linked)
    if(linked)
      get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      if(reuse)
        set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${reuse}_windows)
      else()
        target_precompile_headers(${target} REUSE_FROM tervane_windows_pch)
      endif()
      continue()
    endif()
    if(NOT TERVANE_UNITY_BUILD)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(portable)
    set(windows)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
      if(NOT EXISTS ${path})
        continue()
      endif()
      get_property(skipped SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION)
      if(skipped)
        continue()
      endif()
      file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](windows\\.h|winsock2\\.h|ws2tcpip\\.h|platform/core/Win32\\.h)[>\"]")
      if(includes AND path MATCHES "\\.c$")
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      elseif(includes)
        list(APPEND windows ${path})
      else()
        list(APPEND portable ${path})
      endif()
    endforeach()
    if(windows)
      tervane_unity_windows_groups(${target} "${portable}" "${windows}")
    endif()
  endforeach()
endfunction()
if(WIN32)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tervane_unity_windows)
endif()
