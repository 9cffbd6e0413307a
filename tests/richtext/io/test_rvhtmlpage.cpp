// The text-box HTML in a real page: it passes tidy without nesting errors and
// Qt WebEngine shows every run in its style's weight, slant, size and colour.
#include "common/TestWaits.h"
#include "richtext/document/CRVData.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/style/RVStyle.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

using namespace tavolin;

namespace {

struct RunStyle {
  const char* text;  // a word found only in this run
  int style;
};

// Styles 1..5 differ from style 0 in weight, slant, size, colour, face and background.
struct PageDoc {
  TRVStyle style;
  TCustomRVData doc;
  // Builds seven text styles (index 6 is the jump style for links), two paragraph styles and two
  // lists of two levels each, then adds one run per test word. The runs table relies on these
  // indexes.
  PageDoc() {
    TFontInfos& t = style.TextStyles();
    // Cleared first so the seven Add calls get indexes 0 to 6.
    t.Clear();
    t.Add();  // 0: Arial 10, window text
    TFontInfo* s1 = t.Add();
    s1->Size = 14;
    s1->Style = fsBold;
    s1->Color = clRed;
    TFontInfo* s2 = t.Add();
    s2->FontName = "Times New Roman";
    s2->Size = 12;
    s2->Style = fsItalic;
    s2->Color = clBlue;
    TFontInfo* s3 = t.Add();
    s3->FontName = "Courier New";
    s3->Size = 8;
    s3->Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    s3->Color = 0x008000;
    TFontInfo* s4 = t.Add();
    s4->Size = 20;
    s4->BackColor = clYellow;
    s4->Color = clWindowText;
    TFontInfo* s5 = t.Add();
    s5->Unicode = true;
    s5->Size = 9;
    s5->Color = 0x336699;
    TFontInfo* link = t.Add();
    link->Jump = true;
    link->Style = fsUnderline;
    link->Color = clBlue;
    TParaInfos& p = style.ParaStyles();
    p.Clear();
    p.Add();
    TParaInfo* c = p.Add();
    c->Alignment = rvaCenter;
    c->LeftIndent = 12;
    c->LineSpacing = 130;
    TRVListInfo* bullets = style.ListStyles().Add();
    bullets->Levels.Add();
    bullets->Levels.Add()->FormatString = "o";
    TRVListInfo* numbers = style.ListStyles().Add();
    numbers->Levels.Add()->ListType = rvlstDecimal;
    numbers->Levels[0]->FormatString = "%0:s.";
    numbers->Levels.Add()->ListType = rvlstUpperRoman;
    numbers->Levels[1]->FormatString = "%1:s.";
    doc.SetRVStyle(&style);
    doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);

    // A paragraph argument of -1 keeps the run in the current paragraph; 0 or 1 starts a new one
    // with that paragraph style.
    doc.AddTextW("alpha ", 0, 0);
    doc.AddTextW("bravo", 1, -1);
    doc.AddTextW(" and ", 0, -1);
    doc.AddTextW("charlie", 2, -1);
    doc.AddTextW("delta", 3, 1);
    // With new paragraphs switched off, "echo" joins "delta"'s paragraph even though it names a
    // paragraph style. The setting is restored at once so that later runs start paragraphs again.
    doc.SetNewParagraphOnAdd(false);
    doc.AddTextW("echo", 4, 1);
    doc.SetNewParagraphOnAdd(true);
    // The second argument picks list 0 (bullets) or list 1 (numbers) and the last picks the level.
    // So foxtrot is at bullet level 0, golf at bullet level 1, hotel at number level 1 and india
    // back at number level 0.
    doc.SetParaListMarker(-1, 0, false, 0, 1, 0);
    doc.AddTextW("foxtrot", 5, -1);
    doc.SetParaListMarker(-1, 0, false, 0, 1, 1);
    doc.AddTextW("golf", 1, -1);
    doc.SetParaListMarker(-1, 1, false, 0, 1, 1);  // another list, two levels at once
    doc.AddTextW("hotel", 2, -1);
    doc.SetParaListMarker(-1, 1, false, 0, 1, 0);
    doc.AddTextW("india", 0, -1);
    doc.AppendBreak();
    // One run holds an astral character and every HTML markup character. The WebEngine test needs
    // this text node to come back whole.
    doc.AddTextW(QString::fromUtf16(u"juliet \U0001F600 <&> \"q\""), 5, 0);
    // Style 6 is the jump style, so "kilo" goes out as a link through WriteHyperlink. It is not in
    // the runs table, so its style is never checked.
    doc.AddTextW("kilo", 6, -1);
    doc.GetItem(doc.ItemCount() - 1)->Tag.Str = "x";
    // A zero-length text item ends the document, so the writer also meets an empty run.
    doc.AddTextItem(QByteArray(), 0, 0);
  }
  QByteArray Html(int options) {
    TRVHTMLSaveParams params;
    params.Options = options;
    // The target carries raw ampersands and quotes, and the extras come already escaped. Both page
    // tests then see how these land in the written anchor.
    params.Events.WriteHyperlink = [](const TCustomRVData&, int, int, QByteArray& target, QByteArray& extras) {
      target = "page://index?a=1&b=\"2\"";
      extras = "title=\"t&amp;t\"";
    };
    QByteArray out;
    // EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns a
    // value. A failed save still returns whatever was written.
    EXPECT_TRUE(SaveHTMLBodyToStream(doc, out, params));
    return out;
  }
};

// Wraps a body fragment in a full page under the given doctype, with a UTF-8 meta. A style element
// is added only when css is non-empty.
QByteArray pageOf(const QByteArray& fragment, const QByteArray& doctype, const QByteArray& css = {}) {
  return doctype + "\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                   "<title>t</title>" +
         (css.isEmpty() ? QByteArray() : "<style type=\"text/css\">" + css + "</style>") + "</head><body>\n" +
         fragment + "</body></html>\n";
}

QByteArray defaultCss() {
  QFile f(test::dataPath("Component/default.css"));
  // Returns an empty sheet if the file cannot be opened. The export's class-based sizes then have
  // no rules behind them.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(RVHtmlPage, FragmentsPassTidyWithoutNestingErrors) {
  const QString tidy = QStandardPaths::findExecutable("tidy");
  ASSERT_FALSE(tidy.isEmpty()) << "tidy is not installed";
  PageDoc d;
  const QByteArray transitional =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">";
  // The export HTML is what pages carry. (The design-view HTML wraps the text
  // in an inline FONT element around block elements, as the design view
  // expects; browsers accept it, a validator does not.)
  for (const int options : {rvhtmlTextBoxExport, rvhtmlTextBoxExport | rvhtmlMarkersAsText}) {
    SCOPED_TRACE(options);
    const QString path = test::makeTempDir("tidy") + "page.html";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pageOf(d.Html(options), transitional));
    f.close();
    QProcess p;
    // -e makes tidy report errors and warnings without writing a cleaned page, and -q drops its
    // summary text.
    p.start(tidy, {"-e", "-q", path});
    ASSERT_TRUE(p.waitForFinished(tavolin::test::kReadyWaitMs));
    // Both streams are joined so that no report line is missed, whichever stream tidy uses.
    const QString report = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    for (const QString& line : report.split('\n', Qt::SkipEmptyParts)) {
      EXPECT_FALSE(line.contains("Error:")) << line.toStdString();
      for (const char* nesting : {"missing </", "discarding unexpected", "isn't allowed in", "inserting implicit",
                                  "replacing unexpected", "missing <li>", "unexpected </", "lacks value"})
        EXPECT_FALSE(line.contains(QLatin1String(nesting))) << line.toStdString();
    }
  }
}

TEST(RVHtmlPage, WebEngineShowsEachRunInItsStyle) {
  PageDoc d;
  const RunStyle runs[] = {{"alpha", 0}, {"bravo", 1},   {"charlie", 2}, {"delta", 3}, {"echo", 4},
                           {"foxtrot", 5}, {"golf", 1}, {"hotel", 2},   {"india", 0}, {"juliet", 5}};
  for (const int options : {rvhtmlTextBoxDesign, rvhtmlTextBoxExport}) {
    SCOPED_TRACE(options);
    QWebEnginePage page;
    bool loaded = false;
    QEventLoop loop;
    // Either loadFinished or the timeout ends the loop. On a timeout loaded stays false and the
    // ASSERT below stops this pass.
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
      loaded = ok;
      loop.quit();
    });
    QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
    page.setHtml(QString::fromUtf8(pageOf(d.Html(options), "<!DOCTYPE html>", defaultCss())),
                 QUrl("file:///nowhere/"));
    loop.exec();
    ASSERT_TRUE(loaded);

    QJsonArray found;
    QEventLoop js;
    page.runJavaScript(
        "(function(){var out=[];var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);"
        "var n;while((n=w.nextNode())){var t=n.nodeValue.trim();if(!t)continue;"
        "var s=getComputedStyle(n.parentElement);out.push({text:t,weight:s.fontWeight,style:s.fontStyle,"
        "size:s.fontSize,color:s.color});}return JSON.stringify(out);})()",
        [&](const QVariant& v) {
          found = QJsonDocument::fromJson(v.toString().toUtf8()).array();
          js.quit();
        });
    QTimer::singleShot(tavolin::test::kReadyWaitMs, &js, &QEventLoop::quit);
    js.exec();
    // Empty when the script gave no answer before the timeout.
    ASSERT_FALSE(found.isEmpty());

    for (const RunStyle& r : runs) {
      SCOPED_TRACE(r.text);
      QJsonObject hit;
      // Words are matched by prefix against trimmed text nodes, and the loop does not break, so
      // the last matching node wins.
      for (const QJsonValue& v : found)
        if (v.toObject()["text"].toString().startsWith(QLatin1String(r.text))) hit = v.toObject();
      ASSERT_FALSE(hit.isEmpty());
      const TFontInfo& s = *d.style.TextStyles()[r.style];
      EXPECT_EQ(hit["weight"].toString(), (s.Style & fsBold) ? "700" : "400");
      EXPECT_EQ(hit["style"].toString(), (s.Style & fsItalic) ? "italic" : "normal");
      // pixel sizes (design view) or point classes (export): the same size give or take rounding
      QString size = hit["size"].toString();
      ASSERT_TRUE(size.endsWith("px")) << size.toStdString();
      size.chop(2);
      // Points become CSS pixels at 4/3. For example, style 1's 14 points should compute to about
      // 18.67px, within 0.5.
      EXPECT_NEAR(size.toDouble(), s.Size * 4.0 / 3.0, 0.5);
      // clWindowText is compared as black. Every other colour goes through ColorToQRgb and is
      // formatted as Chromium reports computed colours, "rgb(r, g, b)".
      const QRgb c = ColorToQRgb(s.Color == clWindowText ? clBlack : s.Color);
      EXPECT_EQ(hit["color"].toString(), QString("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)));
    }
    // the astral character and the markup characters arrive as text
    bool julietWhole = false;
    // Exact equality: this fails if the juliet run was split across text nodes or its characters
    // were altered.
    for (const QJsonValue& v : found)
      if (v.toObject()["text"].toString() == QString::fromUtf16(u"juliet \U0001F600 <&> \"q\"")) julietWhole = true;
    EXPECT_TRUE(julietWhole);
  }
}
