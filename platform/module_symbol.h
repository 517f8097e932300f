// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The app's own modules (the history window's chart): the libraries it loads by path from
// its module folder below the bundle, when first needed.
#pragma once

#include <QFunctionPointer>
#include <QString>

// The symbol of the named module (its name without "lib" and ".so"); nullptr when the
// module cannot be loaded or holds no such symbol. A loaded module stays for the life of
// the app.
QFunctionPointer module_symbol(const QString& module, const char* symbol);
