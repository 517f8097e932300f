// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Helpers for the main window's widgets that do not need the window itself.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QString>

class QFormLayout;

// The name stays on the view as "imageName", so tests and tools can read what it shows.
void show_image(QLabel* view, const QString& name, const QSize& size);
// The first column takes the widest label any provider shows, so that picking another
// provider never moves the fields sideways.
void hold_label_column(QFormLayout* form);
// A screen reader announces a field by its accessible name; it must say what the
// label beside it says for the chosen provider.
void name_after_label(QLineEdit* field, const QLabel* label);
