// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The router's external address by NAT-PMP (RFC 6886 section 3.2), asked and waited for
// on the calling thread.
#pragma once

#include <QtGlobal>
#include <chrono>

#include "probe/address_sources.h"

// Sends the request to `gateway` (host order), port 5351, and again on the RFC's schedule
// (section 3.1: after 250 ms, then each wait twice the one before) until an answer comes
// or `deadline` passes. Only a response from the gateway's address and port counts.
RouterAnswer ask_natpmp(quint32 gateway, std::chrono::steady_clock::time_point start,
                        std::chrono::steady_clock::time_point deadline, quint16 port = 5351);
