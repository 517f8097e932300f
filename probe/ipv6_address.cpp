// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/ipv6_address.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "platform/host_profile.h"
#include "probe/ip_text.h"

bool is_global_unicast_ipv6(const QString& address) {
  // A scope ("%eth0") only belongs to link-local and other non-global addresses, and
  // inet_pton refuses it.
  const std::optional<std::array<unsigned char, 16>> bytes = ipv6_bytes(address);
  return bytes && ((*bytes)[0] & 0xE0) == 0x20;
}

// /proc/net/ipv6_route, one route per line (net/ipv6/route.c, rt6_info_seq_show):
// destination, its prefix length, source, its prefix length, next hop (hex), metric,
// reference count, use count, flags (hex, 8 digits each), device name.
std::optional<QString> default_route_interface(const QByteArray& route_table) {
  constexpr quint32 kRouteUp = 0x0001;      // RTF_UP
  constexpr quint32 kRouteReject = 0x0200;  // RTF_REJECT: "unreachable", e.g. on lo
  std::optional<QString> best;
  quint32 best_metric = 0;
  for (const QByteArray& line : route_table.split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() != 10) continue;
    if (fields[0] != QByteArray(32, '0') || fields[1] != "00") continue;
    bool metric_ok = false;
    bool flags_ok = false;
    const quint32 metric = fields[5].toUInt(&metric_ok, 16);
    const quint32 flags = fields[8].toUInt(&flags_ok, 16);
    if (!metric_ok || !flags_ok || (flags & kRouteUp) == 0 || (flags & kRouteReject) != 0) continue;
    if (fields[9] == "lo") continue;
    if (!best || metric < best_metric) {
      best = QString::fromUtf8(fields[9]);
      best_metric = metric;
    }
  }
  return best;
}

std::optional<QString> stable_ipv6_address(const QList<InterfaceAddress>& addresses,
                                           const std::optional<QString>& route_interface) {
  for (const InterfaceAddress& entry : addresses) {
    if (route_interface && entry.interface_name != *route_interface) continue;
    if (entry.temporary || entry.deprecated || entry.tentative) continue;
    if (!is_global_unicast_ipv6(entry.address)) continue;
    return canonical_ipv6(entry.address);
  }
  return std::nullopt;
}

namespace {

// The words of a line's flags as one text with a blank on either side, so that a flag is
// found as a whole word (" temporary " is not found in " mngtmpaddr ").
bool has_word(const QString& words, const char* word) {
  return words.contains(' ' + QLatin1String(word) + ' ');
}

// The device names both tools print; anything else from `route` is not a device to ask about.
bool plain_device(const QString& name) {
  static const QRegularExpression form(QStringLiteral("^[[:alnum:]]+$"));
  return form.match(name).hasMatch();
}

}  // namespace

AddressTool address_tool(const HostProfile& profile) {
  return profile.os() == HostProfile::Os::MacOS ? AddressTool::Ifconfig : AddressTool::Ip;
}

QList<InterfaceAddress> read_ip_addresses(const QByteArray& printed) {
  // `ip -o` puts each address on one line, what would follow on a line of its own after a
  // backslash: "2: eth0    inet6 ADDR/LEN scope global FLAGS \       valid_lft ... ".
  static const QRegularExpression form(
      QStringLiteral("^[0-9]+: ([^ ]+) +inet6 ([0-9a-f:]+)/[0-9]+ (.*)$"));
  QList<InterfaceAddress> addresses;
  for (const QByteArray& line : printed.split('\n')) {
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(line));
    if (!match.hasMatch()) continue;
    const QString all = ' ' + match.captured(3).simplified() + ' ';
    const QString flags = ' ' + match.captured(3).section('\\', 0, 0).simplified() + ' ';
    if (!has_word(flags, "scope global")) continue;
    InterfaceAddress address;
    address.interface_name = match.captured(1);
    address.address = match.captured(2);
    address.temporary = has_word(flags, "temporary");
    address.deprecated = has_word(flags, "deprecated") || has_word(all, "preferred_lft 0sec");
    address.tentative = has_word(flags, "tentative") || has_word(flags, "dadfailed");
    addresses << address;
  }
  return addresses;
}

QList<InterfaceAddress> read_ifconfig_addresses(const QByteArray& printed,
                                                const QString& interface_name) {
  // "\tinet6 ADDR prefixlen LEN FLAGS"; a scoped address ("fe80::1%en0") is not matched.
  static const QRegularExpression form(
      QStringLiteral("^[[:space:]]*inet6 ([0-9a-f:]+) prefixlen [0-9]+(.*)$"));
  QList<InterfaceAddress> addresses;
  for (const QByteArray& line : printed.split('\n')) {
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(line));
    if (!match.hasMatch()) continue;
    const QString flags = ' ' + match.captured(2).simplified() + ' ';
    InterfaceAddress address;
    address.interface_name = interface_name;
    address.address = match.captured(1);
    address.temporary = has_word(flags, "temporary");
    address.deprecated = has_word(flags, "deprecated");
    address.tentative = has_word(flags, "tentative") || has_word(flags, "duplicated") ||
                        has_word(flags, "detached");
    addresses << address;
  }
  return addresses;
}

std::optional<QString> route_get_interface(const QByteArray& printed) {
  for (const QByteArray& line : printed.split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.value(0) != "interface:") continue;
    const QString name = QString::fromUtf8(words.value(1));
    if (!plain_device(name)) return std::nullopt;
    return name;
  }
  return std::nullopt;
}

QString ipv6_addresses_line(AddressTool tool, const QString& device) {
  if (tool == AddressTool::Ip) return "ip -6 -o addr show dev " + shell_quote(device);
  return "ifconfig " + shell_quote(device) + " inet6";
}

QCoro::Task<std::optional<QString>> find_stable_ipv6(CommandRunner& runner, AddressTool tool,
                                                     QString route_table_path) {
  std::optional<QString> device;
  if (tool == AddressTool::Ip) {
    QFile table(route_table_path);
    if (table.open(QIODevice::ReadOnly)) device = default_route_interface(table.readAll());
  } else {
    // Named lines, not temporaries in the co_await: GCC 12 ends such temporaries early.
    const QString route_line = QStringLiteral("route -n get -inet6 default");
    const RunResult route = co_await runner.run(route_line, deadlines::local);
    if (route.end != RunEnd::Exited) co_return std::nullopt;
    device = route_get_interface(route.output.toUtf8());
  }
  if (!device) co_return std::nullopt;
  const QString listing = ipv6_addresses_line(tool, *device);
  const RunResult listed = co_await runner.run(listing, deadlines::local);
  if (listed.end != RunEnd::Exited) co_return std::nullopt;
  const QByteArray printed = listed.output.toUtf8();
  co_return stable_ipv6_address(tool == AddressTool::Ip ? read_ip_addresses(printed)
                                                        : read_ifconfig_addresses(printed, *device),
                                device);
}
