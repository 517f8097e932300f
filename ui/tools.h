// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The network tools window: resolve, ping, dig and whois a hostname with live output.
#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include "exec/command_runner.h"
#include "probe/address_sources.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class Tools : public QObject {
  Q_OBJECT
 public:
  explicit Tools(QObject* parent = nullptr);
  ~Tools() override;
  QWidget* view() const { return view_; }

  // The size laid out in the interface file; the window opens at it.
  QSize preferred_content_size() const { return preferred_content_size_; }

  // Resumes once the command has exited or was stopped; what it prints is appended to
  // the output as it arrives.
  QCoro::Task<RunResult> run_command(QString line);

  // Each lookup does nothing while any action of any window runs.
  QCoro::Task<> show_ip();
  QCoro::Task<> ping();
  QCoro::Task<> dig();
  QCoro::Task<> whois();
  // Asks the router and every source of the public address as the window and the agent
  // do, and shows each answer (or why it was passed over) and its time as it arrives, then
  // the address trusted and what the router's own address says of the line. Needs no
  // hostname.
  QCoro::Task<> address_sources();
  // Ends the running lookup at once.
  void stop();
  // Closes the window; a lookup that runs is stopped first.
  void cancel();
  // Clears the output when the hostname resolves, warns when it does not; the action that
  // called it goes on either way. False when there is nothing to look up (no hostname
  // typed, or the check was stopped).
  QCoro::Task<bool> check_hostname();

 private:
  void view_did_load();
  void receive(const QString& piece);
  void append_output(QString text);
  void finish_output();
  void insert_at_end(const QString& text);
  QString hostname() const;
  void show_unresolvable_host_alert();
  void busy_changed(bool busy);
  QCoro::Task<> look_up(QString command, bool with_header);

  QPointer<QWidget> view_;
  QPointer<QPlainTextEdit> output_window;
  QPointer<QPushButton> show_ip_bt;
  QPointer<QPushButton> ping_bt;
  QPointer<QPushButton> dig_bt;
  QPointer<QPushButton> whois_bt;
  QPointer<QPushButton> sources_bt;
  QPointer<QLineEdit> hostname_field;
  QPointer<QPushButton> stop_bt;

  StreamingRunner runner_;
  QSize preferred_content_size_;
  // A carriage return that ended a piece: the next piece tells whether it starts a line
  // break of its own or is the first half of a CR LF pair.
  bool held_carriage_return_ = false;
  // While the address sources are asked, the program's lines are read, not shown: each
  // complete line becomes a sentence.
  bool reading_sources_ = false;
  QString source_line_;
};
