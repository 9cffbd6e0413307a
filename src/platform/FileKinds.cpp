#include "platform/FileKinds.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include "platform/PictureFile.h"
#include "platform/metafile/Metafile.h"

namespace tavolin {

namespace {

quint32 byteAt(const QByteArray& b, qsizetype at) { return quint8(b[at]); }

quint32 le16(const QByteArray& b, qsizetype at) { return byteAt(b, at) | byteAt(b, at + 1) << 8; }
quint32 le32(const QByteArray& b, qsizetype at) { return le16(b, at) | le16(b, at + 2) << 16; }
quint32 be16(const QByteArray& b, qsizetype at) { return byteAt(b, at) << 8 | byteAt(b, at + 1); }
quint32 be32(const QByteArray& b, qsizetype at) { return be16(b, at) << 16 | be16(b, at + 2); }

bool at(const QByteArray& b, qsizetype pos, const char* what) {
  const qsizetype n = qsizetype(qstrlen(what));
  return pos >= 0 && b.size() >= pos + n && std::memcmp(b.constData() + pos, what, size_t(n)) == 0;
}

bool riff(const QByteArray& b, const char* form) { return at(b, 0, "RIFF") && at(b, 8, form); }

// A chunk's or an atom's name: four letters, digits, blanks or signs.
bool chunkName(const QByteArray& b, qsizetype pos) {
  if (pos < 0 || pos + 4 > b.size()) return false;
  for (qsizetype i = pos; i < pos + 4; ++i)
    if (b[i] < 0x20 || b[i] > 0x7E) return false;
  return true;
}

// Valid UTF-8 from `from` on, a sequence cut by the end of the head
// excepted; *controls when it holds a control character a text never has.
bool utf8(const QByteArray& b, qsizetype from, bool* controls) {
  *controls = false;
  for (qsizetype i = from; i < b.size();) {
    const quint8 c = quint8(b[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1B) || c == 0x7F)
        *controls = true;
      ++i;
      continue;
    }
    int more = 0;
    quint32 code = 0;
    if (c >= 0xC2 && c <= 0xDF) more = 1, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, code = c & 0x07;
    else return false;
    qsizetype k = 1;
    for (; k <= more && i + k < b.size(); ++k) {
      const quint8 t = quint8(b[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      code = code << 6 | (t & 0x3F);
    }
    if (k <= more) return true;  // cut by the end of what was read
    if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += more + 1;
  }
  return true;
}

// UTF-16 after its byte-order mark, with no control character a text never has.
bool utf16(const QByteArray& b, bool little) {
  const qsizetype end = b.size() & ~qsizetype(1);
  for (qsizetype i = 2; i < end; i += 2) {
    const quint32 u = little ? le16(b, i) : be16(b, i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 2 >= end) return true;
      const quint32 low = little ? le16(b, i + 2) : be16(b, i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      i += 2;
      continue;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if ((u < 0x20 && u != '\t' && u != '\n' && u != '\v' && u != '\f' && u != '\r' && u != 0x1B) || u == 0x7F)
      return false;
  }
  return true;
}

// An MPEG audio frame header at pos: the frame's length in bytes, and in
// *shape what every frame of one stream shares (version, layer, sampling
// rate); 0 for none. MPEG 2.5 has Layer III only; a free bit rate gives no
// length.
int mpegFrame(const QByteArray& b, qsizetype pos, quint32* shape) {
  if (pos < 0 || pos + 4 > b.size()) return 0;
  const quint32 h1 = byteAt(b, pos + 1), h2 = byteAt(b, pos + 2), h3 = byteAt(b, pos + 3);
  if (byteAt(b, pos) != 0xFF || (h1 & 0xE0) != 0xE0) return 0;
  const int version = (h1 >> 3) & 3, layer = (h1 >> 1) & 3;  // version 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
  if (version == 1 || layer == 0 || (version == 0 && layer != 1)) return 0;
  const int rate = int(h2 >> 4), sampling = int((h2 >> 2) & 3), padding = int((h2 >> 1) & 1);
  if (rate == 0 || rate == 15 || sampling == 3 || (h3 & 3) == 2) return 0;
  static const int kMpeg1[3][14] = {
      {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // Layer III
      {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // Layer II
      {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}  // Layer I
  };
  static const int kMpeg2[3][14] = {{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}};
  static const int kSampling[3] = {44100, 48000, 32000};
  const bool one = version == 3;
  const int bitRate = (one ? kMpeg1 : kMpeg2)[layer - 1][rate - 1] * 1000;
  const int samples = kSampling[sampling] >> (one ? 0 : version == 2 ? 1 : 2);
  *shape = (h1 & 0x1E) << 8 | quint32(sampling);
  if (layer == 3) return (12 * bitRate / samples + padding) * 4;
  return (layer == 1 && !one ? 72 : 144) * bitRate / samples + padding;
}

// Frame headers in a row from pos, each where the one before says it ends,
// all of one stream: an MPEG audio stream.
bool mpegStream(const QByteArray& b, qsizetype pos) {
  constexpr int kFrames = 3;
  quint32 first = 0;
  for (int n = 0; n < kFrames; ++n) {
    quint32 shape = 0;
    const int length = mpegFrame(b, pos, &shape);
    if (length == 0 || (n > 0 && shape != first)) return false;
    first = shape;
    pos += length;
  }
  return true;
}

// An ID3v2 tag as an MP3 file starts with one: its version, flags and size
// as the tag's rules have them, and a frame of the tag after its header (or
// MPEG audio right after the tag).
bool id3Tagged(const QByteArray& b) {
  if (!at(b, 0, "ID3") || b.size() < 10) return false;
  const quint32 major = byteAt(b, 3), flags = byteAt(b, 5);
  if (major < 2 || major > 4 || byteAt(b, 4) == 0xFF) return false;
  const quint32 allowed = major == 2 ? 0x80 : major == 3 ? 0xE0 : 0xF0;
  if (flags & ~allowed) return false;
  for (int i = 6; i < 10; ++i)
    if (byteAt(b, i) & 0x80) return false;
  const qint64 size = qint64(byteAt(b, 6)) << 21 | byteAt(b, 7) << 14 | byteAt(b, 8) << 7 | byteAt(b, 9);
  if (size == 0) return false;
  const qint64 end = 10 + size;
  qint64 pos = 10;
  if (major > 2 && (flags & 0x40)) {
    // An extended header first.
    if (b.size() < 14) return false;
    if (major == 3) {
      const quint32 extended = be32(b, 10);
      if (extended != 6 && extended != 10) return false;
      pos += 4 + extended;
    } else {
      for (int i = 10; i < 14; ++i)
        if (byteAt(b, i) & 0x80) return false;
      const qint64 extended = qint64(byteAt(b, 10)) << 21 | byteAt(b, 11) << 14 | byteAt(b, 12) << 7 | byteAt(b, 13);
      if (extended < 6) return false;
      pos += extended;
    }
  }
  // The first frame: its name, then a size that fits the tag.
  const int nameLength = major == 2 ? 3 : 4, headerLength = major == 2 ? 6 : 10;
  if (pos + headerLength <= b.size() && pos + headerLength <= end) {
    bool named = byteAt(b, pos) >= 'A' && byteAt(b, pos) <= 'Z';
    for (int i = 1; i < nameLength; ++i) {
      const quint32 c = byteAt(b, pos + i);
      named = named && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    }
    qint64 frame = 0;
    if (major == 2) {
      frame = qint64(byteAt(b, pos + 3)) << 16 | be16(b, pos + 4);
    } else if (major == 3) {
      frame = be32(b, pos + 4);
    } else {
      for (int i = 4; i < 8; ++i) named = named && !(byteAt(b, pos + i) & 0x80);
      frame = qint64(byteAt(b, pos + 4)) << 21 | byteAt(b, pos + 5) << 14 | byteAt(b, pos + 6) << 7 | byteAt(b, pos + 7);
    }
    if (named && frame > 0 && pos + headerLength + frame <= end) return true;
  }
  // A tag of padding only: the sound follows it.
  return mpegStream(b, qsizetype(std::min<qint64>(end + ((flags & 0x10) ? 10 : 0), b.size())));
}

bool isMpegAudio(const QByteArray& b) { return id3Tagged(b) || mpegStream(b, 0); }

// A WAVE file: its chunks from the start, up to the format chunk, which
// names a format, channels and a sampling rate.
bool isWave(const QByteArray& b) {
  if (!riff(b, "WAVE")) return false;
  qint64 pos = 12;
  for (int n = 0; n < 64 && chunkName(b, pos) && pos + 8 <= b.size(); ++n) {
    const qint64 size = le32(b, pos + 4);
    if (at(b, pos, "fmt ")) {
      return size >= 14 && pos + 8 + 14 <= b.size() && le16(b, pos + 8) != 0 && le16(b, pos + 10) != 0 &&
             le32(b, pos + 12) != 0;
    }
    pos += 8 + size + (size & 1);
  }
  return false;
}

// A MIDI file's header: its length 6, a format, at least one track and a
// time division.
bool isMidiHeader(const QByteArray& b, qsizetype pos) {
  return at(b, pos, "MThd") && b.size() >= pos + 14 && be32(b, pos + 4) == 6 && be16(b, pos + 8) <= 2 &&
         be16(b, pos + 10) >= 1 && be16(b, pos + 12) != 0;
}

// A MIDI file in RIFF: a data chunk that holds one.
bool isRmid(const QByteArray& b) { return riff(b, "RMID") && at(b, 12, "data") && isMidiHeader(b, 20); }

// Sun and NeXT audio: where the sound starts, its encoding, rate and channels.
bool isAu(const QByteArray& b) {
  if (!at(b, 0, ".snd") || b.size() < 24) return false;
  const quint32 offset = be32(b, 4), encoding = be32(b, 12), channels = be32(b, 20);
  return offset >= 24 && offset <= 1024 * 1024 && encoding >= 1 && encoding <= 27 && be32(b, 16) != 0 &&
         channels >= 1 && channels <= 64;
}

// AIFF and AIFF-C: chunks up to the common chunk, which names the channels.
bool isAiff(const QByteArray& b) {
  if (!at(b, 0, "FORM") || !(at(b, 8, "AIFF") || at(b, 8, "AIFC"))) return false;
  qint64 pos = 12;
  for (int n = 0; n < 64 && chunkName(b, pos) && pos + 8 <= b.size(); ++n) {
    const qint64 size = be32(b, pos + 4);
    if (at(b, pos, "COMM")) return size >= 18 && pos + 10 <= b.size() && be16(b, pos + 8) != 0;
    pos += 8 + size + (size & 1);
  }
  return false;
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

// RealMedia's header object and RealAudio's own header, with their versions.
bool isRealFile(const QByteArray& b) {
  if (at(b, 0, ".RMF")) return b.size() >= 10 && be32(b, 4) >= 10 && be32(b, 4) <= 1024 && be16(b, 8) <= 1;
  return at(b, 0, ".ra\xFD") && b.size() >= 6 && be16(b, 4) >= 3 && be16(b, 4) <= 5;
}

bool isSound(const QByteArray& b, bool whole) {
  return isWave(b) || isRmid(b) || isMidiHeader(b, 0) || isAu(b) || isAiff(b) || isRealFile(b) ||
         isRamList(b, whole) || isMpegAudio(b);
}

// The text after a byte-order mark and blanks.
QByteArray textStart(const QByteArray& b) {
  int i = b.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  return b.mid(i);
}

bool isWindowsMedia(const QByteArray& b) {
  static const char kAsf[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
  if ((riff(b, "AVI ") && at(b, 12, "LIST")) || b.startsWith(QByteArray(kAsf, 16))) return true;
  return textStart(b).left(4).toLower() == "<asx";
}

// An ISO or QuickTime movie starts with an atom: a size, then its type,
// each type with the sizes it has.
bool isMovieAtom(const QByteArray& b) {
  if (b.size() < 8 || !chunkName(b, 4)) return false;
  const quint32 size = be32(b, 0);
  if (size != 0 && size != 1 && size < 8) return false;
  if (at(b, 4, "ftyp"))
    return size >= 16 && size <= 4096 && size % 4 == 0 && chunkName(b, 8);
  if (at(b, 4, "wide")) return size == 8 && (b.size() < 16 || chunkName(b, 12));
  if (at(b, 4, "pnot")) return size == 20;
  if (at(b, 4, "free") || at(b, 4, "skip"))
    return size >= 8 && size <= 1024 * 1024 && (b.size() < qint64(size) + 8 || chunkName(b, size + 4));
  if (at(b, 4, "moov")) return size >= 16 && size <= 64 * 1024 * 1024 && chunkName(b, 12);
  if (at(b, 4, "mdat")) return true;
  return false;
}

// A Flash movie: its version, then a length a movie has, and for a
// compressed one the start of its compressed stream.
bool isFlashMovie(const QByteArray& b) {
  if (b.size() < 10 || !(at(b, 0, "FWS") || at(b, 0, "CWS") || at(b, 0, "ZWS"))) return false;
  const quint32 version = byteAt(b, 3), length = le32(b, 4);
  if (version < 1 || version > 63 || length < 14 || length > 128 * 1024 * 1024) return false;
  if (b[0] == 'C') return (byteAt(b, 8) & 0x0F) == 8 && (byteAt(b, 8) >> 4) <= 7 && be16(b, 8) % 31 == 0;
  if (b[0] == 'Z') return b.size() >= 13 && le32(b, 8) != 0 && byteAt(b, 12) < 225;
  return true;
}

// A Flash video: version 1, only audio and video flags, a header of 9 bytes.
bool isFlv(const QByteArray& b) {
  return at(b, 0, "FLV\x01") && b.size() >= 9 && (byteAt(b, 4) & 0xFA) == 0 && be32(b, 5) == 9;
}

bool isPicture(const QByteArray& b) {
  switch (PictureFormatFromData(b)) {
    case PictureFormat::Gif:
    case PictureFormat::Png:
      return true;
    case PictureFormat::Jpeg:
      // A segment's marker after the start marker.
      return b.size() >= 4 && byteAt(b, 3) >= 0xC0 && byteAt(b, 3) != 0xFF;
    case PictureFormat::Bmp: {
      // Two letters alone start too many text files: the header that follows
      // must have a size a bitmap header has.
      if (b.size() < 18) return false;
      const quint32 header = le32(b, 14);
      return header == 12 || header == 16 || header == 40 || header == 52 || header == 56 || header == 64 ||
             header == 108 || header == 124;
    }
    case PictureFormat::Ico:
      return b.size() >= 22 && le16(b, 4) > 0;
    default:
      return false;
  }
}

}  // namespace

bool HeadIsText(const QByteArray& head) {
  if (head.startsWith("\xFF\xFE")) return utf16(head, true);
  if (head.startsWith("\xFE\xFF")) return utf16(head, false);
  if (head.isEmpty()) return false;
  bool controls = false;
  return utf8(head, head.startsWith("\xEF\xBB\xBF") ? 3 : 0, &controls) && !controls;
}

bool HeadIsKind(const QByteArray& bytes, bool whole, FileKind kind) {
  if (kind == FileKind::Any) return true;
  // Told by its first bytes only, however many the caller has.
  const QByteArray head = bytes.size() > kKindHeadBytes ? bytes.left(kKindHeadBytes) : bytes;
  whole = whole && bytes.size() <= kKindHeadBytes;
  // A text is none of the files the kinds name, whatever its first letters
  // spell; a play list is text by its nature.
  const bool text = HeadIsText(head);
  switch (kind) {
    case FileKind::Any: return true;
    case FileKind::Picture: return !text && isPicture(head);
    case FileKind::Sound: return text ? isRamList(head, whole) : isSound(head, whole);
    case FileKind::WindowsMedia: return text ? textStart(head).left(4).toLower() == "<asx" : isWindowsMedia(head);
    case FileKind::RealMedia: return text ? isRamList(head, whole) : isRealFile(head);
    case FileKind::QuickTime: return !text && isMovieAtom(head);
    case FileKind::Media:
      return HeadIsKind(head, whole, FileKind::Sound) || HeadIsKind(head, whole, FileKind::WindowsMedia) ||
             HeadIsKind(head, whole, FileKind::QuickTime);
    case FileKind::FlashMovie: return !text && isFlashMovie(head);
    case FileKind::FlashVideo: return !text && (isFlv(head) || (isMovieAtom(head) && at(head, 4, "ftyp")));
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
