// The document without layout: items, paragraphs, checkpoints, styles in
// use, list markers and their counters.

#include <gtest/gtest.h>

#include "richtext/RVDocTestUtil.h"
#include "richtext/document/RVClasses.h"
#include "richtext/document/RVMarker.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "richtext/document/RVGraphic.h"
#include "richtext/io/RVRTFProps.h"

using namespace tavolin;
using namespace tavolin::test;

// Each setter clears the flags it cannot coexist with. SameAsPrev drops both the page break and
// BR. A page break drops SameAsPrev. BR keeps the page break. rvioUnicodeText survives every call.
// On a break item SetBR has no effect, so GetBR stays false.
TEST(RVItemFlags, SettersClearTheFlagsTheyExclude) {
  TRVTextItemInfo text;
  text.ItemOptions = rvioPageBreakBefore | rvioBR | rvioUnicodeText;
  text.SetSameAsPrev(true);
  EXPECT_EQ(text.ItemOptions, rvioSameAsPrev | rvioUnicodeText);
  text.SetPageBreakBefore(true);
  EXPECT_EQ(text.ItemOptions, rvioPageBreakBefore | rvioUnicodeText);
  text.SetBR(true);
  EXPECT_EQ(text.ItemOptions, rvioPageBreakBefore | rvioBR | rvioUnicodeText);
  TRVBreakItemInfo line;
  line.SetBR(true);
  EXPECT_FALSE(line.GetBR());
}

namespace {
// Both factories build the same item type, but they are two distinct function pointers. That lets
// the registry tell a repeated registration with the same factory from a clashing one.
TCustomRVItemInfo* makeTable(TCustomRVData* d, int styleNo) {
  return new TRVRawRecordItemInfo(d, styleNo);
}
TCustomRVItemInfo* makeOther(TCustomRVData* d, int styleNo) {
  return new TRVRawRecordItemInfo(d, styleNo);
}
}  // namespace

// -77 registered twice with makeTable is accepted, while -77 with makeOther throws; -9 is refused
// outright. Unregistered negative numbers (-2, -33) give nullptr, a non-negative number gives a
// text item with that StyleNo, and rvsTable gives a table item with rvbpFullWidth set.
TEST(RVItemRegistry, RegistrationRulesAndFactory) {
  RegisterRichTextItemClass(-77, &makeTable);
  EXPECT_NO_THROW(RegisterRichTextItemClass(-77, &makeTable));
  EXPECT_THROW(RegisterRichTextItemClass(-77, &makeOther), ERichTextError);
  EXPECT_THROW(RegisterRichTextItemClass(-9, &makeTable), ERichTextError);
  EXPECT_EQ(CreateRichTextItem(-2, nullptr), nullptr);
  EXPECT_EQ(CreateRichTextItem(-33, nullptr), nullptr);
  std::unique_ptr<TCustomRVItemInfo> text(CreateRichTextItem(5, nullptr));
  ASSERT_NE(dynamic_cast<TRVTextItemInfo*>(text.get()), nullptr);
  EXPECT_EQ(text->StyleNo, 5);
  std::unique_ptr<TCustomRVItemInfo> reg(CreateRichTextItem(-77, nullptr));
  EXPECT_EQ(reg->StyleNo, -77);
  std::unique_ptr<TCustomRVItemInfo> table(CreateRichTextItem(rvsTable, nullptr));
  ASSERT_NE(dynamic_cast<TRVTableItemInfo*>(table.get()), nullptr);
  EXPECT_EQ(table->StyleNo, rvsTable);
  EXPECT_TRUE(table->GetBoolValue(rvbpFullWidth));
}

TEST(RVItemMisspellings, ClearAndAdjust) {
  TRVTextItemInfo item;
  item.AddMisspelling(2, 4);
  item.AddMisspelling(8, 4);
  // Words are (offset, length) pairs. The word at 2 (covering 2..5) survives clearing from 10; the
  // word at 8 (covering 8..11) reaches 10 and is dropped.
  item.ClearLiveSpellingResult(10);
  ASSERT_NE(item.WordPainters(), nullptr);
  ASSERT_EQ(item.WordPainters()->size(), 1u);
  EXPECT_EQ(item.WordPainters()->front().StartOffs, 2);
  // Clearing from 1 removes the last word, and an empty list is reported as nullptr rather than as
  // an empty container.
  item.ClearLiveSpellingResult(1);
  EXPECT_EQ(item.WordPainters(), nullptr);

  item.AddMisspelling(5, 3);
  EXPECT_FALSE(item.AdjustLiveSpellingOnInsert(1, false));  // before the word: moves it
  // One character inserted at offset 1 pushes the word from 5 to 6.
  EXPECT_EQ(item.WordPainters()->front().StartOffs, 6);
  EXPECT_TRUE(item.AdjustLiveSpellingOnInsert(7, false));  // inside: removed
  EXPECT_EQ(item.WordPainters(), nullptr);
  item.AddMisspelling(10, 2);
  // Deleting 3 characters at offset 2 touches no word, so false is returned and the word at 10
  // moves back to 7.
  EXPECT_FALSE(item.AdjustLiveSpellingOnDelete(2, 3));
  EXPECT_EQ(item.WordPainters()->front().StartOffs, 7);
  int offs = 0, len = 0;
  // The word now covers offsets 7 and 8, so offset 8 yields its start, 7, and offset 9 lies past
  // its end.
  EXPECT_TRUE(item.GetMisspelling(8, offs, len));
  EXPECT_EQ(offs, 7);
  EXPECT_TRUE(item.IsMisspelled(8));
  EXPECT_FALSE(item.IsMisspelled(9));
}

TEST(RVItems, DuplicateCopiesStringTagsAndCheckpoints) {
  TRVGraphicItemInfo pic;
  pic.Tag = StrTag("link");
  pic.Alt = "alt";
  pic.Spacing = 4;
  pic.Checkpoint = new TRVCPInfo;
  pic.Checkpoint->Name = "cp";
  // The copy must own its tag bytes and its checkpoint: the checks below change the copy and
  // compare pointers to prove neither is shared with the original.
  std::unique_ptr<TCustomRVItemInfo> copy(DuplicateItem(pic, nullptr, true));
  auto* g = dynamic_cast<TRVGraphicItemInfo*>(copy.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Tag.Str, QByteArray("link"));
  // Writing into the copy's tag and reading the original afterwards shows the two byte arrays do
  // not alias.
  g->Tag.Str[0] = 'L';
  EXPECT_EQ(pic.Tag.Str, QByteArray("link"));
  EXPECT_EQ(g->Alt, QByteArray("alt"));
  EXPECT_EQ(g->Spacing, 4);
  ASSERT_NE(g->Checkpoint, nullptr);
  EXPECT_NE(g->Checkpoint, pic.Checkpoint);
  EXPECT_EQ(g->Checkpoint->Name, QByteArray("cp"));
}

TEST(RVDocument, DefaultStyleTextResolvesThroughTheParagraph) {
  TestDoc t;
  t.doc.AddTextItem("x", rvsDefStyle, 0);  // paragraph 0: DefStyleNo -1
  t.doc.AddTextItem("y", rvsDefStyle, 1);  // paragraph 1: DefStyleNo 1
  // rvsDefStyle is resolved through the paragraph's DefStyleNo, and DefStyleNo -1 falls back to
  // text style 0.
  EXPECT_EQ(t.doc.GetItemStyle(0), 0);
  EXPECT_EQ(t.doc.GetItemStyle(1), 1);
  EXPECT_EQ(t.doc.GetItem(0)->GetActualStyleNo(t.style.get()), 0);
}

TEST(RVDocument, AppendingBuildsParagraphs) {
  TestDoc t;
  t.doc.AddTextItem("first", 0, -1);  // empty document: paragraph of style 0
  EXPECT_TRUE(t.doc.IsParaStart(0));
  EXPECT_EQ(t.doc.GetItemPara(0), 0);
  t.doc.AddTextItem("same", 1, -1);  // continues
  EXPECT_TRUE(t.doc.GetItem(1)->GetSameAsPrev());
  t.doc.AppendBreak();  // whole-line items start paragraphs
  EXPECT_TRUE(t.doc.IsParaStart(2));
  t.doc.AddTextItem("after line", 0, -1);
  EXPECT_TRUE(t.doc.IsParaStart(3));  // nothing to continue after a line
  // With new paragraphs switched off, adding with a paragraph style of 1 yields a line break (BR)
  // inside the current paragraph instead of a new paragraph.
  t.doc.SetNewParagraphOnAdd(false);
  t.doc.AddTextItem("line 2", 0, 1);
  EXPECT_TRUE(t.doc.GetItem(4)->GetBR());
  EXPECT_FALSE(t.doc.IsParaStart(4));
  t.doc.AppendBreak();
  EXPECT_TRUE(t.doc.IsParaStart(5));
  // Item 4 is only a BR, so the search for its paragraph's first item goes back to item 3.
  EXPECT_EQ(t.doc.GetFirstParaItem(4), 3);
}

TEST(RVDocument, UnicodeAndAnsiAppendConvertToTheStyle) {
  TestDoc t;
  t.doc.AddTextW(QStringLiteral("\u0416\u20AC"), 2, 0);  // Unicode style: kept
  EXPECT_TRUE(t.doc.GetItem(0)->IsUnicode());
  // Wide text added to an 8-bit style is converted to single bytes, and the item loses its Unicode
  // flag.
  t.doc.AddTextW(QStringLiteral("\u0416"), 4, 0);  // Cyrillic 8-bit style
  EXPECT_FALSE(t.doc.GetItem(1)->IsUnicode());
  EXPECT_EQ(t.doc.GetItemTextRaw(1), QByteArray("\xC6"));
  // The reverse direction: ANSI bytes added to Unicode style 2 are widened.
  t.doc.AppendTextAnsiTag("\x80", 2, TRVTag(), 0);
  EXPECT_EQ(RawToWideString(t.doc.GetItemTextRaw(2)), QStringLiteral("\u20AC"));
  // Asking for ANSI text from the Unicode item 0 gives '?' for its first character, which has no
  // single-byte form, and the byte \x80 for the second.
  EXPECT_EQ(t.doc.GetItemTextAnsi(0), QByteArray("?\x80"));
  // The three-byte raw string "odd" is refused for a Unicode item.
  EXPECT_THROW(t.doc.SetItemTextRaw(0, "odd"), ERichTextError);
  // SpacesInTab is read when text is appended, so the later tab becomes exactly two spaces.
  t.style->SpacesInTab = 2;
  t.doc.AddTextItem("a\tb", 0, 0);
  EXPECT_EQ(t.doc.GetItemTextRaw(3), QByteArray("a  b"));
}

TEST(RVDocument, CheckpointsWaitForTheNextItem) {
  TestDoc t;
  // A checkpoint does not get an item of its own; it waits as pending and attaches to the next
  // item that is added. Only one can wait at a time, so the second call is ignored.
  EXPECT_EQ(t.doc.AppendCheckpoint("start", true, StrTag("t")), 0);
  EXPECT_EQ(t.doc.AppendCheckpoint("ignored", false, TRVTag()), 0);  // one waits already
  EXPECT_EQ(t.doc.CheckpointCount(), 1);
  t.doc.AddTextItem("a", 0, 0);
  ASSERT_NE(t.doc.GetItemCheckpoint(0), nullptr);
  EXPECT_EQ(t.doc.GetItemCheckpoint(0)->Name, QByteArray("start"));
  EXPECT_EQ(t.doc.PendingCheckpoint(), nullptr);
  t.doc.AddTextItem("b", 0, 0);
  t.doc.AppendCheckpoint("end", false, TRVTag());
  EXPECT_EQ(t.doc.CheckpointCount(), 2);
  t.doc.AddTextItem("c", 0, 0);
  // Checkpoints form a chain through Next, in document order.
  EXPECT_EQ(t.doc.FirstCheckpoint()->Next, t.doc.LastCheckpoint());
  // Item 1 has no checkpoint, so the backward search from item 2 reaches item 0's checkpoint.
  EXPECT_EQ(t.doc.FindCheckpointBefore(2), t.doc.GetItemCheckpoint(0));
  // Deleting item 0 deletes its checkpoint too. The "end" checkpoint keeps its stale ItemNo until
  // UpdateCheckpointItemNos renumbers it from 2 to 1.
  t.doc.DeleteItems(0, 1);
  EXPECT_EQ(t.doc.CheckpointCount(), 1);
  EXPECT_EQ(t.doc.FirstCheckpoint(), t.doc.LastCheckpoint());
  t.doc.UpdateCheckpointItemNos();
  EXPECT_EQ(t.doc.FirstCheckpoint()->ItemNo, 1);
}

TEST(RVDocument, AppendFromMovesEverything) {
  TestDoc a, b;
  a.doc.AddTextItem("a", 0, 0);
  b.doc.AddTextItem("b1", 0, 0);
  b.doc.AppendCheckpoint("cp", false, TRVTag());
  b.doc.AddTextItem("b2", 1, -1);
  // Items and checkpoints are moved, not copied, which leaves b empty. b2 keeps SameAsPrev, and
  // "cp", which was waiting when b2 was added, arrives in a on item 2.
  a.doc.AppendFrom(b.doc);
  EXPECT_EQ(a.doc.ItemCount(), 3);
  EXPECT_EQ(b.doc.ItemCount(), 0);
  EXPECT_TRUE(a.doc.GetItem(2)->GetSameAsPrev());
  ASSERT_NE(a.doc.GetItemCheckpoint(2), nullptr);
  EXPECT_EQ(a.doc.CheckpointCount(), 1);
  TestDoc ints(false);
  // AppendFrom can also refuse: here it throws rather than moving anything.
  EXPECT_THROW(ints.doc.AppendFrom(a.doc), ERichTextError);
}

TEST(RVDocument, MergeableTextItems) {
  TestDoc t;
  t.doc.AddTextItem("a", 0, 0);
  t.doc.AddTextItem("b", 0, -1);
  t.doc.AddTextItem("c", 1, -1);
  t.doc.AddTextItem("d", 0, 0);
  // Merging needs the same style and the same tag, and the second item must not start a paragraph;
  // each check below breaks one of these.
  EXPECT_TRUE(t.doc.CanMergeTextItems(0, false, 1));
  EXPECT_FALSE(t.doc.CanMergeTextItems(1, false, 2));  // other style
  EXPECT_FALSE(t.doc.CanMergeTextItems(2, false, 3));  // new paragraph
  t.doc.SetItemTag(1, StrTag("x"));
  EXPECT_FALSE(t.doc.CanMergeTextItems(0, false, 1));
}

TEST(RVDocument, RemoveUnusedStylesKeepsReferencesAndStandardStyles) {
  TestDoc t;
  // Style 1 names style 3 as its next style; style 2 and 4 are unused.
  t.style->TextStyles().Items(1)->NextStyleNo = 3;
  // A style that only names itself as its next style is not thereby in use, so style 4 is still
  // removed.
  t.style->TextStyles().Items(4)->NextStyleNo = 4;
  t.doc.AddTextItem("x", 1, 0);
  t.doc.AddTextItem("y", 0, 0);
  // Removal renumbers the styles that remain: old 3 becomes 2. References are rewritten to match,
  // so style 1's NextStyleNo goes from 3 to 2, while the item of style 1 keeps 1.
  t.doc.RemoveUnusedStyles(true, true, true);
  const TFontInfos& texts = t.style->TextStyles();
  ASSERT_EQ(texts.Count(), 3);  // 0 (standard), 1, 3
  EXPECT_EQ(texts.At(2)->StyleName, QStringLiteral("Link"));
  EXPECT_EQ(texts.At(1)->NextStyleNo, 2);
  EXPECT_EQ(t.doc.GetItem(0)->StyleNo, 1);
  EXPECT_EQ(t.style->ParaStyles().Count(), 1);  // "Centered" unused, not standard
  EXPECT_EQ(t.style->ListStyles().Count(), 2);  // list styles are standard
}

TEST(RVDocument, ReplaceSubstringGoesOnAfterEachReplacement) {
  QByteArray s("a-b-c");
  // Scanning resumes after each inserted replacement, so "-" to "--" does not loop and the x
  // inside "yxy" is never replaced again.
  ReplaceSubstring(s, "-", "--");
  EXPECT_EQ(s, QByteArray("a--b--c"));
  QByteArray t("xx");
  ReplaceSubstring(t, "x", "yxy");
  EXPECT_EQ(t, QByteArray("yxyyxy"));
}

TEST(RVDocument, PlainTextStartsParagraphsOnNewLines) {
  TestDoc t;
  t.doc.AddTextItem("one", 0, 0);
  t.doc.AddTextItem(" more", 1, -1);
  t.doc.AppendBreakEx(1, 0, TRVTag(), rvclNone);
  t.doc.AddTextW(QStringLiteral("\u20AC"), 2, 0);
  // " more" was added with -1 and continues "one". Paragraphs are joined by \r\n, and the break
  // line is written as "---" unless the second flag is set, in which case it becomes an empty
  // line.
  EXPECT_EQ(t.doc.SaveTextToBytes(3, false, false, false), QByteArray("one more\r\n---\r\n\x80"));
  EXPECT_EQ(t.doc.SaveTextToBytes(3, true, false, false), QByteArray("one more\r\n\r\n\x80"));
  const QByteArray w = t.doc.SaveTextToBytes(3, false, true, true);
  // The wide output starts with the UTF-16 little-endian byte order mark FF FE.
  EXPECT_EQ(w.left(2), QByteArray("\xFF\xFE"));
  EXPECT_EQ(RawToWideString(w.mid(2)), QStringLiteral("one more\r\n---\r\n\u20AC"));
  // The document holds only 4 items, so item 7 is out of range and throws.
  EXPECT_THROW(t.doc.PageBreaksBeforeItem(7), ERichTextError);
}

// ---- list markers ------------------------------------------------------------

TEST(RVListCounters, NumberTextTable) {
  // Expected outputs of RVListNumberText for counter n in list type.
  struct Case {
    int n;
    int type;
    const char* text;
  } cases[] = {
      {27, rvlstLowerAlpha, "aa"},     {52, rvlstLowerAlpha, "az"},   {53, rvlstLowerAlpha, "ba"},
      {0, rvlstLowerAlpha, ""},        {1994, rvlstUpperRoman, "MCMXCIV"},
      {0, rvlstUpperRoman, "?"},       {4, rvlstLowerRoman, "iv"},    {3999, rvlstUpperRoman, "MMMCMXCIX"},
      // No upper limit: thousands repeat "M", letters go on in base 26.
      {4000, rvlstUpperRoman, "MMMM"}, {4999, rvlstLowerRoman, "mmmmcmxcix"},
      {5000, rvlstUpperAlpha, "GJH"},  {2147483647, rvlstUpperAlpha, "FXSHRXW"},
      // From 100,000 on a counter is written in digits, not as a hundred letters and more.
      {100000, rvlstUpperRoman, "100000"}, {12, rvlstDecimal, "12"},
      {3, rvlstBullet, ""},
  };
  // Letters count with no zero digit: 26 is z, 27 is aa, 52 = 26+26 is az, 53 is ba. A counter of
  // 0 gives an empty string for letters and "?" for Roman numerals, and a bullet has no text at
  // all.
  for (const Case& c : cases) EXPECT_EQ(RVListNumberText(c.n, c.type), QByteArray(c.text)) << c.n;
  // 99999 is just below the switch to digits, so it is written as 99 thousands, each an M,
  // followed by 999.
  EXPECT_EQ(RVListNumberText(99999, rvlstUpperRoman), QByteArray(99, 'M') + "CMXCIX");
}

TEST(RVListCounters, FormatterKnowsOnlyPositionalPlaceholders) {
  const std::vector<QByteArray> args = {"2", "3"};
  // Only %N:s placeholders are filled, with args[N]; %% becomes a single %.
  EXPECT_EQ(RVFormatListString("%0:s.%1:s", args), QByteArray("2.3"));
  EXPECT_EQ(RVFormatListString("%1:s)", args), QByteArray("3)"));
  // Other % sequences are copied unchanged, and %5:s, beyond the two arguments, becomes empty.
  EXPECT_EQ(RVFormatListString("100%% %d %s %5:s", args), QByteArray("100% %d %s "));
  // A lone trailing % is kept.
  EXPECT_EQ(RVFormatListString("%", args), QByteArray("%"));
}

namespace {

// Paragraphs with markers of list 0: levels given, UseStartFrom/StartFrom.
struct MarkerDoc : TestDoc {
  // Item indexes of the markers, one for each add call, in call order.
  std::vector<int> markers;
  void add(int level, bool reset = false, int start = 1, int list = 0) {
    // Paragraph -1 puts the marker at the document's end. The text item after it continues the
    // marker's paragraph, which stops a marker from being left alone.
    markers.push_back(doc.SetParaListMarker(-1, list, reset, 0, start, level));
    doc.AddTextItem("item", 0, -1);
  }
  QByteArray text(int i) const {
    return static_cast<TRVMarkerItemInfo*>(doc.GetItem(markers[i]))->DisplayString;
  }
  int counter(int i) const {
    return static_cast<TRVMarkerItemInfo*>(doc.GetItem(markers[i]))->Counter;
  }
};

}  // namespace

TEST(RVListCounters, LevelsResetAndStartValues) {
  MarkerDoc d;
  d.add(0);
  d.add(1);
  d.add(1);
  d.add(0);
  d.add(1);
  // The level-1 text also carries the level-0 counter, as in "1.a".
  EXPECT_EQ(d.text(0), QByteArray("1."));
  EXPECT_EQ(d.text(1), QByteArray("1.a"));
  EXPECT_EQ(d.text(2), QByteArray("1.b"));
  EXPECT_EQ(d.text(3), QByteArray("2."));
  EXPECT_EQ(d.text(4), QByteArray("2.a"));  // level 1 restarts under a new level 0
}

TEST(RVListCounters, WithoutLevelResetAListContinues) {
  MarkerDoc d;
  // rvloContinuous keeps level 1 from restarting under a new level-0 item: the two level-1 markers
  // count 1 and 2.
  d.style->ListStyles().Items(0)->Levels.Items(1)->Options = rvloContinuous;
  d.add(0);
  d.add(1);
  d.add(0);
  d.add(1);
  EXPECT_EQ(d.counter(3), 2);
}

TEST(RVListCounters, ListStartingAtLevelOneAndExplicitStarts) {
  MarkerDoc d;
  d.add(1);
  d.add(0);
  EXPECT_EQ(d.counter(1), 2);  // StartFrom + 1
  MarkerDoc e;
  // reset true with start 5 gives 5, and the next marker in the same list continues at 6.
  e.add(0, true, 5);
  e.add(0);
  EXPECT_EQ(e.counter(0), 5);
  EXPECT_EQ(e.counter(1), 6);
  EXPECT_EQ(e.text(1), QByteArray("6."));
}

TEST(RVListMarkers, MarkerAlwaysHasATextItemAfterIt) {
  TestDoc t;
  const int m = t.doc.SetParaListMarker(-1, 1, false, 0, 1, 0);
  EXPECT_EQ(m, 0);
  // AppendBreak first puts an empty style-0 text item after the lone marker, continuing its
  // paragraph, so 3 items result.
  t.doc.AppendBreak();  // would leave the marker alone
  ASSERT_EQ(t.doc.ItemCount(), 3);
  EXPECT_EQ(t.doc.GetItem(1)->StyleNo, 0);
  EXPECT_TRUE(t.doc.GetItem(1)->GetSameAsPrev());
  EXPECT_EQ(t.doc.GetItemTextRaw(1), QByteArray());
  int listNo = -1, start = 0, level = -1;
  bool reset = true;
  // Item 1 belongs to the marker's paragraph, so the lookup from item 1 finds the marker at item
  // 0.
  EXPECT_EQ(t.doc.GetParaListMarker(1, listNo, reset, start, level), 0);
  EXPECT_EQ(listNo, 1);
  EXPECT_FALSE(reset);
  // Item 2 is a break, which forms a paragraph of its own; no marker is allowed there, and -1 is
  // returned.
  EXPECT_EQ(t.doc.SetParaListMarker(2, 0, false, 0, 1, 0), -1);  // a line's paragraph
}

TEST(RVListMarkers, MarkerInFrontOfExistingParagraphAndRemoval) {
  TestDoc t;
  t.doc.AddTextItem("a", 0, 1);
  t.doc.AddTextItem("b", 0, 0);
  // The marker is inserted at the paragraph's first item, pushing "b" to 2. "b" then continues the
  // marker's paragraph, and the marker takes b's paragraph style 0, not a's 1.
  const int m = t.doc.SetParaListMarker(1, 0, false, 0, 1, 0);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(t.doc.GetItemPara(1), 0);
  EXPECT_TRUE(t.doc.GetItem(2)->GetSameAsPrev());
  // The marker list is ordered by position in the document, so the new marker on item 0 counts 1
  // and the older one counts 2.
  t.doc.SetParaListMarker(0, 0, false, 0, 1, 0);
  TRVMarkerList* list = t.doc.GetMarkers(false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(0)->Counter, 1);
  EXPECT_EQ(list->Get(1)->Counter, 2);
  // Deleting a marker recounts those that remain.
  t.doc.DeleteItems(0, 1);  // the first marker
  list = t.doc.GetMarkers(false);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Get(0)->Counter, 1);
  t.doc.Clear();
  EXPECT_EQ(t.doc.GetMarkers(false), nullptr);
}

TEST(RVListMarkers, MarkerListBlockRoundTripAndHostileCounts) {
  MarkerDoc d;
  d.add(0);
  d.add(1, true, 7);
  d.add(0);
  TRVMarkerList* list = d.doc.GetMarkers(false);
  const QByteArray block = SaveMarkerList(*list, 3, true);
  // The block opens with a 32-bit little-endian length of the rest: 59 bytes plus those 4 make 63.
  EXPECT_EQ(qFromLittleEndian<qint32>(block.constData()), 59);
  EXPECT_EQ(block.size(), 63);
  TRVMarkerList back;
  ASSERT_TRUE(LoadMarkerList(back, block, true));
  ASSERT_EQ(back.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i]->ListNo, (*list)[i]->ListNo);
    EXPECT_EQ(back[i]->Level, (*list)[i]->Level);
    EXPECT_EQ(back[i]->UseStartFrom, (*list)[i]->UseStartFrom);
    EXPECT_EQ(back[i]->StartFrom, (*list)[i]->StartFrom);
    EXPECT_EQ(back[i]->Counter, (*list)[i]->Counter);
  }
  QByteArray lying = block;
  // The test places the count at byte 8. A count larger than the remaining bytes can hold makes
  // loading fail and leaves the list empty.
  qToLittleEndian<qint32>(1000000, lying.data() + 8);  // count far beyond the bytes
  EXPECT_FALSE(LoadMarkerList(back, lying, true));
  EXPECT_EQ(back.Count(), 0);
  // A block cut to 30 bytes fails as well.
  EXPECT_FALSE(LoadMarkerList(back, block.left(30), true));
}

TEST(RVListMarkers, HugeLevelIsSilentAndCheap) {
  TestDoc t;
  // A level far beyond the levels the list defines is accepted without error.
  t.doc.SetParaListMarker(-1, 0, false, 0, 1, 2000000000);
  t.doc.AddTextItem("x", 0, -1);
  auto* m = static_cast<TRVMarkerItemInfo*>(t.doc.GetItem(0));
  EXPECT_EQ(m->DisplayString, QByteArray("1.a"));  // the last level; levels in between at their start
}

TEST(RVDocument, NextPictureFileName) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QLatin1Char('/');
  QFile existing(folder + QStringLiteral("img1.jpg"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  int counter = 0;
  // img1.jpg exists, so the counter moves on to 2 and img2.jpg is answered.
  EXPECT_EQ(TCustomRVData::GetNextFileName(QStringLiteral("img"), folder, false, counter,
                                           QStringLiteral(".jpg")),
            folder + QStringLiteral("img2.jpg"));
  EXPECT_EQ(counter, 2);
  counter = 0;
  // With the flag set, img1.jpg is answered even though it exists.
  EXPECT_EQ(TCustomRVData::GetNextFileName(QStringLiteral("img"), folder, true, counter,
                                           QStringLiteral(".jpg")),
            folder + QStringLiteral("img1.jpg"));
  // An absolute prefix stands alone.
  counter = 5;
  // The counter goes from 5 to 6, and the folder "/elsewhere/" is ignored.
  EXPECT_EQ(TCustomRVData::GetNextFileName(folder + QStringLiteral("p"), QStringLiteral("/elsewhere/"),
                                           false, counter, QStringLiteral(".bmp")),
            folder + QStringLiteral("p6.bmp"));
}

TEST(RVRTFReaderProperties, NegativeStyleNumbersAreRefusedAndAssignCopies) {
  TRVRTFReaderProperties p;
  EXPECT_EQ(p.UnicodeMode, rvruNoUnicode);
  EXPECT_TRUE(p.SkipHiddenText);
  // A negative text style throws and leaves the previous value, 0, in place.
  EXPECT_THROW(p.SetTextStyleNo(-1), ERichTextError);
  EXPECT_EQ(p.TextStyleNo(), 0);
  p.SetParaStyleNo(3);
  p.UnicodeMode = rvruMixed;
  p.TextStyleMode = rvrsAddIfNeeded;
  p.SkipHiddenText = false;
  TRVRTFReaderProperties q;
  q.Assign(p);
  EXPECT_EQ(q.ParaStyleNo(), 3);
  EXPECT_EQ(q.UnicodeMode, rvruMixed);
  EXPECT_EQ(q.TextStyleMode, rvrsAddIfNeeded);
  EXPECT_TRUE(q.SkipHiddenText);  // not one of the copied options
}

TEST(RVDocument, CharacterStepsAndDirection) {
  TestDoc t;
  t.doc.AddTextW(QStringLiteral("a\U0001F600b"), 2, 0);
  // Offsets count UTF-16 units from 1: 'a' is 1, the surrogate pair is 2–3, 'b' is 4 and the end
  // is 5. Steps never stop inside the pair.
  EXPECT_EQ(t.doc.GetNextCharOffset(0, 1), 2);
  EXPECT_EQ(t.doc.GetNextCharOffset(0, 2), 4);  // over the whole pair
  EXPECT_EQ(t.doc.GetPrevCharOffset(0, 4), 2);
  EXPECT_EQ(t.doc.GetPrevCharOffset(0, 5), 4);
  t.doc.AddTextItem("x", 0, 1);
  EXPECT_EQ(t.doc.GetItemBiDiMode(1), rvbdUnspecified);
  t.style->ParaStyles().Items(1)->BiDiMode = rvbdRightToLeft;
  // With no direction of its own, the text inherits its paragraph style's direction.
  EXPECT_EQ(t.doc.GetItemBiDiMode(1), rvbdRightToLeft);
  t.style->TextStyles().Items(0)->BiDiMode = rvbdLeftToRight;
  // A direction set on the text style wins over the paragraph's.
  EXPECT_EQ(t.doc.GetItemBiDiMode(1), rvbdLeftToRight);
}

TEST(RVDocument, ItemClassChecksAndExtraProperties) {
  TestDoc t;
  t.doc.AddTextItem("x", 0, 0);
  auto* g = new TRVGraphicItemInfo(&t.doc, std::make_unique<TRVGraphic>("TBitmap", QByteArray()), 0);
  g->ParaNo = -1;
  t.doc.AppendItem("p", g);
  // CheckItemClass throws when the item has another class, and returns the typed pointer when it
  // matches.
  EXPECT_THROW(t.doc.CheckItemClass<TRVGraphicItemInfo>(0), ERichTextError);
  EXPECT_EQ(t.doc.CheckItemClass<TRVGraphicItemInfo>(1), g);
  EXPECT_TRUE(t.doc.SetItemIntProperty(1, rvepImageWidth, 33));
  qint32 v = 0;
  EXPECT_TRUE(t.doc.GetItemIntProperty(1, rvepImageWidth, v));
  EXPECT_EQ(v, 33);
  EXPECT_FALSE(t.doc.SetItemIntProperty(0, rvepImageWidth, 1));  // text has none
  EXPECT_TRUE(t.doc.SetItemStrProperty(1, rvespAlt, "alt"));
  EXPECT_EQ(g->Alt, QByteArray("alt"));
  int visited = 0;
  // Iteration stops as soon as the callback returns false, and ForEachItem then returns false too,
  // so only one item is visited.
  EXPECT_FALSE(t.doc.ForEachItem([&](TCustomRVData&, int) { return ++visited < 1; }));
  EXPECT_EQ(visited, 1);
  EXPECT_EQ(t.doc.GetTextStyleLocale(4), 1049);  // charset 204: Russian
  EXPECT_EQ(t.doc.GetTextStyleLocale(-1), 0);
}
