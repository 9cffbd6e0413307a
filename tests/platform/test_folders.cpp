/*
 * Tests the folder helpers: a per-user private temporary folder under TMPDIR, unique work folders,
 * the application folder read from an environment variable or a built-in path, user folders inside
 * the test sandbox, and the clearing of session folders whose lock is no longer held. EnvGuard
 * changes one environment variable for a scope and puts it back when the scope ends. modeOf and
 * exists use lstat, so a symbolic link is judged by itself and not by its target. The session test
 * builds each kind of folder first, then checks what ClearEndedSessionFolders removes and how many
 * it counts.
 */
#include "platform/Folders.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavolin;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
 public:
  // Whether the variable was set is recorded before anything changes it; a null QString unsets the
  // variable instead of setting it to an empty value.
  EnvGuard(const char* name, const QString& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    if (value.isNull())
      ::unsetenv(name);
    else
      ::setenv(name, QFile::encodeName(value).constData(), 1);
  }
  // A variable that was set, even to an empty value, gets its old bytes back; one that was not set
  // is removed again.
  ~EnvGuard() {
    if (had_)
      ::setenv(name_, old_.constData(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// lstat reports the entry itself, and the 07777 mask drops the file-type bits. If lstat fails, the
// zeroed stat makes the result 0 after the EXPECT has already failed.
mode_t modeOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st.st_mode & 07777;
}

QString expectedTempFolder(const QString& tmp) {
  // For example, tmp "/tmp/x/" and uid 1000 give "/tmp/x/Tavolin-1000/", because cleanPath removes
  // the trailing slash before the name is appended.
  return QDir::cleanPath(tmp) + "/Tavolin-" + QString::number(::getuid()) + "/";
}

}  // namespace

TEST(Folders, PrivateTempFolderIsCreatedPrivate) {
  const QString tmp = test::makeTempDir("tmpdir");
  EnvGuard env("TMPDIR", tmp);
  QString err;
  const QString folder = PrivateTempFolder(&err);
  ASSERT_EQ(folder, expectedTempFolder(tmp)) << err.toStdString();
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(modeOf(folder), mode_t(0700));
  // A second call finds the same folder; a wider mode is narrowed again.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  EXPECT_EQ(PrivateTempFolder(&err), folder);
  EXPECT_EQ(modeOf(folder), mode_t(0700));
}

TEST(Folders, PrivateTempFolderRefusesLinksAndFiles) {
  struct Case {
    const char* name;
    bool link;  // else a plain file
  };
  const Case cases[] = {{"symbolic link to a folder", true}, {"plain file", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString tmp = test::makeTempDir("tmpdir");
    const QString elsewhere = test::makeTempDir("elsewhere");
    EnvGuard env("TMPDIR", tmp);
    // cleanPath removes the trailing slash, so the link or file is created at the folder's own
    // name.
    const QString target = QDir::cleanPath(expectedTempFolder(tmp));
    if (c.link) {
      ASSERT_TRUE(QFile::link(QDir::cleanPath(elsewhere), target));
    } else {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString err;
    EXPECT_EQ(PrivateTempFolder(&err), QString());
    EXPECT_FALSE(err.isEmpty());
    if (c.link) {
      EXPECT_TRUE(err.contains("symbolic link")) << err.toStdString();
      // If the target had become 0700, the permissions would have been changed through the link.
      EXPECT_NE(modeOf(elsewhere), mode_t(0700)) << "the link target must not be touched";
    }
  }
}

TEST(Folders, UniqueWorkFolders) {
  const QString parent = test::makeTempDir("work");
  QString err;
  const QString a = MakeUniqueWorkFolder(parent, "edit", &err);
  const QString b = MakeUniqueWorkFolder(parent, "edit", &err);
  ASSERT_FALSE(a.isEmpty()) << err.toStdString();
  ASSERT_FALSE(b.isEmpty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith(parent + "edit"));
  EXPECT_TRUE(a.endsWith('/'));
  EXPECT_TRUE(QFileInfo(a).isDir());
  EXPECT_EQ(modeOf(a), mode_t(0700));
  // A parent that does not exist and a prefix that contains a slash both produce an empty string.
  EXPECT_EQ(MakeUniqueWorkFolder(parent + "missing/", "x", &err), QString());
  EXPECT_EQ(MakeUniqueWorkFolder(parent, "a/b", &err), QString());
}

TEST(Folders, AppFolderResolution) {
  const QString data = test::makeTempDir("data");
  {
    // "sub/.." must be cleaned away, and the argument is ignored while the variable is set.
    EnvGuard env("TAVOLIN_APPDIR", data + "sub/..");
    EXPECT_EQ(ResolveAppFolder("/nowhere"), data);
  }
  {
    EnvGuard env("TAVOLIN_APPDIR", QString());
    // The test program is not installed, so the built-in folder is used.
    EXPECT_EQ(ResolveAppFolder(data + "inner"), data + "inner/");
    EXPECT_EQ(ResolveAppFolder(QString()), QString());
  }
}

TEST(Folders, UserFoldersLiveInTheSandbox) {
  const QString root = test::sandboxRoot();
  ASSERT_FALSE(root.isEmpty());
  const QString config = UserConfigFolder();
  // The config folder follows XDG_CONFIG_HOME with the application's name appended.
  EXPECT_EQ(config, QDir::cleanPath(qEnvironmentVariable("XDG_CONFIG_HOME")) + "/Tavolin/");
  EXPECT_TRUE(QFileInfo(config).isDir());
  const struct {
    const char* name;
    QString value;
  } folders[] = {{"config", config}, {"documents", DocumentsFolder()}, {"pictures", PicturesFolder()}};
  for (const auto& f : folders) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(f.value.startsWith(root)) << f.value.toStdString();
    EXPECT_TRUE(f.value.endsWith('/'));
    EXPECT_TRUE(QFileInfo(f.value).isDir());
  }
}

TEST(Folders, TrailingSlash) {
  EXPECT_EQ(WithTrailingSlash(""), "");
  EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
  EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
}

namespace {

bool exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The nested file means only a recursive removal can clear the folder.
void fill(const QString& folder) {
  QDir().mkpath(folder + "/sub/deeper");
  QFile f(folder + "/sub/deeper/picture.gif");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("GIF89a");
}

}  // namespace

TEST(Folders, WorkingFoldersOfEndedSessionsAreCleared) {
  const QString parent = test::makeTempDir("sessions");
  const QString outside = test::makeTempDir("sessions-outside");
  QFile keep(outside + "keep.txt");
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.write("mine");
  keep.close();

  // This process's live session.
  const QString live = MakeSessionFolder(parent, "doc");
  ASSERT_FALSE(live.isEmpty());
  EXPECT_TRUE(live.startsWith(parent + "doc") && live.endsWith('/'));
  EXPECT_EQ(QFileInfo(live).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  fill(live);
  // A session that ended in this process without clearing its folder, with
  // a link inside that leads out.
  const QString ended = MakeSessionFolder(parent, "doc");
  ASSERT_FALSE(ended.isEmpty());
  fill(ended);
  // The link leads out of a folder that will be cleared; keep.txt, checked below, shows the
  // removal did not follow it.
  ASSERT_TRUE(QFile::link(outside, ended + "sub/out"));
  // Releasing the folder drops its lock, so this folder now counts as an ended session.
  ReleaseSessionFolder(ended);
  // An older session's folder, which never had a lock.
  fill(parent + "doc12");
  // Another process's session: alive, then killed.
  const QString other = MakeUniqueWorkFolder(parent, "doc");
  fill(other);
  // The child locks the folder with flock, so this session stays alive until the child is killed.
  QProcess holder;
  // One process that holds the folder's lock as a session does.
  holder.start("python3", {"-c",
                           "import fcntl, os, sys, time\n"
                           "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
                           "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                           "print('held', flush=True)\n"
                           "time.sleep(60)\n",
                           other});
  ASSERT_TRUE(holder.waitForStarted());
  // Wait until it says it holds the folder's lock (a loaded machine can take
  // seconds to start it), then check that it does.
  while (!holder.canReadLine() && holder.waitForReadyRead(60000)) {
  }
  bool held = false;
  // Retries a non-blocking lock for up to about five seconds (500 tries, 10 ms apart); if the lock
  // is refused, the child holds it.
  for (int i = 0; i < 500 && !held; ++i) {
    const int fd = ::open(QFile::encodeName(other).constData(), O_RDONLY | O_DIRECTORY);
    held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    if (!held) ::usleep(10000);
  }
  ASSERT_TRUE(held);
  // What is not a session folder of ours stays.
  ASSERT_TRUE(QFile::link(outside, parent + "docLink"));
  fill(parent + "Preview");
  fill(parent + "doc");
  fill(parent + "doc-x");
  QFile plain(parent + "docfile1");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  bool foreign = false;
  if (::getuid() == 0) {
    fill(parent + "docForeign");
    // chown works only for root, so the foreign-folder check runs only when it succeeded.
    foreign = ::chown(QFile::encodeName(parent + "docForeign").constData(), 4242, 4242) == 0;
  }

  // Two folders are cleared, the ended one and doc12; live is locked by this process and other by
  // the child.
  EXPECT_EQ(ClearEndedSessionFolders(parent, "doc"), 2);
  EXPECT_FALSE(exists(ended));
  EXPECT_FALSE(exists(parent + "doc12"));
  EXPECT_TRUE(exists(live + "sub/deeper/picture.gif"));
  EXPECT_TRUE(exists(other + "sub/deeper/picture.gif"));
  for (const char* stays : {"docLink", "Preview/sub", "doc/sub", "doc-x/sub", "docfile1"})
    EXPECT_TRUE(exists(parent + stays)) << stays;
  if (foreign) {
    EXPECT_TRUE(exists(parent + "docForeign/sub"));
  }
  EXPECT_TRUE(QFileInfo(parent + "docLink").isSymLink());
  EXPECT_TRUE(exists(outside + "keep.txt"));

  // Killed: its lock goes with it, and so does its folder.
  holder.kill();
  ASSERT_TRUE(holder.waitForFinished());
  // Killing the child releases its lock, so the folder it held is cleared as well.
  EXPECT_EQ(ClearEndedSessionFolders(parent, "doc"), 1);
  EXPECT_FALSE(exists(other));
  EXPECT_TRUE(exists(live + "sub/deeper/picture.gif"));
  EXPECT_TRUE(exists(outside + "keep.txt"));
  ReleaseSessionFolder(live);
  // Once released, the last live folder is cleared too.
  EXPECT_EQ(ClearEndedSessionFolders(parent, "doc"), 1);
  EXPECT_FALSE(exists(live));
}
