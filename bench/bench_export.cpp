// Export of the large benchmark site (make_big_site.py: 200 pages x 40
// objects), each export timed beside opening the same site in the same
// iteration, as a user meets it: open, then the first export after the
// opening. The renderers are registered as the program registers them, so
// shapes are drawn (or taken from the drawing cache) and text boxes set to be
// published as pictures are drawn.
//
//   bench_export [--site FILE.wss] [--picture-site FILE.wss] [--pages N] [--threads N] [benchmark options]
// --pages makes both generated sites with N pages (200 by default), so that
// growth can be seen at two sizes; --threads sets how many threads draw the
// pictures (by default one per processor the bench may run on).
// --picture-site takes a site made with make_big_site.py --files beside it
// instead of making one (the thread checker cannot follow a process started
// from the bench: tools/tsan/qt.supp).
//
// Cases:
//   html_only       pages only;
//   with_pictures   everything, twice per iteration: with the drawing cache
//                   emptied first (the first export of a site ever: every
//                   shape drawn), then opened again and exported with the
//                   cache holding what the first export drew.
// Each case runs nine iterations and judges their medians.
// Counters: open_ms and export_ms (medians; with the pictures cold_ms and
// warm_ms), export_to_open (median of the per-iteration quotients; with the
// pictures cold_to_open and warm_to_open), cpu_export_to_open (HTML only: the
// same quotient in processor time of the thread, which a busy machine
// disturbs less), with the pictures cp_ms and
// warm_to_cp (the export after a reopen beside `cp -r` of its own output,
// run right after it), pages and pictures (written by each export), drawn and
// cached (per export: pictures drawn, pictures taken from the cache), threads.
// Goals, checked: HTML only within 2 times the opening (export_to_open), with
// the pictures within 3 times copying the output (warm_to_cp); a case that
// misses its goal fails the run.
// Each export is checked for its work: every page written, and with the
// pictures one picture file in the export per drawn object, every one of them
// drawn with the cache emptied and taken from it after. A case that finds less
// stops with an error instead of reporting a time, and the run fails.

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
#include <cstdlib>
#include <cstring>
#include <ctime>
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

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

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

bool g_failed = false;

// Stops the case with an error instead of a time; the run then fails.
void fail(benchmark::State& state, const QString& why) {
  g_failed = true;
  state.SkipWithError(qPrintable(why));
}

// One opening of the site and its export into a fresh output folder, with a
// fresh working folder (a new session of the program).
struct Run {
  double open = 0, exported = 0, copied = 0;
  double openCpu = 0, exportedCpu = 0;  // processor time of this thread
  tavolin::DrawingStats before, after;
  int pages = 0, shapePictures = 0, pictures = 0;
  QString error;
};

Run openAndExport(const QString& path, int mode, const QStringList& drawnNames) {
  Run run;
  const QString out = g_work + QStringLiteral("/export/");
  const QString working = g_work + QStringLiteral("/working/");
  QDir(out).removeRecursively();
  QDir(working).removeRecursively();
  QDir().mkpath(working);
  tavolin::TempFolder = working;
  run.before = tavolin::GetDrawingStats();
  QElapsedTimer t;
  t.start();
  double cpu = threadSeconds();
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(path) != 1) {
    run.error = QStringLiteral("cannot open the site");
    return run;
  }
  run.open = t.nsecsElapsed() / 1e9;
  run.openCpu = threadSeconds() - cpu;
  tavolin::TSitePublishInfo job;
  job.Mode = mode;
  job.OutputFolder = out;
  t.restart();
  cpu = threadSeconds();
  if (!tavolin::PublishSite(&site, &job, true)) {
    run.error = job.Errors().join(QLatin1Char('\n'));
    return run;
  }
  run.exported = t.nsecsElapsed() / 1e9;
  run.exportedCpu = threadSeconds() - cpu;
  run.after = tavolin::GetDrawingStats();
  run.pages = job.WrittenPageCount() == countFiles(out, {QStringLiteral("*.html")}) ? job.WrittenPageCount() : -1;
  run.shapePictures = presentFiles(out + job.PicturePrefix(), drawnNames);
  run.pictures = countFiles(out + job.PictureSubFolder, {QStringLiteral("*")});
  if (mode != tavolin::pmPagesOnly) {
    // The same files copied by the system's own tool, as the yardstick.
    const QString copy = g_work + QStringLiteral("/copy");
    QDir(copy).removeRecursively();
    t.restart();
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), out, copy}) != 0) {
      run.error = QStringLiteral("cp -r of the output failed");
      return run;
    }
    run.copied = t.nsecsElapsed() / 1e9;
  }
  return run;
}

constexpr double kHtmlToOpenGoal = 2.0;
constexpr double kPicturesToCopyGoal = 3.0;

long long drawnBy(const Run& r) { return r.after.drawn - r.before.drawn; }
long long cachedBy(const Run& r) { return r.after.fromCache - r.before.fromCache; }

// Why the export did less than it must; empty when it did it all.
QString shortfall(const Run& r, const char* what, int pages, int shapes, bool cold, bool pictures) {
  if (!r.error.isEmpty()) return QString::fromLatin1(what) + QStringLiteral(": ") + r.error;
  if (r.pages != pages)
    return QStringLiteral("%1: %2 of %3 pages written").arg(QLatin1String(what)).arg(r.pages).arg(pages);
  if (!pictures) return QString();
  const long long drawn = drawnBy(r), cached = cachedBy(r);
  // Emptied, the cache holds only what this export drew (objects alike share a picture).
  if (r.shapePictures < shapes || (cold ? drawn == 0 || drawn + cached < shapes : cached < shapes))
    return QStringLiteral("%1: %2 shape pictures exported, %3 drawn and %4 taken from the cache, for %5 shapes")
        .arg(QLatin1String(what))
        .arg(r.shapePictures)
        .arg(drawn)
        .arg(cached)
        .arg(shapes);
  return QString();
}

void BM_ExportVsOpen(benchmark::State& state, int mode) {
  const bool withPictures = mode != tavolin::pmPagesOnly;
  const QString& path = withPictures ? g_pictureSite : g_site;
  QStringList drawnNames;
  int expectedPages = 0;
  {
    tavolin::TXMLWebSite site;
    if (site.LoadFromFile(path) != 1) {
      fail(state, QStringLiteral("cannot open the site"));
      return;
    }
    expectedPages = site.GetPageCount();
    if (withPictures) drawnNames = drawnPictureNames(site);
  }
  const int expectedPictures = int(drawnNames.size());
  if (expectedPages == 0 || (withPictures && expectedPictures == 0)) {
    fail(state, QStringLiteral("the site holds nothing to export"));
    return;
  }
  std::vector<double> opens, exports, ratios, warms, warmRatios, copies, copyRatios, cpuRatios;
  long long drawn = 0, cached = 0, pictures = 0, runs = 0;
  for (auto _ : state) {
    // The first export of the site ever: nothing kept from earlier sessions.
    if (withPictures) tavolin::ClearDrawingCache();
    // Opens and exports once, checks the work and keeps the figures; false
    // when the export fell short (the run is then stopped).
    const auto exportOnce = [&](const char* what, bool drawsAll, std::vector<double>& times,
                                std::vector<double>& quotients, double* exported) {
      const Run run = openAndExport(path, mode, drawnNames);
      if (const QString why = shortfall(run, what, expectedPages, expectedPictures, drawsAll, withPictures);
          !why.isEmpty()) {
        fail(state, why);
        return false;
      }
      opens.push_back(run.open);
      times.push_back(run.exported);
      quotients.push_back(run.exported / run.open);
      if (drawsAll) cpuRatios.push_back(run.exportedCpu / run.openCpu);
      drawn += drawnBy(run);
      cached += cachedBy(run);
      pictures += run.pictures;
      ++runs;
      *exported = run.exported;
      if (!drawsAll && withPictures) {
        copies.push_back(run.copied);
        copyRatios.push_back(run.exported / run.copied);
      }
      return true;
    };
    double seconds = 0;
    if (!exportOnce("first export", true, exports, ratios, &seconds)) return;
    state.SetIterationTime(seconds);
    if (!withPictures) continue;
    // The site opened again: its pictures come from the drawing cache.
    if (!exportOnce("export after a reopen", false, warms, warmRatios, &seconds)) return;
  }
  const double n = double(std::max(1LL, runs));
  state.counters["open_ms"] = median(opens) * 1e3;
  if (withPictures) {
    state.counters["cold_ms"] = median(exports) * 1e3;
    state.counters["cold_to_open"] = median(ratios);
    state.counters["warm_ms"] = median(warms) * 1e3;
    state.counters["warm_to_open"] = median(warmRatios);
    state.counters["cp_ms"] = median(copies) * 1e3;
    state.counters["warm_to_cp"] = median(copyRatios);
  } else {
    state.counters["export_ms"] = median(exports) * 1e3;
    state.counters["export_to_open"] = median(ratios);
    // The same in processor time of the thread that opens and exports,
    // which a busy machine disturbs less.
    state.counters["cpu_export_to_open"] = median(cpuRatios);
  }
  // The figures of a failed case are not reported: say them here.
  if (withPictures && median(copyRatios) > kPicturesToCopyGoal) {
    std::fprintf(stderr, "export with pictures: %.1f ms, cp -r: %.1f ms, %.2f times\n", median(warms) * 1e3,
                 median(copies) * 1e3, median(copyRatios));
    fail(state, QStringLiteral("the export with pictures takes more than 3 times copying its output"));
  } else if (!withPictures && median(ratios) > kHtmlToOpenGoal) {
    std::fprintf(stderr, "HTML-only export: %.1f ms, opening: %.1f ms, %.2f times (%.2f in processor time)\n",
                 median(exports) * 1e3, median(opens) * 1e3, median(ratios), median(cpuRatios));
    fail(state, QStringLiteral("the HTML-only export takes more than 2 times opening the site"));
  }
  state.counters["pages"] = expectedPages;
  state.counters["pictures"] = double(pictures) / n;
  state.counters["drawn"] = double(drawn) / n;
  state.counters["cached"] = double(cached) / n;
  state.counters["threads"] = tavolin::DrawingThreads();
}

BENCHMARK_CAPTURE(BM_ExportVsOpen, html_only, int(tavolin::pmPagesOnly))
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK_CAPTURE(BM_ExportVsOpen, with_pictures, int(tavolin::pmAll))
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--site") == 0 && i + 1 < argc) {
      g_site = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--picture-site") == 0 && i + 1 < argc) {
      g_pictureSite = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      g_pages = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      tavolin::SetDrawingThreads(std::atoi(argv[++i]));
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
  const QString script = QStringLiteral(TAVOLIN_BENCH_DIR "/make_big_site.py");
  if (g_site.isEmpty()) {
    g_site = g_work + QStringLiteral("/big.wss");
    if (QProcess::execute(QStringLiteral("python3"),
                          {script, g_site, QStringLiteral("--pages"), g_pages}) != 0) {
      std::fprintf(stderr, "cannot run %s\n", qPrintable(script));
      return 1;
    }
  }
  if (g_pictureSite.isEmpty()) {
    g_pictureSite = g_work + QStringLiteral("/pictures/big.wss");
    QDir().mkpath(g_work + QStringLiteral("/pictures/files"));
    if (QProcess::execute(QStringLiteral("python3"),
                          {script, g_pictureSite, QStringLiteral("--pages"), g_pages,
                           QStringLiteral("--files"), g_work + QStringLiteral("/pictures/files")}) != 0) {
      std::fprintf(stderr, "cannot run %s\n", qPrintable(script));
      return 1;
    }
  }
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tavolin::SetPublishRenderer(nullptr);
  return g_failed ? 1 : 0;
}
