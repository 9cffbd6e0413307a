// Editing a 50-page document (about 1,500 paragraphs, 150,000 characters,
// 600 pixels wide) at the document level: a keystroke with its re-layout
// and caret placement, the Down arrow, pasting 1 MB of text and its Undo,
// and select all + delete. Each is measured 200 times (median and 95th
// percentile). Run with QT_QPA_PLATFORM=offscreen.

#include "BenchCheck.h"

#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <vector>

#include "BenchDocs.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

// Times edits made straight on one shared fifty-page document, with no widget: typing, the Down
// arrow, a 1 MB paste and its undo, and select all with delete. benchDoc builds the document once
// and every case shares it, so the caret, undo history and text one case leaves are what the next
// case starts from. Cases that change the text undo each change, and intact compares the
// document's fingerprint with the one taken right after the first layout. Checks and restores run
// with timing paused, so only the edit is measured. The long-paragraph paste builds its own empty
// document instead.
struct EditBenchDoc {
  TRVStyle style;
  TRVEditRVData doc;
  size_t original = 0;  // what every case's undo must give back
  EditBenchDoc() {
    bench::PlainAndBoldStyles(style);
    doc.SetRVStyle(&style);
    // The margins are added so the text column itself is 600 pixels wide.
    doc.AreaWidth = 600 + doc.LeftMargin + doc.RightMargin;
    bench::AddFiftyPages(doc);
    doc.FormatEx(false);
    original = bench::Fingerprint(doc);
  }
};

EditBenchDoc& benchDoc() {
  // A function-local static: it is built on the first call and shared by every case.
  static EditBenchDoc d;
  return d;
}

bool intact(benchmark::State& state, const char* why) {
  return bench::Check(state, bench::Fingerprint(benchDoc().doc) == benchDoc().original, why);
}

void addStats(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)->ComputeStatistics("p95", bench::p95)->Unit(
      benchmark::kMillisecond);
}

void BM_Keystroke(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  if (!intact(state, "the document was changed before the keystroke")) return;
  d.doc.SetSelectionBounds(1500, 20, 1500, 20);  // the middle of the document
  const int before = d.doc.ItemLength(1500);
  for (auto _ : state) d.doc.KeyTyped(QStringLiteral("x"));
  // Iterations(1) makes each of the 200 repetitions type a single "x", so the item grows by
  // exactly one character per run.
  const bool typed = d.doc.ItemLength(1500) == before + int(state.iterations()) &&
                     d.doc.GetItemTextRaw(1500).mid(19, 1) == "x";
  while (d.doc.CanUndo()) d.doc.Undo();
  if (!bench::Check(state, typed, "the key did not type into the text")) return;
  intact(state, "undo did not give the text back");
}
BENCHMARK(BM_Keystroke)->Apply(addStats);

void BM_DownArrow(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  int stuck = 0;
  for (auto _ : state) {
    // This is the top of the caret's line before the move, or -1 when there is no caret.
    const int top = d.doc.CaretDrawItemNo >= 0 ? d.doc.DrawItems.GetItem(d.doc.CaretDrawItemNo)->Top : -1;
    // A true result is handled as the caret already being on the last line: the caret is sent
    // back, untimed, so later repetitions still have lines to move down.
    if (d.doc.MoveCaretDown(false)) {
      state.PauseTiming();
      d.doc.MoveCaretHome(true);
      state.ResumeTiming();
    } else if (d.doc.CaretDrawItemNo < 0 || d.doc.DrawItems.GetItem(d.doc.CaretDrawItemNo)->Top <= top) {
      ++stuck;  // not on the document's last line, yet not one line lower
    }
  }
  bench::Check(state, stuck == 0, "the Down arrow did not move the caret down");
}
BENCHMARK(BM_DownArrow)->Apply(addStats);

void BM_Paste1MB(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  // The text is static, so it is built only once for all 20 repetitions.
  static const QString text = bench::MegabyteOfText();
  const int lines = int(text.count(QLatin1Char('\n')));
  const int items = d.doc.ItemCount();
  bool pasted = true;
  for (auto _ : state) {
    d.doc.SetSelectionBounds(1500, 20, 1500, 20);
    // The whole paste is opened as one undo group, so the single Undo below takes all of it out.
    d.doc.BeginUndoGroup(rvukInsert);
    d.doc.InsertTextAtCaretW(text, false);
    d.doc.Change();
    state.PauseTiming();
    // A paragraph per pasted line, all of the text in them.
    pasted = pasted && d.doc.ItemCount() >= items + lines - 1 &&
             bench::TextLength(d.doc) >= text.size() - lines;
    d.doc.Undo();
    state.ResumeTiming();
  }
  if (!bench::Check(state, pasted, "the paste did not add its paragraphs")) return;
  intact(state, "undo of the paste did not give the document back");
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
  // The empty text item gives the caret a paragraph to stand in at offset 1.
  doc.AddTextItem(QByteArray(), 0, 0);
  doc.FormatEx(false);
  const int n = int(state.range(0));
  QString text(n, QLatin1Char('x'));
  // Every seventh character is a space, giving six-letter words that the layout can wrap at. For
  // example, i = 1 gives 'a' + 7, which is 'h', and i = 6 gives a space.
  for (int i = 0; i < n; ++i) text[i] = i % 7 == 6 ? QLatin1Char(' ') : QLatin1Char(char('a' + (i * 7) % 26));
  bool pasted = true, undone = true;
  for (auto _ : state) {
    doc.SetSelectionBounds(0, 1, 0, 1);
    doc.BeginUndoGroup(rvukInsert);
    doc.InsertTextAtCaretW(text, false);
    doc.Change();
    state.PauseTiming();
    // More than n/200 draw items proves the text wrapped: for 100,000 characters, that means more
    // than 500 items.
    pasted = pasted && bench::TextLength(doc) == n && doc.DrawItems.Count() > n / 200;
    doc.Undo();
    undone = undone && bench::TextLength(doc) == 0;
    state.ResumeTiming();
  }
  if (!bench::Check(state, pasted, "the paste did not add its text in many lines")) return;
  if (!bench::Check(state, undone, "undo left text behind")) return;
  // n characters are inserted per iteration, and inverting the rate turns it into time per
  // character.
  state.counters["time_per_char"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PasteOneLongParagraph)->Arg(100000)->Arg(200000)->Arg(400000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_UndoPaste1MB(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  static const QString text = bench::MegabyteOfText();
  const int items = d.doc.ItemCount();
  bool pasted = true, undone = true;
  for (auto _ : state) {
    state.PauseTiming();
    // This checks that the previous repetition's undo left the same number of items.
    undone = undone && d.doc.ItemCount() == items;
    d.doc.SetSelectionBounds(1500, 20, 1500, 20);
    d.doc.BeginUndoGroup(rvukInsert);
    d.doc.InsertTextAtCaretW(text, false);
    d.doc.Change();
    pasted = pasted && d.doc.ItemCount() > items + 1000;
    state.ResumeTiming();
    d.doc.Undo();
  }
  if (!bench::Check(state, pasted, "the paste to undo added nothing")) return;
  if (!bench::Check(state, undone && d.doc.ItemCount() == items, "undo did not take the paste out")) return;
  intact(state, "undo of the paste did not give the document back");
}
BENCHMARK(BM_UndoPaste1MB)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->ComputeStatistics("p95", bench::p95)->Unit(benchmark::kMillisecond);

void BM_SelectAllDelete(benchmark::State& state) {
  EditBenchDoc& d = benchDoc();
  bool emptied = true;
  for (auto _ : state) {
    d.doc.SelectAll();
    d.doc.DeleteSelection();
    state.PauseTiming();
    // Deleting everything still leaves one item, and it must hold no text.
    emptied = emptied && d.doc.ItemCount() == 1 && bench::TextLength(d.doc) == 0;
    d.doc.Undo();
    state.ResumeTiming();
  }
  if (!bench::Check(state, emptied, "select all and delete left text")) return;
  intact(state, "undo did not bring the text back");
}
BENCHMARK(BM_SelectAllDelete)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->ComputeStatistics("p95", bench::p95)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A GUI application is enough here, because no widget is created.
  QGuiApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv);
}
