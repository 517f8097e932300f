// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What every fuzz target shares: a broken invariant ends the process like a crash, so that
// libFuzzer keeps the input as a reproducer and the replay test fails on it.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzz_failed(const char* condition, const char* file, int line,
                                     const QString& detail = QString()) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  if (!detail.isEmpty()) std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(condition)                                      \
  do {                                                             \
    if (!(condition)) fuzz_failed(#condition, __FILE__, __LINE__); \
  } while (false)

// The same, with the values that differ written out.
#define FUZZ_CHECK_EQUAL(actual, expected)                                             \
  do {                                                                                 \
    if (!((actual) == (expected)))                                                     \
      fuzz_failed(#actual " == " #expected, __FILE__, __LINE__,                        \
                  fuzz_shown(actual) + QStringLiteral(" != ") + fuzz_shown(expected)); \
  } while (false)

// A value as the failure message shows it: text in quotes with control characters escaped.
inline QString fuzz_shown(const QByteArray& bytes) {
  QString shown = QStringLiteral("\"");
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || byte == '"' || byte == '\\')
      shown += QStringLiteral("\\x%1").arg(int(byte), 2, 16, QChar('0'));
    else
      shown += QChar::fromLatin1(c);
  }
  return shown + '"';
}
inline QString fuzz_shown(const QString& text) {
  return QString::fromLatin1(fuzz_shown(text.toUtf8()).toLatin1());
}
inline QString fuzz_shown(qint64 number) { return QString::number(number); }
