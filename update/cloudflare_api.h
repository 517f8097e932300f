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
QString record_lookup_line(const Credentials& credentials, const QString& zone_id,
                           const QString& hostname);
QString record_patch_line(const Credentials& credentials, const QString& zone_id,
                          const QString& record_id, const QString& address);

// What Cloudflare answered, read from what a request line printed.
struct Reply {
  int http_status = 0;    // 0: no answer at all
  bool readable = false;  // the body is a JSON object
  bool success = false;   // the envelope's "success"
  QJsonValue result;      // the envelope's "result"
  QStringList messages;   // errors[].message, as Cloudflare wrote them
};
Reply read_reply(const QString& printed);

// Zone and record ids name parts of a URL path; anything but letters and digits in one
// would change which resource a request reaches.
bool usable_id(const QString& id);

// The agent's line: PATCHes the record with the address the agent runner trusted
// (QUORBIT_PUBLIC_ADDRESS), only when it passes the address check. Prints Cloudflare's JSON
// reply ("success":true when done), a space and the HTTP status; sends and prints nothing
// without a usable address.
QString agent_line(const Credentials& credentials, const QString& zone_id,
                   const QString& record_id);

}  // namespace cloudflare
