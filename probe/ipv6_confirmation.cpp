#include "probe/ipv6_confirmation.h"

#include "build_config.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "probe/ipv6_address.h"
#include "probe/curl_options.h"

QString ipv6_confirmation_line() {
  return "curl -6 -s " + common_curl_options() + " " +
         shell_quote(QStringLiteral(QUORBIT_IP_SERVICE));
}

bool confirms_ipv6(const QString& printed) { return is_global_unicast_ipv6(printed.trimmed()); }

QCoro::Task<bool> confirm_ipv6(CommandRunner& runner) {
  co_await runner.run_command(ipv6_confirmation_line(), deadlines::network);
  if (runner.last_run_end() == RunEnd::Stopped || !runner.last_run_printed()) co_return false;
  co_return confirms_ipv6(runner.cmd_result());
}
