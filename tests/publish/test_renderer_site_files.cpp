// The pictures the renderers draw from (a WordArt texture, a navigation
// bar's button pictures) are files a site names: read only where the site
// may make the program read, relative names against the site's folder and
// never the working folder. A texture that may not be read comes from the
// copy the object keeps.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "common/TestEnv.h"
#include "common/WorkingFolder.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"
#include "platform/XmlDom.h"
#include "publish/ComponentHtml.h"
#include "publish/cwArtText.h"
#include "publish/cwNavBar.h"

using namespace tavolin;

namespace {

constexpr QRgb kOwn = qRgb(200, 10, 150);
constexpr QRgb kPrivate = qRgb(10, 220, 40);
constexpr QRgb kStored = qRgb(30, 60, 90);

void picture(const QString& path, QRgb colour) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage img(6, 6, QImage::Format_RGB32);
  img.fill(colour);
  ASSERT_TRUE(SavePng(img, path));
}

struct Sites {
  QString site, cwd, hidden;
  static Sites make() {
    Sites s;
    s.site = test::makeTempDir("site");
    s.cwd = test::makeTempDir("cwd");
    s.hidden = QDir::cleanPath(qEnvironmentVariable("HOME")) + "/.private/tex.png";
    picture(s.site + "pics/tex.png", kOwn);
    picture(s.cwd + "pics/tex.png", kPrivate);
    picture(s.cwd + ".face", kPrivate);
    picture(s.hidden, kPrivate);
    return s;
  }
};

struct Case {
  const char* name;
  QString reference;
  bool own;  // names the site's own picture
};

QList<Case> cases(const Sites& s) {
  return {
      {"own, by path", s.site + "pics/tex.png", true},
      {"own, relative", "pics/tex.png", true},
      {"own, relative with backslashes", "pics\\tex.png", true},
      {"hidden folder of the home", s.hidden, false},
      {"the working folder through /proc", "/proc/self/cwd/pics/tex.png", false},
      {"relative, only in the working folder", ".face", false},
      {"file address of a hidden folder", "file://" + s.hidden, false},
  };
}

QByteArray storedCopy() {
  QImage img(6, 6, QImage::Format_RGB32);
  img.fill(kStored);
  const QString file = test::makeTempDir("stored") + "copy.png";
  SavePng(img, file);
  return FileToBase64(file).toLatin1();
}

}  // namespace

TEST(RendererSiteFiles, WordArtTexturesReadOnlyWhatTheSiteMayName) {
  const Sites s = Sites::make();
  test::WorkingFolderScope cwd(s.cwd);
  ReferenceFolderScope site(s.site);
  const QString saved = TempFolder;
  TempFolder = test::makeTempDir("work");
  const QByteArray stored = storedCopy();
  for (const Case& c : cases(s)) {
    SCOPED_TRACE(c.name);
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXml("<Component type=\"19\" id=\"art1\" Texture=\"1\" TexturePicture=\"" +
                            c.reference.toUtf8() + "\" PictureData=\"" + stored + "\"/>"));
    TXMLWebComponent comp;
    comp.SetNode(doc.documentElement());
    TArtText art;
    EXPECT_TRUE(art.LoadFromComponent(&comp));
    ASSERT_NE(art.Effect().TexturePicture, nullptr);
    EXPECT_EQ(art.Effect().TexturePicture->pixel(2, 2), c.own ? kOwn : kStored);
    // Saved again, the object keeps the texture it drew with, and nothing else.
    art.SaveToComponent(&comp, nullptr, true);
    QImage kept;
    const QString copy = TempFolder + "kept.png";
    ASSERT_TRUE(Base64ToFile(comp.GetAttr("PictureData"), copy));
    ASSERT_TRUE(kept.load(copy));
    EXPECT_EQ(kept.pixel(2, 2), c.own ? kOwn : kStored);
  }
  TempFolder = saved;
}

TEST(RendererSiteFiles, NavigationButtonPicturesReadOnlyWhatTheSiteMayName) {
  const Sites s = Sites::make();
  test::WorkingFolderScope cwd(s.cwd);
  ReferenceFolderScope site(s.site);
  for (const Case& c : cases(s)) {
    for (const char* attr : {"normalimage", "mouseoverimage"}) {
      SCOPED_TRACE(std::string(c.name) + " as " + attr);
      XmlDocument doc;
      ASSERT_TRUE(doc.loadXml("<Component type=\"5\" id=\"nav1\" navcount=\"1\" navtext0=\"\" navwidth=\"6\" navheight=\"6\" " + QByteArray(attr) +
                              "=\"" + c.reference.toUtf8() + "\"/>"));
      TXMLWebComponent comp;
      comp.SetNode(doc.documentElement());
      TNavBar bar;
      bar.LoadFromComponent(&comp);
      const QImage* pic = QByteArray(attr) == "normalimage" ? bar.NormalPicture() : bar.MouseOverPicture();
      if (c.own) {
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->pixel(2, 2), kOwn);
      } else {
        EXPECT_EQ(pic, nullptr);
      }
      // The drawn buttons show the picture only when it may be read.
      const QString folder = test::makeTempDir("buttons");
      const QString prefix = bar.ExportImages(folder);
      bool shown = false;
      for (const char* state : {"0i.gif", "0a.gif"}) {
        QImage img;
        ASSERT_TRUE(img.load(prefix + state)) << state;
        const QRgb px = img.convertToFormat(QImage::Format_ARGB32).pixel(2, 2);
        EXPECT_NE(px & 0xFFFFFF, kPrivate & 0xFFFFFF) << state;
        shown = shown || (px & 0xFFFFFF) == (kOwn & 0xFFFFFF);
      }
      EXPECT_EQ(shown, c.own);
      // The object keeps the name it has.
      bar.SaveToComponent(&comp, nullptr, true);
      EXPECT_EQ(comp.GetAttr(QString::fromLatin1(attr)), c.reference);
    }
  }
}

// The design view shows a text box's HTML in the browser, which reads the
// pictures it names: a picture the site may not name is shown as nothing.
TEST(RendererSiteFiles, TheDesignViewShowsNoPictureTheSiteMayNotName) {
  const Sites s = Sites::make();
  ReferenceFolderScope site(s.site);
  const QString own = s.site + "pics/tex.png";
  const struct {
    const char* name;
    QString src;
    bool shown;
  } cases[] = {
      {"own, as the design pass writes it", "file:///" + own, true},
      {"own, as a file address", "file://" + own, true},
      {"hidden folder of the home", "file:///" + s.hidden, false},
      {"hidden folder, as a file address", "file://" + s.hidden, false},
      {"the working folder through /proc", "file:///proc/self/cwd/pics/tex.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocument doc;
    const QString html = "<p><img src=\"" + c.src + "\"></p>";
    ASSERT_TRUE(doc.loadXml("<Component type=\"2\" id=\"text1\" html=\"" +
                            html.toHtmlEscaped().toUtf8() + "\"/>"));
    TXMLWebComponent comp;
    comp.SetNode(doc.documentElement());
    const QString design = ComponentToDesignHtml(&comp);
    EXPECT_EQ(design.contains("src=\"" + c.src + "\""), c.shown) << design.toStdString();
    EXPECT_EQ(design.contains("src=\"about:blank\""), !c.shown) << design.toStdString();
  }
}

// What the design view's page of an object names is read by the browser
// against the file system's root: a name the site may not name, or one that
// only a path there answers, names nothing.
TEST(RendererSiteFiles, TheDesignViewNamesNoFileOutsideTheRule) {
  const Sites s = Sites::make();
  ReferenceFolderScope site(s.site);
  const struct {
    const char* name;
    QString src;
    bool shown;
  } cases[] = {
      {"own, by path", s.site + "pics/tex.png", true},
      {"own, relative", "pics/tex.png", true},
      {"hidden folder of the home", s.hidden, false},
      {"climbing out of the site's folder to a path from the root",
       QStringLiteral("../").repeated(12) + s.cwd.mid(1) + "pics/tex.png", false},
      {"no site folder to read it against", "C:\\pics\\tex.png", false},
      {"the working folder through /proc", "/proc/self/cwd/pics/tex.png", false},
      {"a web address", "http://example.com/a.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXml("<Component type=\"13\" id=\"roll1\" previewfile=\"" + c.src.toUtf8() + "\"/>"));
    TXMLWebComponent comp;
    comp.SetNode(doc.documentElement());
    const QString design = ComponentToDesignHtml(&comp);
    EXPECT_EQ(design.contains("about:blank"), !c.shown) << design.toStdString();
    if (!c.shown) {
      EXPECT_FALSE(design.contains(QStringLiteral(".private"))) << design.toStdString();
    }
  }
}
