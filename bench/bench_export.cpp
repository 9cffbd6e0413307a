// Export of the large benchmark site (make_big_site.py: 200 pages x 40
// objects), each export timed beside opening the same site in the same
// iteration: open, then the first export after the opening, as a user meets
// it. The renderers are registered as the program registers them, so shapes
// are drawn (or taken from the drawing cache) and text boxes set to be
// published as pictures are drawn.
//
//   bench_export [--site FILE.wss] [--pages N] [benchmark options]
// --pages makes both generated sites with N pages (200 by default), so that
// growth can be seen at two sizes.
//
// Cases:
//   html_only            pages only;
//   with_pictures        everything, the drawing cache holding the pictures
//                        of an earlier session (a site opened again);
//   with_pictures_cold   everything with an empty drawing cache (the first
//                        export of a site ever).
// Counters: open_ms and export_ms (medians), export_to_open (median of the
// per-iteration quotients; the aims are 2 for HTML only and 3 with the
// pictures), pages and pictures (written by each export), drawn and cached
// (pictures drawn, pictures taken from the cache, per export).
// Each export is checked for its work: every page written, and with the
// pictures one picture file in the export per drawn object; a case that finds
// less stops with an error instead of reporting a time.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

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

QString g_site;
QString g_pictureSite;
QString g_work;
QString g_pages = QStringLiteral("200");

// What the program registers at start-up (src/app/main.cpp).
class AppPictureRenderer : public tavolin::TPictureRenderer {
 public:
  bool SaveTextAsImage(tavolin::TXMLWebComponent* component, const QString& path) override {
    return tavolin::SaveTextBoxAsImage(component, path);
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int countFiles(const QString& folder, const QStringList& filters) {
  int n = 0;
  QDirIterator it(folder, filters, QDir::Files);
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

// Objects whose pictures the program draws for an export (shapes, rounded
// rectangles, ellipses): each must come out as one picture file, named after
// the object's file name.
QStringList drawnPictureNames(tavolin::TXMLWebSite& site) {
  QStringList names;
  for (int i = 0; i < site.GetPageCount(); ++i) {
    tavolin::TXMLWebPage* page = site.GetPageAt(i);
    page->EnsureComponents();
    for (int j = 0; j < page->GetComponentCount(); ++j) {
      tavolin::TXMLWebComponent* c = page->GetComponent(j);
      const int kind = c->GetType() & 0x7F;
      if (kind == tavolin::ckShape || kind == tavolin::ckRoundRect || kind == tavolin::ckEllipse)
        names << c->GetFileName() + tavolin::PictureExt;
    }
  }
  return names;
}

// How many of the named files are in folder, non-empty.
int presentFiles(const QString& folder, const QStringList& names) {
  int n = 0;
  for (const QString& name : names)
    if (QFileInfo(folder + name).size() > 0) ++n;
  return n;
}

enum class Cache { Warm, Cold };

void BM_ExportVsOpen(benchmark::State& state, int mode, Cache cache) {
  const QString& path = mode == tavolin::pmPagesOnly ? g_site : g_pictureSite;
  QStringList drawnNames;
  int expectedPages = 0;
  {
    tavolin::TXMLWebSite site;
    if (site.LoadFromFile(path) != 1) {
      state.SkipWithError("cannot open the site");
      return;
    }
    expectedPages = site.GetPageCount();
    if (mode != tavolin::pmPagesOnly) drawnNames = drawnPictureNames(site);
  }
  const int expectedPictures = int(drawnNames.size());
  if (expectedPages == 0 || (mode != tavolin::pmPagesOnly && expectedPictures == 0)) {
    state.SkipWithError("the site holds nothing to export");
    return;
  }
  const QString out = g_work + QStringLiteral("/export/");
  const QString working = g_work + QStringLiteral("/working/");
  std::vector<double> opens, exports, ratios;
  long long drawn = 0, cached = 0, pictures = 0;
  for (auto _ : state) {
    // A fresh program: an empty working folder and export folder.
    state.PauseTiming();
    QDir(out).removeRecursively();
    QDir(working).removeRecursively();
    QDir().mkpath(working);
    tavolin::TempFolder = working;
    if (cache == Cache::Cold) tavolin::ClearDrawingCache();
    const tavolin::DrawingStats before = tavolin::GetDrawingStats();
    state.ResumeTiming();

    QElapsedTimer t;
    t.start();
    tavolin::TXMLWebSite site;
    if (site.LoadFromFile(path) != 1) {
      state.SkipWithError("cannot open the site");
      return;
    }
    const double open = t.nsecsElapsed() / 1e9;
    tavolin::TSitePublishInfo job;
    job.Mode = mode;
    job.OutputFolder = out;
    t.restart();
    if (!tavolin::PublishSite(&site, &job, true)) {
      state.SkipWithError(qPrintable(job.Errors().join(QLatin1Char('\n'))));
      return;
    }
    const double exported = t.nsecsElapsed() / 1e9;
    state.SetIterationTime(exported);

    state.PauseTiming();
    const tavolin::DrawingStats after = tavolin::GetDrawingStats();
    const int pages = countFiles(out, {QStringLiteral("*.html")});
    const int shapePictures = presentFiles(out + job.PicturePrefix(), drawnNames);
    const long long madeNow = (after.drawn - before.drawn) + (after.fromCache - before.fromCache);
    if (pages != expectedPages || job.WrittenPageCount() != expectedPages) {
      state.SkipWithError(qPrintable(QStringLiteral("%1 of %2 pages written").arg(pages).arg(expectedPages)));
      return;
    }
    if (mode != tavolin::pmPagesOnly && (shapePictures < expectedPictures || madeNow < expectedPictures)) {
      state.SkipWithError(qPrintable(QStringLiteral("%1 shape pictures exported, %2 drawn or taken from the "
                                                    "cache, for %3 shapes")
                                         .arg(shapePictures)
                                         .arg(madeNow)
                                         .arg(expectedPictures)));
      return;
    }
    if (cache == Cache::Cold && after.drawn == before.drawn) {
      state.SkipWithError("nothing was drawn with the drawing cache emptied");
      return;
    }
    opens.push_back(open);
    exports.push_back(exported);
    ratios.push_back(exported / open);
    drawn += after.drawn - before.drawn;
    cached += after.fromCache - before.fromCache;
    pictures += countFiles(out + job.PictureSubFolder, {QStringLiteral("*")});
    state.ResumeTiming();
  }
  const double n = double(std::max<size_t>(1, exports.size()));
  state.counters["open_ms"] = median(opens) * 1e3;
  state.counters["export_ms"] = median(exports) * 1e3;
  state.counters["export_to_open"] = median(ratios);
  state.counters["pages"] = expectedPages;
  state.counters["pictures"] = double(pictures) / n;
  state.counters["drawn"] = double(drawn) / n;
  state.counters["cached"] = double(cached) / n;
}

BENCHMARK_CAPTURE(BM_ExportVsOpen, html_only, int(tavolin::pmPagesOnly), Cache::Warm)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_ExportVsOpen, with_pictures, int(tavolin::pmAll), Cache::Warm)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_ExportVsOpen, with_pictures_cold, int(tavolin::pmAll), Cache::Cold)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--site") == 0 && i + 1 < argc) {
      g_site = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      g_pages = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    rest.push_back(argv[i]);
  }
  int restCount = int(rest.size());
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir work;
  g_work = work.path();
  // The drawing cache and settings of this run stay inside its own folder.
  qputenv("XDG_CACHE_HOME", QFile::encodeName(g_work + QStringLiteral("/cache")));
  QGuiApplication app(restCount, rest.data());
  tavolin::ResetSettingsToDefaults();
  tavolin::AppFolder = QStringLiteral(TAVOLIN_DATA_DIR "/");
  tavolin::ComponentFolder = tavolin::AppFolder + QStringLiteral("Component/");
  tavolin::TempFolder = g_work + QStringLiteral("/");
  tavolin::BgSoundScript = tavolin::LoadBgSoundScript();
  tavolin::RegisterComponentHtmlWriter();
  tavolin::RegisterPreviewBuilder();
  tavolin::RegisterRichTextBoxServices();
  AppPictureRenderer renderer;
  tavolin::SetPublishRenderer(&renderer);
  const QString script =
      QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/make_big_site.py");
  if (g_site.isEmpty()) {
    g_site = g_work + QStringLiteral("/big.wss");
    if (QProcess::execute(QStringLiteral("python3"),
                          {script, g_site, QStringLiteral("--pages"), g_pages}) != 0) {
      std::fprintf(stderr, "cannot run %s\n", qPrintable(script));
      return 1;
    }
  }
  g_pictureSite = g_work + QStringLiteral("/pictures/big.wss");
  QDir().mkpath(g_work + QStringLiteral("/pictures/files"));
  if (QProcess::execute(QStringLiteral("python3"),
                        {script, g_pictureSite, QStringLiteral("--pages"), g_pages,
                         QStringLiteral("--files"), g_work + QStringLiteral("/pictures/files")}) != 0) {
    std::fprintf(stderr, "cannot run %s\n", qPrintable(script));
    return 1;
  }
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tavolin::SetPublishRenderer(nullptr);
  return 0;
}
