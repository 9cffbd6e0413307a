// Opening and saving a large site (200 pages x 40 objects by default), to be
// compared with xmllint on the same file (see xmllint_times.sh).
//
//   bench_site [--site FILE.wss] [benchmark options]
// Without --site, the file is made by make_big_site.py beside this source.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

namespace {

QString g_site;
QString g_outDir;

void BM_OpenSite(benchmark::State& state) {
  for (auto _ : state) {
    tavolin::TXMLWebSite site;
    if (site.LoadFromFile(g_site) != 1) {
      state.SkipWithError("cannot open the site");
      return;
    }
    benchmark::DoNotOptimize(site.GetPageCount());
  }
}

void BM_SaveSite(benchmark::State& state) {
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(g_site) != 1) {
    state.SkipWithError("cannot open the site");
    return;
  }
  const QString out = g_outDir + QStringLiteral("/saved.wss");
  for (auto _ : state) {
    if (!site.SaveToFile(out)) {
      state.SkipWithError("cannot save the site");
      return;
    }
  }
}

void BM_AddAndRemovePage(benchmark::State& state) {
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(g_site) != 1) {
    state.SkipWithError("cannot open the site");
    return;
  }
  for (auto _ : state) {
    auto copy = site.DuplicatePage(site.GetPage(1));
    tavolin::TXMLWebPage* p = copy.get();
    site.AddPage(std::move(copy));
    site.MovePageToEnd(p);
    site.RemovePage(p);
  }
}

// A page of N objects getting N new ones, each with its new id, as a paste
// of many objects does.
void BM_NewIdsOnAPage(benchmark::State& state) {
  const int objects = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    tavolin::TXMLWebSite site;
    site.NewSite();
    tavolin::TXMLWebPage* page = site.GetPage(0);
    for (int i = 0; i < objects; ++i) page->AddComponent(page->NewComponent(tavolin::ckShape));
    state.ResumeTiming();
    for (int i = 0; i < objects; ++i) page->AddComponent(page->NewComponent(tavolin::ckShape));
    if (page->GetComponentCount() != 2 * objects) {
      state.SkipWithError("objects went missing");
      return;
    }
  }
  state.counters["objects"] = objects;
}

BENCHMARK(BM_OpenSite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NewIdsOnAPage)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveSite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AddAndRemovePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--site") == 0 && i + 1 < argc) {
      g_site = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    rest.push_back(argv[i]);
  }
  int restCount = int(rest.size());
  QCoreApplication app(restCount, rest.data());
  QTemporaryDir work;
  g_outDir = work.path();
  if (g_site.isEmpty()) {
    g_site = work.path() + QStringLiteral("/big.wss");
    const QString script =
        QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/make_big_site.py");
    if (QProcess::execute(QStringLiteral("python3"), {script, g_site}) != 0) {
      std::fprintf(stderr, "cannot run %s\n", qPrintable(script));
      return 1;
    }
  }
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
