/*
 * Checks that a Flash movie's frame size is read in whole pixels and that a placeholder picture is
 * drawn for it. The helpers build movies byte by byte: rectBytes packs the frame rectangle, movie
 * wraps it in an uncompressed header, and compress turns that into the zlib form, so each size is
 * read from both kinds of header. Files that are not movies, and preview sizes too large to
 * decode, must be refused, leaving the outputs unchanged and writing no file.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "platform/PictureFile.h"
#include "publish/gwFlash.h"

#include <QFile>
#include <QImage>

#include <zlib.h>

using namespace tavolin;

namespace {

// A frame rectangle of four fields of nbits bits, most significant bit first.
QByteArray rectBytes(int nbits, const int (&f)[4]) {
  // The 5-bit width comes first, then the low nbits bits of each field; a negative value keeps its
  // two's-complement bits. With nbits 15 that is 5 + 60 = 65 bits, padded with zeros to 9 bytes.
  std::vector<int> bits;
  for (int i = 4; i >= 0; --i) bits.push_back((nbits >> i) & 1);
  for (int v : f)
    for (int i = nbits - 1; i >= 0; --i) bits.push_back((unsigned(v) >> i) & 1);
  QByteArray out((int(bits.size()) + 7) / 8, '\0');
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[int(i / 8)] = char(quint8(out[int(i / 8)]) | (0x80 >> (i % 8)));
  return out;
}

// An uncompressed movie: header, frame rectangle and a little body.
QByteArray movie(int nbits, const int (&f)[4]) {
  const QByteArray body = rectBytes(nbits, f) + QByteArray("\x00\x0c\x01\x00", 4) +
                          QByteArray(40, '\x11');
  QByteArray out = "FWS";
  out += char(6);
  // The length counts the 8-byte header (signature, version byte and 4 length bytes) plus the
  // body, and is stored little-endian. For nbits 15 the body is 9 + 4 + 40 = 53 bytes, so the
  // length is 61.
  const quint32 len = quint32(8 + body.size());
  for (int i = 0; i < 4; ++i) out += char((len >> (8 * i)) & 0xFF);
  return out + body;
}

// Only the bytes after the 8-byte header are deflated. The version and the length, which still
// gives the uncompressed size, are copied unchanged behind the CWS signature.
QByteArray compress(const QByteArray& fws) {
  const QByteArray body = fws.mid(8);
  uLongf size = compressBound(uLong(body.size()));
  QByteArray z(int(size), '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size,
            reinterpret_cast<const Bytef*>(body.constData()), uLong(body.size()), 9);
  z.truncate(int(size));
  return "CWS" + fws.mid(3, 5) + z;
}

// Returns the path, so a call can be passed straight to the function under test.
QString write(const QString& path, const QByteArray& data) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(data);
  return path;
}

}  // namespace

TEST(FlashSize, HeadersGiveFrameSize) {
  struct Case {
    const char* name;
    int nbits;
    int f[4];
    int w, h;
  };
  // Sizes are in twentieths of a pixel: 11000 gives 550, and 11010 (550.5) also gives 550. An
  // origin away from zero is subtracted, so (2200 - 200) / 20 = 100. The 31-bit fields carry
  // 100000, which 15 bits could not.
  const Case cases[] = {
      {"550x400", 15, {0, 11000, 0, 8000}, 550, 400},
      {"half pixel", 15, {0, 11010, 0, 8000}, 550, 400},
      {"offset origin", 16, {200, 2200, 400, 1400}, 100, 50},
      {"wide fields", 31, {0, 20 * 5000, 0, 20 * 3000}, 5000, 3000},
      {"negative origin", 16, {-2000, 2000, -1000, 1000}, 200, 100},
  };
  const QString dir = test::makeTempDir("swf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray fws = movie(c.nbits, c.f);
    // The failure message prints the signature, so it shows which kind of header failed.
    for (const QByteArray& data : {fws, compress(fws)}) {
      int w = -1, h = -1;
      ASSERT_TRUE(GetSwfSize(write(dir + "m.swf", data), &w, &h)) << data.left(3).constData();
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
  }
}

TEST(FlashSize, NotAMovieIsRejected) {
  const QString dir = test::makeTempDir("swfbad");
  const int f[4] = {0, 11000, 0, 8000};
  // Twelve bytes keep the header and the first four bytes of the zlib stream, and overwriting the
  // third of those bytes breaks the stream itself.
  QByteArray broken = compress(movie(15, f));
  broken.truncate(12);
  broken[10] = 'x';
  const QByteArray cases[] = {"This is a text file", QByteArray(), QByteArray("FWS"),
                              "CWS\x06\x10\x00\x00\x00garbage-not-zlib", broken};
  for (const QByteArray& data : cases) {
    // 7 is a sentinel: a rejected file must leave the outputs as they were.
    int w = 7, h = 7;
    EXPECT_FALSE(GetSwfSize(write(dir + "bad.swf", data), &w, &h)) << data.constData();
    EXPECT_EQ(w, 7);
  }
  int w = 0, h = 0;
  EXPECT_FALSE(GetSwfSize(dir + "missing.swf", &w, &h));
  // Xmin above Xmax: no area.
  const int back[4] = {11000, 0, 8000, 0};
  EXPECT_FALSE(GetSwfSize(write(dir + "rev.swf", movie(15, back)), &w, &h));
}

TEST(FlashPreview, PlaceholderHasTheMovieSize) {
  const QString dir = test::makeTempDir("swfprev");
  // The picture is drawn from the given width and height; this test writes no movie at this path.
  ASSERT_TRUE(SaveFlashPreview(dir + "m.swf", dir + "p.gif", 120, 80));
  QImage img;
  ASSERT_TRUE(LoadPicture(dir + "p.gif", &img));
  EXPECT_EQ(img.size(), QSize(120, 80));
  EXPECT_EQ(PictureFormatOfFile(dir + "p.gif"), PictureFormat::Gif);
  EXPECT_EQ(img.pixel(5, 5), qRgb(0x33, 0x33, 0x33));
  EXPECT_EQ(img.pixel(0, 0), qRgb(0x99, 0x99, 0x99));
  EXPECT_EQ(img.pixel(60, 40), qRgb(0xDD, 0xDD, 0xDD));  // the play mark
  // A zero width is refused before any file is created.
  EXPECT_FALSE(SaveFlashPreview(dir + "m.swf", dir + "q.gif", 0, 80));
  EXPECT_FALSE(QFile::exists(dir + "q.gif"));
}

// A movie of a few bytes may name any frame size: its stand-in is drawn only
// within the decoding limit, and a refused one leaves no file behind.
TEST(FlashPreview, FramePastTheLimitIsRefused) {
  const QString dir = test::makeTempDir("swfhuge");
  struct Case {
    const char* name;
    int w, h;
  };
  // 8200 x 8200 would still allocate; the others would not even do that.
  const Case cases[] = {{"just past", 8200, 8200}, {"wide", 100000, 2}, {"huge", 100000, 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int f[4] = {0, 20 * c.w, 0, 20 * c.h};
    const QString file = write(dir + "m.swf", movie(31, f));
    int w = 0, h = 0;
    // The header reader accepts these sizes; only the picture is refused.
    ASSERT_TRUE(GetSwfSize(file, &w, &h));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_FALSE(SaveFlashPreview(file, dir + "p.gif", w, h));
    EXPECT_FALSE(QFile::exists(dir + "p.gif"));
  }
  // A long thin one within the limit is still drawn.
  ASSERT_TRUE(SaveFlashPreview(dir + "m.swf", dir + "p.gif", 16384, 2));
  QImage img;
  ASSERT_TRUE(LoadPicture(dir + "p.gif", &img));
  EXPECT_EQ(img.size(), QSize(16384, 2));
}
