// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/application.h"

#include <QApplication>
#include <QIcon>
#include <cstring>

#include "app/app_delegate.h"
#include "app/command_line.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "ui/named_image.h"

// Runs as one of three things: the secret-store helper, a one-off command-line answer, or the
// window with its event loop. The first two return before QApplication is built, so they need no
// display.
int run_application(int argc, char* argv[]) {
  // The window's process reaches the secret store through a copy of this program.
  if (argc == 2 && std::strcmp(argv[1], kKeychainHelperOption) == 0) {
    QCoreApplication helper(argc, argv);
    return run_keychain_helper();
  }
  if (const std::optional<int> status = handle_command_line(argc, argv)) return *status;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorbit");
  QApplication::setOrganizationName("velmora");
  QApplication::setDesktopFileName("de.velmora.quorbit");
  QApplication::setWindowIcon(named_image("AppLogo"));
  install_translations(QLocale::system());
  // Registered by address, so it must outlive its users: declared before the delegate, it is
  // destroyed after it.
  KeychainHelperStore keychain(QCoreApplication::applicationFilePath(),
                               QStringLiteral("de.velmora.quorbit"));
  set_secure_store(&keychain);
  AppDelegate delegate;
  delegate.start();
  return QApplication::exec();
}
