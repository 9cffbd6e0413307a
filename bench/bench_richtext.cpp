// The viewer control on a 50-page document (about 55,000 pixels high, 600
// pixels wide): a hit test at a point, and a scroll by one page with the
// repaint it causes; and the import of 100 KB of HTML into a document.
// Run with QT_QPA_PLATFORM=offscreen.

#include "BenchCheck.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "richtext/io/RVHtmlImporter.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichText.h"

using namespace tavolin;

namespace {

const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,",
                        "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "magna."};

// A page is about 1100 pixels of text.
constexpr int kPages = 50;
constexpr int kPageHeight = 1100;

struct BigViewer {
  TRVStyle style;
  TRichText rt;
  BigViewer() {
    style.TextStyles().Clear();
    style.TextStyles().Add();
    style.TextStyles().Add()->Style = fsBold;
    TFontInfo* link = style.TextStyles().Add();
    link->Jump = true;
    link->Color = 0xFF0000;
    style.ParaStyles().Clear();
    style.ParaStyles().Add();
    rt.SetStyle(&style);
    rt.resize(620, 800);
    int w = 0, p = 0;
    while (true) {
      QString a, b;
      for (int i = 0; i < 30; ++i) a += QString::fromLatin1(kWords[(w++ * 7) % 17]) + u' ';
      for (int i = 0; i < 20; ++i) b += QString::fromLatin1(kWords[(w++ * 5) % 17]) + u' ';
      rt.AddTextItem(a, 0, 0);
      rt.AddTextItem(b, (p++ % 5) == 0 ? 2 : 1, -1);
      if (p % 20 == 0) {
        rt.Format();
        if (rt.GetDocumentHeight() >= kPages * kPageHeight) break;
      }
    }
    rt.Format();
  }
};

BigViewer& viewer() {
  static BigViewer v;
  return v;
}

// The document every case works on was laid out whole.
bool laidOut(benchmark::State& state, BigViewer& v) {
  return bench::Check(state, v.rt.GetDocumentHeight() >= kPages * kPageHeight && v.rt.RVData()->DrawItems.Count() > 0,
                      "the document was not laid out");
}

void BM_HitTest(benchmark::State& state) {
  BigViewer& v = viewer();
  if (!laidOut(state, v)) return;
  TRichTextRVData* d = v.rt.RVData();
  int i = 0, missed = 0, far = 0;
  for (auto _ : state) {
    // Points spread over the whole document.
    const int y = (i * 7919) % d->DocumentHeight;
    const int x = (i * 131) % 600;
    ++i;
    int offs, no;
    d->FindDrawItemAtPos(x, y, false, offs, no);
    benchmark::DoNotOptimize(no);
    // The item found stands on the line at that height (or the nearest one
    // in a margin).
    if (no < 0 || no >= d->DrawItems.Count()) {
      ++missed;
      continue;
    }
    const TRVDrawLineInfo* di = d->DrawItems.GetItem(no);
    if (y < di->Top - 2 * di->Height || y > di->Top + 3 * di->Height) ++far;
  }
  if (!bench::Check(state, missed == 0, "a point found no draw item")) return;
  if (!bench::Check(state, far == 0, "a point found an item far from it")) return;
  state.counters["height_px"] = d->DocumentHeight;
  state.counters["draw_items"] = d->DrawItems.Count();
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_HyperlinkUnderMouse(benchmark::State& state) {
  BigViewer& v = viewer();
  if (!laidOut(state, v)) return;
  TRichTextRVData* d = v.rt.RVData();
  v.rt.SetVPos(v.rt.YSize() / 2, false);
  int i = 0, overLink = 0, elsewhere = 0;
  for (auto _ : state) {
    d->MouseMove(0, (i * 131) % 600, (i * 37) % 780);
    ++i;
    if (d->HoverJumpID >= 0) ++overLink;
    else ++elsewhere;
  }
  // A fifth of the paragraphs end in a link: some points are over one.
  if (!bench::Check(state, state.iterations() < 100 || (overLink > 0 && elsewhere > 0),
                    "the mouse never found a hyperlink, or found nothing else"))
    return;
  state.counters["over_link"] = overLink;
}
BENCHMARK(BM_HyperlinkUnderMouse)->Unit(benchmark::kMicrosecond);

void BM_ScrollRepaint(benchmark::State& state) {
  BigViewer& v = viewer();
  if (!laidOut(state, v)) return;
  QImage target(v.rt.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  int page = 0, notMoved = 0;
  const int step = 700 / v.rt.VSmallStep();
  target.fill(Qt::white);
  for (auto _ : state) {
    const int pos = (page++ * step) % std::max(1, v.rt.YSize() - step);
    v.rt.SetVPos(pos, false);
    if (v.rt.VPos() != pos) ++notMoved;
    QPainter p(&target);
    v.rt.viewport()->render(&p);
  }
  if (!bench::Check(state, notMoved == 0, "a scroll did not reach its position")) return;
  // The last page painted shows text: dark pixels in good number.
  int ink = 0;
  for (int y = 0; y < target.height(); y += 2)
    for (int x = 0; x < target.width(); x += 2) ink += qGray(target.pixel(x, y)) < 128;
  bench::Check(state, ink > 200, "the repaint drew no text");
}
BENCHMARK(BM_ScrollRepaint)->Unit(benchmark::kMillisecond);

// The timed imports of a page checked once: each gives as many items.
void timeImports(benchmark::State& state, const QByteArray& html, int expectedItems, quint32 options) {
  int wrong = 0;
  for (auto _ : state) {
    TRVStyle style;
    TCustomRVData doc;
    doc.SetRVStyle(&style);
    doc.SetOptions(doc.GetOptions() | options);
    TRvHtmlImporter imp;
    imp.LoadHtml(doc, html);
    benchmark::DoNotOptimize(doc.ItemCount());
    if (doc.ItemCount() != expectedItems) ++wrong;
  }
  if (!bench::Check(state, wrong == 0, "an import gave another document")) return;
  state.counters["bytes"] = double(html.size());
}

void BM_ImportHtml100K(benchmark::State& state) {
  QByteArray html = "<html><head><title>t</title><style>p{color:#333}</style></head><body>";
  int n = 0;
  while (html.size() < 100 * 1024) {
    html += "<p>Some <b>bold</b> and <i>italic</i> text, <font face=\"Arial\" size=\"4\" color=\"#ff0000\">a "
            "font</font> and <a href=\"page" +
            QByteArray::number(n) + ".html\">a link</a>&nbsp;&amp; more.</p>\n<ul><li>one</li><li>two</li></ul>";
    ++n;
  }
  // One import, checked whole: every paragraph and its link came in.
  int expectedItems = 0;
  {
    TRVStyle style;
    TCustomRVData doc;
    doc.SetRVStyle(&style);
    TRvHtmlImporter imp;
    imp.LoadHtml(doc, html);
    int links = 0;
    for (int i = 0; i < doc.ItemCount(); ++i) {
      const TCustomRVItemInfo* item = doc.GetItem(i);
      if (item->StyleNo >= 0 && style.TextStyles().Items(item->StyleNo)->Jump) ++links;
    }
    if (!bench::Check(state, links == n, "links went missing")) return;
    expectedItems = doc.ItemCount();
  }
  timeImports(state, html, expectedItems, 0);
}
BENCHMARK(BM_ImportHtml100K)->Unit(benchmark::kMillisecond);

// Lists whose items go on after a nested list, and addresses full of
// references, at two sizes: the import time grows with the page.
void BM_ImportHtmlListsAndAddresses(benchmark::State& state) {
  const qsizetype bytes = state.range(0) * 1024;
  QByteArray html = "<body>";
  int n = 0;
  while (html.size() < bytes) {
    html += "<ul><li>item <a href=\"s?q=" + QByteArray::number(n) +
            "&amp;lang=en&copy=2&#38;x=&#x26;\">link</a><ul><li>inner <sup>a<sub>b</sub></sup></ul>after "
            "<b>the</b> list<p>more</p></li></ul><h2>Head &amp; more</h2>\n";
    ++n;
  }
  const QByteArray address = "s?q=0&lang=en&copy=2&x=&";
  int expectedItems = 0;
  {
    TRVStyle style;
    TCustomRVData doc;
    doc.SetRVStyle(&style);
    doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
    TRvHtmlImporter imp;
    imp.LoadHtml(doc, html);
    int links = 0, indented = 0;
    bool firstAddress = false;
    for (int i = 0; i < doc.ItemCount(); ++i) {
      const TCustomRVItemInfo* item = doc.GetItem(i);
      if (item->StyleNo >= 0 && style.TextStyles().Items(item->StyleNo)->Jump) {
        if (links == 0) firstAddress = item->Tag.Str == address;
        ++links;
      }
      if (doc.IsParaStart(i) && style.ParaStyles().Items(item->ParaNo)->LeftIndent == 48) ++indented;
    }
    if (!bench::Check(state, links == n && firstAddress, "an address went missing or changed")) return;
    if (!bench::Check(state, indented == n, "text after a nested list left its item")) return;
    expectedItems = doc.ItemCount();
  }
  timeImports(state, html, expectedItems, rvoTagsArePChars);
}
BENCHMARK(BM_ImportHtmlListsAndAddresses)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv);
}
