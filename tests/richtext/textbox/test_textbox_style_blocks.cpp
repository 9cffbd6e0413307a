// HTML brought into a text box takes the rules of its own style blocks; a
// style sheet it links or imports is never read, even one lying beside it.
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

QString rgbOf(TColor c) {
  const quint32 bgr = quint32(ColorToRGB(c));
  const quint32 rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

// The font of the item holding text, as "face size [b] [i] #rrggbb [on #rrggbb]".
QString fontOf(TextBoxDocument& doc, const QString& text) {
  TCustomRVData& d = doc.Data();
  for (int i = 0; i < d.ItemCount(); ++i) {
    if (d.GetItemStyle(i) < 0 || doc.ItemText(i) != text) continue;
    const TFontInfo* f = doc.Style().TextStyles().At(d.GetItemStyle(i));
    QString out = QStringLiteral("%1 %2").arg(f->FontName).arg(f->Size);
    if (f->Style & fsBold) out += QStringLiteral(" b");
    if (f->Style & fsItalic) out += QStringLiteral(" i");
    out += QLatin1Char(' ') + rgbOf(f->Color);
    if (f->BackColor != clNone) out += QStringLiteral(" on ") + rgbOf(f->BackColor);
    return out;
  }
  return QStringLiteral("(missing)");
}

// Runs with the working folder set to dir, so that a relative address
// would find the sheet if anything read it.
class InFolder {
 public:
  explicit InFolder(const QString& dir) : was_(QDir::currentPath()) { QDir::setCurrent(dir); }
  ~InFolder() { QDir::setCurrent(was_); }

 private:
  QString was_;
};

}  // namespace

// The rules of a style block format the text; the same rules in a sheet
// the page links or imports, even beside it, do not.
TEST(TextBoxStyleBlocks, StyleBlocksAreReadLinkedSheetsAreNot) {
  const QString page = test::makeTempDir(QStringLiteral("page"));
  writeFile(page + QStringLiteral("site.css"), kSheet);
  const InFolder in(page);
  const struct {
    QString head;
    bool read;
  } cases[] = {
      {QStringLiteral("<style>") + QString::fromUtf8(kSheet) + QStringLiteral("</style>"), true},
      {QStringLiteral("<style type=\"text/css\"><!--\n") + QString::fromUtf8(kSheet) + QStringLiteral("--></style>"),
       true},
      {QStringLiteral("<link rel=stylesheet href=site.css>"), false},
      {QStringLiteral("<link rel=stylesheet href=\"%1site.css\">").arg(page), false},
      {QStringLiteral("<link rel=stylesheet href=\"file://%1site.css\">").arg(page), false},
      {QStringLiteral("<style>@import \"site.css\";</style>"), false},
      {QStringLiteral("<style>@import url(site.css);</style>"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head.toStdString());
    const QString html = c.head + QStringLiteral("<p class=lead>Lead</p><div class=note><em>Note</em></div>");
    TextBoxDocument doc;
    ASSERT_TRUE(doc.ImportHtml(html, TextBoxLinkCodec()));
    EXPECT_EQ(fontOf(doc, QStringLiteral("Lead")).toStdString(),
              c.read ? "Arial 14 b #ff0000" : "Arial 10 #000000");
    EXPECT_EQ(fontOf(doc, QStringLiteral("Note")).toStdString(),
              c.read ? "Courier New 10 i #0000ff" : "Arial 10 i #000000");
  }
}

// A page with a style block brought into a text box, saved, and opened
// again: its bold, sizes and colours stay (a code block's light text with
// its dark background among them), and the box is drawn the same before
// and after; the same page without its rules looks different.
TEST(TextBoxStyleBlocks, FormattingFromAStyleBlockSurvivesSavingAndReopening) {
  const QString dir = test::makeTempDir(QStringLiteral("flow"));
  const QString body = QStringLiteral(
      "<p class=\"lead\">Lead</p><div class=\"note\">plain <em>Note</em></div>"
      "<div class=\"highlight\"><pre>code</pre></div></body></html>");
  const QString html = QStringLiteral("<html><head><style>") + QString::fromUtf8(kSheet) +
                       QStringLiteral(".highlight{background:#272822;color:#f8f8f2}</style></head><body>") + body;

  TXMLWebSite site;
  site.NewSite();
  auto made = site.GetPageAt(0)->NewComponent(ckText);
  TXMLWebComponent* box = made.get();
  site.GetPageAt(0)->AddComponent(std::move(made));
  box->SetWidth(300);
  box->SetHeight(80);

  TextBoxDocument opened;
  ASSERT_TRUE(opened.ImportHtml(html, SiteTextBoxLinkCodec()));
  TextBoxStoredContent content;
  ASSERT_TRUE(opened.Save(SiteTextBoxLinkCodec(), false, content));
  box->SetRvf(content.rvf);
  box->SetHtmlCode(content.html);
  EXPECT_TRUE(content.html.contains(QStringLiteral("<B>Lead</B>"))) << content.html.toStdString();
  EXPECT_TRUE(content.html.contains(QStringLiteral("#272822"), Qt::CaseInsensitive)) << content.html.toStdString();
  const QString first = dir + QStringLiteral("first.gif");
  ASSERT_TRUE(SaveTextBoxAsImage(box, first));

  TextBoxDocument reopened;
  ASSERT_EQ(reopened.LoadForEditing(box->GetRvf()), TextBoxLoadResult::Loaded);
  EXPECT_EQ(fontOf(reopened, QStringLiteral("Lead")).toStdString(), "Arial 14 b #ff0000");
  EXPECT_EQ(fontOf(reopened, QStringLiteral("Note")).toStdString(), "Courier New 10 i #0000ff");
  EXPECT_EQ(fontOf(reopened, QStringLiteral("plain ")).toStdString(), "Arial 10 #000000");
  EXPECT_EQ(fontOf(reopened, QStringLiteral("code")).toStdString(), "Arial 10 #f8f8f2 on #272822");
  TextBoxStoredContent again;
  ASSERT_TRUE(reopened.Save(SiteTextBoxLinkCodec(), false, again));
  box->SetRvf(again.rvf);
  box->SetHtmlCode(again.html);
  const QString second = dir + QStringLiteral("second.gif");
  ASSERT_TRUE(SaveTextBoxAsImage(box, second));
  EXPECT_EQ(QImage(first), QImage(second));

  // The box kept only as its HTML (an older site file) reads the same.
  TextBoxDocument fromHtml;
  ASSERT_TRUE(fromHtml.ImportHtml(again.html, SiteTextBoxLinkCodec()));
  EXPECT_EQ(fontOf(fromHtml, QStringLiteral("code")).toStdString(), "Arial 10 #f8f8f2 on #272822");

  TextBoxDocument unstyled;
  ASSERT_TRUE(unstyled.ImportHtml(QStringLiteral("<html><body>") + body, SiteTextBoxLinkCodec()));
  TextBoxStoredContent plain;
  ASSERT_TRUE(unstyled.Save(SiteTextBoxLinkCodec(), false, plain));
  box->SetRvf(plain.rvf);
  const QString third = dir + QStringLiteral("plain.gif");
  ASSERT_TRUE(SaveTextBoxAsImage(box, third));
  EXPECT_NE(QImage(first), QImage(third));
}
