// The providers' update lines through real bash into a stub curl, and the agent script file.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/host_profile.h"
#include "test_env.h"
#include "update/agent_script.h"
#include "update/update_action.h"
#include "update/update_command.h"

namespace {

struct Values {
  QString hostname, login, password, optional;
};

// What the stub curl prints: each argument followed by a NUL byte.
QByteArray nul_separated(const QStringList& arguments) {
  QByteArray bytes;
  for (const QString& argument : arguments) bytes += argument.toUtf8() + '\0';
  return bytes;
}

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
  void reaches_curl_unchanged_data();
  void reaches_curl_unchanged();
  void line_text_data();
  void line_text();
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

// Every provider with ordinary, empty and hostile values. The expected arguments are the
// options and URL of each provider written out here, values inserted as typed.
void UpdateCommandTest::reaches_curl_unchanged_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QString>("hostname");
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("optional");
  QTest::addColumn<QStringList>("arguments");

  const auto add_rows = [](const char* set, const Values& v) {
    const QString& H = v.hostname;
    const QString& L = v.login;
    const QString& P = v.password;
    const QString& O = v.optional;
    const auto row = [&](const char* provider, const QStringList& arguments) {
      QTest::addRow("%s, %s", provider, set)
          << QString::fromUtf8(provider) << H << L << P << O << arguments;
    };
    row("ChangeIP",
        {"-4", "https://nic.changeip.com/nic/update?u=" + L + "&p=" + P + "&hostname=" + H});
    row("DNSMadeEasy", {"-4", "https://cp.dnsmadeeasy.com/servlet/updateip?username=" + L + "@" +
                                  H + "&password=" + P + "&id=" + O});
    row("DuckDNS", {"-4", "-s", "https://www.duckdns.org/update?domains=" + H + "&token=" + P});
    row("Dyn",
        {"-4", "-s", "https://" + L + ":" + P + "@members.dyndns.org/nic/update?hostname=" + H});
    row("EasyDNS", {"-4", "-s", "-u", L + ":" + P,
                    "https://api.cp.easydns.com/dyn/dyndns.php?wildcard=off&hostname=" + H});
    row("FreeDNS",
        {"-4", "-u", L + ":" + P, "https://freedns.afraid.org/nic/update?hostname=" + H});
    row("Google", {"-4", "-u", L + ":" + P, "https://domains.google.com/nic/update?hostname=" + H});
    row("Hurricane Electric",
        {"-4", "https://dyn.dns.he.net/nic/update?hostname=" + H + "&password=" + P});
    row("NoIp",
        {"-4", "-s", "-u", L + ":" + P, "https://dynupdate.no-ip.com/nic/update?hostname=" + H});
    row("Strato", {"--silent", "--show-error", "-u", L + ":" + P,
                   "https://dyndns.strato.com/nic/update?hostname=" + H});
  };

  add_rows("plain", {"home.example.org", "alice", "s3cret", "12345"});
  add_rows("empty", {"", "", "", ""});
  add_rows(
      "quotes and expansions",
      {"h'st$(touch PWNED-H)`touch PWNED-H2`", "o'brien'\\''x",
       "p'a\"ss $(touch PWNED-P) `touch PWNED-P2` ${HOME} $((6*7)) !! *", "'$(touch PWNED-O)'"});
  add_rows("separators",
           {"a.example; touch PWNED-H3", "user & touch PWNED-L | cat", "x';touch PWNED-P3;'",
            "1 && touch PWNED-O2 || touch PWNED-O3 > PWNED-O4"});
  add_rows("backslash, newline, non-ASCII",
           {QStringLiteral("bücher.例え.de\n"), QStringLiteral("Jürgen\\"),
            QStringLiteral("a\\nb\nc\\\n ß€ \U0001F600 \\'"), QStringLiteral("\t\\\\")});
  add_rows("colon and at in values",
           {"user:pw@evil.example/", "l:x@", "p@ss:w&hostname=other", "1&id=2"});
}

void UpdateCommandTest::reaches_curl_unchanged() {
  QFETCH(QString, provider);
  QFETCH(QString, hostname);
  QFETCH(QString, login);
  QFETCH(QString, password);
  QFETCH(QString, optional);
  QFETCH(QStringList, arguments);

  const std::optional<QString> line = update_command(provider, hostname, login, password, optional);
  QVERIFY(line);
  QVERIFY(line->startsWith("curl "));

  // Run in an empty folder: any file in it afterwards means a value was run as a command.
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QProcess bash;
  bash.setWorkingDirectory(folder.path());
  bash.start("/bin/bash", {"-c", *line});
  QVERIFY(bash.waitForFinished(10000));
  QCOMPARE(bash.exitCode(), 0);
  QCOMPARE(bash.readAllStandardError(), QByteArray());
  QCOMPARE(bash.readAllStandardOutput(), nul_separated(arguments));
  QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
           QStringList());
}

// The line as the agent script holds it: curl, the options, each quoted word, single spaces.
void UpdateCommandTest::line_text_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("line");

  QTest::newRow("Google") << "Google"
                          << "pw"
                          << "curl -4 -u 'alice:pw' "
                             "'https://domains.google.com/nic/update?hostname=home.example.org'";
  QTest::newRow("Dyn, no -u") << "Dyn"
                              << "pw"
                              << "curl -4 -s 'https://alice:pw@members.dyndns.org/nic/"
                                 "update?hostname=home.example.org'";
  QTest::newRow("DNSMadeEasy, empty id")
      << "DNSMadeEasy"
      << "pw"
      << "curl -4 'https://cp.dnsmadeeasy.com/servlet/updateip?username=alice@home.example.org"
         "&password=pw&id='";
  QTest::newRow("Strato, quote in the password")
      << "Strato"
      << "it's"
      << "curl --silent --show-error -u 'alice:it'\\''s' "
         "'https://dyndns.strato.com/nic/update?hostname=home.example.org'";
}

void UpdateCommandTest::line_text() {
  QFETCH(QString, provider);
  QFETCH(QString, password);
  QFETCH(QString, line);
  QCOMPARE(update_command(provider, "home.example.org", "alice", password, ""), line);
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
  QTest::newRow("update line")
      << "curl -4 -u 'alice:pw' 'https://domains.google.com/nic/update?hostname=h.example'";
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
  // Swapped in whole: no temporary file is left beside it.
  QCOMPARE(QDir(state_home + "/quorbit")
               .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
           QStringList({"quorbit"}));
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
    QVERIFY2(!line.contains("/nic/update") && !line.contains("-u "), qPrintable(line));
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
