// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// ShellCheck on the bash the app writes: every update line of the agent script (each
// provider and address family, CloudFlare's too), and every command line the window and the
// agent hand to bash, with ordinary form values and with each hostile one. Each text must come out
// clean at every severity; a warning meant to be there is switched off where the text is built,
// with its reason beside it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "agent/agent_installer.h"
#include "agent/agent_lines.h"
#include "agent/agent_notices.h"
#include "app/move_lines.h"
#include "exec/command_runner.h"
#include "hostile_values.h"
#include "platform/host_profile.h"
#include "probe/address_sources.h"
#include "probe/ipv6_confirmation.h"
#include "probe/status_probes.h"
#include "providers/cloudflare_api.h"
#include "providers/provider.h"
#include "providers/update_command.h"
#include "shellcheck_batch.h"
#include "test_env.h"
#include "update/agent_script.h"

namespace {

using Os = HostProfile::Os;
using Family = AddressFamily;

struct Form {
  QString hostname = "home.example.org";
  QString login = "alice";
  QString password = "s3cret";
  QString optional = "12345";
};

const QList<QPair<const char*, Family>> kFamilies = {
    {"IPv4", Family::IPv4}, {"IPv6", Family::IPv6}, {"both", Family::Both}};

HostProfile profile_for(Os os, const QString& home) {
  HostProfile::Environment environment;
  environment.home = home;
  environment.user_name = "ada";
  environment.mac_agent_folder = home + "/bin";
  environment.mac_applications = home + "/Applications/";
  return HostProfile::for_os(os, environment);
}

// Homes as a person may have them: an ordinary one, and one for each hostile value (a
// folder name may hold anything but "/" and NUL; a "/" in a value only adds a level).
QList<QPair<QString, QString>> homes() {
  QList<QPair<QString, QString>> list = {{"ordinary home", "/home/ada"}};
  for (const auto& [name, value] : test_env::hostile_values())
    list.append({QStringLiteral("home with %1").arg(QLatin1String(name)), "/home/" + value});
  return list;
}

// A typed value stands in single quotes as the literal it is, and ShellCheck notes two
// things in such a literal in case its writer meant something else: a "$" or "`" (SC2016,
// "Expressions don't expand in single quotes") and a backslash before a quote (SC1003,
// "Want to escape a single quote?"). For a typed value the literal is the point, so those
// notes, and only they, are allowed on a text that carries such a value. The texts with
// ordinary values, which hold everything the app writes itself, allow nothing.
QList<int> allowed_for(const QString& typed) {
  QList<int> allowed;
  if (typed.contains('$') || typed.contains('`')) allowed << 2016;
  if (typed.contains('\\')) allowed << 1003;
  return allowed;
}

QString os_name(Os os) { return os == Os::MacOS ? "macOS" : "Linux"; }

// The argument list osascript gets from the privileged move line, read back through bash
// and the stub osascript: NUL after each argument.
QStringList osascript_arguments(const QString& line) {
  QTemporaryDir folder;
  const QString log = folder.filePath("osascript.log");
  QProcess bash;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH",
                     QUORBIT_FIXTURES_BIN + QStringLiteral(":") + environment.value("PATH"));
  environment.insert("QUORBIT_MOVE_LOG", log);
  bash.setProcessEnvironment(environment);
  bash.start("/bin/bash", {"-c", line});
  if (!bash.waitForFinished(30000)) return {};
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList arguments;
  for (const QByteArray& argument : file.readAll().chopped(1).split('\0'))
    arguments << QString::fromUtf8(argument);
  arguments.removeLast();  // after the last NUL
  return arguments;
}

// The text of an AppleScript string literal, as AppleScript reads it: a backslash takes
// the character after it as it is.
std::optional<QString> applescript_string(const QString& statement, const QString& before,
                                          const QString& after) {
  if (!statement.startsWith(before + '"') || !statement.endsWith('"' + after)) return std::nullopt;
  const QString literal =
      statement.mid(before.size() + 1, statement.size() - before.size() - after.size() - 2);
  QString text;
  for (qsizetype i = 0; i < literal.size(); ++i) {
    if (literal.at(i) == '"') return std::nullopt;  // the literal would end here
    if (literal.at(i) == '\\' && ++i == literal.size()) return std::nullopt;
    text += literal.at(i);
  }
  return text;
}

}  // namespace

class GeneratedShellTest : public QObject {
  Q_OBJECT

 private slots:
  void agent_script_data();
  void agent_script() { check(); }
  void window_lines_data();
  void window_lines() { check(); }
  void agent_lines_data();
  void agent_lines() { check(); }
  void privileged_move_data();
  void privileged_move() { check(); }

  void a_finding_fails();

 private:
  void row(const QString& name, const QByteArray& text, const QList<int>& allowed = {});
  // A line the runner hands to bash, as bash reads it.
  void line_row(const QString& name, const QString& line, const QList<int>& allowed = {}) {
    row(name, bash_input(line), allowed);
  }
  void check();

  ShellCheckBatch batch_;
};

void GeneratedShellTest::row(const QString& name, const QByteArray& text,
                             const QList<int>& allowed) {
  batch_.add(text);
  QTest::newRow(qPrintable(name)) << text << allowed;
}

void GeneratedShellTest::check() {
  QFETCH(QByteArray, text);
  QFETCH(QList<int>, allowed);
  QVERIFY(!text.isEmpty());
  qsizetype findings = 0;
  for (const ShellCheckFinding& finding : batch_.findings(text)) {
    if (allowed.contains(finding.code)) continue;
    // Each on its own: QTest cuts a long failure message short.
    qWarning().noquote() << "ShellCheck:" << finding.text;
    ++findings;
  }
  QVERIFY2(findings == 0, qPrintable(QString::number(findings) + " findings (above)"));
}

// The agent script as the update writes it: the line of each provider for each address
// family it serves, with ordinary values and with each hostile value in each field. The
// agent runs the file with /bin/bash.
void GeneratedShellTest::agent_script_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QList<int>>("allowed");
  struct NamedForm {
    QString name;
    Form form;
    QList<int> allowed;
  };
  QList<NamedForm> forms = {{"ordinary values", Form{}, {}}};
  for (const auto& [name, value] : test_env::hostile_values()) {
    const QList<int> allowed = allowed_for(value);
    Form hostname, login, password, optional;
    hostname.hostname = login.login = password.password = optional.optional = value;
    forms.append({QStringLiteral("hostname: %1").arg(QLatin1String(name)), hostname, allowed});
    forms.append({QStringLiteral("login: %1").arg(QLatin1String(name)), login, allowed});
    forms.append({QStringLiteral("password: %1").arg(QLatin1String(name)), password, allowed});
    forms.append({QStringLiteral("optional: %1").arg(QLatin1String(name)), optional, allowed});
  }
  int lines = 0;
  for (const Provider& provider : providers()) {
    const QString name = QString::fromUtf8(provider.identifier);
    for (const auto& [family_name, family] : kFamilies) {
      for (const auto& [form_name, form, allowed] : forms) {
        const std::optional<QString> line =
            update_command(name, form.hostname, form.login, form.password, form.optional, family);
        if (!line) continue;
        ++lines;
        row(QStringLiteral("%1, %2, %3").arg(name, QLatin1String(family_name), form_name),
            agent_script_text(*line, family).toUtf8(), allowed);
      }
    }
  }
  // Each of the ten providers with an update line, IPv6 and both for four of them.
  QCOMPARE(lines, (10 + 4 + 4) * forms.size());

  // CloudFlare's line PATCHes the records it found: A, AAAA or both.
  struct NamedCredentials {
    QString name;
    cloudflare::Credentials credentials;
    QList<int> allowed;
  };
  QList<NamedCredentials> credentials = {
      {"API token", {"", "0123456789abcdefABCDEF_-token"}, {}},
      {"e-mail and global key", {"ada@example.org", "0123456789abcdef"}, {}}};
  for (const auto& [name, value] : test_env::hostile_values()) {
    credentials.append(
        {QStringLiteral("token: %1").arg(QLatin1String(name)), {"", value}, allowed_for(value)});
    credentials.append({QStringLiteral("e-mail: %1").arg(QLatin1String(name)),
                        {value, "0123456789abcdef"},
                        allowed_for(value)});
  }
  const QString zone = "023e105f4ecef8ad9ca31a8372d0c353";
  const QString a = "372e67954025e0ba6aaa6d586b9e0b59";
  const QString aaaa = "8a7d3e1c9b2f4e6d0a1b2c3d4e5f6a7b";
  for (const auto& [name, value, allowed] : credentials) {
    row("CloudFlare, IPv4, " + name,
        agent_script_text(cloudflare::agent_line(value, zone, a, ""), Family::IPv4).toUtf8(),
        allowed);
    row("CloudFlare, IPv6, " + name,
        agent_script_text(cloudflare::agent_line(value, zone, "", aaaa), Family::IPv6).toUtf8(),
        allowed);
    row("CloudFlare, both, " + name,
        agent_script_text(cloudflare::agent_line(value, zone, a, aaaa), Family::Both).toUtf8(),
        allowed);
  }
  // Ids the API gave are checked before they are used; the line quotes them all the same.
  for (const auto& [name, value] : test_env::hostile_values())
    row(QStringLiteral("CloudFlare, both, ids: %1").arg(QLatin1String(name)),
        agent_script_text(
            cloudflare::agent_line(credentials.first().credentials, value, value, value),
            Family::Both)
            .toUtf8(),
        allowed_for(value));
}

// What the window runs: each update request with the addresses set before it, CloudFlare's
// API requests, the address program, the DNS checks and the IPv6 confirmation.
void GeneratedShellTest::window_lines_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QList<int>>("allowed");
  const QString ipv4 = "203.0.113.7";
  const QString ipv6 = "2001:db8::7";
  for (const Provider& provider : providers()) {
    const QString name = QString::fromUtf8(provider.identifier);
    for (const auto& [family_name, family] : kFamilies) {
      const std::optional<QStringList> requests =
          update_requests(name, "home.example.org", "alice", "s3cret", "12345", family);
      if (!requests) continue;
      for (qsizetype i = 0; i < requests->size(); ++i) {
        const QString line =
            family == Family::IPv4 ? requests->at(i) : with_addresses(requests->at(i), ipv4, ipv6);
        line_row(QStringLiteral("update %1, %2, request %3").arg(name, family_name).arg(i + 1),
                 line);
      }
    }
  }
  const QString noip =
      *update_command("NoIp", "home.example.org", "alice", "s3cret", "", Family::Both);
  for (const auto& [name, value] : test_env::hostile_values())
    line_row(QStringLiteral("update with addresses: %1").arg(QLatin1String(name)),
             with_addresses(noip, value, value), allowed_for(value));

  const cloudflare::Credentials token = {"", "0123456789abcdef"};
  line_row("CloudFlare zone lookup", cloudflare::zone_lookup_line(token, "example.org"));
  line_row("CloudFlare A lookup",
           cloudflare::record_lookup_line(token, "023e", "home.example.org"));
  line_row("CloudFlare AAAA lookup",
           cloudflare::record_lookup_line(token, "023e", "home.example.org",
                                          cloudflare::RecordType::AAAA));
  line_row("CloudFlare PATCH", cloudflare::record_patch_line(token, "023e", "372e", ipv4));
  for (const auto& [name, value] : test_env::hostile_values()) {
    const QString as = QLatin1String(name);
    const QList<int> allowed = allowed_for(value);
    const cloudflare::Credentials key = {value, value};
    line_row("CloudFlare zone lookup, credentials: " + as,
             cloudflare::zone_lookup_line(key, "example.org"), allowed);
    line_row("CloudFlare zone lookup, domain: " + as, cloudflare::zone_lookup_line(token, value),
             allowed);
    line_row("CloudFlare A lookup, values: " + as,
             cloudflare::record_lookup_line(key, value, value), allowed);
    line_row("CloudFlare PATCH, values: " + as,
             cloudflare::record_patch_line(key, value, value, value), allowed);
    line_row("DNS check: " + as, dns_check_line(value), allowed);
    line_row("AAAA check: " + as, aaaa_check_line(value), allowed);
  }
  line_row("DNS check", dns_check_line("home.example.org"));
  line_row("AAAA check", aaaa_check_line("home.example.org"));
  line_row("IPv6 confirmation", ipv6_confirmation_line());

  line_row("address program, the build's sources", public_address_fetch_line());
  // Entries a build may list: the program takes their parts as words of its own.
  QList<AddressSource> sources;
  for (const char* entry :
       {"https://ip.example.net/", "https://example.org/ip?format=text&v=4",
        "https://[2001:db8::1]:8443/what's-my-ip", "dns://resolver1.example.net/myip.example.net",
        "dns://ns1.example.org/o-o.myaddr.example.org?type=TXT",
        "dns://1.1.1.1/whoami.example?type=TXT;class=CH"}) {
    const std::optional<AddressSource> source = parse_address_source(QString::fromLatin1(entry));
    QVERIFY2(source, entry);
    sources << *source;
  }
  line_row("address program, every kind of source",
           address_program_definitions(sources) + "\naddress_sources");
  line_row("address program, one source",
           address_program_definitions(sources.mid(0, 1)) + "\naddress_sources");
}

// Installing, removing, finding and starting the agent, on both systems: the copies, the
// interval edit (sed or PlistBuddy), the agent's path written into the unit or the plist,
// and the service manager's commands.
void GeneratedShellTest::agent_lines_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QList<int>>("allowed");
  for (const Os os : {Os::Linux, Os::MacOS}) {
    for (const auto& [home_name, home] : homes()) {
      const HostProfile profile = profile_for(os, home);
      const QString bundle = home + "/Applications/Quorbit" + (os == Os::MacOS ? ".app" : "");
      const QString system = os_name(os) + ", " + home_name;
      // A path systemd would not take as an executable's is started through sh, and the
      // unit's `exec "$0"` is meant for sh to expand, not for the line that writes it.
      QList<int> install_allowed = allowed_for(home);
      const bool through_sh = std::any_of(home.begin(), home.end(), [](QChar c) {
        return c == '"' || c == '\'' || c == '\\' || c == '$' || c.unicode() < 0x20;
      });
      if (os == Os::Linux && through_sh) install_allowed << 2016;
      const QStringList install = agent_install_lines(profile, bundle, home, 3600);
      for (qsizetype i = 0; i < install.size(); ++i)
        line_row(QStringLiteral("%1, install step %2").arg(system).arg(i + 1), install.at(i),
                 install_allowed);
      const QStringList remove = agent_remove_lines(profile, home, true);
      for (qsizetype i = 0; i < remove.size(); ++i)
        line_row(QStringLiteral("%1, removal step %2").arg(system).arg(i + 1), remove.at(i),
                 allowed_for(home));
    }
    line_row(os_name(os) + ", check", agent_check_line(profile_for(os, "/home/ada")));
    line_row(os_name(os) + ", run now", run_now_line(profile_for(os, "/home/ada")));
    // The largest interval systemd takes.
    line_row(os_name(os) + ", longest interval",
             agent_install_lines(profile_for(os, "/home/ada"), "/opt/quorbit", "/home/ada",
                                 18446744073708 / 60 * 60)
                 .join('\n'));
  }
}

// The move to the Applications folder that needs an administrator: the line the window
// runs, and the line AppleScript's "do shell script" hands to the shell as root.
void GeneratedShellTest::privileged_move_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QList<int>>("allowed");
  line_row("administrator check", administrator_check_line());
  QList<QPair<QString, QString>> values = {{"ordinary", "Quorbit"}};
  for (const auto& [name, value] : test_env::hostile_values())
    values.append({QLatin1String(name), value});
  for (const auto& [name, value] : values) {
    const HostProfile profile = profile_for(Os::MacOS, "/Users/ada");
    const QString bundle = "/Users/ada/Downloads/" + value + ".app";
    const QString line = privileged_move_line(
        profile, bundle, profile.applications_folder() + value + ".app", value);
    // Inside the AppleScript string the inner line's '\'' is written '\\'': a backslash
    // before a quote again, this time AppleScript's own escape.
    line_row("move line, " + name, line, allowed_for(value.contains('\'') ? value + '\\' : value));
    const QStringList arguments = osascript_arguments(line);
    QVERIFY2(arguments.size() == 3 && arguments.at(1) == "-e",
             qPrintable(name + ": osascript got " + arguments.join(" | ")));
    const std::optional<QString> inner =
        applescript_string(arguments.at(2), "do shell script ", " with administrator privileges");
    QVERIFY2(inner, qPrintable(name + ": not one AppleScript string: " + arguments.at(2)));
    // "do shell script" runs its text with /bin/sh.
    row("shell script as root, " + name, "#!/bin/sh\n" + inner->toUtf8(), allowed_for(value));
  }
}

// The check itself: a fault ShellCheck knows is reported with its check's number and the
// line it is on; a clean text gives nothing.
void GeneratedShellTest::a_finding_fails() {
  ShellCheckBatch batch;
  batch.add("cd -- \"$1\" || exit\n");
  const QList<ShellCheckFinding> findings = batch.findings("cd $1\nrm -rf build\n");
  QStringList texts;
  for (const ShellCheckFinding& finding : findings) texts << finding.text;
  QCOMPARE(texts, QStringList({
                      "line 1, column 1: SC2164 (warning): Use 'cd ... || exit' or 'cd ... || "
                      "return' in case cd fails.\n        cd $1",
                      "line 1, column 4: SC2086 (info): Double quote to prevent globbing and word "
                      "splitting.\n        cd $1",
                  }));
  QCOMPARE(findings.at(0).code, 2164);
  QVERIFY(batch.findings("cd -- \"$1\" || exit\n").isEmpty());
}

QTEST_GUILESS_MAIN(GeneratedShellTest)
#include "tst_generated_shell.moc"
