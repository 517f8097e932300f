// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a run of the agent costs when it skips: the address unchanged, the first two sources
// (the address service over real curl and HTTPS, OpenDNS through the dig stand-in) agree,
// the provider already holds it. This build's agent against a bash runner given on the
// command line (the one versions before the agent executable wrote into the state folder),
// side by side, run after run: wall time from start to exit, and the peak resident memory
// of the largest process of the run (the run itself or a program it waited for). Figures
// for the README, not a test.
//
//   agent_benchmark [RUNS] [RUNNER STATE_FOLDER]
// RUNNER's paths name STATE_FOLDER (its state folder when it was written); they are pointed
// at the benchmark's own.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "agent_process.h"
#include "https_fixture.h"
#include "platform/host_profile.h"
#include "test_env.h"
#include "update/run_record.h"

extern char** environ;

namespace {

const QByteArray kScript =
    "curl -4 -s -g --connect-timeout 5 --max-time 3 -A 'Quorbit test' "
    "'https://dyn.user:s3cret@members.dyndns.org/nic/update?hostname=home.example'";

struct Cost {
  double milliseconds = 0;
  long peak_kib = 0;      // the largest process of the run: itself or a program it ran
  long own_peak_kib = 0;  // the run's own process, as last seen before it ended
  QByteArray printed;
};

// VmHWM of a running process, in KiB; 0 once it is gone.
long high_water_mark(pid_t process) {
  QFile status(QStringLiteral("/proc/%1/status").arg(process));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// Runs the program to its end on a thread of its own while the event loop serves the local
// provider; wait4 gives the peak of the program and of every process it waited for.
Cost measure(const QStringList& command, const QByteArray& preload) {
  QList<QByteArray> arguments;
  for (const QString& argument : command) arguments << QFile::encodeName(argument);
  std::vector<char*> argv;
  for (QByteArray& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  QList<QByteArray> variables;
  for (char** variable = environ; *variable; ++variable)
    if (!QByteArray(*variable).startsWith("LD_PRELOAD=")) variables << *variable;
  if (!preload.isEmpty()) variables << "LD_PRELOAD=" + preload;
  std::vector<char*> envp;
  for (QByteArray& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::atomic<bool> done = false;
  Cost cost;
  QElapsedTimer clock;
  clock.start();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return {};
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  std::thread waiter([&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
      cost.printed.append(buffer, got);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    cost.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    cost.peak_kib = usage.ru_maxrss;
    done = true;
  });
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    cost.own_peak_kib = std::max(cost.own_peak_kib, high_water_mark(child));
  }
  waiter.join();
  ::close(pipe_ends[0]);
  return cost;
}

double median(QList<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  test_env::isolate();
  QCoreApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;
  const QString runner_source = argc > 3 ? QString::fromLocal8Bit(argv[2]) : QString();
  const QString runner_folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  QTemporaryDir work;
  const std::unique_ptr<LocalProvider> provider = https_fixture::start(work.path(), "203.0.113.7");
  if (!provider) return 1;
  const HostProfile profile =
      HostProfile::for_os(HostProfile::Os::Linux, HostProfile::process_environment());
  if (!test_env::write_file(profile.agent_script_path(), kScript)) return 1;
  const QString state_folder = QFileInfo(profile.agent_state_path()).absolutePath();
  QString runner;
  if (!runner_source.isEmpty()) {
    QByteArray text = test_env::read_file(runner_source);
    text.replace(QFile::encodeName(runner_folder), QFile::encodeName(state_folder));
    runner = work.path() + "/quorbit-runner";
    if (!test_env::write_file(runner, text)) return 1;
  }

  QList<double> agent_times, runner_times;
  long agent_peak = 0, runner_peak = 0, agent_own = 0, runner_own = 0;
  for (int run = 0; run < runs; ++run) {
    // The provider accepted the address a minute ago, so every run skips.
    if (!record_update(profile, QDateTime::currentDateTime().addSecs(-60), "203.0.113.7",
                       "good 203.0.113.7", ReplyJudgement::Verdict::Success, "Dyn"))
      return 1;
    const Cost agent = measure({agent_process::kAgent}, QByteArray());
    if (!agent.printed.startsWith("not sent: the provider already holds")) {
      std::fprintf(stderr, "the agent did not skip: %s", agent.printed.constData());
      return 1;
    }
    agent_times << agent.milliseconds;
    agent_peak = std::max(agent_peak, agent.peak_kib);
    agent_own = std::max(agent_own, agent.own_peak_kib);
    if (runner.isEmpty()) continue;
    if (!record_update(profile, QDateTime::currentDateTime().addSecs(-60), "203.0.113.7",
                       "good 203.0.113.7", ReplyJudgement::Verdict::Success, "Dyn"))
      return 1;
    const Cost bash = measure({"/bin/bash", runner}, QByteArray());
    if (!bash.printed.startsWith("not sent: the provider already holds")) {
      std::fprintf(stderr, "the runner did not skip: %s", bash.printed.constData());
      return 1;
    }
    runner_times << bash.milliseconds;
    runner_peak = std::max(runner_peak, bash.peak_kib);
    runner_own = std::max(runner_own, bash.own_peak_kib);
  }
  std::printf(
      "agent executable: median %.1f ms (min %.1f, max %.1f), peak %.1f MiB (its own %.1f MiB)\n",
      median(agent_times), *std::min_element(agent_times.begin(), agent_times.end()),
      *std::max_element(agent_times.begin(), agent_times.end()), agent_peak / 1024.0,
      agent_own / 1024.0);
  if (!runner_times.isEmpty())
    std::printf(
        "bash runner:      median %.1f ms (min %.1f, max %.1f), peak %.1f MiB (its own %.1f "
        "MiB)\nratio of medians: %.2f\n",
        median(runner_times), *std::min_element(runner_times.begin(), runner_times.end()),
        *std::max_element(runner_times.begin(), runner_times.end()), runner_peak / 1024.0,
        runner_own / 1024.0, median(agent_times) / median(runner_times));
  return 0;
}
