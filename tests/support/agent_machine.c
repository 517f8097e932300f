// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into the agent executable under test, as stub tools stand in for the system's
// programs: the clock and the route tables are the test's.
//   QUORBIT_STUB_NOW          seconds since the epoch that the agent's wall clock shows;
//                             taken out of the environment at load, so the programs the
//                             agent starts (curl among them, checking certificates) keep
//                             the real clock
//   QUORBIT_STUB_ROUTE_TABLE  a file read in place of /proc/net/ipv6_route, by the agent
//                             and by every program it starts
//   QUORBIT_STUB_IPV4_ROUTES  a file read in place of /proc/net/route: the default gateway
//                             the agent asks for its external address (none in an empty
//                             file, so that no test asks the machine's real router)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

static long long stub_now = -1;

// The next definition of `name` after this library's. POSIX hands it over as a void*,
// and ISO C has no cast from an object pointer to a function pointer: the bytes are
// copied, as POSIX's rationale for dlsym allows.
#define NEXT(pointer, name)                        \
  do {                                             \
    void* const found = dlsym(RTLD_NEXT, name);    \
    memcpy(&(pointer), &found, sizeof(pointer));   \
  } while (0)

__attribute__((constructor)) static void take_stub_clock(void) {
  const char* now = getenv("QUORBIT_STUB_NOW");
  if (!now) return;
  stub_now = atoll(now);
  unsetenv("QUORBIT_STUB_NOW");
}

static const char* redirected(const char* path) {
  const char* table = getenv("QUORBIT_STUB_ROUTE_TABLE");
  if (table && path && strcmp(path, "/proc/net/ipv6_route") == 0) return table;
  const char* routes = getenv("QUORBIT_STUB_IPV4_ROUTES");
  if (routes && path && strcmp(path, "/proc/net/route") == 0) return routes;
  return path;
}

int clock_gettime(clockid_t clock, struct timespec* value) {
  static int (*real)(clockid_t, struct timespec*);
  if (!real) NEXT(real, "clock_gettime");
  const int result = real(clock, value);
  if (result == 0 && stub_now >= 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
    value->tv_sec = (time_t)stub_now;
    value->tv_nsec = 0;
  }
  return result;
}

int gettimeofday(struct timeval* restrict value, void* restrict zone) {
  static int (*real)(struct timeval*, void*);
  if (!real) NEXT(real, "gettimeofday");
  const int result = real(value, zone);
  // (glibc declares `value` never null.)
  if (result == 0 && stub_now >= 0) {
    value->tv_sec = (time_t)stub_now;
    value->tv_usec = 0;
  }
  return result;
}

time_t time(time_t* value) {
  static time_t (*real)(time_t*);
  if (!real) NEXT(real, "time");
  const time_t result = stub_now >= 0 ? (time_t)stub_now : real(NULL);
  if (value) *value = result;
  return result;
}

#define OPEN_WITH_MODE(name)                                                   \
  int name(const char* path, int flags, ...) {                                 \
    static int (*real)(const char*, int, ...);                                 \
    if (!real) NEXT(real, #name); \
    va_list arguments;                                                         \
    va_start(arguments, flags);                                                \
    const int mode = va_arg(arguments, int);                                   \
    va_end(arguments);                                                         \
    return real(redirected(path), flags, mode);                                \
  }
OPEN_WITH_MODE(open)
OPEN_WITH_MODE(open64)

#define OPENAT_WITH_MODE(name)                                                      \
  int name(int folder, const char* path, int flags, ...) {                          \
    static int (*real)(int, const char*, int, ...);                                 \
    if (!real) NEXT(real, #name); \
    va_list arguments;                                                              \
    va_start(arguments, flags);                                                     \
    const int mode = va_arg(arguments, int);                                        \
    va_end(arguments);                                                              \
    return real(folder, redirected(path), flags, mode);                             \
  }
OPENAT_WITH_MODE(openat)
OPENAT_WITH_MODE(openat64)

FILE* fopen(const char* restrict path, const char* restrict mode) {
  static FILE* (*real)(const char*, const char*);
  if (!real) NEXT(real, "fopen");
  return real(redirected(path), mode);
}

FILE* fopen64(const char* restrict path, const char* restrict mode) {
  static FILE* (*real)(const char*, const char*);
  if (!real) NEXT(real, "fopen64");
  return real(redirected(path), mode);
}
