// Painting a table: its background and pictures, the rules between rows and
// columns, the outer border, and every visible cell with its background,
// its document and its border. Borders go through one routine that the
// table's OnDrawBorder may take over.

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "richtext/document/RVGraphic.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

namespace {

// The last index whose start is at or before v (0 when none is).
int findStartIndex(int v, const std::vector<int>& starts) {
  // upper_bound finds the first start greater than v, so the index one before it is the last start
  // at or before v. With starts {0, 40, 90}: v = 50 gives 1, v = 90 gives 2, and v = -5 gives -1,
  // which is clamped to 0. An empty vector also gives 0. The starts must be sorted ascending.
  const int i = int(std::upper_bound(starts.begin(), starts.end(), v) - starts.begin()) - 1;
  return std::max(i, 0);
}

}  // namespace

// The picture is placed against the whole rect, but only the part inside clip is painted. This
// keeps tiles and centring in the same place when only a strip is repainted.
void RVDrawItemBackground(QPainter& p, const TRVGraphic* picture, int style, const QRect& rect, const QRect& clip,
                          TColor color) {
  const QRect area = rect.intersected(clip);
  if (area.isEmpty()) return;
  // With rvbsColor any picture is ignored and only the colour is used.
  const QImage img = picture && style != rvbsColor ? picture->ToDrawnImage() : QImage();
  // The colour shows where the picture leaves gaps: around a centred one,
  // through a transparent one.
  if (color != clNone && (img.isNull() || img.hasAlphaChannel() || style == rvbsCentered))
    p.fillRect(area, RVQColor(color));
  // A picture with no size is skipped here; a zero w or h would divide by zero in the tiling
  // below.
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) return;
  p.save();
  // IntersectClip keeps any clip the painter already has, and restore() at the end removes the
  // extra clip.
  p.setClipRect(area, Qt::IntersectClip);
  const int w = img.width(), h = img.height();
  switch (style) {
    case rvbsStretched:
      // The image is scaled to the full rect, not to area, so the clip trims it.
      p.drawImage(rect, img);
      break;
    case rvbsCentered:
      // Integer halves are used. A rect 100 wide with w = 30 puts the image at left + 35; an image
      // larger than rect gets a negative offset and is clipped.
      p.drawImage(QPoint(rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2), img);
      break;
    default: {
      // Tiles start at the rectangle's corner; only those meeting the clip are drawn.
      const int r0 = (area.top() - rect.top()) / h, r1 = (area.bottom() - rect.top()) / h;
      const int c0 = (area.left() - rect.left()) / w, c1 = (area.right() - rect.left()) / w;
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) p.drawImage(QPoint(rect.left() + c * w, rect.top() + r * h), img);
      break;
    }
  }
  p.restore();
}

// Returns clNone when there is no host or style, or when ParaNo is outside the style's paragraph
// list.
TColor TRVTableItemInfo::paraBackColor() const {
  const TCustomRVFormattedData* host = HostFormatted();
  const TRVStyle* st = host ? host->GetRVStyle() : nullptr;
  if (!st || ParaNo < 0 || ParaNo >= st->ParaStyles().Count()) return clNone;
  return st->ParaStyles().At(ParaNo)->Background.Color;
}

// Returns true when there is no editor. Otherwise the document must fit the viewport in height,
// fit its width with one pixel of slack, and the vertical scroll bar must be hidden. paintCell
// hatches the cell when this is false.
bool TRVTableItemInfo::editorShowsWholeDocument() const {
  if (!editor_) return true;
  const TRVEditRVData* d = editor_->RVData();
  const QWidget* vp = editor_->viewport();
  return d->DocumentHeight <= vp->height() && d->GetAreaWidth() <= vp->width() + 1 &&
         !editor_->verticalScrollBar()->isVisible();
}

// r and b are one past the last pixel; they are decremented before the solid border is drawn. The
// steps run in order: skip if outside clip, let OnDrawBorder draw and possibly veto the default,
// add dotted grid lines for hidden sides, then draw the width-pixel border.
void TRVTableItemInfo::DrawBorder(QPainter& p, int l, int t, int r, int b, int width, TColor light, TColor color,
                                  TColor back, int style, bool showGrid, bool printing, const QRect& clip,
                                  const TRVBooleanRect* visible, int row, int col) const {
  if (!QRect(QPoint(l, t), QPoint(r, b)).intersects(clip)) return;
  if (OnDrawBorder) {
    bool doDefault = true;
    OnDrawBorder(const_cast<TRVTableItemInfo*>(this), p, l, t, r, b, width, light, color, back, style, printing,
                 visible, row, col, doDefault);
    // The handler clears doDefault to replace the default drawing entirely, including the grid
    // lines.
    if (!doDefault) return;
  }
  // The grid needs a real cell. The table's outer border passes -1 for row and col and showGrid
  // false, so it never gets dotted lines.
  if (showGrid && !printing && visible && !visible->IsAllEqual(true) && row >= 0 && col >= 0) {
    // A hidden side gets a dotted line unless the neighbour draws a border
    // on the same line.
    const TRVTableCellData* self = GetCell(row, col);
    // Spans move the bottom and right neighbours past the merged area; a missing cell counts as
    // 1×1.
    const int rowEnd = row + (self ? self->SpannedRows : 1), colEnd = col + (self ? self->SpannedColumns : 1);
    // A neighbour outside the table counts as drawing only when the outer spacing is negative and
    // the table has a border. With non-negative cell spacing, neighbouring borders never share a
    // line. Otherwise the merged cell covering that position decides through its opposite side.
    auto neighbourDraws = [&](int nr, int nc, bool TRVBooleanRect::*side, int spacing, int outerSpacing) {
      if (nr < 0 || nc < 0 || nr >= RowCount() || nc >= ColCount()) return outerSpacing < 0 && BorderWidth > 0;
      if (spacing >= 0) return false;
      int mr, mc;
      const TRVTableCellData* n = Rows.GetCoveringCell(nr, nc, mr, mc);
      return n && n->VisibleBorders.*side;
    };
    p.save();
    p.setPen(QPen(RVQColor(clBtnFace), 1, Qt::DotLine));
    // Vertical dotted lines are cut to the clip with one pixel to spare, so tall cells do not draw
    // their whole height.
    const int yt = std::max(t, clip.top() - 1), yb = std::min(b, clip.bottom() + 1);
    if (!visible->Top && !neighbourDraws(row - 1, col, &TRVBooleanRect::Bottom, CellVSpacing, BorderVSpacing))
      p.drawLine(l, t, r, t);
    if (!visible->Bottom && !neighbourDraws(rowEnd, col, &TRVBooleanRect::Top, CellVSpacing, BorderVSpacing))
      p.drawLine(l, b, r, b);
    if (!visible->Left && !neighbourDraws(row, col - 1, &TRVBooleanRect::Right, CellHSpacing, BorderHSpacing))
      p.drawLine(l, yt, l, yb);
    if (!visible->Right && !neighbourDraws(row, colEnd, &TRVBooleanRect::Left, CellHSpacing, BorderHSpacing))
      p.drawLine(r, yt, r, yb);
    p.restore();
  }
  // With no width, only the dotted grid above can have been drawn.
  if (width <= 0) return;
  auto line = [&](int x1, int y1, int x2, int y2, TColor c) {
    p.setPen(QPen(RVQColor(c), 1));
    p.drawLine(x1, y1, x2, y2);
  };
  // A null visible means all four sides, as for the table's outer border.
  const bool all = !visible;
  const bool showL = all || visible->Left, showT = all || visible->Top, showR = all || visible->Right,
             showB = all || visible->Bottom;
  p.save();
  p.setBrush(Qt::NoBrush);
  // From here r and b are the last pixels inside the border.
  --r;
  --b;
  if (style == rvtbColor) {
    if (color != clNone)
      for (int k = 0; k < width; ++k) {
        // With overlapping corners each ring runs the full length of its side. Otherwise ring k is
        // inset by k; with width 2, ring 1 of the top side runs from l+1 to r-1.
        const int o = (Options & rvtoOverlappingCorners) ? 0 : k;
        if (showT) line(l + o, t + k, r - o, t + k, color);
        if (showB) line(l + o, b - k, r - o, b - k, color);
        if (showL) line(l + k, t + o, l + k, b - o, color);
        if (showR) line(r - k, t + o, r - k, b - o, color);
      }
    p.restore();
    return;
  }
  TColor tl, br;
  // The highlight falls back to button face when the background already is the highlight colour,
  // so a raised edge stays visible.
  const TColor hi = back == clBtnHighlight ? clBtnFace : clBtnHighlight;
  switch (style) {
    case rvtbRaised: tl = hi; br = clBtnShadow; break;
    case rvtbLowered: tl = clBtnShadow; br = hi; break;
    case rvtbRaisedColor: tl = light; br = color; break;
    // Any other style draws color at top-left and light at bottom-right.
    default: tl = color; br = light; break;
  }
  for (int k = 0; k < width; ++k) {
    if (showT) line(l + k, t + k, r - k, t + k, tl);
    if (showL) line(l + k, t + k, l + k, b - k, tl);
    if (showB) line(l + k, b - k, r - k, b - k, br);
    if (showR) line(r - k, t + k, r - k, b - k, br);
  }
  p.restore();
}

// Rules are filled strips centred in the gaps between columns and rows. firstRow comes from
// PaintTo, so rows above the clip are not walked.
void TRVTableItemInfo::paintRules(QPainter& p, int x, int y, const QRect& clip, int firstRow) const {
  const TRVTableItemFormattingInfo& f = Formatting;
  const bool vRules = VRuleWidth > 0 && VRuleColor != clNone;
  const bool hRules = HRuleWidth > 0 && HRuleColor != clNone;
  const int m = RowCount(), n = ColCount();
  if (vRules) {
    const int rw = VRuleWidth;
    // When outer horizontal rules are drawn, vertical rules stop at them instead of crossing the
    // border area.
    const int inset = hRules && HOutermostRule ? BorderWidth + BorderVSpacing / 2 : 0;
    const int top = std::max(y + inset, clip.top() - 1), bottom = std::min(y + f.Height - inset, clip.bottom() + 2);
    auto rule = [&](int pos) {
      // A strip of rw pixels starts rw/2 left of pos; rw = 3 at pos 50 covers x 49..51.
      if (bottom > top) p.fillRect(pos - rw / 2, top, rw, bottom - top, RVQColor(VRuleColor));
    };
    // The table offset and the spacing before the first cell are taken off the clip's left edge
    // before looking up the first column whose rule can be visible.
    const int firstCol =
        f.ColumnLefts.empty() ? 0 : findStartIndex(clip.left() - x - (BorderWidth + CellHSpacing + BorderHSpacing),
                                                   f.ColumnLefts);
    // The left outer rule only lies in the clip when the walk starts at column 0.
    if (VOutermostRule && firstCol == 0) rule(x + BorderWidth + BorderHSpacing / 2);
    for (int c = firstCol + 1; c < n && c < int(f.ColumnLefts.size()); ++c) {
      // The rule sits in the gap before column c. With CellHSpacing 4 and CellBorderWidth 1, (4 +
      // 2 + 1)/2 = 3 gives pos = x + left − 3.
      const int pos = x + f.ColumnLefts[size_t(c)] - (CellHSpacing + 2 * CellBorderWidth + 1) / 2;
      if (pos - rw > clip.right()) break;
      rule(pos);
    }
    // Odd widths are shifted one pixel left so the strip ends inside the border spacing.
    if (VOutermostRule) rule(x + f.Width - (BorderWidth + BorderHSpacing / 2) - (rw % 2));
  }
  if (hRules) {
    const int rw = HRuleWidth;
    const int inset = vRules && VOutermostRule ? BorderWidth + BorderHSpacing / 2 : 0;
    const int left = x + inset, width = f.Width - 2 * inset;
    auto rule = [&](int pos) {
      if (width > 0) p.fillRect(left, pos - rw / 2, width, rw, RVQColor(HRuleColor));
    };
    // The top outer rule is drawn only while the first or second row can be visible.
    if (HOutermostRule && firstRow <= 1) rule(y + BorderWidth + BorderVSpacing / 2);
    // The rule for row r lies above that row, so row 0 has none and the walk starts at 1.
    for (int r = std::max(firstRow, 1); r < m && r < int(f.RowTops.size()); ++r) {
      const int pos = y + f.RowTops[size_t(r)] - (CellVSpacing + 2 * CellBorderWidth + 1) / 2;
      if (pos - rw > clip.bottom()) break;
      rule(pos);
    }
    if (HOutermostRule) rule(y + f.Height - (BorderWidth + BorderVSpacing / 2) - 1 + (rw % 2 == 0 ? 1 : 0));
  }
}

// Background, then content, then border, so the border lies over both.
void TRVTableItemInfo::paintCell(QPainter& p, const TRVTableCellData& cell, int row, int col, int x, int y,
                                 const QRect& clip, TColor selColor, bool wholeSelected, bool grid) const {
  const int bw = CellBorderWidth;
  const QRect rc(x + cell.Left(), y + cell.Top(), cell.Width(), cell.Height);
  // A table inside the document's selection paints every cell as selected, whatever the cell's own
  // state.
  const bool selected = wholeSelected || (selColor != clNone && (cell.CellState & rvcsSelected));
  TColor color = selected ? selColor : clNone;
  const bool edited = editor_ && editor_->Row() == row && editor_->Col() == col;
  const bool oversizedEditor = edited && !editorShowsWholeDocument();
  if (color == clNone) color = cell.Color;
  // Colour precedence is selection, then the cell's own colour, then window colour behind an
  // editor that cannot show its whole document.
  if (color == clNone && oversizedEditor) color = clWindow;
  // Selection hides the cell's picture.
  const bool picture = cell.BackgroundImage() && cell.BackgroundStyle != rvbsColor && !selected;
  if (color != clNone || picture) {
    // With rvtoCellBelowBorders the fill extends bw pixels under the cell border.
    const QRect back = (Options & rvtoCellBelowBorders) ? rc.adjusted(-bw, -bw, bw, bw) : rc;
    if (oversizedEditor) {
      // Behind an editor too small for its document: hatched, so the cut is seen.
      p.save();
      if (color != clNone) p.fillRect(back.intersected(clip), RVQColor(color));
      QBrush hatch(RVQColor(CellBorderColor == clNone ? clWindowText : CellBorderColor), Qt::FDiagPattern);
      // The hatch origin is the cell corner, so the pattern lines up with the cell on every
      // repaint.
      p.setBrushOrigin(back.topLeft());
      p.fillRect(back.intersected(clip), hatch);
      p.restore();
    } else if (picture) {
      RVDrawItemBackground(p, cell.BackgroundImage(), cell.BackgroundStyle, back, clip, color);
    } else {
      p.fillRect(back.intersected(clip), RVQColor(color));
    }
  }
  if (rc.intersects(clip) && cell.DrawItems.Count() > 0) {
    p.save();
    // Content is confined to the cell only when it may be wider or taller than the cell.
    if (Options & (rvtoIgnoreContentWidth | rvtoIgnoreContentHeight)) p.setClipRect(rc, Qt::IntersectClip);
    // The content's origin is the cell corner plus padding and the vertical offset. It is passed
    // negated, and the clip is narrowed to the cell.
    const int ox = rc.left() + CellPadding, oy = rc.top() + CellPadding + cell.ContentVOffset;
    const_cast<TRVTableCellData&>(cell).PaintTo(p, -ox, -oy, clip.intersected(rc), false);
    p.restore();
  }
  // A cell's own border colours override the table's cell defaults unless they are clNone.
  const TColor borderColor = cell.BorderColor == clNone ? CellBorderColor : cell.BorderColor;
  const TColor light = cell.BorderLightColor == clNone ? CellBorderLightColor : cell.BorderLightColor;
  // The border encloses rc by bw on every side; right and bottom get +1 because DrawBorder takes
  // them as exclusive.
  DrawBorder(p, rc.left() - bw, rc.top() - bw, rc.right() + 1 + bw, rc.bottom() + 1 + bw, bw, light, borderColor,
             Color, CellBorderStyle, grid, false, clip, &cell.VisibleBorders, row, col);
}

// Cells are painted after the table background, rules and outer border, so cell fills cover the
// rules where they overlap.
void TRVTableItemInfo::PaintTo(QPainter& p, int x, int y, const QRect& clip, TColor docColor) const {
  const TRVTableItemFormattingInfo& f = Formatting;
  SetPaintedPosition(x, y);
  // The cell editor follows the table when the document scrolls.
  if (editor_ && p.device() == editor_->parentWidget()) const_cast<TRVTableItemInfo*>(this)->placeEditor();
  // Rows or columns changed since the last layout: nothing to paint until
  // the table is laid out again.
  if (int(f.RowTops.size()) != RowCount() || int(f.ColumnLefts.size()) != ColCount()) return;
  const TCustomRVFormattedData* host = HostFormatted();
  // Selected cells, or every cell of a table inside the document's
  // selection, take the document's selection colour.
  TColor selColor = clNone;
  // Focus on the document or on the cell editor picks the active selection colour; otherwise the
  // inactive one is used.
  if (host && host->GetRVStyle())
    selColor = host->IsControlFocused() || (editor_ && editor_->hasFocus()) ? host->GetRVStyle()->SelColor
                                                                            : host->GetRVStyle()->InactiveSelColor;
  const bool wholeSelected = selColor != clNone && IsInDocSelection();
  // Without a cell selection or a whole-table selection, no cell is painted as selected.
  if (!(State & rvtsSelExists) && !wholeSelected) selColor = clNone;
  p.save();
  const QRect table(x, y, f.Width, f.Height);
  RVDrawItemBackground(p, backgroundImage_.get(), BackgroundStyle, table, clip, Color);
  const int m = RowCount(), n = ColCount();
  int firstRow = 0;
  // The outer border is taken off first, so a clip above the first row gives row 0.
  if (!f.RowTops.empty()) firstRow = findStartIndex(clip.top() - y - BorderWidth, f.RowTops);
  paintRules(p, x, y, clip, firstRow);
  // docColor is the background here, so the raised and lowered highlight is chosen against the
  // document rather than the table.
  DrawBorder(p, x, y, x + f.Width, y + f.Height, BorderWidth, BorderLightColor, BorderColor, docColor, BorderStyle,
             false, false, clip, nullptr, -1, -1);
  const bool grid = (State & rvtsEditMode) && !(Options & rvtoHideGridLines);
  const int bw = CellBorderWidth;
  if (m > 0 && n > 0 && int(f.RowTops.size()) == m) {
    // Cells that start above the first visible row and reach into it are
    // painted first, so nothing above the clip is walked.
    if (firstRow > 0)
      for (int c = n - 1; c >= 0;) {
        int mr, mc;
        const TRVTableCellData* cell = Rows.GetCoveringCell(firstRow, c, mr, mc);
        if (cell && mr < firstRow) paintCell(p, *cell, mr, mc, x, y, clip, selColor, wholeSelected, grid);
        c = cell ? mc - 1 : c - 1;
      }
    for (int r = firstRow; r < m; ++r) {
      // Rows are laid out top to bottom, so the first row starting below the clip ends the loop.
      if (y + f.RowTops[size_t(r)] > clip.bottom() + bw) break;
      for (int c = 0; c < n; ++c) {
        const TRVTableCellData* cell = GetCell(r, c);
        // Positions without a cell of their own are skipped.
        if (!cell) continue;
        // Columns run left to right, so a cell starting past the clip ends the row.
        if (x + cell->Left() > clip.right() + bw) break;
        paintCell(p, *cell, r, c, x, y, clip, selColor, wholeSelected, grid);
      }
    }
  }
  p.restore();
}

void TRVTableItemInfo::PaintFullWidth(QPainter& painter, int left, int top, const QRect& clip,
                                      TColor docColor) const {
  PaintTo(painter, left, top, clip, docColor);
}

// rect is in the editor's coordinates. The table rectangle is rebuilt from the cell's content
// corner so the table picture lines up with the one painted behind the cell. A negative
// ContentVOffset counts as 0 here.
void TRVTableItemInfo::DrawEditorBackground(QPainter& p, const TRVTableCellData& cell, const QRect& rect) const {
  // The editor's corner lies at the cell's content corner in the table.
  const int ox = cell.Left() + CellPadding, oy = cell.Top() + CellPadding + std::max(0, cell.ContentVOffset);
  const QRect table(rect.left() - ox, rect.top() - oy, Formatting.Width, Formatting.Height);
  // An uncoloured table shows the paragraph's background instead.
  const TColor color = Color != clNone ? Color : paraBackColor();
  if (backgroundImage_ && BackgroundStyle != rvbsColor) {
    RVDrawItemBackground(p, backgroundImage_.get(), BackgroundStyle, table, rect, color);
    return;
  }
  if (color != clNone) p.fillRect(rect, RVQColor(color));
}

// Precedence is cell colour, then paragraph background, then docColor if useDocColor is set.
TColor TRVTableItemInfo::GetPrintCellColor(const TRVTableCellData& cell, bool useDocColor, TColor docColor) const {
  if (cell.Color != clNone) return cell.Color;
  const TColor para = paraBackColor();
  if (para != clNone) return para;
  return useDocColor ? docColor : clNone;
}

// The stored rect is relative to the fullRect later passed to DrawBackgroundForPrinting. The cell
// pointer is kept, not owned, and must outlive the printing calls that use it.
void TRVTableItemInfo::SetPrintingCell(const TRVTableCellData* cell, const QRect& rect) const {
  printingCell_ = cell;
  printingCellRect_ = rect;
}

void TRVTableItemInfo::DrawBackgroundForPrinting(QPainter& p, const QRect& rect, const QRect& fullRect,
                                                 int colorMode, int kind) const {
  // kind 0 draws nothing, kind 1 draws only the table background, and any other kind also draws
  // the cell set by SetPrintingCell.
  if (kind == 0) return;
  const auto mode = TRVColorMode(colorMode);
  TColor color = Color;
  // The white-background option takes precedence over the colour mode; clNone stays clNone.
  if (color != clNone) color = (PrintOptions & rvtoWhiteBackground) ? clWhite : GetBackColorForColorMode(color, mode);
  // The table picture is laid out over fullRect but painted only inside rect.
  if (backgroundImage_ && BackgroundStyle != rvbsColor)
    RVDrawItemBackground(p, backgroundImage_.get(), BackgroundStyle, fullRect, rect, color);
  else if (color != clNone)
    p.fillRect(rect, RVQColor(color));
  if (kind == 1 || !printingCell_) return;
  // The stored cell rectangle is moved from table coordinates to the page using fullRect's corner.
  const QRect cellRect = printingCellRect_.translated(fullRect.topLeft());
  TColor cellColor = printingCell_->Color;
  if (cellColor != clNone)
    cellColor = (PrintOptions & rvtoWhiteBackground) ? clWhite : GetBackColorForColorMode(cellColor, mode);
  if (printingCell_->BackgroundImage() && printingCell_->BackgroundStyle != rvbsColor)
    RVDrawItemBackground(p, printingCell_->BackgroundImage(), printingCell_->BackgroundStyle, cellRect,
                         cellRect.intersected(rect), cellColor);
  else if (cellColor != clNone)
    p.fillRect(cellRect.intersected(rect), RVQColor(cellColor));
}

}  // namespace tavolin
