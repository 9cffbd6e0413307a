// Caret stops of the editor control follow what the reader sees: a letter
// with its combining accents (or an emoji with its modifier) is one stop and
// goes whole with one Delete or Backspace, and right-to-left text has its
// stops where the drawn text puts them, in the order it is read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVUni.h"
#include "richtext/editing/RVUndo.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr int kUnicode = 2;  // the test sheet's Unicode text style

struct Editor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  int rtlPara = 0;

  Editor() {
    TParaInfo* p = style->ParaStyles().Add();
    p->BiDiMode = rvbdRightToLeft;
    p->Standard = false;
    rtlPara = style->ParaStyles().Count() - 1;
    rt.SetStyle(style.get());
    rt.resize(600, 300);
  }
  void text(const QString& s, int para = 0) {
    rt.Clear();
    rt.AddTextItem(s, kUnicode, para);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVEditRVData* d() const { return rt.RVData(); }
  void key(int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&rt, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(&rt, &release);
  }
  QString itemText(int i) const { return rt.GetItemText(i); }
  // Item offsets the caret visits from Home to End with the Right key.
  std::vector<int> rightStops() {
    key(Qt::Key_Home);
    std::vector<int> out{d()->GetCaretItemOffs()};
    for (int guard = 0; guard < 100 && !d()->IsCaretAtLineEnd(); ++guard) {
      key(Qt::Key_Right);
      out.push_back(d()->GetCaretItemOffs());
    }
    return out;
  }
  // The caret's x at each item offset, placed through the Right key.
  std::vector<int> caretXs() {
    key(Qt::Key_Home);
    std::vector<int> out{d()->CaretX};
    for (int guard = 0; guard < 100 && !d()->IsCaretAtLineEnd(); ++guard) {
      key(Qt::Key_Right);
      out.push_back(d()->CaretX);
    }
    return out;
  }
};

}  // namespace

TEST(RichTextEditClusters, ACharacterWithItsMarksIsOneStopAndGoesWithOneKey) {
  const QString acute = QString::fromUtf16(u"e\u0301");                     // e + combining acute
  const QString twoMarks = QString::fromUtf16(u"a\u0323\u0302");            // a + dot below + circumflex
  const QString thumb = QString::fromUtf16(u"\U0001F44D\U0001F3FD");        // emoji + skin tone: 4 units
  struct Case {
    const char* what;
    QString cluster;
  } cases[] = {{"letter and accent", acute}, {"letter and two marks", twoMarks}, {"emoji with modifier", thumb}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = int(c.cluster.size());
    const QString s = "x" + c.cluster + "y";
    Editor e;
    e.text(s);
    // Stops: before x, before the cluster, after it, after y.
    EXPECT_EQ(e.rightStops(), (std::vector<int>{1, 2, 2 + n, 3 + n}));

    // Delete before the cluster takes it whole.
    e.d()->SetSelectionBounds(0, 2, 0, 2);
    e.key(Qt::Key_Delete);
    EXPECT_EQ(e.itemText(0), QStringLiteral("xy"));
    EXPECT_EQ(e.d()->GetCaretItemOffs(), 2);
    e.rt.Undo();
    EXPECT_EQ(e.itemText(0), s);

    // Backspace after it likewise.
    e.d()->SetSelectionBounds(0, 2 + n, 0, 2 + n);
    e.key(Qt::Key_Backspace);
    EXPECT_EQ(e.itemText(0), QStringLiteral("xy"));
    EXPECT_EQ(e.d()->GetCaretItemOffs(), 2);
    e.rt.Undo();
    EXPECT_EQ(e.itemText(0), s);

    // A click anywhere never puts the caret between the parts.
    const TRVDrawLineInfo* di = e.d()->DrawItems.GetItem(0);
    for (int x = di->Left - 2; x <= di->Left + di->Width + 2; ++x) {
      int offs = -1, no = -1;
      e.d()->FindDrawItemAtPos(x, di->Top + di->Height / 2, false, offs, no);
      ASSERT_TRUE(offs <= 2 || offs >= 2 + n) << "x " << x << " offset " << offs;
    }
  }
}

TEST(RichTextEditClusters, DeleteAtTheEndOfAClusterInLongTextAndBackspaceAtItsStart) {
  Editor e;
  // Many clusters: each Backspace from the end removes exactly one.
  QString s;
  for (int i = 0; i < 20; ++i) s += QString::fromUtf16(u"o\u0308");
  e.text(s);
  e.key(Qt::Key_End);
  for (int i = 19; i >= 0; --i) {
    e.key(Qt::Key_Backspace);
    ASSERT_EQ(e.itemText(0).size(), 2 * i) << i;
  }
  // Plain text still steps one character at a time.
  e.text(QStringLiteral("abc"));
  EXPECT_EQ(e.rightStops(), (std::vector<int>{1, 2, 3, 4}));
  e.d()->SetSelectionBounds(0, 1, 0, 1);
  e.key(Qt::Key_Delete);
  EXPECT_EQ(e.itemText(0), QStringLiteral("bc"));
}

TEST(RichTextEditClusters, RightToLeftStopsRunLeftwardsInReadingOrder) {
  // Arabic, five letters, in a right-to-left paragraph and in a paragraph
  // with no direction of its own: both are drawn from the right.
  const QString arabic = QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627");
  for (const bool rtlPara : {true, false}) {
    SCOPED_TRACE(rtlPara ? "right-to-left paragraph" : "paragraph without direction");
    Editor e;
    e.text(arabic, rtlPara ? e.rtlPara : 0);
    ASSERT_EQ(e.d()->DrawItems.Count(), 1);
    EXPECT_EQ(e.rightStops(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const std::vector<int> xs = e.caretXs();
    ASSERT_EQ(xs.size(), 6u);
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_LT(xs[i], xs[i - 1]) << "stop " << i;
    // The first letter read stands at the right edge, the last at the left.
    const TRVDrawLineInfo* di = e.d()->DrawItems.GetItem(0);
    EXPECT_NEAR(xs.front(), di->Left + di->Width, 2);
    EXPECT_NEAR(xs.back(), di->Left, 2);
    // Delete at the start removes the first letter read (the rightmost).
    e.key(Qt::Key_Home);
    e.key(Qt::Key_Delete);
    EXPECT_EQ(e.itemText(0), arabic.mid(1));
    // A click near the right edge puts the caret before the first letter.
    int offs = -1, no = -1;
    di = e.d()->DrawItems.GetItem(0);
    e.d()->FindDrawItemAtPos(di->Left + di->Width - 1, di->Top + di->Height / 2, false, offs, no);
    EXPECT_EQ(offs, 1);
  }
}

TEST(RichTextEditClusters, MixedDirectionsInOneLineFollowEachRun) {
  // "ab " Arabic(3) " cd": the Latin runs run rightwards, the Arabic run
  // leftwards, all in reading order.
  const QString s = QString::fromUtf16(u"ab \u0645\u0631\u062D cd");
  Editor e;
  e.text(s);
  ASSERT_EQ(e.d()->DrawItems.Count(), 1);
  EXPECT_EQ(e.rightStops(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  const std::vector<int> xs = e.caretXs();
  ASSERT_EQ(xs.size(), 10u);
  // Offsets 1..3 (before a, before b, before the space) rise.
  EXPECT_LT(xs[0], xs[1]);
  EXPECT_LT(xs[1], xs[2]);
  // Inside the Arabic run (between its letters) the caret moves left.
  EXPECT_GT(xs[4], xs[5]);
  // Both inner Arabic stops lie between the Latin runs.
  for (int i : {4, 5}) {
    EXPECT_GT(xs[size_t(i)], xs[2]) << i;
    EXPECT_LT(xs[size_t(i)], xs[8]) << i;
  }
  // " cd" rises again and ends the line.
  EXPECT_LT(xs[7], xs[8]);
  EXPECT_LT(xs[8], xs[9]);

  // The same in a right-to-left paragraph: the Latin runs still read left
  // to right, the Arabic letters right to left.
  e.text(s, e.rtlPara);
  const std::vector<int> rx = e.caretXs();
  ASSERT_EQ(rx.size(), 10u);
  EXPECT_LT(rx[0], rx[1]);
  EXPECT_GT(rx[4], rx[5]);
  EXPECT_LT(rx[8], rx[9]);
}

TEST(RichTextEditClusters, RightToLeftTextSplitOverTwoItemsSharesOneStopAtTheJoin) {
  Editor e;
  e.rt.Clear();
  e.rt.AddTextItem(QString::fromUtf16(u"\u05D0\u05D1"), kUnicode, e.rtlPara);
  e.rt.AddTextItem(QString::fromUtf16(u"\u05D2\u05D3"), kUnicode, -1);  // a second item, same paragraph
  e.rt.show();
  e.rt.Format();
  ASSERT_EQ(e.d()->DrawItems.Count(), 2);
  // Stops: start, between, the join (owned by the first item), between, end.
  e.key(Qt::Key_Home);
  std::vector<std::pair<int, int>> seen{{e.d()->GetCaretItemNo(), e.d()->GetCaretItemOffs()}};
  for (int i = 0; i < 4; ++i) {
    e.key(Qt::Key_Right);
    seen.push_back({e.d()->GetCaretItemNo(), e.d()->GetCaretItemOffs()});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}}));
  EXPECT_TRUE(e.d()->IsCaretAtLineEnd());
}

TEST(RichTextEditCaretJump, AHyperlinkAtTheCaretLooksAsUnderTheMouse) {
  for (const bool suppressed : {false, true}) {
    SCOPED_TRACE(suppressed ? "with rvoNoCaretHighlightJumps" : "highlighted");
    Editor e;
    e.style->TextStyles().Items(3)->HoverColor = clRed;  // style 3 is a hyperlink
    if (suppressed) e.rt.EditorOptions |= rvoNoCaretHighlightJumps;
    e.rt.Clear();
    e.rt.AddTextItem(QStringLiteral("plain "), 0, 0);
    e.rt.AddTextItem(QStringLiteral("LINK"), 3, -1);
    e.rt.AddTextItem(QStringLiteral(" more"), 0, -1);
    e.rt.show();
    e.rt.Format();
    QApplication::processEvents();
    auto redPixels = [&] {
      QImage img(e.rt.viewport()->size(), QImage::Format_RGB32);
      e.rt.viewport()->render(&img);
      int n = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
          const QColor c = img.pixelColor(x, y);
          n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
      return n;
    };
    e.d()->SetSelectionBounds(0, 2, 0, 2);
    EXPECT_EQ(e.d()->CaretJumpID, -1);
    EXPECT_EQ(redPixels(), 0);
    // Into the link with the keyboard.
    for (int i = 0; i < 6; ++i) e.key(Qt::Key_Right);
    ASSERT_EQ(e.d()->GetCaretItemNo(), 1);
    if (suppressed) {
      EXPECT_EQ(e.d()->CaretJumpID, -1);
      EXPECT_EQ(redPixels(), 0);
    } else {
      EXPECT_EQ(e.d()->CaretJumpID, e.d()->GetItem(1)->JumpIndex);
      EXPECT_GT(redPixels(), 5);
    }
    // Out of it again: the highlight goes.
    e.key(Qt::Key_End);
    EXPECT_EQ(e.d()->CaretJumpID, -1);
    EXPECT_EQ(redPixels(), 0);
  }
}

TEST(RichTextEditParagraphSelection, ShiftKeysTakeWholeParagraphsOnceSeveralAreSelected) {
  Editor e;
  e.style->SelectionMode = rvsmParagraph;
  e.rt.Clear();
  for (const char* s : {"first paragraph", "second paragraph", "third paragraph", "fourth paragraph"})
    e.rt.AddTextItem(QString::fromLatin1(s), 0, 0);
  e.rt.show();
  e.rt.Format();
  QApplication::processEvents();
  auto shiftKey = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::ShiftModifier);
    QApplication::sendEvent(&e.rt, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::ShiftModifier);
    QApplication::sendEvent(&e.rt, &release);
  };
  auto bounds = [&] {
    int sn, so, en, eo;
    e.d()->GetSelectionBounds(sn, so, en, eo, true);
    return std::vector<int>{sn, so, en, eo};
  };
  // Inside one paragraph the selection grows by characters.
  e.d()->SetSelectionBounds(1, 4, 1, 4);
  shiftKey(Qt::Key_Right);
  EXPECT_EQ(bounds(), (std::vector<int>{1, 4, 1, 5}));
  // Down into the next paragraph: both are selected whole.
  shiftKey(Qt::Key_Down);
  EXPECT_EQ(bounds(), (std::vector<int>{1, 1, 2, 16}));
  // Right now moves by paragraphs: the fourth joins.
  shiftKey(Qt::Key_Right);
  EXPECT_EQ(bounds(), (std::vector<int>{1, 1, 3, 17}));
  EXPECT_EQ(e.d()->GetCaretItemNo(), 3);
  // Up goes back a paragraph.
  shiftKey(Qt::Key_Up);
  EXPECT_EQ(bounds(), (std::vector<int>{1, 1, 2, 16}));

  // In the default word mode the same keys move by characters and lines.
  e.style->SelectionMode = rvsmWord;
  e.d()->SetSelectionBounds(1, 4, 1, 4);
  shiftKey(Qt::Key_Down);
  shiftKey(Qt::Key_Right);
  const std::vector<int> b = bounds();
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 4);
  EXPECT_EQ(b[2], 2);
  EXPECT_LT(b[3], 16);
}

TEST(RichTextEditAutoSwitchLang, TypingStyleTakesTheKeyboardLanguagesCharset) {
  Editor e;
  e.rt.Clear();
  e.rt.AddTextItem(QStringLiteral("text"), 0, 0);
  e.rt.show();
  e.rt.Format();
  e.d()->SetSelectionBounds(0, 2, 0, 2);
  const int styles = e.style->TextStyles().Count();
  // Off by default.
  e.rt.InputLanguageChanged(QLocale(QLocale::Russian));
  EXPECT_EQ(e.rt.CurTextStyleNo(), 0);
  e.rt.EditorOptions |= rvoAutoSwitchLang;
  struct Case {
    QLocale::Language language;
    int charset;
  } cases[] = {{QLocale::Russian, 204}, {QLocale::Greek, 161}, {QLocale::Polish, 238}, {QLocale::English, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QLocale::languageToString(c.language).toStdString());
    e.rt.InputLanguageChanged(QLocale(c.language));
    const int cur = e.rt.CurTextStyleNo();
    ASSERT_GE(cur, 0);
    ASSERT_LT(cur, e.style->TextStyles().Count());
    const TFontInfo* f = e.style->TextStyles().At(cur);
    EXPECT_EQ(f->Charset, c.charset);
    // Otherwise the same font as the style typed before.
    EXPECT_EQ(f->FontName, e.style->TextStyles().At(0)->FontName);
    EXPECT_EQ(f->Size, e.style->TextStyles().At(0)->Size);
  }
  // New styles were made for languages without one; switching again reuses them.
  const int made = e.style->TextStyles().Count();
  EXPECT_GT(made, styles);
  EXPECT_LE(made, styles + 4);
  for (const Case& c : cases) {
    e.rt.InputLanguageChanged(QLocale(c.language));
    EXPECT_EQ(e.style->TextStyles().At(e.rt.CurTextStyleNo())->Charset, c.charset);
  }
  EXPECT_EQ(e.style->TextStyles().Count(), made);
  // Unicode typing needs no switch.
  e.rt.SetCurTextStyleNo(kUnicode);
  e.rt.InputLanguageChanged(QLocale(QLocale::Russian));
  EXPECT_EQ(e.rt.CurTextStyleNo(), kUnicode);
}
