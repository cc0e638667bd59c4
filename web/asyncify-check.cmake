# cmake -DREPORT=FILE -DALLOWED=NAMES -DSLEEPS_IN=NAMES -P asyncify-check.cmake:
# fails unless the functions that wasm-opt's Asyncify transformed, as its
# verbose REPORT lists them ("[asyncify] NAME can change the state due to
# ..."), are all among ALLOWED, the known paths to the calls that let the
# program sleep, and include at least one of SLEEPS_IN, the functions that
# make those calls: else the program could not sleep at all.
cmake_minimum_required(VERSION 3.22)
file(STRINGS "${REPORT}" lines REGEX "^\\[asyncify\\] .* can change the state due to ")
set(transformed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\\[asyncify\\] (.*) can change the state due to .*$" "\\1" name "${line}")
  list(APPEND transformed "${name}")
  if(NOT name IN_LIST ALLOWED)
    message(FATAL_ERROR "Asyncify transformed ${name}, which is not on a known path to a sleep (${ALLOWED}); see ${REPORT}")
  endif()
endforeach()
foreach(name IN LISTS SLEEPS_IN)
  if(name IN_LIST transformed)
    return()
  endif()
endforeach()
message(FATAL_ERROR "Asyncify transformed none of ${SLEEPS_IN}, so the program cannot sleep; see ${REPORT}")
