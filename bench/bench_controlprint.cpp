// Printing a shown editor whose document holds 10,000 and 20,000 line edits
// in one paragraph (and a 500 x 20 table with an edit in every cell): the
// document laid out for pages of a 96-dpi device and every page drawn. Each
// run checks that every control was laid out on a page and drawn (the
// frames' ink on the pages). The program exits non-zero when a check fails,
// when 10,000 controls take more than 10 s, or when 20,000 take more than
// 2.5 times as long as 10,000. Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "BenchCheck.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/layout/DLines.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/layout/RVPrint.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;

namespace {

std::map<std::string, double>& seconds() {
  static std::map<std::string, double> s;
  return s;
}

QLineEdit* newEdit(int n) {
  auto* e = new QLineEdit(QStringLiteral("edit %1").arg(n));
  e->resize(60, 20);
  return e;
}

// The editor as the text-box window shows it, holding the controls.
struct Editor {
  TRVStyle style;
  TRichTextEdit rt;
  int controls = 0;
  Editor() {
    rt.SetStyle(&style);
    rt.resize(800, 600);
  }
  void paragraph(int count) {
    rt.AddTextItem(QStringLiteral("controls:"), 0, 0);
    for (int i = 0; i < count; ++i) {
      auto* item = new TRVControlItemInfo(rt.RVData(), newEdit(i), 0);
      item->ParaNo = -1;
      rt.RVData()->AppendItem(QByteArray("c") + QByteArray::number(i), item);
    }
    controls += count;
  }
  void table(int rows, int cols) {
    auto* t = new TRVTableItemInfo(rows, cols, rt.RVData());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        auto* item = new TRVControlItemInfo(cell, newEdit(r * cols + c), 0);
        item->ParaNo = -1;
        cell->AppendItem(QByteArray("c"), item);
      }
    rt.RVData()->AddItemAsIs(QByteArray(), t);
    controls += rows * cols;
  }
  void show() {
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
};

QImage deviceOf(int dpi) {
  QImage img(1, 1, QImage::Format_RGB32);
  img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  return img;
}

// Control items laid out by the printer, its cells' included.
int printedControls(const TCustomRVFormattedData& d) {
  int n = 0;
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* di = d.DrawItems.GetItem(i);
    const TCustomRVItemInfo* item = d.GetItem(di->ItemNo);
    if (item->StyleNo == rvsComponent) ++n;
    if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item))
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (const TRVTableCellData* cell = table->GetCell(r, c))
            for (int k = 0; k < cell->ItemCount(); ++k) n += cell->GetItem(k)->StyleNo == rvsComponent;
  }
  return n;
}

void printAll(benchmark::State& state, const std::string& name, const std::function<void(Editor&)>& fill) {
  Editor e;
  fill(e);
  e.show();
  const QImage device = deviceOf(96);
  const QSize page(816, 1056);
  const QMargins margins(48, 48, 48, 48);
  long long ink = 0;
  int pages = 0, laidOut = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    qint64 counted = 0;
    timer.start();
    TRVDocumentPrinter printer;
    if (!bench::Check(state, printer.AssignSource(*e.rt.RVData()), "nothing to print")) return;
    pages = printer.FormatPages(&device, page, margins);
    laidOut = printedControls(printer.Data());
    QImage img(page, QImage::Format_RGB32);
    ink = 0;
    for (int n = 1; n <= pages; ++n) {
      img.fill(Qt::white);
      {
        QPainter p(&img);
        printer.DrawPage(n, p);
      }
      const qint64 drawn = timer.nsecsElapsed();
      for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) ink += qGray(line[x]) < 200;
      }
      counted += timer.nsecsElapsed() - drawn;  // left out of the figure
    }
    const double took = double(timer.nsecsElapsed() - counted) / 1e9;
    seconds()[name] += took;
    state.SetIterationTime(took);
  }
  if (!bench::Check(state, pages > 0, "no page")) return;
  if (!bench::Check(state, laidOut == e.controls, "a control was not laid out on a page")) return;
  // A line edit's frame alone leaves far more than 40 dark pixels.
  if (!bench::Check(state, ink >= 40LL * e.controls, "the controls were not drawn")) return;
  state.counters["controls"] = e.controls;
  state.counters["pages"] = pages;
}

void BM_Paragraph10k(benchmark::State& s) { printAll(s, "p10k", [](Editor& e) { e.paragraph(10000); }); }
void BM_Paragraph20k(benchmark::State& s) { printAll(s, "p20k", [](Editor& e) { e.paragraph(20000); }); }
void BM_Table500x20(benchmark::State& s) { printAll(s, "t10k", [](Editor& e) { e.table(500, 20); }); }

BENCHMARK(BM_Paragraph10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Paragraph20k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Table500x20)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int rc = bench::RunBenchmarks(argc, argv);
  const auto& s = seconds();
  const auto at = [&](const char* k) { return s.count(k) ? s.at(k) : -1.0; };
  const double p10 = at("p10k"), p20 = at("p20k"), t10 = at("t10k");
  std::fprintf(stderr, "printed: 10,000 in a paragraph %.2f s, 20,000 %.2f s, 500 x 20 table %.2f s\n", p10, p20,
               t10);
  if (p10 > 10.0) bench::FailRun("10,000 controls took more than 10 s");
  if (t10 > 10.0) bench::FailRun("the 500 x 20 table took more than 10 s");
  if (p10 > 0 && p20 > 2.5 * p10) bench::FailRun("20,000 controls took more than 2.5 times as long as 10,000");
  return bench::Failed() ? 1 : rc;
}
