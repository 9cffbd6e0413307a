// Telling whether a file is still the one read or written, and writes that
// refuse to replace what they did not expect.
#include "platform/DiskStamp.h"
#include "platform/FileUtil.h"

#include "common/NonRegularFiles.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <functional>

using namespace tavolin;

namespace {

bool put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray get(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(FileStamps, WhatCountsAsTheSameFile) {
  const QString dir = test::makeTempDir("stamps");
  const QString file = dir + "site.wss";
  struct Case {
    const char* what;
    std::function<bool()> change;
    bool same;
  };
  const Case cases[] = {
      {"nothing", [] { return true; }, true},
      {"a new time only", [&] {
         struct utimbuf t {1000000000, 1000000000};
         return ::utime(QFile::encodeName(file).constData(), &t) == 0;
       }, true},
      {"the same bytes under a new file", [&] { return QFile::remove(file) && put(file, "<site>one</site>"); }, true},
      {"other bytes of the same size", [&] { return put(file, "<site>two</site>"); }, false},
      {"longer", [&] { return put(file, "<site>one</site>\n"); }, false},
      {"removed", [&] { return QFile::remove(file); }, false},
      {"a folder in its place", [&] { return QFile::remove(file) && QDir().mkdir(file); }, false},
      {"a pipe in its place", [&] { return QFile::remove(file) && test::MakeNamedPipe(file); }, false},
      {"a link to the same bytes", [&] {
         return put(dir + "target", "<site>one</site>") && QFile::remove(file) && QFile::link(dir + "target", file);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(dir + "target");
    QDir(file).removeRecursively();
    QFile::remove(file);
    ASSERT_TRUE(put(file, "<site>one</site>"));
    const DiskStamp before = StampOfPath(file);
    ASSERT_EQ(before.kind, DiskStamp::File);
    ASSERT_TRUE(c.change());
    const DiskStamp now = StampOfPath(file, &before);
    EXPECT_EQ(SameFileState(before, now), c.same);
    EXPECT_EQ(SameFileState(now, before), c.same);
  }
  // Nothing at the name twice is the same; an unknown stamp never is.
  QDir(file).removeRecursively();
  QFile::remove(file);
  EXPECT_TRUE(SameFileState(StampOfPath(file), StampOfPath(file)));
  EXPECT_FALSE(SameFileState(DiskStamp(), DiskStamp()));
}

// A pipe at the name is looked at, never waited on.
TEST(FileStamps, APipeIsNotOpenedForItsBytes) {
  const QString pipe = test::makeTempDir("stamppipe") + "site.wss";
  ASSERT_TRUE(test::MakeNamedPipe(pipe));
  EXPECT_EQ(StampOfPath(pipe).kind, DiskStamp::Other);
}

// The write's stamp is the file as it then stands; a check that fails just
// before the new file takes the name leaves the old one and no temporary file.
TEST(FileStamps, AGuardedWriteReplacesOnlyWhatItExpected) {
  const QString dir = test::makeTempDir("guarded");
  const QString file = dir + "site.wss";
  ASSERT_TRUE(put(file, "old"));
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    int asked = 0;
    DiskStamp written;
    AtomicWriteChecks checks;
    checks.written = &written;
    checks.beforeReplace = [&](QString* why) {
      ++asked;
      // The new file is whole by now and the old one still stands.
      EXPECT_EQ(get(file), "old");
      if (!allow && why) *why = "refused";
      return allow;
    };
    QString error;
    EXPECT_EQ(WriteFileAtomic(file, "new bytes", &error, WriteMode::Synced, checks), allow);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(get(file), allow ? "new bytes" : "old");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"site.wss"});
    if (allow) {
      EXPECT_TRUE(error.isEmpty());
      EXPECT_TRUE(SameFileState(written, StampOfPath(file)));
      // Without the bytes, the same file unchanged is known by where and when it was written.
      DiskStamp bare = written;
      bare.digest.clear();
      EXPECT_TRUE(SameFileState(bare, StampOfPath(file)));
      ASSERT_TRUE(put(file, "new bytez"));
      EXPECT_FALSE(SameFileState(written, StampOfPath(file)));
    } else {
      EXPECT_EQ(error, "refused");
    }
  }
}
