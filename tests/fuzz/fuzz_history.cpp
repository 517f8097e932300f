// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The history file. The first field is a history file as any writer may have left it; the
// rest are events (kind, source, address, previous address, reply; five fields each),
// appended one by one and then read back, after whatever the file held.
#include <QDateTime>
#include <QList>
#include <QString>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_state_folder.h"
#include "update/history.h"
#include "update/run_record.h"

namespace {

using Kind = HistoryEvent::Kind;

// A field as the file keeps it: control characters (tab and line feed among them) as
// blanks, at most 300 characters, each whole.
QString kept(const QString& value) {
  QString text = value;
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = ' ';
  if (text.size() > 300) text.truncate(text[299].isHighSurrogate() ? 299 : 300);
  return text;
}

void check_event(const HistoryEvent& event) {
  FUZZ_CHECK(event.time.isValid() && event.time.toSecsSinceEpoch() > 0);
  FUZZ_CHECK(int(event.kind) >= int(Kind::Accepted) && int(event.kind) <= int(Kind::Failing));
  for (const QString& field : {event.address, event.previous, event.reply})
    FUZZ_CHECK(!field.contains('\n') && !field.contains('\t'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HostProfile& profile = fuzz_profile();
  FuzzInput input(data, size);
  FUZZ_CHECK(fuzz_write_file(history_path(profile), input.field()));
  const QList<HistoryEvent> before = read_history(profile);
  for (const HistoryEvent& event : before) check_event(event);

  // Appended a day apart, after everything the file holds, so none is too old to keep.
  qint64 seconds = 1'700'000'000;
  for (const HistoryEvent& event : before)
    seconds = std::max(seconds, event.time.toSecsSinceEpoch());
  QList<HistoryEvent> appended;
  while (!input.at_end() && appended.size() < 20) {
    HistoryEvent event;
    seconds += 24 * 60 * 60;
    event.time = QDateTime::fromSecsSinceEpoch(seconds);
    event.kind = Kind(input.choice() % 6);
    event.from_window = input.choice() % 2;
    event.address = input.text();
    event.previous = input.text();
    event.reply = input.text();
    FUZZ_CHECK(append_history(profile, event));
    appended << event;
  }
  const QList<HistoryEvent> after = read_history(profile);
  for (const HistoryEvent& event : after) check_event(event);
  // Every event appended is there, last and in order, whatever the file held before.
  FUZZ_CHECK(after.size() >= appended.size());
  FUZZ_CHECK(after.size() <= std::max<qsizetype>(kHistoryLines, before.size() + appended.size()));
  const qsizetype first = after.size() - appended.size();
  for (qsizetype i = 0; i < appended.size(); ++i) {
    const HistoryEvent& read = after[first + i];
    const HistoryEvent& written = appended[i];
    FUZZ_CHECK_EQUAL(read.time.toSecsSinceEpoch(), written.time.toSecsSinceEpoch());
    FUZZ_CHECK_EQUAL(int(read.kind), int(written.kind));
    FUZZ_CHECK_EQUAL(read.from_window, written.from_window);
    FUZZ_CHECK_EQUAL(read.address, kept(written.address));
    FUZZ_CHECK_EQUAL(read.previous, kept(written.previous));
    FUZZ_CHECK_EQUAL(read.reply, kept(written.reply));
  }

  // What the window would add next is dated as asked and comes from the window.
  const QDateTime next = QDateTime::fromSecsSinceEpoch(seconds + 60);
  for (int verdict = 0; verdict < 5; ++verdict) {
    const std::optional<HistoryEvent> event =
        window_history_event(after, next, QStringLiteral("203.0.113.9"), QStringLiteral("good"),
                             ReplyJudgement::Verdict(verdict));
    if (!event) continue;
    FUZZ_CHECK(event->from_window && event->time == next);
    check_event(*event);
  }
  return 0;
}
