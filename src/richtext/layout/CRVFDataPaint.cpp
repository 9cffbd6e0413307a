// Painting a laid-out document: paragraph backgrounds and borders, text
// backgrounds, page-break and checkpoint marks, every draw item in its
// selection, hover and current state, the marks of special characters and
// the live-spelling underlines. Fonts, colours and marks come from the style
// sheet, which offers each step to its events first.

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QPainterPath>
#include <QPen>
#include <QRect>

#include <climits>
#include <cmath>

#include "platform/AlphaPixels.h"
#include "richtext/document/CRVFData.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/layout/RVBack.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVMarker.h"
#include "richtext/layout/RVPrint.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

constexpr char16_t kSoftHyphen = 0x00AD;

// Item draw states handed to objects.
enum : unsigned {
  kItemSelected = 0x1,
  kItemCurrent = 0x2,
  kItemHover = 0x4,
  kItemControlFocused = 0x40,
  kItemRightToLeft = 0x100,
  kItemSpecialCharacters = 0x200,
};

}  // namespace

// Settings read once per PaintDrawItems call and passed unchanged to every paint step. The
// selection bounds are draw-item numbers and offsets from GetDrawSelBounds, and they mean nothing
// while hasSelection is false. baseState carries the draw states shared by all text, such as
// control focus.
struct TCustomRVFormattedData::PaintState {
  bool hasSelection = false;
  int selStartNo = -1, selEndNo = -1, selStartOffs = 0, selEndOffs = 0;
  bool focused = false;
  bool showSpecial = false;
  bool showPageBreaks = false;
  bool showCheckpoints = false;
  bool printing = false;
  TRVColorMode colorMode = rvcmColor;
  TRVTextDrawStates baseState = 0;
  int areaWidth = 0;
};

// Right limit of full-width marks such as break lines, in device units. For example, with a
// document width of 800 and a right margin of 20, it gives 780. If MaxTextWidth is set and the
// left margin is 20, the width caps it at min(780, 20 + DevX(MaxTextWidth)). With
// rvoClientTextWidth, the visible area width is used instead and the cap is skipped.
int TCustomRVFormattedData::markRightEdge() const {
  int right = GetDocumentWidth() - DevX(RightMargin);
  if (GetOptions() & rvoClientTextWidth) right = GetAreaWidth() - DevX(RightMargin);
  else if (MaxTextWidth > 0) right = std::min(right, DevX(LeftMargin) + DevX(MaxTextWidth));
  return right;
}

// The whole text of a draw item, which is its characters 1 to Length.
QString TCustomRVFormattedData::pieceDrawText(const TRVDrawLineInfo& di) const {
  return partDrawText(di, 1, di.Length + 1);
}

// a and b are 1-based character positions in the piece, and b is exclusive. di.Offs is the 1-based
// position of the piece in its item's text. For example, with Offs 5, a 2 and b 4, mid starts at
// index 5 and takes 2 characters, which are item characters 6 and 7.
QString TCustomRVFormattedData::partDrawText(const TRVDrawLineInfo& di, int a, int b) const {
  const QString& text = texts_[size_t(di.ItemNo)];
  QString s = text.mid(di.Offs - 1 + a - 1, b - a);
  const bool showSpecial = GetOptions() & rvoShowSpecialCharacters;
  // A piece that ends a wrapped line on a soft hyphen shows a hyphen.
  const bool endsPiece = b >= di.Length + 1;
  // The piece reaches the end of the item's text. A soft hyphen there is not a line-wrap point
  // inside the item, so it stays hidden.
  const bool endsItem = di.Offs - 1 + di.Length >= text.size();
  // Only when the part runs to the end of its piece, the item continues on a later piece, and
  // special characters are hidden.
  if (!s.isEmpty() && s.back() == QChar(kSoftHyphen) && endsPiece && !endsItem && !showSpecial) s.back() = u'-';
  // When shown, every soft hyphen becomes a visible mark character. Otherwise the remaining ones
  // are dropped, after the trailing one may have become '-' above.
  if (showSpecial) s.replace(QChar(kSoftHyphen), QChar(172));
  else s.remove(QChar(kSoftHyphen));
  return s;
}

// Walks the paragraphs that overlap draw items first..last. i is the first draw item of a
// paragraph and j is the first draw item of the next one. For each paragraph it draws the
// background through the style sheet and the border over the drawn lines.
void TCustomRVFormattedData::paintParaBackgrounds(TRVDrawer& dr, int hShift, int vShift, int first, int last,
                                                  const PaintState& ps) {
  TRVStyle* st = GetRVStyle();
  // A draw item starts a paragraph when it begins a line, its item starts a paragraph, and it is
  // that item's first draw item. Later pieces of a wrapped item are therefore never counted.
  auto startsPara = [&](int k) {
    const TRVDrawLineInfo* d = DrawItems.GetItem(k);
    return d->FromNewLine && GetItem(d->ItemNo)->IsParaStart() &&
           (k == 0 || DrawItems.GetItem(k - 1)->ItemNo != d->ItemNo);
  };
  // Starting at the line start and walking back means the paragraph's left, right and index bounds
  // come from its head, even when first is in the middle of it.
  int i = GetLineStart(first);
  // Back to the first draw item of the paragraph.
  while (i > 0 && !startsPara(i)) --i;
  while (i <= last && i < DrawItems.Count()) {
    int j = i + 1;
    while (j < DrawItems.Count() && !startsPara(j)) ++j;
    const TCustomRVItemInfo* item = GetItem(DrawItems.GetItem(i)->ItemNo);
    const TParaInfo* para = st->ParaStyles().Items(item->ParaNo);
    const bool border = para->Border.Style != rvbNone && para->Border.Color != clNone;
    // Breaks get no paragraph box. Otherwise the work is done only when there is something to
    // draw: a border, a background colour or a paragraph-background event.
    if (item->StyleNo != rvsBreak && (border || para->Background.Color != clNone || st->OnDrawParaBack)) {
      // A negative first indent moves the box left to cover the outdented first line. For example,
      // with LeftIndent 20 and FirstIndent -15, the box starts 5 units right of the margin.
      int left = DevX(LeftMargin + para->LeftIndent + std::min(0, int(para->FirstIndent)));
      int right;
      // The same choice of width as markRightEdge, with the paragraph's right indent taken off.
      if (GetOptions() & rvoClientTextWidth) right = GetAreaWidth() - DevX(RightMargin + para->RightIndent);
      else if (MaxTextWidth < 1) right = GetDocumentWidth() - DevX(RightMargin + para->RightIndent);
      else right = DevX(LeftMargin + MaxTextWidth - para->RightIndent);
      // These are sentinels. If no draw item of the paragraph falls in first..last, top stays
      // INT_MAX and nothing is drawn.
      int top = INT_MAX, bottom = INT_MIN;
      // Only the paragraph's lines among the drawn ones: a page shows the
      // part of a paragraph that stands on it, background and all.
      for (int k = std::max(i, first); k < std::min(j, last + 1); ++k) {
        const TRVDrawLineInfo* d = DrawItems.GetItem(k);
        // A draw item that sticks out past the text width (for example, a wide object) widens the
        // box to cover it.
        right = std::max(right, d->Left + d->Width);
        top = std::min(top, d->Top);
        bottom = std::max(bottom, d->Top + d->Height + d->LineGap);
      }
      if (top != INT_MAX) {
        // From document to painter coordinates by subtracting the scroll shifts.
        const TRVRect::Box box{left - hShift, top - vShift, right - hShift, bottom - vShift};
        TRVRect::Box back = box;
        // The background gets its own copy of the box, which PrepareDrawScaled may change for the
        // device. The border is drawn on the unchanged box.
        para->Background.PrepareDrawScaled(back, GetScreenAndDevice());
        // The event may ask which item and document it is drawing for.
        st->DrawingRVData = this;
        // The item of the paragraph's last drawn draw item, which is clamped to last.
        st->DrawingItemNo = DrawItems.GetItem(std::min(j, last + 1) - 1)->ItemNo;
        st->DrawParaBack(dr, item->ParaNo, back, ps.printing, ps.colorMode);
        if (border && dr.Painter()) {
          TRVBorder b = para->Border;
          // The colour is converted for the colour mode here, so DrawScaled is given rvcmColor and
          // does not convert it again.
          b.Color = GetBorderColorForColorMode(para->Border.Color, ps.colorMode);
          b.DrawScaled(box, *dr.Painter(), GetScreenAndDevice(), rvcmColor);
        }
      }
    }
    // On to the next paragraph. The outer condition stops the walk once it starts past last or
    // past the end.
    i = j;
  }
}

// Offers the background of every drawn text piece to the style sheet's text-background event.
// Objects (negative StyleNo) are skipped. A piece whose jump link is highlighted gets the hover
// state added.
void TCustomRVFormattedData::paintTextBacks(TRVDrawer& dr, int hShift, int vShift, int first, int last,
                                            const PaintState& ps) {
  TRVStyle* st = GetRVStyle();
  if (!st->OnDrawTextBack) return;
  for (int i = first; i <= last; ++i) {
    const TRVDrawLineInfo* di = DrawItems.GetItem(i);
    const TCustomRVItemInfo* item = GetItem(di->ItemNo);
    if (item->StyleNo < 0) continue;
    const int styleNo = GetActualStyle(item);
    const bool hover = st->TextStyles().Items(styleNo)->Jump && jumpHighlighted(item->JumpIndex);
    st->DrawTextBack(dr, di->ItemNo, styleNo, this, di->Left - hShift, di->Top - vShift, di->Width, di->Height,
                     ps.baseState | (hover ? unsigned(rvtsHover) : 0u));
  }
}

// Draws a soft-page-break mark at each stored break whose position falls in the drawn draw items.
// Breaks on items before the first drawn one are skipped. The loop stops at the first break that
// cannot be mapped or lies past last.
void TCustomRVFormattedData::paintSoftPageBreaks(TRVDrawer& dr, int hShift, int vShift, int first, int last,
                                                 const PaintState& ps) {
  const int firstItem = DrawItems.GetItem(first)->ItemNo;
  for (const TRVSoftPageBreakInfo& b : *SoftPageBreaks) {
    // Breaks naming items outside the document are ignored rather than mapped.
    if (b.ItemNo < firstItem || b.ItemNo < 0 || b.ItemNo >= ItemCount()) continue;
    int dNo = 0, dOffs = 0;
    ItemToDrawItem(b.ItemNo, b.Offs, dNo, dOffs);
    if (dNo < 0 || dNo > last) break;
    // The document's first line needs no mark for the first page.
    if (dNo == 0 && b.ExtraData < 0) continue;
    const TRVDrawLineInfo* di = DrawItems.GetItem(dNo);
    // A non-negative ExtraData is an offset below this draw item's top, for a break inside it.
    // Otherwise the break stands at the top of the line's first draw item.
    const int y = b.ExtraData >= 0 ? di->Top + b.ExtraData : DrawItems.GetItem(GetLineStart(dNo))->Top;
    // The mark goes one pixel above the break position.
    GetRVStyle()->DrawPageBreak(dr, y - vShift - 1, hShift, rvpbSoftPageBreak, ps.areaWidth);
  }
}

// Draws characters a to b-1 of one text piece, at painter position x, y, either selected or not.
// paintTextPiece calls it once or several times per piece. Colours come from ApplyStyleColor with
// the combined states, and the text goes through DrawStyleText.
void TCustomRVFormattedData::paintTextPart(TRVDrawer& dr, int drawItemNo, int a, int b, bool selected,
                                           bool hover, int x, int y, const PaintState& ps) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  TRVStyle* st = GetRVStyle();
  const TCustomRVItemInfo* item = GetItem(di.ItemNo);
  const int styleNo = GetActualStyle(item);
  const int len = di.Length;
  TRVTextDrawStates state = ps.baseState;
  if (selected) state |= rvtsSelected;
  if (hover) state |= rvtsHover;
  // The item-start and item-end states are worked out only when the style-text event exists to
  // read them.
  if (st->OnDrawStyleText) {
    const int itemLen = int(texts_[size_t(di.ItemNo)].size());
    if (a <= 1) {
      state |= rvtsDrawItemStart;
      // Offs of 1 means the piece is the first of its item, so the part also starts the item.
      if (di.Offs <= 1) state |= rvtsItemStart;
    }
    if (b >= len + 1) {
      state |= rvtsDrawItemEnd;
      // The piece's last character is the item's last, so the part also ends the item.
      if (di.Offs - 1 + len >= itemLen) state |= rvtsItemEnd;
    }
  }
  st->ApplyStyleColor(dr, styleNo, state, ps.printing, ps.colorMode);
  // The part's box: the gap before a justified piece belongs to its first part.
  const QString m = pieceMeasureText(di);
  // x already includes the justification gap before the piece. Later parts start past that gap and
  // the width of the characters before them. For example, with x 100, SpaceBefore 6, a 3 and the
  // first two characters 14 wide, xa is 120.
  const int xa = a <= 1 ? x : x + di.SpaceBefore + dr.TextWidth(m, 0, a - 1);
  // A part ending the piece takes the piece's full stored width, so justification space at the end
  // is kept.
  const int xb = b >= len + 1 ? x + di.Width : x + di.SpaceBefore + dr.TextWidth(m, 0, b - 1);
  const int spaceBefore = a <= 1 ? int(di.SpaceBefore) : 0;
  int bandTop = 0, bandBottom = 0;
  // With whole-line selection, the line's band is filled around the part, one pixel wider on each
  // side. shift turns the band's document tops into painter coordinates.
  if (selected && dr.BrushColor != clNone && selectionLineBand(drawItemNo, bandTop, bandBottom)) {
    const int shift = y - di.Top;
    dr.FillRect(xa - 1, bandTop + shift, xb - xa + 2, bandBottom - bandTop, dr.BrushColor);
  }
  // Added after ApplyStyleColor, so only DrawStyleText sees this flag.
  if (ps.showSpecial) state |= rvtsSpecialCharacters;
  // di.Offs + a - 1 is the 1-based position of the part's first character in the item's text.
  st->DrawStyleText(partDrawText(di, a, b), dr, di.ItemNo, di.Offs + a - 1, styleNo, this, spaceBefore, xa, y,
                    xb - xa, di.Height, state, ps.printing, ps.printing && FitTextToPieces, ps.colorMode,
                    GetParaBiDiMode(item->ParaNo));
}

// Draws one text piece with its selected characters highlighted. curStyle holds the style last
// applied to dr across calls. When it matches, the font is not reapplied, and callers set it to -1
// whenever something else may have changed the font.
void TCustomRVFormattedData::paintTextPiece(TRVDrawer& dr, int drawItemNo, int x, int y, int& curStyle,
                                            const PaintState& ps) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  TRVStyle* st = GetRVStyle();
  const TCustomRVItemInfo* item = GetItem(di.ItemNo);
  const int styleNo = GetActualStyle(item);
  if (curStyle != styleNo) {
    st->ApplyStyle(dr, styleNo, GetParaBiDiMode(item->ParaNo));
    curStyle = styleNo;
  }
  const bool hover = st->TextStyles().Items(styleNo)->Jump && jumpHighlighted(item->JumpIndex);
  // Which characters are selected: a..b-1 of the piece.
  int a = 0, b = 0;
  // For example, with Length 10, a selection starting in this piece at offset 4 and ending in a
  // later piece gives a 4 and b 11, so characters 4 to 10 are selected. Outside the selection, a
  // and b stay 0 and nothing is highlighted.
  if (ps.hasSelection && drawItemNo >= ps.selStartNo && drawItemNo <= ps.selEndNo) {
    a = drawItemNo == ps.selStartNo ? std::max(1, ps.selStartOffs) : 1;
    b = drawItemNo == ps.selEndNo ? std::min(ps.selEndOffs, int(di.Length) + 1) : di.Length + 1;
  }
  const int len = di.Length;
  // The piece is selected from its first to its last character, so one selected pass is enough.
  if (b > a && a <= 1 && b >= len + 1) {
    paintTextPart(dr, drawItemNo, 1, len + 1, true, hover, x, y, ps);
    return;
  }
  // Otherwise the whole piece is first drawn unselected, and the selected characters are drawn
  // over it.
  paintTextPart(dr, drawItemNo, 1, len + 1, false, hover, x, y, ps);
  if (b <= a) return;
  QPainter* p = dr.Painter();
  const QString m = pieceMeasureText(di);
  // Without a painter, or for text that needs no bidirectional layout, the selected characters
  // form one run from xa to xb.
  if (!p || !dr.NeedsBiDiLayout(m)) {
    paintTextPart(dr, drawItemNo, a, b, true, hover, x, y, ps);
    return;
  }
  // Reading order moves the selected characters: the whole piece is drawn
  // selected again, kept to the places where the layout puts them.
  for (const QPair<int, int>& span : dr.CharSpans(m, a - 1, b - a)) {
    p->save();
    p->setClipRect(QRect(x + di.SpaceBefore + span.first, y, span.second - span.first, di.Height), Qt::IntersectClip);
    paintTextPart(dr, drawItemNo, 1, len + 1, true, hover, x, y, ps);
    p->restore();
  }
}

// Gives the vertical band of the line that holds drawItemNo, for whole-line selection. The band
// runs from the highest top to the lowest bottom plus line gap among the line's draw items. It
// grows by the paragraph's space before when the line starts the paragraph, and by its space after
// when it ends it. It returns false for other selection styles and for items with a bidirectional
// mode, and callers then fill only the characters' box.
bool TCustomRVFormattedData::selectionLineBand(int drawItemNo, int& top, int& bottom) const {
  const TRVStyle* st = GetRVStyle();
  if (!st || st->SelectionStyle != rvssLines) return false;
  if (GetItemBiDiMode(DrawItems.GetItem(drawItemNo)->ItemNo) != rvbdUnspecified) return false;
  const int first = GetLineStart(drawItemNo), last = GetLineEnd(drawItemNo);
  top = INT_MAX;
  bottom = INT_MIN;
  for (int i = first; i <= last; ++i) {
    const TRVDrawLineInfo* d = DrawItems.GetItem(i);
    top = std::min(top, d->Top);
    bottom = std::max(bottom, d->Top + d->Height + d->LineGap);
  }
  const TRVDrawLineInfo* head = DrawItems.GetItem(first);
  const TParaInfo* para = st->ParaStyles().At(GetItem(head->ItemNo)->ParaNo);
  // A missing paragraph style still gives the band, just without the paragraph spacing.
  if (!para) return true;
  const bool startsPara = (first == 0 || DrawItems.GetItem(first - 1)->ItemNo != head->ItemNo) &&
                          GetItem(head->ItemNo)->IsParaStart();
  if (startsPara) top -= DevY(para->SpaceBefore);
  // The line ends its paragraph when it is the document's last line, or when the next draw item
  // belongs to another item that starts a paragraph.
  const bool endsPara = last + 1 >= DrawItems.Count() ||
                        (DrawItems.GetItem(last + 1)->ItemNo != DrawItems.GetItem(last)->ItemNo &&
                         GetItem(DrawItems.GetItem(last + 1)->ItemNo)->IsParaStart());
  if (endsPara) bottom += DevY(para->SpaceAfter);
  return true;
}

// Builds the state bits an object is drawn with from PaintState and the hover and current-item
// fields.
unsigned TCustomRVFormattedData::objectDrawState(int drawItemNo, const PaintState& ps) const {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  const TCustomRVItemInfo* item = GetItem(di.ItemNo);
  unsigned state = ps.focused ? unsigned(kItemControlFocused) : 0u;
  // An object in the selection range counts as selected unless the selection only touches its
  // outer side. That is when the selection ends on it at offset 0 or less, or starts on it at
  // offset 1 or more.
  if (ps.hasSelection && drawItemNo >= ps.selStartNo && drawItemNo <= ps.selEndNo &&
      !(drawItemNo == ps.selEndNo && ps.selEndOffs <= 0) && !(drawItemNo == ps.selStartNo && ps.selStartOffs >= 1))
    state |= kItemSelected;
  if (CurrentItem && CurrentItem == item) state |= kItemCurrent;
  // Hover applies only to hot pictures and hotspots whose jump is the one being hovered, and only
  // while hover is shown.
  if (HoverShown && HoverJumpID >= 0 && HoverJumpID == item->JumpIndex &&
      (item->StyleNo == rvsHotPicture || item->StyleNo == rvsHotspot))
    state |= kItemHover;
  if (GetParaBiDiMode(item->ParaNo) == rvbdRightToLeft) state |= kItemRightToLeft;
  if (ps.showSpecial) state |= kItemSpecialCharacters;
  return state;
}

// Draws the selection and current-item frames of an object after its content. paintDrawItem calls
// it for every object except breaks. List markers and tabs get no frame.
void TCustomRVFormattedData::paintObjectFrames(TRVDrawer& dr, int drawItemNo, int x, int y, unsigned state,
                                               const PaintState& ps) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  const TCustomRVItemInfo* item = GetItem(di.ItemNo);
  const TRVStyle* st = GetRVStyle();
  QPainter* p = dr.Painter();
  if (!p || item->StyleNo == rvsListMarker || item->StyleNo == rvsTab) return;
  const auto* rect = dynamic_cast<const TRVRectItemInfo*>(item);
  const int s = rect ? int(rect->Spacing) : 0;
  const bool imageListItem = item->StyleNo == rvsBullet || item->StyleNo == rvsHotspot;
  if ((state & kItemSelected)) {
    const TColor c = (state & kItemControlFocused) ? st->SelColor : st->InactiveSelColor;
    int bandTop = 0, bandBottom = 0;
    if (c != clNone && selectionLineBand(drawItemNo, bandTop, bandBottom)) {
      // With whole lines the object's column of the line's band is filled first.
      const int shift = y - di.Top;
      // These are the parts of the object's column above and below it in the line's band. For
      // example, with a band of 100 to 130 and an object at 105 that is 20 high, rows 100 to 104
      // and 125 to 129 are filled.
      dr.FillRect(x, bandTop + shift, di.Width, di.Top - bandTop, c);
      dr.FillRect(x, di.Top + di.Height + shift, di.Width, bandBottom - di.Top - di.Height, c);
    }
    // The object is outlined on its spacing border (image-list pictures are
    // blended with the colour instead).
    if (c != clNone && !imageListItem) dr.FrameRect(x, y, di.Width, di.Height, GetColorForColorMode(c, ps.colorMode), 1);
  }
  // Image-list items are framed on their own box. Other objects are framed one pixel outside it,
  // so the frame does not cover their edge.
  if ((state & kItemCurrent) && st->CurrentItemColor != clNone && imageListItem)
    dr.FrameRect(x, y, di.Width, di.Height, GetColorForColorMode(st->CurrentItemColor, ps.colorMode), 1);
  else if ((state & kItemCurrent) && st->CurrentItemColor != clNone)
    dr.FrameRect(x - 1, y - 1, di.Width + 2, di.Height + 2, GetColorForColorMode(st->CurrentItemColor, ps.colorMode),
                 1);
  (void)s;
}

// Draws a horizontal break line between the insets DevX(5) in from x and from markRightEdge, five
// device units below y. It uses one of the line styles, and the selection colour covers it when
// selected. With no line colour set, it takes the colour of text style 0.
void TCustomRVFormattedData::paintBreak(TRVDrawer& dr, int drawItemNo, int x, int y, int hShift, unsigned state,
                                        const PaintState& ps) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  auto* br = static_cast<TRVBreakItemInfo*>(GetItem(di.ItemNo));
  TRVStyle* st = GetRVStyle();
  QPainter* p = dr.Painter();
  if (!p) return;
  const TColor color =
      GetColorForColorMode(br->LineColor == rvclNone ? st->TextStyles().Items(0)->Color : br->LineColor, ps.colorMode);
  const int right = markRightEdge() - hShift;
  // At least one pixel thick, even when the stored width scales to zero.
  const int w = std::max(1, DevY(br->LineWidth));
  const int x1 = x + DevX(5), x2 = right - DevX(5), cy = y + DevY(5);
  // l, t, r and b are inclusive edges. An empty or reversed box draws nothing.
  auto fill = [&](int l, int t, int r, int b, TColor c) {  // inclusive corners
    if (r >= l && b >= t) dr.FillRect(l, t, r - l + 1, b - t + 1, c);
  };
  switch (br->LineStyle) {
    case 1:  // an outlined band
      dr.FrameRect(x1, cy - w / 2, x2 - x1, w, color, 1);
      break;
    case 2: {  // a sunken band: shadow at the top left, face at the bottom right
      // The sunken band stops DevX(6) in from the right edge. For width 4 and cy 50, it spans rows
      // 48 to 50.
      const int l = x1, t = cy - w / 2, r = right - DevX(6) - 1, b = cy - 1 + w - w / 2 - 1;
      const TColor shadow = GetColorForColorMode(clBtnShadow, ps.colorMode);
      const TColor face = GetColorForColorMode(clBtnFace, ps.colorMode);
      fill(l, t, l, b, shadow);
      fill(l, t, r, t, shadow);
      // A one-pixel band has only its top shadow line. The face edges would lie on it.
      if (b > t) {
        fill(r, t, r, b, face);
        fill(l, b, r, b, face);
      }
      break;
    }
    default:
      fill(x1, cy - w / 2, x2, cy - w / 2 + w - 1, color);
      break;
  }
  if (state & kItemSelected) {
    const TColor c = (state & kItemControlFocused) ? st->SelColor : st->InactiveSelColor;
    // The selection colour covers the band's full width and thickness in every line style.
    if (c != clNone) fill(x1, cy - w / 2, x2, cy - w / 2 + w - 1, GetColorForColorMode(c, ps.colorMode));
  }
}

// Draws a bullet or hotspot picture from its image list, inset by its spacing and blended with the
// selection colour when selected. When printing, PrintThroughBitmap gets the first chance to draw
// it.
void TCustomRVFormattedData::paintImageListItem(TRVDrawer& dr, int drawItemNo, int x, int y, unsigned state,
                                                const PaintState& ps) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  const auto* b = static_cast<const TRVBulletItemInfo*>(GetItem(di.ItemNo));
  if (ps.printing && dr.Painter() && PrintThroughBitmap(*dr.Painter(), drawItemNo, x, y)) return;
  if (!b->ImageList) return;
  const TRVStyle* st = GetRVStyle();
  TColor blend = clNone;
  if (state & kItemSelected) blend = (state & kItemControlFocused) ? st->SelColor : st->InactiveSelColor;
  if (blend != clNone) blend = GetColorForColorMode(blend, ps.colorMode);
  // The hot picture while the mouse is over a hotspot.
  const QImage img = b->ImageList->Image(b->GetImageIndex(state & kItemHover));
  dr.DrawPicture(QRect(x + DevX(b->Spacing), y + DevY(b->Spacing), DevX(b->GetImageWidth()),
                       DevY(b->GetImageHeight())),
                 img, blend);
}

// Draws a tab item. It fills its box with the brush colour from its text style and state,
// continues the font's underline across it, and draws its leader. When special characters are
// shown, it also draws a direction arrow.
void TCustomRVFormattedData::paintTab(TRVDrawer& dr, int drawItemNo, int x, int y, unsigned state,
                                      const PaintState& ps) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  auto* tab = static_cast<TRVTabItemInfo*>(GetItem(di.ItemNo));
  TRVStyle* st = GetRVStyle();
  const int styleNo = GetActualStyleNo(tab->TextStyleNo, tab->ParaNo);
  TRVTextDrawStates ts = 0;
  if (state & kItemSelected) ts |= rvtsSelected;
  if (state & kItemControlFocused) ts |= rvtsControlFocused;
  if (state & kItemHover) ts |= rvtsHover;
  st->ApplyStyleColor(dr, styleNo, ts, ps.printing, ps.colorMode);
  st->ApplyStyle(dr, styleNo, rvbdUnspecified);
  const int width = di.Width, height = di.Height;
  // The fill gives the tab the same background as the text around it, including the selection
  // colour set by ApplyStyleColor.
  dr.FillRect(x, y, width, height, dr.BrushColor);
  QPainter* p = dr.Painter();
  if (!p) return;
  const QFontMetricsF m(dr.Font());
  if (dr.Font().underline()) {
    const int thickness = std::max(1, int(std::lround(m.lineWidth())));
    const int uy = y + int(m.ascent() + m.underlinePos()) + thickness / 2;
    // It spans one pixel past each side so the underline joins that of the neighbouring text.
    dr.FillRect(x - 1, uy - thickness / 2, width + 2, thickness, dr.FontColor);
  }
  if (state & kItemSpecialCharacters) {
    // An arrow in the middle of the tab, pointing the way the text runs.
    const int a = std::clamp(width, 5, 10);
    const int cy = y + height / 2;
    const int r = (2 * x + width + a) / 2, l = r - a;
    dr.FillRect(l, cy, r - l + 1, 1, dr.FontColor);
    const bool left = state & kItemRightToLeft;
    // The three strokes of the arrowhead stand next to its tip, 3, 5 and 5 pixels tall.
    for (int k = 1; k <= 3; ++k) {
      const int sx = left ? l + k : r - k;
      const int half = k == 1 ? 1 : 2;
      dr.FillRect(sx, cy - half, 1, 2 * half + 1, dr.FontColor);
    }
  }
  if (!tab->Leader.isEmpty()) {
    const QString leader = QString::fromLatin1(tab->Leader);
    const int w = dr.TextWidth(leader);
    // Copies start one leader width in from the left and stop one leader width before the right.
    // For example, with x 0, width 40 and leader width 4, copies go at 4, 8 and so on up to 32.
    if (w > 0)
      for (int lx = x + w; lx + w <= x + width - w; lx += w) dr.DrawText(lx, y, leader, dr.FontColor);
  }
}

void TCustomRVFormattedData::paintControlPlaceholder(TRVDrawer& dr, int drawItemNo, int x, int y,
                                                     const PaintState& ps) {
  // No control of a stored control's class exists here: a raised panel of
  // its size with its class name stands in for it.
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  const auto* control = dynamic_cast<const TRVRawRecordItemInfo*>(GetItem(di.ItemNo));
  // Set only when the raw record is a control item, which may hold a live widget.
  const auto* live = dynamic_cast<const TRVControlItemInfo*>(control);
  // On screen a live control in this view draws itself as a window; a view
  // showing another document's items draws its picture.
  if (live && live->Control() && !ps.printing && live->Control()->parentWidget() == GetParentControl()) return;
  QPainter* p = dr.Painter();
  // A live control is sized by its picture. A stored record is sized by its recorded control size.
  const int cw = live ? live->GetImageWidth() : control ? control->ControlWidth : 0;
  const int ch = live ? live->GetImageHeight() : control ? control->ControlHeight : 0;
  if (!control || !p || cw <= 0 || ch <= 0) return;
  // Printed flattened onto what lies behind it when it has a picture.
  if (ps.printing && PrintThroughBitmap(*p, drawItemNo, x, y)) return;
  const int s = control->Spacing;
  // A live control fills its piece (laid out at the target's resolution).
  const int sx = DevX(s), sy = DevY(s);
  // When the piece is larger than the spacing on both axes, the live control fills the piece minus
  // its spacing. Otherwise the box is the control size scaled to the device.
  const QRect r = live && live->Control() && di.Width > 2 * sx && di.Height > 2 * sy
                      ? QRect(x + sx, y + sy, di.Width - 2 * sx, di.Height - 2 * sy)
                      : QRect(x + sx, y + sy, DevX(cw), DevY(ch));
  if (live && live->Control()) {
    // Sized in percent: drawn at the width it has on the page.
    const QImage picture =
        live->PrintImage(live->HasPercentWidth() ? DeviceToScreenX(r.width(), GetScreenAndDevice()) : -1);
    if (!picture.isNull()) {
      p->save();
      p->setClipRect(r, Qt::IntersectClip);
      p->drawImage(r, picture);
      p->restore();
    }
    return;
  }
  // A raised panel: the face fill, a light top and left edge, and a dark bottom and right edge.
  // QRect's right() and bottom() are the last pixels inside it.
  dr.FillRect(r.left(), r.top(), r.width(), r.height(), GetColorForColorMode(clBtnFace, ps.colorMode));
  const TColor light = GetColorForColorMode(clBtnHighlight, ps.colorMode);
  const TColor dark = GetColorForColorMode(clBtnShadow, ps.colorMode);
  dr.FillRect(r.left(), r.top(), r.width(), 1, light);
  dr.FillRect(r.left(), r.top(), 1, r.height(), light);
  dr.FillRect(r.left(), r.bottom(), r.width(), 1, dark);
  dr.FillRect(r.right(), r.top(), 1, r.height(), dark);
  if (control->ControlClassName.isEmpty()) return;
  p->save();
  // The class name is clipped inside the panel's edges, so a long name does not run over them.
  p->setClipRect(r.adjusted(2, 1, -2, -1), Qt::IntersectClip);
  TRVDrawer text(p);
  text.SetPpi(dr.Ppi());
  text.SetFont(RVMakeFont(QStringLiteral("Arial"), 8, 0, 100, 0, 1, text.Ppi()));
  // Centred vertically, with at least one pixel from the top.
  text.DrawText(r.left() + 3, r.top() + std::max(1, (r.height() - text.Height()) / 2),
                QString::fromLatin1(control->ControlClassName), GetColorForColorMode(clBtnText, ps.colorMode));
  p->restore();
}

// Draws the end mark after an item when special characters are shown. It is a paragraph mark when
// the next line starts a paragraph or the document ends, and a line-break mark otherwise. curStyle
// picks the font size and colour, and -1 falls back to text style 0.
void TCustomRVFormattedData::paintSpecialMark(TRVDrawer& dr, int drawItemNo, int hShift, int vShift, int curStyle) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  // Only after the last piece of an item followed by an item that starts a line.
  const bool lastOfDoc = drawItemNo + 1 >= DrawItems.Count();
  if (!lastOfDoc) {
    const TRVDrawLineInfo* next = DrawItems.GetItem(drawItemNo + 1);
    if (next->ItemNo == di.ItemNo || !next->FromNewLine) return;
    const TCustomRVItemInfo* nextItem = GetItem(next->ItemNo);
    // An item marked as the same as the previous one gets no mark.
    if (nextItem->GetSameAsPrev()) return;
  }
  const TCustomRVItemInfo* item = GetItem(di.ItemNo);
  // Full-width items get no mark.
  if (item->GetBoolValue(rvbpFullWidth)) return;
  const bool para = lastOfDoc || GetItem(DrawItems.GetItem(drawItemNo + 1)->ItemNo)->IsParaStart();
  TRVStyle* st = GetRVStyle();
  const int styleNo = curStyle >= 0 ? curStyle : 0;
  const TFontInfo* fi = st->TextStyles().Items(styleNo);
  TRVDrawer mark(dr.Painter());
  mark.SetPpi(dr.Ppi());
  QString text;
  if (para) {
    TFontInfo f(nullptr);
    f.Assign(*fi);
    // With a symbol-encoded font, the mark glyph could not be found, so the paragraph mark uses a
    // plain face at the same size and style.
    if (RVSymbolFaceKind(f.FontName, f.Charset)) {
      f.FontName = QStringLiteral("Arial");
      f.Charset = DEFAULT_CHARSET;
    }
    mark.ApplyStyle(f);
    text = QString(QChar(182));
  } else {
    // The line-break mark uses a symbol face at the text size.
    mark.SetFont(RVMakeFont(QStringLiteral("Symbol"), fi->Size, 0, 100, 0, 1, mark.Ppi()), 1);
    text = QString(QChar(191));
  }
  st->ApplyStyleColor(mark, styleNo, 0, GetColorMode() != rvcmColor, GetColorMode());
  const bool rtl = GetParaBiDiMode(item->ParaNo) == rvbdRightToLeft;
  const int w = mark.TextWidth(text);
  // In right-to-left paragraphs, the mark stands left of the piece. Otherwise it stands right of
  // it.
  const int x = rtl ? di.Left - hShift - w : di.Left + di.Width - hShift;
  // Bottom-aligned with the piece, so it sits on the text's baseline area even in a tall line.
  const int y = di.Top + di.Height - vShift - mark.Height();
  mark.DrawText(x, y, text, mark.FontColor);
}

// Draws one draw item in order. First come the page-break mark and checkpoint before an item's
// first piece, then the content, then the object frames, then the end mark of the item's last
// piece. Every step that draws with its own font or objects sets curStyle to -1, so the next text
// piece reapplies its style.
void TCustomRVFormattedData::paintDrawItem(TRVDrawer& dr, int drawItemNo, int hShift, int vShift, int& curStyle,
                                           const PaintState& ps) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  TRVStyle* st = GetRVStyle();
  TCustomRVItemInfo* item = GetItem(di.ItemNo);
  const int x = di.Left - hShift, y = di.Top - vShift;
  const bool firstOfItem = drawItemNo == 0 || DrawItems.GetItem(drawItemNo - 1)->ItemNo != di.ItemNo;
  if (firstOfItem && ps.showPageBreaks && item->GetPageBreakBefore() && di.FromNewLine) {
    int top = di.Top;
    // The mark goes above the highest draw item from this one to the line's end, so a tall object
    // later on the line does not cover it.
    for (int k = drawItemNo; k <= GetLineEnd(drawItemNo); ++k) top = std::min(top, DrawItems.GetItem(k)->Top);
    st->DrawPageBreak(dr, top - vShift - 1, hShift, rvpbPageBreak, ps.areaWidth);
    curStyle = -1;
  }
  if (firstOfItem && ps.showCheckpoints && item->Checkpoint) {
    st->DrawCheckpoint(dr, x, y, di.ItemNo, hShift, item->Checkpoint->RaiseEvent, ps.areaWidth);
    curStyle = -1;
  }
  if (item->StyleNo >= 0) {
    paintTextPiece(dr, drawItemNo, x, y, curStyle, ps);
  } else {
    const unsigned state = objectDrawState(drawItemNo, ps);
    const TRVColorMode mode = ps.colorMode;
    switch (item->StyleNo) {
      case rvsBreak:
        paintBreak(dr, drawItemNo, x, y, hShift, state, ps);
        break;
      case rvsPicture:
      case rvsHotPicture: {
        auto* pic = static_cast<TRVGraphicItemInfo*>(item);
        if (ps.printing && dr.Painter() && PrintThroughBitmap(*dr.Painter(), drawItemNo, x, y)) break;
        if (pic->Image && dr.Painter()) {
          // Metafiles play their records here, so screen and printer get their vectors.
          const QRect target(x + DevX(pic->Spacing), y + DevY(pic->Spacing), DevX(pic->GetImageWidth()),
                             DevY(pic->GetImageHeight()));
          // If the graphic cannot draw itself, the style sheet's invalid-picture image fills its
          // box instead.
          if (!pic->Image->Draw(*dr.Painter(), target)) dr.Painter()->drawImage(target, st->InvalidPicture());
        }
        break;
      }
      case rvsListMarker: {
        auto* marker = static_cast<TRVMarkerItemInfo*>(item);
        const TRVListLevel* level = marker->GetLevelInfo(st);
        // A marker without a level, list or level number draws nothing, and it still gets its
        // frames.
        if (!level || marker->ListNo < 0 || marker->Level < 0) break;
        if (level->ListType == rvlstPicture) {
          if (ps.printing && dr.Painter() && PrintThroughBitmap(*dr.Painter(), drawItemNo, x, y)) break;
          if (level->PictureOrNull() && dr.Painter()) {
            const QImage img = level->PictureOrNull()->ToImage();
            dr.Painter()->drawImage(QRect(x, y, DevX(img.width()), DevY(img.height())), PremultipliedArgb32(img));
          }
        } else if (level->ListType == rvlstImageList || level->ListType == rvlstImageListCounter) {
          if (ps.printing && dr.Painter() && PrintThroughBitmap(*dr.Painter(), drawItemNo, x, y)) break;
          if (const TCustomImageList* il = level->ImageList) {
            // The image index comes from the level and the marker used for layout.
            const int index = MarkerImageIndex(*level, *MarkerForLayout(marker));
            dr.DrawPicture(QRect(x, y, DevX(il->Width()), DevY(il->Height())), il->Image(index));
          }
        } else {
          const TRVMarkerFont font = MarkerFontOf(*level);
          dr.ApplyMarkerFont(font);
          dr.DrawText(x, y, MarkerDisplayText(*level, *marker), GetColorForColorMode(font.Color, mode));
        }
        break;
      }
      case rvsBullet:
      case rvsHotspot:
        paintImageListItem(dr, drawItemNo, x, y, state, ps);
        break;
      case rvsTab:
        paintTab(dr, drawItemNo, x, y, state, ps);
        break;
      case rvsComponent:
        paintControlPlaceholder(dr, drawItemNo, x, y, ps);
        break;
      default:
        if (dr.Painter()) {
          QPainter& p = *dr.Painter();
          // The content is limited to the painter's clip when there is one. Otherwise it is
          // limited to the item's own box.
          const QRect clip = p.hasClipping() ? p.clipBoundingRect().toAlignedRect() : QRect(x, y, di.Width, di.Height);
          const TRVDeviceResolutions& sad = GetScreenAndDevice();
          auto* multi = dynamic_cast<const TRVMultiDrawItemInfo*>(&di);
          // A draw item that carries its own print record draws itself. If that fails, the item
          // falls back to its full-width painting.
          if (multi && multi->PrintPart(p, x, y, -1, *this)) {
            // laid out and drawn for the device by its print record
          } else if (sad.ppixDevice == sad.ppixScreen && sad.ppiyDevice == sad.ppiyScreen) {
            item->PaintFullWidth(p, x, y, clip, Color);
          } else {
            // Objects paint in screen pixels: scaled to the device at their place.
            const double kx = double(sad.ppixDevice) / sad.ppixScreen, ky = double(sad.ppiyDevice) / sad.ppiyScreen;
            p.save();
            p.translate(x, y);
            p.scale(kx, ky);
            // The clip is moved into the object's own screen-pixel space, with one extra pixel so
            // rounding loses no edge. For example, with a clip left of 700, x 100 and kx 6.25,
            // local starts at 96.
            const QRect local(int(std::floor((clip.left() - x) / kx)), int(std::floor((clip.top() - y) / ky)),
                              int(std::ceil(clip.width() / kx)) + 1, int(std::ceil(clip.height() / ky)) + 1);
            item->PaintFullWidth(p, 0, 0, local, Color);
            p.restore();
          }
        }
        break;
    }
    // Breaks draw their selection themselves in paintBreak.
    if (item->StyleNo != rvsBreak) paintObjectFrames(dr, drawItemNo, x, y, state, ps);
    curStyle = -1;
  }
  const bool lastOfItem = drawItemNo + 1 >= DrawItems.Count() || DrawItems.GetItem(drawItemNo + 1)->ItemNo != di.ItemNo;
  if (ps.showSpecial && lastOfItem) {
    paintSpecialMark(dr, drawItemNo, hShift, vShift, item->StyleNo >= 0 ? GetActualStyle(item) : -1);
    curStyle = -1;
  }
}

// Draws the live-spelling zigzag under every misspelt word that falls in the drawn text pieces. It
// runs after all items, so the lines lie on top of the text. A word split across pieces is
// underlined piece by piece, between the overlap of its range and each piece's range.
void TCustomRVFormattedData::paintWordMarks(TRVDrawer& dr, int hShift, int vShift, int first, int last) {
  if (!dr.Painter()) return;
  TRVStyle* st = GetRVStyle();
  int curStyle = -1;
  for (int i = first; i <= last; ++i) {
    const TRVDrawLineInfo* di = DrawItems.GetItem(i);
    const TCustomRVItemInfo* item = GetItem(di->ItemNo);
    const auto* marks = item->WordPainters();
    if (!marks || marks->empty() || item->StyleNo < 0 || di->Length == 0) continue;
    const int styleNo = GetActualStyle(item);
    if (curStyle != styleNo) {
      dr.ApplyStyle(*st->TextStyles().Items(styleNo), GetParaBiDiMode(item->ParaNo));
      curStyle = styleNo;
    }
    const QString m = pieceMeasureText(*di);
    for (const TRVWordMisspellPainter& w : *marks) {
      // Both offsets count in item text, as di->Offs does. from - di->Offs is the number of the
      // piece's characters before the mark.
      const int from = std::max(w.StartOffs, int(di->Offs));
      const int to = std::min(w.StartOffs + w.Length, di->Offs + di->Length);
      if (to <= from) continue;
      const int x1 = di->Left - hShift + di->SpaceBefore + dr.TextWidth(m, 0, from - di->Offs);
      const int x2 = di->Left - hShift + di->SpaceBefore + dr.TextWidth(m, 0, to - di->Offs);
      const int yb = di->Top - vShift + di->Height - 2;
      QPainterPath path(QPointF(x1, yb));
      // A zigzag with a 2-pixel step. For example, with x1 10 and x2 16, it runs through (10,yb),
      // (12,yb-2), (14,yb) and (16,yb-2), and a last point past x2 is not added.
      for (int px = x1 + 2, up = 1; px <= x2; px += 2, up = !up) path.lineTo(px, up ? yb - 2 : yb);
      QPainter* p = dr.Painter();
      p->save();
      p->setPen(QPen(RVQColor(st->LiveSpellingColor), 1));
      p->setBrush(Qt::NoBrush);
      p->drawPath(path);
      p->restore();
    }
  }
}

// Paints draw items first..last in passes: paragraph backgrounds, text backgrounds, soft page
// breaks, the items themselves, spelling marks, and the pending checkpoint at the end. Each pass
// draws over the ones before it. The range is clamped to the existing draw items. Painter state is
// saved and restored around the passes.
void TCustomRVFormattedData::PaintDrawItems(QPainter& painter, int hShift, int vShift, int first, int last) {
  // Draw items made before the shown items changed name items that may be gone.
  if (!GetRVStyle() || DrawItems.Count() == 0 || !LayoutCurrent()) return;
  first = std::max(0, first);
  last = std::min(last, DrawItems.Count() - 1);
  if (first > last) return;
  PaintState ps;
  ps.hasSelection = SelectionExists();
  if (ps.hasSelection) GetDrawSelBounds(ps.selStartNo, ps.selEndNo, ps.selStartOffs, ps.selEndOffs, true);
  ps.printing = Printing();
  ps.colorMode = GetColorMode();
  // While printing, the control's focus does not matter, so selections use the inactive colour.
  ps.focused = !ps.printing && IsControlFocused();
  if (ps.focused) ps.baseState |= rvtsControlFocused;
  const quint32 options = GetOptions();
  ps.showSpecial = options & rvoShowSpecialCharacters;
  // Page-break and checkpoint marks are screen-only.
  ps.showPageBreaks = !ps.printing && (options & rvoShowPageBreaks);
  ps.showCheckpoints = !ps.printing && (options & rvoShowCheckpoints);
  // At least 1, so the marks that stretch across the area never get a zero width.
  ps.areaWidth = std::max(GetAreaWidth(), 1);
  TRVDrawer dr(&painter);
  dr.SetPpi(GetFontPpi());
  painter.save();
  paintParaBackgrounds(dr, hShift, vShift, first, last, ps);
  paintTextBacks(dr, hShift, vShift, first, last, ps);
  if (SoftPageBreaks && ps.showPageBreaks) paintSoftPageBreaks(dr, hShift, vShift, first, last, ps);
  int curStyle = -1;
  // curStyle carries across draw items, so consecutive pieces in one style apply it only once.
  for (int i = first; i <= last; ++i) paintDrawItem(dr, i, hShift, vShift, curStyle, ps);
  paintWordMarks(dr, hShift, vShift, first, last);
  // A checkpoint after the document's last item is drawn at the document's bottom, and only when
  // the last draw item is in the range.
  if (ps.showCheckpoints && last == DrawItems.Count() - 1 && PendingCheckpoint())
    GetRVStyle()->DrawCheckpoint(dr, 0, DocumentHeight - vShift, -1, hShift, PendingCheckpoint()->RaiseEvent,
                                 ps.areaWidth);
  painter.restore();
}

// Paints the part of the document that lies inside clip, which is in painter coordinates, with the
// scroll shifts given. It fills the background first, if asked. It then finds the draw items whose
// lines meet the clip and paints them, and the overlay and any xor drawing go on top.
void TCustomRVFormattedData::PaintTo(QPainter& painter, int hShift, int vShift, const QRect& clip,
                                     bool drawBackground) {
  if (drawBackground) {
    if (Background)
      DrawRVBackground(*Background, painter, clip, Color, GetAreaHeight(), GetAreaWidth(), 0, 0, vShift, hShift);
    else if (Color != clNone)
      painter.fillRect(clip, RVQColor(Color));
  }
  if (DrawItems.Count() == 0) return;
  // The lines that meet the rectangle: from one line above its top to the
  // first line that starts below its bottom.
  int first = FindDrawItemAtY(clip.top() + vShift);
  if (first > 0) first = GetLineStart(first - 1);
  int last = DrawItems.Count() - 1;
  for (int i = first; i < DrawItems.Count(); ++i)
    if (DrawItems.GetItem(i)->FromNewLine && DrawItems.GetItem(i)->Top > clip.bottom() + vShift) {
      last = i - 1;
      break;
    }
  painter.save();
  painter.setClipRect(clip);
  PaintDrawItems(painter, hShift, vShift, first, last);
  if (OverlayItem) OverlayItem->PaintOverlay(painter, this);
  // The xor drawing comes last, over everything, and only while it is marked as shown.
  if (xorDraw_ && xorShown_) xorDraw_(painter, xorX_, xorY_);
  painter.restore();
}

// Replaces the xor drawing and its owner. A shown drawing is invalidated first, so its area is
// repainted without it. The new drawing starts hidden.
void TCustomRVFormattedData::AssignXorDrawing(const void* owner, TRVXorDrawing draw) {
  if (xorShown_) Invalidate();
  xorOwner_ = owner;
  xorDraw_ = std::move(draw);
  xorShown_ = false;
}

void TCustomRVFormattedData::UnassignXorDrawing(const void* owner) {
  // Only the owner that UsesXorDrawing accepts can remove the drawing. A call from any other owner
  // changes nothing.
  if (!UsesXorDrawing(owner)) return;
  if (xorShown_) Invalidate();
  xorOwner_ = nullptr;
  xorDraw_ = nullptr;
  xorShown_ = false;
}

}  // namespace tavolin
