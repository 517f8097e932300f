// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The password field against a secret store that answers slowly: whatever order the
// store finishes its writes in, it ends up holding the last text the person typed.
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "platform/defaults.h"
#include "platform/next_timeout.h"
#include "platform/secure_store.h"
#include "settings/records.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

// Each write takes the next time from `delays` (none after the list) before it lands.
class SlowStore : public MemorySecureStore {
 public:
  QCoro::Task<bool> write(QString key, QString text) override {
    ++running;
    const int delay = delays.isEmpty() ? 0 : delays.takeFirst();
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await NextTimeout(&timer);
    const bool stored = co_await MemorySecureStore::write(key, text);
    landed << text;
    --running;
    co_return stored;
  }

  QList<int> delays;
  QStringList landed;  // in the order the writes ended
  int running = 0;
};

}  // namespace

class PasswordWriteTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void last_edit_is_kept_data();
  void last_edit_is_kept();
  void quit_keeps_a_record_left_just_before();
};

void PasswordWriteTests::last_edit_is_kept_data() {
  QTest::addColumn<QList<int>>("delays");
  QTest::addColumn<bool>("second_leaves_the_field");  // else the app quits with it unstored
  // The first write is the slow one: started alone, it would land after the second.
  QTest::newRow("two edits, the first write slow") << QList<int>{400, 0} << true;
  QTest::newRow("two edits, the second write slow") << QList<int>{0, 400} << true;
  QTest::newRow("quit during the first write") << QList<int>{400, 0} << false;
}

void PasswordWriteTests::last_edit_is_kept() {
  QFETCH(QList<int>, delays);
  QFETCH(bool, second_leaves_the_field);
  SlowStore store;
  store.items.insert(keys::password, "old");
  set_secure_store(&store);
  const auto restore = qScopeGuard([] { set_secure_store(nullptr); });
  ViewController controller(std::make_unique<ScriptedRunner>());
  controller.viewDidLoad();
  QCoro::waitFor(controller.viewDidAppear());
  QLineEdit* field = controller.outlets().password_field;
  QCOMPARE(field->text(), QStringLiteral("old"));
  store.delays = delays;

  field->selectAll();
  QTest::keyClicks(field, "first");
  emit field->editingFinished();
  field->selectAll();
  QTest::keyClicks(field, "second");
  if (second_leaves_the_field)
    emit field->editingFinished();
  else
    controller.save_password();
  QTRY_COMPARE_WITH_TIMEOUT(store.running, 0, 5000);
  QTest::qWait(50);
  QCOMPARE(store.running, 0);

  QCOMPARE(store.items.value(keys::password), QStringLiteral("second"));
  QCOMPARE(store.landed.last(), QStringLiteral("second"));
}

// A password typed for one record, then another record shown and the app quit at once:
// the first record's write is still under way and the quit waits for it.
void PasswordWriteTests::quit_keeps_a_record_left_just_before() {
  Record other;
  other.provider = "DuckDNS";
  other.hostname = "second.example.org";
  const std::optional<Record> added = RecordsStore(Defaults::standard()).add(other).record;
  QVERIFY(added);
  const auto remove = qScopeGuard([&] { RecordsStore(Defaults::standard()).remove(added->id); });
  SlowStore store;
  set_secure_store(&store);
  const auto restore = qScopeGuard([] { set_secure_store(nullptr); });
  ViewController controller(std::make_unique<ScriptedRunner>());
  controller.viewDidLoad();
  QCoro::waitFor(controller.viewDidAppear());
  QVERIFY(controller.select_record(added->id));
  QLineEdit* field = controller.outlets().password_field;
  store.delays = {400};
  QTest::keyClicks(field, "typed");
  emit field->editingFinished();
  QVERIFY(controller.select_record(QString()));
  controller.save_password();
  QCOMPARE(store.items.value("Password-" + added->id), QStringLiteral("typed"));
}

QTEST_MAIN(PasswordWriteTests)
#include "password_write_tests.moc"
