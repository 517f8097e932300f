// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/agent_notices.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "update/history.h"
#include "update/run_record.h"

namespace {

QString beside_state(const HostProfile& profile, const QString& name) {
  return QFileInfo(profile.agent_state_path()).absolutePath() + '/' + name;
}

// A translated text as a bash word: its literal parts quoted, %1 and %2 standing for the
// notice function's first and second argument. Nothing a translation holds is run.
QString bash_text(const QString& text) {
  QString word;
  qsizetype from = 0;
  for (qsizetype at = 0; at + 1 < text.size(); ++at) {
    if (text.at(at) != '%' || (text.at(at + 1) != '1' && text.at(at + 1) != '2')) continue;
    if (at > from) word += shell_quote(text.mid(from, at - from));
    word += text.at(at + 1) == '1' ? QStringLiteral("\"$1\"") : QStringLiteral("\"$2\"");
    from = at + 2;
    ++at;
  }
  if (from < text.size() || word.isEmpty()) word += shell_quote(text.mid(from));
  return word;
}

QString notice_function(const char* name, const QString& title, const QString& body) {
  return QStringLiteral("notice_%1() {\n  title=%2\n  body=%3\n}")
      .arg(QString::fromLatin1(name), bash_text(title), bash_text(body));
}

QString notice_texts() {
  return QStringList{
      notice_function("refused", Quorbit::tr("Quorbit stopped updating"),
                      Quorbit::tr("The provider refused the update (“%1”). Fix the credentials "
                                  "in Quorbit and update once; until then the agent sends "
                                  "nothing.")),
      notice_function("changed", Quorbit::tr("The public address changed"),
                      Quorbit::tr("%1 → %2: the provider accepted the new address.")),
      notice_function("failing", Quorbit::tr("Quorbit cannot update"),
                      Quorbit::tr("Three runs in a row found no public address or got no "
                                  "answer from the provider. The agent keeps trying.")),
      notice_function("waiting", Quorbit::tr("Quorbit is waiting"),
                      Quorbit::tr("The provider replied “%1”. The agent tries again in 30 "
                                  "minutes.")),
  }
      .join('\n');
}

// freedesktop.org Desktop Notifications: the service on the session bus; the body may be
// read as markup, so its text is escaped; the "desktop-entry" hint names the app the
// notification belongs to, which lets the desktop open Quorbit from it
// (freedesktop.org, "Desktop Notifications", its markup and hints sections).
// A user service gets the session bus from the user manager; a manager that lacks it still
// has the bus socket in the runtime folder. No bus or no service: nobody is told.
const char* kLinuxPost = R"(  local bus=${DBUS_SESSION_BUS_ADDRESS:-} body=$2
  if [[ -z $bus && -n ${XDG_RUNTIME_DIR:-} && -S $XDG_RUNTIME_DIR/bus ]]; then
    bus=unix:path=$XDG_RUNTIME_DIR/bus
  fi
  [[ -n $bus ]] && command -v notify-send >/dev/null || return 0
  body=${body//'&'/'&amp;'}
  body=${body//'<'/'&lt;'}
  body=${body//'>'/'&gt;'}
  DBUS_SESSION_BUS_ADDRESS=$bus timeout 10 notify-send --app-name=Quorbit \
    --icon=de.velmora.quorbit --hint=string:desktop-entry:de.velmora.quorbit -- "$1" "$body")";

// The texts reach AppleScript as arguments of its run handler, never as script text.
const char* kMacPost = R"(  osascript -e 'on run argv' \
    -e 'display notification (item 2 of argv) with title (item 1 of argv)' \
    -e 'end run' "$1" "$2")";

}  // namespace

QString notify_setting_path(const HostProfile& profile) {
  return beside_state(profile, QStringLiteral("quorbit-notify"));
}

QString notices_path(const HostProfile& profile) {
  return beside_state(profile, QStringLiteral("quorbit-notices"));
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

QHash<QString, QString> notice_runner_values(const HostProfile& profile) {
  return {
      {QStringLiteral("AGENT_HISTORY"), shell_quote(history_path(profile))},
      {QStringLiteral("AGENT_NOTICES"), shell_quote(notices_path(profile))},
      {QStringLiteral("AGENT_NOTIFY_SETTING"), shell_quote(notify_setting_path(profile))},
      {QStringLiteral("NOTICE_TEXTS"), notice_texts()},
      {QStringLiteral("POST_NOTIFICATION"),
       QString::fromUtf8(profile.os() == HostProfile::Os::MacOS ? kMacPost : kLinuxPost)},
  };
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
  const QString state = profile.agent_state_path();
  const QDateTime written_before = QFileInfo(state).lastModified();
  const auto written = [&] { return QFileInfo(state).lastModified() != written_before; };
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
