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

#include "richtext/RVStyle.h"
#include "richtext/RichTextEdit.h"

using namespace tavolin;

namespace {

const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,",
                        "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "magna."};

struct EditorBench {
  TRVStyle style;
  TRichTextEdit rt;
  EditorBench() {
    style.TextStyles().Clear();
    style.TextStyles().Add();
    style.TextStyles().Add()->Style = fsBold;
    style.ParaStyles().Clear();
    style.ParaStyles().Add();
    rt.SetStyle(&style);
    rt.resize(600 + rt.LeftMargin() + rt.RightMargin() + 30, 700);
    int w = 0;
    for (int p = 0; p < 1500; ++p) {
      QByteArray a, b;
      for (int i = 0; i < 11; ++i) a += QByteArray(kWords[(w++ * 7) % 17]) + ' ';
      for (int i = 0; i < 4; ++i) b += QByteArray(kWords[(w++ * 5) % 17]) + ' ';
      rt.RVData()->AddTextItem(a, 0, 0);
      rt.RVData()->AddTextItem(b, 1, -1);
    }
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

EditorBench& bench() {
  static EditorBench b;
  return b;
}

double p95(const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(double(s.size()) * 0.95))];
}

void stats(benchmark::internal::Benchmark* b, int runs) {
  b->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly(true)->ComputeStatistics("p95", p95)->Unit(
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

QString megabyteOfText() {
  QString s;
  int w = 0;
  while (s.size() < 1024 * 1024) {
    for (int i = 0; i < 15; ++i) s += QLatin1String(kWords[(w++ * 3) % 17]) + QLatin1Char(' ');
    s += QLatin1Char('\n');
  }
  return s;
}

void BM_EditorPaste1MB(benchmark::State& state) {
  EditorBench& b = bench();
  QMimeData clip;
  clip.setText(megabyteOfText());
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
  clip.setText(megabyteOfText());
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
  return 0;
}
