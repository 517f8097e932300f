// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/default_gateway.h"

#include <QFile>
#include <QtEndian>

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

QList<quint32> read_default_gateways(const QString& route_table) {
  // A file of /proc tells no size: it is read to its end.
  QFile routes(route_table);
  return default_gateways(routes.open(QIODevice::ReadOnly) ? routes.readAll() : QByteArray());
}
