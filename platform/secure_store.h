// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the account password lives: the system's secret store, never the preferences.
#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <QTimer>

class QProcess;

class SecureStore {
 public:
  // Locked: the store keeps its items locked and the unlock was refused, so it could not
  // say whether it holds the item; like Unavailable, the answer is not "no password".
  enum class Status { Found, NotFound, Unavailable, Locked };
  struct Item {
    Status status = Status::NotFound;
    QString text;
  };

  virtual ~SecureStore() = default;
  // Both resume when the store has answered; a locked store may first ask the user to
  // unlock it, for as long as the user takes.
  virtual QCoro::Task<Item> read(QString key) = 0;
  // False when the store refused or could not be reached.
  virtual QCoro::Task<bool> write(QString key, QString text) = 0;
  // Deletes the item; true once the store holds no such item (also when it held none),
  // false when it refused or could not be reached.
  virtual QCoro::Task<bool> remove(QString key) = 0;
  // For a quit: ends the reads and writes still waiting for the store (an unlock prompt
  // nobody answers) as if it could not be reached, and returns once each has resumed, so
  // that none is left suspended when the event loop is gone.
  virtual void end_waits() {}
};

// Secret Service on Linux, the keychain on macOS, through QtKeychain. The plaintext
// fallback of QtKeychain stays off. A Secret Service whose collection stays locked (its
// unlock prompt refused) answers "no such item"; that answer is checked against the
// collection's Locked property before it is believed.
class KeychainStore : public SecureStore {
 public:
  explicit KeychainStore(QString service);
  QCoro::Task<Item> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString text) override;
  QCoro::Task<bool> remove(QString key) override;

 private:
  QString service_;
};

// The app's store: KeychainStore run in a short-lived helper, the app's own executable
// started with kKeychainHelperOption. The Secret Service client (libsecret with GLib's
// GIO, some 2.5 MiB) then lives only as long as one read or write, never in the window's
// process. Request and answer travel through the helper's standard input and output.
class KeychainHelperStore : public SecureStore {
 public:
  KeychainHelperStore(QString program, QString service);
  QCoro::Task<Item> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString text) override;
  QCoro::Task<bool> remove(QString key) override;
  void end_waits() override;

 private:
  QCoro::Task<QByteArray> ask(QByteArray request);
  QString program_;
  QString service_;
  // The helpers whose answer a read or write is waiting for.
  QList<QProcess*> waiting_;
};

inline constexpr char kKeychainHelperOption[] = "--keychain-helper";
// The helper's side: reads one request from standard input, answers it through
// KeychainStore on standard output, and returns the exit status.
int run_keychain_helper();

// For tests: keeps items in memory and can play an unreachable store, or a locked one
// whose unlock prompt is still open (`locked`: reads and writes wait until unlock()).
class MemorySecureStore : public SecureStore {
 public:
  MemorySecureStore();
  QCoro::Task<Item> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString text) override;
  QCoro::Task<bool> remove(QString key) override;
  // Ends the wait of the reads and writes held by `locked`; `refused` plays a refused
  // prompt.
  void unlock(bool refused = false);

  bool available = true;
  bool locked = false;
  QHash<QString, QString> items;

 private:
  QTimer prompt_;
  bool refused_ = false;
};

// The store the app uses; tests put their own in its place.
SecureStore& secure_store();
void set_secure_store(SecureStore* store);
