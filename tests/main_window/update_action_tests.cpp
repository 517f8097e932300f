// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The update button: which commands run, how the reply is judged, and when the user
// is told that the update failed.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include "agent/agent_lines.h"
#include "alert_recorder.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "providers/update_command.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

const QString kHost = QStringLiteral("home.example.net");
const QString kAddress = QStringLiteral("203.0.113.7");
const QString kNoCompany = QStringLiteral("<none>");

}  // namespace

class UpdateActionTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase() { set_secure_store(&store_); }
  void update_data();
  void update();
  void silent_request_is_not_judged_by_earlier_output();
  void disagreeing_sources_send_nothing_data();
  void disagreeing_sources_send_nothing();
  void refused_form_sends_nothing_data();
  void refused_form_sends_nothing();
  void cloudflare_goes_through_its_api();
  void waits_for_a_running_agent_run();
  void agent_files_not_written_are_said_data();
  void agent_files_not_written_are_said();

 private:
  MemorySecureStore store_;
};

// `alert` is the informative text of the failure alert; "" when none may show.
void UpdateActionTests::update_data() {
  QTest::addColumn<QString>("company");
  QTest::addColumn<QString>("fetched");  // "" : the fetch prints nothing
  QTest::addColumn<QString>("reply");
  QTest::addColumn<QString>("dns");
  QTest::addColumn<bool>("green");
  QTest::addColumn<bool>("dns_checked");
  QTest::addColumn<QString>("alert");

  const QString other = QStringLiteral("198.51.100.1\n");
  const QString credentials = QStringLiteral(
      "There was something wrong by submitting your credentials. Please check and try again.");
  QTest::newRow("good and an address") << "DuckDNS" << kAddress + "\n"
                                       << "good 203.0.113.7\n"
                                       << other << true << false << "";
  QTest::newRow("nochg") << "NoIp" << kAddress << "nochg 203.0.113.7" << other << true << false
                         << "";
  QTest::newRow("not changed") << "Strato" << kAddress << "IP not changed" << other << true << false
                               << "";
  QTest::newRow("Updated") << "Hurricane Electric" << kAddress << "Updated 1 host(s)" << other
                           << true << false << "";
  // One line per host: a word is judged within its line, not glued to the one before.
  QTest::newRow("second host refused")
      << "Dyn" << kAddress << "nochg 203.0.113.7\nbadauth\n"
      << other << false << false
      << "Dyn answered \"badauth\". The provider refused the login or password. Please check "
         "them.";
  // Reply words count as whole words only: "BROKEN" says nothing.
  QTest::newRow("OK inside a word")
      << "ChangeIP" << kAddress << "200 BROKEN" << other << false << true << credentials;
  QTest::newRow("ok in lower case only, DNS equal")
      << "FreeDNS" << kAddress << "ok" << kAddress + "\n"
      << true << true << "";
  QTest::newRow("ok in lower case only, DNS different")
      << "FreeDNS" << kAddress << "ok" << other << false << true << credentials;
  // A refusal is a failure even while the record still points here.
  QTest::newRow("badauth, DNS equal")
      << "NoIp" << kAddress << "badauth" << kAddress << false << false
      << "NoIp answered \"badauth\". The provider refused the login or password. Please check "
         "them.";
  QTest::newRow("two records") << "EasyDNS" << kAddress << "nohost" << kAddress + "\n" + other
                               << false << true << credentials;
  QTest::newRow("no reply, does not resolve")
      << "Google" << kAddress << ""
      << "\n"
      << false << true
      << "No answer came from domains.google.com. Please check the connection to the internet "
         "and try again. Google Domains ended dynamic DNS on 22 January 2024: its records keep "
         "their last address and updates for Google fail. Please move the hostname to another "
         "provider.";
  QTest::newRow("placeholder, DNS different")
      << "Please select" << kAddress << "" << other << false << true
      << "No update was sent: no provider is chosen.";
  QTest::newRow("no Company, DNS equal")
      << kNoCompany << kAddress << "" << kAddress << true << true << "";
  // Without network neither the fetch nor dig print an address: that is no success.
  QTest::newRow("no network") << "DuckDNS"
                              << ""
                              << ""
                              << "\n"
                              << false << true
                              << "No answer came from www.duckdns.org. Please check the "
                                 "connection to the internet and try again.";
}

void UpdateActionTests::update() {
  QFETCH(QString, company);
  QFETCH(QString, fetched);
  QFETCH(QString, reply);
  QFETCH(QString, dns);
  QFETCH(bool, green);
  QFETCH(bool, dns_checked);
  QFETCH(QString, alert);

  Defaults& defaults = Defaults::standard();
  if (company == kNoCompany)
    defaults.remove(keys::company);
  else
    defaults.set_string(keys::company, company);
  const QString script = HostProfile::current().agent_script_path();
  QFile::remove(script);

  const std::optional<QString> line = update_command(company, kHost, "me", "pw", "7");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(fetched));
  if (line) commands->outputs.insert(*line, reply);
  commands->outputs.insert(dns_check_line(kHost), dns);

  AlertRecorder alerts;
  ViewController controller(std::move(runner));
  const auto& ui = controller.outlets();
  ui.hostname_field->setText(kHost);
  ui.login_field->setText("me");
  ui.password_field->setText("pw");
  ui.optional_field->setText("7");
  ui.interval_field->setText("not a number");  // the update never reads it

  QCoro::waitFor(controller.update());

  QStringList expected{public_address_fetch_line()};
  if (line) expected << *line;
  if (dns_checked) expected << dns_check_line(kHost);
  QCOMPARE(commands->ran, expected);
  QCOMPARE(ui.status_dot->property("light").toString(),
           green ? QStringLiteral("NSStatusAvailable") : QStringLiteral("NSStatusUnavailable"));
  QCOMPARE(QFile::exists(script), line.has_value());
  if (line) QCOMPARE(test_env::read_file(script), line->toUtf8());
  if (alert.isEmpty()) {
    QVERIFY(alerts.shown.isEmpty());
    return;
  }
  QCOMPARE(alerts.shown.size(), 1);
  const Alert& shown = alerts.shown.first();
  QCOMPARE(shown.style, Alert::Style::Warning);
  QCOMPARE(shown.message, QStringLiteral("Uh Oh! An error has occured."));
  QCOMPARE(shown.informative, alert);
  QCOMPARE(shown.icon_name, QStringLiteral("AppLogo"));
  QCOMPARE(shown.buttons, QStringList({"I understand"}));
}

void UpdateActionTests::silent_request_is_not_judged_by_earlier_output() {
  Defaults::standard().set_string(keys::company, "DuckDNS");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  // The status check's last commands print a reply word of this provider: the agent's
  // check (which makes the agent's light green) and then the watcher's.
  commands->outputs.insert(agent_check_line(HostProfile::current()), "good 203.0.113.7\n");
  const QString watcher_check =
      QStringLiteral("systemctl --user is-active de.velmora.quorbit-watcher.service");
  commands->outputs.insert(watcher_check, "good 203.0.113.7\n");
  commands->outputs.insert(dns_check_line(kHost), "198.51.100.1\n");
  AlertRecorder alerts;
  ViewController controller(std::move(runner));
  controller.outlets().hostname_field->setText(kHost);
  controller.outlets().password_field->setText("pw");
  QCoro::waitFor(controller.check_status());
  QCOMPARE(commands->ran.last(), watcher_check);

  QCoro::waitFor(controller.update());  // neither the fetch nor the request print anything

  QCOMPARE(controller.outlets().status_dot->property("light").toString(),
           QStringLiteral("NSStatusUnavailable"));
  QCOMPARE(alerts.shown.size(), 1);
}

// When the address sources disagree no address is trusted, so nothing is compared or sent,
// for any provider or records: without an address in it, a request would leave the record
// to whatever address the provider sees the request come from. The light and the text
// beside it say so, as the agent does in the same case.
void UpdateActionTests::disagreeing_sources_send_nothing_data() {
  QTest::addColumn<QString>("company");
  QTest::addColumn<QString>("family");  // as the pop-up's title is stored
  QTest::newRow("DuckDNS, IPv4") << "DuckDNS"
                                 << "IPv4";
  QTest::newRow("NoIp, IPv4") << "NoIp"
                              << "IPv4";
  QTest::newRow("DuckDNS, both") << "DuckDNS"
                                 << "IPv4 + IPv6";
  QTest::newRow("Hurricane Electric, both") << "Hurricane Electric"
                                            << "IPv4 + IPv6";
  QTest::newRow("CloudFlare, IPv4") << "CloudFlare"
                                    << "IPv4";
}

void UpdateActionTests::disagreeing_sources_send_nothing() {
  QFETCH(QString, company);
  QFETCH(QString, family);
  Defaults::standard().set_string(keys::company, company);
  Defaults::standard().set_string(keys::address_family, family);
  const auto forget = qScopeGuard([] { Defaults::standard().remove(keys::address_family); });
  const QString script = HostProfile::current().agent_script_path();
  QFile::remove(script);
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(),
                           "asking\t1\nasking\t2\nanswer\t1\tusable\t48\t0\t203.0.113.7\n"
                           "answer\t2\tusable\t40\t0\t198.51.100.2\nasking\t3\n"
                           "answer\t3\tusable\t52\t0\t192.0.2.44\nuntrusted\tdisagree\n");
  AlertRecorder alerts;
  ViewController controller(std::move(runner));
  controller.set_ipv6_finder([] { return std::optional<QString>("2001:db8:0:1::5"); });
  controller.layout_for_company(company);
  const auto& ui = controller.outlets();
  ui.hostname_field->setText(kHost);
  ui.login_field->setText("me");
  ui.password_field->setText("pw");
  ui.optional_field->setText("example.net");

  QCoro::waitFor(controller.update());

  const QString why =
      "The address sources disagree, so no public address is trusted and nothing was sent.";
  QCOMPARE(commands->ran, QStringList{public_address_fetch_line()});
  QVERIFY(!QFile::exists(script));
  QCOMPARE(ui.status_dot->property("light").toString(), QStringLiteral("NSStatusUnavailable"));
  QCOMPARE(ui.status_dot->toolTip(), why);
  QVERIFY2(ui.status_text->text().startsWith("Not sent at ") &&
               ui.status_text->text().endsWith(": " + why),
           qPrintable(ui.status_text->text()));
  QCOMPARE(ui.address_note->text(),
           QStringLiteral("The address sources disagree, so no public address is trusted and "
                          "nothing is compared or sent."));
  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown.first().informative, why);
}

// CloudFlare has no update line: its API decides, and a form it cannot use sends nothing,
// writes no agent script and says what to mend instead of running the DNS check.
void UpdateActionTests::cloudflare_goes_through_its_api() {
  Defaults::standard().set_string(keys::company, "CloudFlare");
  const QString script = HostProfile::current().agent_script_path();
  QFile::remove(script);
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  AlertRecorder alerts;
  ViewController controller(std::move(runner));
  controller.outlets().hostname_field->setText("home.example.org");
  controller.outlets().password_field->setText("token");
  controller.outlets().optional_field->setText("other.example");

  QCoro::waitFor(controller.update());

  QCOMPARE(commands->ran, QStringList({public_address_fetch_line()}));
  QVERIFY(!QFile::exists(script));
  QCOMPARE(controller.outlets().status_dot->property("light").toString(),
           QStringLiteral("NSStatusUnavailable"));
  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown.first().informative,
           QStringLiteral("The hostname \"home.example.org\" is not inside the root domain "
                          "\"other.example\". Enter the full hostname (for example "
                          "home.example.org) and the domain it belongs to as the root domain."));
}

// A form that cannot be used as it is sends nothing, runs nothing and leaves the agent's
// script as it is; the alert says what to mend. Every provider needs its password or token:
// an empty field (whatever the secret store did or did not give) is refused. So is a
// hostname that begins with "-", which curl, dig, ping and whois would read as an option.
void UpdateActionTests::refused_form_sends_nothing_data() {
  QTest::addColumn<QString>("company");
  QTest::addColumn<QString>("hostname");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("alert");
  const QString type_password = "Type the password first.";
  for (const char* company : {"DuckDNS", "Dyn", "Hurricane Electric", "CloudFlare"})
    QTest::addRow("%s, no password", company) << company << "home.example.org"
                                              << "" << type_password;
  const QString hyphen =
      "The hostname cannot begin with a hyphen (-). Enter the full hostname, for example "
      "home.example.org.";
  for (const char* company : {"DuckDNS", "Dyn", "Hurricane Electric", "CloudFlare"})
    QTest::addRow("%s, a hostname that begins with a hyphen", company)
        << company << "-home.example.org"
        << "pw" << hyphen;
  QTest::newRow("an option as the hostname") << "NoIp"
                                             << "--config=/etc/passwd"
                                             << "pw" << hyphen;
}

void UpdateActionTests::refused_form_sends_nothing() {
  QFETCH(QString, company);
  QFETCH(QString, hostname);
  QFETCH(QString, password);
  QFETCH(QString, alert);
  Defaults::standard().set_string(keys::company, company);
  const QString script = HostProfile::current().agent_script_path();
  QVERIFY(test_env::write_file(script, "curl 'https://www.duckdns.org/update?token=kept'"));
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), kAddress);
  AlertRecorder alerts;
  ViewController controller(std::move(runner));
  const auto& ui = controller.outlets();
  ui.hostname_field->setText(hostname);
  ui.login_field->setText("me");
  ui.password_field->setText(password);
  ui.optional_field->setText("example.org");
  const QVariant light_before = ui.status_dot->property("light");
  const QString text_before = ui.status_text->text();

  QCoro::waitFor(controller.update());

  QCOMPARE(commands->ran, QStringList());
  QCOMPARE(test_env::read_file(script),
           QByteArray("curl 'https://www.duckdns.org/update?token=kept'"));
  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown.first().informative, alert);
  QCOMPARE(ui.status_dot->property("light"), light_before);
  QCOMPARE(ui.status_text->text(), text_before);
}

// An agent run holds the run lock for its whole length. An update started meanwhile waits
// with the window alive and saying so, and sends once the run has ended: one request from
// each, never two at the same moment.
void UpdateActionTests::waits_for_a_running_agent_run() {
  Defaults::standard().set_string(keys::company, "DuckDNS");
  const HostProfile profile = HostProfile::current();
  QVERIFY(QDir().mkpath(QFileInfo(profile.agent_run_lock_path()).absolutePath()));
  const QString sent = test_env::home() + "/agent-requests.log";
  QFile::remove(sent);
  // The stand-in takes the lock as the agent's runner does, sends, and holds on until told.
  QProcess agent;
  agent.start("bash", {"-c",
                       "exec 9>>\"$1\" && flock 9 && echo held && echo request >>\"$2\" && "
                       "read -r _",
                       "agent", profile.agent_run_lock_path(), sent});
  QVERIFY(agent.waitForReadyRead(10000));
  QCOMPARE(agent.readAllStandardOutput(), QByteArray("held\n"));

  const QString request = *update_command("DuckDNS", kHost, "me", "pw", "");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  commands->outputs.insert(request, "OK");
  AlertRecorder alerts;
  ViewController controller(std::move(runner));
  const auto& ui = controller.outlets();
  ui.hostname_field->setText(kHost);
  ui.login_field->setText("me");
  ui.password_field->setText("pw");

  auto update = controller.update();
  // The event loop goes on meanwhile: the window is drawn and answers.
  QTest::qWait(500);
  QVERIFY(!update.isReady());
  QCOMPARE(commands->ran, QStringList());
  QCOMPARE(ui.status_text->text(),
           QStringLiteral("Waiting for the background agent's run to end…"));

  agent.write("\n");
  agent.closeWriteChannel();
  QVERIFY(agent.waitForFinished(10000));
  QTRY_VERIFY_WITH_TIMEOUT(update.isReady(), 10000);
  QCOMPARE(commands->ran.count(request), 1);
  QCOMPARE(test_env::read_file(sent), QByteArray("request\n"));
  QVERIFY2(ui.status_text->text().startsWith("Updated at"), qPrintable(ui.status_text->text()));
  QVERIFY(alerts.shown.isEmpty());
}

// The request goes out, but what the agent goes by cannot be written: the window says so in
// words and claims no success, and nothing is written without the state lock.
void UpdateActionTests::agent_files_not_written_are_said_data() {
  QTest::addColumn<QString>("blocked");
  QTest::addColumn<QString>("said");  // with <script>, <lock> for the paths
  QTest::newRow("a folder where the script goes")
      << "folder"
      << "The background agent's script <script> could not be written; the agent "
         "goes on with the update it had.";
  QTest::newRow("read-only agent folder")
      << "read-only"
      << "The background agent's script <script> could not be written; the agent "
         "goes on with the update it had.";
  QTest::newRow("state lock held by another program")
      << "lock"
      << "The background agent's script was not written, because another program held "
         "its lock file <lock> for more than a second; the agent goes on with the "
         "update it had.";
}

void UpdateActionTests::agent_files_not_written_are_said() {
  QFETCH(QString, blocked);
  QFETCH(QString, said);
  Defaults::standard().set_string(keys::company, "DuckDNS");
  const HostProfile profile = HostProfile::current();
  const QString script = profile.agent_script_path();
  const QString folder = QFileInfo(script).absolutePath();
  const QString record = profile.agent_state_path();
  QDir(folder).removeRecursively();
  QVERIFY(QDir().mkpath(folder));
  // What the agent went by before: the lock files exist, as after any earlier update.
  QVERIFY(test_env::write_file(profile.agent_run_lock_path(), ""));
  QVERIFY(test_env::write_file(profile.agent_state_lock_path(), ""));
  QVERIFY(test_env::write_file(record, "time=1\n"));
  int held = -1;
  auto tidy = qScopeGuard([&] {
    if (held >= 0) ::close(held);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(folder).removeRecursively();
  });
  if (blocked == "folder") {
    QVERIFY(QDir().mkpath(script));
  } else {
    QVERIFY(test_env::write_file(script, "old line"));
    if (blocked == "read-only") {
      if (::geteuid() == 0) QSKIP("root writes into a read-only folder");
      QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
      // Another program holds the state lock, past the window's wait.
      held = ::open(QFile::encodeName(profile.agent_state_lock_path()).constData(), O_RDWR);
      QVERIFY(held >= 0);
      QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
  }

  const QString request = *update_command("DuckDNS", kHost, "me", "pw", "");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  commands->outputs.insert(request, "OK");
  AlertRecorder alerts;
  ViewController controller(std::move(runner));
  const auto& ui = controller.outlets();
  ui.hostname_field->setText(kHost);
  ui.login_field->setText("me");
  ui.password_field->setText("pw");

  QCoro::waitFor(controller.update());

  // The request went out once; the agent's script and record stay as they were.
  QCOMPARE(commands->ran.count(request), 1);
  if (blocked != "folder") QCOMPARE(test_env::read_file(script), QByteArray("old line"));
  QCOMPARE(test_env::read_file(record), QByteArray("time=1\n"));
  QVERIFY2(ui.status_text->text().contains(", but not saved for the background agent"),
           qPrintable(ui.status_text->text()));
  QVERIFY(!ui.status_text->text().startsWith("Updated at"));
  QCOMPARE(alerts.shown.size(), 1);
  said.replace("<script>", script).replace("<lock>", profile.agent_state_lock_path());
  QVERIFY2(alerts.shown.first().informative.split("\n\n").contains(said),
           qPrintable(alerts.shown.first().informative));
}

QTEST_MAIN(UpdateActionTests)
#include "update_action_tests.moc"
