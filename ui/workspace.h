// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Hands a web address to the user's browser.
#pragma once

#include <QUrl>

// Whether the browser could open it is not observed.
void open_url(const QUrl& url);
