// The line spacing and Insert Symbol dialogs of the text-box editor.
#include "forms/common/NumberEdit.h"
#include "forms/textbox/wInsertSymbol.h"
#include "forms/textbox/wLineSpace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "richtext/style/RVStyle.h"

namespace tavolin {
namespace {

// ------------------------------------------------------------------ line spacing

TEST(LineSpaceDialog, OpensOnTheEntryOfAPercentageAndGivesItBack) {
  // Each case gives the percentage handed to SetLineSpacing, the list entry the dialog must show,
  // the text the number box must hold, and what GetLineSpacing must then return; the last value
  // differs from the first only in the two edge cases.
  struct Case {
    int percent;
    int entry;
    const char* number;
    int back;
  };
  // Worked values: 120 % is no named entry, so "Multiple" shows 120 / 100 = "1.2"; 500000 % would
  // be 5000, above the box's top of 1000, so the box shows "1000" and 1000 × 100 = 100000 comes
  // back.
  const Case cases[] = {
      {100, TfrmLineSpace::lsSingle, "", 100},     {150, TfrmLineSpace::lsOneAndHalf, "", 150},
      {200, TfrmLineSpace::lsDouble, "", 200},     {120, TfrmLineSpace::lsMultiple, "1.2", 120},
      {250, TfrmLineSpace::lsMultiple, "2.5", 250}, {75, TfrmLineSpace::lsMultiple, "0.75", 75},
      // 0 % is no spacing at all: the dialog gives single spacing back.
      {0, TfrmLineSpace::lsMultiple, "0", 100},
      // Beyond the box's range the number is pulled into it.
      {500000, TfrmLineSpace::lsMultiple, "1000", 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    TfrmLineSpace d;
    // The named entries expect an empty box, so a stale "2" left in it would fail the text check.
    d.rvseLineSpace->SetValue(2);  // an earlier value must not survive
    d.SetLineSpacing(c.percent);
    EXPECT_EQ(d.cbLineSpace->currentIndex(), c.entry);
    EXPECT_EQ(d.rvseLineSpace->lineEdit()->text(), QString::fromLatin1(c.number));
    EXPECT_EQ(d.GetLineSpacing(), c.back);
  }
}

// Changing the list updates the number box, and typing in the number box updates the list;
// GetLineSpacing reads whichever of the two is in force.
TEST(LineSpaceDialog, ListAndNumberFollowEachOther) {
  TfrmLineSpace d;
  EXPECT_EQ(d.cbLineSpace->currentIndex(), TfrmLineSpace::lsSingle);
  EXPECT_TRUE(d.rvseLineSpace->IsEmpty());
  EXPECT_EQ(d.cbLineSpace->itemText(1), "1.5 lines");

  // Choosing "Multiple" offers 3; OK with an emptied number gives 100.
  d.cbLineSpace->setCurrentIndex(TfrmLineSpace::lsMultiple);
  // setCurrentIndex alone does not emit activated in Qt, which fires only on user choice, so the
  // signal is raised by hand to run the dialog's handler.
  emit d.cbLineSpace->activated(TfrmLineSpace::lsMultiple);
  EXPECT_EQ(d.rvseLineSpace->lineEdit()->text(), "3");
  // The offered 3 lines read back as 3 × 100 = 300 %.
  EXPECT_EQ(d.GetLineSpacing(), 300);
  d.rvseLineSpace->lineEdit()->clear();
  EXPECT_EQ(d.cbLineSpace->currentIndex(), TfrmLineSpace::lsMultiple);
  // Clearing the text keeps "Multiple" chosen, and an empty number under "Multiple" yields 100.
  EXPECT_EQ(d.GetLineSpacing(), 100);

  // Another entry empties the number; typing a number picks "Multiple" again.
  d.cbLineSpace->setCurrentIndex(TfrmLineSpace::lsDouble);
  emit d.cbLineSpace->activated(TfrmLineSpace::lsDouble);
  EXPECT_TRUE(d.rvseLineSpace->IsEmpty());
  EXPECT_EQ(d.GetLineSpacing(), 200);
  d.rvseLineSpace->lineEdit()->setText("0");
  // A typed "0" leaves the list on "Double", while "1.8" below moves it to "Multiple".
  EXPECT_EQ(d.cbLineSpace->currentIndex(), TfrmLineSpace::lsDouble);
  d.rvseLineSpace->lineEdit()->setText("1.8");
  EXPECT_EQ(d.cbLineSpace->currentIndex(), TfrmLineSpace::lsMultiple);
  EXPECT_EQ(d.GetLineSpacing(), 180);

  // A comma separates the fraction as well.
  d.rvseLineSpace->lineEdit()->setText("1,5");
  EXPECT_EQ(d.GetLineSpacing(), 150);

  // Halves of a percent go to the even neighbour.
  d.rvseLineSpace->SetValue(1.125);
  // 1.125 gives 112.5 %, whose even neighbour is 112; 1.375 gives 137.5 %, rounded to 138.
  EXPECT_EQ(d.GetLineSpacing(), 112);
  d.rvseLineSpace->SetValue(1.375);
  EXPECT_EQ(d.GetLineSpacing(), 138);
}

// The box steps by 0.5, counts an empty box as 0, and clamps to the range 0 to 1000.
TEST(LineSpaceDialog, NumberBoxStepsAndRefusesWhatIsNoNumber) {
  TfrmLineSpace d;
  TNumberEdit* n = d.rvseLineSpace;
  // One step from empty gives 0 + 0.5 = 0.5; three more give 2; ten down from 2 would be -3 and
  // stop at 0; 999.8 + 0.5 = 1000.3 stops at 1000.
  n->stepBy(1);  // from empty
  EXPECT_EQ(n->lineEdit()->text(), "0.5");
  n->stepBy(3);
  EXPECT_EQ(n->lineEdit()->text(), "2");
  n->stepBy(-10);
  EXPECT_EQ(n->lineEdit()->text(), "0");
  n->SetValue(999.8);
  n->stepBy(1);
  EXPECT_EQ(n->lineEdit()->text(), "1000");
  struct Case {
    const char* text;
    QValidator::State state;
  };
  // Only digits with one decimal separator, either a point or a comma, up to 1000 are accepted; a
  // lone minus or a second separator counts as unfinished, and letters, exponents and values over
  // 1000 are refused.
  const Case cases[] = {{"", QValidator::Acceptable},     {"1.5", QValidator::Acceptable},
                        {"1000", QValidator::Acceptable}, {"1000.5", QValidator::Invalid},
                        {"abc", QValidator::Invalid},     {"1e5", QValidator::Invalid},
                        {"-", QValidator::Intermediate}, {"1,5", QValidator::Acceptable},
                        {"1,5.2", QValidator::Intermediate}};
  for (const Case& c : cases) {
    QString s = QString::fromLatin1(c.text);
    // QValidator::validate takes the text and cursor position by reference, so both need lvalues.
    int pos = 0;
    EXPECT_EQ(n->validate(s, pos), c.state) << c.text;
  }
}

// ------------------------------------------------------------------ Insert Symbol

QString installed(const QString& family) {
  // Returns the family when the font database lists it and an empty string otherwise, so tests can
  // tell an absent face from a wrong result.
  return QFontDatabase::families().contains(family) ? family : QString();
}

TEST(InsertSymbolDialog, WithoutTheSymbolFontTheFirstFontIsChosen) {
  TfrmInsertSymbol d(nullptr, {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  EXPECT_EQ(d.cmbFont->currentIndex(), 0);
  EXPECT_EQ(d.CurrentFont(), "Liberation Sans");
  // The code 183 stays the current cell whatever set is offered.
  quint16 code = 0;
  QString font;
  int charset = -1;
  // GetSymbol writes code, font and charset through its references; the starting values differ
  // from the expected ones, so each write is checked.
  d.GetSymbol(code, font, charset);
  EXPECT_EQ(code, 183);
  EXPECT_EQ(font, "Liberation Sans");
  // Cells start at code 32 with 28 per row: 183 - 32 = 151 gives row 151 / 28 = 5 and column 151 %
  // 28 = 11.
  EXPECT_EQ(d.dg->currentIndex().row(), 5);
  EXPECT_EQ(d.dg->currentIndex().column(), 11);
  // "Unicode" is the last entry of the charset list.
  EXPECT_EQ(d.cmbCharset->itemText(d.cmbCharset->count() - 1), "Unicode");

  // With the face in the list (any case), it and its symbol set are chosen.
  TfrmInsertSymbol s(nullptr, {QStringLiteral("DejaVu Sans"), QStringLiteral("symbol")});
  EXPECT_EQ(s.CurrentFont(), "symbol");
  EXPECT_EQ(s.CurrentCharset(), 2);
  EXPECT_EQ(s.Label1->text(), "Character code : 183");
  // Charset mode shows kCharsetRows rows of 28 cells from code 32.
  EXPECT_EQ(s.dg->model()->rowCount(), TfrmInsertSymbol::kCharsetRows);
  // A symbol face shows its code points as the characters they stand for.
  EXPECT_EQ(s.CellText(0x61), QString(QChar(0x03B1)));
}

// The same code shows a different character depending on the set chosen, and GetSymbol returns the
// set along with the code.
TEST(InsertSymbolDialog, CellsShowTheCharacterOfTheirSet) {
  TfrmInsertSymbol d(nullptr, {QStringLiteral("Liberation Sans")});
  struct Case {
    int charset;
    int code;
    char16_t shown;
  };
  const Case cases[] = {{0, 0x80, u'\u20AC'}, {0, 0x41, u'A'}, {204, 0xC0, u'\u0410'}, {161, 0xE1, u'\u03B1'},
                        {1, 0x263A, u'\u263A'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    d.SelectSymbol(c.code, QStringLiteral("Liberation Sans"), c.charset);
    // Where the face is missing its stand-in may lack a set.
    if (d.CurrentCharset() != c.charset && installed(QStringLiteral("Liberation Sans")).isEmpty()) continue;
    // ASSERT stops this case if the set was not taken, since the cell check would then test the
    // wrong set.
    ASSERT_EQ(d.CurrentCharset(), c.charset);
    EXPECT_EQ(d.CellText(c.code), QString(QChar(c.shown)));
    quint16 code = 0;
    QString font;
    int charset = -1;
    d.GetSymbol(code, font, charset);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(charset, c.charset);
  }
  // Liberation Sans holds Latin and Cyrillic wherever it is installed.
  if (!installed(QStringLiteral("Liberation Sans")).isEmpty()) {
    QStringList names;
    // Collects the names of the sets FontCharsets reports for the face.
    for (const TFontCharset& s : FontCharsets(QStringLiteral("Liberation Sans"))) names << s.Name;
    EXPECT_TRUE(names.contains("Western")) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains("Cyrillic")) << names.join(",").toStdString();
    EXPECT_FALSE(names.contains("Symbol"));
  }
  // Unlike the Liberation Sans checks, this runs without checking that the face is installed; it
  // reports exactly one set, number 2, the set the symbol face above was given.
  ASSERT_EQ(FontCharsets(QStringLiteral("Wingdings")).size(), 1);
  EXPECT_EQ(FontCharsets(QStringLiteral("Wingdings")).first().Charset, 2);
}

// Unicode mode uses the same 28-column layout from code 32, with kUnicodeRows rows.
TEST(InsertSymbolDialog, UnicodeModeEndsWithRowsThatHoldNoCharacter) {
  TfrmInsertSymbol d(nullptr, {QStringLiteral("DejaVu Sans")});
  d.SelectSymbol(0x263A, QStringLiteral("DejaVu Sans"), 1);
  ASSERT_TRUE(d.UnicodeMode());
  EXPECT_EQ(d.dg->model()->rowCount(), TfrmInsertSymbol::kUnicodeRows);
  // 0x263A is 9786; 9786 - 32 = 9754 gives row 348 and column 10.
  EXPECT_EQ(d.Label1->text(), "Character code: Unicode 9786");
  EXPECT_EQ(d.dg->currentIndex().row(), (0x263A - 32) / 28);
  EXPECT_EQ(d.dg->currentIndex().column(), (0x263A - 32) % 28);

  struct Case {
    int row, column;
    const char* label;
    bool insert;
  };
  // Row 2339, column 11 is 2339 × 28 + 11 + 32 = 65535, the last 16-bit code; column 12 would be
  // 65536, so the rest of that row holds nothing.
  const Case cases[] = {
      {2339, 11, "Character code: Unicode 65535", true},
      {2339, 12, "(no character)", false},
      {2339, 27, "(no character)", false},
      {0, 0, "Character code: Unicode 32", true},
      // Half of a surrogate pair is no character either.
      {(0xD800 - 32) / 28, (0xD800 - 32) % 28, "(no character)", false},
      {(0xDFFF - 32) / 28, (0xDFFF - 32) % 28, "(no character)", false},
      {(0xE000 - 32) / 28, (0xE000 - 32) % 28, "Character code: Unicode 57344", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    d.dg->setCurrentIndex(d.dg->model()->index(c.row, c.column));
    EXPECT_EQ(d.Label1->text(), QString::fromLatin1(c.label));
    EXPECT_EQ(d.btnOK->isEnabled(), c.insert);
    // CellText takes the code itself, found from the cell by the same row × 28 + column + 32
    // mapping.
    EXPECT_EQ(d.CellText(c.row * 28 + c.column + 32).isEmpty(), !c.insert);
  }

  // Double-clicking a cell without a character inserts nothing; another cell at once.
  d.dg->setCurrentIndex(d.dg->model()->index(2339, 20));
  emit d.dg->doubleClicked(d.dg->currentIndex());
  // The dialog was never shown, so the result check shows the double-click did not accept it.
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_FALSE(d.isVisible());
  d.dg->setCurrentIndex(d.dg->model()->index(1, 1));
  emit d.dg->doubleClicked(d.dg->currentIndex());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  quint16 code = 0;
  QString font;
  int charset = -1;
  d.GetSymbol(code, font, charset);
  // Row 1, column 1 is 28 + 1 + 32 = 61.
  EXPECT_EQ(code, 28 + 1 + 32);
  EXPECT_EQ(charset, 1);
}

// SetOptions either hides the charset list and its label while forcing Unicode mode, or drops the
// "Unicode" entry from the list.
TEST(InsertSymbolDialog, OptionsHideOrDropTheUnicodeEntry) {
  {
    TfrmInsertSymbol d(nullptr, {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    d.SetOptions(true, false);
    EXPECT_TRUE(d.cmbCharset->isHidden());
    EXPECT_TRUE(d.lblCharset->isHidden());
    EXPECT_TRUE(d.UnicodeMode());
    EXPECT_EQ(d.dg->model()->rowCount(), TfrmInsertSymbol::kUnicodeRows);
    // Choosing another font keeps the hidden box on "Unicode".
    d.cmbFont->setCurrentIndex(1);
    // As with the line spacing list, activated is emitted by hand to run the font-change handler.
    emit d.cmbFont->activated(1);
    EXPECT_EQ(d.CurrentFont(), "Liberation Sans");
    EXPECT_TRUE(d.UnicodeMode());
  }
  {
    TfrmInsertSymbol d(nullptr, {QStringLiteral("DejaVu Sans")});
    d.SelectSymbol(0x263A, QStringLiteral("DejaVu Sans"), 1);
    ASSERT_TRUE(d.UnicodeMode());
    d.SetOptions(false, true);
    EXPECT_EQ(d.cmbCharset->findText("Unicode"), -1);
    EXPECT_FALSE(d.UnicodeMode());
    EXPECT_EQ(d.dg->model()->rowCount(), TfrmInsertSymbol::kCharsetRows);
    // The current cell is kept inside the eight rows.
    EXPECT_EQ(d.dg->currentIndex().row(), TfrmInsertSymbol::kCharsetRows - 1);
    EXPECT_TRUE(d.btnOK->isEnabled());
    // Later font changes do not bring the entry back.
    d.SelectSymbol(65, QStringLiteral("DejaVu Sans"), 1);
    EXPECT_EQ(d.cmbCharset->findText("Unicode"), -1);
  }
}

// The magnifier is hidden until the grid has focus, then sits over the current cell grown by 10 px
// on each side.
TEST(InsertSymbolDialog, MagnifierCoversTheCurrentCellAndLetsClicksThrough) {
  TfrmInsertSymbol d(nullptr, {QStringLiteral("DejaVu Sans")});
  d.SelectSymbol(65, QStringLiteral("DejaVu Sans"), 0);
  d.show();
  EXPECT_FALSE(d.Zoom->isVisible());
  d.dg->setFocus();
  QApplication::processEvents();
  // Sending FocusIn directly runs the same handler a real focus change would.
  if (!d.dg->hasFocus()) {  // no focus without an active window on some platforms
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(d.dg, &in);
  }
  EXPECT_TRUE(d.Zoom->isVisible());
  EXPECT_TRUE(d.Zoom->testAttribute(Qt::WA_TransparentForMouseEvents));
  // 65 - 32 = 33 gives row 1 and column 5.
  const QModelIndex at = d.dg->model()->index((65 - 32) / 28, (65 - 32) % 28);
  QRect cell = d.dg->visualRect(at);
  // visualRect is in viewport coordinates, so it is mapped to the dialog's to compare with the
  // magnifier's geometry.
  cell.moveTopLeft(d.dg->viewport()->mapTo(&d, cell.topLeft()));
  EXPECT_EQ(d.Zoom->geometry().topLeft(), cell.adjusted(-10, -10, 10, 10).topLeft());
  EXPECT_EQ(d.Zoom->height(), cell.height() + 20);
  // Width is only a lower bound: the magnifier may be wider than the grown cell.
  EXPECT_GE(d.Zoom->width(), cell.width() + 20);
  EXPECT_EQ(d.Zoom->Text, "A");
  // All 28 columns show at once: the grid never scrolls sideways.
  d.SelectSymbol(32 + 27, QStringLiteral("DejaVu Sans"), 0);
  EXPECT_EQ(d.dg->columnViewportPosition(0), 0);
  EXPECT_LE(d.dg->visualRect(d.dg->model()->index(0, 27)).right(), d.dg->viewport()->width());
  d.SelectSymbol(65, QStringLiteral("DejaVu Sans"), 0);
  // Another cell moves it.
  d.dg->setCurrentIndex(d.dg->model()->index(3, 3));
  cell = d.dg->visualRect(d.dg->model()->index(3, 3));
  cell.moveTopLeft(d.dg->viewport()->mapTo(&d, cell.topLeft()));
  EXPECT_EQ(d.Zoom->geometry().topLeft(), cell.adjusted(-10, -10, 10, 10).topLeft());
  d.hide();
}

}  // namespace
}  // namespace tavolin

namespace tavolin {
namespace {

// Each runner builds its dialog, hands it to the lambda to drive, and writes the result back into
// the caller's variables only when the dialog was accepted.
TEST(TextDialogRunners, LineSpacingAndSymbolComeBackOnlyOnOK) {
  int percent = 150;
  EXPECT_TRUE(RunLineSpaceDialog(nullptr, percent, [](TfrmLineSpace& d) {
    // The starting 150 % opens the dialog on "1.5 lines".
    EXPECT_EQ(d.cbLineSpace->currentIndex(), TfrmLineSpace::lsOneAndHalf);
    d.rvseLineSpace->lineEdit()->setText("2.25");
    d.btnOK->click();
    return d.result() == QDialog::Accepted;
  }));
  // "2.25" came back as 225 %.
  EXPECT_EQ(percent, 225);
  EXPECT_FALSE(RunLineSpaceDialog(nullptr, percent, [](TfrmLineSpace& d) {
    d.cbLineSpace->setCurrentIndex(TfrmLineSpace::lsDouble);
    d.btnCancel->click();
    return d.result() == QDialog::Accepted;
  }));
  // After Cancel the runner returns false and percent keeps 225 even though "Double" was chosen.
  EXPECT_EQ(percent, 225);

  quint16 code = 0;
  QString font;
  int charset = -1;
  EXPECT_TRUE(RunInsertSymbolDialog(nullptr, code, font, charset, [](TfrmInsertSymbol& d) {
    EXPECT_FALSE(d.cmbCharset->isHidden());
    // By default the runner shows the charset list with its "Unicode" entry.
    EXPECT_NE(d.cmbCharset->findText("Unicode"), -1);
    d.SelectSymbol(0x20AC, QStringLiteral("DejaVu Sans"), 1);
    emit d.dg->doubleClicked(d.dg->currentIndex());
    return d.result() == QDialog::Accepted;
  }));
  EXPECT_EQ(code, 0x20AC);
  EXPECT_EQ(charset, 1);
  // A cell without a character never comes back, whatever closed the dialog.
  code = 7;
  // The lambda returns true, yet the current cell has no character, so the runner returns false
  // and leaves code at 7.
  EXPECT_FALSE(RunInsertSymbolDialog(nullptr, code, font, charset, [](TfrmInsertSymbol& d) {
    d.SelectSymbol(0x20AC, QStringLiteral("DejaVu Sans"), 1);
    d.dg->setCurrentIndex(d.dg->model()->index(TfrmInsertSymbol::kUnicodeRows - 1, 27));
    return true;
  }));
  EXPECT_EQ(code, 7);
}

// SymbolTextStyle copies the base style into a Unicode style with the given font and charset,
// marked non-standard and protected from automatic switching, and reuses such a style when an
// equal one exists.
TEST(TextDialogRunners, SymbolsAreTypedInAUnicodeStyleOfTheirFont) {
  TRVStyle sheet;
  // Style 1 is given size 14 so its copies can be told from copies of style 0, which have size 10.
  sheet.TextStyles().Items(1)->Size = 14;
  const int count = sheet.TextStyles().Count();
  struct Case {
    int cur;
    const char* font;
    int charset;
    int expected;  // -1: appended
  };
  // Traced: the first call appends at count; the identical second finds it; the DejaVu Sans call
  // appends at count + 1; base 0 appends at count + 2; base 99 falls back to style 0 and so finds
  // count + 2.
  const Case cases[] = {
      {1, "Symbol", 2, -1},
      {1, "Symbol", 2, count},           // the same again: the style made before
      {1, "DejaVu Sans", 1, -1},         // another font: another style
      {0, "Symbol", 2, -1},              // another base style: another style
      {99, "Symbol", 2, count + 2},      // a style the sheet lacks counts as the first
  };
  int appended = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cur << " " << c.font);
    const int before = sheet.TextStyles().Count();
    const int no = SymbolTextStyle(sheet, c.cur, QString::fromLatin1(c.font), c.charset);
    if (c.expected < 0) {
      EXPECT_EQ(no, before);
      EXPECT_EQ(sheet.TextStyles().Count(), before + 1);
      ++appended;
    } else {
      EXPECT_EQ(no, c.expected);
      EXPECT_EQ(sheet.TextStyles().Count(), before);
    }
    const TFontInfo* s = sheet.TextStyles().At(no);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FontName, QString::fromLatin1(c.font));
    EXPECT_EQ(s->Charset, c.charset);
    EXPECT_TRUE(s->Unicode);
    EXPECT_TRUE(s->Protection & rvprDoNotAutoSwitch);
    EXPECT_FALSE(s->Standard);
    // Size and colour come from the base style, or from style 0 when the base is missing.
    EXPECT_EQ(s->Size, c.cur == 1 ? 14 : 10);
    EXPECT_EQ(s->Color, c.cur == 1 ? sheet.TextStyles().At(1)->Color : sheet.TextStyles().At(0)->Color);
  }
  // Three of the five calls appended a style.
  EXPECT_EQ(appended, 3);
  // The style it was made from is untouched.
  EXPECT_FALSE(sheet.TextStyles().At(1)->Unicode);
  // The base style keeps its own font and non-Unicode flag, so the new style is a separate copy.
  EXPECT_EQ(sheet.TextStyles().At(1)->FontName, "Arial");
}

}  // namespace
}  // namespace tavolin
