// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Interface files hold English texts; this puts every one of them through the app's
// translation table, under the form's class as lupdate files them.
#pragma once

class QWidget;

// Translates the window title, texts, titles, placeholders, tool tips and accessible names
// of the widget, its children, their menus and actions. `form` is the interface file's
// class ("MainWindow" for MainWindow.ui).
void localize_widgets(QWidget* root, const char* form);
