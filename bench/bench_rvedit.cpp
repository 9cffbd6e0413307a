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

#include "richtext/RVERVData.h"
#include "richtext/RVStyle.h"

using namespace tavolin;

namespace {

const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,",
                        "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "magna."};

struct EditBenchDoc {
  TRVStyle style;
  TRVEditRVData doc;
  EditBenchDoc() {
    style.TextStyles().Clear();
    style.TextStyles().Add();
    style.TextStyles().Add()->Style = fsBold;
    style.ParaStyles().Clear();
    style.ParaStyles().Add();
    doc.SetRVStyle(&style);
    doc.AreaWidth = 600 + doc.LeftMargin + doc.RightMargin;
    int w = 0;
    for (int p = 0; p < 1500; ++p) {
      QByteArray a, b;
      for (int i = 0; i < 11; ++i) a += QByteArray(kWords[(w++ * 7) % 17]) + ' ';
      for (int i = 0; i < 4; ++i) b += QByteArray(kWords[(w++ * 5) % 17]) + ' ';
      doc.AddTextItem(a, 0, 0);
      doc.AddTextItem(b, 1, -1);
    }
    doc.FormatEx(false);
  }
};

EditBenchDoc& benchDoc() {
  static EditBenchDoc d;
  return d;
}

double p95(const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(double(s.size()) * 0.95))];
}

void addStats(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)->ComputeStatistics("p95", p95)->Unit(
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

QString megabyteOfText() {
  QString s;
  int w = 0;
  while (s.size() < 1024 * 1024) {
    for (int i = 0; i < 15; ++i) s += QLatin1String(kWords[(w++ * 3) % 17]) + QLatin1Char(' ');
    s += QLatin1Char('\n');
  }
  return s;
}

void BM_Paste1MB(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  static const QString text = megabyteOfText();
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
BENCHMARK(BM_Paste1MB)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->ComputeStatistics("p95", p95)->Unit(benchmark::kMillisecond);

void BM_UndoPaste1MB(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  static const QString text = megabyteOfText();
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
BENCHMARK(BM_UndoPaste1MB)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->ComputeStatistics("p95", p95)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_SelectAllDelete)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->ComputeStatistics("p95", p95)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
