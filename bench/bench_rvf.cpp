// Loading and saving a 1 MB binary RVF document (text in several styles,
// Unicode and 8-bit runs, hyperlink tags, lists), against reading the same
// bytes from a file.
#include "BenchCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include "richtext/document/CRVData.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

// The same flags go on the document that is made, on each one that loads it and on each one that
// saves it, so every reader expects what the writer put out: binary RVF with text styles,
// paragraph styles and document properties.
constexpr quint32 kOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles |
                             rvfoSaveDocProperties | rvfoLoadDocProperties;

// The Unicode style is added after whatever text styles TRVStyle starts with, so makeDocument
// finds it as the last one, at Count() - 1.
std::unique_ptr<TRVStyle> makeStyle() {
  auto style = std::make_unique<TRVStyle>();
  TFontInfo* u = style->TextStyles().Add();
  u->Unicode = true;
  u->FontName = QStringLiteral("Times New Roman");
  TRVListInfo* l = style->ListStyles().Add();
  TRVListLevel* lv = l->Levels.Add();
  lv->ListType = rvlstDecimal;
  lv->FormatString = "%0:s.";
  return style;
}

void setUp(TCustomRVData& doc, TRVStyle* style) {
  doc.SetRVStyle(style);
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(kOptions);
}

int g_items = 0;  // items of the document as made

QByteArray makeDocument() {
  auto style = makeStyle();
  TCustomRVData doc;
  setUp(doc, style.get());
  const QByteArray words =
      "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ";
  const QString wide = QStringLiteral("\u0160\u0107\u00E9 Unicode text \u20AC ");
  const int unicodeStyle = style->TextStyles().Count() - 1;
  QByteArray rvf;
  // rvf changes only at a save, every 200 paragraphs (p = 0, 200, 400, ...), so the loop ends
  // right after the first save of 1 MB or more. Each paragraph adds four items.
  for (int p = 0; rvf.size() < 1024 * 1024; ++p) {
    // For p = 0, 10, 20, ... a list marker opens the paragraph, so the first text item then passes
    // -1 and joins that paragraph instead of starting its own.
    if (p % 10 == 0) doc.SetParaListMarker(-1, 0, false, 0, 1, 0);
    doc.AddTextItem(words + words, p % 3, p % 10 == 0 ? -1 : p % 2);
    doc.AddTextItem(words, 1, -1);
    TRVTag tag;
    tag.Str = "http://www.example.org/page" + QByteArray::number(p) + ".html";
    doc.AppendTextRawTag("a link", 4, tag, -1);
    doc.AddTextW(wide + wide, unicodeStyle, -1);
    if (p % 200 == 0) {
      rvf.clear();
      doc.SaveRVF(rvf);
    }
  }
  rvf.clear();
  doc.SaveRVF(rvf);
  // g_items is set only here, so the benchmarks read it only after document() has run.
  g_items = doc.ItemCount();
  return rvf;
}

const QByteArray& document() {
  // Built on the first call and shared by every benchmark afterwards.
  static const QByteArray d = makeDocument();
  return d;
}

QString documentFile() {
  // The directory is static, so the file lasts until the program ends. The lambda writes it once.
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.path() + QStringLiteral("/doc.rvf");
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(document());
    return p;
  }();
  return path;
}

void BM_ReadAllBytes(benchmark::State& state) {
  const QString path = documentFile();
  qsizetype read = 0;
  for (auto _ : state) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes = f.readAll();
    read = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  // read holds the size from the last round only.
  if (!bench::Check(state, read == document().size(), "the file did not give back the document's bytes")) return;
  state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_ReadAllBytes)->Unit(benchmark::kMillisecond);

void BM_LoadRVF(benchmark::State& state) {
  const QString path = documentFile();
  auto style = makeStyle();
  int items = 0;
  for (auto _ : state) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    TCustomRVData doc;
    setUp(doc, style.get());
    if (!doc.LoadRVFFromStream(f)) {
      bench::Fail(state, "load failed");
      return;
    }
    items = doc.ItemCount();
  }
  // items comes from the last load and must equal the count of the document as it was made.
  if (!bench::Check(state, items == g_items, "the loaded document lost items")) return;
  state.counters["items"] = items;
  state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_LoadRVF)->Unit(benchmark::kMillisecond);

void BM_SaveRVF(benchmark::State& state) {
  auto style = makeStyle();
  TCustomRVData doc;
  setUp(doc, style.get());
  // The load happens before the timed loop, so the loop times only SaveRVF.
  if (!bench::Check(state, doc.LoadRVF(document()) && doc.ItemCount() == g_items, "load failed")) return;
  QByteArray out;
  for (auto _ : state) {
    // Clearing out means each round times one save into an emptied buffer.
    out.clear();
    doc.SaveRVF(out);
    benchmark::DoNotOptimize(out);
  }
  // What was written must load back whole.
  TCustomRVData back;
  // The fresh document gets the same style and options, so LoadRVF reads out as it was written.
  setUp(back, style.get());
  if (!bench::Check(state, back.LoadRVF(out) && back.ItemCount() == g_items, "the saved document does not load back"))
    return;
  state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_SaveRVF)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
