# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# What the compilers check in every target of ours (the app, its modules, every test and
# tool, and the moc, uic and rcc output compiled into them): one warning set, errors by
# default, and the sanitizers on request. Qt's, QCoro's and QtKeychain's headers come in
# through imported targets, so CMake passes them with -isystem and their warnings are not
# ours to answer.

# The warning set, the same for GCC and Clang. Each flag is here because it finds faults
# this code can have, not style:
# -Wall -Wextra   the common faults: unused values and parameters, signed/unsigned
#                 comparisons, a switch over an enum that misses a value, fall-through
#                 between cases, uninitialised reads, a missing return.
# -Wpedantic      what only one compiler accepts (variable-length arrays, GNU extensions)
#                 breaks the other compiler, and Apple's compiler is Clang.
# -Wshadow        a local or lambda parameter that hides a member or an outer name: a
#                 coroutine that reads `line` or `result` must read the one it means.
# -Wnon-virtual-dtor  deleting a runner, probe or store through its base class must run
#                 the derived destructor; a class with virtual functions says so.
# -Woverloaded-virtual  a function that was meant to override but hides the base's
#                 overload (a changed parameter type) is a silent change of behaviour.
# -Wold-style-cast  a C cast can drop const or reinterpret bytes without saying so; the
#                 named casts say which.
# -Wcast-qual     a cast that drops const.
# -Wformat=2      printf-style calls (qDebug's siblings, snprintf) with a format that is
#                 not a literal or does not fit its arguments.
# -Wimplicit-fallthrough  a case that runs into the next one without [[fallthrough]].
# Left out on purpose: -Wconversion and -Wsign-conversion (Qt's qsizetype against int in
# every loop; thousands of casts that would hide the few real narrowings), -Wuseless-cast
# (what is useless on one platform's qint64 is needed on another's), -Weffc++ (style).
# The three C++ flags stay off C sources (the tests' preloaded stand-in is C), where the
# compilers only warn that they do not apply.
set(QUORBIT_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wformat=2 -Wimplicit-fallthrough
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
    $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
# Warnings are errors, so a warning cannot land. A packager whose newer compiler knows new
# warnings builds with -DQUORBIT_WERROR=OFF.
option(QUORBIT_WERROR "Treat the compilers' warnings as errors" ON)
add_compile_options(${QUORBIT_WARNINGS})
if(QUORBIT_WERROR)
  add_compile_options(-Werror)
endif()

# QUORBIT_SANITIZE=address,undefined builds everything with AddressSanitizer (with
# LeakSanitizer) and UndefinedBehaviorSanitizer; any list -fsanitize= takes works.
# -fno-sanitize-recover=all ends the program at the first report, so undefined behaviour
# cannot scroll past as a line in a passing test; -fno-omit-frame-pointer gives whole
# stack traces at little cost. The tests then run under cmake/run_sanitized.cmake
# (see quorbit_test.cmake), which fails a test on any report of its process or of any
# process it started.
set(QUORBIT_SANITIZE "" CACHE STRING
    "Sanitizers to build with, as -fsanitize= takes them (address,undefined), or empty")
if(QUORBIT_SANITIZE)
  set(quorbit_sanitize_flags -fsanitize=${QUORBIT_SANITIZE} -fno-omit-frame-pointer
                             -fno-sanitize-recover=all)
  # Clang before 17 cannot emit -fsanitize=function's check (part of "undefined") in a
  # coroutine that a template instantiates, which every QCoro::Task is: the build stops
  # with "Cannot represent a difference across sections" (LLVM issue 49689). That one
  # check, calls through a pointer of the wrong function type, is left out there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 17
     AND QUORBIT_SANITIZE MATCHES "undefined|function")
    list(APPEND quorbit_sanitize_flags -fno-sanitize=function)
  endif()
  add_compile_options(${quorbit_sanitize_flags})
  add_link_options(${quorbit_sanitize_flags})
endif()
