// Laying out and painting a long rich-text document (about 150,000
// characters, 600 pixels wide), with QTextLayout laying out the same text
// in the same run as the reference. Run with QT_QPA_PLATFORM=offscreen.

#include "BenchCheck.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <memory>

#include "richtext/document/CRVFData.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,",
                        "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "magna."};

struct LongDoc {
  TRVStyle style;
  TCustomRVFormattedData doc;
  QList<QString> paragraphs;
  LongDoc() {
    style.TextStyles().Clear();
    style.TextStyles().Add();
    style.TextStyles().Add()->Style = fsBold;
    style.ParaStyles().Clear();
    style.ParaStyles().Add();
    style.ParaStyles().Add()->Alignment = rvaJustify;
    doc.SetRVStyle(&style);
    doc.AreaWidth = 600 + doc.LeftMargin + doc.RightMargin;
    int chars = 0, w = 0;
    for (int p = 0; chars < 150000; ++p) {
      QByteArray a, b;
      for (int i = 0; i < 30; ++i) a += QByteArray(kWords[(w++ * 7) % 17]) + ' ';
      for (int i = 0; i < 20; ++i) b += QByteArray(kWords[(w++ * 5) % 17]) + ' ';
      doc.AddTextItem(a, 0, p % 2);
      doc.AddTextItem(b, 1, -1);
      paragraphs << QString::fromLatin1(a + b);
      chars += int(a.size() + b.size());
    }
  }
};

LongDoc& longDoc() {
  static LongDoc d;
  return d;
}

// Dark pixels of a painted picture, every other row and column.
int inkOf(const QImage& img) {
  int ink = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) ink += qGray(img.pixel(x, y)) < 128;
  return ink;
}

// About 150,000 characters in lines of 600 pixels: well over 1,500 lines.
bool laidOutWhole(benchmark::State& state, const TCustomRVFormattedData& doc) {
  const int last = doc.ItemCount() - 1;
  return bench::Check(state,
                      doc.DrawItems.Count() > 1500 && doc.DocumentHeight > 15000 && last >= 0 &&
                          doc.GetItem(last)->DrawItemNo >= 0,
                      "the document was not laid out whole");
}

void BM_FullFormat(benchmark::State& state) {
  LongDoc& d = longDoc();
  int first = -1, differed = 0;
  for (auto _ : state) {
    d.doc.Format();
    benchmark::DoNotOptimize(d.doc.DocumentHeight);
    if (first < 0) first = d.doc.DocumentHeight;
    else if (d.doc.DocumentHeight != first) ++differed;
  }
  if (!laidOutWhole(state, d.doc)) return;
  if (!bench::Check(state, differed == 0, "the same text laid out to other heights")) return;
  state.counters["draw_items"] = d.doc.DrawItems.Count();
}
BENCHMARK(BM_FullFormat)->Unit(benchmark::kMillisecond);

void BM_ReformatOneParagraph(benchmark::State& state) {
  LongDoc& d = longDoc();
  d.doc.Format();
  if (!laidOutWhole(state, d.doc)) return;
  // The middle paragraph: its two items.
  const int item = (d.doc.ItemCount() / 4) * 2;
  const int height = d.doc.DocumentHeight, count = d.doc.DrawItems.Count();
  int wrong = 0;
  for (auto _ : state) {
    const int first = d.doc.ItemToFirstDrawItem(item);
    const int last = d.doc.ItemToFirstDrawItem(item + 2) - 1;
    if (first < 0 || last < first) ++wrong;
    d.doc.ReformatParas(first, last, 0);
    benchmark::DoNotOptimize(d.doc.DocumentHeight);
  }
  // The same paragraph again: the same lines, the same document.
  bench::Check(state, wrong == 0 && d.doc.DocumentHeight == height && d.doc.DrawItems.Count() == count,
               "laying out one paragraph again changed the document");
}
BENCHMARK(BM_ReformatOneParagraph)->Unit(benchmark::kMicrosecond);

void BM_PaintOneScreen(benchmark::State& state) {
  LongDoc& d = longDoc();
  d.doc.Format();
  if (!laidOutWhole(state, d.doc)) return;
  QImage img(610, 800, QImage::Format_RGB32);
  img.fill(Qt::white);
  const int y = d.doc.DocumentHeight / 2;
  for (auto _ : state) {
    QPainter p(&img);
    d.doc.PaintTo(p, 0, y, QRect(0, 0, 610, 800));
  }
  bench::Check(state, inkOf(img) > 500, "the screen painted no text");
}
BENCHMARK(BM_PaintOneScreen)->Unit(benchmark::kMillisecond);

// The same text in the off-screen renderer, cut into 50 pages.
struct PagedDoc {
  TRVStyle style;
  TRVReportHelper helper;
  int pageHeight = 0;
  PagedDoc() {
    style.TextStyles().Clear();
    style.TextStyles().Add();
    style.TextStyles().Add()->Style = fsBold;
    style.ParaStyles().Clear();
    style.ParaStyles().Add();
    style.ParaStyles().Add()->Alignment = rvaJustify;
    TReportRVData& doc = helper.RichText();
    doc.SetRVStyle(&style);
    for (int p = 0; p < longDoc().doc.ItemCount(); ++p)
      doc.AddTextItem(longDoc().doc.GetItemTextRaw(p), longDoc().doc.GetItem(p)->StyleNo,
                      longDoc().doc.GetItem(p)->GetSameAsPrev() ? -1 : longDoc().doc.GetItem(p)->ParaNo);
    helper.Init(610);
    pageHeight = doc.DocumentHeight / 50 + 1;
  }
};

void BM_PaginateFiftyPages(benchmark::State& state) {
  static PagedDoc d;
  TReportRVData& doc = d.helper.RichText();
  int first = -1, differed = 0;
  for (auto _ : state) {
    doc.Pages.Clear();
    doc.Next = TReportRVData::PageState();
    while (d.helper.FormatNextPage(d.pageHeight)) {
    }
    benchmark::DoNotOptimize(doc.Pages.Count());
    if (first < 0) first = doc.Pages.Count();
    else if (doc.Pages.Count() != first) ++differed;
  }
  // A page a fiftieth of the document high: about fifty pages, every time.
  if (!bench::Check(state, doc.Pages.Count() >= 49 && doc.Pages.Count() <= 53 && differed == 0,
                    "the document was not cut into about fifty pages"))
    return;
  state.counters["pages"] = doc.Pages.Count();
}
BENCHMARK(BM_PaginateFiftyPages)->Unit(benchmark::kMicrosecond);

void BM_DrawOnePage(benchmark::State& state) {
  static PagedDoc d;
  while (d.helper.FormatNextPage(d.pageHeight)) {
  }
  if (!bench::Check(state, d.helper.RichText().Pages.Count() >= 25, "there is no page 25 to draw")) return;
  QImage img(610, d.pageHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    img.fill(Qt::white);
    QPainter p(&img);
    d.helper.DrawPage(25, p, false, d.pageHeight);
  }
  bench::Check(state, inkOf(img) > 500, "the page drew no text");
}
BENCHMARK(BM_DrawOnePage)->Unit(benchmark::kMillisecond);

// One paragraph of state.range(0) characters, without a space or in words,
// in 8-bit or Unicode text, laid out in lines of 424 pixels: the time per
// character stays the same from 100,000 to 400,000 characters.
void layoutOneLongParagraph(benchmark::State& state, bool unicode, bool words) {
  TRVStyle style;
  style.TextStyles().Clear();
  style.TextStyles().Add()->Unicode = unicode;
  style.ParaStyles().Clear();
  style.ParaStyles().Add();
  TCustomRVFormattedData doc;
  doc.SetRVStyle(&style);
  doc.AreaWidth = 424 + doc.LeftMargin + doc.RightMargin;
  doc.MaxTextWidth = 424;
  const int n = int(state.range(0));
  QByteArray run(n, 'x');
  for (int i = 0; i < n; ++i) run[i] = words && i % 7 == 6 ? ' ' : char('a' + (i * 7) % 26);
  if (unicode) doc.AddTextW(QString::fromLatin1(run), 0, 0);
  else doc.AddTextItem(run, 0, 0);
  for (auto _ : state) {
    doc.Format();
    benchmark::DoNotOptimize(doc.DocumentHeight);
  }
  // Lines of 424 pixels hold well under 200 characters; every character is
  // on a line but the blank a line may end at.
  const int lines = doc.DrawItems.Count();
  int laid = 0;
  for (int i = 0; i < lines; ++i) laid += doc.GetDrawItemEndOffset(i) - doc.GetDrawItemStartOffset(i);
  if (!bench::Check(state, lines > n / 200 && laid <= n && laid >= n - lines, "the paragraph was not broken into lines"))
    return;
  state.counters["lines"] = doc.DrawItems.Count();
  state.counters["time_per_char"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_LongRunWithoutSpaces(benchmark::State& state) { layoutOneLongParagraph(state, false, false); }
void BM_LongRunWithoutSpacesUnicode(benchmark::State& state) { layoutOneLongParagraph(state, true, false); }
void BM_LongParagraphOfWords(benchmark::State& state) { layoutOneLongParagraph(state, false, true); }
void BM_LongParagraphOfWordsUnicode(benchmark::State& state) { layoutOneLongParagraph(state, true, true); }
BENCHMARK(BM_LongRunWithoutSpaces)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongRunWithoutSpacesUnicode)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongParagraphOfWords)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongParagraphOfWordsUnicode)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// The reference: Qt's own layout of the same paragraphs at the same width.
void BM_QTextLayoutReference(benchmark::State& state) {
  LongDoc& d = longDoc();
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  qreal height = 0;
  for (auto _ : state) {
    qreal y = 0;
    for (const QString& p : d.paragraphs) {
      QTextLayout layout(p, font);
      layout.beginLayout();
      while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(600);
        line.setPosition(QPointF(0, y));
        y += line.height();
      }
      layout.endLayout();
    }
    benchmark::DoNotOptimize(y);
    height = y;
  }
  bench::Check(state, height > 15000, "Qt laid out no lines");
}
BENCHMARK(BM_QTextLayoutReference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv);
}
