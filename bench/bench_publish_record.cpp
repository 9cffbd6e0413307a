// A folder publication whose folder holds many files, and the record of
// what a place holds.
//
//   bench_publish_record [--files N] [benchmark options]
//
// Cases:
//   changed_only_folder  a site whose publishing-file object names N small
//                        files (40,000 by default), published in full into a
//                        folder once, then with changed files only: every
//                        file of the folder read and compared, nothing
//                        written, the record read and written back. Timed:
//                        the changed-only publication (PublishSite and
//                        MarkSitePublished). Goal, checked: within 5 s.
//   record/N             the record alone for N files (10,000 and 40,000): a
//                        site's record of N files read, a publication of all
//                        of them recorded and written back; shows its growth.
// Counters: files (held by the place), work (the record's names looked at,
// per file held); for the folder, worst_s, cpu_s (processor time of every
// thread) and record_s (recording the publication, of worst_s).
// Each case checks its work: every file left as it is and recorded, or the
// record holding every file; a case that finds less fails the run.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "BenchCheck.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "publish/ComponentHtml.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace {

using namespace tavolin;

QString g_work;
int g_files = 40000;

double processSeconds() {
  timespec t {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The site with its N files, made once.
struct BigFolderSite {
  QString siteFile;
  QString folder;  // published into
};

const BigFolderSite& bigSite() {
  static BigFolderSite made = [] {
    BigFolderSite s;
    const QString dir = g_work + QStringLiteral("/site/");
    QDir().mkpath(dir + QStringLiteral("files"));
    QStringList names;
    names.reserve(g_files);
    for (int i = 0; i < g_files; ++i) {
      const QString path = dir + QStringLiteral("files/f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(i) + " a small file\n") <= 0) std::abort();
      names << path;
    }
    TXMLWebSite site;
    site.NewSite();
    TXMLWebPage* page = site.GetPage(0);
    auto c = page->NewComponent(ckPublishFile);
    c->SetAttr(QStringLiteral("destination"), QStringLiteral("4"));
    c->SetAttr(QStringLiteral("files"), names.join(QLatin1Char(',')));
    page->AddComponent(std::move(c));
    s.siteFile = dir + QStringLiteral("big.wss");
    if (!site.SaveToFile(s.siteFile)) std::abort();
    s.folder = g_work + QStringLiteral("/published/");
    QDir().mkpath(s.folder);
    return s;
  }();
  return made;
}

void BM_ChangedOnlyFolder(benchmark::State& state) {
  const BigFolderSite& s = bigSite();
  TXMLWebSite site;
  if (!bench::Check(state, site.LoadFromFile(s.siteFile) == 1, "the site did not open")) return;
  CurrentSite = &site;
  {
    TSitePublishInfo full;
    full.OutputFolder = s.folder;
    full.Place = FolderPlace(s.folder);
    full.Mode = pmAll;
    PublishSite(&site, &full, true);
    MarkSitePublished(&site, &full);
    if (!bench::Check(state, full.Errors().isEmpty(), "the full publication failed")) return;
  }
  double worst = 0, cpu = 0, recording = 0;
  for (auto _ : state) {
    TSitePublishInfo job;
    job.OutputFolder = s.folder;
    job.Place = FolderPlace(s.folder);
    job.Mode = pmChangedOnly;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = processSeconds();
    PublishSite(&site, &job, true);
    const double published = double(clock.nsecsElapsed()) / 1e9;
    MarkSitePublished(&site, &job);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    cpu = std::max(cpu, processSeconds() - cpuBefore);
    recording = std::max(recording, seconds - published);
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    if (!bench::Check(state, job.Errors().isEmpty(), "the changed-only publication failed")) break;
    if (!bench::Check(state, job.DeliveredCount() == 0 && job.UnchangedCount() >= g_files,
                      "the changed-only publication wrote files the folder holds")) break;
    if (!bench::Check(state, ReadPlaceFiles(&site, FolderPlace(s.folder)).Count() >= g_files,
                      "the record lacks files")) break;
  }
  CurrentSite = nullptr;
  state.counters["files"] = g_files;
  state.counters["worst_s"] = worst;
  state.counters["cpu_s"] = cpu;  // every thread of the process
  state.counters["record_s"] = recording;
  std::fprintf(stderr, "changed_only_folder: %d files, worst %.2f s, processor %.2f s, recording %.2f s\n", g_files,
               worst, cpu, recording);
  bench::Check(state, worst <= 5.0, "a changed-only folder publication took more than 5 s");
}
BENCHMARK(BM_ChangedOnlyFolder)->Name("changed_only_folder")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Record(benchmark::State& state) {
  const int n = int(state.range(0));
  const QString place = QStringLiteral("folder:/bench/");
  const QString digest = ContentDigest("bench");
  TXMLWebSite site;
  site.NewSite();
  {
    PlaceFiles held;
    for (int i = 0; i < n; ++i) held.Received({QStringLiteral("files/f%1.txt").arg(i), digest, QString()});
    WritePlaceFiles(&site, place, held);
  }
  qint64 work = 0;
  for (auto _ : state) {
    TSitePublishInfo job;
    job.Place = place;
    job.LocalCopy = true;
    job.Held = ReadPlaceFiles(&site, place);
    const QString newer = ContentDigest("newer");
    for (int i = 0; i < n; ++i) {
      const QString target = QStringLiteral("F%1.txt").arg(i);  // the same names in another case
      job.Add(TPublishList::Links, QStringLiteral("/here/") + target, target);
      job.AddSentFile(TPublishList::Links, target, newer);
    }
    RecordPublication(&site, job);
    work = job.Held.Work();
    if (!bench::Check(state, ReadPlaceFiles(&site, place).Count() == n, "the record lost files")) break;
  }
  state.counters["files"] = n;
  state.counters["work"] = n ? double(work) / n : 0;
}
BENCHMARK(BM_Record)->Name("record")->Arg(10000)->Arg(40000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
      g_files = std::atoi(argv[++i]);
      continue;
    }
    rest.push_back(argv[i]);
  }
  int restCount = int(rest.size());
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir work;
  g_work = work.path();
  qputenv("XDG_CACHE_HOME", QFile::encodeName(g_work + QStringLiteral("/cache")));
  QGuiApplication app(restCount, rest.data());
  ResetSettingsToDefaults();
  AppFolder = QStringLiteral(TAVOLIN_DATA_DIR "/");
  ComponentFolder = AppFolder + QStringLiteral("Component/");
  TempFolder = g_work + QStringLiteral("/");
  UserDataFolder = g_work + QStringLiteral("/user/");
  RegisterComponentHtmlWriter();
  return bench::RunBenchmarks(restCount, rest.data());
}
