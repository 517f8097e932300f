#include "app/app_mover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/alerts.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "settings/settings_store.h"

namespace {

std::filesystem::path native_path(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Runs a command line through bash and waits for it. Its output goes wherever the
// app's own goes; only its exit status counts.
bool run_shell(const QString& line) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), line});
  if (!process.waitForStarted(-1)) return false;
  process.waitForFinished(-1);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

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

bool start_detached(const QString& program, const QStringList& arguments) {
  // The old working folder may be the one just removed.
  return QProcess::startDetached(program, arguments, QDir::homePath());
}

[[noreturn]] void exit_process(int status) { std::exit(status); }

}  // namespace

AppMover::AppMover()
    : AppMover(Bundle::main(), HostProfile::current(), start_detached, exit_process) {}

AppMover::AppMover(Bundle bundle, HostProfile profile, Launcher launch, Terminator terminate)
    : bundle_(std::move(bundle)),
      profile_(std::move(profile)),
      launch_(std::move(launch)),
      terminate_(std::move(terminate)) {}

void AppMover::move_to_applications() {
  const QString& bundle_path = bundle_.bundle_path();
  const QString& bundle_name = bundle_.name();

  // A renamed folder, or a system-wide install such as /usr, holds no bundle name:
  // there is nothing that could be moved as a whole.
  const qsizetype name_at =
      bundle_name.isEmpty() ? -1 : bundle_path.indexOf(bundle_name, 0, Qt::CaseSensitive);
  if (name_at < 0) return;
  const QString file_name = bundle_path.mid(name_at);

  if (bundle_path.contains(QStringLiteral("/Applications/"))) return;
  Defaults& defaults = Defaults::standard();
  if (defaults.boolean(keys::supress)) return;

  const QString destination = profile_.applications_folder() + file_name;
  // A bundle that holds the Applications folder would be copied into itself and then
  // removed together with the copy.
  if (destination == bundle_path || destination.startsWith(bundle_path + '/')) return;

  Alert offer;
  offer.style = Alert::Style::Informational;
  offer.message = localized("Move to Applications folder?");
  offer.informative = localized(
      "I can move myself to the Applications folder if you'd like. This will keep your "
      "Downloads folder uncluttered.");
  // The app's own icon, as a desktop shows it on an app's questions.
  offer.icon_name = QStringLiteral("AppLogo");
  offer.shows_suppression = true;
  offer.buttons = {localized("Do Not Move"), localized("Move to Applications Folder")};
  const AlertResponse response = run_alert(offer);
  if (response.button == 0) {
    if (response.suppressed) defaults.set_boolean(keys::supress, true);
    return;
  }

  const bool moved = profile_.move_may_need_privileges() && !is_administrator()
                         ? move_with_privileges(destination)
                         : move_directly(destination);
  if (!moved) return;

  // Ending this process without a running copy would look like a crash; staying keeps
  // the app usable from memory.
  if (!launch_(profile_.relaunch_program(destination), profile_.relaunch_arguments(destination)))
    return;
  terminate_(0);
}

bool AppMover::is_administrator() const { return run_shell(profile_.administrator_check_line()); }

bool AppMover::move_directly(const QString& destination) const {
  // The user's own Applications folder may not exist yet; the system one always does.
  if (!QDir().mkpath(profile_.applications_folder())) return false;
  if (item_exists(QFileInfo(destination)) && !remove_item(destination)) return false;
  if (!copy_item(bundle_.bundle_path(), destination)) return false;
  return remove_item(bundle_.bundle_path());
}

bool AppMover::move_with_privileges(const QString& destination) const {
  return run_shell(profile_.privileged_move_line(bundle_.bundle_path(), destination,
                                                 profile_.environment().user_name));
}
