// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/natpmp_announcement.h"

#include <QList>
#include <QPair>
#include <QtEndian>

std::optional<quint32> announced_address(const QByteArray& packet) {
  if (packet.size() != 12) return std::nullopt;
  const auto byte = [&](int i) { return quint32(quint8(packet.at(i))); };
  if (byte(0) != 0 || byte(1) != 128) return std::nullopt;
  if (byte(2) != 0 || byte(3) != 0) return std::nullopt;
  return byte(8) << 24 | byte(9) << 16 | byte(10) << 8 | byte(11);
}

QList<quint32> default_gateways(const QByteArray& route_table) {
  // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; an address is the
  // kernel's network-order word printed as a number of this machine, so on a little-endian
  // machine 0100A8C0 is 192.168.0.1.
  constexpr quint32 kUp = 0x1;       // RTF_UP
  constexpr quint32 kGateway = 0x2;  // RTF_GATEWAY
  QList<quint32> gateways;
  const QList<QByteArray> lines = route_table.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> columns = lines.at(i).simplified().split(' ');
    if (columns.size() < 8) continue;
    bool ok = false;
    const quint32 destination = columns.at(1).toUInt(&ok, 16);
    if (!ok || destination != 0) continue;
    const quint32 mask = columns.at(7).toUInt(&ok, 16);
    if (!ok || mask != 0) continue;
    const quint32 flags = columns.at(3).toUInt(&ok, 16);
    if (!ok || (flags & (kUp | kGateway)) != (kUp | kGateway)) continue;
    const quint32 word = columns.at(2).toUInt(&ok, 16);
    if (!ok || word == 0) continue;
    const quint32 gateway = qFromBigEndian(word);
    if (!gateways.contains(gateway)) gateways << gateway;
  }
  return gateways;
}

bool AnnouncementFilter::news(quint32 source, const QByteArray& packet,
                              const QList<quint32>& gateways) {
  if (!gateways.contains(source)) return false;
  const std::optional<quint32> address = announced_address(packet);
  if (!address) return false;
  for (QPair<quint32, quint32>& last : last_) {
    if (last.first != source) continue;
    if (last.second == *address) return false;
    last.second = *address;
    return true;
  }
  last_.append({source, *address});
  return true;
}
