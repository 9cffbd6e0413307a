// A table printed: its layout for the device, its page parts, and its
// painting on the device.

#include "richtext/tables/RVTablePrint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "richtext/document/RVGraphic.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/tables/RVTable.h"
#include "richtext/tables/RVTableWidths.h"

namespace tavolin {

namespace {

// Picks the cell's own vertical alignment, falls back to its row's when the cell keeps the
// default, and uses middle when both keep it. For example, cell default and row bottom gives
// bottom, while cell and row both default give middle.
int cellVAlign(const TRVTableCellData& cell) {
  int v = cell.VAlign;
  if (v == rvcVDefault && cell.Row()) v = cell.Row()->VAlign;
  return v == rvcVDefault ? rvcMiddle : v;
}

}  // namespace

// Each call builds a new print item bound to this table and the given resolutions; the data
// argument plays no part.
TRVDrawLineInfo* TRVTableItemInfo::CreatePrintingDrawItem(TCustomRVData*,
                                                          const TRVDeviceResolutions& sad) const {
  return new TRVTablePrintInfo(this, sad);
}

// The formatting record starts empty, so laidOut() stays false until FormatForDevice fills it.
// Whether headings repeat is read from the table only here, at construction.
TRVTablePrintInfo::TRVTablePrintInfo(const TRVTableItemInfo* table, const TRVDeviceResolutions& sad)
    : table_(table), sad_(sad), formatting_(std::make_unique<TRVTableItemFormattingInfo>()) {
  HeadingsRepeatable = table->HeadingRowsRepeatable();
}

TRVTablePrintInfo::~TRVTablePrintInfo() = default;

int TRVTablePrintInfo::RepeatedRows() const {
  // Clamps the heading count to the rows that exist: 3 heading rows in a 2-row table give 2, and a
  // table whose headings do not repeat gives 0.
  return HeadingsRepeatable ? std::min<int>(table_->HeadingRowCount, table_->RowCount()) : 0;
}

const TCellPtblRVData* TRVTablePrintInfo::CellCopy(int row, int col) const {
  // Cells are stored row-major, so the index is row * ColCount + col. A null result means an index
  // outside the grid, or an empty single cell that got no copy.
  const size_t i = size_t(row) * size_t(table_->ColCount()) + size_t(col);
  return row >= 0 && col >= 0 && col < table_->ColCount() && i < copies_.size() ? copies_[i].get() : nullptr;
}

QRect TRVTablePrintInfo::CellRect(int row, int col) const {
  const size_t i = size_t(row) * size_t(table_->ColCount()) + size_t(col);
  // Uses the same row-major index as CellCopy; an empty QRect comes back for any position outside
  // the grid.
  return row >= 0 && col >= 0 && col < table_->ColCount() && i < cellRects_.size() ? cellRects_[i] : QRect();
}

bool TRVTablePrintInfo::laidOut() const {
  // True only when every layout vector matches the table's current grid. A table whose row or
  // column count changed after formatting is then treated as not laid out.
  const int m = table_->RowCount(), n = table_->ColCount();
  return m > 0 && int(formatting_->RowTops.size()) == m && int(formatting_->ContentHeights.size()) == m &&
         int(formatting_->ColumnLefts.size()) == n && cellRects_.size() == size_t(m) * size_t(n);
}

// ----------------------------------------------------------- layout

bool TRVTablePrintInfo::FormatForDevice(TCustomRVFormattedData& host, int availWidth) {
  // Only printable hosts are laid out; for any other host this returns false before any earlier
  // layout is cleared.
  auto* parent = dynamic_cast<TCustomPrintableRVData*>(&host);
  if (!parent) return false;
  host_ = parent;
  sad_ = host.GetScreenAndDevice();
  const TRVTableItemInfo& t = *table_;
  TRVTableItemFormattingInfo& f = *formatting_;
  // All earlier results are dropped before recomputing, so the vectors that laidOut() checks come
  // from this pass alone.
  f = TRVTableItemFormattingInfo();
  copies_.clear();
  cellRects_.clear();
  PartsList.clear();
  auto sx = [&](int v) { return ScreenToDeviceX(v, sad_); };
  auto sy = [&](int v) { return ScreenToDeviceY(v, sad_); };
  const int n = t.ColCount(), m = t.RowCount();
  // A table with no rows is only its outer border and border spacing on each side. For example,
  // BorderWidth 1 and BorderHSpacing 2 give a width of sx(6).
  if (t.Rows.IsEmpty()) {
    f.Width = sx(2 * (t.BorderWidth + t.BorderHSpacing));
    f.Height = sy(2 * (t.BorderWidth + t.BorderVSpacing));
    SetSize(f.Width, f.Height);
    return true;
  }
  // One slot per grid position; slots stay null where no copy is made.
  copies_.resize(size_t(m) * size_t(n));
  cellRects_.assign(size_t(m) * size_t(n), QRect());
  // Copies of the cells that show something, or that span.
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c) {
      TRVTableCellData* cell = t.GetCell(r, c);
      if (!cell) continue;
      // The copy is built from the cell's screen layout data, which the constructor takes as
      // non-const.
      auto& source = const_cast<TCustomRVFormattedData&>(t.LayoutData(*cell));
      // Empty single cells get no copy; their width and height are then read from the screen
      // layout data further down.
      if (!TRVTableCellData::DocHasContent(source, false) && cell->SpannedRows == 1 && cell->SpannedColumns == 1)
        continue;
      auto copy = std::make_unique<TCellPtblRVData>(*cell, source, parent, this);
      copy->CellColor = t.GetPrintCellColor(*cell, true, host.Color);
      // A cell without its own colour shows the background of what lies behind it.
      copy->UseParentBackground = cell->Color == clNone;
      copy->Color = copy->CellColor;
      copies_[size_t(r) * size_t(n) + size_t(c)] = std::move(copy);
    }
  const int pad = sx(t.CellPadding), cb = sx(t.CellBorderWidth), hs = sx(t.CellHSpacing);
  // H is the horizontal space outside the cells' content and padding: the n-1 gaps, border plus
  // border spacing on both sides, and two cell borders per column. For example, n=3, CellHSpacing
  // 2, BorderWidth 1, BorderHSpacing 2 and CellBorderWidth 1 give 4+6+6=16 screen pixels before
  // scaling.
  const int H = sx((n - 1) * t.CellHSpacing + 2 * (t.BorderWidth + t.BorderHSpacing) + n * 2 * t.CellBorderWidth);
  // Pixel-only: the table is then as wide as its columns need.
  const bool pixelOnly = t.PixelOnlyColumns();
  // Positive BestWidth is in screen pixels. Negative BestWidth is a percent of availWidth, so -50
  // of 1000 gives 500. Zero takes availWidth, or 0 for pixel-only tables, whose width is rebuilt
  // from the columns below.
  f.Width = t.BestWidth > 0 ? sx(t.BestWidth)
                            : t.BestWidth < 0 ? availWidth * -t.BestWidth / 100 : (pixelOnly ? 0 : availWidth);
  // S is the room for columns with their padding; C is the room for content alone.
  const int S = f.Width - H;
  const int C = S - sx(n * 2 * t.CellPadding);
  const bool ignore = t.Options & rvtoIgnoreContentWidth;
  // The cells' least widths, measured with the device's fonts.
  auto minWidth = [&](int r, int c) {
    const TRVTableCellData& cell = *t.GetCell(r, c);
    const TCellPtblRVData* copy = CellCopy(r, c);
    const TCustomRVData& d = copy ? static_cast<const TCustomRVData&>(*copy) : t.LayoutData(cell);
    if (d.ItemCount() == 0) return 0;
    TRVStyle* st = d.GetRVStyle();
    if (d.ItemCount() == 1 && d.GetItemStyle(0) >= 0 && d.GetItemTextRaw(0).isEmpty()) {
      if (!st || d.GetItemPara(0) >= st->ParaStyles().Count()) return 0;
      const TParaInfo* p = st->ParaStyles().Items(d.GetItemPara(0));
      return sx(p->FirstIndent + p->LeftIndent + p->RightIndent);
    }
    const int w = copy ? copy->GetDocumentMinWidth() : 0;
    return w == 0 ? sx(10) : w;
  };
  std::vector<int> w(size_t(n), 0), cellMin(size_t(m) * size_t(n), 0);
  // With content width ignored, every minimum stays 0, so M is 0 and the columns are always shared
  // out.
  if (!ignore) {
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < n; ++c)
        if (const TRVTableCellData* cell = t.GetCell(r, c)) {
          const int v = minWidth(r, c);
          cellMin[size_t(r) * size_t(n) + size_t(c)] = v;
          // Only single-column cells set column minimums here. Spanning cells are handled in a
          // second pass, once all these minimums are known.
          if (cell->SpannedColumns == 1) w[size_t(c)] = std::max(w[size_t(c)], v);
        }
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < n; ++c)
        if (const TRVTableCellData* cell = t.GetCell(r, c); cell && cell->SpannedColumns > 1)
          SpreadSpanNeed(w, c, cell->SpannedColumns, cellMin[size_t(r) * size_t(n) + size_t(c)], pad, hs, cb);
  }
  const int M = std::accumulate(w.begin(), w.end(), 0);
  // The widest pixel BestWidth among a column's single-column cells. The result is 0 as soon as
  // any of those cells asks for a percent.
  auto colPixel = [&](int c) {
    int px = 0;
    for (int r = 0; r < m; ++r)
      if (const TRVTableCellData* cell = t.GetCell(r, c); cell && cell->SpannedColumns == 1) {
        if (cell->BestWidth < 0) return 0;
        px = std::max(px, sx(cell->BestWidth));
      }
    return px;
  };
  // The largest percent request in the column, taken as a share of S. For example, S=800 and
  // BestWidth -25 give 200.
  auto colPercent = [&](int c) {
    int pc = 0;
    for (int r = 0; r < m; ++r)
      if (const TRVTableCellData* cell = t.GetCell(r, c); cell && cell->SpannedColumns == 1 && cell->BestWidth < 0)
        pc = std::max(pc, S * -cell->BestWidth / 100);
    return pc;
  };
  // When the minimums fit or the table is pixel-only, the room is shared among the columns.
  // Otherwise the table grows by the shortfall: M=900 and C=800 widen it by 100, and the columns
  // keep their minimums.
  if (pixelOnly || M < C) {
    ShareColumnWidths(w, C, pad, pixelOnly, colPixel, colPercent);
    if (pixelOnly) f.Width = H + sx(n * 2 * t.CellPadding) + std::accumulate(w.begin(), w.end(), 0);
  } else {
    f.Width += M - C;
  }
  // Columns are placed, and each copy is formatted at its final width, before the heights are
  // read, because DocumentHeight depends on that width.
  placeColumns(w);
  // Row heights from the laid-out copies.
  const bool ignoreHeight = t.Options & rvtoIgnoreContentHeight;
  // Returns the cell's scaled BestHeight. The document height counts too, unless content height is
  // ignored and the cell has a BestHeight of its own; cells without a copy use their scaled screen
  // height.
  auto contentHeight = [&](int r, int c) {
    const TRVTableCellData& cell = *t.GetCell(r, c);
    int h = sy(cell.BestHeight);
    if (cell.BestHeight == 0 || !ignoreHeight) {
      const TCellPtblRVData* copy = CellCopy(r, c);
      h = std::max(h, copy ? copy->DocumentHeight : sy(t.LayoutData(cell).DocumentHeight));
    }
    return h;
  };
  f.ContentHeights.assign(size_t(m), 0);
  for (int r = 0; r < m; ++r) {
    int h = 0;
    for (int c = 0; c < n; ++c)
      if (const TRVTableCellData* cell = t.GetCell(r, c); cell && cell->SpannedRows == 1)
        h = std::max(h, contentHeight(r, c));
    // A row with no single-row cell, or only zero heights, still gets sy(10).
    f.ContentHeights[size_t(r)] = h == 0 ? sy(10) : h;
  }
  // Rows joined by a span grow, in proportion, to what the spanning cell needs.
  const int padY = sy(t.CellPadding), cbY = sy(t.CellBorderWidth), vs = sy(t.CellVSpacing);
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c)
      if (const TRVTableCellData* cell = t.GetCell(r, c); cell && cell->SpannedRows > 1) {
        // cur is the span's present height: the rows' content plus padding, with spacing and
        // borders counted only between the spanned rows, hence the start one gap below zero.
        const int need = contentHeight(r, c) + 2 * padY;
        int cur = -(vs + 2 * cbY), weights = 0;
        const int lastRow = std::min(m, r + cell->SpannedRows);
        for (int k = r; k < lastRow; ++k) {
          cur += f.ContentHeights[size_t(k)] + vs + 2 * padY + 2 * cbY;
          weights += f.ContentHeights[size_t(k)];
        }
        // The shortfall is shared in proportion to content heights, each share taken against the
        // weight still left, so the last row absorbs the rounding. For example, heights 10 and 30
        // with diff 8 get 2 and then 6. Spans are handled in row-major order, so later spans see
        // rows already grown by earlier ones.
        int diff = need - cur;
        for (int k = r; diff > 0 && k < lastRow; ++k) {
          const int share = weights > 0 ? RVMulDiv(f.ContentHeights[size_t(k)], diff, weights) : diff;
          weights -= f.ContentHeights[size_t(k)];
          f.ContentHeights[size_t(k)] += share;
          diff -= share;
        }
      }
  // Total height: two paddings and two cell borders per row, the spacing between rows, border plus
  // border spacing top and bottom, and all content heights.
  f.Height = sy(2 * (t.CellPadding * m + t.BorderWidth + t.BorderVSpacing) + t.CellVSpacing * (m - 1) +
                m * 2 * t.CellBorderWidth) +
             std::accumulate(f.ContentHeights.begin(), f.ContentHeights.end(), 0);
  // Rows are placed only after every span has grown its rows, so tops and cell heights use the
  // final content heights.
  placeRows();
  SetSize(f.Width, f.Height);
  return true;
}

void TRVTablePrintInfo::placeColumns(const std::vector<int>& widths) {
  const TRVTableItemInfo& t = *table_;
  TRVTableItemFormattingInfo& f = *formatting_;
  const int n = t.ColCount(), m = t.RowCount();
  const int pad = ScreenToDeviceX(t.CellPadding, sad_);
  // The gaps are spread with their remainders carried on: no pixel is lost.
  const int T0 = ScreenToDeviceX(n * (2 * (t.CellPadding + t.CellBorderWidth) + t.CellHSpacing), sad_);
  // T0 holds the padding, borders and spacing of all n columns in device pixels. SpreadStarts
  // receives it with the left edge of the first column.
  f.ContentWidths = widths;
  f.ColumnLefts =
      SpreadStarts(ScreenToDeviceX(t.BorderWidth + t.BorderHSpacing + t.CellBorderWidth, sad_), T0, f.ContentWidths);
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c)
      if (const TRVTableCellData* cell = t.GetCell(r, c)) {
        // A cell's width is its own content plus two paddings, the content widths of the further
        // columns it spans (cut at the last column), and their share of T0. For example, T0=30,
        // n=3 and a span of 2 add 10.
        int wd = f.ContentWidths[size_t(c)] + 2 * pad;
        for (int k = c + 1; k < std::min(n, c + cell->SpannedColumns); ++k) wd += f.ContentWidths[size_t(k)];
        wd += RVMulDiv(T0, cell->SpannedColumns - 1, n);
        QRect& rc = cellRects_[size_t(r) * size_t(n) + size_t(c)];
        rc.setLeft(f.ColumnLefts[size_t(c)]);
        rc.setWidth(wd);
        // The copy's content starts one padding inside the cell and is formatted at once for the
        // width left after both paddings.
        if (TCellPtblRVData* copy = copies_[size_t(r) * size_t(n) + size_t(c)].get()) {
          copy->CellLeft = rc.left();
          copy->DX = pad;
          copy->Width = std::max(0, wd - 2 * pad);
          copy->Format();
        }
      }
}

void TRVTablePrintInfo::placeRows() {
  const TRVTableItemInfo& t = *table_;
  TRVTableItemFormattingInfo& f = *formatting_;
  const int n = t.ColCount(), m = t.RowCount();
  const int pad = ScreenToDeviceY(t.CellPadding, sad_);
  // The vertical counterpart of placeColumns: T0 sums each row's paddings, borders and spacing,
  // and RowTops start after the top border.
  const int T0 = ScreenToDeviceY(m * (2 * (t.CellPadding + t.CellBorderWidth) + t.CellVSpacing), sad_);
  f.RowTops =
      SpreadStarts(ScreenToDeviceY(t.BorderWidth + t.BorderVSpacing + t.CellBorderWidth, sad_), T0, f.ContentHeights);
  for (int r = 0; r < m; ++r) {
    const int y = f.RowTops[size_t(r)];
    for (int c = 0; c < n; ++c)
      if (const TRVTableCellData* cell = t.GetCell(r, c)) {
        // Spanned rows add their content heights and their share of T0, with the span cut at the
        // last row.
        int h = f.ContentHeights[size_t(r)] + 2 * pad;
        for (int k = r + 1; k < std::min(m, r + cell->SpannedRows); ++k) h += f.ContentHeights[size_t(k)];
        h += RVMulDiv(T0, cell->SpannedRows - 1, m);
        QRect& rc = cellRects_[size_t(r) * size_t(n) + size_t(c)];
        rc.setTop(y);
        rc.setHeight(h);
        if (TCellPtblRVData* copy = copies_[size_t(r) * size_t(n) + size_t(c)].get()) {
          copy->CellTop = y;
          copy->DY = pad;
          copy->Height = std::max(0, h - 2 * pad);
          const int docH = copy->DocumentHeight;
          // The offset is added after DY. Take h=100, docH=40 and pad=5: middle gives 25, so the
          // document starts at 30 and is centred; bottom gives 50, so it ends at 95, one padding
          // above the cell's bottom; top gives 0.
          switch (cellVAlign(*cell)) {
            case rvcMiddle: copy->ContentVOffset = (h - docH) / 2 - pad; break;
            case rvcBottom: copy->ContentVOffset = h - docH - 2 * pad; break;
            default: copy->ContentVOffset = 0; break;
          }
        }
      }
  }
}

// ----------------------------------------------------------- page parts

int TRVTablePrintInfo::end(int row) const {
  // RowTops of the row plus its content height; the split arithmetic measures rows by this value.
  return formatting_->RowTops[size_t(row)] + formatting_->ContentHeights[size_t(row)];
}

// The top border with the repeated heading rows, and the bottom border.
int TRVTablePrintInfo::fixedPart() const {
  // For example, two repeated rows with RowTops[2]=60, Height=500 and end(m-1)=490 give 60+10=70.
  const int m = table_->RowCount();
  return formatting_->RowTops[size_t(RepeatedRows())] + (formatting_->Height - end(m - 1));
}

bool TRVTablePrintInfo::InitSplit() {
  // The parts are rebuilt from scratch on each call.
  PartsList.clear();
  const int m = table_->RowCount();
  // A table not laid out for the device (or for another grid) is not cut.
  if (!(table_->PrintOptions & rvtoRowsSplit) || m == 0 || !laidOut()) return false;
  // When headings fill the whole table, no body rows are left to split.
  if (HeadingsRepeatable && table_->HeadingRowCount >= m) return false;
  // The first part holds every row after the repeated headings, at the full table height.
  auto part = std::make_unique<TRVTablePrintPart>();
  part->FirstRow = RepeatedRows();
  part->RowCount = m - part->FirstRow;
  part->Height = formatting_->Height;
  PartsList.push_back(std::move(part));
  return true;
}

bool TRVTablePrintInfo::CanSplitFirst(int y) {
  const int m = table_->RowCount();
  if (m == 0 || !laidOut()) return false;
  if (HeadingsRepeatable && table_->HeadingRowCount >= m) return false;
  // g is the last row of the first body group, which cannot be cut apart.
  const int g = table_->GetRowGroupEnd(RepeatedRows());
  const int bottom = formatting_->Height - end(m - 1);
  // True when that group ends above y, once the space the bottom border needs has been kept free.
  return end(g) < y - bottom;
}

bool TRVTablePrintInfo::SplitAt(int y) {
  // SplitAt may only follow a successful InitSplit, which creates the part it cuts.
  if (PartsList.empty()) throw ERichTextError("Internal printing error");
  auto* part = static_cast<TRVTablePrintPart*>(PartsList.back().get());
  const int m = table_->RowCount();
  // A part of one row cannot be cut, and a part that fits above y needs no cut.
  if (part->RowCount <= 1 || y >= part->Height) return false;
  if (HeadingsRepeatable && table_->HeadingRowCount >= m) return false;
  const int s = part->FirstRow;
  const int last = s + part->RowCount - 1;
  const int d = fixedPart();
  const std::vector<int>& tops = formatting_->RowTops;
  int r = s + 1;
  while (r <= last && end(r) < y + tops[size_t(s)] - d) ++r;
  if (r > last) return false;
  // The cut is moved to the start of that row's group. If that would leave the first row alone or
  // come before it, the part keeps the whole first group instead.
  int f = table_->GetRowGroupStart(r);
  if (f <= s + 1) f = table_->GetRowGroupEnd(s) + 1;
  const int g = f - s;
  // A group that covers the whole part cannot be split.
  if (part->RowCount == g) return false;
  // The block of rows the part starts with reaches past the part's end.
  if (part->RowCount < g) throw ERichTextError("Internal printing error");
  part->RowCount = g;
  // Each part's height is the fixed border-and-heading space plus its rows' extent; paint()
  // recomputes the same value.
  part->Height = d + end(f - 1) - tops[size_t(s)];
  auto next = std::make_unique<TRVTablePrintPart>();
  next->FirstRow = f;
  next->RowCount = last - f + 1;
  next->Height = d + end(last) - tops[size_t(f)];
  PartsList.push_back(std::move(next));
  return true;
}

// ----------------------------------------------------------- painting

bool TRVTablePrintInfo::PrintPart(QPainter& painter, int x, int y, int partNo,
                                  const TCustomRVFormattedData& host) const {
  // Only the host this item was laid out for is printed; any other host returns false without
  // drawing.
  if (host_ != &host) return false;
  paint(painter, x, y, partNo, host.Color, host.GetColorMode());
  return true;
}

void TRVTablePrintInfo::DrawPart(QPainter& painter, int partNo, int x, int y, TColor docColor) const {
  // Before any layout there is no host, and full colour is used.
  paint(painter, x, y, partNo, docColor, host_ ? host_->GetColorMode() : rvcmColor);
}

void TRVTablePrintInfo::printBorder(QPainter& p, int l, int t, int r, int b, int width, TColor light, TColor color,
                                    TColor back, int style, const QRect& clip, const TRVBooleanRect* visible,
                                    int row, int col, TRVColorMode mode) const {
  // Lines grow only on a device finer than the screen. Colour-style borders grow on all four
  // sides; halftone borders grow only left and top.
  if (width > 0 && (sad_.ppixDevice > sad_.ppixScreen || sad_.ppiyDevice > sad_.ppiyScreen)) {
    // On a finer device the lines grow by a pixel outwards, so that
    // neighbouring borders still meet.
    if (style == rvtbColor) {
      l -= 1;
      t -= 1;
      r += 1;
      b += 1;
      width += 1;
    } else if (table_->PrintOptions & rvtoHalftoneBorders) {
      l -= 1;
      t -= 1;
      width += 1;
    }
  }
  // Both border colours follow the colour mode, and the back colour is passed on unchanged.
  table_->DrawBorder(p, l, t, r, b, width, GetColorForColorMode(light, mode), GetColorForColorMode(color, mode),
                     back, style, false, true, clip, visible, row, col);
}

void TRVTablePrintInfo::paintCell(QPainter& p, int row, int col, int x, int y, const QRect& clip,
                                  TRVColorMode mode) const {
  const TRVTableItemInfo& t = *table_;
  const TRVTableCellData* cell = t.GetCell(row, col);
  if (!cell) return;
  const QRect rc = CellRect(row, col).translated(x, y);
  const int bw = ScreenToDeviceX(t.CellBorderWidth, sad_);
  // With cells drawn below borders, the background reaches under the cell border by its width on
  // every side.
  const QRect back = (t.Options & rvtoCellBelowBorders) ? rc.adjusted(-bw, -bw, bw, bw) : rc;
  // Saving and restoring keeps this clip from reaching the content and borders drawn later.
  p.save();
  p.setClipRect(clip, Qt::IntersectClip);
  paintCellBackground(p, *cell, back, mode);
  p.restore();
  const TCellPtblRVData* copy = CellCopy(row, col);
  if (copy && rc.intersects(clip) && copy->DrawItems.Count() > 0) {
    p.save();
    // The content is cut at the cell only when ignored content sizes may let it overflow.
    if (t.Options & (rvtoIgnoreContentWidth | rvtoIgnoreContentHeight)) p.setClipRect(rc, Qt::IntersectClip);
    // What the cell's document draws behind itself is asked of the table
    // with the cell's place in screen pixels.
    const QRect screenRect(DeviceToScreenX(rc.left() - x, sad_), DeviceToScreenY(rc.top() - y, sad_),
                           DeviceToScreenX(rc.width(), sad_), DeviceToScreenY(rc.height(), sad_));
    // The table and printingCell_ must point at this cell while DrawInside runs, so that
    // DrawBackgroundBehind can paint the cell's background; both are cleared right after.
    t.SetPrintingCell(cell, screenRect);
    printingCell_ = cell;
    // The background rectangle is stored in page coordinates so DrawBackgroundBehind can move it
    // to any bitmap's corner.
    printingBack_ = host_ ? QRect(host_->PagePos(p, back.topLeft()), back.size()) : back;
    // The document's origin is the cell's content origin: padding plus the vertical alignment
    // offset.
    p.translate(rc.left() + copy->DX, rc.top() + copy->DY + copy->ContentVOffset);
    const_cast<TCellPtblRVData*>(copy)->DrawInside(p);
    printingCell_ = nullptr;
    t.SetPrintingCell(nullptr, QRect());
    p.restore();
  }
  // clNone in a cell's border colours means the table's colours are used.
  const TColor borderColor = cell->BorderColor == clNone ? t.CellBorderColor : cell->BorderColor;
  const TColor light = cell->BorderLightColor == clNone ? t.CellBorderLightColor : cell->BorderLightColor;
  // QRect's right() and bottom() are inclusive, hence the +1 before the border is pushed out by
  // its width.
  printBorder(p, rc.left() - bw, rc.top() - bw, rc.right() + 1 + bw, rc.bottom() + 1 + bw, bw, light, borderColor,
              t.Color, t.CellBorderStyle, clip, &cell->VisibleBorders, row, col, mode);
}

void TRVTablePrintInfo::paintCellBackground(QPainter& p, const TRVTableCellData& cell, const QRect& back,
                                            TRVColorMode mode) const {
  const TRVTableItemInfo& t = *table_;
  // A picture is used only when an image is set and the style is not plain colour.
  const bool picture = cell.BackgroundImage() && cell.BackgroundStyle != rvbsColor;
  TColor color = cell.Color;
  // A white background option turns every set cell colour white; otherwise the colour follows the
  // colour mode.
  if (color != clNone)
    color = (t.PrintOptions & rvtoWhiteBackground) ? clWhite : GetBackColorForColorMode(color, mode);
  if (color == clNone && !picture) return;
  if (picture) {
    // The picture keeps its screen size, scaled to the device.
    const double kx = double(sad_.ppixDevice) / std::max(1, sad_.ppixScreen);
    const double ky = double(sad_.ppiyDevice) / std::max(1, sad_.ppiyScreen);
    p.save();
    p.translate(back.topLeft());
    p.scale(kx, ky);
    const QRect local(0, 0, int(std::lround(back.width() / kx)), int(std::lround(back.height() / ky)));
    RVDrawItemBackground(p, cell.BackgroundImage(), cell.BackgroundStyle, local, local, color);
    p.restore();
  } else {
    p.fillRect(back, RVQColor(color));
  }
}

void TRVTablePrintInfo::DrawBackgroundBehind(QImage& bitmap, const QPoint& pagePos) const {
  // partOnPage_ is empty until paint() has run, and then nothing is drawn.
  if (partOnPage_.isEmpty()) return;
  const TRVColorMode mode = host_ ? host_->GetColorMode() : rvcmColor;
  QPainter bp(&bitmap);
  // Drawn as the part drew it on the page, moved to the bitmap's corner.
  bp.save();
  // The origin is the part's page position relative to the bitmap, so the table background lines
  // up with what the part drew on the page.
  bp.translate(partOnPage_.topLeft() - pagePos);
  bp.scale(double(sad_.ppixDevice) / std::max(1, sad_.ppixScreen), double(sad_.ppiyDevice) / std::max(1, sad_.ppiyScreen));
  const QRect local(0, 0, DeviceToScreenX(partOnPage_.width(), sad_), DeviceToScreenY(partOnPage_.height(), sad_));
  // whole covers the full table height while local covers only the part, the same pair that
  // paint() passes.
  const QRect whole(0, 0, local.width(), DeviceToScreenY(formatting_->Height, sad_));
  table_->DrawBackgroundForPrinting(bp, local, whole, mode, 1);
  bp.restore();
  // The current cell's background is added only while its document is being drawn, through
  // paintCell.
  if (printingCell_) paintCellBackground(bp, *printingCell_, printingBack_.translated(-pagePos), mode);
}

void TCellPtblRVData::PaintBackgroundToBitmap(const QPoint& pagePos, int paraNo,
                                              const TRVTablePrintInfo* itemBackground, QImage& bitmap) {
  // A missing style or paragraph is taken as no paragraph colour.
  const TParaInfo* para = GetRVStyle() ? GetRVStyle()->ParaStyles().At(paraNo) : nullptr;
  const TColor paraColor = para ? GetBackColorForColorMode(para->Background.Color, GetColorMode()) : clNone;
  // The table item is looked up only when its index lies within the parent's items.
  const TCustomRVItemInfo* tableItem =
      Table && Table->ItemNo >= 0 && Table->ItemNo < ParentPrintData->ItemCount() ? ParentPrintData->GetItem(Table->ItemNo)
                                                                                  : nullptr;
  // A paragraph with its own colour, or a table item that cannot be found, uses the base
  // behaviour. Otherwise the parent paints what lies behind the table, with Table passed as the
  // item background.
  if (paraColor != clNone || !tableItem) {
    TRectPtblRVData::PaintBackgroundToBitmap(pagePos, paraNo, nullptr, bitmap);
  } else {
    // The cell's own colour is drawn by the table over what lies behind
    // it, as on the page.
    ParentPrintData->PaintBackgroundToBitmap(pagePos, tableItem->ParaNo, Table, bitmap);
  }
  // Whatever lies behind comes first; the given item's background is then drawn over it.
  if (itemBackground) itemBackground->DrawBackgroundBehind(bitmap, pagePos);
}

void TRVTablePrintInfo::paint(QPainter& p, int x, int y, int partNo, TColor docColor, TRVColorMode mode) const {
  const TRVTableItemInfo& t = *table_;
  const TRVTableItemFormattingInfo& f = *formatting_;
  const int m = t.RowCount(), n = t.ColCount();
  auto sx = [&](int v) { return ScreenToDeviceX(v, sad_); };
  auto sy = [&](int v) { return ScreenToDeviceY(v, sad_); };
  // The rows drawn: all of them, or a part's below the repeated headings.
  int first = 0, last = m - 1, headings = 0;
  // A negative part number draws the whole table; a part number past the list draws nothing.
  if (partNo >= 0) {
    if (partNo >= int(PartsList.size())) return;
    const TRVTablePrintPart* part = Part(partNo);
    first = part->FirstRow;
    last = first + part->RowCount - 1;
    // Repeated headings are drawn only up to the part's first row. For example, with 2 heading
    // rows and FirstRow 2, the first part draws rows 0 and 1 in their own places.
    headings = HeadingsRepeatable ? std::min<int>(t.HeadingRowCount, first) : 0;
  }
  const bool rows = m > 0 && laidOut() && last < m && first <= last;
  // A table with rows that is not laid out, or a part outside the grid, draws nothing; a table
  // without rows still draws its border.
  if (m > 0 && !rows) return;
  // Where the part's first row is drawn, and the part's height.
  const int shift = rows ? f.RowTops[size_t(headings)] - f.RowTops[size_t(first)] : 0;
  const int height = rows ? f.RowTops[size_t(headings)] + (f.Height - end(m - 1)) + end(last) - f.RowTops[size_t(first)]
                          : f.Height;
  const QRect rect(x, y, f.Width, height);
  // The part's page rectangle is kept for DrawBackgroundBehind.
  partOnPage_ = host_ ? QRect(host_->PagePos(p, rect.topLeft()), rect.size()) : rect;
  // The clip has a 2-pixel margin for borders grown outward on finer devices; when it ends up
  // empty, nothing is drawn.
  QRect clip = rect.adjusted(-2, -2, 2, 2);
  if (p.hasClipping()) clip = clip.intersected(p.clipBoundingRect().toAlignedRect());
  if (clip.isEmpty()) return;
  const double kx = double(sad_.ppixDevice) / std::max(1, sad_.ppixScreen);
  const double ky = double(sad_.ppiyDevice) / std::max(1, sad_.ppiyScreen);
  p.save();
  // The table's colour or picture, as the table gives it for printing.
  {
    p.save();
    p.translate(x, y);
    p.scale(kx, ky);
    const QRect local(0, 0, DeviceToScreenX(f.Width, sad_), DeviceToScreenY(height, sad_));
    const QRect whole(0, 0, DeviceToScreenX(f.Width, sad_), DeviceToScreenY(f.Height, sad_));
    t.DrawBackgroundForPrinting(p, local, whole, mode, 1);
    p.restore();
  }
  // Rules, scaled to the device.
  const bool vRules = t.VRuleWidth > 0 && t.VRuleColor != clNone;
  const bool hRules = t.HRuleWidth > 0 && t.HRuleColor != clNone;
  if (vRules && n > 0) {
    const int rw = std::max(1, sx(t.VRuleWidth));
    const QColor c = RVQColor(GetColorForColorMode(t.VRuleColor, mode));
    // Vertical rules stop short of the horizontal outer rules when those are drawn.
    const int inset = hRules && t.HOutermostRule ? sx(t.BorderWidth + t.BorderVSpacing / 2) : 0;
    const int top = rect.top() + inset, bottom = rect.top() + height - inset;
    auto rule = [&](int pos) {
      if (bottom > top) p.fillRect(pos - rw / 2, top, rw, bottom - top, c);
    };
    if (t.VOutermostRule) rule(x + sx(t.BorderWidth + t.BorderHSpacing / 2));
    for (int col = 1; col < n && col < int(f.ColumnLefts.size()); ++col)
      rule(x + f.ColumnLefts[size_t(col)] - (sx(t.CellHSpacing + 2 * t.CellBorderWidth) + 1) / 2);
    // Odd rule widths move the right outer rule one pixel to the left.
    if (t.VOutermostRule) rule(x + f.Width - sx(t.BorderWidth + t.BorderHSpacing / 2) - (rw % 2));
  }
  if (hRules && rows) {
    const int rw = std::max(1, sy(t.HRuleWidth));
    const QColor c = RVQColor(GetColorForColorMode(t.HRuleColor, mode));
    const int inset = vRules && t.VOutermostRule ? sx(t.BorderWidth + t.BorderHSpacing / 2) : 0;
    const int left = x + inset, width = f.Width - 2 * inset;
    auto rule = [&](int pos) {
      if (width > 0) p.fillRect(left, pos - rw / 2, width, rw, c);
    };
    const int gap = (sy(t.CellVSpacing + 2 * t.CellBorderWidth) + 1) / 2;
    if (t.HOutermostRule) rule(y + sy(t.BorderWidth + t.BorderVSpacing / 2));
    // Between the repeated headings, then above every drawn row after the first.
    for (int r = 1; r < headings; ++r) rule(y + f.RowTops[size_t(r)] - gap);
    // With headings, a rule also separates them from the part's first row. The table's first row
    // never gets a rule above it.
    for (int r = headings > 0 ? first : first + 1; r <= last; ++r)
      if (r > 0) rule(y + shift + f.RowTops[size_t(r)] - gap);
    // Even rule widths move the bottom outer rule one pixel lower.
    if (t.HOutermostRule) rule(y + height - sy(t.BorderWidth + t.BorderVSpacing / 2) - 1 + (rw % 2 == 0 ? 1 : 0));
  }
  // The outer border closes the part.
  printBorder(p, x, y, x + f.Width, y + height, sx(t.BorderWidth), t.BorderLightColor, t.BorderColor,
              GetBackColorForColorMode(docColor, mode), t.BorderStyle, clip, nullptr, -1, -1, mode);
  if (rows) {
    // Headings stay at their own tops; body rows are moved by shift.
    for (int r = 0; r < headings; ++r)
      for (int c = 0; c < n; ++c) paintCell(p, r, c, x, y, clip, mode);
    for (int r = first; r <= last; ++r)
      for (int c = 0; c < n; ++c) paintCell(p, r, c, x, y + shift, clip, mode);
  }
  // Undoes the outer save made before the background was drawn.
  p.restore();
}

}  // namespace tavolin
