// The password through a real Secret Service: a private gnome-keyring on a private bus
// (see with_private_keyring.sh). The settings file must never hold the password.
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
}

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "tst_keychain_store.moc"
