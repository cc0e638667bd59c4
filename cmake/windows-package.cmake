# The zip for Windows users (`make dist-windows`): both programs, the README,
# and the manual pages as plain text with Windows line ends.
find_program(TOWERS_GROFF groff)
if(TOWERS_GROFF)
  foreach(page towertime/towertime.1 towerview/towerview.1)
    get_filename_component(name ${page} NAME_WE)
    set(text "${CMAKE_BINARY_DIR}/${name}.txt")
    add_custom_command(OUTPUT "${text}"
      COMMAND ${CMAKE_COMMAND} -DGROFF=${TOWERS_GROFF} -DPAGE=${CMAKE_BINARY_DIR}/${page} -DTEXT=${text}
              -P ${PROJECT_SOURCE_DIR}/cmake/page-as-text.cmake
      DEPENDS ${CMAKE_BINARY_DIR}/${page} ${PROJECT_SOURCE_DIR}/cmake/page-as-text.cmake
      VERBATIM)
    list(APPEND manual_texts "${text}")
  endforeach()
  add_custom_target(manual_texts ALL DEPENDS ${manual_texts})
  install(FILES ${manual_texts} DESTINATION .)
else()
  message(NOTICE "groff is not installed, so the Windows zip leaves out the manual pages. Install it with: groff-base (Debian, Ubuntu).")
endif()
install(FILES README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME towers-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
