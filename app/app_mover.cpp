// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_mover.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "app/move_lines.h"
#include "build_config.h"
#include "exec/command_runner.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "settings/settings_store.h"
#include "ui/alerts.h"

namespace {

std::filesystem::path native_path(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The privileged move waits for a person to type an administrator's password.
constexpr std::chrono::milliseconds kPasswordPrompt{std::chrono::minutes(5)};

bool item_exists(const QFileInfo& info) { return info.exists() || info.isSymLink(); }

// A link is removed as a link: following it would empty the folder it points to.
bool remove_item(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

// Copies a file or a whole folder, keeping permissions (the executable stays
// executable) and links as links (relative ones keep pointing inside the copy).
bool copy_item(const QString& source, const QString& destination) {
  const QFileInfo info(source);
  if (info.isSymLink()) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(native_path(source), error);
    if (error) return false;
    std::filesystem::create_symlink(target, native_path(destination), error);
    return !error;
  }
  if (info.isDir()) {
    if (!QDir().mkdir(destination)) return false;
    const QStringList entries = QDir(source).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
      if (!copy_item(source + '/' + entry, destination + '/' + entry)) return false;
    // Only now, so that a read-only folder could still be filled.
    return QFile::setPermissions(destination, info.permissions());
  }
  // Devices, pipes and sockets have no place in an app folder; copying a pipe would block.
  if (!info.isFile()) return false;
  return QFile::copy(source, destination) && QFile::setPermissions(destination, info.permissions());
}

// A Linux copy is a prefix (bin/, share/) that may be shared with other programs, such as
// ~/.local or /usr/local. Only a prefix that holds nothing but our installed files is the
// app's own and may move as a whole; a build tree holds more and stays put too.
bool holds_only_the_app(const QString& bundle_path, const HostProfile& profile) {
  const QFileInfo folder(bundle_path);
  if (!folder.isDir() || folder.isSymLink()) return false;
  const QFileInfo executable(profile.executable_in_bundle(bundle_path));
  if (!executable.isFile() || executable.isSymLink()) return false;

  const QString root = bundle_path + '/';
  const auto relative = [&root](const QString& path) {
    return QRegularExpression::escape(path.mid(root.size()));
  };
  const QString id = QRegularExpression::escape(HostProfile::agent_label());
  // The modules' folder (lib/quorbit, or lib/<architecture>/quorbit) and each folder on the
  // way to it.
  QStringList module_folders;
  QString module_folder;
  for (const QString& part : QStringLiteral(QUORBIT_MODULE_DIR).split('/')) {
    module_folder += (module_folder.isEmpty() ? QString() : QStringLiteral("/")) + part;
    module_folders << QRegularExpression::escape(module_folder);
  }
  // Everything below the resource folder is ours; elsewhere only the files the install
  // lays out under the app's id or its name (the modules it loads, the agent and watcher
  // executables, the manual pages), and the folders that lead to them.
  const QString agent = profile.agent_executable_in_bundle(bundle_path);
  // The watcher beside the agent, where there is one; its page beside the agent's.
  const QString watcher = profile.watcher_executable_in_bundle(bundle_path);
  const QString helpers =
      relative(agent) + (watcher.isEmpty() ? QString() : "|" + relative(watcher));
  const QString helper_pages =
      QRegularExpression::escape(QFileInfo(agent).fileName()) +
      (watcher.isEmpty() ? QString()
                         : "|" + QRegularExpression::escape(QFileInfo(watcher).fileName()));
  const QRegularExpression ours(QStringLiteral("^(?:%1(?:/.*)?|%2|%6"
                                               "|%5/[^/]+"
                                               "|share/applications/%3\\.desktop"
                                               "|share/metainfo/%3\\.metainfo\\.xml"
                                               "|share/icons/hicolor/[^/]+/apps/%3\\.[^/]+"
                                               "|share/man/man1/(?:%4|%7)\\.1\\.gz)$")
                                    .arg(relative(profile.resource_path(bundle_path)),
                                         relative(executable.filePath()), id,
                                         QRegularExpression::escape(executable.fileName()),
                                         module_folders.last(), helpers, helper_pages));
  const QRegularExpression our_folders(
      QStringLiteral("^(?:bin|%1|share|share/applications|share/metainfo|share/icons"
                     "|share/icons/hicolor|share/icons/hicolor/[^/]+|share/icons/hicolor/[^/]+/apps"
                     "|share/man|share/man/man1)$")
          .arg(module_folders.join('|')));

  QDirIterator it(bundle_path,
                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next().mid(root.size());
    const QFileInfo info = it.fileInfo();
    if (ours.match(path).hasMatch()) continue;
    if (info.isDir() && !info.isSymLink() && our_folders.match(path).hasMatch()) continue;
    return false;
  }
  return true;
}

bool start_detached(const QString& program, const QStringList& arguments) {
  // The old working folder may be the one just removed.
  return QProcess::startDetached(program, arguments, QDir::homePath());
}

}  // namespace

AppMover::AppMover(End end)
    : AppMover(Bundle::main(), HostProfile::current(), start_detached, std::move(end)) {}

AppMover::AppMover(Bundle bundle, HostProfile profile, Launcher launch, End end)
    : bundle_(std::move(bundle)),
      profile_(std::move(profile)),
      launch_(std::move(launch)),
      end_(std::move(end)),
      runner_(std::make_unique<CapturingRunner>()) {}

AppMover::~AppMover() = default;

namespace {

// Only the exit status counts.
bool succeeded(const RunResult& result) {
  return result.end == RunEnd::Exited && result.exit_code == 0;
}

}  // namespace

QCoro::Task<> AppMover::move_to_applications() {
  const QString& bundle_path = bundle_.bundle_path();
  const QString& bundle_name = bundle_.name();

  // Only the bundle's own folder moves, so only its own name counts: a parent that
  // carries the name (a home folder, a clone of the sources) says nothing about what
  // lies below it. A renamed folder, or a prefix such as /usr, is not ours to move.
  const QString file_name = QFileInfo(bundle_path).fileName();
  if (bundle_name.isEmpty() || !file_name.contains(bundle_name, Qt::CaseSensitive)) co_return;

  if (bundle_path.contains(QStringLiteral("/Applications/"))) co_return;
  Defaults& defaults = Defaults::standard();
  if (defaults.boolean(keys::supress)) co_return;

  const QString destination = profile_.applications_folder() + file_name;
  // A bundle that holds the Applications folder would be copied into itself and then
  // removed together with the copy.
  if (destination == bundle_path || destination.startsWith(bundle_path + '/')) co_return;
  if (profile_.os() == HostProfile::Os::Linux && !holds_only_the_app(bundle_path, profile_))
    co_return;

  Alert offer;
  offer.style = Alert::Style::Informational;
  offer.message = Quorbit::tr("Move to Applications folder?");
  offer.informative = offer_text();
  // The app's own icon, as a desktop shows it on an app's questions.
  offer.icon_name = QStringLiteral("AppLogo");
  offer.shows_suppression = true;
  offer.buttons = {Quorbit::tr("Do Not Move"), Quorbit::tr("Move to Applications Folder")};
  const AlertResponse response = run_alert(offer);
  if (response.button == 0) {
    if (response.suppressed) defaults.set_boolean(keys::supress, true);
    co_return;
  }

  // A stopped run (the app quits, the mover goes) ends the move where it is, touching
  // nothing more of a mover that may be gone.
  bool privileged = false;
  if (profile_.move_may_need_privileges()) {
    const RunResult check = co_await runner_->run(administrator_check_line(), deadlines::local);
    if (check.end == RunEnd::Stopped) co_return;
    privileged = !succeeded(check);
  }
  bool moved = false;
  if (privileged) {
    const RunResult move = co_await runner_->run(
        privileged_move_line(profile_, bundle_path, destination, profile_.environment().user_name),
        kPasswordPrompt);
    if (move.end == RunEnd::Stopped) co_return;
    moved = succeeded(move);
  } else {
    moved = move_directly(destination);
  }
  if (!moved) co_return;

  // Quitting without a running copy would look like a crash; staying keeps the app
  // usable from memory.
  if (!launch_(profile_.relaunch_program(destination), profile_.relaunch_arguments(destination)))
    co_return;
  end_();
}

QString AppMover::offer_text() const {
  // The user's own Applications folder is no fixed place, so the text names it.
  QString text =
      profile_.os() == HostProfile::Os::Linux
          ? Quorbit::tr(
                "I can move myself to the Applications folder in your home "
                "folder (%1) if you'd like.")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(profile_.applications_folder())))
          : Quorbit::tr("I can move myself to the Applications folder if you'd like.");
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!downloads.isEmpty() && QDir::cleanPath(QFileInfo(bundle_.bundle_path()).absolutePath()) ==
                                  QDir::cleanPath(downloads))
    text += ' ' + Quorbit::tr("This will keep your Downloads folder uncluttered.");
  return text;
}

bool AppMover::move_directly(const QString& destination) const {
  // The user's own Applications folder may not exist yet; the system one always does.
  if (!QDir().mkpath(profile_.applications_folder())) return false;
  if (item_exists(QFileInfo(destination)) && !remove_item(destination)) return false;
  const QString& source = bundle_.bundle_path();
  if (!copy_item(source, destination)) return false;

  // Emptying the source first and then finding that its folder cannot leave its parent
  // would lose the app. Renaming it aside is one step that a protected parent (or a
  // read-only volume) refuses before anything in the source is touched.
  const QFileInfo source_info(source);
  QString aside;
  for (int attempt = 0; aside.isEmpty() || item_exists(QFileInfo(aside)); ++attempt) {
    if (attempt == 100) return false;
    aside = source_info.absolutePath() + "/." + source_info.fileName() + ".moved-" +
            QString::number(attempt);
  }
  std::error_code error;
  std::filesystem::rename(native_path(source), native_path(aside), error);
  if (error) return false;
  // The copy is complete and the source is out of the way; what cannot be removed of
  // it is left behind hidden rather than keeping the app from starting.
  remove_item(aside);
  return true;
}
