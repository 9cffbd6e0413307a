// Pictures inside the drawings of an imported page: a drawing is drawn with
// the pictures written into it, never with those it names by address (which
// the browser shows), so those are named as left out of it; a drawing holding
// a picture too large to draw is left out and named, never brought in blank.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "common/PictureBytes.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/ImportSiteFixture.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A 100 x 60 drawing: a white ground and a picture over its left half.
QByteArray drawing(const QByteArray& picture, const char* id = nullptr) {
  return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ") +
         (id ? QByteArray("id=\"") + id + "\" " : QByteArray()) +
         "width=\"100\" height=\"60\"><rect width=\"100\" height=\"60\" fill=\"#ffffff\"/>"
         "<image x=\"0\" y=\"0\" width=\"50\" height=\"60\" xlink:href=\"" + picture + "\"/></svg>";
}

struct DrawingPicturesFixture : ImportSiteFixture {
  QString lastMessage() const { return boxes->texts().isEmpty() ? QString() : boxes->texts().last(); }
};

}  // namespace

TEST(PageImportDrawingPictures, PicturesADrawingNamesByAddressAreNamedAndOnesTooLargeLeaveItOut) {
  DrawingPicturesFixture f;
  const QString dir = makeTempDir("drawingpictures");
  ASSERT_TRUE(writeFile(dir + "photo.png", PngOf(20, 20, QColor(200, 30, 30))));
  const QByteArray inside = "data:image/png;base64," + PngOf(20, 20, QColor(30, 30, 200)).toBase64();
  const QByteArray huge = "data:image/png;base64," + PngClaiming(30000, 30000).toBase64();
  ASSERT_TRUE(writeFile(
      dir + "pictures.html",
      "<html><body style=\"margin:8px\"><p>Words before the drawings</p>" + drawing("photo.png", "byaddress") +
          drawing(inside, "written") + drawing(huge, "huge") + "<img src=\"data:image/svg+xml;base64," +
          drawing("photo.png").toBase64() + "\"><p>Words after the drawings</p></body></html>"));
  f.editor->ImportHtmlPage(dir + "pictures.html");
  TXMLWebPage* p = CurrentSite->FindPageByName("pictures");
  ASSERT_NE(p, nullptr) << f.lastMessage().toStdString();
  const QStringList lines = f.lastMessage().split("\r\n");
  const QString byAddress = "names by its address: a drawing is drawn with the pictures written into it only)";
  // Drawn: the one by address, the one holding its picture, the one in an
  // address; the one holding a picture too large is left out and named.
  const QList<TXMLWebComponent*> pictures = componentsOfKind(p, ckImage);
  ASSERT_EQ(pictures.size(), 3) << f.lastMessage().toStdString();
  QList<QRgb> left;
  for (TXMLWebComponent* c : pictures) {
    const QImage picture(c->GetAttr("src"));
    ASSERT_FALSE(picture.isNull()) << c->GetAttr("src").toStdString();
    left << (picture.pixel(picture.width() / 4, picture.height() / 2) & 0xffffffu);
  }
  std::sort(left.begin(), left.end());
  // The picture written in is drawn; where one is named by address the
  // ground shows.
  EXPECT_EQ(left, (QList<QRgb>{0x1e1ec8u, 0xffffffu, 0xffffffu}));
  const struct {
    const char* what;
    QString line;
  } named[] = {
      {"an inline drawing", "photo.png (a picture an SVG drawing byaddress at "},
      {"a drawing in a picture's address", "photo.png (a picture an SVG picture written into the page at "},
      {"a picture too large", "an SVG drawing huge at "},
  };
  for (const auto& n : named) {
    SCOPED_TRACE(n.what);
    const QStringList found = lines.filter(n.line);
    ASSERT_EQ(found.size(), 1) << f.lastMessage().toStdString();
    if (n.line.startsWith("photo.png"))
      EXPECT_TRUE(found.first().endsWith(byAddress)) << found.first().toStdString();
    else
      EXPECT_TRUE(found.first().contains("a picture written into it of 30000 x 30000 pixels"))
          << found.first().toStdString();
  }
  // The drawing holding its picture is named by nothing.
  EXPECT_TRUE(lines.filter("written at").isEmpty()) << f.lastMessage().toStdString();
  EXPECT_EQ(lines.filter("photo.png").size(), 2) << f.lastMessage().toStdString();
}
