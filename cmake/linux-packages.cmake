# The Debian and RPM packages (`make dist` runs cpack -G DEB and -G RPM):
# the programs in /usr/bin, their manual pages compressed, and for Debian
# the copyright file and the changelog in /usr/share/doc/towers.
find_program(TOWERS_GZIP gzip)
if(NOT TOWERS_GZIP)
  return()
endif()

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/towers)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
# gzip -n: no name or time stamp, so the same sources give the same package.
foreach(file towertime/towertime.1 towerview/towerview.1 packaging/changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
    COMMAND ${TOWERS_GZIP} -9nc ${CMAKE_BINARY_DIR}/${file} > ${CMAKE_BINARY_DIR}/${file}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/${file}
    VERBATIM)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/towertime/towertime.1.gz ${CMAKE_BINARY_DIR}/towerview/towerview.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${doc_dir} COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME towers)
set(CPACK_PACKAGE_VENDOR "towers maintainers")
set(CPACK_PACKAGE_CONTACT "towers maintainers <maintainers@users.noreply.c-seed-1424fc93.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tower of Hanoi benchmark and text animation")
# The one description of both packages: Debian's puts the summary first and
# this after it, indented, with " ." for the empty line; the RPM's is this.
set(CPACK_PACKAGE_DESCRIPTION "towertime solves a 26-disk Tower of Hanoi with an iterative move rule,
times it and estimates how long towers of 8 to 64 disks would take.

towerview animates an 8-disk tower as text, one move every half second.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The plain install's uncompressed pages stay out: the package has its own.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};towers;programs;/;${CMAKE_BINARY_DIR};towers;package;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the dependencies of a build for this system; a cross
# build is given them.
set(TOWERS_DEB_DEPENDS "" CACHE STRING "The Debian package's dependencies, for a cross build")
if(TOWERS_DEB_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TOWERS_DEB_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE "All rights reserved")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")

include(CPack)
