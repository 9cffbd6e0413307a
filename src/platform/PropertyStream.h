#pragma once
// The binary property stream in which stored documents keep streamed objects
// (style collections, table bodies): typed values, each starting with one type
// byte, and properties written as a short name followed by a value.
//
// PropertyWriter appends values to a byte array in the forms our files use
// (smallest integer form, short/long/wide strings, named colours).
// PropertyReader walks a byte array; every length and count is checked against
// the bytes left and a malformed value turns the reader bad (ok() false) for
// good, so a caller can read on and test once at the end.

#include "platform/PlatformColors.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace tavolin {

enum TValueType : std::uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// 8-bit text of the default code page (1252 unless the program says otherwise).
QString DecodeAnsi1252(const QByteArray& bytes);
// Characters 1252 cannot hold become "?".
QByteArray EncodeAnsi1252(const QString& text);

class PropertyWriter {
 public:
  explicit PropertyWriter(QByteArray& out) : out_(out) {}

  void WriteValueType(TValueType t) { out_.append(char(t)); }
  // A property name: length byte and characters, no type byte (at most 255 bytes).
  void WritePropName(const QByteArray& name);
  void WriteListBegin() { WriteValueType(vaList); }
  void WriteListEnd() { out_.append('\0'); }
  void WriteCollectionBegin() { WriteValueType(vaCollection); }

  void WriteInteger(std::int64_t value);  // smallest of int8/16/32/64
  void WriteBoolean(bool value) { WriteValueType(value ? vaTrue : vaFalse); }
  // ASCII text as a short (up to 255 bytes) or long string, anything else as a wide string.
  void WriteString(const QString& value);
  // 8-bit text kept as bytes: short or long string.
  void WriteAnsiString(const QByteArray& value);
  void WriteIdent(const QByteArray& ident);
  void WriteSet(const QList<QByteArray>& members);
  void WriteBinary(const QByteArray& data);
  void WriteDouble(double value);
  void WriteSingle(float value);
  void WriteExtended(double value);  // x87 80-bit form
  void WriteNil() { WriteValueType(vaNil); }

  // Named constants: the name when the value has one, else the integer.
  void WriteColor(TColor color);
  void WriteCharset(int charset);
  void WriteCursor(int cursor);

  QByteArray& bytes() { return out_; }

 private:
  void writeIdentOrInteger(const QByteArray& name, std::int64_t value);

  QByteArray& out_;
};

class PropertyReader {
 public:
  // The reader keeps its own (shared, not copied) handle on the bytes, so a
  // reader made from a temporary reads bytes that still exist.
  explicit PropertyReader(const QByteArray& data, qsizetype pos = 0) : data_(data), pos_(pos) {}

  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  qsizetype pos() const { return pos_; }
  qsizetype BytesLeft() const { return ok_ ? data_.size() - pos_ : 0; }
  bool AtEnd() const { return !ok_ || pos_ >= data_.size(); }

  // The next type byte without consuming it (vaNull at the end or when bad).
  TValueType PeekValueType() const;
  TValueType ReadValueType();
  // Consumes a zero byte when one comes next (the end of a list, item or collection).
  bool EndOfList();
  // A property name; an empty name is the zero byte that ends a property list.
  QByteArray ReadPropName();

  // Typed reads: each consumes one whole value and answers false (leaving the
  // reader good) when the value is well formed but of another kind; then the
  // value has been skipped. A malformed value makes the reader bad.
  bool ReadInteger(std::int64_t& value);  // int8, int16, int32, int64
  bool ReadInt32(std::int32_t& value);    // also refuses values out of range
  bool ReadBoolean(bool& value);
  bool ReadString(QString& value);        // short, long, wide, UTF-8 strings
  bool ReadAnsiString(QByteArray& value); // 8-bit strings as bytes; others encoded in 1252
  bool ReadIdent(QByteArray& ident);
  bool ReadSet(QList<QByteArray>& members);
  bool ReadBinary(QByteArray& data);
  bool ReadFloat(double& value);           // extended, single, double, currency, date
  bool ReadColor(TColor& color);           // a colour name or an integer
  bool ReadCharset(int& charset);          // a charset name or an integer
  bool ReadCursor(int& cursor);            // a cursor name or an integer
  // Skips one value of any type, collections and lists included.
  bool SkipValue();

  // How 8-bit strings are decoded; the default reads code page 1252 (and
  // UTF-8 when the bytes are valid UTF-8 that is not plain ASCII).
  using AnsiDecoder = std::function<QString(const QByteArray&)>;
  void SetAnsiDecoder(AnsiDecoder decoder) { decoder_ = std::move(decoder); }

 private:
  bool need(qsizetype n);
  std::int64_t readLE(int bytes);
  // The bytes of a counted value: a length of lengthBytes (1 or 4), then that many bytes.
  bool readCounted(int lengthBytes, QByteArray& bytes);
  bool skipValueOfType(TValueType t, int depth);
  QString decodeAnsi(const QByteArray& bytes) const;
  template <typename T, typename FromIdent, typename FromInteger>
  bool readIdentOrInteger(T& value, FromIdent fromIdent, std::int64_t lo, std::int64_t hi, FromInteger fromInteger);

  const QByteArray data_;
  qsizetype pos_ = 0;
  bool ok_ = true;
  AnsiDecoder decoder_;
};

}  // namespace tavolin
