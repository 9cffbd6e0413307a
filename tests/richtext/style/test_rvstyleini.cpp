/*
 * Checks how text, paragraph and list styles are saved as keys and values in an INI section and
 * read back. Each test saves a style with SaveToINI and a key pattern, where %s is replaced by
 * each key name (Text3%s gives Text3Bold). It then inspects the raw keys through IniFile, loads
 * the section into a fresh style and compares the two. Most properties at their defaults write no
 * key, and booleans are stored as Yes or No. List levels add the level index to every key, and
 * picture data is split over numbered keys.
 */
#include "platform/IniFile.h"
#include "richtext/style/RVStyle.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

using namespace tavolin;

namespace {

// Each caller gets an INI file named styles.ini inside the directory that makeTempDir gives for
// the styleini prefix.
std::unique_ptr<IniFile> emptyIni() {
  auto ini = std::make_unique<IniFile>(test::makeTempDir("styleini") + "styles.ini");
  return ini;
}

// Encodes a 6 x 4 red RGB32 image as PNG in memory; these bytes are the list picture data whose
// hex form is written to keys.
QByteArray smallPng() {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return data;
}

}  // namespace

TEST(RVStyleIni, DefaultTextStyleWritesOnlyNameFaceAndJump) {
  auto ini = emptyIni();
  TFontInfo f;
  f.SaveToINI(*ini, "S", "%s");
  // These three keys are all a default style writes, in this order; every other property at its
  // default is left out.
  EXPECT_EQ(ini->ReadSection("S"), (QStringList{"StyleName", "Name", "Jump"}));
  EXPECT_EQ(ini->ReadString("S", "StyleName", ""), "Font Style");
  EXPECT_EQ(ini->ReadString("S", "Name", ""), "Arial");
  EXPECT_EQ(ini->ReadString("S", "Jump", ""), "No");

  TFontInfo fromEmpty;
  // The section Nothing does not exist, so every key falls back: Jump and JumpCursor take the
  // defaults passed in (true and 101), and StyleName takes its built-in text.
  fromEmpty.LoadFromINI(*ini, "Nothing", "%s", true, 101);
  EXPECT_TRUE(fromEmpty.Jump);
  EXPECT_EQ(fromEmpty.JumpCursor, 101);
  EXPECT_EQ(fromEmpty.StyleName, "Font Style");
}

TEST(RVStyleIni, TextStyleRoundTripUnderAPattern) {
  auto ini = emptyIni();
  TFontInfo f;
  f.StyleName = "Link";
  f.FontName = "Verdana";
  f.Size = 12;
  f.Style = fsBold | fsStrikeOut;
  f.StyleEx = rvfsAllCaps;
  f.Color = clBlue;
  f.BackColor = clWindow;
  f.Jump = true;
  f.JumpCursor = -21;
  f.Charset = 238;
  f.VShift = 33;
  f.NextStyleNo = 2;
  f.Unicode = true;
  f.Protection = rvprModifyProtect | rvprStickToBottom;
  f.Options = rvteoHTMLCode;
  f.BaseStyleNo = 0;
  f.Standard = false;
  // The pattern puts Text3 before every key name, so the bold flag is stored under Text3Bold.
  f.SaveToINI(*ini, "Styles", "Text3%s");
  EXPECT_EQ(ini->ReadString("Styles", "Text3Bold", ""), "Yes");
  // Italic is clear, and a clear style flag writes no key at all.
  EXPECT_FALSE(ini->ValueExists("Styles", "Text3Italic"));
  TFontInfo back;
  back.LoadFromINI(*ini, "Styles", "Text3%s", false, 0);
  // IsEqual with 0 compares the stored properties; StyleName and Standard are checked separately
  // below.
  EXPECT_TRUE(back.IsEqual(f, 0));
  EXPECT_EQ(back.StyleName, "Link");
  EXPECT_FALSE(back.Standard);

  // booleans: only "yes" in any case is true; protection keeps its ten bits
  ini->WriteString("Old", "Bold", "yes");
  // The value "1" is not yes, so Italic stays clear and Style ends up as fsBold alone.
  ini->WriteString("Old", "Italic", "1");
  ini->WriteString("Old", "SingleSymbols", "YES");
  // Fifteen set bits go in and only the known protection flags come out, which together make
  // rvprAllProtection.
  ini->WriteInteger("Old", "Protection", 0x7FFF);
  ini->WriteString("Old", "Jump", "No");
  TFontInfo old;
  old.LoadFromINI(*ini, "Old", "%s", true, 5);
  EXPECT_EQ(old.Style, fsBold);
  EXPECT_EQ(old.Protection, rvprAllProtection);
  EXPECT_FALSE(old.Jump);
  EXPECT_EQ(old.JumpCursor, 101);  // "Jump" present: the cursor key is read with its own default
}

TEST(RVStyleIni, ParagraphKeysOfBordersBackgroundsAndTabs) {
  auto ini = emptyIni();
  TParaInfo p;
  p.LeftIndent = 12;
  p.LineSpacingType = rvlsSpaceBetween;
  p.LineSpacing = 3;
  p.Options = rvpaoKeepWithNext | rvpaoReadOnly;
  p.Border.Width = 2;
  p.Border.Style = rvbTriple;
  p.Border.BorderOffsets.Left = 5;
  p.Border.VisibleBorders.Top = false;
  p.Background.Color = clSilver;
  p.Background.BorderOffsets.Bottom = 2;
  // The tabs are added out of order, and the keys follow the sorted positions: index 0 holds the
  // 10 stop and index 1 holds the 40 stop with its alignment and leader.
  p.Tabs.Add(40, rvtaRight, "_");
  p.Tabs.Add(10);
  p.SaveToINI(*ini, "P", "%s");
  for (const char* k : {"BorderWidth", "BorderStyle", "BorderOffsetsLeft", "BorderVisibleTop", "BackgroundColor",
                        "BackgroundOffsetsBottom", "TabTabCount", "TabTabPos0", "TabTabPos1", "TabTabAlign1",
                        "TabTabLeader1", "LSType", "KeepWithNext", "ReadOnly"})
    EXPECT_TRUE(ini->ValueExists("P", k)) << k;
  // Only the hidden top border writes a key (No); visible sides are the default and write none.
  EXPECT_EQ(ini->ReadString("P", "BorderVisibleTop", ""), "No");
  EXPECT_FALSE(ini->ValueExists("P", "BorderVisibleLeft"));
  EXPECT_EQ(ini->ReadInteger("P", "TabTabPos0", 0), 10);
  TParaInfo back;
  back.LoadFromINI(*ini, "P", "%s");
  EXPECT_TRUE(back.IsEqual(p, 0));
  // StyleName was never set, so the loaded style keeps the built-in name.
  EXPECT_EQ(back.StyleName, "Paragraph Style");
}

TEST(RVStyleIni, ListStylesWithPicturesFontsAndLongStrings) {
  auto ini = emptyIni();
  TRVListInfo l;
  l.OneLevelPreview = true;
  TRVListLevel* a = l.Levels.Add();
  a->ListType = rvlstDecimal;
  // 600 bytes is longer than the 500-character pieces used for picture data; the test shows that
  // format strings are not split.
  a->FormatString = QByteArray(600, 'x');
  a->FormatStringW = QString::fromUtf16(u"\u25cf\u00e9");
  a->Options = rvloLevelReset;
  TRVMarkerFont font;
  font.Name = "Courier New";
  font.Size = 12;
  font.Style = fsBold | fsUnderline;
  font.Pitch = fpFixed;
  font.Color = clNavy;
  font.Charset = 204;
  a->SetFont(&font);
  TRVListLevel* b = l.Levels.Add();
  b->ListType = rvlstPicture;
  const QByteArray png = smallPng();
  TRVListPicture pic{"TPNGObject", png};
  b->SetPicture(&pic);
  l.SaveToINI(*ini, "L", "%s");

  EXPECT_EQ(ini->ReadString("L", "LvlFormatString0", "").size(), 600);  // one key, not cut
  // The font value packs the name, height, style letters, pitch number, colour name and charset,
  // separated by commas. Size 12 becomes -16, the pixel height at 96 dpi (12 x 96 / 72 = 16).
  EXPECT_EQ(ini->ReadString("L", "LvlFont0", ""), "Courier New,-16,BU,2,clNavy,204");
  EXPECT_EQ(ini->ReadString("L", "LvlContinuous0", ""), "No");
  // The level has rvloLevelReset set; it shows up as LvlContinuous0 = No, and there is no
  // LvlLevelReset0 key.
  EXPECT_FALSE(ini->ValueExists("L", "LvlLevelReset0"));
  // The wide string is written as hex of its UTF-16 units with the low byte first: U+25CF gives
  // CF25 and U+00E9 gives E900.
  EXPECT_EQ(ini->ReadString("L", "LvlFormatStringW0", ""), "CF25E900");
  EXPECT_EQ(ini->ReadString("L", "OneLevelPreview", ""), "Yes");
  EXPECT_EQ(ini->ReadString("L", "LvlGraphicClass1", ""), "TPNGObject");
  const int hexLength = png.size() * 2;
  // Each picture byte becomes two hex characters, and the first piece holds at most 500 of them,
  // so a PNG of under 250 bytes fits entirely in LvlPicture1_0.
  EXPECT_EQ(ini->ReadString("L", "LvlPicture1_0", "").size(), std::min(hexLength, 500));

  TRVListInfo back;
  back.LoadFromINI(*ini, "L", "%s");
  ASSERT_EQ(back.Levels.Count(), 2);
  EXPECT_TRUE(back.Levels[0]->IsEqual(*a));
  EXPECT_TRUE(back.Levels[1]->IsEqual(*b));
  EXPECT_TRUE(back.OneLevelPreview);

  // a broken picture is dropped; a missing font removes the level's font
  ini->WriteString("L", "LvlPicture1_0", "ZZ");
  ini->DeleteKey("L", "LvlFont0");
  // back still holds the picture and font of the previous load; this load must clear what the keys
  // no longer supply.
  back.LoadFromINI(*ini, "L", "%s");
  EXPECT_FALSE(back.Levels[1]->HasPicture());
  EXPECT_FALSE(back.Levels[0]->HasFont());
  // a malformed number in the font value is a conversion error
  ini->WriteString("L", "LvlFont0", "Arial,big");
  EXPECT_THROW(back.LoadFromINI(*ini, "L", "%s"), std::invalid_argument);
}

TEST(RVStyleIni, PictureDataIsCutIntoPiecesOf500) {
  auto ini = emptyIni();
  TRVListLevel level;
  TRVListPicture pic{"TBitmap", QByteArray(300, '\xAB')};
  level.SetPicture(&pic);
  level.SaveToINI(*ini, "S", "%s");
  // 300 bytes give 600 hex characters: the first piece of 500 goes under Picture_0 and the
  // remaining 100 under Picture_1. The level is saved on its own here, so its keys have no Lvl
  // prefix.
  EXPECT_EQ(ini->ReadString("S", "Picture_0", "").size(), 500);
  EXPECT_EQ(ini->ReadString("S", "Picture_1", "").size(), 100);
  EXPECT_FALSE(ini->ValueExists("S", "Picture_2"));
}
