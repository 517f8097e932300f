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

// The runner is part of this controller, and the controller lives only as long as its
// window. A window closed while an action runs (the window manager's close button still
// works then) must therefore stay alive until the action has returned.
class Tools::ActionScope {
 public:
  explicit ActionScope(Tools& tools) : tools_(tools) {
    if (tools_.running_actions_++ > 0 || !tools_.view_) return;
    deletes_on_close_ = tools_.view_->testAttribute(Qt::WA_DeleteOnClose);
    tools_.view_shown_at_start_ = tools_.view_->isVisible();
    tools_.view_->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  ~ActionScope() {
    if (--tools_.running_actions_ > 0 || !tools_.view_ || !deletes_on_close_) return;
    tools_.view_->setAttribute(Qt::WA_DeleteOnClose, true);
    if (tools_.view_shown_at_start_ && !tools_.view_->isVisible()) tools_.view_->deleteLater();
  }
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;

 private:
  Tools& tools_;
  bool deletes_on_close_ = false;
};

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

  connect(show_ip_bt, &QPushButton::clicked, this, &Tools::show_ip);
  connect(ping_bt, &QPushButton::clicked, this, &Tools::ping);
  connect(dig_bt, &QPushButton::clicked, this, &Tools::dig);
  connect(whois_bt, &QPushButton::clicked, this, &Tools::whois);
  connect(interface.close_bt, &QPushButton::clicked, this, &Tools::cancel);

  localize_widgets(view_);
  view_->setWindowTitle(localized(view_->windowTitle()));
  bind_settings(view_, Defaults::standard());
  view_did_load();
}

Tools::~Tools() { delete view_; }

void Tools::view_did_load() {
  preferred_content_size_ = view_->size();
  output_window->setFont(output_font());
}

void Tools::run_command(const QString& line) {
  const ActionScope scope(*this);
  const BusyCursor busy;
  runner_.run_command(line);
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
  run_alert(failure_alert(localized(
      "The hostname could not be resolved. Please make sure that you input the correct address.")));
}

void Tools::check_hostname() {
  const ActionScope scope(*this);
  const QString host = hostname();
  if (host.isEmpty()) {
    show_unresolvable_host_alert();
    return;
  }
  // A one-packet ping reports on standard output whenever the name resolves, even without
  // an answer; the echo leaves a lone line feed when it does not.
  run_command("test=$( ping -c 1 " + shell_quote(host) + " ); echo \"$test\"");
  if (cmd_result() == QStringLiteral("\n")) {
    show_unresolvable_host_alert();
    return;
  }
  if (output_window) output_window->clear();
}

void Tools::show_ip() {
  const ActionScope scope(*this);
  check_hostname();
  const QString host = hostname();
  append_output(localized("The IP address of") + ' ' + host + ' ' + localized("is:") + "\n\n");
  run_command("dig +short " + shell_quote(host));
}

void Tools::ping() {
  const ActionScope scope(*this);
  check_hostname();
  run_command("ping -c 2 " + shell_quote(hostname()));
}

void Tools::dig() {
  const ActionScope scope(*this);
  check_hostname();
  run_command("dig " + shell_quote(hostname()));
}

void Tools::whois() {
  const ActionScope scope(*this);
  check_hostname();
  run_command("whois " + shell_quote(hostname()));
}

void Tools::cancel() {
  if (view_) view_->close();
}
