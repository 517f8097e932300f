// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Which IPv6 address a AAAA record gets: the window's C++ and the agent runner's bash
// function over `ip`/`ifconfig` output, checked against one table of what the system prints
// and what it means, and against the real `ip` in a network namespace of the test's own.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

// Runs the generated function in real bash with stub tools that print `output` when asked
// the way the function asks; gives what it printed and the arguments each stub received.
struct BashRun {
  QString printed;
  QString arguments;
};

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

BashRun run_function(AddressTool tool, const QByteArray& route_table, const QByteArray& output) {
  QTemporaryDir folder;
  BashRun run;
  const QString bin = folder.path() + "/bin";
  // Each stub logs its arguments and prints the table's text whatever it is asked, so the
  // function's own filtering is what is tested.
  const QByteArray stub =
      "#!/bin/bash\nprintf '%s\\n' \"$*\" >>\"$STUB_LOG\"\ncat \"$STUB_OUTPUT\"\n";
  const QByteArray route =
      "#!/bin/bash\nprintf '%s\\n' \"$*\" >>\"$STUB_LOG\"\n"
      "printf '   route to: default\\ndestination: default\\n  interface: en0\\n'\n";
  if (!test_env::write_file(bin + "/ip", stub) || !test_env::write_file(bin + "/ifconfig", stub) ||
      !test_env::write_file(bin + "/route", route) ||
      !test_env::write_file(folder.path() + "/output", output) ||
      !test_env::write_file(folder.path() + "/ipv6_route", route_table))
    return run;
  for (const char* name : {"ip", "ifconfig", "route"})
    QFile::setPermissions(bin + '/' + name, QFile::ReadOwner | QFile::ExeOwner);
  QProcess bash;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", bin + ':' + environment.value("PATH"));
  environment.insert("STUB_LOG", folder.path() + "/log");
  environment.insert("STUB_OUTPUT", folder.path() + "/output");
  bash.setProcessEnvironment(environment);
  bash.start("/bin/bash", {"-c", stable_ipv6_bash_function(tool) + "\nstable_ipv6 \"$1\"", "bash",
                           folder.path() + "/ipv6_route"});
  if (!bash.waitForFinished(10000)) return run;
  run.printed = QString::fromUtf8(bash.readAllStandardOutput());
  run.arguments = QString::fromUtf8(test_env::read_file(folder.path() + "/log"));
  return run;
}

}  // namespace

class Ipv6AddressTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void window_picks_from_ip_output();
  void window_picks_from_ip_output_data() { address_table(); }
  void runner_picks_from_ip_output();
  void runner_picks_from_ip_output_data() { address_table(); }

  void default_route_data();
  void default_route();
  void runner_asks_about_the_default_route_device();
  void runner_asks_about_the_default_route_device_data() { default_route_data(); }

  void macos_ifconfig_data();
  void macos_ifconfig();
  void window_reads_ifconfig_on_macos_data() { macos_ifconfig_data(); }
  void window_reads_ifconfig_on_macos();

  void global_unicast_data();
  void global_unicast();
  void without_a_default_route_nothing_is_published_data() { default_route_data(); }
  void without_a_default_route_nothing_is_published();

  void written_forms_data();
  void written_forms();
  void real_ip_in_a_network_namespace();

 private:
  static void address_table();
};

// Each row: what `ip -6 -o addr show dev eth0` prints and the address to publish ("" for
// none).
void Ipv6AddressTest::address_table() {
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

void Ipv6AddressTest::runner_picks_from_ip_output() {
  QFETCH(QByteArray, ip_output);
  QFETCH(QString, expected);
  const BashRun run = run_function(AddressTool::Ip, kRouteTable, ip_output);
  QCOMPARE(run.printed, expected.isEmpty() ? QString() : expected + '\n');
  QCOMPARE(run.arguments, QStringLiteral("-6 -o addr show dev eth0\n"));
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

void Ipv6AddressTest::runner_asks_about_the_default_route_device() {
  QFETCH(QByteArray, table);
  QFETCH(QString, device);
  // The address is on the device asked about (any device when there is none to ask).
  const QByteArray on = device.isEmpty() ? QByteArray("eth0") : device.toUtf8();
  const BashRun run = run_function(AddressTool::Ip, table,
                                   "9: " + on +
                                       "    inet6 2001:db8::1/64 scope global \\       "
                                       "valid_lft forever preferred_lft forever\n");
  if (device.isEmpty()) {
    QCOMPARE(run.printed, QString());
    QCOMPARE(run.arguments, QString());
    return;
  }
  QCOMPARE(run.printed, QStringLiteral("2001:db8::1\n"));
  QCOMPARE(run.arguments, "-6 -o addr show dev " + device + '\n');
}

// What `ifconfig en0 inet6` prints on macOS, with the route's device en0.
void Ipv6AddressTest::macos_ifconfig_data() {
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

void Ipv6AddressTest::macos_ifconfig() {
  QFETCH(QByteArray, output);
  QFETCH(QString, expected);
  const BashRun run = run_function(AddressTool::Ifconfig, QByteArray(), output);
  QCOMPARE(run.printed, expected.isEmpty() ? QString() : expected + '\n');
  QCOMPARE(run.arguments, QStringLiteral("-n get -inet6 default\nen0 inet6\n"));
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

// The real `ip` of iproute2 and the real kernel, in a network namespace of the test's own:
// an address added with a preferred lifetime of 0 and an infinite valid one (deprecated, as
// Qt's interface list cannot tell), a stable one, and the newest one still tentative (its
// duplicate address detection waits a minute), which `ip` lists first. Window and runner
// both publish the stable one.
void Ipv6AddressTest::real_ip_in_a_network_namespace() {
  const QString setup = QStringLiteral(
      "set -e\n"
      "ip link add q0 type veth peer name q1\n"
      "echo 60000 >/proc/sys/net/ipv6/neigh/q0/retrans_time_ms\n"
      "ip link set q0 up\nip link set q1 up\n"
      "ip addr add 2a01:4f8:10:17::dead/64 dev q0 preferred_lft 0 valid_lft forever nodad\n"
      "ip addr add 2a01:4f8:10:17::10/64 dev q0 nodad\n"
      "ip addr add 2a01:4f8:10:17::7/64 dev q0\n"
      "ip -6 route add default via 2a01:4f8:10:17::1 dev q0\n"
      "ip -6 -o addr show dev q0 >\"$1/ip\"\n"
      "cat /proc/net/ipv6_route >\"$1/ipv6_route\"\n"
      "stable_ipv6 /proc/net/ipv6_route >\"$1/runner\"\n");
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QProcess unshare;
  // As root (CI) a namespace of its own needs no user namespace; an ordinary user maps
  // itself to root in one.
  unshare.start("unshare",
                {"-rn", "/bin/bash", "-c",
                 stable_ipv6_bash_function(AddressTool::Ip) + '\n' + setup, "bash", folder.path()});
  QVERIFY(unshare.waitForFinished(30000));
  if (unshare.exitCode() != 0)
    QSKIP(qPrintable("no network namespace with a veth pair can be made here: " +
                     QString::fromUtf8(unshare.readAllStandardError())));
  const QByteArray printed = test_env::read_file(folder.path() + "/ip");
  QVERIFY2(printed.contains("2a01:4f8:10:17::dead/64 scope global nodad deprecated") &&
               printed.contains("2a01:4f8:10:17::7/64 scope global tentative"),
           printed.constData());
  QCOMPARE(test_env::read_file(folder.path() + "/runner"), QByteArray("2a01:4f8:10:17::10\n"));
  const WindowRun run =
      run_window(AddressTool::Ip, test_env::read_file(folder.path() + "/ipv6_route"),
                 {{"ip -6 -o addr show dev 'q0'", QString::fromUtf8(printed)}});
  QCOMPARE(run.found, QString("2a01:4f8:10:17::10"));
}

QTEST_GUILESS_MAIN(Ipv6AddressTest)
#include "tst_ipv6_address.moc"
