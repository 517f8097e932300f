// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/move_lines.h"

#include "exec/shell_quote.h"
#include "platform/host_profile.h"

// Builds the command lines as text and runs none; the move nests a shell command in an AppleScript
// string in another shell word.
QString administrator_check_line() {
  return QStringLiteral("groups \"$(id -un)\" | grep -qw admin");
}

QString privileged_move_line(const HostProfile& profile, const QString& bundle_path,
                             const QString& destination, const QString& user_name) {
  // cp copies into the folder, so destination must be the bundle's own name there. Each && stops
  // at a failure: the original goes only after copy and chown succeeded.
  const QString inner = "rm -rf " + shell_quote(destination) + " && cp -r " +
                        shell_quote(bundle_path) + " " +
                        shell_quote(profile.applications_folder()) + " && chown -R " +
                        shell_quote(user_name + ":staff") + " " + shell_quote(destination) +
                        " && rm -r " + shell_quote(bundle_path);
  const QString statement =
      "do shell script \"" + applescript_escaped(inner) + "\" with administrator privileges";
  return "osascript -e " + shell_quote(statement);
}

QString applescript_escaped(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    // One pass, so added backslashes are not escaped again: a"b becomes a\"b.
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}
