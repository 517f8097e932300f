// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/workspace.h"

#include <QDesktopServices>

void open_url(const QUrl& url) { QDesktopServices::openUrl(url); }
