// Laying out a line measures about that line's text, not the rest of its
// run, whatever the text holds: characters without a face of their own,
// controls, invisible characters, marks stacked on one letter. The work is
// counted in characters measured, so that no machine's speed decides.

#include <gtest/gtest.h>

#include <QString>

#include <random>

#include "richtext/layout/RVDrawer.h"
#include "richtext/layout/RVMeasureWork.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

// Bytes from a fixed seed read as Latin-1, as a page that is not UTF-8 is.
QString randomLatin1(int size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& c : bytes) {
    c = char(random() & 0xFF);
    // One paragraph: a line end would only split the run.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return QString::fromLatin1(bytes);
}

QString repeated(const QString& unit, int times) {
  QString s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

}  // namespace

TEST(RVLayoutWork, ALineMeasuresAboutItsOwnText) {
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"random bytes", randomLatin1(12000, 98)},
      {"random bytes, another seed", randomLatin1(12000, 7)},
      {"controls between words", repeated(QStringLiteral("word\u009Cword \u0085next "), 800)},
      {"invisible characters", QStringLiteral("a") + repeated(QStringLiteral("\u200B"), 6000) + QStringLiteral("b")},
      {"invisible joiners", repeated(QStringLiteral("x\u200D"), 3000)},
      {"marks on one letter", QStringLiteral("e") + repeated(QStringLiteral("\u0301"), 6000)},
      {"characters of no face", repeated(QStringLiteral("\U000E0041\U0010FFFD\uFFFF"), 1500)},
      {"ordinary words", repeated(QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing. "), 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int width : {600, 97}) {
      SCOPED_TRACE(width);
      TextBoxDocument doc;
      // An uncommon size: pieces measured by earlier tests are not reused.
      doc.SetPlainText(c.text, QStringLiteral("Arial"), 17);
      const long long before = RVMeasuredCharacters();
      EXPECT_GT(doc.DocumentHeight(width), 0);
      const long long measured = RVMeasuredCharacters() - before;
      // A line is measured a few times over while its end is found; never
      // once per character of what follows it.
      EXPECT_LE(measured, 48LL * c.text.size()) << measured << " characters measured for " << c.text.size();
    }
  }
}

// Qt stops measuring a string at U+009C; the text after it is drawn all the
// same, so it takes room and wraps onto further lines like any other.
TEST(RVLayoutWork, TextAfterAStringTerminatorTakesRoom) {
  TRVDrawer dr;
  TFontInfo fi;
  fi.FontName = QStringLiteral("Arial");
  fi.Size = 10;
  dr.ApplyStyle(fi);
  const QString words = repeated(QStringLiteral("many words "), 200);
  const QString marked = QStringLiteral("\u009C") + words;
  EXPECT_GT(dr.TextWidth(QStringLiteral("ab\u009Ccdef")), dr.TextWidth(QStringLiteral("ab\u009C")));
  EXPECT_GE(dr.TextWidth(marked), dr.TextWidth(words));

  TextBoxDocument plain, withMark;
  plain.SetPlainText(words, QStringLiteral("Arial"), 10);
  withMark.SetPlainText(marked, QStringLiteral("Arial"), 10);
  const int lines = plain.DocumentHeight(300);
  EXPECT_GT(lines, 200);
  EXPECT_GE(withMark.DocumentHeight(300), lines);
}
