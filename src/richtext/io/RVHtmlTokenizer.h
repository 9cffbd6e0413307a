#pragma once
// Reads HTML as a flat run of tokens (comments, text, tags with their
// attributes) for the HTML importer. Builds no tree and knows no tag names;
// a closing tag is a tag whose name starts with "/". White space outside
// preformatted text collapses the way a browser shows it, and character
// references are decoded as HTML reads them, in text and in attribute values.

#include <QByteArray>
#include <QList>

namespace tavolin {

enum TRVHTMLEncoding { rvhtmleANSI, rvhtmleUTF8 };

enum THtmlTokenKind { htkComment = 0, htkText = 1, htkTag = 2 };

class THtmlParser {
 public:
  // A NUL byte ends nothing: in text it shows nothing and is dropped; in
  // tag names, attributes, comments and the contents of script, title,
  // textarea... it is U+FFFD, as a browser reads it.
  explicit THtmlParser(const QByteArray& text);

  bool AtEnd() const { return pos_ >= text_.size(); }
  qsizetype Position() const { return pos_; }
  // Reads the token at the current position and moves past it.
  void Next();

  THtmlTokenKind Kind = htkText;
  // The comment (whole, with its markers), the decoded text, or the tag
  // name as written.
  QByteArray Text;
  // The text token holds a blank written as a character reference
  // ("&nbsp;"): a blank a browser keeps where it drops others.
  bool ReferenceBlank = false;
  // "name=value" entries, or "name" for an attribute without a value; the
  // values with their character references decoded ("&amp;" is "&").
  QList<QByteArray> Attributes;
  int Line = 1;
  bool CollapseSpaces = true;
  // With CollapseSpaces: line breaks stay, each one, and the blanks around
  // them go (a block set white-space:pre-line).
  bool KeepLineBreaks = false;
  bool PrevSpace = false;
  TRVHTMLEncoding Encoding = rvhtmleANSI;
  int CodePage = 0;

  // The value of an attribute (name compared without regard to case); empty
  // when missing.
  QByteArray Attr(const QByteArray& name) const;
  bool HasAttr(const QByteArray& name) const;
  // A character reference's text (the name without "&" and ";"): its
  // character, U+FFFD for a number that names none (zero, a surrogate half,
  // past U+10FFFF), nothing for "#" without digits, or "&name;" unchanged.
  QByteArray DecodeReference(const QByteArray& name) const;
  // An attribute value as written (without its quotes) with its references
  // decoded once. A "&" that starts no reference stays, and so does one in
  // "?a=1&copy=2" (a name without ";" followed by "=", a letter or a digit).
  QByteArray DecodeAttributeValue(const QByteArray& raw) const;

  // The contents of an element whose text holds no markup (script, style,
  // title, textarea...): everything up to the first end tag of that name,
  // whatever quotes or tags come before it, as a browser reads them. The
  // position moves to that end tag (or to the end of the text) and the
  // raw contents are returned; Line counts their line feeds.
  QByteArray ReadRawText(const QByteArray& elementName);
  // Skips one line break (LF, CR LF or CR) at the current position.
  void SkipLineBreak();
  // Raw text as a text token decodes it: references, and blanks collapsed
  // when CollapseSpaces is set (PrevSpace is not read or changed).
  // ReferenceBlank, when given, tells whether a reference gave a blank.
  QByteArray DecodeText(const QByteArray& raw, bool* referenceBlank = nullptr) const;

 private:
  bool opensMarkup(qsizetype at) const;
  // raw with each NUL byte as U+FFFD in the current encoding.
  QByteArray withoutNul(const QByteArray& raw) const;
  // The bytes of a character in the current encoding; a named one below 256
  // is that byte in 8-bit text.
  QByteArray characterBytes(char32_t code, bool named) const;
  // Reads the reference at raw[i] ("&") into out and moves i past it; false
  // (nothing read) when the "&" starts none.
  bool readReference(const QByteArray& raw, qsizetype& i, bool inAttribute, QByteArray& out) const;
  void readComment();
  void readTag();
  void readText();
  QByteArray expandTabs(const QByteArray& text);
  // The column kept text has reached on its line (counted to the tab
  // stops, modulo eight), and the blanks tabs added so far.
  int column_ = 0;
  qint64 tabBlanks_ = 0;
  static constexpr qint64 kMaxTabBlanks = 4 * 1024 * 1024;
  QByteArray text_;
  qsizetype pos_ = 0;
};

}  // namespace tavolin
