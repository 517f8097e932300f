// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/status_texts.h"

#include <QStringList>
#include <QWidget>

#include "agent/watcher_status.h"
#include "platform/localized.h"

// Turns probe results into translated sentences for the status lights, the watcher line and the
// note under the public address. The text functions keep no state: they pick a sentence by the
// verdicts they are given, and the address note joins those that apply, borrowing the router and
// shared-line texts. describe_light then puts a finished sentence on a widget.
QString dns_checking_text() { return Quorbit::tr("Checking the DNS record…"); }

QString agent_checking_text() { return Quorbit::tr("Checking the background agent…"); }

QString dns_light_text(Light light, const QString& public_address) {
  if (light == Light::Red)
    return Quorbit::tr("The record does not point at this machine's address");
  if (public_address.trimmed().isEmpty())
    return Quorbit::tr("The record points at this machine's address");
  return Quorbit::tr("The record points at %1").arg(public_address.trimmed());
}

// Handles only the red light with an empty hostname, where nothing was looked up. The rest goes to
// the two-argument overload, so a green light keeps its words even without a hostname.
QString dns_light_text(Light light, const QString& public_address, const QString& hostname) {
  if (light == Light::Red && hostname.isEmpty())
    return Quorbit::tr("No hostname is entered, so no record was checked");
  return dns_light_text(light, public_address);
}

// Cases are settled by which records were checked, then by which hold. With no AAAA check, the A
// record alone decides, in the words of dns_light_text. When both were checked and only A holds,
// the first three tests fail and the a.holds branch names the AAAA record as the one that points
// elsewhere.
QString dns_records_text(const RecordCheck& a, const RecordCheck& aaaa) {
  if (!aaaa.checked) return dns_light_text(a.holds ? Light::Green : Light::Red, a.address);
  if (!a.checked)
    return aaaa.holds ? Quorbit::tr("The AAAA record points at %1").arg(aaaa.address)
                      : Quorbit::tr(
                            "The AAAA record does not point at this machine's stable "
                            "IPv6 address");
  if (a.holds && aaaa.holds)
    return Quorbit::tr("The A record points at %1 and the AAAA record at %2")
        .arg(a.address, aaaa.address);
  if (a.holds)
    return Quorbit::tr(
        "The AAAA record does not point at this machine's stable IPv6 address; "
        "the A record does");
  if (aaaa.holds)
    return Quorbit::tr(
        "The A record does not point at this machine's address; the AAAA record "
        "does");
  // Reached only when both records were checked and neither holds.
  return Quorbit::tr("Neither the A record nor the AAAA record points at this machine");
}

QString agent_light_text(Light light) {
  return light == Light::Green ? Quorbit::tr("The background agent is loaded")
                               : Quorbit::tr("The background agent is not loaded");
}

QString watcher_text(const WatcherStatus& status) {
  switch (status.state) {
    case WatcherStatus::State::IntervalOnly:
      return Quorbit::tr(
          "Not watching for address changes: on this system the background agent runs at its "
          "interval only.");
    case WatcherStatus::State::NotRunning:
      return Quorbit::tr(
          "Not watching for address changes: the watcher is not running (its journal says "
          "why).");
    // Only a running watcher gets past the switch; the other two states have returned their
    // reason.
    case WatcherStatus::State::Watching:
      break;
  }
  if (status.lacking.isEmpty()) return Quorbit::tr("Watching for address changes.");
  QStringList names;
  // A source that matches no branch adds nothing to the list, so a new name in watcher_source
  // needs a branch of its own to be mentioned.
  for (const QString& source : status.lacking) {
    if (source == watcher_source::kAddresses)
      names << Quorbit::tr("the interfaces' addresses");
    else if (source == watcher_source::kWake)
      names << Quorbit::tr("wake from sleep");
    else if (source == watcher_source::kRouter)
      names << Quorbit::tr("the router's announcements");
  }
  return Quorbit::tr(
             "Watching for address changes, but not for %1 (the watcher's journal says why).")
      .arg(names.join(QStringLiteral(", ")));
}

QString shared_line_text() {
  return Quorbit::tr(
      "This line shares its IPv4 address with other customers of the internet provider "
      "(carrier-grade NAT). The hostname can point here, but connections from outside will "
      "not arrive.");
}

QString router_shared_text(const QString& external) {
  return Quorbit::tr(
             "The router names %1 as its external address, from the range internet providers "
             "share among their customers (100.64.0.0/10): the router itself is behind "
             "carrier-grade NAT, so this line shares its IPv4 address with other customers. The "
             "hostname can point here, but connections from outside will not arrive.")
      .arg(external);
}

QString router_private_text(const QString& external) {
  return Quorbit::tr(
             "The router names a private address, %1, as its external address: another router "
             "likely stands between it and the internet, and connections from outside arrive "
             "only if that one passes them on too. (Some providers hand out a private address "
             "and map a public one to it one to one; then they arrive.)")
      .arg(external);
}

// The confirmation, disagreement, shared-line and private-router tests are separate, so several
// sentences can appear, joined by a space; none gives an empty string. For example, one
// confirmation on a shared line with a Private router verdict gives three: the single source, the
// shared line and the router's private address.
QString address_note_text(const AddressFetch& fetch, bool shared_line) {
  QStringList sentences;
  if (fetch.confirmations == 1)
    sentences << Quorbit::tr(
        "Only one address source confirmed this address; the others did not answer in time "
        "or answered something unusable.");
  if (fetch.address.isEmpty() && fetch.disagreement)
    sentences << Quorbit::tr(
        "The address sources disagree, so no public address is trusted and nothing is "
        "compared or sent.");
  const std::optional<AnswerVerdict> router = fetch.router.external();
  // The router's text takes the place of the general one, since it explains the shared address
  // too; the else keeps the line from being told twice.
  if (shared_line && router == AnswerVerdict::Shared)
    sentences << router_shared_text(fetch.router.external_address());
  else if (shared_line)
    sentences << shared_line_text();
  if (router == AnswerVerdict::Private)
    sentences << router_private_text(fetch.router.external_address());
  return sentences.join(' ');
}

void describe_light(QWidget* light, const QString& text) {
  if (!light) return;
  light->setToolTip(text);
  light->setAccessibleDescription(text);
}
