// Fuzz target for the style rules the HTML importer applies: the input is a
// style sheet and a page apart at the first "\n%%\n" (all sheet when there
// is none). The sheet is read alone and matched against elements of the
// page's tags, then the page is imported with the sheet in a style block
// (and a link to a sheet, which is never read). Every declaration the
// cascade gives must be named once, the work done must follow the sizes
// read, and every imported document must refer only to styles that exist
// and save and read back as RVF.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QSet>

#include "FuzzEnv.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/io/RVHtmlCss.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/io/RVHtmlTokenizer.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

void checkAt(bool ok, int line) {
  if (!ok) {
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
  }
}
#define check(ok) checkAt((ok), __LINE__)

void checkCascade(const QByteArray& decl) {
  QSet<QByteArray> names;
  for (const QByteArray& part : decl.split(';')) {
    if (part.isEmpty()) continue;
    const qsizetype colon = part.indexOf(':');
    check(colon > 0);
    const QByteArray name = part.left(colon);
    check(!names.contains(name));
    names.insert(name);
  }
  check(decl.isEmpty() || decl.endsWith(';'));
}

void checkStyles(const TCustomRVData& doc, const TRVStyle& style) {
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = doc.GetItem(i);
    check(item->ParaNo >= 0 && item->ParaNo < style.ParaStyles().Count());
    check(item->StyleNo < style.TextStyles().Count());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype split = input.indexOf("\n%%\n");
  const QByteArray css = split < 0 ? input : input.left(split);
  const QByteArray page = split < 0 ? QByteArray("<div class=a id=b><p class=\"a c\"><em>x</em></p></div>")
                                    : input.mid(split + 4);

  // The sheet alone, matched against the page's open tags.
  THtmlCssRules rules;
  rules.AddSheet(css);
  check(rules.SelectorCount() <= THtmlCssRules::kMaxSelectors);
  // Reading is a few passes over the sheet, whatever it holds.
  const qint64 read = rules.Work();
  check(read <= 16 * qint64(css.size()) + 16);
  std::vector<THtmlCssRules::Element> open;
  open.reserve(64);
  THtmlParser p(page);
  for (int tokens = 0; !p.AtEnd() && tokens < 2000; ++tokens) {
    p.Next();
    if (p.Kind != htkTag || p.Text.isEmpty()) continue;
    if (p.Text.startsWith('/')) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (open.size() >= 64) continue;
    THtmlCssRules::Element e;
    e.tag = p.Text.toLower();
    e.id = p.Attr("id");
    const QByteArray cls = p.Attr("class").simplified();
    if (!cls.isEmpty()) e.classes = cls.split(' ');
    open.push_back(e);
    QList<const THtmlCssRules::Element*> path;
    for (const auto& o : open) path.append(&o);
    checkCascade(rules.Cascade(path, p.Attr("style")));
    // What ::before and ::after give: text, and declarations as the cascade writes them.
    for (const bool after : {false, true}) {
      const THtmlCssRules::Generated g = rules.GeneratedText(path, after);
      check(!g.text.contains(QChar(0)));
      checkCascade(g.declarations);
    }
  }
  for (const auto& d : THtmlCssRules::ReadDeclarations(css)) check(!d.name.isEmpty() && !d.value.isEmpty());
  // Matching stops once the budget is spent: past it, no more than one
  // step's worth and the style attributes read.
  check(rules.Work() <= read + THtmlCssRules::kWorkBudget + 64 * (qint64(css.size()) + qint64(page.size()) + 64));

  // The page imported with the sheet in a block.
  const QByteArray html = "<style>" + css + "</style><link rel=stylesheet href=x.css>" + page;
  TRVStyle style;
  TCustomRVData doc;
  doc.SetRVStyle(&style);
  doc.SetRVFOptions(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSavePicturesBody | rvfoSaveBinary);
  TRvHtmlImporter imp;
  imp.Encoding = (size & 1) ? rvhtmleUTF8 : rvhtmleANSI;
  imp.LoadHtml(doc, html);
  checkStyles(doc, style);
  QByteArray rvf;
  check(doc.SaveRVF(rvf));
  TRVStyle style2;
  TCustomRVData doc2;
  doc2.SetRVStyle(&style2);
  doc2.SetRVFOptions(doc.GetRVFOptions());
  check(doc2.LoadRVF(rvf));
  check(doc2.ItemCount() == doc.ItemCount());
  return 0;
}
