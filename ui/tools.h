// The network tools window: resolve, ping, dig and whois a hostname with live output.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include "exec/command_runner.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class Tools : public QObject {
  Q_OBJECT
 public:
  explicit Tools(QObject* parent = nullptr);
  ~Tools() override;
  QWidget* view() const { return view_; }

  // What the last command printed, exactly as printed.
  const QString& cmd_result() const { return runner_.cmd_result(); }
  // The size laid out in the interface file; the window opens at it.
  QSize preferred_content_size() const { return preferred_content_size_; }

  // Blocks until the command has exited; what it prints is appended to the output as it
  // arrives.
  void run_command(const QString& line);

 public slots:
  void show_ip();
  void ping();
  void dig();
  void whois();
  // Closes the window; a command that is running goes on to its end.
  void cancel();
  // Clears the output when the hostname resolves, warns when it does not. The action that
  // called it goes on either way.
  void check_hostname();

 private:
  class ActionScope;

  void view_did_load();
  void append_output(QString text);
  void finish_output();
  void insert_at_end(const QString& text);
  QString hostname() const;
  void show_unresolvable_host_alert();

  QPointer<QWidget> view_;
  QPointer<QPlainTextEdit> output_window;
  QPointer<QPushButton> show_ip_bt;
  QPointer<QPushButton> ping_bt;
  QPointer<QPushButton> dig_bt;
  QPointer<QPushButton> whois_bt;
  QPointer<QLineEdit> hostname_field;

  StreamingRunner runner_;
  QSize preferred_content_size_;
  // A carriage return that ended a piece: the next piece tells whether it starts a line
  // break of its own or is the first half of a CR LF pair.
  bool held_carriage_return_ = false;
  int running_actions_ = 0;
  bool view_shown_at_start_ = false;
};
