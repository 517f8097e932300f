#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "build_config.h"

namespace {

void print_version() {
  const char* version = QUORBIT_VERSION;
  if (*version)
    std::printf("Quorbit %s\n", version);
  else
    std::printf("Quorbit\n");
}

void print_help() {
  std::printf(
      "Usage: quorbit [--help | --version]\n"
      "\n"
      "Keeps one dynamic-DNS hostname pointed at this computer's public IPv4 address.\n"
      "Without an option Quorbit opens its window.\n"
      "\n"
      "Options:\n"
      "  -h, --help     Show this help and exit.\n"
      "  -v, --version  Show the version and exit.\n");
}

}  // namespace

std::optional<int> handle_command_line(int argc, char* argv[]) {
  // Read before any application object exists, so these answers never need a display.
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--") == 0) break;
    if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
      print_version();
      std::fflush(stdout);
      return 0;
    }
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      print_help();
      std::fflush(stdout);
      return 0;
    }
  }
  return std::nullopt;
}
