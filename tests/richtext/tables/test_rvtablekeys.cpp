// The keyboard's way into tables, through real key events to the focused
// widget: the caret keys, Delete and Backspace at a table's edge open the
// nearest cell, Tab walks the cells, and in a viewer Tab walks the
// hyperlinks in the cells.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QStyleHints>
#include <QTest>

#include <functional>

#include "richtext/RVDocTestUtil.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVUni.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// "before", a 3x3 table whose cells say where they are ("r0c1"), "after".
struct KeyTable {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TRVTableItemInfo* t = nullptr;

  KeyTable() {
    rt.SetStyle(style.get());
    rt.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    rt.resize(600, 400);
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    t = new TRVTableItemInfo(3, 3, rt.RVData());
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem(QStringLiteral("r%1c%2").arg(r).arg(c).toLatin1(), 0, 0);
      }
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    rt.show();
    rt.activateWindow();
    rt.setFocus();
    rt.Format();
    QApplication::processEvents();
  }
  TRVTableInplaceEdit* ed() const { return t->CellEditor(); }
  std::pair<int, int> edited() const { return ed() ? std::pair(ed()->Row(), ed()->Col()) : std::pair(-1, -1); }
  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  // A real key to whichever widget has the keyboard focus.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, k, mods);
    QApplication::processEvents();
  }
  void caretAt(int itemNo, int offs) {
    rt.RVData()->SetCaretAtItem(itemNo, offs);
    rt.setFocus();
    QApplication::processEvents();
  }
};

}  // namespace

TEST(RVTableKeys, CaretKeysDeleteAndBackspaceEnterTheNearestCell) {
  struct Case {
    const char* name;
    int item, offs;  // where the caret starts (0 before, 1 table, 2 after)
    Qt::Key key;
    std::pair<int, int> cell;  // (-1, -1): no cell opens
    bool atEnd;                // the caret at the cell's end, else its start
    int outerItem, outerOffs;  // the caret outside when no cell opens
  } cases[] = {
      {"Right before the table", 1, 0, Qt::Key_Right, {0, 0}, false, 0, 0},
      {"Down from the line above", 0, 1, Qt::Key_Down, {0, 0}, false, 0, 0},
      {"Delete before the table", 1, 0, Qt::Key_Delete, {0, 0}, false, 0, 0},
      {"Delete at the end of the paragraph above", 0, 7, Qt::Key_Delete, {0, 0}, false, 0, 0},
      {"Left after the table", 1, 1, Qt::Key_Left, {2, 2}, true, 0, 0},
      {"Backspace after the table", 1, 1, Qt::Key_Backspace, {2, 2}, true, 0, 0},
      {"Backspace at the start of the paragraph below", 2, 1, Qt::Key_Backspace, {2, 2}, true, 0, 0},
      {"Up from the line below", 2, 1, Qt::Key_Up, {2, 0}, true, 0, 0},
      {"Right at the end of the line above stops before the table", 0, 7, Qt::Key_Right, {-1, -1}, false, 1, 0},
      {"Left at the start of the line below stops after the table", 2, 1, Qt::Key_Left, {-1, -1}, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTable k;
    const QByteArray before = k.rvf();
    k.caretAt(c.item, c.offs);
    k.key(c.key);
    EXPECT_EQ(k.edited(), c.cell);
    if (c.cell.first >= 0) {
      ASSERT_NE(k.ed(), nullptr);
      EXPECT_EQ(QApplication::focusWidget(), k.ed());
      TRVEditRVData* d = k.ed()->RVData();
      EXPECT_EQ(d->GetCaretItemNo(), 0);
      EXPECT_EQ(d->GetCaretItemOffs(), c.atEnd ? 5 : 1);
      // Nothing was deleted on the way in.
      k.t->CloseEditor(true);
      EXPECT_EQ(k.rvf(), before);
    } else {
      EXPECT_EQ(k.rt.CurItemNo(), c.outerItem);
      EXPECT_EQ(k.rt.CurItemOffs(), c.outerOffs);
      EXPECT_EQ(k.rvf(), before);
    }
  }
}

TEST(RVTableKeys, ATableThatCannotBeEditedOrRefusesKeepsTheCaretOutside) {
  {
    KeyTable k;
    k.t->Options &= ~rvtoEditing;
    k.caretAt(1, 0);
    k.key(Qt::Key_Right);
    EXPECT_EQ(k.ed(), nullptr);
    EXPECT_EQ(k.rt.CurItemNo(), 1);
    EXPECT_EQ(k.rt.CurItemOffs(), 1);
  }
  {
    KeyTable k;
    std::vector<std::pair<int, int>> asked;
    k.t->OnCellEditing = [&](TRVTableItemInfo*, int r, int c, bool& allow) {
      asked.emplace_back(r, c);
      allow = false;
    };
    k.caretAt(1, 1);
    k.key(Qt::Key_Left);
    EXPECT_EQ(k.ed(), nullptr);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(k.rt.CurItemNo(), 1);
    EXPECT_EQ(k.rt.CurItemOffs(), 0);
  }
}

TEST(RVTableKeys, TabWalksTheCellsAndTheCaretKeysLeaveTheTable) {
  KeyTable k;
  k.caretAt(1, 0);
  k.key(Qt::Key_Right);
  std::vector<std::pair<int, int>> walked{k.edited()};
  for (int i = 0; i < 9; ++i) {
    k.key(Qt::Key_Tab);
    walked.push_back(k.edited());
  }
  // The last cell keeps the caret (a beep).
  EXPECT_EQ(walked, (std::vector<std::pair<int, int>>{
                        {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {2, 2}}));
  k.key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(k.edited(), std::pair(2, 1));
  // Shift+Tab puts the caret at the end of the cell it reaches.
  EXPECT_EQ(k.ed()->RVData()->GetCaretItemOffs(), 5);
  // From the first cell Left leaves the table before it, and Right comes back.
  k.t->EditCell(0, 0);
  k.key(Qt::Key_Left);
  EXPECT_EQ(k.ed(), nullptr);
  EXPECT_EQ(k.rt.CurItemNo(), 1);
  EXPECT_EQ(k.rt.CurItemOffs(), 0);
  k.key(Qt::Key_Right);
  EXPECT_EQ(k.edited(), std::pair(0, 0));
  // Typing goes into the cell, not beside the table.
  k.key(Qt::Key_X);
  EXPECT_EQ(k.ed()->RVData()->GetItemTextAnsi(0), QByteArray("xr0c0"));
}

TEST(RVTableKeys, DownAndUpOpenTheCellUnderTheCaret) {
  for (bool down : {true, false}) {
    SCOPED_TRACE(down ? "Down from the line above" : "Up from the line below");
    KeyTable k;
    TRVEditRVData* d = k.rt.RVData();
    // A line long enough to stand over every column.
    const int item = down ? 0 : 2;
    d->SetCaretAtItem(item, down ? 7 : 6);
    k.rt.InsertText(QByteArray(60, 'x'));
    k.rt.Format();
    int no, left, top;
    ASSERT_TRUE(d->GetItemPlace(k.t, no, left, top));
    const int colLeft = left + k.t->Formatting.ColumnLefts[1];
    const int colRight = colLeft + k.t->Formatting.ContentWidths[1] + 2 * k.t->CellPadding;
    bool placed = false;
    for (int o = 1; o <= d->ItemLength(item) && !placed; ++o) {
      d->SetCaretAtItem(item, o);
      placed = d->CaretX > colLeft + 1 && d->CaretX < colRight - 1;
    }
    ASSERT_TRUE(placed);
    k.rt.setFocus();
    k.key(down ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(k.edited(), std::pair(down ? 0 : 2, 1));
    ASSERT_NE(k.ed(), nullptr);
    EXPECT_EQ(k.ed()->RVData()->GetCaretItemOffs(), down ? 1 : 5);
  }
}

namespace {

// A viewer with Tab moving among hyperlinks: a link before a 2x2 table with
// links in two of its cells, and a link after it.
struct LinkViewer {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichText rt;
  TRVTableItemInfo* t = nullptr;
  std::vector<int> jumps;

  LinkViewer() {
    rt.SetStyle(style.get());
    rt.resize(500, 300);
    rt.SetTabNavigation(rvtnTab);
    rt.OnJump = [this](TCustomRichText*, int id) { jumps.push_back(id); };
    rt.AddTextItem(QStringLiteral("top"), 3, 0);
    t = new TRVTableItemInfo(2, 2, rt.RVData());
    t->GetCell(0, 1)->Clear();
    t->GetCell(0, 1)->AddTextItem("plain ", 0, 0);
    t->GetCell(0, 1)->AddTextItem("one", 3, -1);
    t->GetCell(1, 0)->Clear();
    t->GetCell(1, 0)->AddTextItem("two", 3, 0);
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("end"), 3, 0);
    rt.show();
    rt.activateWindow();
    rt.Format();
    rt.setFocus();
    QApplication::processEvents();
    rt.RVData()->FocusedByMouse = false;
  }
  // The focused hyperlink's text, "" when none.
  QByteArray focused() {
    int itemNo = -1;
    TCustomRVFormattedData* d = rt.RVData()->FocusedData(itemNo);
    return d ? d->GetItemTextAnsi(itemNo) : QByteArray();
  }
};

}  // namespace

TEST(RVTableKeys, InAViewerTabWalksTheHyperlinksInTheCells) {
  LinkViewer v;
  std::vector<QByteArray> seen;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(&v.rt, Qt::Key_Tab);
    seen.push_back(v.focused());
  }
  EXPECT_EQ(seen, (std::vector<QByteArray>{"top", "one", "two", "end"}));
  // Enter on a cell's link raises the jump with its number in document order.
  QTest::keyClick(&v.rt, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(v.focused(), QByteArray("two"));
  QTest::keyClick(&v.rt, Qt::Key_Return);
  QTest::keyClick(&v.rt, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(v.focused(), QByteArray("one"));
  QTest::keyClick(&v.rt, Qt::Key_Return);
  EXPECT_EQ(v.jumps, (std::vector<int>{2, 1}));
  // The link after the table is numbered after the cells' links.
  EXPECT_EQ(v.rt.RVData()->GetFirstJumpNo() + v.rt.GetItem(2)->JumpIndex, 3);
  QTest::keyClick(&v.rt, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(v.focused(), QByteArray("top"));
  // Clicking the cell's link raises the same number as Enter did.
  v.jumps.clear();
  int no, left, top;
  ASSERT_TRUE(v.rt.RVData()->GetItemPlace(v.t, no, left, top));
  const TRVTableCellData* cell = v.t->GetCell(1, 0);
  const QPoint p(left + cell->Left() + v.t->CellPadding + 4 - v.rt.RVData()->GetHOffs(),
                 top + cell->Top() + v.t->CellPadding + 4 - v.rt.RVData()->GetVOffs());
  QTest::mouseClick(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, p);
  EXPECT_EQ(v.jumps, (std::vector<int>{2}));
}

namespace {

// The table of the document, when it still has one.
TRVTableItemInfo* firstTable(TRichTextEdit& rt) {
  for (int i = 0; i < rt.RVData()->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(rt.RVData()->GetItem(i))) return t;
  return nullptr;
}

}  // namespace

// Real keys and table commands mixed at random; everything undoes to the
// first bytes and redoes to the last. TAVOLIN_SEED repeats one session.
TEST(RVTableKeys, RandomSessionsOfKeysAndTableCommandsUndoAndRedoByteForByte) {
  const int first = qEnvironmentVariableIsSet("TAVOLIN_SEED") ? qEnvironmentVariableIntValue("TAVOLIN_SEED") : 1;
  const int last = qEnvironmentVariableIsSet("TAVOLIN_SEED") ? first : 12;
  for (int seed = first; seed <= last; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    KeyTable k;
    QRandomGenerator rng{quint32(seed)};
    auto pick = [&](int lo, int hi) { return int(rng.bounded(lo, hi + 1)); };
    const QByteArray start = k.rvf();
    QByteArray log;
    static const Qt::Key moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                                    Qt::Key_End, Qt::Key_Tab, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return};
    for (int step = 0; step < 60; ++step) {
      TRVTableItemInfo* t = firstTable(k.rt);
      const int op = pick(0, 10);
      log += QByteArray::number(op) + " ";
      if (op <= 3 || !t || t->Rows.IsEmpty()) {
        // A letter or a key typed into whatever has the focus.
        if (pick(0, 1)) k.key(Qt::Key(Qt::Key_A + pick(0, 5)));
        else k.key(moves[pick(0, 9)]);
      } else {
        const int m = t->RowCount(), n = t->ColCount();
        const int r = pick(0, m - 1), c = pick(0, n - 1);
        int mr = r, mc = c;
        t->Rows.GetCoveringCell(r, c, mr, mc);
        switch (op) {
          case 4: t->InsertRows(pick(0, m), 1, pick(-1, m - 1)); break;
          case 5: t->MergeCells(r, c, pick(1, 2), pick(1, 2), true); break;
          case 6: pick(0, 1) ? t->SplitSelectedCellsVertically(mr, mc, 1, 1, 2)
                             : t->SplitSelectedCellsHorizontally(mr, mc, 1, 1, 2); break;
          case 7: pick(0, 1) ? t->DeleteRows(r, 1, true) : t->DeleteCols(c, 1, true); break;
          case 8: t->ChangeCellIntProperty("Color", pick(0, 3) * 0x303030, mr, mc); break;
          case 9:
            if (pick(0, 1)) t->ApplyToCells(1, pick(0, 1), t->CellsInRange(0, 0, n, m));
            else t->DeleteCellsContent(t->CellsInRange(mr, mc, 1, 1));
            break;
          case 10:
            // Cells selected as the mouse selects them, for the keys that follow.
            t->Select(mr, mc, pick(-std::min(mr, 1), std::min(m - 1 - mr, 1)),
                      pick(-std::min(mc, 1), std::min(n - 1 - mc, 1)));
            break;
        }
        QApplication::processEvents();
        ASSERT_EQ(t->Rows.CheckInvariants(), QByteArray()) << log.constData();
      }
    }
    if (TRVTableItemInfo* t = firstTable(k.rt)) t->CloseEditor(true);
    const QByteArray end = k.rvf();
    for (int guard = 0; k.rt.CanUndo() && guard < 2000; ++guard) {
      k.rt.Undo();
      QApplication::processEvents();
    }
    if (TRVTableItemInfo* t = firstTable(k.rt)) t->CloseEditor(true);
    ASSERT_EQ(k.rvf(), start) << log.constData();
    for (int guard = 0; k.rt.CanRedo() && guard < 2000; ++guard) {
      k.rt.Redo();
      QApplication::processEvents();
    }
    if (TRVTableItemInfo* t = firstTable(k.rt)) t->CloseEditor(true);
    ASSERT_EQ(k.rvf(), end) << log.constData();
  }
}

TEST(RVTableKeys, TheCellEditorsDocumentHandsJumpsAndDoubleClicksToTheRootControl) {
  KeyTable k;
  std::vector<std::pair<TCustomRichText*, int>> jumps;
  std::vector<std::pair<TCustomRichText*, QString>> dbl;
  k.rt.OnJump = [&](TCustomRichText* s, int id) { jumps.emplace_back(s, id); };
  k.rt.OnRVDblClick = [&](TCustomRichText* s, const QString& w, int) { dbl.emplace_back(s, w); };
  k.t->EditCell(1, 1);
  ASSERT_NE(k.ed(), nullptr);
  TRVEditRVData* d = k.ed()->RVData();
  EXPECT_FALSE(d->IsMainData());
  EXPECT_TRUE(k.rt.RVData()->IsMainData());
  // Ctrl in the cell puts the outer document in jump mode; the cell follows it.
  EXPECT_FALSE(d->JumpsActive());
  QTest::keyPress(k.ed(), Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(k.rt.RVData()->JumpsActive());
  EXPECT_TRUE(d->JumpsActive());
  QTest::keyRelease(k.ed(), Qt::Key_Control);
  EXPECT_FALSE(k.rt.RVData()->JumpsActive());
  EXPECT_FALSE(d->JumpsActive());
  // Events raised in the cell arrive posted, with the root control as sender.
  d->DoJump(7);
  d->DoRVDblClick(QStringLiteral("word"), 0);
  EXPECT_TRUE(jumps.empty());
  QApplication::processEvents();
  EXPECT_EQ(jumps, (std::vector<std::pair<TCustomRichText*, int>>{{&k.rt, 7}}));
  EXPECT_EQ(dbl, (std::vector<std::pair<TCustomRichText*, QString>>{{&k.rt, QStringLiteral("word")}}));
}

TEST(RVTableKeys, ASecondPressSoonAfterTheClickThatOpenedTheCellIsADoubleClick) {
  // The presses carry their own times, as the window system stamps them:
  // what counts is when the user pressed, not when the press was handled.
  struct Interval {
    int old = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    Interval() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(400); }
    ~Interval() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(old); }
  } interval;
  struct Case {
    const char* what;
    quint64 after;  // ms from the first press to the second
    bool doubleClick;
  };
  const Case cases[] = {{"at once", 0, true},
                        {"just within the double-click time", 399, true},
                        {"just after it", 400, false},
                        {"long after", 5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyTable k;
    int no, left, top;
    ASSERT_TRUE(k.rt.RVData()->GetItemPlace(k.t, no, left, top));
    const TRVTableCellData* cell = k.t->GetCell(0, 1);
    const QPoint p(left + cell->Left() + k.t->CellPadding + 6 - k.rt.RVData()->GetHOffs(),
                   top + cell->Top() + k.t->CellPadding + 4 - k.rt.RVData()->GetVOffs());
    auto send = [](QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held, quint64 time) {
      QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
      e.setTimestamp(time);
      QApplication::sendEvent(w, &e);
    };
    const quint64 first = 100000;
    send(k.rt.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, first);
    send(k.rt.viewport(), QEvent::MouseButtonRelease, p, Qt::NoButton, first + 1);
    QApplication::processEvents();
    ASSERT_EQ(k.edited(), std::pair(0, 1));
    QWidget* vp = k.ed()->viewport();
    const QPoint q = vp->mapFrom(k.rt.viewport(), p);
    send(vp, QEvent::MouseButtonPress, q, Qt::LeftButton, first + c.after);
    send(vp, QEvent::MouseButtonRelease, q, Qt::NoButton, first + c.after + 1);
    QApplication::processEvents();
    TRVEditRVData* d = k.ed()->RVData();
    // A double click selects the word "r0c1"; a late press only places the caret.
    EXPECT_EQ(d->SelectionExists(), c.doubleClick);
  }
}

TEST(RichTextEditKeys, EnterOverASelectionIsTwoUndoSteps) {
  KeyTable k;
  const QByteArray start = k.rvf();
  // "before": select "for" and press Enter.
  k.rt.RVData()->SetSelectionBounds(0, 3, 0, 6);
  k.rt.setFocus();
  k.key(Qt::Key_Return);
  const QByteArray entered = k.rvf();
  EXPECT_EQ(k.rt.RVData()->GetItemTextAnsi(0), QByteArray("be"));
  EXPECT_EQ(k.rt.RVData()->GetItemTextAnsi(1), QByteArray("e"));
  k.rt.Undo();
  // The first Undo takes back the new paragraph only.
  EXPECT_EQ(k.rt.RVData()->GetItemTextAnsi(0), QByteArray("bee"));
  k.rt.Undo();
  EXPECT_EQ(k.rvf(), start);
  k.rt.Redo();
  k.rt.Redo();
  EXPECT_EQ(k.rvf(), entered);
}

TEST(RVTableKeys, TheTablesOwnCommandsActOnTheSelectionOrTheEditedCell) {
  struct Case {
    const char* name;
    std::function<bool(TRVTableItemInfo&)> run;
    int rows, cols;                   // the grid afterwards
    std::pair<int, int> selectedFrom;  // the first selected cell afterwards (-1: none)
  } cases[] = {
      {"rows above", [](TRVTableItemInfo& t) { return t.InsertRowsAbove(2); }, 5, 3, {1, 0}},
      {"rows below", [](TRVTableItemInfo& t) { return t.InsertRowsBelow(1); }, 4, 3, {2, 0}},
      {"columns left", [](TRVTableItemInfo& t) { return t.InsertColsLeft(1); }, 3, 4, {0, 1}},
      {"columns right", [](TRVTableItemInfo& t) { return t.InsertColsRight(1); }, 3, 4, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTable k;
    // Without a selection or an edited cell: only a beep.
    const int beeps = k.rt.RVData()->BeepCount;
    EXPECT_FALSE(c.run(*k.t));
    EXPECT_GT(k.rt.RVData()->BeepCount, beeps);
    k.t->EditCell(1, 1);
    const QByteArray before = k.rvf();
    ASSERT_TRUE(c.run(*k.t));
    EXPECT_EQ(k.t->RowCount(), c.rows);
    EXPECT_EQ(k.t->ColCount(), c.cols);
    EXPECT_TRUE(k.t->IsCellSelected(c.selectedFrom.first, c.selectedFrom.second));
    k.rt.Undo();
    QApplication::processEvents();
    EXPECT_EQ(k.rvf(), before);
  }
  KeyTable k;
  EXPECT_FALSE(k.t->CanMergeSelectedCells(true));
  EXPECT_FALSE(k.t->MergeSelectedCells(true));
  k.t->Select(0, 0, 1, 1);
  EXPECT_TRUE(k.t->CanMergeSelectedCells(true));
  ASSERT_TRUE(k.t->MergeSelectedCells(true));
  EXPECT_EQ(k.t->GetCell(0, 0)->SpannedRows, 2);
  EXPECT_EQ(k.t->GetCell(0, 0)->SpannedColumns, 2);
  EXPECT_EQ(k.t->GetCell(0, 0)->ItemCount(), 4);
}

TEST(RVTableKeys, StylesAndClearingAskOnCellEditingForEachCell) {
  KeyTable k;
  std::vector<std::pair<int, int>> asked;
  k.t->OnCellEditing = [&](TRVTableItemInfo*, int r, int c, bool& allow) {
    asked.emplace_back(r, c);
    allow = c != 1;  // the middle column stays as it is
  };
  const auto all = k.t->CellsInRange(0, 0, 3, 3);
  ASSERT_TRUE(k.t->ApplyToCells(1, 1, all));
  EXPECT_EQ(asked.size(), 9u);
  for (const auto& [r, c] : all) EXPECT_EQ(k.t->GetCell(r, c)->GetItem(0)->ParaNo, c == 1 ? 0 : 1) << r << c;
  asked.clear();
  k.t->Select(0, 0, 0, 2);
  k.t->DeletePartiallySelected();
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_TRUE(k.t->GetCell(0, 1)->HasContent(true));
  EXPECT_FALSE(k.t->GetCell(0, 0)->HasContent(true));
}

TEST(RVTableKeys, KeysOverSelectedCells) {
  // Letters typed over selected cells replace them as typing replaces
  // selected text: the cells are cleared and the first letter goes into the
  // first of them in reading order (not the cell the selection started
  // from), whose editor opens with the caret after it; the next letter
  // follows there. Delete and Backspace only clear them. Undo gives back the
  // cells as they were, selected from the same cell; the first letter goes
  // with the clearing, so after one letter that is one Undo. Redo repeats it.
  enum Refusal { None, FirstCellRefusesEditing, ACellIsDeleteProtected };
  struct Case {
    const char* name;
    std::vector<Qt::Key> keys;
    Refusal refusal;
    QString typed;            // what the cell that takes the typing holds afterwards
    std::pair<int, int> cell;  // that cell, (-1, -1) when none opens
    int undos;                 // Undo commands that give back the cells
  } cases[] = {
      {"a letter", {Qt::Key_A}, None, "a", {0, 1}, 1},
      {"two letters", {Qt::Key_A, Qt::Key_B}, None, "ab", {0, 1}, 2},
      {"a letter when the first cell may not be edited", {Qt::Key_A}, FirstCellRefusesEditing, "a", {0, 2}, 1},
      {"a letter over a cell that may not be deleted", {Qt::Key_A}, ACellIsDeleteProtected, "", {-1, -1}, 0},
      {"Delete", {Qt::Key_Delete}, None, "", {-1, -1}, 1},
      {"Backspace", {Qt::Key_Backspace}, None, "", {-1, -1}, 1},
  };
  auto cellText = [](const TRVTableItemInfo& t, int r, int c) {
    const TCustomRVData& d = t.LayoutData(*t.GetCell(r, c));
    QByteArray text;
    for (int i = 0; i < d.ItemCount(); ++i) text += d.GetItemTextRaw(i);
    return QString::fromLatin1(text);
  };
  auto cellTexts = [&](const TRVTableItemInfo& t) {
    QStringList out;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out << cellText(t, r, c);
    return out.join(',');
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTable k;
    if (c.refusal == FirstCellRefusesEditing)
      k.t->OnCellEditing = [](TRVTableItemInfo*, int r, int col, bool& allow) { allow = !(r == 0 && col == 1); };
    if (c.refusal == ACellIsDeleteProtected) {
      TFontInfo* locked = k.style->TextStyles().Add();
      locked->Protection = rvprDeleteProtect;
      locked->Standard = false;
      k.t->GetCell(1, 1)->GetItem(0)->StyleNo = k.style->TextStyles().Count() - 1;
    }
    // Dragged from the bottom right cell up to the left: rows 0-1, columns 1-2.
    k.t->Select(1, 2, -1, -1);
    QApplication::processEvents();
    ASSERT_TRUE(k.t->IsCellSelected(0, 1));
    const QByteArray before = k.rvf();
    const QString textsBefore = cellTexts(*k.t);
    const int beeps = k.rt.RVData()->BeepCount;
    for (Qt::Key key : c.keys) k.key(key);
    EXPECT_EQ(k.rt.RVData()->BeepCount > beeps, c.undos == 0);
    // Nothing lands beside the table.
    EXPECT_EQ(k.rt.RVData()->ItemCount(), 3);
    EXPECT_EQ(k.rt.RVData()->GetItemTextAnsi(2), QByteArray("after"));
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) {
        const bool cleared = c.undos > 0 && r < 2 && col > 0 &&
                             !(c.refusal == FirstCellRefusesEditing && r == 0 && col == 1);
        const QString expected = std::pair(r, col) == c.cell ? c.typed
                                 : cleared                    ? QString()
                                                              : QStringLiteral("r%1c%2").arg(r).arg(col);
        EXPECT_EQ(cellText(*k.t, r, col), expected) << r << col;
      }
    EXPECT_EQ(k.edited(), c.cell);
    if (c.cell.first >= 0) {
      ASSERT_NE(k.ed(), nullptr);
      EXPECT_EQ(QApplication::focusWidget(), k.ed());
      EXPECT_EQ(k.ed()->RVData()->GetCaretItemNo(), 0);
      EXPECT_EQ(k.ed()->RVData()->GetCaretItemOffs(), c.typed.size() + 1);
      EXPECT_FALSE(k.t->PartiallySelected());
    }
    if (c.undos == 0) {
      EXPECT_EQ(k.rvf(), before);
      EXPECT_TRUE(k.t->IsCellSelected(1, 2));
      EXPECT_FALSE(k.rt.CanUndo());
      continue;
    }
    const QString textsAfter = cellTexts(*k.t);
    for (int i = 0; i < c.undos; ++i) {
      ASSERT_TRUE(k.rt.CanUndo());
      if (i + 1 < c.undos) {
        EXPECT_NE(cellTexts(*k.t), textsBefore) << "Undo " << i;
      }
      k.rt.Undo();
      QApplication::processEvents();
    }
    EXPECT_EQ(k.ed(), nullptr);
    EXPECT_EQ(k.rvf(), before);
    int startRow = -1, startCol = -1, rowOffs = 0, colOffs = 0;
    ASSERT_TRUE(k.t->GetSelectionAnchor(startRow, startCol, rowOffs, colOffs));
    EXPECT_EQ(QList<int>({startRow, startCol, rowOffs, colOffs}), QList<int>({1, 2, -1, -1}));
    for (int i = 0; i < c.undos; ++i) {
      k.rt.Redo();
      QApplication::processEvents();
    }
    EXPECT_EQ(cellTexts(*k.t), textsAfter);
    EXPECT_FALSE(k.rt.CanRedo());
  }
}

TEST(RVTableKeys, TabEnterInputMethodsAndInsertionsOverSelectedCellsGoIntoTheFirstCell) {
  // Whatever else comes while cells are selected takes their place as a
  // letter does, never beside the table: the cells are cleared and the
  // input goes into the first of them, which opens; one Undo gives back the
  // cells, selected, and Redo puts the input back in the cell.
  auto textOf = [](const TCustomRVData& d) {
    QString text;
    for (int i = 0; i < d.ItemCount(); ++i) {
      if (i > 0 && d.IsParaStart(i)) text += u'|';
      const TCustomRVItemInfo* item = d.GetItem(i);
      if (item->StyleNo == rvsTab) text += u'\t';
      else if (item->StyleNo == rvsPicture) text += QStringLiteral("[picture]");
      else if (item->StyleNo >= 0)
        text += item->IsUnicode() ? RawToWideString(d.GetItemTextRaw(i)) : QString::fromLatin1(d.GetItemTextRaw(i));
    }
    return text;
  };
  auto imeCommit = [](const QString& text) {
    QInputMethodEvent e(QString(), {});
    e.setCommitString(text);
    QApplication::sendEvent(QApplication::focusWidget(), &e);
    QApplication::processEvents();
  };
  QMimeData clip;
  clip.setText(QStringLiteral("pasted"));
  // "efo" of another document, as copying it gives it.
  std::unique_ptr<QMimeData> copied;
  {
    KeyTable other;
    other.rt.RVData()->SetSelectionBounds(0, 2, 0, 5);
    copied = other.rt.CreateSelectionMimeData();
  }
  QMimeData broken;
  broken.setData(QLatin1String(kRVFMimeType), QByteArray("\x05\0\0\0junk!", 9));
  struct Case {
    const char* name;
    std::function<void(KeyTable&)> input;
    QString cell;  // the first cell's text afterwards: "|" a new paragraph, "\t" a tab
  } cases[] = {
      {"Tab", [](KeyTable& k) { k.key(Qt::Key_Tab); }, "\t"},
      {"Ctrl+Tab", [](KeyTable& k) { k.key(Qt::Key_Tab, Qt::ControlModifier); }, "\t"},
      {"Enter", [](KeyTable& k) { k.key(Qt::Key_Return); }, "|"},
      {"an input method's two characters", [&](KeyTable&) { imeCommit(QStringLiteral("xy")); }, "xy"},
      {"an input method's one character", [&](KeyTable&) { imeCommit(QStringLiteral("z")); }, "z"},
      {"Insert Picture", [](KeyTable& k) {
         QImage img(8, 8, QImage::Format_RGB32);
         img.fill(Qt::red);
         QByteArray png;
         QBuffer buffer(&png);
         buffer.open(QIODevice::WriteOnly);
         img.save(&buffer, "PNG");
         auto graphic = std::make_unique<TRVGraphic>("TPNGObject", png);
         k.rt.InsertPicture(QString(), graphic, 0);
       }, "[picture]"},
      {"Insert Symbol", [](KeyTable& k) { k.rt.InsertTextW(QString(QChar(0xA7)), false); }, QString(QChar(0xA7))},
      {"Ctrl+V", [&](KeyTable& k) {
         TCustomRichTextEdit::ClipboardOverride = &clip;
         k.key(Qt::Key_V, Qt::ControlModifier);
         TCustomRichTextEdit::ClipboardOverride = nullptr;
       }, "pasted"},
      {"Ctrl+V of copied text", [&](KeyTable& k) {
         TCustomRichTextEdit::ClipboardOverride = copied.get();
         k.key(Qt::Key_V, Qt::ControlModifier);
         TCustomRichTextEdit::ClipboardOverride = nullptr;
       }, "efo"},
      // A document that does not read changes nothing and keeps the cells.
      {"Ctrl+V of a document that does not read", [&](KeyTable& k) {
         TCustomRichTextEdit::ClipboardOverride = &broken;
         k.key(Qt::Key_V, Qt::ControlModifier);
         TCustomRichTextEdit::ClipboardOverride = nullptr;
       }, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTable k;
    k.t->Select(1, 2, -1, -1);
    QApplication::processEvents();
    const QByteArray before = k.rvf();
    const int beeps = k.rt.RVData()->BeepCount;
    c.input(k);
    EXPECT_EQ(k.rt.RVData()->ItemCount(), 3);
    EXPECT_EQ(k.rt.RVData()->GetItemTextAnsi(0), QByteArray("before"));
    EXPECT_EQ(k.rt.RVData()->GetItemTextAnsi(2), QByteArray("after"));
    if (c.cell.isEmpty()) {
      EXPECT_EQ(k.rvf(), before);
      EXPECT_TRUE(k.t->IsCellSelected(1, 2));
      EXPECT_EQ(k.ed(), nullptr);
      EXPECT_FALSE(k.rt.CanUndo());
      continue;
    }
    EXPECT_EQ(k.rt.RVData()->BeepCount, beeps);
    EXPECT_EQ(k.edited(), std::make_pair(0, 1));
    EXPECT_EQ(textOf(k.t->LayoutData(*k.t->GetCell(0, 1))), c.cell);
    for (const auto& [r, col] : {std::pair(0, 2), std::pair(1, 1), std::pair(1, 2)})
      EXPECT_EQ(textOf(*k.t->GetCell(r, col)), QString()) << r << col;
    k.rt.Undo();
    QApplication::processEvents();
    EXPECT_EQ(k.ed(), nullptr);
    EXPECT_EQ(k.rvf(), before);
    EXPECT_TRUE(k.t->IsCellSelected(0, 1));
    EXPECT_TRUE(k.t->IsCellSelected(1, 2));
    k.rt.Redo();
    QApplication::processEvents();
    EXPECT_EQ(textOf(k.t->LayoutData(*k.t->GetCell(0, 1))), c.cell);
  }
}

TEST(RVTableKeys, SavingLeavesTheCellEditorOpenAndWritesWhatItHolds) {
  KeyTable k;
  k.caretAt(1, 0);
  k.key(Qt::Key_Right);
  k.key(Qt::Key_Z);
  ASSERT_NE(k.ed(), nullptr);
  QWidget* editor = k.ed();
  const QByteArray whileOpen = k.rvf();
  EXPECT_EQ(k.ed(), editor);
  EXPECT_EQ(QApplication::focusWidget(), editor);
  k.key(Qt::Key_Y);  // typing goes on in the same cell
  EXPECT_EQ(k.ed()->RVData()->GetItemTextAnsi(0), QByteArray("zyr0c0"));
  k.t->CloseEditor(true);
  const QByteArray closed = k.rvf();
  EXPECT_NE(whileOpen, closed);
  EXPECT_TRUE(closed.contains(QByteArray("zyr0c0").toHex().toUpper()) || closed.contains("zyr0c0"));
  EXPECT_TRUE(whileOpen.contains(QByteArray("zr0c0").toHex().toUpper()) || whileOpen.contains("zr0c0"));
}

// A form feed from the keyboard: Ctrl+L's character is not typed, Ctrl+Enter
// is an Enter, and a form feed committed by an input method starts a
// paragraph with a page break only where the document can hold one.
TEST(RVTableKeys, FormFeedsFromTheKeyboardBreakPagesOnlyOutsideCells) {
  enum Action { CtrlL, CtrlEnter, InputMethod };
  struct Case {
    const char* name;
    bool inCell;
    Action action;
    int newParas;  // -1: nothing changes
    bool pageBreak;
  } cases[] = {
      {"Ctrl+L in the document", false, CtrlL, -1, false},
      {"Ctrl+L in a cell", true, CtrlL, -1, false},
      {"Ctrl+Enter in the document", false, CtrlEnter, 1, false},
      {"Ctrl+Enter in a cell", true, CtrlEnter, 1, false},
      {"a committed form feed in the document", false, InputMethod, 1, true},
      {"a committed form feed in a cell", true, InputMethod, 1, false},
  };
  auto paras = [](TCustomRVData* d, int& pageBreaks) {
    int n = 0;
    pageBreaks = 0;
    for (int i = 0; i < d->ItemCount(); ++i) {
      if (d->IsParaStart(i)) ++n;
      if (d->GetItem(i)->GetPageBreakBefore()) ++pageBreaks;
    }
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTable k;
    k.caretAt(c.inCell ? 1 : 0, c.inCell ? 0 : 3);
    if (c.inCell) k.key(Qt::Key_Right);
    TCustomRichTextEdit* target = c.inCell ? static_cast<TCustomRichTextEdit*>(k.ed()) : &k.rt;
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), target);
    int breaksBefore = 0;
    const int parasBefore = paras(target->RVData(), breaksBefore);
    const QByteArray before = k.rvf();
    switch (c.action) {
      case CtrlL: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, QStringLiteral("\f"));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_L, Qt::ControlModifier, QStringLiteral("\f"));
        QApplication::sendEvent(target, &release);
        break;
      }
      case CtrlEnter: k.key(Qt::Key_Return, Qt::ControlModifier); break;
      case InputMethod: {
        QInputMethodEvent im;
        im.setCommitString(QStringLiteral("\f"));
        QApplication::sendEvent(target, &im);
        break;
      }
    }
    QApplication::processEvents();
    ASSERT_EQ(target, c.inCell ? static_cast<TCustomRichTextEdit*>(k.ed()) : &k.rt);
    int breaksAfter = 0;
    const int parasAfter = paras(target->RVData(), breaksAfter);
    if (c.newParas < 0) {
      EXPECT_EQ(k.rvf(), before);
      EXPECT_EQ(parasAfter, parasBefore);
    } else {
      EXPECT_EQ(parasAfter, parasBefore + c.newParas);
    }
    EXPECT_EQ(breaksAfter - breaksBefore, c.pageBreak ? 1 : 0);
    // No form feed character ever lands in an item's text.
    for (int i = 0; i < target->RVData()->ItemCount(); ++i)
      EXPECT_FALSE(target->RVData()->GetItemTextRaw(i).contains('\f'));
  }
}
