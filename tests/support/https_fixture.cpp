// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "https_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>
#include <QtDebug>

#include "build_config.h"
#include "exec/shell_quote.h"
#include "probe/address_sources.h"
#include "providers/provider.h"
#include "test_env.h"

namespace https_fixture {

// Builds a local HTTPS setup under one root folder and steers curl to it through the process
// environment, which child programs inherit. start() drives the rest: it links the stubs, has
// openssl make the certificates through run(), loads them into a LocalProvider, and writes the
// curl configurations once the server's port is known. Each step needs the one before it, and a
// failure ends in a null result. EnvironmentChange is separate: it swaps one variable for the
// length of a scope.
bool run(const QString& program, const QStringList& arguments, const QString& folder,
         QByteArray* output) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(program, arguments);
  // A program that can't start, runs past 30 seconds, crashes or exits non-zero counts as failed
  // alike. The exit code means something only after a normal exit, so it is tested last.
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    qWarning().noquote() << program << arguments.join(' ')
                         << "failed:" << process.readAllStandardError();
    return false;
  }
  // Written only on success; after a failure the caller's buffer keeps what it had.
  if (output) *output = process.readAllStandardOutput();
  return true;
}

bool make_certificates(const QString& folder, const QStringList& hosts) {
  // Shared by the CA and the server key. -nodes leaves the key unencrypted, so openssl asks for no
  // passphrase and none is needed to load it.
  const QStringList key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  if (!run("openssl",
           QStringList{"req", "-x509"} + key +
               QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                           "/CN=Quorbit test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                           "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
           folder))
    return false;
  if (hosts.isEmpty()) return true;

  QStringList names;
  for (const QString& host : hosts) names << "DNS:" + host;
  // Clients match the host name against subjectAltName, not the subject. Hosts a.example and
  // b.example give "subjectAltName=DNS:a.example,DNS:b.example".
  const QByteArray extensions =
      "basicConstraints=critical,CA:FALSE\n"
      "keyUsage=critical,digitalSignature\n"
      "extendedKeyUsage=serverAuth\n"
      "subjectAltName=" +
      names.join(',').toLatin1() + "\n";
  if (!test_env::write_file(folder + "/server.ext", extensions)) return false;
  // First a key and signing request, then the CA's signature over it; the extensions come in at
  // signing, through -extfile.
  return run("openssl",
             QStringList{"req"} + key +
                 QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj",
                             "/CN=Quorbit test provider"},
             folder) &&
         run("openssl",
             {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
              "-set_serial", "4242", "-days", "2", "-extfile", "server.ext", "-out", "server.pem"},
             folder);
}

QString tool_path(const QString& name) {
  QByteArray path;
  // "command -v" is a shell builtin, hence bash. The result of run() can be ignored: on failure
  // the path stays empty, which callers take as not found.
  run("/bin/bash", {"-c", "command -v " + shell_quote(name)}, QString(), &path);
  return QString::fromUtf8(path).trimmed();
}

QStringList address_hosts() {
  QStringList hosts;
  for (const AddressSource& source : address_sources())
    if (source.kind == AddressSource::Kind::Https) hosts << source.url.host();
  return hosts;
}

QStringList provider_hosts() {
  QStringList hosts = address_hosts();
  for (const Provider& provider : providers())
    if (provider.api == Api::None) hosts << QString::fromLatin1(provider.host);
  return hosts;
}

QString dual_stack_curl_home(const QString& root) { return root + "/curl46"; }
QString ipv6_curl_home(const QString& root) { return root + "/curl6"; }

std::unique_ptr<LocalProvider> start(const QString& root, const QByteArray& address,
                                     QStringList hosts) {
  // The fixture folder also holds a curl stand-in; this folder gets every stub but that
  // one, so the real curl makes the requests.
  const QString stubs = root + "/bin";
  if (!QDir().mkpath(stubs)) return nullptr;
  const QDir fixtures(QStringLiteral(QUORBIT_FIXTURES_BIN));
  // Linking fails where the name already exists, so `root` must not hold stubs from an earlier
  // start.
  for (const QString& name : fixtures.entryList(QDir::Files))
    if (name != "curl" && !QFile::link(fixtures.filePath(name), stubs + '/' + name)) return nullptr;
  // Must come before tool_path(), whose bash inherits this PATH.
  qputenv("PATH", QFile::encodeName(stubs) + ':' + qgetenv("PATH"));
  const QString curl = tool_path("curl");
  if (curl.isEmpty() || curl.startsWith(fixtures.path()) || curl.startsWith(stubs)) {
    qWarning() << "no real curl on PATH:" << curl;
    return nullptr;
  }

  const QString certificates = root + "/certificates";
  if (!QDir().mkpath(certificates) || !make_certificates(certificates, hosts)) return nullptr;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  const QList<QSslCertificate> chain =
      QSslCertificate::fromPath(certificates + "/server.pem", QSsl::Pem);
  const QSslKey key(test_env::read_file(certificates + "/server.key"), QSsl::Ec, QSsl::Pem);
  // server.pem holds the server certificate alone. With empty `hosts` it is never made, so the
  // chain is empty and start() returns null.
  if (chain.size() != 1 || key.isNull()) return nullptr;
  tls.setLocalCertificate(chain.first());
  tls.setPrivateKey(key);
  // The server asks clients for no certificate; curl's own check of the server is unaffected.
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);

  QList<QByteArray> addresses;
  for (const QString& host : address_hosts()) addresses << host.toLatin1();
  auto provider = std::make_unique<LocalProvider>(addresses, address);
  if (!provider->listen(tls)) return nullptr;

  // Every host goes to the local server. The product's own lines carry their time limits;
  // the .curlrc adds none, so a test sees the limits the user gets.
  const QString curl_home = root + "/curl";
  if (!test_env::write_file(curl_home + "/.curlrc",
                            "connect-to = \"::127.0.0.1:" + QByteArray::number(provider->port()) +
                                "\"\n"
                                "noproxy = \"*\"\n"))
    return nullptr;
  // The same through "localhost", which curl takes as 127.0.0.1 and ::1 without asking DNS:
  // -4 connects to the one, -6 to the other.
  if (!test_env::write_file(dual_stack_curl_home(root) + "/.curlrc",
                            "connect-to = \"::localhost:" + QByteArray::number(provider->port()) +
                                "\"\n"
                                "noproxy = \"*\"\n"))
    return nullptr;
  // And over IPv6 only, as on a line without IPv4: a line's own -4 fails.
  if (!test_env::write_file(ipv6_curl_home(root) + "/.curlrc",
                            "connect-to = \"::[::1]:" + QByteArray::number(provider->port()) +
                                "\"\n"
                                "ipv6\n"
                                "noproxy = \"*\"\n"))
    return nullptr;
  // IPv4 is the default; a test picks another home by changing this variable.
  qputenv("CURL_HOME", QFile::encodeName(curl_home));
  qputenv("CURL_CA_BUNDLE", QFile::encodeName(certificates + "/ca.pem"));
  // curl reads http_proxy in lower case only, so there is no HTTP_PROXY here.
  for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    qunsetenv(proxy);
  return provider;
}

}  // namespace https_fixture

// The old state is read before the body overwrites it. had_ tells an unset variable from an empty
// one, since qgetenv gives an empty array for both. Only the pointer to the name is kept, so the
// string must outlive this object.
EnvironmentChange::EnvironmentChange(const char* name, const QByteArray& value)
    : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
  qputenv(name, value);
}

EnvironmentChange::~EnvironmentChange() {
  if (had_)
    qputenv(name_, old_);
  else
    qunsetenv(name_);
}
