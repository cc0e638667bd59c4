# towers_missing(NAME VAR [SHOWN CONSEQUENCE]): the sentence that says the
# program or library NAME is missing and which Debian packages bring it
# (cmake/package-for.sh --missing), into VAR; stops the configure when the
# table names no package for NAME.
function(towers_missing name var)
  execute_process(COMMAND sh "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package-for.sh" --missing ${name} ${ARGN}
    OUTPUT_VARIABLE message ERROR_VARIABLE error RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${error}")
  endif()
  set(${var} "${message}" PARENT_SCOPE)
endfunction()

# towers_stop_missing(NAME): stops the configure with that sentence, also
# left in the build folder as missing-tool.txt for cmake/configure.sh to
# say alone.
function(towers_stop_missing name)
  towers_missing(${name} message)
  file(WRITE "${CMAKE_BINARY_DIR}/missing-tool.txt" "${message}\n")
  message(FATAL_ERROR "${message}")
endfunction()

# towers_require_program(PROGRAM): stops the configure so when PROGRAM is
# not on the PATH. Toolchain files run more than once: the check is quick.
function(towers_require_program program)
  find_program(towers_found_${program} ${program})
  if(NOT towers_found_${program})
    towers_stop_missing(${program})
  endif()
endfunction()
