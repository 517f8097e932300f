# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# cmake -DREPORTS=FOLDER -P run_sanitized.cmake -- COMMAND [ARGUMENTS ...]
# Runs one test of a sanitizer build and fails it on any sanitizer report. The sanitizers
# write their reports into FOLDER (log_path, set by quorbit_test.cmake), one file per
# process, so a report counts wherever it came from: the test itself, the real `quorbit`
# it starts, the secret-store helper, the agent, or any other process of ours it starts,
# even one whose standard error the test reads or throws away, or whose exit the test
# does not wait for. A report also ends its process with a non-zero status, which the
# test's own checks usually see first; this catches the rest.
if(NOT REPORTS)
  message(FATAL_ERROR "run_sanitized.cmake: REPORTS names no folder")
endif()

set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "run_sanitized.cmake: no command after --")
endif()

# A report left by an earlier run must not fail this one, nor hide that this one is clean.
file(REMOVE_RECURSE "${REPORTS}")
file(MAKE_DIRECTORY "${REPORTS}")

execute_process(COMMAND ${command} RESULT_VARIABLE status)

# Processes the test left running (a detached relaunch, a helper) may still be writing:
# give them a moment before the folder is read.
file(GLOB reports "${REPORTS}/*")
if(NOT reports)
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
  file(GLOB reports "${REPORTS}/*")
endif()

foreach(report ${reports})
  file(READ "${report}" text)
  message("\n==== sanitizer report ${report}\n${text}")
endforeach()
if(reports)
  list(LENGTH reports count)
  message(FATAL_ERROR "${count} sanitizer report(s): the test fails whatever it printed")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the test ended with ${status}")
endif()
