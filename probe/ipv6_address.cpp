// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/ipv6_address.h"

#include <QFile>

#include "platform/module_symbol.h"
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

QList<InterfaceAddress> system_ipv6_addresses() {
  using ListAddresses = void (*)(QList<InterfaceAddress>*);
  // Loaded on first use, kept for the life of the app.
  static const ListAddresses list = [] {
    return reinterpret_cast<ListAddresses>(
        module_symbol(QStringLiteral("quorbit_interfaces"), "quorbit_list_ipv6_addresses"));
  }();
  QList<InterfaceAddress> addresses;
  if (list) list(&addresses);
  return addresses;
}

std::optional<QString> machine_stable_ipv6_address(const QList<InterfaceAddress>& addresses,
                                                   const QString& route_table_path) {
  QFile table(route_table_path);
  if (!table.open(QIODevice::ReadOnly)) return stable_ipv6_address(addresses, std::nullopt);
  const std::optional<QString> route_interface = default_route_interface(table.readAll());
  if (!route_interface) return std::nullopt;
  return stable_ipv6_address(addresses, route_interface);
}

// Both functions keep exactly the rules of default_route_interface and stable_ipv6_address:
// the one global unicast address (first group 2xxx or 3xxx, written with four digits)
// that carries none of the flags temporary, deprecated, tentative, dadfailed (ip) or
// temporary, deprecated, tentative, duplicated, detached (ifconfig), the first one listed.
// `ip -o` puts each address on one line: "2: eth0    inet6 ADDR/LEN scope global FLAGS \
// valid_lft ...". Nothing read is run or used as a pattern.
QString stable_ipv6_bash_function(AddressTool tool) {
  if (tool == AddressTool::Ip)
    return QStringLiteral(R"BASH(stable_ipv6() {
  local destination length metric flags name device= lowest=0 line address rest
  local form='^[0-9]+: [^ ]+ +inet6 ([0-9a-f:]+)/[0-9]+ (.*)$'
  while read -r destination length _ _ _ metric _ _ flags name; do
    [[ $destination == 00000000000000000000000000000000 && $length == 00 ]] || continue
    [[ $metric =~ ^[0-9a-f]{8}$ && $flags =~ ^[0-9a-f]{8}$ && -n $name && $name != lo ]] ||
      continue
    (( (16#$flags & 0x0201) == 0x0001 )) || continue
    if [[ -z $device ]] || (( 16#$metric < lowest )); then
      device=$name lowest=$((16#$metric))
    fi
  done <"$1"
  [[ -n $device ]] || return 0
  while IFS= read -r line; do
    [[ $line =~ $form ]] || continue
    address=${BASH_REMATCH[1]} rest=" ${BASH_REMATCH[2]%%\\*} "
    [[ $rest == *" scope global "* ]] || continue
    case $rest in
      *" temporary "* | *" deprecated "* | *" tentative "* | *" dadfailed "*) continue ;;
    esac
    [[ $address =~ ^[23][0-9a-f]{3}: ]] || continue
    printf '%s\n' "$address"
    return 0
  done < <(ip -6 -o addr show dev "$device" 2>/dev/null)
})BASH");
  return QStringLiteral(R"BASH(stable_ipv6() {
  local device= key value line address rest
  local form='^[[:space:]]*inet6 ([0-9a-f:]+) prefixlen [0-9]+(.*)$'
  while read -r key value _; do
    if [[ $key == interface: ]]; then
      device=$value
      break
    fi
  done < <(route -n get -inet6 default 2>/dev/null)
  [[ $device =~ ^[[:alnum:]]+$ ]] || return 0
  while IFS= read -r line; do
    [[ $line =~ $form ]] || continue
    address=${BASH_REMATCH[1]} rest=" ${BASH_REMATCH[2]} "
    case $rest in
      *" temporary "* | *" deprecated "* | *" tentative "* | *" duplicated "* | *" detached "*)
        continue ;;
    esac
    [[ $address =~ ^[23][0-9a-f]{3}: ]] || continue
    printf '%s\n' "$address"
    return 0
  done < <(ifconfig "$device" inet6 2>/dev/null)
})BASH");
}
