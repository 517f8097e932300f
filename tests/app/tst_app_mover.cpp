// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tst_app_mover.h"
#include "app/move_lines.h"

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "alert_recorder.h"
#include "app/app_delegate.h"
#include "app/app_mover.h"
#include "build_config.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "settings/settings_store.h"
#include "test_env.h"

namespace {

// Runs the move to the Applications folder on small made-up installs and checks what the flow
// shows, copies, removes and starts. A typical case lays out a source folder, queues the person's
// answers in an AlertRecorder, waits for the coroutine to end and then inspects the alerts, the
// Outcome and the file system. Launching and quitting are callbacks that only record, so the test
// process outlives a successful move. Where the flow calls external tools, stubs log their
// arguments; environment variables choose the log file and the tool that fails, and cleanup()
// clears them after each row.
struct Started {
  QString program;
  QStringList arguments;
};

// What a flow did that would outlive it in the app: programs started, quits asked for.
struct Outcome {
  QList<Started> started;
  int quits = 0;
  // What the launch callback reports back to the flow; false plays a program that could not be
  // started.
  bool launch_succeeds = true;
};

// Both callbacks keep a reference to the outcome, so it must outlive the returned mover. The tests
// use that mover as a temporary, which lives until the end of the full expression and so until
// waitFor() has returned.
AppMover mover(const Bundle& bundle, const HostProfile& profile, Outcome& outcome) {
  return AppMover(
      bundle, profile,
      [&outcome](const QString& program, const QStringList& arguments) {
        outcome.started << Started{program, arguments};
        return outcome.launch_succeeds;
      },
      [&outcome] { ++outcome.quits; });
}

// The home folder decides where the Linux Applications folder lies. A test can pass another home
// to make that folder fall inside the bundle itself.
HostProfile linux_profile(const QString& home = test_env::home()) {
  HostProfile::Environment environment;
  environment.home = home;
  environment.user_name = QStringLiteral("someone");
  return HostProfile::for_os(HostProfile::Os::Linux, environment);
}

// The Applications folder is a parameter so that the macOS flow can run against a temporary
// folder. Callers pass it with a trailing slash, since file names are appended to it directly.
HostProfile mac_profile(const QString& applications) {
  HostProfile::Environment environment;
  environment.home = test_env::home();
  environment.user_name = QStringLiteral("someone");
  environment.mac_applications = applications;
  return HostProfile::for_os(HostProfile::Os::MacOS, environment);
}

Bundle bundle_at(const QString& path, const HostProfile& profile) {
  return Bundle(path, profile.resource_path(path), QStringLiteral("Quorbit"),
                QStringLiteral("1.0.0"));
}

// Only a leading tilde is replaced: "~/Downloads/Quorbit" ends up below the isolated home, while
// "/usr" passes through unchanged.
QString expand_home(QString path) {
  if (path.startsWith('~')) path.replace(0, 1, test_env::home());
  return path;
}

const QByteArray kExecutable = "#!/bin/sh\necho moved copy\n";
const QByteArray kAgentFile = "<plist version=\"1.0\"/>\n";

// A small copy of the app: its executable, one resource file and a relative link.
bool make_bundle(const QString& path, const HostProfile& profile) {
  const QString executable = profile.executable_in_bundle(path);
  if (!test_env::write_file(executable, kExecutable)) return false;
  // The execute bits are added to the permissions the file already has. verify_bundle() requires
  // them on the copy, so a move that lost them would fail there.
  if (!QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner |
                                             QFile::ExeGroup | QFile::ExeOther))
    return false;
  if (!test_env::write_file(profile.resource_path(path) + "/plist/de.velmora.quorbit.plist",
                            kAgentFile))
    return false;
  std::error_code error;
  // The target is relative to the link's own folder, so the link still resolves after the whole
  // tree has moved.
  std::filesystem::create_symlink(
      "plist/de.velmora.quorbit.plist",
      QFile::encodeName(profile.resource_path(path) + "/agent").toStdString(), error);
  return !error;
}

// Checks that a folder holds a complete copy made by make_bundle.
void verify_bundle(const QString& path, const HostProfile& profile) {
  // A failing check returns from this helper only: the test is marked as failed, but the caller
  // goes on with its next line.
  const QString executable = profile.executable_in_bundle(path);
  QCOMPARE(test_env::read_file(executable), kExecutable);
  QVERIFY2(QFileInfo(executable).isExecutable(), qPrintable(executable));
  QCOMPARE(test_env::read_file(profile.resource_path(path) + "/plist/de.velmora.quorbit.plist"),
           kAgentFile);
  const QFileInfo link(profile.resource_path(path) + "/agent");
  QVERIFY(link.isSymLink());
  // read_symlink() gives the target as stored, whereas Qt's own accessor would give an absolute
  // path. Comparing the stored text catches a copy that turned the relative link into an absolute
  // one.
  QCOMPARE(QString::fromStdString(
               std::filesystem::read_symlink(QFile::encodeName(link.filePath()).toStdString())),
           QStringLiteral("plist/de.velmora.quorbit.plist"));
}

// One record per stub run: the tool's name, then its arguments.
QList<QStringList> read_log(const QString& path) {
  QList<QStringList> records;
  const QByteArray log = test_env::read_file(path);
  // Records end with a newline and fields with a NUL byte, so "rm\0-r\0/x\0" gives the fields rm,
  // -r and /x after the empty last piece is dropped. Empty arguments in the middle survive. An
  // argument that holds a newline would be cut into two records, so logged arguments must not
  // contain one.
  for (const QByteArray& record : log.split('\n')) {
    if (record.isEmpty()) continue;
    QStringList fields;
    for (const QByteArray& field : record.split('\0')) fields << QString::fromUtf8(field);
    fields.removeLast();  // every field ends with a NUL byte
    records << fields;
  }
  return records;
}

// Reads an AppleScript string literal starting at `from` (the opening quote) the way
// AppleScript does; sets `end` past the closing quote. Empty when the literal is invalid.
std::optional<QString> applescript_literal(const QString& text, qsizetype from, qsizetype& end) {
  // `end` is written only when a closing quote is found, so callers must check the result before
  // using it. For the text "a\"b" followed by more, read from 0, the value is a"b and `end` is 6,
  // the index just after the closing quote.
  if (from >= text.size() || text[from] != '"') return std::nullopt;
  QString value;
  for (qsizetype i = from + 1; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '"') {
      end = i + 1;
      return value;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    // Steps onto the escaped character, so that an escaped quote is not taken for the closing one.
    // A backslash as the very last character has nothing to escape and makes the literal invalid.
    if (++i >= text.size()) return std::nullopt;
    switch (text[i].unicode()) {
      case '"':
        value += '"';
        break;
      case '\\':
        value += '\\';
        break;
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      default:
        return std::nullopt;  // AppleScript refuses to compile any other escape
    }
  }
  // Reached when the text ends before a closing quote.
  return std::nullopt;
}

// Gives bash's exit code, or -1 when a signal ended it, so callers compare with 0 for success. The
// line is handed over as one argument, which leaves all the quoting in it for bash to resolve. The
// wait has no time limit.
int run_bash(const QString& line) {
  QProcess process;
  process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), line});
  process.waitForFinished(-1);
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Puts a `groups` that prints the given list first on PATH, so the administrator check
// sees the user in exactly these groups.
class GroupsStub {
 public:
  explicit GroupsStub(const QString& groups) {
    // The list ends up between single quotes in the script, so it must not contain one itself.
    const QString script = folder_.path() + "/groups";
    test_env::write_file(script, "#!/bin/sh\necho '" + groups.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // PATH belongs to the whole process, so the stub affects every program started while this
    // object lives. The old value stays behind the new folder, which keeps the other tools
    // reachable.
    saved_path_ = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder_.path()) + ':' + saved_path_);
  }
  // The destructor's body runs before the members are destroyed, so PATH stops naming the folder
  // before QTemporaryDir deletes it.
  ~GroupsStub() { qputenv("PATH", saved_path_); }

 private:
  QTemporaryDir folder_;
  QByteArray saved_path_;
};

// Makes a folder impossible to take out of its parent for this user: either the folder
// and everything in it (a read-only disk image) or only its parent, with the folder's own
// content still writable. As root, permission bits do not stop removal, so the immutable
// attribute stands in; it needs a file system that has it.
class Unremovable {
 public:
  enum class Scope { Everything, OnlyParent };

  Unremovable(QString path, Scope scope) : path_(std::move(path)), scope_(scope) {
    if (geteuid() == 0) {
      // Set before the command runs, so that the destructor takes the attribute off again even if
      // chattr failed after changing some of the files.
      immutable_ = true;
      ok_ = run_bash(attributes("+i")) == 0;
    } else {
      ok_ = run_bash(permissions("a-w")) == 0;
    }
  }
  // Undoes the change whether or not ok() was true, because a failed command may have changed part
  // of the tree. Earlier modes are not recorded: the owner simply gets write permission back
  // everywhere the change reached.
  ~Unremovable() {
    if (immutable_)
      run_bash(attributes("-i"));
    else
      run_bash(permissions("u+w"));
  }
  bool ok() const { return ok_; }

 private:
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: o'neil becomes 'o'\''neil'. The parameter is a copy because
  // replace() works in place.
  static QString quoted(QString text) { return "'" + text.replace("'", "'\\''") + "'"; }
  QString parent() const { return QFileInfo(path_).absolutePath(); }
  // Links have no attributes of their own; an immutable folder keeps them in place.
  QString attributes(const QString& change) const {
    if (scope_ == Scope::OnlyParent) return "chattr " + change + " " + quoted(parent());
    return "find " + quoted(path_) + " ! -type l -exec chattr " + change + " {} +";
  }
  QString permissions(const QString& change) const {
    if (scope_ == Scope::OnlyParent) return "chmod " + change + " " + quoted(parent());
    // Taking a folder out of its parent needs write permission on the parent, so the parent is
    // changed in both scopes. Here it is changed recursively, which also reaches whatever else
    // lies in it.
    return "chmod -R " + change + " " + quoted(path_) + " " + quoted(parent());
  }

  QString path_;
  Scope scope_;
  bool immutable_ = false;
  bool ok_ = false;
};

// Lists paths relative to the folder, each starting with a slash, and sorts them because the
// iterator promises no order. Links are listed but not followed. A missing folder gives an empty
// list, so rows that lay out nothing can be compared in the same way. Only names are recorded, so
// a changed file content would go unnoticed here.
QStringList files_below(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next().mid(folder.size());
  files.sort();
  return files;
}

// What a folder holds when the flow looks at it.
enum class Contents {
  Nothing,       // no such folder
  App,           // the app's executable and resources only
  FullInstall,   // all that an install lays out: desktop files, manual, chart module
  SharedPrefix,  // the app's install beside another program's files
  BuildTree,     // the app as the build leaves it, beside the build's own files
};

// Lays out what `cmake --install` puts into a prefix, beside make_bundle's files.
bool add_desktop_files(const QString& prefix) {
  return test_env::write_file(prefix + "/share/applications/de.velmora.quorbit.desktop",
                              "[Desktop Entry]\n") &&
         test_env::write_file(prefix + "/share/icons/hicolor/256x256/apps/de.velmora.quorbit.png",
                              "png") &&
         test_env::write_file(prefix + "/share/icons/hicolor/scalable/apps/de.velmora.quorbit.svg",
                              "<svg/>") &&
         test_env::write_file(prefix + "/share/metainfo/de.velmora.quorbit.metainfo.xml", "<c/>") &&
         test_env::write_file(prefix + "/share/man/man1/quorbit.1.gz", "gz") &&
         test_env::write_file(prefix + "/" QUORBIT_MODULE_DIR "/libquorbit_address_chart.so",
                              "module");
}

bool lay_out(const QString& path, Contents contents, const HostProfile& profile) {
  switch (contents) {
    // Succeeds without touching the disk, which lets rows name real system paths such as /usr.
    case Contents::Nothing:
      return true;
    case Contents::App:
      return make_bundle(path, profile);
    case Contents::FullInstall:
      return make_bundle(path, profile) && add_desktop_files(path);
    case Contents::SharedPrefix:
      return make_bundle(path, profile) && add_desktop_files(path) &&
             test_env::write_file(path + "/bin/other-tool", "#!/bin/sh\n") &&
             test_env::write_file(path + "/share/icons/hicolor/256x256/apps/other.png", "png");
    case Contents::BuildTree:
      return make_bundle(path, profile) && test_env::write_file(path + "/CMakeCache.txt", "") &&
             test_env::write_file(path + "/build.ninja", "");
  }
  // The switch has no default label, so a compiler can warn about an enumerator without a case. A
  // value outside the enumeration ends up here and counts as a failed layout.
  return false;
}

}  // namespace

// Makes the enumerations usable as column types in the test tables. The macro has to stand at
// global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Contents)
Q_DECLARE_METATYPE(Unremovable::Scope)

void AppMoverTest::init() {
  // QTest calls init() before every data row. Without the two removals below, a stored "do not ask
  // again" would silence the offer in later rows, and a copy left in the Applications folder would
  // pass for the result of the next move.
  test_env::use_stub_tools();
  Defaults::standard().remove(keys::supress);
  QDir(test_env::home() + "/Applications").removeRecursively();
}

void AppMoverTest::cleanup() {
  // Runs after every row, also when it failed or was skipped. The variables are process-wide and
  // would otherwise redirect the stubs of a later test. return_key_declines() also needs the
  // presenter gone, since it waits for a real QMessageBox.
  qunsetenv("QUORBIT_MOVE_LOG");
  qunsetenv("QUORBIT_MOVE_FAIL");
  set_alert_presenter(nullptr);
}

void AppMoverTest::offer_data() {
  QTest::addColumn<QString>("bundle_path");
  QTest::addColumn<Contents>("contents");
  QTest::addColumn<bool>("switched_off");
  QTest::addColumn<bool>("offered");
  const Contents app = Contents::App;

  QTest::newRow("in /Applications")
      << "/Applications/Quorbit.app" << Contents::Nothing << false << false;
  QTest::newRow("below /Applications")
      << "/Applications/Sub/Quorbit.app" << Contents::Nothing << false << false;
  QTest::newRow("in the home Applications")
      << "~/Applications/Quorbit.app" << app << false << false;
  QTest::newRow("on another volume")
      << "/Volumes/Stick/Applications/Quorbit.app" << Contents::Nothing << false << false;
  QTest::newRow("in Downloads") << "~/Downloads/Quorbit.app" << app << false << true;
  QTest::newRow("in Downloads, switched off") << "~/Downloads/Quorbit.app" << app << true << false;
  // The counterpart of the shared prefix rows below: the same desktop files are present, but
  // nothing belonging to another program, and the folder itself carries the app's name.
  QTest::newRow("a whole install in its own folder")
      << "~/Downloads/Quorbit" << Contents::FullInstall << false << true;
  QTest::newRow("spaces") << "~/My Downloads/Quorbit 2.app" << app << false << true;
  QTest::newRow("non-ASCII") << "~/Téléchargements/Quorbit-ü.app" << app << false << true;
  // The folder name holds a literal "%20". Code that decoded the path like a URL would look for
  // "Quorbit copy" and find nothing.
  QTest::newRow("percent") << "~/100% done/Quorbit%20copy" << app << false << true;
  // "ApplicationsOld" begins with "Applications", so a prefix comparison that ignores the
  // following slash would wrongly count this copy as already installed.
  QTest::newRow("a folder merely named like Applications")
      << "~/ApplicationsOld/Quorbit" << app << false << true;
  QTest::newRow("system install in /usr") << "/usr" << Contents::Nothing << false << false;
  QTest::newRow("system install in /usr/local")
      << "/usr/local" << Contents::Nothing << false << false;
  // The name is matched with its case: the same files in "quorbit" bring no offer, whereas
  // "Quorbit" does.
  QTest::newRow("renamed folder") << "~/Downloads/quorbit" << app << false << false;
  QTest::newRow("folder gone") << "~/Downloads/Quorbit" << Contents::Nothing << false << false;
  // Shared prefixes and build trees, also where a parent folder carries the name.
  QTest::newRow("~/.local") << "~/.local" << Contents::SharedPrefix << false << false;
  QTest::newRow("~/.local holding only the app")
      << "~/.local" << Contents::FullInstall << false << false;
  QTest::newRow("~/.local in a home named after the app")
      << "~/QuorbitFan/home/.local" << Contents::FullInstall << false << false;
  QTest::newRow("a prefix named after the app, shared")
      << "~/Quorbit-and-friends" << Contents::SharedPrefix << false << false;
  QTest::newRow("build tree of a clone")
      << "~/src/Quorbit/build" << Contents::BuildTree << false << false;
  QTest::newRow("build tree named after the app")
      << "~/src/Quorbit" << Contents::BuildTree << false << false;
}

void AppMoverTest::offer() {
  QFETCH(QString, bundle_path);
  QFETCH(Contents, contents);
  QFETCH(bool, switched_off);
  QFETCH(bool, offered);
  if (switched_off) Defaults::standard().set_boolean(keys::supress, true);
  AlertRecorder person;  // declines whatever it is shown

  const HostProfile profile = linux_profile();
  bundle_path = expand_home(bundle_path);
  QVERIFY(lay_out(bundle_path, contents, profile));
  // Taken before the flow runs and compared at the end: whether or not an offer was shown,
  // declining must leave the same set of files.
  const QStringList files = files_below(bundle_path);
  auto tidy = qScopeGuard([&] {
    // Rows that lay out nothing may name real folders such as /usr or /usr/local, so only folders
    // filled by lay_out() may be deleted. Keep this condition when adding rows.
    if (contents != Contents::Nothing) QDir(bundle_path).removeRecursively();
  });
  Outcome outcome;
  QCoro::waitFor(mover(bundle_at(bundle_path, profile), profile, outcome).move_to_applications());

  QCOMPARE(person.shown.size(), offered ? 1 : 0);
  QVERIFY(outcome.started.isEmpty());
  QCOMPARE(outcome.quits, 0);
  // The key exists only if this test stored it: a plain decline without the tick must not write
  // anything, not even false.
  QCOMPARE(Defaults::standard().contains(keys::supress), switched_off);
  QCOMPARE(files_below(bundle_path), files);
}

void AppMoverTest::offer_texts_data() {
  QTest::addColumn<bool>("mac");
  QTest::addColumn<QString>("folder");  // below the home folder
  QTest::addColumn<QString>("informative");
  const QString home = test_env::home();

  QTest::newRow("Linux, from Downloads")
      << false << "Downloads"
      << "I can move myself to the Applications folder in your home folder (" + home +
             "/Applications) if you'd like. This will keep your Downloads folder uncluttered.";
  QTest::newRow("Linux, from elsewhere")
      << false << "Programs"
      << "I can move myself to the Applications folder in your home folder (" + home +
             "/Applications) if you'd like.";
  QTest::newRow("macOS, from Downloads")
      << true << "Downloads"
      << "I can move myself to the Applications folder if you'd like. This will keep your "
         "Downloads folder uncluttered.";
  QTest::newRow("macOS, from elsewhere")
      << true << "Programs/Old"
      << "I can move myself to the Applications folder if you'd like.";
}

void AppMoverTest::offer_texts() {
  QFETCH(bool, mac);
  QFETCH(QString, folder);
  QFETCH(QString, informative);
  AlertRecorder person;
  QTemporaryDir applications;
  // The macOS rows get an empty temporary folder as their Applications folder, so the outcome does
  // not depend on what the machine has in /Applications.
  const HostProfile profile = mac ? mac_profile(applications.path() + '/') : linux_profile();
  const QString source = test_env::home() + '/' + folder + (mac ? "/Quorbit.app" : "/Quorbit");
  QVERIFY(make_bundle(source, profile));
  auto tidy = qScopeGuard([&] { QDir(source).removeRecursively(); });
  Outcome outcome;
  QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());

  QCOMPARE(person.shown.size(), 1);
  const Alert& alert = person.shown.first();
  QCOMPARE(alert.style, Alert::Style::Informational);
  QCOMPARE(alert.message, QStringLiteral("Move to Applications folder?"));
  QCOMPARE(alert.informative, informative);
  QCOMPARE(alert.buttons,
           QStringList({"Do Not Move", "Move to Applications Folder"}));  // first is default
  QVERIFY(alert.shows_suppression);
}

void AppMoverTest::decline_data() {
  QTest::addColumn<bool>("ticked");
  QTest::newRow("checkbox ticked") << true;
  QTest::newRow("checkbox clear") << false;
}

void AppMoverTest::decline() {
  QFETCH(bool, ticked);
  const HostProfile profile = linux_profile();
  const QString source = test_env::home() + "/Downloads/Quorbit";
  QVERIFY(make_bundle(source, profile));
  auto tidy = qScopeGuard([&] { QDir(source).removeRecursively(); });

  AlertRecorder person;
  // Answers are button indexes in the order offer_texts() checks: 0 is "Do Not Move" and 1 is the
  // move.
  person.answers << AlertResponse{0, ticked};
  Outcome outcome;
  QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());
  QCOMPARE(person.shown.size(), 1);
  // With the checkbox clear the key must be absent, which boolean() alone could not tell from a
  // stored false.
  QCOMPARE(Defaults::standard().contains(keys::supress), ticked);
  QCOMPARE(Defaults::standard().boolean(keys::supress), ticked);

  // The next launch.
  QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());
  // The same recorder keeps counting. A stored tick leaves the count at 1; otherwise the offer
  // comes back and makes it 2. Only one answer was queued, so the recorder declines the second
  // offer by itself.
  QCOMPARE(person.shown.size(), ticked ? 1 : 2);

  verify_bundle(source, profile);
  // Declining must not even create the Applications folder.
  QVERIFY(!QFileInfo::exists(test_env::home() + "/Applications"));
  QVERIFY(outcome.started.isEmpty());
  QCOMPARE(outcome.quits, 0);
}

void AppMoverTest::return_key_declines_data() {
  QTest::addColumn<bool>("ticked");
  QTest::newRow("checkbox ticked") << true;
  QTest::newRow("checkbox clear") << false;
}

// The real dialog, answered from the keyboard.
void AppMoverTest::return_key_declines() {
  QFETCH(bool, ticked);
  const HostProfile profile = linux_profile();
  const QString source = test_env::home() + "/Downloads/Quorbit";
  QVERIFY(make_bundle(source, profile));
  auto tidy = qScopeGuard([&] { QDir(source).removeRecursively(); });

  QStringList titles;
  QString default_title;
  bool answered = false;
  // The flow blocks this function while the dialog is open, so the answer has to come from a timer
  // that fires in the event loop running meanwhile. It polls because the moment the dialog appears
  // is not known.
  QTimer person;
  person.setInterval(20);
  QObject::connect(&person, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Early ticks find no dialog yet, and later ones may still find it closing; the flag limits
    // the input to one key press.
    if (!box || answered) return;
    answered = true;
    for (QAbstractButton* button : box->buttons()) titles << button->text();
    if (box->defaultButton()) default_title = box->defaultButton()->text();
    QVERIFY(box->checkBox());
    if (ticked) QTest::mouseClick(box->checkBox(), Qt::LeftButton);
    // A box without a focus widget receives the key itself, so the default button can still react
    // to Return.
    QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(focus, Qt::Key_Return);
  });
  person.start();

  Outcome outcome;
  QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());
  person.stop();

  // Shows that a dialog really appeared. Without this, a flow that made no offer would satisfy the
  // unticked row's checks on files and quits.
  QVERIFY(answered);
  QCOMPARE(default_title, QStringLiteral("Do Not Move"));
  QVERIFY(titles.contains("Move to Applications Folder"));
  QCOMPARE(Defaults::standard().boolean(keys::supress), ticked);
  verify_bundle(source, profile);
  QVERIFY(outcome.started.isEmpty());
  QCOMPARE(outcome.quits, 0);
}

void AppMoverTest::no_offer_when_the_applications_folder_lies_inside_the_bundle() {
  // Installed straight into a home folder that carries the app's name: moving would
  // copy the folder into itself and then remove both.
  const QString home = test_env::home() + "/Quorbit";
  const HostProfile profile = linux_profile(home);
  AlertRecorder person;
  // Accepts in advance, so an offer made by mistake would go on to the move instead of ending in a
  // decline.
  person.answers << AlertResponse{1, false};
  Outcome outcome;
  QCoro::waitFor(mover(bundle_at(home, profile), profile, outcome).move_to_applications());
  QVERIFY(person.shown.isEmpty());
  QCOMPARE(outcome.quits, 0);
}

void AppMoverTest::direct_move_data() {
  QTest::addColumn<QString>("source");  // below the home folder
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<bool>("destination_taken");

  QTest::newRow("from Downloads over an older copy") << "Downloads/Quorbit"
                                                     << "Quorbit" << true;
  QTest::newRow("spaces") << "My Downloads/Quorbit 2"
                          << "Quorbit 2" << false;
  QTest::newRow("non-ASCII over an older copy") << "Entwürfe/Quorbit-ß"
                                                << "Quorbit-ß" << true;
  // "%41" is the URL form of "A". The name must arrive unchanged, so a decoding step anywhere
  // would show up as "QuorbitA".
  QTest::newRow("percent") << "100% done/Quorbit%41"
                           << "Quorbit%41" << false;
}

void AppMoverTest::direct_move() {
  QFETCH(QString, source);
  QFETCH(QString, file_name);
  QFETCH(bool, destination_taken);
  const HostProfile profile = linux_profile();
  const QString home = test_env::home();
  source = home + '/' + source;
  const QString destination = home + "/Applications/" + file_name;
  QVERIFY(make_bundle(source, profile));
  // Removes the source's parent folder, since the test expects the source itself to be gone by
  // then. `source` is already an absolute path here.
  auto tidy = qScopeGuard([&] { QDir(QFileInfo(source).absolutePath()).removeRecursively(); });
  if (destination_taken) {
    // This file exists only in the older copy, so it tells replacing the folder from merging into
    // it. The old executable below shows whether existing files are overwritten.
    QVERIFY(test_env::write_file(destination + "/old-version.txt", "old"));
    QVERIFY(test_env::write_file(destination + "/bin/quorbit", "old"));
  }

  AlertRecorder person;
  // Ticking the checkbox while choosing the move stores nothing.
  person.answers << AlertResponse{1, true};
  Outcome outcome;
  QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());

  QCOMPARE(person.shown.size(), 1);
  verify_bundle(destination, profile);
  QVERIFY(!QFileInfo::exists(destination + "/old-version.txt"));
  QVERIFY2(!QFileInfo::exists(source), qPrintable(source));
  // Nothing of the source stays behind, not even hidden.
  QCOMPARE(QDir(QFileInfo(source).absolutePath())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
           QStringList());
  QCOMPARE(outcome.started.size(), 1);
  // The relaunch must name the executable in the new place; the old path no longer exists at this
  // point.
  QCOMPARE(outcome.started.first().program, destination + "/bin/quorbit");
  QCOMPARE(outcome.started.first().arguments, QStringList());
  QCOMPARE(outcome.quits, 1);
  QVERIFY(!Defaults::standard().contains(keys::supress));
}

void AppMoverTest::source_that_cannot_be_removed_keeps_the_copy_data() {
  QTest::addColumn<Unremovable::Scope>("scope");
  QTest::newRow("read-only source") << Unremovable::Scope::Everything;
  QTest::newRow("protected parent, writable source") << Unremovable::Scope::OnlyParent;
}

void AppMoverTest::source_that_cannot_be_removed_keeps_the_copy() {
  QFETCH(Unremovable::Scope, scope);
  const HostProfile profile = linux_profile();
  const QString image = test_env::home() + "/Volume";
  const QString source = image + "/Quorbit";
  const QString destination = test_env::home() + "/Applications/Quorbit";
  QVERIFY(make_bundle(source, profile));
  QVERIFY(test_env::write_file(destination + "/old-version.txt", "old"));
  const QStringList source_files = files_below(source);
  auto tidy = qScopeGuard([&] {
    // The copy may have taken over the source's read-only permissions. Giving write permission
    // back lets the next init() delete it, whereas the image folder is removed right here.
    run_bash("chmod -R u+w '" + destination + "'");
    QDir(image).removeRecursively();
  });
  {
    // The protection ends with this inner block, ahead of the tidy guard, which could not delete
    // the image while it was still in force.
    Unremovable read_only(source, scope);
    if (!read_only.ok()) QSKIP("this file system cannot make a folder unremovable for this user");

    AlertRecorder person;
    person.answers << AlertResponse{1, false};
    Outcome outcome;
    QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());

    // With the source still in place the flow neither starts the copy nor quits. The file list is
    // taken while the protection holds, so it shows that a failed removal did not empty the folder
    // halfway.
    QVERIFY(outcome.started.isEmpty());
    QCOMPARE(outcome.quits, 0);
    QCOMPARE(files_below(source), source_files);
  }
  verify_bundle(source, profile);
  verify_bundle(destination, profile);
  QVERIFY(!QFileInfo::exists(destination + "/old-version.txt"));
}

void AppMoverTest::bundle_name_in_a_parent_folder_moves_nothing() {
  // The copy would go below ~/Applications/Quorbit, which does not exist; the build
  // tree must stay where it is.
  const HostProfile profile = linux_profile();
  const QString source = test_env::home() + "/src/Quorbit/build";
  QVERIFY(make_bundle(source, profile));
  auto tidy = qScopeGuard([&] { QDir(test_env::home() + "/src").removeRecursively(); });

  AlertRecorder person;
  // The answer accepts the move, so a decline cannot be the reason why nothing moves.
  person.answers << AlertResponse{1, false};
  Outcome outcome;
  QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());

  verify_bundle(source, profile);
  QVERIFY(!QFileInfo::exists(test_env::home() + "/Applications/Quorbit/build"));
  QVERIFY(outcome.started.isEmpty());
  QCOMPARE(outcome.quits, 0);
}

void AppMoverTest::failed_relaunch_keeps_the_app_running() {
  const HostProfile profile = linux_profile();
  const QString source = test_env::home() + "/Downloads/Quorbit";
  QVERIFY(make_bundle(source, profile));
  AlertRecorder person;
  person.answers << AlertResponse{1, false};
  Outcome outcome;
  outcome.launch_succeeds = false;
  QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());

  QCOMPARE(outcome.started.size(), 1);
  // The quit depends on a successful launch. The start was attempted once and reported failure, so
  // this process stays, and the finished copy remains in the Applications folder.
  QCOMPARE(outcome.quits, 0);
  verify_bundle(test_env::home() + "/Applications/Quorbit", profile);
}

// The copy that moved ends for the moved one without a normal quit's clean-up, so the
// tools window's hostname is still there when the moved copy reads the settings. A
// declined offer keeps the app, and its normal quit later removes the hostname as ever.
void AppMoverTest::moved_copy_finds_the_tools_hostname_data() {
  QTest::addColumn<int>("answer");  // the offer's button
  QTest::addColumn<bool>("kept");
  QTest::newRow("moved") << 1 << true;
  QTest::newRow("not moved, quit later") << 0 << false;
}

void AppMoverTest::moved_copy_finds_the_tools_hostname() {
  QFETCH(int, answer);
  QFETCH(bool, kept);
  const HostProfile profile = linux_profile();
  const QString source = test_env::home() + "/Downloads/Quorbit";
  QVERIFY(make_bundle(source, profile));
  auto tidy = qScopeGuard([&] { QDir(source).removeRecursively(); });
  Defaults::standard().set_string(keys::hostname_tools, "router.example.net");
  AlertRecorder person;
  person.answers << AlertResponse{answer, false};
  Outcome outcome;
  // The delegate supplies `end` to the factory, so this test goes through the delegate's real way
  // of ending the app instead of the counter that other cases use.
  AppDelegate delegate(nullptr, [&](std::function<void()> end) {
    return std::make_unique<AppMover>(
        bundle_at(source, profile), profile,
        [&outcome](const QString& program, const QStringList& arguments) {
          outcome.started << Started{program, arguments};
          return true;
        },
        std::move(end));
  });

  // The launch hook and the quit run inside the main loop, as in the app, whose end
  // runs the delegate's clean-up.
  QTimer::singleShot(0, &delegate, [&] {
    delegate.applicationDidFinishLaunching();
    // A declined offer leaves the app running, so the test has to ask for the normal quit itself;
    // otherwise the loop would go on until the time limit below.
    if (answer == 0) delegate.quit();
  });
  // A time limit: if nothing ends the loop within ten seconds, it returns 1 and the comparison
  // below fails instead of hanging.
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
  QCOMPARE(QApplication::exec(), 0);

  // The button index doubles as the expected number of starts: 1 for the move, 0 for the decline.
  QCOMPARE(outcome.started.size(), answer);
  // What the moved copy reads: the settings file as this copy left it.
  const QSettings on_disk(Defaults::standard().file_name(), QSettings::IniFormat);
  QCOMPARE(on_disk.value(keys::hostname_tools).toString(),
           kept ? QStringLiteral("router.example.net") : QString());
}

void AppMoverTest::mac_moves_data() {
  QTest::addColumn<QString>("groups");
  QTest::addColumn<QString>("failing");  // the stub tool that fails, if any
  QTest::addColumn<bool>("privileged");
  QTest::addColumn<bool>("moved");

  QTest::newRow("administrator: direct") << "staff everyone admin"
                                         << "" << false << true;
  // Both names contain "admin" as a part, so a substring search would take this user for an
  // administrator and skip the privileged path.
  QTest::newRow("lpadmin is no administrator") << "staff lpadmin _lpadmin"
                                               << "" << true << true;
  QTest::newRow("user: with privileges") << "staff everyone"
                                         << "" << true << true;
  // A failing osascript stands for a cancelled password prompt: the tool is run, but no relaunch
  // may follow.
  QTest::newRow("user: prompt cancelled") << "staff everyone"
                                          << "osascript" << true << false;
}

void AppMoverTest::mac_moves() {
  QFETCH(QString, groups);
  QFETCH(QString, failing);
  QFETCH(bool, privileged);
  QFETCH(bool, moved);

  QTemporaryDir root;
  // The space in the folder name makes an unquoted path fall apart.
  const QString applications = root.path() + "/System Applications/";
  QVERIFY(QDir().mkpath(applications));
  const HostProfile profile = mac_profile(applications);
  const QString source = root.path() + "/Downloads/Quorbit.app";
  const QString destination = applications + "Quorbit.app";
  QVERIFY(make_bundle(source, profile));
  const QString log = root.path() + "/tools.log";
  qputenv("QUORBIT_MOVE_LOG", QFile::encodeName(log));
  qputenv("QUORBIT_MOVE_FAIL", failing.toUtf8());
  // Must stay alive until the flow has ended, since its destructor puts the former PATH back.
  GroupsStub user_groups(groups);

  AlertRecorder person;
  person.answers << AlertResponse{1, false};
  Outcome outcome;
  QCoro::waitFor(mover(bundle_at(source, profile), profile, outcome).move_to_applications());

  const QList<QStringList> ran = read_log(log);
  if (privileged) {
    // The whole privileged move is one osascript run, so the person sees a single prompt however
    // many steps it contains.
    QCOMPARE(ran.size(), 1);
    QCOMPARE(ran.first().value(0), QStringLiteral("osascript"));
    QCOMPARE(ran.first().value(1), QStringLiteral("-e"));
    QVERIFY(ran.first().value(2).startsWith("do shell script \""));
    verify_bundle(source, profile);  // the stub moves nothing
  } else {
    QVERIFY(ran.isEmpty());
    verify_bundle(destination, profile);
    QVERIFY(!QFileInfo::exists(source));
  }
  // In the privileged rows this means only that osascript reported success. The flow relies on
  // that exit status, so the relaunch is recorded although the stub copied nothing.
  if (moved) {
    QCOMPARE(outcome.started.size(), 1);
    // Unlike on Linux, the bundle folder is passed to the system's open command and its inner
    // executable is not started directly.
    QCOMPARE(outcome.started.first().program, QStringLiteral("/usr/bin/open"));
    QCOMPARE(outcome.started.first().arguments, QStringList({destination}));
    QCOMPARE(outcome.quits, 1);
  } else {
    QVERIFY(outcome.started.isEmpty());
    QCOMPARE(outcome.quits, 0);
  }
}

void AppMoverTest::privileged_command_data() {
  QTest::addColumn<QString>("failing");
  QTest::addColumn<int>("steps_run");
  // The count includes the step that fails. With a failing chown the log holds rm, cp and chown,
  // which makes 3, and the final rm of the original is never reached. The original is thus deleted
  // only after the copy is complete and has its owner.
  QTest::newRow("all succeed") << "" << 4;
  QTest::newRow("rm fails") << "rm" << 1;
  QTest::newRow("cp fails") << "cp" << 2;
  QTest::newRow("chown fails") << "chown" << 3;
}

// The command line for osascript, taken apart as bash and AppleScript would, and its
// inner command line run by real bash.
void AppMoverTest::privileged_command() {
  QFETCH(QString, failing);
  QFETCH(int, steps_run);

  const HostProfile profile = mac_profile(QStringLiteral("/Applications/"));
  // The path joins the characters that bash or AppleScript treat specially: both kinds of quotes,
  // a backslash, a space and a dollar sign. One missing layer of quoting would change it or split
  // it.
  const QString bundle = QStringLiteral("/Users/o'neil/Down \"loads\" \\ $HOME/Quorbit.app");
  const QString destination = QStringLiteral("/Applications/Quorbit.app");
  const QString line = privileged_move_line(profile, bundle, destination, "someone");

  QTemporaryDir root;
  const QString outer_log = root.path() + "/outer.log";
  // The first run covers the outer layer: bash removes its own quoting, and the osascript stub
  // logs the arguments it would have been given.
  qputenv("QUORBIT_MOVE_LOG", QFile::encodeName(outer_log));
  QCOMPARE(run_bash(line), 0);
  const QList<QStringList> outer = read_log(outer_log);
  QCOMPARE(outer.size(), 1);
  QCOMPARE(outer.first().size(), 3);
  QCOMPARE(outer.first()[0], QStringLiteral("osascript"));
  QCOMPARE(outer.first()[1], QStringLiteral("-e"));

  const QString statement = outer.first()[2];
  const QString opening = QStringLiteral("do shell script ");
  QVERIFY2(statement.startsWith(opening), qPrintable(statement));
  qsizetype end = 0;
  const std::optional<QString> inner = applescript_literal(statement, opening.size(), end);
  QVERIFY2(inner, qPrintable(statement));
  // `end` points just past the literal, so the rest of the statement can be compared exactly and
  // nothing may stand between the two parts.
  QCOMPARE(statement.mid(end), QStringLiteral(" with administrator privileges"));

  const QString inner_log = root.path() + "/inner.log";
  // The second run gets its own log, so that the inner steps do not mix with the osascript record.
  // The rm, cp and chown in it must resolve to the stubs set up in init(), because the command
  // names the real /Applications.
  qputenv("QUORBIT_MOVE_LOG", QFile::encodeName(inner_log));
  qputenv("QUORBIT_MOVE_FAIL", failing.toUtf8());
  const int status = run_bash(*inner);
  // The command line must pass a step's failure on as its own exit status, or osascript would
  // report success for a move that stopped halfway.
  QCOMPARE(status == 0, failing.isEmpty());

  const QList<QStringList> expected = {
      {"rm", "-rf", destination},
      {"cp", "-r", bundle, "/Applications/"},
      {"chown", "-R", "someone:staff", destination},
      {"rm", "-r", bundle},
  };
  // The expected paths are the plain ones, so equality shows that both layers of quoting were
  // undone without loss. mid() keeps the first steps_run entries: for "cp" these are the first rm
  // and the cp.
  QCOMPARE(read_log(inner_log), expected.mid(0, steps_run));
}
