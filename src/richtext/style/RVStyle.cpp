/*
 * Implements a style sheet: text, paragraph and list styles, the collections that hold them, and
 * the owning TRVStyle that creates and resets them. Each style kind offers three ways to compare:
 * an exact test that can ignore chosen properties through a mask, SameProperties for merging, and
 * SimilarityValue, a weighted score that rises with likeness. MergeStyles uses these to map each
 * incoming style onto an index in this collection, appending copies where needed. It then rewrites
 * the references held by the appended styles through that mapping. Out-of-range text and paragraph
 * lookups get a marked placeholder style, while list lookups throw.
 */
#include "richtext/style/RVStyle.h"

#include "platform/metafile/Metafile.h"
#include "platform/PictureFile.h"
#include "richtext/style/RVMapWht.h"

#include <QPainter>
#include <QRandomGenerator>

#include <stdexcept>

namespace tavolin {

namespace {

// Font and style names are compared without regard to case everywhere in this file.
bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Computes a*b/c in 64 bits, rounding half away from zero. For example, 10*72/96 is 7.5 and
// becomes 8. Returns -1 when c is zero.
int mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  std::int64_t p = a * b;
  const bool neg = (p < 0) != (c < 0);
  p = p < 0 ? -p : p;
  const std::int64_t d = c < 0 ? -c : c;
  const std::int64_t q = (p + d / 2) / d;
  return static_cast<int>(neg ? -q : q);
}

// Used by Assign overrides: a source of any other dynamic type throws std::invalid_argument
// instead of being copied partly.
template <class T>
const T& sameKind(const TCustomRVInfo& source) {
  const T* s = dynamic_cast<const T*>(&source);
  if (!s) throw std::invalid_argument("Cannot assign a style of another kind");
  return *s;
}

}  // namespace

// ------------------------------------------------------------------ TRVRect, TRVBooleanRect

void TRVRect::AssignToRectIfGreater(Box& r) const {
  // Each side takes the larger of its own value and the rectangle's value, so r ends up at least
  // as large as this on every side.
  if (Left > r.Left) r.Left = Left;
  if (Top > r.Top) r.Top = Top;
  if (Right > r.Right) r.Right = Right;
  if (Bottom > r.Bottom) r.Bottom = Bottom;
}

// Left and Top are subtracted and Right and Bottom are added, so positive values grow r outward on
// all four sides.
void TRVRect::InflateRect(Box& r) const {
  r.Left -= Left;
  r.Top -= Top;
  r.Right += Right;
  r.Bottom += Bottom;
}

bool TRVRect::IsEqualExcept(const TRVRect& v, bool ignoreLeft, bool ignoreTop, bool ignoreRight,
                            bool ignoreBottom) const {
  // A true ignore flag makes that side count as equal whatever its value.
  return (ignoreLeft || Left == v.Left) && (ignoreTop || Top == v.Top) && (ignoreRight || Right == v.Right) &&
         (ignoreBottom || Bottom == v.Bottom);
}

bool TRVBooleanRect::IsEqualExcept(const TRVBooleanRect& v, bool ignoreLeft, bool ignoreTop, bool ignoreRight,
                                   bool ignoreBottom) const {
  return (ignoreLeft || Left == v.Left) && (ignoreTop || Top == v.Top) && (ignoreRight || Right == v.Right) &&
         (ignoreBottom || Bottom == v.Bottom);
}

// ------------------------------------------------------------------ TRVBorder, TRVBackgroundRect

std::int32_t TRVBorder::GetTotalWidth() const {
  // Thick styles count one and a half widths in integer division. Width 3 with InternalWidth 2
  // gives 3*3/2 + 2 = 6.
  switch (Style) {
    case rvbNone:
      return 0;
    case rvbSingle:
      return Width;
    case rvbDouble:
      return Width + InternalWidth;
    case rvbTriple:
      return Width + 2 * InternalWidth;
    case rvbThickInside:
    case rvbThickOutside:
      return Width * 3 / 2 + InternalWidth;
  }
  // Reached only for a Style value outside the listed cases.
  return 0;
}

// Sides are 0 left, 1 top, 2 right, anything else bottom. No side is drawn when Style is rvbNone,
// whatever VisibleBorders holds.
bool TRVBorder::SideDrawn(int side) const {
  if (Style == rvbNone) return false;
  switch (side) {
    case 0:
      return VisibleBorders.Left;
    case 1:
      return VisibleBorders.Top;
    case 2:
      return VisibleBorders.Right;
    default:
      return VisibleBorders.Bottom;
  }
}

bool TRVBorder::IsEqual(const TRVBorder& v) const {
  return Style == v.Style && Color == v.Color && Width == v.Width && InternalWidth == v.InternalWidth &&
         BorderOffsets.IsEqual(v.BorderOffsets) && VisibleBorders.IsEqual(v.VisibleBorders);
}

// Each set mask bit drops one property from the comparison, so a mask of zero gives the same
// result as IsEqual.
bool TRVBorder::IsEqualEx(const TRVBorder& v, TRVParaStyleMask m) const {
  return ((m & rvpiBorder_Style) || Style == v.Style) && ((m & rvpiBorder_Color) || Color == v.Color) &&
         ((m & rvpiBorder_Width) || Width == v.Width) &&
         ((m & rvpiBorder_InternalWidth) || InternalWidth == v.InternalWidth) &&
         BorderOffsets.IsEqualExcept(v.BorderOffsets, m & rvpiBorder_BO_Left, m & rvpiBorder_BO_Top,
                                     m & rvpiBorder_BO_Right, m & rvpiBorder_BO_Bottom) &&
         VisibleBorders.IsEqualExcept(v.VisibleBorders, m & rvpiBorder_Vis_Left, m & rvpiBorder_Vis_Top,
                                      m & rvpiBorder_Vis_Right, m & rvpiBorder_Vis_Bottom);
}

// Line properties are scored once per side that both borders draw, so two fully drawn borders
// count colour, widths and style four times.
std::int32_t TRVBorder::SimilarityValue(const TRVBorder& v) const {
  std::int32_t result = 0;
  int both = 0;
  for (int side = 0; side < 4; ++side)
    if (SideDrawn(side) && v.SideDrawn(side)) ++both;
  if (both > 0)
    result += both * (CompareColorValues(v.Color, Color, 3333, 3000) + CompareIntValues(Width, v.Width, 1000) +
                      CompareIntValues(InternalWidth, v.InternalWidth, 1000) + (Style == v.Style ? 1000 : 0));
  // Offsets are compared only on sides drawn by both. A side drawn by neither scores +20000, and a
  // side drawn by only one scores -20000.
  const std::int32_t mine[4] = {BorderOffsets.Left, BorderOffsets.Top, BorderOffsets.Right, BorderOffsets.Bottom};
  const std::int32_t theirs[4] = {v.BorderOffsets.Left, v.BorderOffsets.Top, v.BorderOffsets.Right,
                                  v.BorderOffsets.Bottom};
  for (int side = 0; side < 4; ++side) {
    const bool a = SideDrawn(side), b = v.SideDrawn(side);
    if (!a && !b)
      result += 20000;
    else if (a != b)
      result -= 20000;
    else
      result += CompareIntValues(mine[side], theirs[side], 100);
  }
  return result;
}

bool TRVBackgroundRect::IsEqualEx(const TRVBackgroundRect& v, TRVParaStyleMask m) const {
  return ((m & rvpiBackground_Color) || Color == v.Color) &&
         BorderOffsets.IsEqualExcept(v.BorderOffsets, m & rvpiBackground_BO_Left, m & rvpiBackground_BO_Top,
                                     m & rvpiBackground_BO_Right, m & rvpiBackground_BO_Bottom);
}

std::int32_t TRVBackgroundRect::SimilarityValue(const TRVBackgroundRect& v) const {
  // The background colour outweighs the offsets by far. The colour's "same brightness" bonus alone
  // is 50000, against 100 per matching offset.
  return CompareColorValues(Color, v.Color, 10000, 50000) +
         CompareIntValues(BorderOffsets.Left, v.BorderOffsets.Left, 100) +
         CompareIntValues(BorderOffsets.Top, v.BorderOffsets.Top, 100) +
         CompareIntValues(BorderOffsets.Right, v.BorderOffsets.Right, 100) +
         CompareIntValues(BorderOffsets.Bottom, v.BorderOffsets.Bottom, 100);
}

// ------------------------------------------------------------------ tab stops

void TRVTabInfo::SetPosition(std::int32_t value) {
  // Re-sorting on every change keeps the owning list ordered by position, so a tab's index can
  // change after this call.
  position_ = value;
  if (owner_) owner_->SortTabs();
}

int TRVTabInfo::Index() const {
  // A tab with no owner, or one its owner no longer lists, has index -1.
  if (!owner_) return -1;
  for (int i = 0; i < owner_->Count(); ++i)
    if (owner_->Items(i) == this) return i;
  return -1;
}

QString TRVTabInfo::GetDisplayName() const {
  static const char* const names[] = {"left", "right", "center"};
  // Alignments past rvtaCenter are shown as "left". A leader is shown repeated six times.
  QString s = QString::fromLatin1(names[Align <= rvtaCenter ? Align : 0]) + " at " + QString::number(position_);
  if (!Leader.isEmpty()) s += " (" + Leader.repeated(6) + ")";
  return s;
}

void TRVTabInfo::Assign(const TRVTabInfo& source) {
  Align = source.Align;
  Leader = source.Leader;
  // Goes through SetPosition so that the owner re-sorts.
  SetPosition(source.position_);
}

TRVTabInfo* TRVTabInfos::Add() {
  auto* t = new TRVTabInfo;
  // The owner is set before the tab is used, so that later SetPosition calls re-sort this list.
  t->owner_ = this;
  items_.Add(t);
  return t;
}

TRVTabInfo* TRVTabInfos::Add(std::int32_t position, TRVTabAlign align, const QString& leader) {
  TRVTabInfo* t = Add();
  t->Align = align;
  t->Leader = leader;
  t->SetPosition(position);
  return t;
}

void TRVTabInfos::SortTabs() {
  items_.Sort([](const TRVTabInfo* a, const TRVTabInfo* b) { return a->Position() < b->Position(); });
}

void TRVTabInfos::Assign(const TRVTabInfos& source) {
  items_.Clear();
  for (int i = 0; i < source.Count(); ++i) {
    TRVTabInfo* t = Add();
    t->Align = source.Items(i)->Align;
    t->Leader = source.Items(i)->Leader;
    // Writes position_ directly to skip a sort per tab; the single SortTabs call after the loop
    // orders the whole list.
    t->position_ = source.Items(i)->position_;
  }
  SortTabs();
}

bool TRVTabInfos::IsEqual(const TRVTabInfos& v) const {
  if (Count() != v.Count()) return false;
  // Tabs are compared pairwise by index, which relies on both lists being sorted by position.
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->IsEqual(*v.Items(i))) return false;
  return true;
}

// Compares tabs pairwise in position order, then charges 400 for each tab without a partner.
std::int32_t TRVTabInfos::SimilarityValue(const TRVTabInfos& v) const {
  const int minCount = std::min(Count(), v.Count());
  std::int32_t result = 0;
  for (int i = 0; i < minCount; ++i) {
    const TRVTabInfo* a = Items(i);
    const TRVTabInfo* b = v.Items(i);
    result += CompareIntValues(a->Position(), b->Position(), 200);
    if (a->Align == b->Align) result += 100;
    if (a->Leader == b->Leader) result += 50;
  }
  // With equal counts this term is zero. Counts 3 and 5 give 2400 - 1200 - 2000 = -800, i.e. -400
  // for each of the two unmatched tabs.
  result += 800 * minCount - 400 * Count() - 400 * v.Count();
  return result;
}

// ------------------------------------------------------------------ list levels

QImage TRVListPicture::ToImage() const {
  // Data holding a metafile is rendered; anything else is decoded as a picture file.
  if (LooksLikeMetafile(Data)) return RenderMetafile(Data);
  return DecodedPictureBytes(Data);
}

// Converts points to pixels at 96 per inch and returns the result negated. Size 12 gives 12*96/72
// = 16, so Height is -16.
std::int32_t TRVMarkerFont::Height() const { return -mulDiv(Size, 96, 72); }

void TRVMarkerFont::SetHeight(std::int32_t height) {
  // Accepts either sign and stores points. Both -16 and 16 give Size 12.
  Size = height < 0 ? mulDiv(-height, 72, 96) : mulDiv(height, 72, 96);
}

bool TRVMarkerFont::IsDefault() const {
  // The values a level without its own font is treated as having (see fontsMatch).
  return Size == 8 && Color == clWindowText && Charset == DEFAULT_CHARSET && Style == 0 && sameText(Name, "Arial");
}

bool TRVMarkerFont::IsEqual(const TRVMarkerFont& v) const {
  return Size == v.Size && Style == v.Style && Color == v.Color && Charset == v.Charset && sameText(Name, v.Name);
}

TRVListPicture& TRVListLevel::Picture() {
  // Creates an empty picture on first access, so a caller can fill it in place.
  if (!picture_) picture_ = std::make_unique<TRVListPicture>();
  return *picture_;
}

void TRVListLevel::SetPicture(const TRVListPicture* picture) {
  // A null source or one without a graphic leaves no picture at all, which keeps "absent" and
  // "empty" the same state.
  if (!picture || !picture->HasGraphic())
    picture_.reset();
  else
    picture_ = std::make_unique<TRVListPicture>(*picture);
}

TRVMarkerFont& TRVListLevel::Font() {
  if (!font_) font_ = std::make_unique<TRVMarkerFont>();
  return *font_;
}

void TRVListLevel::SetFont(const TRVMarkerFont* font) {
  // Copies the font rather than sharing it; a null source removes this level's own font.
  if (!font)
    font_.reset();
  else
    font_ = std::make_unique<TRVMarkerFont>(*font);
}

void TRVListLevel::Assign(const TRVListLevel& s) {
  ListType = s.ListType;
  StartFrom = s.StartFrom;
  ImageList = s.ImageList;
  ImageIndex = s.ImageIndex;
  FormatString = s.FormatString;
  FormatStringW = s.FormatStringW;
  LeftIndent = s.LeftIndent;
  FirstIndent = s.FirstIndent;
  MarkerIndent = s.MarkerIndent;
  MarkerAlignment = s.MarkerAlignment;
  Options = s.Options;
  // Picture and font are copied through their setters so that missing or empty sources clear this
  // level's copies.
  SetPicture(s.picture_.get());
  SetFont(s.font_.get());
}

namespace {

// A missing font and a font equal to the defaults count as the same. Only two non-default fonts
// are compared field by field.
bool fontsMatch(const TRVMarkerFont* a, const TRVMarkerFont* b) {
  const bool aDefault = !a || a->IsDefault();
  const bool bDefault = !b || b->IsDefault();
  if (aDefault && bDefault) return true;
  return a && b && a->IsEqual(*b);
}

// Levels without a graphic match each other; otherwise both must have one and the pictures must
// compare equal.
bool picturesMatch(const TRVListPicture* a, const TRVListPicture* b) {
  const bool aHas = a && a->HasGraphic();
  const bool bHas = b && b->HasGraphic();
  if (!aHas && !bHas) return true;
  return aHas && bHas && *a == *b;
}

}  // namespace

bool TRVListLevel::IsEqual(const TRVListLevel& v) const {
  return ListType == v.ListType && StartFrom == v.StartFrom && ImageList == v.ImageList &&
         ImageIndex == v.ImageIndex && FormatString == v.FormatString && FormatStringW == v.FormatStringW &&
         LeftIndent == v.LeftIndent && FirstIndent == v.FirstIndent && MarkerIndent == v.MarkerIndent &&
         MarkerAlignment == v.MarkerAlignment && fontsMatch(font_.get(), v.font_.get()) && Options == v.Options &&
         picturesMatch(picture_.get(), v.picture_.get());
}

// Matching ListType adds 5000, which outweighs all other matches together (at most 1400).
// FirstIndent counts double the other fields.
std::int32_t TRVListLevel::SimilarityValue(const TRVListLevel& v) const {
  std::int32_t r = 0;
  if (ListType == v.ListType) r += 5000;
  if (StartFrom == v.StartFrom) r += 100;
  if (ImageList == v.ImageList) r += 100;
  if (ImageIndex == v.ImageIndex) r += 100;
  if (FormatString == v.FormatString) r += 100;
  if (FormatStringW == v.FormatStringW) r += 100;
  if (LeftIndent == v.LeftIndent) r += 100;
  if (MarkerIndent == v.MarkerIndent) r += 100;
  if (MarkerAlignment == v.MarkerAlignment) r += 100;
  if (Options == v.Options) r += 100;
  if (FirstIndent == v.FirstIndent) r += 200;
  if (fontsMatch(font_.get(), v.font_.get())) r += 100;
  if (picturesMatch(picture_.get(), v.picture_.get())) r += 100;
  return r;
}

QString TRVListLevel::GetDisplayName() const {
  static const char* const names[] = {"bullet", "pic",      "image-list", "1,2,3",          "a,b,c",
                                      "A,B,C",  "i,ii,iii", "I,II,III",   "image-list counter", "unicode bullet"};
  // List types past rvlstUnicodeBullet are shown as "bullet". LeftIndent 24 with zero marker and
  // first indents gives "bullet 24/0/0".
  const char* n = ListType <= rvlstUnicodeBullet ? names[ListType] : "bullet";
  return QString::fromLatin1(n) + ' ' + QString::number(LeftIndent) + '/' + QString::number(MarkerIndent) + '/' +
         QString::number(FirstIndent);
}

QByteArray TRVListLevel::GetHTMLOpenTag(bool noVerticalMargins) const {
  QByteArray type;
  // Only alpha, roman and two bullet FormatString values get a type attribute; other kinds rely on
  // the browser's default marker.
  switch (ListType) {
    case rvlstLowerAlpha:
      type = " type=a";
      break;
    case rvlstUpperAlpha:
      type = " type=A";
      break;
    case rvlstLowerRoman:
      type = " type=i";
      break;
    case rvlstUpperRoman:
      type = " type=I";
      break;
    case rvlstBullet:
      if (FormatString == "o")
        type = " type=circle";
      else if (FormatString == "\xA7")
        type = " type=square";
      break;
    default:
      break;
  }
  const QByteArray margins = noVerticalMargins ? QByteArray(" style=\"margin-top:0px;margin-bottom:0px\"") : "";
  // The element comes from HasNumbering, not from ListType. For example, if HasNumbering holds for
  // a lower-alpha level, the result is <OL type=a>.
  return (HasNumbering() ? "<OL" : "<UL") + type + margins + ">";
}

QByteArray TRVListLevel::GetHTMLCloseTag() const { return HasNumbering() ? "</OL>" : "</UL>"; }

QByteArray TRVListLevel::GetIndentCSS() const {
  // The text indent is the marker's offset from the text edge. MarkerIndent 0 and LeftIndent 24
  // give "text-indent: -24px; margin-left: 24px;".
  return "text-indent: " + QByteArray::number(MarkerIndent - LeftIndent) +
         "px; margin-left: " + QByteArray::number(LeftIndent) + "px;";
}

TRVListLevel* TRVListLevelCollection::Add() {
  auto* l = new TRVListLevel;
  items_.Add(l);
  return l;
}

void TRVListLevelCollection::Assign(const TRVListLevelCollection& source) {
  items_.Clear();
  // Each level is copied through TRVListLevel::Assign, so pictures and fonts are duplicated rather
  // than shared.
  for (int i = 0; i < source.Count(); ++i) Add()->Assign(*source.Items(i));
}

// ------------------------------------------------------------------ TCustomRVInfo

int TCustomRVInfo::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

// Copies the fields every style kind shares. The subclass Assign overrides call it after copying
// their own fields.
void TCustomRVInfo::AssignCommon(const TCustomRVInfo& source) {
  StyleName = source.StyleName;
  BaseStyleNo = source.BaseStyleNo;
  Standard = source.Standard;
}

void TCustomRVInfo::Assign(const TCustomRVInfo& source) { AssignCommon(source); }

// ------------------------------------------------------------------ TFontInfo

TFontInfo::TFontInfo(TCustomRVInfos* collection) : TCustomRVInfo(collection) {
  StyleName = QStringLiteral("Font Style");
}

void TFontInfo::Assign(const TCustomRVInfo& source) {
  const TFontInfo& s = sameKind<TFontInfo>(source);
  // Assigning a style to itself does nothing.
  if (&s == this) return;
  FontName = s.FontName;
  Size = s.Size;
  Style = s.Style;
  StyleEx = s.StyleEx;
  Color = s.Color;
  BackColor = s.BackColor;
  HoverColor = s.HoverColor;
  HoverBackColor = s.HoverBackColor;
  Charset = s.Charset;
  CharScale = s.CharScale;
  CharSpacing = s.CharSpacing;
  VShift = s.VShift;
  Jump = s.Jump;
  JumpCursor = s.JumpCursor;
  NextStyleNo = s.NextStyleNo;
  BiDiMode = s.BiDiMode;
  Unicode = s.Unicode;
  Protection = s.Protection;
  Options = s.Options;
  AssignCommon(s);
}

void TFontInfo::AssignFont(const PlainFont& font) {
  FontName = font.Name;
  Size = font.Size;
  Color = font.Color;
  Style = font.Style;
  Charset = font.Charset;
}

void TFontInfo::AssignTo(PlainFont& font) const {
  font.Name = FontName;
  font.Size = Size;
  font.Color = Color;
  font.Style = Style;
  // A Unicode style leaves the font's charset as it was.
  if (!Unicode) font.Charset = Charset;
}

// The third flag is not used for text styles. ignoreReferences skips NextStyleNo, which is an
// index into this style's own collection.
bool TFontInfo::SameProperties(const TCustomRVInfo& value, bool ignoreReferences, bool) const {
  const auto* v = dynamic_cast<const TFontInfo*>(&value);
  if (!v) return false;
  bool r = Size == v->Size && Charset == v->Charset && Unicode == v->Unicode && Style == v->Style &&
           StyleEx == v->StyleEx && sameText(FontName, v->FontName) && VShift == v->VShift && Color == v->Color &&
           BackColor == v->BackColor && Jump == v->Jump;
  // Hover colours and jump cursor matter only when this style is a jump; Jump equality has already
  // been checked.
  if (r && Jump)
    r = HoverColor == v->HoverColor && HoverBackColor == v->HoverBackColor && JumpCursor == v->JumpCursor;
  if (r && !ignoreReferences) r = NextStyleNo == v->NextStyleNo;
  return r && Protection == v->Protection && Options == v->Options && CharScale == v->CharScale &&
         CharSpacing == v->CharSpacing && BiDiMode == v->BiDiMode;
}

// Called during a smart merge while mapping is still being filled. mapping[k] holds the
// destination index chosen for source style k, for k below mapping.Count().
bool TFontInfo::SamePropertiesMapped(TCustomRVInfo& value, const TRVIntegerList& mapping) const {
  if (!SameProperties(value, true, false)) return false;
  auto& v = static_cast<TFontInfo&>(value);
  if (v.NextStyleNo >= 0) {
    // When the referenced source style has already been mapped, the reference matches only if it
    // maps to this style's own NextStyleNo.
    if (v.NextStyleNo < mapping.Count()) return mapping[v.NextStyleNo] == NextStyleNo;
    // A reference to a source style not yet mapped is cleared on the incoming style itself, and
    // the style then counts as matching.
    v.NextStyleNo = -1;
  }
  return true;
}

std::int32_t TFontInfo::SimilarityValue(const TCustomRVInfo& value) const {
  const auto* v = dynamic_cast<const TFontInfo*>(&value);
  // A style of another kind scores the lowest possible value.
  if (!v) return INT32_MIN;
  std::int32_t r = CompareIntValues(v->Size, Size, 10000) + CompareIntValues(v->VShift, VShift, 1000) +
                   CompareIntValues(v->CharScale, CharScale, 300) +
                   CompareIntValues(v->CharSpacing, CharSpacing, 1000) +
                   CompareColorValues(v->Color, Color, 3333, 3000) +
                   CompareColorValues(v->BackColor, BackColor, 10000, 50000);
  if (BiDiMode == v->BiDiMode) r += 10000;
  if (sameText(FontName, v->FontName)) r += 10000;
  const std::uint8_t styleBits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  // Each of the four font style bits on which the two styles agree adds 50000, as does each of the
  // two extended bits below.
  for (std::uint8_t b : styleBits)
    if (bool(Style & b) == bool(v->Style & b)) r += 50000;
  const std::uint8_t exBits[2] = {rvfsOverline, rvfsAllCaps};
  for (std::uint8_t b : exBits)
    if (bool(StyleEx & b) == bool(v->StyleEx & b)) r += 50000;
  // A further 50000 when both styles, or neither, are free of every style bit.
  const bool plainA = Style == 0 && StyleEx == 0;
  const bool plainB = v->Style == 0 && v->StyleEx == 0;
  if (plainA == plainB) r += 50000;
  // Hover properties are scored only when both are jumps, and at half weight.
  if (Jump && v->Jump) {
    if (JumpCursor == v->JumpCursor) r += 5000;
    r += CompareColorValues(v->HoverColor, HoverColor, 3333, 3000) / 2;
    r += CompareColorValues(v->HoverBackColor, HoverBackColor, 10000, 50000) / 2;
  }
  if (Protection != v->Protection) r -= 100000;
  if (bool(Options & rvteoHTMLCode) == bool(v->Options & rvteoHTMLCode)) r += 50000;
  if (bool(Options & rvteoRTFCode) == bool(v->Options & rvteoRTFCode)) r += 50000;
  // A charset equal to DEFAULT_CHARSET on one side counts as a partial match: 12500 instead of
  // 50000.
  if (Charset == v->Charset)
    r += 50000;
  else if (Charset == DEFAULT_CHARSET || v->Charset == DEFAULT_CHARSET)
    r += 12500;
  return r;
}

// m lists the properties to ignore: a set bit makes that comparison pass.
bool TFontInfo::IsEqual(const TFontInfo& v, TRVTextStyleMask m) const {
  auto cmp = [m](std::uint32_t bit, bool equal) { return (m & bit) || equal; };
  bool r = cmp(rvfiFontName, sameText(FontName, v.FontName)) && cmp(rvfiSize, Size == v.Size) &&
           cmp(rvfiCharset, Charset == v.Charset) && cmp(rvfiUnicode, Unicode == v.Unicode) &&
           cmp(rvfiBold, bool(Style & fsBold) == bool(v.Style & fsBold)) &&
           cmp(rvfiItalic, bool(Style & fsItalic) == bool(v.Style & fsItalic)) &&
           cmp(rvfiUnderline, bool(Style & fsUnderline) == bool(v.Style & fsUnderline)) &&
           cmp(rvfiStrikeOut, bool(Style & fsStrikeOut) == bool(v.Style & fsStrikeOut)) &&
           cmp(rvfiOverline, bool(StyleEx & rvfsOverline) == bool(v.StyleEx & rvfsOverline)) &&
           cmp(rvfiAllCaps, bool(StyleEx & rvfsAllCaps) == bool(v.StyleEx & rvfsAllCaps)) &&
           cmp(rvfiVShift, VShift == v.VShift) && cmp(rvfiColor, Color == v.Color) &&
           cmp(rvfiBackColor, BackColor == v.BackColor) && cmp(rvfiJump, Jump == v.Jump) &&
           cmp(rvfiNextStyleNo, NextStyleNo == v.NextStyleNo) && cmp(rvfiProtection, Protection == v.Protection) &&
           cmp(rvfiCharScale, CharScale == v.CharScale) && cmp(rvfiBaseStyleNo, BaseStyleNo == v.BaseStyleNo) &&
           cmp(rvfiBiDiMode, BiDiMode == v.BiDiMode) && cmp(rvfiCharSpacing, CharSpacing == v.CharSpacing) &&
           cmp(rvfiHTMLCode, bool(Options & rvteoHTMLCode) == bool(v.Options & rvteoHTMLCode)) &&
           cmp(rvfiRTFCode, bool(Options & rvteoRTFCode) == bool(v.Options & rvteoRTFCode));
  // As in SameProperties, hover fields are compared only when this style is a jump.
  if (r && Jump)
    r = cmp(rvfiHoverBackColor, HoverBackColor == v.HoverBackColor) && cmp(rvfiHoverColor, HoverColor == v.HoverColor) &&
        cmp(rvfiJumpCursor, JumpCursor == v.JumpCursor);
  return r;
}

// ------------------------------------------------------------------ TParaInfo

TParaInfo::TParaInfo(TCustomRVInfos* collection) : TCustomRVInfo(collection) {
  StyleName = QStringLiteral("Paragraph Style");
}

bool TParaInfo::ExtraLineSpacing() const {
  // Percent spacing other than 100, or a positive space-between, counts as extra. rvlsPercent at
  // 100 and rvlsSpaceBetween at 0 both mean single spacing.
  return (LineSpacingType == rvlsPercent && LineSpacing != 100) ||
         (LineSpacingType == rvlsSpaceBetween && LineSpacing > 0);
}

void TParaInfo::Assign(const TCustomRVInfo& source) {
  const TParaInfo& s = sameKind<TParaInfo>(source);
  if (&s == this) return;
  FirstIndent = s.FirstIndent;
  LeftIndent = s.LeftIndent;
  RightIndent = s.RightIndent;
  SpaceBefore = s.SpaceBefore;
  SpaceAfter = s.SpaceAfter;
  Alignment = s.Alignment;
  LineSpacingType = s.LineSpacingType;
  LineSpacing = s.LineSpacing;
  // Border, background and tabs are copied through their own Assign methods.
  Border.Assign(s.Border);
  Background.Assign(s.Background);
  Tabs.Assign(s.Tabs);
  NextParaNo = s.NextParaNo;
  DefStyleNo = s.DefStyleNo;
  BiDiMode = s.BiDiMode;
  Options = s.Options;
  AssignCommon(s);
}

bool TParaInfo::SameProperties(const TCustomRVInfo& value, bool ignoreReferences, bool) const {
  const auto* v = dynamic_cast<const TParaInfo*>(&value);
  if (!v) return false;
  bool r = Alignment == v->Alignment && FirstIndent == v->FirstIndent && LeftIndent == v->LeftIndent &&
           RightIndent == v->RightIndent && SpaceBefore == v->SpaceBefore && SpaceAfter == v->SpaceAfter &&
           LineSpacing == v->LineSpacing && LineSpacingType == v->LineSpacingType && Options == v->Options &&
           BiDiMode == v->BiDiMode;
  // NextParaNo points into the paragraph collection and DefStyleNo into the text collection. Both
  // are skipped when references are ignored.
  if (r && !ignoreReferences) r = NextParaNo == v->NextParaNo && DefStyleNo == v->DefStyleNo;
  return r && Background.IsEqual(v->Background) && Tabs.IsEqual(v->Tabs) && Border.IsEqual(v->Border);
}

// Same scheme as the text version: a mapped NextParaNo must map to this style's NextParaNo, and an
// unmapped one is cleared on the incoming style. DefStyleNo is not checked here.
bool TParaInfo::SamePropertiesMapped(TCustomRVInfo& value, const TRVIntegerList& mapping) const {
  if (!SameProperties(value, true, false)) return false;
  auto& v = static_cast<TParaInfo&>(value);
  if (v.NextParaNo >= 0) {
    if (v.NextParaNo < mapping.Count()) return mapping[v.NextParaNo] == NextParaNo;
    v.NextParaNo = -1;
  }
  return true;
}

std::int32_t TParaInfo::SimilarityValue(const TCustomRVInfo& value) const {
  const auto* v = dynamic_cast<const TParaInfo*>(&value);
  if (!v) return INT32_MIN;
  std::int32_t r = CompareIntValues(FirstIndent, v->FirstIndent, 1000) +
                   CompareIntValues(LeftIndent, v->LeftIndent, 1000) +
                   CompareIntValues(RightIndent, v->RightIndent, 1000) +
                   CompareIntValues(SpaceBefore, v->SpaceBefore, 1000) +
                   CompareIntValues(SpaceAfter, v->SpaceAfter, 1000);
  r += Background.SimilarityValue(v->Background);
  r += Tabs.SimilarityValue(v->Tabs);
  r += Border.SimilarityValue(v->Border);
  if (Alignment == v->Alignment) r += 50000;
  if (BiDiMode == v->BiDiMode) r += 10000;
  struct OptionWeight {
    TRVParaOptions bit;
    std::int32_t weight;
  };
  // Each paragraph option on which both styles agree adds its weight. Agreement on read-only
  // outweighs the others by far.
  const OptionWeight weights[] = {{rvpaoNoWrap, 1000},           {rvpaoReadOnly, 100000},
                                  {rvpaoStyleProtect, 1000},     {rvpaoDoNotWantReturns, 10000},
                                  {rvpaoKeepLinesTogether, 500}, {rvpaoKeepWithNext, 500}};
  for (const OptionWeight& ow : weights)
    if (bool(Options & ow.bit) == bool(v->Options & ow.bit)) r += ow.weight;
  // Spacing values are compared only under the same spacing type. With different types, a penalty
  // applies only when one style adds extra spacing and the other does not.
  if (LineSpacingType == v->LineSpacingType)
    r += CompareIntValues(LineSpacing, v->LineSpacing, 5000);
  else if (ExtraLineSpacing() != v->ExtraLineSpacing())
    r -= 20000;
  return r;
}

bool TParaInfo::IsEqual(const TParaInfo& v, TRVParaStyleMask m) const {
  // As in TFontInfo::IsEqual, a set bit in m marks a property to ignore. The border and background
  // sub-masks are passed down unchanged.
  auto cmp = [m](std::uint64_t bit, bool equal) { return (m & bit) || equal; };
  auto opt = [&](std::uint64_t bit, TRVParaOptions o) { return cmp(bit, bool(Options & o) == bool(v.Options & o)); };
  return cmp(rvpiFirstIndent, FirstIndent == v.FirstIndent) && cmp(rvpiLeftIndent, LeftIndent == v.LeftIndent) &&
         cmp(rvpiRightIndent, RightIndent == v.RightIndent) && cmp(rvpiSpaceBefore, SpaceBefore == v.SpaceBefore) &&
         cmp(rvpiSpaceAfter, SpaceAfter == v.SpaceAfter) && cmp(rvpiAlignment, Alignment == v.Alignment) &&
         cmp(rvpiNextParaNo, NextParaNo == v.NextParaNo) && cmp(rvpiDefStyleNo, DefStyleNo == v.DefStyleNo) &&
         cmp(rvpiLineSpacing, LineSpacing == v.LineSpacing) &&
         cmp(rvpiLineSpacingType, LineSpacingType == v.LineSpacingType) && Background.IsEqualEx(v.Background, m) &&
         Border.IsEqualEx(v.Border, m) && opt(rvpiNoWrap, rvpaoNoWrap) && opt(rvpiReadOnly, rvpaoReadOnly) &&
         opt(rvpiStyleProtect, rvpaoStyleProtect) && opt(rvpiDoNotWantReturns, rvpaoDoNotWantReturns) &&
         opt(rvpiKeepLinesTogether, rvpaoKeepLinesTogether) && opt(rvpiKeepWithNext, rvpaoKeepWithNext) &&
         cmp(rvpiTabs, Tabs.IsEqual(v.Tabs)) && cmp(rvpiBiDiMode, BiDiMode == v.BiDiMode);
}

// ------------------------------------------------------------------ TRVListInfo

TRVListInfo::TRVListInfo(TCustomRVInfos* collection) : TCustomRVInfo(collection) {
  StyleName = QStringLiteral("List Style");
}

std::int32_t TRVListInfo::GetListID() {
  while (ListID == 0) ListID = static_cast<std::int32_t>(QRandomGenerator::global()->bounded(1, 2147483647));
  return ListID;
}

// Lets const comparisons obtain an ID. A list that had none gets one fixed here as a side effect.
std::int32_t TRVListInfo::listIdForCompare() const { return const_cast<TRVListInfo*>(this)->GetListID(); }

bool TRVListInfo::HasNumbering() const {
  for (int i = 0; i < Levels.Count(); ++i)
    if (Levels[i]->HasNumbering()) return true;
  return false;
}

bool TRVListInfo::AllNumbered() const {
  for (int i = 0; i < Levels.Count(); ++i)
    if (!Levels[i]->HasNumbering()) return false;
  return true;
}

bool TRVListInfo::HasTextNumbering() const {
  for (int i = 0; i < Levels.Count(); ++i)
    if (Levels[i]->HasTextNumbering()) return true;
  return false;
}

void TRVListInfo::Assign(const TCustomRVInfo& source) {
  const TRVListInfo& s = sameKind<TRVListInfo>(source);
  if (&s == this) return;
  Levels.Assign(s.Levels);
  OneLevelPreview = s.OneLevelPreview;
  AssignCommon(s);
}

bool TRVListInfo::SameProperties(const TCustomRVInfo& value, bool, bool ignoreID) const {
  const auto* v = dynamic_cast<const TRVListInfo*>(&value);
  if (!v) return false;
  if (OneLevelPreview != v->OneLevelPreview || Levels.Count() != v->Levels.Count()) return false;
  // ignoreID lets lists with different identities still count as the same formatting. The ID is
  // compared before the levels.
  if (!ignoreID && listIdForCompare() != v->listIdForCompare()) return false;
  for (int i = 0; i < Levels.Count(); ++i)
    if (!Levels[i]->IsEqual(*v->Levels[i])) return false;
  return true;
}

// Lists hold no style indices to remap, so a mapped comparison is the plain one with IDs compared.
bool TRVListInfo::SamePropertiesMapped(TCustomRVInfo& value, const TRVIntegerList&) const {
  return SameProperties(value, true, false);
}

std::int32_t TRVListInfo::SimilarityValue(const TCustomRVInfo& value) const {
  const auto* v = dynamic_cast<const TRVListInfo*>(&value);
  if (!v) return INT32_MIN;
  std::int32_t r = 0;
  // A shared ID adds only 50; the levels decide most of the score.
  if (listIdForCompare() == v->listIdForCompare()) r += 50;
  if (OneLevelPreview == v->OneLevelPreview) r += 100;
  const int minCount = std::min(Levels.Count(), v->Levels.Count());
  for (int i = 0; i < minCount; ++i) r += Levels[i]->SimilarityValue(*v->Levels[i]);
  // Each level present in only one list costs 100.
  r -= 100 * (std::max(Levels.Count(), v->Levels.Count()) - minCount);
  return r;
}

// ------------------------------------------------------------------ collections

std::unique_ptr<TCustomRVInfo> TCustomRVInfos::CreateItem() {
  // With an owner, the owner's Create*Style methods build the item. Without one, a plain item of
  // the collection's kind is built.
  switch (kind_) {
    case TRVStyleKind::Text:
      return owner_ ? std::unique_ptr<TCustomRVInfo>(owner_->CreateTextStyle(this)) : std::make_unique<TFontInfo>(this);
    case TRVStyleKind::Para:
      return owner_ ? std::unique_ptr<TCustomRVInfo>(owner_->CreateParaStyle(this)) : std::make_unique<TParaInfo>(this);
    case TRVStyleKind::List:
      return owner_ ? std::unique_ptr<TCustomRVInfo>(owner_->CreateListStyle(this))
                    : std::make_unique<TRVListInfo>(this);
  }
  return nullptr;
}

TCustomRVInfo* TCustomRVInfos::AddItem() {
  std::unique_ptr<TCustomRVInfo> item = CreateItem();
  // The back-pointer is set here, so items made by a factory still report the right collection.
  item->collection_ = this;
  TCustomRVInfo* p = item.release();
  items_.Add(p);
  return p;
}

void TCustomRVInfos::Assign(const TCustomRVInfos& source) {
  if (&source == this) return;
  items_.Clear();
  for (int i = 0; i < source.Count(); ++i) {
    TCustomRVInfo* item = AddItem();
    // Items are created by this collection's own factory and then filled, so the copies are of
    // this collection's kind.
    item->Assign(*source.Item(i));
    // The list styles' Assign does not copy ListID, so it is carried over here to keep each list's
    // identity.
    if (kind_ == TRVStyleKind::List) {
      // a copied table keeps its lists' identities
      static_cast<TRVListInfo*>(item)->ListID = static_cast<const TRVListInfo*>(source.Item(i))->ListID;
    }
  }
}

QStringList TCustomRVInfos::AssignToStrings() const {
  QStringList l;
  for (int i = 0; i < Count(); ++i) l.append(Item(i)->StyleName);
  return l;
}

void TCustomRVInfos::MergeStyles(TCustomRVInfos& source, TRVStyleMergeMode mode, TRVIntegerList& mapping,
                                 const TRVIntegerList* textMapping) {
  // On return, mapping[i] is the index in this collection chosen for source style i.
  mapping.Clear();
  mapping.SetCapacity(source.Count());
  // Styles at or above firstNew were appended by this merge; only those have their references
  // rewritten at the end.
  const int firstNew = Count();
  if (mode == rvs_merge_SmartMerge) {
    // Once a numbered incoming list is mapped onto a list style, that style is reserved. Two
    // numbered source lists therefore never share one style and its numbering.
    QList<int> taken;  // list styles already chosen for numbered lists
    const bool lists = kind_ == TRVStyleKind::List;
    auto usable = [&](int i, TCustomRVInfo& incoming) {
      if (lists && taken.contains(i)) return false;
      return Item(i)->SamePropertiesMapped(incoming, mapping);
    };
    for (int i = 0; i < source.Count(); ++i) {
      TCustomRVInfo& incoming = *source.Item(i);
      int chosen = -1;
      // The same index is tried first, then the first usable index. A style is appended only when
      // none matches.
      if (i < Count() && usable(i, incoming)) chosen = i;
      for (int j = 0; chosen < 0 && j < Count(); ++j)
        if (usable(j, incoming)) chosen = j;
      if (chosen < 0) {
        TCustomRVInfo* copy = AddItem();
        copy->Assign(incoming);
        // The appended list takes the incoming list's ID, creating one for the incoming list if it
        // had none.
        if (lists) static_cast<TRVListInfo*>(copy)->ListID = static_cast<TRVListInfo&>(incoming).GetListID();
        // Appending grows Count(), so later source styles can also match this new copy.
        chosen = Count() - 1;
      }
      mapping.Add(chosen);
      if (lists && static_cast<TRVListInfo&>(incoming).HasNumbering()) taken.append(chosen);
    }
  } else {
    for (int i = 0; i < source.Count(); ++i) {
      TCustomRVInfo& incoming = *source.Item(i);
      // Returns the accepted index with the highest score from the incoming style's point of view.
      // Ties keep the lowest index, and -1 means nothing was accepted.
      auto best = [&](auto accept) {
        int bestIndex = -1;
        std::int32_t bestScore = 0;
        for (int j = 0; j < Count(); ++j) {
          if (!accept(j)) continue;
          const std::int32_t score = incoming.SimilarityValue(*Item(j));
          if (bestIndex < 0 || score > bestScore) {
            bestIndex = j;
            bestScore = score;
          }
        }
        return bestIndex;
      };
      int chosen = -1;
      // Text styles fall back in steps: same Jump and Unicode, then same Jump, then same Unicode.
      if (kind_ == TRVStyleKind::Text) {
        const auto& in = static_cast<const TFontInfo&>(incoming);
        auto text = [this](int j) { return static_cast<const TFontInfo*>(Item(j)); };
        chosen = best([&](int j) { return text(j)->Jump == in.Jump && text(j)->Unicode == in.Unicode; });
        if (chosen < 0) chosen = best([&](int j) { return text(j)->Jump == in.Jump; });
        if (chosen < 0) chosen = best([&](int j) { return text(j)->Unicode == in.Unicode; });
      }
      // The last fallback accepts any style. It can still give -1 only when this collection is
      // empty.
      if (chosen < 0) chosen = best([](int) { return true; });
      mapping.Add(chosen);
    }
  }
  // Turns a source index into a destination index. Values outside the mapping become -1.
  auto mapped = [](std::int32_t no, const TRVIntegerList& m) { return no >= 0 && no < m.Count() ? m[no] : -1; };
  // Appended copies still hold source indices in their references, so each is translated through
  // the now complete mapping.
  for (int i = firstNew; i < Count(); ++i) {
    TCustomRVInfo* s = Item(i);
    s->Standard = false;
    if (s->BaseStyleNo >= 0) s->BaseStyleNo = mapped(s->BaseStyleNo, mapping);
    if (auto* f = dynamic_cast<TFontInfo*>(s)) {
      if (f->NextStyleNo >= 0) f->NextStyleNo = mapped(f->NextStyleNo, mapping);
    } else if (auto* p = dynamic_cast<TParaInfo*>(s)) {
      if (p->NextParaNo >= 0) p->NextParaNo = mapped(p->NextParaNo, mapping);
      // DefStyleNo is a text style index, so it can be translated only when a text mapping is
      // supplied. Without one it is left unchanged.
      if (textMapping && p->DefStyleNo >= 0) p->DefStyleNo = mapped(p->DefStyleNo, *textMapping);
    }
  }
}

TFontInfo* TFontInfos::Items(int index) {
  // Out-of-range indices return a placeholder instead of failing: white on red, otherwise a copy
  // of style 0.
  if (index >= 0 && index < Count()) return static_cast<TFontInfo*>(Item(index));
  // The placeholder is built once and kept. Later changes to style 0 do not reach it.
  if (!invalidItem_) {
    invalidItem_ = owner_ ? owner_->CreateTextStyle(this) : std::make_unique<TFontInfo>(this);
    if (Count() > 0) invalidItem_->Assign(*Item(0));
    invalidItem_->Color = clWhite;
    invalidItem_->BackColor = clRed;
  }
  return invalidItem_.get();
}

const TFontInfo* TFontInfos::At(int index) const {
  return index >= 0 && index < Count() ? static_cast<const TFontInfo*>(Item(index)) : nullptr;
}

TFontInfo* TFontInfos::Add() { return static_cast<TFontInfo*>(AddItem()); }

int TFontInfos::FindEqualStyle(int baseStyle, const TFontInfo& style, TRVTextStyleMask mask) {
  // The caller's mask names the properties that must match, and IsEqual takes the properties to
  // skip, so the mask is inverted against the full set.
  const TRVTextStyleMask ignore = RVAllFontInfoProperties & ~mask;
  // The base style is tried first, so it wins over any other equal style.
  if (baseStyle >= 0 && baseStyle < Count() && style.IsEqual(*Items(baseStyle), ignore)) return baseStyle;
  for (int i = 0; i < Count(); ++i)
    if (i != baseStyle && style.IsEqual(*Items(i), ignore)) return i;
  return -1;
}

// Finds a non-Unicode style with the given charset that equals the base style in every other
// property. Returns -1 for an invalid base or no match.
int TFontInfos::FindStyleWithCharset(int baseStyle, int charset) {
  if (baseStyle < 0 || baseStyle >= Count()) return -1;
  const TFontInfo* base = Items(baseStyle);
  if (base->Charset == charset && !base->Unicode) return baseStyle;
  for (int i = 0; i < Count(); ++i) {
    const TFontInfo* s = Items(i);
    if (i != baseStyle && s->Charset == charset && !s->Unicode && s->IsEqual(*base, rvfiCharset | rvfiUnicode))
      return i;
  }
  return -1;
}

TParaInfo* TParaInfos::Items(int index) {
  // Out-of-range indices return a placeholder paragraph built once: a copy of style 0, or
  // defaults, given a thin red border and small margins.
  if (index >= 0 && index < Count()) return static_cast<TParaInfo*>(Item(index));
  if (!invalidItem_) {
    invalidItem_ = owner_ ? owner_->CreateParaStyle(this) : std::make_unique<TParaInfo>(this);
    if (Count() > 0) invalidItem_->Assign(*Item(0));
    invalidItem_->SpaceBefore = invalidItem_->SpaceAfter = 1;
    invalidItem_->LeftIndent = invalidItem_->RightIndent = 1;
    invalidItem_->Border.Color = clRed;
    invalidItem_->Border.Style = rvbSingle;
    invalidItem_->Border.Width = 2;
    invalidItem_->Border.BorderOffsets.SetAll(1);
  }
  return invalidItem_.get();
}

const TParaInfo* TParaInfos::At(int index) const {
  return index >= 0 && index < Count() ? static_cast<const TParaInfo*>(Item(index)) : nullptr;
}

TParaInfo* TParaInfos::Add() { return static_cast<TParaInfo*>(AddItem()); }

int TParaInfos::FindEqualStyle(int baseStyle, const TParaInfo& style, TRVParaStyleMask mask) {
  // The mask is inverted as in the text version: the caller names what must match.
  const TRVParaStyleMask ignore = RVAllParaInfoProperties & ~mask;
  if (baseStyle >= 0 && baseStyle < Count() && style.IsEqual(*Items(baseStyle), ignore)) return baseStyle;
  for (int i = 0; i < Count(); ++i)
    if (i != baseStyle && style.IsEqual(*Items(i), ignore)) return i;
  return -1;
}

// Finds a style with the given alignment that equals the base style in every other property,
// preferring the base itself.
int TParaInfos::FindStyleWithAlignment(int baseStyle, TRVAlignment alignment) {
  if (baseStyle < 0 || baseStyle >= Count()) return -1;
  const TParaInfo* base = Items(baseStyle);
  if (base->Alignment == alignment) return baseStyle;
  for (int i = 0; i < Count(); ++i) {
    const TParaInfo* s = Items(i);
    if (i != baseStyle && s->Alignment == alignment && s->IsEqual(*base, rvpiAlignment)) return i;
  }
  return -1;
}

TRVListInfo* TRVListInfos::Items(int index) const {
  // Unlike text and paragraph lookups, an invalid list index throws std::out_of_range.
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  return static_cast<TRVListInfo*>(Item(index));
}

TRVListInfo* TRVListInfos::Add() { return static_cast<TRVListInfo*>(AddItem()); }

int TRVListInfos::FindEqualStyle(const TRVListInfo& style, bool addIfNotFound) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->SameProperties(style, false, true)) return i;
  if (!addIfNotFound) return -1;
  TRVListInfo* copy = Add();
  // The copy's ListID is not taken from style, because Assign does not copy it.
  copy->Assign(style);
  copy->Standard = false;
  return Count() - 1;
}

// ------------------------------------------------------------------ TRVStyle

TRVStyle::TRVStyle() {
  textStyles_ = std::make_unique<TFontInfos>(this);
  paraStyles_ = std::make_unique<TParaInfos>(this);
  listStyles_ = std::make_unique<TRVListInfos>(this);
  // Paragraph and text defaults are filled right after the collections are built.
  ResetParaStyles();
  ResetTextStyles();
}

TRVStyle::~TRVStyle() = default;

std::unique_ptr<TFontInfo> TRVStyle::CreateTextStyle(TCustomRVInfos* collection) const {
  return std::make_unique<TFontInfo>(collection);
}

std::unique_ptr<TParaInfo> TRVStyle::CreateParaStyle(TCustomRVInfos* collection) const {
  return std::make_unique<TParaInfo>(collection);
}

std::unique_ptr<TRVListInfo> TRVStyle::CreateListStyle(TCustomRVInfos* collection) const {
  return std::make_unique<TRVListInfo>(collection);
}

// Rebuilds the six default text styles: normal, two bold headings, italic keywords and two jump
// styles.
void TRVStyle::ResetTextStyles() {
  TFontInfos& t = *textStyles_;
  t.Clear();
  TFontInfo* s = t.Add();
  s->StyleName = "Normal text";
  s = t.Add();
  s->StyleName = "Heading";
  s->Style = fsBold;
  s->Color = clBlue;
  s = t.Add();
  s->StyleName = "Subheading";
  s->Style = fsBold;
  s->Color = clNavy;
  s = t.Add();
  s->StyleName = "Keywords";
  s->Style = fsItalic;
  s->Color = clMaroon;
  for (const char* name : {"Jump 1", "Jump 2"}) {
    s = t.Add();
    s->StyleName = name;
    s->Style = fsUnderline;
    s->Color = clGreen;
    s->Jump = true;
    // The jump styles take the style sheet's JumpCursor as it is at the time of the reset.
    s->JumpCursor = JumpCursor;
  }
}

// Index 0 keeps a default paragraph; index 1 is centred.
void TRVStyle::ResetParaStyles() {
  TParaInfos& p = *paraStyles_;
  p.Clear();
  p.Add();
  TParaInfo* c = p.Add();
  c->StyleName = "Centered";
  c->Alignment = rvaCenter;
}

const QImage& TRVStyle::InvalidPicture() {
  // Drawn lazily on the first request and kept until replaced.
  if (!invalidPicture_) {
    // A small framed red cross: the mark of a picture that cannot be read.
    auto img = std::make_unique<QImage>(20, 20, QImage::Format_RGB32);
    img->fill(Qt::white);
    QPainter p(img.get());
    p.setPen(QPen(Qt::gray, 1));
    p.drawRect(0, 0, 19, 19);
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(5, 5, 14, 14);
    p.drawLine(14, 5, 5, 14);
    p.end();
    invalidPicture_ = std::move(img);
  }
  return *invalidPicture_;
}

void TRVStyle::SetInvalidPicture(const QImage* picture) {
  // The picture is copied. A null argument removes the custom picture, so the next InvalidPicture
  // call draws the default one again.
  if (!picture)
    invalidPicture_.reset();
  else
    invalidPicture_ = std::make_unique<QImage>(*picture);
}

// Goes through Items, so an invalid style number reads the placeholder style's hover colour.
TColor TRVStyle::GetHoverColorOfStyle(int styleNo) { return GetHoverColor(textStyles_->Items(styleNo)->HoverColor); }

bool TRVStyle::StyleHoverSensitive(int styleNo) {
  const TFontInfo* s = textStyles_->Items(styleNo);
  // A style is insensitive only when its hover colour resolves to clNone and its hover background
  // equals its normal background.
  bool sensitive = !(GetHoverColorOfStyle(styleNo) == clNone && s->HoverBackColor == s->BackColor);
  // The handler, when set, is called after the value is computed and before it is returned.
  if (OnStyleHoverSensitive) OnStyleHoverSensitive(*this, styleNo, sensitive);
  return sensitive;
}

// Clears every list level's reference to the given image list, across all list styles.
void TRVStyle::ImageListRemoved(const TCustomImageList* imageList) {
  for (int i = 0; i < listStyles_->Count(); ++i) {
    TRVListInfo* l = listStyles_->Items(i);
    for (int j = 0; j < l->Levels.Count(); ++j)
      if (l->Levels[j]->ImageList == imageList) l->Levels[j]->ImageList = nullptr;
  }
}

}  // namespace tavolin
