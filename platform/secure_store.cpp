// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/secure_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>

#include "platform/host_profile.h"
#include "platform/next_timeout.h"

namespace {

// QtKeychain answers through a signal. The job lives in the awaiting frame, so nothing is
// left behind when the answer comes.
QCoro::Task<> run(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
}

// Whether the Secret Service's default collection is locked. Asked only after a read found
// nothing, so the session bus is never opened before the window shows. No Secret Service
// (macOS, no bus, no such collection) is no lock.
// freedesktop.org, "Secret Service API", sections Collection and Items,
// Aliases, org.freedesktop.Secret.Collection): clients store in the default collection,
// reachable through the alias "default" at /org/freedesktop/secrets/aliases/default; the
// collection's READ Boolean property Locked says whether it is locked, and the secret of a
// locked item may not be read.
QCoro::Task<bool> default_collection_locked() {
  QDBusMessage get = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"),
      QStringLiteral("/org/freedesktop/secrets/aliases/default"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
  QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(get, 10000));
  if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
  const QDBusPendingReply<QDBusVariant> reply = watcher;
  co_return !reply.isError() && reply.value().variant().toBool();
}

// Every secret store of a Linux desktop answers on the session bus. Without a bus none can
// answer, and asking QtKeychain would only load libsecret and GLib's GIO, some 2.5 MiB
// kept for the life of the app, to learn so.
bool no_store_can_answer() {
  return HostProfile::current().secret_store_on_session_bus() &&
         !QDBusConnection::sessionBus().isConnected();
}

SecureStore* installed_store = nullptr;

}  // namespace

KeychainStore::KeychainStore(QString service) : service_(std::move(service)) {}

QCoro::Task<SecureStore::Item> KeychainStore::read(QString key) {
  if (no_store_can_answer()) co_return Item{Status::Unavailable, {}};
  QKeychain::ReadPasswordJob job(service_);
  job.setKey(key);
  co_await run(job);
  switch (job.error()) {
    case QKeychain::NoError:
      co_return Item{Status::Found, job.textData()};
    case QKeychain::EntryNotFound:
      // A refused unlock prompt also ends as "no such item".
      if (co_await default_collection_locked()) co_return Item{Status::Locked, {}};
      co_return Item{Status::NotFound, {}};
    default:
      co_return Item{Status::Unavailable, {}};
  }
}

QCoro::Task<bool> KeychainStore::write(QString key, QString text) {
  if (no_store_can_answer()) co_return false;
  QKeychain::WritePasswordJob job(service_);
  job.setKey(key);
  job.setTextData(text);
  co_await run(job);
  co_return job.error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainStore::remove(QString key) {
  if (no_store_can_answer()) co_return false;
  QKeychain::DeletePasswordJob job(service_);
  job.setKey(key);
  co_await run(job);
  // A locked collection ends the deletion as done, removed or not (libsecret's clear answers
  // "nothing removed" without an error), so it is asked whether it could have been done.
  if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
    co_return !co_await default_collection_locked();
  co_return false;
}

namespace {

// The helper's answers: a word on the first line, for a read that found the item the text
// after it.
constexpr char kFound[] = "found\n";
constexpr char kNotFound[] = "not-found\n";
constexpr char kLocked[] = "locked\n";
constexpr char kWritten[] = "written\n";
constexpr char kRemoved[] = "removed\n";

// A request: "read", "write" or "remove", the service and the key each on a line of their own, and
// for a write the text, which may hold line feeds, up to the end.
QByteArray request(const char* action, const QString& service, const QString& key,
                   const QString& text = {}) {
  return QByteArray(action) + '\n' + service.toUtf8() + '\n' + key.toUtf8() + '\n' + text.toUtf8();
}

}  // namespace

KeychainHelperStore::KeychainHelperStore(QString program, QString service)
    : program_(std::move(program)), service_(std::move(service)) {}

QCoro::Task<QByteArray> KeychainHelperStore::ask(QByteArray request) {
  QProcess helper;
  helper.setProgram(program_);
  helper.setArguments({QString::fromLatin1(kKeychainHelperOption)});
  helper.setStandardErrorFile(QProcess::nullDevice());
  helper.start();
  // Starting is a fork and an exec; the wait ends as soon as the program runs.
  if (!helper.waitForStarted()) co_return {};
  helper.write(request);
  helper.closeWriteChannel();
  // An unlock prompt may keep the helper for as long as the person takes, as the store
  // would keep this process.
  if (helper.state() != QProcess::NotRunning) {
    waiting_.append(&helper);
    co_await qCoro(&helper, &QProcess::finished);
    waiting_.removeOne(&helper);
  }
  if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) co_return {};
  co_return helper.readAllStandardOutput();
}

QCoro::Task<SecureStore::Item> KeychainHelperStore::read(QString key) {
  const QByteArray answer = co_await ask(request("read", service_, key));
  if (answer.startsWith(kFound))
    co_return Item{Status::Found, QString::fromUtf8(answer.mid(qstrlen(kFound)))};
  if (answer == kNotFound) co_return Item{Status::NotFound, {}};
  if (answer == kLocked) co_return Item{Status::Locked, {}};
  co_return Item{Status::Unavailable, {}};
}

QCoro::Task<bool> KeychainHelperStore::write(QString key, QString text) {
  co_return co_await ask(request("write", service_, key, text)) == kWritten;
}

QCoro::Task<bool> KeychainHelperStore::remove(QString key) {
  co_return co_await ask(request("remove", service_, key)) == kRemoved;
}

void KeychainHelperStore::end_waits() {
  for (QProcess* helper : std::as_const(waiting_)) helper->kill();
  // Each helper's end reaches its waiting coroutine through the event loop, which has
  // already stopped for the quit: run it until every wait is over (a killed process ends
  // at once; the limit only keeps a quit from hanging on a process that cannot be reaped).
  QDeadlineTimer limit(std::chrono::seconds(5));
  while (!waiting_.isEmpty() && !limit.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

int run_keychain_helper() {
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) return 1;
  const QByteArray whole = input.readAll();
  const qsizetype first = whole.indexOf('\n');
  const qsizetype second = first < 0 ? -1 : whole.indexOf('\n', first + 1);
  const qsizetype third = second < 0 ? -1 : whole.indexOf('\n', second + 1);
  if (third < 0) return 2;
  const QByteArray action = whole.left(first);
  const QString service = QString::fromUtf8(whole.mid(first + 1, second - first - 1));
  const QString key = QString::fromUtf8(whole.mid(second + 1, third - second - 1));
  KeychainStore store(service);
  QByteArray answer;
  if (action == "read") {
    const SecureStore::Item item = QCoro::waitFor(store.read(key));
    switch (item.status) {
      case SecureStore::Status::Found:
        answer = kFound + item.text.toUtf8();
        break;
      case SecureStore::Status::NotFound:
        answer = kNotFound;
        break;
      case SecureStore::Status::Locked:
        answer = kLocked;
        break;
      case SecureStore::Status::Unavailable:
        answer = "unavailable\n";
        break;
    }
  } else if (action == "write") {
    const QString text = QString::fromUtf8(whole.mid(third + 1));
    answer = QCoro::waitFor(store.write(key, text)) ? kWritten : "refused\n";
  } else if (action == "remove") {
    answer = QCoro::waitFor(store.remove(key)) ? kRemoved : "refused\n";
  } else {
    return 2;
  }
  return std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout) ==
                     size_t(answer.size()) &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}

MemorySecureStore::MemorySecureStore() { prompt_.setSingleShot(true); }

void MemorySecureStore::unlock(bool refused) {
  refused_ = refused;
  locked = false;
  prompt_.start(0);
}

QCoro::Task<SecureStore::Item> MemorySecureStore::read(QString key) {
  if (locked) {
    co_await NextTimeout(&prompt_);
    if (refused_) co_return Item{Status::Unavailable, {}};
  }
  if (!available) co_return Item{Status::Unavailable, {}};
  const auto found = items.constFind(key);
  if (found == items.constEnd()) co_return Item{Status::NotFound, {}};
  co_return Item{Status::Found, *found};
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString text) {
  if (locked) {
    co_await NextTimeout(&prompt_);
    if (refused_) co_return false;
  }
  if (!available) co_return false;
  items.insert(key, text);
  co_return true;
}

QCoro::Task<bool> MemorySecureStore::remove(QString key) {
  if (locked) {
    co_await NextTimeout(&prompt_);
    if (refused_) co_return false;
  }
  if (!available) co_return false;
  items.remove(key);
  co_return true;
}

SecureStore& secure_store() {
  if (installed_store) return *installed_store;
  static KeychainStore keychain("de.velmora.quorbit");
  return keychain;
}

void set_secure_store(SecureStore* store) { installed_store = store; }
