// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The router as an address source: the default gateway asked for its external IPv4
// address on the LAN, by NAT-PMP and by UPnP IGD at once, within about a second. Its
// answer then goes through the same check as every other source's (address_sources.h).
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <functional>

#include "probe/address_sources.h"

namespace router_limits {
// The whole question, both protocols together: a router that answers does so within
// milliseconds on the LAN; one that does not costs at most this.
inline constexpr std::chrono::milliseconds kWhole{1000};
}  // namespace router_limits

// The first default gateway in `route_table` asked by NAT-PMP and UPnP at once; returns by
// `limit` whatever the router does (an answer that comes later is dropped). No default
// gateway: an empty report at once.
QCoro::Task<RouterReport> ask_default_gateway(
    QString route_table = QStringLiteral("/proc/net/route"),
    std::chrono::milliseconds limit = router_limits::kWhole);
// The same, blocking the calling thread.
RouterReport ask_gateway_now(quint32 gateway, std::chrono::milliseconds limit);

// What fetch_public_address asks: ask_default_gateway unless replaced. Returns the previous
// query, so a test can put it back.
using RouterQuery = std::function<QCoro::Task<RouterReport>()>;
RouterQuery replace_router_query(RouterQuery query);
QCoro::Task<RouterReport> ask_router();
