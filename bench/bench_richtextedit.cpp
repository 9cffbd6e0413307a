// The editor control on a 50-page document (about 1,500 paragraphs,
// 150,000 characters, 600 pixels wide), shown and focused off screen: a
// key event until the caret is repainted, the Down arrow, select all and
// Delete, and pasting 1 MB of text with Ctrl+V and its Ctrl+Z. Each is
// measured with its repaint (median and 95th percentile). Run with
// QT_QPA_PLATFORM=offscreen.
//
// Undo of a 1 MB paste is also measured beside QTextEdit's undo of the
// same paste, in documents of 375, 1,500 and 6,000 paragraphs, with the
// paste itself and its redo beside them (those should not grow with the
// document): the run ends with a table of both medians, and fails when a
// paste, its undo or its redo did not do its work (the item or block count
// before and after).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "BenchDocs.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichTextEdit.h"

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

// ---- undo of a 1 MB paste by document size, beside QTextEdit ------------------------

// Paragraphs as AddFiftyPages makes them: eleven plain words, four bold.
void addParagraphs(TCustomRVData& data, int count) {
  int w = 0;
  for (int p = 0; p < count; ++p) {
    QByteArray a, b;
    for (int i = 0; i < 11; ++i) a += QByteArray(bench::kWords[(w++ * 7) % 17]) + ' ';
    for (int i = 0; i < 4; ++i) b += QByteArray(bench::kWords[(w++ * 5) % 17]) + ' ';
    data.AddTextItem(a, 0, 0);
    data.AddTextItem(b, 1, -1);
  }
}

void addParagraphs(QTextDocument& doc, int count) {
  QTextCursor c(&doc);
  QTextCharFormat plain, bold;
  bold.setFontWeight(QFont::Bold);
  int w = 0;
  for (int p = 0; p < count; ++p) {
    QString a, b;
    for (int i = 0; i < 11; ++i) a += QLatin1String(bench::kWords[(w++ * 7) % 17]) + QLatin1Char(' ');
    for (int i = 0; i < 4; ++i) b += QLatin1String(bench::kWords[(w++ * 5) % 17]) + QLatin1Char(' ');
    if (p > 0) c.insertBlock();
    c.insertText(a, plain);
    c.insertText(b, bold);
  }
  doc.clearUndoRedoStacks();
}

void sendKey(QWidget* w, int k, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, k, mods);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods);
  QApplication::sendEvent(w, &release);
  QApplication::processEvents();
}

enum Step { kPaste, kUndo, kRedo };

// Each step's time (ms) by step, engine and size, for the closing table.
std::map<std::array<int, 3>, std::vector<double>>& stepTimes() {
  static std::map<std::array<int, 3>, std::vector<double>> t;
  return t;
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
bool g_workMissing = false;

void fail(benchmark::State& state, const char* why) {
  g_workMissing = true;
  state.SkipWithError(why);
}

void BM_UndoPaste1MBBySize(benchmark::State& state) {
  const int paragraphs = int(state.range(0));
  TRVStyle style;
  bench::PlainAndBoldStyles(style);
  TRichTextEdit rt;
  rt.SetStyle(&style);
  rt.resize(600 + rt.LeftMargin() + rt.RightMargin() + 30, 700);
  addParagraphs(*rt.RVData(), paragraphs);
  rt.show();
  rt.activateWindow();
  rt.setFocus();
  rt.Format();
  QApplication::processEvents();
  QMimeData clip;
  clip.setText(bench::MegabyteOfText());
  TCustomRichTextEdit::ClipboardOverride = &clip;
  const int before = rt.ItemCount();
  for (auto _ : state) {
    state.PauseTiming();
    rt.SetSelectionBounds(before / 2, 1, before / 2, 1);
    QElapsedTimer t;
    t.start();
    sendKey(&rt, Qt::Key_V, Qt::ControlModifier);
    const double pasteMs = msSince(t);
    const int pasted = rt.ItemCount();
    state.ResumeTiming();
    t.start();
    sendKey(&rt, Qt::Key_Z, Qt::ControlModifier);
    const double undoMs = msSince(t);
    state.PauseTiming();
    const int undone = rt.ItemCount();
    t.start();
    sendKey(&rt, Qt::Key_Y, Qt::ControlModifier);
    const double redoMs = msSince(t);
    const int redone = rt.ItemCount();
    sendKey(&rt, Qt::Key_Z, Qt::ControlModifier);
    // 1 MB of text is more than 10,000 lines: the paste added them all,
    // the undo took every one away again and the redo put them back.
    if (pasted < before + 10000) fail(state, "the paste added too few items");
    else if (undone != before) fail(state, "the undo did not restore the item count");
    else if (redone != pasted) fail(state, "the redo did not put the pasted items back");
    else if (rt.ItemCount() != before) fail(state, "the second undo did not restore the item count");
    stepTimes()[{kPaste, 0, paragraphs}].push_back(pasteMs);
    stepTimes()[{kUndo, 0, paragraphs}].push_back(undoMs);
    stepTimes()[{kRedo, 0, paragraphs}].push_back(redoMs);
    state.ResumeTiming();
  }
  TCustomRichTextEdit::ClipboardOverride = nullptr;
}
BENCHMARK(BM_UndoPaste1MBBySize)->Arg(375)->Arg(1500)->Arg(6000)->Apply([](benchmark::internal::Benchmark* b) {
  stats(b, 15);
});

void BM_QTextEditUndoPaste1MBBySize(benchmark::State& state) {
  const int paragraphs = int(state.range(0));
  QTextEdit edit;
  edit.resize(630, 700);
  addParagraphs(*edit.document(), paragraphs);
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  QApplication::processEvents();
  QApplication::clipboard()->setText(bench::MegabyteOfText());
  const int before = edit.document()->blockCount();
  const QTextBlock middle = edit.document()->findBlockByNumber(before / 2);
  for (auto _ : state) {
    state.PauseTiming();
    QTextCursor c(middle);
    c.movePosition(QTextCursor::NextCharacter);
    edit.setTextCursor(c);
    QElapsedTimer t;
    t.start();
    sendKey(&edit, Qt::Key_V, Qt::ControlModifier);
    const double pasteMs = msSince(t);
    const int pasted = edit.document()->blockCount();
    state.ResumeTiming();
    t.start();
    sendKey(&edit, Qt::Key_Z, Qt::ControlModifier);
    const double undoMs = msSince(t);
    state.PauseTiming();
    const int undone = edit.document()->blockCount();
    t.start();
    sendKey(&edit, Qt::Key_Y, Qt::ControlModifier);
    const double redoMs = msSince(t);
    const int redone = edit.document()->blockCount();
    sendKey(&edit, Qt::Key_Z, Qt::ControlModifier);
    if (pasted < before + 10000) fail(state, "the paste added too few paragraphs");
    else if (undone != before) fail(state, "the undo did not restore the paragraph count");
    else if (redone != pasted) fail(state, "the redo did not put the pasted paragraphs back");
    else if (edit.document()->blockCount() != before)
      fail(state, "the second undo did not restore the paragraph count");
    stepTimes()[{kPaste, 1, paragraphs}].push_back(pasteMs);
    stepTimes()[{kUndo, 1, paragraphs}].push_back(undoMs);
    stepTimes()[{kRedo, 1, paragraphs}].push_back(redoMs);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_QTextEditUndoPaste1MBBySize)->Arg(375)->Arg(1500)->Arg(6000)->Apply(
    [](benchmark::internal::Benchmark* b) { stats(b, 15); });

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Both medians of each step and size side by side; false when a size was not run by both.
bool reportUndoBySize() {
  bool any = false;
  for (const int step : {kPaste, kUndo, kRedo}) {
    for (const int paragraphs : {375, 1500, 6000}) {
      const auto ours = stepTimes().find({step, 0, paragraphs});
      const auto theirs = stepTimes().find({step, 1, paragraphs});
      if (ours == stepTimes().end() || theirs == stepTimes().end()) continue;
      any = true;
      const double a = median(ours->second), b = median(theirs->second);
      const char* name =
          step == kPaste ? "a 1 MB paste," : step == kUndo ? "undo of a 1 MB paste," : "redo of a 1 MB paste,";
      std::printf("%-21s %5d paragraphs: editor median %7.1f ms, QTextEdit median %7.1f ms, ratio %.2f", name,
                  paragraphs, a, b, b > 0 ? a / b : 0.0);
      // The goal is the undo's; paste and redo are shown for how they grow.
      if (step == kUndo) std::printf(" [goal <= 2: %s]", b > 0 && a <= 2 * b ? "met" : "NOT met");
      std::printf("\n");
    }
  }
  return any;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  reportUndoBySize();
  benchHolder().reset();
  // A bench that did not do its work has no figure to give.
  return g_workMissing ? 1 : 0;
}
