// The public address, whether the hostname points at it, and the lights that show it.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "probe/address_sources.h"

class CommandRunner;

enum class Light { Green, Red };

// "NSStatusAvailable" for green, "NSStatusUnavailable" for red.
QString light_image(Light light);

// dig +short for the hostname, wrapped so that it always prints a line.
QString dns_check_line(const QString& hostname);

// Green when the hostname's address answer equals the public address exactly. An
// unknown (empty) public address matches nothing: no network is no success.
QCoro::Task<Light> dns_light(CommandRunner& runner, QString public_address, QString hostname);
