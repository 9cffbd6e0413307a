#pragma once
// Fuzz input read as the numbers of an SVG drawing's shapes, so that a target
// meets sizes, scales, dashes and piled-up edges the fuzzer would seldom
// spell. Byte 0 is the mark that chose this reading and is skipped.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

namespace tavolin::fuzz {

class SvgShapeBytes {
 public:
  SvgShapeBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool more() const { return at_ < size_; }
  int next() { return at_ < size_ ? data_[at_++] : 0; }

  // A number spread over many scales: 0.001 .. 65000.
  QByteArray number() {
    const int hi = next(), lo = next();
    return QByteArray::number(double(hi * 256 + lo) / double(1 << (next() % 17)), 'g', 6);
  }

  // The opening tag of a drawing of the given size, with a view box read
  // from the input.
  QByteArray openSvg(int width, int height, const char* extra = "") {
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"") + extra + " width=\"" +
           QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) + "\" viewBox=\"0 0 " + number() +
           " " + number() + "\">";
  }

  // A circle (kind 0), a rectangle (1) or a polygon of many points (else),
  // with the given attributes.
  QByteArray plainShape(int kind, const QByteArray& style) {
    switch (kind) {
      case 0: return "<circle cx=\"" + number() + "\" cy=\"" + number() + "\" r=\"" + number() + "\"" + style + "/>";
      case 1:
        return "<rect x=\"" + number() + "\" y=\"" + number() + "\" width=\"" + number() + "\" height=\"" + number() +
               "\"" + style + "/>";
      default: {
        QByteArray points;
        for (int n = next() * 4; n > 0 && more(); --n) points += number() + "," + number() + " ";
        return "<polygon points=\"" + points + "\"" + style + "/>";
      }
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 1;
};

}  // namespace tavolin::fuzz
