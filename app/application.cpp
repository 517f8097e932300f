#include "app/application.h"

#include <QApplication>

#include "platform/localized.h"

int run_application(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorbit");
  QApplication::setOrganizationName("velmora");
  install_translations(QLocale::system());
  return QApplication::exec();
}
