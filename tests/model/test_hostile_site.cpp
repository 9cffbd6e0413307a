// Site files made by others: page passwords, references that climb out of
// the site's folder, resource references that were refused, and saves that
// run out of room or were interrupted.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/NonRegularFiles.h"
#include "model/ModelTestUtil.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"

using namespace tavolin;
using tavolin::test::makeTempDir;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class HostileSiteTest : public tavolin::test::ModelTest {};

const QByteArray kProtectedSite =
    "<?xml version=\"1.0\"?>\n<site>\n"
    "  <page id=\"p1\" name=\"index\"><body enableprotect=\"1\" protectpassword=\"Open Sesame\"/></page>\n"
    "  <page id=\"p2\" name=\"two\"><body/></page>\n"
    "</site>\n";

TEST_F(HostileSiteTest, APagePasswordIsStoredOnlyAsItsSaltedHash) {
  const QString dir = makeTempDir("pw");
  writeRaw(dir + "old.wss", kProtectedSite);
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "old.wss"), slSite);
  // The old plain value is replaced as it is read.
  const QString stored = site.GetPage(0)->GetBodyAttr("protectpassword");
  EXPECT_TRUE(IsHashedPagePassword(stored)) << stored.toStdString();
  EXPECT_TRUE(PagePasswordMatches(stored, "Open Sesame"));
  EXPECT_FALSE(PagePasswordMatches(stored, "open sesame"));

  // A password set later is hashed too; an empty one stays empty.
  site.GetPage(1)->SetBodyAttr("protectpassword", "second secret");
  EXPECT_TRUE(PagePasswordMatches(site.GetPage(1)->GetBodyAttr("protectpassword"), "second secret"));
  ASSERT_TRUE(site.SaveToFile(dir + "new.wss"));
  const QByteArray saved = readAll(dir + "new.wss");
  EXPECT_FALSE(saved.contains("Open Sesame"));
  EXPECT_FALSE(saved.contains("second secret"));

  // Read again, the hashes are kept as they are (not hashed twice).
  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(dir + "new.wss"), slSite);
  EXPECT_EQ(again.GetPage(0)->GetBodyAttr("protectpassword"), stored);
  EXPECT_TRUE(PagePasswordMatches(again.GetPage(1)->GetBodyAttr("protectpassword"), "second secret"));
}

TEST_F(HostileSiteTest, StoredReferencesResolveInsideTheSitesFolderOnly) {
  const QString root = makeTempDir("refs");
  const QString site = root + "site/";
  writeRaw(site + "pics/a.gif", "GIF89a");
  writeRaw(root + "outside/secret.gif", "GIF89a secret");
  QDir().mkpath(site + "linked");
  ASSERT_TRUE(QFile::link(root + "outside", site + "pics/out"));
  ASSERT_TRUE(QFile::link(root + "outside/secret.gif", site + "pics/secret.gif"));
  struct Case {
    QString stored;
    QString resolved;  // "" names no file
  };
  const Case cases[] = {
      {"pics\\a.gif", site + "pics/a.gif"},
      {".\\pics\\a.gif", site + "pics/a.gif"},
      {"pics/a.gif", site + "pics/a.gif"},
      {"missing\\b.gif", site + "missing/b.gif"},  // inside: reported missing later
      {"..\\outside\\secret.gif", ""},
      {"pics\\..\\..\\outside\\secret.gif", ""},
      {"pics\\out\\secret.gif", ""},  // a linked folder leading out
      {"pics\\secret.gif", ""},       // a link at the name leading out
      {"ZAZ://..\\secret.gif", ""},
      {"zaz://site.files\\a.gif", ""},
      {"C:\\Pictures\\a.gif", ""},
      {"\\\\server\\share\\a.gif", ""},
      {root + "outside/secret.gif", root + "outside/secret.gif"},  // absolute paths are the user's own
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    EXPECT_EQ(ResolveSiteReference(c.stored, site), c.resolved.isEmpty() ? QString() : QDir::cleanPath(c.resolved));
  }
  // Without a site folder a relative reference names nothing: never the working folder.
  EXPECT_EQ(ResolveSiteReference("pics\\a.gif", QString()), QString());
}

TEST_F(HostileSiteTest, TheReferenceFolderIsTheSitesUnlessAScopeSetsIt) {
  const QString dir = makeTempDir("scope");
  writeRaw(dir + "s.wss", "<?xml version=\"1.0\"?>\n<site><page id=\"p1\" name=\"index\"><body/></page></site>\n");
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "s.wss"), slSite);
  CurrentSite = &site;
  EXPECT_EQ(ReferenceFolder(), QDir::cleanPath(dir) + "/");
  {
    const ReferenceFolderScope scope("/srv/other");
    EXPECT_EQ(ReferenceFolder(), QStringLiteral("/srv/other/"));
  }
  EXPECT_EQ(ReferenceFolder(), QDir::cleanPath(dir) + "/");
  CurrentSite = nullptr;
  EXPECT_EQ(ReferenceFolder(), QString());
}

TEST_F(HostileSiteTest, ARefusedResourceReferenceStaysUnresolved) {
  const QString root = makeTempDir("zaz");
  const QString dir = root + "site/";
  writeRaw(root + "secret.gif", "GIF89a secret");
  writeRaw(dir + "s.files/ok.gif", "GIF89a");
  writeRaw(dir + "s.wss",
           "<?xml version=\"1.0\"?>\n<site><page id=\"p1\" name=\"index\"><body>"
           "<Component type=\"3\" id=\"i1\" src=\"ZAZ://..\\secret.gif\" previewfile=\"ZAZ://..\\secret.gif\"/>"
           "<Component type=\"3\" id=\"i2\" src=\"ZAZ://s.files\\ok.gif\" previewfile=\"ZAZ://s.files\\ok.gif\"/>"
           "</body></page></site>\n");
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "s.wss"), slSite);
  site.GetPage(0)->EnsureComponents();
  const QString refused = site.GetPage(0)->FindComponent("i1")->GetAttr("src");
  const QString resolved = site.GetPage(0)->FindComponent("i2")->GetAttr("src");
  EXPECT_EQ(resolved, dir + "s.files/ok.gif");
  EXPECT_TRUE(refused.startsWith("ZAZ://")) << refused.toStdString();
  // Whatever reads it later finds no file, wherever the program was started.
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir + "s.files"));
  EXPECT_EQ(ResolveSiteReference(refused, dir), QString());
  QDir::setCurrent(cwd);
}

TEST_F(HostileSiteTest, PicturesOfObjectsAreReadFromTheSitesFolderOnly) {
  const QString root = makeTempDir("pics");
  const QString dir = root + "site/";
  QDir().mkpath(dir + "pics");
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir + "pics/own.png"));
  QDir().mkpath(root + "outside");
  ASSERT_TRUE(red.save(root + "outside/secret.png"));
  writeRaw(dir + "s.wss",
           "<?xml version=\"1.0\"?>\n<site><page id=\"p1\" name=\"index\"><body>"
           "<Component type=\"3\" id=\"own\" src=\"pics\\own.png\"/>"
           "<Component type=\"3\" id=\"out\" src=\"..\\outside\\secret.png\"/>"
           "<Component type=\"3\" id=\"dev\" src=\"/dev/zero\"/>"
           "</body></page></site>\n");
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "s.wss"), slSite);
  CurrentSite = &site;
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir));  // where "..\\outside" would name the file
  TXMLWebPage* page = site.GetPage(0);
  page->EnsureComponents();
  const QImage* own = page->FindComponent("own")->GetPicture();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->size(), QSize(4, 3));
  EXPECT_EQ(page->FindComponent("out")->GetPicture(), nullptr);
  EXPECT_EQ(page->FindComponent("dev")->GetPicture(), nullptr);
  QDir::setCurrent(cwd);
  CurrentSite = nullptr;
}

TEST_F(HostileSiteTest, CopyingAFileIntoAFolderNeitherFollowsALinkNorReadsADevice) {
  const QString dir = makeTempDir("copy");
  const QString elsewhere = makeTempDir("elsewhere");
  writeRaw(dir + "src.gif", "GIF89a");
  // A dangling link at the free name: it would create a file where it points.
  ASSERT_TRUE(QFile::link(elsewhere + "planted.gif", dir + "copy.gif"));
  QString target = dir + "copy.gif";
  ASSERT_TRUE(CopyFileUnique(dir + "src.gif", target));  // under this name or a numbered one
  EXPECT_FALSE(QFileInfo(target).isSymLink());
  EXPECT_EQ(readAll(target), QByteArray("GIF89a"));
  EXPECT_FALSE(QFileInfo::exists(elsewhere + "planted.gif"));

  QString fromDevice = dir + "zero.gif";
  EXPECT_FALSE(CopyFileUnique("/dev/zero", fromDevice));
  EXPECT_FALSE(QFileInfo::exists(dir + "zero.gif"));
}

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

TEST_F(HostileSiteTest, ASaveBeyondTheFileSizeLimitKeepsTheOldSiteFileAndSaysSo) {
  const QString dir = makeTempDir("limit");
  writeRaw(dir + "s.wss", kProtectedSite);
  const QByteArray before = readAll(dir + "s.wss");
  ASSERT_LT(before.size(), 2048);
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "s.wss"), slSite);
  site.GetPage(1)->SetBodyAttr("description", QString(7000, 'x'));
  const int code = runUnderFileSizeLimit(2048, [&] {
    const bool saved = site.SaveToFile(dir + "s.wss");
    const QStringList shown = boxes();
    // The child reports through its exit code: 0 when the save failed and said why.
    return !saved && shown.size() == 1 && shown.first().startsWith("Save Failed! ") &&
           shown.first().size() > QStringLiteral("Save Failed! ").size();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readAll(dir + "s.wss"), before);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"s.wss"}));
}

TEST_F(HostileSiteTest, SavingASiteRemovesTheTemporaryCopyOfAKilledSave) {
  const QString dir = makeTempDir("killed");
  writeRaw(dir + "s.wss", kProtectedSite);
  writeRaw(dir + ".s.wss.tvtmp-a1b2c3", "<?xml version=\"1.0\"?>\n<site>");  // left by a killed save
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "s.wss"), slSite);
  ASSERT_TRUE(site.SaveToFile(dir + "s.wss"));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"s.wss"}));
}

}  // namespace

// Opening gives every object whose file name would climb out of a folder a
// name of its own. An object is any child of a page's body or of the shared
// list, whatever its tag; a name in another namespace is no name at all. The
// same holds when the file declares a document type (then opening learns
// nothing while the file is parsed and looks at every object).
TEST_F(HostileSiteTest, OpeningRepairsTheFileNamesOfObjectsOfAnyTag) {
  const QByteArray body =
      "<site xmlns:q=\"urn:q\"><css/><components>"
      "<q:Component type=\"4\" id=\"g_shape1\" include=\"p1\" filename=\"../master\"/>"
      "<Shared type=\"4\" id=\"g_shape2\" include=\"p1\" filename=\"a/b\" exportfilename=\"../x.png\"/>"
      "</components>"
      "<page id=\"p1\" name=\"index\"><body>"
      "<Component type=\"2\" id=\"text1\" filename=\"..\" q:filename=\"fine\"/>"
      "<Component type=\"2\" id=\"text2\" q:filename=\"../hidden\" filename=\"kept\"/>"
      "<q:Component type=\"2\" id=\"text3\" filename=\"../../q\" dlfilename=\"../d.pdf\"/>"
      "<Picture type=\"3\" id=\"image1\" filename=\"/etc/passwd\" exportfilename=\"../p.png\"/>"
      "<Component type=\"4\" id=\"g_shape1\" global=\"1\"/>"
      "</body></page></site>\n";
  for (const char* head : {"<?xml version=\"1.0\"?>\n", "<?xml version=\"1.0\"?>\n<!DOCTYPE site>\n"}) {
    SCOPED_TRACE(head);
    const QString path = makeTempDir("names") + "site.wss";
    writeRaw(path, QByteArray(head) + body);
    TXMLWebSite site;
    ASSERT_EQ(site.LoadFromFile(path), 1);
    QStringList names;
    for (const XmlElement& page : site.GetRoot().childElements("page"))
      for (const XmlElement& e : page.firstChildElement("body").childElements())
        names << e.attribute("filename");
    for (const XmlElement& e : site.GetRoot().firstChildElement("components").childElements())
      names << e.attribute("filename");
    // The body's five, a placeholder opening adds for the second shared
    // object, and the two shared objects.
    ASSERT_EQ(names.size(), 8) << names.join(",").toStdString();
    EXPECT_EQ(names[1], "kept");
    EXPECT_TRUE(names[4].isEmpty() && names[5].isEmpty());  // placeholders name nothing of their own
    for (int i : {0, 2, 3, 6, 7}) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(IsPlainName(names[i])) << names[i].toStdString();
      EXPECT_NE(names[i], "fine");  // the namespaced twin is not taken instead
    }
    // Published names that would climb out are dropped.
    const XmlElement image = site.GetRoot().firstChildElement("page").firstChildElement("body").childElements()[3];
    EXPECT_TRUE(image.attribute("exportfilename").isEmpty());
    const XmlElement shared = site.GetRoot().firstChildElement("components").childElements()[1];
    EXPECT_TRUE(shared.attribute("exportfilename").isEmpty());
    const XmlElement text3 = site.GetRoot().firstChildElement("page").firstChildElement("body").childElements()[2];
    EXPECT_TRUE(text3.attribute("dlfilename").isEmpty());
    // And what the objects read is what was checked.
    TXMLWebPage* page = site.GetPageAt(0);
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      const QString name = page->GetComponent(i)->GetFileName();
      EXPECT_TRUE(name.isEmpty() || IsPlainName(name)) << name.toStdString();
    }
  }
}

// A site file that is no regular file (a named pipe or a socket an archive
// can carry, a device, a folder) is refused at once and named with what it
// is; a link to a site file and the site file itself open as ever.
TEST_F(HostileSiteTest, ASiteFileThatIsNoRegularFileIsRefusedAtOnceAndNamed) {
  const QString dir = makeTempDir("kinds");
  writeRaw(dir + "site.wss", kProtectedSite);
  ASSERT_TRUE(tavolin::test::MakeNamedPipe(dir + "pipe.wss"));
  // A socket's name must be short.
  QString socket = dir + "socket.wss";
  if (QFile::encodeName(socket).size() > 100) socket = QStringLiteral("/tmp/tvl-site-%1.wss").arg(::getpid());
  ::unlink(QFile::encodeName(socket).constData());
  ASSERT_TRUE(tavolin::test::MakeSocketFile(socket));
  ASSERT_TRUE(QDir().mkpath(dir + "folder.wss"));
  ASSERT_TRUE(QFile::link(dir + "site.wss", dir + "link.wss"));
  ASSERT_TRUE(QFile::link(dir + "pipe.wss", dir + "link-to-pipe.wss"));
  ASSERT_TRUE(QFile::link("/dev/null", dir + "device.wss"));
  const struct {
    const char* what;
    QString file;
    const char* named;  // what the message says it is; nullptr: it opens
  } cases[] = {
      {"a named pipe", dir + "pipe.wss", "named pipe"},
      {"a link to a named pipe", dir + "link-to-pipe.wss", "named pipe"},
      {"a socket", socket, "socket"},
      {"a device", "/dev/null", "device"},
      {"a link to a device", dir + "device.wss", "device"},
      {"a folder", dir + "folder.wss", "folder"},
      {"a link to a site file", dir + "link.wss", nullptr},
      {"a site file", dir + "site.wss", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_->boxes.clear();
    int result = -1;
    {
      const tavolin::test::PipeWaitGuard guard(dir + "pipe.wss");
      TXMLWebSite site;
      result = site.LoadFromFile(c.file);
      EXPECT_FALSE(guard.waited()) << "the open waited on the pipe";
      if (!c.named) {
        EXPECT_EQ(site.GetPageCount(), 2);
      }
    }
    if (!c.named) {
      EXPECT_EQ(result, slSite);
      EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
      continue;
    }
    EXPECT_EQ(result, slFailed);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().contains(c.file)) << boxes().first().toStdString();
    EXPECT_TRUE(boxes().first().contains(QString::fromLatin1(c.named))) << boxes().first().toStdString();
    EXPECT_FALSE(boxes().first().contains("line 0")) << boxes().first().toStdString();
  }
  ::unlink(QFile::encodeName(socket).constData());
}
