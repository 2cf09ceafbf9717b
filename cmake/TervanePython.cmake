# Python runs the build's generators (fixtures, skin packs) and checks. Found once here, for the
# project and for GoogleTest's own lookup, as the interpreter itself: a version manager's shim
# (pyenv's) re-reads its configuration at every start, 0.8 s against 0.1, and the lookups alone
# start it a dozen times a configure.
find_program(TERVANE_PYTHON_COMMAND NAMES python3 python)
if(TERVANE_PYTHON_COMMAND AND NOT Python3_EXECUTABLE)
  execute_process(COMMAND ${TERVANE_PYTHON_COMMAND} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE tervane_python OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE tervane_python_status)
  if(tervane_python_status EQUAL 0 AND EXISTS "${tervane_python}")
    set(Python3_EXECUTABLE ${tervane_python} CACHE FILEPATH "The Python interpreter of the build")
  endif()
endif()
if(Python3_EXECUTABLE AND NOT Python_EXECUTABLE)
  set(Python_EXECUTABLE ${Python3_EXECUTABLE} CACHE FILEPATH "The Python interpreter of the build")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
