# Makes the manual page of fenwa from the page of fenwaos2 and the list of
# their differences.  Run as
#   cmake -DSOURCE=fenwaos2.1 -DDIFFERENCES=fenwa.differences -DOUTPUT=fenwa.1
#         -P make_fenwa_page.cmake
# Plain string operations only (no list commands): roff text holds ';'.

cmake_minimum_required(VERSION 3.16)

foreach(variable SOURCE DIFFERENCES OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_fenwa_page: ${variable} is not given")
  endif()
endforeach()

file(READ "${SOURCE}" page)
file(READ "${DIFFERENCES}" differences)

# The text behind the marker line `marker` up to the next marker `until`,
# without the line end in front of that marker.  Sets `text`, and `rest` to
# what follows from the marker `until` on.
function(text_between marker until)
  string(FIND "${rest}" "${marker}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${DIFFERENCES}: \"${marker}\" is missing in change ${number}")
  endif()
  string(LENGTH "${marker}\n" marker_length)
  math(EXPR begin "${at} + ${marker_length}")
  string(SUBSTRING "${rest}" ${begin} -1 after)
  string(FIND "${after}" "${until}\n" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${DIFFERENCES}: \"${until}\" is missing in change ${number}")
  endif()
  if(end GREATER 0)
    math(EXPR length "${end} - 1")  # the line end before the marker
    string(SUBSTRING "${after}" 0 ${length} found)
  else()
    set(found "")
  endif()
  string(SUBSTRING "${after}" ${end} -1 tail)
  set(text "${found}" PARENT_SCOPE)
  set(rest "${tail}" PARENT_SCOPE)
endfunction()

set(number 0)
string(FIND "${differences}" "@@ replace\n" first)
if(first EQUAL -1)
  message(FATAL_ERROR "${DIFFERENCES}: no change is listed")
endif()
string(SUBSTRING "${differences}" ${first} -1 rest)
while(TRUE)
  string(FIND "${rest}" "@@ replace\n" start)
  if(start EQUAL -1)
    break()
  endif()
  math(EXPR number "${number} + 1")
  text_between("@@ replace" "@@ with")
  set(old "${text}")
  text_between("@@ with" "@@ end")
  set(new "${text}")
  if(old STREQUAL "")
    message(FATAL_ERROR "${DIFFERENCES}: change ${number} replaces no text")
  endif()
  # Exactly once: a text found twice, or no longer found, is a page that
  # changed under its differences.
  string(FIND "${page}" "${old}" at)
  string(FIND "${page}" "${old}" last REVERSE)
  if(at EQUAL -1)
    message(FATAL_ERROR "${DIFFERENCES}: change ${number}: ${SOURCE} no longer holds\n${old}")
  endif()
  if(NOT at EQUAL last)
    message(FATAL_ERROR "${DIFFERENCES}: change ${number}: ${SOURCE} holds more than once\n${old}")
  endif()
  string(LENGTH "${old}" old_length)
  math(EXPR after_old "${at} + ${old_length}")
  string(SUBSTRING "${page}" 0 ${at} head)
  string(SUBSTRING "${page}" ${after_old} -1 tail)
  set(page "${head}${new}${tail}")
  string(FIND "${rest}" "@@ end\n" end_marker)
  string(SUBSTRING "${rest}" ${end_marker} -1 rest)
  string(SUBSTRING "${rest}" 7 -1 rest)
endwhile()

# Written only when it changes, so that a build without changes does nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL page)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${page}")
