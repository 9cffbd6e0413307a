// Embedded controls inside table cells and far outside the view: a cell's
// control stands where its cell is drawn through layout, scrolling, the
// table moving and the cell editor opening and closing; keyboard focus that
// goes into such a control is recorded by the table; a control's Tag keeps
// its unclamped top.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "richtext/controls/RVScroll.h"
#include "richtext/controls/RichText.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/layout/DLines.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/RVDocTestUtil.h"
#include "richtext/RVLayoutTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Puts a control after the text of cell (row, col); the item's index.
int addControl(TRVTableItemInfo* t, int row, int col, QWidget* control) {
  TRVTableCellData* cell = t->GetCell(row, col);
  auto* item = new TRVControlItemInfo(cell, control, 0);
  item->ParaNo = -1;
  cell->AppendItem(QByteArray("ctl"), item);
  // The cell's content changed behind the table's back: lay it out anew.
  cell->FormattedWidth = -1;
  cell->MinWidthCache = -1;
  t->Changed();
  return cell->ItemCount() - 1;
}

// Where the control of item itemNo in cell (row, col) belongs in the view's
// coordinates, worked out from the table's piece in the document and the
// item's piece in the cell.
QPoint cellControlPlace(TCustomRichText& rt, TRVTableItemInfo* t, int row, int col, int itemNo) {
  int no = -1, left = 0, top = 0;
  EXPECT_TRUE(rt.RVData()->GetItemPlace(t, no, left, top));
  const TRVTableCellData* cell = t->GetCell(row, col);
  const auto* item = static_cast<const TRVControlItemInfo*>(cell->GetItem(itemNo));
  const TRVDrawLineInfo* di = cell->DrawItems.GetItem(item->DrawItemNo);
  return {left + cell->Left() + t->CellPadding + di->Left + item->Spacing - rt.RVData()->GetHOffs(),
          top + cell->Top() + t->CellPadding + cell->ContentVOffset + di->Top + item->Spacing -
              rt.RVData()->GetVOffs()};
}

struct CellControlEditor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TRVTableItemInfo* t = nullptr;
  QPointer<QLineEdit> edit = new QLineEdit(QStringLiteral("in a cell"));
  int editNo = -1;

  CellControlEditor() {
    rt.SetStyle(style.get());
    rt.resize(500, 200);
    for (int i = 0; i < 4; ++i) rt.AddTextItem(QStringLiteral("before %1").arg(i), 0, 0);
    t = new TRVTableItemInfo(3, 3, rt.RVData());
    rt.RVData()->AppendItem(QByteArray(), t);
    edit->resize(90, 22);
    editNo = addControl(t, 1, 1, edit);
    for (int i = 0; i < 40; ++i) rt.AddTextItem(QStringLiteral("after %1").arg(i), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  QPoint expected() { return cellControlPlace(rt, t, 1, 1, editNo); }
  // The control's place in the outer view, wherever its parent is.
  QPoint shownAt() const { return edit->mapTo(rt.viewport(), QPoint(0, 0)); }
};

}  // namespace

// A cell's control is a child of the view at its cell's place; it follows
// scrolling and the table moving down when text goes in above it.
TEST(RichTextCellControls, ControlsInCellsStandInTheirCells) {
  CellControlEditor e;
  ASSERT_TRUE(e.edit);
  EXPECT_EQ(e.edit->parentWidget(), e.rt.viewport());
  EXPECT_TRUE(e.edit->isVisible());
  const QPoint first = e.expected();
  EXPECT_EQ(e.edit->pos(), first);
  // The cell's control lies inside the cell, right of the table's left edge.
  int no, left, top;
  ASSERT_TRUE(e.rt.RVData()->GetItemPlace(e.t, no, left, top));
  EXPECT_GT(first.x(), left + e.t->GetCell(1, 1)->Left() - 1);

  // Scrolling down and back.
  for (const int y : {60, 25, 0}) {
    SCOPED_TRACE(y);
    e.rt.RVData()->ScrollTo(y, true);
    QApplication::processEvents();
    EXPECT_EQ(e.edit->pos(), e.expected());
    EXPECT_EQ(e.edit->pos(), first - QPoint(0, e.rt.RVData()->GetVOffs()));
  }

  // Two paragraphs typed above the table move it, and the control with it.
  TRVEditRVData* d = static_cast<TRVEditRVData*>(e.rt.RVData());
  d->SetSelectionBounds(0, 1, 0, 1);
  e.rt.InsertText("one\ntwo\n", false);
  QApplication::processEvents();
  ASSERT_TRUE(e.rt.RVData()->GetItemPlace(e.t, no, left, top));
  EXPECT_EQ(e.edit->pos(), e.expected());
  EXPECT_GT(e.edit->y(), first.y() - e.rt.RVData()->GetVOffs());

  // A wider view lays the table out again: the control keeps to its cell.
  e.rt.resize(700, 200);
  QApplication::processEvents();
  EXPECT_EQ(e.edit->pos(), e.expected());
}

// Opening the cell's editor moves the control into the editor at the same
// place on screen; closing it brings the control back into the view.
TEST(RichTextCellControls, TheCellEditorTakesTheControlsAndGivesThemBack) {
  CellControlEditor e;
  const QPoint before = e.shownAt();
  e.t->EditCell(1, 1);
  TRVTableInplaceEdit* ed = e.t->CellEditor();
  ASSERT_NE(ed, nullptr);
  QApplication::processEvents();
  ASSERT_TRUE(e.edit);
  EXPECT_EQ(e.edit->parentWidget(), ed->viewport());
  EXPECT_TRUE(e.edit->isVisible());
  EXPECT_EQ(ed->RVData()->FindControlItemNo(e.edit), e.editNo);
  EXPECT_EQ(e.shownAt(), before);

  // Scrolling the outer view moves the editor and the control inside it.
  e.rt.RVData()->ScrollTo(30, true);
  QApplication::processEvents();
  EXPECT_EQ(e.shownAt(), before - QPoint(0, e.rt.RVData()->GetVOffs()));
  e.rt.RVData()->ScrollTo(0, true);
  QApplication::processEvents();

  // Another cell opens: the first cell's control is the view's again.
  e.t->EditCell(0, 0);
  QApplication::processEvents();
  ASSERT_TRUE(e.edit);
  EXPECT_EQ(e.edit->parentWidget(), e.rt.viewport());
  EXPECT_TRUE(e.edit->isVisible());
  EXPECT_EQ(e.t->GetCell(1, 1)->FindControlItemNo(e.edit), e.editNo);
  EXPECT_EQ(e.edit->pos(), e.expected());
  EXPECT_EQ(e.shownAt(), before);

  // Editing the cell again: the outer editor resizes the control at the
  // cell editor's caret, as a step the cell editor undoes.
  e.t->EditCell(1, 1);
  QApplication::processEvents();
  ASSERT_NE(e.t->CellEditor(), nullptr);
  EXPECT_EQ(e.edit->parentWidget(), e.t->CellEditor()->viewport());
  e.t->CellEditor()->SetSelectionBounds(e.editNo, 1, e.editNo, 1);
  e.rt.ResizeCurrentControl(120, 24);
  EXPECT_EQ(e.edit->size(), QSize(120, 24));
  e.rt.Undo();
  EXPECT_EQ(e.edit->size(), QSize(90, 22));
  e.rt.Redo();
  EXPECT_EQ(e.edit->size(), QSize(120, 24));
  e.t->CloseEditor(true);
  QApplication::processEvents();
  ASSERT_TRUE(e.edit);
  EXPECT_EQ(e.edit->parentWidget(), e.rt.viewport());
  EXPECT_TRUE(e.edit->isVisible());
  EXPECT_EQ(e.edit->pos(), e.expected());
}

// Focus that goes into a cell's control makes that cell the table's
// focused cell and the table the document's focused item; in an open cell
// editor, the editor's document records the item.
TEST(RichTextCellControls, FocusInACellsControlIsRecordedByTheTable) {
  CellControlEditor e;
  auto* check = new QCheckBox(QStringLiteral("tick"));
  const int checkNo = addControl(e.t, 2, 0, check);
  e.rt.Format();
  QApplication::processEvents();
  const int tableNo = 4;
  ASSERT_EQ(e.rt.GetItem(tableNo), e.t);
  struct Case {
    QWidget* control;
    int row, col, itemNo;
  };
  for (const Case& c : {Case{e.edit, 1, 1, e.editNo}, Case{check, 2, 0, checkNo}}) {
    SCOPED_TRACE(c.row);
    EXPECT_TRUE(e.rt.RVData()->AdjustFocus(c.control));
    EXPECT_EQ(e.rt.RVData()->FocusedItemNo, tableNo);
    EXPECT_EQ(std::pair(e.t->FocusedRow, e.t->FocusedCol), std::pair(c.row, c.col));
    int itemNo = -1;
    EXPECT_EQ(e.rt.RVData()->FocusedData(itemNo), e.t->GetCell(c.row, c.col));
    EXPECT_EQ(itemNo, c.itemNo);
  }
  // A widget that is no cell's control.
  QLineEdit stranger;
  EXPECT_FALSE(e.rt.RVData()->AdjustFocus(&stranger));

  // In the open editor of the cell.
  e.t->EditCell(1, 1);
  ASSERT_NE(e.t->CellEditor(), nullptr);
  EXPECT_TRUE(e.rt.RVData()->AdjustFocus(e.edit));
  EXPECT_EQ(std::pair(e.t->FocusedRow, e.t->FocusedCol), std::pair(1, 1));
  EXPECT_EQ(e.t->CellEditor()->RVData()->FocusedItemNo, e.editNo);
  EXPECT_TRUE(e.t->CellEditor()->RVData()->AdjustFocus(e.edit));
}

// Tab in a viewer goes through the controls of the table's cells in
// reading order and out again; Shift+Tab comes back the same way.
TEST(RichTextCellControls, TabReachesTheControlsOfCells) {
  QWidget window;
  QLineEdit outside(&window);
  auto style = MakeStyleSheet();
  auto* rt = new TRichText(&window);
  rt->SetStyle(style.get());
  rt->resize(420, 200);
  rt->move(0, 40);
  rt->AddTextItem(QStringLiteral("text"), 0, 0);
  auto* t = new TRVTableItemInfo(2, 2, rt->RVData());
  rt->RVData()->AppendItem(QByteArray(), t);
  auto* first = new QLineEdit;
  auto* second = new QCheckBox(QStringLiteral("second"));
  addControl(t, 0, 1, first);
  addControl(t, 1, 0, second);
  window.resize(440, 260);
  window.show();
  rt->Format();
  QApplication::processEvents();
  window.activateWindow();
  ASSERT_EQ(first->parentWidget(), rt->viewport());
  EXPECT_EQ(first->pos(), cellControlPlace(*rt, t, 0, 1, t->GetCell(0, 1)->FindControlItemNo(first)));
  outside.setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&outside, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), first);
  EXPECT_EQ(std::pair(t->FocusedRow, t->FocusedCol), std::pair(0, 1));
  QTest::keyClick(first, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), second);
  EXPECT_EQ(std::pair(t->FocusedRow, t->FocusedCol), std::pair(1, 0));
  QTest::keyClick(second, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), first);
  QTest::keyClick(first, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), &outside);
  // A click into the second control, then Shift+Tab: back to the first.
  second->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(second, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), first);
}

// A control far below the view keeps its document place in its Tag while
// its top is held at 10000; scrolling brings it back exactly.
TEST(RichTextCellControls, TagKeepsTheTopBeyondTheWindowRange) {
  auto style = MakeStyleSheet();
  TRichText rt;
  rt.SetStyle(style.get());
  rt.resize(400, 150);
  for (int i = 0; i < 1800; ++i) rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
  auto* edit = new QLineEdit;
  edit->resize(80, 20);
  auto* item = new TRVControlItemInfo(rt.RVData(), edit, 0);
  rt.RVData()->AppendItem(QByteArray("far"), item);
  rt.show();
  rt.Format();
  QApplication::processEvents();
  const TRVDrawLineInfo* di = rt.RVData()->DrawItems.GetItem(item->DrawItemNo);
  ASSERT_GT(di->Top, 20000);
  EXPECT_EQ(GetControlTag(edit), di->Top + item->Spacing);
  EXPECT_EQ(edit->y(), kMaxControlTop);
  EXPECT_EQ(GetTagTop(edit), kMaxControlTop);
  // Steps through the view: the top stays held until the Tag is in range.
  for (const int y : {5000, di->Top - 9000, di->Top - 40}) {
    SCOPED_TRACE(y);
    rt.RVData()->ScrollTo(y, true);
    QApplication::processEvents();
    const int tag = di->Top + item->Spacing - rt.RVData()->GetVOffs();
    EXPECT_EQ(GetControlTag(edit), tag);
    EXPECT_EQ(edit->y(), std::min(tag, kMaxControlTop));
  }
  EXPECT_TRUE(edit->isVisible());

  // The item's move and the view's child scrolling on their own.
  item->MoveControlTo(10, 20000, true);
  EXPECT_EQ(GetControlTag(edit), 20000 + item->Spacing);
  EXPECT_EQ(edit->pos(), QPoint(10 + item->Spacing, kMaxControlTop));
  item->MoveControlTo(12, -30000, false);
  EXPECT_EQ(GetControlTag(edit), -30000 + item->Spacing);
  EXPECT_EQ(edit->pos(), QPoint(12 + item->Spacing, kMaxControlTop));  // the top was left alone
  rt.ScrollChildren(0, 25000);
  EXPECT_EQ(GetControlTag(edit), -5000 + item->Spacing);
  EXPECT_EQ(edit->y(), -5000 + item->Spacing);
  rt.ScrollChildren(-7, 0);
  EXPECT_EQ(edit->pos(), QPoint(5 + item->Spacing, -5000 + item->Spacing));
  EXPECT_EQ(GetControlTag(edit), -5000 + item->Spacing);
  rt.ScrollChildren(0, -20000);
  EXPECT_EQ(edit->y(), -kMaxControlTop);

  // Any child of the view moves by its Tag when the view scrolls, with or
  // without redrawing.
  rt.RVData()->ScrollTo(0, true);
  QWidget other(rt.viewport());
  other.setGeometry(3, 600, 10, 10);
  SetControlTag(&other, 12000);
  for (const bool redraw : {false, true}) {
    SCOPED_TRACE(redraw);
    const int before = rt.RVData()->GetVOffs(), tag = GetControlTag(&other);
    if (redraw) rt.ScrollTo(before + 3000);
    else rt.ScrollToNoRedraw(before + 3000);
    const int moved = rt.RVData()->GetVOffs() - before;
    ASSERT_GT(moved, 2000);
    EXPECT_EQ(GetControlTag(&other), tag - moved);
    EXPECT_EQ(other.pos(), QPoint(3, std::min(tag - moved, kMaxControlTop)));
  }
}

// A deleted row or a deleted table takes its cells' controls out of the
// view; Undo puts them back in their cells.
TEST(RichTextCellControls, DeletedRowsAndTablesTakeTheirControlsAlong) {
  CellControlEditor e;
  const QPoint place = e.expected();
  const auto back = [&] {
    QApplication::processEvents();
    ASSERT_TRUE(e.edit);
    EXPECT_EQ(e.edit->parentWidget(), e.rt.viewport());
    EXPECT_TRUE(e.edit->isVisible());
    EXPECT_EQ(e.t->GetCell(1, 1)->FindControlItemNo(e.edit), e.editNo);
    EXPECT_EQ(e.edit->pos(), place);
  };
  const auto gone = [&] {
    QApplication::processEvents();
    ASSERT_TRUE(e.edit);  // kept alive by the undo record
    EXPECT_FALSE(e.edit->isVisible());
    EXPECT_NE(e.edit->parentWidget(), e.rt.viewport());
  };
  {
    SCOPED_TRACE("row");
    ASSERT_TRUE(e.t->DeleteRows(1, 1, false));
    gone();
    e.rt.Undo();
    back();
  }
  {
    SCOPED_TRACE("table");
    e.t->CloseEditor(true);
    TRVEditRVData* d = e.rt.RVData();
    d->SetSelectionBounds(3, d->GetOffsAfterItem(3) - 1, 5, 1);
    e.rt.DeleteSelection();
    ASSERT_EQ(d->FindControlItemNo(e.edit), -1);
    ASSERT_NE(e.rt.GetItem(4), e.t);
    gone();
    e.rt.Undo();
    ASSERT_EQ(e.rt.GetItem(4), e.t);
    back();
  }
}

// Random mixes of scrolling, opening and closing cell editors, deleting
// rows, undo, redo, typing above the table and resizing the view, over fixed
// seeds: after every step each control whose item is in a cell stands at its
// cell's place (or lives in the open cell editor), and every other one is
// out of sight.
TEST(RichTextCellControls, RandomStepsKeepEveryControlInItsPlace) {
  for (const quint32 seed : {7u, 21u, 1999u, 31337u}) {
    SCOPED_TRACE(seed);
    QRandomGenerator rng(seed);
    CellControlEditor e;
    std::vector<QPointer<QWidget>> controls{e.edit.data()};
    for (int k = 0; k < 3; ++k) {
      auto* w = new QCheckBox(QStringLiteral("c%1").arg(k));
      controls.emplace_back(w);
      addControl(e.t, int(rng.bounded(3)), int(rng.bounded(3)), w);
    }
    e.rt.Format();
    for (int step = 0; step < 40; ++step) {
      const int op = int(rng.bounded(7));
      SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
      switch (op) {
        case 0: e.rt.RVData()->ScrollTo(int(rng.bounded(400)), true); break;
        case 1:
          if (e.t->RowCount() > 0) e.t->EditCell(int(rng.bounded(quint32(e.t->RowCount()))), int(rng.bounded(3)));
          break;
        case 2: e.t->CloseEditor(true); break;
        case 3:
          if (e.t->RowCount() > 1) e.t->DeleteRows(int(rng.bounded(quint32(e.t->RowCount()))), 1, false);
          break;
        case 4: e.rt.Undo(); break;
        case 5: e.rt.Redo(); break;
        case 6: e.rt.resize(400 + int(rng.bounded(300)), 200); break;
      }
      QApplication::processEvents();
      ASSERT_EQ(e.rt.GetItem(4), e.t);
      TRVTableInplaceEdit* ed = e.t->CellEditor();
      for (const QPointer<QWidget>& w : controls) {
        if (!w) continue;  // freed with an undo record
        bool found = false;
        for (int r = 0; r < e.t->RowCount() && !found; ++r)
          for (int c = 0; c < e.t->ColCount() && !found; ++c) {
            TRVTableCellData* cell = e.t->GetCell(r, c);
            if (!cell) continue;
            const bool edited = ed && ed->Row() == r && ed->Col() == c;
            const int itemNo = edited ? ed->RVData()->FindControlItemNo(w) : cell->FindControlItemNo(w);
            if (itemNo < 0) continue;
            found = true;
            EXPECT_TRUE(w->isVisible()) << "cell " << r << "," << c << " edited " << edited;
            if (edited) {
              EXPECT_EQ(w->parentWidget(), ed->viewport());
            } else {
              EXPECT_EQ(w->parentWidget(), e.rt.viewport());
              EXPECT_EQ(w->pos(), cellControlPlace(e.rt, e.t, r, c, itemNo));
            }
          }
        if (!found) {
          EXPECT_FALSE(w->isVisible());
        }
      }
    }
  }
}

namespace {

enum HostRemoval { Row, Col, Table };

// An editor with "above", a table whose listed cells each hold a 2 x 2 table
// with an edit in every cell, and "below".
struct NestedControlEditor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TRVTableItemInfo* t = nullptr;
  std::vector<QPointer<QLineEdit>> edits;

  NestedControlEditor(int rows, int cols, const std::vector<std::pair<int, int>>& hosts, QSize view = {700, 400}) {
    rt.SetStyle(style.get());
    rt.resize(view);
    rt.AddTextItem(QStringLiteral("above the tables"), 0, 0);
    t = new TRVTableItemInfo(rows, cols, rt.RVData());
    rt.RVData()->AppendItem(QByteArray(), t);
    for (const auto& [r, c] : hosts) {
      TRVTableCellData* host = t->GetCell(r, c);
      auto* inner = new TRVTableItemInfo(2, 2, host);
      host->AppendItem(QByteArray(), inner);
      for (int ir = 0; ir < 2; ++ir)
        for (int ic = 0; ic < 2; ++ic) {
          auto* e = new QLineEdit(QStringLiteral("%1.%2/%3.%4").arg(r).arg(c).arg(ir).arg(ic));
          e->resize(48, 20);
          addControl(inner, ir, ic, e);
          edits.emplace_back(e);
        }
      host->FormattedWidth = -1;
      host->MinWidthCache = -1;
    }
    t->Changed();
    rt.AddTextItem(QStringLiteral("below the tables"), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  // Takes away the first row, the first column or the whole table, with
  // the nested table in cell (0,0).
  void removeHost(HostRemoval how) {
    switch (how) {
      case Row: ASSERT_TRUE(t->DeleteRows(0, 1, false)); break;
      case Col: ASSERT_TRUE(t->DeleteCols(0, 1, false)); break;
      case Table: {
        t->CloseEditor(true);
        TRVEditRVData* d = rt.RVData();
        d->SetSelectionBounds(0, 1, 2, 1);
        rt.DeleteSelection();
        ASSERT_EQ(d->GetItemNo(t), -1);
        break;
      }
    }
  }
  // Every edit is held by the document and shown in the view (a cell
  // editor's view inside it too).
  void expectEveryEditShown() const;
  // Line edits the user can see and type into: shown widgets anywhere in
  // the editor's view (cell editors included).
  std::vector<QLineEdit*> shown() const {
    std::vector<QLineEdit*> out;
    for (QLineEdit* e : rt.viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) out.push_back(e);
    return out;
  }
};

// Every widget held by a control item of the document, its tables' cells
// and their nested tables (an open cell editor holding a cell's items).
void collectControls(const TCustomRVData& d, std::set<const QWidget*>& out, int depth = 0);

void collectTableControls(const TRVTableItemInfo& t, std::set<const QWidget*>& out, int depth) {
  TRVTableInplaceEdit* ed = t.CellEditor();
  for (int r = 0; r < t.RowCount(); ++r)
    for (int c = 0; c < t.ColCount(); ++c)
      if (const TRVTableCellData* cell = t.GetCell(r, c)) {
        const bool edited = ed && ed->Row() == r && ed->Col() == c;
        collectControls(edited ? static_cast<const TCustomRVData&>(*ed->RVData()) : *cell, out, depth + 1);
      }
}

void collectControls(const TCustomRVData& d, std::set<const QWidget*>& out, int depth) {
  ASSERT_LT(depth, 16);
  for (int i = 0; i < d.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = d.GetItem(i);
    if (const auto* c = dynamic_cast<const TRVControlItemInfo*>(item); c && c->Control()) out.insert(c->Control());
    if (const auto* nt = dynamic_cast<const TRVTableItemInfo*>(item)) collectTableControls(*nt, out, depth);
  }
}

void NestedControlEditor::expectEveryEditShown() const {
  ASSERT_EQ(shown().size(), edits.size());
  std::set<const QWidget*> held;
  collectControls(*rt.RVData(), held);
  for (const auto& w : edits) {
    ASSERT_TRUE(w);
    EXPECT_TRUE(held.count(w)) << w->text().toStdString();
    EXPECT_TRUE(w->isVisible()) << w->text().toStdString();
    EXPECT_TRUE(rt.viewport()->isAncestorOf(w)) << w->text().toStdString();
  }
}

}  // namespace

// Deleting the row, the column or the whole table that holds a nested
// table takes the nested table's controls out of the view (none stays
// shown to take typing); Undo brings them back to their cells.
TEST(RichTextCellControls, ControlsOfNestedTablesLeaveWithTheirRowsColumnsAndTables) {
  for (const HostRemoval how : {Row, Col, Table}) {
    SCOPED_TRACE(how == Row ? "row" : how == Col ? "column" : "table");
    NestedControlEditor e(4, 4, {{0, 0}});
    ASSERT_EQ(e.edits.size(), 4u);
    ASSERT_EQ(e.shown().size(), 4u);
    std::map<const QWidget*, QPoint> places;
    for (const auto& w : e.edits) {
      ASSERT_EQ(w->parentWidget(), e.rt.viewport());
      places[w] = w->pos();
    }
    e.removeHost(how);
    if (HasFatalFailure()) return;
    QApplication::processEvents();
    EXPECT_TRUE(e.shown().empty());
    for (const auto& w : e.edits) {
      ASSERT_TRUE(w);  // kept by the undo record
      EXPECT_FALSE(w->isVisible());
      EXPECT_NE(w->parentWidget(), e.rt.viewport());
    }
    e.rt.Undo();
    QApplication::processEvents();
    e.t->CloseEditor(true);
    QApplication::processEvents();
    e.expectEveryEditShown();
    if (HasFatalFailure()) return;
    for (const auto& w : e.edits) {
      EXPECT_EQ(w->parentWidget(), e.rt.viewport());
      EXPECT_TRUE(w->isVisible());
      EXPECT_EQ(w->pos(), places[w]);
    }
    // Redone: gone again.
    e.rt.Redo();
    QApplication::processEvents();
    EXPECT_TRUE(e.shown().empty());
  }
}

// Random row and column deletes, undo and redo over a table with nested
// tables in many cells, over fixed seeds: after every step each shown edit
// belongs to the document, and each edit of the document is shown.
TEST(RichTextCellControls, RandomDeletesWithNestedTablesLeaveNoOrphanControls) {
  for (const quint32 seed : {3u, 50u, 2024u}) {
    SCOPED_TRACE(seed);
    QRandomGenerator rng(seed);
    std::vector<std::pair<int, int>> hosts;
    for (int k = 0; k < 8; ++k) hosts.emplace_back(int(rng.bounded(12)), int(rng.bounded(6)));
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    NestedControlEditor e(12, 6, hosts, {900, 500});
    for (int step = 0; step < 30; ++step) {
      const int op = int(rng.bounded(6));
      SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
      switch (op) {
        case 0:
        case 1:
          if (e.t->RowCount() > 1) e.t->DeleteRows(int(rng.bounded(quint32(e.t->RowCount()))), 1, false);
          break;
        case 2:
        case 3:
          if (e.t->ColCount() > 1) e.t->DeleteCols(int(rng.bounded(quint32(e.t->ColCount()))), 1, false);
          break;
        case 4: e.rt.Undo(); break;
        case 5: e.rt.Redo(); break;
      }
      e.t->CloseEditor(true);
      QApplication::processEvents();
      std::set<const QWidget*> held;
      collectControls(*e.rt.RVData(), held);
      for (QLineEdit* w : e.shown()) EXPECT_TRUE(held.count(w)) << "orphan " << w->text().toStdString();
      for (const auto& w : e.edits)
        if (w && held.count(w)) {
          EXPECT_TRUE(w->isVisible()) << "hidden " << w->text().toStdString();
        }
    }
  }
}

// Clicking into an inner cell of a nested table and then into the text
// above keeps the cell's control: the next save still holds it.
TEST(RichTextCellControls, ClicksIntoAndOutOfANestedCellKeepItsControl) {
  NestedControlEditor e(2, 2, {{0, 0}});
  QByteArray before;
  ASSERT_TRUE(e.rt.SaveRVF(before, false));
  ASSERT_TRUE(before.contains("0.0/1.1"));
  QLineEdit* target = e.edits[3];
  ASSERT_TRUE(target && target->isVisible());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Just right of the control, inside its cell.
    const QPoint inCell(target->geometry().right() + 4, target->geometry().center().y());
    QTest::mouseClick(e.rt.viewport(), Qt::LeftButton, {}, inCell);
    QApplication::processEvents();
    // The outer cell and the inner cell are open, one inside the other.
    TRVTableInplaceEdit* outer = e.t->CellEditor();
    ASSERT_NE(outer, nullptr);
    TRVTableItemInfo* inner = nullptr;
    for (int i = 0; i < outer->RVData()->ItemCount() && !inner; ++i)
      inner = dynamic_cast<TRVTableItemInfo*>(outer->RVData()->GetItem(i));
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->CellEditor(), nullptr);
    EXPECT_EQ(std::pair(inner->CellEditor()->Row(), inner->CellEditor()->Col()), std::pair(1, 1));
    QTest::mouseClick(e.rt.viewport(), Qt::LeftButton, {}, QPoint(20, 8));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(e.edits[3]) << "the control was destroyed";
  }
  std::set<const QWidget*> held;
  collectControls(*e.rt.RVData(), held);
  for (const auto& w : e.edits) {
    ASSERT_TRUE(w);
    EXPECT_TRUE(held.count(w));
    EXPECT_TRUE(w->isVisible());
  }
  QByteArray after;
  ASSERT_TRUE(e.rt.SaveRVF(after, false));
  EXPECT_EQ(after.size(), before.size());
  for (const auto& w : e.edits) EXPECT_TRUE(after.contains(w->text().toLatin1())) << w->text().toStdString();
}

// Undo of a row, column or table delete brings the nested table's controls
// back on screen at once, visible, in the view and at their items' places,
// whatever cell editor was open before the delete: none, one in a cell
// beside the nested table's, or one in the cell holding it; with the editor
// the delete opened still open or closed and gone (the view then has no
// child widget at all); undone by the command or by Ctrl+Z in whatever
// editor is active then. Redo takes them off again.
TEST(RichTextCellControls, UndoShowsTheControlsOfNestedTablesWhateverEditorWasOpenTable) {
  enum Open { None, Beside, Host };
  for (const HostRemoval how : {Row, Col, Table})
    for (const Open open : {None, Beside, Host})
      for (const bool closed : {false, true})
        for (const bool byKey : {false, true}) {
          SCOPED_TRACE(testing::Message() << (how == Row ? "row" : how == Col ? "column" : "table") << ", editor "
                                          << (open == None ? "none" : open == Beside ? "beside" : "in the host cell")
                                          << (closed ? ", closed before Undo" : "")
                                          << (byKey ? ", Ctrl+Z" : ", Undo"));
          NestedControlEditor e(4, 4, {{0, 0}});
          const auto undo = [&] {
            if (byKey) QTest::keyClick(e.rt.GetActiveEditor(), Qt::Key_Z, Qt::ControlModifier);
            else e.rt.Undo();
          };
          ASSERT_EQ(e.shown().size(), 4u);
          std::map<const QWidget*, QPoint> places;
          for (const auto& w : e.edits) places[w] = w->mapTo(e.rt.viewport(), QPoint(0, 0));
          if (open != None) {
            e.t->EditCell(open == Beside ? 2 : 0, open == Beside ? 2 : 0);
            QApplication::processEvents();
            ASSERT_NE(e.t->CellEditor(), nullptr);
          }
          e.removeHost(how);
          if (HasFatalFailure()) return;
          QApplication::processEvents();
          EXPECT_TRUE(e.shown().empty());
          if (closed) {
            e.t->CloseEditor(true);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          }
          undo();
          QApplication::processEvents();
          const auto onScreen = [&](const char* when) {
            SCOPED_TRACE(when);
            e.expectEveryEditShown();
            if (HasFatalFailure()) return;
            // At its item's place, in a cell editor lying over the cell too.
            for (const auto& w : e.edits) EXPECT_EQ(w->mapTo(e.rt.viewport(), QPoint(0, 0)), places[w]);
          };
          onScreen("after Undo");
          e.t->CloseEditor(true);
          QApplication::processEvents();
          onScreen("after closing the cell editor");
          e.rt.Redo();
          QApplication::processEvents();
          EXPECT_TRUE(e.shown().empty());
          undo();
          QApplication::processEvents();
          onScreen("after Undo again");
        }
}

namespace {

// Every table of a document, nested ones too (an edited cell's in its editor).
void collectTables(TCustomRVData& d, std::vector<TRVTableItemInfo*>& out, int depth = 0) {
  ASSERT_LT(depth, 16);
  for (int i = 0; i < d.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i))) {
      out.push_back(t);
      TRVTableInplaceEdit* ed = t->CellEditor();
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->GetCell(r, c)) {
            const bool edited = ed && ed->Row() == r && ed->Col() == c;
            collectTables(edited ? static_cast<TCustomRVData&>(*ed->RVData()) : *cell, out, depth + 1);
          }
    }
}

// Where every control of the document stands (in the view's coordinates)
// and whether it shows.
std::map<const QWidget*, std::pair<QPoint, bool>> controlPlaces(const TRichTextEdit& rt) {
  std::set<const QWidget*> held;
  collectControls(*rt.RVData(), held);
  std::map<const QWidget*, std::pair<QPoint, bool>> out;
  for (const QWidget* w : held) out[w] = {w->mapTo(rt.viewport(), QPoint(0, 0)), w->isVisible()};
  return out;
}

// The cells each table places controls of are those a walk over all its
// cells finds, each cell's count of controls and tables is its items', and
// the controls stand where they stand after a layout that walks every cell.
void expectControlsPlacedAsByAFullWalk(TRichTextEdit& rt, const char* when, bool tablesShown = true) {
  SCOPED_TRACE(when);
  QApplication::processEvents();
  std::vector<TRVTableItemInfo*> tables;
  collectTables(*rt.RVData(), tables);
  ASSERT_EQ(tables.empty(), !tablesShown);
  for (TRVTableItemInfo* t : tables) {
    std::set<TRVTableCellData*> walked;
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c)
        if (TRVTableCellData* cell = t->GetCell(r, c)) {
          int holders = 0;
          for (int i = 0; i < cell->ItemCount(); ++i)
            holders += cell->GetItem(i)->StyleNo == rvsComponent || cell->GetItem(i)->HasSubDocuments();
          EXPECT_EQ(cell->WidgetHolderCount(), holders) << "cell " << r << "," << c;
          if (holders > 0) walked.insert(cell);
        }
    const std::vector<TRVTableCellData*> kept = t->WidgetCells();
    EXPECT_EQ(std::set<TRVTableCellData*>(kept.begin(), kept.end()), walked);
  }
  const auto places = controlPlaces(rt);
  ASSERT_EQ(places.empty(), !tablesShown);
  const QByteArray partialLayout = LayoutOf(*rt.RVData());
  for (TRVTableItemInfo* t : tables) t->ForgetWidgetCells();
  EXPECT_EQ(partialLayout, FullLayoutOf(*rt.RVData()));
  rt.Format();
  QApplication::processEvents();
  const auto walkedPlaces = controlPlaces(rt);
  EXPECT_EQ(places.size(), walkedPlaces.size());
  for (const auto& [w, place] : walkedPlaces) {
    EXPECT_TRUE(place.second) << "hidden: " << w->objectName().toStdString();
    EXPECT_EQ(places.count(w) ? places.at(w) : std::pair(QPoint(-1, -1), false), place)
        << "control " << w->objectName().toStdString();
  }
}

}  // namespace

// A table with text in its first rows, nested tables of edits in cells
// (2, 1) and (4, 3) and an edit in cell (3, 0): after each kind of change,
// its undo, its redo and its undo again, the controls of the cells (nested
// ones too) stand at their cells as a layout walking every cell places them.
TEST(RichTextCellControls, ControlsOfNestedCellsFollowTheirCellsThroughEveryKindOfChange) {
  struct Step {
    const char* name;
    std::function<void(NestedControlEditor&)> run;
    bool undoable = true;
    bool leavesTables = true;
  };
  const Step steps[] = {
      // The plain edit's column stays beside the changed ones.
      {"column deleted beside a control", [](NestedControlEditor& e) { ASSERT_TRUE(e.t->DeleteCols(1, 1, false)); }},
      {"the last column deleted", [](NestedControlEditor& e) { ASSERT_TRUE(e.t->DeleteCols(3, 1, false)); }},
      {"column inserted beside a control", [](NestedControlEditor& e) { e.t->InsertCols(1, 1, 0); }},
      {"a cell beside a control split into columns",
       [](NestedControlEditor& e) { ASSERT_EQ(e.t->SplitSelectedCellsVertically(3, 1, 1, 1, 2), 1); }},
      {"row inserted above", [](NestedControlEditor& e) { e.t->InsertRows(0, 1, 0); }},
      {"column inserted left", [](NestedControlEditor& e) { e.t->InsertCols(0, 1, 0); }},
      {"row deleted above", [](NestedControlEditor& e) { ASSERT_TRUE(e.t->DeleteRows(0, 1, false)); }},
      {"column deleted left", [](NestedControlEditor& e) { ASSERT_TRUE(e.t->DeleteCols(0, 1, false)); }},
      {"a row above cleared",
       [](NestedControlEditor& e) { ASSERT_TRUE(e.t->DeleteCellsContent({{1, 0}, {1, 1}, {1, 2}, {1, 3}})); }},
      {"a cell holding a nested table cleared",
       [](NestedControlEditor& e) { ASSERT_TRUE(e.t->DeleteCellsContent({{2, 1}})); }},
      {"the cells of a row above merged", [](NestedControlEditor& e) { ASSERT_TRUE(e.t->MergeCells(0, 0, 4, 1)); }},
      {"nested table's cell merged into its row",
       [](NestedControlEditor& e) { ASSERT_TRUE(e.t->MergeCells(4, 2, 2, 1)); }},
      {"text typed above the table",
       [](NestedControlEditor& e) {
         e.rt.RVData()->SetSelectionBounds(0, 0, 0, 0);
         e.rt.InsertText("one\ntwo\n", false);
       }},
      {"the host cell opened for editing", [](NestedControlEditor& e) { e.t->EditCell(2, 1); }, false},
      {"the table deleted", [](NestedControlEditor& e) { e.removeHost(Table); }, true, false},
      {"the document read back",
       [](NestedControlEditor& e) {
         QByteArray rvf;
         ASSERT_TRUE(e.rt.SaveRVF(rvf, false));
         ASSERT_TRUE(e.rt.LoadRVF(rvf));
         e.rt.Format();
       },
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    NestedControlEditor e(6, 4, {{2, 1}, {4, 3}}, {900, 600});
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c) {
        TRVTableCellData* cell = e.t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem("text that wraps in its narrow column to make the row tall", 0, 0);
        cell->FormattedWidth = -1;
        cell->MinWidthCache = -1;
      }
    auto* plain = new QLineEdit(QStringLiteral("plain"));
    plain->setObjectName(QStringLiteral("plain"));
    plain->resize(60, 20);
    addControl(e.t, 3, 0, plain);
    // The cells changed behind the table's back: a full pass measures them.
    FullLayoutOf(*e.rt.RVData());
    expectControlsPlacedAsByAFullWalk(e.rt, "before");
    if (HasFatalFailure()) return;
    // Content an undo writes back makes new widgets: places are compared.
    const auto placesOnly = [&e] {
      std::multiset<std::pair<int, int>> out;
      for (const auto& [w, place] : controlPlaces(e.rt)) out.insert({place.first.x(), place.first.y()});
      return out;
    };
    const auto before = placesOnly();
    step.run(e);
    if (HasFatalFailure()) return;
    // What the editor does after a table command: the table's paragraph is
    // laid out again.
    if (const int itemNo = e.rt.RVData()->GetItemNo(e.t); itemNo >= 0)
      e.rt.RVData()->ReformatDrawRange(e.rt.RVData()->ParaDrawRangeOf(itemNo, itemNo), 0);
    expectControlsPlacedAsByAFullWalk(e.rt, "changed", step.leavesTables);
    if (HasFatalFailure() || !step.undoable) continue;
    EXPECT_NE(placesOnly(), before) << "the change moves or takes away controls";
    e.rt.Undo();
    expectControlsPlacedAsByAFullWalk(e.rt, "undone");
    e.rt.Redo();
    expectControlsPlacedAsByAFullWalk(e.rt, "redone", step.leavesTables);
    e.rt.Undo();
    expectControlsPlacedAsByAFullWalk(e.rt, "undone again");
    EXPECT_EQ(placesOnly(), before);
  }
}
