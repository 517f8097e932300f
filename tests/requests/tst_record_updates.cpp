// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's updates of several records, through bash and the real curl into the local
// HTTPS provider: the address found once, each record with its own password, files and
// verdict, a device's address from the prefix, and hostile values in every field.
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "exec/command_runner.h"
#include "hostile_values.h"
#include "https_fixture.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "settings/records.h"
#include "test_env.h"
#include "update/record_update.h"
#include "update/run_record.h"

namespace {

using Pairs = QList<QPair<QByteArray, QByteArray>>;
using Verdict = ReplyJudgement::Verdict;

// Gives the header back unchanged when it does not start with "Basic ", so a request without
// credentials yields an empty array. mid(6) drops those six characters before decoding; the result
// has the form user:password.
QByteArray basic_credentials(const QByteArray& authorization) {
  if (!authorization.startsWith("Basic ")) return authorization;
  return QByteArray::fromBase64(authorization.mid(6));
}

Record record_of(const char* provider, const QString& hostname, const QString& username = {}) {
  Record record;
  record.provider = QString::fromLatin1(provider);
  record.hostname = hostname;
  record.username = username;
  return record;
}

// A file that cannot be opened reads as empty, the same as an empty one, so a check for contents
// fails on a missing file. Tests that need a file to be absent ask QFile::exists instead.
QByteArray file_bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The provider, the profile and the secrets are shared by all tests. init() resets the requests,
// the responder, the records and their files before each test and data row, but not the secrets: a
// password written by one test is still there in the next. work_ is declared before provider_, so
// the folder outlives the provider started in it.
class RecordUpdatesTest : public QObject {
  Q_OBJECT

 public:
  // Qt Test calls this before it creates the application and the test object, so the isolation is
  // in place before profile_ is first initialised.
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();
  void update_all_finds_the_address_once();
  void switched_off_and_unusable_records_are_not_sent();
  void device_behind_this_machine_follows_the_prefix();
  void hostile_values_in_every_field_data();
  void hostile_values_in_every_field();

 private:
  // The records in the preferences, the first in its own keys; their ids in order.
  QList<Record> keep(QList<Record> records);
  QStringList requests() const;

  QTemporaryDir work_;
  std::unique_ptr<LocalProvider> provider_;
  MemorySecureStore secrets_;
  HostProfile profile_ = HostProfile::current();
};

void RecordUpdatesTest::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), "203.0.113.7\n");
  QVERIFY(provider_);
  profile_ = HostProfile::current();
  // init() deletes every file in the folder of this path, so the path has to lie in the isolated
  // place. If this check fails, Qt Test runs none of the tests.
  QVERIFY(profile_.agent_state_path().startsWith(test_env::isolate()));
}

void RecordUpdatesTest::init() {
  provider_->requests.clear();
  // One host refuses and the others accept, so a single run over several records shows both
  // verdicts. Each branch wraps its response in std::optional because a lambda without a declared
  // return type needs the same type from every return.
  provider_->responder = [](const LocalProvider::Request& request) {
    if (request.host == "dynupdate.no-ip.com")
      return std::optional(LocalProvider::Response{200, "badauth"});
    if (request.host == "www.duckdns.org") return std::optional(LocalProvider::Response{200, "OK"});
    return std::optional(LocalProvider::Response{200, "good 203.0.113.7"});
  };
  RecordsStore store(Defaults::standard());
  // A record with an empty id is not removed here; keep() writes over the first record with
  // update().
  for (const Record& record : store.list())
    if (!record.id.isEmpty()) QVERIFY(store.remove(record.id));
  // Ids start again at 2, so that each test knows its records' files.
  Defaults::standard().remove(QStringLiteral("Records/NextId"));
  const QString folder = QFileInfo(profile_.agent_state_path()).absolutePath();
  // A script left by an earlier test would break the later checks that a record's script does not
  // exist.
  for (const QString& name : QDir(folder).entryList(QDir::Files))
    QFile::remove(folder + '/' + name);
}

// The first record goes through update() and the others through add(), so after init() the second
// gets the id 2 and the third 3. A refused record is logged and replaced by a default one, which
// keeps the positions in the returned list the same as in the argument.
QList<Record> RecordUpdatesTest::keep(QList<Record> records) {
  RecordsStore store(Defaults::standard());
  for (qsizetype i = 0; i < records.size(); ++i) {
    const RecordsStore::Change change = i == 0 ? store.update(records[i]) : store.add(records[i]);
    if (!change.record) qWarning() << change.refusal;
    records[i] = change.record.value_or(Record{});
  }
  return records;
}

// One line per update request, as host, decoded target and credentials, with the address lookups
// left out. Without credentials the line ends in a space. Sorting makes the result independent of
// the order of arrival. The target is decoded as a whole, so an encoded & would look like a
// separator; the test of hostile values compares query() pairs instead.
QStringList RecordUpdatesTest::requests() const {
  QStringList seen;
  for (const LocalProvider::Request& request : provider_->requests)
    if (!provider_->for_address(request))
      seen << QString::fromUtf8(request.host + ' ' +
                                QByteArray::fromPercentEncoding(request.target) + ' ' +
                                basic_credentials(request.authorization));
  seen.sort();
  return seen;
}

void RecordUpdatesTest::update_all_finds_the_address_once() {
  const QList<Record> records = keep({record_of("Dyn", "home.example", "dyn.user"),
                                      record_of("NoIp", "second.example", "me@example.org"),
                                      record_of("DuckDNS", "third", "me")});
  // The first record's password has the plain key; the others add their id, as in Password-2.
  QVERIFY(QCoro::waitFor(secrets_.write("Password", "dyn-pw")));
  QVERIFY(QCoro::waitFor(secrets_.write("Password-2", "noip-pw")));
  QVERIFY(QCoro::waitFor(secrets_.write("Password-3", "t0ken")));

  // One record alone, for the count of address requests one update makes.
  CapturingRunner runner;
  const UpdateOutcome alone = QCoro::waitFor(
      update_record(runner, profile_, Defaults::standard(), secrets_, records.first()));
  QCOMPARE(alone.light, Light::Green);
  const int one_fetch = provider_->address_requests();
  QVERIFY(one_fetch > 0);

  // Without this, requests() below would also return the request of the single update above.
  provider_->requests.clear();
  const QList<RecordOutcome> outcomes = QCoro::waitFor(update_enabled_records(
      runner, profile_, Defaults::standard(), secrets_, RecordsStore(Defaults::standard()).list()));
  QCOMPARE(provider_->address_requests(), one_fetch);
  QCOMPARE(requests(),
           QStringList({"dynupdate.no-ip.com /nic/update?hostname=second.example "
                        "me@example.org:noip-pw",
                        "members.dyndns.org /nic/update?hostname=home.example dyn.user:dyn-pw",
                        "www.duckdns.org /update?domains=third&token=t0ken "}));
  // Outcomes come in the order of the records, not in the sorted order of requests(): the refused
  // NoIp record is second here but first in the list above.
  QCOMPARE(outcomes.size(), 3);
  QCOMPARE(outcomes[0].record.hostname, QStringLiteral("home.example"));
  QCOMPARE(outcomes[0].outcome.light, Light::Green);
  // The refusal fails its record alone.
  QCOMPARE(outcomes[1].outcome.light, Light::Red);
  QCOMPARE(outcomes[1].outcome.judgement.verdict, Verdict::Refusal);
  QCOMPARE(outcomes[2].outcome.light, Light::Green);

  // Each record's line and reply in its own files; the first in the single record's.
  QVERIFY(file_bytes(profile_.agent_script_path()).contains("hostname=home.example\""));
  QVERIFY(file_bytes(profile_.for_record("2").agent_script_path())
              .contains("hostname=second.example\""));
  QVERIFY(file_bytes(profile_.for_record("3").agent_script_path()).contains("domains=third&"));
  // Qt reports the owner's rights a second time as the user's when the file belongs to the running
  // user. The comparison is exact, so a right for group or others, or an execute bit, fails it.
  QCOMPARE(QFile::permissions(profile_.for_record("3").agent_script_path()),
           QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  QCOMPARE(read_agent_state(profile_)->verdict, Verdict::Success);
  QCOMPARE(read_agent_state(profile_.for_record("2"))->verdict, Verdict::Refusal);
  QCOMPARE(read_agent_state(profile_.for_record("3"))->reply, QStringLiteral("OK"));
}

void RecordUpdatesTest::switched_off_and_unusable_records_are_not_sent() {
  // Hostname and user name are filled in, so the switch is what keeps this record from being sent.
  Record off = record_of("NoIp", "second.example", "me@example.org");
  off.enabled = false;
  const QList<Record> records =
      keep({record_of("Dyn", "home.example", "dyn.user"), off, record_of("DuckDNS", "", "me")});
  QVERIFY(QCoro::waitFor(secrets_.write("Password", "dyn-pw")));
  CapturingRunner runner;
  const QList<RecordOutcome> outcomes = QCoro::waitFor(update_enabled_records(
      runner, profile_, Defaults::standard(), secrets_, RecordsStore(Defaults::standard()).list()));
  QCOMPARE(requests(),
           QStringList({"members.dyndns.org /nic/update?hostname=home.example dyn.user:dyn-pw"}));
  // The switched-off record has no outcome at all, while the unusable one has a refused outcome.
  // outcomes[1] is therefore the third record, the one with the empty hostname.
  QCOMPARE(outcomes.size(), 2);
  QVERIFY(outcomes[1].outcome.form_refused);
  QCOMPARE(outcomes[1].outcome.alert_text, QStringLiteral("The hostname is empty."));
  QVERIFY(!QFile::exists(profile_.for_record("3").agent_script_path()));
  QVERIFY(!QFile::exists(profile_.for_record("2").agent_script_path()));

  // A record without its password is refused as the single record is.
  Record without = record_of("DuckDNS", "x", "me");
  // The id is set by hand and the record is not kept in the store. No test writes Password-9, so
  // the lookup finds nothing even though the secrets outlast each test.
  without.id = QStringLiteral("9");
  const UpdateOutcome no_password =
      QCoro::waitFor(update_record(runner, profile_, Defaults::standard(), secrets_, without));
  QVERIFY(no_password.form_refused);
}

void RecordUpdatesTest::device_behind_this_machine_follows_the_prefix() {
  if (!provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so nothing can answer over IPv6");
  EnvironmentChange dual_stack(
      "CURL_HOME", QFile::encodeName(https_fixture::dual_stack_curl_home(work_.path())));
  // Set up before the address is changed, so that a failed check, which returns early, still
  // resets the provider for later tests.
  const auto restore = qScopeGuard([&] { provider_->set_ipv6_address(std::nullopt); });
  provider_->set_ipv6_address("2001:db8:0:1:a1b2:c3d4:e5f6:789\n");
  Record device = record_of("Hurricane Electric", "device.example");
  device.family = AddressFamily::IPv6;
  device.ipv6_source = Ipv6Source::PrefixAndIdentifier;
  device.interface_identifier = QStringLiteral("::a:b:c:d");
  const QList<Record> records = keep({record_of("Hurricane Electric", "home.example"), device});
  QVERIFY(QCoro::waitFor(secrets_.write("Password", "key-1")));
  QVERIFY(QCoro::waitFor(secrets_.write("Password-2", "key-2")));
  CapturingRunner runner;
  // The last argument supplies this machine's address. From 2001:db8:0:1::5 the first four groups
  // are kept and the device's ::a:b:c:d fills the last four, which gives 2001:db8:0:1:a:b:c:d. The
  // home record has no such source and sends no myip.
  const QList<RecordOutcome> outcomes = QCoro::waitFor(update_enabled_records(
      runner, profile_, Defaults::standard(), secrets_, RecordsStore(Defaults::standard()).list(),
      [] { return std::optional<QString>("2001:db8:0:1::5"); }));
  QCOMPARE(
      requests(),
      QStringList({"dyn.dns.he.net "
                   "/nic/update?hostname=device.example&password=key-2&myip=2001:db8:0:1:a:b:c:d ",
                   "dyn.dns.he.net "
                   "/nic/update?hostname=home.example&password=key-1 "}));
  QCOMPARE(outcomes.size(), 2);
  QCOMPARE(outcomes[1].outcome.ipv6, QStringLiteral("2001:db8:0:1:a:b:c:d"));
  QCOMPARE(read_agent_state(profile_.for_record("2"))->accepted_ipv6,
           QStringLiteral("2001:db8:0:1:a:b:c:d"));
}

// Each value runs with two providers because they carry it differently: Dyn takes user name and
// password in the Authorization header, DNSMadeEasy in the query.
void RecordUpdatesTest::hostile_values_in_every_field_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QString>("value");
  for (const auto& [name, value] : test_env::hostile_values()) {
    QTest::addRow("Dyn, %s", name) << "Dyn" << value;
    QTest::addRow("DNSMadeEasy, %s", name) << "DNSMadeEasy" << value;
  }
}

// A second record with the value in every field it has: the provider decodes exactly the
// value (the hostname in its IDNA form), or, for a value no hostname can be, nothing is sent
// and the alert names the field. Nothing runs as a command.
void RecordUpdatesTest::hostile_values_in_every_field() {
  QFETCH(QString, provider);
  QFETCH(QString, value);
  // The temporary from toLatin1() lives until the end of this statement, long enough for
  // record_of() to copy the name.
  Record record = record_of(provider.toLatin1().constData(), value, value);
  record.value = value;
  const QList<Record> records = keep({record_of("Dyn", "home.example", "dyn.user"), record});
  QCOMPARE(records[1].id, QStringLiteral("2"));
  QVERIFY(QCoro::waitFor(secrets_.write("Password-2", value)));
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString before = QDir::currentPath();
  // The update runs in an empty folder, so a value that ran as a command and created a file by a
  // relative path would leave a trace there. The old folder is restored before the checks, since a
  // failing one returns at once.
  QVERIFY(QDir::setCurrent(folder.path()));
  CapturingRunner runner;
  const UpdateOutcome outcome =
      QCoro::waitFor(update_record(runner, profile_, Defaults::standard(), secrets_, records[1]));
  QVERIFY(QDir::setCurrent(before));
  QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
           QStringList());
  // keep() accepts a value with white space; it is the update that refuses it, before any request
  // is made.
  if (value.contains(' ') || value.contains('\t') || value.contains('\n')) {
    QVERIFY(outcome.form_refused);
    QVERIFY2(outcome.alert_text.startsWith("The hostname"), qPrintable(outcome.alert_text));
    QCOMPARE(requests(), QStringList());
    return;
  }
  // Only the hostname is converted: Jürgen is expected as xn--jrgen-kva there, but as plain UTF-8
  // in the user name, password and id.
  const QByteArray H =
      value == QStringLiteral("Jürgen") ? QByteArray("xn--jrgen-kva") : value.toUtf8();
  const QByteArray V = value.toUtf8();
  QList<LocalProvider::Request> sent;
  for (const LocalProvider::Request& request : provider_->requests)
    if (!provider_->for_address(request)) sent << request;
  // Has to come before first(), which must not be called on an empty list; a failed comparison
  // leaves the test here.
  QCOMPARE(sent.size(), 1);
  if (provider == "Dyn") {
    QCOMPARE(sent.first().query(), Pairs({{"hostname", H}}));
    QCOMPARE(basic_credentials(sent.first().authorization), V + ':' + V);
  } else {
    // The user name is expected joined to the hostname by an @, and the id comes from the record's
    // value field, which the Dyn request does not carry.
    QCOMPARE(sent.first().query(), Pairs({{"username", V + '@' + H}, {"password", V}, {"id", V}}));
  }
  QVERIFY(QFile::exists(profile_.for_record("2").agent_script_path()));
  // The first record's files are not touched.
  QVERIFY(!QFile::exists(profile_.agent_script_path()));
}

QTEST_GUILESS_MAIN(RecordUpdatesTest)
#include "tst_record_updates.moc"
