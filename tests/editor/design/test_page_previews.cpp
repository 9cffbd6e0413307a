// Showing a page in the editor draws the pictures of its metafile objects
// under one budget for the page, as its export does: once the page's
// budget is spent, the pictures after it are shown empty, and the window
// is not held by every picture's own full budget in turn.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <memory>

#include "editor/EditorTestUtil.h"
#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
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

}  // namespace
}  // namespace tavolin::test
