// Hit testing, the selection and what it holds, and the painting of
// selected, hovered and misspelt parts of the formatted document.

#include <QPainter>
#include <QPainterPath>

#include "richtext/document/CRVFData.h"

#include <QTextLayout>
#include <climits>
#include <algorithm>
#include <cmath>
#include <vector>
#include "richtext/layout/RVDrawer.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// Maps between mouse coordinates, places in the laid-out pieces (draw items) and places in the
// document's items, and keeps the selection as draw-item positions. Text pieces count offsets from
// 1, before their first character, while non-text items use 0 for before and 1 for after. Because
// pieces are rebuilt on every layout, BeforeFormat saves the selection as item positions and
// AfterFormat maps it back. Hit testing binary searches the pieces by Top, scans one line (in
// visual order for paragraphs with a direction) and measures text with TRVDrawer to pick a
// character boundary. A mouse selection runs StartMouseSelection, then ExtendSelectionTo or
// ExtendSelectionToLinesAt on each move, then FinishMouseSelection, with TRVSelectingInfo tracking
// word and paragraph snapping.
constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kZeroWidthSpace = 0x200B;

// True when the point lies in the piece's box; the left and top edges are inside, the right and
// bottom edges outside.
bool contains(const TRVDrawLineInfo* d, int x, int y) {
  return x >= d->Left && x < d->Left + d->Width && y >= d->Top && y < d->Top + d->Height;
}

// Compares two positions in draw coordinates.
int comparePos(int no1, int offs1, int no2, int offs2) {
  // Orders by number first and then by offset, so (3,5) comes before (4,1); it is used for both
  // draw positions and item positions.
  if (no1 != no2) return no1 < no2 ? -1 : 1;
  if (offs1 != offs2) return offs1 < offs2 ? -1 : 1;
  return 0;
}

}  // namespace

// ------------------------------------------------------------- selecting info

void TRVSelectingInfo::InitE(int state) {
  // The end word starts as a copy of the clicked word, so the first drag movement compares against
  // it. State 3 sets both states to 3, which ExtendSelectionTo handles as paragraph selection; any
  // other value goes to SWState and resets EWState to 0.
  EndNo = StartNo;
  EndOffs = StartOffs;
  EndWordStartOffs = StartWordStartOffs;
  EndWordEndOffs = StartWordEndOffs;
  if (state == 3) {
    SWState = EWState = 3;
  } else {
    SWState = state;
    EWState = 0;
  }
}

bool TRVSelectingInfo::IsAboveSWord(int no, int offs) const {
  // A place before the clicked word is either in an earlier piece, or in the same piece left of
  // the word's first offset.
  return no < StartNo || (no == StartNo && offs < StartWordStartOffs);
}

bool TRVSelectingInfo::IsBelowSWord(int no, int offs) const {
  return no > StartNo || (no == StartNo && offs > StartWordEndOffs);
}

bool TRVSelectingInfo::IsInSWord(int no, int offs) const {
  // Both word edges count as inside the word.
  return no == StartNo && offs >= StartWordStartOffs && offs <= StartWordEndOffs;
}

bool TRVSelectingInfo::IsEWord(int no, int wordStart, int wordEnd) const {
  // Matches only the exact word remembered as the end word: same piece and both bounds equal.
  return no == EndNo && wordStart == EndWordStartOffs && wordEnd == EndWordEndOffs;
}

// ------------------------------------------------------------- layout hooks

void TCustomRVFormattedData::forgetDrawItemRefs() {
  // Every stored piece index goes stale when the layout is rebuilt, so jumps, the selection, the
  // anchors and the mouse state are all dropped together.
  Jumps.clear();
  jumpByDrawItem_.clear();
  jumpsOutdated_ = false;
  // A parent that lists this document's jumps must rebuild its own list as well.
  if (TCustomRVFormattedData* p = JumpListParent()) p->JumpsOutdated();
  SelStartNo = SelEndNo = -1;
  SelStartOffs = SelEndOffs = 0;
  MouseDrawItemNo = MouseDownDrawItemNo = -1;
  LineAnchorNo = -1;
  SelectingInfo.reset();
  MouseSelecting = LineSelecting = false;
  // The hovered link's pieces are new: it loses its look, and the hover
  // stays noted so that the next move of the mouse reports leaving it.
  HoverJumpID = -1;
  HoverShown = false;
}

void TCustomRVFormattedData::BeforeFormat() {
  // Resetting first means a selection that cannot be converted leaves savedSel_ invalid.
  savedSel_ = SavedSel();
  if (SelStartNo < 0 || SelEndNo < 0 || SelStartNo >= DrawItems.Count() || SelEndNo >= DrawItems.Count())
    return;
  // Item positions survive reformatting while draw positions do not; AfterFormat converts them
  // back.
  DrawItemToItem(SelStartNo, SelStartOffs, savedSel_.startNo, savedSel_.startOffs);
  DrawItemToItem(SelEndNo, SelEndOffs, savedSel_.endNo, savedSel_.endOffs);
  savedSel_.valid = true;
}

void TCustomRVFormattedData::AfterFormat(bool full) {
  // Only a full format restores the saved bounds, and only while both items still exist. Otherwise
  // the draw selection is kept unless it now points past the pieces.
  if (full && savedSel_.valid && savedSel_.startNo < ItemCount() && savedSel_.endNo < ItemCount())
    StoreSelBounds(savedSel_.startNo, savedSel_.endNo, savedSel_.startOffs, savedSel_.endOffs);
  savedSel_ = SavedSel();
  if (SelStartNo >= DrawItems.Count() || SelEndNo >= DrawItems.Count()) SelStartNo = SelEndNo = -1;
  // Records which item version this layout was built from.
  layoutVersion_ = ItemsVersion();
  if (ItemsSource()) {
    // Shown items keep their source's marks; this layout keeps its own.
    sharedFirstDraw_.assign(size_t(ItemCount()), -1);
    for (int i = 0; i < DrawItems.Count(); ++i) {
      const int itemNo = DrawItems.GetItem(i)->ItemNo;
      if (itemNo >= 0 && itemNo < ItemCount() && sharedFirstDraw_[size_t(itemNo)] < 0)
        sharedFirstDraw_[size_t(itemNo)] = i;
    }
    // With an items source, no jump list is built here; the list is only cleared.
    ClearJumps();
    return;
  }
  // Jumps and controls need the final coordinates, so they are placed after the layout is done.
  BuildJumpsList();
  RepositionControls();
}

// ------------------------------------------------------------- positions

int TCustomRVFormattedData::GetDrawItemStartOffset(int drawItemNo) const {
  // Text pieces start at offset 1; non-text items start at 0, the place before them.
  return GetItem(DrawItems.GetItem(drawItemNo)->ItemNo)->StyleNo >= 0 ? 1 : 0;
}

int TCustomRVFormattedData::GetDrawItemEndOffset(int drawItemNo) const {
  const TRVDrawLineInfo* d = DrawItems.GetItem(drawItemNo);
  // A text piece of 5 characters ends at offset 6; a non-text item ends at 1, the place after it.
  return GetItem(d->ItemNo)->StyleNo >= 0 ? d->Length + 1 : 1;
}

void TCustomRVFormattedData::DrawItemToItem(int drawItemNo, int drawOffs, int& itemNo,
                                            int& itemOffs) const {
  // A piece number out of range gives item -1 and passes the offset through unchanged.
  if (drawItemNo < 0 || drawItemNo >= DrawItems.Count()) {
    itemNo = -1;
    itemOffs = drawOffs;
    return;
  }
  const TRVDrawLineInfo* d = DrawItems.GetItem(drawItemNo);
  itemNo = d->ItemNo;
  // For text, draw offset 1 is the piece's first character, at item offset Offs, so a piece with
  // Offs 11 maps draw offset 3 to item offset 13.
  itemOffs = GetItem(itemNo)->StyleNo >= 0 ? drawOffs + d->Offs - 1 : drawOffs;
}

void TCustomRVFormattedData::ItemToDrawItem(int itemNo, int itemOffs, int& drawItemNo,
                                            int& drawOffs) const {
  drawItemNo = -1;
  drawOffs = itemOffs;
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  int d = ItemToFirstDrawItem(itemNo);
  if (d < 0 || d >= DrawItems.Count()) return;
  drawItemNo = d;
  // A non-text item keeps its 0/1 offset on its first piece.
  if (GetItem(itemNo)->StyleNo < 0) return;
  // The piece whose range holds the position; a boundary belongs to the earlier piece.
  while (true) {
    const TRVDrawLineInfo* di = DrawItems.GetItem(d);
    // With pieces (Offs 1, Length 5) and (Offs 6, Length 4), item offset 6 lands at the end of the
    // first piece as draw offset 6, while offset 7 lands in the second piece as draw offset 2.
    if (itemOffs <= di->Offs + di->Length) {
      drawItemNo = d;
      // The max keeps offsets before a piece's start at offset 1.
      drawOffs = std::max(1, itemOffs - di->Offs + 1);
      return;
    }
    if (d + 1 >= DrawItems.Count() || DrawItems.GetItem(d + 1)->ItemNo != itemNo) {
      // Past the last piece (a space dropped at a wrap).
      if (d + 1 < DrawItems.Count() && ItemToFirstDrawItem(DrawItems.GetItem(d + 1)->ItemNo) == d + 1 &&
          DrawItems.GetItem(d + 1)->FromNewLine) {
        drawItemNo = d + 1;
        drawOffs = GetDrawItemStartOffset(d + 1);
      } else {
        drawItemNo = d;
        drawOffs = di->Length + 1;
      }
      return;
    }
    ++d;
  }
}

bool TCustomRVFormattedData::GetItemCoords(int itemNo, int& left, int& top) const {
  // Coordinates are document ones, taken from the item's first piece; the result is false when the
  // item has no piece.
  const int d = ItemToFirstDrawItem(itemNo);
  if (d < 0 || d >= DrawItems.Count()) return false;
  left = DrawItems.GetItem(d)->Left;
  top = DrawItems.GetItem(d)->Top;
  return true;
}

bool TCustomRVFormattedData::GetItemClientCoords(int itemNo, int& left, int& top) const {
  if (!GetItemCoords(itemNo, left, top)) return false;
  // Subtracting the scroll offsets makes the coordinates relative to the visible area.
  left -= GetHOffs();
  top -= GetVOffs();
  return true;
}

QString TCustomRVFormattedData::pieceMeasureText(const TRVDrawLineInfo& di) const {
  // Offs counts from 1, which is why 1 is subtracted for the string index.
  QString s = texts_[size_t(di.ItemNo)].mid(di.Offs - 1, di.Length);
  // Soft hyphens are measured as zero width spaces, so they take no width inside a line; the
  // length stays the same, so indexes still line up with the item text.
  s.replace(QChar(kSoftHyphen), QChar(kZeroWidthSpace));
  return s;
}

int TCustomRVFormattedData::GetDrawPosX(int drawItemNo, int drawOffs) const {
  const TRVDrawLineInfo* di = DrawItems.GetItem(drawItemNo);
  const TCustomRVItemInfo* item = GetItem(di->ItemNo);
  // For a non-text item, offset 0 is its left edge and any offset of 1 or more is its right edge.
  if (item->StyleNo < 0) return drawOffs >= 1 ? di->Left + di->Width : di->Left;
  if (drawOffs <= 1 || di->Length == 0) return di->Left;
  TRVDrawer aux;
  // A fresh drawer gets the item's actual text style and the paragraph direction before it
  // measures anything.
  aux.ApplyStyle(*GetRVStyle()->TextStyles().Items(GetActualStyle(item)), GetParaBiDiMode(item->ParaNo));
  // The prefix of drawOffs-1 characters is measured after SpaceBefore and is capped at the piece
  // length.
  return di->Left + di->SpaceBefore + aux.TextWidth(pieceMeasureText(*di), 0, std::min(drawOffs - 1, int(di->Length)));
}

// ------------------------------------------------------------- hit testing

int TCustomRVFormattedData::FindDrawItemContaining(int x, int y) const {
  const int count = DrawItems.Count();
  if (count == 0) return -1;
  if (contains(DrawItems.GetItem(0), x, y)) return 0;
  // Finds the last piece with Top <= y; the binary search treats Top as non-decreasing in piece
  // order.
  int lo = 0, hi = count - 1;
  while (lo < hi) {
    // Rounding mid up makes lo = mid always move forward, so the loop ends.
    const int mid = (lo + hi + 1) / 2;
    if (DrawItems.GetItem(mid)->Top <= y) lo = mid;
    else hi = mid - 1;
  }
  const int found = lo;
  // Tall objects start above the line's other pieces: look from the line before.
  int start = GetLineStart(found);
  if (start > 0) start = GetLineStart(start - 1);
  for (int i = start; i < count; ++i) {
    const TRVDrawLineInfo* d = DrawItems.GetItem(i);
    // The scan stops at the first new line below y past the found piece; -1 means no piece
    // contains the point.
    if (i > found && d->FromNewLine && d->Top > y) break;
    if (contains(d, x, y)) return i;
  }
  return -1;
}

// Mode 2 returns piece 1 (or 0), and mode 3 returns the last piece when y is below its Top. Mode 1
// backs up two lines and one piece more; any other mode gives the first piece whose Top is at
// least y.
int TCustomRVFormattedData::FindLineStart(int y, int mode) const {
  const int count = DrawItems.Count();
  // A y at or above the first piece gives 0 in every mode.
  if (count == 0 || DrawItems.GetItem(0)->Top >= y) return 0;
  if (mode == 3 && y > DrawItems.GetItem(count - 1)->Top) return count - 1;
  if (mode == 2) return std::min(1, count - 1);
  // Lower-bound search over pieces 1 to count-1 for the first Top >= y.
  int lo = 1, hi = count - 1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (DrawItems.GetItem(mid)->Top < y) lo = mid + 1;
    else hi = mid;
  }
  int i = lo;
  if (mode == 1) {
    i = GetLineStart(i);
    if (i > 0) i = GetLineStart(i - 1);
    // The extra step back one piece makes the range start before the previous line.
    if (i > 0) --i;
    return i;
  }
  while (i < count && DrawItems.GetItem(i)->Top < y) ++i;
  return std::min(i, count - 1);
}

void TCustomRVFormattedData::GetScreenLineBounds(int drawItemNo, int& first, int& last) const {
  first = GetLineStart(drawItemNo);
  last = GetLineEnd(drawItemNo);
}

// In strict mode only a piece that contains the point is accepted; otherwise the nearest piece on
// the line under y is used. Both outputs stay -1 when nothing is found or there is no style.
void TCustomRVFormattedData::FindDrawItemAtPos(int x, int y, bool strict, int& drawOffs,
                                               int& drawItemNo) const {
  drawOffs = drawItemNo = -1;
  const int count = DrawItems.Count();
  if (count == 0 || !GetRVStyle()) return;
  int found = 0;
  const TRVDrawLineInfo* d0 = DrawItems.GetItem(0);
  // Points within the first piece's height stay on the first line.
  if (y >= d0->Top + d0->Height && count > 1) {
    int lo = 1, hi = count - 1;
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (DrawItems.GetItem(mid)->Top <= y) lo = mid;
      else hi = mid - 1;
    }
    found = DrawItems.GetItem(lo)->Top <= y ? lo : 0;
  }
  int first = GetLineStart(found), last = GetLineEnd(found);
  // If any piece of the next line starts at or above y, such as a tall object, that line is used
  // instead.
  if (last + 1 < count) {
    const int nextLast = GetLineEnd(last + 1);
    for (int i = last + 1; i <= nextLast; ++i)
      if (DrawItems.GetItem(i)->Top <= y) {
        first = last + 1;
        last = nextLast;
        break;
      }
  }
  // Lines of paragraphs with a direction are searched in visual order.
  const int paraBiDi = GetParaBiDiMode(GetItem(DrawItems.GetItem(first)->ItemNo)->ParaNo);
  std::vector<int> order;  // filled only for such lines
  if (paraBiDi != rvbdUnspecified) {
    order.reserve(size_t(last - first + 1));
    for (int i = first; i <= last; ++i) order.push_back(i);
    // The stable sort keeps the logical order among pieces with the same Left.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return DrawItems.GetItem(a)->Left < DrawItems.GetItem(b)->Left; });
  }
  const int n = last - first + 1;
  // at(k) gives the k-th piece from left to right, or the k-th piece in logical order when no
  // sorting was done.
  const auto at = [&](int k) { return order.empty() ? first + k : order[size_t(k)]; };
  int chosen = -1;
  if (strict) {
    for (int k = 0; k < n; ++k) {
      const TRVDrawLineInfo* d = DrawItems.GetItem(at(k));
      // Unlike contains, the bottom edge counts as inside here.
      if (x >= d->Left && x < d->Left + d->Width && y >= d->Top && y <= d->Top + d->Height) {
        chosen = at(k);
        break;
      }
    }
    if (chosen < 0) return;
  } else {
    // Non-strict: the last piece whose left edge is at or left of x. An x left of the whole line
    // picks the first piece.
    chosen = at(n - 1);
    for (int k = 0; k + 1 < n; ++k)
      if (x < DrawItems.GetItem(at(k + 1))->Left) {
        chosen = at(k);
        break;
      }
  }
  const TRVDrawLineInfo* di = DrawItems.GetItem(chosen);
  const TCustomRVItemInfo* item = GetItem(di->ItemNo);
  drawItemNo = chosen;
  // A click on a list marker puts the place at the start of the piece after it.
  if (!strict && item->StyleNo == rvsListMarker && chosen + 1 < count) {
    drawItemNo = chosen + 1;
    drawOffs = GetDrawItemStartOffset(chosen + 1);
    return;
  }
  if (item->StyleNo < 0) {
    const bool before = x <= di->Left + di->Width / 2;
    // An x in the left half of an image gives 0 (before) in a left-to-right paragraph; in a
    // right-to-left paragraph the two halves swap.
    drawOffs = (before != (paraBiDi == rvbdRightToLeft)) ? 0 : 1;
    return;
  }
  if (di->Length == 0) {
    drawOffs = 1;
    return;
  }
  const QString piece = pieceMeasureText(*di);
  if (GetItemBiDiMode(di->ItemNo) != rvbdUnspecified || HasRightToLeftChars(piece)) {
    // Text with a direction: the positions as the piece is drawn, the one
    // nearest to x (the first one on ties).
    TRVDrawer bidi;
    bidi.ApplyStyle(*GetRVStyle()->TextStyles().Items(GetActualStyle(item)), GetParaBiDiMode(item->ParaNo));
    const QVector<int> xs = bidi.CursorPositions(piece);
    const int base = di->Left + di->SpaceBefore;
    int best = 0;
    int bestDist = INT_MAX;
    for (int k = 0; k < xs.size(); ++k) {
      // Negative cursor positions are skipped.
      if (xs[k] < 0) continue;
      const int dist = std::abs(base + xs[k] - x);
      if (dist < bestDist) {
        bestDist = dist;
        best = k;
      }
    }
    // Cursor index k becomes draw offset k+1, clamped to the piece's range.
    drawOffs = std::clamp(best + 1, 1, int(di->Length) + 1);
    return;
  }
  // The nearest character boundary; widths grow with the count, so a
  // binary search finds the last boundary at or left of x.
  TRVDrawer aux;
  aux.ApplyStyle(*GetRVStyle()->TextStyles().Items(GetActualStyle(item)), GetParaBiDiMode(item->ParaNo));
  const QString s = pieceMeasureText(*di);
  // Boundary 0 is the piece's left edge itself, not shifted by SpaceBefore.
  auto boundaryX = [&](int k) { return k == 0 ? di->Left : di->Left + di->SpaceBefore + aux.TextWidth(s, 0, k); };
  int lo = 0, hi = di->Length;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    // With Left 10, boundaries at 18 and 25, and x 20, the search stops at k = 1. The next
    // boundary is 5 away against 2, so k stays 1 and the offset is 2.
    if (boundaryX(mid) <= x) lo = mid;
    else hi = mid - 1;
  }
  int k = lo;
  if (k < di->Length) {
    const int left = boundaryX(k), right = boundaryX(k + 1);
    if (right - x < x - left) k = k + 1;  // a tie keeps the earlier boundary
  }
  // Never inside a cluster (a letter and its accents, a surrogate pair).
  if (k > 0 && k < s.size()) {
    const auto* units = reinterpret_cast<const char16_t*>(s.utf16());
    // PrevClusterBoundary is given the 1-based offset, and k moves back to the cluster start it
    // reports.
    const int before = PrevClusterBoundary(units, int(s.size()), k + 1);
    if (before != k) k = before;
  }
  drawOffs = std::clamp(k + 1, 1, int(di->Length) + 1);
}

// ------------------------------------------------------------- words

bool TCustomRVFormattedData::IsDelimiterChar(QChar ch) const {
  // The wide form of Delimiters is cached and rebuilt only when the raw value changes.
  if (delimitersRaw_ != Delimiters || delimiters_.isEmpty() != Delimiters.isEmpty()) {
    delimitersRaw_ = Delimiters;
    delimiters_ = RawToWideString(AnsiToUnicode(1252, Delimiters));
  }
  return delimiters_.contains(ch);
}

bool TCustomRVFormattedData::IsInsideWord(int drawItemNo, int drawOffs) const {
  if (drawItemNo < 0 || drawItemNo >= DrawItems.Count()) return false;
  const TRVDrawLineInfo* di = DrawItems.GetItem(drawItemNo);
  if (GetItem(di->ItemNo)->StyleNo < 0) return false;
  // Offsets at the piece's edges are never inside a word, and neither are non-text items.
  if (drawOffs <= 1 || drawOffs >= di->Length + 1) return false;
  const QString& t = texts_[size_t(di->ItemNo)];
  // at indexes the character after the place and at-1 the one before it. For example, Offs 1 and
  // drawOffs 3 check t[1] and t[2].
  const int at = di->Offs - 1 + drawOffs - 1;
  return !IsDelimiterChar(t[at - 1]) && !IsDelimiterChar(t[at]);
}

void TCustomRVFormattedData::GetWordBounds(int drawItemNo, int drawOffs, int& wordStart,
                                           int& wordEnd) const {
  const TRVDrawLineInfo* di = DrawItems.GetItem(drawItemNo);
  const QString& t = texts_[size_t(di->ItemNo)];
  const int base = di->Offs - 1;  // text index of draw offset 1
  wordStart = drawOffs;
  while (wordStart > 1 && !IsDelimiterChar(t[base + wordStart - 2])) --wordStart;
  wordEnd = drawOffs;
  while (wordEnd < di->Length + 1 && !IsDelimiterChar(t[base + wordEnd - 1])) ++wordEnd;
}

// ------------------------------------------------------------- selection

void TCustomRVFormattedData::GetDrawSelBounds(int& startNo, int& endNo, int& startOffs, int& endOffs,
                                              bool normalize) const {
  // The raw bounds keep the anchor as the start; normalize puts the earlier end first.
  startNo = SelStartNo;
  startOffs = SelStartOffs;
  endNo = SelEndNo;
  endOffs = SelEndOffs;
  if (normalize && comparePos(startNo, startOffs, endNo, endOffs) > 0) {
    std::swap(startNo, endNo);
    std::swap(startOffs, endOffs);
  }
}

void TCustomRVFormattedData::GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo,
                                                int& endItemOffs, bool normalize) const {
  // No selection gives item -1 with offset 0 for both ends.
  if (SelStartNo < 0 || SelEndNo < 0) {
    startItemNo = endItemNo = -1;
    startItemOffs = endItemOffs = 0;
    return;
  }
  int sNo, eNo, sOffs, eOffs;
  GetDrawSelBounds(sNo, eNo, sOffs, eOffs, normalize);
  DrawItemToItem(sNo, sOffs, startItemNo, startItemOffs);
  DrawItemToItem(eNo, eOffs, endItemNo, endItemOffs);
}

void TCustomRVFormattedData::GetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                                          bool normalize) const {
  GetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs, normalize);
}

void TCustomRVFormattedData::StoreSelBounds(int startItemNo, int endItemNo, int startItemOffs,
                                            int endItemOffs) {
  ItemToDrawItem(startItemNo, startItemOffs, SelStartNo, SelStartOffs);
  ItemToDrawItem(endItemNo, endItemOffs, SelEndNo, SelEndOffs);
  // If either end cannot be placed, the whole selection is cleared.
  if (SelStartNo < 0 || SelEndNo < 0) SelStartNo = SelEndNo = -1;
}

bool TCustomRVFormattedData::selectionIsEmpty() const {
  if (SelStartNo == SelEndNo && SelStartOffs == SelEndOffs) return true;
  // The end of one piece and the start of the next piece of an item are one place.
  int n1, o1, n2, o2;
  DrawItemToItem(SelStartNo, SelStartOffs, n1, o1);
  DrawItemToItem(SelEndNo, SelEndOffs, n2, o2);
  return n1 == n2 && o1 == o2;
}

const TCustomRVItemInfo* TCustomRVFormattedData::GetPartialSelection(int& itemNo) const {
  // Only an item that still reports a partial selection counts; an item no longer in the list
  // gives nullptr.
  if (!PartiallySelectedItem || !PartiallySelectedItem->PartiallySelected()) return nullptr;
  itemNo = GetItemNo(PartiallySelectedItem);
  return itemNo >= 0 ? PartiallySelectedItem : nullptr;
}

bool TCustomRVFormattedData::SelectionExists() const {
  if (SelStartNo < 0 || SelEndNo < 0 || SelStartNo >= DrawItems.Count() || SelEndNo >= DrawItems.Count())
    return false;
  return !selectionIsEmpty();
}

bool TCustomRVFormattedData::SelectionExists(bool allowReset, bool usePartialSelected) {
  // A partially selected item counts here without asking whether it still has a partial selection.
  if (usePartialSelected && PartiallySelectedItem) return true;
  if (SelectionExists()) return true;
  // A collapsed selection is cleared when allowed, but not during a drag, so the drag's anchor
  // survives.
  if (allowReset && !MouseSelecting && SelStartNo >= 0) Deselect(PartiallySelectedItem, true);
  return false;
}

void TCustomRVFormattedData::GetSelStart(int& drawItemNo, int& drawOffs) {
  // This may deselect first, so the returned start can be -1.
  SelectionExists(true, false);
  drawItemNo = SelStartNo;
  drawOffs = SelStartOffs;
}

bool TCustomRVFormattedData::SelectAll() {
  if (ItemCount() == 0 || DrawItems.Count() == 0) return false;
  DeselectPartiallySelectedItem(nullptr);
  SelStartNo = 0;
  // Runs from the first piece's start to the last piece's end.
  SelStartOffs = GetDrawItemStartOffset(0);
  SelEndNo = DrawItems.Count() - 1;
  SelEndOffs = GetDrawItemEndOffset(SelEndNo);
  SelectionChanged(false);
  Invalidate();
  DoSelect();
  return true;
}

void TCustomRVFormattedData::Deselect(TCustomRVItemInfo* newPartiallySelectedItem, bool redraw) {
  // Deselecting stops re-entry from calls made while the selection is being cleared.
  if (Deselecting) return;
  Deselecting = true;
  const bool had = SelStartNo >= 0;
  MouseSelecting = LineSelecting = false;
  SelStartNo = SelEndNo = -1;
  SelStartOffs = SelEndOffs = 0;
  FocusedItemNo = -1;
  DeselectPartiallySelectedItem(newPartiallySelectedItem);
  if (redraw) {
    if (had) Invalidate();
    DoSelect();
  }
  Deselecting = false;
}

void TCustomRVFormattedData::DeselectPartiallySelectedItem(TCustomRVItemInfo* newItem) {
  // The pointer is cleared before DeselectPartial runs, so a call back sees no partial item; the
  // item is kept when it equals newItem.
  if (PartiallySelectedItem && PartiallySelectedItem != newItem) {
    TCustomRVItemInfo* old = PartiallySelectedItem;
    PartiallySelectedItem = nullptr;
    old->DeselectPartial();
  }
}

void TCustomRVFormattedData::SetSelectionBounds(int startItemNo, int startItemOffs, int endItemNo,
                                                int endItemOffs) {
  DeselectPartiallySelectedItem(nullptr);
  if (ItemCount() == 0) {
    SelStartNo = SelEndNo = -1;
    return;
  }
  // Item numbers out of range are clamped rather than rejected; offsets are clamped after the
  // conversion.
  startItemNo = std::clamp(startItemNo, 0, ItemCount() - 1);
  endItemNo = std::clamp(endItemNo, 0, ItemCount() - 1);
  // An end on a list marker moves to the start of the item after it.
  if (GetItem(endItemNo)->StyleNo == rvsListMarker && endItemNo + 1 < ItemCount()) {
    ++endItemNo;
    endItemOffs = GetOffsBeforeItem(endItemNo);
  }
  StoreSelBounds(startItemNo, endItemNo, startItemOffs, endItemOffs);
  if (SelStartNo >= 0) {
    // Draw offsets are clamped into each end piece's start/end range.
    SelStartOffs = std::clamp(SelStartOffs, GetDrawItemStartOffset(SelStartNo), GetDrawItemEndOffset(SelStartNo));
    SelEndOffs = std::clamp(SelEndOffs, GetDrawItemStartOffset(SelEndNo), GetDrawItemEndOffset(SelEndNo));
  }
  SelectionChanged(true);
  Invalidate();
  DoSelect();
}

void TCustomRVFormattedData::SelectInItem(int itemNo, int offset, int length, bool backward) {
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  DeselectPartiallySelectedItem(nullptr);
  // backward puts the anchor at the end, so the selection runs right to left.
  if (backward) StoreSelBounds(itemNo, itemNo, offset + length, offset);
  else StoreSelBounds(itemNo, itemNo, offset, offset + length);
  if (SelStartNo >= 0) {
    const TRVDrawLineInfo* d = DrawItems.GetItem(SelStartNo);
    // Scrolls the start piece into view.
    ShowRectangle(d->Left, d->Top, d->Width, d->Height);
  }
  Invalidate();
  SelectionChanged(true);
  DoSelect();
}

void TCustomRVFormattedData::GetSearchStart(bool down, int& itemNo, int& offset) const {
  if (SelectionExists()) {
    // Searching continues from the selection's end as stored, which is not normalized.
    DrawItemToItem(SelEndNo, SelEndOffs, itemNo, offset);
  } else if (DrawItems.Count() == 0) {
    itemNo = 0;
    offset = ItemCount() > 0 ? GetOffsBeforeItem(0) : 0;
  } else if (down) {
    // Downward searches begin at the item at the top of the visible area; upward searches begin
    // after the last item on the line at its bottom.
    const int d = FindDrawItemAtY(GetVOffs());
    itemNo = DrawItems.GetItem(std::max(0, d))->ItemNo;
    offset = GetOffsBeforeItem(itemNo);
  } else {
    int d = FindDrawItemAtY(GetVOffs() + GetAreaHeight());
    d = GetLineEnd(std::max(0, d));
    itemNo = DrawItems.GetItem(d)->ItemNo;
    // The +1 places the start one past the item's end offset.
    offset = GetOffsAfterItem(itemNo) + 1;
  }
  itemNo = std::max(0, itemNo);
}

bool TCustomRVFormattedData::IsInsideSelection(int itemNo, int offset) const {
  if (!SelectionExists()) return false;
  int sNo, sOffs, eNo, eOffs;
  GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
  // Both ends count as inside.
  return comparePos(sNo, sOffs, itemNo, offset) <= 0 && comparePos(itemNo, offset, eNo, eOffs) <= 0;
}

bool TCustomRVFormattedData::IsDrawPosInsideSelection(int drawItemNo, int drawOffs) const {
  if (!SelectionExists()) return false;
  int sNo, eNo, sOffs, eOffs;
  GetDrawSelBounds(sNo, eNo, sOffs, eOffs, true);
  return comparePos(sNo, sOffs, drawItemNo, drawOffs) <= 0 && comparePos(drawItemNo, drawOffs, eNo, eOffs) <= 0;
}

bool TCustomRVFormattedData::IsMultiParaSelection() const {
  if (!SelectionExists()) return false;
  int sNo, eNo, sOffs, eOffs;
  GetDrawSelBounds(sNo, eNo, sOffs, eOffs, true);
  for (int i = sNo + 1; i <= eNo; ++i) {
    const TRVDrawLineInfo* d = DrawItems.GetItem(i);
    // True only when a new paragraph starts after the selection's first piece.
    if (d->ItemNo != DrawItems.GetItem(i - 1)->ItemNo && GetItem(d->ItemNo)->IsParaStart()) return true;
  }
  return false;
}

void TCustomRVFormattedData::GetSelectionRect(int& left, int& top, int& right, int& bottom) const {
  // const_cast is needed because PrepareCoordinates is not const.
  auto* self = const_cast<TCustomRVFormattedData*>(this);
  // Whole cells selected: the rectangle they cover.
  if (PartiallySelectedItem && PartiallySelectedItem->PartiallySelected()) {
    int itemNo = -1, x = 0, y = 0, l = 0, t = 0, r = 0, b = 0;
    // Places the item's own selection rectangle at the item's position, in visible-area
    // coordinates.
    if (GetItemPlace(PartiallySelectedItem, itemNo, x, y) && PartiallySelectedItem->GetPartialSelectionRect(l, t, r, b)) {
      self->PrepareCoordinates();
      left = x + l - GetHOffs();
      right = x + r - GetHOffs();
      top = y + t - GetVOffs();
      bottom = y + b - GetVOffs();
      ClampToVisibleArea(left, top);
      ClampToVisibleArea(right, bottom);
      return;
    }
  }
  // A chosen cell (or the editor open on it) holds the caret and the
  // selection: its rectangle, moved from its place into this document's.
  if (ChosenRVData && ChosenRVData != this) {
    TCustomRVFormattedData* sub = ChosenRVData->GetActiveData();
    if (sub && sub != this && sub->PrepareCoordinates()) {
      sub->GetSelectionRect(left, top, right, bottom);
      int ox = 0, oy = 0, sx = 0, sy = 0;
      self->PrepareCoordinates();
      GetOriginEx(ox, oy);
      sub->GetOriginEx(sx, sy);
      // Shifts by the sub-document's origin plus its scroll offsets, minus this document's origin
      // and scroll offsets.
      const int dx = sx + sub->GetHOffs() - ox - GetHOffs(), dy = sy + sub->GetVOffs() - oy - GetVOffs();
      left += dx;
      right += dx;
      top += dy;
      bottom += dy;
      ClampToVisibleArea(left, top);
      ClampToVisibleArea(right, bottom);
      return;
    }
  }
  self->PrepareCoordinates();
  if (!SelectionExists()) {
    // The visible area.
    left = top = INT_MIN / 2;
    right = bottom = INT_MAX / 2;
  } else {
    int sNo, eNo, sOffs, eOffs;
    GetDrawSelBounds(sNo, eNo, sOffs, eOffs, true);
    left = top = INT_MAX;
    right = bottom = INT_MIN;
    // The union of whole piece boxes, including pieces that are only partly selected.
    for (int i = sNo; i <= eNo; ++i) {
      const TRVDrawLineInfo* d = DrawItems.GetItem(i);
      left = std::min(left, d->Left);
      top = std::min(top, d->Top);
      right = std::max(right, d->Left + d->Width);
      bottom = std::max(bottom, d->Top + d->Height);
    }
    left -= GetHOffs();
    right -= GetHOffs();
    top -= GetVOffs();
    bottom -= GetVOffs();
  }
  ClampToVisibleArea(left, top);
  ClampToVisibleArea(right, bottom);
}

// ------------------------------------------------------------- mouse selection

void TCustomRVFormattedData::StartMouseSelection(int x, int y, int shift) {
  int hitNo, hitOffs;
  // Mouse coordinates are client ones; adding the scroll offsets gives document coordinates.
  FindDrawItemAtPos(x + GetHOffs(), y + GetVOffs(), false, hitOffs, hitNo);
  if (hitNo < 0) return;
  // Shift with an existing selection keeps the anchor and moves only the end.
  const bool keepAnchor = (shift & ssShift) && SelStartNo >= 0;
  if (!keepAnchor) {
    SelStartNo = hitNo;
    SelStartOffs = hitOffs;
  }
  SelEndNo = hitNo;
  SelEndOffs = hitOffs;
  SelectingInfo.reset();
  LineAnchorNo = -1;
  const TRVStyle* st = GetRVStyle();
  // A click left of LeftMargin without Shift selects whole lines, but only when the style has a
  // line-select cursor.
  if (x + GetHOffs() < LeftMargin && st->LineSelectCursor != -1 && !(shift & ssShift)) {
    LineSelecting = true;
    LineAnchorNo = hitNo;
    ExtendSelectionToLines(true);
  } else if (st->SelectionMode == rvsmWord || st->SelectionMode == rvsmParagraph) {
    SelectingInfo = std::make_unique<TRVSelectingInfo>();
    SelectingInfo->StartNo = SelStartNo;
    SelectingInfo->StartOffs = SelStartOffs;
    // Paragraph mode uses state 3; with Shift, the current selection grows to whole paragraphs at
    // once.
    if (st->SelectionMode == rvsmParagraph) {
      SelectingInfo->InitE(3);
      if (shift & ssShift) ExtendSelectionToParagraphs(false);
    } else if (IsInsideWord(SelStartNo, SelStartOffs)) {
      GetWordBounds(SelStartNo, SelStartOffs, SelectingInfo->StartWordStartOffs, SelectingInfo->StartWordEndOffs);
      SelectingInfo->InitE(0);
    } else {
      SelectingInfo->InitE(2);
    }
  }
  MouseSelecting = true;
  SelectionChanged(true);
  Invalidate();
}

bool TCustomRVFormattedData::ExtendSelectionTo(int x, int y) {
  int eNo, eOffs;
  FindDrawItemAtPos(x + GetHOffs(), y + GetVOffs(), false, eOffs, eNo);
  if (eNo < 0 || SelStartNo < 0) return false;
  const int oldSNo = SelStartNo, oldSOffs = SelStartOffs, oldENo = SelEndNo, oldEOffs = SelEndOffs;
  TRVSelectingInfo* si = SelectingInfo.get();
  if (si) {
    // Paragraph mode runs from the click to the mouse and grows to whole paragraphs once it spans
    // more than one.
    if (si->SWState == 3) {
      si->EndNo = eNo;
      si->EndOffs = eOffs;
      SelStartNo = si->StartNo;
      SelStartOffs = si->StartOffs;
      SelEndNo = eNo;
      SelEndOffs = eOffs;
      ExtendSelectionToParagraphs(true);
      return comparePos(oldSNo, oldSOffs, SelStartNo, SelStartOffs) != 0 ||
             comparePos(oldENo, oldEOffs, SelEndNo, SelEndOffs) != 0;
    }
    bool snap = true;
    // After the start has snapped (state 1), returning into the clicked word restores the exact
    // click place, sets state 2 and skips snapping for this move.
    if (si->SWState == 1 && si->IsInSWord(eNo, eOffs)) {
      SelStartNo = si->StartNo;
      SelStartOffs = si->StartOffs;
      si->SWState = 2;
      snap = false;
    } else if (si->SWState == 0) {
      // Leaving the clicked word snaps the start to the word's far edge, so the word stays wholly
      // selected. With a word at 4..8 and a drag upward, the start becomes 8.
      if (si->IsAboveSWord(eNo, eOffs)) {
        si->SWState = 1;
        SelStartOffs = si->StartWordEndOffs;
      } else if (si->IsBelowSWord(eNo, eOffs)) {
        si->SWState = 1;
        SelStartOffs = si->StartWordStartOffs;
      } else {
        snap = false;  // still inside the word clicked
      }
    }
    if (snap) {
      const bool before = comparePos(eNo, eOffs, si->StartNo, si->StartOffs) < 0;
      if (IsInsideWord(eNo, eOffs)) {
        int ws, we;
        GetWordBounds(eNo, eOffs, ws, we);
        if (si->IsEWord(eNo, ws, we)) {
          if (si->EWState == 2) {
            snap = false;
          } else {
            // Moving outward within the end word keeps snapping to it. Moving back toward the
            // anchor sets EWState 2, after which the end follows the mouse inside that word.
            const bool back = before ? eOffs > si->EndOffs : eOffs < si->EndOffs;
            if (back) {
              si->EWState = 2;
              snap = false;
            } else {
              si->EndOffs = eOffs;
            }
          }
        } else {
          si->EndNo = eNo;
          si->EndOffs = eOffs;
          si->EndWordStartOffs = ws;
          si->EndWordEndOffs = we;
          si->EWState = 0;
        }
        // Backward drags snap to the word start and forward drags to the word end.
        if (snap) eOffs = before ? ws : we;
      } else {
        // Outside a word the end word is forgotten and no snapping happens.
        si->EndNo = -1;
        si->EndWordStartOffs = si->EndWordEndOffs = -1;
        si->EWState = 0;
      }
    }
  }
  SelEndNo = eNo;
  SelEndOffs = eOffs;
  // True when either end moved, which tells the caller whether to redraw.
  return comparePos(oldSNo, oldSOffs, SelStartNo, SelStartOffs) != 0 ||
         comparePos(oldENo, oldEOffs, SelEndNo, SelEndOffs) != 0;
}

bool TCustomRVFormattedData::ExtendSelectionToLinesAt(int x, int y) {
  int eNo, eOffs;
  FindDrawItemAtPos(x + GetHOffs(), y + GetVOffs(), false, eOffs, eNo);
  if (eNo < 0 || LineAnchorNo < 0) return false;
  const int oldS = SelStartNo, oldSO = SelStartOffs, oldE = SelEndNo, oldEO = SelEndOffs;
  // At or below the anchor line, the selection runs from that line's first piece to the end of the
  // line under the mouse. Above it, the selection runs from the anchor line's end to the start of
  // the line under the mouse.
  const int anchorFirst = GetLineStart(LineAnchorNo), anchorLast = GetLineEnd(LineAnchorNo);
  if (eNo >= anchorFirst) {
    SelStartNo = anchorFirst;
    SelStartOffs = GetDrawItemStartOffset(anchorFirst);
    SelEndNo = GetLineEnd(eNo);
    SelEndOffs = GetDrawItemEndOffset(SelEndNo);
  } else {
    SelStartNo = anchorLast;
    SelStartOffs = GetDrawItemEndOffset(anchorLast);
    SelEndNo = GetLineStart(eNo);
    SelEndOffs = GetDrawItemStartOffset(SelEndNo);
  }
  if (GetRVStyle()->SelectionMode == rvsmParagraph) ExtendSelectionToParagraphs(true);
  return oldS != SelStartNo || oldSO != SelStartOffs || oldE != SelEndNo || oldEO != SelEndOffs;
}

void TCustomRVFormattedData::ExtendSelectionToParagraphs(bool onlyMultiPara) {
  // Continues with a real selection, or with a collapsed one when onlyMultiPara is false.
  if (!SelectionExists() && !(SelStartNo >= 0 && !onlyMultiPara)) return;
  if (onlyMultiPara && !IsMultiParaSelection()) return;
  // The earlier end grows back and the later end grows forward, keeping the selection's direction.
  const bool forward = comparePos(SelStartNo, SelStartOffs, SelEndNo, SelEndOffs) <= 0;
  int& firstNo = forward ? SelStartNo : SelEndNo;
  int& firstOffs = forward ? SelStartOffs : SelEndOffs;
  int& lastNo = forward ? SelEndNo : SelStartNo;
  int& lastOffs = forward ? SelEndOffs : SelStartOffs;
  auto startsPara = [&](int d) {
    const TRVDrawLineInfo* di = DrawItems.GetItem(d);
    // A piece starts a paragraph when it is piece 0 or begins a new item that starts a paragraph.
    return d == 0 || (di->ItemNo != DrawItems.GetItem(d - 1)->ItemNo && GetItem(di->ItemNo)->IsParaStart());
  };
  while (!startsPara(firstNo)) --firstNo;
  firstOffs = GetDrawItemStartOffset(firstNo);
  while (lastNo + 1 < DrawItems.Count() && !startsPara(lastNo + 1)) ++lastNo;
  lastOffs = GetDrawItemEndOffset(lastNo);
}

// With start set, the end is first collapsed onto the anchor; then both ends grow to whole lines.
void TCustomRVFormattedData::ExtendSelectionToLines(bool start) {
  if (SelStartNo < 0) return;
  if (start) {
    SelEndNo = SelStartNo;
    SelEndOffs = SelStartOffs;
  }
  const bool forward = comparePos(SelStartNo, SelStartOffs, SelEndNo, SelEndOffs) <= 0;
  int& firstNo = forward ? SelStartNo : SelEndNo;
  int& firstOffs = forward ? SelStartOffs : SelEndOffs;
  int& lastNo = forward ? SelEndNo : SelStartNo;
  int& lastOffs = forward ? SelEndOffs : SelStartOffs;
  firstNo = GetLineStart(firstNo);
  firstOffs = GetDrawItemStartOffset(firstNo);
  lastNo = GetLineEnd(lastNo);
  lastOffs = GetDrawItemEndOffset(lastNo);
}

void TCustomRVFormattedData::FinishMouseSelection(int x, int y) {
  int cx = x, cy = y;
  // The release point is clamped to the visible area before the final extension.
  ClampToVisibleArea(cx, cy);
  if (LineSelecting) ExtendSelectionToLinesAt(cx, cy);
  else ExtendSelectionTo(cx, cy);
  MouseSelecting = LineSelecting = false;
  SelectingInfo.reset();
  SelectionChanged(true);
  Invalidate();
  DoSelect();
}

// ------------------------------------------------------------- content

QByteArray TCustomRVFormattedData::GetSelTextRaw(bool unicode) const {
  int partialNo;
  if (!SelectionExists() && !GetPartialSelection(partialNo)) return {};
  return SaveTextToBytes(80, true, unicode, false, true);
}

QString TCustomRVFormattedData::GetSelText() const {
  return RawToWideString(GetSelTextRaw(true));
}

int TCustomRVFormattedData::GetSelImageItemNo() const {
  if (!SelectionExists()) return -1;
  int s, so, e, eo;
  GetSelectionBounds(s, so, e, eo, true);
  int c = -1;
  // A single item selected from offset 0 or less to above 0 is a whole non-text item. Two items
  // give s (before s to before e) or e (after s to after e). Three give the middle one when it
  // lies between after s and before e.
  if (e == s) {
    if (so <= 0 && eo > 0) c = s;
  } else if (e == s + 1) {
    if (so == GetOffsBeforeItem(s) && eo == GetOffsBeforeItem(e)) c = s;
    else if (so == GetOffsAfterItem(s) && eo == GetOffsAfterItem(e)) c = e;
  } else if (e == s + 2) {
    if (so == GetOffsAfterItem(s) && eo == GetOffsBeforeItem(e)) c = s + 1;
  }
  if (c < 0) return -1;
  const int st = GetItem(c)->StyleNo;
  // Only pictures and hot pictures count.
  return st == rvsPicture || st == rvsHotPicture ? c : -1;
}

bool TCustomRVFormattedData::ParaHasOption(int paraNo, int option) const {
  const TRVStyle* st = GetRVStyle();
  const TParaInfo* p = st ? st->ParaStyles().At(paraNo) : nullptr;
  // A missing style or paragraph style gives false.
  return p && (p->Options & option);
}

bool TCustomRVFormattedData::IsParaReadOnly(int itemNo) const {
  return ParaHasOption(GetItemPara(itemNo), rvpaoReadOnly);
}

bool TCustomRVFormattedData::IsItemProtected(int itemNo, int option) const {
  const TCustomRVItemInfo* item = GetItem(itemNo);
  const TRVStyle* st = GetRVStyle();
  // Non-text items take their protection from their associated text style, mapped for their
  // paragraph.
  int styleNo = item->StyleNo >= 0 ? GetActualStyle(item) : item->GetAssociatedTextStyleNo();
  if (item->StyleNo < 0 && option == rvprDeleteProtect) {
    // A non-text item's own delete-protected flag is enough for delete protection.
    if (auto* nt = dynamic_cast<const TRVNonTextItemInfo*>(item); nt && nt->DeleteProtected) return true;
  }
  if (styleNo < 0 || !st) return false;
  if (item->StyleNo < 0) styleNo = GetActualStyleNo(styleNo, item->ParaNo);
  const TFontInfo* fi = st->TextStyles().At(styleNo);
  return fi && (fi->Protection & option);
}

bool TCustomRVFormattedData::IsSticking(int itemNo, bool silent) const {
  // Item -1 stands for the place before the first item.
  if (ItemCount() == 0 || itemNo < -1 || itemNo >= ItemCount()) return false;
  bool sticking;
  // The place before item 0 checks stick-to-top, and the place after the last item checks
  // stick-to-bottom. Between two items, both of them must be sticking.
  if (itemNo == -1) sticking = IsItemProtected(0, rvprStickToTop);
  else if (itemNo == ItemCount() - 1) sticking = IsItemProtected(itemNo, rvprStickToBottom);
  else sticking = IsItemProtected(itemNo, rvprSticking) && IsItemProtected(itemNo + 1, rvprSticking);
  // A boundary that may not be broken says so, unless the caller only asks.
  if (sticking && !silent) const_cast<TCustomRVFormattedData*>(this)->Beep();
  return sticking;
}

bool TCustomRVFormattedData::IsInsertionAllowed(int itemNo, int itemOffs) const {
  if (itemNo < 0 || itemNo >= ItemCount()) return false;
  if (IsParaReadOnly(itemNo)) return false;
  // At an item's start the boundary before it decides, at its end the boundary after it, and
  // inside it modify protection. Offset 0 in item 0 therefore checks stick-to-top.
  if (itemOffs <= GetOffsBeforeItem(itemNo)) return !IsSticking(itemNo - 1, true);
  if (itemOffs >= GetOffsAfterItem(itemNo)) return !IsSticking(itemNo, true);
  return !IsItemProtected(itemNo, rvprModifyProtect);
}

}  // namespace tavolin
