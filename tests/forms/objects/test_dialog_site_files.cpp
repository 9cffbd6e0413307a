// What the object dialogs read of the files an object names (pictures they
// show or measure, copies they keep in the site file) goes through the same
// rule as every other reader: a relative name against the site's folder,
// never the working folder, and nothing a site may not name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "common/TestEnv.h"
#include "common/WorkingFolder.h"
#include "forms/objects/DialogFiles.h"
#include "forms/objects/wShapeFillEffect.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/XmlDom.h"

namespace tavolin {
namespace {

void picture(const QString& path, QRgb colour) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage img(5, 5, QImage::Format_RGB32);
  img.fill(colour);
  ASSERT_TRUE(img.save(path));
}

struct Files {
  QString site, cwd, hidden;
  static Files make() {
    Files f;
    f.site = test::makeTempDir("site");
    f.cwd = test::makeTempDir("cwd");
    f.hidden = QDir::cleanPath(qEnvironmentVariable("HOME")) + "/.private/fill.png";
    picture(f.site + "pics/fill.png", qRgb(200, 0, 100));
    picture(f.cwd + "pics/other.png", qRgb(0, 200, 0));
    picture(f.hidden, qRgb(0, 200, 0));
    return f;
  }
};

TEST(DialogSiteFiles, NamesStandForTheFilesEveryReaderReads) {
  const Files f = Files::make();
  test::WorkingFolderScope cwd(f.cwd);
  ReferenceFolderScope site(f.site);
  const struct {
    const char* name;
    QString stored;
    QString file;
  } cases[] = {
      {"own, by path", f.site + "pics/fill.png", f.site + "pics/fill.png"},
      {"own, relative", "pics/fill.png", f.site + "pics/fill.png"},
      {"own, relative with backslashes", "pics\\fill.png", f.site + "pics/fill.png"},
      {"relative, only in the working folder", "pics/other.png", QString()},
      {"the working folder through /proc", "/proc/self/cwd/pics/other.png", QString()},
      {"hidden folder of the home", f.hidden, QString()},
      {"a folder", f.site + "pics", QString()},
      {"a device", "/dev/zero", QString()},
      {"missing", f.site + "pics/gone.png", QString()},
      {"empty", QString(), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DialogReadableFile(c.stored), c.file);
  }
}

// The fill dialog keeps a copy of the picture in the site file: only of one
// the site may name.
TEST(DialogSiteFiles, TheFillDialogKeepsNoCopyOfAFileTheSiteMayNotName) {
  const Files f = Files::make();
  test::WorkingFolderScope cwd(f.cwd);
  ReferenceFolderScope site(f.site);
  for (const QString& stored : {f.hidden, QStringLiteral("pics/other.png"), QStringLiteral("pics/fill.png")}) {
    SCOPED_TRACE(stored.toStdString());
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXml("<Component type=\"4\" id=\"shape1\" fillstyle=\"-1\" fillimage=\"" + stored.toUtf8() + "\"/>"));
    TXMLWebComponent shape;
    shape.SetNode(doc.documentElement());
    TfrmFillShape d;
    d.LoadFromComponent(&shape);
    d.btnOKClick();
    d.SaveToComponent(&shape, nullptr, true);
    const bool own = stored == QLatin1String("pics/fill.png");
    EXPECT_EQ(shape.GetAttr("fillimagedata"), own ? FileToBase64(f.site + "pics/fill.png") : QString());
  }
}

}  // namespace
}  // namespace tavolin
