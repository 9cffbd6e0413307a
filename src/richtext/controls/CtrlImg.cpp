#include "richtext/controls/CtrlImg.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <memory>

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

// Drawing a widget first walks every widget of its window, which for a
// document of many controls makes each one cost as much as all of them: a
// control of a listed class is drawn from a copy of its own.
std::unique_ptr<QWidget> detachedCopy(QWidget* control) {
  if (!control->parentWidget() || RVControlClassName(control).isEmpty()) return nullptr;
  std::unique_ptr<QWidget> copy(LoadControlFromStream(SaveControlToStream(control), QByteArray(), nullptr));
  if (!copy) return nullptr;
  // What it takes from the widgets around it.
  copy->setFont(control->font());
  copy->setPalette(control->palette());
  copy->setEnabled(control->isEnabled());
  return copy;
}

}  // namespace

QImage DrawControlImage(QWidget* control) { return DrawControlImage(control, QSize(), QRect()); }

QImage DrawControlImage(QWidget* control, QSize size, QRect part) {
  if (!control) return {};
  if (!size.isValid() || size.isEmpty()) size = control->size();
  size = QSize(std::clamp(size.width(), 1, kMaxControlImageSide), std::clamp(size.height(), 1, kMaxControlImageSide));
  part = part.isNull() ? QRect(QPoint(0, 0), size) : part & QRect(QPoint(0, 0), size);
  if (part.isEmpty()) return {};
  std::unique_ptr<QWidget> copy = detachedCopy(control);
  QWidget* drawn = copy ? copy.get() : control;
  const QSize own = control->size();
  if (drawn->size() != size) drawn->resize(size);
  QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.translate(-part.topLeft());
    p.setClipRect(part);
    drawInto(p, drawn, QPoint(0, 0));
  }
  if (!copy && control->size() != own) control->resize(own);
  return image;
}

}  // namespace tavolin
