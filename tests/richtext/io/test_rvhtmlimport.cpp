#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "richtext/document/CRVData.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/io/RVHtmlCss.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxStore.h"
#include "richtext/document/RVUni.h"

using namespace tavolin;

namespace {

struct Imported {
  TRVStyle style;
  TCustomRVData doc;
  TRvHtmlImporter imp;
  Imported() {
    doc.SetRVStyle(&style);
    doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
    imp.Encoding = rvhtmleUTF8;
    imp.DefaultFontName = QStringLiteral("Arial");
    imp.DefaultFontSize = 10;
  }
  void load(const QByteArray& html) { imp.LoadHtml(doc, html); }

  QString font(int s) const {
    const TFontInfo* f = style.TextStyles().At(s);
    QString out = QStringLiteral("%1 %2").arg(f->FontName).arg(f->Size);
    if (f->Style & fsBold) out += QStringLiteral(" b");
    if (f->Style & fsItalic) out += QStringLiteral(" i");
    if (f->Style & fsUnderline) out += QStringLiteral(" u");
    if (f->Style & fsStrikeOut) out += QStringLiteral(" s");
    if (f->Color != clWindowText) out += QStringLiteral(" #%1").arg(quint32(f->Color), 6, 16, QLatin1Char('0'));
    if (f->BackColor != clNone) out += QStringLiteral(" on #%1").arg(quint32(f->BackColor), 6, 16, QLatin1Char('0'));
    if (f->VShift) out += QStringLiteral(" v%1").arg(f->VShift);
    if (f->Jump) out += QStringLiteral(" link");
    return out;
  }
  // The alignment, and "+n" for a text indented n pixels.
  QString align(int p) const {
    static const char* names[] = {"left", "right", "center", "justify"};
    const TParaInfo* para = style.ParaStyles().At(p);
    QString out = QString::fromLatin1(names[para->Alignment]);
    if (para->LeftIndent) out += QStringLiteral("+%1").arg(para->LeftIndent);
    return out;
  }
  // One line per paragraph: "align|" then the items: text "..."{font},
  // markers <list.level#number>, pictures [pic], lines ---, tables [table],
  // tags after "->";
  // "/" before an item that starts a new line of its paragraph.
  QString dump() const {
    QStringList paras;
    QString cur;
    for (int i = 0; i < doc.ItemCount(); ++i) {
      const TCustomRVItemInfo* item = doc.GetItem(i);
      if (doc.IsParaStart(i)) {
        if (i > 0) paras << cur;
        cur = align(item->ParaNo) + QLatin1Char('|');
      } else if (item->GetBR()) {
        cur += QLatin1Char('/');
      }
      const int st = item->StyleNo;
      if (st >= 0) {
        const QString text = item->IsUnicode() ? RawToWideString(doc.GetItemTextRaw(i))
                                               : RawToWideString(AnsiToUnicode(1252, doc.GetItemTextRaw(i)));
        cur += QStringLiteral("\"%1\"{%2}").arg(text, font(st));
      } else if (st == rvsListMarker) {
        const auto* m = static_cast<const TRVMarkerItemInfo*>(item);
        cur += QStringLiteral("<%1.%2#%3>").arg(m->ListNo).arg(m->Level).arg(m->StartFrom);
      } else if (st == rvsPicture || st == rvsHotPicture) {
        cur += QStringLiteral("[pic]");
      } else if (st == rvsBreak) {
        cur += QStringLiteral("---");
      } else if (st == rvsTable) {
        cur += QStringLiteral("[table]");
      }
      if (!item->Tag.Str.isEmpty()) cur += QStringLiteral("->") + QString::fromUtf8(item->Tag.Str);
    }
    if (doc.ItemCount() > 0) paras << cur;
    return paras.join(QLatin1Char('\n'));
  }
};

QString importDump(const QByteArray& html) {
  Imported im;
  im.load(html);
  return im.dump();
}

}  // namespace

TEST(HtmlImport, DocumentsFromHtml) {
  struct Case {
    const char* html;
    const char* dump;
  } cases[] = {
      {"hello", "left|\"hello\"{Arial 10}"},
      {"<p align=center>x</p><p>y</p>", "center|\"x\"{Arial 10}\nleft|\"y\"{Arial 10}"},
      {"a<br>b", "left|\"a\"{Arial 10}\nleft|\"b\"{Arial 10}"},
      {"a<br><br>b", "left|\"a\"{Arial 10}\nleft|\"\"{Arial 10}\nleft|\"b\"{Arial 10}"},
      {"<b>a</b> <i>b</i>", "left|\"a\"{Arial 10 b}\" b\"{Arial 10 i}"},
      {"<b>a<i>b</b>c</i>d", "left|\"a\"{Arial 10 b}\"b\"{Arial 10 b i}\"c\"{Arial 10 i}\"d\"{Arial 10}"},
      {"<u>u</u><strike>s</strike><strong>w</strong><em>e</em>",
       "left|\"u\"{Arial 10 u}\"s\"{Arial 10 s}\"w\"{Arial 10 b}\"e\"{Arial 10 i}"},
      {"<font size=+1>a</font><font size=7>b</font><font size=x>c</font>",
       "left|\"a\"{Arial 12}\"b\"{Arial 36}\"c\"{Arial 12}"},
      {"<font face=\"Verdana, sans-serif\" color=red>r</font><font color=SILVER>s</font>"
       "<font color=#zz>z</font><font color=#00ff00>g</font>",
       "left|\"r\"{Verdana 10 #0000ff}\"s\"{Arial 10 #c0c0c0}\"z\"{Arial 10 #000000}\"g\"{Arial 10 #00ff00}"},
      {"x<sup>2</sup>y<sub>i</sub>", "left|\"x\"{Arial 10}\"2\"{Arial 5 v45}\"y\"{Arial 10}\"i\"{Arial 5 v-25}"},
      // A sup or sub gives back the size and shift it found, nested or not,
      // and halving never goes below one point.
      {"x<sup>y<sup>2</sup>z</sup>w",
       "left|\"x\"{Arial 10}\"y\"{Arial 5 v45}\"2\"{Arial 2 v45}\"z\"{Arial 5 v45}\"w\"{Arial 10}"},
      {"<font size=1>a<sub>b</sub>c</font><sup><sub>d</sub>e</sup>f",
       "left|\"a\"{Arial 8}\"b\"{Arial 4 v-25}\"c\"{Arial 8}\"d\"{Arial 2 v-25}\"e\"{Arial 5 v45}\"f\"{Arial 10}"},
      {"<sub><sub><sub><sub><sub>tiny</sub></sub></sub></sub></sub>after",
       "left|\"tiny\"{Arial 1 v-25}\"after\"{Arial 10}"},
      {"<sup><b>x</b></sup>y</sup>z", "left|\"x\"{Arial 5 b v45}\"y\"{Arial 10}\"z\"{Arial 10}"},
      // Every heading is bold text of 10 points, whatever its level; the
      // text after it has the size from before.
      {"<h1>T</h1>text<h3>U</h3><h6><i>V</i></h6><font size=5><h2>W</h2>x</font>",
       "left|\"T\"{Arial 10 b}\nleft|\"text\"{Arial 10}\nleft|\"U\"{Arial 10 b}\nleft|\"V\"{Arial 10 b i}\n"
       "left|\"W\"{Arial 10 b}\nleft|\"x\"{Arial 18}"},
      {"<small>s</small><big>b<big>B</big></big>x", "left|\"s\"{Arial 8}\"b\"{Arial 12}\"B\"{Arial 14}\"x\"{Arial 10}"},
      // Font declarations of style attributes; a span gives back what it took.
      {"<span style=\"color:rgb(255,0,0);font-size:18pt\">r</span>"
       "<span style=\"font-family:'Courier New';font-weight:bold;font-style:italic\">c</span>"
       "<b><span style=\"font-weight:400;text-decoration:underline\">n</span>b</b>"
       "<span style=\"background-color:#00ff00\">p</span><font color=red style=\"color:#00f\">f</font>e",
       "left|\"r\"{Arial 18 #0000ff}\"c\"{Courier New 10 b i}\"n\"{Arial 10 u}\"b\"{Arial 10 b}"
       "\"p\"{Arial 10}\"f\"{Arial 10 #ff0000}\"e\"{Arial 10}"},
      // A style attribute as a browser writes it out: its quotes as references.
      {"<span style=\"font-family: &quot;Courier New&quot;, monospace; font-size: 18pt;\">c</span>e",
       "left|\"c\"{Courier New 18}\"e\"{Arial 10}"},
      {"go <a href=\"page2.html\">there</a> now",
       "left|\"go \"{Arial 10}\"there\"{Arial 10 u #ff0000 link}->page2.html\" now\"{Arial 10}"},
      {"<a href=a.htm>a<a href=b.htm>b</a>c",
       "left|\"a\"{Arial 10 u #ff0000 link}->a.htm\"b\"{Arial 10 u #ff0000 link}->a.htm\"c\"{Arial 10}"},
      {"Tom &amp; Jerry &copy; &lt;b&gt; &#8364; &unknown; Tom & Jerry",
       // A "&" that starts no reference is text, as a browser shows it.
       "left|\"Tom & Jerry \u00a9 <b> \u20ac &unknown; Tom & Jerry\"{Arial 10}"},
      {"<pre>a  b\r\n\r\nc</pre>",
       "left|\"a  b\"{Courier New 10}\nleft|\"\"{Courier New 10}\nleft|\"c\"{Courier New 10}"},
      {"a<hr>b", "left|\"a\"{Arial 10}\nleft|---\nleft|\"b\"{Arial 10}"},
      {"<script>document.write('x')</script><title>T</title>y<!-- c -->", "left|\"y\"{Arial 10}"},
      // Broken markup: unclosed, unopened and stray tags, a lone "<".
      {"<b>bold<p>para</i></b></font></a>tail <", "left|\"bold\"{Arial 10 b}\nleft|\"para\"{Arial 10 b}\"tail \"{Arial 10}"},
      {"<p align=right>r<div align=center>c</div>d", "right|\"r\"{Arial 10}\ncenter|\"c\"{Arial 10}\nright|\"d\"{Arial 10}"},
      {"<span>plain</span><b><span style=x>x</span>y</b>", "left|\"plain\"{Arial 10}\"x\"{Arial 10 b}\"y\"{Arial 10 b}"},
      // Blocks read only for their text still end paragraphs: words never run together.
      {"<dl><dt>a</dt><dd>b</dd></dl>", "left|\"a\"{Arial 10}\nleft|\"b\"{Arial 10}"},
      {"<dt>quote</dt><dd>Format <i>it</i></dd>c",
       "left|\"quote\"{Arial 10}\nleft|\"Format \"{Arial 10}\"it\"{Arial 10 i}\nleft|\"c\"{Arial 10}"},
      {"x<section>y</section><blockquote>z</blockquote><footer>w",
       "left|\"x\"{Arial 10}\nleft|\"y\"{Arial 10}\nleft|\"z\"{Arial 10}\nleft|\"w\"{Arial 10}"},
      // Inline tags the importer does not read join nothing apart.
      {"a<abbr>b</abbr>c", "left|\"a\"{Arial 10}\"b\"{Arial 10}\"c\"{Arial 10}"},
      // A link to the page itself is a link all the same.
      {"see <a href=\"\">this</a>", "left|\"see \"{Arial 10}\"this\"{Arial 10 u #ff0000 link}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(importDump(c.html).toStdString(), std::string(c.dump));
  }
}

TEST(HtmlImport, Lists) {
  struct Case {
    const char* html;
    const char* dump;
  } cases[] = {
      {"<ul><li>a<li>b</ul>", "left|<0.0#1>\"a\"{Arial 10}\nleft|<0.0#2>\"b\"{Arial 10}"},
      {"<ol><li>a<li value=5>b<li>c</ol>",
       "left|<0.0#1>\"a\"{Arial 10}\nleft|<0.0#5>\"b\"{Arial 10}\nleft|<0.0#6>\"c\"{Arial 10}"},
      {"<ol start=3><li>a<ol><li>b</ol><li>c</ol>",
       "left|<0.0#3>\"a\"{Arial 10}\nleft|<0.1#1>\"b\"{Arial 10}\nleft|<0.0#4>\"c\"{Arial 10}"},
      // A new outermost list makes a new list style.
      {"<ul><li>a</ul><ul><li>b</ul>", "left|<0.0#1>\"a\"{Arial 10}\nleft|<1.0#1>\"b\"{Arial 10}"},
      // An item outside any list has no marker.
      {"<li>x", "left|\"x\"{Arial 10}"},
      {"<ul><li></ul>", "left|<0.0#1>\"\"{Arial 10}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(importDump(c.html).toStdString(), std::string(c.dump));
  }
}

// A list item's marker stands on the line of the item's first text, and the
// item's other blocks follow on lines of their own with no marker, as a
// browser shows them: no empty bullets, no bullets the page does not show.
TEST(HtmlImport, ListItemsHoldingBlocks) {
  struct Case {
    const char* html;
    const char* dump;
  } cases[] = {
      {"<ul>\n<li><p>Alpha item</p></li>\n<li><p>Bravo item</p></li>\n</ul>",
       "left|<0.0#1>\"Alpha item\"{Arial 10}\nleft|<0.0#2>\"Bravo item\"{Arial 10}"},
      {"<ul><li><p>A</p>more<p>B</p></li><li>x</ul>",
       "left|<0.0#1>\"A\"{Arial 10}/\"more\"{Arial 10}/\"B\"{Arial 10}\nleft|<0.0#2>\"x\"{Arial 10}"},
      {"<ul><li><div>c</div><div>d</div></li></ul>", "left|<0.0#1>\"c\"{Arial 10}/\"d\"{Arial 10}"},
      {"<ol><li>a<br>b<br><br>c</ol>",
       "left|<0.0#1>\"a\"{Arial 10}/\"b\"{Arial 10}/\"\"{Arial 10}/\"c\"{Arial 10}"},
      {"<ol><li><pre>\nx\ny\n</pre></li><li>z</ol>",
       "left|<0.0#1>\"x\"{Courier New 10}/\"y\"{Courier New 10}\nleft|<0.0#2>\"z\"{Arial 10}"},
      {"<ol><li><pre>\n\nx</pre></ol>", "left|<0.0#1>\"\"{Courier New 10}/\"x\"{Courier New 10}"},
      {"<ul><li><p>x</p><ul><li><p>y</p></li></ul></li><li>z</ul>",
       "left|<0.0#1>\"x\"{Arial 10}\nleft|<0.1#1>\"y\"{Arial 10}\nleft|<0.0#2>\"z\"{Arial 10}"},
      // Text after a nested list stays in its item: no marker, under the
      // item's text, its later blocks on new lines; text in a list outside
      // any item is a paragraph of its own.
      {"<ul><li>x<ul><li>y</ul>z</ul><ul>loose</ul>",
       "left|<0.0#1>\"x\"{Arial 10}\nleft|<0.1#1>\"y\"{Arial 10}\nleft+48|\"z\"{Arial 10}\nleft|\"loose\"{Arial 10}"},
      {"<ol><li><p>x</p><ol><li>y<ul><li>w</ul>v</ol><p>z</p><div align=center>z2</div></li><li>next</ol>",
       "left|<0.0#1>\"x\"{Arial 10}\nleft|<0.1#1>\"y\"{Arial 10}\nleft|<0.2#1>\"w\"{Arial 10}\n"
       "left+72|\"v\"{Arial 10}\nleft+48|\"z\"{Arial 10}/\"z2\"{Arial 10}\nleft|<0.0#2>\"next\"{Arial 10}"},
      {"<ul><li>x<ul><li>y</ul></li>after<li>w</ul>",
       "left|<0.0#1>\"x\"{Arial 10}\nleft|<0.1#1>\"y\"{Arial 10}\nleft|\"after\"{Arial 10}\n"
       "left|<0.0#2>\"w\"{Arial 10}"},
      // An empty item is an empty bullet; one starting with a break, a
      // bullet over an empty line.
      {"<ul><li> </li><li>\n<li><br>w</ul>",
       "left|<0.0#1>\"\"{Arial 10}\nleft|<0.0#2>\"\"{Arial 10}\nleft|<0.0#3>\"\"{Arial 10}/\"w\"{Arial 10}"},
      // An item holding only a nested list keeps its number on a line of its
      // own, as Chromium shows it; one that shows no marker (as the engine
      // writes a list starting deeper) has no line.
      {"<ol><li>a<li><ol><li>inner</ol><li>c</ol>",
       "left|<0.0#1>\"a\"{Arial 10}\nleft|<0.0#2>\"\"{Arial 10}\nleft|<0.1#1>\"inner\"{Arial 10}\n"
       "left|<0.0#3>\"c\"{Arial 10}"},
      {"<ul><li style=\"list-style-type:none\"><ul><li>y</ul></ul>", "left|<0.1#1>\"y\"{Arial 10}"},
      {"<ul><li style=\"list-style-type:none\"><ul><li>y</ul>z</ul>",
       "left|<0.1#1>\"y\"{Arial 10}\nleft+48|\"z\"{Arial 10}"},
      {"<dl><dt>T</dt>\n<dd><p>one</p>\n<p>two</p></dd></dl>",
       "left|\"T\"{Arial 10}\nleft|\"one\"{Arial 10}\nleft|\"two\"{Arial 10}"},
      // An item outside any list is a paragraph of its own.
      {"a<li>x", "left|\"a\"{Arial 10}\nleft|\"x\"{Arial 10}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(importDump(c.html).toStdString(), std::string(c.dump));
  }
}

// What the text box stores: one bullet per item, with its text.
TEST(HtmlImport, TextBoxStoresOneBulletPerListItem) {
  TextBoxDocument box;
  ASSERT_TRUE(box.ImportHtml(QStringLiteral("<ul>\n<li><p>Alpha item</p></li>\n<li><p>Bravo item</p>\n"
                                            "<p>Bravo more</p></li>\n</ul>"),
                             TextBoxLinkCodec()));
  TextBoxStoredContent stored;
  ASSERT_TRUE(box.Save(TextBoxLinkCodec(), false, stored));
  EXPECT_TRUE(stored.html.contains(QStringLiteral("<li>Alpha item</li>\r\n<li>Bravo item<br>\r\nBravo more</li>")))
      << stored.html.toStdString();
  EXPECT_EQ(stored.html.count(QStringLiteral("<li")), 2) << stored.html.toStdString();
}

// Text after a list nested in an item is written inside that item, where a
// browser shows it under the item's text, and reads back as the same
// document; text after the list itself is not in it.
TEST(HtmlImport, TextAfterANestedListIsWrittenInsideItsItem) {
  const struct {
    const char* html;
    const char* written;  // the list as the text box writes it, tags and line ends dropped
  } cases[] = {
      {"<ul><li>x<ul><li>y</ul>z<p>z2</p></ul><p>after</p>", "<UL><li>x<UL><li>y</li></UL>z<br>z2</li></UL>"},
      {"<ol><li>a<ol><li>b<ol><li>c</ol>d</ol>e</li><li>f</ol>",
       "<OL><li>a<OL><li>b<OL><li>c</li></OL>d</li></OL>e</li><li>f</li></OL>"},
      {"<ul><li style=\"list-style-type:none\"><ul><li>y</ul>z</ul>",
       "<UL><li style=\"list-style-type:none\"><UL><li>y</li></UL>z</li></UL>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    Imported im;
    im.load(c.html);
    for (const int options : {rvhtmlTextBoxDesign, rvhtmlTextBoxExport}) {
      QByteArray written;
      TRVHTMLSaveParams params;
      params.Options = options;
      ASSERT_TRUE(SaveHTMLBodyToStream(im.doc, written, params));
      QByteArray list = written;
      list.replace("\r\n", "");
      static const QRegularExpression noise(QStringLiteral(" (style=\"margin[^\"]*\"|type=\\w+|value=\\d+)"));
      const QString plain = QString::fromUtf8(list).remove(noise);
      EXPECT_TRUE(plain.contains(QString::fromUtf8(c.written))) << written.toStdString();
      EXPECT_FALSE(plain.contains(QRegularExpression(QStringLiteral("<div[^>]*>[zde]")))) << written.toStdString();
      Imported back;
      back.load(written);
      EXPECT_EQ(back.dump().remove(QStringLiteral(" #000000")).toStdString(), im.dump().toStdString())
          << written.toStdString();
    }
  }
}

// A division indented by its style in pixels indents its text, and the
// divisions inside it from there; other units and values indent nothing.
TEST(HtmlImport, DivisionsIndentedInPixelsIndentTheirText) {
  QByteArray deep;
  for (int i = 0; i < 300; ++i) deep += "<div style=\"margin-left:20px\">";
  deep += "deep";
  const struct {
    const char* name;
    QByteArray html;
    const char* dump;
  } cases[] = {
      {"nested", "<div style=\"margin-left:20px\">a<div style=\"margin-left: 20.4px\">b</div>c</div>d",
       "left+20|\"a\"{Arial 10}\nleft+40|\"b\"{Arial 10}\nleft+20|\"c\"{Arial 10}\nleft|\"d\"{Arial 10}"},
      {"plain inside", "<div style=\"margin-left:16px\"><div>a</div><p align=center>b</p></div>",
       "left+16|\"a\"{Arial 10}\ncenter+16|\"b\"{Arial 10}"},
      {"negative", "<div style=\"margin-left:-30px\">a</div>", "left|\"a\"{Arial 10}"},
      {"other unit", "<div style=\"margin-left:2em\">a</div>", "left|\"a\"{Arial 10}"},
      {"not a number", "<div style=\"margin-left:nanpx\">a</div><div style=\"margin-left:px\">b</div>",
       "left|\"a\"{Arial 10}\nleft|\"b\"{Arial 10}"},
      {"vast", "<div style=\"margin-left:1e300px\">a</div>", "left+2000|\"a\"{Arial 10}"},
      {"deep", deep, "left+2000|\"deep\"{Arial 10}"},
      {"unclosed end", "a</div></div><div style=\"margin-left:8px\">b", "left|\"a\"{Arial 10}\nleft+8|\"b\"{Arial 10}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(importDump(c.html).toStdString(), c.dump);
  }
}

// Script, style and the other elements whose text holds no markup end at
// their own end tag, whatever quotes and tags they hold; comments end at
// their first "-->".
TEST(HtmlImport, ElementsWithoutMarkupEndAtTheirEndTag) {
  struct Case {
    const char* html;
    const char* dump;
  } cases[] = {
      {"<script>var h = \"<a href='\";</script><p>Kept text</p>", "left|\"Kept text\"{Arial 10}"},
      {"<SCRIPT type=x>if (a<b && c>d) s = '</scripts>' + \"<p title='\"</SCRIPT \n>after <b>bold</b>",
       "left|\"after \"{Arial 10}\"bold\"{Arial 10 b}"},
      {"<style>p:after { content: \"<a href='\" }</style>styled", "left|\"styled\"{Arial 10}"},
      {"<noembed><b>x</noembed>y<iframe src=a.htm><p>fallback</p></iframe>z", "left|\"yz\"{Arial 10}"},
      // A field shows what it holds as written, apart from the words beside it.
      {"see<textarea>a <b>b</b> &amp; c</textarea>d",
       "left|\"see\"{Arial 10}\" a <b>b</b> & c\"{Arial 10}\" d\"{Arial 10}"},
      {"a<!-->b<!--->c<!-- <p> -- <script> -->d", "left|\"abcd\"{Arial 10}"},
      // Unclosed, the script takes the rest of the page, as in a browser.
      {"a<script>b<p>c", "left|\"a\"{Arial 10}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(importDump(c.html).toStdString(), std::string(c.dump));
  }
  // The style block and title are read from their raw text.
  Imported im;
  im.load("<title>A <b> &amp; B</title><style><!-- body { color: #ff0000; } /* <p title='x> */ --></style>t");
  EXPECT_EQ(im.imp.Title, QStringLiteral("A <b> & B"));
  EXPECT_EQ(im.dump().toStdString(), std::string("left|\"t\"{Arial 10 #0000ff}"));
}

// The end of a block (and a form field) separates the words on either side,
// and blanks between blocks start nothing.
TEST(HtmlImport, BlockEndsSeparateWords) {
  struct Case {
    const char* html;
    const char* dump;
  } cases[] = {
      {"<pre>code OK</pre>copy", "left|\"code OK\"{Courier New 10}\nleft|\"copy\"{Arial 10}"},
      {"<pre>x // OK</code><button class=copy>copy</button></pre>",
       "left|\"x // OK\"{Courier New 10}\" copy\"{Courier New 10}"},
      {"<ul><li>a</li>b</ul>", "left|<0.0#1>\"a\"{Arial 10}\nleft|\"b\"{Arial 10}"},
      {"<center>a<center>b</center>c</center>", "center|\"a\"{Arial 10}\ncenter|\"b\"{Arial 10}\ncenter|\"c\"{Arial 10}"},
      {"<p>a</p>\n<p>b</p> \n <h2>c</h2>\n<div>d</div>\n e",
       "left|\"a\"{Arial 10}\nleft|\"b\"{Arial 10}\nleft|\"c\"{Arial 10 b}\nleft|\"d\"{Arial 10}\nleft|\"e\"{Arial 10}"},
      {"<table><tr><td>a</td><td>b</td></tr></table>c", "left|[table]\nleft|\"c\"{Arial 10}"},
      {"name<input type=text value=v>next<select><option>o<option>p</option><option>q</select>end",
       "left|\"name\"{Arial 10}\" next\"{Arial 10}\" o\"{Arial 10}\" p\"{Arial 10}\" q\"{Arial 10}\" end\"{Arial 10}"},
      // A browser shows no line for the line feeds right after "<pre>" and
      // right before "</pre>".
      {"<pre>\nline1\n\nline2\n</pre>\n<p>next</p>",
       "left|\"line1\"{Courier New 10}\nleft|\"\"{Courier New 10}\nleft|\"line2\"{Courier New 10}\n"
       "left|\"next\"{Arial 10}"},
      {"<pre>a\n<b>b</b>\n</pre>", "left|\"a\"{Courier New 10}\nleft|\"b\"{Courier New 10 b}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(importDump(c.html).toStdString(), std::string(c.dump));
  }
}

// A division or paragraph whose style keeps its lines whole (a line of code
// that scrolls sideways) gives paragraphs that never wrap, as a <pre> does;
// what follows it wraps again, and a block that wraps stays wrapping.
TEST(HtmlImport, BlocksThatKeepTheirLinesWholeNeverWrap) {
  struct Case {
    const char* html;
    std::vector<bool> noWrap;  // per paragraph
  } cases[] = {
      {"<div style=\"white-space:nowrap\">a b c</div><p>d</p>", {true, false}},
      {"<p style=\"white-space: NoWrap\">a</p>e<div>f</div>", {true, false, false}},
      {"<div style=\"white-space:nowrap\"><p>a</p><p>b</p></div>c", {true, true, false}},
      {"<div style=\"white-space:normal\">a</div>", {false}},
      {"<pre>a</pre><div>b</div>", {true, false}},
      // Inside a cell the block's lines never wrap; the text after the table does.
      {"<table><tr><td><div style=\"white-space:nowrap\">a</div></td></tr></table>z", {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    Imported im;
    im.load(c.html);
    std::vector<bool> noWrap;
    for (int i = 0; i < im.doc.ItemCount(); ++i)
      if (im.doc.IsParaStart(i))
        noWrap.push_back((im.style.ParaStyles().At(im.doc.GetItem(i)->ParaNo)->Options & rvpaoNoWrap) != 0);
    EXPECT_EQ(noWrap, c.noWrap) << im.dump().toStdString();
  }
}

// Any element whose style keeps its white space keeps it as a <pre> does:
// pre, pre-wrap and break-spaces keep blanks and line breaks, pre-line only
// its line breaks (blanks run together, none around a break); text after it
// runs together again. "white-space:pre" lines never wrap; a tab of kept
// white space reaches the next tab stop. Text in the
// generic fixed-width face takes the fixed-width face the importer names.
TEST(HtmlImport, ElementsThatKeepTheirWhiteSpaceKeepItsBlanksAndLines) {
  struct Case {
    const char* html;
    const char* dump;
    std::vector<bool> noWrap;  // per paragraph
  } cases[] = {
      {"<div style=\"white-space:pre-wrap\">  a   b\n    c  d</div>x   y",
       "left|\"  a   b\"{Arial 10}\nleft|\"    c  d\"{Arial 10}\nleft|\"x y\"{Arial 10}",
       {false, false, false}},
      {"<div class=line style=\"white-space:pre\"><span>    7</span>    return golf (foxtrot,        hotel);</div>",
       "left|\"    7\"{Arial 10}\"    return golf (foxtrot,        hotel);\"{Arial 10}", {true}},
      {"<p style=\"white-space:pre-line\">  a   b  \n   c\n\nd</p>",
       "left|\"a b\"{Arial 10}\nleft|\"c\"{Arial 10}\nleft|\"\"{Arial 10}\nleft|\"d\"{Arial 10}", {false, false, false, false}},
      // A span that keeps its blanks stays in its line.
      {"<div class=line style=\"white-space:pre-wrap\"><span style=\"white-space:pre\">   11</span>&#160;/* x */</div>",
       "left|\"   11\"{Arial 10}\"\u00a0/* x */\"{Arial 10}", {false}},
      {"<div>a <span style=\"white-space:break-spaces\">b   c</span>   d</div>",
       "left|\"a \"{Arial 10}\"b   c\"{Arial 10}\" d\"{Arial 10}", {false}},
      {"<pre style=\"white-space:pre-line\">a   b\nc</pre>", "left|\"a b\"{Courier New 10}\nleft|\"c\"{Courier New 10}",
       {false, false}},
      // A tab is as many blanks as reach the next stop of eight columns,
      // counted across the tags of its line.
      {"<pre>a\tb\n\tc</pre>", "left|\"a       b\"{Courier New 10}\nleft|\"        c\"{Courier New 10}", {true, true}},
      {"<div style=\"white-space:pre-wrap\">ab<b>c</b>\td</div>",
       "left|\"ab\"{Arial 10}\"c\"{Arial 10 b}\"     d\"{Arial 10}", {false}},
      {"<div>a <code style=\"font-family:monospace;font-size:9pt\">get_b()</code></div>",
       "left|\"a \"{Arial 10}\"get_b()\"{Lucida Console 9}", {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    Imported im;
    im.imp.MonospaceFontName = QStringLiteral("Lucida Console");
    im.load(c.html);
    EXPECT_EQ(im.dump().toStdString(), c.dump);
    std::vector<bool> noWrap;
    for (int i = 0; i < im.doc.ItemCount(); ++i)
      if (im.doc.IsParaStart(i))
        noWrap.push_back((im.style.ParaStyles().At(im.doc.GetItem(i)->ParaNo)->Options & rvpaoNoWrap) != 0);
    EXPECT_EQ(noWrap, c.noWrap) << im.dump().toStdString();
  }
}

// A page of a million tabs kept as white space grows by a bounded number of
// blanks: past some millions a tab is one blank, and the text goes on.
TEST(HtmlImport, TabsOfAHostilePageAddBoundedBlanks) {
  Imported im;
  im.load("<pre>" + QByteArray(1000000, '\t') + "x</pre>");
  qint64 chars = 0;
  bool x = false;
  for (int i = 0; i < im.doc.ItemCount(); ++i) {
    const QString text = im.doc.GetItem(i)->IsUnicode()
                             ? RawToWideString(im.doc.GetItemTextRaw(i))
                             : RawToWideString(AnsiToUnicode(1252, im.doc.GetItemTextRaw(i)));
    chars += text.size();
    x = x || text.endsWith(QLatin1Char('x'));
  }
  EXPECT_TRUE(x);
  EXPECT_GT(chars, 4000000);
  EXPECT_LT(chars, 6000000);
}

// The bytes of a literal, NUL bytes and all (without the one that ends it).
template <size_t N>
QByteArray withNul(const char (&s)[N]) {
  return QByteArray(s, N - 1);
}

// A NUL byte in a page (one in a long index) ends nothing: the text after it
// comes in as a browser shows it, in the document and in what the text box
// stores.
TEST(HtmlImport, TextGoesOnPastANulByte) {
  struct Case {
    QByteArray html;
    const char* dump;
  } cases[] = {
      {withNul("<p>alpha\0bravo</p><p>charlie</p>"),
       "left|\"alphabravo\"{Arial 10}\nleft|\"charlie\"{Arial 10}"},
      {withNul("one \0<b>two</b>\0 three"), "left|\"one \"{Arial 10}\"two\"{Arial 10 b}\" three\"{Arial 10}"},
      {withNul("<pre>x\0\ny</pre>z"), "left|\"x\"{Courier New 10}\nleft|\"y\"{Courier New 10}\nleft|\"z\"{Arial 10}"},
      {withNul("<a href=\"p\0q.htm\">link</a> after"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html.toStdString());
    if (c.dump) {
      EXPECT_EQ(importDump(c.html).toStdString(), std::string(c.dump));
    } else {
      Imported im;
      im.load(c.html);
      EXPECT_TRUE(im.dump().contains(QStringLiteral("\" after\"")));
      EXPECT_TRUE(im.dump().contains(QStringLiteral("->p\uFFFDq.htm"))) << im.dump().toStdString();
    }
  }
  // The text box's import, as paste and a page's text boxes use it.
  QString page = QStringLiteral("<p>before</p>");
  page += QChar(0);
  for (int i = 0; i < 500; ++i) page += QStringLiteral("<p>word%1</p>").arg(i);
  TextBoxDocument box;
  ASSERT_TRUE(box.ImportHtml(page, TextBoxLinkCodec()));
  TextBoxStoredContent stored;
  ASSERT_TRUE(box.Save(TextBoxLinkCodec(), false, stored));
  EXPECT_TRUE(stored.html.contains(QStringLiteral("before"))) << stored.html.left(300).toStdString();
  EXPECT_TRUE(stored.html.contains(QStringLiteral("word0"))) << stored.html.left(300).toStdString();
  EXPECT_TRUE(stored.html.contains(QStringLiteral("word499"))) << stored.html.right(300).toStdString();
  EXPECT_FALSE(stored.html.contains(QChar(0)));
}

namespace {

// The text of an imported page: its paragraphs on lines of their own.
QString importedText(const QByteArray& html) {
  Imported im;
  im.load(html);
  QStringList paras;
  QString cur;
  for (int i = 0; i < im.doc.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = im.doc.GetItem(i);
    if (i > 0 && im.doc.IsParaStart(i)) {
      paras << cur;
      cur.clear();
    }
    if (item->StyleNo >= 0)
      cur += item->IsUnicode() ? RawToWideString(im.doc.GetItemTextRaw(i))
                               : RawToWideString(AnsiToUnicode(1252, im.doc.GetItemTextRaw(i)));
  }
  if (im.doc.ItemCount() > 0) paras << cur;
  return paras.join(QLatin1Char('\n'));
}

}  // namespace

// Two inline boxes a browser draws apart (by their margins, borders or
// padding, set in their style or by their class in the page's style block,
// or a box the page makes a block) come in as two words; boxes drawn side
// by side stay one word, as they show.
TEST(HtmlImport, BoxesDrawnApartKeepTheirWordsApart) {
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      // Drawn apart.
      {"<span style=\"margin-right:4px\">protected</span><span>virtual</span>", "protected virtual"},
      {"<span style=\"padding:0 3px\">a</span><span style=\"padding:0 3px\">b</span>", "a b"},
      {"<code style=\"border:1px solid #ccc\">x</code><code>y</code>", "x y"},
      {"a<span style=\"margin-left:1em\">b</span>", "a b"},
      {"<b style=\"margin: 0 0.5em 0 0\">bold</b>next", "bold next"},
      {"<span style=\"border-right-style:solid\">a</span>b", "a b"},
      {"<span style=\"display:block\">a</span><span>b</span>c", "a\nbc"},
      {"<style>span.mlabel { margin-right: 4px; padding: 2px 3px }</style>"
       "<span class=\"mlabel\">protected</span><span class=\"mlabel\">virtual</span>",
       "protected virtual"},
      {"<style>/* lines */ .lineno{padding-right:4px;margin-right:9px} @media print { .x { margin:0 } }</style>"
       "<pre><span class=\"lineno\">   39</span>namespace x\n<span class=\"lineno\">   40</span>{</pre>",
       "   39 namespace x\n   40 {"},
      {"<style>.a, em.b { margin-left: 6px }</style>x<em class=\"c b\">y</em>", "x y"},
      // Drawn side by side: one word.
      {"<b>bold</b><i>italic</i>", "bolditalic"},
      {"<span style=\"margin:0\">a</span>b", "ab"},
      {"<span style=\"border:1px\">a</span>b", "ab"},
      {"<span style=\"border:2px none\">a</span>b", "ab"},
      {"<span style=\"padding:0.1px\">a</span>b", "ab"},
      {"<span style=\"margin-right:-4px;padding-right:4px\">a</span>b", "ab"},
      {"<span style=\"margin-left:6px\">a</span>b", "ab"},
      {"<span style=\"padding:2px 0\">a</span>b", "ab"},
      {"<style>div.lineno { margin-right: 9px } .other span { margin: 9px }</style><span class=\"lineno\">a</span>b",
       "ab"},
      {"<span style=\"margin-right:4px\">a</span> b", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(importedText(c.html).toStdString(), std::string(c.text));
  }
}

// Text a style block's ::before or ::after rule gives an element comes in
// where a browser draws it, with the room its rule leaves: a separator
// between two words keeps them apart. What is no text (a counter, an
// attribute, a picture) and what the rule gives another element adds nothing.
TEST(HtmlImport, TextAStyleRuleAddsBeforeOrAfterAnElementKeepsWordsApart) {
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {"<style>.classifier:before{font-style:normal;margin:0.5em;content:\":\"}</style>"
       "<dl><dt><strong>skipinitialspace</strong><span class=\"classifier\">boolean</span></dt></dl>",
       "skipinitialspace : boolean"},
      {"<style>.classifier::before{content:\":\"}</style><b>alpha</b><span class=\"classifier\">input</span>",
       "alpha:input"},
      {"<style>span.key:after{content:' '}</style><span class=\"key\">bravo</span><span>charlie</span>",
       "bravo charlie"},
      {"<style>.sep::after { content: \"\\2014\" \" \" } </style><i class=\"sep\">delta</i>echo", "delta\u2014 echo"},
      {"<style>p.n:before{content:\"Note\";margin-right:6px}</style><p class=\"n\">foxtrot</p>", "Note foxtrot"},
      {"<style>em::before{content:\"a;b:c\"}</style>x<em>y</em>", "xa;b:cy"},
      // Later and more specific rules win, as in a browser.
      {"<style>.a:before{content:\"1\"}.a:before{content:\"2\"}span.a:before{content:\"3\"}.a:before{content:\"4\"}"
       "</style><span class=\"a\">g</span>",
       "3g"},
      // No text.
      {"<style>.c:before{content:counter(item) \". \"}.d:after{content:attr(title)}.e:before{content:url(x.png)}"
       "</style><span class=\"c\">golf</span><span class=\"d\" title=\"t\">hotel</span><span class=\"e\">india</span>",
       "golfhotelindia"},
      {"<style>.f:hover:before{content:\"x\"}.g > b:before{content:\"y\"}.h:before{margin:9px}</style>"
       "<span class=\"f\">juliet</span><span class=\"g\"><b>kilo</b></span><span class=\"h\">lima</span>",
       "julietkilolima"},
      // Content is no text of the element itself.
      {"<style>.m{content:\"z\"}</style>mike<span class=\"m\">oscar</span>", "mikeoscar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(importedText(c.html).toStdString(), std::string(c.text));
  }
}

// A blank written as a reference holds a line where it stands alone, as a
// browser shows it ("<p>&nbsp;</p>" is an empty line, which the engine's
// own HTML writes for a paragraph of blanks); elsewhere it is a blank like
// any other and never starts the next paragraph.
TEST(HtmlImport, BlanksWrittenAsReferences) {
  struct Case {
    const char* html;
    const char* dump;
  } cases[] = {
      {"<p>&nbsp;</p>\n<p>x</p>", "left|\" \"{Arial 10}\nleft|\"x\"{Arial 10}"},
      {"a<br>&nbsp;<br>b", "left|\"a\"{Arial 10}\nleft|\" \"{Arial 10}\nleft|\"b\"{Arial 10}"},
      {"<h1>T</h1>\n&nbsp;\n<p>x</p>", "left|\"T\"{Arial 10 b}\nleft|\"  \"{Arial 10}\nleft|\"x\"{Arial 10}"},
      {"<ul><li>&nbsp;</li><li>b</ul>", "left|<0.0#1>\" \"{Arial 10}\nleft|<0.0#2>\"b\"{Arial 10}"},
      {"<p align=center><b>a</b>&nbsp;</p>x", "center|\"a\"{Arial 10 b}\nleft|\"x\"{Arial 10}"},
      {"<b>a</b>&nbsp;<i>b</i>", "left|\"a\"{Arial 10 b}\" b\"{Arial 10 i}"},
      {"<p> </p>\n<p>x</p>", "left|\"x\"{Arial 10}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(importDump(c.html).toStdString(), std::string(c.dump));
  }
}

TEST(HtmlImport, ListLevelsFollowTheListTypes) {
  Imported im;
  im.load("<ul><li>a<ul><li>b<ul type=square><li>c</ul></ul></ul><ol type=I><li>d</ol>");
  const TRVListInfos& ls = im.style.ListStyles();
  ASSERT_EQ(ls.Count(), 2);
  const TRVListInfo* l0 = ls.Items(0);
  ASSERT_EQ(l0->Levels.Count(), 3);
  EXPECT_EQ(l0->Levels[0]->ListType, rvlstBullet);
  EXPECT_EQ(l0->Levels[0]->FormatString, QByteArray("\xB7"));
  EXPECT_EQ(l0->Levels[0]->FontOrNull()->Name, QStringLiteral("Symbol"));
  EXPECT_EQ(l0->Levels[0]->MarkerIndent, 24);
  EXPECT_EQ(l0->Levels[0]->LeftIndent, 48);
  EXPECT_EQ(l0->Levels[1]->FormatString, QByteArray("o"));
  EXPECT_EQ(l0->Levels[1]->MarkerIndent, 48);
  EXPECT_EQ(l0->Levels[2]->FormatString, QByteArray("\xA7"));
  EXPECT_EQ(l0->Levels[2]->FontOrNull()->Name, QStringLiteral("Wingdings"));
  EXPECT_EQ(ls.Items(1)->Levels[0]->ListType, rvlstUpperRoman);
  EXPECT_EQ(ls.Items(1)->Levels[0]->FormatString, QByteArray("%0:s."));
}

TEST(HtmlImport, EachListTypeMakesItsLevelTable) {
  struct Case {
    const char* type;
    TRVListType listType;
    QByteArray format;
    const char* face;
    int charset;
  };
  const Case cases[] = {
      {"disc", rvlstBullet, "\xB7", "Symbol", SYMBOL_CHARSET},
      {"circle", rvlstBullet, "o", "Courier New", ANSI_CHARSET},
      {"square", rvlstBullet, "\xA7", "Wingdings", SYMBOL_CHARSET},
      {"1", rvlstDecimal, "%0:s.", "Arial", DEFAULT_CHARSET},
      {"a", rvlstLowerAlpha, "%0:s.", "Arial", DEFAULT_CHARSET},
      {"A", rvlstUpperAlpha, "%0:s.", "Arial", DEFAULT_CHARSET},
      {"i", rvlstLowerRoman, "%0:s.", "Arial", DEFAULT_CHARSET},
      {"I", rvlstUpperRoman, "%0:s.", "Arial", DEFAULT_CHARSET},
  };
  // A level for each list, or levels found again by their type.
  for (bool enforce : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.type << (enforce ? " by list" : " by type"));
      Imported im;
      im.imp.EnforceListLevels = enforce;
      im.load(QByteArray("<ol type=") + c.type + "><li>a<li>b</ol>");
      const TRVListInfos& ls = im.style.ListStyles();
      ASSERT_EQ(ls.Count(), 1);
      ASSERT_EQ(ls.Items(0)->Levels.Count(), 1);
      const TRVListLevel* lv = ls.Items(0)->Levels[0];
      EXPECT_EQ(lv->ListType, c.listType);
      EXPECT_EQ(lv->FormatString, c.format);
      ASSERT_TRUE(lv->FontOrNull());
      EXPECT_EQ(lv->FontOrNull()->Name, QString::fromLatin1(c.face));
      EXPECT_EQ(lv->FontOrNull()->Charset, c.charset);
      EXPECT_EQ(lv->FontOrNull()->Size, 10);
    }
  }
  // By type, inner lists of the same type at the same depth share a level; another type gets its own.
  Imported im;
  im.imp.EnforceListLevels = false;
  im.load("<ul><li>a<ol type=a><li>b</ol><li>c<ol type=a><li>d</ol><li>e<ol type=i><li>f</ol></ul>");
  ASSERT_EQ(im.style.ListStyles().Count(), 1);
  const TRVListInfo* l = im.style.ListStyles().Items(0);
  ASSERT_EQ(l->Levels.Count(), 3);
  EXPECT_EQ(l->Levels[0]->FormatString, QByteArray("\xB7"));
  EXPECT_EQ(l->Levels[1]->ListType, rvlstLowerAlpha);
  EXPECT_EQ(l->Levels[1]->FormatString, QByteArray("%1:s."));
  EXPECT_EQ(l->Levels[2]->ListType, rvlstLowerRoman);
  EXPECT_EQ(l->Levels[2]->MarkerIndent, 48);
}

TEST(HtmlImport, ValueReaders) {
  EXPECT_EQ(TRvHtmlImporter::ReadColor("silver"), 0xC0C0C0);
  EXPECT_EQ(TRvHtmlImporter::ReadColor("ReD"), 0x0000FF);
  EXPECT_EQ(TRvHtmlImporter::ReadColor("#zz"), 0);
  EXPECT_EQ(TRvHtmlImporter::ReadColor("#123456"), 0x563412);
  EXPECT_EQ(TRvHtmlImporter::PointsToHtmlSize(12), 3);
  EXPECT_EQ(TRvHtmlImporter::PointsToHtmlSize(13), 4);
  EXPECT_EQ(TRvHtmlImporter::PointsToHtmlSize(99), 7);
  EXPECT_EQ(TRvHtmlImporter::HtmlSizeToPoints(0), 8);
  EXPECT_EQ(TRvHtmlImporter::HtmlSizeToPoints(9), 36);
  EXPECT_EQ(TRvHtmlImporter::ReadListTypeCode("CIRCLE", 0), 2);
  EXPECT_EQ(TRvHtmlImporter::ReadListTypeCode("a", 0), 5);
  EXPECT_EQ(TRvHtmlImporter::ReadListTypeCode("A", 0), 6);
  EXPECT_EQ(TRvHtmlImporter::ReadListTypeCode("x", 9), 9);
  // CSS colours (platform colours are BGR).
  struct ColourCase {
    const char* css;
    TColor color;
  } colours[] = {{"#0a0", 0x00AA00},          {"rgb(255, 128, 0)", 0x0080FF}, {"rgb(255,128,0", 0x0080FF},
                 {"rgba(0,0,255,0.5)", 0xFF0000}, {"rgb(100%,0%,0%)", 0x0000FF}, {"rgb(300,-5,0)", 0x0000FF},
                 {"Navy", 0x800000},          {"inherit", clNone},            {"transparent", clNone},
                 {"rgb(1)", 0}};
  for (const ColourCase& c : colours) EXPECT_EQ(TRvHtmlImporter::ReadCssColor(c.css), c.color) << c.css;
  // CSS font sizes in whole points against a current size of 10 points.
  struct SizeCase {
    const char* css;
    int points;
  } sizes[] = {{"18pt", 18}, {"24px", 18}, {"1.5em", 15}, {"150%", 15}, {"x-large", 18}, {"smaller", 8},
               {"larger", 12}, {"16", 12},  {"", 0},      {"-3pt", 0},  {"12furlongs", 0}, {"bold", 0},
               {"99999pt", 1638}, {"0.1px", 1}};
  for (const SizeCase& c : sizes) EXPECT_EQ(TRvHtmlImporter::CssFontSize(c.css, 10), c.points) << c.css;
}

TEST(HtmlImport, CssValuesMatchWholeNames) {
  struct Case {
    const char* rule;
    const char* name;
    const char* value;
  } cases[] = {
      {" background-color: #ff0000; color: #00ff00;", "color", "#00ff00"},
      {" background-color: #ff0000;", "color", ""},
      {" color:blue}", "color", "blue"},
      {" font-family: 'Times New Roman', serif;", "font-family", "Times New Roman"},
      {" margin-top: 5px; margin: 1px 2px;", "margin", "1px 2px"},
      {" background-image: url(\"a b.gif\");", "background-image", "url(\"a b.gif\")"},
      {" background-image: url(pic.png); x: y", "background-image", "url(pic.png)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(TRvHtmlImporter::CssValue(c.rule, c.name), QByteArray(c.value));
  }
  EXPECT_EQ(TRvHtmlImporter::CssUrl("url(\"a b.gif\")"), "a b.gif");
  EXPECT_EQ(TRvHtmlImporter::CssUrl("url('x.png')"), "x.png");
  EXPECT_EQ(TRvHtmlImporter::CssUrl("url( pic.png )"), "pic.png");
  EXPECT_EQ(TRvHtmlImporter::CssUrl("none"), "");
}

TEST(HtmlImport, StyleBlockOfTheEngineComesBack) {
  Imported im;
  im.load(
      "<html><head><style type=\"text/css\"><!--\r\n"
      "body { margin: 5px 6px 7px 8px; background-color: #ffffff; font-family: 'Tahoma'; font-size: 9pt; color: #000080; }\r\n"
      "span.rvts1 { font-weight: bold; color: #ff0000; }\r\n"
      "span.rvts2 { font-style: italic; background-color: #00ff00; text-decoration: underline }\r\n"
      "p,ul,ol { margin: 0px 0px 0px 0px; }\r\n"
      ".rvps1 { text-align: center; }\r\n"
      "--></style></head><body>"
      "<p class=rvps1><span class=rvts1>red</span> <span class=rvts2>it</span></p><p>plain</p></body></html>");
  EXPECT_EQ(im.dump().toStdString(),
            std::string("center|\"red\"{Tahoma 9 b #0000ff}\" it\"{Tahoma 9 i u #800000 on #00ff00}\n"
                           "left|\"plain\"{Tahoma 9 #800000}"));
  EXPECT_EQ(im.imp.Color, 0xFFFFFF);
  EXPECT_TRUE(im.imp.Layout.Loaded);
  EXPECT_EQ(im.imp.Layout.TopMargin, 5);
  EXPECT_EQ(im.imp.Layout.LeftMargin, 8);
  // Background colour of the class's style is read from its own declaration.
  const int s2 = im.doc.GetItem(1)->StyleNo;
  EXPECT_EQ(im.style.TextStyles().At(s2)->BackColor, 0x00FF00);
}

// With links made full paths, an empty address stays empty (the page
// itself) instead of becoming the page's folder.
TEST(HtmlImport, AnEmptyLinkAddressIsNotMadeAFolder) {
  Imported im;
  im.imp.Options = rvhtmloBasePathLinks;
  im.imp.BasePath = QStringLiteral("site/");
  QStringList targets;
  im.imp.OnReadHyperlink = [&](const QString& target, int&, TRVTag& tag) {
    targets << target;
    tag.Str = "#" + target.toUtf8();
  };
  im.load("<a href=\"\">self</a> <a href=\"a.html\">a</a> <a href=\"http://x/\">x</a>");
  EXPECT_EQ(targets, QStringList({QString(), QStringLiteral("site/a.html"), QStringLiteral("http://x/")}));
}

TEST(HtmlImport, TitleCommentsLinesAndAnchors) {
  Imported im;
  QList<QByteArray> comments;
  int lines = 0;
  im.imp.OnComment = [&](const QByteArray& c) { comments << c; };
  im.imp.OnNewLine = [&] { ++lines; };
  im.load("<title>My &amp; page</title>\n<!--x-->\n<a name=\"top\"></a>text");
  EXPECT_EQ(im.imp.Title, QStringLiteral("My & page"));
  EXPECT_EQ(comments, QList<QByteArray>{"<!--x-->"});
  EXPECT_EQ(lines, 2);
  ASSERT_EQ(im.doc.ItemCount(), 1);
  ASSERT_NE(im.doc.GetItemCheckpoint(0), nullptr);
  EXPECT_EQ(im.doc.GetItemCheckpoint(0)->Name, QByteArray("top"));
}

TEST(HtmlImport, ByteOrderMarkAndUnicodeText) {
  Imported im;
  im.style.TextStyles().Items(0)->Unicode = true;
  im.load("\xEF\xBB\xBF\xD0\xAF <b>\xE2\x82\xAC</b>");
  EXPECT_EQ(im.dump().toStdString(), std::string("left|\"\xD0\xAF \"{Arial 10}\"\xE2\x82\xAC\"{Arial 10 b}"));
  EXPECT_TRUE(im.doc.GetItem(0)->IsUnicode());
}

TEST(HtmlImport, PicturesWithoutASourceShowTheInvalidPicture) {
  Imported im;
  im.load("<img src=\"/etc/passwd\" width=30 alt=\"A\">");
  ASSERT_EQ(im.doc.ItemCount(), 1);
  auto* item = dynamic_cast<TRVGraphicItemInfo*>(im.doc.GetItem(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->StyleNo, rvsPicture);
  EXPECT_TRUE(item->Image->CanDecode());
  EXPECT_EQ(item->Image->Size(), im.style.InvalidPicture().size());
  qint32 w = 0, h = 0;
  EXPECT_TRUE(im.doc.GetItemIntProperty(0, rvepImageWidth, w));
  EXPECT_EQ(w, 30);
  EXPECT_TRUE(im.doc.GetItemIntProperty(0, rvepImageHeight, h));
  EXPECT_EQ(h, 30 * im.style.InvalidPicture().height() / im.style.InvalidPicture().width());
}

namespace {

// Records every source the importer asks for and reads files through the
// folder source, so a test sees which requests reached a file.
class RecordingPictures : public THtmlPictureSource {
 public:
  explicit RecordingPictures(const QString& folder) : folder(folder) {}
  std::unique_ptr<TRVGraphic> LoadPicture(const QString& src) override {
    asked << src;
    const QString path = folder.ResolveSource(src);
    if (!path.isEmpty()) resolved << path;
    auto g = folder.LoadPicture(src);
    if (g) loaded << src;
    return g;
  }
  THtmlFolderPictures folder;
  QStringList asked, resolved, loaded;
};

}  // namespace

TEST(HtmlImport, PicturesComeOnlyFromThePagesFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  QDir(root.path()).mkpath(QStringLiteral("page/img"));
  const QString page = root.path() + QStringLiteral("/page");
  QImage img(4, 2, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(page + QStringLiteral("/img/ok.png")));
  ASSERT_TRUE(img.save(root.path() + QStringLiteral("/outside.png")));
  QFile::link(root.path() + QStringLiteral("/outside.png"), page + QStringLiteral("/link.png"));
  QDir(page).mkdir(QStringLiteral("dir.png"));

  RecordingPictures pics(page);
  Imported im;
  im.imp.Pictures = &pics;
  const QStringList hostile = {
      root.path() + QStringLiteral("/outside.png"), QStringLiteral("file:///") + root.path() + QStringLiteral("/outside.png"),
      QStringLiteral("http://127.0.0.1:9/x.png"), QStringLiteral("../outside.png"),
      QStringLiteral("img/../../outside.png"), QStringLiteral("link.png"), QStringLiteral("dir.png"),
      QStringLiteral("C:\\outside.png"), QStringLiteral("//host/share/x.png"), QStringLiteral("missing.png")};
  QByteArray html = "<body background=\"../outside.png\"><style>body { background-image: url(http://127.0.0.1:9/b.png) }</style>";
  for (const QString& h : hostile) html += "<img src=\"" + h.toUtf8() + "\">";
  html += "<img src=\"img/ok.png\" height=4><img src='img\\ok.png'>";
  im.load(html);

  // A value in single quotes is read without them.
  EXPECT_EQ(pics.loaded, (QStringList{QStringLiteral("img/ok.png"), QStringLiteral("img\\ok.png")}));
  // Every source went to the one loader, backgrounds included.
  EXPECT_TRUE(pics.asked.contains(QStringLiteral("../outside.png")));
  EXPECT_TRUE(pics.asked.contains(QStringLiteral("http://127.0.0.1:9/b.png")));
  EXPECT_EQ(pics.asked.size(), hostile.size() + 4);
  // Only link.png, dir.png, missing.png and the two spellings of img/ok.png
  // named a path at all; the others were refused before any file access.
  EXPECT_EQ(pics.resolved.size(), 5);
  // Only plain names inside the folder became paths at all.
  for (const QString& p : pics.resolved) EXPECT_TRUE(p.startsWith(page + QLatin1Char('/'))) << p.toStdString();
  EXPECT_FALSE(pics.resolved.contains(root.path() + QStringLiteral("/outside.png")));
  EXPECT_TRUE(im.imp.Background.IsEmpty());
  // Every img became a picture item; the good one keeps its file and sizes.
  int pictures = 0;
  for (int i = 0; i < im.doc.ItemCount(); ++i)
    if (im.doc.GetItem(i)->StyleNo == rvsPicture) ++pictures;
  EXPECT_EQ(pictures, hostile.size() + 2);
  const int good = im.doc.ItemCount() - 2;
  auto* item = dynamic_cast<TRVGraphicItemInfo*>(im.doc.GetItem(good));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Image->Size(), QSize(4, 2));
  qint32 w = 0;
  EXPECT_TRUE(im.doc.GetItemIntProperty(good, rvepImageWidth, w));
  EXPECT_EQ(w, 8);
}

TEST(HtmlImport, OversizedPicturesAreRefused) {
  QTemporaryDir dir;
  QImage big(300, 300, QImage::Format_RGB32);
  big.fill(Qt::blue);
  ASSERT_TRUE(big.save(dir.path() + QStringLiteral("/big.png")));
  THtmlFolderPictures pics(dir.path());
  EXPECT_NE(pics.LoadPicture(QStringLiteral("big.png")), nullptr);
  pics.MaxPixels = 300 * 299;
  EXPECT_EQ(pics.LoadPicture(QStringLiteral("big.png")), nullptr);
  pics.MaxPixels = 1 << 24;
  pics.MaxFileBytes = 10;
  EXPECT_EQ(pics.LoadPicture(QStringLiteral("big.png")), nullptr);
  // No folder: nothing is read.
  THtmlFolderPictures none{QString()};
  EXPECT_EQ(none.LoadPicture(QStringLiteral("big.png")), nullptr);
}

TEST(HtmlImport, BackgroundFromTheFolder) {
  QTemporaryDir dir;
  QImage img(2, 2, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(dir.path() + QStringLiteral("/bg.gif")) || img.save(dir.path() + QStringLiteral("/bg.gif"), "PNG"));
  THtmlFolderPictures pics(dir.path());
  Imported im;
  im.imp.Pictures = &pics;
  im.load("<style>body { background-image: url('bg.gif'); background-attachment: scroll; }</style>x");
  ASSERT_FALSE(im.imp.Background.IsEmpty());
  EXPECT_EQ(im.imp.Background.Style, bsTiledAndScrolled);
  Imported im2;
  im2.imp.Pictures = &pics;
  im2.load("<body background=bg.gif bgcolor=navy>x");
  EXPECT_EQ(im2.imp.Background.Style, bsTiled);
  EXPECT_EQ(im2.imp.Color, 0x800000);
}


// The engine's own page HTML (style block and export body) reads back as
// the same text in the same fonts, colours and alignment.
TEST(HtmlImport, EngineHtmlReadsBack) {
  TRVStyle style;
  TFontInfos& t = style.TextStyles();
  t.Clear();
  t.Add()->FontName = QStringLiteral("Tahoma");
  TFontInfo* b = t.Add();
  b->FontName = QStringLiteral("Tahoma");
  b->Style = fsBold;
  b->Color = 0x0000FF;
  TFontInfo* i = t.Add();
  i->FontName = QStringLiteral("Courier New");
  i->Style = fsItalic | fsUnderline;
  TParaInfos& p = style.ParaStyles();
  p.Clear();
  p.Add();
  p.Add()->Alignment = rvaCenter;
  TCustomRVData doc;
  doc.SetRVStyle(&style);
  doc.AddTextItem("red & <b>", 1, 1);
  doc.AddTextItem(" ", 0, -1);
  doc.AddTextItem("it", 2, -1);
  doc.AddTextItem("plain \xE9", 0, 0);
  QByteArray body;
  TRVHTMLSaveParams params;
  params.Options = rvhtmlTextBoxExport;
  ASSERT_TRUE(SaveHTMLBodyToStream(doc, body, params));
  Imported im;
  im.load("<html><head><style>" + style.SaveCSS(0) + "</style></head><body>" + body + "</body></html>");
  EXPECT_EQ(im.dump().toStdString(),
            // The blank between two runs goes with the run that follows.
            std::string("center|\"red & <b>\"{Tahoma 10 b #0000ff}\" it\"{Courier New 10 i u #000000}\n"
                        "left|\"plain \xC3\xA9\"{Tahoma 10 #000000}"));
}

// The paragraphs of a text box's stored document (base64 RVF), as the
// import tables show them; "error" when it does not load.
QString DumpTextBoxRvf(const QString& rvf) {
  Imported im;
  im.doc.SetRVFOptions(rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveDocProperties |
                       rvfoLoadDocProperties);
  // Text boxes store pictures by name only.
  im.doc.OnRVFPictureNeeded = [](const QByteArray&, const TRVTag&) {
    return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  };
  QByteArray b64 = rvf.toLatin1();
  b64.replace("\r", "").replace("\n", "");
  if (!im.doc.LoadRVF(QByteArray::fromBase64(b64))) return QStringLiteral("error");
  return im.dump();
}

// ---- tables inside tables and lists ----------------------------------------------------------

namespace {

// Every item of a document and of the cells of its tables, depth first:
// its kind and paragraph flags, so that two documents compare item for item.
void itemShape(const TCustomRVData& d, QStringList& out) {
  for (int i = 0; i < d.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = d.GetItem(i);
    out << QStringLiteral("%1:%2:%3").arg(item->StyleNo).arg(item->ParaNo).arg(item->ItemOptions & 7);
    if (auto* t = dynamic_cast<const TRVTableItemInfo*>(item)) {
      out << QStringLiteral("table %1x%2").arg(t->RowCount()).arg(t->ColCount());
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c) {
          if (!t->GetCell(r, c)) continue;
          out << QStringLiteral("cell %1,%2").arg(r).arg(c);
          itemShape(*t->GetCell(r, c), out);
        }
    }
  }
}

QString cellText(const TRVTableItemInfo* t, int r, int c) {
  return t && t->GetCell(r, c) ? QString::fromLatin1(t->GetCell(r, c)->SaveTextToBytes(0, false, false, false))
                               : QStringLiteral("<none>");
}

}  // namespace

TEST(HtmlImportTables, ANestedTableLeavesTheOuterRowAndColumnAlone) {
  Imported im;
  im.load("<table><tr><td><table><tr><td>a</td></tr><tr><td>b</td></tr></table></td><td>c</td></tr></table>");
  ASSERT_EQ(im.doc.ItemCount(), 1);
  auto* outer = dynamic_cast<TRVTableItemInfo*>(im.doc.GetItem(0));
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->RowCount(), 1);
  ASSERT_EQ(outer->ColCount(), 2);
  EXPECT_EQ(cellText(outer, 0, 1), "c");
  const TRVTableCellData* first = outer->GetCell(0, 0);
  ASSERT_EQ(first->ItemCount(), 1);
  auto* inner = dynamic_cast<TRVTableItemInfo*>(first->GetItem(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->RowCount(), 2);
  EXPECT_EQ(inner->ColCount(), 1);
  EXPECT_EQ(cellText(inner, 0, 0), "a");
  EXPECT_EQ(cellText(inner, 1, 0), "b");
  // The outer table's next row starts at its own row 1.
  Imported more;
  more.load("<table><tr><td><table><tr><td>a<tr><td>b<tr><td>c</table><td>d<tr><td>e<td>f</table>");
  auto* t = dynamic_cast<TRVTableItemInfo*>(more.doc.GetItem(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount(), 2);
  EXPECT_EQ(t->ColCount(), 2);
  EXPECT_EQ(cellText(t, 0, 1), "d");
  EXPECT_EQ(cellText(t, 1, 0), "e");
  EXPECT_EQ(cellText(t, 1, 1), "f");
}

// A document and its tables in one line: texts in quotes, a table as
// [cells by rows, "/" between rows, "|" between cells].
QString outline(const TCustomRVData& d) {
  QString out;
  for (int i = 0; i < d.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = d.GetItem(i);
    if (i > 0 && d.IsParaStart(i)) out += QLatin1Char(' ');
    if (item->StyleNo >= 0) {
      out += QLatin1Char('"') + RawToWideString(AnsiToUnicode(1252, d.GetItemTextRaw(i))) + QLatin1Char('"');
    } else if (auto* t = dynamic_cast<const TRVTableItemInfo*>(item)) {
      out += QLatin1Char('[');
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c) {
          if (c > 0) out += QLatin1Char('|');
          else if (r > 0) out += QLatin1Char('/');
          if (t->GetCell(r, c)) out += outline(*t->GetCell(r, c));
        }
      out += QLatin1Char(']');
    }
  }
  return out;
}

TEST(HtmlImportTables, ACaptionKeepsItsTextAsAParagraphBeforeItsTable) {
  struct Case {
    const char* html;
    const char* outline;
  } cases[] = {
      {"<table><caption>Prices</caption><tr><td>a<td>b</table>", R"("Prices" ["a"|"b"])"},
      // Without its end tag the caption ends where the rows begin.
      {"<table><caption>Cap<tr><td>c</table>after", R"("Cap" ["c"] "after")"},
      {"<table border=1><caption><b>Bold</b> caption</caption><tr><td>c</td></tr></table>",
       R"("Bold"" caption" ["c"])"},
      // A table in a cell: the caption goes into that cell, before the table.
      {"<table><tr><td>x<table><caption>In</caption><tr><td>y</table></td><td>z</table>",
       R"(["x" "In" ["y"]|"z"])"},
      // Late captions still go before their table; the rows carry on.
      {"<table><tr><td>a<caption>late</caption><td>b</table>", R"("late" ["a"|"b"])"},
      {"before<table><caption>c1</caption><caption>c2</caption><tr><td>t</table>",
       R"("before" "c1" "c2" ["t"])"},
      // Outside a table a caption is ordinary text.
      {"<caption>loose</caption>text", R"("loose""text")"},
      {"<table><caption></caption><tr><td>e</table>", R"(["e"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    Imported im;
    im.load(c.html);
    EXPECT_EQ(outline(im.doc), QString::fromUtf8(c.outline));
  }
  Imported im;
  im.load("<table><caption align=right>R</caption><tr><td>1</table><table><caption>C</caption><tr><td>2</table>");
  ASSERT_GE(im.doc.ItemCount(), 4);
  EXPECT_EQ(im.align(im.doc.GetItem(0)->ParaNo), "right");
  EXPECT_EQ(im.align(im.doc.GetItem(2)->ParaNo), "center");
}

TEST(HtmlImportTables, TagSoupImportsAndReadsBackItemForItem) {
  const char* pages[] = {
      "<table><tr><td><table><tr><td>a</td></tr><tr><td>b</td></tr></table></td><td>c</td></tr></table>",
      "<table><td><table><td>x</td></tr></table></td><td>y<tr><td rowspan=3>z<td>w</table>",
      "</td><table><tr><td>a</table></td><td>b</tr></table></table><td>c",
      "<table><tr><td><table><tr><td><table><tr><td>deep</table><td>x</table><td>y</table><td>z",
      "<table><tr><td rowspan=2><table><tr><td>a<tr><td>b</table><td>c<tr><td>d</table>",
      "<ul><li><table><tr><td rowspan=2>a<td>b<tr><td><table><tr><td>c</table></table></li><li>next</ul>",
      "<ol><li><table><tr><td>a</table><li>b<ul><li><table><tr><td><ul><li>c</ul></table></ul></ol>",
      "<ul><li><table><tr><td>x</td></tr></table>tail</li></ul>after",
      "<li><table><tr><td>a</table></li>",
      "<table><tr><td><ul><li><table><tr><td>in</table></ul></td></tr></table>",
  };
  for (const char* html : pages) {
    SCOPED_TRACE(html);
    for (const int mode : {0, 1, 2, 3}) {
      const bool separate = mode & 1, unicode = mode & 2;
      SCOPED_TRACE(mode);
      Imported im;
      im.imp.SeparateLines = separate;
      // In a Unicode style every cell's text is Unicode text too.
      im.style.TextStyles().Items(0)->Unicode = unicode;
      im.doc.SetRVFOptions(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSavePicturesBody | rvfoSaveBinary);
      im.load(html);
      QStringList before;
      itemShape(im.doc, before);
      QByteArray rvf;
      ASSERT_TRUE(im.doc.SaveRVF(rvf));
      TRVStyle style2;
      TCustomRVData back;
      back.SetRVStyle(&style2);
      back.SetOptions(im.doc.GetOptions());
      back.SetRVFOptions(im.doc.GetRVFOptions());
      ASSERT_TRUE(back.LoadRVF(rvf));
      QStringList after;
      itemShape(back, after);
      EXPECT_EQ(after.join(QLatin1Char(' ')).toStdString(), before.join(QLatin1Char(' ')).toStdString());
      QByteArray again;
      ASSERT_TRUE(back.SaveRVF(again));
      EXPECT_EQ(again, rvf);
    }
  }
}

// The light border colour is judged on the table's own colour before the
// page's background is given to it, so a background never changes it; only
// "bordercolorlight" does.
TEST(HtmlImportTables, TheLightBorderColourIgnoresTheBackground) {
  struct Case {
    const char* html;
    TColor light;
    TColor color;  // the table's colour afterwards
  } cases[] = {
      {"<table border=1><tr><td>a</table>", clBtnFace, clNone},
      {"<table border=1 bgcolor=white><tr><td>a</table>", clBtnFace, 0xFFFFFF},
      {"<table border=1 bgcolor=red><tr><td>a</table>", clBtnFace, 0x0000FF},
      {"<table border=1 bgcolor=#c0c0c0><tr><td>a</table>", clBtnFace, 0xC0C0C0},
      {"<table border=1 style=\"background-color: navy\"><tr><td>a</table>", clBtnFace, 0x800000},
      {"<table border=1 bgcolor=red bordercolorlight=lime><tr><td>a</table>", 0x00FF00, 0x0000FF},
      {"<table bordercolorlight=#000080><tr><td>a</table>", 0x800000, clNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    Imported im;
    im.load(c.html);
    ASSERT_EQ(im.doc.ItemCount(), 1);
    auto* t = dynamic_cast<TRVTableItemInfo*>(im.doc.GetItem(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->BorderLightColor, c.light);
    EXPECT_EQ(t->CellBorderLightColor, c.light);
    EXPECT_EQ(t->Color, c.color);
  }
}

// A table of more cells than one table holds goes on in further tables of the
// same columns and look, every row kept in order; past what one import takes
// in all, the rows left out are counted.
TEST(HtmlImportTables, ALongTableGoesOnInFurtherTablesAndWhatIsLeftOutIsCounted) {
  const auto rows = [](int count, int cols) {
    QByteArray html = "<table border=1 cellpadding=3 width=\"80%\" bgcolor=\"#ffff00\">";
    for (int r = 0; r < count; ++r) {
      html += "<tr>";
      for (int c = 0; c < cols; ++c) html += "<td>r" + QByteArray::number(r) + "c" + QByteArray::number(c) + "</td>";
      html += "</tr>";
    }
    return html + "</table><p>after</p>";
  };
  const struct {
    const char* name;
    int rows, cols;
  } cases[] = {{"just over one table", 3400, 3}, {"three tables", 2600, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Imported im;
    im.load(rows(c.rows, c.cols));
    EXPECT_EQ(im.imp.RowsLeftOut, 0);
    int next = 0;
    QList<const TRVTableItemInfo*> tables;
    for (int i = 0; i < im.doc.ItemCount(); ++i)
      if (auto* t = dynamic_cast<const TRVTableItemInfo*>(im.doc.GetItem(i))) tables << t;
    ASSERT_GT(tables.size(), 1);
    for (const TRVTableItemInfo* t : tables) {
      EXPECT_LE(t->RowCount() * t->ColCount(), rvMaxTableCells);
      ASSERT_EQ(t->ColCount(), c.cols);
      EXPECT_EQ(t->BorderWidth, 1);
      EXPECT_EQ(t->CellPadding, 3);
      EXPECT_EQ(t->BestWidth, -80);
      EXPECT_EQ(t->Color, tables[0]->Color);
      for (int r = 0; r < t->RowCount(); ++r, ++next)
        ASSERT_EQ(cellText(t, r, c.cols - 1), QStringLiteral("r%1c%2").arg(next).arg(c.cols - 1));
    }
    EXPECT_EQ(next, c.rows);
    EXPECT_TRUE(im.dump().endsWith("\"after\"{Arial 10}")) << im.dump().right(80).toStdString();
  }
  // More than one import takes: the rest of the rows are counted, never
  // written into rows that were kept.
  Imported big;
  big.load(rows(60000, 2));
  int kept = 0;
  for (int i = 0; i < big.doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<const TRVTableItemInfo*>(big.doc.GetItem(i))) {
      for (int r = 0; r < t->RowCount(); ++r, ++kept) ASSERT_EQ(cellText(t, r, 0), QStringLiteral("r%1c0").arg(kept));
    }
  EXPECT_GT(big.imp.RowsLeftOut, 0);
  EXPECT_EQ(kept + big.imp.RowsLeftOut, 60000);
  // The text box's import names them.
  TRVStyle style;
  TCustomRVData doc;
  doc.SetRVStyle(&style);
  QString leftOut;
  ASSERT_TRUE(ImportTextBoxHtml(doc, QString::fromUtf8(rows(60000, 2)), TextBoxLinkCodec(), 0, false, &leftOut));
  EXPECT_EQ(leftOut.toStdString(), QStringLiteral("%1 rows of tables past the %2 cells one text box holds")
                                       .arg(big.imp.RowsLeftOut)
                                       .arg(TRvHtmlImporter::MaxImportCells)
                                       .toStdString());
  ASSERT_TRUE(ImportTextBoxHtml(doc, QString::fromUtf8(rows(3400, 3)), TextBoxLinkCodec(), 0, false, &leftOut));
  EXPECT_EQ(leftOut.toStdString(), "");
}

// The rules of a page's style blocks format its text as a browser applies
// them: type, class and id selectors alone or together, descendants of
// those and groups; the later rule, the more specific selector, the style
// attribute and !important win as in a browser. What the import cannot
// match (children, siblings, attributes, pseudo-classes, at-rules) applies
// nowhere.
TEST(HtmlImportStyleRules, ClassRulesFormatTextAsABrowserDoes) {
  struct Case {
    const char* name;
    const char* html;
    const char* dump;
  } cases[] = {
      {"class", "<style>.b{font-weight:bold}</style><span class=b>x</span>y",
       "left|\"x\"{Arial 10 b}\"y\"{Arial 10}"},
      {"type", "<style>em { color: red }</style>a<em>b</em>c",
       "left|\"a\"{Arial 10}\"b\"{Arial 10 i #0000ff}\"c\"{Arial 10}"},
      {"type and class", "<style>p.note{font-size:14pt;font-style:italic}</style><p class=note>n</p><p>m</p>",
       "left|\"n\"{Arial 14 i}\nleft|\"m\"{Arial 10}"},
      {"id", "<style>#t{font-family:Verdana, sans-serif}</style><div id=t>v</div><div id=u>w</div>",
       "left|\"v\"{Verdana 10}\nleft|\"w\"{Arial 10}"},
      {"descendant", "<style>div.box em{color:#008000}</style><div class=box><p><em>g</em></p></div><em>h</em>",
       "left|\"g\"{Arial 10 i #008000}\nleft|\"h\"{Arial 10 i}"},
      {"group", "<style>h1, .big{font-size:24px}</style><h1>H</h1><span class=\"x big\">B</span>",
       "left|\"H\"{Arial 18 b}\nleft|\"B\"{Arial 18}"},
      {"specificity", "<style>#x{color:red} .c{color:blue} span{color:green}</style>"
                      "<span id=x class=c>r</span><span class=c>b</span><span>l</span>",
       "left|\"r\"{Arial 10 #0000ff}\"b\"{Arial 10 #ff0000}\"l\"{Arial 10 #008000}"},
      {"later wins", "<style>.a{color:red}</style><style>.a{color:blue}</style><span class=a>b</span>",
       "left|\"b\"{Arial 10 #ff0000}"},
      {"style attribute last", "<style>.c{color:red;font-weight:bold}</style><span class=c style=\"color:blue\">b</span>",
       "left|\"b\"{Arial 10 b #ff0000}"},
      {"important", "<style>.c{color:red !important}</style><span class=c style=\"color:blue\">r</span>",
       "left|\"r\"{Arial 10 #0000ff}"},
      {"unknown selectors", "<style>span > b{color:red} b:hover{color:red} b[title]{color:red} i + b{color:red}"
                            " b::first-line{color:red} b\\:x{color:red} .1a{color:red}</style>"
                            "<span><b title=t>x</b></span>",
       "left|\"x\"{Arial 10 b}"},
      {"at-rules", "<style>@import \"x.css\"; @media print { .c { color: red } } .c{color:blue}</style>"
                   "<span class=c>b</span>",
       "left|\"b\"{Arial 10 #ff0000}"},
      {"classes are case-sensitive", "<style>.B{font-weight:bold}</style><span class=b>x</span>",
       "left|\"x\"{Arial 10}"},
      {"relative size", "<style>.s{font-size:150%} .s .s{font-size:2em}</style>"
                        "<span class=s>a<span class=s>b</span></span>c",
       "left|\"a\"{Arial 15}\"b\"{Arial 30}\"c\"{Arial 10}"},
      {"font shorthand", "<style>.f{font: italic bold 12pt/1.5 \"Courier New\", monospace}</style><span class=f>x</span>",
       "left|\"x\"{Courier New 12 b i}"},
      {"alignment", "<style>.c{text-align:center}</style><p class=c>x</p><p>y</p><div class=c>z</div>",
       "center|\"x\"{Arial 10}\nleft|\"y\"{Arial 10}\ncenter|\"z\"{Arial 10}"},
      {"alignment over align", "<style>p{text-align:right}</style><p align=center>x</p>", "right|\"x\"{Arial 10}"},
      {"heading aligned", "<style>h2.t{text-align:center;color:red}</style><h2 class=t>T</h2>x",
       "center|\"T\"{Arial 10 b #0000ff}\nleft|\"x\"{Arial 10}"},
      {"margin", "<style>.ind{margin:0 0 0 20px}</style><div class=ind>a</div>b",
       "left+20|\"a\"{Arial 10}\nleft|\"b\"{Arial 10}"},
      {"paragraph ends", "<style>p.big{font-size:18pt}</style><p class=big>a<p>b<div>c</div>",
       "left|\"a\"{Arial 18}\nleft|\"b\"{Arial 10}\nleft|\"c\"{Arial 10}"},
      {"list items end", "<style>li.b{font-weight:bold}</style><ul><li class=b>a<li>b</ul>",
       "left|<0.0#1>\"a\"{Arial 10 b}\nleft|<0.0#2>\"b\"{Arial 10}"},
      {"link", "<style>a.el{color:#4665A2;font-weight:bold}</style><a class=el href=x.html>e</a>f",
       "left|\"e\"{Arial 10 b u #a26546 link}->x.html\"f\"{Arial 10}"},
      {"end tag ends what it holds", "<style>.r{color:red}</style><div><span class=r>a</div>b",
       "left|\"a\"{Arial 10 #0000ff}\nleft|\"b\"{Arial 10}"},
      {"engine classes", "<style>.rvts1{color:red}</style><span class=rvts1>x</span>", "left|\"x\"{Arial 10}"},
      // A value that holds a declaration's signs gives none of its own.
      {"values holding declarations", "<style>.c{font-family: x color:red; color:(blue; font-weight:bold)}</style>"
                                      "<span class=c>x</span><span style=\"font-family:'a;color:red'\">y</span>",
       "left|\"x\"{Arial 10}\"y\"{Arial 10}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(importDump(c.html).toStdString(), std::string(c.dump));
  }
}

// A cell starts from the base font, then takes what the rules give the
// elements around it and itself, as a browser passes styles down.
TEST(HtmlImportStyleRules, CellsTakeTheRulesOfTheirTableAndTheirOwn) {
  Imported im;
  im.load("<style>table.t{color:red} td.b{font-weight:bold} .big td{font-size:14pt}</style>"
          "<div class=big><table class=t><tr><td class=b>x<td>y</table></div>z");
  ASSERT_GE(im.doc.ItemCount(), 2);
  auto* t = dynamic_cast<TRVTableItemInfo*>(im.doc.GetItem(0));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->ColCount(), 2);
  const auto cellFont = [&](int col) { return im.font(t->GetCell(0, col)->GetItem(0)->StyleNo).toStdString(); };
  EXPECT_EQ(cellFont(0), "Arial 14 b #0000ff");
  EXPECT_EQ(cellFont(1), "Arial 14 #0000ff");
  EXPECT_EQ(im.font(im.doc.GetItem(im.doc.ItemCount() - 1)->StyleNo).toStdString(), "Arial 10");
}

// A hostile sheet stays within its limits: selectors past the number one
// import keeps are dropped, and once the matching has done the work one
// import may do, elements get only their style attribute, whatever the
// sheet holds.
TEST(HtmlImportStyleRules, HostileSheetsStayWithinTheirLimits) {
  QByteArray many;
  for (int i = 0; i < THtmlCssRules::kMaxSelectors + 500; ++i) many += ".c" + QByteArray::number(i) + ",";
  many += ".last{color:red}";
  THtmlCssRules capped;
  capped.AddSheet(many);
  EXPECT_EQ(capped.SelectorCount(), THtmlCssRules::kMaxSelectors);

  // Long chains of descendants, matched against a deep page.
  QByteArray chains;
  for (int i = 0; i < 2000; ++i) chains += ".z .z .a, ";
  chains += ".a{color:red}";
  THtmlCssRules rules;
  rules.AddSheet(chains);
  std::vector<THtmlCssRules::Element> open(1000);
  QList<const THtmlCssRules::Element*> path;
  for (auto& e : open) {
    e.tag = "span";
    e.classes = {"a"};
    path.append(&e);
    rules.Cascade(path, QByteArray());
    if (rules.BudgetSpent()) break;
  }
  EXPECT_TRUE(rules.BudgetSpent());
  EXPECT_EQ(rules.Cascade(path, "font-weight:bold"), "font-weight:bold;");
  // A fresh reader matches them as before.
  THtmlCssRules fresh;
  fresh.AddSheet(chains);
  EXPECT_EQ(fresh.Cascade({path.first()}, QByteArray()), "color:red;");
}

// Reading a sheet is one pass over it, whatever it holds: at-rules ended by
// ";" or by a block, blocks left open, quotes and parentheses never closed.
// The work (characters looked at, selectors compared) follows the size of
// the sheet, and the rules after the hostile part still apply.
TEST(HtmlImportStyleRules, ReadingASheetFollowsItsSize) {
  const struct {
    const char* name;
    QByteArray unit;
  } cases[] = {
      {"at-rules ended by a semicolon", "@a;"},
      {"at-rules with a block", "@a{}"},
      {"at-rules with rules inside", "@media x{.c{color:red}}"},
      {"at-rules with a quote", "@a 'x;{';"},
      {"empty rules", "a{}"},
      {"selectors of one rule", ".c,"},
      {"rules the import cannot match", "a:hover{color:red}"},
      {"declarations", ".c{color:red;color:blue;}"},
      {"markers of old pages", "<!---->"},
  };
  const QByteArray ordinary = "\n.k{font-weight:bold}";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qint64 work[2] = {0, 0};
    const qsizetype sizes[2] = {64 * 1024, 256 * 1024};
    for (int k = 0; k < 2; ++k) {
      QByteArray sheet;
      while (sheet.size() < sizes[k]) sheet += c.unit;
      sheet += ordinary;
      THtmlCssRules rules;
      rules.AddSheet(sheet);
      work[k] = rules.Work();
      EXPECT_LE(work[k], 16 * sheet.size());
      THtmlCssRules::Element e;
      e.tag = "span";
      e.classes = {"k"};
      if (rules.SelectorCount() < THtmlCssRules::kMaxSelectors)
        EXPECT_EQ(rules.Cascade({&e}, QByteArray()), "font-weight:bold;");
    }
    // Four times the sheet, about four times the work.
    EXPECT_LE(work[1], 5 * work[0]);
  }
}

// One element of many classes, or classes written many times, is matched
// in work that follows the number of its classes; what the rules give it
// stays the same.
TEST(HtmlImportStyleRules, ManyClassesAreToldApartInLinearWork) {
  const QByteArray sheet = ".c99999{font-weight:bold} .c5.c99998{font-style:italic} .c77777 em{color:red}"
                           ".c1.nowhere{font-size:20pt} .c3 .nowhere em{text-align:center}";
  for (const int count : {1000, 100000}) {
    SCOPED_TRACE(count);
    THtmlCssRules rules;
    rules.AddSheet(sheet);
    const qint64 read = rules.Work();
    THtmlCssRules::Element outer;
    outer.tag = "div";
    for (int i = 0; i < count; ++i) outer.classes << "c" + QByteArray::number(i);
    outer.classes << "c99999" << "c99998" << "c77777";
    THtmlCssRules::Element em;
    em.tag = "em";
    for (int i = 0; i < count; ++i) em.classes << "c3";
    EXPECT_EQ(rules.Cascade({&outer}, QByteArray()), "font-style:italic;font-weight:bold;");
    EXPECT_EQ(rules.Cascade({&outer, &em}, QByteArray()), "color:red;");
    EXPECT_LE(rules.Work() - read, 16 * (2 * qint64(count) + 64));
  }
  // A class written twice is one class: its rule comes in once.
  THtmlCssRules twice;
  twice.AddSheet(".a{color:red;font-weight:bold}");
  THtmlCssRules::Element e;
  e.tag = "b";
  e.classes = QList<QByteArray>(20000, "a");
  EXPECT_EQ(twice.Cascade({&e}, QByteArray()), "color:red;font-weight:bold;");
}

// 4 MB of hostile style blocks before a page's text: the text comes in
// whole, with the rules the reading reached, and the work stays within the
// budget of one import.
TEST(HtmlImportStyleRules, HostileStyleBlocksKeepTheText) {
  QByteArray css;
  for (const char* unit : {"@a;", "@a{}", ".x.y.z .w{color:red}", "@b{"}) {
    const qsizetype end = css.size() + 1024 * 1024;
    while (css.size() < end) css += unit;
  }
  QByteArray classes;
  for (int i = 0; i < 20000; ++i) classes += "x y z w ";
  const QByteArray html = "<style>.lead{font-weight:bold}</style><style>" + css +
                          "</style><p class=lead>First words</p><div class=\"" + classes +
                          "\"><p class=\"" + classes + "\">Last words</p></div>";
  const QString dump = importDump(html);
  EXPECT_TRUE(dump.contains(QStringLiteral("\"First words\"{Arial 10 b}"))) << dump.left(200).toStdString();
  EXPECT_TRUE(dump.contains(QStringLiteral("\"Last words\"{Arial 10"))) << dump.right(200).toStdString();
}

// A colour of a style rule or attribute comes in where it shows on what
// the text stands on; a light one whose rule gives it a dark background
// brings that background behind the text (a code block), and one that
// would not show on anything it has is left out. Ordinary colours, dark on
// light or light on a dark cell, come in as they are.
TEST(HtmlImportStyleRules, ColoursComeInOnlyWhereTheyShow) {
  struct Case {
    const char* name;
    const char* html;
    const char* dump;
    TColor ground = clNone;
  } cases[] = {
      {"code block", "<style>.highlight{background:#272822; color:#f8f8f2}</style>"
                     "<div class=highlight><pre>x = 1</pre></div>after",
       "left|\"x = 1\"{Courier New 10 #f2f8f8 on #222827}\nleft|\"after\"{Arial 10}"},
      {"its parts on its background", "<style>.highlight{background-color:#272822;color:#f8f8f2}"
                                      ".highlight .k{color:#66d9ef}</style>"
                                      "<div class=highlight><span class=k>def</span> f</div>",
       "left|\"def\"{Arial 10 #efd966 on #222827}\" f\"{Arial 10 #f2f8f8 on #222827}"},
      {"light without background", "<style>.faint{color:#f8f8f2}</style><p class=faint>x</p>",
       "left|\"x\"{Arial 10}"},
      {"light style attribute", "<span style=\"color:yellow\">y</span>", "left|\"y\"{Arial 10}"},
      {"background that is a picture", "<style>.h{background:url(x.png) no-repeat; color:#fff}</style>"
                                       "<span class=h>p</span>",
       "left|\"p\"{Arial 10}"},
      {"background that shows nothing", "<style>.h{background:rgba(0,0,0,0); color:#fff}</style>"
                                        "<span class=h>p</span>",
       "left|\"p\"{Arial 10}"},
      {"background as light as the text", "<style>.h{background:#eeeeee; color:#ffffff}</style>"
                                          "<span class=h>p</span>",
       "left|\"p\"{Arial 10}"},
      {"dark on light", "<style>.n{color:#333333} .r{color:red} .g{color:#999999} .v{color:navy}</style>"
                        "<span class=n>n</span><span class=r>r</span><span class=g>g</span><span class=v>v</span>",
       "left|\"n\"{Arial 10 #333333}\"r\"{Arial 10 #0000ff}\"g\"{Arial 10 #999999}\"v\"{Arial 10 #800000}"},
      {"dark on its own light background", "<style>.note{background:#ffffcc;color:#333333}</style>"
                                           "<span class=note>n</span>",
       "left|\"n\"{Arial 10 #333333}"},
      {"light on a dark cell", "<style>.w{color:#ffffff}</style>"
                               "<table><tr><td bgcolor=#000000><span class=w>w</span></td></tr></table>",
       "left|[table]"},
      {"background under a light font colour", "<font color=#ffffff><span style=\"background:#000\">w</span></font>",
       "left|\"w\"{Arial 10 #ffffff on #000000}"},
      {"dark box", "<style>.l{color:#f8f8f2} .d{color:#222222}</style><span class=l>l</span><span class=d>d</span>",
       "left|\"l\"{Arial 10 #f2f8f8}\"d\"{Arial 10}", clBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Imported im;
    im.imp.Ground = c.ground;
    im.load(c.html);
    EXPECT_EQ(im.dump().toStdString(), std::string(c.dump));
  }
  // The light text of a dark cell keeps its colour, with no background.
  Imported im;
  im.load("<style>.w{color:#ffffff}</style><table><tr><td bgcolor=#000000><span class=w>w</span></td></tr></table>");
  ASSERT_GE(im.doc.ItemCount(), 1);
  auto* t = dynamic_cast<TRVTableItemInfo*>(im.doc.GetItem(0));
  ASSERT_NE(t, nullptr);
  const TCustomRVData* cell = t->GetCell(0, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_GE(cell->ItemCount(), 1);
  EXPECT_EQ(im.font(cell->GetItem(0)->StyleNo).toStdString(), "Arial 10 #ffffff");
}

// A link whose start tag tells how the imported page draws it takes the
// link style its look maps to, in the hyperlink and in both HTML passes of
// the text box, and its text the colour its style attribute gives; a link
// without one, or of a look that maps to none, takes no style.
TEST(HtmlImport, LinksOfALookTakeItsLinkStyle) {
  TRVStyle style;
  SetupTextBoxStyle(style, clBlack, QStringLiteral("Arial"));
  TCustomRVData doc;
  doc.SetRVStyle(&style);
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  QList<int> asked;
  const auto linkStyle = [&asked](int look) {
    asked << look;
    return look == 2 ? QStringLiteral("importedlink1") : QString();
  };
  const TextBoxLinkCodec codec = SiteTextBoxLinkCodec();
  ASSERT_TRUE(ImportTextBoxHtml(
      doc,
      QStringLiteral("<div><a href=\"a.html\" data-tavolin-link=\"2\" style=\"color:rgb(144, 194, 255)\">alpha</a> "
                     "<a href=\"b.html\">bravo</a> <a href=\"c.html\" data-tavolin-link=\"5\">charlie</a> "
                     "<a href=\"d.html\" data-tavolin-link=\"x\">delta</a></div>"),
      codec, clBlack, false, nullptr, 0x151515, linkStyle));
  EXPECT_EQ(asked, QList<int>({2, 5}));
  QStringList styles;
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const QByteArray tag = doc.GetItemTag(i).Str;
    if (tag.isEmpty()) continue;
    QString url, target, title, linkStyleName;
    codec.decode(ItemBytesToText(tag), url, target, title, linkStyleName);
    styles << url + "=" + linkStyleName;
  }
  EXPECT_EQ(styles, QStringList({"a.html=importedlink1", "b.html=", "c.html=", "d.html="}));
  // The link's text is drawn in the page's colour in the editor too.
  EXPECT_EQ(style.TextStyles().At(doc.GetItem(0)->StyleNo)->Color, TColor(0xFFC290));
  TextBoxStoredContent stored;
  ASSERT_TRUE(WriteTextBoxContent(doc, codec, TextBoxHtmlPass(), stored));
  for (const QString& html : {stored.html, stored.exportHtml}) {
    EXPECT_TRUE(html.contains("class=\"importedlink1\">alpha</a>")) << html.toStdString();
    for (const char* other : {"bravo", "charlie", "delta"})
      EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("<a [^>]*class=[^>]*>%1").arg(other))))
          << html.toStdString();
  }
}
