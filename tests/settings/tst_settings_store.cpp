// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// First-run values, the placeholder per locale and the password's move into the secure store.
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

#include "platform/defaults.h"
#include "platform/secure_store.h"
#include "settings/settings_store.h"
#include "test_env.h"

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QStringList all_keys{keys::company,  keys::hostname, keys::login,          keys::password,
                           keys::optional, keys::interval, keys::hostname_tools, keys::supress};

// A store whose reads fail (a locked or busy keyring) while writes may still go through.
class ReadFailingStore : public MemorySecureStore {
 public:
  QCoro::Task<Item> read(QString key) override {
    if (!readable) co_return Item{Status::Unavailable, {}};
    co_return co_await MemorySecureStore::read(key);
  }
  bool readable = true;
};

// The same store as Defaults::standard(), for writing what the app itself never writes.
QSettings raw_store() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, "velmora", "Quorbit");
}

}  // namespace

class SettingsStoreTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void init();
  void settings_live_in_the_test_folder();

  void first_run_data();
  void first_run();
  void present_values_survive_data();
  void present_values_survive();
  void value_that_is_not_text_is_reseeded_data();
  void value_that_is_not_text_is_reseeded();

  void read_password_data();
  void read_password();
  void write_password_data();
  void write_password();

  void keychain_without_secret_service_gives_up_quickly();
};

void SettingsStoreTest::init() {
  for (const QString& key : all_keys) Defaults::standard().remove(key);
  for (const QString& key : all_keys) QVERIFY(!Defaults::standard().contains(key));
}

void SettingsStoreTest::settings_live_in_the_test_folder() {
  QVERIFY2(Defaults::standard().file_name().startsWith(test_env::home() + "/"),
           qPrintable(Defaults::standard().file_name()));
}

void SettingsStoreTest::first_run_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QString>("placeholder");

  const QString german = QStringLiteral("Bitte wählen");
  QTest::newRow("de_DE") << QLocale("de_DE") << german;
  QTest::newRow("de_AT") << QLocale("de_AT") << german;
  QTest::newRow("de_CH") << QLocale("de_CH") << german;
  QTest::newRow("de") << QLocale("de") << german;
  QTest::newRow("en_US") << QLocale("en_US") << "Please select";
  QTest::newRow("fr_FR") << QLocale("fr_FR") << "Please select";
  QTest::newRow("C") << QLocale::c() << "Please select";
  // Related languages whose code merely starts like German's.
  QTest::newRow("Low German (nds)") << QLocale("nds_DE") << "Please select";
  QTest::newRow("Swiss German (gsw)") << QLocale("gsw_CH") << "Please select";
}

void SettingsStoreTest::first_run() {
  QFETCH(QLocale, locale);
  QFETCH(QString, placeholder);
  QCOMPARE(placeholder_for(locale), placeholder);

  Defaults& defaults = Defaults::standard();
  seed_settings(defaults, locale);
  QCOMPARE(defaults.string(keys::company), placeholder);
  QCOMPARE(defaults.string(keys::hostname), QString(""));
  QCOMPARE(defaults.string(keys::login), QString(""));
  QCOMPARE(defaults.string(keys::optional), QString(""));
  QCOMPARE(defaults.string(keys::interval), QString("60"));
  QVERIFY(!defaults.contains(keys::password));
  QVERIFY(!defaults.contains(keys::hostname_tools));
  QVERIFY(!defaults.contains(keys::supress));
  // What was stored is text on disk too, not only in this process.
  QSettings raw = raw_store();
  QCOMPARE(raw.value(keys::company).typeId(), QMetaType::QString);
  QCOMPARE(raw.value(keys::interval).toString(), QString("60"));
}

// One key holds a value before seeding; `locale` is the locale of the seeding run.
void SettingsStoreTest::present_values_survive_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QLocale>("locale");

  const QLocale de("de_DE"), en("en_US");
  QTest::newRow("Company ChangeIP") << keys::company << "ChangeIP" << de;
  QTest::newRow("Company empty") << keys::company << "" << en;
  QTest::newRow("German placeholder, English system")
      << keys::company << QStringLiteral("Bitte wählen") << en;
  QTest::newRow("English placeholder, German system") << keys::company << "Please select" << de;
  QTest::newRow("Interval empty") << keys::interval << "" << en;
  QTest::newRow("Interval abc") << keys::interval << "abc" << de;
  QTest::newRow("Interval 5") << keys::interval << "5" << en;
  QTest::newRow("Hostname") << keys::hostname << "home.example.org" << en;
  QTest::newRow("Login with spaces") << keys::login << "  alice " << en;
  QTest::newRow("Optional") << keys::optional << QStringLiteral("bücher.example") << de;
}

void SettingsStoreTest::present_values_survive() {
  QFETCH(QString, key);
  QFETCH(QString, value);
  QFETCH(QLocale, locale);
  Defaults& defaults = Defaults::standard();
  defaults.set_string(key, value);

  seed_settings(defaults, locale);
  seed_settings(defaults, QLocale::c());  // a relaunch under another language
  QCOMPARE(defaults.string(key), value);
  // The other keys still get their first-run values.
  if (key != keys::company) QCOMPARE(defaults.string(keys::company), placeholder_for(locale));
  if (key != keys::interval) QCOMPARE(defaults.string(keys::interval), QString("60"));
  if (key != keys::hostname) QCOMPARE(defaults.string(keys::hostname), QString(""));
}

// Written behind the app's back (another program, an older version): such a value cannot be
// read as text, so it counts as absent and the next seeding replaces it.
void SettingsStoreTest::value_that_is_not_text_is_reseeded_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QVariant>("stored");
  QTest::addColumn<QString>("first_run");

  QTest::newRow("Company as a list")
      << keys::company << QVariant(QStringList{"ChangeIP", "Dyn"}) << "Please select";
  QTest::newRow("Interval as a list") << keys::interval << QVariant(QStringList{"6", "0"}) << "60";
  QTest::newRow("Login as a map") << keys::login << QVariant(QVariantMap{{"a", 1}}) << "";
}

void SettingsStoreTest::value_that_is_not_text_is_reseeded() {
  QFETCH(QString, key);
  QFETCH(QVariant, stored);
  QFETCH(QString, first_run);
  {
    QSettings raw = raw_store();
    raw.setValue(key, stored);
    raw.sync();
  }
  Defaults& defaults = Defaults::standard();
  QVERIFY(defaults.contains(key));
  QCOMPARE(defaults.string(key), std::nullopt);

  seed_settings(defaults, QLocale("en_US"));
  QCOMPARE(defaults.string(key), first_run);
}

// `plain` is a password left under the plain key; `stored` what the secure store holds;
// `readable` and `writable` whether its reads and writes succeed.
void SettingsStoreTest::read_password_data() {
  QTest::addColumn<bool>("readable");
  QTest::addColumn<bool>("writable");
  QTest::addColumn<std::optional<QString>>("stored");
  QTest::addColumn<std::optional<QString>>("plain");
  QTest::addColumn<QString>("password");
  QTest::addColumn<std::optional<QString>>("stored_after");
  QTest::addColumn<std::optional<QString>>("plain_after");
  QTest::addColumn<bool>("known");  // whether the text can be taken for the password

  using S = std::optional<QString>;
  const QString secret = QStringLiteral("s3cr'et $x ü");
  QTest::newRow("nothing anywhere") << true << true << S() << S() << "" << S() << S() << true;
  QTest::newRow("in the secure store")
      << true << true << S(secret) << S() << secret << S(secret) << S() << true;
  QTest::newRow("empty in the secure store")
      << true << true << S("") << S() << "" << S("") << S() << true;
  QTest::newRow("plain moves into the secure store")
      << true << true << S() << S(secret) << secret << S(secret) << S() << true;
  QTest::newRow("empty plain moves too")
      << true << true << S() << S("") << "" << S("") << S() << true;
  // The secure item wins; the stale copy in the clear goes.
  QTest::newRow("secure store wins over a stale plain copy")
      << true << true << S(secret) << S("old") << secret << S(secret) << S() << true;
  // Unreachable store: nothing is lost, the plain copy stays until a move succeeds.
  QTest::newRow("unavailable, plain kept")
      << false << false << S() << S(secret) << secret << S() << S(secret) << true;
  QTest::newRow("unavailable, nothing")
      << false << false << S() << S() << "" << S() << S() << false;
  // A failed read says nothing about the item: the plain copy must not overwrite it.
  QTest::newRow("read fails, newer item kept")
      << false << true << S("newer") << S(secret) << secret << S("newer") << S(secret) << true;
  QTest::newRow("read fails, store empty")
      << false << true << S() << S(secret) << secret << S() << S(secret) << true;
}

void SettingsStoreTest::read_password() {
  QFETCH(bool, readable);
  QFETCH(bool, writable);
  QFETCH(std::optional<QString>, stored);
  QFETCH(std::optional<QString>, plain);
  QFETCH(QString, password);
  QFETCH(std::optional<QString>, stored_after);
  QFETCH(std::optional<QString>, plain_after);
  QFETCH(bool, known);

  Defaults& defaults = Defaults::standard();
  ReadFailingStore store;
  if (stored) store.items.insert(keys::password, *stored);
  store.readable = readable;
  store.available = writable;
  if (plain) defaults.set_string(keys::password, *plain);

  const PasswordRead read = QCoro::waitFor(::read_password(defaults, store));
  QCOMPARE(read.text, password);
  QCOMPARE(read.known, known);
  QCOMPARE(defaults.string(keys::password), plain_after);
  QCOMPARE(defaults.contains(keys::password), plain_after.has_value());
  QCOMPARE(store.items.contains(keys::password), stored_after.has_value());
  if (stored_after) QCOMPARE(store.items.value(keys::password), *stored_after);
  QCOMPARE(store.items.size(), stored_after ? 1 : 0);

  // Once moved, a second read gives the same text from the secure store.
  QCOMPARE(QCoro::waitFor(::read_password(defaults, store)).text, password);
}

void SettingsStoreTest::write_password_data() {
  QTest::addColumn<bool>("available");
  QTest::addColumn<QString>("text");
  QTest::newRow("stored") << true << QStringLiteral("n3w ' pässword");
  QTest::newRow("empty stored") << true << "";
  QTest::newRow("unavailable") << false << "n3w";
}

void SettingsStoreTest::write_password() {
  QFETCH(bool, available);
  QFETCH(QString, text);
  Defaults& defaults = Defaults::standard();
  MemorySecureStore store;
  store.items.insert(keys::password, "old");
  store.available = available;

  QCOMPARE(QCoro::waitFor(::write_password(store, text)), available);
  QCOMPARE(store.items.value(keys::password), available ? text : QString("old"));
  QVERIFY(!defaults.contains(keys::password));
}

// The tests' bus address leads nowhere: the real store must answer, not wait for ever.
void SettingsStoreTest::keychain_without_secret_service_gives_up_quickly() {
  KeychainStore store("de.velmora.quorbit.test");
  QElapsedTimer timer;
  timer.start();
  const SecureStore::Item item = QCoro::waitFor(store.read(keys::password));
  QCOMPARE(item.status, SecureStore::Status::Unavailable);
  QVERIFY(item.text.isEmpty());
  QVERIFY(!QCoro::waitFor(store.write(keys::password, "secret")));
  QCOMPARE(QCoro::waitFor(store.read(keys::password)).status, SecureStore::Status::Unavailable);
  QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
  // With no session bus nothing could answer: the secret store's libraries were not loaded
  // just to learn that.
  const QByteArray maps = test_env::read_file("/proc/self/maps");
  QVERIFY(!maps.isEmpty());
  QVERIFY2(!maps.contains("libsecret-1.so"), "libsecret was loaded");
  QVERIFY2(!maps.contains("libgio-2.0.so"), "GIO was loaded");

  // Through the settings functions: the plain copy is kept, the text still comes back.
  Defaults::standard().set_string(keys::password, "plain");
  QCOMPARE(QCoro::waitFor(::read_password(Defaults::standard(), store)).text, QString("plain"));
  QCOMPARE(Defaults::standard().string(keys::password), QString("plain"));
  QVERIFY(!QCoro::waitFor(::write_password(store, "other")));
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
