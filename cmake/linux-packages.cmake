# The Debian package (`make dist` runs cpack -G DEB) and the build recipe of
# the RPM (`make dist` runs rpmbuild with it): the programs in /usr/bin, their
# manual pages compressed; for Debian the copyright file and the changelog
# in /usr/share/doc/towers. Both changelogs are made from CHANGELOG.md
# (cmake/changelog.cmake).
find_program(TOWERS_GZIP gzip)
if(NOT TOWERS_GZIP)
  return()
endif()

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/towers)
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
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME towers)
set(CPACK_PACKAGE_VENDOR "towers maintainers")
set(CPACK_PACKAGE_CONTACT "${TOWERS_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tower of Hanoi benchmark and text animation")
# The one description of both packages: Debian's puts the summary first and
# this after it, indented, with " ." for the empty line; the RPM's is this.
set(CPACK_PACKAGE_DESCRIPTION "towertime solves a 26-disk Tower of Hanoi with an iterative move rule,
times it and estimates how long towers of 8 to 64 disks would take.

towerview animates an 8-disk tower as text, one move every half second.")
# Where doubles need SSE2 to be rounded at once (32-bit x86), the package says so.
if(TOWERS_DOUBLES_ROUNDED_AT_ONCE_WITH_SSE2)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "

This build needs a processor with SSE2 (Pentium 4, Athlon 64 and later).")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The plain install's uncompressed pages stay out: the package has its own,
# and Debian's copyright and changelog.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};towers;programs;/;${CMAKE_BINARY_DIR};towers;package;/;${CMAKE_BINARY_DIR};towers;debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's package is for the CPU of its toolchain file.
if(TOWERS_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOWERS_DEBIAN_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# make dist gives each package the dependencies of its programs on its own
# CPU; a plain cpack leaves dpkg-shlibdeps to find them on this system.
set(TOWERS_DEB_DEPENDS "" CACHE STRING "The Debian package's dependencies")
if(TOWERS_DEB_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TOWERS_DEB_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The RPM's build recipe, with the same description, and the
# changelog's sections in RPM's words. rpmbuild expands its macros in both:
# the description's % is doubled, as the changelog's are, to stay text.
string(REPLACE "%" "%%" TOWERS_RPM_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(TOWERS_RPM_CHANGELOG "${rpm_changelog}")
# Its modes are its own, not the checkout's: the source RPM keeps them.
configure_file(${PROJECT_SOURCE_DIR}/packaging/towers.spec.in ${CMAKE_BINARY_DIR}/packaging/towers.spec @ONLY
  NO_SOURCE_PERMISSIONS)

include(CPack)
