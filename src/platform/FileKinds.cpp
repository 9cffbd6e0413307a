#include "platform/FileKinds.h"

#include <QFile>

#include "platform/PictureFile.h"
#include "platform/metafile/Metafile.h"

namespace tavolin {

namespace {

quint32 le32(const QByteArray& b, int at) {
  return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
         quint32(quint8(b[at + 3])) << 24;
}

bool at(const QByteArray& b, int pos, const char* what) {
  const int n = int(qstrlen(what));
  return b.size() >= pos + n && b.mid(pos, n) == QByteArray(what, n);
}

bool riff(const QByteArray& b, const char* form) { return at(b, 0, "RIFF") && at(b, 8, form); }

bool isPicture(const QByteArray& b) {
  switch (PictureFormatFromData(b)) {
    case PictureFormat::Gif:
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
      return true;
    case PictureFormat::Bmp: {
      // Two letters alone start too many text files: the header that follows
      // must have a size a bitmap header has.
      if (b.size() < 18) return false;
      const quint32 header = le32(b, 14);
      return header == 12 || header == 16 || header == 40 || header == 52 || header == 56 || header == 64 ||
             header == 108 || header == 124;
    }
    case PictureFormat::Ico:
      return b.size() >= 22 && (quint8(b[4]) | quint8(b[5]) << 8) > 0;
    default:
      return false;
  }
}

// An MPEG audio frame header: sync bits, a version, a layer, a bit rate and
// a sampling rate that exist.
bool isMpegAudio(const QByteArray& b) {
  if (at(b, 0, "ID3")) return true;
  if (b.size() < 4) return false;
  const quint8 b1 = quint8(b[1]), b2 = quint8(b[2]);
  if (quint8(b[0]) != 0xFF || (b1 & 0xE0) != 0xE0) return false;
  if (((b1 >> 3) & 3) == 1 || ((b1 >> 1) & 3) == 0) return false;
  return (b2 >> 4) != 15 && ((b2 >> 2) & 3) != 3;
}

// The text after a byte-order mark and blanks.
QByteArray textStart(const QByteArray& b) {
  int i = b.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  return b.mid(i);
}

// A RealMedia play list: a small text whose every line is a stream address.
bool isRamList(const QByteArray& b, bool whole) {
  if (!whole || b.isEmpty()) return false;
  int addresses = 0;
  for (const QByteArray& raw : b.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty()) continue;
    for (char c : line)
      if (quint8(c) < 0x20 && c != '\t') return false;
    const QByteArray lower = line.toLower();
    if (!lower.startsWith("rtsp://") && !lower.startsWith("pnm://") && !lower.startsWith("http://") &&
        !lower.startsWith("https://"))
      return false;
    ++addresses;
  }
  return addresses > 0;
}

bool isRealMedia(const QByteArray& b, bool whole) {
  return at(b, 0, ".RMF") || at(b, 0, ".ra\xFD") || isRamList(b, whole);
}

bool isSound(const QByteArray& b, bool whole) {
  return riff(b, "WAVE") || riff(b, "RMID") || at(b, 0, "MThd") || at(b, 0, ".snd") ||
         (at(b, 0, "FORM") && (at(b, 8, "AIFF") || at(b, 8, "AIFC"))) || isRealMedia(b, whole) || isMpegAudio(b);
}

bool isWindowsMedia(const QByteArray& b) {
  static const char kAsf[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
  if (riff(b, "AVI ") || b.startsWith(QByteArray(kAsf, 16))) return true;
  return textStart(b).left(4).toLower() == "<asx";
}

// An ISO or QuickTime movie starts with an atom: a size, then its type.
bool isMovieAtom(const QByteArray& b) {
  if (b.size() < 8) return false;
  const quint32 size = quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 | quint32(quint8(b[2])) << 8 |
                       quint32(quint8(b[3]));
  if (size != 0 && size != 1 && size < 8) return false;
  for (const char* type : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"})
    if (at(b, 4, type)) return true;
  return false;
}

}  // namespace

bool HeadIsKind(const QByteArray& head, bool whole, FileKind kind) {
  switch (kind) {
    case FileKind::Any: return true;
    case FileKind::Picture: return isPicture(head);
    case FileKind::Sound: return isSound(head, whole);
    case FileKind::WindowsMedia: return isWindowsMedia(head);
    case FileKind::RealMedia: return isRealMedia(head, whole);
    case FileKind::QuickTime: return isMovieAtom(head);
    case FileKind::Media:
      return isSound(head, whole) || isWindowsMedia(head) || isMovieAtom(head);
    case FileKind::FlashMovie:
      return head.size() >= 8 && (at(head, 0, "FWS") || at(head, 0, "CWS") || at(head, 0, "ZWS"));
    case FileKind::FlashVideo: return at(head, 0, "FLV\x01") || (isMovieAtom(head) && at(head, 4, "ftyp"));
  }
  return false;
}

bool FileIsKind(const QString& path, FileKind kind) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  if (kind == FileKind::Any) return true;
  const QByteArray head = f.read(kKindHeadBytes);
  const bool whole = f.atEnd();
  f.close();
  if (HeadIsKind(head, whole, kind)) return true;
  return kind == FileKind::Picture && IsMetafileFile(path);
}

QString FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::Any: return QStringLiteral("a file");
    case FileKind::Picture: return QStringLiteral("a picture");
    case FileKind::Sound: return QStringLiteral("a sound");
    case FileKind::WindowsMedia: return QStringLiteral("a Windows Media file");
    case FileKind::RealMedia: return QStringLiteral("a RealMedia file");
    case FileKind::QuickTime: return QStringLiteral("a QuickTime movie");
    case FileKind::Media: return QStringLiteral("a sound or a video");
    case FileKind::FlashMovie: return QStringLiteral("a Flash movie");
    case FileKind::FlashVideo: return QStringLiteral("a Flash video");
  }
  return QString();
}

}  // namespace tavolin
