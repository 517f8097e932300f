// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the agent tells the person: the agent executable, real bash and curl against the
// local HTTPS provider, posting through notify-send to a notification service stand-in on
// the suite's private session bus; and the history it keeps with the window.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "agent/agent_notices.h"
#include "agent_process.h"
#include "build_config.h"
#include "https_fixture.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "settings/records.h"
#include "test_env.h"
#include "update/history.h"
#include "update/run_record.h"

namespace {

using Verdict = ReplyJudgement::Verdict;

const QByteArray kScript =
    "curl -4 -s -g --connect-timeout 5 --max-time 3 -A 'Quorbit test' "
    "'https://dyn.user:s3cret@members.dyndns.org/nic/update?hostname=home.example'";
const QByteArray kNewScript =
    "curl -4 -s -g --connect-timeout 5 --max-time 3 -A 'Quorbit test' "
    "'https://dyn.user:n3w-s3cret@members.dyndns.org/nic/update?hostname=home.example'";
constexpr qint64 kStart = 1800000000;  // 2027-01-15 08:00 UTC

// One run of the agent and the one notification it must post ("summary | body"), or none.
struct Run {
  qint64 at = 0;            // seconds after kStart
  QByteArray address;       // the address service's answer; empty: nothing usable
  QByteArray reply;         // the provider's answer; empty: it never answers
  bool new_script = false;  // the window wrote a new line before this run
  QString notice = {};      // the notice this run must add; empty: none
};

const QString kFailing =
    "Quorbit cannot update | Three runs in a row found no public address or got no answer "
    "from the provider. The agent keeps trying.";

}  // namespace

Q_DECLARE_METATYPE(Run)

class AgentNoticesTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void runs_tell_each_change_once_data();
  void runs_tell_each_change_once();
  void history_records_what_the_runs_told();
  void the_switch_silences_the_agent();
  void provider_text_reaches_the_desktop_as_text();
  void provider_bytes_reach_the_desktop_as_utf8_data();
  void provider_bytes_reach_the_desktop_as_utf8();
  void history_line_without_tabs_costs_moments();
  void no_notification_service_no_delay();
  void the_window_joins_the_history();
  void history_keeps_a_year_and_a_bound();
  void a_line_cut_short_keeps_the_next_apart();
  void window_line_waits_for_the_runner();
  void window_events_data();
  void window_events();
  void a_record_of_several_is_named();

 private:
  QString run_agent(const Run& run);
  QStringList notices();
  bool start_service();

  QTemporaryDir work_;
  std::unique_ptr<LocalProvider> provider_;
  QProcess service_;
  QString log_;
  HostProfile profile_ = HostProfile::for_os(HostProfile::Os::Linux, {});
};

bool AgentNoticesTest::start_service() {
  service_.setProgram(QStringLiteral("/usr/bin/python3"));
  service_.setArguments(
      {QStringLiteral(QUORBIT_SOURCE_DIR "/tests/fixtures/notification_service.py"), log_});
  service_.start();
  // It says "ready" once it owns the service's name on the bus.
  while (service_.state() != QProcess::NotRunning && !service_.canReadLine())
    service_.waitForReadyRead(10000);
  if (service_.readLine().trimmed() == "ready") return true;
  qWarning() << "notification service stand-in:" << service_.readAllStandardError();
  return false;
}

void AgentNoticesTest::initTestCase() {
  QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run under dbus-run-session");
  QVERIFY(work_.isValid());
  log_ = work_.filePath("notifications.jsonl");
  provider_ = https_fixture::start(work_.path(), "203.0.113.7");
  QVERIFY(provider_);
  profile_ = HostProfile::for_os(HostProfile::Os::Linux, HostProfile::process_environment());
  QVERIFY(profile_.agent_state_path().startsWith(test_env::isolate()));
  QVERIFY(start_service());
}

void AgentNoticesTest::cleanupTestCase() {
  service_.kill();
  service_.waitForFinished();
}

void AgentNoticesTest::init() {
  for (const QString& path : {profile_.agent_state_path(), history_path(profile_),
                              notices_path(profile_), notify_setting_path(profile_), log_})
    QFile::remove(path);
  QVERIFY(test_env::write_file(profile_.agent_script_path(), kScript));
}

QString AgentNoticesTest::run_agent(const Run& run) {
  // A new line from the window: whichever of the two is not there now.
  if (run.new_script)
    test_env::write_file(
        profile_.agent_script_path(),
        test_env::read_file(profile_.agent_script_path()) == kScript ? kNewScript : kScript);
  provider_->set_address(run.address.isEmpty() ? QByteArray() : run.address + '\n');
  const QByteArray reply = run.reply;
  provider_->responder =
      [reply](const LocalProvider::Request&) -> std::optional<LocalProvider::Response> {
    if (reply.isEmpty()) return std::nullopt;
    return LocalProvider::Response{200, reply};
  };
  return agent_process::run(kStart + run.at).printed;
}

// Every notification posted so far, as "summary | body"; the app's name and desktop entry
// must come with each.
QStringList AgentNoticesTest::notices() {
  QStringList result;
  QFile file(log_);
  if (!file.open(QIODevice::ReadOnly)) return result;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonObject call = QJsonDocument::fromJson(line).object();
    if (call.value("app_name").toString() != "Quorbit" ||
        call.value("hints").toObject().value("desktop-entry").toString() != "de.velmora.quorbit")
      result << "without the app's name: " + QString::fromUtf8(line);
    result << call.value("summary").toString() + " | " + call.value("body").toString();
  }
  return result;
}

void AgentNoticesTest::runs_tell_each_change_once_data() {
  QTest::addColumn<QList<Run>>("runs");
  const QByteArray a = "203.0.113.7";
  const QByteArray b = "198.51.100.23";
  const QString refused =
      "Quorbit stopped updating | The provider refused the update (“badauth”). Fix the "
      "credentials in Quorbit and update once; until then the agent sends nothing.";
  const QString waiting =
      "Quorbit is waiting | The provider replied “911”. The agent tries again in 30 minutes.";
  const QString changed =
      "The public address changed | 203.0.113.7 → 198.51.100.23: the "
      "provider accepted the new address.";
  QTest::newRow("first address, failures, recovery, change, refusal, waits, recovery")
      << QList<Run>{
             {0, a, "good " + a, false, ""},         // the first address: nothing changed
             {60, a, "", false, ""},                 // skipped
             {120, "", "", false, ""},               // no address: 1
             {180, b, "", false, ""},                // no answer: 2
             {240, "", "", false, kFailing},         // no address: 3
             {300, "", "", false, ""},               // 4: still the same state
             {360, a, "good " + a, false, ""},       // sent again: recovered, same address
             {420, "", "", false, ""},               // 1 again
             {480, b, "good " + b, false, changed},  // a new address accepted
             {540, b, "", false, ""},                // skipped
             {600, b, "badauth", true, refused},     // refused: the agent stops
             {660, b, "good " + b, false, ""},       // stopped: nothing new
             {720, b, "911", true, waiting},         // a new line, and the provider says wait
             {2520, b, "911", false, ""},            // still waiting
             {4320, b, "good " + b, false, ""},      // recovered with the same address
         };
  QTest::newRow("failures that end before the third tell nothing") << QList<Run>{
      {0, a, "good " + a, false, ""},    {60, "", "", false, ""},  {120, "", "", false, ""},
      {180, a, "nochg " + a, false, ""}, {240, "", "", false, ""}, {300, "", "", false, ""},
      {360, "", "", false, kFailing},
  };
  QTest::newRow("a refusal after a new line is the same state") << QList<Run>{
      {0, a, "badauth", false, refused},
      {60, a, "badauth", true, ""},
  };
}

void AgentNoticesTest::runs_tell_each_change_once() {
  QFETCH(QList<Run>, runs);
  QStringList expected;
  for (const Run& run : runs) {
    const QString printed = run_agent(run);
    QVERIFY2(printed.endsWith('\n'), qPrintable(printed));
    if (!run.notice.isEmpty()) expected << run.notice;
    QVERIFY2(notices() == expected, qPrintable("after the run at +" + QString::number(run.at) +
                                               " s: " + notices().join(" / ")));
  }
}

void AgentNoticesTest::history_records_what_the_runs_told() {
  const QByteArray a = "203.0.113.7";
  const QByteArray b = "198.51.100.23";
  for (const Run& run : QList<Run>{{0, a, "good " + a},
                                   {60, "", ""},
                                   {120, "", ""},
                                   {180, "", ""},
                                   {240, a, "nochg " + a},
                                   {300, b, "good " + b},
                                   {360, b, "badauth", true},
                                   {420, b, "911", false},
                                   {480, b, "911", true}})
    run_agent(run);
  QCOMPARE(QString::fromUtf8(test_env::read_file(history_path(profile_))).split('\n'),
           QString("1800000000\tagent\taccepted\t203.0.113.7\t\tgood 203.0.113.7\n"
                   "1800000180\tagent\tfailing\t\t\t\n"
                   // Skipped: the provider still holds the address, and said nothing new.
                   "1800000240\tagent\trecovered\t203.0.113.7\t\t\n"
                   "1800000300\tagent\tchanged\t198.51.100.23\t203.0.113.7\tgood 198.51.100.23\n"
                   "1800000360\tagent\trefused\t198.51.100.23\t\tbadauth\n"
                   "1800000480\tagent\twaiting\t198.51.100.23\t\t911\n")
               .split('\n'));
  QCOMPARE(test_env::mode_of(history_path(profile_)), 0600);
  const QList<HistoryEvent> events = read_history(profile_);
  QCOMPARE(events.size(), 6);
  QCOMPARE(events[3].kind, HistoryEvent::Kind::Changed);
  QCOMPARE(events[3].previous, QString("203.0.113.7"));
  QCOMPARE(events[3].time, QDateTime::fromSecsSinceEpoch(kStart + 300));
  QVERIFY(!events[3].from_window);
}

void AgentNoticesTest::the_switch_silences_the_agent() {
  QVERIFY(notifications_enabled(profile_));
  QVERIFY(set_notifications_enabled(profile_, false));
  QCOMPARE(test_env::read_file(notify_setting_path(profile_)), QByteArray("notify=off\n"));
  QCOMPARE(test_env::mode_of(notify_setting_path(profile_)), 0600);
  QVERIFY(!notifications_enabled(profile_));
  run_agent({0, "203.0.113.7", "badauth"});
  QCOMPARE(notices(), QStringList());
  // The history still has it; only the desktop is left alone.
  QCOMPARE(read_history(profile_).size(), 1);

  QVERIFY(set_notifications_enabled(profile_, true));
  run_agent({60, "203.0.113.7", "911", true});
  QCOMPARE(notices(), QStringList{"Quorbit is waiting | The provider replied “911”. The agent "
                                  "tries again in 30 minutes."});
}

void AgentNoticesTest::provider_text_reaches_the_desktop_as_text() {
  run_agent({0, "203.0.113.7", "<b>badauth</b> & $(touch pwned) \"x\" `id`"});
  // The body is markup for the service: the reply's own brackets and ampersands are text.
  QCOMPARE(notices(), QStringList{"Quorbit stopped updating | The provider refused the update "
                                  "(“&lt;b&gt;badauth&lt;/b&gt; &amp; $(touch pwned) \"x\" "
                                  "`id`”). Fix the credentials in Quorbit and update once; "
                                  "until then the agent sends nothing."});
  QVERIFY(!QFile::exists(work_.filePath("pwned")));
}

// notify-send takes only UTF-8 and aborts on anything else: whatever bytes the provider
// sent, and wherever the reply is cut for the record, the person is told.
void AgentNoticesTest::provider_bytes_reach_the_desktop_as_utf8_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QString>("shown");  // the reply as the notification quotes it
  const QString e_acute = QString::fromUtf8("\xc3\xa9");
  // 9 bytes, then two-byte characters: the 300th byte is the first half of one. The record
  // keeps the first 300 characters.
  QTest::newRow("cut in the middle of a character")
      << "badauth: " + QByteArray("\xc3\xa9").repeated(400) << "badauth: " + e_acute.repeated(291);
  QTest::newRow("bytes that are not UTF-8")
      << QByteArray("badauth \xff\xfe\xc3 for h\xe9llo")
      << QString::fromUtf8("badauth \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd for h\xef\xbf\xbdllo");
}

void AgentNoticesTest::provider_bytes_reach_the_desktop_as_utf8() {
  QFETCH(QByteArray, reply);
  QFETCH(QString, shown);
  run_agent({0, "203.0.113.7", reply});
  QCOMPARE(notices(),
           QStringList{"Quorbit stopped updating | The provider refused the update (“" + shown +
                       "”). Fix the credentials in Quorbit and update once; until "
                       "then the agent sends nothing."});
}

// A history line of 120 kB without a tab (a file damaged, or written by hand): the run that
// adds its line drops it, in moments, while it holds the state lock.
void AgentNoticesTest::history_line_without_tabs_costs_moments() {
  QVERIFY(test_env::write_file(history_path(profile_), QByteArray(120 * 1024, 'x') + '\n'));
  QElapsedTimer clock;
  clock.start();
  run_agent({0, "203.0.113.7", "good 203.0.113.7"});
  QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(test_env::read_file(history_path(profile_)),
           QByteArray("1800000000\tagent\taccepted\t203.0.113.7\t\tgood 203.0.113.7\n"));
}

void AgentNoticesTest::no_notification_service_no_delay() {
  EnvironmentChange no_bus("DBUS_SESSION_BUS_ADDRESS",
                           "unix:path=" + work_.filePath("no-bus").toUtf8());
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(run_agent({0, "203.0.113.7", "badauth"}),
           QString("sent for 203.0.113.7: the provider replied \"badauth\" (refusal)\n"));
  QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(notices(), QStringList());
  QCOMPARE(read_history(profile_).size(), 1);
}

void AgentNoticesTest::the_window_joins_the_history() {
  run_agent({0, "203.0.113.7", "good 203.0.113.7"});
  // The window's update accepted another address since; the agent's next change starts
  // from that one.
  const QDateTime window_time = QDateTime::fromSecsSinceEpoch(kStart + 60);
  QVERIFY(record_update(profile_, window_time, "198.51.100.23", "good 198.51.100.23",
                        Verdict::Success, "Dyn"));
  QVERIFY(record_window_update_in_history(profile_, window_time, "198.51.100.23",
                                          "good 198.51.100.23", Verdict::Success));
  run_agent({120, "192.0.2.44", "good 192.0.2.44"});
  QCOMPARE(notices(), QStringList{"The public address changed | 198.51.100.23 → 192.0.2.44: the "
                                  "provider accepted the new address."});
  QCOMPARE(QString::fromUtf8(test_env::read_file(history_path(profile_))),
           QString("1800000000\tagent\taccepted\t203.0.113.7\t\tgood 203.0.113.7\n"
                   "1800000060\twindow\tchanged\t198.51.100.23\t203.0.113.7\tgood 198.51.100.23\n"
                   "1800000120\tagent\tchanged\t192.0.2.44\t198.51.100.23\tgood 192.0.2.44\n"));
}

void AgentNoticesTest::history_keeps_a_year_and_a_bound() {
  const auto lines = [](qint64 from, int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
      text += QByteArray::number(from + i) + "\tagent\t" +
              (i % 2 ? "refused\t192.0.2.9\t\tbadauth\n" : "recovered\t192.0.2.9\t\tgood\n");
    return text;
  };
  const QByteArray added =
      "1800000000\tagent\tchanged\t198.51.100.23\t192.0.2.9\tgood 198.51.100.23\n";
  // Lines from more than a year before the run go.
  const qint64 year_and_two_days_ago = kStart - 368 * 24 * 60 * 60;
  QVERIFY(test_env::write_file(history_path(profile_),
                               lines(year_and_two_days_ago, 10) + lines(kStart - 1000, 100)));
  run_agent({0, "198.51.100.23", "good 198.51.100.23"});
  QCOMPARE(test_env::read_file(history_path(profile_)), lines(kStart - 1000, 100) + added);
  QCOMPARE(test_env::mode_of(history_path(profile_)), 0600);

  // A full file loses its oldest line for each new one.
  QFile::remove(profile_.agent_state_path());
  QVERIFY(test_env::write_file(history_path(profile_), lines(kStart - 10000, kHistoryLines)));
  run_agent({0, "198.51.100.23", "good 198.51.100.23"});
  QCOMPARE(test_env::read_file(history_path(profile_)),
           lines(kStart - 10000, kHistoryLines).mid(lines(kStart - 10000, 1).size()) + added);

  // The window keeps the same bounds.
  QVERIFY(append_history(profile_, {QDateTime::fromSecsSinceEpoch(kStart + 60), true,
                                    HistoryEvent::Kind::Refused, "198.51.100.23", "", "badauth"}));
  const QList<QByteArray> after = test_env::read_file(history_path(profile_)).split('\n');
  QCOMPARE(after.size() - 1, kHistoryLines);
  QCOMPARE(after[0],
           QByteArray::number(kStart - 10000 + 2) + "\tagent\trecovered\t192.0.2.9\t\tgood");
  QCOMPARE(after[kHistoryLines - 1],
           QByteArray("1800000060\twindow\trefused\t198.51.100.23\t\tbadauth"));
}

// A writer stopped before its line feed: the next line, the runner's or the window's, still
// starts a line of its own instead of being glued to that one and lost.
void AgentNoticesTest::a_line_cut_short_keeps_the_next_apart() {
  const QByteArray cut = "1799990000\tagent\trefused\t203.0.113.7\t\tbadauth";
  QVERIFY(test_env::write_file(history_path(profile_), cut));
  run_agent({0, "203.0.113.7", "good 203.0.113.7"});
  QCOMPARE(test_env::read_file(history_path(profile_)),
           cut + "\n1800000000\tagent\taccepted\t203.0.113.7\t\tgood 203.0.113.7\n");

  QVERIFY(test_env::write_file(history_path(profile_), cut));
  QVERIFY(append_history(profile_, {QDateTime::fromSecsSinceEpoch(kStart + 60), true,
                                    HistoryEvent::Kind::Refused, "198.51.100.23", "", "badauth"}));
  QCOMPARE(test_env::read_file(history_path(profile_)),
           cut + "\n1800000060\twindow\trefused\t198.51.100.23\t\tbadauth\n");
  QCOMPARE(read_history(profile_).size(), 2);
}

// A runner writing its line holds the state lock (played here by util-linux's flock, as the
// runner takes it); the window's line waits and comes after, so neither is lost.
void AgentNoticesTest::window_line_waits_for_the_runner() {
  QVERIFY(test_env::write_file(history_path(profile_), ""));
  QProcess runner;
  runner.start("/bin/bash",
               {"-c",
                "exec 9>>\"$1\" && flock 9 && echo locked && sleep 0.6 && "
                "printf '1800000000\\tagent\\taccepted\\t203.0.113.7\\t\\tgood\\n' >>\"$2\"",
                "bash", profile_.agent_state_lock_path(), history_path(profile_)});
  QVERIFY(runner.waitForReadyRead(10000));
  QElapsedTimer clock;
  clock.start();
  QVERIFY(append_history(profile_, {QDateTime::fromSecsSinceEpoch(kStart + 60), true,
                                    HistoryEvent::Kind::Refused, "198.51.100.23", "", "badauth"}));
  QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
  QVERIFY(runner.waitForFinished(10000));
  QCOMPARE(QString::fromUtf8(test_env::read_file(history_path(profile_))),
           QString("1800000000\tagent\taccepted\t203.0.113.7\t\tgood\n"
                   "1800000060\twindow\trefused\t198.51.100.23\t\tbadauth\n"));
}

void AgentNoticesTest::window_events_data() {
  QTest::addColumn<QList<HistoryEvent>>("history");
  QTest::addColumn<int>("verdict");
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("expected");  // "kind previous", empty: nothing added
  using Kind = HistoryEvent::Kind;
  const QDateTime t = QDateTime::fromSecsSinceEpoch(kStart);
  const HistoryEvent accepted{t, false, Kind::Accepted, "203.0.113.7", "", "good"};
  const HistoryEvent refused{t, false, Kind::Refused, "203.0.113.7", "", "badauth"};
  const HistoryEvent waiting{t, false, Kind::Waiting, "203.0.113.7", "", "911"};
  const int success = int(Verdict::Success);
  QTest::newRow("first") << QList<HistoryEvent>{} << success << "203.0.113.7"
                         << "accepted ";
  QTest::newRow("same address") << QList<HistoryEvent>{accepted} << success << "203.0.113.7"
                                << "";
  QTest::newRow("new address") << QList<HistoryEvent>{accepted} << success << "198.51.100.23"
                               << "changed 203.0.113.7";
  QTest::newRow("after a refusal")
      << QList<HistoryEvent>{accepted, refused} << success << "203.0.113.7"
      << "recovered ";
  QTest::newRow("refused") << QList<HistoryEvent>{accepted} << int(Verdict::Refusal)
                           << "203.0.113.7"
                           << "refused ";
  QTest::newRow("refused again") << QList<HistoryEvent>{accepted, refused} << int(Verdict::Refusal)
                                 << "203.0.113.7"
                                 << "";
  QTest::newRow("told to wait") << QList<HistoryEvent>{accepted, refused}
                                << int(Verdict::RetryLater) << "203.0.113.7"
                                << "waiting ";
  QTest::newRow("an unknown reply waits too")
      << QList<HistoryEvent>{accepted, waiting} << int(Verdict::Neither) << "203.0.113.7"
      << "";
  QTest::newRow("no answer once") << QList<HistoryEvent>{accepted} << int(Verdict::NoAnswer)
                                  << "203.0.113.7"
                                  << "";
}

void AgentNoticesTest::window_events() {
  QFETCH(QList<HistoryEvent>, history);
  QFETCH(int, verdict);
  QFETCH(QString, address);
  QFETCH(QString, expected);
  const std::optional<HistoryEvent> event = window_history_event(
      history, QDateTime::fromSecsSinceEpoch(kStart), address, "reply", Verdict(verdict));
  QCOMPARE(event ? history_kind_word(event->kind) + (' ' + event->previous) : QString(), expected);
  if (event) QVERIFY(event->from_window);
}

// With several records each notification names its record; the run tells of each alone.
void AgentNoticesTest::a_record_of_several_is_named() {
  RecordsStore store(Defaults::standard());
  Record second;
  second.provider = QStringLiteral("Dyn");
  second.hostname = QStringLiteral("second.example");
  const RecordsStore::Change added = store.add(second);
  QVERIFY2(added.record, qPrintable(added.refusal));
  const HostProfile second_profile = profile_.for_record(added.record->id);
  const auto forget = qScopeGuard([&] {
    store.remove(added.record->id);
    for (const QString& path : {second_profile.agent_script_path(),
                                second_profile.agent_state_path(), notices_path(second_profile)})
      QFile::remove(path);
  });
  Record first = store.list().first();
  first.hostname = QStringLiteral("home.example");
  QVERIFY(store.update(first).record);
  QVERIFY(test_env::write_file(second_profile.agent_script_path(), kNewScript));
  run_agent({0, "203.0.113.7", "badauth"});
  QStringList told = notices();
  told.sort();
  const QString refused =
      "Quorbit stopped updating | %1: The provider refused the update (“badauth”). Fix the "
      "credentials in Quorbit and update once; until then the agent sends nothing.";
  QCOMPARE(told, QStringList({refused.arg("home.example"), refused.arg("second.example")}));
}

QTEST_GUILESS_MAIN(AgentNoticesTest)
#include "tst_agent_notices.moc"
