// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/module_symbol.h"

#include <QLibrary>

#include "build_config.h"
#include "platform/bundle.h"

QFunctionPointer module_symbol(const QString& module, const char* symbol) {
  // QLibrary does not unload what it loaded when it goes away.
  QLibrary library(Bundle::main().bundle_path() + "/" QUORBIT_MODULE_DIR "/" + module);
  return library.resolve(symbol);
}
