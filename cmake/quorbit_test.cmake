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
  set(command ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
  set(env "LANG=C.UTF-8;LC_ALL=C.UTF-8;LANGUAGE=" ${ARG_ENVIRONMENT})
  if(QUORBIT_SANITIZE)
    quorbit_sanitized_test(${name} command env)
  endif()
  add_test(NAME ${name} COMMAND ${command})
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# In a sanitizer build (QUORBIT_SANITIZE) a test runs under cmake/run_sanitized.cmake, and
# every process it starts inherits these options: the first report ends that process with
# status 86 and a whole stack, and lands in the test's own report folder, where the runner
# finds it after the test whichever process wrote it. Leaks count (detect_leaks); the
# suppressions name only leaks inside the libraries below us, each with its reason.
function(quorbit_sanitized_test name command_variable env_variable)
  set(reports ${CMAKE_BINARY_DIR}/sanitizer-reports/${name})
  set(common "log_path=${reports}/report:exitcode=86:halt_on_error=1:print_stacktrace=1")
  set(${command_variable} ${CMAKE_COMMAND} -DREPORTS=${reports}
      -P ${CMAKE_SOURCE_DIR}/cmake/run_sanitized.cmake -- ${${command_variable}} PARENT_SCOPE)
  set(${env_variable} ${${env_variable}}
      "ASAN_OPTIONS=${common}:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
      "UBSAN_OPTIONS=${common}"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
      PARENT_SCOPE)
endfunction()
