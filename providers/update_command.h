// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The one path from the form's values to a provider's update request as a curl command
// line, for every address family: the values made ready once (request_values), the
// provider's spec builds its requests from them, each becomes a line.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "probe/curl_options.h"
#include "providers/provider.h"

// The hostname in its ASCII (IDNA) form, then every value percent-encoded.
RequestValues request_values(const QString& hostname, const QString& login, const QString& password,
                             const QString& optional);

// Nothing for an identifier without an update command (a provider with an API, the
// placeholder, anything else). Every value put into the URL is percent-encoded (RFC 3986: only the
// unreserved characters stay as they are, everything else is UTF-8 %XX), Dyn's login and
// password in the URL's user part too, so no value can add, cut or split a parameter.
// Basic credentials go to curl as typed. The URL and, for rows with basic credentials,
// "login:password" are not arguments: curl reads them as config lines ("url = ...",
// "user = ...") from standard input, fed by a here-string at the end of the line, so
// no process's command line ever holds a secret:
//   curl <row options> <common options> --config - <<< '<config lines>'
std::optional<QString> update_command(const QString& provider, const QString& hostname,
                                      const QString& login, const QString& password,
                                      const QString& optional);

// Whether the provider documents a way to set its AAAA record through the update line.
bool updates_ipv6(const QString& provider);
// Whether Quorbit keeps the provider's AAAA record: through the update line, or through
// the provider's API.
bool offers_ipv6(const QString& provider);

// The provider's line for the family. IPv4 is exactly the line above. IPv6 and Both carry
// the addresses explicitly, so the request does not depend on which family curl connects
// over (no -4); the addresses are not written into the line but read when it runs from the
// shell variables QUORBIT_IPV4 and QUORBIT_IPV6, of which only address characters (digits,
// "." and for IPv6 hexadecimal letters and ":") are used, so that the agent script stays
// right when an address changes. A provider that takes one request per record gets them
// joined by "; printf '\036'; ", so that their replies reach the reader parted by the byte
// kReplySeparator. nullopt for a provider without an update command, or without an IPv6
// update when IPv6 or Both is asked for.
std::optional<QString> update_command(const QString& provider, const QString& hostname,
                                      const QString& login, const QString& password,
                                      const QString& optional, AddressFamily family);

// The same requests one line each, in the order the joined line sends them: for a
// provider that takes one request per record and both records, the A record's request,
// then the AAAA record's. Each reply is judged on its own.
std::optional<QStringList> update_requests(const QString& provider, const QString& hostname,
                                           const QString& login, const QString& password,
                                           const QString& optional, AddressFamily family);

// What parts the replies of a line with one request per record: ASCII's record separator,
// a control character that no provider's reply holds.
inline constexpr char kReplySeparator = '\x1e';

// The line as the window runs it: the addresses set for it first, each quoted, on a line
// of their own after a comment that tells ShellCheck why one may go unread.
QString with_addresses(const QString& line, const QString& ipv4, const QString& ipv6);
