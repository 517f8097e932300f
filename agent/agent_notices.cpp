// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/agent_notices.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "settings/records.h"
#include "update/history.h"
#include "update/run_record.h"

namespace {

QString beside_state(const HostProfile& profile, const QString& name) {
  return QFileInfo(profile.agent_state_path()).absolutePath() + '/' + name;
}

// The failures in a row the notices file holds; 0 without one. A count that is not a
// plain number counts as none.
int failures_in_a_row(const HostProfile& profile) {
  QFile file(notices_path(profile));
  int failures = 0;
  if (!file.open(QIODevice::ReadOnly)) return failures;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.startsWith("failures=")) continue;
    const QByteArray digits = line.mid(9);
    bool whole = digits.size() <= 9 && !digits.isEmpty();
    for (const char c : digits) whole = whole && c >= '0' && c <= '9';
    failures = whole ? digits.toInt() : 0;
  }
  return failures;
}

void write_failures(const HostProfile& profile, int failures) {
  QSaveFile file(notices_path(profile));
  if (!file.open(QIODevice::WriteOnly)) return;
  if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
    file.cancelWriting();
    return;
  }
  file.write("failures=" + QByteArray::number(failures) + '\n');
  file.commit();
}

AgentNotice refused_notice(const QString& reply) {
  return {Quorbit::tr("Quorbit stopped updating"),
          Quorbit::tr("The provider refused the update (“%1”). Fix the credentials in Quorbit "
                      "and update once; until then the agent sends nothing.")
              .arg(reply)};
}

AgentNotice waiting_notice(const QString& reply) {
  return {
      Quorbit::tr("Quorbit is waiting"),
      Quorbit::tr("The provider replied “%1”. The agent tries again in 30 minutes.").arg(reply)};
}

AgentNotice changed_notice(const QString& previous, const QString& address) {
  return {Quorbit::tr("The public address changed"),
          Quorbit::tr("%1 → %2: the provider accepted the new address.").arg(previous, address)};
}

AgentNotice failing_notice() {
  return {Quorbit::tr("Quorbit cannot update"),
          Quorbit::tr("Three runs in a row found no public address or got no answer from the "
                      "provider. The agent keeps trying.")};
}

bool is_accepted(HistoryEvent::Kind kind) {
  using Kind = HistoryEvent::Kind;
  return kind == Kind::Accepted || kind == Kind::Changed || kind == Kind::Recovered;
}

// freedesktop.org Desktop Notifications: the body may be read as markup, so its text is
// escaped (freedesktop.org, "Desktop Notifications", its markup section).
QString markup_escaped(QString text) {
  text.replace('&', QStringLiteral("&amp;"));
  text.replace('<', QStringLiteral("&lt;"));
  text.replace('>', QStringLiteral("&gt;"));
  return text;
}

// Runs a notifier with an argument list (nothing it is given is read by a shell) and waits
// at most ten seconds for it: a desktop that does not answer must not hold up the run.
void run_notifier(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment) {
  QProcess notifier;
  notifier.setProcessEnvironment(environment);
  notifier.setStandardOutputFile(QProcess::nullDevice());
  notifier.setStandardErrorFile(QProcess::nullDevice());
  notifier.setStandardInputFile(QProcess::nullDevice());
  notifier.start(program, arguments);
  if (!notifier.waitForStarted(10000)) return;
  if (notifier.waitForFinished(10000)) return;
  notifier.kill();
  notifier.waitForFinished(1000);
}

}  // namespace

QString notify_setting_path(const HostProfile& profile) {
  return beside_state(profile, QStringLiteral("quorbit-notify"));
}

QString notices_path(const HostProfile& profile) {
  // Each record counts its own failures; the first keeps the file the single record had.
  const QString suffix = profile.record().isEmpty() ? QString() : '-' + profile.record();
  return beside_state(profile, "quorbit-notices" + suffix);
}

bool notifications_enabled(const HostProfile& profile) {
  QFile file(notify_setting_path(profile));
  if (!file.open(QIODevice::ReadOnly)) return true;
  return file.readLine().trimmed() != "notify=off";
}

bool set_notifications_enabled(const HostProfile& profile, bool enabled) {
  if (!make_agent_folder(profile)) return false;
  QSaveFile file(notify_setting_path(profile));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
    file.cancelWriting();
    return false;
  }
  file.write(enabled ? "notify=on\n" : "notify=off\n");
  return file.commit();
}

std::optional<AgentNotice> take_notice(const HostProfile& profile, const AgentState& run) {
  using Action = AgentState::Action;
  using Verdict = ReplyJudgement::Verdict;
  using Kind = HistoryEvent::Kind;
  enum class Outcome { Ok, Refused, Waiting, Failed };
  Outcome outcome = Outcome::Ok;
  if (run.action == Action::Skipped) {
    outcome = Outcome::Ok;
  } else if (run.action == Action::NoAddress) {
    outcome = Outcome::Failed;
  } else if (run.action != Action::Sent) {
    // Stopped after a refusal, waiting, nothing to send: the state stands.
    return std::nullopt;
  } else if (run.verdict == Verdict::Success) {
    outcome = Outcome::Ok;
  } else if (run.verdict == Verdict::Refusal) {
    outcome = Outcome::Refused;
  } else if (run.verdict == Verdict::RetryLater || run.verdict == Verdict::Neither) {
    outcome = Outcome::Waiting;
  } else {
    outcome = Outcome::Failed;
  }
  const QString shown = run.address.isEmpty() ? run.ipv6 : run.address;
  // The reply of this run; a run that sent nothing has none of its own.
  const QString said = run.action == Action::Sent ? run.reply : QString();

  const int earlier = failures_in_a_row(profile);
  const int failures = outcome == Outcome::Failed ? earlier + 1 : 0;
  if (failures != earlier) write_failures(profile, failures);

  const QList<HistoryEvent> history = read_history(profile);
  // (Not an optional: GCC 12 takes an optional enum for one that may be read unset.)
  const auto last_is = [&](Kind kind) { return !history.isEmpty() && history.last().kind == kind; };
  QString accepted;
  for (const HistoryEvent& event : history)
    if (is_accepted(event.kind)) accepted = event.address;
  const auto add = [&](Kind kind, const QString& previous) {
    append_history_holding_lock(profile,
                                {run.time, false, kind, shown, previous, said, profile.record()});
  };

  switch (outcome) {
    case Outcome::Failed:
      if (failures < kFailuresToTell || last_is(Kind::Failing)) return std::nullopt;
      add(Kind::Failing, QString());
      return failing_notice();
    case Outcome::Refused:
      if (last_is(Kind::Refused)) return std::nullopt;
      add(Kind::Refused, QString());
      return refused_notice(run.reply);
    case Outcome::Waiting:
      if (last_is(Kind::Waiting)) return std::nullopt;
      add(Kind::Waiting, QString());
      return waiting_notice(run.reply);
    case Outcome::Ok:
      break;
  }
  if (accepted.isEmpty()) {
    add(Kind::Accepted, QString());
  } else if (shown != accepted) {
    add(Kind::Changed, accepted);
    return changed_notice(accepted, shown);
  } else if (!history.isEmpty() && !is_accepted(history.last().kind)) {
    // Working again with the address the provider already holds: worth a line, no more.
    add(Kind::Recovered, QString());
  }
  return std::nullopt;
}

void post_notice(const HostProfile& profile, const AgentNotice& notice) {
  if (!notifications_enabled(profile)) return;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (profile.os() == HostProfile::Os::MacOS) {
    // The texts reach AppleScript as arguments of its run handler, never as script text.
    run_notifier(QStringLiteral("osascript"),
                 {QStringLiteral("-e"), QStringLiteral("on run argv"), QStringLiteral("-e"),
                  QStringLiteral("display notification (item 2 of argv) with title (item 1 of "
                                 "argv)"),
                  QStringLiteral("-e"), QStringLiteral("end run"), notice.title, notice.body},
                 environment);
    return;
  }
  // A user service gets the session bus from the user manager; a manager that lacks it
  // still has the bus socket in the runtime folder. No bus or no notify-send: nobody is
  // told.
  QString bus = environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
  if (bus.isEmpty() && !runtime.isEmpty()) {
    struct stat info {};
    const QByteArray socket = QFile::encodeName(runtime + QStringLiteral("/bus"));
    if (::stat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
      bus = "unix:path=" + runtime + QStringLiteral("/bus");
  }
  const QString program = QStandardPaths::findExecutable(QStringLiteral("notify-send"));
  if (bus.isEmpty() || program.isEmpty()) return;
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
  // The "desktop-entry" hint names the app the notification belongs to, which lets the
  // desktop open Quorbit from it (freedesktop.org, "Desktop Notifications", hints). The
  // texts are QStrings, so what notify-send gets is valid UTF-8 whatever the provider sent.
  run_notifier(program,
               {QStringLiteral("--app-name=Quorbit"), QStringLiteral("--icon=de.velmora.quorbit"),
                QStringLiteral("--hint=string:desktop-entry:de.velmora.quorbit"),
                QStringLiteral("--"), notice.title, markup_escaped(notice.body)},
               environment);
}

QString run_now_line(const HostProfile& profile) {
  // launchctl(1): "kickstart [-k] service-target" runs the job at once; the target of a
  // per-user agent is gui/<uid>/<label>.
  if (profile.os() == HostProfile::Os::MacOS)
    return "launchctl kickstart " + shell_quote("gui/") + "\"$(id -u)\"" +
           shell_quote("/" + HostProfile::agent_label());
  return QStringLiteral("systemctl --user start de.velmora.quorbit.service");
}

QCoro::Task<bool> run_agent_now(CommandRunner& runner, const HostProfile& profile) {
  // The run records what it did in each enabled record's file; the first record may be
  // switched off, so any record's new file tells that the run took place.
  QList<std::pair<QString, QDateTime>> states;
  for (const Record& record : RecordsStore(Defaults::standard()).list()) {
    const QString path = profile.for_record(record.id).agent_state_path();
    states.append({path, QFileInfo(path).lastModified()});
  }
  const auto written = [&] {
    return std::any_of(states.cbegin(), states.cend(), [](const auto& state) {
      return QFileInfo(state.first).lastModified() != state.second;
    });
  };
  // The service's own limit is five minutes (TimeoutStartSec in the unit).
  const RunResult started = co_await runner.run(run_now_line(profile), std::chrono::minutes(6));
  if (started.end == RunEnd::Stopped) co_return false;
  if (written() || profile.os() != HostProfile::Os::MacOS) co_return written();
  // launchd starts the job and returns at once: look for the run's record for as long as a
  // run may take. Each pause is a command, so a Stop ends the wait too.
  for (int second = 0; second < 6 * 60; ++second) {
    const RunResult pause = co_await runner.run(QStringLiteral("sleep 1"), deadlines::local);
    if (pause.end == RunEnd::Stopped) co_return false;
    if (written()) co_return true;
  }
  co_return false;
}
