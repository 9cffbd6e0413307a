#pragma once
// Text services for the engine's two kinds of item text: 8-bit text in a code
// page and UTF-16 text, both held in byte strings (a Unicode item holds two
// bytes per code unit, low byte first; item option bit 3 says which).
// Character indices are 1-based.

#include <QByteArray>
#include <QString>

namespace tavolin {

inline constexpr int rvioUnicode = 8;  // item option bit 3

// Code page used for 8-bit text of DEFAULT_CHARSET (and as the fallback of
// every conversion). 1252 unless the program sets another.
int RVDefaultAnsiCodePage();
void SetRVDefaultAnsiCodePage(int codePage);

// Raises ERichTextError "Can't perform Unicode operation" for an odd length.
void CheckUnicodeByteLength(qsizetype byteLength);

int CharLength(const QByteArray& s, int itemOptions);
QByteArray CopyCharacters(const QByteArray& s, int from, int count, int itemOptions);
void DeleteCharacters(QByteArray& s, int index, int count, int itemOptions);
void InsertCharacters(const QByteArray& sub, QByteArray& s, int index, int itemOptions);
bool IsSpaceAt(const QByteArray& s, int index, int itemOptions);
// Index (0-based, in code units) of the first of count units equal to ch, -1 when none.
int FindWideChar(const QByteArray& s, int startUnit, char16_t ch, int count);

// Clusters of characters that read as one (a letter and its combining
// accents, a surrogate pair, an emoji sequence): the cluster boundary
// before and after code unit position pos (0-based) of UTF-16 text. Only a
// short stretch around pos is looked at, so the cost does not grow with the
// text.
int PrevClusterBoundary(const char16_t* s, int length, int pos);
int NextClusterBoundary(const char16_t* s, int length, int pos);
// Whether any character of s is written right to left.
bool HasRightToLeftChars(const QString& s);

// Font character set to code page; 0 stands for the system default.
int CharsetToCodePage(int charset);
int CharsetToLanguage(int charset);

// 8-bit text of a code page to UTF-16 bytes. Code page 0 is the default
// setting; an unknown code page falls back to it; when that fails too, every
// byte becomes "?".
QByteArray AnsiToUnicode(int codePage, const QByteArray& s);
// UTF-16 bytes to 8-bit text; characters the code page lacks become "?".
QByteArray UnicodeToAnsi(int codePage, const QByteArray& s);
// UTF-16 bytes of a QString, and back.
QByteArray WideToRawString(const QString& w);
QString RawToWideString(const QByteArray& raw);
// A file name kept as an item's 8-bit text (picture names): in the code
// page when it holds every character, else as UTF-8, which the reverse
// recognises, so no path loses a character.
QByteArray FileNameToItemText(int codePage, const QString& name);
QString ItemTextToFileName(int codePage, const QByteArray& text);
// Drops a leading FEFF; a leading FFFE is dropped and the rest byte-swapped.
void SkipByteOrderMark(QByteArray& unicodeBytes);

// The code page of the keyboard's language: the default setting here.
int KeyboardCodePage();
QByteArray KeyboardAnsiToUnicode(const QByteArray& s);

// Text as drawn: upper case with allCaps (8-bit text through its code page);
// in Unicode text soft hyphens become the not sign when shown, else a
// zero-width space (the last character is left alone for the last part of an
// item), and with removeZeroWidth zero-width spaces are dropped.
QByteArray GetDisplayText(const QByteArray& s, int itemOptions, bool allCaps, int codePage,
                          bool lastPart, bool removeZeroWidth, bool showSoftHyphens);

// Where a piece of text stands in its line, for its blanks: blankBefore when
// it starts a line or follows a blank written as a plain space, lineEnd when
// it ends a line. endsWithPlainBlank receives whether a blank right after
// the piece would be dropped (its last character was written as a plain
// space, or it is empty and blankBefore was set).
struct THTMLBlankEdges {
  bool blankBefore = true;
  bool lineEnd = true;
  bool endsWithPlainBlank = false;
};

// Unicode text as HTML: code units of 128 and above as numeric references
// (a surrogate pair as one reference of the whole code point); & < > escaped
// unless htmlCode. A blank is a plain space, where a browser may break the
// line, except where a browser would drop it: after another plain space, at
// the start of a line or at its end; there it is &nbsp;. Without edges the
// text is taken as a line of its own.
QByteArray UnicodeToHTML(const QByteArray& unicodeBytes, bool htmlCode, THTMLBlankEdges* edges = nullptr);

// Line breaking: the class of a code unit (0..19) and the search for the last
// place before code unit index (0-based) where a line may break, -1 for none.
int GetLineBreakClass(char16_t ch);
int FindLineBreakBefore(const QByteArray& unicodeBytes, int index, bool skipTrailingBlank);
// The same on code units s[from, to): the search looks no further back than
// from, and for the unit after a place no further than to.
int FindLineBreakBefore(const char16_t* s, int from, int to, int index, bool skipTrailingBlank);

}  // namespace tavolin
