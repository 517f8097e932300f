// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Listens for the router's NAT-PMP announcements of a new external address (multicast to
// 224.0.0.1, UDP port 5350) and signals those that are news (see AnnouncementFilter).
#pragma once

#include <QObject>
#include <QString>

#include "agent/natpmp_announcement.h"

class QSocketNotifier;

class NatPmpListener : public QObject {
  Q_OBJECT

 public:
  // `route_table`: the file the default gateways are read from at each packet.
  explicit NatPmpListener(QString route_table = QStringLiteral("/proc/net/route"),
                          QObject* parent = nullptr);
  ~NatPmpListener() override;

  // Empty when it listens, else what failed.
  QString open();

 signals:
  void announced();

 private:
  void read();

  QString route_table_;
  int socket_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  AnnouncementFilter filter_;
};
