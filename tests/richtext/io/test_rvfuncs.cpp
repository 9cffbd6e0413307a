/*
 * Checks the HTML-writing helpers by comparing their exact output strings, mostly from case
 * tables. The helpers covered are escaping, colour strings, point-size conversions, URL and
 * address tests, character references for symbol-font bytes, and the tags that open and close a
 * run's font, either relative to a base font or absolutely. The body-only helpers write a wrapper
 * for the base font and per-run tags that name sizes by a shared CSS class or in pixels. One test
 * reads Component/default.css and requires a matching .wsN rule at PointsToPixels(N) for each size
 * that SharedSheetHasSize reports.
 */
#include "richtext/io/RVFuncs.h"
#include "richtext/style/RVStyle.h"

#include <gtest/gtest.h>

#include <QFile>

#include "common/TestEnv.h"

using namespace tavolin;

TEST(RVFuncs, EscapingAndColours) {
  struct Case {
    QByteArray in, out;
  };
  // A run of n spaces becomes n − 1 &nbsp; plus one space, so one space stays plain. An existing
  // entity such as &amp; is escaped again.
  const Case cases[] = {
      {"a<b", "a&lt;b"},
      {"&amp;", "&amp;amp;"},
      {"x > y & z", "x &gt; y &amp; z"},
      {"a  b", "a&nbsp; b"},
      {"a   b", "a&nbsp;&nbsp; b"},
      {" ", " "},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeHTML(c.in), c.out) << c.in.constData();
  EXPECT_EQ(EscapeHTML("<b>", true), "<b>");
  // Double quotes are escaped as well, because the result goes inside a quoted attribute.
  EXPECT_EQ(EscapeHTMLAttr(QByteArray("a\"<&>")), "a&quot;&lt;&amp;&gt;");
  // The QString form writes each non-ASCII code point as one decimal reference: 233, and 128512
  // for the character outside the BMP.
  EXPECT_EQ(EscapeHTMLAttr(QString::fromUtf16(u"caf\u00e9 \U0001F600\"")), "caf&#233; &#128512;&quot;");

  EXPECT_EQ(HtmlColorString(clRed), "#FF0000");
  // The second argument wraps the colour in double quotes.
  EXPECT_EQ(HtmlColorString(clRed, true), "\"#FF0000\"");
  EXPECT_EQ(HtmlColorString(clNone), "");
  EXPECT_EQ(HtmlColorString(clWindowText), "#000000");
  // Colour values hold red in the low byte, so 0x563412 is written as #123456.
  EXPECT_EQ(HtmlColorString(0x563412), "#123456");
  // clNone gives an empty foreground string but "transparent" as a background.
  EXPECT_EQ(HtmlBackColorString(clNone), "transparent");
  EXPECT_EQ(HtmlBackColorString(clBlue), "#0000FF");

  // With 1, double quotes become single quotes and &, <, > are escaped inside a title attribute.
  // With 0 the text comes back as is, and empty text gives no attribute.
  EXPECT_EQ(GetHTMLTitleAttr(1, "say \"hi\" & <go>"), "title=\"say 'hi' &amp; &lt;go&gt;\"");
  EXPECT_EQ(GetHTMLTitleAttr(0, "plain"), "plain");
  EXPECT_EQ(GetHTMLTitleAttr(1, ""), "");
  EXPECT_EQ(ConvertBackslashes("images\\pic 1.jpg"), "images/pic 1.jpg");
  QByteArray s;
  // Empty parts are skipped, so "a", "", "b" join with one blank as "a b".
  AddWithSpace(s, "a");
  AddWithSpace(s, "");
  AddWithSpace(s, "b");
  EXPECT_EQ(s, "a b");
}

TEST(RVFuncs, SmallRoutines) {
  // Point sizes map onto the HTML 1–7 scale: 8 and below give 1, 9–10 give 2, and 25 gives 7.
  const int sizes[][2] = {{1, 1}, {8, 1}, {9, 2}, {10, 2}, {12, 3}, {14, 4}, {18, 5}, {24, 6}, {25, 7}};
  for (const auto& p : sizes) EXPECT_EQ(PointsToHTMLFontSize(p[0]), p[1]) << p[0];
  // The values match points × 4/3 rounded to the nearest whole number: 11 pt gives 14.67, which
  // rounds to 15.
  const int px[][2] = {{8, 11}, {9, 12}, {10, 13}, {11, 15}, {12, 16}, {14, 19}};
  for (const auto& p : px) EXPECT_EQ(PointsToPixels(p[0]), p[1]) << p[0];

  EXPECT_FALSE(IsURL("www."));
  EXPECT_TRUE(IsURL("www.x"));
  EXPECT_TRUE(IsURL("HTTP://a"));
  EXPECT_TRUE(IsURL("mailto:x"));
  EXPECT_FALSE(IsURL("wwwx.org"));
  // An address needs a dot after the '@': "a@b" fails, and so does "a.b@c", whose only dot comes
  // before it.
  EXPECT_TRUE(IsEmailAddress("a@b.c"));
  EXPECT_FALSE(IsEmailAddress("a@b"));
  EXPECT_FALSE(IsEmailAddress("a.b@c"));
  EXPECT_FALSE(IsEmailAddress("ab.c"));

  EXPECT_EQ(GetHTMLCharsetName(204), "Windows-1251");
  EXPECT_EQ(GetHTMLCharsetName(128), "shift_jis");
  EXPECT_EQ(GetHTMLCharsetName(0), "");
  EXPECT_EQ(ReplaceTabs("a\tb", 2), "a  b");
  EXPECT_EQ(ReplaceTabsW(QStringLiteral("\t"), 3), "   ");
  // The result is the 1-based position within the first n bytes. 0 means the byte was not found or
  // the buffer is null, so 'c' is outside a 2-byte search of "abc".
  EXPECT_EQ(FindCharInBuffer("abc", 'c', 3), 3);
  EXPECT_EQ(FindCharInBuffer("abc", 'c', 2), 0);
  EXPECT_EQ(FindCharInBuffer(nullptr, 'c', 2), 0);
  QByteArray r = "a1b2";
  std::bitset<256> digits;
  for (char c = '0'; c <= '9'; ++c) digits.set(static_cast<unsigned char>(c));
  // Each byte whose bit is set in the set is replaced by '#'.
  ReplaceCharSet(r, '#', digits);
  EXPECT_EQ(r, "a#b#");
}

TEST(RVFuncs, SymbolFontCharacterReferences) {
  EXPECT_EQ(MakeHTMLCharRefsA("abc"), "&alpha;&beta;&chi;");
  EXPECT_EQ(MakeHTMLCharRefsA("J"), "&#977;");
  // 0x80 has an empty entry and 0x01 is a control, so neither adds anything.
  EXPECT_EQ(MakeHTMLCharRefsA(QByteArray("1+\x80\x01", 4)), "1+");  // empty entries and controls dropped
  EXPECT_EQ(MakeHTMLCharRefsA("\xBD\xF0"), "|&euro;");
  EXPECT_EQ(MakeHTMLCharRefsA("<"), "&lt;");  // itself, but as text
  // U+F061 reads as the same entry as 'a'. A character with no entry, such as U+4E2D, gives
  // nothing.
  EXPECT_EQ(MakeHTMLCharRefsW(QString::fromUtf16(u"\uF061\u0062")), "&alpha;&beta;");
  EXPECT_EQ(MakeHTMLCharRefsW(QString::fromUtf16(u"\u4e2d")), "");
}

TEST(RVFuncs, FontTagsOfTheFontTagWriter) {
  TFontInfo d, s;
  s.Style = fsBold | fsUnderline;
  s.Size = 14;
  s.VShift = 10;
  // Relative tags name only what differs from d: size 14 becomes size=4, and a positive VShift
  // opens SUP.
  EXPECT_EQ(GetHTMLFontOpenTags(s, d, true), "<FONT size=4><B><U><SUP>");
  EXPECT_EQ(GetHTMLFontCloseTags(s, d, true), "</SUP></U></B></FONT>");
  // Absolute tags always name colour and face, even when they match the base.
  EXPECT_EQ(GetHTMLFontOpenTags(s, d, false), "<FONT size=4 color=\"#000000\" face=\"Arial\"><B><U><SUP>");
  TFontInfo italicBase;
  italicBase.Style = fsItalic;
  TFontInfo plain;
  // When the base is italic and the run is plain, the open tags close the italic and the close
  // tags reopen it.
  EXPECT_EQ(GetHTMLFontOpenTags(plain, italicBase, true), "</I>");
  EXPECT_EQ(GetHTMLFontCloseTags(plain, italicBase, true), "<I>");
  TFontInfo face;
  face.FontName = "A\"B";
  // A quote in the face name is escaped as &quot;.
  EXPECT_EQ(GetHTMLFontOpenTags(face, d, true), "<FONT face=\"A&quot;B\">");

  TRVMarkerFont m;
  m.Size = 10;
  m.Style = fsBold | fsStrikeOut;
  m.Color = clRed;
  // The 10-point size matches the base and gives no size attribute; only the red colour and the
  // styles are written.
  EXPECT_EQ(GetMarkerFontOpenTags(m, d, false), "<FONT color=\"#FF0000\"><B><S>");
  EXPECT_EQ(GetMarkerFontCloseTags(m, d, false), "</S></B></FONT>");
  EXPECT_EQ(GetMarkerFontCSS(m, true),
            "font-weight: bold; font-size: 10pt; font-family: 'Arial'; text-decoration: line-through; color: #FF0000;");
}

TEST(RVFuncs, StyleTagsCloseInReverseAndOpenInOrderTable) {
  // Relative tags close what the base has and the run lacks, then open what the run adds; closing does the
  // opposite. Absolute tags name every style of the run and a whole FONT tag.
  struct Case {
    const char* what;
    TFontStyles run, base;
    int vShift;
    QByteArray open, close, absoluteOpen, absoluteClose;
  };
  const QByteArray font = "<FONT size=2 color=\"#000000\" face=\"Arial\">";
  // Styles open in the order B, I, U, S and close in the reverse order. Tags that close base
  // styles come first, so italic and strike-out on bold and underline open with "</U></B><I><S>".
  const Case cases[] = {
      {"all styles on a plain base", fsBold | fsItalic | fsUnderline | fsStrikeOut, 0, 0, "<B><I><U><S>",
       "</S></U></I></B>", font + "<B><I><U><S>", "</S></U></I></B></FONT>"},
      {"plain run on a base with every style", 0, fsBold | fsItalic | fsUnderline | fsStrikeOut, 0,
       "</S></U></I></B>", "<B><I><U><S>", font, "</FONT>"},
      {"italic and struck out on bold and underlined", fsItalic | fsStrikeOut, fsBold | fsUnderline, 0,
       "</U></B><I><S>", "</S></I><B><U>", font + "<I><S>", "</S></I></FONT>"},
      {"the same styles", fsBold, fsBold, 0, "", "", font + "<B>", "</B></FONT>"},
      {"subscript", 0, 0, -3, "<SUB>", "</SUB>", font + "<SUB>", "</SUB></FONT>"},
      {"bold superscript on italic", fsBold, fsItalic, 2, "</I><B><SUP>", "</SUP></B><I>", font + "<B><SUP>",
       "</SUP></B></FONT>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFontInfo s, d;
    s.Style = c.run;
    s.VShift = c.vShift;
    d.Style = c.base;
    EXPECT_EQ(GetHTMLFontOpenTags(s, d, true), c.open);
    EXPECT_EQ(GetHTMLFontCloseTags(s, d, true), c.close);
    EXPECT_EQ(GetHTMLFontOpenTags(s, d, false), c.absoluteOpen);
    EXPECT_EQ(GetHTMLFontCloseTags(s, d, false), c.absoluteClose);
  }
  // A FONT tag only for what differs; faces compare without case.
  TFontInfo d, red, upper;
  red.Color = clRed;
  upper.FontName = "ARIAL";
  EXPECT_EQ(GetHTMLFontOpenTags(red, d, true), "<FONT color=\"#FF0000\">");
  EXPECT_EQ(GetHTMLFontCloseTags(red, d, true), "</FONT>");
  // "ARIAL" matches the base face when case is ignored, so no tag is written.
  EXPECT_EQ(GetHTMLFontOpenTags(upper, d, true), "");
  EXPECT_EQ(GetHTMLFontCloseTags(upper, d, true), "");

  // Marker fonts: the face counts only when asked for.
  TRVMarkerFont m;
  m.Name = "Courier New";
  m.Size = 10;
  m.Color = clWindowText;
  m.Style = fsItalic;
  TFontInfo boldItalic;
  boldItalic.Style = fsBold | fsItalic;
  // The marker differs from the base only by lacking bold, so the only tag is </B>. With true the
  // Courier New face also differs and gets a FONT tag.
  EXPECT_EQ(GetMarkerFontOpenTags(m, boldItalic, false), "</B>");
  EXPECT_EQ(GetMarkerFontCloseTags(m, boldItalic, false), "<B>");
  EXPECT_EQ(GetMarkerFontOpenTags(m, boldItalic, true), "<FONT face=\"Courier New\"></B>");
  EXPECT_EQ(GetMarkerFontCloseTags(m, boldItalic, true), "<B></FONT>");
  m.Size = 18;
  // 18 points is 5 on the HTML size scale, which differs from the base's size.
  EXPECT_EQ(GetMarkerFontOpenTags(m, boldItalic, false), "<FONT size=5></B>");
  EXPECT_EQ(GetMarkerFontCloseTags(m, boldItalic, false), "<B></FONT>");
}

// Every size the writer names by a class has that class in the shared style
// sheet of generated pages, at the size the text box sets it in.
TEST(RVFuncs, EverySizeNamedByAClassIsInTheSharedStyleSheet) {
  QFile f(test::dataPath("Component/default.css"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString css = QString::fromUtf8(f.readAll());
  int named = 0;
  // Each size SharedSheetHasSize accepts must appear as a rule, for example .ws12{font-size:16px}.
  for (int points = 1; points <= 200; ++points) {
    if (!SharedSheetHasSize(points)) continue;
    ++named;
    EXPECT_TRUE(css.contains(QStringLiteral(".ws%1{font-size:%2px}").arg(points).arg(PointsToPixels(points))))
        << points;
  }
  // A lower bound stops an empty size table from passing without checking anything.
  EXPECT_GE(named, 36);
}

TEST(RVFuncs, BodyOnlyWrapperAndRunTags) {
  TFontInfo base;  // Arial 10 pt, window text
  // With false, the base font is written as the tvld wrapper div. With true, the font is written
  // out in full, 10 pt as 13px.
  EXPECT_EQ(GetBodyOnlyFontOpenTags(base, base, false), "<div class=\"tvld\">");
  EXPECT_EQ(GetBodyOnlyFontCloseTags(base, base, false), "</div>");
  EXPECT_EQ(GetBodyOnlyFontOpenTags(base, base, true),
            "<FONT style=\"font-size:13px\" color=\"#000000\" face=\"Arial\">");
  EXPECT_EQ(GetBodyOnlyFontCloseTags(base, base, true), "</FONT>");

  struct Case {
    const char* what;
    std::function<void(TFontInfo&)> change;
    QByteArray open, openPx, close;
  };
  // With false, a size that has a shared class is named by class wsN, and with true it is set in
  // pixels. A fixed-width face gets ", monospace" as a fallback. A face matching the base ignoring
  // case gives no tag, and so does Symbol. A blue underlined link writes nothing for its colour or
  // underline, but its other styles are still written. 37 pt has no class, so it is always set in
  // pixels: 37 × 4/3 = 49.33, which rounds to 49.
  const Case cases[] = {
      {"bold 12pt", [](TFontInfo& f) { f.Size = 12; f.Style = fsBold; },
       "<font class=\"ws12\"><B>", "<font style=\"font-size:16px;\"><B>", "</B></font>"},
      {"other face", [](TFontInfo& f) { f.FontName = "Times New Roman"; },
       "<font face=\"Times New Roman\">", "<font face=\"Times New Roman\">", "</font>"},
      // A fixed-width face falls back on the reader's own fixed-width face.
      {"fixed width", [](TFontInfo& f) { f.FontName = "Courier New"; f.Size = 9; },
       "<font face=\"Courier New, monospace\" class=\"ws9\">",
       "<font face=\"Courier New, monospace\" style=\"font-size:12px;\">", "</font>"},
      {"lucida", [](TFontInfo& f) { f.FontName = "lucida console"; },
       "<font face=\"lucida console, monospace\">", "<font face=\"lucida console, monospace\">", "</font>"},
      {"ARIAL", [](TFontInfo& f) { f.FontName = "ARIAL"; }, "", "", ""},
      {"Symbol", [](TFontInfo& f) { f.FontName = "Symbol"; }, "", "", ""},
      {"all styles, superscript",
       [](TFontInfo& f) { f.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut; f.VShift = 30; },
       "<B><I><U><S><SUP>", "<B><I><U><S><SUP>", "</SUP></S></U></I></B>"},
      {"subscript", [](TFontInfo& f) { f.VShift = -30; }, "<sub>", "<sub>", "</sub>"},
      {"blue underlined link", [](TFontInfo& f) { f.Jump = true; f.Color = clBlue; f.Style = fsUnderline; }, "",
       "", ""},
      {"bold underlined superscript link",
       [](TFontInfo& f) { f.Jump = true; f.Color = clBlue; f.Style = fsBold | fsUnderline | fsStrikeOut; f.VShift = 5; },
       "<B><S><SUP>", "<B><S><SUP>", "</SUP></S></B>"},
      {"background", [](TFontInfo& f) { f.BackColor = clYellow; },
       "<font style=\"background-color:#FFFF00;\">", "<font style=\"background-color:#FFFF00;\">", "</font>"},
      {"colour", [](TFontInfo& f) { f.Color = clRed; }, "<font color=\"#FF0000\">", "<font color=\"#FF0000\">",
       "</font>"},
      // A superscript's small size and a size the shared style sheet has no
      // class for are both set as the text box sets them.
      {"5pt superscript", [](TFontInfo& f) { f.Size = 5; f.VShift = 30; },
       "<font class=\"ws5\"><SUP>", "<font style=\"font-size:7px;\"><SUP>", "</SUP></font>"},
      {"37pt", [](TFontInfo& f) { f.Size = 37; },
       "<font style=\"font-size:49px;\">", "<font style=\"font-size:49px;\">", "</font>"},
  };
  for (const Case& c : cases) {
    TFontInfo s;
    // Each case starts from a default TFontInfo and changes only the fields its lambda sets.
    c.change(s);
    EXPECT_EQ(GetBodyOnlyRunFontOpenTags(s, base, false), c.open) << c.what;
    EXPECT_EQ(GetBodyOnlyRunFontOpenTags(s, base, true), c.openPx) << c.what;
    EXPECT_EQ(GetBodyOnlyRunFontCloseTags(s, base), c.close) << c.what;
  }
}
