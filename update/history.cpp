// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/history.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <array>

#include "platform/host_profile.h"
#include "update/state_lock.h"

namespace {

using Kind = HistoryEvent::Kind;
using Verdict = ReplyJudgement::Verdict;

// Both directions go through this one table: history_kind_word looks up the word when a line is
// written, event_of looks up the kind when it is read. Renaming a word here makes lines already in
// a file unreadable, and event_of drops them.
constexpr std::array<std::pair<Kind, const char*>, 6> kKinds = {{
    {Kind::Accepted, "accepted"},
    {Kind::Changed, "changed"},
    {Kind::Recovered, "recovered"},
    {Kind::Refused, "refused"},
    {Kind::Waiting, "waiting"},
    {Kind::Failing, "failing"},
}};

// A field stays within its column and its line whatever the provider sent.
QString field(const QString& text) {
  // The cut comes first, so at most 300 characters are scanned. Tabs and line feeds turn into
  // spaces ("busy\tretry" becomes "busy retry"), which keeps the column count that event_of
  // checks.
  QString result = text.left(300);
  for (QChar& c : result)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = ' ';
  return result;
}

QByteArray line_of(const HistoryEvent& event, const QString& record) {
  // The order is fixed: event_of reads these columns back by index.
  QStringList fields = {
      QString::number(event.time.toSecsSinceEpoch()),
      event.from_window ? QStringLiteral("window") : QStringLiteral("agent"),
      QString::fromLatin1(history_kind_word(event.kind)),
      field(event.address),
      field(event.previous),
      field(event.reply),
  };
  // Lines of the first record keep six columns, those of any other record have seven; event_of
  // accepts both counts.
  if (!record.isEmpty()) fields << field(record);
  return fields.join('\t').toUtf8() + '\n';
}

std::optional<HistoryEvent> event_of(const QByteArray& line) {
  const QList<QByteArray> fields = line.split('\t');
  if (fields.size() != 6 && fields.size() != 7) return std::nullopt;
  bool whole = false;
  const qint64 seconds = fields[0].toLongLong(&whole);
  if (!whole || seconds <= 0) return std::nullopt;
  HistoryEvent event;
  event.time = QDateTime::fromSecsSinceEpoch(seconds);
  // A number of seconds past any date a QDateTime can hold makes no time at all.
  if (!event.time.isValid()) return std::nullopt;
  event.from_window = fields[1] == "window";
  bool known = false;
  for (const auto& [kind, word] : kKinds)
    if (fields[2] == word) {
      event.kind = kind;
      known = true;
    }
  if (!known) return std::nullopt;
  event.address = QString::fromUtf8(fields[3]);
  event.previous = QString::fromUtf8(fields[4]);
  event.reply = QString::fromUtf8(fields[5]);
  if (fields.size() == 7) {
    // Record ids are the store's own numbers; anything else was not written by us.
    bool number = false;
    // Only the plain decimal form from 2 upwards passes. "2" does; "1" is too small, text that is
    // no number reads as 0, and "02" reads as 2 but differs from "2" when printed again.
    if (fields[6].toUInt(&number) < 2 || !number ||
        fields[6] != QByteArray::number(fields[6].toUInt()))
      return std::nullopt;
    event.record = QString::fromLatin1(fields[6]);
  }
  return event;
}

// After one of these kinds the event's address is the one the provider took last, and no refusal,
// wait or failure is pending.
bool is_accepted(Kind kind) {
  return kind == Kind::Accepted || kind == Kind::Changed || kind == Kind::Recovered;
}

}  // namespace

const char* history_kind_word(HistoryEvent::Kind kind) {
  for (const auto& [value, word] : kKinds)
    if (value == kind) return word;
  return "accepted";
}

QString history_path(const HostProfile& profile) {
  return QFileInfo(profile.agent_state_path()).absolutePath() + "/quorbit-history";
}

QList<HistoryEvent> read_history(const HostProfile& profile) {
  QList<HistoryEvent> events = read_all_history(profile);
  // All records share one file, so the others are filtered out here; the first record's events
  // match by their empty id.
  events.removeIf([&](const HistoryEvent& event) { return event.record != profile.record(); });
  return events;
}

QList<HistoryEvent> read_all_history(const HostProfile& profile) {
  QFile file(history_path(profile));
  QList<HistoryEvent> events;
  if (!file.open(QIODevice::ReadOnly)) return events;
  for (QByteArray line : file.readAll().split('\n')) {
    // The line feed that ends the file leaves an empty last piece after the split.
    if (line.isEmpty()) continue;
    if (const std::optional<HistoryEvent> event = event_of(line)) events << *event;
  }
  return events;
}

std::optional<HistoryEvent> window_history_event(const QList<HistoryEvent>& history,
                                                 const QDateTime& time, const QString& address,
                                                 const QString& reply, Verdict verdict) {
  HistoryEvent event;
  event.time = time;
  event.from_window = true;
  event.address = address;
  event.reply = reply;
  const std::optional<Kind> last =
      history.isEmpty() ? std::nullopt : std::optional<Kind>(history.last().kind);
  switch (verdict) {
    case Verdict::Refusal:
      event.kind = Kind::Refused;
      break;
    case Verdict::RetryLater:
    case Verdict::Neither:
      event.kind = Kind::Waiting;
      break;
    case Verdict::NoAnswer:
      // One failure is no state of its own; the agent counts failures in a row.
      return std::nullopt;
    case Verdict::Success: {
      if (address.isEmpty()) return std::nullopt;
      QString accepted;
      // The last match wins, so a refusal or a wait logged since then does not hide the address
      // accepted before it.
      for (const HistoryEvent& earlier : history)
        if (is_accepted(earlier.kind)) accepted = earlier.address;
      if (accepted.isEmpty()) {
        event.kind = Kind::Accepted;
      } else if (accepted != address) {
        event.kind = Kind::Changed;
        event.previous = accepted;
      } else if (last && !is_accepted(*last)) {
        event.kind = Kind::Recovered;
      } else {
        return std::nullopt;
      }
      return event;
    }
  }
  // A second refusal or wait in a row is dropped even if its reply differs. With an empty history
  // `last` holds nothing and never equals a kind, so the first one is kept.
  if (last == event.kind) return std::nullopt;
  return event;
}

bool append_history_holding_lock(const HostProfile& profile, const HistoryEvent& event) {
  const QString path = history_path(profile);
  QFile existing(path);
  QList<QByteArray> lines;
  QByteArray held;
  if (existing.open(QIODevice::ReadOnly)) {
    held = existing.readAll();
    lines = held.split('\n');
    existing.close();
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  }
  // The age limit counts back from the new event's own time, not from the clock: 366 days are
  // 31,622,400 seconds.
  const qint64 oldest_kept = event.time.toSecsSinceEpoch() - qint64(kHistoryDays) * 24 * 60 * 60;
  // Leaves room for the new line: 2000 lines give 1, so the oldest goes; 1999 give 0. The loop
  // below then skips further lines from the front and stops at the first one young enough. A line
  // without a leading number counts as time 0, hence as old.
  qsizetype first_kept = std::max<qsizetype>(0, lines.size() - (kHistoryLines - 1));
  while (first_kept < lines.size() &&
         lines[first_kept].split('\t').first().toLongLong() < oldest_kept)
    ++first_kept;
  QByteArray added = line_of(event, profile.record());
  // A file that does not exist yet takes the path below even with nothing to drop, because that
  // path sets the owner-only permissions.
  if (first_kept == 0 && QFileInfo::exists(path)) {
    // Nothing to drop: append, as the runner does. A last line cut short (its writer
    // stopped before the line feed) stays a line of its own, so the new one stays readable.
    if (!held.isEmpty() && !held.endsWith('\n')) added.prepend('\n');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    return file.write(added) == added.size();
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Set before any content is written, so the history is never readable by others, not even in the
  // temporary file.
  if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
    file.cancelWriting();
    return false;
  }
  for (qsizetype i = first_kept; i < lines.size(); ++i) file.write(lines[i] + '\n');
  file.write(added);
  // QSaveFile remembers a failed write, so commit returns false and the old file stays as it was;
  // the single writes need no check.
  return file.commit();
}

bool append_history(const HostProfile& profile, const HistoryEvent& event) {
  const StateLock lock(profile);
  return lock.held() && append_history_holding_lock(profile, event);
}

bool record_window_update_in_history(const HostProfile& profile, const QDateTime& time,
                                     const QString& address, const QString& reply,
                                     Verdict verdict) {
  // Taken before the history is read, so that no other holder of the lock can add an event between
  // the judgement and the append.
  const StateLock lock(profile);
  if (!lock.held()) return false;
  const std::optional<HistoryEvent> event =
      window_history_event(read_history(profile), time, address, reply, verdict);
  // Nothing new to record counts as success; false is left for a lock or write that failed.
  if (!event) return true;
  return append_history_holding_lock(profile, *event);
}
