// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent's notices. The first field is the state folder; the second a translation that
// every notice text takes, as a translator could write it; the rest is the switch file as
// any writer may have left it. Each notice text must reach bash as exactly the
// translation, %1 and %2 standing for the runner's values; each path as exactly the path.
#include <QCoreApplication>
#include <QTranslator>

#include "agent/agent_notices.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_state_folder.h"
#include "readers/bash_words.h"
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

// "  NAME=WORD" in the function's text, read as bash reads the assignment's value.
QStringList assigned(const QString& functions, const QString& name) {
  QStringList values;
  for (const QString& line : functions.split('\n')) {
    const QString start = "  " + name + "=";
    if (!line.startsWith(start)) continue;
    qsizetype at = start.size();
    // Never a bare value: a tilde or blank at its start would mean something to bash.
    FUZZ_CHECK(line.size() > at && (line[at] == '\'' || line[at] == '"'));
    const std::optional<QString> value = read_bash_word(line, at, true);
    FUZZ_CHECK(value.has_value());
    FUZZ_CHECK_EQUAL(at, line.size());
    values << *value;
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  HostProfile::Environment environment;
  environment.home = QStringLiteral("/home/fuzz");
  environment.xdg_state_home = input.text();
  const HostProfile profile = HostProfile::for_os(HostProfile::Os::Linux, environment);
  translation().text = input.text();

  const QHash<QString, QString> values = notice_runner_values(profile);
  const QString functions = values.value("NOTICE_TEXTS");
  const QStringList titles = assigned(functions, "title");
  const QStringList bodies = assigned(functions, "body");
  FUZZ_CHECK_EQUAL(titles.size(), qsizetype(4));
  FUZZ_CHECK_EQUAL(bodies.size(), qsizetype(4));
  for (const QString& text : titles + bodies) FUZZ_CHECK_EQUAL(text, translation().text);

  const auto path = [&](const char* key) {
    const QString word = values.value(QString::fromLatin1(key));
    qsizetype at = 0;
    const std::optional<QString> read = read_bash_word(word, at);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK_EQUAL(at, word.size());
    return *read;
  };
  FUZZ_CHECK_EQUAL(path("AGENT_NOTICES"), notices_path(profile));
  FUZZ_CHECK_EQUAL(path("AGENT_NOTIFY_SETTING"), notify_setting_path(profile));

  // The switch: off only when its first line says so; what the app writes reads back.
  const HostProfile& files = fuzz_profile();
  static const bool folder_made = make_agent_folder(files);
  FUZZ_CHECK(folder_made);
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
