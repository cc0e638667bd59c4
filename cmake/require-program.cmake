# towers_packages_for(NAME VAR): the Debian packages that bring the program
# or library NAME, as cmake/debian-packages.txt says (cmake/package-for.sh
# reads it), into VAR.
function(towers_packages_for name var)
  execute_process(COMMAND sh "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package-for.sh" "${name}"
    OUTPUT_VARIABLE packages OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${var} "${packages}" PARENT_SCOPE)
endfunction()

# towers_require_program(PROGRAM): stops the configure with a plain message
# naming the Debian packages to install when PROGRAM is not on the PATH.
# The message is also left in the build folder as missing-tool.txt, for
# cmake/configure.sh to say alone. Toolchain files run more than once: the
# check is quick.
function(towers_require_program program)
  find_program(towers_found_${program} ${program})
  if(NOT towers_found_${program})
    execute_process(COMMAND sh "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package-for.sh" --missing ${program}
      OUTPUT_VARIABLE message OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(WRITE "${CMAKE_BINARY_DIR}/missing-tool.txt" "${message}\n")
    message(FATAL_ERROR "${message}")
  endif()
endfunction()
