// A page read from a file into a text box takes the style sheets it links
// from beside it, under the rules of the files a site may read; HTML from
// anywhere else reads none, and nothing comes from the network.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "common/TestEnv.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

const QByteArray kSheet = "p.lead { font-weight: bold; font-size: 14pt; color: #ff0000 }\n"
                          ".note em { color: #0000ff; font-family: \"Courier New\", monospace }\n";

// The font of the item holding text, as "face size [b] [i] #rrggbb".
QString fontOf(TextBoxDocument& doc, const QString& text) {
  TCustomRVData& d = doc.Data();
  for (int i = 0; i < d.ItemCount(); ++i) {
    if (d.GetItemStyle(i) < 0 || doc.ItemText(i) != text) continue;
    const TFontInfo* f = doc.Style().TextStyles().At(d.GetItemStyle(i));
    const quint32 bgr = quint32(ColorToRGB(f->Color));
    const quint32 rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    QString out = QStringLiteral("%1 %2").arg(f->FontName).arg(f->Size);
    if (f->Style & fsBold) out += QStringLiteral(" b");
    if (f->Style & fsItalic) out += QStringLiteral(" i");
    return out + QStringLiteral(" #%1").arg(rgb, 6, 16, QLatin1Char('0'));
  }
  return QStringLiteral("(missing)");
}

}  // namespace

// What a link may name: a sheet inside the page's folder; not one outside
// it, of another host or scheme, through a link leading out, too large, for
// print or an alternate one.
TEST(TextBoxLinkedStyleSheets, OnlySheetsBesideThePageAreRead) {
  const QString page = test::makeTempDir(QStringLiteral("page"));
  const QString outside = test::makeTempDir(QStringLiteral("outside"));
  writeFile(page + QStringLiteral("site.css"), kSheet);
  writeFile(page + QStringLiteral("css/deep.css"), kSheet);
  writeFile(page + QStringLiteral("big.css"), kSheet + QByteArray(5 * 1024 * 1024, ' '));
  writeFile(outside + QStringLiteral("out.css"), kSheet);
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("out.css"), page + QStringLiteral("leads-out.css")));
  const QString outsideRelative = QStringLiteral("../") + QFileInfo(outside.chopped(1)).fileName() +
                                  QStringLiteral("/out.css");
  const struct {
    QString link;
    bool read;
  } cases[] = {
      {QStringLiteral("<link rel=stylesheet href=site.css>"), true},
      {QStringLiteral("<link rel=\"StyleSheet\" type=\"text/css\" href=\"site.css?v=2#top\">"), true},
      {QStringLiteral("<link href=\"css/deep.css\" rel=\"stylesheet\" media=\"screen, print\">"), true},
      {QStringLiteral("<link rel=stylesheet href=\"./site.css\">"), true},
      {QStringLiteral("<link rel=stylesheet href=\"%1\">").arg(outsideRelative), false},
      {QStringLiteral("<link rel=stylesheet href=\"%1out.css\">").arg(outside), false},
      {QStringLiteral("<link rel=stylesheet href=\"file://%1out.css\">").arg(outside), false},
      {QStringLiteral("<link rel=stylesheet href=\"http://127.0.0.1:9/site.css\">"), false},
      {QStringLiteral("<link rel=stylesheet href=\"//127.0.0.1/site.css\">"), false},
      {QStringLiteral("<link rel=stylesheet href=leads-out.css>"), false},
      {QStringLiteral("<link rel=stylesheet href=big.css>"), false},
      {QStringLiteral("<link rel=stylesheet href=site.css media=print>"), false},
      {QStringLiteral("<link rel=\"alternate stylesheet\" href=site.css>"), false},
      {QStringLiteral("<link rel=icon href=site.css>"), false},
      {QStringLiteral("<link rel=stylesheet href=missing.css>"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.toStdString());
    const QString html = c.link + QStringLiteral("<p class=lead>Lead</p><div class=note><em>Note</em></div>");
    const QString file = page + QStringLiteral("page.html");
    writeFile(file, html.toUtf8());
    TextBoxDocument doc;
    ASSERT_TRUE(doc.ImportHtml(html, TextBoxLinkCodec(), nullptr, file));
    EXPECT_EQ(fontOf(doc, QStringLiteral("Lead")).toStdString(),
              c.read ? "Arial 14 b #ff0000" : "Arial 10 #000000");
    EXPECT_EQ(fontOf(doc, QStringLiteral("Note")).toStdString(),
              c.read ? "Courier New 10 i #0000ff" : "Arial 10 i #000000");
    // The same HTML from the clipboard or a stored box reads no sheet.
    TextBoxDocument pasted;
    ASSERT_TRUE(pasted.ImportHtml(html, TextBoxLinkCodec()));
    EXPECT_EQ(fontOf(pasted, QStringLiteral("Lead")).toStdString(), "Arial 10 #000000");
  }
}

// A page with a linked sheet opened into a text box, saved, and opened
// again: its bold, sizes and colours stay, and the box is drawn the same
// before and after; a box of the page without its sheet looks different.
TEST(TextBoxLinkedStyleSheets, FormattingFromTheSheetSurvivesSavingAndReopening) {
  const QString dir = test::makeTempDir(QStringLiteral("flow"));
  writeFile(dir + QStringLiteral("site.css"), kSheet);
  const QString html = QStringLiteral(
      "<html><head><link rel=\"stylesheet\" href=\"site.css\"></head><body>"
      "<p class=\"lead\">Lead</p><div class=\"note\">plain <em>Note</em></div></body></html>");
  writeFile(dir + QStringLiteral("page.html"), html.toUtf8());

  TXMLWebSite site;
  site.NewSite();
  auto made = site.GetPageAt(0)->NewComponent(ckText);
  TXMLWebComponent* box = made.get();
  site.GetPageAt(0)->AddComponent(std::move(made));
  box->SetWidth(300);
  box->SetHeight(80);

  TextBoxDocument opened;
  ASSERT_TRUE(opened.ImportHtml(html, SiteTextBoxLinkCodec(), nullptr, dir + QStringLiteral("page.html")));
  TextBoxStoredContent content;
  ASSERT_TRUE(opened.Save(SiteTextBoxLinkCodec(), false, content));
  box->SetRvf(content.rvf);
  box->SetHtmlCode(content.html);
  EXPECT_TRUE(content.html.contains(QStringLiteral("<B>Lead</B>"))) << content.html.toStdString();
  const QString first = dir + QStringLiteral("first.gif");
  ASSERT_TRUE(SaveTextBoxAsImage(box, first));

  TextBoxDocument reopened;
  ASSERT_EQ(reopened.LoadForEditing(box->GetRvf()), TextBoxLoadResult::Loaded);
  EXPECT_EQ(fontOf(reopened, QStringLiteral("Lead")).toStdString(), "Arial 14 b #ff0000");
  EXPECT_EQ(fontOf(reopened, QStringLiteral("Note")).toStdString(), "Courier New 10 i #0000ff");
  EXPECT_EQ(fontOf(reopened, QStringLiteral("plain ")).toStdString(), "Arial 10 #000000");
  TextBoxStoredContent again;
  ASSERT_TRUE(reopened.Save(SiteTextBoxLinkCodec(), false, again));
  box->SetRvf(again.rvf);
  box->SetHtmlCode(again.html);
  const QString second = dir + QStringLiteral("second.gif");
  ASSERT_TRUE(SaveTextBoxAsImage(box, second));
  EXPECT_EQ(QImage(first), QImage(second));

  TextBoxDocument unstyled;
  ASSERT_TRUE(unstyled.ImportHtml(html, SiteTextBoxLinkCodec()));
  TextBoxStoredContent plain;
  ASSERT_TRUE(unstyled.Save(SiteTextBoxLinkCodec(), false, plain));
  box->SetRvf(plain.rvf);
  const QString third = dir + QStringLiteral("plain.gif");
  ASSERT_TRUE(SaveTextBoxAsImage(box, third));
  EXPECT_NE(QImage(first), QImage(third));
}
