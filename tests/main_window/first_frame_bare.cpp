// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The first-frame benchmark's baseline: a bare Qt window with a five-field form and a
// button, linking Qt Widgets only.
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  auto* form = new QFormLayout(&window);
  for (const char* label : {"Hostname", "Username", "Password", "Optional", "Interval"})
    form->addRow(new QLabel(label), new QLineEdit);
  form->addRow(new QPushButton("Update"));
  window.show();
  return QApplication::exec();
}
