// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The password through a real Secret Service: a private gnome-keyring on a private bus
// (see with_private_keyring.sh). The settings file must never hold the password.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "platform/defaults.h"
#include "platform/secure_store.h"
#include "settings/settings_store.h"
#include "test_env.h"

namespace {

const QString kService = QStringLiteral("de.velmora.quorbit");
// Characters that an INI writer or a careless log would change or expose.
const QString kMigrated = QStringLiteral("plain-Pässword '$HOME' ; x");
const QString kFirst = QStringLiteral("fïrst s3cret \"quoted\" = & %");
const QString kSecond = QStringLiteral("second-secret-\U0001F511");

QByteArray settings_file() { return test_env::read_file(Defaults::standard().file_name()); }

// How the settings file would spell the text: INI-escaped, as the settings store writes it.
QByteArray escaped_form(const QString& text) {
  QTemporaryDir folder;
  {
    QSettings ini(folder.filePath("probe.ini"), QSettings::IniFormat);
    ini.setValue("probe", text);
  }
  const QByteArray file = test_env::read_file(folder.filePath("probe.ini"));
  const qsizetype start = file.indexOf("probe=") + 6;
  return file.mid(start, file.indexOf('\n', start) - start);
}

bool holds(const QByteArray& file, const QString& text) {
  return file.contains(text.toUtf8()) || file.contains(escaped_form(text));
}

}  // namespace

class KeychainStoreTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void plain_password_moves_into_the_keyring();
  void written_password_reads_back();
  void replaced_password_reads_back();
  void settings_file_never_holds_the_password();
  void helper_and_window_share_items_data();
  void helper_and_window_share_items();
  void window_process_never_loads_the_secret_store_client();
  void removal_takes_one_item_alone_data();
  void removal_takes_one_item_alone();
  // Last: the keyring stays locked afterwards.
  void locked_keyring_is_told_from_a_missing_item();
};

void KeychainStoreTest::initTestCase() {
  if (qgetenv("QUORBIT_KEEP_BUS") != "1" || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    QFAIL("run under dbus-run-session with_private_keyring.sh, with QUORBIT_KEEP_BUS=1");
  QVERIFY2(Defaults::standard().file_name().startsWith(test_env::home() + "/"),
           qPrintable(Defaults::standard().file_name()));
  KeychainStore store(kService);
  QCOMPARE(QCoro::waitFor(store.read(keys::password)).status, SecureStore::Status::NotFound);
}

void KeychainStoreTest::plain_password_moves_into_the_keyring() {
  Defaults& defaults = Defaults::standard();
  defaults.set_string(keys::password, kMigrated);
  QVERIFY(holds(settings_file(), kMigrated));  // the check below can see it

  KeychainStore store(kService);
  QCOMPARE(QCoro::waitFor(read_password(defaults, store)).text, kMigrated);
  QVERIFY(!defaults.contains(keys::password));
  QVERIFY(!holds(settings_file(), kMigrated));

  KeychainStore fresh(kService);
  const SecureStore::Item item = QCoro::waitFor(fresh.read(keys::password));
  QCOMPARE(item.status, SecureStore::Status::Found);
  QCOMPARE(item.text, kMigrated);
  QCOMPARE(QCoro::waitFor(read_password(defaults, fresh)).text, kMigrated);
}

void KeychainStoreTest::written_password_reads_back() {
  KeychainStore store(kService);
  QVERIFY(QCoro::waitFor(write_password(store, kFirst)));
  KeychainStore fresh(kService);
  QCOMPARE(QCoro::waitFor(read_password(Defaults::standard(), fresh)).text, kFirst);
  QVERIFY(!Defaults::standard().contains(keys::password));
}

void KeychainStoreTest::replaced_password_reads_back() {
  KeychainStore store(kService);
  QVERIFY(QCoro::waitFor(write_password(store, kSecond)));
  QCOMPARE(QCoro::waitFor(read_password(Defaults::standard(), store)).text, kSecond);
  // Another service name is another item.
  KeychainStore other(kService + ".other");
  QCOMPARE(QCoro::waitFor(other.read(keys::password)).status, SecureStore::Status::NotFound);
}

void KeychainStoreTest::settings_file_never_holds_the_password() {
  Defaults& defaults = Defaults::standard();
  seed_settings(defaults, QLocale("de_DE"));
  defaults.set_string(keys::hostname, "home.example.org");
  const QByteArray file = settings_file();
  QVERIFY2(file.contains("home.example.org"), file.constData());
  QVERIFY(!file.contains("Password"));
  for (const QString& secret : {kMigrated, kFirst, kSecond})
    QVERIFY2(!holds(file, secret), qPrintable(secret));

  // The item lives in the Secret Service itself, where any client finds it (QtKeychain
  // names the service "server" and the key "user").
  QProcess lookup;
  lookup.start("secret-tool", {"lookup", "server", kService, "user", keys::password});
  QVERIFY(lookup.waitForFinished(10000));
  QCOMPARE(QString::fromUtf8(lookup.readAllStandardOutput()), kSecond);
}

// With the login keyring locked, the Secret Service asks for the unlock through a prompt;
// here no prompt can show (no display), which is how a refused prompt ends, and the read
// then finds "no such item". The store must tell that apart from a missing password, and
// the plain copy must neither be moved over the stored password nor dropped.
void KeychainStoreTest::locked_keyring_is_told_from_a_missing_item() {
  KeychainStore store(kService);
  QVERIFY(QCoro::waitFor(write_password(store, kFirst)));
  QProcess lock;
  lock.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                           "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                           "array:objpath:/org/freedesktop/secrets/aliases/default"});
  QVERIFY(lock.waitForFinished(10000));
  QCOMPARE(lock.exitCode(), 0);

  KeychainStore fresh(kService);
  const SecureStore::Item item = QCoro::waitFor(fresh.read(keys::password));
  QCOMPARE(item.status, SecureStore::Status::Locked);
  QCOMPARE(item.text, QString());

  Defaults& defaults = Defaults::standard();
  const PasswordRead nothing_plain = QCoro::waitFor(read_password(defaults, fresh));
  QVERIFY(!nothing_plain.known);
  QVERIFY(nothing_plain.locked);

  defaults.set_string(keys::password, kMigrated);
  const PasswordRead plain = QCoro::waitFor(read_password(defaults, fresh));
  QCOMPARE(plain.text, kMigrated);
  QVERIFY(defaults.contains(keys::password));
  defaults.remove(keys::password);

  // Another service name has no item in the locked keyring either way: locked is locked.
  KeychainStore other(kService + ".other");
  QCOMPARE(QCoro::waitFor(other.read(keys::password)).status, SecureStore::Status::Locked);
  // And through the app's helper.
  KeychainHelperStore helper(QStringLiteral(QUORBIT_APP), kService);
  QCOMPARE(QCoro::waitFor(helper.read(keys::password)).status, SecureStore::Status::Locked);
  // A locked item is no removed item.
  QVERIFY(!QCoro::waitFor(fresh.remove(keys::password)));
}

// The app reaches the store through a copy of itself (quorbit --keychain-helper): what one
// side writes, the other reads, whatever the text holds.
void KeychainStoreTest::helper_and_window_share_items_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("helper_writes");
  QTest::newRow("line feeds inside and at the end, helper writes")
      << QStringLiteral("line one\nline two\n") << true;
  QTest::newRow("line feeds inside and at the end, helper reads")
      << QStringLiteral("\nline one\nline two\n\n") << false;
  QTest::newRow("quotes and signs, helper writes") << kFirst << true;
  QTest::newRow("beyond the BMP, helper reads") << kSecond << false;
  QTest::newRow("a status word as the text, helper reads")
      << QStringLiteral("not-found\n") << false;
}

void KeychainStoreTest::helper_and_window_share_items() {
  QFETCH(QString, text);
  QFETCH(bool, helper_writes);
  KeychainHelperStore helper(QStringLiteral(QUORBIT_APP), kService);
  KeychainStore direct(kService);
  SecureStore& writer = helper_writes ? static_cast<SecureStore&>(helper) : direct;
  SecureStore& reader = helper_writes ? static_cast<SecureStore&>(direct) : helper;
  QVERIFY(QCoro::waitFor(writer.write(keys::password, text)));
  const SecureStore::Item item = QCoro::waitFor(reader.read(keys::password));
  QCOMPARE(item.status, SecureStore::Status::Found);
  QCOMPARE(item.text, text);
  QCOMPARE(QCoro::waitFor(helper.read(QStringLiteral("no-such-key"))).status,
           SecureStore::Status::NotFound);
  // A helper that cannot be started is an unreachable store, not "no password".
  KeychainHelperStore missing(test_env::home() + "/no/such/program", kService);
  QCOMPARE(QCoro::waitFor(missing.read(keys::password)).status, SecureStore::Status::Unavailable);
  QVERIFY(!QCoro::waitFor(missing.write(keys::password, text)));
}

// A record's item goes with the record; the item beside it stays. Through the helper too,
// whose answer is all the window has.
void KeychainStoreTest::removal_takes_one_item_alone_data() {
  QTest::addColumn<bool>("through_helper");
  QTest::newRow("direct") << false;
  QTest::newRow("through the helper") << true;
}

void KeychainStoreTest::removal_takes_one_item_alone() {
  QFETCH(bool, through_helper);
  KeychainStore direct(kService);
  KeychainHelperStore helper(QStringLiteral(QUORBIT_APP), kService);
  SecureStore& store = through_helper ? static_cast<SecureStore&>(helper) : direct;
  QVERIFY(QCoro::waitFor(direct.write("Password", kFirst)));
  QVERIFY(QCoro::waitFor(direct.write("Password-2", kSecond)));

  QVERIFY(QCoro::waitFor(store.remove("Password-2")));
  QCOMPARE(QCoro::waitFor(direct.read("Password-2")).status, SecureStore::Status::NotFound);
  const SecureStore::Item kept = QCoro::waitFor(direct.read("Password"));
  QCOMPARE(kept.status, SecureStore::Status::Found);
  QCOMPARE(kept.text, kFirst);
  // Gone already is gone.
  QVERIFY(QCoro::waitFor(store.remove("Password-2")));
  KeychainHelperStore missing(test_env::home() + "/no/such/program", kService);
  QVERIFY(!QCoro::waitFor(missing.remove("Password")));
}

// The real app, started as a person starts it, reads the stored password at launch through
// the helper: its own process never maps libsecret or GIO.
void KeychainStoreTest::window_process_never_loads_the_secret_store_client() {
  KeychainStore direct(kService);
  QVERIFY(QCoro::waitFor(direct.write(keys::password, kFirst)));
  QProcess app;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("PATH", QUORBIT_FIXTURES_BIN ":" + environment.value("PATH"));
  app.setProcessEnvironment(environment);
  app.setStandardOutputFile(QProcess::nullDevice());
  app.setStandardErrorFile(QProcess::nullDevice());
  app.start(QStringLiteral(QUORBIT_APP), {});
  QVERIFY(app.waitForStarted());
  const QString app_pid = QString::number(app.processId());
  // The helper is the app's child with the option as its one argument; wait until it has
  // come and gone, then look at what the app's process maps.
  bool helper_seen = false;
  bool helper_gone = false;
  QElapsedTimer waited;
  waited.start();
  while (!helper_gone && waited.elapsed() < 15000) {
    bool running = false;
    for (const QString& pid : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
      const QByteArray command = test_env::read_file("/proc/" + pid + "/cmdline");
      const QByteArray status = test_env::read_file("/proc/" + pid + "/status");
      if (command == QByteArray(QUORBIT_APP) + '\0' + "--keychain-helper" + '\0' &&
          status.contains("\nPPid:\t" + app_pid.toLatin1() + '\n'))
        running = true;
    }
    helper_seen = helper_seen || running;
    helper_gone = helper_seen && !running;
    QTest::qWait(20);
  }
  const QByteArray maps = test_env::read_file("/proc/" + app_pid + "/maps");
  app.kill();
  app.waitForFinished();
  QVERIFY2(helper_seen && helper_gone, "the app started no helper that ended");
  QVERIFY(maps.contains("libQt6Widgets"));
  QVERIFY2(!maps.contains("libsecret-1.so"), "the window's process loaded libsecret");
  QVERIFY2(!maps.contains("libgio-2.0.so"), "the window's process loaded GIO");
}

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "tst_keychain_store.moc"
