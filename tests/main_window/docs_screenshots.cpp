// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Not a test: takes the README's pictures from the real windows, driven through their
// real runner and stand-in tools, so that the pictures show what the app shows today.
// scripts/screenshots runs it under Xvfb; it writes PNG files into the folder it is given.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "settings/settings_store.h"
#include "ui/tools.h"
#include "ui/view_controller.h"

namespace {

bool write(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
  return true;
}

// A curl that answers the address service with the address and a provider with the reply
// in $SHOT_REPLY, the way the real services answer.
const char kCurl[] =
    "#!/bin/bash\n"
    "for argument; do url=$argument; done\n"
    "case $url in\n"
    "  */ip) echo "
    "203.0.113.7"
    " ;;\n"
    "  *) printf '%s\\n' \"$SHOT_REPLY\" ;;\n"
    "esac\n";

void settle(int milliseconds = 300) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

bool save(QWidget* window, const QString& path) {
  settle();
  const bool saved = window->grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

// The window with the alert that is up over it, as a person sees the two.
bool save_with_alert(QWidget* window, const QString& path) {
  QWidget* alert = QApplication::activeModalWidget();
  if (!alert) return save(window, path);
  QPixmap picture = window->grab();
  const QPixmap over = alert->grab();
  QPainter painter(&picture);
  painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
  painter.drawPixmap((picture.width() - over.width()) / 2, 60, over);
  painter.end();
  const bool saved = picture.save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QTemporaryDir home;
  const QString bin = home.filePath("bin");
  QDir().mkpath(bin);
  if (!write(bin + "/curl", kCurl, true) ||
      !write(home.filePath("hosts"),
             "home.ddns.example\t203.0.113.7\nhome.ddns.example\t2001:db8:0:1::5\n"
             "example.org\t93.184.215.14\n"
             // the address source asked over DNS, so that two sources agree
             "myip.opendns.com\t203.0.113.7\n"))
    return 1;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  qputenv("XDG_STATE_HOME", home.filePath("state").toUtf8());
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  qputenv("QUORBIT_STUB_HOSTS", home.filePath("hosts").toUtf8());
  qputenv("QUORBIT_STUB_STATE", home.filePath("stub-state").toUtf8());
  qputenv("PATH", bin.toUtf8() + ":" QUORBIT_FIXTURES_BIN ":" + qgetenv("PATH"));

  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorbit");
  QApplication::setOrganizationName("velmora");
  install_translations(QLocale::system());
  MemorySecureStore store;
  store.items.insert(keys::password, "s3cret");
  set_secure_store(&store);
  Defaults& defaults = Defaults::standard();
  defaults.set_string(keys::company, "NoIp");
  defaults.set_string(keys::hostname, "home.ddns.example");
  defaults.set_string(keys::login, "me@mail.example");

  bool all = true;
  ViewController controller;
  QMainWindow* window = controller.view();
  controller.viewDidLoad();
  window->show();
  all &= save(window, folder + "/main-window-checking.png");

  QCoro::waitFor(controller.viewDidAppear());
  qputenv("SHOT_REPLY", "good 203.0.113.7");
  QCoro::waitFor(controller.update());
  all &= save(window, folder + "/main-window-green.png");

  // Both records: the pop-up set to IPv4 + IPv6 and the stable IPv6 address beside the
  // public IPv4 address.
  controller.set_ipv6_finder([] { return std::optional<QString>("2001:db8:0:1::5"); });
  QComboBox* families = controller.outlets().address_family_selector;
  families->setCurrentIndex(families->findText("IPv4 + IPv6"));
  emit families->activated(families->currentIndex());
  QCoro::waitFor(controller.check_status());
  all &= save(window, folder + "/main-window-ipv6.png");
  families->setCurrentIndex(0);
  emit families->activated(0);

  qputenv("SHOT_REPLY", "badauth");
  // The alert comes up once the address sources and the request have answered, which
  // takes as long as they take: the picture waits for it.
  QTimer watch;
  watch.setInterval(100);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* alert = QApplication::activeModalWidget();
    if (!alert) return;
    watch.stop();
    all &= save_with_alert(window, folder + "/main-window-refused.png");
    alert->close();
  });
  watch.start();
  QCoro::waitFor(controller.update());
  watch.stop();

  // CloudFlare's form: its labels and the hint on the two kinds of key.
  QComboBox* selector = controller.outlets().company_selector;
  selector->setCurrentIndex(selector->findText("CloudFlare"));
  emit selector->activated(selector->currentIndex());
  all &= save(window, folder + "/main-window-cloudflare.png");

  Tools tools;
  tools.view()->show();
  tools.view()->findChild<QLineEdit*>("hostname_field")->setText("example.org");
  QCoro::waitFor(tools.dig());
  all &= save(tools.view(), folder + "/tools-window.png");
  return all ? 0 : 1;
}
