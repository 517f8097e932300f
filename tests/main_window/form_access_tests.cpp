// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window as a screen reader and the keyboard meet it: the fields' names per
// provider, the lights' words, the tab order, a label column that holds still and the
// placeholder of another language.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include "agent/watcher_status.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/status_texts.h"
#include "ui/view_controller.h"

namespace {

// What the accessibility bus hands a screen reader for a widget.
QString accessible_text(QWidget* widget, QAccessible::Text kind) {
  // A widget without an interface yields a text that none of the tables expect, so the comparison
  // fails with a readable message instead of following a null pointer.
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
  return interface ? interface->text(kind) : QStringLiteral("<no interface>");
}

// label_column_holds_still() lays these out in this order on one window, so each provider follows
// the rows of the one before it.
const QStringList kAllProviders = {
    "ChangeIP", "CloudFlare", "DNSMadeEasy",        "DuckDNS", "Dyn",   "EasyDNS",
    "FreeDNS",  "Google",     "Hurricane Electric", "NoIp",    "Strato"};

}  // namespace

// Each test builds a window of its own over a ScriptedRunner. What outlives a window (the stored
// company, the translations, the default locale) has to be put back between rows, or the outcome
// of a row would depend on the ones before it.
class FormAccessTests : public QObject {
  Q_OBJECT
 public:
  // QTEST_MAIN calls this before it creates the application object, so the isolation is already in
  // place when Qt starts up.
  static void initMain() { test_env::isolate(); }

 private slots:
  // Only the address is handed over: the store is a member, so it outlives the controllers, which
  // are locals of the test functions.
  void initTestCase() { set_secure_store(&store_); }
  // Runs before every data row. The row "as the window opens" counts on no company being stored,
  // and placeholder_of_another_language() leaves one behind.
  void init() {
    Defaults::standard().remove(keys::company);
    remove_translations();
  }
  // Runs after a failed row too. A failing QVERIFY or QCOMPARE returns from the test function at
  // once, so a removal at the end of the test itself would be skipped.
  void cleanup() { remove_translations(); }

  void accessible_names_follow_labels_data();
  void accessible_names_follow_labels();
  void label_column_holds_still_data();
  void label_column_holds_still();
  void light_texts_data();
  void light_texts();
  void lights_start_out_checking();
  void tab_order_follows_the_window();
  void placeholder_of_another_language_data();
  void placeholder_of_another_language();

 private:
  MemorySecureStore store_;
};

void FormAccessTests::accessible_names_follow_labels_data() {
  QTest::addColumn<bool>("german");
  QTest::addColumn<QStringList>("companies");  // laid out in this order
  QTest::addColumn<QString>("login");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("optional");

  // With no companies the loop in the test does nothing, and the names are those the constructor
  // gives a window with no stored provider.
  QTest::newRow("as the window opens") << false << QStringList() << "Username"
                                       << "Password"
                                       << "Optional";
  QTest::newRow("DuckDNS") << false << QStringList{"DuckDNS"} << "Account"
                           << "Token"
                           << "Optional";
  QTest::newRow("CloudFlare") << false << QStringList{"CloudFlare"}
                              << "E-mail address (global API key only)"
                              << "API token or global API key"
                              << "Root domain (of the hostname)";
  // CloudFlare changes all three labels, so this row shows that the next provider puts Username
  // and Password back as well as setting its own third label.
  QTest::newRow("DNSMadeEasy after CloudFlare")
      << false << QStringList{"CloudFlare", "DNSMadeEasy"} << "Username"
      << "Password"
      << "Dynamic DNS ID";
  QTest::newRow("Strato") << false << QStringList{"Strato"} << "Any hostname from your account"
                          << "Master password"
                          << "Optional";
  // The login label keeps its text for Hurricane Electric, and so does the name.
  QTest::newRow("Hurricane Electric after DuckDNS")
      << false << QStringList{"DuckDNS", "Hurricane Electric"} << "Account"
      << "Dynamic DNS key of hostname"
      << "Optional";
  // Token and Optional read the same in both languages; in this row only the login name tells that
  // the translation is in use.
  QTest::newRow("German DuckDNS") << true << QStringList{"DuckDNS"} << "Konto"
                                  << "Token"
                                  << "Optional";
  QTest::newRow("German Strato") << true << QStringList{"Strato"}
                                 << "Ein beliebiger Hostname Ihres Kontos"
                                 << "Hauptpasswort"
                                 << "Optional";
}

void FormAccessTests::accessible_names_follow_labels() {
  QFETCH(bool, german);
  QFETCH(QStringList, companies);
  // Installed before the controller is built, so that the texts made in its constructor are German
  // too.
  if (german) QVERIFY(install_translations(QLocale(QLocale::German, QLocale::Germany)));
  ViewController controller(std::make_unique<ScriptedRunner>());
  const auto& ui = controller.outlets();
  // All on the same controller: each layout starts from what the previous one left, which is what
  // the "after" rows are about.
  for (const QString& company : companies) controller.layout_for_company(company);

  // QTEST compares with the column of that name in the current row.
  QTEST(accessible_text(ui.login_field, QAccessible::Name), "login");
  QTEST(accessible_text(ui.password_field, QAccessible::Name), "password");
  QTEST(accessible_text(ui.optional_field, QAccessible::Name), "optional");
  // The names are what the labels beside the fields read.
  QCOMPARE(accessible_text(ui.login_field, QAccessible::Name), ui.login_lable->text());
  QCOMPARE(accessible_text(ui.password_field, QAccessible::Name), ui.password_lable->text());
}

void FormAccessTests::label_column_holds_still_data() {
  QTest::addColumn<bool>("german");
  QTest::newRow("English") << false;
  QTest::newRow("German") << true;
}

void FormAccessTests::label_column_holds_still() {
  QFETCH(bool, german);
  if (german) QVERIFY(install_translations(QLocale(QLocale::German, QLocale::Germany)));
  ViewController controller(std::make_unique<ScriptedRunner>());
  QMainWindow* window = controller.view();
  const auto& ui = controller.outlets();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));

  // Activating the layout applies a pending change now instead of at the next layout request, and
  // the event round delivers what that posts. Mapping to the window makes the number independent
  // of the widgets the field is nested in.
  const auto field_left = [&] {
    window->layout()->activate();
    QCoreApplication::processEvents();
    return ui.login_field->mapTo(window, QPoint(0, 0)).x();
  };
  // Measured before any provider is laid out. The column must therefore have room from the start
  // for the widest label still to come, not just grow to it: "Username" already stands in a column
  // that fits "E-mail address (global API key only)".
  const int left = field_left();
  for (const QString& company : kAllProviders) {
    controller.layout_for_company(company);
    QCOMPARE(field_left(), left);
    // No label is cut off to hold the column.
    for (QLabel* label :
         {ui.login_lable.data(), ui.password_lable.data(), ui.optional_lable.data()})
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
  }
}

// The texts in the second column are made while the table is built, before init() runs for the
// first row. They come out in English because cleanup() removed the translations after the
// previous test.
void FormAccessTests::light_texts_data() {
  QTest::addColumn<bool>("german");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");

  QTest::newRow("DNS checking") << false << dns_checking_text() << "Checking the DNS record…";
  // The address ends in a newline, as a command prints it; the sentence must not carry it.
  QTest::newRow("DNS green") << false << dns_light_text(Light::Green, "203.0.113.7\n")
                             << "The record points at 203.0.113.7";
  // Without an address the sentence falls back to a wording that names none, rather than ending
  // after "at".
  QTest::newRow("DNS green, address unknown")
      << false << dns_light_text(Light::Green, "") << "The record points at this machine's address";
  QTest::newRow("DNS red") << false << dns_light_text(Light::Red, "203.0.113.7")
                           << "The record does not point at this machine's address";
  QTest::newRow("agent checking") << false << agent_checking_text()
                                  << "Checking the background agent…";
  QTest::newRow("agent green") << false << agent_light_text(Light::Green)
                               << "The background agent is loaded";
  QTest::newRow("agent red") << false << agent_light_text(Light::Red)
                             << "The background agent is not loaded";
  using Watcher = WatcherStatus::State;
  QTest::newRow("watcher watching")
      << false << watcher_text({Watcher::Watching, {}}) << "Watching for address changes.";
  // The list names what the watcher has to do without, while its state stays Watching. Each key
  // becomes words, in the order given and joined by a comma: "wake", "router" reads "wake from
  // sleep, the router's announcements".
  QTest::newRow("watcher without the bus and the port")
      << false << watcher_text({Watcher::Watching, {"wake", "router"}})
      << "Watching for address changes, but not for wake from sleep, the router's "
         "announcements (the watcher's journal says why).";
  QTest::newRow("watcher without rtnetlink")
      << false << watcher_text({Watcher::Watching, {"addresses"}})
      << "Watching for address changes, but not for the interfaces' addresses (the watcher's "
         "journal says why).";
  QTest::newRow("watcher not running")
      << false << watcher_text({Watcher::NotRunning, {}})
      << "Not watching for address changes: the watcher is not running (its journal says why).";
  QTest::newRow("no watcher on macOS")
      << false << watcher_text({Watcher::IntervalOnly, {}})
      << "Not watching for address changes: on this system the background agent runs at its "
         "interval only.";
}

void FormAccessTests::light_texts() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(text, expected);

  // A bare label is enough: describe_light() has to set both the tooltip for the mouse and the
  // description for the screen reader from the one text.
  QLabel light;
  describe_light(&light, text);
  QCOMPARE(light.toolTip(), expected);
  QCOMPARE(accessible_text(&light, QAccessible::Description), expected);
}

// Neither viewDidLoad() nor a status check is called, so the lights still have the texts the
// constructor gave them. The name says which light it is and the description what it shows.
void FormAccessTests::lights_start_out_checking() {
  QVERIFY(install_translations(QLocale(QLocale::German, QLocale::Germany)));
  ViewController controller(std::make_unique<ScriptedRunner>());
  const auto& ui = controller.outlets();
  QCOMPARE(accessible_text(ui.status_dot, QAccessible::Name), QStringLiteral("DNS-Eintrag"));
  QCOMPARE(accessible_text(ui.status_dot, QAccessible::Description),
           QStringLiteral("DNS-Eintrag wird geprüft …"));
  QCOMPARE(accessible_text(ui.daemon_dot, QAccessible::Name), QStringLiteral("Hintergrunddienst"));
  QCOMPARE(accessible_text(ui.daemon_dot, QAccessible::Description),
           QStringLiteral("Hintergrunddienst wird geprüft …"));
  QCOMPARE(agent_light_text(Light::Red), QStringLiteral("Der Hintergrunddienst ist nicht geladen"));
  QCOMPARE(dns_light_text(Light::Green, "203.0.113.7"),
           QStringLiteral("Der Eintrag zeigt auf 203.0.113.7"));
  // The captions beside the lights say the same for sighted users.
  QStringList captions;
  // The search goes through all levels below the window, so the captions are found wherever the
  // layout puts them; contains() then asks for the whole text, not a part of it.
  for (const QLabel* label : controller.view()->findChildren<QLabel*>()) captions << label->text();
  QVERIFY(captions.contains("DNS-Eintrag"));
  QVERIFY(captions.contains("Hintergrunddienst"));
}

void FormAccessTests::tab_order_follows_the_window() {
  ViewController controller(std::make_unique<ScriptedRunner>());
  QMainWindow* window = controller.view();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  const auto& ui = controller.outlets();

  QStringList order;
  // The focus chain is a ring. The walk starts and ends at the provider selector, hence the
  // do-while: a test up front would stop before the first step.
  QWidget* widget = ui.company_selector;
  do {
    // The chain also holds widgets that Tab skips: those without tab focus, hidden or disabled
    // ones. Unnamed widgets and Qt's inner parts, whose names start with "qt_", such as the line
    // edit in a spin box, are left out so that the list names only the form's own fields.
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window) &&
        widget->isEnabled() && !widget->objectName().isEmpty() &&
        !widget->objectName().startsWith("qt_"))
      order << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != ui.company_selector.data());
  // The list and its buttons come first; Remove record only once there is a record to
  // spare.
  QCOMPARE(order,
           QStringList({"company_selector", "create_account", "enabled_check", "hostname_field",
                        "login_field", "password_field", "optional_field", "interval_field",
                        "address_family_selector", "real_ip", "update_button", "daemon_button",
                        "notify_check", "records_view", "add_record_button", "update_all_button"}));
  // Run now joins the chain once an agent is installed; until then it takes no focus.
  QVERIFY(!ui.run_now_button->isEnabled());
  // Enabled by hand, with no agent installed. A disabled widget keeps its place in the chain, so
  // this changes whether Tab stops there, not the order.
  ui.run_now_button->setEnabled(true);
  // Direct neighbours are compared here, without the filter above, so no other widget may sit
  // between these three.
  QCOMPARE(ui.daemon_button->nextInFocusChain(), ui.run_now_button.data());
  QCOMPARE(ui.run_now_button->nextInFocusChain(), ui.notify_check.data());
}

void FormAccessTests::placeholder_of_another_language_data() {
  QTest::addColumn<bool>("german_window");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("shown");
  QTest::newRow("German placeholder, English window") << false << "Bitte wählen"
                                                      << "Please select";
  QTest::newRow("English placeholder, English window") << false << "Please select"
                                                       << "Please select";
  // A provider's name is the same in either language and must be shown just as stored.
  QTest::newRow("provider") << false << "Dyn"
                            << "Dyn";
  QTest::newRow("English placeholder, German window") << true << "Please select"
                                                      << "Bitte wählen";
}

void FormAccessTests::placeholder_of_another_language() {
  QFETCH(bool, german_window);
  QFETCH(QString, stored);
  // The placeholder item speaks the window's language.
  const QLocale saved;
  // Puts the default locale back even when a check returns early; init() and cleanup() do not
  // touch it.
  auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
  if (german_window) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Stored before the controller exists, so this is the value the window finds as it opens.
  Defaults::standard().set_string(keys::company, stored);
  ViewController controller(std::make_unique<ScriptedRunner>());
  QTEST(controller.outlets().company_selector->currentText(), "shown");
  // The text must belong to an entry of the list, not to a selector with nothing selected.
  QVERIFY(controller.outlets().company_selector->currentIndex() >= 0);
  // Stored while the window is open, too.
  Defaults::standard().set_string(keys::company, "Dyn");
  // Dyn comes in between so that the placeholder rows bring a real change: the selector has to
  // leave the placeholder and find its way back to it.
  Defaults::standard().set_string(keys::company, stored);
  QTEST(controller.outlets().company_selector->currentText(), "shown");
  // Showing the placeholder in the window's language must not write it back: with "Bitte wählen"
  // stored, the selector reads "Please select" and the setting is still "Bitte wählen".
  QCOMPARE(Defaults::standard().string(keys::company), stored);
}

QTEST_MAIN(FormAccessTests)
#include "form_access_tests.moc"
