// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One CloudFlare update from the window (find the zone and the A and/or AAAA record, PATCH
// each when its address differs) and the DNS light for a record that Cloudflare proxies.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "probe/status_probes.h"
#include "update/state_lock.h"
#include "update/update_action.h"

class CommandRunner;
class HostProfile;

struct CloudflareOutcome {
  Light light = Light::Red;
  // The failure alert's informative text, already localised; empty when there is none.
  QString alert;
  // Which kept record failed; a record the update does not keep never fails.
  bool a_failed = false;
  bool aaaa_failed = false;
  // How writing the agent script ended; Written too when there was nothing to write.
  LockedWrite script = LockedWrite::Written;
};

// The form as CloudFlare reads it: hostname, e-mail (empty for an API token), API token or
// global API key, root domain, and which records to keep. `public_address` is what the
// address fetch printed, `ipv6` the machine's stable IPv6 address (for IPv6 or both). Once
// the records are found, the agent script is rewritten to repeat the PATCH for each record
// found; nothing is sent or written while a value is unusable. Never creates a record: a
// missing one fails on its own, and the other record is still kept.
QCoro::Task<CloudflareOutcome> cloudflare_update(CommandRunner& runner, const HostProfile& profile,
                                                 FormValues form, QString public_address,
                                                 QString ipv6 = QString());

// Public DNS shows Cloudflare's own addresses for a proxied record, so for one the light
// follows the record's content as the API reports it. Nothing when the record is not
// proxied or could not be read: the ordinary DNS check decides then.
QCoro::Task<std::optional<Light>> cloudflare_proxied_light(CommandRunner& runner, FormValues form,
                                                           QString public_address);

// The same for each record the form keeps (form.family): for a proxied record whether its
// content as the API reports it is the address; nothing for a record that is not proxied,
// not kept or could not be read.
struct ProxiedRecords {
  std::optional<bool> a_holds;
  std::optional<bool> aaaa_holds;
};
QCoro::Task<ProxiedRecords> cloudflare_proxied_records(CommandRunner& runner, FormValues form,
                                                       QString public_address, QString ipv6);
