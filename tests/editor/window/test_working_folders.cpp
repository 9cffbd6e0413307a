// A site saved by one editor names the pictures that editor drew, in its
// working folder. Opened by another process while the first still runs, the
// site's own drawings are no files it refuses: they are drawn again into the
// opener's folder, and only what the site itself names is judged.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>

#include "common/TestEnv.h"
#include "editor/EditorTestUtil.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/window/wEditMain.h"
#include "model/PreviewRenderer.h"
#include "model/cwMruManager.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/Folders.h"
#include "platform/MessageService.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"

namespace tavolin::test {
namespace {

class Renderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TwoProcesses {
  TwoProcesses() {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    oldBoxes = setMessageService(std::move(m));
    InitPaths();
    ResetSettingsToDefaults();
    RecentFiles = new TMRUManager(20);
    oldPreview = GetPreviewRenderer();
    oldPublish = GetPublishRenderer();
    RegisterPreviewBuilder();
    SetPublishRenderer(&renderer);
    // Nothing kept from other tests: every picture is drawn here.
    ClearDrawingCache();
  }
  ~TwoProcesses() {
    if (editor) editor->CloseSite();
    editor.reset();
    if (!other.isEmpty()) {
      ReleaseSessionFolder(other);
      DeleteFolderTree(other);
    }
    SetPublishRenderer(oldPublish);
    SetPreviewRenderer(oldPreview);
    delete RecentFiles;
    RecentFiles = nullptr;
    setMessageService(std::move(oldBoxes));
  }

  // The site as the other editor saved it: its objects drawn into that
  // editor's working folder, which is still there, in use.
  QString saveInOtherEditor() {
    const QString root = TempFolder;
    other = MakeSessionFolder(root, QString::fromLatin1(kSessionFolderPrefix));
    if (other.isEmpty()) return {};
    dir = makeTempDir("othereditor");
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    if (!picture.save(dir + "pic.png", "PNG")) return {};
    TempFolder = other;
    TXMLWebSite site;
    site.NewSite();
    TXMLWebPage* page = site.GetPageAt(0);
    const auto add = [&](int kind, const QString& id, const QList<std::pair<QString, QString>>& attrs) {
      auto c = page->NewComponent(kind);
      c->SetId(id);
      c->SetLeft(10);
      c->SetTop(10);
      c->SetWidth(80);
      c->SetHeight(40);
      for (const auto& [name, value] : attrs) c->SetAttr(name, value);
      page->AddComponent(std::move(c));
    };
    add(ckImage, "image1", {{"src", dir + "pic.png"}, {"previewfile", dir + "pic.png"}, {"angle", "90"},
                            {"originwidth", "40"}, {"originheight", "20"}});
    add(ckShape, "shape1", {{"fillstyle", "5"}, {"fromcolor", "#FF0000"}, {"tocolor", "#0000FF"}});
    add(ckEllipse, "ellipse1", {{"fillstyle", "1"}, {"fromcolor", "#00FF00"}, {"tocolor", "#000000"}});
    add(ckArtText, "art1", {{"text", "Art"}, {"fontsize", "20"}});
    add(ckNavBar, "nav1", {{"navcount", "2"}, {"navtext1", "One"}, {"navtext2", "Two"},
                           {"links", "page://x,page://y"}, {"navwidth", "60"}, {"navheight", "20"}});
    BuildPagePreviews(page, other);
    const bool saved = site.SaveToFile(dir + "site.wss");
    TempFolder = root;
    return saved ? dir + "site.wss" : QString();
  }

  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> oldBoxes;
  IPreviewRenderer* oldPreview = nullptr;
  PublishRenderer* oldPublish = nullptr;
  Renderer renderer;
  ScopedEditorDialogs keepDialogs;
  std::unique_ptr<TfrmEditMain> editor;
  QString other, dir;
};

}  // namespace

TEST(WorkingFolders, ASiteSavedByARunningEditorOpensElsewhereWithItsPicturesDrawnAgain) {
  TwoProcesses f;
  const QString site = f.saveInOtherEditor();
  ASSERT_FALSE(site.isEmpty());
  // The site names the other editor's drawings (what this test is about).
  const QString saved = QString::fromUtf8(readFile(site));
  ASSERT_GE(saved.count(f.other), 5) << saved.toStdString();
  const QStringList before = QDir(f.other).entryList(QDir::Files);
  ASSERT_GE(before.size(), 5);

  f.editor = std::make_unique<TfrmEditMain>();
  const QString mine = f.editor->workingFolder();
  ASSERT_FALSE(mine.startsWith(f.other));
  f.editor->OpenSite(site, false);
  // Nothing is called refused: the site names no file the rule stops.
  EXPECT_TRUE(f.boxes->texts().isEmpty()) << f.boxes->texts().join("\n").toStdString();

  // Every drawing is made again in this editor's own folder.
  TXMLWebPage* page = f.editor->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetComponentCount(), 5);
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    const bool nav = (c->GetType() & 0x7F) == ckNavBar;
    const QString drawn = c->GetAttr(nav ? "preview" : "previewfile");
    EXPECT_TRUE(drawn.startsWith(mine)) << c->GetId().toStdString() << ": " << drawn.toStdString();
    EXPECT_TRUE(QFileInfo(nav ? drawn + "0i.gif" : drawn).isFile()) << c->GetId().toStdString();
  }
  // The image still shows its own picture where it is not turned.
  EXPECT_EQ(page->GetComponent(0)->GetAttr("src"), f.dir + "pic.png");

  // Exported, its pages link every picture, and name none of the other
  // editor's files.
  const QString out = makeTempDir("othereditor-out");
  QString report;
  EXPECT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  const QString html = QString::fromUtf8(readFile(out + "index.html"));
  EXPECT_FALSE(html.contains(f.other)) << html.toStdString();
  EXPECT_FALSE(html.contains("Tavolin-")) << html.toStdString();
  // The other editor's folder is as it was.
  EXPECT_EQ(QDir(f.other).entryList(QDir::Files), before);
}

// Names the site gave itself in a working folder are still judged: a
// picture of the user's that lies there is named in the message, the
// program's own drawings are not.
TEST(WorkingFolders, OnlyTheSitesOwnFilesInAWorkingFolderAreCalledRefused) {
  TwoProcesses f;
  const QString site = f.saveInOtherEditor();
  ASSERT_FALSE(site.isEmpty());
  ASSERT_TRUE(QFile::copy(f.dir + "pic.png", f.other + "user.png"));
  QByteArray text = readFile(site);
  text.replace("</body>", ("<Component type=\"3\" id=\"image9\" left=\"0\" top=\"0\" width=\"40\" height=\"20\" src=\"" +
                           f.other + "user.png\" previewfile=\"" + f.other + "user.png\"/></body>")
                              .toUtf8());
  QFile out(site);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(out.write(text), text.size());
  out.close();

  f.editor = std::make_unique<TfrmEditMain>();
  f.editor->OpenSite(site, false);
  const QString shown = f.boxes->texts().join("\n");
  EXPECT_EQ(shown.count(f.other), 1) << shown.toStdString();
  EXPECT_TRUE(shown.contains(f.other + "user.png")) << shown.toStdString();
}

}  // namespace tavolin::test
