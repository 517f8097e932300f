// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// CloudFlare updates with real bash and curl against a stand-in of its API served over
// HTTPS from this process: what the API receives, the light, the alert, and that no
// secret ever shows in a process's command line.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "cloudflare_stand_in.h"
#include "exec/command_runner.h"
#include "https_fixture.h"
#include "platform/host_profile.h"
#include "providers/cloudflare_api.h"
#include "test_env.h"
#include "update/agent_script.h"
#include "update/cloudflare_update.h"
#include "update/run_record.h"

// Checks the CloudFlare provider from the form down to the requests it sends. A typical test
// shapes api_, runs an update, a light check or the generated bash script, then compares
// api_.seen, the stored records, the alert, the light and the script file. initTestCase() starts
// one provider whose responder passes requests to api_, and init() resets api_ and deletes the
// script before each row. A held PATCH stops curl in the middle of its request, which gives time
// to search the running processes for the key. The last tests settle which reply texts count as
// success.
Q_DECLARE_METATYPE(FormValues)
Q_DECLARE_METATYPE(AddressFamily)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QByteArray kPublicAddress = "203.0.113.7";
const QString kToken = QStringLiteral("Qb7-token_9xY2wKq1ZzLmN0pR4sT6uV8w");
const QString kEmail = QStringLiteral("admin@example.org");
const QString kGlobalKey = QStringLiteral("144c9defac04969c7bfad8efaa8ea194");
const QString kZoneId = QStringLiteral("023e105f4ecef8ad9ca31a8372d0c353");
const QString kRecordId = QStringLiteral("372e67954025e0ba6aaa6d586b9e0b61");

// These strings are entries of api_.seen in the exact form answer() builds: method, path, decoded
// query in the order sent, then the body. A reordered query or an extra body field therefore fails
// the comparison.
const QString kZones = QStringLiteral("GET /client/v4/zones?name=example.org");
const QString kRecords = QStringLiteral(
    "GET /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records"
    "?type=A&name=home.example.org");
// The body names the content alone. A proxied or type field added to it would be applied to the
// record by answer() and would no longer match this text.
const QString kPatch = QStringLiteral(
    "PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/"
    "372e67954025e0ba6aaa6d586b9e0b61 {\"content\":\"203.0.113.7\"}");

// The AAAA record beside the A record, and the machine's stable IPv6 address.
const QString kAaaaRecordId = QStringLiteral("9d4b1c7e2a6f3b8c0d5e1f2a3b4c5d6e");
// The short spelling of 2001:db8:0:1:0:0:0:5. Some rows hold the same address in a longer or
// capitalised form, so whether two texts differ does not settle whether two addresses do.
const QString kStableIpv6 = QStringLiteral("2001:db8:0:1::5");
const QString kAaaaRecords = QStringLiteral(
    "GET /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records"
    "?type=AAAA&name=home.example.org");
const QString kAaaaPatch = QStringLiteral(
    "PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/"
    "9d4b1c7e2a6f3b8c0d5e1f2a3b4c5d6e {\"content\":\"2001:db8:0:1::5\"}");

// The common beginning of the alerts for refused credentials; a row appends the message from the
// API's reply after a blank line.
const QString kAuthenticationRefused = QStringLiteral(
    "Cloudflare refused the credentials. Leave the e-mail address empty to use an API token "
    "with the permissions Zone Read and DNS Edit, or enter the account's e-mail address "
    "together with its global API key.");

// The fields are the hostname, the e-mail address, the key and the root domain. An empty e-mail
// address makes the key an API token.
FormValues token_form() { return {"home.example.org", "", kToken, "example.org"}; }

// Sets the family explicitly. The overload without it leaves the form's default, for which the
// tests expect only the A record to be looked up and changed.
FormValues token_form(AddressFamily family) {
  return {"home.example.org", "", kToken, "example.org", family};
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data fills the
// table for the slot it is named after, which then runs once per row with init() before it.
class CloudflareTest : public QObject {
  Q_OBJECT

 public:
  // Qt Test calls initMain() before it creates the application object, so the isolation is in
  // place before initTestCase() asks HostProfile for a path.
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();

  void update_data();
  void update();
  void unreachable_api_says_why_data();
  void unreachable_api_says_why();
  void update_keeps_the_chosen_records_data();
  void update_keeps_the_chosen_records();
  void window_update_finds_the_ipv6_address_first_data();
  void window_update_finds_the_ipv6_address_first();
  void proxied_record_light_data();
  void proxied_record_light();
  void records_held_follow_proxied_records_data();
  void records_held_follow_proxied_records();
  void update_keeps_the_key_off_every_command_line();

  void agent_script_patches_the_record_data();
  void agent_script_patches_the_record();
  void agent_script_patches_the_chosen_records_data();
  void agent_script_patches_the_chosen_records();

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
  CloudflareOutcome run_update(const FormValues& form, const QString& public_address,
                               const QString& ipv6 = QString());

  // Declared ahead of provider_ and therefore destroyed after it, so the directory the provider
  // was started with outlives it.
  QTemporaryDir work_;
  QString script_;
  std::unique_ptr<LocalProvider> provider_;
  CloudflareStandIn api_;
};

// Starts the one HTTPS provider that the whole run shares, with the API's host added to those it
// serves. If a check fails here, Qt Test runs none of the test functions.
void CloudflareTest::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), kPublicAddress + '\n',
                                   https_fixture::provider_hosts() << "api.cloudflare.com");
  QVERIFY(provider_);
  script_ = HostProfile::current().agent_script_path();
  // init() deletes this path before every row and the updates write to it. The run stops here
  // unless the path lies inside the isolated directory, or a user's own agent script could be
  // removed.
  QVERIFY2(script_.startsWith(test_env::isolate()), qPrintable(script_));
  // Captures this rather than a copy of api_, so a reply follows the settings a test made just
  // before its update. init() assigns to api_ in place, which keeps the responder valid.
  provider_->responder = [this](const LocalProvider::Request& request) {
    return api_.answer(request);
  };
}

// Puts back a known state: an empty log, both kinds of credential, one zone, and one A record that
// is not proxied and holds an old address. Rows check that the script was not written, so one left
// by an earlier row has to go.
void CloudflareTest::init() {
  provider_->requests.clear();
  api_ = CloudflareStandIn();
  api_.token = kToken;
  api_.email = kEmail;
  api_.global_key = kGlobalKey;
  api_.zones = {{"example.org", kZoneId}};
  // The type is left out, so ApiRecord's default "A" applies.
  api_.records = {{kZoneId, kRecordId, "home.example.org", "198.51.100.1", false}};
  QFile::remove(script_);
}

// Runs one update to its end. QCoro::waitFor() spins an event loop, so events in this thread are
// still handled while curl runs. The runner and the profile are locals, which works because the
// coroutine has finished before they are destroyed.
CloudflareOutcome CloudflareTest::run_update(const FormValues& form, const QString& public_address,
                                             const QString& ipv6) {
  CapturingRunner runner;
  const HostProfile profile = HostProfile::current();
  return QCoro::waitFor(cloudflare_update(runner, profile, form, public_address, ipv6));
}

// An empty seen list means that the form or the address must be refused before a request is made.
// A list with only the zone lookup means that the first reply ends the update. Rows that expect a
// script have got as far as knowing both the zone id and the record id.
void CloudflareTest::update_data() {
  // Test data travels inside a QVariant, which is why FormValues is declared as a metatype at the
  // top; AddressFamily and the optional string need the same for later tables.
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
  // The full exchange: find the zone's id by its name, find the record's id inside that zone, then
  // change the record. Each step needs the id from the one before, so the order is fixed.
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

  // The zone lookup is refused, so no ids are learned and there is nothing a script could be
  // written from.
  QTest::newRow("wrong token") << FormValues{"home.example.org", "", "not-the-token", "example.org"}
                               << now << old << false << false << 0 << QStringList{kZones} << false
                               << kAuthenticationRefused +
                                      "\n\nCloudflare says: Invalid access token"
                               << false;
  // answer() sees an X-Auth-Key header here and picks the message about the key and e-mail
  // address, not the one about the access token.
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
  // Both ids are known by the time the PATCH is refused, so the script is expected although the
  // light is red.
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
  // As plain text "home.badexample.org" does end in "example.org". Only a comparison at the dot
  // between labels shows that it belongs to another domain.
  QTest::newRow("hostname outside the root domain")
      << FormValues{"home.badexample.org", "", kToken, "example.org"} << now << old << false
      << false << 0 << QStringList{} << false
      << "The hostname \"home.badexample.org\" is not inside the root domain \"example.org\". "
         "Enter the full hostname (for example home.example.org) and the domain it belongs to "
         "as the root domain."
      << false;
  // A line break could end one header and begin another, here X-Auth-Email, so the key must be
  // refused before it reaches a request.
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
  // answer() returns an outage before it looks at the host or the credentials, so the zone lookup
  // already gets the error page and the update ends there.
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
  // The address is text that came from a service. Text that is not empty but is no IPv4 address
  // must give the same alert as no text.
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
  // Goes through the provider's own list because api_.seen keeps no headers.
  for (const LocalProvider::Request& request : provider_->requests)
    QVERIFY2(request.user_agent.startsWith("Quorbit/"), request.user_agent.constData());
  QCOMPARE(outcome.alert, alert);
  QCOMPARE(outcome.light, green ? Light::Green : Light::Red);
  // The stand-in's record shows what Cloudflare would hold afterwards.
  const bool changed = green && record_content != public_address;
  QCOMPARE(api_.records.first().content, changed ? public_address : record_content);
  QCOMPARE(api_.records.first().proxied, proxied);
  QCOMPARE(QFile::exists(script_), script_written);
  // The ids stand in the script's URL, so the agent can send its PATCH without repeating the two
  // lookups.
  if (script_written)
    QVERIFY(test_env::read_file(script_).contains(
        "/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/372e67954025e0ba6aaa6d586b9e0b61"));
}

void CloudflareTest::unreachable_api_says_why_data() {
  QTest::addColumn<QString>("curlrc");     // the .curlrc in place of the fixture's; "" keeps it
  QTest::addColumn<bool>("untrusted_ca");  // curl checks the server against another CA
  QTest::addColumn<QString>("alert");
  // Nothing listens on port 1 of this machine: the connection is refused at once.
  QTest::newRow("connection refused")
      << "connect-to = \"::127.0.0.1:1\"\nnoproxy = \"*\"\n"
      << false
      << "api.cloudflare.com refused the connection, so nothing was sent. Please try again "
         "later.";
  // The fixture is reached as usual, but the CA that curl is given did not sign its certificate.
  // The TLS handshake fails before any HTTP is sent.
  QTest::newRow("certificate not trusted")
      << "" << true
      << "The connection to api.cloudflare.com could not be secured (its certificate is not "
         "trusted or not made out for that name), so nothing was sent. Please check the "
         "computer's date and time, and whether the network puts a login page or a proxy in "
         "between.";
}

// When Cloudflare cannot be reached, the alert says why in curl's terms, as every other
// provider's does; the token never reached the API.
void CloudflareTest::unreachable_api_says_why() {
  QFETCH(QString, curlrc);
  QFETCH(bool, untrusted_ca);
  QFETCH(QString, alert);
  // Begins with the fixture's directory, so a row with an empty curlrc keeps the normal routing.
  QString curl_home = qEnvironmentVariable("CURL_HOME");
  if (!curlrc.isEmpty()) {
    // The file gets a directory of its own, because rewriting the fixture's .curlrc would
    // misdirect the requests of later tests too.
    curl_home = work_.filePath("unreachable");
    QVERIFY(test_env::write_file(curl_home + "/.curlrc", curlrc.toUtf8()));
  }
  const QString stranger = work_.filePath("stranger");
  if (untrusted_ca) {
    QVERIFY(QDir().mkpath(stranger));
    // Creates a second CA unrelated to the fixture's. Only its ca.pem is used, which is why the
    // list of hosts can be empty.
    QVERIFY(https_fixture::make_certificates(stranger, {}));
  }
  // curl finds its .curlrc through CURL_HOME and its CA certificates through CURL_CA_BUNDLE, so
  // both have to be set before run_update() starts it.
  const EnvironmentChange home("CURL_HOME", QFile::encodeName(curl_home));
  const EnvironmentChange ca("CURL_CA_BUNDLE", untrusted_ca
                                                   ? QFile::encodeName(stranger + "/ca.pem")
                                                   : qgetenv("CURL_CA_BUNDLE"));

  const CloudflareOutcome outcome = run_update(token_form(), QString::fromLatin1(kPublicAddress));

  // An empty log shows that the attempt ended at the connection or the TLS handshake, before a
  // request line or a header with the token could arrive.
  QCOMPARE(api_.seen, QStringList());
  QCOMPARE(outcome.alert, alert);
  QCOMPARE(outcome.light, Light::Red);
  QVERIFY(!QFile::exists(script_));
}

// The order of requests is part of each expectation: with both families the two lookups come
// before either PATCH, and A comes before AAAA. A missing record is therefore known before
// anything is changed.
void CloudflareTest::update_keeps_the_chosen_records_data() {
  QTest::addColumn<AddressFamily>("family");
  QTest::addColumn<QString>("ipv6");       // the stable IPv6 address handed over
  QTest::addColumn<QString>("a_held");     // what the A record holds before, "" for no record
  QTest::addColumn<QString>("aaaa_held");  // the same for the AAAA record
  QTest::addColumn<bool>("proxied");       // both records are proxied
  QTest::addColumn<QString>("refused");    // the type whose PATCH Cloudflare refuses
  QTest::addColumn<QStringList>("seen");   // the requests the API receives, decoded
  QTest::addColumn<QString>("alert");
  QTest::addColumn<QString>("a_after");  // what the records hold afterwards
  QTest::addColumn<QString>("aaaa_after");
  QTest::addColumn<QString>("script");  // the agent script's first line; "-": none written

  using F = AddressFamily;
  const QString old_a = QStringLiteral("198.51.100.1");
  const QString old_aaaa = QStringLiteral("2001:db8:0:1::99");
  const QString a = QString::fromLatin1(kPublicAddress);
  const QString aaaa = kStableIpv6;
  // The first line the agent script starts with for the A record alone: the line itself.
  const QString a_line = QStringLiteral("ipv4_verdict() {");
  const QString no_aaaa =
      "Cloudflare has no AAAA record named \"home.example.org\". Create it in the Cloudflare "
      "dashboard first (any IPv6 address will do); Quorbit only changes records that exist.";
  const QString no_a =
      "Cloudflare has no A record named \"home.example.org\". Create it in the Cloudflare "
      "dashboard first (any address will do); Quorbit only changes records that exist.";

  QTest::newRow("IPv4: the AAAA record is not asked for")
      << F::IPv4 << "" << old_a << old_aaaa << false << "" << QStringList{kZones, kRecords, kPatch}
      << "" << a << old_aaaa << a_line;
  QTest::newRow("IPv6: the AAAA record alone")
      << F::IPv6 << aaaa << old_a << old_aaaa << false << ""
      << QStringList{kZones, kAaaaRecords, kAaaaPatch} << "" << old_a << aaaa
      << "# addresses: ipv6";
  QTest::newRow("IPv6: a proxied AAAA record stays proxied")
      << F::IPv6 << aaaa << old_a << old_aaaa << true << ""
      << QStringList{kZones, kAaaaRecords, kAaaaPatch} << "" << old_a << aaaa
      << "# addresses: ipv6";
  // 2001:DB8:0:1:0:0:0:5 and 2001:db8:0:1::5 are one address. Comparing them as text would send a
  // needless PATCH, and the record keeps the spelling it had.
  QTest::newRow("IPv6: the address in another spelling is no change")
      << F::IPv6 << aaaa << old_a << "2001:DB8:0:1:0:0:0:5" << false << ""
      << QStringList{kZones, kAaaaRecords} << "" << old_a << "2001:DB8:0:1:0:0:0:5"
      << "# addresses: ipv6";
  QTest::newRow("IPv6: no AAAA record, none is created")
      << F::IPv6 << aaaa << old_a << "" << false << "" << QStringList{kZones, kAaaaRecords}
      << no_aaaa << old_a << ""
      << "-";
  // fe80::1 is link-local and means nothing beyond its own link, so it must not be published. The
  // empty request list shows that the check comes before the zone lookup.
  QTest::newRow("IPv6: no usable IPv6 address, nothing is sent")
      << F::IPv6 << "fe80::1" << old_a << old_aaaa << false << "" << QStringList{}
      << "This computer has no stable global IPv6 address, so nothing was sent to Cloudflare."
      << old_a << old_aaaa << "-";
  QTest::newRow("both: both records")
      << F::Both << aaaa << old_a << old_aaaa << false << ""
      << QStringList{kZones, kRecords, kAaaaRecords, kPatch, kAaaaPatch} << "" << a << aaaa
      << "# addresses: both";
  QTest::newRow("both: both proxied")
      << F::Both << aaaa << old_a << old_aaaa << true << ""
      << QStringList{kZones, kRecords, kAaaaRecords, kPatch, kAaaaPatch} << "" << a << aaaa
      << "# addresses: both";
  QTest::newRow("both: the A record current, the AAAA record not")
      << F::Both << aaaa << a << old_aaaa << false << ""
      << QStringList{kZones, kRecords, kAaaaRecords, kAaaaPatch} << "" << a << aaaa
      << "# addresses: both";
  // Half a success counts as red, yet the A record is changed and stays in the agent's care. The
  // script covers it alone, as there is no AAAA id to send a PATCH to.
  QTest::newRow("both: no AAAA record, the A record is kept")
      << F::Both << aaaa << old_a << "" << false << ""
      << QStringList{kZones, kRecords, kAaaaRecords, kPatch}
      << "The A record holds 203.0.113.7 now, but the AAAA record could not be kept "
         "current.\n\n" +
             no_aaaa
      << a << "" << a_line;
  // The mirror image of the row above: without an A id the script takes the form used for IPv6
  // alone.
  QTest::newRow("both: no A record, the AAAA record is kept")
      << F::Both << aaaa << "" << old_aaaa << false << ""
      << QStringList{kZones, kRecords, kAaaaRecords, kAaaaPatch}
      << "The AAAA record holds 2001:db8:0:1::5 now, but the A record could not be kept "
         "current.\n\n" +
             no_a
      << "" << aaaa << "# addresses: ipv6";
  // Nothing could be kept, so the alert has no opening sentence about a record that succeeded. The
  // two reasons are joined by a blank line, the A record's first.
  QTest::newRow("both: neither record")
      << F::Both << aaaa << ""
      << "" << false << "" << QStringList{kZones, kRecords, kAaaaRecords} << no_a + "\n\n" + no_aaaa
      << ""
      << ""
      << "-";
  // Unlike a missing record, a refused one has a known id. The script still covers both, so the
  // agent can try the refused record again.
  QTest::newRow("both: the AAAA record's PATCH refused")
      << F::Both << aaaa << old_a << old_aaaa << false << "AAAA"
      << QStringList{kZones, kRecords, kAaaaRecords, kPatch, kAaaaPatch}
      << "The A record holds 203.0.113.7 now, but the AAAA record could not be kept "
         "current.\n\nCloudflare did not change the AAAA record.\n\nCloudflare says: Content "
         "for AAAA record is invalid."
      << a << old_aaaa << "# addresses: both";
  // Here the A record's refusal does not keep the AAAA PATCH from being sent. The agent's script
  // differs: it stops at the first refusal.
  QTest::newRow("both: the A record's PATCH refused")
      << F::Both << aaaa << old_a << old_aaaa << false << "A"
      << QStringList{kZones, kRecords, kAaaaRecords, kPatch, kAaaaPatch}
      << "The AAAA record holds 2001:db8:0:1::5 now, but the A record could not be kept "
         "current.\n\nCloudflare did not change the A record.\n\nCloudflare says: Content "
         "for A record is invalid."
      << old_a << aaaa << "# addresses: both";
  // Choosing both requires both addresses; a usable IPv4 address does not get the A record sent on
  // its own.
  QTest::newRow("both: no usable IPv6 address, nothing is sent")
      << F::Both << "" << old_a << old_aaaa << false << "" << QStringList{}
      << "This computer has no stable global IPv6 address, so nothing was sent to Cloudflare."
      << old_a << old_aaaa << "-";
}

// With IPv6 or both chosen, the AAAA record is found and changed exactly as the A record:
// by its type, never created, only its content sent; each record fails on its own.
void CloudflareTest::update_keeps_the_chosen_records() {
  QFETCH(AddressFamily, family);
  QFETCH(QString, ipv6);
  QFETCH(QString, a_held);
  QFETCH(QString, aaaa_held);
  QFETCH(bool, proxied);
  QFETCH(QString, refused);
  QFETCH(QStringList, seen);
  QFETCH(QString, alert);
  QFETCH(QString, a_after);
  QFETCH(QString, aaaa_after);
  QFETCH(QString, script);
  // init() left one A record, but a row may want either record, both or none, so the list is built
  // anew.
  api_.records.clear();
  if (!a_held.isEmpty())
    api_.records << ApiRecord{kZoneId, kRecordId, "home.example.org", a_held, proxied, "A"};
  if (!aaaa_held.isEmpty())
    api_.records << ApiRecord{kZoneId,   kAaaaRecordId, "home.example.org",
                              aaaa_held, proxied,       "AAAA"};
  api_.refuse_patch_of = refused;

  const CloudflareOutcome outcome =
      run_update(token_form(family), QString::fromLatin1(kPublicAddress), ipv6);

  QCOMPARE(api_.seen, seen);
  QCOMPARE(outcome.alert, alert);
  // The table has no column for the light, because it must be green exactly when there is no
  // alert.
  QCOMPARE(outcome.light, alert.isEmpty() ? Light::Green : Light::Red);
  QStringList held;
  for (const ApiRecord& record : api_.records) {
    held << record.type + ' ' + record.content;
    // answer() would apply a proxied field found in a PATCH, so a record whose proxy setting was
    // touched by the update shows up here.
    QCOMPARE(record.proxied, proxied);
  }
  QStringList expected;
  if (!a_after.isEmpty()) expected << "A " + a_after;
  if (!aaaa_after.isEmpty()) expected << "AAAA " + aaaa_after;
  QCOMPARE(held, expected);
  if (script == "-") {
    QVERIFY(!QFile::exists(script_));
  } else {
    // The beginning is enough to tell the forms apart: a first line naming ipv6 or both, or no
    // such line when the script is for the A record alone.
    const QByteArray text = test_env::read_file(script_);
    QVERIFY2(text.startsWith(script.toUtf8()), text.constData());
  }
}

// The last three rows expect no light: the record is not proxied, or the API could not be asked
// about it. A failed question must not turn into a red light of its own.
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

  // Spells the three outcomes as text so that one comparison covers them and "no light" stays
  // distinct from red.
  const QString name = !shown ? "" : *shown == Light::Green ? "green" : "red";
  QCOMPARE(name, light);
  // Showing a light must leave the records alone. Joining the log finds a PATCH at any position in
  // it.
  QVERIFY(!api_.seen.join('\n').contains("PATCH"));
}

void CloudflareTest::window_update_finds_the_ipv6_address_first_data() {
  QTest::addColumn<AddressFamily>("family");
  QTest::addColumn<std::optional<QString>>("stable");  // the machine's stable IPv6 address
  QTest::addColumn<QByteArray>("seen_over_ipv6");      // what the service answers over IPv6
  QTest::addColumn<QStringList>("seen");               // the requests the API receives
  QTest::addColumn<QString>("alert");
  QTest::addColumn<QString>("accepted");  // the record for the agent: "IPV4 IPV6" accepted

  using F = AddressFamily;
  // Shares the prefix 2001:db8:0:1 with kStableIpv6 but has other last 64 bits, as a temporary
  // address does. It confirms that IPv6 reaches out, while the record must still get the stable
  // address.
  const QByteArray temporary = "2001:db8:0:1:a1b2:c3d4:e5f6:789\n";
  const QString unreachable =
      "IPv6 does not reach the internet from this computer (nothing came back over IPv6), so "
      "nothing was sent and the AAAA record was left as it is.";
  QTest::newRow("both") << F::Both << std::optional<QString>(kStableIpv6) << temporary
                        << QStringList{kZones, kRecords, kAaaaRecords, kPatch, kAaaaPatch} << ""
                        << "203.0.113.7 2001:db8:0:1::5";
  QTest::newRow("IPv6") << F::IPv6 << std::optional<QString>(kStableIpv6) << temporary
                        << QStringList{kZones, kAaaaRecords, kAaaaPatch} << ""
                        << " 2001:db8:0:1::5";
  // The machine has a stable IPv6 address here, but with IPv4 chosen it is neither sent nor
  // recorded as accepted.
  QTest::newRow("IPv4") << F::IPv4 << std::optional<QString>(kStableIpv6) << temporary
                        << QStringList{kZones, kRecords, kPatch} << ""
                        << "203.0.113.7 ";
  // The IPv4 address is usable, yet nothing is sent and no state is recorded, as both records were
  // asked for and one has no address.
  QTest::newRow("both, no stable IPv6 address")
      << F::Both << std::optional<QString>() << temporary << QStringList{}
      << "This computer has no stable global IPv6 address on the interface of its default IPv6 "
         "route, so nothing was sent and the AAAA record was left as it is."
      << "-";
  QTest::newRow("both, IPv6 does not reach out")
      << F::Both << std::optional<QString>(kStableIpv6) << QByteArray() << QStringList{}
      << unreachable << "-";
  // An IPv4 address cannot confirm that IPv6 works, so this answer counts the same as none.
  QTest::newRow("IPv6, an IPv4 answer over IPv6")
      << F::IPv6 << std::optional<QString>(kStableIpv6) << QByteArray("203.0.113.7\n")
      << QStringList{} << unreachable << "-";
}

// The whole update from the window: the stable IPv6 address and the confirmation that IPv6
// reaches out come first, as for every provider; without them Cloudflare hears nothing.
// An accepted update is recorded with both addresses, so the agent does not repeat it.
void CloudflareTest::window_update_finds_the_ipv6_address_first() {
  if (!provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so nothing can answer over IPv6");
  QFETCH(AddressFamily, family);
  QFETCH(std::optional<QString>, stable);
  QFETCH(QByteArray, seen_over_ipv6);
  QFETCH(QStringList, seen);
  QFETCH(QString, alert);
  QFETCH(QString, accepted);
  // Joins the A record from init(), which is present in every row, so the IPv6 row also shows that
  // an A record is left alone when it is not chosen.
  api_.records << ApiRecord{kZoneId, kAaaaRecordId, "home.example.org", "2001:db8:0:1::99",
                            false,   "AAAA"};
  const HostProfile profile = HostProfile::current();
  // init() does not clear the agent's state. Without this, a row that expects "-" could read the
  // addresses an earlier row recorded.
  QFile::remove(profile.agent_state_path());
  EnvironmentChange dual_stack(
      "CURL_HOME", QFile::encodeName(https_fixture::dual_stack_curl_home(work_.path())));
  // A failed QCOMPARE returns from the function at once, so the reset is tied to the scope. The
  // provider is shared, and later tests would otherwise get this row's address over IPv6.
  const auto restore = qScopeGuard([&] { provider_->set_ipv6_address(std::nullopt); });
  provider_->set_ipv6_address(seen_over_ipv6);

  CapturingRunner runner;
  // The stable address is supplied by a function, so the row decides what the machine has,
  // whatever its real interfaces hold.
  const UpdateOutcome outcome = QCoro::waitFor(perform_update(
      runner, profile, token_form(family), QString("CloudFlare"), [stable] { return stable; }));

  QCOMPARE(api_.seen, seen);
  QCOMPARE(outcome.alert_text, alert);
  QCOMPARE(outcome.light, alert.isEmpty() ? Light::Green : Light::Red);
  const std::optional<AgentState> state = read_agent_state(profile);
  QCOMPARE(state ? state->accepted_address + ' ' + state->accepted_ipv6 : QString("-"), accepted);
}

// Each record is judged separately. In the rows for IPv6 alone the A record is not asked for and
// is expected to count as held, whatever DNS shows for it.
void CloudflareTest::records_held_follow_proxied_records_data() {
  QTest::addColumn<AddressFamily>("family");
  QTest::addColumn<QString>("a_held");  // the A record's content, "" for no record
  QTest::addColumn<bool>("a_proxied");
  QTest::addColumn<QString>("aaaa_held");
  QTest::addColumn<bool>("aaaa_proxied");
  QTest::addColumn<QByteArray>("dns");    // what public DNS answers for the hostname
  QTest::addColumn<QStringList>("seen");  // the requests the API receives, decoded
  QTest::addColumn<bool>("a_holds");
  QTest::addColumn<bool>("aaaa_holds");

  using F = AddressFamily;
  const QString a = QString::fromLatin1(kPublicAddress);
  const QString aaaa = kStableIpv6;
  const QString stale = QStringLiteral("2001:db8:0:1::99");
  // For a proxied record public DNS shows Cloudflare's own addresses.
  const QByteArray edge =
      "home.example.org\t104.16.132.229\nhome.example.org\t2606:4700::6810:84e5\n";
  // What DNS answers when the hostname points straight at this machine: both of its own addresses.
  const QByteArray direct = "home.example.org\t203.0.113.7\nhome.example.org\t2001:db8:0:1::5\n";

  // DNS shows neither of the machine's addresses here, so both results can be true only by way of
  // the contents the API reports.
  QTest::newRow("both proxied, both current")
      << F::Both << a << true << aaaa << true << edge << QStringList{kZones, kRecords, kAaaaRecords}
      << true << true;
  QTest::newRow("both proxied, the AAAA record stale")
      << F::Both << a << true << stale << true << edge
      << QStringList{kZones, kRecords, kAaaaRecords} << true << false;
  QTest::newRow("both proxied, the A record stale")
      << F::Both << "198.51.100.1" << true << aaaa << true << edge
      << QStringList{kZones, kRecords, kAaaaRecords} << false << true;
  QTest::newRow("IPv6: a proxied AAAA record, its address in another spelling")
      << F::IPv6 << a << true << "2001:DB8:0:1:0:0:0:5" << true << edge
      << QStringList{kZones, kAaaaRecords} << true << true;
  // DNS shows the right address in this row, but the record is proxied, so its stale content
  // decides and the result is false.
  QTest::newRow("IPv6: a proxied AAAA record, stale")
      << F::IPv6 << a << true << stale << true << direct << QStringList{kZones, kAaaaRecords}
      << true << false;
  // Not proxied: what DNS answers decides, whatever the API says.
  QTest::newRow("IPv6: the AAAA record not proxied, DNS holds the address")
      << F::IPv6 << a << false << stale << false << direct << QStringList{kZones, kAaaaRecords}
      << true << true;
  // The reverse case: the API reports the right content, but a record that is not proxied is
  // judged by DNS, which shows 2606:4700::6810:84e5 instead of 2001:db8:0:1::5.
  QTest::newRow("both: the AAAA record not proxied, DNS shows another address")
      << F::Both << a << true << aaaa << false << edge
      << QStringList{kZones, kRecords, kAaaaRecords} << true << false;
  // Without a record there is no content to judge by, so the answer from DNS stands, and it holds
  // the address.
  QTest::newRow("IPv6: no AAAA record, DNS decides")
      << F::IPv6 << a << true << "" << false << direct << QStringList{kZones, kAaaaRecords} << true
      << true;
}

// The DNS light for CloudFlare with IPv6 or both: a proxied record by its content as the API
// reports it, as for the A record alone; never a PATCH.
void CloudflareTest::records_held_follow_proxied_records() {
  QFETCH(AddressFamily, family);
  QFETCH(QString, a_held);
  QFETCH(bool, a_proxied);
  QFETCH(QString, aaaa_held);
  QFETCH(bool, aaaa_proxied);
  QFETCH(QByteArray, dns);
  QFETCH(QStringList, seen);
  QFETCH(bool, a_holds);
  QFETCH(bool, aaaa_holds);
  api_.records.clear();
  if (!a_held.isEmpty())
    api_.records << ApiRecord{kZoneId, kRecordId, "home.example.org", a_held, a_proxied, "A"};
  if (!aaaa_held.isEmpty())
    api_.records << ApiRecord{kZoneId,   kAaaaRecordId, "home.example.org",
                              aaaa_held, aaaa_proxied,  "AAAA"};
  // The row's hostname and address pairs go into a file that QUORBIT_STUB_HOSTS names, so the DNS
  // half of the result is set by the row and not by the network.
  const QString hosts = work_.path() + "/dns-hosts";
  QVERIFY(test_env::write_file(hosts, dns));
  EnvironmentChange answers("QUORBIT_STUB_HOSTS", QFile::encodeName(hosts));

  CapturingRunner runner;
  const RecordsHeld held =
      QCoro::waitFor(records_held(runner, family, QString::fromLatin1(kPublicAddress), kStableIpv6,
                                  "home.example.org", token_form(family)));

  // The expected lists hold lookups only, so an exact match also shows that no PATCH was sent.
  QCOMPARE(api_.seen, seen);
  QCOMPARE(held.a, a_holds);
  QCOMPARE(held.aaaa, aaaa_holds);
}

// The window's requests run through the runner; while curl waits for the PATCH, no
// process's command line may hold the key.
void CloudflareTest::update_keeps_the_key_off_every_command_line() {
  // Only the PATCH is held; the two lookups before it are answered at once. The log entry is
  // written before the reply is parked, which is how the test notices that curl is waiting.
  api_.hold_patch = true;
  CapturingRunner runner;
  const HostProfile profile = HostProfile::current();
  // A QCoro task starts when it is called, so the update is already under way while the test goes
  // on. The runner and the profile are used by it and have to live until it is done.
  QCoro::Task<CloudflareOutcome> update =
      cloudflare_update(runner, profile, token_form(), QString::fromLatin1(kPublicAddress));

  // The PATCH is the third request, so the last entry is the one to look at. The QTRY macro
  // handles events while it waits, and the update needs them to move on.
  QTRY_VERIFY_WITH_TIMEOUT(!api_.seen.isEmpty() && api_.seen.last().startsWith("PATCH"), 20000);
  // Finds curl by the record's path in its command line. If no such process were running, a search
  // that finds no key would prove nothing.
  QVERIFY2(!test_env::command_lines_holding("/dns_records/" + kRecordId.toLatin1()).isEmpty(),
           "curl is not running while its request is held");
  const QStringList leaks = test_env::command_lines_holding(kToken.toUtf8());
  QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
  // The update cannot finish before this releases curl, so the wait for isReady() has to come
  // after it.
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

  // With an empty e-mail address the key has to arrive as a Bearer token, and with one as
  // X-Auth-Key beside X-Auth-Email. answer() accepts no other form.
  QTest::newRow("API token") << "" << kToken << kToken;
  QTest::newRow("global API key") << kEmail << kGlobalKey << kGlobalKey;
}

// The agent runs the script file without the app: it sends the address the agent
// hands over in the PATCH and keeps the key out of every command line while curl waits.
void CloudflareTest::agent_script_patches_the_record() {
  QFETCH(QString, email);
  QFETCH(QString, key);
  QFETCH(QString, secret);
  api_.hold_patch = true;

  const HostProfile profile = HostProfile::current();
  // The ids are handed over directly, so the script has no lookups to make and its PATCH is the
  // only request expected.
  write_agent_script(profile, cloudflare::agent_line({email, key}, kZoneId, kRecordId));
  const QString script = profile.agent_script_path();
  // The script has to carry the key, as it runs without the app. Only the owner may read the file
  // (0600) or enter its directory (0700).
  QCOMPARE(test_env::mode_of(script), 0600);
  QCOMPARE(test_env::mode_of(QFileInfo(script).absolutePath()), 0700);

  QProcess agent;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // agent_line() was given no address, so the one in the PATCH can only come from this variable.
  // One script can thus serve every later change of address.
  environment.insert("QUORBIT_PUBLIC_ADDRESS", "203.0.113.7");
  agent.setProcessEnvironment(environment);
  agent.start("/bin/bash", {script});
  QTRY_VERIFY_WITH_TIMEOUT(!api_.seen.isEmpty() && api_.seen.last().startsWith("PATCH"), 20000);
  // Shows that curl is still running when the search for the key is made; without it the search
  // could pass on a machine where curl has already gone.
  QVERIFY2(!test_env::command_lines_holding("/dns_records/" + kRecordId.toLatin1()).isEmpty(),
           "curl is not running while its request is held");
  const QStringList leaks = test_env::command_lines_holding(secret.toUtf8());
  QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
  QVERIFY(api_.answer_held_patch(*provider_));
  QTRY_COMPARE_WITH_TIMEOUT(agent.state(), QProcess::NotRunning, 20000);

  QCOMPARE(api_.seen, QStringList{"PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/"
                                  "dns_records/372e67954025e0ba6aaa6d586b9e0b61 "
                                  "{\"content\":\"203.0.113.7\"}"});
  // For data given on the command line or read from a file curl would by default announce a form,
  // application/x-www-form-urlencoded, so the script has to name the JSON type itself.
  QCOMPARE(provider_->requests.last().header("content-type"), QByteArray("application/json"));
  QCOMPARE(api_.records.first().content, QString("203.0.113.7"));
  // The agent judges the update by what the script prints, so the API's reply must come through on
  // standard output.
  const QByteArray reply = agent.readAllStandardOutput();
  QVERIFY2(reply.contains("\"success\":true"), reply.constData());
}

void CloudflareTest::agent_script_patches_the_chosen_records_data() {
  QTest::addColumn<AddressFamily>("family");
  QTest::addColumn<QString>("ipv4");  // QUORBIT_PUBLIC_ADDRESS; "<unset>": not in the environment
  QTest::addColumn<QString>("ipv6");  // QUORBIT_IPV6, the same
  QTest::addColumn<QString>("refused");   // the type whose PATCH Cloudflare refuses
  QTest::addColumn<QStringList>("seen");  // the requests the API receives, decoded
  QTest::addColumn<QString>("printed");   // what the printed reply holds; "": nothing printed

  using F = AddressFamily;
  const QString a = QString::fromLatin1(kPublicAddress);
  const QString aaaa = kStableIpv6;
  const QString aaaa_done = QStringLiteral("\"content\":\"2001:db8:0:1::5\"");

  QTest::newRow("IPv6: the address from QUORBIT_IPV6")
      << F::IPv6 << "<unset>" << aaaa << "" << QStringList{kAaaaPatch} << aaaa_done;
  // The full spelling is valid and goes out as it was handed over; the script checks an address
  // but does not shorten it.
  QTest::newRow("IPv6: an address written out in full")
      << F::IPv6 << "<unset>" << "2001:0db8:0000:0001:0000:0000:0000:0005" << ""
      << QStringList{"PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/"
                     "9d4b1c7e2a6f3b8c0d5e1f2a3b4c5d6e "
                     "{\"content\":\"2001:0db8:0000:0001:0000:0000:0000:0005\"}"}
      << "\"content\":\"2001:0db8:0000:0001:0000:0000:0000:0005\"";
  QTest::newRow("IPv6: the PATCH refused")
      << F::IPv6 << "<unset>" << aaaa << "AAAA" << QStringList{kAaaaPatch}
      << "Content for AAAA record is invalid.\"}],\"messages\":[],\"result\":null,"
         "\"success\":false} 400";
  // Nothing but a global unicast IPv6 address is ever sent.
  const QList<QPair<const char*, QString>> unusable = {
      {"unset", "<unset>"},
      {"empty", ""},
      {"link-local", "fe80::1"},
      {"unique-local", "fd12:3456::1"},
      {"loopback", "::1"},
      {"unspecified", "::"},
      {"outside 2000::/3", "4001:db8::1"},
      {"an IPv4 address", a},
      {"three colons", "2001:db8:::1"},
      {"two gaps", "2001:db8::1::2"},
      {"nine groups", "2001:db8:0:1:0:0:0:0:5"},
      {"a group of five digits", "2001:db8::12345"},
      {"a final line feed", aaaa + '\n'},
      {"a final blank", aaaa + ' '},
      {"JSON of its own", aaaa + "\",\"proxied\":false,\"x\":\""},
      {"a command", "2001:db8::1$(touch /tmp/quorbit-never)"},
  };
  // Each value is tried for IPv6 alone with a good IPv4 address beside it, so the empty results
  // also show that the script does not fall back to that one. The quoted value would add a proxied
  // field to the body if it were pasted in unchecked, and 4001:db8::1 is well formed but begins
  // with the bits 010, not the 001 of 2000::/3.
  for (const auto& [name, value] : unusable)
    QTest::newRow(qPrintable(QString("IPv6, nothing sent: ") + name))
        << F::IPv6 << a << value << "" << QStringList{} << "";

  // The two PATCHes go out one after the other, A first, and the text looked for belongs to the
  // second reply.
  QTest::newRow("both: both records")
      << F::Both << a << aaaa << "" << QStringList{kPatch, kAaaaPatch} << aaaa_done;
  // The runner judges one reply: the A record's refusal is what it must see.
  QTest::newRow("both: the A PATCH refused, the AAAA record not sent")
      << F::Both << a << aaaa << "A" << QStringList{kPatch}
      << "Content for A record is invalid.\"}],\"messages\":[],\"result\":null,"
         "\"success\":false} 400";
  // The A record has been changed by the time the AAAA record is refused, but the printed text
  // must end with the refusal so that the run is not taken for a success.
  QTest::newRow("both: the AAAA PATCH refused")
      << F::Both << a << aaaa << "AAAA" << QStringList{kPatch, kAaaaPatch}
      << "Content for AAAA record is invalid.\"}],\"messages\":[],\"result\":null,"
         "\"success\":false} 400";
  // Both addresses are checked before the first PATCH, so one that is unusable stops both records
  // and nothing is printed.
  QTest::newRow("both: no usable IPv6 address, not even the A record is sent")
      << F::Both << a << "fe80::1"
      << "" << QStringList{} << "";
  QTest::newRow("both: no usable IPv4 address, not even the AAAA record is sent")
      << F::Both << "192.168.0.9" << aaaa << "" << QStringList{} << "";
  QTest::newRow("both: IPv4 unset") << F::Both << "<unset>" << aaaa << "" << QStringList{} << "";
}

// The agent's line for IPv6 or both, run by real bash as the agent runs it: each
// record's PATCH with the address handed over, its content only (a proxied record stays
// proxied), and the key in no process's command line while curl waits.
void CloudflareTest::agent_script_patches_the_chosen_records() {
  QFETCH(AddressFamily, family);
  QFETCH(QString, ipv4);
  QFETCH(QString, ipv6);
  QFETCH(QString, refused);
  QFETCH(QStringList, seen);
  QFETCH(QString, printed);
  // Both records begin as proxied, so a PATCH that sets more than the content can be seen in the
  // check at the end.
  api_.records = {{kZoneId, kRecordId, "home.example.org", "198.51.100.1", true, "A"},
                  {kZoneId, kAaaaRecordId, "home.example.org", "2001:db8:0:1::99", true, "AAAA"}};
  api_.refuse_patch_of = refused;
  api_.hold_patch = true;
  // The row with a command in its address would create this file if bash ever ran that text. A
  // leftover from another run would make the last check fail for no reason.
  QFile::remove("/tmp/quorbit-never");

  const HostProfile profile = HostProfile::current();
  // For IPv6 alone the A id stays empty, and the line then sends a PATCH for the AAAA record only.
  const QString a_id = family == AddressFamily::Both ? kRecordId : QString();
  write_agent_script(
      profile, agent_script_text(cloudflare::agent_line({"", kToken}, kZoneId, a_id, kAaaaRecordId),
                                 family));
  QProcess agent;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // A value inherited from the environment of the test run would spoil the "<unset>" rows. Unset
  // and empty are separate cases, so an empty value is still inserted below.
  environment.remove("QUORBIT_PUBLIC_ADDRESS");
  environment.remove("QUORBIT_IPV6");
  if (ipv4 != "<unset>") environment.insert("QUORBIT_PUBLIC_ADDRESS", ipv4);
  if (ipv6 != "<unset>") environment.insert("QUORBIT_IPV6", ipv6);
  agent.setProcessEnvironment(environment);
  agent.start("/bin/bash", {profile.agent_script_path()});
  QElapsedTimer clock;
  clock.start();
  // With both families the script can hold two PATCHes in turn, so each is searched for the key
  // and then released. A row with an unusable address holds none, and the loop just waits for bash
  // to end, for 20 seconds at most.
  while (agent.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
    QTest::qWait(20);
    if (!api_.holding_patch()) continue;
    const QStringList leaks = test_env::command_lines_holding(kToken.toUtf8());
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
    QVERIFY(api_.answer_held_patch(*provider_));
  }
  // Tells a script that has ended from a loop that ran out of time.
  QCOMPARE(agent.state(), QProcess::NotRunning);

  QCOMPARE(api_.seen, seen);
  for (const ApiRecord& record : api_.records) QVERIFY(record.proxied);
  const QString reply = QString::fromUtf8(agent.readAllStandardOutput());
  // A PATCH refused through refuse_patch_of is answered with 400 and an accepted one with 200, so
  // the expected ending follows from the refused column.
  if (printed.isEmpty())
    QCOMPARE(reply, QString());
  else
    QVERIFY2(reply.contains(printed) && reply.endsWith(refused.isEmpty() ? " 200" : " 400"),
             qPrintable(reply));
  QVERIFY(!QFile::exists("/tmp/quorbit-never"));
}

void CloudflareTest::ids_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<bool>("usable");
  QTest::newRow("zone id") << "023e105f4ecef8ad9ca31a8372d0c353" << true;
  // The longest id accepted: 64 characters pass and 65 do not.
  QTest::newRow("64 characters") << QString(64, 'a') << true;
  QTest::newRow("65 characters") << QString(65, 'a') << false;
  QTest::newRow("empty") << "" << false;
  // In many regular expressions "$" also matches just before a final line feed, so a pattern that
  // relies on it would let this id through.
  QTest::newRow("a final line feed") << "023e105f4ecef8ad9ca31a8372d0c353\n" << false;
  // Slashes and dots would change which path the URL names, so an id must not contain them.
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
  // "Ü" becomes "ü" only under Unicode rules, so a conversion limited to ASCII letters would not
  // do. Both rows must arrive as "xn--bcher-kva.example".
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

  // The number is an index into the statuses: in {"pending", "active"} the active copy is number
  // 1. Having the active copy first in some rows and last in others rules out a choice by
  // position.
  QTest::newRow("pending copy listed first") << QStringList{"pending", "active"} << 1;
  QTest::newRow("pending copy listed last") << QStringList{"active", "pending"} << 0;
  QTest::newRow("moved copy listed last") << QStringList{"active", "moved"} << 0;
  QTest::newRow("initializing copy listed first") << QStringList{"initializing", "active"} << 1;
}

// The two zones share a name, and their records share a hostname and an old address, so only the
// ids tell which copy was chosen.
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
  // Once the zone is chosen, the records of the other copy are not even looked up.
  QCOMPARE(api_.seen, (QStringList{kZones,
                                   "GET /client/v4/zones/" + zone_ids[updated] +
                                       "/dns_records?type=A&name=home.example.org",
                                   "PATCH /client/v4/zones/" + zone_ids[updated] + "/dns_records/" +
                                       record_ids[updated] + " {\"content\":\"203.0.113.7\"}"}));
  QCOMPARE(api_.records[updated].content, QString("203.0.113.7"));
  // With two copies, 1 - updated is the index of the other one, whose record must keep its old
  // address.
  QCOMPARE(api_.records[1 - updated].content, QString("198.51.100.1"));
  // The script must name the active copy as well, or the agent would go on updating a record that
  // is not served.
  QVERIFY(test_env::read_file(script_).contains(
      ("/zones/" + zone_ids[updated] + "/dns_records/" + record_ids[updated]).toLatin1()));
}

// What a request line printed (the body, a space, the HTTP status), read as the agent
// reads it: the window may not find success where the agent, reading the same text by the
// reply table's words, would not, nor believe one of two answers in one reply.
void CloudflareTest::reply_reading_data() {
  // A body is readable when it is JSON with only one possible meaning. No row expects success from
  // a body that is not readable.
  QTest::addColumn<QString>("printed");
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("readable");
  QTest::addColumn<bool>("success");

  QTest::newRow("success") << R"({"success":true,"errors":[],"messages":[],"result":{}} 200)" << 200
                           << true << true;
  QTest::newRow("refusal") << R"({"success":false,"errors":[{"code":9109,"message":"x"}]} 403)"
                           << 403 << true << false;
  // Line feeds between the parts of a JSON text are allowed; only the ones inside a string, as in
  // a later row, make it unreadable.
  QTest::newRow("printed over several lines")
      << "{\n  \"success\": true,\n  \"errors\": [],\n  \"result\": {\"id\": \"a\"}\n}\n 200" << 200
      << true << true;
  // In a raw literal \n stays a backslash and an n, which is JSON's own escape. The next row puts
  // a real line feed into the string, and JSON forbids control characters there.
  QTest::newRow("an escaped line feed in a string")
      << R"({"success":true,"errors":[],"result":{"comment":"a\nb"}} 200)" << 200 << true << true;
  QTest::newRow("a raw line feed in a string")
      << "{\"success\":true,\"errors\":[],\"result\":{\"comment\":\"a\nb\"}} 200" << 200 << false
      << false;
  QTest::newRow("a raw tab in a string")
      << "{\"success\":true,\"errors\":[],\"result\":{\"comment\":\"a\tb\"}} 200" << 200 << false
      << false;
  // Parsers often keep just one of two equal keys, so the order could decide between success and
  // refusal. This row and the next try both orders, and neither may be read.
  QTest::newRow("success twice, the last true")
      << R"({"success":false,"errors":[],"result":{},"success":true} 200)" << 200 << false << false;
  QTest::newRow("success twice, the first true")
      << R"({"success":true,"errors":[],"result":{},"success":false} 200)" << 200 << false << false;
  QTest::newRow("success twice, one spelt with an escape")
      << R"({"success":false,"succ\u0065ss":true} 200)" << 200 << false << false;
  // The rule against repeated keys reaches into nested objects: this result claims two contents,
  // and success at the top does not make up for that.
  QTest::newRow("a key twice inside the result")
      << R"({"success":true,"result":{"content":"203.0.113.7","content":"198.51.100.1"}} 200)"
      << 200 << false << false;
  // A key has to be unique only within its own object, so lists of records with an id each remain
  // readable.
  QTest::newRow("one key in two objects")
      << R"({"success":true,"result":[{"id":"a"},{"id":"b"}]} 200)" << 200 << true << true;
  // The agent finds the refusal's words before the success's, wherever they stand.
  QTest::newRow("the refusal's words in the result")
      << R"({"success":true,"errors":[],"result":{"success":false}} 200)" << 200 << true << false;
  // Inside a string their quotes are escaped: no word of the table is there.
  QTest::newRow("the refusal's words inside a message")
      << R"({"success":true,"errors":[],"messages":[{"message":"\"success\":false"}]} 200)" << 200
      << true << true;
  // The status is taken even when the body is no JSON, which lets an alert still name the 502.
  QTest::newRow("an error page") << "<html>Bad gateway</html> 502" << 502 << false << false;
  // curl prints 000 as the status when no HTTP response arrived; the body in front of the blank is
  // then empty.
  QTest::newRow("nothing came") << " 000" << 0 << false << false;
  // The status is the three digits curl prints last, nothing else.
  QTest::newRow("a status with a sign") << R"({"success":true} +200)" << 0 << true << true;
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
  // The two raw literals join into one body, in which success is first false and then true.
  QTest::newRow("success twice") << QByteArray(
      R"({"success":false,"errors":[],"result":{"content":"203.0.113.7"},)"
      R"("success":true})");
  QTest::newRow("a raw line feed in a string") << QByteArray(
      "{\"success\":true,\"errors\":[],\"messages\":[],"
      "\"result\":{\"content\":\"203.0.113.7\",\"comment\":\"a\nb\"}}");
}

// patch_body affects the PATCH alone, so both lookups succeed and the third reply is the one that
// cannot be read. It arrives with HTTP status 200, so the red light has to come from the body and
// not from the status.
void CloudflareTest::reply_that_is_not_plain_json_is_no_success() {
  QFETCH(QByteArray, body);
  api_.patch_body = body;
  const CloudflareOutcome outcome = run_update(token_form(), QString::fromLatin1(kPublicAddress));
  QCOMPARE(api_.seen, (QStringList{kZones, kRecords, kPatch}));
  QCOMPARE(outcome.light, Light::Red);
  QCOMPARE(outcome.alert,
           QString("Cloudflare's reply could not be read (HTTP status 200). Try again later."));
}

// Creates a QCoreApplication, so the tests need no display but still have the event loop that the
// processes and coroutines depend on.
QTEST_GUILESS_MAIN(CloudflareTest)
#include "tst_cloudflare.moc"
