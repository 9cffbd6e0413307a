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
#include <QTextCursor>
#include <QTextEdit>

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

namespace {

// One input-method event: what it shows while composing and what it
// commits in place of length characters from start (relative to the caret).
struct ImEvent {
  QString preedit, commit;
  int start = 0, length = 0;
};

void sendIm(QWidget* target, const ImEvent& ev) {
  QInputMethodEvent e(ev.preedit, {});
  e.setCommitString(ev.commit, ev.start, ev.length);
  QApplication::sendEvent(target, &e);
}

// Text with "|" at the caret, as Qt's own rich editor leaves it after the
// same events: the reference for where the caret stands.
QString inQtEditor(const QString& text, int caret, const QList<ImEvent>& events) {
  QTextEdit edit;
  edit.setPlainText(text);
  QTextCursor c = edit.textCursor();
  c.setPosition(caret);
  edit.setTextCursor(c);
  for (const ImEvent& ev : events) sendIm(&edit, ev);
  return edit.toPlainText().insert(edit.textCursor().position(), u'|');
}

}  // namespace

// An input method that deletes or rewrites letters away from the caret
// ("Tieng", the "e" deleted, then "x" typed gives "Tingx") leaves the caret
// between the letters it stood between, in a text box and in a table's
// cell, with or without letters being composed: each sequence is compared
// with what Qt's own editor does with the same events, after the edit and
// after the next letter typed; OK stores the last one.
TEST(TextBoxInputMethod, TheCaretStaysBetweenItsLettersWhenAnInputMethodEditsElsewhere) {
  struct Sequence {
    const char* what;
    int left;  // Left presses after typing "Tieng"
    ImEvent edit;
  };
  const Sequence sequences[] = {
      {"a letter deleted before the caret", 0, {{}, {}, -3, 1}},
      {"a letter deleted after the caret", 4, {{}, {}, 2, 1}},
      {"a range around the caret deleted", 2, {{}, {}, -1, 2}},
      {"a range ending at the caret deleted", 0, {{}, {}, -2, 2}},
      {"a range starting at the caret deleted", 3, {{}, {}, 0, 2}},
      {"a letter before the caret rewritten", 0, {{}, U8("ế"), -3, 1}},
      {"a letter after the caret rewritten", 4, {{}, U8("ế"), 2, 1}},
      {"a range around the caret rewritten", 2, {{}, U8("ế"), -1, 2}},
      {"letters put in before the caret", 0, {{}, U8("ươ"), -2, 0}},
  };
  const QString word = U8("Tieng");
  for (const bool table : {false, true}) {
    SCOPED_TRACE(table ? "in a table's cell" : "in a text box");
    TextBoxWindowFixture f;
    const int before = f.page()->GetComponentCount();
    bool opened = false;
    QString last;
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      opened = true;
      settle();
      if (!table) {
        w->rvEditor->setFocus();
        settle();
        w->Command("actSelectAll")->trigger();
        sendKey(Qt::Key_Delete, Qt::NoModifier);
      }
      QWidget* editor = QApplication::focusWidget();
      ASSERT_NE(editor, nullptr);
      for (const bool composing : {false, true}) {
        for (const Sequence& s : sequences) {
          SCOPED_TRACE(std::string(s.what) + (composing ? ", composing" : ""));
          // The line emptied, the word typed, the caret put in place.
          sendKey(Qt::Key_Home, Qt::NoModifier);
          sendKey(Qt::Key_End, Qt::ShiftModifier);
          sendKey(Qt::Key_Delete, Qt::NoModifier);
          sendKeys(word);
          for (int i = 0; i < s.left; ++i) sendKey(Qt::Key_Left, Qt::NoModifier);
          settle();
          ASSERT_EQ(offered().toStdString(), QString(word).insert(word.size() - s.left, u'|').toStdString());
          QList<ImEvent> events;
          if (composing) events << ImEvent{QStringLiteral("n"), {}, 0, 0};
          ImEvent edit = s.edit;
          if (composing) edit.preedit = QStringLiteral("n");
          events << edit;
          for (const ImEvent& ev : events) sendIm(editor, ev);
          settle();
          EXPECT_EQ(offered().toStdString(), inQtEditor(word, word.size() - s.left, events).toStdString());
          events << ImEvent{{}, QStringLiteral("x"), 0, 0};
          sendIm(editor, events.back());
          settle();
          last = inQtEditor(word, word.size() - s.left, events);
          EXPECT_EQ(offered().toStdString(), last.toStdString());
        }
      }
      w->btnOK->click();
    });
    if (table) {
      answerNewTable(1, 2);
      f.editor->action("actInsertTable")->trigger();
    } else {
      f.editor->action("actInserText")->trigger();
      ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
      f.select({f.page()->GetComponent(before)->GetId()});
      f.editor->DesignDoubleClick();
    }
    ASSERT_TRUE(opened);
    TXMLWebComponent* box = f.page()->GetComponent(before);
    const QString stored = QString(last).remove(u'|');
    EXPECT_EQ(storedDocumentText(box).toStdString(), (table ? "[" + stored + "][]" : stored).toStdString());
  }
}
