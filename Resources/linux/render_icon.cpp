// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Renders an SVG image into a square PNG at build time, for icon themes that want
// pixel sizes beside the scalable icon. Usage: render_icon INPUT.svg OUTPUT.png SIZE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
  // A build machine has no display; rendering needs none.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList arguments = QGuiApplication::arguments();
  bool size_ok = false;
  const int size = arguments.size() == 4 ? arguments[3].toInt(&size_ok) : 0;
  if (!size_ok || size <= 0) {
    std::fprintf(stderr, "usage: render_icon INPUT.svg OUTPUT.png SIZE\n");
    return 2;
  }
  QSvgRenderer renderer(arguments[1]);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "render_icon: cannot read %s\n", qPrintable(arguments[1]));
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  if (!image.save(arguments[2], "PNG")) {
    std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(arguments[2]));
    return 1;
  }
  return 0;
}
