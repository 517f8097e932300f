// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/natpmp_reply.h"

// Builds the two-byte request and decodes the big-endian reply; the request's length is explicit
// because its first byte is a NUL, which would otherwise end the text at once.
QByteArray natpmp::external_address_request() { return QByteArray("\0\0", 2); }

std::optional<NatPmpReply> read_natpmp_reply(const QByteArray& packet) {
  if (packet.size() < 8 || packet.size() > 12) return std::nullopt;
  const auto byte = [&](int i) { return quint32(quint8(packet.at(i))); };
  if (byte(0) != 0 || byte(1) != 128) return std::nullopt;
  NatPmpReply reply;
  reply.result = quint16(byte(2) << 8 | byte(3));
  reply.seconds = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
  if (reply.result == 0) {
    // A failure may be 8 to 12 bytes long and leaves the address unset.
    if (packet.size() != 12) return std::nullopt;
    reply.address = byte(8) << 24 | byte(9) << 16 | byte(10) << 8 | byte(11);
  }
  return reply;
}
