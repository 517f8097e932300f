// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Real curl against a local HTTPS server: a test CA, a server certificate for the real
// host names, a .curlrc that sends every connection to the server, and stub tools for
// everything but curl first on PATH. Certificate checks stay on; nothing leaves the machine.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "local_provider.h"

namespace https_fixture {

// Runs a program to its end; false, with its complaint in the log, when it failed.
bool run(const QString& program, const QStringList& arguments, const QString& folder = QString(),
         QByteArray* output = nullptr);
// A CA and, when `hosts` is not empty, a server certificate for those names signed by it.
bool make_certificates(const QString& folder, const QStringList& hosts);
// Where bash finds a tool on the test's PATH.
QString tool_path(const QString& name);

// The hosts of the HTTPS address sources.
QStringList address_hosts();
// Every provider's update host and the address services' hosts.
QStringList provider_hosts();

// Sets up everything under `root` and points the process environment (PATH, CURL_HOME,
// CURL_CA_BUNDLE, no proxies) at it. The provider serves the address services' hosts with
// `address` and every other host with its reply or responder. Null on failure, with the
// reason in the log.
std::unique_ptr<LocalProvider> start(const QString& root, const QByteArray& address,
                                     QStringList hosts = provider_hosts());
// A CURL_HOME whose .curlrc sends every connection to the provider on 127.0.0.1 or ::1,
// as curl's -4 or -6 asks.
QString dual_stack_curl_home(const QString& root);
// A CURL_HOME whose .curlrc sends every connection to the provider on ::1, over IPv6 only.
QString ipv6_curl_home(const QString& root);

}  // namespace https_fixture

// Puts an environment variable back as it was when the scope ends.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, const QByteArray& value);
  ~EnvironmentChange();
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};
