// Each provider's update request as a curl command line, and the file the agent runs.
#pragma once

#include <QString>
#include <optional>

// Nothing for an identifier without an update command ("CloudFlare", the placeholder,
// anything else). Values are inserted as typed; the URL and the credentials are each
// one shell word.
std::optional<QString> update_command(const QString& provider, const QString& hostname,
                                      const QString& login, const QString& password,
                                      const QString& optional);
