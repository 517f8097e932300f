// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/natpmp_announcement.h"

#include <QList>
#include <QPair>

#include "probe/natpmp_reply.h"

std::optional<quint32> announced_address(const QByteArray& packet) {
  const std::optional<NatPmpReply> reply = read_natpmp_reply(packet);
  if (!reply || reply->result != 0) return std::nullopt;
  return reply->address;
}

bool AnnouncementFilter::news(quint32 source, const QByteArray& packet,
                              const QList<quint32>& gateways) {
  // Checked before the packet is read, so other senders leave no entry in last_.
  if (!gateways.contains(source)) return false;
  const std::optional<quint32> address = announced_address(packet);
  if (!address) return false;
  for (QPair<quint32, quint32>& last : last_) {
    if (last.first != source) continue;
    // Only the latest address per gateway is kept: X, X, Y, X gives news, no news, news, news.
    if (last.second == *address) return false;
    last.second = *address;
    return true;
  }
  // A gateway's first successful announcement counts as news, with nothing to compare it to.
  last_.append({source, *address});
  return true;
}
