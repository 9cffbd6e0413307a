// Text of metafiles: 8-bit text read in the code page of its font's
// character set, and scripts that join their letters or run right to left
// drawn shaped, in visual order, their spacing spacing whole clusters.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/MetafileBuilder.h"
#include "common/MetafileFamilies.h"
#include "common/TestEnv.h"
#include "platform/metafile/DrawnMetafile.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileText.h"

using namespace tavolin;
using test::dark;
using test::darkCount;
using test::dwords;
using test::EmfBuilder;
using test::pixelWmf;
using test::words;

namespace {

QString u16(const char16_t* s) { return QString::fromUtf16(s); }

QByteArray textFixture(const char* name) {
  QFile f(test::fixturePath(QStringLiteral("metafiles/text/") + QLatin1String(name)));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

QByteArray bytesOf(std::initializer_list<int> list) {
  QByteArray b;
  for (int v : list) b.append(char(v));
  return b;
}

// A WMF font of `height` units in a face (DejaVu Sans) of a character set, selected.
test::WmfBuilder& wmfFont(test::WmfBuilder& b, int charset, int height = -20,
                          const QByteArray& face = "DejaVu Sans") {
  QByteArray font = words({height, 0, 0, 0, 400, 0, charset << 8, 0, 0});
  font += face.leftJustified(32, '\0');
  return b.rec(0x02FB, font).rec(0x012D, words({0}));
}

// META_EXTTEXTOUT of bytes at x, y with one spacing per byte (none when empty).
test::WmfBuilder& wmfText(test::WmfBuilder& b, int x, int y, const QByteArray& s, const std::vector<int>& dx = {}) {
  QByteArray p = words({y, x, int(s.size()), 0}) + s;
  if (p.size() % 2) p.append('\0');
  for (int d : dx) test::putU16(p, quint16(d));
  return b.rec(0x0A32, p);
}

// ExtCreateFontIndirectW of `height` units in a face (DejaVu Sans) of a character set, selected.
// `styles` holds the italic, underline and strike-out bytes (0x01, 0x0100, 0x010000).
EmfBuilder& emfFont(EmfBuilder& b, int charset, int height = -40, const QString& face = QStringLiteral("DejaVu Sans"),
                    quint32 styles = 0) {
  QByteArray p = dwords({1, height, 0, 0, 0, 400, qint64(quint32(charset) << 24 | styles), 0});
  for (int i = 0; i < 32; ++i) test::putU16(p, i < face.size() ? face[i].unicode() : 0);
  b.rec(82, p);
  return b.rec(37, dwords({1}));
}

// ExtTextOutW (or ExtTextOutA of `narrow` bytes) at x, y with a spacing array.
// In the graphics mode given (1 compatible, 2 advanced).
EmfBuilder& emfText(EmfBuilder& b, int x, int y, const QString& s, const std::vector<int>& dx, quint32 options = 0,
                    const QByteArray& narrow = {}, int graphicsMode = 1) {
  const bool wide = narrow.isEmpty();
  const qint64 n = wide ? s.size() : narrow.size();
  const qint64 chars = wide ? n * 2 : n;
  const qint64 dxAt = dx.empty() ? 0 : 76 + (chars + 3) / 4 * 4;
  QByteArray p = dwords({0, 0, 0, 0, graphicsMode, 0, 0, x, y, n, 76, options, 0, 0, 0, 0, dxAt});
  if (wide) {
    for (QChar c : s) test::putU16(p, c.unicode());
  } else {
    p += narrow;
  }
  while (p.size() % 4) p.append('\0');
  for (int d : dx) test::putU32(p, quint32(d));
  return b.rec(wide ? 84 : 83, p);
}

// An EMF of 192 x 96 units (one unit a pixel when drawn at 192 x 96),
// text on the baseline without a background, in DejaVu Sans 40 pixels high.
EmfBuilder wideEmf(int align = 24, int charset = 1, const QString& face = QStringLiteral("DejaVu Sans")) {
  EmfBuilder b(QRect(0, 0, 5080, 2540));
  b.rec(22, dwords({align}));
  b.rec(18, dwords({1}));  // SetBkMode TRANSPARENT
  emfFont(b, charset, -40, face);
  return b;
}

QImage drawnAt(const QByteArray& data, QSize size = QSize(192, 96)) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  EXPECT_TRUE(PlayMetafile(data, p, QRectF(QPointF(0, 0), QSizeF(size))));
  return img;
}

// The ink of rows [top, bottom) between x columns [from, to).
int inkIn(const QImage& img, int from, int to, int top, int bottom) {
  return darkCount(img, QRect(from, top, to - from, bottom - top));
}

// The mean column of the ink in rows [top, bottom); nothing when there is none.
std::optional<double> inkCentre(const QImage& img, int top, int bottom) {
  double sum = 0;
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < img.width(); ++x)
      if (dark(img, x, y)) sum += x, ++n;
  if (n == 0) return std::nullopt;
  return sum / n;
}

}  // namespace

// Every character set a Windows font may name reads its bytes in its own
// code page: the text the picture draws is the one the program wrote.
TEST(MetafileText, CharacterSetsReadTheirCodePages) {
  const struct {
    int charset;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {0, bytesOf({0x80, 0xE9}), QStringLiteral("€é")},                          // ANSI
      {1, bytesOf({0x80, 0xE9}), QStringLiteral("€é")},                          // DEFAULT: 1252 unless set
      {2, bytesOf({0x80, 0x61, 0xE9}), u16(u"\u0080a\u00E9")},             // SYMBOL: the bytes
      {77, bytesOf({0x8A, 0xA5}), QStringLiteral("ä•")},                         // MAC
      {128, bytesOf({0x93, 0xFA, 0x96, 0x7B, 0xB1}), QStringLiteral("日本ｱ")},  // SHIFTJIS, a trail byte '{'
      {129, bytesOf({0xC7, 0xD1}), QStringLiteral("한")},                        // HANGUL
      {130, bytesOf({0xD0, 0x65, 0x5C}), QStringLiteral("한₩")},                 // JOHAB, its own 0x5C
      {134, bytesOf({0xD6, 0xD0, 0xCE, 0xC4}), QStringLiteral("中文")},          // GB2312
      {136, bytesOf({0xA4, 0xA4, 0xA4, 0xE5}), QStringLiteral("中文")},          // CHINESEBIG5
      {161, bytesOf({0xC5, 0xEB}), QStringLiteral("Ελ")},                        // GREEK
      {162, bytesOf({0xD0, 0xFD}), QStringLiteral("Ğı")},                        // TURKISH
      {163, bytesOf({0xD0, 0xF5}), QStringLiteral("Đơ")},                        // VIETNAMESE
      {177, bytesOf({0xF9, 0xEC}), QStringLiteral("של")},                        // HEBREW
      {178, bytesOf({0xC7, 0xE1}), QStringLiteral("ال")},                        // ARABIC
      {186, bytesOf({0xC0, 0xE8}), QStringLiteral("Ąč")},                        // BALTIC
      {204, bytesOf({0xD0, 0xF3}), QStringLiteral("Ру")},                        // RUSSIAN
      {222, bytesOf({0xE4, 0xB7}), QStringLiteral("ไท")},                        // THAI
      {238, bytesOf({0x8A, 0xB9}), QStringLiteral("Šą")},                        // EASTEUROPE
      {255, bytesOf({0x82, 0xB0}), QStringLiteral("é░")},                        // OEM
      {99, bytesOf({0x80, 0x41}), QStringLiteral("€A")},                         // unknown: the default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    const auto* p = reinterpret_cast<const uchar*>(c.bytes.constData());
    EXPECT_EQ(DecodeMetafileText(p, c.bytes.size(), c.charset), c.text);
    // As WMF text (TextOut and ExtTextOut) and EMF ExtTextOutA in a font of that set.
    test::WmfBuilder w = pixelWmf();
    wmfFont(w, c.charset);
    QByteArray out = words({int(c.bytes.size())}) + c.bytes;
    if (out.size() % 2) out.append('\0');
    w.rec(0x0521, out + words({30, 10}));
    wmfText(w, 10, 60, c.bytes);
    EXPECT_EQ(MetafileTexts(w.bytes()), QStringList({c.text, c.text}));
    EmfBuilder e = wideEmf(24, c.charset);
    emfText(e, 10, 60, {}, {}, 0, c.bytes);
    EXPECT_EQ(MetafileTexts(e.bytes()), QStringList({c.text}));
  }
}

// DEFAULT_CHARSET reads the code page the program sets.
TEST(MetafileText, DefaultCharacterSetFollowsTheSetting) {
  const QByteArray bytes = bytesOf({0xD0, 0xF3});
  test::WmfBuilder w = pixelWmf();
  wmfFont(w, 1);
  wmfText(w, 10, 60, bytes);
  SetMetafileDefaultCodePage(1251);
  const QStringList cyrillic = MetafileTexts(w.bytes());
  SetMetafileDefaultCodePage(0);
  EXPECT_EQ(MetafileDefaultCodePage(), 1252);
  EXPECT_EQ(cyrillic, QStringList({QStringLiteral("Ру")}));
  EXPECT_EQ(MetafileTexts(w.bytes()), QStringList({QStringLiteral("Ðó")}));
}

// A double-byte character takes the spacing of both its bytes; broken
// double-byte text still gives one character per byte pair.
TEST(MetafileText, DoubleByteCharactersAddTheirBytesSpacing) {
  const struct {
    const char* name;
    int charset;
    QByteArray bytes;
    std::vector<double> dx, want;
    QString text;
  } cases[] = {
      {"Shift-JIS between Latin", 128, bytesOf({'A', 0x93, 0xFA, 'B'}), {10, 20, 5, 30}, {10, 25, 30},
       QStringLiteral("A日B")},
      {"GB2312, spacing on the trail byte", 134, bytesOf({0xD6, 0xD0, 0xCE, 0xC4}), {0, 707, 0, 707}, {707, 707},
       QStringLiteral("中文")},
      {"a lead byte at the end", 136, bytesOf({'x', 0xA4}), {7, 9}, {7, 9}, u16(u"x\uFFFD")},
      {"Greek is one byte a character", 161, bytesOf({0xC5, 0xEB}), {3, 4}, {3, 4}, QStringLiteral("Ελ")},
      {"Symbol keeps its bytes", 2, bytesOf({0xF0, 0x41}), {3, 4}, {3, 4}, u16(u"\u00F0A")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> dx = c.dx;
    const auto* p = reinterpret_cast<const uchar*>(c.bytes.constData());
    EXPECT_EQ(DecodeMetafileText(p, c.bytes.size(), c.charset, &dx), c.text);
    EXPECT_EQ(dx, c.want);
  }
  // Spacing shorter than the text is not used.
  std::vector<double> short_ = {1};
  const QByteArray two = bytesOf({0x41, 0x42});
  EXPECT_EQ(DecodeMetafileText(reinterpret_cast<const uchar*>(two.constData()), 2, 0, &short_), QStringLiteral("AB"));
  EXPECT_TRUE(short_.empty());

  // Drawn: the letter after a double-byte character stands where the sum
  // of its bytes' spacing puts it, whichever byte holds it.
  const auto drawnWith = [](int first, int second) {
    test::WmfBuilder w = pixelWmf();
    wmfFont(w, 128);
    wmfText(w, 10, 40, bytesOf({0x81, 0x40, 'I'}), {first, second, 8});  // an ideographic space, then I
    return test::drawn(w.bytes());
  };
  const QImage leadHolds = drawnWith(60, 0), trailHolds = drawnWith(0, 60);
  EXPECT_EQ(leadHolds, trailHolds);
  EXPECT_EQ(inkIn(leadHolds, 0, 66, 0, 96), 0);
  EXPECT_GT(inkIn(leadHolds, 66, 80, 0, 96), 10);
}

// LibreOffice's WMF of lines in several faces: its Greek line is read in
// code page 1253, and the character set byte is what makes it Greek.
TEST(MetafileText, LibreOfficeGreekLineReadsAsGreek) {
  const QByteArray wmf = textFixture("lo-text.wmf");
  ASSERT_GT(wmf.size(), 7527);
  const QStringList texts = MetafileTexts(wmf);
  ASSERT_GE(texts.size(), 5);
  EXPECT_EQ(texts[0], QStringLiteral("Hamburg 24pt Sans"));
  EXPECT_EQ(texts[1], QStringLiteral("Serif italic Grüße"));
  EXPECT_EQ(texts[4], QStringLiteral("Strikeout small Ελληνικά"));
  ASSERT_EQ(quint8(wmf[7527]), 161);
  QByteArray latin = wmf;
  latin[7527] = 0;
  EXPECT_EQ(MetafileTexts(latin)[4], QStringLiteral("Strikeout small ÅëëçíéêÜ"));
  EXPECT_NE(RenderMetafile(wmf), RenderMetafile(latin));
}

// LibreOffice's WMF and EMF of one multilingual drawing: the WMF's 8-bit
// text in each font's character set reads as the EMF's UTF-16 text.
TEST(MetafileText, LibreOfficeWmfReadsAsItsEmf) {
  const QStringList wmf = MetafileTexts(textFixture("lo-multilingual.wmf"));
  const QStringList emf = MetafileTexts(textFixture("lo-multilingual.emf"));
  const QStringList want = {QStringLiteral("Latin Grüße"), QStringLiteral("Ελληνικά"), QStringLiteral("Русский"),
                            QStringLiteral("العربية لغة"), QStringLiteral("עברית שפה"), QStringLiteral("ไทย"),
                            QStringLiteral("日本語"),        QStringLiteral("中文"),       QStringLiteral("Mix abc "),
                            QStringLiteral("العربية "),    QStringLiteral("123")};
  EXPECT_EQ(wmf, want);
  EXPECT_EQ(emf, want);
}

// Vowel marks and points are characters of their own in code pages 1256
// and 1255: the WMF's texts read as the same texts of its EMF, marks kept
// where they stand (not merged into the letters before them).
TEST(MetafileText, LibreOfficeMarksReadAsInItsEmf) {
  const QStringList wmf = MetafileTexts(textFixture("lo-marks.wmf"));
  const QStringList emf = MetafileTexts(textFixture("lo-marks.emf"));
  ASSERT_GE(wmf.size(), 8);
  for (const QString& t : wmf) EXPECT_TRUE(emf.contains(t)) << t.toStdString();
  EXPECT_TRUE(wmf.contains(u16(u"\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645")));
  EXPECT_TRUE(wmf.contains(u16(u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD, ")));
}

// EMR_SMALLTEXTOUT's 8-bit characters are the low bytes of UTF-16 units:
// they are not read in any code page.
TEST(MetafileText, SmallTextOutBytesAreUnicodeLowBytes) {
  EmfBuilder b = wideEmf(24, 161);
  QByteArray p = dwords({10, 60, 3, 0x200 | 0x100, 0, 0, 0});
  p += bytesOf({0x80, 0xC5, 'A'});
  b.rec(108, p);
  EXPECT_EQ(MetafileTexts(b.bytes()), QStringList({u16(u"\u0080\u00C5A")}));
}

// Symbol and Wingdings text is drawn as the characters it shows, in 8-bit
// and UTF-16 text (whose symbol characters may stand in the private area
// F020..F0FF); other faces of the symbol character set keep their bytes.
TEST(MetafileText, SymbolFacesShowTheirCharacters) {
  const struct {
    const char* name;
    QByteArray face;
    QByteArray bytes;
    QString wide;
    QString text;
  } cases[] = {
      {"Symbol", "Symbol", "abg", u16(u"ab\uF067"), u16(u"\u03B1\u03B2\u03B3")},
      {"Wingdings", "Wingdings", bytesOf({0xFC, 0x6C}), u16(u"\uF0FC\u006C"), u16(u"\u2713\u25CF")},
      {"another symbol face", "OpenSymbol", bytesOf({0xFC, 0x6C}), u16(u"\u00FC\u006C"), u16(u"\u00FC\u006C")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WmfBuilder w = pixelWmf();
    wmfFont(w, 2, -20, c.face);
    wmfText(w, 10, 60, c.bytes);
    EXPECT_EQ(MetafileTexts(w.bytes()), QStringList({c.text}));
    EmfBuilder e = wideEmf(24, 2, QString::fromLatin1(c.face));
    emfText(e, 40, 60, c.wide, {});
    EXPECT_EQ(MetafileTexts(e.bytes()), QStringList({c.text}));
  }
  // Drawn as the Greek letters are drawn.
  EmfBuilder symbol = wideEmf(24, 2, QStringLiteral("Symbol"));
  emfText(symbol, 40, 60, QStringLiteral("ab"), {30, 30});
  EmfBuilder greek = wideEmf();
  emfText(greek, 40, 60, u16(u"\u03B1\u03B2"), {30, 30});
  const QImage shown = drawnAt(symbol.bytes());
  EXPECT_GT(darkCount(shown, shown.rect()), 30);
  EXPECT_EQ(shown, drawnAt(greek.bytes()));
}

// The ink's bounding box; empty when there is none.
QRect inkBox(const QImage& img) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (dark(img, x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

// The share of the columns [from, to) with ink in rows [top, bottom).
double inkedColumns(const QImage& img, int from, int to, int top, int bottom) {
  int n = 0;
  for (int x = from; x < to; ++x) n += inkIn(img, x, x + 1, top, bottom) > 0;
  return double(n) / (to - from);
}

// In the advanced graphics mode the letters go through the whole world
// transform as their places do: scaled across they widen, sheared they
// lean, mirrored they face the other way. A mapping whose y axis runs up
// leaves them upright. The compatible mode keeps letters of the font's
// own shape, only their places moved.
TEST(MetafileText, AdvancedModeDrawsLettersThroughTheWorldTransform) {
  // 384 x 192 pixels, a unit a pixel.
  const auto start = [](int height) {
    EmfBuilder b(QRect(0, 0, 10160, 5080));
    b.rec(22, dwords({24}));
    b.rec(18, dwords({1}));
    emfFont(b, 1, height);
    return b;
  };
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode == 1 ? "compatible" : "advanced");
    // Four letters 14 units apart, three times as wide across: the ink
    // of each widens with its cell or stays in a third of it.
    EmfBuilder wide = start(-20);
    wide.xform(35, 3, 0, 0, 1, 0, 0);
    emfText(wide, 10, 60, QStringLiteral("HHHH"), {14, 14, 14, 14}, 0, {}, mode);
    const QImage w = drawnAt(wide.bytes(), QSize(384, 192));
    const double across = inkedColumns(w, 30, 30 + 4 * 42 - 9, 30, 70);
    if (mode == 2) EXPECT_GT(across, 0.6);
    else EXPECT_LT(across, 0.4);
    // The height is the font's either way.
    EXPECT_GT(inkBox(w).height(), 10);
    EXPECT_LE(inkBox(w).height(), 20);

    // Sheared: x' = x - y / 2, so the tops of the strokes stand right of
    // their feet by half their height.
    EmfBuilder sheared = start(-40);
    sheared.xform(35, 1, 0, -0.5f, 1, 0, 0);
    emfText(sheared, 100, 60, QStringLiteral("IIII"), {20, 20, 20, 20}, 0, {}, mode);
    const QImage s = drawnAt(sheared.bytes(), QSize(384, 192));
    const auto top = inkCentre(s, 32, 41), foot = inkCentre(s, 51, 60);
    ASSERT_TRUE(top && foot);
    if (mode == 2) {
      EXPECT_GT(*top - *foot, 6);
      EXPECT_LT(*top - *foot, 13);
    } else {
      EXPECT_LT(std::abs(*top - *foot), 2);
    }
  }
  // An L's corner: the quarter of its ink box without ink tells how it
  // faces (upright: the upper right one).
  const auto emptyQuarter = [](const QImage& img) {
    const QRect box = inkBox(img);
    const int midX = box.center().x(), midY = box.center().y();
    const QRect quarters[] = {QRect(QPoint(box.left(), box.top()), QPoint(midX - 2, midY - 2)),
                              QRect(QPoint(midX + 2, box.top()), QPoint(box.right(), midY - 2)),
                              QRect(QPoint(box.left(), midY + 2), QPoint(midX - 2, box.bottom())),
                              QRect(QPoint(midX + 2, midY + 2), box.bottomRight())};
    const char* names[] = {"upper left", "upper right", "lower left", "lower right"};
    std::string empty;
    for (int i = 0; i < 4; ++i)
      if (darkCount(img, quarters[i]) == 0) empty += std::string(empty.empty() ? "" : ", ") + names[i];
    return empty;
  };
  const struct {
    const char* name;
    std::function<void(EmfBuilder&)> mapping;
    const char* empty;
  } facing[] = {
      {"as it is", [](EmfBuilder&) {}, "upper right"},
      {"mirrored across", [](EmfBuilder& b) { b.xform(35, -1, 0, 0, 1, 384, 0); }, "upper left"},
      {"mirrored down", [](EmfBuilder& b) { b.xform(35, 1, 0, 0, -1, 0, 120); }, "lower right"},
      {"turned a quarter", [](EmfBuilder& b) { b.xform(35, 0, 1, -1, 0, 192, 0); }, "lower right"},
      {"a mapping whose y runs up",
       [](EmfBuilder& b) {
         b.rec(17, dwords({8}));                  // MM_ANISOTROPIC
         b.rec(9, dwords({384, 192}));            // window extent
         b.rec(11, dwords({384, -192}));          // viewport extent
         b.rec(12, dwords({0, 192}));             // viewport origin
       },
       "upper right"},
      {"turned a quarter where y runs up",
       [](EmfBuilder& b) {
         b.rec(17, dwords({8}));
         b.rec(9, dwords({384, 192}));
         b.rec(11, dwords({384, -192}));
         b.rec(12, dwords({0, 192}));
         b.xform(35, 0, 1, -1, 0, 350, -90);  // the text runs up the page
       },
       "upper left"},
  };
  for (const auto& c : facing) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(QRect(0, 0, 10160, 5080));
    b.rec(22, dwords({24}));
    b.rec(18, dwords({1}));
    c.mapping(b);
    emfFont(b, 1, -50);
    emfText(b, 150, 100, QStringLiteral("L"), {}, 0, {}, 2);
    const QImage img = drawnAt(b.bytes(), QSize(384, 192));
    ASSERT_GT(darkCount(img, img.rect()), 50);
    EXPECT_EQ(emptyQuarter(img), c.empty);
  }
}

// Underline and strike-out of spaced, shaped or glyph-numbered text run as
// one line under the whole text, over whole pixels, drawn in letters of any
// size, from either kind of metafile.
TEST(MetafileText, SpacedTextIsUnderlinedInOneLine) {
  // EMF and WMF of `size` pixels, a unit a pixel, text on the baseline,
  // in DejaVu Sans of `styles` (underline 0x0100, strike-out 0x010000).
  const auto emf = [](QSize size, int height, quint32 styles, int x, int y, const QString& s, const std::vector<int>& dx,
                      quint32 options = 0) {
    EmfBuilder b(QRect(0, 0, size.width() * 2540 / 96, size.height() * 2540 / 96));
    b.rec(22, dwords({24}));
    b.rec(18, dwords({1}));
    emfFont(b, 1, height, QStringLiteral("DejaVu Sans"), styles);
    return emfText(b, x, y, s, dx, options).bytes();
  };
  QFont dejaVu(QStringLiteral("DejaVu Sans"));
  dejaVu.setPixelSize(20);
  const QList<quint32> ids = QRawFont::fromFont(dejaVu).glyphIndexesForString(QStringLiteral("H"));
  ASSERT_EQ(ids.size(), 1);
  const QString glyphH(QChar(char16_t(ids.front())));
  const int shapedWidth = int(QFontMetricsF(dejaVu).horizontalAdvance(u16(u"\u05D4\u05D4\u05D4\u05D4")));
  ASSERT_GT(shapedWidth, 20);
  const auto wmf = [](int height, int styles, int x, int y, const QByteArray& s, const std::vector<int>& dx) {
    test::WmfBuilder b(true, QRect(0, 0, 192, 96), 96);
    b.rec(0x012E, words({24})).rec(0x0102, words({1}));
    b.rec(0x02FB, words({height, 0, 0, 0, 400, styles & 0xFFFF, styles >> 16, 0, 0}) + QByteArray("DejaVu Sans").leftJustified(32, '\0'));
    b.rec(0x012D, words({0}));
    return wmfText(b, x, y, s, dx).bytes();
  };
  const struct {
    const char* name;
    QByteArray data;
    QSize size;
    int from, to, baseline, em;
  } cases[] = {
      {"EMF underline", emf(QSize(192, 96), -20, 0x0100, 10, 60, QStringLiteral("HHHH"), {40, 40, 40, 40}), QSize(192, 96), 10,
       170, 60, 20},
      {"EMF strike-out", emf(QSize(192, 96), -20, 0x010000, 10, 60, QStringLiteral("HHHH"), {40, 40, 40, 40}),
       QSize(192, 96), 10, 170, 60, 20},
      {"EMF underline of giant letters", emf(QSize(960, 384), -300, 0x0100, 20, 300, QStringLiteral("HH"), {420, 420}),
       QSize(960, 384), 20, 860, 300, 300},
      {"EMF underline of glyph numbers", emf(QSize(192, 96), -20, 0x0100, 10, 60, glyphH.repeated(4), {40, 40, 40, 40}, 0x10),
       QSize(192, 96), 10, 170, 60, 20},
      {"EMF underline of shaped text", emf(QSize(192, 96), -20, 0x0100, 10, 60, u16(u"\u05D4\u05D4\u05D4\u05D4"), {40, 40, 40, 40}),
       QSize(192, 96), 10, 170, 60, 20},
      {"EMF strike-out of shaped text without spacing", emf(QSize(192, 96), -20, 0x010000, 10, 60, u16(u"\u05D4\u05D4\u05D4\u05D4"), {}),
       QSize(192, 96), 10, 10 + shapedWidth, 60, 20},
      {"WMF underline", wmf(-20, 0x0100, 10, 60, "HHHH", {40, 40, 40, 40}), QSize(192, 96), 10, 170, 60, 20},
      {"WMF strike-out", wmf(-20, 0x010000, 10, 60, "HHHH", {40, 40, 40, 40}), QSize(192, 96), 10, 170, 60, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = drawnAt(c.data, c.size);
    ASSERT_GT(darkCount(img, img.rect()), c.em);
    // The row of the most ink beside the baseline (a strike-out above it,
    // an underline below) is inked along the whole text.
    int best = 0;
    for (int y = c.baseline - c.em / 2; y < c.baseline + c.em / 4; ++y)
      best = std::max(best, inkIn(img, c.from, c.to, y, y + 1));
    EXPECT_GE(best, (c.to - c.from) * 9 / 10);
  }
}

// Letters that run right to left are set from the right: the first one
// read stands rightmost, in the cell its spacing gives it, unless the
// text asks to be left as it comes (ETO_IGNORELANGUAGE).
TEST(MetafileText, RightToLeftLettersStartAtTheRight) {
  // A tall letter first (alef, lamed) and a lower one after (beh, vav):
  // the tall one's top is the only ink more than 23 pixels above the
  // baseline at 60.
  const struct {
    const char* name;
    QString text;
    quint32 options;
    bool tallRight;
  } cases[] = {
      {"Arabic", u16(u"\u0627\u0628"), 0, true},
      {"Hebrew", u16(u"\u05DC\u05D5"), 0, true},
      {"Arabic read right to left", u16(u"\u0627\u0628"), 0x80, true},
      {"Arabic left as it comes", u16(u"\u0627\u0628"), 0x1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b = wideEmf();
    emfText(b, 40, 60, c.text, {50, 50}, c.options);
    const QImage img = drawnAt(b.bytes());
    const int leftTop = inkIn(img, 40, 88, 0, 37), rightTop = inkIn(img, 90, 140, 0, 37);
    EXPECT_GT(c.tallRight ? rightTop : leftTop, 10);
    EXPECT_EQ(c.tallRight ? leftTop : rightTop, 0);
  }
}

// The reading order decides where runs of the two directions go: Latin
// then Hebrew read left to right puts the Hebrew right; read right to left
// (ETO_RTLREADING or TA_RTLREADING), left.
TEST(MetafileText, ReadingOrderPlacesTheRuns) {
  const QString text = u16(u"oo \u05DC");  // low Latin letters, a tall Hebrew one
  const struct {
    const char* name;
    int align;
    quint32 options;
    bool hebrewRight;
  } cases[] = {
      {"left to right", 24, 0, true},
      {"ETO_RTLREADING", 24, 0x80, false},
      {"TA_RTLREADING", 24 | 0x100, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool spaced : {false, true}) {
      EmfBuilder b = wideEmf(c.align);
      emfText(b, 20, 60, text, spaced ? std::vector<int>{24, 24, 12, 24} : std::vector<int>{}, c.options);
      const QImage img = drawnAt(b.bytes());
      const auto tall = inkCentre(img, 0, 32), all = inkCentre(img, 33, 60);
      ASSERT_TRUE(tall && all) << spaced;
      EXPECT_EQ(*tall > *all, c.hebrewRight) << spaced;
    }
  }
}

// Arabic letters drawn together join: the word is not the same picture as
// its letters drawn one by one in the same cells.
TEST(MetafileText, ArabicLettersJoin) {
  const QString beh = u16(u"\u0628");
  const int cell = 22;
  EmfBuilder word = wideEmf();
  emfText(word, 40, 60, beh.repeated(4), {cell, cell, cell, cell});
  EmfBuilder letters = wideEmf();
  for (int i = 0; i < 4; ++i) emfText(letters, 40 + i * cell, 60, beh, {cell});
  const QImage joined = drawnAt(word.bytes()), apart = drawnAt(letters.bytes());
  EXPECT_GT(darkCount(joined, joined.rect()), 30);
  EXPECT_NE(joined, apart);
}

// The spacing array spaces clusters: a mark takes its letter's cell (the
// sum of both spacings), whichever of the two holds it.
TEST(MetafileText, MarksKeepToTheirLetters) {
  const struct {
    const char* name;
    QString text;
    std::vector<int> dx;
    QRect markCell, elsewhere;  // where the mark's ink must be, and where it must not
  } cases[] = {
      // o with an acute, then x: the cluster o + acute is 60 wide.
      {"Latin", u16(u"o\u0301x"), {60, 0, 20}, QRect(40, 0, 40, 37), QRect(82, 0, 60, 37)},
      // beh with a fatha, then beh, right to left: the cluster of the first
      // beh and its fatha is the rightmost 70 of 100, its glyphs at its
      // left edge.
      {"Arabic", u16(u"\u0628\u064E\u0628"), {10, 60, 30}, QRect(68, 0, 22, 38), QRect(20, 0, 46, 38)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b = wideEmf();
    emfText(b, 40, 60, c.text, c.dx);
    const QImage img = drawnAt(b.bytes());
    EXPECT_GT(darkCount(img, c.markCell), 3);
    EXPECT_EQ(darkCount(img, c.elsewhere), 0);
  }
}

// Text given as glyph numbers is drawn as the numbers say, left to right,
// even where they are numbers of right-to-left letters.
TEST(MetafileText, GlyphNumbersAreNotShaped) {
  const QString glyphs = u16(u"\u0627\u0628");
  EmfBuilder both = wideEmf();
  emfText(both, 40, 60, glyphs, {50, 50}, 0x10);
  EmfBuilder each = wideEmf();
  emfText(each, 40, 60, glyphs.left(1), {50}, 0x10);
  emfText(each, 90, 60, glyphs.mid(1), {50}, 0x10);
  EXPECT_EQ(drawnAt(both.bytes()), drawnAt(each.bytes()));
  EXPECT_TRUE(MetafileTexts(both.bytes()).isEmpty());
}

// The clusters of a shaped text, placed: right to left, the first cluster
// read is the rightmost; each cluster is as wide as its characters'
// spacing added up.
TEST(MetafileText, ShapedTextPlacesClusters) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(40);
  MetafileShapedText t;
  ASSERT_TRUE(t.set(font, u16(u"\u0628\u064E\u0628x"), false));
  const auto placed = t.placed(QPointF(100, 0), {30, 30, 10, 5}, 2.0);
  ASSERT_EQ(placed.size(), 3u);
  // Visual order: the two Arabic clusters right to left, then x (the
  // reading order is left to right).
  EXPECT_EQ(placed[0].from, 2);
  EXPECT_DOUBLE_EQ(placed[0].left, 100);
  EXPECT_EQ(placed[1].from, 0);
  EXPECT_EQ(placed[1].to, 2);
  EXPECT_DOUBLE_EQ(placed[1].left, 120);
  EXPECT_EQ(placed[2].from, 3);
  EXPECT_DOUBLE_EQ(placed[2].left, 240);
  EXPECT_DOUBLE_EQ(t.width({30, 30, 10, 5}, 2.0), 150);
  // Read right to left, the Latin letter goes to the left.
  ASSERT_TRUE(t.set(font, u16(u"\u0628\u064E\u0628x"), true));
  const auto rtl = t.placed(QPointF(0, 0), {}, 1.0);
  ASSERT_EQ(rtl.size(), 3u);
  EXPECT_EQ(rtl.front().from, 3);
  EXPECT_EQ(rtl.back().from, 0);
}

// Long texts are laid out piece by piece; they keep their reading order,
// and a letter under hundreds of marks is cut into clusters of a few.
TEST(MetafileText, LongTextsKeepTheirReadingOrder) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(20);
  const struct {
    const char* name;
    QString text;
    bool rightToLeft;
    int firstReadAt;  // where the first character's cluster stands in visual order: 0 leftmost, -1 rightmost
  } cases[] = {
      {"Hebrew", u16(u"\u05DC") + QString(999, QChar(0x05D5)), false, -1},
      {"Hebrew read right to left", u16(u"\u05DC") + QString(999, QChar(0x05D5)), true, -1},
      {"Latin with Arabic", QStringLiteral("x") + u16(u"\u0628 a ").repeated(250), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetafileShapedText t;
    ASSERT_TRUE(t.set(font, c.text, c.rightToLeft));
    const auto placed = t.placed(QPointF(0, 0), std::vector<double>(size_t(c.text.size()), 5.0), 1.0);
    ASSERT_EQ(placed.size(), size_t(c.text.size()));
    const auto& first = c.firstReadAt == 0 ? placed.front() : placed.back();
    EXPECT_EQ(first.from, 0);
    for (size_t i = 0; i < placed.size(); ++i) ASSERT_DOUBLE_EQ(placed[i].left, 5.0 * double(i));
  }
  MetafileShapedText marks;
  ASSERT_TRUE(marks.set(font, u16(u"\u0628") + QString(200, QChar(0x064E)), false));
  const auto clusters = marks.placed(QPointF(0, 0), {}, 1.0);
  EXPECT_GT(clusters.size(), 5u);
  for (const auto& c : clusters) EXPECT_LE(c.to - c.from, 32);
}

// What needs shaping: scripts that join or reorder letters, marks,
// right-to-left letters and direction controls; not Latin, Greek, CJK.
TEST(MetafileText, WhatNeedsShaping) {
  const struct {
    QString text;
    bool shaped;
  } cases[] = {
      {QStringLiteral("Latin Grüße 123"), false}, {QStringLiteral("Ελληνικά Русский"), false},
      {QStringLiteral("日本語 中文 한국어"), false}, {u16(u"a\u0301"), true},
      {u16(u"\u05E9"), true},                 {u16(u"\u0627"), true},
      {u16(u"\u0710"), true},                 {u16(u"\u0780"), true},   // Syriac, Thaana
      {u16(u"\u07CA"), true},                 {u16(u"\u0915"), true},   // N'Ko, Devanagari
      {u16(u"\u0E01"), true},                 {u16(u"ab\u202Ecd"), true},  // Thai, RLO
      {u16(u"\u1100\u1161"), true},           {u16(u"\U0001F600"), false},
      {u16(u"\U00010E60"), true},  // Rumi numerals: right to left, beyond the first plane
  };
  for (const auto& c : cases) EXPECT_EQ(MetafileTextNeedsShaping(c.text), c.shaped) << c.text.toStdString();
}
