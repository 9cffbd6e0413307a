/*
 * Checks the CSS the style sheet writes. SaveCSS on the sheet writes a block of text style rules
 * and then one of paragraph style rules, with CRLF line ends, shaped by option flags; SaveCSS on a
 * single text or paragraph style writes all its declarations on one line, or with a base style
 * only those that differ from it. ruleOf cuts one rule out of the sheet's output so that each can
 * be compared on its own.
 */
#include "richtext/style/RVStyle.h"

#include <gtest/gtest.h>

using namespace tavolin;

namespace {

// The rule that follows a selector line in a style block.
QByteArray ruleOf(const QByteArray& css, const QByteArray& selectorLine) {
  // The selector must be followed at once by "\r\n{\r\n", so "SPAN.RVTS1" does not match a line
  // for SPAN.RVTS10.
  const qsizetype at = css.indexOf(selectorLine + "\r\n{\r\n");
  // A missing selector gives a marker string rather than failing, so the failed comparison shows
  // which selector was absent.
  if (at < 0) return "<no rule for " + selectorLine + ">";
  // 5 is the length of "\r\n{\r\n"; the rule runs up to the next "}\r\n", so it holds the
  // declarations with their line ends but no braces.
  const qsizetype from = at + selectorLine.size() + 5;
  return css.mid(from, css.indexOf("}\r\n", from) - from);
}

}  // namespace

TEST(RVStyleCss, DefaultSheetStyleBlock) {
  TRVStyle sheet;
  const QByteArray css = sheet.SaveCSS(0);
  // Text style 0 is written on the element selectors BODY and TABLE; other styles follow as
  // SPAN.RVTSn with the style name in a comment, jump styles also as A.RVTSn, each listing only
  // what differs from style 0.
  EXPECT_TRUE(css.startsWith("/*----------Text Styles----------*/\r\nBODY, TABLE /* Normal text */\r\n{\r\n"));
  EXPECT_EQ(ruleOf(css, "BODY, TABLE /* Normal text */"),
            " font-size: 10pt;\r\n font-family: 'Arial';\r\n font-style: normal;\r\n font-weight: normal;\r\n"
            " color: #000000;\r\n text-decoration: none;\r\n");
  EXPECT_EQ(ruleOf(css, "SPAN.RVTS1 /* Heading */"), " font-weight: bold;\r\n color: #0000FF;\r\n");
  EXPECT_EQ(ruleOf(css, "A.RVTS4, SPAN.RVTS4 /* Jump 1 */"), " color: #008000;\r\n text-decoration: underline;\r\n");
  // No hover line is written while no style has a hover colour.
  EXPECT_EQ(css.indexOf(":hover"), -1);
  EXPECT_NE(css.indexOf("/*----------Para Styles----------*/\r\nP,UL,OL\r\n{\r\n"), -1);
  // Paragraph style 0 goes on P,UL,OL, and style 1 states only its centring.
  EXPECT_EQ(ruleOf(css, "P,UL,OL"),
            " text-align: left;\r\n text-indent: 0px;\r\n padding: 0px 0px 0px 0px;\r\n margin: 0px 0px 0px 0px;\r\n");
  EXPECT_EQ(ruleOf(css, ".RVPS1"), " text-align: center;\r\n");
  EXPECT_TRUE(css.endsWith("}\r\n"));

  // option 4: no element defaults, every style stands alone
  const QByteArray own = sheet.SaveCSS(rvcssNoDefCSSStyle);
  // With rvcssNoDefCSSStyle the first styles become classes too, and each rule is complete, so
  // Heading states its font size.
  EXPECT_NE(own.indexOf("SPAN.RVTS0 /* Normal text */"), -1);
  EXPECT_NE(own.indexOf(".RVPS0\r\n"), -1);
  EXPECT_NE(ruleOf(own, "SPAN.RVTS1 /* Heading */").indexOf("font-size: 10pt;"), -1);
  // option 2: a left alignment without base is not stated
  EXPECT_EQ(ruleOf(sheet.SaveCSS(rvcssIgnoreLeftAlignment | rvcssNoDefCSSStyle), ".RVPS0").indexOf("text-align"), -1);
}

TEST(RVStyleCss, HoverLineAndBaseStyles) {
  TRVStyle sheet;
  sheet.TextStyles()[4]->HoverColor = clRed;
  sheet.TextStyles()[5]->HoverBackColor = clYellow;
  const QByteArray css = sheet.SaveCSS(0);
  // Each jump style with a hover colour or hover background gets its own one-line :hover rule.
  EXPECT_NE(css.indexOf("A.RVTS4:hover { color: #FF0000; }\r\n"), -1);
  EXPECT_NE(css.indexOf("A.RVTS5:hover { background-color: #FFFF00; }\r\n"), -1);

  // option 1 bases a style on its BaseStyleNo: only the differences are written
  TFontInfo* derived = sheet.TextStyles().Add();
  derived->Assign(*sheet.TextStyles()[1]);
  derived->StyleName = "Big heading";
  derived->Size = 20;
  derived->BaseStyleNo = 1;
  derived->Standard = false;  // no comment on the selector line
  // The derived style copies Heading, so based on style 1 its rule holds only the new size.
  EXPECT_EQ(ruleOf(sheet.SaveCSS(rvcssBaseOnBaseStyle), "SPAN.RVTS6"), " font-size: 20pt;\r\n");
}

TEST(RVStyleCss, TextStyleDeclarations) {
  TFontInfo inlineStyle;
  // Without a base every declaration is written, including a transparent background.
  EXPECT_EQ(inlineStyle.SaveCSS(nullptr, false),
            " font-size: 10pt; font-family: 'Arial'; font-style: normal; font-weight: normal; color: #000000;"
            " background-color: transparent; text-decoration: none;");
  TFontInfo symbol;
  symbol.FontName = "symbol";
  // The face named "symbol" is written as a list of substitute faces ending in Arial.
  EXPECT_NE(symbol.SaveCSS(nullptr, false).indexOf(" font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial';"),
            -1);

  TFontInfo base;
  struct Case {
    const char* what;
    std::function<void(TFontInfo&)> change;
    QByteArray expected;
  };
  // Against a base only differing declarations appear: face case is ignored, and Jump alone adds
  // "text-decoration: none".
  const Case cases[] = {
      {"same", [](TFontInfo&) {}, ""},
      {"face case", [](TFontInfo& f) { f.FontName = "ARIAL"; }, ""},
      {"italic", [](TFontInfo& f) { f.Style = fsItalic; }, " font-style: italic;"},
      {"spacing", [](TFontInfo& f) { f.CharSpacing = 3; }, " letter-spacing: 3px;"},
      {"caps", [](TFontInfo& f) { f.StyleEx = rvfsAllCaps; }, " text-transform: uppercase;"},
      {"back", [](TFontInfo& f) { f.BackColor = clLime; }, " background-color: #00FF00;"},
      {"super", [](TFontInfo& f) { f.VShift = 40; }, " vertical-align: super;"},
      {"decorations", [](TFontInfo& f) { f.Style = fsUnderline | fsStrikeOut; f.StyleEx = rvfsOverline; },
       " text-decoration: underline line-through overline;"},
      {"link without decoration", [](TFontInfo& f) { f.Jump = true; }, " text-decoration: none;"},
  };
  for (const Case& c : cases) {
    TFontInfo s;
    c.change(s);
    EXPECT_EQ(s.SaveCSS(&base, false), c.expected) << c.what;
  }
  // differences the other way round
  TFontInfo caps, shifted, plain;
  caps.StyleEx = rvfsAllCaps;
  shifted.VShift = -5;
  // A property set in the base but not in the style is reset explicitly, here with
  // "text-transform: none".
  EXPECT_EQ(plain.SaveCSS(&caps, false), " text-transform: none;");
  EXPECT_EQ(plain.SaveCSS(&shifted, false), " vertical-align: ;");
}

TEST(RVStyleCss, ParagraphDeclarations) {
  TParaInfo base;
  TParaInfo spaced;
  spaced.LineSpacing = 105;
  // LineSpacing is a percentage written as a factor with two decimals: 105 gives 1.05, 150 gives
  // 1.50.
  EXPECT_NE(spaced.SaveCSS(nullptr, false, false, false).indexOf(" line-height: 1.05;"), -1);
  spaced.LineSpacing = 150;
  EXPECT_EQ(spaced.SaveCSS(&base, false, false, false), " line-height: 1.50;");

  TParaInfo noWrapBase;
  noWrapBase.Options = rvpaoNoWrap;
  TParaInfo plain;
  // An option set in the base but not in the style is turned off explicitly; with equal options
  // nothing is written.
  EXPECT_EQ(plain.SaveCSS(&noWrapBase, false, false, false), " white-space: normal;");
  EXPECT_EQ(plain.SaveCSS(&base, false, false, false), "");
  TParaInfo keep;
  keep.Options = rvpaoKeepLinesTogether | rvpaoKeepWithNext;
  // Keeping lines together gives "page-break-inside: avoid", keeping with the next paragraph
  // "page-break-after: avoid".
  EXPECT_EQ(keep.SaveCSS(&base, false, false, false), " page-break-inside: avoid; page-break-after: avoid;");

  TParaInfo between;
  between.LineSpacingType = rvlsSpaceBetween;
  between.LineSpacing = 4;
  TParaInfo wideBase;
  wideBase.LineSpacing = 200;
  // Space-between spacing against a base of 200% resets line-height to normal.
  EXPECT_EQ(between.SaveCSS(&wideBase, false, false, false), " line-height: normal;");

  // a border lies outside the text: the offsets become padding and reduce the margins
  TParaInfo boxed;
  boxed.Border.Style = rvbDouble;
  boxed.Border.Color = clRed;
  boxed.Border.Width = 2;
  boxed.Border.VisibleBorders.SetValues(true, false, true, true);
  boxed.Border.BorderOffsets = TRVRect{4, 4, 4, 4};
  boxed.LeftIndent = 10;
  boxed.SpaceBefore = 6;
  boxed.Background.Color = clYellow;
  boxed.Background.BorderOffsets = TRVRect{8, 0, 0, 0};
  // Each side's padding is the larger of the border and background offsets (top 4, right 4, bottom
  // 4, left max(4,8) = 8) and is taken from the indent: top 6-4 = 2, right 0-4 = -4, bottom 0-4 =
  // -4, left 10-8 = 2. The hidden top border gives "border-top: none".
  EXPECT_EQ(boxed.SaveCSS(&base, false, false, false),
            " border-color: #FF0000; border-style: double; border-width: 3px; border-top: none;"
            " background: #FFFF00; padding: 4px 4px 4px 8px; margin: 2px -4px -4px 2px;");
  // Against a boxed base, the plain style resets border, background and padding; with the last
  // flag set the margins go out as separate top, right and bottom declarations, without a left
  // one.
  EXPECT_EQ(base.SaveCSS(&boxed, false, false, true),
            " border: none; background: transparent; padding: 0px 0px 0px 0px;"
            " margin-top: 0px; margin-right: 0px; margin-bottom: 0px;");
}
