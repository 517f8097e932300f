// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's actions: the update, the agent's install and removal, a run of the agent
// now and its notifications.

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QTime>

#include "agent/agent_installer.h"
#include "agent/agent_notices.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "providers/provider.h"
#include "settings/interface_identifier.h"
#include "settings/records.h"
#include "settings/settings_store.h"
#include "ui/action_gate.h"
#include "ui/alerts.h"
#include "ui/busy_cursor.h"
#include "ui/record_binder.h"
#include "ui/status_texts.h"
#include "ui/view_controller.h"
#include "update/history.h"
#include "update/run_lock.h"
#include "update/run_record.h"
#include "update/update_action.h"
#include "update/update_messages.h"

void ViewController::show_agent_run() {
  if (outlets_.agent_run_text) {
    // The selected record's last run, beside its light.
    QStringList lines{agent_state_text(read_agent_state(profile_.for_record(selected_record())))};
    if (agent_unit_stale_)
      lines << Quorbit::tr(
          "The background agent could not be switched to this copy of Quorbit and may still "
          "start an older program. Uninstall the daemon and install it again.");
    lines.removeAll(QString());
    outlets_.agent_run_text->setText(lines.join('\n'));
  }
  grow_to_fit();
}

// A green light that was green before changes nothing on screen; the text beside it says
// that this update happened, and what the provider said.
void ViewController::show_update_outcome(const UpdateOutcome& outcome) {
  if (!outlets_.status_text) return;
  const QString time = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
  // The addresses the update sent: IPv4, IPv6 or both.
  QStringList sent;
  for (const QString& each : {outcome.address, outcome.ipv6})
    if (!each.isEmpty()) sent << each;
  const QString address =
      sent.isEmpty() ? Quorbit::tr("no public address") : sent.join(QStringLiteral(", "));
  QString text;
  // Sent, but the agent goes on without it: no success to report.
  if (!outcome.not_saved.isEmpty())
    text = Quorbit::tr("Sent at %1: %2, but not saved for the background agent").arg(time, address);
  else if (!outcome.not_sent.isEmpty())
    text = Quorbit::tr("Not sent at %1: %2").arg(time, outcome.not_sent);
  else if (outcome.light == Light::Green && !outcome.alert)
    text = Quorbit::tr("Updated at %1: %2").arg(time, address);
  else
    text = Quorbit::tr("Update failed at %1: %2").arg(time, address);
  if (!outcome.reply.isEmpty())
    text += ' ' + Quorbit::tr("(the provider replied \u201c%1\u201d)").arg(outcome.reply.left(80));
  outlets_.status_text->setText(text);
  grow_to_fit();
}

QCoro::Task<> ViewController::update(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy() || !password_ready_for_update()) co_return;
  // An edit the store refused (a record that repeats another) is not sent either.
  if (const QString refusal = binder_->store_refused(); !refusal.isEmpty()) {
    run_alert(failure_alert(refusal));
    co_return;
  }
  const Record record = binder_->shown();
  if (record.family != AddressFamily::IPv4 &&
      record.ipv6_source == Ipv6Source::PrefixAndIdentifier &&
      !is_interface_identifier(record.interface_identifier)) {
    run_alert(failure_alert(Quorbit::tr(
        "The interface identifier is not one: enter the device's part of the address in "
        "IPv6 notation, for example ::1234 or ::a:b:c:d.")));
    co_return;
  }
  const ActionGate::Hold hold(gate, this, *runner_);
  UpdateOutcome outcome;
  const FormValues form = form_values();
  // The record's own agent script, run record and history line.
  const HostProfile own = profile_.for_record(record.id);
  const std::optional<QString> company = record_value(keys::company);
  {
    const BusyCursor cursor;
    // A run of the agent that is under way sends this same request: the update waits for
    // it to end, and holds the lock so that no run starts meanwhile. The wait may be long.
    std::unique_ptr<RunLock> run_lock = co_await take_run_lock(
        Quorbit::tr("The background agent's lock file %1 could not be opened, so nothing was "
                    "sent: the agent may be updating at this moment."));
    if (gate.stopping() || !run_lock) co_return;
    outcome = co_await perform_update(*runner_, own, form, company, find_ipv6_);
    if (outcome.requested && !gate.stopping() &&
        // The history follows the IPv4 address where the update keeps one, as the agent's does.
        !record_window_update_in_history(own, QDateTime::currentDateTime(),
                                         outcome.address.isEmpty() ? outcome.ipv6 : outcome.address,
                                         outcome.reply, outcome.judgement.verdict))
      outcome.not_saved << Quorbit::tr("This update could not be added to the history.");
  }
  // Stopped (the window closes, the app quits): what came back is no verdict.
  if (gate.stopping()) co_return;
  if (outcome.form_refused) {
    run_alert(failure_alert(outcome.alert_text));
    co_return;
  }
  refresh_records();
  // Another record selected meanwhile shows its own state; this one's is in the list.
  if (selected_record() == record.id)
    show_update_result(outcome, form, company.value_or(QString()));
  QStringList said;
  if (outcome.alert) said << outcome.alert_text;
  said << outcome.not_saved;
  if (!said.isEmpty()) run_alert(failure_alert(said.join(QStringLiteral("\n\n"))));
}

// The update's outcome on the record light, the address fields and the texts beside the
// lights.
void ViewController::show_update_result(const UpdateOutcome& outcome, const FormValues& form,
                                        const QString& company) {
  // The update fetched the IPv4 address unless it keeps the AAAA record alone: what it found
  // is the public address now, whatever the launch found.
  const bool fetched = form.family != AddressFamily::IPv6 || !offers_ipv6(company);
  if (fetched) show_public_address(outcome.address_fetch);
  if (!outcome.not_sent.isEmpty()) {
    // Nothing was compared either: the light says why, not what DNS would show.
    show_light(outlets_.status_dot, Light::Red, outcome.not_sent);
  } else if (outcome.ipv6.isEmpty()) {
    show_light(outlets_.status_dot, outcome.light,
               dns_description(outcome.light, outcome.address, form.hostname));
  } else {
    if (outlets_.real_ipv6) outlets_.real_ipv6->setText(outcome.ipv6);
    const bool a_checked = !outcome.address.isEmpty();
    show_light(outlets_.status_dot, outcome.light,
               dns_records_text({a_checked, outcome.a_record_holds, outcome.address},
                                {true, outcome.aaaa_record_holds, outcome.ipv6}));
  }
  show_update_outcome(outcome);
  show_agent_run();
}

QCoro::Task<> ViewController::daemon(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  DaemonOutcome outcome;
  {
    const BusyCursor cursor;
    outcome = co_await run_daemon_action(*runner_, profile_, bundle_.bundle_path(),
                                         userDesktopDirectory_, outlets_.interval_field->text());
    if (outcome.result != DaemonResult::IntervalNotWhole && !gate.stopping())
      co_await refresh_status();
  }
  if (gate.stopping()) co_return;
  if (const QString alert = daemon_alert_text(outcome); !alert.isEmpty())
    run_alert(failure_alert(alert));
}

QCoro::Task<std::unique_ptr<RunLock>> ViewController::take_run_lock(QString refusal) {
  // Named, not a temporary in the co_await: GCC 12 ends such temporaries early.
  const std::function<void()> say_waiting = [status = outlets_.status_text] {
    if (status) status->setText(Quorbit::tr("Waiting for the background agent's run to end…"));
  };
  std::unique_ptr<RunLock> run_lock = co_await RunLock::take(profile_, *runner_, say_waiting);
  if (!run_lock && !ActionGate::shared().stopping())
    run_alert(failure_alert(refusal.arg(QDir::toNativeSeparators(profile_.agent_run_lock_path()))));
  co_return run_lock;
}

QCoro::Task<> ViewController::run_now(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy() || !agent_installed_) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  bool ran = false;
  {
    const BusyCursor cursor;
    ran = co_await run_agent_now(*runner_, profile_);
  }
  if (gate.stopping()) co_return;
  // The run kept every enabled record: the list shows what it left.
  refresh_records();
  show_agent_run();
  if (!ran && outlets_.agent_run_text)
    outlets_.agent_run_text->setText(
        Quorbit::tr("The agent did not run. Install it again if this "
                    "keeps happening."));
  grow_to_fit();
}

void ViewController::notify_changed(QObject*) {
  QCheckBox* check = outlets_.notify_check;
  if (!check) return;
  if (set_notifications_enabled(profile_, check->isChecked())) return;
  check->setChecked(notifications_enabled(profile_));
  run_alert(failure_alert(Quorbit::tr("The setting could not be saved in the agent's folder.")));
}
