// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The public address, whether the hostname points at it, and the lights that show it.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "probe/address_sources.h"

class CommandRunner;

enum class Light { Green, Red };

// "NSStatusAvailable" for green, "NSStatusUnavailable" for red.
QString light_image(Light light);

// A hostname as DNS and the providers take it: with letters outside ASCII in its ASCII
// (IDNA) form, "bücher.example" as "xn--bcher-kva.example"; a text that is no domain name
// (QUrl::toAce refuses it) stays as typed. The form keeps what was typed.
QString ascii_hostname(const QString& typed);

// dig +short for the hostname's ASCII form, wrapped so that it always prints a line.
QString dns_check_line(const QString& hostname);

// Green when the hostname's address answer equals the public address exactly. An
// unknown (empty) public address matches nothing: no network is no success. Without a
// hostname nothing is run: red (dns_light_text says why).
QCoro::Task<Light> dns_light(CommandRunner& runner, QString public_address, QString hostname);
