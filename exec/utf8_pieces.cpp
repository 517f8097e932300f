// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "exec/utf8_pieces.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

enum class Scan { Valid, Invalid };

// Checks bytes as strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
// A sequence cut short at the very end is valid so far; its start goes to tail_start.
Scan scan(const QByteArray& bytes, qsizetype& tail_start) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype size = bytes.size();
  tail_start = size;
  qsizetype i = 0;
  while (i < size) {
    // Plain ASCII, the bulk of what the tools print, is passed eight bytes at a time: a
    // byte at a time, checking 10 MB of output cost more than reading it from the pipe.
    while (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i == size) break;
    const unsigned char lead = data[i];
    int length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return Scan::Invalid;
    }
    for (int k = 1; k < length; ++k) {
      if (i + k >= size) {
        tail_start = i;
        return Scan::Valid;
      }
      const unsigned char c = data[i + k];
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (c < lo || c > hi) return Scan::Invalid;
    }
    i += length;
  }
  return Scan::Valid;
}

}  // namespace

std::optional<QByteArray> Utf8Pieces::take(const QByteArray& read) {
  // Shared, not copied, when no character waits for its rest.
  QByteArray bytes = pending_.isEmpty() ? read : pending_ + read;
  pending_.clear();
  qsizetype tail_start = 0;
  if (scan(bytes, tail_start) == Scan::Invalid) {
    report_undecodable(bytes);
    return std::nullopt;
  }
  if (tail_start < bytes.size()) {
    pending_ = bytes.mid(tail_start);
    bytes.truncate(tail_start);
  }
  return bytes;
}

std::optional<QString> Utf8Pieces::decode(const QByteArray& read) {
  const std::optional<QByteArray> bytes = take(read);
  if (!bytes) return std::nullopt;
  return QString::fromUtf8(*bytes);
}

void Utf8Pieces::finish() {
  if (!pending_.isEmpty()) report_undecodable(pending_);
  pending_.clear();
}

void report_undecodable(const QByteArray& bytes) {
  const QByteArray line = "Error decoding data: " + bytes.toBase64() + "\n";
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fflush(stdout);
}
