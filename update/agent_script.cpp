// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/agent_script.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/host_profile.h"
#include "update/state_lock.h"

QString agent_script_text(const QString& line, AddressFamily family) {
  switch (family) {
    case AddressFamily::IPv4:
      break;
    case AddressFamily::IPv6:
      return "# addresses: ipv6\n" + line;
    case AddressFamily::Both:
      return "# addresses: both\n" + line;
  }
  return line;
}

LockedWrite write_agent_script(const HostProfile& profile, const QString& line) {
  const QString path = profile.agent_script_path();
  if (profile.agent_script_folder_is_private()) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkdir with owner-only rights; a folder that exists keeps the rights it has.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // A runner copies the script and reads the record under the same lock: it never pairs
  // this script with a record written for the one before.
  const StateLock lock(profile);
  if (!lock.held()) return lock.refusal();
  QSaveFile file(path);
  // QSaveFile creates its temporary file with the rights of the file it replaces or
  // 0666 & ~umask; narrowing them before the first byte keeps the secret in the line
  // from ever being readable by others.
  if (!file.open(QIODevice::WriteOnly)) return LockedWrite::Failed;
  if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
    file.cancelWriting();
    return LockedWrite::Failed;
  }
  file.write(line.toUtf8());
  return file.commit() ? LockedWrite::Written : LockedWrite::Failed;
}
