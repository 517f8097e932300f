// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One action at a time across both windows: input meant to start a second action while
// one runs is dropped, never replayed later; and an unreadable secret store keeps Update
// from sending an empty password.
#include <QAccessible>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "agent/agent_lines.h"
#include "alert_recorder.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/action_gate.h"
#include "ui/tools.h"
#include "ui/view_controller.h"

namespace {

const QString kAddress = QStringLiteral("203.0.113.7");

// The stub log as one entry per tool call: the tool's name, then its arguments.
QStringList tools_called() {
  QStringList names;
  const QString log =
      QString::fromUtf8(test_env::read_file(qEnvironmentVariable("QUORBIT_STUB_LOG")));
  for (const QString& line : log.split('\n', Qt::SkipEmptyParts)) names << line.section('\t', 0, 0);
  return names;
}

QPushButton* button(QWidget* window, const char* name) {
  return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

class OneActionTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() {
    test_env::isolate();
    test_env::use_stub_tools();
  }

 private slots:
  void initTestCase() {
    set_secure_store(&store_);
    const QString hosts = test_env::home() + "/stub-hosts";
    QVERIFY(test_env::write_file(hosts, "resolves.test\t192.0.2.10\n"));
    qputenv("QUORBIT_STUB_HOSTS", hosts.toUtf8());
    qputenv("QUORBIT_STUB_LOG", (test_env::home() + "/stub-log").toUtf8());
    Defaults::standard().set_string(keys::company, "DuckDNS");
  }
  void init() {
    QFile::remove(qEnvironmentVariable("QUORBIT_STUB_LOG"));
    qunsetenv("QUORBIT_STUB_GATE");
    store_.available = true;
    store_.locked = false;
    store_.items.clear();
    QVERIFY(!ActionGate::shared().busy());
  }

  void second_action_during_a_run_leaves_no_trace_data();
  void second_action_during_a_run_leaves_no_trace();
  void unreadable_password_keeps_update_from_running_data();
  void unreadable_password_keeps_update_from_running();
  void locked_store_holds_up_nothing();

 private:
  MemorySecureStore store_;
};

// `fetches` and `agent_checks`: how often the main window's runner ran the address fetch
// and the agent check in all, the first action's own runs included.
void OneActionTests::second_action_during_a_run_leaves_no_trace_data() {
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("second");
  QTest::addColumn<QString>("via");  // the mouse, the accessibility bus, a direct call
  QTest::addColumn<int>("fetches");
  QTest::addColumn<int>("agent_checks");
  struct Pair {
    const char* first;
    const char* second;
    int fetches;
    int agent_checks;
  };
  for (const Pair& pair : {Pair{"update", "update", 1, 0}, Pair{"update", "daemon", 1, 0},
                           Pair{"update", "whois", 1, 0}, Pair{"daemon", "update", 1, 2},
                           Pair{"daemon", "whois", 1, 2}, Pair{"ping", "update", 0, 0},
                           Pair{"ping", "daemon", 0, 0}, Pair{"ping", "whois", 0, 0}})
    for (const char* via : {"mouse", "accessibility", "call"})
      QTest::addRow("%s, then %s by %s", pair.first, pair.second, via)
          << pair.first << pair.second << QString::fromLatin1(via) << pair.fetches
          << pair.agent_checks;
}

void OneActionTests::second_action_during_a_run_leaves_no_trace() {
  QFETCH(QString, first);
  QFETCH(QString, second);
  QFETCH(QString, via);
  QFETCH(int, fetches);
  QFETCH(int, agent_checks);
  AlertRecorder alerts;
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  commands->outputs.insert(agent_check_line(HostProfile::current()), "x de.velmora.quorbit\n");
  ViewController controller(std::move(runner));
  QMainWindow* main_window = controller.view();
  main_window->show();
  controller.outlets().hostname_field->setText("resolves.test");
  controller.outlets().password_field->setText("token");
  Tools tools;
  tools.view()->show();
  tools.view()->findChild<QLineEdit*>("hostname_field")->setText("resolves.test");

  // The first action waits: the main window's on its first command, the ping on its
  // second echo reply, until the test lets it go on.
  QCoro::Task<> running;
  const QString gate = test_env::home() + "/gate";
  QFile::remove(gate);
  if (first == "update") {
    commands->held.insert(public_address_fetch_line());
    running = controller.update();
  } else if (first == "daemon") {
    commands->held.insert(agent_check_line(HostProfile::current()));
    running = controller.daemon();
  } else {
    qputenv("QUORBIT_STUB_GATE", gate.toUtf8());
    running = tools.ping();
    QTRY_VERIFY(tools.view()
                    ->findChild<QPlainTextEdit*>("output_window")
                    ->toPlainText()
                    .contains("icmp_seq=1"));
  }
  QVERIFY(!running.isReady());

  QWidget* target = second == "whois"    ? button(tools.view(), "whois_bt")
                    : second == "update" ? controller.outlets().update_button.data()
                                         : controller.outlets().daemon_button.data();
  if (via == "mouse") {
    QVERIFY(!target->isEnabled());
    QTest::mouseClick(target, Qt::LeftButton);
    if (second == "update") QTest::keyClick(controller.outlets().hostname_field, Qt::Key_Return);
  } else if (via == "accessibility") {
    // What a screen reader's "press" does.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  } else {
    QCoro::Task<> dropped = second == "whois"    ? tools.whois()
                            : second == "update" ? controller.update()
                                                 : controller.daemon();
    QVERIFY(dropped.isReady());
  }

  commands->held.clear();
  commands->release();
  test_env::write_file(gate, "open");
  QTRY_VERIFY(running.isReady());
  QTRY_VERIFY(!ActionGate::shared().busy());
  QTest::qWait(100);  // anything queued would have run by now

  QCOMPARE(commands->ran.count(public_address_fetch_line()), fetches);
  QCOMPARE(commands->ran.count(agent_check_line(HostProfile::current())), agent_checks);
  QVERIFY2(!tools_called().contains("whois"), qPrintable(tools_called().join(' ')));
  QVERIFY(controller.outlets().update_button->isEnabled());
  QVERIFY(button(tools.view(), "whois_bt")->isEnabled());
}

void OneActionTests::unreadable_password_keeps_update_from_running_data() {
  QTest::addColumn<bool>("locked");  // else: no secret service at all
  QTest::newRow("no secret service") << false;
  QTest::newRow("locked, prompt refused") << true;
}

// The empty field is no password: Update sends nothing and leaves the background agent's
// script as it was, until the user types one.
void OneActionTests::unreadable_password_keeps_update_from_running() {
  QFETCH(bool, locked);
  const QString script = HostProfile::current().agent_script_path();
  QVERIFY(test_env::write_file(script, "curl 'https://www.duckdns.org/update?token=kept'"));
  store_.items.insert(keys::password, "kept");
  store_.available = locked;
  store_.locked = locked;
  AlertRecorder alerts;
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  ViewController controller(std::move(runner));
  controller.viewDidLoad();
  QCoro::waitFor(controller.viewDidAppear());
  if (locked) store_.unlock(/*refused=*/true);
  const QLabel* note = controller.outlets().password_note;
  QTRY_VERIFY(!note->isHidden());
  QCOMPARE(note->text(),
           QString("The password could not be read from the system's secret store. Type it to "
                   "update; until then nothing is sent and the background agent keeps its "
                   "script."));
  const QStringList before = commands->ran;
  QCoro::waitFor(controller.update());
  QCOMPARE(commands->ran, before);
  QCOMPARE(test_env::read_file(script),
           QByteArray("curl 'https://www.duckdns.org/update?token=kept'"));
  QVERIFY(alerts.shown.isEmpty());

  // Typed: that is the password now.
  QTest::keyClicks(controller.outlets().password_field, "typed");
  QVERIFY(note->isHidden());
  QCoro::waitFor(controller.update());
  QVERIFY(commands->ran.size() > before.size());
  QVERIFY(test_env::read_file(script).contains("token=typed"));
}

// An unlock prompt left open holds up neither the window nor its checks; the field stays
// empty and Update waits for the answer or for typing.
void OneActionTests::locked_store_holds_up_nothing() {
  store_.items.insert(keys::password, "from the store");
  store_.locked = true;
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  ViewController controller(std::move(runner));
  controller.viewDidLoad();
  QCoro::waitFor(controller.viewDidAppear());

  QCOMPARE(controller.outlets().real_ip->text(), kAddress);
  QCOMPARE(controller.outlets().password_field->placeholderText(),
           QString("Reading from the secret store…"));
  const QStringList before = commands->ran;
  QCoro::waitFor(controller.update());
  QCOMPARE(commands->ran, before);
  // Said only once Update is pressed: a store that answers in a moment shows no note.
  QVERIFY(!controller.outlets().password_note->isHidden());

  store_.unlock();
  QTRY_COMPARE(controller.outlets().password_field->text(), QString("from the store"));
  QVERIFY(controller.outlets().password_note->isHidden());
}

QTEST_MAIN(OneActionTests)
#include "one_action_tests.moc"
