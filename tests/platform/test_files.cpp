/*
 * Checks the file helpers: which names are plain path components or plain file names, how
 * PlainFileName rewrites the rest, whether a path lies inside a folder by text and through
 * symbolic links, atomic writes and whole reads, byte comparison of two files, and removing a
 * folder tree without following links. Each test either runs a table of cases or builds a small
 * tree under a folder from test::makeTempDir and checks each result. Paths are joined by plain
 * string concatenation, so the temporary folder must end with a slash.
 */
#include "platform/FileUtil.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tavolin;

namespace {

// ASSERT_TRUE in a void helper returns only from this helper, so a file that cannot be opened
// marks the test failed while the calling test keeps running.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

}  // namespace

TEST(FileUtil, PlainPathComponents) {
  struct Case {
    QString name;
    bool plain;
  };
  // Separators of either kind, NUL, the empty name, "." and ".." are refused; "..." and
  // leading-dot names pass, since only the exact dot names step between folders.
  const Case cases[] = {
      {"index.html", true},
      {"page 2.htm", true},
      {"...", true},
      {".hidden", true},
      {"caf\u00e9", true},
      {"a:b", true},  // allowed on Linux; Windows names are judged elsewhere
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"/", false},
      {"a\\b", false},
      {"..\\x", false},
      {QString("a") + QChar(0) + "b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(IsPlainPathComponent(c.name), c.plain);
  }
}

// The one rule for every name the program writes, from both sides: what it
// stops is made plain (and only then changed), every ordinary name goes
// through as it is.
TEST(FileUtil, NamesTheProgramWritesArePlainAndOrdinaryNamesStayAsTheyAre) {
  // Worked sizes: U+00E9 takes two bytes in UTF-8, so 100 of them make 200 bytes and pass
  // untrimmed; U+6587 takes three, so 83 of them plus ".png" make 253 bytes.
  const QString long200 = QString(100, QChar(0x00e9));  // 200 bytes of UTF-8
  const QString cjk250 = QString(83, QChar(0x6587)) + ".png";  // 253 bytes
  // A lone high surrogate cannot be written as UTF-8; the expected result shows it replaced by one
  // underscore.
  const QString lone = QString("a") + QChar(0xD800) + "b.png";
  struct Case {
    QString name;
    bool joinable;  // IsPlainPathComponent
    QString plain;  // PlainFileName; the name itself when it is plain
  };
  // Each stopped character becomes one underscore, so "\r\n" gives two; a run of leading dots
  // becomes "file." as "..hidden.gif" gives "file.hidden.gif", and with nothing after it, as in
  // "...", just "file". Trimmed names keep their extension: 79 characters of three bytes plus
  // ".png" make 241 bytes.
  const Case cases[] = {
      // Let through unchanged.
      {"index.html", true, "index.html"},
      {"My Photo (2).JPG", true, "My Photo (2).JPG"},
      {"page 2.htm", true, "page 2.htm"},
      {"caf\u00e9 cr\u00e8me.png", true, "caf\u00e9 cr\u00e8me.png"},
      {"\u65e5\u672c\u8a9e\u306e\u5199\u771f.jpg", true, "\u65e5\u672c\u8a9e\u306e\u5199\u771f.jpg"},
      {"\u0635\u0648\u0631\u0629.gif", true, "\u0635\u0648\u0631\u0629.gif"},
      {"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.png", true,
       "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.png"},  // a joiner inside a Persian word
      {"\U0001F600 smile.png", true, "\U0001F600 smile.png"},
      {"a.b.c.tar.gz", true, "a.b.c.tar.gz"},
      {"a:b", true, "a:b"},
      {"ends with dot.", true, "ends with dot."},
      {long200, true, long200},
      // Stopped, and made plain.
      {"a\nb.png", false, "a_b.png"},
      {"a\r\nDELE index.html", false, "a__DELE index.html"},
      {"tab\there.gif", false, "tab_here.gif"},
      {QString("bell") + QChar(0x07) + ".png", false, "bell_.png"},
      {QString("del") + QChar(0x7f) + ".png", false, "del_.png"},
      {QString("c1") + QChar(0x85) + ".png", false, "c1_.png"},
      {QString("line") + QChar(0x2028) + "sep.png", false, "line_sep.png"},
      {QString("para") + QChar(0x2029) + ".png", false, "para_.png"},
      {lone, false, "a_b.png"},
      {QString("a") + QChar(0) + "b", false, "a_b"},
      {"a/b.png", false, "a_b.png"},
      {"../../evil", false, "file._.._evil"},
      {"a\\b.png", false, "a_b.png"},
      {"/", false, "_"},
      {"", false, "file"},
      {".", false, "file"},
      {"..", false, "file"},
      {"...", true, "file"},
      {".htaccess", true, "file.htaccess"},
      {".png", true, "file.png"},
      {"..hidden.gif", true, "file.hidden.gif"},
      {cjk250, true, QString(79, QChar(0x6587)) + ".png"},
      {QString(300, 'x'), true, QString(kMaxPlainNameBytes, 'x')},
      {QString(250, 'y') + ".jpeg", true, QString(kMaxPlainNameBytes - 5, 'y') + ".jpeg"},
  };
  // A row counts as a plain file name exactly when its expected result equals the name, so
  // joinable and plain can differ: ".htaccess" is a valid component but is still rewritten.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(IsPlainPathComponent(c.name), c.joinable);
    const bool plain = c.plain == c.name;
    EXPECT_EQ(IsPlainFileName(c.name), plain);
    // Whatever the input, the rewrite must itself be plain, within kMaxPlainNameBytes, and
    // unchanged by a second pass.
    const QString made = PlainFileName(c.name);
    EXPECT_EQ(made, c.plain);
    EXPECT_TRUE(IsPlainFileName(made)) << made.toStdString();
    EXPECT_LE(made.toUtf8().size(), kMaxPlainNameBytes);
    // Made once, it stays.
    EXPECT_EQ(PlainFileName(made), made);
  }
}

TEST(FileUtil, PathInsideByText) {
  struct Case {
    const char* folder;
    const char* path;
    bool inside;
  };
  // Judged on text alone: "." and ".." are folded before comparing, a relative path counts from
  // the folder, the folder itself is not inside it, and components are compared whole, so
  // "/srv/site2/a" and "/srv/sit" are outside. An empty folder or path is never inside.
  const Case cases[] = {
      {"/srv/site", "/srv/site/a.html", true},
      {"/srv/site/", "/srv/site/img/a.gif", true},
      {"/srv/site", "img/a.gif", true},  // relative to the folder
      {"/srv/site", "/srv/site/./a", true},
      {"/srv/site", "/srv/site/x/../a", true},
      {"/srv/site", "/srv/site", false},
      {"/srv/site", "/srv/site/", false},
      {"/srv/site", "/srv/site/..", false},
      {"/srv/site", "/srv/site/../other/a", false},
      {"/srv/site", "../a", false},
      {"/srv/site", "/srv/site2/a", false},
      {"/srv/site", "/srv/sit", false},
      {"/srv/site", "/etc/passwd", false},
      {"/srv/site", "", false},
      {"", "/srv/site/a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " | " + c.path);
    EXPECT_EQ(IsPathInside(c.folder, c.path), c.inside);
  }
}

TEST(FileUtil, PathInsideThroughLinks) {
  // Layout: site/real, a sibling outside, site/escape linking to outside, site/alias linking to
  // site/real, and root/sitelink linking to site.
  const QString root = test::makeTempDir("inside");
  const QString site = root + "site";
  const QString outside = root + "outside";
  ASSERT_TRUE(QDir().mkpath(site + "/real"));
  ASSERT_TRUE(QDir().mkpath(outside));
  ASSERT_TRUE(QFile::link(outside, site + "/escape"));
  ASSERT_TRUE(QFile::link(site + "/real", site + "/alias"));
  ASSERT_TRUE(QFile::link(site, root + "sitelink"));

  // Folders that do not exist yet below a link are judged by where the link leads, so
  // escape/new/deeper stays outside.
  EXPECT_FALSE(IsPathInside(site, site + "/escape/a.txt"));
  EXPECT_FALSE(IsPathInside(site, site + "/escape/new/deeper/a.txt"));
  EXPECT_TRUE(IsPathInside(site, site + "/alias/a.txt"));       // a link that stays inside
  EXPECT_TRUE(IsPathInside(site, site + "/real/new/a.txt"));    // folders not made yet
  EXPECT_TRUE(IsPathInside(root + "sitelink", site + "/a.txt")); // the folder given through a link
  EXPECT_TRUE(IsPathInside(site, root + "sitelink/a.txt"));
  // ".." is taken after the link, as the system does.
  EXPECT_FALSE(IsPathInside(site, site + "/escape/../a.txt"));
  EXPECT_TRUE(IsPathInside(site, site + "/alias/../a.txt"));
  // alias resolves to site/real, so the first ".." reaches site and the second reaches root, which
  // lies outside.
  EXPECT_FALSE(IsPathInside(site, site + "/alias/../.."));
  EXPECT_TRUE(IsPathInside(site, site + "/alias/."));
  // The last component is not resolved: a writer replaces a link there.
  EXPECT_TRUE(IsPathInside(site, site + "/escape"));
}

TEST(FileUtil, WriteAndReadFiles) {
  const QString dir = test::makeTempDir("files");
  QString err;
  // The length is given because the literal holds a NUL; without it the bytes would stop at
  // "binary".
  const QByteArray data("line\r\nbinary\0zero", 17);
  ASSERT_TRUE(WriteFileAtomic(dir + "a.bin", data, &err)) << err.toStdString();
  QByteArray back;
  ASSERT_TRUE(ReadWholeFile(dir + "a.bin", &back, &err));
  EXPECT_EQ(back, data);
  // Replacing keeps no temporary files behind.
  ASSERT_TRUE(WriteFileAtomic(dir + "a.bin", "new", &err));
  ASSERT_TRUE(ReadWholeFile(dir + "a.bin", &back));
  EXPECT_EQ(back, QByteArray("new"));
  // Hidden is listed too, so a leftover dot-named temporary file would show up here.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"a.bin"});

  // A missing parent folder makes the write fail and fills err rather than creating the folders.
  EXPECT_FALSE(WriteFileAtomic(dir + "no/such/folder/a.bin", "x", &err));
  EXPECT_FALSE(err.isEmpty());
  err.clear();
  EXPECT_FALSE(ReadWholeFile(dir + "missing.bin", &back, &err));
  EXPECT_FALSE(err.isEmpty());
}

TEST(FileUtil, SameFileContents) {
  const QString dir = test::makeTempDir("same");
  // The large copies differ only in their last byte, so a match needs the whole 200 KiB compared,
  // not just a prefix.
  QByteArray big(200 * 1024, 'x');
  QByteArray bigChangedAtEnd = big;
  bigChangedAtEnd[bigChangedAtEnd.size() - 1] = 'y';
  writeFile(dir + "a", "hello");
  writeFile(dir + "b", "hello");
  writeFile(dir + "c", "hellO");
  writeFile(dir + "d", "hello!");
  writeFile(dir + "e", "");
  writeFile(dir + "f", "");
  writeFile(dir + "big1", big);
  writeFile(dir + "big2", big);
  writeFile(dir + "big3", bigChangedAtEnd);
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // A missing file matches nothing, not even itself, while two empty files match.
  const Case cases[] = {
      {"a", "b", true},      {"a", "c", false},       {"a", "d", false},
      {"e", "f", true},      {"a", "a", true},        {"big1", "big2", true},
      {"big1", "big3", false}, {"a", "missing", false}, {"missing", "missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(SameFileContents(dir + c.a, dir + c.b), c.same);
  }
}

TEST(FileUtil, RemoveFolderTreeStaysInside) {
  const QString root = test::makeTempDir("rm");
  const QString victim = root + "work";
  const QString keep = root + "keep";
  ASSERT_TRUE(QDir().mkpath(victim + "/a/b/c"));
  ASSERT_TRUE(QDir().mkpath(keep + "/sub"));
  writeFile(keep + "/precious.txt", "keep");
  writeFile(keep + "/sub/also.txt", "keep");
  writeFile(victim + "/a/file.txt", "x");
  writeFile(victim + "/a/b/c/deep.txt", "x");
  writeFile(victim + "/.hidden", "x");
  // Links to a folder, to a file and to nothing sit inside the tree; removal must delete the links
  // themselves and leave keep and its files in place.
  ASSERT_TRUE(QFile::link(keep, victim + "/link-to-folder"));
  ASSERT_TRUE(QFile::link(keep + "/precious.txt", victim + "/a/link-to-file"));
  ASSERT_TRUE(QFile::link(root + "nothing", victim + "/dangling"));

  EXPECT_TRUE(RemoveFolderTree(victim));
  EXPECT_FALSE(QFileInfo::exists(victim));
  EXPECT_TRUE(QFileInfo::exists(keep + "/precious.txt"));
  EXPECT_TRUE(QFileInfo::exists(keep + "/sub/also.txt"));

  // A folder that is already gone counts as removed.
  EXPECT_TRUE(RemoveFolderTree(victim));  // nothing there any more

  // A link given as the folder is refused and left alone, as is its target.
  ASSERT_TRUE(QFile::link(keep, root + "linked"));
  // A link given as the tree root is refused outright, and both the link and its target stay.
  EXPECT_FALSE(RemoveFolderTree(root + "linked"));
  EXPECT_TRUE(QFileInfo(root + "linked").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(keep + "/sub/also.txt"));
  // A plain file is not a folder tree.
  EXPECT_FALSE(RemoveFolderTree(keep + "/precious.txt"));
  EXPECT_TRUE(QFileInfo::exists(keep + "/precious.txt"));
  EXPECT_FALSE(RemoveFolderTree(""));
}
