// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Quorbit's background agent: the service manager starts it at every interval (and the
// window's "run now"); one run over every enabled record, a line per record on standard
// output for the journal, and an exit status that is not 0 when an update did not go through. No
// display, no GUI library.
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <cstdio>

#include "agent/agent_run.h"
#include "exec/command_runner.h"
#include "platform/host_profile.h"
#include "platform/localized.h"

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quorbit-agent"));
  // Notifications speak the language of the person's session.
  install_translations(QLocale::system());
  const HostProfile profile = HostProfile::current();
  AgentRunResult result;
  if (!profile.environment().folders_named_in_text) {
    // A path built from such a name would name another folder, perhaps somebody else's.
    result = {QStringLiteral("not sent: the home folder (or XDG_STATE_HOME) is not named in "
                             "UTF-8 text, so the agent cannot find its files"),
              true};
  } else {
    CapturingRunner runner;
    // Each further provider host gets a runner of its own, so its requests go out beside
    // the others'.
    result = QCoro::waitFor(run_agent(runner, profile, QDateTime::currentSecsSinceEpoch(),
                                      [] { return std::make_unique<CapturingRunner>(); }));
  }
  const QByteArray line = result.line.toUtf8() + '\n';
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fflush(stdout);
  return result.failed ? 1 : 0;
}
