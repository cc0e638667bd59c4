# CHANGELOG.md is the one record of the releases. From it:
#   TOWERS_RELEASE_DATE    the date of this version (YYYY-MM-DD), for the
#                          manual pages (the version is the newest section's,
#                          read in CMakeLists.txt)
#   changelog              Debian's changelog, every release, in the build's packaging/
#   rpm_changelog          the RPM's %changelog, every release, for its build recipe
# A section is its heading (TOWERS_RELEASE_HEADING, cmake/version.cmake),
# then items "- text", whose further lines are indented.
#
# The items are prose, and reach both changelogs as text that neither reads
# as anything else: every line of an item is indented there, under the
# entry's heading and above its trailer, so that no line of it can be taken
# for either; and in the RPM's, whose %changelog rpmbuild expands as it
# expands the rest of the recipe, every % is doubled, so that "%(command)"
# runs nothing and "%{name}" stays as it is written.

# The weekday and month of a date, as RFC 2822 and RPM write them: the days
# since 1970-01-01 (a Thursday) by the proleptic Gregorian calendar.
function(towers_date_names date weekday_var month_var)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" matched "${date}")
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR shifted "${m} + 9")
  else()
    math(EXPR shifted "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR year_of_era "${y} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${d} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${m} - 1")
  list(GET months ${month_index} month_name)
  set(${weekday_var} ${weekday_name} PARENT_SCOPE)
  set(${month_var} ${month_name} PARENT_SCOPE)
endfunction()

file(STRINGS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" changelog_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md")

set(debian_changelog "")
set(rpm_changelog "")
set(version "")
set(TOWERS_RELEASE_DATE "")
# Closes the section read so far.
macro(towers_close_section)
  if(version)
    string(APPEND debian_changelog "\n -- ${TOWERS_CONTACT}  ${weekday}, ${day} ${month} ${year} 00:00:00 +0000\n\n")
    string(APPEND rpm_changelog "\n")
  endif()
endmacro()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "${TOWERS_RELEASE_HEADING}")
    towers_close_section()
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    set(day ${CMAKE_MATCH_4})
    set(date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
    towers_date_names(${date} weekday month)
    if(version STREQUAL PROJECT_VERSION)
      set(TOWERS_RELEASE_DATE ${date})
    endif()
    string(APPEND debian_changelog "towers (${version}) unstable; urgency=medium\n\n")
    string(APPEND rpm_changelog "* ${weekday} ${month} ${day} ${year} ${TOWERS_CONTACT} - ${version}-1\n")
  elseif(version AND line MATCHES "^- (.*)$")
    set(text "${CMAKE_MATCH_1}")
    string(REPLACE "%" "%%" rpm_text "${text}")
    string(APPEND debian_changelog "  * ${text}\n")
    string(APPEND rpm_changelog "- ${rpm_text}\n")
  elseif(version AND line MATCHES "^  (.*)$")
    set(text "${CMAKE_MATCH_1}")
    string(REPLACE "%" "%%" rpm_text "${text}")
    string(APPEND debian_changelog "    ${text}\n")
    string(APPEND rpm_changelog "  ${rpm_text}\n")
  endif()
endforeach()
towers_close_section()

if(NOT TOWERS_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG.md has no section \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" for this version.")
endif()
# Written only when it changes, so that nothing made from it is made again;
# as it is, with no @VAR@ or ${VAR} of an item filled in.
string(STRIP "${debian_changelog}" debian_changelog)
string(STRIP "${rpm_changelog}" rpm_changelog)
set(debian_changelog_file "${CMAKE_BINARY_DIR}/packaging/changelog")
set(written "")
if(EXISTS "${debian_changelog_file}")
  file(READ "${debian_changelog_file}" written)
endif()
if(NOT written STREQUAL "${debian_changelog}\n")
  file(WRITE "${debian_changelog_file}" "${debian_changelog}\n")
endif()
