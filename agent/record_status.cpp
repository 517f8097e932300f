// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/record_status.h"

#include <QStringList>
#include <algorithm>

#include "agent/agent_reply.h"
#include "platform/host_profile.h"

namespace {

using Verdict = ReplyJudgement::Verdict;
using Action = AgentState::Action;

QString verdict_of(const RecordStatus& status) {
  if (!status.record.enabled) return QStringLiteral("switched off");
  if (!status.state) return QStringLiteral("not updated yet");
  const AgentState& state = *status.state;
  switch (state.action) {
    case Action::NoScript:
      return QStringLiteral("not updated yet");
    case Action::BadScript:
      return QStringLiteral("update line unusable");
    case Action::NoAddress:
      return QStringLiteral("no address");
    case Action::Stopped:
      return QStringLiteral("refused");
    case Action::Waiting:
      return QStringLiteral("waiting");
    case Action::Sent:
    case Action::Skipped:
      break;
  }
  switch (state.verdict) {
    case Verdict::Success:
      return QStringLiteral("current");
    case Verdict::Refusal:
      return QStringLiteral("refused");
    case Verdict::RetryLater:
    case Verdict::Neither:
      return QStringLiteral("waiting");
    case Verdict::NoAnswer:
      break;
  }
  return QStringLiteral("no answer");
}

QString shown(const QString& text) { return trimmed_blanks(blanked(cut(text, 255))); }

}  // namespace

QList<RecordStatus> record_statuses(const HostProfile& profile, const QList<Record>& records) {
  QList<RecordStatus> statuses;
  for (const Record& record : records) {
    RecordStatus status;
    status.record = record;
    status.state = read_agent_state(profile.for_record(record.id));
    status.verdict = verdict_of(status);
    status.current = record.enabled && status.verdict == QLatin1String("current");
    statuses << status;
  }
  return statuses;
}

QString status_table(const QList<RecordStatus>& statuses) {
  QList<QStringList> rows = {{"NAME", "PROVIDER", "ADDRESS HELD", "LAST RUN", "STATE"}};
  for (const RecordStatus& status : statuses) {
    QStringList held;
    QString last_run = QStringLiteral("-");
    if (status.state) {
      if (!status.state->accepted_address.isEmpty()) held << status.state->accepted_address;
      if (!status.state->accepted_ipv6.isEmpty()) held << status.state->accepted_ipv6;
      if (status.state->time.isValid())
        last_run = status.state->time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    const QString name = shown(status.record.hostname);
    const QString provider = shown(status.record.provider);
    rows << QStringList{name.isEmpty() ? QStringLiteral("-") : name,
                        provider.isEmpty() ? QStringLiteral("-") : provider,
                        held.isEmpty() ? QStringLiteral("-") : held.join(' '), last_run,
                        status.verdict};
  }
  QList<qsizetype> widths(5, 0);
  for (const QStringList& row : rows)
    for (qsizetype i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  QString table;
  for (const QStringList& row : rows) {
    QString line;
    for (qsizetype i = 0; i < row.size(); ++i)
      line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
    table += line + '\n';
  }
  return table;
}

int status_exit_code(const QList<RecordStatus>& statuses) {
  for (const RecordStatus& status : statuses)
    if (status.record.enabled && !status.current) return 1;
  return 0;
}
