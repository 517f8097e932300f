// Where the account password lives: the system's secret store, never the preferences.
#pragma once

#include <QHash>
#include <QString>

class SecureStore {
 public:
  enum class Status { Found, NotFound, Unavailable };
  struct Item {
    Status status = Status::NotFound;
    QString text;
  };

  virtual ~SecureStore() = default;
  virtual Item read(const QString& key) = 0;
  // False when the store refused or could not be reached.
  virtual bool write(const QString& key, const QString& text) = 0;
};

// Secret Service on Linux, the keychain on macOS, through QtKeychain. Calls block
// until the store answers. The plaintext fallback of QtKeychain stays off.
class KeychainStore : public SecureStore {
 public:
  explicit KeychainStore(QString service);
  Item read(const QString& key) override;
  bool write(const QString& key, const QString& text) override;

 private:
  QString service_;
};

// For tests: keeps items in memory and can play an unreachable store.
class MemorySecureStore : public SecureStore {
 public:
  Item read(const QString& key) override;
  bool write(const QString& key, const QString& text) override;

  bool available = true;
  QHash<QString, QString> items;
};

// The store the app uses; tests put their own in its place.
SecureStore& secure_store();
void set_secure_store(SecureStore* store);
