// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The account form's geometry as the window is used: every row the form shows gets room of
// its own, and every note under a field shows all of its lines, whichever rows came and went
// before.
#include <QFormLayout>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <memory>

#include "alert_recorder.h"
#include "platform/defaults.h"
#include "platform/secure_store.h"
#include "probe/address_sources.h"
#include "probe/status_probes.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

// What the address program prints when one source alone answered: the address note says so.
const QString kOneSource =
    "answer\t1\tno-answer\t40\t22\t\nanswer\t2\ttimed-out\t4500\t\t\n"
    "answer\t3\tusable\t48\t0\t203.0.113.7\ntrusted\t203.0.113.7\t1\n";
const QString kTwoSources = "trusted\t203.0.113.7\t2\n";

// NoIp's update line is answered as the service answers a good update, and IPv6 reaches out;
// the reply is what the window shows under the record light, over two lines or three.
class NoIpRunner : public ScriptedRunner {
 protected:
  QCoro::Task<RunResult> execute(QString line, std::chrono::milliseconds deadline) override {
    if (line.contains("dynupdate.no-ip.com")) outputs.insert(line, "good 203.0.113.7\n");
    if (line.startsWith("curl -6 ")) outputs.insert(line, "2001:db8:0:1:a1b2:c3d4:e5f6:789\n");
    co_return co_await ScriptedRunner::execute(line, deadline);
  }
};

// What the user does to the window between launch and the check.
using Step = std::function<void(ViewController&, NoIpRunner&)>;

void choose(QComboBox* selector, const QString& title) {
  const int index = selector->findText(title);
  QVERIFY2(index >= 0, qPrintable(title));
  selector->setCurrentIndex(index);
  emit selector->activated(index);
}

// Lets the posted layout requests run, as the event loop does between two user actions; a
// layout that changes a widget's size asks for another round.
void settle() {
  for (int round = 0; round < 10; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

QString describe(const QWidget* widget) {
  const QRect r = widget->geometry();
  return QString("%1 y=%2 h=%3 w=%4")
      .arg(widget->objectName())
      .arg(r.y())
      .arg(r.height())
      .arg(r.width());
}

// Checks the form as it is on screen now. `step` names the moment, for the message.
void check_form(const ViewController& controller, const QString& step) {
  const QWidget* window = controller.view();
  const auto* form = window->findChild<QFormLayout*>("account_form");
  QVERIFY(form);
  QStringList rows;
  QList<QRect> extents;  // one per row the form shows, top to bottom
  for (int row = 0; row < form->rowCount(); ++row) {
    QRect extent;
    QStringList parts;
    for (const auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole}) {
      const QLayoutItem* item = form->itemAt(row, role);
      const QWidget* widget = item ? item->widget() : nullptr;
      if (!widget || !widget->isVisible()) continue;
      parts << describe(widget);
      extent |= QRect(0, widget->y(), 1, std::max(widget->height(), 0));
      // A row squeezed to nothing, or below what its text or field needs, cannot be read
      // or used whole.
      QVERIFY2(widget->height() > 0, qPrintable(step + ": " + describe(widget) + " has no height"));
      QVERIFY2(widget->height() >= item->minimumSize().height(),
               qPrintable(QString("%1: %2 squeezed, needs %3")
                              .arg(step, describe(widget))
                              .arg(item->minimumSize().height())));
      if (const auto* note = qobject_cast<const QLabel*>(widget); note && note->wordWrap()) {
        const int needed = note->heightForWidth(note->width());
        QVERIFY2(note->height() >= needed,
                 qPrintable(
                     QString("%1: %2 cut short, needs %3").arg(step, describe(note)).arg(needed)));
      }
    }
    if (parts.isEmpty()) continue;
    rows << parts.join(", ");
    extents << extent;
  }
  // The line under the form closes it; nothing of the form may reach into it.
  const QWidget* separator = window->findChild<QWidget*>("separator");
  extents << QRect(0, separator->y(), 1, std::max(separator->height(), 1));
  rows << describe(separator);
  for (qsizetype i = 0; i + 1 < extents.size(); ++i)
    QVERIFY2(extents[i].bottom() < extents[i + 1].top(),
             qPrintable(QString("%1: row \"%2\" overlaps \"%3\"\n  %4")
                            .arg(step, rows[i], rows[i + 1], rows.join("\n  "))));
}

}  // namespace

Q_DECLARE_METATYPE(Step)

class FormLayoutTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void rows_keep_their_room_data();
  void rows_keep_their_room();
  void window_shrinks_when_a_row_goes_data();
  void window_shrinks_when_a_row_goes();
  void height_follows_the_content();

 private:
  // A window launched on `company` with `family` chosen, the fetch printing `fetch`, shown
  // and settled.
  std::unique_ptr<ViewController> launch(const QString& company, const QString& family,
                                         const QString& fetch, NoIpRunner** runner = nullptr);

  MemorySecureStore store_;
  LocalAddresses real_interfaces_;
};

void FormLayoutTests::initTestCase() {
  set_secure_store(&store_);
  // A line of its own: no note on shared addresses unless the fetch says so.
  real_interfaces_ = replace_local_addresses([] { return QStringList{"192.168.1.5"}; });
}

// The window starts on an IPv6 provider; the user shows both addresses, picks the addresses
// of the row, presses Update, switches to the provider of the row and back. The notes are those
// that came up at launch: the password one when the secret store cannot be read, the address one
// when a single source confirmed the address.
void FormLayoutTests::rows_keep_their_room_data() {
  QTest::addColumn<QString>("company");
  QTest::addColumn<QString>("family");
  QTest::addColumn<bool>("password_note");
  QTest::addColumn<bool>("address_note");
  const char* const companies[] = {
      "ChangeIP", "CloudFlare", "DNSMadeEasy",        "DuckDNS", "Dyn",   "EasyDNS",
      "FreeDNS",  "Google",     "Hurricane Electric", "NoIp",    "Strato"};
  for (const char* company : companies)
    for (const char* family : {"IPv4", "IPv6", "IPv4 + IPv6"})
      for (const bool password : {false, true})
        for (const bool address : {false, true})
          QTest::addRow("%s, %s%s%s", company, family, password ? ", password note" : "",
                        address ? ", address note" : "")
              << company << family << password << address;
}

void FormLayoutTests::rows_keep_their_room() {
  QFETCH(QString, company);
  QFETCH(QString, family);
  QFETCH(bool, password_note);
  QFETCH(bool, address_note);
  Defaults& defaults = Defaults::standard();
  defaults.set_string(keys::company, "NoIp");
  defaults.set_string(keys::hostname, "home.ddns.example");
  defaults.set_string(keys::login, "me@mail.example");
  defaults.set_string(keys::address_family, "IPv4");
  store_.items.insert(keys::password, "s3cret");
  store_.available = !password_note;
  const auto restore = qScopeGuard([this] { store_.available = true; });
  auto runner = std::make_unique<NoIpRunner>();
  runner->outputs.insert(public_address_fetch_line(), address_note ? kOneSource : kTwoSources);
  AlertRecorder alerts;
  ViewController controller(std::move(runner));
  controller.set_ipv6_finder([] { return std::optional<QString>("2001:db8:0:1::5"); });
  const auto& ui = controller.outlets();

  controller.viewDidLoad();
  controller.view()->show();
  QVERIFY(QTest::qWaitForWindowExposed(controller.view()));
  QCoro::waitFor(controller.viewDidAppear());
  settle();
  QCOMPARE(ui.password_note->isVisible(), password_note);
  QCOMPARE(ui.address_note->isVisible(), address_note);
  check_form(controller, "launched");
  if (QTest::currentTestFailed()) return;

  choose(ui.address_family_selector, "IPv4 + IPv6");
  QCoro::waitFor(controller.check_status());
  settle();
  check_form(controller, "both addresses shown");
  if (QTest::currentTestFailed()) return;

  choose(ui.address_family_selector, family);
  settle();
  check_form(controller, family + " chosen");
  if (QTest::currentTestFailed()) return;

  QCoro::waitFor(controller.update());
  settle();
  if (!password_note)
    QVERIFY(ui.status_text->text().endsWith(
        QString("(the provider replied \u201cgood 203.0.113.7\u201d)")));
  check_form(controller, "updated");
  if (QTest::currentTestFailed()) return;

  choose(ui.company_selector, company);
  settle();
  check_form(controller, company + " chosen");
  if (QTest::currentTestFailed()) return;

  choose(ui.company_selector, "NoIp");
  settle();
  check_form(controller, "NoIp chosen again");
  if (QTest::currentTestFailed()) return;

  // Narrower, a note takes more lines.
  choose(ui.company_selector, company);
  QWidget* window = controller.view();
  window->resize(window->minimumSizeHint().width(), window->height());
  settle();
  check_form(controller, "window narrowed");
}

std::unique_ptr<ViewController> FormLayoutTests::launch(const QString& company,
                                                        const QString& family, const QString& fetch,
                                                        NoIpRunner** runner_out) {
  Defaults& defaults = Defaults::standard();
  defaults.set_string(keys::company, company);
  defaults.set_string(keys::hostname, "home.ddns.example");
  defaults.set_string(keys::login, "me@mail.example");
  defaults.set_string(keys::address_family, family);
  store_.items.insert(keys::password, "s3cret");
  auto runner = std::make_unique<NoIpRunner>();
  runner->outputs.insert(public_address_fetch_line(), fetch);
  if (runner_out) *runner_out = runner.get();
  auto controller = std::make_unique<ViewController>(std::move(runner));
  controller->set_ipv6_finder([] { return std::optional<QString>("2001:db8:0:1::5"); });
  controller->viewDidLoad();
  controller->view()->show();
  if (!QTest::qWaitForWindowExposed(controller->view())) return nullptr;
  QCoro::waitFor(controller->viewDidAppear());
  settle();
  return controller;
}

// A row or a note that goes away takes its height with it: the window ends as tall as one
// launched straight into the same state, at the same width, with no empty band left above
// the status texts.
void FormLayoutTests::window_shrinks_when_a_row_goes_data() {
  QTest::addColumn<QString>("company");  // launched on
  QTest::addColumn<QString>("family");
  QTest::addColumn<QString>("fetch");
  QTest::addColumn<Step>("step");  // what the user does
  QTest::addColumn<QString>("final_company");
  QTest::addColumn<QString>("final_family");
  QTest::addColumn<QString>("final_fetch");
  QTest::addColumn<QString>("gone");  // the row or note that went
  const auto choose_company = [](const QString& company) {
    return Step([company](ViewController& c, NoIpRunner&) {
      choose(c.outlets().company_selector, company);
    });
  };
  QTest::newRow("IPv4 chosen after both")
      << "NoIp"
      << "IPv4 + IPv6" << kTwoSources << Step([](ViewController& c, NoIpRunner&) {
           choose(c.outlets().address_family_selector, "IPv4");
         })
      << "NoIp"
      << "IPv4" << kTwoSources << "real_ipv6";
  QTest::newRow("CloudFlare's note, then NoIp")
      << "CloudFlare"
      << "IPv4" << kTwoSources << choose_company("NoIp") << "NoIp"
      << "IPv4" << kTwoSources << "provider_note";
  QTest::newRow("Google's notes, then DuckDNS")
      << "Google"
      << "IPv4" << kTwoSources << choose_company("DuckDNS") << "DuckDNS"
      << "IPv4" << kTwoSources << "address_family_note";
  QTest::newRow("IPv6 row, then a provider without IPv6")
      << "Strato"
      << "IPv4 + IPv6" << kTwoSources << choose_company("Dyn") << "Dyn"
      << "IPv4 + IPv6" << kTwoSources << "real_ipv6";
  QTest::newRow("address note, then two sources agree")
      << "NoIp"
      << "IPv4" << kOneSource << Step([](ViewController& c, NoIpRunner& runner) {
           runner.outputs.insert(public_address_fetch_line(), kTwoSources);
           QCoro::waitFor(c.check_status());
         })
      << "NoIp"
      << "IPv4" << kTwoSources << "address_note";
}

void FormLayoutTests::window_shrinks_when_a_row_goes() {
  QFETCH(QString, company);
  QFETCH(QString, family);
  QFETCH(QString, fetch);
  QFETCH(Step, step);
  QFETCH(QString, final_company);
  QFETCH(QString, final_family);
  QFETCH(QString, final_fetch);
  QFETCH(QString, gone);
  AlertRecorder alerts;
  constexpr int kWidth = 600;

  int after_step = 0;
  {
    NoIpRunner* runner = nullptr;
    const auto used = launch(company, family, fetch, &runner);
    QVERIFY(used);
    QWidget* row = used->view()->findChild<QWidget*>(gone);
    QVERIFY(row);
    QVERIFY2(row->isVisible(), qPrintable(gone + " not shown at launch"));
    used->view()->resize(kWidth, used->view()->height());
    settle();
    step(*used, *runner);
    settle();
    QVERIFY2(!row->isVisible(), qPrintable(gone + " still shown"));
    check_form(*used, "after the step");
    after_step = used->view()->height();
  }
  const auto fresh = launch(final_company, final_family, final_fetch);
  QVERIFY(fresh);
  fresh->view()->resize(kWidth, fresh->view()->height());
  settle();
  QCOMPARE(fresh->view()->findChild<QWidget*>(gone)->isVisible(), false);
  QCOMPARE(after_step, fresh->view()->height());
}

// The height is the content's: a window dragged taller keeps the height its rows need, so
// no empty band opens above the status texts; a row that comes still gets its room.
void FormLayoutTests::height_follows_the_content() {
  AlertRecorder alerts;
  const auto controller = launch("NoIp", "IPv4", kTwoSources);
  QVERIFY(controller);
  QWidget* window = controller->view();
  const int fitted = window->height();
  window->resize(window->width(), fitted + 150);
  settle();
  QCOMPARE(window->height(), fitted);
  choose(controller->outlets().address_family_selector, "IPv4 + IPv6");
  settle();
  QVERIFY2(window->height() > fitted, qPrintable(QString::number(window->height())));
  check_form(*controller, "IPv6 row shown");
  choose(controller->outlets().address_family_selector, "IPv4");
  settle();
  QCOMPARE(window->height(), fitted);
}

QTEST_MAIN(FormLayoutTests)
#include "form_layout_tests.moc"
