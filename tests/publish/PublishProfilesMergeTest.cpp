// Two windows (or two programs) hold the publishing profiles at once: each
// read the file, one learns that a server has shown a certificate or trusts
// one, the other saves its list afterwards. The save keeps what the first
// learnt, and its own changes, deletions and new profiles.
#include "publish/cwPublishProfiles.h"

#include "common/TestEnv.h"
#include "platform/IniFile.h"
#include "platform/PasswordStore.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace tavolin {
namespace {

const QString kFingerprint = QStringLiteral("AB:CD:EF:01");

class ProfilesOfTwoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSessionProfilePasswords();
    previous_ = setPasswordStore(std::make_unique<MemoryPasswordStore>(true));
    file_ = test::makeTempDir(QStringLiteral("profiles")) + QStringLiteral("Publish.dat");
  }
  void TearDown() override {
    ClearSessionProfilePasswords();
    setPasswordStore(std::move(previous_));
  }
  // nas (TLS required, a key a later version wrote), club and work.
  void writeStart() {
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[nas]\r\nHost=ftp://nas.local\r\nRemoteFolder=/www\r\nUserName=me\r\nPort=21\r\nPassive=1\r\n"
            "RequireEncryption=1\r\nLaterKey=kept\r\n\r\n"
            "[club]\r\nHost=club.example\r\nPort=2121\r\n\r\n"
            "[work]\r\nHost=work.example\r\n");
  }
  static TFTPProfile* named(QList<TFTPProfile>& list, const QString& name) {
    for (TFTPProfile& p : list)
      if (p.Name == name) return &p;
    return nullptr;
  }
  std::unique_ptr<PasswordStore> previous_;
  QString file_;
};

// The second window opened before the first learnt the certificate; what it
// does then, and what the file holds after its save.
TEST_F(ProfilesOfTwoWindows, ASaveKeepsWhatAnotherWindowLearntSinceItRead) {
  using Edit = std::function<void(QList<TFTPProfile>&)>;
  struct Case {
    const char* what;
    Edit edit;
    const char* certificateOf;  // the profile that holds the certificate afterwards ("" none)
    bool certificateKept;
    QStringList sections;
  };
  const QStringList all{"nas", "club", "work"};
  const Case cases[] = {
      {"nothing changed", [](QList<TFTPProfile>&) {}, "nas", true, all},
      {"another profile changed",
       [](QList<TFTPProfile>& l) { named(l, "club")->RemoteFolder = "/site"; }, "nas", true, all},
      {"its folder and passive mode changed",
       [](QList<TFTPProfile>& l) {
         named(l, "nas")->RemoteFolder = "/new";
         named(l, "nas")->Passive = false;
       },
       "nas", true, all},
      {"host in other letters and ftp:// dropped",
       [](QList<TFTPProfile>& l) { named(l, "nas")->Host = "NAS.local"; }, "nas", true, all},
      {"renamed", [](QList<TFTPProfile>& l) { named(l, "nas")->Name = "home"; }, "home", true,
       {"home", "club", "work"}},
      {"a new profile added",
       [](QList<TFTPProfile>& l) {
         TFTPProfile p;
         p.Name = "new";
         p.Host = "new.example";
         l << p;
       },
       "nas", true, {"nas", "club", "work", "new"}},
      {"another profile deleted", [](QList<TFTPProfile>& l) { l.removeAt(2); }, "nas", true, {"nas", "club"}},
      // The user's own word on that profile: the certificate goes.
      {"another host",
       [](QList<TFTPProfile>& l) { named(l, "nas")->Host = "ftp://other.example"; }, "nas", false, all},
      {"another port", [](QList<TFTPProfile>& l) { named(l, "nas")->Port = 990; }, "nas", false, all},
      {"encryption no longer required",
       [](QList<TFTPProfile>& l) { named(l, "nas")->RequireEncryption = false; }, "nas", false, all},
      {"deleted", [](QList<TFTPProfile>& l) { l.removeAt(0); }, "", false, {"club", "work"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeStart();
    const QList<TFTPProfile> read = LoadPublishProfiles(file_);  // the second window opens
    ASSERT_EQ(read.size(), 3);
    {
      // The first window learns, in the order a publication learns it.
      QList<TFTPProfile> first = LoadPublishProfiles(file_);
      TFTPProfile seen = first[0];
      seen.CertificateSeen = true;
      ASSERT_TRUE(SaveProfileCertificates(file_, seen));
      seen.TrustedCertificate = kFingerprint;
      ASSERT_TRUE(SaveProfileCertificates(file_, seen));
    }
    QList<TFTPProfile> mine = read;
    c.edit(mine);
    QString error;
    QList<TFTPProfile> written;
    ASSERT_TRUE(SavePublishProfiles(file_, mine, &error, &read, &written)) << error.toStdString();

    QList<TFTPProfile> now = LoadPublishProfiles(file_);
    QStringList sections;
    for (const TFTPProfile& p : now) sections << p.Name;
    EXPECT_EQ(sections, c.sections);
    ASSERT_EQ(written.size(), now.size());
    for (qsizetype i = 0; i < now.size(); ++i) {
      SCOPED_TRACE(now[i].Name.toStdString());
      const bool holds = now[i].Name == QLatin1String(c.certificateOf) && c.certificateKept;
      EXPECT_EQ(now[i].CertificateSeen, holds);
      EXPECT_EQ(now[i].TrustedCertificate, holds ? kFingerprint : QString());
      // What the dialog shows after the save is what the file holds.
      EXPECT_EQ(written[i].Name, now[i].Name);
      EXPECT_EQ(written[i].CertificateSeen, now[i].CertificateSeen);
      EXPECT_EQ(written[i].TrustedCertificate, now[i].TrustedCertificate);
      EXPECT_EQ(written[i].Host, now[i].Host);
    }
    // This window's own changes are there too.
    for (const TFTPProfile& p : mine) {
      const TFTPProfile* there = named(now, p.Name);
      ASSERT_NE(there, nullptr) << p.Name.toStdString();
      EXPECT_EQ(there->Host, p.Host);
      EXPECT_EQ(there->Port, p.Port);
      EXPECT_EQ(there->RemoteFolder, p.RemoteFolder);
      EXPECT_EQ(there->Passive, p.Passive);
      EXPECT_EQ(there->RequireEncryption, p.RequireEncryption);
    }
    // A key of a later version stays with its profile.
    const IniFile ini(file_);
    if (*c.certificateOf) EXPECT_EQ(ini.ReadString(c.certificateOf, "LaterKey", ""), "kept");
  }
}

// What the other window did to the file stays when this one did not touch
// it: its new profile, its deletion, its change of host (which forgot the
// certificate there). What this window changed wins where both changed.
TEST_F(ProfilesOfTwoWindows, ChangesOfTheOtherWindowStay) {
  writeStart();
  // Both windows knew the certificate of nas.
  {
    TFTPProfile nas = LoadPublishProfiles(file_)[0];
    nas.CertificateSeen = true;
    nas.TrustedCertificate = kFingerprint;
    ASSERT_TRUE(SaveProfileCertificates(file_, nas));
  }
  const QList<TFTPProfile> read = LoadPublishProfiles(file_);
  {
    QList<TFTPProfile> other = LoadPublishProfiles(file_);
    const QList<TFTPProfile> otherRead = other;
    named(other, "nas")->Host = "moved.example";  // the profile dialog forgets the certificate
    named(other, "nas")->CertificateSeen = false;
    named(other, "nas")->TrustedCertificate.clear();
    named(other, "club")->RemoteFolder = "/theirs";
    other.removeAt(2);  // work
    TFTPProfile added;
    added.Name = "added";
    added.Host = "added.example";
    other << added;
    ASSERT_TRUE(SavePublishProfiles(file_, other, nullptr, &otherRead));
  }
  QList<TFTPProfile> mine = read;
  named(mine, "club")->RemoteFolder = "/mine";
  named(mine, "club")->UserName = "me";
  ASSERT_TRUE(SavePublishProfiles(file_, mine, nullptr, &read));

  const QList<TFTPProfile> now = LoadPublishProfiles(file_);
  QStringList sections;
  for (const TFTPProfile& p : now) sections << p.Name;
  EXPECT_EQ(sections, (QStringList{"nas", "club", "added"}));
  EXPECT_EQ(now[0].Host, "moved.example");
  EXPECT_FALSE(now[0].CertificateSeen);
  EXPECT_TRUE(now[0].TrustedCertificate.isEmpty());
  EXPECT_EQ(now[1].RemoteFolder, "/mine");
  EXPECT_EQ(now[1].UserName, "me");
  EXPECT_EQ(now[2].Host, "added.example");
}

// Learning never takes away: a window that knows less (a profile without the
// fingerprint another window trusted) keeps the file's certificate.
TEST_F(ProfilesOfTwoWindows, LearningAddsOnly) {
  writeStart();
  TFTPProfile nas = LoadPublishProfiles(file_)[0];
  nas.TrustedCertificate = kFingerprint;
  ASSERT_TRUE(SaveProfileCertificates(file_, nas));
  TFTPProfile knowsLess = nas;
  knowsLess.TrustedCertificate.clear();
  knowsLess.CertificateSeen = true;
  ASSERT_TRUE(SaveProfileCertificates(file_, knowsLess));
  const QList<TFTPProfile> now = LoadPublishProfiles(file_);
  EXPECT_EQ(now[0].TrustedCertificate, kFingerprint);
  EXPECT_TRUE(now[0].CertificateSeen);
  EXPECT_EQ(now[0].Host, "ftp://nas.local");
  EXPECT_EQ(now.size(), 3);
}

}  // namespace
}  // namespace tavolin
