#pragma once
// Small metafiles of the record families beyond lines, shapes and plain
// bitmaps (regions, clip regions, flood fills, masked and parallelogram
// blits, run-length bitmaps), for the tests of every place that shows
// metafiles. Pictures are one inch (96 pixels) square.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

#include "common/MetafileBuilder.h"

namespace tavolin::test {

// A WMF whose units are the picture's pixels.
inline WmfBuilder pixelWmf() { return WmfBuilder(true, QRect(0, 0, 96, 96), 96); }

inline QByteArray emfBounds() { return dwords({0, 0, 0, 0}); }

// An 8-pixel-square RLE picture: the upper-left 4 x 4 black (palette 1),
// the rest of the upper half white, the lower half left out. The data uses
// a delta, an empty line, absolute runs of odd length and runs past the
// line's end.
inline QByteArray rle8Bits() {
  QByteArray b;
  const auto bytes = [&](std::initializer_list<int> v) {
    for (int x : v) b.append(char(x));
  };
  bytes({0, 2, 0, 2});                 // rows 0 and 1 left out
  bytes({0, 0});                       // row 2 ends at once
  bytes({0, 0});                       // row 3 too
  bytes({4, 1, 4, 0, 0, 0});           // row 4: 4 black, 4 white
  bytes({0, 3, 1, 1, 1, 0, 1, 1, 5, 0, 0, 0});  // row 5: absolute 3 (padded), then white past the end
  bytes({0, 4, 1, 1, 1, 1, 9, 0, 0, 0});  // row 6
  bytes({4, 1, 4, 0});                 // row 7, then the end
  bytes({0, 1});
  return b;
}

inline QByteArray rle4Bits() {
  QByteArray b;
  const auto bytes = [&](std::initializer_list<int> v) {
    for (int x : v) b.append(char(x));
  };
  bytes({0, 2, 0, 4});                    // rows 0 to 3 left out
  bytes({4, 0x11, 4, 0x00, 0, 0});        // row 4
  bytes({0, 5, 0x11, 0x11, 0x00, 0, 3, 0x00, 0, 0});  // row 5: absolute 5 nibbles (3 bytes, padded)
  bytes({2, 0x11, 2, 0x11, 6, 0x00, 0, 0});  // row 6
  bytes({0, 4, 0x11, 0x11, 4, 0x00});     // row 7, the bitmap ends without its mark
  return b;
}

inline QByteArray stretchDibits(const QByteArray& dib, int bmiSize, QRect dest, QSize source) {
  QByteArray p = emfBounds() + dwords({dest.x(), dest.y(), 0, 0, source.width(), source.height(), 80, bmiSize, 80 + bmiSize,
                                       dib.size() - bmiSize, 0, 0x00CC0020, dest.width(), dest.height()});
  return p + dib;
}

// EMF MaskBlt: a w x h source and a 1-bit mask (set where `set` says).
template <typename Set>
inline QByteArray maskBlt(quint32 rop, const QByteArray& source, int w, int h, Set set) {
  const QByteArray mask = test::dib1(w, h, [&](int x, int y) { return !set(x, y); });  // black = clear
  const int srcAt = 128, maskAt = srcAt + source.size();
  QByteArray p = emfBounds() + dwords({0, 0, w, h, rop, 0, 0});
  p += dwords({0, 0, 0, 0, 0, 0});  // the source's transform, unused
  p += dwords({0xFFFFFF, 0, srcAt, source.isEmpty() ? 0 : 40, srcAt + 40, source.isEmpty() ? 0 : source.size() - 40});
  p += dwords({0, 0, 0, maskAt, 48, maskAt + 48, mask.size() - 48});
  return p + source + mask;
}

template <typename Set>
inline QByteArray plgBlt(QPoint p0, QPoint p1, QPoint p2, const QByteArray& source, int w, int h, bool masked, Set set) {
  const QByteArray mask = masked ? test::dib1(w, h, [&](int x, int y) { return !set(x, y); }) : QByteArray();
  const int srcAt = 140, maskAt = srcAt + source.size();
  QByteArray p = emfBounds() + dwords({p0.x(), p0.y(), p1.x(), p1.y(), p2.x(), p2.y(), 0, 0, w, h});
  p += dwords({0, 0, 0, 0, 0, 0});
  p += dwords({0xFFFFFF, 0, srcAt, 40, srcAt + 40, source.size() - 40});
  p += dwords({0, 0, 0, masked ? maskAt : 0, masked ? 48 : 0, masked ? maskAt + 48 : 0,
               masked ? mask.size() - 48 : 0});
  return p + source + mask;
}

struct FamilyPicture {
  const char* name;
  QByteArray data;
};

// One picture per family, each black on exactly its upper-left quarter
// (0..48 pixels both ways) and blank elsewhere.
inline std::vector<FamilyPicture> QuarterFamilyPictures() {
  const QByteArray quarter = emfRegion({QRect(0, 0, 48, 20), QRect(0, 20, 48, 28)});
  const QByteArray wmfQuarter = wmfRegion({QRect(0, 0, 48, 48)});
  const QByteArray black = dib24(48, 48, 0x000000);
  const auto all = [](int, int) { return true; };
  const auto framed = [] {
    return EmfBuilder().pen(0, 2, 0x000000, 1).rec(37, dwords({0x80000005})).rectangle(1, 1, 47, 47)
        .rec(39, dwords({2, 0, 0, 0})).rec(37, dwords({2}));
  };
  return {
      {"EMF FillRgn", EmfBuilder().rec(39, dwords({1, 0, 0, 0})).rec(71, emfBounds() + dwords({quarter.size(), 1}) + quarter).bytes()},
      {"EMF InvertRgn", EmfBuilder().rec(73, emfBounds() + dwords({quarter.size()}) + quarter).bytes()},
      {"WMF FrameRegion", pixelWmf().solidBrush(0, 0).rec(0x06FF, wmfQuarter).rec(0x0429, words({2, 0, 24, 24})).bytes()},
      {"EMF ExtSelectClipRgn", EmfBuilder().rec(75, dwords({quarter.size(), 5}) + quarter).solidBrush(0, 1)
                                   .rectangle(0, 0, 96, 96).bytes()},
      {"WMF SelectClipRegion", pixelWmf().rec(0x06FF, wmfQuarter).rec(0x012C, words({0})).solidBrush(0, 1)
                                   .rectangle(0, 0, 96, 96).bytes()},
      {"EMF ExtFloodFill", framed().rec(53, dwords({24, 24, 0, 0})).bytes()},
      {"WMF FloodFill", pixelWmf().pen(0, 2, 0, 0).rec(0x02FC, words({1, 0, 0, 0})).rec(0x012D, words({1}))
                            .rectangle(1, 1, 47, 47).rec(0x02FC, words({0, 0, 0, 0})).rec(0x012D, words({2}))
                            .rec(0x0419, dwords({0}) + words({24, 24})).bytes()},
      {"EMF MaskBlt", EmfBuilder().rec(78, maskBlt(0xAACC0020, black, 48, 48, all)).bytes()},
      {"EMF PlgBlt", EmfBuilder().rec(79, plgBlt({0, 0}, {48, 0}, {0, 48}, dib24(8, 8, 0), 8, 8, true, all)).bytes()},
      {"EMF StretchDIBits, RLE8", EmfBuilder().rec(81, stretchDibits(dibRle(8, 8, 8, {0xFFFFFF, 0}, rle8Bits()), 48,
                                                                     QRect(0, 0, 96, 96), QSize(8, 8))).bytes()},
      {"WMF StretchDIB, RLE4", pixelWmf().rec(0x0F43, dwords({0x00CC0020}) + words({0, 8, 8, 0, 0, 96, 96, 0, 0}) +
                                                          dibRle(8, 8, 4, {0xFFFFFF, 0}, rle4Bits())).bytes()},
  };
}

}  // namespace tavolin::test
