// Delete and Backspace, with and without Ctrl, where they meet the end of an
// item, a link, protected text or a table, in an editor set up as the
// text-box window sets up its own, driven by real key and mouse events. A key
// that changes nothing must leave no undo step; every Ctrl+Y must give back
// the document the matching Ctrl+Z started from, to the end.

#include "common/TestEnv.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/editing/RVUndo.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

QByteArray fixture(const char* name) {
  QFile f(tavolin::test::fixturePath(QStringLiteral("richtext/") + QLatin1String(name)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// An editor over the text-box window's style sheet (and a protected text
// style), 420 x 320, shown. With ctrlJumps (the control's own default)
// pressing Ctrl moves the mouse again where it stands, as a link under it
// must show the hand.
struct BoxEditor {
  TRVStyle style;
  TRichTextEdit rt;
  int protectedStyle = -1;

  explicit BoxEditor(bool ctrlJumps) {
    SetupTextBoxStyle(style, 0);
    TFontInfo* fixed = style.TextStyles().Add();
    fixed->StyleName = QStringLiteral("Fixed");
    fixed->Protection = rvprModifyProtect | rvprDeleteProtect;
    fixed->Standard = false;
    protectedStyle = style.TextStyles().Count() - 1;
    rt.SetStyle(&style);
    rt.SetOptions(rvoAllowSelection | rvoScrollToEnd | rvoShowPageBreaks | rvoTagsArePChars | rvoFormatInvalidate |
                  rvoDblClickSelectsWord | rvoRClickDeselects);
    rt.SetRVFOptions(TextBoxRVFOptions());
    rt.EditorOptions = ctrlJumps ? rvoDefaultEditorOptions : quint16(rvoWantTabs);
    rt.resize(420, 320);
  }
  bool load(const QByteArray& rvf) {
    if (!rt.LoadRVF(rvf)) return false;
    rt.show();
    rt.Format();
    QApplication::processEvents();
    return true;
  }
  QByteArray rvf() const {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  TRVEditRVData* d() const { return rt.RVData(); }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    // Through QTest, so that Shift and Ctrl go down and up as keys of their own.
    QWidget* target = rt.GetActiveEditor();
    if (text.isEmpty()) QTest::keyClick(target, Qt::Key(k), mods);
    else QTest::keyClick(target, text.at(0).toLatin1(), mods);
    QApplication::processEvents();
  }
  void type(const QString& s) {
    for (QChar c : s) key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space, Qt::NoModifier, c);
  }
  // Viewport point of an item position, in the middle of its line.
  QPoint at(int itemNo, int offs) const {
    int dNo = 0, dOffs = 0;
    d()->ItemToDrawItem(itemNo, offs, dNo, dOffs);
    const TRVDrawLineInfo* di = d()->DrawItems.GetItem(dNo);
    return {d()->GetDrawPosX(dNo, dOffs) - d()->GetHOffs(), di->Top + di->Height / 2 - d()->GetVOffs()};
  }
  QPoint belowLastLine() const { return {rt.viewport()->width() / 2, rt.viewport()->height() - 4}; }
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), QPointF(rt.viewport()->mapToGlobal(p)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(rt.viewport(), &e);
    QApplication::processEvents();
  }
  void click(QPoint p) {
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
  }
  // As a mouse sends it: press, release, press and double-click, release.
  void doubleClick(QPoint p) {
    click(p);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
    mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
  }
  // The second click's button stays down while the keys are pressed (as
  // QTest's double-click leaves it, with no release).
  void doubleClickHeld(QPoint p) {
    QTest::mouseDClick(rt.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QApplication::processEvents();
  }
};

// Walks back with Ctrl+Z to the start, then forward with Ctrl+Y to the end;
// "" when every redo gives back the document its undo started from, the
// walk ends where the keys left the document, and no key that changed
// nothing left a step.
std::string walkBackAndForth(BoxEditor& e, const QByteArray& start, int changingKeys = -1) {
  const QByteArray end = e.rvf();
  std::vector<QByteArray> back{end};
  while (e.rt.CanUndo()) {
    if (back.size() > 500) return "undo never ends";
    e.key(Qt::Key_Z, Qt::ControlModifier);
    if (e.rvf() == back.back()) return "Ctrl+Z " + std::to_string(back.size()) + " changes nothing";
    back.push_back(e.rvf());
  }
  if (back.back() != start) return "undoing everything does not give the document back";
  if (changingKeys >= 0 && int(back.size()) - 1 != changingKeys)
    return std::to_string(back.size() - 1) + " undo steps for " + std::to_string(changingKeys) + " changes";
  for (size_t k = back.size() - 1; k > 0; --k) {
    const size_t n = back.size() - k;
    if (!e.rt.CanRedo())
      return "no redo left at " + std::to_string(n) + " of " + std::to_string(back.size() - 1);
    e.key(Qt::Key_Y, Qt::ControlModifier);
    if (e.rvf() != back[k - 1]) return "redo " + std::to_string(n) + " does not give back what its undo started from";
  }
  if (e.rt.CanRedo()) return "a redo is left after the walk forward";
  if (e.rvf() != end) return "the walk forward does not end where the keys left the document";
  return {};
}

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Groups of a list, an empty one too (it is no step, but the next group
// opened takes its caret).
int steps(const TRVUndoList& list) { return list.Count(); }

struct Key {
  int key;
  Qt::KeyboardModifiers mods;
};

std::string keyName(const Key& k) {
  return QKeySequence(int(k.mods) | k.key).toString().toStdString();
}

enum class Click { Double, DoubleHeld, Single, PressHeld };

const char* clickName(Click c) {
  switch (c) {
    case Click::Double: return "double-click";
    case Click::DoubleHeld: return "double-click, button held";
    case Click::Single: return "click";
    case Click::PressHeld: return "press, button held";
  }
  return "";
}

void clickAt(BoxEditor& e, Click how, QPoint p) {
  switch (how) {
    case Click::Double: e.doubleClick(p); break;
    case Click::DoubleHeld: e.doubleClickHeld(p); break;
    case Click::Single: e.click(p); break;
    case Click::PressHeld: e.mouse(QEvent::MouseButtonPress, p, Qt::LeftButton); break;
  }
}

// The stored text-box document ends with the link "page link"; the caret
// goes to its end by a click below the last line.
TEST(RVUndoKeys, DeletingAtTheEndOfALinkThatEndsTheDocumentLosesNoRedoStepTable) {
  struct Case {
    const char* name;
    bool typeFirst;  // "four" typed at the start of the document before the keys
    std::vector<Key> keys;
    const char* lastItemText;  // after the keys
    int steps;                 // undo steps the typing and the keys leave
  };
  const Case cases[] = {
      {"Backspace, Ctrl+Backspace", false, {{Qt::Key_Backspace, {}}, {Qt::Key_Backspace, kCtrl}}, "page ", 2},
      {"Ctrl+Backspace, Backspace", false, {{Qt::Key_Backspace, kCtrl}, {Qt::Key_Backspace, {}}}, "page", 2},
      {"Ctrl+Backspace twice", false, {{Qt::Key_Backspace, kCtrl}, {Qt::Key_Backspace, kCtrl}}, "", 2},
      // Delete at the end of the document changes nothing and leaves no step.
      {"Backspace, Delete", false, {{Qt::Key_Backspace, {}}, {Qt::Key_Delete, {}}}, "page lin", 1},
      {"Ctrl+Delete, Backspace", false, {{Qt::Key_Delete, kCtrl}, {Qt::Key_Backspace, {}}}, "page lin", 1},
      {"Backspace, Ctrl+Delete", false, {{Qt::Key_Backspace, {}}, {Qt::Key_Delete, kCtrl}}, "page lin", 1},
      // Typing goes back one character per step.
      {"typing, Backspace, Ctrl+Backspace", true, {{Qt::Key_Backspace, {}}, {Qt::Key_Backspace, kCtrl}}, "page ", 6},
      {"typing, Ctrl+Backspace, Backspace", true, {{Qt::Key_Backspace, kCtrl}, {Qt::Key_Backspace, {}}}, "page", 6},
  };
  const QByteArray stored = fixture("link_at_end.rvf");
  ASSERT_FALSE(stored.isEmpty());
  for (const Case& c : cases)
    for (const bool ctrlJumps : {true, false})
      for (const Click how : {Click::DoubleHeld, Click::Double, Click::Single, Click::PressHeld}) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << clickName(how) << (ctrlJumps ? ", Ctrl jumps" : ""));
        BoxEditor e(ctrlJumps);
        ASSERT_TRUE(e.load(stored));
        const int last = e.rt.ItemCount() - 1;
        ASSERT_EQ(e.rt.GetItemText(last), QStringLiteral("page link"));
        const QByteArray start = e.rvf();
        if (c.typeFirst) {
          e.key(Qt::Key_Home, kCtrl);
          e.type(QStringLiteral("four"));
        }
        clickAt(e, how, e.belowLastLine());
        ASSERT_EQ(e.d()->GetCaretItemNo(), last);
        ASSERT_EQ(e.d()->GetCaretItemOffs(), 10);
        for (const Key& k : c.keys) e.key(k.key, k.mods);
        EXPECT_EQ(e.rt.GetItemText(last).toStdString(), c.lastItemText);
        EXPECT_EQ(walkBackAndForth(e, start, c.steps), "");
      }
}

// A document with protected text, links inside a paragraph and at its ends,
// a table, an empty paragraph and a line break.
QByteArray mixedDocument() {
  BoxEditor e(false);
  TCustomRVData& d = *e.d();
  TRVTag link;
  link.Str = "url=page://p2";
  d.AddTextItem(QByteArray("before "), 0, 0);
  d.AddTextItem(QByteArray("fixed"), e.protectedStyle, -1);
  d.AddTextItem(QByteArray(" after"), 0, -1);
  d.AddTextItem(QByteArray("see "), 0, 0);
  d.AppendTextRawTag(QByteArray("a link"), 1, link, -1);
  d.AddTextItem(QByteArray(" now"), 0, -1);
  d.AppendTextRawTag(QByteArray("starts"), 1, link, 0);
  d.AddTextItem(QByteArray(" the line"), 0, -1);
  auto* t = new TRVTableItemInfo(1, 2, &d);
  for (int c = 0; c < 2; ++c) {
    t->GetCell(0, c)->Clear();
    t->GetCell(0, c)->AddTextItem(QByteArray("cell ") + QByteArray::number(c), 0, 0);
  }
  d.AppendItem(QByteArray(), t);
  d.AddTextItem(QByteArray(), 0, 0);
  d.AddTextItem(QByteArray("one"), 0, 0);
  d.AddTextItem(QByteArray("two"), 0, -1);
  d.GetItem(d.ItemCount() - 1)->ItemOptions |= rvioBR;
  d.AddTextItem(QByteArray("fixed end"), e.protectedStyle, 0);
  QByteArray out;
  e.rt.SaveRVF(out, false);
  return out;
}

const Key kDeleteKeys[] = {
    {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, kCtrl}, {Qt::Key_Delete, {}}, {Qt::Key_Delete, kCtrl}};

// Calls f(item, offset) for every caret position of the stored documents:
// the fixture and the mixed one.
// One editor serves all: fresh(e) releases the mouse and loads the
// document again, with empty undo and redo lists.
template <typename F>
void forEveryCaretPosition(F&& f) {
  const QByteArray docs[] = {fixture("link_at_end.rvf"), mixedDocument()};
  BoxEditor e(true);
  for (const QByteArray& stored : docs) {
    ASSERT_FALSE(stored.isEmpty());
    const auto fresh = [&](BoxEditor& ed) {
      ed.mouse(QEvent::MouseButtonRelease, QPoint(1, 1), Qt::NoButton);
      const bool loaded = ed.load(stored);
      EXPECT_TRUE(loaded && !ed.rt.CanUndo() && !ed.rt.CanRedo());
    };
    fresh(e);
    const int items = e.rt.ItemCount();
    for (int item = 0; item < items; ++item) {
      fresh(e);
      const int first = e.d()->GetOffsBeforeItem(item), last = e.d()->GetOffsAfterItem(item);
      for (int offs = first; offs <= last; ++offs) f(e, fresh, item, offs);
    }
  }
}

// The caret to (item, offs), placed by a press whose button stays down
// (beside a table by the keyboard alone).
void placeCaret(BoxEditor& e, int item, int offs) {
  if (e.rt.GetItem(item)->StyleNo >= 0) e.mouse(QEvent::MouseButtonPress, e.at(item, offs), Qt::LeftButton);
  e.d()->SetSelectionBounds(item, offs, item, offs);
}

// At every caret position, each of the four keys and then its twin with
// Ctrl the other way round: every step walks back and forth, and a key that
// changes nothing leaves none.
TEST(RVUndoKeys, EveryCaretPositionAndDeleteKeyWalksBackAndForthTable) {
  forEveryCaretPosition([](BoxEditor& e, const auto& fresh, int item, int offs) {
    for (const Key& k : kDeleteKeys) {
      const Key twin{k.key, k.mods ^ kCtrl};
      SCOPED_TRACE(testing::Message() << "item " << item << " offset " << offs << ": " << keyName(k) << ", "
                                      << keyName(twin));
      fresh(e);
      const QByteArray start = e.rvf();
      placeCaret(e, item, offs);
      int changes = 0;
      for (const Key& key : {k, twin}) {
        const QByteArray before = e.rvf();
        // Keys in a table cell record in its editor's list.
        TCustomRichTextEdit* editor = e.rt.GetActiveEditor();
        const int undoable = steps(*editor->RVData()->UndoList);
        e.key(key.key, key.mods);
        const bool changed = e.rvf() != before;
        changes += changed;
        if (e.rt.GetActiveEditor() == editor)
          EXPECT_EQ(steps(*editor->RVData()->UndoList) - undoable, changed ? 1 : 0) << keyName(key);
        else
          EXPECT_FALSE(changed) << keyName(key) << " goes into or out of a table";
      }
      EXPECT_EQ(walkBackAndForth(e, start, changes), "");
    }
  });
}

// A key that changes nothing (a deleting key with nothing to delete, Enter,
// Tab, typing, cutting or pasting refused by protected text) is no edit: the
// step undone just before can still be redone. One that changes something
// ends the redo steps.
TEST(RVUndoKeys, AKeyThatChangesNothingKeepsTheRedoStepsTable) {
  const Key keys[] = {{Qt::Key_Backspace, {}}, {Qt::Key_Backspace, kCtrl}, {Qt::Key_Delete, {}},
                      {Qt::Key_Delete, kCtrl},  {Qt::Key_Return, {}},      {Qt::Key_Return, Qt::ShiftModifier},
                      {Qt::Key_Tab, {}},        {Qt::Key_X, kCtrl},        {Qt::Key_V, kCtrl},
                      {Qt::Key_A, {}}};
  forEveryCaretPosition([&](BoxEditor& e, const auto& fresh, int item, int offs) {
    for (const Key& k : keys) {
      SCOPED_TRACE(testing::Message() << "item " << item << " offset " << offs << ": " << keyName(k));
      fresh(e);
      const QByteArray start = e.rvf();
      e.key(Qt::Key_Home, kCtrl);
      e.type(QStringLiteral("x"));
      const QByteArray typed = e.rvf();
      e.key(Qt::Key_Z, kCtrl);
      ASSERT_EQ(e.rvf(), start);
      ASSERT_TRUE(e.rt.CanRedo());
      placeCaret(e, item, offs);
      e.key(k.key, k.mods, k.key == Qt::Key_A ? QStringLiteral("a") : QString());
      if (e.rvf() != start) {
        EXPECT_FALSE(e.rt.CanRedo());
        continue;
      }
      ASSERT_TRUE(e.rt.CanRedo());
      e.key(Qt::Key_Y, kCtrl);
      EXPECT_EQ(e.rvf(), typed);
    }
  });
}

// In each cell of the mixed document's table, opened by a press whose
// button stays down, at every caret position: each key then the same key
// again or its Ctrl twin walk back and forth through the cell editor.
TEST(RVUndoKeys, DeletingKeysInACellOpenedByAPressWalkBackAndForthTable) {
  const QByteArray stored = mixedDocument();
  BoxEditor probe(true);
  ASSERT_TRUE(probe.load(stored));
  int tableNo = -1;
  for (int i = 0; i < probe.rt.ItemCount(); ++i)
    if (dynamic_cast<TRVTableItemInfo*>(probe.rt.GetItem(i))) tableNo = i;
  ASSERT_GE(tableNo, 0);
  for (int col = 0; col < 2; ++col)
    for (int offs = 1; offs <= 7; ++offs)  // "cell 0", "cell 1"
      for (const Key& k : kDeleteKeys)
        for (bool twice : {false, true}) {
          const Key twin{k.key, twice ? k.mods : k.mods ^ kCtrl};
          SCOPED_TRACE(testing::Message() << "cell " << col << " offset " << offs << ": " << keyName(k) << ", "
                                          << keyName(twin));
          BoxEditor e(true);
          ASSERT_TRUE(e.load(stored));
          const QByteArray start = e.rvf();
          auto* t = static_cast<TRVTableItemInfo*>(e.rt.GetItem(tableNo));
          // A press on the cell's text, its button held: the cell opens for editing.
          const TRVTableCellData* cell = t->GetCell(0, col);
          int no = -1, left = 0, top = 0;
          ASSERT_TRUE(e.d()->GetItemPlace(t, no, left, top));
          const QPoint p(left + cell->Left() + t->CellPadding + 2 - e.d()->GetHOffs(),
                         top + cell->Top() + t->CellPadding + 6 - e.d()->GetVOffs());
          e.mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
          TCustomRichTextEdit* ed = e.rt.GetActiveEditor();
          ASSERT_NE(ed, &e.rt);
          ed->RVData()->SetSelectionBounds(0, offs, 0, offs);
          int changes = 0;
          for (const Key& key : {k, twin}) {
            const QByteArray before = e.rvf();
            e.key(key.key, key.mods);
            changes += e.rvf() != before;
          }
          EXPECT_EQ(walkBackAndForth(e, start, changes), "");
        }
}

}  // namespace
