// Styles in sections of INI files. Every style writes only what differs from
// its defaults, so an empty section reads back as a default style. A key
// pattern holds one "%s" that takes each property's key name, so that several
// styles can share a section under different prefixes.

#include "platform/IniFile.h"
#include "platform/PropertyStream.h"
#include "richtext/style/RVStyle.h"

#include <stdexcept>

namespace tavolin {

namespace {

// Values longer than this many characters are split by writeLongString into pieces of at most 500
// characters, stored under the key plus "_0", "_1" and so on. For example, a 1200-character value
// becomes "_0" (500), "_1" (500) and "_2" (200).
constexpr int kPieceLength = 500;

// Only the first "%s" is replaced. A pattern without one comes back unchanged for every name, so
// all properties would share one key. A name may itself hold "%s" to make a nested pattern:
// key("Border%s", "Offsets%s") gives "BorderOffsets%s", which a rectangle then fills to
// "BorderOffsetsLeft".
QString key(const QString& pattern, const QString& name) {
  QString k = pattern;
  const qsizetype at = k.indexOf(QLatin1String("%s"));
  if (at >= 0) k.replace(at, 2, name);
  return k;
}

// The value is written only when it differs from def. The matching loader must pass the same
// default to ReadInteger, or an unwritten value reads back as something else.
void writeInt(IniFile& ini, const QString& section, const QString& k, int value, int def) {
  if (value != def) ini.WriteInteger(section, k, value);
}

// Booleans are stored as the text "Yes" or "No", not as integers. readBool is the reader that
// understands this form.
void writeBool(IniFile& ini, const QString& section, const QString& k, bool value, bool def) {
  if (value != def) ini.WriteString(section, k, value ? QStringLiteral("Yes") : QStringLiteral("No"));
}

// A missing key gives def. A present key is true only for "yes" in any letter case, so "No", "1"
// and "True" all read as false.
bool readBool(const IniFile& ini, const QString& section, const QString& k, bool def) {
  if (!ini.ValueExists(section, k)) return def;
  return ini.ReadString(section, k, QString()).toUpper() == QLatin1String("YES");
}

// An empty value writes no piece at all, so readLongString returns an empty string for it.
void writeLongString(IniFile& ini, const QString& section, const QString& k, const QString& value) {
  for (qsizetype i = 0, n = 0; i < value.size(); i += kPieceLength, ++n)
    ini.WriteString(section, k + '_' + QString::number(n), value.mid(i, kPieceLength));
}

// Pieces are read from "_0" upward and joined. Reading stops at the first piece that is missing or
// empty, so a gap in the numbering ends the value there.
QString readLongString(const IniFile& ini, const QString& section, const QString& k) {
  QString out;
  for (int n = 0;; ++n) {
    const QString piece = ini.ReadString(section, k + '_' + QString::number(n), QString());
    if (piece.isEmpty()) break;
    out += piece;
  }
  return out;
}

// The platform's integer conversion: refuses what is not a whole number.
int toInt(const QString& text) {
  // A leading '$' selects hexadecimal and anything else is read as decimal, after trimming spaces:
  // "$1F" gives 31 and " 42 " gives 42. The message quotes the text as it was given, before
  // trimming.
  bool ok = false;
  const QString t = text.trimmed();
  int v = t.startsWith('$') ? t.mid(1).toInt(&ok, 16) : t.toInt(&ok, 10);
  // The exception escapes from TRVListLevel::LoadFromINI. Fields assigned before the failing part
  // keep their new values.
  if (!ok) throw std::invalid_argument(("'" + text + "' is not a valid integer value").toStdString());
  return v;
}

const char* const kGraphicClasses[] = {"TBitmap", "TIcon", "TMetafile", "TJPEGImage", "TGIFImage", "TPNGObject"};

// The name is compared case-insensitively against each entry of kGraphicClasses. Only a listed
// class lets a list level's picture be loaded from INI.
bool isRegisteredGraphicClass(const QString& name) {
  for (const char* c : kGraphicClasses)
    if (name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------------ parts

void TRVRect::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  // Each side defaults to 0, so a zero rectangle writes nothing. A pattern such as
  // "BorderOffsets%s" turns the sides into "BorderOffsetsLeft" and so on.
  writeInt(ini, section, key(pattern, "Left"), Left, 0);
  writeInt(ini, section, key(pattern, "Right"), Right, 0);
  writeInt(ini, section, key(pattern, "Top"), Top, 0);
  writeInt(ini, section, key(pattern, "Bottom"), Bottom, 0);
}

void TRVRect::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  // Sides missing from the section come back as 0, which matches the defaults used by SaveToINI.
  Left = ini.ReadInteger(section, key(pattern, "Left"), 0);
  Right = ini.ReadInteger(section, key(pattern, "Right"), 0);
  Top = ini.ReadInteger(section, key(pattern, "Top"), 0);
  Bottom = ini.ReadInteger(section, key(pattern, "Bottom"), 0);
}

void TRVBooleanRect::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  // Every side defaults to visible, so only hidden sides are written, as "No".
  writeBool(ini, section, key(pattern, "Left"), Left, true);
  writeBool(ini, section, key(pattern, "Right"), Right, true);
  writeBool(ini, section, key(pattern, "Top"), Top, true);
  writeBool(ini, section, key(pattern, "Bottom"), Bottom, true);
}

void TRVBooleanRect::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  // readBool with default true means only a stored value that is not "yes" hides a side.
  Left = readBool(ini, section, key(pattern, "Left"), true);
  Right = readBool(ini, section, key(pattern, "Right"), true);
  Top = readBool(ini, section, key(pattern, "Top"), true);
  Bottom = readBool(ini, section, key(pattern, "Bottom"), true);
}

void TRVBorder::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  // The nested rectangles get sub-patterns built from this pattern. With pattern "Border%s", the
  // offsets land under "BorderOffsetsLeft" and the visibility flags under "BorderVisibleTop".
  writeInt(ini, section, key(pattern, "Width"), Width, 1);
  writeInt(ini, section, key(pattern, "Style"), Style, rvbNone);
  writeInt(ini, section, key(pattern, "Color"), Color, clWindowText);
  writeInt(ini, section, key(pattern, "InternalWidth"), InternalWidth, 1);
  BorderOffsets.SaveToINI(ini, section, key(pattern, "Offsets%s"));
  VisibleBorders.SaveToINI(ini, section, key(pattern, "Visible%s"));
}

void TRVBorder::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  Width = ini.ReadInteger(section, key(pattern, "Width"), 1);
  const int style = ini.ReadInteger(section, key(pattern, "Style"), rvbNone);
  // A stored number outside rvbNone..rvbThickOutside falls back to rvbNone instead of being cast
  // into the enumeration unchecked.
  Style = style >= rvbNone && style <= rvbThickOutside ? static_cast<TRVBorderStyle>(style) : rvbNone;
  Color = NormalizeColor(ini.ReadInteger(section, key(pattern, "Color"), clWindowText));
  InternalWidth = ini.ReadInteger(section, key(pattern, "InternalWidth"), 1);
  BorderOffsets.LoadFromINI(ini, section, key(pattern, "Offsets%s"));
  VisibleBorders.LoadFromINI(ini, section, key(pattern, "Visible%s"));
}

void TRVBackgroundRect::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  // A background writes its colour only when it is not clNone. Its offsets follow the same
  // "Offsets%s" scheme as a border.
  writeInt(ini, section, key(pattern, "Color"), Color, clNone);
  BorderOffsets.SaveToINI(ini, section, key(pattern, "Offsets%s"));
}

void TRVBackgroundRect::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  Color = NormalizeColor(ini.ReadInteger(section, key(pattern, "Color"), clNone));
  BorderOffsets.LoadFromINI(ini, section, key(pattern, "Offsets%s"));
}

void TRVTabInfo::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  // The field position_ is stored under "Pos". A stop at 0 with left alignment writes neither key.
  writeInt(ini, section, key(pattern, "Pos"), position_, 0);
  writeInt(ini, section, key(pattern, "Align"), Align, rvtaLeft);
  // The leader is written only when non-empty, with no default comparison.
  if (!Leader.isEmpty()) ini.WriteString(section, key(pattern, "Leader"), Leader);
}

void TRVTabInfo::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  const int align = ini.ReadInteger(section, key(pattern, "Align"), rvtaLeft);
  // Alignment values outside rvtaLeft..rvtaCenter become rvtaLeft.
  Align = align >= rvtaLeft && align <= rvtaCenter ? static_cast<TRVTabAlign>(align) : rvtaLeft;
  Leader = ini.ReadString(section, key(pattern, "Leader"), QString());
  // A missing "Pos" gives position 0, which is handed to SetPosition rather than stored in
  // position_ directly.
  SetPosition(ini.ReadInteger(section, key(pattern, "Pos"), 0));
}

// Per-stop patterns are built from the pattern with its "%s" removed. With the paragraph's pattern
// "Tab%s", the base is "Tab": the count goes to "TabTabCount" and stop 2 uses "TabTab%s2", so its
// position key is "TabTabPos2".
void TRVTabInfos::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  writeInt(ini, section, key(pattern, "TabCount"), Count(), 0);
  const QString base = key(pattern, QString());
  for (int i = 0; i < Count(); ++i) Items(i)->SaveToINI(ini, section, base + "Tab%s" + QString::number(i));
}

// Existing stops are cleared first, so the loaded list holds only what the section describes.
void TRVTabInfos::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  Clear();
  const int count = ini.ReadInteger(section, key(pattern, "TabCount"), 0);
  const QString base = key(pattern, QString());
  for (int i = 0; i < count; ++i) {
    // Stop 0 is always loaded, even with no keys. A later stop is loaded only when at least one of
    // its three keys exists.
    const QString p = base + "Tab%s" + QString::number(i);
    // a count larger than the stops stored stops at the first missing one
    if (i > 0 && !ini.ValueExists(section, key(p, "Pos")) && !ini.ValueExists(section, key(p, "Align")) &&
        !ini.ValueExists(section, key(p, "Leader")))
      break;
    // Add returns the new stop, which then reads its own keys.
    Add()->LoadFromINI(ini, section, p);
  }
}

// ------------------------------------------------------------------ list levels

void TRVListLevel::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  // Numeric fields are written only when they differ from their defaults. The same defaults are
  // used by LoadFromINI.
  writeInt(ini, section, key(pattern, "ListType"), ListType, rvlstBullet);
  writeInt(ini, section, key(pattern, "ImageIndex"), ImageIndex, 0);
  // FormatString is always written, converted to text through DecodeAnsi1252. LoadFromINI reverses
  // this with EncodeAnsi1252.
  ini.WriteString(section, key(pattern, "FormatString"), DecodeAnsi1252(FormatString));
  writeInt(ini, section, key(pattern, "LeftIndent"), LeftIndent, 0);
  writeInt(ini, section, key(pattern, "FirstIndent"), FirstIndent, 10);
  writeInt(ini, section, key(pattern, "MarkerIndent"), MarkerIndent, 0);
  writeInt(ini, section, key(pattern, "MarkerAlignment"), MarkerAlignment, rvmaLeft);
  // A picture is written only when one exists and HasGraphic holds. Its class name goes to
  // "GraphicClass" and its bytes, as uppercase hex, go into 500-character pieces: 600 bytes give
  // 1200 hex characters under "Picture_0", "Picture_1" and "Picture_2".
  if (picture_ && picture_->HasGraphic()) {
    ini.WriteString(section, key(pattern, "GraphicClass"), QString::fromLatin1(picture_->GraphicClass));
    writeLongString(ini, section, key(pattern, "Picture"), QString::fromLatin1(picture_->Data.toHex().toUpper()));
  }
  // The marker font is written as one comma-separated line: name, height, style letters from
  // B/I/U/S, pitch as a number, colour text, charset. For example, bold underlined Arial gives
  // "Arial,<height>,BU,...".
  if (font_) {
    QString letters;
    if (font_->Style & fsBold) letters += 'B';
    if (font_->Style & fsItalic) letters += 'I';
    if (font_->Style & fsUnderline) letters += 'U';
    if (font_->Style & fsStrikeOut) letters += 'S';
    ini.WriteString(section, key(pattern, "Font"),
                    QStringLiteral("%1,%2,%3,%4,%5,%6")
                        .arg(font_->Name)
                        .arg(font_->Height())
                        .arg(letters)
                        .arg(int(font_->Pitch))
                        .arg(QString::fromLatin1(ColorToString(font_->Color)))
                        .arg(font_->Charset));
  }
  // Only these two option bits reach the INI form. Both default to set, so only a cleared bit is
  // written, as "No".
  writeBool(ini, section, key(pattern, "Continuous"), Options & rvloContinuous, true);
  writeBool(ini, section, key(pattern, "LevelReset"), Options & rvloLevelReset, true);
  // Each character is stored as two bytes, low byte first, then as uppercase hex. U+2022 becomes
  // the bytes 0x22, 0x20 and so the text "2220".
  if (!FormatStringW.isEmpty()) {
    QByteArray raw;
    for (QChar c : FormatStringW) {
      raw.append(char(c.unicode() & 0xFF));
      raw.append(char(c.unicode() >> 8));
    }
    ini.WriteString(section, key(pattern, "FormatStringW"), QString::fromLatin1(raw.toHex().toUpper()));
  }
}

namespace {

// Pairs of hexadecimal digits up to the first pair that is not two digits.
QByteArray hexPrefixToBytes(const QString& hex, bool* complete) {
  // complete starts true only for text of even length. Any pair that fails the checks makes it
  // false.
  QByteArray out;
  *complete = hex.size() % 2 == 0;
  // Decoding stops at the first bad pair, and a trailing single character is ignored. "A1B" gives
  // {0xA1} with complete false, and "A1ZZ01" gives {0xA1} with complete false.
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    bool ok = false;
    const uint v = hex.mid(i, 2).toUInt(&ok, 16);
    // A pair must parse as base-16 and both of its characters must also be letters or digits;
    // otherwise decoding ends there.
    if (!ok || !hex[i].isLetterOrNumber() || !hex[i + 1].isLetterOrNumber()) {
      *complete = false;
      break;
    }
    out.append(char(v));
  }
  return out;
}

}  // namespace

void TRVListLevel::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  const int type = ini.ReadInteger(section, key(pattern, "ListType"), rvlstBullet);
  // A stored list type outside rvlstBullet..rvlstUnicodeBullet falls back to rvlstBullet.
  ListType = type >= rvlstBullet && type <= rvlstUnicodeBullet ? static_cast<TRVListType>(type) : rvlstBullet;
  ImageIndex = ini.ReadInteger(section, key(pattern, "ImageIndex"), 0);
  // A missing FormatString reads as an empty text, which is then passed through EncodeAnsi1252.
  FormatString = EncodeAnsi1252(ini.ReadString(section, key(pattern, "FormatString"), QString()));
  LeftIndent = ini.ReadInteger(section, key(pattern, "LeftIndent"), 0);
  FirstIndent = ini.ReadInteger(section, key(pattern, "FirstIndent"), 10);
  MarkerIndent = ini.ReadInteger(section, key(pattern, "MarkerIndent"), 0);
  const int ma = ini.ReadInteger(section, key(pattern, "MarkerAlignment"), rvmaLeft);
  // Marker alignments outside rvmaLeft..rvmaCenter become rvmaLeft.
  MarkerAlignment = ma >= rvmaLeft && ma <= rvmaCenter ? static_cast<TRVMarkerAlignment>(ma) : rvmaLeft;

  const QString cls = ini.ReadString(section, key(pattern, "GraphicClass"), QString());
  // The old picture is dropped before reading, so a level whose section holds no usable picture
  // ends up with none.
  picture_.reset();
  // An empty or unlisted graphic class skips the picture keys entirely.
  if (!cls.isEmpty() && isRegisteredGraphicClass(cls)) {
    bool complete = false;
    // The "Picture_n" pieces are joined before decoding. A bad hex pair anywhere makes complete
    // false, so the picture is rejected as a whole.
    const QByteArray data = hexPrefixToBytes(readLongString(ini, section, key(pattern, "Picture")), &complete);
    TRVListPicture p{cls.toLatin1(), data};
    // the picture must load; otherwise the level has none
    if (complete && !data.isEmpty() && !p.ToImage().isNull()) SetPicture(&p);
  }

  const QString fontKey = key(pattern, "Font");
  // Without a "Font" key the level keeps no font. With one, only the parts present are assigned:
  // "Tahoma,12" sets name and height and leaves style, pitch, colour and charset as Font()
  // returned them.
  if (!ini.ValueExists(section, fontKey)) {
    font_.reset();
  } else {
    TRVMarkerFont& f = Font();
    const QStringList parts = ini.ReadString(section, fontKey, QString()).split(',');
    if (parts.size() > 0) f.Name = parts[0];
    // The height must be a whole number, with '$' allowed for hex; otherwise toInt throws and the
    // rest of the level is not read.
    if (parts.size() > 1) f.SetHeight(toInt(parts[1]));
    if (parts.size() > 2) {
      TFontStyles st = 0;
      // Letters are matched in upper case, so "bi" equals "BI". Unknown letters are ignored, and
      // an empty third part clears every style.
      for (QChar c : parts[2].toUpper()) {
        if (c == 'B') st |= fsBold;
        if (c == 'I') st |= fsItalic;
        if (c == 'U') st |= fsUnderline;
        if (c == 'S') st |= fsStrikeOut;
      }
      f.Style = st;
    }
    if (parts.size() > 3) {
      const int pitch = toInt(parts[3]);
      // A pitch outside fpDefault..fpFixed becomes fpDefault. Text that is not a number throws
      // instead.
      f.Pitch = pitch >= fpDefault && pitch <= fpFixed ? static_cast<TFontPitch>(pitch) : fpDefault;
    }
    if (parts.size() > 4) {
      TColor c = 0;
      // Colour text that StringToColor cannot parse aborts the load with an exception, like a bad
      // number does.
      if (!StringToColor(parts[4].toLatin1(), c))
        throw std::invalid_argument(("'" + parts[4] + "' is not a valid colour").toStdString());
      f.Color = c;
    }
    if (parts.size() > 5) f.Charset = toInt(parts[5]);
  }

  // Options is rebuilt from only the two stored bits, so any other option bit set before loading
  // is lost.
  Options = 0;
  if (readBool(ini, section, key(pattern, "Continuous"), true)) Options |= rvloContinuous;
  if (readBool(ini, section, key(pattern, "LevelReset"), true)) Options |= rvloLevelReset;

  const QString wKey = key(pattern, "FormatStringW");
  // The wide string is cleared first, so an absent key leaves it empty.
  FormatStringW.clear();
  if (ini.ValueExists(section, wKey)) {
    bool complete = false;
    // Decoding stops at the first bad pair. The bytes are then read back low byte first: "2220"
    // gives 0x22, 0x20, which is U+2022; "222041" keeps only that one character.
    const QByteArray raw = hexPrefixToBytes(ini.ReadString(section, wKey, QString()), &complete);
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)  // a last odd byte is dropped
      FormatStringW.append(QChar(char16_t(static_cast<unsigned char>(raw[i]) |
                                          (static_cast<unsigned char>(raw[i + 1]) << 8))));
  }
}

// ------------------------------------------------------------------ styles

void TCustomRVInfo::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  // StyleName is always written, so the type-dependent default in LoadFromINI applies only to
  // sections lacking the key. Standard is stored as 1 or 0 with default 1, so only 0 is written.
  ini.WriteString(section, key(pattern, "StyleName"), StyleName);
  writeInt(ini, section, key(pattern, "BaseStyleNo"), BaseStyleNo, -1);
  writeInt(ini, section, key(pattern, "Standard"), Standard ? 1 : 0, 1);
}

void TCustomRVInfo::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  QString defName = QStringLiteral("List Style");
  // The default name follows the dynamic type: text styles get "Font Style", paragraph styles get
  // "Paragraph Style", and any other derived class gets "List Style".
  if (dynamic_cast<const TFontInfo*>(this))
    defName = QStringLiteral("Font Style");
  else if (dynamic_cast<const TParaInfo*>(this))
    defName = QStringLiteral("Paragraph Style");
  StyleName = ini.ReadString(section, key(pattern, "StyleName"), defName);
  BaseStyleNo = ini.ReadInteger(section, key(pattern, "BaseStyleNo"), -1);
  // Any non-zero stored number counts as true.
  Standard = ini.ReadInteger(section, key(pattern, "Standard"), 1) != 0;
}

void TFontInfo::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  // The base properties share this pattern with the text properties, so their names must not
  // collide.
  TCustomRVInfo::SaveToINI(ini, section, pattern);
  auto k = [&](const char* n) { return key(pattern, QLatin1String(n)); };
  ini.WriteString(section, k("Name"), FontName);
  // Unlike most fields, Name and Jump are written unconditionally. This is why LoadFromINI can
  // tell a saved style from a section that never had a "Jump" key.
  ini.WriteString(section, k("Jump"), Jump ? QStringLiteral("Yes") : QStringLiteral("No"));
  writeInt(ini, section, k("Size"), Size, 10);
  writeInt(ini, section, k("Color"), Color, clWindowText);
  writeInt(ini, section, k("BackColor"), BackColor, clNone);
  writeInt(ini, section, k("HoverBackColor"), HoverBackColor, clNone);
  writeInt(ini, section, k("HoverColor"), HoverColor, clNone);
  // JumpCursor is written whenever it differs from crJump, even for a style that is not a jump.
  writeInt(ini, section, k("JumpCursor"), JumpCursor, crJump);
  writeInt(ini, section, k("Charset"), Charset, DEFAULT_CHARSET);
  writeInt(ini, section, k("CharScale"), CharScale, 100);
  writeInt(ini, section, k("CharSpacing"), CharSpacing, 0);
  writeInt(ini, section, k("BiDiMode"), BiDiMode, rvbdUnspecified);
  writeBool(ini, section, k("Bold"), Style & fsBold, false);
  writeBool(ini, section, k("Underline"), Style & fsUnderline, false);
  writeBool(ini, section, k("StrikeOut"), Style & fsStrikeOut, false);
  writeBool(ini, section, k("Italic"), Style & fsItalic, false);
  writeBool(ini, section, k("Overline"), StyleEx & rvfsOverline, false);
  writeBool(ini, section, k("Caps"), StyleEx & rvfsAllCaps, false);
  writeInt(ini, section, k("Protection"), Protection, 0);
  writeBool(ini, section, k("RTFCode"), Options & rvteoRTFCode, false);
  writeBool(ini, section, k("HTMLCode"), Options & rvteoHTMLCode, false);
  writeInt(ini, section, k("VShift"), VShift, 0);
  writeInt(ini, section, k("NextStyleNo"), NextStyleNo, -1);
  writeBool(ini, section, k("Unicode"), Unicode, false);
}

void TFontInfo::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern, bool jumpByDefault,
                            TRVCursor defJumpCursor) {
  TCustomRVInfo::LoadFromINI(ini, section, pattern);
  auto k = [&](const char* n) { return key(pattern, QLatin1String(n)); };
  FontName = ini.ReadString(section, k("Name"), QStringLiteral("Arial"));
  // The caller's jumpByDefault and defJumpCursor apply only when "Jump" is absent. In that case a
  // stored "JumpCursor" is ignored as well.
  if (ini.ValueExists(section, k("Jump"))) {
    Jump = readBool(ini, section, k("Jump"), false);
    JumpCursor = ini.ReadInteger(section, k("JumpCursor"), crJump);
  } else {
    Jump = jumpByDefault;
    JumpCursor = defJumpCursor;
  }
  Size = ini.ReadInteger(section, k("Size"), 10);
  Color = NormalizeColor(ini.ReadInteger(section, k("Color"), clWindowText));
  BackColor = NormalizeColor(ini.ReadInteger(section, k("BackColor"), clNone));
  HoverBackColor = NormalizeColor(ini.ReadInteger(section, k("HoverBackColor"), clNone));
  HoverColor = NormalizeColor(ini.ReadInteger(section, k("HoverColor"), clNone));
  // Only the low 8 bits of the charset are kept: a stored 300 gives 44.
  Charset = ini.ReadInteger(section, k("Charset"), DEFAULT_CHARSET) & 0xFF;
  CharScale = ini.ReadInteger(section, k("CharScale"), 100);
  CharSpacing = ini.ReadInteger(section, k("CharSpacing"), 0);
  const int bidi = ini.ReadInteger(section, k("BiDiMode"), rvbdUnspecified);
  BiDiMode = bidi >= rvbdUnspecified && bidi <= rvbdRightToLeft ? static_cast<TRVBiDiMode>(bidi) : rvbdUnspecified;
  Style = 0;
  if (readBool(ini, section, k("Bold"), false)) Style |= fsBold;
  if (readBool(ini, section, k("Underline"), false)) Style |= fsUnderline;
  if (readBool(ini, section, k("StrikeOut"), false)) Style |= fsStrikeOut;
  if (readBool(ini, section, k("Italic"), false)) Style |= fsItalic;
  StyleEx = 0;
  if (readBool(ini, section, k("Overline"), false)) StyleEx |= rvfsOverline;
  if (readBool(ini, section, k("Caps"), false)) StyleEx |= rvfsAllCaps;
  // Bits outside rvprAllProtection are masked off rather than kept.
  Protection = static_cast<TRVProtectOptions>(ini.ReadInteger(section, k("Protection"), 0) & rvprAllProtection);
  // "SingleSymbols" is never written by SaveToINI. When present and "Yes", it adds style
  // protection and no-auto-switch on top of the stored protection.
  if (readBool(ini, section, k("SingleSymbols"), false)) Protection |= rvprStyleProtect | rvprDoNotAutoSwitch;
  Options = 0;
  if (readBool(ini, section, k("RTFCode"), false)) Options |= rvteoRTFCode;
  if (readBool(ini, section, k("HTMLCode"), false)) Options |= rvteoHTMLCode;
  VShift = ini.ReadInteger(section, k("VShift"), 0);
  NextStyleNo = ini.ReadInteger(section, k("NextStyleNo"), -1);
  Unicode = readBool(ini, section, k("Unicode"), false);
}

void TParaInfo::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  TCustomRVInfo::SaveToINI(ini, section, pattern);
  auto k = [&](const char* n) { return key(pattern, QLatin1String(n)); };
  // Each field is compared against the same default that LoadFromINI passes to ReadInteger.
  writeInt(ini, section, k("SpaceBefore"), SpaceBefore, 0);
  writeInt(ini, section, k("SpaceAfter"), SpaceAfter, 0);
  writeInt(ini, section, k("LeftIndent"), LeftIndent, 0);
  writeInt(ini, section, k("RightIndent"), RightIndent, 0);
  writeInt(ini, section, k("FirstIndent"), FirstIndent, 0);
  writeInt(ini, section, k("LineSpacing"), LineSpacing, 100);
  writeInt(ini, section, k("LSType"), LineSpacingType, rvlsPercent);
  writeInt(ini, section, k("NextParaNo"), NextParaNo, -1);
  writeInt(ini, section, k("DefStyleNo"), DefStyleNo, -1);
  writeInt(ini, section, k("Alignment"), Alignment, rvaLeft);
  writeInt(ini, section, k("BiDiMode"), BiDiMode, rvbdUnspecified);
  writeBool(ini, section, k("NoWrap"), Options & rvpaoNoWrap, false);
  writeBool(ini, section, k("ReadOnly"), Options & rvpaoReadOnly, false);
  writeBool(ini, section, k("StyleProtect"), Options & rvpaoStyleProtect, false);
  writeBool(ini, section, k("DoNotWantReturns"), Options & rvpaoDoNotWantReturns, false);
  writeBool(ini, section, k("KeepLinesTogether"), Options & rvpaoKeepLinesTogether, false);
  writeBool(ini, section, k("KeepWithNext"), Options & rvpaoKeepWithNext, false);
  // With pattern "%s", the border keys become "BorderWidth", "BorderOffsetsLeft",
  // "BorderVisibleTop" and so on, and the tabs land under "TabTabCount" and "TabTabPos0".
  Border.SaveToINI(ini, section, k("Border%s"));
  Background.SaveToINI(ini, section, k("Background%s"));
  Tabs.SaveToINI(ini, section, k("Tab%s"));
}

void TParaInfo::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  TCustomRVInfo::LoadFromINI(ini, section, pattern);
  auto k = [&](const char* n) { return key(pattern, QLatin1String(n)); };
  SpaceBefore = ini.ReadInteger(section, k("SpaceBefore"), 0);
  SpaceAfter = ini.ReadInteger(section, k("SpaceAfter"), 0);
  LeftIndent = ini.ReadInteger(section, k("LeftIndent"), 0);
  RightIndent = ini.ReadInteger(section, k("RightIndent"), 0);
  FirstIndent = ini.ReadInteger(section, k("FirstIndent"), 0);
  LineSpacing = ini.ReadInteger(section, k("LineSpacing"), 100);
  // Any stored value other than rvlsSpaceBetween, including out-of-range numbers, means
  // rvlsPercent.
  LineSpacingType = ini.ReadInteger(section, k("LSType"), rvlsPercent) == rvlsSpaceBetween ? rvlsSpaceBetween
                                                                                          : rvlsPercent;
  NextParaNo = ini.ReadInteger(section, k("NextParaNo"), -1);
  DefStyleNo = ini.ReadInteger(section, k("DefStyleNo"), -1);
  const int a = ini.ReadInteger(section, k("Alignment"), rvaLeft);
  // Alignments outside rvaLeft..rvaJustify fall back to rvaLeft.
  Alignment = a >= rvaLeft && a <= rvaJustify ? static_cast<TRVAlignment>(a) : rvaLeft;
  const int bidi = ini.ReadInteger(section, k("BiDiMode"), rvbdUnspecified);
  BiDiMode = bidi >= rvbdUnspecified && bidi <= rvbdRightToLeft ? static_cast<TRVBiDiMode>(bidi) : rvbdUnspecified;
  Options = 0;
  if (readBool(ini, section, k("NoWrap"), false)) Options |= rvpaoNoWrap;
  if (readBool(ini, section, k("ReadOnly"), false)) Options |= rvpaoReadOnly;
  if (readBool(ini, section, k("StyleProtect"), false)) Options |= rvpaoStyleProtect;
  if (readBool(ini, section, k("DoNotWantReturns"), false)) Options |= rvpaoDoNotWantReturns;
  if (readBool(ini, section, k("KeepLinesTogether"), false)) Options |= rvpaoKeepLinesTogether;
  if (readBool(ini, section, k("KeepWithNext"), false)) Options |= rvpaoKeepWithNext;
  // The nested parts are read with the same sub-patterns SaveToINI used, which keeps the key names
  // in step.
  Border.LoadFromINI(ini, section, k("Border%s"));
  Background.LoadFromINI(ini, section, k("Background%s"));
  Tabs.LoadFromINI(ini, section, k("Tab%s"));
}

void TRVListInfo::SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const {
  TCustomRVInfo::SaveToINI(ini, section, pattern);
  writeInt(ini, section, key(pattern, "LevelsCount"), Levels.Count(), 0);
  // This key ignores the pattern, so lists sharing one section under different prefixes also share
  // a single "OneLevelPreview" value.
  writeBool(ini, section, QStringLiteral("OneLevelPreview"), OneLevelPreview, false);
  // With pattern "%s" the base is empty, so level 0 uses "Lvl%s0" and its type key is
  // "LvlListType0".
  const QString base = key(pattern, QString());
  for (int i = 0; i < Levels.Count(); ++i)
    Levels[i]->SaveToINI(ini, section, base + "Lvl%s" + QString::number(i));
}

void TRVListInfo::LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) {
  TCustomRVInfo::LoadFromINI(ini, section, pattern);
  const int count = ini.ReadInteger(section, key(pattern, "LevelsCount"), 0);
  // Read from the fixed key, just as SaveToINI writes it.
  OneLevelPreview = readBool(ini, section, QStringLiteral("OneLevelPreview"), false);
  // Existing levels are removed before the stored ones are added.
  Levels.Clear();
  const QString base = key(pattern, QString());
  for (int i = 0; i < count; ++i) {
    const QString p = base + "Lvl%s" + QString::number(i);
    // a hostile count must not make thousands of levels out of nothing
    if (i > 0 && !ini.ValueExists(section, key(p, "FormatString"))) break;
    Levels.Add()->LoadFromINI(ini, section, p);
  }
}

}  // namespace tavolin
