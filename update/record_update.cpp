// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/record_update.h"

#include <QDateTime>

#include "exec/command_runner.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "probe/ipv6_address.h"
#include "probe/ipv6_confirmation.h"
#include "probe/status_probes.h"
#include "settings/settings_store.h"
#include "update/history.h"

namespace {

UpdateOutcome refused(const QString& text) {
  UpdateOutcome outcome;
  outcome.form_refused = true;
  outcome.alert = true;
  outcome.alert_text = text;
  return outcome;
}

}  // namespace

// The first record's password through read_password, which also moves a copy an early
// version left in the preferences; the others from their own items.
QCoro::Task<PasswordRead> read_record_password(Defaults& defaults, SecureStore& store, QString id) {
  if (id.isEmpty()) co_return co_await read_password(defaults, store);
  const SecureStore::Item item = co_await store.read(password_item(id));
  co_return PasswordRead{
      item.text,
      item.status == SecureStore::Status::Found || item.status == SecureStore::Status::NotFound,
      item.status == SecureStore::Status::Locked};
}

FormValues form_of(const Record& record, const QString& password) {
  FormValues form;
  form.hostname = record.hostname;
  form.login = record.username;
  form.password = password;
  form.optional = record.value;
  form.family = record.family;
  if (record.ipv6_source == Ipv6Source::PrefixAndIdentifier)
    form.interface_identifier = record.interface_identifier;
  return form;
}

namespace {

QCoro::Task<UpdateOutcome> update_with(CommandRunner& runner, const HostProfile& profile,
                                       Defaults& defaults, SecureStore& store, Record record,
                                       Ipv6Finder find_ipv6, FormValues found) {
  if (const QString problem = record_problem(record); !problem.isEmpty())
    co_return refused(problem);
  const PasswordRead password = co_await read_record_password(defaults, store, record.id);
  if (!password.known)
    co_return refused(
        password.locked
            ? Quorbit::tr("The keyring is locked, so the record's password could not be read; "
                          "nothing was sent.")
            : Quorbit::tr("The record's password could not be read from the secret store; "
                          "nothing was sent."));
  FormValues form = form_of(record, password.text);
  form.address_found = found.address_found;
  form.ipv6_reaches = found.ipv6_reaches;
  const HostProfile own = profile.for_record(record.id);
  UpdateOutcome outcome =
      co_await perform_update(runner, own, form, record.provider, std::move(find_ipv6));
  if (outcome.requested && !runner.stopped() &&
      // The history follows the IPv4 address where the update keeps one, as the agent's does.
      !record_window_update_in_history(own, QDateTime::currentDateTime(),
                                       outcome.address.isEmpty() ? outcome.ipv6 : outcome.address,
                                       outcome.reply, outcome.judgement.verdict))
    outcome.not_saved << Quorbit::tr("This update could not be added to the history.");
  co_return outcome;
}

}  // namespace

QCoro::Task<UpdateOutcome> update_record(CommandRunner& runner, const HostProfile& profile,
                                         Defaults& defaults, SecureStore& store, Record record,
                                         Ipv6Finder find_ipv6) {
  co_return co_await update_with(runner, profile, defaults, store, std::move(record),
                                 std::move(find_ipv6), FormValues{});
}

QCoro::Task<QList<RecordOutcome>> update_enabled_records(CommandRunner& runner,
                                                         const HostProfile& profile,
                                                         Defaults& defaults, SecureStore& store,
                                                         QList<Record> records,
                                                         Ipv6Finder find_ipv6) {
  records.removeIf([](const Record& record) { return !record.enabled; });
  bool ipv4 = false;
  bool ipv6 = false;
  for (const Record& record : records) {
    if (!record_problem(record).isEmpty()) continue;
    ipv4 = ipv4 || record.family != AddressFamily::IPv6;
    ipv6 = ipv6 || record.family != AddressFamily::IPv4;
  }
  FormValues found;
  if (ipv4) {
    found.address_found = co_await fetch_public_address(runner);
    if (runner.stopped()) co_return {};
  }
  std::optional<QString> stable;
  if (ipv6) {
    // An if, not a conditional expression around the co_await: GCC 12 frees the other
    // branch's temporaries wrongly there.
    if (find_ipv6)
      stable = find_ipv6();
    else
      stable = co_await find_stable_ipv6(runner, address_tool(profile));
    if (runner.stopped()) co_return {};
    bool reaches = false;
    if (stable) reaches = co_await confirm_ipv6(runner);
    if (runner.stopped()) co_return {};
    found.ipv6_reaches = reaches;
  }
  const Ipv6Finder once = [stable] { return stable; };
  QList<RecordOutcome> outcomes;
  for (const Record& record : records) {
    UpdateOutcome outcome =
        co_await update_with(runner, profile, defaults, store, record, once, found);
    if (runner.stopped()) break;
    outcomes << RecordOutcome{record, std::move(outcome)};
  }
  co_return outcomes;
}
