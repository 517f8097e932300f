// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The providers' update lines as written, and the agent script file.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "agent/agent_lines.h"
#include "platform/host_profile.h"
#include "probe/ipv6_confirmation.h"
#include "providers/update_command.h"
#include "test_env.h"
#include "update/agent_script.h"
#include "update/update_action.h"

namespace {

HostProfile linux_profile(const QString& state_home) {
  HostProfile::Environment environment;
  environment.home = test_env::home();
  environment.xdg_state_home = state_home;
  return HostProfile::for_os(HostProfile::Os::Linux, environment);
}

}  // namespace

class UpdateCommandTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() {
    test_env::isolate();
    test_env::use_stub_tools();
  }

 private slots:
  void line_text_data();
  void line_text();
  void address_line_text_data();
  void address_line_text();
  void config_quoting_data();
  void config_quoting();
  void shared_lines_data();
  void shared_lines();
  void no_command_data();
  void no_command();

  void script_holds_the_line_data();
  void script_holds_the_line();
  void script_replaces_an_older_wider_file();
  void script_folder_that_exists_keeps_its_rights();
  void script_failure_is_silent_data();
  void script_failure_is_silent();
  void script_paths_of_both_profiles();

  void update_without_command_leaves_script_untouched_data();
  void update_without_command_leaves_script_untouched();
  void update_writes_the_line_it_runs();
};

// The line as the agent script holds it: curl, the options, each quoted word, single
// spaces, and last the here-string with the config lines curl reads on standard input.
void UpdateCommandTest::line_text_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QString>("hostname");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("line");

  QTest::newRow("ChangeIP") << "ChangeIP"
                            << "home.example.org"
                            << "pw"
                            << "curl -4 -g --connect-timeout 10 --max-time 30 --user-agent "
                               "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
                               "'url = \"https://nic.changeip.com/nic/update?u=alice&p=pw"
                               "&hostname=home.example.org\"'";
  QTest::newRow("DNSMadeEasy, empty id")
      << "DNSMadeEasy"
      << "home.example.org"
      << "pw"
      << "curl -4 -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://cp.dnsmadeeasy.com/servlet/updateip?username=alice%40home.example.org"
         "&password=pw&id=\"'";
  QTest::newRow("DuckDNS") << "DuckDNS"
                           << "quorbit-home"
                           << "7f3c2e1a-5b6d"
                           << "curl -4 -s -g --connect-timeout 10 --max-time 30 --user-agent "
                              "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
                              "'url = \"https://www.duckdns.org/update?domains=quorbit-home"
                              "&token=7f3c2e1a-5b6d\"'";
  QTest::newRow("Dyn, no user line")
      << "Dyn"
      << "home.example.org"
      << "pw"
      << "curl -4 -s -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://alice:pw@members.dyndns.org/nic/update?hostname=home.example.org\"'";
  QTest::newRow("EasyDNS") << "EasyDNS"
                           << "home.example.org"
                           << "pw"
                           << "curl -4 -s -g --connect-timeout 10 --max-time 30 --user-agent "
                              "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
                              "'url = \"https://api.cp.easydns.com/dyn/dyndns.php?wildcard=off"
                              "&hostname=home.example.org\"'$'\\n'"
                              "'user = \"alice:pw\"'";
  QTest::newRow("FreeDNS") << "FreeDNS"
                           << "home.example.org"
                           << "pw"
                           << "curl -4 -g --connect-timeout 10 --max-time 30 --user-agent "
                              "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
                              "'url = \"https://freedns.afraid.org/nic/update"
                              "?hostname=home.example.org\"'$'\\n'"
                              "'user = \"alice:pw\"'";
  QTest::newRow("Google") << "Google"
                          << "home.example.org"
                          << "pw"
                          << "curl -4 -g --connect-timeout 10 --max-time 30 --user-agent "
                             "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
                             "'url = \"https://domains.google.com/nic/update"
                             "?hostname=home.example.org\"'$'\\n'"
                             "'user = \"alice:pw\"'";
  QTest::newRow("Hurricane Electric")
      << "Hurricane Electric"
      << "home.example.org"
      << "k3y"
      << "curl -4 -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://dyn.dns.he.net/nic/update?hostname=home.example.org&password=k3y\"'";
  QTest::newRow("NoIp") << "NoIp"
                        << "home.example.org"
                        << "pw"
                        << "curl -4 -s -g --connect-timeout 10 --max-time 30 --user-agent "
                           "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
                           "'url = \"https://dynupdate.no-ip.com/nic/update"
                           "?hostname=home.example.org\"'$'\\n'"
                           "'user = \"alice:pw\"'";
  QTest::newRow("Strato, quote in the password")
      << "Strato"
      << "home.example.org"
      << "it's"
      << "curl --silent --show-error -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://dyndns.strato.com/nic/update?hostname=home.example.org\"'$'\\n'"
         "'user = \"alice:it'\\''s\"'";
  // Inside the config's double quotes a backslash and a double quote are escaped, and a
  // line break is written as \n, so the user stays one config line.
  QTest::newRow("NoIp, config syntax in the password")
      << "NoIp"
      << "home.example.org"
      << "a\"b\\c\nuser = \"x\"\t"
      << "curl -4 -s -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://dynupdate.no-ip.com/nic/update?hostname=home.example.org\"'$'\\n'"
         "'user = \"alice:a\\\"b\\\\c\\nuser = \\\"x\\\"\\t\"'";
  // Every character outside RFC 3986's unreserved set is %XX of its UTF-8 bytes, the
  // space included (never "+"); "'" needs no shell escape once encoded.
  QTest::newRow("ChangeIP, hostile values")
      << "ChangeIP" << QStringLiteral("h st#x")
      << QStringLiteral("p&hostname=x #+%41{a,b}[1-3]@/?'\"\\ü~._-")
      << "curl -4 -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://nic.changeip.com/nic/update?u=alice"
         "&p=p%26hostname%3Dx%20%23%2B%2541%7Ba%2Cb%7D%5B1-3%5D%40%2F%3F%27%22%5C%C3%BC~._-"
         "&hostname=h%20st%23x\"'";
  QTest::newRow("Dyn, user part encoded")
      << "Dyn"
      << "home.example.org"
      << "p@ss:/w"
      << "curl -4 -s -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://alice:p%40ss%3A%2Fw@members.dyndns.org/nic/update"
         "?hostname=home.example.org\"'";
  // Providers know a name with letters outside ASCII by its ASCII (IDNA) form.
  QTest::newRow("DuckDNS, name outside ASCII")
      << "DuckDNS" << QStringLiteral("bücher.example") << "pw"
      << "curl -4 -s -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://www.duckdns.org/update?domains=xn--bcher-kva.example&token=pw\"'";
  QTest::newRow("DNSMadeEasy, name outside ASCII in capitals")
      << "DNSMadeEasy" << QStringLiteral("Bücher.Example") << "pw"
      << "curl -4 -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://cp.dnsmadeeasy.com/servlet/updateip"
         "?username=alice%40xn--bcher-kva.example&password=pw&id=\"'";
  QTest::newRow("NoIp, name in Japanese")
      << "NoIp" << QStringLiteral("例え.jp") << "pw"
      << "curl -4 -s -g --connect-timeout 10 --max-time 30 --user-agent "
         "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< "
         "'url = \"https://dynupdate.no-ip.com/nic/update?hostname=xn--r8jz45g.jp\"'$'\\n'"
         "'user = \"alice:pw\"'";
}

void UpdateCommandTest::line_text() {
  QFETCH(QString, provider);
  QFETCH(QString, hostname);
  QFETCH(QString, password);
  QFETCH(QString, line);
  QCOMPARE(update_command(provider, hostname, "alice", password, ""), line);
  // Choosing IPv4 changes nothing.
  QCOMPARE(update_command(provider, hostname, "alice", password, "", AddressFamily::IPv4), line);
}

// With IPv6 the addresses come from the shell variables when the line runs, stripped to
// address characters; with one request per record, a record separator (036) parts the
// requests' replies.
void UpdateCommandTest::address_line_text_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<int>("family");
  QTest::addColumn<QString>("line");
  const QString options =
      "-g --connect-timeout 10 --max-time 30 --user-agent 'Quorbit/1.0.0 quorbit@velmora.de' "
      "--config - <<< ";
  QTest::newRow("NoIp, IPv6")
      << "NoIp" << int(AddressFamily::IPv6)
      << "curl -s " + options +
             "'url = \"https://dynupdate.no-ip.com/nic/update?hostname=home.example.org&myip="
             "'\"${QUORBIT_IPV6//[!0123456789abcdefABCDEF:.]/}\"'\"'$'\\n''user = "
             "\"alice:pw\"'";
  QTest::newRow("Hurricane Electric, both")
      << "Hurricane Electric" << int(AddressFamily::Both)
      << "curl " + options +
             "'url = \"https://dyn.dns.he.net/nic/update?hostname=home.example.org&password=pw"
             "&myip='\"${QUORBIT_IPV4//[!0123456789.]/}\"'\"'; printf '\\036'; curl " +
             options +
             "'url = \"https://dyn.dns.he.net/nic/update?hostname=home.example.org&password=pw"
             "&myip='\"${QUORBIT_IPV6//[!0123456789abcdefABCDEF:.]/}\"'\"'";
}

void UpdateCommandTest::address_line_text() {
  QFETCH(QString, provider);
  QFETCH(int, family);
  QFETCH(QString, line);
  QCOMPARE(update_command(provider, "home.example.org", "alice", "pw", "",
                          static_cast<AddressFamily>(family)),
           line);
  QCOMPARE(with_addresses("true", "203.0.113.7", "2001:db8::5"),
           QString("# shellcheck disable=SC2034  # a line for one address family reads one "
                   "of them\nQUORBIT_IPV4='203.0.113.7' QUORBIT_IPV6='2001:db8::5'; true"));
}

// A value as curl's config reads it back: the double quotes around it, and inside them
// only what curl would take for the end of the value, an escape or the end of the line
// is escaped; everything else, other control characters included, stays as it is.
void UpdateCommandTest::config_quoting_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("quoted");
  QTest::newRow("empty") << ""
                         << "\"\"";
  QTest::newRow("plain") << "alice:s3cret"
                         << "\"alice:s3cret\"";
  QTest::newRow("URL") << "https://h.example/u?a=%20&b=c"
                       << "\"https://h.example/u?a=%20&b=c\"";
  QTest::newRow("double quote") << "a\"b"
                                << "\"a\\\"b\"";
  QTest::newRow("backslash") << "a\\b"
                             << "\"a\\\\b\"";
  QTest::newRow("backslash before a letter") << "\\n\\t"
                                             << "\"\\\\n\\\\t\"";
  QTest::newRow("escaped quote typed") << "\\\""
                                       << "\"\\\\\\\"\"";
  QTest::newRow("tab, line feed, carriage return, vertical tab") << "a\tb\nc\rd\ve"
                                                                 << "\"a\\tb\\nc\\rd\\ve\"";
  QTest::newRow("line feed at the end") << "pw\n"
                                        << "\"pw\\n\"";
  QTest::newRow("other control characters")
      << QStringLiteral("\a\b\f\x1b\x7f") << QStringLiteral("\"\a\b\f\x1b\x7f\"");
  QTest::newRow("single quote, hash, equals, blanks") << "it's # = : x"
                                                      << "\"it's # = : x\"";
  QTest::newRow("non-ASCII") << QStringLiteral("Jürgen ß€ \U0001F600")
                             << QStringLiteral("\"Jürgen ß€ \U0001F600\"");
}

void UpdateCommandTest::config_quoting() {
  QFETCH(QString, value);
  QFETCH(QString, quoted);
  QCOMPARE(curl_config_quoted(value), quoted);
}

// The other lines an update runs: the address fetch, the DNS check and the agent check.
void UpdateCommandTest::shared_lines_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("expected");
  HostProfile::Environment environment;
  environment.home = "/home/alice";
  QTest::newRow("DNS check") << dns_check_line("home.example.org; it's")
                             << "check=$( dig +short -q 'home.example.org; it'\\''s' ); echo "
                                "\"$check\"";
  QTest::newRow("DNS check, name outside ASCII")
      << dns_check_line(QStringLiteral("bücher.example"))
      << "check=$( dig +short -q 'xn--bcher-kva.example' ); echo \"$check\"";
  // A stored name from before the form refused it is still only a name to dig.
  QTest::newRow("DNS check, a name that begins with a hyphen")
      << dns_check_line("-x.example") << "check=$( dig +short -q '-x.example' ); echo \"$check\"";
  QTest::newRow("AAAA check") << aaaa_check_line("home.example.org")
                              << "check=$( dig +short -t AAAA -q 'home.example.org' ); echo "
                                 "\"$check\"";
  QTest::newRow("AAAA check, name outside ASCII")
      << aaaa_check_line(QStringLiteral("bücher.example"))
      << "check=$( dig +short -t AAAA -q 'xn--bcher-kva.example' ); echo \"$check\"";
  QTest::newRow("agent check, macOS")
      << agent_check_line(HostProfile::for_os(HostProfile::Os::MacOS, environment))
      << "check=$( launchctl list |grep de.velmora.quorbit ); echo \"$check\"";
  QTest::newRow("agent check, Linux")
      << agent_check_line(HostProfile::for_os(HostProfile::Os::Linux, environment))
      << "check=$( systemctl --user list-timers --no-legend |grep de.velmora.quorbit ); "
         "echo \"$check\"";
}

void UpdateCommandTest::shared_lines() {
  QFETCH(QString, line);
  QFETCH(QString, expected);
  QCOMPARE(line, expected);
}

void UpdateCommandTest::no_command_data() {
  QTest::addColumn<QString>("provider");
  QTest::newRow("CloudFlare") << "CloudFlare";
  QTest::newRow("placeholder, English") << "Please select";
  QTest::newRow("placeholder, German") << QStringLiteral("Bitte wählen");
  QTest::newRow("lower case") << "changeip";
  QTest::newRow("trailing space") << "ChangeIP ";
  QTest::newRow("leading space") << " Google";
  QTest::newRow("trailing line feed") << "Strato\n";
  QTest::newRow("empty") << "";
}

void UpdateCommandTest::no_command() {
  QFETCH(QString, provider);
  QCOMPARE(update_command(provider, "home.example.org", "alice", "pw", "1"), std::nullopt);
}

void UpdateCommandTest::script_holds_the_line_data() {
  QTest::addColumn<QString>("line");
  QTest::newRow("update line, config lines in the here-string")
      << "curl -4 --config - <<< 'url = "
         "\"https://domains.google.com/nic/update?hostname=h.example\"'$'\\n'"
         "'user = \"alice:pw\"'";
  QTest::newRow("quotes, newline, non-ASCII")
      << QStringLiteral("curl -4 'https://x.example/?p=it'\\''s\nß€ \U0001F600'");
  QTest::newRow("ends in a line feed already") << "curl -4 'https://x.example/'\n";
}

void UpdateCommandTest::script_holds_the_line() {
  QFETCH(QString, line);
  QTemporaryDir state;
  QVERIFY(state.isValid());
  const QString state_home = state.filePath("state");  // does not exist yet
  const HostProfile profile = linux_profile(state_home);
  const QString script = state_home + "/quorbit/quorbit";
  QCOMPARE(profile.agent_script_path(), script);

  write_agent_script(profile, line);
  QCOMPARE(test_env::read_file(script), line.toUtf8());
  QCOMPARE(test_env::mode_of(script), 0600);
  QCOMPARE(test_env::mode_of(state_home + "/quorbit"), 0700);
  // Swapped in whole: no temporary file is left beside it, only the lock the agent shares.
  QCOMPARE(QDir(state_home + "/quorbit")
               .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
           QStringList({"quorbit", "quorbit-state.lock"}));
  QCOMPARE(test_env::mode_of(state_home + "/quorbit/quorbit-state.lock"), 0600);
}

void UpdateCommandTest::script_replaces_an_older_wider_file() {
  QTemporaryDir state;
  QVERIFY(state.isValid());
  const HostProfile profile = linux_profile(state.path());
  const QString script = profile.agent_script_path();
  QVERIFY(test_env::write_file(script, "an older and much longer line that must vanish entirely"));
  QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ReadOther));
  QCOMPARE(test_env::mode_of(script), 0744);

  write_agent_script(profile, "curl -4 'https://new.example/'");
  QCOMPARE(test_env::read_file(script), QByteArray("curl -4 'https://new.example/'"));
  QCOMPARE(test_env::mode_of(script), 0600);
}

void UpdateCommandTest::script_folder_that_exists_keeps_its_rights() {
  QTemporaryDir state;
  QVERIFY(state.isValid());
  const HostProfile profile = linux_profile(state.path());
  QVERIFY(QDir().mkdir(state.filePath("quorbit")));
  QVERIFY(QFile::setPermissions(state.filePath("quorbit"), QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadGroup |
                                                               QFile::ExeGroup));
  write_agent_script(profile, "curl");
  QCOMPARE(test_env::read_file(profile.agent_script_path()), QByteArray("curl"));
  QCOMPARE(test_env::mode_of(state.filePath("quorbit")), 0750);
}

// Paths under a regular file can never be created, not even by root.
void UpdateCommandTest::script_failure_is_silent_data() {
  QTest::addColumn<QString>("state_below_file");
  QTest::newRow("state home is a file") << "";
  QTest::newRow("state home lies under a file") << "/state";
}

void UpdateCommandTest::script_failure_is_silent() {
  QFETCH(QString, state_below_file);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString blocker = folder.filePath("file");
  QVERIFY(test_env::write_file(blocker, "not a folder"));
  const HostProfile profile = linux_profile(blocker + state_below_file);

  write_agent_script(profile, "curl -4 'https://x.example/'");
  QCOMPARE(test_env::read_file(blocker), QByteArray("not a folder"));
  QVERIFY(!QFileInfo::exists(profile.agent_script_path()));
  QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
           QStringList({"file"}));
}

void UpdateCommandTest::script_paths_of_both_profiles() {
  HostProfile::Environment environment;
  environment.home = "/home/alice";
  QCOMPARE(HostProfile::for_os(HostProfile::Os::MacOS, environment).agent_script_path(),
           QStringLiteral("/usr/local/bin/quorbit"));
  QCOMPARE(HostProfile::for_os(HostProfile::Os::Linux, environment).agent_script_path(),
           QStringLiteral("/home/alice/.local/state/quorbit/quorbit"));
  environment.xdg_state_home = "relative/state";  // not absolute: ignored
  QCOMPARE(HostProfile::for_os(HostProfile::Os::Linux, environment).agent_script_path(),
           QStringLiteral("/home/alice/.local/state/quorbit/quorbit"));
  environment.xdg_state_home = "/var/state/";
  QCOMPARE(HostProfile::for_os(HostProfile::Os::Linux, environment).agent_script_path(),
           QStringLiteral("/var/state/quorbit/quorbit"));
}

void UpdateCommandTest::update_without_command_leaves_script_untouched_data() {
  QTest::addColumn<std::optional<QString>>("company");
  QTest::newRow("CloudFlare") << std::optional<QString>("CloudFlare");
  QTest::newRow("placeholder") << std::optional<QString>("Please select");
  QTest::newRow("ChangeIP with a trailing space") << std::optional<QString>("ChangeIP ");
  QTest::newRow("no Company") << std::optional<QString>();
}

void UpdateCommandTest::update_without_command_leaves_script_untouched() {
  QFETCH(std::optional<QString>, company);
  QTemporaryDir state;
  QVERIFY(state.isValid());
  const HostProfile profile = linux_profile(state.path());
  const QString script = profile.agent_script_path();
  QVERIFY(test_env::write_file(script, "curl -4 'https://earlier.example/'"));
  QFile file(script);
  QVERIFY(file.open(QIODevice::ReadWrite));
  const QDateTime old_time = QDateTime::currentDateTimeUtc().addDays(-3);
  QVERIFY(file.setFileTime(old_time, QFileDevice::FileModificationTime));
  file.close();
  const QDateTime before = QFileInfo(script).lastModified();

  ScriptedRunner runner;
  perform_update(runner, profile, {"home.example.org", "alice", "pw", "example.org"}, company);
  QCOMPARE(test_env::read_file(script), QByteArray("curl -4 'https://earlier.example/'"));
  QCOMPARE(QFileInfo(script).lastModified(), before);
  // Only the address fetch and the DNS check ran: no update request.
  for (const QString& line : runner.ran)
    QVERIFY2(!line.contains("/nic/update") && !line.contains("--config"), qPrintable(line));
}

void UpdateCommandTest::update_writes_the_line_it_runs() {
  QTemporaryDir state;
  QVERIFY(state.isValid());
  const HostProfile profile = linux_profile(state.path());

  ScriptedRunner runner;
  perform_update(runner, profile, {"home.example.org", "alice", "it's", ""}, QString("Google"));
  const QByteArray script = test_env::read_file(profile.agent_script_path());
  QVERIFY(!script.isEmpty());
  QVERIFY(!script.endsWith('\n'));
  QVERIFY2(runner.ran.contains(QString::fromUtf8(script)), script.constData());
  QVERIFY(script.contains("domains.google.com"));
}

QTEST_GUILESS_MAIN(UpdateCommandTest)
#include "tst_update_commands.moc"
