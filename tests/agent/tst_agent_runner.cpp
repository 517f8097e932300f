// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent executable as the service manager starts it: real bash and curl against the
// local HTTPS provider, with the clock, the IPv6 route table and the public address in the
// test's hands; and the record it leaves for the window.
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "agent/agent_installer.h"
#include "agent_process.h"
#include "build_config.h"
#include "exec/command_runner.h"
#include "https_fixture.h"
#include "platform/host_profile.h"
#include "providers/cloudflare_api.h"
#include "providers/update_command.h"
#include "test_env.h"
#include "update/agent_script.h"
#include "update/history.h"
#include "update/run_lock.h"
#include "update/run_record.h"
#include "update/state_lock.h"

namespace {

using Verdict = ReplyJudgement::Verdict;

const QByteArray kScript =
    "curl -4 -s -g --connect-timeout 5 --max-time 3 -A 'Quorbit test' "
    "'https://dyn.user:s3cret@members.dyndns.org/nic/update?hostname=home.example'";
const QByteArray kNewScript =
    "curl -4 -s -g --connect-timeout 5 --max-time 3 -A 'Quorbit test' "
    "'https://dyn.user:n3w-s3cret@members.dyndns.org/nic/update?hostname=home.example'";
// What the provider receives for each: curl turns the URL's user part into basic
// credentials.
const QString kRequest =
    "GET /nic/update?hostname=home.example host=members.dyndns.org authorization=Basic " +
    QString::fromLatin1(QByteArray("dyn.user:s3cret").toBase64());
const QString kNewRequest =
    "GET /nic/update?hostname=home.example host=members.dyndns.org authorization=Basic " +
    QString::fromLatin1(QByteArray("dyn.user:n3w-s3cret").toBase64());

using agent_process::kAgent;
using agent_process::kMachine;

const QByteArray kAddress = "203.0.113.7";
const QByteArray kOtherAddress = "198.51.100.23";
constexpr qint64 kStart = 1800000000;  // 2027-01-15 08:00 UTC
constexpr qint64 kDay = 24 * 60 * 60;

// One run of the agent and what must come of it.
struct Step {
  qint64 at = 0;            // seconds after kStart
  QByteArray address;       // what the address service answers
  QByteArray reply;         // the provider's answer; empty: it never answers
  bool new_script = false;  // the window wrote a new line before this run
  bool fetched = false;     // the runner asked for the address
  QString sent;             // the request the provider received, empty: none
  QString printed;          // the one line the run prints
};

// An update from the window recorded before the first run.
struct WindowUpdate {
  bool happened = false;
  QByteArray address;
  QByteArray reply;
  Verdict verdict = Verdict::NoAnswer;
  QString provider;
};

QString describe(const LocalProvider::Request& request) {
  return QString::fromLatin1(request.method + ' ' + request.target + " host=" + request.host +
                             " authorization=" + request.authorization);
}

QString sent_line(const QByteArray& address, const QByteArray& reply, const char* verdict) {
  return "sent for " + address + ": the provider replied \"" + reply + "\" (" + verdict + ")\n";
}

}  // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(WindowUpdate)
Q_DECLARE_METATYPE(HostProfile::Os)
Q_DECLARE_METATYPE(AddressFamily)

class AgentRunnerTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();
  void agent_loads_no_gui_library();
  void runs_decide_data();
  void runs_decide();
  void address_sources_decide_data();
  void address_sources_decide();
  void hanging_sources_outlive_no_run();
  void run_leaves_a_record_the_window_reads();
  void exit_status_tells_a_failed_run_data();
  void exit_status_tells_a_failed_run();
  void exit_status_tells_a_record_not_written();
  void two_runners_at_once_send_one_request();
  void window_update_under_way_holds_the_agent_back();
  void window_update_during_a_run_is_kept();
  void run_sends_the_line_it_fingerprinted();
  void runner_waits_for_the_window();
  void window_waits_a_bounded_time_for_the_lock();
  void unusable_script_sends_nothing_data();
  void unusable_script_sends_nothing();
  void window_and_runner_judge_alike_data();
  void window_and_runner_judge_alike();
  void cloudflare_replies_decide_data();
  void cloudflare_replies_decide();
  void flood_is_judged_in_moments();
  void round_three_install_is_upgraded();
  void round_three_record_and_history_are_read();
  void keeps_both_records();
  void each_record_is_judged_alone_data();
  void each_record_is_judged_alone();
  void ipv6_alone_needs_no_ipv4_address();
  void cloudflare_keeps_the_chosen_records_data();
  void cloudflare_keeps_the_chosen_records();
  void fingerprint_is_posix_cksum_data();
  void fingerprint_is_posix_cksum();
  void state_text_data();
  void state_text();

 private:
  QString run_agent(qint64 now);
  QStringList stand_ins_running() const;
  QStringList updates() const;
  // A machine with IPv6: a stub `ip` that prints the file $STUB_IP_OUTPUT names, and the
  // default route in the test's route table.
  bool stage_ipv6_machine();

  QTemporaryDir work_;
  std::unique_ptr<LocalProvider> provider_;
  QString dns_hosts_;
  HostProfile profile_ = HostProfile::for_os(HostProfile::Os::Linux, {});
  int exit_code_ = -1;  // the last run_agent's
};

void AgentRunnerTest::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), kAddress,
                                   https_fixture::provider_hosts() << "api.cloudflare.com");
  QVERIFY(provider_);
  dns_hosts_ = work_.path() + "/dns-hosts";
  qputenv("QUORBIT_STUB_HOSTS", QFile::encodeName(dns_hosts_));
  profile_ = HostProfile::for_os(HostProfile::Os::Linux, HostProfile::process_environment());
  QVERIFY2(profile_.agent_state_path().startsWith(test_env::isolate()),
           qPrintable(profile_.agent_state_path()));
  QVERIFY2(QFileInfo(kAgent).isExecutable(), qPrintable(kAgent));
  QVERIFY2(QFileInfo::exists(kMachine), qPrintable(kMachine));
  // The machine's own route table never decides; a machine without IPv6 until a test
  // stages one.
  qputenv("QUORBIT_STUB_ROUTE_TABLE", QFile::encodeName(work_.path() + "/ipv6_route"));
  QVERIFY(test_env::write_file(work_.path() + "/ipv6_route", ""));
}

void AgentRunnerTest::init() {
  provider_->requests.clear();
  provider_->responder = nullptr;
  provider_->address_responder = nullptr;
  provider_->hold_address = false;
  provider_->set_address(kAddress);
  QFile::remove(dns_hosts_);
  QFile::remove(profile_.agent_state_path());
  QVERIFY(test_env::write_file(profile_.agent_script_path(), kScript));
}

using agent_process::ended;

std::unique_ptr<QProcess> start_agent(qint64 now) { return agent_process::start(now); }

QStringList AgentRunnerTest::updates() const {
  QStringList result;
  for (const LocalProvider::Request& request : provider_->requests)
    if (!provider_->for_address(request)) result << describe(request);
  return result;
}

QString AgentRunnerTest::run_agent(qint64 now) {
  const agent_process::Ran ran = agent_process::run(now);
  exit_code_ = ran.exit_code;
  return ran.printed;
}

// The agent runs where there is no display: neither the libraries it names (readelf) nor
// any the dynamic linker would load for it (ldd) are Qt's GUI, widgets or SVG.
void AgentRunnerTest::agent_loads_no_gui_library() {
  QStringList needed;
  for (const QStringList& tool :
       {QStringList{"readelf", "-d", kAgent}, QStringList{"ldd", kAgent}}) {
    QProcess process;
    process.start(tool.first(), tool.mid(1));
    QVERIFY2(process.waitForFinished(30000), qPrintable(tool.first()));
    QCOMPARE(process.exitCode(), 0);
    needed << QString::fromUtf8(process.readAllStandardOutput()).split('\n');
  }
  QVERIFY2(needed.filter("libQt6Core.so").size() >= 2, qPrintable(needed.join('\n')));
  const QStringList gui = needed.filter(QRegularExpression("libQt6(Gui|Widgets|Svg|OpenGL)"));
  QVERIFY2(gui.isEmpty(), qPrintable(gui.join('\n')));
}

void AgentRunnerTest::runs_decide_data() {
  QTest::addColumn<WindowUpdate>("window");
  QTest::addColumn<QList<Step>>("steps");
  const QByteArray a = kAddress;
  const QByteArray b = kOtherAddress;
  const QString held = "not sent: the provider already holds " + a + " (accepted %1 h ago)\n";
  const QString refused =
      "not sent: the provider refused the update (reply \"%1\"); update again from Quorbit "
      "after fixing the credentials\n";
  const QString waiting = "not sent: waiting after the reply \"%1\"; next try in %2 min\n";

  QTest::newRow("first run sends, same address not, changed address does")
      << WindowUpdate{}
      << QList<Step>{
             {0, a, "good " + a, false, true, kRequest, sent_line(a, "good " + a, "success")},
             {60, a, "nochg " + a, false, true, "", held.arg(0)},
             {7200, a, "nochg " + a, false, true, "", held.arg(2)},
             {7260, b, "good " + b, false, true, kRequest, sent_line(b, "good " + b, "success")},
             {7320, b, "nochg " + b, false, true, "", held.arg(0).replace(a, b)},
         };
  QTest::newRow("the same address is refreshed after 25 days")
      << WindowUpdate{}
      << QList<Step>{
             {0, a, "good " + a, false, true, kRequest, sent_line(a, "good " + a, "success")},
             {25 * kDay - 1, a, "", false, true, "", held.arg(599)},
             {25 * kDay, a, "nochg " + a, false, true, kRequest,
              sent_line(a, "nochg " + a, "success")},
             {25 * kDay + 60, a, "", false, true, "", held.arg(0)},
         };
  QTest::newRow("badauth stops every run until a new line is written")
      << WindowUpdate{}
      << QList<Step>{
             {0, a, "badauth", false, true, kRequest, sent_line(a, "badauth", "refusal")},
             {60, a, "good " + a, false, false, "", refused.arg("badauth")},
             {kDay, b, "good " + b, false, false, "", refused.arg("badauth")},
             {kDay + 60, b, "good " + b, true, true, kNewRequest,
              sent_line(b, "good " + b, "success")},
         };
  QTest::newRow("911 waits 30 minutes, then sends")
      << WindowUpdate{}
      << QList<Step>{
             {0, a, "911", false, true, kRequest, sent_line(a, "911", "retry-later")},
             {60, a, "good " + a, false, false, "", waiting.arg("911").arg(29)},
             {1799, b, "good " + b, false, false, "", waiting.arg("911").arg(1)},
             {1800, b, "good " + b, false, true, kRequest, sent_line(b, "good " + b, "success")},
         };
  QTest::newRow("a provider that never answers is tried again on the next run")
      << WindowUpdate{}
      << QList<Step>{
             {0, a, "", false, true, kRequest, "sent for " + a + ": no answer from the provider\n"},
             {60, a, "good " + a, false, true, kRequest, sent_line(a, "good " + a, "success")},
         };
  QTest::newRow("no address, nothing sent")
      << WindowUpdate{}
      << QList<Step>{
             {0, "", "good " + a, false, true, "",
              "not sent: no public address came from the address sources\n"},
             {60, "<html>busy</html>", "good " + a, false, true, "",
              "not sent: no public address came from the address sources\n"},
             {120, a, "good " + a, false, true, kRequest, sent_line(a, "good " + a, "success")},
         };
  QTest::newRow("the window's accepted update is not repeated")
      << WindowUpdate{true, a, "good " + a, Verdict::Success, "Dyn"}
      << QList<Step>{
             {60, a, "nochg " + a, false, true, "", held.arg(0)},
             {120, b, "good " + b, false, true, kRequest, sent_line(b, "good " + b, "success")},
         };
  QTest::newRow("the window's refusal stops the agent")
      << WindowUpdate{true, a, "badauth", Verdict::Refusal, "Dyn"}
      << QList<Step>{
             {60, b, "good " + b, false, false, "", refused.arg("badauth")},
         };
  // A reply of one line per host: the refusal on the second line is not glued to the
  // address that ends the first.
  QTest::newRow("a refusal on the reply's second line stops the agent")
      << WindowUpdate{true, a, "good " + a, Verdict::Success, "Dyn"}
      << QList<Step>{
             {60, b, "nochg " + b + "\nbadauth", false, true, kRequest,
              sent_line(b, "nochg " + b + " badauth", "refusal")},
             {120, b, "good " + b, false, false, "", refused.arg("nochg " + b + " badauth")},
         };
  // A clock set back a year (or a time recorded while it was wrong): the recorded times lie
  // in the future and count as long ago. One request, then the usual pace.
  QTest::newRow("a clock set back a year: an acceptance from the future is refreshed once")
      << WindowUpdate{true, a, "good " + a, Verdict::Success, "Dyn"}
      << QList<Step>{
             {-365 * kDay, a, "nochg " + a, false, true, kRequest,
              sent_line(a, "nochg " + a, "success")},
             {-365 * kDay + 60, a, "nochg " + a, false, true, "", held.arg(0)},
             {-365 * kDay + 7200, a, "nochg " + a, false, true, "", held.arg(2)},
         };
  QTest::newRow("a clock set back a year: a wait from the future is over")
      << WindowUpdate{true, a, "911", Verdict::RetryLater, "Dyn"}
      << QList<Step>{
             {-365 * kDay, a, "911", false, true, kRequest, sent_line(a, "911", "retry-later")},
             {-365 * kDay + 60, a, "good " + a, false, false, "", waiting.arg("911").arg(29)},
         };
  // The provider's own words decide: DuckDNS's "KO" refuses, and "OK" counts only as a
  // whole word.
  QTest::newRow("DuckDNS: words of its own, whole words only")
      << WindowUpdate{true, a, "OK", Verdict::Success, "DuckDNS"}
      << QList<Step>{
             {60, b, "TOKEN BROKEN", false, true, kRequest,
              sent_line(b, "TOKEN BROKEN", "neither")},
             {120, b, "OK", false, false, "", waiting.arg("TOKEN BROKEN").arg(29)},
             {1860, b, "KO", false, true, kRequest, sent_line(b, "KO", "refusal")},
             {1920, b, "OK", false, false, "", refused.arg("KO")},
         };
}

void AgentRunnerTest::runs_decide() {
  QFETCH(WindowUpdate, window);
  QFETCH(QList<Step>, steps);
  if (window.happened)
    QVERIFY(record_update(profile_, QDateTime::fromSecsSinceEpoch(kStart),
                          QString::fromLatin1(window.address), QString::fromLatin1(window.reply),
                          window.verdict, window.provider));

  for (const Step& step : steps) {
    const QByteArray label = "run at +" + QByteArray::number(step.at) + " s";
    if (step.new_script) QVERIFY(test_env::write_file(profile_.agent_script_path(), kNewScript));
    provider_->set_address(step.address.isEmpty() ? QByteArray() : step.address + '\n');
    const QByteArray reply = step.reply;
    provider_->responder =
        [reply](const LocalProvider::Request&) -> std::optional<LocalProvider::Response> {
      if (reply.isEmpty()) return std::nullopt;
      return LocalProvider::Response{200, reply};
    };
    provider_->requests.clear();
    QElapsedTimer clock;
    clock.start();

    const QString printed = run_agent(kStart + step.at);

    QVERIFY2(clock.elapsed() < 15000, label.constData());
    QCOMPARE(printed, step.printed);
    QStringList fetches, updates;
    for (const LocalProvider::Request& request : provider_->requests)
      (provider_->for_address(request) ? fetches : updates) << describe(request);
    QVERIFY2(fetches.isEmpty() != step.fetched, label.constData());
    QCOMPARE(updates, step.sent.isEmpty() ? QStringList() : QStringList{step.sent});
  }
}

void AgentRunnerTest::address_sources_decide_data() {
  // What each source answers, in the list's order: ifconfig.me, OpenDNS, ipify,
  // whoami.cloudflare, icanhazip, Google. "hang" never answers, "fail" fails (HTTP 503, or
  // no DNS server reached); a source past the list answers nothing.
  QTest::addColumn<QList<QByteArray>>("answers");
  QTest::addColumn<bool>("cloudflare");  // the agent script is CloudFlare's agent line
  QTest::addColumn<QString>("printed");
  QTest::addColumn<QString>("sent");  // what the provider received, "" for nothing
  const QByteArray a = kAddress;
  const QByteArray b = kOtherAddress;
  const QString patch =
      "PATCH /client/v4/zones/zone0123/dns_records/record0123 host=api.cloudflare.com "
      "{\"content\":\"%1\"}";

  QTest::newRow("the first source hangs: the agent still runs")
      << QList<QByteArray>{"hang", a, a} << false << sent_line(a, "good " + a, "success")
      << kRequest;
  QTest::newRow("an HTML page is never the address")
      << QList<QByteArray>{"<html>" + b + "</html>", a, a} << false
      << sent_line(a, "good " + a, "success") << kRequest;
  QTest::newRow("a private and a shared address are passed over")
      << QList<QByteArray>{"192.168.0.9", "100.64.0.9", a, a} << false
      << sent_line(a, "good " + a, "success") << kRequest;
  QTest::newRow("two disagree: the third decides")
      << QList<QByteArray>{b, a, a} << false << sent_line(a, "good " + a, "success") << kRequest;
  QTest::newRow("two disagree and no third agrees: nothing is sent")
      << QList<QByteArray>{b, a, "fail", "fail", "fail", "fail"} << false
      << "not sent: the address sources disagree, so no public address is trusted\n"
      << "";
  QTest::newRow("every source fails: nothing is sent")
      << QList<QByteArray>{"fail", "fail", "fail", "fail", "fail", "fail"} << false
      << "not sent: no public address came from the address sources\n"
      << "";
  QTest::newRow("one source alone answers: it is used")
      << QList<QByteArray>{"fail", "", "fail", "fail", a, "fail"} << false
      << sent_line(a, "good " + a, "success") << kRequest;
  // Hostile answers: a NUL byte that bash would drop, an address followed by a page past
  // the first kilobyte, bytes that are not UTF-8 beside the answers that count.
  QTest::newRow("an answer holding a NUL byte is no address")
      << QList<QByteArray>{QByteArray("198.51.100.23\0", 14),
                           "fail",
                           QByteArray("198.51.100.23\0", 14),
                           "fail",
                           "fail",
                           "fail"}
      << false << "not sent: no public address came from the address sources\n"
      << "";
  QTest::newRow("an address followed by 2,000 line feeds and a page is no address")
      << QList<QByteArray>{b + QByteArray(2000, '\n') + "<html></html>",
                           "fail",
                           b + QByteArray(2000, '\n') + "<html></html>",
                           "fail",
                           "fail",
                           "fail"}
      << false << "not sent: no public address came from the address sources\n"
      << "";
  QTest::newRow("bytes that are not UTF-8 hide no other answer")
      << QList<QByteArray>{"\xff\xfe<\xe9>", a, a} << false << sent_line(a, "good " + a, "success")
      << kRequest;
  QTest::newRow("CloudFlare: the trusted address goes into the PATCH")
      << QList<QByteArray>{a, a} << true << sent_line(a, "{\"success\":true} 200", "success")
      << patch.arg(QString(a));
  QTest::newRow("CloudFlare: a failed fetch sends no request at all")
      << QList<QByteArray>{"fail", "fail", "fail", "fail", "fail", "fail"} << true
      << "not sent: no public address came from the address sources\n"
      << "";
  QTest::newRow("CloudFlare: an error page is never sent")
      << QList<QByteArray>{"<html>busy</html>", "", "<html>busy</html>", "",
                           "<html>busy</html>", ""}
      << true << "not sent: no public address came from the address sources\n"
      << "";
}

// Through the generated runner: real bash, real curl for the web sources, the stub dig for
// the DNS ones.
void AgentRunnerTest::address_sources_decide() {
  QFETCH(QList<QByteArray>, answers);
  QFETCH(bool, cloudflare);
  QFETCH(QString, printed);
  QFETCH(QString, sent);
  const QList<QByteArray> web_hosts{"ifconfig.me", "api.ipify.org", "ipv4.icanhazip.com"};
  const QList<QByteArray> dns_names{"myip.opendns.com", "whoami.cloudflare",
                                    "o-o.myaddr.l.google.com"};
  QHash<QByteArray, QByteArray> web;
  QByteArray hosts;
  for (int i = 0; i < 6; ++i) {
    const QByteArray answer = answers.value(i);
    if (i % 2 == 0) {
      web.insert(web_hosts[i / 2], answer);
    } else if (answer == "hang" || answer == "fail") {
      hosts += dns_names[i / 2] + "\t-\t" + (answer == "hang" ? "hang" : "unreachable") + '\n';
    } else if (!answer.isEmpty()) {
      hosts += dns_names[i / 2] + '\t' + answer + '\n';
    }
  }
  QVERIFY(test_env::write_file(dns_hosts_, hosts));
  provider_->address_responder =
      [web](const LocalProvider::Request& request) -> std::optional<LocalProvider::Response> {
    const QByteArray answer = web.value(request.host);
    if (answer == "hang") return std::nullopt;
    if (answer == "fail") return LocalProvider::Response{503, "<html>busy</html>", "text/html"};
    return LocalProvider::Response{200, answer};
  };
  provider_->responder = [](const LocalProvider::Request& request) {
    if (request.host == "api.cloudflare.com")
      return std::optional(LocalProvider::Response{200, "{\"success\":true}", "application/json"});
    return std::optional(LocalProvider::Response{200, "good 203.0.113.7"});
  };
  if (cloudflare)
    QVERIFY(test_env::write_file(
        profile_.agent_script_path(),
        cloudflare::agent_line({"", "token-0123"}, "zone0123", "record0123").toUtf8()));
  QVERIFY(record_update(profile_, QDateTime::fromSecsSinceEpoch(kStart),
                        QString::fromLatin1(kOtherAddress), "good", Verdict::Success,
                        cloudflare ? "CloudFlare" : "Dyn"));
  QElapsedTimer clock;
  clock.start();

  QCOMPARE(run_agent(kStart + 60), printed);

  QVERIFY2(clock.elapsed() < 12000, qPrintable(QString::number(clock.elapsed()) + " ms"));
  QStringList updates;
  for (const LocalProvider::Request& request : provider_->requests) {
    if (provider_->for_address(request)) continue;
    updates << (request.host == "api.cloudflare.com"
                    ? QString::fromLatin1(request.method + ' ' + request.target +
                                          " host=" + request.host + ' ' + request.body)
                    : describe(request));
  }
  QCOMPARE(updates, sent.isEmpty() ? QStringList() : QStringList{sent});
}

// The processes of this test's stand-ins still running: those whose environment names the
// test's own DNS table (every tool the agent starts inherits it).
QStringList AgentRunnerTest::stand_ins_running() const {
  QStringList running;
  const QByteArray mark = "QUORBIT_STUB_HOSTS=" + QFile::encodeName(dns_hosts_);
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile environment("/proc/" + pid + "/environ");
    if (!environment.open(QIODevice::ReadOnly)) continue;
    if (!environment.readAll().split('\0').contains(mark)) continue;
    QFile command("/proc/" + pid + "/cmdline");
    if (!command.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = command.readAll().replace('\0', ' ').trimmed();
    // The test itself and its own children (none run here) are not the agent's.
    if (pid.toLongLong() != QCoreApplication::applicationPid()) running << pid + ": " + line;
  }
  return running;
}

// The first web source and the first DNS source never answer (the provider holds the
// request; the dig stand-in sleeps a minute): past their limit the agent goes on with the
// next two, which agree, and the run ends in seconds. Nothing the run started outlives it,
// the sleeping stand-in included.
void AgentRunnerTest::hanging_sources_outlive_no_run() {
  QVERIFY(test_env::write_file(dns_hosts_,
                               "myip.opendns.com\t-\thang\n"
                               "whoami.cloudflare\t" +
                                   kAddress + "\n"));
  provider_->address_responder =
      [](const LocalProvider::Request& request) -> std::optional<LocalProvider::Response> {
    if (request.host == "ifconfig.me") return std::nullopt;
    return LocalProvider::Response{200, kAddress};
  };
  provider_->reply = "good 203.0.113.7";
  QElapsedTimer clock;
  clock.start();

  QCOMPARE(run_agent(kStart), sent_line(kAddress, "good 203.0.113.7", "success"));

  QVERIFY2(clock.elapsed() < 12000, qPrintable(QString::number(clock.elapsed()) + " ms"));
  QCOMPARE(exit_code_, 0);
  QCOMPARE(stand_ins_running(), QStringList());
}

void AgentRunnerTest::run_leaves_a_record_the_window_reads() {
  provider_->reply = "good 203.0.113.7";

  QCOMPARE(run_agent(kStart), sent_line(kAddress, "good 203.0.113.7", "success"));

  QCOMPARE(test_env::read_file(profile_.agent_state_path()),
           QByteArray("time=1800000000\n"
                      "source=agent\n"
                      "action=sent\n"
                      "address=203.0.113.7\n"
                      "provider=\n"
                      "script=4150264910 142\n"
                      "reply=good 203.0.113.7\n"
                      "verdict=success\n"
                      "reply_time=1800000000\n"
                      "accepted_address=203.0.113.7\n"
                      "accepted_time=1800000000\n"));
  QCOMPARE(test_env::mode_of(profile_.agent_state_path()), 0600);
  const std::optional<AgentState> state = read_agent_state(profile_);
  QVERIFY(state);
  QCOMPARE(state->time, QDateTime::fromSecsSinceEpoch(kStart));
  QCOMPARE(state->action, AgentState::Action::Sent);
  QCOMPARE(state->address, QString("203.0.113.7"));
  QCOMPARE(state->reply, QString("good 203.0.113.7"));
  QCOMPARE(state->verdict, Verdict::Success);
  QCOMPARE(state->accepted_address, QString("203.0.113.7"));
  QVERIFY(!state->from_window);
}

// The service manager shows a run that did not update as failed: the exit status is not 0
// when nothing reached the provider that it accepted, and 0 when the provider holds the
// address or the agent only waits out a provider's request to wait.
void AgentRunnerTest::exit_status_tells_a_failed_run_data() {
  QTest::addColumn<WindowUpdate>("window");
  QTest::addColumn<QByteArray>("address");
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<bool>("script");
  QTest::addColumn<QString>("printed");
  QTest::addColumn<int>("status");
  const QByteArray a = kAddress;
  const WindowUpdate none{};
  QTest::newRow("accepted") << none << a << "good " + a << true
                            << sent_line(a, "good " + a, "success") << 0;
  QTest::newRow("held") << WindowUpdate{true, a, "good " + a, Verdict::Success, "Dyn"} << a
                        << QByteArray() << true
                        << "not sent: the provider already holds 203.0.113.7 (accepted 0 h ago)\n"
                        << 0;
  QTest::newRow("waiting out a 911")
      << WindowUpdate{true, a, "911", Verdict::RetryLater, "Dyn"} << a << "good " + a << true
      << "not sent: waiting after the reply \"911\"; next try in 30 min\n"
      << 0;
  QTest::newRow("refused") << none << a << QByteArray("badauth") << true
                           << sent_line(a, "badauth", "refusal") << 1;
  QTest::newRow("stopped after a refusal")
      << WindowUpdate{true, a, "badauth", Verdict::Refusal, "Dyn"} << a << "good " + a << true
      << "not sent: the provider refused the update (reply \"badauth\"); update again from "
         "Quorbit after fixing the credentials\n"
      << 1;
  QTest::newRow("told to wait") << none << a << QByteArray("911") << true
                                << sent_line(a, "911", "retry-later") << 1;
  QTest::newRow("no answer") << none << a << QByteArray() << true
                             << "sent for 203.0.113.7: no answer from the provider\n"
                             << 1;
  QTest::newRow("no address") << none << QByteArray() << "good " + a << true
                              << "not sent: no public address came from the address sources\n"
                              << 1;
  QTest::newRow("no script") << none << a << "good " + a << false
                             << "not sent: there is no update line yet (" +
                                    profile_.agent_script_path() + "); update once from Quorbit\n"
                             << 1;
}

void AgentRunnerTest::exit_status_tells_a_failed_run() {
  QFETCH(WindowUpdate, window);
  QFETCH(QByteArray, address);
  QFETCH(QByteArray, reply);
  QFETCH(bool, script);
  QFETCH(QString, printed);
  QFETCH(int, status);
  if (window.happened)
    QVERIFY(record_update(profile_, QDateTime::fromSecsSinceEpoch(kStart),
                          QString::fromLatin1(window.address), QString::fromLatin1(window.reply),
                          window.verdict, window.provider));
  if (!script) QVERIFY(QFile::remove(profile_.agent_script_path()));
  provider_->set_address(address.isEmpty() ? QByteArray() : address + '\n');
  provider_->responder =
      [reply](const LocalProvider::Request&) -> std::optional<LocalProvider::Response> {
    if (reply.isEmpty()) return std::nullopt;
    return LocalProvider::Response{200, reply};
  };

  QCOMPARE(run_agent(kStart), printed);
  QCOMPARE(exit_code_, status);
}

// The provider accepted, but the run could not be recorded: the next run would send again,
// so the run counts as failed. (A folder where the record belongs: permissions would not
// stop root, who runs the tests on CI.)
void AgentRunnerTest::exit_status_tells_a_record_not_written() {
  const QString record = profile_.agent_state_path();
  QVERIFY(QDir().mkpath(record));
  const auto tidy = qScopeGuard([&] { QDir(record).removeRecursively(); });
  provider_->reply = "good 203.0.113.7";

  QCOMPARE(run_agent(kStart),
           "sent for 203.0.113.7: the provider replied \"good 203.0.113.7\" (success) (not "
           "recorded: the state file could not be written)\n");
  QCOMPARE(exit_code_, 1);
  QCOMPARE(updates(), QStringList{kRequest});
}

void AgentRunnerTest::two_runners_at_once_send_one_request() {
  // The provider keeps the first request waiting, so the two runs overlap for sure.
  provider_->responder = [](const LocalProvider::Request&) {
    return std::optional<LocalProvider::Response>();
  };

  const auto first = start_agent(kStart);
  const auto second = start_agent(kStart);
  QTRY_VERIFY_WITH_TIMEOUT(updates().size() == 1 && (ended(first) || ended(second)), 15000);
  QVERIFY(provider_->answer_held({200, "good 203.0.113.7"}));
  QTRY_VERIFY_WITH_TIMEOUT(ended(first) && ended(second), 15000);

  QStringList printed{QString::fromUtf8(first->readAllStandardOutput()),
                      QString::fromUtf8(second->readAllStandardOutput())};
  printed.sort();
  QCOMPARE(printed, QStringList({"not sent: another update is in progress (a run of the agent, "
                                 "or Quorbit's own update)\n",
                                 "sent for 203.0.113.7: the provider replied \"good "
                                 "203.0.113.7\" (success)\n"}));
  QCOMPARE(updates(), QStringList{kRequest});
}

// The window's Update holds the run lock for its whole length, taken the window's way: a
// timer run that starts meanwhile sends nothing (the window sends that request), says so
// and is no failure. Once the window lets go, the next run sends.
void AgentRunnerTest::window_update_under_way_holds_the_agent_back() {
  provider_->reply = "good 203.0.113.7";
  {
    CapturingRunner window_runner;
    const std::unique_ptr<RunLock> window = QCoro::waitFor(RunLock::take(profile_, window_runner));
    QVERIFY(window);

    QCOMPARE(run_agent(kStart),
             "not sent: another update is in progress (a run of the agent, or Quorbit's own "
             "update)\n");
    QCOMPARE(exit_code_, 0);
    QCOMPARE(provider_->requests.size(), 0);
  }
  QCOMPARE(run_agent(kStart + 60), sent_line(kAddress, "good 203.0.113.7", "success"));
  QCOMPARE(exit_code_, 0);
  QCOMPARE(updates(), QStringList{kRequest});
}

// The window sends a new line while the agent waits for the provider's answer to the old
// one; the provider refuses the new line. The agent's late success for the old line must
// not overwrite that refusal, or the refused line would be sent again.
void AgentRunnerTest::window_update_during_a_run_is_kept() {
  const HostProfile& profile = profile_;
  provider_->responder = [](const LocalProvider::Request&) {
    return std::optional<LocalProvider::Response>();
  };
  const auto agent = start_agent(kStart);
  QTRY_COMPARE_WITH_TIMEOUT(updates().size(), 1, 15000);

  write_agent_script(profile, QString::fromLatin1(kNewScript));
  QVERIFY(record_update(profile, QDateTime::fromSecsSinceEpoch(kStart + 5), "203.0.113.7",
                        "badauth", Verdict::Refusal, "Dyn"));
  QVERIFY(provider_->answer_held({200, "good 203.0.113.7"}));
  QTRY_VERIFY_WITH_TIMEOUT(ended(agent), 15000);

  QCOMPARE(QString::fromUtf8(agent->readAllStandardOutput()),
           "sent for 203.0.113.7: the provider replied \"good 203.0.113.7\" (success) (not "
           "recorded: Quorbit recorded an update of its own meanwhile)\n");
  QCOMPARE(test_env::read_file(profile.agent_state_path()), QByteArray("time=1800000005\n"
                                                                       "source=window\n"
                                                                       "action=sent\n"
                                                                       "address=203.0.113.7\n"
                                                                       "provider=Dyn\n"
                                                                       "script=214070994 146\n"
                                                                       "reply=badauth\n"
                                                                       "verdict=refusal\n"
                                                                       "reply_time=1800000005\n"
                                                                       "accepted_address=\n"
                                                                       "accepted_time=0\n"));
  provider_->responder = nullptr;
  provider_->reply = "good 203.0.113.7";
  provider_->requests.clear();
  const auto next = start_agent(kStart + 60);
  QTRY_VERIFY_WITH_TIMEOUT(ended(next), 15000);
  QCOMPARE(QString::fromUtf8(next->readAllStandardOutput()),
           "not sent: the provider refused the update (reply \"badauth\"); update again from "
           "Quorbit after fixing the credentials\n");
  QCOMPARE(updates(), QStringList());
}

// A new line written between the runner's look at the line and the request is not sent by
// that run, and the run's record names the line it did send: the next run sends the new one.
void AgentRunnerTest::run_sends_the_line_it_fingerprinted() {
  const HostProfile& profile = profile_;
  provider_->reply = "good 203.0.113.7";
  provider_->hold_address = true;
  const auto agent = start_agent(kStart);
  QTRY_VERIFY_WITH_TIMEOUT(!provider_->requests.isEmpty(), 15000);

  write_agent_script(profile, QString::fromLatin1(kNewScript));
  provider_->hold_address = false;
  QVERIFY(provider_->answer_held({200, kAddress + '\n'}));
  while (provider_->answer_held({200, kAddress + '\n'})) continue;
  QTRY_VERIFY_WITH_TIMEOUT(ended(agent), 15000);
  QCOMPARE(QString::fromUtf8(agent->readAllStandardOutput()),
           sent_line(kAddress, "good 203.0.113.7", "success"));
  QCOMPARE(updates(), QStringList{kRequest});
  QVERIFY(test_env::read_file(profile.agent_state_path()).contains("\nscript=4150264910 142\n"));

  provider_->requests.clear();
  const auto next = start_agent(kStart + 60);
  QTRY_VERIFY_WITH_TIMEOUT(ended(next), 15000);
  QCOMPARE(updates(), QStringList{kNewRequest});
}

void AgentRunnerTest::runner_waits_for_the_window() {
  const HostProfile& profile = profile_;
  provider_->reply = "good 203.0.113.7";
  std::unique_ptr<QProcess> agent;
  {
    const StateLock window(profile);
    QVERIFY(window.held());
    agent = start_agent(kStart);
    QTest::qWait(1500);
    QVERIFY(!ended(agent));
    QCOMPARE(provider_->requests.size(), 0);
  }
  QTRY_VERIFY_WITH_TIMEOUT(ended(agent), 15000);
  QCOMPARE(QString::fromUtf8(agent->readAllStandardOutput()),
           sent_line(kAddress, "good 203.0.113.7", "success"));
}

// Another holder of the lock (here util-linux's flock, as the runner takes it) keeps the
// window waiting only for a moment.
void AgentRunnerTest::window_waits_a_bounded_time_for_the_lock() {
  QProcess holder;
  // The process that holds the lock is the one the test ends.
  holder.start("/bin/bash", {"-c", "exec 9>>\"$1\" && flock 9 && echo locked && exec sleep 60",
                             "bash", profile_.agent_state_lock_path()});
  QVERIFY(holder.waitForReadyRead(10000));
  QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));
  QElapsedTimer clock;
  clock.start();
  {
    const StateLock window(profile_, std::chrono::milliseconds(300));
    QVERIFY(!window.held());
  }
  QVERIFY2(clock.elapsed() >= 300 && clock.elapsed() < 3000,
           qPrintable(QString::number(clock.elapsed())));
  holder.kill();
  QVERIFY(holder.waitForFinished(10000));
  const StateLock window(profile_, std::chrono::milliseconds(300));
  QVERIFY(window.held());
}

void AgentRunnerTest::unusable_script_sends_nothing_data() {
  QTest::addColumn<QString>("make");
  QTest::addColumn<QString>("problem");
  QTest::newRow("empty") << "empty"
                         << "is empty";
  QTest::newRow("unreadable") << "unreadable"
                              << "cannot be read";
  QTest::newRow("a folder") << "folder"
                            << "is not a regular file";
  QTest::newRow("a named pipe") << "fifo"
                                << "is not a regular file";
}

void AgentRunnerTest::unusable_script_sends_nothing() {
  QFETCH(QString, make);
  QFETCH(QString, problem);
  const QString path = profile_.agent_script_path();
  QVERIFY(record_update(profile_, QDateTime::fromSecsSinceEpoch(kStart), "203.0.113.7",
                        "good 203.0.113.7", Verdict::Success, "Dyn"));
  QFile::remove(path);
  if (make == "empty") {
    QVERIFY(test_env::write_file(path, {}));
  } else if (make == "unreadable") {
    if (::geteuid() == 0) QSKIP("root reads every file");
    QVERIFY(test_env::write_file(path, kScript));
    QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
  } else if (make == "folder") {
    QVERIFY(QDir().mkdir(path));
  } else {
    QVERIFY(https_fixture::run("mkfifo", {path}));
  }

  const QString printed = run_agent(kStart + 60);
  if (make == "folder") QDir().rmdir(path);
  QFile::remove(path);

  QCOMPARE(printed, "not sent: the update line " + path + ' ' + problem +
                        "; update once from Quorbit to write it again\n");
  QCOMPARE(provider_->requests.size(), 0);
  const std::optional<AgentState> state = read_agent_state(profile_);
  QVERIFY(state);
  QCOMPARE(state->action, AgentState::Action::BadScript);
  QCOMPARE(state->reply, QString("good 203.0.113.7"));
  QCOMPARE(state->reply_time, QDateTime::fromSecsSinceEpoch(kStart));
  const QString text = agent_state_text(state);
  QVERIFY2(text.endsWith(": nothing sent, the saved update cannot be used. Update once to save "
                         "it again."),
           qPrintable(text));
}

// The window's reply table and the agent, over the same replies: the agent's verdict comes
// from a real run whose update line got the reply, so the way the reply reaches the table
// (cut, control characters blanked, trimmed) is part of it.
void AgentRunnerTest::window_and_runner_judge_alike_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QString>("verdict");
  QTest::addColumn<QString>("word");
  const auto row = [](const char* name, const char* provider, const QByteArray& reply,
                      const char* verdict, const char* word) {
    QTest::newRow(name) << provider << reply << verdict << word;
  };
  row("dyndns2 good", "Dyn", "good 203.0.113.7", "success", "good");
  row("dyndns2 nochg", "NoIp", "nochg 203.0.113.7\r\n", "success", "nochg");
  row("dyndns2 badauth", "Dyn", "badauth", "refusal", "badauth");
  row("dyndns2 !yours", "Dyn", "!yours", "refusal", "!yours");
  row("dyndns2 !active", "NoIp", "!active", "refusal", "!active");
  row("dyndns2 !yours, Strato", "Strato", "!yours\n", "refusal", "!yours");
  row("dyndns2 911", "NoIp", "911", "retry-later", "911");
  row("dyndns2 refusal on the second line", "Dyn", "nochg 203.0.113.7\nbadauth", "refusal",
      "badauth");
  row("dyndns2 error page", "Dyn", "<html>404</html>", "neither", "");
  row("ChangeIP success", "ChangeIP", "200 Successful Update", "success", "200 Successful Update");
  row("ChangeIP 401", "ChangeIP", "401 Unauthorized", "refusal", "401");
  row("ChangeIP 402", "ChangeIP", "402 Premium DNS required", "refusal", "402");
  row("ChangeIP 422", "ChangeIP", "422 Hostname incorrect", "refusal", "422");
  row("ChangeIP speaks dyndns2 too", "ChangeIP", "badauth", "refusal", "badauth");
  row("EasyDNS NOERROR", "EasyDNS", "NOERROR", "success", "NOERROR");
  row("EasyDNS NO_ERROR", "EasyDNS", "<body>NO_ERROR</body>", "success", "NO_ERROR");
  row("EasyDNS no update required", "EasyDNS", "no update required", "success",
      "no update required");
  row("EasyDNS NO_AUTH", "EasyDNS", "NO_AUTH", "refusal", "NO_AUTH");
  row("EasyDNS NOAUTH", "EasyDNS", "NOAUTH", "refusal", "NOAUTH");
  row("EasyDNS NO_ACCESS", "EasyDNS", "NO_ACCESS", "refusal", "NO_ACCESS");
  row("EasyDNS NO_SERVICE", "EasyDNS", "NO_SERVICE", "refusal", "NO_SERVICE");
  row("EasyDNS ILLEGAL_INPUT", "EasyDNS", "ILLEGAL_INPUT", "refusal", "ILLEGAL_INPUT");
  row("EasyDNS ILLEGAL INPUT", "EasyDNS", "ILLEGAL INPUT", "refusal", "ILLEGAL INPUT");
  row("EasyDNS TOO_SOON", "EasyDNS", "TOO_SOON", "retry-later", "TOO_SOON");
  row("EasyDNS TOO_FREQ", "EasyDNS", "TOO_FREQ", "retry-later", "TOO_FREQ");
  row("EasyDNS TOOFREQ", "EasyDNS", "TOOFREQ", "retry-later", "TOOFREQ");
  row("FreeDNS Updated", "FreeDNS", "Updated 1 host(s) home.example.org to 203.0.113.7", "success",
      "Updated");
  row("FreeDNS no IP change", "FreeDNS", "ERROR: No IP change detected for home.example.org",
      "success", "No IP change detected");
  row("FreeDNS has not changed", "FreeDNS", "ERROR: Address 203.0.113.7 has not changed.",
      "success", "has not changed");
  row("FreeDNS ERROR", "FreeDNS", "ERROR: Unable to locate this record", "refusal", "ERROR");
  row("DuckDNS OK", "DuckDNS", "OK", "success", "OK");
  row("DuckDNS KO", "DuckDNS", "KO", "refusal", "KO");
  row("DuckDNS OK inside a word", "DuckDNS", "TOKEN", "neither", "");
  // A letter outside ASCII is no word character for either side.
  row("a letter outside ASCII before the word", "DuckDNS", "\xc3\xa4OK", "success", "OK");
  row("a letter outside ASCII after the word", "Dyn", "good\xc3\xa9", "success", "good");
  row("nothing", "Dyn", "", "no-answer", "");
  row("blanks only", "Dyn", " \r\n\t ", "no-answer", "");
  // CloudFlare's agent line prints the HTTP status after the body.
  row("CloudFlare success", "CloudFlare",
      R"({"result":{"content":"203.0.113.7"},"success":true,"errors":[]} 200)", "success",
      "\"success\":true");
  row("CloudFlare 429", "CloudFlare",
      R"({"success":false,"errors":[{"code":10000,"message":"Rate limited"}]} 429)", "retry-later",
      "429");
  row("CloudFlare 503, an HTML page", "CloudFlare",
      "<html>\n<head><title>503 Service Temporarily Unavailable</title></head>\n</html>\n 503",
      "retry-later", "503");
  row("CloudFlare 520", "CloudFlare", "<!DOCTYPE html><title>Error 520</title> 520", "retry-later",
      "520");
  row("CloudFlare 401", "CloudFlare",
      R"({"success":false,"errors":[{"code":9109,"message":"Invalid access token"}]} 401)",
      "refusal", "401");
  row("CloudFlare 403", "CloudFlare",
      R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}]} 403)",
      "refusal", "403");
  row("CloudFlare 400", "CloudFlare",
      R"({"success":false,"errors":[{"code":9005,"message":"Content for A record is invalid"}]} 400)",
      "refusal", "\"success\":false");
  row("CloudFlare no answer", "CloudFlare", " 000", "no-answer", "");
  row("CloudFlare, a line without the status", "CloudFlare", R"({"success": true})", "success",
      "\"success\": true");
}

void AgentRunnerTest::window_and_runner_judge_alike() {
  QFETCH(QString, provider);
  QFETCH(QByteArray, reply);
  QFETCH(QString, verdict);
  QFETCH(QString, word);

  const QList<QPair<Verdict, QString>> words = {{Verdict::Success, "success"},
                                                {Verdict::Refusal, "refusal"},
                                                {Verdict::RetryLater, "retry-later"},
                                                {Verdict::Neither, "neither"},
                                                {Verdict::NoAnswer, "no-answer"}};
  const ReplyJudgement window = judge_reply(provider, QString::fromUtf8(reply));
  QString window_verdict;
  for (const auto& [value, spelled] : words)
    if (value == window.verdict) window_verdict = spelled;
  QCOMPARE(window_verdict, verdict);
  QCOMPARE(window.word, word);

  // The agent's verdict, as it records it: the reply came back to the test's update line,
  // under a UTF-8 locale as a service manager may give it, the record naming the provider.
  QVERIFY(record_update(profile_, QDateTime::fromSecsSinceEpoch(kStart - kDay), "198.51.100.23",
                        "good", Verdict::Success, provider));
  provider_->responder = [reply](const LocalProvider::Request&) {
    return std::optional<LocalProvider::Response>({200, reply});
  };
  run_agent(kStart);
  QCOMPARE(updates(), QStringList{kRequest});
  const std::optional<AgentState> state = read_agent_state(profile_);
  QVERIFY(state);
  QString agent_verdict;
  for (const auto& [value, spelled] : words)
    if (value == state->verdict) agent_verdict = spelled;
  QCOMPARE(agent_verdict, verdict);
}

void AgentRunnerTest::cloudflare_replies_decide_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("printed");
  QTest::addColumn<QString>("next");  // what the next run, a minute later, prints
  const QString waiting = "not sent: waiting after the reply \"%1\"; next try in 29 min\n";
  const QByteArray limited =
      R"({"success":false,"errors":[{"code":10000,"message":"Rate limited"}]})";
  QTest::newRow("rate limit: wait")
      << 429 << limited << sent_line(kAddress, limited + " 429", "retry-later")
      << waiting.arg(QString::fromUtf8(limited + " 429"));
  QTest::newRow("edge error page: wait")
      << 503 << QByteArray("<html><body>503 Service Unavailable</body></html>")
      << sent_line(kAddress, "<html><body>503 Service Unavailable</body></html> 503", "retry-later")
      << waiting.arg(QStringLiteral("<html><body>503 Service Unavailable</body></html> 503"));
  const QByteArray refused =
      R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}]})";
  QTest::newRow("credentials refused: stop")
      << 403 << refused << sent_line(kAddress, refused + " 403", "refusal")
      << "not sent: the provider refused the update (reply \"" + QString::fromUtf8(refused) +
             " 403\"); update again from Quorbit after fixing the credentials\n";
  const QByteArray done = R"({"result":{"content":"203.0.113.7"},"success":true})";
  QTest::newRow("done") << 200 << done << sent_line(kAddress, done + " 200", "success")
                        << "not sent: the provider already holds 203.0.113.7 (accepted 0 h ago)\n";
}

// The CloudFlare agent line through the runner: the HTTP status after the body decides.
void AgentRunnerTest::cloudflare_replies_decide() {
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(QString, printed);
  QFETCH(QString, next);
  write_agent_script(profile_,
                     cloudflare::agent_line({"", "t0ken"}, "023e105f4ecef8ad9ca31a8372d0c353",
                                            "372e67954025e0ba6aaa6d586b9e0b59"));
  QVERIFY(record_update(profile_, QDateTime::fromSecsSinceEpoch(kStart - kDay), "198.51.100.23",
                        R"({"success":true})", Verdict::Success, "CloudFlare"));
  provider_->responder = [status, body](const LocalProvider::Request&) {
    return std::optional<LocalProvider::Response>({status, body, "application/json"});
  };

  QCOMPARE(run_agent(kStart), printed);
  QCOMPARE(updates(),
           QStringList{"PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/"
                       "372e67954025e0ba6aaa6d586b9e0b59 host=api.cloudflare.com "
                       "authorization=Bearer t0ken"});
  provider_->requests.clear();
  QCOMPARE(run_agent(kStart + 60), next);
  QCOMPARE(updates(), QStringList());
}

// A provider (or something in its place) that answers a megabyte: the runner judges and
// records it in moments, long before a service manager's time limit.
void AgentRunnerTest::flood_is_judged_in_moments() {
  provider_->reply = "good 203.0.113.7" + QByteArray(1 << 20, '\n');
  QElapsedTimer clock;
  clock.start();

  QCOMPARE(run_agent(kStart), sent_line(kAddress, "good 203.0.113.7", "success"));

  QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
  QVERIFY(test_env::read_file(profile_.agent_state_path()).contains("\nreply=good 203.0.113.7\n"));

  provider_->reply = QByteArray(1 << 20, 'x');
  provider_->set_address(kOtherAddress + '\n');
  clock.restart();
  QCOMPARE(run_agent(kStart + 60), sent_line(kOtherAddress, QByteArray(300, 'x'), "neither"));
  QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

// An install as the version before the agent executable left it: its unit runs the bash
// runner it generated beside the script. The app's start points the unit at this build's
// agent and removes the runner; the service manager's next start runs the agent, which
// sends.
void AgentRunnerTest::round_three_install_is_upgraded() {
  const QString unit =
      profile_.agent_folder(profile_.environment().home) + "de.velmora.quorbit.service";
  const QString runner = profile_.agent_runner_path();
  QCOMPARE(runner, profile_.environment().home + "/.local/state/quorbit/quorbit-runner");
  // The unit and the runner's opening lines, byte for byte as that version wrote them.
  const QByteArray old_unit =
      "[Unit]\n"
      "Description=Quorbit dynamic-DNS update\n"
      "# An update needs the network; at boot the first run waits for it instead of failing.\n"
      "Wants=network-online.target\n"
      "After=network-online.target\n"
      "\n"
      "[Service]\n"
      "Type=oneshot\n"
      "# The runner decides whether the provider needs the update line and logs one line per "
      "run.\n"
      "# Through bash, so it needs no execute bit. The app writes the runner's absolute path "
      "in\n"
      "# when it installs the unit; the path below is only the default place.\n"
      "ExecStart=/bin/bash \"" +
      QFile::encodeName(runner) +
      "\"\n"
      "SyslogIdentifier=quorbit\n"
      "# Both requests carry their own time limits; this stops an older line without them from\n"
      "# keeping the timer from ever firing again.\n"
      "TimeoutStartSec=5min\n";
  QVERIFY(test_env::write_file(unit, old_unit));
  QVERIFY(test_env::write_file(
      runner,
      "#!/bin/bash\n\n# SPDX-FileCopyrightText: 2026 Velmora\n#\n# SPDX-License-Identifier: "
      "GPL-3.0-or-later\n\n# Quorbit's background agent.\numask 077\n"
      "echo 'sent by the old runner'\n"));
  QVERIFY(QFile::setPermissions(runner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString log = work_.path() + "/stub.log";
  EnvironmentChange stub_log("QUORBIT_STUB_LOG", QFile::encodeName(log));
  EnvironmentChange stub_state("QUORBIT_STUB_STATE", QFile::encodeName(work_.path() + "/timers"));
  EnvironmentChange journal("QUORBIT_STUB_JOURNAL", QFile::encodeName(work_.path() + "/journal"));
  const auto tidy = qScopeGuard([&] {
    QFile::remove(unit);
    QFile::remove(log);
  });

  CapturingRunner runner_for_app;
  QVERIFY(QCoro::waitFor(
      refresh_agent_unit(runner_for_app, profile_, QStringLiteral(QUORBIT_BUILD_DIR))));

  const QByteArray written = test_env::read_file(unit);
  QVERIFY2(written.contains("\nExecStart=\"" QUORBIT_BUILD_DIR "/bin/quorbit-agent\"\n"),
           written.constData());
  QVERIFY(!written.contains("quorbit-runner"));
  QCOMPARE(test_env::mode_of(unit), 0644);
  QVERIFY(!QFile::exists(runner));
  QCOMPARE(test_env::read_file(log), QByteArray("systemctl\t--user\tdaemon-reload\n"));

  // Started the way systemd starts it (the stand-in runs the unit's ExecStart line); a
  // second start finds everything current and changes nothing.
  QVERIFY(QCoro::waitFor(
      refresh_agent_unit(runner_for_app, profile_, QStringLiteral(QUORBIT_BUILD_DIR))));
  QCOMPARE(test_env::read_file(unit), written);
  QCOMPARE(test_env::read_file(log), QByteArray("systemctl\t--user\tdaemon-reload\n"));
  provider_->reply = "good 203.0.113.7";
  QProcess systemctl;
  systemctl.start("systemctl", {"--user", "start", "de.velmora.quorbit.service"});
  QTRY_VERIFY_WITH_TIMEOUT(systemctl.state() == QProcess::NotRunning, 30000);
  QCOMPARE(systemctl.exitCode(), 0);
  QCOMPARE(test_env::read_file(work_.path() + "/journal"),
           QByteArray("sent for 203.0.113.7: the provider replied \"good 203.0.113.7\" "
                      "(success)\n"));
  QCOMPARE(updates(), QStringList{kRequest});
}

namespace {

const QByteArray kStable = "2001:db8:0:1::5";
const QByteArray kOtherStable = "2001:db8:0:2::6";
const QByteArray kTemporary = "2001:db8:0:1:a1b2:c3d4:e5f6:789";
// What `ip -6 -o addr show dev eth0` prints: a temporary address first, as Linux lists it.
QByteArray ip_output(const QByteArray& stable) {
  QByteArray text = "2: eth0    inet6 " + kTemporary +
                    "/64 scope global temporary dynamic \\       valid_lft 86000sec "
                    "preferred_lft 14000sec\n";
  if (!stable.isEmpty())
    text += "2: eth0    inet6 " + stable +
            "/64 scope global dynamic mngtmpaddr \\       valid_lft 86000sec preferred_lft "
            "14000sec\n";
  return text;
}
const QByteArray kDefaultRoute =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";

}  // namespace

bool AgentRunnerTest::stage_ipv6_machine() {
  const QString folder = work_.path();
  return test_env::write_file(folder + "/bin/ip", "#!/bin/bash\ncat \"$STUB_IP_OUTPUT\"\n") &&
         QFile::setPermissions(folder + "/bin/ip",
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
         test_env::write_file(folder + "/ipv6_route", kDefaultRoute);
}

// The runner with both records: the IPv4 address from the address service, the stable
// IPv6 address from `ip` on the default route's interface, IPv6 confirmed over ::1; it
// skips while the provider holds both, and never publishes the temporary address.
// The record and the history as the versions before the agent executable left them, byte
// for byte: the agent goes on from them. A new address is a change from the one that
// version recorded as accepted; the same address again is held.
void AgentRunnerTest::round_three_record_and_history_are_read() {
  QVERIFY(test_env::write_file(profile_.agent_state_path(),
                               "time=1800000000\n"
                               "source=window\n"
                               "action=sent\n"
                               "address=203.0.113.7\n"
                               "provider=Dyn\n"
                               "script=4150264910 142\n"
                               "reply=good 203.0.113.7\n"
                               "verdict=success\n"
                               "reply_time=1800000000\n"
                               "accepted_address=203.0.113.7\n"
                               "accepted_time=1800000000\n"));
  const QString history = history_path(profile_);
  QVERIFY(test_env::write_file(history,
                               "1800000000\twindow\taccepted\t203.0.113.7\t\tgood 203.0.113.7\n"));
  const auto tidy = qScopeGuard([&] { QFile::remove(history); });
  provider_->reply = "good 198.51.100.23";

  provider_->set_address(kAddress + '\n');
  QCOMPARE(run_agent(kStart + 3600),
           "not sent: the provider already holds 203.0.113.7 (accepted 1 h ago)\n");
  QCOMPARE(updates(), QStringList());

  provider_->set_address(kOtherAddress + '\n');
  QCOMPARE(run_agent(kStart + 7200), sent_line(kOtherAddress, "good 198.51.100.23", "success"));
  QCOMPARE(test_env::read_file(history),
           QByteArray("1800000000\twindow\taccepted\t203.0.113.7\t\tgood 203.0.113.7\n"
                      "1800007200\tagent\tchanged\t198.51.100.23\t203.0.113.7\tgood "
                      "198.51.100.23\n"));
}

void AgentRunnerTest::keeps_both_records() {
  if (!provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so nothing can answer over IPv6");
  const QString folder = work_.path();
  QVERIFY(stage_ipv6_machine());
  const auto unstage =
      qScopeGuard([&] { QVERIFY(test_env::write_file(work_.path() + "/ipv6_route", "")); });
  const std::optional<QString> line =
      update_command("NoIp", "home.example", "alice", "s3cret", "", AddressFamily::Both);
  QVERIFY(line);
  QVERIFY(test_env::write_file(profile_.agent_script_path(),
                               agent_script_text(*line, AddressFamily::Both).toUtf8()));
  EnvironmentChange dual_stack("CURL_HOME",
                               QFile::encodeName(https_fixture::dual_stack_curl_home(folder)));
  EnvironmentChange ip_output_file("STUB_IP_OUTPUT", QFile::encodeName(folder + "/ip_output"));
  const auto restore = qScopeGuard([&] { provider_->set_ipv6_address(std::nullopt); });
  provider_->reply = "good";

  struct IpStep {
    qint64 at;
    QByteArray stable;     // the stable address `ip` lists, "" for none
    QByteArray seen_over;  // what the service answers over IPv6
    QString sent;          // the update's target, decoded; "" for none
    QString printed;
  };
  const QString both = "203.0.113.7 and ";
  const QList<IpStep> steps = {
      {0, kStable, kTemporary, "/nic/update?hostname=home.example&myip=203.0.113.7," + kStable,
       "sent for " + both + kStable + ": the provider replied \"good\" (success)\n"},
      {60, kStable, kTemporary, "",
       "not sent: the provider already holds " + both + kStable + " (accepted 0 h ago)\n"},
      {120, kOtherStable, kTemporary,
       "/nic/update?hostname=home.example&myip=203.0.113.7," + kOtherStable,
       "sent for " + both + kOtherStable + ": the provider replied \"good\" (success)\n"},
      {180, "", kTemporary, "",
       "not sent: no stable global IPv6 address on the interface of the default route\n"},
      {240, kOtherStable, "", "",
       "not sent: IPv6 does not reach the internet; nothing came back over IPv6\n"},
      {300, kOtherStable, "203.0.113.7", "",
       "not sent: IPv6 does not reach the internet; nothing came back over IPv6\n"},
  };
  for (const IpStep& step : steps) {
    const QByteArray label = "run at +" + QByteArray::number(step.at) + " s";
    QVERIFY(test_env::write_file(folder + "/ip_output", ip_output(step.stable)));
    provider_->set_ipv6_address(step.seen_over + '\n');
    provider_->requests.clear();
    QCOMPARE(run_agent(kStart + step.at), step.printed);
    QStringList sent;
    for (const LocalProvider::Request& request : provider_->requests)
      if (!provider_->for_address(request))
        sent << QString::fromUtf8(QByteArray::fromPercentEncoding(request.target));
    QVERIFY2(sent == (step.sent.isEmpty() ? QStringList() : QStringList{step.sent}),
             qPrintable(label + ": " + sent.join(' ')));
  }
  const std::optional<AgentState> state = read_agent_state(profile_);
  QVERIFY(state);
  QCOMPARE(state->accepted_address, QString("203.0.113.7"));
  QCOMPARE(state->accepted_ipv6, QString::fromLatin1(kOtherStable));
}

// Hurricane Electric with both records: the runner sends the window's line, one request per
// record, and the provider answers each differently. Each reply is judged on its own by
// the runner's table, as the window judges them (the window's verdict for the same two
// replies is the runner's); the run counts as accepted only when both are, so the next
// run does not skip while the AAAA record is stale.
void AgentRunnerTest::each_record_is_judged_alone_data() {
  QTest::addColumn<QByteArray>("a_reply");  // "": an empty answer
  QTest::addColumn<QByteArray>("aaaa_reply");
  QTest::addColumn<QString>("printed");
  QTest::addColumn<QString>("verdict");
  QTest::addColumn<QString>("next");  // what the run a minute later prints

  const QString sent = "sent for 203.0.113.7 and 2001:db8:0:1::5: the provider replied ";
  const QString refused =
      "not sent: the provider refused the update (reply \"%1\"); update again from Quorbit "
      "after fixing the credentials\n";
  QTest::newRow("both accepted")
      << QByteArray("good 203.0.113.7\r\n") << QByteArray("nochg 2001:db8:0:1::5\n")
      << sent +
             "\"good 203.0.113.7\" for the A record (success) and \"nochg 2001:db8:0:1::5\" for "
             "the AAAA record (success)\n"
      << "success"
      << "not sent: the provider already holds 203.0.113.7 and 2001:db8:0:1::5 (accepted 0 h "
         "ago)\n";
  const QString aaaa_silent =
      sent +
      "\"good 203.0.113.7\" for the A record (success) and \"\" for the AAAA record "
      "(no-answer)\n";
  QTest::newRow("the AAAA request answered nothing")
      << QByteArray("good 203.0.113.7") << QByteArray() << aaaa_silent << "no-answer"
      << aaaa_silent;
  QTest::newRow("the AAAA request refused")
      << QByteArray("good 203.0.113.7") << QByteArray("badauth")
      << sent +
             "\"good 203.0.113.7\" for the A record (success) and \"badauth\" for the AAAA record "
             "(refusal)\n"
      << "refusal" << refused.arg("good 203.0.113.7 badauth");
  QTest::newRow("the A request refused")
      << QByteArray("abuse") << QByteArray("nochg 2001:db8:0:1::5")
      << sent +
             "\"abuse\" for the A record (refusal) and \"nochg 2001:db8:0:1::5\" for the AAAA "
             "record (success)\n"
      << "refusal" << refused.arg("abuse nochg 2001:db8:0:1::5");
  QTest::newRow("the AAAA request answered an error page")
      << QByteArray("nochg 203.0.113.7")
      << QByteArray("<html>\n<body>502 Bad Gateway</body>\n</html>")
      << sent +
             "\"nochg 203.0.113.7\" for the A record (success) and \"<html> <body>502 Bad "
             "Gateway</body> </html>\" for the AAAA record (neither)\n"
      << "neither"
      << "not sent: waiting after the reply \"nochg 203.0.113.7 <html> <body>502 Bad "
         "Gateway</body> </html>\"; next try in 29 min\n";
  QTest::newRow("no answer for A, the provider's trouble for AAAA")
      << QByteArray() << QByteArray("911")
      << sent + "\"\" for the A record (no-answer) and \"911\" for the AAAA record (retry-later)\n"
      << "retry-later"
      << "not sent: waiting after the reply \"911\"; next try in 29 min\n";
}

void AgentRunnerTest::each_record_is_judged_alone() {
  QFETCH(QByteArray, a_reply);
  QFETCH(QByteArray, aaaa_reply);
  QFETCH(QString, printed);
  QFETCH(QString, verdict);
  QFETCH(QString, next);
  if (!provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so nothing can answer over IPv6");
  const QString folder = work_.path();
  QVERIFY(stage_ipv6_machine());
  QVERIFY(test_env::write_file(folder + "/ip_output", ip_output(kStable)));
  const auto unstage =
      qScopeGuard([&] { QVERIFY(test_env::write_file(work_.path() + "/ipv6_route", "")); });
  const std::optional<QString> line =
      update_command("Hurricane Electric", "home.example", "", "s3cret", "", AddressFamily::Both);
  QVERIFY(line);
  QVERIFY(test_env::write_file(profile_.agent_script_path(),
                               agent_script_text(*line, AddressFamily::Both).toUtf8()));
  EnvironmentChange dual_stack("CURL_HOME",
                               QFile::encodeName(https_fixture::dual_stack_curl_home(folder)));
  EnvironmentChange ip_output_file("STUB_IP_OUTPUT", QFile::encodeName(folder + "/ip_output"));
  const auto restore = qScopeGuard([&] { provider_->set_ipv6_address(std::nullopt); });
  provider_->set_ipv6_address(kTemporary + '\n');
  provider_->responder = [&](const LocalProvider::Request& request) {
    const bool for_a = QByteArray::fromPercentEncoding(request.target).endsWith("=203.0.113.7");
    return std::optional<LocalProvider::Response>({200, for_a ? a_reply : aaaa_reply});
  };
  // The window's runs of the provider's line record the provider's name beside the reply.
  QVERIFY(record_update(profile_, QDateTime::fromSecsSinceEpoch(kStart - kDay), QString(), "nochg",
                        Verdict::NoAnswer, "Hurricane Electric", QString()));

  QCOMPARE(run_agent(kStart), printed);
  QStringList seen;
  for (const LocalProvider::Request& request : provider_->requests)
    if (!provider_->for_address(request))
      seen << QString::fromUtf8(QByteArray::fromPercentEncoding(request.target));
  QCOMPARE(seen,
           QStringList({"/nic/update?hostname=home.example&password=s3cret&myip=203.0.113.7",
                        "/nic/update?hostname=home.example&password=s3cret&myip=" + kStable}));
  const std::optional<AgentState> state = read_agent_state(profile_);
  QVERIFY(state);
  const QList<QPair<Verdict, QString>> words = {{Verdict::Success, "success"},
                                                {Verdict::Refusal, "refusal"},
                                                {Verdict::RetryLater, "retry-later"},
                                                {Verdict::Neither, "neither"},
                                                {Verdict::NoAnswer, "no-answer"}};
  const auto spelled = [&](Verdict value) {
    for (const auto& [each, word] : words)
      if (each == value) return word;
    return QString();
  };
  QCOMPARE(spelled(state->verdict), verdict);
  const QList<ReplyJudgement> window = {
      judge_reply("Hurricane Electric", QString::fromUtf8(a_reply)),
      judge_reply("Hurricane Electric", QString::fromUtf8(aaaa_reply))};
  QCOMPARE(spelled(window[deciding_judgement(window)].verdict), verdict);

  QCOMPARE(run_agent(kStart + 60), next);
}

// IPv6 alone, on a machine that reaches out over IPv6 only: the IPv4 address service is not
// asked, only the confirmation over IPv6.
void AgentRunnerTest::ipv6_alone_needs_no_ipv4_address() {
  if (!provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so nothing can answer over IPv6");
  const QString folder = work_.path();
  QVERIFY(stage_ipv6_machine());
  QVERIFY(test_env::write_file(folder + "/ip_output", ip_output(kStable)));
  const auto unstage =
      qScopeGuard([&] { QVERIFY(test_env::write_file(work_.path() + "/ipv6_route", "")); });
  const std::optional<QString> line =
      update_command("DuckDNS", "home", "", "t0k", "", AddressFamily::IPv6);
  QVERIFY(line);
  QVERIFY(test_env::write_file(profile_.agent_script_path(),
                               agent_script_text(*line, AddressFamily::IPv6).toUtf8()));
  EnvironmentChange ipv6_only("CURL_HOME",
                              QFile::encodeName(https_fixture::ipv6_curl_home(folder)));
  EnvironmentChange ip_output_file("STUB_IP_OUTPUT", QFile::encodeName(folder + "/ip_output"));
  const auto restore = qScopeGuard([&] { provider_->set_ipv6_address(std::nullopt); });
  provider_->set_ipv6_address(kTemporary + '\n');
  provider_->reply = "OK";

  QCOMPARE(run_agent(kStart), "sent for " + kStable + ": the provider replied \"OK\" (success)\n");
  QStringList seen;
  for (const LocalProvider::Request& request : provider_->requests)
    seen << request.peer + ' ' +
                QString::fromUtf8(request.host + ' ' +
                                  QByteArray::fromPercentEncoding(request.target));
  QCOMPARE(seen, QStringList({"::1 ifconfig.me /ip",
                              "::1 www.duckdns.org /update?domains=home&token=t0k&ip=" + kStable}));
}

void AgentRunnerTest::cloudflare_keeps_the_chosen_records_data() {
  QTest::addColumn<AddressFamily>("family");
  QTest::addColumn<QByteArray>("stable");  // the stable address `ip` lists, "" for none
  QTest::addColumn<int>("a_status");       // how Cloudflare answers each record's PATCH
  QTest::addColumn<int>("aaaa_status");
  QTest::addColumn<QStringList>("sent");  // the PATCHes Cloudflare receives, with their bodies
  QTest::addColumn<QString>("printed");
  QTest::addColumn<QString>("next");  // what a run a minute later prints

  const QString a_patch =
      "PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/"
      "372e67954025e0ba6aaa6d586b9e0b59 {\"content\":\"203.0.113.7\"}";
  const QString aaaa_patch =
      "PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/dns_records/"
      "9d4b1c7e2a6f3b8c0d5e1f2a3b4c5d6e {\"content\":\"2001:db8:0:1::5\"}";
  const QString refused_a =
      R"({"success":false,"errors":[{"code":9006,"message":"A: refused"}]} 403)";
  const QString refused_aaaa =
      R"({"success":false,"errors":[{"code":9006,"message":"AAAA: refused"}]} 403)";
  const QString stopped =
      "not sent: the provider refused the update (reply \"%1\"); update again from Quorbit "
      "after fixing the credentials\n";

  QTest::newRow("both: both records, then held")
      << AddressFamily::Both << kStable << 200 << 200 << QStringList{a_patch, aaaa_patch}
      << "sent for 203.0.113.7 and 2001:db8:0:1::5: the provider replied "
         "\"{\"success\":true,\"result\":{\"type\":\"AAAA\"}} 200\" (success)\n"
      << "not sent: the provider already holds 203.0.113.7 and 2001:db8:0:1::5 (accepted 0 h "
         "ago)\n";
  QTest::newRow("both: the A record refused, the AAAA record not sent")
      << AddressFamily::Both << kStable << 403 << 200 << QStringList{a_patch}
      << "sent for 203.0.113.7 and 2001:db8:0:1::5: the provider replied \"" + refused_a +
             "\" (refusal)\n"
      << stopped.arg(refused_a);
  QTest::newRow("both: the AAAA record refused")
      << AddressFamily::Both << kStable << 200 << 403 << QStringList{a_patch, aaaa_patch}
      << "sent for 203.0.113.7 and 2001:db8:0:1::5: the provider replied \"" + refused_aaaa +
             "\" (refusal)\n"
      << stopped.arg(refused_aaaa);
  QTest::newRow("IPv6: the AAAA record alone, then held")
      << AddressFamily::IPv6 << kStable << 200 << 200 << QStringList{aaaa_patch}
      << "sent for 2001:db8:0:1::5: the provider replied "
         "\"{\"success\":true,\"result\":{\"type\":\"AAAA\"}} 200\" (success)\n"
      << "not sent: the provider already holds 2001:db8:0:1::5 (accepted 0 h ago)\n";
  QTest::newRow("IPv6: no stable address, nothing sent")
      << AddressFamily::IPv6 << QByteArray() << 200 << 200 << QStringList{}
      << "not sent: no stable global IPv6 address on the interface of the default route\n"
      << "not sent: no stable global IPv6 address on the interface of the default route\n";
}

// CloudFlare's agent line for IPv6 or both through the generated runner: the stable IPv6
// address the runner finds (never the temporary one) goes into the AAAA record's PATCH,
// and the one reply printed decides as for the A record alone.
void AgentRunnerTest::cloudflare_keeps_the_chosen_records() {
  if (!provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so nothing can answer over IPv6");
  QFETCH(AddressFamily, family);
  QFETCH(QByteArray, stable);
  QFETCH(int, a_status);
  QFETCH(int, aaaa_status);
  QFETCH(QStringList, sent);
  QFETCH(QString, printed);
  QFETCH(QString, next);
  const QString folder = work_.path();
  QVERIFY(stage_ipv6_machine());
  QVERIFY(test_env::write_file(folder + "/ip_output", ip_output(stable)));
  const auto unstage =
      qScopeGuard([&] { QVERIFY(test_env::write_file(work_.path() + "/ipv6_route", "")); });
  const QString a_id =
      family == AddressFamily::Both ? QStringLiteral("372e67954025e0ba6aaa6d586b9e0b59") : "";
  QVERIFY(test_env::write_file(
      profile_.agent_script_path(),
      agent_script_text(cloudflare::agent_line({"", "t0ken"}, "023e105f4ecef8ad9ca31a8372d0c353",
                                               a_id, "9d4b1c7e2a6f3b8c0d5e1f2a3b4c5d6e"),
                        family)
          .toUtf8()));
  EnvironmentChange dual_stack("CURL_HOME",
                               QFile::encodeName(https_fixture::dual_stack_curl_home(folder)));
  EnvironmentChange ip_output_file("STUB_IP_OUTPUT", QFile::encodeName(folder + "/ip_output"));
  const auto restore = qScopeGuard([&] { provider_->set_ipv6_address(std::nullopt); });
  provider_->set_ipv6_address(kTemporary + '\n');
  provider_->responder = [a_status, aaaa_status](const LocalProvider::Request& request) {
    const bool aaaa = request.target.endsWith("/9d4b1c7e2a6f3b8c0d5e1f2a3b4c5d6e");
    const QByteArray type = aaaa ? "AAAA" : "A";
    if ((aaaa ? aaaa_status : a_status) == 403)
      return std::optional<LocalProvider::Response>(
          {403,
           R"({"success":false,"errors":[{"code":9006,"message":")" + type + R"(: refused"}]})",
           "application/json"});
    return std::optional<LocalProvider::Response>(
        {200, R"({"success":true,"result":{"type":")" + type + R"("}})", "application/json"});
  };

  QCOMPARE(run_agent(kStart), printed);
  QStringList patches;
  for (const LocalProvider::Request& request : provider_->requests)
    if (request.host == "api.cloudflare.com")
      patches << QString::fromUtf8(request.method + ' ' + request.target + ' ' + request.body);
  QCOMPARE(patches, sent);
  provider_->requests.clear();
  QCOMPARE(run_agent(kStart + 60), next);
  for (const LocalProvider::Request& request : provider_->requests)
    QVERIFY2(request.host != "api.cloudflare.com", request.target.constData());
}

void AgentRunnerTest::fingerprint_is_posix_cksum_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("fingerprint");
  // Printed by "cksum" of GNU coreutils for the same bytes on standard input.
  QTest::newRow("empty") << QByteArray() << "4294967295 0";
  QTest::newRow("abc") << QByteArray("abc") << "1219131554 3";
  QTest::newRow("length over one byte") << QByteArray(300, 'x') << "3786917833 300";
  QTest::newRow("update line") << kScript << "4150264910 142";
}

void AgentRunnerTest::fingerprint_is_posix_cksum() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, fingerprint);
  QCOMPARE(script_fingerprint(bytes), fingerprint);
}

void AgentRunnerTest::state_text_data() {
  QTest::addColumn<std::optional<AgentState>>("state");
  QTest::addColumn<QString>("text");
  const QDateTime ran = QDateTime(QDate(2027, 1, 15), QTime(8, 5), Qt::UTC);
  const QDateTime replied = QDateTime(QDate(2027, 1, 14), QTime(22, 40), Qt::UTC);
  const auto state = [&](AgentState::Action action, Verdict verdict, const QString& reply) {
    AgentState result;
    result.time = ran;
    result.action = action;
    result.address = QStringLiteral("203.0.113.7");
    result.reply = reply;
    result.verdict = verdict;
    result.reply_time = replied;
    result.accepted_address = QStringLiteral("203.0.113.7");
    result.accepted_time = replied;
    return std::optional<AgentState>(result);
  };
  using Action = AgentState::Action;
  QTest::newRow("never ran") << std::optional<AgentState>() << "The agent has not run yet.";
  QTest::newRow("sent, accepted") << state(Action::Sent, Verdict::Success, "good 203.0.113.7")
                                  << "2027-01-15 08:05: sent 203.0.113.7, the provider replied "
                                     "“good 203.0.113.7”.";
  QTest::newRow("unchanged") << state(Action::Skipped, Verdict::Success, "good 203.0.113.7")
                             << "2027-01-15 08:05: 203.0.113.7 unchanged, the provider accepted "
                                "it on 2027-01-14 22:40.";
  QTest::newRow("refused") << state(Action::Sent, Verdict::Refusal, "badauth")
                           << "2027-01-14 22:40: stopped, the provider refused the update "
                              "(“badauth”). Update again after fixing the credentials.";
  QTest::newRow("stopped after a refusal") << state(Action::Stopped, Verdict::Refusal, "abuse")
                                           << "2027-01-14 22:40: stopped, the provider refused "
                                              "the update (“abuse”). Update again after fixing "
                                              "the credentials.";
  QTest::newRow("waiting") << state(Action::Waiting, Verdict::RetryLater, "911")
                           << "2027-01-14 22:40: the provider replied “911”; the agent tries "
                              "again after 2027-01-14 23:10.";
  QTest::newRow("no answer") << state(Action::Sent, Verdict::NoAnswer, "")
                             << "2027-01-15 08:05: sent 203.0.113.7, no answer from the provider.";
  std::optional<AgentState> window = state(Action::Sent, Verdict::Success, "good 203.0.113.7");
  window->from_window = true;
  QTest::newRow("the window's update") << window
                                       << "2027-01-15 08:05: updated from this window with "
                                          "203.0.113.7, the provider replied “good 203.0.113.7”.";
  QTest::newRow("no address") << state(Action::NoAddress, Verdict::Success, "good 203.0.113.7")
                              << "2027-01-15 08:05: nothing sent, the public address could not "
                                 "be fetched.";
}

void AgentRunnerTest::state_text() {
  QFETCH(std::optional<AgentState>, state);
  QFETCH(QString, text);
  QCOMPARE(agent_state_text(state), text);
}

QTEST_GUILESS_MAIN(AgentRunnerTest)
#include "tst_agent_runner.moc"
