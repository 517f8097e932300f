// A whole update from the main window, through the real runner, bash and curl, against a
// provider served over HTTPS from this process. curl keeps the real host names and checks
// the certificate against a CA made for the test; its .curlrc sends every connection to
// the local server, so nothing leaves the machine.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "alert_recorder.h"
#include "build_config.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "local_provider.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "settings/provider_catalogue.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"
#include "update/update_command.h"

namespace {

const QByteArray kPublicAddress = "203.0.113.7";
const QString kOtherAddress = QStringLiteral("198.51.100.1");

QString describe(const LocalProvider::Request& request) {
  return QString::fromLatin1(request.method + ' ' + request.target + " host=" + request.host +
                             " authorization=" + request.authorization);
}

QStringList describe(const QList<LocalProvider::Request>& requests) {
  QStringList lines;
  for (const LocalProvider::Request& request : requests) lines << describe(request);
  return lines;
}

QString basic(const QString& login, const QString& password) {
  return "Basic " + QString::fromLatin1((login + ':' + password).toUtf8().toBase64());
}

// Runs a program to its end; false, with its complaint in the log, when it failed.
bool run(const QString& program, const QStringList& arguments, const QString& folder = QString(),
         QByteArray* output = nullptr) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    qWarning().noquote() << program << arguments.join(' ')
                         << "failed:" << process.readAllStandardError();
    return false;
  }
  if (output) *output = process.readAllStandardOutput();
  return true;
}

// A CA and, when `hosts` is not empty, a server certificate for those names signed by it.
bool make_certificates(const QString& folder, const QStringList& hosts) {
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
  const QByteArray extensions =
      "basicConstraints=critical,CA:FALSE\n"
      "keyUsage=critical,digitalSignature\n"
      "extendedKeyUsage=serverAuth\n"
      "subjectAltName=" +
      names.join(',').toLatin1() + "\n";
  if (!test_env::write_file(folder + "/server.ext", extensions)) return false;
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

// Where bash finds a tool on the test's PATH.
QString tool_path(const QString& name) {
  QByteArray path;
  run("/bin/bash", {"-c", "command -v " + shell_quote(name)}, QString(), &path);
  return QString::fromUtf8(path).trimmed();
}

// Puts an environment variable back as it was when the scope ends.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~EnvironmentChange() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

}  // namespace

class FullUpdateTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();
  void update_reaches_the_provider_data();
  void update_reaches_the_provider();
  void update_refuses_a_provider_whose_certificate_is_not_trusted();
  void cleanupTestCase();

 private:
  // Fills the form of a fresh window and presses Update.
  void update_with(ViewController& controller, const QString& hostname, const QString& login,
                   const QString& password);
  void resolve(const QString& hostname, const QString& address);

  QTemporaryDir work_;
  MemorySecureStore store_;
  QUrl address_service_{QStringLiteral(QUORBIT_IP_SERVICE)};
  LocalProvider provider_{address_service_.host().toLatin1(), kPublicAddress + '\n'};
  QString dig_hosts_;
  QString dig_log_;
  QString script_;
};

void FullUpdateTest::initTestCase() {
  QVERIFY(work_.isValid());
  set_secure_store(&store_);
  const QString root = work_.path();

  // The fixture folder also holds a curl stand-in; this folder gets every stub but that
  // one, so the real curl makes the requests.
  const QString stubs = root + "/bin";
  QVERIFY(QDir().mkpath(stubs));
  const QDir fixtures(QStringLiteral(QUORBIT_FIXTURES_BIN));
  for (const QString& name : fixtures.entryList(QDir::Files))
    if (name != "curl") QVERIFY(QFile::link(fixtures.filePath(name), stubs + '/' + name));
  qputenv("PATH", QFile::encodeName(stubs) + ':' + qgetenv("PATH"));
  const QString curl = tool_path("curl");
  QVERIFY2(!curl.isEmpty(), "curl is not installed");
  QVERIFY2(!curl.startsWith(fixtures.path()) && !curl.startsWith(stubs), qPrintable(curl));
  QCOMPARE(tool_path("dig"), stubs + "/dig");

  // One server certificate for the address service and every provider's update host.
  QStringList hosts{address_service_.host()};
  for (const Provider& provider : providers())
    if (provider.update_host) hosts << QString::fromLatin1(provider.update_host);
  const QString certificates = root + "/certificates";
  QVERIFY(QDir().mkpath(certificates));
  QVERIFY2(make_certificates(certificates, hosts), "openssl could not make the certificates");

  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  const QList<QSslCertificate> chain =
      QSslCertificate::fromPath(certificates + "/server.pem", QSsl::Pem);
  QCOMPARE(chain.size(), 1);
  const QSslKey key(test_env::read_file(certificates + "/server.key"), QSsl::Ec, QSsl::Pem);
  QVERIFY(!key.isNull());
  tls.setLocalCertificate(chain.first());
  tls.setPrivateKey(key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  QVERIFY(provider_.listen(tls));

  // Every host goes to the local server; a request that hangs fails the test instead.
  const QString curl_home = root + "/curl";
  QVERIFY(test_env::write_file(
      curl_home + "/.curlrc", "connect-to = \"::127.0.0.1:" + QByteArray::number(provider_.port()) +
                                  "\"\n"
                                  "connect-timeout = 5\n"
                                  "max-time = 20\n"
                                  "noproxy = \"*\"\n"));
  qputenv("CURL_HOME", QFile::encodeName(curl_home));
  qputenv("CURL_CA_BUNDLE", QFile::encodeName(certificates + "/ca.pem"));
  for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    qunsetenv(proxy);

  dig_hosts_ = root + "/dig-hosts";
  dig_log_ = root + "/dig-log";
  qputenv("QUORBIT_STUB_HOSTS", QFile::encodeName(dig_hosts_));
  qputenv("QUORBIT_STUB_LOG", QFile::encodeName(dig_log_));

  script_ = HostProfile::current().agent_script_path();
  QVERIFY2(script_.startsWith(test_env::isolate()), qPrintable(script_));
}

void FullUpdateTest::init() {
  provider_.requests.clear();
  provider_.problems.clear();
  provider_.handshakes = 0;
  QFile::remove(dig_log_);
  QFile::remove(dig_hosts_);
  QFile::remove(script_);
}

void FullUpdateTest::cleanupTestCase() { set_secure_store(nullptr); }

void FullUpdateTest::resolve(const QString& hostname, const QString& address) {
  QVERIFY(test_env::write_file(dig_hosts_, (hostname + '\t' + address + '\n').toUtf8()));
}

void FullUpdateTest::update_with(ViewController& controller, const QString& hostname,
                                 const QString& login, const QString& password) {
  const ViewController::Outlets& form = controller.outlets();
  form.hostname_field->setText(hostname);
  form.login_field->setText(login);
  form.password_field->setText(password);
  form.optional_field->clear();
  controller.update();
}

void FullUpdateTest::update_reaches_the_provider_data() {
  QTest::addColumn<QString>("company");
  QTest::addColumn<QString>("hostname");
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QString>("resolves_to");  // what dig answers for the hostname
  QTest::addColumn<QString>("request");      // what the provider must see
  QTest::addColumn<bool>("dns_checked");
  QTest::addColumn<QString>("light");
  QTest::addColumn<bool>("alert");

  const QString green = QStringLiteral("NSStatusAvailable");
  const QString red = QStringLiteral("NSStatusUnavailable");

  // DuckDNS answers OK or KO; the token travels in the query.
  const QString duck_query =
      "GET /update?domains=quorbit-home&token=7f3c2e1a-5b6d-4e8f-9a0b-1c2d3e4f5a6b "
      "host=www.duckdns.org authorization=";
  QTest::newRow("DuckDNS, OK") << "DuckDNS"
                               << "quorbit-home"
                               << ""
                               << "7f3c2e1a-5b6d-4e8f-9a0b-1c2d3e4f5a6b" << QByteArray("OK")
                               << kOtherAddress << duck_query << false << green << false;
  QTest::newRow("DuckDNS, KO") << "DuckDNS"
                               << "quorbit-home"
                               << ""
                               << "7f3c2e1a-5b6d-4e8f-9a0b-1c2d3e4f5a6b" << QByteArray("KO")
                               << kOtherAddress << duck_query << true << red << true;

  // Dyn's credentials stand in the URL; curl turns them into basic credentials.
  const QString dyn_request =
      "GET /nic/update?hostname=home.dyndns.example host=members.dyndns.org "
      "authorization=" +
      basic("dyn.user", "Pa55-w0rd_x");
  QTest::newRow("Dyn, good") << "Dyn"
                             << "home.dyndns.example"
                             << "dyn.user"
                             << "Pa55-w0rd_x" << QByteArray("good 203.0.113.7") << kOtherAddress
                             << dyn_request << false << green << false;
  QTest::newRow("Dyn, badauth") << "Dyn"
                                << "home.dyndns.example"
                                << "dyn.user"
                                << "Pa55-w0rd_x" << QByteArray("badauth") << kOtherAddress
                                << dyn_request << true << red << true;

  // Basic credentials are one shell word: a space, "&" and "$" reach curl unchanged.
  const QString noip_request =
      "GET /nic/update?hostname=home.ddns.example "
      "host=dynupdate.no-ip.com authorization=" +
      basic("me@mail.example", "s3cret pass&$HOME");
  QTest::newRow("NoIp, good") << "NoIp"
                              << "home.ddns.example"
                              << "me@mail.example"
                              << "s3cret pass&$HOME" << QByteArray("good 203.0.113.7")
                              << kOtherAddress << noip_request << false << green << false;
  QTest::newRow("NoIp, badauth") << "NoIp"
                                 << "home.ddns.example"
                                 << "me@mail.example"
                                 << "s3cret pass&$HOME" << QByteArray("badauth") << kOtherAddress
                                 << noip_request << true << red << true;

  // A reply without a success word: the hostname that already points here decides.
  QTest::newRow("EasyDNS, no success word, resolves here")
      << "EasyDNS"
      << "office.easydns.example"
      << "easy"
      << "t0ken" << QByteArray("NOERROR") << QString::fromLatin1(kPublicAddress)
      << "GET /dyn/dyndns.php?wildcard=off&hostname=office.easydns.example "
         "host=api.cp.easydns.com authorization=" +
             basic("easy", "t0ken")
      << true << green << false;
}

void FullUpdateTest::update_reaches_the_provider() {
  QFETCH(QString, company);
  QFETCH(QString, hostname);
  QFETCH(QString, login);
  QFETCH(QString, password);
  QFETCH(QByteArray, reply);
  QFETCH(QString, resolves_to);
  QFETCH(QString, request);
  QFETCH(bool, dns_checked);
  QFETCH(QString, light);
  QFETCH(bool, alert);

  Defaults::standard().set_string(keys::company, company);
  resolve(hostname, resolves_to);
  provider_.reply = reply;
  AlertRecorder alerts;
  ViewController controller;
  update_with(controller, hostname, login, password);

  const QString fetch =
      "GET " + address_service_.path() + " host=" + address_service_.host() + " authorization=";
  QVERIFY2(!provider_.requests.isEmpty(), qPrintable(provider_.problems.join("; ")));
  QCOMPARE(describe(provider_.requests), QStringList({fetch, request}));

  QCOMPARE(controller.outlets().status_dot->property("light").toString(), light);
  QCOMPARE(alerts.shown.size(), alert ? 1 : 0);
  if (alert) QCOMPARE(alerts.shown.first().message, QString("Uh Oh! An error has occured."));
  QCOMPARE(test_env::read_file(dig_log_),
           dns_checked ? ("dig\t+short\t" + hostname + '\n').toUtf8() : QByteArray());

  // The agent script holds exactly the line, private to the user, and repeats the request
  // when run the way the agent runs it.
  const std::optional<QString> line = update_command(company, hostname, login, password, "");
  QVERIFY(line);
  QCOMPARE(test_env::read_file(script_), line->toUtf8());
  QCOMPARE(test_env::mode_of(script_), 0600);
  QString printed;
  run_shell("/bin/bash " + shell_quote(script_), [&](const QString& piece) { printed += piece; });
  QCOMPARE(printed, QString::fromLatin1(reply));
  QCOMPARE(provider_.requests.size(), 3);
  QCOMPARE(describe(provider_.requests.last()), request);
}

// A server whose certificate curl cannot trust gets no request, and the update fails.
void FullUpdateTest::update_refuses_a_provider_whose_certificate_is_not_trusted() {
  const QString stranger = work_.path() + "/stranger";
  QVERIFY(QDir().mkpath(stranger));
  QVERIFY(make_certificates(stranger, {}));
  EnvironmentChange untrusted("CURL_CA_BUNDLE", QFile::encodeName(stranger + "/ca.pem"));

  Defaults::standard().set_string(keys::company, "DuckDNS");
  resolve("quorbit-home", QString::fromLatin1(kPublicAddress));
  provider_.reply = "OK";
  AlertRecorder alerts;
  ViewController controller;
  update_with(controller, "quorbit-home", "", "7f3c2e1a");

  QCOMPARE(provider_.handshakes, 2);  // the fetch and the request both reached the server
  QCOMPARE(describe(provider_.requests), QStringList());
  // No address was fetched, so even a hostname that resolves cannot confirm the update.
  QCOMPARE(controller.outlets().status_dot->property("light").toString(),
           QString("NSStatusUnavailable"));
  QCOMPARE(alerts.shown.size(), 1);
}

QTEST_MAIN(FullUpdateTest)
#include "tst_full_update.moc"
