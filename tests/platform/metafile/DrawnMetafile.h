#pragma once
// The picture a metafile draws at 96 x 96 over white, for tests that look at pixels.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <gtest/gtest.h>

#include "platform/metafile/Metafile.h"

namespace tavolin::test {

inline QImage drawn(const QByteArray& data) {
  QImage img(96, 96, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  EXPECT_TRUE(PlayMetafile(data, p, QRectF(0, 0, 96, 96)));
  return img;
}

}  // namespace tavolin::test
