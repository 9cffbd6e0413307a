// RVF text routines, Unicode and code-page services, drawn-piece list.

#include <gtest/gtest.h>

#include "richtext/layout/DLines.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/document/RVUni.h"
#include "platform/metafile/MetafileText.h"

using namespace tavolin;

namespace {

QByteArray U(const QString& s) { return WideToRawString(s); }

}  // namespace

// Each case gives the input, whether RVFReadInteger succeeds, and on success the value and the
// position after reading. "12x" fails, so a number must end at the line's end or at a blank. A
// lone "-" succeeds as 0 with p = 1. In "-15 3" p ends at 4, past the blank after the number.
// "2147483648" fails on overflow, while "-2147483648" is accepted as the smallest qint32 with p =
// 11.
TEST(RVFReadInteger, TableOfCases) {
  struct Case {
    const char* line;
    bool ok;
    qint32 value;
    int endPos;
  } cases[] = {
      {"12x", false, 0, -1},        {"-", true, 0, 1},
      {"7", true, 7, 1},            {"-15 3", true, -15, 4},
      {"x1", false, 0, -1},         {"2147483647", true, 2147483647, 10},
      {"2147483648", false, 0, -1}, {"-2147483648", true, -2147483647 - 1, 11},
      {"99999999999999999999", false, 0, -1}, {"", false, 0, -1},
  };
  for (const Case& c : cases) {
    int p = 0;
    qint32 v = 0;
    const QByteArray line(c.line);
    EXPECT_EQ(RVFReadInteger(line, p, v), c.ok) << c.line;
    // Value and position are checked only on success, so a failing read may leave p and v at
    // anything.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.line;
      EXPECT_EQ(p, c.endPos) << c.line;
    }
  }
}

// RVFSaveTag with true writes a string tag in double quotes and doubles each inner quote, so the
// quoted form reads back to the same text.
TEST(RVFTags, StringTagsRoundTripWithQuotesAndEmptyIsZero) {
  TRVTag tag;
  tag.Str = "say \"hi\" now";
  const QByteArray saved = RVFSaveTag(true, tag);
  EXPECT_EQ(saved, QByteArray("\"say \"\"hi\"\" now\""));
  int p = 0;
  TRVTag back;
  ASSERT_TRUE(RVFReadTag(saved, p, true, true, back));
  EXPECT_EQ(back.Str, tag.Str);

  // An empty string tag is written as the digit 0, and reading "0" as a string tag gives back an
  // empty string.
  EXPECT_EQ(RVFSaveTag(true, TRVTag()), QByteArray("0"));
  p = 0;
  ASSERT_TRUE(RVFReadTag("0", p, true, true, back));
  EXPECT_TRUE(back.Str.isEmpty());

  // Old streams: an unquoted word; integer tags must be numbers.
  p = 0;
  // With the fourth argument false, an unquoted word is read up to the blank, and p lands past
  // that blank: 5 in "word rest".
  ASSERT_TRUE(RVFReadTag("word rest", p, true, false, back));
  EXPECT_EQ(back.Str, QByteArray("word"));
  EXPECT_EQ(p, 5);
  p = 0;
  // With the third argument false the tag is an integer, so text that is not a number fails.
  EXPECT_FALSE(RVFReadTag("abc", p, false, true, back));
  p = 0;
  ASSERT_TRUE(RVFReadTag("-42", p, false, true, back));
  EXPECT_EQ(back.Int, -42);
}

TEST(RVFHex, StreamStringAndWideForms) {
  // Output uses two uppercase digits per byte, and a zero byte is written as "00".
  EXPECT_EQ(RVFStringToHex(QByteArray("\x00\xAB\x7f", 3)), QByteArray("00AB7F"));
  QByteArray stream("keep");
  // Three digits cannot form whole bytes, so the call fails before the stream is touched.
  EXPECT_FALSE(RVFHexToStream("ABC", stream));
  EXPECT_EQ(stream, QByteArray("keep"));  // odd length leaves it alone
  EXPECT_TRUE(RVFHexToStream("00abFF", stream));
  EXPECT_EQ(stream, QByteArray("\x00\xAB\xFF", 3));
  // "41" decodes to 'A' before the pair "G1" stops the read, so the call returns false with the
  // earlier byte already in the stream.
  EXPECT_FALSE(RVFHexToStream("41G142", stream));
  EXPECT_EQ(stream.left(1), QByteArray("A"));  // bytes before the bad pair stay
  // RVFHexToString keeps the bytes before a bad pair but returns nothing for an odd length.
  EXPECT_EQ(RVFHexToString("4142zz43"), QByteArray("AB"));
  EXPECT_EQ(RVFHexToString("414"), QByteArray());
  // Wide hex uses four digits per character, high byte first: 'A' gives 0041 and U+20AC gives
  // 20AC. A length that is not a multiple of four, such as "00412", gives an empty string.
  EXPECT_EQ(RVFWideToHex(QStringLiteral("A\u20AC")), QByteArray("004120AC"));
  EXPECT_EQ(RVFHexToWide("004120ac"), QStringLiteral("A\u20AC"));
  EXPECT_EQ(RVFHexToWide("00412"), QString());
}

TEST(RVFLines, PropertyLinesAndSafeLines) {
  // CR and LF become bytes 1 and 2, so a property value stays on one line; decoding reverses the
  // swap.
  EXPECT_EQ(RVFEncodePropertyLine("a\r\nb"), QByteArray("a\x01\x02" "b"));
  EXPECT_EQ(RVFDecodePropertyLine("a\x01\x02" "b"), QByteArray("a\r\nb"));
  QByteArray out;
  // In the plain form each CR or LF inside the text becomes a space, and the line ends in CR LF.
  RVFWriteTextLine(out, QByteArray("x\ry\nz", 5), false, false);
  EXPECT_EQ(out, QByteArray("x y z\r\n"));
  out.clear();
  // In Unicode mode an inner U+2029 becomes a space, and the line ends with U+2029 instead of CR
  // LF.
  RVFWriteTextLine(out, U(QStringLiteral("a\u2029b")), true, false);
  EXPECT_EQ(out, U(QStringLiteral("a b\u2029")));
  out.clear();
  // With the last flag set, the raw bytes are written as hex ("4100" for 'A'), followed by CR LF.
  RVFWriteTextLine(out, U(QStringLiteral("A")), true, true);
  EXPECT_EQ(out, QByteArray("4100\r\n"));
}

TEST(RVUni, CodePageConversions) {
  // 1252 euro sign, 1251 Cyrillic, an unknown code page falls back to 1252.
  EXPECT_EQ(RawToWideString(AnsiToUnicode(1252, "\x80")), QStringLiteral("\u20AC"));
  EXPECT_EQ(RawToWideString(AnsiToUnicode(1251, "\xC0")), QStringLiteral("\u0410"));
  EXPECT_EQ(RawToWideString(AnsiToUnicode(77777, "\x80")), QStringLiteral("\u20AC"));
  // Code page 0 goes through the engine's default setting, which this expectation takes to read
  // 0xE9 as U+00E9.
  EXPECT_EQ(RawToWideString(AnsiToUnicode(0, "\xE9")), QStringLiteral("\u00E9"));
  // A character the target code page cannot hold becomes '?'.
  EXPECT_EQ(UnicodeToAnsi(1252, U(QStringLiteral("a\u0416b"))), QByteArray("a?b"));
  EXPECT_EQ(UnicodeToAnsi(1251, U(QStringLiteral("\u0416"))), QByteArray("\xC6"));
  // A character outside the BMP is one unconvertible character.
  EXPECT_EQ(UnicodeToAnsi(1252, U(QStringLiteral("x\U0001F600y"))), QByteArray("x?y"));
  // Three bytes cannot be two-byte wide text, and the conversion throws ERichTextError.
  EXPECT_THROW(UnicodeToAnsi(1252, QByteArray("abc")), ERichTextError);
  EXPECT_EQ(AnsiToUnicode(1252, QByteArray()), QByteArray());
}

TEST(RVUni, AsciiTextConvertsAsTheCodePageSaysTable) {
  // Plain ASCII takes a shortcut: it must give what the converter gives
  // for the same characters inside text that needs it (the last character
  // forces the converter), in every code page, including one (Johab) whose
  // ASCII range differs.
  QByteArray ascii;
  // All 128 codes below 0x80 are used, controls and NUL included.
  for (int c = 0; c < 0x80; ++c) ascii += char(c);
  for (int cp : {0, 1, 2, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 1361,
                 65001, 77777}) {
    // The trailing 0xA9 pushes the whole text through the converter, and chopped(2) drops the one
    // wide unit it produced.
    const QByteArray viaConverter = AnsiToUnicode(cp, ascii + "\xA9").chopped(2);
    EXPECT_EQ(AnsiToUnicode(cp, ascii), viaConverter) << cp;
    const QByteArray wide = AnsiToUnicode(cp, ascii);
    // The same check runs in reverse: the appended U+00A9 forces the converter, and left() keeps
    // only the 128 bytes for the ASCII part.
    EXPECT_EQ(UnicodeToAnsi(cp, wide), UnicodeToAnsi(cp, wide + U(QStringLiteral("\u00A9"))).left(ascii.size()))
        << cp;
  }
  // In code page 1361, byte 0x5C does not read as a backslash, so an ASCII shortcut that skipped
  // the converter would be wrong here.
  EXPECT_EQ(RawToWideString(AnsiToUnicode(1361, "\x5C")), QStringLiteral("\u20A9"));
}

TEST(RVUni, DefaultCodePageSetting) {
  // One setting for the engine's text and for metafiles' text in
  // DEFAULT_CHARSET fonts.
  const uchar c0 = 0xC0;
  // The setting is global, so the test ends on 1252, the value that the code page 0 expectations
  // in the other tests rely on.
  SetRVDefaultAnsiCodePage(1251);
  EXPECT_EQ(RawToWideString(AnsiToUnicode(0, "\xC0")), QStringLiteral("\u0410"));
  EXPECT_EQ(DecodeMetafileText(&c0, 1, 1), QStringLiteral("\u0410"));
  SetRVDefaultAnsiCodePage(1252);
  EXPECT_EQ(RawToWideString(AnsiToUnicode(0, "\xC0")), QStringLiteral("\u00C0"));
  EXPECT_EQ(DecodeMetafileText(&c0, 1, 1), QStringLiteral("\u00C0"));
}

TEST(RVUni, CharsetTables) {
  const int pairs[][2] = {{0, 1252}, {77, 2}, {128, 932}, {130, 1361}, {136, 950},
                          {204, 1251}, {238, 1250}, {255, 1}, {1, 0}, {2, 0}};
  // The table includes unknown charsets (77, 255) and charsets 1 and 2, which map to code page 0
  // and so to the default setting.
  for (const auto& p : pairs) EXPECT_EQ(CharsetToCodePage(p[0]), p[1]) << p[0];
  EXPECT_EQ(CharsetToLanguage(204), 1049);
  EXPECT_EQ(CharsetToLanguage(178), 0);
  // 178 maps to language 0, which differs from the 1024 given for the unlisted 99.
  EXPECT_EQ(CharsetToLanguage(99), 1024);
}

TEST(RVUni, ByteOrderMarks) {
  QByteArray s("\xFF\xFE" "A\x00", 4);
  SkipByteOrderMark(s);
  EXPECT_EQ(s, QByteArray("A\x00", 2));
  // A big-endian mark is removed and every byte pair is swapped to low-byte-first, so six bytes
  // become "A\0B\0".
  QByteArray swapped("\xFE\xFF\x00" "A\x00" "B", 6);
  SkipByteOrderMark(swapped);
  EXPECT_EQ(swapped, QByteArray("A\x00" "B\x00", 4));
}

TEST(RVUni, CharacterEditing) {
  // In Unicode mode, lengths and positions count characters, not bytes, and positions start at 1.
  const int u = rvioUnicode;
  QByteArray w = U(QStringLiteral("hello"));
  EXPECT_EQ(CharLength(w, u), 5);
  EXPECT_EQ(CopyCharacters(w, 2, 3, u), U(QStringLiteral("ell")));
  // Deleting two characters from position 2 of "hello" removes "el" and leaves "hlo".
  DeleteCharacters(w, 2, 2, u);
  EXPECT_EQ(w, U(QStringLiteral("hlo")));
  InsertCharacters(U(QStringLiteral("XY")), w, 2, u);
  EXPECT_EQ(w, U(QStringLiteral("hXYlo")));
  EXPECT_TRUE(IsSpaceAt(U(QStringLiteral("a b")), 2, u));
  EXPECT_FALSE(IsSpaceAt(U(QStringLiteral("a\u2020b")), 2, u));
  QByteArray a("abc");
  // In ANSI mode (0), an insert past the end appends, a count past the end is clipped, and a start
  // past the end gives an empty result.
  InsertCharacters("Z", a, 99, 0);
  EXPECT_EQ(a, QByteArray("abcZ"));
  EXPECT_EQ(CopyCharacters("abc", 3, 10, 0), QByteArray("c"));
  EXPECT_EQ(CopyCharacters("abc", 5, 1, 0), QByteArray());
}

TEST(RVUni, LineBreaks) {
  // Two three-letter words: from the last unit the break is at the blank.
  EXPECT_EQ(FindLineBreakBefore(U(QStringLiteral("abc def")), 6, false), 3);
  // Never directly after an opening parenthesis.
  EXPECT_EQ(FindLineBreakBefore(U(QStringLiteral("(abc")), 3, false), -1);
  // The result is the 0-based index of the character a line may end with: the blank at 2 here, not
  // the "(" after it.
  EXPECT_EQ(FindLineBreakBefore(U(QStringLiteral("ab (cd")), 5, false), 2);
  // A hyphen allows a break after it.
  EXPECT_EQ(FindLineBreakBefore(U(QStringLiteral("well-known")), 8, false), 4);
  // With no blank, hyphen or other break opportunity, the result is -1.
  EXPECT_EQ(FindLineBreakBefore(U(QStringLiteral("abcdef")), 5, false), -1);
  EXPECT_EQ(GetLineBreakClass(u'('), 0);
  EXPECT_EQ(GetLineBreakClass(u'5'), 10);
  EXPECT_EQ(GetLineBreakClass(0x4E00), 12);
}

TEST(RVUni, UnicodeToHTMLWritesWholeCodePoints) {
  // A character outside the BMP is written as one decimal reference to its whole code point,
  // 128512, not as two surrogate halves.
  EXPECT_EQ(UnicodeToHTML(U(QStringLiteral("a<b & \U0001F600")), false),
            QByteArray("a&lt;b &amp; &#128512;"));
  // Leading and trailing spaces, and the first of each doubled pair, become &nbsp; so a browser
  // keeps them.
  EXPECT_EQ(UnicodeToHTML(U(QStringLiteral(" x  y ")), false), QByteArray("&nbsp;x &nbsp;y&nbsp;"));
  // With true, markup passes through unescaped, but a non-ASCII character is still written as a
  // reference.
  EXPECT_EQ(UnicodeToHTML(U(QStringLiteral("<b>")), true), QByteArray("<b>"));
  EXPECT_EQ(UnicodeToHTML(U(QStringLiteral("\u00E9")), true), QByteArray("&#233;"));
}

TEST(DrawLines, MarkForDeleteReusesSlots) {
  TRVDrawLines lines;
  for (int i = 0; i < 12; ++i) lines.Add(new TRVDrawLineInfo(0, i, 1, 1, i, false));
  lines.MarkForDelete(5, 9);
  for (int k = 0; k < 3; ++k) lines.Insert(5 + k, new TRVDrawLineInfo(0, 0, 1, 1, 100 + k, false));
  lines.DeleteMarked();
  ASSERT_EQ(lines.Count(), 10);
  EXPECT_EQ(lines.GetItem(5)->ItemNo, 100);
  EXPECT_EQ(lines.GetItem(7)->ItemNo, 102);
  EXPECT_EQ(lines.GetItem(8)->ItemNo, 10);
}

TEST(DrawLines, DeleteJoinsPendingRange) {
  TRVDrawLines lines;
  for (int i = 0; i < 15; ++i) lines.Add(new TRVDrawLineInfo(0, 0, 1, 1, i, false));
  // After this each index k holds ItemNo k + 1.
  lines.Delete(0);
  EXPECT_EQ(lines.Count(), 14);
  lines.MarkForDelete(9, 10);  // pending range starts at 9 (item 10)
  // Deleting the line just before the pending range joins that range instead of removing it now,
  // so 8 to 10 go together and 14 − 3 = 11 remain.
  lines.Delete(8);
  EXPECT_EQ(lines.PendingStart(), 8);
  EXPECT_EQ(lines.PendingCount(), 3);
  lines.DeleteMarked();
  EXPECT_EQ(lines.Count(), 11);
  EXPECT_EQ(lines.GetItem(8)->ItemNo, 12);
}

TEST(DrawLines, SubStringIsCutAtThePieceEnd) {
  TRVDrawLines lines;
  auto* piece = new TRVDrawLineInfo(0, 0, 1, 1, 0, true);
  piece->Offs = 3;
  piece->Length = 5;
  lines.Add(piece);
  const QByteArray text("abcdefghij");
  // Offs 3 is 1-based, so the piece covers "cdefg" of the text.
  EXPECT_EQ(lines.GetString(0, text, 0), QByteArray("cdefg"));
  // Start 4 within the piece is 'f', and the count of 10 is cut at the piece's end, giving "fg".
  EXPECT_EQ(lines.GetSubString(0, text, 0, 4, 10), QByteArray("fg"));
  EXPECT_EQ(lines.GetSubString(0, U(QString::fromLatin1(text)), rvioUnicode, 2, 2),
            U(QStringLiteral("de")));
}

TEST(RVUni, DisplayText) {
  const QByteArray soft = U(QStringLiteral("ab\u00ADcd\u00AD"));
  // With all flags off, each soft hyphen U+00AD displays as U+200B.
  EXPECT_EQ(GetDisplayText(soft, rvioUnicode, false, 1252, false, false, false),
            U(QStringLiteral("ab\u200Bcd\u200B")));
  // With the fifth and sixth flags set, soft hyphens are dropped except the trailing one.
  EXPECT_EQ(GetDisplayText(soft, rvioUnicode, false, 1252, true, true, false),
            U(QStringLiteral("abcd\u00AD")));
  // With the third and last flags set, letters are upper-cased and each soft hyphen displays as
  // U+00AC.
  EXPECT_EQ(GetDisplayText(soft, rvioUnicode, true, 1252, false, false, true),
            U(QStringLiteral("AB\u00ACCD\u00AC")));
  // ANSI upper-casing follows the given code page: 0xE9 becomes 0xC9 in 1252, and 0xE0 becomes
  // 0xC0 in 1251.
  EXPECT_EQ(GetDisplayText("caf\xE9", 0, true, 1252, false, false, false), QByteArray("CAF\xC9"));
  EXPECT_EQ(GetDisplayText("\xE0", 0, true, 1251, false, false, false), QByteArray("\xC0"));
  EXPECT_EQ(GetDisplayText("x\xAD", 0, false, 1252, false, true, false), QByteArray("x\xAD"));
}
