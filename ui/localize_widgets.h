// Interface files hold English texts; this puts every one of them through the app's
// one translation table, so a window needs no table of its own.
#pragma once

class QWidget;

// Translates texts, titles, placeholders, tool tips and accessible names of the widget,
// its children, their menus and actions.
void localize_widgets(QWidget* root);
