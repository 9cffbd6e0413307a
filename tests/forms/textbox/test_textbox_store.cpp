// How a text box's content is stored on its object, and the formatting
// rules of the text-box editor: what a save records, how links and pictures
// are written, what a load reports, and which styles conversions give.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <sys/stat.h>

#include "common/TestEnv.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "platform/PictureFile.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

// Gives a new site's first page one text component, and keeps c as a plain pointer to it. c is
// taken before the unique pointer is moved into the page, and moving the unique pointer leaves the
// component where it is, so c stays usable while site lives.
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

// A document set up with the text-box style sheet. style is declared before d, so it is built
// first and destroyed last, which matters because d keeps only the address of style.
struct Doc {
  TRVStyle style;
  TCustomRVData d;
  Doc() {
    SetupTextBoxStyle(style, clWindowText, QStringLiteral("DejaVu Sans"));
    d.SetRVStyle(&style);
    d.SetOptions(d.GetOptions() | rvoTagsArePChars);
    d.SetRVFOptions(rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveDocProperties |
                    rvfoLoadDocProperties);
  }
  // Style 0 and paragraph 0 by default; the tests pass -1 as the paragraph where a run must not
  // take paragraph 0.
  void text(const QString& s, int styleNo = 0, int paraNo = 0) { d.AddTextW(s, styleNo, paraNo); }
  // Style 1 is the sheet's link style, and the link's properties go into the item's tag as item
  // bytes. An empty tag gives a link-styled run that points nowhere.
  void link(const QString& s, const QString& tag, int paraNo = -1) {
    TRVTag t;
    t.Str = TextToItemBytes(tag);
    d.AddTextW(s, 1, paraNo, t);
  }
  // The item's text holds the path, and the embedded graphic is always png()'s picture, whatever
  // file the path names.
  void picture(const QString& path, int paraNo = -1) {
    auto* pic = new TRVGraphicItemInfo(&d, std::make_unique<TRVGraphic>("TPNGObject", png()), 0);
    pic->ParaNo = paraNo;
    d.AppendItem(TextToItemBytes(path), pic);
  }
  // A 5 x 4 picture, so a later width of 7 (writePng's size) shows that a picture was read from a
  // file and not taken from the document.
  static QByteArray png() {
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
  }
};

// Attribute names in recorded order; the cases compare the order as well as the names.
QStringList names(const TAttributeList& list) {
  QStringList out;
  for (const auto& i : list) out << i.Name;
  return out;
}

// Returns the path so a call can both write the file and name it.
QString writePng(const QString& path) {
  QImage img(7, 3, QImage::Format_RGB32);
  img.fill(Qt::green);
  EXPECT_TRUE(img.save(path, "PNG"));
  return path;
}

}  // namespace

TEST(TextBoxStore, WhatASaveRecordsForATableOfCases) {
  const QString dir = test::makeTempDir("store");
  const QString file = dir + "manual.pdf";
  QFile(file).open(QIODevice::WriteOnly);
  // The file is created first, so the download link names a file that exists.
  const QString dl = EncodeLinkProps("download://" + file, QString(), QString(), QString());

  struct Case {
    const char* name;
    // before runs only when the object had a stored state; a null before means the box has never
    // been saved.
    std::function<void(Doc&)> before;   // the stored state (saved with write, no list)
    std::function<void(Doc&, TXMLWebComponent*)> change;  // what the user does
    TColor bg;
    QStringList recorded;
    bool result;
  };
  // "new box": nothing was stored, so every attribute is recorded and the save reports true. "no
  // change": nothing is recorded and the result is false. "background colour only" records only
  // editorbgcolor and still returns false, so the result follows the content and not every
  // recorded attribute.
  const Case cases[] = {
      {"new box, nothing typed", nullptr, [](Doc& d, TXMLWebComponent*) { d.text(""); }, clNone,
       {"html", "exporthtml", "rvf", "dlcount", "imgcount", "editorbgcolor"}, true},
      {"no change, no item", [](Doc& d) { d.text("Hello"); }, nullptr, clNone, {}, false},
      {"background colour only", [](Doc& d) { d.text("Hello"); }, nullptr, 0x00FF00, {"editorbgcolor"}, false},
      {"text changed", [](Doc& d) { d.text("Hello"); },
       [](Doc& d, TXMLWebComponent*) {
         // The document is cleared before the new text is added; otherwise the new run would be
         // added to "Hello".
         d.d.Clear();
         d.text("Hello world");
       },
       clNone, {"html", "exporthtml", "rvf"}, true},
      {"object written before the background attribute existed", [](Doc& d) { d.text("Hello"); },
       [](Doc&, TXMLWebComponent* c) { c->RemoveAttr("editorbgcolor"); }, clNone, {"editorbgcolor"}, false},
      // A document property shows nowhere in the HTML, yet the document is kept.
      {"change the HTML does not show", [](Doc& d) { d.text("Hello"); },
       [](Doc& d, TXMLWebComponent*) { d.d.DocProperties << "author=me"; }, clNone, {"rvf"}, false},
      {"download link removed",
       [&](Doc& d) {
         d.text("Get ");
         d.link("it", dl);
       },
       [](Doc& d, TXMLWebComponent*) {
         d.d.Clear();
         d.text("Get it");
       },
       clNone, {"html", "exporthtml", "rvf", "dlsrc0", "dllink0", "dlcount"}, true},
  };
  // Each case starts with a new object and document. passes is shared by the first save and the
  // recorded one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextObject box;
    Doc doc;
    TextBoxPasses passes;
    if (c.before) {
      c.before(doc);
      SaveTextBoxContent(doc.d, box.c, nullptr, true, passes, clNone);
    }
    if (c.change) c.change(doc, box.c);
    TAttributeList list;
    // The second save reports into list; only this list is compared, and the first save records
    // nothing.
    const bool result = SaveTextBoxContent(doc.d, box.c, &list, false, passes, c.bg);
    EXPECT_EQ(names(list), c.recorded);
    EXPECT_EQ(result, c.result);
  }
}

TEST(TextBoxStore, FileAttributesFollowTheDocumentAndShrinkToBlanks) {
  const QString dir = test::makeTempDir("files");
  const QString a = dir + "a.zip", pic = writePng(dir + "p.png");
  QFile(a).open(QIODevice::WriteOnly);
  const QString tag = EncodeLinkProps("download://" + a, QString(), QString(), QString());
  TextObject box;
  Doc doc;
  doc.text("x ");
  doc.link("one", tag);
  // Both links name a.zip, and dlcount counts them as two: one per link, not one per file.
  doc.link("two", tag);  // the same file twice: two entries
  doc.picture(pic);
  doc.picture(pic);
  TextBoxPasses passes;
  EXPECT_TRUE(SaveTextBoxContent(doc.d, box.c, nullptr, true, passes, clNone));
  EXPECT_EQ(box.c->GetAttr("dlcount"), "2");
  // dlsrc holds the full path and dllink only the file name. Pictures are stored the same way, in
  // imgsource and imgsrc.
  EXPECT_EQ(box.c->GetAttr("dlsrc1"), a);
  EXPECT_EQ(box.c->GetAttr("dllink1"), "a.zip");
  EXPECT_EQ(box.c->GetAttr("imgcount"), "2");
  EXPECT_EQ(box.c->GetAttr("imgsource0"), pic);
  EXPECT_EQ(box.c->GetAttr("imgsrc1"), "p.png");
  // editorbgcolor is written even though clNone was passed.
  EXPECT_EQ(box.c->GetAttr("editorbgcolor"), "536870911");
  const QString exportHtml = box.c->GetExportHtml();
  EXPECT_TRUE(exportHtml.contains("src=\"images:///" + pic + "\"")) << exportHtml.toStdString();
  EXPECT_TRUE(box.c->GetHtmlCode().contains("src=\"file:///" + pic + "\""));
  EXPECT_TRUE(exportHtml.endsWith("\r\n"));

  // One link and one picture go: the dropped positions become empty strings.
  doc.d.DeleteItems(2, 1);
  doc.d.DeleteItems(3, 1);
  TAttributeList list;
  EXPECT_TRUE(SaveTextBoxContent(doc.d, box.c, &list, true, passes, clNone));
  EXPECT_EQ(box.c->GetAttr("dlcount"), "1");
  // The index past the new count is blanked rather than left holding a stale path.
  EXPECT_EQ(box.c->GetAttr("dlsrc1"), "");
  EXPECT_EQ(box.c->GetAttr("dllink1"), "");
  EXPECT_EQ(box.c->GetAttr("imgcount"), "1");
  EXPECT_EQ(box.c->GetAttr("imgsource1"), "");

  // A hostile stored count does not make the save write millions of blanks.
  box.c->SetAttr("dlcount", "2000000000");
  TAttributeList again;
  SaveTextBoxContent(doc.d, box.c, &again, true, passes, clNone);
  EXPECT_EQ(box.c->GetAttr("dlcount"), "1");
  EXPECT_LT(again.size(), 10);
}

TEST(TextBoxStore, HyperlinksBecomeEscapedAnchors) {
  struct Case {
    QString url, target, style, title;
    const char* anchor;
  };
  const Case cases[] = {
      {"page://page2", "", "", "", "<a href=\"page://page2\" title=\"\">"},
      {"page://page2", "_blank", "hot", "Say \"hi\" & <go>",
       "<a href=\"page://page2\" title=\"Say &quot;hi&quot; &amp; &lt;go&gt;\" target=\"_blank\" class=\"hot\">"},
      {"http://x.org/a b", "", "", "t", "<a href=\"http://x.org/a b\" title=\"t\">"},
      {"http://x.org/\"><script>", "\"x", "a\"b", "", "href=\"http://x.org/&quot;&gt;&lt;script&gt;\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    Doc doc;
    const QString tag = EncodeLinkProps(c.url, c.target, c.style, c.title);
    if (c.url.contains(' ')) {
      EXPECT_TRUE(tag.contains("&20"));
    }
    doc.text("go ");
    doc.link("there", tag);
    TextBoxPasses passes;
    // false is the design-view pass, as the next test's loop names it.
    const QString html = TextBoxHtml(doc.d, false, passes);
    EXPECT_TRUE(html.contains(QString::fromUtf8(c.anchor))) << html.toStdString();
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_FALSE(html.contains("target=\"\"x"));
  }
}

// A link-styled run without a tag links nowhere: both passes write its
// words as text, and the tagged link beside it keeps its anchor.
TEST(TextBoxStore, LinkStyledTextWithoutATagIsWrittenAsText) {
  Doc doc;
  doc.text("go ");
  doc.link("nowhere", QString());
  doc.text(" or ");
  doc.link("there", EncodeLinkProps("page://p2", "", "", ""));
  // Both passes are checked, since the design view and the export write links separately.
  for (const bool exportPass : {false, true}) {
    SCOPED_TRACE(exportPass ? "export" : "design view");
    TextBoxPasses passes;
    const QString html = TextBoxHtml(doc.d, exportPass, passes);
    EXPECT_EQ(html.count("<a "), 1) << html.toStdString();
    EXPECT_FALSE(html.contains("href=\"\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("nowhere")) << html.toStdString();
    // The pattern needs the word "there" inside the tagged anchor, not just somewhere in the HTML.
    EXPECT_TRUE(html.contains(QRegularExpression("<a href=\"page://p2\"[^>]*>[^<]*there"))) << html.toStdString();
  }
}

TEST(TextBoxStore, PicturesFoundBesideAMovedSiteAreRecordedUnderTheirNewPath) {
  const QString site = test::makeTempDir("moved");
  QDir(site).mkpath("images");
  // The old Windows path cannot exist here; a file of the same name stands in the images folder
  // beside the site file.
  const QString found = writePng(site + "images/photo.png");
  const QString oldPath = "C:\\Users\\me\\Pictures\\photo.png";
  TextObject box;
  Doc doc;
  doc.text("x");
  doc.picture(oldPath);
  // A picture bullet whose file is gone keeps its path with forward slashes.
  TRVListInfo* list = doc.style.ListStyles().Add();
  TRVListLevel* level = list->Levels.Add();
  level->ListType = rvlstPicture;
  level->FormatString = "C:\\gone\\dot.gif";
  // The paragraph mark and list marker go in before "item" joins that paragraph with -1.
  doc.d.SetParaListMarker(-1, 0, false, 0, 1, 0);
  doc.text("item", 0, -1);

  TextBoxPasses passes;
  // The folder is the site file's folder plus "images/", which the next line checks.
  passes.SiteImageFolder = SiteImageFolderOf(site + "site.wss");
  EXPECT_EQ(passes.SiteImageFolder, site + "images/");
  SaveTextBoxContent(doc.d, box.c, nullptr, true, passes, clNone);
  // The save also rewrites the document: item 1 (the picture after "x") now names the found file.
  EXPECT_EQ(ItemBytesToText(doc.d.GetItemTextRaw(1)), found);
  EXPECT_EQ(box.c->GetAttr("imgsource0"), found);
  // The missing bullet picture keeps its backslash path in the attribute, while the export HTML
  // writes it with forward slashes.
  EXPECT_EQ(box.c->GetAttr("imgsource1"), "C:\\gone\\dot.gif");
  EXPECT_TRUE(box.c->GetExportHtml().contains("images:///C:/gone/dot.gif")) << box.c->GetExportHtml().toStdString();

  // The stored document names the found file; loading it reads the picture.
  Doc again;
  // Loading takes picture data from the callback, which reads the named file.
  again.d.OnRVFPictureNeeded = [&](const QByteArray& name, const TRVTag&) {
    return TextBoxPictureNeeded(name, &again.style, QString());
  };
  EXPECT_EQ(LoadStoredDocument(again.d, box.c), TStoredLoad::Loaded);
  auto* pic = dynamic_cast<TRVGraphicItemInfo*>(again.d.GetItem(1));
  ASSERT_NE(pic, nullptr);
  // A width of 7 is writePng's size, so the picture was read from the found file and not from the
  // 5-pixel picture that was saved.
  EXPECT_EQ(pic->GetImageWidth(), 7);
}

// The window's save and the services write one document the same way:
// links, downloads, pictures found beside a moved site (also a picture
// bullet's), names outside the code page, and the file lists.
TEST(TextBoxStore, TheWindowAndTheServicesWriteTheSameContent) {
  const QString site = test::makeTempDir("same");
  QDir(site).mkpath("images");
  const QString movedPhoto = writePng(site + "images/photo.png");
  const QString movedDot = writePng(site + "images/dot.png");
  // The file name has characters outside the 8-bit code page, so it needs the wide form of item
  // text.
  const QString wide = writePng(site + QString::fromUtf8("\u65e5\u672c.png"));
  const QString manual = site + "manual.pdf";
  Doc doc;
  doc.text("Read ");
  doc.link("this", EncodeLinkProps("page://p1#top", "_blank", "hot", "Say \"hi\" & <go>"));
  doc.text(" or get ", 0, -1);
  doc.link("the manual", EncodeLinkProps("download://" + manual, QString(), QString(), QString()));
  doc.picture("C:\\Users\\me\\photo.png");
  doc.picture(wide);
  TRVListInfo* list = doc.style.ListStyles().Add();
  TRVListLevel* level = list->Levels.Add();
  level->ListType = rvlstPicture;
  level->FormatString = "/gone/dot.png";
  doc.d.SetParaListMarker(-1, 0, false, 0, 1, 0);
  doc.text("item", 0, -1);
  QByteArray rvf;
  // The document is saved here, before the window-side save below rewrites its picture paths, so
  // the services load the old paths and must find the moved files themselves.
  ASSERT_TRUE(doc.d.SaveRVF(rvf));

  // The services, on the document as stored before.
  TextBoxDocument services;
  services.SetPictureFolder(SiteImageFolderOf(site + "site.wss"));
  ASSERT_EQ(services.Load(RvfToBase64Lines(rvf)), TextBoxLoadResult::Loaded);
  TextBoxStoredContent content;
  ASSERT_TRUE(services.Save(SiteTextBoxLinkCodec(), false, content));

  TextObject box;
  TextBoxPasses passes;
  passes.SiteImageFolder = SiteImageFolderOf(site + "site.wss");
  // The window side runs on the same document in memory, with the same picture folder as the
  // services.
  SaveTextBoxContent(doc.d, box.c, nullptr, true, passes, clNone);

  EXPECT_EQ(content.html, box.c->GetHtmlCode());
  EXPECT_EQ(content.exportHtml, box.c->GetExportHtml());
  // The pictures are listed in document order, with the bullet picture after the items: the photo
  // found beside the site, the wide name, then "/gone/dot.png" found as images/dot.png.
  EXPECT_EQ(content.pictures, QStringList({movedPhoto, wide, movedDot}));
  EXPECT_EQ(passes.PictureList, content.pictures);
  // manual.pdf is never created, yet it is still listed as a download.
  EXPECT_EQ(content.downloads, QStringList({manual}));
  EXPECT_EQ(passes.DownloadList, content.downloads);
  EXPECT_TRUE(content.exportHtml.contains("images:///" + wide)) << content.exportHtml.toStdString();
  EXPECT_TRUE(content.html.contains("title=\"Say &quot;hi&quot; &amp; &lt;go&gt;\" target=\"_blank\" class=\"hot\""))
      << content.html.toStdString();
}

TEST(TextBoxStore, LoadingReportsEmptyLoadedAndBrokenDocuments) {
  TextObject box;
  Doc doc;
  // A box with nothing stored loads as Empty, not Failed.
  EXPECT_EQ(LoadStoredDocument(doc.d, box.c), TStoredLoad::Empty);
  doc.text("Hello");
  TextBoxPasses passes;
  SaveTextBoxContent(doc.d, box.c, nullptr, true, passes, clNone);
  const QString good = box.c->GetRvf();
  EXPECT_EQ(LoadStoredDocument(doc.d, box.c), TStoredLoad::Loaded);
  EXPECT_EQ(doc.d.ItemCount(), 1);

  QByteArray rvf;
  ASSERT_TRUE(Base64LinesToRvf(good, rvf));
  // Three ways to fail: text that is not base64, valid base64 of a cut-off document, and ten
  // garbage bytes.
  const QStringList broken = {"not base64 at all!!", RvfToBase64Lines(rvf.left(rvf.size() / 2)),
                              RvfToBase64Lines(QByteArray("\xff\xfe garbage", 10))};
  for (const QString& stored : broken) {
    box.c->SetRvf(stored);
    EXPECT_EQ(LoadStoredDocument(doc.d, box.c), TStoredLoad::Failed) << stored.toStdString();
  }

  // A document that did not load whole and was not edited keeps what is stored.
  box.c->SetRvf(broken[1]);
  const QString html = box.c->GetHtmlCode();
  TAttributeList list;
  // The final true tells the save that the load was not whole. The save then writes nothing back
  // and returns false; the background attribute alone may be recorded.
  EXPECT_FALSE(SaveTextBoxContent(doc.d, box.c, &list, false, passes, clNone, true));
  EXPECT_TRUE(names(list).isEmpty() || names(list) == QStringList{"editorbgcolor"});
  EXPECT_EQ(box.c->GetHtmlCode(), html);
  EXPECT_EQ(box.c->GetRvf(), broken[1]);
}

TEST(TextBoxStore, PicturesAreReadFromRegularFilesWithinTheCap) {
  const QString dir = test::makeTempDir("pics");
  const QString png = writePng(dir + "ok.png");
  QString error;
  auto g = ReadPictureFile(png, &error);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->ClassName, "TPNGObject");
  EXPECT_EQ(g->Width(), 7);

  // A folder, a pipe, a file that is not a picture, one past the cap.
  QDir(dir).mkdir("folder.png");
  const QString fifo = dir + "pipe.png";
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QFile text(dir + "text.png");
  text.open(QIODevice::WriteOnly);
  text.write("hello");
  text.close();
  QFile big(dir + "big.png");
  big.open(QIODevice::WriteOnly);
  // resize makes a file one byte over the cap without writing its contents.
  big.resize(kTextBoxPictureFileCap + 1);
  big.close();
  // A picture whose header claims more pixels than any reader decodes.
  QImage huge(9000, 8000, QImage::Format_Mono);
  huge.fill(0);
  ASSERT_TRUE(huge.save(dir + "huge.png", "PNG"));
  const std::pair<QString, QString> bad[] = {
      {dir + "folder.png", "The file does not exist."},
      {fifo, "The file does not exist."},
      {dir + "text.png", "It is not a picture."},
      {dir + "big.png", "The file is too large."},
      {dir + "missing.png", "The file does not exist."},
      {dir + "huge.png", PictureTooLargeText(9000, 8000)},
  };
  for (const auto& [file, why] : bad) {
    error.clear();
    EXPECT_FALSE(ReadPictureFile(file, &error)) << file.toStdString();
    EXPECT_EQ(error, why) << file.toStdString();
  }
  // Other formats are kept as PNG.
  QImage small(3, 2, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(dir + "small.ppm", "PPM"));
  // A PPM file is read, converted and kept as PNG data of the same size.
  auto converted = ReadPictureFile(dir + "small.ppm", &error);
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->ClassName, "TPNGObject");
  EXPECT_TRUE(converted->Data.startsWith("\x89PNG"));
  EXPECT_EQ(converted->Size(), QSize(3, 2));
  // A missing picture shows the placeholder.
  TRVStyle style;
  auto placeholder = TextBoxPictureNeeded("/nowhere/x.png", &style, QString());
  ASSERT_TRUE(placeholder);
  // An unreadable path gives the style's placeholder picture, not a null.
  EXPECT_EQ(placeholder->Size(), style.InvalidPicture().size());
}

TEST(TextBoxStore, ItemTextKeepsAnyCharacter) {
  for (const QString& s : {QString("C:\\pics\\a.png"), QString("/home/m\u00fcller/b.png"),
                           QString("/home/\u65e5\u672c/c.png"), QString()}) {
    // Plain, accented and CJK paths and the empty string all come back unchanged.
    EXPECT_EQ(ItemBytesToText(TextToItemBytes(s)), s);
  }
  // Older 8-bit names read in the code page.
  EXPECT_EQ(ItemBytesToText(QByteArray("caf\xe9")), QString("caf\u00e9"));
}

TEST(TextBoxFormat, TextConversionsGiveTheExpectedStyles) {
  TRVStyle sheet;
  SetupTextBoxStyle(sheet, clWindowText, "DejaVu Sans");
  TTextTools tools;
  tools.Bold = true;
  const int bold = ConvertTextStyle(sheet, 0, tcBold, tools);
  // The sheet's first styles come from SetupTextBoxStyle, so the first bold style is new at index
  // 3 and is not a standard style.
  EXPECT_EQ(bold, 3);
  EXPECT_TRUE(sheet.TextStyles().Items(bold)->Style & fsBold);
  EXPECT_FALSE(sheet.TextStyles().Items(bold)->Standard);
  // The same format again reuses the style.
  EXPECT_EQ(ConvertTextStyle(sheet, 0, tcBold, tools), bold);
  tools.Bold = false;
  EXPECT_EQ(ConvertTextStyle(sheet, bold, tcBold, tools), 0);

  // Underline off leaves a link underlined.
  tools.Underline = false;
  // Style 1 is the link style; turning underline off leaves it as it is.
  EXPECT_EQ(ConvertTextStyle(sheet, 1, tcUnderline, tools), 1);
  tools.FontSize = 14;
  const int big = ConvertTextStyle(sheet, 0, tcFontSize, tools);
  EXPECT_EQ(sheet.TextStyles().Items(big)->Size, 14);

  // A link made of text returns to exactly that text when removed.
  tools.HyperlinkColor = 0xFF0000;
  const int link = ConvertTextStyle(sheet, big, tcMakeLink, tools);
  const TFontInfo* l = sheet.TextStyles().Items(link);
  EXPECT_TRUE(l->Jump);
  EXPECT_EQ(l->Color, 0xFF0000u);
  // The link keeps the style it came from as NextStyleNo, so removing the link gives back big and
  // not style 0.
  EXPECT_EQ(l->NextStyleNo, big);
  // Making a link of a link returns the same style.
  EXPECT_EQ(ConvertTextStyle(sheet, link, tcMakeLink, tools), link);
  EXPECT_EQ(ConvertTextStyle(sheet, link, tcRemoveLink, tools), big);
  // A hyperlink style without a style to return to becomes black plain text.
  const int plain = ConvertTextStyle(sheet, 1, tcRemoveLink, tools);
  const TFontInfo* p = sheet.TextStyles().Items(plain);
  EXPECT_FALSE(p->Jump);
  EXPECT_EQ(p->Color, 0u);
  EXPECT_FALSE(p->Style & fsUnderline);
  EXPECT_EQ(ConvertTextStyle(sheet, 0, tcNone, tools), 0);
}

TEST(TextBoxFormat, ParagraphConversionsStopAtTheirLimits) {
  TRVStyle sheet;
  SetupTextBoxStyle(sheet, clWindowText, "DejaVu Sans");
  TParaTools tools;
  int p = 0;
  // Five indent steps from style 0 reach a left indent of 200; a sixth returns the same style, so
  // 200 is the limit.
  for (int i = 0; i < 5; ++i) p = ConvertParaStyle(sheet, p, pcIndent, tools);
  EXPECT_EQ(sheet.ParaStyles().Items(p)->LeftIndent, 200);
  EXPECT_EQ(ConvertParaStyle(sheet, p, pcIndent, tools), p);
  sheet.ParaStyles().Items(0)->LeftIndent = 20;
  // An indent of 20 goes down to 0 and not below.
  EXPECT_EQ(sheet.ParaStyles().Items(ConvertParaStyle(sheet, 0, pcDeIndent, tools))->LeftIndent, 0);
  tools.Align = acCenter;
  // Aligning any paragraph to centre gives the existing style 1, not a new one.
  EXPECT_EQ(ConvertParaStyle(sheet, 2, pcAlignment, tools), 1);  // "Centered"
  tools.Align = acJustify;
  EXPECT_EQ(sheet.ParaStyles().Items(ConvertParaStyle(sheet, 0, pcAlignment, tools))->Alignment, rvaJustify);
  tools.LineSpacing = 150;
  EXPECT_EQ(sheet.ParaStyles().Items(ConvertParaStyle(sheet, 0, pcLineSpacing, tools))->LineSpacing, 150);
}

TEST(TextBoxFormat, NumberedListContinuesItsNeighbourOnly) {
  Doc doc;
  const int bullets = MakeBulletListStyle(doc.style);
  // Asking for the bullet style again returns the same index.
  EXPECT_EQ(MakeBulletListStyle(doc.style), bullets);
  const int first = MakeNumberListStyle(doc.d, 0, 0);  // empty document: a new style
  doc.d.SetParaListMarker(-1, first, false, 0, 1, 0);
  doc.text("one", 0, -1);
  doc.text("below", 0, 0);
  doc.text("gap", 0, 0);
  doc.text("far", 0, 0);
  // Right below the list: the same list style, so the numbering continues.
  EXPECT_EQ(MakeNumberListStyle(doc.d, 2, 2), first);
  // Further away: a new list style.
  const int other = MakeNumberListStyle(doc.d, 4, 4);
  // A range further from the list gets a new style that is not a standard one, and its numbering
  // starts again.
  EXPECT_NE(other, first);
  EXPECT_FALSE(doc.style.ListStyles().Items(other)->Standard);
}
