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
  // The section of the file it was read from, empty for a profile made
  // since: a save merges it with what the file holds there now.
  QString LoadedAs;
};

// UserDataFolder + "Publish.dat"; empty while the folder is not known.
QString PublishProfilesFile();

// Reads every section in file order, keys missing take their defaults. A
// password left in the file by an older version (marked or plain) is moved
// to the keyring (or kept for the session), put into the profile, and the
// file is written again without it. notes (optional) tells what happened.
QList<TFTPProfile> LoadPublishProfiles(const QString& fileName, QStringList* notes = nullptr);

// Writes the profiles as the file's sections, in their order (keys Host,
// RemoteFolder, UserName, Port, Passive, RequireEncryption,
// TrustedCertificate when set, CertificateSeen when set; no password), merged
// under a lock with what the file holds now, so that a window never drops
// what another window or process kept since it read the file. read is the
// list as this window read it (or last saved it):
// - a value this window left as it read it takes the file's value now;
// - that a server has shown a certificate, and a certificate trusted, stay
//   as the file has them unless this window learnt them itself, or changed
//   the profile's host or port, or cleared its "Require encryption";
// - a profile this window did not change and the file no longer holds
//   (removed or renamed elsewhere) is not written again;
// - the file's profiles this window never read stay, after the list; those
//   it read and no longer lists are removed.
// Without read, each profile is written as it is, and the file's sections
// the list does not name stay. written (optional) receives the profiles as
// the file now holds them, in its order.
bool SavePublishProfiles(const QString& fileName, const QList<TFTPProfile>& profiles, QString* error = nullptr,
                         const QList<TFTPProfile>* read = nullptr, QList<TFTPProfile>* written = nullptr);

// Adds what the profile has learnt of its server's certificate (the one
// trusted, and that one was shown) to the profile's section of the file, at
// once and under the file's lock, its other keys as they are there. Nothing
// is taken away: only the publishing dialog forgets a certificate. False,
// with the reason, when the file has no such profile or cannot be written.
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
