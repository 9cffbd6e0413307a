#pragma once
// FTP publishing profiles in "Publish.dat": one section per profile. The file
// never holds a password: passwords live in the desktop keyring (key = the
// profile's name) or, on a desktop without one, in memory for this session.

#include "model/gwGlobal.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavolin {

struct TFTPProfile : TFTPSiteInfo {
  // Refuse servers that do not offer TLS.
  bool RequireEncryption = false;
  // The SHA-256 fingerprint ("AB:12:...") of a server certificate the user
  // chose to trust for this profile although it did not check out; empty
  // when none. Not secret: kept in the file.
  QString TrustedCertificate;
  // Its server has shown a certificate (one that checked out, or one the
  // user trusted or refused): from then on it gets no plain text. Kept in
  // the file until the user clears "Require encryption (TLS)" or the
  // profile names another server.
  bool CertificateSeen = false;
  // TLS is required, by the user or because the server has shown a
  // certificate.
  bool RequiresTls() const { return RequireEncryption || CertificateSeen || !TrustedCertificate.isEmpty(); }
};

// UserDataFolder + "Publish.dat"; empty while the folder is not known.
QString PublishProfilesFile();

// Reads every section in file order, keys missing take their defaults. A
// password left in the file by an older version (marked or plain) is moved
// to the keyring (or kept for the session), put into the profile, and the
// file is written again without it. notes (optional) tells what happened.
QList<TFTPProfile> LoadPublishProfiles(const QString& fileName, QStringList* notes = nullptr);

// Drops the file's content and writes each profile as one section: Host,
// RemoteFolder, UserName, Port, Passive, RequireEncryption,
// TrustedCertificate (when set), CertificateSeen (when set). No password.
bool SavePublishProfiles(const QString& fileName, const QList<TFTPProfile>& profiles,
                         QString* error = nullptr);

// Keeps what the profile knows of its server's certificate (the one trusted,
// and that one was shown) in the profile's section of the file, its other
// keys as they are there. False, with the reason, when the file has no such
// profile or cannot be written.
bool SaveProfileCertificates(const QString& fileName, const TFTPProfile& profile, QString* error = nullptr);

// ---- passwords of profiles ---------------------------------------------------------

enum class TPasswordPlace { Keyring, Session, Nowhere };

// Keeps a profile's password: in the keyring when there is one, else for this
// session only. An empty password forgets it.
TPasswordPlace RememberProfilePassword(const QString& profile, const QString& password);
// The session's copy first, then the keyring. False when neither knows it.
bool RecallProfilePassword(const QString& profile, QString* password);
void ForgetProfilePassword(const QString& profile);
// Keeps a password typed for one publication in memory only.
void KeepProfilePasswordForSession(const QString& profile, const QString& password);
// Follows a profile's new name.
void RenameProfilePassword(const QString& oldName, const QString& newName);
// True when the last RememberProfilePassword could not reach a keyring.
bool ProfilePasswordsSessionOnly();
// Forgets the session's copies (tests).
void ClearSessionProfilePasswords();

}  // namespace tavolin
