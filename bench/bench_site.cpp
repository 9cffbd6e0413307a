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
#include <memory>
#include <vector>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/ViewOperations.h"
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

// A site file with N shared shapes shown on its first page, made once per size.
QString sharedSite(int shared) {
  const QString path = g_outDir + QStringLiteral("/shared%1.wss").arg(shared);
  if (QFileInfo::exists(path)) return path;
  tavolin::TXMLWebSite site;
  site.NewSite();
  tavolin::TXMLWebPage* page = site.GetPage(0);
  for (int i = 0; i < shared; ++i) {
    auto master = std::make_unique<tavolin::TXMLWebComponent>(nullptr);
    master->SetNode(site.GetDocument().createElement(QStringLiteral("Component")));
    master->SetType(tavolin::ckShape);
    master->SetId(QStringLiteral("g_Shape%1").arg(i + 1));
    master->SetIncludeList({page->GetId()});
    site.AddGlobalComponent(std::move(master));
  }
  page->ResolveGlobals();
  return site.SaveToFile(path) ? path : QString();
}

// Opening a page that shows N shared objects: each placeholder finds its
// master by id.
void BM_OpenPageWithSharedObjects(benchmark::State& state) {
  const int shared = int(state.range(0));
  const QString path = sharedSite(shared);
  for (auto _ : state) {
    state.PauseTiming();
    tavolin::TXMLWebSite site;
    if (path.isEmpty() || site.LoadFromFile(path) != 1) {
      state.SkipWithError("cannot open the site");
      return;
    }
    state.ResumeTiming();
    tavolin::TXMLWebPage* page = site.GetPage(0);
    page->EnsureComponents();
    if (page->GetComponentCount() != shared) {
      state.SkipWithError("placeholders went missing");
      return;
    }
  }
  state.counters["shared"] = shared;
}

// On a site just opened with N shared objects, 50 more objects are shared:
// each new shared id is looked for among the masters.
void BM_ShareObjects(benchmark::State& state) {
  const int shared = int(state.range(0));
  const int added = 50;
  const QString path = sharedSite(shared);
  for (auto _ : state) {
    state.PauseTiming();
    tavolin::TXMLWebSite site;
    if (path.isEmpty() || site.LoadFromFile(path) != 1) {
      state.SkipWithError("cannot open the site");
      return;
    }
    tavolin::TXMLWebPage* page = site.GetPage(0);
    page->EnsureComponents();
    std::vector<tavolin::TXMLWebComponent*> locals;
    for (int i = 0; i < added; ++i) {
      auto c = page->NewComponent(tavolin::ckShape);
      locals.push_back(c.get());
      page->AddComponent(std::move(c));
    }
    state.ResumeTiming();
    for (tavolin::TXMLWebComponent* c : locals)
      tavolin::GetViewOperations().ApplyMakeGlobal(page, c, site.NewGlobalId(tavolin::ckShape),
                                                   page->GetId(), false);
    if (site.GetGlobalCount() != shared + added) {
      state.SkipWithError("masters went missing");
      return;
    }
  }
  state.counters["shared"] = shared;
}

BENCHMARK(BM_OpenSite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NewIdsOnAPage)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveSite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AddAndRemovePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPageWithSharedObjects)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareObjects)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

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
