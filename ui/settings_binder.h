// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Ties every widget that names a settings key (property "settingsKey") to that key,
// both ways: the widget shows the stored value, and what the user types or picks is
// stored. Text that code puts into a widget is shown only.
#pragma once

class QWidget;
class Defaults;

// Line edits store on textEdited, combo boxes the chosen item's title on activated.
void bind_settings(QWidget* root, Defaults& defaults);
