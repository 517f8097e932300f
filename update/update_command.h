// Each provider's update request as a curl command line.
#pragma once

#include <QString>
#include <optional>

#include "probe/curl_options.h"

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
