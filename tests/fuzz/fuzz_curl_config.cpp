// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What curl reads from the config lines Quorbit writes. The fields are a provider choice,
// the hostname, the login, the password and the optional value of an update. Each value
// quoted alone reads back as itself; and the update line's here-string, read as bash reads
// it and then as curl reads a config file, holds the URL whose parameters decode to the
// values, and the credentials exactly as typed.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "probe/curl_options.h"
#include "probe/status_probes.h"
#include "providers/update_command.h"
#include "readers/bash_words.h"
#include "readers/curl_config.h"

namespace {

constexpr std::array<const char*, 10> kProviders = {
    "ChangeIP", "DNSMadeEasy", "DuckDNS", "Dyn",    "EasyDNS",
    "FreeDNS",  "Google",      "NoIp",    "Strato", "Hurricane Electric"};

void check_quoted_alone(const QString& value) {
  const QString quoted = curl_config_quoted(value);
  FUZZ_CHECK(!quoted.contains('\n') && !quoted.contains('\r'));
  const std::optional<CurlConfigOption> option = read_curl_config_line("url = " + quoted.toUtf8());
  FUZZ_CHECK(option.has_value());
  FUZZ_CHECK_EQUAL(option->name, QByteArray("url"));
  FUZZ_CHECK_EQUAL(option->parameter, value.toUtf8());
}

// The query's parameters, each value percent-decoded.
QHash<QByteArray, QByteArray> parameters(const QByteArray& query) {
  QHash<QByteArray, QByteArray> read;
  for (const QByteArray& pair : query.split('&')) {
    const qsizetype equals = pair.indexOf('=');
    FUZZ_CHECK(equals > 0);
    const QByteArray key = pair.left(equals);
    FUZZ_CHECK(!read.contains(key));
    read.insert(key, QByteArray::fromPercentEncoding(pair.mid(equals + 1)));
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const QString provider = QString::fromLatin1(kProviders[input.choice() % kProviders.size()]);
  const QString hostname = input.text();
  const QString login = input.text();
  const QString password = input.text();
  const QString optional = input.text();
  for (const QString& value : {hostname, login, password, optional}) check_quoted_alone(value);

  const std::optional<QString> line = update_command(provider, hostname, login, password, optional);
  FUZZ_CHECK(line.has_value());
  const QString here_string = QStringLiteral(" --config - <<< ");
  const qsizetype start = line->indexOf(here_string);
  FUZZ_CHECK(start > 0);
  qsizetype at = start + here_string.size();
  const std::optional<QString> config = read_bash_word(*line, at);
  FUZZ_CHECK(config.has_value());
  FUZZ_CHECK_EQUAL(at, line->size());  // the here-string ends the line
  const std::optional<QList<CurlConfigOption>> options = read_curl_config(config->toUtf8());
  FUZZ_CHECK(options.has_value());
  FUZZ_CHECK(!options->isEmpty() && options->size() <= 2);
  FUZZ_CHECK_EQUAL(options->at(0).name, QByteArray("url"));
  const bool basic = provider == "EasyDNS" || provider == "FreeDNS" || provider == "Google" ||
                     provider == "NoIp" || provider == "Strato";
  FUZZ_CHECK_EQUAL(options->size(), qsizetype(basic ? 2 : 1));
  if (basic) {
    FUZZ_CHECK_EQUAL(options->at(1).name, QByteArray("user"));
    FUZZ_CHECK_EQUAL(options->at(1).parameter, (login + ':' + password).toUtf8());
  }

  // The URL: the provider's host and path, and exactly the parameters of its request.
  const QByteArray url = options->at(0).parameter;
  FUZZ_CHECK(url.startsWith("https://"));
  const qsizetype question = url.indexOf('?');
  FUZZ_CHECK(question > 0 && url.indexOf('?', question + 1) < 0 && !url.contains('#'));
  const QByteArray host = ascii_hostname(hostname).toUtf8();
  QHash<QByteArray, QByteArray> expected;
  if (provider == "ChangeIP")
    expected = {{"u", login.toUtf8()}, {"p", password.toUtf8()}, {"hostname", host}};
  else if (provider == "DNSMadeEasy")
    expected = {{"username", login.toUtf8() + '@' + host},
                {"password", password.toUtf8()},
                {"id", optional.toUtf8()}};
  else if (provider == "DuckDNS")
    expected = {{"domains", host}, {"token", password.toUtf8()}};
  else if (provider == "EasyDNS")
    expected = {{"wildcard", "off"}, {"hostname", host}};
  else if (provider == "Hurricane Electric")
    expected = {{"hostname", host}, {"password", password.toUtf8()}};
  else
    expected = {{"hostname", host}};
  FUZZ_CHECK(parameters(url.mid(question + 1)) == expected);
  // Dyn's credentials in the user part: decoded, the login and the password as typed.
  const qsizetype authority = url.indexOf('/', 8);
  const QByteArray host_part = url.mid(8, authority - 8);
  const qsizetype at_sign = host_part.lastIndexOf('@');
  if (provider == "Dyn") {
    FUZZ_CHECK(at_sign > 0 && host_part.count('@') == 1 && host_part.count(':') == 1);
    const QList<QByteArray> user = host_part.left(at_sign).split(':');
    FUZZ_CHECK_EQUAL(QByteArray::fromPercentEncoding(user[0]), login.toUtf8());
    FUZZ_CHECK_EQUAL(QByteArray::fromPercentEncoding(user[1]), password.toUtf8());
  } else {
    FUZZ_CHECK(at_sign < 0);
  }
  return 0;
}
