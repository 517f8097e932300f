// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Move to Applications: when the offer comes, what each answer does, and both moves.
#pragma once

#include <QObject>

// Qt Test runs the private slots as tests, except init, cleanup and the _data slots: a _data slot
// fills a table, and the slot of the same name then runs once for each row of it.
class AppMoverTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function, and before each row of one with data; cleanup
  // follows in the same way.
  void init();
  void cleanup();

  void offer_data();
  void offer();
  void offer_texts_data();
  void offer_texts();
  void decline_data();
  void decline();
  void return_key_declines_data();
  void return_key_declines();
  void no_offer_when_the_applications_folder_lies_inside_the_bundle();

  void direct_move_data();
  void direct_move();
  void source_that_cannot_be_removed_keeps_the_copy_data();
  void source_that_cannot_be_removed_keeps_the_copy();
  void bundle_name_in_a_parent_folder_moves_nothing();
  void failed_relaunch_keeps_the_app_running();
  void moved_copy_finds_the_tools_hostname_data();
  void moved_copy_finds_the_tools_hostname();
  void mac_moves_data();
  void mac_moves();

  void privileged_command_data();
  void privileged_command();
};
