// A 50 x 20 table: loading it from RVF and laying it out in a 600-pixel
// document; painting the visible part; inserting a row in an editable
// document and undoing it, each with the layout that follows; a key pressed
// in an open cell of a shown editor control until the control has painted
// again. A key pressed in an open cell of 50 x 5, 200 x 5 and 800 x 5
// tables. In 10 x 10 and 400 x 10 tables: a cell's paragraph style, a
// merge, an inserted row, a deleted column and a cell colour, each made,
// undone and redone with the layout that follows (each from cold caches):
// the change and its undo
// in the larger table may cost at most three times those in the smaller;
// so may Ctrl+C of two by two selected cells;
// and the memory the undo list holds for 50 such changes (9 deleted
// columns) against the table's own, below a tenth; so must what nine
// columns deleted one at a time, each laid out, add to the heap. Every check or goal
// that fails makes the program exit non-zero. Run with
// QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "RVTableBench.h"
#include "richtext/document/CRVFData.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;

namespace {

using bench::EvictCaches;
using bench::Fail;
using bench::Median;
using bench::PaintWatch;
using bench::PressKeyUntilPainted;
using bench::Saved;

// Medians by name, for the ratios printed at the end.
std::map<std::string, double> g_medians;

struct TableDoc {
  TRVStyle style;
  TCustomRVFormattedData doc;
  QByteArray rvf;
  TableDoc() {
    doc.SetRVStyle(&style);
    doc.AreaWidth = 610;
    auto* t = new TRVTableItemInfo(50, 20, &doc);
    for (int r = 0; r < 50; ++r)
      for (int c = 0; c < 20; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem("r" + QByteArray::number(r) + " c" + QByteArray::number(c) + " cells", 0, 0);
      }
    doc.AppendItem("", t);
    doc.SaveRVF(rvf);
  }
};

// The 50 x 20 table laid out in doc: one item, every row below the one
// before it, the document as tall as the rows.
bool laidOutTable(TCustomRVFormattedData& doc) {
  if (doc.ItemCount() != 1 || doc.DrawItems.Count() < 1) return false;
  auto* t = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(0));
  if (!t || t->RowCount() != 50 || t->ColCount() != 20) return false;
  return doc.DocumentHeight >= 50 * 10;
}

void BM_TableLoadAndLayout(benchmark::State& state) {
  TableDoc d;
  int height = -1;
  bool whole = true;
  for (auto _ : state) {
    TCustomRVFormattedData doc;
    doc.SetRVStyle(&d.style);
    doc.AreaWidth = 610;
    if (!doc.LoadRVF(d.rvf)) return Fail(state, "load failed");
    doc.Format();
    benchmark::DoNotOptimize(doc.DocumentHeight);
    state.PauseTiming();
    whole = whole && laidOutTable(doc) && (height < 0 || doc.DocumentHeight == height);
    height = doc.DocumentHeight;
    state.ResumeTiming();
  }
  if (!whole) Fail(state, "the table was not laid out whole, or each time alike");
}
BENCHMARK(BM_TableLoadAndLayout)->Unit(benchmark::kMillisecond);


// A shown, focused editor control holding a table of rows x cols cells of
// text, laid out, with the cell (openRow, openCol) open and focused. ok is
// false (the case failed) when the cell did not open with the focus.
struct ShownTableEditor {
  TRVStyle style;
  TRichTextEdit rt;
  TRVTableItemInfo* table = nullptr;
  TRVTableInplaceEdit* editor = nullptr;
  bool ok = false;
  ShownTableEditor(benchmark::State& state, int rows, int cols, int openRow, int openCol,
                   const std::function<QByteArray(int, int)>& text) {
    rt.SetStyle(&style);
    rt.resize(640, 480);
    table = new TRVTableItemInfo(rows, cols, rt.RVData());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        TRVTableCellData* cell = table->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem(text(r, c), 0, 0);
      }
    rt.RVData()->AppendItem("", table);
    rt.show();
    rt.activateWindow();
    rt.setFocus();
    rt.Format();
    QCoreApplication::processEvents();
    table->EditCell(openRow, openCol);
    editor = table->CellEditor();
    QCoreApplication::processEvents();
    ok = editor && QApplication::focusWidget() == editor;
    if (!ok) Fail(state, "the cell did not open with the focus");
  }
};

// A shown, focused editor control holding the 50 x 20 table, with the cell
// (3, 10) open. Each run presses one key in the cell's editor ('a' and
// Backspace in turn) and lets the event loop run until the cell's editor has
// painted its caret again. Reported: the median and the 95th percentile.
void BM_TableKeystrokeInCellEditor(benchmark::State& state) {
  ShownTableEditor shown(state, 50, 20, 3, 10, [](int r, int c) {
    return "r" + QByteArray::number(r) + " c" + QByteArray::number(c) + " cells";
  });
  if (!shown.ok) return;
  TRVTableItemInfo* t = shown.table;
  TRVTableInplaceEdit* ed = shown.editor;
  PaintWatch watch;
  ed->viewport()->installEventFilter(&watch);
  std::vector<double> ms;
  const QByteArray before = ed->RVData()->GetItemTextRaw(0);
  bool typed = false;
  bool add = true;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    PressKeyUntilPainted(add, watch);
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (!watch.painted) {
      Fail(state, "the cell's editor did not paint");
      return;
    }
    if (add) typed = typed || ed->RVData()->GetItemTextRaw(0) != before;
    state.SetIterationTime(elapsed / 1e3);
    ms.push_back(elapsed);
    add = !add;
  }
  if (t->CellEditor() != ed) Fail(state, "the cell's editor closed");
  else if (!typed || ed->RVData()->GetItemTextRaw(0) != before) Fail(state, "the keys did not edit the cell");
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  }
}
BENCHMARK(BM_TableKeystrokeInCellEditor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// Dark pixels in a band of rows of a painted picture, every other pixel.
int inkIn(const QImage& img, int top, int bottom) {
  int ink = 0;
  for (int y = top; y < bottom; y += 2)
    for (int x = 0; x < img.width(); x += 2) ink += qGray(img.pixel(x, y)) < 128;
  return ink;
}

// The visible part of the table painted: text and grid in the top and the
// bottom half of the screen alike.
bool paintedScreen(const QImage& img) {
  return inkIn(img, 0, img.height() / 2) > 300 && inkIn(img, img.height() / 2, img.height()) > 300;
}

void BM_TablePaintScreen(benchmark::State& state) {
  TableDoc d;
  d.doc.Format();
  if (!laidOutTable(d.doc) || d.doc.DocumentHeight < 400) return Fail(state, "the table was not laid out");
  QImage img(610, 400, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (auto _ : state) {
    QPainter p(&img);
    d.doc.PaintTo(p, 0, 0, QRect(0, 0, 610, 400));
  }
  if (!paintedScreen(img)) return Fail(state, "the screen shows no table");
  // One paint alone, on a blank picture, paints it too.
  QImage once(610, 400, QImage::Format_RGB32);
  once.fill(Qt::white);
  {
    QPainter p(&once);
    d.doc.PaintTo(p, 0, 0, QRect(0, 0, 610, 400));
  }
  if (!paintedScreen(once)) Fail(state, "one paint shows no table");
}
BENCHMARK(BM_TablePaintScreen)->Unit(benchmark::kMillisecond);

// The table in an editable document, laid out.
struct EditTableDoc {
  TableDoc source;
  TRVEditRVData doc;
  EditTableDoc() {
    doc.SetRVStyle(&source.style);
    doc.AreaWidth = 610;
    doc.LoadRVF(source.rvf);
    doc.FormatEx(false);
  }
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(doc.GetItem(0)); }
  void insertRow() {
    table()->InsertRows(25, 1, 25);
    doc.ReformatDrawRange(doc.ParaDrawRangeOf(0, 0), 0);
  }
};

void BM_TableInsertRow(benchmark::State& state) {
  EditTableDoc d;
  bool inserted = true;
  for (auto _ : state) {
    d.insertRow();
    state.PauseTiming();
    inserted = inserted && d.table()->RowCount() == 51;
    d.doc.Undo();
    state.ResumeTiming();
  }
  if (!inserted) Fail(state, "no row was inserted");
  else if (d.table()->RowCount() != 50) Fail(state, "undo left rows behind");
}
BENCHMARK(BM_TableInsertRow)->Unit(benchmark::kMillisecond);

void BM_TableInsertRowUndo(benchmark::State& state) {
  EditTableDoc d;
  bool inserted = true, undone = true;
  for (auto _ : state) {
    state.PauseTiming();
    d.insertRow();
    inserted = inserted && d.table()->RowCount() == 51;
    state.ResumeTiming();
    d.doc.Undo();
    state.PauseTiming();
    undone = undone && d.table()->RowCount() == 50;
    state.ResumeTiming();
  }
  if (!inserted) Fail(state, "no row was inserted");
  else if (!undone) Fail(state, "undo left rows behind");
}
BENCHMARK(BM_TableInsertRowUndo)->Unit(benchmark::kMillisecond);

// A 400 x 10 table in an editable document, laid out.
struct TallTableDoc {
  TRVStyle style;
  TRVEditRVData doc;
  TallTableDoc() {
    doc.SetRVStyle(&style);
    doc.AreaWidth = 610;
    auto* t = new TRVTableItemInfo(400, 10, &doc);
    for (int r = 0; r < 400; ++r)
      for (int c = 0; c < 10; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem("r" + QByteArray::number(r) + " c" + QByteArray::number(c) + " cells", 0, 0);
      }
    doc.AppendItem("", t);
    doc.FormatEx(false);
  }
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(doc.GetItem(0)); }
  TColor colour(int r, int c) {
    qint32 v = 0;
    table()->GetCellIntProperty("Color", v, r, c);
    return TColor(v);
  }
};

void BM_TableCellColour400x10(benchmark::State& state) {
  TallTableDoc d;
  bool changed = true;
  for (auto _ : state) {
    d.table()->ChangeCellIntProperty("Color", 0x00FF00, 200, 5);
    state.PauseTiming();
    changed = changed && d.colour(200, 5) == 0x00FF00;
    d.doc.Undo();
    changed = changed && d.colour(200, 5) == clNone;
    state.ResumeTiming();
  }
  if (!changed) Fail(state, "the cell's colour did not change and come back");
}
BENCHMARK(BM_TableCellColour400x10)->Unit(benchmark::kMillisecond);

void BM_TableCellColourUndo400x10(benchmark::State& state) {
  TallTableDoc d;
  bool changed = true;
  for (auto _ : state) {
    state.PauseTiming();
    d.table()->ChangeCellIntProperty("Color", 0x00FF00, 200, 5);
    changed = changed && d.colour(200, 5) == 0x00FF00;
    state.ResumeTiming();
    d.doc.Undo();
    state.PauseTiming();
    changed = changed && d.colour(200, 5) == clNone;
    state.ResumeTiming();
  }
  if (!changed) Fail(state, "the cell's colour did not change and come back");
}
BENCHMARK(BM_TableCellColourUndo400x10)->Unit(benchmark::kMillisecond);

// The heap the undo list takes for 50 cell colours against the heap the
// table takes; fails above a tenth.
void BM_TableUndoMemory400x10(benchmark::State& state) {
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    auto d = std::make_unique<TallTableDoc>();
    const size_t tableBytes = mallinfo2().uordblks - before;
    const size_t listBefore = mallinfo2().uordblks;
    for (int k = 0; k < 50; ++k) d->table()->ChangeCellIntProperty("Color", 0x000100 * (k + 1), k * 8, k % 10);
    const size_t undoBytes = mallinfo2().uordblks - listBefore;
    bool changed = d->doc.UndoList->Count() == 50;
    for (int k = 0; k < 50; ++k) changed = changed && d->colour(k * 8, k % 10) == TColor(0x000100 * (k + 1));
    state.counters["table_kb"] = double(tableBytes) / 1024.0;
    state.counters["undo_kb"] = double(undoBytes) / 1024.0;
    state.counters["undo_pct"] = 100.0 * double(undoBytes) / double(std::max<size_t>(1, tableBytes));
    if (!changed) Fail(state, "the 50 colours were not all set and recorded");
    else if (undoBytes * 10 >= tableBytes) Fail(state, "the undo list holds a tenth of the table or more");
  }
}
BENCHMARK(BM_TableUndoMemory400x10)->Unit(benchmark::kMillisecond)->Iterations(3);

// A shown, focused editor control holding a table of rows x 5 cells with the
// cell (3, 2) open. Each run presses one key in the cell's editor through
// the control's focus ('a' and Backspace in turn) and lets the event loop
// run until the cell's editor has painted. Reported: the median.
void BM_TableKeystrokeInCell(benchmark::State& state) {
  const int rows = int(state.range(0));
  ShownTableEditor shown(state, rows, 5, 3, 2, [](int r, int c) {
    return "row " + QByteArray::number(r) + " column " + QByteArray::number(c);
  });
  if (!shown.ok) return;
  TRVTableItemInfo* t = shown.table;
  TRVTableInplaceEdit* ed = shown.editor;
  // The caret at the end of the cell's text.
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
    PressKeyUntilPainted(add, watch);
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (t->CellEditor() != ed) {
      Fail(state, "the cell's editor closed");
      return;
    }
    if (cellDoc->GetItemTextRaw(0) != (add ? before + "a" : before)) {
      Fail(state, add ? "the key did not type into the cell" : "Backspace did not take the key back");
      return;
    }
    if (!watch.painted) {
      Fail(state, "the cell's editor did not paint");
      return;
    }
    state.SetIterationTime(elapsed / 1e3);
    ms.push_back(elapsed);
    add = !add;
  }
  const double median = Median(ms);
  state.counters["median_ms"] = median;
  g_medians["key " + std::to_string(rows) + "x5"] = median;
}
BENCHMARK(BM_TableKeystrokeInCell)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// A table of rows x 10 cells of text in an editable document, laid out,
// with a centred paragraph style spaced above and below (a taller row), and
// one that indents (a wider column, so every column's width changes).
struct ChangeTableDoc {
  TRVStyle style;
  TRVEditRVData doc;
  int spaced = 0, indented = 0;
  explicit ChangeTableDoc(int rows, bool undo = true) {
    TParaInfo* p = style.ParaStyles().Add();
    p->Alignment = rvaCenter;
    p->SpaceBefore = 6;
    p->SpaceAfter = 6;
    spaced = style.ParaStyles().Count() - 1;
    p = style.ParaStyles().Add();
    p->LeftIndent = 20;
    indented = style.ParaStyles().Count() - 1;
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
    doc.AppendItem("", t);
    doc.FormatEx(false);
  }
  TRVTableItemInfo* table() { return static_cast<TRVTableItemInfo*>(doc.GetItem(0)); }
  // The layout the editor does after a table command.
  void relayout() { doc.ReformatDrawRange(doc.ParaDrawRangeOf(0, 0), 0); }
};

enum ChangeKind { kParaStyle, kMerge, kInsertRow, kDeleteCol, kColour, kIndent, kKinds };
const char* const kKindNames[kKinds] = {"paragraph style", "merge", "inserted row", "deleted column",
                                        "cell colour", "indenting paragraph style"};

// Change number k of a kind: true when it shows in the table.
bool MakeChange(ChangeTableDoc& d, int kind, int k) {
  TRVTableItemInfo* t = d.table();
  const int rows = t->RowCount();
  const int r = (k * 8 + rows / 2) % (rows - 1), c = k % 9;
  switch (kind) {
    case kParaStyle:
    case kIndent: {
      const int para = kind == kParaStyle ? d.spaced : d.indented;
      return t->ApplyToCells(1, para, {{r, c}}) && t->GetCell(r, c)->GetItemPara(0) == para;
    }
    case kMerge:
      return t->MergeCells(r, c, 2, 2) && t->GetCell(r, c)->SpannedColumns == 2 &&
             t->GetCell(r, c)->SpannedRows == 2 && !t->GetCell(r + 1, c + 1);
    case kInsertRow:
      t->InsertRows(r, 1, r);
      return t->RowCount() == rows + 1;
    case kDeleteCol: {
      const int cols = t->ColCount();
      return t->DeleteCols(k % (cols - 1), 1, false) && t->ColCount() == cols - 1;
    }
    default: {
      const TColor colour = TColor(0x000100 * (k + 1));
      return t->ChangeCellIntProperty("Color", colour, r, c) && t->GetCell(r, c)->Color == colour;
    }
  }
}

// Each kind of change made and undone in a table of the given rows: the
// time of each with the layout that follows, each from cold caches.
void BM_TableChange(benchmark::State& state) {
  const int kind = int(state.range(0)), rows = int(state.range(1));
  ChangeTableDoc d(rows);
  QByteArray original;
  d.doc.SaveRVF(original);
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
    if (Saved(d.doc) != changed) {
      Fail(state, "redo did not make the change again");
      return;
    }
    if (d.doc.RedoList->Count() != 0 || d.doc.UndoList->Count() != 1) {
      Fail(state, "redo did not move the change back to the undo list");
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
  state.SetLabel(kKindNames[kind]);
}
BENCHMARK(BM_TableChange)
    ->ArgsProduct({{kParaStyle, kMerge, kInsertRow, kDeleteCol, kColour, kIndent}, {10, 400}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(50);

// The heap the undo list takes for 50 changes of a kind (9 deleted
// columns) in a 400 x 10 table against the heap the table takes; fails at a
// tenth or more, and when undoing them all does not give the table back.
// What the changes add to the table itself (inserted rows) is measured on
// the same changes without undo and not counted; cells that a change takes
// out of the table move into the list, they are not new memory.
void BM_TableChangeUndoMemory(benchmark::State& state) {
  const int kind = int(state.range(0));
  const int count = kind == kDeleteCol ? 9 : 50;
  auto grows = [&](ChangeTableDoc& d) {
    const long start = long(mallinfo2().uordblks);
    bool made = true;
    for (int k = 0; k < count; ++k) made = MakeChange(d, kind, k) && made;
    return std::pair(long(mallinfo2().uordblks) - start, made);
  };
  for (auto _ : state) {
    long tableGrowth = 0;
    {
      ChangeTableDoc plain(400, false);
      tableGrowth = grows(plain).first;
    }
    const size_t start = mallinfo2().uordblks;
    auto d = std::make_unique<ChangeTableDoc>(400);
    const size_t tableBytes = mallinfo2().uordblks - start;
    QByteArray original;
    d->doc.SaveRVF(original);
    auto [growth, made] = grows(*d);
    const size_t undoBytes = size_t(std::max(0L, growth - std::max(0L, tableGrowth)));
    made = made && d->doc.UndoList->Count() == count;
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
    QByteArray back;
    d->doc.SaveRVF(back);
    if (back != original) {
      Fail(state, "undoing every change did not give the table back");
      return;
    }
  }
}
BENCHMARK(BM_TableChangeUndoMemory)->DenseRange(kParaStyle, kIndent)->Unit(benchmark::kMillisecond)->Iterations(1);

// Nine of the ten columns of a 400 x 10 table deleted one at a time as the
// table commands delete them (merged cells shrinking), the document laid out
// after each. One cell's colour is set before, so that whatever a first
// change makes lazily exists already. What the heap grows by across the
// deletes, the cells they move into the undo list being no new memory, is
// held against the heap the table took to build and lay out; fails at a
// tenth or more, and when undoing the deletes does not give the table back.
void BM_TableDeleteColumnsMemory(benchmark::State& state) {
  for (auto _ : state) {
    TRVStyle style;
    const size_t start = mallinfo2().uordblks;
    auto doc = std::make_unique<TRVEditRVData>();
    doc->SetRVStyle(&style);
    doc->AreaWidth = 610;
    auto* t = new TRVTableItemInfo(400, 10, doc.get());
    for (int r = 0; r < 400; ++r)
      for (int c = 0; c < 10; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem("some cell text " + QByteArray::number(r * 10 + c), 0, 0);
      }
    doc->AppendItem("", t);
    doc->Format();
    const size_t tableBytes = mallinfo2().uordblks - start;
    bool made = t->ChangeCellIntProperty("Color", 0x00FFFF, 0, 0);
    doc->Format();
    const QByteArray original = Saved(*doc);
    const long before = long(mallinfo2().uordblks);
    for (int k = 0; k < 9; ++k) {
      made = t->DeleteCols(0, 1, true) && made;
      doc->Format();
    }
    const long growth = long(mallinfo2().uordblks) - before;
    made = made && t->ColCount() == 1 && t->RowCount() == 400 && doc->UndoList->Count() == 10;
    state.counters["table_kb"] = double(tableBytes) / 1024.0;
    state.counters["growth_kb"] = double(growth) / 1024.0;
    state.counters["growth_pct"] = 100.0 * double(growth) / double(std::max<size_t>(1, tableBytes));
    if (!made) {
      Fail(state, "a column was not deleted or the delete was not recorded");
      return;
    }
    if (growth * 10 >= long(tableBytes)) {
      Fail(state, "the deletes grow the heap by a tenth of the table or more");
      return;
    }
    for (int k = 0; k < 9; ++k) doc->Undo();
    doc->Format();
    if (Saved(*doc) != original) {
      Fail(state, "undoing the deletes did not give the table back");
      return;
    }
  }
}
BENCHMARK(BM_TableDeleteColumnsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Two by two cells selected in a table of the given rows and copied as
// Ctrl+C copies them: the selection as RVF and as text. The copy holds the
// selected cells and no others.
void BM_TableCopyCells(benchmark::State& state) {
  const int rows = int(state.range(0));
  ChangeTableDoc d(rows);
  TRVTableItemInfo* t = d.table();
  t->Select(rows / 2, 4, 1, 1);
  std::vector<double> times;
  for (auto _ : state) {
    EvictCaches();
    QElapsedTimer clock;
    clock.start();
    QByteArray rvf;
    const bool saved = d.doc.SaveRVFSelection(rvf);
    const QString text = d.doc.GetSelText();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1e3);
    times.push_back(ms);
    TCustomRVData back;
    back.SetRVStyle(&d.style);
    const auto* copy = saved && back.LoadRVF(rvf) && back.ItemCount() == 1
                           ? dynamic_cast<const TRVTableItemInfo*>(back.GetItem(0))
                           : nullptr;
    if (!copy || copy->RowCount() != 2 || copy->ColCount() != 2) {
      Fail(state, "the copy is not the two by two selected cells");
      return;
    }
    const QString first = "r" + QString::number(rows / 2) + " c4 cells";
    const QString last = "r" + QString::number(rows / 2 + 1) + " c5 cells";
    if (!text.contains(first) || !text.contains(last) || text.contains(QStringLiteral(" c3 ")) ||
        text.contains(QStringLiteral(" c6 "))) {
      Fail(state, "the copied text is not the selected cells'");
      return;
    }
  }
  state.counters["copy_ms"] = g_medians["copy 2x2 of " + std::to_string(rows) + "x10"] = Median(times);
}
BENCHMARK(BM_TableCopyCells)->Arg(10)->Arg(400)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int result = bench::RunBenchmarks(argc, argv);
  // How the costs grow with the table; a goal missed fails the run.
  auto ratio = [](const std::string& big, const std::string& small, double goal) {
    const auto b = g_medians.find(big), s = g_medians.find(small);
    if (b == g_medians.end() || s == g_medians.end()) return;
    if (s->second <= 0) {
      bench::FailRun(("no time measured for " + small).c_str());
      return;
    }
    const double x = b->second / s->second;
    std::printf("%-40s %8.3f ms against %8.3f ms: %6.2fx", big.c_str(), b->second, s->second, x);
    if (goal > 0) std::printf("  (goal %.0fx: %s)", goal, x <= goal ? "met" : "MISSED");
    std::printf("\n");
    if (goal > 0 && x > goal) bench::FailRun((big + " grows more than the goal allows").c_str());
  };
  ratio("key 200x5", "key 50x5", 0);
  ratio("key 800x5", "key 50x5", 0);
  // A change of a 400-row table and its undo cost at most three times the
  // same in a 10-row one; redo and the indenting style (every column
  // changes its width) are shown only.
  for (int kind = 0; kind < kKinds; ++kind)
    for (const char* what : {"change ", "undo ", "redo "}) {
      const bool goal = kind != kIndent && std::string(what) != "redo ";
      ratio(what + std::string(kKindNames[kind]) + " 400x10", what + std::string(kKindNames[kind]) + " 10x10",
            goal ? 3.0 : 0.0);
    }
  // Copying a few cells costs what was selected, not the table.
  ratio("copy 2x2 of 400x10", "copy 2x2 of 10x10", 3.0);
  return bench::Failed() ? 1 : result;
}
