// Scripts, rollover images and slide shows through the editor window with
// the dialogs registered as the program registers them, each shown modally
// and answered from inside its own event loop.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWebEngineView>

#include "forms/ModalAnswer.h"
#include "app/RegisterDialogs.h"
#include "common/TestEnv.h"
#include "editor/window/EditorDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "forms/objects/wEditorJavaScript.h"
#include "forms/objects/wEditorRollover.h"
#include "forms/objects/wEditorSlideShow.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "platform/PictureFile.h"

using namespace tavolin;

namespace {

// The dialogs as the program registers them.
struct ProgramDialogs {
  test::ScopedEditorDialogs keep;
  ProgramDialogs() { RegisterDialogs(); }
};

QString gif(const QString& path, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(90, 140, 30));
  EXPECT_TRUE(SaveGif(img, path));
  return path;
}

}  // namespace

TEST(ScriptedObjectWindows, ModalDialogsInsertAndEditThroughTheWindow) {
  ProgramDialogs dialogs;  // before the window: it enables the commands it can run
  test::EditorSiteFixture f("select.wss");
  const QString pics = test::makeTempDir("modalpics");
  const QString a = gif(pics + "a.gif", 64, 48), b = gif(pics + "b.gif", 64, 48);
  const int before = f.page()->GetComponentCount();

  // A script: the live preview is there; the tree offers the library.
  bool preview = false;
  test::answerNextDialog<TfrmEditorJavaScript>([&](TfrmEditorJavaScript* d) {
    preview = d->PreviewWb != nullptr;
    for (int i = 0; i < d->EntryCount(); ++i) {
      d->SelectEntry(i);
      if (d->Kind() == 1) break;
    }
    d->EditText->setText("Hi there");
    d->btnOk->click();
  });
  f.editor->action("actInsertJavaScript")->trigger();
  EXPECT_TRUE(preview);
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  TXMLWebComponent* script = f.page()->GetComponent(before);
  EXPECT_EQ(script->GetAttr("paramdata"), "Hi there");

  // Its edit command: no tree, the text as stored.
  QString shown;
  test::answerNextDialog<TfrmEditorJavaScript>([&](TfrmEditorJavaScript* d) {
    shown = d->EditText->text();
    EXPECT_TRUE(d->tvJsTree->isHidden());
    d->EditText->setText("Bye");
    d->btnOk->click();
  });
  f.select({script->GetId()});
  f.editor->action("actEditComponent")->trigger();
  EXPECT_EQ(shown, "Hi there");
  EXPECT_EQ(script->GetAttr("paramdata"), "Bye");

  // A rollover: OK without the second picture is refused with a message and
  // the dialog stays; then both pictures close it.
  test::answerNextDialog<TfrmEditorRollover>([&](TfrmEditorRollover* d) {
    d->EditImage1->setText(a);
    d->btnOK->click();
    EXPECT_TRUE(d->isVisible());
    d->EditImage2->setText(b);
    d->btnOK->click();
  });
  f.editor->action("actInsertRollover")->trigger();
  ASSERT_EQ(f.boxes->texts(), QStringList{"Original image and mouseover image can not be blank."});
  ASSERT_EQ(f.page()->GetComponentCount(), before + 2);
  EXPECT_EQ(f.page()->GetComponent(before + 1)->GetAttr("preloadimg"), b);

  // A slide show; Cancel on a second one inserts nothing.
  test::answerNextDialog<TfrmEditorSlideShow>([&](TfrmEditorSlideShow* d) {
    d->ChooseFiles = [&](const QString&, const QString&) { return QStringList{a, b}; };
    d->btnAdd->click();
    d->btnOK->click();
  });
  f.editor->action("actInsertSlideShow")->trigger();
  ASSERT_EQ(f.page()->GetComponentCount(), before + 3);
  EXPECT_EQ(f.page()->GetComponent(before + 2)->GetWidth(), 64);
  test::answerNextDialog<TfrmEditorSlideShow>([](TfrmEditorSlideShow* d) { d->btnCancel->click(); });
  f.editor->action("actInsertSlideShow")->trigger();
  EXPECT_EQ(f.page()->GetComponentCount(), before + 3);

  // Three inserts and one edit: four steps back to the start.
  for (int i = 0; i < 4; ++i) f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
}
