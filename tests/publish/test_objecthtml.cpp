// Object HTML: one table of object -> fragment cases per kind, then the
// rewriting of links inside text HTML and the design-view HTML.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include "common/MetafileBuilder.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"
#include "publish/ComponentHtmlParts.h"
#include "publish/PublishTestUtil.h"
#include "publish/PublishUtil.h"

namespace tavolin::test {
namespace {

using Attrs = QList<QPair<QString, QString>>;

// One row of a table-driven test. attrs are set raw on the attribute node, exportHtml is passed to
// SetExportHtml only when non-empty, and expected is the whole fragment compared character for
// character.
struct ObjectCase {
  const char* name;
  int kind;
  Attrs attrs;
  QString exportHtml;
  QString expected;
};

// The container start of an object at 10,20 sized 200 x 100, id o1.
QString box(int w = 200, int h = 100) {
  // The style attribute is left open, with no closing quote or ">", so each case can append more
  // declarations such as "; border:..." before closing it. The geometry matches what make() sets.
  return QStringLiteral(
             "<div id=\"o1\" style=\"position:absolute; overflow:hidden; left:10px; top:20px; "
             "width:%1px; height:%2px; z-index:0")
      .arg(w)
      .arg(h);
}

// Each test gets a new site whose first page has id p1 and a second page with id p12 named
// "second". Published links to them come out as index.html and second.html.
class ObjectHtmlTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    site_.NewSite();
    page_ = site_.GetPageAt(0);
    page_->SetId(QStringLiteral("p1"));
    // The second page exists so that a link to p12 is a whole-id match that a link to p1 must not
    // capture.
    auto second = site_.NewPage();
    second->SetId(QStringLiteral("p12"));
    second->SetName(QStringLiteral("second"));
    site_.AddPage(std::move(second));
    CurrentSite = &site_;
  }
  // Every component gets id o1 at 10,20 sized 200x100 with z-order 0, matching box(). attrs are
  // written straight onto the attribute node, so keys are stored exactly as the case spells them.
  // The returned unique_ptr owns the component.
  std::unique_ptr<TXMLWebComponent> make(int kind, const Attrs& attrs, const QString& exportHtml = {}) {
    auto c = page_->NewComponent(kind);
    c->SetId(QStringLiteral("o1"));
    c->SetZOrder(0);
    c->SetLeft(10);
    c->SetTop(20);
    c->SetWidth(200);
    c->SetHeight(100);
    for (const auto& a : attrs) c->GetAttrNode().setAttribute(a.first, a.second);
    if (!exportHtml.isEmpty()) c->SetExportHtml(exportHtml);
    return c;
  }
  TXMLWebSite site_;
  TXMLWebPage* page_ = nullptr;
};

TEST_F(ObjectHtmlTest, PublishedFragmentPerKind) {
  // The cases use CRLF line ends. A bordered box is written twice: a full-size one for IE and one
  // shrunk by twice the border width for other browsers, for example 200-2*3 = 194 by 100-2*3 = 94
  // for a 3px double border, or 198x98 for 1px. A bordered picture shrinks its img in the same
  // way, to 196x96 for 2px.
  const QString CRLF = QStringLiteral("\r\n");
  const QList<ObjectCase> cases = {
      {"text without border", ckText, {}, "<p>Hi</p>", box() + "\">" + CRLF + "<p>Hi</p></div>" + CRLF},
      {"text with double border: outer and inner size", ckText,
       {{"borderstyle", "2"}, {"borderwidth", "3"}, {"bordercolor", "#FF0000"}}, "<p>Hi</p>",
       "<!--[if IE]>" + box() + "; border:#FF0000 3px double\"><![endif]-->" + CRLF + "<!--[if !IE]>-->" +
           box(194, 94) + "; border:#FF0000 3px double\"><!--<![endif]-->" + CRLF + CRLF + "<p>Hi</p></div>" + CRLF},
      {"table with background", ckTable, {{"bgcolor", "#00FF00"}}, "<table></table>",
       box() + "; background-color:#00FF00\">" + CRLF + "<table></table></div>" + CRLF},
      // Lines the page let the reader scroll to: the box scrolls, with or
      // without a border; other kinds never do.
      {"text that scrolls", ckText, {{"scrolls", "1"}}, "<p>Hi</p>",
       QString(box()).replace("overflow:hidden", "overflow:auto") + "\">" + CRLF + "<p>Hi</p></div>" + CRLF},
      {"bordered table that scrolls", ckTable,
       {{"scrolls", "1"}, {"borderstyle", "1"}, {"borderwidth", "1"}, {"bordercolor", "#000000"}}, "<table></table>",
       "<!--[if IE]>" + QString(box()).replace("overflow:hidden", "overflow:auto") +
           "; border:#000000 1px solid\"><![endif]-->" + CRLF + "<!--[if !IE]>-->" +
           QString(box(198, 98)).replace("overflow:hidden", "overflow:auto") +
           "; border:#000000 1px solid\"><!--<![endif]-->" + CRLF + CRLF + "<table></table></div>" + CRLF},
      {"a picture never scrolls", ckImage, {{"scrolls", "1"}, {"src", "/nowhere/a.png"}}, "",
       box() + "\"><img src=\"\" alt=\"\" title=\"\" border=0 width=200 height=100></div>" + CRLF},
      {"text published as a picture, alt escaped", ckText,
       {{"savetopic", "1"}, {"exportfilename", "images/text1.gif"}, {"alt", "x<y"}}, "<p>ignored</p>",
       box() + "\">" + CRLF + "<img border=0 src=\"images/text1.gif\" alt=\"x&lt;y\" title=\"x&lt;y\"></div>" + CRLF},
      {"text with code before and after", ckText, {{"codebefore", "<!--b-->"}, {"codeafter", "<!--a-->"}}, "x",
       "<!--b-->" + box() + "\">" + CRLF + "x</div>" + CRLF + "<!--a-->"},
      {"image: size texts as stored, name made a URL, alt escaped", ckImage,
       {{"exportfilename", "images/a b#1.png"}, {"alt", "A \"B\""}, {"bgcolor", "#00FF00"}},
       {},
       box() + "; background-color:#00FF00\"><img src=\"images/a%20b%231.png\" alt=\"A &quot;B&quot;\" "
               "title=\"A &quot;B&quot;\" border=0 width=200 height=100></div>" + CRLF},
      {"image with border and link", ckImage,
       {{"exportfilename", "images/a.png"}, {"borderstyle", "1"}, {"borderwidth", "2"}, {"bordercolor", "#000000"},
        {"linkurl", "http://x.org/?a=1&b=2"}, {"linktitle", "t\"t"}, {"linktype", "_blank"}, {"linkstyle", "big"}},
       {},
       box() + "\"><a href=\"http://x.org/?a=1&amp;b=2\" title=\"t&quot;t\" target=\"_blank\" class=\"big\">"
               "<img src=\"images/a.png\" alt=\"\" title=\"\" border=0 width=196 height=96 "
               "style=\"border:#000000 2px solid\"></a></div>" + CRLF},
      {"image thumbnail links the full picture", ckImage,
       {{"exportfilename", "images/t.png"}, {"thumbnail", "1"}, {"thumbexport", "images/full.png"}}, {},
       box() + "\"><a href=\"images/full.png\" target=\"_blank\"><img src=\"images/t.png\" alt=\"\" title=\"\" "
               "border=0 width=200 height=100></a></div>" + CRLF},
      {"image linked to a page and bookmark", ckImage,
       {{"exportfilename", "images/a.png"}, {"linkurl", "page://p12#sec"}}, {},
       box() + "\"><a href=\"second.html#sec\"><img src=\"images/a.png\" alt=\"\" title=\"\" border=0 width=200 "
               "height=100></a></div>" + CRLF},
      {"image linked to a deleted page", ckImage, {{"exportfilename", "images/a.png"}, {"linkurl", "page://p9"}}, {},
       box() + "\"><a href=\"#\"><img src=\"images/a.png\" alt=\"\" title=\"\" border=0 width=200 height=100></a></div>" +
           CRLF},
      {"drawn shape", ckShape, {{"fillstyle", "1"}, {"exportfilename", "images/shape1.png"}}, {},
       box() + "\"><img border=0 width=\"100%\" height=\"100%\" alt=\"\" src=\"images/shape1.png\"></div>" + CRLF},
      {"ellipse linked to a download", ckEllipse,
       {{"exportfilename", "images/e.gif"}, {"linkurl", "download:///tmp/x.zip"}, {"dlfilename", "files/x.zip"}}, {},
       box() + "\"><a href=\"files/x.zip\"><img border=0 width=\"100%\" height=\"100%\" alt=\"\" "
               "src=\"images/e.gif\"></a></div>" + CRLF},
      {"tiled picture fill", ckShape,
       {{"fillstyle", "-1"}, {"fillmode", "0"}, {"fillimage", "/x/f.png"}, {"exportfilename", "images/f.png"}}, {},
       box() + "; background-image:url('images/f.png')\"></div>" + CRLF},
      {"tiled picture fill with border", ckShape,
       {{"fillstyle", "-1"}, {"fillmode", "0"}, {"fillimage", "/x/f.png"}, {"exportfilename", "images/f.png"},
        {"borderstyle", "1"}, {"borderwidth", "1"}, {"bordercolor", "#111111"}},
       {},
       box() + "\"><table width=100% height=100% style=\"border:#111111 1px solid; "
               "background-image:url('images/f.png')\"><tr><td></td></tr></table></div>" + CRLF},
      {"stretched picture fill", ckShape,
       {{"fillstyle", "-1"}, {"fillmode", "1"}, {"fillimage", "/x/f.png"}, {"exportfilename", "images/f.png"}}, {},
       box() + "\"><img src=\"images/f.png\" alt=\"\" border=0 width=\"100%\" height=\"100%\"></div>" + CRLF},
      {"picture fill of an unknown mode is an empty box", ckShape,
       {{"fillstyle", "-1"}, {"fillmode", "7"}, {"fillimage", "/x/f.png"}}, {}, box() + "\"></div>" + CRLF},
      {"marquee", ckMarquee, {{"behavior", "scroll"}, {"loop", "3"}}, "<p>m</p>",
       box() + "\">" + CRLF + "<marquee width=\"200\" height=\"100\" behavior=\"scroll\" loop=\"3\">" + CRLF +
           "<p>m</p></marquee>" + CRLF + "</div>" + CRLF},
      {"rule with noshade false", ckHr, {{"hrsize", "2"}, {"noshade", "false"}}, {},
       box() + "\">" + CRLF + "<hr size=2 width=200>" + CRLF + "</div>" + CRLF},
      {"rule with noshade true and colour", ckHr, {{"hrsize", "2"}, {"noshade", "true"}, {"hrcolor", "#123456"}}, {},
       box() + "\">" + CRLF + "<hr size=2 width=200 NOSHADE=\"true\" color=\"#123456\">" + CRLF + "</div>" + CRLF},
      {"picture rule", ckHr, {{"usimage", "1"}, {"exportfilename", "images/hr.gif"}}, {},
       box() + "\">" + CRLF + "<img border=0 alt=\"hr\" src=\"images/hr.gif\">" + CRLF + "</div>" + CRLF},
      {"HTML code stays as written", ckHtml, {{"script", "<b>raw & code</b>"}}, {},
       box() + "\">" + CRLF + "<b>raw & code</b></div>" + CRLF},
      {"free-standing HTML code", ckHtml, {{"script", "<b>x</b>"}, {"notlimitsize", "1"}}, {}, CRLF + "<b>x</b>"},
      {"bookmark, name escaped", ckBookmark, {{"bookname", "a\"b"}}, {},
       "<div id=\"o1\" style=\"position:absolute; left:10px; top:20px; z-index:0\">" + CRLF +
           "<a name=\"a&quot;b\">&nbsp;</a>" + CRLF + "</div>" + CRLF},
      {"art text", ckArtText, {{"text", "Hi & bye"}, {"exportfilename", "images/art.gif"}}, {},
       box() + "\"><img border=0 alt=\"Hi &amp; bye\" src=\"images/art.gif\"></div>" + CRLF},
      {"publishing file writes nothing, code included", ckPublishFile, {{"codebefore", "x"}, {"codeafter", "y"}}, {}, ""},
      {"kind 0 writes nothing", 0, {{"codebefore", "x"}}, {}, ""},
      {"form start tag", ckForm,
       {{"formtype", "1"}, {"formname", "f\"1"}, {"method", "post"}, {"action", "/cgi?a&b"}}, {},
       "<form name=\"f&quot;1\" method=\"post\" action=\"/cgi?a&amp;b\" style=\"margin:0px\">"},
  };
  // Each case builds a fresh component, and SCOPED_TRACE names the case in any failure message.
  for (const ObjectCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto c = make(tc.kind, tc.attrs, tc.exportHtml);
    // Passing true selects publishing output. Comparing std::string makes gtest print both
    // fragments in full when they differ.
    EXPECT_EQ(ComponentToHtml(c.get(), true).toStdString(), tc.expected.toStdString());
  }
}

// In preview (publishing false), an existing file is referenced by its percent-encoded file URL,
// so "a b.png" becomes ".../a%20b.png". A missing file keeps its plain path, and a download link
// points at the local file's URL.
TEST_F(ObjectHtmlTest, PreviewUsesFileUrlsOfExistingFiles) {
  const QString dir = makeTempDir(QStringLiteral("prev"));
  makePicture(dir + "a b.png", 4, 4, Qt::red);
  const QString url = QString::fromLatin1(QUrl::fromLocalFile(dir + "a b.png").toEncoded());
  auto c = make(ckImage, {{"previewfile", dir + "a b.png"}, {"exportfilename", "images/x.png"}});
  EXPECT_TRUE(ComponentToHtml(c.get(), false).contains("src=\"" + url + "\""));
  EXPECT_TRUE(url.startsWith("file:///") && url.contains("a%20b.png"));
  // A missing file keeps its plain path.
  auto m = make(ckImage, {{"previewfile", dir + "gone.png"}});
  EXPECT_TRUE(ComponentToHtml(m.get(), false).contains("src=\"" + dir + "gone.png\""));
  // Download links in preview point at the local file.
  writeFile(dir + "m.pdf", "x");
  auto d = make(ckShape, {{"fillstyle", "1"}, {"linkurl", "download://" + dir + "m.pdf"}});
  EXPECT_TRUE(ComponentToHtml(d.get(), false)
                  .contains("href=\"" + QString::fromLatin1(QUrl::fromLocalFile(dir + "m.pdf").toEncoded()) + "\""));
}

// 12 is outside the border styles the cases use, and such a value is written as solid.
TEST_F(ObjectHtmlTest, BorderStyleOutsideTheTableIsSolid) {
  auto c = make(ckText, {{"borderstyle", "12"}, {"borderwidth", "1"}, {"bordercolor", "#000000"}}, "x");
  EXPECT_TRUE(ComponentToHtml(c.get(), true).contains("border:#000000 1px solid\""));
}

// One rewriting case: publishing selects publish or preview output, and expected is the whole
// rewritten HTML.
struct RewriteCase {
  const char* name;
  bool publishing;
  QString html;
  QString expected;
};

TEST_F(ObjectHtmlTest, LinksInsideTextHtml) {
  const QString dir = makeTempDir(QStringLiteral("rw"));
  makePicture(dir + "p.png", 2, 2, Qt::red);
  writeFile(dir + "d.pdf", "x");
  const QString pic = QString::fromLatin1(QUrl::fromLocalFile(dir + "p.png").toEncoded());
  const QString dl = QString::fromLatin1(QUrl::fromLocalFile(dir + "d.pdf").toEncoded());
  const QList<RewriteCase> cases = {
      {"whole id only: p1 never rewrites p12", true, "<a href=\"page://p12\">a</a><a href=\"page://p1\">b</a>",
       "<a href=\"second.html\">a</a><a href=\"index.html\">b</a>"},
      {"id without regard to case, bookmark kept", true, "<a href=\"page://P1#b\">",
       "<a href=\"index.html#b\">"},
      {"every link to a gone page", true, "<a href=\"page://p99\">x</a><a href=\"page://p99#q\">y</a>",
       "<a href=\"#\">x</a><a href=\"#\">y</a>"},
      {"gone page whose id starts like another gone one", true,
       "<a href=\"page://p98\">x</a><a href=\"page://p987\">y</a>", "<a href=\"#\">x</a><a href=\"#\">y</a>"},
      {"a gone page's address also where it is not quoted", true,
       "<a href=\"page://p99\">page://P99</a> page://p99x", "<a href=\"#\">#</a> page://p99x"},
      {"unclosed quote stops the rewriting", true, "<a href=\"page://p99", "<a href=\"page://p99"},
      {"every download occurrence", true,
       "<a href=\"download://" + dir + "d.pdf\">1</a><a href=\"download://" + dir + "d.pdf\">2</a>",
       "<a href=\"files/d.pdf\">1</a><a href=\"files/d.pdf\">2</a>"},
      // A longer name is no picture of the list: it would name a path of
      // this computer on the web, so it names nothing.
      {"every picture occurrence, a longer name untouched", true,
       "<img src=\"images:///" + dir + "p.png\"><img src=\"images:///" + dir + "p.png\"><img src=\"images:///" +
           dir + "p.png2\">",
       "<img src=\"images/p.png\"><img src=\"images/p.png\"><img src=\"about:blank\">"},
      {"preview pictures and downloads as file URLs", false,
       "<img src=\"images:///" + dir + "p.png\"><img src='images:///" + dir + "p.png'><a href=\"download://" + dir +
           "d.pdf\">",
       "<img src=\"" + pic + "\"><img src='" + pic + "'><a href=\"" + dl + "\">"},
  };
  for (const RewriteCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Every case uses the same component, with one download and one picture in its lists, so only
    // the HTML and the publishing flag vary.
    auto c = make(ckText, {{"dlcount", "1"}, {"dlsrc0", dir + "d.pdf"}, {"dllink0", "files/d.pdf"},
                           {"imgcount", "1"}, {"imgsource0", dir + "p.png"}, {"imgsrc0", "images/p.png"}});
    // The writer is built per case because publishing decides whether list entries become
    // published names or local file URLs.
    ComponentWriter w(c.get(), tc.publishing);
    EXPECT_EQ(w.RewriteTextLinks(tc.html).toStdString(), tc.expected.toStdString());
  }
}

// Browsers show no metafiles: a text box's metafile previews as the PNG it draws.
TEST_F(ObjectHtmlTest, TextBoxMetafilesPreviewAsThePngTheyDraw) {
  // The drawing is a filled rectangle in a WMF built in memory. The test expects a 96x96 PNG that
  // is dark at x 20 and transparent at x 70.
  const QString dir = makeTempDir(QStringLiteral("mf"));
  ASSERT_TRUE(writeFile(dir + "d.wmf", WmfBuilder().solidBrush(0, 0).rectangle(0, 0, 500, 1000).bytes()));
  auto c = make(ckText, {{"imgcount", "1"}, {"imgsource0", dir + "d.wmf"}}, "x");
  ComponentWriter w(c.get(), false);
  const QString out = w.RewriteTextLinks("<img src=\"images:///" + dir + "d.wmf\">");
  // Anchored at both ends, so the output must be exactly one img tag whose src is a file: URL and
  // nothing else.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^<img src=\"(file:[^\"]+)\">$")).match(out);
  ASSERT_TRUE(m.hasMatch()) << out.toStdString();
  // Converting back to a local path lets the test open the PNG that was written.
  const QString file = QUrl(m.captured(1)).toLocalFile();
  EXPECT_TRUE(file.endsWith(QStringLiteral(".png"))) << file.toStdString();
  const QImage png(file);
  ASSERT_EQ(png.size(), QSize(96, 96));
  EXPECT_LT(qGray(png.pixel(20, 48)), 60);
  EXPECT_EQ(qAlpha(png.pixel(70, 48)), 0);
}

// Nor does the design view: there a text box's metafile shows as the PNG it
// draws too, found under the name the document wrote (escaped); other
// pictures and missing files keep their addresses.
TEST_F(ObjectHtmlTest, TextBoxMetafilesShowInTheDesignViewAsThePngTheyDraw) {
  // The "&" in the folder name makes the document's escaped "&amp;" differ from the real path, so
  // the metafile is found only if the name is unescaped before lookup.
  const QString dir = makeTempDir(QStringLiteral("mf")) + "a&b/";
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(writeFile(dir + "d.wmf", WmfBuilder().solidBrush(0, 0).rectangle(0, 0, 500, 1000).bytes()));
  // The PNG's content is never decoded, since only metafiles are converted; its tag must come out
  // unchanged.
  ASSERT_TRUE(writeFile(dir + "p.png", "not read"));
  QString escaped = dir;
  escaped.replace("&", "&amp;");
  const QString png = "<IMG src=\"file:///" + escaped + "p.png\">";
  const QString missing = "<IMG src=\"file:///" + escaped + "gone.wmf\">";
  // Text, table and marquee kinds share this handling, so each must convert the metafile the same
  // way.
  for (const int kind : {int(ckText), int(ckTable), int(ckMarquee)}) {
    SCOPED_TRACE(kind);
    auto c = make(kind, {});
    // The width=5 attribute before src and the text around the tag must survive, so only the src
    // value is replaced.
    c->SetHtmlCode("a<IMG width=5 src=\"file:///" + escaped + "d.wmf\">b" + png + missing);
    const QString out = ComponentToDesignHtml(c.get());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("a<IMG width=5 src=\"(file:[^\"]+)\">b")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const QString file = QUrl(m.captured(1)).toLocalFile();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".png"))) << file.toStdString();
    const QImage drawn(file);
    ASSERT_EQ(drawn.size(), QSize(96, 96));
    EXPECT_LT(qGray(drawn.pixel(20, 48)), 60);
    // The PNG and the missing metafile stay exactly as written, escaped names included.
    EXPECT_TRUE(out.contains(png + missing)) << out.toStdString();
  }
}

TEST_F(ObjectHtmlTest, DesignViewHtml) {
  // Icons of the design view are referenced as file URLs under ComponentFolder.
  const QString icons = QString::fromLatin1(QUrl::fromLocalFile(ComponentFolder).toEncoded());
  const QList<ObjectCase> cases = {
      {"shape fill 0 is empty", ckShape, {{"fillstyle", "0"}}, {}, ""},
      {"drawn shape shows its picture", ckShape, {{"fillstyle", "2"}, {"previewfile", "/p/s.png"}}, {},
       "<img border=0 src=\"file:///p/s.png\">"},
      {"tiled fill in the table template", ckShape, {{"fillstyle", "-1"}, {"fillimage", "/p/f.png"}}, {},
       "<table border=0 cellspacing=0 cellpadding=0 width=100% height=100%><tr><TD background=\"file:///p/f.png\">"
       "&nbsp;</TD></tr></table>"},
      {"HTML code shows its id", ckHtml, {}, {},
       "<table border=0 cellspacing=0 cellpadding=0 width=100% height=100%><tr><TD align=center valign=center "
       "style=\"border:1px solid #c0c0c0\">o1</td></tr></table>"},
      {"hidden field icon", ckForm, {{"formtype", "8"}}, {}, "<img src=\"" + icons + "hidden.gif\">"},
      {"media of kind 5 shows the html icon and the file name", ckEmbed, {{"embedtype", "5"}, {"src", "C:\\m\\song.mp3"}}, {},
       "<table border=0 cellspacing=0 cellpadding=0 width=100% height=100%><tr><TD align=center valign=center "
       "bgcolor=\"#f7f7f7\" style=\"border:1px solid #c0c0c0\"><img src=\"" + icons + "html.gif\"> song.mp3</td>"
       "</tr></table>"},
      {"media of kind 0 has an empty icon", ckEmbed, {{"embedtype", "0"}, {"src", "/m/a.wav"}}, {},
       "<table border=0 cellspacing=0 cellpadding=0 width=100% height=100%><tr><TD align=center valign=center "
       "bgcolor=\"#f7f7f7\" style=\"border:1px solid #c0c0c0\"><img src=\"\"> a.wav</td></tr></table>"},
      {"inline frame placeholder", ckIFrame, {}, {},
       "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=0 WIDTH=100% Height=100%><TR><TD height=25 align=center>o1"
       "</TD></TR></TD></TR></TABLE>"},
      {"rule", ckHr, {{"hrsize", "3"}, {"noshade", "1"}}, {}, "<hr size=3 NOSHADE=\"1\">"},
      {"picture", ckImage, {{"previewfile", "/p/a b.png"}}, {},
       "<img width=100% height=100% border=0 src=\"file:///p/a%20b.png\">"},
      {"check box", ckForm, {{"formtype", "5"}, {"checked", "1"}}, {}, "<input type=\"checkbox\" checked>"},
      {"scroller across: pictures side by side", ckJavaScript,
       {{"jspaser", "5"}, {"direction", "3"}, {"files", "/p/a.png,\"/p/b,c.png\""}}, {},
       "<table border=0 cellspacing=0 cellpadding=0 width=100% height=100%><tr><TD valign=\"middle\" "
       "align=\"center\"><img border=\"0\" src=\"file:///p/a.png\" hspace=\"5\"><img border=\"0\" "
       "src=\"file:///p/b,c.png\" hspace=\"5\"></td></tr></table>"},
      {"scroller up: one picture a line", ckJavaScript, {{"jspaser", "5"}, {"direction", "0"}, {"files", "/p/a.png"}},
       {},
       "<table border=0 cellspacing=0 cellpadding=0 width=100% height=100%><tr><TD valign=\"middle\" "
       "align=\"center\"><img border=\"0\" src=\"file:///p/a.png\" vspace=\"5\"><br>\r\n</td></tr></table>"},
      {"scroller without pictures", ckJavaScript, {{"jspaser", "5"}, {"files", ""}}, {}, ""},
  };
  // Each case compares the whole design-view HTML of a fresh component.
  for (const ObjectCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto c = make(tc.kind, tc.attrs, tc.exportHtml);
    EXPECT_EQ(ComponentToDesignHtml(c.get()).toStdString(), tc.expected.toStdString());
  }
  // A text component with no special case shows its stored HTML code unchanged in the design view.
  auto t = make(ckText, {});
  t->SetHtmlCode(QStringLiteral("<font style=\"font-size:12px\">x</font>"));
  EXPECT_EQ(ComponentToDesignHtml(t.get()), QStringLiteral("<font style=\"font-size:12px\">x</font>"));
}

// Text boxes stored with "&nbsp;" at the ends of their runs (the form older
// versions wrote) are shown and published with a plain space where the
// browser keeps one, so that their lines wrap; a blank the browser would
// drop stays fixed, and what the writer makes now comes out as it is.
TEST_F(ObjectHtmlTest, StoredBlanksAtRunEndsBecomePlacesWhereLinesBreak) {
  const struct {
    const char* what;
    QString stored, shown;
  } cases[] = {
      {"links parted by commas",
       "<div><a href=\"page://p1\">one</a>,&nbsp;<a href=\"x\">two</a>,&nbsp;<a href=\"y\">three</a></div>",
       "<div><a href=\"page://p1\">one</a>, <a href=\"x\">two</a>, <a href=\"y\">three</a></div>"},
      {"a bold word between blanks", "<div>x&nbsp;<font class=\"ws14\"><B>y</B></font>&nbsp;z</div>",
       "<div>x <font class=\"ws14\"><B>y</B></font> z</div>"},
      {"before a picture and after an entity", "<div>&amp;&nbsp;<IMG src=\"a.png\">&nbsp;&#233;</div>",
       "<div>&amp; <IMG src=\"a.png\"> &#233;</div>"},
      {"at a line's start and end, after a break", "<div>&nbsp;x&nbsp;<br>\r\n&nbsp;y&nbsp;</div>",
       "<div>&nbsp;x&nbsp;<br>\r\n&nbsp;y&nbsp;</div>"},
      {"next to other blanks", "<div>a&nbsp; b &nbsp;c&nbsp;&nbsp;d</div>", "<div>a&nbsp; b &nbsp;c&nbsp;&nbsp;d</div>"},
      {"a list item and a cell", "<li>&nbsp;x</li><td>y&nbsp;</td>", "<li>&nbsp;x</li><td>y&nbsp;</td>"},
      {"a bracket of raw code", "a>&nbsp;b<", "a> b<"},
  };
  // Each case is checked three ways: through WithBreakableBlanks directly, in the design view, and
  // in the published page.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(WithBreakableBlanks(k.stored).toStdString(), k.shown.toStdString());
    auto c = make(ckText, {}, k.stored);
    // The stored form is set both as export HTML and as HTML code, so the design view and
    // publishing each see it.
    c->SetHtmlCode(k.stored);
    EXPECT_TRUE(ComponentToDesignHtml(c.get()).contains(k.shown)) << ComponentToDesignHtml(c.get()).toStdString();
    const QString published = ComponentToHtml(c.get(), true);
    QString expected = k.shown;
    expected.replace("page://p1", "index.html");
    EXPECT_TRUE(published.contains(expected)) << published.toStdString();
  }
}

}  // namespace
}  // namespace tavolin::test
