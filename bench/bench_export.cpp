// Export of the large benchmark site (make_big_site.py: 200 pages x 40
// objects), compared with opening the same site in one run: HTML only, and
// with its pictures (a copy of the site whose objects name real files).
//
//   bench_export [--site FILE.wss] [--pages N] [benchmark options]
// --pages makes both generated sites with N pages (200 by default), so that
// growth can be seen at two sizes.
// Counters: pages_per_s (export), export_to_open (export time / open time;
// the aims are 2 for HTML only and 3 with the pictures).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace {

QString g_site;
QString g_pictureSite;
QString g_outDir;
QString g_pages = QStringLiteral("200");

void BM_ExportVsOpen(benchmark::State& state, int mode) {
  const QString& path = mode == tavolin::pmPagesOnly ? g_site : g_pictureSite;
  double openTotal = 0, exportTotal = 0;
  int pages = 0;
  for (auto _ : state) {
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
    job.OutputFolder = g_outDir + QStringLiteral("/export/");
    t.restart();
    if (!tavolin::PublishSite(&site, &job, true)) {
      state.SkipWithError(qPrintable(job.Errors().join(QLatin1Char('\n'))));
      return;
    }
    const double exported = t.nsecsElapsed() / 1e9;
    openTotal += open;
    exportTotal += exported;
    pages += site.GetPageCount();
    state.SetIterationTime(exported);
  }
  state.counters["pages_per_s"] = pages / exportTotal;
  state.counters["export_to_open"] = exportTotal / openTotal;
}

BENCHMARK_CAPTURE(BM_ExportVsOpen, html_only, int(tavolin::pmPagesOnly))
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_ExportVsOpen, with_pictures, int(tavolin::pmAll))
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
  QCoreApplication app(restCount, rest.data());
  QTemporaryDir work;
  g_outDir = work.path();
  tavolin::ResetSettingsToDefaults();
  tavolin::AppFolder = QStringLiteral(TAVOLIN_DATA_DIR "/");
  tavolin::ComponentFolder = tavolin::AppFolder + QStringLiteral("Component/");
  tavolin::TempFolder = work.path() + QStringLiteral("/");
  tavolin::BgSoundScript = tavolin::LoadBgSoundScript();
  const QString script =
      QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/make_big_site.py");
  if (g_site.isEmpty()) {
    g_site = work.path() + QStringLiteral("/big.wss");
    if (QProcess::execute(QStringLiteral("python3"),
                          {script, g_site, QStringLiteral("--pages"), g_pages}) != 0) {
      std::fprintf(stderr, "cannot run %s\n", qPrintable(script));
      return 1;
    }
  }
  g_pictureSite = work.path() + QStringLiteral("/pictures/big.wss");
  QDir().mkpath(work.path() + QStringLiteral("/pictures/files"));
  if (QProcess::execute(QStringLiteral("python3"),
                        {script, g_pictureSite, QStringLiteral("--pages"), g_pages,
                         QStringLiteral("--files"), work.path() + QStringLiteral("/pictures/files")}) != 0) {
    std::fprintf(stderr, "cannot run %s\n", qPrintable(script));
    return 1;
  }
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
