# The Debian and RPM packages (`make dist` runs cpack -G DEB and -G RPM):
# the programs in /usr/bin, their manual pages compressed; for Debian the
# copyright file and the changelog in /usr/share/doc/towers, for the RPM the
# licence in /usr/share/licenses/towers. Both changelogs are made from
# CHANGELOG.md (cmake/changelog.cmake).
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
# A copy made by the build, as every other file of the package is: rpmbuild
# only clamps times to SOURCE_DATE_EPOCH, so a file taken from the checkout
# would carry the checkout's older time into the package.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE COPYONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/towers
  COMPONENT rpm EXCLUDE_FROM_ALL)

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
# The plain install's uncompressed pages stay out: the package has its own.
# Which of the package's components each generator takes is said in
# cpack-components.cmake, read by cpack for each.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};towers;programs;/;${CMAKE_BINARY_DIR};towers;package;/")
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-components.cmake.in ${CMAKE_BINARY_DIR}/cpack-components.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-components.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's package is for the CPU of its toolchain file.
if(TOWERS_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOWERS_DEBIAN_ARCH})
endif()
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
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/packaging/rpm-changelog)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/towers/LICENSE")
# The system's own folders belong to the system's packages.
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1 /usr/share/licenses)
# The same bytes from the same sources: the build time is SOURCE_DATE_EPOCH
# (make dist sets it), no file is newer, and the build host is no one's.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define packager ${CPACK_PACKAGE_CONTACT}
%define _build_id_links none")

include(CPack)
