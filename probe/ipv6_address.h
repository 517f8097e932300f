// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Which of the machine's own IPv6 addresses a AAAA record carries: one rule over what `ip`
// (Linux) or `ifconfig` (macOS) prints, the same for the window and the agent.
#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class CommandRunner;
class HostProfile;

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

// Which tool lists the addresses: `ip` (iproute2) on Linux, `ifconfig` on macOS. Both
// report what Qt's interface list cannot: an address still tentative (or failed duplicate
// address detection), and a deprecated one whose valid lifetime is infinite.
enum class AddressTool { Ip, Ifconfig };
// The profile's tool: ifconfig for macOS, ip for Linux.
AddressTool address_tool(const HostProfile& profile);

// The IPv6 addresses in what `ip -6 -o addr show` prints, in its order: only those of scope
// global. Temporary is the flag "temporary" ("mngtmpaddr" marks the stable address the
// temporary ones are made from, and is kept); deprecated is the flag "deprecated" or a
// preferred lifetime of 0 s; tentative is "tentative" or "dadfailed". A line in any other
// form is passed over.
QList<InterfaceAddress> read_ip_addresses(const QByteArray& printed);
// The same from what `ifconfig DEVICE inet6` prints on macOS, all on `interface_name`:
// temporary is "temporary"; deprecated "deprecated"; tentative "tentative", "duplicated" or
// "detached" (an address macOS will not use).
QList<InterfaceAddress> read_ifconfig_addresses(const QByteArray& printed,
                                                const QString& interface_name);
// The interface of the default IPv6 route in what `route -n get -inet6 default` prints on
// macOS; nullopt when there is none, or its name is not letters and digits alone.
std::optional<QString> route_get_interface(const QByteArray& printed);

// The line that lists the device's addresses: `ip -6 -o addr show dev DEVICE` or
// `ifconfig DEVICE inet6`.
QString ipv6_addresses_line(AddressTool tool, const QString& device);

// The machine's stable address by the rules above: the device of the default route (on
// Linux from the route table file, /proc/net/ipv6_route; on macOS from
// `route -n get -inet6 default`), then that device's addresses from the tool.
// nullopt without a default route or a stable address, and when stopped.
QCoro::Task<std::optional<QString>> find_stable_ipv6(
    CommandRunner& runner, AddressTool tool,
    QString route_table_path = QStringLiteral("/proc/net/ipv6_route"));
