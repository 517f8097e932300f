#include "ui/tools.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include "exec/shell_quote.h"
#include "platform/alerts.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "ui/action_gate.h"
#include "ui/busy_cursor.h"
#include "ui/localize_widgets.h"
#include "ui/settings_binder.h"
#include "ui_Tools.h"

namespace {

QFont output_font() {
  const QString preferred = HostProfile::fixed_font_family();
  if (QFontDatabase::families().contains(preferred)) return QFont(preferred, 12);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(12);
  return fixed;
}

}  // namespace

Tools::Tools(QObject* parent)
    : QObject(parent),
      view_(new QMainWindow),
      runner_([this](const QString& piece) { append_output(piece); }) {
  Ui::Tools interface;
  interface.setupUi(static_cast<QMainWindow*>(view_.data()));
  view_->setAttribute(Qt::WA_DeleteOnClose);
  output_window = interface.output_window;
  show_ip_bt = interface.show_ip_bt;
  ping_bt = interface.ping_bt;
  dig_bt = interface.dig_bt;
  whois_bt = interface.whois_bt;
  hostname_field = interface.hostname_field;
  stop_bt = interface.stop_bt;

  connect(show_ip_bt, &QPushButton::clicked, this, [this] { show_ip(); });
  connect(ping_bt, &QPushButton::clicked, this, [this] { ping(); });
  connect(dig_bt, &QPushButton::clicked, this, [this] { dig(); });
  connect(whois_bt, &QPushButton::clicked, this, [this] { whois(); });
  connect(interface.close_bt, &QPushButton::clicked, this, &Tools::cancel);
  if (stop_bt) connect(stop_bt, &QPushButton::clicked, this, &Tools::stop);
  new DeferredClose(view_, this);
  connect(&ActionGate::shared(), &ActionGate::busy_changed, this, &Tools::busy_changed);
  busy_changed(ActionGate::shared().busy());

  localize_widgets(view_, "Tools");
  bind_settings(view_, Defaults::standard());
  view_did_load();
}

Tools::~Tools() { delete view_; }

void Tools::view_did_load() {
  preferred_content_size_ = view_->size();
  output_window->setFont(output_font());
}

void Tools::busy_changed(bool busy) {
  for (QPushButton* button : {show_ip_bt, ping_bt, dig_bt, whois_bt})
    if (button) button->setEnabled(!busy);
  // Stop ends this window's own lookups only.
  if (stop_bt) stop_bt->setEnabled(busy && ActionGate::shared().holder() == this);
}

void Tools::stop() {
  if (ActionGate::shared().holder() == this) ActionGate::shared().stop();
}

QCoro::Task<> Tools::run_command(QString line) {
  const BusyCursor busy;
  co_await runner_.run_command(std::move(line), deadlines::lookup);
  finish_output();
}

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
  if (!held_carriage_return_) return;
  held_carriage_return_ = false;
  insert_at_end(QStringLiteral("\r"));
}

// Inserts at the end and scrolls there. The view is never rebuilt from its whole text:
// a long output would then cost time in the square of its length.
void Tools::insert_at_end(const QString& text) {
  if (!output_window || text.isEmpty()) return;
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
  co_await run_command("test=$( ping -c 1 " + shell_quote(host) + " ); echo \"$test\"");
  if (ActionGate::shared().stopping()) co_return false;
  if (cmd_result() == QStringLiteral("\n")) {
    show_unresolvable_host_alert();
    co_return true;
  }
  if (output_window) output_window->clear();
  co_return true;
}

// One lookup under the gate: the check, then the tool on the hostname as typed.
QCoro::Task<> Tools::look_up(QString command, bool with_header) {
  if (ActionGate::shared().busy()) co_return;
  const ActionGate::Hold hold(ActionGate::shared(), this, runner_);
  if (!co_await check_hostname()) co_return;
  const QString host = hostname();
  if (with_header) append_output(Quorbit::tr("The IP address of %1 is:").arg(host) + "\n\n");
  co_await run_command(command + ' ' + shell_quote(host));
}

QCoro::Task<> Tools::show_ip() { return look_up(QStringLiteral("dig +short"), true); }

QCoro::Task<> Tools::ping() { return look_up(QStringLiteral("ping -c 2"), false); }

QCoro::Task<> Tools::dig() { return look_up(QStringLiteral("dig"), false); }

QCoro::Task<> Tools::whois() { return look_up(QStringLiteral("whois"), false); }

void Tools::cancel() {
  if (view_) view_->close();
}
