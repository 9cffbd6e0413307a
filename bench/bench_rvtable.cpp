// A 50 x 20 table: loading it from RVF and laying it out in a 600-pixel
// document; typing a character into one cell and laying out only that cell;
// painting the visible part; inserting a row in an editable document and
// undoing it, each with the layout that follows; a key pressed in an open
// cell of a shown editor control until the control has painted again. A
// 400 x 10 table: one cell's colour changed and that change undone, and
// the memory the undo list holds for 50 such changes against the table's
// own. Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "richtext/document/CRVFData.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;

namespace {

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

void BM_TableLoadAndLayout(benchmark::State& state) {
  TableDoc d;
  for (auto _ : state) {
    TCustomRVFormattedData doc;
    doc.SetRVStyle(&d.style);
    doc.AreaWidth = 610;
    if (!doc.LoadRVF(d.rvf)) state.SkipWithError("load failed");
    doc.Format();
    benchmark::DoNotOptimize(doc.DocumentHeight);
  }
}
BENCHMARK(BM_TableLoadAndLayout)->Unit(benchmark::kMillisecond);

void BM_TableKeystrokeInCell(benchmark::State& state) {
  TableDoc d;
  d.doc.Format();
  auto* t = static_cast<TRVTableItemInfo*>(d.doc.GetItem(0));
  TRVTableCellData* cell = t->GetCell(25, 10);
  const QByteArray base = cell->GetItemTextRaw(0);
  bool longer = false;
  for (auto _ : state) {
    // A short word typed and taken back: the cell's longest word stays.
    longer = !longer;
    cell->SetItemTextRaw(0, longer ? base + " a" : base);
    if (!t->ReformatCell(25, 10)) state.SkipWithError("full layout needed");
    benchmark::DoNotOptimize(t->GetHeight());
  }
}
BENCHMARK(BM_TableKeystrokeInCell)->Unit(benchmark::kMicrosecond);

// Notes the paint events of a widget.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// A shown, focused editor control holding the 50 x 20 table, with the cell
// (3, 10) open. Each run presses one key in the cell's editor ('a' and
// Backspace in turn) and lets the event loop run until the cell's editor has
// painted its caret again. Reported: the median and the 95th percentile.
void BM_TableKeystrokeInCellEditor(benchmark::State& state) {
  TRVStyle style;
  TRichTextEdit rt;
  rt.SetStyle(&style);
  rt.resize(640, 480);
  auto* t = new TRVTableItemInfo(50, 20, rt.RVData());
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 20; ++c) {
      TRVTableCellData* cell = t->GetCell(r, c);
      cell->Clear();
      cell->AddTextItem("r" + QByteArray::number(r) + " c" + QByteArray::number(c) + " cells", 0, 0);
    }
  rt.RVData()->AppendItem("", t);
  rt.show();
  rt.activateWindow();
  rt.setFocus();
  rt.Format();
  QCoreApplication::processEvents();
  t->EditCell(3, 10);
  TRVTableInplaceEdit* ed = t->CellEditor();
  QCoreApplication::processEvents();
  if (!ed || QApplication::focusWidget() != ed) {
    state.SkipWithError("the cell did not open with the focus");
    return;
  }
  PaintWatch watch;
  ed->viewport()->installEventFilter(&watch);
  std::vector<double> ms;
  const QByteArray before = ed->RVData()->GetItemTextRaw(0);
  bool typed = false;
  bool add = true;
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, add ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                    add ? QStringLiteral("a") : QString());
    QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, press.text());
    watch.painted = false;
    QElapsedTimer clock;
    clock.start();
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    for (int i = 0; i < 100 && !watch.painted; ++i) QCoreApplication::processEvents();
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (!watch.painted) {
      state.SkipWithError("the cell's editor did not paint");
      return;
    }
    if (add) typed = typed || ed->RVData()->GetItemTextRaw(0) != before;
    state.SetIterationTime(elapsed / 1e3);
    ms.push_back(elapsed);
    add = !add;
  }
  if (t->CellEditor() != ed) state.SkipWithError("the cell's editor closed");
  else if (!typed || ed->RVData()->GetItemTextRaw(0) != before) state.SkipWithError("the keys did not edit the cell");
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  }
}
BENCHMARK(BM_TableKeystrokeInCellEditor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_TablePaintScreen(benchmark::State& state) {
  TableDoc d;
  d.doc.Format();
  QImage img(610, 400, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&img);
    d.doc.PaintTo(p, 0, 0, QRect(0, 0, 610, 400));
  }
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
  for (auto _ : state) {
    d.insertRow();
    state.PauseTiming();
    d.doc.Undo();
    state.ResumeTiming();
  }
  if (d.table()->RowCount() != 50) state.SkipWithError("undo left rows behind");
}
BENCHMARK(BM_TableInsertRow)->Unit(benchmark::kMillisecond);

void BM_TableInsertRowUndo(benchmark::State& state) {
  EditTableDoc d;
  for (auto _ : state) {
    state.PauseTiming();
    d.insertRow();
    state.ResumeTiming();
    d.doc.Undo();
  }
  if (d.table()->RowCount() != 50) state.SkipWithError("undo left rows behind");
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
  if (!changed) state.SkipWithError("the cell's colour did not change and come back");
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
  if (!changed) state.SkipWithError("the cell's colour did not change and come back");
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
    if (!changed) state.SkipWithError("the 50 colours were not all set and recorded");
    else if (undoBytes * 10 >= tableBytes) state.SkipWithError("the undo list holds a tenth of the table or more");
  }
}
BENCHMARK(BM_TableUndoMemory400x10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
