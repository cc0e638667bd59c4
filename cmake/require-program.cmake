# towers_require_program(PROGRAM PACKAGE): stops the configure with a plain
# message naming the Debian package to install when PROGRAM is not on the
# PATH. Toolchain files run more than once: the check is quick.
function(towers_require_program program package)
  find_program(towers_found_${program} ${program})
  if(NOT towers_found_${program})
    message(FATAL_ERROR "${program} is not installed. Install it with: ${package} (Debian, Ubuntu).")
  endif()
endfunction()
