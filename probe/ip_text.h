// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Addresses read and written with the C library (inet_pton, inet_ntop, getifaddrs, all
// POSIX). The app starts without QtNetwork: loaded with its Kerberos and proxy libraries,
// it costs more memory at start than the rest of the window's extra libraries together.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The sixteen bytes of an IPv6 address written as text; nullopt for anything else,
// including a scoped address ("fe80::1%eth0") and surrounding blanks.
std::optional<std::array<unsigned char, 16>> ipv6_bytes(const QString& text);

// The address in RFC 5952 form (lower case, the longest run of zero groups as "::"), as
// `ip` and `ifconfig` print it; nullopt when the text is no IPv6 address.
std::optional<QString> canonical_ipv6(const QString& text);

// An IPv4 address in dotted-decimal form (four decimal parts, nothing else), as a number
// in host order; nullopt for anything else.
std::optional<quint32> ipv4_number(const QString& text);
// The other way round: a number in host order as dotted-decimal text.
QString ipv4_text(quint32 number);

// The IPv4 addresses of the machine's interfaces, as text.
QStringList interface_ipv4_addresses();
