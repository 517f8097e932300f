// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A curl config file (curl -K/--config) read back as curl's manual describes it, to prove
// that what Quorbit writes there reaches curl as the value it meant.
#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

struct CurlConfigOption {
  QByteArray name;
  QByteArray parameter;
  bool operator==(const CurlConfigOption&) const = default;
};

// One physical line: nullopt for a comment or a blank line, and for what the manual
// leaves open (an unclosed quote, text after the closing quote). `understood` is false
// then, except for comments and blank lines.
std::optional<CurlConfigOption> read_curl_config_line(const QByteArray& line,
                                                      bool* understood = nullptr);

// Every option of the text, one per line; nullopt when a line is not understood.
std::optional<QList<CurlConfigOption>> read_curl_config(const QByteArray& text);
