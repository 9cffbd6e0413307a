// The GIF writer judged by what it wrote: giflib reads each file back and the
// palette, the transparent slot and every pixel are checked against the
// picture; and giflib's own compressor, given the palette and pixels read
// back, must give the same bytes (same codes, widths, table resets, blocks).

#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "platform/FileUtil.h"
#include "platform/PictureFile.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tavolin;

namespace {

// How the writer is asked to treat a key colour.
enum class Key {
  None,      // SaveGif: only pixels less than half opaque are clear
  ByColour,  // SaveGifKeyed: pixels of the key's colour are clear as well
  Declared,  // SaveGifWithKey: the key names the clear slot, its pixels stay
};

const char* keyName(Key k) {
  return k == Key::None ? "no key" : k == Key::ByColour ? "keyed by colour" : "declared key";
}

// A GIF as giflib reads it.
struct Gif {
  int width = 0, height = 0;
  int colorResolution = 0, background = 0;
  std::vector<QRgb> palette;
  int transparent = -1;
  std::vector<GifByteType> gce;  // the graphic control block as stored
  std::vector<GifPixelType> pixels;
};

struct ReadPos {
  const QByteArray* data;
  qsizetype at;
};

int readBytes(GifFileType* gif, GifByteType* buf, int len) {
  auto* pos = static_cast<ReadPos*>(gif->UserData);
  const int n = int(std::min<qsizetype>(len, pos->data->size() - pos->at));
  std::memcpy(buf, pos->data->constData() + pos->at, size_t(n));
  pos->at += n;
  return n;
}

::testing::AssertionResult decode(const QByteArray& bytes, Gif* out) {
  ReadPos pos{&bytes, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&pos, readBytes, &err);
  if (!gif) return ::testing::AssertionFailure() << "giflib cannot open it: " << GifErrorString(err);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (DGifSlurp(gif) != GIF_OK) {
    result = ::testing::AssertionFailure() << "giflib cannot read it: " << GifErrorString(gif->Error);
  } else if (gif->ImageCount != 1 || !gif->SColorMap) {
    result = ::testing::AssertionFailure() << "not one picture with a global palette";
  } else {
    const SavedImage& img = gif->SavedImages[0];
    out->width = gif->SWidth;
    out->height = gif->SHeight;
    out->colorResolution = gif->SColorResolution;
    out->background = gif->SBackGroundColor;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType c = gif->SColorMap->Colors[i];
      out->palette.push_back(qRgb(c.Red, c.Green, c.Blue));
    }
    for (int e = 0; e < img.ExtensionBlockCount; ++e)
      if (img.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE) {
        const ExtensionBlock& b = img.ExtensionBlocks[e];
        out->gce.assign(b.Bytes, b.Bytes + b.ByteCount);
      }
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) out->transparent = gcb.TransparentColor;
    if (img.ImageDesc.Left != 0 || img.ImageDesc.Top != 0 || img.ImageDesc.Width != gif->SWidth ||
        img.ImageDesc.Height != gif->SHeight || img.ImageDesc.Interlace || img.ImageDesc.ColorMap)
      result = ::testing::AssertionFailure() << "the picture does not fill the screen plainly";
    else
      out->pixels.assign(img.RasterBits, img.RasterBits + size_t(out->width) * size_t(out->height));
  }
  DGifCloseFile(gif, &err);
  return result;
}

int writeBytes(GifFileType* gif, const GifByteType* data, int len) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), len);
  return len;
}

// The same palette and pixels written through giflib's line writer.
QByteArray giflibWrites(const Gif& g) {
  QByteArray out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, writeBytes, &err);
  if (!gif) return {};
  ColorMapObject* map = GifMakeMapObject(int(g.palette.size()), nullptr);
  for (size_t i = 0; i < g.palette.size(); ++i)
    map->Colors[i] = {GifByteType(qRed(g.palette[i])), GifByteType(qGreen(g.palette[i])),
                      GifByteType(qBlue(g.palette[i]))};
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, g.width, g.height, g.colorResolution, g.background, map) != GIF_ERROR;
  if (ok && !g.gce.empty())
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(g.gce.size()), g.gce.data()) != GIF_ERROR;
  if (ok) ok = EGifPutImageDesc(gif, 0, 0, g.width, g.height, false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> row(size_t(g.width));
  for (int y = 0; ok && y < g.height; ++y) {
    std::copy_n(g.pixels.begin() + ptrdiff_t(y) * g.width, g.width, row.begin());
    ok = EGifPutLine(gif, row.data(), g.width) != GIF_ERROR;
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return ok ? out : QByteArray();
}

const QRgb kKey = qRgb(10, 200, 35);

QByteArray write(const QImage& img, Key key) {
  QByteArray bytes;
  QString why;
  bool ok = false;
  if (key == Key::None) {
    ok = EncodeGif(img, &bytes, &why);
  } else if (key == Key::Declared) {
    ok = EncodeGifWithKey(img, kKey, &bytes, &why);
  } else {
    const QString path = test::makeTempDir("gifkeyed") + "k.gif";
    ok = SaveGifKeyed(img, kKey, path, &why) && ReadWholeFile(path, &bytes);
  }
  EXPECT_TRUE(ok) << why.toStdString();
  return bytes;
}

// A pixel of an opaque colour written with another: the palette had no room.
constexpr int kMaxChannelError = 48;  // at any one pixel
constexpr double kMaxMeanError = 14;  // per channel, over the picture

int channelError(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

// What a GIF of `src` must be, whatever way the colours were chosen.
::testing::AssertionResult matchesPicture(const QImage& srcAny, Key key, const Gif& gif) {
  const QImage src = srcAny.convertToFormat(QImage::Format_ARGB32);
  if (gif.width != src.width() || gif.height != src.height())
    return ::testing::AssertionFailure() << "size " << gif.width << "x" << gif.height;
  const int entries = int(gif.palette.size());
  if (entries < 2 || entries > 256 || (entries & (entries - 1)) != 0)
    return ::testing::AssertionFailure() << "a palette of " << entries << " entries";
  const auto clear = [&](QRgb p) {
    return qAlpha(p) < 128 || (key == Key::ByColour && (p & 0xFFFFFF) == (kKey & 0xFFFFFF));
  };

  // Every clear pixel in the one clear slot, and no opaque pixel in it.
  int firstClear = -1;
  QHash<QRgb, int> count;  // opaque colour -> pixels
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      const QRgb p = src.pixel(x, y);
      if (clear(p)) {
        if (firstClear < 0) firstClear = y * src.width() + x;
      } else {
        ++count[p | 0xFF000000u];
      }
    }
  const bool wantsSlot = firstClear >= 0 || key != Key::None;
  if (!wantsSlot && gif.transparent >= 0)
    return ::testing::AssertionFailure() << "a clear slot " << gif.transparent << " in an opaque picture";
  if (wantsSlot && (gif.transparent < 0 || gif.transparent >= entries))
    return ::testing::AssertionFailure() << "clear slot " << gif.transparent;
  if (key != Key::None && (gif.palette[size_t(gif.transparent)] & 0xFFFFFF) != (kKey & 0xFFFFFF))
    return ::testing::AssertionFailure() << "the clear slot lost the key's colour";
  if (key == Key::None && firstClear >= 0) {
    const QRgb first = src.pixel(firstClear % src.width(), firstClear / src.width());
    if ((gif.palette[size_t(gif.transparent)] & 0xFFFFFF) != (first & 0xFFFFFF))
      return ::testing::AssertionFailure() << "the clear slot lost the first clear pixel's colour";
  }

  // Each opaque colour in one slot of its own; the slots used and how far
  // their colours lie from the pixels'.
  QHash<QRgb, int> slotOf;
  struct Members {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  };
  QHash<int, Members> members;
  long long errorSum = 0, opaque = 0;
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      const QRgb p = src.pixel(x, y);
      const int index = gif.pixels[size_t(y) * size_t(src.width()) + size_t(x)];
      if (clear(p)) {
        if (index != gif.transparent)
          return ::testing::AssertionFailure() << "clear pixel " << x << "," << y << " in slot " << index;
        continue;
      }
      if (index == gif.transparent)
        return ::testing::AssertionFailure() << "opaque pixel " << x << "," << y << " in the clear slot";
      const QRgb colour = p | 0xFF000000u;
      const int seen = slotOf.value(colour, -1);
      if (seen >= 0 && seen != index)
        return ::testing::AssertionFailure() << "one colour in slots " << seen << " and " << index;
      slotOf.insert(colour, index);
      const int e = channelError(colour, gif.palette[size_t(index)]);
      if (e > kMaxChannelError)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " off by " << e;
      errorSum += std::abs(qRed(colour) - qRed(gif.palette[size_t(index)])) +
                  std::abs(qGreen(colour) - qGreen(gif.palette[size_t(index)])) +
                  std::abs(qBlue(colour) - qBlue(gif.palette[size_t(index)]));
      ++opaque;
      Members& m = members[index];
      const int c[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
      for (int ch = 0; ch < 3; ++ch) {
        m.lo[ch] = std::min(m.lo[ch], c[ch]);
        m.hi[ch] = std::max(m.hi[ch], c[ch]);
      }
    }

  const int distinct = int(count.size());
  const int room = wantsSlot ? 255 : 256;
  int exact = 0;
  for (auto it = slotOf.cbegin(); it != slotOf.cend(); ++it)
    if ((gif.palette[size_t(it.value())] | 0xFF000000u) == it.key()) ++exact;
  if (distinct <= room) {
    if (exact != distinct)
      return ::testing::AssertionFailure() << exact << " of " << distinct << " colours kept though all fit";
    return ::testing::AssertionSuccess();
  }
  // Reduced: no slot wasted, each slot's colour among the colours it stands
  // for, and only as many colours changed as the lack of room forces.
  if (members.size() < 255)
    return ::testing::AssertionFailure() << distinct << " colours in only " << members.size() << " slots";
  for (auto it = members.cbegin(); it != members.cend(); ++it) {
    const QRgb c = gif.palette[size_t(it.key())];
    const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
    for (int ch = 0; ch < 3; ++ch)
      if (v[ch] < it->lo[ch] || v[ch] > it->hi[ch])
        return ::testing::AssertionFailure() << "slot " << it.key() << " lies outside its colours";
  }
  if (exact < 2 * 255 - distinct)
    return ::testing::AssertionFailure() << "only " << exact << " of " << distinct << " colours kept";
  const double mean = double(errorSum) / double(3 * std::max(1LL, opaque));
  if (mean > kMaxMeanError) return ::testing::AssertionFailure() << "mean error " << mean;
  return ::testing::AssertionSuccess();
}

// Colours i = 0 .. colours - 1 spread over the cube, each used at least once
// when the picture has room; every `holeEvery`-th pixel less than half
// opaque.
QImage picture(int w, int h, int colours, quint32 seed, int holeEvery = 0) {
  QRandomGenerator rng(seed);
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int n = y * w + x;
      const quint32 v = quint32(n < colours ? n : int(rng.bounded(colours)));
      // Spread the numbers over the cube: bits of v dealt out to the channels.
      int c[3] = {0, 0, 0};
      for (int bit = 0; bit < 24; ++bit)
        if (v & (1u << bit)) c[bit % 3] |= 0x80 >> (bit / 3);
      QRgb p = qRgb(c[0], c[1], c[2]);
      if (holeEvery && n % holeEvery == holeEvery - 1) p = qRgba(9, 9, 9, int(rng.bounded(128)));
      img.setPixel(x, y, p);
    }
  return img;
}

QImage noise(int w, int h, quint32 seed) {
  QRandomGenerator rng(seed);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xFF000000u | rng.bounded(0x1000000u));
  return img;
}

QImage gradient(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) & 255));
  // A clear square in the middle.
  for (int y = h / 3; y < h / 2; ++y)
    for (int x = w / 3; x < w / 2; ++x) img.setPixel(x, y, qRgba(0, 0, 0, 0));
  return img;
}

}  // namespace

TEST(GifWriter, WritesWhatThePictureShows) {
  QImage keyInside = picture(40, 30, 100, 11);
  for (int x = 0; x < 40; x += 3) keyInside.setPixel(x, 7, kKey);
  QImage allClear(13, 5, QImage::Format_ARGB32);
  allClear.fill(qRgba(70, 80, 90, 0));
  QImage runs(300, 40, QImage::Format_ARGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; ++x) runs.setPixel(x, y, qRgb(x < 150 ? 10 : 200, y * 5, 7));
  struct Case {
    const char* what;
    QImage img;
  };
  const Case cases[] = {
      {"one pixel", picture(1, 1, 1, 1)},
      {"one clear pixel", picture(1, 1, 1, 2, 1)},
      {"all clear", allClear},
      {"two colours", picture(333, 77, 2, 3)},
      {"the key's colour among others", keyInside},
      {"255 colours and holes", picture(64, 64, 255, 4, 40)},
      {"exactly 256 colours", picture(64, 64, 256, 5)},
      {"256 colours and holes", picture(64, 64, 256, 6, 40)},
      {"257 colours", picture(64, 64, 257, 7)},
      {"smooth ramp with a clear square", gradient(128, 128)},
      {"thousands of colours with holes", picture(200, 150, 60000, 8, 7)},
      {"noise", noise(256, 256, 9)},
      {"long runs", runs},
      // Past the 4096 codes of the table many times over.
      {"noise of 256 colours", picture(400, 300, 256, 10)},
      {"wide", picture(5000, 3, 300, 12, 11)},
      {"tall", picture(2, 3000, 40, 13)},
  };
  for (const Case& c : cases)
    for (Key key : {Key::None, Key::ByColour, Key::Declared}) {
      SCOPED_TRACE(std::string(c.what) + ", " + keyName(key));
      const QByteArray bytes = write(c.img, key);
      Gif gif;
      ASSERT_TRUE(decode(bytes, &gif));
      EXPECT_TRUE(matchesPicture(c.img, key, gif));
      EXPECT_EQ(bytes, giflibWrites(gif));
    }
}

// A broken quantiser, seen through one picture: every slot is checked, so
// one colour sent to a wrong slot fails.
TEST(GifWriter, ReducedColoursStayNearTheirPixels) {
  // 30 clusters of ten near colours, the clusters at least 45 apart: 300
  // colours need 255 slots, and no slot may take colours of two clusters.
  QImage img(60, 50, QImage::Format_RGB32);
  for (int n = 0; n < 60 * 50; ++n) {
    const int k = n % 300, centre = k % 30, offset = k / 30;
    img.setPixel(n % 60, n / 60, qRgb(20 + (centre % 5) * 50, 15 + (centre / 5) * 45, 100 + offset));
  }
  for (Key key : {Key::None, Key::Declared}) {
    SCOPED_TRACE(keyName(key));
    Gif gif;
    ASSERT_TRUE(decode(write(img, key), &gif));
    EXPECT_TRUE(matchesPicture(img, key, gif));
    int worst = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x)
        worst = std::max(worst, channelError(img.pixel(x, y), gif.palette[gif.pixels[size_t(y * 60 + x)]]));
    // A slot holding two neighbours of one cluster is off by at most their gap.
    EXPECT_LE(worst, 9);
  }
}

TEST(GifWriter, RefusesWhatAGifCannotHold) {
  QByteArray bytes;
  QString why;
  QImage widest(65535, 1, QImage::Format_RGB32);
  widest.fill(qRgb(1, 2, 3));
  ASSERT_TRUE(EncodeGif(widest, &bytes, &why)) << why.toStdString();
  Gif gif;
  ASSERT_TRUE(decode(bytes, &gif));
  EXPECT_TRUE(matchesPicture(widest, Key::None, gif));

  for (const QSize size : {QSize(65536, 1), QSize(1, 65536)}) {
    QImage big(size, QImage::Format_RGB32);
    big.fill(qRgb(1, 2, 3));
    bytes = "old";
    why.clear();
    EXPECT_FALSE(EncodeGif(big, &bytes, &why)) << size.width();
    EXPECT_FALSE(why.isEmpty());
    const QString path = test::makeTempDir("gifbig") + "big.gif";
    EXPECT_FALSE(SaveGif(big, path, &why));
    EXPECT_FALSE(QFile::exists(path));
  }
  why.clear();
  EXPECT_FALSE(EncodeGif(QImage(), &bytes, &why));
  EXPECT_FALSE(why.isEmpty());
}
