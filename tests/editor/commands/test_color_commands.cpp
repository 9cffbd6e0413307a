// The toolbar's colour picker: colours for the selection or the page, one
// undo step per use, the eyedropper showing colours before it commits, the
// fill effects of a shape and the thumbnail toggle of pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include "editor/EditorSiteFixture.h"
#include "editor/commands/EditorColor.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwDataModule.h"

using namespace tavolin;

namespace {

// demo.wss: text1 (2), image1 (3, locked), shape1 (4, #FFCC00), html1 (12), embed1 (17).
struct ColorFixture : test::EditorSiteFixture {
  ColorFixture() : EditorSiteFixture(QStringLiteral("demo.wss")) {}
  test::ScopedEditorDialogs keepDialogs;
  // Returns the editor's colour commands object; the first test asserts it is non-null before any
  // use.
  TColorCommands* colors() const { return editor->colorCommands(); }
  // Looks a component up by id on the fixture's page; callers dereference the result unchecked, so
  // the id must exist in demo.wss.
  TXMLWebComponent* find(const char* id) const { return page()->FindComponent(QString::fromLatin1(id)); }
};

TEST(ColorCommands, AColourGoesToEachSelectedObjectAsOneStep) {
  ColorFixture f;
  ASSERT_NE(f.colors(), nullptr);
  f.select({"text1", "shape1", "html1"});
  f.colors()->ApplyColor(0x0000FF);  // red
  ASSERT_EQ(f.undo()->Count(), 1);
  // The colour is stored with red in the low byte, so 0x0000FF is written as "#FF0000".
  EXPECT_EQ(f.find("text1")->GetAttr("bgcolor"), "#FF0000");
  EXPECT_EQ(f.find("shape1")->GetAttr("bgcolor"), "#FF0000");
  EXPECT_EQ(f.find("html1")->GetAttr("bgcolor"), "");  // code objects keep theirs
  EXPECT_EQ(f.doc->getElementById("text1")->style("backgroundColor"), "#FF0000");
  EXPECT_EQ(f.colors()->CurrentColor(), TColor(0x0000FF));

  // The same colour again: an empty step.
  f.colors()->ApplyColor(0x0000FF);
  // Applying the colour already in place still pushes a step, so the count goes from 1 to 2.
  ASSERT_EQ(f.undo()->Count(), 2);
  // That second step is a group with no items, which is why two undos are needed below to reach
  // the original colours.
  EXPECT_EQ(static_cast<WItemGroup*>(f.undo()->Item(1))->Count(), 0);

  f.editor->actUndoExecute();
  f.editor->actUndoExecute();
  // Undo restores shape1's own colour from demo.wss.
  EXPECT_EQ(f.find("shape1")->GetAttr("bgcolor"), "#FFCC00");
  // text1 had no bgcolor before, so undo removes the attribute instead of leaving an empty value.
  EXPECT_FALSE(f.find("text1")->GetNode().hasAttribute("bgcolor"));
}

TEST(ColorCommands, WithoutASelectionThePageTakesTheColourAndDefaultColorClearsIt) {
  ColorFixture f;
  f.editor->ClearSelection();
  f.colors()->ApplyColor(0x00FF00);
  EXPECT_EQ(f.page()->GetBodyAttr("backgroundcolor"), "#00FF00");
  // The popup is prepared again before each read of the Default item, because its check state is
  // refreshed there.
  f.colors()->PreparePopup();
  EXPECT_FALSE(f.colors()->DefaultItem()->isChecked());
  f.colors()->DefaultColorClick();
  EXPECT_EQ(f.page()->GetBodyAttr("backgroundcolor"), "");
  // The colour and its clearing are one step each.
  EXPECT_EQ(f.undo()->Count(), 2);
  f.colors()->PreparePopup();
  EXPECT_TRUE(f.colors()->DefaultItem()->isChecked());
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetBodyAttr("backgroundcolor"), "#00FF00");
}

TEST(ColorCommands, EyedropperShowsColoursAndCommitsTheLastOneAsOneStep) {
  ColorFixture f;
  f.select({"text1"});
  f.colors()->PickColorClick();
  ASSERT_TRUE(f.colors()->Picking());
  // Previews only restyle the page's element: no step is pushed and the attribute stays empty
  // until PickEnd.
  f.colors()->PickPreview(0x112233);
  f.colors()->PickPreview(0x445566);
  EXPECT_EQ(f.undo()->Count(), 0);
  EXPECT_EQ(f.find("text1")->GetAttr("bgcolor"), "");
  // 0x445566 is shown as "#665544", the last previewed colour with its bytes reversed.
  EXPECT_EQ(f.doc->getElementById("text1")->style("backgroundColor"), "#665544");
  // Ending the pick commits the last previewed colour as a single step.
  f.colors()->PickEnd();
  EXPECT_FALSE(f.colors()->Picking());
  ASSERT_EQ(f.undo()->Count(), 1);
  EXPECT_EQ(f.find("text1")->GetAttr("bgcolor"), "#665544");
}

TEST(ColorCommands, FillEffectsOfAShapeDrawItsPictureAsOneStep) {
  ColorFixture f;
  TXMLWebComponent* shape = f.find("shape1");
  f.select({"shape1"});
  f.colors()->PreparePopup();
  EXPECT_TRUE(f.colors()->FillItem()->isVisible());
  EXPECT_TRUE(f.colors()->PickItem()->isVisible());
  bool accept = false;
  // The dialog double records the old fillstyle before setting "5", so undo can restore it;
  // returning false stands for a cancelled dialog.
  EditorDialogs().fillEffects = [&](QWidget*, TXMLWebComponent* c, TAttributeList* list) {
    if (!accept) return false;
    list->append(TAttributeItem{"fillstyle", c->GetAttr("fillstyle"), "5"});
    c->SetAttr("fillstyle", "5");
    return true;
  };
  f.colors()->GradientFillClick();
  // A cancelled dialog adds no step.
  EXPECT_EQ(f.undo()->Count(), 0);
  accept = true;
  f.colors()->GradientFillClick();
  ASSERT_EQ(f.undo()->Count(), 1);
  const QString file = shape->GetAttr("previewfile");
  ASSERT_FALSE(file.isEmpty());
  EXPECT_TRUE(QFileInfo(file).isFile());
  // After a fill effect the current colour is reported as clNone.
  EXPECT_EQ(f.colors()->CurrentColor(), clNone);
  f.editor->actUndoExecute();
  EXPECT_EQ(shape->GetAttr("fillstyle"), "0");
  // Undo clears the drawn picture's file name together with the fill style.
  EXPECT_EQ(shape->GetAttr("previewfile"), "");
}

TEST(ColorCommands, ThumbnailTogglesForOnePictureOnlyWithoutUndo) {
  ColorFixture f;
  QAction* thumb = f.colors()->ThumbnailAction();
  f.select({"text1"});
  f.editor->PrepareContextMenu();
  // The thumbnail action is hidden unless a picture is selected.
  EXPECT_FALSE(thumb->isVisible());
  f.select({"image1"});
  f.editor->PrepareContextMenu();
  ASSERT_TRUE(thumb->isVisible());
  EXPECT_FALSE(thumb->isChecked());
  thumb->trigger();
  EXPECT_EQ(f.find("image1")->GetAttr("thumbnail"), "1");
  EXPECT_TRUE(thumb->isChecked());
  thumb->trigger();
  EXPECT_EQ(f.find("image1")->GetAttr("thumbnail"), "0");
  // Both toggles change the attribute directly and leave the undo list empty.
  EXPECT_EQ(f.undo()->Count(), 0);
}

}  // namespace
