# OpenSSL for the Windows programs. The TLS transport loads libcrypto and libssl at run time (they
# are never linked), and Windows looks in the program's own folder first. Debian has no Windows
# build of OpenSSL: tools/setup cross-builds the two libraries from Debian's source package into
# /opt/tervane/mingw/<triple>/bin, under the names the transport asks for.
#
# tervane_add_openssl_runtime(target) puts them beside the target's program whenever it is built.
# Does nothing on other systems, where the system's OpenSSL is loaded.

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TERVANE_OPENSSL_NAMES libcrypto-3-x64.dll libssl-3-x64.dll)
  else()
    set(TERVANE_OPENSSL_NAMES libcrypto-3.dll libssl-3.dll)
  endif()
  set(TERVANE_OPENSSL_DLLS)
  foreach(name IN LISTS TERVANE_OPENSSL_NAMES)
    set(dll /opt/tervane/mingw/${TERVANE_MINGW_TRIPLE}/bin/${name})
    if(NOT EXISTS ${dll})
      message(FATAL_ERROR "${dll} is missing (OpenSSL for ${CMAKE_SYSTEM_PROCESSOR} Windows): run tools/setup")
    endif()
    list(APPEND TERVANE_OPENSSL_DLLS ${dll})
  endforeach()
endif()

function(tervane_add_openssl_runtime target)
  if(NOT WIN32)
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
