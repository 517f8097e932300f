#include "platform/secure_store.h"

#include <qt6keychain/keychain.h>
#include <QEventLoop>

namespace {

// QtKeychain answers through a signal; waiting in a local loop keeps the callers simple.
// The flag covers a job that finishes before the loop starts.
void wait_for(QKeychain::Job& job) {
  bool done = false;
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.start();
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

SecureStore* installed_store = nullptr;

}  // namespace

KeychainStore::KeychainStore(QString service) : service_(std::move(service)) {}

SecureStore::Item KeychainStore::read(const QString& key) {
  QKeychain::ReadPasswordJob job(service_);
  job.setKey(key);
  wait_for(job);
  switch (job.error()) {
    case QKeychain::NoError:
      return {Status::Found, job.textData()};
    case QKeychain::EntryNotFound:
      return {Status::NotFound, {}};
    default:
      return {Status::Unavailable, {}};
  }
}

bool KeychainStore::write(const QString& key, const QString& text) {
  QKeychain::WritePasswordJob job(service_);
  job.setKey(key);
  job.setTextData(text);
  wait_for(job);
  return job.error() == QKeychain::NoError;
}

SecureStore::Item MemorySecureStore::read(const QString& key) {
  if (!available) return {Status::Unavailable, {}};
  const auto found = items.constFind(key);
  if (found == items.constEnd()) return {Status::NotFound, {}};
  return {Status::Found, *found};
}

bool MemorySecureStore::write(const QString& key, const QString& text) {
  if (!available) return false;
  items.insert(key, text);
  return true;
}

SecureStore& secure_store() {
  if (installed_store) return *installed_store;
  static KeychainStore keychain("de.velmora.quorbit");
  return keychain;
}

void set_secure_store(SecureStore* store) { installed_store = store; }
