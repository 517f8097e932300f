// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// NAT-PMP's external-address exchange (RFC 6886 section 3.2): the request a client sends
// to its gateway, and the response that answers it or announces a change.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace natpmp {
// The gateway answers requests on this port and announces from it.
inline constexpr quint16 kServerPort = 5351;
// Version 0, opcode 0.
QByteArray external_address_request();
}  // namespace natpmp

// An external-address response: version 0, opcode 128 (RFC 6886 section 3.2).
struct NatPmpReply {
  // 0 is success; section 3.5 names 1 (unsupported version), 2 (not authorized), 3 (network
  // failure: the gateway has no external address itself), 4 (out of resources) and 5
  // (unsupported opcode).
  quint16 result = 0;
  quint32 seconds = 0;  // since the gateway's epoch
  // Host order; only a success carries one ("MUST be ignored on reception" otherwise).
  std::optional<quint32> address;
};

// nullopt for anything but a response of version 0 and opcode 128: PCP answers on the same
// port with version 2; a success is 12 bytes, a failure at least the 8 of its header.
std::optional<NatPmpReply> read_natpmp_reply(const QByteArray& packet);
