#include "publish/cwPublishProfiles.h"

#include "model/gwCommonFunc.h"
#include "platform/IniFile.h"
#include "platform/PasswordStore.h"

#include <QHash>

namespace tavolin {

namespace {

QHash<QString, QString>& sessionPasswords() {
  static QHash<QString, QString> passwords;
  return passwords;
}

bool sessionOnly = false;

}  // namespace

QString PublishProfilesFile() {
  // Without a user data folder there is no place for the file (never the
  // working directory).
  return UserDataFolder.isEmpty() ? QString() : UserDataFolder + QStringLiteral("Publish.dat");
}

QList<TFTPProfile> LoadPublishProfiles(const QString& fileName, QStringList* notes) {
  QList<TFTPProfile> profiles;
  if (fileName.isEmpty()) return profiles;
  IniFile ini(fileName);
  bool hadPassword = false;
  for (const QString& section : ini.ReadSections()) {
    TFTPProfile p;
    p.Name = section;
    p.Host = ini.ReadString(section, QStringLiteral("Host"), QString());
    p.RemoteFolder = ini.ReadString(section, QStringLiteral("RemoteFolder"), QString());
    p.UserName = ini.ReadString(section, QStringLiteral("UserName"), QString());
    p.Port = ini.ReadInteger(section, QStringLiteral("Port"), 21);
    p.Passive = ini.ReadBool(section, QStringLiteral("Passive"), false);
    p.RequireEncryption = ini.ReadBool(section, QStringLiteral("RequireEncryption"), false);
    p.TrustedCertificate = ini.ReadString(section, QStringLiteral("TrustedCertificate"), QString());
    p.CertificateSeen = ini.ReadBool(section, QStringLiteral("CertificateSeen"), false);
    if (ini.ValueExists(section, QStringLiteral("Password"))) {
      // An older version kept the password here, merely marked.
      hadPassword = true;
      const QString stored = ini.ReadString(section, QStringLiteral("Password"), QString());
      if (!stored.isEmpty()) {
        p.Password = DecodePassword(stored);
        const TPasswordPlace place = RememberProfilePassword(p.Name, p.Password);
        if (notes)
          *notes << (place == TPasswordPlace::Keyring
                         ? QStringLiteral("The password of \"%1\" was moved to the keyring.")
                         : QStringLiteral("The password of \"%1\" is kept for this session only."))
                        .arg(p.Name);
      }
    }
    profiles << p;
  }
  if (hadPassword) {
    QString error;
    if (!SavePublishProfiles(fileName, profiles, &error) && notes)
      *notes << QStringLiteral("Could not remove the passwords from %1: %2").arg(fileName, error);
  }
  return profiles;
}

bool SavePublishProfiles(const QString& fileName, const QList<TFTPProfile>& profiles,
                         QString* error) {
  if (fileName.isEmpty()) {
    if (error) *error = QStringLiteral("No folder for the profiles");
    return false;
  }
  IniFile ini(fileName);
  ini.Clear();
  for (const TFTPProfile& p : profiles) {
    ini.WriteString(p.Name, QStringLiteral("Host"), p.Host);
    ini.WriteString(p.Name, QStringLiteral("RemoteFolder"), p.RemoteFolder);
    ini.WriteString(p.Name, QStringLiteral("UserName"), p.UserName);
    ini.WriteInteger(p.Name, QStringLiteral("Port"), p.Port);
    ini.WriteBool(p.Name, QStringLiteral("Passive"), p.Passive);
    ini.WriteBool(p.Name, QStringLiteral("RequireEncryption"), p.RequireEncryption);
    if (!p.TrustedCertificate.isEmpty())
      ini.WriteString(p.Name, QStringLiteral("TrustedCertificate"), p.TrustedCertificate);
    if (p.CertificateSeen) ini.WriteBool(p.Name, QStringLiteral("CertificateSeen"), true);
  }
  return ini.UpdateFile(error);
}

bool SaveProfileCertificates(const QString& fileName, const TFTPProfile& profile, QString* error) {
  if (fileName.isEmpty()) {
    if (error) *error = QStringLiteral("No folder for the profiles");
    return false;
  }
  const QString& name = profile.Name;
  IniFile ini(fileName);
  if (name.isEmpty() || !ini.SectionExists(name)) {
    if (error) *error = QStringLiteral("There is no profile \"%1\" in %2").arg(name, fileName);
    return false;
  }
  if (profile.TrustedCertificate.isEmpty())
    ini.DeleteKey(name, QStringLiteral("TrustedCertificate"));
  else
    ini.WriteString(name, QStringLiteral("TrustedCertificate"), profile.TrustedCertificate);
  if (profile.CertificateSeen)
    ini.WriteBool(name, QStringLiteral("CertificateSeen"), true);
  else
    ini.DeleteKey(name, QStringLiteral("CertificateSeen"));
  return ini.UpdateFile(error);
}

TPasswordPlace RememberProfilePassword(const QString& profile, const QString& password) {
  if (password.isEmpty()) {
    ForgetProfilePassword(profile);
    return TPasswordPlace::Nowhere;
  }
  const auto r = passwordStore().write(profile, password);
  if (r == PasswordStore::Result::Ok) {
    sessionPasswords().remove(profile);
    sessionOnly = false;
    return TPasswordPlace::Keyring;
  }
  sessionPasswords().insert(profile, password);
  sessionOnly = true;
  return TPasswordPlace::Session;
}

bool RecallProfilePassword(const QString& profile, QString* password) {
  const auto it = sessionPasswords().constFind(profile);
  if (it != sessionPasswords().constEnd()) {
    if (password) *password = *it;
    return true;
  }
  QString stored;
  if (passwordStore().read(profile, &stored) == PasswordStore::Result::Ok) {
    if (password) *password = stored;
    return true;
  }
  return false;
}

void ForgetProfilePassword(const QString& profile) {
  sessionPasswords().remove(profile);
  passwordStore().remove(profile);
}

void KeepProfilePasswordForSession(const QString& profile, const QString& password) {
  sessionPasswords().insert(profile, password);
}

void RenameProfilePassword(const QString& oldName, const QString& newName) {
  if (oldName == newName) return;
  QString password;
  if (!RecallProfilePassword(oldName, &password)) return;
  ForgetProfilePassword(oldName);
  RememberProfilePassword(newName, password);
}

bool ProfilePasswordsSessionOnly() { return sessionOnly; }

void ClearSessionProfilePasswords() {
  sessionPasswords().clear();
  sessionOnly = false;
}

}  // namespace tavolin
