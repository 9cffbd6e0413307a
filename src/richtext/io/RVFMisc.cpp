/*
 * Builds and reads the pieces of line-oriented RVF records. Writers append to a caller-owned byte
 * buffer. They end 8-bit and hex lines with CR LF and raw UTF-16 text with a two-byte separator,
 * after first blanking any bytes that would end the line early. Readers share an int cursor into
 * one header line; each consumes its field plus one following blank, so fields must be read in the
 * order they were written. The tag and hex routines come in write/read pairs that round-trip, with
 * the word 0 standing for an empty string tag on both sides.
 */
#include "richtext/io/RVFMisc.h"

namespace tavolin {

namespace {

// Indexed by a nibble 0..15, so written digits are always upper case.
const char kHex[] = "0123456789ABCDEF";

// Gives -1 for a non-digit so callers can reject the whole pair.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void RVFWrite(QByteArray& stream, const QByteArray& s) { stream += s; }

void RVFWriteLine(QByteArray& stream, const QByteArray& s) {
  stream += s;
  stream += "\r\n";
}

void RVFWriteTextLine(QByteArray& stream, const QByteArray& s, bool unicode, bool hex) {
  if (unicode && hex) {
    RVFWriteLine(stream, RVFStringToHex(s));
  } else if (unicode) {
    stream += RVFSafeUnicodeLine(s);
    // The same pair RVFSafeUnicodeLine blanks out of the text, so only this one ends the line.
    stream += QByteArray("\x29\x20", 2);
  } else {
    RVFWriteLine(stream, RVFSafeLine(s));
  }
}

QByteArray RVFSafeLine(const QByteArray& s) {
  if (!s.contains('\r') && !s.contains('\n') && !s.contains('\0')) return s;
  QByteArray out = s;
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return out;
}

QByteArray RVFSafeUnicodeLine(const QByteArray& s) {
  QByteArray out = s;
  // Works on aligned two-byte code units; a trailing odd byte is left as is.
  for (qsizetype i = 0; i + 1 < out.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(out[i]);
    const auto hi = static_cast<unsigned char>(out[i + 1]);
    // Either the separator or a NUL code unit becomes a blank code unit, with the low byte a space
    // and the high byte zero.
    if ((lo == 0x29 && hi == 0x20) || (lo == 0 && hi == 0)) {
      out[i] = ' ';
      out[i + 1] = 0;
    }
  }
  return out;
}

QByteArray RVFQuote(const QByteArray& s) {
  QByteArray out;
  out.reserve(s.size() + 2);
  out += '"';
  // Line breaks are blanked first so the field stays on its line, then quotes are doubled: a"b
  // becomes "a""b".
  for (char c : RVFSafeLine(s)) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

QByteArray RVFSaveTag(bool tagsArePChars, const TRVTag& tag) {
  if (!tagsArePChars) return QByteArray::number(tag.Int);
  // An empty string tag is written as the bare word 0, which RVFReadTag reads back as an empty
  // string.
  if (tag.Str.isEmpty()) return "0";
  return RVFQuote(tag.Str);
}

QByteArray RVFEncodePropertyLine(const QByteArray& s) {
  QByteArray out = s;
  for (char& c : out) {
    if (c == '\r') c = 1;
    else if (c == '\n') c = 2;
  }
  // NUL bytes are dropped here and are not restored by decoding.
  out.replace('\0', "");
  return out;
}

QByteArray RVFDecodePropertyLine(const QByteArray& s) {
  QByteArray out = s;
  for (char& c : out) {
    if (c == 1) c = '\r';
    else if (c == 2) c = '\n';
  }
  return out;
}

QByteArray RVFStringToHex(const QByteArray& s) {
  QByteArray out;
  out.resize(s.size() * 2);
  char* o = out.data();
  for (char c : s) {
    // Each byte yields its high nibble, then its low nibble, so 0xA5 gives "A5" and the output is
    // exactly twice as long.
    const auto b = static_cast<unsigned char>(c);
    *o++ = kHex[b >> 4];
    *o++ = kHex[b & 15];
  }
  return out;
}

bool RVFHexToStream(const QByteArray& hex, QByteArray& stream) {
  if (hex.size() % 2 != 0) return false;
  stream.resize(hex.size() / 2);
  for (qsizetype i = 0; i < stream.size(); ++i) {
    const int hi = hexValue(hex[i * 2]);
    const int lo = hexValue(hex[i * 2 + 1]);
    // Returns at the first bad pair; the bytes before it are already filled in.
    if (hi < 0 || lo < 0) return false;
    stream[i] = static_cast<char>((hi << 4) | lo);
  }
  return true;
}

QByteArray RVFHexToString(const QByteArray& hex) {
  if (hex.size() % 2 != 0) return {};
  QByteArray out;
  out.reserve(hex.size() / 2);
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = hexValue(hex[i]);
    const int lo = hexValue(hex[i + 1]);
    // Stops rather than fails, returning the bytes decoded so far.
    if (hi < 0 || lo < 0) break;
    out += static_cast<char>((hi << 4) | lo);
  }
  return out;
}

QByteArray RVFWideToHex(const QString& w) {
  QByteArray out;
  out.reserve(w.size() * 4);
  for (QChar ch : w) {
    const char16_t u = ch.unicode();
    out += kHex[(u >> 12) & 15];
    out += kHex[(u >> 8) & 15];
    out += kHex[(u >> 4) & 15];
    out += kHex[u & 15];
  }
  return out;
}

QString RVFHexToWide(const QByteArray& hex) {
  if (hex.size() % 4 != 0) return {};
  QString out;
  for (qsizetype i = 0; i + 3 < hex.size(); i += 4) {
    int v = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      const int d = hexValue(hex[i + k]);
      if (d < 0) ok = false;
      // A bad digit (-1) masks to 15 here, but ok is cleared, so that code unit is discarded
      // below.
      v = (v << 4) | (d & 15);
    }
    // Decoding stops at the first bad group of four and keeps the code units before it.
    if (!ok) break;
    out += QChar(static_cast<char16_t>(v));
  }
  return out;
}

bool RVFReadWord(const QByteArray& line, int& p, QByteArray& word) {
  const int start = p;
  while (p < line.size() && line[p] != ' ') ++p;
  // A word ends at a blank or the line end; a blank right at p gives an empty word and false,
  // though p still moves past that blank.
  word = line.mid(start, p - start);
  if (p < line.size()) ++p;
  return !word.isEmpty();
}

bool RVFReadInteger(const QByteArray& line, int& p, qint32& value) {
  if (p >= line.size()) return false;
  bool negative = false;
  if (line[p] == '-') {
    negative = true;
    ++p;
  } else if (line[p] < '0' || line[p] > '9') {
    return false;
  }
  qint64 v = 0;
  while (p < line.size() && line[p] != ' ') {
    const char c = line[p];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Checked per digit so the accumulator cannot overflow; 2147483648 passes here for the
    // negative case.
    if (v > 2147483648LL) return false;
    ++p;
  }
  if (negative) v = -v;
  // After negation only -2147483648 survives the earlier bound; "2147483648" without a minus fails
  // here.
  if (v > 2147483647LL) return false;
  value = static_cast<qint32>(v);
  if (p < line.size()) ++p;  // the blank
  return true;
}

bool RVFReadQuoted(const QByteArray& line, int& p, QByteArray& s) {
  s.clear();
  if (p >= line.size() || line[p] != '"') return false;
  ++p;
  while (p < line.size()) {
    const char c = line[p++];
    if (c == '"') {
      // Two quotes in a row stand for one literal quote and do not end the field.
      if (p < line.size() && line[p] == '"') {
        s += '"';
        ++p;
        continue;
      }
      if (p < line.size() && line[p] == ' ') ++p;
      return true;
    }
    s += c;
  }
  return false;  // no closing quote
}

bool RVFReadTag(const QByteArray& line, int& p, bool tagsArePChars, bool allowQuoted, TRVTag& tag) {
  // Reset first, so a failed read leaves an empty tag.
  tag = TRVTag();
  if (allowQuoted && p < line.size() && line[p] == '"') {
    QByteArray s;
    if (!RVFReadQuoted(line, p, s)) return false;
    if (tagsArePChars) tag.Str = s;
    else {
      bool ok = false;
      // A quoted integer tag that is not a number reads as 0 and the read still succeeds.
      tag.Int = s.toInt(&ok);
    }
    return true;
  }
  QByteArray word;
  if (!RVFReadWord(line, p, word)) return false;
  if (tagsArePChars) {
    // The word 0 stands for an empty string tag, matching RVFSaveTag.
    if (word != "0") tag.Str = word;
    return true;
  }
  bool ok = false;
  tag.Int = word.toInt(&ok);
  // For integer tags, an unquoted word that is not a number fails the read.
  return ok;
}

}  // namespace tavolin
