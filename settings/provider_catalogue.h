// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The DNS providers Quorbit can update, and how the form looks for each.
#pragma once

#include <QString>
#include <span>

struct Provider {
  const char* identifier;  // pop-up title and "Company" value, compared exactly
  const char* logo;        // named image
  bool login_editable;
  const char* login_label;  // nullptr: the label keeps its text
  const char* password_label;
  bool password_label_localized;
  bool optional_editable;
  const char* optional_label;
  const char* signup_page;  // nullptr: no sign-up page
  const char* update_host;  // nullptr: no update command
};

std::span<const Provider> providers();
// nullptr unless the text equals an identifier exactly.
const Provider* find_provider(const QString& identifier);
