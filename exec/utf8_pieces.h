// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Turns the raw reads of a child's output into text, one piece per read.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class Utf8Pieces {
 public:
  // The text of this read. A character split across reads waits for its rest; a read
  // holding bytes that can never be UTF-8 is reported and dropped (nullopt).
  std::optional<QString> decode(const QByteArray& read);
  // The same check, giving the complete characters of this read as UTF-8 bytes.
  std::optional<QByteArray> take(const QByteArray& read);
  // At end of output: a character still incomplete is reported like invalid bytes.
  void finish();

 private:
  QByteArray pending_;
};

// Writes "Error decoding data: " and the Base64 of the bytes as one line on stdout.
void report_undecodable(const QByteArray& bytes);
