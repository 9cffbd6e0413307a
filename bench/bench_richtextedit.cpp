// The editor control on a 50-page document (about 1,500 paragraphs,
// 150,000 characters, 600 pixels wide), shown and focused off screen: a
// key event until the caret is repainted, the Down arrow, select all and
// Delete, and pasting 1 MB of text with Ctrl+V and its Ctrl+Z. Each is
// measured with its repaint (median and 95th percentile). Run with
// QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <memory>
#include <vector>

#include "BenchDocs.h"
#include "richtext/RVStyle.h"
#include "richtext/RichTextEdit.h"

using namespace tavolin;

namespace {

struct EditorBench {
  TRVStyle style;
  TRichTextEdit rt;
  EditorBench() {
    bench::PlainAndBoldStyles(style);
    rt.SetStyle(&style);
    rt.resize(600 + rt.LeftMargin() + rt.RightMargin() + 30, 700);
    bench::AddFiftyPages(*rt.RVData());
    rt.show();
    rt.activateWindow();
    rt.setFocus();
    rt.Format();
    QApplication::processEvents();
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(&rt, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(&rt, &release);
    // The repaint the key asked for.
    QApplication::processEvents();
  }
  void middle() {
    rt.SetSelectionBounds(1500, 20, 1500, 20);
    QApplication::processEvents();
  }
  void undoAll() {
    while (rt.CanUndo()) rt.Undo();
    QApplication::processEvents();
  }
};

// Made on first use and freed in main while the application still exists:
// a widget outliving it crashes at exit.
std::unique_ptr<EditorBench>& benchHolder() {
  static std::unique_ptr<EditorBench> b;
  return b;
}

EditorBench& bench() {
  if (!benchHolder()) benchHolder() = std::make_unique<EditorBench>();
  return *benchHolder();
}

void stats(benchmark::internal::Benchmark* b, int runs) {
  b->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly(true)->ComputeStatistics("p95", bench::p95)->Unit(
      benchmark::kMillisecond);
}

void BM_EditorKeystroke(benchmark::State& state) {
  EditorBench& b = bench();
  // The caret is painted only in a focused editor.
  if (!b.rt.hasFocus()) state.SkipWithError("the editor has no focus");
  b.middle();
  for (auto _ : state) b.key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  b.undoAll();
}
BENCHMARK(BM_EditorKeystroke)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 200); });

void BM_EditorDownArrow(benchmark::State& state) {
  EditorBench& b = bench();
  for (auto _ : state) {
    b.key(Qt::Key_Down);
    if (b.rt.CurItemNo() >= b.rt.ItemCount() - 2) {
      state.PauseTiming();
      b.key(Qt::Key_Home, Qt::ControlModifier);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_EditorDownArrow)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 200); });

void BM_EditorSelectAllDelete(benchmark::State& state) {
  EditorBench& b = bench();
  for (auto _ : state) {
    b.rt.SelectAll();
    b.key(Qt::Key_Delete);
    state.PauseTiming();
    b.key(Qt::Key_Z, Qt::ControlModifier);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditorSelectAllDelete)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 200); });

void BM_EditorPaste1MB(benchmark::State& state) {
  EditorBench& b = bench();
  QMimeData clip;
  clip.setText(bench::MegabyteOfText());
  TCustomRichTextEdit::ClipboardOverride = &clip;
  for (auto _ : state) {
    state.PauseTiming();
    b.middle();
    state.ResumeTiming();
    b.key(Qt::Key_V, Qt::ControlModifier);
    state.PauseTiming();
    b.key(Qt::Key_Z, Qt::ControlModifier);
    state.ResumeTiming();
  }
  TCustomRichTextEdit::ClipboardOverride = nullptr;
}
BENCHMARK(BM_EditorPaste1MB)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 20); });

void BM_EditorUndoPaste1MB(benchmark::State& state) {
  EditorBench& b = bench();
  QMimeData clip;
  clip.setText(bench::MegabyteOfText());
  TCustomRichTextEdit::ClipboardOverride = &clip;
  for (auto _ : state) {
    state.PauseTiming();
    b.middle();
    b.key(Qt::Key_V, Qt::ControlModifier);
    state.ResumeTiming();
    b.key(Qt::Key_Z, Qt::ControlModifier);
  }
  TCustomRichTextEdit::ClipboardOverride = nullptr;
}
BENCHMARK(BM_EditorUndoPaste1MB)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 20); });

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchHolder().reset();
  return 0;
}
