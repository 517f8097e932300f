// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the agent keeps for one record, gone with the record.
#pragma once

#include <QString>

class HostProfile;

// Removes the agent script, the run record and the failure count of a record other than
// the first, under the state lock; false when one of them stayed, the lock was not had, or
// the id is the first record's (it is emptied, never removed). Its secret-store item is not
// among them: the secret store has no removal yet.
bool remove_record_files(const HostProfile& profile, const QString& record_id);
