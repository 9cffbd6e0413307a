#pragma once
// Stored passwords live in the desktop keyring, never in a file of ours.
// When no keyring answers, the store says so and the caller keeps the
// password for the session only.

#include <QHash>
#include <QString>

#include <memory>

namespace tavolin {

class PasswordStore {
 public:
  enum class Result {
    Ok,
    NotFound,     // the keyring works but holds nothing under that key
    Unavailable,  // no keyring here: keep the password for the session
    Failed,       // the keyring refused (the user denied access, ...)
  };

  virtual ~PasswordStore() = default;
  virtual Result read(const QString& key, QString* password) = 0;
  virtual Result write(const QString& key, const QString& password) = 0;
  virtual Result remove(const QString& key) = 0;
  // Text of the last failure, for a message.
  virtual QString lastError() const = 0;
};

// The desktop keyring through QtKeychain, service "Tavolin". Calls wait (with
// the event loop running) until the keyring answers, at most timeoutMs.
std::unique_ptr<PasswordStore> createKeyringPasswordStore(int timeoutMs = 60000);

// Keeps passwords in memory only. Tests use it as a working keyring; with
// available = false it stands for a desktop without one.
class MemoryPasswordStore : public PasswordStore {
 public:
  explicit MemoryPasswordStore(bool available = true) : available_(available) {}
  Result read(const QString& key, QString* password) override;
  Result write(const QString& key, const QString& password) override;
  Result remove(const QString& key) override;
  QString lastError() const override { return available_ ? QString() : QStringLiteral("No keyring"); }
  const QHash<QString, QString>& entries() const { return entries_; }

 private:
  bool available_;
  QHash<QString, QString> entries_;
};

// The store in use (the keyring unless one was installed).
PasswordStore& passwordStore();
// Installs a store (takes ownership); returns the previous one.
std::unique_ptr<PasswordStore> setPasswordStore(std::unique_ptr<PasswordStore> store);

inline constexpr const char* kPasswordService = "Tavolin";

}  // namespace tavolin
