// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The kernel's word that an address came or went: rtnetlink's IPv4 and IPv6 address
// groups, which any user may listen to. It keeps the counted addresses (see AddressSet)
// and signals only when they change.
#pragma once

#include <QObject>
#include <QString>

#include "agent/address_set.h"

class QSocketNotifier;

class NetlinkAddressSource : public QObject {
  Q_OBJECT

 public:
  explicit NetlinkAddressSource(QObject* parent = nullptr);
  ~NetlinkAddressSource() override;

  // Listens and asks for the addresses there are now (no change); empty when it listens,
  // else what failed.
  QString open();

 signals:
  void changed();

 private:
  void read();
  bool ask_for_addresses();

  int socket_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  AddressSet addresses_;
  bool listing_ = false;  // the addresses asked for are still arriving
};
