// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/agent_lines.h"

#include <algorithm>

#include "exec/shell_quote.h"
#include "platform/host_profile.h"

namespace {

// Text for the replacement part of a sed "s|...|...|" command.
QString sed_replacement(const QString& text) {
  QString escaped;
  for (const QChar c : text) {
    if (c == '\\' || c == '&' || c == '|') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

QString agent_check_line(const HostProfile& profile) {
  if (profile.os() == HostProfile::Os::MacOS)
    return QStringLiteral("check=$( launchctl list |grep de.velmora.quorbit ); echo \"$check\"");
  return QStringLiteral(
      "check=$( systemctl --user list-timers --no-legend |grep de.velmora.quorbit ); "
      "echo \"$check\"");
}

QStringList agent_install_lines(const HostProfile& profile, const QString& bundle_folder,
                                const QString& home, qint64 interval_seconds) {
  const QString resources = profile.resource_path(bundle_folder);
  const QString folder = profile.agent_folder(home);
  const QString seconds = QString::number(interval_seconds);
  if (profile.os() == HostProfile::Os::MacOS) {
    const QString installed = shell_quote(folder + HostProfile::agent_plist_name());
    return {
        "cp " + shell_quote(resources + "/plist/" + HostProfile::agent_plist_name()) + " " +
            shell_quote(folder),
        "chmod 644 " + installed,
        shell_quote(profile.environment().plist_buddy) + " -c " +
            shell_quote("Set :StartInterval " + seconds) + " " + installed,
        // The bundle's agent executable, by its absolute path.
        shell_quote(profile.environment().plist_buddy) + " -c " +
            shell_quote("Set :ProgramArguments:0 " +
                        profile.agent_executable_in_bundle(bundle_folder)) +
            " " + installed,
        "launchctl load -w " + installed,
    };
  }
  const QString service = shell_quote(folder + HostProfile::agent_service_name());
  const QString timer = shell_quote(folder + HostProfile::agent_timer_name());
  const QString watcher = shell_quote(folder + HostProfile::watcher_service_name());
  return {
      "mkdir -p " + shell_quote(folder),
      "cp " + shell_quote(resources + "/systemd/" + HostProfile::agent_service_name()) + " " +
          shell_quote(resources + "/systemd/" + HostProfile::agent_timer_name()) + " " +
          shell_quote(resources + "/systemd/" + HostProfile::watcher_service_name()) + " " +
          shell_quote(folder),
      "chmod 644 " + service + " " + timer + " " + watcher,
      // The executables' absolute paths: the app rewrites them when it finds itself moved
      // (see agent_exec_line).
      "sed -i " +
          shell_quote("s|^ExecStart=.*$|" +
                      sed_replacement(agent_exec_line(profile, bundle_folder)) + "|") +
          " " + service,
      "sed -i " +
          shell_quote("s|^ExecStart=.*$|" +
                      sed_replacement(watcher_exec_line(profile, bundle_folder)) + "|") +
          " " + watcher,
      "sed -i -E " + shell_quote("s/^(OnActiveSec|OnUnitActiveSec)=.*$/\\1=" + seconds + "/") +
          " " + timer,
      "systemctl --user daemon-reload",
      "systemctl --user enable --now " + HostProfile::agent_timer_name(),
      "systemctl --user enable --now " + HostProfile::watcher_service_name(),
  };
}

QStringList agent_remove_lines(const HostProfile& profile, const QString& home,
                               bool watcher_installed) {
  const QString folder = profile.agent_folder(home);
  if (profile.os() == HostProfile::Os::MacOS) {
    const QString installed = shell_quote(folder + HostProfile::agent_plist_name());
    return {"launchctl unload -w " + installed, "rm " + installed};
  }
  // An agent installed by a version before the watcher has none to remove, and the
  // service manager refuses to disable a unit it cannot find.
  QStringList lines;
  if (watcher_installed)
    lines << "systemctl --user disable --now " + HostProfile::watcher_service_name();
  QString files = shell_quote(folder + HostProfile::agent_service_name()) + " " +
                  shell_quote(folder + HostProfile::agent_timer_name());
  if (watcher_installed) files += " " + shell_quote(folder + HostProfile::watcher_service_name());
  lines << "systemctl --user disable --now " + HostProfile::agent_timer_name() << "rm " + files
        << QStringLiteral("systemctl --user daemon-reload");
  return lines;
}

namespace {

QString exec_line(const QString& executable) {
  // systemd refuses an executable whose path holds a quote or a backslash ("Executable name
  // contains special characters", systemd's string_is_safe); an argument may hold anything.
  // A "$" is read one way in the executable's word (never substituted: "the first argument
  // ... must be a literal and absolute path name", systemd.service(5)) and another in an
  // argument ("$$" for a literal "$"); as an argument it is written one way only. Such a
  // path is handed to sh, which starts it as its $0.
  const bool unsafe = std::any_of(executable.begin(), executable.end(), [](QChar c) {
    return c == '"' || c == '\'' || c == '\\' || c == '$' || c.unicode() < 0x20 ||
           c.unicode() == 0x7f;
  });
  if (unsafe)
    return "ExecStart=/bin/sh -c " + systemd_quoted("exec \"$0\"") + ' ' +
           systemd_quoted(executable);
  return "ExecStart=" + systemd_quoted(executable);
}

}  // namespace

QString agent_exec_line(const HostProfile& profile, const QString& bundle_folder) {
  return exec_line(profile.agent_executable_in_bundle(bundle_folder));
}

QString watcher_exec_line(const HostProfile& profile, const QString& bundle_folder) {
  return exec_line(profile.watcher_executable_in_bundle(bundle_folder));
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
