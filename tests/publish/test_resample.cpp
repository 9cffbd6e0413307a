// The resampler against a plain reference: the straightforward per-pixel form
// of the same filters (integer weights of 1/256, a division per channel, the
// second pass walking down columns). The fast resampler must give the same
// pictures within one level per channel.

#include <gtest/gtest.h>

#include "publish/gwGraphic.h"

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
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
  const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
  return out.convertToFormat(QImage::Format_ARGB32);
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
    const QImage converted = src.convertToFormat(f);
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
