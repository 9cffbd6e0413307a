// A text box kept only as HTML, opened in the text-box window and confirmed:
// of the pictures its HTML names, the window reads only the site's own (a
// private file of the user by path, through /proc/self/cwd, or by a name
// only the working folder holds shows as the placeholder), and the export
// of the confirmed box carries none of the private ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>

#include "common/SiteFileReaders.h"
#include "common/TestEnv.h"
#include "editor/output/EditorSiteOutput.h"
#include "forms/ModalAnswer.h"
#include "forms/textbox/wEditorText.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"

using namespace tavolin;

namespace {

}  // namespace

TEST(TextBoxWindowSiteFiles, OpenedAndConfirmedItReadsAndExportsOnlyTheSitesOwnPictures) {
  auto messages = std::make_unique<RecordingMessageService>();
  auto old = setMessageService(std::move(messages));
  InitPaths();
  ResetSettingsToDefaults();
  // The program's renderers: the box is drawn as a picture when asked.
  struct Renderer : TPictureRenderer {
    bool SaveTextAsImage(TXMLWebComponent* box, const QString& path) override { return SaveTextBoxAsImage(box, path); }
  } renderer;
  SetPublishRenderer(&renderer);
  struct Uninstall {
    ~Uninstall() { SetPublishRenderer(nullptr); }
  } uninstall;
  const test::PrivatePicture secret = test::PrivatePicture::make();
  test::WorkingFolderScope cwd(secret.cwd);

  const QString dir = test::makeTempDir("site");
  QDir().mkpath(dir + "pics");
  {
    QFile f(dir + "pics/own.png");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test::MarkedFiles::picture(test::kOwnColor, test::kOwnMark));
  }
  TXMLWebSite site;
  site.NewSite();
  site.SetFileName(dir + "site.wss");
  CurrentSite = &site;
  auto made = site.GetPageAt(0)->NewComponent(ckText);
  TXMLWebComponent* c = made.get();
  site.GetPageAt(0)->AddComponent(std::move(made));
  c->SetWidth(200);
  c->SetHeight(100);
  // Each picture in the forms the window's HTML and other programs write.
  QString html = "<div>x";
  for (const QString& src : {"file:///" + dir + "pics/own.png", "file:///" + secret.hidden, "file://" + secret.hidden,
                             QStringLiteral("/proc/self/cwd/secret.png"), QStringLiteral("images:///secret.png"),
                             QStringLiteral("images:///.face")})
    html += "<img src=\"" + src + "\">";
  c->SetHtmlCode(html + "</div>");

  int read = 0, pictures = 0;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    const TCustomRVData* d = w->rvEditor->RVData();
    for (int i = 0; i < d->ItemCount(); ++i) {
      if (d->GetItemStyle(i) != rvsPicture) continue;
      ++pictures;
      const auto* g = static_cast<const TRVGraphicItemInfo*>(d->GetItem(i));
      if (g->GetImageWidth() == 32 && g->GetImageHeight() == 32) ++read;
    }
    // An edit, so that OK writes the document.
    w->rvEditor->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "Y");
    QApplication::sendEvent(w->rvEditor, &press);
    w->btnOK->click();
  });
  WItemComponent item(c->GetId());
  ASSERT_TRUE(RunTextBoxEditor(nullptr, site.GetPageAt(0), c, &item));
  EXPECT_EQ(pictures, 6);
  EXPECT_EQ(read, 1);
  EXPECT_TRUE(AttributeListHas(&item.Items, QStringLiteral("exporthtml")));
  // What the editor then applies to the object.
  ASSERT_TRUE(TfrmEditorText::Instance()->SaveToComponent(c, nullptr, true));

  // Exported as HTML and as a picture of the box.
  for (const char* savetopic : {"0", "1"}) {
    SCOPED_TRACE(savetopic);
    c->SetAttr("savetopic", savetopic);
    const QString out = test::makeTempDir("export");
    QString report;
    ExportSiteToFolder(&site, out, &report);
    const QString leaked = test::FileShowing(out, test::kSecretMark, test::kSecretColor);
    EXPECT_TRUE(leaked.isEmpty()) << leaked.toStdString() << "\n" << report.toStdString();
    EXPECT_FALSE(test::FileShowing(out, test::kOwnMark, test::kOwnColor).isEmpty()) << report.toStdString();
  }
  TfrmEditorText::DestroyInstance();
  CurrentSite = nullptr;
  setMessageService(std::move(old));
}
