// Each provider's update request as a curl command line, and the options every request
// of ours carries.
#pragma once

#include <QString>
#include <optional>

// A provider that does not accept the connection within the first limit, or does not
// finish its answer within the second, ends the request: nothing holds the window or
// the agent's timer.
inline constexpr int kConnectLimitSeconds = 10;
inline constexpr int kTotalLimitSeconds = 30;

// "Quorbit/<version> <contact>", the form Dyn and No-IP ask update clients to send.
QString user_agent();

// "-g --connect-timeout 10 --max-time 30 --user-agent '<user agent>'": no character of a
// URL is a glob pattern, the time limits, and our name. Every curl line carries them.
QString common_curl_options();

// A value as one double-quoted parameter of a curl config line ("url = <this>"): curl
// reads back exactly `value` (any text but NUL, which no shell word carries either), and
// the config line never breaks in two.
QString curl_config_quoted(const QString& value);

// Nothing for an identifier without an update command ("CloudFlare", the placeholder,
// anything else). Every value put into the URL is percent-encoded (RFC 3986: only the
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
