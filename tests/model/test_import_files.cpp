// The local files a page import may read, and the addresses its browser
// asks for them by.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUuid>

#include <unistd.h>

#include "model/ImportFiles.h"
#include "model/ModelTestUtil.h"

using namespace tavolin;
using test::makeTempDir;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile::remove(path);
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

TEST(ImportFiles, AddressesNameOnlyCleanAbsolutePaths) {
  const struct {
    const char* address;
    const char* path;  // "" for none
  } cases[] = {
      {"tavolin-import://local/home/u/docs/os.html", "/home/u/docs/os.html"},
      {"tavolin-import://LOCAL/a%20b/c%C3%A9.css?v=3#top", "/a b/c\xC3\xA9.css"},
      {"TAVOLIN-IMPORT://local/x.png", "/x.png"},
      {"tavolin-import://local/a%2Fb", "/a/b"},
      {"tavolin-import://other/etc/passwd", ""},
      {"tavolin-import://local:80/etc/passwd", ""},
      {"tavolin-import://me@local/etc/passwd", ""},
      {"tavolin-import://local/a/%2e%2e/b", ""},
      {"tavolin-import://local/a/%2E/b", ""},
      {"tavolin-import://local/a%00b", ""},
      {"tavolin-import://local/a%FFb", ""},
      {"tavolin-import://local", ""},
      {"file:///etc/passwd", ""},
      {"tavolin-import:/etc/passwd", ""},
      {"http://local/etc/passwd", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(ImportPathOfAddress(QString::fromUtf8(c.address)), QString::fromUtf8(c.path));
  }
  // There and back.
  for (const QString path : {"/home/u/a b/c#d?.html", "/x/%41/y.css", "/\xC3\xA9t\xC3\xA9/z.png"}) {
    EXPECT_EQ(ImportPathOfUrl(ImportUrlOfFile(path)), path);
    EXPECT_EQ(QUrl(ImportAddressToFile(ImportUrlOfFile(path).toString())).toLocalFile(), path);
  }
}

TEST(ImportFiles, TheBrowserIsNeverGivenXml) {
  const struct {
    const char* path;
    bool isPage;
    const char* type;  // "" refused
  } cases[] = {
      {"/d/os.html", true, "text/html"},       {"/d/index.php", true, "text/html"},
      {"/d/page", true, "text/html"},          {"/d/s.css", false, "text/css"},
      {"/d/notes.txt", true, "text/plain"},    {"/d/page.asp", true, "text/html"},
      {"/d/p.PNG", false, "image/png"},        {"/d/f.woff2", false, "font/woff2"},
      {"/d/other.htm", false, "text/html"},    {"/d/data.bin", false, "application/octet-stream"},
      {"/d/page.xml", true, ""},               {"/d/page.XHTML", true, ""},
      {"/d/a.xht", false, ""},                 {"/d/abs.xsl", false, ""},
      {"/d/abs.xslt", false, ""},              {"/d/logo.svg", false, ""},
      {"/d/wrap.xml", false, ""},              {"/d/x.dtd", false, ""},
      {"/d/feed.rss", true, ""},               {"/d/.xml", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ImportContentType(QString::fromUtf8(c.path), c.isPage), QByteArray(c.type));
  }
}

// A page that names no character set is given to the browser as UTF-8 only
// when every byte of it is, as a browser reading a file decides.
TEST(ImportFiles, APageIsGivenAsUtf8OnlyWhenItNamesNoCharacterSetAndIsUtf8) {
  const QByteArray text = "<p>Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xf0\x9f\x98\x80</p>";
  const struct {
    const char* name;
    QByteArray page;
    bool utf8;
  } cases[] = {
      {"unnamed", "<html><head><title>x</title></head><body>" + text, true},
      {"no head", text, true},
      {"ascii only", "<html><body><p>plain words</p>", false},
      {"meta charset", "<html><head><meta charset=\"iso-8859-1\"></head><body>" + text, false},
      {"meta in capitals", "<HTML><HEAD><META CHARSET = 'UTF-8'></HEAD><BODY>" + text, false},
      {"http-equiv", "<meta http-equiv=\"content-type\" content=\"text/html;charset=koi8-r\">" + text, false},
      {"late in the head", "<html><head><!--" + QByteArray(5000, 'x') + "--><meta charset=latin1></head>" + text,
       false},
      // In the text of the page, no declaration.
      {"meta after the body", "<html><body>" + text + "<meta charset=latin1>", true},
      {"charset without a value", "<html><head><meta name=\"charset\"></head><body>" + text, true},
      {"byte order mark", "\xEF\xBB\xBF<html><body>" + text, false},
      {"utf-16 mark", QByteArray("\xFF\xFE<\0h\0", 6) + text, false},
      {"latin-1 letters", "<html><body><p>caf\xe9</p>", false},
      {"cut sequence at the end", "<p>\xe6\x97\xa5\xe6\x97", false},
      {"overlong slash", "<p>\xe6\x97\xa5\xc0\xaf", false},
      {"overlong three bytes", "<p>\xe0\x80\xaf", false},
      {"surrogate", "<p>\xed\xa0\x80", false},
      {"past U+10FFFF", "<p>\xf4\x90\x80\x80", false},
      {"stray continuation", "<p>\xe6\x97\xa5\x80", false},
      {"five bytes", "<p>\xf8\x88\x80\x80\x80", false},
      {"nul bytes", QByteArray("<p>\0\xc3\xa9\0</p>", 9), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImportHtmlCharset(c.page), c.utf8 ? QByteArray("utf-8") : QByteArray());
  }
}

TEST(ImportFiles, TheAreaIsTheTreeAroundThePageBelowTheHomeFolder) {
  const QString home = QDir::cleanPath(QDir::homePath());
  const QString work = makeTempDir("area");  // beside the home folder
  const QString outsideRoot = QDir::cleanPath(work + "..") + "/";
  ASSERT_TRUE(writeFile(home + "/docs/html/lib/os.html", "<p>x</p>"));
  ASSERT_TRUE(writeFile(home + "/top.html", "<p>x</p>"));
  ASSERT_TRUE(writeFile(work + "a/b/p.html", "<p>x</p>"));
  const struct {
    QString page, root;
  } roots[] = {
      {home + "/docs/html/lib/os.html", home + "/docs/"},
      {home + "/top.html", home + "/"},
      {work + "a/b/p.html", outsideRoot},
      {home + "/docs/html/lib/../lib/os.html", home + "/docs/"},
      {"relative/p.html", ""},
  };
  for (const auto& r : roots) {
    SCOPED_TRACE(r.page.toStdString());
    const ImportFileArea area(r.page);
    EXPECT_EQ(area.Root(), r.root);
  }
  EXPECT_TRUE(ImportFileArea().IsEmpty());
}

TEST(ImportFiles, FilesAreTakenOnlyInsideTheAreaAndAsJudged) {
  const QString home = QDir::cleanPath(QDir::homePath());
  const QString tree = home + "/manual/";
  const QString dir = tree + "html/ch1/";
  ASSERT_TRUE(writeFile(dir + "page.html", "<p>x</p>"));
  ASSERT_TRUE(writeFile(dir + "pic.png", "PIC"));
  ASSERT_TRUE(writeFile(tree + "html/_static/s.css", "CSS"));
  ASSERT_TRUE(writeFile(tree + "html/.secret.css", "HIDDEN"));
  ASSERT_TRUE(writeFile(home + "/Documents/tax.png", "TAX"));
  ASSERT_TRUE(writeFile(tree + "other/linked.png", "LINKED"));
  QFile::remove(dir + "second.png");
  ASSERT_EQ(::link(QFile::encodeName(tree + "other/linked.png").constData(),
                   QFile::encodeName(dir + "second.png").constData()), 0);
  QFile::remove(dir + "tax.png");
  ASSERT_EQ(::symlink(QFile::encodeName(home + "/Documents/tax.png").constData(),
                      QFile::encodeName(dir + "tax.png").constData()), 0);
  QFile::remove(dir + "up.css");
  ASSERT_EQ(::symlink("../_static/s.css", QFile::encodeName(dir + "up.css").constData()), 0);
  ImportFileArea area(dir + "page.html");
  const struct {
    QString path;
    bool pageFolderOnly;
    const char* bytes;  // what is read; nullptr: refused
    const char* why;    // a piece of the reason
  } cases[] = {
      {dir + "pic.png", false, "PIC", ""},
      {tree + "html/_static/s.css", false, "CSS", ""},
      {dir + "up.css", false, "CSS", ""},
      {dir + "../_static/s.css", false, "CSS", ""},
      {tree + "other/linked.png", false, nullptr, "more than one name"},
      {dir + "second.png", false, nullptr, "more than one name"},
      {tree + "html/.secret.css", false, nullptr, "hidden"},
      {home + "/Documents/tax.png", false, nullptr, "outside the folders the import reads"},
      {dir + "tax.png", false, nullptr, "a link leads there"},
      {dir + "../../../Documents/tax.png", false, nullptr, "outside the folders the import reads"},
      {dir + "missing.png", false, nullptr, "not found"},
      {dir + "pic.png", true, "PIC", ""},
      {tree + "html/_static/s.css", true, nullptr, "outside the imported page's folder"},
      {dir + "up.css", true, nullptr, "a link leads there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + (c.pageFolderOnly ? " (page folder)" : ""));
    QString why;
    const JudgedFile file = area.Take(c.path, &why, c.pageFolderOnly);
    EXPECT_EQ(file.IsValid(), c.bytes != nullptr) << why.toStdString();
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
    if (!c.pageFolderOnly) {
      QByteArray bytes;
      EXPECT_EQ(area.Read(c.path, &bytes, &why, 1024), c.bytes != nullptr);
      EXPECT_EQ(bytes, QByteArray(c.bytes ? c.bytes : ""));
    }
  }
  // A web page's import reads nothing.
  ImportFileArea none;
  QString why;
  EXPECT_FALSE(none.Take(dir + "pic.png", &why).IsValid());
  EXPECT_FALSE(why.isEmpty());
  // Larger than the import takes: refused, or when its start will do (a
  // page read for its text), that start and the word that there is more.
  QByteArray bytes;
  EXPECT_FALSE(area.Read(dir + "pic.png", &bytes, &why, 2));
  EXPECT_TRUE(bytes.isEmpty());
  bool cut = false;
  EXPECT_TRUE(area.Read(dir + "pic.png", &bytes, &why, 2, &cut));
  EXPECT_EQ(bytes, "PI");
  EXPECT_TRUE(cut);
  EXPECT_TRUE(area.Read(dir + "pic.png", &bytes, &why, 3, &cut));
  EXPECT_EQ(bytes, "PIC");
  EXPECT_FALSE(cut);
  // The start of a file the rule refuses is refused all the same.
  EXPECT_FALSE(area.Read(dir + "tax.png", &bytes, &why, 2, &cut));
  EXPECT_TRUE(bytes.isEmpty());
  EXPECT_FALSE(cut);
}

// A page outside the home folder reads its own tree only: never a shared
// folder's other content (temporary folders, the other disks of a mount
// folder), while a package's documentation still reads the style sheets and
// pictures one or two folders up, through the link its package makes.
TEST(ImportFiles, APageOutsideTheHomeFolderReadsItsOwnTreeOnly) {
  const QString sys = makeTempDir("system");
  SetImportSystemRootForTest(sys);
  struct Restore {
    ~Restore() { SetImportSystemRootForTest(QString()); }
  } restore;
  const QString doc = sys + "usr/share/doc/";
  const QStringList files = {
      "tmp/x/site/page.html", "tmp/x/site/pic.png", "tmp/x/style.css", "tmp/other/shot.png", "tmp/krb5cc_1000",
      "tmp/saved.html", "tmp/saved_files/pic.png", "tmp/shot.png",
      "var/tmp/y/page.html", "var/tmp/y/pic.png", "var/tmp/z/pic.png",
      "dev/shm/s/page.html", "dev/shm/s/pic.png", "dev/shm/t/pic.png",
      "mnt/disk/web/page.html", "mnt/disk/web/pic.png", "mnt/disk/style/s.css", "mnt/otherdisk/private/photo.png",
      "media/user/disk/web/page.html", "media/user/disk/pic.png", "media/user/other/photo.png",
      "run/media/user/disk/site/page.html", "run/media/user/disk/logo.png", "run/media/user/other/photo.png",
      "usr/share/doc/pkg/html/_static/basic.css", "usr/share/doc/pkg/html/library/os.html",
      "usr/share/doc/pkg/html/c-api/sub/abstract.html", "usr/share/doc/other/secret.png",
      "usr/share/javascript/jquery/jquery.js",
      "opt/app/docs/html/a/b/page.html", "opt/app/docs/html/style.css", "opt/app/docs/private.png",
      "var/page.html", "var/page_files/pic.png", "var/lib/db.png"};
  for (const QString& f : files) ASSERT_TRUE(writeFile(sys + f, "x")) << f.toStdString();
  // The package's documentation as the distribution lays it out: the tree
  // under another package's name, reached through links.
  QDir().mkpath(doc + "pkg-doc");
  ASSERT_EQ(::symlink("../pkg/html", QFile::encodeName(doc + "pkg-doc/html").constData()), 0);
  ASSERT_EQ(::symlink("../../../../javascript/jquery/jquery.js",
                      QFile::encodeName(doc + "pkg/html/_static/jquery.js").constData()), 0);
  const struct {
    const char* page;
    const char* root;  // the area's folder
    QStringList taken, refused;
  } cases[] = {
      {"tmp/x/site/page.html", "tmp/x/", {"tmp/x/site/pic.png", "tmp/x/style.css"},
       {"tmp/other/shot.png", "tmp/krb5cc_1000", "tmp/shot.png"}},
      {"tmp/saved.html", "tmp/saved_files/", {"tmp/saved.html", "tmp/saved_files/pic.png"},
       {"tmp/shot.png", "tmp/krb5cc_1000", "tmp/other/shot.png", "tmp/x/style.css"}},
      {"var/tmp/y/page.html", "var/tmp/y/", {"var/tmp/y/pic.png"}, {"var/tmp/z/pic.png"}},
      {"dev/shm/s/page.html", "dev/shm/s/", {"dev/shm/s/pic.png"}, {"dev/shm/t/pic.png"}},
      {"mnt/disk/web/page.html", "mnt/disk/", {"mnt/disk/web/pic.png", "mnt/disk/style/s.css"},
       {"mnt/otherdisk/private/photo.png"}},
      {"media/user/disk/web/page.html", "media/user/disk/", {"media/user/disk/pic.png"},
       {"media/user/other/photo.png"}},
      {"run/media/user/disk/site/page.html", "run/media/user/disk/", {"run/media/user/disk/logo.png"},
       {"run/media/user/other/photo.png"}},
      {"usr/share/doc/pkg-doc/html/library/os.html", "usr/share/doc/pkg-doc/", {"usr/share/doc/pkg-doc/html/_static/basic.css"},
       {"usr/share/doc/other/secret.png", "usr/share/doc/pkg-doc/html/_static/jquery.js"}},
      {"usr/share/doc/pkg/html/c-api/sub/abstract.html", "usr/share/doc/pkg/", {"usr/share/doc/pkg/html/_static/basic.css"},
       {"usr/share/doc/other/secret.png"}},
      {"opt/app/docs/html/a/b/page.html", "opt/app/docs/html/", {"opt/app/docs/html/style.css"},
       {"opt/app/docs/private.png"}},
      {"var/page.html", "var/page_files/", {"var/page_files/pic.png"}, {"var/lib/db.png", "var/tmp/y/pic.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    ImportFileArea area(sys + c.page);
    EXPECT_EQ(area.Root(), sys + c.root);
    QString why;
    EXPECT_TRUE(area.Take(sys + c.page, &why).IsValid()) << why.toStdString();
    for (const QString& f : c.taken) EXPECT_TRUE(area.Take(sys + f, &why).IsValid()) << f.toStdString() << ": " << why.toStdString();
    for (const QString& f : c.refused) {
      EXPECT_FALSE(area.Take(sys + f, &why).IsValid()) << f.toStdString();
      EXPECT_FALSE(why.isEmpty()) << f.toStdString();
    }
  }
}

// The shared temporary folders where they lie on this system: a page in one
// reads its own tree there, the shared memory folder's too (the site rule
// keeps the rest of /dev to the system), and never a sibling's.
TEST(ImportFiles, APageInATemporaryFolderReadsItsOwnTreeThere) {
  const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
  QStringList made;
  struct Remove {
    QStringList* paths;
    ~Remove() {
      for (const QString& p : *paths) p.endsWith(u'/') ? void(QDir(p).removeRecursively()) : void(QFile::remove(p));
    }
  } remove{&made};
  for (const QString top : {"/tmp/", "/var/tmp/", "/dev/shm/"}) {
    SCOPED_TRACE(top.toStdString());
    const QString mine = top + "tavolin-area-" + id + "/", other = top + "tavolin-other-" + id + "/";
    const QString loose = top + "tavolin-loose-" + id + ".png", saved = top + "tavolin-saved-" + id + ".html";
    const QString savedFiles = top + "tavolin-saved-" + id + "_files/";
    made << mine << other << loose << saved << savedFiles;
    for (const QString& f : {mine + "site/page.html", mine + "site/pic.png", mine + "style.css", other + "shot.png",
                             loose, saved, savedFiles + "pic.png"})
      ASSERT_TRUE(writeFile(f, "x")) << f.toStdString();
    const struct {
      QString page, root;
      QStringList taken, refused;
    } cases[] = {
        {mine + "site/page.html", mine, {mine + "site/page.html", mine + "site/pic.png", mine + "style.css"},
         {other + "shot.png", loose, saved}},
        {saved, savedFiles, {saved, savedFiles + "pic.png"}, {mine + "style.css", other + "shot.png", loose}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.page.toStdString());
      ImportFileArea area(c.page);
      EXPECT_EQ(area.Root(), c.root);
      QString why;
      for (const QString& f : c.taken) EXPECT_TRUE(area.Take(f, &why).IsValid()) << f.toStdString() << ": " << why.toStdString();
      for (const QString& f : c.refused) {
        EXPECT_FALSE(area.Take(f, &why).IsValid()) << f.toStdString();
        EXPECT_TRUE(why.startsWith("outside the folders the import reads") || why.startsWith("in a shared folder"))
            << f.toStdString() << ": " << why.toStdString();
      }
    }
  }
}

// The files of one import are read once, known by the file judged (its
// device and inode), whatever name or address the page gives them; every
// byte the browser is given, and every byte downloaded, counts against one
// total for the import.
TEST(ImportFiles, EachFileIsReadOncePerImportAndEveryByteGivenCounts) {
  struct Total {
    Total() { ImportFileArea::SetMaxServedBytes(4500); }
    ~Total() { ImportFileArea::SetMaxServedBytes(0); }
  } total;
  const QString dir = makeTempDir("served");
  ASSERT_TRUE(writeFile(dir + "page.html", "<p>page</p>"));
  ASSERT_TRUE(writeFile(dir + "big.bin", QByteArray(1000, 'a')));
  ASSERT_TRUE(writeFile(dir + "small.css", QByteArray(400, 'c')));
  // A link to its own folder, as an archive can carry: endless names of one file.
  ASSERT_EQ(::symlink(".", QFile::encodeName(dir + "d").constData()), 0);
  ImportFileArea area(dir + "page.html");
  QByteArray bytes;
  QString why;
  ASSERT_TRUE(area.Serve(dir + "big.bin", &bytes, &why)) << why.toStdString();
  EXPECT_EQ(bytes, QByteArray(1000, 'a'));
  // Changed in place after it was read: the import keeps what it read once.
  {
    QFile same(dir + "big.bin");
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    ASSERT_EQ(same.write(QByteArray(1000, 'b')), 1000);
  }
  for (const QString name : {"big.bin", "d/big.bin", "d/d/d/big.bin"}) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(area.Serve(dir + name, &bytes, &why)) << why.toStdString();
    EXPECT_EQ(bytes, QByteArray(1000, 'a'));
  }
  EXPECT_EQ(area.Spent(), 4000);
  // The page's text read for itself is what was read too, and counts nothing.
  ASSERT_TRUE(area.Read(dir + "d/big.bin", &bytes, &why, 1 << 20));
  EXPECT_EQ(bytes, QByteArray(1000, 'a'));
  EXPECT_EQ(area.Spent(), 4000);
  // Past the total the file is refused and the reason says so; what still
  // fits comes, and so does a download that fits.
  EXPECT_FALSE(area.Serve(dir + "d/big.bin", &bytes, &why));
  EXPECT_TRUE(bytes.isEmpty());
  EXPECT_EQ(why, ImportFileArea::UsedUp());
  EXPECT_TRUE(why.contains("were used up")) << why.toStdString();
  ASSERT_TRUE(area.Serve(dir + "small.css", &bytes, &why)) << why.toStdString();
  EXPECT_EQ(bytes, QByteArray(400, 'c'));
  EXPECT_TRUE(area.Spend(100));
  EXPECT_FALSE(area.Spend(1));
  EXPECT_EQ(area.Spent(), 4500);
  // Another import reads the file afresh, and a new file put at the name
  // later is another file, for the import after.
  ImportFileArea next(dir + "page.html");
  ASSERT_TRUE(next.Serve(dir + "big.bin", &bytes, &why)) << why.toStdString();
  EXPECT_EQ(bytes, QByteArray(1000, 'b'));
  // (The old file stays, under another name, so that its inode is not reused.)
  ASSERT_TRUE(QFile::rename(dir + "big.bin", dir + "old.bin"));
  ASSERT_TRUE(writeFile(dir + "big.bin", QByteArray(1000, 'n')));
  ImportFileArea after(dir + "page.html");
  ASSERT_TRUE(after.Serve(dir + "d/big.bin", &bytes, &why)) << why.toStdString();
  EXPECT_EQ(bytes, QByteArray(1000, 'n'));
  // A file larger than the total is never read: refused at its size.
  ImportFileArea third(dir + "page.html");
  ASSERT_TRUE(writeFile(dir + "huge.bin", QByteArray(5000, 'h')));
  EXPECT_FALSE(third.Serve(dir + "huge.bin", &bytes, &why));
  EXPECT_EQ(why, ImportFileArea::UsedUp());
  EXPECT_EQ(third.Spent(), 0);
  // A caller's own room: a file larger than it is refused with the caller's
  // reason and counts nothing; one that fits comes.
  EXPECT_FALSE(third.Serve(dir + "small.css", &bytes, &why, 399, "no room"));
  EXPECT_EQ(why, "no room");
  EXPECT_EQ(third.Spent(), 0);
  ASSERT_TRUE(third.Serve(dir + "small.css", &bytes, &why, 400, "no room")) << why.toStdString();
  EXPECT_EQ(third.Spent(), 400);
}
