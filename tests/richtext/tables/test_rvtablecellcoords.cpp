// Places through nested tables in a shown, scrolled control: what lies
// under a point (down into nested cells and the editors open on them), the
// selection's rectangle from the chosen cell, rectangles brought into view
// from inside cells, the drop caret inside a nested cell, the root a cell
// answers, the control actions of controls in cells, and Tab from a control
// inside an open cell.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <set>
#include <tuple>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RichTextData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Twelve lines, a 3x3 table whose cell (1, 1) holds a 2x2 table, and
// twelve lines more, in a control of the given kind small enough to scroll.
template <typename Control>
struct NestedView {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  Control rt;
  TRVTableItemInfo* t = nullptr;
  TRVTableItemInfo* inner = nullptr;
  int tableNo = -1;

  NestedView() {
    rt.SetStyle(style.get());
    rt.resize(520, 180);
    for (int i = 0; i < 12; ++i) rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
    t = new TRVTableItemInfo(3, 3, rt.RVData());
    t->CellPadding = 4;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem(QStringLiteral("r%1c%2").arg(r).arg(c).toLatin1(), 0, 0);
      }
    TRVTableCellData* host = t->GetCell(1, 1);
    inner = new TRVTableItemInfo(2, 2, host);
    inner->CellPadding = 2;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        inner->GetCell(r, c)->Clear();
        inner->GetCell(r, c)->AddTextItem(QStringLiteral("in%1%2").arg(r).arg(c).toLatin1(), 0, 0);
      }
    host->AppendItem(QByteArray(), inner);
    host->AddTextItem("under", 0, 0);
    tableNo = rt.ItemCount();
    rt.RVData()->AppendItem(QByteArray(), t);
    for (int i = 0; i < 12; ++i) rt.AddTextItem(QStringLiteral("after %1").arg(i), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVTableCellData* cell(int r, int c) const { return t->GetCell(r, c); }
  TRVTableCellData* innerCell(int r, int c) const { return inner->GetCell(r, c); }
  // Scrolls the control so that the nested table stands inside the view.
  void scrollToTable() {
    int x = 0, y = 0;
    innerCell(0, 0)->GetOrigin(x, y);
    rt.RVData()->ScrollTo(std::max(0, y - 60), true);
    QApplication::processEvents();
    ASSERT_GT(rt.RVData()->GetVOffs(), 0);
  }
  // The middle of a document's first piece in the control's client area,
  // through the documents' origins.
  QPoint clientPointOf(const TCustomRVFormattedData& d, int drawItemNo = 0) const {
    int ox = 0, oy = 0, rx = 0, ry = 0;
    d.GetOriginEx(ox, oy);
    rt.RVData()->GetOriginEx(rx, ry);
    const TRVDrawLineInfo* di = d.DrawItems.GetItem(drawItemNo);
    return {ox - rx + di->Left + di->Width / 2 - rt.RVData()->GetHOffs(),
            oy - ry + di->Top + di->Height / 2 - rt.RVData()->GetVOffs()};
  }
  // A rectangle of a widget's viewport in the control's viewport.
  QRect inRoot(const TCustomRichText& w, const QRect& r) const {
    return r.translated(w.viewport()->mapTo(rt.viewport(), QPoint(0, 0)));
  }
};

QRect selectionRect(const TCustomRVFormattedData& d) {
  int l = 0, t = 0, r = 0, b = 0;
  d.GetSelectionRect(l, t, r, b);
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// The rectangle of a document's draw item in the control's client area.
template <typename V>
QRect drawItemInRoot(const V& v, const TCustomRVFormattedData& d, int drawItemNo) {
  int ox = 0, oy = 0, rx = 0, ry = 0;
  d.GetOriginEx(ox, oy);
  v.rt.RVData()->GetOriginEx(rx, ry);
  const TRVDrawLineInfo* di = d.DrawItems.GetItem(drawItemNo);
  return QRect(ox - rx + di->Left - v.rt.RVData()->GetHOffs(), oy - ry + di->Top - v.rt.RVData()->GetVOffs(),
               di->Width, di->Height);
}

}  // namespace

// Every cell, nested or not, and the editors open on them answer the
// control's document as the root of the whole tree; what the root's
// control is told of while writing reaches it from inside cells.
TEST(RVTableCellCoords, CellsAndTheirEditorsAnswerTheOutermostDocument) {
  NestedView<TRichTextEdit> v;
  TCustomRVData* root = v.rt.RVData();
  for (TCustomRVData* d : {static_cast<TCustomRVData*>(v.cell(0, 0)), static_cast<TCustomRVData*>(v.cell(1, 1)),
                           static_cast<TCustomRVData*>(v.innerCell(1, 0))}) {
    EXPECT_EQ(d->GetAbsoluteRootData(), root);
    EXPECT_EQ(d->GetRootData(), root);
  }
  EXPECT_EQ(root->GetAbsoluteRootData(), root);

  v.t->EditCell(1, 1);
  QApplication::processEvents();
  TRVTableInplaceEdit* outerEd = v.t->CellEditor();
  ASSERT_NE(outerEd, nullptr);
  v.inner->EditCell(0, 1);
  QApplication::processEvents();
  TRVTableInplaceEdit* innerEd = v.inner->CellEditor();
  ASSERT_NE(innerEd, nullptr);
  // The nested table now lies in the outer editor's document: its cells
  // have that document as their nearest root, the control's as the whole
  // tree's.
  EXPECT_EQ(v.innerCell(1, 0)->GetRootData(), outerEd->RVData());
  EXPECT_EQ(v.innerCell(1, 0)->GetAbsoluteRootData(), root);
  EXPECT_EQ(outerEd->RVData()->GetAbsoluteRootData(), root);
  EXPECT_EQ(innerEd->RVData()->GetAbsoluteRootData(), root);
  v.t->CloseEditor(true);
  QApplication::processEvents();

  // Writing plain text: the control's handler replaces items in cells too.
  QStringList seen;
  v.rt.OnSaveItemToFile = [&](TCustomRichText* sender, const QString&, const TCustomRVData* rvData, int itemNo,
                              TRVSaveFormat, bool, QByteArray& out, bool& doDefault) {
    EXPECT_EQ(sender, &v.rt);
    if (rvData == v.innerCell(1, 0) && itemNo == 0) {
      out = "NESTED";
      doDefault = false;
    } else if (rvData == v.cell(2, 2) && itemNo == 0) {
      out = "CORNER";
      doDefault = false;
    }
    if (rvData != root) seen << QString::fromLatin1(rvData->GetItemTextRaw(itemNo));
  };
  const QByteArray text = v.rt.SaveText(0, false, false, false);
  EXPECT_TRUE(text.contains("NESTED")) << text.toStdString();
  EXPECT_TRUE(text.contains("CORNER")) << text.toStdString();
  EXPECT_FALSE(text.contains("in10")) << text.toStdString();
  EXPECT_FALSE(text.contains("r2c2")) << text.toStdString();
  EXPECT_TRUE(text.contains("in11")) << text.toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("r0c0")));
  v.rt.OnSaveItemToFile = nullptr;  // the list goes before the control
}

// Points of the scrolled control find the position in the deepest document
// under them: outer cells, nested cells, and the editors open on them.
TEST(RVTableCellCoords, ItemAtAPointDescendsIntoNestedCells) {
  NestedView<TRichTextEdit> v;
  v.scrollToTable();
  TRichTextRVData* root = v.rt.RVData();
  struct Case {
    const char* name;
    TCustomRVFormattedData* doc;
  };
  auto check = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const QPoint p = v.clientPointOf(*c.doc);
      ASSERT_TRUE(v.rt.viewport()->rect().contains(p)) << p.x() << "," << p.y();
      TCustomRVFormattedData* data = nullptr;
      int itemNo = -1, offs = 0;
      for (const bool strict : {true, false}) {
        root->GetItemAt(p.x(), p.y(), strict, data, itemNo, offs);
        EXPECT_EQ(data, c.doc);
        EXPECT_EQ(itemNo, c.doc->DrawItems.GetItem(0)->ItemNo);
        // Inside the first piece's text: between its ends.
        EXPECT_GT(offs, 1);
      }
    }
  };
  check({{"outer cell", v.cell(0, 2)}, {"cell holding the nested table", v.cell(1, 1)},
         {"nested cell", v.innerCell(1, 0)}, {"other nested cell", v.innerCell(0, 1)}});
  // Beside the table: the table item itself, at its edge.
  {
    int no = -1, left = 0, top = 0;
    ASSERT_TRUE(root->GetItemPlace(v.t, no, left, top));
    TCustomRVFormattedData* data = nullptr;
    int itemNo = -1, offs = 0;
    root->GetItemAt(left + v.t->GetWidth() + 20 - root->GetHOffs(), top + 5 - root->GetVOffs(), false, data,
                    itemNo, offs);
    EXPECT_EQ(data, root);
    EXPECT_EQ(itemNo, v.tableNo);
    EXPECT_EQ(offs, 1);
  }
  // The cell holding the nested table opened: the nested cells lie in its
  // editor's document now, and their own editors' documents hold their items.
  v.t->EditCell(1, 1);
  QApplication::processEvents();
  TRVTableInplaceEdit* outerEd = v.t->CellEditor();
  ASSERT_NE(outerEd, nullptr);
  check({{"nested cell in the open cell", v.innerCell(1, 1)}, {"outer cell beside", v.cell(2, 0)}});
  v.inner->EditCell(0, 0);
  QApplication::processEvents();
  ASSERT_NE(v.inner->CellEditor(), nullptr);
  check({{"open nested cell", v.inner->CellEditor()->RVData()}, {"nested cell beside", v.innerCell(1, 0)}});
}

// A real click on a nested cell of the scrolled control opens the editors
// down to it and puts the caret under the click; the selection rectangle of
// the control is then the innermost editor's visible area, and a text
// selection there is answered where it is drawn.
TEST(RVTableCellCoords, ClicksAndSelectionRectanglesGoThroughNestedCells) {
  NestedView<TRichTextEdit> v;
  v.scrollToTable();
  const TRVDrawLineInfo* di = v.innerCell(1, 1)->DrawItems.GetItem(0);
  const QPoint start = v.clientPointOf(*v.innerCell(1, 1));
  // Left of the piece's third character boundary's neighbourhood: the
  // start of the piece moved two pixels in.
  const QPoint atStart(start.x() - di->Width / 2 + 1, start.y());
  QTest::mouseClick(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, atStart);
  QApplication::processEvents();
  TRVTableInplaceEdit* outerEd = v.t->CellEditor();
  ASSERT_NE(outerEd, nullptr);
  EXPECT_EQ(std::pair(outerEd->Row(), outerEd->Col()), std::pair(1, 1));
  TRVTableInplaceEdit* innerEd = v.inner->CellEditor();
  ASSERT_NE(innerEd, nullptr);
  EXPECT_EQ(std::pair(innerEd->Row(), innerEd->Col()), std::pair(1, 1));
  EXPECT_EQ(innerEd->RVData()->GetCaretItemNo(), 0);
  EXPECT_EQ(innerEd->RVData()->GetCaretItemOffs(), 1);

  // No selection: the visible area of the document holding the caret.
  const QRect innerArea = v.inRoot(*innerEd, innerEd->viewport()->rect()) & v.rt.viewport()->rect();
  EXPECT_EQ(v.rt.GetSelectionRect(), innerArea);
  // A word selected there: its piece where the inner editor draws it.
  innerEd->SetSelectionBounds(0, 1, 0, 5);
  const TRVDrawLineInfo* shown = innerEd->RVData()->DrawItems.GetItem(0);
  const QRect expected = v.inRoot(*innerEd, QRect(shown->Left - innerEd->RVData()->GetHOffs(),
                                                  shown->Top - innerEd->RVData()->GetVOffs(), shown->Width,
                                                  shown->Height));
  EXPECT_EQ(v.rt.GetSelectionRect(), expected);
  EXPECT_EQ(selectionRect(*v.rt.RVData()), expected);
  // Scrolling the control moves it along.
  v.rt.RVData()->ScrollTo(v.rt.RVData()->GetVOffs() - 10, true);
  QApplication::processEvents();
  const QRect moved = v.rt.GetSelectionRect();
  EXPECT_EQ(moved.size(), expected.size());
  EXPECT_EQ(moved.topLeft(), expected.topLeft() + QPoint(0, 10));
  EXPECT_EQ(v.rt.GetSelectionScreenRect(), QRect(v.rt.viewport()->mapToGlobal(moved.topLeft()), moved.size()));
}

// A press on the selection released without a drag lands where the button
// went up: over a nested cell, the editors open down to it with the caret
// there, and the selection around the table is gone.
TEST(RVTableCellCoords, AClickOnTheSelectionLandsInTheNestedCellUnderTheRelease) {
  NestedView<TRichTextEdit> v;
  v.scrollToTable();
  TRVEditRVData* d = v.rt.RVData();
  d->SetSelectionBounds(v.tableNo - 1, 1, v.tableNo + 1, d->GetOffsAfterItem(v.tableNo + 1));
  ASSERT_TRUE(d->SelectionExists());
  const int pressDraw = v.rt.GetItem(v.tableNo - 1)->DrawItemNo;
  const QPoint press = v.clientPointOf(*d, pressDraw);
  ASSERT_TRUE(v.rt.viewport()->rect().contains(press));
  const TRVDrawLineInfo* di = v.innerCell(1, 0)->DrawItems.GetItem(0);
  const QPoint release = v.clientPointOf(*v.innerCell(1, 0)) - QPoint(di->Width / 2 - 1, 0);
  QTest::mousePress(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, press);
  ASSERT_TRUE(d->DragPending);
  QTest::mouseRelease(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, release);
  QApplication::processEvents();
  ASSERT_NE(v.t->CellEditor(), nullptr);
  EXPECT_EQ(std::pair(v.t->CellEditor()->Row(), v.t->CellEditor()->Col()), std::pair(1, 1));
  TRVTableInplaceEdit* innerEd = v.inner->CellEditor();
  ASSERT_NE(innerEd, nullptr);
  EXPECT_EQ(std::pair(innerEd->Row(), innerEd->Col()), std::pair(1, 0));
  EXPECT_EQ(innerEd->RVData()->GetCaretItemNo(), 0);
  EXPECT_EQ(innerEd->RVData()->GetCaretItemOffs(), 1);
  EXPECT_FALSE(innerEd->RVData()->SelectionExists());
  int sNo, sOffs, eNo, eOffs;
  d->GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
  EXPECT_EQ(std::pair(sNo, sOffs), std::pair(eNo, eOffs));
}

// In a viewer, cells hold the caret and the selection themselves (no
// editors): the control answers the chosen cell's selection, outer or
// nested, at its place in the scrolled view.
TEST(RVTableCellCoords, AViewersSelectionRectangleComesFromTheChosenCell) {
  NestedView<TRichText> v;
  v.scrollToTable();
  struct Case {
    const char* name;
    TRVTableItemInfo* table;
    int row, col;
  };
  for (const Case& c : {Case{"outer", v.t, 2, 1}, Case{"nested", v.inner, 0, 1}}) {
    SCOPED_TRACE(c.name);
    c.table->ChooseCell(c.row, c.col);
    // A nested cell is chosen through the cell that holds its table.
    if (c.table == v.inner) v.t->ChooseCell(1, 1);
    TRVTableCellData* cell = c.table->GetCell(c.row, c.col);
    ASSERT_EQ(v.rt.RVData()->ChosenRVData, c.table == v.inner ? v.cell(1, 1) : cell);
    cell->SetSelectionBounds(0, 1, 0, 4);
    EXPECT_EQ(v.rt.GetSelectionRect(), drawItemInRoot(v, *cell, 0));
    // Without a selection: the cell's area.
    cell->SetSelectionBounds(0, 1, 0, 1);
    int ox = 0, oy = 0, rx = 0, ry = 0;
    cell->GetOriginEx(ox, oy);
    v.rt.RVData()->GetOriginEx(rx, ry);
    const QRect area(ox - rx - v.rt.RVData()->GetHOffs(), oy - ry - v.rt.RVData()->GetVOffs(), cell->GetAreaWidth(),
                     cell->DocumentHeight);
    EXPECT_EQ(v.rt.GetSelectionRect(), area & v.rt.viewport()->rect());
  }
}

// A rectangle shown from inside a cell scrolls the control (a cell does not
// scroll), for outer and nested cells, whichever way it must go.
TEST(RVTableCellCoords, ShowingARectangleInACellScrollsTheControl) {
  NestedView<TRichText> v;
  TRichTextRVData* root = v.rt.RVData();
  struct Case {
    const char* name;
    TCustomRVFormattedData* doc;
    int startAt;  // where the control stands first
  };
  const int bottom = root->DocumentHeight;
  for (const Case& c : {Case{"outer cell from the top", v.cell(2, 2), 0},
                        Case{"nested cell from the top", v.innerCell(1, 1), 0},
                        Case{"nested cell from the end", v.innerCell(0, 0), bottom},
                        Case{"outer cell from the end", v.cell(0, 0), bottom}}) {
    SCOPED_TRACE(c.name);
    root->ScrollTo(c.startAt, true);
    QApplication::processEvents();
    const QRect before = drawItemInRoot(v, *c.doc, 0);
    ASSERT_FALSE(v.rt.viewport()->rect().contains(before));
    const TRVDrawLineInfo* di = c.doc->DrawItems.GetItem(0);
    c.doc->ShowRectangle(di->Left, di->Top, di->Width, di->Height);
    QApplication::processEvents();
    EXPECT_TRUE(QRect(0, 0, root->GetAreaWidth(), root->GetAreaHeight()).contains(drawItemInRoot(v, *c.doc, 0)))
        << root->GetVOffs();
  }
  // Searching text in a viewer selects it in its cell and shows it.
  root->ScrollTo(0, true);
  v.innerCell(1, 0)->SelectInItem(0, 1, 3, false);
  QApplication::processEvents();
  EXPECT_TRUE(QRect(0, 0, root->GetAreaWidth(), root->GetAreaHeight())
                  .contains(drawItemInRoot(v, *v.innerCell(1, 0), 0)));
}

namespace {

// A viewer whose document notes the parts of the view it has repainted.
class NotingData : public TRichTextRVData {
 public:
  using TRichTextRVData::TRichTextRVData;
  void InvalidateRect(int left, int top, int width, int height) override {
    Rects.push_back(QRect(left, top, width, height));
    TRichTextRVData::InvalidateRect(left, top, width, height);
  }
  void Invalidate() override {
    ++Whole;
    TRichTextRVData::Invalidate();
  }
  std::vector<QRect> Rects;
  int Whole = 0;
};

class NotingView : public TCustomRichText {
 public:
  NotingView() : TCustomRichText(nullptr, [](TCustomRichText* rt) { return std::make_unique<NotingData>(rt); }) {}
  NotingData* Data() { return static_cast<NotingData*>(RVData()); }
};

}  // namespace

// The mouse over a hyperlink in a nested cell of the scrolled viewer: the
// link is hovered and repainted where it is drawn, not the whole view.
TEST(RVTableCellCoords, AHoveredLinkInANestedCellIsRepaintedWhereItIs) {
  NestedView<NotingView> v;
  v.style->TextStyles().Items(3)->HoverColor = 0x00FF00;
  TRVTableCellData* cell = v.innerCell(1, 0);
  cell->Clear();
  cell->AddTextItem("go there", 3, 0);
  for (TRVTableCellData* c : {cell, v.cell(1, 1)}) c->FormattedWidth = c->MinWidthCache = -1;
  v.inner->Changed();
  v.t->Changed();
  v.rt.Format();
  QApplication::processEvents();
  v.scrollToTable();
  std::vector<int> moves;
  v.rt.OnRVMouseMove = [&](TCustomRichText*, int id) { moves.push_back(id); };
  NotingData* d = v.rt.Data();
  const QRect link = drawItemInRoot(v, *cell, 0);
  ASSERT_TRUE(v.rt.viewport()->rect().contains(link))
      << link.x() << "," << link.y() << " " << link.width() << "x" << link.height();
  QTest::mouseMove(v.rt.viewport(), v.rt.viewport()->rect().bottomRight() - QPoint(2, 2));
  QApplication::processEvents();
  moves.clear();
  d->Rects.clear();
  d->Whole = 0;
  QTest::mouseMove(v.rt.viewport(), link.center());
  QApplication::processEvents();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_GE(moves[0], 0);
  EXPECT_EQ(d->Whole, 0);
  ASSERT_FALSE(d->Rects.empty());
  QRect painted;
  for (const QRect& r : d->Rects) painted |= r;
  EXPECT_TRUE(painted.contains(link)) << painted.x() << "," << painted.y() << " " << painted.width() << "x"
                                      << painted.height();
  EXPECT_LT(painted.width() * painted.height(), link.width() * link.height() * 4);
  v.rt.OnRVMouseMove = nullptr;  // the list goes before the control
}

// Something dragged over the scrolled editor shows the drop caret inside
// the nested cell under the point, drawn at that cell's place.
TEST(RVTableCellCoords, TheDropCaretStandsInNestedCells) {
  NestedView<TRichTextEdit> v;
  v.scrollToTable();
  QMimeData mime;
  mime.setText(QStringLiteral("dropped"));
  TRVEditRVData* root = v.rt.RVData();
  for (TCustomRVFormattedData* target : {static_cast<TCustomRVFormattedData*>(v.innerCell(1, 0)),
                                         static_cast<TCustomRVFormattedData*>(v.cell(0, 1))}) {
    const QPoint p = v.clientPointOf(*target);
    ASSERT_TRUE(v.rt.DropTargetEnter(&mime, p.x(), p.y()));
    const TRVDragDropCaretInfo* caret = root->GetDragDropCaretInfo();
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->RVData, target);
    EXPECT_EQ(caret->ItemNo, 0);
    EXPECT_GT(caret->ItemOffs, 1);
    // Drawn where that position is: in the cell, under the point's row.
    QImage image(v.rt.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      root->DrawDragDropCaret(painter);
    }
    int ox = 0, oy = 0, rx = 0, ry = 0;
    target->GetOriginEx(ox, oy);
    root->GetOriginEx(rx, ry);
    const int x = ox - rx + caret->X - root->GetHOffs();
    const int top = oy - ry + caret->Y - root->GetVOffs();
    int dark = 0, darkElsewhere = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int xx = 0; xx < image.width(); ++xx)
        if (qGray(image.pixel(xx, y)) < 128) {
          const bool onBar = (xx == x || xx == x + 1) && y >= top && y <= top + caret->Height;
          (onBar ? dark : darkElsewhere)++;
        }
    EXPECT_GT(dark, caret->Height / 2);
    EXPECT_EQ(darkElsewhere, 0);
    v.rt.DropTargetLeave();
  }
}

// Controls in cells tell the control holding the table about themselves
// with the table's item number, also through an open cell editor and from
// a nested table; controls that go with a deleted row or table are
// announced from the undo history with -1 when it lets them go.
TEST(RVTableCellCoords, ControlActionsFromCellsReachTheRootWithTheTablesNumber) {
  struct Heard {
    TCustomRichText* sender;
    TRVControlAction action;
    int itemNo;
    QObject* control;
    bool operator==(const Heard&) const = default;
  };
  std::vector<Heard> heard;  // outlives the control and its cell editors
  NestedView<TRichTextEdit> v;
  v.rt.SetRVFOptions(v.rt.RVFOptions() | rvfoSaveControlsBody);
  auto addControl = [](TRVTableItemInfo* table, int row, int col, QWidget* w) {
    TRVTableCellData* cell = table->GetCell(row, col);
    auto* item = new TRVControlItemInfo(cell, w, 0);
    item->ParaNo = -1;
    cell->AppendItem(QByteArray("ctl"), item);
    cell->FormattedWidth = -1;
    cell->MinWidthCache = -1;
    table->Changed();
  };
  QPointer<QLineEdit> outerEdit = new QLineEdit(QStringLiteral("outer"));
  QPointer<QLineEdit> nestedEdit = new QLineEdit(QStringLiteral("nested"));
  addControl(v.t, 2, 0, outerEdit);
  addControl(v.inner, 0, 0, nestedEdit);
  v.rt.Format();
  QApplication::processEvents();

  v.rt.OnControlAction = [&](TCustomRichText* s, TRVControlAction a, int itemNo, TCustomRVItemInfo* item) {
    auto* c = dynamic_cast<TRVControlItemInfo*>(item);
    heard.push_back({s, a, itemNo, c ? c->Control() : nullptr});
  };
  auto heardOf = [&](QObject* control) {
    std::vector<std::pair<TRVControlAction, int>> out;
    for (const Heard& h : heard) {
      EXPECT_EQ(h.sender, &v.rt);
      if (h.control == control) out.emplace_back(h.action, h.itemNo);
    }
    return out;
  };
  using Seq = std::vector<std::pair<TRVControlAction, int>>;
  const Seq saved{{rvcaBeforeRVFSave, v.tableNo}, {rvcaAfterRVFSave, v.tableNo}};

  QByteArray rvf;
  ASSERT_TRUE(v.rt.SaveRVF(rvf, false));
  EXPECT_EQ(heardOf(outerEdit.data()), saved);
  EXPECT_EQ(heardOf(nestedEdit.data()), saved);

  // With the editors open on both cells the actions come the same way.
  heard.clear();
  v.t->EditCell(1, 1);
  QApplication::processEvents();
  v.inner->EditCell(0, 0);
  QApplication::processEvents();
  ASSERT_NE(v.inner->CellEditor(), nullptr);
  ASSERT_TRUE(v.rt.SaveRVF(rvf, false));
  EXPECT_EQ(heardOf(nestedEdit.data()), saved);
  v.t->CloseEditor(true);
  QApplication::processEvents();

  // A deleted row parks its cells in the undo history; clearing that lets
  // the control go, announced once with -1.
  heard.clear();
  ASSERT_TRUE(v.t->DeleteRows(2, 1, false));
  QApplication::processEvents();
  EXPECT_TRUE(outerEdit);
  EXPECT_TRUE(heardOf(outerEdit.data()).empty());
  QObject* const outerObject = outerEdit.data();
  v.rt.ClearUndo();
  EXPECT_FALSE(outerEdit);
  EXPECT_EQ(heardOf(outerObject), (Seq{{rvcaDestroyInUndoList, -1}}));

  // The whole table deleted and brought back, then deleted for good.
  heard.clear();
  TRVEditRVData* d = v.rt.RVData();
  const auto selectTable = [&] {
    v.t->CloseEditor(true);  // else the editor's own selection is the one deleted
    d->SetSelectionBounds(v.tableNo - 1, d->GetOffsAfterItem(v.tableNo - 1) - 1, v.tableNo + 1, 1);
  };
  selectTable();
  v.rt.DeleteSelection();
  ASSERT_NE(v.rt.GetItem(v.tableNo), v.t);
  EXPECT_EQ(heardOf(nestedEdit.data()), (Seq{{rvcaMoveToUndoList, v.tableNo}}));
  heard.clear();
  v.rt.Undo();
  ASSERT_EQ(v.rt.GetItem(v.tableNo), v.t);
  EXPECT_EQ(heardOf(nestedEdit.data()), (Seq{{rvcaMoveFromUndoList, v.tableNo}}));
  selectTable();
  v.rt.DeleteSelection();
  heard.clear();
  QObject* const nestedObject = nestedEdit.data();
  v.rt.ClearUndo();
  EXPECT_FALSE(nestedEdit);
  EXPECT_EQ(heardOf(nestedObject), (Seq{{rvcaDestroyInUndoList, -1}}));
  v.rt.OnControlAction = nullptr;  // the list goes before the control
}

// Items made and deleted in open cell editors, nested ones too, are told
// to the outermost control's handler, once each, with that control as the
// sender.
TEST(RVTableCellCoords, ItemActionsInOpenCellsReachTheOutermostHandlerOnce) {
  std::vector<std::tuple<TCustomRichText*, TRVItemAction, TCustomRVItemInfo*>> heard;
  NestedView<TRichTextEdit> v;
  v.rt.OnItemAction = [&](TCustomRichText* s, TRVItemAction a, TCustomRVItemInfo* item, QByteArray&,
                          TCustomRVData*) { heard.emplace_back(s, a, item); };
  v.t->EditCell(1, 1);
  QApplication::processEvents();
  v.inner->EditCell(1, 0);
  QApplication::processEvents();
  for (TRVTableInplaceEdit* ed : {v.inner->CellEditor(), v.t->CellEditor()}) {
    ASSERT_NE(ed, nullptr);
    const bool outer = ed == v.t->CellEditor();
    SCOPED_TRACE(outer ? "outer cell" : "nested cell");
    // Editing commands of an editor go to the editor open inside it.
    if (outer) v.inner->CloseEditor(true);
    heard.clear();
    TRVEditRVData* d = ed->RVData();
    const int last = d->ItemCount() - 1;
    d->SetSelectionBounds(last, d->GetOffsAfterItem(last), last, d->GetOffsAfterItem(last));
    ed->InsertText("\nmore\nand more", false);
    ASSERT_EQ(d->ItemCount(), last + 3);
    d->SetSelectionBounds(last, d->GetOffsAfterItem(last), last + 2, d->GetOffsAfterItem(last + 2));
    ed->DeleteSelection();
    ASSERT_EQ(d->ItemCount(), last + 1);
    int inserted = 0, toUndo = 0;
    std::set<std::pair<int, TCustomRVItemInfo*>> once;
    for (const auto& [sender, action, item] : heard) {
      EXPECT_EQ(sender, &v.rt);
      EXPECT_TRUE(once.insert({int(action), item}).second) << int(action);
      inserted += action == rviaInserted;
      toUndo += action == rviaMovingToUndoList;
    }
    EXPECT_GE(inserted, 2);
    EXPECT_GE(toUndo, 2);
  }
  v.rt.OnItemAction = nullptr;  // the list goes before the control
}

// Tab in a control of the open cell goes to the cell's next control, and
// from its last one on to the next cell; the document holding the table
// finds the focused control inside the cell's editor.
TEST(RVTableCellCoords, TabFromAControlInAnOpenCellGoesOnThroughTheTable) {
  QWidget window;
  QLineEdit outside(&window);
  auto style = MakeStyleSheet();
  auto* rt = new TRichTextEdit(&window);
  rt->SetStyle(style.get());
  rt->resize(420, 200);
  rt->move(0, 40);
  rt->AddTextItem(QStringLiteral("text"), 0, 0);
  auto* t = new TRVTableItemInfo(2, 2, rt->RVData());
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      t->GetCell(r, c)->Clear();
      t->GetCell(r, c)->AddTextItem(QStringLiteral("cell%1%2").arg(r).arg(c).toLatin1(), 0, 0);
    }
  auto* first = new QLineEdit;
  auto* second = new QLineEdit;
  for (QLineEdit* w : {first, second}) {
    auto* item = new TRVControlItemInfo(t->GetCell(0, 0), w, 0);
    item->ParaNo = -1;
    t->GetCell(0, 0)->AppendItem(QByteArray("ctl"), item);
  }
  rt->RVData()->AppendItem(QByteArray(), t);
  window.resize(440, 260);
  window.show();
  rt->Format();
  QApplication::processEvents();
  window.activateWindow();

  t->EditCell(0, 0);
  QApplication::processEvents();
  TRVTableInplaceEdit* ed = t->CellEditor();
  ASSERT_NE(ed, nullptr);
  ASSERT_EQ(first->parentWidget(), ed->viewport());
  first->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), first);
  QTest::keyClick(first, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), second);
  EXPECT_EQ(t->CellEditor(), ed);
  // The document holding the table finds the control's item in the editor.
  int itemNo = -1;
  EXPECT_EQ(rt->RVData()->FocusedData(itemNo), ed->RVData());
  EXPECT_EQ(itemNo, 2);
  // Shift+Tab back to the first control.
  QTest::keyClick(second, Qt::Key_Backtab);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), first);
  EXPECT_EQ(rt->RVData()->FocusedData(itemNo), ed->RVData());
  EXPECT_EQ(itemNo, 1);
  // From the last control: editing goes on to the next cell, caret at its start.
  second->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(second, Qt::Key_Tab);
  QApplication::processEvents();
  QApplication::processEvents();
  ASSERT_NE(t->CellEditor(), nullptr);
  EXPECT_EQ(std::pair(t->CellEditor()->Row(), t->CellEditor()->Col()), std::pair(0, 1));
  EXPECT_EQ(t->CellEditor()->RVData()->GetCaretItemNo(), 0);
  EXPECT_EQ(t->CellEditor()->RVData()->GetCaretItemOffs(), 1);
  EXPECT_TRUE(t->CellEditor()->hasFocus() || QApplication::focusWidget() == t->CellEditor());
}

namespace {

// The rectangle of whole cells in the control's client area, from the
// cells' content origins: the top left one's to the bottom right one's.
template <typename V>
QRect cellsInRoot(const V& v, const TRVTableItemInfo& table, int r1, int c1, int r2, int c2) {
  auto cellRect = [&](int r, int c) {
    const TRVTableCellData* cell = table.GetCell(r, c);
    int ox = 0, oy = 0, rx = 0, ry = 0;
    cell->GetOriginEx(ox, oy);
    v.rt.RVData()->GetOriginEx(rx, ry);
    return QRect(ox - rx - table.CellPadding - v.rt.RVData()->GetHOffs(),
                 oy - ry - table.CellPadding - cell->ContentVOffset - v.rt.RVData()->GetVOffs(), cell->Width(),
                 cell->Height);
  };
  return cellRect(r1, c1) | cellRect(r2, c2);
}

template <typename Control>
void checkSelectedCellsRect() {
  struct Case {
    const char* name;
    bool nested;
    int r1, c1, r2, c2;  // dragged from the first cell to the second
  };
  const Case cases[] = {
      {"outer, down and right", false, 0, 0, 1, 1},
      {"outer, up and left", false, 2, 2, 1, 0},
      {"nested, one row", true, 1, 0, 1, 1},
      {"nested, up the column", true, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NestedView<Control> v;
    v.scrollToTable();
    TRVTableItemInfo* table = c.nested ? v.inner : v.t;
    const QPoint from = v.clientPointOf(*table->GetCell(c.r1, c.c1));
    const QPoint to = v.clientPointOf(*table->GetCell(c.r2, c.c2));
    // The control that took the press keeps the mouse until the release.
    QTest::mousePress(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(v.rt.viewport(), (from + to) / 2);
    QTest::mouseMove(v.rt.viewport(), to);
    QTest::mouseRelease(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
    ASSERT_TRUE(table->PartiallySelected());
    const int rTop = std::min(c.r1, c.r2), rBottom = std::max(c.r1, c.r2);
    const int cLeft = std::min(c.c1, c.c2), cRight = std::max(c.c1, c.c2);
    const QRect expected = cellsInRoot(v, *table, rTop, cLeft, rBottom, cRight);
    EXPECT_EQ(v.rt.GetSelectionRect(), expected & v.rt.viewport()->rect());
    // Scrolled, the rectangle moves along.
    const int before = v.rt.RVData()->GetVOffs();
    v.rt.RVData()->ScrollTo(before + 10, true);
    QApplication::processEvents();
    const int moved = v.rt.RVData()->GetVOffs() - before;
    ASSERT_GT(moved, 0);
    EXPECT_EQ(v.rt.GetSelectionRect(), expected.translated(0, -moved) & v.rt.viewport()->rect());
  }
}

}  // namespace

// With whole cells selected, outer or nested, by dragging across them in
// the scrolled control, the selection's rectangle is theirs.
TEST(RVTableCellCoords, TheSelectionRectangleOfSelectedCellsIsTheirs) {
  {
    SCOPED_TRACE("viewer");
    checkSelectedCellsRect<TRichText>();
  }
  {
    SCOPED_TRACE("editor");
    checkSelectedCellsRect<TRichTextEdit>();
  }
}

// A table deleted or cleared away while its cells are open in editors (the
// outer one, or the outer one and a nested one): every item of every cell
// is reported going, once, to the control holding the table, as when no
// cell is open.
TEST(RVTableCellCoords, ItemsOfOpenCellsAreReportedGoingWithTheirTable) {
  struct Case {
    const char* name;
    int openDepth;  // 0 none, 1 the outer cell, 2 also the nested cell
    bool clear;     // the whole document cleared, else the table deleted
  };
  const Case cases[] = {
      {"nothing open, deleted", 0, false}, {"outer open, deleted", 1, false}, {"nested open, deleted", 2, false},
      {"nothing open, cleared", 0, true},  {"outer open, cleared", 1, true},  {"nested open, cleared", 2, true},
  };
  QStringList cellTexts;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) cellTexts << QStringLiteral("r%1c%2").arg(r).arg(c);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) cellTexts << QStringLiteral("in%1%2").arg(r).arg(c);
  cellTexts << QStringLiteral("under");
  cellTexts.sort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NestedView<TRichTextEdit> v;
    QStringList gone;
    int tables = 0;
    std::vector<TCustomRichText*> senders;
    v.rt.OnItemAction = [&](TCustomRichText* s, TRVItemAction a, TCustomRVItemInfo* item, QByteArray& text,
                            TCustomRVData*) {
      if (a != rviaDestroying) return;
      senders.push_back(s);
      if (item->StyleNo == rvsTable) ++tables;
      // (An empty item a cell editor held meanwhile is no content.)
      else if (!text.isEmpty() && !text.startsWith("line ") && !text.startsWith("after "))
        gone << QString::fromLatin1(text);
    };
    if (c.openDepth >= 1) v.t->EditCell(1, 1);
    if (c.openDepth >= 2) v.inner->EditCell(1, 0);
    QApplication::processEvents();
    ASSERT_EQ(v.t->CellEditor() != nullptr, c.openDepth >= 1);
    if (c.clear) {
      v.rt.Clear();
    } else {
      v.rt.RVData()->DeleteItems(v.tableNo, 1);
      v.rt.Format();
    }
    QApplication::processEvents();
    gone.sort();
    EXPECT_EQ(gone.join(QLatin1Char(',')).toStdString(), cellTexts.join(QLatin1Char(',')).toStdString());
    EXPECT_EQ(tables, 2);
    for (TCustomRichText* s : senders) EXPECT_EQ(s, &v.rt);
    v.rt.OnItemAction = nullptr;
  }
}

// A drag of the selection that drops nothing: when the button went up
// before the drag could begin, the caret lands where it went up (in the
// nested cell there, which opens); a drag that began and was dropped
// nowhere leaves the selection as it was.
TEST(RVTableCellCoords, ADragThatDropsNothingLandsOnlyWhenReleasedBeforeItBegan) {
  struct Case {
    const char* name;
    bool releasedFirst;
  };
  for (const Case& c : {Case{"released before the drag began", true}, Case{"dropped nowhere", false}}) {
    SCOPED_TRACE(c.name);
    NestedView<TRichTextEdit> v;
    v.scrollToTable();
    TRVEditRVData* d = v.rt.RVData();
    d->SetSelectionBounds(v.tableNo - 1, 1, v.tableNo + 1, d->GetOffsAfterItem(v.tableNo + 1));
    const QPoint press = v.clientPointOf(*d, v.rt.GetItem(v.tableNo - 1)->DrawItemNo);
    const TRVDrawLineInfo* di = v.innerCell(1, 0)->DrawItems.GetItem(0);
    const QPoint release = v.clientPointOf(*v.innerCell(1, 0)) - QPoint(di->Width / 2 - 1, 0);
    int loops = 0;
    TCustomRichText::DragOverride = [&](TCustomRichText*, QMimeData*, Qt::DropActions, QPointer<QObject>& target,
                                        QPoint& globalPos) {
      ++loops;
      target = nullptr;
      globalPos = v.rt.viewport()->mapToGlobal(release);
      return Qt::IgnoreAction;
    };
    std::vector<QPoint> ends;
    v.rt.OnEndDrag = [&](TCustomRichText*, QObject* target, int x, int y) {
      EXPECT_EQ(target, nullptr);
      ends.emplace_back(x, y);
    };
    QTest::mousePress(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_TRUE(d->DragPending);
    QTest::mouseMove(v.rt.viewport(), press + QPoint(QApplication::startDragDistance() + 6, 0));
    if (c.releasedFirst) {
      QTest::mouseRelease(v.rt.viewport(), Qt::LeftButton, Qt::NoModifier, release);
      QApplication::processEvents();
    } else {
      QApplication::processEvents();
      // The drag loop took the release; the test's mouse is let go elsewhere.
      QWidget elsewhere;
      QTest::mouseRelease(&elsewhere, Qt::LeftButton);
    }
    TCustomRichText::DragOverride = nullptr;
    v.rt.OnEndDrag = nullptr;
    EXPECT_EQ(loops, c.releasedFirst ? 0 : 1);
    EXPECT_EQ(ends, std::vector<QPoint>{release});
    EXPECT_FALSE(d->DragPending);
    EXPECT_FALSE(d->IsDragging());
    if (c.releasedFirst) {
      TRVTableInplaceEdit* innerEd = v.inner->CellEditor();
      ASSERT_NE(innerEd, nullptr);
      EXPECT_EQ(std::pair(innerEd->Row(), innerEd->Col()), std::pair(1, 0));
      EXPECT_EQ(innerEd->RVData()->GetCaretItemNo(), 0);
      EXPECT_EQ(innerEd->RVData()->GetCaretItemOffs(), 1);
      EXPECT_FALSE(innerEd->RVData()->SelectionExists());
      int sNo, sOffs, eNo, eOffs;
      d->GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
      EXPECT_EQ(std::pair(sNo, sOffs), std::pair(eNo, eOffs));
    } else {
      EXPECT_EQ(v.t->CellEditor(), nullptr);
      int sNo, sOffs, eNo, eOffs;
      d->GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
      EXPECT_EQ(std::vector<int>({sNo, sOffs, eNo}), std::vector<int>({v.tableNo - 1, 1, v.tableNo + 1}));
    }
  }
}
