# Compiler settings shared by every module of the project.

find_program(TERVANE_CCACHE ccache)
if(TERVANE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${TERVANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TERVANE_CCACHE})
endif()

if(TERVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Keep <windows.h> lean everywhere; the project header platform/Win32.h is the one includer.
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN STRICT _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

# Applies the project's warning set (and include root) to one of our own targets.
function(tervane_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TERVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# tervane_add_library(name sources...): a static library of project code.
function(tervane_add_library name)
  add_library(${name} STATIC ${ARGN})
  tervane_target_defaults(${name})
endfunction()
