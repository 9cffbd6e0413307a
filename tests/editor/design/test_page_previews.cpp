// Showing a page in the editor draws the pictures of its metafile objects
// under one budget for the page, as its export does: once the page's
// budget is spent, the pictures after it are shown empty, and the window
// is not held by every picture's own full budget in turn.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

#include "editor/EditorTestUtil.h"
#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
#include "common/TextDrawing.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/commands/cwClipBoard.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "model/PreviewRenderer.h"
#include "platform/MessageService.h"
#include "platform/PictureFile.h"
#include "platform/metafile/MetafileBudget.h"
#include "publish/MetafilePictures.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"

namespace tavolin::test {
namespace {

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

class Renderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

// Four texts, each in a face of its own, then a black square over the
// picture: only a drawing that could make all four fonts shows the square.
QByteArray fontsThenSquare(int variant) {
  EmfBuilder b;
  for (int i = 0; i < 4; ++i) b.font(2, 12, "Face " + QByteArray::number(variant) + "-" + QByteArray::number(i)).text(0, 0, " ");
  return b.solidBrush(0, 1).rectangle(0, 0, 96, 96).bytes();
}

struct PagePreviewsFixture {
  PagePreviewsFixture() {
    auto m = std::make_unique<RecordingMessageService>();
    oldBoxes = setMessageService(std::move(m));
    InitPaths();
    ResetSettingsToDefaults();
    RecentFiles = new TMRUManager(20);
    oldPreview = GetPreviewRenderer();
    oldPublish = GetPublishRenderer();
    RegisterPreviewBuilder();
    SetPublishRenderer(&renderer);
    oldLimits = PageMetafileLimits();
    // One picture a time, in the page's order.
    SetDrawingThreads(1);
    ClearDrawingCache();
  }
  ~PagePreviewsFixture() {
    if (editor) editor->CloseSite();
    editor.reset();
    SetDrawingThreads(0);
    SetPageMetafileLimits(oldLimits);
    SetPublishRenderer(oldPublish);
    SetPreviewRenderer(oldPreview);
    delete RecentFiles;
    RecentFiles = nullptr;
    setMessageService(std::move(oldBoxes));
  }

  // A site of one page holding `count` metafile pictures, opened in the editor.
  void open(int count) {
    dir = makeTempDir("pagepreviews");
    TXMLWebSite site;
    site.NewSite();
    TXMLWebPage* page = site.GetPageAt(0);
    for (int i = 0; i < count; ++i) {
      const QString file = dir + QStringLiteral("picture%1.emf").arg(i);
      ASSERT_TRUE(writeFile(file, fontsThenSquare(i)));
      auto made = page->NewComponent(ckImage);
      TXMLWebComponent* c = made.get();
      c->SetId(QStringLiteral("pic%1").arg(i));
      c->SetLeft(10 + i * 100);
      c->SetTop(10);
      c->SetWidth(96);
      c->SetHeight(96);
      c->SetAttr("src", file);
      c->SetAttr("previewfile", file);
      page->AddComponent(std::move(made));
    }
    ASSERT_TRUE(site.SaveToFile(dir + "site.wss"));
    editor = std::make_unique<TfrmEditMain>();
    editor->OpenSite(dir + "site.wss", false);
    ASSERT_NE(editor->CurrentPage(), nullptr);
    ASSERT_EQ(editor->CurrentPage()->GetComponentCount(), count);
  }

  // Whether each picture object of the page shows the square; -1 when its
  // picture is not a drawn one.
  std::vector<int> squares() const {
    std::vector<int> out;
    TXMLWebPage* page = editor->CurrentPage();
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      const QString shown = page->GetComponent(i)->GetAttr("previewfile");
      QImage img;
      if (shown.endsWith(".emf") || !LoadPicture(shown, &img) || img.isNull()) {
        out.push_back(-1);
        continue;
      }
      img = img.convertToFormat(QImage::Format_ARGB32);
      const QRgb p = img.pixel(img.width() / 2, img.height() / 2);
      out.push_back(qAlpha(p) > 128 && qGray(p) < 64 ? 1 : 0);
    }
    return out;
  }

  Renderer renderer;
  IPreviewRenderer* oldPreview = nullptr;
  PublishRenderer* oldPublish = nullptr;
  MetafileLimits oldLimits;
  std::unique_ptr<MessageService> oldBoxes;
  std::unique_ptr<TfrmEditMain> editor;
  QString dir;
};

TEST(PagePreviews, APagesMetafilesShareOneBudgetWhenItIsShown) {
  // Ten fonts for the page: two pictures make their four, the third runs
  // out at its third, the others have nothing left.
  MetafileLimits limits = MetafileBudgetGroup::Default();
  limits[MetafileCost::Fonts] = 10;
  struct Case {
    const char* name;
    MetafileLimits limits;
    std::vector<int> shown;
  } cases[] = {
      {"a page budget of ten fonts", limits, {1, 1, 0, 0, 0, 0}},
      {"the default page budget", MetafileBudgetGroup::Default(), {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagePreviewsFixture f;
    SetPageMetafileLimits(c.limits);
    f.open(6);
    EXPECT_EQ(f.squares(), c.shown);
    // Shown again, the pictures are what they were.
    f.editor->ShowPage();
    EXPECT_EQ(f.squares(), c.shown);
  }
}

// Each showing of the page has a budget of its own: the pictures made again
// after a change are drawn whole.
TEST(PagePreviews, EachShowingHasABudgetOfItsOwn) {
  MetafileLimits limits = MetafileBudgetGroup::Default();
  limits[MetafileCost::Fonts] = 6;
  PagePreviewsFixture f;
  SetPageMetafileLimits(limits);
  f.open(1);
  EXPECT_EQ(f.squares(), std::vector<int>{1});
  for (int i = 0; i < 3; ++i) {
    // Another size: drawn again.
    f.editor->CurrentPage()->GetComponent(0)->SetWidth(90 - i * 10);
    f.editor->ShowPage();
    EXPECT_EQ(f.squares(), std::vector<int>{1}) << i;
  }
}

// A turned copy of a drawing that cannot be drawn (far more letters than a
// drawing may have), whatever picture its site file names for it, shows in
// the design view as its file is, and the drawing is named with why once,
// by its own file: never a picture the program meant to make. Previewed,
// the page shows the drawing itself for it and for a gallery's small
// picture of it; exported, it is named once in the same words.
TEST(PagePreviews, ATurnedDrawingThatCannotBeDrawnShowsAsItsFileIs) {
  PagePreviewsFixture f;
  f.dir = makeTempDir("turneddrawing");
  const QString svg = f.dir + "letters.svg";
  const QByteArray text = TextHeavyDrawing(600, 1000);
  ASSERT_TRUE(writeFile(svg, text));
  const struct Copy {
    const char* id;
    int angle, mirror;
    QString shown;  // the picture the site file names for it
  } copies[] = {
      {"turned", 90, 0, svg},
      // Made in an earlier session, whose working folder is gone.
      {"mirrored", 0, 1, TempFolder + "docatKNyv/img0FD24.png"},
  };
  {
    TXMLWebSite site;
    site.NewSite();
    TXMLWebPage* page = site.GetPageAt(0);
    for (const Copy& copy : copies) {
      auto made = page->NewComponent(ckImage);
      TXMLWebComponent* c = made.get();
      c->SetId(copy.id);
      c->SetLeft(10 + 100 * page->GetComponentCount());
      c->SetTop(10);
      c->SetWidth(copy.angle == 90 ? 600 : 800);
      c->SetHeight(copy.angle == 90 ? 800 : 600);
      c->SetAttr("src", svg);
      c->SetAttr("previewfile", copy.shown);
      c->SetAttrInt("originwidth", 800);
      c->SetAttrInt("originheight", 600);
      if (copy.angle) c->SetAttrInt("angle", copy.angle);
      if (copy.mirror) c->SetAttrInt("mirror", copy.mirror);
      page->AddComponent(std::move(made));
    }
    // A gallery of it with small pictures, which cannot be drawn either.
    auto made = page->NewComponent(ckGallery);
    TXMLWebComponent* g = made.get();
    g->SetId("gallery");
    g->SetLeft(10);
    g->SetTop(900);
    g->SetWidth(400);
    g->SetHeight(200);
    g->SetAttr("files", svg);
    g->SetAttr("imgwidths", "800");
    g->SetAttr("imgheights", "600");
    g->SetAttrInt("thumb", 1);
    g->SetAttrInt("thumbwidth", 50);
    g->SetAttrInt("thumbheight", 50);
    g->SetAttrInt("maintain", 1);
    g->SetAttr("prefix", "tn_");
    page->AddComponent(std::move(made));
    ASSERT_TRUE(site.SaveToFile(f.dir + "site.wss"));
  }
  auto& boxes = dynamic_cast<RecordingMessageService&>(messageService());
  const auto naming = [&] {
    QStringList lines;
    for (const QString& box : boxes.texts())
      for (const QString& line : box.split('\n'))
        if (line.contains("letters.svg")) lines << line;
    return lines;
  };
  f.editor = std::make_unique<TfrmEditMain>();
  f.editor->OpenSite(f.dir + "site.wss", false);
  ASSERT_NE(f.editor->CurrentPage(), nullptr);
  const QString working = f.editor->workingFolder();
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing == 0 ? "opened" : "shown again");
    if (showing) f.editor->ShowPage();
    for (const Copy& copy : copies) {
      SCOPED_TRACE(copy.id);
      const DesignElement* shown = f.editor->designView()->document()->getElementById(copy.id);
      ASSERT_NE(shown, nullptr);
      EXPECT_TRUE(shown->innerHTML().contains("file://" + svg)) << shown->innerHTML().toStdString();
      EXPECT_FALSE(shown->innerHTML().contains(".png")) << shown->innerHTML().toStdString();
    }
    const QStringList named = naming();
    ASSERT_EQ(named.size(), 1) << boxes.texts().join("\n---\n").toStdString();
    EXPECT_TRUE(named.first().startsWith(svg + ": the picture was not turned or mirrored (")) << named.first().toStdString();
    EXPECT_TRUE(named.first().contains("about 600000 letters of text to draw")) << named.first().toStdString();
    EXPECT_TRUE(named.first().endsWith("the page shows the file as it is.")) << named.first().toStdString();
    const QString all = boxes.texts().join('\n');
    EXPECT_FALSE(all.contains(TempFolder) || all.contains(working)) << all.toStdString();
  }
  const QString inView = naming().first();

  // Previewed: every picture the page names is there, the drawing itself
  // where no turned or small picture of it could be made.
  QString error;
  const QString preview = PreviewPages(CurrentSite, f.editor->CurrentPage(), false, working, &error);
  ASSERT_FALSE(preview.isEmpty()) << error.toStdString();
  QFile previewFile(preview);
  ASSERT_TRUE(previewFile.open(QIODevice::ReadOnly));
  const QString previewHtml = QString::fromUtf8(previewFile.readAll());
  // Local files by their paths or by file addresses.
  const QRegularExpression picture("src=\"((file:)?/[^\"]+)\"");
  int drawing = 0;
  for (QRegularExpressionMatchIterator it = picture.globalMatch(previewHtml); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString path = m.captured(2).isEmpty() ? m.captured(1) : QUrl(m.captured(1)).toLocalFile();
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString() << "\n" << previewHtml.toStdString();
    if (path == svg) ++drawing;
  }
  EXPECT_EQ(drawing, 3) << previewHtml.toStdString();

  // Exported: named once, in the words the view used, and the page shows
  // the file as it is.
  const QString out = makeTempDir("turneddrawing-out");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  // (The gallery's small picture is named apart, as the gallery's.)
  EXPECT_EQ(report.split('\n').filter("not turned or mirrored").join('\n').toStdString(), inView.toStdString())
      << report.toStdString();
  EXPECT_FALSE(report.contains(TempFolder) || report.contains("File not found")) << report.toStdString();
  // The drawing goes out as it is; no turned picture of it does.
  QStringList sent, others;
  for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    (file.readAll() == text ? sent : others) << file.fileName();
  }
  EXPECT_FALSE(sent.isEmpty());
  EXPECT_TRUE(others.filter(".png").isEmpty()) << others.join('\n').toStdString();
}

}  // namespace
}  // namespace tavolin::test
