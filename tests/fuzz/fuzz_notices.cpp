// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent's notices. The first field is the provider's reply to a refused update; the
// second a translation that every notice text takes, as a translator could write it; the
// rest is the switch file as any writer may have left it. The refusal must reach the
// desktop as text that survives its way to notify-send (UTF-8, one argument, no NUL),
// titled exactly as translated, and its history line must read back as that one event.
#include <QCoreApplication>
#include <QTranslator>

#include "agent/agent_notices.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_state_folder.h"
#include "update/history.h"
#include "update/run_record.h"

namespace {

class EveryText : public QTranslator {
 public:
  QString text;
  bool isEmpty() const override { return false; }
  QString translate(const char*, const char*, const char*, int) const override { return text; }
};

EveryText& translation() {
  static int argc = 1;
  static char name[] = "fuzz_notices";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  static EveryText translator;
  static const bool installed = QCoreApplication::installTranslator(&translator);
  FUZZ_CHECK(installed);
  return translator;
}

// What notify-send gets for a text: its UTF-8 bytes as one argument, read back as text.
bool reaches_the_desktop_whole(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return !bytes.contains('\0') && QString::fromUtf8(bytes) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const HostProfile& files = fuzz_profile();
  QFile::remove(history_path(files));
  QFile::remove(notices_path(files));

  // A refusal as the record keeps it between runs.
  AgentState run;
  run.time = QDateTime::fromSecsSinceEpoch(1800000000);
  run.action = AgentState::Action::Sent;
  run.address = QStringLiteral("203.0.113.7");
  run.reply = input.text();
  run.verdict = ReplyJudgement::Verdict::Refusal;
  run.reply_time = run.time;
  const std::optional<AgentState> recorded = agent_state_from_text(agent_record_text(run));
  FUZZ_CHECK(recorded.has_value());
  translation().text = input.text();

  const std::optional<AgentNotice> notice = take_notice(files, *recorded);
  FUZZ_CHECK(notice.has_value());
  FUZZ_CHECK_EQUAL(notice->title, translation().text);
  FUZZ_CHECK(reaches_the_desktop_whole(notice->title));
  FUZZ_CHECK(reaches_the_desktop_whole(notice->body));
  const QList<HistoryEvent> history = read_history(files);
  FUZZ_CHECK_EQUAL(history.size(), qsizetype(1));
  FUZZ_CHECK(history.first().kind == HistoryEvent::Kind::Refused);
  FUZZ_CHECK_EQUAL(history.first().address, run.address);
  // The same refusal again is no news: no notice, no second line.
  FUZZ_CHECK(!take_notice(files, *recorded).has_value());
  FUZZ_CHECK_EQUAL(read_history(files).size(), qsizetype(1));

  // The switch: off only when its first line says so; what the app writes reads back.
  const QByteArray written = input.rest();
  FUZZ_CHECK(fuzz_write_file(notify_setting_path(files), written));
  const QByteArray first_line = written.left(written.indexOf('\n') + 1);
  FUZZ_CHECK_EQUAL(notifications_enabled(files),
                   (written.contains('\n') ? first_line : written).trimmed() != "notify=off");
  const bool enabled = !written.isEmpty() && written[0] % 2;
  FUZZ_CHECK(set_notifications_enabled(files, enabled));
  FUZZ_CHECK_EQUAL(notifications_enabled(files), enabled);
  return 0;
}
