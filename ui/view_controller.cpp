// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/view_controller.h"

#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QResizeEvent>
#include <QTimer>

#include "agent/agent_installer.h"
#include "agent/agent_notices.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "providers/provider.h"
#include "settings/password_writer.h"
#include "settings/settings_store.h"
#include "ui/action_gate.h"
#include "ui/alerts.h"
#include "ui/form_widgets.h"
#include "ui/localize_widgets.h"
#include "ui/record_binder.h"
#include "ui/records_model.h"
#include "ui/settings_binder.h"
#include "ui/status_texts.h"
#include "ui_MainWindow.h"

namespace {

// The placeholder in every language the app speaks: one stored while the window spoke
// another language still means that no provider is chosen.
bool is_placeholder(const QString& company) {
  for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German)})
    if (company == placeholder_for(locale)) return true;
  return false;
}

}  // namespace

ViewController::ViewController(std::unique_ptr<CommandRunner> runner, QObject* parent)
    : QObject(parent),
      view_(new QMainWindow),
      runner_(runner ? std::move(runner) : std::make_unique<CapturingRunner>()),
      userDesktopDirectory_(QDir::homePath()),
      profile_(HostProfile::current()),
      bundle_(Bundle::main()),
      password_writer_(new PasswordWriter(this)) {
  Ui::MainWindow form;
  form.setupUi(view_);
  localize_widgets(view_, "MainWindow");
  outlets_ = {form.daemon_dot,
              form.status_dot,
              form.company_logo,
              form.company_selector,
              form.create_account,
              form.hostname_lable,
              form.hostname_field,
              form.login_lable,
              form.login_field,
              form.password_lable,
              form.password_field,
              form.optional_lable,
              form.optional_field,
              form.interval_field,
              form.daemon_button,
              form.real_ip,
              form.update_button,
              form.status_text,
              form.agent_run_text,
              form.password_note,
              form.provider_note,
              form.address_note,
              form.run_now_button,
              form.notify_check,
              form.address_family_selector,
              form.address_family_note,
              form.real_ipv6_lable,
              form.real_ipv6,
              form.watcher_text,
              form.records_view,
              form.add_record_button,
              form.remove_record_button,
              form.update_all_button,
              form.record_note,
              form.enabled_check,
              form.ipv6_source_lable,
              form.ipv6_source_selector,
              form.interface_identifier_lable,
              form.interface_identifier_field};
  hold_label_column(form.account_form);
  name_after_label(outlets_.login_field, outlets_.login_lable);
  name_after_label(outlets_.password_field, outlets_.password_lable);
  name_after_label(outlets_.optional_field, outlets_.optional_lable);
  describe_light(outlets_.status_dot, dns_checking_text());
  describe_light(outlets_.daemon_dot, agent_checking_text());

  // The placeholder in the window's own language, then the providers in catalogue order.
  outlets_.company_selector->addItem(placeholder_for(QLocale()));
  for (const Provider& provider : providers())
    outlets_.company_selector->addItem(QString::fromUtf8(provider.identifier));
  outlets_.ipv6_source_selector->addItem(Quorbit::tr("This machine's stable address"),
                                         QStringLiteral("stable"));
  outlets_.ipv6_source_selector->addItem(Quorbit::tr("A device behind this machine (prefix)"),
                                         QStringLiteral("prefix"));
  show_image(outlets_.company_logo, QStringLiteral("AppLogo"), QSize(60, 60));
  // The interval is the agent's, one for all records; the rest is the selected record's.
  bind_settings(view_, Defaults::standard());
  binder_ = new RecordBinder(view_, Defaults::standard(), this);
  // After the binder, which finds no item for a placeholder of another language.
  show_provider_placeholder();
  connect(&Defaults::standard(), &Defaults::changed, outlets_.company_selector,
          [this](const QString& key) {
            if (key == record_key(binder_->record_id(), keys::company)) show_provider_placeholder();
          });
  connect(binder_, &RecordBinder::refusal_changed, this, &ViewController::show_record_note);
  // The list shows what was stored at once: name, provider, addresses.
  connect(binder_, &RecordBinder::stored, this, [this] { refresh_records(); });
  records_model_ = new RecordsModel(this);
  outlets_.records_view->setModel(records_model_);
  // Every column as wide as its texts, names never cut short; a narrow window scrolls the
  // columns on the right, which matter less, out of sight.
  QHeaderView* header = outlets_.records_view->header();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setStretchLastSection(true);
  connect(outlets_.records_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (showing_selection_ || !current.isValid()) return;
            // Back to the record still shown once the view has ended its own move.
            if (!select_record(records_model_->id_at(current.row())))
              QTimer::singleShot(0, this, [this] { show_selection(); });
          });
  connect(outlets_.add_record_button, &QPushButton::clicked, this, [this] { add_record(); });
  connect(outlets_.remove_record_button, &QPushButton::clicked, this, [this] { remove_record(); });
  connect(outlets_.update_all_button, &QPushButton::clicked, this, [this] { update_all(); });
  new DeferredClose(view_, this);

  // Wrapped texts need other lines when the window's width changes.
  view_->centralWidget()->installEventFilter(this);
  connect(outlets_.company_selector, &QComboBox::activated, this,
          [this] { select_company(outlets_.company_selector); });
  connect(outlets_.address_family_selector, &QComboBox::activated, this,
          [this] { show_ipv6_row(); });
  connect(outlets_.ipv6_source_selector, &QComboBox::activated, this, [this] { show_ipv6_row(); });
  show_address_families(QString());
  connect(outlets_.create_account, &QPushButton::clicked, this, [this] { create_account(); });
  connect(form.update_button, &QPushButton::clicked, this, [this] { update(); });
  // Return in a field of the form presses Update, as in a dialog with a default button.
  for (QLineEdit* field :
       {outlets_.hostname_field, outlets_.login_field, outlets_.password_field,
        outlets_.optional_field, outlets_.interval_field, outlets_.interface_identifier_field})
    connect(field, &QLineEdit::returnPressed, this, [this] { update(); });
  connect(outlets_.daemon_button, &QPushButton::clicked, this, [this] { daemon(); });
  connect(outlets_.run_now_button, &QPushButton::clicked, this, [this] { run_now(); });
  outlets_.notify_check->setChecked(notifications_enabled(profile_));
  connect(outlets_.notify_check, &QCheckBox::clicked, this, [this] { notify_changed(); });
  connect(outlets_.password_field, &QLineEdit::textEdited, this, [this] {
    password_changed_ = true;
    // What the user typed is the password now, whatever the store could not say.
    password_state_ = PasswordState::Known;
    show_password_note();
    emit password_wait_over();
  });
  connect(outlets_.password_field, &QLineEdit::editingFinished, this, [this] {
    if (password_changed_)
      password_writer_->write(outlets_.password_field->text(), binder_->record_id());
  });
  connect(password_writer_, &PasswordWriter::ended, this, &ViewController::password_written);
  connect(&ActionGate::shared(), &ActionGate::busy_changed, this, &ViewController::busy_changed);
  connect(&ActionGate::shared(), &ActionGate::stopped, this, &ViewController::password_wait_over);
  busy_changed(ActionGate::shared().busy());
}

std::optional<QString> ViewController::record_value(const QString& key) const {
  return Defaults::standard().string(record_key(binder_->record_id(), key));
}

void ViewController::show_provider_placeholder() {
  QComboBox* selector = outlets_.company_selector;
  const std::optional<QString> company = record_value(keys::company);
  if (selector && selector->currentIndex() < 0 && company && is_placeholder(*company))
    selector->setCurrentIndex(0);
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  // Only the central widget is watched; the window may be half torn down when it is closed.
  if (event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    // Once the layout has given the new width out: the notes' lines, then the height.
    if (resize->size().width() != resize->oldSize().width())
      QTimer::singleShot(0, this, [this] {
        if (!view_) return;
        fit_notes();
        fit_height(view_->width());
      });
  }
  return QObject::eventFilter(watched, event);
}

ViewController::~ViewController() {
  ActionGate::shared().runner_gone(*runner_);
  delete view_;
}

void ViewController::busy_changed(bool busy) {
  // Controls that start an action look disabled while one runs; their input is dropped.
  for (QWidget* control : std::initializer_list<QWidget*>{
           outlets_.company_selector, outlets_.create_account, outlets_.update_button,
           outlets_.daemon_button, outlets_.add_record_button, outlets_.update_all_button})
    if (control) control->setEnabled(!busy);
  if (outlets_.run_now_button) outlets_.run_now_button->setEnabled(!busy && agent_installed_);
  // The last record is emptied, never removed.
  if (outlets_.remove_record_button)
    outlets_.remove_record_button->setEnabled(!busy && records_model_ &&
                                              records_model_->rowCount() > 1);
}

void ViewController::viewDidLoad() {
  view_->resize(view_->size().expandedTo(view_->minimumSizeHint()));
  Defaults& defaults = Defaults::standard();
  seed_settings(defaults, QLocale::system());
  refresh_records();
  widen_for_records();
  if (const std::optional<QString> company = record_value(keys::company))
    layout_for_company(*company);
  show_light(outlets_.status_dot, std::nullopt, dns_checking_text());
  show_light(outlets_.daemon_dot, std::nullopt, agent_checking_text());
  show_agent_run();
  outlets_.real_ip->clear();
  outlets_.real_ip->setPlaceholderText(Quorbit::tr("Checking…"));
  outlets_.password_field->setPlaceholderText(Quorbit::tr("Reading from the secret store…"));
}

QCoro::Task<> ViewController::viewDidAppear() {
  // A unit left by an older version would run its bash runner, one left by a copy since
  // moved an executable that is gone.
  const bool refreshed = co_await refresh_agent_unit(*runner_, profile_, bundle_.bundle_path());
  if (!refreshed) {
    agent_unit_stale_ = true;
    show_agent_run();
  }
  password_state_ = PasswordState::Reading;
  read_stored_password();
  co_await check_status();
}
