#include "platform/secure_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

// QtKeychain answers through a signal. The job lives in the awaiting frame, so nothing is
// left behind when the answer comes.
QCoro::Task<> run(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
}

SecureStore* installed_store = nullptr;

}  // namespace

KeychainStore::KeychainStore(QString service) : service_(std::move(service)) {}

QCoro::Task<SecureStore::Item> KeychainStore::read(QString key) {
  QKeychain::ReadPasswordJob job(service_);
  job.setKey(key);
  co_await run(job);
  switch (job.error()) {
    case QKeychain::NoError:
      co_return Item{Status::Found, job.textData()};
    case QKeychain::EntryNotFound:
      co_return Item{Status::NotFound, {}};
    default:
      co_return Item{Status::Unavailable, {}};
  }
}

QCoro::Task<bool> KeychainStore::write(QString key, QString text) {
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
