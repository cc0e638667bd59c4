# The Windows programs' version information and manifest, and the zip for
# Windows users (`make dist-windows`): both programs, stripped, a README
# written for Windows users and the licence, with Windows line ends.
enable_language(RC)
set(towertime_description "Tower of Hanoi benchmark")
set(towerview_description "Tower of Hanoi text animation")
foreach(TOWERS_PROGRAM towertime towerview)
  set(TOWERS_PROGRAM_DESCRIPTION "${${TOWERS_PROGRAM}_description}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in
    ${CMAKE_BINARY_DIR}/packaging/${TOWERS_PROGRAM}.manifest @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in
    ${CMAKE_BINARY_DIR}/packaging/${TOWERS_PROGRAM}.rc @ONLY)
  target_sources(${TOWERS_PROGRAM} PRIVATE ${CMAKE_BINARY_DIR}/packaging/${TOWERS_PROGRAM}.rc)
endforeach()

# The title's underline is as long as the title.
string(LENGTH "towers ${PROJECT_VERSION} for Windows" title_length)
string(REPEAT "=" ${title_length} TOWERS_TITLE_UNDERLINE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY
  NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME towers-${PROJECT_VERSION}-windows-x86_64)
# Files at the top of the zip: Explorer's "Extract All" already makes a
# folder named after the zip.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
