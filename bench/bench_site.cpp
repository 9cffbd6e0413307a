// Opening and saving a large site (200 pages x 40 objects by default), and
// opening a site of 800 pages as the editor does (freeing the site it had
// open first) beside libxml2's own parse of the same bytes in the same
// iteration (counters ms, parse_ms and to_parse, the median of the
// quotients, and cpu_to_parse; above 1.5 the case fails).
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
#include <ctime>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <libxml/parser.h>

#include "model/cwUndoRedo.h"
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
// options the program parses with. The program opens the site as the editor
// does: it frees the site it had open, reads the file and builds its model
// on the tree. Each side frees what it made the time before just before its
// own work (only the program's freeing is timed), so both find the heap
// alike. Medians of both and of their quotients (also in processor time,
// which a busy machine disturbs less); above 1.5 the case fails. What each
// made is checked, untimed.
constexpr double kOpenToParseGoal = 1.5;

// What the editor does with a site file it opens, less the windows.
std::unique_ptr<tavolin::TXMLWebSite> openAsTheEditorDoes(std::unique_ptr<tavolin::TXMLWebSite>& open,
                                                           const QString& path, int* result) {
  open.reset();
  auto site = std::make_unique<tavolin::TXMLWebSite>();
  *result = site->LoadFromFile(path);
  if (*result == 1) {
    const QFileInfo info(path);
    site->SetFileName(info.absoluteFilePath());
    site->SetSiteName(info.completeBaseName());
    site->SetModified(false);
  }
  return site;
}

// The pages, their names and objects, and the shared object of every page,
// as the file holds them.
struct SiteShape {
  int pages = 0, objects = 0, globals = 0;
  QString lastName;
  bool operator==(const SiteShape&) const = default;
};

SiteShape shapeOf(tavolin::TXMLWebSite& site) {
  SiteShape s;
  s.pages = site.GetPageCount();
  s.globals = site.GetGlobalCount();
  for (int i = 0; i < s.pages; ++i) s.objects += site.GetPageAt(i)->GetComponentCount();
  if (tavolin::TXMLWebPage* last = site.GetPage(s.pages - 1)) s.lastName = last->GetName();
  return s;
}

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Page elements and the objects below their bodies in libxml2's tree.
void countPagesAndObjects(xmlDocPtr doc, int* pages, int* objects) {
  *pages = *objects = 0;
  xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root) return;
  const auto named = [](xmlNodePtr n, const char* name) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
  };
  for (xmlNodePtr p = root->children; p; p = p->next) {
    if (!named(p, "page")) continue;
    ++*pages;
    for (xmlNodePtr body = p->children; body; body = body->next)
      if (named(body, "body"))
        for (xmlNodePtr c = body->children; c; c = c->next) *objects += c->type == XML_ELEMENT_NODE;
  }
}

void BM_OpenVsParse(benchmark::State& state) {
  std::vector<double> ours, parse, ratio, cpuRatio;
  std::unique_ptr<tavolin::TXMLWebSite> open;
  SiteShape expected;
  {
    int result = 0;
    open = openAsTheEditorDoes(open, g_bigSite, &result);
    expected = shapeOf(*open);
    if (result != 1 || expected.pages < 800 || expected.lastName.isEmpty() || expected.globals < 1)
      return tavolin::bench::Fail(state, "the site did not open whole");
  }
  xmlDocPtr parsed = nullptr;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    double cpu = threadSeconds();
    int loaded = 0;
    open = openAsTheEditorDoes(open, g_bigSite, &loaded);
    const double a = t.nsecsElapsed() / 1e9, cpuA = threadSeconds() - cpu;
    state.PauseTiming();
    const bool same = loaded == 1 && shapeOf(*open) == expected;
    if (parsed) xmlFreeDoc(parsed);
    state.ResumeTiming();
    t.restart();
    cpu = threadSeconds();
    QFile f(g_bigSite);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    parsed = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOWARNING);
    const double b = t.nsecsElapsed() / 1e9, cpuB = threadSeconds() - cpu;
    state.PauseTiming();
    int pages = 0, objects = 0;
    countPagesAndObjects(parsed, &pages, &objects);
    state.ResumeTiming();
    const char* wrong = nullptr;
    if (pages != expected.pages || objects != expected.objects)
      wrong = "libxml2 and the program do not find the same pages and objects";
    else if (!same)
      wrong = "the site did not open whole";
    if (wrong) {
      xmlFreeDoc(parsed);
      return tavolin::bench::Fail(state, wrong);
    }
    ours.push_back(a);
    parse.push_back(b);
    ratio.push_back(a / b);
    cpuRatio.push_back(cpuA / cpuB);
  }
  if (parsed) xmlFreeDoc(parsed);
  const double quotient = median(ratio);
  state.counters["ms"] = median(ours) * 1e3;
  state.counters["parse_ms"] = median(parse) * 1e3;
  state.counters["to_parse"] = quotient;
  state.counters["cpu_to_parse"] = median(cpuRatio);
  state.counters["pages"] = expected.pages;
  state.counters["objects"] = expected.objects;
  if (quotient > kOpenToParseGoal) {
    // The figures of a failed case are not reported: say them here.
    std::fprintf(stderr, "opening: %.1f ms, parse: %.1f ms, %.2f times (%.2f in processor time)\n",
                 median(ours) * 1e3, median(parse) * 1e3, quotient, median(cpuRatio));
    tavolin::bench::Fail(state, "opening the site takes more than 1.5 times its parse");
  }
}

void BM_SaveSite(benchmark::State& state) {
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(g_site) != 1) return tavolin::bench::Fail(state, "cannot open the site");
  const QString out = g_outDir + QStringLiteral("/saved.wss");
  const SiteShape before = shapeOf(site);
  for (auto _ : state) {
    if (!site.SaveToFile(out)) return tavolin::bench::Fail(state, "cannot save the site");
  }
  // What was written opens again as the same site.
  tavolin::TXMLWebSite again;
  tavolin::bench::Check(state, again.LoadFromFile(out) == 1 && shapeOf(again) == before,
                        "the saved site does not open as the site saved");
}

void BM_AddAndRemovePage(benchmark::State& state) {
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(g_site) != 1) return tavolin::bench::Fail(state, "cannot open the site");
  const SiteShape before = shapeOf(site);
  for (auto _ : state) {
    auto copy = site.DuplicatePage(site.GetPage(1));
    tavolin::TXMLWebPage* p = copy.get();
    const int added = site.AddPage(std::move(copy));
    site.MovePageToEnd(p);
    const bool last = p->GetPageIndex() == before.pages;
    if (added != before.pages || !last || site.RemovePage(p) != before.pages)
      return tavolin::bench::Fail(state, "the copy was not added at the end and removed");
  }
  tavolin::bench::Check(state, shapeOf(site) == before, "adding and removing pages changed the site");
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

// A shared object shown on every one of N pages: its page list cut to one
// page and the cut undone, which puts it back on the others where it stood.
void BM_UndoIncludeOnEveryPage(benchmark::State& state) {
  const int pages = int(state.range(0));
  QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><site version=\"3.0\"><css/><components>"
                               "<Component type=\"4\" id=\"g_shape1\" zorder=\"0\" left=\"5\" top=\"6\" width=\"50\""
                               " height=\"20\" include=\"");
  QStringList ids;
  for (int i = 0; i < pages; ++i) ids << QStringLiteral("p%1").arg(i);
  xml += ids.join(QLatin1Char(',')) + QStringLiteral("\"/></components>");
  for (int i = 0; i < pages; ++i)
    xml += QStringLiteral("<page id=\"p%1\" name=\"page%1\" pageindex=\"%1\"><body>"
                          "<Component type=\"4\" id=\"shape1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"9\" height=\"9\"/>"
                          "<Component id=\"g_shape1\" zorder=\"1\" global=\"1\"/></body></page>")
               .arg(i);
  xml += QStringLiteral("</site>");
  const QString path = g_outDir + QStringLiteral("/include%1.wss").arg(pages);
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) <= 0) return tavolin::bench::Fail(state, "cannot write the site");
  }
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(path) != 1) return tavolin::bench::Fail(state, "cannot open the site");
  tavolin::CurrentSite = &site;
  for (int i = 0; i < site.GetPageCount(); ++i) site.GetPageAt(i)->EnsureComponents();
  tavolin::TXMLWebPage* first = site.GetPageAt(0);
  const auto shown = [&] {
    int n = 0;
    for (int i = 0; i < site.GetPageCount(); ++i) n += site.GetPageAt(i)->FindComponent(QStringLiteral("g_shape1")) != nullptr;
    return n;
  };
  for (auto _ : state) {
    state.PauseTiming();
    auto* item = new tavolin::WItemComponent(QStringLiteral("g_shape1"));
    item->AddItem(first->FindComponent(QStringLiteral("g_shape1")), QStringLiteral("include"), QStringLiteral("p0"));
    item->Redo(first);
    first->GetUndoList()->Add(item);
    if (!tavolin::bench::Check(state, shown() == 1, "the object stayed on other pages")) return;
    state.ResumeTiming();
    first->GetUndoList()->Undo(first);
    state.PauseTiming();
    if (!tavolin::bench::Check(state, shown() == pages, "the undo did not put the object back")) return;
    if (!tavolin::bench::Check(state, site.GetPageAt(pages - 1)->FindComponent(QStringLiteral("g_shape1"))->GetZOrder() == 1,
                               "the object came back at another place"))
      return;
    state.ResumeTiming();
  }
  tavolin::CurrentSite = nullptr;
  state.counters["pages"] = pages;
}

BENCHMARK(BM_OpenSite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenVsParse)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_NewIdsOnAPage)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveSite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AddAndRemovePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPageWithSharedObjects)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareObjects)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoIncludeOnEveryPage)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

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
