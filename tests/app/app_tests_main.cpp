// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the suites of the application shell in one process with one isolated home.
#include <QApplication>
#include <QTest>

#include "test_env.h"
#include "tst_about.h"
#include "tst_app_mover.h"

int main(int argc, char* argv[]) {
  test_env::isolate();
  QApplication app(argc, argv);
  int failed = 0;
  {
    AppMoverTest suite;
    failed += QTest::qExec(&suite, argc, argv);
  }
  {
    AboutTest suite;
    failed += QTest::qExec(&suite, argc, argv);
  }
  return failed;
}
