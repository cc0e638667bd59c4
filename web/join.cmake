# cmake -DOUTPUT=FILE -DPARTS=FILES -P join.cmake: FILE is the worker's
# script, which each page holds, made of PARTS one after another, in strict
# mode: the worker is one script, written as files: the messages that it
# and its page share (messages.js), the reading of towertime's result
# (towertime-result.js), and one for each of its jobs (worker/). Each part
# is headed by its path in web/.
cmake_minimum_required(VERSION 3.22)
set(joined "'use strict';\n")
foreach(part IN LISTS PARTS)
  file(RELATIVE_PATH name "${CMAKE_CURRENT_LIST_DIR}" "${part}")
  file(READ "${part}" text)
  string(APPEND joined "\n// ---- ${name}\n${text}")
endforeach()
file(WRITE "${OUTPUT}" "${joined}")
