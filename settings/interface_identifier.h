// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The IPv6 address of a device behind this machine: this machine's current prefix with an
// interface identifier the person typed, so the record follows the prefix when it changes.
#pragma once

#include <QString>
#include <optional>

// A prefix length the interface's address does not tell is taken as /64, the length of
// every subnet that hands out addresses by SLAAC (RFC 4291 section 2.5.1).
inline constexpr int kDefaultPrefixLength = 64;

// Whether the text is an interface identifier as a person types it: IPv6 notation that
// begins with "::" ("::1234", "::a:b:c:d"), nothing but hexadecimal groups after it, and not
// all zeros. The address it names is the identifier.
bool is_interface_identifier(const QString& text);

// The first `prefix_length` bits of `address` (this machine's IPv6 address) followed by the
// rest of `identifier`, in RFC 5952 form (lower case, the longest run of zero groups
// compressed). nullopt when the address is not IPv6 text, the identifier is not one, the
// length lies outside 1..127, or the identifier has bits inside the prefix (it would then
// silently lose them).
std::optional<QString> address_with_identifier(const QString& address, int prefix_length,
                                               const QString& identifier);
