// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent button's install and removal through real bash, with stand-ins for launchctl,
// PlistBuddy and systemctl that keep a loaded/not-loaded state; the shipped agent files.
#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <limits>
#include <memory>

#include "agent/agent_installer.h"
#include "agent/agent_lines.h"
#include "exec/command_runner.h"
#include "platform/host_profile.h"
#include "probe/status_probes.h"
#include "test_env.h"

using Os = HostProfile::Os;
// Lets the enum travel through QVariant, which addColumn<Os> and QFETCH(Os, os) need. It
// specialises a Qt template, so it has to stand at global scope, before the unnamed namespace.
Q_DECLARE_METATYPE(HostProfile::Os)

namespace {

// Written out here rather than read from HostProfile, so that a label changed in the profile or in
// the shipped plist shows up as a failed comparison.
const QString kLabel = QStringLiteral("de.velmora.quorbit");
// Spaces, letters outside ASCII, a percent sign, a quote and shell syntax in one name.
const QString kOddName = QStringLiteral("Dyn DNS Ärger 100% it's $(echo x) `y`");

// The real runner, with a record of the lines it was handed.
class RecordingRunner : public CommandRunner {
 public:
  bool running() const override { return runner_.running(); }
  // Shell lines in the order they were handed over, the loaded/not-loaded check among them.
  // Nothing clears the list, so a test that presses twice takes its size in between and counts
  // from there.
  QStringList ran;

 protected:
  // The line is recorded before it runs, so a step that fails is still the last entry;
  // failed_step_is_reported compares outcome.step with exactly that entry.
  QCoro::Task<RunResult> execute(QString line, std::chrono::milliseconds deadline) override {
    ran << line;
    return runner_.run(line, deadline);
  }
  // The process belongs to runner_, not to this wrapper, so ending a run has to be passed on to
  // it.
  void end_run() override { runner_.stop(); }

 private:
  CapturingRunner runner_;
};

// The build folder is joined to the path as adjacent string literals, so QUORBIT_BUILD_DIR must be
// a quoted literal and not an expression.
QString staged(const QString& relative) {
  return QStringLiteral(QUORBIT_BUILD_DIR "/share/quorbit/") + relative;
}

QString shipped_text(const QString& relative) {
  return QString::fromUtf8(test_env::read_file(staged(relative)));
}

// The shipped files as they should look once installed with this interval and this line
// (macOS: the agent executable's path) starting the agent, and (Linux) this one starting
// the watcher.
QStringList expected_installed(Os os, qint64 seconds, const QString& runner,
                               const QString& watcher = QString()) {
  const QString number = QString::number(seconds);
  if (os == Os::MacOS) {
    // The pattern rewrites every integer element in the plist, so the expectation holds while the
    // start interval is the one integer in it.
    QString plist = shipped_text("plist/de.velmora.quorbit.plist");
    plist.replace(QRegularExpression("<integer>[0-9]+</integer>"),
                  "<integer>" + number + "</integer>");
    // The path lands inside XML, so characters such as & must appear escaped (as &amp;). If the
    // shipped path changed, this replace would match nothing; shipped_plist_has_the_keys_relied_on
    // pins that path.
    plist.replace("<string>/Applications/Quorbit.app/Contents/MacOS/quorbit-agent</string>",
                  "<string>" + runner.toHtmlEscaped() + "</string>");
    // A list of one: install_then_remove falls back to this entry when it asks for index 1, which
    // on Linux is the timer.
    return {plist};
  }
  QString service = shipped_text("systemd/de.velmora.quorbit.service");
  // Multiline mode makes ^ and $ match at each line, not just at the ends of the file. The whole
  // line is replaced, so on Linux the caller passes "ExecStart=" along with the command. A
  // backslash followed by a digit in that text would be read as a capture reference.
  service.replace(QRegularExpression("^ExecStart=.*$", QRegularExpression::MultilineOption),
                  runner);
  QString timer = shipped_text("systemd/de.velmora.quorbit.timer");
  // Both timer keys get the same number: with 300 seconds they become OnActiveSec=300 and
  // OnUnitActiveSec=300. The \1 puts back whichever key was matched.
  timer.replace(
      QRegularExpression("^(OnActiveSec|OnUnitActiveSec)=.*$", QRegularExpression::MultilineOption),
      "\\1=" + number);
  QString watcher_unit = shipped_text("systemd/de.velmora.quorbit-watcher.service");
  watcher_unit.replace(QRegularExpression("^ExecStart=.*$", QRegularExpression::MultilineOption),
                       watcher);
  // The order has to match installed_agent_files(), because the test compares the two lists index
  // by index.
  return {service, timer, watcher_unit};
}

// One temporary machine: a bundle, a home folder and the stand-ins' log and state.
struct Machine {
  explicit Machine(Os machine_os, const QString& name = QStringLiteral("plain")) : os(machine_os) {
    root = QDir(folder.path()).filePath(name);
    bundle = root + "/" + name + " Quorbit";
    home = root + "/" + name + " home";
    mac_bin = root + "/bin";
    log = root + "/stub.log";
    state = root + "/stub.state";
    QDir().mkpath(home);
    // profile() reads home and mac_bin, so both must be set before this first call.
    const QString resources = profile().resource_path(bundle);
    QStringList shipped =
        os == Os::MacOS
            ? QStringList{"plist/de.velmora.quorbit.plist"}
            : QStringList{"systemd/de.velmora.quorbit.service", "systemd/de.velmora.quorbit.timer",
                          "systemd/de.velmora.quorbit-watcher.service"};
    QDir().mkpath(mac_bin);
    // Nothing here makes the resource folders themselves; write_file is relied on to do so.
    for (const QString& file : shipped)
      test_env::write_file(resources + "/" + file, test_env::read_file(staged(file)));
    // The bundle's agent is this build's.
    const QString agent = profile().agent_executable_in_bundle(bundle);
    QDir().mkpath(QFileInfo(agent).absolutePath());
    // A link, not a copy: a test can remove it to play a missing agent while the built program
    // stays in place for the tests after it.
    QFile::link(QStringLiteral(QUORBIT_BUILD_DIR "/bin/quorbit-agent"), agent);
    // And its watcher, where the system has one.
    const QString watcher = profile().watcher_executable_in_bundle(bundle);
    // On a system without a watcher the path is empty. The folder is not made here, because the
    // agent's folder from above already serves for both.
    if (!watcher.isEmpty())
      QFile::link(QStringLiteral(QUORBIT_BUILD_DIR "/bin/quorbit-watcher"), watcher);
    // The macOS install copies straight into this folder without making it, as
    // missing_agents_folder_leaves_agent_unloaded shows. The Linux steps begin with their own
    // mkdir -p.
    if (os == Os::MacOS) QDir().mkpath(home + "/Library/LaunchAgents");
    // The stand-ins find the user's folders the way the real tools do.
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_STATE_HOME", (home + "/.local/state").toUtf8());
    qputenv("QUORBIT_STUB_LOG", log.toUtf8());
    qputenv("QUORBIT_STUB_STATE", state.toUtf8());
  }

  // Built afresh on each call from the current fields. Passing the system explicitly is what lets
  // the macOS steps run on Linux and the other way round, with PlistBuddy and the macOS agent
  // folder pointed at test locations.
  HostProfile profile() const {
    HostProfile::Environment environment;
    environment.home = home;
    environment.user_name = QStringLiteral("tester");
    environment.plist_buddy = QStringLiteral(QUORBIT_FIXTURES_BIN "/PlistBuddy");
    environment.mac_agent_folder = mac_bin;
    return HostProfile::for_os(os, environment);
  }

  DaemonResult press(const QString& interval) { return press_for_outcome(interval).result; }
  // There is one entry point for both directions: run_daemon_action first checks whether the agent
  // is loaded, then installs or removes. A test picks the direction by the state it leaves behind,
  // not by an argument. waitFor spins the event loop until the coroutine has finished, so the
  // caller gets a completed outcome.
  DaemonOutcome press_for_outcome(const QString& interval) {
    return QCoro::waitFor(run_daemon_action(runner, profile(), bundle, home, interval));
  }

  // The paths where the files belong, whether or not they exist, so the same list serves to check
  // that they are there and that they are gone.
  QStringList installed() const { return profile().installed_agent_files(home); }

  // Each call a stand-in logged: its name, then its arguments.
  QList<QStringList> calls() const {
    QList<QStringList> result;
    const QString text = QString::fromUtf8(test_env::read_file(log));
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) result << line.split('\t');
    return result;
  }
  // Drops the log but leaves the state file, so an agent that was loaded stays loaded for the next
  // press.
  void forget_calls() const { QFile::remove(log); }

  // The query that opens an action and that agent_light makes too. It changes no state, so a log
  // holding just this call means that the service manager was asked and then left alone.
  QStringList check_call() const {
    if (os == Os::MacOS) return {"launchctl", "list"};
    return {"systemctl", "--user", "list-timers", "--no-legend"};
  }

  Os os;
  // Deletes the whole machine when it goes out of scope. Members are destroyed in reverse order,
  // so the runner is gone before its folders are.
  QTemporaryDir folder;
  QString root, bundle, home, mac_bin, log, state;
  RecordingRunner runner;
};

}  // namespace

// QTest runs the private slots in the order they are declared, and calls a slot ending in _data
// first to fill the table for its namesake. The tests that press the button build their own
// Machine, so none depends on the files of another.
class AgentInstallerTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() {
    test_env::isolate();
    test_env::use_stub_tools();
  }

 private slots:
  void interval_conversion_data();
  void interval_conversion();
  void interval_not_whole_touches_nothing_data();
  void interval_not_whole_touches_nothing();
  void folder_not_made_installs_nothing();
  void agent_missing_installs_nothing();
  void watcher_missing_installs_nothing();
  void home_not_named_in_utf8_is_left_alone();
  void install_then_remove_data();
  void install_then_remove();
  void missing_agents_folder_leaves_agent_unloaded();
  void failed_step_is_reported_data();
  void failed_step_is_reported();
  void without_user_manager_light_stays_red();
  void shipped_plist_has_the_keys_relied_on();
  void systemd_quoting_data();
  void systemd_quoting();
  void installed_unit_runs_the_agent_data();
  void installed_unit_runs_the_agent();
  void from_a_system_install();
};

void AgentInstallerTest::interval_conversion_data() {
  QTest::addColumn<QString>("text");
  // An empty optional stands for a text that must be refused; that keeps a refusal apart from any
  // number of seconds.
  QTest::addColumn<std::optional<qint64>>("seconds");
  using Seconds = std::optional<qint64>;
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  QTest::newRow("60") << "60" << Seconds(3600);
  QTest::newRow("1") << "1" << Seconds(60);
  // A leading plus sign is accepted: 5 minutes times 60 gives 300 seconds.
  QTest::newRow("+5") << "+5" << Seconds(300);
  QTest::newRow("leading zeros") << "0060" << Seconds(3600);
  // The most minutes whose seconds systemd still parses (systemd-analyze timespan
  // 18446744073708 is the last it takes).
  QTest::newRow("most systemd takes") << "307445734561" << Seconds(18446744073660);
  // One minute more is 18446744073720 seconds, 12 above the limit named above. Seconds come in
  // steps of 60 here, so 18446744073660 is the last product that fits.
  QTest::newRow("more than systemd takes") << "307445734562" << Seconds();
  QTest::newRow("0") << "0" << Seconds();
  QTest::newRow("00") << "00" << Seconds();
  QTest::newRow("-0") << "-0" << Seconds();
  QTest::newRow("+0") << "+0" << Seconds();
  QTest::newRow("-1") << "-1" << Seconds();
  QTest::newRow("-5") << "-5" << Seconds();
  // 153722867280912930 minutes still multiply to 9223372036854775800 without overflowing, so this
  // row is refused by the systemd limit and not by the overflow check.
  QTest::newRow("largest 64-bit seconds") << QString::number(kMax / 60) << Seconds();
  QTest::newRow("smallest 64-bit seconds") << QString::number(kMin / 60) << Seconds();
  QTest::newRow("empty") << "" << Seconds();
  // Blanks around the number are refused, not trimmed.
  QTest::newRow("space before") << " 5" << Seconds();
  QTest::newRow("space after") << "5 " << Seconds();
  QTest::newRow("decimal point") << "5.0" << Seconds();
  QTest::newRow("letters") << "abc" << Seconds();
  QTest::newRow("sign only") << "+" << Seconds();
  QTest::newRow("two signs") << "--5" << Seconds();
  QTest::newRow("sign after") << "5-" << Seconds();
  QTest::newRow("grouping") << "1,000" << Seconds();
  QTest::newRow("hexadecimal") << "0x10" << Seconds();
  // Unicode counts this as the digit five, and so does QChar::isDigit. The conversion must accept
  // ASCII 0 to 9 alone, and the full-width five below tests the same rule.
  QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0665") << Seconds();
  QTest::newRow("full-width digit") << QString::fromUtf8("\uff15") << Seconds();
  // 153722867280912931 times 60 is 9223372036854775860, just past the 64-bit maximum of
  // 9223372036854775807. Signed overflow is undefined in C++, so the range has to be tested before
  // multiplying.
  QTest::newRow("seconds overflow") << QString::number(kMax / 60 + 1) << Seconds();
  QTest::newRow("negative seconds overflow") << QString::number(kMin / 60 - 1) << Seconds();
  // One more than the 64-bit maximum: here the minutes themselves no longer fit, before any
  // multiplication.
  QTest::newRow("minutes overflow") << "9223372036854775808" << Seconds();
  QTest::newRow("30 digits") << "123456789012345678901234567890" << Seconds();
  QTest::newRow("30 digits negative") << "-123456789012345678901234567890" << Seconds();
}

void AgentInstallerTest::interval_conversion() {
  QFETCH(QString, text);
  QFETCH(std::optional<qint64>, seconds);
  QCOMPARE(interval_seconds(text), seconds);
}

void AgentInstallerTest::interval_not_whole_touches_nothing_data() {
  QTest::addColumn<Os>("os");
  QTest::addColumn<QString>("text");
  // A selection from interval_conversion_data, this time sent through the whole button action.
  const QStringList texts = {"0",
                             "-0",
                             "-1",
                             "-5",
                             "307445734562",
                             "",
                             " 5",
                             "5 ",
                             "5.0",
                             "abc",
                             "+",
                             "--5",
                             QString::number(std::numeric_limits<qint64>::max() / 60 + 1),
                             "123456789012345678901234567890"};
  // 14 texts on two systems make 28 rows. The text goes in as a printf argument, so nothing in it
  // can act as a format.
  for (const auto& [os, name] : {std::pair{Os::MacOS, "macOS"}, std::pair{Os::Linux, "Linux"}})
    for (const QString& text : texts)
      QTest::addRow("%s \"%s\"", name, qPrintable(text)) << os << text;
}

void AgentInstallerTest::interval_not_whole_touches_nothing() {
  QFETCH(Os, os);
  QFETCH(QString, text);
  Machine machine(os);

  const DaemonResult result = machine.press(text);

  QCOMPARE(result, DaemonResult::IntervalNotWhole);
  QCOMPARE(daemon_alert(result), "The interval must be a whole number of minutes, at least 1.");
  // The check runs even for a bad interval, because the interval matters only when installing:
  // install_then_remove removes a loaded agent with "abc" in the field. After the check, no
  // further line may run.
  QCOMPARE(machine.runner.ran, QStringList{agent_check_line(machine.profile())});
  QCOMPARE(machine.calls(), QList<QStringList>{machine.check_call()});
  for (const QString& file : machine.installed()) QVERIFY2(!QFile::exists(file), qPrintable(file));
  // The state folder is made during an install, so its absence shows that the interval was judged
  // before anything was written.
  QVERIFY(!QFileInfo::exists(machine.home + "/.local/state/quorbit"));
  QVERIFY(!QFile::exists(machine.state));
}

void AgentInstallerTest::folder_not_made_installs_nothing() {
  // A file where the state folder belongs: the agent could take no lock and find no
  // script, so no agent may be loaded.
  Machine machine(Os::Linux);
  // A plain file at that path makes creating the folder fail, whatever rights the user running the
  // test has.
  QVERIFY(test_env::write_file(machine.home + "/.local/state/quorbit", "not a folder"));

  const DaemonResult result = machine.press("60");

  QCOMPARE(result, DaemonResult::FolderNotMade);
  QCOMPARE(daemon_alert(result),
           "The background agent's folder could not be made, so the agent was not installed.");
  // Compared before agent_light below, which asks the service manager again and would add a second
  // check to the log.
  QCOMPARE(machine.calls(), QList<QStringList>{machine.check_call()});
  for (const QString& file : machine.installed()) QVERIFY2(!QFile::exists(file), qPrintable(file));
  QCOMPARE(QCoro::waitFor(agent_light(machine.runner, machine.profile())), Light::Red);
}

void AgentInstallerTest::agent_missing_installs_nothing() {
  // A copy without its agent: the unit would run a missing file at every interval.
  Machine machine(Os::Linux);
  // Removes the link in the bundle; the agent in the build folder is untouched.
  QVERIFY(QFile::remove(machine.profile().agent_executable_in_bundle(machine.bundle)));

  const DaemonResult result = machine.press("60");

  QCOMPARE(result, DaemonResult::AgentMissing);
  QCOMPARE(daemon_alert(result),
           "The background agent's program is missing from Quorbit's folder, so the agent was "
           "not installed. Install Quorbit again.");
  // The missing program is found after the check and before the first step, so neither a unit file
  // nor a systemctl change is left behind.
  QCOMPARE(machine.calls(), QList<QStringList>{machine.check_call()});
  for (const QString& file : machine.installed()) QVERIFY2(!QFile::exists(file), qPrintable(file));
  QCOMPARE(QCoro::waitFor(agent_light(machine.runner, machine.profile())), Light::Red);
}

// A copy without its watcher: the unit would restart a missing file, and the agent would
// wait for its interval while the person expects it to follow the address.
void AgentInstallerTest::watcher_missing_installs_nothing() {
  Machine machine(Os::Linux);
  QVERIFY(QFile::remove(machine.profile().watcher_executable_in_bundle(machine.bundle)));

  // The same result as for a missing agent, and so the same alert: for the person, either case
  // means installing Quorbit again.
  QCOMPARE(machine.press("60"), DaemonResult::AgentMissing);
  QCOMPARE(machine.calls(), QList<QStringList>{machine.check_call()});
  for (const QString& file : machine.installed()) QVERIFY2(!QFile::exists(file), qPrintable(file));
}

// A home folder named in Latin-1, as older systems made them: Qt reads "j\xe9r" as
// "j\uFFFDr", a folder that may well exist beside it. Nothing may be written or removed in
// either.
void AgentInstallerTest::home_not_named_in_utf8_is_left_alone() {
  Machine machine(Os::Linux);
  // Joined as raw bytes, because a QString could not carry the lone 0xE9 through to the file
  // system. The escape ends before the r, which is no hexadecimal digit.
  const QByteArray home = QFile::encodeName(machine.root) + "/j\xe9r";
  // The plain system call takes the bytes as they are; QDir would encode a QString as UTF-8 and
  // make a different folder.
  QCOMPARE(::mkdir(home.constData(), 0700), 0);
  const QString sibling = machine.root + QString::fromUtf8("/j\xef\xbf\xbdr");
  QVERIFY(QDir().mkpath(sibling));
  // Replaces what the Machine constructor set, so the profile below has to be read from the
  // process environment and not taken from machine.profile().
  qputenv("HOME", home);
  qputenv("XDG_CONFIG_HOME", home + "/.config");
  qputenv("XDG_STATE_HOME", home + "/.local/state");
  const HostProfile profile = HostProfile::for_os(Os::Linux, HostProfile::process_environment());
  // Proves the premise: the decoded name really leads to the neighbouring folder. Without that,
  // finding the neighbour empty at the end would show nothing.
  QCOMPARE(profile.agent_runner_path(), sibling + "/.local/state/quorbit/quorbit-runner");

  const DaemonResult result =
      QCoro::waitFor(run_daemon_action(machine.runner, profile, machine.bundle, sibling, "60"))
          .result;
  QCOMPARE(result, DaemonResult::FoldersNotText);
  QCOMPARE(daemon_alert(result),
           "The name of your home folder (or of a folder set in XDG_CONFIG_HOME or "
           "XDG_STATE_HOME) is not UTF-8 text, so the background agent cannot name its "
           "files there. Nothing was installed or removed.");
  // Not even the check ran, so this refusal comes earlier than those for a bad interval or a
  // missing program.
  QCOMPARE(machine.calls(), QList<QStringList>{});
  // Hidden entries must be listed, since what an install would leave here, .config and .local,
  // begins with a dot.
  QCOMPARE(QDir(sibling).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList());
}

void AgentInstallerTest::install_then_remove_data() {
  QTest::addColumn<Os>("os");
  QTest::addColumn<QString>("name");
  // The folder name as systemd must read it inside double quotes.
  QTest::addColumn<QString>("name_in_unit");
  // True plants old files at the target paths first, so the install has to overwrite them and
  // correct their mode.
  QTest::addColumn<bool>("left_from_before");
  QTest::addColumn<QString>("interval");
  QTest::addColumn<qint64>("seconds");
  for (const auto& [os, system] : {std::pair{Os::MacOS, "macOS"}, std::pair{Os::Linux, "Linux"}}) {
    QTest::addRow("%s, fresh", system) << os << "plain"
                                       << "plain" << false << "60" << qint64(3600);
    QTest::addRow("%s, file from before", system) << os << "plain"
                                                  << "plain" << true << "+5" << qint64(300);
    // In the unit's spelling, % becomes %% and $ becomes $$, while the apostrophe and the
    // backticks stay as they are inside double quotes.
    QTest::addRow("%s, odd folder names", system)
        << os << kOddName << QStringLiteral("Dyn DNS Ärger 100%% it's $$(echo x) `y`") << true
        << "1" << qint64(60);
  }
}

void AgentInstallerTest::install_then_remove() {
  QFETCH(Os, os);
  QFETCH(QString, name);
  QFETCH(QString, name_in_unit);
  QFETCH(bool, left_from_before);
  QFETCH(QString, interval);
  QFETCH(qint64, seconds);
  Machine machine(os, name);
  const HostProfile profile = machine.profile();
  const QStringList installed = machine.installed();
  const QString script = profile.agent_script_path();
  QVERIFY(test_env::write_file(script, "curl -s 'https://example.invalid'"));
  if (left_from_before) {
    for (const QString& file : installed) {
      QVERIFY(test_env::write_file(file, "left from an older version\n"));
      // QFile permissions use one hexadecimal digit each for owner, user, group and others, unlike
      // the octal modes elsewhere. Copying over an existing file keeps that file's mode, so
      // without the install's chmod the agent files would stay writable by everyone.
      QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6666)));  // rw for everyone
    }
  }

  QCOMPARE(machine.press(interval), DaemonResult::Ran);

  const QString runner = os == Os::MacOS ? machine.bundle + "/Contents/MacOS/quorbit-agent"
                                         : machine.bundle + "/bin/quorbit-agent";
  const auto start_line = [&](const QString& program) {
    // A plain name gives ExecStart="path". A name with an apostrophe goes through the shell as
    // /bin/sh -c "exec \"$$0\"" "path": systemd turns $$ into $, sh receives exec "$0", and the
    // path arrives as $0, so no shell ever parses it. The temporary folder's own path is inserted
    // unquoted, so it must hold nothing special to systemd.
    return QString(name.contains('\'') ? "ExecStart=/bin/sh -c \"exec \\\"$$0\\\"\" \""
                                       : "ExecStart=\"") +
           machine.folder.path() + "/" + name_in_unit + "/" + name_in_unit + " Quorbit/bin/" +
           program + "\"";
  };
  const QString start = os == Os::MacOS ? runner : start_line("quorbit-agent");
  // The watcher's line is passed on both systems; the macOS branch ignores it.
  const QStringList expected =
      expected_installed(os, seconds, start, start_line("quorbit-watcher"));
  for (qsizetype i = 0; i < installed.size(); ++i) {
    QCOMPARE(QString::fromUtf8(test_env::read_file(installed[i])), expected[i]);
    // Required for fresh files too, so the result does not depend on the umask.
    QCOMPARE(test_env::mode_of(installed[i]), 0644);
  }
  // The stand-in kept what it loaded: the interval was in place before the agent started.
  QCOMPARE(QString::fromUtf8(test_env::read_file(machine.state)), expected.value(1, expected[0]));
  // PlistBuddy has to receive the whole command as one argument; had the shell split it, the log
  // would show more fields.
  const QString interval_command = "Set :StartInterval " + QString::number(seconds);
  const QList<QStringList> install_calls =
      os == Os::MacOS
          ? QList<QStringList>{machine.check_call(),
                               {"PlistBuddy", "-c", interval_command, installed[0]},
                               {"PlistBuddy", "-c", "Set :ProgramArguments:0 " + runner,
                                installed[0]},
                               {"launchctl", "load", "-w", installed[0]}}
          : QList<QStringList>{
                machine.check_call(),
                {"systemctl", "--user", "daemon-reload"},
                {"systemctl", "--user", "enable", "--now", kLabel + ".timer"},
                {"systemctl", "--user", "enable", "--now", kLabel + "-watcher.service"}};
  // Has to come before agent_light, whose own check would lengthen the log.
  QCOMPARE(machine.calls(), install_calls);
  QCOMPARE(QCoro::waitFor(agent_light(machine.runner, profile)), Light::Green);

  // Loaded now: the same button removes it, whatever the interval field holds.
  machine.forget_calls();
  QCOMPARE(machine.press("abc"), DaemonResult::Ran);

  for (const QString& file : installed) QVERIFY2(!QFile::exists(file), qPrintable(file));
  QVERIFY(!QFile::exists(machine.state));
  // The watcher goes before the timer, the reverse of the install, and the reload comes last so
  // that the manager forgets units whose files are already deleted.
  const QList<QStringList> remove_calls =
      os == Os::MacOS
          ? QList<QStringList>{machine.check_call(), {"launchctl", "unload", "-w", installed[0]}}
          : QList<QStringList>{
                machine.check_call(),
                {"systemctl", "--user", "disable", "--now", kLabel + "-watcher.service"},
                {"systemctl", "--user", "disable", "--now", kLabel + ".timer"},
                {"systemctl", "--user", "daemon-reload"}};
  QCOMPARE(machine.calls(), remove_calls);
  QCOMPARE(QCoro::waitFor(agent_light(machine.runner, profile)), Light::Red);
  // The script is the window's: neither step names it, and it outlives the agent.
  const QRegularExpression names_script(QRegularExpression::escape(script) + "(?!-runner)");
  // Covers both presses and the checks. The look-ahead in the pattern lets quorbit-runner through,
  // since that path begins with the script's own path.
  for (const QString& line : machine.runner.ran)
    QVERIFY2(!names_script.match(line).hasMatch(), qPrintable(line));
  QCOMPARE(test_env::read_file(script), QByteArray("curl -s 'https://example.invalid'"));
}

void AgentInstallerTest::missing_agents_folder_leaves_agent_unloaded() {
  Machine machine(Os::MacOS);
  const QString agents = machine.profile().agent_folder(machine.home);
  // Undoes what the Machine constructor prepared, so that cp has no target folder.
  QVERIFY(QDir(agents).removeRecursively());

  // The copy fails: the steps after it do not run, and the outcome names it.
  const DaemonOutcome outcome = machine.press_for_outcome("60");
  QCOMPARE(outcome.result, DaemonResult::InstallStepFailed);
  // The step is the complete shell line as it was run, quotes included, so it can be shown to the
  // person word for word.
  QCOMPARE(outcome.step, "cp '" + machine.bundle +
                             "/Contents/Resources/plist/de.velmora.quorbit.plist' '" + agents +
                             "'");
  QCOMPARE(outcome.exit_status, 1);
  // The check and the failed cp. On macOS the copy is the first step, so nothing was edited or
  // loaded after it.
  QCOMPARE(machine.runner.ran.size(), 2);
  QVERIFY(!QFile::exists(machine.state));
  QCOMPARE(QCoro::waitFor(agent_light(machine.runner, machine.profile())), Light::Red);

  // Once the folder is there, the next press installs.
  QVERIFY(QDir().mkpath(agents));
  QCOMPARE(machine.press("60"), DaemonResult::Ran);
  QCOMPARE(QCoro::waitFor(agent_light(machine.runner, machine.profile())), Light::Green);
}

// A step that fails ends the action there; the alert names the step and its status.
void AgentInstallerTest::failed_step_is_reported_data() {
  QTest::addColumn<bool>("removing");
  QTest::addColumn<QString>("failing");  // the stand-in's command that fails
  // Counts the steps after the check, the failing one included. The Linux install runs mkdir, cp,
  // chmod, three seds, daemon-reload and two enables, so the reload is step 7 and the first enable
  // step 8.
  QTest::addColumn<qsizetype>("steps_run");
  QTest::addColumn<QString>("alert");
  QTest::newRow("install, enable fails")
      << false << "enable" << qsizetype(8)
      << "The background agent was not installed: the step \u201csystemctl --user enable --now "
         "de.velmora.quorbit.timer\u201d failed (exit status 1), and the steps after it were "
         "not run.";
  QTest::newRow("install, daemon-reload fails")
      << false << "daemon-reload" << qsizetype(7)
      << "The background agent was not installed: the step \u201csystemctl --user "
         "daemon-reload\u201d failed (exit status 1), and the steps after it were not run.";
  // Disabling the watcher is the first step of a removal, so one step runs and the files stay in
  // place.
  QTest::newRow("removal, disable fails")
      << true << "disable" << qsizetype(1)
      << "The background agent was not removed completely: the step \u201csystemctl --user "
         "disable --now de.velmora.quorbit-watcher.service\u201d failed (exit status 1), and "
         "the steps after it were not run.";
}

void AgentInstallerTest::failed_step_is_reported() {
  QFETCH(bool, removing);
  QFETCH(QString, failing);
  QFETCH(qsizetype, steps_run);
  QFETCH(QString, alert);
  Machine machine(Os::Linux);
  if (removing) QCOMPARE(machine.press("60"), DaemonResult::Ran);
  // Taken after that first install, so its lines are not counted with the press being tested.
  const qsizetype before = machine.runner.ran.size();
  qputenv("QUORBIT_STUB_FAIL", failing.toUtf8());
  const auto restore = qScopeGuard([] { qunsetenv("QUORBIT_STUB_FAIL"); });

  const DaemonOutcome outcome = machine.press_for_outcome("60");

  // The interval is "60" in both cases; the loaded state alone decides which of the two results is
  // due.
  QCOMPARE(outcome.result,
           removing ? DaemonResult::RemoveStepFailed : DaemonResult::InstallStepFailed);
  QCOMPARE(outcome.exit_status, 1);
  // The check, then the steps up to the one that failed.
  QCOMPARE(machine.runner.ran.size() - before, 1 + steps_run);
  QCOMPARE(outcome.step, machine.runner.ran.last());
  QCOMPARE(daemon_alert_text(outcome), alert);
}

void AgentInstallerTest::without_user_manager_light_stays_red() {
  // The real systemctl, with the isolated runtime folder and bus address: no user manager
  // answers, as on a build server. Every step must come back promptly.
  Machine machine(Os::Linux);
  const QByteArray stub_path = qgetenv("PATH");
  QByteArray path = stub_path;
  path.replace(QUORBIT_FIXTURES_BIN ":", "");
  qputenv("PATH", path);
  const auto restore = qScopeGuard([&] { qputenv("PATH", stub_path); });
  QElapsedTimer clock;
  clock.start();

  // The service manager's first step fails, and the outcome says which.
  const DaemonOutcome outcome = machine.press_for_outcome("60");
  QCOMPARE(outcome.result, DaemonResult::InstallStepFailed);
  QCOMPARE(outcome.step, QStringLiteral("systemctl --user daemon-reload"));
  // The number comes from the real systemctl, so the test asks for a failure and not for a
  // particular status.
  QVERIFY(outcome.exit_status != 0);
  // The unit files were copied before the failing reload, so the light must follow the service
  // manager's answer and not the files on disk.
  QCOMPARE(QCoro::waitFor(agent_light(machine.runner, machine.profile())), Light::Red);
  // Not loaded, so the next press installs again instead of removing.
  const qsizetype first = machine.runner.ran.size();
  QCOMPARE(machine.press("60"), DaemonResult::InstallStepFailed);
  // At least one line after the check, which also keeps the index below within range.
  QVERIFY(machine.runner.ran.size() > first + 1);
  // The line after the check tells the direction: an install begins with mkdir -p, a removal with
  // systemctl disable.
  QVERIFY2(machine.runner.ran[first + 1].startsWith("mkdir -p "),
           qPrintable(machine.runner.ran[first + 1]));
  // The limit covers both presses and the light together, so one step left waiting for a manager
  // that does not answer shows up here.
  QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

void AgentInstallerTest::shipped_plist_has_the_keys_relied_on() {
  const QByteArray shipped =
      test_env::read_file(QUORBIT_SOURCE_DIR "/Resources/plist/de.velmora.quorbit.plist");
  QVERIFY(!shipped.isEmpty());
  // The other tests work from the staged copy, so it has to be the source file byte for byte.
  QCOMPARE(test_env::read_file(staged("plist/de.velmora.quorbit.plist")), shipped);

  QXmlStreamReader xml(shipped);
  QVERIFY(xml.readNextStartElement());
  QCOMPARE(xml.name(), u"plist");
  QVERIFY(xml.readNextStartElement());
  QCOMPARE(xml.name(), u"dict");
  // key -> (element name, its text or the texts of an array's items)
  QHash<QString, QPair<QString, QStringList>> entries;
  // A plist dictionary is a flat row of keys, each followed by its value, so one turn of the loop
  // reads two elements.
  while (xml.readNextStartElement()) {
    QCOMPARE(xml.name(), u"key");
    const QString key = xml.readElementText();
    QVERIFY2(xml.readNextStartElement(), qPrintable(key));
    const QString type = xml.name().toString();
    QStringList values;
    // For an array the inner loop reads the items and stops at the array's end tag, which leaves
    // the reader in place for the next key.
    if (type == "array") {
      while (xml.readNextStartElement()) values << xml.readElementText();
    } else {
      values << xml.readElementText();
    }
    // A repeated key would silently replace the earlier value in the hash and hide it from the
    // checks below.
    QVERIFY2(!entries.contains(key), qPrintable(key));
    entries.insert(key, {type, values});
  }
  while (!xml.atEnd()) xml.readNext();
  // The reader is first run to the end of the file, so that broken XML after the dictionary counts
  // as well.
  QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

  QCOMPARE(entries.value("Label"), qMakePair(QString("string"), QStringList{kLabel}));
  // The install sets entry 0 of this array and expected_installed replaces this very path, so both
  // depend on its being the one item.
  QCOMPARE(entries.value("ProgramArguments"),
           qMakePair(QString("array"),
                     QStringList{"/Applications/Quorbit.app/Contents/MacOS/quorbit-agent"}));
  QCOMPARE(entries.value("StartInterval").first, QString("integer"));
  bool whole = false;
  // The conversion on the left sets whole before the right side reads it. A missing value gives an
  // empty string, which is not a number and fails here.
  QVERIFY(entries.value("StartInterval").second.value(0).toLongLong(&whole) > 0 && whole);
}

void AgentInstallerTest::systemd_quoting_data() {
  QTest::addColumn<QString>("argument");
  QTest::addColumn<QString>("quoted");
  // Quotes are added even where nothing needs them, so the result always has the same form.
  QTest::newRow("plain") << "/home/me/Quorbit/bin/quorbit-agent"
                         << "\"/home/me/Quorbit/bin/quorbit-agent\"";
  // systemd reads % as the start of a specifier, so a literal one is doubled; blanks and UTF-8
  // letters are covered by the quotes.
  QTest::newRow("blanks, percent, letters outside ASCII")
      << QStringLiteral("/home/Zoë Smith 100%") << QStringLiteral("\"/home/Zoë Smith 100%%\"");
  QTest::newRow("specifier") << "/home/%h"
                             << "\"/home/%%h\"";
  // The doubled dollar sign keeps systemd from putting in an environment variable: $HOME becomes
  // $$HOME and reaches the program as $HOME.
  QTest::newRow("variable") << "/home/$HOME/${USER}"
                            << "\"/home/$$HOME/$${USER}\"";
  // The double quote and the backslash each get a backslash in front; the apostrophe has no
  // meaning inside double quotes and stays bare.
  QTest::newRow("quotes and backslash") << "/home/a\"b\\c'd"
                                        << "\"/home/a\\\"b\\\\c'd\"";
  // Written as \x and two hexadecimal digits, so a newline becomes \x0a. A raw newline would end
  // the setting in the middle of the path.
  QTest::newRow("control characters") << "/home/a\nb\tc\x7f"
                                      << "\"/home/a\\x0ab\\x09c\\x7f\"";
  // A semicolon standing alone separates commands in ExecStart; in quotes it is an ordinary
  // argument.
  QTest::newRow("lone semicolon") << ";"
                                  << "\";\"";
}

void AgentInstallerTest::systemd_quoting() {
  QFETCH(QString, argument);
  QFETCH(QString, quoted);
  QCOMPARE(systemd_quoted(argument), quoted);
}

void AgentInstallerTest::installed_unit_runs_the_agent_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("interval");
  QTest::newRow("hourly") << "plain"
                          << "60";
  // Blanks, a percent sign, both quotes, a backslash and letters outside ASCII: each means
  // something to systemd's unit parser.
  QTest::newRow("every minute, odd folder names")
      << QStringLiteral("Zoë \"Q\" O'Neil 100%h ü \\ x") << "1";
  // systemd never expands a variable in the executable's own word, and "$$" there would
  // stay two dollar signs.
  QTest::newRow("a dollar sign alone") << QStringLiteral("Quorbit $HOME $$") << "5";
}

void AgentInstallerTest::installed_unit_runs_the_agent() {
  QFETCH(QString, name);
  QFETCH(QString, interval);
  const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
  // Skipped, not failed, where the tool is absent: the proof here is systemd's own parser, and
  // nothing else can take its place.
  if (analyze.isEmpty()) QSKIP("systemd-analyze is not installed (package systemd)");
  Machine machine(Os::Linux, name);
  const QString state_folder = machine.home + "/.local/state/quorbit";
  // Stands in for the person's script. It prints "good from-the-script", which is looked for in
  // the agent's output and state file at the end.
  QVERIFY(test_env::write_file(state_folder + "/quorbit", "printf 'good %s' from-the-script"));
  QCOMPARE(machine.press(interval), DaemonResult::Ran);
  const QStringList installed = machine.installed();
  for (const QString& file : installed) QVERIFY2(QFile::exists(file), qPrintable(file));

  // A user-mode verify needs a runtime folder to set itself up in, not a running manager.
  QTemporaryDir runtime;
  // For the owner alone, as a user's runtime folder has to be.
  QVERIFY(QFile::setPermissions(runtime.path(),
                                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  // Colour codes would break up the text that is searched for in the dump.
  environment.insert("SYSTEMD_LOG_COLOR", "0");
  // Without a dump both output channels are merged and must be empty, so a mere warning about the
  // units fails the test. With a dump, standard output alone is collected, which keeps the debug
  // messages on the error channel out of it.
  const auto verify = [&](const QProcessEnvironment& with, QByteArray* dump) {
    QProcess process;
    process.setProcessEnvironment(with);
    if (!dump) process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(analyze, QStringList{"--user", "verify"} + installed);
    QVERIFY(process.waitForFinished(60000));
    const QByteArray output = process.readAllStandardOutput();
    if (dump)
      *dump = output;
    else
      QVERIFY2(output.isEmpty(), output.constData());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
  };
  verify(environment, nullptr);
  // A QVERIFY inside the lambda returns from the lambda and not from the test, so the failure has
  // to be asked for here.
  if (QTest::currentTestFailed()) return;

  // At debug level verify prints each unit as systemd loaded it, the command line in shell
  // syntax: bash splits it into the arguments systemd will start the service with.
  QProcessEnvironment debug = environment;
  debug.insert("SYSTEMD_LOG_LEVEL", "debug");
  QByteArray dump;
  verify(debug, &dump);
  if (QTest::currentTestFailed()) return;
  // Takes the first command line in the dump; the comparison with quorbit-agent below therefore
  // also needs the agent's service to come before the watcher's.
  const qsizetype exec_start = dump.indexOf("-> ExecStart:");
  QVERIFY2(exec_start >= 0, dump.constData());
  const QByteArray marker = "Command Line: ";
  const qsizetype from = dump.indexOf(marker, exec_start) + marker.size();
  const QString command_line = QString::fromUtf8(dump.mid(from, dump.indexOf('\n', from) - from));
  QProcess split;
  // printf repeats its format for each argument and ends each with a NUL, the one character an
  // argument cannot contain, so blanks and quotes in the path stay intact.
  split.start("/bin/bash", {"-c", "printf '%s\\0' " + command_line});
  QVERIFY(split.waitForFinished(10000));
  QStringList arguments = QString::fromUtf8(split.readAllStandardOutput()).split(QChar(0));
  // The NUL after the last argument leaves an empty string at the end of the split.
  arguments.removeLast();
  // The dump shows the line before systemd expands variables, which turns "$$" into "$".
  for (QString& argument : arguments) argument.replace(QStringLiteral("$$"), QStringLiteral("$"));
  const QString executable =
      machine.folder.path() + "/" + name + "/" + name + " Quorbit/bin/quorbit-agent";
  // A path with quotes, a backslash or a dollar sign, which systemd takes as no
  // executable's or would read otherwise, goes through sh.
  QCOMPARE(arguments, name == "plain" ? QStringList({executable})
                                      : QStringList({"/bin/sh", "-c", "exec \"$0\"", executable}));

  // Started that way, the agent fetches the address (the curl stand-in answers) and runs
  // the script beside it.
  const QString curl_arguments = machine.root + "/curl-arguments";
  // Reads the environment as it is now, with the HOME and XDG_STATE_HOME that the Machine set, so
  // the agent finds the script written above.
  QProcessEnvironment agent = QProcessEnvironment::systemEnvironment();
  agent.insert("QUORBIT_CURL_ARGS", curl_arguments);
  agent.insert("QUORBIT_CURL_REPLY", "203.0.113.7");
  QProcess run;
  run.setProcessEnvironment(agent);
  // The words taken from systemd's dump are started directly, without a shell in between, as the
  // service would start them.
  run.start(arguments.first(), arguments.mid(1));
  QVERIFY(run.waitForFinished(30000));
  QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()),
           "sent for 203.0.113.7: the provider replied \"good from-the-script\" (success)\n");
  // The newlines on both sides make this a whole line of the state file, not a part of a longer
  // one.
  QVERIFY(test_env::read_file(state_folder + "/quorbit-state")
              .contains("\nreply=good from-the-script\n"));
}

// The Debian package puts the app in /usr: it reads the unit templates from
// /usr/share/quorbit, and the unit it installs runs the package's agent.
void AgentInstallerTest::from_a_system_install() {
  HostProfile::Environment environment;
  environment.home = QStringLiteral("/home/ada");
  environment.user_name = QStringLiteral("ada");
  const HostProfile profile = HostProfile::for_os(Os::Linux, environment);
  // The bundle is the parent of the folder holding the program, so /usr/bin gives /usr, and bin
  // and share are found below it.
  const QString bundle = profile.bundle_from_executable_folder("/usr/bin");
  QCOMPARE(bundle, QStringLiteral("/usr"));
  QCOMPARE(profile.agent_executable_in_bundle(bundle), QStringLiteral("/usr/bin/quorbit-agent"));
  // Compares text alone: none of these lines is run. The interval arrives here already in seconds,
  // so 3600 goes into the timer unchanged. The seds that set a path use | as their delimiter
  // because the path contains slashes. Earlier tests may have left XDG_CONFIG_HOME pointing
  // elsewhere, but a profile built from an explicit environment takes its folders from the given
  // home.
  QCOMPARE(agent_install_lines(profile, bundle, "/home/ada", 3600),
           QStringList({
               "mkdir -p '/home/ada/.config/systemd/user/'",
               "cp '/usr/share/quorbit/systemd/de.velmora.quorbit.service' "
               "'/usr/share/quorbit/systemd/de.velmora.quorbit.timer' "
               "'/usr/share/quorbit/systemd/de.velmora.quorbit-watcher.service' "
               "'/home/ada/.config/systemd/user/'",
               "chmod 644 '/home/ada/.config/systemd/user/de.velmora.quorbit.service' "
               "'/home/ada/.config/systemd/user/de.velmora.quorbit.timer' "
               "'/home/ada/.config/systemd/user/de.velmora.quorbit-watcher.service'",
               "sed -i 's|^ExecStart=.*$|ExecStart=\"/usr/bin/quorbit-agent\"|' "
               "'/home/ada/.config/systemd/user/de.velmora.quorbit.service'",
               "sed -i 's|^ExecStart=.*$|ExecStart=\"/usr/bin/quorbit-watcher\"|' "
               "'/home/ada/.config/systemd/user/de.velmora.quorbit-watcher.service'",
               "sed -i -E 's/^(OnActiveSec|OnUnitActiveSec)=.*$/\\1=3600/' "
               "'/home/ada/.config/systemd/user/de.velmora.quorbit.timer'",
               "systemctl --user daemon-reload",
               "systemctl --user enable --now de.velmora.quorbit.timer",
               "systemctl --user enable --now de.velmora.quorbit-watcher.service",
           }));
  // An agent installed before the watcher is removed without one.
  QCOMPARE(agent_remove_lines(profile, "/home/ada", false),
           QStringList({
               "systemctl --user disable --now de.velmora.quorbit.timer",
               "rm '/home/ada/.config/systemd/user/de.velmora.quorbit.service' "
               "'/home/ada/.config/systemd/user/de.velmora.quorbit.timer'",
               "systemctl --user daemon-reload",
           }));
}

// Creates a QCoreApplication without a display; its event loop is what QCoro::waitFor runs the
// actions on. The moc file is included below because the class with Q_OBJECT is defined in a
// source file, not in a header.
QTEST_GUILESS_MAIN(AgentInstallerTest)
#include "tst_agent_installer.moc"
