// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The router as an address source, with real parts in a network namespace of the test's
// own: Debian's miniupnpd (or a stand-in router where a case needs what miniupnpd will not
// say) across a veth pair as the default gateway, the product's NAT-PMP and UPnP code
// asking it, and the whole address check with real bash and curl against the local HTTPS
// stand-ins for the internet's sources.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "exec/command_runner.h"
#include "https_fixture.h"
#include "network_namespace.h"
#include "probe/address_sources.h"
#include "probe/router_address.h"
#include "test_env.h"

namespace {

int namespace_error = 0;

const QString kFixtures = QStringLiteral(QUORBIT_SOURCE_DIR "/tests/fixtures");
const QString kMiniupnpd = QStringLiteral("/usr/sbin/miniupnpd");

// Who plays the router in a case.
enum class Router {
  Miniupnpd,  // Debian's daemon
  StandIn,    // tests/fixtures/router_standin.py, answering
  Silent,     // the stand-in holding the ports, answering nothing
  Nobody,     // the gateway's address is there, no program listens on its ports
  NoRoute,    // this machine has no default route
};

// One protocol's answer as "VERDICT TEXT code=N[ refused]", written out in each row.
QString described(const RouterAnswer& answer) {
  QString text =
      verdict_word(answer.verdict) + ' ' + answer.text + " code=" + QString::number(answer.code);
  if (answer.refused) text += QStringLiteral(" refused");
  return text;
}

}  // namespace

Q_DECLARE_METATYPE(Router)

class RouterAddressTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() {
    test_env::isolate();
    namespace_error = network_namespace::enter();
  }

 private slots:
  void initTestCase();
  void init();
  void router_answers_data();
  void router_answers();
  void check_with_router_data();
  void check_with_router();
  void silent_router_costs_at_most_a_second();
  void cleanup();

 private:
  bool play(Router router, const QString& external);
  void stop_router();
  void internet_answers(const QByteArray& address);

  QTemporaryDir work_;
  LinkedHost host_;
  QProcess router_;
  QString miniupnpd_missing_;
  std::unique_ptr<LocalProvider> provider_;
  bool routed_ = true;
};

void RouterAddressTest::initTestCase() {
  if (namespace_error != 0) QSKIP(qPrintable(network_namespace::skip_reason(namespace_error)));
  QVERIFY(work_.isValid());
  QVERIFY(host_.start());
  QVERIFY(host_.ip({"address", "add", "192.0.2.1/24", "dev", "router0"}));
  QVERIFY(network_namespace::run("ip", {"address", "add", "192.0.2.2/24", "dev", "quorbit0"}));
  QVERIFY(network_namespace::run("ip", {"route", "add", "default", "via", "192.0.2.1"}));
  // The address check asks the real router here.
  replace_router_query([] { return ask_default_gateway(); });
  if (!QFile::exists(kMiniupnpd)) miniupnpd_missing_ = kMiniupnpd + " is not installed";
  provider_ = https_fixture::start(work_.path(), QByteArray());
  QVERIFY(provider_);
  qputenv("QUORBIT_STUB_HOSTS", QFile::encodeName(work_.path() + "/dns-hosts"));
}

void RouterAddressTest::init() { provider_->requests.clear(); }

void RouterAddressTest::cleanup() { stop_router(); }

void RouterAddressTest::stop_router() {
  if (router_.state() != QProcess::NotRunning) {
    router_.closeWriteChannel();
    router_.terminate();
    if (!router_.waitForFinished(3000)) {
      router_.kill();
      router_.waitForFinished();
    }
  }
  if (!routed_)
    routed_ = network_namespace::run("ip", {"route", "add", "default", "via", "192.0.2.1"});
}

// Starts the case's router with `external` on its outside.
bool RouterAddressTest::play(Router router, const QString& external) {
  switch (router) {
    case Router::Miniupnpd:
      return start_miniupnpd(host_, router_, work_.path(), external);
    case Router::StandIn:
    case Router::Silent: {
      QStringList command = host_.enter()
                            << "/usr/bin/python3" << kFixtures + "/router_standin.py"
                            << "192.0.2.1" << (router == Router::Silent ? "--silent" : external);
      router_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      router_.start(command.takeFirst(), command);
      return wait_for_output(router_, "ready");
    }
    case Router::Nobody:
      return true;
    case Router::NoRoute:
      routed_ = !network_namespace::run("ip", {"route", "del", "default"});
      return !routed_;
  }
  return false;
}

void RouterAddressTest::router_answers_data() {
  QTest::addColumn<Router>("router");
  QTest::addColumn<QString>("external");
  QTest::addColumn<QString>("gateway");
  QTest::addColumn<QString>("natpmp");
  QTest::addColumn<QString>("upnp");
  QTest::addColumn<QString>("address");  // RouterReport::address()
  QTest::addColumn<QString>("kind");     // the verdict of RouterReport::external(), "" none
  QTest::addColumn<int>("least_ms");
  QTest::addColumn<int>("most_ms");
  // miniupnpd counts the documentation ranges as reserved and does not tell them; this
  // one is public for it as for the check.
  QTest::newRow("miniupnpd, public") << Router::Miniupnpd << "100.128.0.7"
                                     << "192.0.2.1"
                                     << "usable 100.128.0.7 code=0"
                                     << "usable 100.128.0.7 code=0"
                                     << "100.128.0.7"
                                     << "usable" << 0 << 1000;
  // miniupnpd will not name an address it cannot forward to: NAT-PMP's result 3 ("Network
  // Failure"), and an empty NewExternalIPAddress by UPnP.
  QTest::newRow("miniupnpd, shared") << Router::Miniupnpd << "100.64.1.2"
                                     << "192.0.2.1"
                                     << "no-answer  code=3"
                                     << "no-answer  code=0"
                                     << ""
                                     << "" << 0 << 1000;
  QTest::newRow("miniupnpd, private") << Router::Miniupnpd << "192.168.1.2"
                                      << "192.0.2.1"
                                      << "no-answer  code=3"
                                      << "no-answer  code=0"
                                      << ""
                                      << "" << 0 << 1000;
  // What many home routers do say: the stand-in names any address.
  QTest::newRow("stand-in, public") << Router::StandIn << "203.0.113.7"
                                    << "192.0.2.1"
                                    << "usable 203.0.113.7 code=0"
                                    << "usable 203.0.113.7 code=0"
                                    << "203.0.113.7"
                                    << "usable" << 0 << 1000;
  QTest::newRow("stand-in, shared") << Router::StandIn << "100.64.1.2"
                                    << "192.0.2.1"
                                    << "shared 100.64.1.2 code=0"
                                    << "shared 100.64.1.2 code=0"
                                    << ""
                                    << "shared" << 0 << 1000;
  QTest::newRow("stand-in, private") << Router::StandIn << "10.1.2.3"
                                     << "192.0.2.1"
                                     << "private 10.1.2.3 code=0"
                                     << "private 10.1.2.3 code=0"
                                     << ""
                                     << "private" << 0 << 1000;
  QTest::newRow("a router that answers nothing: the limit") << Router::Silent << ""
                                                            << "192.0.2.1"
                                                            << "timed-out  code=0"
                                                            << "timed-out  code=0"
                                                            << ""
                                                            << "" << 950 << 1300;
  QTest::newRow("nothing listens on the gateway's ports") << Router::Nobody << ""
                                                          << "192.0.2.1"
                                                          << "no-answer  code=0 refused"
                                                          << "no-answer  code=0 refused"
                                                          << ""
                                                          << "" << 0 << 500;
  QTest::newRow("no default gateway: nothing asked") << Router::NoRoute << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "" << 0 << 100;
}

void RouterAddressTest::router_answers() {
  QFETCH(Router, router);
  QFETCH(QString, external);
  QFETCH(QString, gateway);
  QFETCH(QString, natpmp);
  QFETCH(QString, upnp);
  QFETCH(QString, address);
  QFETCH(QString, kind);
  QFETCH(int, least_ms);
  QFETCH(int, most_ms);
  if (router == Router::Miniupnpd && !miniupnpd_missing_.isEmpty())
    QSKIP(qPrintable(miniupnpd_missing_));
  QVERIFY(play(router, external));

  QElapsedTimer clock;
  clock.start();
  const RouterReport report = QCoro::waitFor(ask_router());
  const qint64 took = clock.elapsed();

  QCOMPARE(report.gateway, gateway);
  QStringList answers;
  for (const RouterAnswer& answer : report.answers) answers << described(answer);
  QCOMPARE(answers, gateway.isEmpty() ? QStringList() : QStringList({natpmp, upnp}));
  QCOMPARE(int(report.answers.value(0).protocol), int(RouterAnswer::Protocol::NatPmp));
  QCOMPARE(report.address(), address);
  QCOMPARE(report.external() ? verdict_word(*report.external()) : QString(), kind);
  QVERIFY2(took >= least_ms && took < most_ms, qPrintable(QString::number(took) + " ms"));
}

void RouterAddressTest::internet_answers(const QByteArray& address) {
  provider_->address_responder = [address](const LocalProvider::Request&) {
    return std::optional(LocalProvider::Response{200, address});
  };
  QVERIFY(test_env::write_file(qEnvironmentVariable("QUORBIT_STUB_HOSTS"),
                               "myip.opendns.com\t" + address + "\nwhoami.cloudflare\t" + address +
                                   "\no-o.myaddr.l.google.com\t" + address + '\n'));
}

void RouterAddressTest::check_with_router_data() {
  QTest::addColumn<Router>("router");
  QTest::addColumn<QString>("external");
  QTest::addColumn<QByteArray>("internet");  // what every internet source answers
  QTest::addColumn<QString>("address");
  QTest::addColumn<int>("confirmations");
  QTest::addColumn<bool>("router_confirmed");
  QTest::addColumn<int>("asked");         // internet sources asked
  QTest::addColumn<int>("web_requests");  // of them, requests at the HTTPS stand-in
  QTest::newRow("the router and the first source agree: one internet request")
      << Router::Miniupnpd << "100.128.0.7" << QByteArray("100.128.0.7") << "100.128.0.7" << 2
      << true << 1 << 1;
  QTest::newRow("the router disagrees: two sources must agree")
      << Router::Miniupnpd << "100.128.0.7" << QByteArray("198.51.100.23") << "198.51.100.23" << 2
      << false << 2 << 1;
  QTest::newRow("a router behind carrier-grade NAT is no confirmation")
      << Router::StandIn << "100.64.1.2" << QByteArray("198.51.100.23") << "198.51.100.23" << 2
      << false << 2 << 1;
  QTest::newRow("no router answers: two sources, as without one")
      << Router::Nobody << "" << QByteArray("198.51.100.23") << "198.51.100.23" << 2 << false << 2
      << 1;
  QTest::newRow("no default gateway: two sources, as without one")
      << Router::NoRoute << "" << QByteArray("198.51.100.23") << "198.51.100.23" << 2 << false << 2
      << 1;
}

// The whole check as the window and the agent run it.
void RouterAddressTest::check_with_router() {
  QFETCH(Router, router);
  QFETCH(QString, external);
  QFETCH(QByteArray, internet);
  QFETCH(QString, address);
  QFETCH(int, confirmations);
  QFETCH(bool, router_confirmed);
  QFETCH(int, asked);
  QFETCH(int, web_requests);
  if (router == Router::Miniupnpd && !miniupnpd_missing_.isEmpty())
    QSKIP(qPrintable(miniupnpd_missing_));
  QVERIFY(play(router, external));
  internet_answers(internet);

  CapturingRunner runner;
  const AddressFetch fetch = QCoro::waitFor(fetch_public_address(runner));

  QCOMPARE(fetch.address, address);
  QCOMPARE(fetch.confirmations, confirmations);
  QCOMPARE(fetch.router_confirmed, router_confirmed);
  QCOMPARE(fetch.answers.size(), asked);
  QCOMPARE(provider_->requests.size(), web_requests);
}

// A router that keeps silent delays the check by its limit (a second) and no more, give or
// take the load of a shared machine; the internet's sources then decide as before.
void RouterAddressTest::silent_router_costs_at_most_a_second() {
  internet_answers("198.51.100.23");
  CapturingRunner runner;
  QVERIFY(play(Router::NoRoute, QString()));
  QElapsedTimer clock;
  clock.start();
  const AddressFetch without = QCoro::waitFor(fetch_public_address(runner));
  const qint64 without_ms = clock.elapsed();
  stop_router();

  QVERIFY(play(Router::Silent, QString()));
  clock.restart();
  const AddressFetch with = QCoro::waitFor(fetch_public_address(runner));
  const qint64 with_ms = clock.elapsed();

  QCOMPARE(with.address, QStringLiteral("198.51.100.23"));
  QCOMPARE(with.address, without.address);
  QCOMPARE(with.answers.size(), without.answers.size());
  qInfo("the check without a router: %lld ms; with a silent one: %lld ms", without_ms, with_ms);
  QVERIFY2(with_ms - without_ms < 1500,
           qPrintable(QString::number(without_ms) + " ms, " + QString::number(with_ms) + " ms"));
}

QTEST_GUILESS_MAIN(RouterAddressTest)
#include "tst_router_address.moc"
