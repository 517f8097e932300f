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

// The functions in order, as bash reads them: "notice_NAME() {", "  title=WORD",
// "  body=WORD", "}", one per line, the words read as bash reads an assignment's value.
// The titles and the bodies, in that order.
QStringList assigned(const QString& functions) {
  QStringList values;
  qsizetype at = 0;
  const auto expect = [&](const QString& text) {
    FUZZ_CHECK(QStringView(functions).mid(at).startsWith(text));
    at += text.size();
  };
  for (const char* name : {"refused", "changed", "failing", "waiting"}) {
    if (at > 0) expect(QStringLiteral("\n"));
    expect(QStringLiteral("notice_%1() {\n").arg(QString::fromLatin1(name)));
    for (const char* variable : {"title", "body"}) {
      expect(QStringLiteral("  %1=").arg(QString::fromLatin1(variable)));
      // Never a bare value: a tilde or a blank at its start would mean something to bash.
      FUZZ_CHECK(at < functions.size() && (functions[at] == '\'' || functions[at] == '"'));
      const std::optional<QString> value = read_bash_word(functions, at, true);
      FUZZ_CHECK(value.has_value());
      values << *value;
      expect(QStringLiteral("\n"));
    }
    expect(QStringLiteral("}"));
  }
  FUZZ_CHECK_EQUAL(at, functions.size());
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
  const QStringList texts = assigned(functions);
  FUZZ_CHECK_EQUAL(texts.size(), qsizetype(8));
  for (const QString& text : texts) FUZZ_CHECK_EQUAL(text, translation().text);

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
