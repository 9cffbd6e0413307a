// Files a site file may name: the places no reference reaches, the kind of
// file each attribute takes, what opening such a site tells, and what saving
// it with its files keeps.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <unistd.h>

#include "common/HostileReferences.h"
#include "model/ModelTestUtil.h"
#include "model/SiteReferences.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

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
  // A relative reference that leads into a hidden folder of the site's own.
  picture(work + "site/.git/logo.png");
  EXPECT_TRUE(ResolveSiteReference(".git\\logo.png", work + "site").isEmpty());
}

TEST_F(SiteReferencesTest, EachAttributeTakesItsKindOfFile) {
  const QString dir = makeTempDir("kinds");
  write(dir + "notes.txt", "NOTES-SECRET");
  picture(dir + "photo.png");
  picture(dir + "photo.mp3");
  write(dir + "tune.mp3", QByteArray("ID3\3\0\0\0\0", 8));
  const struct {
    const char* file;
    FileKind kind;
    bool taken;
  } cases[] = {
      {"notes.txt", FileKind::Picture, false}, {"notes.txt", FileKind::Sound, false},
      {"notes.txt", FileKind::Any, true},      {"photo.png", FileKind::Picture, true},
      {"photo.mp3", FileKind::Sound, false},   {"photo.mp3", FileKind::Picture, true},
      {"tune.mp3", FileKind::Sound, true},     {"tune.mp3", FileKind::FlashMovie, false},
      {"missing.png", FileKind::Picture, true},  // a missing file, not a refused one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString why = RefusedReference(dir + c.file, c.kind);
    EXPECT_EQ(why.isEmpty(), c.taken) << why.toStdString();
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

}  // namespace
}  // namespace tavolin
