// Drawing with styles: borders and backgrounds of paragraphs, the text of
// text styles in the colours of their draw state, and the marks of
// checkpoints and page breaks. Every step is offered to the style sheet's
// event first.

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>

#include <cmath>

#include "richtext/layout/RVDrawer.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

namespace {

// Both black-and-white modes draw every border line black. Gray scale first takes the printer
// colour, then grays it.
TColor lineColorForMode(TColor color, TRVColorMode mode) {
  switch (mode) {
    case rvcmColor: return color;
    case rvcmPrinterColor: return GetPrinterColor(color);
    case rvcmGrayScale: return GetGrayColor(GetPrinterColor(color));
    case rvcmBlackAndWhite:
    case rvcmBlackOnWhite: return clBlack;
  }
  return color;
}

// A line of pen width w standing on the coordinate: w pixels, centred.
void hLine(QPainter& p, int x1, int x2, int y, int w, const QColor& c) {
  // Each end is stretched by half the width. For example, x1=10, x2=20, w=3 fills x 9..21 and
  // y-1..y+1. With w=2 it fills x 9..20 and y-1..y.
  const int a = std::min(x1, x2) - w / 2, b = std::max(x1, x2) - w / 2 + w - 1;
  p.fillRect(QRect(a, y - w / 2, b - a + 1, w), c);
}

void vLine(QPainter& p, int x, int y1, int y2, int w, const QColor& c) {
  const int a = std::min(y1, y2) - w / 2, b = std::max(y1, y2) - w / 2 + w - 1;
  p.fillRect(QRect(x - w / 2, a, w, b - a + 1), c);
}

}  // namespace

// ------------------------------------------------------------------ borders and backgrounds

void TRVRect::InflateRectScaled(Box& r, const TRVDeviceResolutions& sad) const {
  // The offsets are in screen pixels and are converted to device pixels before the box is
  // inflated, so the border keeps its on-screen spacing when printed.
  r.Left -= ScreenToDeviceX(Left, sad);
  r.Top -= ScreenToDeviceY(Top, sad);
  r.Right += ScreenToDeviceX(Right, sad);
  r.Bottom += ScreenToDeviceY(Bottom, sad);
}

void TRVBorder::Draw(const TRVRect::Box& r, QPainter& painter) const {
  // Screen drawing: offsets and widths are used as they are, with one pixel between lines.
  if (Style == rvbNone) return;
  TRVRect::Box b = r;
  BorderOffsets.InflateRect(b);
  DoDraw(b, painter, Width, InternalWidth, 1, rvcmColor);
}

void TRVBorder::DrawScaled(const TRVRect::Box& r, QPainter& painter, const TRVDeviceResolutions& sad,
                           TRVColorMode colorMode) const {
  // All widths, including the one-pixel step, go through the Y conversion, even for the vertical
  // sides.
  if (Style == rvbNone) return;
  TRVRect::Box b = r;
  BorderOffsets.InflateRectScaled(b, sad);
  DoDraw(b, painter, ScreenToDeviceY(Width, sad), ScreenToDeviceY(InternalWidth, sad), ScreenToDeviceY(1, sad),
         colorMode);
}

void TRVBorder::DoDraw(TRVRect::Box r, QPainter& painter, int width, int internalWidth, int onePixel,
                       TRVColorMode colorMode) const {
  if (Style == rvbNone) return;
  // A border whose colour in this mode is clNone draws nothing.
  const TColor color = lineColorForMode(Color, colorMode);
  if (color == clNone) return;
  const QColor c = RVQColor(color);
  // rvbTriple draws 3 lines and rvbSingle 1. Every other style, such as double and both thick
  // styles, draws 2.
  int lines = 1;
  if (Style == rvbTriple) lines = 3;
  else if (Style != rvbSingle) lines = 2;
  width = std::max(1, width);
  painter.save();
  // From the innermost line out; each next line stands InternalWidth plus
  // one pixel further out.
  for (int n = lines; n >= 1; --n) {
    // With 2 lines, n=2 is the inner line and n=1 the outer. rvbThickOutside doubles the outer
    // line and rvbThickInside the inner one.
    const bool thick = (n == 1 && Style == rvbThickOutside) || (n == 2 && Style == rvbThickInside);
    const int w = thick ? 2 * width : width;
    if (VisibleBorders.Top) hLine(painter, r.Left, r.Right, r.Top, w, c);
    if (VisibleBorders.Right) vLine(painter, r.Right, r.Top, r.Bottom, w, c);
    if (VisibleBorders.Bottom) hLine(painter, r.Left, r.Right, r.Bottom, w, c);
    if (VisibleBorders.Left) vLine(painter, r.Left, r.Top, r.Bottom, w, c);
    // The box grows by the gap plus one pixel on every side before the next line is drawn.
    const int step = internalWidth + onePixel;
    r.Left -= step;
    r.Top -= step;
    r.Right += step;
    r.Bottom += step;
    // When width is 1, each step also moves one extra pixel on the right and bottom (thick
    // outside) or the left and top (thick inside).
    if (width == 1 && Style == rvbThickOutside) {
      r.Right += onePixel;
      r.Bottom += onePixel;
    } else if (width == 1 && Style == rvbThickInside) {
      r.Left -= onePixel;
      r.Top -= onePixel;
    }
  }
  painter.restore();
}

void TRVBackgroundRect::PrepareDrawScaled(TRVRect::Box& r, const TRVDeviceResolutions& sad) const {
  // Only the box is grown here, by the device-scaled offsets. Draw then fills it.
  BorderOffsets.InflateRectScaled(r, sad);
}

void TRVBackgroundRect::Draw(const TRVRect::Box& r, QPainter& painter, bool printing, TRVColorMode colorMode) const {
  if (Color == clNone) return;
  // When printing in either black-and-white mode, backgrounds are skipped. In all other cases the
  // printer colour is used, grayed in gray-scale mode.
  if (printing && (colorMode == rvcmBlackAndWhite || colorMode == rvcmBlackOnWhite)) return;
  TColor c = GetPrinterColor(Color);
  if (colorMode == rvcmGrayScale) c = GetGrayColor(c);
  // Box coordinates are inclusive, hence the +1 on width and height.
  painter.fillRect(QRect(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1), RVQColor(c));
}

// ------------------------------------------------------------------ text styles

void TFontInfo::Apply(TRVDrawer& canvas, int defBiDiMode) const { canvas.ApplyStyle(*this, defBiDiMode); }

void TFontInfo::ApplyColor(TRVDrawer& canvas, const TRVStyle& style, TRVTextDrawStates state, bool printing,
                           TRVColorMode colorMode) const {
  TColor text = Color, back = BackColor;
  // Selection has priority over hover, and hover over print colours. A selected style whose
  // selection text colour is clNone keeps its own text colour.
  if (state & rvtsSelected) {
    const bool focused = state & rvtsControlFocused;
    back = focused ? style.SelColor : style.InactiveSelColor;
    text = focused ? style.SelTextColor : style.InactiveSelTextColor;
    if (text == clNone) text = Color;
  } else if (state & rvtsHover) {
    text = style.GetHoverColor(HoverColor);
    if (text == clNone) text = Color;
    back = HoverBackColor;
  } else if (printing) {
    GetTextColorsForColorMode(text, back, colorMode);
  }
  canvas.FontColor = text;
  canvas.BrushColor = back;
}

void TFontInfo::Draw(const QString& s, TRVDrawer& canvas, int thisStyleNo, int spaceBefore, int left, int top,
                     int width, int height, TRVStyle& style, TRVTextDrawStates state, bool printing,
                     bool previewCorrection, TRVColorMode colorMode, int defBiDiMode) const {
  // The font carries the character spacing. A preview with correction
  // stretches each piece to the box the device's layout gave it.
  const bool plainOrder = EffectiveBiDiMode(defBiDiMode) == rvbdUnspecified;
  // When printing in plain order, the whole box is filled, gap included. Otherwise only the
  // measured text width is filled, after the gap and capped at the box width minus the gap.
  if (printing && plainOrder)
    canvas.FillRect(left, top, width, height, canvas.BrushColor);
  else if (!s.isEmpty())
    canvas.FillRect(left + spaceBefore, top, std::min(width - spaceBefore, canvas.TextWidth(s)), height,
                    canvas.BrushColor);
  // Fitted drawing is used only for a printed, plain-order preview with correction. Everything
  // else is drawn at its natural width.
  if (printing && plainOrder && previewCorrection)
    canvas.DrawTextFitted(left + spaceBefore, top, s, canvas.FontColor, width - spaceBefore);
  else
    canvas.DrawText(left + spaceBefore, top, s, canvas.FontColor);
  QPainter* p = canvas.Painter();
  if ((state & rvtsSpecialCharacters) && p && !s.isEmpty()) {
    // Blanks show a middle dot, non-breaking spaces a degree sign, each
    // centred on its character's cell.
    int before = 0;
    for (int i = 0; i < s.size(); ++i) {
      // after is the width of the first i+1 characters, so after minus before is the cell of
      // character i. For example, a cell of 8 and a mark of 4 give an offset of 2.
      const int after = canvas.TextWidth(s, 0, i + 1);
      const QChar ch = s[i];
      if (ch == u' ' || ch == QChar(0xA0)) {
        const QString mark(ch == u' ' ? QChar(0xB7) : QChar(0xB0));
        const int offset = int(std::lround((after - before - canvas.TextWidth(mark)) / 2.0));
        canvas.DrawText(left + spaceBefore + before + offset, top, mark, canvas.FontColor);
      }
      before = after;
    }
  }
  // On screen, the gap of a justified piece is filled separately. For an empty selected piece, the
  // colours are first reapplied without the selection, so the gap gets the unselected back colour.
  if (spaceBefore != 0 && !printing) {
    if (s.isEmpty() && (state & rvtsSelected))
      style.ApplyStyleColor(canvas, thisStyleNo, state & ~TRVTextDrawStates(rvtsSelected), printing, colorMode);
    canvas.FillRect(left, top, spaceBefore, height, canvas.BrushColor);
  }
  // Underlining the gap and the overline both need a painter and the font metrics.
  if (!p) return;
  const QFontMetricsF m(canvas.Font());
  // The line thickness comes from the font's line width, rounded and at least 1.
  const int thickness = std::max(1, int(std::lround(m.lineWidth())));
  if (spaceBefore != 0 && canvas.Font().underline()) {
    // The gap of a justified piece is underlined with the text.
    const int uy = top + int(m.ascent() + m.underlinePos()) + thickness / 2;
    canvas.DrawLine(left, uy, left + spaceBefore + 1, uy, canvas.FontColor, thickness);
  }
  // The overline spans the full width, gap included, along the top edge.
  if (StyleEx & rvfsOverline) canvas.DrawLine(left, top, left + width, top, canvas.FontColor, thickness);
}

// ------------------------------------------------------------------ the style sheet's services

void TRVStyle::GetNextTab(int paraNo, int x, int leftMargin, int& tabPos, QString& leader, TRVTabAlign& align,
                          int bidiMode, int leftStop, int rightStop) const {
  // An unknown paragraph falls back to style 0. With no paragraph styles at all, the tab stops at
  // x itself, left-aligned and with no leader.
  const TParaInfo* para = ParaStyles().At(paraNo);
  if (!para) para = ParaStyles().At(0);
  if (!para) {
    tabPos = x;
    leader.clear();
    align = rvtaLeft;
    return;
  }
  if (bidiMode == rvbdUnspecified) bidiMode = para->BiDiMode;
  const bool rtl = bidiMode == rvbdRightToLeft;
  x -= leftMargin;
  // leftStop is the implicit stop. For right-to-left text, rightStop is used instead and x is
  // shifted by their difference, which is undone at the end.
  int implicit = leftStop;
  if (rtl) {
    x += rightStop - leftStop;
    implicit = rightStop;
  }
  leader.clear();
  align = rvtaLeft;
  bool found = false;
  const TRVTabInfos& tabs = para->Tabs;
  for (int i = 0; i < tabs.Count(); ++i) {
    const int pos = tabs[i]->Position();
    // The implicit stop wins when it lies past x and before the current explicit tab. It is then
    // left-aligned with no leader.
    if (implicit > x && pos > implicit) {
      tabPos = implicit;
      found = true;
      break;
    }
    // Otherwise the first explicit tab past x is used, along with its alignment and leader.
    if (pos > x) {
      tabPos = pos;
      align = tabs[i]->Align;
      leader = tabs[i]->Leader;
      found = true;
      break;
    }
  }
  if (!found) {
    // Default grid: the next multiple of DefTabWidth strictly after x. For example, w=48 with x=50
    // or x=48 gives 96. A DefTabWidth of 0 or less counts as 1.
    if (x >= implicit || (tabs.Count() > 0 && tabs[tabs.Count() - 1]->Position() >= implicit)) {
      const int w = DefTabWidth <= 0 ? 1 : int(DefTabWidth);
      tabPos = w * ((x + w) / w);
    } else {
      tabPos = implicit;
    }
  }
  tabPos += leftMargin;
  if (rtl) tabPos += leftStop - rightStop;
}

void TRVStyle::ApplyStyle(TRVDrawer& canvas, int styleNo, int defBiDiMode) {
  bool doDefault = true;
  // The event runs first. Setting doDefault to false skips the style's own drawing.
  if (OnApplyStyle) OnApplyStyle(*this, canvas, styleNo, doDefault);
  if (doDefault) TextStyles().Items(styleNo)->Apply(canvas, defBiDiMode);
}

void TRVStyle::ApplyStyleColor(TRVDrawer& canvas, int styleNo, TRVTextDrawStates state, bool printing,
                               TRVColorMode colorMode) {
  bool doDefault = true;
  if (OnApplyStyleColor) OnApplyStyleColor(*this, canvas, styleNo, state, doDefault);
  if (doDefault) TextStyles().Items(styleNo)->ApplyColor(canvas, *this, state, printing, colorMode);
}

void TRVStyle::DrawStyleText(const QString& s, TRVDrawer& canvas, int itemNo, int offsetInItem, int styleNo,
                             TCustomRVData* rvData, int spaceBefore, int left, int top, int width, int height,
                             TRVTextDrawStates state, bool printing, bool previewCorrection,
                             TRVColorMode colorMode, int defBiDiMode) {
  // These are set before the event, so a handler can tell which item and offset is being drawn.
  DrawingRVData = rvData;
  DrawingItemNo = itemNo;
  DrawingOffsetInItem = offsetInItem;
  bool doDefault = true;
  if (OnDrawStyleText)
    OnDrawStyleText(*this, s, canvas, styleNo, spaceBefore, left, top, width, height, state, doDefault);
  if (doDefault)
    TextStyles().Items(styleNo)->Draw(s, canvas, styleNo, spaceBefore, left, top, width, height, *this, state,
                                      printing, previewCorrection, colorMode, defBiDiMode);
}

void TRVStyle::DrawTextBack(TRVDrawer& canvas, int itemNo, int styleNo, TCustomRVData* rvData, int left, int top,
                            int width, int height, TRVTextDrawStates state) {
  // Back drawing is left to the event alone. With no handler nothing is drawn, and doDefault is
  // not checked afterwards.
  if (!OnDrawTextBack) return;
  DrawingRVData = rvData;
  DrawingItemNo = itemNo;
  DrawingOffsetInItem = 0;
  bool doDefault = true;
  OnDrawTextBack(*this, canvas, styleNo, left, top, width, height, state, doDefault);
}

void TRVStyle::DrawCheckpoint(TRVDrawer& canvas, int x, int y, int itemNo, int xShift, bool raiseEvent,
                              int controlWidth) {
  bool doDefault = true;
  // The event may cancel the default. Without a painter nothing is drawn either way.
  if (OnDrawCheckpoint) OnDrawCheckpoint(*this, canvas, x, y, itemNo, xShift, raiseEvent, controlWidth, doDefault);
  QPainter* p = canvas.Painter();
  if (!doDefault || !p) return;
  const QColor c = RVQColor(raiseEvent ? CheckpointEvColor : CheckpointColor);
  p->save();
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setBrush(Qt::NoBrush);
  // A small circle marks an item's checkpoint. The dotted line runs from -xShift across to
  // controlWidth.
  if (itemNo != -1) {
    p->setPen(QPen(c, 1));
    p->drawEllipse(QRect(x - 2, y - 2, 4, 4));
  }
  p->setPen(QPen(c, 1, Qt::DotLine));
  p->drawLine(-xShift, y, controlWidth, y);
  p->restore();
}

void TRVStyle::DrawPageBreak(TRVDrawer& canvas, int y, int xShift, TRVPageBreakType type, int controlWidth) {
  bool doDefault = true;
  if (OnDrawPageBreak) OnDrawPageBreak(*this, canvas, y, xShift, type, controlWidth, doDefault);
  QPainter* p = canvas.Painter();
  if (!doDefault || !p) return;
  // Hard and soft page breaks differ only in colour.
  const QColor c = RVQColor(type == rvpbPageBreak ? PageBreakColor : SoftPageBreakColor);
  const int w = controlWidth;
  p->save();
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setPen(QPen(c, 1));
  p->drawLine(-xShift, y, w - xShift - 8, y);
  // The corner mark at the right edge.
  p->setBrush(RVQColor(clWindow));
  // An 8-pixel triangle at the right edge, filled with the window colour, ends the line.
  const QPolygon triangle({QPoint(w - xShift - 8, y), QPoint(w - xShift, y + 8), QPoint(w - xShift - 8, y + 8)});
  p->drawPolygon(triangle);
  p->restore();
}

void TRVStyle::DrawParaBack(TRVDrawer& canvas, int paraNo, const TRVRect::Box& rect, bool printing,
                            TRVColorMode colorMode) {
  bool doDefault = true;
  if (OnDrawParaBack) OnDrawParaBack(*this, canvas, paraNo, rect, doDefault);
  // Default paragraph backgrounds are drawn only when there is a painter. The event still runs
  // without one.
  if (doDefault && canvas.Painter())
    ParaStyles().Items(paraNo)->Background.Draw(rect, *canvas.Painter(), printing, colorMode);
}

}  // namespace tavolin
