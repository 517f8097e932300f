// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What every curl line of ours carries, whoever it talks to: our name, the time limits,
// and the quoting of values that curl reads as config lines.
#pragma once

#include <QString>

// A provider that does not accept the connection within the first limit, or does not
// finish its answer within the second, ends the request: nothing holds the window or
// the agent's timer.
inline constexpr int kConnectLimitSeconds = 10;
inline constexpr int kTotalLimitSeconds = 30;

// "Quorbit/<version> <contact>", the form Dyn and No-IP ask update clients to send.
QString user_agent();

// A value for a URL: only RFC 3986's unreserved characters stay, everything else becomes
// UTF-8 %XX, so no value can add, cut or split a parameter or a path segment. The one
// encoder of every URL value the app sends.
QString percent_encoded(const QString& value);

// "-g --connect-timeout 10 --max-time 30 --user-agent '<user agent>'": no character of a
// URL is a glob pattern, the time limits, and our name. Every curl line carries them.
QString common_curl_options();

// A value as one double-quoted parameter of a curl config line ("url = <this>"): curl
// reads back exactly `value` (any text but NUL, which no shell word carries either), and
// the config line never breaks in two.
QString curl_config_quoted(const QString& value);
