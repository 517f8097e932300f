#include "platform/host_profile.h"

#include <QDir>
#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>

#include "exec/shell_quote.h"

namespace {

const QString kPlistName = QStringLiteral("de.velmora.quorbit.plist");
const QString kServiceName = QStringLiteral("de.velmora.quorbit.service");
const QString kTimerName = QStringLiteral("de.velmora.quorbit.timer");

const QString kRunnerName = QStringLiteral("quorbit-runner");
const QString kStateName = QStringLiteral("quorbit-state");

// Text for the replacement part of a sed "s|...|...|" command.
QString sed_replacement(const QString& text) {
  QString escaped;
  for (const QChar c : text) {
    if (c == '\\' || c == '&' || c == '|') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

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

QString HostProfile::agent_script_path() const {
  if (os_ == Os::MacOS) return environment_.mac_agent_folder + "/quorbit";
  return state_home() + "/quorbit/quorbit";
}

bool HostProfile::agent_script_folder_is_private() const { return os_ == Os::Linux; }

QString HostProfile::agent_runner_path() const {
  const QString script = agent_script_path();
  return script.left(script.lastIndexOf('/') + 1) + kRunnerName;
}

QString HostProfile::agent_state_path() const {
  const QString script = agent_script_path();
  return script.left(script.lastIndexOf('/') + 1) + kStateName;
}

QString HostProfile::agent_runner_template(const QString& bundle_folder) const {
  return resource_path(bundle_folder) + "/agent/" + kRunnerName + ".in";
}

QString HostProfile::agent_check_line() const {
  if (os_ == Os::MacOS)
    return QStringLiteral("check=$( launchctl list |grep de.velmora.quorbit ); echo \"$check\"");
  return QStringLiteral(
      "check=$( systemctl --user list-timers --no-legend |grep de.velmora.quorbit ); "
      "echo \"$check\"");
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
  if (os_ == Os::MacOS) return {folder + kPlistName};
  return {folder + kServiceName, folder + kTimerName};
}

QStringList HostProfile::agent_install_lines(const QString& bundle_folder, const QString& home,
                                             qint64 interval_seconds) const {
  const QString resources = resource_path(bundle_folder);
  const QString folder = agent_folder(home);
  const QString seconds = QString::number(interval_seconds);
  if (os_ == Os::MacOS) {
    const QString installed = shell_quote(folder + kPlistName);
    return {
        "cp " + shell_quote(resources + "/plist/" + kPlistName) + " " + shell_quote(folder),
        "chmod 644 " + installed,
        shell_quote(environment_.plist_buddy) + " -c " +
            shell_quote("Set :StartInterval " + seconds) + " " + installed,
        // The runner's path has no blanks, so PlistBuddy takes it as one value.
        shell_quote(environment_.plist_buddy) + " -c " +
            shell_quote("Set :ProgramArguments:1 " + agent_runner_path()) + " " + installed,
        "launchctl load -w " + installed,
    };
  }
  const QString service = shell_quote(folder + kServiceName);
  const QString timer = shell_quote(folder + kTimerName);
  return {
      "mkdir -p " + shell_quote(folder),
      "cp " + shell_quote(resources + "/systemd/" + kServiceName) + " " +
          shell_quote(resources + "/systemd/" + kTimerName) + " " + shell_quote(folder),
      "chmod 644 " + service + " " + timer,
      // The runner's absolute path, not a specifier: on systemd 252 %S in a user unit is the
      // configuration folder, not the state folder. Nothing refers to the app's own folder,
      // so moving or reinstalling the app leaves the agent working.
      "sed -i " +
          shell_quote(
              "s|^ExecStart=.*$|" +
              sed_replacement("ExecStart=/bin/bash " + systemd_quoted(agent_runner_path())) + "|") +
          " " + service,
      "sed -i -E " + shell_quote("s/^(OnActiveSec|OnUnitActiveSec)=.*$/\\1=" + seconds + "/") +
          " " + timer,
      "systemctl --user daemon-reload",
      "systemctl --user enable --now " + kTimerName,
  };
}

QStringList HostProfile::agent_remove_lines(const QString& home) const {
  const QString folder = agent_folder(home);
  if (os_ == Os::MacOS) {
    const QString installed = shell_quote(folder + kPlistName);
    return {"launchctl unload -w " + installed, "rm " + installed};
  }
  return {
      "systemctl --user disable --now " + kTimerName,
      "rm " + shell_quote(folder + kServiceName) + " " + shell_quote(folder + kTimerName),
      "systemctl --user daemon-reload",
  };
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

bool HostProfile::move_may_need_privileges() const { return os_ == Os::MacOS; }

QString HostProfile::administrator_check_line() const {
  return QStringLiteral("groups \"$(id -un)\" | grep -qw admin");
}

QString HostProfile::privileged_move_line(const QString& bundle_path, const QString& destination,
                                          const QString& user_name) const {
  const QString inner = "rm -rf " + shell_quote(destination) + " && cp -r " +
                        shell_quote(bundle_path) + " " + shell_quote(applications_folder()) +
                        " && chown -R " + shell_quote(user_name + ":staff") + " " +
                        shell_quote(destination) + " && rm -r " + shell_quote(bundle_path);
  const QString statement =
      "do shell script \"" + applescript_escaped(inner) + "\" with administrator privileges";
  return "osascript -e " + shell_quote(statement);
}

QString HostProfile::relaunch_program(const QString& destination) const {
  if (os_ == Os::MacOS) return QStringLiteral("/usr/bin/open");
  return executable_in_bundle(destination);
}

QStringList HostProfile::relaunch_arguments(const QString& destination) const {
  if (os_ == Os::MacOS) return {destination};
  return {};
}

QString systemd_quoted(const QString& argument) {
  // systemd.service(5), "Command lines", and systemd.unit(5), "Specifiers":
  // https://www.freedesktop.org/software/systemd/man/latest/systemd.service.html#Command%20lines
  // Inside double quotes systemd still expands "%" specifiers and "$" variables and reads
  // C escapes; UTF-8 passes unchanged, control characters go in as \xNN.
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    const char16_t code = c.unicode();
    if (code == '%')
      quoted += QStringLiteral("%%");
    else if (code == '$')
      quoted += QStringLiteral("$$");
    else if (code == '\\' || code == '"')
      quoted += QStringLiteral("\\") + c;
    else if (code < 0x20 || code == 0x7f)
      quoted += QStringLiteral("\\x%1").arg(int(code), 2, 16, QChar('0'));
    else
      quoted += c;
  }
  return quoted + '"';
}

QString applescript_escaped(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}
