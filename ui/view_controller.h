// The main window: the account form, the status lights and the update and agent buttons.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "agent/status_probes.h"
#include "exec/command_runner.h"
#include "platform/bundle.h"
#include "platform/host_profile.h"

class Defaults;
class SecureStore;

class ViewController : public QObject {
  Q_OBJECT
 public:
  // The widgets of the interface file, by their object names.
  struct Outlets {
    QPointer<QLabel> daemon_dot;
    QPointer<QLabel> status_dot;
    QPointer<QLabel> company_logo;
    QPointer<QComboBox> company_selector;
    QPointer<QPushButton> create_account;
    QPointer<QLabel> hostname_lable;
    QPointer<QLineEdit> hostname_field;
    QPointer<QLabel> login_lable;
    QPointer<QLineEdit> login_field;
    QPointer<QLabel> password_lable;
    QPointer<QLineEdit> password_field;
    QPointer<QLabel> optional_lable;
    QPointer<QLineEdit> optional_field;
    QPointer<QLineEdit> interval_field;
    QPointer<QPushButton> daemon_button;
    QPointer<QLineEdit> real_ip;
    // Beside the lights: the last update's outcome and the agent's last run; under the
    // password, why it may not be kept. Filled by the status and password code.
    QPointer<QLabel> status_text;
    QPointer<QLabel> agent_run_text;
    QPointer<QLabel> password_note;
  };

  // Without a runner the real shell runner is used.
  explicit ViewController(std::unique_ptr<CommandRunner> runner = nullptr,
                          QObject* parent = nullptr);
  ~ViewController() override;

  QMainWindow* view() const { return view_; }
  const Outlets& outlets() const { return outlets_; }
  const QString& cmd_result() const;
  const QString& userDesktopDirectory() const { return userDesktopDirectory_; }

  // Seeds the settings, fills the password, checks the status, lays out the form for
  // the stored provider and shows the public address. Runs once, before the window shows.
  void viewDidLoad();
  void layout_for_company(const QString& company);
  void check_status();
  void run_command(const QString& line);
  // Stores the password once more if the user changed it since it was last stored.
  void save_password();

  // How many actions are running commands, and whether the window waits to close.
  struct Busy {
    int depth = 0;
    bool close_pending = false;
  };

 public slots:
  void select_company(QObject* sender = nullptr);
  void create_account(QObject* sender = nullptr);
  void update(QObject* sender = nullptr);
  void daemon(QObject* sender = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void password_edit_ended();
  void show_light(QLabel* light, Light state);

  QPointer<QMainWindow> view_;
  Outlets outlets_;
  std::unique_ptr<CommandRunner> runner_;
  QString userDesktopDirectory_;
  HostProfile profile_;
  Bundle bundle_;
  Busy busy_;
  bool password_changed_ = false;
  bool told_password_unsaved_ = false;
};
