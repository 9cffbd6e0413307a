// Insert > WordArt through the real gallery and editor: the new art text
// shows its picture in the design view, exports as a GIF, and both the
// insert and a later edit are single undo steps.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "editor/EditorSiteFixture.h"
#include "app/RegisterDialogs.h"
#include "editor/window/EditorDialogs.h"
#include "editor/output/EditorSiteOutput.h"
#include "forms/ModalAnswer.h"
#include "forms/objects/wArtTextSelect.h"
#include "forms/objects/wEditorArtText.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "publish/cwArtText.h"

using namespace tavolin;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int opaque(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
  return n;
}

struct RealDialogs {
  RealDialogs() { RegisterDialogs(); }
  test::ScopedEditorDialogs keep;
};

// The gallery's first preset with a shadow; its index, or -1.
void chooseShadowPreset(int* chosen) {
  test::answerNextDialog<TfrmArtTextSelector>([chosen](TfrmArtTextSelector* g) {
    *chosen = -1;
    for (int i = 0; i < g->PresetCount() && *chosen < 0; ++i) {
      g->SelectCell(i / 4, i % 4);
      if (g->GetSelectedArtText()->Effect().Shadow) *chosen = i;
    }
    if (*chosen >= 0) g->btnOK->click();
  });
}

void typeInEditor(const QString& text) {
  test::answerNextDialog<TfrmEditorArtText>([text](TfrmEditorArtText* e) {
    e->mmo1->setPlainText(text);
    e->btnOK->click();
  });
}

}  // namespace

TEST(InsertArtText, GalleryEditorDesignViewExportAndUndo) {
  RealDialogs dialogs;
  test::EditorSiteFixture f("select.wss");
  QAction* command = f.editor->action("actInsertArtText");
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->isEnabled());
  EXPECT_EQ(command->text(), "&WordArt...");
  // Offered under Insert > Image Objects and in the toolbar's Image menu.
  QMenu* objects = nullptr;
  for (QMenu* m : f.editor->findChildren<QMenu*>())
    if (m->title() == "Image Objects") objects = m;
  ASSERT_NE(objects, nullptr);
  EXPECT_TRUE(objects->actions().contains(command));
  QToolBar* toolBar = f.editor->findChild<QToolBar*>();
  ASSERT_NE(toolBar, nullptr);
  auto* image = qobject_cast<QToolButton*>(toolBar->widgetForAction(f.editor->action("tbsImageSubmenu")));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->menu(), nullptr);
  EXPECT_TRUE(image->menu()->actions().contains(command));

  const int before = f.page()->GetComponentCount();
  const int undoBefore = f.undo()->Count();

  // Cancel in the gallery, then in the editor: nothing is inserted.
  test::answerNextDialog<TfrmArtTextSelector>([](TfrmArtTextSelector* g) { g->btnCancel->click(); });
  command->trigger();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  int chosen = -1;
  chooseShadowPreset(&chosen);
  test::answerNextDialog<TfrmEditorArtText>([](TfrmEditorArtText* e) { e->btnCancel->click(); });
  command->trigger();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  EXPECT_EQ(f.undo()->Count(), undoBefore);

  chooseShadowPreset(&chosen);
  typeInEditor("Hello Art");
  command->trigger();
  ASSERT_GE(chosen, 0);
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  EXPECT_EQ(f.undo()->Count(), undoBefore + 1);
  TXMLWebComponent* art = f.page()->GetComponent(before);
  ASSERT_EQ(art->GetType(), ckArtText);
  const QString id = art->GetId();
  EXPECT_EQ(art->GetAttr("text"), "Hello Art");
  EXPECT_EQ(art->GetAttr("Shadow"), "1");

  // The picture: a GIF in the working folder, as large as the object, with
  // the shadow drawn (more covered pixels than the same text without it).
  const QString preview = art->GetAttr("previewfile");
  EXPECT_TRUE(QFileInfo(preview).fileName().startsWith("arttext"));
  EXPECT_TRUE(preview.endsWith(".gif"));
  EXPECT_TRUE(readAll(preview).startsWith("GIF8"));
  QImage picture(preview);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), art->GetWidth());
  EXPECT_EQ(picture.height(), art->GetHeight());
  TArtText plain;
  plain.LoadFromComponent(art);
  plain.Effect().Shadow = false;
  const QString plainFile = test::makeTempDir("plain") + "plain.gif";
  ASSERT_TRUE(plain.SaveToFile(plainFile));
  EXPECT_GT(opaque(picture), opaque(QImage(plainFile)) + 50);

  // The design view shows that picture.
  const DesignElement* inner = f.doc->getElementById(id);
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->innerHTML().contains(QFileInfo(preview).fileName())) << inner->innerHTML().toStdString();

  // The exported page shows the same GIF from its pictures folder.
  const QString out = test::makeTempDir("artexport");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  QFile page(out + f.page()->GetName() + DefaultExt);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  QString exported;
  for (const QString& name : QDir(out + "images").entryList({"*.gif"}, QDir::Files))
    if (html.contains("alt=\"Hello Art\" src=\"images/" + name + "\"")) exported = out + "images/" + name;
  ASSERT_FALSE(exported.isEmpty()) << html.toStdString();
  EXPECT_EQ(readAll(exported), readAll(preview));

  // An edit through the real editor draws a new picture; Undo brings the old one back.
  f.select({id});
  ASSERT_EQ(f.editor->Selection().size(), 1u);
  test::answerNextDialog<TfrmEditorArtText>([](TfrmEditorArtText* e) { e->btnCancel->click(); });
  f.editor->DesignDoubleClick();
  EXPECT_EQ(f.undo()->Count(), undoBefore + 1);
  typeInEditor("Changed");
  f.editor->DesignDoubleClick();
  EXPECT_EQ(f.undo()->Count(), undoBefore + 2);
  EXPECT_EQ(art->GetAttr("text"), "Changed");
  const QString redrawn = art->GetAttr("previewfile");
  EXPECT_NE(redrawn, preview);
  EXPECT_TRUE(QFileInfo(redrawn).isFile());
  EXPECT_EQ(QImage(redrawn).width(), art->GetWidth());
  EXPECT_TRUE(f.doc->getElementById(id)->innerHTML().contains(QFileInfo(redrawn).fileName()));
  // An edit that changes nothing is no step.
  typeInEditor("Changed");
  f.editor->DesignDoubleClick();
  EXPECT_EQ(f.undo()->Count(), undoBefore + 2);

  f.editor->actUndoExecute();
  EXPECT_EQ(art->GetAttr("text"), "Hello Art");
  EXPECT_EQ(art->GetAttr("previewfile"), preview);
  EXPECT_EQ(art->GetWidth(), picture.width());
  EXPECT_TRUE(f.doc->getElementById(id)->innerHTML().contains(QFileInfo(preview).fileName()));

  // The next Undo takes the art text away.
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  EXPECT_EQ(f.page()->FindComponent(id), nullptr);
  EXPECT_EQ(f.doc->getElementById("CMP-" + id), nullptr);
}

TEST(InsertArtText, WithoutTheDialogsTheCommandIsOff) {
  EditorDialogs() = TEditorDialogs();
  test::EditorSiteFixture f("select.wss");
  EXPECT_FALSE(f.editor->action("actInsertArtText")->isEnabled());
}
