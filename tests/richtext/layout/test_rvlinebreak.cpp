// Where lines break: 8-bit text at its last fitting space only, Unicode
// text where the engine's pair table of line-break classes allows it, and
// the search for a break that looks only at the part that can end a line.

#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "richtext/document/CRVFData.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

using namespace tavolin;

namespace {

struct LineDoc {
  std::unique_ptr<TRVStyle> style = std::make_unique<TRVStyle>();
  TCustomRVFormattedData doc;
  explicit LineDoc(bool unicode) {
    style->TextStyles().Clear();
    style->TextStyles().Add()->Unicode = unicode;
    style->ParaStyles().Clear();
    style->ParaStyles().Add();
    doc.SetRVStyle(style.get());
    doc.AreaWidth = 2000;
  }
  int width(const QString& s) {
    TRVDrawer dr;
    dr.ApplyStyle(*style->TextStyles().Items(0));
    return dr.TextWidth(s);
  }
  // The pieces of the text laid out so that `fits` just fits on a line.
  QStringList lines(const QString& text, const QString& fits, bool unicode) {
    doc.Clear();
    doc.MaxTextWidth = width(fits) + 1;
    if (unicode) doc.AddTextW(text, 0, 0);
    else doc.AddTextItem(text.toLatin1(), 0, 0);
    doc.Format();
    QStringList out;
    for (int i = 0; i < doc.DrawItems.Count(); ++i) {
      const TRVDrawLineInfo* d = doc.DrawItems.GetItem(i);
      out << text.mid(d->Offs - 1, d->Length);
    }
    return out;
  }
};

QStringList L(std::initializer_list<const char16_t*> parts) {
  QStringList out;
  for (const char16_t* p : parts) out << QString::fromUtf16(p);
  return out;
}

}  // namespace

TEST(RVLineBreak, EightBitAndUnicodeTextBreakWhereEachMay) {
  struct Case {
    const char* what;
    bool unicode;
    QString text, fits;
    QStringList lines;
  };
  const Case cases[] = {
      // 8-bit text: spaces only; a hyphen keeps its word together.
      {"8-bit, no break after a hyphen", false, u"abcdefg well-kn"_qs, u"abcdefg well-k"_qs,
       L({u"abcdefg", u"well-kn"})},
      {"8-bit, last fitting space", false, u"one two three"_qs, u"one two th"_qs, L({u"one two", u"three"})},
      {"8-bit, a word longer than the line is cut", false, u"xxxxxxxxxx"_qs, u"xxxx"_qs, L({u"xxxx", u"xxxx", u"xx"})},
      {"8-bit, a space just past the fit is swallowed", false, u"one two three"_qs, u"one two"_qs,
       L({u"one two", u"three"})},
      // Unicode text: the pair table.
      {"Unicode, after a hyphen", true, u"abcdefg well-kn"_qs, u"abcdefg well-k"_qs, L({u"abcdefg well-", u"kn"})},
      {"Unicode, never after an opening parenthesis", true, u"ab (cdefg"_qs, u"ab (cde"_qs, L({u"ab", u"(cdefg"})},
      {"Unicode, digits with separators stay whole", true, u"xxx 12,345"_qs, u"xxx 12,3"_qs, L({u"xxx", u"12,345"})},
      {"Unicode, between ideographs", true, u"\u4E00\u4E8C\u4E09\u56DB\u4E94"_qs, u"\u4E00\u4E8C\u4E09"_qs,
       L({u"\u4E00\u4E8C\u4E09", u"\u56DB\u4E94"})},
      {"Unicode, after a slash", true, u"path/to/file"_qs, u"path/to/fi"_qs, L({u"path/to/", u"file"})},
      {"Unicode, a space just past the fit", true, u"one two three"_qs, u"one two"_qs, L({u"one two", u"three"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineDoc d(c.unicode);
    EXPECT_EQ(d.lines(c.text, c.fits, c.unicode), c.lines);
  }
}

TEST(RVLineBreak, FinderLooksOnlyBetweenItsBounds) {
  const QString s = QStringLiteral("ab cd efgh");
  const auto* u = reinterpret_cast<const char16_t*>(s.constData());
  // The whole text: the break after "cd" (moved onto its space).
  EXPECT_EQ(FindLineBreakBefore(u, 0, int(s.size()), 8, false), 5);
  // A lower bound after that space: no break inside "efgh".
  EXPECT_EQ(FindLineBreakBefore(u, 6, int(s.size()), 8, false), -1);
  // Started at a blank with more than it left over, the unit after it counts.
  EXPECT_EQ(FindLineBreakBefore(u, 0, int(s.size()), 5, false), 4);
  // With exactly one unit left over, a blank at the position is passed.
  EXPECT_EQ(FindLineBreakBefore(u, 0, 6, 5, true), 2);
  // The byte form agrees with the bounded one.
  EXPECT_EQ(FindLineBreakBefore(WideToRawString(s), 8, false), 5);
}

TEST(RVLineBreak, LongRunsWithoutSpacesLayOutWhole) {
  for (const bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "Unicode" : "8-bit");
    LineDoc d(unicode);
    // Lines no wider than the box, however long the word.
    d.doc.MaxTextWidth = 424;
    QString run(20000, QLatin1Char('x'));
    for (int i = 0; i < run.size(); ++i) run[i] = QLatin1Char(char('a' + (i * 7) % 26));
    if (unicode) d.doc.AddTextW(run, 0, 0);
    else d.doc.AddTextItem(run.toLatin1(), 0, 0);
    d.doc.Format();
    int next = 1, lines = 0;
    for (int i = 0; i < d.doc.DrawItems.Count(); ++i) {
      const TRVDrawLineInfo* di = d.doc.DrawItems.GetItem(i);
      ASSERT_EQ(di->Offs, next);
      ASSERT_GT(di->Length, 0);
      EXPECT_LE(di->Width, 424);
      next += di->Length;
      lines += di->FromNewLine;
    }
    EXPECT_EQ(next, run.size() + 1);
    EXPECT_GT(lines, 100);
  }
}
