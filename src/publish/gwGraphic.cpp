#include "publish/gwGraphic.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavolin {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float BoxFilter(float x) { return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

float TriangleFilter(float x) {
  const float t = std::fabs(x);
  return t < 1.0f ? 1.0f - t : 0.0f;
}

float HermiteFilter(float x) {
  const float t = std::fabs(x);
  return t < 1.0f ? (2.0f * t - 3.0f) * t * t + 1.0f : 0.0f;
}

float BellFilter(float x) {
  const float t = std::fabs(x);
  if (t < 0.5f) return 0.75f - t * t;
  if (t < 1.5f) return 0.5f * (t - 1.5f) * (t - 1.5f);
  return 0.0f;
}

float SplineFilter(float x) {
  const float t = std::fabs(x);
  if (t < 1.0f) return 0.5f * t * t * t - t * t + 2.0f / 3.0f;
  if (t < 2.0f) {
    const float u = 2.0f - t;
    return u * u * u / 6.0f;
  }
  return 0.0f;
}

float Sinc(float x) {
  if (x == 0.0f) return 1.0f;
  const float v = x * kPi;
  return std::sin(v) / v;
}

float Lanczos3Filter(float x) {
  return std::fabs(x) < 3.0f ? Sinc(x) * Sinc(x / 3.0f) : 0.0f;
}

float MitchellFilter(float x) {
  const float t = std::fabs(x);
  const float t2 = t * t;
  if (t < 1.0f) return (7.0f * t * t2 - 12.0f * t2 + 16.0f / 3.0f) / 6.0f;
  if (t < 2.0f) return (-(7.0f / 3.0f) * t * t2 + 12.0f * t2 - 20.0f * t + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

struct Contributor {
  int weight;
  int pixel;
};
using ContributorList = std::vector<std::vector<Contributor>>;

int MirrorIndex(int j, int len) {
  if (j < 0) j = -j;
  else if (j >= len) j = 2 * len - 1 - j;
  return std::clamp(j, 0, len - 1);  // very wide filters on short lines
}

ContributorList BuildContributors(int dstLen, int srcLen, float scale, TFilterProc filter,
                                  float fw) {
  ContributorList list(static_cast<size_t>(dstLen));
  for (int i = 0; i < dstLen; ++i) {
    const float ctr = float(i) / scale;
    auto& entry = list[size_t(i)];
    if (scale >= 1.0f) {
      const int lo = int(std::floor(ctr - fw)), hi = int(std::ceil(ctr + fw));
      for (int j = lo; j <= hi; ++j) {
        const int w = RoundEven(filter(ctr - float(j)) * 256.0f);
        if (w != 0) entry.push_back({w, MirrorIndex(j, srcLen)});
      }
    } else {
      const float width = fw / scale;
      const int lo = int(std::floor(ctr - width)), hi = int(std::ceil(ctr + width));
      for (int j = lo; j <= hi; ++j) {
        const int w = RoundEven(filter((ctr - float(j)) * scale) * scale * 256.0f);
        if (w != 0) entry.push_back({w, MirrorIndex(j, srcLen)});
      }
    }
  }
  return list;
}

int Channel(long long sum, long long total) {
  long long v = total != 0 ? sum / total : (long long)(quint32(sum) >> 8);
  return int(std::clamp<long long>(v, 0, 255));
}

// One pass: `count` lines of `len` pixels each; `get`/`put` address pixels.
template <typename Get, typename Put>
void ResamplePass(const ContributorList& list, int lines, int len, Get get, Put put) {
  const size_t n0 = static_cast<size_t>(len);
  std::vector<int> r(n0), g(n0), b(n0), a(n0);
  for (int line = 0; line < lines; ++line) {
    for (int k = 0; k < len; ++k) {
      const QRgb p = get(line, k);
      r[size_t(k)] = qRed(p);
      g[size_t(k)] = qGreen(p);
      b[size_t(k)] = qBlue(p);
      a[size_t(k)] = qAlpha(p);
    }
    for (size_t i = 0; i < list.size(); ++i) {
      long long sr = 0, sg = 0, sb = 0, sa = 0, total = 0;
      for (const Contributor& c : list[i]) {
        const size_t n = size_t(c.pixel);
        sr += (long long)c.weight * r[n];
        sg += (long long)c.weight * g[n];
        sb += (long long)c.weight * b[n];
        sa += (long long)c.weight * a[n];
        total += c.weight;
      }
      int av = Channel(sa, total);
      int rv = Channel(sr, total), gv = Channel(sg, total), bv = Channel(sb, total);
      // Filter overshoot past opaque: scale the colour with the alpha it
      // loses, so an edge does not brighten.
      const long long rawA = total != 0 ? sa / total : 0;
      if (rawA > 255) {
        rv = int(std::clamp<long long>(sr / total * 255 / rawA, 0, 255));
        gv = int(std::clamp<long long>(sg / total * 255 / rawA, 0, 255));
        bv = int(std::clamp<long long>(sb / total * 255 / rawA, 0, 255));
      }
      // Premultiplied colour never exceeds its alpha.
      put(line, int(i), qRgba(std::min(rv, av), std::min(gv, av), std::min(bv, av), av));
    }
  }
}

bool IsQuarterTurnFormat(QImage::Format f) {
  return f == QImage::Format_RGB888 || f == QImage::Format_BGR888 || f == QImage::Format_RGB32 ||
         f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Opaque copy keeping each pixel's colour (JPEG and BMP carry no alpha).
QImage DropAlpha(const QImage& img) {
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) line[x] |= 0xFF000000u;
  }
  return out.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

const float ResampleFilterSupport[ResampleFilterCount] = {0.5f, 1.0f, 1.0f, 1.5f,
                                                          2.0f, 3.0f, 2.0f};
const TFilterProc ResampleFilterProc[ResampleFilterCount] = {
    BoxFilter, TriangleFilter, HermiteFilter, BellFilter,
    SplineFilter, Lanczos3Filter, MitchellFilter};

int RoundEven(double v) { return int(std::nearbyint(v)); }

QImage FlipBitmap(bool vertical, bool horizontal, const QImage& bitmap) {
  if (bitmap.isNull()) return QImage();
  return bitmap.mirrored(horizontal, vertical);
}

QImage Rotate90(int angle, const QImage& bitmap) {
  if (!IsQuarterTurnFormat(bitmap.format()))
    throw EBitmapError("Can Rotate90 only 24-bit bitmap");
  if (angle >= 0 && angle % 90 != 0)
    throw EBitmapError("Rotate90:  Angle not positive multiple of 90 degrees");
  const int q = (((angle / 90) % 4) + 4) % 4;
  const QImage src = bitmap.convertToFormat(QImage::Format_ARGB32);
  const int W = src.width(), H = src.height();
  QImage out(q % 2 ? QSize(H, W) : QSize(W, H), QImage::Format_ARGB32);
  for (int y = 0; y < H; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < W; ++x) {
      int dx = x, dy = y;
      switch (q) {
        case 1: dx = y; dy = W - 1 - x; break;
        case 2: dx = W - 1 - x; dy = H - 1 - y; break;
        case 3: dx = H - 1 - y; dy = x; break;
        default: break;
      }
      reinterpret_cast<QRgb*>(out.scanLine(dy))[dx] = line[x];
    }
  }
  out.setDotsPerMeterX(bitmap.dotsPerMeterX());
  out.setDotsPerMeterY(bitmap.dotsPerMeterY());
  return out.convertToFormat(bitmap.format());
}

void RotateBitmapAnyAngle(const QImage& source, QImage& dest, double angle) {
  if (source.isNull()) return;
  const QImage src = source.convertToFormat(QImage::Format_ARGB32);
  const float s = float(std::sin(angle)), c = float(std::cos(angle));
  const int W = src.width(), H = src.height();
  dest = src.copy();
  if (!(float(std::max(W, H)) * std::fabs(float(angle)) > 1.0f)) return;
  const int W2 = std::abs(RoundEven(float(H) * s)) + std::abs(RoundEven(float(W) * c));
  const int H2 = std::abs(RoundEven(float(W) * s)) + std::abs(RoundEven(float(H) * c));
  // The fill is the bottom-left colour; it is the transparent colour of the
  // turned picture, so it goes in with alpha 0.
  const QRgb fill = src.pixel(0, H - 1) & 0x00FFFFFFu;
  QImage out(W2, H2, QImage::Format_ARGB32);
  for (int y = H2 - 1; y >= 0; --y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const float Y = float(2 * y - H2 + 1);
    for (int x = W2 - 1; x >= 0; --x) {
      const float X = float(2 * x - W2 + 1);
      const int sx = (RoundEven(X * c - Y * s) + W - 1) / 2;
      const int sy = (RoundEven(X * s + Y * c) + H - 1) / 2;
      line[x] = (sx < 0 || sx >= W || sy < 0 || sy >= H)
                    ? fill
                    : reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
    }
  }
  out.setDotsPerMeterX(kDotsPerMeter96);
  out.setDotsPerMeterY(kDotsPerMeter96);
  dest = out;
}

bool RotateGraphicToFile(bool mirror, int angle, const QImage& source, PictureFormat sourceFormat,
                         const QString& fileName, int* width, int* height) {
  if (source.isNull()) return false;
  QImage bmp = source.convertToFormat(QImage::Format_ARGB32);
  if (mirror) bmp = FlipBitmap(false, true, bmp);
  angle %= 360;
  if (angle < 0) angle += 360;
  if (angle != 0) {
    if (angle % 90 != 0) {
      QImage turned;
      RotateBitmapAnyAngle(bmp, turned, double(360 - angle) * M_PI / 180.0);
      bmp = turned;
    } else {
      bmp = Rotate90(360 - angle, bmp);
    }
  }
  if (width) *width = bmp.width();
  if (height) *height = bmp.height();
  switch (sourceFormat) {
    case PictureFormat::Jpeg: return SaveJpeg(DropAlpha(bmp), fileName, 90);
    case PictureFormat::Gif: return SaveGif(bmp, fileName);
    case PictureFormat::Png: return SavePng(bmp, fileName);
    default: return SaveBmp(DropAlpha(bmp), fileName);
  }
}

bool RotateGraphicFileToFile(bool mirror, int angle, const QString& sourceFile,
                             const QString& fileName, int* width, int* height) {
  QImage img;
  PictureFormat format = PictureFormat::Unknown;
  if (!LoadPicture(sourceFile, &img, nullptr, &format)) return false;
  return RotateGraphicToFile(mirror, angle, img, format, fileName, width, height);
}

void ResampleBitmap(TFilterProc filter, const QImage& source, QImage& dest, float filterWidth) {
  const int W = source.width(), H = source.height();
  const int W2 = dest.width(), H2 = dest.height();
  // Lines of fewer than 3 pixels, and a target of one pixel (its scale would
  // be 0), are stretched instead.
  if (W < 3 || H < 3 || W2 < 2 || H2 < 2) {
    StretchGraphic(W2, H2, source, dest);
    return;
  }
  const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage work(W2, H, QImage::Format_ARGB32_Premultiplied);
  QImage out(W2, H2, QImage::Format_ARGB32_Premultiplied);
  const float xs = float(W2 - 1) / float(W - 1);
  const float ys = float(H2 - 1) / float(H - 1);

  const ContributorList columns = BuildContributors(W2, W, xs, filter, filterWidth);
  ResamplePass(
      columns, H, W,
      [&](int y, int x) { return reinterpret_cast<const QRgb*>(src.constScanLine(y))[x]; },
      [&](int y, int x, QRgb p) { reinterpret_cast<QRgb*>(work.scanLine(y))[x] = p; });

  const ContributorList rows = BuildContributors(H2, H, ys, filter, filterWidth);
  ResamplePass(
      rows, W2, H,
      [&](int x, int y) { return reinterpret_cast<const QRgb*>(work.constScanLine(y))[x]; },
      [&](int x, int y, QRgb p) { reinterpret_cast<QRgb*>(out.scanLine(y))[x] = p; });

  dest = out.convertToFormat(QImage::Format_ARGB32);
  dest.setDotsPerMeterX(kDotsPerMeter96);
  dest.setDotsPerMeterY(kDotsPerMeter96);
}

void ResampleGraphic(int width, int height, int filter, QImage& dest, const QImage& source,
                     float filterWidth) {
  if (source.isNull()) return;
  filter = std::clamp(filter, 0, ResampleFilterCount - 1);
  if (filterWidth == 0) filterWidth = ResampleFilterSupport[filter];
  const QImage copy = source.convertToFormat(QImage::Format_ARGB32);
  dest = QImage();
  if (width <= 0 || height <= 0) return;
  dest = QImage(width, height, QImage::Format_ARGB32);
  ResampleBitmap(ResampleFilterProc[filter], copy, dest, filterWidth);
}

void StretchGraphic(int width, int height, const QImage& source, QImage& dest) {
  if (source.isNull()) return;
  if (width <= 0 || height <= 0) {
    dest = QImage();
    return;
  }
  dest = source.convertToFormat(QImage::Format_ARGB32)
             .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  dest.setDotsPerMeterX(kDotsPerMeter96);
  dest.setDotsPerMeterY(kDotsPerMeter96);
}

bool ResizeImageFile(const QString& sourceFile, const QString& destFile, int width, int height) {
  const QString ext = QFileInfo(sourceFile).suffix().toLower();
  QImage img;
  if (!LoadPicture(sourceFile, &img)) return false;
  QImage out;
  if (ext != u"gif") {
    // The high-quality path: a bicubic (Mitchell) filter on premultiplied
    // alpha, encoder by extension with PNG for anything unknown.
    if (width <= 0 || height <= 0) return false;
    ResampleGraphic(width, height, 6, out, img);
    if (ext == u"bmp") return SaveBmp(DropAlpha(out), destFile);
    if (ext == u"jpg" || ext == u"jpeg") return SaveJpeg(out, destFile, 90);
    return SavePng(out, destFile);
  }
  if (width < 2 || height < 2) StretchGraphic(2, 2, img, out);
  else ResampleGraphic(width, height, 5, out, img);
  return SaveGif(out, destFile);
}

void ScaleToFit(int width, int height, int boxWidth, int boxHeight, int* outWidth,
                int* outHeight) {
  if (width == 0 || height == 0) return;
  const double sx = double(boxWidth) / width, sy = double(boxHeight) / height;
  int w, h;
  if (sx < sy) {
    w = boxWidth;
    h = std::max(1, int(std::trunc(height * sx)));
  } else {
    h = boxHeight;
    w = std::max(1, int(std::trunc(width * sy)));
  }
  if (outWidth) *outWidth = w;
  if (outHeight) *outHeight = h;
}

void StretchBitmapKeyed(QPainter& canvas, const QImage& bitmap, TColor transparentColor,
                        QRect source, QRect dest) {
  if (bitmap.isNull()) return;
  if (dest.width() < 1) dest.setWidth(bitmap.width());
  if (dest.height() < 1) dest.setHeight(bitmap.height());
  if (source.width() < 1 || source.height() < 1) source = bitmap.rect();
  QImage part = bitmap.copy(source).convertToFormat(QImage::Format_ARGB32);
  if (transparentColor != clNone) {
    const bool mono =
        bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB;
    QRgb key;
    if (mono) key = qRgb(255, 255, 255);
    else if (transparentColor == clDefault) key = bitmap.pixel(0, bitmap.height() - 1);
    else key = ColorToRgb(transparentColor);
    part = ApplyKeyColor(part, key);
  }
  canvas.save();
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  canvas.drawImage(dest, part);
  canvas.restore();
}

void DrawBitmapKeyed(QPainter& canvas, int x, int y, TColor transparentColor,
                     const QImage& bitmap) {
  StretchBitmapKeyed(canvas, bitmap, transparentColor, QRect(),
                     QRect(x, y, bitmap.width(), bitmap.height()));
}

}  // namespace tavolin
