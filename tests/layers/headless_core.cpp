// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the agent executable is made of: every library below ui/, linked whole, doing a
// little of the agent's start-up work (translations, the host profile, the preferences,
// the notices) without a display. It fails and names the library when a GUI library has
// been mapped into it by then.
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

#include "agent/agent_notices.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  install_translations(QLocale(QLocale::German, QLocale::Germany));
  const HostProfile profile = HostProfile::current();
  const bool notices = notifications_enabled(profile);
  Defaults::standard().contains(QStringLiteral("Provider"));

  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read /proc/self/maps\n");
    return 2;
  }
  const QRegularExpression qt_library(QStringLiteral("/(libQt6\\w+\\.so[.\\d]*)$"));
  QStringList loaded;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QRegularExpressionMatch match = qt_library.match(QString::fromUtf8(line));
    if (match.hasMatch() && !loaded.contains(match.captured(1))) loaded << match.captured(1);
  }
  const QRegularExpression gui(QStringLiteral("^libQt6(Gui|Widgets|Svg)\\."));
  const QStringList gui_loaded = loaded.filter(gui);
  if (!gui_loaded.isEmpty()) {
    std::printf("GUI libraries mapped while running: %s\n", qPrintable(gui_loaded.join(' ')));
    return 1;
  }
  std::printf("Qt libraries mapped while running (notices %s): %s\n", notices ? "on" : "off",
              qPrintable(loaded.join(' ')));
  return 0;
}
