// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window over a real Secret Service (a private gnome-keyring on a private bus, see
// tests/settings/with_private_keyring.sh): a password the keyring would not give is no empty
// password. Update then sends nothing, the background agent keeps its script, and the
// window says why.
#include <QLabel>
#include <QProcess>
#include <QTest>

#include "alert_recorder.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

Q_DECLARE_METATYPE(ViewController::PasswordState)

namespace {

const QString kAddress = QStringLiteral("203.0.113.7");
const QByteArray kScript = "curl 'https://www.duckdns.org/update?token=kept'";

bool lock_keyring() {
  QProcess lock;
  lock.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                           "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                           "array:objpath:/org/freedesktop/secrets/aliases/default"});
  return lock.waitForFinished(10000) && lock.exitStatus() == QProcess::NormalExit &&
         lock.exitCode() == 0;
}

}  // namespace

class KeyringWindowTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  // The rows run in order; the last leaves the keyring locked.
  void update_without_the_password_sends_nothing_data();
  void update_without_the_password_sends_nothing();
};

void KeyringWindowTests::initTestCase() {
  if (qgetenv("QUORBIT_KEEP_BUS") != "1" || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    QFAIL("run under dbus-run-session with_private_keyring.sh, with QUORBIT_KEEP_BUS=1");
  set_secure_store(nullptr);  // the app's own store: the Secret Service
  Defaults::standard().set_string(keys::company, "DuckDNS");
  Defaults::standard().set_string(keys::hostname, "home.example.org");
}

void KeyringWindowTests::update_without_the_password_sends_nothing_data() {
  QTest::addColumn<bool>("stored_then_locked");
  QTest::addColumn<QString>("note");   // under the password field; "" when hidden
  QTest::addColumn<QString>("alert");  // shown at Update; "" for none

  QTest::newRow("nothing stored, keyring open") << false << ""
                                                << "Type the password first.";
  QTest::newRow("stored, keyring locked, unlock refused")
      << true
      << "The keyring is locked, so the stored password could not be read. Unlock the keyring "
         "and start Quorbit again, or type the password to update; until then nothing is sent "
         "and the background agent keeps its script."
      << "";
}

void KeyringWindowTests::update_without_the_password_sends_nothing() {
  QFETCH(bool, stored_then_locked);
  QFETCH(QString, note);
  QFETCH(QString, alert);
  if (stored_then_locked) {
    KeychainStore store(QStringLiteral("de.velmora.quorbit"));
    QVERIFY(QCoro::waitFor(write_password(store, QStringLiteral("kept"))));
    QVERIFY(lock_keyring());
  }
  const QString script = HostProfile::current().agent_script_path();
  QVERIFY(test_env::write_file(script, kScript));

  AlertRecorder alerts;
  auto runner = std::make_unique<ScriptedRunner>();
  ScriptedRunner* commands = runner.get();
  commands->outputs.insert(public_address_fetch_line(), kAddress);
  ViewController controller(std::move(runner));
  controller.viewDidLoad();
  QCoro::waitFor(controller.viewDidAppear());
  // The field says it is reading until the store has answered.
  QTRY_COMPARE_WITH_TIMEOUT(controller.outlets().password_field->placeholderText(), QString(),
                            20000);
  QCOMPARE(controller.outlets().password_field->text(), QString());
  const QLabel* shown_note = controller.outlets().password_note;
  QCOMPARE(shown_note->isHidden() ? QString() : shown_note->text(), note);

  const QStringList before = commands->ran;
  QCoro::waitFor(controller.update());

  QCOMPARE(commands->ran, before);
  QCOMPARE(test_env::read_file(script), kScript);
  QStringList shown;
  for (const Alert& each : alerts.shown) shown << each.informative;
  QCOMPARE(shown, alert.isEmpty() ? QStringList() : QStringList{alert});
  QCOMPARE(shown_note->isHidden() ? QString() : shown_note->text(), note);
}

QTEST_MAIN(KeyringWindowTests)
#include "keyring_window_tests.moc"
