#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "richtext/io/RVHtmlTokenizer.h"

using namespace tavolin;

namespace {

struct Tok {
  int kind;
  QByteArray text;
  QList<QByteArray> attrs;
};

QList<Tok> tokenize(const QByteArray& html, TRVHTMLEncoding enc = rvhtmleANSI, bool collapse = true,
                    bool prevSpace = true) {
  THtmlParser p(html);
  p.Encoding = enc;
  p.CollapseSpaces = collapse;
  p.PrevSpace = prevSpace;
  QList<Tok> out;
  int guard = 0;
  while (!p.AtEnd() && guard++ < 10000) {
    p.Next();
    out.append({p.Kind, p.Text, p.Attributes});
  }
  EXPECT_TRUE(p.AtEnd());
  return out;
}

}  // namespace

TEST(HtmlTokenizer, TagsAndAttributes) {
  struct Case {
    const char* html;
    const char* name;
    QList<QByteArray> attrs;
  } cases[] = {
      {"</TD>", "/TD", {}},
      {"<br/>", "br", {}},
      {"<br />", "br", {"/"}},
      {"<img src=a.gif width='10'>", "img", {"src=a.gif", "width=10"}},
      {"<p title='say \"hi\"' class='a b'>", "p", {"title=say \"hi\"", "class=a b"}},
      {"<input disabled>", "input", {"disabled"}},
      {"<a href=\"x y.htm\" title = \"t\">", "a", {"href=x y.htm", "title=t"}},
      {"<p align=\"center", "p", {"align=center"}},
      {"<p\n class=RVPS1\t>", "p", {"class=RVPS1"}},
      {"<", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const QList<Tok> toks = tokenize(c.html);
    ASSERT_EQ(toks.size(), 1);
    EXPECT_EQ(toks[0].kind, htkTag);
    EXPECT_EQ(toks[0].text, QByteArray(c.name));
    EXPECT_EQ(toks[0].attrs, c.attrs);
  }
}

TEST(HtmlTokenizer, ALessThanSignThatOpensNoTagIsText) {
  struct Case {
    const char* html;
    QList<QByteArray> texts;  // the tokens, tags as "<name>"
  } cases[] = {
      {"zpipe < foo.txt > out", {"zpipe < foo.txt > out"}},
      {"<tt>a <= b</tt>", {"<tt>", "a <= b", "</tt>"}},
      {"1<2 and 3 <4", {"1<2 and 3 <4"}},
      {"x <\ny", {"x < ", "y"}},
      {"a <b>c</b>", {"a ", "<b>", "c", "</b>"}},
      {"<?xml version=1?>t", {"<?xml>", "t"}},
      {"a < <!-- c --> b", {"a < ", "!", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const QByteArray html(c.html);
    QList<QByteArray> got;
    for (const Tok& t : tokenize(html, rvhtmleANSI, true, false))
      got << (t.kind == htkTag ? "<" + t.text + ">" : t.kind == htkComment ? QByteArray("!") : t.text);
    EXPECT_EQ(got, c.texts);
  }
}

TEST(HtmlTokenizer, AttributeLookupIgnoresCaseAndMissingIsEmpty) {
  THtmlParser p("<font COLOR=red Size=\"+1\" bold>");
  p.Next();
  EXPECT_EQ(p.Attr("color"), "red");
  EXPECT_EQ(p.Attr("size"), "+1");
  EXPECT_EQ(p.Attr("face"), "");
  EXPECT_TRUE(p.HasAttr("BOLD"));
  EXPECT_FALSE(p.HasAttr("face"));
}

TEST(HtmlTokenizer, Comments) {
  const QList<Tok> toks = tokenize("<!-- a > b -->x");
  ASSERT_EQ(toks.size(), 2);
  EXPECT_EQ(toks[0].kind, htkComment);
  EXPECT_EQ(toks[0].text, "<!-- a > b -->");
  EXPECT_EQ(toks[1].text, "x");
  // An unclosed comment takes the rest of the text.
  const QList<Tok> open = tokenize("a<!-- never closed <b>");
  ASSERT_EQ(open.size(), 2);
  EXPECT_EQ(open[1].kind, htkComment);
  EXPECT_EQ(open[1].text, "<!-- never closed <b>");
}

TEST(HtmlTokenizer, CollapsesWhiteSpaceAcrossTokens) {
  const QList<Tok> toks = tokenize("a \r\n  b", rvhtmleANSI, true, false);
  ASSERT_EQ(toks.size(), 2);
  EXPECT_EQ(toks[0].text, "a ");
  EXPECT_EQ(toks[1].text, "b");
  // Leading blanks are dropped after a blank, kept otherwise.
  EXPECT_EQ(tokenize("  x", rvhtmleANSI, true, true)[0].text, "x");
  EXPECT_EQ(tokenize("  x", rvhtmleANSI, true, false)[0].text, " x");
}

TEST(HtmlTokenizer, PreformattedKeepsSpacesAndTurnsCrLfIntoCr) {
  const QList<Tok> toks = tokenize("x\r\ny  z", rvhtmleANSI, false);
  ASSERT_EQ(toks.size(), 2);
  EXPECT_EQ(toks[0].text, "x\r");
  EXPECT_EQ(toks[1].text, "y  z");
}

TEST(HtmlTokenizer, CountsLines) {
  THtmlParser p("a\nb\n<br>c");
  while (!p.AtEnd()) p.Next();
  EXPECT_EQ(p.Line, 3);
}

TEST(HtmlTokenizer, CharacterReferences) {
  struct Case {
    const char* html;
    TRVHTMLEncoding enc;
    QByteArray text;
  } cases[] = {
      {"&lt;&#65;&eacute;&nbsp;&foo;", rvhtmleANSI, QByteArray("<A\xE9 &foo;")},
      {"&eacute;&#233;&#x41;", rvhtmleUTF8, QByteArray("\xC3\xA9\xC3\xA9" "A")},
      {"&#8364;", rvhtmleUTF8, QByteArray("\xE2\x82\xAC")},
      {"&#128512;", rvhtmleUTF8, QByteArray("\xF0\x9F\x98\x80")},
      // The euro sign through code page 1252, and a character it lacks.
      {"&#8364;&#1071;", rvhtmleANSI, QByteArray("\x80?")},
      // HTML 4's names beyond Latin-1: in UTF-8, and through the code page.
      {"&euro;&mdash;&hellip;&Omega;&sigmaf;&hearts;", rvhtmleUTF8,
       QByteArray("\xE2\x82\xAC\xE2\x80\x94\xE2\x80\xA6\xCE\xA9\xCF\x82\xE2\x99\xA5")},
      {"&euro;&ndash;&rsquo;&Omega;", rvhtmleANSI, QByteArray("\x80\x96\x92?")},
      {"a&#0;b", rvhtmleANSI, QByteArray("a?b")},
      {"a&#70000;b&#55296;c", rvhtmleANSI, QByteArray("a?b?c")},
      {"&Eacute;&EACUTE;&AMP;&COPY;", rvhtmleANSI, QByteArray("\xC9&EACUTE;&\xA9")},
      // A "&" that starts no reference is text; the names HTML reads without
      // ";" are read so, as far as they go.
      {"Tom & Jerry", rvhtmleANSI, QByteArray("Tom & Jerry")},
      {"AT&T; Q&A", rvhtmleANSI, QByteArray("AT&T; Q&A")},
      {"&amp", rvhtmleANSI, QByteArray("&")},
      {"a &lt", rvhtmleANSI, QByteArray("a <")},
      {"&lt b", rvhtmleANSI, QByteArray("< b")},
      {"&copy2024 &notit; &euro &hellip", rvhtmleANSI, QByteArray("\xA9" "2024 \xACit; &euro &hellip")},
      {"x &  y\n", rvhtmleANSI, QByteArray("x & y ")},
      // Numbers: ";" may be left out; a number that names no character is
      // U+FFFD; "&#" without digits is text. Numbers 128 to 159 are what code page 1252
      // puts there.
      {"&#38 &#x26&#;&#x;&;&#xZZ;", rvhtmleANSI, QByteArray("& &&#;&#x;&;&#xZZ;")},
      {"a&#65 b &#99999999999999999999;c", rvhtmleANSI, QByteArray("aA b ?c")},
      {"&#150;&#x92;&#128;", rvhtmleUTF8, QByteArray("\xE2\x80\x93\xE2\x80\x99\xE2\x82\xAC")},
      {"&#150;&#x92;", rvhtmleANSI, QByteArray("\x96\x92")},
      {"&amp;amp;", rvhtmleANSI, QByteArray("&amp;")},
      {"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", rvhtmleANSI,
       QByteArray("&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    THtmlParser p(c.html);
    p.Encoding = c.enc;
    p.CodePage = 1252;
    p.Next();
    EXPECT_EQ(p.Kind, htkText);
    EXPECT_EQ(p.Text, c.text);
  }
}

// A number that names no character (zero, a surrogate half, past U+10FFFF)
// shows as U+FFFD, as a browser shows it, in text and in values; every
// other number, the noncharacters among them, is its character.
TEST(HtmlTokenizer, NumbersThatNameNoCharacterAreTheReplacementCharacter) {
  const QByteArray fffd("\xEF\xBF\xBD");
  struct Case {
    const char* reference;
    QByteArray utf8;
  } cases[] = {
      {"&#0;", fffd},
      {"&#x0;", fffd},
      {"&#X00000;", fffd},
      {"&#0", fffd},
      {"&#xD800;", fffd},
      {"&#57343;", fffd},
      {"&#xDBFF;", fffd},
      {"&#x110000;", fffd},
      {"&#1114112;", fffd},
      {"&#xFFFFFFFFFFFF;", fffd},
      {"&#99999999999999999999;", fffd},
      // The last character, the ones around the surrogates and noncharacters stay.
      {"&#x10FFFF;", QByteArray("\xF4\x8F\xBF\xBF")},
      {"&#xD7FF;", QByteArray("\xED\x9F\xBF")},
      {"&#xE000;", QByteArray("\xEE\x80\x80")},
      {"&#xFFFE;", QByteArray("\xEF\xBF\xBE")},
      {"&#1;", QByteArray("\x01")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const QByteArray text = QByteArray("a") + c.reference + " b";
    THtmlParser p(text);
    p.Encoding = rvhtmleUTF8;
    p.Next();
    EXPECT_EQ(p.Text, "a" + c.utf8 + " b");
    THtmlParser tag("<a v=\"" + text + "\">");
    tag.Encoding = rvhtmleUTF8;
    tag.Next();
    EXPECT_EQ(tag.Attr("v"), "a" + c.utf8 + " b");
    // The reference alone, as the importer's readers decode one.
    QByteArray name = QByteArray(c.reference).mid(1);
    if (name.endsWith(';')) name.chop(1);
    EXPECT_EQ(p.DecodeReference(name), c.utf8);
  }
  // In 8-bit text U+FFFD is what the code page makes of a character it lacks.
  THtmlParser ansi("x&#0;y&#xD800;z");
  ansi.CodePage = 1252;
  ansi.Next();
  EXPECT_EQ(ansi.Text, "x?y?z");
  // A NUL byte written as such still shows nothing in text.
  THtmlParser raw(QByteArray("x\0y&#0;", 7));
  raw.Encoding = rvhtmleUTF8;
  raw.Next();
  EXPECT_EQ(raw.Text, "xy" + fffd);
}

// Attribute values are read as HTML reads them: references decoded once,
// a "&" that starts none kept, and "&name" before "=", a letter or a digit
// left as part of an address.
TEST(HtmlTokenizer, AttributeValuesAreDecodedOnce) {
  struct Case {
    const char* html;
    TRVHTMLEncoding enc;
    QByteArray value;  // of "v"
  } cases[] = {
      {"<a v=\"s?q=alpha&amp;lang=en\">", rvhtmleUTF8, "s?q=alpha&lang=en"},
      {"<a v=\"s?q=alpha&lang=en\">", rvhtmleUTF8, "s?q=alpha&lang=en"},
      {"<a v=s?q=alpha&lang=en&amp;x=1>", rvhtmleUTF8, "s?q=alpha&lang=en&x=1"},
      {"<a v='s?a=1&amp;b=2'>", rvhtmleUTF8, "s?a=1&b=2"},
      {"<a v=\"&amp;amp;\">", rvhtmleUTF8, "&amp;"},
      {"<a v=\"?a=1&copy=2&not3&amp\">", rvhtmleUTF8, "?a=1&copy=2&not3&"},
      {"<a v=\"?x&copy;y&copy\">", rvhtmleUTF8, "?x\xC2\xA9y\xC2\xA9"},
      {"<a v=\"& &; &# &#x; &unknown; a&b\">", rvhtmleUTF8, "& &; &# &#x; &unknown; a&b"},
      {"<a v=\"&quot;q&quot; &lt;&gt; &#38;&#x26; &#150;\">", rvhtmleUTF8, "\"q\" <> && \xE2\x80\x93"},
      {"<a v=\"a&nbsp;b&#0;c\">", rvhtmleUTF8, "a\xC2\xA0" "b\xEF\xBF\xBD" "c"},
      {"<a v=\"&eacute;&#233;&euro;&#1071;&nbsp;\">", rvhtmleANSI, "\xE9\xE9\x80?\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    THtmlParser p(c.html);
    p.Encoding = c.enc;
    p.CodePage = 1252;
    p.Next();
    EXPECT_EQ(p.Kind, htkTag);
    EXPECT_EQ(p.Attr("v"), c.value);
  }
}

// The bytes of a literal, NUL bytes and all (without the one that ends it).
template <size_t N>
QByteArray withNul(const char (&s)[N]) {
  return QByteArray(s, N - 1);
}

// A NUL byte ends nothing, as in a browser: in text it shows nothing, in
// names, values, comments and raw contents it is U+FFFD.
TEST(HtmlTokenizer, ReadsPastANulByte) {
  struct Case {
    QByteArray html;
    TRVHTMLEncoding enc;
    QList<QByteArray> texts;  // the tokens, tags as "<name attributes>"
  } cases[] = {
      {withNul("ab\0<b>c"), rvhtmleUTF8, {"ab", "<b>", "c"}},
      {withNul("a\0b \0\0 c"), rvhtmleUTF8, {"ab c"}},
      {withNul("<p\0 v=\"x\0y\">z"), rvhtmleUTF8, {"<p\xEF\xBF\xBD v=x\xEF\xBF\xBDy>", "z"}},
      {withNul("<!-- \0 -->w"), rvhtmleUTF8, {"<!-- \xEF\xBF\xBD -->", "w"}},
      {withNul("\0"), rvhtmleUTF8, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html.toStdString());
    QList<QByteArray> got;
    for (const Tok& t : tokenize(c.html, c.enc, true, false)) {
      if (t.kind != htkTag) {
        got << t.text;
        continue;
      }
      QByteArray tag = "<" + t.text;
      for (const QByteArray& a : t.attrs) tag += " " + a;
      got << tag + ">";
    }
    EXPECT_EQ(got, c.texts);
  }
  // The contents of an element without markup go on past it too.
  THtmlParser p(withNul("a\0b</title>c"));
  p.Encoding = rvhtmleUTF8;
  EXPECT_EQ(p.ReadRawText("title"), QByteArray("a\xEF\xBF\xBD" "b"));
  p.Next();
  p.Next();
  EXPECT_EQ(p.Text, "c");
}

// "<!-->" and "<!--->" are whole comments, as a browser reads them.
TEST(HtmlTokenizer, ShortestComments) {
  const QList<Tok> toks = tokenize("a<!-->b<!--->c");
  ASSERT_EQ(toks.size(), 5);
  EXPECT_EQ(toks[1].text, "<!-->");
  EXPECT_EQ(toks[2].text, "b");
  EXPECT_EQ(toks[3].text, "<!--->");
  EXPECT_EQ(toks[4].text, "c");
  const QList<Tok> bang = tokenize("<!-- a -- b --!>x");
  ASSERT_EQ(bang.size(), 2);
  EXPECT_EQ(bang[0].text, "<!-- a -- b --!>");
  EXPECT_EQ(bang[1].text, "x");
}

// Whether a text token holds a blank written as a reference.
TEST(HtmlTokenizer, TellsBlanksWrittenAsReferences) {
  struct Case {
    const char* html;
    bool referenceBlank;
  } cases[] = {{"&nbsp;", true}, {"a&#32;b", true}, {"a b", false}, {"&amp; ", false}, {"&nb sp;", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    THtmlParser p(c.html);
    p.Next();
    EXPECT_EQ(p.ReferenceBlank, c.referenceBlank);
  }
}

// The raw contents of an element run to its own end tag in any case,
// whatever quotes, tags or other end tags come first.
TEST(HtmlTokenizer, RawTextEndsAtTheElementsEndTag) {
  struct Case {
    const char* html;  // after the start tag
    const char* name;
    const char* raw;
    const char* next;  // the tag read next
  } cases[] = {
      {"var h = \"<a href='\";</script>x", "script", "var h = \"<a href='\";", "/script"},
      {"a</scripts></SCRIPT\n>x", "script", "a</scripts>", "/SCRIPT"},
      {"p{x:\"</p>\"}</style/>", "style", "p{x:\"</p>\"}", "/style"},
      {"<!-- </title> -->", "title", "<!-- ", "/title"},
      {"never closed <b>", "script", "never closed <b>", ""},
      {"a</script", "script", "a", "/script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    THtmlParser p(c.html);
    EXPECT_EQ(p.ReadRawText(c.name), QByteArray(c.raw));
    if (*c.next) {
      p.Next();
      EXPECT_EQ(p.Kind, htkTag);
      EXPECT_EQ(p.Text, QByteArray(c.next));
    } else {
      EXPECT_TRUE(p.AtEnd());
    }
  }
  THtmlParser lines("a\nb\n</textarea>");
  lines.ReadRawText("textarea");
  EXPECT_EQ(lines.Line, 3);
}

TEST(HtmlTokenizer, SkipsOneLineBreak) {
  for (const char* html : {"\nx", "\r\nx", "\rx"}) {
    THtmlParser p(html);
    p.CollapseSpaces = false;
    p.SkipLineBreak();
    p.Next();
    EXPECT_EQ(p.Text, "x");
  }
  THtmlParser two("\n\nx");
  two.CollapseSpaces = false;
  two.SkipLineBreak();
  two.Next();
  EXPECT_EQ(two.Text, "\n");
}
