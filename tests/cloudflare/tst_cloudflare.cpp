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
  void names_outside_ascii_go_out_in_ascii_data();
  void names_outside_ascii_go_out_in_ascii();
  void active_copy_of_a_zone_is_updated_data();
  void active_copy_of_a_zone_is_updated();
  void reply_reading_data();
  void reply_reading();
  void reply_that_is_not_plain_json_is_no_success_data();
  void reply_that_is_not_plain_json_is_no_success();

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

// The form keeps what was typed; the API hears the ASCII (IDNA) form, in lower case, and
// its answers (in that form) are matched against it.
void CloudflareTest::names_outside_ascii_go_out_in_ascii_data() {
  QTest::addColumn<QString>("hostname");
  QTest::addColumn<QString>("root");

  QTest::newRow("as typed") << QStringLiteral("heim.bücher.example")
                            << QStringLiteral("bücher.example");
  QTest::newRow("in capitals") << QStringLiteral("Heim.BÜCHER.example")
                               << QStringLiteral("Bücher.Example");
}

void CloudflareTest::names_outside_ascii_go_out_in_ascii() {
  QFETCH(QString, hostname);
  QFETCH(QString, root);
  api_.zones = {{"xn--bcher-kva.example", kZoneId}};
  api_.records = {{kZoneId, kRecordId, "heim.xn--bcher-kva.example", "198.51.100.1", false}};

  const CloudflareOutcome outcome =
      run_update({hostname, "", kToken, root}, QString::fromLatin1(kPublicAddress));

  QCOMPARE(outcome.alert, QString());
  QCOMPARE(outcome.light, Light::Green);
  QCOMPARE(api_.seen,
           (QStringList{"GET /client/v4/zones?name=xn--bcher-kva.example",
                        "GET /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records"
                        "?type=A&name=heim.xn--bcher-kva.example",
                        kPatch}));
}

// An account can list one name twice: a copy added again shows as "pending" (or an old
// one as "moved") beside the active zone, whose records are the ones served.
void CloudflareTest::active_copy_of_a_zone_is_updated_data() {
  QTest::addColumn<QStringList>("statuses");  // of the two copies, in the order listed
  QTest::addColumn<int>("updated");           // which copy's record is PATCHed

  QTest::newRow("pending copy listed first") << QStringList{"pending", "active"} << 1;
  QTest::newRow("pending copy listed last") << QStringList{"active", "pending"} << 0;
  QTest::newRow("moved copy listed last") << QStringList{"active", "moved"} << 0;
  QTest::newRow("initializing copy listed first") << QStringList{"initializing", "active"} << 1;
}

void CloudflareTest::active_copy_of_a_zone_is_updated() {
  QFETCH(QStringList, statuses);
  QFETCH(int, updated);
  const QStringList zone_ids{"aaaa0000000000000000000000000001",
                             "bbbb0000000000000000000000000002"};
  const QStringList record_ids{"cccc0000000000000000000000000003",
                               "dddd0000000000000000000000000004"};
  api_.zones.clear();
  api_.records.clear();
  for (int copy = 0; copy < 2; ++copy) {
    api_.zones << QPair<QString, QString>{"example.org", zone_ids[copy]};
    api_.zone_status.insert(zone_ids[copy], statuses[copy]);
    api_.records << ApiRecord{zone_ids[copy], record_ids[copy], "home.example.org", "198.51.100.1",
                              false};
  }

  const CloudflareOutcome outcome = run_update(token_form(), QString::fromLatin1(kPublicAddress));

  QCOMPARE(outcome.alert, QString());
  QCOMPARE(api_.seen, (QStringList{kZones,
                                   "GET /client/v4/zones/" + zone_ids[updated] +
                                       "/dns_records?type=A&name=home.example.org",
                                   "PATCH /client/v4/zones/" + zone_ids[updated] + "/dns_records/" +
                                       record_ids[updated] + " {\"content\":\"203.0.113.7\"}"}));
  QCOMPARE(api_.records[updated].content, QString("203.0.113.7"));
  QCOMPARE(api_.records[1 - updated].content, QString("198.51.100.1"));
  QVERIFY(test_env::read_file(script_).contains(
      ("/zones/" + zone_ids[updated] + "/dns_records/" + record_ids[updated]).toLatin1()));
}

// What a request line printed (the body, a space, the HTTP status), read as the agent
// reads it: the window may not find success where the agent, reading the same text by the
// reply table's words, would not, nor believe one of two answers in one reply.
void CloudflareTest::reply_reading_data() {
  QTest::addColumn<QString>("printed");
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("readable");
  QTest::addColumn<bool>("success");

  QTest::newRow("success") << R"({"success":true,"errors":[],"messages":[],"result":{}} 200)" << 200
                           << true << true;
  QTest::newRow("refusal") << R"({"success":false,"errors":[{"code":9109,"message":"x"}]} 403)"
                           << 403 << true << false;
  QTest::newRow("printed over several lines")
      << "{\n  \"success\": true,\n  \"errors\": [],\n  \"result\": {\"id\": \"a\"}\n}\n 200" << 200
      << true << true;
  QTest::newRow("an escaped line feed in a string")
      << R"({"success":true,"errors":[],"result":{"comment":"a\nb"}} 200)" << 200 << true << true;
  QTest::newRow("a raw line feed in a string")
      << "{\"success\":true,\"errors\":[],\"result\":{\"comment\":\"a\nb\"}} 200" << 200 << false
      << false;
  QTest::newRow("a raw tab in a string")
      << "{\"success\":true,\"errors\":[],\"result\":{\"comment\":\"a\tb\"}} 200" << 200 << false
      << false;
  QTest::newRow("success twice, the last true")
      << R"({"success":false,"errors":[],"result":{},"success":true} 200)" << 200 << false << false;
  QTest::newRow("success twice, the first true")
      << R"({"success":true,"errors":[],"result":{},"success":false} 200)" << 200 << false << false;
  QTest::newRow("success twice, one spelt with an escape")
      << R"({"success":false,"succ\u0065ss":true} 200)" << 200 << false << false;
  QTest::newRow("a key twice inside the result")
      << R"({"success":true,"result":{"content":"203.0.113.7","content":"198.51.100.1"}} 200)"
      << 200 << false << false;
  QTest::newRow("one key in two objects")
      << R"({"success":true,"result":[{"id":"a"},{"id":"b"}]} 200)" << 200 << true << true;
  // The agent finds the refusal's words before the success's, wherever they stand.
  QTest::newRow("the refusal's words in the result")
      << R"({"success":true,"errors":[],"result":{"success":false}} 200)" << 200 << true << false;
  // Inside a string their quotes are escaped: no word of the table is there.
  QTest::newRow("the refusal's words inside a message")
      << R"({"success":true,"errors":[],"messages":[{"message":"\"success\":false"}]} 200)" << 200
      << true << true;
  QTest::newRow("an error page") << "<html>Bad gateway</html> 502" << 502 << false << false;
  QTest::newRow("nothing came") << " 000" << 0 << false << false;
}

void CloudflareTest::reply_reading() {
  QFETCH(QString, printed);
  QFETCH(int, status);
  QFETCH(bool, readable);
  QFETCH(bool, success);
  const cloudflare::Reply reply = cloudflare::read_reply(printed);
  QCOMPARE(reply.http_status, status);
  QCOMPARE(reply.readable, readable);
  QCOMPARE(reply.success, success);
}

// The same through bash and curl: the PATCH's answer is read as curl printed it.
void CloudflareTest::reply_that_is_not_plain_json_is_no_success_data() {
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("success twice") << QByteArray(
      R"({"success":false,"errors":[],"result":{"content":"203.0.113.7"},)"
      R"("success":true})");
  QTest::newRow("a raw line feed in a string") << QByteArray(
      "{\"success\":true,\"errors\":[],\"messages\":[],"
      "\"result\":{\"content\":\"203.0.113.7\",\"comment\":\"a\nb\"}}");
}

void CloudflareTest::reply_that_is_not_plain_json_is_no_success() {
  QFETCH(QByteArray, body);
  api_.patch_body = body;
  const CloudflareOutcome outcome = run_update(token_form(), QString::fromLatin1(kPublicAddress));
  QCOMPARE(api_.seen, (QStringList{kZones, kRecords, kPatch}));
  QCOMPARE(outcome.light, Light::Red);
  QCOMPARE(outcome.alert,
           QString("Cloudflare's reply could not be read (HTTP status 200). Try again later."));
}

QTEST_GUILESS_MAIN(CloudflareTest)
#include "tst_cloudflare.moc"
