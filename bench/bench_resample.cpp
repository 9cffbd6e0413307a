// The seven-filter resampler (here its Mitchell filter) next to QImage's
// smooth scaling, on a 2000 x 1500 photo-like picture made down to 800 x 600
// and up to 3000 x 2250, both timed in the same iteration.
//
//   bench_resample [benchmark options]
//   bench_resample --peak mitchell|qt DOWN|UP   (prints the memory peak in MB)
// Counters (medians over the iterations): ms (the resampler), qt_ms
// (QImage::scaled on the same picture in the same iteration), to_qt (the
// quotient of the two per iteration; the aim is at most 3), peak_mb (extra
// resident memory at the peak, measured in a child process per case). An
// iteration whose pictures are not of the wanted size, or blank, stops the
// case with an error.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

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

void BM_MitchellVsQt(benchmark::State& state, int which, QImage::Format format) {
  const QImage src = photo(2000, 1500, format);
  const QSize size = targetSize(which);
  std::vector<double> ours, qt, ratio;
  for (auto _ : state) {
    // Both in the same iteration, in turn, so that the load of the machine
    // weighs on both alike.
    QElapsedTimer t;
    t.start();
    QImage out;
    tavolin::ResampleGraphic(size.width(), size.height(), kMitchell, out, src);
    const double a = t.nsecsElapsed() / 1e9;
    t.restart();
    const QImage scaled = src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double b = t.nsecsElapsed() / 1e9;
    if (!didTheWork(out, size) || !didTheWork(scaled, size)) {
      state.SkipWithError("a resize gave no picture of the wanted size");
      return;
    }
    ours.push_back(a);
    qt.push_back(b);
    ratio.push_back(a / b);
    state.SetIterationTime(a);
  }
  state.counters["ms"] = median(ours) * 1e3;
  state.counters["qt_ms"] = median(qt) * 1e3;
  state.counters["to_qt"] = median(ratio);
  if (format == QImage::Format_RGB32) {
    state.counters["peak_mb"] = childPeakMb("mitchell", which);
    state.counters["qt_peak_mb"] = childPeakMb("qt", which);
  }
}

BENCHMARK_CAPTURE(BM_MitchellVsQt, down_800x600, 0, QImage::Format_RGB32)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MitchellVsQt, up_3000x2250, 1, QImage::Format_RGB32)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_MitchellVsQt, down_800x600_alpha, 0, QImage::Format_ARGB32)
    ->Unit(benchmark::kMillisecond)->UseManualTime();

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
  QCoreApplication app(argc, argv);
  g_self = QCoreApplication::applicationFilePath();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
