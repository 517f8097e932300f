# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# quorbit_add_test(NAME SOURCES ... LIBRARIES ... [GUI] [LAUNCHER cmd ...] [ENVIRONMENT VAR=value ...])
# One Qt Test executable registered with CTest. Every test runs with a fixed locale, and
# GUI tests on the offscreen platform so no display is needed. A launcher runs in front
# of the executable (a private session bus, for instance).
function(quorbit_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES;LAUNCHER;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(support quorbit_test_support)
  if("quorbit_ui" IN_LIST ARG_LIBRARIES OR "quorbit_app" IN_LIST ARG_LIBRARIES)
    list(APPEND support quorbit_test_alerts)
  endif()
  target_link_libraries(${name} PRIVATE ${support} ${ARG_LIBRARIES} Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
  set(env "LANG=C.UTF-8;LC_ALL=C.UTF-8;LANGUAGE=" ${ARG_ENVIRONMENT})
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
