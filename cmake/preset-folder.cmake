# cmake -DPRESET=NAME -P cmake/preset-folder.cmake: prints the build folder
# of the configure preset NAME of CMakePresets.json, relative to the
# project, as `cmake --preset NAME` makes it: its binaryDir, or the one of
# the preset it inherits, with ${sourceDir} and ${presetName} filled in.
# The Makefile and packaging/dist.sh ask here, so that each folder is
# written down once, in CMakePresets.json.
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(READ "${source_dir}/CMakePresets.json" presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")

# The index of the configure preset `name`, or -1.
function(preset_index name out)
  set(${out} -1 PARENT_SCOPE)
  foreach(i RANGE ${last})
    string(JSON this GET "${presets}" configurePresets ${i} name)
    if(this STREQUAL name)
      set(${out} ${i} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(preset "${PRESET}")
set(folder "")
while(folder STREQUAL "")
  preset_index("${preset}" i)
  if(i LESS 0)
    message(FATAL_ERROR "CMakePresets.json has no configure preset ${preset}")
  endif()
  string(JSON folder ERROR_VARIABLE none GET "${presets}" configurePresets ${i} binaryDir)
  if(folder STREQUAL "" OR folder MATCHES "NOTFOUND$")
    set(folder "")
    # A preset inherits one preset here, named as a string (or the first of a list).
    string(JSON preset ERROR_VARIABLE no_parent GET "${presets}" configurePresets ${i} inherits)
    if(no_parent)
      message(FATAL_ERROR "The configure preset ${PRESET} has no binaryDir")
    endif()
    if(preset MATCHES "^\\[")
      string(JSON preset GET "${preset}" 0)
    endif()
  endif()
endwhile()
string(REPLACE "\${presetName}" "${PRESET}" folder "${folder}")
string(REPLACE "\${sourceDir}/" "" folder "${folder}")
string(REPLACE "\${sourceDir}" "." folder "${folder}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${folder}")
