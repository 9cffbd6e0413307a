// Addresses holding "&" imported through the hidden browser reach the
// exported page as the page had them: the browser hands its markup over with
// every "&" of a value written "&amp;", and the text box reads it once.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/import/UnhurriedImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The addresses of the page's links as the browser holds them, in order.
QStringList linkAddresses(const QUrl& url) {
  QWebEngineView view;
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.resize(800, 600);
  view.show();
  bool loaded = false;
  // The flag is set whatever the load's outcome, since the bool is ignored; a failed load still
  // ends the wait, and the script then runs on whatever page the view holds.
  QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
  view.load(url);
  // Waits up to kEventWaitMs; EXPECT rather than ASSERT lets the helper go on and return a list,
  // which the caller's comparison then checks.
  EXPECT_TRUE(waitFor([&] { return loaded; }, kEventWaitMs));
  QString json;
  bool done = false;
  // getAttribute yields the value after the browser's HTML decoding and not the resolved href
  // property, so "&amp;" arrives as "&" and relative forms stay as written; the result comes back
  // asynchronously, hence the done flag.
  view.page()->runJavaScript(
      QStringLiteral("JSON.stringify(Array.from(document.querySelectorAll('a[href]'), a => a.getAttribute('href')))"),
      [&](const QVariant& v) {
        json = v.toString();
        done = true;
      });
  EXPECT_TRUE(waitFor([&] { return done; }, kEventWaitMs));
  QStringList out;
  // If the script never answered, json is empty, the parsed array is empty and the list comes back
  // empty.
  for (const QJsonValue& v : QJsonDocument::fromJson(json.toUtf8()).array()) out << v.toString();
  return out;
}

}  // namespace

TEST(PageImportAddresses, LinksHoldingAmpersandsAreExportedAsThePageHadThem) {
  ScopedEditorDialogs keepDialogs;
  EditorSiteFixture f("plain.wss");
  RegisterRichTextBoxServices();
  SetImportFailurePause(0);
  HtmlPageReader::SetLoadTimeout(kUnhurriedLoadMs);
  f.editor->NewSite();
  const QString dir = makeTempDir("amp");
  // "&amp;" and a bare "&", quoted and not, and "&copy=" which a browser
  // keeps as written inside an address.
  const QByteArray html =
      "<html><head><title>Links</title></head><body style=\"margin:0\">"
      "<div style=\"position:absolute;left:0;top:0;width:500px;font:13px Arial\">"
      "See <a href=\"http://example.com/s?q=alpha&amp;lang=en\">one</a>, "
      "<a href=\"http://example.com/s?q=beta&lang=de&copy=2\">two</a>, "
      "<a href=http://example.com/t?a=1&b=2>three</a> and "
      "<a href='mailto:x@example.com?subject=Tom%20&amp;%20Jerry&amp;body=&quot;hi&quot;'>four</a>.</div>"
      "</body></html>";
  QFile page(dir + "links.html");
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  // Comparing the byte count makes sure the whole markup reached the file before the browser reads
  // it.
  ASSERT_EQ(page.write(html), html.size());
  page.close();
  // The original page's decoded addresses are the baseline that the exported page must reproduce
  // exactly.
  const QStringList original = linkAddresses(QUrl::fromLocalFile(dir + "links.html"));
  // For example, "Tom%20&amp;%20Jerry" decodes to "Tom%20&%20Jerry" and "&quot;hi&quot;" to
  // "\"hi\"", while the unquoted third address stays unchanged.
  ASSERT_EQ(original, (QStringList{"http://example.com/s?q=alpha&lang=en", "http://example.com/s?q=beta&lang=de&copy=2",
                                   "http://example.com/t?a=1&b=2",
                                   "mailto:x@example.com?subject=Tom%20&%20Jerry&body=\"hi\""}));

  f.editor->ImportHtmlPage(dir + "links.html");
  TXMLWebPage* imported = CurrentSite->FindPageByName("links");
  ASSERT_NE(imported, nullptr);
  TXMLWebComponent* text = nullptr;
  // The loop keeps the last text component found, because it does not break.
  for (int i = 0; i < imported->GetComponentCount(); ++i)
    if (imported->GetComponent(i)->GetType() == ckText) text = imported->GetComponent(i);
  ASSERT_NE(text, nullptr);
  // Each "&" is escaped once in both written forms, never twice.
  for (const QString& written : {text->GetHtmlCode(), text->GetExportHtml()}) {
    SCOPED_TRACE(written.toStdString());
    EXPECT_FALSE(written.contains("&amp;amp;"));
    EXPECT_TRUE(written.contains("href=\"http://example.com/s?q=alpha&amp;lang=en\""));
    // The bare "&" before lang and copy in the source comes out as "&amp;", so each "&" is escaped
    // exactly once whatever its source form.
    EXPECT_TRUE(written.contains("href=\"http://example.com/s?q=beta&amp;lang=de&amp;copy=2\""));
  }

  QString why;
  // An empty path means the preview failed, and why then carries the reason shown by the
  // assertion.
  const QString preview = PreviewPages(CurrentSite, imported, false, f.editor->workingFolder(), &why);
  ASSERT_FALSE(preview.isEmpty()) << why.toStdString();
  QFile exported(preview);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  const QString exportedHtml = QString::fromUtf8(exported.readAll());
  // A count of exactly one shows the link was neither dropped nor written twice.
  EXPECT_EQ(exportedHtml.count("href=\"http://example.com/s?q=alpha&amp;lang=en\""), 1) << exportedHtml.toStdString();
  EXPECT_FALSE(exportedHtml.contains("&amp;amp;")) << exportedHtml.toStdString();
  // Reloading the exported page must decode back to the same four addresses the original page
  // gave.
  EXPECT_EQ(linkAddresses(QUrl::fromLocalFile(preview)), original);
}
