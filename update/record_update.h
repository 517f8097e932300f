// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's updates of the person's records: the one selected, or every enabled record
// with the addresses found once. Each returns what happened, for the window to show.
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "settings/records.h"
#include "settings/settings_store.h"
#include "update/update_action.h"

class CommandRunner;
class Defaults;
class HostProfile;
class SecureStore;

struct RecordOutcome {
  Record record;
  UpdateOutcome outcome;
};

// The record's password from its own secret-store item; for the first record through
// read_password, which also moves a copy an early version left in the preferences.
QCoro::Task<PasswordRead> read_record_password(Defaults& defaults, SecureStore& store, QString id);

// The update action's values for the record, with its password.
FormValues form_of(const Record& record, const QString& password);

// One record: its password from its own secret-store item, then perform_update with the
// record's own agent script and run record (HostProfile::for_record), and the window's
// history line for it. A record with a field that cannot be sent is refused before anything
// runs, the alert naming the field. The caller holds the run lock, as for any update; the
// runner, the profile, the preferences and the store must outlive the update.
QCoro::Task<UpdateOutcome> update_record(CommandRunner& runner, const HostProfile& profile,
                                         Defaults& defaults, SecureStore& store, Record record,
                                         Ipv6Finder find_ipv6 = {});

// Every enabled record, in the list's order. The public address is fetched once, and the
// IPv6 address found and confirmed once, for all of them; a record whose provider refuses
// does not hold back the next. Stops with the runner.
QCoro::Task<QList<RecordOutcome>> update_enabled_records(CommandRunner& runner,
                                                         const HostProfile& profile,
                                                         Defaults& defaults, SecureStore& store,
                                                         QList<Record> records,
                                                         Ipv6Finder find_ipv6 = {});
