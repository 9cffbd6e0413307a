/*
 * Tests how publishing profiles are written to and read back from a sectioned key=value file, and
 * how their passwords are kept out of that file. The fixture installs a memory password store,
 * working or missing, and gives each test a new temporary Publish.dat. Session passwords are
 * cleared before and after each test, so one test's remembered passwords cannot reach another.
 * Tests save or write profiles, then check the raw bytes and what loading returns: key order,
 * defaults, older passwords moved out, passwords following rename and delete, and certificate keys
 * kept per profile.
 */
#include "publish/cwPublishProfiles.h"

#include "common/TestEnv.h"
#include "model/gwCommonFunc.h"
#include "platform/PasswordStore.h"

#include <gtest/gtest.h>

#include <QFile>

namespace tavolin {
namespace {

// Returns empty bytes when the file cannot be opened, so a missing file reads as empty text
// instead of stopping the test here.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file with the given bytes; a failure to open it is a fatal gtest failure
// inside this helper.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Installs a memory keyring (working or missing) for one test.
class PublishProfiles : public ::testing::Test {
 protected:
  // Each call installs a new memory store and keeps a raw pointer to inspect its entries; the
  // store now owns it. previous_ holds only the store replaced by the first call, so TearDown
  // restores the one in place before the test.
  void useKeyring(bool available) {
    auto store = std::make_unique<MemoryPasswordStore>(available);
    keyring_ = store.get();
    auto old = setPasswordStore(std::move(store));
    if (!previous_) previous_ = std::move(old);
  }
  void SetUp() override {
    ClearSessionProfilePasswords();
    useKeyring(true);
    file_ = test::makeTempDir(QStringLiteral("profiles")) + QStringLiteral("Publish.dat");
  }
  void TearDown() override {
    ClearSessionProfilePasswords();
    setPasswordStore(std::move(previous_));
  }
  MemoryPasswordStore* keyring_ = nullptr;
  std::unique_ptr<PasswordStore> previous_;
  QString file_;
};

TEST_F(PublishProfiles, SavedFileHoldsNoPasswordAndReadsBack) {
  TFTPProfile a;
  a.Name = QStringLiteral("Home");
  a.Host = QStringLiteral("ftp://example.org");
  a.Port = 2121;
  a.RemoteFolder = QStringLiteral("/www");
  a.UserName = QStringLiteral("me");
  a.Password = QStringLiteral("Secr3t-Value");
  a.Passive = true;
  a.RequireEncryption = true;
  TFTPProfile b;
  b.Name = QStringLiteral("Work");
  b.Host = QStringLiteral("host");
  ASSERT_TRUE(SavePublishProfiles(file_, {a, b}));

  const QByteArray text = readAll(file_);
  EXPECT_FALSE(text.contains("Secr3t-Value"));
  // Neither the plain password, nor its EncodePassword form, nor any key spelled "password" in any
  // case may appear, so the secret is held only outside the file.
  EXPECT_FALSE(text.contains(EncodePassword(a.Password).toUtf8()));
  EXPECT_FALSE(text.toLower().contains("password"));
  // Keys in their order within the section.
  const qsizetype host = text.indexOf("Host="), folder = text.indexOf("RemoteFolder="),
                  user = text.indexOf("UserName="), port = text.indexOf("Port="),
                  passive = text.indexOf("Passive="), req = text.indexOf("RequireEncryption=");
  // indexOf finds first occurrences, which lie in the Home section written first, so this checks
  // Host, RemoteFolder, UserName, Port, Passive, RequireEncryption in that order.
  EXPECT_TRUE(host < folder && folder < user && user < port && port < passive && passive < req)
      << text.constData();

  const QList<TFTPProfile> read = LoadPublishProfiles(file_);
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].Name, QStringLiteral("Home"));
  EXPECT_EQ(read[0].Host, a.Host);
  EXPECT_EQ(read[0].Port, 2121);
  EXPECT_EQ(read[0].RemoteFolder, a.RemoteFolder);
  EXPECT_EQ(read[0].UserName, a.UserName);
  EXPECT_TRUE(read[0].Passive);
  EXPECT_TRUE(read[0].RequireEncryption);
  // Loading does not put the password back into the profile.
  EXPECT_TRUE(read[0].Password.isEmpty());
  EXPECT_EQ(read[1].Name, QStringLiteral("Work"));
  // b never set Port, so 21 is the default.
  EXPECT_EQ(read[1].Port, 21);
  EXPECT_FALSE(read[1].Passive);
  EXPECT_FALSE(read[1].RequireEncryption);
}

TEST_F(PublishProfiles, MissingKeysTakeDefaults) {
  // Bare has no keys and "abc" is no number, so both fall back to port 21; Passive=1 reads as
  // true.
  writeAll(file_, "[Bare]\r\n[Other]\r\nPort=abc\r\nPassive=1\r\n");
  const QList<TFTPProfile> read = LoadPublishProfiles(file_);
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].Name, QStringLiteral("Bare"));
  EXPECT_TRUE(read[0].Host.isEmpty());
  EXPECT_EQ(read[0].Port, 21);
  EXPECT_FALSE(read[0].Passive);
  EXPECT_EQ(read[1].Port, 21);
  EXPECT_TRUE(read[1].Passive);
  // A file that does not exist yields an empty list.
  EXPECT_TRUE(LoadPublishProfiles(file_ + QStringLiteral(".missing")).isEmpty());
}

// An older file's password, marked or plain, leaves the file on first read.
TEST_F(PublishProfiles, OldPasswordsMoveOutOfTheFile) {
  // Runs the same move with the keyring working and missing; the clear and useKeyring calls reset
  // the state between the two rounds.
  for (const bool keyring : {true, false}) {
    SCOPED_TRACE(keyring ? "keyring" : "no keyring");
    ClearSessionProfilePasswords();
    useKeyring(keyring);
    writeAll(file_, "[Marked]\r\nHost=h1\r\nPassword=" + EncodePassword(QStringLiteral("m-pass")).toUtf8() +
                        "\r\nPort=2100\r\n[Plain]\r\nHost=h2\r\nPassword=p-pass\r\nPassive=1\r\n"
                        "[None]\r\nHost=h3\r\nPassword=\r\n");
    QStringList notes;
    const QList<TFTPProfile> read = LoadPublishProfiles(file_, &notes);
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].Password, QStringLiteral("m-pass"));
    EXPECT_EQ(read[1].Password, QStringLiteral("p-pass"));
    EXPECT_TRUE(read[2].Password.isEmpty());
    // One note for each moved password; the empty password of None gives no note.
    EXPECT_EQ(notes.size(), 2);

    const QByteArray text = readAll(file_);
    EXPECT_FALSE(text.toLower().contains("password")) << text.constData();
    EXPECT_FALSE(text.contains("p-pass"));
    // The other keys of the rewritten sections stay in the file.
    EXPECT_TRUE(text.contains("Port=2100"));
    EXPECT_TRUE(text.contains("Host=h2"));

    // With a keyring, the moved password is stored there under the profile name; without one, the
    // keyring holds nothing and passwords are kept for the session only.
    EXPECT_EQ(keyring_->entries().value(QStringLiteral("Marked")), keyring ? QStringLiteral("m-pass") : QString());
    EXPECT_EQ(ProfilePasswordsSessionOnly(), !keyring);
    QString pw;
    EXPECT_TRUE(RecallProfilePassword(QStringLiteral("Plain"), &pw));
    EXPECT_EQ(pw, QStringLiteral("p-pass"));
    // An empty password is not remembered.
    EXPECT_FALSE(RecallProfilePassword(QStringLiteral("None"), &pw));

    // Read again: nothing left to move, the password is still known.
    notes.clear();
    const QList<TFTPProfile> again = LoadPublishProfiles(file_, &notes);
    // The file holds no password now, so a second load moves nothing and returns none in the
    // profile, yet RecallProfilePassword still finds it.
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_TRUE(again[0].Password.isEmpty());
    EXPECT_TRUE(RecallProfilePassword(QStringLiteral("Marked"), &pw));
    EXPECT_EQ(pw, QStringLiteral("m-pass"));
  }
}

TEST_F(PublishProfiles, PasswordsFollowRenameAndDelete) {
  EXPECT_EQ(RememberProfilePassword(QStringLiteral("A"), QStringLiteral("pw")), TPasswordPlace::Keyring);
  RenameProfilePassword(QStringLiteral("A"), QStringLiteral("B"));
  QString pw;
  EXPECT_FALSE(RecallProfilePassword(QStringLiteral("A"), &pw));
  EXPECT_TRUE(RecallProfilePassword(QStringLiteral("B"), &pw));
  EXPECT_EQ(pw, QStringLiteral("pw"));
  // Remembering an empty password forgets it and reports Nowhere, leaving the keyring empty.
  EXPECT_EQ(RememberProfilePassword(QStringLiteral("B"), QString()), TPasswordPlace::Nowhere);
  EXPECT_FALSE(RecallProfilePassword(QStringLiteral("B"), &pw));
  EXPECT_TRUE(keyring_->entries().isEmpty());

  useKeyring(false);
  // With the keyring missing, the password goes to the session store and can be recalled until
  // forgotten.
  EXPECT_EQ(RememberProfilePassword(QStringLiteral("C"), QStringLiteral("x")), TPasswordPlace::Session);
  EXPECT_TRUE(ProfilePasswordsSessionOnly());
  EXPECT_TRUE(RecallProfilePassword(QStringLiteral("C"), &pw));
  ForgetProfilePassword(QStringLiteral("C"));
  EXPECT_FALSE(RecallProfilePassword(QStringLiteral("C"), &pw));
}

// A trusted certificate's fingerprint, and that the server has shown one,
// are kept with their profile in the file (no secret), through a save of
// all profiles and through the state window's save of those keys; the other
// profiles and keys stay.
TEST_F(PublishProfiles, TrustedCertificateKeptWithItsProfile) {
  const QString fp = QStringLiteral("AB:CD:EF:01");
  TFTPProfile nas;
  nas.Name = QStringLiteral("nas");
  nas.Host = QStringLiteral("nas.local");
  nas.RequireEncryption = true;
  TFTPProfile other;
  other.Name = QStringLiteral("other");
  other.Host = QStringLiteral("other.example");
  ASSERT_TRUE(SavePublishProfiles(file_, {nas, other}));
  // With no certificate known, neither certificate key is written.
  EXPECT_FALSE(readAll(file_).contains("TrustedCertificate"));  // none trusted: no key
  EXPECT_FALSE(readAll(file_).contains("CertificateSeen"));

  nas.TrustedCertificate = fp;
  nas.CertificateSeen = true;
  // SaveProfileCertificates writes only the certificate keys of the named profile, so this host
  // change stays in memory, as the read Host shows.
  nas.Host = QStringLiteral("changed only in memory");
  ASSERT_TRUE(SaveProfileCertificates(file_, nas));
  QList<TFTPProfile> read = LoadPublishProfiles(file_);
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].TrustedCertificate, fp);
  EXPECT_TRUE(read[0].CertificateSeen);
  EXPECT_EQ(read[0].Host, QStringLiteral("nas.local"));
  EXPECT_TRUE(read[0].RequireEncryption);
  EXPECT_TRUE(read[1].TrustedCertificate.isEmpty());
  EXPECT_FALSE(read[1].CertificateSeen);
  EXPECT_FALSE(read[1].RequiresTls());

  // The publishing dialog saves its profiles as it read them: both stay.
  ASSERT_TRUE(SavePublishProfiles(file_, read));
  read = LoadPublishProfiles(file_);
  EXPECT_EQ(read[0].TrustedCertificate, fp);
  EXPECT_TRUE(read[0].CertificateSeen);

  // Forgotten when the dialog saves the profile cleared (another host, or
  // encryption no longer required); a profile not in the file is refused.
  read[0].Host = QStringLiteral("other.host");
  read[0].TrustedCertificate.clear();
  read[0].CertificateSeen = false;
  // Clearing both fields in the list and saving all profiles removes both keys from that section.
  ASSERT_TRUE(SavePublishProfiles(file_, read));
  EXPECT_TRUE(LoadPublishProfiles(file_)[0].TrustedCertificate.isEmpty());
  EXPECT_FALSE(LoadPublishProfiles(file_)[0].CertificateSeen);
  QString error;
  TFTPProfile gone;
  gone.Name = QStringLiteral("gone");
  gone.TrustedCertificate = fp;
  // A profile whose name has no section in the file is refused with an error naming it, and no
  // section is added.
  EXPECT_FALSE(SaveProfileCertificates(file_, gone, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("gone"))) << error.toStdString();
  EXPECT_EQ(LoadPublishProfiles(file_).size(), 2);
}

}  // namespace
}  // namespace tavolin
