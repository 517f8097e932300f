#include "update/update_action.h"

#include "exec/command_runner.h"
#include "update/agent_script.h"
#include "update/update_command.h"

QCoro::Task<UpdateOutcome> perform_update(CommandRunner& runner, const HostProfile& profile,
                                          FormValues form, std::optional<QString> company) {
  UpdateOutcome outcome;
  outcome.address = co_await fetch_public_address(runner);
  if (runner.last_run_end() == RunEnd::Stopped) co_return outcome;
  if (company) {
    if (const std::optional<QString> line =
            update_command(*company, form.hostname, form.login, form.password, form.optional)) {
      write_agent_script(profile, *line);
      co_await runner.run_command(*line, deadlines::network);
      outcome.requested = true;
      if (runner.last_run_end() == RunEnd::Stopped) co_return outcome;
      // Only what the provider printed is its reply: a silent request must not be judged
      // by the text an earlier command left behind.
      if (runner.last_run_printed()) outcome.reply = runner.cmd_result();
      outcome.judgement = judge_reply(*company, outcome.reply);
    }
  }
  using Verdict = ReplyJudgement::Verdict;
  switch (outcome.judgement.verdict) {
    case Verdict::Success:
      outcome.light = Light::Green;
      co_return outcome;
    case Verdict::Refusal:
    case Verdict::RetryLater:
      // A refusal is a failure even while the record still points here: the provider
      // will not keep it current.
      outcome.light = Light::Red;
      outcome.alert = true;
      co_return outcome;
    case Verdict::Neither:
    case Verdict::NoAnswer:
      break;
  }
  outcome.light = co_await dns_light(runner, outcome.address, form.hostname);
  outcome.alert = outcome.light == Light::Red;
  co_return outcome;
}
