// Keys in the editor control, with real key events, against the styles'
// own wishes: the text style that follows a paragraph's end, paragraphs
// that take no Enter at all, and read-only paragraphs that no key changes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Each case builds a fresh EnterEditor, so style changes and undo history never carry over between
// cases. Because style is declared before rt, it is destroyed after rt, and the control never
// outlives the style sheet it was given.
struct EnterEditor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;

  EnterEditor() {
    rt.SetStyle(style.get());
    rt.resize(500, 200);
  }
  // Call this before sending keys. It shows, formats and focuses the control, then processes
  // pending events so they are handled before the first key arrives.
  void show() {
    rt.show();
    rt.Format();
    rt.setFocus();
    QApplication::processEvents();
  }
  TRVEditRVData* d() { return rt.RVData(); }
  // sendEvent delivers the press and release synchronously, so the key's effect is visible on
  // return. The text carries the typed character and stays empty for Return, Backspace and Delete.
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(&rt, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(&rt, &release);
  }
  // Returns a snapshot of the whole document. Two equal snapshots show that a key changed nothing.
  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
};

TEST(RichTextEditEnterStyles, TheNextTextStyleFollowsOnlyTheEndOfAParagraph) {
  struct Case {
    const char* name;
    int caretOffs;       // in "abc", item 0 (1 = before a, 4 = after c)
    int wantTypedStyle;  // the style of "x" typed after Enter
  };
  // With the caret at 2, between a and b, Enter splits "abc" into "a" and "bc". The caret then
  // sits at the start of "bc", which is still style 1, so x is style 1. Only at 4 does the new
  // empty paragraph take NextStyleNo, giving 4.
  const Case cases[] = {
      {"at the end", 4, 4},
      {"in the middle", 2, 1},
      {"at the start", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnterEditor e;
    // Text style 1, which "abc" uses, names 4 as the style that follows it.
    e.style->TextStyles().Items(1)->NextStyleNo = 4;
    e.rt.AddTextItem(QStringLiteral("abc"), 1, 0);
    e.show();
    e.d()->SetSelectionBounds(0, c.caretOffs, 0, c.caretOffs);
    e.key(Qt::Key_Return);
    e.key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    const int at = e.d()->GetCaretItemNo();
    ASSERT_GE(at, 0);
    EXPECT_EQ(e.d()->GetItem(at)->StyleNo, c.wantTypedStyle);
    EXPECT_TRUE(e.d()->GetItemTextAnsi(at).contains('x'));
    int paras = 0;
    // Counting items that start a paragraph: 2 means Enter made exactly one new paragraph.
    for (int i = 0; i < e.d()->ItemCount(); ++i) paras += e.d()->GetItem(i)->IsParaStart() ? 1 : 0;
    EXPECT_EQ(paras, 2);
  }
}

TEST(RichTextEditEnterStyles, AParagraphThatTakesNoReturnsBeepsAndStaysWhole) {
  EnterEditor e;
  // Only "fixed" uses paragraph style 1; "one" uses style 0, so only "fixed" refuses Enter.
  e.style->ParaStyles().Items(1)->Options |= rvpaoDoNotWantReturns;
  e.rt.AddTextItem(QStringLiteral("one"), 0, 0);
  e.rt.AddTextItem(QStringLiteral("fixed"), 0, 1);
  e.show();
  // The caret in the middle of each paragraph in turn: Enter and Shift+Enter.
  for (int item : {0, 1}) {
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
      SCOPED_TRACE(testing::Message() << "item " << item << " shift " << (mods != Qt::NoModifier));
      // These snapshots are taken before every key, so each pass compares against its own starting
      // state.
      const QByteArray before = e.rvf();
      const int beeps = e.d()->BeepCount;
      const bool couldUndo = e.rt.CanUndo();
      e.d()->SetSelectionBounds(item, 2, item, 2);
      e.key(Qt::Key_Return, mods);
      if (item == 1) {
        EXPECT_EQ(e.rvf(), before);
        EXPECT_GT(e.d()->BeepCount, beeps);
        EXPECT_EQ(e.rt.CanUndo(), couldUndo);
      } else {
        EXPECT_NE(e.rvf(), before);
        // Undo restores the starting document, so the next pass begins from the same text.
        e.rt.Undo();
        EXPECT_EQ(e.rvf(), before);
      }
    }
  }
}

TEST(RichTextEditEnterStyles, NoKeyChangesAReadOnlyParagraphOrItsBoundaries) {
  struct Case {
    const char* name;
    int item, offs;  // caret
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
  };
  // "open" | "locked" (read-only) | "after"
  const Case cases[] = {
      {"typing inside", 1, 3, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")},
      {"typing at its end", 1, 7, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")},
      {"backspace inside", 1, 3, Qt::Key_Backspace, Qt::NoModifier, QString()},
      {"ctrl+backspace at its end", 1, 7, Qt::Key_Backspace, Qt::ControlModifier, QString()},
      {"delete inside", 1, 3, Qt::Key_Delete, Qt::NoModifier, QString()},
      {"enter inside", 1, 3, Qt::Key_Return, Qt::NoModifier, QString()},
      {"shift+enter inside", 1, 3, Qt::Key_Return, Qt::ShiftModifier, QString()},
      {"backspace joining the next paragraph to it", 2, 1, Qt::Key_Backspace, Qt::NoModifier, QString()},
      {"delete joining it to the paragraph before", 0, 5, Qt::Key_Delete, Qt::NoModifier, QString()},
      {"delete at its end", 1, 7, Qt::Key_Delete, Qt::NoModifier, QString()},
      {"backspace at its start", 1, 1, Qt::Key_Backspace, Qt::NoModifier, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnterEditor e;
    // Only "locked" uses paragraph style 1. Offsets count from 1, before the first letter, so 7 is
    // after "locked" and 5 is after "open". Backspace at 1 in "after" would join it to "locked".
    e.style->ParaStyles().Items(1)->Options |= rvpaoReadOnly;
    e.rt.AddTextItem(QStringLiteral("open"), 0, 0);
    e.rt.AddTextItem(QStringLiteral("locked"), 0, 1);
    e.rt.AddTextItem(QStringLiteral("after"), 0, 0);
    e.show();
    const QByteArray before = e.rvf();
    e.d()->SetSelectionBounds(c.item, c.offs, c.item, c.offs);
    const int beeps = e.d()->BeepCount;
    e.key(c.key, c.mods, c.text);
    EXPECT_EQ(e.rvf(), before);
    EXPECT_GT(e.d()->BeepCount, beeps);
    // The editor is fresh, so a refused key must leave no undo step at all.
    EXPECT_FALSE(e.rt.CanUndo());
  }
  // The paragraphs around it still take every key.
  EnterEditor e;
  e.style->ParaStyles().Items(1)->Options |= rvpaoReadOnly;
  e.rt.AddTextItem(QStringLiteral("open"), 0, 0);
  e.rt.AddTextItem(QStringLiteral("locked"), 0, 1);
  e.show();
  // Caret at 3 is after "op". Typing x gives "opxen", and two Backspaces remove x then p, leaving
  // "oen" with the caret after o. Enter then splits it into "o" and "en".
  e.d()->SetSelectionBounds(0, 3, 0, 3);
  e.key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  e.key(Qt::Key_Backspace);
  e.key(Qt::Key_Backspace);
  e.key(Qt::Key_Return);
  EXPECT_EQ(e.d()->GetItemTextAnsi(0), QByteArray("o"));
  EXPECT_EQ(e.d()->GetItemTextAnsi(1), QByteArray("en"));
  // "locked" moves to item 2, unchanged, after the new paragraph.
  EXPECT_EQ(e.d()->GetItemTextAnsi(2), QByteArray("locked"));
}

}  // namespace
