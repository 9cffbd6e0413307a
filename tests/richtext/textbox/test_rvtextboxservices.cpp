// The engine's text-box services: HTML imported into a text object through
// the model's interface, as the page importer will call it.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "model/TextBoxServices.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "richtext/textbox/RVTextBoxServices.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tavolin;

QString DumpTextBoxRvf(const QString& rvf);

namespace {

struct TextObject {
  TXMLWebSite site;
  TXMLWebComponent* c = nullptr;
  TextObject() {
    site.NewSite();
    auto made = site.GetPageAt(0)->NewComponent(ckText);
    c = made.get();
    site.GetPageAt(0)->AddComponent(std::move(made));
  }
};

// Registers the engine's services for one test.
struct Registered {
  Registered() {
    SetTextBoxServices(nullptr);
    RegisterRichTextBoxServices();
  }
  ~Registered() { SetTextBoxServices(nullptr); }
};

}  // namespace

TEST(TextBoxServicesImport, HtmlBecomesTheObjectsDocumentAndHtml) {
  Registered reg;
  TextBoxServices* services = GetTextBoxServices();
  ASSERT_NE(services, nullptr);
  TextObject box;
  services->SetDefaultTextColor(0x0000FF);
  ASSERT_TRUE(services->ImportHtml(
      box.c, QStringLiteral("<p align=center><b>Caf\u00e9</b> &amp; <a href=\"page 2.html\">more</a></p>"
                            "<img src=\"/etc/passwd\">"), clNone));
  const QString linkTag = EncodeLinkProps(QStringLiteral("page 2.html"), QString(), QString(), QString());
  EXPECT_EQ(DumpTextBoxRvf(box.c->GetRvf()).toStdString(),
            ("center|\"Caf\u00e9\"{Arial 10 b #0000ff}\" & \"{Arial 10 #0000ff}\"more\"{Arial 10 u #ff0000 link}->" +
             linkTag + "\nleft|[pic]")
                .toStdString());
  const QString html = box.c->GetHtmlCode();
  EXPECT_TRUE(html.contains(QStringLiteral("Caf&#233;"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"page 2.html\""))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("file:///"))) << html.toStdString();
  const QString exportHtml = box.c->GetExportHtml();
  EXPECT_TRUE(exportHtml.contains(QStringLiteral("images:///"))) << exportHtml.toStdString();
  EXPECT_FALSE(exportHtml.contains(QStringLiteral("passwd")));
  EXPECT_FALSE(services->ImportHtml(nullptr, QStringLiteral("x"), clNone));
}

namespace {
// An element and those after it: tags, texts and attributes in order (the
// names the site makes up left out).
QStringList shapeOf(XmlElement e) {
  QStringList out;
  for (; !e.isNull(); e = e.nextSiblingElement()) {
    out << e.tagName() + u'|' + e.ownText();
    for (const QString& name : e.attributeNames())
      if (name != QLatin1String("id") && name != QLatin1String("filename")) out << name + u'=' + e.attribute(name);
    out << shapeOf(e.firstChildElement());
  }
  return out;
}
}  // namespace

// The stored lines are the RVF's base64 cut every 76 characters, each
// ended by CR LF, at every length around a line's end.
TEST(TextBoxServicesImport, StoredLinesAreTheBase64InLinesOf76) {
  for (const int n : {0, 1, 2, 3, 56, 57, 58, 113, 114, 115, 1000}) {
    QByteArray rvf(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) rvf[i] = char(i * 37 + 11);
    const QByteArray b64 = rvf.toBase64();
    QByteArray expected;
    for (qsizetype i = 0; i < b64.size(); i += 76) expected += b64.mid(i, 76) + "\r\n";
    EXPECT_EQ(RvfToBase64LineBytes(rvf), expected) << n;
    EXPECT_EQ(RvfToBase64Lines(rvf), QString::fromLatin1(expected)) << n;
  }
}

// Importing HTML stores each part as it is made: the object ends as the
// whole save stored at once would leave it.
TEST(TextBoxServicesImport, PartsStoredAsMadeEqualTheWholeSave) {
  Registered reg;
  const QString html = QStringLiteral("<p>Line <b>one</b> &amp; <a href=\"next.html\">two</a></p><pre>a\n  b</pre>"
                                      "<p>%1</p>")
                           .arg(QString(5000, u'w'));
  TextObject streamed, whole;
  RichTextBoxServices().SetDefaultTextColor(0x112233);
  ASSERT_TRUE(RichTextBoxServices().ImportHtml(streamed.c, html, clNone));
  TextBoxDocument doc;
  doc.SetDefaultTextColor(0x112233);
  ASSERT_TRUE(doc.ImportHtml(html, SiteTextBoxLinkCodec()));
  TextBoxStoredContent content;
  ASSERT_TRUE(doc.Save(SiteTextBoxLinkCodec(), false, content));
  ASSERT_LT(whole.c->GetHeight(), 10);
  whole.c->SetHeight(doc.DocumentHeight(whole.c->GetWidth()));
  ASSERT_TRUE(RichTextBoxServices().StoreContent(whole.c, content));
  EXPECT_EQ(streamed.c->GetRvf(), content.rvf);
  EXPECT_EQ(streamed.c->GetHtmlCode(), content.html);
  EXPECT_EQ(streamed.c->GetExportHtml(), content.exportHtml);
  // The same attributes in the same order, and the same content children.
  EXPECT_EQ(shapeOf(streamed.c->GetNode()), shapeOf(whole.c->GetNode()));
}

// A link with an empty address (href="") reads in with no address to keep,
// so both written forms give its words as text; the real link stays one.
TEST(TextBoxServicesImport, ALinkWithAnEmptyAddressIsWrittenBackAsText) {
  Registered reg;
  TextBoxServices* services = GetTextBoxServices();
  ASSERT_NE(services, nullptr);
  TextObject box;
  ASSERT_TRUE(services->ImportHtml(
      box.c, QStringLiteral("<div>Read <a href=\"\">this page</a> again, <a href=\"b.html\">then b</a>.</div>"), clNone));
  for (const QString& html : {box.c->GetHtmlCode(), box.c->GetExportHtml()}) {
    SCOPED_TRACE(html.toStdString());
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"\"")));
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("this(&nbsp;| )page"))));
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<a href=\"b.html\"[^>]*>then"))));
  }
}

// An address holding "&" is kept as the page meant it, whether the page
// wrote "&amp;" (as a browser hands its markup over) or a bare "&", and both
// written forms escape each "&" once.
TEST(TextBoxServicesImport, AddressesHoldingAmpersandsAreWrittenOnceEscaped) {
  Registered reg;
  TextBoxServices* services = GetTextBoxServices();
  ASSERT_NE(services, nullptr);
  const struct {
    const char* html;
    const char* address;  // as stored
    const char* written;  // in both written forms
  } cases[] = {
      {"<a href=\"http://example.com/s?q=alpha&amp;lang=en\">x</a>", "http://example.com/s?q=alpha&lang=en",
       "href=\"http://example.com/s?q=alpha&amp;lang=en\""},
      {"<a href=\"http://example.com/s?q=alpha&lang=en\">x</a>", "http://example.com/s?q=alpha&lang=en",
       "href=\"http://example.com/s?q=alpha&amp;lang=en\""},
      {"<a href=http://example.com/s?q=alpha&lang=en&amp;n=1>x</a>", "http://example.com/s?q=alpha&lang=en&n=1",
       "href=\"http://example.com/s?q=alpha&amp;lang=en&amp;n=1\""},
      {"<a href='page.html?a=1&amp;b=2&copy=3'>x</a>", "page.html?a=1&b=2&copy=3",
       "href=\"page.html?a=1&amp;b=2&amp;copy=3\""},
      // Written twice over by an earlier export: one level comes off.
      {"<a href=\"a.html?x=1&amp;amp;y=2\">x</a>", "a.html?x=1&amp;y=2", "href=\"a.html?x=1&amp;amp;y=2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    TextObject box;
    ASSERT_TRUE(services->ImportHtml(box.c, QString::fromUtf8(c.html), clNone));
    const QString tag = EncodeLinkProps(QString::fromUtf8(c.address), QString(), QString(), QString());
    EXPECT_TRUE(DumpTextBoxRvf(box.c->GetRvf()).endsWith("->" + tag)) << DumpTextBoxRvf(box.c->GetRvf()).toStdString();
    for (const QString& html : {box.c->GetHtmlCode(), box.c->GetExportHtml()}) {
      EXPECT_TRUE(html.contains(QString::fromUtf8(c.written))) << html.toStdString();
      EXPECT_EQ(html.count("&amp;"), QString::fromUtf8(c.written).count("&amp;")) << html.toStdString();
    }
  }
}

// A picture inside a link keeps the link: both written forms link it to
// the address the page gave, and a link to nowhere leaves a plain picture.
TEST(TextBoxServicesImport, APictureInsideALinkKeepsItsAddress) {
  Registered reg;
  TextBoxServices* services = GetTextBoxServices();
  ASSERT_NE(services, nullptr);
  TextObject box;
  ASSERT_TRUE(services->ImportHtml(box.c, QStringLiteral("<p><a href=\"x.html?a=1&amp;b=2\"><img src=\"p.png\"></a> "
                                                         "<a href=\"\"><img src=\"q.png\"></a></p>"), clNone));
  for (const QString& html : {box.c->GetHtmlCode(), box.c->GetExportHtml()}) {
    SCOPED_TRACE(html.toStdString());
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<a href=\"x.html\\?a=1&amp;b=2\"[^>]*><IMG"))));
    EXPECT_EQ(html.count(QStringLiteral("<IMG")), 2);
  }
}

TEST(TextBoxServicesImport, RegistrationKeepsServicesAlreadyThere) {
  SetTextBoxServices(nullptr);
  TRichTextBoxServices other;
  SetTextBoxServices(&other);
  RegisterRichTextBoxServices();
  EXPECT_EQ(GetTextBoxServices(), &other);
  SetTextBoxServices(nullptr);
}

// ------------------------------------------------------------- older objects

namespace {

// Base64 RVF of a document built with the text-box style sheet: a paragraph
// of text in a font other than Arial and, when given, a link with the tag.
QString oldDocument(const QString& text, const QByteArray& linkTag = {}) {
  TextBoxDocument doc;
  doc.Style().TextStyles().Items(0)->FontName = QStringLiteral("Times New Roman");
  doc.Data().AddTextW(text, 0, 0);
  if (!linkTag.isEmpty()) doc.Data().AddTextW(QStringLiteral("link"), 1, -1, TRVTag{0, linkTag});
  QByteArray rvf;
  EXPECT_TRUE(doc.Data().SaveRVF(rvf));
  return QString::fromLatin1(rvf.toBase64());
}

// An object of the older page-file form: the document as the element's own
// text (tables: in "editcode") and a plain "text" attribute.
struct OldObject : TextObject {
  explicit OldObject(const QString& document, int kind = ckText) {
    if (kind != ckText) {
      auto made = site.GetPageAt(0)->NewComponent(kind);
      c = made.get();
      site.GetPageAt(0)->AddComponent(std::move(made));
    }
    c->SetAttr("text", "plain words");
    if (kind == ckTable)
      c->SetAttr("editcode", document);
    else
      c->GetNode().setText(document);
  }
};

// The stored document loaded back.
struct Reloaded {
  TextBoxDocument doc;
  TextBoxLoadResult result;
  explicit Reloaded(const TXMLWebComponent* c) : result(doc.Load(c->GetRvf())) {}
};

class FailingStore : public TRichTextBoxServices {
 public:
  bool StoreContent(TXMLWebComponent* c, const TextBoxStoredContent& content) override {
    // Half written, then the store gives up.
    c->SetHtmlCode(content.html);
    return false;
  }
};

}  // namespace

TEST(TextBoxServicesConvert, OldTextBoxMovesIntoTheCurrentStorage) {
  Registered reg;
  OldObject box(oldDocument(QStringLiteral("Old words"), "page://p2 x[link]_blank[linkcss]hot"));
  QString problem = "stale";
  ASSERT_TRUE(ConvertOldTextComponent(box.c, 0x0000FF, &problem));
  EXPECT_EQ(problem, "");
  EXPECT_EQ(box.c->GetAttr("newcode"), "1");
  EXPECT_EQ(box.c->GetAttr("newhtml"), "1");
  EXPECT_EQ(box.c->GetAttr("newexhtml"), "1");
  // Cleared only now that the new content stands.
  EXPECT_EQ(box.c->GetAttr("text"), "");
  EXPECT_EQ(box.c->GetNode().ownText(), "");
  EXPECT_EQ(box.c->GetAttr("editorbgcolor"), "536870911");
  Reloaded back(box.c);
  ASSERT_EQ(back.result, TextBoxLoadResult::Loaded);
  ASSERT_EQ(back.doc.Data().ItemCount(), 2);
  EXPECT_EQ(back.doc.ItemText(0), "Old words");
  EXPECT_EQ(back.doc.Style().TextStyles().Items(0)->FontName, "Arial");
  // The older link tag became comma text, and the anchor carries its parts.
  QString url, target, title, style;
  DecodeLinkProps(QString::fromLatin1(back.doc.Data().GetItemTag(1).Str), url, target, title, style);
  EXPECT_EQ(url, "page://p2 x");
  EXPECT_EQ(target, "_blank");
  EXPECT_EQ(style, "hot");
  const QString exported = box.c->GetExportHtml();
  EXPECT_TRUE(exported.contains("<a href=\"page://p2 x\" title=\"\" target=\"_blank\" class=\"hot\">"))
      << exported.toStdString();
  EXPECT_TRUE(exported.contains("Old words"));
  EXPECT_TRUE(box.c->GetHtmlCode().contains("Old words"));
  EXPECT_TRUE(box.c->GetRvf().contains("\r\n"));
  // A second conversion finds nothing of the older form left.
  ASSERT_TRUE(ConvertOldTextComponent(box.c, 0x0000FF, &problem));
  EXPECT_EQ(problem, "");
  Reloaded again(box.c);
  EXPECT_EQ(again.result, TextBoxLoadResult::Empty);
}

TEST(TextBoxServicesConvert, EmptyTextBoxAndOldTable) {
  Registered reg;
  OldObject empty{QString()};
  QString problem;
  ASSERT_TRUE(ConvertOldTextComponent(empty.c, 0, &problem));
  EXPECT_EQ(problem, "");
  EXPECT_EQ(empty.c->GetAttr("text"), "");
  EXPECT_EQ(empty.c->GetAttr("newcode"), "1");
  EXPECT_FALSE(empty.c->GetNode().firstChildElement("rvf").isNull());
  EXPECT_FALSE(empty.c->GetHtmlCode().isEmpty());
  EXPECT_EQ(empty.c->GetAttr("editorbgcolor"), "536870911");

  OldObject table(oldDocument(QStringLiteral("In a table")), ckTable);
  ASSERT_TRUE(ConvertOldTextComponent(table.c, 0, &problem));
  EXPECT_EQ(problem, "");
  Reloaded back(table.c);
  ASSERT_EQ(back.result, TextBoxLoadResult::Loaded);
  EXPECT_EQ(back.doc.ItemText(0), "In a table");
  EXPECT_FALSE(table.c->GetNode().firstChildElement("rvf").isNull());
  // A table's "text" is no document: it is left alone.
  EXPECT_EQ(table.c->GetAttr("text"), "plain words");
}

TEST(TextBoxServicesConvert, WhatCannotBeReadOrStoredKeepsTheOlderForm) {
  Registered reg;
  const QString good = oldDocument(QStringLiteral("Kept words in a paragraph long enough to cut"));
  // A paragraph that reads, then a record that does not.
  const QByteArray bytes = QByteArray::fromBase64(good.toLatin1()) + "garbage\r\n";
  const QString partial = QString::fromLatin1(bytes.toBase64());
  const struct {
    const char* name;
    QString document;
    bool stored;  // the new form was written (what was read of it)
  } cases[] = {
      {"not base64", QStringLiteral("@@@ not base64 @@@"), false},
      {"not RVF", QString::fromLatin1(QByteArray("just some bytes").toBase64()), false},
      {"read in part", partial, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OldObject box(k.document);
    QString problem;
    ASSERT_TRUE(ConvertOldTextComponent(box.c, 0, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(problem.contains(box.c->GetId())) << problem.toStdString();
    EXPECT_EQ(box.c->GetAttr("text"), "plain words");
    EXPECT_EQ(box.c->GetNode().ownText(), k.document);
    EXPECT_EQ(box.c->GetAttr("newcode") == "1", k.stored);
  }

  // A store that fails leaves the older attribute and text in place.
  FailingStore failing;
  SetTextBoxServices(&failing);
  OldObject box(good);
  QString problem;
  ASSERT_TRUE(ConvertOldTextComponent(box.c, 0, &problem));
  EXPECT_TRUE(problem.contains("could not be stored")) << problem.toStdString();
  EXPECT_EQ(box.c->GetAttr("text"), "plain words");
  EXPECT_EQ(box.c->GetNode().ownText(), good);
}

TEST(TextBoxServicesConvert, HostileLinkValuesAreEscapedInBothHtmlForms) {
  Registered reg;
  const QString tag = EncodeLinkProps(QStringLiteral("http://x/\"><script>alert(1)</script>"),
                                      QStringLiteral("_top\" onclick=\"evil()"), QStringLiteral("a\"b<c>"),
                                      QStringLiteral("He said \"hi\" & <left>"));
  OldObject box(oldDocument(QStringLiteral("See"), tag.toLatin1()));
  QString problem;
  ASSERT_TRUE(ConvertOldTextComponent(box.c, 0, &problem));
  ASSERT_EQ(problem, "");
  for (const QString& html : {box.c->GetHtmlCode(), box.c->GetExportHtml()}) {
    EXPECT_FALSE(html.contains("<script>")) << html.toStdString();
    EXPECT_FALSE(html.contains("onclick=\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("href=\"http://x/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""))
        << html.toStdString();
    EXPECT_TRUE(html.contains("title=\"He said &quot;hi&quot; &amp; &lt;left&gt;\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("target=\"_top&quot; onclick=&quot;evil()\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("class=\"a&quot;b&lt;c&gt;\"")) << html.toStdString();
  }
}

// ------------------------------------------------------------- pictures and lists

namespace {

QByteArray pngBytes(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

void addPicture(TCustomRVData& d, const QString& path) {
  auto* g = new TRVGraphicItemInfo(&d, std::make_unique<TRVGraphic>("TBitmap", QByteArray()), 0);
  g->StyleNo = rvsPicture;
  g->ParaNo = -1;
  d.AppendItem(path.toUtf8(), g);
}

}  // namespace

TEST(TextBoxDocumentPictures, OnlyRegularFilesOfASaneSizeAreRead) {
  QTemporaryDir dir;
  const QString real = dir.filePath("real.png");
  {
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes(10, 8));
  }
  const QString huge = dir.filePath("huge.png");
  {
    // Sparse: no disk space, but larger than the cap.
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes(10, 8));
    ASSERT_TRUE(f.resize(kTextBoxPictureFileCap + 1));
  }
  const QString fifo = dir.filePath("pipe.png");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString link = dir.filePath("link.png");
  ASSERT_TRUE(QFile::link(real, link));
  const struct {
    const char* name;
    QString path;
    bool read;
  } cases[] = {
      {"regular file", real, true},
      {"link to a regular file", link, true},
      {"too large", huge, false},
      {"named pipe", fifo, false},
      {"folder", dir.path(), false},
      {"device", QStringLiteral("/dev/zero"), false},
      {"missing", dir.filePath("gone.png"), false},
      {"empty name", QString(), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TextBoxDocument src;
    src.Data().AddTextW(QStringLiteral("x"), 0, 0);
    addPicture(src.Data(), k.path);
    QByteArray rvf;
    ASSERT_TRUE(src.Data().SaveRVF(rvf));
    TextBoxDocument doc;
    ASSERT_EQ(doc.Load(QString::fromLatin1(rvf.toBase64())), TextBoxLoadResult::Loaded);
    ASSERT_EQ(doc.Data().ItemCount(), 2);
    auto* g = dynamic_cast<TRVGraphicItemInfo*>(doc.Data().GetItem(1));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->Image, nullptr);
    // What cannot be read shows the placeholder picture; the name is kept.
    const QSize expected = k.read ? QSize(10, 8) : doc.Style().InvalidPicture().size();
    EXPECT_EQ(g->Image->Size(), expected);
    EXPECT_EQ(QString::fromUtf8(doc.Data().GetItemTextRaw(1)), k.path);
  }
}

TEST(TextBoxDocumentPictures, SaveListsPicturesAndDownloadsAndFindsMovedPictures) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("images"));
  const QString moved = dir.filePath("images/photo.png");
  {
    QFile f(moved);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes(6, 6));
  }
  TextBoxDocument src;
  src.Data().AddTextW(QStringLiteral("get "), 0, 0);
  const QString dl = EncodeLinkProps(QStringLiteral("download:///home/u/file one.zip"), {}, {}, {});
  src.Data().AddTextW(QStringLiteral("file"), 1, -1, TRVTag{0, dl.toLatin1()});
  addPicture(src.Data(), QStringLiteral("C:\\Old Place\\photo.png"));
  addPicture(src.Data(), dir.filePath("nowhere.png"));
  QByteArray rvf;
  ASSERT_TRUE(src.Data().SaveRVF(rvf));

  TextBoxDocument doc;
  doc.SetPictureFolder(dir.filePath("images") + "/");
  ASSERT_EQ(doc.Load(QString::fromLatin1(rvf.toBase64())), TextBoxLoadResult::Loaded);
  TextBoxLinkCodec codec;
  codec.decode = [](const QString& tag, QString& url, QString& target, QString& title, QString& style) {
    DecodeLinkProps(tag, url, target, title, style);
  };
  TextBoxStoredContent out;
  ASSERT_TRUE(doc.Save(codec, false, out));
  // The moved picture is found beside the site and its new path recorded.
  EXPECT_EQ(out.pictures, QStringList({moved, dir.filePath("nowhere.png")}));
  EXPECT_EQ(out.downloads, QStringList{"/home/u/file one.zip"});
  EXPECT_TRUE(out.exportHtml.contains("images:///" + moved)) << out.exportHtml.toStdString();
  EXPECT_TRUE(out.html.contains("file:///" + moved)) << out.html.toStdString();
  // The document now names the picture where it was found.
  EXPECT_EQ(QString::fromUtf8(doc.Data().GetItemTextRaw(2)), moved);
}

// A colour the page's rules give the text is kept where it shows on what the
// text stands on, the ground the caller names (the page's dark side bar),
// and dropped where it would not: light words are neither lost on a dark
// ground nor left light on white.
TEST(TextBoxServicesImport, ARulesColourIsJudgedOnTheGroundTheTextStandsOn) {
  Registered reg;
  TextBoxServices* services = GetTextBoxServices();
  ASSERT_NE(services, nullptr);
  const TColor dark = HtmlToColor(QStringLiteral("#151515"));
  const struct {
    const char* name;
    const char* html;
    TColor ground;
    bool kept;  // whether the colour reaches the written text
    const char* colour;
  } cases[] = {
      {"light on dark", "<div style=\"color:#eeeeee\"><p>Light kilo</p></div>", dark, true, "#eeeeee"},
      {"light on white", "<div style=\"color:#eeeeee\"><p>Light kilo</p></div>", clNone, false, "#eeeeee"},
      {"dark on dark", "<div style=\"color:#202020\"><p>Dark lima</p></div>", dark, false, "#202020"},
      {"dark on white", "<div style=\"color:#202020\"><p>Dark lima</p></div>", clNone, true, "#202020"},
      {"class on dark", "<style>.side{color:#f0f0f0}</style><p class=\"side\">Light mike</p>", dark, true,
       "#f0f0f0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextObject box;
    ASSERT_TRUE(services->ImportHtml(box.c, QString::fromUtf8(c.html), c.ground));
    const QString html = box.c->GetExportHtml().toLower();
    EXPECT_EQ(html.contains(QString::fromLatin1(c.colour)), c.kept) << html.toStdString();
  }
}
