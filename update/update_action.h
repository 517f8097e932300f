// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One update from the window: fetch the address, run the provider's request, judge it.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "probe/status_probes.h"
#include "providers/reply_table.h"
#include "providers/update_command.h"

class CommandRunner;
class HostProfile;

struct FormValues {
  QString hostname;
  QString login;
  QString password;
  QString optional;
  AddressFamily family = AddressFamily::IPv4;  // the records the update keeps
  // For a device behind this machine: its interface identifier after this machine's IPv6
  // prefix ("::1234"); "" publishes this machine's stable address.
  QString interface_identifier{};
  // Found before, by an update of several records; fetched and confirmed here when absent.
  std::optional<AddressFetch> address_found{};
  std::optional<bool> ipv6_reaches{};
};

struct UpdateOutcome {
  Light light = Light::Red;
  bool alert = false;          // the failure alert must be shown
  QString address;             // the public address fetched, "" when none came
  AddressFetch address_fetch;  // how it came: the sources' answers, how many confirmed it
  bool requested = false;      // the provider's line ran
  QString reply;               // what the provider printed, "" when nothing came back
  ReplyJudgement judgement;
  QString alert_text;  // the failure alert's informative text, translated
  // Nothing was fetched or sent: the form cannot be used as it is (alert_text says what to
  // mend), so the light and the last outcome shown stay as they were.
  bool form_refused = false;
  // Why nothing was sent although the form was whole (no address to trust, IPv6 out of
  // reach), translated; "" when the request went out or the form was refused.
  QString not_sent;
  QString ipv6;  // the stable IPv6 address published, "" when the update has none
  // For a reply the table cannot judge: whether the hostname's A and AAAA records hold
  // the addresses; each true when the update does not keep that record.
  bool a_record_holds = true;
  bool aaaa_record_holds = true;
  // What the update could not write for the background agent, one translated sentence
  // each; the request itself went out. Empty when everything was written.
  QStringList not_saved;
};

// Where the update finds the machine's stable IPv6 address; tests put their own in place.
using Ipv6Finder = std::function<std::optional<QString>()>;

// Whether the hostname's A and AAAA records hold the addresses, for the records `family`
// keeps; a record it does not keep counts as holding. After a stop the rest is not asked.
// With CloudFlare's form, a record Cloudflare proxies is judged by its content as the API
// reports it (public DNS shows Cloudflare's own addresses for it), the others by DNS.
struct RecordsHeld {
  bool a = true;
  bool aaaa = true;
};
QCoro::Task<RecordsHeld> records_held(CommandRunner& runner, AddressFamily family, QString ipv4,
                                      QString ipv6, QString hostname,
                                      std::optional<FormValues> cloudflare = std::nullopt);

// Runs the fetch, writes and runs the provider's line (when it has one) and judges the
// reply by the provider's reply words; a reply that holds none falls back on the DNS check.
// CloudFlare goes through its API instead. What the provider answered is recorded for the
// background agent, once its script holds the line that was sent; what could not be
// written is said in not_saved. A provider's form without its password or token is refused
// before anything runs, and so is a hostname that begins with "-". The profile and the
// runner must outlive the update.
// With IPv6 or both chosen (for a provider that documents it), the stable IPv6 address is
// found first and IPv6 confirmed over an outside service; without either nothing is sent
// and the alert says why. IPv6 alone fetches no IPv4 address. When the address sources
// disagree nothing is sent either: the provider would otherwise take whatever address the
// request came from, the one thing the sources could not settle.
QCoro::Task<UpdateOutcome> perform_update(CommandRunner& runner, const HostProfile& profile,
                                          FormValues form, std::optional<QString> company,
                                          Ipv6Finder find_ipv6 = {});
