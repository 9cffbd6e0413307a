/*
 * Checks the binary property-stream form of the text, paragraph and list style collections. Tests
 * write streams by hand with bytesOf and load them with LoadFromBytes, whose optional flag reports
 * properties or values that were skipped as unknown. After comparing the loaded properties, each
 * test saves with SaveToBytes and loads again, so that a second save must give the same bytes.
 * Further tests cover property order, hexadecimal format strings, image list lookup through
 * ImageListNeeded, the old SingleSymbols property, and streams that must fail to load.
 */
#include "platform/PropertyStream.h"
#include "richtext/style/RVStyle.h"

#include <gtest/gtest.h>

using namespace tavolin;

namespace {

// Hexadecimal text with blanks and line breaks between the bytes, and
// quoted parts written as their characters.
QByteArray bytesOf(const char* text) {
  QByteArray out;
  const QByteArray t(text);
  for (qsizetype i = 0; i < t.size();) {
    const char c = t[i];
    if (c == '"') {
      const qsizetype end = t.indexOf('"', i + 1);
      out += t.mid(i + 1, end - i - 1);
      i = end + 1;
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      out += QByteArray::fromHex(t.mid(i, 2));
      i += 2;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

// Each property name is preceded by its length (09 for StyleName, 04 for Size), and the trailing
// 00 bytes close the item and then the collection.
TEST(RVStyleStream, ReadsTheHandWrittenTextStyleCollection) {
  // {StyleName "Heading", Size 14, Style [fsBold], Color clRed}, all else default
  const QByteArray bytes = bytesOf(R"(
    0E
    01
    09 "StyleName" 06 07 "Heading"
    04 "Size" 02 0E
    05 "Style" 0B 06 "fsBold" 00
    05 "Color" 07 05 "clRed"
    00
    00)");
  TFontInfos styles;
  bool unknown = false;
  // LoadFromBytes returns false for a malformed stream; unknown is set only when a property or a
  // value was skipped.
  ASSERT_TRUE(styles.LoadFromBytes(bytes, &unknown));
  EXPECT_FALSE(unknown);
  ASSERT_EQ(styles.Count(), 1);
  const TFontInfo* s = styles[0];
  EXPECT_EQ(s->StyleName, "Heading");
  EXPECT_EQ(s->Size, 14);
  EXPECT_EQ(s->Style, fsBold);
  EXPECT_EQ(s->Color, clRed);
  // Properties missing from the stream keep the values of a newly constructed style.
  TFontInfo defaults;
  EXPECT_EQ(s->FontName, defaults.FontName);
  EXPECT_EQ(s->BackColor, clNone);
  EXPECT_EQ(s->JumpCursor, 101);
  EXPECT_TRUE(s->Standard);
  // our writer writes exactly these bytes for that style
  EXPECT_EQ(styles.SaveToBytes().toHex(), bytes.toHex());
}

// The stream has two items; the second sets only StyleName, stored as two UTF-16 units (E9 00 and
// 74 00).
TEST(RVStyleStream, ReadsPropertiesInAnyOrderAndSkipsUnknownOnes) {
  // A paragraph style written in another order, with item orders, a tab
  // collection, an unknown property holding a collection, and an unknown colour name.
  const QByteArray bytes = bytesOf(R"(
    0E
    02 00 01
      10 "Background.Color" 07 06 "clAqua"
      09 "Alignment" 07 09 "rvaCenter"
      06 "Shadow" 0E 01 04 "Deep" 09 00 00
      0C "Border.Style" 07 09 "rvbDouble"
      04 "Tabs" 0E
        01 08 "Position" 03 2C 01 05 "Align" 07 09 "rvtaRight" 00
        01 08 "Position" 02 14 06 "Leader" 12 01 00 00 00 "." 00 00
        00
      0A "LeftIndent" 04 18 00 00 00
      0C "Border.Color" 07 06 "clPink"
      19 "Border.VisibleBorders.Top" 08
      07 "Options" 0B 0B "rvpaoNoWrap" 11 "rvpaoKeepWithNext" 00
    00
    02 01 01
      09 "StyleName" 12 02 00 00 00 E9 00 74 00
    00
    00)");
  TParaInfos paras;
  bool unknown = false;
  ASSERT_TRUE(paras.LoadFromBytes(bytes, &unknown));
  EXPECT_TRUE(unknown);  // "Shadow" and "clPink"
  ASSERT_EQ(paras.Count(), 2);
  const TParaInfo* p = paras[0];
  EXPECT_EQ(p->Background.Color, clAqua);
  EXPECT_EQ(p->Alignment, rvaCenter);
  EXPECT_EQ(p->Border.Style, rvbDouble);
  EXPECT_EQ(p->Border.Color, clWindowText);  // the unknown colour left the default
  EXPECT_FALSE(p->Border.VisibleBorders.Top);
  // The four bytes 18 00 00 00, read little-endian, give 24.
  EXPECT_EQ(p->LeftIndent, 24);
  EXPECT_EQ(p->Options, rvpaoNoWrap | rvpaoKeepWithNext);
  ASSERT_EQ(p->Tabs.Count(), 2);
  // The positions arrive as 300 (2C 01, little-endian) and then 20 (14); after sorting, the 20
  // stop with the "." leader comes first.
  EXPECT_EQ(p->Tabs[0]->Position(), 20);  // sorted
  EXPECT_EQ(p->Tabs[0]->Leader, ".");
  EXPECT_EQ(p->Tabs[1]->Position(), 300);
  EXPECT_EQ(p->Tabs[1]->Align, rvtaRight);
  EXPECT_EQ(paras[1]->StyleName, QString::fromUtf16(u"\u00e9t"));

  // written back in the declared order, and read again to the same styles
  const QByteArray again = paras.SaveToBytes();
  TParaInfos back;
  ASSERT_TRUE(back.LoadFromBytes(again));
  ASSERT_EQ(back.Count(), 2);
  // The loaded copy must match in properties, and the byte check on the next line makes sure that
  // a second save is stable.
  EXPECT_TRUE(back[0]->SameProperties(*p, false, false));
  EXPECT_EQ(back.SaveToBytes(), again);
  // the declared order: indents before alignment, border before background, tabs after them
  EXPECT_LT(again.indexOf("LeftIndent"), again.indexOf("Alignment"));
  EXPECT_LT(again.indexOf("Border.Style"), again.indexOf("Background.Color"));
  EXPECT_LT(again.indexOf("Background.Color"), again.indexOf("Tabs"));
  EXPECT_LT(again.indexOf("Tabs"), again.indexOf("Options"));
}

// FormatStringCode and FormatStringWCode carry the format strings as hex text: 25303A732E reads as
// the five characters %0:s. and 25cf reads as the single UTF-16 unit U+25CF.
TEST(RVStyleStream, ListLevelsKeepFormatsAsHexadecimalText) {
  const QByteArray bytes = bytesOf(R"(
    0E 01
      06 "Levels" 0E
        01
          08 "ListType" 07 0C "rvlstDecimal"
          10 "FormatStringCode" 06 0A "25303A732E"
          0B "FirstIndent" 02 14
        00
        01
          08 "ListType" 07 12 "rvlstUnicodeBullet"
          11 "FormatStringWCode" 06 04 "25cf"
          0C "FormatString" 06 01 "o"
        00
        01
          11 "FormatStringWCode" 06 06 "25CF00"
          0B "Font.Height" 02 F3
          09 "Font.Name" 06 07 "Verdana"
          0A "Font.Style" 0B 06 "fsBold" 00
        00
      00
      05 "LstID" 04 39 30 00 00
      0F "OneLevelPreview" 09
    00
    00)");
  TRVListInfos lists;
  bool unknown = false;
  ASSERT_TRUE(lists.LoadFromBytes(bytes, &unknown));
  EXPECT_FALSE(unknown);
  ASSERT_EQ(lists.Count(), 1);
  const TRVListInfo* l = lists[0];
  // LstID bytes 39 30 00 00, read little-endian, give 0x3039, which is 12345.
  EXPECT_EQ(l->ListID, 12345);
  EXPECT_TRUE(l->OneLevelPreview);
  ASSERT_EQ(l->Levels.Count(), 3);
  EXPECT_EQ(l->Levels[0]->ListType, rvlstDecimal);
  EXPECT_EQ(l->Levels[0]->FormatString, "%0:s.");
  EXPECT_EQ(l->Levels[0]->FirstIndent, 20);
  EXPECT_EQ(l->Levels[1]->FormatStringW, QString(QChar(0x25CF)));
  EXPECT_EQ(l->Levels[1]->FormatString, "o");  // the plain name is read too
  EXPECT_TRUE(l->Levels[2]->FormatStringW.isEmpty());  // 6 digits: not a whole character
  // Font.Height F3 is -13 as a signed byte; 13 x 72 / 96 = 9.75 points, which becomes the size 10
  // checked below.
  ASSERT_TRUE(l->Levels[2]->HasFont());
  EXPECT_EQ(l->Levels[2]->FontOrNull()->Name, "Verdana");
  EXPECT_EQ(l->Levels[2]->FontOrNull()->Size, 10);  // -13 px at 96 dpi
  EXPECT_EQ(l->Levels[2]->FontOrNull()->Style, fsBold);
  EXPECT_FALSE(l->Levels[0]->HasFont());

  const QByteArray out = lists.SaveToBytes();
  EXPECT_NE(out.indexOf(bytesOf(R"(10 "FormatStringCode" 06 0A "25303A732E")")), -1);
  // Hex text is written in upper case, so the lowercase 25cf read for level 1 comes back as 25CF.
  EXPECT_NE(out.indexOf(bytesOf(R"(11 "FormatStringWCode" 06 04 "25CF")")), -1);
  EXPECT_EQ(out.indexOf("FormatString\x06"), -1);  // never under the plain names
  TRVListInfos back;
  ASSERT_TRUE(back.LoadFromBytes(out));
  EXPECT_TRUE(back[0]->SameProperties(*l, false, false));
  EXPECT_EQ(back.SaveToBytes(), out);
}

// Every text-style property is set away from its default so that each one is written; a second
// style left at its defaults checks the bytes of an empty item.
TEST(RVStyleStream, EveryTextPropertyRoundTrips) {
  TFontInfos styles;
  TFontInfo* f = styles.Add();
  f->BaseStyleNo = 2;
  f->StyleName = QString::fromUtf16(u"\u00dcberschrift \u4e2d");
  f->Standard = false;
  f->FontName = "Times New Roman";
  f->Size = 300;
  f->Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
  f->StyleEx = rvfsOverline | rvfsAllCaps;
  f->Color = 0x123456;
  f->BackColor = clInfoBk;
  f->HoverColor = clRed;
  f->HoverBackColor = clYellow;
  f->Charset = 204;
  f->CharScale = 50;
  f->CharSpacing = -2;
  f->VShift = -30;
  f->Jump = true;
  f->JumpCursor = -21;
  f->NextStyleNo = 70000;
  f->BiDiMode = rvbdRightToLeft;
  f->Unicode = true;
  f->Protection = rvprAllProtection;
  f->Options = rvteoHTMLCode | rvteoRTFCode;
  styles.Add();  // a default style writes nothing but its item brackets

  const QByteArray bytes = styles.SaveToBytes();
  // The default item is the last one, so the stream ends with its 01 opener, its 00 closer and
  // then the collection's own 00.
  EXPECT_EQ(bytes.right(3), QByteArray("\x01\x00\x00", 3));
  TFontInfos back;
  ASSERT_TRUE(back.LoadFromBytes(bytes));
  ASSERT_EQ(back.Count(), 2);
  const TFontInfo* b = back[0];
  EXPECT_TRUE(b->IsEqual(*f, 0));
  EXPECT_EQ(b->StyleName, f->StyleName);
  EXPECT_EQ(b->Standard, false);
  EXPECT_EQ(b->JumpCursor, -21);
  EXPECT_EQ(b->HoverColor, clRed);
  EXPECT_EQ(back.SaveToBytes(), bytes);
  // Charset 204, JumpCursor -21 and clInfoBk are written as these names rather than as numbers.
  EXPECT_NE(bytes.indexOf("RUSSIAN_CHARSET"), -1);
  EXPECT_NE(bytes.indexOf("crHandPoint"), -1);
  EXPECT_NE(bytes.indexOf("clInfoBk"), -1);
}

// Also covers rectangle offsets, a tab at position 0, and a list level that holds a picture, a
// font and a wide format string containing a surrogate pair.
TEST(RVStyleStream, EveryParagraphAndListPropertyRoundTrips) {
  TParaInfos paras;
  TParaInfo* p = paras.Add();
  p->FirstIndent = -10;
  p->LeftIndent = 20;
  p->RightIndent = 30;
  p->SpaceBefore = 4;
  p->SpaceAfter = 5;
  p->Alignment = rvaJustify;
  p->LineSpacingType = rvlsSpaceBetween;
  p->LineSpacing = 7;
  p->Border.Color = clMaroon;
  p->Border.Style = rvbThickOutside;
  p->Border.Width = 3;
  p->Border.InternalWidth = 2;
  p->Border.VisibleBorders.SetValues(false, true, false, true);
  p->Border.BorderOffsets = TRVRect{1, 2, 3, 4};
  p->Background.Color = 0xABCDEF;
  p->Background.BorderOffsets = TRVRect{5, 6, 7, 8};
  p->Tabs.Add(100, rvtaCenter, "-");
  p->Tabs.Add(0);
  p->NextParaNo = 1;
  p->DefStyleNo = 3;
  p->BiDiMode = rvbdLeftToRight;
  p->Options = 0x3F;
  TParaInfos pback;
  ASSERT_TRUE(pback.LoadFromBytes(paras.SaveToBytes()));
  EXPECT_TRUE(pback[0]->IsEqual(*p, 0));
  // The tab at position 0 is kept and sorts before the one at 100.
  EXPECT_EQ(pback[0]->Tabs[0]->Position(), 0);

  TRVListInfos lists;
  TRVListInfo* l = lists.Add();
  l->StyleName = "Outline";
  l->OneLevelPreview = true;
  TRVListLevel* lv = l->Levels.Add();
  lv->ListType = rvlstPicture;
  lv->StartFrom = 0;
  lv->ImageIndex = 3;
  lv->FormatString = QByteArray("\x01.\x02", 3);
  // U+1F600 lies outside the basic plane and takes two UTF-16 units, so the wide string is three
  // units long.
  lv->FormatStringW = QString::fromUtf16(u"\u2022\U0001F600");
  lv->LeftIndent = 36;
  lv->FirstIndent = -18;
  lv->MarkerIndent = 4;
  lv->MarkerAlignment = rvmaRight;
  lv->Options = rvloLegalStyleNumbering;
  TRVListPicture pic{"TPNGObject", QByteArray("\x89PNG\r\n\x1a\n....", 12)};
  lv->SetPicture(&pic);
  TRVMarkerFont font;
  font.Name = QString::fromUtf16(u"MS \u30b4\u30b7\u30c3\u30af");
  font.Size = 12;
  font.Color = clBlue;
  font.Charset = 128;
  font.Pitch = fpFixed;
  font.Style = fsItalic;
  lv->SetFont(&font);
  l->Levels.Add();  // a default level
  const QByteArray bytes = lists.SaveToBytes();
  TRVListInfos back;
  ASSERT_TRUE(back.LoadFromBytes(bytes));
  const TRVListInfo* b = back[0];
  EXPECT_TRUE(b->SameProperties(*l, false, false));
  EXPECT_EQ(b->StyleName, "Outline");
  ASSERT_TRUE(b->Levels[0]->HasPicture());
  EXPECT_EQ(b->Levels[0]->PictureOrNull()->GraphicClass, "TPNGObject");
  EXPECT_EQ(b->Levels[0]->FontOrNull()->Pitch, fpFixed);
  EXPECT_EQ(b->Levels[0]->FontOrNull()->Charset, 128);
  EXPECT_EQ(b->Levels[0]->FormatStringW, lv->FormatStringW);
  EXPECT_EQ(b->Levels[0]->Options, rvloLegalStyleNumbering);
  EXPECT_EQ(back.SaveToBytes(), bytes);
}

// ImageListNeeded maps a saved tag back to a list: the stream stores the list's Tag under ILTag,
// not the list itself.
TEST(RVStyleStream, ImageListsResolveThroughTheDocument) {
  TCustomImageList images;
  images.Tag = 42;
  TRVListInfos lists;
  lists.ImageListNeeded = [&](int tag) { return tag == 42 ? &images : nullptr; };
  TRVListLevel* lv = lists.Add()->Levels.Add();
  lv->ListType = rvlstImageList;
  lv->ImageList = &images;
  const QByteArray bytes = lists.SaveToBytes();
  EXPECT_NE(bytes.indexOf("ILTag"), -1);
  TRVListInfos back;
  back.ImageListNeeded = lists.ImageListNeeded;
  ASSERT_TRUE(back.LoadFromBytes(bytes));
  EXPECT_EQ(back[0]->Levels[0]->ImageList, &images);
  TRVListInfos noDocument;
  // Without a resolver the level loads with no image list instead of failing.
  ASSERT_TRUE(noDocument.LoadFromBytes(bytes));
  EXPECT_EQ(noDocument[0]->Levels[0]->ImageList, nullptr);
}

TEST(RVStyleStream, BrokenCollectionsFailTheRead) {
  TRVStyle sheet;
  // The default sheet's paragraph styles supply a genuinely written stream to cut.
  const QByteArray good = sheet.ParaStyles().SaveToBytes() ;
  const QByteArray lists = [] {
    TRVListInfos l;
    l.Add()->Levels.Add()->ListType = rvlstDecimal;
    return l.SaveToBytes();
  }();
  // Loads every strict prefix of a good stream into a fresh collection and expects each load to
  // fail, then expects the whole stream to load, so a stream cut at any byte is refused.
  auto failsOnEveryPrefix = [](const QByteArray& full, auto makeCollection) {
    for (qsizetype n = 0; n < full.size(); ++n) {
      auto c = makeCollection();
      EXPECT_FALSE(c->LoadFromBytes(full.left(n))) << n << " of " << full.size();
    }
    auto whole = makeCollection();
    EXPECT_TRUE(whole->LoadFromBytes(full));
  };
  failsOnEveryPrefix(good, [] { return std::make_unique<TParaInfos>(); });
  failsOnEveryPrefix(lists, [] { return std::make_unique<TRVListInfos>(); });
  failsOnEveryPrefix(sheet.TextStyles().SaveToBytes(), [] { return std::make_unique<TFontInfos>(); });
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // Hand-made streams, each broken in one way: a wrong first byte, a property where the item's
  // list byte belongs, a name length of 0x40 (64) that runs past the data, and an unknown value
  // type byte.
  const Case cases[] = {
      {"not a collection", bytesOf("01 00")},
      {"item without its list byte", bytesOf(R"(0E 04 "Size" 02 0E 00)")},
      {"name longer than the data", bytesOf("0E 01 40 \"Si\"")},
      {"value of an unknown type byte", bytesOf(R"(0E 01 04 "Size" 33 00 00)")},
  };
  for (const Case& c : cases) {
    TFontInfos fs;
    EXPECT_FALSE(fs.LoadFromBytes(c.bytes)) << c.name;
  }
}

// The stream holds only the old property, so the protection flags seen come from it alone.
TEST(RVStyleStream, OldSingleSymbolsPropertyBecomesProtection) {
  const QByteArray bytes = bytesOf(R"(0E 01 0D "SingleSymbols" 09 00 00)");
  TFontInfos styles;
  ASSERT_TRUE(styles.LoadFromBytes(bytes));
  EXPECT_EQ(styles[0]->Protection, rvprStyleProtect | rvprDoNotAutoSwitch);
}

// Collections that read, though no writer of ours made them: what we save of
// them must read back to the same bytes, or a second save changes the file.
TEST(RVStyleStream, OddCollectionsSaveAsTheyReadBack) {
  struct Case {
    const char* name;
    int kind;  // 0 text, 1 paragraph, 2 list styles
    QByteArray bytes;
  };
  // The second tab stop has an Align but no Position. The first save writes whatever that stop
  // loaded as, and the test requires that save to load again with nothing unknown and to save to
  // the same bytes.
  const Case cases[] = {
      {"tab stop without a position after one with it", 1, bytesOf(R"(
        0E 01 04 "Tabs" 0E
          01 08 "Position" 02 64 00
          01 05 "Align" 07 09 "rvtaRight" 00
        00 00 00)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // kind selects the collection type for each case; both loads use fresh collections.
    auto make = [&c]() -> std::unique_ptr<TCustomRVInfos> {
      if (c.kind == 0) return std::make_unique<TFontInfos>();
      if (c.kind == 1) return std::make_unique<TParaInfos>();
      return std::make_unique<TRVListInfos>();
    };
    auto first = make();
    ASSERT_TRUE(first->LoadFromBytes(c.bytes));
    const QByteArray saved = first->SaveToBytes();
    auto again = make();
    bool unknown = false;
    ASSERT_TRUE(again->LoadFromBytes(saved, &unknown));
    EXPECT_FALSE(unknown);
    EXPECT_EQ(again->SaveToBytes().toHex(' '), saved.toHex(' '));
  }
}
