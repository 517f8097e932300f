// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the providers receive from the update lines, through bash and the real curl into a
// local HTTPS provider, and how their replies are judged and explained.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "exec/command_runner.h"
#include "hostile_values.h"
#include "https_fixture.h"
#include "platform/host_profile.h"
#include "probe/ipv6_confirmation.h"
#include "probe/status_probes.h"
#include "providers/reply_table.h"
#include "providers/update_command.h"
#include "test_env.h"
#include "update/run_record.h"
#include "update/update_action.h"
#include "update/update_messages.h"

namespace {

using Pairs = QList<QPair<QByteArray, QByteArray>>;
using Verdict = ReplyJudgement::Verdict;

// One set of form values for a hostile-value row. A row replaces a single member and keeps the
// harmless defaults in the others, so a difference in the request points at that one field.
struct Values {
  QString hostname = "home.example.org";
  QString login = "alice";
  QString password = "s3cret";
  QString optional = "12345";
};

// Expects a target with a query, since the cut is made at the question mark. Its one caller
// compares rows that all expect at least one query parameter.
QByteArray path_of(const QByteArray& target) { return target.left(target.indexOf('?')); }

// "user:password" from basic credentials, or "" without them.
QByteArray basic_credentials(const QByteArray& authorization) {
  // A header of another scheme comes back unchanged, so it shows up in the comparison instead of
  // passing for "no credentials". The 6 skipped characters are "Basic" and its space; what follows
  // decodes to a text such as "alice:s3cret".
  if (!authorization.startsWith("Basic ")) return authorization;
  return QByteArray::fromBase64(authorization.mid(6));
}

}  // namespace

// These stand outside the unnamed namespace because the macro specializes a Qt template and has to
// be used at global scope. They let the two enums travel through QTest columns and QFETCH.
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(AddressFamily)

class RequestsTest : public QObject {
  Q_OBJECT

 public:
  // Qt Test calls this static function before it creates the application object, so the isolated
  // environment is in place before Qt or a test reads anything from it.
  static void initMain() { test_env::isolate(); }

 private slots:
  // Runs once, before the first test. A failed check in here makes Qt Test skip the test
  // functions, which is why they use provider_ without testing it for null.
  void initTestCase();
  // Runs before each test function, and for a data-driven test before each of its rows.
  void init();

  // Qt Test pairs the slots by name: x_data() builds the table once, then x() runs once per row.
  // Both names must change together, or the test runs without its rows and its QFETCH calls find
  // no data.
  void address_families_data();
  void address_families();
  void each_record_is_judged_alone_data();
  void each_record_is_judged_alone();
  void ipv6_confirmation_data();
  void ipv6_confirmation();
  void providers_without_ipv6_get_no_line_data();
  void providers_without_ipv6_get_no_line();
  void hostile_values_reach_the_provider_as_typed_data();
  void hostile_values_reach_the_provider_as_typed();
  void requests_name_quorbit_data();
  void requests_name_quorbit();
  void a_provider_that_never_answers_ends_within_the_limit();
  void secrets_stay_off_every_command_line_data();
  void secrets_stay_off_every_command_line();

  void replies_data();
  void replies();
  void each_word_alone_is_judged_by_itself();
  void whole_words_data();
  void whole_words();
  void alert_sentences_are_translated_one_by_one();
  void google_notice();

 private:
  // Declared before provider_ so that it is destroyed after it: the local provider is gone before
  // its folder is removed. The tests also keep their curl homes and the DNS answers in this
  // folder.
  QTemporaryDir work_;
  // One provider serves all tests. init() resets its recorded requests, its problems, its
  // responder and its reply, but not the addresses that its address service answers; a test that
  // changes those has to put them back itself.
  std::unique_ptr<LocalProvider> provider_;
};

// The second argument is what the address service answers over the whole run, line feed included.
// ipv6_confirmation() restores this same text after each row.
void RequestsTest::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), "203.0.113.7\n");
  QVERIFY(provider_);
}

// Gives every row a clean start: request counts and first() in the tests refer to the current row
// only. Without a responder the provider sends the fixed reply, which is the output that
// hostile_values_reach_the_provider_as_typed() expects. Clearing the responder also drops lambdas
// that captured locals of the previous test by reference.
void RequestsTest::init() {
  provider_->requests.clear();
  provider_->problems.clear();
  provider_->responder = nullptr;
  provider_->reply = "good 203.0.113.7";
}

// Per provider, what it receives for IPv4, IPv6 and both: "HOST TARGET CREDENTIALS" per
// request, the target percent-decoded, in order. The window runs the line with the
// addresses 203.0.113.7 and 2001:db8:0:1::5 set; IPv6 and both go over ::1, since their
// requests name the addresses and must not need an IPv4 connection.
void RequestsTest::address_families_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<AddressFamily>("family");
  QTest::addColumn<QString>("hostname");
  QTest::addColumn<QString>("ipv6");
  // A list, because one update can send several requests. The test compares whole lists, so number
  // and order of the requests count as well as their text.
  QTest::addColumn<QStringList>("received");
  using F = AddressFamily;
  const QString v6 = "2001:db8:0:1::5";
  const QString home = "home";
  // The trailing space belongs to the expected text: the test joins host, target and credentials
  // with spaces, and DuckDNS gets no credentials. The IPv4 rows also show that no address is put
  // into the request, although both address variables are set when the line runs.
  QTest::newRow("DuckDNS, IPv4") << "DuckDNS" << F::IPv4 << home << v6
                                 << QStringList{"www.duckdns.org /update?domains=home&token=t0k "};
  QTest::newRow("DuckDNS, IPv6")
      << "DuckDNS" << F::IPv6 << home << v6
      << QStringList{"www.duckdns.org /update?domains=home&token=t0k&ip=2001:db8:0:1::5 "};
  // DuckDNS takes the IPv6 address in "ip" when it is the only one, but in "ipv6" when "ip"
  // already carries the IPv4 address.
  QTest::newRow("DuckDNS, both")
      << "DuckDNS" << F::Both << home << v6
      << QStringList{
             "www.duckdns.org /update?domains=home&token=t0k&ip=203.0.113.7&ipv6=2001:db8:0:1::5 "};
  QTest::newRow("NoIp, IPv4") << "NoIp" << F::IPv4 << home << v6
                              << QStringList{
                                     "dynupdate.no-ip.com /nic/update?hostname=home "
                                     "alice:s3cret"};
  QTest::newRow("NoIp, IPv6") << "NoIp" << F::IPv6 << home << v6
                              << QStringList{
                                     "dynupdate.no-ip.com "
                                     "/nic/update?hostname=home&myip=2001:db8:0:1::5 "
                                     "alice:s3cret"};
  // Both addresses share one "myip" parameter, IPv4 first, separated by a comma. One request
  // therefore updates both records, unlike Hurricane Electric below.
  QTest::newRow("NoIp, both")
      << "NoIp" << F::Both << home << v6
      << QStringList{
             "dynupdate.no-ip.com "
             "/nic/update?hostname=home&myip=203.0.113.7,2001:db8:0:1::5 alice:s3cret"};
  QTest::newRow("Strato, IPv4") << "Strato" << F::IPv4 << home << v6
                                << QStringList{
                                       "dyndns.strato.com /nic/update?hostname=home "
                                       "alice:s3cret"};
  QTest::newRow("Strato, IPv6") << "Strato" << F::IPv6 << home << v6
                                << QStringList{
                                       "dyndns.strato.com "
                                       "/nic/update?hostname=home&myip=2001:db8:0:1::5 "
                                       "alice:s3cret"};
  QTest::newRow("Strato, both")
      << "Strato" << F::Both << home << v6
      << QStringList{
             "dyndns.strato.com "
             "/nic/update?hostname=home&myip=203.0.113.7,2001:db8:0:1::5 alice:s3cret"};
  // The password travels in the query here, so the credentials part stays empty. The login "alice"
  // is passed to update_command() for this provider too, but appears nowhere in the request.
  QTest::newRow("Hurricane Electric, IPv4")
      << "Hurricane Electric" << F::IPv4 << home << v6
      << QStringList{"dyn.dns.he.net /nic/update?hostname=home&password=s3cret "};
  QTest::newRow("Hurricane Electric, IPv6")
      << "Hurricane Electric" << F::IPv6 << home << v6
      << QStringList{
             "dyn.dns.he.net /nic/update?hostname=home&password=s3cret&myip=2001:db8:0:1::5 "};
  // The IPv4 request comes first. each_record_is_judged_alone() relies on the same two targets,
  // each ending in the address of its record.
  QTest::newRow("Hurricane Electric, both, one request per record")
      << "Hurricane Electric" << F::Both << home << v6
      << QStringList{
             "dyn.dns.he.net /nic/update?hostname=home&password=s3cret&myip=203.0.113.7 ",
             "dyn.dns.he.net /nic/update?hostname=home&password=s3cret&myip=2001:db8:0:1::5 "};
  // Whatever the variable holds, only address characters reach the URL: no parameter of
  // its own, no quote that ends the config value.
  QTest::newRow("NoIp, both, an address that tries to add a parameter")
      << "NoIp" << F::Both << home << "2001:db8::5&hostname=evil\"\nurl = x"
      << QStringList{
             "dynupdate.no-ip.com "
             "/nic/update?hostname=home&myip=203.0.113.7,2001:db8::5aee "
             "alice:s3cret"};
  // A name with letters outside ASCII reaches every provider in its ASCII (IDNA) form,
  // whichever records the update keeps.
  const QString books = QStringLiteral("bücher.example");
  // Only the label with the umlaut changes: "bücher" becomes "xn--bcher-kva", while "example" is
  // ASCII already and stays as it is.
  QTest::newRow("DuckDNS, IPv4, a name outside ASCII")
      << "DuckDNS" << F::IPv4 << books << v6
      << QStringList{"www.duckdns.org /update?domains=xn--bcher-kva.example&token=t0k "};
  QTest::newRow("DuckDNS, IPv6, a name outside ASCII")
      << "DuckDNS" << F::IPv6 << books << v6
      << QStringList{
             "www.duckdns.org "
             "/update?domains=xn--bcher-kva.example&token=t0k&ip=2001:db8:0:1::5 "};
  QTest::newRow("DuckDNS, both, a name outside ASCII")
      << "DuckDNS" << F::Both << books << v6
      << QStringList{
             "www.duckdns.org /update?domains=xn--bcher-kva.example&token=t0k&ip=203.0.113.7"
             "&ipv6=2001:db8:0:1::5 "};
  QTest::newRow("NoIp, IPv6, a name outside ASCII")
      << "NoIp" << F::IPv6 << books << v6
      << QStringList{
             "dynupdate.no-ip.com "
             "/nic/update?hostname=xn--bcher-kva.example&myip=2001:db8:0:1::5 alice:s3cret"};
  QTest::newRow("NoIp, both, a name outside ASCII")
      << "NoIp" << F::Both << books << v6
      << QStringList{
             "dynupdate.no-ip.com "
             "/nic/update?hostname=xn--bcher-kva.example&myip=203.0.113.7,2001:db8:0:1::5 "
             "alice:s3cret"};
  QTest::newRow("Strato, IPv6, a name outside ASCII")
      << "Strato" << F::IPv6 << books << v6
      << QStringList{
             "dyndns.strato.com "
             "/nic/update?hostname=xn--bcher-kva.example&myip=2001:db8:0:1::5 alice:s3cret"};
  QTest::newRow("Strato, both, a name outside ASCII")
      << "Strato" << F::Both << books << v6
      << QStringList{
             "dyndns.strato.com "
             "/nic/update?hostname=xn--bcher-kva.example&myip=203.0.113.7,2001:db8:0:1::5 "
             "alice:s3cret"};
  QTest::newRow("Hurricane Electric, IPv6, a name outside ASCII")
      << "Hurricane Electric" << F::IPv6 << books << v6
      << QStringList{
             "dyn.dns.he.net "
             "/nic/update?hostname=xn--bcher-kva.example&password=s3cret&myip=2001:db8:0:1::5 "};
  // The name has to be converted in both requests, not just in the first one.
  QTest::newRow("Hurricane Electric, both, a name outside ASCII")
      << "Hurricane Electric" << F::Both << books << v6
      << QStringList{
             "dyn.dns.he.net "
             "/nic/update?hostname=xn--bcher-kva.example&password=s3cret&myip=203.0.113.7 ",
             "dyn.dns.he.net "
             "/nic/update?hostname=xn--bcher-kva.example&password=s3cret&myip=2001:db8:0:1::5 "};
}

// Runs one update line through bash and curl and compares what the local provider recorded. The
// row decides the record family, and with it the curl home and the loopback address that the
// request must come from.
void RequestsTest::address_families() {
  QFETCH(QString, provider);
  QFETCH(AddressFamily, family);
  QFETCH(QString, hostname);
  QFETCH(QString, ipv6);
  QFETCH(QStringList, received);
  if (family != AddressFamily::IPv4 && !provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so no IPv6 request can reach the local provider");
  const std::optional<QString> line = update_command(
      provider, hostname, "alice", provider == "DuckDNS" ? "t0k" : "s3cret", "", family);
  QVERIFY(line);
  // Declared outside the if so that the changed CURL_HOME lasts until the end of the function, and
  // so through the run of the line. Inside the block it would end before curl starts. IPv4 rows
  // leave it empty and use the default curl home.
  std::optional<EnvironmentChange> over_ipv6;
  if (family != AddressFamily::IPv4)
    over_ipv6.emplace("CURL_HOME", QFile::encodeName(https_fixture::ipv6_curl_home(work_.path())));
  CapturingRunner runner;
  // The IPv6 value goes in exactly as the row gives it. In the row that tries to add a parameter,
  // the hex digits among the added text survive: "a" and "e" from "hostname" and "e" from "evil".
  // That turns 2001:db8::5 into 2001:db8::5aee, while "&", "=", the quote and the line feed are
  // gone.
  QCoro::waitFor(runner.run(with_addresses(*line, "203.0.113.7", ipv6)));

  QStringList seen;
  for (const LocalProvider::Request& request : provider_->requests) {
    seen << QString::fromUtf8(request.host + ' ' + QByteArray::fromPercentEncoding(request.target) +
                              ' ' + basic_credentials(request.authorization));
    // The peer shows which protocol really carried the request. An address named in the URL would
    // look the same over either one.
    const QString peer = family == AddressFamily::IPv4 ? "127.0.0.1" : "::1";
    QCOMPARE(request.peer, peer);
  }
  // The problems noted by the local provider are part of the message because a request that failed
  // before it was recorded leaves nothing in the list of seen requests.
  QVERIFY2(seen == received, qPrintable(seen.join('\n') + '\n' + provider_->problems.join("; ")));
}

// Hurricane Electric with both records: one Update from the window sends one request per
// record, and the provider answers each differently. Each reply is judged on its own; the
// update succeeds only when both records are current, and the alert says which one is not.
// A reply the table cannot judge leaves that record to DNS, as a lone request's does.
void RequestsTest::each_record_is_judged_alone_data() {
  QTest::addColumn<QByteArray>("a_reply");  // "": an empty answer
  QTest::addColumn<QByteArray>("aaaa_reply");
  QTest::addColumn<QByteArray>("dns");  // what public DNS answers for the hostname
  QTest::addColumn<bool>("a_holds");
  QTest::addColumn<bool>("aaaa_holds");
  QTest::addColumn<QString>("alert");  // "": none, the light green
  QTest::addColumn<Verdict>("recorded");

  // Neither address in the stale answer is the one being set, so DNS cannot vouch for either
  // record. The current answer below shows both new addresses. The pair separates rows judged by
  // the reply from rows decided by DNS.
  const QByteArray stale = "home.example.org\t198.51.100.1\nhome.example.org\t2001:db8:0:1::99\n";
  const QByteArray current = "home.example.org\t203.0.113.7\nhome.example.org\t2001:db8:0:1::5\n";
  // The sentence about the record that holds goes first, then a blank line, then the reason for
  // the other one. The rows build their full alert by adding the reason to this text.
  const QString a_kept =
      "The A record holds 203.0.113.7 now, but the AAAA record could not be kept current.\n\n";
  const QString aaaa_kept =
      "The AAAA record holds 2001:db8:0:1::5 now, but the A record could not be kept current.\n\n";
  const QString badauth =
      "Hurricane Electric answered \"badauth\". The provider refused the login or password. "
      "Please check them.";
  const QString no_answer =
      "No answer came from dyn.dns.he.net. Please check the connection to the internet and try "
      "again.";
  // Success in the reply is enough: DNS still shows the old addresses here, and both records count
  // as held.
  QTest::newRow("both accepted") << QByteArray("good 203.0.113.7")
                                 << QByteArray("good 2001:db8:0:1::5") << stale << true << true
                                 << "" << Verdict::Success;
  // An empty reply leaves the AAAA record to DNS. DNS still shows 2001:db8:0:1::99 and not
  // 2001:db8:0:1::5, so the record does not hold.
  QTest::newRow("the AAAA request answered nothing")
      << QByteArray("good 203.0.113.7") << QByteArray() << stale << true << false
      << a_kept + no_answer << Verdict::NoAnswer;
  // The same replies as in the row above, but DNS now shows 2001:db8:0:1::5. The record holds and
  // no alert appears, yet the recorded verdict stays NoAnswer, since it describes the reply and
  // not the outcome of the DNS check.
  QTest::newRow("the AAAA request answered nothing, DNS shows the address")
      << QByteArray("good 203.0.113.7") << QByteArray() << current << true << true << ""
      << Verdict::NoAnswer;
  // A refusal is final: DNS already shows the right address, but the record still does not count
  // as held.
  QTest::newRow("the AAAA request refused")
      << QByteArray("good 203.0.113.7") << QByteArray("badauth") << current << true << false
      << a_kept + badauth << Verdict::Refusal;
  // The mirror of the row above. It makes sure that the alert names the AAAA record as the one
  // that holds, and that a refused first request does not keep the second from being sent.
  QTest::newRow("the A request refused")
      << QByteArray("abuse") << QByteArray("nochg 2001:db8:0:1::5") << current << false << true
      << aaaa_kept +
             "Hurricane Electric answered \"abuse\". The provider has blocked updates for this "
             "host. Please unblock it on the provider's website before you update again."
      << Verdict::Refusal;
  // An error page matches no reply word, so DNS decides as it does for an empty reply. With the
  // stale answer the general credentials text becomes the reason.
  QTest::newRow("the AAAA request answered an error page")
      << QByteArray("nochg 203.0.113.7") << QByteArray("<html><body>502 Bad Gateway</body></html>")
      << stale << true << false
      << a_kept +
             "There was something wrong by submitting your credentials. Please check and try "
             "again."
      << Verdict::Neither;
  // When both records fail for the same reason, the reason appears once, and no sentence about a
  // kept record stands before it.
  QTest::newRow("both refused alike") << QByteArray("badauth") << QByteArray("badauth") << current
                                      << false << false << badauth << Verdict::Refusal;
  // Two different reasons both appear, the A record's first, with a blank line between them. Of
  // NoAnswer and RetryLater, the recorded verdict is RetryLater.
  QTest::newRow("no answer for A, the provider's trouble for AAAA")
      << QByteArray() << QByteArray("911") << stale << false << false
      << no_answer +
             "\n\nHurricane Electric answered \"911\". The provider has a problem on its "
             "side. Please try again in 30 minutes."
      << Verdict::RetryLater;
}

// Runs the whole update as the window does, not just the line: requests, DNS check, alert, light
// and the recorded state. The stubbed DNS file and the dual-stack curl home must be in place
// before perform_update() starts.
void RequestsTest::each_record_is_judged_alone() {
  QFETCH(QByteArray, a_reply);
  QFETCH(QByteArray, aaaa_reply);
  QFETCH(QByteArray, dns);
  QFETCH(bool, a_holds);
  QFETCH(bool, aaaa_holds);
  QFETCH(QString, alert);
  QFETCH(Verdict, recorded);
  if (!provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so nothing can answer over IPv6");
  // One file, written anew for each row, holds the DNS answers: a hostname, a tab and an address
  // per line.
  const QString hosts = work_.path() + "/dns-hosts";
  QVERIFY(test_env::write_file(hosts, dns));
  EnvironmentChange answers("QUORBIT_STUB_HOSTS", QFile::encodeName(hosts));
  EnvironmentChange dual_stack(
      "CURL_HOME", QFile::encodeName(https_fixture::dual_stack_curl_home(work_.path())));
  // init() does not reset this address, and a failed QCOMPARE returns from the function early. The
  // guard restores it on every way out, so that later tests do not find an IPv6 answer they did
  // not set.
  const auto restore = qScopeGuard([&] { provider_->set_ipv6_address(std::nullopt); });
  // Differs on purpose from the 2001:db8:0:1::5 that the callback below hands to the update. The
  // requests must name the callback's address, so sending the service's answer instead would fail
  // the comparison.
  provider_->set_ipv6_address("2001:db8:0:1:a1b2:c3d4:e5f6:789\n");
  provider_->responder = [&](const LocalProvider::Request& request) {
    const bool for_a = QByteArray::fromPercentEncoding(request.target).endsWith("=203.0.113.7");
    return std::optional<LocalProvider::Response>({200, for_a ? a_reply : aaaa_reply});
  };
  const HostProfile profile = HostProfile::current();
  // The state file outlives a row. Without removing it, the check at the end could read the
  // verdict of the row before and pass although this update recorded nothing.
  QFile::remove(profile.agent_state_path());

  CapturingRunner runner;
  // The values are positional: hostname, login, password, optional value and family. The login is
  // empty because Hurricane Electric's requests do not contain one.
  FormValues form{"home.example.org", "", "s3cret", "", AddressFamily::Both};
  const UpdateOutcome outcome =
      QCoro::waitFor(perform_update(runner, profile, form, QString("Hurricane Electric"),
                                    [] { return std::optional<QString>("2001:db8:0:1::5"); }));

  QStringList seen;
  // The update also asks the address service, and the local provider records those requests too.
  // Leaving them out keeps the comparison to the two update requests.
  for (const LocalProvider::Request& request : provider_->requests)
    if (!provider_->for_address(request))
      seen << QString::fromUtf8(request.host + ' ' +
                                QByteArray::fromPercentEncoding(request.target));
  // Every row expects both requests, A first, including the rows whose A request is refused or
  // gets no answer.
  QCOMPARE(
      seen,
      QStringList({"dyn.dns.he.net "
                   "/nic/update?hostname=home.example.org&password=s3cret&myip=203.0.113.7",
                   "dyn.dns.he.net "
                   "/nic/update?hostname=home.example.org&password=s3cret&myip=2001:db8:0:1::5"}));
  QCOMPARE(outcome.alert_text, alert);
  QCOMPARE(outcome.alert, !alert.isEmpty());
  // Light and alert have to agree: a row without an alert text must end green, any other one red.
  QCOMPARE(outcome.light, alert.isEmpty() ? Light::Green : Light::Red);
  QCOMPARE(outcome.a_record_holds, a_holds);
  QCOMPARE(outcome.aaaa_record_holds, aaaa_holds);
  // Checked before it is dereferenced: an update that recorded no state fails here with a clear
  // message.
  const std::optional<AgentState> state = read_agent_state(profile);
  QVERIFY(state);
  QCOMPARE(state->verdict, recorded);
}

// The confirmation asks the address service over IPv6 only: where the service can be
// reached on ::1 and answers an IPv6 address, IPv6 works; where only 127.0.0.1 answers, or
// the answer is no global IPv6 address, it does not.
void RequestsTest::ipv6_confirmation_data() {
  QTest::addColumn<bool>("ipv6_route");
  QTest::addColumn<QByteArray>("answer");
  QTest::addColumn<bool>("confirmed");
  // The number of requests tells a rejected answer (1) from a connection that was never made (0).
  // Both end unconfirmed.
  QTest::addColumn<int>("requests");
  QTest::newRow("answered over IPv6")
      << true << QByteArray("2001:db8:0:1:a1b2:c3d4:e5f6:789\n") << true << 1;
  // The answer here would be an acceptable address, so the failure can only come from the missing
  // route, as the expected count of 0 confirms.
  QTest::newRow("no IPv6 route") << false << QByteArray("2001:db8::1\n") << false << 0;
  // The request does arrive over IPv6, but an IPv4 address in the answer is no proof that IPv6
  // works. The count of 1 also shows that no second request follows a useless answer.
  QTest::newRow("an IPv4 answer") << true << QByteArray("203.0.113.7\n") << false << 1;
  // Addresses from fd00::/8 are valid IPv6 but are used only inside private networks, so they do
  // not show that the internet is reachable over IPv6.
  QTest::newRow("a unique-local answer") << true << QByteArray("fd00::2\n") << false << 1;
  QTest::newRow("an empty answer") << true << QByteArray() << false << 1;
}

void RequestsTest::ipv6_confirmation() {
  QFETCH(bool, ipv6_route);
  QFETCH(QByteArray, answer);
  QFETCH(bool, confirmed);
  QFETCH(int, requests);
  if (ipv6_route && !provider_->on_ipv6())
    QSKIP("this machine has no ::1 to listen on, so nothing can answer over IPv6");
  provider_->set_address(answer);
  // init() leaves this address alone, so the guard puts back the one given in initTestCase(), also
  // when a comparison below returns early.
  const auto restore = qScopeGuard([&] { provider_->set_address("203.0.113.7\n"); });
  std::optional<EnvironmentChange> over_ipv6;
  if (ipv6_route)
    over_ipv6.emplace("CURL_HOME", QFile::encodeName(https_fixture::ipv6_curl_home(work_.path())));
  CapturingRunner runner;
  QCOMPARE(QCoro::waitFor(confirm_ipv6(runner)), confirmed);
  QCOMPARE(provider_->requests.size(), requests);
  // first() must not be called on an empty list, so the row that expects no request skips this
  // check.
  if (requests) QCOMPARE(provider_->requests.first().peer, QString("::1"));
}

// Providers whose documentation shows no AAAA update get no IPv6 or both line: the form
// offers them IPv4 only. (CloudFlare has no line at all: its API keeps the AAAA record.)
void RequestsTest::providers_without_ipv6_get_no_line_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<bool>("ipv6");
  // A provider that gains an IPv6 line has to move to the second list, and should then get its
  // rows in address_families_data() as well.
  for (const char* name :
       {"ChangeIP", "CloudFlare", "DNSMadeEasy", "Dyn", "EasyDNS", "FreeDNS", "Google"})
    QTest::newRow(name) << name << false;
  for (const char* name : {"DuckDNS", "Hurricane Electric", "NoIp", "Strato"})
    QTest::newRow(name) << name << true;
}

void RequestsTest::providers_without_ipv6_get_no_line() {
  QFETCH(QString, provider);
  QFETCH(bool, ipv6);
  // The form's question and the line builder have to agree. If updates_ipv6() said yes while
  // update_command() had no line, the form would offer a choice that cannot be run.
  QCOMPARE(updates_ipv6(provider), ipv6);
  for (const AddressFamily family : {AddressFamily::IPv6, AddressFamily::Both})
    QCOMPARE(update_command(provider, "home", "alice", "s3cret", "1", family).has_value(), ipv6);
}

// Each hostile value typed into one field of a provider whose line puts that field into
// the URL (and one that goes through basic credentials): the provider gets exactly one
// request, and what it decodes is the typed value, byte for byte; a hostname with letters
// outside ASCII arrives in its ASCII (IDNA) form, the one DNS knows it by.
void RequestsTest::hostile_values_reach_the_provider_as_typed_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<Values>("values");
  QTest::addColumn<QByteArray>("host");
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<Pairs>("query");
  QTest::addColumn<QByteArray>("credentials");

  const QList<QPair<const char*, QString>> hostile = test_env::hostile_values();
  // Pairs of provider and field, each combined with every hostile value below. A field that is
  // sent as basic credentials has to be listed as well as one in the URL, since the two take
  // different ways through quoting.
  const QList<QPair<const char*, const char*>> fields = {
      {"ChangeIP", "login"},
      {"ChangeIP", "password"},
      {"ChangeIP", "hostname"},
      {"DNSMadeEasy", "login"},
      {"DNSMadeEasy", "hostname"},
      {"DNSMadeEasy", "password"},
      {"DNSMadeEasy", "optional"},
      {"DuckDNS", "hostname"},
      {"DuckDNS", "password"},
      {"Dyn", "login"},
      {"Dyn", "password"},
      {"Dyn", "hostname"},
      {"EasyDNS", "hostname"},
      {"EasyDNS", "password"},  // basic credentials, as typed
      {"FreeDNS", "hostname"},
      {"Google", "hostname"},
      {"Hurricane Electric", "hostname"},
      {"Hurricane Electric", "password"},
      {"NoIp", "hostname"},
      {"NoIp", "login"},     // basic credentials
      {"NoIp", "password"},  // basic credentials
      {"Strato", "hostname"},
  };

  // Named pairs, not structured bindings: the row lambda below captures them, which
  // Clang 14 does not allow for bindings.
  for (const auto& hostile_value : hostile) {
    const char* const value_name = hostile_value.first;
    const QString& value = hostile_value.second;
    for (const auto& provider_field : fields) {
      const char* const provider = provider_field.first;
      const char* const field = provider_field.second;
      // Built anew for each row, so that the hostile value of the row before does not stay in
      // another field.
      Values v;
      if (QByteArray(field) == "hostname") v.hostname = value;
      if (QByteArray(field) == "login") v.login = value;
      if (QByteArray(field) == "password") v.password = value;
      if (QByteArray(field) == "optional") v.optional = value;
      // "Jürgen" is the one hostname expected in ASCII form, which is also lower case. Other
      // values are expected as their UTF-8 bytes. Another hostile value with letters outside ASCII
      // would need its own expected form here.
      const QByteArray H = v.hostname == QStringLiteral("Jürgen") ? QByteArray("xn--jrgen-kva")
                                                                  : v.hostname.toUtf8();
      const QByteArray L = v.login.toUtf8();
      const QByteArray P = v.password.toUtf8();
      const QByteArray O = v.optional.toUtf8();
      const QString name = QString::fromLatin1(provider);
      // Captures the loop's variables by reference, which is fine because it is called only within
      // the same pass. The row title names provider, field and value, so a failure tells which
      // combination broke.
      const auto row = [&](const char* host, const char* path, const Pairs& query,
                           const QByteArray& credentials) {
        QTest::addRow("%s %s, %s", provider, field, value_name)
            << name << v << QByteArray(host) << QByteArray(path) << query << credentials;
      };
      if (name == "ChangeIP")
        row("nic.changeip.com", "/nic/update", {{"u", L}, {"p", P}, {"hostname", H}}, {});
      if (name == "DNSMadeEasy")
        row("cp.dnsmadeeasy.com", "/servlet/updateip",
            {{"username", L + "@" + H}, {"password", P}, {"id", O}}, {});
      if (name == "DuckDNS") row("www.duckdns.org", "/update", {{"domains", H}, {"token", P}}, {});
      // The credentials are compared as one decoded text and not split at the colon, so a value
      // that contains a colon itself is still compared exactly.
      if (name == "Dyn") row("members.dyndns.org", "/nic/update", {{"hostname", H}}, L + ":" + P);
      // "wildcard" is a fixed part of the line and comes before the hostname. The query is
      // compared as an ordered list, so the order of the pairs has to match as well.
      if (name == "EasyDNS")
        row("api.cp.easydns.com", "/dyn/dyndns.php", {{"wildcard", "off"}, {"hostname", H}},
            L + ":" + P);
      if (name == "FreeDNS")
        row("freedns.afraid.org", "/nic/update", {{"hostname", H}}, L + ":" + P);
      if (name == "Google")
        row("domains.google.com", "/nic/update", {{"hostname", H}}, L + ":" + P);
      // The login appears in neither the query nor the credentials, so only hostname and password
      // are listed as fields for this provider.
      if (name == "Hurricane Electric")
        row("dyn.dns.he.net", "/nic/update", {{"hostname", H}, {"password", P}}, {});
      if (name == "NoIp") row("dynupdate.no-ip.com", "/nic/update", {{"hostname", H}}, L + ":" + P);
      if (name == "Strato") row("dyndns.strato.com", "/nic/update", {{"hostname", H}}, L + ":" + P);
    }
  }
}

// Runs the line with a hostile value through bash and checks three things: nothing was run as a
// command, exactly one request arrived, and its decoded parts equal the typed values.
void RequestsTest::hostile_values_reach_the_provider_as_typed() {
  QFETCH(QString, provider);
  QFETCH(Values, values);
  QFETCH(QByteArray, host);
  QFETCH(QByteArray, path);
  QFETCH(Pairs, query);
  QFETCH(QByteArray, credentials);

  // The family is left to the function's default here; the expected queries contain no address
  // parameter.
  const std::optional<QString> line =
      update_command(provider, values.hostname, values.login, values.password, values.optional);
  QVERIFY(line);
  // Run in an empty folder: any file in it afterwards means a value was run as a command.
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString before = QDir::currentPath();
  // The current folder belongs to the whole process. No check stands between this line and the one
  // that changes it back except the latter itself, so a failed comparison cannot leave later tests
  // in a folder that is about to be removed.
  QVERIFY(QDir::setCurrent(folder.path()));
  CapturingRunner runner;
  const RunResult result = QCoro::waitFor(runner.run(*line));
  QVERIFY(QDir::setCurrent(before));
  // Hidden entries count too; otherwise a file whose name starts with a dot would go unnoticed.
  QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
           QStringList());

  // Exactly one: a value that ended the URL early and started another would add a request, and one
  // that broke the line would leave none. The noted problems help to tell why nothing arrived.
  QVERIFY2(provider_->requests.size() == 1,
           qPrintable(QString::number(provider_->requests.size()) + " requests; " +
                      provider_->problems.join("; ")));
  const LocalProvider::Request& request = provider_->requests.first();
  QCOMPARE(request.method, QByteArray("GET"));
  QCOMPARE(request.host, host);
  QCOMPARE(path_of(request.target), path);
  QCOMPARE(request.query(), query);
  QCOMPARE(basic_credentials(request.authorization), credentials);
  // The output is the default reply from init() and nothing else. Any extra text printed by the
  // line would be judged together with the provider's reply.
  QCOMPARE(result.output, QString("good 203.0.113.7"));
  QCOMPARE(result.exit_code, 0);
}

void RequestsTest::requests_name_quorbit_data() {
  QTest::addColumn<QString>("line");
  QTest::newRow("address fetch") << public_address_fetch_line();
  // The optional is dereferenced directly because NoIp and Dyn both have an IPv4 line, which other
  // tests here establish.
  QTest::newRow("update, NoIp") << *update_command("NoIp", "home.example.org", "a", "b", "");
  QTest::newRow("update, Dyn") << *update_command("Dyn", "home.example.org", "a", "b", "");
}

// Dyn and No-IP want "NameOfUpdateProgram/VersionNumber maintainercontact@domain".
void RequestsTest::requests_name_quorbit() {
  QFETCH(QString, line);
  CapturingRunner runner;
  QCoro::waitFor(runner.run(line));
  // The address fetch asks web sources until two agree: each request names us.
  QVERIFY(!provider_->requests.isEmpty());
  // The whole header is compared, so a new program version or contact address has to be changed
  // here and in the expected headers of secrets_stay_off_every_command_line_data().
  for (const LocalProvider::Request& request : provider_->requests)
    QCOMPARE(request.user_agent, QByteArray("Quorbit/1.0.0 quorbit@velmora.de"));
}

// The provider takes the request and never answers: curl gives up after its total limit
// of 30 seconds, prints nothing, and the alert says that no answer came.
void RequestsTest::a_provider_that_never_answers_ends_within_the_limit() {
  // A responder that returns no response makes the local provider hold the request open. The
  // connection is made and stays silent, so it is curl's limit on the total time that ends it, not
  // a failed connection.
  provider_->responder = [](const LocalProvider::Request&) {
    return std::optional<LocalProvider::Response>();
  };
  CapturingRunner runner;
  QElapsedTimer clock;
  clock.start();
  const RunResult result =
      QCoro::waitFor(runner.run(*update_command("DuckDNS", "quorbit-home", "", "7f3c2e1a", "")));
  const qint64 elapsed = clock.elapsed();

  QCOMPARE(provider_->requests.size(), 1);
  // The lower bound shows that the time limit ended the request and not an early error. The upper
  // bound leaves 6 seconds over the limit of 30 for starting bash and curl and for a slow machine.
  QVERIFY2(elapsed >= 29000 && elapsed < 36000, qPrintable(QString::number(elapsed) + " ms"));
  QCOMPARE(result.output, QString());
  // curl's own number for "operation timed out", through bash to the caller.
  QCOMPARE(result.end, RunEnd::Exited);
  QCOMPARE(result.exit_code, 28);
  // Judges the empty text that the run printed, as a caller would. The host in the alert comes
  // from the provider's name, since an empty reply contains none.
  const ReplyJudgement judgement = judge_reply("DuckDNS", QString());
  QCOMPARE(judgement.verdict, Verdict::NoAnswer);
  QCOMPARE(failure_text("DuckDNS", judgement),
           QString("No answer came from www.duckdns.org. Please check the connection to the "
                   "internet and try again."));
}

void RequestsTest::secrets_stay_off_every_command_line_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QString>("secret");
  QTest::addColumn<QByteArray>("target");
  QTest::addColumn<QList<QPair<QByteArray, QByteArray>>>("headers");
  QTest::addColumn<QByteArray>("reply");

  // Unique to this run, so that no other process on the machine can hold it by chance.
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString token = "tok-" + uuid;
  const QString password = "pw-" + uuid;
  // The target is compared as it was sent, without decoding. This works because the token consists
  // of letters, digits and hyphens, which need no percent-encoding. The headers are a complete,
  // ordered list, so an additional header would fail the row.
  QTest::newRow("DuckDNS, token in the query")
      << "DuckDNS" << token << "/update?domains=quorbit-home&token=" + token.toLatin1()
      << Pairs{{"host", "www.duckdns.org"},
               {"user-agent", "Quorbit/1.0.0 quorbit@velmora.de"},
               {"accept", "*/*"}}
      << QByteArray("OK");
  // The password must not appear in the target at all; it arrives only inside the Authorization
  // header, encoded together with the login.
  QTest::newRow("NoIp, basic credentials")
      << "NoIp" << password << QByteArray("/nic/update?hostname=quorbit-home")
      << Pairs{{"host", "dynupdate.no-ip.com"},
               {"authorization", "Basic " + ("alice:" + password.toLatin1()).toBase64()},
               {"user-agent", "Quorbit/1.0.0 quorbit@velmora.de"},
               {"accept", "*/*"}}
      << QByteArray("good 203.0.113.7");
}

// Every user of the machine can read each process's arguments while curl waits for the
// provider; the secret must not be among them, yet reach the provider unchanged.
void RequestsTest::secrets_stay_off_every_command_line() {
  QFETCH(QString, provider);
  QFETCH(QString, secret);
  QFETCH(QByteArray, target);
  QFETCH(Pairs, headers);
  QFETCH(QByteArray, reply);
  // Holds the request open, so that curl is still running while the test looks through the process
  // list.
  provider_->responder = [](const LocalProvider::Request&) {
    return std::optional<LocalProvider::Response>();
  };

  const std::optional<QString> line = update_command(provider, "quorbit-home", "alice", secret, "");
  QVERIFY(line);
  CapturingRunner runner;
  // A QCoro task starts at once and does not need to be awaited first. The test keeps it in hand
  // and inspects the processes while the line is still running.
  QCoro::Task<RunResult> run = runner.run(*line);
  // A check that fails must not leave curl waiting until its time limit.
  const auto release = qScopeGuard([&] {
    // On an early return this answers the held request and waits for bash and curl to end. The
    // guard is declared after the task and so runs before the task is destroyed, which the
    // captured reference needs.
    provider_->answer_held({200, reply});
    (void)QTest::qWaitFor([&] { return run.isReady(); }, 20000);
  });

  // Waits with the event loop running, which the local provider needs to accept the request. From
  // here on curl is known to be waiting for its answer.
  QTRY_COMPARE_WITH_TIMEOUT(provider_->requests.size(), 1, 20000);
  // Guards the search below: if curl were not running, no command line could hold the secret and
  // the test would pass without having checked anything. The text searched for is part of curl's
  // own arguments.
  QVERIFY2(!test_env::command_lines_holding("--max-time 30 --user-agent Quorbit/1.0.0").isEmpty(),
           "curl is not running while its request is held");
  const QStringList leaks = test_env::command_lines_holding(secret.toUtf8());
  QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));

  // Only now may the reply go out. Once it does, curl ends and its arguments can no longer be
  // inspected.
  QVERIFY(provider_->answer_held({200, reply}));
  QTRY_VERIFY_WITH_TIMEOUT(run.isReady(), 20000);
  // The task is finished by now, so this does not wait; it only takes the result out. The move
  // hands the task over, and its output must be the reply unchanged.
  QCOMPARE(QCoro::waitFor(std::move(run)).output, QString::fromLatin1(reply));
  const LocalProvider::Request& request = provider_->requests.first();
  QCOMPARE(request.method, QByteArray("GET"));
  QCOMPARE(request.target, target);
  QCOMPARE(request.headers, headers);
}

// Replies as the providers document them (line feeds already removed by the runner).
// Neither leaves the decision to the DNS check; its text is the alert shown when that
// check fails. Success shows no alert.
void RequestsTest::replies_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QString>("reply");
  QTest::addColumn<Verdict>("verdict");
  // The part of the reply that decided the verdict. It is empty when nothing matched, and it is
  // what the alert quotes.
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("alert");

  const QString credentials =
      "There was something wrong by submitting your credentials. Please check and try again.";
  // Starts with a space because it is added directly after the last sentence of another alert.
  const QString google_ended =
      " Google Domains ended dynamic DNS on 22 January 2024: its records keep their last "
      "address and updates for Google fail. Please move the hostname to another provider.";
  const auto row = [](const char* name, const QString& provider, const QString& reply,
                      Verdict verdict, const QString& word, const QString& alert) {
    QTest::newRow(name) << provider << reply << verdict << word << alert;
  };

  // dyndns2 providers
  row("Dyn good", "Dyn", "good 203.0.113.7", Verdict::Success, "good", "");
  row("NoIp nochg", "NoIp", "nochg 203.0.113.7", Verdict::Success, "nochg", "");
  row("NoIp badauth", "NoIp", "badauth", Verdict::Refusal, "badauth",
      "NoIp answered \"badauth\". The provider refused the login or password. Please check "
      "them.");
  row("Dyn abuse", "Dyn", "abuse", Verdict::Refusal, "abuse",
      "Dyn answered \"abuse\". The provider has blocked updates for this host. Please unblock "
      "it on the provider's website before you update again.");
  row("Dyn badagent", "Dyn", "badagent", Verdict::Refusal, "badagent",
      "Dyn answered \"badagent\". The provider does not accept requests from this program. "
      "Please report this to the makers of Quorbit.");
  row("NoIp !donator", "NoIp", "!donator", Verdict::Refusal, "!donator",
      "NoIp answered \"!donator\". The update asked for a feature this account does not "
      "include. Please check the account with the provider.");
  row("Dyn 911", "Dyn", "911", Verdict::RetryLater, "911",
      "Dyn answered \"911\". The provider has a problem on its side. Please try again in 30 "
      "minutes.");
  row("Strato dnserr", "Strato", "dnserr", Verdict::RetryLater, "dnserr",
      "Strato answered \"dnserr\". The provider has a problem on its side. Please try again "
      "in 30 minutes.");
  row("Hurricane Electric notfqdn", "Hurricane Electric", "notfqdn", Verdict::Refusal, "notfqdn",
      "Hurricane Electric answered \"notfqdn\". The hostname is not a full domain name. "
      "Please enter the whole name, such as home.example.org.");
  row("ChangeIP nohost", "ChangeIP", "nohost", Verdict::Refusal, "nohost",
      "ChangeIP answered \"nohost\". The hostname does not exist in this account. Please "
      "check the hostname.");
  // "good" is contained in "goodbye", but a letter follows it, so it does not count. Taking it for
  // a success would hide an error page.
  row("Dyn, a word inside another is no word", "Dyn", "<title>goodbye</title>", Verdict::Neither,
      "", credentials);

  // Google: every failure says that its dynamic DNS has ended.
  row("Google good", "Google", "good 203.0.113.7", Verdict::Success, "good", "");
  // Only the word itself is kept and quoted; the record type after it plays no part in the
  // verdict.
  row("Google conflict", "Google", "conflict A", Verdict::Refusal, "conflict",
      "Google answered \"conflict\". Another record of the hostname conflicts with the "
      "update. Please check the hostname's records with the provider." +
          google_ended);
  row("Google badrequest", "Google", "badrequest", Verdict::Refusal, "badrequest",
      "Google answered \"badrequest\". The provider could not read the update. Please check "
      "the hostname and the other values." +
          google_ended);
  row("Google, no answer", "Google", "", Verdict::NoAnswer, "",
      "No answer came from domains.google.com. Please check the connection to the internet "
      "and try again." +
          google_ended);
  row("Google, neither", "Google", "<html>404</html>", Verdict::Neither, "",
      credentials + google_ended);

  // Replies of their own: dyndns2's "!yours" and "!active", ChangeIP's numbered ones,
  // EasyDNS's spellings with underscores, FreeDNS's "no change".
  row("Dyn !yours", "Dyn", "!yours", Verdict::Refusal, "!yours",
      "Dyn answered \"!yours\". The hostname belongs to another account. Please check the "
      "hostname and the login.");
  row("NoIp !active", "NoIp", "!active", Verdict::Refusal, "!active",
      "NoIp answered \"!active\". The hostname is not active with the provider. Please "
      "activate it on the provider's website.");
  // The whole phrase is the deciding word here, not just its number. The failures below are
  // recognized by the number alone, and the provider's own text after it is left out of the alert.
  row("ChangeIP success", "ChangeIP", "200 Successful Update", Verdict::Success,
      "200 Successful Update", "");
  row("ChangeIP 402", "ChangeIP", "402 Premium DNS required", Verdict::Refusal, "402",
      "ChangeIP answered \"402\". This domain needs the provider's Premium DNS service. Please "
      "check the account with the provider.");
  row("ChangeIP 422", "ChangeIP", "422 Hostname incorrect", Verdict::Refusal, "422",
      "ChangeIP answered \"422\". The hostname is not right for this provider. Please enter "
      "your domain or a set as the hostname.");
  row("EasyDNS NO_AUTH", "EasyDNS", "NO_AUTH", Verdict::Refusal, "NO_AUTH",
      "EasyDNS answered \"NO_AUTH\". The provider refused the username or password. Please "
      "check them.");
  row("EasyDNS TOO_FREQ", "EasyDNS", "TOO_FREQ", Verdict::RetryLater, "TOO_FREQ",
      "EasyDNS answered \"TOO_FREQ\". The provider received updates too quickly. Please try "
      "again in 30 minutes.");
  row("FreeDNS no IP change", "FreeDNS", "ERROR: No IP change detected", Verdict::Success,
      "No IP change detected", "");

  // DuckDNS
  row("DuckDNS OK", "DuckDNS", "OK", Verdict::Success, "OK", "");
  row("DuckDNS KO", "DuckDNS", "KO", Verdict::Refusal, "KO",
      "DuckDNS answered \"KO\". DuckDNS refused the update. Please check the domain and the "
      "token.");
  // In both this row and the next one "OK" is part of a longer word, so a plain substring search
  // would report a success that DuckDNS never gave.
  row("DuckDNS, OK inside TOKEN", "DuckDNS", "TOKEN", Verdict::Neither, "", credentials);
  row("DuckDNS, OK inside BROKEN", "DuckDNS", "BROKEN", Verdict::Neither, "", credentials);
  // Words are matched with their exact case, so "ok" leaves the decision to the DNS check.
  row("DuckDNS, ok in lower case", "DuckDNS", "ok", Verdict::Neither, "", credentials);

  // DNSMadeEasy
  row("DNSMadeEasy success", "DNSMadeEasy", "success", Verdict::Success, "success", "");
  // A success despite its name: the record already has this address, so nothing needs to change.
  row("DNSMadeEasy same address", "DNSMadeEasy", "error-record-ip-same", Verdict::Success,
      "error-record-ip-same", "");
  row("DNSMadeEasy error-auth", "DNSMadeEasy", "error-auth", Verdict::Refusal, "error-auth",
      "DNSMadeEasy answered \"error-auth\". The provider refused the username or password. "
      "Please check them.");
  // A hyphen ends a word, so "error-auth" is also found in this reply. The longer word has to be
  // tested first, or a suspended account would be reported as a wrong password.
  row("DNSMadeEasy error-auth-suspend", "DNSMadeEasy", "error-auth-suspend", Verdict::Refusal,
      "error-auth-suspend",
      "DNSMadeEasy answered \"error-auth-suspend\". The provider has suspended this account. "
      "Please contact the provider.");
  row("DNSMadeEasy error-auth-voided", "DNSMadeEasy", "error-auth-voided", Verdict::Refusal,
      "error-auth-voided",
      "DNSMadeEasy answered \"error-auth-voided\". The provider has closed this account. "
      "Please contact the provider.");
  row("DNSMadeEasy error-record-invalid", "DNSMadeEasy", "error-record-invalid", Verdict::Refusal,
      "error-record-invalid",
      "DNSMadeEasy answered \"error-record-invalid\". No record has this Dynamic DNS ID. "
      "Please check the ID.");
  row("DNSMadeEasy error-record-auth", "DNSMadeEasy", "error-record-auth", Verdict::Refusal,
      "error-record-auth",
      "DNSMadeEasy answered \"error-record-auth\". This account may not change the record "
      "with this Dynamic DNS ID. Please check the ID and the username.");
  row("DNSMadeEasy error-system", "DNSMadeEasy", "error-system", Verdict::RetryLater,
      "error-system",
      "DNSMadeEasy answered \"error-system\". The provider has a problem on its side. Please "
      "try again in 30 minutes.");

  // EasyDNS
  row("EasyDNS NOERROR", "EasyDNS", "NOERROR", Verdict::Success, "NOERROR", "");
  row("EasyDNS OK", "EasyDNS", "OK", Verdict::Success, "OK", "");
  row("EasyDNS NOACCESS", "EasyDNS", "NOACCESS", Verdict::Refusal, "NOACCESS",
      "EasyDNS answered \"NOACCESS\". The provider refused the username or password. Please "
      "check them.");
  row("EasyDNS NOSERVICE", "EasyDNS", "NOSERVICE", Verdict::Refusal, "NOSERVICE",
      "EasyDNS answered \"NOSERVICE\". Dynamic DNS is not switched on for this domain. Please "
      "switch it on with the provider.");
  row("EasyDNS ILLEGAL INPUT", "EasyDNS", "ILLEGAL INPUT", Verdict::Refusal, "ILLEGAL INPUT",
      "EasyDNS answered \"ILLEGAL INPUT\". The provider refused a value of the update. Please "
      "check the hostname.");
  row("EasyDNS TOOSOON", "EasyDNS", "TOOSOON", Verdict::RetryLater, "TOOSOON",
      "EasyDNS answered \"TOOSOON\". The provider received updates too quickly. Please try "
      "again in 30 minutes.");

  // FreeDNS: "has not changed" comes with "ERROR:" and still means the record is right.
  row("FreeDNS Updated", "FreeDNS",
      "Updated 1 host(s) home.example.org to 203.0.113.7 in 0.21 seconds", Verdict::Success,
      "Updated", "");
  row("FreeDNS has not changed", "FreeDNS", "ERROR: Address 203.0.113.7 has not changed.",
      Verdict::Success, "has not changed", "");
  // "ERROR" is a whole word in the two successful "ERROR:" replies as well, so it may be tested
  // only after "No IP change detected" and "has not changed".
  row("FreeDNS ERROR", "FreeDNS", "ERROR: Unable to locate this record", Verdict::Refusal, "ERROR",
      "FreeDNS answered \"ERROR\". FreeDNS refused the update. Please check the username, the "
      "password and the hostname.");

  // CloudFlare's agent line prints the HTTP status after the reply; the status decides first.
  row("CloudFlare success", "CloudFlare",
      R"({"result":{"id":"372e67954025e0ba6aaa6d586b9e0b59"},"success":true,"errors":[],)"
      R"("messages":[]} 200)",
      Verdict::Success, "\"success\":true", "");
  // The status 400 does not decide anything here, so the body does, and the space after the colon
  // must not matter. The matched word includes its own quotes, which is why the alert shows two
  // quotes in a row.
  row("CloudFlare refused, spaced JSON", "CloudFlare",
      R"({ "success": false, "errors": [ { "code": 9005, "message": "Content is invalid" } ] } 400)",
      Verdict::Refusal, "\"success\": false",
      "CloudFlare answered \"\"success\": false\". CloudFlare refused the request. Please check "
      "the e-mail address, the API key (token) and the root domain.");
  // The body says "success":false as in the row above, but the status 403 is looked at first and
  // gives the more exact advice about the credentials.
  row("CloudFlare credentials refused", "CloudFlare",
      R"({"success":false,"errors":[{"code":10000,"message":"Authentication error"}]} 403)",
      Verdict::Refusal, "403",
      "CloudFlare answered \"403\". CloudFlare refused the credentials. Please check the e-mail "
      "address and the API key (token).");
  // The error code in the body is the same as in the 403 row. Only the status makes this a case
  // for a later try instead of a refusal.
  row("CloudFlare rate limit", "CloudFlare",
      R"({"success":false,"errors":[{"code":10000,"message":"Rate limited"}]} 429)",
      Verdict::RetryLater, "429",
      "CloudFlare answered \"429\". CloudFlare received too many requests. Please try again in "
      "30 minutes.");
  // The body is no JSON at all and a line feed stands before the status, yet the status at the end
  // is still found.
  row("CloudFlare edge error page", "CloudFlare", "<html><h1>502 Bad Gateway</h1></html>\n 502",
      Verdict::RetryLater, "502",
      "CloudFlare answered \"502\". The provider has a problem on its side. Please try again in "
      "30 minutes.");
  row("CloudFlare, no answer", "CloudFlare", "", Verdict::NoAnswer, "",
      "No answer came from api.cloudflare.com. Please check the connection to the internet "
      "and try again.");

  // Nothing came back.
  row("NoIp, white space only", "NoIp", " \t", Verdict::NoAnswer, "",
      "No answer came from dynupdate.no-ip.com. Please check the connection to the internet "
      "and try again.");
  // Without a provider there is no host to name, so the alert says that nothing was sent and does
  // not send the user to check the connection.
  row("no provider chosen", "Please select", "", Verdict::NoAnswer, "",
      "No update was sent: no provider is chosen.");
  // "good" means something only in a provider's own word list. Without one, the reply matches
  // nothing.
  row("unknown provider's reply", "Please select", "good", Verdict::Neither, "", credentials);
}

void RequestsTest::replies() {
  QFETCH(QString, provider);
  QFETCH(QString, reply);
  QFETCH(Verdict, verdict);
  QFETCH(QString, word);
  QFETCH(QString, alert);
  // The judgement alone is passed on: failure_text() builds the alert from the provider, the
  // verdict and the word, and returns an empty text for a success.
  const ReplyJudgement judgement = judge_reply(provider, reply);
  QCOMPARE(judgement.verdict, verdict);
  QCOMPARE(judgement.word, word);
  QCOMPARE(failure_text(provider, judgement), alert);
}

// The order of each list matters: a word that holds an earlier word of the same list
// (error-auth-suspend holds error-auth) must still be judged by itself. The agent's
// runner tests the words in the same order.
void RequestsTest::each_word_alone_is_judged_by_itself() {
  for (const char* provider : {"ChangeIP", "DNSMadeEasy", "DuckDNS", "Dyn", "EasyDNS", "FreeDNS",
                               "Google", "Hurricane Electric", "NoIp", "Strato"}) {
    // An empty list would let the loop below pass without testing a single word.
    QVERIFY2(!reply_words(provider).empty(), provider);
    // Each word is judged as if it were the entire reply. If an earlier word of the list matched
    // inside it, the judgement would carry that earlier word: "error-auth" instead of
    // "error-auth-suspend". A new word that contains a listed one must therefore be placed before
    // it.
    for (const ReplyWord& word : reply_words(provider))
      QVERIFY2(judge_reply(provider, word.word).word == QString::fromUtf8(word.word),
               qPrintable(QString("%1: %2").arg(provider, word.word)));
  }
}

// Together the rows set the rule for a whole word: a letter, digit or underscore directly before
// or after the match makes it part of a longer word, while spaces, hyphens and other punctuation
// do not. The match depends on case.
void RequestsTest::whole_words_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("word");
  QTest::addColumn<bool>("found");
  QTest::newRow("alone") << "OK"
                         << "OK" << true;
  QTest::newRow("before an address") << "good 203.0.113.7"
                                     << "good" << true;
  QTest::newRow("after punctuation") << "<b>NOERROR</b>"
                                     << "NOERROR" << true;
  QTest::newRow("inside a word") << "TOKEN"
                                 << "OK" << false;
  QTest::newRow("at the end of a word") << "BROKE OK"
                                        << "OK" << true;
  QTest::newRow("digit after") << "9110"
                               << "911" << false;
  QTest::newRow("underscore before") << "_abuse"
                                     << "abuse" << false;
  // Found on purpose, since a hyphen ends a word. This is why the order of the word lists matters
  // for replies such as this one.
  QTest::newRow("hyphen after") << "error-auth-voided"
                                << "error-auth" << true;
  QTest::newRow("word with a space") << "ILLEGAL INPUT"
                                     << "ILLEGAL INPUT" << true;
  // The first "good" is part of "goods" and does not count. The search has to go on after it
  // instead of giving up at the first occurrence.
  QTest::newRow("second occurrence") << "goods good"
                                     << "good" << true;
  QTest::newRow("other case") << "Good"
                              << "good" << false;
}

void RequestsTest::whole_words() {
  QFETCH(QString, text);
  QFETCH(QString, word);
  QFETCH(bool, found);
  QCOMPARE(holds_whole_word(text, word), found);
}

// Each sentence is its own key, translated before the reply word or host goes in.
void RequestsTest::alert_sentences_are_translated_one_by_one() {
  // Puts brackets around each text it is asked to translate, which makes the limits of the
  // translation keys visible in the result.
  const Translate marked = [](const char* english) {
    return "[" + QString::fromUtf8(english) + "]";
  };
  // Three pairs of brackets mean three separate keys. The spaces between them lie outside, so the
  // sentences are joined after translation and each can be reused in other alerts.
  QCOMPARE(failure_text("Dyn", judge_reply("Dyn", "911"), marked),
           QString("[Dyn answered \"911\".] [The provider has a problem on its side.] "
                   "[Please try again in 30 minutes.]"));
  // Unlike the alert above, this text is a single key although it holds two sentences, and the
  // host appears inside it.
  QCOMPARE(failure_text("NoIp", judge_reply("NoIp", ""), marked),
           QString("[No answer came from dynupdate.no-ip.com. Please check the connection to "
                   "the internet and try again.]"));
}

void RequestsTest::google_notice() {
  QCOMPARE(QString(provider_notice("Google")),
           QString("Google Domains ended dynamic DNS on 22 January 2024. Updates for Google "
                   "will fail; please move the hostname to another provider."));
  // Qt treats a null and an empty QString as equal, so the notice may be either for a provider
  // that has nothing to announce.
  QCOMPARE(QString(provider_notice("Dyn")), QString());
  QCOMPARE(QString(provider_notice("Please select")), QString());
}

// Creates a core application without a GUI, so the tests need no display but still have the event
// loop that the command runner and the local provider depend on. The include below is needed
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RequestsTest)
#include "tst_requests.moc"
