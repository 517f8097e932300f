// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A Linux profile whose state folder is a temporary folder of the process's own, for the
// targets that go through the state, history and notice files as the app writes them.
#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "fuzz_check.h"
#include "platform/host_profile.h"
#include "update/run_record.h"

inline const HostProfile& fuzz_profile() {
  static QTemporaryDir folder;
  static const HostProfile profile = [] {
    HostProfile::Environment environment;
    environment.home = folder.path();
    environment.xdg_state_home = folder.path() + "/state";
    environment.user_name = QStringLiteral("fuzz");
    return HostProfile::for_os(HostProfile::Os::Linux, environment);
  }();
  // Made once: every target writes its files there as the app does.
  static const bool folder_made = make_agent_folder(profile);
  FUZZ_CHECK(folder_made);
  return profile;
}

// The file replaced by the bytes, as another writer (the runner) may have left it.
inline bool fuzz_write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
