// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A whole update from the main window, through the real runner, bash and curl, against a
// provider served over HTTPS from this process. curl keeps the real host names and checks
// the certificate against a CA made for the test; its .curlrc sends every connection to
// the local server, so nothing leaves the machine.
#include <QDir>
#include <QElapsedTimer>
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
#include "https_fixture.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "providers/provider.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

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
  void provider_that_never_answers_frees_the_window();
  void cleanupTestCase();

 private:
  // Fills the form of a fresh window and presses Update.
  void update_with(ViewController& controller, const QString& hostname, const QString& login,
                   const QString& password);
  void resolve(const QString& hostname, const QString& address);

  QTemporaryDir work_;
  MemorySecureStore store_;
  QUrl address_service_{QStringLiteral(QUORBIT_IP_SERVICE)};
  std::unique_ptr<LocalProvider> provider_;
  QString dig_hosts_;
  QString dig_log_;
  QString script_;
};

void FullUpdateTest::initTestCase() {
  QVERIFY(work_.isValid());
  set_secure_store(&store_);
  const QString root = work_.path();

  provider_ = https_fixture::start(root, kPublicAddress + '\n');
  QVERIFY(provider_);
  QCOMPARE(https_fixture::tool_path("dig"), root + "/bin/dig");

  dig_hosts_ = root + "/dig-hosts";
  dig_log_ = root + "/dig-log";
  qputenv("QUORBIT_STUB_HOSTS", QFile::encodeName(dig_hosts_));
  qputenv("QUORBIT_STUB_LOG", QFile::encodeName(dig_log_));

  script_ = HostProfile::current().agent_script_path();
  QVERIFY2(script_.startsWith(test_env::isolate()), qPrintable(script_));
}

void FullUpdateTest::init() {
  provider_->requests.clear();
  provider_->problems.clear();
  provider_->handshakes = 0;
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
  QCoro::waitFor(controller.update());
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
                               << kOtherAddress << duck_query << false << red << true;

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
                                << dyn_request << false << red << true;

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
                                 << noip_request << false << red << true;

  const QString easydns_request =
      "GET /dyn/dyndns.php?wildcard=off&hostname=office.easydns.example "
      "host=api.cp.easydns.com authorization=" +
      basic("easy", "t0ken");
  QTest::newRow("EasyDNS, NOERROR") << "EasyDNS"
                                    << "office.easydns.example"
                                    << "easy"
                                    << "t0ken" << QByteArray("NOERROR") << kOtherAddress
                                    << easydns_request << false << green << false;
  // A reply without any of the provider's words: the hostname that already points here
  // decides.
  QTest::newRow("EasyDNS, unknown reply, resolves here")
      << "EasyDNS"
      << "office.easydns.example"
      << "easy"
      << "t0ken" << QByteArray("<html>maintenance</html>") << QString::fromLatin1(kPublicAddress)
      << easydns_request << true << green << false;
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
  provider_->reply = reply;
  AlertRecorder alerts;
  ViewController controller;
  update_with(controller, hostname, login, password);

  const QString fetch =
      "GET " + address_service_.path() + " host=" + address_service_.host() + " authorization=";
  QVERIFY2(!provider_->requests.isEmpty(), qPrintable(provider_->problems.join("; ")));
  // The address sources first (the first one among them), then the provider's request.
  QList<LocalProvider::Request> fetches, updates;
  for (const LocalProvider::Request& sent : provider_->requests)
    (provider_->for_address(sent) ? fetches : updates) << sent;
  QVERIFY(describe(fetches).contains(fetch));
  QCOMPARE(describe(updates), QStringList({request}));

  QCOMPARE(controller.outlets().status_dot->property("light").toString(), light);
  QCOMPARE(alerts.shown.size(), alert ? 1 : 0);
  if (alert) QCOMPARE(alerts.shown.first().message, QString("Uh Oh! An error has occured."));
  // The DNS check's own call; the address sources ask dig too, for other names.
  QByteArray checks;
  for (const QByteArray& call : test_env::read_file(dig_log_).split('\n'))
    if (call.endsWith('\t' + hostname.toUtf8())) checks += call + '\n';
  QCOMPARE(checks, dns_checked ? ("dig\t+short\t-q\t" + hostname + '\n').toUtf8() : QByteArray());

  // The agent script is private to the user and repeats the very request when run the way
  // the agent runs it.
  QCOMPARE(test_env::mode_of(script_), 0600);
  StreamingRunner runner(nullptr);
  const RunResult agent = QCoro::waitFor(runner.run("/bin/bash " + shell_quote(script_)));
  QCOMPARE(agent.output, QString::fromLatin1(reply));
  QCOMPARE(provider_->requests.size(), fetches.size() + 2);
  QCOMPARE(describe(provider_->requests.last()), request);
}

// A server whose certificate curl cannot trust gets no request, and the update fails.
void FullUpdateTest::update_refuses_a_provider_whose_certificate_is_not_trusted() {
  const QString stranger = work_.path() + "/stranger";
  QVERIFY(QDir().mkpath(stranger));
  QVERIFY(https_fixture::make_certificates(stranger, {}));
  EnvironmentChange untrusted("CURL_CA_BUNDLE", QFile::encodeName(stranger + "/ca.pem"));

  Defaults::standard().set_string(keys::company, "DuckDNS");
  resolve("quorbit-home", QString::fromLatin1(kPublicAddress));
  provider_->reply = "OK";
  AlertRecorder alerts;
  ViewController controller;
  update_with(controller, "quorbit-home", "", "7f3c2e1a");

  // The three web address sources and the request all reached the server.
  QCOMPARE(provider_->handshakes, 4);
  QCOMPARE(describe(provider_->requests), QStringList());
  // No address was fetched, so even a hostname that resolves cannot confirm the update.
  QCOMPARE(controller.outlets().status_dot->property("light").toString(),
           QString("NSStatusUnavailable"));
  QCOMPARE(alerts.shown.size(), 1);
  // curl's status says why: the credentials never left the machine.
  QCOMPARE(alerts.shown.first().informative,
           QString("The connection to www.duckdns.org could not be secured (its certificate is "
                   "not trusted or not made out for that name), so nothing was sent. Please "
                   "check the computer's date and time, and whether the network puts a login "
                   "page or a proxy in between."));
}

// The request ends at curl's own time limit, well inside the runner's deadline; the
// window takes input again and the alert says that no answer came in time, instead of
// blaming the credentials.
void FullUpdateTest::provider_that_never_answers_frees_the_window() {
  Defaults::standard().set_string(keys::company, "DuckDNS");
  resolve("quorbit-home", kOtherAddress);
  provider_->responder = [](const LocalProvider::Request&) {
    return std::optional<LocalProvider::Response>();
  };
  AlertRecorder alerts;
  ViewController controller;
  QElapsedTimer timer;
  timer.start();
  auto update = [&] {
    const ViewController::Outlets& form = controller.outlets();
    form.hostname_field->setText("quorbit-home");
    form.password_field->setText("7f3c2e1a");
    return controller.update();
  }();
  QVERIFY(!controller.outlets().update_button->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(update.isReady(), 50000);
  provider_->responder = nullptr;
  QVERIFY2(timer.elapsed() < 45000, qPrintable(QString::number(timer.elapsed())));
  QVERIFY(controller.outlets().update_button->isEnabled());
  QCOMPARE(controller.outlets().status_dot->property("light").toString(),
           QString("NSStatusUnavailable"));
  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown.first().informative,
           QString("www.duckdns.org did not answer in time. Please check the connection to "
                   "the internet and try again."));
}

QTEST_MAIN(FullUpdateTest)
#include "tst_full_update.moc"
