// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent as the windows show it: Run now through the service manager's stand-in, the
// switch for the agent's notifications, and the history window as a screen reader reads
// it, with its chart loaded only when the window opens.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include "agent/agent_notices.h"
#include "exec/command_runner.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "settings/records.h"
#include "test_env.h"
#include "ui/action_gate.h"
#include "ui/history.h"
#include "ui/view_controller.h"
#include "update/history.h"

namespace {

// A widget without an accessibility interface gives a marker text instead of a null pointer, so
// the comparison in the test fails with something readable.
QString accessible_text(QWidget* widget, QAccessible::Text kind) {
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
  return interface ? interface->text(kind) : QStringLiteral("<no interface>");
}

// Presses a button the way assistive technology does.
void press(QWidget* widget) {
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
  // Leaves this helper alone when it fails. The failure is recorded, and the calling test goes on
  // to its next line without a press.
  QVERIFY(interface && interface->actionInterface());
  interface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The table's cells row by row, each row's cells joined by " | ", as the accessibility
// interface hands them out.
QStringList table_rows(QWidget* table) {
  QStringList rows;
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(table);
  if (!interface || !interface->tableInterface()) return {"<no table interface>"};
  QAccessibleTableInterface* cells = interface->tableInterface();
  for (int row = 0; row < cells->rowCount(); ++row) {
    QStringList texts;
    for (int column = 0; column < cells->columnCount(); ++column) {
      QAccessibleInterface* cell = cells->cellAt(row, column);
      texts << (cell ? cell->text(QAccessible::Name) : QStringLiteral("<none>"));
    }
    rows << texts.join(" | ");
  }
  return rows;
}

QStringList column_names(QWidget* table) {
  QStringList names;
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(table);
  if (!interface || !interface->tableInterface()) return {"<no table interface>"};
  for (int column = 0; column < interface->tableInterface()->columnCount(); ++column)
    names << interface->tableInterface()->columnDescription(column);
  return names;
}

// Looks for the library among the files mapped into this process. If the list cannot be opened the
// answer is false, which is why the history test checks both ways: false before the window opens
// and true after.
bool charts_in_memory() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Charts");
}

// Tab-separated: time, source, event, address, previous address, reply. The previous address is
// filled for the change alone, hence the doubled tabs elsewhere. In UTC the times are 08:00,
// 08:05, 08:06 and 09:00 on 2027-01-15. The line without tabs has to be skipped, so five lines
// give four rows.
const QByteArray kHistory =
    "1800000000\twindow\taccepted\t203.0.113.7\t\tgood 203.0.113.7\n"
    "1800000300\tagent\tchanged\t198.51.100.23\t203.0.113.7\tgood 198.51.100.23\n"
    "1800000360\tagent\trefused\t198.51.100.23\t\tbadauth\n"
    "not a history line\n"
    "1800003600\tagent\trecovered\t198.51.100.23\t\tnochg 198.51.100.23\n";

// A run at 10:00 UTC that sent nothing because the address was accepted at 09:00; the texts about
// the last run are built from these two times. It must hold no single quote, since install_agent()
// puts it between single quotes in a shell script.
const QByteArray kSkippedRecord =
    "time=1800007200\nsource=agent\naction=skipped\naddress=198.51.100.23\nprovider=Dyn\n"
    "script=1 2\nreply=nochg 198.51.100.23\nverdict=success\nreply_time=1800003600\n"
    "accepted_address=198.51.100.23\naccepted_time=1800003600\n";

}  // namespace

class AgentWindowTests : public QObject {
  Q_OBJECT
 public:
  // The expected texts give times in UTC, so the zone is set before the application exists. The
  // isolation also comes before the test object is built, whose profile_ member asks for the
  // current host profile at that moment.
  static void initMain() {
    qputenv("TZ", "UTC");
    test_env::isolate();
    test_env::use_stub_tools();
  }

 private slots:
  void initTestCase();
  void init();
  // Has to stay ahead of the other tests that open the history window. Qt Test runs the slots in
  // the order they are declared, and once the chart's library has been loaded the check that it is
  // not yet in memory could fail.
  void history_window_reads_out_every_event();
  void history_window_speaks_german();
  void run_now_runs_the_agent_and_shows_its_line();
  void run_now_says_when_the_agent_did_not_run();
  void run_now_sees_a_run_that_kept_another_record();
  void run_now_waits_for_an_installed_agent();
  void run_now_on_macos_kickstarts_the_agent();
  void notify_switch_is_the_agents_own();
  void stale_unit_at_launch_is_said_data();
  void stale_unit_at_launch_is_said();

 private:
  // The stub agent records its run in `state_path`: the first record's unless told.
  void install_agent(bool with_unit, QString state_path = {});

  MemorySecureStore store_;
  HostProfile profile_ = HostProfile::current();
  QString log_;
};

// Programs started later inherit both variables: one names the log the tests read, the other the
// file that plays the service manager's state, which the tests write.
void AgentWindowTests::initTestCase() {
  set_secure_store(&store_);
  log_ = test_env::home() + "/stub-log";
  qputenv("QUORBIT_STUB_LOG", log_.toUtf8());
  qputenv("QUORBIT_STUB_STATE", (test_env::home() + "/stub-state").toUtf8());
}

// Brings back an untouched home before each test or data row. Translations go first, since the
// German test installs them and the others expect English. With the agent's record gone, a record
// found later can come only from that test. An action still running from the test before is
// reported here.
void AgentWindowTests::init() {
  remove_translations();
  for (const QString& path : {log_, test_env::home() + "/stub-state", profile_.agent_state_path(),
                              history_path(profile_), notify_setting_path(profile_)})
    QFile::remove(path);
  for (const QString& unit : profile_.installed_agent_files(test_env::home())) QFile::remove(unit);
  for (const char* key : {"Records", "Enabled"}) Defaults::standard().remove(key);
  QVERIFY(!ActionGate::shared().busy());
}

// The agent as the service manager knows it: the timer active and, with the unit, a
// service whose program records a run as the real agent does.
void AgentWindowTests::install_agent(bool with_unit, QString state_path) {
  // Writing the timer alone gives an agent that counts as installed but cannot be started, which
  // is the case run_now_says_when_the_agent_did_not_run() needs.
  QVERIFY(test_env::write_file(test_env::home() + "/stub-state", "[Timer]\n"));
  if (!with_unit) return;
  if (state_path.isEmpty()) state_path = profile_.agent_state_path();
  const QString agent = test_env::home() + "/stub-agent";
  QVERIFY(
      test_env::write_file(profile_.agent_folder(test_env::home()) + "de.velmora.quorbit.service",
                           "[Service]\nType=oneshot\nExecStart=\"" + agent.toUtf8() + "\"\n"));
  // A small script in place of the agent: it writes the record straight to `state_path` and prints
  // one line, as a run that had nothing to send would.
  QVERIFY(test_env::write_file(agent, "#!/bin/bash\nprintf '%s' '" + kSkippedRecord + "' >'" +
                                          state_path.toUtf8() +
                                          "'\n"
                                          "echo 'not sent: the provider already holds "
                                          "198.51.100.23'\n"));
  // The unit names the script itself as its program, so it needs the executable bit to be started.
  QVERIFY(QFile::setPermissions(agent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void AgentWindowTests::history_window_reads_out_every_event() {
  QVERIFY(test_env::write_file(history_path(profile_), kHistory));
  QVERIFY(test_env::write_file(profile_.agent_state_path(), kSkippedRecord));
  // The app starts without Qt Charts; the history window brings it in.
  {
    // Building and loading the main controller is as far as the app's start goes here; the check
    // after the block shows that this did not bring the chart's library in.
    ViewController controller(std::make_unique<CapturingRunner>());
    controller.viewDidLoad();
  }
  QVERIFY(!charts_in_memory());

  History history;
  history.view()->show();
  QVERIFY(QTest::qWaitForWindowExposed(history.view()));
  QCOMPARE(history.view()->windowTitle(), QString("History"));
  auto* table = history.view()->findChild<QWidget*>("history_table");
  QVERIFY(table);
  QCOMPARE(accessible_text(table, QAccessible::Name), QString("History"));
  QCOMPARE(column_names(table), QStringList({"Time", "Event", "Address", "Provider's reply"}));
  // Newest first, the reverse of the file. The skipped run in the agent's record is no event and
  // gets no row; it shows up in the summary, as the 10:00 run.
  QCOMPARE(table_rows(table),
           QStringList({
               "2027-01-15 09:00 | Working again | 198.51.100.23 | nochg 198.51.100.23",
               "2027-01-15 08:06 | Refused, the agent stopped | 198.51.100.23 | badauth",
               "2027-01-15 08:05 | Address changed from 203.0.113.7 | 198.51.100.23 | good "
               "198.51.100.23",
               "2027-01-15 08:00 | Address accepted (update from the window) | 203.0.113.7 | "
               "good 203.0.113.7",
           }));
  auto* summary = history.view()->findChild<QLabel*>("summary_text");
  QVERIFY(summary);
  // The start is the time of the oldest event, and the count covers the one "changed" line, not
  // the four events.
  QCOMPARE(accessible_text(summary, QAccessible::Name),
           QString("Since 2027-01-15 08:00: 1 address change. The agent last ran on "
                   "2027-01-15 10:00."));

  auto* chart = history.view()->findChild<QWidget*>("address_chart");
  QVERIFY2(chart, "the chart's module did not load");
  // Compared by its name as text, so this file needs no Qt Charts header.
  QCOMPARE(chart->metaObject()->className(), "QChartView");
  QVERIFY(charts_in_memory());
  QCOMPARE(accessible_text(chart, QAccessible::Name), QString("Address over time"));
  QCOMPARE(accessible_text(chart, QAccessible::Description),
           QString("203.0.113.7 from 2027-01-15 08:00; 198.51.100.23 from 2027-01-15 08:05"));

  // Shown again, it reads the file again.
  history.view()->hide();
  // Written while the window is hidden, at 11:00 UTC, with no address and no reply. It has to be
  // the first row once the window is shown again, with its last two cells empty.
  QVERIFY(append_history(profile_, {QDateTime::fromSecsSinceEpoch(1800010800), false,
                                    HistoryEvent::Kind::Failing, "", "", ""}));
  history.view()->show();
  QCOMPARE(table_rows(table).first(),
           QString("2027-01-15 11:00 | No address or no answer, runs in a row |  | "));
}

// The translations are installed before the window is built, and the table is read without showing
// it. Row 2, counted from zero and from the newest, is the change at 08:05; its provider's reply
// stays as it came, untranslated.
void AgentWindowTests::history_window_speaks_german() {
  QVERIFY(install_translations(QLocale(QLocale::German)));
  QVERIFY(test_env::write_file(history_path(profile_), kHistory));
  History history;
  auto* table = history.view()->findChild<QWidget*>("history_table");
  QCOMPARE(history.view()->windowTitle(), QString("Verlauf"));
  QCOMPARE(column_names(table),
           QStringList({"Zeit", "Ereignis", "Adresse", "Antwort des Anbieters"}));
  QCOMPARE(table_rows(table).at(2),
           QString("2027-01-15 08:05 | Adresse geändert, vorher 203.0.113.7 | 198.51.100.23 | "
                   "good 198.51.100.23"));
}

void AgentWindowTests::run_now_runs_the_agent_and_shows_its_line() {
  install_agent(true);
  ViewController controller;
  controller.viewDidLoad();
  QPushButton* run_now = controller.outlets().run_now_button;
  QVERIFY(run_now);
  QCOMPARE(accessible_text(run_now, QAccessible::Name), QString("Run now"));
  QVERIFY(!run_now->isEnabled());  // not known to be installed before the check
  QCoro::waitFor(controller.check_status());
  QTRY_VERIFY(run_now->isEnabled());

  // Drops what the status check logged, so the wait below sees calls made after the press.
  QFile::remove(log_);
  press(run_now);
  // The press lands a moment later, as a click does.
  QTRY_VERIFY_WITH_TIMEOUT(test_env::read_file(log_).contains(
                               "systemctl\t--user\tstart\tde.velmora.quorbit.service\n") &&
                               !ActionGate::shared().busy(),
                           20000);
  // Both times come from kSkippedRecord, which init() had removed and the started script wrote
  // anew, so this line proves that the record was read after the run.
  QCOMPARE(controller.outlets().agent_run_text->text(),
           QString("2027-01-15 10:00: 198.51.100.23 unchanged, the provider accepted it on "
                   "2027-01-15 09:00."));
}

void AgentWindowTests::run_now_says_when_the_agent_did_not_run() {
  install_agent(false);  // the timer, but no service unit: systemctl refuses the start
  ViewController controller;
  controller.viewDidLoad();
  QCoro::waitFor(controller.check_status());
  QTRY_VERIFY(controller.outlets().run_now_button->isEnabled());
  press(controller.outlets().run_now_button);
  // Both conditions are needed. The press takes effect a moment later, so the gate is still free
  // right after it and would end the wait at once; the logged start shows that the action began,
  // the free gate that it finished.
  QTRY_VERIFY_WITH_TIMEOUT(
      test_env::read_file(log_).contains("\tstart\t") && !ActionGate::shared().busy(), 20000);
  QCOMPARE(controller.outlets().agent_run_text->text(),
           QString("The agent did not run. Install it again if this keeps happening."));
}

// With the first record switched off, the run keeps only the others: its record of a
// second record's run is the news that it ran.
void AgentWindowTests::run_now_sees_a_run_that_kept_another_record() {
  // Relies on the list holding a first record even though init() removed the stored ones.
  RecordsStore store(Defaults::standard());
  Record first = store.list().first();
  first.hostname = "off.example.org";
  first.enabled = false;
  QVERIFY(store.update(first).record);
  Record other;
  other.provider = "DuckDNS";
  other.hostname = "on.example.org";
  const std::optional<Record> second = store.add(other).record;
  QVERIFY(second);
  // The id is the one add() gave the new record, and the script writes to that record's own state
  // file. The first record's file stays missing, so looking there alone would wrongly report that
  // the agent did not run.
  install_agent(true, profile_.for_record(second->id).agent_state_path());
  ViewController controller;
  controller.viewDidLoad();
  QCoro::waitFor(controller.check_status());
  QTRY_VERIFY(controller.outlets().run_now_button->isEnabled());
  QFile::remove(log_);
  press(controller.outlets().run_now_button);
  QTRY_VERIFY_WITH_TIMEOUT(
      test_env::read_file(log_).contains("\tstart\t") && !ActionGate::shared().busy(), 20000);
  QVERIFY(QFile::exists(profile_.for_record(second->id).agent_state_path()));
  QVERIFY(controller.outlets().agent_run_text->text() !=
          QString("The agent did not run. Install it again if this keeps happening."));
  // Puts the records back for whatever follows. A check that fails earlier skips these lines, and
  // then init() clears the stored records before the next test.
  QVERIFY(store.remove(second->id));
  first.hostname.clear();
  first.enabled = true;
  QVERIFY(store.update(first).record);
}

void AgentWindowTests::run_now_waits_for_an_installed_agent() {
  ViewController controller;
  controller.viewDidLoad();
  QCoro::waitFor(controller.check_status());
  QVERIFY(!controller.outlets().run_now_button->isEnabled());
  QFile::remove(log_);
  // Called directly, past the disabled button: run_now() itself has to refuse while no agent is
  // known, and no start may reach the log.
  QCoro::waitFor(controller.run_now());
  QVERIFY(!test_env::read_file(log_).contains("start"));
}

void AgentWindowTests::run_now_on_macos_kickstarts_the_agent() {
  const HostProfile mac = HostProfile::for_os(HostProfile::Os::MacOS, {});
  QVERIFY(test_env::write_file(test_env::home() + "/stub-state",
                               "<key>Label</key>\n<string>de.velmora.quorbit</string>\n"));
  CapturingRunner runner;
  QCoro::waitFor(runner.run(run_now_line(mac), deadlines::local));
  QCOMPARE(QString::fromUtf8(test_env::read_file(log_)),
           QString("launchctl\tkickstart\tgui/%1/de.velmora.quorbit\n").arg(getuid()));
}

// The setting is a file of the agent's own. Without the file the switch is on, and switching back
// on writes "notify=on" instead of removing it. The first controller is gone before the second is
// built, so the second can know the choice only from the file.
void AgentWindowTests::notify_switch_is_the_agents_own() {
  {
    ViewController controller(std::make_unique<CapturingRunner>());
    QCheckBox* check = controller.outlets().notify_check;
    QVERIFY(check);
    QCOMPARE(accessible_text(check, QAccessible::Name),
             QString("Notify me about the background agent"));
    QVERIFY(check->isChecked());  // on until switched off
    press(check);
    QTRY_VERIFY(!check->isChecked());
  }
  QCOMPARE(test_env::read_file(notify_setting_path(profile_)), QByteArray("notify=off\n"));
  ViewController again(std::make_unique<CapturingRunner>());
  QVERIFY(!again.outlets().notify_check->isChecked());
  press(again.outlets().notify_check);
  QTRY_VERIFY(again.outlets().notify_check->isChecked());
  QCOMPARE(test_env::read_file(notify_setting_path(profile_)), QByteArray("notify=on\n"));
}

// A unit that names another program is rewritten at launch and the service manager
// reloaded; when the reload fails, the agent's line says that the old program may still run.
void AgentWindowTests::stale_unit_at_launch_is_said_data() {
  // The exit status the scripted reload returns: with 0 the agent's line stays as it was, with 1
  // the warning follows on a line of its own.
  QTest::addColumn<int>("reload_status");
  QTest::addColumn<QString>("agent_line");
  QTest::newRow("reloaded") << 0 << "The agent has not run yet.";
  QTest::newRow("reload refused")
      << 1
      << "The agent has not run yet.\nThe background agent could not be switched to this copy "
         "of Quorbit and may still start an older program. Uninstall the daemon and install "
         "it again.";
}

void AgentWindowTests::stale_unit_at_launch_is_said() {
  QFETCH(int, reload_status);
  QFETCH(QString, agent_line);
  const QString unit = profile_.agent_folder(test_env::home()) + "de.velmora.quorbit.service";
  QVERIFY(test_env::write_file(unit, "[Service]\nType=oneshot\nExecStart=\"/gone/quorbit\"\n"));
  auto scripted = std::make_unique<ScriptedRunner>();
  scripted->exit_codes.insert("systemctl --user daemon-reload", reload_status);
  // Taken before the move. Moving the pointer leaves the runner where it is, so the reference
  // holds as long as the controller keeps it.
  ScriptedRunner& runner = *scripted;
  ViewController controller(std::move(scripted));
  controller.viewDidLoad();
  QCoro::waitFor(controller.viewDidAppear());
  QVERIFY(runner.ran.contains("systemctl --user daemon-reload"));
  // Checked for both rows: the unit is rewritten even when the reload fails, so the warning
  // concerns what the service manager still has loaded, not the file.
  QVERIFY(!test_env::read_file(unit).contains("/gone/quorbit"));
  QCOMPARE(controller.outlets().agent_run_text->text(), agent_line);
}

QTEST_MAIN(AgentWindowTests)
#include "agent_window_tests.moc"
