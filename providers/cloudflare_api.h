// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// CloudFlare's DNS API through curl: the request lines, how a reply is read, and the line
// the background agent runs to keep the record current.
#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace cloudflare {

// An API token alone (the e-mail empty), or an account's e-mail with its global API key.
struct Credentials {
  QString email;
  QString key;
};

// Header values end at a line break; one inside would add headers of the user's making.
bool credentials_usable(const Credentials& credentials);

// Each line prints the reply body, a space and the HTTP status ("000" when no answer
// came). The credentials reach curl on its standard input (-H @- fed by a here-string),
// so they never show in a process's command line.
QString zone_lookup_line(const Credentials& credentials, const QString& root_domain);
// The address records Quorbit keeps: A (IPv4) and AAAA (IPv6).
enum class RecordType { A, AAAA };
QString type_name(RecordType type);
QString record_lookup_line(const Credentials& credentials, const QString& zone_id,
                           const QString& hostname, RecordType type = RecordType::A);
QString record_patch_line(const Credentials& credentials, const QString& zone_id,
                          const QString& record_id, const QString& address);

// What Cloudflare answered, read from what a request line printed.
struct Reply {
  int http_status = 0;    // 0: no answer at all
  bool readable = false;  // the body is a JSON object
  bool success = false;   // the envelope's "success"
  QJsonValue result;      // the envelope's "result"
  QStringList messages;   // errors[].message, as Cloudflare wrote them
  // curl's exit status when no answer came (it says why: the name, the connection, the
  // certificate or the time limit); 0 when unknown.
  int curl_exit = 0;
};
Reply read_reply(const QString& printed);

// Zone and record ids name parts of a URL path; anything but letters and digits in one
// would change which resource a request reaches.
bool usable_id(const QString& id);

// The agent's line: PATCHes the record with the address the agent trusted
// (QUORBIT_PUBLIC_ADDRESS), only when it passes the address check. Prints Cloudflare's JSON
// reply ("success":true when done), a space and the HTTP status; sends and prints nothing
// without a usable address.
QString agent_line(const Credentials& credentials, const QString& zone_id,
                   const QString& record_id);

// The agent's line for the records found: the A record's (record id empty: none) as above,
// the AAAA record's with the stable IPv6 address the runner hands over in QUORBIT_IPV6,
// sent only when that has the form of a global unicast IPv6 address. With both, the AAAA
// PATCH goes out only once the A PATCH succeeded, and the line prints the one reply that
// decides: the A record's when it did not succeed, else the AAAA record's. Nothing is sent
// unless every address the line needs is usable. With the A record alone, exactly the line
// above.
QString agent_line(const Credentials& credentials, const QString& zone_id,
                   const QString& a_record_id, const QString& aaaa_record_id);

}  // namespace cloudflare
