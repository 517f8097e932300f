// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The status lights and the public address: what the launch and the agent button's
// checks found.

#include "agent/agent_installer.h"
#include "agent/watcher_status.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "probe/ipv6_address.h"
#include "providers/provider.h"
#include "settings/settings_store.h"
#include "ui/action_gate.h"
#include "ui/busy_cursor.h"
#include "ui/form_widgets.h"
#include "ui/status_texts.h"
#include "ui/view_controller.h"
#include "update/cloudflare_update.h"

namespace {

const QSize kLightSize(16, 16);

}  // namespace

void ViewController::show_light(QLabel* light, std::optional<Light> state,
                                const QString& description) {
  // No state yet: the neutral light of a check still under way.
  const QString image = state ? light_image(*state) : QStringLiteral("NSStatusNone");
  show_image(light, image, kLightSize);
  light->setProperty("light", image);
  describe_light(light, description);
}

QCoro::Task<> ViewController::check_status() {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  const BusyCursor cursor;
  co_await refresh_status();
}

void ViewController::show_public_address(const AddressFetch& fetch) {
  show_address_note(fetch);
  outlets_.real_ip->setText(fetch.address);
  if (fetch.address.isEmpty()) outlets_.real_ip->setPlaceholderText(Quorbit::tr("Not available"));
}

void ViewController::show_address_note(const AddressFetch& fetch) {
  shared_line_ = fetch.shared_reported() || local_interface_shared();
  const QString note = address_note_text(fetch, shared_line_);
  describe_light(outlets_.real_ip, note);
  if (!outlets_.address_note) return;
  outlets_.address_note->setText(note);
  outlets_.address_note->setVisible(!note.isEmpty());
  grow_to_fit();
}

// The record light in words; on a shared line it says too that the record alone does not
// make the machine reachable.
QString ViewController::dns_description(Light light, const QString& public_address,
                                        const QString& hostname) const {
  const QString text = dns_light_text(light, public_address, hostname);
  return shared_line_ ? text + '\n' + shared_line_text() : text;
}

QCoro::Task<> ViewController::refresh_status() {
  // The record light is for the record shown when the check began; another one selected
  // meanwhile keeps its own light.
  const QString record = selected_record();
  const AddressFetch fetch = co_await fetch_public_address(*runner_);
  if (ActionGate::shared().stopping()) co_return;
  const QString public_address = fetch.address;
  show_public_address(fetch);
  // Public DNS shows Cloudflare's own addresses for a record it proxies; the record's
  // content as the API reports it is what tells whether the update holds. At launch the
  // token may still be on its way from the secret store: the form is read once the read
  // has ended (or the user typed), never before.
  std::optional<Light> dns;
  std::optional<FormValues> cloudflare;
  const Provider* provider = find_provider(record_value(keys::company).value_or(QString()));
  if (provider && provider->api == Api::Cloudflare) {
    co_await password_read_ended();
    if (ActionGate::shared().stopping()) co_return;
    if (password_state_ == PasswordState::Known && form_values().family != AddressFamily::IPv4)
      cloudflare = form_values();
    else if (password_state_ == PasswordState::Known)
      dns = co_await cloudflare_proxied_light(*runner_, form_values(), public_address);
  }
  if (ActionGate::shared().stopping()) co_return;
  const FormValues form = form_values();
  if (!dns && form.family != AddressFamily::IPv4 && !form.hostname.isEmpty()) {
    // The AAAA record beside (or instead of) the A record, against the stable address.
    // An if, as in the update: no co_await inside a conditional expression (GCC 12).
    std::optional<QString> ipv6;
    if (find_ipv6_)
      ipv6 = find_ipv6_();
    else
      ipv6 = co_await find_stable_ipv6(*runner_, address_tool(profile_));
    if (ActionGate::shared().stopping()) co_return;
    outlets_.real_ipv6->setText(ipv6.value_or(QString()));
    outlets_.real_ipv6->setPlaceholderText(Quorbit::tr("Not available"));
    const RecordsHeld held = co_await records_held(
        *runner_, form.family, public_address, ipv6.value_or(QString()), form.hostname, cloudflare);
    if (ActionGate::shared().stopping()) co_return;
    const RecordCheck a{form.family == AddressFamily::Both, held.a, public_address};
    const RecordCheck aaaa{true, held.aaaa, ipv6.value_or(QString())};
    const Light light = a.holds && aaaa.holds ? Light::Green : Light::Red;
    if (selected_record() == record)
      show_light(outlets_.status_dot, light, dns_records_text(a, aaaa));
  } else {
    if (!dns) dns = co_await dns_light(*runner_, public_address, form.hostname);
    if (ActionGate::shared().stopping()) co_return;
    if (selected_record() == record)
      show_light(outlets_.status_dot, dns, dns_description(*dns, public_address, form.hostname));
  }
  const Light agent = co_await agent_light(*runner_, profile_);
  if (ActionGate::shared().stopping()) co_return;
  show_light(outlets_.daemon_dot, agent, agent_light_text(agent));
  agent_installed_ = agent == Light::Green;
  if (outlets_.watcher_text) {
    // Said only of an installed agent: without one there is nothing to start.
    QString watching;
    if (agent_installed_) {
      const WatcherStatus watcher = co_await watcher_status(*runner_, profile_);
      if (ActionGate::shared().stopping()) co_return;
      watching = watcher_text(watcher);
    }
    outlets_.watcher_text->setText(watching);
    outlets_.watcher_text->setVisible(!watching.isEmpty());
  }
  show_agent_run();
  outlets_.daemon_button->setText(localized(daemon_title(agent)));
  outlets_.daemon_button->setAccessibleName(outlets_.daemon_button->text());
}
