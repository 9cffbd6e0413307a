// The resampler against a plain reference: the straightforward per-pixel form
// of the same filters (integer weights of 1/256, a division per channel, the
// second pass walking down columns). The fast resampler must give the same
// pictures within one level per channel.

#include <gtest/gtest.h>

#include "platform/AlphaPixels.h"
#include "publish/gwGraphic.h"

#include <QCryptographicHash>
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace tavolin;

namespace {

struct RefContributor {
  int weight;
  int pixel;
};
using RefList = std::vector<std::vector<RefContributor>>;

int refMirror(int j, int len) {
  if (j < 0) j = -j;
  else if (j >= len) j = 2 * len - 1 - j;
  return std::clamp(j, 0, len - 1);
}

RefList refContributors(int dstLen, int srcLen, float scale, TFilterProc filter, float fw) {
  RefList list(static_cast<size_t>(dstLen));
  for (int i = 0; i < dstLen; ++i) {
    const float ctr = float(i) / scale;
    auto& entry = list[size_t(i)];
    const float width = scale >= 1.0f ? fw : fw / scale;
    const int lo = int(std::floor(ctr - width)), hi = int(std::ceil(ctr + width));
    for (int j = lo; j <= hi; ++j) {
      const int w = scale >= 1.0f ? RoundEven(filter(ctr - float(j)) * 256.0f)
                                  : RoundEven(filter((ctr - float(j)) * scale) * scale * 256.0f);
      if (w != 0) entry.push_back({w, refMirror(j, srcLen)});
    }
  }
  return list;
}

int refChannel(long long sum, long long total) {
  long long v = total != 0 ? sum / total : (long long)(quint32(sum) >> 8);
  return int(std::clamp<long long>(v, 0, 255));
}

template <typename Get, typename Put>
void refPass(const RefList& list, int lines, int len, Get get, Put put) {
  for (int line = 0; line < lines; ++line) {
    for (size_t i = 0; i < list.size(); ++i) {
      long long sr = 0, sg = 0, sb = 0, sa = 0, total = 0;
      for (const RefContributor& c : list[i]) {
        const QRgb p = get(line, c.pixel);
        sr += (long long)c.weight * qRed(p);
        sg += (long long)c.weight * qGreen(p);
        sb += (long long)c.weight * qBlue(p);
        sa += (long long)c.weight * qAlpha(p);
        total += c.weight;
      }
      const int av = refChannel(sa, total);
      int rv = refChannel(sr, total), gv = refChannel(sg, total), bv = refChannel(sb, total);
      const long long rawA = total != 0 ? sa / total : 0;
      if (rawA > 255) {
        rv = int(std::clamp<long long>(sr / total * 255 / rawA, 0, 255));
        gv = int(std::clamp<long long>(sg / total * 255 / rawA, 0, 255));
        bv = int(std::clamp<long long>(sb / total * 255 / rawA, 0, 255));
      }
      put(line, int(i), qRgba(std::min(rv, av), std::min(gv, av), std::min(bv, av), av));
    }
  }
}

QImage referenceResample(int filter, const QImage& source, int W2, int H2) {
  const TFilterProc proc = ResampleFilterProc[filter];
  const float fw = ResampleFilterSupport[filter];
  const QImage src = PremultipliedArgb32(source);
  const int W = src.width(), H = src.height();
  QImage work(W2, H, QImage::Format_ARGB32_Premultiplied);
  QImage out(W2, H2, QImage::Format_ARGB32_Premultiplied);
  const float xs = float(W2 - 1) / float(W - 1);
  const float ys = float(H2 - 1) / float(H - 1);
  refPass(
      refContributors(W2, W, xs, proc, fw), H, W,
      [&](int y, int x) { return src.pixel(x, y); },
      [&](int y, int x, QRgb p) { reinterpret_cast<QRgb*>(work.scanLine(y))[x] = p; });
  refPass(
      refContributors(H2, H, ys, proc, fw), W2, H,
      [&](int x, int y) { return reinterpret_cast<const QRgb*>(work.constScanLine(y))[x]; },
      [&](int x, int y, QRgb p) { reinterpret_cast<QRgb*>(out.scanLine(y))[x] = p; });
  return StraightArgb32(out);
}

// A straight picture in another format: premultiplied by the exact routine,
// so that the source is the same on every processor.
QImage inFormat(const QImage& img, QImage::Format format) {
  return format == QImage::Format_ARGB32_Premultiplied ? PremultipliedArgb32(img) : img.convertToFormat(format);
}

// Noise over gradients, with a transparent hole and a half-transparent band,
// so that every filter overshoots somewhere and alpha edges are crossed.
QImage testPicture(int w, int h, quint32 seed) {
  QRandomGenerator rng(seed);
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int noise = int(rng.bounded(64));
      int a = 255;
      if (x > w / 3 && x < w / 2 && y > h / 4 && y < h / 2) a = 0;
      else if (y > 2 * h / 3) a = 128 + (x * 127) / std::max(1, w - 1);
      // Hard black-white steps make the negative lobes ring.
      const int step = ((x / 3 + y / 5) % 2) ? 255 : 0;
      line[x] = qRgba((x * 255) / std::max(1, w - 1), (step + noise) / 2 + 32 * (y % 2),
                      std::min(255, step + noise), a);
    }
  }
  return img;
}

int maxChannelDifference(const QImage& a, const QImage& b, QPoint* where) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (d > worst) {
        worst = d;
        if (where) *where = QPoint(x, y);
      }
    }
  return worst;
}

TEST(GraphicResampleReference, EveryFilterMatchesThePlainFormWithinOneLevel) {
  struct Case {
    int w, h, w2, h2;
  };
  // Down, up, mixed, tiny targets, and a size large enough to be split over threads.
  const Case cases[] = {{37, 23, 15, 9},   {37, 23, 101, 67}, {40, 30, 90, 12},
                        {12, 50, 3, 140},  {9, 9, 2, 2},      {3, 3, 17, 5},
                        {300, 200, 120, 80}, {160, 120, 480, 360}};
  for (int f = 0; f < ResampleFilterCount; ++f) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "filter " << f << " " << c.w << "x" << c.h << " -> "
                                      << c.w2 << "x" << c.h2);
      const QImage src = testPicture(c.w, c.h, quint32(f * 100 + c.w));
      QImage fast;
      ResampleGraphic(c.w2, c.h2, f, fast, src);
      ASSERT_EQ(fast.size(), QSize(c.w2, c.h2));
      ASSERT_EQ(fast.format(), QImage::Format_ARGB32);
      const QImage ref = referenceResample(f, src, c.w2, c.h2);
      QPoint at;
      EXPECT_LE(maxChannelDifference(fast, ref, &at), 1) << "at " << at.x() << "," << at.y();
    }
  }
}

TEST(GraphicResampleReference, SourceFormatsGiveTheSamePicture) {
  const QImage src = testPicture(64, 48, 7);
  QImage fromArgb;
  ResampleGraphic(25, 19, 6, fromArgb, src);
  for (QImage::Format f : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888,
                           QImage::Format_RGB32}) {
    SCOPED_TRACE(int(f));
    const QImage converted = inFormat(src, f);
    QImage out;
    ResampleGraphic(25, 19, 6, out, converted);
    const QImage ref = referenceResample(6, converted, 25, 19);
    EXPECT_LE(maxChannelDifference(out, ref, nullptr), 1);
    if (f == QImage::Format_ARGB32_Premultiplied) {
      EXPECT_LE(maxChannelDifference(out, fromArgb, nullptr), 1);
    }
  }
}

TEST(GraphicResampleReference, WideFiltersOnShortLinesAndHugeReductions) {
  // A filter wider than the line mirrors indexes many times; a reduction to a
  // few pixels makes most weights round to nothing.
  const QImage src = testPicture(5, 400, 3);
  for (int f : {3, 5, 6}) {
    SCOPED_TRACE(f);
    QImage out;
    ResampleGraphic(40, 3, f, out, src);
    EXPECT_LE(maxChannelDifference(out, referenceResample(f, src, 40, 3), nullptr), 1);
  }
  const QImage wide = testPicture(2000, 4, 9);
  QImage out;
  ResampleGraphic(2, 4, 6, out, wide);
  EXPECT_LE(maxChannelDifference(out, referenceResample(6, wide, 2, 4), nullptr), 1);
}

}  // namespace

namespace {

// A picture whose every pixel differs from its neighbours, with holes of
// full transparency and partly transparent rest.
QImage patterned(int w, int h, QImage::Format format) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const unsigned v = unsigned(x * 7919 + y * 104729) ^ unsigned(x * y * 31);
      const int a = (x * 3 + y * 5) % 7 == 0 ? 0 : 96 + int((v >> 3) % 160);
      line[x] = qRgba(int(v % 256), int((v >> 8) % 256), (x * 255) / w, a);
    }
  }
  return inFormat(img, format);
}

std::string digest16(const QImage& img) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  for (int y = 0; y < img.height(); ++y)
    h.addData(QByteArrayView(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4));
  return h.result().toHex().left(16).toStdString();
}

}  // namespace

// The resampler's pictures, pixel for pixel, against one set of digests made
// with the plain path and the exact alpha routine, whether or not it uses the
// processor's wider instructions, and whether it writes a new picture or one
// the caller keeps. Any processor must give these bytes.
TEST(GraphicResampleReference, PicturesAreThoseMadeBeforePixelForPixel) {
  struct Case {
    int w, h, w2, h2, filter;
    QImage::Format format;
    const char* digest;
  };
  const Case cases[] = {
      {300, 200, 120, 90, 6, QImage::Format_RGB32, "406abe3ac0105e84"},
      {300, 200, 450, 300, 6, QImage::Format_RGB32, "f3d3d46ba7259919"},
      {300, 200, 120, 90, 6, QImage::Format_ARGB32, "687112a403c37703"},
      {300, 200, 451, 299, 6, QImage::Format_ARGB32, "f6913fe43b1e144f"},
      {257, 129, 100, 77, 6, QImage::Format_RGB888, "55a06ac6749ba4f7"},
      {64, 48, 31, 200, 6, QImage::Format_ARGB32_Premultiplied, "f7ce1005debb2059"},
      {200, 150, 97, 61, 0, QImage::Format_ARGB32, "d8251380ec16b2c5"},
      {200, 150, 97, 61, 1, QImage::Format_RGB32, "3aa580a6460654ce"},
      {200, 150, 333, 250, 2, QImage::Format_ARGB32, "a8d5fe923dbe5abe"},
      {200, 150, 97, 61, 3, QImage::Format_ARGB32, "9a55c566b974e404"},
      {200, 150, 333, 250, 4, QImage::Format_RGB32, "07095f5bd25d6f3f"},
      {200, 150, 97, 61, 5, QImage::Format_ARGB32, "2d62043a76e49f08"},
      {200, 150, 333, 250, 5, QImage::Format_ARGB32, "90b378b0ddd57c8a"},
      {5, 4, 40, 3, 6, QImage::Format_ARGB32, "a4e461948579162c"},
  };
  for (const bool wide : {true, false}) {
    SetResampleWideInstructions(wide);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.w2 << "x" << c.h2 << " filter "
                                      << c.filter << " format " << int(c.format) << (wide ? " wide" : " narrow"));
      const QImage source = patterned(c.w, c.h, c.format);
      QImage fresh;
      ResampleGraphic(c.w2, c.h2, c.filter, fresh, source);
      EXPECT_EQ(fresh.format(), QImage::Format_ARGB32);
      EXPECT_EQ(digest16(fresh), std::string(c.digest));
      if (wide) {
        EXPECT_EQ(digest16(referenceResample(c.filter, source, c.w2, c.h2)), std::string(c.digest));
      }
      // Into a picture the caller keeps (of the right size, then of another).
      QImage kept(c.w2, c.h2, QImage::Format_ARGB32);
      kept.fill(Qt::red);
      const uchar* before = kept.constBits();
      ResampleGraphic(c.w2, c.h2, c.filter, kept, source);
      EXPECT_EQ(digest16(kept), std::string(c.digest));
      if (c.w >= 3 && c.h >= 3) {
        EXPECT_EQ(kept.constBits(), before);  // written in place
      }
      QImage other(7, 7, QImage::Format_ARGB32);
      ResampleGraphic(c.w2, c.h2, c.filter, other, source);
      EXPECT_EQ(digest16(other), std::string(c.digest));
      // A kept picture that shares its pixels is left to its other owner.
      QImage shared = kept;
      const QImage copyOfShared = shared.copy();
      ResampleGraphic(c.w2, c.h2, c.filter, kept, source);
      EXPECT_EQ(shared, copyOfShared);
      // The source itself as the destination.
      QImage self = StraightArgb32(source);
      const QImage selfSource = self;
      ResampleGraphic(c.w2, c.h2, c.filter, self, self);
      QImage expected;
      ResampleGraphic(c.w2, c.h2, c.filter, expected, selfSource);
      EXPECT_EQ(self, expected);
    }
  }
  SetResampleWideInstructions(true);
}

// The wide and the plain instructions, and the plain per-pixel form, give the
// same bytes: sizes up and down, odd widths that leave the wide loops a tail,
// every filter, opaque, transparent and premultiplied sources.
TEST(GraphicResampleReference, InstructionPathsAndThePlainFormGiveTheSameBytes) {
  struct Case {
    int w, h, w2, h2, filter;
    QImage::Format format;
  };
  const Case cases[] = {
      {97, 61, 203, 130, 6, QImage::Format_ARGB32},  {203, 130, 97, 61, 6, QImage::Format_ARGB32},
      {203, 130, 97, 61, 6, QImage::Format_RGB32},   {64, 48, 31, 200, 5, QImage::Format_ARGB32_Premultiplied},
      {33, 17, 9, 5, 3, QImage::Format_ARGB32},      {12, 9, 131, 7, 4, QImage::Format_ARGB32},
      {150, 100, 151, 99, 0, QImage::Format_ARGB32}, {150, 100, 60, 250, 1, QImage::Format_RGBA8888},
      {150, 100, 61, 41, 2, QImage::Format_ARGB32},  {400, 300, 160, 120, 6, QImage::Format_ARGB32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.w2 << "x" << c.h2 << " filter " << c.filter
                                    << " format " << int(c.format));
    const QImage source = patterned(c.w, c.h, c.format);
    QImage wide, plain;
    SetResampleWideInstructions(true);
    ResampleGraphic(c.w2, c.h2, c.filter, wide, source);
    SetResampleWideInstructions(false);
    ResampleGraphic(c.w2, c.h2, c.filter, plain, source);
    SetResampleWideInstructions(true);
    ASSERT_EQ(wide.size(), QSize(c.w2, c.h2));
    QPoint at;
    EXPECT_EQ(maxChannelDifference(wide, plain, &at), 0) << "at " << at.x() << "," << at.y();
    EXPECT_EQ(maxChannelDifference(plain, referenceResample(c.filter, source, c.w2, c.h2), &at), 0)
        << "at " << at.x() << "," << at.y();
  }
}
