// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whether IPv6 reaches the internet: one outside service asked over IPv6. A stable address
// on the interface is not enough; without a route out, a AAAA record would point at a
// machine nobody can reach.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "probe/status_probes.h"

class CommandRunner;

// curl -6 to the what-is-my-IP service, named and time-limited like every request.
QString ipv6_confirmation_line();

// Whether what the service printed is a global IPv6 address (usually a temporary one: it
// is the address of the outgoing connection, not the one to publish).
bool confirms_ipv6(const QString& printed);

// Runs the line; false when it printed no global IPv6 address or was stopped.
QCoro::Task<bool> confirm_ipv6(CommandRunner& runner);

// dig +short AAAA for the hostname, wrapped so that it always prints a line.
QString aaaa_check_line(const QString& hostname);
// Green when the hostname's AAAA answer holds exactly the address (compared as addresses,
// so "2001:DB8::5" holds "2001:db8::5"). An empty address matches nothing.
QCoro::Task<Light> aaaa_light(CommandRunner& runner, QString ipv6, QString hostname);
