#include "publish/gwFlash.h"

#include "model/SiteReferences.h"
#include "platform/FileUtil.h"
#include "publish/PublishUtil.h"

#include "platform/PictureFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <zlib.h>

#include <algorithm>

namespace tavolin {

namespace {

// The frame rectangle needs at most 17 bytes (5 + 4 x 31 bits).
constexpr int kRectBytes = 17;

// Inflates just the start of a compressed movie body.
QByteArray InflateHead(const QByteArray& body, int wanted) {
  QByteArray out(wanted, '\0');
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return QByteArray();
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
  zs.avail_in = uInt(body.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(wanted);
  int rc = Z_OK;
  while (zs.avail_out > 0 && rc == Z_OK) rc = inflate(&zs, Z_SYNC_FLUSH);
  const int got = wanted - int(zs.avail_out);
  inflateEnd(&zs);
  if (rc != Z_OK && rc != Z_STREAM_END) return QByteArray();
  out.truncate(got);
  return out;
}

// Signed field of nbits bits starting at bit `pos`, most significant bit first.
int ReadBits(const QByteArray& rect, int pos, int nbits) {
  quint32 v = 0;
  for (int i = 0; i < nbits; ++i) {
    const int bit = pos + i, byte = bit / 8;
    const quint32 b = byte < rect.size() ? quint8(rect[byte]) : 0;
    v = (v << 1) | ((b >> (7 - bit % 8)) & 1);
  }
  // Sign-extend: frame coordinates may be negative.
  if (nbits > 0 && nbits < 32 && (v >> (nbits - 1)) & 1) v |= ~quint32(0) << nbits;
  return int(v);
}

}  // namespace

bool GetSwfSizeFromData(const QByteArray& data, int* width, int* height) {
  if (data.size() < 9) return false;
  const QByteArray sig = data.left(3);
  QByteArray rect;
  if (sig == "FWS") rect = data.mid(8, kRectBytes);
  else if (sig == "CWS") rect = InflateHead(data.mid(8), kRectBytes);
  else return false;
  if (rect.isEmpty()) return false;
  const int nbits = quint8(rect[0]) >> 3;
  if (nbits == 0 || (5 + 4 * nbits + 7) / 8 > rect.size()) return false;
  int f[4];
  for (int k = 0; k < 4; ++k) f[k] = ReadBits(rect, 5 + k * nbits, nbits) / 20;  // twips
  const int w = f[1] - f[0], h = f[3] - f[2];
  if (w <= 0 || h <= 0) return false;
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

bool GetSwfSize(const QString& fileName, int* width, int* height) {
  QByteArray data;
  const QString path = NormalizeLocalPath(fileName);
  if (path.isEmpty() || !ReadSiteFile(path, &data)) return false;
  return GetSwfSizeFromData(data, width, height);
}

bool SaveFlashPreview(const QString& movieFile, const QString& pictureFile, int width,
                      int height) {
  // The size comes from the movie's header or the page: a few bytes may ask
  // for any size, so the stand-in keeps to the pictures the program decodes.
  if (width <= 0 || height <= 0 || !PictureSizeDecodable(width, height)) return false;
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(QColor(0x33, 0x33, 0x33));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0x99, 0x99, 0x99));
  p.drawRect(0, 0, width - 1, height - 1);
  // A play mark in the middle, sized to the smaller side.
  const double s = std::min(width, height) / 3.0;
  if (s >= 4) {
    const QPointF c(width / 2.0, height / 2.0);
    const QPolygonF play({c + QPointF(-s / 2, -s / 2), c + QPointF(s / 2, 0),
                          c + QPointF(-s / 2, s / 2)});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDD, 0xDD, 0xDD));
    p.drawPolygon(play);
  }
  // The movie's name under the mark when there is room.
  if (height >= 40 && width >= 40) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(QColor(0xDD, 0xDD, 0xDD));
    p.drawText(QRect(2, height - 16, width - 4, 14), Qt::AlignCenter,
               QFileInfo(movieFile).fileName());
  }
  p.end();
  return SaveGif(img, pictureFile);
}

}  // namespace tavolin
