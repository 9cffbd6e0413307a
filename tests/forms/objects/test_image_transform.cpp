/*
 * Tests the editor's commands that turn and flip pictures, from the menu action to the exported
 * site. A two-colour picture is dropped onto a page, and each command is triggered through the
 * editor action of its name. The test then checks the object's angle, mirror, size and preview
 * picture, the undo position, the design view and the exported files. The fixture replaces the
 * editor's rotate dialog with RunImageRotateDialog driven by the rotate member, so a test sets
 * rotate before it triggers actRotate.
 */
#include "editor/window/EditorDialogs.h"
#include "editor/commands/EditorImage.h"
#include "forms/objects/wImageRotate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "forms/SiteDialogTestUtil.h"
#include "common/TestEnv.h"
#include "editor/EditorSiteFixture.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/EditorTestUtil.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"

namespace tavolin {
namespace {

using test::EditorSiteFixture;

// A picture whose left half is red and right half blue, so turns show.
QString writePicture(const QString& dir, int w, int h) {
  // The left w/2 columns are red and the rest blue; with an odd width, the middle column stays
  // blue. The name is always photo.png, so a second call in the same folder overwrites the first
  // picture.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::blue);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) img.setPixelColor(x, y, Qt::red);
  const QString path = dir + "photo.png";
  EXPECT_TRUE(img.save(path));
  return path;
}

struct ImageTransformTest : ::testing::Test {
  std::function<bool(TfrmImageRotate&)> rotate;
  // Members are built in declaration order, so the dialog replacement already exists when f builds
  // the editor. The inner lambda captures this, so it reads rotate when the dialog runs, not when
  // the fixture is built.
  test::ScopedEditorDialogs dialogs{[this](TEditorDialogs& r) {
    r.imageRotate = [this](QWidget* parent, int* angle) { return RunImageRotateDialog(parent, angle, rotate); };
  }};
  EditorSiteFixture f{"plain.wss"};

  // Inserts the 200 x 100 picture, selected alone.
  TXMLWebComponent* insertPicture(int w = 200, int h = 100) {
    // Drops the picture at (30, 30) and expects exactly one file to be taken and the new object to
    // be selected alone. It returns the model object found by the id of that selection.
    const QString file = writePicture(f.dir, w, h);
    EXPECT_EQ(f.editor->DropPictureFiles({file}, QPoint(30, 30)), 1);
    EXPECT_EQ(f.editor->Selection().size(), 1u);
    return f.page()->FindComponent(f.editor->Selection().front()->id);
  }
  void run(const char* action) {
    // Looks the action up by its object name. A failed ASSERT inside this void helper returns only
    // from the helper, not from the test.
    QAction* a = f.editor->action(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }
  // Reads the preview file from disk, so the size checked is that of the picture actually written.
  QSize previewSize(TXMLWebComponent* o) const { return QImage(LocalPathOf(o->GetAttr("previewfile"))).size(); }
};

TEST_F(ImageTransformTest, RotateRightTurnsTheObjectAndUndoBringsItBack) {
  TXMLWebComponent* o = insertPicture();
  ASSERT_NE(o, nullptr);
  const QString id = o->GetId();
  const QString oldPreview = o->GetAttr("previewfile");
  const int steps = f.undo()->Position();
  // A right turn is one undo step. It sets angle "90", swaps 200 x 100 into 100 x 200 and writes a
  // new preview, while the source picture keeps its size.
  run("actRotateR");
  EXPECT_EQ(f.undo()->Position(), steps + 1);
  EXPECT_EQ(o->GetAttr("angle"), "90");
  EXPECT_EQ(o->GetAttr("mirror"), "0");
  EXPECT_EQ(o->GetWidth(), 100);
  EXPECT_EQ(o->GetHeight(), 200);
  EXPECT_NE(o->GetAttr("previewfile"), oldPreview);
  EXPECT_EQ(previewSize(o), QSize(100, 200));
  // Turned right: the red left half is now on top.
  const QImage turned(LocalPathOf(o->GetAttr("previewfile")));
  // After a right turn, the red left half is on top: (50, 20) lies in the upper half and (50, 180)
  // in the lower half.
  EXPECT_EQ(turned.pixelColor(50, 20), QColor(Qt::red));
  EXPECT_EQ(turned.pixelColor(50, 180), QColor(Qt::blue));
  // The source file is untouched.
  EXPECT_EQ(QImage(LocalPathOf(o->GetAttr("src"))).size(), QSize(200, 100));

  // The design view shows the turned picture at the new size.
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  // The design view must name the new preview file, and the exported images folder must hold a 100
  // x 200 picture.
  DesignElement* content = f.doc->getElementById(id);
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(content->innerHTML().contains(QFileInfo(o->GetAttr("previewfile")).fileName()))
      << content->innerHTML().toStdString();

  // The export writes the turned picture.
  const QString out = test::makeTempDir("export");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  bool found = false;
  for (const QString& name : QDir(out + "images").entryList(QDir::Files))
    if (QImage(out + "images/" + name).size() == QSize(100, 200)) found = true;
  EXPECT_TRUE(found);

  // Undo clears angle to "" (it was never set before), not "0", and brings back both the old size
  // and the old preview.
  f.editor->actUndoExecute();
  EXPECT_EQ(o->GetAttr("angle"), "");
  EXPECT_EQ(o->GetWidth(), 200);
  EXPECT_EQ(o->GetHeight(), 100);
  EXPECT_EQ(o->GetAttr("previewfile"), oldPreview);

  // Right, then left: back to 200 x 100 at angle 0.
  f.editor->actRedoExecute();
  // After Redo, the object is selected again before actRotateL. Right then left stores "0" rather
  // than "".
  EXPECT_EQ(o->GetAttr("angle"), "90");
  f.select({id});
  run("actRotateL");
  EXPECT_EQ(o->GetAttr("angle"), "0");
  EXPECT_EQ(o->GetWidth(), 200);
  EXPECT_EQ(o->GetHeight(), 100);
}

TEST_F(ImageTransformTest, FlipsToggleMirrorAndHalfTurns) {
  TXMLWebComponent* o = insertPicture();
  ASSERT_NE(o, nullptr);
  // A horizontal flip sets mirror "1" with angle "0". Pixel (10, 50) in the left half then reads
  // blue.
  run("actFlipH");
  EXPECT_EQ(o->GetAttr("mirror"), "1");
  EXPECT_EQ(o->GetAttr("angle"), "0");
  const QImage mirrored(LocalPathOf(o->GetAttr("previewfile")));
  EXPECT_EQ(mirrored.pixelColor(10, 50), QColor(Qt::blue));
  run("actFlipH");
  EXPECT_EQ(o->GetAttr("mirror"), "0");
  // A vertical flip is stored as a mirror plus a 180 turn, so the width stays 200. A second
  // vertical flip brings both values back to "0".
  run("actFlipV");
  EXPECT_EQ(o->GetAttr("mirror"), "1");
  EXPECT_EQ(o->GetAttr("angle"), "180");
  EXPECT_EQ(o->GetWidth(), 200);
  run("actFlipV");
  EXPECT_EQ(o->GetAttr("mirror"), "0");
  EXPECT_EQ(o->GetAttr("angle"), "0");
}

TEST_F(ImageTransformTest, RotateDialogAnglesAndCancel) {
  TXMLWebComponent* o = insertPicture();
  ASSERT_NE(o, nullptr);
  const int steps = f.undo()->Position();
  // typed sets the rotate callback: it enters the angle and clicks OK or Cancel. The dialog's
  // result then tells the runner whether it was accepted.
  auto typed = [this](int angle, bool ok) {
    rotate = [angle, ok](TfrmImageRotate& d) {
      d.SpinEdit_Angle->setValue(angle);
      (ok ? d.btnOK : d.btnCancel)->click();
      return d.result() == QDialog::Accepted;
    };
  };
  typed(90, false);
  run("actRotate");
  EXPECT_EQ(f.undo()->Position(), steps);
  EXPECT_EQ(o->GetAttr("angle"), "");

  // A full turn changes nothing but still is a step.
  typed(360, true);
  // A full turn of 360 leaves angle "" and the size unchanged, yet the undo position still moves
  // by one.
  run("actRotate");
  EXPECT_EQ(f.undo()->Position(), steps + 1);
  EXPECT_EQ(o->GetAttr("angle"), "");
  EXPECT_EQ(o->GetWidth(), 200);

  // Shown at half its picture's size, it stays at half the size of the
  // larger turned picture.
  o->SetWidth(100);
  // The object is shown at half its picture's size. After a 45-degree turn, the preview is wider
  // than 200, and the object keeps half the turned size, within 1 for rounding.
  o->SetHeight(50);
  typed(45, true);
  run("actRotate");
  EXPECT_EQ(o->GetAttr("angle"), "45");
  const QSize turned = previewSize(o);
  EXPECT_GT(turned.width(), 200);
  EXPECT_NEAR(o->GetWidth(), turned.width() / 2, 1);
  EXPECT_NEAR(o->GetHeight(), turned.height() / 2, 1);

  // -90 is stored as 270 but scaled like any other angle.
  f.editor->actUndoExecute();
  // Undo brings back 100 x 50 at no angle. -90 is then stored as 270: the preview is 100 x 200 and
  // the object stays at half of it, 50 x 100.
  f.select({o->GetId()});
  typed(-90, true);
  run("actRotate");
  EXPECT_EQ(o->GetAttr("angle"), "270");
  EXPECT_EQ(previewSize(o), QSize(100, 200));
  EXPECT_EQ(o->GetWidth(), 50);
  EXPECT_EQ(o->GetHeight(), 100);
}

TEST_F(ImageTransformTest, MissingSourceOrNoSingleSelectionDoesNothing) {
  TXMLWebComponent* o = insertPicture();
  ASSERT_NE(o, nullptr);
  const int steps = f.undo()->Position();
  // With the source file gone, a turn records no step and sets no angle. With nothing selected, a
  // flip records nothing either.
  ASSERT_TRUE(QFile::remove(LocalPathOf(o->GetAttr("src"))));
  run("actRotateR");
  EXPECT_EQ(f.undo()->Position(), steps);
  EXPECT_EQ(o->GetAttr("angle"), "");

  f.editor->ClearSelection();
  run("actFlipH");
  EXPECT_EQ(f.undo()->Position(), steps);
}

TEST_F(ImageTransformTest, ContextMenuOffersTransformsForOnePictureOnly) {
  insertPicture();
  // The submenu lists five transform entries, separators skipped.
  QMenu* menu = f.editor->ContextPopUpMenu()->findChild<QMenu*>("pmImageTransform");
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) captions << a->text();
  EXPECT_EQ(captions, QStringList({"Flip Horizontal", "Flip Vertical", "Rotate Left 90\u00B0",
                                   "Rotate Right 90\u00B0", "Rotate..."}));
  // aboutToShow is emitted by hand so that the menu's visibility update runs. The submenu is
  // visible while one picture is selected and hidden once shape1 is selected instead.
  emit f.editor->ContextPopUpMenu()->aboutToShow();
  EXPECT_TRUE(menu->menuAction()->isVisible());
  f.select({"shape1"});
  emit f.editor->ContextPopUpMenu()->aboutToShow();
  EXPECT_FALSE(menu->menuAction()->isVisible());
}

}  // namespace
}  // namespace tavolin
