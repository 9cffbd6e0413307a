// How a table looks when painted: the outermost rules, background pictures
// in each of their placements (for the table and for a cell, over its
// colour), borders taken over by OnDrawBorder, the background behind a
// transparent cell editor, and what printing a cell asks to be drawn behind it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// An 8 x 8 picture: left half red, right half blue.
std::unique_ptr<TRVGraphic> halves() {
  QImage img(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) img.setPixelColor(x, y, x < 4 ? QColor(Qt::red) : QColor(Qt::blue));
  QByteArray png;
  QBuffer b(&png);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return std::make_unique<TRVGraphic>("TPNGObject", png);
}

// A formatted document holding one table, painted into an image.
struct Painted {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TCustomRVFormattedData doc;
  TRVTableItemInfo* t = nullptr;
  QImage img;
  int x0 = 0, y0 = 0;  // the table's corner in the image
  Painted(int rows, int cols) {
    doc.SetRVStyle(style.get());
    doc.AreaWidth = 300;
    doc.Color = clWhite;
    t = new TRVTableItemInfo(rows, cols, &doc);
    t->Color = clNone;
    t->BorderWidth = 0;
    t->CellBorderWidth = 0;
    doc.AppendItem("", t);
  }
  void paint() {
    doc.Format();
    img = QImage(320, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      doc.PaintTo(p, 0, 0, img.rect());
    }
    x0 = doc.DrawItems.GetItem(0)->Left;
    y0 = doc.DrawItems.GetItem(0)->Top;
  }
  QColor at(int x, int y) const { return img.pixelColor(x0 + x, y0 + y); }
  int width() const { return t->GetWidth(); }
  int height() const { return t->GetHeight(); }
};

const QColor kRed(Qt::red), kBlue(Qt::blue), kWhite(Qt::white), kGreen(0, 255, 0), kYellow(Qt::yellow);

}  // namespace

TEST(RVTablePaint, OutermostRulesAreDrawnOnlyWhenAsked) {
  for (const bool outer : {false, true}) {
    SCOPED_TRACE(outer ? "outermost rules" : "inner rules only");
    Painted t(2, 2);
    t.t->BorderHSpacing = t.t->BorderVSpacing = 8;
    t.t->VRuleWidth = 1;
    t.t->VRuleColor = clBlue;
    t.t->HRuleWidth = 1;
    t.t->HRuleColor = clRed;
    t.t->VOutermostRule = t.t->HOutermostRule = outer;
    t.paint();
    const int w = t.width(), h = t.height();
    // Outer rules in the middle of the border spacing.
    const int leftRule = 0 + 4, rightRule = w - 4 - 1, topRule = 4, bottomRule = h - 4 - 1;
    const int midY = t.t->GetCell(0, 0)->Top() + 3;       // inside the first row, away from rules
    const int midX = t.t->GetCell(0, 0)->Left() + 3;      // inside the first column
    EXPECT_EQ(t.at(leftRule, midY), outer ? kBlue : kWhite);
    EXPECT_EQ(t.at(rightRule, midY), outer ? kBlue : kWhite);
    EXPECT_EQ(t.at(midX, topRule), outer ? kRed : kWhite);
    EXPECT_EQ(t.at(midX, bottomRule), outer ? kRed : kWhite);
    // Next to them nothing is drawn.
    EXPECT_EQ(t.at(leftRule + 1, midY), kWhite);
    EXPECT_EQ(t.at(midX, topRule - 1), kWhite);
    // The rules between columns and rows are there either way.
    const int innerX = t.t->Formatting.ColumnLefts[1] - (t.t->CellHSpacing + 1) / 2;
    const int innerY = t.t->Formatting.RowTops[1] - (t.t->CellVSpacing + 1) / 2;
    EXPECT_EQ(t.at(innerX, midY), kBlue);
    EXPECT_EQ(t.at(midX, innerY), kRed);
    // With the horizontal outer rules the vertical ones stop at them.
    EXPECT_EQ(t.at(innerX, 1), outer ? kWhite : kBlue);
  }
}

TEST(RVTablePaint, TableBackgroundPictureFollowsItsStyle) {
  const auto pic = halves();
  struct Case {
    const char* what;
    int style;
    TColor color;
  } cases[] = {{"tiled", rvbsTiled, clNone},
               {"stretched", rvbsStretched, clNone},
               {"centred", rvbsCentered, clYellow},
               {"colour only", rvbsColor, clYellow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Painted t(2, 3);
    t.t->Color = c.color;
    t.t->BackgroundStyle = c.style;
    t.t->SetBackgroundImage(pic.get());
    t.paint();
    const int w = t.width(), h = t.height();
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 16);
    switch (c.style) {
      case rvbsTiled:
        // Every 8 pixels from the table's corner: red then blue, in both directions.
        for (int k : {0, 1, 5, 11}) {
          EXPECT_EQ(t.at(k * 8 + 1, 1), kRed) << k;
          EXPECT_EQ(t.at(k * 8 + 6, 1), kBlue) << k;
          EXPECT_EQ(t.at(k * 8 + 1, 9), kRed) << k;
        }
        break;
      case rvbsStretched:
        // One picture over the whole table: the left half red, the right blue.
        EXPECT_EQ(t.at(w / 4, h / 2), kRed);
        EXPECT_EQ(t.at(10, 3), kRed);
        EXPECT_EQ(t.at(w * 3 / 4, h / 2), kBlue);
        EXPECT_EQ(t.at(w - 10, h - 3), kBlue);
        break;
      case rvbsCentered: {
        const int px = (w - 8) / 2, py = (h - 8) / 2;
        EXPECT_EQ(t.at(px + 1, py + 1), kRed);
        EXPECT_EQ(t.at(px + 6, py + 6), kBlue);
        // Around it the table's colour.
        EXPECT_EQ(t.at(2, 2), kYellow);
        EXPECT_EQ(t.at(w - 3, h - 3), kYellow);
        EXPECT_EQ(t.at(px - 2, py + 1), kYellow);
        break;
      }
      default:
        for (int x : {2, w / 2, w - 3}) EXPECT_EQ(t.at(x, h / 2), kYellow) << x;
        break;
    }
  }
}

TEST(RVTablePaint, CellPictureShowsOverItsColourInEachStyle) {
  const auto pic = halves();
  struct Case {
    const char* what;
    int style;
  } cases[] = {{"tiled", rvbsTiled}, {"stretched", rvbsStretched}, {"centred", rvbsCentered}, {"colour", rvbsColor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Painted t(1, 2);
    t.t->CellPadding = 12;  // a cell well larger than the picture
    TRVTableCellData* cell = t.t->GetCell(0, 1);
    cell->Color = clLime;
    cell->BackgroundStyle = c.style;
    cell->SetBackgroundImage(pic.get());
    t.paint();
    const int l = cell->Left(), tp = cell->Top(), w = cell->Width(), h = cell->Height;
    ASSERT_GT(w, 30);
    ASSERT_GT(h, 20);
    switch (c.style) {
      case rvbsTiled:
        EXPECT_EQ(t.at(l + 1, tp + 1), kRed);
        EXPECT_EQ(t.at(l + 6, tp + 1), kBlue);
        EXPECT_EQ(t.at(l + 17, tp + 9), kRed);
        break;
      case rvbsStretched:
        EXPECT_EQ(t.at(l + w / 4, tp + h / 2), kRed);
        EXPECT_EQ(t.at(l + w * 3 / 4, tp + h / 2), kBlue);
        break;
      case rvbsCentered:
        EXPECT_EQ(t.at(l + (w - 8) / 2 + 1, tp + (h - 8) / 2 + 1), kRed);
        EXPECT_EQ(t.at(l + 1, tp + 1), kGreen);  // the colour around it
        break;
      default:
        EXPECT_EQ(t.at(l + 1, tp + 1), kGreen);
        EXPECT_EQ(t.at(l + w / 2, tp + h / 2), kGreen);
        break;
    }
    // The other cell and the table keep the document's white.
    const TRVTableCellData* plain = t.t->GetCell(0, 0);
    EXPECT_EQ(t.at(plain->Left() + 2, plain->Top() + 2), kWhite);
  }
}

TEST(RVTablePaint, OnDrawBorderTakesOverBorders) {
  struct Call {
    int row, col, width;
  };
  for (const bool takeOver : {false, true}) {
    SCOPED_TRACE(takeOver ? "handler draws" : "handler lets the table draw");
    Painted t(1, 2);
    t.t->BorderWidth = 2;
    t.t->BorderStyle = rvtbColor;
    t.t->BorderColor = clBlack;
    t.t->CellBorderWidth = 1;
    t.t->CellBorderStyle = rvtbColor;
    t.t->CellBorderColor = clBlack;
    std::vector<Call> calls;
    t.t->OnDrawBorder = [&](TRVTableItemInfo* table, QPainter& p, int l, int tp, int r, int b, int width, TColor,
                            TColor color, TColor, int style, bool printing, const TRVBooleanRect* visible, int row,
                            int col, bool& doDefault) {
      EXPECT_EQ(table, t.t);
      EXPECT_EQ(style, rvtbColor);
      EXPECT_EQ(color, clBlack);
      EXPECT_FALSE(printing);
      EXPECT_EQ(visible == nullptr, row < 0);
      calls.push_back({row, col, width});
      if (takeOver) {
        // A green frame instead.
        p.setPen(QColor(0, 255, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(l, tp), QPoint(r - 1, b - 1)));
        doDefault = false;
      }
    };
    t.paint();
    ASSERT_EQ(calls.size(), 3u);  // the table, then both cells
    EXPECT_EQ(calls[0].row, -1);
    EXPECT_EQ(calls[0].width, 2);
    EXPECT_EQ(calls[1].row, 0);
    EXPECT_EQ(calls[1].col, 0);
    EXPECT_EQ(calls[2].col, 1);
    const int h = t.height();
    EXPECT_EQ(t.at(0, h / 2), takeOver ? kGreen : QColor(Qt::black));
    // The table's second border line is only there when it drew itself.
    EXPECT_EQ(t.at(1, h / 2), takeOver ? kWhite : QColor(Qt::black));
  }
}

TEST(RVTablePaint, EditorBackgroundMatchesTheTableBehindTheCell) {
  const auto pic = halves();
  Painted t(2, 2);
  t.t->BackgroundStyle = rvbsTiled;
  t.t->SetBackgroundImage(pic.get());
  t.t->CellPadding = 3;
  t.paint();
  const TRVTableCellData* cell = t.t->GetCell(1, 1);
  const int w = cell->Width() - 6, h = cell->Height - 6;
  QImage ed(w, h, QImage::Format_RGB32);
  ed.fill(Qt::white);
  {
    QPainter p(&ed);
    t.t->DrawEditorBackground(p, *cell, ed.rect());
  }
  // Each pixel behind the editor is the one the table shows there.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(ed.pixelColor(x, y), t.at(cell->Left() + 3 + x, cell->Top() + 3 + cell->ContentVOffset + y))
          << x << "," << y;

  // Without a picture: the table's colour, else its paragraph's background.
  t.t->SetBackgroundImage(nullptr);
  t.t->Color = clYellow;
  ed.fill(Qt::white);
  {
    QPainter p(&ed);
    t.t->DrawEditorBackground(p, *cell, ed.rect());
  }
  EXPECT_EQ(ed.pixelColor(1, 1), kYellow);
  t.t->Color = clNone;
  t.style->ParaStyles().Items(0)->Background.Color = clLime;
  ed.fill(Qt::white);
  {
    QPainter p(&ed);
    t.t->DrawEditorBackground(p, *cell, ed.rect());
  }
  EXPECT_EQ(ed.pixelColor(1, 1), kGreen);
}

TEST(RVTablePaint, PrintedCellColourAndBackground) {
  Painted t(1, 2);
  TRVTableCellData* cell = t.t->GetCell(0, 0);
  // A printed cell's colour: its own, else the paragraph's background, else the document's when asked.
  cell->Color = clRed;
  EXPECT_EQ(t.t->GetPrintCellColor(*cell, true, clWhite), clRed);
  cell->Color = clNone;
  EXPECT_EQ(t.t->GetPrintCellColor(*cell, true, clWhite), clWhite);
  EXPECT_EQ(t.t->GetPrintCellColor(*cell, false, clWhite), clNone);
  t.style->ParaStyles().Items(0)->Background.Color = clYellow;
  EXPECT_EQ(t.t->GetPrintCellColor(*cell, false, clWhite), clYellow);

  struct Case {
    const char* what;
    int kind;
    bool white;
    QColor outside, inCell;
  } cases[] = {
      {"kind 0 draws nothing", 0, false, kWhite, kWhite},
      {"kind 1: the table only", 1, false, kYellow, kYellow},
      {"kind 2: the table and the printed cell", 2, false, kYellow, kRed},
      {"white background when printing asks for it", 2, true, kWhite, kWhite},
  };
  t.t->Color = clYellow;
  cell->Color = clRed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.t->PrintOptions = c.white ? rvtoWhiteBackground : 0;
    t.t->SetPrintingCell(cell, QRect(10, 10, 20, 20));
    QImage img(100, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      t.t->DrawBackgroundForPrinting(p, img.rect(), QRect(0, 0, 100, 60), rvcmColor, c.kind);
    }
    EXPECT_EQ(img.pixelColor(3, 3), c.outside);
    EXPECT_EQ(img.pixelColor(15, 15), c.inCell);
  }
  t.t->SetPrintingCell(nullptr, QRect());
  // Grey-scale printing converts the colours.
  QImage img(100, 60, QImage::Format_RGB32);
  t.t->PrintOptions = 0;
  {
    QPainter p(&img);
    t.t->DrawBackgroundForPrinting(p, img.rect(), QRect(0, 0, 100, 60), rvcmGrayScale, 1);
  }
  const QColor grey = img.pixelColor(3, 3);
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());
}

TEST(RVTablePaint, TransparentCellEditorShowsTheTablePicture) {
  const auto pic = halves();
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  rt.SetStyle(style.get());
  rt.resize(400, 200);
  auto* t = new TRVTableItemInfo(1, 2, rt.RVData());
  t->Color = clNone;
  t->BackgroundStyle = rvbsTiled;
  t->SetBackgroundImage(pic.get());
  t->CellPadding = 2;
  rt.RVData()->AppendItem(QByteArray(), t);
  rt.show();
  rt.Format();
  QApplication::processEvents();
  t->EditCell(0, 1);
  TRVTableInplaceEdit* ed = t->CellEditor();
  ASSERT_NE(ed, nullptr);
  EXPECT_TRUE(ed->Transparent());
  QImage shot(ed->viewport()->size(), QImage::Format_RGB32);
  shot.fill(Qt::white);
  ed->viewport()->render(&shot);
  // Some of the picture's red and blue show through the editor, and no white.
  int red = 0, blue = 0, white = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      red += c == kRed;
      blue += c == kBlue;
      white += c == kWhite;
    }
  EXPECT_GT(red, 10);
  EXPECT_GT(blue, 10);
  EXPECT_EQ(white, 0);

  // A cell with a colour of its own gets an editor of that colour.
  t->CloseEditor(true);
  t->GetCell(0, 0)->Color = clLime;
  t->EditCell(0, 0);
  ASSERT_NE(t->CellEditor(), nullptr);
  EXPECT_FALSE(t->CellEditor()->Transparent());
}
