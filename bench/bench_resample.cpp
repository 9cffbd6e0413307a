// The seven-filter resampler (here its Mitchell filter) next to QImage's
// smooth scaling, on a 2000 x 1500 photo-like picture made down to 800 x 600
// and up to 3000 x 2250, both timed in the same iteration, on every core and
// then (in a child process bound to one processor) on one core.
//
//   bench_resample [benchmark options]
//   bench_resample --one-core [benchmark options]   (only the one-core half)
//   bench_resample --peak mitchell|qt DOWN|UP       (prints the memory peak in MB)
// Counters (medians over the iterations): ms (the resampler), qt_ms
// (QImage::scaled on the same picture in the same iteration), to_qt (the
// quotient of the two per iteration; the goal is at most 3), load (the
// machine's one-minute load average when the case ended), threads (what the
// resampler may use), peak_mb (extra resident memory at the peak, measured in
// a child process per case). An iteration whose pictures are not of the
// wanted size, or blank, stops the case with an error; a case whose to_qt is
// above 3 fails the run (its figures are still shown). Before timing, the
// resampler's pictures of the photo are compared with digests made by the
// plain reference path, with and without the processor's wider instructions.
// Any failed check makes the program exit non-zero.
//
// Cases: down and up with a new picture per call (as a file resize does),
// and "kept": the caller keeps its picture between calls, which the
// resampler then writes in place.

#include <benchmark/benchmark.h>

#include "BenchCheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sched.h>

#include "publish/gwGraphic.h"

namespace {

constexpr int kMitchell = 6;

QImage photo(int w, int h, QImage::Format format) {
  QImage img(w, h, format);  // both formats are 32-bit QRgb lines
  QRandomGenerator rng(42);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int n = int(rng.bounded(40));
      const int a = format == QImage::Format_ARGB32 ? 128 + (x * 127) / w : 255;
      line[x] = qRgba((x * 215) / w + n, (y * 215) / h + n, ((x + y) % 200) + n / 2, a);
    }
  }
  return img;
}

QSize targetSize(int which) { return which == 0 ? QSize(800, 600) : QSize(3000, 2250); }

// The resident peak in kB (VmHWM), which resetPeak() brings down to the
// present size. (getrusage's peak is kept across exec: it would be the
// parent's.)
long peakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

QString g_self;

double childPeakMb(const char* kind, int which) {
  QProcess p;
  p.start(g_self, {QStringLiteral("--peak"), QString::fromLatin1(kind),
                   which == 0 ? QStringLiteral("DOWN") : QStringLiteral("UP")});
  if (!p.waitForFinished(120000)) return -1;
  return p.readAllStandardOutput().trimmed().toDouble();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The resampled picture is of the wanted size and carries the source's
// colours (its middle pixel is neither empty nor black).
bool didTheWork(const QImage& out, const QSize& size) {
  if (out.size() != size) return false;
  const QRgb mid = out.pixel(size.width() / 2, size.height() / 2);
  return qAlpha(mid) > 0 && (qRed(mid) | qGreen(mid) | qBlue(mid)) != 0;
}

// The machine's one-minute load average.
double loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return f.readAll().split(' ').value(0).toDouble();
}

// The most the resampler may take, in times QImage's smooth scaling.
constexpr double kGoal = 3.0;

void BM_MitchellVsQt(benchmark::State& state, const char* name, int which, QImage::Format format, bool keep,
                     bool oneCore) {
  const QImage src = photo(2000, 1500, format);
  const QSize size = targetSize(which);
  std::vector<double> ours, qt, ratio;
  QImage kept;
  for (auto _ : state) {
    // Both in the same iteration, in turn, so that the load of the machine
    // weighs on both alike.
    QElapsedTimer t;
    t.start();
    QImage fresh;
    QImage& out = keep ? kept : fresh;
    tavolin::ResampleGraphic(size.width(), size.height(), kMitchell, out, src);
    const double a = t.nsecsElapsed() / 1e9;
    t.restart();
    const QImage scaled = src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double b = t.nsecsElapsed() / 1e9;
    if (!didTheWork(out, size) || !didTheWork(scaled, size))
      return tavolin::bench::Fail(state, "a resize gave no picture of the wanted size");
    ours.push_back(a);
    qt.push_back(b);
    ratio.push_back(a / b);
    state.SetIterationTime(a);
  }
  const double toQt = median(ratio);
  state.counters["ms"] = median(ours) * 1e3;
  state.counters["qt_ms"] = median(qt) * 1e3;
  state.counters["to_qt"] = toQt;
  state.counters["load"] = loadAverage();
  state.counters["threads"] = QThread::idealThreadCount();
  if (format == QImage::Format_RGB32 && !keep && !oneCore) {
    state.counters["peak_mb"] = childPeakMb("mitchell", which);
    state.counters["qt_peak_mb"] = childPeakMb("qt", which);
  }
  if (toQt > kGoal) {
    char why[200];
    std::snprintf(why, sizeof why, "%s (%s): the resampler took %.2f times QImage's smooth scaling (at most %.1f)",
                  name, oneCore ? "one core" : "every core", toQt, kGoal);
    tavolin::bench::FailRun(why);
  }
}

struct Case {
  const char* name;
  int which;
  QImage::Format format;
  bool keep;
};
const Case kCases[] = {
    {"down_800x600", 0, QImage::Format_RGB32, false},
    {"up_3000x2250", 1, QImage::Format_RGB32, false},
    {"down_800x600_alpha", 0, QImage::Format_ARGB32, false},
    {"up_3000x2250_alpha", 1, QImage::Format_ARGB32, false},
    {"down_800x600_kept", 0, QImage::Format_RGB32, true},
    {"up_3000x2250_kept", 1, QImage::Format_RGB32, true},
};

void registerCases(bool oneCore) {
  for (const Case& c : kCases) {
    const std::string name = std::string(c.name) + (oneCore ? "/one_core" : "/every_core");
    benchmark::RegisterBenchmark(name.c_str(), [c, oneCore](benchmark::State& state) {
      BM_MitchellVsQt(state, c.name, c.which, c.format, c.keep, oneCore);
    })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(oneCore ? 5 : 9);  // fixed, so the case runs once and its goal is checked once
  }
}

// Binds the process to the first processor it may run on, before any
// thread starts: the resampler and QImage then both work on that one core.
bool pinToOneCore() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  int first = -1;
  for (int c = 0; c < CPU_SETSIZE && first < 0; ++c)
    if (CPU_ISSET(c, &set)) first = c;
  if (first < 0) return false;
  CPU_ZERO(&set);
  CPU_SET(first, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// SHA-256 of the pictures of the photo, made by the plain path (straight
// and premultiplied alpha converted by the program's exact routine).
struct Expected {
  QImage::Format format;
  int which;
  const char* digest;
};
const Expected kReference[] = {
    {QImage::Format_RGB32, 0, "50e22ca0ce3969ba48cd565f4e6f3299c9bd14da78f166841ef5dfb07eaaa80a"},
    {QImage::Format_RGB32, 1, "21ac4a3adac6ef79212280a0cad36bbe088ef94e7ddf12bf9d72d27f4ef56d33"},
    {QImage::Format_ARGB32, 0, "5c234ed6eecb3c9cb5d532df4674d0946eeb55af8f10489ca05b422440e1f0f0"},
    {QImage::Format_ARGB32, 1, "b39414713985f9a7066b26419f10993f62a5e6e7b2187c5c530715f9b63eb417"},
};

QByteArray digestOf(const QImage& img) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  for (int y = 0; y < img.height(); ++y)
    h.addData(QByteArrayView(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4));
  return h.result().toHex();
}

// The reference pictures, pixel for pixel, whichever instructions make them,
// into a new picture or into one kept from the call before.
bool sameAsReference() {
  bool same = true;
  for (const bool wide : {true, false}) {
    tavolin::SetResampleWideInstructions(wide);
    QImage kept;
    for (const Expected& e : kReference) {
      const QSize size = targetSize(e.which);
      QImage fresh;
      tavolin::ResampleGraphic(size.width(), size.height(), kMitchell, fresh, photo(2000, 1500, e.format));
      if (kept.size() != size) kept = QImage(size, QImage::Format_ARGB32);
      tavolin::ResampleGraphic(size.width(), size.height(), kMitchell, kept, photo(2000, 1500, e.format));
      for (const QImage* got : {&fresh, &kept}) {
        if (got->format() != QImage::Format_ARGB32 || digestOf(*got) != e.digest) {
          std::fprintf(stderr, "check failed: the %s picture %dx%d (%s, %s) differs from the reference (%s)\n",
                       e.format == QImage::Format_ARGB32 ? "transparent" : "opaque", size.width(),
                       size.height(), wide ? "wide" : "narrow", got == &kept ? "kept" : "new",
                       digestOf(*got).constData());
          same = false;
        }
      }
    }
  }
  tavolin::SetResampleWideInstructions(true);
  return same;
}

// One resize in a fresh process: the growth of the resident peak over the
// source picture alone.
int runPeak(const char* kind, const char* which) {
  const QImage src = photo(2000, 1500, QImage::Format_RGB32);
  const QSize size = targetSize(std::strcmp(which, "UP") == 0 ? 1 : 0);
  resetPeak();
  const long before = peakKb();
  QImage out;
  if (std::strcmp(kind, "qt") == 0)
    out = src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  else
    tavolin::ResampleGraphic(size.width(), size.height(), kMitchell, out, src);
  std::printf("%.1f\n", double(peakKb() - before) / 1024.0);
  return out.isNull() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
    QCoreApplication app(argc, argv);
    return runPeak(argv[2], argv[3]);
  }
  const bool oneCore = argc > 1 && std::strcmp(argv[1], "--one-core") == 0;
  QStringList childArgs = {QStringLiteral("--one-core")};
  for (int i = oneCore ? 2 : 1; i < argc; ++i) childArgs << QString::fromLocal8Bit(argv[i]);
  if (oneCore) {
    if (!pinToOneCore()) tavolin::bench::FailRun("the process could not be bound to one processor");
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  QCoreApplication app(argc, argv);
  g_self = QCoreApplication::applicationFilePath();
  std::printf("%s: %d thread(s), load average %.2f\n", oneCore ? "one core" : "every core",
              QThread::idealThreadCount(), loadAverage());
  std::fflush(stdout);
  if (!sameAsReference()) tavolin::bench::FailRun("the resampler's pictures differ from the reference ones");
  registerCases(oneCore);
  int rc = tavolin::bench::RunBenchmarks(argc, argv);
  if (!oneCore) {
    // The same cases on one core, in a process of its own.
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(g_self, childArgs);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
      std::fprintf(stderr, "check failed: the one-core run failed\n");
      rc = 1;
    }
  }
  return rc;
}
