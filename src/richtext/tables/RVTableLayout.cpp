// Table layout (column widths, row heights, cell rectangles) and painting.

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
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


// A widest value and how many share it: adding counts, taking the last
// one of the widest leaves it unknown (false) until counted again.
void addWidest(int& max, int& at, int v) {
  if (v > max) {
    max = v;
    at = 1;
  } else if (v == max) {
    ++at;
  }
}

bool takeWidest(const int& max, int& at, int v) { return v != max || --at > 0; }

using ColumnTotals = TRVTableColumnTotals;

void addEntry(ColumnTotals& t, int min, int best) {
  ++t.own;
  addWidest(t.minMax, t.minAt, min);
  if (best < 0) {
    ++t.percent;
    addWidest(t.pctMax, t.pctAt, -best);
  } else {
    addWidest(t.pixMax, t.pixAt, best);
  }
}

// False when the column has to be counted again.
bool takeEntry(ColumnTotals& t, int min, int best) {
  --t.own;
  bool ok = takeWidest(t.minMax, t.minAt, min);
  if (best < 0) {
    --t.percent;
    ok = takeWidest(t.pctMax, t.pctAt, -best) && ok;
  } else {
    ok = takeWidest(t.pixMax, t.pixAt, best) && ok;
  }
  return ok;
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

std::vector<int> SpreadStarts(int start, int gaps, const std::vector<int>& sizes) {
  const int n = int(sizes.size());
  std::vector<int> starts(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    starts[size_t(i)] = start;
    const int share = gaps / (n - i);
    gaps -= share;
    start += share + sizes[size_t(i)];
  }
  return starts;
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

void TRVTableItemInfo::formatCell(TRVTableCellData& cell, bool widthOnly) {
  // The edited cell's items are in its editor: the editor takes the
  // cell's width and lays them out before the rows take their heights.
  if (&LayoutData(cell) != &cell) return fitEditorWidth(cell);
  // Columns change their widths: the cells' lines learn how far they may grow.
  cell.WidthChangesExpected = true;
  if (widthOnly) {
    if (!cellContextKnown_) {
      cellContext_ = cell.GetWidthPassContext();
      cellContextKnown_ = true;
    }
    cell.FormatNewWidth(cellContext_, cell.width_ - 2 * CellPadding);
  } else {
    cell.Format();
  }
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
  // Right after a pass the measures are in the row caches.
  const RowCaches& rc = rowCaches_;
  const bool cached = memo && rc.valid && rowWindow_.first < 0 &&
                      rc.mins.size() == size_t(RowCount()) * size_t(n) && rc.bests.size() == rc.mins.size() &&
                      rc.columns.size() == size_t(n);
  // Between a change of some rows and the pass after it, the caches hold
  // the other rows: only the changed ones are measured.
  const RowWindow win = rowWindow_;
  const int m = RowCount(), oldM = int(rc.mins.size()) / std::max(n, 1);
  std::vector<TRVTableColumnTotals> totals;
  bool windowed = !cached && ReuseCellLayout && rc.valid && win.first >= 0 && rc.columns.size() == size_t(n) &&
                  rc.mins.size() == size_t(oldM) * size_t(n) && rc.bests.size() == rc.mins.size() &&
                  win.first <= win.oldEnd && win.oldEnd <= oldM && win.first <= win.newEnd && win.newEnd <= m &&
                  oldM - win.oldEnd == m - win.newEnd;
  if (windowed) {
    totals = rc.columns;
    for (size_t i = size_t(win.first) * size_t(n); i < size_t(win.oldEnd) * size_t(n) && windowed; ++i)
      if (rc.mins[i] >= 0) windowed = takeEntry(totals[i % size_t(n)], rc.mins[i], rc.bests[i]);
  }
  if (windowed) {
    for (int r = win.first; r < win.newEnd; ++r)
      for (int c = 0; c < n; ++c)
        if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedColumns == 1)
          addEntry(totals[size_t(c)], knownMinWidth(*cell), cell->BestWidth);
  }
  if (cached || windowed) {
    for (int c = 0; c < n; ++c)
      if (const TRVTableColumnTotals& t = (windowed ? totals : rc.columns)[size_t(c)]; t.own > 0)
        mins[size_t(c)] = std::max(ignore ? 0 : t.minMax, BestWidth == 0 ? t.pixMax : 0);
  } else {
    for (int r = 0; r < RowCount(); ++r)
      for (int c = 0; c < n; ++c)
        if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedColumns == 1) {
          int w = ignore ? 0 : knownMinWidth(*cell);
          if (BestWidth == 0) w = std::max(w, int(cell->BestWidth));
          mins[size_t(c)] = std::max(mins[size_t(c)], w);
        }
  }
  auto spread = [&](const TRVTableCellData& cell, int c) {
    int need = ignore ? 0 : knownMinWidth(cell);
    if (BestWidth == 0) need = std::max(need, int(cell.BestWidth));
    SpreadSpanNeed(mins, c, cell.SpannedColumns, need, pad, hs, cb);
  };
  if (cached) {
    for (const auto& [r, c] : rc.colSpanners) spread(*GetCell(r, c), c);
  } else if (windowed) {
    // In grid order, as the full walk spreads them: rows above the window,
    // the window measured now, the rows below moved by what it grew.
    auto spanner = rc.colSpanners.begin();
    for (; spanner != rc.colSpanners.end() && spanner->first < win.first; ++spanner)
      spread(*GetCell(spanner->first, spanner->second), spanner->second);
    for (int r = win.first; r < win.newEnd; ++r)
      for (int c = 0; c < n; ++c)
        if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedColumns > 1) spread(*cell, c);
    for (; spanner != rc.colSpanners.end(); ++spanner)
      if (spanner->first >= win.oldEnd) {
        const int r = spanner->first + win.newEnd - win.oldEnd;
        spread(*GetCell(r, spanner->second), spanner->second);
      }
  } else {
    for (int r = 0; r < RowCount(); ++r)
      for (int c = 0; c < n; ++c)
        if (const TRVTableCellData* cell = GetCell(r, c); cell && cell->SpannedColumns > 1) spread(*cell, c);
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

void TRVTableItemInfo::GridRowsChanged(bool jumpsCame, int first, int oldEnd, int newEnd) {
  const bool cached = rowCaches_.valid;
  const RowWindow before = rowWindow_;
  GridChanged(jumpsCame);
  if (!cached) return;
  rowCaches_.valid = true;
  rowWindow_ = before;
  noteChangedRows(first, oldEnd, newEnd);
}

void TRVTableItemInfo::GridColsChanged(bool jumpsCame, int first, int oldEnd, int newEnd) {
  RowCaches& rc = rowCaches_;
  const int m = RowCount(), n = ColCount(), oldN = int(rc.columns.size());
  const size_t oldCount = size_t(m) * size_t(oldN);
  const bool keep = rc.valid && rowWindow_.first < 0 &&
                    first >= 0 && first <= oldEnd && oldEnd <= oldN && first <= newEnd && n - newEnd == oldN - oldEnd &&
                    int(rc.baseHeights.size()) == m && rc.mins.size() == oldCount && rc.bests.size() == oldCount &&
                    rc.HasPlaces(oldCount);
  GridChanged(jumpsCame);
  if (!keep) return;
  const size_t added = size_t(newEnd - first);
  // In place, row after row: down the table when rows get shorter, up it
  // when they get longer, so that no entry is overwritten before it moved.
  auto reshape = [&](auto& v, const auto unknown) {
    using T = std::decay_t<decltype(unknown)>;
    // Shorter rows move their head first (the tail may land on it), longer
    // ones their tail first (the head may land on it).
    const bool shorter = n <= oldN;
    auto moveRow = [&](T* d, int r) {
      T* to = d + std::ptrdiff_t(r) * n;
      const T* from = d + std::ptrdiff_t(r) * oldN;
      auto head = [&] {
        if (first > 0 && to != from) std::memmove(to, from, size_t(first) * sizeof(T));
      };
      if (shorter) head();
      if (oldN > oldEnd) std::memmove(to + newEnd, from + oldEnd, size_t(oldN - oldEnd) * sizeof(T));
      if (!shorter) head();
      std::fill(to + first, to + newEnd, unknown);
    };
    if (shorter) {
      for (int r = 0; r < m; ++r) moveRow(v.data(), r);
      v.resize(size_t(m) * size_t(n));
    } else {
      v.resize(size_t(m) * size_t(n));
      for (int r = m - 1; r >= 0; --r) moveRow(v.data(), r);
    }
  };
  reshape(rc.mins, -1);
  reshape(rc.bests, 0);
  reshape(rc.places, RowCaches::Place());
  // Spanning cells right of the columns move with them; those in them
  // are found again as the new columns' cells are measured.
  auto remap = [&](std::vector<std::pair<int, int>>& list) {
    std::vector<std::pair<int, int>> kept;
    kept.reserve(list.size());
    for (const auto& [r, c] : list)
      if (c < first) kept.emplace_back(r, c);
      else if (c >= oldEnd) kept.emplace_back(r, c + newEnd - oldEnd);
    list.swap(kept);
  };
  remap(rc.colSpanners);
  remap(rc.rowSpanners);
  bool spanning = false;
  for (int r = 0; r < m; ++r)
    for (int c = first; c < newEnd; ++c)
      if (TRVTableCellData* cell = GetCell(r, c)) {
        cell->MinWidthCache = reusedMinWidth(*cell);
        if (cell->SpannedRows > 1) rc.rowSpanners.emplace_back(r, c);
        spanning = spanning || cell->SpannedRows > 1 || cell->SpannedColumns > 1;
        if (cell->SpannedColumns > 1) {
          rc.colSpanners.emplace_back(r, c);
          continue;
        }
        const size_t i = size_t(r) * size_t(n) + size_t(c);
        rc.mins[i] = cell->MinWidthCache;
        rc.bests[i] = cell->BestWidth;
        // A cell whose content and width stayed since it was noted (one
        // an undo brings back) needs no new look at its lines.
        if (cell->SpannedRows == 1 && cell->notedWidth_ >= 0 && cell->notedWidth_ == cell->FormattedWidth &&
            cell->MinWidthCache >= 0)
          rc.places[i] = {cell->notedLo_, cell->notedHi_, cell->notedHeight_, true};
      }
  // Grid order, as a walk over the grid lists them.
  if (spanning) {
    std::sort(rc.colSpanners.begin(), rc.colSpanners.end());
    std::sort(rc.rowSpanners.begin(), rc.rowSpanners.end());
  }
  // The other columns' totals stay; the new columns are counted.
  rc.columns.erase(rc.columns.begin() + first, rc.columns.begin() + oldEnd);
  rc.columns.insert(rc.columns.begin() + first, added, TRVTableColumnTotals());
  for (int c = first; c < newEnd; ++c) countColumn(c);
  // Nothing else is pending: the next pass places the new columns.
  rc.valid = true;
  rowWindow_ = {0, 0, 0};
}

void TRVTableItemInfo::noteChangedRows(int first, int oldEnd, int newEnd) {
  const RowWindow before = rowWindow_;
  if (first < 0 || oldEnd < first || newEnd < first) {
    dropRowCaches();
    return;
  }
  if (before.first < 0) {
    rowWindow_ = {first, oldEnd, newEnd};
    return;
  }
  // Two changes since the last pass: rows from x on (between them) were
  // touched by neither.
  const int x = std::max(before.newEnd, oldEnd);
  rowWindow_ = {std::min(before.first, first), x - (before.newEnd - before.oldEnd), x + (newEnd - oldEnd)};
}

bool TRVTableItemInfo::pixelOnly() {
  // Between a change of some rows and the pass after it (a printout made
  // straight away asks) the measures do not hold those rows yet: the grid
  // answers, and the answer is not kept for the pass.
  const bool pending = rowWindow_.first >= 0;
  if (pixelOnlyMemo_ >= 0 && !pending) return pixelOnlyMemo_ != 0;
  // Pixel-only: every column has a cell of its own with a pixel width and no
  // percent anywhere; the table is then as wide as its columns need.
  const int n = ColCount(), m = RowCount();
  bool result = BestWidth == 0;
  const RowCaches& rc = rowCaches_;
  if (result && !pending && rc.valid && rc.mins.size() == size_t(m) * size_t(n) && rc.columns.size() == size_t(n)) {
    std::vector<char> own(size_t(n), 0), pixel(size_t(n), 0);
    for (int c = 0; c < n && result; ++c) {
      const TRVTableColumnTotals& t = rc.columns[size_t(c)];
      own[size_t(c)] = t.own > 0;
      if (t.percent > 0) result = false;
      pixel[size_t(c)] = t.pixMax > 0;
    }
    for (const auto& [r, c] : rc.colSpanners) {
      const TRVTableCellData* cell = GetCell(r, c);
      own[size_t(c)] = 1;
      if (cell->BestWidth < 0) result = false;
      if (cell->BestWidth > 0) pixel[size_t(c + cell->SpannedColumns - 1)] = 1;
    }
    for (int c = 0; c < n && result; ++c) result = own[size_t(c)] && pixel[size_t(c)];
  } else {
    for (int c = 0; c < n && result; ++c) {
      bool ownCell = false, pixelCell = false;
      for (int r = 0; r < m && result; ++r) {
        int mr, mc;
        const TRVTableCellData* cell = Rows.GetCoveringCell(r, c, mr, mc);
        if (!cell) continue;
        if (mc == c && mr == r) ownCell = true;
        if (cell->BestWidth < 0) result = false;
        if (mc + cell->SpannedColumns - 1 == c && cell->BestWidth > 0) pixelCell = true;
      }
      result = result && ownCell && pixelCell;
    }
  }
  if (!pending) pixelOnlyMemo_ = result ? 1 : 0;
  return result;
}

void TRVTableItemInfo::fillRowCaches(int first, int end, std::vector<int>& mins, std::vector<int>& bests,
                                     std::vector<std::pair<int, int>>& colSpanners,
                                     std::vector<std::pair<int, int>>& rowSpanners) {
  const int n = ColCount();
  mins.assign(size_t(end - first) * size_t(n), -1);
  bests.assign(mins.size(), 0);
  for (int r = first; r < end; ++r)
    for (int c = 0; c < n; ++c)
      if (TRVTableCellData* cell = GetCell(r, c)) {
        cell->MinWidthCache = reusedMinWidth(*cell);
        if (cell->SpannedRows > 1) rowSpanners.emplace_back(r, c);
        if (cell->SpannedColumns > 1) {
          colSpanners.emplace_back(r, c);
          continue;
        }
        const size_t i = size_t(r - first) * size_t(n) + size_t(c);
        mins[i] = cell->MinWidthCache;
        bests[i] = cell->BestWidth;
      }
}

void TRVTableItemInfo::countColumn(int c) {
  RowCaches& rc = rowCaches_;
  const size_t n = size_t(ColCount());
  TRVTableColumnTotals& t = rc.columns[size_t(c)];
  t = TRVTableColumnTotals();
  for (size_t i = size_t(c); i < rc.mins.size(); i += n)
    if (rc.mins[i] >= 0) addEntry(t, rc.mins[i], rc.bests[i]);
}

void TRVTableItemInfo::countColumns() {
  RowCaches& rc = rowCaches_;
  const size_t n = size_t(ColCount());
  rc.columns.assign(n, TRVTableColumnTotals());
  for (size_t i = 0; i < rc.mins.size(); ++i)
    if (rc.mins[i] >= 0) addEntry(rc.columns[i % n], rc.mins[i], rc.bests[i]);
}

void TRVTableItemInfo::columnNeeds(int S, std::vector<int>& w, std::vector<int>& pixels,
                                   std::vector<int>& percents, std::vector<char>& anyPercent) const {
  const int n = ColCount();
  const RowCaches& rc = rowCaches_;
  const bool ignore = Options & rvtoIgnoreContentWidth;
  w.assign(size_t(n), 0);
  pixels.assign(size_t(n), 0);
  percents.assign(size_t(n), 0);
  anyPercent.assign(size_t(n), 0);
  for (int c = 0; c < n; ++c) {
    const TRVTableColumnTotals& t = rc.columns[size_t(c)];
    if (t.own == 0) continue;
    if (!ignore) w[size_t(c)] = t.minMax;
    pixels[size_t(c)] = t.pixMax;
    // The widest percent gives the widest share (none without room).
    anyPercent[size_t(c)] = t.percent > 0;
    if (t.percent > 0 && S > 0) percents[size_t(c)] = S * t.pctMax / 100;
  }
  if (!ignore)
    for (const auto& [r, c] : rc.colSpanners) {
      const TRVTableCellData* cell = GetCell(r, c);
      SpreadSpanNeed(w, c, cell->SpannedColumns, cell->MinWidthCache, CellPadding, CellHSpacing, CellBorderWidth);
    }
}

int TRVTableItemInfo::rowBaseHeight(int row) const {
  int h = 0;
  for (int c = 0; c < ColCount(); ++c)
    if (const TRVTableCellData* cell = GetCell(row, c); cell && cell->SpannedRows == 1)
      h = std::max(h, cellContentHeight(*cell));
  return h == 0 ? 10 : h;
}

namespace {

// The count entries at `at` become fresh: the entries after them move only
// by the difference, and not at all when the counts agree, so that a change
// of a few rows does not copy the rest of a long table.
template <typename T>
void replaceRange(std::vector<T>& v, size_t at, size_t count, const std::vector<T>& fresh) {
  if (fresh.size() > count) v.insert(v.begin() + ptrdiff_t(at + count), fresh.size() - count, T());
  else if (fresh.size() < count) v.erase(v.begin() + ptrdiff_t(at + fresh.size()), v.begin() + ptrdiff_t(at + count));
  std::copy(fresh.begin(), fresh.end(), v.begin() + ptrdiff_t(at));
}

}  // namespace

void TRVTableItemInfo::Format(int availWidth, bool force) {
  cellContextKnown_ = false;
  struct ContextGuard {
    bool& known;
    ~ContextGuard() { known = false; }
  } contextGuard{cellContextKnown_};
  TRVTableItemFormattingInfo& f = Formatting;
  const int n = ColCount(), m = RowCount();
  if (Rows.IsEmpty()) {
    f = TRVTableItemFormattingInfo();
    f.Width = 2 * (BorderWidth + BorderHSpacing);
    f.Height = 2 * (BorderWidth + BorderVSpacing);
    dropRowCaches();
    return;
  }
  // After a change of some rows, the caches take in those rows first.
  RowCaches& rc = rowCaches_;
  const RowWindow win = rowWindow_;
  bool windowed = false;
  if (rc.valid && win.first >= 0) {
    const int oldM = int(rc.baseHeights.size());
    windowed = win.first <= win.oldEnd && win.oldEnd <= oldM && win.first <= win.newEnd && win.newEnd <= m &&
               oldM - win.oldEnd == m - win.newEnd &&
               rc.mins.size() == size_t(oldM) * size_t(n) && int(f.RowTops.size()) == oldM &&
               int(f.ContentHeights.size()) == oldM && rc.columns.size() == size_t(n);
    if (windowed) {
      std::vector<int> mins, bests;
      std::vector<std::pair<int, int>> colSpanners, rowSpanners;
      fillRowCaches(win.first, win.newEnd, mins, bests, colSpanners, rowSpanners);
      // The column totals lose the rows that went and gain the new ones.
      std::vector<char> recount(size_t(n), 0);
      for (size_t i = size_t(win.first) * size_t(n); i < size_t(win.oldEnd) * size_t(n); ++i)
        if (rc.mins[i] >= 0 && !takeEntry(rc.columns[i % size_t(n)], rc.mins[i], rc.bests[i]))
          recount[i % size_t(n)] = 1;
      for (size_t i = 0; i < mins.size(); ++i)
        if (mins[i] >= 0) addEntry(rc.columns[i % size_t(n)], mins[i], bests[i]);
      const size_t at = size_t(win.first) * size_t(n), before = size_t(win.oldEnd - win.first) * size_t(n);
      replaceRange(rc.mins, at, before, mins);
      replaceRange(rc.bests, at, before, bests);
      // The changed rows' cells are laid out by this pass, whatever their width.
      if (rc.HasPlaces(size_t(oldM) * size_t(n))) {
        replaceRange(rc.places, at, before, std::vector<RowCaches::Place>(mins.size()));
      } else {
        rc.places.clear();
      }
      auto splice = [&](std::vector<std::pair<int, int>>& list, const std::vector<std::pair<int, int>>& fresh) {
        auto lo = std::lower_bound(list.begin(), list.end(), std::pair(win.first, -1));
        auto hi = std::lower_bound(lo, list.end(), std::pair(win.oldEnd, -1));
        for (auto it = hi; it != list.end(); ++it) it->first += win.newEnd - win.oldEnd;
        lo = list.erase(lo, hi);
        list.insert(lo, fresh.begin(), fresh.end());
      };
      splice(rc.colSpanners, colSpanners);
      splice(rc.rowSpanners, rowSpanners);
      for (int c = 0; c < n; ++c)
        if (recount[size_t(c)]) countColumn(c);
    } else {
      rc.valid = false;
    }
    rowWindow_.first = -1;
  }
  const bool pixelOnlyWidth = pixelOnly();
  const int target = BestWidth > 0 ? BestWidth : BestWidth < 0 ? availWidth * -BestWidth / 100
                                                                 : (pixelOnlyWidth ? 0 : availWidth);
  if (!windowed && target != 0 && target == f.Width && !force && int(f.ContentWidths.size()) == n &&
      int(f.RowTops.size()) == m)
    return;
  minWidthMemo_ = -1;
  const int pad = CellPadding, cb = CellBorderWidth, hs = CellHSpacing;
  const int H = (n - 1) * hs + 2 * (BorderWidth + BorderHSpacing) + n * 2 * cb;
  const int S = target - H;
  const int C = S - n * 2 * pad;
  if (!windowed) {
    // One walk over the cells: their minimums and the widths they ask for,
    // by rows.
    rc = RowCaches();
    fillRowCaches(0, m, rc.mins, rc.bests, rc.colSpanners, rc.rowSpanners);
    countColumns();
  }
  // Every cell's minimum is measured now: until the next unknown change,
  // asking for the table's minimum width reads them back.
  minWidthsKnown_ = true;
  std::vector<int> w, pixels, percents;
  std::vector<char> anyPercent;
  columnNeeds(S, w, pixels, percents, anyPercent);
  const int M = std::accumulate(w.begin(), w.end(), 0);
  // A column with a percent cell has no pixel width.
  auto colPixel = [&](int c) { return anyPercent[size_t(c)] ? 0 : pixels[size_t(c)]; };
  auto colPercent = [&](int c) { return percents[size_t(c)]; };
  int width = target;
  if (pixelOnlyWidth || M < C) {
    ShareColumnWidths(w, C, pad, pixelOnlyWidth, colPixel, colPercent);
    if (pixelOnlyWidth) width = H + n * 2 * pad + std::accumulate(w.begin(), w.end(), 0);
  } else {
    width += M - C;
  }
  if (windowed && target == rc.target && width == f.Width && w == f.ContentWidths) {
    // The columns stay: only the changed rows are laid out, the rows
    // below move.
    for (int r = win.first; r < win.newEnd; ++r)
      for (int c = 0; c < n; ++c)
        if (TRVTableCellData* cell = GetCell(r, c)) placeCellHorizontally(*cell, r, c);
    std::vector<int> fresh;
    for (int r = win.first; r < win.newEnd; ++r) fresh.push_back(rowBaseHeight(r));
    replaceRange(rc.baseHeights, size_t(win.first), size_t(win.oldEnd - win.first), fresh);
    placeRowsWindow(win.first, win.newEnd, win.newEnd - win.oldEnd);
  } else {
    f.Width = width;
    f.ContentWidths = w;
    const bool heightsKnown = int(f.ContentHeights.size()) == m && int(f.RowTops.size()) == m;
    const std::vector<int> lastHeights = heightsKnown ? f.ContentHeights : std::vector<int>();
    placeColumns(heightsKnown ? &lastHeights : nullptr);
    placeAllRows(heightsKnown ? &lastHeights : nullptr);
  }
  rc.valid = true;
  rc.target = target;
  ReuseCellLayout = false;
  State &= ~rvtsFormatInvalid;
}

void TRVTableItemInfo::cellPlaceFor(int c, int span, int& left, int& width) const {
  const TRVTableItemFormattingInfo& f = Formatting;
  const int pad = CellPadding;
  left = f.ColumnLefts[size_t(c)];
  width = f.ContentWidths[size_t(c)] + 2 * pad;
  if (span > 1) {
    const int n = ColCount(), T0 = n * (2 * (pad + CellBorderWidth) + CellHSpacing);
    for (int k = c + 1; k < c + span; ++k) width += f.ContentWidths[size_t(k)];
    width += mulDiv(T0, span - 1, n);
  }
}

void TRVTableItemInfo::placeCellHorizontally(TRVTableCellData& cell, int r, int c) {
  cellPlaceFor(c, cell.SpannedColumns, cell.left_, cell.width_);
  cell.placeEpoch_ = placeEpoch_;
  cell.placeCol_ = c;
  // A cell whose content and width stayed keeps its lines; one whose
  // content stayed keeps those that fit its new width.
  if (!ReuseCellLayout || cell.FormattedWidth != cell.width_)
    formatCell(cell, ReuseCellLayout && cell.FormattedWidth >= 0);
  cell.FormattedWidth = cell.width_;
  noteCellLayout(r, c, cell);
}

void TRVTableItemInfo::noteCellLayout(int r, int c, TRVTableCellData& cell) {
  RowCaches& rc = rowCaches_;
  const int n = ColCount();
  const size_t i = size_t(r) * size_t(n) + size_t(c);
  if (!rc.HasPlaces(size_t(RowCount()) * size_t(n)) || c >= n) return;
  int lo = 1, hi = 0;
  if (cell.SpannedColumns == 1 && cell.SpannedRows == 1 && &LayoutData(cell) == &cell &&
      cell.FormattedWidth == cell.width_) {
    const TCustomRVFormattedData::WidthPassContext context = cellContextKnown_ ? cellContext_ : cell.GetWidthPassContext();
    if (cell.AreaWidthsKeepingLines(context, lo, hi)) {
      const qint64 pad2 = 2 * qint64(CellPadding);
      lo = int(std::clamp<qint64>(lo + pad2, INT_MIN, INT_MAX));
      hi = int(std::clamp<qint64>(hi + pad2, INT_MIN, INT_MAX));
      // Only widths the lines were found to stand at.
      if (cell.width_ < lo || cell.width_ > hi) lo = 1, hi = 0;
    } else {
      lo = 1;
      hi = 0;
    }
  }
  rc.places[i] = {lo, hi, cell.SpannedRows == 1 ? cellContentHeight(cell) : -1, false};
  cell.notedLo_ = lo;
  cell.notedHi_ = hi;
  cell.notedHeight_ = rc.places[i].height;
  cell.notedWidth_ = cell.FormattedWidth;
}

void TRVTableItemInfo::placeLeftCell(const TRVTableCellData& constCell) const {
  auto& cell = const_cast<TRVTableCellData&>(constCell);
  const TRVTableItemFormattingInfo& f = Formatting;
  const int n = ColCount();
  // Between a change and the pass after it the columns are not yet those
  // the cell stands in.
  if ((State & rvtsFormatInvalid) || int(f.ColumnLefts.size()) != n || int(f.ContentWidths.size()) != n) return;
  // Most cells stand in the column they were last placed in; columns
  // added or removed before them send the look along the row.
  const std::vector<TRVTableCellData*>& cells = cell.Row()->Cells();
  int c = cell.placeCol_;
  if (c < 0 || c >= int(cells.size()) || cells[size_t(c)] != &cell) {
    const auto it = std::find(cells.begin(), cells.end(), &cell);
    if (it == cells.end()) return;
    c = int(it - cells.begin());
  }
  cell.placeCol_ = c;
  if (c + cell.SpannedColumns > n) return;
  cell.placeEpoch_ = placeEpoch_;
  cellPlaceFor(c, cell.SpannedColumns, cell.left_, cell.width_);
  if (cell.FormattedWidth < 0 || cell.FormattedWidth == cell.width_ || &LayoutData(cell) != &cell) return;
  // The pass left the cell because its lines stand at this width: only
  // the document's widths change.
  const int height = cell.DocumentHeight;
  cell.WidthChangesExpected = true;
  cell.FormatNewWidth(cell.GetWidthPassContext(), cell.width_ - 2 * CellPadding);
  cell.FormattedWidth = cell.width_;
  if (cell.DocumentHeight != height) {
    // Not what the pass counted on: the next one lays the table out whole.
    auto* self = const_cast<TRVTableItemInfo*>(this);
    self->State |= rvtsFormatInvalid;
    self->dropRowCaches();
  }
}

int TRVTableCellData::Left() const {
  if (const TRVTableItemInfo* t = GetTable(); t && placeEpoch_ != t->placeEpoch_) t->placeLeftCell(*this);
  return left_;
}

int TRVTableCellData::Width() const {
  if (const TRVTableItemInfo* t = GetTable(); t && placeEpoch_ != t->placeEpoch_) t->placeLeftCell(*this);
  return width_;
}

void TRVTableItemInfo::placeColumns(const std::vector<int>* lastHeights) {
  TRVTableItemFormattingInfo& f = Formatting;
  const int n = ColCount(), m = RowCount(), cb = CellBorderWidth;
  f.ColumnLefts = SpreadStarts(BorderWidth + BorderHSpacing + cb, n * (2 * (CellPadding + cb) + CellHSpacing),
                               f.ContentWidths);
  RowCaches& rc = rowCaches_;
  const size_t count = size_t(m) * size_t(n);
  // Cells whose lines stand at their column's new width are left where they
  // are: they take their place when next asked. That needs the rows'
  // heights of the last pass, which their cells were placed by.
  const bool leaving = ReuseCellLayout && lastHeights && rc.HasPlaces(count);
  if (!rc.HasPlaces(count)) {
    rc.places.assign(count, RowCaches::Place());
  }
  static std::atomic<quint64> epochs{1};
  placeEpoch_ = ++epochs;
  std::vector<int>& base = rc.baseHeights;
  base.assign(size_t(m), 0);
  // The cell in the editor is laid out in the editor's document.
  const TRVTableCellData* edited = editedCell();
  const TCustomRVFormattedData* editedDoc = edited ? &LayoutData(*edited) : nullptr;
  std::vector<int> columnWidths(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c) columnWidths[size_t(c)] = f.ContentWidths[size_t(c)] + 2 * CellPadding;
  // placeCellVertically reads the rows' heights from the formatting, which
  // holds the last pass's until placeAllRows.
  // The entries stay where they are while cells are placed (nothing is
  // added to them): read through pointers the compiler need not reload.
  const RowCaches::Place* places = rc.places.data();
  const int* widths = columnWidths.data();
  // The edited cell by its place: the common case reads no cell at all.
  const int editedRow = edited ? editor_->Row() : -1, editedCol = edited ? editor_->Col() : -1;
  const int padded = 2 * CellPadding;
  for (int r = 0; r < m; ++r) {
    const std::vector<TRVTableCellData*>& row = Rows.GetItem(r)->Cells();
    TRVTableCellData* const* cells = row.data();
    const int cn = std::min(n, int(row.size()));
    const size_t at = size_t(r) * size_t(n);
    const int rowHeight = lastHeights ? f.ContentHeights[size_t(r)] + padded : 0;
    int h = 0;
    for (int c = 0; c < cn; ++c) {
      const RowCaches::Place& p = places[at + size_t(c)];
      const int w = widths[c];
      // An empty range never fits: positions without a cell of their own
      // and cells that must be laid out have one.
      if (leaving && p.fitLo <= w && w <= p.fitHi && (r != editedRow || c != editedCol)) {
        if (p.fresh) {
          // Its content stayed: at the height it was placed at, it stands as it was.
          TRVTableCellData* cell = cells[c];
          if (cell && lastHeights && cell->Height != rowHeight) placeAtHeight(*cell, rowHeight, cell->DocumentHeight);
          rc.places[at + size_t(c)].fresh = false;
        }
        h = std::max(h, p.height);
        continue;
      }
      TRVTableCellData* cell = cells[c];
      if (cell) {
        placeCellHorizontally(*cell, r, c);
        if (lastHeights) {
          if (cell->SpannedRows != 1) placeCellVertically(*cell, r);
          else placeAtHeight(*cell, rowHeight, (cell == edited ? editedDoc : cell)->DocumentHeight);
        }
      }
      // What rowBaseHeight measures (cellContentHeight), as noted.
      h = std::max(h, places[at + size_t(c)].height);
    }
    for (int c = cn; c < n; ++c) h = std::max(h, places[at + size_t(c)].height);
    base[size_t(r)] = h == 0 ? 10 : h;
  }
}

void TRVTableItemInfo::placeAtHeight(TRVTableCellData& cell, int height, int docHeight) const {
  const int pad = CellPadding;
  cell.Height = height;
  switch (effectiveVAlign(cell)) {
    case rvcMiddle: cell.ContentVOffset = (cell.Height - docHeight) / 2 - pad; break;
    case rvcBottom: cell.ContentVOffset = cell.Height - docHeight - 2 * pad; break;
    default: cell.ContentVOffset = 0; break;
  }
}

void TRVTableItemInfo::spreadSpannedHeight(const TRVTableCellData& cell, int* heights) const {
  const int pad = CellPadding, cb = CellBorderWidth, vs = CellVSpacing;
  const int need = cellContentHeight(cell) + 2 * pad;
  int cur = -(vs + 2 * cb);
  int weights = 0;
  for (int k = 0; k < cell.SpannedRows; ++k) {
    cur += heights[k] + vs + 2 * pad + 2 * cb;
    weights += heights[k];
  }
  int diff = need - cur;
  for (int k = 0; diff > 0 && k < cell.SpannedRows; ++k) {
    const int share = weights > 0 ? mulDiv(heights[k], diff, weights) : diff;
    weights -= heights[k];
    heights[k] += share;
    diff -= share;
  }
}

int TRVTableItemInfo::rowsFrameHeight(int rows) const {
  return 2 * (CellPadding * rows + BorderWidth + BorderVSpacing) + CellVSpacing * (rows - 1) +
         rows * 2 * CellBorderWidth;
}

void TRVTableItemInfo::distributeSpannedHeights() {
  TRVTableItemFormattingInfo& f = Formatting;
  for (const auto& [r, c] : rowCaches_.rowSpanners) spreadSpannedHeight(*GetCell(r, c), &f.ContentHeights[size_t(r)]);
  f.Height = rowsFrameHeight(RowCount()) + std::accumulate(f.ContentHeights.begin(), f.ContentHeights.end(), 0);
}

void TRVTableItemInfo::placeCellVertically(TRVTableCellData& cell, int r) {
  const TRVTableItemFormattingInfo& f = Formatting;
  const int m = RowCount(), pad = CellPadding;
  const int T0 = m * (2 * (pad + CellBorderWidth) + CellVSpacing);
  int h = f.ContentHeights[size_t(r)] + 2 * pad;
  for (int k = r + 1; k < r + cell.SpannedRows; ++k) h += f.ContentHeights[size_t(k)];
  placeAtHeight(cell, h + mulDiv(T0, cell.SpannedRows - 1, m), LayoutData(cell).DocumentHeight);
}

void TRVTableItemInfo::placeAllRows(const std::vector<int>* placedHeights) {
  TRVTableItemFormattingInfo& f = Formatting;
  const int m = RowCount(), n = ColCount();
  if (placedHeights && int(placedHeights->size()) != m) placedHeights = nullptr;
  f.ContentHeights = rowCaches_.baseHeights;
  distributeSpannedHeights();
  // Every row takes the same share of the spacing, paddings and borders.
  const int share = 2 * (CellPadding + CellBorderWidth) + CellVSpacing;
  int y = BorderWidth + BorderVSpacing + CellBorderWidth;
  f.RowTops.assign(size_t(m), 0);
  for (int r = 0; r < m; ++r) {
    f.RowTops[size_t(r)] = y;
    y += f.ContentHeights[size_t(r)] + share;
  }
  // Cells placed by the heights their rows still have stay as they are.
  auto again = [&](int r) { return !placedHeights || (*placedHeights)[size_t(r)] != f.ContentHeights[size_t(r)]; };
  for (const auto& [r, c] : rowCaches_.rowSpanners) {
    TRVTableCellData* cell = GetCell(r, c);
    bool any = false;
    for (int k = r; k < r + cell->SpannedRows && !any; ++k) any = again(k);
    if (any) placeCellVertically(*cell, r);
  }
  for (int r = 0; r < m; ++r) {
    TRVTableRow* row = Rows.GetItem(r);
    row->LayoutIndex = r;
    if (!again(r)) continue;
    for (int c = 0; c < n; ++c)
      if (TRVTableCellData* cell = row->Cell(c); cell && cell->SpannedRows == 1) placeCellVertically(*cell, r);
  }
}

void TRVTableItemInfo::placeRowsWindow(int first, int end, int delta) {
  TRVTableItemFormattingInfo& f = Formatting;
  const std::vector<std::pair<int, int>>& spanners = rowCaches_.rowSpanners;
  const int m = RowCount(), n = ColCount(), oldM = m - delta;
  // The rows measured again: the window and every row sharing a spanning
  // cell's height with it. Rows outside keep their heights; those below
  // move by what the measured ones grew.
  int lo = first, hi = end;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [r, c] : spanners) {
      if (r >= hi) break;
      const int e = r + GetCell(r, c)->SpannedRows;
      if (e <= lo) continue;
      grew = grew || r < lo || e > hi;
      lo = std::min(lo, r);
      hi = std::max(hi, e);
    }
  }
  const int oldHi = hi - delta;
  if (lo < 0 || hi > m || oldHi < lo || oldHi > oldM || int(f.ContentHeights.size()) != oldM ||
      int(f.RowTops.size()) != oldM || int(rowCaches_.baseHeights.size()) != m) {
    placeAllRows();
    return;
  }
  const std::vector<int> oldHeights(f.ContentHeights.begin() + lo, f.ContentHeights.begin() + oldHi);
  std::vector<int> heights(rowCaches_.baseHeights.begin() + lo, rowCaches_.baseHeights.begin() + hi);
  auto firstSpanner = std::lower_bound(spanners.begin(), spanners.end(), std::pair(lo, -1));
  for (auto it = firstSpanner; it != spanners.end() && it->first < hi; ++it)
    spreadSpannedHeight(*GetCell(it->first, it->second), &heights[size_t(it->first - lo)]);
  const int oldSum = std::accumulate(oldHeights.begin(), oldHeights.end(), 0);
  const int newSum = std::accumulate(heights.begin(), heights.end(), 0);
  f.Height += rowsFrameHeight(m) - rowsFrameHeight(oldM) + newSum - oldSum;
  const int share = 2 * (CellPadding + CellBorderWidth) + CellVSpacing;
  int y = lo == 0 ? BorderWidth + BorderVSpacing + CellBorderWidth
                  : f.RowTops[size_t(lo - 1)] + f.ContentHeights[size_t(lo - 1)] + share;
  std::vector<int> tops(heights.size());
  for (size_t k = 0; k < heights.size(); ++k) {
    tops[k] = y;
    y += heights[k] + share;
  }
  replaceRange(f.ContentHeights, size_t(lo), size_t(oldHi - lo), heights);
  replaceRange(f.RowTops, size_t(lo), size_t(oldHi - lo), tops);
  if (const int dy = newSum - oldSum + delta * share; dy != 0)
    for (int r = hi; r < m; ++r) f.RowTops[size_t(r)] += dy;
  // 2: the row's cells changed or its height did; else its cells stay,
  // their tops being its entry of the row tops.
  std::vector<char> changed(size_t(hi - lo), 1);
  for (int r = lo; r < hi; ++r)
    if (r < first || r >= end) {
      const int o = r < first ? r : r - delta;
      changed[size_t(r - lo)] = oldHeights[size_t(o - lo)] != heights[size_t(r - lo)] ? 2 : 0;
    } else {
      changed[size_t(r - lo)] = 2;
    }
  std::vector<char> spanPlaced(size_t(hi - lo), 0);
  for (auto it = firstSpanner; it != spanners.end() && it->first < hi; ++it) {
    TRVTableCellData* cell = GetCell(it->first, it->second);
    const int r = it->first;
    bool again = false;
    for (int k = r; k < r + cell->SpannedRows && !again; ++k) again = changed[size_t(k - lo)] == 2;
    if (again) {
      placeCellVertically(*cell, r);
      spanPlaced[size_t(r - lo)] = 1;
    }
  }
  for (int r = lo; r < hi; ++r) {
    if (changed[size_t(r - lo)] != 2 && (r < first || delta == 0)) continue;
    TRVTableRow* row = Rows.GetItem(r);
    row->LayoutIndex = r;
    if (changed[size_t(r - lo)] != 2) continue;
    for (int c = 0; c < n; ++c)
      if (TRVTableCellData* cell = row->Cell(c); cell && !(spanPlaced[size_t(r - lo)] && cell->SpannedRows > 1))
        placeCellVertically(*cell, r);
  }
  // Rows below that changed their index find their tops by the new one.
  if (delta != 0)
    for (int r = hi; r < m; ++r) Rows.GetItem(r)->LayoutIndex = r;
}

void TRVTableItemInfo::CellContentChanged(TRVTableCellData& cell) {
  cell.FormattedWidth = -1;
  cell.MinWidthCache = -1;
  const bool cached = rowCaches_.valid;
  const RowWindow before = rowWindow_;
  CellGeometryChanged();
  // The next pass measures the cell's row again and moves the rows below,
  // as after a change of that row, instead of reading every cell.
  const std::vector<TRVTableCellData*>* cells = nullptr;
  const int row = Rows.IndexOf(cell.Row());
  if (!cached || row < 0 || (cells = &Rows.GetItem(row)->Cells(),
                             std::find(cells->begin(), cells->end(), &cell) == cells->end()))
    return;
  rowCaches_.valid = true;
  rowWindow_ = before;
  noteChangedRows(row, row + 1, row + 1);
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
  RowCaches& rc = rowCaches_;
  if (int(Formatting.RowTops.size()) != RowCount() || int(Formatting.ContentWidths.size()) != ColCount() ||
      (State & rvtsFormatInvalid) || !sameWidth || !rc.valid || int(rc.baseHeights.size()) != RowCount()) {
    // The next layout pass places the columns again when they change, else
    // only this row; it lays out this cell and those whose width changes.
    cell->FormattedWidth = -1;
    State |= rvtsFormatInvalid;
    if (!ReuseCellLayout) {
      // Cells not measured since the last pass are measured by it.
      ReuseCellLayout = minWidthsKnown_;
    }
    if (rc.valid) noteChangedRows(row, row + 1, row + 1);
    return false;
  }
  // A cell being edited is laid out by its editor.
  if (&LayoutData(*cell) == cell) formatCell(*cell);
  cell->FormattedWidth = cell->Width();
  noteCellLayout(row, col, *cell);
  // Its row is measured again; the rows below move when it changes height.
  rc.baseHeights[size_t(row)] = rowBaseHeight(row);
  placeRowsWindow(row, row + 1, 0);
  return true;
}

bool TRVTableItemInfo::GetCellAt(int x, int y, int& row, int& col) const {
  auto inside = [&](const TRVTableCellData* c) {
    const int left = c->Left();
    return x >= left + 1 && x < left + c->Width() - 1 && y >= c->Top() + 1 && y < c->Top() + c->Height - 1;
  };
  if (hitRow_ >= 0 && hitRow_ < RowCount() && hitCol_ >= 0 && hitCol_ < ColCount())
    if (const TRVTableCellData* c = GetCell(hitRow_, hitCol_); c && inside(c)) {
      row = hitRow_;
      col = hitCol_;
      return true;
    }
  if (Rows.IsEmpty() || int(Formatting.RowTops.size()) != RowCount()) return false;
  const TRVTableCellData* first = GetCell(0, 0);
  if (x < first->Left() + 1 || y < first->Top() + 1 || x >= Formatting.Width - first->Left() - 1 ||
      y >= Formatting.Height - first->Top() - 1)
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
