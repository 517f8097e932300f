// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window: the list of records, the form of the record selected in it, the status
// lights and the update and agent buttons. Its code lies in a file per job:
// view_controller.cpp (building and launching the window), _records (the list and its
// buttons), _form (the fields per provider), _password, _status (the lights and the
// address), _actions (the buttons) and _fit (the window's height).
#pragma once

#include <qcoro/qcorotask.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <memory>

#include "exec/command_runner.h"
#include "platform/bundle.h"
#include "platform/host_profile.h"
#include "probe/status_probes.h"
#include "update/update_action.h"

class Defaults;
class PasswordWriter;
class RecordBinder;
class RunLock;
class RecordsModel;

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
    QPointer<QPushButton> update_button;
    // Beside the lights: the last update's outcome and the agent's last run; under the
    // password, why it may not be kept. Filled by the status and password code.
    QPointer<QLabel> status_text;
    QPointer<QLabel> agent_run_text;
    QPointer<QLabel> password_note;
    QPointer<QLabel> provider_note;
    // Under the address: how far it is confirmed, and whether the line shares it.
    QPointer<QLabel> address_note;
    // Beside the agent button: run the agent once now; under the agent's line: whether it
    // may post desktop notifications.
    QPointer<QPushButton> run_now_button;
    QPointer<QCheckBox> notify_check;
    // Which records the update keeps, why a provider offers IPv4 only, and the stable IPv6
    // address when IPv6 is chosen.
    QPointer<QComboBox> address_family_selector;
    QPointer<QLabel> address_family_note;
    QPointer<QLabel> real_ipv6_lable;
    QPointer<QLineEdit> real_ipv6;
    // Under the agent's line: whether the watcher starts runs when the addresses change.
    QPointer<QLabel> watcher_text;
    // The records, their buttons and why the form's last edit was not stored.
    QPointer<QTreeView> records_view;
    QPointer<QPushButton> add_record_button;
    QPointer<QPushButton> remove_record_button;
    QPointer<QPushButton> update_all_button;
    QPointer<QLabel> record_note;
    // Whether the agent keeps the record; for IPv6, this machine's stable address or a
    // device's address from this machine's prefix and the identifier typed.
    QPointer<QCheckBox> enabled_check;
    QPointer<QLabel> ipv6_source_lable;
    QPointer<QComboBox> ipv6_source_selector;
    QPointer<QLabel> interface_identifier_lable;
    QPointer<QLineEdit> interface_identifier_field;
  };

  // Whether the password field holds the account's password: the secret store may still be
  // answering, or may have failed to answer, and then the field's emptiness means nothing.
  // Locked: the store keeps its items locked (its unlock prompt refused), so the password
  // may be stored but could not be read.
  enum class PasswordState { Reading, Known, Unreadable, Locked };

  // Without a runner the real shell runner is used.
  explicit ViewController(std::unique_ptr<CommandRunner> runner = nullptr,
                          QObject* parent = nullptr);
  ~ViewController() override;

  QMainWindow* view() const { return view_; }
  const Outlets& outlets() const { return outlets_; }

  // Seeds the settings, lays out the form for the stored provider and shows the lights
  // and the address as being checked. Nothing here waits, so the window can show at once.
  void viewDidLoad();
  // The launch work, once the window is on screen: reads the password (a locked store's
  // prompt holds up nothing else), then checks the status and shows the public address.
  QCoro::Task<> viewDidAppear();
  void layout_for_company(const QString& company);
  QCoro::Task<> check_status();
  // Stores the password once more if the user changed it since it was last stored.
  // Waits for the store, after any write still under way: it is called as the app quits.
  void save_password();

  void select_company(QObject* sender = nullptr);
  void create_account(QObject* sender = nullptr);
  // The record the form shows (its id: "" for the first record).
  QString selected_record() const;
  // Stores the form's edits and the password typed for the record shown, then shows the
  // record with this id. False, the record shown staying, when the store refused an edit
  // (the person is told why) or no record has the id.
  bool select_record(const QString& id);
  // A new empty record after the others, selected, with the focus in its first field.
  void add_record(QObject* sender = nullptr);
  // Asks first; then removes the selected record, its secret-store item and the agent's
  // files for it. The last record cannot be removed, and the first not while others exist.
  QCoro::Task<> remove_record(QObject* sender = nullptr);
  // Reads the records and their states into the list again.
  void refresh_records();

  // Each action does nothing while any action of any window runs. Update updates the
  // selected record; update all every enabled record, with the addresses found once.
  QCoro::Task<> update(QObject* sender = nullptr);
  QCoro::Task<> update_all(QObject* sender = nullptr);
  QCoro::Task<> daemon(QObject* sender = nullptr);
  // Asks the service manager to run the installed agent now and shows its line when the
  // run has ended. Does nothing while no agent is installed.
  QCoro::Task<> run_now(QObject* sender = nullptr);
  // Switches the agent's desktop notifications on or off, in the agent's own state.
  void notify_changed(QObject* sender = nullptr);
  // Where the window finds the machine's stable IPv6 address; by default the route table
  // and what the system's tool (`ip`, `ifconfig`) lists, by the agent's rule.
  void set_ipv6_finder(Ipv6Finder finder) { find_ipv6_ = std::move(finder); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The password read at launch has ended, the user typed one, or the action was stopped:
  // a check waiting for the password goes on.
  void password_wait_over();

 private:
  QCoro::Task<> read_stored_password();
  QCoro::Task<> password_read_ended();
  QCoro::Task<> refresh_status();
  void password_written(const QString& record_id, const QString& text, bool stored);
  // Saves the form and the typed password of the record shown; false when an edit is still
  // refused, which the person is then told.
  bool leave_record();
  // Shows the record with this id in the form, its password read anew, without saving the
  // record shown before.
  void show_record(const QString& id);
  void reset_layout();
  void show_provider_placeholder();
  // One of the selected record's values as stored (settings_store.h, records.h keys).
  std::optional<QString> record_value(const QString& key) const;
  void show_record_light();
  void show_record_note(const QString& refusal);
  void fit_records_view();
  // The agent's run lock for an action of the window, the wait said in the status text.
  // Without it (its file could not be opened) the person is told with `refusal`, whose %1
  // is the lock file; nothing is said when the app is stopping.
  QCoro::Task<std::unique_ptr<RunLock>> take_run_lock(QString refusal);
  void widen_for_records();
  void show_selection();
  void show_update_result(const UpdateOutcome& outcome, const FormValues& form,
                          const QString& company);
  bool password_ready_for_update();
  FormValues form_values() const;
  void show_password_note();
  void show_light(QLabel* light, std::optional<Light> state, const QString& description);
  void show_provider_note(const QString& company);
  void grow_to_fit();
  void fit_height(int width);
  void fit_notes();
  int height_for_width(int width) const;
  // The address a fetch trusted (none: "Not available") and the note on how it came.
  void show_public_address(const AddressFetch& fetch);
  void show_address_note(const AddressFetch& fetch);
  QString dns_description(Light light, const QString& public_address,
                          const QString& hostname) const;
  void show_address_families(const QString& company);
  AddressFamily address_family() const;
  void show_ipv6_row();
  void show_update_outcome(const UpdateOutcome& outcome);
  void show_agent_run();
  void busy_changed(bool busy);

  QPointer<QMainWindow> view_;
  Outlets outlets_;
  std::unique_ptr<CommandRunner> runner_;
  QString userDesktopDirectory_;
  HostProfile profile_;
  Bundle bundle_;
  PasswordState password_state_ = PasswordState::Known;
  bool password_changed_ = false;
  bool told_password_unsaved_ = false;
  // The app quits: what the store says goes unsaid.
  bool quitting_ = false;
  // The line shares its IPv4 address with other customers (carrier-grade NAT).
  bool shared_line_ = false;
  bool agent_installed_ = false;
  // The installed agent's unit could not be brought in line with this copy at launch: it
  // may still start a program that is gone or outdated.
  bool agent_unit_stale_ = false;
  Ipv6Finder find_ipv6_;
  PasswordWriter* password_writer_;
  RecordBinder* binder_ = nullptr;
  RecordsModel* records_model_ = nullptr;
  // The list's selection is being set from code: no record to leave.
  bool showing_selection_ = false;
};
