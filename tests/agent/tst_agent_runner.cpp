// The agent runner as the service manager starts it: real bash and curl against the local
// HTTPS provider, with the clock and the public address in the test's hands; and the
// record it leaves for the window.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "agent/agent_installer.h"
#include "build_config.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "https_fixture.h"
#include "platform/host_profile.h"
#include "test_env.h"
#include "update/cloudflare_api.h"
#include "update/run_record.h"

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

class AgentRunnerTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();
  void runs_decide_data();
  void runs_decide();
  void address_sources_decide_data();
  void address_sources_decide();
  void run_leaves_a_record_the_window_reads();
  void fingerprint_is_posix_cksum_data();
  void fingerprint_is_posix_cksum();
  void state_text_data();
  void state_text();

 private:
  QString run_agent(qint64 now);

  QTemporaryDir work_;
  std::unique_ptr<LocalProvider> provider_;
  QString dns_hosts_;
  HostProfile profile_ = HostProfile::for_os(HostProfile::Os::Linux, {});
};

void AgentRunnerTest::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), kAddress,
                                   https_fixture::provider_hosts() << "api.cloudflare.com");
  QVERIFY(provider_);
  dns_hosts_ = work_.path() + "/dns-hosts";
  qputenv("QUORBIT_STUB_HOSTS", QFile::encodeName(dns_hosts_));
  QCOMPARE(https_fixture::tool_path("date"), work_.path() + "/bin/date");
  profile_ = HostProfile::for_os(HostProfile::Os::Linux, HostProfile::process_environment());
  QVERIFY2(profile_.agent_runner_path().startsWith(test_env::isolate()),
           qPrintable(profile_.agent_runner_path()));
  // The build folder has the installed layout, template included.
  QVERIFY(write_agent_runner(profile_, QStringLiteral(QUORBIT_BUILD_DIR)));
}

void AgentRunnerTest::init() {
  provider_->requests.clear();
  provider_->responder = nullptr;
  provider_->address_responder = nullptr;
  provider_->set_address(kAddress);
  QFile::remove(dns_hosts_);
  QFile::remove(profile_.agent_state_path());
  QVERIFY(test_env::write_file(profile_.agent_script_path(), kScript));
}

QString AgentRunnerTest::run_agent(qint64 now) {
  EnvironmentChange clock("QUORBIT_STUB_NOW", QByteArray::number(now));
  StreamingRunner runner(nullptr);
  return QCoro::waitFor(runner.run("/bin/bash " + shell_quote(profile_.agent_runner_path()),
                                   std::chrono::minutes(2)))
      .output;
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
  QTest::newRow("CloudFlare: the trusted address goes into the PATCH")
      << QList<QByteArray>{a, a} << true << sent_line(a, "{\"success\":true}", "success")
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
