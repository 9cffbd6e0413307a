// An input method that rewrites the letter before the caret (Vietnamese:
// "Vie" typed, then "ệ" committed in place of the "e") in the text-box
// window: in a text box and in a table's open cell the letter is replaced as
// one undo step, and what OK stores is what was typed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QSpinBox>

#include "forms/ModalAnswer.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/TypedTextCheck.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wTableNew.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// A commit that takes the place of length characters from start (relative
// to the caret), sent where the focus is.
void commitOver(const QString& text, int start, int length) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QInputMethodEvent e;
  e.setCommitString(text, start, length);
  QApplication::sendEvent(target, &e);
  settle();
}

// What the focused editor offers input methods, "|" at the caret.
QString offered() {
  QWidget* target = QApplication::focusWidget();
  if (!target) return QStringLiteral("no focus");
  QString t = target->inputMethodQuery(Qt::ImSurroundingText).toString();
  return t.insert(target->inputMethodQuery(Qt::ImCursorPosition).toInt(), u'|');
}

}  // namespace

TEST(TextBoxInputMethod, ALetterRewrittenByAnInputMethodIsReplacedInABoxAndInACell) {
  struct Case {
    const char* what;
    bool table;
    QString typed, replaced, stored;  // the window's text after each step
  };
  const Case cases[] = {
      {"a new text box", false, U8("Vie"), U8("Việ"), U8("Việt")},
      {"the first cell of a new table", true, U8("[Vie][]"), U8("[Việ][]"), U8("[Việt][]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextBoxWindowFixture f;
    const int before = f.page()->GetComponentCount();
    QStringList seen;
    bool opened = false;
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      opened = true;
      settle();
      if (c.table) {
        ASSERT_NE(tableOf(*w).CellEditor(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(tableOf(*w).CellEditor()));
      } else {
        w->rvEditor->setFocus();
        settle();
        w->Command("actSelectAll")->trigger();
      }
      const auto text = [&] { return documentText(*w->rvEditor->RVData()); };
      sendKeys(U8("Vie"));
      seen << text() << offered();
      commitOver(U8("ệ"), -1, 1);
      seen << text() << offered();
      // One step back gives the letter that was there; one forward the new one.
      w->Command("actUndo")->trigger();
      settle();
      seen << text();
      w->Command("actRedo")->trigger();
      settle();
      seen << text();
      // The next letter follows it; an empty commit with a range deletes.
      sendKeys(U8("tx"));
      commitOver(QString(), -1, 1);
      seen << text();
      w->btnOK->click();
    });
    if (c.table) {
      answerNewTable(1, 2);
      f.editor->action("actInsertTable")->trigger();
    } else {
      f.editor->action("actInserText")->trigger();
      ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
      f.select({f.page()->GetComponent(before)->GetId()});
      f.editor->DesignDoubleClick();
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(seen.join(" / ").toStdString(),
              QStringList({c.typed, U8("Vie|"), c.replaced, U8("Việ|"), c.typed, c.replaced, c.stored})
                  .join(" / ")
                  .toStdString());
    ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
    TXMLWebComponent* box = f.page()->GetComponent(before);
    EXPECT_EQ(storedDocumentText(box).toStdString(), c.stored.toStdString());
    EXPECT_EQ(htmlWords(box->GetExportHtml()).toStdString(), U8("Việt").toStdString());
  }
}
