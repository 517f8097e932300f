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
  const RunResult check = co_await runner.run(dns_check_line(hostname), deadlines::network);
  const bool match =
      !public_address.isEmpty() && without_line_feeds(check.output) == public_address;
  co_return match ? Light::Green : Light::Red;
}
