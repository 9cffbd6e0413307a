/*
 * Decides whether a document background shows and paints it: the picture is the background image
 * rendered to a QImage, and the painter is clipped to the requested rectangle before the colour
 * fill and picture are drawn. Tiled-and-scrolled is the one picture style that follows the scroll
 * offsets, so scrolling any other picture style redraws everything.
 */
#include "richtext/layout/RVBack.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include "richtext/document/CRVData.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVGraphic.h"

namespace tavolin {

namespace {

QImage pictureOf(const TRVBackground& background) {
  if (!background.Image || background.Image->IsEmpty()) return {};
  return background.Image->ToDrawnImage();
}

}  // namespace

bool RVBackgroundVisible(const TRVBackground& background) {
  return background.Style != bsNoBitmap && !pictureOf(background).isNull();
}

bool RVBackgroundScrollRequiresFullRedraw(const TRVBackground& background) {
  if (!background.Image || background.Image->IsEmpty()) return false;
  return background.Style != bsNoBitmap && background.Style != bsTiledAndScrolled;
}

void DrawRVBackground(const TRVBackground& background, QPainter& painter, const QRect& rect, TColor color,
                      int areaHeight, int areaWidth, int top, int left, int vOffs, int hOffs) {
  const QImage img = background.Style == bsNoBitmap ? QImage() : pictureOf(background);
  // R: the rectangle in the visible area's coordinates.
  const QRect r = rect.translated(left, top);
  painter.save();
  // Maps visible-area points back onto rect: with rect at (10,20) and left 5, r starts at (15,20)
  // and the shift is (-5,0).
  painter.translate(rect.left() - r.left(), rect.top() - r.top());
  painter.setClipRect(r);
  // Colour shows only where the picture may leave gaps: no picture, transparency, or the margins
  // around a centred one.
  if (color != clNone && (img.isNull() || img.hasAlphaChannel() || background.Style == bsCentered))
    painter.fillRect(r, RVQColor(color));
  if (!img.isNull()) {
    const int w = img.width(), h = img.height();
    switch (background.Style) {
      case bsStretched:
        painter.drawImage(QRect(0, 0, areaWidth, areaHeight), img);
        break;
      case bsTiled:
        // Only tiles meeting the clip are drawn: w 64, r from x 100 to 200 gives columns 1 to 3.
        for (int row = r.top() / h; row <= r.bottom() / h; ++row)
          for (int col = r.left() / w; col <= r.right() / w; ++col) painter.drawImage(QPoint(col * w, row * h), img);
        break;
      case bsTiledAndScrolled:
        // Tiles shift with the scroll offsets: vOffs 70, h 64, r.top 0 starts at row 1, drawn at y
        // -6.
        for (int row = (vOffs + r.top()) / h; row <= (vOffs + r.bottom()) / h; ++row)
          for (int col = (hOffs + r.left()) / w; col <= (hOffs + r.right()) / w; ++col)
            painter.drawImage(QPoint(col * w - hOffs, row * h - vOffs), img);
        break;
      case bsCentered:
        painter.drawImage(QPoint((areaWidth - w) / 2, (areaHeight - h) / 2), img);
        break;
      case bsNoBitmap:
        break;
    }
  }
  painter.restore();
}

}  // namespace tavolin
