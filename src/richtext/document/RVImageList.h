#pragma once
// A list of pictures of one size, as image-list pictures, hotspots and
// image-list list markers name them by index. The host owns its lists and
// hands them to documents (by tag when a document is read); a document never
// owns one.

#include <QImage>
#include <QList>

#include "platform/PlatformColors.h"

namespace tavolin {

class TCustomImageList {
 public:
  explicit TCustomImageList(int width = 16, int height = 16);
  virtual ~TCustomImageList() = default;

  // The tag documents store to find the list again.
  int Tag = 0;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size empties the list: its pictures were made for the old one.
  void SetSize(int width, int height);

  int Count() const { return static_cast<int>(images_.size()); }
  // Adds a picture and answers its index (-1 for a null picture). A strip as
  // high as the list and a whole number of pictures wide adds one picture
  // per part, left to right (the first one's index is answered); any other
  // size is scaled to the list's size.
  int Add(const QImage& image);
  // The same, with every pixel of the given colour made clear.
  int AddMasked(const QImage& image, TColor transparent);
  // False when the index is outside the list or the picture is null.
  bool Replace(int index, const QImage& image);
  void Delete(int index);
  void Clear() { images_.clear(); }
  // The picture at the list's size; null outside the list.
  QImage Image(int index) const;

 private:
  QImage fitted(const QImage& image) const;
  int width_, height_;
  QList<QImage> images_;
};

}  // namespace tavolin
