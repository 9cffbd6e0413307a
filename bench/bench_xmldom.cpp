// Attribute reads and writes over a site-sized document (200 pages of 40
// objects with about 30 attributes each), the load every page walk puts on
// the XML layer; and saving and reloading such a document.
#include "platform/XmlDom.h"

#include <benchmark/benchmark.h>

using namespace tavolin;

namespace {

const char* const kNames[] = {"id",     "left",  "top",    "width",  "height", "zorder", "filename", "link",
                              "target", "color", "border", "alt",    "title",  "style",  "align",    "valign",
                              "rotate", "flipx", "flipy",  "shadow", "alpha",  "global", "include",  "kind",
                              "font",   "size",  "bold",   "italic", "under",  "newcode"};

XmlDocument makeSite() {
  XmlDocument doc;
  XmlElement site = doc.createElement("site");
  doc.setDocumentElement(site);
  for (int p = 0; p < 200; ++p) {
    XmlElement page = doc.createElement("page");
    page.setAttribute("id", QStringLiteral("p%1").arg(p));
    XmlElement body = doc.createElement("body");
    page.appendChild(body);
    for (int c = 0; c < 40; ++c) {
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
  const QList<XmlElement> comps = doc.documentElement().elementsByTagName("Component");
  QStringList names;
  for (const char* n : kNames) names << QString::fromLatin1(n);
  for (auto _ : state) {
    qsizetype total = 0;
    for (const XmlElement& e : comps)
      for (const QString& n : names) total += GetXmlAttr(e, n).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * comps.size() * names.size());
}
BENCHMARK(BM_ReadAllAttributes)->Unit(benchmark::kMillisecond);

void BM_WriteAttribute(benchmark::State& state) {
  XmlDocument doc = makeSite();
  const QList<XmlElement> comps = doc.documentElement().elementsByTagName("Component");
  int i = 0;
  for (auto _ : state) {
    for (const XmlElement& e : comps) SetXmlAttr(e, QStringLiteral("left"), QString::number(++i));
  }
  state.SetItemsProcessed(state.iterations() * comps.size());
}
BENCHMARK(BM_WriteAttribute)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  XmlDocument doc = makeSite();
  for (auto _ : state) benchmark::DoNotOptimize(doc.toXml());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  XmlDocument open = makeSite();  // as in the program: another site stays loaded
  const QByteArray bytes = open.toXml();
  for (auto _ : state) {
    XmlDocument again;
    benchmark::DoNotOptimize(again.loadXml(bytes));
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
