// The viewer control on a 50-page document (about 55,000 pixels high, 600
// pixels wide): a hit test at a point, and a scroll by one page with the
// repaint it causes; and the import of 100 KB of HTML into a document.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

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

void BM_HitTest(benchmark::State& state) {
  BigViewer& v = viewer();
  TRichTextRVData* d = v.rt.RVData();
  int i = 0;
  for (auto _ : state) {
    // Points spread over the whole document.
    const int y = (i * 7919) % d->DocumentHeight;
    const int x = (i * 131) % 600;
    ++i;
    int offs, no;
    d->FindDrawItemAtPos(x, y, false, offs, no);
    benchmark::DoNotOptimize(no);
  }
  state.counters["height_px"] = d->DocumentHeight;
  state.counters["draw_items"] = d->DrawItems.Count();
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_HyperlinkUnderMouse(benchmark::State& state) {
  BigViewer& v = viewer();
  TRichTextRVData* d = v.rt.RVData();
  v.rt.SetVPos(v.rt.YSize() / 2, false);
  int i = 0;
  for (auto _ : state) {
    d->MouseMove(0, (i * 131) % 600, (i * 37) % 780);
    ++i;
  }
}
BENCHMARK(BM_HyperlinkUnderMouse)->Unit(benchmark::kMicrosecond);

void BM_ScrollRepaint(benchmark::State& state) {
  BigViewer& v = viewer();
  QImage target(v.rt.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  int page = 0;
  const int step = 700 / v.rt.VSmallStep();
  for (auto _ : state) {
    v.rt.SetVPos((page++ * step) % std::max(1, v.rt.YSize() - step), false);
    QPainter p(&target);
    v.rt.viewport()->render(&p);
  }
}
BENCHMARK(BM_ScrollRepaint)->Unit(benchmark::kMillisecond);

void BM_ImportHtml100K(benchmark::State& state) {
  QByteArray html = "<html><head><title>t</title><style>p{color:#333}</style></head><body>";
  int n = 0;
  while (html.size() < 100 * 1024) {
    html += "<p>Some <b>bold</b> and <i>italic</i> text, <font face=\"Arial\" size=\"4\" color=\"#ff0000\">a "
            "font</font> and <a href=\"page" +
            QByteArray::number(n) + ".html\">a link</a>&nbsp;&amp; more.</p>\n<ul><li>one</li><li>two</li></ul>";
    ++n;
  }
  for (auto _ : state) {
    TRVStyle style;
    TCustomRVData doc;
    doc.SetRVStyle(&style);
    TRvHtmlImporter imp;
    imp.LoadHtml(doc, html);
    benchmark::DoNotOptimize(doc.ItemCount());
  }
  state.counters["bytes"] = double(html.size());
}
BENCHMARK(BM_ImportHtml100K)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
