// CloudFlare updates with real bash and curl against a stand-in of its API served over
// HTTPS from this process: what the API receives, the light, the alert, and that no
// secret ever shows in a process's command line.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "cloudflare_stand_in.h"
#include "exec/command_runner.h"
#include "https_fixture.h"
#include "platform/host_profile.h"
#include "test_env.h"
#include "update/agent_script.h"
#include "update/cloudflare_api.h"
#include "update/cloudflare_update.h"

Q_DECLARE_METATYPE(FormValues)

namespace {

const QByteArray kPublicAddress = "203.0.113.7";
const QString kToken = QStringLiteral("Qb7-token_9xY2wKq1ZzLmN0pR4sT6uV8w");
const QString kEmail = QStringLiteral("admin@example.org");
const QString kGlobalKey = QStringLiteral("144c9defac04969c7bfad8efaa8ea194");
const QString kZoneId = QStringLiteral("023e105f4ecef8ad9ca31a8372d0c353");
const QString kRecordId = QStringLiteral("372e67954025e0ba6aaa6d586b9e0b61");

const QString kZones = QStringLiteral("GET /client/v4/zones?name=example.org");
const QString kRecords = QStringLiteral(
    "GET /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records"
    "?type=A&name=home.example.org");
const QString kPatch = QStringLiteral(
    "PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/"
    "372e67954025e0ba6aaa6d586b9e0b61 {\"content\":\"203.0.113.7\"}");

const QString kAuthenticationRefused = QStringLiteral(
    "Cloudflare refused the credentials. Leave the e-mail address empty to use an API token "
    "with the permissions Zone Read and DNS Edit, or enter the account's e-mail address "
    "together with its global API key.");

FormValues token_form() { return {"home.example.org", "", kToken, "example.org"}; }

}  // namespace

class CloudflareTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();

  void update_data();
  void update();
  void proxied_record_light_data();
  void proxied_record_light();
  void update_keeps_the_key_off_every_command_line();

  void agent_script_patches_the_record_data();
  void agent_script_patches_the_record();

  void ids_data();
  void ids();

 private:
  CloudflareOutcome run_update(const FormValues& form, const QString& public_address);

  QTemporaryDir work_;
  QString script_;
  std::unique_ptr<LocalProvider> provider_;
  CloudflareStandIn api_;
};

void CloudflareTest::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), kPublicAddress + '\n',
                                   https_fixture::provider_hosts() << "api.cloudflare.com");
  QVERIFY(provider_);
  script_ = HostProfile::current().agent_script_path();
  QVERIFY2(script_.startsWith(test_env::isolate()), qPrintable(script_));
  provider_->responder = [this](const LocalProvider::Request& request) {
    return api_.answer(request);
  };
}

void CloudflareTest::init() {
  provider_->requests.clear();
  api_ = CloudflareStandIn();
  api_.token = kToken;
  api_.email = kEmail;
  api_.global_key = kGlobalKey;
  api_.zones = {{"example.org", kZoneId}};
  api_.records = {{kZoneId, kRecordId, "home.example.org", "198.51.100.1", false}};
  QFile::remove(script_);
}

CloudflareOutcome CloudflareTest::run_update(const FormValues& form,
                                             const QString& public_address) {
  CapturingRunner runner;
  const HostProfile profile = HostProfile::current();
  return QCoro::waitFor(cloudflare_update(runner, profile, form, public_address));
}

void CloudflareTest::update_data() {
  QTest::addColumn<FormValues>("form");
  QTest::addColumn<QString>("public_address");
  QTest::addColumn<QString>("record_content");  // what the record holds before
  QTest::addColumn<bool>("proxied");
  QTest::addColumn<bool>("refuse_patch");
  QTest::addColumn<int>("outage");
  QTest::addColumn<QStringList>("seen");  // the requests the API receives, decoded
  QTest::addColumn<bool>("green");
  QTest::addColumn<QString>("alert");
  QTest::addColumn<bool>("script_written");

  const QString old = QStringLiteral("198.51.100.1");
  const QString now = QString::fromLatin1(kPublicAddress);
  const QStringList all{kZones, kRecords, kPatch};

  QTest::newRow("API token") << token_form() << now << old << false << false << 0 << all << true
                             << "" << true;
  QTest::newRow("global API key") << FormValues{"home.example.org", kEmail, kGlobalKey,
                                                "example.org"}
                                  << now << old << false << false << 0 << all << true << "" << true;
  QTest::newRow("names in capitals")
      << FormValues{"Home.Example.ORG", "", kToken, "EXAMPLE.org"} << now << old << false << false
      << 0 << all << true << "" << true;
  QTest::newRow("proxied record") << token_form() << now << old << true << false << 0 << all << true
                                  << "" << true;
  QTest::newRow("already current, no PATCH") << token_form() << now << now << false << false << 0
                                             << QStringList{kZones, kRecords} << true << "" << true;

  QTest::newRow("wrong token") << FormValues{"home.example.org", "", "not-the-token", "example.org"}
                               << now << old << false << false << 0 << QStringList{kZones} << false
                               << kAuthenticationRefused +
                                      "\n\nCloudflare says: Invalid access token"
                               << false;
  QTest::newRow("global key with the wrong e-mail")
      << FormValues{"home.example.org", "someone@example.org", kGlobalKey, "example.org"} << now
      << old << false << false << 0 << QStringList{kZones} << false
      << kAuthenticationRefused + "\n\nCloudflare says: Unknown X-Auth-Key or X-Auth-Email"
      << false;
  QTest::newRow("no such zone")
      << FormValues{"home.example.net", "", kToken, "example.net"} << now << old << false << false
      << 0 << QStringList{"GET /client/v4/zones?name=example.net"} << false
      << "Cloudflare has no zone named \"example.net\" for these credentials. Check the root "
         "domain, or give the API token the permission Zone Read."
      << false;
  QTest::newRow("no such A record")
      << FormValues{"nas.example.org", "", kToken, "example.org"} << now << old << false << false
      << 0
      << QStringList{kZones,
                     "GET /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records"
                     "?type=A&name=nas.example.org"}
      << false
      << "Cloudflare has no A record named \"nas.example.org\". Create it in the Cloudflare "
         "dashboard first (any address will do); Quorbit only changes records that exist."
      << false;
  QTest::newRow("PATCH refused") << token_form() << now << old << false << true << 0 << all << false
                                 << kAuthenticationRefused +
                                        "\n\nCloudflare says: Authentication error"
                                 << true;

  QTest::newRow("root domain empty")
      << FormValues{"home.example.org", "", kToken, ""} << now << old << false << false << 0
      << QStringList{} << false
      << "The root domain is empty. Enter the domain the hostname belongs to, as Cloudflare "
         "lists it (for example example.org)."
      << false;
  QTest::newRow("hostname outside the root domain")
      << FormValues{"home.badexample.org", "", kToken, "example.org"} << now << old << false
      << false << 0 << QStringList{} << false
      << "The hostname \"home.badexample.org\" is not inside the root domain \"example.org\". "
         "Enter the full hostname (for example home.example.org) and the domain it belongs to "
         "as the root domain."
      << false;
  QTest::newRow("token with a line break")
      << FormValues{"home.example.org", "", kToken + "\nX-Auth-Email: x", "example.org"} << now
      << old << false << false << 0 << QStringList{} << false
      << "The e-mail address or the API key contains a line break. Enter it again without one."
      << false;
  QTest::newRow("no public address")
      << token_form() << "" << old << false << false << 0 << QStringList{} << false
      << "No public IPv4 address could be fetched, so nothing was sent to Cloudflare. Check the "
         "network connection and try again."
      << false;
  QTest::newRow("Cloudflare's edge answers with an error page")
      << token_form() << now << old << false << false << 502 << QStringList{kZones} << false
      << "Cloudflare is busy or has trouble of its own (HTTP status 502). Nothing was changed; "
         "please try again later."
      << false;
  QTest::newRow("Cloudflare's rate limit")
      << token_form() << now << old << false << false << 429 << QStringList{kZones} << false
      << "Cloudflare is busy or has trouble of its own (HTTP status 429). Nothing was changed; "
         "please try again later."
      << false;
  QTest::newRow("address service answered an error page")
      << token_form() << "<html>502</html>" << old << false << false << 0 << QStringList{} << false
      << "No public IPv4 address could be fetched, so nothing was sent to Cloudflare. Check the "
         "network connection and try again."
      << false;
}

void CloudflareTest::update() {
  QFETCH(FormValues, form);
  QFETCH(QString, public_address);
  QFETCH(QString, record_content);
  QFETCH(bool, proxied);
  QFETCH(bool, refuse_patch);
  QFETCH(int, outage);
  QFETCH(QStringList, seen);
  QFETCH(bool, green);
  QFETCH(QString, alert);
  QFETCH(bool, script_written);
  api_.records.first().content = record_content;
  api_.records.first().proxied = proxied;
  api_.refuse_patch = refuse_patch;
  api_.outage = outage;

  const CloudflareOutcome outcome = run_update(form, public_address);

  QCOMPARE(api_.seen, seen);
  for (const LocalProvider::Request& request : provider_->requests)
    QVERIFY2(request.user_agent.startsWith("Quorbit/"), request.user_agent.constData());
  QCOMPARE(outcome.alert, alert);
  QCOMPARE(outcome.light, green ? Light::Green : Light::Red);
  // The stand-in's record shows what Cloudflare would hold afterwards.
  const bool changed = green && record_content != public_address;
  QCOMPARE(api_.records.first().content, changed ? public_address : record_content);
  QCOMPARE(api_.records.first().proxied, proxied);
  QCOMPARE(QFile::exists(script_), script_written);
  if (script_written)
    QVERIFY(test_env::read_file(script_).contains(
        "/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/372e67954025e0ba6aaa6d586b9e0b61"));
}

void CloudflareTest::proxied_record_light_data() {
  QTest::addColumn<FormValues>("form");
  QTest::addColumn<QString>("record_content");
  QTest::addColumn<bool>("proxied");
  QTest::addColumn<QString>("light");  // "green", "red", or "" for the ordinary DNS check

  const QString now = QString::fromLatin1(kPublicAddress);
  QTest::newRow("proxied, current") << token_form() << now << true << "green";
  QTest::newRow("proxied, stale") << token_form() << "198.51.100.1" << true << "red";
  QTest::newRow("not proxied") << token_form() << now << false << "";
  QTest::newRow("wrong token") << FormValues{"home.example.org", "", "not-the-token", "example.org"}
                               << now << true << "";
  QTest::newRow("root domain empty")
      << FormValues{"home.example.org", "", kToken, ""} << now << true << "";
}

// Public DNS answers with Cloudflare's own addresses for a proxied record, so the light
// must follow the record's content as the API reports it.
void CloudflareTest::proxied_record_light() {
  QFETCH(FormValues, form);
  QFETCH(QString, record_content);
  QFETCH(bool, proxied);
  QFETCH(QString, light);
  api_.records.first().content = record_content;
  api_.records.first().proxied = proxied;

  CapturingRunner runner;
  const std::optional<Light> shown =
      QCoro::waitFor(cloudflare_proxied_light(runner, form, QString::fromLatin1(kPublicAddress)));

  const QString name = !shown ? "" : *shown == Light::Green ? "green" : "red";
  QCOMPARE(name, light);
  QVERIFY(!api_.seen.join('\n').contains("PATCH"));
}

// The window's requests run through the runner; while curl waits for the PATCH, no
// process's command line may hold the key.
void CloudflareTest::update_keeps_the_key_off_every_command_line() {
  api_.hold_patch = true;
  CapturingRunner runner;
  const HostProfile profile = HostProfile::current();
  QCoro::Task<CloudflareOutcome> update =
      cloudflare_update(runner, profile, token_form(), QString::fromLatin1(kPublicAddress));

  QTRY_VERIFY_WITH_TIMEOUT(!api_.seen.isEmpty() && api_.seen.last().startsWith("PATCH"), 20000);
  QVERIFY2(!test_env::command_lines_holding("/dns_records/" + kRecordId.toLatin1()).isEmpty(),
           "curl is not running while its request is held");
  const QStringList leaks = test_env::command_lines_holding(kToken.toUtf8());
  QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
  QVERIFY(api_.answer_held_patch(*provider_));
  QTRY_VERIFY_WITH_TIMEOUT(update.isReady(), 20000);

  const CloudflareOutcome outcome = QCoro::waitFor(update);
  QCOMPARE(outcome.alert, QString());
  QCOMPARE(outcome.light, Light::Green);
  QCOMPARE(api_.seen, (QStringList{kZones, kRecords, kPatch}));
}

void CloudflareTest::agent_script_patches_the_record_data() {
  QTest::addColumn<QString>("email");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("secret");

  QTest::newRow("API token") << "" << kToken << kToken;
  QTest::newRow("global API key") << kEmail << kGlobalKey << kGlobalKey;
}

// The agent runs the script file without the app: it sends the address the agent runner
// hands over in the PATCH and keeps the key out of every command line while curl waits.
void CloudflareTest::agent_script_patches_the_record() {
  QFETCH(QString, email);
  QFETCH(QString, key);
  QFETCH(QString, secret);
  api_.hold_patch = true;

  const HostProfile profile = HostProfile::current();
  write_agent_script(profile, cloudflare::agent_line({email, key}, kZoneId, kRecordId));
  const QString script = profile.agent_script_path();
  QCOMPARE(test_env::mode_of(script), 0600);
  QCOMPARE(test_env::mode_of(QFileInfo(script).absolutePath()), 0700);

  QProcess agent;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QUORBIT_PUBLIC_ADDRESS", "203.0.113.7");
  agent.setProcessEnvironment(environment);
  agent.start("/bin/bash", {script});
  QTRY_VERIFY_WITH_TIMEOUT(!api_.seen.isEmpty() && api_.seen.last().startsWith("PATCH"), 20000);
  QVERIFY2(!test_env::command_lines_holding("/dns_records/" + kRecordId.toLatin1()).isEmpty(),
           "curl is not running while its request is held");
  const QStringList leaks = test_env::command_lines_holding(secret.toUtf8());
  QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
  QVERIFY(api_.answer_held_patch(*provider_));
  QTRY_COMPARE_WITH_TIMEOUT(agent.state(), QProcess::NotRunning, 20000);

  QCOMPARE(api_.seen, QStringList{"PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/"
                                  "dns_records/372e67954025e0ba6aaa6d586b9e0b61 "
                                  "{\"content\":\"203.0.113.7\"}"});
  QCOMPARE(provider_->requests.last().header("content-type"), QByteArray("application/json"));
  QCOMPARE(api_.records.first().content, QString("203.0.113.7"));
  const QByteArray reply = agent.readAllStandardOutput();
  QVERIFY2(reply.contains("\"success\":true"), reply.constData());
}

void CloudflareTest::ids_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<bool>("usable");
  QTest::newRow("zone id") << "023e105f4ecef8ad9ca31a8372d0c353" << true;
  QTest::newRow("64 characters") << QString(64, 'a') << true;
  QTest::newRow("65 characters") << QString(65, 'a') << false;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("a final line feed") << "023e105f4ecef8ad9ca31a8372d0c353\n" << false;
  QTest::newRow("a path") << "023e105f/../zones" << false;
}

// Ids name parts of a URL path: only letters and digits, all of the id.
void CloudflareTest::ids() {
  QFETCH(QString, id);
  QFETCH(bool, usable);
  QCOMPARE(cloudflare::usable_id(id), usable);
}

QTEST_GUILESS_MAIN(CloudflareTest)
#include "tst_cloudflare.moc"
