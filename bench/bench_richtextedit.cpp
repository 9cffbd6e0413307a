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
//
// The same in documents where every tenth paragraph is a numbered list
// item, with the paste in a numbered item in the middle: each pasted line
// becomes an item of the list, so every number after the paste changes and
// changes back. Those runs also fail when the last number of the document
// was not moved on by the paste, back by its undo and on again by its redo.

#include "BenchCheck.h"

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

#include <QTextList>

#include "BenchDocs.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

struct EditorBench {
  TRVStyle style;
  TRichTextEdit rt;
  size_t original = 0;  // what every case's undo must give back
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
    original = bench::Fingerprint(*rt.RVData());
  }
  bool intact() const { return bench::Fingerprint(*rt.RVData()) == original; }
  // The top of the caret's line (-1 without a caret).
  int caretTop() {
    const TRVEditRVData* d = rt.RVData();
    return d->CaretDrawItemNo >= 0 ? d->DrawItems.GetItem(d->CaretDrawItemNo)->Top : -1;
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
  if (!bench::Check(state, b.rt.hasFocus(), "the editor has no focus")) return;
  if (!bench::Check(state, b.intact(), "the document was changed before the keystroke")) return;
  b.middle();
  const int before = b.rt.RVData()->ItemLength(1500);
  for (auto _ : state) b.key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  const bool typed = b.rt.RVData()->ItemLength(1500) == before + int(state.iterations()) &&
                     b.rt.RVData()->GetItemTextRaw(1500).mid(19, 1) == "x";
  b.undoAll();
  if (!bench::Check(state, typed, "the key did not type into the text")) return;
  bench::Check(state, b.intact(), "undo did not give the text back");
}
BENCHMARK(BM_EditorKeystroke)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 200); });

void BM_EditorDownArrow(benchmark::State& state) {
  EditorBench& b = bench();
  int stuck = 0;
  for (auto _ : state) {
    const int top = b.caretTop();
    b.key(Qt::Key_Down);
    if (b.rt.CurItemNo() >= b.rt.ItemCount() - 2) {
      state.PauseTiming();
      b.key(Qt::Key_Home, Qt::ControlModifier);
      state.ResumeTiming();
    } else if (b.caretTop() <= top) {
      ++stuck;  // not at the end, yet the caret did not go a line down
    }
  }
  bench::Check(state, stuck == 0, "the Down arrow did not move the caret down");
}
BENCHMARK(BM_EditorDownArrow)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 200); });

void BM_EditorSelectAllDelete(benchmark::State& state) {
  EditorBench& b = bench();
  bool emptied = true, restored = true;
  for (auto _ : state) {
    b.rt.SelectAll();
    b.key(Qt::Key_Delete);
    state.PauseTiming();
    emptied = emptied && b.rt.ItemCount() == 1 && bench::TextLength(*b.rt.RVData()) == 0;
    b.key(Qt::Key_Z, Qt::ControlModifier);
    restored = restored && b.intact();
    state.ResumeTiming();
  }
  if (!bench::Check(state, emptied, "select all and Delete left text")) return;
  bench::Check(state, restored, "Ctrl+Z did not bring the text back");
}
BENCHMARK(BM_EditorSelectAllDelete)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 200); });

void BM_EditorPaste1MB(benchmark::State& state) {
  EditorBench& b = bench();
  QMimeData clip;
  clip.setText(bench::MegabyteOfText());
  TCustomRichTextEdit::ClipboardOverride = &clip;
  const int lines = int(clip.text().count(QLatin1Char('\n')));
  const int items = b.rt.ItemCount();
  bool pasted = true, restored = true;
  for (auto _ : state) {
    state.PauseTiming();
    b.middle();
    state.ResumeTiming();
    b.key(Qt::Key_V, Qt::ControlModifier);
    state.PauseTiming();
    // A paragraph per pasted line.
    pasted = pasted && b.rt.ItemCount() >= items + lines - 1;
    b.key(Qt::Key_Z, Qt::ControlModifier);
    restored = restored && b.intact();
    state.ResumeTiming();
  }
  TCustomRichTextEdit::ClipboardOverride = nullptr;
  if (!bench::Check(state, pasted, "Ctrl+V did not add the pasted paragraphs")) return;
  bench::Check(state, restored, "Ctrl+Z did not take the paste out");
}
BENCHMARK(BM_EditorPaste1MB)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 20); });

void BM_EditorUndoPaste1MB(benchmark::State& state) {
  EditorBench& b = bench();
  QMimeData clip;
  clip.setText(bench::MegabyteOfText());
  TCustomRichTextEdit::ClipboardOverride = &clip;
  const int items = b.rt.ItemCount();
  bool pasted = true, restored = true;
  for (auto _ : state) {
    state.PauseTiming();
    restored = restored && b.intact();
    b.middle();
    b.key(Qt::Key_V, Qt::ControlModifier);
    pasted = pasted && b.rt.ItemCount() > items + 10000;
    state.ResumeTiming();
    b.key(Qt::Key_Z, Qt::ControlModifier);
  }
  TCustomRichTextEdit::ClipboardOverride = nullptr;
  if (!bench::Check(state, pasted, "Ctrl+V added nothing to undo")) return;
  bench::Check(state, restored && b.intact(), "Ctrl+Z did not take the paste out");
}
BENCHMARK(BM_EditorUndoPaste1MB)->Apply([](benchmark::internal::Benchmark* b) { stats(b, 20); });

// ---- undo of a 1 MB paste by document size, beside QTextEdit ------------------------

// Kinds of document for the paste: plain paragraphs, or every tenth one a
// numbered list item with the paste in one of those.
enum DocKind { kPlainDoc, kNumberedDoc };

// A numbered list whose indent leaves room for five-digit numbers.
void addNumberedList(TRVStyle& style) {
  TRVListInfo* list = style.ListStyles().Add();
  TRVListLevel* level = list->Levels.Add();
  level->ListType = rvlstDecimal;
  level->FormatString = "%0:s.";
  level->MarkerIndent = 0;
  level->FirstIndent = 0;
  level->LeftIndent = 60;
}

bool numberedPara(DocKind kind, int p) { return kind == kNumberedDoc && p % 10 == 5; }

// Paragraphs as AddFiftyPages makes them: eleven plain words, four bold.
void addParagraphs(TCustomRVData& data, int count, DocKind kind) {
  int w = 0;
  for (int p = 0; p < count; ++p) {
    QByteArray a, b;
    for (int i = 0; i < 11; ++i) a += QByteArray(bench::kWords[(w++ * 7) % 17]) + ' ';
    for (int i = 0; i < 4; ++i) b += QByteArray(bench::kWords[(w++ * 5) % 17]) + ' ';
    if (numberedPara(kind, p)) {
      data.SetParaListMarker(-1, 0, false, 0, 1, 0);
      data.AddTextItem(a, 0, -1);
    } else {
      data.AddTextItem(a, 0, 0);
    }
    data.AddTextItem(b, 1, -1);
  }
}

void addParagraphs(QTextDocument& doc, int count, DocKind kind) {
  QTextCursor c(&doc);
  QTextCharFormat plain, bold;
  bold.setFontWeight(QFont::Bold);
  QTextListFormat numbers;
  numbers.setStyle(QTextListFormat::ListDecimal);
  QTextList* list = nullptr;
  int w = 0;
  for (int p = 0; p < count; ++p) {
    QString a, b;
    for (int i = 0; i < 11; ++i) a += QLatin1String(bench::kWords[(w++ * 7) % 17]) + QLatin1Char(' ');
    for (int i = 0; i < 4; ++i) b += QLatin1String(bench::kWords[(w++ * 5) % 17]) + QLatin1Char(' ');
    if (p > 0) c.insertBlock(QTextBlockFormat());
    if (numberedPara(kind, p)) {
      // One list throughout, as the editor's markers continue their numbers.
      if (!list) list = c.createList(numbers);
      else list->add(c.block());
    }
    c.insertText(a, plain);
    c.insertText(b, bold);
  }
  doc.clearUndoRedoStacks();
}

// The paragraph in the middle where the paste goes: a numbered one in numbered documents.
int pastePara(int paragraphs, DocKind kind) {
  int p = paragraphs / 2;
  while (kind == kNumberedDoc && !numberedPara(kind, p)) ++p;
  return p;
}

// The number the last list item shows (0 without one).
int lastNumber(TRichTextEdit& rt) {
  TRVMarkerList* markers = rt.RVData()->GetMarkers(false);
  return markers && markers->Count() > 0 ? markers->Get(markers->Count() - 1)->Counter : 0;
}

int lastNumber(QTextEdit& edit) {
  for (QTextBlock b = edit.document()->lastBlock(); b.isValid(); b = b.previous())
    if (QTextList* l = b.textList()) return l->itemNumber(b) + 1;
  return 0;
}

void sendKey(QWidget* w, int k, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, k, mods);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods);
  QApplication::sendEvent(w, &release);
  QApplication::processEvents();
}

enum Step { kPaste, kUndo, kRedo };

// Each step's time (ms) by step, engine, size and document kind, for the closing table.
std::map<std::array<int, 4>, std::vector<double>>& stepTimes() {
  static std::map<std::array<int, 4>, std::vector<double>> t;
  return t;
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
bool g_workMissing = false;

void fail(benchmark::State& state, const char* why) {
  g_workMissing = true;
  bench::Fail(state, why);
}

void BM_UndoPaste1MBBySize(benchmark::State& state) {
  const int paragraphs = int(state.range(0));
  const auto kind = DocKind(state.range(1));
  TRVStyle style;
  bench::PlainAndBoldStyles(style);
  addNumberedList(style);
  TRichTextEdit rt;
  rt.SetStyle(&style);
  rt.resize(600 + rt.LeftMargin() + rt.RightMargin() + 30, 700);
  addParagraphs(*rt.RVData(), paragraphs, kind);
  rt.show();
  rt.activateWindow();
  rt.setFocus();
  rt.Format();
  QApplication::processEvents();
  QMimeData clip;
  clip.setText(bench::MegabyteOfText());
  TCustomRichTextEdit::ClipboardOverride = &clip;
  const int before = rt.ItemCount();
  // The first text item of the paragraph the paste goes into.
  int at = 0;
  for (int p = 0, target = pastePara(paragraphs, kind); at < before; ++at)
    if (rt.RVData()->IsParaStart(at) && p++ == target) break;
  if (kind == kNumberedDoc) ++at;
  const int numberBefore = lastNumber(rt);
  for (auto _ : state) {
    state.PauseTiming();
    rt.SetSelectionBounds(at, 1, at, 1);
    QElapsedTimer t;
    t.start();
    sendKey(&rt, Qt::Key_V, Qt::ControlModifier);
    const double pasteMs = msSince(t);
    const int pasted = rt.ItemCount(), numberPasted = lastNumber(rt);
    state.ResumeTiming();
    t.start();
    sendKey(&rt, Qt::Key_Z, Qt::ControlModifier);
    const double undoMs = msSince(t);
    state.PauseTiming();
    const int undone = rt.ItemCount(), numberUndone = lastNumber(rt);
    t.start();
    sendKey(&rt, Qt::Key_Y, Qt::ControlModifier);
    const double redoMs = msSince(t);
    const int redone = rt.ItemCount(), numberRedone = lastNumber(rt);
    sendKey(&rt, Qt::Key_Z, Qt::ControlModifier);
    // 1 MB of text is more than 10,000 lines: the paste added them all,
    // the undo took every one away again and the redo put them back.
    const char* why = nullptr;
    if (pasted < before + 10000) why = "the paste added too few items";
    else if (undone != before) why = "the undo did not restore the item count";
    else if (redone != pasted) why = "the redo did not put the pasted items back";
    else if (rt.ItemCount() != before) why = "the second undo did not restore the item count";
    // In a list each pasted line is a numbered item: the numbers after the paste moved on by them.
    else if (kind == kNumberedDoc && numberPasted < numberBefore + 10000)
      why = "the paste did not number its lines in the list";
    else if (numberUndone != numberBefore || lastNumber(rt) != numberBefore)
      why = "the undo did not give the list its numbers back";
    else if (numberRedone != numberPasted) why = "the redo did not number the pasted lines again";
    if (why) {
      fail(state, why);
      break;
    }
    stepTimes()[{kPaste, 0, paragraphs, kind}].push_back(pasteMs);
    stepTimes()[{kUndo, 0, paragraphs, kind}].push_back(undoMs);
    stepTimes()[{kRedo, 0, paragraphs, kind}].push_back(redoMs);
    state.ResumeTiming();
  }
  TCustomRichTextEdit::ClipboardOverride = nullptr;
}
BENCHMARK(BM_UndoPaste1MBBySize)->ArgsProduct({{375, 1500, 6000}, {kPlainDoc}})->Apply(
    [](benchmark::internal::Benchmark* b) { stats(b, 15); });
BENCHMARK(BM_UndoPaste1MBBySize)->ArgsProduct({{375, 1500, 6000}, {kNumberedDoc}})->Apply(
    [](benchmark::internal::Benchmark* b) { stats(b, 7); });

// QTextEdit pastes plain text as paragraphs of its own; in a list it is
// made to paste as typing does, each line an item of the list, as the
// editor pastes.
class ListPasteEdit : public QTextEdit {
 public:
  bool intoList = false;

 protected:
  void insertFromMimeData(const QMimeData* source) override {
    if (!intoList || !source->hasText()) return QTextEdit::insertFromMimeData(source);
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.insertText(source->text());
    c.endEditBlock();
    setTextCursor(c);
  }
};

void BM_QTextEditUndoPaste1MBBySize(benchmark::State& state) {
  const int paragraphs = int(state.range(0));
  const auto kind = DocKind(state.range(1));
  ListPasteEdit edit;
  edit.intoList = kind == kNumberedDoc;
  edit.resize(630, 700);
  addParagraphs(*edit.document(), paragraphs, kind);
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  QApplication::processEvents();
  QApplication::clipboard()->setText(bench::MegabyteOfText());
  const int before = edit.document()->blockCount();
  const QTextBlock middle = edit.document()->findBlockByNumber(pastePara(paragraphs, kind));
  const int numberBefore = lastNumber(edit);
  for (auto _ : state) {
    state.PauseTiming();
    QTextCursor c(middle);
    c.movePosition(QTextCursor::NextCharacter);
    edit.setTextCursor(c);
    QElapsedTimer t;
    t.start();
    sendKey(&edit, Qt::Key_V, Qt::ControlModifier);
    const double pasteMs = msSince(t);
    const int pasted = edit.document()->blockCount(), numberPasted = lastNumber(edit);
    state.ResumeTiming();
    t.start();
    sendKey(&edit, Qt::Key_Z, Qt::ControlModifier);
    const double undoMs = msSince(t);
    state.PauseTiming();
    const int undone = edit.document()->blockCount(), numberUndone = lastNumber(edit);
    t.start();
    sendKey(&edit, Qt::Key_Y, Qt::ControlModifier);
    const double redoMs = msSince(t);
    const int redone = edit.document()->blockCount(), numberRedone = lastNumber(edit);
    sendKey(&edit, Qt::Key_Z, Qt::ControlModifier);
    const char* why = nullptr;
    if (pasted < before + 10000) why = "the paste added too few paragraphs";
    else if (undone != before) why = "the undo did not restore the paragraph count";
    else if (redone != pasted) why = "the redo did not put the pasted paragraphs back";
    else if (edit.document()->blockCount() != before)
      why = "the second undo did not restore the paragraph count";
    else if (kind == kNumberedDoc && numberPasted < numberBefore + 10000)
      why = "the paste did not number its lines in the list";
    else if (numberUndone != numberBefore || lastNumber(edit) != numberBefore)
      why = "the undo did not give the list its numbers back";
    else if (numberRedone != numberPasted) why = "the redo did not number the pasted lines again";
    if (why) {
      fail(state, why);
      break;
    }
    stepTimes()[{kPaste, 1, paragraphs, kind}].push_back(pasteMs);
    stepTimes()[{kUndo, 1, paragraphs, kind}].push_back(undoMs);
    stepTimes()[{kRedo, 1, paragraphs, kind}].push_back(redoMs);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_QTextEditUndoPaste1MBBySize)->ArgsProduct({{375, 1500, 6000}, {kPlainDoc}})->Apply(
    [](benchmark::internal::Benchmark* b) { stats(b, 15); });
// Each of its steps takes seconds in a list.
BENCHMARK(BM_QTextEditUndoPaste1MBBySize)->ArgsProduct({{375, 1500, 6000}, {kNumberedDoc}})->Apply(
    [](benchmark::internal::Benchmark* b) { stats(b, 3); });

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Both medians of each step and size side by side (one of them alone when
// the other engine was not run); false when nothing was run.
bool reportUndoBySize() {
  bool any = false;
  for (const int kind : {kPlainDoc, kNumberedDoc})
    for (const int step : {kPaste, kUndo, kRedo})
      for (const int paragraphs : {375, 1500, 6000}) {
        const auto ours = stepTimes().find({step, 0, paragraphs, kind});
        const auto theirs = stepTimes().find({step, 1, paragraphs, kind});
        const bool both = ours != stepTimes().end() && theirs != stepTimes().end();
        if (ours == stepTimes().end() && theirs == stepTimes().end()) continue;
        any = true;
        const char* name =
            step == kPaste ? "a 1 MB paste," : step == kUndo ? "undo of a 1 MB paste," : "redo of a 1 MB paste,";
        std::printf("%-21s %5d paragraphs%s:", name, paragraphs, kind == kNumberedDoc ? " (numbered)" : "");
        const double a = ours != stepTimes().end() ? median(ours->second) : 0;
        const double b = theirs != stepTimes().end() ? median(theirs->second) : 0;
        if (ours != stepTimes().end()) std::printf(" editor median %7.1f ms", a);
        if (theirs != stepTimes().end()) std::printf("%s QTextEdit median %7.1f ms", both ? "," : "", b);
        if (both) std::printf(", ratio %.2f", b > 0 ? a / b : 0.0);
        // The goal is the undo's; paste and redo are shown for how they grow.
        if (both && step == kUndo) std::printf(" [goal <= 2: %s]", b > 0 && a <= 2 * b ? "met" : "NOT met");
        std::printf("\n");
      }
  return any;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int result = bench::RunBenchmarks(argc, argv);
  reportUndoBySize();
  benchHolder().reset();
  // A bench that did not do its work has no figure to give.
  return g_workMissing ? 1 : result;
}
