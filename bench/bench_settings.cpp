// Settings files read and changed key by key, as the program walks its
// lists (recent files, publishing profiles, page settings): each case works
// on a file of N keys in sections of K keys and checks what it read or left.
// The cost of one look-up must not grow with the size of the file.
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

#include "BenchCheck.h"

using namespace tavolin;

namespace {

int kKeysPerSection = 64;  // set by each case

QString sectionName(int i) { return QStringLiteral("Section%1").arg(i / kKeysPerSection); }
QString keyName(int i) { return QStringLiteral("Key%1").arg(i); }

QString settingsText(int keys) {
  QString text;
  for (int i = 0; i < keys; ++i) {
    if (i % kKeysPerSection == 0) text += QLatin1Char('[') + sectionName(i) + QLatin1String("]\n");
    text += keyName(i) + QLatin1Char('=') + QString::number(i) + QLatin1Char('\n');
  }
  return text;
}

// Every key read once, spelled in another case than the file's.
void BM_ReadEveryKey(benchmark::State& state) {
  const int keys = int(state.range(0));
  kKeysPerSection = int(state.range(1));
  IniFile ini(QString{});
  ini.loadText(settingsText(keys));
  QStringList sections, names;
  for (int i = 0; i < keys; ++i) {
    sections << sectionName(i).toUpper();
    names << keyName(i).toLower();
  }
  for (auto _ : state) {
    qint64 sum = 0;
    for (int i = 0; i < keys; ++i) sum += ini.ReadInteger(sections[i], names[i], -1);
    if (!tavolin::bench::Check(state, sum == qint64(keys) * (keys - 1) / 2, "a key read wrong")) return;
  }
  state.SetItemsProcessed(state.iterations() * keys);
}

// Every key rewritten, then every key deleted and every section erased.
void BM_RewriteAndDelete(benchmark::State& state) {
  const int keys = int(state.range(0));
  kKeysPerSection = int(state.range(1));
  const QString text = settingsText(keys);
  for (auto _ : state) {
    state.PauseTiming();
    IniFile ini(QString{});
    ini.loadText(text);
    state.ResumeTiming();
    for (int i = 0; i < keys; ++i) ini.WriteInteger(sectionName(i), keyName(i), i + 1);
    for (int i = keys - 1; i >= 0; i -= 2) ini.DeleteKey(sectionName(i), keyName(i));
    if (!tavolin::bench::Check(state, ini.ReadInteger(sectionName(0), keyName(0), 0) == 1, "a rewrite was lost") ||
        !tavolin::bench::Check(state, !ini.ValueExists(sectionName(keys - 1), keyName(keys - 1)), "a key stayed"))
      return;
    for (int i = 0; i < keys; i += kKeysPerSection) ini.EraseSection(sectionName(i));
    if (!tavolin::bench::Check(state, ini.ReadSections().isEmpty(), "a section stayed")) return;
  }
  state.SetItemsProcessed(state.iterations() * keys);
}

}  // namespace

BENCHMARK(BM_ReadEveryKey)->Args({1000, 64})->Args({16000, 64})->Args({1000, 1000})->Args({16000, 16000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteAndDelete)->Args({1000, 64})->Args({16000, 64})->Args({1000, 1000})->Args({16000, 16000})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tavolin::bench::RunBenchmarks(argc, argv); }
