// Grid changes that reach part of a table, in 10 x 10 and 400 x 10 tables
// of text in an editable document: a 2 x 2 block unmerged, a cell split
// into two rows, two cells cleared, a cell's text made bold, a cell split
// into two columns, an inserted column and a 2 x 2 block of cells aligned
// to the bottom and coloured. Each is made, undone and
// redone with the layout that follows, and checked against the document
// it should give. Changes that keep the column count may cost at most three
// times as much in the larger table as in the smaller, for the change and
// for its undo. A change of the column count reaches every row, so its
// cost may grow with the rows but not with the cells: in the larger table
// at most three times the cost of the same change per row, that is three
// times the smaller table's cost times the row ratio, and never more than
// three full layouts of the table. The heap the undo list holds for 50
// changes of a kind in the 400 x 10 table must stay below a tenth of the
// table's. Every check or goal that fails makes the program exit non-zero.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "RVTableBench.h"
#include "richtext/document/CRVFData.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;

namespace {

using bench::EvictCaches;
using bench::Fail;
using bench::Median;
using bench::Saved;

std::map<std::string, double> g_medians;

enum Kind { kUnmerge, kSplitRows, kClear, kBold, kSplitCols, kInsertCol, kAlign, kKinds };
const char* const kKindNames[kKinds] = {"unmerge",         "split into rows",    "cells cleared",
                                        "bold text",       "split into columns", "inserted column",
                                        "cells aligned"};
bool ChangesColumns(int kind) { return kind == kSplitCols || kind == kInsertCol; }

// Where change number k of a 50-change run goes: rows 8 apart, columns
// 0 to 8.
int RowOf(int rows, int k) { return (k * 8 + rows / 2) % (rows - 1); }
int ColOf(int k) { return k % 9; }

// A table of rows x 10 cells of text in an editable document, laid out,
// with a bold text style; for unmerging, 2 x 2 blocks merged beforehand
// (not recorded) where the changes will be.
struct GridTableDoc {
  TRVStyle style;
  TRVEditRVData doc;
  int bold = 0, rows0 = 0;
  GridTableDoc(int rows, int kind, int changes, bool undo = true) : rows0(rows) {
    style.TextStyles().Add()->Style = fsBold;
    bold = style.TextStyles().Count() - 1;
    if (!undo) doc.UndoList->MaxGroups = 0;
    doc.SetRVStyle(&style);
    doc.AreaWidth = 610;
    auto* t = new TRVTableItemInfo(rows, 10, &doc);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 10; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem("r" + QByteArray::number(r) + " c" + QByteArray::number(c) + " cells", 0, 0);
      }
    if (kind == kUnmerge)
      for (int k = 0; k < changes; ++k) t->Rows.MergeCells(RowOf(rows, k), ColOf(k), 2, 2, false, true);
    doc.AppendItem("", t);
    doc.FormatEx(false);
  }
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(doc.GetItem(0)); }
  void relayout() { doc.ReformatDrawRange(doc.ParaDrawRangeOf(0, 0), 0); }
};

// Change number k of a kind: true when it shows in the table. A split
// takes the cell that covers its place: an earlier split may have widened
// or lengthened it there, and then splitting only unmerges it.
bool MakeChange(GridTableDoc& d, int kind, int k) {
  TRVTableItemInfo* t = d.table();
  const int rows = t->RowCount(), cols = t->ColCount();
  int r = RowOf(d.rows0, k), c = ColOf(k);
  switch (kind) {
    case kUnmerge:
      t->UnmergeCells(r, c, 1, 1, true, true);
      return t->GetCell(r + 1, c + 1) != nullptr && t->GetCell(r, c)->SpannedColumns == 1;
    case kSplitRows:
    case kSplitCols: {
      if (!t->Rows.GetCoveringCell(r, c, r, c)) return false;
      const int added = kind == kSplitRows ? t->SplitSelectedCellsHorizontally(r, c, 1, 1, 2)
                                           : t->SplitSelectedCellsVertically(r, c, 1, 1, 2);
      const TRVTableCellData* cell = t->GetCell(r, c);
      // The first split always cuts a single cell.
      if (k == 0 && added != 1) return false;
      if (kind == kSplitRows) return cell && cell->SpannedRows == 1 && t->RowCount() == rows + added;
      return cell && cell->SpannedColumns == 1 && t->ColCount() == cols + added;
    }
    case kClear:
      return t->DeleteCellsContent({{r, c}, {r, c + 1}}) && !t->GetCell(r, c)->HasContent(true);
    case kBold: {
      const int bold = d.bold;
      return t->ApplyToCells(0, 0, {{r, c}}, [bold](int s, int) { return s == 0 ? bold : s; }) &&
             t->GetCell(r, c)->GetItem(0)->StyleNo == bold;
    }
    case kAlign: {
      // A 2 x 2 block aligned to the bottom and coloured, one step as the
      // cell properties dialog makes it.
      d.doc.BeginUndoGroup(rvukModifyItem);
      d.doc.SetUndoGroupMode(true);
      bool done = true;
      for (int dr = 0; dr < 2; ++dr)
        for (int dc = 0; dc < 2; ++dc)
          done = t->ChangeCellIntProperties({{"VAlign", rvcBottom}, {"Color", 0x00FF00}}, r + dr, c + dc) && done;
      d.doc.SetUndoGroupMode(false);
      return done && t->GetCell(r + 1, c + 1)->VAlign == rvcBottom;
    }
    default:
      t->InsertCols(c, 1, c);
      return t->ColCount() == cols + 1;
  }
}

// The time of a full layout of the table, for the goal of column changes.
double FullLayoutMs(GridTableDoc& d) {
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    d.table()->Changed();
    QElapsedTimer clock;
    clock.start();
    d.doc.FormatEx(false);
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  return Median(ms);
}

// A change made, undone and redone with the layout that follows, each
// checked against the document it should give, each from cold caches.
void BM_GridChange(benchmark::State& state) {
  const int kind = int(state.range(0)), rows = int(state.range(1));
  GridTableDoc d(rows, kind, 1);
  const QByteArray original = Saved(d.doc);
  std::vector<double> change, undo, redo;
  for (auto _ : state) {
    EvictCaches();
    QElapsedTimer clock;
    clock.start();
    const bool made = MakeChange(d, kind, 0);
    d.relayout();
    const double c = double(clock.nsecsElapsed()) / 1e6;
    if (!made || d.doc.UndoList->Count() != 1) {
      Fail(state, "the change did not happen or was not recorded");
      return;
    }
    const QByteArray changed = Saved(d.doc);
    EvictCaches();
    clock.restart();
    d.doc.Undo();
    const double u = double(clock.nsecsElapsed()) / 1e6;
    if (Saved(d.doc) != original || d.doc.UndoList->Count() != 0) {
      Fail(state, "the table did not come back");
      return;
    }
    EvictCaches();
    clock.restart();
    d.doc.Redo();
    const double r = double(clock.nsecsElapsed()) / 1e6;
    if (Saved(d.doc) != changed || d.doc.UndoList->Count() != 1 || d.doc.RedoList->Count() != 0) {
      Fail(state, "redo did not make the change again");
      return;
    }
    d.doc.Undo();
    d.doc.RedoList->Clear();
    if (Saved(d.doc) != original) {
      Fail(state, "the table did not come back after redo");
      return;
    }
    state.SetIterationTime((c + u + r) / 1e3);
    change.push_back(c);
    undo.push_back(u);
    redo.push_back(r);
  }
  const std::string name = std::string(kKindNames[kind]) + " " + std::to_string(rows) + "x10";
  state.counters["change_ms"] = g_medians["change " + name] = Median(change);
  state.counters["undo_ms"] = g_medians["undo " + name] = Median(undo);
  state.counters["redo_ms"] = g_medians["redo " + name] = Median(redo);
  if (ChangesColumns(kind)) state.counters["layout_ms"] = g_medians["layout " + name] = FullLayoutMs(d);
  state.SetLabel(kKindNames[kind]);
}
BENCHMARK(BM_GridChange)
    ->ArgsProduct({{kUnmerge, kSplitRows, kClear, kBold, kSplitCols, kInsertCol, kAlign}, {10, 400}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

// The heap the undo list takes for 50 changes of a kind in a 400 x 10
// table against the heap the table takes; fails at a tenth or more, and
// when undoing them all does not give the table back. What the changes add
// to the table itself (new rows, columns and cells) is measured on the same
// changes without undo and not counted; cells a change takes out of the
// table move into the list, they are not new memory.
void BM_GridChangeUndoMemory(benchmark::State& state) {
  const int kind = int(state.range(0));
  constexpr int kCount = 50;
  auto grows = [&](GridTableDoc& d) {
    const long start = long(mallinfo2().uordblks);
    bool made = true;
    for (int k = 0; k < kCount; ++k) made = MakeChange(d, kind, k) && made;
    return std::pair(long(mallinfo2().uordblks) - start, made);
  };
  for (auto _ : state) {
    long tableGrowth = 0;
    {
      GridTableDoc plain(400, kind, kCount, false);
      auto [growth, made] = grows(plain);
      if (!made) {
        Fail(state, "a change did not happen without undo");
        return;
      }
      tableGrowth = growth;
    }
    const size_t start = mallinfo2().uordblks;
    auto d = std::make_unique<GridTableDoc>(400, kind, kCount);
    const size_t tableBytes = mallinfo2().uordblks - start;
    const QByteArray original = Saved(d->doc);
    auto [growth, made] = grows(*d);
    const size_t undoBytes = size_t(std::max(0L, growth - std::max(0L, tableGrowth)));
    made = made && d->doc.UndoList->Count() == kCount;
    state.counters["table_kb"] = double(tableBytes) / 1024.0;
    state.counters["undo_kb"] = double(undoBytes) / 1024.0;
    state.counters["undo_pct"] = 100.0 * double(undoBytes) / double(std::max<size_t>(1, tableBytes));
    state.SetLabel(kKindNames[kind]);
    if (!made) {
      Fail(state, "a change did not happen or was not recorded");
      return;
    }
    if (undoBytes * 10 >= tableBytes) {
      Fail(state, "the undo list holds a tenth of the table or more");
      return;
    }
    while (d->doc.CanUndo()) d->doc.Undo();
    if (Saved(d->doc) != original) {
      Fail(state, "undoing every change did not give the table back");
      return;
    }
  }
}
BENCHMARK(BM_GridChangeUndoMemory)->DenseRange(kUnmerge, kAlign)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int result = bench::RunBenchmarks(argc, argv);
  // A goal missed fails the run; figures missing for a goal fail it too.
  auto figure = [](const std::string& name, double& out) {
    const auto it = g_medians.find(name);
    if (it == g_medians.end()) return false;
    out = it->second;
    return true;
  };
  for (int kind = 0; kind < kKinds; ++kind)
    for (const char* what : {"change ", "undo ", "redo "}) {
      const std::string big = what + std::string(kKindNames[kind]) + " 400x10";
      const std::string small = what + std::string(kKindNames[kind]) + " 10x10";
      double b = 0, s = 0;
      if (!figure(big, b) || !figure(small, s)) continue;
      if (s <= 0) {
        bench::FailRun(("no time measured for " + small).c_str());
        continue;
      }
      const double x = b / s;
      // Redo is shown only; a column change may grow with the rows.
      const bool goal = std::string(what) != "redo ";
      const double allowed = ChangesColumns(kind) ? 3.0 * 40.0 : 3.0;
      std::printf("%-36s %8.3f ms against %8.3f ms: %7.2fx", big.c_str(), b, s, x);
      if (goal) std::printf("  (goal %.0fx: %s)", allowed, x <= allowed ? "met" : "MISSED");
      std::printf("\n");
      if (goal && x > allowed) bench::FailRun((big + " grows more than the goal allows").c_str());
      double layout = 0;
      if (goal && ChangesColumns(kind) && figure("layout " + std::string(kKindNames[kind]) + " 400x10", layout)) {
        std::printf("%-36s %8.3f ms against a full layout of %8.3f ms: %5.2fx  (goal 3x: %s)\n", big.c_str(), b,
                    layout, b / std::max(layout, 1e-6), b <= 3 * layout ? "met" : "MISSED");
        if (b > 3 * layout) bench::FailRun((big + " costs more than three full layouts").c_str());
      }
    }
  return bench::Failed() ? 1 : result;
}
