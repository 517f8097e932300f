// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's form: loading, the layout per provider, provider selection, the
// sign-up button and the password field.
#include <QApplication>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "agent/agent_lines.h"
#include "alert_recorder.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "providers/provider.h"
#include "providers/update_command.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

const QString kAddress = QStringLiteral("203.0.113.7");

// Records the pages the sign-up button asks the browser to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Kept in call order and compared as a whole list, so a page opened twice fails the test just as
  // a wrong page does.
  QList<QUrl> opened;
 public slots:
  // QDesktopServices finds this slot by its name at run time, through the string given to
  // setUrlHandler(). A rename here still compiles, but the pages are then no longer recorded.
  void open(const QUrl& url) { opened << url; }
};

// Removes the keys instead of writing empty texts, because the tests tell a missing value from an
// empty one. A setting that is not in this list keeps its value into the next test.
void clear_settings() {
  Defaults& defaults = Defaults::standard();
  for (const QString& key : {keys::company, keys::hostname, keys::login, keys::password,
                             keys::optional, keys::interval, keys::hostname_tools, keys::supress})
    defaults.remove(key);
}

// A runner that answers the three probes: the address fetch, the DNS check for the
// hostname and the agent check.
std::unique_ptr<ScriptedRunner> probe_runner(const QString& hostname, const QString& fetched,
                                             const QString& dns, const QString& agent) {
  // The runner looks its answers up by the command line, so each line is built with the same
  // function the expectations use. A different hostname in the window gives a different DNS line,
  // which has no answer here.
  auto runner = std::make_unique<ScriptedRunner>();
  runner->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(fetched));
  runner->outputs.insert(dns_check_line(hostname), dns);
  runner->outputs.insert(agent_check_line(HostProfile::current()), agent);
  return runner;
}

// The window's launch: its stored state at once, then the password and the probes.
void load(ViewController& controller) {
  // viewDidLoad() comes first, as the probes of viewDidAppear() read fields it has filled.
  // waitFor() runs the event loop until the probes are done, so callers can check the lights
  // straight away. The password may still be outstanding then:
  // store_answers_after_the_window_went() gets past this call with the store locked.
  controller.viewDidLoad();
  QCoro::waitFor(controller.viewDidAppear());
}

// Picks an entry as a user would. setCurrentIndex() alone does not emit activated(), which Qt
// keeps for user action, so the signal is sent by hand after the index has changed.
void choose(QComboBox* selector, const QString& title) {
  const int index = selector->findText(title);
  // findText() gives -1 for a title that is not in the list, and setCurrentIndex(-1) would clear
  // the selection instead of choosing anything.
  QVERIFY(index >= 0);
  selector->setCurrentIndex(index);
  emit selector->activated(index);
}

}  // namespace

// Each test builds its own ViewController over a ScriptedRunner, which records command lines and
// gives prepared answers. The settings and the secure store outlive a single test, so init()
// empties them. Some tests call one controller method directly, others go through load() for the
// whole launch.
class MainWindowTests : public QObject {
  Q_OBJECT
 public:
  // QTEST_MAIN calls this before it constructs the application object, so the isolated environment
  // is in place before Qt or a test looks at it.
  static void initMain() { test_env::isolate(); }

 private slots:
  // The app gets a pointer to the member, which lives as long as the test object and so outlasts
  // the controllers the tests create.
  void initTestCase() { set_secure_store(&store_); }
  // Qt Test runs this before each test function and again before each data row, so rows cannot see
  // each other's settings. The store's locked flag is not reset here: the one test that sets it
  // calls unlock() itself.
  void init() {
    clear_settings();
    store_.items.clear();
    store_.available = true;
    // A failed check returns from german_labels_except_token() before its own clean-up, and the
    // German texts would then break the label checks of later tests.
    remove_translations();
  }

  void layout_per_provider_data();
  void layout_per_provider();
  void hurricane_after_duckdns_keeps_account_label();
  void hurricane_after_load_keeps_interface_label();
  void optional_value_survives_other_providers();
  void dns_made_easy_without_optional_stores_empty_text();
  void german_labels_except_token();

  void first_launch();
  void launch_with_hurricane_then_pick_dyn_or_placeholder();
  void launch_without_network_shows_no_address_data();
  void launch_without_network_shows_no_address();
  void status_lights_data();
  void status_lights();
  void address_note_data();
  void address_note();
  void launch_without_hostname_checks_no_record();

  void sign_up_page_data();
  void sign_up_page();

  void closing_during_a_command_stops_it();
  void password_edit_is_stored_in_secure_store();
  void refused_password_is_reported_once();
  void store_answers_after_the_window_went();
  void unread_password_is_not_overwritten_at_quit();

 private:
  // Stands in for the system's secret store. Tests change its items and flags directly to play a
  // store that is empty, refuses or answers late.
  MemorySecureStore store_;
};

// A disabled field is expected to show "Not available" in place of the stored value. Among the
// providers only Hurricane Electric disables the login, and only CloudFlare and DNSMadeEasy enable
// the optional field.
void MainWindowTests::layout_per_provider_data() {
  QTest::addColumn<QString>("company");
  QTest::addColumn<QString>("logo");
  QTest::addColumn<bool>("login_enabled");
  QTest::addColumn<QString>("login_text");
  QTest::addColumn<QString>("login_label");
  QTest::addColumn<QString>("password_label");
  QTest::addColumn<bool>("optional_enabled");
  QTest::addColumn<QString>("optional_text");
  QTest::addColumn<QString>("optional_label");

  // Stored: login "alice", optional "zone-7". The interface file starts with "Username",
  // "Password", "Optional", the app logo and every field editable.
  const QString na = QStringLiteral("Not available");
  QTest::newRow("ChangeIP") << "ChangeIP"
                            << "changeip_logo" << true << "alice"
                            << "Username"
                            << "Password" << false << na << "Optional";
  QTest::newRow("CloudFlare") << "CloudFlare"
                              << "cloudflare_logo" << true << "alice"
                              << "E-mail address (global API key only)"
                              << "API token or global API key" << true << "zone-7"
                              << "Root domain (of the hostname)";
  QTest::newRow("DNSMadeEasy") << "DNSMadeEasy"
                               << "dnsmadeeasy_logo" << true << "alice"
                               << "Username"
                               << "Password" << true << "zone-7"
                               << "Dynamic DNS ID";
  QTest::newRow("DuckDNS") << "DuckDNS"
                           << "duckdns_logo" << true << "alice"
                           << "Account"
                           << "Token" << false << na << "Optional";
  QTest::newRow("Dyn") << "Dyn"
                       << "dyn_logo" << true << "alice"
                       << "Username"
                       << "Password" << false << na << "Optional";
  QTest::newRow("EasyDNS") << "EasyDNS"
                           << "easydns_logo" << true << "alice"
                           << "Username"
                           << "Password" << false << na << "Optional";
  QTest::newRow("FreeDNS") << "FreeDNS"
                           << "freedns_logo" << true << "alice"
                           << "Username"
                           << "Password" << false << na << "Optional";
  QTest::newRow("Google") << "Google"
                          << "google_logo" << true << "alice"
                          << "Username"
                          << "Password" << false << na << "Optional";
  // The login label is still the interface file's "Username", because this layout disables the
  // field without renaming it. hurricane_after_duckdns_keeps_account_label() shows the same rule
  // from another starting point.
  QTest::newRow("Hurricane Electric") << "Hurricane Electric"
                                      << "hurricane_logo" << false << na << "Username"
                                      << "Dynamic DNS key of hostname" << false << na << "Optional";
  QTest::newRow("NoIp") << "NoIp"
                        << "noip_logo" << true << "alice"
                        << "Username"
                        << "Password" << false << na << "Optional";
  QTest::newRow("Strato") << "Strato"
                          << "strato_logo" << true << "alice"
                          << "Any hostname from your account"
                          << "Master password" << false << na << "Optional";
  // Names are matched exactly: "changeip" differs in case and "ChangeIP " by a trailing blank, so
  // neither is a provider. Such a name leaves the labels, logo and enabled fields as they were,
  // while the stored login and optional value are still shown.
  for (const char* other : {"changeip", "ChangeIP ", "Please select", "Bitte wählen", ""})
    QTest::newRow(qPrintable(QStringLiteral("no provider '%1'").arg(QString::fromUtf8(other))))
        << QString::fromUtf8(other) << "AppLogo" << true << "alice"
        << "Username"
        << "Password" << true << "zone-7"
        << "Optional";
}

// The stored values are written before the controller exists, and each row gets a new controller.
// That matters because a layout changes only part of the form, so an earlier row's labels could
// otherwise show through.
void MainWindowTests::layout_per_provider() {
  QFETCH(QString, company);
  Defaults::standard().set_string(keys::login, "alice");
  Defaults::standard().set_string(keys::optional, "zone-7");
  ViewController controller(std::make_unique<ScriptedRunner>());
  const auto& ui = controller.outlets();

  // Called without viewDidLoad() or the probes, so the runner needs no answers and the result is
  // that of the layout alone.
  controller.layout_for_company(company);

  // QTEST() compares with the column of the given name in the current row, which is why only the
  // company is fetched above. The logo is checked through a property, as a pixmap does not tell
  // which image it came from.
  QTEST(ui.company_logo->property("imageName").toString(), "logo");
  QTEST(ui.login_field->isEnabled(), "login_enabled");
  QTEST(ui.login_field->text(), "login_text");
  QTEST(ui.login_lable->text(), "login_label");
  // No column is needed for this: the password field stays editable for each provider and for
  // names that are no provider.
  QVERIFY(ui.password_field->isEnabled());
  QTEST(ui.password_lable->text(), "password_label");
  QTEST(ui.optional_field->isEnabled(), "optional_enabled");
  QTEST(ui.optional_field->text(), "optional_text");
  QTEST(ui.optional_lable->text(), "optional_label");
  QCOMPARE(ui.hostname_lable->text(), QStringLiteral("Hostname"));
  // Texts the layout shows are never stored.
  QCOMPARE(Defaults::standard().string(keys::login), QStringLiteral("alice"));
  // In the ChangeIP row, for example, the field shows "Not available" while the setting must still
  // be "zone-7". Storing the shown text would lose the user's value on the first change of
  // provider.
  QCOMPARE(Defaults::standard().string(keys::optional), QStringLiteral("zone-7"));
}

// The result of a layout depends on the one before it. DuckDNS sets the login label to "Account",
// and Hurricane Electric then replaces the password label but leaves the login label alone.
void MainWindowTests::hurricane_after_duckdns_keeps_account_label() {
  ViewController controller(std::make_unique<ScriptedRunner>());
  controller.layout_for_company("DuckDNS");
  controller.layout_for_company("Hurricane Electric");
  const auto& ui = controller.outlets();
  QVERIFY(!ui.login_field->isEnabled());
  QCOMPARE(ui.login_field->text(), QStringLiteral("Not available"));
  QCOMPARE(ui.login_lable->text(), QStringLiteral("Account"));
  QCOMPARE(ui.password_lable->text(), QStringLiteral("Dynamic DNS key of hostname"));
}

// Counterpart of the test above: when Hurricane Electric is the stored provider at launch, no
// other layout has run, so the label is still "Username".
void MainWindowTests::hurricane_after_load_keeps_interface_label() {
  Defaults::standard().set_string(keys::company, "Hurricane Electric");
  ViewController controller(probe_runner("", kAddress, "", ""));
  load(controller);
  QCOMPARE(controller.outlets().login_lable->text(), QStringLiteral("Username"));
  QVERIFY(!controller.outlets().login_field->isEnabled());
}

// Goes from a provider that uses the optional value to one that does not and back. The field reads
// "example.org", "Not available", "example.org", which works only if the middle text never reaches
// the settings and the last layout reads them again.
void MainWindowTests::optional_value_survives_other_providers() {
  Defaults::standard().set_string(keys::optional, "example.org");
  ViewController controller(std::make_unique<ScriptedRunner>());
  const auto& ui = controller.outlets();
  controller.layout_for_company("CloudFlare");
  QCOMPARE(ui.optional_field->text(), QStringLiteral("example.org"));
  controller.layout_for_company("ChangeIP");
  QVERIFY(!ui.optional_field->isEnabled());
  QCOMPARE(ui.optional_field->text(), QStringLiteral("Not available"));
  QCOMPARE(Defaults::standard().string(keys::optional), QStringLiteral("example.org"));
  controller.layout_for_company("CloudFlare");
  QVERIFY(ui.optional_field->isEnabled());
  QCOMPARE(ui.optional_field->text(), QStringLiteral("example.org"));
}

void MainWindowTests::dns_made_easy_without_optional_stores_empty_text() {
  ViewController controller(std::make_unique<ScriptedRunner>());
  controller.layout_for_company("ChangeIP");  // leaves "Not available" in the field
  // True only while the key has no value at all. It shows that the ChangeIP layout stored nothing,
  // so the empty text found below comes from the DNSMadeEasy layout.
  QVERIFY(!Defaults::standard().string(keys::optional));
  controller.layout_for_company("DNSMadeEasy");
  // The key now exists with an empty text. The "Not available" left in the field by the previous
  // layout must not be taken for a value the user entered.
  QCOMPARE(Defaults::standard().string(keys::optional), QString(""));
  QCOMPARE(controller.outlets().optional_field->text(), QString());
}

void MainWindowTests::german_labels_except_token() {
  // Done before the controller is built, so that texts looked up during construction and during
  // the layouts are both German.
  QVERIFY(install_translations(QLocale(QLocale::German, QLocale::Germany)));
  ViewController controller(std::make_unique<ScriptedRunner>());
  const auto& ui = controller.outlets();
  controller.layout_for_company("DuckDNS");
  QCOMPARE(ui.login_lable->text(), QStringLiteral("Konto"));
  // "Token" reads the same in German, unlike the labels around it, so a check that expected each
  // label to change would be wrong here.
  QCOMPARE(ui.password_lable->text(), QStringLiteral("Token"));
  QCOMPARE(ui.optional_field->text(), QStringLiteral("Nicht verfügbar"));
  controller.layout_for_company("Strato");
  QCOMPARE(ui.password_lable->text(), QStringLiteral("Hauptpasswort"));
  QCOMPARE(ui.hostname_lable->text(), QStringLiteral("Hostname"));
  QCOMPARE(ui.interval_field->accessibleName(), QStringLiteral("Intervall (Minuten)"));
  remove_translations();
}

// With no settings and an empty store the form shows its defaults: empty fields, an interval of
// 60, the placeholder as provider and the interface file's own logo and labels.
void MainWindowTests::first_launch() {
  ViewController controller(probe_runner("", kAddress + "\n", "\n", "\n"));
  load(controller);
  const auto& ui = controller.outlets();
  QCOMPARE(ui.hostname_field->text(), QString());
  QCOMPARE(ui.login_field->text(), QString());
  QCOMPARE(ui.password_field->text(), QString());
  QCOMPARE(ui.optional_field->text(), QString());
  QCOMPARE(ui.interval_field->text(), QStringLiteral("60"));
  QCOMPARE(ui.company_selector->currentText(), QStringLiteral("Please select"));
  QCOMPARE(ui.company_logo->property("imageName").toString(), QStringLiteral("AppLogo"));
  QCOMPARE(ui.login_lable->text(), QStringLiteral("Username"));
  QCOMPARE(ui.real_ip->text(), kAddress);
  // The placeholder's title is then the company setting, so code that reads the setting must treat
  // this text as no provider, as layout_for_company() does.
  QCOMPARE(Defaults::standard().string(keys::company), QStringLiteral("Please select"));
  // Looking for a password that does not exist must not leave an entry in the plain settings
  // either.
  QVERIFY(!Defaults::standard().contains(keys::password));
}

void MainWindowTests::launch_with_hurricane_then_pick_dyn_or_placeholder() {
  Defaults::standard().set_string(keys::company, "Hurricane Electric");
  Defaults::standard().set_string(keys::login, "bob");
  Defaults::standard().set_string(keys::hostname, "home.example.net");
  ViewController controller(probe_runner("home.example.net", kAddress, kAddress, ""));
  load(controller);
  const auto& ui = controller.outlets();
  // The stored hostname is in its field before the probes read it.
  QCOMPARE(ui.status_dot->property("light").toString(), QStringLiteral("NSStatusAvailable"));
  QVERIFY(!ui.login_field->isEnabled());
  QCOMPARE(ui.login_field->text(), QStringLiteral("Not available"));
  // The field shows "Not available" at this point, but the login stays in the settings, which is
  // what lets the switch to Dyn below bring "bob" back.
  QCOMPARE(Defaults::standard().string(keys::login), QStringLiteral("bob"));

  choose(ui.company_selector, "Dyn");
  QCOMPARE(Defaults::standard().string(keys::company), QStringLiteral("Dyn"));
  QVERIFY(ui.login_field->isEnabled());
  QCOMPARE(ui.login_field->text(), QStringLiteral("bob"));
  QCOMPARE(ui.login_lable->text(), QStringLiteral("Username"));

  // The placeholder has no layout of its own. After Hurricane Electric the login field therefore
  // stays disabled and the password label stays as it was, and only the text goes back to the
  // stored "bob". In a new window the same placeholder leaves the field enabled.
  choose(ui.company_selector, "Hurricane Electric");
  choose(ui.company_selector, "Please select");
  QCOMPARE(ui.login_field->text(), QStringLiteral("bob"));
  QVERIFY(!ui.login_field->isEnabled());
  QCOMPARE(ui.password_lable->text(), QStringLiteral("Dynamic DNS key of hostname"));
}

// The printed lines are tab-separated. An answer line carries a source's number and its verdict,
// and the last line gives the result: "trusted" with the address and how many sources confirmed
// it, or "untrusted" with a reason.
void MainWindowTests::address_note_data() {
  QTest::addColumn<QString>("printed");    // what the address program printed
  QTest::addColumn<QString>("interface");  // the machine's one interface address
  QTest::addColumn<QString>("address");    // what the address field shows
  QTest::addColumn<QString>("note");       // under the address; "" for none
  QTest::addColumn<QString>("light");      // the record light's words
  // Source 2 answers before source 1 here, so the result must not depend on the order of the
  // answers.
  const QString agree =
      "asking\t1\nasking\t2\nanswer\t2\tusable\t31\t0\t203.0.113.7\n"
      "answer\t1\tusable\t48\t0\t203.0.113.7\ntrusted\t203.0.113.7\t2\n";
  // Of four sources only the third gives a usable address, so the closing count is 1 and the note
  // about a single source is due.
  const QString alone =
      "answer\t1\tno-answer\t40\t22\t\nanswer\t2\ttimed-out\t4500\t\t\n"
      "answer\t3\tusable\t48\t0\t203.0.113.7\nanswer\t4\tnot-an-address\t20\t0\t<html>\n"
      "trusted\t203.0.113.7\t1\n";
  const QString one_source =
      "Only one address source confirmed this address; the others did not answer in time or "
      "answered something unusable.";
  const QString shared =
      "This line shares its IPv4 address with other customers of the internet provider "
      "(carrier-grade NAT). The hostname can point here, but connections from outside will "
      "not arrive.";
  // Expected in each row, because the test's runner has no answer for the DNS check and so the
  // record never matches the address.
  const QString red = "The record does not point at this machine's address";

  QTest::newRow("two sources agree") << agree << "192.168.1.5"
                                     << "203.0.113.7"
                                     << "" << red;
  QTest::newRow("one source alone") << alone << "192.168.1.5"
                                    << "203.0.113.7" << one_source << red;
  // Disagreement leaves the address empty and explains why, while the next row, where nothing
  // answered, leaves it empty without a note.
  QTest::newRow("the sources disagree")
      << "answer\t1\tusable\t48\t0\t203.0.113.7\nanswer\t2\tusable\t40\t0\t198.51.100.2\n"
         "untrusted\tdisagree\n"
      << "192.168.1.5"
      << ""
      << "The address sources disagree, so no public address is trusted and nothing is "
         "compared or sent."
      << red;
  QTest::newRow("no source answered") << "untrusted\tnone\n"
                                      << "192.168.1.5"
                                      << ""
                                      << "" << red;
  QTest::newRow("an interface in 100.64.0.0/10") << agree << "100.100.7.9"
                                                 << "203.0.113.7" << shared << red + "\n" + shared;
  QTest::newRow("a source saw 100.64.0.0/10")
      << "answer\t1\tshared\t48\t0\t100.64.12.1\nanswer\t2\tusable\t31\t0\t203.0.113.7\n"
         "answer\t3\tusable\t31\t0\t203.0.113.7\ntrusted\t203.0.113.7\t2\n"
      << "192.168.1.5"
      << "203.0.113.7" << shared << red + "\n" + shared;
  // Both notes apply: they are joined by a blank, the single source first. The light repeats only
  // the one about the shared line.
  QTest::newRow("one source alone on a shared line")
      << alone << "100.64.0.2"
      << "203.0.113.7" << one_source + " " + shared << red + "\n" + shared;
  // Whatever a program printed, only a usable address is taken.
  QTest::newRow("a private address is never trusted") << "trusted\t192.168.1.2\t2\n"
                                                      << "192.168.1.5"
                                                      << ""
                                                      << "" << red;
}

void MainWindowTests::address_note() {
  QFETCH(QString, printed);
  QFETCH(QString, interface);
  QFETCH(QString, address);
  QFETCH(QString, note);
  QFETCH(QString, light);
  // Replaces the lookup of the machine's own addresses, so the row decides what the interface has
  // and not the computer running the test. The call returns the lookup used until now.
  const LocalAddresses none =
      replace_local_addresses([interface] { return QStringList{interface}; });
  // A failed QCOMPARE returns from the function at once. The guard puts the old lookup back on
  // that path too, so later tests do not see this row's address.
  const auto restore = qScopeGuard([none] { replace_local_addresses(none); });
  // A hostname to check: without one the light says that nothing was checked.
  Defaults::standard().set_string(keys::hostname, "home.example.org");
  // Built by hand instead of with probe_runner(), which would pass the text through
  // trusted_fetch(), while these rows supply the program's complete output.
  auto runner = std::make_unique<ScriptedRunner>();
  runner->outputs.insert(public_address_fetch_line(), printed);
  ViewController controller(std::move(runner));
  load(controller);
  const auto& ui = controller.outlets();

  QCOMPARE(ui.real_ip->text(), address);
  // isHidden() tells whether the label itself was hidden. isVisible() would be false for each row
  // here, since the window has not been shown yet.
  QCOMPARE(ui.address_note->isHidden(), note.isEmpty());
  QCOMPARE(ui.address_note->text(), note);
  // Whole, not cut after its first line: the window grew to give it its lines.
  controller.view()->show();
  // The label's final width and height exist only after the window has been laid out and shown, so
  // the height check has to wait for that.
  QVERIFY(QTest::qWaitForWindowExposed(controller.view()));
  const QLabel* shown = ui.address_note;
  // heightForWidth() gives the height the wrapped text needs at the label's present width. A
  // smaller label would cut the note off.
  QVERIFY2(shown->height() >= shown->heightForWidth(shown->width()),
           qPrintable(
               QString("%1 < %2").arg(shown->height()).arg(shown->heightForWidth(shown->width()))));
  // The note and the light's words are also set as accessible descriptions, so a screen reader
  // gets what others read on the screen or in the tooltip.
  QCOMPARE(ui.real_ip->accessibleDescription(), note);
  QCOMPARE(ui.status_dot->toolTip(), light);
  QCOMPARE(ui.status_dot->accessibleDescription(), light);
}

void MainWindowTests::launch_without_network_shows_no_address_data() {
  QTest::addColumn<QString>("agent");
  QTest::newRow("agent not loaded") << "\n";
  // The listing of a loaded agent is the last thing printed before the fetch; it must
  // not pass for the address.
  QTest::newRow("agent loaded") << "de.velmora.quorbit.timer de.velmora.quorbit.service\n";
}

// The fetch yields no address here. The field must then stay empty, whatever another command
// printed, and the light must be red.
void MainWindowTests::launch_without_network_shows_no_address() {
  QFETCH(QString, agent);
  Defaults::standard().set_string(keys::company, "NoIp");
  ViewController controller(probe_runner("", "", "\n", agent));
  load(controller);
  QCOMPARE(controller.outlets().real_ip->text(), QString());
  QCOMPARE(controller.outlets().status_dot->property("light").toString(),
           QStringLiteral("NSStatusUnavailable"));
}

void MainWindowTests::status_lights_data() {
  QTest::addColumn<QString>("fetched");
  QTest::addColumn<QString>("dns");
  QTest::addColumn<QString>("agent");
  QTest::addColumn<QString>("dns_light");
  QTest::addColumn<QString>("agent_light");
  QTest::addColumn<QString>("title");
  const QString green = QStringLiteral("NSStatusAvailable");
  const QString red = QStringLiteral("NSStatusUnavailable");
  QTest::newRow("resolves to the address, agent loaded") << kAddress + "\n"
                                                         << kAddress + "\n"
                                                         << "x de.velmora.quorbit.timer\n"
                                                         << green << green << "Uninstall daemon";
  QTest::newRow("another address, agent not loaded") << kAddress + "\n"
                                                     << "198.51.100.1\n"
                                                     << "\n"
                                                     << red << red << "Install daemon";
  QTest::newRow("two records, one of them the address") << kAddress + "\n"
                                                        << kAddress + "\n198.51.100.1\n"
                                                        << "\n"
                                                        << red << red << "Install daemon";
  QTest::newRow("does not resolve") << kAddress + "\n"
                                    << "\n"
                                    << "\n"
                                    << red << red << "Install daemon";
  // The listing only has to contain the label, so "de.velmora.quorbit-helper.timer" counts as
  // loaded too. The answers have no line ends here, which must make no difference.
  QTest::newRow("label merely contains the agent label")
      << kAddress << kAddress << "de.velmora.quorbit-helper.timer\n"
      << green << green << "Uninstall daemon";
  // The address and the DNS answer are both empty. Comparing them as plain texts would find them
  // equal, but two missing values must not give a green light.
  QTest::newRow("no network: no address and no answer") << ""
                                                        << "\n"
                                                        << "\n"
                                                        << red << red << "Install daemon";
}

void MainWindowTests::status_lights() {
  QFETCH(QString, fetched);
  QFETCH(QString, dns);
  QFETCH(QString, agent);
  // Blank, semicolon, dollar sign, parentheses and quote all mean something to a shell. The
  // prepared answer is stored under the line built from this exact text, so a green light requires
  // the window to pass the hostname on unchanged.
  const QString hostname = QStringLiteral("my host;$(id)'s");
  auto runner = probe_runner(hostname, fetched, dns, agent);
  // The controller takes ownership of the runner in the next line. This pointer stays usable for
  // reading the recorded commands as long as the controller lives.
  ScriptedRunner* probes = runner.get();
  ViewController controller(std::move(runner));
  // The hostname is only typed into the field, as init() has cleared the setting, so
  // check_status() has to read the field.
  controller.outlets().hostname_field->setText(hostname);

  QCoro::waitFor(controller.check_status());

  const auto& ui = controller.outlets();
  QTEST(ui.status_dot->property("light").toString(), "dns_light");
  QTEST(ui.daemon_dot->property("light").toString(), "agent_light");
  QTEST(ui.daemon_button->text(), "title");
  // Compared in order and in full, so an additional command or a changed order fails as well.
  QStringList checks = {public_address_fetch_line(), dns_check_line(hostname),
                        agent_check_line(HostProfile::current())};
  // An installed agent: whether its watcher runs.
  if (ui.daemon_dot->property("light").toString() == "NSStatusAvailable")
    checks << "systemctl --user is-active de.velmora.quorbit-watcher.service";
  QCOMPARE(probes->ran, checks);
}

// With no hostname there is no record to look up: dig is not run with an empty name, and
// the light says why it is red.
void MainWindowTests::launch_without_hostname_checks_no_record() {
  Defaults::standard().set_string(keys::company, "NoIp");
  Defaults::standard().set_string(keys::hostname, "");
  // The DNS answer for the empty name is the right address on purpose: a lookup that ran after all
  // would turn the light green and show the mistake.
  auto runner = probe_runner("", kAddress + "\n", kAddress + "\n", "\n");
  ScriptedRunner* probes = runner.get();
  ViewController controller(std::move(runner));
  load(controller);

  QCOMPARE(probes->ran,
           QStringList({public_address_fetch_line(), agent_check_line(HostProfile::current())}));
  const QLabel* light = controller.outlets().status_dot;
  QCOMPARE(light->property("light").toString(), QStringLiteral("NSStatusUnavailable"));
  QCOMPARE(light->toolTip(), QStringLiteral("No hostname is entered, so no record was checked"));
  QCOMPARE(light->accessibleDescription(), light->toolTip());
}

void MainWindowTests::sign_up_page_data() {
  QTest::addColumn<QString>("company");
  QTest::addColumn<QString>("page");
  // The rows come from the provider table itself, so a new provider is covered without a change
  // here. One without a sign-up page has a null pointer there, which becomes an empty text and
  // means that no page may open.
  for (const Provider& provider : providers())
    QTest::newRow(provider.identifier)
        << QString::fromUtf8(provider.identifier)
        << (provider.form.signup_page ? QString::fromUtf8(provider.form.signup_page) : QString());
  QTest::newRow("placeholder") << "Please select" << QString();
  QTest::newRow("wrong case") << "changeip" << QString();
}

void MainWindowTests::sign_up_page() {
  QFETCH(QString, company);
  QFETCH(QString, page);
  UrlRecorder browser;
  // From here on Qt hands https addresses to the recorder, so no real browser starts.
  QDesktopServices::setUrlHandler("https", &browser, "open");
  Defaults::standard().set_string(keys::company, company);
  ViewController controller(std::make_unique<ScriptedRunner>());
  // The window was not loaded, so the company has to come from the settings and not from a choice
  // in the selector.
  controller.create_account();
  // Taken back before the first check, because a failed check returns and destroys the recorder
  // while Qt would still have it as the handler.
  QDesktopServices::unsetUrlHandler("https");
  if (page.isEmpty()) {
    QVERIFY(browser.opened.isEmpty());
    return;
  }
  QCOMPARE(browser.opened, QList<QUrl>({QUrl(page)}));
  QVERIFY(QUrl(page).scheme() == "https");
  // The other checks take the expected page from the same table the window uses. This one compares
  // with a fixed text, so a changed path for EasyDNS is noticed.
  if (company == "EasyDNS") QCOMPARE(QUrl(page).path(), QStringLiteral("/dns"));
}

// Closing the window while a provider does not answer ends the request at once; the
// window closes once the update has wound up, with no alert about half an answer.
void MainWindowTests::closing_during_a_command_stops_it() {
  AlertRecorder alerts;
  Defaults::standard().set_string(keys::company, "DuckDNS");
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  ViewController controller(std::move(runner));
  QMainWindow* window = controller.view();
  window->show();
  controller.outlets().password_field->setText("token");
  QCoro::waitFor(controller.check_status());
  // Has to be the very line the window builds from its fields, since the runner recognises the
  // held command by its text. Only the provider and the password are filled in, so the other
  // arguments are empty.
  const std::optional<QString> line = update_command("DuckDNS", "", "", "token", "");
  QVERIFY(line);
  // A held command stays unfinished, which plays a provider that does not answer.
  commands->held.insert(*line);

  // Not waited for, as it cannot finish while its command is held. It runs up to that command
  // before it returns, so the next line already finds the runner busy. The task is kept to see
  // later that it has ended.
  auto update = controller.update();
  QVERIFY(commands->running());
  window->close();
  QVERIFY(window->isVisible());  // not before the update has wound up
  // Runs the event loop until the update has seen its command end. The order matters: first the
  // update is over, then the window may disappear.
  QTRY_VERIFY(update.isReady());
  QCOMPARE(commands->ends.last(), RunEnd::Stopped);
  QTRY_VERIFY(!window->isVisible());
  QCOMPARE(alerts.shown.size(), 0);
}

void MainWindowTests::password_edit_is_stored_in_secure_store() {
  store_.items.insert(keys::password, "old secret");
  ViewController controller(probe_runner("", kAddress, "", ""));
  load(controller);
  QLineEdit* field = controller.outlets().password_field;
  QCOMPARE(field->text(), QStringLiteral("old secret"));

  // Selects the old text so that typing replaces it; otherwise the new characters would be added
  // to "old secret".
  field->selectAll();
  QTest::keyClicks(field, "new s3cret");
  // A user triggers this signal with Return or by leaving the field. The window is never shown
  // here, so the test sends it.
  emit field->editingFinished();
  QCOMPARE(store_.items.value(keys::password), QStringLiteral("new s3cret"));
  QVERIFY(!Defaults::standard().contains(keys::password));
  // Reads the settings file itself, in case the password was written under another key. Only
  // "s3cret" is searched for, so a blank written in another form cannot hide a match.
  QVERIFY(!test_env::read_file(Defaults::standard().file_name()).contains("s3cret"));
}

void MainWindowTests::refused_password_is_reported_once() {
  AlertRecorder alerts;
  ViewController controller(probe_runner("", kAddress, "", ""));
  load(controller);
  // Switched off only after the load, so the password counts as read. After a failed read the
  // window would hold back its own writes, as the last test shows.
  store_.available = false;
  QLineEdit* field = controller.outlets().password_field;
  QTest::keyClicks(field, "abc");
  emit field->editingFinished();
  QTest::keyClicks(field, "d");
  emit field->editingFinished();
  // The third refused write after "abc" and "abcd". Only the first may raise an alert, or the user
  // would see one for each edit and another at quit.
  controller.save_password();
  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown.first().message, QStringLiteral("Uh Oh! An error has occured."));
  QVERIFY(alerts.shown.first().informative.contains("secret store"));
  // Once the store is back, the text in the field at quit is the one kept.
  store_.available = true;
  controller.save_password();
  QCOMPARE(store_.items.value(keys::password), QStringLiteral("abcd"));
}

// The store answers a read and a write only after the window has gone: neither answer
// reaches the window, and no alert speaks of a window that no longer exists.
void MainWindowTests::store_answers_after_the_window_went() {
  AlertRecorder alerts;
  store_.items.insert(keys::password, "kept");
  store_.locked = true;
  // Created with new so that the test can destroy it in the middle, while the store still owes its
  // answers.
  auto* controller = new ViewController(probe_runner("", kAddress, "", ""));
  load(*controller);
  QLineEdit* field = controller->outlets().password_field;
  // The read has not been answered yet, so this edit adds a write that is waiting as well.
  QTest::keyClicks(field, "typed");
  emit field->editingFinished();
  delete controller;
  // Answers both waiting requests with a refusal, after the objects that made them are gone.
  // "kept" must survive, as the typed text was never accepted.
  store_.unlock(/*refused=*/true);
  // Gives late answers time to arrive through the event loop. Without the wait the check for no
  // alerts would pass before anything could happen.
  QTest::qWait(100);
  QVERIFY(alerts.shown.isEmpty());
  QCOMPARE(store_.items.value(keys::password), QStringLiteral("kept"));
}

// An empty field can mean no password or one that could not be read. Here the read failed, so
// saving at quit must not replace "kept" with the field's empty text.
void MainWindowTests::unread_password_is_not_overwritten_at_quit() {
  store_.items.insert(keys::password, "kept");
  store_.available = false;
  ViewController controller(probe_runner("", kAddress, "", ""));
  load(controller);
  QCOMPARE(controller.outlets().password_field->text(), QString());
  // The store works again before the save, so a wrong write would succeed and be seen. If it still
  // refused, the test would pass for the wrong reason.
  store_.available = true;
  controller.save_password();
  QCOMPARE(store_.items.value(keys::password), QStringLiteral("kept"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(MainWindowTests)
#include "main_window_tests.moc"
