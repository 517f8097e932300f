// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QDeadlineTimer>
#include <QNetworkInterface>

#include "probe/ipv6_address.h"

extern "C" Q_DECL_EXPORT void quorbit_list_ipv6_addresses(QList<InterfaceAddress>* addresses) {
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    const QNetworkInterface::InterfaceFlags flags = interface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv6Protocol) continue;
      InterfaceAddress address;
      address.interface_name = interface.name();
      address.address = entry.ip().toString();
      address.temporary = entry.isTemporary();
      // Qt knows no preferred lifetime for permanent addresses; a known one that has
      // run out is what `ip` calls deprecated.
      address.deprecated =
          entry.isLifetimeKnown() && !entry.isPermanent() && entry.preferredLifetime().hasExpired();
      *addresses << address;
    }
  }
}
