// Long random editing sessions in the editor control over a document that
// holds a table: keys, clicks, selections, styles, grid changes, cell
// colours, copy and paste, undo and redo at random points, at several
// widths. After every step the document must read back from its own RVF
// as the same bytes, and its layout must be the one a full pass gives;
// every few steps and at the end, undoing everything must give the
// starting document and redoing everything the one the session reached.
// TAVOLIN_SEED runs one seed of choice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <random>
#include <string>

#include "richtext/RVDocTestUtil.h"
#include "richtext/RVLayoutTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr int kToggleBold = 1;

// Holds the editor under test and a second editor used only to load saved bytes; both use the one
// style sheet owned here, declared first so it is built before the editors and destroyed after
// them.
struct Session {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  // Reads the saved bytes back.
  TRichTextEdit reader;
  // Seeded once in the constructor, so a given seed yields the same sequence of picks for every
  // later pick call.
  std::mt19937 rng;
  std::string log;  // the steps taken, for the failure message

  // Builds the starting document: a wrapping paragraph, a 3 by 4 table whose parent is rt's data,
  // and a closing paragraph.
  Session(unsigned seed, int width) : rng(seed) {
    for (TRichTextEdit* e : {&rt, &reader}) {
      e->SetStyle(style.get());
      // Both editors get the same RVF options with binary saving cleared, so the two sides of each
      // comparison are saved alike.
      e->SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
      // The handler ignores every code but kToggleBold and then swaps text styles 0 and 1: s=0
      // gives n=1, s=1 gives n=0, s=2 stays 2.
      e->OnStyleConversion = [](TCustomRichTextEdit*, int s, int ud, bool, int& n) {
        if (ud == kToggleBold) n = s == 0 ? 1 : s == 1 ? 0 : s;
      };
    }
    rt.resize(width, 360);
    rt.AddTextItem(QStringLiteral("Some text before the table, long enough to wrap."), 0, 0);
    auto* t = new TRVTableItemInfo(3, 4, rt.RVData());
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        // Emptied first so each cell holds only the text added next.
        cell->Clear();
        // Cell text and style come from r and c: r=0,c=0 gives "cell 0 with more words" in style 0
        // since 0%3 is 0; r=0,c=1 gives "cell 1" in style 1 since 1%4 is 1.
        cell->AddTextItem(QByteArray("cell ") + QByteArray::number(r * 4 + c) + ((r + c) % 3 ? "" : " with more words"),
                          (r + c) % 4 == 1 ? 1 : 0, 0);
      }
    // The table is appended as an item of rt's data, which holds it from here on.
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("After it."), 0, 0);
    // Shown and formatted before any step, so the viewport has a size for clicks and the first
    // layout checks have a layout to compare.
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }

  // Both ends inclusive: pick(0, 5) can return 0 or 5.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  // The first table of the document, or null.
  TRVTableItemInfo* table() const {
    // Only top-level items are scanned; a table left with no rows is still returned, which is why
    // step checks IsEmpty.
    const TRVEditRVData* d = rt.RVData();
    for (int i = 0; i < d->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i))) return t;
    return nullptr;
  }

  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    // Keys go to the editor GetActiveEditor returns rather than always to rt.
    QWidget* target = rt.GetActiveEditor();
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  }
  void click(QPoint p, Qt::KeyboardModifiers mods) {
    QWidget* vp = rt.viewport();
    // The press reports the left button held; the release passes NoButton as the buttons still
    // held.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                        Qt::NoButton, mods);
    QApplication::sendEvent(vp, &release);
    QApplication::processEvents();
  }

  // What the program's table commands do after a grid or cell change: the
  // table's paragraph laid out again, cells that kept their width and
  // content keeping their lines.
  void relayoutTable(TRVTableItemInfo* t) {
    TRVEditRVData* d = rt.RVData();
    // A table no longer in the document gets a negative item number and is left alone.
    const int itemNo = d->GetItemNo(t);
    if (itemNo < 0) return;
    // The table is flagged before the reformat, and only the draw range of its own paragraph is
    // laid out again.
    t->State |= rvtsFormatInvalid;
    d->ReformatDrawRange(d->ParaDrawRangeOf(itemNo, itemNo), 0);
    QApplication::processEvents();
  }

  // One random step; its name goes to the log.
  void step() {
    TRVTableItemInfo* t = table();
    // Without a table or with one of no rows, every table-only branch is skipped and the pick
    // falls to the next branch it meets: what=52 then applies bold.
    const bool grid = t && !t->Rows.IsEmpty();
    int r = 0, c = 0;
    if (grid) {
      r = pick(0, t->RowCount() - 1);
      c = pick(0, t->ColCount() - 1);
      // r and c go in and come back out, so later branches use the cell GetCoveringCell gives for
      // the picked position.
      t->Rows.GetCoveringCell(r, c, r, c);
    }
    // Cumulative ranges out of 100: 18 typing, 5 Enter, 6 Backspace, 5 Delete, 10 moves, 6 clicks,
    // then table and other actions.
    const int what = pick(0, 99);
    std::string name;
    if (what < 18) {
      static const char* const words[] = {"a", "xy", " ", "word ", "longerword", "Tavolin "};
      const QString s = QString::fromLatin1(words[pick(0, 5)]);
      name = "type '" + s.toStdString() + "'";
      for (QChar ch : s)
        key(ch == ' ' ? Qt::Key_Space : Qt::Key_A + (ch.toUpper().unicode() - 'A'), Qt::NoModifier, QString(ch));
    } else if (what < 23) {
      name = "Enter";
      key(Qt::Key_Return);
    } else if (what < 29) {
      name = "Backspace";
      key(Qt::Key_Backspace);
    } else if (what < 34) {
      name = "Delete";
      key(Qt::Key_Delete);
    } else if (what < 44) {
      static const int moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End};
      const int k = moves[pick(0, 5)];
      const bool shift = pick(0, 1);
      // The logged number is the offset from Key_Home, so Home logs as 0 and End as 1.
      name = std::string(shift ? "Shift+" : "") + "move " + std::to_string(k - Qt::Key_Home);
      for (int n = pick(1, 4); n > 0; --n) key(k, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 50) {
      // Any point inside the viewport, which may land on the table, the text or empty space.
      const QPoint p(pick(0, rt.viewport()->width() - 1), pick(0, rt.viewport()->height() - 1));
      const bool shift = pick(0, 3) == 0;
      name = std::string(shift ? "Shift+" : "") + "click " + std::to_string(p.x()) + "," + std::to_string(p.y());
      click(p, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 55 && grid) {
      name = "edit cell " + std::to_string(r) + "," + std::to_string(c);
      t->EditCell(r, c);
      QApplication::processEvents();
      if (pick(0, 1)) key(Qt::Key_End);
    } else if (what < 61 && grid) {
      // Extents are bounded by what lies right of and below the cell: with 3 rows and r=1, dr is 0
      // or 1.
      const int dr = pick(0, t->RowCount() - 1 - r), dc = pick(0, t->ColCount() - 1 - c);
      name = "select cells " + std::to_string(r) + "," + std::to_string(c) + " +" + std::to_string(dr) + "," +
             std::to_string(dc);
      t->Select(r, c, dr, dc);
      QApplication::processEvents();
    } else if (what < 65) {
      name = "bold";
      rt.ApplyStyleConversion(kToggleBold);
    } else if (what < 67) {
      const int p = pick(0, rt.Style()->ParaStyles().Count() - 1);
      name = "paragraph style " + std::to_string(p);
      rt.ApplyParaStyle(p);
    } else if (what < 75 && grid) {
      const int kind = pick(0, 3), count = pick(1, 2);
      static const char* const names[] = {"rows above", "rows below", "columns left", "columns right"};
      name = std::string("insert ") + std::to_string(count) + " " + names[kind];
      switch (kind) {
        case 0: t->InsertRowsAbove(count); break;
        case 1: t->InsertRowsBelow(count); break;
        case 2: t->InsertColsLeft(count); break;
        default: t->InsertColsRight(count); break;
      }
      relayoutTable(t);
    } else if (what < 79 && grid) {
      int top = 0, left = 0, cols = 0, rows = 0;
      // With no cell selection the delete acts on the picked cell alone, one row or one column.
      if (!t->GetSelectionBounds(true, top, left, cols, rows)) {
        top = r;
        left = c;
        rows = cols = 1;
      }
      const bool columns = pick(0, 1);
      name = std::string("delete ") + (columns ? "columns " : "rows ") + std::to_string(columns ? left : top) + "+" +
             std::to_string(columns ? cols : rows);
      // The row or column count comes from the selection bounds, or is 1 for the picked cell.
      columns ? t->DeleteCols(left, cols, true) : t->DeleteRows(top, rows, true);
      relayoutTable(t);
    } else if (what < 82 && grid) {
      name = "merge selected";
      t->MergeSelectedCells(false);
      relayoutTable(t);
    } else if (what < 85 && grid) {
      const bool vertically = pick(0, 1);
      name = std::string("split ") + (vertically ? "vertically " : "horizontally ") + std::to_string(r) + "," +
             std::to_string(c);
      // The picked cell is split into 2 along the chosen direction.
      vertically ? t->SplitSelectedCellsVertically(r, c, 1, 1, 2) : t->SplitSelectedCellsHorizontally(r, c, 1, 1, 2);
      relayoutTable(t);
    } else if (what < 88 && grid) {
      static const qint32 colours[] = {0x00FFFF, 0x0000FF, qint32(clNone)};
      const qint32 colour = colours[pick(0, 2)];
      name = "colour of cell " + std::to_string(r) + "," + std::to_string(c) + " " + std::to_string(colour);
      // The colour is set through the property name, then the table is laid out again like the
      // other table commands.
      t->ChangeCellIntProperty("Color", colour, r, c);
      relayoutTable(t);
    } else if (what < 93) {
      const int kind = pick(0, 2);
      static const char* const names[] = {"copy", "cut", "paste"};
      name = names[kind];
      // Clipboard commands go through shortcut keys, so they reach the same editor that typing
      // does.
      if (kind == 0) key(Qt::Key_C, Qt::ControlModifier);
      else if (kind == 1) key(Qt::Key_X, Qt::ControlModifier);
      else key(Qt::Key_V, Qt::ControlModifier);
    } else if (what < 97) {
      const int n = pick(1, 3);
      name = "undo " + std::to_string(n);
      // Undo and Redo are called up to three times whether or not anything is left to take back.
      for (int i = 0; i < n; ++i) rt.Undo();
    } else {
      const int n = pick(1, 3);
      name = "redo " + std::to_string(n);
      for (int i = 0; i < n; ++i) rt.Redo();
    }
    // Queued events are handled once more so the checks that follow see the settled state.
    QApplication::processEvents();
    log += name + "; ";
  }

  // The saved document read back and saved again: "" when it is the same.
  std::string reloadDiffers() {
    const QByteArray bytes = rvf();
    if (!reader.LoadRVF(bytes)) return "the saved document cannot be read back";
    QByteArray again;
    reader.SaveRVF(again, false);
    // An empty string means the round trip matched, which lets the test compare the result against
    // "" and print the text otherwise.
    if (again == bytes) return std::string();
    return "read back as\n" + again.toStdString() + "\nsaved as\n" + bytes.toStdString();
  }

  // Undo until nothing is left: the document before the first undo and
  // after each one.
  std::vector<QByteArray> undoAll() {
    // states[0] is the document before any undo; the 5000 cap ends the loop should CanUndo keep
    // returning true.
    std::vector<QByteArray> states{rvf()};
    while (rt.CanUndo() && states.size() < 5000) {
      rt.Undo();
      QApplication::processEvents();
      states.push_back(rvf());
    }
    return states;
  }
};

struct SessionRun {
  unsigned seed;
  int width;
  int steps;
};

class RVTableSession : public testing::TestWithParam<SessionRun> {};

TEST_P(RVTableSession, SavesReadsBackLaysOutAndUndoesLikeTheDocumentItReached) {
  SessionRun run = GetParam();
  // The variable replaces only the seed; each instance keeps its own width and step count.
  if (qEnvironmentVariableIsSet("TAVOLIN_SEED")) run.seed = unsigned(qEnvironmentVariableIntValue("TAVOLIN_SEED"));
  SCOPED_TRACE(testing::Message() << "seed " << run.seed << " width " << run.width);
  Session s(run.seed, run.width);
  // TAVOLIN_UNDO_EVERY: undo and redo everything after every that many steps.
  const int every = qEnvironmentVariableIsSet("TAVOLIN_UNDO_EVERY") ? qEnvironmentVariableIntValue("TAVOLIN_UNDO_EVERY") : 40;
  // Saved before the first step, as the document a full undo must return to.
  const QByteArray start = s.rvf();
  ASSERT_EQ(s.reloadDiffers(), "");
  for (int i = 1; i <= run.steps; ++i) {
    s.step();
    ASSERT_EQ(s.reloadDiffers(), "") << "after " << s.log;
    TRVEditRVData& d = *s.rt.RVData();
    // The layout the editor kept through its partial updates must match the one a fresh full pass
    // produces.
    const QByteArray partial = LayoutOf(d);
    ASSERT_EQ(partial.toStdString(), FullLayoutOf(d).toStdString()) << "after " << s.log;
    // With 160 steps and every at 40, the undo and redo pass runs after steps 40, 80, 120 and 160;
    // the last step always gets one.
    if (i % std::max(every, 1) != 0 && i != run.steps) continue;
    // Everything taken back and done again.
    const std::vector<QByteArray> states = s.undoAll();
    ASSERT_EQ(states.back().toStdString(), start.toStdString()) << "undone after " << s.log;
    ASSERT_EQ(LayoutOf(d).toStdString(), FullLayoutOf(d).toStdString()) << "undone after " << s.log;
    // Each redo gives back the document its undo started from.
    for (size_t k = states.size() - 1; k > 0; --k) {
      ASSERT_TRUE(s.rt.CanRedo()) << k << " redos left after " << s.log;
      s.rt.Redo();
      QApplication::processEvents();
      ASSERT_EQ(s.rvf().toStdString(), states[k - 1].toStdString())
          << "redo " << states.size() - k << " of " << states.size() - 1 << " after " << s.log;
    }
    ASSERT_EQ(LayoutOf(d).toStdString(), FullLayoutOf(d).toStdString()) << "redone after " << s.log;
  }
}

// Nine runs of 160 steps each, at widths from 240 to 900 pixels, so the table is laid out both
// wrapped and wide.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, RVTableSession,
                         testing::Values(SessionRun{1, 600, 160}, SessionRun{2, 300, 160}, SessionRun{3, 900, 160}, SessionRun{17, 240, 160},
                                         SessionRun{99, 450, 160}, SessionRun{2024, 600, 160},
                                         SessionRun{233, 600, 160}, SessionRun{304, 600, 160},
                                         SessionRun{57, 600, 160}));

}  // namespace
