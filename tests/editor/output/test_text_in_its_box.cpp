// Text a reader cannot see is lost: every word of a text box lies inside the
// box where it is drawn (a text box is written with a fixed size that clips
// what runs past it). A line of links parted by ", ", runs between blanks and
// a word longer than its line wrap inside their box, in the exported page and
// in the design view; an imported text whose lines come out taller than the
// page drew them gets a taller box, and what stood below it moves down
// instead of being covered.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "common/TestEnv.h"
#include "editor/ChromiumLayout.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/output/EditorSiteOutput.h"
#include "model/TextBoxServices.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// What a browser shows of the boxes of a page: "cut N of M" words whose box
// on screen reaches past the edges of the object that holds them (ids: the
// objects, "" for every absolutely placed object of the page), and "covered
// K" pairs of objects that overlap.
QString shownQuery(const QStringList& ids) {
  return QStringLiteral(
             "(function(ids){var boxes=[];"
             "if(ids.length)ids.forEach(function(i){var e=document.getElementById(i);if(e)boxes.push(e);});"
             "else document.querySelectorAll('body > div[id]').forEach(function(e){"
             "if(getComputedStyle(e).position==='absolute')boxes.push(e);});"
             "var cut=0,all=0;boxes.forEach(function(b){var q=b.getBoundingClientRect();"
             "var w=document.createTreeWalker(b,NodeFilter.SHOW_TEXT);"
             "for(var n=w.nextNode();n;n=w.nextNode()){var re=/[^\\s\\u00a0]+/g,m;while((m=re.exec(n.data))){"
             "all++;var r=document.createRange();r.setStart(n,m.index);r.setEnd(n,m.index+m[0].length);"
             "var rs=r.getClientRects(),ok=rs.length>0;for(var k=0;k<rs.length;k++){var x=rs[k];"
             "if(x.right>q.right+0.5||x.bottom>q.bottom+0.5||x.left<q.left-0.5||x.top<q.top-0.5)ok=false;}"
             "if(!ok)cut++;}}});"
             "var covered=0;for(var i=0;i<boxes.length;i++)for(var j=i+1;j<boxes.length;j++){"
             "var a=boxes[i].getBoundingClientRect(),c=boxes[j].getBoundingClientRect();"
             "if(Math.min(a.right,c.right)-Math.max(a.left,c.left)>1&&Math.min(a.bottom,c.bottom)-Math.max(a.top,c.top)>1)"
             "covered++;}"
             "return 'cut '+cut+' of '+all+' covered '+covered;})(%1)")
      .arg(ids.isEmpty() ? QStringLiteral("[]") : "['" + ids.join("','") + "']");
}

int numberAfter(const QString& text, const QString& word) {
  const QStringList parts = text.split(' ');
  const int at = parts.indexOf(word);
  return at >= 0 && at + 1 < parts.size() ? parts[at + 1].toInt() : -1;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QString repeated(const QString& pattern, int count) {
  QString s;
  for (int i = 0; i < count; ++i) s += pattern.arg(i);
  return s;
}

}  // namespace

TEST(TextInItsBox, LinesOfLinksRunsAndLongWordsWrapInsideTheirBox) {
  struct Case {
    const char* what;
    QString html;
    int words;
  };
  const Case cases[] = {
      {"links parted by commas",
       "<p>" + repeated("<a href=\"http://example.invalid/%1\">entry%1</a>, ", 40) + "</p>", 40},
      {"bold words between blanks", "<p>" + repeated("x%1 <b>y%1</b> ", 40) + "</p>", 80},
      {"italic words after a line break", "<p>start<br>" + repeated(" <i>w%1</i>", 40) + "</p>", 41},
      {"a word longer than the box's width",
       "<p>see java.util.concurrent.ConcurrentHashMap.KeySetView.newKeySetOfTheMap for it</p>", 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorSiteFixture f("plain.wss");
    RegisterRichTextBoxServices();
    // A site of one page holding the text box, opened as a user opens it.
    const QString dir = makeTempDir("textinbox");
    QString id;
    {
      TXMLWebSite site;
      site.NewSite();
      TXMLWebPage* page = site.GetPageAt(0);
      auto made = page->NewComponent(ckText);
      TXMLWebComponent* c = made.get();
      c->SetLeft(20);
      c->SetTop(20);
      c->SetWidth(180);
      c->SetHeight(600);
      ASSERT_TRUE(GetTextBoxServices()->ImportHtml(c, k.html, clNone));
      id = c->GetId();
      page->AddComponent(std::move(made));
      ASSERT_TRUE(site.SaveToFile(dir + "site.wss"));
    }
    f.editor->OpenSite(dir + "site.wss", false);
    ASSERT_NE(f.page(), nullptr);

    // The exported page, drawn by a browser.
    const QString out = makeTempDir("textinbox-out");
    QString report;
    ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
    const QString shown = chromiumLayout(out, f.page()->GetName() + DefaultExt, shownQuery({id}));
    ASSERT_FALSE(shown.isEmpty()) << "chromium is not installed";
    EXPECT_GE(numberAfter(shown, "of"), k.words) << shown.toStdString();
    EXPECT_EQ(numberAfter(shown, "cut"), 0) << "exported page: " << shown.toStdString();

    // The design view.
    ASSERT_TRUE(waitForView(f.editor->designView()));
    const QString view = evalInView(f.editor->designView(), shownQuery({id})).toString();
    EXPECT_GE(numberAfter(view, "of"), k.words) << view.toStdString();
    EXPECT_EQ(numberAfter(view, "cut"), 0) << "design view: " << view.toStdString();
  }
}

// Pages whose text the import sets in the text boxes' own font, larger than
// the page's: a footer in small print in a narrow column with a picture and
// more text right below it, and a table of members in small print. And text
// the export lays out taller than the page drew it: a footnote whose first
// line a superscript makes taller, above the page's foot, and a long table
// of members parted by rows a pixel high.
TEST(TextInItsBox, ImportedTextIsNeverCutByItsBoxAndCoversNothingBelowIt) {
  struct Case {
    const char* what;
    QString body;
    QString head = QString();
  };
  const QString words = repeated("word%1 ", 60);
  const Case cases[] = {
      {"a footer above a picture and more text",
       "<div style=\"width:170px;font:9px/10px Arial\">Copyright 2024 The Example Foundation. " + words +
           "</div><img src=\"bar.png\" width=\"150\" height=\"20\" style=\"display:block\">"
           "<div style=\"width:170px;font:9px/10px Arial\">After the picture " +
           repeated("more%1 ", 20) + "</div>"},
      {"a table of members in small print above a picture and a heading",
       "<table style=\"width:260px;font:9px/10px Arial;border-collapse:collapse\">" +
           repeated("<tr><td>int</td><td><a href=\"#m%1\">member%1</a> (long parameter list %1)</td></tr>", 12) +
           "</table><img src=\"bar.png\" width=\"150\" height=\"20\" style=\"display:block\">"
           "<h3 style=\"margin:0;font:12px Arial\">Next section heading</h3>"},
      // Each level indented as the text-box editor indents it.
      {"lists nested four deep in a narrow column above a picture",
       "<div style=\"width:200px;font:13px Arial\"><ul><li>Top<ul><li>Second<ul><li>Third<ul>" +
           repeated("<li>item%1 entry%1 words%1</li>", 20) +
           "</ul></li></ul></li></ul></li></ul></div><img src=\"bar.png\" width=\"150\" height=\"20\" "
           "style=\"display:block\"><p>After the list</p>"},
      // A DocBook chapter: a note beside its picture, the chapter's
      // footnote, then its navigation footer.
      {"a footnote above the page's foot",
       "<div class=\"chapter\"><p>" + repeated("body%1 ", 40) +
           "</p><div class=\"note\"><table border=\"0\"><tr><td rowspan=\"2\" valign=\"top\" width=\"25\"><img "
           "alt=\"[Note]\" src=\"bar.png\" width=\"24\" height=\"24\"></td><th align=\"left\">Note</th></tr><tr><td "
           "align=\"left\" valign=\"top\"><p>" + repeated("note%1 ", 30) +
           "</p></td></tr></table></div><div class=\"footnotes\"><br/><hr/><div class=\"footnote\"><p><a "
           "href=\"#n3\" class=\"simpara\"><sup class=\"simpara\">[3] </sup></a>The <span class=\"strong\"><strong>"
           "deb-make</strong></span> command was popular before the <span class=\"strong\"><strong>dh_make</strong>"
           "</span> command. The current <span class=\"strong\"><strong>debmake</strong></span> package starts its "
           "version from <span class=\"strong\"><strong>4.0</strong></span> to avoid version overlaps with the "
           "obsolete <span class=\"strong\"><strong>debmake</strong></span> package, which provided the <span "
           "class=\"strong\"><strong>deb-make</strong></span> command.</p></div></div></div><div "
           "class=\"navfooter\"><table width=\"100%\"><tr><td align=\"left\"><a href=\"a.html\"><img "
           "src=\"bar.png\" alt=\"Prev\"></a></td><td align=\"right\">Chapter 2. Prerequisites</td></tr></table></div>",
       "body{border:40px solid #EEEEEE;margin:0;padding:0 10px;font-family:\"liberation sans\",arial,sans-serif;"
       "line-height:1.2em}hr{border-top:1px dotted #808080;margin:0}div.chapter{max-width:70em}"},
      // Doxygen's member table: a member's declaration, its description
      // (long enough to wrap), a separator a pixel high; 60 times five rows.
      {"a member table of 300 rows above the page's foot",
       "<div id=\"top\"><img alt=\"Logo\" src=\"bar.png\"> libsigc++ 3.4.0</div><div class=\"contents\"><table "
       "class=\"memberdecls\"><tr class=\"heading\"><td colspan=\"2\"><h2 class=\"groupheader\">Classes</h2></td></tr>" +
           repeated("<tr class=\"memitem\"><td class=\"memItemLeft\" align=\"right\" valign=\"top\">class &#160;</td><td "
                    "class=\"memItemRight\" valign=\"bottom\"><a class=\"el\" href=\"l%1.html\">limit_reference%1</a></td>"
                    "</tr><tr class=\"memdesc\"><td class=\"mdescLeft\">&#160;</td><td class=\"mdescRight\">A "
                    "limit_reference&lt;Foo&gt; object stores a reference (Foo&amp;), but makes sure that, if Foo "
                    "inherits from <a class=\"el\" href=\"t.html\" title=\"Base class for objects with "
                    "auto-disconnection.\">sigc::trackable</a>, then <a class=\"el\" href=\"v.html\" title=\"This "
                    "function performs a functor on each of the targets of a functor.\">visit_each&lt;&gt;()</a> will "
                    "\"limit\" itself to the <a class=\"el\" href=\"t.html\">sigc::trackable</a> reference instead of "
                    "the derived reference%1.  <a href=\"l%1.html#details\">More...</a><br /></td></tr><tr "
                    "class=\"separator\"><td class=\"memSeparator\" colspan=\"2\">&#160;</td></tr><tr "
                    "class=\"memitem\"><td class=\"memItemLeft\" align=\"right\" valign=\"top\">class &#160;</td><td "
                    "class=\"memItemRight\" valign=\"bottom\"><a class=\"el\" href=\"m%1.html\">mem_functor%1</a></td>"
                    "</tr><tr class=\"separator\"><td class=\"memSeparator\" colspan=\"2\">&#160;</td></tr>",
                    60) +
           "</table></div><hr class=\"footer\"/><address class=\"footer\"><small>Generated by doxygen "
           "1.9.4</small></address>",
       "body,table,div,p,dl{font:400 14px/22px Roboto,Arial,sans-serif}table.memberdecls{border-spacing:0;padding:0}"
       ".mdescLeft,.mdescRight,.memItemLeft,.memItemRight{background-color:#F9FAFC;border:none;margin:4px;"
       "padding:1px 0 0 8px}.mdescLeft,.mdescRight{padding:0 8px 4px 8px;color:#555}.memSeparator{border-bottom:1px "
       "solid #DEE4F0;line-height:1px;margin:0;padding:0}.memItemLeft{white-space:nowrap}h2.groupheader{"
       "border-bottom:1px solid #879ECB;color:#354C7B;font-size:150%;font-weight:normal;margin-top:1.75em;"
       "padding-top:8px;padding-bottom:4px;width:100%}div.contents{margin-left:8px;margin-right:8px}"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScopedEditorDialogs keepDialogs;
    EditorSiteFixture f("plain.wss");
    RegisterRichTextBoxServices();
    SetImportFailurePause(0);
    f.editor->NewSite();
    const QString dir = makeTempDir("textfits");
    ASSERT_TRUE(writeFile(dir + "bar.png", png(150, 20)));
    ASSERT_TRUE(writeFile(dir + "page.html", ("<html><head><title>t</title><style>" + k.head +
                                              "</style></head><body style=\"margin:0\">" + k.body + "</body></html>")
                                                 .toUtf8()));
    f.editor->ImportHtmlPage(dir + "page.html");
    ASSERT_FALSE(HtmlImportRunning());
    TXMLWebPage* page = CurrentSite->FindPageByName("page");
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->GetComponentCount(), 3);

    const QString out = makeTempDir("textfits-out");
    QString report;
    ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
    const QString shown = chromiumLayout(out, "page" + DefaultExt, shownQuery({}));
    ASSERT_FALSE(shown.isEmpty()) << "chromium is not installed";
    EXPECT_GE(numberAfter(shown, "of"), 60) << shown.toStdString();
    EXPECT_EQ(numberAfter(shown, "cut"), 0) << shown.toStdString();
    EXPECT_EQ(numberAfter(shown, "covered"), 0) << shown.toStdString();
  }
}

// A page the browser could not lay out comes in as its text alone, in one
// box as wide as a page's column: however its lines wrap there (names with
// dots, slashes and brackets break where a browser breaks them), the box
// holds the last of them.
TEST(TextInItsBox, TextOnlyImportOfALongPageHoldsItsLastLine) {
  struct Case {
    const char* what;
    QString text;
  };
  const Case cases[] = {
      {"one long paragraph of commands, paths and options",
       repeated("Patch 8.%1: :set nocompatible in ~/.vimrc breaks src/os_unix.c:%1 (java.util.concurrent.Map<K,V>) "
                "when 'tw' is 78; see |:help options.txt| and <C-W>x-y-z--flags=a,b,c ", 700)},
      {"lines of dotted names", repeated("org.example.project.module%1.SomeClassName.someMethodName(int, long)\n", 1500)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorSiteFixture f("plain.wss");
    RegisterRichTextBoxServices();
    const QString dir = makeTempDir("textonly");
    {
      TXMLWebSite site;
      site.NewSite();
      THtmlDocument doc;
      PlainTextDocument("http://127.0.0.1:9/manual.html", {"Manual", k.text + "\nThe very last words"}, doc);
      ASSERT_TRUE(site.GetPageAt(0)->ImportHtml(doc, nullptr));
      ASSERT_EQ(site.GetPageAt(0)->GetComponentCount(), 1);
      ASSERT_TRUE(site.SaveToFile(dir + "site.wss"));
    }
    f.editor->OpenSite(dir + "site.wss", false);
    ASSERT_NE(f.page(), nullptr);
    const QString out = makeTempDir("textonly-out");
    QString report;
    ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
    const QString shown = chromiumLayout(out, f.page()->GetName() + DefaultExt, shownQuery({}));
    ASSERT_FALSE(shown.isEmpty()) << "chromium is not installed";
    EXPECT_GE(numberAfter(shown, "of"), 1000) << shown.toStdString();
    EXPECT_EQ(numberAfter(shown, "cut"), 0) << "exported page: " << shown.toStdString();
  }
}
