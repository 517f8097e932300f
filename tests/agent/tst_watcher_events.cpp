// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The watcher with real parts, in a network namespace of the test's own: the agent
// installed with a 60-minute interval (the watcher with it) against the local HTTPS
// provider, a veth pair to a stand-in router in a second namespace, and a stand-in logind
// on a private system bus. Each event must bring exactly one update request, a burst one,
// and what is no change none.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "agent/agent_installer.h"
#include "agent/watcher_status.h"
#include "exec/command_runner.h"
#include "https_fixture.h"
#include "network_namespace.h"
#include "platform/host_profile.h"
#include "test_env.h"

namespace {

// errno of making the namespace; 0 when the test has its own.
int namespace_error = 0;

const QString kFixtures = QStringLiteral(QUORBIT_SOURCE_DIR "/tests/fixtures");
const QByteArray kScript =
    "curl -4 -s -g --connect-timeout 5 --max-time 3 -A 'Quorbit test' "
    "'https://dyn.user:s3cret@members.dyndns.org/nic/update?hostname=home.example'";
constexpr int kQuietMs = 200;
constexpr int kSpacingMs = 800;
// A run that should not come would have reached the provider by then: the quiet, then an
// agent run (about half a second here). One that comes later still counts in the next case.
constexpr int kNoRunWaitMs = 1500;

// What one case does to the machine, and how many update requests must follow.
enum class Event {
  AddAddress,
  AddTenAddresses,
  RemoveAddress,
  AddIpv6Address,
  AddLinkLocal,
  AddIpv6LinkLocal,
  ChangeLifetimes,
  Announce,
  AnnounceTen,
  AnnounceFromStranger,
  AnnounceFailure,
  Wake,
  WakeTen,
  GoToSleep,
  ForgedWake,
};

bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  return https_fixture::run(program, arguments, QString(), output);
}

// The next line a stand-in printed that is not blank; empty when none came within 5 s.
QByteArray answer(QProcess& process) {
  for (;;) {
    // A line may already wait in the buffer, where waitForReadyRead does not look.
    while (!process.canReadLine())
      if (!process.waitForReadyRead(5000)) return {};
    const QByteArray line = process.readLine().trimmed();
    if (!line.isEmpty()) return line;
  }
}

// Ends the watcher that the stand-in service manager started, should the test end early.
QString watcher_pid_file;
void end_watcher() {
  const QByteArray pid = test_env::read_file(watcher_pid_file).trimmed();
  if (!pid.isEmpty()) ::kill(pid_t(pid.toInt()), SIGTERM);
}

}  // namespace

Q_DECLARE_METATYPE(Event)

class WatcherEventsTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() {
    test_env::isolate();
    namespace_error = network_namespace::enter();
  }

 private slots:
  void initTestCase();
  void init();
  void events_start_one_run_data();
  void events_start_one_run();
  void idle_watcher_uses_no_cpu();
  void cleanupTestCase();

 private:
  bool make_network();
  bool start_bus();
  int updates() const;
  bool router(const QStringList& arguments);
  bool logind(const QByteArray& word, int times);
  qint64 watcher_pid() const;

  QTemporaryDir work_;
  std::unique_ptr<LocalProvider> provider_;
  HostProfile profile_ = HostProfile::for_os(HostProfile::Os::Linux, {});
  CapturingRunner runner_;
  LinkedHost router_host_;
  QProcess bus_;
  QProcess logind_;
  QString journal_;
  int address_count_ = 0;
  bool installed_ = false;
};

bool WatcherEventsTest::make_network() {
  return router_host_.start() &&
         router_host_.ip({"address", "add", "192.0.2.1/24", "dev", "router0"}) &&
         // Another host on the same link, whose announcements must not count.
         router_host_.ip({"address", "add", "192.0.2.66/24", "dev", "router0"}) &&
         run("ip", {"address", "add", "192.0.2.2/24", "dev", "quorbit0"}) &&
         // One to remove later, there before the watcher starts.
         run("ip", {"address", "add", "192.0.2.3/24", "dev", "quorbit0"}) &&
         run("ip", {"route", "add", "default", "via", "192.0.2.1"});
}

bool WatcherEventsTest::start_bus() {
  // A bus of the system's kind on a socket file (an abstract socket would belong to the
  // network namespace); everybody may own names and send, as on a session bus.
  const QString socket = work_.path() + "/system_bus_socket";
  const QString config = work_.path() + "/system-bus.conf";
  const QByteArray text =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig><type>system</type><listen>unix:path=" +
      socket.toUtf8() +
      "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
      "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
      "<allow own=\"*\"/></policy></busconfig>\n";
  if (!test_env::write_file(config, text)) return false;
  bus_.start(QStringLiteral("dbus-daemon"),
             {"--config-file=" + config, "--nofork", "--print-address"});
  if (!bus_.waitForStarted() || !bus_.waitForReadyRead(10000)) return false;
  const QByteArray address = bus_.readLine().trimmed();
  if (address.isEmpty()) return false;
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
  logind_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  logind_.start(QStringLiteral("/usr/bin/python3"), {kFixtures + "/logind_service.py"});
  return logind_.waitForStarted() && answer(logind_) == "ready";
}

void WatcherEventsTest::initTestCase() {
  if (namespace_error != 0) QSKIP(qPrintable(network_namespace::skip_reason(namespace_error)));
  QVERIFY(work_.isValid());
  QVERIFY2(make_network(), "the namespace's network could not be made");
  QVERIFY2(start_bus(), "the private system bus or the stand-in logind did not start");
  provider_ = https_fixture::start(work_.path(), "203.0.113.1");
  QVERIFY(provider_);
  profile_ = HostProfile::for_os(HostProfile::Os::Linux, HostProfile::process_environment());
  QVERIFY(profile_.agent_state_path().startsWith(test_env::isolate()));
  QVERIFY(test_env::write_file(profile_.agent_script_path(), kScript));

  journal_ = work_.path() + "/journal";
  const QString state = work_.path() + "/stub.state";
  watcher_pid_file = state + ".de.velmora.quorbit-watcher.service.pid";
  std::atexit(end_watcher);
  qputenv("QUORBIT_STUB_LOG", (work_.path() + "/stub.log").toUtf8());
  qputenv("QUORBIT_STUB_STATE", state.toUtf8());
  qputenv("QUORBIT_STUB_JOURNAL", journal_.toUtf8());
  qputenv("QUORBIT_STUB_START_SERVICES", "1");
  qputenv("QUORBIT_WATCHER_QUIET_MS", QByteArray::number(kQuietMs));
  qputenv("QUORBIT_WATCHER_SPACING_MS", QByteArray::number(kSpacingMs));
  const DaemonOutcome outcome = QCoro::waitFor(run_daemon_action(
      runner_, profile_, QStringLiteral(QUORBIT_BUILD_DIR), test_env::home(), "60"));
  QCOMPARE(int(outcome.result), int(DaemonResult::Ran));
  installed_ = true;
  QVERIFY(
      test_env::read_file(profile_.agent_folder(test_env::home()) + HostProfile::agent_timer_name())
          .contains("OnUnitActiveSec=3600\n"));
  QTRY_VERIFY2_WITH_TIMEOUT(test_env::read_file(journal_).contains("watching: "),
                            (test_env::read_file(journal_) + "\nstand-ins:\n" +
                             test_env::read_file(work_.path() + "/stub.log"))
                                .constData(),
                            10000);
  QCOMPARE(
      QString::fromUtf8(test_env::read_file(journal_)),
      QStringLiteral("watching: the addresses, wake from sleep, the router's announcements\n"));
  // What the window learns: it runs, and lacks nothing.
  const WatcherStatus status = QCoro::waitFor(watcher_status(runner_, profile_));
  QCOMPARE(int(status.state), int(WatcherStatus::State::Watching));
  QCOMPARE(status.lacking, QStringList());
}

void WatcherEventsTest::init() {
  provider_->requests.clear();
  // A new public address for each case, so that a run that comes sends.
  provider_->set_address("198.51.100." + QByteArray::number(10 + address_count_++));
}

int WatcherEventsTest::updates() const {
  int count = 0;
  for (const LocalProvider::Request& request : provider_->requests)
    if (!provider_->for_address(request)) ++count;
  return count;
}

bool WatcherEventsTest::router(const QStringList& arguments) {
  return router_host_.run(QStringLiteral("/usr/bin/python3"),
                          QStringList{kFixtures + "/natpmp_announce.py"} + arguments);
}

bool WatcherEventsTest::logind(const QByteArray& word, int times) {
  for (int i = 0; i < times; ++i) {
    logind_.write(word + '\n');
    if (answer(logind_) != "sent") return false;
  }
  return true;
}

void WatcherEventsTest::events_start_one_run_data() {
  QTest::addColumn<Event>("event");
  QTest::addColumn<int>("runs");
  QTest::newRow("an address is added") << Event::AddAddress << 1;
  QTest::newRow("ten addresses at once") << Event::AddTenAddresses << 1;
  QTest::newRow("an address is removed") << Event::RemoveAddress << 1;
  // It counts once its duplicate check passed, about a second after it was added.
  QTest::newRow("an IPv6 address") << Event::AddIpv6Address << 1;
  QTest::newRow("a link-local IPv4 address") << Event::AddLinkLocal << 0;
  QTest::newRow("a link-local IPv6 address") << Event::AddIpv6LinkLocal << 0;
  QTest::newRow("an address's lifetimes change") << Event::ChangeLifetimes << 0;
  QTest::newRow("the router announces") << Event::Announce << 1;
  QTest::newRow("the router announces ten times") << Event::AnnounceTen << 1;
  QTest::newRow("another host on the link announces") << Event::AnnounceFromStranger << 0;
  QTest::newRow("the router sends a failure") << Event::AnnounceFailure << 0;
  QTest::newRow("the machine wakes") << Event::Wake << 1;
  QTest::newRow("the machine wakes ten times") << Event::WakeTen << 1;
  QTest::newRow("the machine goes to sleep") << Event::GoToSleep << 0;
  QTest::newRow("somebody else sends the wake signal") << Event::ForgedWake << 0;
}

void WatcherEventsTest::events_start_one_run() {
  QFETCH(Event, event);
  QFETCH(int, runs);
  const QString external = "203.0.113." + QString::number(20 + 10 * address_count_);
  QElapsedTimer clock;
  clock.start();
  switch (event) {
    case Event::AddAddress:
      QVERIFY(run("ip", {"address", "add", "192.0.2.30/24", "dev", "quorbit0"}));
      break;
    case Event::AddTenAddresses: {
      QString batch;
      for (int i = 0; i < 10; ++i)
        batch += "address add 192.0.2." + QString::number(40 + i) + "/24 dev quorbit0\n";
      QVERIFY(test_env::write_file(work_.path() + "/batch", batch.toUtf8()));
      QVERIFY(run("ip", {"-batch", work_.path() + "/batch"}));
      break;
    }
    case Event::RemoveAddress:
      QVERIFY(run("ip", {"address", "del", "192.0.2.3/24", "dev", "quorbit0"}));
      break;
    case Event::AddIpv6Address:
      QVERIFY(run("ip", {"address", "add", "2001:db8::77/64", "dev", "quorbit0"}));
      break;
    case Event::AddLinkLocal:
      QVERIFY(run("ip", {"address", "add", "169.254.7.7/16", "dev", "quorbit0"}));
      break;
    case Event::AddIpv6LinkLocal:
      QVERIFY(run("ip", {"address", "add", "fe80::77/64", "dev", "quorbit0", "nodad"}));
      break;
    case Event::ChangeLifetimes:
      QVERIFY(run("ip", {"address", "change", "192.0.2.2/24", "dev", "quorbit0", "valid_lft",
                         "7200", "preferred_lft", "3600"}));
      break;
    case Event::Announce:
      QVERIFY(router({"192.0.2.1", external}));
      break;
    case Event::AnnounceTen:
      QVERIFY(router({"192.0.2.1", external, "10"}));
      break;
    case Event::AnnounceFromStranger:
      QVERIFY(router({"192.0.2.66", external}));
      break;
    case Event::AnnounceFailure:
      // Result 3: "Network Failure" (RFC 6886 section 3.5).
      QVERIFY(router({"192.0.2.1", "--raw",
                      "00800003"
                      "00000e10"
                      "cb007163"}));
      break;
    case Event::Wake:
      QVERIFY(logind("wake", 1));
      break;
    case Event::WakeTen:
      QVERIFY(logind("wake", 10));
      break;
    case Event::GoToSleep:
      QVERIFY(logind("sleep", 1));
      break;
    case Event::ForgedWake:
      // The right path, interface and member, from a sender that does not own logind's name.
      QVERIFY(
          run("dbus-send", {"--system", "--type=signal", "/org/freedesktop/login1",
                            "org.freedesktop.login1.Manager.PrepareForSleep", "boolean:false"}));
      break;
  }
  if (runs > 0) {
    QTRY_VERIFY_WITH_TIMEOUT(updates() >= 1, 10000);
    qInfo("from the event to the update request: %lld ms", clock.elapsed());
    // A second run would start after the spacing and the quiet; this also lets the next
    // case begin after the spacing.
    QTest::qWait(kSpacingMs + kQuietMs + 700);
  } else {
    QTest::qWait(kNoRunWaitMs);
  }
  QCOMPARE(updates(), runs);
}

qint64 WatcherEventsTest::watcher_pid() const {
  return test_env::read_file(watcher_pid_file).trimmed().toLongLong();
}

// While nothing happens the watcher wakes for nothing: its CPU time stands still.
void WatcherEventsTest::idle_watcher_uses_no_cpu() {
  const qint64 pid = watcher_pid();
  QVERIFY(pid > 0);
  const auto cpu_ticks = [pid] {
    // /proc/PID/stat: fields 14 and 15 are utime and stime, after the name in parentheses.
    const QByteArray stat = test_env::read_file("/proc/" + QString::number(pid) + "/stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 13 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
  };
  const qint64 before = cpu_ticks();
  QVERIFY(before >= 0);
  QTest::qWait(3000);
  QCOMPARE(cpu_ticks(), before);
}

void WatcherEventsTest::cleanupTestCase() {
  if (installed_) {
    const qint64 pid = watcher_pid();
    const DaemonOutcome outcome = QCoro::waitFor(run_daemon_action(
        runner_, profile_, QStringLiteral(QUORBIT_BUILD_DIR), test_env::home(), "60"));
    QCOMPARE(int(outcome.result), int(DaemonResult::Ran));
    QCOMPARE(int(QCoro::waitFor(watcher_status(runner_, profile_)).state),
             int(WatcherStatus::State::NotRunning));
    // Removed with the agent, the watcher has ended.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QFileInfo::exists("/proc/" + QString::number(pid) + "/stat") ||
            test_env::read_file("/proc/" + QString::number(pid) + "/stat").contains(") Z "),
        5000);
  }
  if (logind_.state() != QProcess::NotRunning) {
    logind_.closeWriteChannel();
    logind_.waitForFinished(3000);
  }
  bus_.kill();
  bus_.waitForFinished();
}

QTEST_GUILESS_MAIN(WatcherEventsTest)
#include "tst_watcher_events.moc"
