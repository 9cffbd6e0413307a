// An export of many pictures of one name from many folders (cameras and
// phones name every picture alike) beside an export of as many pictures of
// names of their own.
//
//   bench_output_names [--pictures N] [benchmark options]
//
// Cases:
//   one_name     N pictures (3,000 by default), each in a folder of its own,
//                all named photo.png and all of one size (so that each is
//                told apart by its bytes), on one page: exported as
//                photo.png, photo1.png, ...
//   own_names    the same pictures under names of their own.
// Counters: pictures (written by each export), export_ms (median), and for
// one_name to_own_names (its median beside own_names' median).
// Goal, checked: one_name within 4 times own_names (each file of a name
// costs the same, however many came before it).
// Each export is checked for its work: every picture written under a name of
// its own with its own bytes, and the page linking each by that name; a case
// that finds less fails the run.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchCheck.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace {

using namespace tavolin;

QString g_work;
int g_pictures = 3000;
double g_ownNamesMs = 0;

// A site of N pictures, made once per kind: one name for all, or each its own.
QString siteFile(bool oneName) {
  static QString made[2];
  QString& file = made[oneName ? 1 : 0];
  if (!file.isEmpty()) return file;
  const QString dir = g_work + (oneName ? QStringLiteral("/one/") : QStringLiteral("/own/"));
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  for (int i = 0; i < g_pictures; ++i) {
    const QString folder = dir + QStringLiteral("d%1/").arg(i);
    QDir().mkpath(folder);
    const QString path = folder + (oneName ? QStringLiteral("photo.png") : QStringLiteral("photo%1.png").arg(i));
    // Not a picture a browser shows, but a file of its own bytes and of
    // the others' size, sent as it is.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(1000000 + i) + " pixels\n") <= 0) std::abort();
    auto c = page->NewComponent(ckImage);
    c->SetAttr(QStringLiteral("src"), path);
    c->SetAttr(QStringLiteral("previewfile"), path);
    c->SetLeft(i % 50 * 10), c->SetTop(i / 50 * 10), c->SetWidth(8), c->SetHeight(8);
    c->SetAttr(QStringLiteral("originwidth"), QStringLiteral("8"));
    c->SetAttr(QStringLiteral("originheight"), QStringLiteral("8"));
    page->AddComponent(std::move(c));
  }
  file = dir + QStringLiteral("site.wss");
  if (!site.SaveToFile(file)) std::abort();
  return file;
}

// Every picture written under a name of its own with its own bytes, and the
// page linking each by that name.
bool checked(const QString& out, const QString& sitePath) {
  QFile page(out + QStringLiteral("index.html"));
  if (!page.open(QIODevice::ReadOnly)) return false;
  const QString html = QString::fromLatin1(page.readAll());
  QFile siteFileText(sitePath);
  if (!siteFileText.open(QIODevice::ReadOnly)) return false;
  const QString xml = QString::fromUtf8(siteFileText.readAll());
  QHash<QString, QString> sources;  // id -> src
  const QRegularExpression component(QStringLiteral("id=\"(image\\d+)\"[^>]* src=\"([^\"]+)\""));
  for (auto it = component.globalMatch(xml); it.hasNext();) {
    const auto m = it.next();
    sources.insert(m.captured(1), m.captured(2));
  }
  const QRegularExpression shown(QStringLiteral("<div id=\"(image\\d+)\"[^>]*>.*?src=\"([^\"]+)\""));
  QSet<QString> names;
  for (auto it = shown.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    QFile written(out + m.captured(2)), own(sources.value(m.captured(1)));
    if (!written.open(QIODevice::ReadOnly) || !own.open(QIODevice::ReadOnly) || written.readAll() != own.readAll())
      return false;
    names.insert(m.captured(2).toLower());
  }
  return names.size() == g_pictures;
}

void BM_Export(benchmark::State& state, bool oneName) {
  const QString file = siteFile(oneName);
  TXMLWebSite site;
  if (!bench::Check(state, site.LoadFromFile(file) == 1, "the site did not open")) return;
  CurrentSite = &site;
  std::vector<double> times;
  int n = 0;
  for (auto _ : state) {
    TSitePublishInfo job;
    job.OutputFolder = g_work + QStringLiteral("/out%1-%2/").arg(oneName).arg(n++);
    QElapsedTimer clock;
    clock.start();
    const bool ok = PublishSite(&site, &job, true);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
    if (!bench::Check(state, ok, "the export failed")) return;
    if (!bench::Check(state, checked(job.OutputFolder, file), "a picture was not written under a name of its own"))
      return;
    QDir(job.OutputFolder).removeRecursively();
  }
  CurrentSite = nullptr;
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  state.counters["pictures"] = g_pictures;
  state.counters["export_ms"] = median;
  if (!oneName) {
    g_ownNamesMs = median;
    return;
  }
  if (!bench::Check(state, g_ownNamesMs > 0, "own_names was not measured first")) return;
  state.counters["to_own_names"] = median / g_ownNamesMs;
  bench::Check(state, median <= 4 * g_ownNamesMs, "pictures of one name take more than 4 times pictures of their own names");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
      g_pictures = std::max(2, std::atoi(argv[++i]));
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = int(args.size());
  QTemporaryDir work;
  if (!work.isValid()) return 1;
  g_work = work.path();
  ResetSettingsToDefaults();
  TempFolder = g_work + QStringLiteral("/tmp/");
  QDir().mkpath(TempFolder);
  AppFolder = QStringLiteral(TAVOLIN_DATA_DIR "/");
  ComponentFolder = AppFolder + QStringLiteral("Component/");
  benchmark::RegisterBenchmark("BM_Export/own_names", BM_Export, false)->Iterations(5)->UseManualTime();
  benchmark::RegisterBenchmark("BM_Export/one_name", BM_Export, true)->Iterations(5)->UseManualTime();
  return bench::RunBenchmarks(count, args.data());
}
