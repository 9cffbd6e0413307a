#include "richtext/document/CRVData.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>

using namespace tavolin;

namespace {

// Text styles: 0 Arial 10, 1 Arial 14 bold, 2 superscript, 3 subscript,
// 4 hyperlink blue underlined, 5 Unicode, 6 Times italic, 7 Cyrillic,
// 8 Arial with a yellow background. Paragraphs: 0 plain, 1 centred with
// indents and 150% lines. Lists: 0 bullets, 1 decimal with a lower-alpha level.
struct HtmlDoc {
  TRVStyle style;
  TCustomRVData doc;
  HtmlDoc() {
    TFontInfos& t = style.TextStyles();
    t.Clear();
    t.Add();
    TFontInfo* big = t.Add();
    big->Size = 14;
    big->Style = fsBold;
    t.Add()->VShift = 40;
    t.Add()->VShift = -40;
    TFontInfo* link = t.Add();
    link->Jump = true;
    link->Color = clBlue;
    link->Style = fsUnderline;
    t.Add()->Unicode = true;
    TFontInfo* times = t.Add();
    times->FontName = "Times New Roman";
    times->Style = fsItalic;
    t.Add()->Charset = 204;
    t.Add()->BackColor = clYellow;
    TParaInfos& p = style.ParaStyles();
    p.Clear();
    p.Add();
    TParaInfo* c = p.Add();
    c->Alignment = rvaCenter;
    c->LeftIndent = 20;
    c->RightIndent = 10;
    c->LineSpacing = 150;
    TRVListInfos& l = style.ListStyles();
    l.Add()->Levels.Add();  // bullets
    TRVListInfo* numbers = l.Add();
    numbers->Levels.Add()->ListType = rvlstDecimal;
    numbers->Levels[0]->FormatString = "%0:s.";
    numbers->Levels.Add()->ListType = rvlstLowerAlpha;
    numbers->Levels[1]->FormatString = "%1:s)";
    style.SpacesInTab = 4;
    doc.SetRVStyle(&style);
    doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  }
  QByteArray Html(int options, TRVHTMLEvents events = {}) {
    TRVHTMLSaveParams params;
    params.Options = options;
    params.Events = std::move(events);
    QByteArray out;
    EXPECT_TRUE(SaveHTMLBodyToStream(doc, out, params));
    return out;
  }
  void Text(const QString& s, int style, int para = 0) { doc.AddTextW(s, style, para); }
  // A tab in the text style, continuing the paragraph.
  TRVTabItemInfo* Tab(int style) {
    auto* tab = new TRVTabItemInfo(&doc);
    tab->StyleNo = rvsTab;
    tab->ParaNo = -1;
    tab->TextStyleNo = style;
    doc.AppendItem(QByteArray(), tab);
    return tab;
  }
  void More(const QString& s, int style) { doc.AddTextW(s, style, -1); }
};

TRVHTMLEvents linkEvents(const QByteArray& target, const QByteArray& extras) {
  TRVHTMLEvents e;
  e.WriteHyperlink = [=](const TCustomRVData&, int, int, QByteArray& t, QByteArray& x) {
    t = target;
    x = extras;
  };
  return e;
}

}  // namespace

TEST(RVHtmlBody, EmptyParagraphInBothForms) {
  HtmlDoc d;
  d.doc.AddTextItem(QByteArray(), 0, 0);
  EXPECT_EQ(d.Html(rvhtmlTextBoxExport), "<div class=\"tvld\">\r\n<div><BR></div>\r\n</div>\r\n");
  EXPECT_EQ(d.Html(rvhtmlTextBoxDesign),
            "<FONT style=\"font-size:13px\" color=\"#000000\" face=\"Arial\">\r\n<div><BR></div>\r\n</FONT>\r\n");
  EXPECT_EQ(d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper), "<div><BR></div>\r\n");
  d.style.TextStyles()[0]->Size = 12;
  EXPECT_TRUE(d.Html(rvhtmlTextBoxDesign).startsWith("<FONT style=\"font-size:16px\""));
}

TEST(RVHtmlBody, NothingForHeadOrEndAndFalseWithoutStyles) {
  HtmlDoc d;
  d.Text("a", 0);
  EXPECT_EQ(d.Html(rvhtmlHeadOnly), "");
  EXPECT_EQ(d.Html(rvhtmlEndOnly | rvhtmlTextBoxExport), "");
  TCustomRVData bare;
  TRVHTMLSaveParams params;
  QByteArray out;
  EXPECT_FALSE(SaveHTMLBodyToStream(bare, out, params));
  EXPECT_TRUE(out.isEmpty());
}

TEST(RVHtmlBody, RunsGetFontTagsRelativeToStyleZero) {
  struct Case {
    int style;
    QByteArray exportHtml, designHtml;
  };
  const Case cases[] = {
      {0, "<div>x</div>", "<div>x</div>"},
      {1, "<div><font class=\"ws14\"><B>x</B></font></div>", "<div><font style=\"font-size:19px;\"><B>x</B></font></div>"},
      {2, "<div><SUP>x</SUP></div>", "<div><SUP>x</SUP></div>"},
      {3, "<div><sub>x</sub></div>", "<div><sub>x</sub></div>"},
      {6, "<div><font face=\"Times New Roman\"><I>x</I></font></div>",
       "<div><font face=\"Times New Roman\"><I>x</I></font></div>"},
      {8, "<div><font style=\"background-color:#FFFF00;\">x</font></div>",
       "<div><font style=\"background-color:#FFFF00;\">x</font></div>"},
  };
  for (const Case& c : cases) {
    HtmlDoc d;
    d.Text("x", c.style);
    EXPECT_EQ(d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper), c.exportHtml + "\r\n") << c.style;
    EXPECT_EQ(d.Html(rvhtmlTextBoxDesign | rvhtmlNoWrapper), c.designHtml + "\r\n") << c.style;
  }
}

TEST(RVHtmlBody, TextIsEscapedAndReferencedByCodePoint) {
  HtmlDoc d;
  d.Text("a  b<c>&d", 0);
  d.Text(QString::fromUtf16(u" \u00e9\U0001F600 "), 5);  // Unicode text with blanks at both ends
  d.Text(QString::fromUtf16(u"caf\u00e9"), 0);         // 8-bit text of code page 1252
  d.Text(QString::fromUtf16(u"\u0416"), 7);            // 8-bit text of the Cyrillic code page
  const QByteArray html = d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper);
  EXPECT_NE(html.indexOf("<div>a&nbsp; b&lt;c&gt;&amp;d</div>"), -1) << html.constData();
  EXPECT_NE(html.indexOf("&nbsp;&#233;&#128512;&nbsp;"), -1) << html.constData();
  EXPECT_EQ(html.indexOf("&#55357;"), -1);  // never a surrogate half
  EXPECT_NE(html.indexOf("caf&#233;"), -1);
  EXPECT_NE(html.indexOf("&#1046;"), -1);
  for (char c : html) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "plain ASCII output";
}

// A blank at either end of a text item is a plain space where the browser
// keeps it, so that a line of links parted by ", " or "x <b>y</b> z" can
// wrap there; "&nbsp;" only where the browser would drop a plain one: next
// to another blank, at the start or end of a line. 8-bit (style 0) and
// Unicode (style 5) text alike, in both forms of the writer.
TEST(RVHtmlBody, BlanksAtItemEndsLetTheLineBreakWhereTheBrowserKeepsThem) {
  struct Piece {
    const char* text;
    int style;
    int starts;  // 0: goes on in the line, 1: a new paragraph, 2: a new line of the paragraph
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    QByteArray html;  // without the wrapper; S and E stand for the tags around a run of style 1
    QByteArray unicodeHtml = {};  // when Unicode text writes a run of blanks its own way
  };
  const Case cases[] = {
      {"links parted by commas", {{"one", 4, 1}, {", ", 0, 0}, {"two", 4, 0}, {", ", 0, 0}, {"three", 4, 0}},
       "<div>one, two, three</div>"},
      {"a bold word between blanks", {{"x ", 0, 1}, {"y", 1, 0}, {" z", 0, 0}}, "<div>x SyE z</div>"},
      {"blanks meeting across items", {{"x ", 0, 1}, {" y", 1, 0}}, "<div>x S&nbsp;yE</div>"},
      {"a blank at the start and end of a paragraph", {{" x ", 0, 1}}, "<div>&nbsp;x&nbsp;</div>"},
      {"blanks around a line break",
       {{"x ", 0, 1}, {" y", 0, 2}},
       "<div>x&nbsp;<br>\r\n&nbsp;y</div>"},
      {"a run of blanks ending an item", {{"x  ", 0, 1}, {"y", 1, 0}}, "<div>x&nbsp; SyE</div>",
       "<div>x &nbsp;SyE</div>"},
      {"an empty run between blanks", {{"x ", 0, 1}, {"", 1, 0}, {" y", 0, 0}},
       "<div>x SE&nbsp;y</div>"},
  };
  for (const Case& c : cases) {
    for (const int plain : {0, 5}) {
      SCOPED_TRACE(std::string(c.what) + (plain == 0 ? ", 8-bit text" : ", Unicode text"));
      HtmlDoc d;
      for (const Piece& p : c.pieces) {
        const int style = p.style == 0 ? plain : p.style;
        d.Text(QString::fromLatin1(p.text), style, p.starts == 0 ? -1 : 0);
        if (p.starts == 2) d.doc.GetItem(d.doc.ItemCount() - 1)->SetBR(true);
      }
      const QByteArray& html = plain == 5 && !c.unicodeHtml.isEmpty() ? c.unicodeHtml : c.html;
      QByteArray exported = html, design = html;
      exported.replace("S", "<font class=\"ws14\"><B>").replace("E", "</B></font>");
      design.replace("S", "<font style=\"font-size:19px;\"><B>").replace("E", "</B></font>");
      EXPECT_EQ(d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper), exported + "\r\n");
      EXPECT_EQ(d.Html(rvhtmlTextBoxDesign | rvhtmlNoWrapper), design + "\r\n");
    }
  }
}

// A tab is written as blanks in pairs; a line's first and last blank are
// fixed ones, or the browser would drop them and the tab would shrink.
TEST(RVHtmlBody, TabsKeepEveryBlankWhereTheyStartOrEndALine) {
  struct Case {
    const char* what;
    const char* before;  // text before the tab in its paragraph, nullptr: the tab starts it
    const char* after;   // text after it, nullptr: the tab ends the paragraph
    QByteArray html;
  };
  const Case cases[] = {
      {"inside a line", "a", "b", "<div>a &nbsp; &nbsp;b</div>"},
      {"starting a line", nullptr, "b", "<div>&nbsp; &nbsp; b</div>"},
      {"ending a line", "a", nullptr, "<div>a &nbsp; &nbsp;</div>"},
      {"alone in its line", nullptr, nullptr, "<div>&nbsp; &nbsp;&nbsp;</div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HtmlDoc d;
    if (c.before) d.Text(QString::fromLatin1(c.before), 0);
    d.Tab(0);
    if (!c.before) d.doc.GetItem(d.doc.ItemCount() - 1)->SetSameAsPrev(false);
    if (c.after) d.More(QString::fromLatin1(c.after), 0);
    EXPECT_EQ(d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper), c.html + "\r\n");
    EXPECT_EQ(d.Html(rvhtmlTextBoxDesign | rvhtmlNoWrapper), c.html + "\r\n");
  }
}

TEST(RVHtmlBody, HtmlCodeAndRtfOnlyStyles) {
  HtmlDoc d;
  TFontInfo* code = d.style.TextStyles().Add();
  code->Options = rvteoHTMLCode;
  TFontInfo* rtf = d.style.TextStyles().Add();
  rtf->Options = rvteoRTFCode;
  d.Text("<b>raw</b>", 9);
  d.More("secret", 10);
  const QByteArray html = d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper);
  EXPECT_EQ(html, "<div><b>raw</b></div>\r\n");
}

TEST(RVHtmlBody, HyperlinksHintsAndEscapedAttributes) {
  HtmlDoc d;
  d.Text("go", 4);
  d.doc.GetItem(0)->Tag.Str = "url=x";
  const QByteArray html = d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper,
                                 linkEvents("page://a\"b<c>&d", "title=\"t\" class=\"k\""));
  // a link style gets neither colour nor underline of its own
  EXPECT_EQ(html, "<div><a href=\"page://a&quot;b&lt;c&gt;&amp;d\" title=\"t\" class=\"k\">go</a></div>\r\n");

  HtmlDoc big;
  big.style.TextStyles()[4]->Size = 14;
  big.Text("go", 4);
  EXPECT_EQ(big.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper, linkEvents("u", "")),
            "<div><font class=\"ws14\"><a href=\"u\">go</a></font></div>\r\n");
  // without a target nor extras there is no link
  EXPECT_EQ(big.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper), "<div><font class=\"ws14\">go</font></div>\r\n");

  HtmlDoc hinted;
  hinted.Text("h", 1);
  hinted.doc.GetItem(0)->Hint = "say \"so\" <now>";
  EXPECT_EQ(hinted.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper),
            "<div><span title=\"say 'so' &lt;now&gt;\"><font class=\"ws14\"><B>h</B></font></span></div>\r\n");
}

TEST(RVHtmlBody, ParagraphsLineBreaksAndAnchors) {
  HtmlDoc d;
  d.Text("one", 0, 1);
  d.doc.SetNewParagraphOnAdd(false);
  d.Text("two", 0, 1);  // a new line in the same paragraph
  d.doc.SetNewParagraphOnAdd(true);
  d.doc.AppendCheckpoint("first \"mark\"", false, TRVTag());
  d.Text("three", 0, 0);
  d.doc.AppendCheckpoint("end", false, TRVTag());
  EXPECT_EQ(d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper),
            "<div align=center style=\"margin-left:20px;margin-right:10px;line-height:1.50;\">one<br>\r\ntwo</div>\r\n"
            "<div>\r\n<a name=RichTextCheckpoint0></a>three</div>\r\n<a name=RichTextCheckpoint1></a>");
  const QByteArray named = d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper | rvhtmlCheckpointNames);
  EXPECT_NE(named.indexOf("<a name=\"first &quot;mark&quot;\"></a>three"), -1);

  // An anchor inside a word keeps the word whole: no line break before it.
  HtmlDoc inWord;
  inWord.Text("wh", 0, 0);
  inWord.doc.AppendCheckpoint("", false, TRVTag());
  inWord.More("ole", 0);
  EXPECT_EQ(inWord.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper), "<div>wh<a name=RichTextCheckpoint0></a>ole</div>\r\n");
}

TEST(RVHtmlBody, BulletedListThenPlainParagraph) {
  HtmlDoc d;
  for (const char* s : {"a", "b", "c"}) {
    d.doc.SetParaListMarker(-1, 0, false, 0, 1, 0);
    d.More(s, 0);
  }
  d.Text("after", 0);
  const QByteArray html = d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper);
  EXPECT_EQ(html, "<UL>\r\n<li>a</li>\r\n<li>b</li>\r\n<li>c</li>\r\n</UL>\r\n<div>after</div>\r\n");
  EXPECT_EQ(html.count("<UL>"), 1);
  EXPECT_EQ(html.count("</li>"), 3);
}

// A list item keeps its paragraph's alignment in both HTML forms, as a
// plain paragraph does; left alignment writes nothing.
TEST(RVHtmlBody, ListItemsKeepTheirParagraphsAlignment) {
  const struct {
    TRVAlignment alignment;
    const char* attr;
  } cases[] = {{rvaLeft, "<li>"},
               {rvaCenter, "<li style=\"text-align:center\">"},
               {rvaRight, "<li style=\"text-align:right\">"},
               {rvaJustify, "<li style=\"text-align:justify\">"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    HtmlDoc d;
    TParaInfo* para = d.style.ParaStyles().Add();
    para->Alignment = c.alignment;
    const int paraNo = d.style.ParaStyles().Count() - 1;
    d.doc.SetParaListMarker(-1, 0, false, paraNo, 1, 0);
    d.More("item", 0);
    for (const int options : {rvhtmlTextBoxExport, rvhtmlTextBoxDesign}) {
      const QByteArray html = d.Html(options | rvhtmlNoWrapper);
      EXPECT_NE(html.indexOf(QByteArray(c.attr) + "item</li>"), -1) << html.constData();
    }
  }
}

TEST(RVHtmlBody, NumberedListsWithLevels) {
  HtmlDoc d;
  d.doc.SetParaListMarker(-1, 1, false, 0, 1, 0);
  d.More("one", 0);
  d.doc.SetParaListMarker(-1, 1, false, 0, 1, 1);
  d.More("one a", 0);
  d.doc.SetParaListMarker(-1, 1, false, 0, 1, 0);
  d.More("two", 0);
  d.doc.SetParaListMarker(-1, 0, false, 1, 1, 0);  // another list in an indented paragraph
  d.More("dot", 0);
  const QByteArray html = d.Html(rvhtmlTextBoxDesign | rvhtmlNoWrapper);
  const char* margins = " style=\"margin-top:0px;margin-bottom:0px\"";
  SCOPED_TRACE(html.constData());
  // the deeper list stands inside the list item before it
  EXPECT_EQ(html, QByteArray("<OL") + margins + ">\r\n<li value=1>one<OL type=a" + margins +
                      ">\r\n<li value=1>one a</li>\r\n</OL></li>\r\n<li value=2>two</li>\r\n</OL>\r\n<UL" +
                      margins + ">\r\n<li style=\"margin-left: 0;text-align:center;line-height:1.50;\">dot</li>\r\n</UL>\r\n");
  // a list that starts two levels deep gets an unmarked item for the level between
  HtmlDoc deep;
  deep.doc.SetParaListMarker(-1, 1, false, 0, 1, 1);
  deep.More("x", 0);
  EXPECT_EQ(deep.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper),
            "<OL><li style=\"list-style-type:none\"><OL type=a>\r\n<li value=1>x</li>\r\n</OL></li></OL>\r\n");
  // markers as text: ordinary paragraphs holding the marker's text
  const QByteArray asText = d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper | rvhtmlMarkersAsText);
  EXPECT_EQ(asText.indexOf("<li"), -1);
  EXPECT_NE(asText.indexOf("<div><FONT size=1>1.</FONT>one</div>"), -1) << asText.constData();
}

TEST(RVHtmlBody, ObjectItems) {
  HtmlDoc d;
  d.doc.AppendBreakEx(2, 0, TRVTag(), clNone);
  d.doc.AppendBreakEx(1, 0, TRVTag(), clRed);
  d.Text("a", 0);
  d.Tab(0);
  d.Tab(1)->Leader = ".";
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  auto* pic = new TRVGraphicItemInfo(&d.doc, std::make_unique<TRVGraphic>("TPNGObject", png), 1);
  pic->ParaNo = -1;
  pic->Alt = "a \"quoted\" <alt>";
  d.doc.AppendItem("C:\\pics\\p 1.png", pic);

  TRVHTMLEvents e;
  e.SaveImage = [](const TCustomRVData& data, int itemNo, const QString&, TColor, QByteArray& location,
                   bool& doDefault) {
    location = "images:///" + data.GetItemTextRaw(itemNo);
    doDefault = false;
  };
  const QByteArray html = d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper, e);
  EXPECT_NE(html.indexOf("<HR noshade size=2 >\r\n"), -1) << html.constData();
  EXPECT_NE(html.indexOf("<HR noshade size=1 color=\"#FF0000\" >\r\n"), -1);
  EXPECT_NE(html.indexOf("<div>a &nbsp; &nbsp;<font class=\"ws14\"><B>....</B></font>"), -1) << html.constData();
  EXPECT_NE(html.indexOf("<IMG align=middle border=0 alt=\"a &quot;quoted&quot; &lt;alt&gt;\" "
                         "src=\"images:///C:/pics/p 1.png\">"),
            -1)
      << html.constData();
  // HR tags stand between the wrapper and the paragraphs, never inside a paragraph
  EXPECT_TRUE(html.startsWith("<HR"));

  // the default location: the picture saved as a numbered JPEG beside the page
  HtmlDoc plain;
  auto* p2 = new TRVGraphicItemInfo(&plain.doc, std::make_unique<TRVGraphic>("TPNGObject", png), 0);
  plain.doc.AppendItem("x", p2);
  TRVHTMLSaveParams params;
  params.Options = rvhtmlPictureBorder0 | rvhtmlNoWrapper;
  params.Path = QDir::tempPath() + "/tavolin-htmltest-" + QString::number(QCoreApplication::applicationPid());
  params.ImagePrefix = "img";
  QByteArray out;
  ASSERT_TRUE(SaveHTMLBodyToStream(plain.doc, out, params));
  EXPECT_EQ(out, "<div><IMG border=0 src=\"img1.jpg\"></div>\r\n");
  EXPECT_TRUE(QImage(params.Path + "/img1.jpg").size() == QSize(4, 3));
  EXPECT_EQ(params.ImageSaveNo, 1);
  QDir(params.Path).removeRecursively();
}

TEST(RVHtmlBody, TheSaveItemEventWritesObjectsInsteadOfThem) {
  // A tab (an object in a text style) and a picture (an object of its own).
  HtmlDoc d;
  d.Text("a", 0);
  d.Tab(1);
  auto* pic = new TRVGraphicItemInfo(&d.doc, std::make_unique<TRVGraphic>("TPNGObject", QByteArray("png")), 0);
  pic->ParaNo = -1;
  d.doc.AppendItem("p.png", pic);
  struct Case {
    const char* what;
    bool tabs, pictures;
    QByteArray html;
  };
  const Case cases[] = {
      {"both", true, true, "<div>a<font class=\"ws14\"><B>[2]</B></font>[3]</div>\r\n"},
      {"the tab", true, false, "<div>a<font class=\"ws14\"><B>[2]</B></font><IMG border=0 src=\"@\"></div>\r\n"},
      {"the picture", false, true, "<div>a<font class=\"ws14\"><B> &nbsp; &nbsp;</B></font>[3]</div>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRVHTMLEvents e;
    e.SaveItem = [&](const TCustomRVData& data, int itemNo, QByteArray& html) {
      const int styleNo = data.GetItem(itemNo)->StyleNo;
      if (!(styleNo == rvsTab && c.tabs) && !(styleNo == rvsPicture && c.pictures)) return false;
      html = "[" + QByteArray::number(itemNo + 1) + "]";
      return true;
    };
    e.SaveImage = [](const TCustomRVData&, int, const QString&, TColor, QByteArray& location, bool& doDefault) {
      location = "@";
      doDefault = false;
    };
    const QByteArray html = d.Html(rvhtmlTextBoxExport | rvhtmlNoWrapper, e);
    EXPECT_EQ(html, c.html) << html.constData();
  }
}

TEST(RVHtmlBody, ImageListPicturesAreSavedAsFilesOncePerPicture) {
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 160, 0), blue = qRgb(0, 0, 255);
  TCustomImageList il(10, 8);
  for (QRgb c : {red, green, blue}) {
    // Each picture with its 4 x 4 top-left corner clear.
    QImage img(10, 8, QImage::Format_ARGB32);
    img.fill(c);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) img.setPixel(x, y, 0);
    il.Add(img);
  }
  auto close = [](QRgb a, QRgb b) {  // a JPEG's colours, near enough
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 90;
  };
  for (const bool asText : {true, false}) {
    SCOPED_TRACE(asText ? "markers as text" : "list items");
    HtmlDoc d;
    TRVListLevel* level = d.style.ListStyles().Add()->Levels.Add();
    level->ListType = rvlstImageList;
    level->ImageList = &il;
    level->ImageIndex = 2;
    auto add = [&](TRVBulletItemInfo* b, int index, int para) {
      b->StyleNo = dynamic_cast<TRVHotspotItemInfo*>(b) ? rvsHotspot : rvsBullet;
      b->ParaNo = para;
      b->Spacing = 0;
      b->ImageList = &il;
      b->ImageIndex = index;
      d.doc.AppendItem("b", b);
    };
    add(new TRVBulletItemInfo(&d.doc), 0, 0);
    auto* spot = new TRVHotspotItemInfo(&d.doc);
    spot->HotImageIndex = 2;
    add(spot, 1, -1);
    add(new TRVBulletItemInfo(&d.doc), 0, -1);  // the same picture again
    d.doc.SetParaListMarker(-1, 2, false, 0, 1, 0);
    d.More("item", 0);
    TRVHTMLSaveParams params;
    params.Options = rvhtmlPictureBorder0 | rvhtmlPictureSizes | rvhtmlNoWrapper | (asText ? rvhtmlMarkersAsText : 0);
    params.Path = QDir::tempPath() + "/tavolin-htmlil-" + QString::number(QCoreApplication::applicationPid());
    params.ImagePrefix = "il";
    params.Color = clYellow;  // what the clear corners are flattened on
    QDir(params.Path).removeRecursively();
    QByteArray out;
    ASSERT_TRUE(SaveHTMLBodyToStream(d.doc, out, params));
    SCOPED_TRACE(out.constData());
    const QByteArray tag = "<IMG border=0 width=10 height=8 src=\"";
    EXPECT_NE(out.indexOf("<div>" + tag + "il1.jpg\">" + tag + "il2.jpg\">" + tag + "il1.jpg\"></div>"), -1);
    if (asText)
      EXPECT_NE(out.indexOf("<div>" + tag + "il3.jpg\">item</div>"), -1);
    else
      EXPECT_NE(out.indexOf("<li style=\"list-style-image: url('il3.jpg')\">item</li>"), -1);
    EXPECT_EQ(params.ImageSaveNo, 3);
    const QRgb colours[] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
      const QImage img(params.Path + "/il" + QString::number(i + 1) + ".jpg");
      ASSERT_EQ(img.size(), QSize(10, 8)) << i;
      EXPECT_TRUE(close(img.pixel(7, 5), colours[i])) << i << " " << std::hex << img.pixel(7, 5);
      EXPECT_TRUE(close(img.pixel(1, 1), qRgb(255, 255, 0))) << i << " " << std::hex << img.pixel(1, 1);
    }
    QDir(params.Path).removeRecursively();
  }
}
