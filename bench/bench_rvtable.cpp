// A 50 x 20 table: loading it from RVF and laying it out in a 600-pixel
// document; typing a character into one cell and laying out only that cell;
// painting the visible part; inserting a row in an editable document and
// undoing it, each with the layout that follows. Run with
// QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "richtext/CRVFData.h"
#include "richtext/RVERVData.h"
#include "richtext/RVStyle.h"
#include "richtext/RVTable.h"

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

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
