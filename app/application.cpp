#include "app/application.h"

#include <QApplication>
#include <QIcon>

#include "app/app_delegate.h"
#include "app/command_line.h"
#include "platform/localized.h"
#include "platform/named_image.h"

int run_application(int argc, char* argv[]) {
  if (const std::optional<int> status = handle_command_line(argc, argv)) return *status;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorbit");
  QApplication::setOrganizationName("velmora");
  QApplication::setDesktopFileName("de.velmora.quorbit");
  QApplication::setWindowIcon(named_image("AppLogo"));
  install_translations(QLocale::system());
  AppDelegate delegate;
  delegate.start();
  return QApplication::exec();
}
