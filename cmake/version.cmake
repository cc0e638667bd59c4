# The version is the newest release's: the first section of CHANGELOG.md,
# whose heading is "## X.Y.Z (YYYY-MM-DD)". This file is the one reader of
# that heading's form. Included (by CMakeLists.txt, before project()), it
# sets TOWERS_RELEASE_HEADING, the form, and TOWERS_VERSION; run as a script
# (cmake -P cmake/version.cmake, for the release scripts), it prints the
# version. Either way it fails, saying so, when the first section has no
# such heading.
set(TOWERS_RELEASE_HEADING "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md" newest_release REGEX "^## " LIMIT_COUNT 1)
if(NOT newest_release MATCHES "${TOWERS_RELEASE_HEADING}")
  message(FATAL_ERROR "CHANGELOG.md's first section is not \"## X.Y.Z (YYYY-MM-DD)\": ${newest_release}")
endif()
set(TOWERS_VERSION ${CMAKE_MATCH_1})
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${TOWERS_VERSION}")
endif()
