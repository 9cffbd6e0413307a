#pragma once
// What a shown control's viewport paints in a hyperlink's hover colour
// (the tests give hovered links pure green).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace tavolin::test {

// Green pixels of the viewport in r (viewport coordinates).
inline int GreenPixelsIn(QWidget* viewport, const QRect& r) {
  const QImage img = viewport->grab().toImage();
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!img.rect().contains(x, y)) continue;
      const QColor c = img.pixelColor(x, y);
      n += c.green() > 150 && c.red() < 100 && c.blue() < 100;
    }
  return n;
}

}  // namespace tavolin::test
