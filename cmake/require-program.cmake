# towers_require_program(PROGRAM PACKAGE): stops the configure with a plain
# message naming the Debian package to install when PROGRAM is not on the
# PATH. The message is also left in the build folder as missing-tool.txt,
# for cmake/configure.sh to say alone. Toolchain files run more than once:
# the check is quick.
function(towers_require_program program package)
  find_program(towers_found_${program} ${program})
  if(NOT towers_found_${program})
    set(message "${program} is not installed. Install it with: ${package} (Debian, Ubuntu).")
    file(WRITE "${CMAKE_BINARY_DIR}/missing-tool.txt" "${message}\n")
    message(FATAL_ERROR "${message}")
  endif()
endfunction()
