// Laying out and painting a long rich-text document (about 150,000
// characters, 600 pixels wide), with QTextLayout laying out the same text
// in the same run as the reference. Run with QT_QPA_PLATFORM=offscreen.
//
// BM_LayoutBesideQTextDocument lays out the same made-up prose (paragraphs
// of words of many lengths, bold, italic and linked runs, headings, bulleted
// and numbered lists, pictures) in the editor control and in a
// QTextDocument with the same fonts and width, rounds of both in turn, and
// fails when the editor's median is more than twice Qt's (at 150,000 and
// at 600,000 characters: the cost per character stays the same).

#include "BenchCheck.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/CRVFData.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/layout/RVDrawer.h"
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

// ---------------------------------------------------------------- a new width

// A window edge dragged: the document laid out at widths a few pixels apart,
// narrower and wider in turn, by the pass after a width change and, beside
// it, by the full pass at the same widths. Arg 0: prose, half of it
// justified, some centred; arg 1: the same with right-to-left paragraphs of
// Hebrew and Arabic and letters accented with combining marks. Each case
// checks that its last layout is a fresh full pass's at that width.
struct WidthDoc {
  TRVStyle style;
  TCustomRVFormattedData doc;
  WidthDoc(bool scripts, int width) {
    style.TextStyles().Clear();
    style.TextStyles().Add()->Unicode = true;
    TFontInfo* bold = style.TextStyles().Add();
    bold->Style = fsBold;
    bold->Unicode = true;
    style.ParaStyles().Clear();
    style.ParaStyles().Add();
    style.ParaStyles().Add()->Alignment = rvaJustify;
    style.ParaStyles().Add()->Alignment = rvaCenter;
    TParaInfo* rtl = style.ParaStyles().Add();
    rtl->BiDiMode = rvbdRightToLeft;
    rtl->Alignment = rvaRight;
    doc.SetRVStyle(&style);
    doc.AreaWidth = width + doc.LeftMargin + doc.RightMargin;
    const QString hebrew[] = {QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
                              QString::fromUtf8("\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"),
                              QString::fromUtf8("\xD7\x93\xD7\xA3")};
    const QString arabic[] = {QString::fromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"),
                              QString::fromUtf8("\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8"),
                              QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7")};
    int chars = 0, w = 0;
    for (int p = 0; chars < 150000; ++p) {
      QString a, b;
      const int kind = scripts ? p % 4 : 0;
      for (int i = 0; i < 50; ++i) {
        QString word = QString::fromLatin1(kWords[(w++ * 7) % 17]);
        if (kind == 1) word = hebrew[w % 3];
        else if (kind == 2) word = arabic[w % 3];
        else if (kind == 3 && w % 3 == 0) word.insert(1, QChar(0x0301));
        (i < 30 ? a : b) += word + QLatin1Char(' ');
      }
      const int para = kind == 1 || kind == 2 ? 3 : p % 3;
      doc.AddTextW(a, 0, para);
      doc.AddTextW(b, 1, -1);
      chars += int(a.size() + b.size());
    }
  }
};

bool sameLayout(const TCustomRVFormattedData& a, const TCustomRVFormattedData& b) {
  if (a.DrawItems.Count() != b.DrawItems.Count() || a.DocumentHeight != b.DocumentHeight ||
      a.DocumentWidth != b.DocumentWidth || a.TextWidth != b.TextWidth)
    return false;
  for (int i = 0; i < a.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* x = a.DrawItems.GetItem(i);
    const TRVDrawLineInfo* y = b.DrawItems.GetItem(i);
    if (x->ItemNo != y->ItemNo || x->Offs != y->Offs || x->Length != y->Length || x->Left != y->Left ||
        x->Top != y->Top || x->Width != y->Width || x->Height != y->Height || x->SpaceBefore != y->SpaceBefore ||
        x->FromNewLine != y->FromNewLine)
      return false;
  }
  return true;
}

// The widths a dragged edge passes: 600 down to 576 and back, 4 pixels a step.
int draggedWidth(int step) {
  const int k = step % 12;
  return 600 - 4 * (k < 6 ? k : 12 - k);
}

void layoutAtNewWidths(benchmark::State& state, bool widthOnly) {
  const bool scripts = state.range(0) != 0;
  WidthDoc d(scripts, 600);
  d.doc.Format();
  int step = 0, width = 600;
  for (auto _ : state) {
    width = draggedWidth(++step);
    d.doc.AreaWidth = width + d.doc.LeftMargin + d.doc.RightMargin;
    if (widthOnly) d.doc.FormatNewWidth();
    else d.doc.Format();
    benchmark::DoNotOptimize(d.doc.DocumentHeight);
  }
  if (!laidOutWhole(state, d.doc)) return;
  WidthDoc fresh(scripts, width);
  fresh.doc.Format();
  if (!bench::Check(state, d.doc.TextWidth == width && sameLayout(d.doc, fresh.doc),
                    "the layout at the last width is not the full pass's"))
    return;
  state.counters["draw_items"] = d.doc.DrawItems.Count();
}
void BM_FullPassAtNewWidths(benchmark::State& state) { layoutAtNewWidths(state, false); }
void BM_WidthOnlyAtNewWidths(benchmark::State& state) { layoutAtNewWidths(state, true); }
BENCHMARK(BM_FullPassAtNewWidths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidthOnlyAtNewWidths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- beside QTextDocument

// Text styles of the prose: what the text-box editor starts with (Arial 10
// Unicode, a blue underlined link) and what its users add.
enum ProseStyle { psNormal, psBold, psItalic, psLink, psHeading, psQuote, psStyleCount };
enum ProsePara { ppLeft, ppJustify, ppCentre, ppHeading, ppParaCount };

struct ProseRun {
  QString text;
  ProseStyle style;
};
struct ProseParagraph {
  ProsePara para = ppLeft;
  int list = -1, level = 0;  // list 0 bullets, 1 numbers
  bool picture = false;      // a picture on a line of its own
  std::vector<ProseRun> runs;
};

constexpr int kPictureWidth = 120, kPictureHeight = 80;

// Words of a made-up language: a few thousand of them, the short ones
// common, as in real text.
class ProseWriter {
 public:
  explicit ProseWriter(unsigned seed) : rng_(seed) {
    const char* const syllables[] = {"ta", "ven", "or", "mi", "sel", "qua", "dro", "fen", "li", "ast",
                                     "pre", "om", "wy", "ka", "tur", "ble", "shi", "gon", "ex", "ral",
                                     "vo", "ti", "nam", "je", "cor", "u", "is", "by", "zel", "ph"};
    for (int i = 0; i < 4000; ++i) {
      QString w;
      const int n = 1 + int(i % 7 == 0 ? 4 : i % 3) + (i > 1000 ? 1 : 0);
      for (int k = 0; k < n; ++k) w += QLatin1String(syllables[pick(int(std::size(syllables)))]);
      words_.push_back(w);
    }
  }
  int pick(int n) { return int(rng_() % unsigned(n)); }
  // Zipf-like: word i is chosen about 1/(i+1) as often as the first.
  const QString& word() {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
    const int i = std::min(int(std::pow(double(words_.size()), u)) - 1, int(words_.size()) - 1);
    return words_[size_t(std::max(0, i))];
  }
  // A sentence of n words, capitalised, with a comma now and then.
  QString sentence(int n) {
    QString s;
    for (int i = 0; i < n; ++i) {
      QString w = word();
      if (i == 0) w[0] = w[0].toUpper();
      if (pick(17) == 0) w[0] = w[0].toUpper();
      if (pick(40) == 0) w += QString::number(pick(2000));
      s += w;
      s += i + 1 == n ? QStringLiteral(". ") : pick(9) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
    }
    return s;
  }
  // Paragraph text split into runs: now and then a few words bold, italic
  // or linked.
  std::vector<ProseRun> runs(int sentences) {
    std::vector<ProseRun> out;
    QString plain;
    for (int i = 0; i < sentences; ++i) {
      const QString s = sentence(6 + pick(18));
      const int cut = pick(4) == 0 ? int(s.indexOf(QLatin1Char(' '), int(s.size()) / 3)) : -1;
      if (cut < 0) {
        plain += s;
        continue;
      }
      const int end = std::max(cut + 1, int(s.indexOf(QLatin1Char(' '), cut + 1 + pick(20))));
      plain += s.left(cut + 1);
      out.push_back({plain, psNormal});
      plain.clear();
      const ProseStyle st = pick(3) == 0 ? psLink : pick(2) ? psBold : psItalic;
      out.push_back({s.mid(cut + 1, end - cut - 1), st});
      plain = s.mid(end);
    }
    if (!plain.isEmpty()) out.push_back({plain, psNormal});
    return out;
  }

 private:
  std::mt19937 rng_;
  std::vector<QString> words_;
};

// About `chars` characters of prose: paragraphs of two to ten sentences,
// a heading every dozen paragraphs, lists, a quote, now and then a picture.
std::vector<ProseParagraph> makeProse(int chars) {
  ProseWriter w(43);
  std::vector<ProseParagraph> out;
  int total = 0;
  for (int p = 0; total < chars; ++p) {
    ProseParagraph para;
    if (p % 12 == 0) {
      para.para = ppHeading;
      para.runs.push_back({w.sentence(3 + w.pick(5)).trimmed(), psHeading});
    } else if (p % 12 >= 5 && p % 12 <= 7) {
      para.list = p % 24 < 12 ? 0 : 1;
      para.level = p % 12 == 6 && para.list == 0 ? 1 : 0;
      para.runs = w.runs(1 + w.pick(2));
    } else if (p % 25 == 9) {
      para.para = ppCentre;
      para.picture = true;
    } else if (p % 31 == 10) {
      para.para = ppCentre;
      para.runs.push_back({w.sentence(10 + w.pick(20)), psQuote});
    } else {
      para.para = p % 3 == 0 ? ppJustify : ppLeft;
      para.runs = w.runs(2 + w.pick(9));
    }
    for (const ProseRun& r : para.runs) total += int(r.text.size());
    out.push_back(std::move(para));
  }
  return out;
}

void proseStyles(TRVStyle& style) {
  TFontInfos& t = style.TextStyles();
  t.Clear();
  for (int i = 0; i < psStyleCount; ++i) t.Add()->Unicode = true;
  t.Items(psBold)->Style = fsBold;
  t.Items(psItalic)->Style = fsItalic;
  t.Items(psLink)->Style = fsUnderline;
  t.Items(psLink)->Color = clBlue;
  t.Items(psLink)->Jump = true;
  t.Items(psHeading)->Size = 14;
  t.Items(psHeading)->Style = fsBold;
  t.Items(psQuote)->FontName = QStringLiteral("Times New Roman");
  t.Items(psQuote)->Size = 12;
  t.Items(psQuote)->Style = fsItalic;
  TParaInfos& p = style.ParaStyles();
  p.Clear();
  for (int i = 0; i < ppParaCount; ++i) p.Add();
  p.Items(ppJustify)->Alignment = rvaJustify;
  p.Items(ppCentre)->Alignment = rvaCenter;
  p.Items(ppHeading)->SpaceBefore = 12;
  p.Items(ppHeading)->SpaceAfter = 6;
  TRVListInfos& l = style.ListStyles();
  l.Clear();
  TRVListInfo* bullets = l.Add();
  for (int level = 0; level < 2; ++level) {
    TRVListLevel* lv = bullets->Levels.Add();
    lv->ListType = rvlstBullet;
    lv->FormatString = "\xB7";
    lv->MarkerIndent = 10 + 24 * level;
    lv->LeftIndent = 34 + 24 * level;
  }
  TRVListLevel* numbers = l.Add()->Levels.Add();
  numbers->ListType = rvlstDecimal;
  numbers->FormatString = "%0:s.";
  numbers->MarkerIndent = 10;
  numbers->LeftIndent = 34;
}

// The editor control holding the prose, laid out at a text width of 600.
struct ProseEditor {
  TRVStyle style;
  TRichTextEdit rt;
  explicit ProseEditor(const std::vector<ProseParagraph>& prose) {
    proseStyles(style);
    rt.SetStyle(&style);
    rt.resize(600 + rt.LeftMargin() + rt.RightMargin() + 30, 700);
    TRVEditRVData& d = *rt.RVData();
    for (const ProseParagraph& p : prose) {
      if (p.picture) {
        auto* pic = new TRVGraphicItemInfo(&d);
        pic->StyleNo = rvsPicture;
        pic->ParaNo = p.para;
        pic->ImageWidth = kPictureWidth;
        pic->ImageHeight = kPictureHeight;
        d.AppendItem(QByteArray(), pic);
        continue;
      }
      int paraNo = p.para;
      if (p.list >= 0) {
        d.SetParaListMarker(-1, p.list, false, p.para, 1, p.level);
        paraNo = -1;
      }
      for (const ProseRun& r : p.runs) {
        d.AddTextW(r.text, r.style, paraNo);
        paraNo = -1;
      }
    }
    rt.show();
    rt.Format();
    QApplication::processEvents();
    // The scroll bar takes its room once the document is known.
    rt.resize(rt.width() + 600 - rt.RVData()->TextWidth, 700);
    QApplication::processEvents();
    rt.Format();
  }
};

// The same prose in a QTextDocument of the same fonts, text width and
// paragraph spacing; not laid out yet.
std::unique_ptr<QTextDocument> proseDocument(const std::vector<ProseParagraph>& prose, TRVStyle& style,
                                             int textWidth) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setDocumentMargin(0);
  doc->setDefaultFont(RVFontForStyle(*style.TextStyles().Items(psNormal)));
  doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")),
                   QImage(kPictureWidth, kPictureHeight, QImage::Format_RGB32));
  QTextCharFormat formats[psStyleCount];
  for (int i = 0; i < psStyleCount; ++i) formats[i].setFont(RVFontForStyle(*style.TextStyles().Items(i)));
  formats[psLink].setForeground(Qt::blue);
  QTextBlockFormat blocks[ppParaCount];
  blocks[ppJustify].setAlignment(Qt::AlignJustify);
  blocks[ppCentre].setAlignment(Qt::AlignHCenter);
  blocks[ppHeading].setTopMargin(12);
  blocks[ppHeading].setBottomMargin(6);
  QTextCursor c(doc.get());
  QTextList* lists[2] = {nullptr, nullptr};
  bool first = true;
  for (const ProseParagraph& p : prose) {
    if (!first) c.insertBlock(blocks[p.para], formats[psNormal]);
    else c.setBlockFormat(blocks[p.para]);
    first = false;
    if (p.picture) {
      QTextImageFormat img;
      img.setName(QStringLiteral("picture"));
      img.setWidth(kPictureWidth);
      img.setHeight(kPictureHeight);
      c.insertImage(img);
      continue;
    }
    if (p.list >= 0) {
      const int key = p.list == 0 ? p.level : 0;
      if (p.list == 1 || key == 1 || !lists[key]) {
        QTextListFormat lf;
        lf.setStyle(p.list == 1 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        lf.setIndent(1 + p.level);
        lists[key] = c.createList(lf);
      } else {
        lists[key]->add(c.block());
      }
    } else {
      lists[0] = lists[1] = nullptr;
    }
    for (const ProseRun& r : p.runs) c.insertText(r.text, formats[r.style]);
  }
  doc->setTextWidth(textWidth);
  return doc;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_LayoutBesideQTextDocument(benchmark::State& state) {
  const std::vector<ProseParagraph> prose = makeProse(int(state.range(0)));
  qint64 chars = 0;
  for (const ProseParagraph& p : prose)
    for (const ProseRun& r : p.runs) chars += r.text.size();
  ProseEditor ed(prose);
  TRVEditRVData& d = *ed.rt.RVData();
  if (d.TextWidth != 600) std::fprintf(stderr, "text width %d\n", d.TextWidth);
  if (!bench::Check(state, d.TextWidth == 600, "the editor's text is not 600 pixels wide")) return;
  std::vector<double> ours, theirs;
  int ourLines = 0, qtLines = 0, ourHeight = 0;
  qreal qtHeight = 0;
  bool whole = true;
  for (auto _ : state) {
    // Ours: the editor's full pass, as after loading or a change of width.
    QElapsedTimer t;
    t.start();
    ed.rt.Format();
    ours.push_back(double(t.nsecsElapsed()) / 1e6);
    ourHeight = d.DocumentHeight;
    ourLines = 0;
    for (int i = 0; i < d.DrawItems.Count(); ++i) ourLines += d.DrawItems.GetItem(i)->FromNewLine;
    whole = whole && d.GetItem(d.ItemCount() - 1)->DrawItemNo >= 0;
    // Qt's: a document not laid out yet, laid out whole (its shaping included).
    std::unique_ptr<QTextDocument> doc = proseDocument(prose, ed.style, d.TextWidth);
    t.restart();
    qtHeight = doc->documentLayout()->documentSize().height();
    theirs.push_back(double(t.nsecsElapsed()) / 1e6);
    qtLines = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      whole = whole && b.layout() && b.layout()->lineCount() > 0;
      qtLines += b.layout() ? b.layout()->lineCount() : 0;
    }
  }
  if (!bench::Check(state, whole, "a paragraph was left without lines")) return;
  // Lines of 600 pixels hold 80 to 110 characters of this prose; both
  // break it into about as many lines.
  if (!bench::Check(state, ourLines > chars / 120 && qtLines > chars / 120, "too few lines for the text")) return;
  if (!bench::Check(state, std::abs(ourLines - qtLines) * 20 < qtLines,
                    "the two layouts differ by more than 5% in lines"))
    return;
  if (!bench::Check(state, ourHeight > qtHeight * 0.8 && ourHeight < qtHeight * 1.25,
                    "the two layouts are of very different heights"))
    return;
  const double ratio = median(ours) / median(theirs);
  state.counters["chars"] = double(chars);
  state.counters["ours_ms"] = median(ours);
  state.counters["qt_ms"] = median(theirs);
  state.counters["ratio"] = ratio;
  state.counters["lines"] = ourLines;
  state.counters["qt_lines"] = qtLines;
  // Shown whether or not the case passes (a failed case drops its counters).
  std::fprintf(stderr, "%lld characters: ours %.1f ms, QTextDocument %.1f ms, ratio %.2f; lines %d and %d\n",
               static_cast<long long>(chars), median(ours), median(theirs), ratio, ourLines, qtLines);
  bench::Check(state, ratio <= 2.0, "the layout took more than twice as long as QTextDocument's");
}
BENCHMARK(BM_LayoutBesideQTextDocument)->Arg(150000)->Arg(600000)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The editor control needs the widget application.
  QApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv);
}
