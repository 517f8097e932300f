// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A router's NAT-PMP announcement of its external address, and the default gateways it
// must come from to be believed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

#include "probe/default_gateway.h"

// The external IPv4 address (host order) that a NAT-PMP external-address response carries,
// for the 12-byte packet of RFC 6886 section 3.2: version 0, opcode 128, result 0 (success),
// seconds since the gateway's epoch, the address. nullopt for anything else: another
// version (PCP answers on the same port with version 2), another opcode, a failure, another
// length.
std::optional<quint32> announced_address(const QByteArray& packet);

// Whether an announcement is news: it comes from a default gateway (RFC 6886 section
// 3.2.1: the client "MUST check the source IP address, and silently discard the packet if
// the address is not the address of the client's current configured gateway") and names
// another address than that gateway said last. A gateway repeats each announcement up to
// ten times, and restarts with the address it had.
class AnnouncementFilter {
 public:
  bool news(quint32 source, const QByteArray& packet, const QList<quint32>& gateways);

 private:
  QList<QPair<quint32, quint32>> last_;  // gateway, the address it announced
};
