// The drawing layer measures text word by word and keeps what it measured:
// every width must still be the one Qt gives for the string shaped whole,
// and fitting text into a width must end where measuring each candidate
// whole would, in every font, size and kind of text.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QRandomGenerator>

#include <cmath>
#include <vector>

#include "richtext/layout/RVDrawer.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

struct FontCase {
  const char* face;
  int points;
  int styles;
  int spacing;  // character spacing, 96 dpi pixels
  int scale;    // character scale, percent
  int ppi;
};

// Faces with kerning pairs that involve spaces, ligatures (DejaVu, behind
// Verdana) and monospace; big sizes make any error in a kerning show as
// whole pixels.
const FontCase kFonts[] = {
    {"Arial", 10, 0, 0, 100, 96},          {"Arial", 10, fsBold, 0, 100, 96},
    {"Arial", 72, fsItalic, 0, 100, 96},   {"Times New Roman", 12, 0, 0, 100, 96},
    {"Times New Roman", 60, fsBold | fsItalic, 0, 100, 96},
    {"Courier New", 9, 0, 0, 100, 96},     {"Verdana", 14, 0, 0, 100, 96},
    {"Verdana", 80, fsBold, 0, 100, 96},   {"Arial", 10, 0, 3, 100, 96},
    {"Arial", 11, 0, 0, 80, 96},           {"Tahoma", 8, 0, 0, 100, 600},
    {"Times New Roman", 10, 0, 0, 100, 1200}, {"Symbol", 12, 0, 0, 100, 96},
};

// Text made of pieces that stress measuring by words: letters that kern
// with spaces and with each other, ligature starts and ends, words that
// are only digits or punctuation, accents as combining marks (also right
// after a space), runs of spaces, no-break spaces, and now and then a
// character of another script, which is measured whole.
QString randomText(QRandomGenerator& rng, bool otherScripts) {
  static const QString latin = QString::fromUtf8(
      "AVTWYLPFJavtwyolpfijrk.,;:'\"()[]-\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA6\xE2\x80\x9C\xE2\x80\x9D"
      "0123456789\xC3\xA9\xC3\xBC\xC3\x86\xC5\x93\xC3\x9F\xC2\xAB\xC2\xBB?!/&%$\xE2\x82\xAC\xC2\xA9\xC2\xA0");
  static const QString pieces[] = {QStringLiteral("fi"), QStringLiteral("ffl"), QStringLiteral("fl"),
                                   QStringLiteral("Te"), QStringLiteral("AV"), QStringLiteral("2026"),
                                   QStringLiteral("--"), QString::fromUtf8("e\xCC\x81"),
                                   QString::fromUtf8("\xCC\x81"), QStringLiteral("http://x.y/z")};
  static const QString others = QString::fromUtf8("\xD7\xA9\xD9\x84\xCE\xB1\xD0\xB4\xE4\xB8\xAD\xC2\xAD\t");
  QString s;
  const int words = 1 + int(rng.bounded(9));
  if (rng.bounded(6) == 0) s += QString(1 + int(rng.bounded(3)), QLatin1Char(' '));
  for (int w = 0; w < words; ++w) {
    const int len = 1 + int(rng.bounded(8));
    for (int k = 0; k < len; ++k) {
      const quint32 r = rng.bounded(20);
      if (r == 0) s += pieces[rng.bounded(int(std::size(pieces)))];
      else if (r == 1 && otherScripts) s += others[rng.bounded(int(others.size()))];
      else s += latin[rng.bounded(int(latin.size()))];
    }
    if (w + 1 < words || rng.bounded(4) == 0) s += QString(1 + int(rng.bounded(4) == 0), QLatin1Char(' '));
  }
  return s;
}

void setStyle(TFontInfo& fi, const FontCase& c) {
  fi.FontName = QString::fromLatin1(c.face);
  fi.Size = c.points;
  fi.Style = c.styles;
  fi.CharSpacing = c.spacing;
  fi.CharScale = c.scale;
}

// A drawer in a case's font at the case's resolution.
void applyCase(TRVDrawer& dr, TFontInfo& fi, const FontCase& c) {
  dr.SetPpi(c.ppi);
  setStyle(fi, c);
  dr.ApplyStyle(fi);
}

// Qt's width of the whole string, as the drawer rounds it.
int wholeWidth(const QFontMetricsF& m, const TRVDrawer& dr, const QString& s) {
  return s.isEmpty() ? 0 : int(std::lround(m.horizontalAdvance(dr.Shown(s))));
}

// The fit as it is found by measuring every candidate whole.
int referenceFit(const QFontMetricsF& m, const TRVDrawer& dr, const QString& s, int from, int count, int maxWidth) {
  count = std::clamp(count, 0, std::max(0, int(s.size()) - from));
  if (count == 0 || maxWidth < 0) return 0;
  const QString shown = dr.Shown(s.mid(from, std::min(count, 4 * std::max(1, maxWidth) + 8)));
  int guess = 0;
  qreal sum = 0;
  while (guess < shown.size() && guess < count) {
    sum += m.horizontalAdvance(shown[guess]);
    if (sum > maxWidth + 0.5) break;
    ++guess;
  }
  auto width = [&](int n) { return wholeWidth(m, dr, s.mid(from, n)); };
  int lo = guess;
  if (width(lo) > maxWidth) {
    while (lo > 0 && width(lo) > maxWidth) --lo;
  } else {
    while (lo < count && width(lo + 1) <= maxWidth) ++lo;
  }
  while (lo > 0 && lo < count &&
         (s[from + lo].isLowSurrogate() || (s[from + lo].category() >= QChar::Mark_NonSpacing &&
                                            s[from + lo].category() <= QChar::Mark_Enclosing)))
    --lo;
  return lo;
}

TEST(RVTextMeasure, WidthsAreThoseOfTheStringShapedWhole) {
  QRandomGenerator rng(4242);
  for (const FontCase& c : kFonts) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.points) + "pt at " + std::to_string(c.ppi));
    TRVDrawer dr;
    TFontInfo fi;
    applyCase(dr, fi, c);
    const QFontMetricsF m(dr.Font());
    int wrong = 0;
    for (int t = 0; t < 400 && wrong < 5; ++t) {
      const QString s = randomText(rng, t % 3 == 0);
      const int want = wholeWidth(m, dr, s);
      if (dr.TextWidth(s) != want) {
        ++wrong;
        ADD_FAILURE() << "\"" << s.toStdString() << "\": " << dr.TextWidth(s) << " instead of " << want;
      }
      // The same through a part of a longer string and in the style's font
      // from a drawer holding another one.
      const QString longer = QStringLiteral("x ") + s + QStringLiteral(" y");
      EXPECT_EQ(dr.TextWidth(longer, 2, int(s.size())), want);
      TRVDrawer other;
      other.SetPpi(c.ppi);
      EXPECT_EQ(other.TextWidthInStyle(fi, 0, s), want);
      EXPECT_EQ(other.Font(), QFont()) << "measuring in a style changed the drawer's font";
    }
  }
}

TEST(RVTextMeasure, FitEndsWhereWholeMeasuresEndIt) {
  QRandomGenerator rng(777);
  for (const FontCase& c : kFonts) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.points) + "pt at " + std::to_string(c.ppi));
    TRVDrawer dr;
    TFontInfo fi;
    applyCase(dr, fi, c);
    const QFontMetricsF m(dr.Font());
    int wrong = 0;
    for (int t = 0; t < 150 && wrong < 5; ++t) {
      QString s;
      while (s.size() < 120) s += randomText(rng, t % 4 == 0) + QLatin1Char(' ');
      const int from = int(rng.bounded(20));
      const int count = int(s.size()) - from - int(rng.bounded(10));
      const int full = wholeWidth(m, dr, s);
      for (int maxWidth : {-1, 0, 1, 7, int(rng.bounded(quint32(full) + 1)), full / 3, full}) {
        const int want = referenceFit(m, dr, s, from, count, maxWidth);
        const int got = dr.GetTextFit(s, from, count, maxWidth);
        if (got != want) {
          ++wrong;
          ADD_FAILURE() << "\"" << s.toStdString() << "\" from " << from << " count " << count << " in "
                        << maxWidth << ": " << got << " instead of " << want;
        }
      }
    }
  }
}

TEST(RVTextMeasure, StylesOfTheSameFontShareItsMeasuresAndOthersDoNot) {
  TFontInfo plain, bold, spaced, rtlSpaced;
  bold.Style = fsBold;
  spaced.CharSpacing = 4;
  rtlSpaced.CharSpacing = 4;
  rtlSpaced.BiDiMode = rvbdRightToLeft;  // text with a direction gets no extra spacing
  const QString text = QStringLiteral("Wavy Tomorrow, AVATAR");
  TRVDrawer dr;
  std::vector<int> widths;
  for (const TFontInfo* fi : {&plain, &bold, &spaced, &rtlSpaced, &plain}) {
    dr.ApplyStyle(*fi);
    widths.push_back(dr.TextWidth(text));
    TRVDrawer fresh;
    fresh.ApplyStyle(*fi);
    EXPECT_EQ(fresh.Font(), dr.Font());
    EXPECT_EQ(fresh.TextWidth(text), widths.back());
  }
  EXPECT_GT(widths[1], widths[0]);
  EXPECT_EQ(widths[2], widths[0] + 4 * int(text.size()));
  EXPECT_EQ(widths[3], widths[0]);
  EXPECT_EQ(widths[4], widths[0]);
}

// Drawers of one thread share what they measured in a font, and only in
// that font: after a drawer measured words in one font, a new drawer gets
// Qt's widths in every other font of the table (other faces, sizes, styles,
// spacing, scale and resolutions), and again in the first one.
TEST(RVTextMeasure, NewDrawersGetTheWidthsOfTheirOwnFont) {
  const QString texts[] = {QStringLiteral("Wavy"), QStringLiteral("Tomorrow, AVATAR"), QStringLiteral("fifty 2026"),
                           QStringLiteral("r12 c3 cells")};
  auto measure = [&](const FontCase& c, std::vector<int>* expected) {
    TRVDrawer dr;
    TFontInfo fi;
    applyCase(dr, fi, c);
    const QFontMetricsF m(dr.Font());
    std::vector<int> got;
    for (const QString& t : texts) {
      got.push_back(dr.TextWidth(t));
      if (expected) expected->push_back(wholeWidth(m, dr, t));
    }
    return got;
  };
  for (const FontCase& a : kFonts)
    for (const FontCase& b : kFonts) {
      SCOPED_TRACE(std::string(a.face) + " " + std::to_string(a.points) + "pt/" + std::to_string(a.spacing) + "/" +
                   std::to_string(a.scale) + " at " + std::to_string(a.ppi) + " then " + b.face + " " +
                   std::to_string(b.points) + "pt/" + std::to_string(b.spacing) + "/" + std::to_string(b.scale) +
                   " at " + std::to_string(b.ppi));
      std::vector<int> wantA, wantB;
      EXPECT_EQ(measure(a, &wantA), wantA);
      EXPECT_EQ(measure(b, &wantB), wantB);
      EXPECT_EQ(measure(a, nullptr), wantA);
    }
}

}  // namespace
