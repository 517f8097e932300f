// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Which IPv6 address a AAAA record gets, as the window and the agent both find it from
// `ip`/`ifconfig` output: checked against one table of what the system prints and what it
// means, and against the real `ip` and kernel in a network namespace of the test's own.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "exec/command_runner.h"
#include "probe/ip_text.h"
#include "probe/ipv6_address.h"
#include "test_env.h"

namespace {

// This machine's table while these tests were written (a container on eth0), and the
// default route's line alone for other devices and metrics.
const QByteArray kRouteTable =
    "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n"
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n"
    "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
const QByteArray kLoReject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

QByteArray default_route_line(const char* device, const char* metric,
                              const char* flags = "00000003") {
  return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "fe800000000000000000000000000001 " +
         QByteArray(metric) + " 00000001 00000000 " + flags + "     " + device + "\n";
}

// What the window finds: the route table in a file, the tool's output for the one line it
// may run.
struct WindowRun {
  QString found;
  QStringList ran;
};

WindowRun run_window(AddressTool tool, const QByteArray& route_table,
                     const QHash<QString, QString>& outputs) {
  QTemporaryDir folder;
  WindowRun run;
  if (!test_env::write_file(folder.path() + "/ipv6_route", route_table)) return run;
  ScriptedRunner runner;
  runner.outputs = outputs;
  run.found = QCoro::waitFor(find_stable_ipv6(runner, tool, folder.path() + "/ipv6_route"))
                  .value_or(QString());
  run.ran = runner.ran;
  return run;
}

const QString kRouteGet = QStringLiteral("route -n get -inet6 default");
const QString kRouteGetPrinted =
    QStringLiteral("   route to: default\ndestination: default\n  interface: en0\n");

// Puts the main thread in a network namespace of its own while it lives, and back after.
// What the thread starts from then on runs in it, and /proc/net (which is the main
// thread's) shows its routes. Only root may do this.
class OwnNetworkNamespace {
 public:
  OwnNetworkNamespace() : home_(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    if (home_ < 0 || unshare(CLONE_NEWNET) != 0)
      error_ = QString::fromLocal8Bit(std::strerror(errno));
  }
  ~OwnNetworkNamespace() {
    // Leaving it frees it, the test's links with it.
    if (error_.isEmpty() && setns(home_, CLONE_NEWNET) != 0) qFatal("cannot leave the namespace");
    if (home_ >= 0) close(home_);
  }
  OwnNetworkNamespace(const OwnNetworkNamespace&) = delete;
  OwnNetworkNamespace& operator=(const OwnNetworkNamespace&) = delete;
  // Empty when the thread is in the namespace.
  const QString& error() const { return error_; }

 private:
  int home_;
  QString error_;
};

// Runs `script` with bash; the error it printed, empty when it succeeded.
QString run_script(const QString& script) {
  QProcess bash;
  bash.start("/bin/bash", {"-c", "set -e\n" + script});
  if (!bash.waitForFinished(30000)) return QStringLiteral("did not end in 30 s");
  if (bash.exitStatus() == QProcess::NormalExit && bash.exitCode() == 0) return QString();
  return "failed: " + QString::fromUtf8(bash.readAllStandardError());
}

}  // namespace

class Ipv6AddressTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void window_picks_from_ip_output_data();
  void window_picks_from_ip_output();

  void default_route_data();
  void default_route();

  void window_reads_ifconfig_on_macos_data();
  void window_reads_ifconfig_on_macos();

  void global_unicast_data();
  void global_unicast();
  void without_a_default_route_nothing_is_published_data() { default_route_data(); }
  void without_a_default_route_nothing_is_published();

  void written_forms_data();
  void written_forms();
  void real_ip_in_a_network_namespace();
};

// Each row: what `ip -6 -o addr show dev eth0` prints and the address to publish ("" for
// none).
void Ipv6AddressTest::window_picks_from_ip_output_data() {
  QTest::addColumn<QByteArray>("ip_output");
  QTest::addColumn<QString>("expected");

  QTest::newRow("a temporary and a stable address on one interface")
      << QByteArray(
             "2: eth0    inet6 2001:db8:0:1:a1b2:c3d4:e5f6:789/64 scope global temporary dynamic "
             "\\       valid_lft 86000sec preferred_lft 14000sec\n"
             "2: eth0    inet6 2001:db8:0:1:5054:ff:fe12:3456/64 scope global dynamic mngtmpaddr "
             "noprefixroute \\       valid_lft 86000sec preferred_lft 14000sec\n"
             "2: eth0    inet6 fe80::5054:ff:fe12:3456/64 scope link \\       valid_lft forever "
             "preferred_lft forever\n")
      << "2001:db8:0:1:5054:ff:fe12:3456";
  QTest::newRow("a deprecated address before a stable one")
      << QByteArray(
             "2: eth0    inet6 2001:db8:0:1:5054:ff:fe12:3456/64 scope global deprecated dynamic "
             "mngtmpaddr \\       valid_lft 3000sec preferred_lft 0sec\n"
             "2: eth0    inet6 2001:db8:0:2::10/64 scope global \\       valid_lft forever "
             "preferred_lft forever\n")
      << "2001:db8:0:2::10";
  QTest::newRow("only a deprecated address")
      << QByteArray(
             "2: eth0    inet6 2001:db8:0:1:5054:ff:fe12:3456/64 scope global deprecated dynamic "
             "mngtmpaddr \\       valid_lft 3000sec preferred_lft 0sec\n")
      << "";
  QTest::newRow("only link-local")
      << QByteArray(
             "2: eth0    inet6 fe80::5054:ff:fe12:3456/64 scope link \\       valid_lft forever "
             "preferred_lft forever\n")
      << "";
  QTest::newRow("none") << QByteArray() << "";
  QTest::newRow("unique-local, though its scope is global")
      << QByteArray(
             "2: eth0    inet6 fd00::2/64 scope global nodad \\       valid_lft forever "
             "preferred_lft forever\n")
      << "";
  QTest::newRow("still tentative, then a stable one")
      << QByteArray(
             "2: eth0    inet6 2001:db8::7/64 scope global tentative \\       valid_lft forever "
             "preferred_lft forever\n"
             "2: eth0    inet6 2001:db8::8/64 scope global \\       valid_lft forever "
             "preferred_lft forever\n")
      << "2001:db8::8";
  QTest::newRow("only temporary addresses")
      << QByteArray(
             "2: eth0    inet6 2001:db8::a:1/64 scope global temporary dynamic \\       "
             "valid_lft 600sec preferred_lft 300sec\n"
             "2: eth0    inet6 2001:db8::a:2/64 scope global temporary deprecated dynamic \\       "
             "valid_lft 600sec preferred_lft 0sec\n")
      << "";
  QTest::newRow("first group with fewer than four digits")
      << QByteArray(
             "2: eth0    inet6 200::1/64 scope global \\       valid_lft forever preferred_lft "
             "forever\n"
             "2: eth0    inet6 3fff:10::1/64 scope global \\       valid_lft forever "
             "preferred_lft forever\n")
      << "3fff:10::1";
  // An address whose valid lifetime never ends but whose preferred one has (Qt calls it
  // permanent and never looks at its preferred lifetime), listed before the stable one.
  QTest::newRow("deprecated though valid forever, before a stable one")
      << QByteArray(
             "2: eth0    inet6 2a01:4f8:10:17::dead/64 scope global deprecated \\       "
             "valid_lft forever preferred_lft 0sec\n"
             "2: eth0    inet6 2a01:4f8:10:17::10/64 scope global \\       valid_lft forever "
             "preferred_lft forever\n")
      << "2a01:4f8:10:17::10";
  QTest::newRow("a preferred lifetime of 0 s without the flag")
      << QByteArray(
             "2: eth0    inet6 2a01:4f8:10:17::dead/64 scope global \\       valid_lft forever "
             "preferred_lft 0sec\n"
             "2: eth0    inet6 2a01:4f8:10:17::10/64 scope global \\       valid_lft forever "
             "preferred_lft forever\n")
      << "2a01:4f8:10:17::10";
  QTest::newRow("duplicate address detection failed")
      << QByteArray(
             "2: eth0    inet6 2001:db8::7/64 scope global tentative dadfailed \\       "
             "valid_lft forever preferred_lft forever\n"
             "2: eth0    inet6 2001:db8::9/64 scope global dadfailed \\       valid_lft forever "
             "preferred_lft forever\n"
             "2: eth0    inet6 2001:db8::8/64 scope global \\       valid_lft forever "
             "preferred_lft forever\n")
      << "2001:db8::8";
  QTest::newRow("the stable address the temporary ones come from (mngtmpaddr)")
      << QByteArray(
             "2: eth0    inet6 2001:db8:0:1:5054:ff:fe12:3456/64 scope global dynamic "
             "mngtmpaddr noprefixroute \\       valid_lft 86000sec preferred_lft 14000sec\n")
      << "2001:db8:0:1:5054:ff:fe12:3456";
  QTest::newRow("another interface's address first")
      << QByteArray(
             "3: wlan0    inet6 2001:db8:ffff::1/64 scope global \\       valid_lft forever "
             "preferred_lft forever\n"
             "2: eth0    inet6 2001:db8::8/64 scope global \\       valid_lft forever "
             "preferred_lft forever\n")
      << "2001:db8::8";
  QTest::newRow("a flag's name inside another word")
      << QByteArray(
             "2: eth0    inet6 2001:db8::8/64 scope global nottemporary \\       valid_lft "
             "forever preferred_lft 10sec\n")
      << "2001:db8::8";
}

// The window runs one line, for the route's device, and reads what it printed.
void Ipv6AddressTest::window_picks_from_ip_output() {
  QFETCH(QByteArray, ip_output);
  QFETCH(QString, expected);
  const QString line = "ip -6 -o addr show dev 'eth0'";
  const WindowRun run = run_window(AddressTool::Ip, kRouteTable, {{line, ip_output}});
  QCOMPARE(run.found, expected);
  QCOMPARE(run.ran, QStringList{line});
}

void Ipv6AddressTest::default_route_data() {
  QTest::addColumn<QByteArray>("table");
  QTest::addColumn<QString>("device");  // "" for none
  QTest::newRow("this machine") << kRouteTable << "eth0";
  QTest::newRow("only the unreachable route on lo") << kLoReject << "";
  QTest::newRow("empty") << QByteArray() << "";
  QTest::newRow("the lower metric wins") << default_route_line("eth0", "00000400") +
                                                default_route_line("wlan0", "00000100") + kLoReject
                                         << "wlan0";
  QTest::newRow("a route that is not up")
      << default_route_line("eth0", "00000400", "00000002") << "";
  QTest::newRow("a reject route off lo")
      << default_route_line("eth1", "00000001", "00000201") << "";
}

void Ipv6AddressTest::default_route() {
  QFETCH(QByteArray, table);
  QFETCH(QString, device);
  QCOMPARE(default_route_interface(table).value_or(QString()), device);
}

// What `ifconfig en0 inet6` prints on macOS, with the route's device en0.
void Ipv6AddressTest::window_reads_ifconfig_on_macos_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QString>("expected");
  QTest::newRow("a temporary and a stable address")
      << QByteArray(
             "en0: flags=8863<UP,BROADCAST,SMART,RUNNING,SIMPLEX,MULTICAST> mtu 1500\n"
             "\tinet6 fe80::1c2a:3b4c:5d6e:7f80%en0 prefixlen 64 secured scopeid 0x4 \n"
             "\tinet6 2001:db8:0:1:1c2a:3b4c:5d6e:7f80 prefixlen 64 autoconf secured \n"
             "\tinet6 2001:db8:0:1:99aa:bbcc:ddee:ff00 prefixlen 64 autoconf temporary \n")
      << "2001:db8:0:1:1c2a:3b4c:5d6e:7f80";
  QTest::newRow("deprecated first")
      << QByteArray(
             "\tinet6 2001:db8:0:1::5 prefixlen 64 deprecated autoconf secured \n"
             "\tinet6 2001:db8:0:2::5 prefixlen 64 autoconf secured \n")
      << "2001:db8:0:2::5";
  QTest::newRow("only link-local")
      << QByteArray("\tinet6 fe80::1%en0 prefixlen 64 secured scopeid 0x4 \n") << "";
}

void Ipv6AddressTest::window_reads_ifconfig_on_macos() {
  QFETCH(QByteArray, output);
  QFETCH(QString, expected);
  const QString line = "ifconfig 'en0' inet6";
  const WindowRun run =
      run_window(AddressTool::Ifconfig, QByteArray(),
                 {{kRouteGet, kRouteGetPrinted}, {line, QString::fromUtf8(output)}});
  QCOMPARE(run.found, expected);
  QCOMPARE(run.ran, QStringList({kRouteGet, line}));
}

void Ipv6AddressTest::global_unicast_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("global");
  QTest::newRow("documentation prefix") << "2001:db8::1" << true;
  QTest::newRow("upper end of 2000::/3") << "3fff:ffff::1" << true;
  QTest::newRow("unique-local fd") << "fd12:3456::1" << false;
  QTest::newRow("unique-local fc") << "fc00::1" << false;
  QTest::newRow("link-local") << "fe80::1" << false;
  QTest::newRow("link-local with scope") << "fe80::1%eth0" << false;
  QTest::newRow("multicast") << "ff02::1" << false;
  QTest::newRow("loopback") << "::1" << false;
  QTest::newRow("IPv4-mapped") << "::ffff:203.0.113.7" << false;
  QTest::newRow("IPv4") << "203.0.113.7" << false;
  QTest::newRow("not an address") << "2001:db8::1; reboot" << false;
  QTest::newRow("upper case") << "2001:DB8::1" << true;
  QTest::newRow("blank around it") << " 2001:db8::1" << false;
  QTest::newRow("a NUL inside") << QString::fromLatin1("2001:db8::1\0::2", 15) << false;
}

void Ipv6AddressTest::global_unicast() {
  QFETCH(QString, address);
  QFETCH(bool, global);
  QCOMPARE(is_global_unicast_ipv6(address), global);
}

// No default route, or no table to read it from: IPv6 reaches nothing beyond the link, so
// nothing is published and no tool is asked.
void Ipv6AddressTest::without_a_default_route_nothing_is_published() {
  QFETCH(QByteArray, table);
  QFETCH(QString, device);
  const QString printed = "9: " + (device.isEmpty() ? QString("eth0") : device) +
                          "    inet6 2001:db8::1/64 scope global \\       valid_lft forever "
                          "preferred_lft forever\n";
  const QString line = "ip -6 -o addr show dev '" + device + "'";
  const WindowRun run = run_window(AddressTool::Ip, table, {{line, printed}});
  QCOMPARE(run.found, device.isEmpty() ? QString() : QString("2001:db8::1"));
  QCOMPARE(run.ran, device.isEmpty() ? QStringList() : QStringList{line});

  ScriptedRunner runner;
  QCOMPARE(
      QCoro::waitFor(find_stable_ipv6(runner, AddressTool::Ip, test_env::home() + "/no/such/file")),
      std::nullopt);
  QCOMPARE(runner.ran, QStringList());
}

// An address as `ip` prints it (RFC 5952), the form a AAAA record is compared in.
void Ipv6AddressTest::written_forms_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("ipv6");  // "" when not an IPv6 address
  QTest::addColumn<qint64>("ipv4");   // -1 when not an IPv4 address
  QTest::newRow("zeros compressed, lower case") << "2001:DB8:0:0:0:0:0:5"
                                                << "2001:db8::5" << -1LL;
  QTest::newRow("the longest run compressed") << "2001:db8:0:0:1:0:0:0"
                                              << "2001:db8:0:0:1::" << -1LL;
  QTest::newRow("one zero group stays") << "2001:db8:0:1:1:1:1:1"
                                        << "2001:db8:0:1:1:1:1:1" << -1LL;
  QTest::newRow("leading zeros dropped") << "2001:0db8::0001"
                                         << "2001:db8::1" << -1LL;
  QTest::newRow("scoped") << "fe80::1%eth0"
                          << "" << -1LL;
  QTest::newRow("IPv4") << "100.64.0.1"
                        << "" << 0x64400001LL;
  QTest::newRow("IPv4, highest") << "255.255.255.255"
                                 << "" << 0xFFFFFFFFLL;
  QTest::newRow("IPv4, three parts") << "100.64.1"
                                     << "" << -1LL;
  QTest::newRow("IPv4, a part too large") << "256.1.1.1"
                                          << "" << -1LL;
  QTest::newRow("IPv4, leading zero") << "010.1.1.1"
                                      << "" << -1LL;
  QTest::newRow("IPv4, a NUL inside") << QString::fromLatin1("1.2.3.4\0x", 9) << "" << -1LL;
  QTest::newRow("IPv4, not Latin-1") << QString::fromUtf8("1.2.3.\u0664") << "" << -1LL;
  QTest::newRow("empty") << ""
                         << "" << -1LL;
}

void Ipv6AddressTest::written_forms() {
  QFETCH(QString, text);
  QFETCH(QString, ipv6);
  QFETCH(qint64, ipv4);
  QCOMPARE(canonical_ipv6(text), ipv6.isEmpty() ? std::nullopt : std::optional<QString>(ipv6));
  QCOMPARE(ipv4_number(text),
           ipv4 < 0 ? std::nullopt : std::optional<quint32>(static_cast<quint32>(ipv4)));
}

// The real kernel and the real `ip` of iproute2, the choice made by the code the window and
// the agent run, with its real runner and the real /proc/net/ipv6_route: in a namespace of
// the test's own, the default route's device holds, in the order `ip` lists them (newest
// first), an address still tentative (its duplicate address detection waits a minute), one
// whose detection failed (the peer holds it too), one deprecated though valid forever (as
// Qt's interface list cannot tell), a temporary one the kernel made from the next, the
// stable address it was made from (mngtmpaddr), and a stable one added first. The peer's
// own global address is on no default route.
void Ipv6AddressTest::real_ip_in_a_network_namespace() {
  const OwnNetworkNamespace own;
  if (!own.error().isEmpty())
    QSKIP(qPrintable("no network namespace of the test's own here: " + own.error()));
  const QString link = run_script("ip link add q0 type veth peer name q1");
  if (!link.isEmpty()) QSKIP(qPrintable("no veth pair can be made here: " + link));
  // Detection off while the stable and the temporary addresses come, so that neither is
  // also tentative; sent at once when on again, its answer waited for a minute.
  const QString setup = run_script(
      "echo 0 >/proc/sys/net/ipv6/conf/all/accept_dad\n"
      "echo 0 >/proc/sys/net/ipv6/conf/q0/accept_dad\n"
      "echo 2 >/proc/sys/net/ipv6/conf/q0/use_tempaddr\n"
      "echo 0 >/proc/sys/net/ipv6/conf/q0/router_solicitation_delay\n"
      "ip link set q0 up\nip link set q1 up\n"
      "ip addr add 2a01:4f8:10:17::10/64 dev q0\n"
      "ip addr add 2a01:4f8:10:17:5054:ff:fe12:3456/64 dev q0 mngtmpaddr\n"
      "echo 1 >/proc/sys/net/ipv6/conf/q0/accept_dad\n"
      "ip addr add 2a01:4f8:10:17::dead/64 dev q0 preferred_lft 0 valid_lft forever nodad\n"
      "ip addr add 2a01:4f8:10:17::bad/64 dev q1 nodad\n"
      "ip addr add 2a01:4f8:10:17::bad/64 dev q0\n"
      "for _ in {1..100}; do\n"
      "  [[ $(ip -6 -o addr show dev q0) == *dadfailed* ]] && break\n"
      "  sleep 0.1\n"
      "done\n"
      "echo 60000 >/proc/sys/net/ipv6/neigh/q0/retrans_time_ms\n"
      "ip addr add 2a01:4f8:10:17::7/64 dev q0\n"
      "ip -6 route add default via 2a01:4f8:10:17::1 dev q0\n");
  QVERIFY2(setup.isEmpty(), qPrintable(setup));

  CapturingRunner runner;
  const std::optional<QString> found = QCoro::waitFor(find_stable_ipv6(runner, AddressTool::Ip));

  // The namespace is as described: each address the choice must pass over is listed before
  // the one it must take.
  QProcess ip;
  ip.start("ip", {"-6", "-o", "addr", "show", "dev", "q0"});
  QVERIFY(ip.waitForFinished(10000));
  const QByteArray listed = ip.readAllStandardOutput();
  const qsizetype stable =
      listed.indexOf("inet6 2a01:4f8:10:17:5054:ff:fe12:3456/64 scope global mngtmpaddr ");
  QVERIFY2(stable >= 0 && listed.indexOf("inet6 2a01:4f8:10:17::10/64 scope global ") > stable,
           listed.constData());
  for (const char* passed_over : {"inet6 2a01:4f8:10:17::7/64 scope global tentative ",
                                  "inet6 2a01:4f8:10:17::bad/64 scope global dadfailed tentative ",
                                  "inet6 2a01:4f8:10:17::dead/64 scope global nodad deprecated ",
                                  "/64 scope global temporary dynamic "}) {
    const qsizetype at = listed.indexOf(passed_over);
    QVERIFY2(at >= 0 && at < stable, (passed_over + ("\nin:\n" + listed)).constData());
  }

  QCOMPARE(found, std::optional<QString>("2a01:4f8:10:17:5054:ff:fe12:3456"));
}

QTEST_GUILESS_MAIN(Ipv6AddressTest)
#include "tst_ipv6_address.moc"
