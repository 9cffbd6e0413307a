// Words of an imported page as a reader sees them once exported: a word the
// browser draws whole stays whole on one line, and code whose white space
// the page keeps keeps its spaces, its indentation and its lines. Each page
// is imported as the editor imports it, the site exported, and the page and
// its export drawn by a headless Chromium; what is compared is what the
// pages themselves give (where each word stands against the others, which
// words share a line), so that any installed fonts do.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "common/PictureBytes.h"
#include "editor/ChromiumLayout.h"
#include "editor/EditorTestUtil.h"
#include "editor/design/DesignView.h"
#include "editor/import/ImportSiteFixture.h"
#include "editor/output/EditorSiteOutput.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile::remove(path);
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A word as drawn: its text, its first box, the lines it is drawn on,
// whether a box that clips it cuts it, and its size and faces.
struct Word {
  QString text;
  double x = 0, y = 0, w = 0, h = 0;
  int lines = 1;
  bool cut = false;
  double size = 0;  // the pixels and faces of the text it starts in
  QString face;
};

// What a browser drew of a page: its words, a word being a run of letters
// that no blank parts, across the elements that hold its pieces, within
// one block; and its text as a reader copies it.
struct Drawn {
  QList<Word> words;
  QString text;  // as a reader copies it from the page
  QString error;
  const Word* word(const QString& text) const {
    for (const Word& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
  QStringList brokenWords() const {
    QStringList list;
    for (const Word& w : words)
      if (w.lines > 1) list << w.text;
    return list;
  }
  QStringList wordsOverWords() const {
    QStringList list;
    for (qsizetype i = 0; i < words.size(); ++i)
      for (qsizetype k = i + 1; k < words.size(); ++k) {
        const Word& a = words[i];
        const Word& b = words[k];
        if (std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x) > 1 &&
            std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y) > 1)
          list << a.text + " under " + b.text;
      }
    return list;
  }
  QStringList cutWords() const {
    QStringList list;
    for (const Word& w : words)
      if (w.cut) list << w.text;
    return list;
  }
};

const char kProbe[] = R"JS((function(){
  const out = {w: [], k: ''};
  const blockOf = n => {
    for (let e = n.parentElement; e; e = e.parentElement)
      if (!/^inline/.test(getComputedStyle(e).display)) return e;
    return document.body;
  };
  // The boxes that clip an element (a box the reader scrolls does not cut).
  const clips = e => {
    const list = [];
    for (let a = e; a && a !== document.documentElement; a = a.parentElement) {
      const cs = getComputedStyle(a);
      if ((cs.overflowX === 'hidden' || cs.overflowX === 'clip') || (cs.overflowY === 'hidden' || cs.overflowY === 'clip'))
        list.push(a.getBoundingClientRect());
    }
    return list;
  };
  const range = document.createRange();
  const words = [];
  let cur = null, block = null;
  const end = () => { if (cur) words.push(cur); cur = null; };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeType === 1) {
      if (n.localName === 'br' || !/^inline/.test(getComputedStyle(n).display)) end();
      continue;
    }
    if (!n.parentElement || /^(script|style|title)$/i.test(n.parentElement.localName)) continue;
    const b = blockOf(n);
    if (b !== block) { end(); block = b; }
    const s = n.data;
    for (let i = 0; i < s.length; ++i) {
      if (/[\s\u00a0]/.test(s[i])) { end(); continue; }
      if (!cur) cur = {text: '', from: [n, i], to: [n, i + 1]};
      cur.text += s[i];
      cur.to = [n, i + 1];
    }
  }
  end();
  for (const w of words) {
    range.setStart(w.from[0], w.from[1]);
    range.setEnd(w.to[0], w.to[1]);
    const rects = [...range.getClientRects()].filter(q => q.width > 0 && q.height > 0);
    if (!rects.length) continue;
    // Lines: boxes whose middles lie apart by more than half a line.
    const mids = [];
    for (const q of rects) {
      const m = (q.top + q.bottom) / 2;
      if (!mids.some(v => Math.abs(v - m) < q.height / 2)) mids.push(m);
    }
    const q = rects[0], all = range.getBoundingClientRect();
    const cut = clips(w.from[0].parentElement).some(c => all.left < c.left - 1 || all.right > c.right + 1 ||
                                                         all.top < c.top - 1 || all.bottom > c.bottom + 1);
    const cs = getComputedStyle(w.from[0].parentElement);
    out.w.push([w.text, q.left + scrollX, q.top + scrollY, q.width, q.height, mids.length, cut ? 1 : 0,
                parseFloat(cs.fontSize), cs.fontFamily]);
  }
  out.k = document.body.innerText;
  return btoa(unescape(encodeURIComponent(JSON.stringify(out))));
})())JS";

Drawn drawnFrom(const QString& answer) {
  Drawn d;
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromBase64(answer.toLatin1()));
  if (!json.isObject()) {
    d.error = "no answer from the page: " + answer.left(200);
    return d;
  }
  for (const QJsonValue& v : json.object()["w"].toArray()) {
    const QJsonArray a = v.toArray();
    d.words << Word{a[0].toString(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(), a[4].toDouble(), a[5].toInt(),
                    a[6].toInt() != 0, a[7].toDouble(), a[8].toString()};
  }
  d.text = json.object()["k"].toString();
  return d;
}

Drawn drawnPage(const QString& folder, const QString& page) {
  const QString answer = chromiumLayout(folder, page, QString::fromUtf8(kProbe));
  if (answer.isEmpty()) {
    Drawn d;
    d.error = "chromium is not installed";
    return d;
  }
  return drawnFrom(answer);
}

struct WordsFixture : ImportSiteFixture {
  struct Result {
    TXMLWebPage* page = nullptr;
    Drawn original, exported;
  };
  Result importAndDraw(const QString& dir, const QString& name, const QString& head, const QString& body) {
    Result r;
    const QString file = dir + name + ".html";
    const QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%1</style></head>"
                                        "<body style=\"margin:8px;font:16px Arial\">%2</body></html>")
                             .arg(head, body);
    if (!writeFile(file, html.toUtf8())) return r;
    boxes->boxes.clear();
    editor->ImportHtmlPage(file);
    r.page = CurrentSite->FindPageByName(name);
    if (!r.page) return r;
    const QString out = makeTempDir("exported");
    QString report;
    if (!ExportSiteToFolder(CurrentSite, out, &report)) return r;
    r.original = drawnPage(dir, name + ".html");
    r.exported = drawnPage(out, r.page->GetName() + DefaultExt);
    return r;
  }
  // The words of the page the design view shows.
  Drawn designed() {
    DesignView* view = editor->designView();
    view->resize(1400, 900);
    view->show();
    if (!waitForView(view)) {
      Drawn d;
      d.error = "the design view did not show the page";
      return d;
    }
    return drawnFrom(evalInView(view, QString::fromUtf8(kProbe)).toString());
  }
};

#define EXPECT_DRAWN(r)                                       \
  do {                                                        \
    ASSERT_NE((r).page, nullptr);                             \
    ASSERT_EQ((r).original.error.toStdString(), "");          \
    ASSERT_EQ((r).exported.error.toStdString(), "");          \
  } while (0)

}  // namespace

// A side bar listing long names of code, each drawn whole by the browser
// (in the page's small fixed-width face, which its style breaks only where
// a name would not fit), keeps each name whole in the export: no name is
// broken over two lines, none cut by its box's edge, and the page's other
// words stay whole too, and none is drawn over another; the design view
// draws the names whole as well. The names are in
// links of a list in a bar beside the page's main text, in a list whose
// marks the page hides, in a bar of names in the page's small text that
// stands close beside the main text (a box made wider to hold a name moves
// what stands beside it), and in a line of names parted by arrows, each
// name in a float as wide as it is.
TEST(PageImportWords, NamesOfCodeInASideBarStayWholeOnOneLine) {
  WordsFixture f;
  const QString dir = makeTempDir("sidebarcode");
  ASSERT_TRUE(writeFile(dir + "arrow.png", test::PngOf(8, 30)));
  const QString names[] = {"WrapperMMW.get_window_maximum_width()", "BravoID.get_charlie_delta()",
                           "HotelKilo.MemberWidthAndMoreMembers", "QuebecMWM.set_romeo_sierra_whiskey()"};
  QString links, items;
  for (const QString& n : names) {
    links += QStringLiteral("<li class=\"toctree-l1\"><a class=\"reference internal\" href=\"#%1\"><code class=\"xref "
                            "py py-meth docutils literal notranslate\"><span class=\"pre\">%1</span></code></a></li>")
                 .arg(n);
    items += QStringLiteral("<li><code>%1</code></li>").arg(n);
  }
  const QString main = "<p>Main alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november "
                       "oscar papa quebec romeo sierra tango uniform victor whiskey xray yankee zulu.</p>";
  const struct {
    const char* name;
    QString head, body;
  } cases[] = {
      {"sphinx",
       ".wrap{display:flex}.side{width:250px;background:#f0f0f8;font-size:14px;overflow-wrap:break-word;word-wrap:break-word}"
       ".side ul{list-style:none;margin:0;padding:0}.side li{margin:0 0 4px 0}"
       "code{font-family:'Consolas','Menlo','DejaVu Sans Mono',monospace;font-size:0.75em}.main{flex:1;margin-left:8px}",
       "<div class=\"wrap\"><div class=\"side\"><h3>Contents</h3><ul>" + links + "</ul></div><div class=\"main\">" +
           main + "</div></div>"},
      {"docgen",
       ".toc{width:250px;font-size:13px;background:#eef}.toc ul{list-style:none;padding-left:6px}code{font-family:monospace;"
       "font-size:10px}",
       "<nav class=\"toc\"><h3>Content</h3><ul>" + items + "</ul></nav><div>" + main + "</div>"},
      {"narrow",
       ".wrap{display:flex}.toc{width:180px;font-size:11px;background:#e8e8f8}.toc ul{list-style:none;padding:0;"
       "margin:0}.main{flex:1;margin-left:4px}",
       "<div class=\"wrap\"><div class=\"toc\"><ul><li><a href=\"#a\">GtkWidgetClassPrivateMembers</a></li><li><a "
       "href=\"#b\">Description</a></li><li><a href=\"#c\">GtkWidgetAccessibleRoleMember</a></li></ul></div>"
       "<div class=\"main\">" + main + "</div></div>"},
      {"crumbs",
       ".navpath ul{font-size:11px;height:30px;line-height:30px;margin:0;padding:0;overflow:hidden;background:#f9fafc}"
       "li.navelem{float:left;list-style-type:none;padding-left:10px;padding-right:15px;"
       "background:url(arrow.png) no-repeat right}",
       "<div class=\"navpath\"><ul><li class=\"navelem\"><a href=\"#h5\">H5</a></li><li class=\"navelem\">"
       "<a href=\"#g\">GroupHighLevel</a></li><li class=\"navelem\"><a href=\"#d\">DataSetWithMembers</a></li>"
       "</ul></div><div>" + main + "</div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.head, c.body);
    EXPECT_DRAWN(r);
    // The browser draws each name whole.
    ASSERT_EQ(r.original.brokenWords().join(", ").toStdString(), "");
    for (const Word& w : r.original.words) {
      SCOPED_TRACE(w.text.toStdString());
      const Word* now = r.exported.word(w.text);
      ASSERT_NE(now, nullptr);
    }
    EXPECT_EQ(r.exported.brokenWords().join(", ").toStdString(), "");
    EXPECT_EQ(r.exported.cutWords().join(", ").toStdString(), "");
    // A box made wider to hold its words covers none of the page's others.
    EXPECT_EQ(r.exported.wordsOverWords().join(", ").toStdString(), "");
    // The design view draws the names whole as well.
    const Drawn designed = f.designed();
    ASSERT_EQ(designed.error.toStdString(), "");
    for (const QString& n : names)
      if (r.original.word(n)) EXPECT_NE(designed.word(n), nullptr) << n.toStdString();
    EXPECT_EQ(designed.brokenWords().join(", ").toStdString(), "");
  }
}

// Code whose white space the page keeps (a listing of lines set with
// pre-wrap as a documentation tool writes its source pages, a <pre>, a block
// set white-space:pre) keeps its indentation and its runs of blanks: each
// word stands where the browser draws it against the listing's first word,
// within a few pixels, on the same line as the words the browser draws
// beside it (a line number set apart by a span that keeps its own blanks
// too), and each line holds the blanks it holds in the page. A block
// set pre-line keeps its lines and lets its blanks run together, as the
// browser does.
TEST(PageImportWords, CodeThatKeepsItsWhiteSpaceKeepsItsIndentationAndBlanks) {
  WordsFixture f;
  const QString dir = makeTempDir("keptspace");
  const QStringList lines = {"    1  int main (void)",
                             "    2  {",
                             "    3      if (alpha)",
                             "    4          bravo ();",
                             "    5      return golf (foxtrot,        hotel);",
                             "    6  }"};
  QString divLines, plain;
  for (const QString& l : lines) {
    const QString number = l.left(5);
    QString rest = l.mid(5).toHtmlEscaped();
    divLines += "<div class=\"line\"><a id=\"l0000" + number.trimmed() + "\"></a><span class=\"lineno\">" + number +
                "</span>" + rest.replace("return", "<span class=\"keywordflow\">return</span>") + "</div>\n";
    plain += l.toHtmlEscaped() + "\n";
  }
  const struct {
    const char* name;
    QString head, body;
    bool keepsBlanks;  // pre-line lets them run together
  } cases[] = {
      {"prewrap",
       "div.fragment{padding:4px;background:#fbfcfd;border:1px solid #c4cfe5}div.line{font-family:monospace,fixed;"
       "font-size:13px;min-height:13px;line-height:1.0;white-space:pre-wrap;word-wrap:break-word}"
       ".keywordflow{color:#e08000}span.lineno{padding-right:4px;text-align:right;border-right:2px solid #0f0;"
       "background-color:#e8e8e8;white-space:pre}",
       "<p>Intro kilo lima</p><div class=\"fragment\">" + divLines + "</div><p>After mike november</p>", true},
      {"pre", "pre{font-size:13px}", "<p>Intro kilo lima</p><pre>" + plain + "</pre><p>After mike november</p>",
       true},
      {"whitespacepre", ".code{white-space:pre;font:12px monospace}",
       "<p>Intro kilo lima</p><div class=\"code\">" + plain + "</div><p>After mike november</p>", true},
      {"preline", ".verse{white-space:pre-line}",
       "<p>Intro kilo lima</p><div class=\"verse\">" + plain + "</div><p>After mike november</p>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.head, c.body);
    EXPECT_DRAWN(r);
    // Every word of the listing where the page puts it, the line numbers
    // against the first, the code against its first word ("int": what sets
    // the numbers apart may differ by a few pixels), where the blanks run
    // together the first word of each line only; and on one line with the
    // words the page draws beside it.
    const struct {
      const char* text;
      const char* line;  // the number its line starts with
      bool first;        // the first word of its line
    } words[] = {{"2", "2", true},       {"{", "2", false},     {"3", "3", true},         {"if", "3", false},
                 {"(alpha)", "3", false}, {"4", "4", true},      {"bravo", "4", false},    {"5", "5", true},
                 {"return", "5", false},  {"golf", "5", false},  {"(foxtrot,", "5", false}, {"hotel);", "5", false},
                 {"6", "6", true},        {"}", "6", false}};
    const Word* numberWas = r.original.word("1");
    const Word* numberNow = r.exported.word("1");
    const Word* codeWas = r.original.word("int");
    const Word* codeNow = r.exported.word("int");
    ASSERT_TRUE(numberWas && numberNow && codeWas && codeNow);
    EXPECT_NEAR(codeNow->y, numberNow->y, numberNow->h / 2);
    double lineAbove = numberNow->y;
    for (const auto& w : words) {
      SCOPED_TRACE(w.text);
      const Word* was = r.original.word(w.text);
      const Word* now = r.exported.word(w.text);
      const Word* line = r.exported.word(w.line);
      ASSERT_TRUE(was && now && line);
      if (w.first) {
        EXPECT_NEAR(now->x - numberNow->x, was->x - numberWas->x, 3);
      } else if (c.keepsBlanks) {
        EXPECT_NEAR(now->x - codeNow->x, was->x - codeWas->x, 3);
      }
      EXPECT_NEAR(now->y, line->y, line->h / 2);
      if (w.first) {
        EXPECT_GT(now->y, lineAbove + now->h / 2);
        lineAbove = now->y;
      }
    }
    EXPECT_EQ(r.exported.brokenWords().join(", ").toStdString(), "");
    // Each line's blanks as the page has them.
    if (c.keepsBlanks) {
      QString all = r.exported.text;
      all.replace(QChar(0xA0), QLatin1Char(' '));
      EXPECT_TRUE(all.contains("(foxtrot,        hotel);")) << all.toStdString();
      EXPECT_TRUE(all.contains("\n    4          bravo ();")) << all.toStdString();
    }
    const Word* after = r.exported.word("After");
    const Word* last = r.exported.word("6");
    ASSERT_TRUE(after && last);
    EXPECT_GE(after->y, last->y + last->h - 1);
  }
}

// Code keeps the page's fixed-width face: in a paragraph at the page's size
// for it (or a little less, never more), in a heading, which a text box sets
// in a size of its own, at the heading's size.
TEST(PageImportWords, CodeKeepsItsFaceAtTheSizeOfItsText) {
  WordsFixture f;
  const QString dir = makeTempDir("codesize");
  const auto r = f.importAndDraw(dir, "sizes", "code{font-family:monospace;font-size:0.9em}h1{font-size:32px}",
                                 "<h1>Reading <code>h5py.Dataset</code> files</h1><p>Call <code>get_item()</code> "
                                 "here and <code>close_file()</code> there</p>");
  EXPECT_DRAWN(r);
  const struct {
    const char* word;
    const char* besides;  // a word of the text around it
    bool heading;
  } cases[] = {{"h5py.Dataset", "Reading", true}, {"get_item()", "Call", false}, {"close_file()", "here", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const Word* was = r.original.word(c.word);
    const Word* now = r.exported.word(c.word);
    const Word* beside = r.exported.word(c.besides);
    ASSERT_TRUE(was && now && beside);
    EXPECT_TRUE(now->face.contains("monospace")) << now->face.toStdString();
    EXPECT_FALSE(beside->face.contains("monospace")) << beside->face.toStdString();
    if (c.heading) {
      EXPECT_EQ(now->size, beside->size);
    } else {
      EXPECT_LE(now->size, was->size);
      EXPECT_GE(now->size, was->size - 1.5);
    }
  }
}

// A word the page itself breaks (an address far longer than its column,
// which the page's style breaks anywhere) does not make its box wider: the
// column and what stands beside it stay where the page draws them.
TEST(PageImportWords, AWordThePageBreaksLeavesItsColumnAsWide) {
  WordsFixture f;
  const QString dir = makeTempDir("pagebreaks");
  QString address = "https://example.invalid/";
  for (int k = 0; k < 30; ++k) address += QStringLiteral("segment%1/").arg(k);
  const auto r = f.importAndDraw(dir, "address", ".wrap{display:flex}.col{width:300px;overflow-wrap:anywhere;"
                                 "background:#eef}.main{margin-left:8px}",
                                 "<div class=\"wrap\"><div class=\"col\"><p>Column alpha</p><p>" + address +
                                     "</p></div><div class=\"main\"><p>Main bravo charlie</p></div></div>");
  EXPECT_DRAWN(r);
  const Word* colWas = r.original.word("Column");
  const Word* colNow = r.exported.word("Column");
  const Word* mainWas = r.original.word("Main");
  const Word* mainNow = r.exported.word("Main");
  ASSERT_TRUE(colWas && colNow && mainWas && mainNow);
  EXPECT_NEAR(mainNow->x - colNow->x, mainWas->x - colWas->x, 2);
  EXPECT_EQ(r.exported.wordsOverWords().join(", ").toStdString(), "");
}
