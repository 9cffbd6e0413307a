// The resize handles of a selected picture: their places, hit tests and
// cursors, the rubber rectangle's constraints, and the editable document
// that shows them, routes the mouse to them and applies the new size as
// one undoable step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>

#include <array>
#include <string>
#include <vector>

#include "richtext/RVEditTestUtil.h"
#include "richtext/layout/DLines.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/editing/RVResize.h"
#include "richtext/controls/RichTextEdit.h"

namespace tavolin::test {
namespace {

QByteArray pngOf(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// ---------------------------------------------------------------- the resizer alone

struct Geometry {
  TRVDrawLineInfo di;
  TRVGraphicItemInfo item;
  TRVItemResizer r;
  // Members are built in declaration order, so di and item exist before r takes their addresses;
  // the comma expression stores the spacing in item before r is constructed.
  Geometry(int left, int top, int w, int h, int spacing = 0)
      : di(left, top, w, h, 0, true), item(nullptr), r((item.Spacing = spacing, &di), &item, 0) {}
};

// Handles are numbered 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 top middle, 5
// right middle, 6 bottom middle, 7 left middle. The shift is inward only when both sides are at
// least 12. For 10 x 40 the corner sits at (97, 47), outward on both axes. For 41 x 41, handle 6
// is at x = 100 + 41 / 2 = 120 and y = 50 + 41 - 3 = 88.
TEST(RVItemResizer, HandlesSitInsideLargeItemsAndOutsideSmallOnes) {
  struct Case {
    int w, h, handle, x, y;
  };
  // Item at (100, 50). Shift 3 inward at 12 pixels and more, else 3 outward.
  const Case cases[] = {
      {40, 40, 0, 103, 53}, {40, 40, 1, 137, 53}, {40, 40, 2, 137, 87}, {40, 40, 3, 103, 87},
      {40, 40, 4, 120, 53}, {40, 40, 5, 137, 70}, {40, 40, 6, 120, 87}, {40, 40, 7, 103, 70},
      {10, 40, 0, 97, 47},  {10, 40, 2, 113, 93}, {10, 40, 5, 113, 70}, {10, 40, 4, 105, 47},
      {40, 11, 3, 97, 64},  {12, 12, 1, 109, 53}, {41, 41, 6, 120, 88},
  };
  for (const Case& c : cases) {
    Geometry g(100, 50, c.w, c.h);
    int x = 0, y = 0;
    // HandleCentre writes the centre through its two out parameters, in document coordinates.
    g.r.HandleCentre(c.handle, x, y);
    EXPECT_EQ(x, c.x) << c.w << "x" << c.h << " handle " << c.handle;
    EXPECT_EQ(y, c.y) << c.w << "x" << c.h << " handle " << c.handle;
  }
}

// A point hits a handle when it lies within 3 pixels of the handle's centre on both axes.
TEST(RVItemResizer, HitTestTable) {
  struct Case {
    int w, h, px, py, hOffs, vOffs, handle;  // -1: none
  };
  const Case cases[] = {
      {40, 40, 103, 53, 0, 0, 0},   // centre of the top-left handle
      {40, 40, 106, 56, 0, 0, 0},   // 3 pixels off on both axes still hits
      {40, 40, 107, 53, 0, 0, -1},  // 4 pixels off misses
      {40, 40, 137, 90, 0, 0, 2},   {40, 40, 120, 87, 0, 0, 6},  {40, 40, 120, 70, 0, 0, -1},
      {40, 40, 83, 23, 20, 30, 0},  // client point plus the scroll offsets
      {40, 40, 137, 40, 0, 30, 5},
      // 6 x 6: every handle overlaps its neighbours; the first in order wins.
      // Handles of small items sit outside: the centre itself is no handle.
      {6, 6, 100, 50, 0, 0, 0},     {6, 6, 106, 50, 0, 0, 1},  {6, 6, 106, 56, 0, 0, 2},
      {6, 6, 100, 56, 0, 0, 3},     {6, 6, 103, 50, 0, 0, 4},  {6, 6, 103, 53, 0, 0, -1},
  };
  for (const Case& c : cases) {
    Geometry g(100, 50, c.w, c.h);
    // The 99 is overwritten on every call, so a miss must leave -1 in h, as the cases marked -1
    // expect.
    int h = 99;
    EXPECT_EQ(g.r.HandleAt(c.px, c.py, c.hOffs, c.vOffs, h), c.handle >= 0)
        << c.w << "x" << c.h << " at " << c.px << "," << c.py;
    EXPECT_EQ(h, c.handle) << c.w << "x" << c.h << " at " << c.px << "," << c.py;
  }
}

// Corners 0 and 2 lie on the falling diagonal and corners 1 and 3 on the rising one. Edges 4 and 6
// move vertically and edges 5 and 7 horizontally.
TEST(RVItemResizer, CursorsFollowTheHandleDirection) {
  const int want[8] = {crSizeNWSE, crSizeNESW, crSizeNWSE, crSizeNESW, crSizeNS, crSizeWE, crSizeNS, crSizeWE};
  for (int h = 0; h < 8; ++h) EXPECT_EQ(TRVItemResizer::GetHandleCursor(h), want[h]) << h;
  for (int h = 0; h < 8; ++h) EXPECT_EQ(TRVItemResizer::IsCornerHandle(h), h < 4) << h;
}

// DragRect is relative to the item's top-left corner, not to the document. For the 40 x 20 item,
// dragging corner 2 by (4, 20) gives factors 44 / 40 = 1.1 and 40 / 20 = 2. The larger one, 2,
// wins, giving 80 x 40. With Ctrl and a corner, the right side moves 20 and the left mirrors it to
// -20, so the width goes from 40 to 80. The height doubles around the centre, from -10 to 30. For
// the bordered 102 x 52 item, the picture is 100 x 50. Growing it to 200 keeps the height at 100,
// so the outer height is 102; the outer ratio would have given about 103.
TEST(RVItemResizer, RubberRectangleConstraintsTable) {
  struct Case {
    const char* what;
    int w, h, spacing, handle, shift, dx, dy;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {"edge handle changes one side", 40, 20, 0, 5, 0, 10, 7, 0, 0, 50, 20},
      {"edge handle past the far edge stops at 2 pixels", 40, 20, 0, 5, 0, -60, 0, 0, 0, 2, 20},
      {"top edge past the bottom stops at 2 pixels", 40, 20, 0, 4, 0, 0, 30, 0, 18, 40, 20},
      {"corner keeps the proportions without a key", 40, 20, 0, 2, 0, 40, 0, 0, 0, 80, 40},
      {"corner follows the larger factor", 40, 20, 0, 2, 0, 4, 20, 0, 0, 80, 40},
      {"top-left corner moves the top", 40, 20, 0, 0, 0, -40, 0, -40, -20, 40, 20},
      {"Shift makes an edge proportional", 40, 20, 0, 5, ssShift, 40, 0, 0, 0, 80, 40},
      {"Shift with an edge shrinking follows that edge", 40, 20, 0, 6, ssShift, 0, -10, 0, 0, 20, 10},
      {"Ctrl mirrors around the centre", 40, 20, 0, 5, ssCtrl, 10, 0, -10, 0, 50, 20},
      {"Ctrl past the centre keeps 2 pixels", 40, 20, 0, 5, ssCtrl, -35, 0, 19, 0, 21, 20},
      {"Ctrl and a corner grow both ways", 40, 20, 0, 2, ssCtrl, 20, 0, -20, -10, 60, 30},
      {"proportions of the picture, not of its border", 102, 52, 1, 2, 0, 100, 0, 0, 0, 202, 102},
      {"border-only items keep their size", 2, 2, 1, 2, 0, 10, 10, 0, 0, 12, 12},
  };
  for (const Case& c : cases) {
    Geometry g(100, 50, c.w, c.h, c.spacing);
    int hx = 0, hy = 0;
    g.r.HandleCentre(c.handle, hx, hy);
    // Pressing exactly at the handle's centre must start a drag on that very handle; the rest of
    // the case relies on it.
    ASSERT_TRUE(g.r.StartDragging(hx, hy, 0, 0)) << c.what;
    ASSERT_EQ(g.r.DraggedHandle(), c.handle) << c.what;
    g.r.DragTo(c.shift, hx + c.dx, hy + c.dy, 0, 0);
    const auto& r = g.r.DragRect();
    EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}),
              (std::vector<int>{c.left, c.top, c.right, c.bottom}))
        << c.what;
    // EndDragging turns the rubber rectangle's size into Width and Height, which the two checks
    // after it compare with the rectangle.
    g.r.EndDragging();
    EXPECT_EQ(g.r.Width, c.right - c.left) << c.what;
    EXPECT_EQ(g.r.Height, c.bottom - c.top) << c.what;
  }
}

// After CancelDragging, EndDragging keeps the old size and clears the Cancelled flag. The 30-pixel
// move is therefore lost.
TEST(RVItemResizer, ACancelledDragKeepsTheSize) {
  Geometry g(0, 0, 40, 20);
  int hx = 0, hy = 0;
  g.r.HandleCentre(2, hx, hy);
  ASSERT_TRUE(g.r.StartDragging(hx, hy, 0, 0));
  g.r.DragTo(0, hx + 30, hy + 30, 0, 0);
  g.r.CancelDragging();
  EXPECT_FALSE(g.r.Dragging());
  EXPECT_TRUE(g.r.Cancelled());
  g.r.EndDragging();
  EXPECT_EQ(g.r.Width, 40);
  EXPECT_EQ(g.r.Height, 20);
  EXPECT_FALSE(g.r.Cancelled());
  // StartDragging returns false when the point hits no handle and stays out of the dragging state.
  EXPECT_FALSE(g.r.StartDragging(200, 200, 0, 0));  // no handle there
  EXPECT_FALSE(g.r.Dragging());
}

// ---------------------------------------------------------------- in the document

// Records the cursors the document asks for.
class CursorDoc : public TRVEditRVData {
 public:
  // Every cursor change, in order, so the tests can compare whole sequences.
  std::vector<int> cursors;
  // Counts repaint requests.
  int invalidated = 0;
  void SetCursor(int c) override { cursors.push_back(c); }
  // A normal cursor distinct from every handle cursor, so a return to normal shows up as crIBeam.
  int GetNormalCursor() const override { return crIBeam; }
  void Invalidate() override { ++invalidated; }
};

struct PicDoc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  CursorDoc d;
  TRVGraphicItemInfo* pic = nullptr;
  // "ab" + picture + "cd" in one paragraph, then a second paragraph.
  explicit PicDoc(int w = 40, int h = 20, int spacing = 1, const char* cls = "TPNGObject", int width = 300) {
    // The style sheet is owned by this struct and declared before d, so it outlives the document
    // that points to it.
    d.SetRVStyle(style.get());
    d.AreaWidth = width;
    d.AddTextItem("ab", 0, 0);
    // The graphic is built from real PNG bytes, so the picture's own size is w by h until a resize
    // sets another.
    pic = new TRVGraphicItemInfo(&d, std::make_unique<TRVGraphic>(cls, pngOf(w, h)), 0);
    pic->StyleNo = rvsPicture;
    pic->ParaNo = 0;
    pic->SetSameAsPrev(true);
    // Spacing is a border on each side: 40 x 20 with spacing 1 makes a 42 x 22 item.
    pic->Spacing = spacing;
    d.AddItemAsIs(QByteArray(), pic);
    d.AddTextItem("cd", 0, -1);
    d.AddTextItem("second paragraph", 0, 0);
    // Laying out here creates the draw items that hit tests, handle centres and picDraw depend on.
    d.FormatEx(false);
  }
  // A non-text item has offsets 0 before it and 1 after it, so this selects the picture whole.
  void selectPicture() { d.SetSelectionBounds(1, 0, 1, 1); }
  QByteArray rvf() const {
    QByteArray out;
    d.SaveRVF(out);
    return out;
  }
  const TRVDrawLineInfo* picDraw() const { return d.DrawItems.GetItem(pic->DrawItemNo); }
  // Document point of a handle as drawn (the scroll offsets are 0).
  QPoint handle(int h) const {
    int x = 0, y = 0;
    d.Resizer->HandleCentre(h, x, y);
    return {x, y};
  }
  // The move holds the left button on top of the given keys, while the release carries the keys
  // alone, as a real release would.
  void drag(int h, int dx, int dy, int shift = 0) {
    const QPoint p = handle(h);
    d.MouseDown(mbLeft, ssLeft, p.x(), p.y());
    d.MouseMove(shift | ssLeft, p.x() + dx, p.y() + dy);
    d.MouseUp(mbLeft, shift, p.x() + dx, p.y() + dy);
  }
};

// The picture is item 1 between "ab" and "cd". Offset 3 of "ab" is after its last letter, and
// offset 1 of "cd" is before its first. A selection that only touches those ends is still the
// picture alone; one letter more is not.
TEST(RVEditResize, HandlesAppearOnlyForASingleResizablePicture) {
  struct Case {
    const char* what;
    int s1, o1, s2, o2;
    bool resizer;
  };
  const Case cases[] = {
      {"the picture selected whole", 1, 0, 1, 1, true},
      {"selected backwards", 1, 1, 1, 0, true},
      {"from the end of the text before it", 0, 3, 1, 1, true},
      {"to the start of the text after it", 1, 0, 2, 1, true},
      {"with a character of the text after it", 1, 0, 2, 2, false},
      {"text only", 0, 1, 0, 3, false},
      {"a caret, no selection", 1, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    PicDoc p;
    p.d.SetSelectionBounds(c.s1, c.o1, c.s2, c.o2);
    EXPECT_EQ(p.d.Resizer != nullptr, c.resizer) << c.what;
    if (p.d.Resizer) {
      EXPECT_EQ(p.d.Resizer->ItemNo, 1) << c.what;
      // 40 + 2 × 1 border.
      EXPECT_EQ(p.d.Resizer->Width, 42) << c.what;  // the picture and its border
      EXPECT_EQ(p.d.Resizer->Height, 22) << c.what;
    }
  }
}

TEST(RVEditResize, SettingsThatHideTheHandles) {
  {
    PicDoc p;
    p.d.ReadOnly = true;
    p.selectPicture();
    EXPECT_FALSE(p.d.Resizer) << "read-only";
    // The selection is set again after the change, since the handles are decided when the picture
    // is selected.
    p.d.SetFlags(p.d.GetFlags() | 0x200);
    p.selectPicture();
    EXPECT_TRUE(p.d.Resizer) << "read-only with resizing allowed";
  }
  {
    PicDoc p;
    p.d.NoImageResize = true;
    p.selectPicture();
    EXPECT_FALSE(p.d.Resizer) << "resizing turned off";
  }
  {
    // Only the graphic's class differs from the default document here.
    PicDoc p(16, 16, 1, "TIcon");
    p.selectPicture();
    EXPECT_FALSE(p.d.Resizer) << "icons keep their size";
  }
  {
    PicDoc p;
    // Read-only is set in the style of paragraph 0, which holds the picture.
    p.style->ParaStyles().Items(0)->Options |= rvpaoReadOnly;
    p.selectPicture();
    EXPECT_FALSE(p.d.Resizer) << "read-only paragraph";
  }
}

TEST(RVEditResize, TheHandlesGoWhenTheSelectionChanges) {
  PicDoc p;
  p.selectPicture();
  ASSERT_TRUE(p.d.Resizer);
  p.d.SetSelectionBounds(0, 1, 0, 1);
  EXPECT_FALSE(p.d.Resizer) << "caret moved";
  p.selectPicture();
  p.d.Deselect();
  EXPECT_FALSE(p.d.Resizer) << "deselected";
  p.selectPicture();
  p.d.SelectAll();
  EXPECT_FALSE(p.d.Resizer) << "everything selected";
  p.selectPicture();
  // A full layout drops the handles even when the content is unchanged, so the picture must be
  // selected again.
  p.d.FormatEx(false);
  EXPECT_FALSE(p.d.Resizer) << "new layout of new content";
  p.selectPicture();
  p.d.Clear();
  EXPECT_FALSE(p.d.Resizer) << "cleared";
}

TEST(RVEditResize, AClickOnThePictureSelectsItAndShowsTheHandles) {
  PicDoc p;
  // The caret starts at the beginning of the second paragraph, away from the picture.
  p.d.SetSelectionBounds(3, 1, 3, 1);
  const TRVDrawLineInfo* di = p.picDraw();
  // Aims at the centre of the picture's draw item.
  const int x = di->Left + di->Width / 2, y = di->Top + di->Height / 2;
  p.d.MouseDown(mbLeft, ssLeft, x, y);
  p.d.MouseUp(mbLeft, 0, x, y);
  ASSERT_TRUE(p.d.Resizer);
  EXPECT_EQ(p.d.GetSingleSelectedItem(), 1);
  // A press on text and a release on the picture is no click on it.
  PicDoc q;
  // Draw item 0 is the text "ab".
  const TRVDrawLineInfo* t = q.d.DrawItems.GetItem(0);
  q.d.MouseDown(mbLeft, ssLeft, t->Left + 2, t->Top + 2);
  q.d.MouseUp(mbLeft, 0, x, y);
  EXPECT_FALSE(q.d.Resizer);
}

// The layout after partial re-layouts equals a full layout; empty when so.
std::string layoutDiffers(TRVEditRVData& d) {
  // ItemNo, Offs, Length, Left, Top and Width of each draw item are copied before the full layout
  // replaces them; heights are not compared.
  std::vector<std::array<int, 6>> got;
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* di = d.DrawItems.GetItem(i);
    got.push_back({di->ItemNo, di->Offs, di->Length, di->Left, di->Top, di->Width});
  }
  const int docWidth = d.DocumentWidth, docHeight = d.DocumentHeight;
  // This call leaves d fully laid out, so every later check starts from a full layout.
  d.Format();
  std::string err;
  if (int(got.size()) != d.DrawItems.Count()) err += "draw item count; ";
  // Compares only up to the shorter list; a length mismatch has already been reported as a count
  // error.
  for (int i = 0; i < d.DrawItems.Count() && i < int(got.size()); ++i) {
    const TRVDrawLineInfo* di = d.DrawItems.GetItem(i);
    if (got[size_t(i)] != std::array<int, 6>{di->ItemNo, di->Offs, di->Length, di->Left, di->Top, di->Width})
      err += "draw item " + std::to_string(i) + "; ";
  }
  if (docWidth != d.DocumentWidth) err += "document width; ";
  if (docHeight != d.DocumentHeight) err += "document height; ";
  return err;
}

// Moving the bottom-right handle 40 to the right makes the picture 80 wide. Proportions double its
// height to 40, so the item becomes 82 x 42 with the border.
TEST(RVEditResize, DraggingACornerIsOneUndoStepRestoringTheExactBytes) {
  PicDoc p;
  const QByteArray before = p.rvf();
  p.selectPicture();
  const int undoBefore = p.d.UndoList->Count();
  // Down on the bottom-right handle, 40 pixels to the right, up.
  p.drag(2, 40, 0);
  EXPECT_EQ(p.pic->GetImageWidth(), 80);
  EXPECT_EQ(p.pic->GetImageHeight(), 40);
  EXPECT_EQ(p.picDraw()->Width, 82);
  EXPECT_EQ(p.picDraw()->Height, 42);
  // Exactly one new step, even though the drag passed through a press, a move and a release.
  EXPECT_EQ(p.d.UndoList->Count(), undoBefore + 1);
  EXPECT_EQ(p.d.UndoList->LastGroupKind(), rvukModifyItem);
  EXPECT_TRUE(p.d.Modified);
  EXPECT_EQ(layoutDiffers(p.d), "");
  // The handles follow the new size.
  ASSERT_TRUE(p.d.Resizer);
  EXPECT_EQ(p.d.Resizer->Width, 82);
  const QByteArray after = p.rvf();
  ASSERT_NE(after, before);

  p.d.Undo();
  EXPECT_EQ(p.pic->GetImageWidth(), 40);
  EXPECT_EQ(p.pic->GetImageHeight(), 20);
  EXPECT_EQ(p.rvf(), before);
  EXPECT_EQ(p.picDraw()->Width, 42);
  EXPECT_EQ(layoutDiffers(p.d), "");
  // Selecting the picture recorded no step, so the resize was the only one.
  EXPECT_FALSE(p.d.CanUndo());
  p.d.Redo();
  EXPECT_EQ(p.rvf(), after);
  EXPECT_EQ(p.picDraw()->Width, 82);
  EXPECT_EQ(layoutDiffers(p.d), "");
  p.d.Undo();
  EXPECT_EQ(p.rvf(), before);
}

TEST(RVEditResize, TheBorderIsTakenOffTheRubberRectangle) {
  // A picture with a 5-pixel border dragged to a 100 x 80 rectangle gets 90 x 70.
  PicDoc p(40, 20, 5);
  p.selectPicture();
  ASSERT_TRUE(p.d.Resizer);
  ASSERT_EQ(p.d.Resizer->Width, 50);
  // ApplyResize takes the item number and the outer size, border included: 100 - 2 × 5 = 90 and 80
  // - 10 = 70.
  p.d.ApplyResize(1, 100, 80);
  EXPECT_EQ(p.pic->GetImageWidth(), 90);
  EXPECT_EQ(p.pic->GetImageHeight(), 70);
  // Below the border: 1 x 1.
  p.d.ApplyResize(1, 4, 10);
  EXPECT_EQ(p.pic->GetImageWidth(), 1);
  EXPECT_EQ(p.pic->GetImageHeight(), 1);
  EXPECT_EQ(layoutDiffers(p.d), "");
  p.d.Undo();
  p.d.Undo();
  EXPECT_EQ(p.pic->GetImageWidth(), 40);
  // After undoing both steps, ImageWidth holds 0 again while GetImageWidth reports 40.
  EXPECT_EQ(p.pic->ImageWidth, 0) << "the picture's own size again";
}

TEST(RVEditResize, EscapeAndUnchangedSizesRecordNothing) {
  PicDoc p;
  const QByteArray before = p.rvf();
  p.selectPicture();
  const int undoBefore = p.d.UndoList->Count();
  // Returns false when no drag is under way and true when it stops one.
  EXPECT_FALSE(p.d.CancelResizeDrag()) << "no drag yet";
  const QPoint h = p.handle(2);
  p.d.MouseDown(mbLeft, ssLeft, h.x(), h.y());
  p.d.MouseMove(ssLeft, h.x() + 30, h.y() + 30);
  EXPECT_TRUE(p.d.CancelResizeDrag());
  // The release after the cancel must not apply the rubber rectangle.
  p.d.MouseUp(mbLeft, 0, h.x() + 30, h.y() + 30);
  EXPECT_EQ(p.rvf(), before);
  EXPECT_EQ(p.d.UndoList->Count(), undoBefore);
  EXPECT_FALSE(p.d.Modified);
  // Pressed and released on a handle without moving: same size, no step.
  p.drag(5, 0, 0);
  EXPECT_EQ(p.rvf(), before);
  EXPECT_EQ(p.d.UndoList->Count(), undoBefore);
  EXPECT_FALSE(p.d.Modified);
}

TEST(RVEditResize, CursorsOverHandlesDuringAndAfterTheDrag) {
  PicDoc p;
  p.selectPicture();
  p.d.cursors.clear();
  const QPoint h5 = p.handle(5), h0 = p.handle(0);
  // Moves with no button held only change the cursor to that of the handle under the mouse.
  p.d.MouseMove(0, h0.x(), h0.y());
  p.d.MouseMove(0, h5.x(), h5.y());
  EXPECT_EQ(p.d.cursors, (std::vector<int>{crSizeNWSE, crSizeWE}));
  p.d.cursors.clear();
  // Pressing on a handle switches to the cross cursor for the drag.
  p.d.MouseDown(mbLeft, ssLeft, h5.x(), h5.y());
  EXPECT_EQ(p.d.cursors, std::vector<int>{crCross});
  p.d.MouseMove(ssLeft, h5.x() + 10, h5.y());
  p.d.MouseUp(mbLeft, 0, h5.x() + 10, h5.y());
  ASSERT_FALSE(p.d.cursors.empty());
  EXPECT_EQ(p.d.cursors[1], crIBeam) << "the normal cursor when the size is applied";
  // The edge handle adds 10 to the width only: 40 + 10 = 50.
  EXPECT_EQ(p.pic->GetImageWidth(), 50);
  EXPECT_EQ(p.pic->GetImageHeight(), 20) << "an edge changes one side";
  // Escape restores the normal cursor too.
  p.d.cursors.clear();
  const QPoint h6 = p.handle(6);
  p.d.MouseDown(mbLeft, ssLeft, h6.x(), h6.y());
  ASSERT_TRUE(p.d.CancelResizeDrag());
  // The cross cursor of the press, then the normal cursor after Escape.
  EXPECT_EQ(p.d.cursors, (std::vector<int>{crCross, crIBeam}));
}

TEST(RVEditResize, HandlesAndTheRubberRectangleArePaintedOverTheDocument) {
  PicDoc p;
  p.selectPicture();
  auto paint = [&] {
    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    // PostPaintTo draws the handles and the rubber rectangle after the document, so they stay on
    // top.
    p.d.PaintTo(painter, 0, 0, img.rect());
    p.d.PostPaintTo(painter, 0, 0);
    return img;
  };
  QImage img = paint();
  for (int h = 0; h < 8; ++h) {
    const QPoint c = p.handle(h);
    // The outer black square, the white ring, the black centre.
    EXPECT_EQ(img.pixel(c.x() - 3, c.y() - 3) & 0xFFFFFF, 0x000000u) << h;
    EXPECT_EQ(img.pixel(c.x() + 2, c.y() + 2) & 0xFFFFFF, 0x000000u) << h;
    EXPECT_EQ(img.pixel(c.x() - 2, c.y() - 2) & 0xFFFFFF, 0xFFFFFFu) << h;
    EXPECT_EQ(img.pixel(c.x(), c.y()) & 0xFFFFFF, 0x000000u) << h;
  }
  // While dragging, the rubber rectangle's right side stands at the mouse.
  const QPoint h5 = p.handle(5);
  p.d.MouseDown(mbLeft, ssLeft, h5.x(), h5.y());
  p.d.MouseMove(ssLeft, h5.x() + 60, h5.y());
  img = paint();
  const TRVDrawLineInfo* di = p.picDraw();
  // The last pixel column of a 42-pixel item stretched by 60 to the right.
  const int right = di->Left + 42 + 60 - 1;
  int dark = 0;
  for (int y = di->Top; y < di->Top + di->Height; ++y)
    if ((img.pixel(right, y) & 0xFFFFFF) == 0) ++dark;
  EXPECT_GE(dark, di->Height / 3) << "a dotted line";
  p.d.CancelResizeDrag();
  img = paint();
  dark = 0;
  for (int y = di->Top; y < di->Top + di->Height; ++y)
    if ((img.pixel(right, y) & 0xFFFFFF) == 0) ++dark;
  // Same column, same rows: after the cancel nothing dark remains there.
  EXPECT_EQ(dark, 0) << "gone after Escape";
}

TEST(RVEditResize, APictureMadeWiderThanTheAreaWidensTheDocumentAndUndoNarrowsIt) {
  // A 200-pixel area, narrower than the 400-pixel picture it will get.
  PicDoc p(40, 20, 1, "TPNGObject", 200);
  const QByteArray before = p.rvf();
  const int width = p.d.DocumentWidth;
  p.selectPicture();
  // 402 - 2 × 1 border = 400 wide, 42 - 2 = 20 high.
  p.d.ApplyResize(1, 402, 42);
  EXPECT_EQ(p.pic->GetImageWidth(), 400);
  EXPECT_GT(p.d.DocumentWidth, width);
  EXPECT_EQ(layoutDiffers(p.d), "");
  p.d.Undo();
  EXPECT_EQ(p.d.DocumentWidth, width);
  EXPECT_EQ(p.rvf(), before);
  EXPECT_EQ(layoutDiffers(p.d), "");
}

TEST(RVEditResize, ARefusedChangeLeavesTheSize) {
  PicDoc p;
  // Every change is refused before it happens, so the drag must leave both the picture and the
  // undo list alone.
  p.d.Host.BeforeChange = [] { return false; };
  p.selectPicture();
  p.drag(2, 40, 0);
  EXPECT_EQ(p.pic->GetImageWidth(), 40);
  // Zero, since selecting records nothing and the refused resize recorded nothing either.
  EXPECT_EQ(p.d.UndoList->Count(), 0);
}

// ---------------------------------------------------------------- through the editor control

struct PicEditor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  PicEditor() {
    // The sheet outlives rt because it is declared first and destroyed last.
    rt.SetStyle(style.get());
    rt.resize(400, 200);
    rt.AddTextItem(QStringLiteral("ab"), 0, 0);
    auto g = std::make_unique<TRVGraphic>("TPNGObject", pngOf(40, 20));
    auto* pic = new TRVGraphicItemInfo(rt.RVData(), std::move(g), 0);
    pic->StyleNo = rvsPicture;
    pic->ParaNo = 0;
    pic->SetSameAsPrev(true);
    rt.RVData()->AddItemAsIs(QByteArray(), pic);
    rt.AddTextItem(QStringLiteral("second"), 0, 0);
    rt.show();
    rt.Format();
    // Lets the events of show and layout run before the tests measure positions.
    QApplication::processEvents();
  }
  TRVEditRVData* d() const { return rt.RVData(); }
  // Item 1 is the picture added here, between "ab" and "second".
  TRVGraphicItemInfo* pic() const { return static_cast<TRVGraphicItemInfo*>(d()->GetItem(1)); }
  QByteArray rvf() const {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
    QWidget* vp = rt.viewport();
    // The position is in viewport coordinates, and the global one is mapped from it as a real
    // event would carry it.
    QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), b, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  }
  QPoint picCentre() const {
    const TRVDrawLineInfo* di = d()->DrawItems.GetItem(pic()->DrawItemNo);
    // Scroll offsets are subtracted to turn document coordinates into viewport coordinates.
    return {di->Left + di->Width / 2 - d()->GetHOffs(), di->Top + di->Height / 2 - d()->GetVOffs()};
  }
  QPoint handle(int h) const {
    int x = 0, y = 0;
    d()->Resizer->HandleCentre(h, x, y);
    // Like picCentre, this converts a handle centre to viewport coordinates; it needs the handles
    // to be showing.
    return {x - d()->GetHOffs(), y - d()->GetVOffs()};
  }
  void click(QPoint p) {
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  }
  bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    // Returns what the control's event handling returns; the Escape check needs true there.
    return QApplication::sendEvent(&rt, &press);
  }
};

TEST(RichTextEditResize, ClickDragUndoAndEscapeWithRealMouseEvents) {
  PicEditor e;
  const QByteArray before = e.rvf();
  e.click(e.picCentre());
  ASSERT_TRUE(e.d()->Resizer) << "a click selects the picture";
  EXPECT_EQ(e.d()->GetSingleSelectedItem(), 1);
  const QPoint h = e.handle(2);
  e.mouse(QEvent::MouseButtonPress, h, Qt::LeftButton, Qt::LeftButton);
  // During the press, the viewport's own cursor shows the cross.
  EXPECT_EQ(e.rt.viewport()->cursor().shape(), Qt::CrossCursor);
  // A move names no button but keeps the left one held, as Qt reports drags.
  e.mouse(QEvent::MouseMove, h + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  // The handles and the rubber rectangle are painted over the document.
  const QImage shot = e.rt.viewport()->grab().toImage();
  EXPECT_EQ(shot.pixel(h.x() - 3, h.y() - 3) & 0xFFFFFF, 0x000000u);
  e.mouse(QEvent::MouseButtonRelease, h + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(e.pic()->GetImageWidth(), 80);
  EXPECT_EQ(e.pic()->GetImageHeight(), 40);
  EXPECT_TRUE(e.rt.Modified());
  const QByteArray after = e.rvf();
  // Undo and redo go through the keyboard, as a user would do them.
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.rvf(), before);
  e.key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(e.rvf(), after);

  // Escape during a drag: no change, nothing recorded.
  e.d()->SetSelectionBounds(1, 0, 1, 1);
  ASSERT_TRUE(e.d()->Resizer);
  const int undoCount = e.d()->UndoList->Count();
  const QPoint h5 = e.handle(5);
  e.mouse(QEvent::MouseButtonPress, h5, Qt::LeftButton, Qt::LeftButton);
  e.mouse(QEvent::MouseMove, h5 + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
  // The key press is handled, so the escape does not reach anything else.
  EXPECT_TRUE(e.key(Qt::Key_Escape));
  EXPECT_EQ(e.rt.viewport()->cursor().shape(), Qt::IBeamCursor);
  e.mouse(QEvent::MouseButtonRelease, h5 + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(e.rvf(), after);
  EXPECT_EQ(e.d()->UndoList->Count(), undoCount);
}

TEST(RichTextEditResize, TheEditorOptionAndReadOnlyHideTheHandles) {
  PicEditor e;
  e.rt.EditorOptions |= rvoNoImageResize;
  e.d()->SetSelectionBounds(1, 0, 1, 1);
  EXPECT_FALSE(e.d()->Resizer);
  // Clearing the option brings the handles back on the next selection.
  e.rt.EditorOptions &= quint16(~rvoNoImageResize);
  e.d()->SetSelectionBounds(1, 0, 1, 1);
  EXPECT_TRUE(e.d()->Resizer);
  // Read-only hides the handles even with resizing allowed by the options.
  e.rt.SetReadOnly(true);
  e.d()->SetSelectionBounds(1, 0, 1, 1);
  EXPECT_FALSE(e.d()->Resizer);
}

}  // namespace
}  // namespace tavolin::test
