// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/bundle.h"

#include <QCoreApplication>

#include "build_config.h"
#include "platform/host_profile.h"

Bundle::Bundle(QString bundle_path, QString resource_path, QString name,
               std::optional<QString> short_version)
    : bundle_path_(std::move(bundle_path)),
      resource_path_(std::move(resource_path)),
      name_(std::move(name)),
      short_version_(std::move(short_version)) {}

Bundle Bundle::main() {
  const HostProfile profile = HostProfile::current();
  const QString folder =
      profile.bundle_from_executable_folder(QCoreApplication::applicationDirPath());
  const QString version = QStringLiteral(QUORBIT_VERSION);
  return Bundle(folder, profile.resource_path(folder), QStringLiteral("Quorbit"),
                version.isEmpty() ? std::nullopt : std::optional<QString>(version));
}
