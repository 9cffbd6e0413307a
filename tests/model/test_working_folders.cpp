// Opening a site forgets the names of the pictures another process drew for
// its objects in a working folder, so that they are drawn again; every name
// the user gave is kept, wherever it points.

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include "model/ModelTestUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

namespace tavolin {
namespace {

class WorkingFolderNamesTest : public test::ModelTest {};

TEST_F(WorkingFolderNamesTest, DrawingsInAWorkingFolderAreForgottenAndTheUsersNamesKept) {
  const QString tmp = QDir::cleanPath(QDir::tempPath());
  const QString uid = QString::number(::getuid());
  const QString work = tmp + "/Tavolin-" + uid + "/docAbC123/";
  const QString fallback = tmp + "/Tavolin-" + uid + "-x1Y2z3/docQwe987/";
  const QString mine = test::makeTempDir("user-files");
  struct Case {
    const char* what;
    int kind;
    const char* attr;
    QString stored;
    QString after;  // the value once opened
    QString extra = QString();  // further attributes of the element
    bool raw = false;           // stored as written in the file, references and all
  };
  const Case cases[] = {
      // What the program drew: forgotten (an image names its picture again).
      {"a turned image's picture", ckImage, "previewfile", work + "imgAB12C.png", mine + "photo.png"},
      {"a resized image's copy", ckImage, "tempfile", work + "imgXY12Z.png", ""},
      {"a shape's picture", ckShape, "previewfile", work + "shapeAAAAA.gif", ""},
      {"a rounded rectangle's", ckRoundRect, "previewfile", work + "shapeBBBBB.gif", ""},
      {"an ellipse's", ckEllipse, "previewfile", work + "shapeCCCCC.gif", ""},
      {"art text's", ckArtText, "previewfile", work + "arttextDDDDD.gif", ""},
      {"a navigation bar's buttons", ckNavBar, "preview", work + "NavEEEEE", ""},
      {"a Flash snapshot", ckFlash, "previewfile", tmp + "/Tavolin-" + uid + "/Preview/swfFFFFF.gif", ""},
      {"a script's picture", ckJavaScript, "jspreview", work + "jsGGGGG.gif", ""},
      {"a file address", ckShape, "previewfile", "file://" + work + "shapeHHHHH.gif", ""},
      {"a private folder of another name", ckArtText, "previewfile", fallback + "arttextJJJJJ.gif", ""},
      {"a movie the site carries", ckFlash, "src", work + "swfKKKKK.swf", "", "flashdata=\"Rldh\""},
      {"a name with backslashes", ckArtText, "previewfile", QString(work).replace('/', '\\') + "arttextNNNNN.gif", ""},
      {"a file address in percent signs", ckShape, "previewfile",
       "file://" + QString(work).replace("Tavolin-", "Tavolin%2D") + "shapePPPPP.gif", ""},
      {"a name in character references", ckShape, "previewfile", "&#47;" + work.mid(1) + "shapeQQQQQ.gif", "",
       QString(), true},
      // What the user named: kept, wherever it lies.
      {"an image's own picture", ckImage, "src", work + "picture.png", work + "picture.png"},
      {"a picture of the user's", ckShape, "previewfile", mine + "fill.png", mine + "fill.png"},
      {"a movie the site does not carry", ckFlash, "src", work + "swfLLLLL.swf", work + "swfLLLLL.swf"},
      {"a rollover's picture", ckRollImage, "previewfile", work + "over.png", work + "over.png"},
      {"a link to a download", ckShape, "linkurl", "download://" + work + "f.zip", "download://" + work + "f.zip"},
      {"a folder that only looks alike", ckShape, "previewfile", mine + "Tavolin-" + uid + "/shape.gif",
       mine + "Tavolin-" + uid + "/shape.gif"},
      {"another user's private folder", ckShape, "previewfile", tmp + "/Tavolin-" + uid + "0/shape.gif",
       tmp + "/Tavolin-" + uid + "0/shape.gif"},
  };
  QString components;
  int n = 0;
  for (const Case& c : cases) {
    QString attrs =
        QStringLiteral("%1=\"%2\"").arg(QString::fromLatin1(c.attr), c.raw ? c.stored : c.stored.toHtmlEscaped());
    if (c.kind == ckImage && QLatin1String(c.attr) != QLatin1String("src")) attrs += " src=\"" + mine + "photo.png\"";
    components += QStringLiteral("<Component type=\"%1\" id=\"c%2\" left=\"0\" top=\"0\" width=\"10\" height=\"10\" %3 %4/>")
                      .arg(c.kind)
                      .arg(n++)
                      .arg(attrs, c.extra);
  }
  const QString file = test::makeTempDir("saved-site") + "site.wss";
  // The same objects as a shared one as well, kept under "components".
  ASSERT_TRUE(writeFile(file, ("<site version=\"3.0\"><css/><components>"
                               "<Component type=\"4\" id=\"g_shape1\" include=\"p1\" previewfile=\"" + work +
                               "shapeMMMMM.gif\"/></components><page id=\"p1\" name=\"index\" pageindex=\"0\"><body>" +
                               components + "<Component type=\"4\" id=\"g_shape1\" global=\"1\" zorder=\"99\"/>"
                               "</body></page></site>")
                                  .toUtf8()));
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(file), slSite);
  TXMLWebPage* page = site.GetPageAt(0);
  ASSERT_EQ(page->GetComponentCount(), int(std::size(cases)) + 1);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(page->GetComponent(i)->GetAttr(QString::fromLatin1(c.attr)), c.after) << c.what;
  }
  EXPECT_EQ(page->GetComponent(int(std::size(cases)))->GetAttr("previewfile"), QString()) << "the shared shape";
  // Opening changed nothing the user would be asked to save.
  EXPECT_FALSE(site.IsChanged());
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
}

}  // namespace
}  // namespace tavolin
