// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent executable's path in the service unit, read back as systemd reads its
// ExecStart= line. The input is the folder the app is installed in, the agent executable
// below it. Checked twice: the quoted argument alone, and the whole way the install takes
// it: the sed line that writes it into the unit, read as bash and then as GNU sed read it,
// then as systemd does, and for a path systemd takes as no executable's, as sh then runs it.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "agent/agent_lines.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/host_profile.h"
#include "readers/bash_words.h"
#include "readers/systemd_exec.h"

namespace {

// The replacement of a sed "s" command up to its closing delimiter, as GNU sed reads it
// (sed manual, "The s Command": "The replacement can contain \n (n being a number from 1
// to 9, inclusive) references ... the replacement can contain unescaped & characters
// which reference the whole matched portion ... \L, \U, \E, \l, \u"; "Escapes": \a \f \n
// \r \t \v \cX \dxxx \oxxx \xxx). Only a backslash before the backslash, "&" or the
// delimiter, which stands for that character, is taken; anything else is refused.
std::optional<QString> sed_replacement(const QString& script, qsizetype& at, QChar delimiter) {
  QString replacement;
  for (; at < script.size(); ++at) {
    const QChar c = script[at];
    if (c == delimiter) return replacement;
    if (c == '&' || c == '\n') return std::nullopt;
    if (c == '\\') {
      if (++at >= script.size()) return std::nullopt;
      if (script[at] != '\\' && script[at] != '&' && script[at] != delimiter) return std::nullopt;
    }
    replacement += script[at];
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const QString text = input.text();

  // Alone: "/bin/bash <quoted>" gives bash exactly the text.
  const std::optional<QList<QByteArray>> alone =
      read_systemd_exec(("/bin/bash " + systemd_quoted(text)).toUtf8());
  FUZZ_CHECK(alone.has_value());
  FUZZ_CHECK((*alone == QList<QByteArray>{"/bin/bash", text.toUtf8()}));

  // The install's own way into the unit file.
  HostProfile::Environment environment;
  environment.home = QStringLiteral("/home/fuzz");
  const HostProfile profile = HostProfile::for_os(HostProfile::Os::Linux, environment);
  const QString bundle = text;
  const QByteArray agent = (bundle + QStringLiteral("/bin/quorbit-agent")).toUtf8();
  const QStringList lines = agent_install_lines(profile, bundle, environment.home, 3600);
  const auto sed = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
    return line.startsWith(QLatin1String("sed -i 's|^ExecStart="));
  });
  FUZZ_CHECK(sed != lines.end());
  qsizetype at = 0;
  const std::optional<QList<QString>> words = read_bash_words(*sed, at);
  FUZZ_CHECK(words.has_value() && at == sed->size());
  FUZZ_CHECK_EQUAL(words->size(), qsizetype(4));
  const QString script = words->at(2);
  const QString pattern = QStringLiteral("s|^ExecStart=.*$|");
  FUZZ_CHECK(script.startsWith(pattern));
  qsizetype from = pattern.size();
  const std::optional<QString> unit_line = sed_replacement(script, from, '|');
  FUZZ_CHECK(unit_line.has_value());
  FUZZ_CHECK_EQUAL(from, script.size() - 1);  // no flags after the closing delimiter
  // One line of the unit file, which a final backslash would join to the next.
  FUZZ_CHECK(!unit_line->contains('\n') && !unit_line->endsWith('\\'));
  FUZZ_CHECK(unit_line->startsWith(QLatin1String("ExecStart=")));
  const std::optional<QList<QByteArray>> arguments = read_systemd_exec(unit_line->mid(10).toUtf8());
  FUZZ_CHECK(arguments.has_value());
  // The path itself, or, where systemd would refuse it as an executable's name, sh given
  // it as its $0 to start ("exec \"$0\"" runs exactly that word).
  FUZZ_CHECK((*arguments == QList<QByteArray>{agent} ||
              *arguments == QList<QByteArray>{"/bin/sh", "-c", "exec \"$0\"", agent}));
  // systemd takes the first word as the executable only when it holds none of these.
  const QByteArray& executable = arguments->first();
  FUZZ_CHECK(!executable.contains('"') && !executable.contains('\'') && !executable.contains('\\'));
  for (const char c : executable) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  return 0;
}
