/*
 * Gives two password stores behind one interface and keeps the one in use in a static slot. The
 * memory store is a hash that answers Unavailable to every call when built unavailable. The
 * keyring store runs one QtKeychain job per call and waits for it in a local event loop that a
 * timer bounds. It then maps the library's errors onto Result: Ok, NotFound, Failed, or
 * Unavailable for anything else. passwordStore() creates the keyring store on first use;
 * setPasswordStore swaps in another.
 */
#include "platform/PasswordStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace tavolin {

PasswordStore::Result MemoryPasswordStore::read(const QString& key, QString* password) {
  // The availability check comes before any lookup, so an unavailable store never reads or changes
  // entries_.
  if (!available_) return Result::Unavailable;
  const auto it = entries_.constFind(key);
  if (it == entries_.constEnd()) return Result::NotFound;
  // A null password still lets a caller learn whether the key exists.
  if (password) *password = *it;
  return Result::Ok;
}

PasswordStore::Result MemoryPasswordStore::write(const QString& key, const QString& password) {
  if (!available_) return Result::Unavailable;
  entries_.insert(key, password);
  return Result::Ok;
}

PasswordStore::Result MemoryPasswordStore::remove(const QString& key) {
  if (!available_) return Result::Unavailable;
  return entries_.remove(key) ? Result::Ok : Result::NotFound;
}

namespace {

class KeyringPasswordStore final : public PasswordStore {
 public:
  explicit KeyringPasswordStore(int timeoutMs) : timeoutMs_(timeoutMs) {}

  Result read(const QString& key, QString* password) override {
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kPasswordService));
    job.setKey(key);
    const Result r = run(job);
    if (r == Result::Ok && password) *password = job.textData();
    return r;
  }
  Result write(const QString& key, const QString& password) override {
    QKeychain::WritePasswordJob job(QString::fromLatin1(kPasswordService));
    job.setKey(key);
    job.setTextData(password);
    return run(job);
  }
  Result remove(const QString& key) override {
    QKeychain::DeletePasswordJob job(QString::fromLatin1(kPasswordService));
    job.setKey(key);
    return run(job);
  }
  QString lastError() const override { return lastError_; }

 private:
  Result run(QKeychain::Job& job) {
    // The job lives on this stack frame, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    // Never the library's plain-text settings file: a password is kept in
    // the keyring or only in memory.
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
      done = true;
      loop.quit();
    });
    QTimer::singleShot(timeoutMs_, &loop, &QEventLoop::quit);
    job.start();
    // Skipped when finished came already during start(). Other events keep running while waiting,
    // but no user input is handled.
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Only the timer, quitting the loop without finished, gets here; a keyring that does not
    // answer counts as no keyring.
    if (!done) {
      lastError_ = QStringLiteral("The keyring did not answer.");
      return Result::Unavailable;
    }
    // The library's text is kept for Failed, NotFound and Unavailable and cleared on success.
    lastError_ = job.errorString();
    switch (job.error()) {
      case QKeychain::NoError:
        lastError_.clear();
        return Result::Ok;
      case QKeychain::EntryNotFound:
        return Result::NotFound;
      case QKeychain::AccessDenied:
      case QKeychain::AccessDeniedByUser:
      case QKeychain::CouldNotDeleteEntry:
        return Result::Failed;
      case QKeychain::NoBackendAvailable:
      case QKeychain::NotImplemented:
      case QKeychain::OtherError:
        break;
    }
    // No backend, an unimplemented call and other errors all read as Unavailable, so the caller
    // keeps the password for the session.
    return Result::Unavailable;
  }

  int timeoutMs_;
  QString lastError_;
};

std::unique_ptr<PasswordStore>& installed() {
  static std::unique_ptr<PasswordStore> store;
  return store;
}

}  // namespace

std::unique_ptr<PasswordStore> createKeyringPasswordStore(int timeoutMs) {
  return std::make_unique<KeyringPasswordStore>(timeoutMs);
}

PasswordStore& passwordStore() {
  auto& store = installed();
  // Created with the default 60-second timeout.
  if (!store) store = createKeyringPasswordStore();
  return *store;
}

std::unique_ptr<PasswordStore> setPasswordStore(std::unique_ptr<PasswordStore> store) {
  auto previous = std::move(installed());
  // Installing null makes the next passwordStore() call create the keyring store again.
  installed() = std::move(store);
  return previous;
}

}  // namespace tavolin
