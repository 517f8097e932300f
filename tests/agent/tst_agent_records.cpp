// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent executable over several records at several providers, with real bash and curl
// against the local HTTPS provider: the address found once, each record judged and stopped
// on its own, a provider's wait holding back that provider alone, requests side by side.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "agent_process.h"
#include "https_fixture.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "settings/records.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "update/history.h"

namespace {

const QByteArray kAddress = "203.0.113.7";
const QByteArray kOtherAddress = "198.51.100.23";
constexpr qint64 kStart = 1800000000;  // 2027-01-15 08:00 UTC

const QByteArray kCurl = "curl -4 -s -g --connect-timeout 5 --max-time 3 -A 'Quorbit test' ";
// The lines the window writes for each record (their shape: tests/update).
const QByteArray kDynScript =
    kCurl + "'https://dyn.user:s3cret@members.dyndns.org/nic/update?hostname=home.example'";
const QByteArray kDynSecondScript =
    kCurl + "'https://dyn.user:s3cret@members.dyndns.org/nic/update?hostname=other.example'";
// Dyn with time to wait for its answer: a run that asked one provider after the other would
// not reach the next one while this one waits.
const QByteArray kDynPatientScript =
    "curl -4 -s -g --connect-timeout 5 --max-time 60 -A 'Quorbit test' "
    "'https://dyn.user:s3cret@members.dyndns.org/nic/update?hostname=home.example'";
const QByteArray kNoIpScript =
    kCurl + "'https://me%40example.org:pw@dynupdate.no-ip.com/nic/update?hostname=second.example'";
const QByteArray kDuckDnsScript =
    kCurl + "'https://www.duckdns.org/update?domains=third&token=t0k'";

QString sent(const char* name, const QByteArray& address, const char* reply, const char* verdict) {
  return QString::fromLatin1(name) + ": sent for " + address + ": the provider replied \"" + reply +
         "\" (" + verdict + ')';
}

}  // namespace

class AgentRecordsTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();
  void refusal_stops_its_record_alone();
  void address_is_found_once_for_every_record();
  void wait_holds_back_its_provider_alone();
  void providers_are_asked_side_by_side();
  void switched_off_record_is_left_alone();
  void history_names_the_record();

 private:
  // The records in the preferences and their scripts, as the window leaves them.
  void keep(const QList<std::pair<Record, QByteArray>>& records);
  QString run(qint64 now);
  QStringList hosts_asked() const;

  QTemporaryDir work_;
  std::unique_ptr<LocalProvider> provider_;
  HostProfile profile_ = HostProfile::for_os(HostProfile::Os::Linux, {});
  int exit_code_ = -1;
};

void AgentRecordsTest::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), kAddress);
  QVERIFY(provider_);
  qputenv("QUORBIT_STUB_HOSTS", QFile::encodeName(work_.path() + "/dns-hosts"));
  qputenv("QUORBIT_STUB_ROUTE_TABLE", QFile::encodeName(work_.path() + "/ipv6_route"));
  QVERIFY(test_env::write_file(work_.path() + "/ipv6_route", ""));
  profile_ = HostProfile::for_os(HostProfile::Os::Linux, HostProfile::process_environment());
  QVERIFY2(profile_.agent_state_path().startsWith(test_env::isolate()),
           qPrintable(profile_.agent_state_path()));
}

void AgentRecordsTest::init() {
  provider_->requests.clear();
  provider_->responder = nullptr;
  provider_->set_address(kAddress);
  // Each host answers as its provider does: Dyn accepts, No-IP refuses, DuckDNS accepts.
  provider_->responder = [](const LocalProvider::Request& request) {
    if (request.host == "dynupdate.no-ip.com")
      return std::optional(LocalProvider::Response{200, "badauth"});
    if (request.host == "www.duckdns.org") return std::optional(LocalProvider::Response{200, "OK"});
    return std::optional(LocalProvider::Response{200, "good " + kAddress});
  };
  RecordsStore store(Defaults::standard());
  for (const Record& record : store.list())
    if (!record.id.isEmpty()) QVERIFY(store.remove(record.id));
  // Ids start again at 2, so that each test knows its records' files.
  Defaults::standard().remove(QStringLiteral("Records/NextId"));
  const QString folder = QFileInfo(profile_.agent_state_path()).absolutePath();
  for (const QString& name : QDir(folder).entryList(QDir::Files))
    QFile::remove(folder + '/' + name);
}

void AgentRecordsTest::keep(const QList<std::pair<Record, QByteArray>>& records) {
  RecordsStore store(Defaults::standard());
  for (qsizetype i = 0; i < records.size(); ++i) {
    const auto& [record, script] = records[i];
    QString id;
    if (i == 0) {
      QVERIFY(store.update(record).record);
    } else {
      const RecordsStore::Change added = store.add(record);
      QVERIFY2(added.record, qPrintable(added.refusal));
      id = added.record->id;
    }
    QVERIFY(test_env::write_file(profile_.for_record(id).agent_script_path(), script));
  }
}

QString AgentRecordsTest::run(qint64 now) {
  provider_->requests.clear();
  const agent_process::Ran ran = agent_process::run(now);
  exit_code_ = ran.exit_code;
  return ran.printed;
}

QStringList AgentRecordsTest::hosts_asked() const {
  QStringList hosts;
  for (const LocalProvider::Request& request : provider_->requests)
    if (!provider_->for_address(request)) hosts << QString::fromLatin1(request.host);
  hosts.sort();
  return hosts;
}

Record record_of(const char* provider, const char* hostname, bool enabled = true) {
  Record record;
  record.provider = QString::fromLatin1(provider);
  record.hostname = QString::fromLatin1(hostname);
  record.enabled = enabled;
  return record;
}

void AgentRecordsTest::refusal_stops_its_record_alone() {
  keep({{record_of("Dyn", "home.example"), kDynScript},
        {record_of("NoIp", "second.example"), kNoIpScript},
        {record_of("DuckDNS", "third.example"), kDuckDnsScript}});
  QCOMPARE(run(kStart), sent("home.example", kAddress, "good 203.0.113.7", "success") + '\n' +
                            sent("second.example", kAddress, "badauth", "refusal") + '\n' +
                            sent("third.example", kAddress, "OK", "success") + '\n');
  QCOMPARE(exit_code_, 1);
  QCOMPARE(hosts_asked(),
           QStringList({"dynupdate.no-ip.com", "members.dyndns.org", "www.duckdns.org"}));

  // The address changes: the two others follow it, the refused one stays stopped.
  provider_->set_address(kOtherAddress);
  provider_->responder = [](const LocalProvider::Request& request) {
    if (request.host == "www.duckdns.org") return std::optional(LocalProvider::Response{200, "OK"});
    return std::optional(LocalProvider::Response{200, "good " + kOtherAddress});
  };
  QCOMPARE(run(kStart + 60),
           sent("home.example", kOtherAddress, "good 198.51.100.23", "success") + '\n' +
               "second.example: not sent: the provider refused the update (reply \"badauth\"); "
               "update again from Quorbit after fixing the credentials\n" +
               sent("third.example", kOtherAddress, "OK", "success") + '\n');
  QCOMPARE(exit_code_, 1);
  QCOMPARE(hosts_asked(), QStringList({"members.dyndns.org", "www.duckdns.org"}));

  // A new line for the refused record (new credentials) is tried; the others are held.
  QVERIFY(
      test_env::write_file(profile_.for_record("2").agent_script_path(), kNoIpScript + " # new"));
  QCOMPARE(run(kStart + 120),
           "home.example: not sent: the provider already holds 198.51.100.23 (accepted 0 h ago)\n" +
               sent("second.example", kOtherAddress, "good 198.51.100.23", "success") + '\n' +
               "third.example: not sent: the provider already holds 198.51.100.23 (accepted 0 h "
               "ago)\n");
  QCOMPARE(exit_code_, 0);
  QCOMPARE(hosts_asked(), QStringList({"dynupdate.no-ip.com"}));
}

void AgentRecordsTest::address_is_found_once_for_every_record() {
  keep({{record_of("Dyn", "home.example"), kDynScript},
        {record_of("NoIp", "second.example", false), kNoIpScript},
        {record_of("DuckDNS", "third.example", false), kDuckDnsScript}});
  run(kStart);
  const int alone = provider_->address_requests();
  QVERIFY(alone > 0);
  RecordsStore store(Defaults::standard());
  for (Record record : store.list()) {
    record.enabled = true;
    QVERIFY(store.update(record).record);
  }
  run(kStart + 60);
  QCOMPARE(hosts_asked(), QStringList({"dynupdate.no-ip.com", "www.duckdns.org"}));
  QCOMPARE(provider_->address_requests(), alone);
}

void AgentRecordsTest::wait_holds_back_its_provider_alone() {
  keep({{record_of("Dyn", "home.example"), kDynScript},
        {record_of("Dyn", "other.example"), kDynSecondScript},
        {record_of("DuckDNS", "third.example"), kDuckDnsScript}});
  provider_->responder = [](const LocalProvider::Request& request) {
    if (request.host == "www.duckdns.org") return std::optional(LocalProvider::Response{200, "OK"});
    return std::optional(LocalProvider::Response{200, "911"});
  };
  QCOMPARE(run(kStart), sent("home.example", kAddress, "911", "retry-later") + '\n' +
                            "other.example: not sent: waiting after the reply \"911\"; next try "
                            "in 30 min\n" +
                            sent("third.example", kAddress, "OK", "success") + '\n');
  QCOMPARE(hosts_asked(), QStringList({"members.dyndns.org", "www.duckdns.org"}));
  QCOMPARE(exit_code_, 1);

  // Ten minutes on, with a new address: Dyn is still left alone, DuckDNS is not.
  provider_->set_address(kOtherAddress);
  QCOMPARE(run(kStart + 600),
           "home.example: not sent: waiting after the reply \"911\"; next try in 20 min\n"
           "other.example: not sent: waiting after the reply \"911\"; next try in 20 min\n" +
               sent("third.example", kOtherAddress, "OK", "success") + '\n');
  QCOMPARE(hosts_asked(), QStringList({"www.duckdns.org"}));
  QCOMPARE(exit_code_, 0);

  // After the wait both Dyn records are sent again.
  provider_->responder = [](const LocalProvider::Request& request) {
    if (request.host == "www.duckdns.org") return std::optional(LocalProvider::Response{200, "OK"});
    return std::optional(LocalProvider::Response{200, "good " + kOtherAddress});
  };
  run(kStart + 1800);
  QCOMPARE(hosts_asked(), QStringList({"members.dyndns.org", "members.dyndns.org"}));
  QCOMPARE(exit_code_, 0);
}

void AgentRecordsTest::providers_are_asked_side_by_side() {
  keep({{record_of("Dyn", "home.example"), kDynPatientScript},
        {record_of("DuckDNS", "third.example"), kDuckDnsScript}});
  // Dyn keeps its answer until DuckDNS has been asked.
  provider_->responder = [](const LocalProvider::Request& request) {
    if (request.host == "members.dyndns.org") return std::optional<LocalProvider::Response>();
    return std::optional(LocalProvider::Response{200, "OK"});
  };
  provider_->requests.clear();
  const std::unique_ptr<QProcess> agent = agent_process::start(kStart);
  QTRY_VERIFY_WITH_TIMEOUT(hosts_asked().contains("members.dyndns.org"), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(hosts_asked().contains("www.duckdns.org"), 20000);
  QVERIFY(provider_->answer_held({200, "good " + kAddress}));
  QTRY_VERIFY_WITH_TIMEOUT(agent_process::ended(agent), 20000);
  QCOMPARE(QString::fromUtf8(agent->readAllStandardOutput()),
           sent("home.example", kAddress, "good 203.0.113.7", "success") + '\n' +
               sent("third.example", kAddress, "OK", "success") + '\n');
}

void AgentRecordsTest::switched_off_record_is_left_alone() {
  keep({{record_of("Dyn", "home.example", false), kDynScript},
        {record_of("DuckDNS", "third.example"), kDuckDnsScript}});
  QCOMPARE(run(kStart), sent("third.example", kAddress, "OK", "success") + '\n');
  QCOMPARE(hosts_asked(), QStringList({"www.duckdns.org"}));
  QVERIFY(!QFile::exists(profile_.agent_state_path()));
}

void AgentRecordsTest::history_names_the_record() {
  // A line of the version with one record, before the runs: the first record's.
  QVERIFY(test_env::write_file(history_path(profile_),
                               "1799990000\tagent\taccepted\t192.0.2.1\t\tgood 192.0.2.1\n"));
  keep({{record_of("Dyn", "home.example"), kDynScript},
        {record_of("NoIp", "second.example"), kNoIpScript}});
  run(kStart);
  QFile file(history_path(profile_));
  QVERIFY(file.open(QIODevice::ReadOnly));
  // The two providers answer in either order.
  QList<QByteArray> lines = file.readAll().split('\n');
  std::sort(lines.begin(), lines.end());
  QCOMPARE(lines, QList<QByteArray>({
                      "",
                      "1799990000\tagent\taccepted\t192.0.2.1\t\tgood 192.0.2.1",
                      "1800000000\tagent\tchanged\t203.0.113.7\t192.0.2.1\tgood 203.0.113.7",
                      "1800000000\tagent\trefused\t203.0.113.7\t\tbadauth\t2",
                  }));
  QCOMPARE(read_history(profile_).size(), 2);
  const QList<HistoryEvent> second = read_history(profile_.for_record("2"));
  QCOMPARE(second.size(), 1);
  QCOMPARE(second.first().kind, HistoryEvent::Kind::Refused);
  QCOMPARE(read_all_history(profile_).size(), 3);
  QCOMPARE(second.first().record, QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(AgentRecordsTest)
#include "tst_agent_records.moc"
