// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The router's external address by UPnP IGD: an SSDP search sent to the gateway itself,
// then its description and GetExternalIPAddress through libminiupnpc, on the calling
// thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

#include "probe/address_sources.h"

// The search for an Internet Gateway Device, as sent to `gateway` (host order).
QByteArray ssdp_search(quint32 gateway);
// The description's URL in an answer to the search, when the answer is a "200 OK" that
// names an Internet Gateway Device and the URL is plain HTTP on `gateway` itself (the
// SOAP call must stay on the LAN); nullopt otherwise.
std::optional<QString> ssdp_location(const QByteArray& reply, quint32 gateway);

// The search and, once the gateway answered, the calls. The search is sent again on
// NAT-PMP's schedule until `deadline`; the HTTP calls have libminiupnpc's own limits, so
// the caller waits for this no longer than it wants to.
RouterAnswer ask_upnp(quint32 gateway, std::chrono::steady_clock::time_point start,
                      std::chrono::steady_clock::time_point deadline);
