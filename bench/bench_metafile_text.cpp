// Hostile metafile text through the player, drawn as an exported picture is
// (480 x 240 over transparency, the default budget): texts of 16,384
// characters that must be shaped (Arabic with a spacing array, Hebrew and
// Latin letters alternating, so that every letter turns the direction, one
// letter under 16,383 marks), and 8-bit text in a double-byte code page.
// Each case draws one picture of 400 such texts; a picture that takes more
// than 10 s, grows the process by more than 1 GB or draws nothing fails the
// run.
//
//   bench_metafile_text [benchmark options]
// Counters: ms, peak_mb (growth of the resident memory peak), load (one-minute
// load average when the case ended). Run with QT_QPA_PLATFORM=offscreen (set
// when not given).

#include "BenchCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "../tests/common/MetafileBuilder.h"
#include "platform/metafile/Metafile.h"

using namespace tavolin;
using test::dwords;

namespace {

constexpr int kChars = 16384;
constexpr int kTexts = 400;

// A field of /proc/self/status (kB) in MB; -1 when it cannot be read.
double statusMb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

// Starts the resident memory peak afresh from what is held now.
void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

double load() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return f.readAll().split(' ').value(0).toDouble();
}

// An EMF of `kTexts` ExtTextOutW records of `s`, each character 3 units on.
QByteArray emfOf(const QString& s) {
  test::EmfBuilder b(QRect(0, 0, 5080, 2540));
  QByteArray font = dwords({1, -20, 0, 0, 0, 400, 0, 0});
  for (int i = 0; i < 32; ++i) test::putU16(font, i < 11 ? QStringLiteral("DejaVu Sans")[i].unicode() : 0);
  b.rec(82, font).rec(37, dwords({1}));
  const qint64 n = s.size();
  QByteArray p = dwords({0, 0, 0, 0, 1, 0, 0, 10, 50, n, 76, 0, 0, 0, 0, 0, 76 + (n * 2 + 3) / 4 * 4});
  for (QChar c : s) test::putU16(p, c.unicode());
  while (p.size() % 4) p.append('\0');
  for (qint64 i = 0; i < n; ++i) test::putU32(p, 3);
  for (int r = 0; r < kTexts; ++r) b.rec(84, p);
  return b.bytes();
}

// A WMF of `kTexts` ExtTextOut records of Shift-JIS text with a spacing per byte.
QByteArray shiftJisWmf() {
  test::WmfBuilder b(true, QRect(0, 0, 2000, 1000), 1000);
  QByteArray font = test::words({-20, 0, 0, 0, 400, 0, 128 << 8, 0, 0});
  font += QByteArray("MS Gothic").leftJustified(32, '\0');
  b.rec(0x02FB, font).rec(0x012D, test::words({0}));
  const int n = 8000;  // a WMF record holds at most 32,767 bytes of text
  QByteArray p = test::words({50, 10, n, 0});
  for (int i = 0; i < n / 2; ++i) p.append(char(0x88 + i % 16)).append(char(0x9F + i % 64));
  for (int i = 0; i < n; ++i) test::putU16(p, 3);
  for (int r = 0; r < kTexts; ++r) b.rec(0x0A32, p);
  return b.bytes();
}

void drawCase(benchmark::State& state, const std::function<QByteArray()>& make) {
  const QByteArray data = make();
  if (!bench::Check(state, ReadMetafileHeader(data).kind != MetafileKind::None, "the picture is not a metafile"))
    return;
  resetPeak();
  const double before = statusMb("VmRSS:");
  double ms = 0;
  bool inked = false;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const QImage img = RenderMetafile(data, QSize(480, 240));
    ms = double(t.elapsed());
    for (int y = 0; y < img.height() && !inked; ++y)
      for (int x = 0; x < img.width() && !inked; ++x) inked = qAlpha(img.pixel(x, y)) > 0;
  }
  const double peak = statusMb("VmHWM:");
  if (!bench::Check(state, before >= 0 && peak >= 0, "the memory peak could not be read")) return;
  const double grown = peak - before;
  state.counters["ms"] = ms;
  state.counters["peak_mb"] = grown;
  state.counters["load"] = load();
  if (!bench::Check(state, inked, "the picture drew nothing")) return;
  if (!bench::Check(state, ms <= 10000, "the picture took more than 10 s")) return;
  bench::Check(state, grown <= 1024, "the picture grew the process by more than 1 GB");
}

QString repeated(const std::function<char16_t(int)>& at) {
  QString s(kChars, QChar());
  for (int i = 0; i < kChars; ++i) s[i] = QChar(at(i));
  return s;
}

void BM_ArabicTexts(benchmark::State& state) {
  drawCase(state, [] { return emfOf(repeated([](int i) { return i % 7 == 6 ? u' ' : char16_t(0x0628 + i % 3); })); });
}
void BM_DirectionEveryLetter(benchmark::State& state) {
  drawCase(state, [] { return emfOf(repeated([](int i) { return i % 2 ? u'a' : u'\u05D0'; })); });
}
void BM_MarksOnOneLetter(benchmark::State& state) {
  drawCase(state, [] { return emfOf(repeated([](int i) { return i == 0 ? u'\u0628' : u'\u064E'; })); });
}
void BM_ShiftJisTexts(benchmark::State& state) { drawCase(state, shiftJisWmf); }

BENCHMARK(BM_ArabicTexts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectionEveryLetter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarksOnOneLetter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftJisTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv);
}
