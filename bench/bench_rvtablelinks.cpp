// Tables of 10 x 10 and 400 x 10 cells with one hyperlink (in the second
// row): a key pressed in an open cell of a shown editor control until the
// cell's editor has painted again, and the undo of an inserted row and of a
// merge, each with the layout that follows. The hyperlink's
// place in the document's list is checked after every step; in the larger
// table each step may cost at most three times what it costs in the
// smaller one. Every check or goal that fails makes the program exit
// non-zero. Run with QT_QPA_PLATFORM=offscreen.
//
// The steps are functions of their own (PressKey, UndoStep) so that a
// profiler can count only them: valgrind --tool=callgrind
// --toggle-collect='*PressKey*' (or '*UndoStep*').

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "RVTableBench.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/CRVFData.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;

namespace {

using bench::EvictCaches;
using bench::Fail;
using bench::Median;
using bench::PaintWatch;
using bench::PressKeyUntilPainted;
using bench::Saved;

std::map<std::string, double> g_medians;

constexpr int kCols = 10;

// A hyperlink style added to the style sheet; its number.
int addLinkStyle(TRVStyle& style) {
  TFontInfo* link = style.TextStyles().Add();
  link->Jump = true;
  return style.TextStyles().Count() - 1;
}

// Fills a table of text cells, cell (1, 1) ending in a hyperlink.
void fillTable(TRVTableItemInfo& t, int linkStyle) {
  for (int r = 0; r < t.RowCount(); ++r)
    for (int c = 0; c < t.ColCount(); ++c) {
      TRVTableCellData* cell = t.GetCell(r, c);
      cell->Clear();
      cell->AddTextItem("r" + QByteArray::number(r) + " c" + QByteArray::number(c) + " cells", 0, 0);
    }
  t.GetCell(1, 1)->AddTextItem(" link", linkStyle, -1);
}

// The table's one hyperlink stands once in the document's list, numbered 0.
bool linkListed(TCustomRVFormattedData& doc, const TRVTableItemInfo& t) {
  doc.FindJumpAt(0, 0, false);  // brings the list up to date as the mouse does
  int found = 0;
  for (const TRVJumpInfo& j : doc.Jumps)
    if (j.RVData == t.GetCell(1, 1) && j.RVData->GetFirstJumpNo() + j.id == 0) ++found;
  return found == 1 && doc.Jumps.size() == 1;
}

// One key into the focused widget, the event loop run until it painted.
[[gnu::noinline]] bool PressKey(bool add, PaintWatch& watch) { return PressKeyUntilPainted(add, watch); }

[[gnu::noinline]] void UndoStep(TRVEditRVData& doc) { doc.Undo(); }

// A key pressed in cell (rows / 2, 4) of a shown editor control.
void BM_LinkedTableKey(benchmark::State& state) {
  const int rows = int(state.range(0));
  TRVStyle style;
  const int linkStyle = addLinkStyle(style);
  TRichTextEdit rt;
  rt.SetStyle(&style);
  rt.resize(640, 480);
  auto* t = new TRVTableItemInfo(rows, kCols, rt.RVData());
  fillTable(*t, linkStyle);
  rt.RVData()->AppendItem("", t);
  rt.show();
  rt.activateWindow();
  rt.setFocus();
  rt.Format();
  QCoreApplication::processEvents();
  t->EditCell(rows / 2, 4);
  TRVTableInplaceEdit* ed = t->CellEditor();
  QCoreApplication::processEvents();
  if (!ed || QApplication::focusWidget() != ed) return Fail(state, "the cell did not open with the focus");
  TRVEditRVData* cellDoc = ed->RVData();
  cellDoc->SetCaretAtItem(cellDoc->ItemCount() - 1, cellDoc->GetOffsAfterItem(cellDoc->ItemCount() - 1));
  PaintWatch watch;
  ed->viewport()->installEventFilter(&watch);
  const QByteArray before = cellDoc->GetItemTextRaw(0);
  std::vector<double> ms;
  bool add = true;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const bool painted = PressKey(add, watch);
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (t->CellEditor() != ed) return Fail(state, "the cell's editor closed");
    if (!painted) return Fail(state, "the cell's editor did not paint");
    if (cellDoc->GetItemTextRaw(0) != (add ? before + "a" : before))
      return Fail(state, add ? "the key did not type into the cell" : "Backspace did not take the key back");
    if (!linkListed(*rt.RVData(), *t)) return Fail(state, "the hyperlink left the document's list");
    state.SetIterationTime(elapsed / 1e3);
    ms.push_back(elapsed);
    add = !add;
  }
  state.counters["median_ms"] = g_medians["key " + std::to_string(rows) + "x10"] = Median(ms);
}
BENCHMARK(BM_LinkedTableKey)->Arg(10)->Arg(400)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

enum UndoKind { kInsertRow, kMerge, kKinds };
const char* const kKindNames[kKinds] = {"inserted row", "merge"};

// A change of each kind below the link, laid out, then undone (timed).
void BM_LinkedTableUndo(benchmark::State& state) {
  const int kind = int(state.range(0)), rows = int(state.range(1));
  TRVStyle style;
  const int linkStyle = addLinkStyle(style);
  TRVEditRVData doc;
  doc.SetRVStyle(&style);
  doc.AreaWidth = 610;
  auto* t = new TRVTableItemInfo(rows, kCols, &doc);
  fillTable(*t, linkStyle);
  doc.AppendItem("", t);
  doc.FormatEx(false);
  const QByteArray original = Saved(doc);
  if (!linkListed(doc, *t)) return Fail(state, "the hyperlink is not listed");
  const int r = rows / 2;
  std::vector<double> ms;
  for (auto _ : state) {
    bool made = false;
    switch (kind) {
      case kInsertRow:
        t->InsertRows(r, 1, r);
        made = t->RowCount() == rows + 1;
        break;
      default: made = t->MergeCells(r, 3, 2, 2); break;
    }
    doc.ReformatDrawRange(doc.ParaDrawRangeOf(0, 0), 0);
    if (!made || doc.UndoList->Count() != 1) return Fail(state, "the change did not happen or was not recorded");
    EvictCaches();
    QElapsedTimer clock;
    clock.start();
    UndoStep(doc);
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (Saved(doc) != original) return Fail(state, "the table did not come back");
    if (!linkListed(doc, *t)) return Fail(state, "the hyperlink left the document's list");
    doc.RedoList->Clear();
    state.SetIterationTime(elapsed / 1e3);
    ms.push_back(elapsed);
  }
  state.SetLabel(kKindNames[kind]);
  state.counters["median_ms"] = g_medians["undo " + std::string(kKindNames[kind]) + " " + std::to_string(rows) + "x10"] =
      Median(ms);
}
BENCHMARK(BM_LinkedTableUndo)
    ->ArgsProduct({{kInsertRow, kMerge}, {10, 400}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int result = bench::RunBenchmarks(argc, argv);
  auto ratio = [](const std::string& what) {
    const auto b = g_medians.find(what + " 400x10"), s = g_medians.find(what + " 10x10");
    if (b == g_medians.end() || s == g_medians.end()) return;
    if (s->second <= 0) return bench::FailRun(("no time measured for " + what).c_str());
    const double x = b->second / s->second;
    std::printf("%-30s 400x10 %8.3f ms against 10x10 %8.3f ms: %6.2fx (goal 3x: %s)\n", what.c_str(), b->second,
                s->second, x, x <= 3 ? "met" : "MISSED");
    if (x > 3) bench::FailRun((what + " in the larger table grows more than the goal allows").c_str());
  };
  ratio("key");
  for (const char* kind : kKindNames) ratio(std::string("undo ") + kind);
  return bench::Failed() ? 1 : result;
}
