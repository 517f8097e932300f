#include "ui/view_controller.h"

#include <QDir>
#include <QEvent>
#include <QLocale>

#include "agent/agent_installer.h"
#include "platform/alerts.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/named_image.h"
#include "platform/secure_store.h"
#include "platform/workspace.h"
#include "settings/provider_catalogue.h"
#include "settings/settings_store.h"
#include "ui/action_gate.h"
#include "ui/busy_cursor.h"
#include "ui/localize_widgets.h"
#include "ui/settings_binder.h"
#include "ui_MainWindow.h"
#include "update/update_action.h"

namespace {

// The name stays on the view as "imageName", so tests and tools can read what it shows.
void show_image(QLabel* view, const QString& name, const QSize& size) {
  const QIcon image = named_image(name);
  view->setProperty("imageName", image.isNull() ? QString() : name);
  if (image.isNull()) {
    view->clear();
    return;
  }
  view->setPixmap(image.pixmap(size));
}

const QSize kLogoSize(180, 60);
const QSize kLightSize(16, 16);

}  // namespace

ViewController::ViewController(std::unique_ptr<CommandRunner> runner, QObject* parent)
    : QObject(parent),
      view_(new QMainWindow),
      runner_(runner ? std::move(runner) : std::make_unique<CapturingRunner>()),
      userDesktopDirectory_(QDir::homePath()),
      profile_(HostProfile::current()),
      bundle_(Bundle::main()) {
  Ui::MainWindow form;
  form.setupUi(view_);
  localize_widgets(view_);
  outlets_ = {form.daemon_dot,     form.status_dot,     form.company_logo,   form.company_selector,
              form.create_account, form.hostname_lable, form.hostname_field, form.login_lable,
              form.login_field,    form.password_lable, form.password_field, form.optional_lable,
              form.optional_field, form.interval_field, form.daemon_button,  form.real_ip,
              form.update_button};

  // The placeholder in the window's own language, then the providers in catalogue order.
  outlets_.company_selector->addItem(placeholder_for(QLocale()));
  for (const Provider& provider : providers())
    outlets_.company_selector->addItem(QString::fromUtf8(provider.identifier));
  show_image(outlets_.company_logo, QStringLiteral("AppLogo"), QSize(60, 60));
  bind_settings(view_, Defaults::standard());
  view_->installEventFilter(this);

  connect(outlets_.company_selector, &QComboBox::activated, this,
          [this] { select_company(outlets_.company_selector); });
  connect(outlets_.create_account, &QPushButton::clicked, this, [this] { create_account(); });
  connect(form.update_button, &QPushButton::clicked, this, [this] { update(); });
  connect(outlets_.daemon_button, &QPushButton::clicked, this, [this] { daemon(); });
  connect(outlets_.password_field, &QLineEdit::textEdited, this, [this] {
    password_changed_ = true;
    // What the user typed is the password now, whatever the store could not say.
    password_state_ = PasswordState::Known;
    show_password_note();
  });
  connect(outlets_.password_field, &QLineEdit::editingFinished, this, [this] {
    if (password_changed_) store_password();
  });
  connect(&ActionGate::shared(), &ActionGate::busy_changed, this, &ViewController::busy_changed);
  busy_changed(ActionGate::shared().busy());
}

ViewController::~ViewController() { delete view_; }

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  // A close while this window's action runs ends the command at once; the window closes
  // when the action has wound up, so it never judges half an answer.
  if (watched == view_ && event->type() == QEvent::Close && ActionGate::shared().holder() == this) {
    close_pending_ = true;
    ActionGate::shared().stop();
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void ViewController::busy_changed(bool busy) {
  // Controls that start an action look disabled while one runs; their input is dropped.
  for (QWidget* control :
       std::initializer_list<QWidget*>{outlets_.company_selector, outlets_.create_account,
                                       outlets_.update_button, outlets_.daemon_button})
    if (control) control->setEnabled(!busy);
  if (!busy && close_pending_) {
    close_pending_ = false;
    if (view_) QMetaObject::invokeMethod(view_, &QWidget::close, Qt::QueuedConnection);
  }
}

const QString& ViewController::cmd_result() const { return runner_->cmd_result(); }

QCoro::Task<> ViewController::run_command(QString line) {
  co_await runner_->run_command(std::move(line));
}

void ViewController::viewDidLoad() {
  view_->resize(view_->size().expandedTo(view_->minimumSizeHint()));
  Defaults& defaults = Defaults::standard();
  seed_settings(defaults, QLocale::system());
  if (const std::optional<QString> company = defaults.string(keys::company))
    layout_for_company(*company);
  show_light(outlets_.status_dot, std::nullopt);
  show_light(outlets_.daemon_dot, std::nullopt);
  outlets_.real_ip->clear();
  outlets_.real_ip->setPlaceholderText(localized("Checking…"));
  outlets_.password_field->setPlaceholderText(localized("Reading from the secret store…"));
}

QCoro::Task<> ViewController::viewDidAppear() {
  password_state_ = PasswordState::Reading;
  read_stored_password();
  co_await check_status();
}

QCoro::Task<> ViewController::read_stored_password() {
  const PasswordRead read = co_await read_password(Defaults::standard(), secure_store());
  outlets_.password_field->setPlaceholderText(QString());
  // Typing while the store was still answering wins over what it answered.
  if (password_state_ != PasswordState::Reading) co_return;
  if (read.known) {
    outlets_.password_field->setText(read.text);
    password_state_ = PasswordState::Known;
  } else {
    password_state_ = PasswordState::Unreadable;
  }
  show_password_note();
}

void ViewController::show_password_note() {
  auto* note = view_->findChild<QLabel*>(QStringLiteral("password_note"));
  if (!note) return;
  switch (password_state_) {
    case PasswordState::Known:
      note->hide();
      return;
    case PasswordState::Reading:
      note->setText(
          localized("The password is still being read from the system's secret "
                    "store. Unlock it, or type the password."));
      break;
    case PasswordState::Unreadable:
      note->setText(
          localized("The password could not be read from the system's secret store. "
                    "Type it to update; until then nothing is sent and the "
                    "background agent keeps its script."));
      break;
  }
  note->show();
}

bool ViewController::password_ready_for_update() {
  if (password_state_ == PasswordState::Known) return true;
  show_password_note();
  return false;
}

void ViewController::layout_for_company(const QString& company) {
  const Provider* provider = find_provider(company);
  if (!provider) return;
  show_image(outlets_.company_logo, QString::fromUtf8(provider->logo), kLogoSize);

  outlets_.login_field->setEnabled(provider->login_editable);
  if (!provider->login_editable) outlets_.login_field->setText(localized("Not available"));
  if (provider->login_label) outlets_.login_lable->setText(localized(provider->login_label));

  outlets_.password_field->setEnabled(true);
  outlets_.password_lable->setText(provider->password_label_localized
                                       ? localized(provider->password_label)
                                       : QString::fromUtf8(provider->password_label));

  outlets_.optional_field->setEnabled(provider->optional_editable);
  outlets_.optional_lable->setText(localized(provider->optional_label));
  if (provider->optional_editable) {
    Defaults& defaults = Defaults::standard();
    if (const std::optional<QString> optional = defaults.string(keys::optional))
      outlets_.optional_field->setText(*optional);
    else
      defaults.set_string(keys::optional, QString());
  } else {
    outlets_.optional_field->setText(localized("Not available"));
  }
}

void ViewController::select_company(QObject* sender) {
  outlets_.login_field->setText(Defaults::standard().string(keys::login).value_or(QString()));
  auto* selector = qobject_cast<QComboBox*>(sender);
  if (!selector) selector = outlets_.company_selector;
  layout_for_company(selector->currentText());
}

void ViewController::create_account(QObject*) {
  const std::optional<QString> company = Defaults::standard().string(keys::company);
  if (!company) return;
  const Provider* provider = find_provider(*company);
  if (provider && provider->signup_page) open_url(QUrl(QString::fromUtf8(provider->signup_page)));
}

void ViewController::show_light(QLabel* light, std::optional<Light> state) {
  // No state yet: the neutral light of a check still under way.
  const QString image = state ? light_image(*state) : QStringLiteral("NSStatusNone");
  show_image(light, image, kLightSize);
  light->setProperty("light", image);
}

QCoro::Task<> ViewController::check_status() {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  const BusyCursor cursor;
  co_await refresh_status();
}

QCoro::Task<> ViewController::refresh_status() {
  const QString hostname = outlets_.hostname_field->text();
  const QString public_address = co_await fetch_public_address(*runner_);
  if (ActionGate::shared().stopping()) co_return;
  outlets_.real_ip->setText(public_address);
  if (public_address.isEmpty()) outlets_.real_ip->setPlaceholderText(localized("Not available"));
  show_light(outlets_.status_dot, co_await dns_light(*runner_, public_address, hostname));
  if (ActionGate::shared().stopping()) co_return;
  const Light agent = co_await agent_light(*runner_, profile_);
  if (ActionGate::shared().stopping()) co_return;
  show_light(outlets_.daemon_dot, agent);
  outlets_.daemon_button->setText(localized(daemon_title(agent)));
  outlets_.daemon_button->setAccessibleName(outlets_.daemon_button->text());
}

QCoro::Task<> ViewController::update(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy() || !password_ready_for_update()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  UpdateOutcome outcome;
  {
    const BusyCursor cursor;
    const FormValues form{outlets_.hostname_field->text(), outlets_.login_field->text(),
                          outlets_.password_field->text(), outlets_.optional_field->text()};
    outcome = co_await perform_update(*runner_, profile_, form,
                                      Defaults::standard().string(keys::company));
  }
  // Stopped (the window closes, the app quits): what came back is no verdict.
  if (gate.stopping()) co_return;
  show_light(outlets_.status_dot, outcome.light);
  if (!outcome.alert) co_return;
  const bool no_answer = outcome.requested && outcome.reply.isEmpty();
  run_alert(failure_alert(
      no_answer ? localized("No answer came from the provider's host. Check the network "
                            "connection and try again later.")
                : localized("There was something wrong by submitting your credentials. "
                            "Please check and try again.")));
}

QCoro::Task<> ViewController::daemon(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  DaemonResult result;
  {
    const BusyCursor cursor;
    result = co_await run_daemon_action(*runner_, profile_, bundle_.bundle_path(),
                                        userDesktopDirectory_, outlets_.interval_field->text());
    if (result == DaemonResult::Ran && !gate.stopping()) co_await refresh_status();
  }
  if (result == DaemonResult::IntervalNotWhole)
    run_alert(failure_alert(localized("The interval must be a whole number of minutes.")));
}

QCoro::Task<> ViewController::store_password() {
  const QString text = outlets_.password_field->text();
  if (!co_await write_password(secure_store(), text)) {
    // A password that silently vanishes at the next start is lost data: say so, once.
    if (told_password_unsaved_) co_return;
    told_password_unsaved_ = true;
    run_alert(failure_alert(
        localized("The password could not be saved in the system's secret store, so it will "
                  "not be kept after Quorbit quits.")));
    co_return;
  }
  // Typed again while the store was writing: that newer text still needs storing.
  if (outlets_.password_field->text() == text) password_changed_ = false;
}

void ViewController::save_password() {
  if (!password_changed_) return;
  if (QCoro::waitFor(write_password(secure_store(), outlets_.password_field->text())))
    password_changed_ = false;
}
