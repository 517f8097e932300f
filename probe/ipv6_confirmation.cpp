#include "probe/ipv6_confirmation.h"

#include "build_config.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "probe/curl_options.h"
#include "probe/ipv6_address.h"

QString ipv6_confirmation_line() {
  return "curl -6 -s " + common_curl_options() + " " +
         shell_quote(QStringLiteral(QUORBIT_IP_SERVICE));
}

bool confirms_ipv6(const QString& printed) { return is_global_unicast_ipv6(printed.trimmed()); }

QCoro::Task<bool> confirm_ipv6(CommandRunner& runner) {
  const RunResult answer = co_await runner.run(ipv6_confirmation_line(), deadlines::network);
  if (answer.end == RunEnd::Stopped || answer.output.isEmpty()) co_return false;
  co_return confirms_ipv6(without_line_feeds(answer.output));
}
