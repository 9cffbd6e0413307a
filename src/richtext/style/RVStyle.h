#pragma once
// The style sheet of rich-text documents: numbered tables of text styles,
// paragraph styles and list styles that documents refer to by index, with
// their borders, backgrounds, tab stops and list levels; equality, similarity
// and merging of styles; the stored forms (property stream, INI sections) and
// the CSS of a style sheet.

#include "platform/PlatformColors.h"
#include "richtext/document/RVClasses.h"
#include "richtext/document/RVImageList.h"
#include "richtext/io/RVFuncs.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavolin {

class IniFile;
class TRVDrawer;
class PropertyReader;
class PropertyWriter;
class TCustomRVData;
class TRVStyle;
class TCustomRVInfos;

// How a piece of text is drawn: selected, hovered, where it stands in its
// item and draw item, whether the control has the focus, and whether the
// marks of blanks are shown.
enum : unsigned {
  rvtsSelected = 0x1,
  rvtsHover = 0x2,
  rvtsItemStart = 0x4,
  rvtsItemEnd = 0x8,
  rvtsDrawItemStart = 0x10,
  rvtsDrawItemEnd = 0x20,
  rvtsControlFocused = 0x40,
  rvtsSpecialCharacters = 0x80,
};
using TRVTextDrawStates = unsigned;
enum TRVPageBreakType { rvpbSoftPageBreak, rvpbPageBreak };

using TRVCursor = int;
constexpr TRVCursor crJump = 101;        // the engine's hyperlink cursor
constexpr TRVCursor crRVFlipArrow = 106; // the cursor over the left selection margin

// ------------------------------------------------------------------ sets and enumerations

// Font styles (bit masks).
enum : std::uint8_t { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
using TFontStyles = std::uint8_t;

enum : std::uint8_t { rvfsOverline = 0x1, rvfsAllCaps = 0x2 };
using TRVFontStyles = std::uint8_t;

enum : std::uint16_t {
  rvprStyleProtect = 0x1,
  rvprModifyProtect = 0x2,
  rvprDeleteProtect = 0x4,
  rvprConcateProtect = 0x8,
  rvprRVFInsertProtect = 0x10,
  rvprDoNotAutoSwitch = 0x20,
  rvprParaStartProtect = 0x40,
  rvprSticking = 0x80,
  rvprStickToTop = 0x100,
  rvprStickToBottom = 0x200,
};
using TRVProtectOptions = std::uint16_t;
constexpr TRVProtectOptions rvprAllProtection = 0x3FF;

enum : std::uint8_t { rvteoHTMLCode = 0x1, rvteoRTFCode = 0x2 };
using TRVTextOptions = std::uint8_t;

enum : std::uint8_t {
  rvpaoNoWrap = 0x1,
  rvpaoReadOnly = 0x2,
  rvpaoStyleProtect = 0x4,
  rvpaoDoNotWantReturns = 0x8,
  rvpaoKeepLinesTogether = 0x10,
  rvpaoKeepWithNext = 0x20,
};
using TRVParaOptions = std::uint8_t;

enum : std::uint8_t { rvloContinuous = 0x1, rvloLevelReset = 0x2, rvloLegalStyleNumbering = 0x4 };
using TRVListLevelOptions = std::uint8_t;

enum TRVBiDiMode : std::uint8_t { rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft };
enum TRVAlignment : std::uint8_t { rvaLeft, rvaRight, rvaCenter, rvaJustify };
enum TRVLineSpacingType : std::uint8_t { rvlsPercent, rvlsSpaceBetween };
enum TRVBorderStyle : std::uint8_t { rvbNone, rvbSingle, rvbDouble, rvbTriple, rvbThickInside, rvbThickOutside };
enum TRVTabAlign : std::uint8_t { rvtaLeft, rvtaRight, rvtaCenter };
enum TRVListType : std::uint8_t {
  rvlstBullet,
  rvlstPicture,
  rvlstImageList,
  rvlstDecimal,
  rvlstLowerAlpha,
  rvlstUpperAlpha,
  rvlstLowerRoman,
  rvlstUpperRoman,
  rvlstImageListCounter,
  rvlstUnicodeBullet,
};
enum TRVMarkerAlignment : std::uint8_t { rvmaLeft, rvmaRight, rvmaCenter };
enum TRVSelectionMode : std::uint8_t { rvsmChar, rvsmWord, rvsmParagraph };
enum TRVSelectionStyle : std::uint8_t { rvssItems, rvssLines };
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

// Property masks of IsEqual and the finders: a set bit names a property.
using TRVTextStyleMask = std::uint32_t;
enum : std::uint32_t {
  rvfiFontName = 1u << 0,
  rvfiSize = 1u << 1,
  rvfiCharset = 1u << 2,
  rvfiUnicode = 1u << 3,
  rvfiBold = 1u << 4,
  rvfiItalic = 1u << 5,
  rvfiUnderline = 1u << 6,
  rvfiStrikeOut = 1u << 7,
  rvfiOverline = 1u << 8,
  rvfiAllCaps = 1u << 9,
  rvfiVShift = 1u << 10,
  rvfiColor = 1u << 11,
  rvfiBackColor = 1u << 12,
  rvfiJump = 1u << 13,
  rvfiHoverBackColor = 1u << 14,
  rvfiHoverColor = 1u << 15,
  rvfiJumpCursor = 1u << 16,
  rvfiNextStyleNo = 1u << 17,
  rvfiProtection = 1u << 18,
  rvfiCharScale = 1u << 19,
  rvfiBaseStyleNo = 1u << 20,
  rvfiBiDiMode = 1u << 21,
  rvfiCharSpacing = 1u << 22,
  rvfiHTMLCode = 1u << 23,
  rvfiRTFCode = 1u << 24,
};
constexpr TRVTextStyleMask RVAllFontInfoProperties = 0x3FFFFFF;

using TRVParaStyleMask = std::uint64_t;
enum : std::uint64_t {
  rvpiFirstIndent = 1ull << 0,
  rvpiLeftIndent = 1ull << 1,
  rvpiRightIndent = 1ull << 2,
  rvpiSpaceBefore = 1ull << 3,
  rvpiSpaceAfter = 1ull << 4,
  rvpiAlignment = 1ull << 5,
  rvpiNextParaNo = 1ull << 6,
  rvpiDefStyleNo = 1ull << 7,
  rvpiLineSpacing = 1ull << 8,
  rvpiLineSpacingType = 1ull << 9,
  rvpiBackground_Color = 1ull << 10,
  rvpiBackground_BO_Left = 1ull << 11,
  rvpiBackground_BO_Top = 1ull << 12,
  rvpiBackground_BO_Right = 1ull << 13,
  rvpiBackground_BO_Bottom = 1ull << 14,
  rvpiBorder_Color = 1ull << 15,
  rvpiBorder_Style = 1ull << 16,
  rvpiBorder_Width = 1ull << 17,
  rvpiBorder_InternalWidth = 1ull << 18,
  rvpiBorder_BO_Left = 1ull << 19,
  rvpiBorder_BO_Top = 1ull << 20,
  rvpiBorder_BO_Right = 1ull << 21,
  rvpiBorder_BO_Bottom = 1ull << 22,
  rvpiBorder_Vis_Left = 1ull << 23,
  rvpiBorder_Vis_Top = 1ull << 24,
  rvpiBorder_Vis_Right = 1ull << 25,
  rvpiBorder_Vis_Bottom = 1ull << 26,
  rvpiNoWrap = 1ull << 27,
  rvpiReadOnly = 1ull << 28,
  rvpiStyleProtect = 1ull << 29,
  rvpiDoNotWantReturns = 1ull << 30,
  rvpiKeepLinesTogether = 1ull << 31,
  rvpiKeepWithNext = 1ull << 32,
  rvpiTabs = 1ull << 33,
  rvpiBiDiMode = 1ull << 34,
};
constexpr TRVParaStyleMask RVAllParaInfoProperties = (1ull << 36) - 1;

// ------------------------------------------------------------------ small parts

// Offsets in pixels on the four sides.
class TRVRect {
 public:
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

  void Assign(const TRVRect& source) { *this = source; }
  void SetAll(std::int32_t value) { Left = Top = Right = Bottom = value; }
  // Plain rectangles as left, top, right, bottom.
  struct Box {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
  };
  void AssignToRect(Box& r) const { r = {Left, Top, Right, Bottom}; }
  void AssignToRectIfGreater(Box& r) const;
  void InflateRect(Box& r) const;
  void InflateRectScaled(Box& r, const TRVDeviceResolutions& sad) const;
  bool IsEqual(const TRVRect& v) const {
    return Left == v.Left && Top == v.Top && Right == v.Right && Bottom == v.Bottom;
  }
  bool IsEqualExcept(const TRVRect& v, bool ignoreLeft, bool ignoreTop, bool ignoreRight, bool ignoreBottom) const;
  bool operator==(const TRVRect& v) const { return IsEqual(v); }

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern);
};

// Visible sides of a border.
class TRVBooleanRect {
 public:
  explicit TRVBooleanRect(bool defValue = true) { SetAll(defValue); }
  bool Left = true, Right = true, Top = true, Bottom = true;

  void Assign(const TRVBooleanRect& source) { *this = source; }
  void SetAll(bool value) { Left = Right = Top = Bottom = value; }
  void SetValues(bool left, bool top, bool right, bool bottom) {
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
  }
  bool IsEqual(const TRVBooleanRect& v) const {
    return Left == v.Left && Top == v.Top && Right == v.Right && Bottom == v.Bottom;
  }
  bool IsEqualEx(bool left, bool top, bool right, bool bottom) const {
    return Left == left && Top == top && Right == right && Bottom == bottom;
  }
  bool IsAllEqual(bool value) const { return Left == value && Top == value && Right == value && Bottom == value; }
  bool IsEqualExcept(const TRVBooleanRect& v, bool ignoreLeft, bool ignoreTop, bool ignoreRight,
                     bool ignoreBottom) const;
  bool operator==(const TRVBooleanRect& v) const { return IsEqual(v); }

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern);
};

class TRVBorder {
 public:
  TColor Color = clWindowText;
  TRVBorderStyle Style = rvbNone;
  std::int32_t Width = 1;
  std::int32_t InternalWidth = 1;
  TRVBooleanRect VisibleBorders{true};
  TRVRect BorderOffsets;

  void Assign(const TRVBorder& source) { *this = source; }
  // The width the border takes in output.
  std::int32_t GetTotalWidth() const;
  // Whether a side is drawn at all.
  bool SideDrawn(int side) const;  // 0 left, 1 top, 2 right, 3 bottom
  // Draws the border around r (left, top, right, bottom: the lines stand on
  // these coordinates), moved out by BorderOffsets: each line of the style
  // from the innermost out, the thick one twice as wide.
  void Draw(const TRVRect::Box& r, QPainter& painter) const;
  // The same on a device: offsets and widths in device pixels.
  void DrawScaled(const TRVRect::Box& r, QPainter& painter, const TRVDeviceResolutions& sad,
                  TRVColorMode colorMode) const;
  void DoDraw(TRVRect::Box r, QPainter& painter, int width, int internalWidth, int onePixel,
              TRVColorMode colorMode) const;
  bool IsEqual(const TRVBorder& v) const;
  bool IsEqualEx(const TRVBorder& v, TRVParaStyleMask ignoreMask) const;
  std::int32_t SimilarityValue(const TRVBorder& v) const;

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern);
};

class TRVBackgroundRect {
 public:
  TColor Color = clNone;
  TRVRect BorderOffsets;

  void Assign(const TRVBackgroundRect& source) { *this = source; }
  void PrepareDraw(TRVRect::Box& r) const { BorderOffsets.InflateRect(r); }
  void PrepareDrawScaled(TRVRect::Box& r, const TRVDeviceResolutions& sad) const;
  // Fills r and one pixel more to the right and below (nothing for clNone
  // and when printing in black and white).
  void Draw(const TRVRect::Box& r, QPainter& painter, bool printing, TRVColorMode colorMode) const;
  bool IsEqual(const TRVBackgroundRect& v) const { return Color == v.Color && BorderOffsets.IsEqual(v.BorderOffsets); }
  bool IsEqualEx(const TRVBackgroundRect& v, TRVParaStyleMask ignoreMask) const;
  std::int32_t SimilarityValue(const TRVBackgroundRect& v) const;

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern);
};

class TRVTabInfos;

class TRVTabInfo {
 public:
  TRVTabAlign Align = rvtaLeft;
  QString Leader;

  std::int32_t Position() const { return position_; }
  // Keeps the owning collection sorted by position.
  void SetPosition(std::int32_t value);
  int Index() const;
  QString GetDisplayName() const;  // "right at 72 (......)"
  void Assign(const TRVTabInfo& source);
  bool IsEqual(const TRVTabInfo& v) const {
    return position_ == v.position_ && Align == v.Align && Leader == v.Leader;
  }

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern);

 private:
  friend class TRVTabInfos;
  std::int32_t position_ = 0;
  TRVTabInfos* owner_ = nullptr;
};

// Tab stops of a paragraph style, kept sorted by position.
class TRVTabInfos {
 public:
  TRVTabInfos() = default;
  TRVTabInfos(const TRVTabInfos& other) { Assign(other); }
  TRVTabInfos& operator=(const TRVTabInfos& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  int Count() const { return items_.Count(); }
  TRVTabInfo* Items(int index) const { return items_.Items(index); }
  TRVTabInfo* operator[](int index) const { return items_.Items(index); }
  // A new stop at position 0 (then re-sorted when its position is set).
  TRVTabInfo* Add();
  // Convenience: a stop with all three values, sorted into place.
  TRVTabInfo* Add(std::int32_t position, TRVTabAlign align = rvtaLeft, const QString& leader = QString());
  void Delete(int index) { items_.Delete(index); }
  void Clear() { items_.Clear(); }
  void Assign(const TRVTabInfos& source);
  bool IsEqual(const TRVTabInfos& v) const;
  std::int32_t SimilarityValue(const TRVTabInfos& v) const;
  // Re-sorts after a position changed.
  void SortTabs();

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern);

 private:
  TRVList<TRVTabInfo> items_;
};

// A list level's marker picture: the graphic's class name ("TBitmap",
// "TPNGObject"...) and its saved data. Absent when the class is empty.
struct TRVListPicture {
  QByteArray GraphicClass;
  QByteArray Data;
  bool HasGraphic() const { return !GraphicClass.isEmpty() && !Data.isEmpty(); }
  bool operator==(const TRVListPicture& o) const { return GraphicClass == o.GraphicClass && Data == o.Data; }
  QImage ToImage() const;
};

// The font of text markers: face "Arial", 8 points by default.
class TRVMarkerFont {
 public:
  QString Name = QStringLiteral("Arial");
  std::int32_t Size = 8;  // points
  TFontStyles Style = 0;
  TColor Color = clWindowText;
  int Charset = DEFAULT_CHARSET;
  TFontPitch Pitch = fpDefault;

  // Height in pixels at 96 dpi as the platform stores it (negative: character height).
  std::int32_t Height() const;
  void SetHeight(std::int32_t height);
  bool IsDefault() const;
  bool IsEqual(const TRVMarkerFont& v) const;
};


class TRVListLevelCollection;

class TRVListLevel {
 public:
  TRVListType ListType = rvlstBullet;
  std::int32_t StartFrom = 1;
  TCustomImageList* ImageList = nullptr;  // not owned
  std::int32_t ImageIndex = 0;
  QByteArray FormatString = QByteArray("\xB7");  // 8-bit marker text or format
  QString FormatStringW;
  std::int32_t LeftIndent = 0;
  std::int32_t FirstIndent = 10;
  std::int32_t MarkerIndent = 0;
  TRVMarkerAlignment MarkerAlignment = rvmaLeft;
  TRVListLevelOptions Options = rvloContinuous | rvloLevelReset;

  TRVListLevel() = default;
  TRVListLevel(const TRVListLevel& other) { Assign(other); }
  TRVListLevel& operator=(const TRVListLevel& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  // Created on first use; HasPicture/HasFont tell without creating.
  TRVListPicture& Picture();
  bool HasPicture() const { return picture_ != nullptr; }
  const TRVListPicture* PictureOrNull() const { return picture_.get(); }
  void SetPicture(const TRVListPicture* picture);  // nil or no graphic frees it
  TRVMarkerFont& Font();
  bool HasFont() const { return font_ != nullptr; }
  const TRVMarkerFont* FontOrNull() const { return font_.get(); }
  void SetFont(const TRVMarkerFont* font);

  void Assign(const TRVListLevel& source);
  bool IsEqual(const TRVListLevel& v) const;
  std::int32_t SimilarityValue(const TRVListLevel& v) const;
  bool HasNumbering() const { return ListType >= rvlstDecimal && ListType <= rvlstImageListCounter; }
  bool HasTextNumbering() const { return ListType >= rvlstDecimal && ListType <= rvlstUpperRoman; }
  bool HasPictureMarker() const { return ListType == rvlstPicture; }
  QString GetDisplayName() const;

  // "<OL type=I>" / "<UL type=circle>"; NoVerticalMargins adds a style with zero margins.
  QByteArray GetHTMLOpenTag(bool noVerticalMargins) const;
  QByteArray GetHTMLCloseTag() const;
  QByteArray GetIndentCSS() const;

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern);

 private:
  std::unique_ptr<TRVListPicture> picture_;
  std::unique_ptr<TRVMarkerFont> font_;
};

class TRVListLevelCollection {
 public:
  TRVListLevelCollection() = default;
  TRVListLevelCollection(const TRVListLevelCollection& o) { Assign(o); }
  TRVListLevelCollection& operator=(const TRVListLevelCollection& o) {
    if (this != &o) Assign(o);
    return *this;
  }
  int Count() const { return items_.Count(); }
  TRVListLevel* Items(int index) const { return items_.Items(index); }
  TRVListLevel* operator[](int index) const { return items_.Items(index); }
  TRVListLevel* Add();
  void Delete(int index) { items_.Delete(index); }
  void Clear() { items_.Clear(); }
  void Assign(const TRVListLevelCollection& source);

 private:
  TRVList<TRVListLevel> items_;
};

// ------------------------------------------------------------------ styles

class TCustomRVInfo {
 public:
  explicit TCustomRVInfo(TCustomRVInfos* collection = nullptr) : collection_(collection) {}
  virtual ~TCustomRVInfo() = default;
  TCustomRVInfo(const TCustomRVInfo&) = delete;
  TCustomRVInfo& operator=(const TCustomRVInfo&) = delete;

  std::int32_t BaseStyleNo = -1;
  QString StyleName;
  bool Standard = true;

  TCustomRVInfos* Collection() const { return collection_; }
  int Index() const;
  QString GetDisplayName() const { return StyleName; }

  // Copies from a style of the same kind; another kind throws std::invalid_argument.
  virtual void Assign(const TCustomRVInfo& source);
  virtual bool SameProperties(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const = 0;
  // Equality while merging: Value is the incoming style, Mapping the target
  // indexes chosen so far for incoming styles. May clear a forward reference of Value.
  virtual bool SamePropertiesMapped(TCustomRVInfo& value, const TRVIntegerList& mapping) const = 0;
  virtual std::int32_t SimilarityValue(const TCustomRVInfo& value) const = 0;

  // Property stream: all properties that differ from the defaults, in the
  // declared order. ReadProperty answers false for names it does not know
  // (the value is then still unread); a malformed value turns the reader bad.
  virtual void WriteProperties(PropertyWriter& w) const;
  virtual bool ReadProperty(const QByteArray& name, PropertyReader& r, bool& unknownValue);

  virtual void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const;
  virtual void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern);

 protected:
  friend class TCustomRVInfos;
  void AssignCommon(const TCustomRVInfo& source);
  TCustomRVInfos* collection_ = nullptr;
};

// A text style.
class TFontInfo : public TCustomRVInfo {
 public:
  explicit TFontInfo(TCustomRVInfos* collection = nullptr);

  QString FontName = QStringLiteral("Arial");
  std::int32_t Size = 10;
  TFontStyles Style = 0;
  TRVFontStyles StyleEx = 0;
  TColor Color = clWindowText;
  TColor BackColor = clNone;
  TColor HoverColor = clNone;
  TColor HoverBackColor = clNone;
  int Charset = DEFAULT_CHARSET;
  std::int32_t CharScale = 100;
  std::int32_t CharSpacing = 0;
  std::int32_t VShift = 0;
  bool Jump = false;
  TRVCursor JumpCursor = crJump;
  std::int32_t NextStyleNo = -1;
  TRVBiDiMode BiDiMode = rvbdUnspecified;
  bool Unicode = false;
  TRVProtectOptions Protection = 0;
  TRVTextOptions Options = 0;

  void Assign(const TCustomRVInfo& source) override;
  // Only face, size, colour, font style and charset of a platform font.
  struct PlainFont {
    QString Name;
    std::int32_t Size = 10;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    int Charset = DEFAULT_CHARSET;
  };
  void AssignFont(const PlainFont& font);
  void AssignTo(PlainFont& font) const;

  bool SameProperties(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const override;
  bool SamePropertiesMapped(TCustomRVInfo& value, const TRVIntegerList& mapping) const override;
  std::int32_t SimilarityValue(const TCustomRVInfo& value) const override;
  bool IsEqual(const TFontInfo& value, TRVTextStyleMask ignoreMask) const;

  // ---- drawing
  // The reading order the text is drawn in: its own, else the paragraph's.
  int EffectiveBiDiMode(int defBiDiMode) const { return BiDiMode != rvbdUnspecified ? BiDiMode : defBiDiMode; }
  // The style's font on the canvas; text with a reading order of its own
  // gets no extra character spacing.
  void Apply(TRVDrawer& canvas, int defBiDiMode) const;
  // The text and brush colours of the canvas for a draw state.
  void ApplyColor(TRVDrawer& canvas, const TRVStyle& style, TRVTextDrawStates state, bool printing,
                  TRVColorMode colorMode) const;
  // Draws s in the box (left, top, width, height) after a gap of
  // spaceBefore pixels, in the canvas's font and colours.
  void Draw(const QString& s, TRVDrawer& canvas, int thisStyleNo, int spaceBefore, int left, int top, int width,
            int height, TRVStyle& style, TRVTextDrawStates state, bool printing, bool previewCorrection,
            TRVColorMode colorMode, int defBiDiMode) const;

  void WriteProperties(PropertyWriter& w) const override;
  bool ReadProperty(const QByteArray& name, PropertyReader& r, bool& unknownValue) override;

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const override;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) override {
    LoadFromINI(ini, section, pattern, false, crJump);
  }
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern, bool jumpByDefault,
                   TRVCursor defJumpCursor);

  // CSS declarations (each with a leading blank), only what differs from
  // BaseStyle when there is one; CR LF after each when Multiline.
  QByteArray SaveCSS(const TFontInfo* baseStyle, bool multiline) const;
};

// A paragraph style.
class TParaInfo : public TCustomRVInfo {
 public:
  explicit TParaInfo(TCustomRVInfos* collection = nullptr);

  std::int32_t FirstIndent = 0;
  std::int32_t LeftIndent = 0;
  std::int32_t RightIndent = 0;
  std::int32_t SpaceBefore = 0;
  std::int32_t SpaceAfter = 0;
  TRVAlignment Alignment = rvaLeft;
  TRVLineSpacingType LineSpacingType = rvlsPercent;
  std::int32_t LineSpacing = 100;
  TRVBorder Border;
  TRVBackgroundRect Background;
  TRVTabInfos Tabs;
  std::int32_t NextParaNo = -1;
  std::int32_t DefStyleNo = -1;
  TRVBiDiMode BiDiMode = rvbdUnspecified;
  TRVParaOptions Options = 0;

  bool ExtraLineSpacing() const;

  void Assign(const TCustomRVInfo& source) override;
  bool SameProperties(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const override;
  bool SamePropertiesMapped(TCustomRVInfo& value, const TRVIntegerList& mapping) const override;
  std::int32_t SimilarityValue(const TCustomRVInfo& value) const override;
  bool IsEqual(const TParaInfo& value, TRVParaStyleMask ignoreMask) const;

  void WriteProperties(PropertyWriter& w) const override;
  bool ReadProperty(const QByteArray& name, PropertyReader& r, bool& unknownValue) override;

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const override;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) override;

  QByteArray SaveCSS(const TParaInfo* baseStyle, bool multiline, bool ignoreLeftAlignment, bool noIndents) const;
};

// A list style.
class TRVListInfo : public TCustomRVInfo {
 public:
  explicit TRVListInfo(TCustomRVInfos* collection = nullptr);

  TRVListLevelCollection Levels;
  bool OneLevelPreview = false;
  std::int32_t ListID = 0;

  // The identifier, drawn at random (1 to 2147483646) while it is 0.
  std::int32_t GetListID();
  bool HasNumbering() const;
  bool AllNumbered() const;
  bool HasTextNumbering() const;

  void Assign(const TCustomRVInfo& source) override;  // ListID is not copied
  bool SameProperties(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const override;
  bool SamePropertiesMapped(TCustomRVInfo& value, const TRVIntegerList& mapping) const override;
  std::int32_t SimilarityValue(const TCustomRVInfo& value) const override;

  void WriteProperties(PropertyWriter& w) const override;
  bool ReadProperty(const QByteArray& name, PropertyReader& r, bool& unknownValue) override;

  void SaveToINI(IniFile& ini, const QString& section, const QString& pattern) const override;
  void LoadFromINI(const IniFile& ini, const QString& section, const QString& pattern) override;

 private:
  std::int32_t listIdForCompare() const;
};

// ------------------------------------------------------------------ collections

enum class TRVStyleKind { Text, Para, List };

// How incoming style tables are taken into the sheet's tables.
enum TRVStyleMergeMode { rvs_merge_SmartMerge, rvs_merge_Map };

class TCustomRVInfos {
 public:
  TCustomRVInfos(TRVStyle* owner, TRVStyleKind kind) : owner_(owner), kind_(kind) {}
  virtual ~TCustomRVInfos() = default;
  TCustomRVInfos(const TCustomRVInfos&) = delete;
  TCustomRVInfos& operator=(const TCustomRVInfos&) = delete;

  TRVStyle* Owner() const { return owner_; }
  TRVStyleKind Kind() const { return kind_; }
  int Count() const { return items_.Count(); }
  TCustomRVInfo* Item(int index) const { return items_.Items(index); }
  int IndexOf(const TCustomRVInfo* item) const { return items_.IndexOf(item); }
  void Delete(int index) { items_.Delete(index); }
  void Clear() { items_.Clear(); }
  // Moves a style to another index (the engine renumbers its references itself).
  void Move(int from, int to) { items_.Move(from, to); }

  // Appends a new style with the class defaults.
  TCustomRVInfo* AddItem();
  // Replaces all styles with copies of Source's (same kind).
  void Assign(const TCustomRVInfos& source);
  // The style names, in order.
  QStringList AssignToStrings() const;

  // Maps incoming styles onto this collection (see TRVStyleMergeMode);
  // TextMapping is the mapping already made for text styles (paragraph styles).
  void MergeStyles(TCustomRVInfos& source, TRVStyleMergeMode mode, TRVIntegerList& mapping,
                   const TRVIntegerList* textMapping);

  // Property stream: the collection value (type byte 14, items, end byte).
  void WriteToStream(PropertyWriter& w) const;
  QByteArray SaveToBytes() const;
  // Reads a collection value into this (emptied) collection. Unknown property
  // names are skipped by their value type and reported through UnknownProperties.
  bool ReadFromStream(PropertyReader& r, bool* unknownProperties = nullptr);
  bool LoadFromBytes(const QByteArray& bytes, bool* unknownProperties = nullptr);

 protected:
  virtual std::unique_ptr<TCustomRVInfo> CreateItem();
  TRVStyle* owner_;
  TRVStyleKind kind_;
  TRVList<TCustomRVInfo> items_;
};

class TFontInfos : public TCustomRVInfos {
 public:
  explicit TFontInfos(TRVStyle* owner = nullptr) : TCustomRVInfos(owner, TRVStyleKind::Text) {}
  // Out of range: the fallback style (white on red), created once.
  TFontInfo* Items(int index);
  TFontInfo* operator[](int index) { return Items(index); }
  const TFontInfo* At(int index) const;  // in range only
  void SetItem(int index, const TFontInfo& value) { Items(index)->Assign(value); }
  TFontInfo* Add();
  std::int32_t PixelsPerInch = 0;

  int FindEqualStyle(int baseStyle, const TFontInfo& style, TRVTextStyleMask mask);
  int FindStyleWithCharset(int baseStyle, int charset);

 private:
  std::unique_ptr<TFontInfo> invalidItem_;
};

class TParaInfos : public TCustomRVInfos {
 public:
  explicit TParaInfos(TRVStyle* owner = nullptr) : TCustomRVInfos(owner, TRVStyleKind::Para) {}
  TParaInfo* Items(int index);
  TParaInfo* operator[](int index) { return Items(index); }
  const TParaInfo* At(int index) const;
  void SetItem(int index, const TParaInfo& value) { Items(index)->Assign(value); }
  TParaInfo* Add();

  int FindEqualStyle(int baseStyle, const TParaInfo& style, TRVParaStyleMask mask);
  int FindStyleWithAlignment(int baseStyle, TRVAlignment alignment);

 private:
  std::unique_ptr<TParaInfo> invalidItem_;
};

class TRVListInfos : public TCustomRVInfos {
 public:
  explicit TRVListInfos(TRVStyle* owner = nullptr) : TCustomRVInfos(owner, TRVStyleKind::List) {}
  // Out of range throws std::out_of_range: list styles have no fallback.
  TRVListInfo* Items(int index) const;
  TRVListInfo* operator[](int index) const { return Items(index); }
  TRVListInfo* Add();
  int FindEqualStyle(const TRVListInfo& style, bool addIfNotFound);

  // Set by the RVF reader while it reads list styles: the document, and how it
  // finds an image list by tag (nullptr when none).
  TCustomRVData* RVData = nullptr;
  std::function<TCustomImageList*(int tag)> ImageListNeeded;
};

// ------------------------------------------------------------------ the style sheet

class TRVStyle {
 public:
  TRVStyle();
  virtual ~TRVStyle();
  TRVStyle(const TRVStyle&) = delete;
  TRVStyle& operator=(const TRVStyle&) = delete;

  QString Name = QStringLiteral("RVStyle1");  // component name written into RVF

  TFontInfos& TextStyles() { return *textStyles_; }
  const TFontInfos& TextStyles() const { return *textStyles_; }
  TParaInfos& ParaStyles() { return *paraStyles_; }
  const TParaInfos& ParaStyles() const { return *paraStyles_; }
  TRVListInfos& ListStyles() { return *listStyles_; }
  const TRVListInfos& ListStyles() const { return *listStyles_; }
  void SetTextStyles(const TFontInfos& v) { textStyles_->Assign(v); }
  void SetParaStyles(const TParaInfos& v) { paraStyles_->Assign(v); }
  void SetListStyles(const TRVListInfos& v) { listStyles_->Assign(v); }

  std::int32_t SpacesInTab = 0;
  std::int32_t DefTabWidth = 48;
  TRVCursor JumpCursor = crJump;
  TRVCursor LineSelectCursor = crRVFlipArrow;
  bool FullRedraw = false;
  bool UseSound = true;
  TColor Color = clWindow;
  TColor HoverColor = clNone;
  TColor CurrentItemColor = clNone;
  TColor SelColor = clHighlight;
  TColor SelTextColor = clHighlightText;
  TColor InactiveSelColor = clHighlight;
  TColor InactiveSelTextColor = clHighlightText;
  TColor CheckpointColor = clGreen;
  TColor CheckpointEvColor = clLime;
  TColor PageBreakColor = clBtnShadow;
  TColor SoftPageBreakColor = clBtnFace;
  TColor LiveSpellingColor = clRed;
  TRVSelectionMode SelectionMode = rvsmWord;
  TRVSelectionStyle SelectionStyle = rvssItems;
  std::int32_t DefUnicodeStyle = -1;
  std::int32_t DefCodePage = 0;  // 0: the program's default 8-bit code page

  // Shown for pictures that cannot be read; drawn on first use.
  const QImage& InvalidPicture();
  void SetInvalidPicture(const QImage* picture);

  // May change StyleHoverSensitive's answer.
  std::function<void(TRVStyle& sender, int styleNo, bool& sensitive)> OnStyleHoverSensitive;

  // ---- drawing: each event starts with DoDefault true; the sheet's own
  // drawing runs only when the handler leaves it so.
  std::function<void(TRVStyle& sender, TRVDrawer& canvas, int styleNo, bool& doDefault)> OnApplyStyle;
  std::function<void(TRVStyle& sender, TRVDrawer& canvas, int styleNo, TRVTextDrawStates state, bool& doDefault)>
      OnApplyStyleColor;
  std::function<void(TRVStyle& sender, const QString& s, TRVDrawer& canvas, int styleNo, int spaceBefore, int left,
                     int top, int width, int height, TRVTextDrawStates state, bool& doDefault)>
      OnDrawStyleText;
  std::function<void(TRVStyle& sender, TRVDrawer& canvas, int styleNo, int left, int top, int width, int height,
                     TRVTextDrawStates state, bool& doDefault)>
      OnDrawTextBack;
  // ItemNo -1: the checkpoint after the last item. ControlWidth: the
  // width of the area the document is shown in.
  std::function<void(TRVStyle& sender, TRVDrawer& canvas, int x, int y, int itemNo, int xShift, bool raiseEvent,
                     int controlWidth, bool& doDefault)>
      OnDrawCheckpoint;
  std::function<void(TRVStyle& sender, TRVDrawer& canvas, int y, int xShift, TRVPageBreakType type,
                     int controlWidth, bool& doDefault)>
      OnDrawPageBreak;
  std::function<void(TRVStyle& sender, TRVDrawer& canvas, int paraNo, const TRVRect::Box& rect, bool& doDefault)>
      OnDrawParaBack;
  // What is being drawn while the text events run: the document, the item
  // and the offset of the drawn text in it.
  TCustomRVData* DrawingRVData = nullptr;
  int DrawingItemNo = -1;
  int DrawingOffsetInItem = 0;

  // Where a tab that starts at x ends (document pixels, leftMargin
  // included): the paragraph's next stop after x, measured from the left
  // margin (from the right indent in right-to-left paragraphs), or the
  // implicit stop leftStop (rightStop for right-to-left text; a hanging
  // indent's left indent) when that comes first, or the next default stop.
  void GetNextTab(int paraNo, int x, int leftMargin, int& tabPos, QString& leader, TRVTabAlign& align,
                  int bidiMode, int leftStop, int rightStop) const;

  void ApplyStyle(TRVDrawer& canvas, int styleNo, int defBiDiMode);
  void ApplyStyleColor(TRVDrawer& canvas, int styleNo, TRVTextDrawStates state, bool printing,
                       TRVColorMode colorMode);
  void DrawStyleText(const QString& s, TRVDrawer& canvas, int itemNo, int offsetInItem, int styleNo,
                     TCustomRVData* rvData, int spaceBefore, int left, int top, int width, int height,
                     TRVTextDrawStates state, bool printing, bool previewCorrection, TRVColorMode colorMode,
                     int defBiDiMode);
  void DrawTextBack(TRVDrawer& canvas, int itemNo, int styleNo, TCustomRVData* rvData, int left, int top, int width,
                    int height, TRVTextDrawStates state);
  void DrawCheckpoint(TRVDrawer& canvas, int x, int y, int itemNo, int xShift, bool raiseEvent, int controlWidth);
  void DrawPageBreak(TRVDrawer& canvas, int y, int xShift, TRVPageBreakType type, int controlWidth);
  void DrawParaBack(TRVDrawer& canvas, int paraNo, const TRVRect::Box& rect, bool printing,
                    TRVColorMode colorMode);

  // Style classes of a descendant sheet.
  virtual std::unique_ptr<TFontInfo> CreateTextStyle(TCustomRVInfos* collection) const;
  virtual std::unique_ptr<TParaInfo> CreateParaStyle(TCustomRVInfos* collection) const;
  virtual std::unique_ptr<TRVListInfo> CreateListStyle(TCustomRVInfos* collection) const;

  TColor GetHoverColor(TColor color) const { return color == clNone ? HoverColor : color; }
  TColor GetHoverColorOfStyle(int styleNo);
  bool StyleHoverSensitive(int styleNo);
  // An image list the host removes: every level forgets it.
  void ImageListRemoved(const TCustomImageList* imageList);

  // Puts the default text and paragraph styles back.
  void ResetTextStyles();
  void ResetParaStyles();

  // The style block of an HTML page: Options 1 bases styles on BaseStyleNo,
  // 2 drops left alignment in rules without a base, 4 writes no element defaults.
  QByteArray SaveCSS(int options);

 private:
  std::unique_ptr<TFontInfos> textStyles_;
  std::unique_ptr<TParaInfos> paraStyles_;
  std::unique_ptr<TRVListInfos> listStyles_;
  std::unique_ptr<QImage> invalidPicture_;
};

// Options of TRVStyle::SaveCSS.
enum : int { rvcssBaseOnBaseStyle = 1, rvcssIgnoreLeftAlignment = 2, rvcssNoDefCSSStyle = 4 };

// 8-bit text appended as it is; CSS text followed by CR LF when Multiline.
void StreamWrite(QByteArray& stream, const QByteArray& s);
void StreamWriteLine(QByteArray& stream, const QByteArray& s);
void StreamWriteCSS(QByteArray& stream, const QByteArray& s, bool multiline);

}  // namespace tavolin
