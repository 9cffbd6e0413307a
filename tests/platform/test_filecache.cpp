// The private file cache: a folder of the user's own, bounded in size, whose
// entries are checked on every read.

#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "platform/FileCache.h"
#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace tavolin;

namespace {

QByteArray bytesOf(const QString& path) {
  QByteArray b;
  ReadWholeFile(path, &b);
  return b;
}

// Marks every entry as last used `seconds` ago.
void age(const PrivateFileCache& cache, int seconds) {
  const QStringList names = QDir(cache.Folder()).entryList(QDir::Files);
  for (const QString& n : names) {
    struct stat st {};
    ::stat(QFile::encodeName(cache.Folder() + n).constData(), &st);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec -= seconds;
    times[1].tv_sec -= seconds;
    ::utimensat(AT_FDCWD, QFile::encodeName(cache.Folder() + n).constData(), times, 0);
  }
}

}  // namespace

TEST(PrivateFileCache, StoresFetchesAndMakesFiles) {
  const QString base = test::makeTempDir("fcache");
  PrivateFileCache cache(base, {"Tavolin", "drawings"}, 1 << 20);
  ASSERT_TRUE(cache.IsOpen()) << cache.Error().toStdString();
  EXPECT_EQ(cache.Folder(), base + "Tavolin/drawings/");
  for (const QString& f : {base + "Tavolin", base + "Tavolin/drawings"})
    EXPECT_EQ(QFileInfo(f).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                            QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              0);

  QByteArray got;
  EXPECT_FALSE(cache.Fetch("key one", &got));
  ASSERT_TRUE(cache.Store("key one", "first bytes"));
  ASSERT_TRUE(cache.Store("key two", "second bytes"));
  ASSERT_TRUE(cache.Fetch("key one", &got));
  EXPECT_EQ(got, "first bytes");
  // Replacing an entry leaves one file per key.
  ASSERT_TRUE(cache.Store("key one", "newer bytes"));
  ASSERT_TRUE(cache.Fetch("key one", &got));
  EXPECT_EQ(got, "newer bytes");
  EXPECT_EQ(QDir(cache.Folder()).entryList(QDir::Files).size(), 2);

  // A fetched entry can become a file elsewhere, whole and under a new name.
  const QString made = base + "made.bin";
  ASSERT_TRUE(cache.Fetch("key two", nullptr, nullptr, made));
  EXPECT_EQ(bytesOf(made), "second bytes");
  // Refused content counts as damage: the entry goes.
  EXPECT_FALSE(cache.Fetch("key two", &got, [](const QByteArray& b) { return b.startsWith("GIF"); }));
  EXPECT_FALSE(cache.Fetch("key two", &got));
  EXPECT_EQ(bytesOf(made), "second bytes");

  // A new cache over the same folder finds what the first one kept.
  PrivateFileCache again(base, {"Tavolin", "drawings"}, 1 << 20);
  ASSERT_TRUE(again.Fetch("key one", &got));
  EXPECT_EQ(got, "newer bytes");
  again.Clear();
  EXPECT_FALSE(again.Fetch("key one", &got));
  EXPECT_EQ(again.Size(), 0);
}

TEST(PrivateFileCache, AStoredEntryBecomesAFileWhereAsked) {
  const QString base = test::makeTempDir("fcachelink");
  PrivateFileCache cache(base, {"drawings"}, 1 << 20);
  ASSERT_TRUE(cache.IsOpen());
  const QString a = base + "a.gif", b = base + "b.gif", taken = base + "taken.gif";
  ASSERT_TRUE(cache.Store("key", "picture bytes", a));
  EXPECT_EQ(bytesOf(a), "picture bytes");
  // Stored again alike: the entry is not written anew, only linked.
  ASSERT_TRUE(cache.Store("key", "picture bytes", b));
  EXPECT_EQ(bytesOf(b), "picture bytes");
  EXPECT_EQ(cache.Size(), qint64(QByteArray("picture bytes").size()));
  EXPECT_EQ(QDir(cache.Folder()).entryList(QDir::Files).size(), 1);
  // A name already taken is left alone; the entry is kept all the same.
  ASSERT_TRUE(QFile(taken).open(QIODevice::WriteOnly));
  EXPECT_FALSE(cache.Store("other key", "other bytes", taken));
  EXPECT_EQ(bytesOf(taken), "");
  QByteArray got;
  ASSERT_TRUE(cache.Fetch("other key", &got));
  EXPECT_EQ(got, "other bytes");
  ASSERT_TRUE(cache.Fetch("key", &got));
  EXPECT_EQ(got, "picture bytes");
}

TEST(PrivateFileCache, StaysWithinItsBoundDroppingTheLeastRecentlyUsed) {
  const QString base = test::makeTempDir("fcachebound");
  const QByteArray block(1000, 'x');
  {
    PrivateFileCache cache(base, {"c"}, 10000);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(cache.Store("old " + QByteArray::number(i), block));
    age(cache, 100000);
  }
  PrivateFileCache cache(base, {"c"}, 10000);
  // Used now, so it stays when the others go.
  ASSERT_TRUE(cache.Fetch("old 0", nullptr));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(cache.Store("new " + QByteArray::number(i), block));
  EXPECT_LE(cache.Size(), 10000);
  qint64 onDisk = 0;
  for (const QFileInfo& f : QDir(cache.Folder()).entryInfoList(QDir::Files)) onDisk += f.size();
  EXPECT_LE(onDisk, 10000);
  EXPECT_EQ(onDisk, cache.Size());
  // The entries not used for long went; the one used and the new stayed.
  EXPECT_TRUE(cache.Fetch("old 0", nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(cache.Fetch("new " + QByteArray::number(i), nullptr)) << i;
  int oldLeft = 0;
  for (int i = 1; i < 8; ++i) oldLeft += cache.Fetch("old " + QByteArray::number(i), nullptr) ? 1 : 0;
  EXPECT_EQ(oldLeft, 3);
  // Too large to keep at all.
  EXPECT_FALSE(cache.Store("huge", QByteArray(int(PrivateFileCache::kMaxEntryBytes) + 1, 'h')));
}

TEST(PrivateFileCache, RefusesFoldersItCannotCallItsOwn) {
  const QString base = test::makeTempDir("fcacheown");
  const QString elsewhere = test::makeTempDir("fcacheelsewhere");
  ASSERT_TRUE(QFile::link(elsewhere, base + "linked"));
  PrivateFileCache linked(base, {"linked", "drawings"}, 1 << 20);
  EXPECT_FALSE(linked.IsOpen());
  EXPECT_FALSE(linked.Store("k", "v"));
  EXPECT_FALSE(QFileInfo::exists(elsewhere + "drawings"));

  QFile plain(base + "plain");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_FALSE(PrivateFileCache(base, {"plain"}, 1 << 20).IsOpen());
  EXPECT_FALSE(PrivateFileCache(base, {".."}, 1 << 20).IsOpen());
  EXPECT_FALSE(PrivateFileCache(base + "missing", {"c"}, 1 << 20).IsOpen());

  // A folder of ours that others could read is made private.
  ASSERT_TRUE(QDir().mkdir(base + "wide"));
  ASSERT_EQ(::chmod(QFile::encodeName(base + "wide").constData(), 0755), 0);
  PrivateFileCache wide(base, {"wide"}, 1 << 20);
  EXPECT_TRUE(wide.IsOpen());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(base + "wide").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(PrivateFileCache, EntriesThatDoNotCheckOutAreMissing) {
  const QString base = test::makeTempDir("fcachecheck");
  PrivateFileCache cache(base, {"c"}, 1 << 20);
  ASSERT_TRUE(cache.Store("k", "the stored bytes"));
  const QString entry = cache.Folder() + QDir(cache.Folder()).entryList(QDir::Files).value(0);
  EXPECT_TRUE(PrivateFileCache::CheckEntry(QFileInfo(entry).fileName().toLatin1(), "k", "the stored bytes"));
  EXPECT_FALSE(PrivateFileCache::CheckEntry(QFileInfo(entry).fileName().toLatin1(), "other", "the stored bytes"));
  EXPECT_FALSE(PrivateFileCache::CheckEntry(QFileInfo(entry).fileName().toLatin1(), "k", "the stored byteS"));
  QFile f(entry);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("the stored byteS");
  f.close();
  EXPECT_FALSE(cache.Fetch("k", nullptr));
  EXPECT_FALSE(QFileInfo::exists(entry));
  // Stale half-written entries of a program that stopped are cleared.
  const QString temp = cache.Folder() + ".tmp-0123456789abcdef-abcdefgh";
  QFile t(temp);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.close();
  struct timespec old[2] = {{1000, 0}, {1000, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(temp).constData(), old, 0);
  PrivateFileCache later(base, {"c"}, 1 << 20);
  EXPECT_EQ(later.Size(), 0);
  EXPECT_FALSE(QFileInfo::exists(temp));
}

// Threads storing and fetching at once (as an export's drawing threads do):
// every fetch gives nothing or whole bytes stored under its key, every store
// of a new entry succeeds, and the cache stays within its bound. Run under
// the thread checker, this is also where it looks at the cache's lock.
TEST(PrivateFileCache, ThreadsStoringAndFetchingAtOnceSeeWholeEntries) {
  const QString base = test::makeTempDir("fcache-threads");
  const qint64 bound = 64 * 1024;
  PrivateFileCache cache(base, {"drawings"}, bound);
  ASSERT_TRUE(cache.IsOpen()) << cache.Error().toStdString();
  const auto bytesFor = [](int key, int version) {
    return QByteArray("entry ") + QByteArray::number(key) + ' ' + QByteArray::number(version) + ' ' +
           QByteArray(1000 + key * 10, char('a' + key % 26));
  };
  constexpr int kThreads = 6, kKeys = 40, kRounds = 30;
  std::atomic<int> wrong{0}, failedStores{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (int k = t % 3; k < kKeys; k += 3) {
          const QByteArray key = "key " + QByteArray::number(k);
          QByteArray got;
          if (cache.Fetch(key, &got)) {
            bool known = false;
            for (int v = 0; v < 10 && !known; ++v) known = got == bytesFor(k, v);
            if (!known) ++wrong;
          }
          if (!cache.Store(key, bytesFor(k, round % 10))) ++failedStores;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(failedStores.load(), 0);
  EXPECT_LE(cache.Size(), bound);
  // What is kept is whole: each entry found is one of the versions stored.
  for (int k = 0; k < kKeys; ++k) {
    QByteArray got;
    if (!cache.Fetch("key " + QByteArray::number(k), &got)) continue;
    bool known = false;
    for (int v = 0; v < 10 && !known; ++v) known = got == bytesFor(k, v);
    EXPECT_TRUE(known) << k;
  }
}

namespace {

bool lexists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isPlainFile(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Whatever stands at an entry's name that is not a regular file of the
// cache's owner - planted before the cache reads its folder, or after - is
// removed, never linked where a file is asked for, never followed, and the
// entry is written anew.
TEST(PrivateFileCache, WhatStandsAtAnEntrysNameIsNeverTaken) {
  const QByteArray key = "shape 7", bytes = "GIF89a the drawing";
  const QByteArray name = PrivateFileCache::EntryName(key, bytes);
  const QString secretFolder = test::makeTempDir("fcache-secret");
  const QString secret = secretFolder + "secret.gif";
  // The very bytes the entry would hold: only where they came from tells.
  ASSERT_TRUE(WriteFileAtomic(secret, bytes));
  struct Plant {
    const char* what;
    std::function<bool(const QString& at)> make;
  };
  const Plant plants[] = {
      {"a link to another file", [&](const QString& at) { return QFile::link(secret, at); }},
      {"a link to a folder", [&](const QString& at) { return QFile::link(secretFolder, at); }},
      {"a dangling link", [&](const QString& at) { return QFile::link(secretFolder + "none", at); }},
      {"a pipe", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
      {"a folder with files",
       [](const QString& at) { return QDir().mkpath(at + "/inner") && WriteFileAtomic(at + "/inner/f", "x"); }},
  };
  int n = 0;
  for (const Plant& p : plants) {
    for (const bool afterScan : {false, true}) {
      SCOPED_TRACE(std::string(p.what) + (afterScan ? ", after the folder was read" : ", before"));
      const QString base = test::makeTempDir("fcache-plant");
      const QString work = test::makeTempDir("fcache-work");
      PrivateFileCache cache(base, {"drawings"}, 1 << 20);
      ASSERT_TRUE(cache.IsOpen());
      const QString at = cache.Folder() + QString::fromLatin1(name);
      if (afterScan) {
        EXPECT_EQ(cache.Size(), 0);  // the folder is read now
      }
      ASSERT_TRUE(p.make(at));
      const QString fetched = work + "fetched" + QString::number(++n) + ".gif";
      QByteArray got;
      EXPECT_FALSE(cache.Fetch(key, &got, nullptr, fetched));
      EXPECT_FALSE(lexists(fetched));
      const QString stored = work + "stored.gif";
      EXPECT_TRUE(cache.Store(key, bytes, stored));
      EXPECT_TRUE(isPlainFile(stored));
      EXPECT_TRUE(isPlainFile(at));
      // Taken from the cache now: a file of its own, not the planted one.
      const QString again = work + "again.gif";
      ASSERT_TRUE(cache.Fetch(key, &got, nullptr, again));
      EXPECT_EQ(got, bytes);
      EXPECT_TRUE(isPlainFile(again));
      struct stat a {}, s {};
      ::lstat(QFile::encodeName(again).constData(), &a);
      ::lstat(QFile::encodeName(secret).constData(), &s);
      EXPECT_NE(a.st_ino, s.st_ino);
      EXPECT_EQ(bytesOf(secret), bytes);
      EXPECT_TRUE(QFileInfo(secretFolder).isDir());
    }
  }
}

// A link put at the entry's name once the cache has taken it is not
// followed either: the next fetch and the next store both refuse it.
TEST(PrivateFileCache, AnEntryTurnedIntoALinkIsRefused) {
  const QString base = test::makeTempDir("fcache-swap");
  const QString work = test::makeTempDir("fcache-swapwork");
  const QString secret = test::makeTempDir("fcache-swapsecret") + "secret";
  ASSERT_TRUE(WriteFileAtomic(secret, "not for publishing"));
  PrivateFileCache cache(base, {"c"}, 1 << 20);
  ASSERT_TRUE(cache.Store("k", "bytes"));
  const QString entry = cache.Folder() + QString::fromLatin1(PrivateFileCache::EntryName("k", "bytes"));
  ASSERT_TRUE(QFile::remove(entry));
  ASSERT_TRUE(QFile::link(secret, entry));
  // Stored again while the cache still names the entry: written anew.
  ASSERT_TRUE(cache.Store("k", "bytes", work + "a"));
  EXPECT_TRUE(isPlainFile(work + "a"));
  EXPECT_EQ(bytesOf(work + "a"), QByteArray("bytes"));
  ASSERT_TRUE(QFile::remove(entry));
  ASSERT_TRUE(QFile::link(secret, entry));
  EXPECT_FALSE(cache.Fetch("k", nullptr, nullptr, work + "b"));
  EXPECT_FALSE(lexists(work + "b"));
  EXPECT_FALSE(lexists(entry));
  EXPECT_EQ(bytesOf(secret), QByteArray("not for publishing"));
}

// Another user's file under an entry's name, whole and with the right sum,
// is not taken: in a folder that was open to others for a while, anyone
// could have put it there.
TEST(PrivateFileCache, AnotherUsersEntryIsNotTaken) {
  const QByteArray key = "k", bytes = "drawn bytes";
  struct Case {
    const char* how;
    bool byOwnerCheck;
  };
  for (const Case c : {Case{"the cache expects another user", true}, Case{"the file was given away", false}}) {
    SCOPED_TRACE(c.how);
    if (!c.byOwnerCheck && ::getuid() != 0) continue;  // only root can give a file away
    const QString base = test::makeTempDir("fcache-foreign");
    {
      PrivateFileCache writer(base, {"c"}, 1 << 20);
      ASSERT_TRUE(writer.Store(key, bytes));
    }
    const QString entry = base + "c/" + QString::fromLatin1(PrivateFileCache::EntryName(key, bytes));
    ASSERT_TRUE(isPlainFile(entry));
    if (!c.byOwnerCheck) {
      ASSERT_EQ(::chown(QFile::encodeName(entry).constData(), 4242, 4242), 0);
    }
    PrivateFileCache cache(base, {"c"}, 1 << 20);
    if (c.byOwnerCheck) cache.SetEntryOwner(::getuid() + 1);
    EXPECT_EQ(cache.Size(), 0);
    QByteArray got;
    EXPECT_FALSE(cache.Fetch(key, &got));
    EXPECT_FALSE(lexists(entry));
    if (c.byOwnerCheck) continue;
    // Planted after the folder was read, found at the store.
    ASSERT_TRUE(cache.Store(key, bytes));
    const QString work = test::makeTempDir("fcache-foreignwork");
    ASSERT_EQ(::chown(QFile::encodeName(entry).constData(), 4242, 4242), 0);
    ASSERT_TRUE(cache.Store(key, bytes, work + "linked"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(work + "linked").constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
  }
}
