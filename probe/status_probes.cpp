#include "probe/status_probes.h"

#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "probe/curl_options.h"

QString light_image(Light light) {
  return light == Light::Green ? QStringLiteral("NSStatusAvailable")
                               : QStringLiteral("NSStatusUnavailable");
}

QString dns_check_line(const QString& hostname) {
  return "check=$( dig +short " + shell_quote(hostname) + " ); echo \"$check\"";
}

QCoro::Task<Light> dns_light(CommandRunner& runner, QString public_address, QString hostname) {
  co_await runner.run_command(dns_check_line(hostname), deadlines::network);
  // A check that printed nothing (it was ended at its deadline) has left the previous
  // command's output behind, which may be the address itself.
  const bool match = !public_address.isEmpty() && runner.last_run_printed() &&
                     runner.cmd_result() == public_address;
  co_return match ? Light::Green : Light::Red;
}
