// The recent lists: order, the limit of 20 and the list file.
#include <gtest/gtest.h>

#include <QFile>

#include "common/TestEnv.h"
#include "model/cwMruManager.h"

using namespace tavolin;

TEST(RecentList, AddTable) {
  struct Case {
    QStringList start;  // most recent first
    QString add;
    QStringList expect;
  };
  const Case cases[] = {
      {{}, "a.wss", {"a.wss"}},
      {{"a.wss", "b.wss", "c.wss"}, "c.wss", {"c.wss", "a.wss", "b.wss"}},
      {{"a.wss", "b.wss", "c.wss"}, "a.wss", {"a.wss", "b.wss", "c.wss"}},
      // Another letter case moves the stored entry and keeps its spelling.
      {{"a.wss", "Site.wss"}, "SITE.WSS", {"Site.wss", "a.wss"}},
      {{"a.wss"}, "d.wss", {"d.wss", "a.wss"}},
  };
  for (const Case& c : cases) {
    TMRUManager m(20);
    // Adding in reverse gives the listed order, because each Add puts its entry at the front: for
    // {"a.wss", "b.wss", "c.wss"} the adds are c, b, a, which leaves a, b, c.
    for (int i = c.start.size() - 1; i >= 0; --i) m.Add(c.start[i]);
    ASSERT_EQ(m.Items(), c.start);
    // Adding an entry already in the list moves it to the front without duplicating it, so
    // {"a.wss", "b.wss", "c.wss"} plus "c.wss" gives {"c.wss", "a.wss", "b.wss"}.
    m.Add(c.add);
    EXPECT_EQ(m.Items(), c.expect) << c.add.toStdString();
  }
}

TEST(RecentList, TwentyEntriesTheTwentyFirstDropsTheOldest) {
  TMRUManager m(20);
  // After twenty adds, s20 is at index 0 and s1, the first added, is at index 19.
  for (int i = 1; i <= 20; ++i) m.Add(QString("s%1.wss").arg(i));
  EXPECT_EQ(m.GetCount(), 20);
  EXPECT_EQ(m.GetItem(19), "s1.wss");
  // The twenty-first add pushes s1 out, so the count stays at 20 and s2 becomes the oldest entry.
  m.Add("s21.wss");
  EXPECT_EQ(m.GetCount(), 20);
  EXPECT_EQ(m.GetItem(0), "s21.wss");
  EXPECT_EQ(m.GetItem(19), "s2.wss");
  // Indexes outside 0 to count-1 give an empty string.
  EXPECT_EQ(m.GetItem(20), "");
  EXPECT_EQ(m.GetItem(-1), "");
  // Remove matches "S5.WSS" to the stored "s5.wss" despite the letter case, while a name not in
  // the list leaves the count unchanged.
  m.Remove("S5.WSS");
  EXPECT_EQ(m.GetCount(), 19);
  m.Remove("absent");
  EXPECT_EQ(m.GetCount(), 19);
  // After the removal there are 19 entries with s2 last at index 18, so dropping it leaves s3 at
  // index 17.
  m.DropLast();
  EXPECT_EQ(m.GetItem(17), "s3.wss");
}

TEST(RecentList, FileRoundTripAndLongFiles) {
  const QString dir = test::makeTempDir("mru");
  TMRUManager m(20);
  // A missing file still records the file name and leaves the list empty.
  m.LoadFromFile(dir + "missing.dat");
  EXPECT_EQ(m.FileName(), dir + "missing.dat");
  EXPECT_EQ(m.GetCount(), 0);
  // An empty list saves as a file of zero bytes.
  ASSERT_TRUE(m.SaveToFile(dir + "empty.dat"));
  EXPECT_EQ(QFile(dir + "empty.dat").size(), 0);

  QFile f(dir + "long.dat");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The 25 lines hold spaces, an ampersand and a non-ASCII letter, end in CRLF and are written as
  // UTF-8, and loading keeps only the first 20.
  for (int i = 1; i <= 25; ++i) f.write(QString("/s/%1 & ü.wss\r\n").arg(i).toUtf8());
  f.close();
  TMRUManager l(20);
  l.LoadFromFile(dir + "long.dat");
  ASSERT_EQ(l.GetCount(), 20);
  EXPECT_EQ(l.GetItem(0), QString("/s/1 & ü.wss"));
  EXPECT_EQ(l.GetItem(19), QString("/s/20 & ü.wss"));
  ASSERT_TRUE(l.SaveToFile(dir + "out.dat"));
  TMRUManager back(20);
  back.LoadFromFile(dir + "out.dat");
  EXPECT_EQ(back.Items(), l.Items());
  QFile out(dir + "out.dat");
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // Saving writes UTF-8 with CRLF line ends in list order, so the escaped bytes are the UTF-8 form
  // of the ü in the first entry.
  EXPECT_TRUE(out.readAll().startsWith("/s/1 & \xc3\xbc.wss\r\n/s/2"));
  // An unwritable place fails and says so.
  EXPECT_FALSE(l.SaveToFile(dir + "no/such/folder/x.dat"));
}

// A list file made by someone else: only its first lines are read, and a line
// no path or address is that long is dropped.
TEST(RecentList, HostileListFilesKeepTheirFirstSensibleLines) {
  const QString dir = test::makeTempDir("mruhostile");
  // The two lines sit one byte over the entry limit and exactly at it, which tests the limit from
  // both sides.
  const QByteArray longLine(TMRUManager::kMaxEntryBytes + 1, 'x');
  const QByteArray longest(TMRUManager::kMaxEntryBytes, 'y');
  QByteArray manyLines;
  for (int i = 0; i < 100000; ++i) manyLines += "/m/" + QByteArray::number(i) + ".wss\r\n";
  struct Case {
    const char* name;
    QByteArray bytes;
    qint64 sparseSize;  // grown with zero bytes to this size when not 0
    QStringList want;
  } cases[] = {
      {"many lines", manyLines, 0,
       [] {
         QStringList l;
         for (int i = 0; i < 20; ++i) l << QString("/m/%1.wss").arg(i);
         return l;
       }()},
      {"a line too long among the first", "a.wss\r\n" + longLine + "\r\nb.wss\r\n", 0, {"a.wss", "b.wss"}},
      {"the longest line kept", longest + "\nb.wss", 0, {QString(longest), "b.wss"}},
      {"an endless line after the first", "a.wss\r\n", 64 * 1024 * 1024, {"a.wss"}},
      {"lone carriage returns end lines", "a.wss\rb.wss\r\nc.wss", 0, {"a.wss", "b.wss", "c.wss"}},
      {"empty lines stay entries", "a.wss\r\n\r\nb.wss\r\n", 0, {"a.wss", "", "b.wss"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile f(dir + "list.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(c.bytes), c.bytes.size());
    // Resizing pads the file with zero bytes, so "a.wss" is followed by one 64 MiB line, and only
    // the first line is expected back.
    if (c.sparseSize) {
      ASSERT_TRUE(f.resize(c.sparseSize));
    }
    f.close();
    TMRUManager m(20);
    m.LoadFromFile(dir + "list.dat");
    EXPECT_EQ(m.Items(), c.want);
  }
}
