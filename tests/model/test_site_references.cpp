// Files a site file may name: the places no reference reaches, the kind of
// file each attribute takes, what opening such a site tells, and what saving
// it with its files keeps.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <unistd.h>

#include <ostream>

#include "common/HostileReferences.h"
#include "model/ModelTestUtil.h"
#include "model/SiteReferences.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/Folders.h"

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tavolin {
namespace {

using test::makeTempDir;

void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

void picture(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(path, "PNG"));
}

class SiteReferencesTest : public test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    saved_ = {UserDataFolder, TempFolder, PreviewFolder, AppFolder};
    for (const char* v : {"XDG_CACHE_HOME", "XDG_DATA_HOME"}) env_ << qEnvironmentVariable(v);
  }
  void TearDown() override {
    UserDataFolder = saved_[0];
    TempFolder = saved_[1];
    PreviewFolder = saved_[2];
    AppFolder = saved_[3];
    qputenv("XDG_CACHE_HOME", env_[0].toLocal8Bit());
    qputenv("XDG_DATA_HOME", env_[1].toLocal8Bit());
    CurrentSite = nullptr;
    ModelTest::TearDown();
  }
  QStringList saved_, env_;
};

TEST_F(SiteReferencesTest, NoReferenceReachesSystemHiddenOrTheProgramsOwnFiles) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  // The program's folders where no hidden name gives them away.
  const QString work = makeTempDir("refs");
  UserDataFolder = work + "settings/";
  qputenv("XDG_CACHE_HOME", (work + "cache").toLocal8Bit());
  qputenv("XDG_DATA_HOME", (work + "data").toLocal8Bit());
  const QString tempRoot = QDir::cleanPath(QDir::tempPath()) + "/Tavolin-" + QString::number(::getuid()) + "/";
  TempFolder = tempRoot + "docSESSION/";
  PreviewFolder = tempRoot + "Preview/";
  AppFolder = home + "/.local/share/tavolin/";

  write(UserDataFolder + "Publish.dat", "[Site]");
  write(work + "cache/Tavolin/drawings/kept.png", "x");
  write(work + "data/keyrings/login.keyring", "x");
  write(tempRoot + "docOTHER/shape1.gif", "x");
  picture(TempFolder + "shape2.gif");
  picture(PreviewFolder + "swf1.gif");
  write(home + "/.ssh/id_rsa", "KEY");
  picture(home + "/Pictures/.private.png");
  picture(home + "/Pictures/photo.png");
  picture(home + "/.thumbnails/large/a.png");
  picture(AppFolder + "Component/shadow.png");
  picture(home + "/.local/share/other.png");
  // Links: what they lead to counts, and the working folder holds no links of ours.
  ASSERT_TRUE(QFile::link(home + "/.ssh/id_rsa", home + "/Pictures/key.png"));
  ASSERT_TRUE(QFile::link(home + "/Pictures/photo.png", TempFolder + "linked.png"));

  const QString system = "system folder", hidden = "hidden", own = "own settings";
  const struct {
    QString path;
    QString refused;  // part of the reason; empty: may be read
  } cases[] = {
      {"/proc/self/environ", system},
      {"/proc/../proc/self/environ", system},
      {"/sys/kernel/hostname", system},
      {"/dev/null", system},
      {"/run/user/1000/keyring/control", system},
      {home + "/.ssh/id_rsa", hidden},
      {home + "/Pictures/.private.png", hidden},
      {home + "/.thumbnails/large/a.png", hidden},
      {home + "/Pictures/key.png", hidden},
      {home + "/.local/share/other.png", hidden},
      {UserDataFolder + "Publish.dat", own},
      {work + "cache/Tavolin/drawings/kept.png", own},
      {work + "data/keyrings/login.keyring", own},
      {tempRoot + "docOTHER/shape1.gif", own},
      {TempFolder + "linked.png", own},
      {home + "/Pictures/photo.png", ""},
      {home + "/Pictures/missing.png", ""},
      {TempFolder + "shape2.gif", ""},
      {TempFolder + "playlist-to-write.xml", ""},  // written after the files are listed
      {PreviewFolder + "swf1.gif", ""},
      {AppFolder + "Component/shadow.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const QString why = RefusedLocation(c.path);
    if (c.refused.isEmpty())
      EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    else
      EXPECT_TRUE(why.contains(c.refused)) << why.toStdString();
    // Every reader resolves references through the same rules.
    EXPECT_EQ(ResolveSiteReference(c.path, QString()).isEmpty(), !c.refused.isEmpty());
  }
  // A relative reference into a hidden folder of the site's own folder: the site's.
  picture(work + "site/.git/logo.png");
  EXPECT_EQ(ResolveSiteReference(".git\\logo.png", work + "site"), work + "site/.git/logo.png");
}

TEST_F(SiteReferencesTest, WhatAFileHoldsDecidesNothing) {
  const QString dir = makeTempDir("kinds");
  write(dir + "notes.txt", "NOTES-SECRET");
  picture(dir + "photo.mp3");
  write(dir + "tune.mp3", QByteArray("ID3\3\0\0\0\0", 8));
  // A file the rules let a site name goes out as the site names it, whatever
  // the attribute: the bytes are the user's business.
  for (const char* file : {"notes.txt", "photo.mp3", "tune.mp3"})
    for (FileKind kind : {FileKind::Picture, FileKind::Sound, FileKind::FlashMovie, FileKind::Any}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(RefusedReference(dir + file, kind), "");
      EXPECT_TRUE(MayReadFile(dir + file, kind));
    }
  // What the objects' attributes take.
  FileKind kind = FileKind::Any;
  ASSERT_TRUE(ReferenceKindOf(ckEmbed, "src", 1, &kind));
  EXPECT_EQ(kind, FileKind::Sound);
  ASSERT_TRUE(ReferenceKindOf(ckImage, "src", 0, &kind));
  EXPECT_EQ(kind, FileKind::Picture);
  ASSERT_TRUE(ReferenceKindOf(ckText, "dlsrc3", 0, &kind));
  EXPECT_EQ(kind, FileKind::Any);
  ASSERT_TRUE(ReferenceKindOf(ckPublishFile, "files", 0, &kind));
  EXPECT_EQ(kind, FileKind::Any);
  ASSERT_TRUE(ReferenceKindOf(ckGallery, "files", 0, &kind));
  EXPECT_EQ(kind, FileKind::Picture);
  EXPECT_FALSE(ReferenceKindOf(ckText, "dlsrcx", 0, &kind));
  EXPECT_FALSE(ReferenceKindOf(ckHtml, "src", 0, &kind));
}

TEST_F(SiteReferencesTest, OpeningNamesWhatIsRefusedAndTheSiteKeepsIt) {
  const test::HostileReferences h = test::HostileReferences::make();
  const QString dir = makeTempDir("site");
  ASSERT_TRUE(writeFile(dir + "site.wss", h.site));
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "site.wss"), 1);
  CurrentSite = &site;
  const QList<RefusedSiteReference> refused = FindRefusedReferences(&site, dir);
  QStringList named;
  for (const RefusedSiteReference& r : refused) named << r.reference;
  EXPECT_EQ(named.size(), h.refused.size()) << named.join('\n').toStdString();
  for (const QString& r : h.refused) EXPECT_TRUE(named.contains(r)) << r.toStdString();
  const QString message = RefusedReferencesMessage(refused);
  EXPECT_TRUE(h.unnamedIn(message).isEmpty()) << message.toStdString();
  EXPECT_FALSE(message.contains(h.ownPhoto));
  EXPECT_TRUE(RefusedReferencesMessage({}).isEmpty());

  // Saved with its files: the user's picture is copied in, the refused
  // references stay as they were and nothing of theirs is copied.
  QStringList pairs;
  ASSERT_TRUE(site.SaveWithResources(dir + "copy.wss", ".files", true, pairs));
  const QByteArray saved = readFile(dir + "copy.wss");
  for (const QString& r : h.refused) EXPECT_TRUE(saved.contains(r.toUtf8())) << r.toStdString();
  EXPECT_FALSE(saved.contains(h.ownPhoto.toUtf8()));
  EXPECT_TRUE(QFileInfo(dir + "copy.files/photo.png").isFile());
  EXPECT_TRUE(h.secretIn(dir + "copy.files").isEmpty()) << h.secretIn(dir + "copy.files").toStdString();
}

TEST_F(SiteReferencesTest, TheDesignViewLoadsNoRefusedPicture) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  picture(home + "/.cache/thumbnails/x.png");
  picture(home + "/Pictures/y.png");
  const QString dir = makeTempDir("site");
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>"
      "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
      "<Component type=\"3\" id=\"image1\" zorder=\"0\" src=\"" + (home + "/.cache/thumbnails/x.png").toUtf8() + "\"/>"
      "<Component type=\"3\" id=\"image2\" zorder=\"1\" src=\"" + (home + "/Pictures/y.png").toUtf8() + "\"/>"
      "</body></page></site>\n";
  ASSERT_TRUE(writeFile(dir + "site.wss", xml));
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "site.wss"), 1);
  TXMLWebPage* page = site.GetPage(0);
  ASSERT_TRUE(page);
  page->EnsureComponents();
  ASSERT_EQ(page->GetComponentCount(), 2);
  EXPECT_EQ(page->GetComponent(0)->GetPicture(), nullptr);
  EXPECT_NE(page->GetComponent(1)->GetPicture(), nullptr);
}

// Bytes that start the media files users put on their pages.
QByteArray mediaBytes(const char* kind) {
  const QByteArray k(kind);
  if (k == "ogg") return QByteArray("OggS\0\x02", 6) + QByteArray(40, '\1');
  if (k == "wma") return QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) + "WMA";
  if (k == "m4a") return QByteArray("\0\0\0\x20" "ftypM4A \0\0\0\0", 16) + QByteArray(16, '\0');
  if (k == "mpeg") return QByteArray("\0\0\x01\xBA\x44\0\x04\0\x04\x01", 10) + QByteArray(20, '\xFF');
  if (k == "mp4") return QByteArray("\0\0\0\x18" "ftypisom\0\0\0\0", 16) + QByteArray(8, '\0');
  if (k == "webp") {
    // A lossless WebP of one pixel: its length is the literal's, less the
    // terminating zero.
    static const char webp[] = "RIFF\x1A\0\0\0WEBPVP8L\x0D\0\0\0\x2F\0\0\0\x10\x07\x10\x11\x11\x88\x88\xFE\x07\0";
    return QByteArray(webp, sizeof webp - 1);
  }
  return k;
}

// Both sides of the rule in one table: what a site from someone else must not
// reach, and what the user's own sites must keep.
TEST_F(SiteReferencesTest, TheRuleStopsOtherPeoplesSitesAndKeepsTheUsersOwnWhole) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
  ASSERT_FALSE(runtime.isEmpty());
  write(home + "/.ssh/id_rsa", "PRIVATE-KEY");
  write(home + "/.netrc", "machine ftp.example login me password NETRC-SECRET");
  write(home + "/project/.env", "TOKEN=ENV-SECRET");
  // A site's folder unpacked in the home folder, one name of it a hard link to the key.
  write(home + "/unpacked/site.wss", "<site/>");
  ASSERT_TRUE(QDir().mkpath(home + "/unpacked/pics"));
  ASSERT_EQ(::link(QFile::encodeName(home + "/.ssh/id_rsa").constData(),
                   QFile::encodeName(home + "/unpacked/pics/logo.png").constData()),
            0);
  // The user's own sites, one kept in a hidden folder.
  const QString mine = home + "/.sites/mine";
  picture(mine + "/mine.files/a.png");
  const QString site = home + "/site";
  for (const char* kind : {"ogg", "wma", "m4a", "mpeg", "mp4"})
    write(site + "/media/song." + kind, mediaBytes(kind));
  write(site + "/photo.jpg", mediaBytes("webp"));
  write(site + "/.htaccess", "Options -Indexes");
  write(site + "/.well-known/security.txt", "Contact: mailto:me@example.com");
  picture(runtime + "/gvfs/smb-share:server=nas/photo.png");
  write(runtime + "/keyring/control", "socket");
  write(home + "/Downloads/evil.wss", "<site/>");

  // /proc/self/cwd leads wherever the program was started: here, the home folder.
  const QString started = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(home));
  struct Back {
    QString to;
    ~Back() { QDir::setCurrent(to); }
  } back{started};
  const QString hidden = "hidden", system = "system folder", linked = "hard link";
  const QString downloads = home + "/Downloads";
  const struct {
    QString siteFolder;
    QString reference;
    QString refused;  // part of the reason; "" when the file is read
  } cases[] = {
      // Someone else's sites.
      {home, ".ssh/id_rsa", hidden},
      {home, ".netrc", hidden},
      {downloads, home + "/.netrc", hidden},
      {downloads, home + "/project/.env", hidden},
      {downloads, home + "/.ssh/id_rsa", hidden},
      {downloads, "file://" + home + "/.ssh/id_rsa", hidden},
      {home + "/unpacked", "pics/logo.png", linked},
      {downloads, "/proc/self/cwd/.ssh/id_rsa", system},
      {downloads, "/proc/self/environ", system},
      {downloads, runtime + "/keyring/control", system},
      {mine, home + "/.ssh/id_rsa", hidden},
      // The user's own.
      {mine, "mine.files/a.png", ""},
      {mine, mine + "/mine.files/a.png", ""},
      {site, "media/song.ogg", ""},
      {site, "media/song.wma", ""},
      {site, "media/song.m4a", ""},
      {site, "media/song.mpeg", ""},
      {site, "media/song.mp4", ""},
      {site, "photo.jpg", ""},
      {site, ".htaccess", ""},
      {site, site + "/.well-known/security.txt", ""},
      {site, "file://" + site + "/photo.jpg", ""},
      {downloads, site + "/photo.jpg", ""},
      {site, runtime + "/gvfs/smb-share:server=nas/photo.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.siteFolder + " names " + c.reference).toStdString());
    SiteFileJudge judge(c.siteFolder);
    QString why;
    const QString path = judge.Readable(c.reference, &why);
    if (c.refused.isEmpty()) {
      EXPECT_FALSE(path.isEmpty()) << why.toStdString();
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(path, "");
      EXPECT_TRUE(why.contains(c.refused)) << why.toStdString();
    }
  }
  // Places judged by their names alone: mounts users keep their files on, and
  // the rest of /run.
  SiteFileJudge judge(site);
  const uint uid = ::getuid();
  for (const QString& path : {QString("/run/media/me/USB/photo.png"),
                              QString("/run/user/%1/gvfs/sftp:host=nas/a.png").arg(uid),
                              QString("/run/user/%1/doc/1a2b/a.png").arg(uid)})
    EXPECT_EQ(judge.Refused(path), "") << path.toStdString();
  for (const QString& path : {QString("/run/user/%1/keyring/control").arg(uid), QString("/run/secrets/key"),
                              QString("/run/user/%1/gvfs/x").arg(uid + 1), QString("/run")})
    EXPECT_TRUE(judge.Refused(path).contains(system)) << path.toStdString();
  // A site's folder that is the home folder or above it owns no hidden name.
  EXPECT_TRUE(SiteFileJudge("/").Refused(home + "/.netrc").contains(hidden));
  EXPECT_TRUE(SiteFileJudge(home + "/..").Refused(home + "/.netrc").contains(hidden));
}

TEST_F(SiteReferencesTest, ALinkOrDotsOutOfTheSiteFolderNameNoFileAndAJudgeKeepsWhatItFound) {
  const QString dir = makeTempDir("judge");
  picture(dir + "site/a.png");
  picture(dir + "outside/b.png");
  ASSERT_TRUE(QFile::link(dir + "outside", dir + "site/out"));
  SiteFileJudge judge(dir + "site");
  EXPECT_EQ(judge.Resolve("a.png"), dir + "site/a.png");
  EXPECT_EQ(judge.Resolve("sub\\..\\a.png"), dir + "site/a.png");
  EXPECT_EQ(judge.Resolve("../outside/b.png"), "");
  EXPECT_EQ(judge.Resolve("out/b.png"), "");
  EXPECT_EQ(judge.Resolve("C:\\pics\\a.png"), "");
  EXPECT_EQ(judge.Resolve("\\\\server\\share\\a.png"), "");
  EXPECT_EQ(judge.Resolve("ZAZ://site.files\\a.png"), "");
  EXPECT_EQ(judge.Resolve("file:///" + dir.mid(1) + "site/a%20b.png"), dir + "site/a b.png");
  EXPECT_EQ(SiteFileJudge(QString()).Resolve("a.png"), "");  // an unsaved site has no folder
  // Within one operation a file is judged once: what changes later waits for
  // the next operation.
  EXPECT_EQ(judge.Readable("a.png"), dir + "site/a.png");
  ASSERT_TRUE(QFile::remove(dir + "site/a.png"));
  EXPECT_EQ(judge.Readable("a.png"), dir + "site/a.png");
  EXPECT_EQ(SiteFileJudge(dir + "site").Readable("a.png"), "");
  // Outside an operation nothing is kept.
  picture(dir + "site/c.png");
  EXPECT_EQ(RefusedLocation(dir + "site/c.png"), "");
  ASSERT_EQ(::link(QFile::encodeName(dir + "site/c.png").constData(),
                   QFile::encodeName(dir + "outside/c.png").constData()),
            0);
  EXPECT_TRUE(RefusedLocation(dir + "site/c.png").contains("hard link"));
  {
    SiteFileScope scope(dir + "site");
    EXPECT_EQ(&CurrentSiteFileJudge(), &scope.Judge());
    EXPECT_EQ(ResolveSiteReference("a.png", dir + "site"), dir + "site/a.png");
  }
  EXPECT_NE(CurrentSiteFileJudge().SiteFolder(), dir + "site/");
}

TEST_F(SiteReferencesTest, SavingWithFilesNamesOnceWhatItDidNotCopy) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  write(home + "/.netrc", "NETRC-SECRET");
  const QString dir = makeTempDir("save");
  picture(dir + "pics/own.png");
  picture(dir + "pics/by address.png");
  const QByteArray netrc = (home + "/.netrc").toUtf8(), own = (dir + "pics/own.png").toUtf8();
  const QByteArray address = "file://" + (dir + "pics/by%20address.png").toUtf8();
  const QByteArray missing = (dir + "pics/gone.png").toUtf8();
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>"
      "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body bgsound=\"" + netrc + "\">"
      "<Component type=\"3\" id=\"image1\" zorder=\"0\" src=\"" + own + "\" previewfile=\"" + own + "\"/>"
      "<Component type=\"3\" id=\"image2\" zorder=\"1\" src=\"" + missing + "\"/>"
      "<Component type=\"3\" id=\"image3\" zorder=\"2\" src=\"" + address + "\"/>"
      "</body></page></site>\n";
  ASSERT_TRUE(writeFile(dir + "site.wss", xml));
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "site.wss"), 1);
  CurrentSite = &site;
  site.SetFileName(dir + "site.wss");
  QStringList pairs;
  QList<RefusedSiteReference> left;
  ASSERT_TRUE(site.SaveWithResources(dir + "copy.wss", ".files", true, pairs, &left));
  QStringList named;
  for (const RefusedSiteReference& r : left) named << r.reference + " | " + r.why;
  named.sort();
  QStringList expected{QString(netrc) + " | it is a hidden file outside the site's folder",
                       QString(missing) + " | it is not there"};
  expected.sort();
  EXPECT_EQ(named, expected);
  EXPECT_TRUE(QFileInfo(dir + "copy.files/own.png").isFile());
  // A file address is copied by the name of the file it names.
  EXPECT_TRUE(QFileInfo(dir + "copy.files/by address.png").isFile());
  EXPECT_FALSE(readFile(dir + "copy.wss").contains("file://"));
  EXPECT_FALSE(QFileInfo(dir + "copy.files/.netrc").exists());
  EXPECT_TRUE(boxes().isEmpty());
  // Without a list to fill, one box names them.
  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(dir + "site.wss"), 1);
  CurrentSite = &again;
  ASSERT_TRUE(again.SaveWithResources(dir + "again.wss", ".files", true, pairs));
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes().first().contains(QString(netrc) + " (it is a hidden file outside the site's folder)"))
      << boxes().first().toStdString();
  EXPECT_TRUE(boxes().first().contains(QString(missing))) << boxes().first().toStdString();
}

// Names are followed as the system follows them: a ".." after a link climbs
// from where the link leads, and links the user made inside a site, or a
// site folder that is itself a link, keep working.
TEST_F(SiteReferencesTest, NamesAreFollowedAsTheSystemFollowsThem) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  write(home + "/.ssh/id_rsa", "REAL-KEY");
  ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
  const QString evil = home + "/Downloads/evil";
  write(evil + "/.ssh/id_rsa", "DECOY-KEY");
  picture(evil + "/pics/a.png");
  ASSERT_TRUE(QFile::link(home + "/Documents", evil + "/d"));
  ASSERT_TRUE(QFile::link(evil + "/pics", evil + "/p"));
  ASSERT_TRUE(QFile::link(evil + "/pics/a.png", evil + "/alias.png"));
  ASSERT_TRUE(QFile::link(evil + "/loop", evil + "/loop"));
  write(evil + "/plain.txt", "x");
  const QString dir = makeTempDir("walk");
  picture(dir + "real/site/b.png");
  ASSERT_TRUE(QFile::link(dir + "real/site", dir + "linked"));
  const QString hidden = "hidden";
  const struct {
    QString siteFolder;
    QString reference;
    QString read;     // the path read; "" when none
    QString refused;  // part of the reason; "" when not refused
  } cases[] = {
      // A climb through a link to a folder leaves the site.
      {evil, "d/../.ssh/id_rsa", "", ""},
      {evil, evil + "/d/../.ssh/id_rsa", "", hidden},
      {evil, "file://" + evil + "/d/../.ssh/id_rsa", "", hidden},
      {evil, evil + "/d/../Downloads/evil/.ssh/id_rsa", evil + "/.ssh/id_rsa", ""},
      // What the system cannot open names nothing.
      {evil, "nothere/../pics/a.png", "", ""},
      {evil, "plain.txt/../pics/a.png", "", ""},
      {evil, "loop", "", ""},
      {evil, "loop/../pics/a.png", "", ""},
      // The site's own, links inside it included.
      {evil, ".ssh/id_rsa", evil + "/.ssh/id_rsa", ""},
      {evil, evil + "/pics/a.png", evil + "/pics/a.png", ""},
      {evil, "p/a.png", evil + "/p/a.png", ""},
      {evil, "p/../pics/a.png", evil + "/pics/a.png", ""},
      {evil, "alias.png", evil + "/alias.png", ""},
      {evil, "./pics//a.png", evil + "/pics/a.png", ""},
      // A site folder that is a link.
      {dir + "linked", "b.png", dir + "linked/b.png", ""},
      {dir + "linked", dir + "linked/b.png", dir + "linked/b.png", ""},
      {dir + "linked", "../linked/b.png", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.siteFolder + " names " + c.reference).toStdString());
    SiteFileJudge judge(c.siteFolder);
    QString why;
    EXPECT_EQ(judge.Readable(c.reference, &why), c.read);
    EXPECT_TRUE(c.refused.isEmpty() ? why.isEmpty() : why.contains(c.refused)) << why.toStdString();
    // What may be read is read from the file judged.
    if (!c.read.isEmpty()) {
      QByteArray bytes;
      EXPECT_TRUE(judge.ReadFile(c.read, &bytes));
      EXPECT_FALSE(bytes.contains("REAL-KEY"));
      EXPECT_FALSE(bytes.isEmpty());
    }
  }
}

// A file that changes between being judged and being read is not read: a
// link or another file put at its name, or a link put in place of its folder.
TEST_F(SiteReferencesTest, AFileChangedAfterItWasJudgedIsNotRead) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  const QString secret = home + "/.ssh/door_key";
  write(secret, "SECRET-DOOR-KEY");
  write(home + "/.ssh/pics/a.txt", "SECRET-DOOR-KEY");
  const QString dir = makeTempDir("door");
  enum Swap { SymLink, HardLink, FolderLink };
  for (const SiteFileStep step : {SiteFileStep::Judging, SiteFileStep::Opening, SiteFileStep::Reading}) {
    for (const Swap swap : {SymLink, HardLink, FolderLink}) {
      SCOPED_TRACE(testing::Message() << "step " << int(step) << " swap " << int(swap));
      const QString site = dir + QString("s%1%2/").arg(int(step)).arg(int(swap));
      write(site + "pics/a.txt", "OWN-FILE");
      const QString file = site + "pics/a.txt";
      bool swapped = false;
      SetSiteFileTestHook([&](SiteFileStep at, const QString& path) {
        if (at != step || swapped || !path.endsWith("a.txt")) return;
        swapped = true;
        const QByteArray name = QFile::encodeName(file);
        if (swap == FolderLink) {
          ASSERT_EQ(::rename(QFile::encodeName(site + "pics").constData(), QFile::encodeName(site + "old").constData()), 0);
          ASSERT_TRUE(QFile::link(home + "/.ssh/pics", site + "pics"));
          return;
        }
        ASSERT_EQ(::unlink(name.constData()), 0);
        if (swap == SymLink)
          ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), name.constData()), 0);
        else
          ASSERT_EQ(::link(QFile::encodeName(secret).constData(), name.constData()), 0);
      });
      SiteFileJudge judge(site);
      QString why;
      const JudgedFile judged = judge.Judged(judge.Resolve("pics/a.txt"), &why);
      QByteArray bytes;
      const bool read = judged.IsValid() && ReadJudgedFile(judged, &bytes, &why);
      SetSiteFileTestHook(nullptr);
      EXPECT_TRUE(swapped);
      EXPECT_FALSE(bytes.contains("SECRET")) << bytes.constData();
      // Once open, the file read is the one opened.
      if (step == SiteFileStep::Reading) {
        EXPECT_TRUE(read);
        EXPECT_EQ(bytes, "OWN-FILE");
      } else {
        EXPECT_FALSE(read);
        EXPECT_FALSE(why.isEmpty());
      }
    }
  }
}

TEST_F(SiteReferencesTest, FileAddressesNameLocalFilesOnlyWithoutAHostOrOnLocalhost) {
  const struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"file:///home/me/pic.png", "/home/me/pic.png"},
      {"file://localhost/home/me/pic.png", "/home/me/pic.png"},
      {"FILE://LocalHost/home/me/a%20b.png", "/home/me/a b.png"},
      {"file:/home/me/pic.png", "/home/me/pic.png"},
      {"file:///home/me/%C3%A9t%C3%A9.png", "/home/me/\xC3\xA9t\xC3\xA9.png"},
      {"file:///home/me/pic.png?x=1#top", "/home/me/pic.png"},
      {"file://server/share/pic.png", ""},
      {"file://localhost.example/pic.png", ""},
      {"file://localhost:21/pic.png", ""},
      {"file://localhost", ""},
      {"file:pic.png", ""},
      {"file:///a%00b.png", ""},
      {"http://localhost/pic.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(FileUrlToPath(QString::fromUtf8(c.url)), QString::fromUtf8(c.path));
  }
  // The same file by either address, for a site and for what it names.
  const QString dir = makeTempDir("address");
  picture(dir + "site/pic.png");
  SiteFileJudge judge(dir + "site");
  EXPECT_EQ(judge.Readable("file://localhost" + dir + "site/pic.png"), dir + "site/pic.png");
  EXPECT_EQ(judge.Readable("file://" + dir + "site/pic.png"), dir + "site/pic.png");
  EXPECT_EQ(judge.Readable("file://elsewhere" + dir + "site/pic.png"), "");
  EXPECT_FALSE(NamesLocalFile("file://elsewhere" + dir + "site/pic.png"));
}

TEST_F(SiteReferencesTest, WithoutHomeTheHomeIsThePasswordEntrysHome) {
  const struct {
    const char* variable;
    const char* entry;
    const char* home;
  } cases[] = {
      {"/home/me", "/srv/other", "/home/me"},
      {"/home/me/", "/srv/other", "/home/me"},
      {"", "/srv/me", "/srv/me"},
      {"", "", ""},
      {"", "relative", ""},
      {"relative", "/srv/me", "/srv/me"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variable << " | " << c.entry);
    EXPECT_EQ(PickHomeFolder(QString::fromUtf8(c.variable), [&] { return QString::fromUtf8(c.entry); }),
              QString::fromUtf8(c.home));
  }
  // A site kept in the home folder owns no hidden name there, HOME or not.
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  write(home + "/.ssh/id_rsa", "PRIVATE-KEY");
  write(home + "/site.wss", "<site/>");
  struct Restore {
    QByteArray home;
    ~Restore() {
      qputenv("HOME", home);
      SetPasswordHomeLookup(nullptr);
    }
  } restore{qgetenv("HOME")};
  SetPasswordHomeLookup([&] { return home; });
  for (const bool unset : {true, false}) {
    SCOPED_TRACE(unset);
    if (unset)
      qunsetenv("HOME");
    else
      qputenv("HOME", "");
    EXPECT_EQ(HomeFolder(), home);
    SiteFileJudge judge(home);
    QString why;
    EXPECT_EQ(judge.Readable(".ssh/id_rsa", &why), "");
    EXPECT_TRUE(why.contains("hidden")) << why.toStdString();
  }
}

}  // namespace
}  // namespace tavolin
