// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Images the app refers to by name: status lights, provider logos, "AppLogo".
#pragma once

#include <QIcon>
#include <QString>

// A null icon when the app has no image of that name.
QIcon named_image(const QString& name);
