// Editing a 50-page document (about 1,500 paragraphs, 150,000 characters,
// 600 pixels wide) at the document level: a keystroke with its re-layout
// and caret placement, the Down arrow, pasting 1 MB of text and its Undo,
// and select all + delete. Each is measured 200 times (median and 95th
// percentile). Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <vector>

#include "BenchDocs.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

struct EditBenchDoc {
  TRVStyle style;
  TRVEditRVData doc;
  EditBenchDoc() {
    bench::PlainAndBoldStyles(style);
    doc.SetRVStyle(&style);
    doc.AreaWidth = 600 + doc.LeftMargin + doc.RightMargin;
    bench::AddFiftyPages(doc);
    doc.FormatEx(false);
  }
};

EditBenchDoc& benchDoc() {
  static EditBenchDoc d;
  return d;
}

void addStats(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)->ComputeStatistics("p95", bench::p95)->Unit(
      benchmark::kMillisecond);
}

void BM_Keystroke(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  d.doc.SetSelectionBounds(1500, 20, 1500, 20);  // the middle of the document
  for (auto _ : state) d.doc.KeyTyped(QStringLiteral("x"));
  while (d.doc.CanUndo()) d.doc.Undo();
}
BENCHMARK(BM_Keystroke)->Apply(addStats);

void BM_DownArrow(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  for (auto _ : state) {
    if (d.doc.MoveCaretDown(false)) {
      state.PauseTiming();
      d.doc.MoveCaretHome(true);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_DownArrow)->Apply(addStats);

void BM_Paste1MB(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  static const QString text = bench::MegabyteOfText();
  for (auto _ : state) {
    d.doc.SetSelectionBounds(1500, 20, 1500, 20);
    d.doc.BeginUndoGroup(rvukInsert);
    d.doc.InsertTextAtCaretW(text, false);
    d.doc.Change();
    state.PauseTiming();
    d.doc.Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Paste1MB)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->ComputeStatistics("p95", bench::p95)->Unit(benchmark::kMillisecond);

// Text with no line break (one paragraph of words, as from a text file)
// pasted into an empty document 424 pixels wide: the time per character
// stays the same from 100,000 to 400,000 characters.
void BM_PasteOneLongParagraph(benchmark::State& state) {
  TRVStyle style;
  bench::PlainAndBoldStyles(style);
  TRVEditRVData doc;
  doc.SetRVStyle(&style);
  doc.AreaWidth = 424 + doc.LeftMargin + doc.RightMargin;
  doc.AddTextItem(QByteArray(), 0, 0);
  doc.FormatEx(false);
  const int n = int(state.range(0));
  QString text(n, QLatin1Char('x'));
  for (int i = 0; i < n; ++i) text[i] = i % 7 == 6 ? QLatin1Char(' ') : QLatin1Char(char('a' + (i * 7) % 26));
  for (auto _ : state) {
    doc.SetSelectionBounds(0, 1, 0, 1);
    doc.BeginUndoGroup(rvukInsert);
    doc.InsertTextAtCaretW(text, false);
    doc.Change();
    state.PauseTiming();
    doc.Undo();
    state.ResumeTiming();
  }
  state.counters["time_per_char"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PasteOneLongParagraph)->Arg(100000)->Arg(200000)->Arg(400000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_UndoPaste1MB(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  static const QString text = bench::MegabyteOfText();
  for (auto _ : state) {
    state.PauseTiming();
    d.doc.SetSelectionBounds(1500, 20, 1500, 20);
    d.doc.BeginUndoGroup(rvukInsert);
    d.doc.InsertTextAtCaretW(text, false);
    d.doc.Change();
    state.ResumeTiming();
    d.doc.Undo();
  }
}
BENCHMARK(BM_UndoPaste1MB)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->ComputeStatistics("p95", bench::p95)->Unit(benchmark::kMillisecond);

void BM_SelectAllDelete(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  for (auto _ : state) {
    d.doc.SelectAll();
    d.doc.DeleteSelection();
    state.PauseTiming();
    d.doc.Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllDelete)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->ComputeStatistics("p95", bench::p95)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
