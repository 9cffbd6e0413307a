// Links of an imported page as a reader sees them once exported and in the
// design view: a link the page's style colours (light links on a dark side
// bar) keeps its colour, its colour under the mouse and once visited, and
// stands apart from its ground as it does on the page; a link the page
// leaves alone looks as the site's links look. Each page is imported as the
// editor imports it, the site saved, opened again and exported, and both
// the page and its export drawn by a headless Chromium; the page taken into
// another site keeps its links' looks there.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "editor/ChromiumLayout.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportSiteFixture.h"
#include "editor/import/UnhurriedImport.h"
#include "editor/import/wImportProject.h"
#include "editor/output/EditorSiteOutput.h"
#include "model/dwWebCssStyle.h"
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

double luminance(const QColor& c) {
  const auto channel = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of two colours as the web judges readability.
double contrast(const QColor& a, const QColor& b) {
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

bool alike(const QColor& a, const QColor& b, int by) {
  return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by &&
         std::abs(a.blue() - b.blue()) <= by;
}

// A CSS colour as the browser computes it ("rgb(1, 2, 3)").
QColor cssColour(const QString& css) {
  const QStringList parts = QString(css).remove("rgba(").remove("rgb(").remove(')').split(',');
  if (parts.size() < 3) return QColor();
  return QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
}

// Every link of a page by its text: its box, and the colour the browser
// draws it in, under the mouse and once visited. Those two are read with
// the page's rules for them written for a moment as rules of attributes set
// on the links and the boxes holding them (a browser tells no page how it
// draws a visited link), and the ground the browser paints behind the link.
const char kLinks[] = R"JS((function () {
  const out = {};
  const links = [...document.querySelectorAll('a[href]')];
  const rewritten = [];
  const visit = rules => {
    for (const r of rules) {
      const s = r.selectorText;
      if (typeof s === 'string' && /:(hover|visited|link)(?![\w-])/.test(s)) {
        r.selectorText = s.replace(/:hover(?![\w-])/g, '[data-h]').replace(/:visited(?![\w-])/g, '[data-v]')
                          .replace(/:link(?![\w-])/g, ':link:where(:not([data-v]))');
        rewritten.push([r, s]);
      }
      if (r.cssRules) visit(r.cssRules);
    }
  };
  for (const sheet of document.styleSheets) visit(sheet.cssRules);
  const groundOf = a => {
    for (let e = a; e; e = e.parentElement) {
      const c = getComputedStyle(e).backgroundColor;
      if (!/^rgba\(.*,\s*0\)$|^transparent$/.test(c)) return c;
    }
    const q = a.getBoundingClientRect();
    for (const e of document.elementsFromPoint(q.left + q.width / 2, q.top + q.height / 2)) {
      const c = getComputedStyle(e).backgroundColor;
      if (!/^rgba\(.*,\s*0\)$|^transparent$/.test(c)) return c;
    }
    return 'rgb(255, 255, 255)';
  };
  for (const a of links) {
    const q = a.getBoundingClientRect();
    out[a.textContent.trim()] = [q.left + scrollX, q.top + scrollY, q.width, q.height, getComputedStyle(a).color];
  }
  for (const a of links) for (let e = a; e; e = e.parentElement) e.setAttribute('data-h', '');
  for (const a of links) out[a.textContent.trim()].push(getComputedStyle(a).color);
  for (const e of document.querySelectorAll('[data-h]')) e.removeAttribute('data-h');
  for (const a of links) a.setAttribute('data-v', '');
  for (const a of links) out[a.textContent.trim()].push(getComputedStyle(a).color);
  for (const a of links) a.removeAttribute('data-v');
  for (const [r, s] of rewritten) r.selectorText = s;
  // The ground where no box paints one is beneath the text box: the
  // elements at the link's place say what shows there.
  for (const a of links) out[a.textContent.trim()].push(groundOf(a));
  return JSON.stringify(out);
})())JS";

struct Link {
  double x = 0, y = 0, w = 0, h = 0;
  QColor normal, hover, visited, ground;
};

QHash<QString, Link> linksOf(const QString& json) {
  QHash<QString, Link> links;
  const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QJsonArray a = it.value().toArray();
    if (a.size() < 8) continue;
    links.insert(it.key(), {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(),
                            cssColour(a[4].toString()), cssColour(a[5].toString()), cssColour(a[6].toString()),
                            cssColour(a[7].toString())});
  }
  return links;
}

// What a word's pixels show: the colour most of them have (its ground), and
// the contrast of the pixel that stands furthest from it; whether some pixel
// is drawn in the given colour.
struct Drawn {
  QColor ground;
  double contrast = 1;
  bool inColour = false;
};

Drawn drawnAt(const QImage& shot, const Link& l, const QColor& colour) {
  QHash<QRgb, int> count;
  QList<QRgb> pixels;
  for (int y = int(l.y); y < int(std::ceil(l.y + l.h)); ++y)
    for (int x = int(l.x); x < int(std::ceil(l.x + l.w)); ++x)
      if (shot.valid(x, y)) pixels << (shot.pixel(x, y) & 0xffffff);
  Drawn d;
  if (pixels.isEmpty()) return d;
  QRgb most = pixels.first();
  for (QRgb p : pixels)
    if (++count[p] > count[most]) most = p;
  d.ground = QColor(most);
  for (QRgb p : pixels) {
    d.contrast = std::max(d.contrast, contrast(QColor(p), d.ground));
    if (alike(QColor(p), colour, 24)) d.inColour = true;
  }
  return d;
}

struct LinkFixture : ImportSiteFixture {
  QString lastMessage() const { return boxes->texts().isEmpty() ? QString() : boxes->texts().last(); }
};

}  // namespace

// A side bar painted dark with light text whose links the page's style
// colours (as gi-docgen and Sphinx's classic theme write them): each link
// comes out in the colour the browser draws it in, as readable on its
// ground, with the page's colour under the mouse and once visited, in the
// exported page of the site saved and opened again and in the design view.
// A link the page leaves as the browser draws links stays as the site's
// links are; one painted on a box of its own keeps that ground.
TEST(PageImportLinks, LinksKeepTheColoursThePageDrawsThemIn) {
  LinkFixture f;
  if (!ChromiumSession::Get()) GTEST_SKIP() << "no Chromium";
  const QString dir = makeTempDir("linkcolours");
  const struct {
    const char* name;
    const char* head;
    const char* body;
    QStringList coloured;  // links the page colours
    QStringList plain;     // links it leaves alone
  } cases[] = {
      {"sidebar",
       ".side{background:#151515;color:#fafafa;padding:16px;width:260px}.side a{color:rgb(144,194,255)}"
       ".side a:hover{color:#ffffff}",
       "<div class=\"side\"><p>Library kilo version</p><ul><li><a href=\"a.html\">Alpha link</a></li>"
       "<li><a href=\"b.html\">Bravo link</a></li></ul></div><p>After <a href=\"c.html\">plain charlie</a></p>",
       {"Alpha link", "Bravo link"},
       {"plain charlie"}},
      // Sphinx's classic theme: the side bar's links in their own colour,
      // visited ones in another, all links of the page underlined on hover.
      {"classic",
       "div.related{background:#133f52;color:#fff;padding:6px}div.related a{color:#ffffff}"
       "div.sphinxsidebar{background:#1c4e63;color:#ffffff;padding:10px;width:300px}"
       "div.sphinxsidebar a{color:#98dbcc}div.sphinxsidebar a:visited{color:#c8e8ff}a:hover{text-decoration:underline}",
       "<div class=\"related\"><a href=\"index.html\">index delta</a></div><div class=\"sphinxsidebar\">"
       "<h3>Navigation echo</h3><ul><li><a href=\"x.html\">Foxtrot module</a></li><li><a href=\"y.html\">Golf "
       "module</a></li></ul></div><p>Text hotel with <a href=\"z.html\">plain india</a> in it.</p>",
       {"index delta", "Foxtrot module", "Golf module"},
       {"plain india"}},
      // Read the Docs' theme: the current page's entry of the dark side bar
      // is a link painted light on a box of its own, the others light on
      // dark, all of them on another ground under the mouse.
      {"current",
       ".nav{background:#343131;padding:10px;width:300px}.nav ul{margin:0;padding:0;list-style:none}"
       ".nav a{color:#b3b3b3;display:block;padding:4px}.nav li.current>a{color:#404040;background:#fcfcfc}"
       ".nav a:hover{background-color:#4e4a4a}.nav li.current{background:#e3e3e3}.nav li.current li a{color:#404040}",
       "<div class=\"nav\"><ul><li class=\"current\"><a href=\"a.html\">Current juliet</a><ul><li><a "
       "href=\"a.html#part\">Part mike</a></li></ul></li><li><a href=\"b.html\">Other kilo</a></li></ul></div>"
       "<p>After lima</p>",
       {"Current juliet", "Part mike", "Other kilo"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    ASSERT_TRUE(writeFile(dir + name + ".html",
                          QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%1</style></head>"
                                         "<body style=\"margin:8px;font:16px Arial\">%2</body></html>")
                              .arg(QString::fromLatin1(c.head), QString::fromLatin1(c.body))
                              .toUtf8()));
    f.boxes->boxes.clear();
    f.editor->ImportHtmlPage(dir + name + ".html");
    TXMLWebPage* page = CurrentSite->FindPageByName(name);
    ASSERT_NE(page, nullptr);
    const QHash<QString, Link> original = linksOf(chromiumLayout(dir, name + ".html", kLinks));

    // The design view shows the imported page.
    ASSERT_TRUE(waitForView(f.editor->designView()));
    const QHash<QString, Link> view = linksOf(evalInView(f.editor->designView(), kLinks).toString());

    // Saved, opened again and exported.
    const QString siteFile = dir + name + ".wss";
    ASSERT_TRUE(CurrentSite->SaveToFile(siteFile));
    TXMLWebSite reopened;
    ASSERT_EQ(reopened.LoadFromFile(siteFile), 1);
    const QString out = makeTempDir("linkexport");
    QString report;
    ASSERT_TRUE(ExportSiteToFolder(&reopened, out, &report)) << report.toStdString();
    const QString exportedPage = page->GetName() + DefaultExt;
    const QHash<QString, Link> exported = linksOf(chromiumLayout(out, exportedPage, kLinks));
    ChromiumVisit visit;
    visit.width = 1280;
    visit.height = 600;
    visit.hideScrollbars = true;
    visit.wantShot = true;
    ChromiumSession::Get()->Visit(QUrl::fromLocalFile(out + exportedPage).toString(), visit);
    ASSERT_EQ(visit.error.toStdString(), "");

    for (const QString& text : c.coloured + c.plain) {
      SCOPED_TRACE(text.toStdString());
      ASSERT_TRUE(original.contains(text));
      ASSERT_TRUE(exported.contains(text));
      ASSERT_TRUE(view.contains(text));
      const Link& was = original[text];
      // The exported page's pixels: the link's words drawn in its colour on
      // the ground the page draws them on, as far apart from it as the web
      // asks where the page's are.
      const Drawn drawn = drawnAt(visit.shot, exported[text], was.normal);
      EXPECT_TRUE(alike(drawn.ground, was.ground, 6)) << drawn.ground.name().toStdString() << " for "
                                                      << was.ground.name().toStdString();
      EXPECT_TRUE(drawn.inColour) << "no pixel in " << was.normal.name().toStdString();
      const bool readable = contrast(was.normal, was.ground) >= 3;
      if (readable) {
        EXPECT_GE(drawn.contrast, 3.0) << drawn.ground.name().toStdString();
      }
      // The export and the design view (which shows the same objects on
      // the same ground) draw it in the page's colours, in each state.
      for (const auto& [where, now] : {std::pair{"export", exported[text]}, std::pair{"design view", view[text]}}) {
        SCOPED_TRACE(where);
        EXPECT_TRUE(alike(now.normal, was.normal, 2)) << now.normal.name().toStdString() << " for "
                                                      << was.normal.name().toStdString();
        EXPECT_TRUE(alike(now.hover, was.hover, 2)) << now.hover.name().toStdString() << " for "
                                                    << was.hover.name().toStdString();
        if (c.coloured.contains(text)) {
          EXPECT_TRUE(alike(now.visited, was.visited, 2)) << now.visited.name().toStdString() << " for "
                                                          << was.visited.name().toStdString();
        }
        if (readable) {
          EXPECT_GE(contrast(now.normal, drawn.ground), 3.0) << now.normal.name().toStdString() << " on "
                                                             << drawn.ground.name().toStdString();
        }
      }
    }

    // Taken from the saved site into a site without those link styles
    // (File > Import > Page from Another Project), the page's links keep
    // their looks: the styles they name come with it.
    TXMLWebCssStyle* css = CurrentSite->GetCssStyle();
    ASSERT_NE(css, nullptr);
    EXPECT_GT(css->GetCount(), 0);
    while (css->GetCount() > 0) css->Remove(css->GetItem(0));
    EditorDialogs().projectFile = [&](QWidget*, const QString&) { return siteFile; };
    EditorDialogs().projectPage = [&](TfrmImportProject* d) {
      QTreeWidgetItem* root = d->tvPages()->topLevelItem(0);
      for (int k = 0; root && k < root->childCount(); ++k)
        if (root->child(k)->text(0) == name) d->tvPages()->setCurrentItem(root->child(k));
      return true;
    };
    const int pages = CurrentSite->GetPageCount();
    f.editor->action("actFileImportProject")->trigger();
    ASSERT_EQ(CurrentSite->GetPageCount(), pages + 1);
    TXMLWebPage* taken = CurrentSite->GetPage(pages);
    const QString again = makeTempDir("linkexport");
    ASSERT_TRUE(ExportSiteToFolder(CurrentSite, again, &report)) << report.toStdString();
    const QHash<QString, Link> there = linksOf(chromiumLayout(again, taken->GetName() + DefaultExt, kLinks));
    ASSERT_TRUE(waitForView(f.editor->designView()));
    const QHash<QString, Link> thereInView = linksOf(evalInView(f.editor->designView(), kLinks).toString());
    for (const QString& text : c.coloured) {
      SCOPED_TRACE("taken into another site: " + text.toStdString());
      ASSERT_TRUE(there.contains(text));
      ASSERT_TRUE(thereInView.contains(text));
      for (const Link& now : {there[text], thereInView[text]}) {
        EXPECT_TRUE(alike(now.normal, original[text].normal, 2)) << now.normal.name().toStdString();
        EXPECT_TRUE(alike(now.hover, original[text].hover, 2)) << now.hover.name().toStdString();
        EXPECT_TRUE(alike(now.visited, original[text].visited, 2)) << now.visited.name().toStdString();
      }
    }
  }
}

// A dark page of more light links, each of its own colour, than the link
// colours an import keeps a page, then dark links of their own colours, each
// on a white ground of its own: past the limit each light link is drawn in
// the nearest light colour kept, and the dark links, which no kept colour
// reads on white, keep their own; none is left in the browser's own blue or purple, every one
// reads on its ground in the export and the design view, and the import says
// how many links lost their own colours.
TEST(PageImportLinks, LinksPastTheLooksAPageKeepsReadInTheNearestLook) {
  LinkFixture f;
  if (!ChromiumSession::Get()) GTEST_SKIP() << "no Chromium";
  const QString dir = makeTempDir("manylooks");
  constexpr int kLight = 300, kDark = 20;
  QString style, body = "<p>";
  for (int k = 0; k < kLight; ++k) {
    style += QStringLiteral("a.l%1{color:rgb(%2,%3,240)}").arg(k).arg(150 + (k % 20) * 5).arg(150 + (k / 20) * 5);
    body += QStringLiteral("<a class=\"l%1\" href=\"p%1.html\">light %1</a> ").arg(k);
  }
  body += "</p><p>";
  for (int k = 0; k < kDark; ++k) {
    style += QStringLiteral("a.d%1{color:rgb(%2,40,90);background:#ffffff}").arg(k).arg(20 + k * 3);
    body += QStringLiteral("<a class=\"d%1\" href=\"d%1.html\">dark %1</a> ").arg(k);
  }
  body += "</p>";
  ASSERT_TRUE(writeFile(dir + "many.html",
                        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%1</style></head>"
                                       "<body style=\"margin:8px;font:14px Arial;background:#101418;color:#e0e0e0\">"
                                       "%2</body></html>")
                            .arg(style, body)
                            .toUtf8()));
  f.editor->ImportHtmlPage(dir + "many.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("many");
  ASSERT_NE(page, nullptr) << f.lastMessage().toStdString();
  const QString told = f.lastMessage();
  EXPECT_TRUE(told.contains(QStringLiteral("the colours of %1 links, each drawn instead in the nearest of the 200 "
                                           "link colours an import keeps a page")
                                .arg(kLight - 200)))
      << told.toStdString();
  EXPECT_FALSE(told.contains("drawn as the site's links are")) << told.toStdString();
  const QHash<QString, Link> original = linksOf(chromiumLayout(dir, "many.html", kLinks));

  const QString out = makeTempDir("manylooksexport");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  const QHash<QString, Link> exported = linksOf(chromiumLayout(out, page->GetName() + DefaultExt, kLinks));
  ASSERT_TRUE(waitForView(f.editor->designView()));
  const QHash<QString, Link> view = linksOf(evalInView(f.editor->designView(), kLinks).toString());
  int own = 0;
  for (int k = 0; k < kLight + kDark; ++k) {
    const QString text = k < kLight ? QStringLiteral("light %1").arg(k) : QStringLiteral("dark %1").arg(k - kLight);
    SCOPED_TRACE(text.toStdString());
    ASSERT_TRUE(original.contains(text));
    const Link& was = original[text];
    for (const auto& [where, links] : {std::pair{"export", &exported}, std::pair{"design view", &view}}) {
      SCOPED_TRACE(where);
      ASSERT_TRUE(links->contains(text));
      const Link& now = links->value(text);
      EXPECT_FALSE(alike(now.normal, QColor(0, 0, 238), 8)) << "the browser's blue";
      EXPECT_FALSE(alike(now.normal, QColor(85, 26, 139), 8)) << "the browser's purple";
      EXPECT_TRUE(alike(now.ground, was.ground, 2)) << now.ground.name().toStdString();
      EXPECT_GE(contrast(now.normal, now.ground), 3.0) << now.normal.name().toStdString() << " on "
                                                      << now.ground.name().toStdString();
      // Its own colour, or the nearest kept: a few steps of the page's apart.
      EXPECT_TRUE(alike(now.normal, was.normal, 30)) << now.normal.name().toStdString() << " for "
                                                     << was.normal.name().toStdString();
      if (where == std::string("export") && alike(now.normal, was.normal, 1)) ++own;
    }
  }
  // The first 200 light links and every dark one keep their own colours.
  EXPECT_GE(own, 200 + kDark);
  EXPECT_LT(own, kLight + kDark);
}
