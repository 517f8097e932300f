// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window says of the router's own external address: under the public address,
// the shared-address note when the router is behind carrier-grade NAT, and the note on a
// likely second router when it names a private address.
#include <QScopeGuard>
#include <QTest>

#include "platform/defaults.h"
#include "platform/secure_store.h"
#include "probe/router_address.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

// A router at 192.0.2.1 that named `natpmp` and `upnp` ("" for nothing).
RouterReport router_said(const QString& natpmp, const QString& upnp) {
  RouterReport report;
  report.gateway = QStringLiteral("192.0.2.1");
  // The order of this list matters: the protocol below is told only by whether an answer is
  // already stored, so NAT-PMP has to come first.
  for (const QString& text : {natpmp, upnp}) {
    RouterAnswer answer;
    answer.protocol =
        report.answers.isEmpty() ? RouterAnswer::Protocol::NatPmp : RouterAnswer::Protocol::Upnp;
    answer.text = text;
    // An empty text is never judged; it stands for a protocol that stayed silent.
    answer.verdict = text.isEmpty() ? AnswerVerdict::NoAnswer : judge_answer(text);
    report.answers << answer;
  }
  return report;
}

}  // namespace

// Each row of note_data() gives what the router and the fetch say, and note() opens a window on
// them and compares its texts.
class RouterNoteTests : public QObject {
  Q_OBJECT
 public:
  // Qt Test calls initMain before it creates the application object, so the isolation is in place
  // before any test code runs.
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase() { set_secure_store(&store_); }
  void note_data();
  void note();

 private:
  MemorySecureStore store_;
};

// Every row streams its six values in the order of these columns; all are strings, so a swapped
// pair would compile and run with the wrong meaning.
void RouterNoteTests::note_data() {
  QTest::addColumn<QString>("natpmp");
  QTest::addColumn<QString>("upnp");
  QTest::addColumn<QString>("router_argument");  // what the program is given, "" nothing
  QTest::addColumn<QString>("printed");
  QTest::addColumn<QString>("note");
  QTest::addColumn<QString>("light");

  const QString two = "trusted\t203.0.113.7\t2\n";
  // Every row expects this text, alone or as the first line of the tooltip.
  const QString red = "The record does not point at this machine's address";
  const QString shared =
      "The router names 100.64.1.2 as its external address, from the range internet providers "
      "share among their customers (100.64.0.0/10): the router itself is behind carrier-grade "
      "NAT, so this line shares its IPv4 address with other customers. The hostname can point "
      "here, but connections from outside will not arrive.";
  const QString line_shared =
      "This line shares its IPv4 address with other customers of the internet provider "
      "(carrier-grade NAT). The hostname can point here, but connections from outside will "
      "not arrive.";
  QTest::newRow("behind carrier-grade NAT") << "100.64.1.2"
                                            << "100.64.1.2"
                                            << "" << two << shared << red + "\n" + line_shared;
  QTest::newRow("UPnP alone tells the shared address")
      << ""
      << "100.64.1.2"
      << "" << two << shared << red + "\n" + line_shared;
  QTest::newRow("a private external address")
      << "192.168.1.2"
      << "192.168.1.2"
      << "" << two
      << "The router names a private address, 192.168.1.2, as its external address: another "
         "router likely stands between it and the internet, and connections from outside "
         "arrive only if that one passes them on too. (Some providers hand out a private "
         "address and map a public one to it one to one; then they arrive.)"
      << red;
  QTest::newRow("a public external address, confirmed") << "203.0.113.7"
                                                        << "203.0.113.7"
                                                        << "203.0.113.7"
                                                        << "trusted\t203.0.113.7\t2\trouter\n"
                                                        << "" << red;
  // Same router answers as the row before; only the printed count drops from 2 to 1, and that
  // alone brings the note.
  QTest::newRow("the router alone named it")
      << "203.0.113.7"
      << "203.0.113.7"
      << "203.0.113.7"
      << "trusted\t203.0.113.7\t1\trouter\n"
      << "Only one address source confirmed this address; the others did not answer in time or "
         "answered something unusable."
      << red;
  // Either answer alone would bring a note, the shared one or the private one; together they must
  // leave it empty.
  QTest::newRow("NAT-PMP and UPnP disagree: nothing is said") << "100.64.1.2"
                                                              << "192.168.1.2"
                                                              << "" << two << "" << red;
}

void RouterNoteTests::note() {
  QFETCH(QString, natpmp);
  QFETCH(QString, upnp);
  QFETCH(QString, router_argument);
  QFETCH(QString, printed);
  QFETCH(QString, note);
  QFETCH(QString, light);
  const RouterReport report = router_said(natpmp, upnp);
  const RouterQuery none =
      replace_router_query([report]() -> QCoro::Task<RouterReport> { co_return report; });
  // A failed QVERIFY or QCOMPARE returns from the function at once, so the earlier query is put
  // back by a guard, after the controller is destroyed.
  const auto restore = qScopeGuard([none] { replace_router_query(none); });
  Defaults::standard().set_string(keys::hostname, "home.example.org");
  auto runner = std::make_unique<ScriptedRunner>();
  // Taken before the move below, which leaves `runner` null.
  ScriptedRunner& commands = *runner;
  // The program as run with the router's address (set before the call), or without one.
  QString line = public_address_fetch_line();
  if (!router_argument.isEmpty()) {
    QVERIFY(line.endsWith("\naddress_sources"));
    line.chop(QStringLiteral("address_sources").size());
    line += "address_router='" + router_argument + "'\naddress_sources";
  }
  // The output is filed under the exact command text, so the line built here must match what the
  // window runs.
  runner->outputs.insert(line, printed);
  ViewController controller(std::move(runner));
  controller.viewDidLoad();
  // Waits for the whole task, so the texts below are read once it has finished.
  QCoro::waitFor(controller.viewDidAppear());
  const auto& ui = controller.outlets();

  QCOMPARE(commands.ran.value(0), line);
  QCOMPARE(ui.real_ip->text(), QStringLiteral("203.0.113.7"));
  // isHidden() reads the label's own state; isVisible() would also be false whenever a parent is
  // not shown.
  QCOMPARE(ui.address_note->isHidden(), note.isEmpty());
  QCOMPARE(ui.address_note->text(), note);
  QCOMPARE(ui.real_ip->accessibleDescription(), note);
  QCOMPARE(ui.status_dot->toolTip(), light);
}

QTEST_MAIN(RouterNoteTests)
#include "router_note_tests.moc"
