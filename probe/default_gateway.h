// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The IPv4 default gateways as the kernel lists them: where the router's own word on the
// external address comes from, and the only senders of an announcement that count.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The IPv4 default gateways (host order) in the text of /proc/net/route, in the table's
// order: routes to 0.0.0.0/0 that go through a gateway and are up.
QList<quint32> default_gateways(const QByteArray& route_table);
// The same, read from the file (empty when it cannot be read).
QList<quint32> read_default_gateways(
    const QString& route_table = QStringLiteral("/proc/net/route"));
