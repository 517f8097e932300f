// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real executable, ended the way a logout, Ctrl-C or a closed terminal ends it: the
// normal quit still runs and tidies the settings.
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <signal.h>

#include "build_config.h"
#include "platform/defaults.h"
#include "settings/settings_store.h"
#include "test_env.h"

class TerminationTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() {
    test_env::isolate();
    test_env::use_stub_tools();
  }

 private slots:
  void signal_quits_the_normal_way_data();
  void signal_quits_the_normal_way();
};

void TerminationTest::signal_quits_the_normal_way_data() {
  QTest::addColumn<int>("signal_number");
  QTest::newRow("SIGTERM") << int(SIGTERM);
  QTest::newRow("SIGINT") << int(SIGINT);
  QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TerminationTest::signal_quits_the_normal_way() {
  QFETCH(int, signal_number);
  Defaults& defaults = Defaults::standard();
  defaults.set_string(keys::hostname_tools, "example.org");
  defaults.set_boolean(keys::supress, true);
  defaults.remove(keys::interval);

  QProcess app;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  app.setProcessEnvironment(environment);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(QStringLiteral(QUORBIT_BUILD_DIR "/bin/quorbit"), {});
  QVERIFY(app.waitForStarted());
  // The window has loaded once its first-run values are stored.
  QTRY_VERIFY_WITH_TIMEOUT(test_env::read_file(defaults.file_name()).contains("Interval="), 10000);

  ::kill(static_cast<pid_t>(app.processId()), signal_number);
  QVERIFY(app.waitForFinished(10000));
  QCOMPARE(app.exitStatus(), QProcess::NormalExit);
  QCOMPARE(app.exitCode(), 0);
  QVERIFY(!test_env::read_file(defaults.file_name()).contains("HostnameTools"));
  QVERIFY(test_env::read_file(defaults.file_name()).contains("Supress=true"));
}

QTEST_GUILESS_MAIN(TerminationTest)
#include "tst_termination.moc"
