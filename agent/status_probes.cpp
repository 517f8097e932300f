#include "agent/status_probes.h"

#include "build_config.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "platform/host_profile.h"
#include "update/update_command.h"

QString light_image(Light light) {
  return light == Light::Green ? QStringLiteral("NSStatusAvailable")
                               : QStringLiteral("NSStatusUnavailable");
}

const char* daemon_title(Light agent) {
  return agent == Light::Green ? "Uninstall daemon" : "Install daemon";
}

QString public_address_fetch_line() {
  // Named and time-limited like the update requests: a service that never answers must
  // not hold the window or the agent.
  return "curl -s " + common_curl_options() + " " + shell_quote(QStringLiteral(QUORBIT_IP_SERVICE));
}

QString dns_check_line(const QString& hostname) {
  return "check=$( dig +short " + shell_quote(hostname) + " ); echo \"$check\"";
}

QString fetch_public_address(CommandRunner& runner) {
  runner.run_command(public_address_fetch_line());
  return runner.last_run_printed() ? runner.cmd_result() : QString();
}

Light dns_light(CommandRunner& runner, const QString& public_address, const QString& hostname) {
  runner.run_command(dns_check_line(hostname));
  const bool match = !public_address.isEmpty() && runner.cmd_result() == public_address;
  return match ? Light::Green : Light::Red;
}

Light agent_light(CommandRunner& runner, const HostProfile& profile) {
  runner.run_command(profile.agent_check_line());
  return runner.cmd_result().isEmpty() ? Light::Red : Light::Green;
}
