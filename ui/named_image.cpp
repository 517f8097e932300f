// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/named_image.h"

#include <QFile>

QIcon named_image(const QString& name) {
  const QString path = ":/images/" + name + ".svg";
  if (name.isEmpty() || !QFile::exists(path)) return {};
  return QIcon(path);
}
