// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/tools.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "exec/shell_quote.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "probe/router_address.h"
#include "ui/action_gate.h"
#include "ui/alerts.h"
#include "ui/busy_cursor.h"
#include "ui/localize_widgets.h"
#include "ui/settings_binder.h"
#include "ui/status_texts.h"
#include "ui_Tools.h"

namespace {

// Runs the network tools window: its buttons start shell commands under the shared ActionGate, and
// the output streams into one text view. A hostname lookup first pings the name once, then runs
// the chosen tool, both through run_command. The address lookup asks the router, then runs the
// address program, whose tab-separated lines become sentences. Both kinds share runner_, whose
// pieces arrive in receive, where reading_sources_ decides between raw text and parsed lines.
// Widgets are held in QPointers because the view deletes itself on close.
QFont output_font() {
  const QString preferred = HostProfile::fixed_font_family();
  if (QFontDatabase::families().contains(preferred)) return QFont(preferred, 12);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(12);
  return fixed;
}

// One line of the address program in words; "" for a line it does not print.
QString source_event_text(const QString& line, const QList<AddressSource>& sources) {
  const QStringList fields = line.split('\t');
  // Source numbers in the lines start at 1: with three sources, "2" gives sources[1]. Text that is
  // no number converts to 0 and, like "4" here, falls outside the range, so it is shown as it
  // came.
  const auto label = [&](const QString& number) {
    const int index = number.toInt();
    return index >= 1 && index <= sources.size() ? sources[index - 1].label() : number;
  };
  if (fields.value(0) == QLatin1String("asking") && fields.size() == 2)
    return Quorbit::tr("%1: asking…").arg(label(fields[1]));
  if (const std::optional<SourceAnswer> answer = read_answer_line(line)) {
    const QString source = label(QString::number(answer->source));
    const QString time = QString::number(answer->milliseconds);
    switch (answer->verdict) {
      case AnswerVerdict::Usable:
        return Quorbit::tr("%1: %2 (%3 ms)").arg(source, answer->text, time);
      case AnswerVerdict::Shared:
        return Quorbit::tr("%1: %2 is a shared address (carrier-grade NAT), passed over (%3 ms)")
            .arg(source, answer->text, time);
      case AnswerVerdict::Private:
        return Quorbit::tr("%1: %2 is a private address, passed over (%3 ms)")
            .arg(source, answer->text, time);
      case AnswerVerdict::Reserved:
        return Quorbit::tr("%1: %2 is not a public address, passed over (%3 ms)")
            .arg(source, answer->text, time);
      case AnswerVerdict::NotAnAddress:
        // The answer can be any text and may contain something like %3. An arg call with several
        // strings fills the markers in one pass, so such text stays as it is; chained arg calls
        // would replace it.
        return Quorbit::tr(
                   "%1: the answer \u201c%2\u201d is not one IPv4 address, passed over "
                   "(%3 ms)")
            .arg(source, answer->text, time);
      case AnswerVerdict::NoAnswer:
        // A missing exit status counts as 0, so the dereference below is reached only when there
        // is a nonzero value.
        if (answer->exit_status.value_or(0) != 0)
          return Quorbit::tr("%1: failed with exit status %2, passed over (%3 ms)")
              .arg(source, QString::number(*answer->exit_status), time);
        return Quorbit::tr("%1: no answer, passed over (%2 ms)").arg(source, time);
      case AnswerVerdict::TimedOut:
        return Quorbit::tr("%1: no answer within %2 s, passed over")
            .arg(source, QString::number(address_limits::kSourceMilliseconds / 1000));
    }
  }
  // The fields are the word, the address, the number of confirmations and, in the four-field form,
  // "router". So a count of 2 means the router and one source here, but two sources in the
  // three-field form below.
  if (fields.value(0) == QLatin1String("trusted") && fields.size() == 4 &&
      fields[3] == QLatin1String("router")) {
    if (fields[2] == QLatin1String("2"))
      return '\n' + Quorbit::tr("Trusted address: %1, confirmed by the router and one source.")
                        .arg(fields[1]);
    return '\n' + Quorbit::tr("Trusted address: %1, named by the router only.").arg(fields[1]);
  }
  if (fields.value(0) == QLatin1String("trusted") && fields.size() == 3) {
    if (fields[2] == QLatin1String("2"))
      return '\n' + Quorbit::tr("Trusted address: %1, confirmed by two sources.").arg(fields[1]);
    return '\n' + Quorbit::tr("Trusted address: %1, confirmed by one source only.").arg(fields[1]);
  }
  if (line == QLatin1String("untrusted\tdisagree"))
    return '\n' + Quorbit::tr("No address is trusted: the sources disagree.");
  if (line == QLatin1String("untrusted\tnone"))
    return '\n' + Quorbit::tr("No address is trusted: no source gave a usable answer.");
  return {};
}

// One of the router's answers in words, like a source's.
QString router_answer_text(const RouterAnswer& answer, const QString& gateway) {
  const bool natpmp = answer.protocol == RouterAnswer::Protocol::NatPmp;
  const QString source = natpmp ? Quorbit::tr("The router %1 by NAT-PMP").arg(gateway)
                                : Quorbit::tr("The router %1 by UPnP").arg(gateway);
  const QString time = QString::number(answer.milliseconds);
  switch (answer.verdict) {
    case AnswerVerdict::Usable:
      return Quorbit::tr("%1: %2 (%3 ms)").arg(source, answer.text, time);
    case AnswerVerdict::Shared:
      return Quorbit::tr("%1: %2 is a shared address (carrier-grade NAT), passed over (%3 ms)")
          .arg(source, answer.text, time);
    case AnswerVerdict::Private:
      return Quorbit::tr("%1: %2 is a private address, passed over (%3 ms)")
          .arg(source, answer.text, time);
    case AnswerVerdict::Reserved:
      return Quorbit::tr("%1: %2 is not a public address, passed over (%3 ms)")
          .arg(source, answer.text, time);
    case AnswerVerdict::NotAnAddress:
      return Quorbit::tr(
                 "%1: the answer \u201c%2\u201d is not one IPv4 address, passed over "
                 "(%3 ms)")
          .arg(source, answer.text, time);
    case AnswerVerdict::NoAnswer:
      // Refusal is tested first, so a refused question is told as such even if a code is set. A
      // nonzero code is then worded by protocol, and code 0 leaves the plain "no address".
      if (answer.refused)
        return Quorbit::tr("%1: the router does not take such questions (%2 ms)").arg(source, time);
      if (answer.code != 0 && natpmp)
        return Quorbit::tr("%1: no address, result code %2 (%3 ms)")
            .arg(source, QString::number(answer.code), time);
      if (answer.code != 0)
        return Quorbit::tr("%1: no address, error %2 (%3 ms)")
            .arg(source, QString::number(answer.code), time);
      return Quorbit::tr("%1: no address (%2 ms)").arg(source, time);
    case AnswerVerdict::TimedOut:
      return Quorbit::tr("%1: no answer within %2 s, passed over")
          .arg(source, QString::number(router_limits::kWhole.count() / 1000));
  }
  return {};
}

}  // namespace

Tools::Tools(QObject* parent)
    : QObject(parent),
      view_(new QMainWindow),
      runner_([this](const QString& piece) { receive(piece); }) {
  Ui::Tools interface;
  interface.setupUi(static_cast<QMainWindow*>(view_.data()));
  // Closing deletes the window, which clears view_ and the widget pointers, so code that may run
  // later has to test them.
  view_->setAttribute(Qt::WA_DeleteOnClose);
  output_window = interface.output_window;
  show_ip_bt = interface.show_ip_bt;
  ping_bt = interface.ping_bt;
  dig_bt = interface.dig_bt;
  whois_bt = interface.whois_bt;
  sources_bt = interface.sources_bt;
  hostname_field = interface.hostname_field;
  stop_bt = interface.stop_bt;

  connect(show_ip_bt, &QPushButton::clicked, this, [this] { show_ip(); });
  connect(ping_bt, &QPushButton::clicked, this, [this] { ping(); });
  connect(dig_bt, &QPushButton::clicked, this, [this] { dig(); });
  connect(whois_bt, &QPushButton::clicked, this, [this] { whois(); });
  connect(sources_bt, &QPushButton::clicked, this, [this] { address_sources(); });
  connect(interface.close_bt, &QPushButton::clicked, this, &Tools::cancel);
  if (stop_bt) connect(stop_bt, &QPushButton::clicked, this, &Tools::stop);
  new DeferredClose(view_, this);
  connect(&ActionGate::shared(), &ActionGate::busy_changed, this, &Tools::busy_changed);
  // The signal tells of later changes only, so the buttons are set once by hand; another window's
  // action may already be running.
  busy_changed(ActionGate::shared().busy());

  localize_widgets(view_, "Tools");
  bind_settings(view_, Defaults::standard());
  view_did_load();
}

Tools::~Tools() {
  // The gate has to let go of runner_ here, before that member is destroyed. Deleting view_ does
  // nothing if the closed window has already deleted itself.
  ActionGate::shared().runner_gone(runner_);
  delete view_;
}

void Tools::view_did_load() {
  preferred_content_size_ = view_->size();
  output_window->setFont(output_font());
}

void Tools::busy_changed(bool busy) {
  for (QPushButton* button : {show_ip_bt, ping_bt, dig_bt, whois_bt, sources_bt})
    if (button) button->setEnabled(!busy);
  // Stop ends this window's own lookups only.
  if (stop_bt) stop_bt->setEnabled(busy && ActionGate::shared().holder() == this);
}

void Tools::stop() {
  if (ActionGate::shared().holder() == this) ActionGate::shared().stop();
}

// The line is taken by value so that the coroutine owns it while suspended. This object may be
// destroyed during the wait, so alive is tested before finish_output touches any member.
QCoro::Task<RunResult> Tools::run_command(QString line) {
  const QPointer<Tools> alive(this);
  const BusyCursor busy;
  RunResult result = co_await runner_.run(std::move(line), deadlines::lookup);
  if (alive) finish_output();
  co_return result;
}

void Tools::receive(const QString& piece) {
  if (!reading_sources_) return append_output(piece);
  source_line_ += piece;
  qsizetype end;
  // Pieces can break anywhere, so only text up to a line feed is used and the rest waits. After
  // "asking\t1\nask" one sentence is inserted, and "ask" stays in source_line_ until a later piece
  // completes it.
  while ((end = source_line_.indexOf('\n')) >= 0) {
    const QString text = source_event_text(source_line_.left(end), ::address_sources());
    source_line_.remove(0, end + 1);
    if (!text.isEmpty()) insert_at_end(text + '\n');
  }
}

// After a piece "a\r" the view has "a" and the return is held. If "\nb" follows, the return is
// dropped and "\nb" inserted, giving one line break; if "b" follows, "\rb" is inserted. An empty
// piece puts the return back on hold.
void Tools::append_output(QString text) {
  if (held_carriage_return_) {
    held_carriage_return_ = false;
    if (!text.startsWith('\n')) text.prepend('\r');
  }
  if (text.endsWith('\r')) {
    held_carriage_return_ = true;
    text.chop(1);
  }
  insert_at_end(text);
}

void Tools::finish_output() {
  // No further piece will come to decide it, so a held return is written out; left set, it would
  // spill into the next command's output.
  if (!held_carriage_return_) return;
  held_carriage_return_ = false;
  insert_at_end(QStringLiteral("\r"));
}

// Inserts at the end and scrolls there. The view is never rebuilt from its whole text:
// a long output would then cost time in the square of its length.
void Tools::insert_at_end(const QString& text) {
  if (!output_window || text.isEmpty()) return;
  // Inserting through a separate cursor, not the view's own, keeps a selection the user has made
  // from being replaced.
  QTextCursor end(output_window->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  QScrollBar* scroll_bar = output_window->verticalScrollBar();
  scroll_bar->setValue(scroll_bar->maximum());
}

QString Tools::hostname() const { return hostname_field ? hostname_field->text() : QString(); }

void Tools::show_unresolvable_host_alert() {
  run_alert(failure_alert(Quorbit::tr(
      "The hostname could not be resolved. Please make sure that you input the correct address.")));
}

QCoro::Task<bool> Tools::check_hostname() {
  const QString host = hostname();
  if (host.isEmpty()) {
    run_alert(failure_alert(Quorbit::tr("Type a hostname first.")));
    co_return false;
  }
  // A one-packet ping reports on standard output whenever the name resolves, even without
  // an answer; the echo leaves a lone line feed when it does not.
  const RunResult check =
      co_await run_command("test=$( ping -c 1 -- " + shell_quote(host) + " ); echo \"$test\"");
  if (check.end == RunEnd::Stopped || ActionGate::shared().stopping()) co_return false;
  // The shell's $( ) strips trailing line feeds and echo adds one back, so exactly one line feed
  // means ping printed nothing on standard output. The result is still true, so the caller goes on
  // after the alert.
  if (check.output == QStringLiteral("\n")) {
    show_unresolvable_host_alert();
    co_return true;
  }
  // The check's own ping report was streamed into the view, so it is cleared before the tool's
  // output.
  if (output_window) output_window->clear();
  co_return true;
}

// One lookup under the gate: the check, then the tool on the hostname as typed.
QCoro::Task<> Tools::look_up(QString command, bool with_header) {
  if (ActionGate::shared().busy()) co_return;
  // The hold lives until the coroutine returns, so the gate stays taken across both the check and
  // the tool, with no gap in which another action could start.
  const ActionGate::Hold hold(ActionGate::shared(), this, runner_);
  if (!co_await check_hostname()) co_return;
  const QString host = hostname();
  if (with_header) append_output(Quorbit::tr("The IP address of %1 is:").arg(host) + "\n\n");
  co_await run_command(command + ' ' + shell_quote(host));
}

// Each tool is told where the name begins, so a typed name that begins with "-" (or, for
// dig, "+" or "@") is looked up and never read as an option: dig names the question with
// -q (dig(1): "useful to distinguish the name from other arguments"); ping (iputils, and
// BSD's on macOS) reads its options with getopt(3), which ends them at "--"; whois(1):
// what is not for the client "must follow the -- separator".
QCoro::Task<> Tools::show_ip() { return look_up(QStringLiteral("dig +short -q"), true); }

QCoro::Task<> Tools::ping() { return look_up(QStringLiteral("ping -c 2 --"), false); }

QCoro::Task<> Tools::dig() { return look_up(QStringLiteral("dig -q"), false); }

QCoro::Task<> Tools::whois() { return look_up(QStringLiteral("whois --"), false); }

QCoro::Task<> Tools::address_sources() {
  if (ActionGate::shared().busy()) co_return;
  const ActionGate::Hold hold(ActionGate::shared(), this, runner_);
  if (output_window) output_window->clear();
  // A stopped earlier run may have left half a line here, which would be glued to the first new
  // one.
  source_line_.clear();
  RunResult fetch;
  RouterReport router;
  {
    const BusyCursor busy;
    // The router first: its address decides how many of the others are asked. A close
    // meanwhile waits for the action (DeferredClose); a stop ends it here.
    router = co_await ask_router();
    if (ActionGate::shared().stopping()) co_return;
    if (router.gateway.isEmpty())
      insert_at_end(Quorbit::tr("No default gateway: there is no router to ask.") + '\n');
    for (const RouterAnswer& answer : router.answers)
      insert_at_end(router_answer_text(answer, router.gateway) + '\n');
    reading_sources_ = true;
    fetch = co_await runner_.run(public_address_fetch_line(router.address()),
                                 address_limits::kDeadline);
  }
  // Cleared before the stop test: left set after a stop, it would make receive parse the next
  // lookup's output as source lines and drop what it does not recognise.
  reading_sources_ = false;
  if (ActionGate::shared().stopping()) co_return;
  if (fetch.end == RunEnd::TimedOut)
    insert_at_end(Quorbit::tr("The address sources did not finish in time.") + '\n');
  const std::optional<AnswerVerdict> external = router.external();
  // The two carrier-grade NAT texts exclude each other, the router's own address coming first. The
  // Private test below is separate and can add its text after the one for the local interface.
  if (external == AnswerVerdict::Shared)
    insert_at_end('\n' + router_shared_text(router.external_address()) + '\n');
  else if (local_interface_shared())
    insert_at_end('\n' + shared_line_text() + '\n');
  if (external == AnswerVerdict::Private)
    insert_at_end('\n' + router_private_text(router.external_address()) + '\n');
}

void Tools::cancel() {
  if (view_) view_->close();
}
