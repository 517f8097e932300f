// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The two status lights in words: what their tooltips and accessible descriptions say,
// so the state is not told by colour alone.
#pragma once

#include <QString>

#include "probe/address_sources.h"
#include "probe/status_probes.h"

class QWidget;
struct WatcherStatus;

// While the probes have not answered yet.
QString dns_checking_text();
QString agent_checking_text();
// Green: the record points at the public address (named when known); red: it does not.
QString dns_light_text(Light light, const QString& public_address);
// The same, and for a red light with no hostname entered: there was nothing to check.
QString dns_light_text(Light light, const QString& public_address, const QString& hostname);
// One record the light checked: whether it was checked, whether it holds the address.
struct RecordCheck {
  bool checked = false;
  bool holds = false;
  QString address;
};
// The light's words when the AAAA record is checked, alone or beside the A record: which
// record does not point at this machine when only one does not.
QString dns_records_text(const RecordCheck& a, const RecordCheck& aaaa);
// Green: the service manager has the agent loaded; red: it has not.
QString agent_light_text(Light light);
// Under the agent's line: whether the watcher starts a run when the addresses change, the
// machine wakes or the router announces a new address, and if not (or not all), why.
QString watcher_text(const WatcherStatus& status);

// Under the public address: that only one source confirmed it, that the sources disagree,
// that the line shares its address with other customers (the router's own address showing
// it, when it does) and that another router likely stands in front of this one; "" when
// there is nothing to say.
QString address_note_text(const AddressFetch& fetch, bool shared_line);
// A line behind carrier-grade NAT, in plain words.
QString shared_line_text();
// What the router's own external address says: it lies in the shared range (the router
// is behind carrier-grade NAT), or it is a private address (another router likely stands
// in front of it).
QString router_shared_text(const QString& external);
QString router_private_text(const QString& external);

// Puts a light's words where people look for them: the tooltip and, for screen
// readers, the accessible description.
void describe_light(QWidget* light, const QString& text);
