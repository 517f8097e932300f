#include "update/update_action.h"

#include "exec/command_runner.h"
#include "update/agent_script.h"
#include "update/update_command.h"

bool reply_has_success_word(const QString& reply) {
  for (const char* word : {"good", "nochg", "not changed", "Updated", "OK"})
    if (reply.contains(QLatin1String(word))) return true;
  return false;
}

UpdateOutcome perform_update(CommandRunner& runner, const HostProfile& profile,
                             const FormValues& form, const std::optional<QString>& company) {
  const QString fetched_address = fetch_public_address(runner);
  // Only what the provider printed is its reply: a silent request must not be judged
  // by the text an earlier command left behind.
  QString reply;
  if (company) {
    if (const std::optional<QString> line =
            update_command(*company, form.hostname, form.login, form.password, form.optional)) {
      write_agent_script(profile, *line);
      runner.run_command(*line);
      if (runner.last_run_printed()) reply = runner.cmd_result();
    }
  }
  if (reply_has_success_word(reply)) return {Light::Green, false};
  if (dns_light(runner, fetched_address, form.hostname) == Light::Green)
    return {Light::Green, false};
  return {Light::Red, true};
}
