// Pages nobody here wrote (documentation pages of Debian packages, in
// tests/fixtures/richtext/foreign) read as a text box reads an imported
// element: every word of the page's text is in the document, in order; the
// HTML the text box then stores is well formed and holds the same words,
// and reading that HTML again gives the same document text.

#include "common/TestEnv.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <set>
#include <string>

#include "richtext/document/RVUni.h"
#include "richtext/document/RVItem.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

QByteArray readFixture(const QString& name) {
  QFile f(tavolin::test::fixturePath(QStringLiteral("richtext/foreign/") + name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct HtmlTree {
  htmlDocPtr doc = nullptr;
  QStringList errors;
  ~HtmlTree() {
    if (doc) xmlFreeDoc(doc);
  }
};

void collectError(void* ctx, xmlErrorPtr e) {
  auto* list = static_cast<QStringList*>(ctx);
  if (e && e->level >= XML_ERR_ERROR)
    *list << QStringLiteral("line %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed());
}

// Parses HTML with libxml2, every error recorded; nothing is fetched.
void parseHtml(const QByteArray& html, HtmlTree& tree) {
  xmlSetStructuredErrorFunc(&tree.errors, collectError);
  tree.doc = htmlReadMemory(html.constData(), int(html.size()), nullptr, "UTF-8",
                            HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOWARNING);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  ASSERT_NE(tree.doc, nullptr);
}

bool isBlock(const char* name) {
  static const std::set<std::string> blocks = {
      "p",  "div", "br", "li", "ul",  "ol",  "dl",  "dt",    "dd",    "td",    "th",         "tr",
      "h1", "h2",  "h3", "h4", "h5",  "h6",  "pre", "table", "hr",    "center", "blockquote", "address",
      "form", "caption", "tbody", "thead", "tfoot", "body", "html", "title", "img"};
  return blocks.count(name) > 0;
}

void textOf(xmlNodePtr n, QString& out) {
  for (; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      out += QString::fromUtf8(reinterpret_cast<const char*>(n->content));
    } else if (n->type == XML_ELEMENT_NODE) {
      const char* name = reinterpret_cast<const char*>(n->name);
      if (!strcmp(name, "script") || !strcmp(name, "style") || !strcmp(name, "head") || !strcmp(name, "noscript"))
        continue;
      const bool block = isBlock(name);
      if (block) out += QLatin1Char(' ');
      textOf(n->children, out);
      if (block) out += QLatin1Char(' ');
    }
  }
}

// The words a reader of the page sees, as libxml2 parses it.
QStringList pageWords(const QByteArray& html) {
  HtmlTree tree;
  parseHtml(html, tree);
  QString text;
  if (tree.doc) textOf(xmlDocGetRootElement(tree.doc), text);
  text.replace(QChar(0xA0), QLatin1Char(' '));
  return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The document's text: items of a paragraph joined, paragraphs and cells apart.
void documentText(const TCustomRVData& d, QString& out) {
  for (int i = 0; i < d.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = d.GetItem(i);
    if (item->IsParaStart() || item->GetBR()) out += QLatin1Char(' ');
    if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(item)) {
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (const TRVTableCellData* cell = t->GetCell(r, c)) {
            out += QLatin1Char(' ');
            documentText(*cell, out);
            out += QLatin1Char(' ');
          }
      continue;
    }
    if (item->StyleNo < 0) continue;  // markers, pictures, breaks: no page text
    if (item->IsUnicode()) out += RawToWideString(d.GetItemTextRaw(i));
    else out += QString::fromLatin1(d.GetItemTextAnsi(i));
  }
}

QStringList documentWords(const TCustomRVData& d) {
  QString text;
  documentText(d, text);
  text.replace(QChar(0xA0), QLatin1Char(' '));
  return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Where the two word lists part, "" when they are the same.
std::string parting(const QStringList& got, const QStringList& want) {
  qsizetype at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  if (at == got.size() && at == want.size()) return std::string();
  return "word " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" + std::to_string(want.size()) +
         ": ..." + got.mid(std::max<qsizetype>(0, at - 8), 16).join(' ').toStdString() + "\ninstead of ..." +
         want.mid(std::max<qsizetype>(0, at - 8), 16).join(' ').toStdString();
}

const char* const kPages[] = {"zlib_how.html",  "json-c-README.html", "fontconfig-user.html",
                              "The-Basics.html", "libxslt-FAQ.html",   "libxslt-xslt.html"};

// The paragraphs of the top level, their items' texts joined.
QStringList paragraphs(const TCustomRVData& d) {
  QStringList out;
  for (int i = 0; i < d.ItemCount(); ++i) {
    if (d.GetItem(i)->IsParaStart() || out.isEmpty()) out << QString();
    const TCustomRVItemInfo* item = d.GetItem(i);
    if (item->StyleNo < 0) continue;
    out.last() += item->IsUnicode() ? RawToWideString(d.GetItemTextRaw(i)) : QString::fromLatin1(d.GetItemTextAnsi(i));
  }
  return out;
}

TEST(RVForeignHtml, PreformattedBlocksAndLoneLessThanSignsReadAsABrowserShowsThem) {
  struct Case {
    const char* html;
    QStringList paras;
  } cases[] = {
      {"<pre>#define A</pre><pre>#define B</pre>after", {"#define A", "#define B", "after"}},
      {"before <pre>code</pre> after", {"before ", "code", "after"}},
      {"<p>zpipe < in > out, 1<2, a <= b</p>", {"zpipe < in > out, 1<2, a <= b"}},
      {"<tt>x < y</tt><pre>if (a<2 && b < c) f();</pre>", {"x < y", "if (a<2 && b < c) f();"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    TextBoxDocument box;
    ASSERT_TRUE(box.ImportHtml(QString::fromUtf8(c.html), SiteTextBoxLinkCodec()));
    EXPECT_EQ(paragraphs(box.Data()).join('|').toStdString(), c.paras.join('|').toStdString());
  }
}

TEST(RVForeignHtml, PagesOfOthersKeepTheirWordsThroughImportStoreAndImportAgain) {
  // The checker of well-formed HTML finds what it is there for.
  HtmlTree bad;
  parseHtml("<p><b>x</p></i><table><td>y</tr>", bad);
  ASSERT_FALSE(bad.errors.isEmpty());

  const TextBoxLinkCodec codec = SiteTextBoxLinkCodec();
  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    const QByteArray html = readFixture(QString::fromLatin1(name));
    ASSERT_FALSE(html.isEmpty());
    const QStringList words = pageWords(html);
    ASSERT_GT(words.size(), 20);

    TextBoxDocument box;
    ASSERT_TRUE(box.ImportHtml(QString::fromUtf8(html), codec));
    const QStringList imported = documentWords(box.Data());
    EXPECT_EQ(parting(imported, words), "");

    TextBoxStoredContent stored;
    ASSERT_TRUE(box.Save(codec, false, stored));
    for (const QString& out : {stored.html, stored.exportHtml}) {
      HtmlTree tree;
      parseHtml(out.toUtf8(), tree);
      EXPECT_TRUE(tree.errors.isEmpty()) << tree.errors.join('\n').toStdString();
      EXPECT_EQ(parting(pageWords(out.toUtf8()), imported), "") << "the stored HTML";
    }

    TextBoxDocument again;
    ASSERT_TRUE(again.ImportHtml(stored.html, codec));
    EXPECT_EQ(parting(documentWords(again.Data()), imported), "") << "the stored HTML read again";
    // And the stored RVF reads back as the document saved.
    TextBoxDocument reread;
    ASSERT_EQ(reread.Load(stored.rvf), TextBoxLoadResult::Loaded);
    EXPECT_EQ(parting(documentWords(reread.Data()), imported), "") << "the stored RVF";
  }
}

}  // namespace
