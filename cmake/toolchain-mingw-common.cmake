set(CMAKE_C_COMPILER   ${TERVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TERVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${TERVANE_MINGW_TRIPLE}-windres)
# Debian's mingw packages live in /usr/<triple>; libraries Debian has no mingw package of (libjpeg)
# are cross-built by tools/setup into /opt/tervane/mingw/<triple>.
set(CMAKE_FIND_ROOT_PATH /usr/${TERVANE_MINGW_TRIPLE} /opt/tervane/mingw/${TERVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The executables must run under Wine without any mingw runtime DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Given -fuse-ld=lld, the mingw driver runs its own linker's path with ".lld" appended (tools/setup
# links that name to lld). lld links a test program in under a second where the binutils linker
# takes twenty; without the link the binutils linker stays.
if(EXISTS /usr/bin/${TERVANE_MINGW_TRIPLE}-ld.lld)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -fuse-ld=lld")
endif()

# ctest runs the Windows test executables under the 64-bit Wine loader.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)
