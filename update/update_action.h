// One update from the window: fetch the address, run the provider's request, judge it.
#pragma once

#include <QString>
#include <optional>

#include "agent/status_probes.h"

class CommandRunner;
class HostProfile;

struct FormValues {
  QString hostname;
  QString login;
  QString password;
  QString optional;
};

struct UpdateOutcome {
  Light light = Light::Red;
  bool alert = false;  // the failure alert must be shown
};

// True when the reply holds one of the providers' success words (case-sensitive).
bool reply_has_success_word(const QString& reply);

// Runs the fetch, writes and runs the provider's line (when it has one), and falls back
// on the DNS check when the reply holds no success word.
UpdateOutcome perform_update(CommandRunner& runner, const HostProfile& profile,
                             const FormValues& form, const std::optional<QString>& company);
