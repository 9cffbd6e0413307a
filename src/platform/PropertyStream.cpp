/*
 * Reads and writes a tagged binary property stream: each value is one TValueType byte followed by
 * a little-endian payload. PropertyWriter appends to out_, and PropertyReader walks data_ with a
 * position pos_ and a sticky ok_ flag. Any short read or unknown tag clears ok_; after that every
 * read fails and PeekValueType answers vaNull, so a caller can check the state once at the end. A
 * typed read that meets a different tag skips that whole value and returns false with ok_ still
 * set, so reading can go on from the next value. Text goes out as single-byte strings when it is
 * pure ASCII and as UTF-16 otherwise; single-byte strings are decoded through an optional decoder,
 * then UTF-8, then code page 1252.
 */
#include "platform/PropertyStream.h"

#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <limits>

namespace tavolin {

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252 (0 where undefined).
constexpr char16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bounds the recursion of skipValueOfType. Nesting deeper than this marks the stream as bad
// instead of recursing further.
constexpr int kMaxNesting = 64;  // collections inside lists inside collections...

// Writes the low byte first and takes the bytes from v's two's complement, so -2 in two bytes is
// FE FF.
void appendLE(QByteArray& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// Lets decodeAnsi skip the UTF-8 attempt for pure ASCII bytes, which decode the same way in every
// case.
bool isAscii(const QByteArray& b) {
  for (char c : b)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// Bytes 0x80..0x9F with a nonzero table entry become that code point. Every other byte keeps its
// own value as a code point: 0x81, whose entry is 0, stays U+0081, and 0xE9 stays U+00E9.
QString DecodeAnsi1252(const QByteArray& bytes) {
  QString s;
  s.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b < 0xA0 && k1252High[b - 0x80] != 0)
      s.append(QChar(k1252High[b - 0x80]));
    else
      s.append(QChar(b));
  }
  return s;
}

// Inverse of DecodeAnsi1252. A character that is neither below 0x80, nor in 0xA0..0xFF, nor in the
// table becomes '?'. U+0081 and U+4E2D therefore both encode as '?', so decoding and then encoding
// is not always the identity.
QByteArray EncodeAnsi1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out.append(char(u));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (k1252High[i] == u && u != 0) {
        mapped = char(0x80 + i);
        break;
      }
    }
    out.append(mapped);
  }
  return out;
}

// ---------------------------------------------------------------- writer

void PropertyWriter::WritePropName(const QByteArray& name) {
  // The length is one byte, so names longer than 255 bytes are cut to 255. ReadPropName reads the
  // same length byte back.
  const QByteArray n = name.left(255);
  out_.append(char(n.size()));
  out_.append(n);
}

void PropertyWriter::WriteInteger(std::int64_t v) {
  // Uses the smallest of four widths that holds v: 100 goes out as vaInt8 64, 200 as vaInt16 C8
  // 00, -129 as vaInt16, and 40000 as vaInt32.
  if (v >= -128 && v <= 127) {
    WriteValueType(vaInt8);
    appendLE(out_, static_cast<std::uint64_t>(v), 1);
  } else if (v >= -32768 && v <= 32767) {
    WriteValueType(vaInt16);
    appendLE(out_, static_cast<std::uint64_t>(v), 2);
  } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
    WriteValueType(vaInt32);
    appendLE(out_, static_cast<std::uint64_t>(v), 4);
  } else {
    WriteValueType(vaInt64);
    appendLE(out_, static_cast<std::uint64_t>(v), 8);
  }
}

void PropertyWriter::WriteAnsiString(const QByteArray& value) {
  // Up to 255 bytes uses vaString with a one-byte length; anything longer uses vaLString with a
  // four-byte length.
  if (value.size() <= 255) {
    WriteValueType(vaString);
    out_.append(char(value.size()));
  } else {
    WriteValueType(vaLString);
    appendLE(out_, static_cast<std::uint64_t>(value.size()), 4);
  }
  out_.append(value);
}

void PropertyWriter::WriteString(const QString& value) {
  bool ascii = true;
  for (QChar c : value)
    if (c.unicode() >= 0x80) ascii = false;
  // All-ASCII text goes out as a single-byte string, where toLatin1 loses nothing. Other text is
  // written as vaWString with a count of UTF-16 units, each unit in two bytes low first, so a
  // surrogate pair counts as two.
  if (ascii) {
    WriteAnsiString(value.toLatin1());
    return;
  }
  WriteValueType(vaWString);
  appendLE(out_, static_cast<std::uint64_t>(value.size()), 4);
  for (QChar c : value) appendLE(out_, c.unicode(), 2);
}

void PropertyWriter::WriteIdent(const QByteArray& ident) {
  WriteValueType(vaIdent);
  WritePropName(ident);
}

// An empty name would read back as the set's terminator, so empty members are left out. The
// trailing zero byte ends the set.
void PropertyWriter::WriteSet(const QList<QByteArray>& members) {
  WriteValueType(vaSet);
  for (const QByteArray& m : members)
    if (!m.isEmpty()) WritePropName(m);
  out_.append('\0');
}

void PropertyWriter::WriteBinary(const QByteArray& data) {
  WriteValueType(vaBinary);
  appendLE(out_, static_cast<std::uint64_t>(data.size()), 4);
  out_.append(data);
}

// Raw IEEE bits, low byte first; ReadFloat copies them back the same way.
void PropertyWriter::WriteDouble(double value) {
  WriteValueType(vaDouble);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  appendLE(out_, bits, 8);
}

void PropertyWriter::WriteSingle(float value) {
  WriteValueType(vaSingle);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  appendLE(out_, bits, 4);
}

void PropertyWriter::WriteExtended(double value) {
  WriteValueType(vaExtended);
  std::uint64_t mantissa = 0;
  int exponent = 0;  // biased
  bool negative = std::signbit(value);
  double a = std::fabs(value);
  if (std::isnan(a)) {
    exponent = 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(a)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (a != 0) {
    int e = 0;
    const double m = std::frexp(a, &e);  // a = m * 2^e, 0.5 <= m < 1
    mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
    exponent = e - 1 + 16383;
  }
  appendLE(out_, mantissa, 8);
  appendLE(out_, static_cast<std::uint64_t>(exponent | (negative ? 0x8000 : 0)), 2);
}

// An empty name means the value has no identifier and is written as a number.
void PropertyWriter::writeIdentOrInteger(const QByteArray& name, std::int64_t value) {
  if (!name.isEmpty())
    WriteIdent(name);
  else
    WriteInteger(value);
}

// Named values go out as vaIdent. An unnamed system colour such as 0xFF000019 goes out as the
// int32 -16777191, which ReadColor's range accepts and casts back.
void PropertyWriter::WriteColor(TColor color) {
  // System colours have no name and go out as negative numbers.
  writeIdentOrInteger(ColorToIdent(color), static_cast<std::int32_t>(color));
}

void PropertyWriter::WriteCharset(int charset) { writeIdentOrInteger(CharsetToIdent(charset), charset); }

void PropertyWriter::WriteCursor(int cursor) { writeIdentOrInteger(CursorToIdent(cursor), cursor); }

// ---------------------------------------------------------------- reader

bool PropertyReader::need(qsizetype n) {
  // Fails whenever the reader has already failed, so nothing is read after an error. Comparing n
  // with the remaining byte count avoids forming pos_ + n.
  if (!ok_ || n < 0 || data_.size() - pos_ < n) {
    ok_ = false;
    return false;
  }
  return true;
}

// The caller must have called need(bytes) first. Widths below 8 are sign-extended: the single byte
// FF reads as -1, while the two bytes 80 00 read as 128.
std::int64_t PropertyReader::readLE(int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
  pos_ += bytes;
  if (bytes < 8 && (v >> (8 * bytes - 1)) & 1) v |= ~std::uint64_t(0) << (8 * bytes);  // sign
  return static_cast<std::int64_t>(v);
}

TValueType PropertyReader::PeekValueType() const {
  // Answers vaNull both at the end of the data and after a failure, without moving or failing the
  // reader.
  if (!ok_ || pos_ >= data_.size()) return vaNull;
  return static_cast<TValueType>(static_cast<unsigned char>(data_[pos_]));
}

TValueType PropertyReader::ReadValueType() {
  if (!need(1)) return vaNull;
  const auto t = static_cast<unsigned char>(data_[pos_++]);
  // Any tag numbered above vaDouble counts as corrupt data and stops the reader.
  if (t > vaDouble) {
    ok_ = false;
    return vaNull;
  }
  return static_cast<TValueType>(t);
}

bool PropertyReader::EndOfList() {
  // A zero byte ends a list and is consumed only when it is there; otherwise the position is
  // unchanged.
  if (ok_ && pos_ < data_.size() && data_[pos_] == '\0') {
    ++pos_;
    return true;
  }
  return false;
}

bool PropertyReader::readCounted(int lengthBytes, QByteArray& bytes) {
  if (!need(lengthBytes)) return false;
  // The four-byte length is read as unsigned, so FF FF FF FF becomes a large length that need
  // rejects, not a negative one.
  const qsizetype len = lengthBytes == 1 ? qsizetype(static_cast<unsigned char>(data_[pos_++]))
                                         : qsizetype(static_cast<std::uint32_t>(readLE(4)));
  if (!need(len)) return false;
  bytes = data_.mid(pos_, len);
  pos_ += len;
  return true;
}

// Both an empty name and a failed read return an empty name; callers check ok_ to tell a
// terminator from an error.
QByteArray PropertyReader::ReadPropName() {
  QByteArray name;
  readCounted(1, name);
  return name;
}

QString PropertyReader::decodeAnsi(const QByteArray& bytes) const {
  // The installed decoder always wins. Otherwise non-ASCII bytes are kept as UTF-8 only when they
  // decode without error: C3 A9 gives U+00E9, while a lone E9 is invalid UTF-8 and falls back to
  // code page 1252.
  if (decoder_) return decoder_(bytes);
  if (!isAscii(bytes)) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s;
  }
  return DecodeAnsi1252(bytes);
}

// The tag picks the width, and every width is sign-extended to 64 bits. A non-integer value is
// skipped and false is returned with ok_ still set.
bool PropertyReader::ReadInteger(std::int64_t& value) {
  const TValueType t = ReadValueType();
  switch (t) {
    case vaInt8:
      if (!need(1)) return false;
      value = readLE(1);
      return true;
    case vaInt16:
      if (!need(2)) return false;
      value = readLE(2);
      return true;
    case vaInt32:
      if (!need(4)) return false;
      value = readLE(4);
      return true;
    case vaInt64:
      if (!need(8)) return false;
      value = readLE(8);
      return true;
    default:
      if (ok_) skipValueOfType(t, 0);
      return false;
  }
}

bool PropertyReader::ReadInt32(std::int32_t& value) {
  std::int64_t v = 0;
  if (!ReadInteger(v)) return false;
  // A value outside the int32 range is still consumed, and ok_ stays set.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool PropertyReader::ReadBoolean(bool& value) {
  const TValueType t = ReadValueType();
  if (t == vaFalse || t == vaTrue) {
    value = t == vaTrue;
    return true;
  }
  if (ok_) skipValueOfType(t, 0);
  return false;
}

bool PropertyReader::ReadAnsiString(QByteArray& value) {
  // Peeks at the tag so other string forms can still go through ReadString. Single-byte forms come
  // back as raw, undecoded bytes; wide and UTF-8 forms are re-encoded to code page 1252, with '?'
  // for characters it lacks.
  const TValueType t = PeekValueType();
  if (t == vaString || t == vaLString) {
    ReadValueType();
    return readCounted(t == vaString ? 1 : 4, value);
  }
  QString s;
  if (!ReadString(s)) return false;
  value = EncodeAnsi1252(s);
  return true;
}

bool PropertyReader::ReadString(QString& value) {
  const TValueType t = ReadValueType();
  switch (t) {
    case vaString:
    case vaLString: {
      QByteArray bytes;
      if (!readCounted(t == vaString ? 1 : 4, bytes)) return false;
      value = decodeAnsi(bytes);
      return true;
    }
    case vaWString: {
      if (!need(4)) return false;
      const qsizetype count = static_cast<std::uint32_t>(readLE(4));
      // Compares count with half the remaining bytes before count * 2 is formed, so a huge count
      // cannot overflow.
      if (count > (data_.size() - pos_) / 2 || !need(count * 2)) {
        ok_ = false;
        return false;
      }
      value.resize(count);
      for (qsizetype i = 0; i < count; ++i) {
        const auto lo = static_cast<unsigned char>(data_[pos_ + 2 * i]);
        const auto hi = static_cast<unsigned char>(data_[pos_ + 2 * i + 1]);
        // Units are copied as they are, so unpaired surrogates are kept.
        value[i] = QChar(char16_t(lo | (hi << 8)));
      }
      pos_ += count * 2;
      return true;
    }
    case vaUTF8String: {
      QByteArray bytes;
      if (!readCounted(4, bytes)) return false;
      value = QString::fromUtf8(bytes);
      return true;
    }
    default:
      if (ok_) skipValueOfType(t, 0);
      return false;
  }
}

bool PropertyReader::ReadIdent(QByteArray& ident) {
  const TValueType t = ReadValueType();
  if (t == vaIdent) {
    ident = ReadPropName();
    return ok_;
  }
  if (t == vaFalse || t == vaTrue || t == vaNil || t == vaNull) {  // these identifiers have their own bytes
    ident = t == vaFalse ? "False" : t == vaTrue ? "True" : t == vaNil ? "nil" : "Null";
    return ok_;
  }
  if (ok_) skipValueOfType(t, 0);
  return false;
}

// members is cleared only after the tag matches. A failure partway through leaves the names read
// so far in members.
bool PropertyReader::ReadSet(QList<QByteArray>& members) {
  const TValueType t = ReadValueType();
  if (t != vaSet) {
    if (ok_) skipValueOfType(t, 0);
    return false;
  }
  members.clear();
  for (;;) {
    const QByteArray name = ReadPropName();
    if (!ok_) return false;
    if (name.isEmpty()) return true;
    members.append(name);
  }
}

bool PropertyReader::ReadBinary(QByteArray& data) {
  const TValueType t = ReadValueType();
  if (t != vaBinary) {
    if (ok_) skipValueOfType(t, 0);
    return false;
  }
  return readCounted(4, data);
}

bool PropertyReader::ReadFloat(double& value) {
  const TValueType t = ReadValueType();
  switch (t) {
    case vaExtended: {
      if (!need(10)) return false;
      std::uint64_t mantissa = 0;
      // Inverse of WriteExtended: value = mantissa × 2^(exponent − 16383 − 63), so 0x3FFF with
      // 2^63 gives 1.0. An exponent outside the double range gives infinity or 0 through ldexp.
      for (int i = 0; i < 8; ++i) mantissa |= std::uint64_t(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
      const int se = static_cast<unsigned char>(data_[pos_ + 8]) | (static_cast<unsigned char>(data_[pos_ + 9]) << 8);
      pos_ += 10;
      const int exponent = se & 0x7FFF;
      const bool negative = se & 0x8000;
      double v = 0;
      // With an all-ones exponent, a mantissa with only its top bit set means infinity; anything
      // else means NaN.
      if (exponent == 0x7FFF)
        v = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
      else if (exponent != 0 || mantissa != 0)
        v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
      value = negative ? -v : v;
      return true;
    }
    case vaSingle: {
      if (!need(4)) return false;
      const auto bits = static_cast<std::uint32_t>(readLE(4));
      float f = 0;
      std::memcpy(&f, &bits, 4);
      value = f;
      return true;
    }
    case vaDouble:
    case vaDate: {
      if (!need(8)) return false;
      const auto bits = static_cast<std::uint64_t>(readLE(8));
      std::memcpy(&value, &bits, 8);
      return true;
    }
    case vaCurrency:
      if (!need(8)) return false;
      // Currency is an int64 scaled by 10000, so 15000 reads as 1.5.
      value = static_cast<double>(readLE(8)) / 10000.0;
      return true;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: {
      // Steps back over the tag so ReadInteger reads it again; integers are accepted wherever a
      // float is read.
      --pos_;
      std::int64_t i = 0;
      if (!ReadInteger(i)) return false;
      value = static_cast<double>(i);
      return true;
    }
    default:
      if (ok_) skipValueOfType(t, 0);
      return false;
  }
}

// A value stored either by its name or as a plain integer within [lo, hi].
template <typename T, typename FromIdent, typename FromInteger>
bool PropertyReader::readIdentOrInteger(T& value, FromIdent fromIdent, std::int64_t lo, std::int64_t hi,
                                        FromInteger fromInteger) {
  // A name is matched through fromIdent; an unknown name returns false after it has been consumed,
  // and ok_ stays set. A number outside [lo, hi] also returns false.
  if (PeekValueType() == vaIdent) {
    QByteArray name;
    if (!ReadIdent(name)) return false;
    return fromIdent(name, value);
  }
  std::int64_t v = 0;
  if (!ReadInteger(v) || v < lo || v > hi) return false;
  value = fromInteger(v);
  return true;
}

bool PropertyReader::ReadColor(TColor& color) {
  // The range matches what WriteColor and StringToColor produce; NormalizeColor folds the 0x80
  // high-byte form.
  return readIdentOrInteger(color, IdentToColor, std::numeric_limits<std::int32_t>::min(), 0xFFFFFFFFll,
                            [](std::int64_t v) { return NormalizeColor(static_cast<TColor>(v)); });
}

bool PropertyReader::ReadCharset(int& charset) {
  return readIdentOrInteger(charset, IdentToCharset, 0, 255, [](std::int64_t v) { return int(v); });
}

bool PropertyReader::ReadCursor(int& cursor) {
  return readIdentOrInteger(cursor, IdentToCursor, -32768, 32767, [](std::int64_t v) { return int(v); });
}

bool PropertyReader::SkipValue() {
  const TValueType t = ReadValueType();
  if (!ok_) return false;
  return skipValueOfType(t, 0);
}

// Skips the payload of a value whose tag has already been read. Every nested call passes depth +
// 1, so the kMaxNesting limit holds.
bool PropertyReader::skipValueOfType(TValueType t, int depth) {
  if (!ok_) return false;
  if (depth > kMaxNesting) {
    ok_ = false;
    return false;
  }
  auto skipBytes = [this](qsizetype n) {
    if (!need(n)) return false;
    pos_ += n;
    return true;
  };
  // Checks the count against the remaining bytes divided by unit before multiplying, so the
  // product cannot overflow.
  auto skipCounted = [this, &skipBytes](int unit) {
    if (!need(4)) return false;
    const qsizetype n = static_cast<std::uint32_t>(readLE(4));
    if (n > (data_.size() - pos_) / unit) {
      ok_ = false;
      return false;
    }
    return skipBytes(n * unit);
  };
  switch (t) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      return true;
    case vaInt8:
      return skipBytes(1);
    case vaInt16:
      return skipBytes(2);
    case vaInt32:
    case vaSingle:
      return skipBytes(4);
    case vaInt64:
    case vaCurrency:
    case vaDate:
    case vaDouble:
      return skipBytes(8);
    case vaExtended:
      return skipBytes(10);
    case vaString:
    case vaIdent: {
      if (!need(1)) return false;
      const int len = static_cast<unsigned char>(data_[pos_++]);
      return skipBytes(len);
    }
    case vaLString:
    case vaBinary:
    case vaUTF8String:
      // Long strings, binary data and UTF-8 strings count bytes; wide strings count two-byte
      // units.
      return skipCounted(1);
    case vaWString:
      return skipCounted(2);
    case vaSet:
      for (;;) {
        const QByteArray name = ReadPropName();
        if (!ok_) return false;
        if (name.isEmpty()) return true;
      }
    case vaList:
      // Values repeat until a zero byte. Data that ends before that byte fails the reader.
      while (!EndOfList()) {
        if (AtEnd()) {
          ok_ = false;
          return false;
        }
        const TValueType inner = ReadValueType();
        if (!skipValueOfType(inner, depth + 1)) return false;
      }
      return true;
    case vaCollection:
      for (;;) {
        if (EndOfList()) return true;
        TValueType inner = ReadValueType();
        // Each collection item has an optional integer order value, then a vaList tag, then name
        // and value pairs ending in an empty name. A zero byte where the next item would start
        // ends the collection.
        if (inner == vaInt8 || inner == vaInt16 || inner == vaInt32 || inner == vaInt64) {  // item order
          if (!skipValueOfType(inner, depth + 1)) return false;
          inner = ReadValueType();
        }
        if (!ok_ || inner != vaList) {
          ok_ = false;
          return false;
        }
        // one item's properties: name, value ... then zero
        for (;;) {
          const QByteArray name = ReadPropName();
          if (!ok_) return false;
          if (name.isEmpty()) break;
          const TValueType vt = ReadValueType();
          if (!skipValueOfType(vt, depth + 1)) return false;
        }
      }
  }
  // Any tag without a case above stops the reader.
  ok_ = false;
  return false;
}

}  // namespace tavolin
