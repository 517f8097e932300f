// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The fuzzer's bytes cut into the values a target needs. Fields are parted by NUL bytes,
// so a seed file is written with printf '%s\0%s' and read as plain text in an editor.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size)
      : bytes_(QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                       static_cast<qsizetype>(size))) {}

  bool at_end() const { return at_ >= bytes_.size(); }

  // The bytes up to the next NUL (which is passed over) or the end.
  QByteArray field() {
    const qsizetype end = bytes_.indexOf('\0', at_);
    const qsizetype stop = end < 0 ? bytes_.size() : end;
    QByteArray taken(bytes_.constData() + at_, stop - at_);
    at_ = end < 0 ? bytes_.size() : end + 1;
    return taken;
  }
  QString text() { return QString::fromUtf8(field()); }

  // A field read as a small number (its first byte), 0 when empty.
  int choice() {
    const QByteArray taken = field();
    return taken.isEmpty() ? 0 : static_cast<unsigned char>(taken.at(0));
  }

  // Everything not read yet, NULs included.
  QByteArray rest() {
    QByteArray taken(bytes_.constData() + at_, bytes_.size() - at_);
    at_ = bytes_.size();
    return taken;
  }

 private:
  QByteArray bytes_;
  qsizetype at_ = 0;
};
