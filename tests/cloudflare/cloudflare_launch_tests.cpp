// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's launch check for CloudFlare, through the real runner, bash and curl against
// the API stand-in: the check of a proxied record carries the token the secret store gives,
// however late the store answers.
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "build_config.h"
#include "cloudflare_stand_in.h"
#include "https_fixture.h"
#include "platform/defaults.h"
#include "platform/secure_store.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

const QByteArray kPublicAddress = "203.0.113.7";
const QString kToken = QStringLiteral("Qb7-token_9xY2wKq1ZzLmN0pR4sT6uV8w");
const QString kZoneId = QStringLiteral("023e105f4ecef8ad9ca31a8372d0c353");
const QString kRecordId = QStringLiteral("372e67954025e0ba6aaa6d586b9e0b61");

}  // namespace

// One local provider plays both the address sources and the CloudFlare API, while a locked
// in-memory store holds back the token. Each row starts a controller's launch check, parks the
// address requests, then unlocks the store before or after releasing them. Both orders must end in
// the same two API requests, each with the token, and the same status dot.
class CloudflareLaunchTests : public QObject {
  Q_OBJECT
 public:
  // Qt Test calls this before it creates the application object, so the isolation is in place
  // before any slot touches the settings.
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void launch_check_carries_the_token_data();
  void launch_check_carries_the_token();

 private:
  bool address_request_held() const;
  // Answers every held address request, and those that come while it waits.
  void answer_address_requests();

  QTemporaryDir work_;
  MemorySecureStore store_;
  std::unique_ptr<LocalProvider> provider_;
  CloudflareStandIn api_;
};

void CloudflareLaunchTests::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), kPublicAddress + '\n',
                                   https_fixture::provider_hosts() << "api.cloudflare.com");
  QVERIFY(provider_);
  provider_->responder = [this](const LocalProvider::Request& request) {
    return api_.answer(request);
  };
  set_secure_store(&store_);
  Defaults& defaults = Defaults::standard();
  defaults.set_string(keys::company, "CloudFlare");
  defaults.set_string(keys::hostname, "home.example.org");
  defaults.set_string(keys::login, "");
  defaults.set_string(keys::optional, "example.org");
}

bool CloudflareLaunchTests::address_request_held() const {
  // Looks through the log of requests, so it stays true after an answer; the test clears the log
  // first so that an earlier row's requests do not count.
  for (const LocalProvider::Request& request : provider_->requests)
    if (provider_->for_address(request)) return true;
  return false;
}

void CloudflareLaunchTests::answer_address_requests() {
  // The holding responder goes first; otherwise requests arriving during the loop would be parked
  // again.
  provider_->address_responder = nullptr;
  while (provider_->answer_held({200, kPublicAddress + '\n'})) {
  }
}

void CloudflareLaunchTests::launch_check_carries_the_token_data() {
  QTest::addColumn<bool>("during_the_fetch");  // else: once the address has come
  QTest::newRow("store answers while the address is fetched") << true;
  QTest::newRow("store answers after the address came") << false;
}

void CloudflareLaunchTests::launch_check_carries_the_token() {
  QFETCH(bool, during_the_fetch);
  provider_->requests.clear();
  api_ = CloudflareStandIn();
  api_.token = kToken;
  api_.zones = {{"example.org", kZoneId}};
  api_.records = {{kZoneId, kRecordId, "home.example.org", QString::fromLatin1(kPublicAddress),
                   /*proxied=*/true}};
  store_.items.insert(keys::password, kToken);
  store_.locked = true;
  // The address sources' requests wait until the test answers them.
  provider_->address_responder = [](const LocalProvider::Request&) {
    return std::optional<LocalProvider::Response>();
  };

  ViewController controller(std::make_unique<CapturingRunner>());
  controller.viewDidLoad();
  QCoro::Task<> launch = controller.viewDidAppear();
  QTRY_VERIFY_WITH_TIMEOUT(address_request_held(), 20000);
  if (during_the_fetch) {
    store_.unlock();
    // Waiting for the field proves the token arrived while the address was still outstanding.
    QTRY_COMPARE(controller.outlets().password_field->text(), QString(kToken));
    answer_address_requests();
  } else {
    answer_address_requests();
    QTRY_COMPARE_WITH_TIMEOUT(controller.outlets().real_ip->text(),
                              QString::fromLatin1(kPublicAddress), 20000);
    QTest::qWait(300);  // time enough for a lookup that does not wait for the token
    // With the address known and the store still locked, no API request may have gone out; one
    // sent now would lack the token.
    QCOMPARE(api_.seen, QStringList());
    store_.unlock();
  }
  QTRY_VERIFY_WITH_TIMEOUT(launch.isReady(), 30000);

  // The exact list also rules out repeated lookups: the zone is found by name, then its id is used
  // to ask for the A record.
  QCOMPARE(api_.seen,
           (QStringList{"GET /client/v4/zones?name=example.org",
                        "GET /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records"
                        "?type=A&name=home.example.org"}));
  for (const LocalProvider::Request& request : provider_->requests)
    if (request.host == "api.cloudflare.com")
      QCOMPARE(request.authorization, "Bearer " + kToken.toLatin1());
  QCOMPARE(controller.outlets().status_dot->property("light").toString(),
           QStringLiteral("NSStatusAvailable"));
  provider_->address_responder = nullptr;
}

QTEST_MAIN(CloudflareLaunchTests)
#include "cloudflare_launch_tests.moc"
