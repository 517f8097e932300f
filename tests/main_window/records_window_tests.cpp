// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window with several records, from the keyboard: the list, the form of the record
// selected, adding and removing records, a refused duplicate and the update of every
// record, through bash and the real curl into the local HTTPS provider. And the single
// record an earlier version left, which opens as the first record, unchanged.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "agent/agent_notices.h"
#include "alert_recorder.h"
#include "https_fixture.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "settings/records.h"
#include "test_env.h"
#include "ui/action_gate.h"
#include "ui/view_controller.h"

namespace {

// The preferences, the agent script and the run record as the version with one record
// wrote them.
const QByteArray kSingleRecordFile =
    "[General]\n"
    "AddressFamily=IPv4 + IPv6\n"
    "Company=DuckDNS\n"
    "Hostname=home.example\n"
    "Interval=60\n"
    "Login=me\n"
    "Optional=\n";
const QByteArray kSingleRecordScript =
    "curl -4 -s -g --connect-timeout 5 --max-time 3 -A 'Quorbit test' "
    "'https://www.duckdns.org/update?domains=home&token=t0ken'";
const QByteArray kSingleRecordState =
    "time=1800000000\n"
    "source=window\n"
    "action=sent\n"
    "address=203.0.113.7\n"
    "provider=DuckDNS\n"
    "script=4150264910 142\n"
    "reply=OK\n"
    "verdict=success\n"
    "reply_time=1800000000\n"
    "accepted_address=203.0.113.7\n"
    "accepted_time=1800000000\n";

QByteArray file_bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Record record_at(const char* provider, const QString& hostname, const QString& username = {}) {
  Record record;
  record.provider = QString::fromLatin1(provider);
  record.hostname = hostname;
  record.username = username;
  return record;
}

// Presses Tab in whatever holds the focus until `target` holds it.
bool tab_to(QWidget* target) {
  for (int step = 0; step < 40 && QApplication::focusWidget() != target; ++step)
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target->window(),
                    Qt::Key_Tab);
  return QApplication::focusWidget() == target;
}

// Replaces a field's text as a person does: everything selected, then typed over.
void type_over(QWidget* field, const QString& text) {
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

QString cell(const ViewController& controller, int row, int column) {
  const QAbstractItemModel* model = controller.outlets().records_view->model();
  return model->index(row, column).data().toString();
}

QStringList column_of(const ViewController& controller, int column) {
  QStringList texts;
  for (int row = 0; row < controller.outlets().records_view->model()->rowCount(); ++row)
    texts << cell(controller, row, column);
  return texts;
}

}  // namespace

class RecordsWindowTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  // First: it reads the preferences file as the earlier version left it.
  void single_record_install_opens_as_the_first_record();
  void three_records_from_the_keyboard_are_updated_once_each();
  void switching_records_keeps_the_edits();
  void duplicate_is_refused_with_its_message();
  void removal_asks_and_takes_the_item_and_the_files_data();
  void removal_asks_and_takes_the_item_and_the_files();
  void first_and_last_record_stay();

 private:
  // A window on screen and active, its list filled, the first record selected.
  std::unique_ptr<ViewController> open_window(std::unique_ptr<CommandRunner> runner);
  // The records in the preferences (the first in its own keys), with their passwords.
  void keep(const QList<Record>& records, const QStringList& passwords);
  QStringList provider_requests() const;
  int address_requests() const;

  QTemporaryDir work_;
  std::unique_ptr<LocalProvider> provider_;
  MemorySecureStore secrets_;
  HostProfile profile_ = HostProfile::current();
  QString settings_file_;
};

void RecordsWindowTests::initTestCase() {
  // Written before the preferences are first read, as the app would find them.
  settings_file_ = test_env::home() + "/.config/velmora/Quorbit.conf";
  QVERIFY(test_env::write_file(settings_file_, kSingleRecordFile));
  QCOMPARE(Defaults::standard().file_name(), settings_file_);
  profile_ = HostProfile::current();
  QVERIFY(profile_.agent_script_path().startsWith(test_env::home()));
  set_secure_store(&secrets_);
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), "203.0.113.7\n");
  QVERIFY(provider_);
}

void RecordsWindowTests::init() {
  provider_->requests.clear();
  provider_->responder = [](const LocalProvider::Request& request) {
    if (request.host == "www.duckdns.org") return std::optional(LocalProvider::Response{200, "OK"});
    return std::optional(LocalProvider::Response{200, "good 203.0.113.7"});
  };
}

void RecordsWindowTests::cleanup() {
  RecordsStore store(Defaults::standard());
  for (const Record& record : store.list())
    if (!record.id.isEmpty()) QVERIFY(store.remove(record.id));
  // Ids start again at 2, so that each test knows its records' files and items.
  Defaults::standard().remove(QStringLiteral("Records/NextId"));
  secrets_.items.clear();
  const QString folder = QFileInfo(profile_.agent_state_path()).absolutePath();
  for (const QString& name : QDir(folder).entryList(QDir::Files))
    QFile::remove(folder + '/' + name);
}

std::unique_ptr<ViewController> RecordsWindowTests::open_window(
    std::unique_ptr<CommandRunner> runner) {
  auto controller = std::make_unique<ViewController>(std::move(runner));
  controller->viewDidLoad();
  QMainWindow* window = controller->view();
  window->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) qWarning("the window did not become active");
  controller->outlets().records_view->setFocus(Qt::OtherFocusReason);
  return controller;
}

void RecordsWindowTests::keep(const QList<Record>& records, const QStringList& passwords) {
  RecordsStore store(Defaults::standard());
  for (qsizetype i = 0; i < records.size(); ++i) {
    const RecordsStore::Change change = i == 0 ? store.update(records[i]) : store.add(records[i]);
    QVERIFY2(change.record, qPrintable(change.refusal));
    secrets_.items.insert(password_item(change.record->id), passwords[i]);
  }
}

QStringList RecordsWindowTests::provider_requests() const {
  QStringList seen;
  for (const LocalProvider::Request& request : provider_->requests) {
    if (provider_->for_address(request)) continue;
    QByteArray credentials = request.authorization;
    if (credentials.startsWith("Basic ")) credentials = QByteArray::fromBase64(credentials.mid(6));
    seen << QString::fromUtf8(request.host + ' ' + QByteArray::fromPercentEncoding(request.target) +
                              ' ' + credentials);
  }
  seen.sort();
  return seen;
}

int RecordsWindowTests::address_requests() const {
  int count = 0;
  for (const LocalProvider::Request& request : provider_->requests)
    count += provider_->for_address(request);
  return count;
}

// The preferences, the secret item and the agent script of the version with one record:
// one record, shown as that version showed it, and nothing of it rewritten.
void RecordsWindowTests::single_record_install_opens_as_the_first_record() {
  QVERIFY(test_env::write_file(profile_.agent_script_path(), kSingleRecordScript));
  QVERIFY(test_env::write_file(profile_.agent_state_path(), kSingleRecordState));
  secrets_.items.insert("Password", "t0ken");
  const auto controller = open_window(std::make_unique<ScriptedRunner>());
  const auto& ui = controller->outlets();

  QCOMPARE(ui.records_view->model()->rowCount(), 1);
  QCOMPARE(ui.records_view->accessibleName(), QStringLiteral("Records"));
  QCOMPARE(column_of(*controller, 0), QStringList{"home.example"});
  QCOMPARE(column_of(*controller, 1), QStringList{"DuckDNS"});
  QCOMPARE(column_of(*controller, 2), QStringList{"IPv4 + IPv6"});
  QCOMPARE(column_of(*controller, 3), QStringList{"current"});
  QCOMPARE(column_of(*controller, 4), QStringList{"203.0.113.7"});
  QCOMPARE(column_of(*controller, 5),
           QStringList{QLocale().toString(QDateTime::fromSecsSinceEpoch(1800000000).toLocalTime(),
                                          QLocale::ShortFormat)});
  QVERIFY(ui.records_view->selectionModel()->isRowSelected(0));
  QCOMPARE(ui.company_selector->currentText(), QStringLiteral("DuckDNS"));
  QCOMPARE(ui.hostname_field->text(), QStringLiteral("home.example"));
  QCOMPARE(ui.address_family_selector->currentText(), QStringLiteral("IPv4 + IPv6"));
  QVERIFY(ui.enabled_check->isChecked());
  controller->viewDidAppear();
  QTRY_COMPARE(ui.password_field->text(), QStringLiteral("t0ken"));
  // The only record can be emptied, not removed.
  QVERIFY(!ui.remove_record_button->isEnabled());

  QCOMPARE(file_bytes(settings_file_), kSingleRecordFile);
  QCOMPARE(file_bytes(profile_.agent_script_path()), kSingleRecordScript);
  QCOMPARE(file_bytes(profile_.agent_state_path()), kSingleRecordState);
  QCOMPARE(secrets_.items, (QHash<QString, QString>{{"Password", "t0ken"}}));
}

// A person adds three records at three providers with the keyboard alone; Update all then
// sends one request for each, the address fetched once for all of them.
void RecordsWindowTests::three_records_from_the_keyboard_are_updated_once_each() {
  for (const char* key : {"Company", "Hostname", "Login", "Optional", "AddressFamily"})
    Defaults::standard().remove(key);
  AlertRecorder alerts;
  const auto controller = open_window(nullptr);
  const auto& ui = controller->outlets();
  QCOMPARE(ui.company_selector->currentText(), QStringLiteral("Please select"));

  const auto fill = [&](const QString& provider_keys, const QString& hostname, const QString& login,
                        const QString& password) {
    QVERIFY(tab_to(ui.company_selector));
    // A pop-up finds an item by the letters typed within a moment; a person pauses longer
    // between two records.
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    QTest::keyClicks(ui.company_selector, provider_keys);
    QVERIFY(tab_to(ui.hostname_field));
    QTest::keyClicks(ui.hostname_field, hostname);
    if (ui.login_field->isEnabled()) {
      QVERIFY(tab_to(ui.login_field));
      QTest::keyClicks(ui.login_field, login);
    }
    QVERIFY(tab_to(ui.password_field));
    QTest::keyClicks(ui.password_field, password);
  };
  fill("Dyn", "home.example", "dyn.user", "dyn-pw");
  QCOMPARE(ui.company_selector->currentText(), QStringLiteral("Dyn"));
  QVERIFY(tab_to(ui.add_record_button));
  QTest::keyClick(ui.add_record_button, Qt::Key_Space);
  // The new record is selected, its first field has the focus.
  QCOMPARE(QApplication::focusWidget(), ui.company_selector.data());
  QVERIFY(ui.records_view->selectionModel()->isRowSelected(1));
  QCOMPARE(ui.hostname_field->text(), QString());
  QCOMPARE(ui.password_field->text(), QString());
  fill("NoIp", "second.example", "me@example.org", "noip-pw");
  QVERIFY(tab_to(ui.add_record_button));
  QTest::keyClick(ui.add_record_button, Qt::Key_Space);
  fill("Du", "third", "", "t0ken");
  QCOMPARE(ui.company_selector->currentText(), QStringLiteral("DuckDNS"));
  QCOMPARE(column_of(*controller, 0), QStringList({"home.example", "second.example", "third"}));
  QCOMPARE(column_of(*controller, 1), QStringList({"Dyn", "NoIp", "DuckDNS"}));

  QVERIFY(tab_to(ui.update_all_button));
  QTest::keyClick(ui.update_all_button, Qt::Key_Space);
  QTRY_VERIFY_WITH_TIMEOUT(!ActionGate::shared().busy(), 60000);
  QCOMPARE(provider_requests(),
           QStringList({"dynupdate.no-ip.com /nic/update?hostname=second.example "
                        "me@example.org:noip-pw",
                        "members.dyndns.org /nic/update?hostname=home.example dyn.user:dyn-pw",
                        "www.duckdns.org /update?domains=third&token=t0ken "}));
  const int fetched_for_all = address_requests();
  QVERIFY(alerts.shown.isEmpty());
  QCOMPARE(column_of(*controller, 3), QStringList({"current", "current", "current"}));
  QCOMPARE(column_of(*controller, 4), QStringList({"203.0.113.7", "203.0.113.7", "203.0.113.7"}));
  // Each password in its record's own item.
  QCOMPARE(secrets_.items,
           (QHash<QString, QString>{
               {"Password", "dyn-pw"}, {"Password-2", "noip-pw"}, {"Password-3", "t0ken"}}));

  // One record alone fetches the address as often as all three did together.
  provider_->requests.clear();
  QVERIFY(tab_to(ui.update_button));
  QTest::keyClick(ui.update_button, Qt::Key_Space);
  QTRY_VERIFY_WITH_TIMEOUT(!ActionGate::shared().busy(), 60000);
  QCOMPARE(provider_requests(), QStringList{"www.duckdns.org /update?domains=third&token=t0ken "});
  QCOMPARE(address_requests(), fetched_for_all);

  // The record light follows the selection: the state the list shows for that record.
  QTest::keyClick(ui.records_view, Qt::Key_Up);
  QCOMPARE(controller->selected_record(), QStringLiteral("2"));
  QCOMPARE(ui.status_dot->property("light").toString(), QStringLiteral("NSStatusAvailable"));
  QCOMPARE(ui.status_dot->toolTip(), QStringLiteral("second.example: current (203.0.113.7)"));
}

// Another record selected stores what was typed in the one before, its password in that
// record's own item; coming back shows it all again.
void RecordsWindowTests::switching_records_keeps_the_edits() {
  keep({record_at("Dyn", "home.example", "dyn.user"),
        record_at("NoIp", "second.example", "me@example.org")},
       {"dyn-pw", "noip-pw"});
  const auto controller = open_window(std::make_unique<ScriptedRunner>());
  const auto& ui = controller->outlets();
  QTest::keyClick(ui.records_view, Qt::Key_Down);
  QCOMPARE(controller->selected_record(), QStringLiteral("2"));
  QCOMPARE(ui.company_selector->currentText(), QStringLiteral("NoIp"));
  QTRY_COMPARE(ui.password_field->text(), QStringLiteral("noip-pw"));

  QVERIFY(tab_to(ui.hostname_field));
  QTest::keyClick(ui.hostname_field, Qt::Key_End);
  QTest::keyClicks(ui.hostname_field, ".net");
  QVERIFY(tab_to(ui.password_field));
  type_over(ui.password_field, "new-pw");
  QVERIFY(tab_to(ui.records_view));
  QTest::keyClick(ui.records_view, Qt::Key_Up);
  QCOMPARE(controller->selected_record(), QString());
  QCOMPARE(ui.hostname_field->text(), QStringLiteral("home.example"));
  QCOMPARE(ui.login_field->text(), QStringLiteral("dyn.user"));
  QTRY_COMPARE(ui.password_field->text(), QStringLiteral("dyn-pw"));
  QTRY_COMPARE(secrets_.items.value("Password-2"), QStringLiteral("new-pw"));
  QCOMPARE(secrets_.items.value("Password"), QStringLiteral("dyn-pw"));
  QCOMPARE(Defaults::standard().string("Records/2/Hostname"),
           std::optional<QString>("second.example.net"));
  QCOMPARE(Defaults::standard().string("Hostname"), std::optional<QString>("home.example"));

  QTest::keyClick(ui.records_view, Qt::Key_Down);
  QCOMPARE(ui.hostname_field->text(), QStringLiteral("second.example.net"));
  QCOMPARE(ui.login_field->text(), QStringLiteral("me@example.org"));
  QTRY_COMPARE(ui.password_field->text(), QStringLiteral("new-pw"));
  QCOMPARE(column_of(*controller, 0), QStringList({"home.example", "second.example.net"}));
}

// A record that would keep what another keeps is not stored: the form says why, keeps what
// was typed, and holds the selection until it is mended.
void RecordsWindowTests::duplicate_is_refused_with_its_message() {
  keep({record_at("Dyn", "home.example", "dyn.user"),
        record_at("NoIp", "second.example", "me@example.org")},
       {"dyn-pw", "noip-pw"});
  AlertRecorder alerts;
  const auto controller = open_window(std::make_unique<ScriptedRunner>());
  const auto& ui = controller->outlets();
  QTest::keyClick(ui.records_view, Qt::Key_Down);
  QVERIFY(tab_to(ui.hostname_field));
  type_over(ui.hostname_field, "HOME.example");
  QVERIFY(ui.record_note->isHidden());  // NoIp keeps no such name yet
  QVERIFY(tab_to(ui.company_selector));
  QTest::keyClicks(ui.company_selector, "Dyn");
  const QString refusal =
      "Another record already keeps HOME.example at Dyn for the same addresses; change that "
      "record instead.";
  QCOMPARE(ui.record_note->text(), refusal);
  QVERIFY(ui.record_note->isVisibleTo(controller->view()));
  QVERIFY(Defaults::standard().string("Records/2/Company") != std::optional<QString>("Dyn"));
  QCOMPARE(Defaults::standard().string("Records/2/Hostname"),
           std::optional<QString>("HOME.example"));

  // Neither another record nor an update while it stands.
  QVERIFY(tab_to(ui.records_view));
  QTest::keyClick(ui.records_view, Qt::Key_Up);
  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown[0].informative, refusal);
  QCOMPARE(controller->selected_record(), QStringLiteral("2"));
  QTRY_VERIFY(ui.records_view->selectionModel()->isRowSelected(1));
  QVERIFY(!ui.records_view->selectionModel()->isRowSelected(0));
  QCOMPARE(ui.company_selector->currentText(), QStringLiteral("Dyn"));

  // Another name mends it: both edits are stored.
  QVERIFY(tab_to(ui.hostname_field));
  QTest::keyClick(ui.hostname_field, Qt::Key_End);
  QTest::keyClicks(ui.hostname_field, "2");
  QVERIFY(ui.record_note->isHidden());
  QCOMPARE(Defaults::standard().string("Records/2/Company"), std::optional<QString>("Dyn"));
  QCOMPARE(Defaults::standard().string("Records/2/Hostname"),
           std::optional<QString>("HOME.example2"));
  QVERIFY(controller->select_record(QString()));
}

void RecordsWindowTests::removal_asks_and_takes_the_item_and_the_files_data() {
  QTest::addColumn<int>("answer");  // the button pressed in the question
  QTest::addColumn<bool>("removed");
  QTest::newRow("Cancel") << 0 << false;
  QTest::newRow("Remove") << 1 << true;
}

// The record goes with its secret item and the agent's files for it; the records beside it
// keep theirs.
void RecordsWindowTests::removal_asks_and_takes_the_item_and_the_files() {
  QFETCH(int, answer);
  QFETCH(bool, removed);
  keep({record_at("Dyn", "home.example", "dyn.user"),
        record_at("NoIp", "second.example", "me@example.org"), record_at("DuckDNS", "third")},
       {"dyn-pw", "noip-pw", "t0ken"});
  QStringList files;
  for (const char* id : {"", "2", "3"}) {
    const HostProfile own = profile_.for_record(id);
    for (const QString& path : {own.agent_script_path(), own.agent_state_path(), notices_path(own)})
      QVERIFY(test_env::write_file(path, "kept"));
  }
  const QString folder = QFileInfo(profile_.agent_state_path()).absolutePath() + '/';
  AlertRecorder alerts;
  alerts.answers << AlertResponse{answer, false};
  const auto controller = open_window(std::make_unique<ScriptedRunner>());
  const auto& ui = controller->outlets();
  QTest::keyClick(ui.records_view, Qt::Key_Down);
  QVERIFY(tab_to(ui.remove_record_button));
  QTest::keyClick(ui.remove_record_button, Qt::Key_Space);
  QTRY_VERIFY(!ActionGate::shared().busy());

  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown[0].message, QStringLiteral("Remove the record second.example?"));
  QCOMPARE(alerts.shown[0].buttons, QStringList({"Cancel", "Remove"}));
  const QStringList names = QDir(folder).entryList(QDir::Files);
  if (!removed) {
    QCOMPARE(column_of(*controller, 0), QStringList({"home.example", "second.example", "third"}));
    QCOMPARE(secrets_.items.size(), 3);
    QVERIFY(names.contains("quorbit-2"));
    return;
  }
  QCOMPARE(column_of(*controller, 0), QStringList({"home.example", "third"}));
  QVERIFY(!RecordsStore(Defaults::standard()).find("2"));
  QCOMPARE(secrets_.items,
           (QHash<QString, QString>{{"Password", "dyn-pw"}, {"Password-3", "t0ken"}}));
  for (const char* name : {"quorbit-2", "quorbit-state-2"}) QVERIFY2(!names.contains(name), name);
  for (const char* name : {"quorbit", "quorbit-state", "quorbit-3", "quorbit-state-3"})
    QVERIFY2(names.contains(name), name);
  QVERIFY(!QFile::exists(notices_path(profile_.for_record("2"))));
  QVERIFY(QFile::exists(notices_path(profile_.for_record("3"))));
  // The record after it takes its place in the form.
  QCOMPARE(controller->selected_record(), QStringLiteral("3"));
  QCOMPARE(ui.hostname_field->text(), QStringLiteral("third"));
  QVERIFY(ui.records_view->selectionModel()->isRowSelected(1));
}

// The first record keeps the names the agent always used: it goes only when no other is
// left, and the last one left is emptied, never removed.
void RecordsWindowTests::first_and_last_record_stay() {
  keep({record_at("Dyn", "home.example", "dyn.user"), record_at("DuckDNS", "third")},
       {"dyn-pw", "t0ken"});
  AlertRecorder alerts;
  alerts.answers << AlertResponse{1, false};
  const auto controller = open_window(std::make_unique<ScriptedRunner>());
  const auto& ui = controller->outlets();
  QVERIFY(ui.remove_record_button->isEnabled());
  QTest::keyClick(ui.remove_record_button, Qt::Key_Space);
  QCOMPARE(alerts.shown.size(), 1);
  QCOMPARE(alerts.shown[0].informative,
           QStringLiteral("The first record cannot be removed while there are others. Switch it "
                          "off or empty its fields instead, or remove the other records first."));
  QCOMPARE(RecordsStore(Defaults::standard()).list().size(), 2);
  QCOMPARE(secrets_.items.size(), 2);

  QTest::keyClick(ui.records_view, Qt::Key_Down);
  alerts.answers << AlertResponse{1, false};
  QTest::keyClick(ui.remove_record_button, Qt::Key_Space);
  QTRY_VERIFY(!ActionGate::shared().busy());
  QCOMPARE(column_of(*controller, 0), QStringList{"home.example"});
  QVERIFY(!ui.remove_record_button->isEnabled());
  QCOMPARE(secrets_.items, (QHash<QString, QString>{{"Password", "dyn-pw"}}));
}

QTEST_MAIN(RecordsWindowTests)
#include "records_window_tests.moc"
