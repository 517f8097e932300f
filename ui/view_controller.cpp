#include "ui/view_controller.h"

#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QLocale>
#include <algorithm>

#include "agent/agent_installer.h"
#include "platform/alerts.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/named_image.h"
#include "platform/secure_store.h"
#include "platform/workspace.h"
#include "settings/provider_catalogue.h"
#include "settings/settings_store.h"
#include "ui/busy_cursor.h"
#include "ui/localize_widgets.h"
#include "ui/settings_binder.h"
#include "ui/status_texts.h"
#include "ui_MainWindow.h"
#include "update/update_action.h"

namespace {

// Marks an action as running. A close asked for meanwhile is carried out once the last
// running action is done.
class BusyScope {
 public:
  BusyScope(ViewController::Busy& busy, QWidget* view) : busy_(busy), view_(view) { ++busy_.depth; }
  ~BusyScope() {
    if (--busy_.depth > 0 || !busy_.close_pending) return;
    busy_.close_pending = false;
    if (view_) QMetaObject::invokeMethod(view_, &QWidget::close, Qt::QueuedConnection);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  ViewController::Busy& busy_;
  QPointer<QWidget> view_;
};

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

// Every text a label of the form's first column can show, in the window's language.
QStringList form_label_texts(const QFormLayout* form) {
  QStringList texts;
  for (int row = 0; row < form->rowCount(); ++row)
    if (const QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
      if (const auto* label = qobject_cast<const QLabel*>(item->widget())) texts << label->text();
  for (const Provider& provider : providers()) {
    if (provider.login_label) texts << localized(provider.login_label);
    texts << (provider.password_label_localized ? localized(provider.password_label)
                                                : QString::fromUtf8(provider.password_label));
    texts << localized(provider.optional_label);
  }
  return texts;
}

// The first column takes the widest label any provider shows, so that picking another
// provider never moves the fields sideways.
void hold_label_column(QFormLayout* form) {
  QList<QLabel*> labels;
  for (int row = 0; row < form->rowCount(); ++row)
    if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
      if (auto* label = qobject_cast<QLabel*>(item->widget())) labels << label;
  if (labels.isEmpty()) return;
  QLabel* probe = labels.first();
  const QString shown = probe->text();
  int widest = 0;
  for (const QString& text : form_label_texts(form)) {
    probe->setText(text);
    widest = std::max(widest, probe->sizeHint().width());
  }
  probe->setText(shown);
  // A label now fills the column, so its text keeps the column's alignment itself.
  for (QLabel* label : labels) {
    label->setMinimumWidth(widest);
    label->setAlignment(form->labelAlignment());
  }
}

// A screen reader announces a field by its accessible name; it must say what the
// label beside it says for the chosen provider.
void name_after_label(QLineEdit* field, const QLabel* label) {
  if (field && label) field->setAccessibleName(label->text());
}

// The placeholder in every language the app speaks: one stored while the window spoke
// another language still means that no provider is chosen.
bool is_placeholder(const QString& company) {
  for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German)})
    if (company == placeholder_for(locale)) return true;
  return false;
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
              form.status_text,    form.agent_run_text, form.password_note};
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
  show_image(outlets_.company_logo, QStringLiteral("AppLogo"), QSize(60, 60));
  bind_settings(view_, Defaults::standard());
  // After the binder, which finds no item for a placeholder of another language.
  const auto show_placeholder = [selector = outlets_.company_selector] {
    const std::optional<QString> company = Defaults::standard().string(keys::company);
    if (selector && selector->currentIndex() < 0 && company && is_placeholder(*company))
      selector->setCurrentIndex(0);
  };
  show_placeholder();
  connect(&Defaults::standard(), &Defaults::changed, outlets_.company_selector,
          [show_placeholder](const QString& key) {
            if (key == keys::company) show_placeholder();
          });
  view_->installEventFilter(this);

  connect(outlets_.company_selector, &QComboBox::activated, this,
          [this] { select_company(outlets_.company_selector); });
  connect(outlets_.create_account, &QPushButton::clicked, this, [this] { create_account(); });
  connect(form.update_button, &QPushButton::clicked, this, [this] { update(); });
  connect(outlets_.daemon_button, &QPushButton::clicked, this, [this] { daemon(); });
  connect(outlets_.password_field, &QLineEdit::textEdited, this,
          [this] { password_changed_ = true; });
  connect(outlets_.password_field, &QLineEdit::editingFinished, this,
          &ViewController::password_edit_ended);
}

ViewController::~ViewController() { delete view_; }

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  // Closing the last window quits, and quitting ends the loop a running command is
  // waited in; the action would then judge half an answer. The window closes once the
  // command is done.
  if (watched == view_ && event->type() == QEvent::Close && busy_.depth > 0) {
    busy_.close_pending = true;
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

const QString& ViewController::cmd_result() const { return runner_->cmd_result(); }

void ViewController::run_command(const QString& line) { runner_->run_command(line); }

void ViewController::viewDidLoad() {
  const BusyScope busy(busy_, view_);
  const BusyCursor cursor;
  view_->resize(view_->size().expandedTo(view_->minimumSizeHint()));
  Defaults& defaults = Defaults::standard();
  seed_settings(defaults, QLocale::system());
  outlets_.password_field->setText(read_password(defaults, secure_store()));
  check_status();
  if (const std::optional<QString> company = defaults.string(keys::company))
    layout_for_company(*company);
  outlets_.real_ip->setText(fetch_public_address(*runner_));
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
  name_after_label(outlets_.login_field, outlets_.login_lable);
  name_after_label(outlets_.password_field, outlets_.password_lable);
  name_after_label(outlets_.optional_field, outlets_.optional_lable);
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

void ViewController::show_light(QLabel* light, Light state) {
  show_image(light, light_image(state), kLightSize);
  light->setProperty("light", light_image(state));
}

void ViewController::check_status() {
  const BusyScope busy(busy_, view_);
  const BusyCursor cursor;
  const QString hostname = outlets_.hostname_field->text();
  const QString public_address = fetch_public_address(*runner_);
  show_light(outlets_.status_dot, dns_light(*runner_, public_address, hostname));
  const Light agent = agent_light(*runner_, profile_);
  show_light(outlets_.daemon_dot, agent);
  outlets_.daemon_button->setText(localized(daemon_title(agent)));
  outlets_.daemon_button->setAccessibleName(outlets_.daemon_button->text());
}

void ViewController::update(QObject*) {
  const BusyScope busy(busy_, view_);
  UpdateOutcome outcome;
  {
    const BusyCursor cursor;
    const FormValues form{outlets_.hostname_field->text(), outlets_.login_field->text(),
                          outlets_.password_field->text(), outlets_.optional_field->text()};
    outcome = perform_update(*runner_, profile_, form, Defaults::standard().string(keys::company));
    show_light(outlets_.status_dot, outcome.light);
  }
  if (outcome.alert)
    run_alert(failure_alert(localized(
        "There was something wrong by submitting your credentials. Please check and try again.")));
}

void ViewController::daemon(QObject*) {
  const BusyScope busy(busy_, view_);
  DaemonResult result;
  {
    const BusyCursor cursor;
    result = run_daemon_action(*runner_, profile_, bundle_.bundle_path(), userDesktopDirectory_,
                               outlets_.interval_field->text());
    if (result == DaemonResult::Ran) check_status();
  }
  if (result == DaemonResult::IntervalNotWhole)
    run_alert(failure_alert(localized("The interval must be a whole number of minutes.")));
}

void ViewController::password_edit_ended() {
  if (!password_changed_) return;
  save_password();
}

void ViewController::save_password() {
  if (!password_changed_) return;
  if (write_password(secure_store(), outlets_.password_field->text())) {
    password_changed_ = false;
    return;
  }
  // A password that silently vanishes at the next start is lost data: say so, once.
  if (told_password_unsaved_) return;
  told_password_unsaved_ = true;
  run_alert(failure_alert(
      localized("The password could not be saved in the system's secret store, so it will "
                "not be kept after Quorbit quits.")));
}
