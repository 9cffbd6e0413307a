// Table layout (column widths, row heights, cell rectangles) and painting.

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "richtext/layout/RVDrawer.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/tables/RVTableWidths.h"

namespace tavolin {

namespace {

int mulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const qint64 p = qint64(a) * b;
  const qint64 half = (c > 0 ? c : -c) / 2;
  return int((p >= 0) == (c > 0) ? (p + (p >= 0 ? half : -half)) / c : (p - (p >= 0 ? half : -half)) / c);
}


int effectiveVAlign(const TRVTableCellData& cell) {
  int v = cell.VAlign;
  if (v == rvcVDefault && cell.Row()) v = cell.Row()->VAlign;
  return v == rvcVDefault ? rvcMiddle : v;
}

}  // namespace

namespace {

// Spreads the width a cell spanning columns c .. c + s - 1 needs over them:
// the narrowest columns are raised to an even share first, so that the
// columns end up as even as the need allows. Deep passes (rounding left a
// pixel or two) fall back to shares in proportion to the widths.
void spreadSpanNeedFrom(std::vector<int>& w, int c, int s, int need, int pad, int hs, int cb, int depth) {
  int cur = -(hs + 2 * cb);
  for (int k = c; k < c + s; ++k) cur += w[size_t(k)] + hs + 2 * pad + 2 * cb;
  const int extra = need + 2 * pad - cur;
  if (extra <= 0 || s <= 0) return;
  std::vector<int> wt(static_cast<size_t>(s));
  qint64 sum = 0;
  for (int k = 0; k < s; ++k) {
    wt[size_t(k)] = std::max(1, w[size_t(c + k)] + 2 * pad);
    sum += wt[size_t(k)];
  }
  if (depth > 30) {
    qint64 remTotal = sum + extra, remW = sum;
    for (int k = 0; k < s; ++k) {
      const int share = int((qint64(wt[size_t(k)]) * remTotal + remW / 2) / remW);
      remTotal -= share;
      remW -= wt[size_t(k)];
      w[size_t(c + k)] = std::max(w[size_t(c + k)], share - 2 * pad);
      if (remW <= 0) break;
    }
    return;
  }
  auto evenShare = [](qint64 total, int k) { return qint64(std::nearbyint(double(total) / k)); };
  std::vector<bool> take(static_cast<size_t>(s), true);
  qint64 total = sum + extra;
  int k = s;
  for (int i = 0; i < s && k > 0 && total >= 1; ++i)
    if (wt[size_t(i)] >= evenShare(total, k)) {
      take[size_t(i)] = false;
      total -= wt[size_t(i)];
      --k;
    }
  for (int i = 0; i < s && k > 0; ++i) {
    if (!take[size_t(i)]) continue;
    const qint64 v = evenShare(total, k);
    if (wt[size_t(i)] < v) w[size_t(c + i)] = int(v) - 2 * pad;
    total -= v;
    --k;
  }
  spreadSpanNeedFrom(w, c, s, need, pad, hs, cb, depth + 1);
}

}  // namespace

void SpreadSpanNeed(std::vector<int>& w, int c, int s, int need, int pad, int hs, int cb) {
  spreadSpanNeedFrom(w, c, s, need, pad, hs, cb, 0);
}

void ShareColumnWidths(std::vector<int>& w, int room, int pad, bool pixelOnly,
                       const std::function<int(int)>& colPixel, const std::function<int(int)>& colPercent) {
  const int n = int(w.size());
  std::vector<int> state(size_t(n), 0), wish(size_t(n), 0);
  int F = room - std::accumulate(w.begin(), w.end(), 0);
  if (!pixelOnly) {
    int D = 0;
    for (int c = 0; c < n; ++c) {
      wish[size_t(c)] = std::max(0, colPercent(c) - 2 * pad);
      if (wish[size_t(c)] == 0) continue;
      if (wish[size_t(c)] > w[size_t(c)]) {
        F += w[size_t(c)];
        D += wish[size_t(c)];
      } else {
        state[size_t(c)] = 2;
      }
    }
    D = std::max(D, F);
    int minsLeft = 0;
    for (int c = 0; c < n; ++c)
      if (wish[size_t(c)] > w[size_t(c)]) minsLeft += w[size_t(c)];
    for (int c = 0; c < n; ++c) {
      if (wish[size_t(c)] <= w[size_t(c)] || wish[size_t(c)] == 0) continue;
      minsLeft -= w[size_t(c)];
      int e = D > 0 ? mulDiv(wish[size_t(c)], F, D) : 0;
      D -= wish[size_t(c)];
      e = std::max(std::min(e, F - minsLeft), w[size_t(c)]);
      F -= e;
      w[size_t(c)] = e;
      state[size_t(c)] = 2;
    }
  }
  for (int c = 0; c < n && (pixelOnly || F > 0); ++c) {
    if (state[size_t(c)] != 0) continue;
    const int px = colPixel(c);
    if (px <= 0) continue;
    state[size_t(c)] = 1;
    if (w[size_t(c)] < px) {
      const int add = pixelOnly ? px - w[size_t(c)] : std::min(px - w[size_t(c)], F);
      w[size_t(c)] += add;
      if (!pixelOnly) F -= add;
    }
  }
  if (!pixelOnly && F > 0) {
    std::vector<int> free;
    for (int c = 0; c < n; ++c)
      if (state[size_t(c)] == 0) free.push_back(c);
    const bool anyPixel = std::count(state.begin(), state.end(), 1) > 0;
    if (!free.empty()) {
      for (size_t k = 0; k < free.size(); ++k) {
        const int share = F / int(free.size() - k);
        w[size_t(free[k])] += share;
        F -= share;
      }
    } else {
      // In proportion to the percent wishes, else to the pixel widths.
      std::vector<int> weight(size_t(n), 0);
      for (int c = 0; c < n; ++c) {
        if (!anyPixel) weight[size_t(c)] = state[size_t(c)] == 2 ? std::max(1, wish[size_t(c)]) : 0;
        else weight[size_t(c)] = wish[size_t(c)] > 0 ? 0 : std::max(1, colPixel(c));
      }
      int total = std::accumulate(weight.begin(), weight.end(), 0);
      for (int c = 0; c < n && total > 0; ++c) {
        if (!weight[size_t(c)]) continue;
        const int share = std::min(F, mulDiv(weight[size_t(c)], F, total));
        total -= weight[size_t(c)];
        w[size_t(c)] += share;
        F -= share;
      }
    }
  }
}

int TRVTableItemInfo::cellMinWidth(const TRVTableCellData& cellData) const {
  const TCustomRVFormattedData& cell = LayoutData(cellData);
  if (cell.ItemCount() == 0) return 0;
  TRVStyle* st = cell.GetRVStyle();
  if (cell.ItemCount() == 1 && cell.GetItemStyle(0) >= 0 && cell.GetItemTextRaw(0).isEmpty()) {
    if (!st || cell.GetItemPara(0) >= st->ParaStyles().Count()) return 0;
    const TParaInfo* p = st->ParaStyles().Items(cell.GetItemPara(0));
    return p->FirstIndent + p->LeftIndent + p->RightIndent;
  }
  if (!st) return 10;
  const int w = cell.GetDocumentMinWidth();
  return w == 0 ? 10 : w;
}

int TRVTableItemInfo::reusedMinWidth(const TRVTableCellData& cell) const {
  if (ReuseCellLayout && cell.MinWidthCache >= 0) return cell.MinWidthCache;
  return cellMinWidth(cell);
}

int TRVTableItemInfo::knownMinWidth(const TRVTableCellData& cell) const {
  if (minWidthsKnown_ && cell.MinWidthCache >= 0) return cell.MinWidthCache;
  return reusedMinWidth(cell);
}

int TRVTableItemInfo::cellContentHeight(const TRVTableCellData& cell) const {
  int content = 0;
  if (cell.BestHeight == 0 || !(Options & rvtoIgnoreContentHeight)) content = LayoutData(cell).DocumentHeight;
  return std::max(content, int(cell.BestHeight));
}

TRVTableItemInfo::MinWidthKey TRVTableItemInfo::minWidthKey() const {
  return {BestWidth, CellPadding, CellBorderWidth, CellHSpacing, BorderWidth, BorderHSpacing,
          Options, RowCount(), ColCount()};
}

void TRVTableItemInfo::formatCell(TRVTableCellData& cell) {
  // The edited cell's items are in its editor: the editor takes the
  // cell's width and lays them out before the rows take their heights.
  if (&LayoutData(cell) != &cell) return fitEditorWidth(cell);
  cell.Format();
  if (cell.NextJumpID != cell.NumberedJumps) jumpsKnown_ = false;
}

int TRVTableItemInfo::GetMinWidth() const {
  const int n = ColCount();
  if (Rows.IsEmpty()) return 2 * (BorderWidth + BorderHSpacing);
  // Asked after every change of the document around the table: while every
  // cell's measure is known and nothing changed, the last answer stands.
  const bool memo = minWidthsKnown_ && !(State & rvtsFormatInvalid);
  if (memo && minWidthMemo_ >= 0 && minWidthMemoKey_ == minWidthKey()) return minWidthMemo_;
  const int pad = CellPadding, cb = CellBorderWidth, hs = CellHSpacing;
  const int H = (n - 1) * hs + 2 * (BorderWidth + BorderHSpacing) + n * 2 * cb;
  std::vector<int> mins(size_t(n), 0);
  const bool ignore = Options & rvtoIgnoreContentWidth;
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < n; ++c)
      if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedColumns == 1) {
        int w = ignore ? 0 : knownMinWidth(*cell);
        if (BestWidth == 0) w = std::max(w, int(cell->BestWidth));
        mins[size_t(c)] = std::max(mins[size_t(c)], w);
      }
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < n; ++c)
      if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedColumns > 1) {
        int need = ignore ? 0 : knownMinWidth(*cell);
        if (BestWidth == 0) need = std::max(need, int(cell->BestWidth));
        SpreadSpanNeed(mins, c, cell->SpannedColumns, need, pad, hs, cb);
      }
  const int sum = std::accumulate(mins.begin(), mins.end(), 0);
  const int result = std::max(n * 2 * pad + H + sum, int(BestWidth > 0 ? BestWidth : 0));
  if (memo) {
    minWidthMemo_ = result;
    minWidthMemoKey_ = minWidthKey();
  }
  return result;
}

void TRVTableItemInfo::UpdateSizeForDocWidth(int docWidth) {
  const bool invalid = State & rvtsFormatInvalid;
  State &= ~rvtsFormatInvalid;
  Format(docWidth, invalid);
}

void TRVTableItemInfo::Format(int availWidth, bool force) {
  TRVTableItemFormattingInfo& f = Formatting;
  const int n = ColCount(), m = RowCount();
  if (Rows.IsEmpty()) {
    f = TRVTableItemFormattingInfo();
    f.Width = 2 * (BorderWidth + BorderHSpacing);
    f.Height = 2 * (BorderWidth + BorderVSpacing);
    return;
  }
  const int pad = CellPadding, cb = CellBorderWidth, hs = CellHSpacing;
  const int H = (n - 1) * hs + 2 * (BorderWidth + BorderHSpacing) + n * 2 * cb;
  // Pixel-only: every column has a cell of its own with a pixel width and no
  // percent anywhere; the table is then as wide as its columns need.
  bool pixelOnly = BestWidth == 0;
  for (int c = 0; c < n && pixelOnly; ++c) {
    bool own = false, pixel = false;
    for (int r = 0; r < m && pixelOnly; ++r) {
      int mr, mc;
      const TRVTableCellData* cell = Rows.GetCoveringCell(r, c, mr, mc);
      if (!cell) continue;
      if (mc == c && mr == r) own = true;
      if (cell->BestWidth < 0) pixelOnly = false;
      if (mc + cell->SpannedColumns - 1 == c && cell->BestWidth > 0) pixel = true;
    }
    pixelOnly = pixelOnly && own && pixel;
  }
  const int target = BestWidth > 0 ? BestWidth : BestWidth < 0 ? availWidth * -BestWidth / 100
                                                                 : (pixelOnly ? 0 : availWidth);
  if (target != 0 && target == f.Width && !force && int(f.ContentWidths.size()) == n &&
      int(f.RowTops.size()) == m)
    return;
  minWidthMemo_ = -1;
  f.Width = target;
  const int S = f.Width - H;
  const int C = S - n * 2 * pad;
  const bool ignore = Options & rvtoIgnoreContentWidth;
  // One walk over the cells: the column minimums from the cells' own, the
  // pixel and percent widths the columns ask for, and the cells spanning
  // columns (in grid order).
  std::vector<int> w(size_t(n), 0), pixels(size_t(n), 0), percents(size_t(n), 0);
  std::vector<char> anyPercent(size_t(n), 0);
  std::vector<std::pair<int, const TRVTableCellData*>> spanning;
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c)
      if (TRVTableCellData* cell = GetCell(r, c)) {
        cell->MinWidthCache = reusedMinWidth(*cell);
        if (cell->SpannedColumns > 1) {
          spanning.emplace_back(c, cell);
          continue;
        }
        if (!ignore) w[size_t(c)] = std::max(w[size_t(c)], cell->MinWidthCache);
        if (cell->BestWidth < 0) {
          anyPercent[size_t(c)] = 1;
          percents[size_t(c)] = std::max(percents[size_t(c)], S * -cell->BestWidth / 100);
        } else {
          pixels[size_t(c)] = std::max(pixels[size_t(c)], int(cell->BestWidth));
        }
      }
  if (!ignore)
    for (const auto& [c, cell] : spanning) SpreadSpanNeed(w, c, cell->SpannedColumns, cell->MinWidthCache, pad, hs, cb);
  // Every cell's minimum is measured now: until the next unknown change,
  // asking for the table's minimum width reads them back.
  minWidthsKnown_ = true;
  const int M = std::accumulate(w.begin(), w.end(), 0);
  // A column with a percent cell has no pixel width.
  auto colPixel = [&](int c) { return anyPercent[size_t(c)] ? 0 : pixels[size_t(c)]; };
  auto colPercent = [&](int c) { return percents[size_t(c)]; };
  if (pixelOnly || M < C) {
    ShareColumnWidths(w, C, pad, pixelOnly, colPixel, colPercent);
    if (pixelOnly) f.Width = H + n * 2 * pad + std::accumulate(w.begin(), w.end(), 0);
  } else {
    f.Width += M - C;
  }
  f.ContentWidths = w;
  placeColumns();
  // Row heights from the laid-out cells.
  const int vs = CellVSpacing;
  f.Height = 2 * (pad * m + BorderWidth + BorderVSpacing) + vs * (m - 1) + m * 2 * cb;
  f.ContentHeights.assign(size_t(m), 0);
  for (int r = 0; r < m; ++r) {
    int h = 0;
    for (int c = 0; c < n; ++c)
      if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedRows == 1)
        h = std::max(h, cellContentHeight(*cell));
    f.ContentHeights[size_t(r)] = h == 0 ? 10 : h;
  }
  distributeSpannedHeights();
  placeRows();
  ReuseCellLayout = false;
  State &= ~rvtsFormatInvalid;
}

void TRVTableItemInfo::distributeSpannedHeights() {
  TRVTableItemFormattingInfo& f = Formatting;
  const int m = RowCount(), n = ColCount();
  const int pad = CellPadding, cb = CellBorderWidth, vs = CellVSpacing;
  f.Height = 2 * (pad * m + BorderWidth + BorderVSpacing) + vs * (m - 1) + m * 2 * cb;
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c)
      if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedRows > 1) {
        const int need = cellContentHeight(*cell) + 2 * pad;
        int cur = -(vs + 2 * cb);
        int weights = 0;
        for (int k = r; k < r + cell->SpannedRows; ++k) {
          cur += f.ContentHeights[size_t(k)] + vs + 2 * pad + 2 * cb;
          weights += f.ContentHeights[size_t(k)];
        }
        int diff = need - cur;
        for (int k = r; diff > 0 && k < r + cell->SpannedRows; ++k) {
          const int share = weights > 0 ? mulDiv(f.ContentHeights[size_t(k)], diff, weights) : diff;
          weights -= f.ContentHeights[size_t(k)];
          f.ContentHeights[size_t(k)] += share;
          diff -= share;
        }
      }
  f.Height += std::accumulate(f.ContentHeights.begin(), f.ContentHeights.end(), 0);
}

void TRVTableItemInfo::placeColumns() {
  TRVTableItemFormattingInfo& f = Formatting;
  const int n = ColCount(), pad = CellPadding, cb = CellBorderWidth;
  const int T0 = n * (2 * (pad + cb) + CellHSpacing);
  int T = T0;
  int x = BorderWidth + BorderHSpacing + cb;
  f.ColumnLefts.assign(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    f.ColumnLefts[size_t(i)] = x;
    const int share = T / (n - i);
    T -= share;
    x += share + f.ContentWidths[size_t(i)];
  }
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < n; ++c)
      if (TRVTableCellData* cell = GetCell(r, c)) {
        cell->Left = f.ColumnLefts[size_t(c)];
        int wd = f.ContentWidths[size_t(c)] + 2 * pad;
        for (int k = c + 1; k < c + cell->SpannedColumns; ++k) wd += f.ContentWidths[size_t(k)];
        cell->Width = wd + mulDiv(T0, cell->SpannedColumns - 1, n);
        // A cell whose content and width stayed keeps its lines.
        if (!ReuseCellLayout || cell->FormattedWidth != cell->Width) formatCell(*cell);
        cell->FormattedWidth = cell->Width;
      }
}

void TRVTableItemInfo::placeRows() {
  TRVTableItemFormattingInfo& f = Formatting;
  const int m = RowCount(), pad = CellPadding, cb = CellBorderWidth;
  const int T0 = m * (2 * (pad + cb) + CellVSpacing);
  int T = T0;
  int y = BorderWidth + BorderVSpacing + cb;
  f.RowTops.assign(size_t(m), 0);
  for (int r = 0; r < m; ++r) {
    f.RowTops[size_t(r)] = y;
    for (int c = 0; c < ColCount(); ++c)
      if (TRVTableCellData* cell = GetCell(r, c)) {
        cell->Top = y;
        int h = f.ContentHeights[size_t(r)] + 2 * pad;
        for (int k = r + 1; k < r + cell->SpannedRows; ++k) h += f.ContentHeights[size_t(k)];
        cell->Height = h + mulDiv(T0, cell->SpannedRows - 1, m);
        const int docH = LayoutData(*cell).DocumentHeight;
        switch (effectiveVAlign(*cell)) {
          case rvcMiddle: cell->ContentVOffset = (cell->Height - docH) / 2 - pad; break;
          case rvcBottom: cell->ContentVOffset = cell->Height - docH - 2 * pad; break;
          default: cell->ContentVOffset = 0; break;
        }
      }
    const int share = T / (m - r);
    T -= share;
    y += f.ContentHeights[size_t(r)] + share;
  }
}

bool TRVTableItemInfo::ReformatCell(int row, int col) {
  TRVTableCellData* cell = GetCell(row, col);
  if (!cell) return false;
  // Only this cell's content changed: it alone is measured and laid out
  // again; the other cells keep their measures and lines.
  const int minWidth = cellMinWidth(*cell);
  const bool sameWidth = minWidth == cell->MinWidthCache;
  minWidthMemo_ = -1;
  jumpsKnown_ = false;
  cell->MinWidthCache = minWidth;
  if (int(Formatting.RowTops.size()) != RowCount() || int(Formatting.ContentWidths.size()) != ColCount() ||
      (State & rvtsFormatInvalid) || !sameWidth) {
    // The next layout pass places the columns again; it lays out this cell
    // and those whose width changes.
    cell->FormattedWidth = -1;
    State |= rvtsFormatInvalid;
    if (!ReuseCellLayout) {
      // Cells not measured since the last pass are measured by it.
      ReuseCellLayout = minWidthsKnown_;
    }
    return false;
  }
  // A cell being edited is laid out by its editor.
  if (&LayoutData(*cell) == cell) formatCell(*cell);
  cell->FormattedWidth = cell->Width;
  for (int r = 0; r < RowCount(); ++r) {
    int h = 0;
    for (int c = 0; c < ColCount(); ++c)
      if (const TRVTableCellData* other = GetCell(r, c); other && other->SpannedRows == 1)
        h = std::max(h, cellContentHeight(*other));
    Formatting.ContentHeights[size_t(r)] = h == 0 ? 10 : h;
  }
  distributeSpannedHeights();
  placeRows();
  return true;
}

bool TRVTableItemInfo::GetCellAt(int x, int y, int& row, int& col) const {
  auto inside = [&](const TRVTableCellData* c) {
    return x >= c->Left + 1 && x < c->Left + c->Width - 1 && y >= c->Top + 1 && y < c->Top + c->Height - 1;
  };
  if (hitRow_ >= 0 && hitRow_ < RowCount() && hitCol_ >= 0 && hitCol_ < ColCount())
    if (const TRVTableCellData* c = GetCell(hitRow_, hitCol_); c && inside(c)) {
      row = hitRow_;
      col = hitCol_;
      return true;
    }
  if (Rows.IsEmpty() || int(Formatting.RowTops.size()) != RowCount()) return false;
  const TRVTableCellData* first = GetCell(0, 0);
  if (x < first->Left + 1 || y < first->Top + 1 || x >= Formatting.Width - first->Left - 1 ||
      y >= Formatting.Height - first->Top - 1)
    return false;
  auto findStart = [](int v, const std::vector<int>& starts) {
    int i = int(std::upper_bound(starts.begin(), starts.end(), v) - starts.begin()) - 1;
    return std::max(i, 0);
  };
  int mr, mc;
  const TRVTableCellData* cell =
      Rows.GetCoveringCell(findStart(y, Formatting.RowTops), findStart(x, Formatting.ColumnLefts), mr, mc);
  if (!cell || !inside(cell)) return false;
  row = hitRow_ = mr;
  col = hitCol_ = mc;
  return true;
}

void TRVTableItemInfo::OnDocWidthChange(int docWidth) { UpdateSizeForDocWidth(docWidth); }

}  // namespace tavolin
