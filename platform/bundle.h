// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The app's own folder, its resources and its name and version.
#pragma once

#include <QString>
#include <optional>

class Bundle {
 public:
  // The bundle of the running executable.
  static Bundle main();
  // A bundle at a given folder; tests use it to stand in for an installed copy.
  Bundle(QString bundle_path, QString resource_path, QString name,
         std::optional<QString> short_version);

  const QString& bundle_path() const { return bundle_path_; }  // no trailing separator
  const QString& resource_path() const { return resource_path_; }
  const QString& name() const { return name_; }
  const std::optional<QString>& short_version() const { return short_version_; }

 private:
  QString bundle_path_;
  QString resource_path_;
  QString name_;
  std::optional<QString> short_version_;
};
