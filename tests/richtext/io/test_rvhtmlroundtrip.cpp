// HTML read into a document and written back shows the same text in the same
// styles: both pages are rendered by Qt WebEngine and every word is compared
// with its weight, slant, size, colour and decorations.
#include "common/TestWaits.h"
#include "richtext/document/CRVData.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/style/RVStyle.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <memory>

using namespace tavolin;

namespace {

struct Rendered {
  QString text;        // innerText, blank runs and blank lines folded
  QJsonArray words;    // {w, weight, style, size, color, deco}
};

// Words with the computed style of their text node; decorations are not
// inherited but drawn through the descendants, so they are gathered upwards.
const char kWordsScript[] =
    "(function(){var out=[];var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);var n;"
    "while((n=w.nextNode())){var e=n.parentElement;var s=getComputedStyle(e);var d=[];"
    "for(var a=e;a&&a!==document.documentElement;a=a.parentElement){"
    "var l=getComputedStyle(a).textDecorationLine;if(l&&l!=='none')l.split(' ').forEach(function(x){"
    "if(d.indexOf(x)<0)d.push(x);});}d.sort();"
    "n.nodeValue.split(/[\\s\\u00a0]+/).forEach(function(t){if(!t)return;out.push({w:t,weight:s.fontWeight,"
    "style:s.fontStyle,size:s.fontSize,color:s.color,deco:d.join(' ')});});}"
    "return JSON.stringify({text:document.body.innerText,words:out});})()";

// One page renders every case in turn: a new page per render would start a
// new renderer each time.
Rendered render(QWebEnginePage& view, const QByteArray& page) {
  Rendered r;
  bool loaded = false;
  QEventLoop loop;
  QObject::connect(&view, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
    loaded = ok;
    loop.quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
  view.setHtml(QString::fromUtf8(page), QUrl("file:///nowhere/"));
  loop.exec();
  if (!loaded) return r;
  // The page outlives this call, so an answer that comes after the wait gave
  // up must find its own place to land.
  QEventLoop js;
  const auto answer = std::make_shared<QVariant>();
  QPointer<QEventLoop> waiting(&js);
  view.runJavaScript(QString::fromLatin1(kWordsScript), [answer, waiting](const QVariant& v) {
    *answer = v;
    if (waiting) waiting->quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &js, &QEventLoop::quit);
  js.exec();
  const QJsonObject o = QJsonDocument::fromJson(answer->toString().toUtf8()).object();
  QString t = o["text"].toString();
  t.replace(QChar(0xA0), QLatin1Char(' '));
  t.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
  t.replace(QRegularExpression(QStringLiteral(" *\\n[ \\n]*")), QStringLiteral("\n"));
  r.text = t.trimmed();
  r.words = o["words"].toArray();
  return r;
}

// Both pages share a head, so what differs is only what the document carries.
// The browser's own link colour (#0000EE) is not the importer's default link
// colour (blue), so links are given blue here as a page would.
QByteArray pageOf(const QByteArray& body, const QByteArray& extraCss = {}) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title><style>a{color:#0000FF}" +
         extraCss + "</style></head><body>" + body + "</body></html>\n";
}

QByteArray sharedCss() {
  QFile f(test::dataPath("Component/default.css"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double pixels(QString size) {
  size.chop(2);
  return size.toDouble();
}

struct RoundTripCase {
  const char* name;
  const char* body;
  const char* css = "";  // the original page's own style sheet
};

const RoundTripCase kCases[] = {
    {"fonts", "<p><font face=\"Courier New\">mono</font> <font face=\"Arial\">sans</font> plain</p>"},
    {"sizes",
     "<p><font size=\"1\">one</font> <font size=\"2\">two</font> <font size=\"5\">five</font> "
     "<font size=\"7\">seven</font> <span style=\"font-size:18pt\">pt18</span> "
     "<span style=\"font-size:24px\">px24</span> <small>small</small> <big>big</big></p>"},
    {"colours",
     "<p><font color=\"#FF0000\">red</font> <span style=\"color:#008000\">green</span> "
     "<font color=\"navy\">navy</font> <span style=\"color:rgb(255,128,0)\">orange</span> "
     "<font color=\"#ff0000\"><b>redbold</b></font> back</p>"},
    {"bold and italic",
     "<p><b>bold</b> <i>italic</i> <strong><em>both</em></strong> <u>under</u> <s>struck</s> "
     "<strike>strike</strike> <em>em</em> <span style=\"font-weight:bold\">cssbold</span> "
     "<span style=\"font-style:italic\">cssitalic</span> "
     "<span style=\"text-decoration:underline\">cssunder</span> <b><i><u>all</u></i></b> plain</p>"},
    {"lists",
     "<ul><li>one</li><li>two<ul><li>inner</li><li>inner2</li></ul></li><li>three</li></ul>"
     "<ol><li>first</li><li><b>second</b></li></ol><p>after</p>"},
    {"links",
     "<p>see <a href=\"http://example.com/a?b=1&amp;c=2\">the link</a> and "
     "<a href=\"page.html\"><b>bold link</b></a> after</p>"},
    {"line breaks", "<p>line1<br>line2<br><br>line4</p><p>para2</p><div>div3</div>text4"},
    // A bare "&" reads differently from a browser (it takes the rest of the
    // text as its name): the tokenizer tests cover it.
    {"entities",
     "<p>Tom &amp; Jerry &lt;tag&gt; &quot;q&quot; &copy; &#169; &#x263A; a&nbsp;b caf&eacute; "
     "&euro;5 &mdash; &hellip; end</p>"},
    // Headings come in as bold text of 10 points, whatever their level: a
    // page that gives them that size shows them as the text box does.
    {"headings and alignment",
     "<h1>Heading</h1><h2>Second</h2><p align=\"center\">centred</p><p align=\"right\">righted</p>",
     "h1,h2{font-size:10pt}"},
    {"inline styles",
     "<p><span style=\"font-family:'Courier New',monospace;font-size:1.5em\">em</span> "
     "<span style=\"font-size:75%;color:#0a0\">pct</span> <span style=\"font-size:x-large\">xl</span> "
     "<span style=\"font-weight:700;font-style:oblique;text-decoration:line-through\">heavy</span> "
     "<b><span style=\"font-weight:normal\">light</span></b> "
     "<span style=\"background-color:#ff0000\">bgonly</span> "
     "<font size=\"5\" style=\"color:rgb(0%,0%,50%)\">fontcss</font> end</p>"},
};

}  // namespace

TEST(RVHtmlRoundTrip, WebEngineShowsTheSameTextAndStylesAfterImportAndWrite) {
  QWebEnginePage view;
  for (const RoundTripCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TRVStyle style;
    style.TextStyles().Items(0)->Unicode = true;  // as in text boxes: every character of the page
    TCustomRVData doc;
    doc.SetRVStyle(&style);
    doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
    TRvHtmlImporter imp;
    imp.Encoding = rvhtmleUTF8;
    const QByteArray original = pageOf(c.body, c.css);
    imp.LoadHtml(doc, original);
    const Rendered before = render(view, original);
    ASSERT_FALSE(before.words.isEmpty());

    // The design-view HTML is self-contained (pixel sizes, inline colours);
    // the export HTML takes its sizes from the shared style sheet's classes.
    for (const int options : {rvhtmlTextBoxDesign, rvhtmlTextBoxExport}) {
      SCOPED_TRACE(options);
      TRVHTMLSaveParams params;
      params.Options = options;
      params.Events.WriteHyperlink = [&doc](const TCustomRVData&, int itemNo, int, QByteArray& target,
                                            QByteArray&) { target = doc.GetItem(itemNo)->Tag.Str; };
      QByteArray written;
      ASSERT_TRUE(SaveHTMLBodyToStream(doc, written, params));
      // The export's "tvld" class stands for text style 0: here the
      // importer's default face and size, as the browser's are.
      const Rendered after =
          render(view, pageOf(written, options == rvhtmlTextBoxExport
                                     ? sharedCss() + ".tvld{font-family:'Times New Roman';font-size:12pt}"
                                     : QByteArray()));
      EXPECT_EQ(after.text.toStdString(), before.text.toStdString()) << written.toStdString();
      ASSERT_EQ(after.words.size(), before.words.size()) << written.toStdString();
      for (int i = 0; i < before.words.size(); ++i) {
        const QJsonObject b = before.words[i].toObject();
        const QJsonObject a = after.words[i].toObject();
        SCOPED_TRACE(b["w"].toString().toStdString());
        EXPECT_EQ(a["w"].toString(), b["w"].toString());
        EXPECT_EQ(a["weight"].toString(), b["weight"].toString());
        EXPECT_EQ(a["style"].toString(), b["style"].toString());
        EXPECT_EQ(a["color"].toString(), b["color"].toString());
        EXPECT_EQ(a["deco"].toString(), b["deco"].toString());
        // sizes pass through whole points and the design view's whole pixels
        EXPECT_NEAR(pixels(a["size"].toString()), pixels(b["size"].toString()), 1.2)
            << a["size"].toString().toStdString() << " / " << b["size"].toString().toStdString() << "\n"
            << written.toStdString();
      }
    }
  }
}
