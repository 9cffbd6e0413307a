#include "richtext/controls/CtrlImg.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "richtext/controls/RVCtrlStream.h"

namespace tavolin {

namespace {

bool isWindowControl(const QWidget* w) { return !qobject_cast<const QLabel*>(w); }

// A panel draws itself, then each of its controls at its place; labels are
// not drawn, as they are no windows of their own.
void drawInto(QPainter& p, QWidget* w, const QPoint& at) {
  if (!isWindowControl(w)) return;
  const bool panel = RVControlClassName(w) == "TPanel";
  if (!panel) {
    w->render(&p, at, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return;
  }
  w->render(&p, at, QRegion(), QWidget::DrawWindowBackground);
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child && !child->isHidden()) drawInto(p, child, at + child->pos());
  }
}

}  // namespace

QImage DrawControlImage(QWidget* control) {
  if (!control) return {};
  const int w = std::clamp(control->width(), 1, kMaxControlImageSide);
  const int h = std::clamp(control->height(), 1, kMaxControlImageSide);
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawInto(p, control, QPoint(0, 0));
  return image;
}

}  // namespace tavolin
