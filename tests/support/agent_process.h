// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent executable of this build as the service manager starts it, with the clock and
// the route tables of the test's machine (see agent_machine.c).
#pragma once

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <memory>

namespace agent_process {

inline const QString kAgent = QStringLiteral(QUORBIT_BUILD_DIR "/bin/quorbit-agent");
inline const QString kMachine =
    QStringLiteral(QUORBIT_BUILD_DIR "/tests/libquorbit_agent_machine.so");

// Started at `now` on its clock; runs beside the test's event loop, which serves the local
// provider.
inline std::unique_ptr<QProcess> start(qint64 now) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QUORBIT_STUB_NOW", QString::number(now));
  environment.insert("LD_PRELOAD", kMachine);
  // No default gateway: the machine's real router is never asked.
  environment.insert("QUORBIT_STUB_IPV4_ROUTES", "/dev/null");
  // A sanitized build wants its runtime first; the preloaded clock is harmless before it.
  environment.insert("ASAN_OPTIONS",
                     environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
  process->setProcessEnvironment(environment);
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(kAgent, {});
  return process;
}

inline bool ended(const std::unique_ptr<QProcess>& process) {
  return process->state() == QProcess::NotRunning;
}

struct Ran {
  QString printed;
  int exit_code = -1;  // -1: it crashed or did not end within two minutes
};

// One run to its end, the event loop turning meanwhile.
inline Ran run(qint64 now) {
  const std::unique_ptr<QProcess> agent = start(now);
  QEventLoop loop;
  QObject::connect(agent.get(), &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
  if (!ended(agent)) loop.exec();
  const bool exited = ended(agent) && agent->exitStatus() == QProcess::NormalExit;
  return {QString::fromUtf8(agent->readAllStandardOutput()), exited ? agent->exitCode() : -1};
}

}  // namespace agent_process
