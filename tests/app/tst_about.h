// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The About window: its two lines as the window comes on screen, and its close button.
#pragma once

#include <QObject>

class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void copyright_data();
  void copyright();
  void new_year_on_the_next_showing();
  void version_data();
  void version();
  void version_of_the_build();
  void names_the_licence();
  void close_button_closes_the_window();
};
