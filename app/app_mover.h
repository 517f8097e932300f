// Offers at launch to move the app's own folder into the Applications folder, moves it
// and starts the moved copy.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/bundle.h"
#include "platform/host_profile.h"

class AppMover {
 public:
  // Starts a program without waiting for it; false when it could not be started.
  using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
  // Ends the process with a status. Only a test's stand-in returns.
  using Terminator = std::function<void(int status)>;

  // The running bundle on this system; relaunches and exits for real.
  AppMover();
  AppMover(Bundle bundle, HostProfile profile, Launcher launch, Terminator terminate);

  // Returns when there is no offer, the offer is declined or the move fails; ends the
  // process after a successful move.
  void move_to_applications();

 private:
  QString offer_text() const;
  bool is_administrator() const;
  bool move_directly(const QString& destination) const;
  bool move_with_privileges(const QString& destination) const;

  Bundle bundle_;
  HostProfile profile_;
  Launcher launch_;
  Terminator terminate_;
};
