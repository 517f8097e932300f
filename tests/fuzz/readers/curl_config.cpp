// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readers/curl_config.h"

// curl(1), "-K, --config <file>" (https://curl.se/docs/manpage.html#-K):
// - "Options and their parameters must be specified on the same line in the file,
//   separated by whitespace, colon, or the equals sign. Long option names can optionally
//   be given in the config file without the initial double dashes and if so, the colon or
//   equals characters can be used as separators."
// - "If the parameter contains whitespace (or starts with : or =), the parameter must be
//   enclosed within quotes. Within double quotes, the following escape sequences are
//   available: \\, \", \t, \n, \r and \v. A backslash preceding any other letter is
//   ignored."
// - "If the first column of a config line is a '#' character, the rest of the line will
//   be treated as a comment."
// - "Only write one option per physical line in the config file."

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_separator(char c) { return c == ':' || c == '='; }

}  // namespace

std::optional<CurlConfigOption> read_curl_config_line(const QByteArray& line, bool* understood) {
  if (understood) *understood = true;
  const auto refuse = [&]() -> std::optional<CurlConfigOption> {
    if (understood) *understood = false;
    return std::nullopt;
  };
  if (line.contains('\n')) return refuse();
  qsizetype at = 0;
  while (at < line.size() && is_space(line[at])) ++at;
  if (at >= line.size() || line[at] == '#') return std::nullopt;
  CurlConfigOption option;
  while (at < line.size() && !is_space(line[at]) && !is_separator(line[at]))
    option.name += line[at++];
  while (at < line.size() && (is_space(line[at]) || is_separator(line[at]))) ++at;
  if (at < line.size() && line[at] == '"') {
    for (++at;; ++at) {
      if (at >= line.size()) return refuse();  // no closing quote
      const char c = line[at];
      if (c == '"') break;
      if (c != '\\') {
        option.parameter += c;
        continue;
      }
      if (++at >= line.size()) return refuse();
      switch (line[at]) {
        case 't':
          option.parameter += '\t';
          break;
        case 'n':
          option.parameter += '\n';
          break;
        case 'r':
          option.parameter += '\r';
          break;
        case 'v':
          option.parameter += '\v';
          break;
        // \\ and \" stand for the character; before any other the backslash is dropped.
        default:
          option.parameter += line[at];
      }
    }
    ++at;
    while (at < line.size() && is_space(line[at])) ++at;
    if (at < line.size()) return refuse();  // the manual says nothing of text after it
  } else {
    while (at < line.size() && !is_space(line[at])) option.parameter += line[at++];
    while (at < line.size() && is_space(line[at])) ++at;
    if (at < line.size()) return refuse();
  }
  return option;
}

std::optional<QList<CurlConfigOption>> read_curl_config(const QByteArray& text) {
  QList<CurlConfigOption> options;
  QList<QByteArray> lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (const QByteArray& line : lines) {
    bool understood = false;
    const std::optional<CurlConfigOption> option = read_curl_config_line(line, &understood);
    if (!understood) return std::nullopt;
    if (option) options << *option;
  }
  return options;
}
