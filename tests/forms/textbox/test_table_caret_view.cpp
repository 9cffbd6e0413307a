// The caret keys in big tables of the text-box editor window: tables taller
// and wider than the view, and a long table in a cell of another. Real key
// presses, the scroll bars and the wheel, with each step checked against a
// copy of the cells changed directly: where the caret is, that nothing is
// selected, that the caret is in view and drawn where the cell is, that a
// typed letter lands at the caret and shows there.
// TAVOLIN_SEED runs one seed of choice, TAVOLIN_CARET_SEEDS=first,count a
// range of choice, TAVOLIN_WALK_STEPS sets the steps.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <random>
#include <string>

#include "common/SeedRange.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct WindowFixture {
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  std::shared_ptr<TXMLWebComponent> component;
  TfrmEditorText* w = nullptr;
  WindowFixture() {
    old = setMessageService(std::make_unique<RecordingMessageService>());
    InitPaths();
    ResetSettingsToDefaults();
    QFile::remove(SettingsFileName());
    site.NewSite();
    component = site.GetPageAt(0)->NewComponent(ckTable);
  }
  ~WindowFixture() {
    TfrmEditorText::DestroyInstance();
    setMessageService(std::move(old));
  }
};

void fillCells(TRVTableItemInfo& t) {
  for (int r = 0; r < t.RowCount(); ++r)
    for (int c = 0; c < t.ColCount(); ++c) {
      t.GetCell(r, c)->Clear();
      t.GetCell(r, c)->AddTextItem(QByteArray::number(r) + "." + QByteArray::number(c), 0, 0);
    }
}

// The window in table mode at 1000x700 holding a rows x cols table of
// cells "r.c"; with nested, the table is a 2x2 one whose last cell holds
// "above", the rows x cols table and "under".
TRVTableItemInfo* openWindow(WindowFixture& f, int rows, int cols, bool nested) {
  TfrmEditorText* w = f.w = TfrmEditorText::Instance();
  AttachTableCommands(*w);
  w->SetTableMode(true);
  w->LoadFromComponent(f.component.get());
  TRVEditRVData* d = w->rvEditor->RVData();
  if (!InsertNewTable(*d, nested ? 2 : cols, nested ? 2 : rows, 0)) return nullptr;
  TRVTableItemInfo& outer = tableOf(*w);
  fillCells(outer);
  TRVTableItemInfo* walked = &outer;
  if (nested) {
    TRVTableCellData* host = outer.GetCell(1, 1);
    host->Clear();
    host->AddTextItem("above", 0, 0);
    walked = CreateNewTable(host, cols, rows, 0);
    fillCells(*walked);
    host->AppendItem(QByteArray(), walked);
    host->AddTextItem("under", 0, 0);
  }
  outer.Changed();
  w->rvEditor->Format();
  w->resize(1000, 700);
  w->show();
  w->activateWindow();
  StartEditingTable(*w);
  settle();
  walked->EditCell(0, 0);
  settle();
  return walked;
}

QRect inRoot(TfrmEditorText& w, QWidget* from, QRect r) {
  r.moveTopLeft(from->mapTo(w.rvEditor->viewport(), r.topLeft()));
  return r;
}

// The rectangle of cell (row, col) of t in the window's view, from the
// table's place in the document that holds it and that document's view.
QRect cellShown(TfrmEditorText& w, TRVTableItemInfo& t, int row, int col) {
  auto* host = dynamic_cast<TRVEditRVData*>(t.Rows.HostRVData);
  int no = 0, left = 0, top = 0;
  if (!host || !host->GetItemPlace(&t, no, left, top)) return {};
  const TRVTableCellData* cell = t.GetCell(row, col);
  QWidget* view = host == w.rvEditor->RVData() ? w.rvEditor->viewport()
                                               : host->RichText()->viewport();
  return inRoot(w, view,
                QRect(left - host->GetHOffs() + cell->Left(), top - host->GetVOffs() + cell->Top(), cell->Width(),
                      cell->Height));
}

struct Walk {
  TfrmEditorText& w;
  TRVTableItemInfo& t;
  bool nested;
  std::mt19937 rng;
  std::string log;
  // The cells' text as the steps change it, and where the caret is: in a
  // cell at a character, or outside the table, before (-1) or after it (1).
  std::vector<QString> text;
  int row = 0, col = 0, pos = 0, outside = 0;

  Walk(TfrmEditorText& window, TRVTableItemInfo& table, bool inner, unsigned seed)
      : w(window), t(table), nested(inner), rng(seed) {
    for (int r = 0; r < t.RowCount(); ++r)
      for (int c = 0; c < t.ColCount(); ++c) text.push_back(QStringLiteral("%1.%2").arg(r).arg(c));
  }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  int rows() const { return t.RowCount(); }
  int cols() const { return t.ColCount(); }
  QString& cellText(int r, int c) { return text[size_t(r * cols() + c)]; }
  int len() { return int(cellText(row, col).size()); }

  QString expectedTexts() {
    QStringList out;
    for (int r = 0; r < rows(); ++r) {
      QStringList cells;
      for (int c = 0; c < cols(); ++c) cells << cellText(r, c);
      out << cells.join(',');
    }
    return out.join('/');
  }

  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
    settle();
  }
  void enter(int r, int c, bool atEnd) {
    row = r, col = c, outside = 0;
    pos = atEnd ? len() : 0;
  }
  void next(bool atStart) {
    if (col + 1 < cols()) enter(row, col + 1, !atStart);
    else enter(row + 1, 0, !atStart);
  }
  void prev() {
    if (col > 0) enter(row, col - 1, true);
    else enter(row - 1, cols() - 1, true);
  }
  bool atLastCell() const { return row == rows() - 1 && col == cols() - 1; }

  // One step; false when it scrolled the view (the caret may be out of it).
  bool step() {
    if (outside != 0) return stepOutside();
    switch (pick(0, 17)) {
      case 0:
      case 1:
        log += "Left ";
        key(Qt::Key_Left);
        if (pos > 0) --pos;
        else if (row == 0 && col == 0) outside = -1;
        else prev();
        return true;
      case 2:
      case 3:
        log += "Right ";
        key(Qt::Key_Right);
        if (pos < len()) ++pos;
        else if (atLastCell()) outside = 1;
        else next(true);
        return true;
      case 4:
        log += "Up ";
        key(Qt::Key_Up);
        if (row == 0) outside = -1;
        else enter(row - 1, col, true);
        return true;
      case 5:
      case 6:
        log += "Down ";
        key(Qt::Key_Down);
        if (row == rows() - 1) outside = 1;
        else enter(row + 1, col, false);
        return true;
      case 7:
        log += "Tab ";
        key(Qt::Key_Tab);
        if (atLastCell()) return false;  // a beep only: nothing moves
        next(true);
        return true;
      case 8:
        log += "Shift+Tab ";
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        if (row == 0 && col == 0) return false;
        prev();
        return true;
      case 9:
        log += "Home ";
        key(Qt::Key_Home);
        pos = 0;
        return true;
      case 10:
        log += "End ";
        key(Qt::Key_End);
        pos = len();
        return true;
      case 11:
        if (nested) return step();
        log += "Ctrl+Home ";
        key(Qt::Key_Home, Qt::ControlModifier);
        enter(0, 0, false);
        return true;
      case 12:
        if (nested) return step();
        log += "Ctrl+End ";
        key(Qt::Key_End, Qt::ControlModifier);
        enter(rows() - 1, cols() - 1, true);
        return true;
      case 13:
        return page(pick(0, 1) == 1);
      case 14:
      case 15: {
        const QChar ch = QChar(u"abXYZ"[pick(0, 4)]);
        log += std::string("type ") + char(ch.unicode()) + " ";
        typed(ch);
        return true;
      }
      default: return scroll();
    }
  }

  bool stepOutside() {
    // Before the table Right goes into its first cell, after it Left into
    // its last; a letter typed beside the table's read-only paragraph is
    // refused.
    if (!nested && pick(0, 3) == 0) {
      log += "type beside ";
      const int beeps = w.rvEditor->RVData()->BeepCount;
      typeChar('q');
      EXPECT_GT(w.rvEditor->RVData()->BeepCount, beeps) << "a letter beside the table is refused aloud";
      return false;  // refused: nothing moves, the view neither
    }
    if (!nested && pick(0, 3) == 0) return scroll();
    if (outside < 0) {
      log += "Right ";
      key(Qt::Key_Right);
      enter(0, 0, false);
    } else {
      log += "Left ";
      key(Qt::Key_Left);
      enter(rows() - 1, cols() - 1, true);
    }
    return true;
  }

  void typeChar(QChar ch) {
    QWidget* target = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &release);
    settle();
  }

  // The letter shows in the caret's cell: the view changes there.
  void typed(QChar ch) {
    const QRect cell = cellShown(w, t, row, col);
    const QImage before = w.rvEditor->viewport()->grab().toImage();
    typeChar(ch);
    cellText(row, col).insert(pos, ch);
    ++pos;
    const QRect now = cellShown(w, t, row, col);
    if (now != cell) return;  // the view moved to the caret: checked below
    const QImage after = w.rvEditor->viewport()->grab().toImage();
    const QRect seen = now.intersected(w.rvEditor->viewport()->rect());
    bool changed = false;
    for (int y = seen.top(); y <= seen.bottom() && !changed; ++y)
      for (int x = seen.left(); x <= seen.right() && !changed; ++x)
        changed = before.pixel(x, y) != after.pixel(x, y);
    EXPECT_TRUE(changed) << "the letter typed is not drawn in cell " << row << "," << col;
  }

  bool page(bool down) {
    log += down ? "PageDown " : "PageUp ";
    const int oldRow = row;
    key(down ? Qt::Key_PageDown : Qt::Key_PageUp);
    TRVTableInplaceEdit* ed = t.CellEditor();
    const bool edge = down ? oldRow == rows() - 1 : oldRow == 0;
    if (edge) {
      outside = down ? 1 : -1;
      return true;
    }
    if (!ed) {
      ADD_FAILURE() << "the page key left the table from row " << oldRow;
      outside = down ? 1 : -1;
      return true;
    }
    // A page on in the same column: past the caret's row, no further than
    // a view's height from it unless the table's end was reached.
    EXPECT_EQ(ed->Col(), col);
    EXPECT_TRUE(down ? ed->Row() > oldRow : ed->Row() < oldRow) << "from row " << oldRow << " to " << ed->Row();
    enter(ed->Row(), ed->Col(), false);
    return true;
  }

  bool scroll() {
    QScrollBar* v = w.rvEditor->verticalScrollBar();
    QScrollBar* h = w.rvEditor->horizontalScrollBar();
    switch (pick(0, 2)) {
      case 0:
        log += "vbar ";
        v->setValue(pick(v->minimum(), v->maximum()));
        break;
      case 1:
        log += "hbar ";
        h->setValue(pick(h->minimum(), h->maximum()));
        break;
      default: {
        log += "wheel ";
        const QPointF at(20, 20);
        QWheelEvent wheel(at, w.rvEditor->viewport()->mapToGlobal(at), QPoint(),
                          QPoint(0, pick(0, 1) ? 240 : -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(w.rvEditor->viewport(), &wheel);
      }
    }
    settle();
    return false;
  }

  // Everything the user sees matches the copy.
  void check(bool caretInView) {
    SCOPED_TRACE(log);
    ASSERT_EQ(texts(t), expectedTexts());
    TRVEditRVData* root = w.rvEditor->RVData();
    EXPECT_FALSE(t.PartiallySelected()) << "cells selected";
    QWidget* view = w.rvEditor->viewport();
    TCustomRichTextEdit* active = w.rvEditor->GetActiveEditor();
    if (outside != 0) {
      ASSERT_EQ(t.CellEditor(), nullptr) << "expected outside the table";
      ASSERT_NE(active, nullptr);
      TRVEditRVData* d = active->RVData();
      int no = 0, left = 0, top = 0;
      ASSERT_TRUE(d->GetItemPlace(&t, no, left, top));
      EXPECT_EQ(d->GetCaretItemNo(), no);
      EXPECT_EQ(d->GetCaretItemOffs(), outside < 0 ? 0 : 1);
      EXPECT_FALSE(d->SelectionExists());
      if (caretInView && active == w.rvEditor) {
        // Beside a table taller than the view the caret stands at the end
        // it reached. It is in view when that end's row is, with the caret
        // on its side of it, or when the caret or its line (the table)
        // reaches from above the view to below it: the view then stays.
        const QRect c = inRoot(w, active->viewport(), active->CaretRect());
        const QRect end = cellShown(w, t, outside < 0 ? 0 : rows() - 1, outside < 0 ? 0 : cols() - 1);
        const QRect line = cellShown(w, t, 0, 0).united(cellShown(w, t, rows() - 1, cols() - 1));
        const int step = w.rvEditor->VSmallStep();
        const auto covers = [&](const QRect& r) {
          return r.top() < step && r.top() + r.height() > view->height() - 2 * step;
        };
        EXPECT_TRUE(c.left() >= 0 && c.left() < view->width()) << "caret at x " << c.x();
        if (!covers(c) && !covers(line)) {
          // A caret that covers the view scrolls it no further: up to a
          // scroll step of that row may stay hidden.
          EXPECT_TRUE(end.top() >= -step && end.bottom() < view->height() + step)
              << "row " << (outside < 0 ? 0 : rows() - 1) << " at " << end.y() << " view " << view->height();
          EXPECT_TRUE(c.intersects(end.adjusted(-8, 0, 8, 0)))
              << "caret at " << c.x() << "," << c.y() << " " << c.height() << " high";
        }
      }
      return;
    }
    TRVTableInplaceEdit* ed = t.CellEditor();
    ASSERT_NE(ed, nullptr) << "no cell edited";
    ASSERT_EQ(QApplication::focusWidget(), ed);
    EXPECT_EQ(ed->Row(), row);
    EXPECT_EQ(ed->Col(), col);
    TRVEditRVData* d = ed->RVData();
    EXPECT_EQ(d->GetCaretItemNo(), 0);
    EXPECT_EQ(d->GetCaretItemOffs() - 1, pos);
    EXPECT_FALSE(d->SelectionExists());
    EXPECT_FALSE(root->SelectionExists());
    // The editor lies on its cell as the table shows it.
    const QRect cell = cellShown(w, t, row, col);
    const QRect edRect = inRoot(w, ed, ed->rect());
    EXPECT_TRUE(cell.contains(edRect)) << "editor " << edRect.x() << "," << edRect.y() << " cell " << cell.x()
                                       << "," << cell.y();
    if (caretInView) {
      // The caret reaches a pixel above and below its line.
      const QRect c = inRoot(w, ed->viewport(), ed->CaretRect()).adjusted(0, 1, 0, -1);
      EXPECT_TRUE(view->rect().contains(c)) << "caret at " << c.x() << "," << c.y() << " view "
                                            << view->width() << "x" << view->height();
    }
  }
};

int walkSteps() { return qEnvironmentVariableIsSet("TAVOLIN_WALK_STEPS") ? qEnvironmentVariableIntValue("TAVOLIN_WALK_STEPS") : 100; }

struct Shape {
  const char* what;
  int rows, cols;
  bool nested;
};

// Walks of every shape for the seeds of a range (or the one of
// TAVOLIN_SEED, or the range of TAVOLIN_CARET_SEEDS=first,count).
void walkShapes(SeedRange range) {
  const SeedRange seeds = SeedsFromEnv(range, "TAVOLIN_CARET_SEEDS");
  const Shape shapes[] = {
      {"200 rows of 3 cells, taller than the view", 200, 3, false},
      {"40 rows of 30 cells, wider than the view", 40, 30, false},
      {"60 rows of 3 cells in a cell of another table", 60, 3, true},
  };
  for (int i = 0; i < seeds.count; ++i)
    for (const Shape& s : shapes) {
      const unsigned seed = seeds.first + unsigned(i);
      SCOPED_TRACE(std::string(s.what) + ", seed " + std::to_string(seed));
      WindowFixture f;
      TRVTableItemInfo* t = openWindow(f, s.rows, s.cols, s.nested);
      ASSERT_NE(t, nullptr);
      Walk walk(*f.w, *t, s.nested, seed);
      walk.check(true);
      for (int n = 0; n < walkSteps() && !::testing::Test::HasFailure(); ++n) {
        const bool keys = walk.step();
        walk.check(keys);
      }
      if (::testing::Test::HasFailure()) return;
    }
}

class TableCaretWalk : public testing::TestWithParam<SeedRange> {};

std::string PrintSeeds(const testing::TestParamInfo<SeedRange>& info) {
  return "Seeds" + std::to_string(info.param.first) + "To" + std::to_string(info.param.first + info.param.count - 1);
}

}  // namespace

TEST(TableCaretView, KeysKeepTheCaretInViewAndLettersLandAtIt) { walkShapes({1, 10}); }

// More seeds in further ctest entries, so that the walks run side by side.
TEST_P(TableCaretWalk, KeysKeepTheCaretInViewAndLettersLandAtIt) { walkShapes(GetParam()); }
INSTANTIATE_TEST_SUITE_P(CaretB, TableCaretWalk, testing::Values(SeedRange{11, 10}), PrintSeeds);
INSTANTIATE_TEST_SUITE_P(CaretC, TableCaretWalk, testing::Values(SeedRange{21, 10}), PrintSeeds);

TEST(TableCaretView, CtrlEndAndCtrlHomeReachTheDocumentsEndsFromAnyCell) {
  // The window's table stands in a read-only paragraph: the document's end
  // is the end of the last cell, where a letter typed shows; in a nested
  // cell the keys reach the whole document's ends, not the cell's.
  struct Case {
    const char* what;
    bool nested;
    int endRow, endCol;  // the outer table's cell reached
    QString endText;
  };
  const Case cases[] = {{"a 200-row table", false, 199, 2, "199.2XY"}, {"a cell of another table", true, 1, 1, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WindowFixture f;
    TRVTableItemInfo* t = openWindow(f, k.nested ? 60 : 200, 3, k.nested);
    ASSERT_NE(t, nullptr);
    TfrmEditorText& w = *f.w;
    // The table in the window's document.
    auto& top = *static_cast<TRVTableItemInfo*>(w.rvEditor->RVData()->GetItem(0));
    t->EditCell(k.nested ? 30 : 0, 1);
    settle();
    QWidget* view = w.rvEditor->viewport();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    settle();
    TRVTableInplaceEdit* ed = top.CellEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(QList<int>({ed->Row(), ed->Col()}), QList<int>({k.endRow, k.endCol}));
    EXPECT_EQ(QApplication::focusWidget(), ed);
    TRVEditRVData* d = ed->RVData();
    EXPECT_EQ(d->GetCaretItemNo(), d->ItemCount() - 1);
    EXPECT_EQ(d->GetCaretItemOffs(), d->GetOffsAfterItem(d->ItemCount() - 1));
    const QRect last = inRoot(w, ed->viewport(), ed->CaretRect()).adjusted(0, 1, 0, -1);
    EXPECT_TRUE(view->rect().contains(last)) << "caret at " << last.y();
    if (!k.endText.isEmpty()) {
      const QImage before = view->grab().toImage();
      typeKeys("XY");
      settle();
      EXPECT_EQ(texts(top).section('/', -1).section(',', -1), k.endText);
      const QRect cell = cellShown(w, top, k.endRow, k.endCol).intersected(view->rect());
      ASSERT_FALSE(cell.isEmpty()) << "the last row is not in view";
      EXPECT_NE(before.copy(cell), view->grab().toImage().copy(cell)) << "the letters typed do not show";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    settle();
    ed = top.CellEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(QList<int>({ed->Row(), ed->Col()}), QList<int>({0, 0}));
    EXPECT_EQ(ed->RVData()->GetCaretItemOffs(), ed->RVData()->GetOffsBeforeItem(0));
    const QRect first = inRoot(w, ed->viewport(), ed->CaretRect()).adjusted(0, 1, 0, -1);
    EXPECT_TRUE(view->rect().contains(first)) << "caret at " << first.y();
  }
}
