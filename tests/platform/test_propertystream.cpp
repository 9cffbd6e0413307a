/*
 * Tests PropertyReader and PropertyWriter on a tagged stream in which each value starts with a
 * type byte followed by its data. The values covered are integers, strings in several encodings,
 * counted binary, identifiers, sets, floats, and nested lists and collections. Writer output is
 * compared byte for byte with hex and then read back. The reader is checked for accepting wider
 * forms than needed, for refusing short or lying lengths by turning bad so that ok() is false, and
 * for skipping whole values. Separate tests cover the colour helpers, which map names and system
 * colours to RGB.
 */
#include "platform/PropertyStream.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavolin;

namespace {

// Turns hex text into raw bytes; spaces in the text are ignored.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Runs f on a writer over a fresh empty buffer and returns the bytes it wrote.
QByteArray written(const std::function<void(PropertyWriter&)>& f) {
  QByteArray out;
  PropertyWriter w(out);
  f(w);
  return out;
}

}  // namespace

// Each integer takes the narrowest signed little-endian form that holds it: 02 with one byte, 03
// with two, 04 with four and 13 with eight. 128 does not fit one signed byte, so it becomes 03
// 8000. 2147483648 is past int32, so it needs the eight-byte form.
TEST(PropertyStream, IntegersUseTheSmallestFormAndReadFromAnyForm) {
  struct Case {
    std::int64_t value;
    const char* bytes;
  };
  const Case cases[] = {
      {0, "0200"},
      {-1, "02FF"},
      {127, "027F"},
      {-128, "0280"},
      {128, "038000"},
      {-32768, "030080"},
      {32768, "0400800000"},
      {-2147483648ll, "0400000080"},
      {2147483648ll, "130000008000000000"},
  };
  for (const Case& c : cases) {
    const QByteArray bytes = written([&](PropertyWriter& w) { w.WriteInteger(c.value); });
    EXPECT_EQ(bytes.toHex().toUpper(), QByteArray(c.bytes)) << c.value;
    PropertyReader r(bytes);
    std::int64_t v = 0;
    ASSERT_TRUE(r.ReadInteger(v));
    EXPECT_EQ(v, c.value);
    EXPECT_TRUE(r.AtEnd());
  }
  // a wider form than needed reads the same
  PropertyReader r(hex("040E000000" "130E00000000000000"));
  std::int32_t a = 0, b = 0;
  EXPECT_TRUE(r.ReadInt32(a));
  EXPECT_TRUE(r.ReadInt32(b));
  EXPECT_EQ(a, 14);
  EXPECT_EQ(b, 14);
  // an int64 beyond 32 bits is refused by ReadInt32 but the reader stays good
  PropertyReader big(hex("130000000001000000" "0205"));
  std::int32_t x = 0;
  EXPECT_FALSE(big.ReadInt32(x));
  EXPECT_TRUE(big.ok());
  EXPECT_TRUE(big.ReadInt32(x));
  EXPECT_EQ(x, 5);
}

// Short ASCII text uses 06 with a one-byte length, and 300 characters use 0C with a four-byte
// length of 0x12C. Non-ASCII text is written as a wide string. The appended 14 value is UTF-8 with
// a four-byte byte count.
TEST(PropertyStream, StringsOfEveryForm) {
  // short, long, wide and UTF-8 strings all read as text
  const QString nonAscii = QString::fromUtf16(u"Gr\u00fc\u00dfe \u4e2d");
  QByteArray bytes = written([&](PropertyWriter& w) {
    w.WriteString("Heading");
    w.WriteString(QString(300, QChar('x')));
    w.WriteString(nonAscii);
  });
  // The short string takes 2 + 7 = 9 bytes and the long one 5 + 300, so the wide string's type
  // byte is at offset 314.
  EXPECT_EQ(bytes.left(9), hex("0607") + "Heading");
  EXPECT_EQ(bytes.mid(9, 5), hex("0C2C010000"));
  EXPECT_EQ(static_cast<unsigned char>(bytes[9 + 5 + 300]), vaWString);
  bytes += hex("1403000000") + QByteArray("\xC3\xA9t");  // UTF-8 "ét"
  PropertyReader r(bytes);
  QString s;
  ASSERT_TRUE(r.ReadString(s));
  EXPECT_EQ(s, "Heading");
  ASSERT_TRUE(r.ReadString(s));
  EXPECT_EQ(s, QString(300, QChar('x')));
  ASSERT_TRUE(r.ReadString(s));
  EXPECT_EQ(s, nonAscii);
  ASSERT_TRUE(r.ReadString(s));
  EXPECT_EQ(s, QString::fromUtf16(u"\u00e9t"));
  EXPECT_TRUE(r.AtEnd());
}

// For each well-formed value, every shorter prefix must fail and leave the reader bad, so no
// partial value is ever accepted. The lies declare lengths past the data, up to 0x7FFFFFFF and
// 0xFFFFFFFF, and must fail the same way.
TEST(PropertyStream, CountedValuesReadWholeAndRefuseShortOrLyingLengths) {
  enum Kind { Ansi, Text, Binary, Name };
  // ReadPropName returns no success flag, so for Name the result is taken from ok() instead.
  auto read = [](Kind kind, PropertyReader& r, QByteArray& out) {
    QString s;
    bool ok = false;
    switch (kind) {
      case Ansi: ok = r.ReadAnsiString(out); break;
      case Text:
        ok = r.ReadString(s);
        out = s.toUtf8();
        break;
      case Binary: ok = r.ReadBinary(out); break;
      case Name:
        out = r.ReadPropName();
        ok = r.ok();
        break;
    }
    return ok;
  };
  struct Case {
    const char* name;
    Kind kind;
    QByteArray bytes;
    QByteArray value;
  };
  const Case wellFormed[] = {
      {"short 8-bit string", Ansi, hex("0603") + "abc", "abc"},
      {"long 8-bit string", Ansi, hex("0C03000000") + "abc", "abc"},
      {"wide string as 8-bit", Ansi, hex("1202000000E900AC20"), "\xE9\x80"},
      {"short string as text", Text, hex("0602") + "hi", "hi"},
      {"long string as text", Text, hex("0C02000000") + "hi", "hi"},
      {"UTF-8 string as text", Text, hex("1402000000C3A9"), "\xC3\xA9"},
      {"binary", Binary, hex("0A03000000010203"), hex("010203")},
      {"empty binary", Binary, hex("0A00000000"), ""},
      {"property name", Name, hex("04") + "Size", "Size"},
  };
  for (const Case& c : wellFormed) {
    SCOPED_TRACE(c.name);
    PropertyReader r(c.bytes);
    QByteArray out;
    ASSERT_TRUE(read(c.kind, r, out));
    EXPECT_EQ(out, c.value);
    EXPECT_TRUE(r.AtEnd());
    for (qsizetype n = 0; n < c.bytes.size(); ++n) {
      PropertyReader part(c.bytes.left(n));
      EXPECT_FALSE(read(c.kind, part, out)) << "prefix of " << n << " bytes";
      EXPECT_FALSE(part.ok()) << "prefix of " << n << " bytes";
    }
  }
  const Case lies[] = {
      {"short 8-bit string past the end", Ansi, hex("0605") + "abc", {}},
      {"long 8-bit string past the end", Ansi, hex("0CFFFFFF7F") + "abc", {}},
      {"long string as text past the end", Text, hex("0C04000000") + "abc", {}},
      {"UTF-8 length past the end", Text, hex("14FFFFFFFF") + "ab", {}},
      {"binary past the end", Binary, hex("0A04000000010203"), {}},
      {"property name past the end", Name, hex("09") + "Size", {}},
  };
  for (const Case& c : lies) {
    SCOPED_TRACE(c.name);
    PropertyReader r(c.bytes);
    QByteArray out;
    EXPECT_FALSE(read(c.kind, r, out));
    EXPECT_FALSE(r.ok());
  }
}

// Eight-bit text is taken as UTF-8 only when it is valid UTF-8; otherwise it is read as code page
// 1252, so 0x80 becomes the euro sign. EncodeAnsi1252 writes '?' for a character that 1252 lacks.
TEST(PropertyStream, EightBitStringsReadAsCodePage1252UnlessValidUtf8) {
  struct Case {
    QByteArray raw;
    QString text;
  };
  const Case cases[] = {
      {QByteArray("\x80 \xE9"), QString::fromUtf16(u"\u20ac \u00e9")},  // 1252: euro sign, e acute
      {QByteArray("\xC3\xA9"), QString::fromUtf16(u"\u00e9")},          // valid UTF-8, not ASCII
      {QByteArray("plain"), QString("plain")},
  };
  for (const Case& c : cases) {
    // Builds a short string: type 06, a one-byte length, then the raw bytes.
    QByteArray bytes = hex("06") + char(c.raw.size()) + c.raw;
    PropertyReader r(bytes);
    QString s;
    ASSERT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, c.text);
  }
  EXPECT_EQ(EncodeAnsi1252(QString::fromUtf16(u"\u20ac\u00e9\u4e2d")), QByteArray("\x80\xE9?"));
}

// Named colours, charsets, cursors and sets must read back as written, both the named values and
// plain numbers such as 42 and 101. clRed is written as identifier 07 with its five-letter name.
TEST(PropertyStream, NamedConstantsAndSets) {
  const QByteArray bytes = written([](PropertyWriter& w) {
    w.WriteColor(clRed);
    w.WriteColor(clWindowText);
    w.WriteColor(0x123456);
    w.WriteCharset(204);
    w.WriteCharset(42);
    w.WriteCursor(-21);
    w.WriteCursor(101);
    w.WriteSet({"fsBold", "fsItalic"});
    w.WriteSet({});
  });
  EXPECT_EQ(bytes.left(7), hex("0705") + "clRed");
  PropertyReader r(bytes);
  TColor c = 0;
  ASSERT_TRUE(r.ReadColor(c));
  EXPECT_EQ(c, clRed);
  ASSERT_TRUE(r.ReadColor(c));
  EXPECT_EQ(c, clWindowText);
  ASSERT_TRUE(r.ReadColor(c));
  EXPECT_EQ(c, 0x123456);
  int cs = 0;
  ASSERT_TRUE(r.ReadCharset(cs));
  EXPECT_EQ(cs, 204);
  ASSERT_TRUE(r.ReadCharset(cs));
  EXPECT_EQ(cs, 42);
  int cur = 0;
  ASSERT_TRUE(r.ReadCursor(cur));
  EXPECT_EQ(cur, -21);
  ASSERT_TRUE(r.ReadCursor(cur));
  EXPECT_EQ(cur, 101);
  QList<QByteArray> set;
  ASSERT_TRUE(r.ReadSet(set));
  EXPECT_EQ(set, (QList<QByteArray>{"fsBold", "fsItalic"}));
  ASSERT_TRUE(r.ReadSet(set));
  EXPECT_TRUE(set.isEmpty());
  EXPECT_TRUE(r.AtEnd());

  // system colours written with the high byte 0x80 read as the same colour
  PropertyReader old(written([](PropertyWriter& w) { w.WriteInteger(std::int64_t(0x80000005)); }));
  ASSERT_TRUE(old.ReadColor(c));
  EXPECT_EQ(c, clWindow);
  // an unknown colour name is an unknown value, not a broken stream
  PropertyReader unknown(hex("0706") + "clPink" + hex("0201"));
  EXPECT_FALSE(unknown.ReadColor(c));
  EXPECT_TRUE(unknown.ok());
  std::int64_t next = 0;
  EXPECT_TRUE(unknown.ReadInteger(next));
  EXPECT_EQ(next, 1);
}

// An x87 extended value is an eight-byte mantissa followed by a two-byte sign and exponent.
// Mantissa C000... is binary 1.1, and exponent 3FFF is the bias, giving 1.5. Currency (10) is a
// 64-bit integer scaled by 10000: 0x0186A0 = 100000 gives 10.0.
TEST(PropertyStream, FloatsReadFromEveryForm) {
  // 1.5 as x87 extended: mantissa C000000000000000, exponent 3FFF
  PropertyReader ext(hex("05" "000000000000 00C0 FF3F"));
  double d = 0;
  ASSERT_TRUE(ext.ReadFloat(d));
  EXPECT_EQ(d, 1.5);
  for (double v : {0.0, -2.25, 1e-300, 123456.789}) {
    const QByteArray bytes = written([&](PropertyWriter& w) {
      w.WriteExtended(v);
      w.WriteDouble(v);
    });
    PropertyReader r(bytes);
    double a = 1, b = 1;
    ASSERT_TRUE(r.ReadFloat(a));
    ASSERT_TRUE(r.ReadFloat(b));
    EXPECT_EQ(a, v);
    EXPECT_EQ(b, v);
  }
  PropertyReader cur(hex("10" "A086010000000000"));  // currency 10.0
  ASSERT_TRUE(cur.ReadFloat(d));
  EXPECT_EQ(d, 10.0);
}

// Thirteen values are written: eleven scalars, one collection and one list. SkipValue must step
// over each of them, including a second collection item that carries an order integer and a nested
// collection, and leave the marker 7 as the next value.
TEST(PropertyStream, SkipsEveryValueKindIncludingNestedCollections) {
  QByteArray bytes = written([](PropertyWriter& w) {
    w.WriteInteger(70000);
    w.WriteExtended(2.0);
    w.WriteString("abc");
    w.WriteIdent("clRed");
    w.WriteBoolean(true);
    w.WriteBinary("\x01\x02\x03");
    w.WriteSet({"a", "b"});
    w.WriteString(QString::fromUtf16(u"\u00e9\u00e9"));
    w.WriteNil();
    w.WriteSingle(1.0f);
    w.WriteDouble(3.0);
    // a collection of two items, the second with an item order and a nested collection
    w.WriteCollectionBegin();
    w.WriteListBegin();
    w.WritePropName("Size");
    w.WriteInteger(14);
    w.WriteListEnd();
    // The integer written before an item's list is that item's order value.
    w.WriteInteger(1);
    w.WriteListBegin();
    w.WritePropName("Tabs");
    w.WriteCollectionBegin();
    w.WriteListBegin();
    w.WritePropName("Position");
    w.WriteInteger(10);
    w.WriteListEnd();
    w.WriteListEnd();
    w.WriteListEnd();
    w.WriteListEnd();
    // a list value
    w.WriteListBegin();
    w.WriteInteger(1);
    w.WriteString("x");
    w.WriteListEnd();
  });
  bytes += hex("0207");  // a marker value after everything
  PropertyReader r(bytes);
  for (int i = 0; i < 13; ++i) ASSERT_TRUE(r.SkipValue()) << "value " << i;
  std::int64_t v = 0;
  ASSERT_TRUE(r.ReadInteger(v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(r.AtEnd());
}

TEST(PropertyStream, TruncatedOrLyingInputFailsCleanly) {
  // Every proper prefix of a well-formed value fails and leaves the reader bad.
  const QByteArray full = written([](PropertyWriter& w) {
    w.WriteCollectionBegin();
    w.WriteListBegin();
    w.WritePropName("StyleName");
    w.WriteString(QString::fromUtf16(u"\u00e9t\u00e9"));
    w.WritePropName("Data");
    w.WriteBinary("12345");
    w.WriteListEnd();
    w.WriteListEnd();
  });
  for (qsizetype n = 0; n < full.size(); ++n) {
    const QByteArray part = full.left(n);
    PropertyReader r(part);
    // SkipValue may return true on a prefix, but it must not return true while the reader stays
    // ok.
    EXPECT_FALSE(r.SkipValue() && r.ok()) << "prefix of " << n << " bytes";
    EXPECT_FALSE(r.ok());
  }
  PropertyReader whole(full);
  EXPECT_TRUE(whole.SkipValue());
  EXPECT_TRUE(whole.AtEnd());

  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case lies[] = {
      {"binary longer than the data", hex("0AFFFFFF7F0102")},
      {"long string longer than the data", hex("0C10000000") + "abc"},
      {"wide string count beyond the data", hex("12FFFFFFFF4100")},
      {"UTF-8 length beyond the data", hex("1405000000") + "ab"},
      {"unknown type byte", hex("16")},
      {"collection item without a list byte", hex("0E02")},
      {"set without its end", hex("0B0161")},
  };
  // Each lie must make the reader bad and consume the rest of the input, so BytesLeft becomes 0
  // and nothing after the failure is read.
  for (const Case& c : lies) {
    PropertyReader r(c.bytes);
    r.SkipValue();
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.BytesLeft(), 0) << c.name;
  }
  // deep nesting of lists is refused rather than recursing without bound
  QByteArray deep(5000, char(vaList));
  PropertyReader r(deep);
  EXPECT_FALSE(r.SkipValue());
  EXPECT_FALSE(r.ok());
}

// A typed read that finds another kind returns false but skips the whole value and stays ok, so
// the next read finds 9.
TEST(PropertyStream, TypedReadOfAnotherKindSkipsTheValue) {
  PropertyReader r(hex("0603") + "abc" + hex("0209"));
  std::int64_t v = 0;
  EXPECT_FALSE(r.ReadInteger(v));  // a string where an integer was expected
  EXPECT_TRUE(r.ok());
  ASSERT_TRUE(r.ReadInteger(v));
  EXPECT_EQ(v, 9);
}

// ColorToRGB returns the 0x00BBGGRR order, so clRed gives 0x0000FF, while ColorToQRgb gives (255,
// 0, 0). System colours resolve through a light table: window white, text black. Names are matched
// ignoring case, and unnamed colours are written as $ followed by eight hex digits.
TEST(PlatformColors, SystemColoursResolveThroughTheLightTable) {
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToQRgb(clRed), qRgb(255, 0, 0));
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000005)), 0xFFFFFF);
  const QRgb highlight = ColorToQRgb(clHighlight);
  EXPECT_GT(qBlue(highlight), qRed(highlight));  // a selection blue
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  TColor c = 0;
  ASSERT_TRUE(StringToColor("$00123456", c));
  EXPECT_EQ(c, 0x123456);
  ASSERT_TRUE(StringToColor("clbtnface", c));
  EXPECT_EQ(c, clBtnFace);
  EXPECT_FALSE(StringToColor("nonsense", c));
}
