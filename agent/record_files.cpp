// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/record_files.h"

#include <QFile>

#include "agent/agent_notices.h"
#include "platform/host_profile.h"
#include "update/state_lock.h"

bool remove_record_files(const HostProfile& profile, const QString& record_id) {
  if (record_id.isEmpty()) return false;
  const HostProfile own = profile.for_record(record_id);
  const StateLock lock(own);
  if (!lock.held()) return false;
  bool gone = true;
  for (const QString& path : {own.agent_script_path(), own.agent_state_path(), notices_path(own)})
    if (QFile::exists(path) && !QFile::remove(path)) gone = false;
  return gone;
}
