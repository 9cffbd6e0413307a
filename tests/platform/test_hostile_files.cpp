// The file layer under hostile conditions: links prepared at the names a
// writer uses, device files and pipes where files are expected, temporary
// files left by an interrupted save, a file-size limit during a save, and
// settings files whose first line reads differently once trimmed.
#include "platform/FileUtil.h"
#include "platform/IniFile.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavolin;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

}  // namespace

TEST(HostileFiles, WritersReplaceALinkAtTheirNameInsteadOfWritingThroughIt) {
  const QString out = test::makeTempDir("out");
  const QString elsewhere = test::makeTempDir("elsewhere");
  writeRaw(elsewhere + "victim.txt", "precious");
  writeRaw(elsewhere + "source.gif", "GIF89a picture");
  ASSERT_TRUE(QFile::link(elsewhere + "victim.txt", out + "index.html"));
  ASSERT_TRUE(QFile::link(elsewhere + "victim.txt", out + "copy.gif"));

  QString error;
  ASSERT_TRUE(WriteFileAtomic(out + "index.html", "<html></html>", &error)) << error.toStdString();
  ASSERT_TRUE(CopyFileAtomic(elsewhere + "source.gif", out + "copy.gif", &error, WriteMode::Bulk))
      << error.toStdString();

  EXPECT_EQ(readAll(elsewhere + "victim.txt"), QByteArray("precious"));
  for (const char* name : {"index.html", "copy.gif"}) {
    const QFileInfo info(out + name);
    EXPECT_FALSE(info.isSymLink()) << name;
    EXPECT_TRUE(info.isFile()) << name;
  }
  EXPECT_EQ(readAll(out + "index.html"), QByteArray("<html></html>"));
  EXPECT_EQ(readAll(out + "copy.gif"), QByteArray("GIF89a picture"));
  // Nothing of the writers' own is left behind.
  EXPECT_EQ(entries(out), QStringList({"copy.gif", "index.html"}));
}

TEST(HostileFiles, AWriteKeepsTheOldFilesPermissions) {
  const QString dir = test::makeTempDir("perm");
  writeRaw(dir + "site.wss", "old");
  ASSERT_EQ(::chmod(QFile::encodeName(dir + "site.wss").constData(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomic(dir + "site.wss", "new"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dir + "site.wss").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readAll(dir + "site.wss"), QByteArray("new"));
}

TEST(HostileFiles, OnlyRegularFilesAreComparedCopiedOrRead) {
  const QString dir = test::makeTempDir("dev");
  writeRaw(dir + "a.gif", "");
  const QString fifo = dir + "pipe.gif";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Each of these would block or read forever if it were opened as a file.
  for (const QString& special : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/../dev/zero"), fifo}) {
    SCOPED_TRACE(special.toStdString());
    EXPECT_FALSE(IsRegularFile(special));
    EXPECT_FALSE(SameFileContents(special, QStringLiteral("/dev/zero")));
    EXPECT_FALSE(SameFileContents(dir + "a.gif", special));
    QString error;
    EXPECT_FALSE(CopyFileAtomic(special, dir + "copy.gif", &error));
    EXPECT_FALSE(error.isEmpty());
    QByteArray bytes;
    EXPECT_FALSE(ReadWholeFile(special, &bytes));
  }
  EXPECT_FALSE(QFileInfo::exists(dir + "copy.gif"));
  EXPECT_TRUE(SameFileContents(dir + "a.gif", dir + "a.gif"));
}

TEST(HostileFiles, ASyncedSaveRemovesTemporaryFilesOfInterruptedSaves) {
  const QString dir = test::makeTempDir("stale");
  writeRaw(dir + "site.wss", "old");
  // What a save killed between writing and renaming leaves behind.
  writeRaw(dir + ".site.wss.tvtmp-k3x9q2", "half a site");
  writeRaw(dir + ".site.wss.tvtmp-000000", "another half");
  // Not of the pattern, or not of this file: kept.
  writeRaw(dir + ".other.wss.tvtmp-abcdef", "another site's");
  writeRaw(dir + "site.wss.tvtmp-abcdef", "no leading dot");
  writeRaw(dir + ".site.wss.tvtmp-abc", "too short");
  ASSERT_TRUE(QDir().mkdir(dir + ".site.wss.tvtmp-folder"));

  ASSERT_TRUE(WriteFileAtomic(dir + "site.wss", "new", nullptr, WriteMode::Synced));
  EXPECT_EQ(readAll(dir + "site.wss"), QByteArray("new"));
  EXPECT_EQ(entries(dir), QStringList({".other.wss.tvtmp-abcdef", ".site.wss.tvtmp-abc",
                                       ".site.wss.tvtmp-folder", "site.wss", "site.wss.tvtmp-abcdef"}));
}

TEST(HostileFiles, BulkWritesLeaveOtherTemporaryFilesAlone) {
  const QString dir = test::makeTempDir("bulk");
  writeRaw(dir + ".page.html.tvtmp-k3x9q2", "someone's write in progress");
  {
    const BulkWriteScope bulk;
    ASSERT_TRUE(WriteFileAtomic(dir + "page.html", "<p>"));
  }
  EXPECT_TRUE(QFileInfo::exists(dir + ".page.html.tvtmp-k3x9q2"));
  EXPECT_EQ(readAll(dir + "page.html"), QByteArray("<p>"));
}

// A process id that no process has any more.
pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

void makeOld(const QString& path, int seconds) {
  const QDateTime when = QDateTime::currentDateTime().addSecs(-seconds);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// What saves and exports killed earlier left in a folder is cleared by the
// next write into it; what a running write or anyone else owns stays.
TEST(HostileFiles, AWriteClearsTheFolderOfTemporaryFilesOfEndedProcesses) {
  const QString dir = test::makeTempDir("killed");
  const QString outside = test::makeTempDir("outside");
  writeRaw(outside + "keep.gif", "not ours to remove");
  const QString dead = QString::number(endedProcess());
  const QString live = QString::number(::getpid());
  struct Entry {
    QString name;
    bool stale;
  };
  const Entry cases[] = {
      {".site.wss.tvtmp-" + dead + "-k3x9q2", true},
      {".page.html.tvtmp-" + dead + "-000000", true},
      {".a.gif.tvtmp-" + live + "-abcdef", false},       // a write in progress
      {".old.gif.tvtmp-q1w2e3", true},                     // older form, an hour untouched
      {".new.gif.tvtmp-q1w2e3", false},                    // older form, just written
      {"page.html.tvtmp-" + dead + "-abcdef", false},     // no leading dot
      {".page.html.tvtmp-" + dead + "-ABCDEF", false},    // not our letters
      {".page.html.tvtmp-" + dead + "-abcdefg", false},   // too long
      {".tvtmp-" + dead + "-abcdef", false},              // no target name
      {".page.html.tvtmp-0" + dead + "-abcdef", false},   // not a process number we write
  };
  for (const Entry& e : cases) writeRaw(dir + e.name, "half a file");
  makeOld(dir + ".old.gif.tvtmp-q1w2e3", 2 * 60 * 60);
  // A link and a folder under a stale name are never removed or followed.
  const QString link = ".link.gif.tvtmp-" + dead + "-abcdef";
  ASSERT_TRUE(QFile::link(outside + "keep.gif", dir + link));
  const QString folder = ".d.gif.tvtmp-" + dead + "-abcdef";
  ASSERT_TRUE(QDir().mkdir(dir + folder));

  {
    const BulkWriteScope bulk;  // an export writing a page of its own
    ASSERT_TRUE(WriteFileAtomic(dir + "index.html", "<p>"));
  }
  QStringList expected{"index.html", link, folder};
  for (const Entry& e : cases)
    if (!e.stale) expected << e.name;
  expected.sort();
  QStringList left = entries(dir);
  left.sort();
  EXPECT_EQ(left, expected);
  EXPECT_EQ(readAll(outside + "keep.gif"), QByteArray("not ours to remove"));

  // A synced save of a file clears its own stale twins at once, whatever the
  // folder has seen before.
  const QString twin = ".site.wss.tvtmp-" + dead + "-zzzzzz";
  writeRaw(dir + twin, "half a site");
  const QString running = ".site.wss.tvtmp-" + live + "-yyyyyy";
  writeRaw(dir + running, "being written");
  ASSERT_TRUE(WriteFileAtomic(dir + "site.wss", "whole", nullptr, WriteMode::Synced));
  EXPECT_FALSE(QFileInfo::exists(dir + twin));
  EXPECT_TRUE(QFileInfo::exists(dir + running));
  EXPECT_EQ(readAll(dir + "site.wss"), QByteArray("whole"));
}

// Writes killed with SIGKILL at any moment: the file is always whole and,
// once the folder is written again, no temporary file is left.
TEST(HostileFiles, WritesKilledMidwayLeaveNothingBehind) {
  const QString dir = test::makeTempDir("kill9");
  const QByteArray a(3 << 20, 'a'), b(3 << 20, 'b');
  writeRaw(dir + "page.html", a);
  for (int round = 0; round < 8; ++round) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const BulkWriteScope bulk;
      for (int i = 0;; ++i) WriteFileAtomic(dir + "page.html", i % 2 ? a : b);
    }
    ::usleep(useconds_t(20000 + 7000 * round));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  {
    const BulkWriteScope bulk;
    ASSERT_TRUE(WriteFileAtomic(dir + "other.html", "<p>"));
  }
  QStringList left = entries(dir);
  left.removeAll("other.html");
  // A bulk write can be killed between taking the old name away and putting
  // the new file there; otherwise the page is one whole version.
  if (!left.isEmpty()) {
    EXPECT_EQ(left, QStringList{"page.html"});
    const QByteArray now = readAll(dir + "page.html");
    EXPECT_TRUE(now == a || now == b);
  }
}

// Runs fn in a child process whose files may not grow past limit bytes, with
// SIGXFSZ ignored so that a write past the limit fails instead of killing it.
// The child's exit code: 0 when fn returned true.
int runUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(3);
    ::_exit(fn() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(HostileFiles, AWriteThatRunsOutOfRoomKeepsTheOldFileWhole) {
  const QString dir = test::makeTempDir("full");
  const QByteArray old(3000, 'o');
  const QByteArray bigger(7000, 'n');
  writeRaw(dir + "site.wss", old);
  writeRaw(dir + "big.bin", bigger);
  for (const WriteMode mode : {WriteMode::Synced, WriteMode::Bulk}) {
    SCOPED_TRACE(int(mode));
    EXPECT_EQ(runUnderFileSizeLimit(2048,
                                    [&] {
                                      QString error;
                                      const bool ok = WriteFileAtomic(dir + "site.wss", bigger, &error, mode);
                                      // A failure names its reason.
                                      return !ok && !error.isEmpty();
                                    }),
              0);
    EXPECT_EQ(runUnderFileSizeLimit(2048, [&] { return !CopyFileAtomic(dir + "big.bin", dir + "site.wss", nullptr, mode); }),
              0);
    EXPECT_EQ(readAll(dir + "site.wss"), old);
    EXPECT_EQ(entries(dir), QStringList({"big.bin", "site.wss"}));
  }
  // Within the limit the same write succeeds.
  EXPECT_EQ(runUnderFileSizeLimit(8192, [&] { return WriteFileAtomic(dir + "site.wss", bigger); }), 0);
  EXPECT_EQ(readAll(dir + "site.wss"), bigger);
}

// Both kinds of write over what already stands at the name: a file keeps its
// permissions and gets the new bytes, a link is replaced without touching what
// it points at, and no temporary file is left behind.
TEST(HostileFiles, WritesOverAnExistingNameReplaceItWhole) {
  for (const WriteMode mode : {WriteMode::Synced, WriteMode::Bulk}) {
    SCOPED_TRACE(int(mode));
    const QString dir = test::makeTempDir("over");
    const QString elsewhere = test::makeTempDir("over-else");
    writeRaw(dir + "page.html", QByteArray(5000, 'o'));
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "page.html").constData(), 0640), 0);
    writeRaw(elsewhere + "victim.txt", "keep");
    ASSERT_TRUE(QFile::link(elsewhere + "victim.txt", dir + "linked.html"));
    QString error;
    ASSERT_TRUE(WriteFileAtomic(dir + "page.html", "new", &error, mode)) << error.toStdString();
    ASSERT_TRUE(WriteFileAtomic(dir + "linked.html", "fresh", &error, mode)) << error.toStdString();
    EXPECT_EQ(readAll(dir + "page.html"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir + "page.html").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(QFileInfo(dir + "linked.html").isSymLink());
    EXPECT_EQ(readAll(dir + "linked.html"), "fresh");
    EXPECT_EQ(readAll(elsewhere + "victim.txt"), "keep");
    EXPECT_EQ(entries(dir), QStringList({"linked.html", "page.html"}));
  }
}

TEST(HostileFiles, SettingsFilesReadTheSameAfterBeingWrittenBack) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const QByteArray bom("\xEF\xBB\xBF");
  const Case cases[] = {
      {"one mark", bom + "[Main]\r\nkey=1\r\n"},
      {"two marks", bom + bom + "[Main]\r\nkey=1\r\n"},
      {"three marks", bom + bom + bom + "[Main]\r\nkey=1\r\n"},
      {"blanks before a marked section", "   " + bom + "[Main]\r\nkey=1\r\n"},
      {"mark after a comment", "; note\r\n" + bom + "[Main]\r\nkey=1\r\n"},
      {"indented comment", "   ;  spaced comment  \r\n[Main]\r\nkey=1\r\n  odd line  \r\n"},
      {"blank first line", "\r\n\r\n[Main]\r\nkey=1\r\n"},
      {"mark alone", bom + bom + "\r\n[Main]\r\nkey=1\r\n"},
      {"doubled line ends", "[Main]\r\nkey=1\r\r\n]\r\r\nodd\r"},
  };
  const QString dir = test::makeTempDir("ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir + QString::fromLatin1(c.name).replace(' ', '_') + ".dat";
    writeRaw(path, c.bytes);
    IniFile first(path);
    const QString text = first.toText();
    const QStringList sections = first.ReadSections();
    const QString value = first.ReadString("Main", "key", "missing");
    ASSERT_TRUE(first.UpdateFile());
    const QByteArray written = readAll(path);
    EXPECT_FALSE(written.startsWith(bom));
    IniFile second(path);
    EXPECT_EQ(second.toText(), text);
    EXPECT_EQ(second.ReadSections(), sections);
    EXPECT_EQ(second.ReadString("Main", "key", "missing"), value);
    // Written once more, nothing moves.
    ASSERT_TRUE(second.UpdateFile());
    EXPECT_EQ(readAll(path), written);
  }
  // One mark is the encoding mark; a second one is text of the first line.
  IniFile two(dir + "two_marks.dat");
  EXPECT_EQ(two.ReadSections(), QStringList());
  IniFile one(dir + "one_mark.dat");
  EXPECT_EQ(one.ReadString("Main", "key", "missing"), QStringLiteral("1"));
  // Lines the program does not read are kept exactly.
  IniFile comments(dir + "indented_comment.dat");
  EXPECT_TRUE(comments.toText().startsWith(QStringLiteral("   ;  spaced comment  \n")));
  EXPECT_TRUE(comments.toText().contains(QStringLiteral("\n  odd line  \n")));
}

TEST(HostileFiles, KeysThatWouldReadBackAsSomethingElseAreNotWritten) {
  IniFile ini{QString()};
  ini.WriteString("Main", ";comment", "1");
  ini.WriteString("Main", "[Other", "]");
  ini.WriteString("Main", "plain", "2");
  IniFile back{QString()};
  back.loadText(ini.toText());
  EXPECT_EQ(back.ReadSections(), QStringList({"Main"}));
  EXPECT_EQ(back.ReadSection("Main"), QStringList({"plain"}));
}
