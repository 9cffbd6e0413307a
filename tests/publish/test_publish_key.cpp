// The key that vouches for this user's record entries (publish.key in the
// user's data folder): made readable by its owner alone, read only when it
// is a key, and one that is not is told once and replaced.
#include "publish/PublishTestUtil.h"

#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace tavolin {
namespace {

class PublishKeyTest : public test::PublishTest {};

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

TEST_F(PublishKeyTest, OnlyAKeyOfThisUserIsReadAndAnyOtherIsToldOnceAndReplaced) {
  struct Case {
    const char* what;
    std::function<void(const QString& key)> make;
    const char* told;  // in the note; empty when nothing is told
  };
  const QByteArray good(32, 'k');
  const auto file = [](const QString& path, const QByteArray& bytes, QFile::Permissions mode) {
    ASSERT_TRUE(writeFile(path, bytes));
    ASSERT_TRUE(QFile::setPermissions(path, mode));
  };
  const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
  const Case cases[] = {
      {"none yet", [](const QString&) {}, ""},
      {"a key", [&](const QString& k) { file(k, good, own); }, ""},
      {"an empty file", [&](const QString& k) { file(k, QByteArray(), own); }, "holds 0 bytes, not the 32 of a key"},
      {"a byte short", [&](const QString& k) { file(k, good.left(31), own); }, "holds 31 bytes, not the 32 of a key"},
      {"a byte more", [&](const QString& k) { file(k, good + 'x', own); }, "holds 33 bytes, not the 32 of a key"},
      {"a file of a gigabyte",
       [&](const QString& k) {
         file(k, QByteArray(), own);
         QFile f(k);
         ASSERT_TRUE(f.resize(qint64(1) << 30));
       },
       "holds 1073741824 bytes, not the 32 of a key"},
      {"a key others may read", [&](const QString& k) { file(k, good, own | QFile::ReadGroup | QFile::ReadOther); },
       "could be read by other users"},
      {"a symbolic link to a key",
       [&](const QString& k) {
         const QString elsewhere = test::makeTempDir(QStringLiteral("elsewhere")) + QStringLiteral("key");
         file(elsewhere, good, own);
         ASSERT_TRUE(QFile::link(elsewhere, k));
       },
       "is a symbolic link"},
  };
  const mode_t umaskBefore = ::umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserDataFolder = test::makeTempDir(QStringLiteral("user"));
    const QString key = UserDataFolder + QStringLiteral("publish.key");
    c.make(key);
    const QString note = TakeSealKeyNote();
    if (*c.told) {
      EXPECT_TRUE(note.contains(key + QStringLiteral(", ") + QString::fromLatin1(c.told))) << note.toStdString();
      EXPECT_TRUE(note.contains(QStringLiteral("a new key replaces it"))) << note.toStdString();
    } else {
      EXPECT_EQ(note, QString());
    }
    EXPECT_EQ(TakeSealKeyNote(), QString()) << "told once";
    // What stands there now is a key of this user alone.
    EXPECT_TRUE(S_ISREG(modeOf(key)));
    EXPECT_EQ(modeOf(key) & 0777, mode_t(0600));
    EXPECT_EQ(QFileInfo(key).size(), 32);
    if (QByteArray(c.what) == "a key") EXPECT_EQ(readFile(key), good);
  }
  ::umask(umaskBefore);
}

// The note reaches the publication's words: a publication is where the user
// learns that its record starts to be vouched for anew.
TEST_F(PublishKeyTest, AReplacedKeyIsToldByThePublicationThatFoundIt) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  UserDataFolder = test::makeTempDir(QStringLiteral("user"));
  ASSERT_TRUE(writeFile(UserDataFolder + QStringLiteral("publish.key"), "not a key"));
  const QString folder = test::makeTempDir(QStringLiteral("pub"));
  for (int round = 0; round < 2; ++round) {
    TSitePublishInfo job;
    job.OutputFolder = folder;
    job.Place = FolderPlace(folder);
    ASSERT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join(QLatin1Char('\n')).toStdString();
    const QString told = job.Notes().join(QLatin1Char('\n'));
    EXPECT_EQ(told.contains(QStringLiteral("publish.key, holds 9 bytes, not the 32 of a key: a new key replaces it.")),
              round == 0)
        << told.toStdString();
  }
}

}  // namespace
}  // namespace tavolin
