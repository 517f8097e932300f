// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The address-family pop-up: which records each provider can keep, what is stored, the
// IPv6 row, and what an update with IPv6 runs and says.
#include <QTest>

#include "alert_recorder.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

// The commands written out below spell this host and both addresses as literals, so a change to
// one of these three constants has to be repeated there or the scripted replies no longer match
// what the window runs.
const QString kHost = QStringLiteral("home.example.net");
const QString kAddress = QStringLiteral("203.0.113.7");
// Shares its first four groups with the address the tests let curl -6 report,
// 2001:db8:0:1:a1b2:c3d4:e5f6:789, and differs in the last four. A test can so tell whether the
// stable address was sent or the one seen from outside.
const QString kStable = QStringLiteral("2001:db8:0:1::5");

// What the window runs, written out: curl -6 to the what-is-my-IP service, dig for the
// AAAA record, and DuckDNS's request for both records with the addresses set before it.
const QString kConfirm =
    "curl -6 -s -g --connect-timeout 10 --max-time 30 --user-agent "
    "'Quorbit/1.0.0 quorbit@velmora.de' 'https://ifconfig.me/ip'";
// Spelled out here, while the A lookup in the tests comes from dns_check_line(): a changed dig
// command for AAAA shows up as a mismatch in the list of commands run.
const QString kAaaaCheck = "check=$( dig +short -t AAAA -q 'home.example.net' ); echo \"$check\"";
const QString kDuckBoth =
    "curl -s -g --connect-timeout 10 --max-time 30 --user-agent "
    "'Quorbit/1.0.0 quorbit@velmora.de' --config - <<< 'url = "
    "\"https://www.duckdns.org/update?domains=home.example.net&token=pw&ip='\"${QUORBIT_IPV4//"
    "[!0123456789.]/}\"'&ipv6='\"${QUORBIT_IPV6//[!0123456789abcdefABCDEF:.]/}\"'\"'";
// Part of the command's text, since replies are looked up by the whole line. The newline at the
// end matters: without it the assignments that follow would belong to the shell comment and never
// run.
const QString kAddressesNote =
    "# shellcheck disable=SC2034  # a line for one address family reads one of them\n";
// The semicolon ends the assignments before curl's command starts. Written as a prefix of that
// command they would come too late, because bash expands ${QUORBIT_IPV4...} in the here-string
// before such a prefix takes effect.
const QString kDuckBothRun =
    kAddressesNote + "QUORBIT_IPV4='203.0.113.7' QUORBIT_IPV6='2001:db8:0:1::5'; " + kDuckBoth;
// With IPv6 alone the address travels in DuckDNS's ip parameter: the replacement cuts the IPv4
// expansion and the name ipv6, leaving "&ip=" directly before the IPv6 expansion. It works on a
// copy because replace() changes the string in place. If the text to replace stops matching
// kDuckBoth, nothing is cut and the expected line still names both.
const QString kDuckIpv6Run =
    kAddressesNote + "QUORBIT_IPV4='' QUORBIT_IPV6='2001:db8:0:1::5'; " +
    QString(kDuckBoth).replace("&ip='\"${QUORBIT_IPV4//[!0123456789.]/}\"'&ipv6=", "&ip=");

// Keeps the pop-up's order, so comparing the result with a list checks the order of the choices as
// well as their titles.
QStringList items(const QComboBox* selector) {
  QStringList titles;
  for (int i = 0; i < selector->count(); ++i) titles << selector->itemText(i);
  return titles;
}

// setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by the user,
// so the signal is emitted by hand after the index is set. A title that is not offered fails the
// test, but QVERIFY2 returns from this helper alone and the caller runs on.
void choose(QComboBox* selector, const QString& title) {
  const int index = selector->findText(title);
  QVERIFY2(index >= 0, qPrintable(title));
  selector->setCurrentIndex(index);
  emit selector->activated(index);
}

}  // namespace

// Lets an optional address be a column of a data table, as in nothing_is_sent_without_ipv6_data().
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

class AddressFamilyTests : public QObject {
  Q_OBJECT
 public:
  // QTEST_MAIN calls this before it creates the application object, so the isolation is in place
  // before the application or a controller can look at the user's own settings.
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase() { set_secure_store(&store_); }
  void init();
  void choices_per_provider_data();
  void choices_per_provider();
  void choice_is_stored_and_read_back();
  void update_with_both_sends_both_addresses();
  void update_with_ipv6_alone_fetches_no_ipv4_address();
  void address_field_shows_what_the_update_found_data();
  void address_field_shows_what_the_update_found();
  void nothing_is_sent_without_ipv6_data();
  void nothing_is_sent_without_ipv6();
  void record_light_names_the_wrong_record_data();
  void record_light_names_the_wrong_record();

 private:
  // A controller for DuckDNS with the form filled and the stable address `stable`.
  std::unique_ptr<ViewController> duckdns(std::unique_ptr<ScriptedRunner> runner,
                                          std::optional<QString> stable = kStable);
  // Handed over as a plain pointer in initTestCase(), so it has to outlive the controllers; as a
  // member it lasts through all the test functions.
  MemorySecureStore store_;
};

// Runs before every test function and every data row. A missing address family is what
// choice_is_stored_and_read_back() starts from, and a script left by an earlier update would break
// the check in nothing_is_sent_without_ipv6() that none exists.
void AddressFamilyTests::init() {
  Defaults::standard().remove(keys::address_family);
  Defaults::standard().remove(keys::company);
  QFile::remove(HostProfile::current().agent_script_path());
}

// Takes over the runner, so a test that wants to script replies later or read the commands run
// takes its raw pointer before the move and uses it while the controller lives. The provider is
// stored before the controller is built, and the form is filled after the layout.
std::unique_ptr<ViewController> AddressFamilyTests::duckdns(std::unique_ptr<ScriptedRunner> runner,
                                                            std::optional<QString> stable) {
  Defaults::standard().set_string(keys::company, "DuckDNS");
  auto controller = std::make_unique<ViewController>(std::move(runner));
  // The lambda holds its own copy, since it is called during an update, long after this parameter
  // is gone. An empty optional stands for a computer without a stable address.
  controller->set_ipv6_finder([stable] { return stable; });
  controller->layout_for_company("DuckDNS");
  const auto& ui = controller->outlets();
  ui.hostname_field->setText(kHost);
  ui.password_field->setText("pw");
  return controller;
}

// Only the providers whose documentation shows an AAAA update offer IPv6; the others say why.
void AddressFamilyTests::choices_per_provider_data() {
  QTest::addColumn<QString>("company");
  QTest::addColumn<QStringList>("offered");
  QTest::addColumn<QString>("note");
  const QStringList all{"IPv4", "IPv6", "IPv4 + IPv6"};
  const QString none =
      "This provider documents no way to update an IPv6 (AAAA) record, so only the IPv4 "
      "address is kept.";
  // The provider's name serves both as the row's name and as the value of its first column.
  for (const char* company : {"CloudFlare", "DuckDNS", "Hurricane Electric", "NoIp", "Strato"})
    QTest::newRow(company) << company << all << "";
  for (const char* company : {"ChangeIP", "DNSMadeEasy", "Dyn", "EasyDNS", "FreeDNS", "Google"})
    QTest::newRow(company) << company << QStringList{"IPv4"} << none;
  // Offers IPv4 alone like the group above but expects no note, so the note cannot simply follow
  // from the number of choices.
  QTest::newRow("placeholder") << "Please select" << QStringList{"IPv4"} << "";
}

void AddressFamilyTests::choices_per_provider() {
  QFETCH(QString, company);
  QFETCH(QStringList, offered);
  QFETCH(QString, note);
  // One stored value serves both kinds of provider: the last title offered is "IPv4 + IPv6" where
  // IPv6 can be kept and "IPv4" where it cannot, which is what the pop-up has to show.
  Defaults::standard().set_string(keys::address_family, "IPv4 + IPv6");
  ViewController controller(std::make_unique<ScriptedRunner>());
  controller.layout_for_company(company);
  const auto& ui = controller.outlets();
  QCOMPARE(items(ui.address_family_selector), offered);
  QCOMPARE(ui.address_family_note->text(), note);
  // isVisibleTo() asks whether the label would show if the view did. The view is never shown here,
  // so isVisible() would be false for every row.
  QCOMPARE(ui.address_family_note->isVisibleTo(controller.view()), !note.isEmpty());
  // The stored choice where the provider offers it, IPv4 where it does not.
  QCOMPARE(ui.address_family_selector->currentText(), offered.last());
  QCOMPARE(ui.real_ipv6->isVisibleTo(controller.view()), offered.size() > 1);
}

// Existing preferences have no choice: they read as IPv4. A choice is stored as the pop-up's
// title and outlives a provider that offers IPv4 only.
void AddressFamilyTests::choice_is_stored_and_read_back() {
  {
    // Lives in its own block so that it is gone before the second controller is built; what that
    // one shows then has to come from the preferences.
    ViewController controller(std::make_unique<ScriptedRunner>());
    controller.layout_for_company("DuckDNS");
    const auto& ui = controller.outlets();
    QCOMPARE(ui.address_family_selector->currentText(), QString("IPv4"));
    QVERIFY(!ui.real_ipv6->isVisibleTo(controller.view()));
    QVERIFY(!ui.real_ipv6_lable->isVisibleTo(controller.view()));

    choose(ui.address_family_selector, "IPv4 + IPv6");
    QCOMPARE(Defaults::standard().string(keys::address_family),
             std::optional<QString>("IPv4 + IPv6"));
    QVERIFY(ui.real_ipv6->isVisibleTo(controller.view()));
    QCOMPARE(ui.real_ipv6_lable->text(), QString("Stable IPv6 address"));

    // Dyn offers IPv4 alone, so the pop-up falls back. The stored title must stay "IPv4 + IPv6": a
    // fallback made by the layout is no choice of the user's and must not be written.
    controller.layout_for_company("Dyn");
    QCOMPARE(ui.address_family_selector->currentText(), QString("IPv4"));
    QVERIFY(!ui.real_ipv6->isVisibleTo(controller.view()));
    QCOMPARE(Defaults::standard().string(keys::address_family),
             std::optional<QString>("IPv4 + IPv6"));
  }
  ViewController again(std::make_unique<ScriptedRunner>());
  again.layout_for_company("Strato");
  QCOMPARE(again.outlets().address_family_selector->currentText(), QString("IPv4 + IPv6"));
}

// Both: the IPv4 address from the sources, the stable IPv6 address, IPv6 confirmed, then one
// DuckDNS request naming both; the agent script carries the mark and the line.
void AddressFamilyTests::update_with_both_sends_both_addresses() {
  Defaults::standard().set_string(keys::address_family, "IPv4 + IPv6");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  // An answer over IPv6 that is not the stable address. It counts as proof that IPv6 reaches out
  // and is not itself sent: the request and the field both carry kStable.
  commands->outputs.insert(kConfirm, "2001:db8:0:1:a1b2:c3d4:e5f6:789\n");
  commands->outputs.insert(kDuckBothRun, "OK\n");
  AlertRecorder alerts;
  const auto controller = duckdns(std::move(runner));
  const auto& ui = controller->outlets();

  QCoro::waitFor(controller->update());

  // Compares the order too: the address fetch, the confirmation, the one request. No DNS lookup
  // follows, because the reply "OK" is enough to judge the update.
  QCOMPARE(commands->ran, QStringList({public_address_fetch_line(), kConfirm, kDuckBothRun}));
  QCOMPARE(ui.real_ipv6->text(), kStable);
  QCOMPARE(ui.status_dot->property("light").toString(), QStringLiteral("NSStatusAvailable"));
  QCOMPARE(ui.status_dot->toolTip(),
           QString("The A record points at 203.0.113.7 and the AAAA record at 2001:db8:0:1::5"));
  QVERIFY(alerts.shown.isEmpty());
  // The script holds the mark and the bare request with its variables, without the assignments
  // that kDuckBothRun puts before it, so no address is fixed in it.
  QCOMPARE(test_env::read_file(HostProfile::current().agent_script_path()),
           ("# addresses: both\n" + kDuckBoth).toUtf8());
}

// The reply is "KO", so this test covers a refusal as well: the red light and one alert come from
// the reply, with no lookup after it.
void AddressFamilyTests::update_with_ipv6_alone_fetches_no_ipv4_address() {
  Defaults::standard().set_string(keys::address_family, "IPv6");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(kConfirm, "2001:db8:0:1:a1b2:c3d4:e5f6:789\n");
  commands->outputs.insert(kDuckIpv6Run, "KO\n");
  AlertRecorder alerts;
  const auto controller = duckdns(std::move(runner));

  QCoro::waitFor(controller->update());

  QCOMPARE(commands->ran, QStringList({kConfirm, kDuckIpv6Run}));
  QCOMPARE(controller->outlets().status_dot->property("light").toString(),
           QStringLiteral("NSStatusUnavailable"));
  QCOMPARE(alerts.shown.size(), 1);
}

// The launch found one address; the update fetches again and finds another, or none. The
// address field shows what the update found, beside the status text that names it; an update
// of the AAAA record alone fetches no IPv4 address and leaves the field as it was.
void AddressFamilyTests::address_field_shows_what_the_update_found_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<QString>("fetched");  // what the update's fetch trusts; "" : nothing
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("status");  // the status text after the time
  QTest::newRow("IPv4, a new address") << "IPv4"
                                       << "198.51.100.23"
                                       << "198.51.100.23"
                                       << ": 198.51.100.23";
  QTest::newRow("IPv4, no address came") << "IPv4"
                                         << ""
                                         << ""
                                         << ": no public address";
  QTest::newRow("both, a new address") << "IPv4 + IPv6"
                                       << "198.51.100.23"
                                       << "198.51.100.23"
                                       << ": 198.51.100.23, 2001:db8:0:1::5";
  QTest::newRow("IPv6 alone") << "IPv6"
                              << "198.51.100.23" << kAddress << ": 2001:db8:0:1::5";
}

// Two steps on one controller: the status check fills the field with kAddress, then the fetch line
// gets another answer and the update runs. The DuckDNS request has no scripted reply, and the
// light and the alerts are left unchecked.
void AddressFamilyTests::address_field_shows_what_the_update_found() {
  QFETCH(QString, family);
  QFETCH(QString, fetched);
  QFETCH(QString, shown);
  QFETCH(QString, status);
  Defaults::standard().set_string(keys::address_family, family);
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  commands->outputs.insert(kConfirm, "2001:db8:0:1:a1b2:c3d4:e5f6:789\n");
  AlertRecorder alerts;
  const auto controller = duckdns(std::move(runner));
  const auto& ui = controller->outlets();
  QCoro::waitFor(controller->check_status());
  QCOMPARE(ui.real_ip->text(), kAddress);

  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(fetched));
  QCoro::waitFor(controller->update());

  QCOMPARE(ui.real_ip->text(), shown);
  if (shown.isEmpty()) QCOMPARE(ui.real_ip->placeholderText(), QString("Not available"));
  QVERIFY2(ui.status_text->text().contains(status), qPrintable(ui.status_text->text()));
}

// Without a stable address, or without IPv6 reaching out, nothing is sent and no script is
// written: the AAAA record stays as it is, and the alert says why.
void AddressFamilyTests::nothing_is_sent_without_ipv6_data() {
  QTest::addColumn<std::optional<QString>>("stable");
  QTest::addColumn<QString>("seen_over_ipv6");
  QTest::addColumn<QStringList>("ran");
  QTest::addColumn<QString>("alert");
  const QString unreachable =
      "IPv6 does not reach the internet from this computer (nothing came back over IPv6), so "
      "nothing was sent and the AAAA record was left as it is.";
  // The confirmation has an answer ready but is not expected among the commands: without a stable
  // address the update ends before it asks.
  QTest::newRow("no stable address")
      << std::optional<QString>() << "2001:db8:0:1:a1b2:c3d4:e5f6:789\n"
      << QStringList{public_address_fetch_line()}
      << "This computer has no stable global IPv6 address on the interface of its default IPv6 "
         "route, so nothing was sent and the AAAA record was left as it is.";
  QTest::newRow("nothing came back over IPv6")
      << std::optional<QString>(kStable) << "" << QStringList{public_address_fetch_line(), kConfirm}
      << unreachable;
  // Something came back, but an IPv4 address does not prove that IPv6 works, so it ends like an
  // empty answer, with the same alert.
  QTest::newRow("an IPv4 answer over IPv6")
      << std::optional<QString>(kStable) << "203.0.113.7\n"
      << QStringList{public_address_fetch_line(), kConfirm} << unreachable;
}

void AddressFamilyTests::nothing_is_sent_without_ipv6() {
  QFETCH(std::optional<QString>, stable);
  QFETCH(QString, seen_over_ipv6);
  QFETCH(QStringList, ran);
  QFETCH(QString, alert);
  Defaults::standard().set_string(keys::address_family, "IPv4 + IPv6");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  commands->outputs.insert(kConfirm, seen_over_ipv6);
  AlertRecorder alerts;
  const auto controller = duckdns(std::move(runner), stable);

  QCoro::waitFor(controller->update());

  QCOMPARE(commands->ran, ran);
  QVERIFY(!QFile::exists(HostProfile::current().agent_script_path()));
  // Has to come before first(), which must not be called on an empty list; a failed QCOMPARE
  // leaves the function here.
  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown.first().informative, alert);
}

// A reply the table cannot judge falls back on DNS: both records are looked up, and the
// light's words say which one does not point here.
void AddressFamilyTests::record_light_names_the_wrong_record_data() {
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("aaaa");
  QTest::addColumn<bool>("green");
  QTest::addColumn<QString>("words");
  // The AAAA reply is kStable in capitals and with its zeros written out. The row holds only if
  // addresses are compared, not their text.
  QTest::newRow("both hold") << kAddress + "\n"
                             << "2001:DB8:0:1:0:0:0:5\n"
                             << true
                             << "The A record points at 203.0.113.7 and the AAAA record at "
                                "2001:db8:0:1::5";
  QTest::newRow("AAAA wrong")
      << kAddress + "\n"
      << "2001:db8:0:1::6\n"
      << false
      << "The AAAA record does not point at this machine's stable IPv6 address; the A record "
         "does";
  QTest::newRow("A wrong") << "198.51.100.1\n"
                           << kStable + "\n"
                           << false
                           << "The A record does not point at this machine's address; the AAAA "
                              "record does";
  // One of the two addresses is right, and the record still counts as wrong: a visitor could be
  // sent to the other one.
  QTest::newRow("AAAA holds a second address too")
      << kAddress + "\n"
      << kStable + "\n2001:db8::9\n"
      << false
      << "The AAAA record does not point at this machine's stable IPv6 address; the A record "
         "does";
  QTest::newRow("neither") << "\n"
                           << "\n"
                           << false
                           << "Neither the A record nor the AAAA record points at this machine";
}

void AddressFamilyTests::record_light_names_the_wrong_record() {
  QFETCH(QString, a);
  QFETCH(QString, aaaa);
  QFETCH(bool, green);
  QFETCH(QString, words);
  Defaults::standard().set_string(keys::address_family, "IPv4 + IPv6");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  commands->outputs.insert(kConfirm, "2001:db8:0:1:a1b2:c3d4:e5f6:789\n");
  // Neither of the replies used above, so the reply settles nothing and the two lookups at the end
  // of the expected list have to run, A first and AAAA second.
  commands->outputs.insert(kDuckBothRun, "nothing the table knows\n");
  commands->outputs.insert(dns_check_line(kHost), a);
  commands->outputs.insert(kAaaaCheck, aaaa);
  AlertRecorder alerts;
  const auto controller = duckdns(std::move(runner));

  QCoro::waitFor(controller->update());

  QCOMPARE(commands->ran, QStringList({public_address_fetch_line(), kConfirm, kDuckBothRun,
                                       dns_check_line(kHost), kAaaaCheck}));
  const auto& ui = controller->outlets();
  QCOMPARE(ui.status_dot->property("light").toString(),
           green ? QStringLiteral("NSStatusAvailable") : QStringLiteral("NSStatusUnavailable"));
  QCOMPARE(ui.status_dot->toolTip(), words);
}

QTEST_MAIN(AddressFamilyTests)
#include "address_family_tests.moc"
