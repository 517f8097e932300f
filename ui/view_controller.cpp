// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/view_controller.h"

#include <qcoro/qcorosignal.h>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QLocale>
#include <QResizeEvent>
#include <QTime>
#include <QTimer>
#include <algorithm>

#include "agent/agent_installer.h"
#include "agent/agent_notices.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "probe/ipv6_address.h"
#include "probe/ipv6_confirmation.h"
#include "providers/provider.h"
#include "settings/password_writer.h"
#include "settings/settings_store.h"
#include "ui/action_gate.h"
#include "ui/alerts.h"
#include "ui/busy_cursor.h"
#include "ui/localize_widgets.h"
#include "ui/named_image.h"
#include "ui/settings_binder.h"
#include "ui/status_texts.h"
#include "ui/workspace.h"
#include "ui_MainWindow.h"
#include "update/cloudflare_update.h"
#include "update/history.h"
#include "update/run_lock.h"
#include "update/run_record.h"
#include "update/update_action.h"
#include "update/update_messages.h"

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

// Every text a label of the form's first column can show, in the window's language.
QStringList form_label_texts(const QFormLayout* form) {
  QStringList texts;
  for (int row = 0; row < form->rowCount(); ++row)
    if (const QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
      if (const auto* label = qobject_cast<const QLabel*>(item->widget())) texts << label->text();
  for (const Provider& provider : providers()) {
    if (provider.form.login_label) texts << localized(provider.form.login_label);
    texts << (provider.form.password_label_localized
                  ? localized(provider.form.password_label)
                  : QString::fromUtf8(provider.form.password_label));
    texts << localized(provider.form.optional_label);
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

// A wrapped note under a field takes the lines its text needs at the field column's width,
// as a fixed height, and asks the form for no height for a width. Qt's form layout, asked for
// a height at a width while a note shows above rows that were shown before and are hidden
// now, answers about one row short, and the row under the note gets no height at all.
void fit_note(QLabel* note) {
  if (!note || note->isHidden()) return;
  QSizePolicy policy = note->sizePolicy();
  if (policy.hasHeightForWidth()) {
    policy.setHeightForWidth(false);
    note->setSizePolicy(policy);
  }
  // A fixed height is a least height too, and a label never answers a height under its
  // least one: let go of the old height first, or a note could never lose a line.
  note->setMinimumHeight(0);
  note->setFixedHeight(note->heightForWidth(note->width()));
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
              form.real_ipv6};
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
  new DeferredClose(view_, this);

  // Wrapped texts need other lines when the window's width changes.
  view_->centralWidget()->installEventFilter(this);
  connect(outlets_.company_selector, &QComboBox::activated, this,
          [this] { select_company(outlets_.company_selector); });
  connect(outlets_.address_family_selector, &QComboBox::activated, this,
          [this] { show_ipv6_row(); });
  show_address_families(QString());
  connect(outlets_.create_account, &QPushButton::clicked, this, [this] { create_account(); });
  connect(form.update_button, &QPushButton::clicked, this, [this] { update(); });
  // Return in a field of the form presses Update, as in a dialog with a default button.
  for (QLineEdit* field : {outlets_.hostname_field, outlets_.login_field, outlets_.password_field,
                           outlets_.optional_field, outlets_.interval_field})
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
    if (password_changed_) password_writer_->write(outlets_.password_field->text());
  });
  connect(password_writer_, &PasswordWriter::ended, this, &ViewController::password_written);
  connect(&ActionGate::shared(), &ActionGate::busy_changed, this, &ViewController::busy_changed);
  connect(&ActionGate::shared(), &ActionGate::stopped, this, &ViewController::password_wait_over);
  busy_changed(ActionGate::shared().busy());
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
  for (QWidget* control :
       std::initializer_list<QWidget*>{outlets_.company_selector, outlets_.create_account,
                                       outlets_.update_button, outlets_.daemon_button})
    if (control) control->setEnabled(!busy);
  if (outlets_.run_now_button) outlets_.run_now_button->setEnabled(!busy && agent_installed_);
}

void ViewController::viewDidLoad() {
  view_->resize(view_->size().expandedTo(view_->minimumSizeHint()));
  Defaults& defaults = Defaults::standard();
  seed_settings(defaults, QLocale::system());
  if (const std::optional<QString> company = defaults.string(keys::company))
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
  co_await refresh_agent_unit(*runner_, profile_, bundle_.bundle_path());
  password_state_ = PasswordState::Reading;
  read_stored_password();
  co_await check_status();
}

// Started without being awaited: the window may be gone when the store answers.
QCoro::Task<> ViewController::read_stored_password() {
  const QPointer<ViewController> alive(this);
  const PasswordRead read = co_await read_password(Defaults::standard(), secure_store());
  // A read ended by the quit answers nothing worth showing.
  if (!alive || quitting_) co_return;
  outlets_.password_field->setPlaceholderText(QString());
  // Typing while the store was still answering wins over what it answered.
  if (password_state_ != PasswordState::Reading) co_return;
  if (read.known) {
    outlets_.password_field->setText(read.text);
    password_state_ = PasswordState::Known;
  } else {
    password_state_ = read.locked ? PasswordState::Locked : PasswordState::Unreadable;
  }
  show_password_note();
  emit password_wait_over();
}

QCoro::Task<> ViewController::password_read_ended() {
  if (password_state_ != PasswordState::Reading || ActionGate::shared().stopping()) co_return;
  co_await qCoro(this, &ViewController::password_wait_over);
}

void ViewController::show_password_note() {
  QLabel* note = outlets_.password_note;
  if (!note) return;
  switch (password_state_) {
    case PasswordState::Known:
      note->hide();
      return;
    case PasswordState::Reading:
      note->setText(
          Quorbit::tr("The password is still being read from the system's secret "
                      "store. Unlock it, or type the password."));
      break;
    case PasswordState::Unreadable:
      note->setText(
          Quorbit::tr("The password could not be read from the system's secret store. "
                      "Type it to update; until then nothing is sent and the "
                      "background agent keeps its script."));
      break;
    case PasswordState::Locked:
      note->setText(
          Quorbit::tr("The keyring is locked, so the stored password could not be read. "
                      "Unlock the keyring and start Quorbit again, or type the password to "
                      "update; until then nothing is sent and the background agent keeps its "
                      "script."));
      break;
  }
  note->show();
  grow_to_fit();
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

  outlets_.login_field->setEnabled(provider->form.login_editable);
  if (!provider->form.login_editable) outlets_.login_field->setText(Quorbit::tr("Not available"));
  if (provider->form.login_label)
    outlets_.login_lable->setText(localized(provider->form.login_label));

  outlets_.password_field->setEnabled(true);
  outlets_.password_lable->setText(provider->form.password_label_localized
                                       ? localized(provider->form.password_label)
                                       : QString::fromUtf8(provider->form.password_label));

  outlets_.optional_field->setEnabled(provider->form.optional_editable);
  outlets_.optional_lable->setText(localized(provider->form.optional_label));
  if (provider->form.optional_editable) {
    Defaults& defaults = Defaults::standard();
    if (const std::optional<QString> optional = defaults.string(keys::optional))
      outlets_.optional_field->setText(*optional);
    else
      defaults.set_string(keys::optional, QString());
  } else {
    outlets_.optional_field->setText(Quorbit::tr("Not available"));
  }
  name_after_label(outlets_.login_field, outlets_.login_lable);
  name_after_label(outlets_.password_field, outlets_.password_lable);
  name_after_label(outlets_.optional_field, outlets_.optional_lable);
  show_provider_note(company);
  show_address_families(company);
}

// The names stored are the pop-up's titles, the same in every language.
namespace {
const QString kIpv4Title = QStringLiteral("IPv4");
const QString kIpv6Title = QStringLiteral("IPv6");
const QString kBothTitle = QStringLiteral("IPv4 + IPv6");
}  // namespace

// A provider without a documented IPv6 update offers IPv4 only, and says so. What is
// stored stays as it is: another provider may offer it again.
void ViewController::show_address_families(const QString& company) {
  QComboBox* selector = outlets_.address_family_selector;
  if (!selector) return;
  const bool ipv6 = offers_ipv6(company);
  const bool known = find_provider(company) != nullptr;
  selector->clear();
  selector->addItem(kIpv4Title);
  if (ipv6) selector->addItems({kIpv6Title, kBothTitle});
  const qsizetype shown = selector->findText(
      Defaults::standard().string(keys::address_family).value_or(kIpv4Title), Qt::MatchExactly);
  selector->setCurrentIndex(shown < 0 ? 0 : int(shown));
  if (outlets_.address_family_note) {
    QString note;
    if (known && !ipv6)
      note = Quorbit::tr(
          "This provider documents no way to update an IPv6 (AAAA) record, so only the IPv4 "
          "address is kept.");
    outlets_.address_family_note->setText(note);
    outlets_.address_family_note->setVisible(!outlets_.address_family_note->text().isEmpty());
  }
  show_ipv6_row();
}

AddressFamily ViewController::address_family() const {
  const QString title = outlets_.address_family_selector
                            ? outlets_.address_family_selector->currentText()
                            : QString();
  if (title == kIpv6Title) return AddressFamily::IPv6;
  if (title == kBothTitle) return AddressFamily::Both;
  return AddressFamily::IPv4;
}

void ViewController::show_ipv6_row() {
  const bool shown = address_family() != AddressFamily::IPv4;
  if (outlets_.real_ipv6_lable) outlets_.real_ipv6_lable->setVisible(shown);
  if (outlets_.real_ipv6) outlets_.real_ipv6->setVisible(shown);
  grow_to_fit();
}

// What a provider needs said before an update (its spec's note): that its service has
// ended, or which kinds of key its password field takes.
void ViewController::show_provider_note(const QString& company) {
  if (!outlets_.provider_note) return;
  const QString note = localized(provider_notice(company));
  outlets_.provider_note->setText(note);
  outlets_.provider_note->setVisible(!note.isEmpty());
  grow_to_fit();
}

void ViewController::fit_notes() {
  QLayout* layout = view_->centralWidget()->layout();
  if (!layout) return;
  // The notes' widths first, then their lines at those widths.
  layout->activate();
  for (QLabel* note : {outlets_.password_note, outlets_.address_family_note, outlets_.address_note})
    fit_note(note);
  layout->activate();
}

// What the window's layout needs at `width`: the size hint does not say how many lines the
// wrapped texts beside the lights and over the form take at that width.
int ViewController::height_for_width(int width) const {
  const QWidget* central = view_->centralWidget();
  const QLayout* layout = central->layout();
  if (!layout || !layout->hasHeightForWidth()) return 0;
  const int menu = view_->sizeHint().height() - central->sizeHint().height();
  return menu + layout->totalHeightForWidth(width);
}

// A note takes lines of its own; the window grows rather than squeeze the form or cut the
// note short. The texts beside the lights wrap too, and grow it the same way.
void ViewController::grow_to_fit() {
  fit_notes();
  fit_height(std::max(view_->width(), view_->sizeHint().width()));
}

// The window is as tall as its rows and texts need at `width`, no taller: a row or a note
// that goes away takes its height with it, and no empty band is left above the status
// texts. Only the width is the user's to change.
void ViewController::fit_height(int width) {
  // The window's least height follows its content only once its own layout has been told,
  // which would come later from the event loop: a resize now would stop at the old one.
  if (QLayout* window_layout = view_->layout()) window_layout->activate();
  const int hint = height_for_width(width);
  const int needed = std::max(hint > 0 ? hint : view_->sizeHint().height(), view_->minimumHeight());
  view_->setMaximumHeight(needed);
  view_->resize(width, needed);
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
  if (provider && provider->form.signup_page)
    open_url(QUrl(QString::fromUtf8(provider->form.signup_page)));
}

FormValues ViewController::form_values() const {
  return {outlets_.hostname_field->text(), outlets_.login_field->text(),
          outlets_.password_field->text(), outlets_.optional_field->text(), address_family()};
}

void ViewController::show_light(QLabel* light, std::optional<Light> state,
                                const QString& description) {
  // No state yet: the neutral light of a check still under way.
  const QString image = state ? light_image(*state) : QStringLiteral("NSStatusNone");
  show_image(light, image, kLightSize);
  light->setProperty("light", image);
  describe_light(light, description);
}

void ViewController::show_agent_run() {
  if (outlets_.agent_run_text)
    outlets_.agent_run_text->setText(agent_state_text(read_agent_state(profile_)));
  grow_to_fit();
}

// A green light that was green before changes nothing on screen; the text beside it says
// that this update happened, and what the provider said.
void ViewController::show_update_outcome(const UpdateOutcome& outcome) {
  if (!outlets_.status_text) return;
  const QString time = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
  // The addresses the update sent: IPv4, IPv6 or both.
  QStringList sent;
  for (const QString& each : {outcome.address, outcome.ipv6})
    if (!each.isEmpty()) sent << each;
  const QString address =
      sent.isEmpty() ? Quorbit::tr("no public address") : sent.join(QStringLiteral(", "));
  QString text;
  // Sent, but the agent goes on without it: no success to report.
  if (!outcome.not_saved.isEmpty())
    text = Quorbit::tr("Sent at %1: %2, but not saved for the background agent").arg(time, address);
  else if (!outcome.not_sent.isEmpty())
    text = Quorbit::tr("Not sent at %1: %2").arg(time, outcome.not_sent);
  else if (outcome.light == Light::Green && !outcome.alert)
    text = Quorbit::tr("Updated at %1: %2").arg(time, address);
  else
    text = Quorbit::tr("Update failed at %1: %2").arg(time, address);
  if (!outcome.reply.isEmpty())
    text += ' ' + Quorbit::tr("(the provider replied \u201c%1\u201d)").arg(outcome.reply.left(80));
  outlets_.status_text->setText(text);
  grow_to_fit();
}

QCoro::Task<> ViewController::check_status() {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  const BusyCursor cursor;
  co_await refresh_status();
}

void ViewController::show_public_address(const AddressFetch& fetch) {
  show_address_note(fetch);
  outlets_.real_ip->setText(fetch.address);
  if (fetch.address.isEmpty()) outlets_.real_ip->setPlaceholderText(Quorbit::tr("Not available"));
}

void ViewController::show_address_note(const AddressFetch& fetch) {
  shared_line_ = fetch.shared_reported() || local_interface_shared();
  const QString note = address_note_text(fetch, shared_line_);
  describe_light(outlets_.real_ip, note);
  if (!outlets_.address_note) return;
  outlets_.address_note->setText(note);
  outlets_.address_note->setVisible(!note.isEmpty());
  grow_to_fit();
}

// The record light in words; on a shared line it says too that the record alone does not
// make the machine reachable.
QString ViewController::dns_description(Light light, const QString& public_address,
                                        const QString& hostname) const {
  const QString text = dns_light_text(light, public_address, hostname);
  return shared_line_ ? text + '\n' + shared_line_text() : text;
}

QCoro::Task<> ViewController::refresh_status() {
  const AddressFetch fetch = co_await fetch_public_address(*runner_);
  if (ActionGate::shared().stopping()) co_return;
  const QString public_address = fetch.address;
  show_public_address(fetch);
  // Public DNS shows Cloudflare's own addresses for a record it proxies; the record's
  // content as the API reports it is what tells whether the update holds. At launch the
  // token may still be on its way from the secret store: the form is read once the read
  // has ended (or the user typed), never before.
  std::optional<Light> dns;
  std::optional<FormValues> cloudflare;
  const Provider* provider =
      find_provider(Defaults::standard().string(keys::company).value_or(QString()));
  if (provider && provider->api == Api::Cloudflare) {
    co_await password_read_ended();
    if (ActionGate::shared().stopping()) co_return;
    if (password_state_ == PasswordState::Known && form_values().family != AddressFamily::IPv4)
      cloudflare = form_values();
    else if (password_state_ == PasswordState::Known)
      dns = co_await cloudflare_proxied_light(*runner_, form_values(), public_address);
  }
  if (ActionGate::shared().stopping()) co_return;
  const FormValues form = form_values();
  if (!dns && form.family != AddressFamily::IPv4 && !form.hostname.isEmpty()) {
    // The AAAA record beside (or instead of) the A record, against the stable address.
    // An if, as in the update: no co_await inside a conditional expression (GCC 12).
    std::optional<QString> ipv6;
    if (find_ipv6_)
      ipv6 = find_ipv6_();
    else
      ipv6 = co_await find_stable_ipv6(*runner_, address_tool(profile_));
    if (ActionGate::shared().stopping()) co_return;
    outlets_.real_ipv6->setText(ipv6.value_or(QString()));
    outlets_.real_ipv6->setPlaceholderText(Quorbit::tr("Not available"));
    const RecordsHeld held = co_await records_held(
        *runner_, form.family, public_address, ipv6.value_or(QString()), form.hostname, cloudflare);
    if (ActionGate::shared().stopping()) co_return;
    const RecordCheck a{form.family == AddressFamily::Both, held.a, public_address};
    const RecordCheck aaaa{true, held.aaaa, ipv6.value_or(QString())};
    const Light light = a.holds && aaaa.holds ? Light::Green : Light::Red;
    show_light(outlets_.status_dot, light, dns_records_text(a, aaaa));
  } else {
    if (!dns) dns = co_await dns_light(*runner_, public_address, form.hostname);
    if (ActionGate::shared().stopping()) co_return;
    show_light(outlets_.status_dot, dns, dns_description(*dns, public_address, form.hostname));
  }
  const Light agent = co_await agent_light(*runner_, profile_);
  if (ActionGate::shared().stopping()) co_return;
  show_light(outlets_.daemon_dot, agent, agent_light_text(agent));
  agent_installed_ = agent == Light::Green;
  show_agent_run();
  outlets_.daemon_button->setText(localized(daemon_title(agent)));
  outlets_.daemon_button->setAccessibleName(outlets_.daemon_button->text());
}

QCoro::Task<> ViewController::update(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy() || !password_ready_for_update()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  UpdateOutcome outcome;
  const FormValues form = form_values();
  {
    const BusyCursor cursor;
    // A run of the agent that is under way sends this same request: the update waits for
    // it to end, and holds the lock so that no run starts meanwhile. The wait may be long.
    // (Named, not a temporary in the co_await: GCC 12 ends such temporaries early.)
    const std::function<void()> say_waiting = [status = outlets_.status_text] {
      if (status) status->setText(Quorbit::tr("Waiting for the background agent's run to end…"));
    };
    std::unique_ptr<RunLock> run_lock = co_await RunLock::take(profile_, *runner_, say_waiting);
    if (gate.stopping()) co_return;
    if (!run_lock) {
      run_alert(failure_alert(
          Quorbit::tr("The background agent's lock file %1 could not be opened, so nothing was "
                      "sent: the agent may be updating at this moment.")
              .arg(QDir::toNativeSeparators(profile_.agent_run_lock_path()))));
      co_return;
    }
    outcome = co_await perform_update(*runner_, profile_, form,
                                      Defaults::standard().string(keys::company), find_ipv6_);
    if (outcome.requested && !gate.stopping() &&
        // The history follows the IPv4 address where the update keeps one, as the agent's does.
        !record_window_update_in_history(profile_, QDateTime::currentDateTime(),
                                         outcome.address.isEmpty() ? outcome.ipv6 : outcome.address,
                                         outcome.reply, outcome.judgement.verdict))
      outcome.not_saved << Quorbit::tr("This update could not be added to the history.");
  }
  // Stopped (the window closes, the app quits): what came back is no verdict.
  if (gate.stopping()) co_return;
  if (outcome.form_refused) {
    run_alert(failure_alert(outcome.alert_text));
    co_return;
  }
  // The update fetched the IPv4 address unless it keeps the AAAA record alone: what it found
  // is the public address now, whatever the launch found.
  const bool fetched = form.family != AddressFamily::IPv6 ||
                       !offers_ipv6(Defaults::standard().string(keys::company).value_or(QString()));
  if (fetched) show_public_address(outcome.address_fetch);
  if (!outcome.not_sent.isEmpty()) {
    // Nothing was compared either: the light says why, not what DNS would show.
    show_light(outlets_.status_dot, Light::Red, outcome.not_sent);
  } else if (outcome.ipv6.isEmpty()) {
    show_light(outlets_.status_dot, outcome.light,
               dns_description(outcome.light, outcome.address, form.hostname));
  } else {
    if (outlets_.real_ipv6) outlets_.real_ipv6->setText(outcome.ipv6);
    const bool a_checked = !outcome.address.isEmpty();
    show_light(outlets_.status_dot, outcome.light,
               dns_records_text({a_checked, outcome.a_record_holds, outcome.address},
                                {true, outcome.aaaa_record_holds, outcome.ipv6}));
  }
  show_update_outcome(outcome);
  show_agent_run();
  QStringList said;
  if (outcome.alert) said << outcome.alert_text;
  said << outcome.not_saved;
  if (!said.isEmpty()) run_alert(failure_alert(said.join(QStringLiteral("\n\n"))));
}

QCoro::Task<> ViewController::daemon(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  DaemonOutcome outcome;
  {
    const BusyCursor cursor;
    outcome = co_await run_daemon_action(*runner_, profile_, bundle_.bundle_path(),
                                         userDesktopDirectory_, outlets_.interval_field->text());
    if (outcome.result != DaemonResult::IntervalNotWhole && !gate.stopping())
      co_await refresh_status();
  }
  if (gate.stopping()) co_return;
  if (const QString alert = daemon_alert_text(outcome); !alert.isEmpty())
    run_alert(failure_alert(alert));
}

QCoro::Task<> ViewController::run_now(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy() || !agent_installed_) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  bool ran = false;
  {
    const BusyCursor cursor;
    ran = co_await run_agent_now(*runner_, profile_);
  }
  if (gate.stopping()) co_return;
  show_agent_run();
  if (!ran && outlets_.agent_run_text)
    outlets_.agent_run_text->setText(
        Quorbit::tr("The agent did not run. Install it again if this "
                    "keeps happening."));
  grow_to_fit();
}

void ViewController::notify_changed(QObject*) {
  QCheckBox* check = outlets_.notify_check;
  if (!check) return;
  if (set_notifications_enabled(profile_, check->isChecked())) return;
  check->setChecked(notifications_enabled(profile_));
  run_alert(failure_alert(Quorbit::tr("The setting could not be saved in the agent's folder.")));
}

void ViewController::password_written(const QString& text, bool stored) {
  if (!stored) {
    // A password that silently vanishes at the next start is lost data: say so, once, and
    // never as the app quits, when no one is left to answer.
    if (told_password_unsaved_ || quitting_) return;
    told_password_unsaved_ = true;
    run_alert(failure_alert(
        Quorbit::tr("The password could not be saved in the system's secret store, so it will "
                    "not be kept after Quorbit quits.")));
    return;
  }
  // Typed again while the store was writing: that newer text still needs storing.
  if (outlets_.password_field->text() == text) password_changed_ = false;
}

void ViewController::save_password() {
  quitting_ = true;
  if (!password_changed_) return;
  // After any write still under way, which would otherwise land after this one.
  password_writer_->write(outlets_.password_field->text());
  QCoro::waitFor(password_writer_->settled());
}
