// Changes of a table inside another table's cell, made while that cell is
// open with the inner table's cells selected, then the outer cell closed
// and something else done before the walk back. Undo reopens the outer
// cell to undo the inner change; when a step between read the outer cell's
// content back (a clear or a merge of the outer cells, undone first) the
// inner table is a new object with new cells, and its undo records must
// still find the cells they restore.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <functional>
#include <string>
#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

void fill(TRVTableItemInfo& t, const char* prefix) {
  for (int r = 0; r < t.RowCount(); ++r)
    for (int c = 0; c < t.ColCount(); ++c) {
      TRVTableCellData* cell = t.GetCell(r, c);
      cell->Clear();
      cell->AddTextItem(QByteArray(prefix) + QByteArray::number(r) + "," + QByteArray::number(c), 0, 0);
    }
}

// "Outer", a 2 x 2 table whose cell (0,0) holds "in" and a 2 x 2 table, "end".
struct NestedDoc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  NestedDoc() {
    QApplication::clipboard()->clear();
    rt.SetStyle(style.get());
    rt.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    rt.resize(520, 300);
    rt.AddTextItem(QStringLiteral("Outer"), 0, 0);
    auto* t = new TRVTableItemInfo(2, 2, rt.RVData());
    fill(*t, "");
    TRVTableCellData* host = t->GetCell(0, 0);
    host->AddTextItem(QByteArray("in"), 0, 0);
    auto* inner = new TRVTableItemInfo(2, 2, host);
    fill(*inner, "i");
    host->AppendItem(QByteArray(), inner);
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("end"), 0, 0);
    rt.show();
    rt.Format();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  TRVTableItemInfo* outer() { return dynamic_cast<TRVTableItemInfo*>(rt.RVData()->GetItem(1)); }
  // The inner table, in the open outer cell.
  TRVTableItemInfo* inner() {
    TRVTableInplaceEdit* ed = outer()->CellEditor();
    if (!ed) return nullptr;
    TRVEditRVData* d = ed->RVData();
    for (int i = 0; i < d->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i))) return t;
    return nullptr;
  }
  std::string rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out.toStdString();
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = rt.GetActiveEditor();
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(target, &release);
    settle();
  }
};

struct InnerChange {
  const char* name;
  std::function<void(NestedDoc&, TRVTableItemInfo&)> make;
};

const InnerChange kInnerChanges[] = {
    {"cut", [](NestedDoc& d, TRVTableItemInfo& t) {
       t.Select(0, 0, 0, 0);
       d.key(Qt::Key_X, Qt::ControlModifier);
     }},
    {"Delete", [](NestedDoc& d, TRVTableItemInfo& t) {
       t.Select(0, 0, 1, 0);
       d.key(Qt::Key_Delete);
     }},
    {"Backspace", [](NestedDoc& d, TRVTableItemInfo& t) {
       t.Select(0, 1, 1, 0);
       d.key(Qt::Key_Backspace);
     }},
    {"paste", [](NestedDoc& d, TRVTableItemInfo& t) {
       t.Select(1, 1, 0, 0);
       d.key(Qt::Key_C, Qt::ControlModifier);
       t.Select(0, 0, 0, 0);
       d.key(Qt::Key_V, Qt::ControlModifier);
     }},
    {"merge", [](NestedDoc&, TRVTableItemInfo& t) { t.MergeCells(0, 0, 2, 1, false); }},
    {"row deleted", [](NestedDoc&, TRVTableItemInfo& t) { t.DeleteRows(0, 1, false); }},
    {"split into columns", [](NestedDoc&, TRVTableItemInfo& t) { t.SplitSelectedCellsVertically(0, 0, 1, 1, 2); }},
    {"row inserted", [](NestedDoc&, TRVTableItemInfo& t) { t.InsertRows(1, 1, 0); }},
};

// Steps between the inner change and the walk back; shown() notes the
// document after each step that changes it.
struct Between {
  const char* name;
  std::function<void(NestedDoc&, const std::function<void()>& shown)> make;
};

const Between kBetween[] = {
    {"outer cell closed and opened again", [](NestedDoc& d, const std::function<void()>&) {
       d.outer()->EditCell(1, 1);
       d.outer()->EditCell(0, 0);
       d.outer()->CloseEditor(true);
     }},
    {"outer cell cleared", [](NestedDoc& d, const std::function<void()>& shown) {
       d.outer()->CloseEditor(true);
       d.outer()->Select(0, 0, 0, 0);
       d.key(Qt::Key_Delete);
       shown();
     }},
    {"outer cells merged", [](NestedDoc& d, const std::function<void()>& shown) {
       d.outer()->CloseEditor(true);
       d.outer()->MergeCells(0, 0, 2, 1, false);
       shown();
     }},
    {"outer cell cut and pasted back", [](NestedDoc& d, const std::function<void()>& shown) {
       d.outer()->CloseEditor(true);
       d.outer()->Select(0, 0, 0, 0);
       d.key(Qt::Key_X, Qt::ControlModifier);
       shown();
       d.outer()->Select(0, 0, 0, 0);
       d.key(Qt::Key_V, Qt::ControlModifier);
       shown();
     }},
};

// Consecutive repeats dropped: steps that change nothing are not states.
std::vector<std::string> distinct(const std::vector<std::string>& states) {
  std::vector<std::string> out;
  for (const std::string& s : states)
    if (out.empty() || out.back() != s) out.push_back(s);
  return out;
}

}  // namespace

TEST(RVTableNestedUndo, AnInnerChangeComesBackAfterTheOuterCellWasClosedAndItsContentReadBack) {
  for (const InnerChange& change : kInnerChanges)
    for (const Between& between : kBetween) {
      SCOPED_TRACE(std::string(change.name) + ", then " + between.name);
      NestedDoc d;
      std::vector<std::string> states{d.rvf()};
      d.outer()->EditCell(0, 0);
      d.settle();
      TRVTableItemInfo* inner = d.inner();
      ASSERT_NE(inner, nullptr);
      change.make(d, *inner);
      d.settle();
      states.push_back(d.rvf());
      ASSERT_NE(states[1], states[0]) << "the inner change changed nothing";
      between.make(d, [&] { states.push_back(d.rvf()); });
      d.settle();
      const std::vector<std::string> forward = distinct(states);

      std::vector<std::string> back{d.rvf()};
      for (int i = 0; i < 30 && d.rt.CanUndo(); ++i) {
        d.key(Qt::Key_Z, Qt::ControlModifier);
        back.push_back(d.rvf());
      }
      ASSERT_FALSE(d.rt.CanUndo());
      const std::vector<std::string> walkedBack = distinct(back);
      EXPECT_EQ(back.back(), states[0]) << "undoing everything";
      EXPECT_EQ(walkedBack, std::vector<std::string>(forward.rbegin(), forward.rend()));

      // The redo steps survive the outer cell closed and another opened.
      d.outer()->CloseEditor(true);
      d.outer()->EditCell(1, 1);
      d.settle();
      ASSERT_TRUE(d.rt.CanRedo());
      std::vector<std::string> again{d.rvf()};
      for (int i = 0; i < 30 && d.rt.CanRedo(); ++i) {
        d.key(Qt::Key_Y, Qt::ControlModifier);
        again.push_back(d.rvf());
      }
      EXPECT_FALSE(d.rt.CanRedo());
      EXPECT_EQ(distinct(again), forward);
    }
}
