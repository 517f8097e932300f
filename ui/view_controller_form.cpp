// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The account form: its fields and labels for the chosen provider, the provider's notes,
// and the address families it offers.

#include <QLocale>

#include "platform/defaults.h"
#include "platform/localized.h"
#include "providers/provider.h"
#include "settings/records.h"
#include "settings/settings_store.h"
#include "ui/form_widgets.h"
#include "ui/record_binder.h"
#include "ui/view_controller.h"
#include "ui/workspace.h"
#include "update/update_messages.h"

namespace {

const QSize kLogoSize(180, 60);

// The names stored are the pop-up's titles, the same in every language.
const QString kIpv4Title = QStringLiteral("IPv4");
const QString kIpv6Title = QStringLiteral("IPv6");
const QString kBothTitle = QStringLiteral("IPv4 + IPv6");
// The IPv6 source pop-up's data for a device behind this machine (its title is translated).
const QString kPrefixWord = QStringLiteral("prefix");

}  // namespace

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
    if (const std::optional<QString> optional = record_value(keys::optional))
      outlets_.optional_field->setText(*optional);
    else
      Defaults::standard().set_string(record_key(selected_record(), keys::optional), QString());
  } else {
    outlets_.optional_field->setText(Quorbit::tr("Not available"));
  }
  name_after_label(outlets_.login_field, outlets_.login_lable);
  name_after_label(outlets_.password_field, outlets_.password_lable);
  name_after_label(outlets_.optional_field, outlets_.optional_lable);
  show_provider_note(company);
  show_address_families(company);
}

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
  const qsizetype shown =
      selector->findText(record_value(keys::address_family).value_or(kIpv4Title), Qt::MatchExactly);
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
  if (outlets_.ipv6_source_lable) outlets_.ipv6_source_lable->setVisible(shown);
  if (outlets_.ipv6_source_selector) outlets_.ipv6_source_selector->setVisible(shown);
  // The identifier only for a device behind this machine.
  const bool device = shown && outlets_.ipv6_source_selector &&
                      outlets_.ipv6_source_selector->currentData().toString() == kPrefixWord;
  if (outlets_.interface_identifier_lable) outlets_.interface_identifier_lable->setVisible(device);
  if (outlets_.interface_identifier_field) outlets_.interface_identifier_field->setVisible(device);
  grow_to_fit();
}

// The form as no provider lays it out: a record without one shows no other's labels.
void ViewController::reset_layout() {
  show_image(outlets_.company_logo, QStringLiteral("AppLogo"), QSize(60, 60));
  outlets_.login_lable->setText(localized_in("MainWindow", QStringLiteral("Username")));
  outlets_.password_lable->setText(localized_in("MainWindow", QStringLiteral("Password")));
  outlets_.optional_lable->setText(localized_in("MainWindow", QStringLiteral("Optional")));
  for (QLineEdit* field : {outlets_.login_field, outlets_.password_field, outlets_.optional_field})
    field->setEnabled(true);
  const Record record = binder_->shown();
  outlets_.login_field->setText(record.username);
  outlets_.optional_field->setText(record.value);
  name_after_label(outlets_.login_field, outlets_.login_lable);
  name_after_label(outlets_.password_field, outlets_.password_lable);
  name_after_label(outlets_.optional_field, outlets_.optional_lable);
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

void ViewController::select_company(QObject* sender) {
  outlets_.login_field->setText(binder_->shown().username);
  auto* selector = qobject_cast<QComboBox*>(sender);
  if (!selector) selector = outlets_.company_selector;
  layout_for_company(selector->currentText());
}

void ViewController::create_account(QObject*) {
  const std::optional<QString> company = record_value(keys::company);
  if (!company) return;
  const Provider* provider = find_provider(*company);
  if (provider && provider->form.signup_page)
    open_url(QUrl(QString::fromUtf8(provider->form.signup_page)));
}

FormValues ViewController::form_values() const {
  FormValues form{outlets_.hostname_field->text(), outlets_.login_field->text(),
                  outlets_.password_field->text(), outlets_.optional_field->text(),
                  address_family()};
  if (binder_->shown().ipv6_source == Ipv6Source::PrefixAndIdentifier)
    form.interface_identifier = outlets_.interface_identifier_field->text();
  return form;
}
