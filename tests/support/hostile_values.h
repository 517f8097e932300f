// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Values a person could type into a form field that mean something to a URL, to curl's
// config syntax or to bash; the suites feed each one into every field that reaches a line.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace test_env {

// Each with a short name for the test row.
inline QList<QPair<const char*, QString>> hostile_values() {
  return {
      {"ampersand", "x&hostname=evil.example"},
      {"hash", "x#cut"},
      {"plus", "a+b"},
      {"percent", "100%41"},
      {"braces", "{a,b}"},
      {"range", "[1-3]"},
      {"lone bracket", "x[y"},
      {"at", "me@home"},
      {"slash", "a/b"},
      {"question mark", "a?b=c"},
      {"space", "a b"},
      {"u umlaut", QStringLiteral("Jürgen")},
      // What curl's config syntax gives a meaning to inside a quoted value.
      {"double quote and backslash", "a\"b\\c\\"},
      {"control characters", "a\tb\nc\rd\ve"},
      {"a config line of its own", "x\"\nurl = \"https://evil.example/"},
      // What bash gives a meaning to: nothing of it may run.
      {"shell syntax",
       "h'st$(touch PWNED)`touch PWNED2` ${HOME} $((6*7)); touch PWNED3 & x | y > PWNED4 !! *"},
      {"quotes and backslashes", "o'brien'\\''x \\ \\\\ \\n \\\""},
  };
}

}  // namespace test_env
