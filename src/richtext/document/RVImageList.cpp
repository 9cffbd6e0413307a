/*
 * Keeps an image list's pictures at one fixed size. Every picture stored passes through fitted,
 * which converts it to premultiplied ARGB and scales it to the list's width and height. As a
 * result, Image hands back a picture that is ready to draw. SetSize clamps each side to 1..4096
 * and empties the list.
 */
#include "richtext/document/RVImageList.h"

#include <algorithm>

namespace tavolin {

namespace {
// Lists bigger than this hold pictures no document line can show.
constexpr int kMaxSide = 4096;
}  // namespace

// Goes through SetSize so the clamping applies here too: TCustomImageList(0, 5000) makes a 1 x
// 4096 list.
TCustomImageList::TCustomImageList(int width, int height) { SetSize(width, height); }

void TCustomImageList::SetSize(int width, int height) {
  width_ = std::clamp(width, 1, kMaxSide);
  height_ = std::clamp(height, 1, kMaxSide);
  images_.clear();
}

// The format conversion happens first, so a picture already at the list's size is only converted,
// never rescaled.
QImage TCustomImageList::fitted(const QImage& image) const {
  QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (img.size() != QSize(width_, height_))
    img = img.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return img;
}

int TCustomImageList::Add(const QImage& image) {
  if (image.isNull()) return -1;
  const int first = Count();
  // With a 16 x 16 list, a 48 x 16 strip gives 3 parts, copied from x = 0, 16 and 32. A 48 x 20
  // picture gives 1 part and is squashed to 16 x 16.
  const int parts = image.height() == height_ && image.width() % width_ == 0 ? image.width() / width_ : 1;
  if (parts > 1) {
    for (int i = 0; i < parts; ++i) images_.append(fitted(image.copy(i * width_, 0, width_, height_)));
  } else {
    images_.append(fitted(image));
  }
  return first;
}

int TCustomImageList::AddMasked(const QImage& image, TColor transparent) {
  if (image.isNull()) return -1;
  QImage img = image.convertToFormat(QImage::Format_ARGB32);
  // Only the RGB bits are compared; alpha is masked off on both sides. Matching pixels become 0,
  // which is fully transparent, and then go through Add, so a masked strip is split as well.
  const QRgb key = ColorToQRgb(transparent) & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return Add(img);
}

bool TCustomImageList::Replace(int index, const QImage& image) {
  if (index < 0 || index >= Count() || image.isNull()) return false;
  images_[index] = fitted(image);
  return true;
}

void TCustomImageList::Delete(int index) {
  if (index >= 0 && index < Count()) images_.removeAt(index);
}

QImage TCustomImageList::Image(int index) const {
  return index >= 0 && index < Count() ? images_.at(index) : QImage();
}

}  // namespace tavolin
