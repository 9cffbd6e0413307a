// Imported pages as a reader sees them once exported: each small page is
// imported as the editor imports it, the site exported, and both the page
// and its export drawn by a headless Chromium, which tells where every
// picture, field and word is and whether a box's edge cuts a word.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "common/PictureBytes.h"
#include "editor/ChromiumLayout.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportSiteFixture.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/import/UnhurriedImport.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile::remove(path);
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Box {
  QString name;  // a picture's address, a field's type, a word
  double x = 0, y = 0, w = 0, h = 0;
  bool shown = false;  // a picture that loaded; a word no box's edge cuts
  double right() const { return x + w; }
  double bottom() const { return y + h; }
};

bool meet(const Box& a, const Box& b) {
  return std::min(a.right(), b.right()) - std::max(a.x, b.x) > 1 &&
         std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y) > 1;
}

// What a browser drew of a page.
struct Drawn {
  QList<Box> pictures, fields, words;
  QList<Box> backgrounds;  // boxes drawn with a background picture, by id
  QHash<QString, Box> ids;  // elements with an id
  QString error;
  // The words shown, in the order of the page.
  QStringList shownWords() const {
    QStringList list;
    for (const Box& w : words)
      if (w.shown) list << w.name.toLower();
    return list;
  }
  const Box* word(const QString& text) const {
    for (const Box& w : words)
      if (w.name == text) return &w;
    return nullptr;
  }
  // Words a picture is drawn over.
  QStringList covered() const {
    QStringList list;
    for (const Box& p : pictures)
      for (const Box& w : words)
        if (w.shown && meet(p, w)) list << w.name + " under " + p.name;
    return list;
  }
};

// Reports every picture, field, element with an id and word of the page;
// a word counts as shown when it has a box, is visible, and no box that
// clips what overflows it cuts it once the boxes a reader scrolls (overflow
// auto or scroll) are scrolled to it, the box's scroll bars cutting it too.
// Words are reported where they are drawn before any box is scrolled.
const char kProbe[] = R"JS((function(){
  const out = {p: [], f: [], w: [], ids: {}};
  const r4 = q => [q.left + scrollX, q.top + scrollY, q.width, q.height];
  for (const m of document.images)
    out.p.push([m.getAttribute('src') || '', ...r4(m.getBoundingClientRect()), m.complete && m.naturalWidth > 0 ? 1 : 0]);
  for (const m of document.querySelectorAll('input,select,textarea,button'))
    out.f.push([m.type || m.localName, ...r4(m.getBoundingClientRect()), 1]);
  for (const e of document.body.querySelectorAll('[id]')) out.ids[e.id] = r4(e.getBoundingClientRect());
  out.b = [];
  for (const e of document.body.querySelectorAll('*'))
    if (getComputedStyle(e).backgroundImage !== 'none') out.b.push([e.id, ...r4(e.getBoundingClientRect()), 1]);
  // The boxes that clip an element, outermost first, each with the axes a
  // reader scrolls it along.
  const clipsOf = new Map();
  const clips = e => {
    if (!e || e === document.documentElement) return [];
    let c = clipsOf.get(e);
    if (c) return c;
    const cs = getComputedStyle(e);
    c = clips(e.parentElement);
    if (cs.overflowX !== 'visible' || cs.overflowY !== 'visible')
      c = c.concat([{e, x: /^(auto|scroll)$/.test(cs.overflowX), y: /^(auto|scroll)$/.test(cs.overflowY)}]);
    clipsOf.set(e, c);
    return c;
  };
  // What a box shows: a box the reader scrolls, inside its scroll bars.
  const view = (c, scrolled) => {
    const b = c.e.getBoundingClientRect();
    if (!scrolled) return b;
    const left = b.left + c.e.clientLeft, top = b.top + c.e.clientTop;
    return {left, top, right: left + c.e.clientWidth, bottom: top + c.e.clientHeight};
  };
  const inside = (q, c) => {
    const x = view(c, c.x), y = view(c, c.y);
    return q.left >= x.left - 1 && q.right <= x.right + 1 && q.top >= y.top - 1 && q.bottom <= y.bottom + 1;
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    const p = t.parentElement;
    if (!p || /^(script|style|title|option)$/i.test(p.localName)) continue;
    const seen = getComputedStyle(p).visibility === 'visible', cl = clips(p), re = /\S+/g;
    let m;
    while ((m = re.exec(t.data))) {
      range.setStart(t, m.index);
      range.setEnd(t, m.index + m[0].length);
      const q = range.getBoundingClientRect();
      let shown = seen && q.width > 0 && q.height > 0 && cl.every(c => inside(q, c));
      if (seen && !shown && q.width > 0 && q.height > 0 && cl.some(c => c.x || c.y)) {
        // Scrolled to, from the innermost box out, and back.
        const was = cl.map(c => [c.e.scrollLeft, c.e.scrollTop]);
        for (const c of [...cl].reverse()) {
          const r = range.getBoundingClientRect(), v = view(c, true);
          if (c.x && r.right > v.right) c.e.scrollLeft += Math.ceil(r.right - v.right);
          if (c.x && r.left < v.left) c.e.scrollLeft -= Math.ceil(v.left - r.left);
          if (c.y && r.bottom > v.bottom) c.e.scrollTop += Math.ceil(r.bottom - v.bottom);
          if (c.y && r.top < v.top) c.e.scrollTop -= Math.ceil(v.top - r.top);
        }
        const r = range.getBoundingClientRect();
        shown = cl.every(c => inside(r, c));
        cl.forEach((c, k) => { c.e.scrollLeft = was[k][0]; c.e.scrollTop = was[k][1]; });
      }
      out.w.push([m[0], ...r4(q), shown ? 1 : 0]);
    }
  }
  return btoa(unescape(encodeURIComponent(JSON.stringify(out))));
})())JS";

Drawn drawnPage(const QString& folder, const QString& page) {
  Drawn d;
  const QString answer = chromiumLayout(folder, page, QString::fromUtf8(kProbe));
  if (answer.isEmpty()) {
    d.error = "chromium is not installed";
    return d;
  }
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromBase64(answer.toLatin1()));
  if (!json.isObject()) {
    d.error = "no answer from the page: " + answer.left(200);
    return d;
  }
  const QJsonObject o = json.object();
  const auto boxes = [](const QJsonValue& v) {
    QList<Box> list;
    for (const QJsonValue& e : v.toArray()) {
      const QJsonArray a = e.toArray();
      list << Box{a[0].toString(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(), a[4].toDouble(),
                  a[5].toInt() != 0};
    }
    return list;
  };
  d.pictures = boxes(o["p"]);
  d.fields = boxes(o["f"]);
  d.words = boxes(o["w"]);
  d.backgrounds = boxes(o["b"]);
  const QJsonObject ids = o["ids"].toObject();
  for (auto it = ids.begin(); it != ids.end(); ++it) {
    const QJsonArray a = it.value().toArray();
    d.ids.insert(it.key(), Box{it.key(), a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(), true});
  }
  return d;
}

// The words of want that are missing from have, each as often as it is
// missing.
QStringList missing(QStringList want, const QStringList& have) {
  QHash<QString, int> count;
  for (const QString& w : have) ++count[w];
  QStringList out;
  for (const QString& w : want)
    if (count[w]-- <= 0) out << w;
  return out;
}

struct LayoutFixture : ImportSiteFixture {
  QString allMessages() const { return boxes->texts().join(QStringLiteral("\n")); }

  // Imports dir/name.html, exports the site, and draws the page and its export.
  struct Result {
    TXMLWebPage* page = nullptr;
    QString out;  // the export's folder
    Drawn original, exported;
  };
  // reopened: the site is saved and opened again before it is exported.
  Result importAndDraw(const QString& dir, const QString& name, const QString& body,
                       const QString& head = QString(), bool reopened = false) {
    return importBytesAndDraw(dir, name,
                              QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%1</style>"
                                             "</head><body style=\"margin:8px;font:16px Arial\">%2</body></html>")
                                  .arg(head, body)
                                  .toUtf8(),
                              reopened);
  }
  // The same with the page's bytes as given.
  Result importBytesAndDraw(const QString& dir, const QString& name, const QByteArray& bytes, bool reopened = false) {
    Result r;
    const QString file = dir + name + ".html";
    if (!writeFile(file, bytes)) return r;
    boxes->boxes.clear();
    editor->ImportHtmlPage(file);
    r.page = CurrentSite->FindPageByName(name);
    if (!r.page) return r;
    r.out = makeTempDir("exported");
    QString report;
    TXMLWebSite opened;
    TXMLWebSite* site = CurrentSite;
    if (reopened) {
      if (!CurrentSite->SaveToFile(dir + name + ".wss") || opened.LoadFromFile(dir + name + ".wss") != 1) return r;
      site = &opened;
    }
    if (!ExportSiteToFolder(site, r.out, &report)) return r;
    r.original = drawnPage(dir, name + ".html");
    r.exported = drawnPage(r.out, r.page->GetName() + DefaultExt);
    return r;
  }
};

#define EXPECT_DRAWN(r)                                       \
  do {                                                        \
    ASSERT_NE((r).page, nullptr);                             \
    ASSERT_EQ((r).original.error.toStdString(), "");          \
    ASSERT_EQ((r).exported.error.toStdString(), "");          \
  } while (0)

}  // namespace

// ---- pictures --------------------------------------------------------------------------------

// A picture shown smaller or larger than its file is exported at the size the
// page shows it, so that the menu beside it and the line below stay clear.
TEST(PageImportLayout, PicturesAndImageFieldsTakeTheSizeThePageDrawsThem) {
  LayoutFixture f;
  const QString dir = makeTempDir("drawnsize");
  ASSERT_TRUE(writeFile(dir + "logo.png", test::PngOf(400, 145)));
  ASSERT_TRUE(writeFile(dir + "go.png", test::PngOf(100, 50, Qt::green)));
  // 2 x 0.5 inches: 192 x 48 as CSS draws it.
  ASSERT_TRUE(writeFile(dir + "inch.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2in\" height=\"0.5in\">"
                                          "<rect width=\"100%\" height=\"100%\" fill=\"#208040\"/></svg>"));
  const struct {
    const char* name;
    const char* body;
    const char* file;  // the picture's file name
    int fileWidth, fileHeight;
  } cases[] = {
      {"styled", "<div><img src=\"logo.png\" style=\"width:170px\" alt=\"logo\"><span>Menu alpha bravo</span></div>"
                 "<p>Breadcrumb charlie delta</p>",
       "logo.png", 400, 145},
      {"attributes", "<div><img src=\"logo.png\" width=\"100\" height=\"30\">Menu echo foxtrot</div>"
                     "<p>Below golf hotel</p>",
       "logo.png", 400, 145},
      {"larger", "<div><img src=\"go.png\" width=\"150\" height=\"75\">Beside india juliet</div>"
                 "<p>Below kilo lima</p>",
       "go.png", 100, 50},
      {"field", "<form action=\"/x\"><input type=\"image\" src=\"go.png\" width=\"40\" height=\"20\">"
                "<span>After mike november</span></form><p>Below oscar papa</p>",
       "go.png", 100, 50},
      {"inches", "<div><img src=\"inch.svg\" alt=\"drawn\">Beside quebec romeo</div><p>Below sierra tango</p>",
       "inch.svg", 192, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, QString::fromUtf8(c.body));
    EXPECT_DRAWN(r);
    const bool field = QByteArray(c.name) == "field";
    const QList<Box>& was = field ? r.original.fields : r.original.pictures;
    const QList<Box>& now = field ? r.exported.fields : r.exported.pictures;
    ASSERT_EQ(was.size(), 1);
    ASSERT_EQ(now.size(), 1);
    EXPECT_NEAR(now[0].w, was[0].w, 1);
    EXPECT_NEAR(now[0].h, was[0].h, 1);
    EXPECT_EQ(r.exported.covered().join(", ").toStdString(), "");
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    // The object keeps the file's own size, so that the page scales it.
    const QList<TXMLWebComponent*> objects = componentsOfKind(r.page, field ? ckForm : ckImage);
    const auto it = std::find_if(objects.begin(), objects.end(),
                                 [](TXMLWebComponent* o) { return !o->GetAttr("src").isEmpty(); });
    ASSERT_NE(it, objects.end());
    EXPECT_EQ((*it)->GetAttrInt("originwidth"), c.fileWidth);
    EXPECT_EQ((*it)->GetAttrInt("originheight"), c.fileHeight);
  }
}


// ---- boxes that scroll ------------------------------------------------------------------------

// Shown words that another shown word is drawn over.
QStringList wordsOverWords(const Drawn& d) {
  QStringList list;
  for (qsizetype i = 0; i < d.words.size(); ++i)
    for (qsizetype k = i + 1; k < d.words.size(); ++k)
      if (d.words[i].shown && d.words[k].shown && meet(d.words[i], d.words[k]))
        list << d.words[i].name + " under " + d.words[k].name;
  return list;
}

// What a reader reaches by scrolling a box of the page is shown in the
// exported page, and what follows the box stands below all of it.
TEST(PageImportLayout, WhatABoxScrollsToIsShownAndWhatFollowsStandsBelowIt) {
  LayoutFixture f;
  const QString dir = makeTempDir("scrolling");
  ASSERT_TRUE(writeFile(dir + "dot.png", test::PngOf(20, 20)));
  const QString paragraphs = "<p>First alpha</p><p>Second bravo</p><p>Third charlie</p><p>Fourth delta</p>"
                             "<p>Fifth echo</p><p>Sixth foxtrot</p>";
  QString links;
  for (const char* word : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india",
                           "juliet", "kilo", "lima", "mike", "november", "oscar", "papa", "quebec", "romeo"})
    links += QStringLiteral("<a href=\"#%1\">Link %1</a><br>").arg(QString::fromLatin1(word));
  const struct {
    const char* name;
    QString head, body;
  } cases[] = {
      // A picture and paragraphs: each comes in apart.
      {"parts", "#box{width:300px;height:80px;border:1px solid #888;overflow:auto}",
       "<h1>Heading words</h1><div id=\"box\"><img src=\"dot.png\" alt=\"\">" + paragraphs +
           "</div><p>After golf hotel</p><p>Then india juliet</p>"},
      // Scrolled one way only, in a column of boxes of a set height.
      {"column", "#col{display:flex;flex-direction:column;height:200px}#col div{flex:1 1 0;overflow-y:scroll}",
       "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><div id=\"col\"><div>" + paragraphs +
           "</div><div>Kilo lima<br>mike november<br>oscar papa<br>quebec romeo<br>sierra tango<br>uniform "
           "victor</div></div><p>After golf hotel</p>"},
      // Text alone, as an editable page shows it.
      {"text", "#ed{width:300px;height:60px;border:1px solid #888;overflow:scroll;white-space:pre-line}",
       "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><div id=\"ed\">The Rime of the Ancient Mariner\n"
       "Argument\nHow a Ship having passed the Line was driven by storms\nto the cold Country towards the "
       "South Pole\nand how from thence she made her course</div><p>After golf hotel</p>"},
      // A side bar of its own height holding a list of links that scrolls,
      // the page's foot after the side bar: it moves below the last link.
      {"sidebar", ".layout{display:flex}.side{width:220px;height:160px}.links{max-height:100%;overflow-y:auto}"
                  ".main{flex:1}",
       "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><div class=\"layout\"><div class=\"side\"><div "
       "class=\"links\">" + links + "</div></div><div class=\"main\"><p>Main kilo lima</p></div></div>"
       "<p>After golf hotel</p>"},
      {"sticky", ".layout{display:flex;align-items:flex-start}.side{position:sticky;top:0;width:220px;height:50vh}"
                 ".links{max-height:calc(100% - 20px);overflow-y:auto}.main{flex:1}",
       "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><div class=\"layout\"><div class=\"side\"><div "
       "class=\"links\">" + links + links + "</div></div><div class=\"main\"><p>Main kilo lima</p></div></div>"
       "<p>After golf hotel</p>"},
      // Lines of code longer than their box.
      {"code", "pre{width:260px;max-height:50px;overflow:auto;background:#eee}",
       "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><pre>template &lt;typename Lockable&gt; bool "
       "wait_until(Lockable&amp; lock, const time_point&amp; abs_time, Predicate pred) const\nsecond line\n"
       "third line\nfourth line</pre><p>After golf hotel</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body, c.head);
    EXPECT_DRAWN(r);
    // Every word of the page, those the original shows only when scrolled to as well.
    QStringList all;
    for (const Box& w : r.original.words) all << w.name.toLower();
    EXPECT_EQ(missing(all, r.exported.shownWords()).join(' ').toStdString(), "");
    EXPECT_EQ(wordsOverWords(r.exported).join(", ").toStdString(), "");
    EXPECT_EQ(r.exported.covered().join(", ").toStdString(), "");
    // What follows comes after the box's last word.
    const Box* last = nullptr;
    for (const Box& w : r.exported.words)
      if (w.name != "After" && w.name != "golf" && w.name != "hotel" && w.name != "Then" && w.name != "india" &&
          w.name != "juliet" && (!last || w.bottom() > last->bottom()))
        last = &w;
    const Box* after = r.exported.word("After");
    ASSERT_NE(last, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_GE(after->y, last->bottom() - 1) << last->name.toStdString();
  }
}

// ---- text the browser adds or leaves out ---------------------------------------------------

// Whether the exported page draws word b after word a with room between
// them (or on a later line), as a reader tells two words apart.
bool drawnApart(const Drawn& d, const QString& a, const QString& b) {
  const Box* x = d.word(a);
  const Box* y = d.word(b);
  if (!x || !y || !x->shown || !y->shown) return false;
  if (y->y > x->y + x->h / 2) return true;
  return y->x - x->right() >= 2;
}

// Text a style sheet puts before or after an element is drawn between two
// words: the export keeps it, so that they stay apart ("skipinitialspace :
// boolean", not "skipinitialspacebboolean"), in text taken whole and in text
// beside a picture alike; what is no text (a counter, an icon font's letter)
// adds no letters.
TEST(PageImportLayout, TextAStyleSheetAddsBetweenWordsKeepsThemApart) {
  LayoutFixture f;
  const QString dir = makeTempDir("generated");
  ASSERT_TRUE(writeFile(dir + "dot.png", test::PngOf(20, 20)));
  const QString head =
      ".classifier:before{font-style:normal;margin:0.5em;content:\":\"}"
      ".key:after{content:\" \"}"
      ".icon:before{content:\"\\f101\";margin:0 4px;font-family:monospace}"
      ".num{counter-increment:n}.num:before{content:counter(n) \". \"}";
  const struct {
    const char* name;
    QString body;
    const char* first;
    const char* second;
    const char* added;  // a word the export must show, "" for none
  } cases[] = {
      {"classifier", "<dl><dt><strong>skipinitialspace</strong><span class=\"classifier\">boolean</span></dt>"
                     "<dd>Skip spaces after the delimiter.</dd></dl>",
       "skipinitialspace", "boolean", ":"},
      {"besidepicture", "<div><img src=\"dot.png\" alt=\"\"> <strong>alpha</strong><span class=\"classifier\">"
                        "input</span> more words</div><p>Below</p>",
       "alpha", "input", ":"},
      {"space", "<p><span class=\"key\">bravo</span><span>charlie</span> delta</p>", "bravo", "charlie", ""},
      {"icon", "<p><span>echo</span><span class=\"icon\">foxtrot</span></p>", "echo", "foxtrot", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body, head);
    EXPECT_DRAWN(r);
    EXPECT_TRUE(drawnApart(r.exported, c.first, c.second))
        << r.exported.shownWords().join(' ').toStdString();
    if (*c.added) {
      EXPECT_TRUE(r.exported.shownWords().contains(c.added)) << r.exported.shownWords().join(' ').toStdString();
    }
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    EXPECT_EQ(wordsOverWords(r.exported).join(", ").toStdString(), "");
  }
  // A counter is no text of the page: nothing is added, the words come in.
  const auto r = f.importAndDraw(dir, "counter", "<p class=\"num\">golf hotel</p>", head);
  EXPECT_DRAWN(r);
  EXPECT_EQ(r.exported.shownWords().join(' ').toStdString(), "golf hotel");
}

// What a page shows only to a browser without scripts is not imported: the
// pages the program makes run their scripts, and a reader would see it as
// text meant for nobody ("JavaScript is disabled on your browser.").
TEST(PageImportLayout, WhatAPageShowsWithoutScriptsIsLeftOut) {
  LayoutFixture f;
  const QString dir = makeTempDir("noscript");
  ASSERT_TRUE(writeFile(dir + "dot.png", test::PngOf(20, 20)));
  const struct {
    const char* name;
    QString body;
  } cases[] = {
      {"block", "<noscript><div class=\"warn\">JavaScript is disabled on your browser.</div></noscript>"
                "<p>Package india juliet</p>"},
      {"inline", "<p>Kilo <noscript>JavaScript is disabled</noscript>lima mike</p>"},
      {"beside", "<div><img src=\"dot.png\" alt=\"\">November <noscript><b>JavaScript is disabled</b></noscript>"
                 "oscar</div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body);
    EXPECT_DRAWN(r);
    const QStringList words = r.exported.shownWords();
    EXPECT_FALSE(words.contains("javascript")) << words.join(' ').toStdString();
    QStringList want = r.original.shownWords();
    want.removeIf([](const QString& w) { return w == "javascript" || w == "is" || w == "disabled" ||
                                                w == "on" || w == "your" || w == "browser."; });
    EXPECT_EQ(missing(want, words).join(' ').toStdString(), "");
  }
}

// Strips drawn behind the heading cells of a table taken whole as one text
// box cannot come with it: each picture left out is named with the number of
// boxes it was drawn in, a picture of a box outside the table comes in, and a
// table's cell colours still come in its markup.
TEST(PageImportLayout, StripsLeftOutOfATableAreNamedWithTheirCount) {
  LayoutFixture f;
  const QString dir = makeTempDir("strips");
  ASSERT_TRUE(writeFile(dir + "nav_f.png", test::PngOf(1, 30, QColor("#c0d0f0"))));
  ASSERT_TRUE(writeFile(dir + "tab_b.png", test::PngOf(1, 36, QColor("#d0e0c0"))));
  const QString head = ".fieldtable th{background-image:url('nav_f.png');background-repeat:repeat-x}"
                       ".once{background:url(tab_b.png) repeat-x}.head{background:url(tab_b.png) repeat-x}";
  const QString table = "<table class=\"fieldtable\"><tr><th colspan=\"2\">Enumerator alpha</th></tr>"
                        "<tr><td>bravo</td><td>charlie</td></tr></table>";
  const auto r = f.importAndDraw(dir, "strips",
                                 "<div class=\"head\">Header strip words</div>" + table + "<p>Between</p>" + table +
                                     table + "<table><tr><th class=\"once\">delta</th><td>echo</td></tr></table>",
                                 head);
  EXPECT_DRAWN(r);
  EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
  const QString told = f.allMessages();
  EXPECT_TRUE(told.contains(dir + "nav_f.png (the background picture of 3 boxes inside tables and other text taken "
                                  "whole)"))
      << told.toStdString();
  EXPECT_TRUE(told.contains(dir + "tab_b.png (the background picture of a box inside a table or other text taken "
                                  "whole)"))
      << told.toStdString();
  EXPECT_FALSE(told.contains("background pictures and colours of boxes")) << told.toStdString();
  // The strip of the box outside the tables comes in.
  EXPECT_EQ(r.exported.backgrounds.size(), 1);
}

// A block the browser keeps on one line keeps it in the export: a <pre>
// whose long lines scroll sideways shows the same start of each line and
// every line below it (the text box wrapped them into more lines than the
// box held, and the last ones were cut); one whose lines run past its box
// onto the page is as wide as they are drawn. A <pre> the page's style
// makes wrap still wraps.
TEST(PageImportLayout, LinesABrowserKeepsUnwrappedStayUnwrapped) {
  LayoutFixture f;
  const QString dir = makeTempDir("unwrapped");
  ASSERT_TRUE(writeFile(dir + "dot.png", test::PngOf(20, 20)));
  QString code;
  for (int line = 0; line < 12; ++line) {
    code += QStringLiteral(">>> f%1 = integrate(x**%1 * sin(x) + cos(x) ** 2, (x, 0, pi)) + summation(1/n**%1, (n, 1, oo))"
                           "  # result%1 of the series\n")
                .arg(line);
    code += QStringLiteral("    result%1 line%1\n").arg(line);
  }
  const struct {
    const char* name;
    const char* head;
    bool wraps;  // the original wraps the lines
  } cases[] = {
      {"scrolls", "pre{width:500px;overflow:auto;font:13px monospace;background:#f4f4f4}", false},
      {"shown", "pre{width:300px;font:13px monospace}", false},
      {"wrapped", "pre{width:500px;white-space:pre-wrap;font:13px monospace}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name,
                                   "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><pre>" + code +
                                       "</pre><p>After golf hotel</p>",
                                   QString::fromLatin1(c.head));
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    EXPECT_EQ(wordsOverWords(r.exported).join(", ").toStdString(), "");
    // Each long line is one line, as the page draws it, when the page keeps it so.
    const Box* first = r.exported.word("f0");
    const Box* second = r.exported.word("result0");
    ASSERT_TRUE(first && second);
    if (!c.wraps) {
      EXPECT_NEAR(second->y, first->y, 2);
    }
    const Box* after = r.exported.word("After");
    const Box* last = r.exported.word("line11");
    ASSERT_TRUE(after && last);
    EXPECT_GE(after->y, last->bottom() - 1);
  }
}

// A block whose lines the page keeps whole and lets the reader scroll
// sideways to (a <pre> 500 pixels wide holding a line of 135 words, code
// set in a painted block, a line that never wraps) scrolls the same way in
// the export: every word of it is reached by scrolling its box, none is cut
// off for good, and what follows stands below its last line and scroll bar.
TEST(PageImportLayout, ABlockThatScrollsSidewaysScrollsInTheExport) {
  LayoutFixture f;
  const QString dir = makeTempDir("sideways");
  ASSERT_TRUE(writeFile(dir + "dot.png", test::PngOf(20, 20)));
  QString line;
  for (int k = 1; k <= 135; ++k) line += QStringLiteral("w%1 ").arg(k);
  line += QStringLiteral("lastword");
  const QString code = QStringLiteral("def plot(values):\n    ") + line + QStringLiteral("\n    return values");
  const struct {
    const char* name;
    const char* head;
    QString body;
  } cases[] = {
      // Among the paragraphs of its section, nothing painted around it.
      {"pre", "pre{width:500px;overflow-x:auto;font:13px monospace}",
       "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><div class=\"section\"><p>Intro alpha bravo</p><pre>" +
           code + "</pre><p>After golf hotel</p></div>"},
      // Code in a painted block with room around its lines.
      {"painted", "div.highlight pre{overflow-x:auto;background:#eeffcc;padding:5px 10px;font:13px monospace;"
                  "border:1px solid #ac9}.body{width:520px}",
       "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><div class=\"body\"><p>Intro alpha bravo</p><div "
       "class=\"highlight\"><pre>" + code + "</pre></div><p>After golf hotel</p></div>"},
      // A line the page never wraps, in a box that scrolls.
      {"nowrap", ".line{width:400px;white-space:nowrap;overflow-x:scroll}",
       "<h1>Heading words</h1><img src=\"dot.png\" alt=\"\"><div><p>Intro alpha bravo</p><div class=\"line\">" + line +
           "</div><p>After golf hotel</p></div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved and opened again: the box still scrolls.
    const auto r = f.importAndDraw(dir, c.name, c.body, QString::fromLatin1(c.head), true);
    EXPECT_DRAWN(r);
    // The page lets the reader reach every word, and so does the export.
    ASSERT_TRUE(r.original.word("lastword") && r.original.word("lastword")->shown);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    const Box* last = r.exported.word("lastword");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->shown);
    EXPECT_EQ(wordsOverWords(r.exported).join(", ").toStdString(), "");
    // Still one line, as the page draws it.
    const Box* first = r.exported.word("w1");
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(last->y, first->y, 2);
    // What follows stands below the box, the text box of the line not
    // reaching over it.
    const Box* after = r.exported.word("After");
    ASSERT_NE(after, nullptr);
    EXPECT_GE(after->y, last->bottom() - 1);
    EXPECT_TRUE(after->shown);
  }
}

// ---- the page's letters ---------------------------------------------------------------------

// A page that names no character set is read as a browser reads it: bytes
// that are UTF-8 as UTF-8, others as before; a page that names one keeps it.
TEST(PageImportLayout, APageThatNamesNoCharacterSetIsReadAsABrowserReadsIt) {
  LayoutFixture f;
  const QString dir = makeTempDir("letters");
  const QByteArray words = "Go source is UTF-8: \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e and \xce\xb1\xce\xb2 are "
                           "identifiers, Gr\xc3\xbc\xc3\x9f" "e";
  const struct {
    const char* name;
    QByteArray page;
    QStringList shown;  // words the exported page must show
    bool asDrawn = true;  // the original as the test's browser draws it holds them too
  } cases[] = {
      {"unnamed", "<html><head><title>spec</title></head><body><p>" + words + "</p></body></html>",
       {QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), QString::fromUtf8("\xce\xb1\xce\xb2"),
        QString::fromUtf8("identifiers,"), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e")}},
      // The declaration comes after a long comment, past where a browser looks.
      {"late", "<html><head><!--" + QByteArray(1100, 'x') + "--><meta charset=\"iso-8859-1\"></head><body><p>" +
                   words + "</p></body></html>",
       {}},
      // Named: the page's own choice, whatever its bytes.
      {"named", "<html><head><meta charset=\"iso-8859-1\"></head><body><p>" + words + "</p></body></html>",
       {QString::fromUtf8("Gr\xc3\x83\xc2\xbc\xc3\x83\xc5\xb8" "e")}},
      {"header", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                 "</head><body><p>" + words + "</p></body></html>",
       {QString::fromUtf8("Gr\xc3\x83\xc2\xbc\xc3\x83\xc5\xb8" "e")}},
      // Not UTF-8: as a browser reads it without a name (the test's drawing
      // of the original goes through UTF-8, so only the export is drawn).
      {"latin", "<html><head></head><body><p>Gr\xfc\xdf" "e caf\xe9 ordinary words</p></body></html>",
       {QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"), QString::fromUtf8("caf\xc3\xa9")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importBytesAndDraw(dir, c.name, c.page);
    EXPECT_DRAWN(r);
    if (c.asDrawn) {
      EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    }
    QStringList shown;
    for (const QString& w : c.shown) shown << w.toLower();
    EXPECT_EQ(missing(shown, r.exported.shownWords()).join(' ').toStdString(), "");
  }
}

// ---- lists ---------------------------------------------------------------------------------

// Nested lists whose items show no mark (a sidebar's table of contents) are
// indented as the page indents them, level by level, so that the entries
// deep down stay inside their column; no mark the page hides is shown.
TEST(PageImportLayout, ListsThatShowNoMarksTakeThePagesIndents) {
  LayoutFixture f;
  const QString dir = makeTempDir("indents");
  const QString entries =
      "<h3>Contents</h3><ul><li><a href=\"#\">Top</a><ul><li><a href=\"#o\">Second level</a><ul>"
      "<li><a href=\"#f\">Third</a><ul><li><a href=\"#a\">Flask.before_first_request</a></li>"
      "<li><a href=\"#b\">Flask.add_template_filter</a></li></ul></li></ul></li></ul></li></ul>";
  const QString sidebar = "<div class=\"main\"><h1>API</h1><p>This part of the documentation covers all the "
                          "interfaces.</p></div><div class=\"side\">" + entries + "</div>";
  const struct {
    const char* name;
    QString head;
  } cases[] = {
      {"margins", ".side{float:left;width:220px;margin-left:-100%;font-size:14px}.main{float:left;width:100%}"
                  ".main>*{margin-left:240px}.side ul{list-style:none;margin:10px 0;padding:0}"
                  ".side ul ul{margin-left:20px}"},
      {"paddings", ".side{float:left;width:220px;margin-left:-100%;font-size:14px}.main{float:left;width:100%}"
                   ".main>*{margin-left:240px}.side ul{list-style-type:none;padding-left:12px}"
                   ".side li{padding-left:4px}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, sidebar, c.head);
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    // Each level as far right of the first as on the page.
    const Box* top[2] = {r.original.word("Top"), r.exported.word("Top")};
    ASSERT_TRUE(top[0] && top[1]);
    for (const char* w : {"Second", "Third", "Flask.before_first_request", "Flask.add_template_filter"}) {
      const Box* was = r.original.word(w);
      const Box* now = r.exported.word(w);
      ASSERT_TRUE(was && now) << w;
      EXPECT_NEAR(now->x - top[1]->x, was->x - top[0]->x, 2) << w;
    }
    // No item mark the page hides.
    QFile page(r.out + r.page->GetName() + DefaultExt);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_FALSE(html.contains("<li", Qt::CaseInsensitive)) << html.toStdString();
  }
}

// ---- rows of flexible boxes ------------------------------------------------------------------

// A bar of links the page sets in a row of flexible boxes (a list or bare
// links) is one line of the exported page too, left to right as the page
// shows them; a column of them stays one under another.
TEST(PageImportLayout, ItemsOfAFlexibleRowComeInOnOneLine) {
  LayoutFixture f;
  const QString dir = makeTempDir("flexrows");
  const QString head = ".nav{display:flex;list-style:none;margin:0;padding:0;height:28px;overflow:hidden}"
                       ".nav li,.nav a{padding:0 12px}.col{display:flex;flex-direction:column;list-style:none}";
  const QStringList bar = {"started", "guide", "reference", "development", "notes"};
  const QString items = "<li><a href=\"a.html\">Started</a></li><li><a href=\"b.html\">Guide</a></li>"
                        "<li><a href=\"c.html\">Reference</a></li><li><a href=\"d.html\">Development</a></li>"
                        "<li><a href=\"e.html\">Notes</a></li>";
  const struct {
    const char* name;
    QString body;
    bool row;
  } cases[] = {
      {"list", "<ul class=\"nav\">" + items + "</ul><p>Body text under the bar.</p>", true},
      {"links", "<nav class=\"nav\"><a href=\"a.html\">Started</a><a href=\"b.html\">Guide</a>"
                "<a href=\"c.html\">Reference</a><a href=\"d.html\">Development</a><a href=\"e.html\">Notes</a>"
                "</nav><p>Body text under the bar.</p>",
       true},
      {"column", "<ul class=\"col\">" + items + "</ul><p>Body text under the bar.</p>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body, head);
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    QList<const Box*> shown;
    for (const QString& word : bar) {
      for (const Box& w : r.exported.words)
        if (w.name.toLower() == word && w.shown) shown << &w;
    }
    ASSERT_EQ(shown.size(), bar.size());
    for (qsizetype i = 1; i < shown.size(); ++i) {
      if (c.row) {
        EXPECT_NEAR(shown[i]->y, shown[0]->y, 2) << shown[i]->name.toStdString();
        EXPECT_GT(shown[i]->x, shown[i - 1]->right()) << shown[i]->name.toStdString();
      } else {
        EXPECT_GE(shown[i]->y, shown[i - 1]->bottom() - 1) << shown[i]->name.toStdString();
      }
    }
  }
}

// ---- the browser's width ---------------------------------------------------------------------

// Style sheets switch to a narrow layout below a desktop's width: the import
// lays the page out as a desktop browser does (1280 pixels, or as wide as the
// design view when that is wider), so a sidebar such a page hides on a
// tablet comes in.
TEST(PageImportLayout, PagesAreLaidOutAtADesktopWidth) {
  LayoutFixture f;
  const QString dir = makeTempDir("desktop");
  const QString head = "#side{position:absolute;left:1000px;top:8px;width:200px}"
                       "#wide{position:absolute;left:1300px;top:8px;width:200px;display:none}"
                       "@media (max-width:1200px){#side{display:none}}"
                       "@media (min-width:1500px){#wide{display:block}}";
  const QString body = "<p>Main words</p><div id=\"side\">Sidebar alpha link</div><div id=\"wide\">Wide bravo</div>";
  const auto r = f.importAndDraw(dir, "desktop", body, head);
  EXPECT_DRAWN(r);
  EXPECT_EQ(missing({"main", "words", "sidebar", "alpha", "link"}, r.exported.shownWords()).join(' ').toStdString(), "");
  EXPECT_EQ(missing({"wide"}, r.exported.shownWords()).join(' ').toStdString(), "wide");

  // A design view wider than that.
  f.editor->designView()->resize(1600, 700);
  const auto wider = f.importAndDraw(dir, "wider", body, head);
  EXPECT_DRAWN(wider);
  EXPECT_EQ(missing({"main", "words", "sidebar", "alpha", "link", "wide", "bravo"}, wider.exported.shownWords())
                .join(' ')
                .toStdString(),
            "");
}

// ---- pictures without a picture --------------------------------------------------------------

// An empty picture address, or one that names the page itself, is no picture:
// nothing is made of it (the export would publish the page as a broken
// picture), and the message names it.
TEST(PageImportLayout, PicturesWhoseAddressIsEmptyOrThePageMakeNothingAndAreNamed) {
  LayoutFixture f;
  const QString dir = makeTempDir("nopicture");
  ASSERT_TRUE(writeFile(dir + "dot.png", test::PngOf(10, 10)));
  const QString body = "<p id=\"top\">Before words</p>"
                       "<img src=\"\" width=\"20\" height=\"20\" alt=\"\">"
                       "<img src=\" \" width=\"20\" height=\"20\" alt=\"\">"
                       "<img src=\"#top\" width=\"20\" height=\"20\" alt=\"\">"
                       "<img src=\"nopicture.html\" width=\"20\" height=\"20\" alt=\"\">"
                       "<img src=\"nopicture.html?v=2#x\" width=\"20\" height=\"20\" alt=\"\">"
                       "<form action=\"/x\"><input type=\"image\" src=\"\" width=\"20\" height=\"20\" alt=\"\"></form>"
                       "<img src=\"dot.png\" width=\"10\" height=\"10\" alt=\"\"><p>After words</p>";
  const auto r = f.importAndDraw(dir, "nopicture", body);
  EXPECT_DRAWN(r);
  const QList<TXMLWebComponent*> pictures = componentsOfKind(r.page, ckImage);
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_EQ(pictures[0]->GetAttr("src"), dir + "dot.png");
  for (TXMLWebComponent* c : componentsOfKind(r.page, ckForm))
    EXPECT_NE(c->GetAttrInt("formtype"), ffImage) << c->GetAttr("src").toStdString();
  // The exported page shows its one picture, and publishes no page as one.
  ASSERT_EQ(r.exported.pictures.size(), 1);
  EXPECT_TRUE(r.exported.pictures[0].shown);
  QDirIterator it(r.out, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    EXPECT_FALSE(file.contains("/images/") && file.endsWith(".html")) << file.toStdString();
  }
  EXPECT_EQ(missing({"before", "words", "after", "words"}, r.exported.shownWords()).join(' ').toStdString(), "");
  const QString told = f.allMessages();
  EXPECT_EQ(told.count("address is empty"), 3) << told.toStdString();
  EXPECT_EQ(told.count("names the page itself"), 3) << told.toStdString();
}

// ---- bars of floated items -------------------------------------------------------------------

// A navigation bar of list items floated in a line (as documentation tools
// write their top bars) is one line of the exported page too: every item
// shown, left to right as the page shows them, none cut by the bar's box.
TEST(PageImportLayout, ItemsFloatedInALineComeInOnOneLine) {
  LayoutFixture f;
  const QString dir = makeTempDir("floats");
  const QString head = "ul.bar{list-style:none;margin:0;padding:0}ul.bar li{float:left;padding:5px 6px;"
                       "text-transform:uppercase}.top{background:#4d7a97;height:2.8em;overflow:hidden}"
                       ".clear{overflow:hidden;background:#dee3e9}";
  const QString items = "<li><a href=\"o.html\">Overview</a></li><li><a href=\"p.html\">Package</a></li>"
                        "<li class=\"rev\">Class</li><li><a href=\"t.html\">Tree</a></li>"
                        "<li><a href=\"d.html\">Deprecated</a></li><li><a href=\"i.html\">Index</a></li>"
                        "<li><a href=\"h.html\">Help</a></li>";
  const struct {
    const char* name;
    QString body;
  } cases[] = {
      // The bar's box has a height of its own.
      {"tallbar", "<div class=\"top\"><ul class=\"bar\">" + items + "</ul></div><p>Below the bar</p>"},
      // The list holds its floats itself.
      {"clearbar", "<ul class=\"bar clear\">" + items + "</ul><p>Below the bar</p>"},
      // Written on lines of their own in the page's source.
      {"linebar", "<div class=\"top\"><ul class=\"bar\">\n" + QString(items).replace("</li>", "</li>\n") +
                      "</ul></div><p>Below the bar</p>"},
  };
  const QStringList bar = {"overview", "package", "class", "tree", "deprecated", "index", "help"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body, head);
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    QList<const Box*> shown;
    for (const QString& word : bar) {
      for (const Box& w : r.exported.words)
        if (w.name.toLower() == word && w.shown) shown << &w;
    }
    ASSERT_EQ(shown.size(), bar.size());
    for (qsizetype i = 1; i < shown.size(); ++i) {
      EXPECT_NEAR(shown[i]->y, shown[0]->y, 2) << shown[i]->name.toStdString();
      EXPECT_GT(shown[i]->x, shown[i - 1]->right()) << shown[i]->name.toStdString();
    }
  }
}

// ---- box backgrounds -------------------------------------------------------------------------

// A box's background picture lands where the browser draws it: placed by
// its background-position in the box's padding box (or the box its
// background-origin names), within its border; the box's text stays in
// its content box, clear of the picture.
TEST(PageImportLayout, BoxBackgroundsLandWhereTheBrowserDrawsThem) {
  LayoutFixture f;
  const QString dir = makeTempDir("backgrounds");
  ASSERT_TRUE(writeFile(dir + "icon.png", test::PngOf(40, 40, Qt::red)));
  ASSERT_TRUE(writeFile(dir + "bar.png", test::PngOf(10, 30, Qt::green)));
  // Half an inch square: 48 x 48 as CSS draws it.
  ASSERT_TRUE(writeFile(dir + "half.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0.5in\" height=\"36pt\">"
                                          "<rect width=\"100%\" height=\"100%\" fill=\"#208040\"/></svg>"));
  const struct {
    const char* name;
    const char* style;
    int dx, dy;  // where the picture is drawn, from the box's top left corner
    int w, h;    // its size (a strip: its height)
    bool strip;  // repeated along the box: a strip as wide as the box
  } cases[] = {
      // The box: 400 x 60 inside a 3 pixel border.
      {"corner", "padding:10px 60px 10px 12px;background:url(icon.png) no-repeat right 8px top 6px", 427, 9, 40, 40,
       false},
      {"ems", "padding:10px 12px 10px 60px;background:url(icon.png) 0.8em 0.8em no-repeat", 16, 16, 40, 40, false},
      {"bottomcenter", "padding:10px 12px 50px 12px;background:url(icon.png) no-repeat 50% 100%", 195, 83, 40, 40,
       false},
      {"borderorigin", "padding:10px 12px 10px 60px;background:url(icon.png) no-repeat 4px 4px;"
                       "background-origin:border-box", 4, 4, 40, 40, false},
      {"strip", "padding:10px 12px 50px 12px;background:url(bar.png) repeat-x left bottom", 0, 93, 478 - 48, 30,
       true},
      {"drawing", "padding:10px 60px 10px 12px;background:url(half.svg) no-repeat right top", 427, 3, 48, 48,
       false},
      // Drawn smaller than its file, as pictures for sharp screens are.
      {"sized", "padding:10px 60px 10px 12px;background:url(icon.png) no-repeat right 8px top 6px / 20px", 447, 9, 20,
       20, false},
      {"contained", "padding:10px 12px 10px 84px;background:url(icon.png) no-repeat 0 0 / contain", 3, 3, 80, 80,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString body = QStringLiteral("<div id=\"box\" style=\"width:400px;height:60px;border:3px solid #888;%1\">"
                                        "Note alpha bravo charlie</div><p>Below delta</p>")
                             .arg(c.style);
    const auto r = f.importAndDraw(dir, c.name, body);
    EXPECT_DRAWN(r);
    ASSERT_TRUE(r.original.ids.contains("box"));
    const Box box = r.original.ids["box"];
    const Box* was = r.original.word("Note");
    const Box* now = r.exported.word("Note");
    ASSERT_TRUE(was && now);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    EXPECT_EQ(r.exported.covered().join(", ").toStdString(), "");
    // Where the picture is, from the first word of the box.
    Box drawn;
    if (c.strip) {
      ASSERT_EQ(r.exported.backgrounds.size(), 1);
      drawn = r.exported.backgrounds[0];
    } else {
      ASSERT_EQ(r.exported.pictures.size(), 1);
      drawn = r.exported.pictures[0];
      EXPECT_NEAR(drawn.w, c.w, 1);
    }
    EXPECT_NEAR(drawn.h, c.h, 1);
    EXPECT_NEAR(drawn.x - now->x, box.x + c.dx - was->x, 1.5);
    EXPECT_NEAR(drawn.y - now->y, box.y + c.dy - was->y, 1.5);
  }
}

// ---- long tables -----------------------------------------------------------------------------

// A table of more cells than one table holds keeps every row in the exported
// page, in order; one past what an import takes is named in the message with
// the rows left out.
TEST(PageImportLayout, LongTablesKeepTheirRowsOrNameTheRowsLeftOut) {
  LayoutFixture f;
  const QString dir = makeTempDir("longtable");
  const auto table = [](int rows) {
    QString html = "<table border=\"1\">";
    for (int r = 0; r < rows; ++r) html += QStringLiteral("<tr><td>a%1</td><td>b%1</td></tr>").arg(r);
    return html + "</table><p>After the table</p>";
  };
  const auto r = f.importAndDraw(dir, "longtable", table(5500));
  EXPECT_DRAWN(r);
  QStringList drawn;
  for (const Box& w : r.exported.words) drawn << w.name.toLower();
  QStringList want;
  for (int i = 0; i < 5500; ++i) want << QStringLiteral("a%1").arg(i) << QStringLiteral("b%1").arg(i);
  EXPECT_EQ(missing(want, drawn).mid(0, 10).join(' ').toStdString(), "");
  // In the page's order.
  qsizetype at = 0;
  for (const QString& w : want) {
    at = drawn.indexOf(w, at);
    ASSERT_GE(at, 0) << w.toStdString();
  }
  EXPECT_EQ(f.allMessages().toStdString(), "");

  // Past what one import takes (a page the import's browser cannot even lay
  // out; as its snapshot would give it), named in the import's message.
  THtmlDocument doc;
  doc.url = QUrl::fromLocalFile(dir + "hugetable.html").toString();
  auto body = std::make_unique<THtmlElement>();
  body->tag = "body";
  body->width = 800;
  body->height = 600;
  body->hasMarkup = true;
  body->outerHtml = "<body>" + table(52000) + "</body>";
  body->innerText = "a0 b0";
  doc.elements.push_back(std::move(body));
  struct Told : THtmlImportServices {
    QStringList lines;
    bool Download(const QString&, const QString&) override { return false; }
    void LeftOut(const QString& what) override { lines << what; }
  } told;
  TXMLWebPage* page = CurrentSite->GetPage(CurrentSite->AddPage(CurrentSite->NewPage()));
  ASSERT_TRUE(page->ImportHtml(doc, &told));
  EXPECT_EQ(told.lines.join('\n').toStdString(),
            "2000 rows of tables past the 100000 cells one text box holds (the text at 0, 0)");
}

// ---- what boxes draw behind their text -------------------------------------------------------

namespace {

// The exported page as a reader's window shows it, 1280 pixels wide: a
// headless Chromium's screenshot. Null when no Chromium is installed.
QImage chromiumShot(const QString& folder, const QString& page, int height) {
  ChromiumSession* browser = ChromiumSession::Get();
  if (!browser) return QImage();
  ChromiumVisit visit;
  visit.width = 1280;
  visit.height = height;
  visit.hideScrollbars = true;
  visit.wantShot = true;
  browser->Visit(QUrl::fromLocalFile(folder + page).toString(), visit);
  return visit.shot;
}

// The colour the shot shows at a point of the original page, moved as far as
// the word at moves from the original to the export; "" when outside it.
QString colourAt(const QImage& shot, const Box& was, const Box& now, double x, double y) {
  const int px = int(std::lround(x + now.x - was.x)), py = int(std::lround(y + now.y - was.y));
  if (!shot.valid(px, py)) return QStringLiteral("outside");
  return QColor(shot.pixel(px, py)).name();
}

// Whether two colours are alike (what a picture's scaling or a PNG's colour
// handling may change).
bool alike(const QString& a, const QString& b) {
  const QColor p(a), q(b);
  return p.isValid() && q.isValid() && std::abs(p.red() - q.red()) <= 6 && std::abs(p.green() - q.green()) <= 6 &&
         std::abs(p.blue() - q.blue()) <= 6;
}

}  // namespace

// A box drawn with a background picture beside its text comes in with its
// text in its content box whatever margins its blocks have (a note's title
// pulled out over the picture), the picture beside it, the part of a picture
// larger than the box as the box shows it, and the box's colour behind.
TEST(PageImportBoxes, BoxesKeepTheirTextBesideTheirPictureAndTheirColour) {
  LayoutFixture f;
  const QString dir = makeTempDir("boxpictures");
  ASSERT_TRUE(writeFile(dir + "pic.png", test::PngOf(100, 100, QColor("#1ea01e"))));
  ASSERT_TRUE(writeFile(dir + "tall.png", test::PngOf(120, 160, QColor("#c81e1e"))));
  const QString after = "<p>After the box india juliet</p><p>Second paragraph after papa quebec romeo</p>";
  const struct {
    const char* name;
    QString head, body;
    // Points of the box (from its top left corner) and the colour each must
    // show: the picture's, or the box's where neither picture nor text is.
    struct Point {
      int x, y;
      const char* colour;
    } points[2];
  } cases[] = {
      // A Sphinx note with its picture beside it, the title pulled out over the padding.
      {"note", ".note{padding:10px 10px 10px 140px;background:#eeeeff url(pic.png) no-repeat 20px 40px;"
               "min-height:150px;border:1px solid #9999cc}.note p.title{margin-left:-140px;font-weight:bold}",
       "<p>Before the box alpha bravo</p><div class=\"note\" id=\"box\"><p class=\"title\">Note</p><p>The whole "
       "note charlie delta echo foxtrot golf hotel lies beside the picture and never on it.</p></div>" + after,
       {{70, 90, "#1ea01e"}, {1000, 150, "#eeeeff"}}},
      // The same written as a definition list's term.
      {"term", "dl.note{padding:10px 10px 10px 140px;background:#eeeeff url(pic.png) no-repeat 20px 10px;"
               "min-height:150px}dl.note dt{margin-left:-140px;font-weight:bold}dl.note dd{margin:0}",
       "<dl class=\"note\" id=\"box\"><dt>Warning</dt><dd>The whole warning kilo lima mike lies beside the "
       "picture and never on it.</dd></dl>" + after,
       {{70, 60, "#1ea01e"}, {1000, 150, "#eeeeff"}}},
      // A box 60 pixels tall drawn with a picture 160 tall: the box shows its top.
      {"tall", ".box{height:60px;padding:0 0 0 130px;background:#ffee88 url(tall.png) no-repeat 0 0}",
       "<div class=\"box\" id=\"box\">Short box kilo lima</div>" + after, {{60, 30, "#c81e1e"}, {1000, 30, "#ffee88"}}},
      // Placed so that the box cuts its top and its bottom.
      {"cut", ".box{height:60px;padding:0 0 0 130px;background:#ffee88 url(tall.png) no-repeat 0 -50px}",
       "<div class=\"box\" id=\"box\">Short box kilo lima</div>" + after, {{60, 30, "#c81e1e"}, {1000, 30, "#ffee88"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body, c.head);
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    // No picture lies on a word, nor on what follows the box.
    EXPECT_EQ(r.exported.covered().join(", ").toStdString(), "");
    ASSERT_TRUE(r.original.ids.contains("box"));
    const Box box = r.original.ids["box"];
    const Box* was = r.original.word("After");
    const Box* now = r.exported.word("After");
    ASSERT_TRUE(was && now);
    const QImage shot = chromiumShot(r.out, r.page->GetName() + DefaultExt, 900);
    ASSERT_FALSE(shot.isNull());
    for (const auto& p : c.points) {
      const QString seen = colourAt(shot, *was, *now, box.x + p.x, box.y + p.y);
      EXPECT_TRUE(alike(seen, p.colour)) << p.x << "," << p.y << ": " << seen.toStdString() << " for " << p.colour;
    }
  }
}

// Boxes of text drawn with a repeated strip and a colour beneath it (the bars
// of Doxygen's headers and member titles, and a bar of tabs whose strip is
// moved up) show both in the exported page: the strip as far as the box
// shows it, the colour where the strip does not reach; a strip the import
// leaves out is named.
TEST(PageImportBoxes, StripsAndTheirColourReachTheExportedPage) {
  LayoutFixture f;
  const QString dir = makeTempDir("strips");
  // One pixel across (as Doxygen draws its bars): ten rows of one colour over ten of another.
  QImage strip(1, 20, QImage::Format_RGB32);
  strip.fill(QColor("#2828c8"));
  for (int y = 10; y < 20; ++y)
    strip.setPixel(0, y, QColor("#c828c8").rgb());
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(strip.save(&buffer, "PNG"));
  ASSERT_TRUE(writeFile(dir + "strip.png", bytes));
  const QString bar = "background-image:url(strip.png);background-repeat:repeat-x;background-color:#e2e8f2;";
  const QString after = "<p>After the bars india juliet</p>";
  const struct {
    const char* name;
    QString head, body;
    const char* top;  // the colour of the box's first rows
  } cases[] = {
      {"header", "div.header{" + bar + "border-bottom:1px solid #c4cfe5}div.headertitle{padding:5px 5px 5px 10px}"
                 ".title{font-size:150%;font-weight:bold;min-height:30px}",
       "<div class=\"header\" id=\"box\"><div class=\"headertitle\"><div class=\"title\">SDL_endian.h File "
       "Reference</div></div></div>" + after,
       "#2828c8"},
      {"memtitle", "h2.memtitle{" + bar + "padding:8px 8px 16px;font-size:16px;border:1px solid #a8b8d9;margin:0}",
       "<h2 class=\"memtitle\" id=\"box\"><span class=\"permalink\"><a href=\"#x\">&#9670;&nbsp;</a></span>"
       "SDL_Swap16</h2><div class=\"memproto\">Uint16 SDL_Swap16(Uint16 x)</div>" + after,
       "#2828c8"},
      // Moved up by half its height: the box shows its lower half at the top.
      {"tabs", "div.tabs{" + bar + "background-position:0 -10px;min-height:36px}",
       "<div class=\"tabs\" id=\"box\">Main Page Related Pages Files</div>" + after, "#c828c8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body, c.head);
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    EXPECT_EQ(r.exported.covered().join(", ").toStdString(), "");
    ASSERT_TRUE(r.original.ids.contains("box"));
    const Box box = r.original.ids["box"];
    const Box* was = r.original.word("After");
    const Box* now = r.exported.word("After");
    ASSERT_TRUE(was && now);
    const QImage shot = chromiumShot(r.out, r.page->GetName() + DefaultExt, 600);
    ASSERT_FALSE(shot.isNull());
    // At the box's right end, clear of its words: the strip's first rows, then the colour.
    const double x = box.right() - 20;
    const QString top = colourAt(shot, *was, *now, x, box.y + 4);
    EXPECT_TRUE(alike(top, c.top)) << top.toStdString();
    const QString below = colourAt(shot, *was, *now, x, box.y + 26);
    EXPECT_TRUE(alike(below, "#e2e8f2")) << below.toStdString();
  }
  // A heading cell of a table that comes in whole as one text box: its strip
  // would not lie where the text box sets the cell, and the message says so.
  const auto r = f.importAndDraw(dir, "parameters",
                                 "<table class=\"fieldtable\"><tr><th colspan=\"2\">Parameters</th></tr><tr>"
                                 "<td>flags</td><td>the flags lima mike</td></tr></table>" + after,
                                 ".fieldtable th{" + bar + "padding:5px 5px 20px}");
  EXPECT_DRAWN(r);
  EXPECT_TRUE(f.allMessages().contains(dir + "strip.png (the background picture of a box inside a table or other "
                                             "text taken whole)"))
      << f.allMessages().toStdString();
}

// Text in a table cell (or a column) that holds a picture floated beside it
// flows beside the picture in the exported page, as the browser wraps it: no
// picture lies on its words, whether the paragraph is shorter than the
// picture, of one line, or longer.
TEST(PageImportBoxes, TextBesideAFloatedPictureStaysBesideIt) {
  LayoutFixture f;
  const QString dir = makeTempDir("cellfloats");
  ASSERT_TRUE(writeFile(dir + "fig.png", test::PngOf(200, 150, QColor("#1e1ec8"))));
  const QString head = "td{vertical-align:top;border:1px solid #888;width:520px}.fig{float:right;margin:0 0 8px 8px}";
  const QString figure = "<div class=\"fig\"><img src=\"fig.png\" alt=\"\"><br>Figure caption</div>";
  const QString shortText = "<p>Text in the cell alpha bravo charlie delta echo foxtrot golf hotel india juliet "
                            "kilo lima mike november oscar papa.</p>";
  const QString longText = "<p>" + QString("Longer words run past the picture quebec romeo sierra tango. ").repeated(8) +
                           "</p>";
  const struct {
    const char* name;
    QString body;
  } cases[] = {
      {"cell", "<table><tr><td>" + figure + shortText + "</td><td>Other cell words</td></tr></table>"},
      {"oneline", "<table><tr><td>" + figure + "<p>One line uniform victor</p></td><td>Other cell</td></tr></table>"},
      {"longer", "<table><tr><td>" + figure + longText + "</td><td>Other cell words</td></tr></table>"},
      {"column", "<div style=\"width:520px\">" + figure + shortText + "</div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body + "<p>After the table</p>", head);
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    EXPECT_EQ(r.exported.covered().join(", ").toStdString(), "");
    ASSERT_EQ(r.exported.pictures.size(), 1);
    EXPECT_TRUE(r.exported.pictures[0].shown);
  }
}

namespace {

// Whether the shot shows ink (a dark pixel) within a word's box moved as far
// as the anchor moved: the word is drawn, not hidden under a shape.
bool inkAt(const QImage& shot, const Box& was, const Box& now, const Box& word) {
  const int dx = int(std::lround(now.x - was.x)), dy = int(std::lround(now.y - was.y));
  for (int y = int(word.y) + dy; y < int(word.bottom()) + dy; ++y)
    for (int x = int(word.x) + dx; x < int(word.right()) + dx; ++x)
      if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 110) return true;
  return false;
}

}  // namespace

// Boxes painted with a colour alone (a Sphinx note, a code block, Doxygen's
// prototype boxes, a table cell) show it in the exported page where the
// browser painted it, every word of them drawn on it; nested boxes stack in
// order, and a box painted with the page's own colour makes nothing.
TEST(PageImportBoxes, BoxesPaintedWithAColourAloneKeepItBehindTheirText) {
  LayoutFixture f;
  const QString dir = makeTempDir("colourboxes");
  const QString after = "<p>After the box india juliet</p>";
  const QString memitem =
      "<div class=\"memitem\"><div class=\"memproto\" id=\"box\"><table class=\"memname\"><tr><td>Uint16 "
      "SDL_Swap16</td><td>(</td><td>Uint16&nbsp;</td><td>x</td><td>)</td></tr></table></div><div class=\"memdoc\" "
      "id=\"inner\"><p>Use this function to swap the bytes kilo lima.</p></div></div>";
  const struct {
    const char* name;
    QString head, body;
    // Points from the top left corner of the element #box or #inner and the
    // colour each must show.
    struct Point {
      const char* of;
      int x, y;
      const char* colour;
    } points[3];
    int shapes;  // the shapes the import makes
  } cases[] = {
      // A Sphinx note among paragraphs taken as one text.
      {"note", ".note{background:#eeffcc;border:1px solid #aaccaa;padding:4px 10px 30px}",
       "<p>Before the box alpha bravo</p><div class=\"admonition note\" id=\"box\"><p class=\"title\">Note</p>"
       "<p>The note charlie delta echo foxtrot golf hotel stands on its colour.</p></div>" + after,
       {{"box", 3, 3, "#eeffcc"}, {"box", 600, -4, "#ffffff"}, {"box", 900, -1000, ""}},
       1},
      // A code block.
      {"pre", "pre{background:#e0e0e8;padding:12px;font:14px monospace}",
       "<p>Before the code</p><pre id=\"box\">int main() {\n  return 0;\n}</pre>" + after,
       {{"box", 4, 4, "#e0e0e8"}, {"box", 900, 30, "#e0e0e8"}, {"box", 900, -1000, ""}},
       1},
      // Doxygen's prototype and its text below, each painted.
      {"memproto", ".memproto{background-color:#dfe5f1;border:1px solid #a8b8d9;padding:6px 0}"
                   ".memdoc{background-color:#fbfcfd;border:1px solid #a8b8d9;padding:6px 10px 12px}",
       memitem + after, {{"box", 900, 3, "#dfe5f1"}, {"inner", 900, 4, "#fbfcfd"}, {"box", 900, -1000, ""}},
       2},
      // A box in a box: the inner one's colour over the outer one's.
      {"nested", ".outer{background:#ffe8c0;padding:20px}.inner{background:#c0e0ff;padding:10px}",
       "<div class=\"outer\" id=\"box\"><p>Outer words mike</p><div class=\"inner\" id=\"inner\">Inner words "
       "november</div><p>More outer words</p></div>" + after,
       {{"box", 5, 5, "#ffe8c0"}, {"inner", 600, 5, "#c0e0ff"}, {"inner", 600, -10, "#ffe8c0"}},
       2},
      // White on the white page, and transparent: nothing to paint.
      {"white", ".w{background:#fff;padding:10px}.t{background:rgba(0,0,0,0);padding:10px}",
       "<div class=\"w\" id=\"box\"><p>White words oscar</p></div><div class=\"t\">Clear words papa</div>" + after,
       {{"box", 900, -1000, ""}, {"box", 900, -1000, ""}, {"box", 900, -1000, ""}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body, c.head);
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    int shapes = 0;
    for (int k = 0; k < r.page->GetComponentCount(); ++k)
      if (r.page->GetComponent(k)->GetType() == ckShape) ++shapes;
    EXPECT_EQ(shapes, c.shapes);
    const Box* was = r.original.word("After");
    const Box* now = r.exported.word("After");
    ASSERT_TRUE(was && now);
    const QImage shot = chromiumShot(r.out, r.page->GetName() + DefaultExt, 700);
    ASSERT_FALSE(shot.isNull());
    for (const auto& p : c.points) {
      if (!*p.colour) continue;
      ASSERT_TRUE(r.original.ids.contains(p.of));
      const Box box = r.original.ids[p.of];
      const QString seen = colourAt(shot, *was, *now, box.x + p.x, box.y + p.y);
      EXPECT_TRUE(alike(seen, p.colour)) << p.of << " " << p.x << "," << p.y << ": " << seen.toStdString() << " for "
                                         << p.colour;
    }
    // Every word of the page is drawn over the colours, none hidden.
    QStringList hidden;
    for (const Box& w : r.exported.words)
      if (w.shown && !inkAt(shot, *now, *now, w)) hidden << w.name;
    EXPECT_EQ(hidden.join(' ').toStdString(), "");
  }
}

namespace {

// The colour most pixels of a word's box show (what the word is drawn on),
// and whether any pixel there stands apart from it: a word drawn in its
// ground's colour cannot be read.
struct Ground {
  QString colour;
  bool apart = false;
};

Ground groundOf(const QImage& shot, const Box& word) {
  QHash<QRgb, int> count;
  QList<QRgb> pixels;
  for (int y = int(word.y); y < int(std::ceil(word.bottom())); ++y)
    for (int x = int(word.x); x < int(std::ceil(word.right())); ++x)
      if (shot.valid(x, y)) pixels << (shot.pixel(x, y) & 0xffffff);
  if (pixels.isEmpty()) return {QStringLiteral("outside"), false};
  QRgb most = pixels.first();
  for (QRgb p : pixels)
    if (++count[p] > count[most]) most = p;
  Ground g{QColor(most).name(), false};
  for (QRgb p : pixels)
    if (std::max({std::abs(qRed(p) - qRed(most)), std::abs(qGreen(p) - qGreen(most)),
                  std::abs(qBlue(p) - qBlue(most))}) > 24)
      g.apart = true;
  return g;
}

}  // namespace

// A side menu of nested coloured cells, as a documentation generator writes
// it: a black table one pixel larger than the tables it holds is their
// frame, their heading cells and body cells have colours of their own, and
// a search form in the first body cell keeps its table from being taken
// whole. Every word comes out on the colour the browser draws it on, told
// apart from it; so do cells of a row of their own colour beside a form,
// a box the page hides, whose colour is none, and light words the page's
// style sets on a dark side bar.
TEST(PageImportBoxes, WordsStayOnTheColourTheBrowserDrawsThemOn) {
  LayoutFixture f;
  const QString dir = makeTempDir("colourgrounds");
  const QString menu =
      "<table border=\"0\" cellpadding=\"4\" cellspacing=\"0\" width=\"760\"><tr><td bgcolor=\"#8b7765\">"
      "<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>"
      "<td valign=\"top\" width=\"200\" bgcolor=\"#8b7765\">"
      "<table border=\"0\" cellspacing=\"0\" cellpadding=\"1\" width=\"100%\" bgcolor=\"#000000\"><tr><td>"
      "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\">"
      "<tr><td bgcolor=\"#eecfa1\" align=\"center\"><center><b>Developer Menu</b></center></td></tr>"
      "<tr><td bgcolor=\"#fffacd\"><form action=\"search.php\" method=\"get\"><input name=\"query\" type=\"text\" "
      "size=\"12\"><input name=\"submit\" type=\"submit\" value=\"Search\"></form>"
      "<ul><li><a href=\"a.html\">Main alpha</a></li><li><a href=\"b.html\">Reference bravo</a></li></ul>"
      "</td></tr></table>"
      "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\">"
      "<tr><td bgcolor=\"#eecfa1\" align=\"center\"><center><b>API Indexes</b></center></td></tr>"
      "<tr><td bgcolor=\"#fffacd\"><ul><li><a href=\"c.html\">Alphabetic charlie</a></li></ul></td></tr>"
      "</table></td></tr></table></td>"
      "<td valign=\"top\" bgcolor=\"#8b7765\">"
      "<table border=\"0\" cellspacing=\"0\" cellpadding=\"1\" width=\"100%\" bgcolor=\"#000000\"><tr><td>"
      "<table border=\"0\" cellpadding=\"3\" cellspacing=\"1\" width=\"100%\"><tr><td bgcolor=\"#fffacd\">"
      "<p>Incompatible delta changes</p><p>The main goals echo were</p></td></tr></table>"
      "</td></tr></table></td></tr></table></td></tr></table><p>After the menu</p>";
  const QString row =
      "<table cellspacing=\"0\" cellpadding=\"6\"><tr><td bgcolor=\"#202060\"><font color=\"#ffffff\">Left "
      "foxtrot</font></td><td bgcolor=\"#602020\"><font color=\"#ffffff\">Right golf</font></td></tr>"
      "<tr><td colspan=\"2\"><form action=\"s.php\"><input name=\"q\"></form></td></tr></table><p>After hotel</p>";
  const QString veiled =
      "<div style=\"visibility:hidden;background:#000000;padding:10px\"><div style=\"visibility:visible;"
      "background:#000000;color:#ffffff;padding:6px\">White india on black</div></div><p>After juliet</p>";
  const QString sideBar =
      "<div class=\"side\"><p>API kilo version</p><p>Library lima version</p></div><p>After mike</p>";
  const struct {
    const char* name;
    QString body;
    // Words and the colour the browser draws each on.
    QList<std::pair<const char*, const char*>> grounds;
    QString head;
  } cases[] = {
      {"menu", menu,
       {{"Developer", "#eecfa1"}, {"Indexes", "#eecfa1"}, {"alpha", "#fffacd"}, {"charlie", "#fffacd"},
        {"delta", "#fffacd"}, {"echo", "#fffacd"}, {"After", "#ffffff"}},
       QString()},
      {"row", row, {{"foxtrot", "#202060"}, {"golf", "#602020"}, {"hotel", "#ffffff"}}, QString()},
      {"veiled", veiled, {{"india", "#000000"}, {"juliet", "#ffffff"}}, QString()},
      // Light words on a dark side bar, both from the page's style sheet.
      {"sidebar", sideBar, {{"kilo", "#151515"}, {"lima", "#151515"}, {"mike", "#ffffff"}},
       ".side{background:#151515;color:#eeeeee;padding:16px;width:240px}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = f.importAndDraw(dir, c.name, c.body, c.head);
    EXPECT_DRAWN(r);
    EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
    const QImage shot = chromiumShot(r.out, r.page->GetName() + DefaultExt, 700);
    ASSERT_FALSE(shot.isNull());
    // Every word of the export is told apart from what lies behind it...
    QStringList lost;
    for (const Box& w : r.exported.words)
      if (w.shown && !groundOf(shot, w).apart) lost << w.name + " on " + groundOf(shot, w).colour;
    EXPECT_EQ(lost.join(' ').toStdString(), "");
    // ... and stands on the colour the browser draws it on.
    for (const auto& [word, colour] : c.grounds) {
      const Box* w = r.exported.word(word);
      ASSERT_TRUE(w) << word;
      const QString seen = groundOf(shot, *w).colour;
      EXPECT_TRUE(alike(seen, colour)) << word << ": " << seen.toStdString() << " for " << colour;
    }
  }
}

// A table taken whole as one text box brings the colours of its cells and
// rows in its own markup, so that they stand where its text box sets its
// cells; other painted boxes inside it cannot, and the message names them.
TEST(PageImportBoxes, ColouredCellsComeWithTheirTableAndOtherBoxesThereAreNamed) {
  LayoutFixture f;
  const QString dir = makeTempDir("colourcells");
  const auto r = f.importAndDraw(
      dir, "cells",
      "<table><tr style=\"background:#d0f0d0\"><td>Row alpha</td><td>Also bravo</td></tr><tr><td "
      "style=\"background:#f0d0d0\">Cell echo</td><td>Plain oscar</td></tr></table><p>After the table</p>",
      "td{padding:8px 30px}");
  EXPECT_DRAWN(r);
  EXPECT_EQ(missing(r.original.shownWords(), r.exported.shownWords()).join(' ').toStdString(), "");
  const QImage shot = chromiumShot(r.out, r.page->GetName() + DefaultExt, 600);
  ASSERT_FALSE(shot.isNull());
  // Above the end of each word's last letter, as the exported table sets its cells.
  const struct {
    const char* word;
    const char* colour;
  } cells[] = {{"alpha", "#d0f0d0"}, {"bravo", "#d0f0d0"}, {"echo", "#f0d0d0"}, {"oscar", "#ffffff"}};
  for (const auto& c : cells) {
    const Box* w = r.exported.word(c.word);
    ASSERT_TRUE(w) << c.word;
    const QString seen = colourAt(shot, *w, *w, w->right() - 2, w->y + 2);
    EXPECT_TRUE(alike(seen, c.colour)) << c.word << ": " << seen.toStdString() << " for " << c.colour;
    EXPECT_TRUE(inkAt(shot, *w, *w, *w)) << c.word;
  }
  EXPECT_FALSE(f.allMessages().contains("background pictures and colours")) << f.allMessages().toStdString();
  // A note in a cell: it stays in the table's text without its colour, named.
  f.importAndDraw(dir, "noteincell",
                  "<table><tr><td><div style=\"background:#eeffcc;padding:10px\">Note in a cell</div></td>"
                  "<td>Other</td></tr></table><p>After the table</p>");
  EXPECT_TRUE(f.allMessages().contains("background pictures and colours of boxes inside tables and other text taken "
                                       "whole: 1"))
      << f.allMessages().toStdString();
}
