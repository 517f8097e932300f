// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A long lookup's report for the benchmarks: ping's reply lines, numbered.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes whole lines only, up to about `bytes`. With `outside_ascii` each line ends in a
// character outside ASCII, so that decoding the output does real work.
inline bool write_ping_sample(const QString& path, qint64 bytes, bool outside_ascii) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray end = outside_ascii ? QByteArray(" \xc2\xb5s\n") : QByteArray("\n");
  QByteArray chunk;
  qint64 written = 0;
  for (qint64 sequence = 1; written < bytes; ++sequence) {
    const QByteArray line = "64 bytes from 192.0.2.10: icmp_seq=" + QByteArray::number(sequence) +
                            " ttl=57 time=11.4 ms" + end;
    chunk += line;
    written += line.size();
    if (chunk.size() > (1 << 20) || written >= bytes) {
      if (file.write(chunk) != chunk.size()) return false;
      chunk.clear();
    }
  }
  return true;
}
