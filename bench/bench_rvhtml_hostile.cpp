// The text-box HTML import against hostile input, with the times it must
// keep: 4 MB of style sheets of at-rules ("@a;", "@a{}") and of rules read
// alone and imported before a page's text (10 s each at most, the text
// kept), one element of 100,000 classes matched against a sheet, and a
// 300 KB page of random bytes imported into a text box and laid out 600
// pixels wide (2 s at most). Each case checks its result and its time and
// fails when either is wrong. Run with QT_QPA_PLATFORM=offscreen.

#include "BenchCheck.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringDecoder>

#include <random>

#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/io/RVHtmlCss.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

QByteArray repeated(const QByteArray& unit, qsizetype size) {
  QByteArray out;
  out.reserve(size + unit.size());
  while (out.size() < size) out += unit;
  return out;
}

// The slowest run of a case against its goal.
bool withinGoal(benchmark::State& state, qint64 slowestMs, qint64 goalMs) {
  state.counters["slowest_ms"] = double(slowestMs);
  return bench::Check(state, slowestMs <= goalMs, "slower than its goal");
}

// A sheet read alone: the rule after the hostile part still applies.
void readSheet(benchmark::State& state, const QByteArray& unit) {
  const QByteArray sheet = repeated(unit, 4 * 1024 * 1024) + "\n.k{font-weight:bold}";
  qint64 slowest = 0;
  QByteArray got;
  qint64 work = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    THtmlCssRules rules;
    rules.AddSheet(sheet);
    THtmlCssRules::Element e;
    e.tag = "b";
    e.classes = {"k"};
    got = rules.Cascade({&e}, QByteArray());
    work = rules.Work();
    slowest = std::max(slowest, t.elapsed());
  }
  if (!bench::Check(state, got == "font-weight:bold;", "the rule after the at-rules was lost")) return;
  state.counters["steps_per_byte"] = double(work) / double(sheet.size());
  state.SetBytesProcessed(state.iterations() * sheet.size());
  withinGoal(state, slowest, 10000);
}

void BM_SheetOfAtRules(benchmark::State& state) { readSheet(state, "@a;"); }
BENCHMARK(BM_SheetOfAtRules)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SheetOfAtRuleBlocks(benchmark::State& state) { readSheet(state, "@a{}"); }
BENCHMARK(BM_SheetOfAtRuleBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

// One element of 100,000 classes, and one of its descendants.
void BM_ElementOfManyClasses(benchmark::State& state) {
  THtmlCssRules::Element outer;
  outer.tag = "div";
  for (int i = 0; i < 100000; ++i) outer.classes << "c" + QByteArray::number(i);
  THtmlCssRules::Element em;
  em.tag = "em";
  em.classes = outer.classes;
  qint64 slowest = 0;
  QByteArray a, b;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    THtmlCssRules rules;
    rules.AddSheet(".c99999{font-weight:bold} .c5.c99998{font-style:italic} .c77777 em.c3{color:red}");
    a = rules.Cascade({&outer}, QByteArray());
    b = rules.Cascade({&outer, &em}, QByteArray());
    slowest = std::max(slowest, t.elapsed());
  }
  const bool outerRight = a.contains("font-weight:bold;") && a.contains("font-style:italic;") && !a.contains("color");
  const bool innerRight = b.contains("font-weight:bold;") && b.contains("font-style:italic;") && b.contains("color:red;");
  if (!bench::Check(state, outerRight && innerRight, "the classes were matched wrongly"))
    return;
  withinGoal(state, slowest, 2000);
}
BENCHMARK(BM_ElementOfManyClasses)->Unit(benchmark::kMillisecond)->Iterations(3);

// 4 MB of hostile style blocks before a page's text, imported as a text
// box imports HTML.
void BM_HostileStyleBlocksImport(benchmark::State& state) {
  QByteArray css;
  for (const char* unit : {"@a;", "@a{}", ".x.y.z .w{color:red}", "@b{"}) css += repeated(unit, 1024 * 1024);
  QByteArray classes = repeated("x y z w ", 160000);
  const QString html = QString::fromLatin1("<style>.lead{font-weight:bold}</style><style>" + css +
                                           "</style><p class=lead>First words</p><div class=\"" + classes +
                                           "\"><p class=\"" + classes + "\">Last words</p></div>");
  qint64 slowest = 0;
  QString first, last;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    TextBoxDocument doc;
    if (!bench::Check(state, doc.ImportHtml(html, TextBoxLinkCodec()), "the import failed")) return;
    slowest = std::max(slowest, t.elapsed());
    first = last = QString();
    for (int i = 0; i < doc.Data().ItemCount(); ++i) {
      const QString text = doc.ItemText(i);
      if (text == QStringLiteral("First words")) first = text;
      if (text == QStringLiteral("Last words")) last = text;
    }
  }
  if (!bench::Check(state, !first.isEmpty() && !last.isEmpty(), "words of the page were lost")) return;
  state.SetBytesProcessed(state.iterations() * html.size());
  withinGoal(state, slowest, 10000);
}
BENCHMARK(BM_HostileStyleBlocksImport)->Unit(benchmark::kMillisecond)->Iterations(2);

// 300 KB of random bytes read as a page (not UTF-8: as Latin-1, as the
// measuring tool reads it), imported into a text box and laid out.
void BM_RandomBytesLaidOut(benchmark::State& state) {
  std::mt19937 random(98);
  QByteArray bytes(300 * 1024, Qt::Uninitialized);
  for (char& c : bytes) c = char(random() & 0xFF);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString html = utf8(bytes);
  if (utf8.hasError()) html = QString::fromLatin1(bytes);
  qint64 slowest = 0;
  int height = 0, items = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    TextBoxDocument doc;
    if (!bench::Check(state, doc.ImportHtml(html, TextBoxLinkCodec()), "the import failed")) return;
    items = doc.Data().ItemCount();
    height = doc.DocumentHeight(600);
    slowest = std::max(slowest, t.elapsed());
  }
  if (!bench::Check(state, items > 0 && height > 1000, "the page was not laid out")) return;
  state.counters["height"] = height;
  withinGoal(state, slowest, 2000);
}
BENCHMARK(BM_RandomBytesLaidOut)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv);
}
