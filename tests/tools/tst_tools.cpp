// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The tools window against real bash and the stub ping, dig and whois.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

#include "alert_recorder.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "probe/address_sources.h"
#include "probe/router_address.h"
#include "test_env.h"
#include "ui/action_gate.h"
#include "ui/tools.h"

namespace {

// Kept as plain English source text because it serves twice: compared as it stands with the
// alert's text, and handed to localized() in german_texts as the text to look up.
const char* const kUnresolvable =
    "The hostname could not be resolved. Please make sure that you input the correct address.";
// Spaces, both quotes and everything the shell would act on.
const QString kAwkwardHost =
    QStringLiteral("me & you's \"host\" $HOME; true `false` $(echo x) | cat");
// The tools are the person's own look-ups: they get the name as typed, not its ASCII form.
const QString kTypedOutsideAscii = QStringLiteral("bücher.example");
// What every tool would read as an option if it came first.
const QString kOptionLike = QStringLiteral("-V.example");

// Keeps, for every alert, what the output view showed while the alert was up.
class SnapshotRecorder : public AlertRecorder {
 public:
  // Left empty, it makes present() record an empty string. A test that wants snapshots sets it
  // after building its Tools, because the recorder is declared first and so outlives the Tools
  // that the function reads from.
  std::function<QString()> view_text;
  QStringList texts_at_alert;

  // The view is read before the base class takes the alert, so the snapshot holds what was on
  // screen when the alert came up and nothing that the action adds afterwards. Entry n of
  // texts_at_alert belongs to the nth alert presented.
  AlertResponse present(const Alert& alert) override {
    texts_at_alert << (view_text ? view_text() : QString());
    return AlertRecorder::present(alert);
  }
};

// Looks the widget up by object name and type anywhere below the window, and gives null when
// either differs. Only the layout test checks for null; the other tests use the result directly,
// so a renamed widget crashes them instead of failing a check.
QPlainTextEdit* output_of(const Tools& tools) {
  return tools.view()->findChild<QPlainTextEdit*>("output_window");
}

QString view_text(const Tools& tools) { return output_of(tools)->toPlainText(); }

QLineEdit* hostname_field_of(const Tools& tools) {
  return tools.view()->findChild<QLineEdit*>("hostname_field");
}

// QCoro::waitFor turns a local event loop until the task is done, so timers, process output and
// alerts are all handled inside this call. QFAIL leaves only this helper: with an unknown action
// name the test is marked as failed, but its remaining lines still run.
void run_action(Tools& tools, const QString& action) {
  if (action == "show_ip") return QCoro::waitFor(tools.show_ip());
  if (action == "ping") return QCoro::waitFor(tools.ping());
  if (action == "dig") return QCoro::waitFor(tools.dig());
  if (action == "whois") return QCoro::waitFor(tools.whois());
  QFAIL(qPrintable("no action " + action));
}

// What a stub prints for a command line, straight from bash.
QString printed_by(const QString& line) {
  // The child inherits this process's environment, so it works with the same host table and the
  // same gate as the window's own commands. Only standard output is returned. The wait has no
  // limit, so the line must end by itself; if bash cannot start, the result is empty.
  QProcess process;
  process.start("/bin/bash", {"-c", line});
  process.waitForFinished(-1);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The stub log as one entry per tool call: the tool's name, then its arguments.
QList<QStringList> tool_calls() {
  // Splitting on tabs keeps each argument whole, spaces included: the line "dig, tab, -q, tab,
  // resolves.test" becomes a list of three. Dropping empty parts removes the piece after the last
  // line break, and an empty log gives an empty list. This works only while no hostname in the
  // tests holds a tab or a line break.
  QList<QStringList> calls;
  const QString log =
      QString::fromUtf8(test_env::read_file(qEnvironmentVariable("QUORBIT_STUB_LOG")));
  for (const QString& line : log.split('\n', Qt::SkipEmptyParts)) calls << line.split('\t');
  return calls;
}

// Sets an environment variable for a scope.
class EnvironmentVariable {
 public:
  // Only the pointer to the name is kept, because the destructor needs it again, so the name has
  // to be a string literal or something else that outlives the object.
  EnvironmentVariable(const char* name, const QByteArray& value) : name_(name) {
    qputenv(name, value);
  }
  // The variable is removed, not set back to an earlier value, so this suits only variables that
  // have no value outside the scope.
  ~EnvironmentVariable() { qunsetenv(name_); }

 private:
  const char* name_;
};

}  // namespace

// Lets QList<RouterAnswer> be a column type in the test tables, which store their cells by
// metatype. The macro specialises a Qt template and therefore has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(RouterAnswer)

class TestTools : public QObject {
  Q_OBJECT

 public:
  // QTEST_MAIN calls initMain before it creates the QApplication, so the isolated environment is
  // in place before Qt reads any of it. Moving this to initTestCase would be too late for that.
  static void initMain() { test_env::isolate(); }

 private slots:
  // Runs once, ahead of every test and data function. That order matters, because some data
  // functions already run the stubs through printed_by to build their expected text.
  void initTestCase() {
    test_env::use_stub_tools();
    const QString hosts = test_env::home() + "/stub-hosts";
    QVERIFY(test_env::write_file(hosts,
                                 "resolves.test\t192.0.2.10\n"
                                 "resolves.test\t192.0.2.11\n"
                                 "other.test\t198.51.100.7\n"
                                 "quiet.test\t192.0.2.99\tsilent\n" +
                                     kAwkwardHost.toUtf8() + "\t203.0.113.5\n" +
                                     kTypedOutsideAscii.toUtf8() + "\t203.0.113.6\n" +
                                     kOptionLike.toUtf8() + "\t203.0.113.8\n"));
    qputenv("QUORBIT_STUB_HOSTS", hosts.toUtf8());
    qputenv("QUORBIT_STUB_LOG", (test_env::home() + "/stub-log").toUtf8());
  }

  void init() {
    // Runs before each test and again before each data row. Tests compare the whole log, so calls
    // left by an earlier row or by a data function would make them fail. The gate is set with a
    // bare qputenv in some tests and the hostname field stores what is typed, so both are cleared
    // here too.
    QFile::remove(qEnvironmentVariable("QUORBIT_STUB_LOG"));
    qunsetenv("QUORBIT_STUB_GATE");
    Defaults::standard().remove("HostnameTools");
  }

  void window_is_laid_out_for_reading_and_reaching() {
    Tools tools;
    QWidget* view = tools.view();
    QVERIFY(view);
    QVERIFY(!tools.preferred_content_size().isEmpty());
    // Compared before the window is ever shown, so the size has to be set while Tools is built and
    // not by a later layout pass.
    QCOMPARE(tools.preferred_content_size(), view->size());

    QPlainTextEdit* output = output_of(tools);
    QVERIFY(output);
    QVERIFY(output->isReadOnly());
    QCOMPARE(output->accessibleName(), QString("Output"));
    // Menlo where installed, else the system's fixed-width font. Font configuration does
    // not mark every monospaced family as fixed-pitch, so the glyph widths are compared.
    const QFontInfo font(output->font());
    // QFontInfo reports the family that was really matched. The system's fixed font may be
    // requested under an alias, so it is resolved the same way before the comparison; otherwise
    // the alias would be compared with a real family name.
    const QString expected_family =
        QFontDatabase::families().contains("Menlo")
            ? HostProfile::fixed_font_family()
            : QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    QCOMPARE(font.family(), expected_family);
    QCOMPARE(font.pointSize(), 12);
    const QFontMetrics metrics(output->font());
    QCOMPARE(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));

    QLineEdit* field = hostname_field_of(tools);
    QVERIFY(field);
    QCOMPARE(field->property("settingsKey").toString(), QString("HostnameTools"));
    QCOMPARE(field->accessibleName(), QString("Hostname"));
    // Object name and English title for each button. The title is checked as visible text and as
    // accessible name, so a change to one has to be made to the other. The loop passes the object
    // name as failure message, to tell which button was not found.
    const QList<std::pair<const char*, const char*>> buttons{{"show_ip_bt", "Show IP"},
                                                             {"ping_bt", "Ping"},
                                                             {"dig_bt", "Dig"},
                                                             {"whois_bt", "Whois"},
                                                             {"sources_bt", "Address sources"},
                                                             {"close_bt", "Close"}};
    for (const auto& [name, title] : buttons) {
      auto* button = view->findChild<QPushButton*>(name);
      QVERIFY2(button, name);
      QCOMPARE(button->text(), QString(title));
      QCOMPARE(button->accessibleName(), QString(title));
    }
  }

  void hostname_field_shows_and_stores_its_setting() {
    // Stored before Tools is built, so the text found in the field can only have come from the
    // setting.
    Defaults::standard().set_string("HostnameTools", "stored.test");
    Tools tools;
    QLineEdit* field = hostname_field_of(tools);
    QCOMPARE(field->text(), QString("stored.test"));
    // Without this the typed text would follow the stored one and give "stored.testtyped.test".
    // The keys go in as real key events, and neither Return nor a change of focus follows, so the
    // setting has to be written while typing.
    field->clear();
    QTest::keyClicks(field, "typed.test");
    QCOMPARE(Defaults::standard().string("HostnameTools"), std::optional<QString>("typed.test"));
  }

  void close_button_closes_the_window() {
    Tools tools;
    // A QPointer, because closing may either hide the window or delete it. The pointer turns null
    // in the second case, and the last check accepts both outcomes.
    QPointer<QWidget> view = tools.view();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->findChild<QPushButton*>("close_bt")->click();
    QTRY_VERIFY(!view || !view->isVisible());
  }

  void resolvable_host_shows_header_and_addresses_only() {
    SnapshotRecorder alerts;
    Tools tools;
    // Puts text in the view that a successful lookup has to remove: the comparison below covers
    // the whole view, so a leftover "earlier output" would fail it. The echo is not a stub and
    // leaves nothing in the log.
    QCoro::waitFor(tools.run_command("echo earlier output"));
    hostname_field_of(tools)->setText("resolves.test");
    QCoro::waitFor(tools.show_ip());

    QCOMPARE(view_text(tools), QString("The IP address of resolves.test is:\n\n"
                                       "192.0.2.10\n192.0.2.11\n"));
    QVERIFY(alerts.shown.isEmpty());
    // Every lookup is two steps: one single ping to see whether the name resolves, then the
    // action's own command. Here the second is the short form of dig, whose lines are placed under
    // the header.
    const QList<QStringList> expected{{"ping", "-c", "1", "--", "resolves.test"},
                                      {"dig", "+short", "-q", "resolves.test"}};
    QCOMPARE(tool_calls(), expected);
  }

  void resolvable_host_shows_the_action_output_only_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("command");
    QTest::newRow("ping") << "ping"
                          << "resolves.test"
                          << "ping -c 2 resolves.test";
    QTest::newRow("dig") << "dig"
                         << "resolves.test"
                         << "dig resolves.test";
    QTest::newRow("whois") << "whois"
                           << "other.test"
                           << "whois other.test";
    // Resolves, but no echo reply ever comes: the check still passes.
    QTest::newRow("ping, no answer") << "ping"
                                     << "quiet.test"
                                     << "ping -c 2 quiet.test";
    QTest::newRow("dig, no answer to ping") << "dig"
                                            << "quiet.test"
                                            << "dig quiet.test";
  }
  void resolvable_host_shows_the_action_output_only() {
    QFETCH(QString, action);
    QFETCH(QString, host);
    QFETCH(QString, command);
    AlertRecorder alerts;
    Tools tools;
    hostname_field_of(tools)->setText(host);
    run_action(tools, action);

    // The expected text comes from the plain command, while the window adds "--" or "-q" before
    // the name. The comparison therefore also shows that these additions change nothing in the
    // output.
    const QString expected = printed_by(command);
    // An empty expectation would let the test pass with a view that shows nothing, for instance
    // when the stub could not be run.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(view_text(tools), expected);
    QVERIFY(alerts.shown.isEmpty());
  }

  void two_lookups_leave_only_the_second() {
    AlertRecorder alerts;
    Tools tools;
    hostname_field_of(tools)->setText("resolves.test");
    QCoro::waitFor(tools.show_ip());
    hostname_field_of(tools)->setText("other.test");
    QCoro::waitFor(tools.dig());
    // Equality with the second command's output alone shows that a successful lookup replaces the
    // view. A failed one appends, as unresolvable_host_warns_and_appends checks.
    QCOMPARE(view_text(tools), printed_by("dig other.test"));
    QVERIFY(alerts.shown.isEmpty());
  }

  void unresolvable_host_warns_and_appends_data() {
    // The column holds what each action adds after the alert has been answered. The action goes on
    // although the name did not resolve: show_ip adds its header with no address below it, dig and
    // whois add whatever they print for the name, and ping adds nothing.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("appended");
    QTest::newRow("show_ip") << "show_ip"
                             << "The IP address of nowhere.test is:\n\n";
    QTest::newRow("ping") << "ping"
                          << "";
    QTest::newRow("dig") << "dig" << printed_by("dig nowhere.test");
    QTest::newRow("whois") << "whois" << printed_by("whois nowhere.test");
  }
  void unresolvable_host_warns_and_appends() {
    QFETCH(QString, action);
    QFETCH(QString, appended);
    SnapshotRecorder alerts;
    Tools tools;
    alerts.view_text = [&] { return view_text(tools); };
    // A lookup that works fills the view first, so there is earlier text that the failing one must
    // keep.
    hostname_field_of(tools)->setText("resolves.test");
    QCoro::waitFor(tools.show_ip());
    const QString earlier = view_text(tools);

    hostname_field_of(tools)->setText("nowhere.test");
    run_action(tools, action);

    QCOMPARE(alerts.shown.size(), 1);
    QCOMPARE(alerts.shown[0].informative, QString(kUnresolvable));
    QCOMPARE(alerts.shown[0].message, QString("Uh Oh! An error has occured."));
    QCOMPARE(alerts.shown[0].icon_name, QString("AppLogo"));
    QCOMPARE(alerts.shown[0].buttons, QStringList{"I understand"});
    QCOMPARE(alerts.texts_at_alert, QStringList{earlier + "\n"});
    QCOMPARE(view_text(tools), earlier + "\n" + appended);
  }

  void empty_hostname_asks_for_one_data() {
    QTest::addColumn<QString>("action");
    for (const char* action : {"show_ip", "ping", "dig", "whois"}) QTest::newRow(action) << action;
  }
  void empty_hostname_asks_for_one() {
    QFETCH(QString, action);
    SnapshotRecorder alerts;
    Tools tools;
    alerts.view_text = [&] { return view_text(tools); };
    QCoro::waitFor(tools.run_command("echo earlier output"));
    hostname_field_of(tools)->setText("");
    run_action(tools, action);

    // One alert only: the empty name is caught before the resolving check, so the "could not be
    // resolved" alert does not follow. Unlike that case, no line break is added to the view
    // either.
    QCOMPARE(alerts.shown.size(), 1);
    QCOMPARE(alerts.shown[0].informative, QString("Type a hostname first."));
    // No tool runs for an empty name, and the view keeps what it showed.
    QCOMPARE(tool_calls(), QList<QStringList>{});
    QCOMPARE(view_text(tools), QString("earlier output\n"));
  }

  void hostname_reaches_each_tool_as_one_argument_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("hostname");
    QTest::addColumn<QStringList>("call");
    QTest::addColumn<QString>("shown");  // the view afterwards, for show_ip
    const QString awkward_shown = "The IP address of " + kAwkwardHost + " is:\n\n203.0.113.5\n";
    // The two ways of guarding a name differ by tool. ping and whois take "--" as the end of their
    // options, while dig is given the name as the value of -q. Both keep a name such as
    // "-V.example" from being read as an option.
    QTest::newRow("show_ip") << "show_ip" << kAwkwardHost
                             << QStringList{"dig", "+short", "-q", kAwkwardHost} << awkward_shown;
    QTest::newRow("ping") << "ping" << kAwkwardHost
                          << QStringList{"ping", "-c", "2", "--", kAwkwardHost} << "";
    QTest::newRow("dig") << "dig" << kAwkwardHost << QStringList{"dig", "-q", kAwkwardHost} << "";
    QTest::newRow("whois") << "whois" << kAwkwardHost << QStringList{"whois", "--", kAwkwardHost}
                           << "";
    QTest::newRow("show_ip, name outside ASCII")
        << "show_ip" << kTypedOutsideAscii
        << QStringList{"dig", "+short", "-q", QStringLiteral("bücher.example")}
        << QStringLiteral("The IP address of bücher.example is:\n\n203.0.113.6\n");
    QTest::newRow("whois, name outside ASCII")
        << "whois" << kTypedOutsideAscii
        << QStringList{"whois", "--", QStringLiteral("bücher.example")} << "";
    // A name that begins with "-" is the name each tool looks up, never one of its options:
    // the stubs refuse an unknown option as the real tools do.
    for (const auto& [action, call] :
         {std::pair{"show_ip", QStringList{"dig", "+short", "-q", kOptionLike}},
          std::pair{"ping", QStringList{"ping", "-c", "2", "--", kOptionLike}},
          std::pair{"dig", QStringList{"dig", "-q", kOptionLike}},
          std::pair{"whois", QStringList{"whois", "--", kOptionLike}}})
      QTest::addRow("%s, a name that begins with a hyphen", action)
          << action << kOptionLike << call
          << "The IP address of " + kOptionLike + " is:\n\n203.0.113.8\n";
  }
  void hostname_reaches_each_tool_as_one_argument() {
    QFETCH(QString, action);
    QFETCH(QString, hostname);
    QFETCH(QStringList, call);
    QFETCH(QString, shown);
    AlertRecorder alerts;
    Tools tools;
    hostname_field_of(tools)->setText(hostname);
    run_action(tools, action);

    // The name must come back as one list element in both calls. Had the shell acted on it, the
    // first call would have ended at "me", since an unquoted "&" ends a command. The list also
    // fixes the order: check first, then the action.
    const QList<QStringList> expected{QStringList{"ping", "-c", "1", "--", hostname}, call};
    QCOMPARE(tool_calls(), expected);
    // The stub knows the name exactly as typed, so the check passed.
    QVERIFY(alerts.shown.isEmpty());
    if (action == "show_ip") QCOMPARE(view_text(tools), shown);
  }

  void output_shows_while_the_command_runs() {
    AlertRecorder alerts;
    Tools tools;
    tools.view()->show();
    hostname_field_of(tools)->setText("resolves.test");
    // The stub's second echo reply waits for this file, which appears only once the first
    // reply of the action's own ping is in the view: were output shown only at the end,
    // the stub would give up waiting and the view would never show the first reply alone.
    const QString gate = test_env::home() + "/ping-gate";
    QFile::remove(gate);
    qputenv("QUORBIT_STUB_GATE", gate.toUtf8());

    bool first_reply_alone = false;
    bool busy_while_running = false;
    QTimer watch;
    watch.setInterval(5);
    // Runs from the event loop inside waitFor below. It captures locals by reference, which holds
    // because the timer is declared after them and so is destroyed first.
    connect(&watch, &QTimer::timeout, [&] {
      // Two reasons to leave early: the gate is already open and the findings must not be
      // overwritten, or so far only the check's "-c 1" ping has been logged, whose reply is not
      // the one to look for.
      if (QFile::exists(gate) ||
          !tool_calls().contains(QStringList{"ping", "-c", "2", "--", "resolves.test"}))
        return;
      const QString text = view_text(tools);
      if (!text.contains("icmp_seq=1")) return;
      first_reply_alone = !text.contains("icmp_seq=2");
      // Null when no override cursor is set, so the shape is read only after that test.
      const QCursor* cursor = QGuiApplication::overrideCursor();
      busy_while_running = cursor && cursor->shape() == Qt::BusyCursor;
      // Comes last on purpose. Once the file exists the stub may print its second reply, and then
      // neither "first reply alone" nor the busy cursor could be observed reliably.
      test_env::write_file(gate, "open");
    });
    watch.start();
    QCoro::waitFor(tools.ping());
    watch.stop();

    // Shows that the watcher got as far as opening the gate. Without it, a first reply that never
    // appeared would be reported only through the two flags below.
    QVERIFY(QFile::exists(gate));
    QVERIFY(first_reply_alone);
    QVERIFY(busy_while_running);
    QVERIFY(!QGuiApplication::overrideCursor());
    // The gate variable is still set here, but the file exists by now, so this comparison run does
    // not have to wait for it.
    QCOMPARE(view_text(tools), printed_by("ping -c 2 resolves.test"));
  }

  void view_follows_the_end_of_long_output() {
    Tools tools;
    tools.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(tools.view()));
    // The 3000 lines are far more than the window can hold, so there has to be a scroll range. The
    // check on maximum() guards the next one, which would hold trivially with both values at 0.
    const RunResult result = QCoro::waitFor(tools.run_command("seq 1 3000"));
    QScrollBar* scroll_bar = output_of(tools)->verticalScrollBar();
    QVERIFY(scroll_bar->maximum() > 0);
    QCOMPARE(scroll_bar->value(), scroll_bar->maximum());
    QCOMPARE(view_text(tools), result.output);
  }

  void line_break_split_between_pieces_stays_one_break() {
    Tools tools;
    // The pauses make the output arrive as "a\r", then "\nb\r\nc\r", then "d\n". The first "\r"
    // belongs to the "\n" that opens the next piece and must give one break, not two. The "\r"
    // after c is followed by d, so it is a break by itself. The result keeps the raw characters;
    // only the view turns each break into "\n".
    const RunResult result = QCoro::waitFor(tools.run_command(
        "printf 'a\\r'; sleep 0.3; printf '\\nb\\r\\nc\\r'; sleep 0.3; printf 'd\\n'"));
    QCOMPARE(result.output, QString("a\r\nb\r\nc\rd\n"));
    QCOMPARE(view_text(tools), QString("a\nb\nc\nd\n"));
    // Here the output ends on a "\r" with no further piece to show whether a "\n" belongs to it.
    // The break must still appear, and the text is appended to what the first command left.
    QCoro::waitFor(tools.run_command("printf 'e\\r'"));
    QCOMPARE(view_text(tools), QString("a\nb\nc\nd\ne\n"));
  }

  // Stop ends a ping that never ends, at once and with everything it started; the window
  // takes the next lookup.
  void stop_ends_a_lookup_that_never_ends() {
    AlertRecorder alerts;
    Tools tools;
    tools.view()->show();
    hostname_field_of(tools)->setText("resolves.test");
    // The path is never created, so the stub stays between its first and second reply for as long
    // as the test needs it.
    qputenv("QUORBIT_STUB_GATE", (test_env::home() + "/never").toUtf8());
    auto* stop = tools.view()->findChild<QPushButton*>("stop_bt");
    QVERIFY(stop && !stop->isEnabled());

    // The task is kept and not waited for, so the test can go on and press Stop while the ping
    // runs. The QTRY checks turn the event loop that carries it forward.
    auto ping = tools.ping();
    QTRY_VERIFY(view_text(tools).contains("icmp_seq=1"));
    // Seen while it runs, so its absence below means it ended.
    QVERIFY(!test_env::own_command_lines_holding("bin/ping").isEmpty());
    QVERIFY(stop->isEnabled());
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY(ping.isReady());
    // The two seconds separate a real stop from a lookup that ended only because the stub gave up
    // waiting.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!stop->isEnabled());
    QVERIFY(tools.view()->findChild<QPushButton*>("dig_bt")->isEnabled());
    // Checked once and without retrying: when the task reports itself done, the ping process must
    // already be gone, not merely have been told to end.
    QCOMPARE(test_env::own_command_lines_holding("bin/ping"), QStringList());
    QVERIFY(alerts.shown.isEmpty());
    QVERIFY(!view_text(tools).contains("icmp_seq=2"));
  }

  // Closing the window while a ping waits for ever ends the ping at once; the window and
  // its controller go away once the lookup has wound up, with no alert.
  void window_closed_during_a_lookup_stops_it() {
    AlertRecorder alerts;
    // Owned the way the app owns it: the controller lives as long as its window.
    QPointer<Tools> tools = new Tools;
    // destroyed is emitted from inside the window's destructor, so the controller is deleted by
    // the event loop afterwards, not in the middle of that call.
    connect(tools->view(), &QObject::destroyed, tools.data(), &QObject::deleteLater);
    QPointer<QWidget> view = tools->view();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    hostname_field_of(*tools)->setText("resolves.test");
    // The second echo reply waits for a file that never comes.
    qputenv("QUORBIT_STUB_GATE", (test_env::home() + "/never").toUtf8());

    auto ping = tools->ping();
    QTRY_VERIFY(view_text(*tools).contains("icmp_seq=1"));
    QVERIFY(!test_env::own_command_lines_holding("bin/ping").isEmpty());
    QElapsedTimer timer;
    timer.start();
    view->close();  // as the window manager's close button does
    // The task object belongs to the test, so it can still be asked after the window has closed.
    // The window and controller are checked only after it, because they may stay until the lookup
    // has wound up.
    QTRY_VERIFY(ping.isReady());
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QTRY_VERIFY(!view && !tools);
    // The stand-in ping itself is gone, not only the bash that started it.
    QCOMPARE(test_env::own_command_lines_holding("bin/ping"), QStringList());
    QVERIFY(alerts.shown.isEmpty());
  }

  // The sources' answers appear as they come: the first answer is on screen while the
  // second source still hangs; then the one asked in its place, and the verdict.
  void address_sources_show_each_answer_live() {
    const QString hosts = qEnvironmentVariable("QUORBIT_STUB_HOSTS");
    // The host table is shared by all tests, so its bytes are kept and written back by the guard
    // below, also when a check returns early.
    const QByteArray kept = test_env::read_file(hosts);
    QVERIFY(test_env::write_file(hosts, kept + "myip.opendns.com\t-\thang\n"));
    const auto restore = qScopeGuard([&] { test_env::write_file(hosts, kept); });
    EnvironmentVariable curl_args("QUORBIT_CURL_ARGS", "/dev/null");
    EnvironmentVariable curl_reply("QUORBIT_CURL_REPLY", "203.0.113.7");
    SnapshotRecorder alerts;
    Tools tools;
    auto lookup = tools.address_sources();

    // The three seconds are deliberately shorter than the four that a source is given: if the
    // answers were shown only once the whole pair had ended, this would run out.
    QTRY_VERIFY_WITH_TIMEOUT(view_text(tools).contains("https://ifconfig.me/ip: 203.0.113.7"),
                             3000);
    QVERIFY(!lookup.isReady());
    QVERIFY(!view_text(tools).contains("Trusted"));
    // Leaves room for the hanging source's full four seconds and for the source that is asked in
    // its place.
    QTRY_VERIFY_WITH_TIMEOUT(lookup.isReady(), 12000);

    QString text = view_text(tools);
    text.replace(QRegularExpression("\\(\\d+ ms\\)"), "(… ms)");
    // (The test's machine has no router: test_env.)
    QCOMPARE(text, QString("No default gateway: there is no router to ask.\n"
                           "https://ifconfig.me/ip: asking…\n"
                           "dig myip.opendns.com A @resolver1.opendns.com: asking…\n"
                           "https://ifconfig.me/ip: 203.0.113.7 (… ms)\n"
                           "dig myip.opendns.com A @resolver1.opendns.com: no answer within 4 s, "
                           "passed over\n"
                           "https://api.ipify.org: asking…\n"
                           "https://api.ipify.org: 203.0.113.7 (… ms)\n"
                           "\n"
                           "Trusted address: 203.0.113.7, confirmed by two sources.\n"));
    QVERIFY(alerts.shown.isEmpty());
  }

  // The router's answers come first, each with its time; a usable address of the router
  // needs one source that agrees, and a shared or private one is said at the end.
  void address_sources_show_the_router_data() {
    QTest::addColumn<QList<RouterAnswer>>("router");
    QTest::addColumn<QStringList>("lines");  // sorted: two sources at a time end in any order
    const auto answer = [](RouterAnswer::Protocol protocol, const QString& text,
                           AnswerVerdict verdict, int milliseconds) {
      RouterAnswer made;
      made.protocol = protocol;
      made.text = text;
      made.verdict = verdict;
      made.milliseconds = milliseconds;
      return made;
    };
    // No address came back in either of the next two answers, and both carry the verdict NoAnswer.
    // The extra field decides the wording: refused gives "does not take such questions", while a
    // code of 3 gives "no address, result code 3".
    RouterAnswer refused = answer(RouterAnswer::Protocol::Upnp, "", AnswerVerdict::NoAnswer, 2);
    refused.refused = true;
    RouterAnswer failure = answer(RouterAnswer::Protocol::NatPmp, "", AnswerVerdict::NoAnswer, 3);
    failure.code = 3;
    const RouterAnswer late =
        answer(RouterAnswer::Protocol::Upnp, "", AnswerVerdict::TimedOut, 1000);
    // The two protocols name the same address but count as one voice, the router's. One agreeing
    // source completes the pair, so no second source is asked. Of the two empty strings, one is
    // the blank line above the verdict and the other is what split leaves after the final line
    // break.
    QTest::newRow("the router and one source")
        << QList<RouterAnswer>{answer(RouterAnswer::Protocol::NatPmp, "203.0.113.7",
                                      AnswerVerdict::Usable, 4),
                               answer(RouterAnswer::Protocol::Upnp, "203.0.113.7",
                                      AnswerVerdict::Usable, 61)}
        << QStringList{"",
                       "",
                       "The router 192.0.2.1 by NAT-PMP: 203.0.113.7 (… ms)",
                       "The router 192.0.2.1 by UPnP: 203.0.113.7 (… ms)",
                       "Trusted address: 203.0.113.7, confirmed by the router and one source.",
                       "https://ifconfig.me/ip: 203.0.113.7 (… ms)",
                       "https://ifconfig.me/ip: asking…"};
    QTest::newRow("behind carrier-grade NAT")
        << QList<RouterAnswer>{answer(RouterAnswer::Protocol::NatPmp, "100.64.1.2",
                                      AnswerVerdict::Shared, 4),
                               refused}
        << QStringList{
               "",
               "",
               "",
               "The router 192.0.2.1 by NAT-PMP: 100.64.1.2 is a shared address (carrier-grade "
               "NAT), passed over (… ms)",
               "The router 192.0.2.1 by UPnP: the router does not take such questions (… ms)",
               "The router names 100.64.1.2 as its external address, from the range internet "
               "providers share among their customers (100.64.0.0/10): the router itself is "
               "behind carrier-grade NAT, so this line shares its IPv4 address with other "
               "customers. The hostname can point here, but connections from outside will not "
               "arrive.",
               "Trusted address: 203.0.113.7, confirmed by two sources.",
               "dig myip.opendns.com A @resolver1.opendns.com: asking…",
               "dig myip.opendns.com A @resolver1.opendns.com: no answer, passed over (… ms)",
               "https://api.ipify.org: 203.0.113.7 (… ms)",
               "https://api.ipify.org: asking…",
               "https://ifconfig.me/ip: 203.0.113.7 (… ms)",
               "https://ifconfig.me/ip: asking…"};
    QTest::newRow("a private external address, told by UPnP")
        << QList<RouterAnswer>{failure, answer(RouterAnswer::Protocol::Upnp, "10.1.2.3",
                                               AnswerVerdict::Private, 70)}
        << QStringList{
               "",
               "",
               "",
               "The router 192.0.2.1 by NAT-PMP: no address, result code 3 (… ms)",
               "The router 192.0.2.1 by UPnP: 10.1.2.3 is a private address, passed over (… ms)",
               "The router names a private address, 10.1.2.3, as its external address: another "
               "router likely stands between it and the internet, and connections from outside "
               "arrive only if that one passes them on too. (Some providers hand out a private "
               "address and map a public one to it one to one; then they arrive.)",
               "Trusted address: 203.0.113.7, confirmed by two sources.",
               "dig myip.opendns.com A @resolver1.opendns.com: asking…",
               "dig myip.opendns.com A @resolver1.opendns.com: no answer, passed over (… ms)",
               "https://api.ipify.org: 203.0.113.7 (… ms)",
               "https://api.ipify.org: asking…",
               "https://ifconfig.me/ip: 203.0.113.7 (… ms)",
               "https://ifconfig.me/ip: asking…"};
    // A timeout is worded with its limit and not with a measured time, so these lines have no "(…
    // ms)". The router named no address, so no explanation follows and there are only two empty
    // strings.
    QTest::newRow("a router that does not answer")
        << QList<RouterAnswer>{answer(RouterAnswer::Protocol::NatPmp, "", AnswerVerdict::TimedOut,
                                      1000),
                               late}
        << QStringList{
               "",
               "",
               "The router 192.0.2.1 by NAT-PMP: no answer within 1 s, passed over",
               "The router 192.0.2.1 by UPnP: no answer within 1 s, passed over",
               "Trusted address: 203.0.113.7, confirmed by two sources.",
               "dig myip.opendns.com A @resolver1.opendns.com: asking…",
               "dig myip.opendns.com A @resolver1.opendns.com: no answer, passed over (… ms)",
               "https://api.ipify.org: 203.0.113.7 (… ms)",
               "https://api.ipify.org: asking…",
               "https://ifconfig.me/ip: 203.0.113.7 (… ms)",
               "https://ifconfig.me/ip: asking…"};
  }

  void address_sources_show_the_router() {
    QFETCH(QList<RouterAnswer>, router);
    QFETCH(QStringList, lines);
    RouterReport report;
    report.gateway = QStringLiteral("192.0.2.1");
    report.answers = router;
    // The call returns the query that was installed before, and the guard below puts it back. The
    // lambda holds its own copy of the report. The guard is declared before Tools, so the window
    // is gone by the time the query changes back.
    const RouterQuery none =
        replace_router_query([report]() -> QCoro::Task<RouterReport> { co_return report; });
    const auto restore = qScopeGuard([none] { replace_router_query(none); });
    EnvironmentVariable curl_args("QUORBIT_CURL_ARGS", "/dev/null");
    EnvironmentVariable curl_reply("QUORBIT_CURL_REPLY", "203.0.113.7");
    Tools tools;
    QCoro::waitFor(tools.address_sources());

    QStringList shown = view_text(tools).split('\n');
    // The times differ from run to run, so they are masked before the lines are sorted and
    // compared with a list that was sorted in its masked form.
    for (QString& line : shown) line.replace(QRegularExpression("\\(\\d+ ms\\)"), "(… ms)");
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, lines);
  }

  // An answer whose bytes are no UTF-8 text, or whose shown part would end inside a
  // character, is still shown, in ASCII, with the other sources' answers after it.
  void address_sources_show_answers_whatever_their_bytes() {
    EnvironmentVariable curl_args("QUORBIT_CURL_ARGS", "/dev/null");
    // The 59 letters put the first byte of the two-byte "ü" at position 60, and the 0xff after it
    // can never occur in UTF-8. The space after \xff is needed in the source, since a hex escape
    // would otherwise go on into the digits of the address.
    EnvironmentVariable curl_reply("QUORBIT_CURL_REPLY",
                                   QByteArray(59, 'x') + "\xc3\xbc\xff 203.0.113.7");
    SnapshotRecorder alerts;
    Tools tools;
    auto lookup = tools.address_sources();
    QTRY_VERIFY_WITH_TIMEOUT(lookup.isReady(), 30000);

    QString text = view_text(tools);
    text.replace(QRegularExpression("\\(\\d+ ms\\)"), "(… ms)");
    // What is left to show is the 59 letters and one "?" for the character that was cut. The
    // address further along in the reply does not rescue the answer: the whole reply has to be one
    // address.
    const QString shown = QString(59, 'x') + '?';
    // Both are asked over https and get the same reply, so finding the second line shows that the
    // first odd answer did not end the lookup.
    for (const char* source : {"https://ifconfig.me/ip", "https://api.ipify.org"})
      QVERIFY2(
          text.contains(QString::fromUtf8(source) + QStringLiteral(": the answer \u201c") + shown +
                        QStringLiteral("\u201d is not one IPv4 address, passed over "
                                       "(… ms)\n")),
          qPrintable(text));
    QVERIFY2(!text.contains("Error decoding data"), qPrintable(text));
  }

  // Why each source was passed over, in German too, and the shared line of this machine.
  void address_sources_say_why_in_german() {
    // Installed before Tools is built, because the button titles are checked right after
    // construction.
    QVERIFY(install_translations(QLocale(QLocale::German, QLocale::Germany)));
    const auto restore = qScopeGuard([] { remove_translations(); });
    const QString hosts = qEnvironmentVariable("QUORBIT_STUB_HOSTS");
    const QByteArray kept = test_env::read_file(hosts);
    // Three different reasons to pass over a dig source: a shared address, a failing command (the
    // stub's "unreachable" shows up as exit status 9) and a private address. The page set as curl
    // reply below adds a fourth, a reply that is no address.
    QVERIFY(test_env::write_file(hosts, kept + "myip.opendns.com\t100.64.1.2\n"
                                               "whoami.cloudflare\t-\tunreachable\n"
                                               "o-o.myaddr.l.google.com\t10.0.0.1\n"));
    const auto restore_hosts = qScopeGuard([&] { test_env::write_file(hosts, kept); });
    EnvironmentVariable curl_args("QUORBIT_CURL_ARGS", "/dev/null");
    EnvironmentVariable curl_reply("QUORBIT_CURL_REPLY", "<html>busy</html>");
    const LocalAddresses none = replace_local_addresses([] { return QStringList{"100.80.0.1"}; });
    const auto restore_interfaces = qScopeGuard([none] { replace_local_addresses(none); });
    Tools tools;
    QCOMPARE(tools.view()->findChild<QPushButton*>("sources_bt")->text(), QString("Adressquellen"));
    QCoro::waitFor(tools.address_sources());

    QStringList lines = view_text(tools).split('\n');
    for (QString& line : lines) line.replace(QRegularExpression("\\(\\d+ ms\\)"), "(… ms)");
    // Two sources at a time: the order within a pair depends on which ends first.
    std::sort(lines.begin(), lines.end());
    // No source gives a usable address, so all six are asked and each has two lines, "asked" and
    // the reason. The three empty strings are the blank lines above the two closing statements and
    // the rest after the final line break.
    QStringList expected{
        "",
        "",
        "",
        "Diese Leitung teilt ihre IPv4-Adresse mit anderen Kunden des Internetanbieters "
        "(Carrier-Grade-NAT). Der Hostname kann hierher zeigen, aber Verbindungen von außen "
        "kommen nicht an.",
        "Keiner Adresse wird vertraut: keine Quelle gab eine brauchbare Antwort.",
        "Kein Standard-Gateway: Es gibt keinen Router, den man fragen könnte.",
        "dig myip.opendns.com A @resolver1.opendns.com: 100.64.1.2 ist eine geteilte Adresse "
        "(Carrier-Grade-NAT), übergangen (… ms)",
        "dig myip.opendns.com A @resolver1.opendns.com: wird gefragt …",
        "dig o-o.myaddr.l.google.com TXT @ns1.google.com: 10.0.0.1 ist eine private Adresse, "
        "übergangen (… ms)",
        "dig o-o.myaddr.l.google.com TXT @ns1.google.com: wird gefragt …",
        "dig whoami.cloudflare TXT CH @1.1.1.1: mit Exit-Status 9 gescheitert, übergangen (… ms)",
        "dig whoami.cloudflare TXT CH @1.1.1.1: wird gefragt …",
        "https://api.ipify.org: die Antwort „<html>busy</html>“ ist nicht genau eine "
        "IPv4-Adresse, übergangen (… ms)",
        "https://api.ipify.org: wird gefragt …",
        "https://ifconfig.me/ip: die Antwort „<html>busy</html>“ ist nicht genau eine "
        "IPv4-Adresse, übergangen (… ms)",
        "https://ifconfig.me/ip: wird gefragt …",
        "https://ipv4.icanhazip.com: die Antwort „<html>busy</html>“ ist nicht genau eine "
        "IPv4-Adresse, übergangen (… ms)",
        "https://ipv4.icanhazip.com: wird gefragt …",
    };
    // Sorted by the same comparison as the shown lines, so the order in which they are written
    // above does not matter, nor does where umlauts and quotation marks sort.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(lines, expected);
  }

  // The window is closed while its "could not be resolved" alert is up (a quit closes
  // the alert the same way): the lookup that would follow the alert never starts, and the
  // window goes as soon as the alert does.
  void window_closed_during_the_alert_runs_nothing_after_it() {
    class CloseDuringAlert : public AlertRecorder {
     public:
      // A QPointer set only once the window exists; it turns null if the window goes first, which
      // the test before close() relies on.
      QPointer<QWidget> window;
      AlertResponse present(const Alert& alert) override {
        // Closes the window before the alert is answered, so the lookup resumes from the alert
        // with its window already closed.
        if (window) window->close();
        return AlertRecorder::present(alert);
      }
    } alerts;
    QPointer<Tools> tools = new Tools;
    connect(tools->view(), &QObject::destroyed, tools.data(), &QObject::deleteLater);
    QPointer<QWidget> view = tools->view();
    alerts.window = view;
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    hostname_field_of(*tools)->setText("nowhere.test");

    QElapsedTimer timer;
    timer.start();
    auto whois = tools->whois();
    QTRY_VERIFY_WITH_TIMEOUT(whois.isReady(), 5000);
    QTRY_VERIFY(!view && !tools);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(alerts.shown.size(), 1);
    QCOMPARE(alerts.shown[0].informative, QString(kUnresolvable));
    // Only the resolving check is in the log. A whois entry after it would mean that the lookup
    // went on after its window was closed.
    const QList<QStringList> expected{{"ping", "-c", "1", "--", "nowhere.test"}};
    QCOMPARE(tool_calls(), expected);
    // The shared gate outlives this window. Were it still held, later actions would find it busy
    // although nothing runs.
    QVERIFY(!ActionGate::shared().busy());
  }

  void german_texts() {
    QVERIFY(install_translations(QLocale(QLocale::German, QLocale::Germany)));
    const auto restore = qScopeGuard([] { remove_translations(); });
    SnapshotRecorder alerts;
    Tools tools;
    QCOMPARE(tools.view()->findChild<QPushButton*>("show_ip_bt")->text(), QString("IP anzeigen"));
    QCOMPARE(tools.view()->findChild<QPushButton*>("close_bt")->accessibleName(),
             QString("Schließen"));
    QCOMPARE(tools.view()->windowTitle(), QString("Netzwerk-Werkzeuge"));

    hostname_field_of(tools)->setText("resolves.test");
    QCoro::waitFor(tools.show_ip());
    QCOMPARE(view_text(tools), QString("Die IP-Adresse von resolves.test lautet:\n\n"
                                       "192.0.2.10\n192.0.2.11\n"));
    hostname_field_of(tools)->setText("nowhere.test");
    QCoro::waitFor(tools.whois());
    QCOMPARE(alerts.shown.size(), 1);
    QCOMPARE(alerts.shown[0].informative, localized(kUnresolvable));
    // The comparison above would also pass if both sides had stayed English. The fixed German
    // beginning shows that a translation was really applied.
    QVERIFY(alerts.shown[0].informative.startsWith("Der Hostname"));
  }
};

// QTEST_MAIN creates the application and runs every private slot that is a test. The class with
// Q_OBJECT is defined in this .cpp, so the output of moc has to be included below it or the link
// fails.
QTEST_MAIN(TestTools)
#include "tst_tools.moc"
