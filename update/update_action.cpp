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
  runner.run_command(public_address_fetch_line());
  const QString fetched_address = runner.cmd_result();
  if (company) {
    if (const std::optional<QString> line = update_command(*company, form.hostname, form.login,
                                                           form.password, form.optional)) {
      write_agent_script(profile, *line);
      runner.run_command(*line);
    }
  }
  if (reply_has_success_word(runner.cmd_result())) return {Light::Green, false};
  if (dns_light(runner, fetched_address, form.hostname) == Light::Green)
    return {Light::Green, false};
  return {Light::Red, true};
}
