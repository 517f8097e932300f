// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent's run record. First field odd: the rest is a record file as any writer may have
// left it, read back. Even: the fields are a window update (seconds, address, reply,
// verdict, provider, IPv6 address), recorded and read back whole.
#include <QDateTime>
#include <QString>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_state_folder.h"
#include "update/run_record.h"

namespace {

using Verdict = ReplyJudgement::Verdict;
using Action = AgentState::Action;

// A value as the record keeps it: on one line, control characters as blanks, at most 300
// characters, each whole.
QString kept(const QString& value) {
  QString text;
  for (const QChar c : value) {
    if (c == '\n') continue;
    text += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(' ') : c;
  }
  if (text.size() > 300) text.truncate(text[299].isHighSurrogate() ? 299 : 300);
  return text;
}

void check_state(const AgentState& state) {
  FUZZ_CHECK(state.time.isValid());
  FUZZ_CHECK(int(state.action) >= int(Action::Sent) && int(state.action) <= int(Action::BadScript));
  FUZZ_CHECK(int(state.verdict) >= int(Verdict::Success) &&
             int(state.verdict) <= int(Verdict::NoAnswer));
  for (const QString& value : {state.address, state.provider, state.reply, state.accepted_address,
                               state.ipv6, state.accepted_ipv6})
    FUZZ_CHECK(!value.contains('\n'));
  FUZZ_CHECK(!agent_state_text(state).isEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HostProfile& profile = fuzz_profile();
  FuzzInput input(data, size);
  if (input.choice() % 2) {
    FUZZ_CHECK(fuzz_write_file(profile.agent_state_path(), input.rest()));
    if (const std::optional<AgentState> state = read_agent_state(profile)) check_state(*state);
    return 0;
  }

  bool number = false;
  const qint64 seconds = input.field().toLongLong(&number);
  const QDateTime time =
      number && seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime();
  const QString address = input.text();
  const QString reply = input.text();
  const auto verdict = Verdict(input.choice() % 5);
  const QString provider = input.text();
  const QString ipv6 = input.text();
  FUZZ_CHECK(record_update(profile, time, address, reply, verdict, provider, ipv6));
  const std::optional<AgentState> state = read_agent_state(profile);
  if (!time.isValid() || !number || seconds <= 0) {
    FUZZ_CHECK(!state.has_value());
    return 0;
  }
  FUZZ_CHECK(state.has_value());
  check_state(*state);
  FUZZ_CHECK_EQUAL(state->time.toSecsSinceEpoch(), seconds);
  FUZZ_CHECK(state->from_window);
  FUZZ_CHECK(state->action == Action::Sent);
  FUZZ_CHECK_EQUAL(state->address, kept(address));
  FUZZ_CHECK_EQUAL(state->provider, kept(provider));
  FUZZ_CHECK_EQUAL(state->reply, kept(reply));
  FUZZ_CHECK_EQUAL(int(state->verdict), int(verdict));
  FUZZ_CHECK_EQUAL(state->reply_time.toSecsSinceEpoch(), seconds);
  const bool accepted = verdict == Verdict::Success && !(address.isEmpty() && ipv6.isEmpty());
  FUZZ_CHECK_EQUAL(state->accepted_address, accepted ? kept(address) : QString());
  FUZZ_CHECK_EQUAL(state->accepted_time.isValid(), accepted);
  if (accepted) FUZZ_CHECK_EQUAL(state->accepted_time.toSecsSinceEpoch(), seconds);
  FUZZ_CHECK_EQUAL(state->ipv6, kept(ipv6));
  FUZZ_CHECK_EQUAL(state->accepted_ipv6, accepted ? kept(ipv6) : QString());
  return 0;
}
