# cmake -DREPORT=FILE -DALLOWED=NAMES -P asyncify-check.cmake: fails unless
# the functions that wasm-opt's Asyncify transformed, as its verbose REPORT
# lists them ("[asyncify] NAME can change the state due to ..."), are all
# among ALLOWED, the known path of the wait for a key, wait_key included.
cmake_minimum_required(VERSION 3.22)
file(STRINGS "${REPORT}" lines REGEX "^\\[asyncify\\] .* can change the state due to ")
set(transformed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\\[asyncify\\] (.*) can change the state due to .*$" "\\1" name "${line}")
  list(APPEND transformed "${name}")
  if(NOT name IN_LIST ALLOWED)
    message(FATAL_ERROR "Asyncify transformed ${name}, which is not on the wait's path (${ALLOWED}); see ${REPORT}")
  endif()
endforeach()
if(NOT "wait_key\\28\\29" IN_LIST transformed)
  message(FATAL_ERROR "Asyncify did not transform wait_key, so the wait cannot unwind; see ${REPORT}")
endif()
