// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Which of the machine's own IPv6 addresses a AAAA record carries, in the window (from
// Qt's view of the interfaces) and in the agent runner (a bash function over `ip` or
// `ifconfig`), by the same rules.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One IPv6 address of one interface, as the system reports it.
struct InterfaceAddress {
  QString interface_name;
  QString address;
  // A privacy address (RFC 8981): what outside services see for outgoing connections, but
  // it changes daily and is dropped after a while, so nobody can reach the machine on it.
  bool temporary = false;
  // Its preferred lifetime is over: the prefix is being withdrawn.
  bool deprecated = false;
  // Duplicate address detection has not finished, or failed: not usable.
  bool tentative = false;
};

// Whether the text is an IPv6 address in 2000::/3, the global unicast space. That leaves
// out link-local (fe80::/10), unique-local (fc00::/7), multicast, loopback, the
// unspecified address and IPv4-mapped addresses.
bool is_global_unicast_ipv6(const QString& address);

// The interface of the default IPv6 route, from the text of /proc/net/ipv6_route (Linux):
// the ::/0 route that is up and not a reject route, not on "lo", the lowest metric
// first. nullopt when the table holds none: IPv6 then reaches nothing beyond the link.
std::optional<QString> default_route_interface(const QByteArray& route_table);

// The address to publish: the first one, in the system's order, that lies on the
// interface (any interface when `route_interface` is nullopt) and is global unicast,
// neither temporary nor deprecated nor tentative. In RFC 5952 form (lower case, zeros
// compressed), as `ip` and `ifconfig` print it.
std::optional<QString> stable_ipv6_address(const QList<InterfaceAddress>& addresses,
                                           const std::optional<QString>& route_interface);

// What the system reports, through QNetworkInterface: every IPv6 address of every
// interface that is up and not a loopback. Read by a module of the app's own
// (quorbit_interfaces); nothing when it cannot be loaded.
QList<InterfaceAddress> system_ipv6_addresses();

// The machine's stable address by the rules above: from the route table file (Linux's
// /proc/net/ipv6_route) when it exists, else on any interface (macOS has no such file).
std::optional<QString> machine_stable_ipv6_address(
    const QList<InterfaceAddress>& addresses = system_ipv6_addresses(),
    const QString& route_table_path = QStringLiteral("/proc/net/ipv6_route"));

// The agent runner's bash function `stable_ipv6 ROUTE_TABLE`, which prints the same address
// (or nothing): on Linux from ROUTE_TABLE (the runner passes /proc/net/ipv6_route) and
// `ip -6 -o addr show dev`; on macOS from `route -n get -inet6 default` and `ifconfig`,
// where ROUTE_TABLE is not read.
enum class AddressTool { Ip, Ifconfig };
QString stable_ipv6_bash_function(AddressTool tool);
