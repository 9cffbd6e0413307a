// The GIF writer against the hashed form it replaced, which compresses
// through giflib's own line writer (kept here as the reference): the same
// pictures give the same bytes, exact palettes, quantised palettes, keys,
// transparency and the table resets of long pictures alike.

#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "platform/FileUtil.h"
#include "platform/PictureFile.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>

#include <gif_lib.h>

#include <algorithm>
#include <vector>

using namespace tavolin;

namespace {


struct RefColorCount {
  QRgb rgb;
  int count;
};

// Median cut over the distinct colours; returns the palette and, per input
// colour, the index of its box.
std::vector<QRgb> refMedianCut(std::vector<RefColorCount>& colors, int maxColors,
                            QHash<QRgb, int>* indexOf) {
  struct Box {
    int begin, end;  // range in `colors`
  };
  std::vector<Box> boxes{{0, int(colors.size())}};
  auto channel = [](QRgb c, int ch) {
    return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c);
  };
  auto spread = [&](const Box& b, int* widest) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = b.begin; i < b.end; ++i)
      for (int ch = 0; ch < 3; ++ch) {
        const int v = channel(colors[i].rgb, ch);
        lo[ch] = std::min(lo[ch], v);
        hi[ch] = std::max(hi[ch], v);
      }
    int best = 0;
    for (int ch = 1; ch < 3; ++ch)
      if (hi[ch] - lo[ch] > hi[best] - lo[best]) best = ch;
    *widest = best;
    return hi[best] - lo[best];
  };
  while (int(boxes.size()) < maxColors) {
    // Split the box with the widest range, weighted by its pixel count.
    int pick = -1, pickCh = 0;
    long long pickScore = 0;
    for (int b = 0; b < int(boxes.size()); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      int ch = 0;
      const int range = spread(boxes[b], &ch);
      long long pixels = 0;
      for (int i = boxes[b].begin; i < boxes[b].end; ++i) pixels += colors[i].count;
      const long long score = (long long)(range + 1) * (range + 1) * pixels;
      if (range > 0 && score > pickScore) {
        pickScore = score;
        pick = b;
        pickCh = ch;
      }
    }
    if (pick < 0) break;
    Box box = boxes[pick];
    std::sort(colors.begin() + box.begin, colors.begin() + box.end,
              [&](const RefColorCount& a, const RefColorCount& b) {
                return channel(a.rgb, pickCh) < channel(b.rgb, pickCh);
              });
    long long total = 0;
    for (int i = box.begin; i < box.end; ++i) total += colors[i].count;
    long long acc = 0;
    int cut = box.begin + 1;
    for (int i = box.begin; i < box.end - 1; ++i) {
      acc += colors[i].count;
      cut = i + 1;
      if (acc * 2 >= total) break;
    }
    boxes[pick] = {box.begin, cut};
    boxes.push_back({cut, box.end});
  }
  std::vector<QRgb> palette;
  for (const Box& b : boxes) {
    long long r = 0, g = 0, bl = 0, n = 0;
    for (int i = b.begin; i < b.end; ++i) {
      r += (long long)qRed(colors[i].rgb) * colors[i].count;
      g += (long long)qGreen(colors[i].rgb) * colors[i].count;
      bl += (long long)qBlue(colors[i].rgb) * colors[i].count;
      n += colors[i].count;
    }
    const int idx = int(palette.size());
    palette.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((bl + n / 2) / n)));
    for (int i = b.begin; i < b.end; ++i) indexOf->insert(colors[i].rgb, idx);
  }
  return palette;
}

int refGifWrite(GifFileType* gif, const GifByteType* data, int len) {
  auto* dev = static_cast<QIODevice*>(gif->UserData);
  return int(dev->write(reinterpret_cast<const char*>(data), len));
}

bool refWriteGif(const QImage& src, QIODevice* dev, QString* why, const QRgb* forcedKey = nullptr,
              bool keyByColour = true) {
  const QImage img = src.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  if (w > 65535 || h > 65535) {
    *why = QStringLiteral("Picture too large for GIF");
    return false;
  }
  bool hasTransparent = forcedKey != nullptr;
  QRgb transparentRgb = forcedKey ? (*forcedKey & 0xFFFFFF) : 0;
  auto isTransparent = [&](QRgb p) {
    return qAlpha(p) < 128 || (forcedKey && keyByColour && (p & 0xFFFFFF) == transparentRgb);
  };
  QHash<QRgb, int> counts;
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (isTransparent(line[x])) {
        if (!hasTransparent) transparentRgb = line[x] & 0xFFFFFF;
        hasTransparent = true;
      } else {
        ++counts[line[x] | 0xFF000000u];
      }
    }
  }
  std::vector<QRgb> palette;
  QHash<QRgb, int> indexOf;
  const int freeSlots = hasTransparent ? 255 : 256;
  if (counts.size() <= qsizetype(freeSlots)) {
    std::vector<QRgb> keys(counts.keyBegin(), counts.keyEnd());
    std::sort(keys.begin(), keys.end());  // stable output for equal pictures
    for (QRgb c : keys) {
      indexOf.insert(c, int(palette.size()));
      palette.push_back(c);
    }
  } else {
    std::vector<RefColorCount> colors;
    colors.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) colors.push_back({it.key(), it.value()});
    std::sort(colors.begin(), colors.end(),
              [](const RefColorCount& a, const RefColorCount& b) { return a.rgb < b.rgb; });
    palette = refMedianCut(colors, 255, &indexOf);
  }
  int transparentIndex = -1;
  if (hasTransparent) {
    transparentIndex = int(palette.size());
    palette.push_back(transparentRgb | 0xFF000000u);
  }
  int bits = 1;
  while ((1 << bits) < int(palette.size())) ++bits;
  const int mapSize = 1 << bits;

  ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
  if (!map) {
    *why = QStringLiteral("Out of memory");
    return false;
  }
  for (int i = 0; i < mapSize; ++i) {
    const QRgb c = i < int(palette.size()) ? palette[i] : 0;
    map->Colors[i].Red = GifByteType(qRed(c));
    map->Colors[i].Green = GifByteType(qGreen(c));
    map->Colors[i].Blue = GifByteType(qBlue(c));
  }
  int err = 0;
  GifFileType* gif = EGifOpen(dev, refGifWrite, &err);
  if (!gif) {
    GifFreeMapObject(map);
    *why = QString::fromUtf8(GifErrorString(err));
    return false;
  }
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) != GIF_ERROR;
  if (ok && transparentIndex >= 0) {
    const GifByteType gce[4] = {0x01, 0, 0, GifByteType(transparentIndex)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
  }
  if (ok) ok = EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  for (int y = 0; ok && y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x)
      row[size_t(x)] = GifPixelType(isTransparent(line[x]) ? transparentIndex
                                                          : indexOf.value(line[x] | 0xFF000000u));
    ok = EGifPutLine(gif, row.data(), w) != GIF_ERROR;
  }
  if (!ok) *why = QString::fromUtf8(GifErrorString(gif->Error));
  int closeErr = 0;
  if (EGifCloseFile(gif, &closeErr) == GIF_ERROR && ok) {
    ok = false;
    *why = QString::fromUtf8(GifErrorString(closeErr));
  }
  GifFreeMapObject(map);
  return ok;
}



QByteArray reference(const QImage& img, const QRgb* key = nullptr, bool keyByColour = true) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  QString why;
  EXPECT_TRUE(refWriteGif(img, &buf, &why, key, keyByColour)) << why.toStdString();
  return buf.data();
}

QByteArray written(const QString& path) {
  QByteArray b;
  EXPECT_TRUE(ReadWholeFile(path, &b));
  return b;
}

// Gradients, noise and holes: from a handful of colours to tens of thousands.
QImage picture(int w, int h, int colours, quint32 seed, bool holes) {
  QRandomGenerator rng(seed);
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = int(rng.bounded(colours));
      QRgb p = qRgb((v * 37) & 0xFF, (v * 11 + x) & 0xFF, (v + y * 3) & 0xFF);
      if (colours <= 4) p = qRgb(v * 60, 255 - v * 60, 128);
      if (holes && (x + y) % 7 == 0) p = qRgba(9, 9, 9, int(rng.bounded(128)));
      img.setPixel(x, y, p);
    }
  return img;
}

}  // namespace

TEST(GifWriter, GivesTheBytesOfTheHashedWriter) {
  const QString dir = test::makeTempDir("gifref");
  struct Case {
    const char* what;
    QImage img;
  };
  QImage runs(300, 40, QImage::Format_ARGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; ++x) runs.setPixel(x, y, qRgb(x < 150 ? 10 : 200, y * 5, 7));
  const Case cases[] = {
      {"four colours", picture(50, 40, 4, 1, false)},
      {"255 colours and holes", picture(64, 64, 255, 2, true)},
      {"256 colours", picture(64, 64, 256, 3, false)},
      {"quantised", picture(120, 90, 5000, 4, false)},
      {"quantised with holes", picture(200, 150, 60000, 5, true)},
      {"long runs", runs},
      {"one pixel", picture(1, 1, 1, 6, false)},
      // Noise fills the code table many times over: every reset must fall
      // where giflib's own compressor puts it.
      {"noise past the code table", picture(400, 300, 256, 7, false)},
      {"two colours", picture(333, 77, 2, 8, false)},
      {"one colour and holes", picture(97, 45, 1, 9, true)},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = dir + QString::number(++n) + ".gif";
    ASSERT_TRUE(SaveGif(c.img, path)) << c.what;
    EXPECT_EQ(written(path), reference(c.img)) << c.what;
    const QRgb key = qRgb(10, 200, 35);
    ASSERT_TRUE(SaveGifKeyed(c.img, key, path)) << c.what;
    EXPECT_EQ(written(path), reference(c.img, &key)) << c.what;
    ASSERT_TRUE(SaveGifWithKey(c.img, key, path)) << c.what;
    EXPECT_EQ(written(path), reference(c.img, &key, false)) << c.what;
  }
}
