# OpenSSL for the Windows programs. The TLS transport loads libcrypto and libssl at run time (they
# are never linked), and Windows looks in the program's own folder first. Debian has no Windows
# build of OpenSSL: tools/setup cross-builds the two libraries from Debian's source package into
# /opt/tervane/mingw/<triple>/bin, under the names the transport asks for.
#
# tervane_add_openssl_runtime(target) puts them beside the target's program whenever it is built.
# Does nothing on other systems, where the system's OpenSSL is loaded.
#
# TERVANE_OPENSSL_RUNTIME OFF builds the programs without them (they still link: the libraries are
# only loaded when a TLS connection is made). tools/test does so for the win32 preset, which CI only
# builds, so that a cold setup need not cross-build OpenSSL twice; a shipping build keeps it ON and
# gets the i686 libraries from `tools/setup --shipping`.
option(TERVANE_OPENSSL_RUNTIME "Copy OpenSSL's libraries beside the Windows programs" ON)

if(WIN32 AND TERVANE_OPENSSL_RUNTIME)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TERVANE_OPENSSL_NAMES libcrypto-3-x64.dll libssl-3-x64.dll)
  else()
    set(TERVANE_OPENSSL_NAMES libcrypto-3.dll libssl-3.dll)
  endif()
  set(TERVANE_OPENSSL_DLLS)
  foreach(name IN LISTS TERVANE_OPENSSL_NAMES)
    set(dll /opt/tervane/mingw/${TERVANE_MINGW_TRIPLE}/bin/${name})
    if(NOT EXISTS ${dll})
      set(how "tools/setup")
      if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(how "tools/setup --shipping (or configure with -DTERVANE_OPENSSL_RUNTIME=OFF to build without TLS libraries)")
      endif()
      message(FATAL_ERROR "${dll} is missing (OpenSSL for ${CMAKE_SYSTEM_PROCESSOR} Windows): run ${how}")
    endif()
    list(APPEND TERVANE_OPENSSL_DLLS ${dll})
  endforeach()
endif()

function(tervane_add_openssl_runtime target)
  if(NOT WIN32 OR NOT TERVANE_OPENSSL_RUNTIME)
    return()
  endif()
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # One copy rule per folder, however many of its programs load OpenSSL.
  string(MD5 key "${folder}")
  set(copier openssl_runtime_${key})
  if(NOT TARGET ${copier})
    set(copies)
    foreach(dll IN LISTS TERVANE_OPENSSL_DLLS)
      cmake_path(GET dll FILENAME name)
      add_custom_command(OUTPUT ${folder}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${folder}/${name}
        DEPENDS ${dll} VERBATIM)
      list(APPEND copies ${folder}/${name})
    endforeach()
    add_custom_target(${copier} DEPENDS ${copies})
  endif()
  add_dependencies(${target} ${copier})
endfunction()
