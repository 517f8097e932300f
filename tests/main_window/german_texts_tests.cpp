// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window in German, provider by provider: every text of every widget and every
// alert, through the launch, the agent button's states, the update's outcomes and the
// agent button's own alert. Any English left shows as words that no German text of the
// table accounts for.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <QXmlStreamReader>
#include <algorithm>

#include "agent/agent_lines.h"
#include "alert_recorder.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "providers/provider.h"
#include "providers/reply_table.h"
#include "providers/update_command.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

const QString kHost = QStringLiteral("home.example.org");
const QString kLogin = QStringLiteral("alice");
const QString kPassword = QStringLiteral("pw");
const QString kOptional = QStringLiteral("example.org");
const QString kAddress = QStringLiteral("203.0.113.7");

// Names that read the same in both languages, the placeholder (which speaks the window's
// language without the table) and the values the test itself types.
const QStringList kSameInBothLanguages = {
    "Bitte wählen", "Quorbit", "IPv4", "IPv6",    "Token",   "ChangeIP", "CloudFlare",
    "DNSMadeEasy",  "DuckDNS", "Dyn",  "EasyDNS", "FreeDNS", "Google",   "Hurricane Electric",
    "NoIp",         "Strato",  kHost,  kLogin,    kPassword, kOptional,  kAddress};

// The German table as the translators wrote it, each text a pattern in which a placeholder
// stands for the text filled in. A placeholder at either end matches nothing, so that it
// cannot swallow the text beside it; what is filled in there is checked on its own.
QList<QRegularExpression> german_texts() {
  QFile table(QStringLiteral(QUORBIT_SOURCE_DIR "/Resources/translations/quorbit_de.ts"));
  if (!table.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&table);
  // A text that counts something holds one <numerusform> per plural form in its
  // <translation>; each form is a translation of its own. (Read as one element's text, the
  // first of them stopped the reader, and every entry after it went unseen.)
  QStringList translations;
  QString text;
  bool in_translation = false;
  bool plural = false;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        if (xml.name() == u"translation") {
          in_translation = true;
          plural = false;
        } else if (xml.name() == u"numerusform") {
          plural = true;
        }
        text.clear();
        break;
      case QXmlStreamReader::Characters:
        if (in_translation) text += xml.text();
        break;
      case QXmlStreamReader::EndElement:
        if (xml.name() == u"numerusform") {
          translations << text;
        } else if (xml.name() == u"translation") {
          if (!plural) translations << text;
          in_translation = false;
        }
        break;
      default:
        break;
    }
  }
  if (xml.hasError()) return {};
  static const QRegularExpression placeholder(QStringLiteral("%L?\\d"));
  std::sort(translations.begin(), translations.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QList<QRegularExpression> patterns;
  for (const QString& translation : translations) {
    QStringList literals = translation.split(placeholder);
    while (!literals.isEmpty() && literals.first().trimmed().isEmpty()) literals.removeFirst();
    while (!literals.isEmpty() && literals.last().trimmed().isEmpty()) literals.removeLast();
    if (literals.isEmpty()) continue;
    QStringList escaped;
    for (const QString& literal : literals) escaped << QRegularExpression::escape(literal);
    patterns << QRegularExpression(escaped.join(QStringLiteral("[^\\n]*?")));
  }
  return patterns;
}

// Where a text was seen, for the failure message, and the text.
struct Seen {
  QString where;
  QString text;
};

void add(QList<Seen>& seen, const QString& where, const QString& text) {
  if (!text.isEmpty()) seen << Seen{where, text};
}

// Every text the window holds: titles, labels, buttons, placeholders, field contents,
// pop-up items, menus and actions, tool tips and what a screen reader is told.
QList<Seen> window_texts(QWidget* window) {
  QList<Seen> seen;
  add(seen, QStringLiteral("window title"), window->windowTitle());
  QList<QWidget*> widgets{window};
  widgets += window->findChildren<QWidget*>();
  for (QWidget* widget : widgets) {
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    add(seen, name + " tool tip", widget->toolTip());
    add(seen, name + " accessible name", widget->accessibleName());
    add(seen, name + " accessible description", widget->accessibleDescription());
    add(seen, name + " status tip", widget->statusTip());
    add(seen, name + " what's this", widget->whatsThis());
    if (auto* label = qobject_cast<QLabel*>(widget)) add(seen, name, label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(seen, name, button->text());
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
      add(seen, name, field->text());
      add(seen, name + " placeholder", field->placeholderText());
    }
    if (auto* selector = qobject_cast<QComboBox*>(widget))
      for (int item = 0; item < selector->count(); ++item)
        add(seen, name + " item", selector->itemText(item));
    if (auto* menu = qobject_cast<QMenu*>(widget)) add(seen, name + " title", menu->title());
    if (auto* list = qobject_cast<QTreeView*>(widget); list && list->model()) {
      const QAbstractItemModel* model = list->model();
      for (int column = 0; column < model->columnCount(); ++column) {
        add(seen, name + " heading", model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model->rowCount(); ++row)
          add(seen, name + " cell", model->index(row, column).data().toString());
      }
    }
    for (QAction* action : widget->actions()) {
      add(seen, action->objectName() + " action", action->text());
      add(seen, action->objectName() + " action tool tip", action->toolTip());
      add(seen, action->objectName() + " action status tip", action->statusTip());
    }
  }
  return seen;
}

QList<Seen> alert_texts(const QList<Alert>& alerts) {
  QList<Seen> seen;
  for (const Alert& alert : alerts) {
    add(seen, QStringLiteral("alert message"), alert.message);
    add(seen, QStringLiteral("alert text"), alert.informative);
    for (const QString& button : alert.buttons) add(seen, QStringLiteral("alert button"), button);
  }
  return seen;
}

}  // namespace

class GermanTextsTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void cleanupTestCase() { remove_translations(); }
  void the_check_sees_english_data();
  void the_check_sees_english();
  void every_text_is_german_data();
  void every_text_is_german();

 private:
  // The English words of `text`: what is left once the table's German texts and the names
  // that read the same in both languages are taken out.
  QStringList english_in(const QString& text);
  // Each text seen with its English words, one line each.
  QStringList english_seen(const QList<Seen>& seen, const QString& step);

  MemorySecureStore store_;
  QList<QRegularExpression> german_;
  QHash<QString, QStringList> checked_;
};

void GermanTextsTests::initTestCase() {
  set_secure_store(&store_);
  // As with LANG=de_DE.UTF-8: the app's table for the system's language, and Qt's own
  // texts (the placeholder's language, dates and times) in German too.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  german_ = german_texts();
  QVERIFY(german_.size() > 100);
  QVERIFY(install_translations(QLocale(QLocale::German, QLocale::Germany)));
}

QStringList GermanTextsTests::english_in(const QString& text) {
  if (const auto known = checked_.constFind(text); known != checked_.constEnd()) return *known;
  // A mark in place of what was taken out keeps the words on either side apart.
  QString rest = text;
  for (const QRegularExpression& german : german_) rest.replace(german, QStringLiteral("\x1f"));
  QStringList names = kSameInBothLanguages;
  // The providers' hosts, which the alerts name.
  for (const Provider& provider : providers())
    if (provider.api == Api::None) names << QString::fromUtf8(provider.host);
  names << QStringLiteral("other.example");
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& name : names) rest.replace(name, QStringLiteral("\x1f"));
  static const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]{2,}"));
  QStringList words;
  for (const QRegularExpressionMatch& match : word.globalMatch(rest)) words << match.captured();
  checked_.insert(text, words);
  return words;
}

QStringList GermanTextsTests::english_seen(const QList<Seen>& seen, const QString& step) {
  QStringList found;
  for (const Seen& each : seen)
    if (const QStringList words = english_in(each.text); !words.isEmpty())
      found << QStringLiteral("%1, %2: \"%3\" (%4)")
                   .arg(step, each.where, each.text, words.join(QStringLiteral(", ")));
  return found;
}

// The check itself: English, whole or in part, is seen; German with names and values is not.
void GermanTextsTests::the_check_sees_english_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("english");
  QTest::newRow("German label") << "Benutzername" << QStringList();
  QTest::newRow("English label") << "Username" << QStringList{"Username"};
  QTest::newRow("same in both") << "Hostname" << QStringList();
  QTest::newRow("German with a name filled in")
      << "Hurricane Electric hat „badauth“ geantwortet. Der Anbieter hat den Anmeldenamen oder "
         "das Passwort abgelehnt. Bitte prüfen Sie beides."
      << QStringList();
  QTest::newRow("English sentence after a German one")
      << "Benutzername Please check the hostname."
      << QStringList{"Please", "check", "the", "hostname"};
  QTest::newRow("English around a filled-in value")
      << "Updated at 10:15: 203.0.113.7" << QStringList{"Updated", "at"};
}

void GermanTextsTests::the_check_sees_english() {
  QFETCH(QString, text);
  QTEST(english_in(text), "english");
}

void GermanTextsTests::every_text_is_german_data() {
  QTest::addColumn<QString>("company");
  for (const Provider& provider : providers())
    QTest::newRow(provider.identifier) << QString::fromUtf8(provider.identifier);
  QTest::newRow("no provider chosen") << "Bitte wählen";
}

void GermanTextsTests::every_text_is_german() {
  QFETCH(QString, company);
  Defaults& defaults = Defaults::standard();
  defaults.set_string(keys::company, company);
  defaults.set_string(keys::hostname, kHost);
  defaults.set_string(keys::login, kLogin);
  defaults.set_string(keys::optional, kOptional);
  defaults.set_string(keys::interval, QStringLiteral("60"));
  defaults.remove(keys::address_family);
  store_.items.insert(keys::password, kPassword);
  // The first read fails, so the note under the password speaks too.
  store_.available = false;

  const QString agent_check = agent_check_line(HostProfile::current());
  auto owned = std::make_unique<ScriptedRunner>();
  ScriptedRunner* runner = owned.get();
  runner->outputs.insert(public_address_fetch_line(), test_env::trusted_fetch(kAddress));
  runner->outputs.insert(dns_check_line(kHost), "198.51.100.1\n");
  AlertRecorder alerts;
  ViewController controller(std::move(owned));
  controller.set_ipv6_finder([] { return std::nullopt; });
  const auto& ui = controller.outlets();
  QStringList english;
  const auto walk = [&](const QString& step) {
    english << english_seen(window_texts(controller.view()), step);
    english << english_seen(alert_texts(alerts.shown), step);
    alerts.shown.clear();
  };

  controller.viewDidLoad();
  walk(QStringLiteral("before the launch work"));
  QCoro::waitFor(controller.viewDidAppear());
  walk(QStringLiteral("password unread, agent not installed"));
  store_.available = true;
  ui.password_field->setText(kPassword);
  emit ui.password_field->textEdited(kPassword);

  runner->outputs.insert(agent_check, "1 timers listed.\nde.velmora.quorbit.timer\n");
  QCoro::waitFor(controller.check_status());
  walk(QStringLiteral("agent installed"));
  runner->outputs.insert(agent_check, QString());
  QCoro::waitFor(controller.check_status());
  walk(QStringLiteral("agent not installed"));

  // The agent button's own alert.
  ui.interval_field->setText(QStringLiteral("1.5"));
  QCoro::waitFor(controller.daemon());
  walk(QStringLiteral("interval not a number"));
  ui.interval_field->setText(QStringLiteral("60"));

  ui.password_field->clear();
  QCoro::waitFor(controller.update());
  walk(QStringLiteral("no password"));
  ui.password_field->setText(kPassword);

  // Every reply the provider's table knows, one that it does not, and none at all with
  // each reason curl gives.
  if (const std::optional<QStringList> requests =
          update_requests(company, kHost, kLogin, kPassword, kOptional, AddressFamily::IPv4)) {
    struct Reply {
      QString text;
      int curl_exit;
    };
    QList<Reply> replies;
    for (const ReplyWord& word : reply_words(company))
      replies << Reply{QString::fromUtf8(word.word), 0};
    replies << Reply{QStringLiteral("<html>Welcome</html>"), 0};
    for (const int curl_exit : {0, 6, 7, 28, 35, 60}) replies << Reply{QString(), curl_exit};
    for (const Reply& reply : replies) {
      for (const QString& request : *requests) {
        runner->outputs.insert(request, reply.text);
        runner->exit_codes.insert(request, reply.curl_exit);
      }
      QCoro::waitFor(controller.update());
      walk(QStringLiteral("reply \"%1\", curl %2").arg(reply.text).arg(reply.curl_exit));
    }
  }
  if (company == QLatin1String("CloudFlare")) {
    // The API does not answer, then the hostname lies outside the root domain.
    QCoro::waitFor(controller.update());
    walk(QStringLiteral("Cloudflare's API silent"));
    ui.optional_field->setText(QStringLiteral("other.example"));
    QCoro::waitFor(controller.update());
    walk(QStringLiteral("hostname outside the root domain"));
    ui.optional_field->setText(kOptional);
  }
  if (offers_ipv6(company)) {
    // No stable IPv6 address on this machine.
    defaults.set_string(keys::address_family, QStringLiteral("IPv6"));
    controller.layout_for_company(company);
    QCoro::waitFor(controller.update());
    walk(QStringLiteral("IPv6 without a stable address"));
    defaults.remove(keys::address_family);
  }

  // Each on a line of its own: the failure message alone would be cut short.
  for (const QString& line : english) qWarning().noquote() << line;
  QVERIFY2(english.isEmpty(),
           qPrintable(QStringLiteral("%1 texts hold English").arg(english.size())));
}

QTEST_MAIN(GermanTextsTests)
#include "german_texts_tests.moc"
