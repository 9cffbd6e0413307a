/*
 * Checks what a new style sheet holds and how its text, paragraph and list style collections
 * behave: the fallback entry for an index out of range, comparison of properties under a mask,
 * finders that prefer a given base style, copying by Assign, sorted tab stops, border widths, list
 * level defaults and HTML tags, hover sensitivity, the similarity scores of RVMapWht, and merging
 * one collection into another. Each test builds its own TRVStyle or standalone collections, so no
 * state passes between tests. A merge fills a map from incoming index to target index, and a
 * paragraph merge can take the text map to rewrite the text style references of paragraph styles.
 */
#include "richtext/style/RVMapWht.h"
#include "richtext/style/RVStyle.h"

#include <gtest/gtest.h>

using namespace tavolin;

// A default sheet holds six text styles and two paragraph styles in a fixed order, checked entry
// by entry below, including that each entry's Index() equals its position.
TEST(RVStyle, NewSheetHasTheDefaultStyles) {
  TRVStyle sheet;
  TFontInfos& t = sheet.TextStyles();
  ASSERT_EQ(t.Count(), 6);
  ASSERT_EQ(sheet.ParaStyles().Count(), 2);
  EXPECT_EQ(sheet.ListStyles().Count(), 0);
  struct Expect {
    const char* name;
    TFontStyles style;
    TColor color;
    bool jump;
  };
  const Expect e[] = {{"Normal text", 0, clWindowText, false}, {"Heading", fsBold, clBlue, false},
                      {"Subheading", fsBold, clNavy, false},   {"Keywords", fsItalic, clMaroon, false},
                      {"Jump 1", fsUnderline, clGreen, true},  {"Jump 2", fsUnderline, clGreen, true}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t[i]->StyleName, e[i].name);
    EXPECT_EQ(t[i]->Style, e[i].style);
    EXPECT_EQ(t[i]->Color, e[i].color);
    EXPECT_EQ(t[i]->Jump, e[i].jump);
    EXPECT_EQ(t[i]->FontName, "Arial");
    EXPECT_EQ(t[i]->Size, 10);
    EXPECT_EQ(t[i]->Index(), i);
  }
  EXPECT_EQ(ColorToRGB(t[1]->Color), 0xFF0000);  // blue: red in the low byte
  // A jump style takes the sheet's own jump cursor.
  EXPECT_EQ(t[4]->JumpCursor, sheet.JumpCursor);
  EXPECT_EQ(sheet.ParaStyles()[0]->StyleName, "Paragraph Style");
  EXPECT_EQ(sheet.ParaStyles()[1]->StyleName, "Centered");
  EXPECT_EQ(sheet.ParaStyles()[1]->Alignment, rvaCenter);
  EXPECT_EQ(sheet.DefTabWidth, 48);
  EXPECT_EQ(sheet.SelColor, clHighlight);
  EXPECT_FALSE(sheet.InvalidPicture().isNull());
}

// Indexing a text or paragraph collection outside 0..Count-1 does not throw: it returns one shared
// entry. For text it is a copy of style 0 recoloured white on red; for paragraphs it has a red
// single border of width 2 and spacings of 1.
TEST(RVStyle, OutOfRangeIndexesGiveOneMarkedFallback) {
  TRVStyle sheet;
  TFontInfos& t = sheet.TextStyles();
  TFontInfo* a = t[-1];
  // Count() is the first index past the end; asking for it after -1 returns the same pointer as
  // before.
  TFontInfo* b = t[t.Count()];
  EXPECT_EQ(a, b);  // created once
  EXPECT_EQ(a->Color, clWhite);
  EXPECT_EQ(a->BackColor, clRed);
  EXPECT_EQ(a->StyleName, "Normal text");  // a copy of style 0
  EXPECT_EQ(t.Count(), 6);                 // not added to the table

  // An empty collection has no style 0 to copy, yet its fallback still has the default face and
  // size and the white marking colour.
  TFontInfos empty;
  TFontInfo* f = empty[0];
  EXPECT_EQ(f->FontName, "Arial");
  EXPECT_EQ(f->Size, 10);
  EXPECT_EQ(f->Color, clWhite);

  TParaInfo* p = sheet.ParaStyles()[99];
  EXPECT_EQ(p->SpaceBefore, 1);
  EXPECT_EQ(p->RightIndent, 1);
  EXPECT_EQ(p->Border.Style, rvbSingle);
  EXPECT_EQ(p->Border.Width, 2);
  EXPECT_EQ(p->Border.Color, clRed);
  EXPECT_EQ(p->Border.BorderOffsets.Bottom, 1);

  // Unlike text and paragraph styles, list styles have no fallback: Items on an empty collection
  // throws std::out_of_range.
  EXPECT_THROW(sheet.ListStyles().Items(0), std::out_of_range);
}

// SameProperties ignores the case of the font name. In IsEqual the second argument is a mask of
// properties left out of the comparison: 0 compares everything, a set bit skips that property.
TEST(RVStyle, TextStyleEquality) {
  TFontInfo a, b;
  b.FontName = "ARIAL";
  EXPECT_TRUE(a.SameProperties(b, false, false));
  EXPECT_TRUE(a.IsEqual(b, 0));
  // hover properties count only for hyperlinks
  b.FontName = "Arial";
  b.HoverColor = clRed;
  EXPECT_TRUE(a.SameProperties(b, false, false));
  EXPECT_TRUE(a.IsEqual(b, 0));
  // Once both are jumps, the HoverColor difference set above counts, and masking rvfiHoverColor
  // makes them equal again.
  a.Jump = b.Jump = true;
  EXPECT_FALSE(a.SameProperties(b, false, false));
  EXPECT_FALSE(a.IsEqual(b, 0));
  EXPECT_TRUE(a.IsEqual(b, rvfiHoverColor));
  // references
  TFontInfo c, d;
  // NextStyleNo is a reference to another style; with its first flag true, SameProperties leaves
  // such references out.
  d.NextStyleNo = 3;
  EXPECT_FALSE(c.SameProperties(d, false, false));
  EXPECT_TRUE(c.SameProperties(d, true, false));
  // names, base and Standard are not properties of the look
  d.NextStyleNo = -1;
  d.StyleName = "Other";
  d.Standard = false;
  EXPECT_TRUE(c.SameProperties(d, false, false));
  // each masked property in turn
  struct Case {
    std::uint32_t bit;
    std::function<void(TFontInfo&)> change;
  };
  const Case cases[] = {
      {rvfiSize, [](TFontInfo& f) { f.Size = 12; }},
      {rvfiCharset, [](TFontInfo& f) { f.Charset = 204; }},
      {rvfiUnicode, [](TFontInfo& f) { f.Unicode = true; }},
      {rvfiBold, [](TFontInfo& f) { f.Style |= fsBold; }},
      {rvfiAllCaps, [](TFontInfo& f) { f.StyleEx |= rvfsAllCaps; }},
      {rvfiVShift, [](TFontInfo& f) { f.VShift = 30; }},
      {rvfiBackColor, [](TFontInfo& f) { f.BackColor = clYellow; }},
      {rvfiProtection, [](TFontInfo& f) { f.Protection = rvprModifyProtect; }},
      {rvfiBaseStyleNo, [](TFontInfo& f) { f.BaseStyleNo = 2; }},
      {rvfiCharSpacing, [](TFontInfo& f) { f.CharSpacing = 2; }},
      {rvfiRTFCode, [](TFontInfo& f) { f.Options = rvteoRTFCode; }},
  };
  // Three checks for each property: with nothing masked the change is seen, masking only its bit
  // hides it, and masking every other bit still sees it, so that bit alone decides whether the
  // property is compared.
  for (const Case& k : cases) {
    TFontInfo x, y;
    k.change(y);
    EXPECT_FALSE(x.IsEqual(y, 0)) << k.bit;
    EXPECT_TRUE(x.IsEqual(y, k.bit)) << k.bit;
    EXPECT_FALSE(x.IsEqual(y, RVAllFontInfoProperties & ~k.bit)) << k.bit;
  }
}

// FindEqualStyle(base, probe, mask) returns base when the base style matches, else the first
// matching index, else -1. Here the mask lists the properties that are compared, the opposite of
// IsEqual's mask.
TEST(RVStyle, FindersPreferTheBaseStyle) {
  TRVStyle sheet;
  TFontInfos& t = sheet.TextStyles();
  TFontInfo probe;  // equals style 0 in everything
  // style 5 is made equal to style 0: asked with base 5 the answer is 5
  t[5]->Assign(*t[0]);
  // Base 5 matches the probe and is returned; base 3 (italic, maroon) does not, so the first
  // match, 0, is returned.
  EXPECT_EQ(t.FindEqualStyle(5, probe, RVAllFontInfoProperties), 5);
  EXPECT_EQ(t.FindEqualStyle(3, probe, RVAllFontInfoProperties), 0);
  probe.Size = 99;
  // Size 99 matches no style, giving -1; leaving rvfiSize out of the mask below makes style 0
  // match again.
  EXPECT_EQ(t.FindEqualStyle(0, probe, RVAllFontInfoProperties), -1);
  EXPECT_EQ(t.FindEqualStyle(3, probe, RVAllFontInfoProperties & ~rvfiSize), 0);

  // charset: the base itself, else an equal non-Unicode style with that charset
  TFontInfo* cyr = t.Add();
  cyr->Assign(*t[1]);
  cyr->Charset = 204;
  // FindStyleWithCharset returns the base itself when it already has the charset (DEFAULT_CHARSET
  // gives 1), else a style equal to it with that charset, here the copy appended last.
  EXPECT_EQ(t.FindStyleWithCharset(1, 204), t.Count() - 1);
  EXPECT_EQ(t.FindStyleWithCharset(1, DEFAULT_CHARSET), 1);
  // Once the copy is Unicode it no longer qualifies, and with no other candidate the answer is -1.
  cyr->Unicode = true;
  EXPECT_EQ(t.FindStyleWithCharset(1, 204), -1);

  TParaInfos& p = sheet.ParaStyles();
  // From base 0, centring finds the centred style 1; from base 1, already centred, it returns 1;
  // no right-aligned style exists, so -1.
  EXPECT_EQ(p.FindStyleWithAlignment(0, rvaCenter), 1);
  EXPECT_EQ(p.FindStyleWithAlignment(1, rvaCenter), 1);
  EXPECT_EQ(p.FindStyleWithAlignment(0, rvaRight), -1);
  TParaInfo centred;
  centred.Alignment = rvaCenter;
  // A default paragraph with only its alignment changed is equal to the centred style at index 1.
  EXPECT_EQ(p.FindEqualStyle(0, centred, RVAllParaInfoProperties), 1);
}

// With its second argument true, FindEqualStyle on lists appends a copy when nothing matches and
// returns the copy's index; the copy is not marked Standard.
TEST(RVStyle, ListFindEqualStyleAddsACopyWhenAsked) {
  TRVStyle sheet;
  TRVListInfo incoming;
  incoming.Levels.Add()->ListType = rvlstDecimal;
  EXPECT_EQ(sheet.ListStyles().FindEqualStyle(incoming, false), -1);
  EXPECT_EQ(sheet.ListStyles().FindEqualStyle(incoming, true), 0);
  EXPECT_FALSE(sheet.ListStyles()[0]->Standard);
  EXPECT_EQ(sheet.ListStyles()[0]->Levels.Count(), 1);
  // found again, whatever the identifiers
  EXPECT_EQ(sheet.ListStyles().FindEqualStyle(incoming, true), 0);
  EXPECT_EQ(sheet.ListStyles().Count(), 1);
}

TEST(RVStyle, AssignCopiesAndRefusesOtherKinds) {
  TFontInfo f;
  f.Jump = true;
  f.BackColor = clYellow;
  f.StyleName = "Link";
  TFontInfo::PlainFont pf{"Times New Roman", 14, clRed, fsBold, 204};
  // AssignFont takes only face, size, colour, style and charset; Jump, BackColor and StyleName
  // keep their values.
  f.AssignFont(pf);
  EXPECT_EQ(f.FontName, "Times New Roman");
  EXPECT_EQ(f.Size, 14);
  EXPECT_EQ(f.Color, clRed);
  EXPECT_EQ(f.Style, fsBold);
  EXPECT_EQ(f.Charset, 204);
  EXPECT_TRUE(f.Jump);
  EXPECT_EQ(f.BackColor, clYellow);
  EXPECT_EQ(f.StyleName, "Link");

  TParaInfo p;
  // Assigning a text style to a paragraph style throws std::invalid_argument instead of copying.
  EXPECT_THROW(p.Assign(f), std::invalid_argument);

  TParaInfo q;
  q.Tabs.Add(30);
  q.Border.Style = rvbDouble;
  q.Background.Color = clAqua;
  TParaInfo r;
  // r gets its own tab list: moving q's stop to 40 leaves r's at 30.
  r.Assign(q);
  EXPECT_TRUE(r.SameProperties(q, false, false));
  q.Tabs[0]->SetPosition(40);
  EXPECT_EQ(r.Tabs[0]->Position(), 30);  // a copy, not shared

  TRVListInfo l1, l2;
  l1.Levels.Add()->ListType = rvlstUpperRoman;
  l1.ListID = 77;
  // Assign copies the levels but gives l2 a ListID other than 77, so SameProperties calls the two
  // equal only with its third flag set.
  l2.Assign(l1);
  EXPECT_EQ(l2.Levels.Count(), 1);
  EXPECT_NE(l2.ListID, 77);  // the identifier is not copied
  EXPECT_TRUE(l2.SameProperties(l1, false, true));
  EXPECT_FALSE(l2.SameProperties(l1, false, false));
}

TEST(RVStyle, TabStopsStaySorted) {
  TRVTabInfos tabs;
  tabs.Add(10);
  tabs.Add(20);
  tabs.Add(30);
  // Setting a position re-sorts the collection: the stop moved from 10 to 25 ends between 20 and
  // 30, and Index() follows the new order.
  tabs[0]->SetPosition(25);
  ASSERT_EQ(tabs.Count(), 3);
  EXPECT_EQ(tabs[0]->Position(), 20);
  EXPECT_EQ(tabs[1]->Position(), 25);
  EXPECT_EQ(tabs[2]->Position(), 30);
  EXPECT_EQ(tabs[1]->Index(), 1);
  TRVTabInfo* t = tabs.Add(72, rvtaRight, ".");
  // The display name gives the alignment and position, then the leader repeated six times in
  // brackets; a stop without a leader has no brackets.
  EXPECT_EQ(t->GetDisplayName(), "right at 72 (......)");
  EXPECT_EQ(tabs[0]->GetDisplayName(), "left at 20");
}

// Totals depend on the style, the width and the internal width as in the table; rvbNone gives 0
// whatever the width.
TEST(RVStyle, BorderWidthsAndEquality) {
  struct Case {
    TRVBorderStyle style;
    int width, internal, total;
  };
  const Case cases[] = {{rvbNone, 3, 1, 0},        {rvbSingle, 3, 1, 3},        {rvbDouble, 1, 1, 2},
                        {rvbTriple, 2, 3, 8},      {rvbThickInside, 3, 1, 5},   {rvbThickOutside, 1, 2, 3}};
  for (const Case& c : cases) {
    TRVBorder b;
    b.Style = c.style;
    b.Width = c.width;
    b.InternalWidth = c.internal;
    EXPECT_EQ(b.GetTotalWidth(), c.total) << int(c.style);
  }
  TRVBorder a, b;
  b.VisibleBorders.Left = false;
  EXPECT_FALSE(a.IsEqual(b));
  // IsEqualEx's second argument lists properties to leave out: masking left visibility hides the
  // left difference, masking top visibility does not.
  EXPECT_TRUE(a.IsEqualEx(b, rvpiBorder_Vis_Left));
  EXPECT_FALSE(a.IsEqualEx(b, rvpiBorder_Vis_Top));
  b.BorderOffsets.Bottom = 4;
  // With the bottom offset masked as well, the changed bottom offset is ignored too.
  EXPECT_TRUE(a.IsEqualEx(b, rvpiBorder_Vis_Left | rvpiBorder_BO_Bottom));
}

TEST(RVStyle, ListLevelsDefaultsEqualityAndHtml) {
  TRVListLevel l;
  EXPECT_EQ(l.FirstIndent, 10);
  EXPECT_EQ(l.StartFrom, 1);
  EXPECT_EQ(l.Options, rvloContinuous | rvloLevelReset);
  EXPECT_EQ(l.FormatString, QByteArray("\xB7"));
  EXPECT_FALSE(l.HasFont());
  EXPECT_FALSE(l.HasPicture());

  TRVListLevel m;
  // The font name is compared without case, so this font still counts as the default and the
  // levels are equal; changing its size makes them differ.
  m.Font().Name = "ARIAL";  // a font that is still the default font
  EXPECT_TRUE(l.IsEqual(m));
  m.Font().Size = 9;
  EXPECT_FALSE(l.IsEqual(m));

  struct Case {
    TRVListType type;
    const char* format;
    const char* open;
  };
  // Roman and alphabetic numbering are written with an OL type, decimal and image counters as
  // plain OL; bullets take their UL type from FormatString, and picture bullets are plain UL
  // whatever the string.
  const Case cases[] = {{rvlstUpperRoman, "", "<OL type=I>"},  {rvlstLowerAlpha, "", "<OL type=a>"},
                        {rvlstDecimal, "", "<OL>"},            {rvlstImageListCounter, "", "<OL>"},
                        {rvlstBullet, "o", "<UL type=circle>"}, {rvlstBullet, "\xA7", "<UL type=square>"},
                        {rvlstBullet, "\xB7", "<UL>"},         {rvlstPicture, "o", "<UL>"}};
  for (const Case& c : cases) {
    TRVListLevel x;
    x.ListType = c.type;
    x.FormatString = c.format;
    EXPECT_EQ(x.GetHTMLOpenTag(false), QByteArray(c.open));
  }
  TRVListLevel num;
  num.ListType = rvlstDecimal;
  // With true the open tag also sets zero top and bottom margins inline.
  EXPECT_EQ(num.GetHTMLOpenTag(true), "<OL style=\"margin-top:0px;margin-bottom:0px\">");
  EXPECT_EQ(num.GetHTMLCloseTag(), "</OL>");
  EXPECT_EQ(l.GetHTMLCloseTag(), "</UL>");
  TRVListLevel ind;
  ind.LeftIndent = 24;
  // A LeftIndent of 24 is written as a text indent of -24px and a left margin of 24px.
  EXPECT_EQ(ind.GetIndentCSS(), "text-indent: -24px; margin-left: 24px;");
  EXPECT_EQ(ind.GetDisplayName(), "bullet 24/0/10");
}

// Style 4 becomes hover sensitive only once the sheet has a hover colour; OnStyleHoverSensitive
// then decides, here turning the answer to false through its out parameter.
TEST(RVStyle, HoverSensitivity) {
  TRVStyle sheet;
  EXPECT_FALSE(sheet.StyleHoverSensitive(4));
  sheet.HoverColor = clRed;
  EXPECT_TRUE(sheet.StyleHoverSensitive(4));
  EXPECT_EQ(sheet.GetHoverColorOfStyle(4), clRed);
  sheet.OnStyleHoverSensitive = [](TRVStyle&, int, bool& s) { s = false; };
  EXPECT_FALSE(sheet.StyleHoverSensitive(4));
}

TEST(RVMapWht, ScorePrimitives) {
  struct IntCase {
    int a, b, w, expected;
  };
  // From the table: equal values give the weight w; otherwise w*(1 - |a-b|/a), rounded half to
  // even, with a the smaller value in every case here. For 10 and 12 at 10000 that is
  // 10000*(1-0.2) = 8000; for 1 and 1000 at 100, 100*(1-999) = -99800; when a is 0 the result is
  // -w.
  const IntCase ints[] = {{0, 0, 7, 7}, {0, 2, 5, -5}, {10, 12, 10000, 8000}, {10, 10, 300, 300},
                          {4, 5, 2, 2},  // 1.5 rounds to the even 2
                          {4, 7, 2, 0},  // 0.5 rounds to the even 0
                          {1, 1000, 100, -99800}};
  for (const IntCase& c : ints) EXPECT_EQ(CompareIntValues(c.a, c.b, c.w), c.expected) << c.a << "," << c.b;
  // From the expected values: equal colours give the second weight; two clNone add three times the
  // first weight (3*3333+3000 = 12999); clNone against a colour gives 0; white against black loses
  // three times the first weight.
  EXPECT_EQ(CompareColorValues(clNone, clNone, 3333, 3000), 12999);
  EXPECT_EQ(CompareColorValues(clNone, clBlack, 3333, 3000), 0);
  EXPECT_EQ(CompareColorValues(clBlack, clBlack, 3333, 3000), 3000);
  EXPECT_EQ(CompareColorValues(clWhite, clBlack, 3333, 3000), -9999);
  EXPECT_EQ(CompareColorValues(clWindowText, clBlack, 3333, 3000), 3000);  // system colours resolved
  // A difference of 0x40 in one channel at first weight 255 costs 64; the pair, both dark, still
  // gets the second weight 7.
  EXPECT_EQ(CompareColorValues(0x000040, 0x000000, 255, 7), -64 + 7);     // both dark
}

TEST(RVMapWht, SimilarityPrefersTheCloserStyle) {
  TFontInfo a, sameButCase;
  sameButCase.FontName = "aRiAl";
  EXPECT_EQ(a.SimilarityValue(sameButCase), a.SimilarityValue(a));
  TFontInfo big;
  big.Size = 30;
  TFontInfo bold;
  bold.Style = fsBold;
  EXPECT_GT(a.SimilarityValue(a), a.SimilarityValue(big));
  // Higher scores mean closer styles: the face is compared without case, and a style flag costs
  // more than a size change from 10 to 30.
  EXPECT_GT(a.SimilarityValue(big), a.SimilarityValue(bold));  // a style flag weighs more than size

  TParaInfo p, centred, indented;
  centred.Alignment = rvaCenter;
  indented.LeftIndent = 5;
  // A left indent of 5 costs less than a change of alignment.
  EXPECT_GT(p.SimilarityValue(indented), p.SimilarityValue(centred));
  // tabs: two equal stops against none
  TParaInfo tabbed;
  tabbed.Tabs.Add(10);
  tabbed.Tabs.Add(20);
  EXPECT_EQ(tabbed.Tabs.SimilarityValue(tabbed.Tabs), 2 * (200 + 100 + 50) + 1600 - 800 - 800);
  EXPECT_EQ(tabbed.Tabs.SimilarityValue(p.Tabs), -800);
}

// SmartMerge maps an incoming style to the target style with the same index when that one is
// equal, else to the first equal target style; here every style has a match, so incoming 3 maps to
// 3 and the rest to 0.
TEST(RVMerge, MergeChoosesTheSameIndexFirstThenTheFirstEqual) {
  TRVStyle sheet;
  TFontInfos& target = sheet.TextStyles();
  target[3]->Assign(*target[0]);  // style 3 now equals style 0
  TFontInfos incoming;
  for (int i = 0; i < 5; ++i) incoming.Add();  // all equal to the default text style
  TRVIntegerList map;
  target.MergeStyles(incoming, rvs_merge_SmartMerge, map, nullptr);
  ASSERT_EQ(map.Count(), 5);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 0);
  EXPECT_EQ(map[2], 0);
  EXPECT_EQ(map[3], 3);
  EXPECT_EQ(map[4], 0);
  EXPECT_EQ(target.Count(), 6);  // nothing added
}

TEST(RVMerge, MergeAppendsMissingStylesAndRepairsTheirReferences) {
  TRVStyle sheet;
  TFontInfos& target = sheet.TextStyles();
  TFontInfos incoming;
  TFontInfo* a = incoming.Add();
  a->Size = 33;
  TFontInfo* b = incoming.Add();
  b->Size = 34;
  b->BaseStyleNo = 0;
  b->NextStyleNo = 0;
  TRVIntegerList map;
  target.MergeStyles(incoming, rvs_merge_SmartMerge, map, nullptr);
  // The two unmatched styles are appended at 6 and 7 and marked non-standard; the second one's
  // BaseStyleNo and NextStyleNo, which named incoming style 0, are rewritten through the map to 6.
  ASSERT_EQ(target.Count(), 8);
  EXPECT_EQ(map[0], 6);
  EXPECT_EQ(map[1], 7);
  EXPECT_FALSE(target[6]->Standard);
  EXPECT_EQ(target[7]->BaseStyleNo, 6);
  EXPECT_EQ(target[7]->NextStyleNo, 6);

  // paragraph styles map their default text style through the text mapping
  TParaInfos paras;
  TParaInfo* p = paras.Add();
  p->LeftIndent = 40;
  p->DefStyleNo = 1;
  TRVIntegerList pmap;
  // The new paragraph style is appended after the two defaults at 2, and its DefStyleNo of 1 is
  // rewritten through the text map to 7.
  sheet.ParaStyles().MergeStyles(paras, rvs_merge_SmartMerge, pmap, &map);
  EXPECT_EQ(pmap[0], 2);
  EXPECT_EQ(sheet.ParaStyles()[2]->DefStyleNo, 7);
}

TEST(RVMerge, ForwardReferencesMatchAndAreCleared) {
  TRVStyle sheet;
  TParaInfos& target = sheet.ParaStyles();
  target[0]->NextParaNo = 1;
  TParaInfos incoming;
  TParaInfo* first = incoming.Add();
  first->NextParaNo = 1;  // refers to an incoming style not mapped yet
  incoming.Add();
  TRVIntegerList map;
  // Incoming style 0 refers to incoming 1, which has no mapping yet, so the reference does not
  // prevent matching target 0 and is then cleared to -1 in the incoming collection.
  target.MergeStyles(incoming, rvs_merge_SmartMerge, map, nullptr);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(incoming[0]->NextParaNo, -1);
  // a backward reference must agree with the mapping
  TParaInfos second;
  second.Add();
  TParaInfo* back = second.Add();
  back->NextParaNo = 0;
  TRVIntegerList map2;
  sheet.ParaStyles().MergeStyles(second, rvs_merge_SmartMerge, map2, nullptr);
  EXPECT_EQ(map2[0], 0);
  // target style 0 refers to 1, the incoming style's next maps to 0: no match, so a copy is added
  EXPECT_EQ(map2[1], 2);
  // The appended copy's reference to incoming 0 is rewritten through the map to target 0.
  EXPECT_EQ(sheet.ParaStyles()[2]->NextParaNo, 0);
}

TEST(RVMerge, MapModePicksTheMostSimilarStyleInStages) {
  TRVStyle sheet;
  TFontInfos& target = sheet.TextStyles();
  TFontInfos incoming;
  TFontInfo* link = incoming.Add();  // a hyperlink in red: must land on a hyperlink style
  link->Jump = true;
  link->Color = clRed;
  link->Style = 0;
  TFontInfo* head = incoming.Add();
  head->Style = fsBold;
  head->Color = clBlue;
  head->Size = 11;
  TRVIntegerList map;
  // rvs_merge_Map adds nothing: each incoming style gets the closest existing index, the red link
  // a jump style and the bold blue size-11 style Heading despite its size.
  target.MergeStyles(incoming, rvs_merge_Map, map, nullptr);
  EXPECT_EQ(target.Count(), 6);
  EXPECT_EQ(map[0], 4);  // first of the two equal hyperlink styles
  EXPECT_EQ(map[1], 1);

  TFontInfos empty;
  TRVIntegerList none;
  // With no target styles at all, every entry maps to -1.
  empty.MergeStyles(incoming, rvs_merge_Map, none, nullptr);
  EXPECT_EQ(none.values(), (QList<std::int32_t>{-1, -1}));
}

TEST(RVMerge, ListStylesKeepTheirIdentity) {
  TRVStyle sheet;
  TRVListInfos& target = sheet.ListStyles();
  TRVListInfo* mine = target.Add();
  mine->Levels.Add()->ListType = rvlstDecimal;
  mine->ListID = 5;
  TRVListInfos incoming;
  TRVListInfo* same = incoming.Add();
  same->Levels.Add()->ListType = rvlstDecimal;
  same->ListID = 5;
  TRVListInfo* other = incoming.Add();
  other->Levels.Add()->ListType = rvlstDecimal;
  other->ListID = 9;
  TRVIntegerList map;
  // Lists also compare ListID: equal levels with the same identifier map to the existing list,
  // while identifier 9 gets an appended list that keeps 9.
  target.MergeStyles(incoming, rvs_merge_SmartMerge, map, nullptr);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 1);  // equal levels, another identifier: a list of its own
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target[1]->ListID, 9);

  // a numbered list already taken is not chosen twice
  TRVListInfos twice;
  for (int i = 0; i < 2; ++i) {
    TRVListInfo* l = twice.Add();
    l->Levels.Add()->ListType = rvlstDecimal;
    l->ListID = 5;
  }
  TRVIntegerList map2;
  // The first of the two incoming lists takes target 0; the second, though equal, cannot reuse it
  // and is appended at 2.
  target.MergeStyles(twice, rvs_merge_SmartMerge, map2, nullptr);
  EXPECT_EQ(map2[0], 0);
  EXPECT_EQ(map2[1], 2);
}
