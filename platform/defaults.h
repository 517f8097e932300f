// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The user's preferences: named text and boolean values that outlive the app.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <optional>

class Defaults : public QObject {
  Q_OBJECT
 public:
  // The app's one store (organisation "velmora", application "Quorbit").
  static Defaults& standard();

  // Absent when the key holds nothing or something that is not text.
  std::optional<QString> string(const QString& key) const;
  void set_string(const QString& key, const QString& value);
  // False when absent.
  bool boolean(const QString& key) const;
  void set_boolean(const QString& key, bool value);
  void remove(const QString& key);
  bool contains(const QString& key) const;
  // Where the values live on disk, for tests and diagnostics.
  QString file_name() const;

 signals:
  void changed(const QString& key);

 private:
  Defaults();
  QSettings settings_;
};
