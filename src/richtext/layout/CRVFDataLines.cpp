// Widening reformat ranges to whole lines and paragraphs, and the visual
// order of lines in paragraphs with a reading direction.

#include <QChar>

#include <algorithm>
#include <vector>

#include "richtext/document/CRVFData.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

// Clamps the range to the existing draw items. It then widens the range back to the draw item
// where an item begins that is not marked same-as-prev. Forward, it widens over the rest of the
// last item and any later items marked same-as-prev, then reformats. With no draw items it calls
// Format() instead.
void TCustomRVFormattedData::ReformatParaRange(int firstDrawItemNo, int lastDrawItemNo, int itemsInserted) {
  const int count = DrawItems.Count();
  if (count == 0) {
    Format();
    return;
  }
  int first = std::clamp(firstDrawItemNo, 0, count - 1);
  int last = std::clamp(lastDrawItemNo, first, count - 1);
  // Back to the first draw item of an item that starts a line.
  while (first > 0) {
    const TRVDrawLineInfo* d = DrawItems.GetItem(first);
    const bool itemStart = DrawItems.GetItem(first - 1)->ItemNo != d->ItemNo;
    if (itemStart && !GetItem(d->ItemNo)->GetSameAsPrev()) break;
    --first;
  }
  // Forward over the rest of the item and the items continuing its paragraph.
  while (last + 1 < count && DrawItems.GetItem(last + 1)->ItemNo == DrawItems.GetItem(last)->ItemNo) ++last;
  while (last + 1 < count) {
    // Draw items after the range still carry item numbers from before the insertion. Adding
    // itemsInserted maps them to the current items, and a number outside the item list ends the
    // widening.
    const int itemNo = DrawItems.GetItem(last + 1)->ItemNo + itemsInserted;
    if (itemNo < 0 || itemNo >= ItemCount() || !GetItem(itemNo)->GetSameAsPrev()) break;
    ++last;
  }
  ReformatParas(first, last, itemsInserted);
}

void TCustomRVFormattedData::GetParaDrawItemRange(int firstDrawItemNo, int lastDrawItemNo, int& paraFirst,
                                                  int& paraLast) const {
  const int count = DrawItems.Count();
  if (count == 0) {
    paraFirst = paraLast = -1;
    return;
  }
  // A draw item starts a paragraph if it is the first one, or if it is the first draw item of an
  // item that is a paragraph start.
  auto paraStart = [&](int d) {
    if (d == 0) return true;
    const TRVDrawLineInfo* di = DrawItems.GetItem(d);
    return DrawItems.GetItem(d - 1)->ItemNo != di->ItemNo && GetItem(di->ItemNo)->IsParaStart();
  };
  paraFirst = std::clamp(firstDrawItemNo, 0, count - 1);
  paraLast = std::clamp(lastDrawItemNo, paraFirst, count - 1);
  // Stepping back once first means a range that already begins at a paragraph start also takes in
  // the paragraph before it. Example: if draw item 5 starts a paragraph, paraFirst moves back to
  // the start of the paragraph that holds item 4.
  if (paraFirst > 0) --paraFirst;
  while (!paraStart(paraFirst)) --paraFirst;
  while (paraLast + 1 < count && !paraStart(paraLast + 1)) ++paraLast;
}

namespace {

enum Dir { dirNeutral, dirLtr, dirRtl };

Dir charDir(QChar ch) {
  switch (ch.direction()) {
    case QChar::DirL:
    case QChar::DirLRE:
    case QChar::DirLRO:
      return dirLtr;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
      return dirRtl;
    default:
      return dirNeutral;
  }
}

Dir modeDir(int mode) {
  return mode == rvbdRightToLeft ? dirRtl : mode == rvbdLeftToRight ? dirLtr : dirNeutral;
}

}  // namespace

// Puts the draw items first .. count-1 of a finished line in visual order:
// runs of one direction keep their order, the paragraph's direction decides
// how runs follow each other.
void TCustomRVFormattedData::reorderBiDiLine(int first, int count, const TParaInfo& para) {
  const Dir paraDir = modeDir(para.BiDiMode);
  TRVDrawLineInfo* head = DrawItems.GetItem(first);
  // In a right-to-left paragraph, a line that opens a new item not marked same-as-prev moves each
  // of its items. The shift is by minus FirstIndent, or by the marker's left overhang when that
  // item is a list marker.
  if (para.BiDiMode == rvbdRightToLeft && head->FromNewLine) {
    const bool itemStart = first == 0 || DrawItems.GetItem(first - 1)->ItemNo != head->ItemNo;
    const TCustomRVItemInfo* item = GetItem(head->ItemNo);
    if (itemStart && !item->GetSameAsPrev()) {
      int shift = -int(para.FirstIndent);
      if (item->StyleNo == rvsListMarker) shift = static_cast<const TRVMarkerItemInfo*>(item)->GetLeftOverhang();
      for (int i = first; i < count; ++i) DrawItems.GetItem(i)->Left += shift;
    }
  }
  // A line with one draw item needs no reordering.
  if (count - first < 2) return;

  struct Piece {
    TRVDrawLineInfo* d;
    Dir start, end;
    int gap;
  };
  std::vector<Piece> logical;
  logical.reserve(size_t(count - first));
  for (int i = first; i < count; ++i) {
    TRVDrawLineInfo* d = DrawItems.GetItem(i);
    const TCustomRVItemInfo* item = GetItem(d->ItemNo);
    Dir def = paraDir;
    Dir start = dirNeutral, end = dirNeutral;
    // Only text items (style number 0 or above) take their direction from their first and last
    // characters. Offs counts from 1: Offs 3 with Length 2 reads text[2] and text[3].
    if (item->StyleNo >= 0) {
      const TFontInfo* fi = GetRVStyle()->TextStyles().At(GetActualStyle(item));
      if (fi && fi->BiDiMode != rvbdUnspecified) def = modeDir(fi->BiDiMode);
      const QString& text = texts_[size_t(d->ItemNo)];
      if (d->Length > 0 && d->Offs >= 1 && d->Offs - 1 + d->Length <= text.size()) {
        start = charDir(text[d->Offs - 1]);
        end = charDir(text[d->Offs - 1 + d->Length - 1]);
      }
    }
    // Ends with no strong direction take the text style's BiDi mode if it has one, else the
    // paragraph's direction.
    if (start == dirNeutral) start = def;
    if (end == dirNeutral) end = def;
    const int gap = i == first ? 0 : d->Left - (logical.back().d->Left + logical.back().d->Width);
    logical.push_back({d, start, end, gap});
  }
  std::vector<const Piece*> visual;
  visual.reserve(logical.size());
  size_t pos = 0;
  for (size_t k = 0; k < logical.size(); ++k) {
    const Piece& p = logical[k];
    // Each piece goes in at pos. pos moves past the last placed piece only where the junction
    // reads left to right. Example: pieces A, B, C all right-to-left in a right-to-left paragraph
    // keep pos at 0 and come out C B A; in a left-to-right paragraph they come out A B C.
    const Dir junction = k > 0 && logical[k - 1].end == p.start ? p.start : paraDir;
    if (junction == dirLtr && pos < visual.size()) ++pos;
    visual.insert(visual.begin() + std::ptrdiff_t(pos), &p);
  }
  // Lays the pieces out from the line's old left edge. Each piece is followed by the gap that
  // preceded it in logical order.
  int x = head->Left;
  for (const Piece* p : visual) {
    p->d->Left = x;
    x += p->d->Width + p->gap;
  }
}

}  // namespace tavolin
