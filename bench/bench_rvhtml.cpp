// Both text-box HTML forms (design view 0x424, export 0x24) of a 1 MB binary
// RVF document with styles, lists, links and Unicode text, against reading the
// document's bytes from a file.
#include "BenchCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include "richtext/document/CRVData.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

// Builds the style sheet the document needs: one Unicode text style added after whatever text
// styles TRVStyle starts with, and one list with a single decimal level.
std::unique_ptr<TRVStyle> makeStyle() {
  auto style = std::make_unique<TRVStyle>();
  TFontInfo* u = style->TextStyles().Add();
  u->Unicode = true;
  u->FontName = QStringLiteral("Times New Roman");
  u->Size = 12;
  TRVListInfo* l = style->ListStyles().Add();
  TRVListLevel* lv = l->Levels.Add();
  lv->ListType = rvlstDecimal;
  lv->FormatString = "%0:s.";
  return style;
}

// Built once, the document is what every benchmark here reads or writes; rvf holds its binary RVF
// bytes and links counts its hyperlinks.
struct Document {
  std::unique_ptr<TRVStyle> style = makeStyle();
  TCustomRVData doc;
  QByteArray rvf;
  int links = 0;
  Document() {
    doc.SetRVStyle(style.get());
    doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
    doc.SetRVFOptions(rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
    const QByteArray words =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ";
    const QString wide = QStringLiteral("\u0160\u0107\u00E9 Unicode text \u20AC ");
    // Index of the Unicode style appended last by makeStyle.
    const int unicodeStyle = style->TextStyles().Count() - 1;
    // The size test reads rvf, which is saved again only every 200 paragraphs, so the document
    // grows until such a save reaches 1 MB, for example after paragraph 400 or 600.
    for (int p = 0; rvf.size() < 1024 * 1024; ++p) {
      if (p % 10 == 0) doc.SetParaListMarker(-1, 0, false, 0, 1, 0);
      doc.AddTextItem(words + words, p % 3, p % 10 == 0 ? -1 : p % 2);
      doc.AddTextItem(words, 1, -1);
      TRVTag tag;
      tag.Str = "url=http://www.example.org/page" + QByteArray::number(p) + ".html";
      // One link per paragraph; the "url=" prefix of the tag is stripped again by the hyperlink
      // hook in writeHtml.
      doc.AppendTextRawTag("a link", 4, tag, -1);
      links = p + 1;
      doc.AddTextW(wide + wide, unicodeStyle, -1);
      if (p % 200 == 0) {
        rvf.clear();
        doc.SaveRVF(rvf);
      }
    }
    // Final save so rvf matches the document exactly, paragraphs after the last 200-step save
    // included.
    rvf.clear();
    doc.SaveRVF(rvf);
  }
};

// Function-local static: built on first call, before any timed loop, and shared by all benchmarks.
Document& document() {
  static Document d;
  return d;
}

// The temporary directory is static so the file stays until the program exits; the lambda writes
// it only once.
QString documentFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.path() + QStringLiteral("/doc.rvf");
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(document().rvf);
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
  // Only the last iteration's read is checked.
  if (!bench::Check(state, read == document().rvf.size(), "the file did not give back the document's bytes")) return;
  // Throughput counts the RVF size in all three benchmarks so their rates compare.
  state.SetBytesProcessed(state.iterations() * document().rvf.size());
}
BENCHMARK(BM_ReadAllBytes)->Unit(benchmark::kMillisecond);

void writeHtml(benchmark::State& state, int options) {
  Document& d = document();
  QByteArray last;
  for (auto _ : state) {
    TRVHTMLSaveParams params;
    params.Options = options;
    params.Events.WriteHyperlink = [](const TCustomRVData& data, int itemNo, int, QByteArray& target,
                                      QByteArray& extras) {
      target = data.GetItemTag(itemNo).Str.mid(4);
      extras = "title=\"\"";
    };
    QByteArray out;
    if (!SaveHTMLBodyToStream(d.doc, out, params)) {
      bench::Fail(state, "writing failed");
      return;
    }
    benchmark::DoNotOptimize(out);
    // Swapping keeps the last output for the checks without copying it.
    last.swap(out);
  }
  // Every link was written, the last one with its address.
  const QByteArray lastLink = "http://www.example.org/page" + QByteArray::number(d.links - 1) + ".html";
  // One "<a " per paragraph's link, and the last paragraph's address proves the hook's target was
  // written.
  if (!bench::Check(state, last.count("<a ") == d.links && last.contains(lastLink), "links went missing")) return;
  state.counters["html_bytes"] = static_cast<double>(last.size());
  state.SetBytesProcessed(state.iterations() * d.rvf.size());
}

void BM_DesignHtml(benchmark::State& state) { writeHtml(state, rvhtmlTextBoxDesign); }
BENCHMARK(BM_DesignHtml)->Unit(benchmark::kMillisecond);

void BM_ExportHtml(benchmark::State& state) { writeHtml(state, rvhtmlTextBoxExport); }
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
