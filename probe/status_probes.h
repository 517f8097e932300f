// The public address, whether the hostname points at it, and the lights that show it.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

class CommandRunner;

enum class Light { Green, Red };

// "NSStatusAvailable" for green, "NSStatusUnavailable" for red.
QString light_image(Light light);

// curl -s against the what-is-my-IP service; prints the public address.
QString public_address_fetch_line();
// dig +short for the hostname, wrapped so that it always prints a line.
QString dns_check_line(const QString& hostname);

// Runs the fetch and gives the address it printed. A fetch that prints nothing (no
// network) gives "", never the output of whatever command ran before it.
QCoro::Task<QString> fetch_public_address(CommandRunner& runner);

// Green when the hostname's address answer equals the public address exactly. An
// unknown (empty) public address matches nothing: no network is no success.
QCoro::Task<Light> dns_light(CommandRunner& runner, QString public_address, QString hostname);
