// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/host_profile.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kRunnerName = QStringLiteral("quorbit-runner");
const QString kStateName = QStringLiteral("quorbit-state");

QString without_trailing_separator(QString path) {
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path;
}

}  // namespace

HostProfile::HostProfile(Os os, Environment environment)
    : os_(os), environment_(std::move(environment)) {}

HostProfile::Environment HostProfile::process_environment() {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  Environment result;
  result.home = without_trailing_separator(QDir::homePath());
  result.xdg_config_home = env.value("XDG_CONFIG_HOME");
  result.xdg_state_home = env.value("XDG_STATE_HOME");
  for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
    const QByteArray name = qgetenv(variable);
    if (QFile::encodeName(QFile::decodeName(name)) != name) result.folders_named_in_text = false;
  }
  // The login name of the account the app runs as; USER may be unset (services,
  // containers) or stale after su.
  if (const passwd* account = getpwuid(getuid()); account && account->pw_name)
    result.user_name = QString::fromLocal8Bit(account->pw_name);
  else
    result.user_name = env.value("USER", env.value("LOGNAME"));
  return result;
}

HostProfile HostProfile::current() {
#if defined(Q_OS_MACOS)
  return for_os(Os::MacOS, process_environment());
#else
  return for_os(Os::Linux, process_environment());
#endif
}

HostProfile HostProfile::for_os(Os os, Environment environment) {
  return HostProfile(os, std::move(environment));
}

QString HostProfile::config_home() const {
  // XDG: a relative value is invalid and must be ignored.
  if (environment_.xdg_config_home.startsWith('/'))
    return without_trailing_separator(environment_.xdg_config_home);
  return environment_.home + "/.config";
}

QString HostProfile::state_home() const {
  if (environment_.xdg_state_home.startsWith('/'))
    return without_trailing_separator(environment_.xdg_state_home);
  return environment_.home + "/.local/state";
}

HostProfile HostProfile::for_record(const QString& id) const {
  HostProfile copy = *this;
  copy.record_ = id;
  return copy;
}

QString HostProfile::record_suffix() const { return record_.isEmpty() ? QString() : '-' + record_; }

QString HostProfile::agent_script_path() const {
  if (os_ == Os::MacOS) return environment_.mac_agent_folder + "/quorbit" + record_suffix();
  return state_home() + "/quorbit/quorbit" + record_suffix();
}

bool HostProfile::agent_script_folder_is_private() const { return os_ == Os::Linux; }

QString HostProfile::agent_runner_path() const {
  const QString script = agent_script_path();
  return script.left(script.lastIndexOf('/') + 1) + kRunnerName;
}

QString HostProfile::agent_state_path() const {
  const QString script = agent_script_path();
  return script.left(script.lastIndexOf('/') + 1) + kStateName + record_suffix();
}

// One lock for every record: a run reads and writes several records' files in one go.
QString HostProfile::agent_state_lock_path() const {
  return for_record(QString()).agent_state_path() + ".lock";
}

QString HostProfile::agent_run_lock_path() const {
  const QString script = agent_script_path();
  return script.left(script.lastIndexOf('/') + 1) + kRunnerName + ".lock";
}

QString HostProfile::watcher_state_path() const {
  const QString script = for_record(QString()).agent_script_path();
  return script.left(script.lastIndexOf('/') + 1) + QStringLiteral("quorbit-watcher");
}

QString HostProfile::agent_executable_in_bundle(const QString& bundle_folder) const {
  if (os_ == Os::MacOS) return bundle_folder + "/Contents/MacOS/quorbit-agent";
  return bundle_folder + "/bin/quorbit-agent";
}

QString HostProfile::watcher_executable_in_bundle(const QString& bundle_folder) const {
  // A macOS watcher would listen to SystemConfiguration's dynamic store
  // (State:/Network/Global/IPv4 and IPv6) and the wake notification; there is none yet.
  if (os_ == Os::MacOS) return {};
  return bundle_folder + "/bin/quorbit-watcher";
}

QString HostProfile::agent_folder(const QString& home) const {
  if (os_ == Os::MacOS) return home + "/Library/LaunchAgents/";
  // The unit folder follows XDG_CONFIG_HOME; it sits under the home folder the caller
  // names only when the configuration folder is the default one.
  if (environment_.xdg_config_home.startsWith('/'))
    return without_trailing_separator(environment_.xdg_config_home) + "/systemd/user/";
  return home + "/.config/systemd/user/";
}

QStringList HostProfile::installed_agent_files(const QString& home) const {
  const QString folder = agent_folder(home);
  if (os_ == Os::MacOS) return {folder + agent_plist_name()};
  return {folder + agent_service_name(), folder + agent_timer_name(),
          folder + watcher_service_name()};
}

QString HostProfile::resource_path(const QString& bundle_folder) const {
  if (os_ == Os::MacOS) return bundle_folder + "/Contents/Resources";
  return bundle_folder + "/share/quorbit";
}

QString HostProfile::bundle_from_executable_folder(const QString& executable_folder) const {
  // macOS: Quorbit.app/Contents/MacOS; Linux: <prefix>/bin.
  const int levels = os_ == Os::MacOS ? 2 : 1;
  QString path = without_trailing_separator(executable_folder);
  for (int i = 0; i < levels; ++i) {
    const int slash = path.lastIndexOf('/');
    path = slash > 0 ? path.left(slash) : QStringLiteral("/");
  }
  return path;
}

QString HostProfile::executable_in_bundle(const QString& bundle_folder) const {
  if (os_ == Os::MacOS) return bundle_folder + "/Contents/MacOS/Quorbit";
  return bundle_folder + "/bin/quorbit";
}

QString HostProfile::applications_folder() const {
  if (os_ == Os::MacOS) return environment_.mac_applications;
  return environment_.home + "/Applications/";
}

bool HostProfile::secret_store_on_session_bus() const { return os_ == Os::Linux; }

bool HostProfile::move_may_need_privileges() const { return os_ == Os::MacOS; }

QString HostProfile::relaunch_program(const QString& destination) const {
  if (os_ == Os::MacOS) return QStringLiteral("/usr/bin/open");
  return executable_in_bundle(destination);
}

QStringList HostProfile::relaunch_arguments(const QString& destination) const {
  if (os_ == Os::MacOS) return {destination};
  return {};
}
