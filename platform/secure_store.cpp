#include "platform/secure_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "platform/host_profile.h"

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

MemorySecureStore::MemorySecureStore() { prompt_.setSingleShot(true); }

void MemorySecureStore::unlock(bool refused) {
  refused_ = refused;
  locked = false;
  prompt_.start(0);
}

QCoro::Task<SecureStore::Item> MemorySecureStore::read(QString key) {
  if (locked) {
    co_await qCoro(&prompt_, &QTimer::timeout);
    if (refused_) co_return Item{Status::Unavailable, {}};
  }
  if (!available) co_return Item{Status::Unavailable, {}};
  const auto found = items.constFind(key);
  if (found == items.constEnd()) co_return Item{Status::NotFound, {}};
  co_return Item{Status::Found, *found};
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString text) {
  if (locked) {
    co_await qCoro(&prompt_, &QTimer::timeout);
    if (refused_) co_return false;
  }
  if (!available) co_return false;
  items.insert(key, text);
  co_return true;
}

SecureStore& secure_store() {
  if (installed_store) return *installed_store;
  static KeychainStore keychain("de.velmora.quorbit");
  return keychain;
}

void set_secure_store(SecureStore* store) { installed_store = store; }
