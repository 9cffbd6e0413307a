/*
 * These tests check BuildComponentPreview and the functions around it. Each test loads a component
 * from an XML snippet, builds its preview into a fresh temporary folder, and then inspects the
 * attributes the builder rewrote (previewfile, preview, src, jspreview, size) along with the files
 * left in that folder. The later tests cover when a drawn picture is reused or redrawn under its
 * existing name, which names count as the builder's own, how names shared by several components on
 * one page are split, and how PrepareForPublish keeps shape pictures between exports.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "model/PreviewRenderer.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"
#include "platform/XmlDom.h"
#include "publish/PreviewBuilder.h"
#include "publish/SitePublish.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace tavolin;

namespace {

// Pairs a parsed document with a component built on its root element. doc is declared before comp,
// so it is constructed first and destroyed last, and the node handed to comp outlives comp.
struct Obj {
  XmlDocument doc;
  TXMLWebComponent comp;
  explicit Obj(const QByteArray& xml) {
    doc.loadXml(xml);
    comp.SetNode(doc.documentElement());
  }
};

class PreviewTest : public ::testing::Test {
 protected:
  // The preview builder is registered again before every test because
  // NothingWithoutARegisteredRenderer clears it. The global PictureExt is saved and forced to .png
  // here, then restored in TearDown, because some tests switch it to .gif.
  void SetUp() override {
    RegisterPreviewBuilder();
    folder = test::makeTempDir("preview");
    savedExt = PictureExt;
    PictureExt = ".png";
  }
  void TearDown() override { PictureExt = savedExt; }
  // Counts only plain files in the test folder, so the directory made in
  // OnlyADrawingOfOursIsDrawnAgainUnderItsName is not counted.
  int fileCount() const { return int(QDir(folder).entryList(QDir::Files).size()); }
  QString folder;
  QString savedExt;
};

// Returns an empty array when the file cannot be opened, so a missing file fails any comparison
// against non-empty expected bytes.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// An image with angle 0 and no mirroring needs no drawing: the builder must leave previewfile
// untouched and write nothing.
TEST_F(PreviewTest, UnturnedImageKeepsItsPreview) {
  Obj o("<Component type=\"3\" angle=\"0\" mirror=\"0\" src=\"/x.png\" previewfile=\"keep.png\"/>");
  BuildComponentPreview(&o.comp, folder);
  EXPECT_EQ(o.comp.GetAttr("previewfile"), "keep.png");
  EXPECT_EQ(fileCount(), 0);
}

// The 30x10 GIF turned 90 degrees must come out 10x30, named with the img prefix in the folder,
// and stay a GIF even though PictureExt is .png.
TEST_F(PreviewTest, TurnedImageIsDrawnInItsOwnFormat) {
  const QString src = test::makeTempDir("previewsrc") + "photo.gif";
  QImage img(30, 10, QImage::Format_RGB32);
  img.fill(qRgb(0, 0, 255));
  ASSERT_TRUE(SaveGif(img, src));
  Obj o("<Component type=\"3\" angle=\"90\" mirror=\"1\" src=\"" + src.toUtf8() + "\"/>");
  BuildComponentPreview(&o.comp, folder);
  const QString preview = o.comp.GetAttr("previewfile");
  EXPECT_TRUE(preview.startsWith(folder + "img"));
  EXPECT_TRUE(preview.endsWith(".gif"));
  QImage out;
  ASSERT_TRUE(LoadPicture(preview, &out));
  EXPECT_EQ(out.size(), QSize(10, 30));
  EXPECT_EQ(PictureFormatOfFile(preview), PictureFormat::Gif);
}

TEST_F(PreviewTest, ShapesByKindAndFillStyle) {
  // A plain shape with fill style 0 points at its fill picture; nothing drawn.
  Obj plain("<Component type=\"4\" width=\"20\" height=\"10\" fillstyle=\"0\" fillimage=\"/f.png\"/>");
  BuildComponentPreview(&plain.comp, folder);
  EXPECT_EQ(plain.comp.GetAttr("previewfile"), "/f.png");
  EXPECT_EQ(fileCount(), 0);

  // A rounded rectangle is drawn whatever its style, with the picture extension.
  Obj round("<Component type=\"10\" width=\"40\" height=\"20\" fillstyle=\"0\" fromcolor=\"#FF0000\"/>");
  BuildComponentPreview(&round.comp, folder);
  const QString first = round.comp.GetAttr("previewfile");
  EXPECT_TRUE(first.startsWith(folder + "shape"));
  EXPECT_TRUE(first.endsWith(".png"));
  QImage img;
  ASSERT_TRUE(LoadPicture(first, &img));
  EXPECT_EQ(img.size(), QSize(40, 20));
  // A point that is red in the middle (20,10) but transparent at (0,0) shows that the rectangle's
  // corners were cut away.
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // rounded corner
  EXPECT_EQ(img.pixel(20, 10), qRgb(255, 0, 0));

  // Showing again keeps the picture: nothing changed.
  BuildComponentPreview(&round.comp, folder);
  EXPECT_EQ(round.comp.GetAttr("previewfile"), first);
  // Still exactly one file after two builds, so the second build reused the picture instead of
  // writing a new one.
  EXPECT_EQ(fileCount(), 1);

  // With the extension switched to .gif, a shape with fill style 1 is drawn and saved as a real
  // GIF. TearDown puts .png back afterwards.
  PictureExt = ".gif";
  Obj grad("<Component type=\"4\" width=\"30\" height=\"10\" fillstyle=\"1\" bgcolor=\"#FFFFFF\"/>");
  BuildComponentPreview(&grad.comp, folder);
  EXPECT_TRUE(grad.comp.GetAttr("previewfile").endsWith(".gif"));
  EXPECT_EQ(PictureFormatOfFile(grad.comp.GetAttr("previewfile")), PictureFormat::Gif);
}

// Here the builder fills "preview" with a name prefix rather than "previewfile". Each of the
// navcount buttons gets two GIFs, its index plus i or a, so 2 buttons give the 4 files checked
// below.
TEST_F(PreviewTest, NavigationBarExportsButtons) {
  Obj o("<Component type=\"5\" navwidth=\"60\" navheight=\"20\" navcount=\"2\" navtext0=\"A\" navtext1=\"B\"/>");
  BuildComponentPreview(&o.comp, folder);
  const QString prefix = o.comp.GetAttr("preview");
  EXPECT_TRUE(prefix.startsWith(folder + "Nav"));
  for (const char* s : {"0i.gif", "0a.gif", "1i.gif", "1a.gif"}) EXPECT_TRUE(QFile::exists(prefix + s)) << s;
}

TEST_F(PreviewTest, FlashRestoresSnapshotAndMovie) {
  const QByteArray snapshot = "GIF89a-not-really";
  const QByteArray movieBytes = "FWS\x06movie-bytes";
  Obj o("<Component type=\"6\" width=\"50\" height=\"40\" src=\"C:\\Movies\\intro.swf\" previewdata=\"" +
        snapshot.toBase64() + "\" flashdata=\"" + movieBytes.toBase64() + "\"/>");
  BuildComponentPreview(&o.comp, folder);
  const QString preview = o.comp.GetAttr("previewfile");
  EXPECT_TRUE(preview.startsWith(folder + "swf"));
  EXPECT_TRUE(preview.endsWith(".gif"));
  EXPECT_EQ(fileBytes(preview), snapshot);
  const QString src = o.comp.GetAttr("src");
  EXPECT_TRUE(src.startsWith(folder + "swf"));
  EXPECT_TRUE(src.endsWith(".swf"));
  EXPECT_EQ(fileBytes(src), movieBytes);

  // No stored snapshot: a stand-in of the object's size is drawn.
  Obj bare("<Component type=\"6\" width=\"50\" height=\"40\" src=\"/no/movie.swf\"/>");
  BuildComponentPreview(&bare.comp, folder);
  QImage img;
  ASSERT_TRUE(LoadPicture(bare.comp.GetAttr("previewfile"), &img));
  EXPECT_EQ(img.size(), QSize(50, 40));
}

// With jspaser 2, previewdata becomes a js-prefixed previewfile, while paramdata is written to the
// folder under the component's filename plus .gif and named in jspreview.
TEST_F(PreviewTest, JavaScriptPreviewAndScriptPicture) {
  const QByteArray pic = "script-picture";
  Obj o("<Component type=\"8\" jspaser=\"2\" filename=\"clock\" previewdata=\"" +
        QByteArray("preview").toBase64() + "\" paramdata=\"" + pic.toBase64() + "\"/>");
  BuildComponentPreview(&o.comp, folder);
  EXPECT_TRUE(o.comp.GetAttr("previewfile").startsWith(folder + "js"));
  EXPECT_EQ(fileBytes(o.comp.GetAttr("previewfile")), "preview");
  EXPECT_EQ(o.comp.GetAttr("jspreview"), folder + "clock.gif");
  EXPECT_EQ(fileBytes(folder + "clock.gif"), pic);

  // Kind 4 takes its size from the script picture when it has none.
  QImage img(33, 17, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QString src = test::makeTempDir("jsimg") + "pic.png";
  ASSERT_TRUE(SavePng(img, src));
  // With jspaser 4, jsimagesrc is used as jspreview without copying. Width and height of 0 are
  // replaced by the picture's 33x17, and no previewfile is set.
  Obj sized("<Component type=\"8\" jspaser=\"4\" width=\"0\" height=\"0\" jsimagesrc=\"" + src.toUtf8() + "\"/>");
  BuildComponentPreview(&sized.comp, folder);
  EXPECT_EQ(sized.comp.GetAttr("jspreview"), src);
  EXPECT_EQ(sized.comp.GetWidth(), 33);
  EXPECT_EQ(sized.comp.GetHeight(), 17);
  EXPECT_EQ(sized.comp.GetAttr("previewfile"), "");
}

// Art text is saved as a GIF even though PictureExt is .png.
TEST_F(PreviewTest, ArtTextIsDrawnAsGif) {
  Obj o("<Component type=\"19\" text=\"Hi\" fontname=\"DejaVu Sans\" fontsize=\"20\" textbgcolor=\"16777215\"/>");
  BuildComponentPreview(&o.comp, folder);
  const QString preview = o.comp.GetAttr("previewfile");
  EXPECT_TRUE(preview.startsWith(folder + "arttext"));
  EXPECT_EQ(PictureFormatOfFile(preview), PictureFormat::Gif);
}

// With no renderer registered, art text gets no previewfile and nothing is written. After
// registering again, a type 2 component still writes no file.
TEST_F(PreviewTest, NothingWithoutARegisteredRenderer) {
  SetPreviewRenderer(nullptr);
  Obj o("<Component type=\"19\" text=\"Hi\"/>");
  BuildComponentPreview(&o.comp, folder);
  EXPECT_EQ(o.comp.GetAttr("previewfile"), "");
  EXPECT_EQ(fileCount(), 0);
  Obj other("<Component type=\"2\"/>");
  RegisterPreviewBuilder();
  BuildComponentPreview(&other.comp, folder);
  EXPECT_EQ(fileCount(), 0);
}

namespace {
// The text half is the text-box layer's; here it only reports.
class TestRenderer : public TPictureRenderer {
 public:
  // Every text save reports failure, so the tests here exercise only the picture paths of
  // TPictureRenderer.
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};
}  // namespace

// RenderShape draws type 11 as an ellipse, so the corner stays transparent and the centre is
// green. ResamplePicture scales the 30x20 result to 60x40, and a null component makes RenderShape
// return false.
TEST_F(PreviewTest, PictureRendererForPublishing) {
  TestRenderer r;
  Obj ellipse("<Component type=\"11\" width=\"30\" height=\"20\" fromcolor=\"#00FF00\"/>");
  ASSERT_TRUE(r.RenderShape(&ellipse.comp, folder + "e.gif"));
  QImage img;
  ASSERT_TRUE(LoadPicture(folder + "e.gif", &img));
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // drawn as an ellipse, not a rectangle
  EXPECT_EQ(img.pixel(15, 10), qRgb(0, 255, 0));
  ASSERT_TRUE(r.ResamplePicture(folder + "e.gif", 60, 40, folder + "big.gif"));
  ASSERT_TRUE(LoadPicture(folder + "big.gif", &img));
  EXPECT_EQ(img.size(), QSize(60, 40));
  EXPECT_FALSE(r.RenderShape(nullptr, folder + "n.gif"));
}

// Drawn pictures are tied to the attributes that affect them. Position alone never triggers a
// redraw, while a changed colour redraws into the same file name.
TEST_F(PreviewTest, DrawnPicturesAreKeptUntilTheirAttributesChange) {
  Obj round("<Component type=\"10\" left=\"5\" top=\"5\" width=\"40\" height=\"20\" "
            "fillstyle=\"0\" fromcolor=\"#FF0000\"/>");
  BuildComponentPreview(&round.comp, folder);
  const QString first = round.comp.GetAttr("previewfile");
  ASSERT_TRUE(QFile::exists(first));

  // Moving the object does not change its picture.
  round.comp.SetAttr("left", "300");
  round.comp.SetAttr("top", "7");
  BuildComponentPreview(&round.comp, folder);
  EXPECT_EQ(round.comp.GetAttr("previewfile"), first);

  // A new colour draws the picture again into the file the object names, so
  // the site keeps what it holds.
  round.comp.SetAttr("fromcolor", "#0000FF");
  BuildComponentPreview(&round.comp, folder);
  EXPECT_EQ(round.comp.GetAttr("previewfile"), first);
  QImage img;
  ASSERT_TRUE(LoadPicture(first, &img));
  EXPECT_EQ(img.pixel(20, 10), qRgb(0, 0, 255));
  EXPECT_EQ(fileCount(), 1);

  // A picture that went missing is drawn again under its name; so is an older
  // name an undo brought back, and the picture it replaces goes.
  QFile::remove(first);
  BuildComponentPreview(&round.comp, folder);
  EXPECT_EQ(round.comp.GetAttr("previewfile"), first);
  ASSERT_TRUE(LoadPicture(first, &img));
  EXPECT_EQ(img.pixel(20, 10), qRgb(0, 0, 255));
  // A fresh generated name with no file behind it, standing for the name an undo restored. After
  // the build the object keeps that name, the blue picture is drawn there, and the previous file
  // is deleted, leaving one file.
  const QString older = GenerateName(folder, "shape", ".png");
  round.comp.SetAttr("previewfile", older);
  BuildComponentPreview(&round.comp, folder);
  EXPECT_EQ(round.comp.GetAttr("previewfile"), older);
  ASSERT_TRUE(LoadPicture(older, &img));
  EXPECT_EQ(img.pixel(20, 10), qRgb(0, 0, 255));
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_EQ(fileCount(), 1);

  // Art text and turned pictures are kept the same way.
  Obj art("<Component type=\"19\" width=\"80\" height=\"30\" text=\"Hi\"/>");
  BuildComponentPreview(&art.comp, folder);
  const QString artFile = art.comp.GetAttr("previewfile");
  BuildComponentPreview(&art.comp, folder);
  EXPECT_EQ(art.comp.GetAttr("previewfile"), artFile);
  const QString src = test::makeTempDir("previewsrc2") + "photo.png";
  QImage photo(30, 10, QImage::Format_RGB32);
  photo.fill(qRgb(0, 200, 0));
  ASSERT_TRUE(SavePng(photo, src));
  Obj turned("<Component type=\"3\" angle=\"90\" mirror=\"0\" src=\"" + src.toUtf8() + "\"/>");
  BuildComponentPreview(&turned.comp, folder);
  const QString turnedFile = turned.comp.GetAttr("previewfile");
  ASSERT_TRUE(LoadPicture(turnedFile, &img));
  EXPECT_EQ(img.size(), QSize(10, 30));
  BuildComponentPreview(&turned.comp, folder);
  EXPECT_EQ(turned.comp.GetAttr("previewfile"), turnedFile);
  // Turning from 90 to 180 degrees redraws under the same name, and the picture goes back to the
  // source's 30x10.
  turned.comp.SetAttr("angle", "180");
  BuildComponentPreview(&turned.comp, folder);
  EXPECT_EQ(turned.comp.GetAttr("previewfile"), turnedFile);
  ASSERT_TRUE(LoadPicture(turnedFile, &img));
  EXPECT_EQ(img.size(), QSize(30, 10));
}

// Each case sets previewfile to some name and builds a green rounded rectangle. Only a generated
// shape name with the current extension, directly in the folder and not a link or directory, is
// drawn over. Every other name is replaced by a new shape-prefixed file.
TEST_F(PreviewTest, OnlyADrawingOfOursIsDrawnAgainUnderItsName) {
  const QString elsewhere = test::makeTempDir("previewelsewhere");
  const QString own = GenerateName(folder, "shape", ".png");
  // Creates a link whose target does not exist, so any write through the link would create
  // target.png, which is checked below.
  QFile::link(folder + "target.png", folder + "shapeLINK0.png");
  // A directory occupying a generated-looking name must not be treated as the picture file.
  QDir(folder).mkdir("shapeDIR00.png");
  struct Case {
    const char* what;
    QString named;
    bool kept;
  };
  const Case cases[] = {
      {"a drawing's name in the folder", own, true},
      {"no name", QString(), false},
      {"another folder", elsewhere + "shapeAAAAA.png", false},
      {"a name of another kind", folder + "arttextAAAAA.png", false},
      {"another extension", folder + "shapeAAAAA.gif", false},
      {"not a generated name", folder + "shape.png", false},
      {"letters GenerateName never uses", folder + "shapeWXYZ0.png", false},
      {"a link at the name", folder + "shapeLINK0.png", false},
      {"a folder at the name", folder + "shapeDIR00.png", false},
      {"a relative name", "shapeAAAAA.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Obj round("<Component type=\"10\" width=\"20\" height=\"10\" fromcolor=\"#00FF00\"/>");
    round.comp.SetAttr("previewfile", c.named);
    BuildComponentPreview(&round.comp, folder);
    const QString made = round.comp.GetAttr("previewfile");
    if (c.kept) EXPECT_EQ(made, c.named);
    else EXPECT_NE(made, c.named);
    EXPECT_TRUE(made.startsWith(folder + "shape"));
    QImage img;
    ASSERT_TRUE(LoadPicture(made, &img));
    EXPECT_EQ(img.pixel(10, 5), qRgb(0, 255, 0));
  }
  // Nothing was written through the link or into the folder.
  EXPECT_FALSE(QFile::exists(folder + "target.png"));
  EXPECT_TRUE(QFileInfo(folder + "shapeDIR00.png").isDir());

  // A turned picture never draws over its own file, whatever its name.
  const QString src = folder + "imgAAAAA.png";
  QImage photo(30, 10, QImage::Format_RGB32);
  photo.fill(qRgb(0, 200, 0));
  ASSERT_TRUE(SavePng(photo, src));
  Obj turned("<Component type=\"3\" angle=\"90\" src=\"" + src.toUtf8() + "\" previewfile=\"" + src.toUtf8() + "\"/>");
  BuildComponentPreview(&turned.comp, folder);
  EXPECT_NE(turned.comp.GetAttr("previewfile"), src);
  QImage img;
  ASSERT_TRUE(LoadPicture(src, &img));
  EXPECT_EQ(img.size(), QSize(30, 10));
}

// Two round rectangles on one page share a picture file. Recolouring a therefore moves a to a new
// file, and the shared file keeps its red picture for b.
TEST_F(PreviewTest, ReplacedPictureStaysWhileACopyOnThePageNamesIt) {
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPageAt(0);
  ASSERT_TRUE(page);
  page->EnsureComponents();
  auto add = [&]() {
    auto c = page->NewComponent(ckRoundRect);
    c->SetWidth(30);
    c->SetHeight(20);
    c->SetAttr("fromcolor", "#FF0000");
    TXMLWebComponent* raw = c.get();
    page->AddComponent(std::move(c));
    return raw;
  };
  TXMLWebComponent* a = add();
  TXMLWebComponent* b = add();
  BuildComponentPreview(a, folder);
  const QString shared = a->GetAttr("previewfile");
  b->SetAttr("previewfile", shared);  // a pasted copy
  a->SetAttr("fromcolor", "#00FF00");
  BuildComponentPreview(a, folder);
  EXPECT_NE(a->GetAttr("previewfile"), shared);
  EXPECT_TRUE(QFile::exists(shared));
  QImage img;
  ASSERT_TRUE(LoadPicture(shared, &img));
  EXPECT_EQ(img.pixel(15, 10), qRgb(255, 0, 0));
  // Alone in naming it now, the copy keeps that file and its picture.
  BuildComponentPreview(b, folder);
  EXPECT_EQ(b->GetAttr("previewfile"), shared);
  ASSERT_TRUE(LoadPicture(shared, &img));
  EXPECT_EQ(img.pixel(15, 10), qRgb(255, 0, 0));
  ASSERT_TRUE(LoadPicture(a->GetAttr("previewfile"), &img));
  EXPECT_EQ(img.pixel(15, 10), qRgb(0, 255, 0));

  // A copy made now gets a file of its own holding the same picture; one
  // naming a file that is not a drawing of ours keeps it.
  const QString own = a->GetAttr("previewfile");
  TXMLWebComponent* copy = add();
  copy->SetAttr("previewfile", own);
  // GiveOwnDrawing hands a copy that names one of the builder's drawings a new shape file with
  // identical bytes. A name outside the folder is left alone.
  GiveOwnDrawing(copy, folder);
  EXPECT_NE(copy->GetAttr("previewfile"), own);
  EXPECT_TRUE(copy->GetAttr("previewfile").startsWith(folder + "shape"));
  EXPECT_EQ(fileBytes(copy->GetAttr("previewfile")), fileBytes(own));
  copy->SetAttr("previewfile", "/elsewhere/shapeAAAAA.png");
  GiveOwnDrawing(copy, folder);
  EXPECT_EQ(copy->GetAttr("previewfile"), "/elsewhere/shapeAAAAA.png");

  // Building the page's previews at once (the names counted once for the
  // page) leaves a picture two objects name to neither of them.
  copy->SetAttr("previewfile", own);
  a->SetAttr("fromcolor", "#0000FF");
  TestRenderer r;
  r.BuildPreviews(page, folder);
  EXPECT_NE(a->GetAttr("previewfile"), copy->GetAttr("previewfile"));
  ASSERT_TRUE(LoadPicture(a->GetAttr("previewfile"), &img));
  EXPECT_EQ(img.pixel(15, 10), qRgb(0, 0, 255));
  ASSERT_TRUE(LoadPicture(copy->GetAttr("previewfile"), &img));
  EXPECT_EQ(img.pixel(15, 10), qRgb(255, 0, 0));
  ASSERT_TRUE(LoadPicture(b->GetAttr("previewfile"), &img));
  EXPECT_EQ(img.pixel(15, 10), qRgb(255, 0, 0));
}

// PrepareForPublish with a publish renderer writes shape pictures into TempFolder. A second export
// with no change keeps the file, and changing the height to 25 writes a new 30x25 file and deletes
// the old one.
TEST_F(PreviewTest, ExportKeepsTheShapePicturesOfAnEarlierExport) {
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPageAt(0);
  page->EnsureComponents();
  auto c = page->NewComponent(ckShape);
  c->SetWidth(30);
  c->SetHeight(20);
  c->SetAttr("fillstyle", "0");
  c->SetAttr("fromcolor", "#FF0000");
  TXMLWebComponent* shape = c.get();
  page->AddComponent(std::move(c));
  TestRenderer r;
  // The global renderer and TempFolder are saved first because r is a local that must not stay
  // registered, and both are restored at the end.
  PublishRenderer* saved = GetPublishRenderer();
  SetPublishRenderer(&r);
  const QString savedTemp = TempFolder;
  TempFolder = folder;
  PrepareForPublish(page, true);
  const QString first = shape->GetAttr("previewfile");
  EXPECT_TRUE(QFile::exists(first));
  PrepareForPublish(page, true);
  EXPECT_EQ(shape->GetAttr("previewfile"), first);
  shape->SetAttr("height", "25");
  PrepareForPublish(page, true);
  const QString second = shape->GetAttr("previewfile");
  EXPECT_NE(second, first);
  EXPECT_FALSE(QFile::exists(first));
  QImage img;
  ASSERT_TRUE(LoadPicture(second, &img));
  EXPECT_EQ(img.size(), QSize(30, 25));
  TempFolder = savedTemp;
  SetPublishRenderer(saved);
}
