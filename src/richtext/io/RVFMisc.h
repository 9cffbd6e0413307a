#pragma once
// The plain routines RVF records are built from: lines, item text lines, the
// fields of a header line, hexadecimal forms, tags and document-property lines.

#include <QByteArray>
#include <QString>

#include "richtext/document/RVTypes.h"

namespace tavolin {

// Writing (the stream is a byte buffer the writer appends to).
void RVFWrite(QByteArray& stream, const QByteArray& s);
void RVFWriteLine(QByteArray& stream, const QByteArray& s);
// One data line of a text item: Unicode as hexadecimal + CR LF (hex), or raw
// UTF-16 + U+2029; 8-bit text raw + CR LF.
void RVFWriteTextLine(QByteArray& stream, const QByteArray& s, bool unicode, bool hex);

// Makes text safe inside one line: CR, LF and NUL become blanks. Used for
// every 8-bit line and header field the writer produces.
QByteArray RVFSafeLine(const QByteArray& s);
// The same for UTF-16 text written raw: U+2029 and U+0000 become blanks.
QByteArray RVFSafeUnicodeLine(const QByteArray& s);

// A string in double quotes with inner quotes doubled.
QByteArray RVFQuote(const QByteArray& s);
// Integer tag as a number; string tag quoted, "0" when empty.
QByteArray RVFSaveTag(bool tagsArePChars, const TRVTag& tag);

// CR becomes the byte 1, LF the byte 2, and back.
QByteArray RVFEncodePropertyLine(const QByteArray& s);
QByteArray RVFDecodePropertyLine(const QByteArray& s);

// Hexadecimal forms: upper case written, either case read.
QByteArray RVFStringToHex(const QByteArray& s);
inline QByteArray RVFStreamToHex(const QByteArray& s) { return RVFStringToHex(s); }
// False at once for an odd length (stream untouched); otherwise the stream is
// sized to half and filled pair by pair, stopping (false) at a bad pair.
bool RVFHexToStream(const QByteArray& hex, QByteArray& stream);
// Empty for an odd length; stops at the first bad pair.
QByteArray RVFHexToString(const QByteArray& hex);
// Four digits per code unit, most significant first.
QByteArray RVFWideToHex(const QString& w);
QString RVFHexToWide(const QByteArray& hex);

// Reading the fields of a header line: `line` with cursor `p`; each routine
// advances p and consumes one blank after the field.
bool RVFReadWord(const QByteArray& line, int& p, QByteArray& word);
// Optional "-" and decimal digits ended by a blank or the end; a lone "-" is 0.
// Numbers that do not fit 32 bits fail.
bool RVFReadInteger(const QByteArray& line, int& p, qint32& value);
bool RVFReadQuoted(const QByteArray& line, int& p, QByteArray& s);
bool RVFReadTag(const QByteArray& line, int& p, bool tagsArePChars, bool allowQuoted, TRVTag& tag);
inline bool RVFAtEnd(const QByteArray& line, int p) { return p >= line.size(); }

}  // namespace tavolin
