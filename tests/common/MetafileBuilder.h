#pragma once
// Small metafiles written record by record for the tests: WMF (with or
// without the placeable header) and EMF. Parameters are given as the file
// stores them, so a test can also write broken records.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace tavolin::test {

inline void putU16(QByteArray& b, quint16 v) {
  char c[2];
  qToLittleEndian<quint16>(v, c);
  b.append(c, 2);
}
inline void putU32(QByteArray& b, quint32 v) {
  char c[4];
  qToLittleEndian<quint32>(v, c);
  b.append(c, 4);
}
inline void putF32(QByteArray& b, float f) {
  quint32 v;
  std::memcpy(&v, &f, 4);
  putU32(b, v);
}
// Ink: an opaque pixel darker than mid-grey.
inline bool dark(const QImage& img, int x, int y) {
  const QRgb c = img.pixel(x, y);
  return qAlpha(c) > 128 && qGray(c) < 100;
}

inline int darkCount(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (dark(img, x, y)) ++n;
  return n;
}

// 16-bit words, as WMF parameters are written.
inline QByteArray words(std::initializer_list<int> list) {
  QByteArray b;
  for (int v : list) putU16(b, quint16(v));
  return b;
}
// 32-bit values, as EMF parameters are written.
inline QByteArray dwords(std::initializer_list<qint64> list) {
  QByteArray b;
  for (qint64 v : list) putU32(b, quint32(v));
  return b;
}

// The width and height a DIB's (40-byte) header gives.
inline int dibWidth(const QByteArray& dib) { return qFromLittleEndian<qint32>(dib.constData() + 4); }
inline int dibHeight(const QByteArray& dib) { return std::abs(qFromLittleEndian<qint32>(dib.constData() + 8)); }

// A bottom-up 24-bit DIB of w x h pixels, all of one colour (0xRRGGBB).
inline QByteArray dib24(int w, int h, quint32 rgb) {
  QByteArray b;
  b += dwords({40, w, h});
  putU16(b, 1);
  putU16(b, 24);
  b += dwords({0, 0, 0, 0, 0, 0});
  const int stride = ((w * 24 + 31) / 32) * 4;
  for (int y = 0; y < h; ++y) {
    QByteArray row;
    for (int x = 0; x < w; ++x) {
      row.append(char(rgb & 0xFF));
      row.append(char((rgb >> 8) & 0xFF));
      row.append(char((rgb >> 16) & 0xFF));
    }
    row.append(QByteArray(stride - row.size(), '\0'));
    b += row;
  }
  return b;
}

// A bottom-up 1-bit DIB of w x h pixels: palette black, white; pixels set
// where `on` says (index 0 = black).
template <typename On>
QByteArray dib1(int w, int h, On on) {
  QByteArray b;
  b += dwords({40, w, h});
  putU16(b, 1);
  putU16(b, 1);
  b += dwords({0, 0, 0, 0, 2, 0});
  b += dwords({0x000000, 0xFFFFFF});
  const int stride = ((w + 31) / 32) * 4;
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;
    QByteArray bits(stride, '\0');
    for (int x = 0; x < w; ++x)
      if (!on(x, y)) bits[x >> 3] = char(bits[x >> 3] | (0x80 >> (x & 7)));
    b += bits;
  }
  return b;
}

// Region data as an enhanced metafile stores it: a header, then the
// rectangles (left, top, right, bottom; right and bottom outside).
inline QByteArray emfRegion(std::initializer_list<QRect> rects) {
  QByteArray b = dwords({32, 1, qint64(rects.size()), qint64(rects.size()) * 16, 0, 0, 0, 0});
  for (const QRect& r : rects) b += dwords({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  return b;
}

// A Windows metafile's region object (CreateRegion's parameters), one scan
// per rectangle.
inline QByteArray wmfRegion(std::initializer_list<QRect> rects) {
  QByteArray scans;
  for (const QRect& r : rects) scans += words({2, r.top(), r.top() + r.height(), r.left(), r.left() + r.width(), 2});
  QByteArray b = words({0, 6});
  putU32(b, 0);
  b += words({int(22 + scans.size()), int(rects.size()), 2, 0, 0, 0, 0});
  return b + scans;
}

// A bottom-up run-length DIB (8 or 4 bits) of w x h pixels with a palette
// (0xRRGGBB each) and its compressed bits.
inline QByteArray dibRle(int w, int h, int bpp, std::initializer_list<quint32> palette, const QByteArray& bits) {
  QByteArray b = dwords({40, w, h});
  putU16(b, 1);
  putU16(b, quint16(bpp));
  b += dwords({bpp == 8 ? 1 : 2, bits.size(), 0, 0, qint64(palette.size()), 0});
  for (quint32 c : palette) putU32(b, c);
  return b + bits;
}

class WmfBuilder {
 public:
  // Placeable: the bounds in units of `inch` per inch; else a plain WMF.
  explicit WmfBuilder(bool placeable = true, QRect bounds = QRect(0, 0, 1000, 1000), int inch = 1000,
                      int objects = 16)
      : placeable_(placeable), bounds_(bounds), inch_(inch), objects_(objects) {}

  // One record: function and parameter bytes.
  WmfBuilder& rec(quint16 function, const QByteArray& params) {
    QByteArray r;
    putU32(r, quint32((6 + params.size() + 1) / 2));
    putU16(r, function);
    r += params;
    if (r.size() % 2) r.append('\0');
    maxRecord_ = std::max<qint64>(maxRecord_, r.size() / 2);
    records_ += r;
    return *this;
  }
  WmfBuilder& raw(const QByteArray& bytes) {
    records_ += bytes;
    return *this;
  }
  WmfBuilder& window(int x, int y, int w, int h) {
    rec(0x020B, words({y, x}));
    return rec(0x020C, words({h, w}));
  }
  // A solid brush (0xRRGGBB) and a null pen, selected; `slot` is their table place.
  WmfBuilder& solidBrush(quint32 rgb, int slot) {
    QByteArray p = words({0});
    putU32(p, colorRef(rgb));
    p += words({0});
    rec(0x02FC, p);
    rec(0x012D, words({slot}));
    QByteArray pen = words({5, 0, 0});
    putU32(pen, 0);
    rec(0x02FA, pen);
    return rec(0x012D, words({slot + 1}));
  }
  WmfBuilder& pen(int style, int width, quint32 rgb, int slot) {
    QByteArray p = words({style, width, 0});
    putU32(p, colorRef(rgb));
    rec(0x02FA, p);
    return rec(0x012D, words({slot}));
  }
  WmfBuilder& rectangle(int l, int t, int r, int b) { return rec(0x041B, words({b, r, t, l})); }
  WmfBuilder& ellipse(int l, int t, int r, int b) { return rec(0x0418, words({b, r, t, l})); }
  // DIBCreatePatternBrush of a DIB (header, colours and bits), selected.
  WmfBuilder& patternBrush(const QByteArray& dib, int slot) {
    rec(0x0142, words({5, 0}) + dib);
    return rec(0x012D, words({slot}));
  }
  // StretchDIB of a whole DIB into x, y, w, h.
  WmfBuilder& stretchDib(int x, int y, int w, int h, const QByteArray& dib) {
    QByteArray p;
    putU32(p, 0xCC0020);
    return rec(0x0F43, p + words({0, dibHeight(dib), dibWidth(dib), 0, 0, h, w, y, x}) + dib);
  }

  QByteArray bytes() const {
    QByteArray body = records_;
    body += words({3, 0, 0});  // the end record
    QByteArray out;
    if (placeable_) {
      QByteArray p;
      putU32(p, 0x9AC6CDD7);
      p += words({0, bounds_.left(), bounds_.top(), bounds_.left() + bounds_.width(),
                  bounds_.top() + bounds_.height(), inch_});
      putU32(p, 0);
      quint16 sum = 0;
      for (int i = 0; i < 10; ++i) sum ^= qFromLittleEndian<quint16>(p.constData() + 2 * i);
      putU16(p, sum);
      out += p;
    }
    out += words({1, 9, 0x0300});
    putU32(out, quint32((18 + body.size()) / 2));
    putU16(out, quint16(objects_));
    putU32(out, quint32(std::max<qint64>(maxRecord_, 3)));
    putU16(out, 0);
    return out + body;
  }

  static quint32 colorRef(quint32 rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }

 private:
  bool placeable_;
  QRect bounds_;
  int inch_;
  int objects_;
  QByteArray records_;
  qint64 maxRecord_ = 0;
};

class EmfBuilder {
 public:
  // frame in 0.01 mm; the reference device of `device` pixels over `mm` millimetres.
  explicit EmfBuilder(QRect frame = QRect(0, 0, 2540, 2540), QSize device = QSize(960, 960),
                      QSize mm = QSize(254, 254))
      : frame_(frame), device_(device), mm_(mm) {}

  EmfBuilder& rec(quint32 type, const QByteArray& params) {
    QByteArray r;
    putU32(r, type);
    QByteArray p = params;
    while (p.size() % 4) p.append('\0');
    putU32(r, quint32(8 + p.size()));
    records_ += r + p;
    ++count_;
    return *this;
  }
  EmfBuilder& raw(const QByteArray& bytes) {
    records_ += bytes;
    return *this;
  }
  // A solid brush (0xRRGGBB) and a null pen (stock), selected.
  EmfBuilder& solidBrush(quint32 rgb, quint32 handle) {
    rec(39, dwords({handle, 0, WmfBuilder::colorRef(rgb), 0}));
    rec(37, dwords({handle}));
    return rec(37, dwords({0x80000008}));
  }
  EmfBuilder& pen(int style, int width, quint32 rgb, quint32 handle) {
    rec(38, dwords({handle, style, width, 0, WmfBuilder::colorRef(rgb)}));
    return rec(37, dwords({handle}));
  }
  EmfBuilder& rectangle(int l, int t, int r, int b) { return rec(43, dwords({l, t, r, b})); }
  EmfBuilder& ellipse(int l, int t, int r, int b) { return rec(42, dwords({l, t, r, b})); }
  // StretchDIBits of a whole DIB whose header and colours take `info` bytes into x, y, w, h.
  EmfBuilder& stretchDib(int x, int y, int w, int h, const QByteArray& dib, int info = 40) {
    return rec(81, dwords({0, 0, 0, 0, x, y, 0, 0, dibWidth(dib), dibHeight(dib), 80, info, 80 + info,
                           dib.size() - info, 0, 0xCC0020, w, h}) +
                       dib);
  }
  // CreateDIBPatternBrushPt, selected.
  EmfBuilder& patternBrush(const QByteArray& dib, int info, quint32 handle) {
    rec(94, dwords({handle, 0, 32, info, 32 + info, dib.size() - info}) + dib);
    return rec(37, dwords({handle}));
  }
  // ExtCreateFontIndirectW of `height` logical units in `face` (Latin-1), selected.
  EmfBuilder& font(quint32 handle, int height, const QByteArray& face) {
    QByteArray p = dwords({handle, height, 0, 0, 0, 400, 0, 0});
    for (int i = 0; i < 32; ++i) putU16(p, i < face.size() ? quint16(uchar(face[i])) : 0);
    rec(82, p);
    return rec(37, dwords({handle}));
  }
  // ExtTextOutW of Latin-1 text with its reference point at x, y.
  EmfBuilder& text(int x, int y, const QByteArray& s, quint32 options = 0, QRect box = QRect()) {
    QByteArray p = dwords({0, 0, 0, 0, 1, 0, 0, x, y, s.size(), 76, options, box.left(), box.top(),
                           box.left() + box.width(), box.top() + box.height(), 0});
    for (char c : s) putU16(p, quint16(uchar(c)));
    return rec(84, p);
  }
  EmfBuilder& xform(quint32 type, float m11, float m12, float m21, float m22, float dx, float dy, int mode = -1) {
    QByteArray p;
    for (float f : {m11, m12, m21, m22, dx, dy}) putF32(p, f);
    if (mode >= 0) putU32(p, quint32(mode));
    return rec(type, p);
  }

  QByteArray bytes() const {
    QByteArray body = records_;
    QByteArray eof;
    putU32(eof, 14);
    putU32(eof, 20);
    eof += dwords({0, 16, 20});
    body += eof;
    QByteArray h;
    putU32(h, 1);
    putU32(h, 88);
    const int bx = device_.width() * frame_.width() / (mm_.width() * 100);
    const int by = device_.height() * frame_.height() / (mm_.height() * 100);
    h += dwords({0, 0, bx - 1, by - 1});
    h += dwords({frame_.left(), frame_.top(), frame_.left() + frame_.width(), frame_.top() + frame_.height()});
    putU32(h, 0x464D4520);
    putU32(h, 0x10000);
    putU32(h, quint32(88 + body.size()));
    putU32(h, quint32(count_ + 2));
    putU16(h, 16);
    putU16(h, 0);
    h += dwords({0, 0, 0, device_.width(), device_.height(), mm_.width(), mm_.height()});
    return h + body;
  }

 private:
  QRect frame_;
  QSize device_, mm_;
  QByteArray records_;
  int count_ = 0;
};

}  // namespace tavolin::test
