/*
 * Keeps FTP publishing profiles as sections of an INI file and their passwords in a keyring or in
 * memory. Loading reads each section into a profile, moves any password still kept in the file out
 * to the keyring or the session, then deletes it from the file under a lock. Saving takes the lock
 * and reads the file as it is now. It merges each listed profile with the section it was loaded
 * as, using the window's earlier reading as the base, keeps sections the window never read, and
 * rewrites the whole file. Passwords are looked up first in a process-wide session map, then in
 * the keyring.
 */
#include "publish/cwPublishProfiles.h"

#include "model/gwCommonFunc.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "publish/cwFtpUpload.h"
#include "platform/PasswordStore.h"

#include <QHash>

namespace tavolin {

namespace {

// A function-local static, built on first use and shared by every password function; keyed by the
// exact profile name, with no case folding, unlike findProfile.
QHash<QString, QString>& sessionPasswords() {
  static QHash<QString, QString> passwords;
  return passwords;
}

// Set by RememberProfilePassword: true when its last write fell back to memory, false once a
// keyring write succeeds or ClearSessionProfilePasswords runs.
bool sessionOnly = false;

}  // namespace

QString PublishProfilesFile() {
  // Without a user data folder there is no place for the file (never the
  // working directory).
  return UserDataFolder.isEmpty() ? QString() : UserDataFolder + QStringLiteral("Publish.dat");
}

namespace {

const QString kHost = QStringLiteral("Host");
const QString kRemoteFolder = QStringLiteral("RemoteFolder");
const QString kUserName = QStringLiteral("UserName");
const QString kPort = QStringLiteral("Port");
const QString kPassive = QStringLiteral("Passive");
const QString kRequireEncryption = QStringLiteral("RequireEncryption");
const QString kTrustedCertificate = QStringLiteral("TrustedCertificate");
const QString kCertificateSeen = QStringLiteral("CertificateSeen");
const QString kPassword = QStringLiteral("Password");

// Name and LoadedAs both take the section name, so a later save knows which section to merge with;
// missing keys give port 21, false or empty. The password is not read here.
TFTPProfile readProfile(const IniFile& ini, const QString& section) {
  TFTPProfile p;
  p.Name = section;
  p.LoadedAs = section;
  p.Host = ini.ReadString(section, kHost, QString());
  p.RemoteFolder = ini.ReadString(section, kRemoteFolder, QString());
  p.UserName = ini.ReadString(section, kUserName, QString());
  p.Port = ini.ReadInteger(section, kPort, 21);
  p.Passive = ini.ReadBool(section, kPassive, false);
  p.RequireEncryption = ini.ReadBool(section, kRequireEncryption, false);
  p.TrustedCertificate = ini.ReadString(section, kTrustedCertificate, QString());
  p.CertificateSeen = ini.ReadBool(section, kCertificateSeen, false);
  return p;
}

// Writes the profile as a section of out; keys of the file's section `from`
// that this version does not know stay with it (a password never does).
void writeProfile(IniFile& out, const TFTPProfile& p, const IniFile& file, const QString& from) {
  // The first six keys are always written; the certificate keys only when set, so a cleared one
  // disappears from the rewritten section.
  out.WriteString(p.Name, kHost, p.Host);
  out.WriteString(p.Name, kRemoteFolder, p.RemoteFolder);
  out.WriteString(p.Name, kUserName, p.UserName);
  out.WriteInteger(p.Name, kPort, p.Port);
  out.WriteBool(p.Name, kPassive, p.Passive);
  out.WriteBool(p.Name, kRequireEncryption, p.RequireEncryption);
  if (!p.TrustedCertificate.isEmpty()) out.WriteString(p.Name, kTrustedCertificate, p.TrustedCertificate);
  if (p.CertificateSeen) out.WriteBool(p.Name, kCertificateSeen, true);
  // Unknown keys are copied only from a section that still exists; the known list is matched
  // without case, so a "password" key in any letter case is dropped too.
  if (from.isEmpty() || !file.SectionExists(from)) return;
  static const QStringList known{kHost, kRemoteFolder, kUserName, kPort, kPassive, kRequireEncryption,
                                 kTrustedCertificate, kCertificateSeen, kPassword};
  for (const QString& key : file.ReadSection(from))
    if (!known.contains(key, Qt::CaseInsensitive)) out.WriteString(p.Name, key, file.ReadString(from, key, QString()));
}

// First match without regard to case; an empty name never matches, so a profile made since (empty
// LoadedAs) has no base.
const TFTPProfile* findProfile(const QList<TFTPProfile>& list, const QString& name) {
  if (name.isEmpty()) return nullptr;
  for (const TFTPProfile& p : list)
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

// The server is the host as FtpHostName gives it, compared without case, plus the port; folder and
// user name do not count.
bool sameServer(const TFTPProfile& a, const TFTPProfile& b) {
  return FtpHostName(a.Host).compare(FtpHostName(b.Host), Qt::CaseInsensitive) == 0 && a.Port == b.Port;
}

// Compares every field the file keeps, not the password; true means this window left the profile
// as it read it.
bool sameKept(const TFTPProfile& a, const TFTPProfile& b) {
  return a.Name == b.Name && a.Host == b.Host && a.RemoteFolder == b.RemoteFolder && a.UserName == b.UserName &&
         a.Port == b.Port && a.Passive == b.Passive && a.RequireEncryption == b.RequireEncryption &&
         a.TrustedCertificate == b.TrustedCertificate && a.CertificateSeen == b.CertificateSeen;
}

// mine as this window holds it, base as it read it, theirs as the file holds
// it now: what this window changed, over what the file holds.
TFTPProfile mergeProfile(const TFTPProfile& mine, const TFTPProfile& base, const TFTPProfile& theirs) {
  // Starts from the file's current values and overlays only fields mine changed from base.
  // Example: base Port 21, mine 2121, theirs 21 gives 2121; base Host a, mine a, theirs b gives b.
  TFTPProfile m = theirs;
  m.Name = mine.Name;
  m.Password = mine.Password;
  // take receives a pointer to member, so one lambda serves fields of different types.
  const auto take = [&](auto member) {
    if (!(mine.*member == base.*member)) m.*member = mine.*member;
  };
  take(&TFTPProfile::Host);
  take(&TFTPProfile::RemoteFolder);
  take(&TFTPProfile::UserName);
  take(&TFTPProfile::Port);
  take(&TFTPProfile::Passive);
  take(&TFTPProfile::RequireEncryption);
  take(&TFTPProfile::TrustedCertificate);
  take(&TFTPProfile::CertificateSeen);
  // Another server, or plain text allowed again, in this window: what was
  // learnt of the old server's certificate is gone, whoever learnt it.
  if (!sameServer(mine, base) || (base.RequiresTls() && !mine.RequiresTls())) {
    // Overrides whatever theirs learnt, so a certificate another window stored for the old server
    // never carries over.
    m.TrustedCertificate = mine.TrustedCertificate;
    m.CertificateSeen = mine.CertificateSeen;
  }
  return m;
}

}  // namespace

QList<TFTPProfile> LoadPublishProfiles(const QString& fileName, QStringList* notes) {
  QList<TFTPProfile> profiles;
  // An empty name yields an empty list without touching the disk.
  if (fileName.isEmpty()) return profiles;
  IniFile ini(fileName);
  bool hadPassword = false;
  for (const QString& section : ini.ReadSections()) {
    TFTPProfile p = readProfile(ini, section);
    // Tests that the key exists, not that it has a value, so even an empty Password key gets
    // removed below.
    if (ini.ValueExists(section, kPassword)) {
      // An older version kept the password here, merely marked.
      hadPassword = true;
      const QString stored = ini.ReadString(section, kPassword, QString());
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
    // Only the passwords leave the file; what another window wrote since stays.
    const FileLock lock(fileName);
    QString error = lock.Error();
    bool removed = false;
    if (lock.IsLocked()) {
      IniFile now(fileName);
      for (const QString& section : now.ReadSections()) now.DeleteKey(section, kPassword);
      removed = now.UpdateFile(&error);
    }
    if (!removed && notes) *notes << QStringLiteral("Could not remove the passwords from %1: %2").arg(fileName, error);
  }
  return profiles;
}

bool SavePublishProfiles(const QString& fileName, const QList<TFTPProfile>& profiles, QString* error,
                         const QList<TFTPProfile>* read, QList<TFTPProfile>* written) {
  if (fileName.isEmpty()) {
    if (error) *error = QStringLiteral("No folder for the profiles");
    return false;
  }
  // Reading the file and writing it both happen under this lock, so two windows' saves cannot
  // interleave.
  const FileLock lock(fileName);
  if (!lock.IsLocked()) {
    if (error) *error = lock.Error();
    return false;
  }
  const IniFile file(fileName);
  struct Out {
    TFTPProfile profile;
    QString from;  // the file's section it was merged with
  };
  QList<Out> out;
  QStringList consumed;  // sections of the file this list stands for
  const auto isConsumed = [&](const QString& section) { return consumed.contains(section, Qt::CaseInsensitive); };
  for (const TFTPProfile& mine : profiles) {
    const QString from = mine.LoadedAs;
    const bool inFile = !from.isEmpty() && file.SectionExists(from);
    const TFTPProfile* base = read ? findProfile(*read, from) : nullptr;
    // Both the loaded name and the current name count as consumed, so after a rename the second
    // loop keeps neither old nor new section as a foreign one.
    if (!from.isEmpty()) consumed << from;
    consumed << mine.Name;
    // Removed or renamed in another window, and left alone in this one.
    if (!inFile && base && sameKept(mine, *base)) continue;
    // Merges only when both the base and the file's section exist; otherwise mine is written as it
    // is, so a profile changed here comes back even if deleted elsewhere.
    TFTPProfile m = inFile && base ? mergeProfile(mine, *base, readProfile(file, from)) : mine;
    out << Out{m, inFile ? from : QString()};
  }
  for (const QString& section : file.ReadSections()) {
    if (isConsumed(section)) continue;
    // Read here and then deleted here.
    if (read && findProfile(*read, section)) continue;
    out << Out{readProfile(file, section), section};
  }
  // The new file is built wholly from out; file stays the source of keys this code does not know.
  IniFile ini(fileName);
  ini.Clear();
  for (const Out& o : out) writeProfile(ini, o.profile, file, o.from);
  // On a failed write, written is left untouched.
  if (!ini.UpdateFile(error)) return false;
  if (written) {
    written->clear();
    for (const Out& o : out) {
      TFTPProfile p = o.profile;
      // LoadedAs becomes the name now in the file, so the next save merges with the right section.
      p.LoadedAs = p.Name;
      *written << p;
    }
  }
  return true;
}

bool SaveProfileCertificates(const QString& fileName, const TFTPProfile& profile, QString* error) {
  if (fileName.isEmpty()) {
    if (error) *error = QStringLiteral("No folder for the profiles");
    return false;
  }
  const QString& name = profile.Name;
  const FileLock lock(fileName);
  if (!lock.IsLocked()) {
    if (error) *error = lock.Error();
    return false;
  }
  IniFile ini(fileName);
  // Only adds keys to an existing section; nothing is removed and no section is created.
  if (name.isEmpty() || !ini.SectionExists(name)) {
    if (error) *error = QStringLiteral("There is no profile \"%1\" in %2").arg(name, fileName);
    return false;
  }
  if (!profile.TrustedCertificate.isEmpty()) ini.WriteString(name, kTrustedCertificate, profile.TrustedCertificate);
  if (profile.CertificateSeen) ini.WriteBool(name, kCertificateSeen, true);
  return ini.UpdateFile(error);
}

TPasswordPlace RememberProfilePassword(const QString& profile, const QString& password) {
  // An empty password removes both copies and returns Nowhere, leaving sessionOnly as it was.
  if (password.isEmpty()) {
    ForgetProfilePassword(profile);
    return TPasswordPlace::Nowhere;
  }
  const auto r = passwordStore().write(profile, password);
  if (r == PasswordStore::Result::Ok) {
    // After a keyring write the session copy goes, so RecallProfilePassword does not return an
    // older one ahead of the keyring.
    sessionPasswords().remove(profile);
    sessionOnly = false;
    return TPasswordPlace::Keyring;
  }
  sessionPasswords().insert(profile, password);
  sessionOnly = true;
  return TPasswordPlace::Session;
}

bool RecallProfilePassword(const QString& profile, QString* password) {
  // The session copy wins, so a password kept by KeepProfilePasswordForSession overrides the
  // keyring's for this run.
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
  // Touches neither the keyring nor sessionOnly.
  sessionPasswords().insert(profile, password);
}

void RenameProfilePassword(const QString& oldName, const QString& newName) {
  if (oldName == newName) return;
  QString password;
  // Nothing moves when neither place knows the old name; the new name then lands in the keyring or
  // the session as RememberProfilePassword manages, which also updates sessionOnly.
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
