// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include <QCoreApplication>

#include "agent/record_status.h"
#include "build_config.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "settings/records.h"

namespace {

constexpr int kUsageError = 2;  // the usual status for a command line that makes no sense

void print_version() {
  const char* version = QUORBIT_VERSION;
  if (*version)
    std::printf("Quorbit %s\n", version);
  else
    std::printf("Quorbit\n");
}

void print_help(std::FILE* stream) {
  std::fprintf(stream,
               "Usage: quorbit [--help | --version | --status]\n"
               "\n"
               "Keeps dynamic-DNS records pointed at this computer's public addresses.\n"
               "Without an option Quorbit opens its window.\n"
               "\n"
               "Options:\n"
               "  -h, --help     Show this help and exit.\n"
               "  -v, --version  Show the version and exit.\n"
               "  -s, --status   Show each record's state and exit: 0 when every enabled record is "
               "current.\n"
               "\n"
               "Qt's own options (-platform, -style, -reverse, ...) are accepted too.\n");
}

// Each record's state from the agent's files, for a person who reaches the machine over
// SSH: no window, no display; only a core application object, for the preferences.
int print_status(int argc, char* argv[]) {
  const QCoreApplication application(argc, argv);
  const HostProfile profile = HostProfile::current();
  if (!profile.environment().folders_named_in_text) {
    std::fprintf(stderr,
                 "quorbit: the home folder (or XDG_STATE_HOME) is not named in UTF-8 text, so "
                 "the agent's files cannot be found\n");
    return 1;
  }
  const QList<RecordStatus> statuses =
      record_statuses(profile, RecordsStore(Defaults::standard()).list());
  const QByteArray table = status_table(statuses).toUtf8();
  std::fwrite(table.constData(), 1, size_t(table.size()), stdout);
  std::fflush(stdout);
  return status_exit_code(statuses);
}

int usage_error(const char* problem, const char* argument) {
  std::fprintf(stderr, "quorbit: %s '%s'\n\n", problem, argument);
  print_help(stderr);
  std::fflush(stderr);
  return kUsageError;
}

// The options every Qt application reads itself (qt6options(7)); the application
// object takes them out of the command line later, so they must not count as unknown.
bool is_qt_flag(std::string_view option) {
  for (std::string_view flag : {"widgetcount", "reverse"})
    if (option == flag) return true;
  for (std::string_view joined : {"qmljsdebugger=", "style=", "stylesheet="})
    if (option.starts_with(joined)) return true;
  return false;
}

bool is_qt_option_with_value(std::string_view option) {
  for (std::string_view name :
       {"style", "stylesheet", "platform", "platformpluginpath", "platformtheme", "plugin",
        "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry"})
    if (option == name) return true;
  return false;
}

}  // namespace

std::optional<int> handle_command_line(int argc, char* argv[]) {
  // Read before any application object exists, so these answers never need a display.
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
      print_version();
      std::fflush(stdout);
      return 0;
    }
    if (std::strcmp(argument, "--status") == 0 || std::strcmp(argument, "-s") == 0)
      return print_status(argc, argv);
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      print_help(stdout);
      std::fflush(stdout);
      return 0;
    }
    if (std::strcmp(argument, "--") == 0) {
      if (i + 1 < argc) return usage_error("unexpected argument", argv[i + 1]);
      break;
    }
    // Quorbit takes no file or other operand; ignoring one would hide a typing mistake.
    if (argument[0] != '-' || argument[1] == '\0')
      return usage_error("unexpected argument", argument);
    // Qt reads its options with one dash or two.
    std::string_view option(argument + 1);
    if (option.starts_with('-')) option.remove_prefix(1);
    if (is_qt_flag(option)) continue;
    if (is_qt_option_with_value(option)) {
      if (++i == argc) return usage_error("missing value after", argument);
      continue;
    }
    return usage_error("unknown option", argument);
  }
  return std::nullopt;
}
