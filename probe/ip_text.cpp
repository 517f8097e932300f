// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/ip_text.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

// Converts addresses between text and binary with the C library's parser, so malformed text gives
// nullopt. canonical_ipv6 goes through ipv6_bytes and back, which gives equal addresses equal
// text; IPv4 numbers are in host order both ways.
std::optional<std::array<unsigned char, 16>> ipv6_bytes(const QString& text) {
  std::array<unsigned char, 16> bytes{};
  // inet_pton stops at the first NUL, so without the second test "::1" followed by a NUL and more
  // text would pass as "::1".
  if (inet_pton(AF_INET6, text.toLatin1().constData(), bytes.data()) != 1 ||
      text.contains(QChar(0)))
    return std::nullopt;
  return bytes;
}

std::optional<QString> canonical_ipv6(const QString& text) {
  const std::optional<std::array<unsigned char, 16>> bytes = ipv6_bytes(text);
  if (!bytes) return std::nullopt;
  char written[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET6, bytes->data(), written, sizeof written)) return std::nullopt;
  return QString::fromLatin1(written);
}

std::optional<quint32> ipv4_number(const QString& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1 || text.contains(QChar(0)))
    return std::nullopt;
  return ntohl(address.s_addr);
}

QString ipv4_text(quint32 number) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(number >> 24)
      .arg(number >> 16 & 0xFF)
      .arg(number >> 8 & 0xFF)
      .arg(number & 0xFF);
}

QStringList interface_ipv4_addresses() {
  QStringList addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // ifa_addr is null for an entry without an address, so that test must precede reading the
    // family.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    char written[INET_ADDRSTRLEN] = {};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &ipv4->sin_addr, written, sizeof written))
      addresses << QString::fromLatin1(written);
  }
  freeifaddrs(list);
  return addresses;
}
