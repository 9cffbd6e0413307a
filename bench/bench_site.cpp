// Opening and saving a large site (200 pages x 40 objects by default), and
// opening a site of 800 pages beside libxml2's own parse of the same bytes
// in the same iteration (counters ms, parse_ms and to_parse, the median of
// the quotients; the aim is at most 1.5).
//
//   bench_site [--site FILE.wss] [--big-site FILE.wss] [benchmark options]
// Without them, the files are made by make_big_site.py beside this source.
// Every case checks what it did; the program exits non-zero when a check
// fails.

#include <benchmark/benchmark.h>

#include "BenchCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <libxml/parser.h>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/ViewOperations.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

namespace {

QString g_site, g_bigSite;
QString g_outDir;
int g_sitePages = 0;  // pages of g_site, as the first open found them

void BM_OpenSite(benchmark::State& state) {
  for (auto _ : state) {
    tavolin::TXMLWebSite site;
    if (site.LoadFromFile(g_site) != 1) return tavolin::bench::Fail(state, "cannot open the site");
    benchmark::DoNotOptimize(site.GetPageCount());
    if (site.GetPageCount() != g_sitePages) return tavolin::bench::Fail(state, "pages went missing");
  }
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The floor for opening: libxml2 reads the same file into its tree, with the
// options the program parses with; the program then builds its model on it.
// Both read the file and leave what they made for after the timing.
void BM_OpenVsParse(benchmark::State& state) {
  std::vector<double> ours, parse, ratio;
  int pages = -1;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    auto site = std::make_unique<tavolin::TXMLWebSite>();
    const int loaded = site->LoadFromFile(g_bigSite);
    const double a = t.nsecsElapsed() / 1e9;
    // Each starts with what the other left freed, so neither pays alone for
    // memory the system has to hand out anew.
    state.PauseTiming();
    if (pages < 0) pages = site->GetPageCount();
    const bool same = loaded == 1 && site->GetPageCount() == pages && pages >= 800 &&
                      site->GetPage(pages - 1) && !site->GetPage(pages - 1)->GetName().isEmpty();
    site.reset();
    state.ResumeTiming();
    t.restart();
    QFile f(g_bigSite);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOWARNING);
    const double b = t.nsecsElapsed() / 1e9;
    state.PauseTiming();
    const bool parsed = doc && xmlDocGetRootElement(doc);
    if (doc) xmlFreeDoc(doc);
    state.ResumeTiming();
    if (!parsed) return tavolin::bench::Fail(state, "libxml2 cannot parse the site");
    if (!same) return tavolin::bench::Fail(state, "the site did not open whole");
    ours.push_back(a);
    parse.push_back(b);
    ratio.push_back(a / b);
  }
  state.counters["ms"] = median(ours) * 1e3;
  state.counters["parse_ms"] = median(parse) * 1e3;
  state.counters["to_parse"] = median(ratio);
  state.counters["pages"] = pages;
}

void BM_SaveSite(benchmark::State& state) {
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(g_site) != 1) return tavolin::bench::Fail(state, "cannot open the site");
  const QString out = g_outDir + QStringLiteral("/saved.wss");
  for (auto _ : state) {
    if (!site.SaveToFile(out)) return tavolin::bench::Fail(state, "cannot save the site");
  }
}

void BM_AddAndRemovePage(benchmark::State& state) {
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(g_site) != 1) return tavolin::bench::Fail(state, "cannot open the site");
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
    if (page->GetComponentCount() != 2 * objects) return tavolin::bench::Fail(state, "objects went missing");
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
    if (path.isEmpty() || site.LoadFromFile(path) != 1) return tavolin::bench::Fail(state, "cannot open the site");
    state.ResumeTiming();
    tavolin::TXMLWebPage* page = site.GetPage(0);
    page->EnsureComponents();
    if (page->GetComponentCount() != shared) return tavolin::bench::Fail(state, "placeholders went missing");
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
    if (path.isEmpty() || site.LoadFromFile(path) != 1) return tavolin::bench::Fail(state, "cannot open the site");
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
    if (site.GetGlobalCount() != shared + added) return tavolin::bench::Fail(state, "masters went missing");
  }
  state.counters["shared"] = shared;
}

BENCHMARK(BM_OpenSite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenVsParse)->Unit(benchmark::kMillisecond)->Iterations(9);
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
    if (std::strcmp(argv[i], "--big-site") == 0 && i + 1 < argc) {
      g_bigSite = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    rest.push_back(argv[i]);
  }
  int restCount = int(rest.size());
  QCoreApplication app(restCount, rest.data());
  QTemporaryDir work;
  g_outDir = work.path();
  const QString script = QStringLiteral(TAVOLIN_BENCH_DIR "/make_big_site.py");
  const auto make = [&](const QString& path, const QStringList& options) {
    if (QProcess::execute(QStringLiteral("python3"), QStringList{script, path} + options) == 0) return true;
    std::fprintf(stderr, "cannot run %s\n", qPrintable(script));
    return false;
  };
  if (g_site.isEmpty()) {
    g_site = work.path() + QStringLiteral("/big.wss");
    if (!make(g_site, {})) return 1;
  }
  if (g_bigSite.isEmpty()) {
    g_bigSite = work.path() + QStringLiteral("/big800.wss");
    if (!make(g_bigSite, {QStringLiteral("--pages"), QStringLiteral("800")})) return 1;
  }
  {
    tavolin::TXMLWebSite site;
    if (site.LoadFromFile(g_site) != 1 || site.GetPageCount() < 1) {
      tavolin::bench::FailRun("cannot open the site");
      return 1;
    }
    g_sitePages = site.GetPageCount();
  }
  return tavolin::bench::RunBenchmarks(restCount, rest.data());
}
