// Export of a page holding SVG pictures, as `tavolin --export` does it (the
// renderers registered as the program registers them, the page's pictures
// under the page's budget):
//   gradients  a picture object naming a drawing of 13,000 gradient fills
//              over 2000 x 2000, shown at 1000 x 1000 and resampled: its
//              work is counted and it is not drawn, so the export ends in
//              well under the 10 seconds a page export may take for it;
//   plain      a 2000 x 2000 drawing of a few hundred plain shapes, shown at
//              1000 x 1000: drawn at that size;
//   letters    three turned copies of a drawing of 600 lines of 1,000 letters
//              in nine scripts: judged by its letters, not drawn;
//   text       three turned copies of a drawing of 20 such lines: drawn.
// Counters: export_ms (the median of the iterations), cpu_ms (its processor
// time, all threads), peak_mb (the resident peak of the process after the
// case). Checked: the page is written; the gradients and the letters are
// named in the export's notes and published as they are, within 10 s and
// 20 s of processor time; the plain drawing is published as a PNG of the
// size shown, the text as three turned PNGs.
//
//   bench_svg_export [benchmark options]

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include "BenchCheck.h"
#include "common/TextDrawing.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxServices.h"

namespace {

QString g_work;

class AppPictureRenderer : public tavolin::TPictureRenderer {
 public:
  bool SaveTextAsImage(tavolin::TXMLWebComponent* component, const QString& path) override {
    return tavolin::SaveTextBoxAsImage(component, path);
  }
};

QByteArray gradients() {
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\"><defs><linearGradient "
                   "id=\"g\"><stop offset=\"0\" stop-color=\"#f00\"/><stop offset=\"1\" stop-color=\"#00f\"/>"
                   "</linearGradient></defs>";
  for (int i = 0; i < 13000; ++i) svg += "<rect width=\"2000\" height=\"2000\" fill=\"url(#g)\"/>";
  return svg + "</svg>";
}

QByteArray plain() {
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\"><rect width=\"2000\" "
                   "height=\"2000\" fill=\"#fff\"/>";
  for (int i = 0; i < 400; ++i)
    svg += "<circle cx=\"" + QByteArray::number(50 + (i % 20) * 95) + "\" cy=\"" +
           QByteArray::number(50 + (i / 20) * 95) + "\" r=\"40\" fill=\"#208040\" stroke=\"#000\"/>";
  return svg + "</svg>";
}

double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

long peakKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

void BM_SvgExport(benchmark::State& state, bool hostile) {
  const QString dir = g_work + (hostile ? QStringLiteral("/gradients/") : QStringLiteral("/plain/"));
  QDir().mkpath(dir);
  const QByteArray drawing = hostile ? gradients() : plain();
  QFile file(dir + QStringLiteral("drawing.svg"));
  if (!tavolin::bench::Check(state, file.open(QIODevice::WriteOnly) && file.write(drawing) == drawing.size(),
                             "the drawing could not be written"))
    return;
  file.close();
  std::vector<double> times;
  for (auto _ : state) {
    tavolin::TXMLWebSite site;
    site.NewSite();
    tavolin::CurrentSite = &site;
    tavolin::TXMLWebPage* page = site.GetPageAt(0);
    auto made = page->NewComponent(tavolin::ckImage);
    tavolin::TXMLWebComponent* c = made.get();
    c->SetId(QStringLiteral("drawing"));
    c->SetLeft(10);
    c->SetTop(10);
    c->SetWidth(1000);
    c->SetHeight(1000);
    c->SetAttr(QStringLiteral("src"), dir + QStringLiteral("drawing.svg"));
    c->SetAttr(QStringLiteral("previewfile"), dir + QStringLiteral("drawing.svg"));
    c->SetAttr(QStringLiteral("alt"), QStringLiteral("drawing"));
    c->SetAttrInt(QStringLiteral("originwidth"), 2000);
    c->SetAttrInt(QStringLiteral("originheight"), 2000);
    c->SetAttrInt(QStringLiteral("resample"), 1);
    page->AddComponent(std::move(made));
    tavolin::TSitePublishInfo job;
    job.OutputFolder = dir + QStringLiteral("out") + QString::number(times.size()) + QLatin1Char('/');
    QElapsedTimer clock;
    clock.start();
    const bool ok = tavolin::PublishSite(&site, &job, true);
    times.push_back(double(clock.nsecsElapsed()) / 1e6);
    tavolin::CurrentSite = nullptr;
    if (!tavolin::bench::Check(state, ok, "the export failed")) return;
    const QStringList named = job.Notes().filter(QStringLiteral("drawing.svg"));
    if (hostile) {
      if (!tavolin::bench::Check(state, named.size() == 1 && named.first().contains(QStringLiteral("paint more than")),
                                 "the gradients were not named as past the budget") ||
          !tavolin::bench::Check(state, times.back() < 10000, "the export took 10 seconds or more"))
        return;
    } else {
      const QStringList pngs = QDir(job.OutputFolder + job.PictureSubFolder).entryList({QStringLiteral("*.png")});
      if (!tavolin::bench::Check(state, named.isEmpty() && pngs.size() == 1 &&
                                            QImage(job.OutputFolder + job.PictureSubFolder + QLatin1Char('/') +
                                                   pngs.first())
                                                    .size() == QSize(1000, 1000),
                                 "the plain drawing was not published at the size shown"))
        return;
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["export_ms"] = times[times.size() / 2];
  state.counters["peak_mb"] = double(peakKb()) / 1024.0;
}

// Three turned copies of a drawing of lines of letters in nine scripts.
void BM_SvgTurnedText(benchmark::State& state, int lines) {
  const QString dir = g_work + QStringLiteral("/text%1/").arg(lines);
  QDir().mkpath(dir);
  const QByteArray drawing = tavolin::test::TextHeavyDrawing(lines, 1000);
  QFile file(dir + QStringLiteral("drawing.svg"));
  if (!tavolin::bench::Check(state, file.open(QIODevice::WriteOnly) && file.write(drawing) == drawing.size(),
                             "the drawing could not be written"))
    return;
  file.close();
  const bool refused = lines * 1000 > 50000;
  std::vector<double> times, cpu;
  for (auto _ : state) {
    tavolin::TXMLWebSite site;
    site.NewSite();
    tavolin::CurrentSite = &site;
    tavolin::TXMLWebPage* page = site.GetPageAt(0);
    for (int i = 0; i < 3; ++i) {
      auto made = page->NewComponent(tavolin::ckImage);
      tavolin::TXMLWebComponent* c = made.get();
      c->SetId(QStringLiteral("drawing%1").arg(i));
      c->SetLeft(10);
      c->SetTop(10 + 700 * i);
      c->SetWidth(800);
      c->SetHeight(600);
      c->SetAttr(QStringLiteral("src"), dir + QStringLiteral("drawing.svg"));
      c->SetAttr(QStringLiteral("previewfile"), dir + QStringLiteral("drawing.svg"));
      c->SetAttrInt(QStringLiteral("originwidth"), 800);
      c->SetAttrInt(QStringLiteral("originheight"), 600);
      c->SetAttrInt(QStringLiteral("angle"), 30 + 90 * i);
      page->AddComponent(std::move(made));
    }
    tavolin::TSitePublishInfo job;
    job.OutputFolder = dir + QStringLiteral("out") + QString::number(times.size()) + QLatin1Char('/');
    QElapsedTimer clock;
    clock.start();
    const double cpuFrom = processCpuMs();
    const bool ok = tavolin::PublishSite(&site, &job, true);
    times.push_back(double(clock.nsecsElapsed()) / 1e6);
    cpu.push_back(processCpuMs() - cpuFrom);
    tavolin::CurrentSite = nullptr;
    if (!tavolin::bench::Check(state, ok && job.Errors().isEmpty(), "the export failed")) return;
    const QStringList named = job.Notes().filter(QStringLiteral("drawing.svg"));
    const QStringList pngs = QDir(job.OutputFolder + job.PictureSubFolder).entryList({QStringLiteral("*.png")});
    if (refused) {
      if (!tavolin::bench::Check(state, !named.isEmpty() && named.first().contains(QStringLiteral("letters of text")),
                                 "the drawing was not named as past the budget") ||
          !tavolin::bench::Check(state, cpu.back() < 20000, "the export took 20 seconds of processor time or more"))
        return;
    } else if (!tavolin::bench::Check(state, named.isEmpty() && pngs.size() == 3, "the text was not drawn turned")) {
      return;
    }
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  state.counters["export_ms"] = times[times.size() / 2];
  state.counters["cpu_ms"] = cpu[cpu.size() / 2];
  state.counters["peak_mb"] = double(peakKb()) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir work;
  g_work = work.path();
  qputenv("XDG_CACHE_HOME", QFile::encodeName(g_work + QStringLiteral("/cache")));
  QGuiApplication app(argc, argv);
  tavolin::ResetSettingsToDefaults();
  tavolin::AppFolder = QStringLiteral(TAVOLIN_DATA_DIR "/");
  tavolin::ComponentFolder = tavolin::AppFolder + QStringLiteral("Component/");
  tavolin::TempFolder = g_work + QStringLiteral("/");
  tavolin::RegisterComponentHtmlWriter();
  tavolin::RegisterPreviewBuilder();
  tavolin::RegisterRichTextBoxServices();
  AppPictureRenderer renderer;
  tavolin::SetPublishRenderer(&renderer);
  benchmark::RegisterBenchmark("svg_export/gradients", BM_SvgExport, true)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("svg_export/plain", BM_SvgExport, false)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("svg_export/letters", BM_SvgTurnedText, 600)->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("svg_export/text", BM_SvgTurnedText, 20)->Iterations(3)->Unit(benchmark::kMillisecond);
  return tavolin::bench::RunBenchmarks(argc, argv);
}
