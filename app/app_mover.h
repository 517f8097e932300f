// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Offers at launch to move the app's own folder into the Applications folder, moves it
// and starts the moved copy.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/bundle.h"
#include "platform/host_profile.h"

class CommandRunner;

class AppMover {
 public:
  // Starts a program without waiting for it; false when it could not be started.
  using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
  // Ends this copy once the moved copy runs. Not the normal quit: its clean-up removes
  // what lives only while the app runs, and the app runs on, in the moved copy.
  using End = std::function<void()>;

  // The running bundle on this system; relaunches for real and ends through `end`.
  explicit AppMover(End end);
  AppMover(Bundle bundle, HostProfile profile, Launcher launch, End end);
  ~AppMover();

  // Resumes when there is no offer, the offer is declined or the move fails, and after a
  // successful move, once the end is asked for. The shell steps run through the app's
  // runner, so the windows keep being served meanwhile.
  QCoro::Task<> move_to_applications();

 private:
  QString offer_text() const;
  bool move_directly(const QString& destination) const;

  Bundle bundle_;
  HostProfile profile_;
  Launcher launch_;
  End end_;
  std::unique_ptr<CommandRunner> runner_;
};
