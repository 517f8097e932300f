// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The installed app: the relocatable folder, the desktop files as the validators see
// them, and the options answered without a window.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "alert_recorder.h"
#include "app/app_mover.h"
#include "build_config.h"
#include "platform/bundle.h"
#include "platform/host_profile.h"
#include "test_env.h"

namespace {

struct Run {
  int status = -1;
  QString output;
  QString errors;
};

Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  Run result;
  if (!process.waitForFinished(120000)) {
    result.errors = process.errorString();
    return result;
  }
  result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.output = QString::fromUtf8(process.readAllStandardOutput());
  result.errors = QString::fromUtf8(process.readAllStandardError());
  return result;
}

QStringList files_below(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next().mid(folder.size());
  files.sort();
  return files;
}

const QString kId = QStringLiteral(QUORBIT_APP_ID);

}  // namespace

class InstallTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void layout();
  void resources_match_the_build_tree();
  void modules_where_the_app_opens_them_data();
  void modules_where_the_app_opens_them();
  void icons();
  void desktop_entry();
  void metainfo();
  void own_folder_is_offered_the_move();
  void options_without_a_display_data();
  void options_without_a_display();

 private:
  QTemporaryDir prefix_;
  QString root_;
};

void InstallTest::initTestCase() {
  QVERIFY(prefix_.isValid());
  // A prefix with a space, as a user's own folder may have.
  root_ = prefix_.path() + "/My Apps/Quorbit";
  const Run install = run("cmake", {"--install", QUORBIT_BUILD_DIR, "--prefix", root_});
  QVERIFY2(install.status == 0, qPrintable(install.output + install.errors));
}

void InstallTest::layout() {
  // The app and, beside it, the agent and the watcher their units name.
  for (const char* name : {"/bin/quorbit", "/bin/quorbit-agent", "/bin/quorbit-watcher"}) {
    const QFileInfo executable(root_ + name);
    QVERIFY2(executable.isFile(), name);
    QVERIFY2(executable.isExecutable(), name);
  }
  for (const QString& file :
       {"/share/applications/" + kId + ".desktop", "/share/metainfo/" + kId + ".metainfo.xml",
        "/share/icons/hicolor/scalable/apps/" + kId + ".svg",
        "/share/icons/hicolor/256x256/apps/" + kId + ".png",
        QStringLiteral("/share/man/man1/quorbit.1.gz"),
        QStringLiteral("/share/man/man1/quorbit-agent.1.gz"),
        QStringLiteral("/share/man/man1/quorbit-watcher.1.gz")})
    QVERIFY2(QFileInfo(root_ + file).isFile(), qPrintable(file));
}

void InstallTest::resources_match_the_build_tree() {
  // The app finds its agent files next to its executable; an installed copy must hold
  // what the build tree it was tested from holds.
  const QString built = QStringLiteral(QUORBIT_BUILD_DIR "/share/quorbit");
  const QString installed = root_ + "/share/quorbit";
  const QStringList files = files_below(built);
  QCOMPARE(files_below(installed), files);
  for (const QString& file : files)
    QVERIFY2(test_env::read_file(installed + file) == test_env::read_file(built + file),
             qPrintable(file));
}

// The app opens its modules by path below the folder it runs from; the install must put
// each there, loadable with the libraries it links.
void InstallTest::modules_where_the_app_opens_them_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("symbol");
  QTest::newRow("the history window's chart") << "quorbit_address_chart"
                                              << "quorbit_make_address_chart";
}

void InstallTest::modules_where_the_app_opens_them() {
  QFETCH(QString, name);
  QFETCH(QString, symbol);
  QLibrary module(root_ + "/" QUORBIT_MODULE_DIR "/" + name);
  QVERIFY2(module.load(), qPrintable(module.errorString()));
  QVERIFY(module.resolve(symbol.toLatin1().constData()));
}

void InstallTest::icons() {
  QCOMPARE(test_env::read_file(root_ + "/share/icons/hicolor/scalable/apps/" + kId + ".svg"),
           test_env::read_file(QUORBIT_SOURCE_DIR "/Resources/images/AppLogo.svg"));
  const QImage png(root_ + "/share/icons/hicolor/256x256/apps/" + kId + ".png");
  QVERIFY(!png.isNull());
  QCOMPARE(png.size(), QSize(256, 256));
  // Drawn, not blank: the middle of the logo is opaque.
  QCOMPARE(qAlpha(png.pixel(128, 128)), 255);
}

void InstallTest::desktop_entry() {
  const QString entry = root_ + "/share/applications/" + kId + ".desktop";
  const Run validate = run("desktop-file-validate", {entry});
  QVERIFY2(validate.status == 0 && validate.output.isEmpty(),
           qPrintable(validate.output + validate.errors));
  const QStringList lines = QString::fromUtf8(test_env::read_file(entry)).split('\n');
  QVERIFY(lines.contains("Icon=" + kId));
  QVERIFY(lines.contains("Exec=quorbit"));
  QVERIFY(lines.contains("Name=Quorbit"));
}

void InstallTest::metainfo() {
  const QString file = root_ + "/share/metainfo/" + kId + ".metainfo.xml";
  const Run validate = run("appstreamcli", {"validate", "--no-net", file});
  QVERIFY2(validate.status == 0, qPrintable(validate.output + validate.errors));
  // The whole tree as a software centre reads it: metainfo, desktop entry and icons.
  const Run tree = run("appstreamcli", {"validate-tree", "--no-net", root_});
  QVERIFY2(tree.status == 0, qPrintable(tree.output + tree.errors));
  const QString text = QString::fromUtf8(test_env::read_file(file));
  QVERIFY(text.contains("<id>" + kId + "</id>"));
  QVERIFY(text.contains("<release version=\"" QUORBIT_VERSION "\""));
}

// The move offer knows an install folder of the app's own by what it holds; that must
// be what `cmake --install` lays out, whatever the install comes to hold later.
void InstallTest::own_folder_is_offered_the_move() {
  HostProfile::Environment environment;
  environment.home = test_env::home();
  environment.user_name = QStringLiteral("someone");
  const HostProfile profile = HostProfile::for_os(HostProfile::Os::Linux, environment);
  AlertRecorder person;  // declines
  int started = 0;
  QCoro::waitFor(
      AppMover(
          Bundle(root_, profile.resource_path(root_), QStringLiteral("Quorbit"), QUORBIT_VERSION),
          profile, [&](const QString&, const QStringList&) { return ++started > 0; }, [] {})
          .move_to_applications());
  QCOMPARE(person.shown.size(), 1);
  QCOMPARE(started, 0);
  QVERIFY(QFileInfo(root_ + "/bin/quorbit").isFile());
}

void InstallTest::options_without_a_display_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<QString>("starts_with");
  QTest::newRow("--version") << "--version" << QStringLiteral("Quorbit " QUORBIT_VERSION "\n");
  QTest::newRow("-v") << "-v" << QStringLiteral("Quorbit " QUORBIT_VERSION "\n");
  QTest::newRow("--help") << "--help" << QStringLiteral("Usage: quorbit ");
  QTest::newRow("-h") << "-h" << QStringLiteral("Usage: quorbit ");
}

void InstallTest::options_without_a_display() {
  QFETCH(QString, option);
  QFETCH(QString, starts_with);
  // No display to reach: a window, or only the application object of one, would fail.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.insert("QT_QPA_PLATFORM", "xcb");
  const Run answer = run(root_ + "/bin/quorbit", {option}, environment);
  QCOMPARE(answer.status, 0);
  QVERIFY2(answer.output.startsWith(starts_with), qPrintable(answer.output));
  if (option.contains('v')) QCOMPARE(answer.output, starts_with);
  QCOMPARE(answer.errors, QString());
}

QTEST_GUILESS_MAIN(InstallTest)
#include "tst_install.moc"
