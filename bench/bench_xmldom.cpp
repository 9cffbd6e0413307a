// Attribute reads and writes over a site-sized document (200 pages of 40
// objects with about 30 attributes each), the load every page walk puts on
// the XML layer; and saving and reloading such a document. Each case checks
// what it did; the program exits non-zero when a check fails.
#include "platform/XmlDom.h"

#include <benchmark/benchmark.h>

#include "BenchCheck.h"

#include <cstdio>

using namespace tavolin;

namespace {

// 200 pages of 40 objects give 8,000 Component elements, the count that the read, write, save and
// load cases check against.
constexpr int kPages = 200, kObjects = 40;

// These are thirty names, so every object carries 30 attributes. The names include "id", so an
// object's id also holds its "value-p-c" text.
const char* const kNames[] = {"id",     "left",  "top",    "width",  "height", "zorder", "filename", "link",
                              "target", "color", "border", "alt",    "title",  "style",  "align",    "valign",
                              "rotate", "flipx", "flipy",  "shadow", "alpha",  "global", "include",  "kind",
                              "font",   "size",  "bold",   "italic", "under",  "newcode"};

// The document is built as site, then page, then body, then Component. Every attribute of object c
// on page p holds the same text: for page 3, object 12 that is "value-3-12", and the page itself
// gets id "p3".
XmlDocument makeSite() {
  XmlDocument doc;
  XmlElement site = doc.createElement("site");
  doc.setDocumentElement(site);
  for (int p = 0; p < kPages; ++p) {
    XmlElement page = doc.createElement("page");
    page.setAttribute("id", QStringLiteral("p%1").arg(p));
    XmlElement body = doc.createElement("body");
    page.appendChild(body);
    for (int c = 0; c < kObjects; ++c) {
      XmlElement comp = doc.createElement("Component");
      for (const char* n : kNames) comp.setAttribute(n, QStringLiteral("value-%1-%2").arg(p).arg(c));
      body.appendChild(comp);
    }
    site.appendChild(page);
  }
  return doc;
}

void BM_ReadAllAttributes(benchmark::State& state) {
  XmlDocument doc = makeSite();
  // The element list and the name list are built once, outside the timed loop, so each iteration
  // times only the GetXmlAttr lookups.
  const QList<XmlElement> comps = doc.documentElement().elementsByTagName("Component");
  QStringList names;
  for (const char* n : kNames) names << QString::fromLatin1(n);
  // Every value is "value-<page>-<object>".
  qsizetype expected = 0;
  // The expected total is the sum of 30 value lengths per object. For example, page 0, object 0
  // adds 30 × 9 = 270, since "value-0-0" has 9 characters.
  for (int p = 0; p < kPages; ++p)
    for (int c = 0; c < kObjects; ++c)
      expected += qsizetype(names.size()) * QStringLiteral("value-%1-%2").arg(p).arg(c).size();
  if (comps.size() != kPages * kObjects) return tavolin::bench::Fail(state, "the document lacks objects");
  for (auto _ : state) {
    qsizetype total = 0;
    for (const XmlElement& e : comps)
      for (const QString& n : names) total += GetXmlAttr(e, n).size();
    benchmark::DoNotOptimize(total);
    // Any value read back with a different length changes the sum and stops the run through Fail.
    if (total != expected) return tavolin::bench::Fail(state, "attribute values read wrong");
  }
  // An item here is one attribute read, so each iteration counts 8,000 × 30 = 240,000 items.
  state.SetItemsProcessed(state.iterations() * comps.size() * names.size());
}
BENCHMARK(BM_ReadAllAttributes)->Unit(benchmark::kMillisecond);

void BM_WriteAttribute(benchmark::State& state) {
  XmlDocument doc = makeSite();
  const QList<XmlElement> comps = doc.documentElement().elementsByTagName("Component");
  // The counter i keeps rising across iterations, so every write stores a new value and the last
  // object must read back the latest i.
  int i = 0;
  for (auto _ : state) {
    for (const XmlElement& e : comps) SetXmlAttr(e, QStringLiteral("left"), QString::number(++i));
    // An attribute count that stays at 30 shows that writing "left" replaced the existing
    // attribute and added no second one.
    if (GetXmlAttr(comps.back(), QStringLiteral("left")) != QString::number(i) ||
        comps.front().attributeCount() != int(std::size(kNames)))
      return tavolin::bench::Fail(state, "a written attribute does not read back");
  }
  state.SetItemsProcessed(state.iterations() * comps.size());
}
BENCHMARK(BM_WriteAttribute)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  XmlDocument doc = makeSite();
  for (auto _ : state) {
    const QByteArray xml = doc.toXml();
    benchmark::DoNotOptimize(xml.constData());
    // The trailing space in "<Component " matches only opening tags with attributes, not closing
    // tags, so the count must be exactly 8,000.
    if (xml.count("<Component ") != kPages * kObjects || !xml.startsWith("<?xml"))
      return tavolin::bench::Fail(state, "the saved document lacks objects");
  }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  // This first document stays alive for the whole loop, so every load runs while another full site
  // is held in memory.
  XmlDocument open = makeSite();  // as in the program: another site stays loaded
  const QByteArray bytes = open.toXml();
  for (auto _ : state) {
    XmlDocument again;
    if (!again.loadXml(bytes)) return tavolin::bench::Fail(state, "the saved document does not load");
    // The structure check is paused so that only loadXml is timed. It expects 200 page children
    // and 40 objects under the first child of the last page.
    state.PauseTiming();
    const bool whole = again.documentElement().childElements(QStringLiteral("page")).size() == kPages &&
                       again.documentElement().lastChildElement().firstChildElement().childElements().size() ==
                           kObjects;
    state.ResumeTiming();
    if (!whole) return tavolin::bench::Fail(state, "the loaded document lacks pages or objects");
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tavolin::bench::RunBenchmarks(argc, argv); }
