// The editor window with the real object dialogs, as the program registers
// them: what OK records and what Cancel leaves alone.
#include <gtest/gtest.h>

#include <QAction>

#include "ModalAnswer.h"
#include "app/RegisterObjectDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "forms/HtmlHighlighter.h"
#include "forms/wEditorHtmlCode.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"

using namespace tavolin;

namespace {

// Registers the real object dialogs for the window; the destructor clears them again so that tests
// that follow start without them.
struct WindowFixture : test::EditorSiteFixture {
  WindowFixture() : EditorSiteFixture(QStringLiteral("demo.wss")) { RegisterObjectDialogs(); }
  ~WindowFixture() { ObjectDialogs::Clear(); }
  TXMLWebComponent* find(const char* id) const { return page()->FindComponent(QString::fromLatin1(id)); }
};

TEST(EditWindowDialogs, HtmlCodeEditorOpensFromTheEditCommandAndRecordsTheNewText) {
  WindowFixture f;
  TXMLWebComponent* html = f.find("html1");
  ASSERT_NE(html, nullptr);
  // A known starting text, so that the dialog's initial text and the undo step's old value can be
  // checked.
  html->SetAttr("script", "<b>old</b>");
  f.select({"html1"});
  ASSERT_TRUE(f.editor->action("actEditComponent")->isEnabled());

  QString shown;
  // The callback handles the next TfrmEditorHtmlCode that opens, so it must be queued before the
  // command is triggered.
  test::answerNextDialog<TfrmEditorHtmlCode>([&](TfrmEditorHtmlCode* d) {
    shown = d->GetCode();
    d->SetCode("<b>typo</b>");
    // The edit in the dialog is dropped: the script keeps its old text and no undo step is
    // recorded.
    d->reject();
  });
  f.editor->action("actEditComponent")->trigger();
  EXPECT_EQ(shown, "<b>old</b>");
  EXPECT_EQ(html->GetAttr("script"), "<b>old</b>");
  EXPECT_EQ(f.undo()->Count(), 0);

  test::answerNextDialog<TfrmEditorHtmlCode>([&](TfrmEditorHtmlCode* d) {
    d->SetCode("<b>fixed</b>");
    d->accept();
  });
  // Return in the design view opens the same editor for the selected object.
  f.editor->DesignKeyDown(Qt::Key_Return, Qt::NoModifier);
  ASSERT_EQ(f.undo()->Count(), 1);
  // The single step records the script attribute with both its old and its new text.
  const auto* item = static_cast<WItemComponent*>(f.undo()->Item(0));
  ASSERT_EQ(item->Items.size(), 1);
  EXPECT_EQ(item->Items[0].Name, "script");
  EXPECT_EQ(item->Items[0].OldValue, "<b>old</b>");
  EXPECT_EQ(item->Items[0].NewValue, "<b>fixed</b>");
  EXPECT_EQ(html->GetAttr("script"), "<b>fixed</b>");
  // Undo puts the old text back on the object.
  f.editor->actUndoExecute();
  EXPECT_EQ(html->GetAttr("script"), "<b>old</b>");
}

}  // namespace
