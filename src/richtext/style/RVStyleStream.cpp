// Style collections in the binary property stream. Properties are written in
// their declared order, base class first, and only when they differ from the
// defaults; the reader takes them in any order and starts every style from
// its class defaults.

#include "platform/PropertyStream.h"
#include "richtext/io/RVStreamNames.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

namespace {

using Names = RVIdentNames;

// The position of a name in each table is the value it stands for: enumeration reads cast the
// index from ValueOfIdent straight to the field. Reordering a table therefore changes what stored
// streams mean.
const Names kFontStyleNames = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
const Names kFontStyleExNames = {"rvfsOverline", "rvfsAllCaps"};
const Names kProtectNames = {"rvprStyleProtect",     "rvprModifyProtect",   "rvprDeleteProtect",
                             "rvprConcateProtect",   "rvprRVFInsertProtect", "rvprDoNotAutoSwitch",
                             "rvprParaStartProtect", "rvprSticking",        "rvprStickToTop",
                             "rvprStickToBottom"};
const Names kTextOptionNames = {"rvteoHTMLCode", "rvteoRTFCode"};
const Names kParaOptionNames = {"rvpaoNoWrap",           "rvpaoReadOnly",          "rvpaoStyleProtect",
                                "rvpaoDoNotWantReturns", "rvpaoKeepLinesTogether", "rvpaoKeepWithNext"};
const Names kLevelOptionNames = {"rvloContinuous", "rvloLevelReset", "rvloLegalStyleNumbering"};
const Names kBiDiNames = {"rvbdUnspecified", "rvbdLeftToRight", "rvbdRightToLeft"};
const Names kAlignmentNames = {"rvaLeft", "rvaRight", "rvaCenter", "rvaJustify"};
const Names kLineSpacingNames = {"rvlsPercent", "rvlsSpaceBetween"};
const Names kBorderStyleNames = {"rvbNone", "rvbSingle", "rvbDouble", "rvbTriple", "rvbThickInside", "rvbThickOutside"};
const Names kTabAlignNames = {"rvtaLeft", "rvtaRight", "rvtaCenter"};
const Names kListTypeNames = {"rvlstBullet",      "rvlstPicture",    "rvlstImageList",        "rvlstDecimal",
                              "rvlstLowerAlpha",  "rvlstUpperAlpha", "rvlstLowerRoman",       "rvlstUpperRoman",
                              "rvlstImageListCounter", "rvlstUnicodeBullet"};
const Names kMarkerAlignNames = {"rvmaLeft", "rvmaRight", "rvmaCenter"};

// Small typed helpers over the reader: each reads one value into a field and
// flags values it cannot take.
struct Rd {
  // On a failed read, each helper leaves the field as it was and sets this shared flag, so a bad
  // value keeps the class default.
  PropertyReader& r;
  bool& unknown;

  template <class T>
  void integer(T& field) {
    // Every integer property is read as 32 bits and cast to the field's type.
    std::int32_t v = 0;
    if (r.ReadInt32(v))
      field = static_cast<T>(v);
    else
      unknown = true;
  }
  void boolean(bool& field) {
    bool v = false;
    if (r.ReadBoolean(v))
      field = v;
    else
      unknown = true;
  }
  void string(QString& field) {
    QString v;
    if (r.ReadString(v))
      field = v;
    else
      unknown = true;
  }
  void color(TColor& field) {
    TColor v = 0;
    if (r.ReadColor(v))
      field = v;
    else
      unknown = true;
  }
  void charset(int& field) {
    int v = 0;
    if (r.ReadCharset(v))
      field = v;
    else
      unknown = true;
  }
  void cursor(int& field) {
    int v = 0;
    if (r.ReadCursor(v))
      field = v;
    else
      unknown = true;
  }
  template <class T>
  void enumeration(T& field, const Names& names) {
    // An identifier not found in names sets the flag and leaves the field unchanged.
    QByteArray ident;
    if (!r.ReadIdent(ident)) {
      unknown = true;
      return;
    }
    const int i = ValueOfIdent(ident, names);
    if (i < 0)
      unknown = true;
    else
      field = static_cast<T>(i);
  }
  template <class T>
  void set(T& field, const Names& names) {
    // The flag is also handed to SetBits along with the member names read.
    QList<QByteArray> members;
    if (!r.ReadSet(members)) {
      unknown = true;
      return;
    }
    field = static_cast<T>(SetBits(members, names, &unknown));
  }
};

void writeInt(PropertyWriter& w, const char* name, std::int64_t v, std::int64_t def) {
  // Each writer emits nothing for a default value, which lets a reader that starts from the class
  // defaults rebuild the same style.
  if (v == def) return;
  w.WritePropName(name);
  w.WriteInteger(v);
}

void writeBool(PropertyWriter& w, const char* name, bool v, bool def) {
  if (v == def) return;
  w.WritePropName(name);
  w.WriteBoolean(v);
}

void writeColor(PropertyWriter& w, const char* name, TColor v, TColor def) {
  if (v == def) return;
  w.WritePropName(name);
  w.WriteColor(v);
}

void writeString(PropertyWriter& w, const char* name, const QString& v, const QString& def) {
  // Empty strings are never written, so an empty StyleName reads back as the class's default name.
  if (v == def || v.isEmpty()) return;
  w.WritePropName(name);
  w.WriteString(v);
}

void writeEnum(PropertyWriter& w, const char* name, int v, int def, const Names& names) {
  if (v == def) return;
  w.WritePropName(name);
  // Enumerations are stored as the identifier at index v of names, not as numbers.
  w.WriteIdent(IdentOfValue(v, names));
}

void writeSet(PropertyWriter& w, const char* name, unsigned v, unsigned def, const Names& names) {
  if (v == def) return;
  w.WritePropName(name);
  w.WriteSet(SetMembers(v, names));
}

// Two uppercase hex digits per byte: 0xB7 gives "B7".
QByteArray hexOf(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

// Pairs of hexadecimal digits to bytes, stopping at the first pair that is not
// two digits; text of odd length gives nothing.
QByteArray bytesOfHex(const QByteArray& hex) {
  QByteArray out;
  // Text of odd length yields nothing at all, whereas a bad pair keeps the bytes before it:
  // "B7ZZ41" gives {0xB7} and "B7A" gives an empty result.
  if (hex.size() % 2 != 0) return out;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out.reserve(hex.size() / 2);
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.append(char(hi * 16 + lo));
  }
  return out;
}

QByteArray wideToHex(const QString& w) {
  QByteArray out;
  out.reserve(w.size() * 4);
  // Each UTF-16 unit becomes four uppercase hex digits, high digits first: U+2022 gives "2022".
  // This order differs from the byte-swapped form used in INI files.
  for (QChar c : w) out.append(QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0'));
  return out;
}

QString hexToWide(const QByteArray& hex) {
  QString out;
  // A length that is not a multiple of 4 gives an empty string. A group with a non-hex character
  // ends the result: "00410042" gives "AB", and "0041XY42" gives "A".
  if (hex.size() % 4 != 0) return out;
  for (qsizetype i = 0; i + 3 < hex.size(); i += 4) {
    bool ok = false;
    const QByteArray group = hex.mid(i, 4);
    for (char c : group)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return out;
    const uint v = group.toUInt(&ok, 16);
    if (!ok) return out;
    out.append(QChar(char16_t(v)));
  }
  return out;
}

// Reads the items of a collection value whose type byte has been consumed.
template <class MakeItem, class ReadProp>
bool readCollectionItems(PropertyReader& r, bool& unknown, MakeItem make, ReadProp readProp) {
  // Returns true only on reaching the end-of-list marker. Hitting the end of the data first marks
  // the reader failed and returns false.
  for (;;) {
    if (r.EndOfList()) return true;
    if (r.AtEnd()) {
      r.Fail();
      return false;
    }
    const TValueType t = r.PeekValueType();
    // An item may be preceded by an integer order value, which is consumed and discarded.
    if (t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64) {
      std::int64_t order = 0;
      r.ReadInteger(order);  // item order: not used
    }
    if (r.ReadValueType() != vaList) {
      r.Fail();
      return false;
    }
    // The item is created before any of its properties are read, so an item with no properties is
    // still added, holding its defaults.
    auto item = make();
    for (;;) {
      const QByteArray name = r.ReadPropName();
      if (!r.ok()) return false;
      if (name.isEmpty()) break;
      bool badValue = false;
      // A property the item does not know is flagged and its value skipped, so the remaining
      // properties still load.
      if (!readProp(item, name, badValue)) {
        unknown = true;
        r.SkipValue();
      }
      if (badValue) unknown = true;
      // A stream error stops the whole collection at once. Callers see it through r.ok().
      if (!r.ok()) return false;
    }
  }
}

bool readCollectionStart(PropertyReader& r) {
  // Marks the reader failed when the next value is not a collection, so callers can stop without
  // reading further.
  if (r.ReadValueType() != vaCollection) {
    r.Fail();
    return false;
  }
  return true;
}

void writeMarkerFont(PropertyWriter& w, const TRVMarkerFont& f) {
  // Each marker font field is written only when it differs from the values the reader expects as
  // defaults.
  if (f.Charset != DEFAULT_CHARSET) {
    w.WritePropName("Font.Charset");
    w.WriteCharset(f.Charset);
  }
  writeColor(w, "Font.Color", f.Color, clWindowText);
  // The height is written only when Size is not 8, and never when it is 0. The reader likewise
  // ignores a height of 0.
  if (f.Size != 8) writeInt(w, "Font.Height", f.Height(), 0);
  // The comparison is case-sensitive, so "arial" is written out.
  if (f.Name.compare(QLatin1String("Arial")) != 0) {
    w.WritePropName("Font.Name");
    w.WriteString(f.Name);
  }
  writeEnum(w, "Font.Pitch", f.Pitch, fpDefault, {"fpDefault", "fpVariable", "fpFixed"});
  writeSet(w, "Font.Style", f.Style, 0, kFontStyleNames);
}

}  // namespace

// ------------------------------------------------------------------ common properties

void TCustomRVInfo::WriteProperties(PropertyWriter& w) const {
  writeInt(w, "BaseStyleNo", BaseStyleNo, -1);
  // The default name is chosen by dynamic type exactly as in TCustomRVInfo::LoadFromINI, so a
  // style named like its class default stores no name.
  QString defName;
  if (dynamic_cast<const TFontInfo*>(this))
    defName = QStringLiteral("Font Style");
  else if (dynamic_cast<const TParaInfo*>(this))
    defName = QStringLiteral("Paragraph Style");
  else
    defName = QStringLiteral("List Style");
  writeString(w, "StyleName", StyleName, defName);
  writeBool(w, "Standard", Standard, true);
}

// Returns true for any of the three base properties, even when the value was bad. Derived classes
// call it first and handle only names for which it returns false.
bool TCustomRVInfo::ReadProperty(const QByteArray& name, PropertyReader& r, bool& unknownValue) {
  Rd rd{r, unknownValue};
  if (name == "BaseStyleNo")
    rd.integer(BaseStyleNo);
  else if (name == "StyleName")
    rd.string(StyleName);
  else if (name == "Standard")
    rd.boolean(Standard);
  else
    return false;
  return true;
}

// ------------------------------------------------------------------ text styles

void TFontInfo::WriteProperties(PropertyWriter& w) const {
  // Base properties come first, matching the declared order the reader does not depend on.
  TCustomRVInfo::WriteProperties(w);
  writeString(w, "FontName", FontName, QStringLiteral("Arial"));
  writeInt(w, "Size", Size, 10);
  writeSet(w, "Style", Style, 0, kFontStyleNames);
  writeSet(w, "StyleEx", StyleEx, 0, kFontStyleExNames);
  writeColor(w, "Color", Color, clWindowText);
  writeColor(w, "BackColor", BackColor, clNone);
  writeColor(w, "HoverColor", HoverColor, clNone);
  writeColor(w, "HoverBackColor", HoverBackColor, clNone);
  if (Charset != DEFAULT_CHARSET) {
    w.WritePropName("Charset");
    w.WriteCharset(Charset);
  }
  writeInt(w, "CharScale", CharScale, 100);
  writeInt(w, "CharSpacing", CharSpacing, 0);
  writeInt(w, "VShift", VShift, 0);
  writeBool(w, "Jump", Jump, false);
  // The cursor has its own stream form and is written only when it is not crJump.
  if (JumpCursor != crJump) {
    w.WritePropName("JumpCursor");
    w.WriteCursor(JumpCursor);
  }
  writeInt(w, "NextStyleNo", NextStyleNo, -1);
  writeEnum(w, "BiDiMode", BiDiMode, rvbdUnspecified, kBiDiNames);
  writeBool(w, "Unicode", Unicode, false);
  writeSet(w, "Protection", Protection, 0, kProtectNames);
  writeSet(w, "Options", Options, 0, kTextOptionNames);
}

bool TFontInfo::ReadProperty(const QByteArray& name, PropertyReader& r, bool& unknownValue) {
  // Base properties are tried first, so a derived class never sees their names.
  if (TCustomRVInfo::ReadProperty(name, r, unknownValue)) return true;
  Rd rd{r, unknownValue};
  if (name == "FontName")
    rd.string(FontName);
  else if (name == "Size")
    rd.integer(Size);
  else if (name == "Style")
    rd.set(Style, kFontStyleNames);
  else if (name == "StyleEx")
    rd.set(StyleEx, kFontStyleExNames);
  else if (name == "Color")
    rd.color(Color);
  else if (name == "BackColor")
    rd.color(BackColor);
  else if (name == "HoverColor")
    rd.color(HoverColor);
  else if (name == "HoverBackColor")
    rd.color(HoverBackColor);
  else if (name == "Charset")
    rd.charset(Charset);
  else if (name == "CharScale")
    rd.integer(CharScale);
  else if (name == "CharSpacing")
    rd.integer(CharSpacing);
  else if (name == "VShift")
    rd.integer(VShift);
  else if (name == "Jump")
    rd.boolean(Jump);
  else if (name == "JumpCursor")
    rd.cursor(JumpCursor);
  else if (name == "NextStyleNo")
    rd.integer(NextStyleNo);
  else if (name == "BiDiMode")
    rd.enumeration(BiDiMode, kBiDiNames);
  else if (name == "Unicode")
    rd.boolean(Unicode);
  else if (name == "Protection")
    rd.set(Protection, kProtectNames);
  else if (name == "Options")
    rd.set(Options, kTextOptionNames);
  else if (name == "SingleSymbols") {  // an old form of two protection flags
    // Protection is assigned wholesale when read. A "Protection" property that comes after
    // "SingleSymbols" therefore replaces the two flags added here.
    bool v = false;
    rd.boolean(v);
    if (v) Protection |= rvprStyleProtect | rvprDoNotAutoSwitch;
  } else
    return false;
  return true;
}

// ------------------------------------------------------------------ paragraph styles

void TParaInfo::WriteProperties(PropertyWriter& w) const {
  // Border and background fields are flattened into dotted names, such as
  // "Border.VisibleBorders.Left", rather than nested values.
  TCustomRVInfo::WriteProperties(w);
  writeInt(w, "FirstIndent", FirstIndent, 0);
  writeInt(w, "LeftIndent", LeftIndent, 0);
  writeInt(w, "RightIndent", RightIndent, 0);
  writeInt(w, "SpaceBefore", SpaceBefore, 0);
  writeInt(w, "SpaceAfter", SpaceAfter, 0);
  writeEnum(w, "Alignment", Alignment, rvaLeft, kAlignmentNames);
  writeEnum(w, "LineSpacingType", LineSpacingType, rvlsPercent, kLineSpacingNames);
  writeInt(w, "LineSpacing", LineSpacing, 100);
  writeColor(w, "Border.Color", Border.Color, clWindowText);
  writeEnum(w, "Border.Style", Border.Style, rvbNone, kBorderStyleNames);
  writeInt(w, "Border.Width", Border.Width, 1);
  writeInt(w, "Border.InternalWidth", Border.InternalWidth, 1);
  writeBool(w, "Border.VisibleBorders.Left", Border.VisibleBorders.Left, true);
  writeBool(w, "Border.VisibleBorders.Right", Border.VisibleBorders.Right, true);
  writeBool(w, "Border.VisibleBorders.Top", Border.VisibleBorders.Top, true);
  writeBool(w, "Border.VisibleBorders.Bottom", Border.VisibleBorders.Bottom, true);
  writeInt(w, "Border.BorderOffsets.Left", Border.BorderOffsets.Left, 0);
  writeInt(w, "Border.BorderOffsets.Top", Border.BorderOffsets.Top, 0);
  writeInt(w, "Border.BorderOffsets.Right", Border.BorderOffsets.Right, 0);
  writeInt(w, "Border.BorderOffsets.Bottom", Border.BorderOffsets.Bottom, 0);
  writeColor(w, "Background.Color", Background.Color, clNone);
  writeInt(w, "Background.BorderOffsets.Left", Background.BorderOffsets.Left, 0);
  writeInt(w, "Background.BorderOffsets.Top", Background.BorderOffsets.Top, 0);
  writeInt(w, "Background.BorderOffsets.Right", Background.BorderOffsets.Right, 0);
  writeInt(w, "Background.BorderOffsets.Bottom", Background.BorderOffsets.Bottom, 0);
  // Tabs form a nested collection: one list per stop, holding Align when not left, Position
  // always, and Leader when non-empty, closed by a final list end.
  if (Tabs.Count() > 0) {
    w.WritePropName("Tabs");
    w.WriteCollectionBegin();
    for (int i = 0; i < Tabs.Count(); ++i) {
      const TRVTabInfo* t = Tabs[i];
      w.WriteListBegin();
      writeEnum(w, "Align", t->Align, rvtaLeft, kTabAlignNames);
      w.WritePropName("Position");
      w.WriteInteger(t->Position());
      writeString(w, "Leader", t->Leader, QString());
      w.WriteListEnd();
    }
    w.WriteListEnd();
  }
  writeInt(w, "NextParaNo", NextParaNo, -1);
  writeInt(w, "DefStyleNo", DefStyleNo, -1);
  writeEnum(w, "BiDiMode", BiDiMode, rvbdUnspecified, kBiDiNames);
  writeSet(w, "Options", Options, 0, kParaOptionNames);
}

bool TParaInfo::ReadProperty(const QByteArray& name, PropertyReader& r, bool& unknownValue) {
  if (TCustomRVInfo::ReadProperty(name, r, unknownValue)) return true;
  Rd rd{r, unknownValue};
  // Matches names like "Border.BorderOffsets.Left" by prefix and side. An unknown side returns
  // false, so the chain goes on and the name ends up reported as unknown.
  auto rect = [&](const QByteArray& prefix, TRVRect& box) {
    if (!name.startsWith(prefix)) return false;
    const QByteArray side = name.mid(prefix.size());
    if (side == "Left")
      rd.integer(box.Left);
    else if (side == "Top")
      rd.integer(box.Top);
    else if (side == "Right")
      rd.integer(box.Right);
    else if (side == "Bottom")
      rd.integer(box.Bottom);
    else
      return false;
    return true;
  };
  if (name == "FirstIndent")
    rd.integer(FirstIndent);
  else if (name == "LeftIndent")
    rd.integer(LeftIndent);
  else if (name == "RightIndent")
    rd.integer(RightIndent);
  else if (name == "SpaceBefore")
    rd.integer(SpaceBefore);
  else if (name == "SpaceAfter")
    rd.integer(SpaceAfter);
  else if (name == "Alignment")
    rd.enumeration(Alignment, kAlignmentNames);
  else if (name == "LineSpacingType")
    rd.enumeration(LineSpacingType, kLineSpacingNames);
  else if (name == "LineSpacing")
    rd.integer(LineSpacing);
  else if (name == "Border.Color")
    rd.color(Border.Color);
  else if (name == "Border.Style")
    rd.enumeration(Border.Style, kBorderStyleNames);
  else if (name == "Border.Width")
    rd.integer(Border.Width);
  else if (name == "Border.InternalWidth")
    rd.integer(Border.InternalWidth);
  else if (name == "Border.VisibleBorders.Left")
    rd.boolean(Border.VisibleBorders.Left);
  else if (name == "Border.VisibleBorders.Right")
    rd.boolean(Border.VisibleBorders.Right);
  else if (name == "Border.VisibleBorders.Top")
    rd.boolean(Border.VisibleBorders.Top);
  else if (name == "Border.VisibleBorders.Bottom")
    rd.boolean(Border.VisibleBorders.Bottom);
  else if (rect("Border.BorderOffsets.", Border.BorderOffsets)) {
  } else if (name == "Background.Color")
    rd.color(Background.Color);
  else if (rect("Background.BorderOffsets.", Background.BorderOffsets)) {
  } else if (name == "Tabs") {
    // Reading Tabs replaces all existing stops.
    Tabs.Clear();
    // On a wrong value type the reader is already failed. Returning true here still counts the
    // name as known, and the caller's r.ok() check ends the read.
    if (!readCollectionStart(r)) return true;
    // The result is not checked here: a failure stays in the reader's state, which
    // readCollectionItems in the caller tests after this property.
    readCollectionItems(
        r, unknownValue, [this] { return Tabs.Add(); },
        [&r](TRVTabInfo* t, const QByteArray& prop, bool& bad) {
          Rd tr{r, bad};
          if (prop == "Align") {
            tr.enumeration(t->Align, kTabAlignNames);
          } else if (prop == "Position") {
            // Seeded with the current position, so a failed read leaves the stop where it was
            // before SetPosition is applied.
            std::int32_t pos = t->Position();
            tr.integer(pos);
            t->SetPosition(pos);
          } else if (prop == "Leader") {
            tr.string(t->Leader);
          } else {
            return false;
          }
          return true;
        });
    // A stop without a position stays at 0 where it was added: sort once read.
    Tabs.SortTabs();
  } else if (name == "NextParaNo")
    rd.integer(NextParaNo);
  else if (name == "DefStyleNo")
    rd.integer(DefStyleNo);
  else if (name == "BiDiMode")
    rd.enumeration(BiDiMode, kBiDiNames);
  else if (name == "Options")
    rd.set(Options, kParaOptionNames);
  else
    return false;
  return true;
}

// ------------------------------------------------------------------ list styles

void TRVListInfo::WriteProperties(PropertyWriter& w) const {
  TCustomRVInfo::WriteProperties(w);
  // ILTag is written only when the owning collection is a TRVListInfos that has RVData or an
  // ImageListNeeded callback, and the level has an image list.
  const auto* infos = dynamic_cast<const TRVListInfos*>(collection_);
  const bool withDocument = infos && (infos->RVData || infos->ImageListNeeded);
  if (Levels.Count() > 0) {
    w.WritePropName("Levels");
    w.WriteCollectionBegin();
    for (int i = 0; i < Levels.Count(); ++i) {
      const TRVListLevel& l = *Levels[i];
      w.WriteListBegin();
      writeEnum(w, "ListType", l.ListType, rvlstBullet, kListTypeNames);
      writeInt(w, "StartFrom", l.StartFrom, 1);
      writeInt(w, "ImageIndex", l.ImageIndex, 0);
      writeInt(w, "LeftIndent", l.LeftIndent, 0);
      writeInt(w, "FirstIndent", l.FirstIndent, 10);
      writeInt(w, "MarkerIndent", l.MarkerIndent, 0);
      writeEnum(w, "MarkerAlignment", l.MarkerAlignment, rvmaLeft, kMarkerAlignNames);
      if (const TRVListPicture* p = l.PictureOrNull(); p && p->HasGraphic()) {
        QByteArray data;
        // The picture is stored as a one-byte name length, then the class name cut to 255 bytes,
        // then the raw data. "TBitmap" gives the byte 7, the seven name bytes, then the data.
        const QByteArray cls = p->GraphicClass.left(255);
        data.append(char(cls.size()));
        data.append(cls);
        data.append(p->Data);
        w.WritePropName("Picture.Data");
        w.WriteBinary(data);
      }
      if (const TRVMarkerFont* f = l.FontOrNull()) writeMarkerFont(w, *f);
      // A level whose options are exactly Continuous plus LevelReset writes no Options.
      writeSet(w, "Options", l.Options, rvloContinuous | rvloLevelReset, kLevelOptionNames);
      if (withDocument && l.ImageList) {
        w.WritePropName("ILTag");
        w.WriteInteger(l.ImageList->Tag);
      }
      // FormatString is written as hex unless it is exactly the one byte 0xB7. An empty
      // FormatString is still written, as empty hex.
      if (l.FormatString != QByteArray("\xB7")) {
        w.WritePropName("FormatStringCode");
        w.WriteAnsiString(hexOf(l.FormatString));
      }
      if (!l.FormatStringW.isEmpty()) {
        w.WritePropName("FormatStringWCode");
        w.WriteAnsiString(wideToHex(l.FormatStringW));
      }
      w.WriteListEnd();
    }
    w.WriteListEnd();
  }
  writeBool(w, "OneLevelPreview", OneLevelPreview, false);
  // The list ID is always written, even when no other property is.
  w.WritePropName("LstID");
  w.WriteInteger(const_cast<TRVListInfo*>(this)->GetListID());
}

bool TRVListInfo::ReadProperty(const QByteArray& name, PropertyReader& r, bool& unknownValue) {
  if (TCustomRVInfo::ReadProperty(name, r, unknownValue)) return true;
  Rd rd{r, unknownValue};
  if (name == "Levels") {
    // Reading Levels replaces every existing level.
    Levels.Clear();
    if (!readCollectionStart(r)) return true;
    // infos is null when the owner is not a TRVListInfos. Image lists then resolve to null.
    auto* infos = dynamic_cast<TRVListInfos*>(collection_);
    readCollectionItems(
        r, unknownValue, [this] { return Levels.Add(); },
        [&r, infos](TRVListLevel* l, const QByteArray& prop, bool& bad) {
          Rd lr{r, bad};
          if (prop == "ListType")
            lr.enumeration(l->ListType, kListTypeNames);
          else if (prop == "StartFrom")
            lr.integer(l->StartFrom);
          else if (prop == "ImageIndex")
            lr.integer(l->ImageIndex);
          else if (prop == "LeftIndent")
            lr.integer(l->LeftIndent);
          else if (prop == "FirstIndent")
            lr.integer(l->FirstIndent);
          else if (prop == "MarkerIndent")
            lr.integer(l->MarkerIndent);
          else if (prop == "MarkerAlignment")
            lr.enumeration(l->MarkerAlignment, kMarkerAlignNames);
          else if (prop == "Options")
            lr.set(l->Options, kLevelOptionNames);
          else if (prop == "ImageList") {
            // a component reference of a form: no such components here
            r.SkipValue();
          } else if (prop == "ILTag") {
            int tag = 0;
            lr.integer(tag);
            // The tag is turned back into an image list only through the owner's ImageListNeeded
            // callback; without one, the level gets no image list.
            l->ImageList = infos && infos->ImageListNeeded ? infos->ImageListNeeded(tag) : nullptr;
          } else if (prop == "FormatStringCode" || prop == "FormatStringWCode") {
            QByteArray hex;
            if (!r.ReadAnsiString(hex)) {
              bad = true;
            } else if (prop == "FormatStringCode") {
              // Odd-length hex gives an empty FormatString, and a bad pair truncates it (see
              // bytesOfHex).
              l->FormatString = bytesOfHex(hex);
            } else {
              l->FormatStringW = hexToWide(hex);
            }
          } else if (prop == "FormatString") {
            // The plain forms "FormatString" and "FormatStringW" are accepted as well as the hex
            // ones.
            QByteArray s;
            if (r.ReadAnsiString(s))
              l->FormatString = s;
            else
              bad = true;
          } else if (prop == "FormatStringW") {
            lr.string(l->FormatStringW);
          } else if (prop == "Picture.Data") {
            QByteArray data;
            if (!r.ReadBinary(data) || data.isEmpty()) {
              bad = true;
            } else {
              // The first byte gives the class name length n, and at least 1 + n bytes must
              // follow. The data part may be empty, and the class name is not checked against any
              // list here, unlike the INI reader.
              const int n = static_cast<unsigned char>(data[0]);
              if (data.size() < 1 + n) {
                bad = true;
              } else {
                TRVListPicture p{data.mid(1, n), data.mid(1 + n)};
                l->SetPicture(&p);
              }
            }
          } else if (prop.startsWith("Font.")) {
            // Every "Font." property goes through Font(), even one whose field name is then
            // rejected.
            TRVMarkerFont& f = l->Font();
            const QByteArray fp = prop.mid(5);
            if (fp == "Charset")
              lr.charset(f.Charset);
            else if (fp == "Color")
              lr.color(f.Color);
            else if (fp == "Height") {
              std::int32_t h = 0;
              lr.integer(h);
              // A height of 0 is ignored, which mirrors writeMarkerFont never writing one.
              if (h != 0) f.SetHeight(h);
            } else if (fp == "Size")
              lr.integer(f.Size);
            else if (fp == "Name")
              lr.string(f.Name);
            else if (fp == "Pitch")
              lr.enumeration(f.Pitch, {"fpDefault", "fpVariable", "fpFixed"});
            else if (fp == "Style")
              lr.set(f.Style, kFontStyleNames);
            else
              return false;
          } else {
            return false;
          }
          return true;
        });
  } else if (name == "OneLevelPreview")
    rd.boolean(OneLevelPreview);
  else if (name == "LstID")
    rd.integer(ListID);
  else
    return false;
  return true;
}

// ------------------------------------------------------------------ collections

void TCustomRVInfos::WriteToStream(PropertyWriter& w) const {
  // Each item becomes one list of its non-default properties. The final list end closes the
  // collection.
  w.WriteCollectionBegin();
  for (int i = 0; i < Count(); ++i) {
    w.WriteListBegin();
    Item(i)->WriteProperties(w);
    w.WriteListEnd();
  }
  w.WriteListEnd();
}

QByteArray TCustomRVInfos::SaveToBytes() const {
  QByteArray out;
  // The writer fills out, which is returned once the whole collection is written.
  PropertyWriter w(out);
  WriteToStream(w);
  return out;
}

bool TCustomRVInfos::ReadFromStream(PropertyReader& r, bool* unknownProperties) {
  // Items are cleared first, so after a failed read the collection holds only the items read
  // before the error.
  Clear();
  bool unknown = false;
  if (!readCollectionStart(r)) return false;
  const bool ok = readCollectionItems(
      r, unknown, [this] { return AddItem(); },
      [&r](TCustomRVInfo* item, const QByteArray& name, bool& bad) { return item->ReadProperty(name, r, bad); });
  // The flag is only ever set to true, never cleared, so the caller must initialise it.
  if (unknownProperties && unknown) *unknownProperties = true;
  // Success needs both the end-of-list marker and a reader with no recorded failure.
  return ok && r.ok();
}

bool TCustomRVInfos::LoadFromBytes(const QByteArray& bytes, bool* unknownProperties) {
  // The reader works over bytes and hands straight to ReadFromStream.
  PropertyReader r(bytes);
  return ReadFromStream(r, unknownProperties);
}

}  // namespace tavolin
