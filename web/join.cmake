# cmake -DOUTPUT=FILE -DPARTS=FILES -P join.cmake: FILE is the script that
# the site serves, made of PARTS one after another, in strict mode: the
# worker is one script, written as a file for each of its jobs (worker/).
cmake_minimum_required(VERSION 3.22)
set(joined "'use strict';\n")
foreach(part IN LISTS PARTS)
  get_filename_component(name "${part}" NAME)
  file(READ "${part}" text)
  string(APPEND joined "\n// ---- worker/${name}\n${text}")
endforeach()
file(WRITE "${OUTPUT}" "${joined}")
