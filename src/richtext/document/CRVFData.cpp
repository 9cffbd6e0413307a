/*
 * Lays out a rich-text document's items as draw items, the positioned pieces of its lines, and
 * keeps that layout current as the items or the width change. Format rebuilds the display texts,
 * works out the least and the text widths and hands the items one by one to formatItem, which
 * passes them to formatText/formatRun, formatInline or formatFullLine. finishLine, alignLine and
 * setupIndents close each line and prepare the next, all sharing one LineFormatState. While laying
 * out from the first item, the pass records for each paragraph the range of text widths its breaks
 * hold for, and for each line its alignment slack. formatNewWidth uses those records to shift or
 * keep lines on a resize, and relayRanges uses them to lay out only edited paragraphs and move the
 * rest. A layout at another width is cached and swapped back when the width returns and the items
 * have not changed.
 */
#include "richtext/document/CRVFData.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>

#include "richtext/layout/RVBack.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// A soft hyphen is measured as a zero-width space: it takes room only where a line wraps after it,
// and finishLine adds a hyphen's width there.
constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kZeroWidthSpace = 0x200B;

// Items with the full-width flag take a line of their own and go through formatFullLine rather
// than the inline path.
bool isFullLine(const TCustomRVItemInfo* item) { return item->GetBoolValue(rvbpFullWidth); }

// The characters as measured: hidden soft hyphens take no room.
QString measuredText(const QString& s) {
  // Returns the string itself when there is nothing to replace; the replacement is one UTF-16 unit
  // for one, so offsets into the result match offsets into the stored text.
  if (!s.contains(QChar(kSoftHyphen))) return s;
  QString out = s;
  out.replace(QChar(kSoftHyphen), QChar(kZeroWidthSpace));
  return out;
}

// Whether every longer start of the text measures at least as wide as a
// shorter one: true of the scripts whose letters stand apart (Latin, Greek,
// Cyrillic and their punctuation); joined and reordered scripts, marks and
// invisible characters are not trusted.
bool widthsGrowWithLength(QStringView s) {
  // Walks the UTF-16 units and stops at the first one outside the listed ranges; an empty view
  // gives true.
  const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
  const char16_t* end = p + s.size();
  for (; p != end; ++p) {
    const char16_t c = *p;
    // Unsigned wrap-around: a unit below 0x20 becomes a large value and fails the test, so only
    // 0x20 to 0x7E pass here.
    if (char16_t(c - 0x20) < 0x5F) continue;  // printable ASCII, the common case
    // Latin-1 and Latin Extended up to the combining marks (the soft hyphen left out), Greek and
    // Cyrillic without the Cyrillic combining marks, and the general punctuation and currency
    // blocks.
    const bool plain = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300 && c != 0xAD) ||
                       (c >= 0x370 && c < 0x483) || (c >= 0x48A && c < 0x530) || (c >= 0x2010 && c < 0x2028) ||
                       (c >= 0x2030 && c < 0x205F) || (c >= 0x20A0 && c < 0x20C0);
    if (!plain) return false;
  }
  return true;
}

// Saturates instead of wrapping: a value past INT_MAX becomes INT_MAX, below INT_MIN becomes
// INT_MIN.
int clampToInt(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

// State carried across the formatItem calls of one pass; a fresh one starts each pass, so nothing
// in it survives between passes.
struct TCustomRVFormattedData::LineFormatState {
  // Pen position on the current line, counted from LineLeft.
  int X = 0;
  // Y of the current line's baseline; after a line ends it still holds that line's baseline until
  // startLine moves it down.
  int Baseline = 0;
  int Descent = 0;
  int Ascent = 0;
  // True from a paragraph's first item until its first piece is placed; decides whether finishLine
  // treats the line end as a paragraph end.
  bool NewPara = true;
  // Room between LineLeft and the right indent for the current line, set by setupIndents.
  int AvailWidth = 0;
  int LineLeft = 0;
  // Vertical shift of the current text style in pixels; subtracted from descents and added to
  // ascents.
  int VShift = 0;
  int LeftIndent = 0, RightIndent = 0;
  // Style and direction last applied to the drawer; -1 forces applyTextStyle to apply the next
  // style again.
  int CurStyleNo = -1, CurBiDiMode = 0;
  int FontAscent = 0, FontDescent = 0, FontHeight = 0;
  // Item that started the current paragraph; setupIndents reads its list level for the paragraph's
  // later lines.
  int ParaStartItemNo = -1;
  // The first call to alignLine in a pass returns at once: there is no line of this pass to close
  // yet, and in a partial pass the line above is already aligned.
  bool SkipFinish = true;
  // Draw index of a right or centre tab still waiting for the rest of its line, with its alignment
  // and its stop.
  int PendingTab = -1, PendingTabAlign = 0, PendingTabPos = 0;
  // Whether the space at the end of the current line has already been dropped, so neither
  // formatRun nor finishLine drops another.
  bool SpaceConsumed = false;
  int PendingGap = 0;  // line gap of the finished line, added when the next starts
  TRVDrawer* Dr = nullptr;  // the pass's drawer: it keeps what it measured
  // Where the pass writes what its breaks depend on (null: nowhere), and
  // whether something could not be written.
  std::vector<WrapPara>* Paras = nullptr;
  std::vector<WrapLine>* Lines = nullptr;
  bool WrapLost = false;
};

// One cached layout at another width with its wrap records; it is used again only while the items'
// version matches.
struct TCustomRVFormattedData::OtherWidthLayout {
  TRVDrawLines drawItems;
  int documentWidth = -1, textWidth = -1, documentHeight = 0;
  std::vector<WrapPara> paras;
  std::vector<WrapLine> lines;
  quint64 version = 0;
};

TCustomRVFormattedData::TCustomRVFormattedData() = default;
// Drops the layout through ClearFormatting, the same path used before each full pass.
TCustomRVFormattedData::~TCustomRVFormattedData() { ClearFormatting(); }

// Stores the shown layout as the one to go back to; layouts with a paragraph marked Fixed, or
// shown from another document's items, are not cached and any older cache goes.
void TCustomRVFormattedData::keepOtherWidthLayout() {
  if (!wrapSummed_) summarizeWrap();
  if (wrapAnyFixed_ || ItemsSource()) {
    otherWidth_.reset();
    return;
  }
  if (!otherWidth_) otherWidth_ = std::make_unique<OtherWidthLayout>();
  OtherWidthLayout& o = *otherWidth_;
  // A layout that cannot be copied plainly leaves no cache at all rather than a half-filled one.
  if (!o.drawItems.CopyPlainFrom(DrawItems)) {
    otherWidth_.reset();
    return;
  }
  o.documentWidth = DocumentWidth;
  o.textWidth = TextWidth;
  o.documentHeight = DocumentHeight;
  o.paras = wrapParas_;
  o.lines = wrapLines_;
  o.version = ItemsVersion();
}

void TCustomRVFormattedData::DropOtherWidthLayout() { otherWidth_.reset(); }

// Returns false unless the cached widths equal the requested ones and the items and paragraph
// count are unchanged; then the cache and the shown layout trade places.
bool TCustomRVFormattedData::takeOtherWidthLayout(int documentWidth, int textWidth) {
  if (!otherWidth_) return false;
  OtherWidthLayout& o = *otherWidth_;
  if (o.documentWidth != documentWidth || o.textWidth != textWidth || o.version != ItemsVersion() ||
      o.paras.size() != wrapParas_.size())
    return false;
  BeforeFormat();
  // References into the shown draw items are dropped before the list is swapped out from under
  // them.
  forgetDrawItemRefs();
  CurrentItem = nullptr;
  LastNotifiedCheckpoint = nullptr;
  // The lines of these widths come back; the ones now shown are kept in
  // their place, for a change back again.
  DrawItems.Swap(o.drawItems);
  std::swap(DocumentWidth, o.documentWidth);
  std::swap(TextWidth, o.textWidth);
  std::swap(DocumentHeight, o.documentHeight);
  wrapParas_.swap(o.paras);
  wrapLines_.swap(o.lines);
  wrapSummed_ = false;
  // Every item first loses its draw number; the backward walk then leaves each item with its
  // lowest draw index, e.g. an item with draw items 5 and 6 gets 6 and then 5.
  for (int i = 0; i < ItemCount(); ++i) GetItem(i)->DrawItemNo = -1;
  for (int i = DrawItems.Count() - 1; i >= 0; --i) GetItem(DrawItems.GetItem(i)->ItemNo)->DrawItemNo = i;
  AfterFormat(true);
  Formatted(0, ItemCount() - 1, false);
  return true;
}

// Empties the layout; the height left is the margins alone, the height of a document with no
// lines.
void TCustomRVFormattedData::ClearFormatting() {
  forgetDrawItemRefs();
  DrawItems.Clear();
  otherWidth_.reset();
  sharedFirstDraw_.clear();
  // Shown items belong to their source, whose layout they keep.
  if (!ItemsSource())
    for (int i = 0; i < ItemCount(); ++i) GetItem(i)->DrawItemNo = -1;
  NextJumpID = 0;
  LastFormattedItemNo = -1;
  LastNotifiedCheckpoint = nullptr;
  CurrentItem = nullptr;
  DocumentHeight = DevY(TopMargin) + DevY(BottomMargin);
}

// One default-constructed resolution pair, shared by every call.
const TRVDeviceResolutions& TCustomRVFormattedData::GetScreenAndDevice() const {
  static const TRVDeviceResolutions screen;
  return screen;
}

// Returns whether there were soft page breaks to drop.
bool TCustomRVFormattedData::ClearSoftPageBreaks() {
  const bool had = SoftPageBreaks != nullptr;
  SoftPageBreaks.reset();
  return had;
}

// Without items the display texts mean nothing, so they go with the layout.
void TCustomRVFormattedData::ItemsDetached() {
  ClearFormatting();
  texts_.clear();
}

// Pointers to items under the mouse or chosen are cleared before the items themselves go.
void TCustomRVFormattedData::Clear() {
  SoftPageBreaks.reset();
  CaptureMouseItem = OverlayItem = ChosenItem = nullptr;
  ChosenRVData = nullptr;
  ClearFormatting();
  texts_.clear();
  TCustomRVData::Clear();
}

// Out-of-range numbers, or texts not built yet, give an empty string.
QString TCustomRVFormattedData::GetDisplayText(int itemNo) const {
  if (itemNo >= 0 && itemNo < int(texts_.size())) return texts_[size_t(itemNo)];
  return {};
}

// Builds the text that is measured and drawn for an item; its length must equal the stored
// character count, since draw items address it by offset.
QString TCustomRVFormattedData::displayTextOf(int itemNo) const {
  const TCustomRVItemInfo* item = GetItem(itemNo);
  // Non-text items have a negative style and no text.
  if (item->StyleNo < 0) return {};
  const QByteArray& raw = GetItemTextRaw(itemNo);
  const int styleNo = GetActualStyle(item);
  QString s;
  if (item->IsUnicode()) {
    s = RawToWideString(raw);
  } else {
    s = RawToWideString(AnsiToUnicode(GetStyleCodePage(styleNo), raw));
    // Offsets count stored characters: a multi-byte code page that does
    // not give one character per byte is shown byte by byte.
    if (s.size() != raw.size()) s = QString::fromLatin1(raw);
  }
  const TRVStyle* style = GetRVStyle();
  const TFontInfo* fi = style ? style->TextStyles().At(styleNo) : nullptr;
  if (fi && (fi->StyleEx & rvfsAllCaps))
    for (QChar& ch : s) ch = ch.toUpper();  // one character for one
  return s;
}

// Gives texts_ exactly one entry per item; other methods compare its size with ItemCount to tell
// whether the texts are stale.
void TCustomRVFormattedData::buildDisplayTexts() {
  texts_.assign(size_t(ItemCount()), QString());
  for (int i = 0; i < ItemCount(); ++i) texts_[size_t(i)] = displayTextOf(i);
}

// ----------------------------------------------------------------- helpers

TRVDrawLineInfo* TCustomRVFormattedData::NewDrawItem(int itemNo) {
  // Only the item number is set; the caller places and sizes the piece.
  auto* di = new TRVDrawLineInfo();
  di->ItemNo = itemNo;
  return di;
}

// Paragraph spacing of the item's paragraph, in device pixels.
int TCustomRVFormattedData::spaceAfter(int itemNo) const {
  TRVStyle* st = GetRVStyle();
  return DevY(st->ParaStyles().Items(GetItemPara(itemNo))->SpaceAfter);
}

int TCustomRVFormattedData::spaceBefore(int itemNo) const {
  TRVStyle* st = GetRVStyle();
  return DevY(st->ParaStyles().Items(GetItemPara(itemNo))->SpaceBefore);
}

// Index of the current line's first draw item, found by scanning back to the last FromNewLine; 0
// if none is marked.
int TCustomRVFormattedData::lineStartIndex() const {
  for (int i = DrawItems.Count() - 1; i >= 0; --i)
    if (DrawItems.GetItem(i)->FromNewLine) return i;
  return 0;
}

// List level of a marker item; null for an out-of-range number or any other kind of item.
const TRVListLevel* TCustomRVFormattedData::markerLevel(int itemNo) const {
  if (itemNo < 0 || itemNo >= ItemCount() || GetItem(itemNo)->StyleNo != rvsListMarker) return nullptr;
  return static_cast<const TRVMarkerItemInfo*>(GetItem(itemNo))->GetLevelInfo(GetRVStyle());
}

// Width of count characters from the 0-based offset from, in the item's style and paragraph
// direction; the text is copied only when it contains a soft hyphen.
int TCustomRVFormattedData::measureText(int itemNo, int from, int count, TRVDrawer& dr) const {
  const TCustomRVItemInfo* item = GetItem(itemNo);
  const TFontInfo& fi = *GetRVStyle()->TextStyles().Items(GetActualStyle(item));
  const QStringView piece = QStringView(texts_[size_t(itemNo)]).mid(from, count);
  if (piece.contains(QChar(kSoftHyphen)))
    return dr.TextWidthInStyle(fi, GetParaBiDiMode(item->ParaNo), measuredText(piece.toString()));
  return dr.TextWidthInStyle(fi, GetParaBiDiMode(item->ParaNo), piece);
}

void TCustomRVFormattedData::insertDrawItem(TRVDrawLineInfo* di, LineFormatState&) {
  TCustomRVItemInfo* item = GetItem(di->ItemNo);
  // Formatting an item resets its draw number to -1, so its first piece sets it and later pieces
  // leave it; items shown from another source keep their source's numbers.
  if (!ItemsSource() &&
      (item->DrawItemNo < 0 || DrawItems.GetItem(item->DrawItemNo)->ItemNo != di->ItemNo))
    item->DrawItemNo = DrawItems.Count();
  DrawItems.Add(di);
}

// Places a draw item at the start of a new line.
void TCustomRVFormattedData::startLine(TRVDrawLineInfo* di, int ascent, int descent,
                                       LineFormatState& s) {
  // Example: baseline 100, descent 4, pending gap 2, new ascent 12: baseline becomes 102, the
  // piece's top 106 (the old line's bottom) and the baseline 118.
  di->FromNewLine = true;
  // Each line gets a record, filled in by alignLine, that formatNewWidth matches against the
  // line's first draw item.
  if (s.Lines) s.Lines->push_back({di->ItemNo, 0, 0, 0, false, false});
  s.Baseline += s.PendingGap;
  s.PendingGap = 0;
  di->Top = s.Baseline + s.Descent;
  s.Ascent = ascent;
  s.Baseline += s.Descent + s.Ascent;
  s.Descent = descent;
}

// A taller piece moves the whole current line down; e.g. ascent 12 raised to 20 moves every piece
// of the line and the baseline 8 pixels down.
void TCustomRVFormattedData::raiseAscent(int value, LineFormatState& s) {
  if (value <= s.Ascent) return;
  const int diff = value - s.Ascent;
  for (int i = lineStartIndex(); i < DrawItems.Count(); ++i) DrawItems.GetItem(i)->Top += diff;
  s.Baseline += diff;
  s.Ascent = value;
}

// Narrows the current paragraph's range of text widths over which the line just decided breaks the
// same; lo and hi are bounds on AvailWidth, and values near the limits of long long mean no bound.
void TCustomRVFormattedData::keepAvail(LineFormatState& s, long long lo, long long hi) const {
  if (!s.Paras) return;
  if (s.Paras->empty()) {
    // A bound with no paragraph record to hold it makes the records unusable for this pass.
    s.WrapLost = true;
    return;
  }
  // The width lines are broken at is the text width less this line's indents.
  const long long c = (long long)TextWidth - s.AvailWidth;
  WrapPara& p = s.Paras->back();
  if (lo > LLONG_MIN / 2) p.Lo = std::max(p.Lo, clampToInt(lo + c));
  if (hi < LLONG_MAX / 2) p.Hi = std::min(p.Hi, clampToInt(hi + c));
}

// Marks the current paragraph as depending on the exact width, so any width change lays it out
// again.
void TCustomRVFormattedData::fixWidth(LineFormatState& s) const {
  if (!s.Paras) return;
  if (s.Paras->empty()) s.WrapLost = true;
  else s.Paras->back().Fixed = true;
}

// ----------------------------------------------------------------- the pass

int TCustomRVFormattedData::GetDocumentMinWidth() const { return GetItemsMinWidth(0, ItemCount() - 1); }

// Uses a drawer of its own at the font resolution, for callers outside a pass.
int TCustomRVFormattedData::GetItemsMinWidth(int firstItemNo, int lastItemNo) const {
  TRVDrawer dr;
  dr.SetPpi(GetFontPpi());
  return itemsMinWidth(firstItemNo, lastItemNo, dr);
}

// The least width is the widest word plus its paragraph's indents, the widest object, or a whole
// line in a no-wrap paragraph.
int TCustomRVFormattedData::itemsMinWidth(int firstItemNo, int lastItemNo, TRVDrawer& dr) const {
  const TRVStyle* st = GetRVStyle();
  if (!st || ItemCount() == 0) return 0;
  // Builds the display texts on demand if they are stale, hence the cast.
  auto& self = const_cast<TCustomRVFormattedData&>(*this);
  if (int(texts_.size()) != ItemCount()) self.buildDisplayTexts();
  int result = 0;
  int lineWidth = 0;  // no-wrap paragraphs: the running line
  // Starts at the first item of the paragraph holding firstItemNo, so the paragraph's list level
  // and indents are known from its start.
  firstItemNo = GetFirstParaItem(std::clamp(firstItemNo, 0, ItemCount() - 1));
  lastItemNo = std::min(lastItemNo, ItemCount() - 1);
  // Kept in step: a paragraph of many items is not walked back item by item.
  int paraStart = firstItemNo;
  for (int i = firstItemNo; i <= lastItemNo; ++i) {
    const TCustomRVItemInfo* item = GetItem(i);
    if (i == 0 || item->IsParaStart()) paraStart = i;
    const TParaInfo* para = self.GetRVStyle()->ParaStyles().Items(item->ParaNo);
    // Only a positive first-line indent adds width; a hanging indent does not make the least width
    // narrower.
    int indent = DevX(para->LeftIndent + para->RightIndent + std::max(0, int(para->FirstIndent)));
    const TRVListLevel* level = markerLevel(paraStart);
    // A list paragraph measures from its level's indents instead of the paragraph's left and first
    // indents.
    if (level) indent = DevX(level->LeftIndent + std::max(0, int(level->FirstIndent)) + para->RightIndent);
    // An item starting a new line starts a new running width.
    if (!item->GetSameAsPrev()) lineWidth = 0;
    int w = 0;
    if (item->StyleNo >= 0) {
      dr.ApplyStyle(*self.GetRVStyle()->TextStyles().Items(GetActualStyle(item)), GetParaBiDiMode(item->ParaNo));
      const QString t = measuredText(texts_[size_t(i)]);
      if (para->Options & rvpaoNoWrap) {
        w = dr.TextWidth(t);
      } else {
        // Words repeat: the drawer shapes each distinct word of a font once.
        for (QStringView word : QStringView(t).tokenize(u' ', Qt::SkipEmptyParts))
          w = std::max(w, dr.TextWidth(word));
      }
    } else if (isFullLine(item)) {
      // Full-width objects ignore the paragraph indents.
      indent = 0;
      w = DevX(item->GetMinWidth());
    } else if (auto* rect = dynamic_cast<const TRVNonTextItemInfo*>(item)) {
      // Tabs and markers add no width of their own.
      if (item->StyleNo != rvsTab && item->StyleNo != rvsListMarker)
        w = DevX(item->StyleNo == rvsComponent ? item->GetMinWidth() : rect->GetWidth());
    }
    // Example: in a no-wrap paragraph a text of width 30 followed on the same line by an image of
    // width 20 gives 50.
    if (para->Options & rvpaoNoWrap) {
      lineWidth += w;
      w = lineWidth;
    }
    result = std::max(result, w + indent);
  }
  return result;
}

// A full layout from scratch; ClearFormatting must come before the pass, which appends to
// DrawItems.
void TCustomRVFormattedData::Format() {
  BeforeFormat();
  ClearFormatting();
  TRVStyle* st = GetRVStyle();
  if (!st) return;
  buildDisplayTexts();
  // One drawer for the pass: the words measured for the least width are
  // measured for the lines too.
  TRVDrawer dr;
  dr.SetPpi(GetFontPpi());
  wrapMinWidth_ = itemsMinWidth(0, ItemCount() - 1, dr);
  widthsFor(wrapMinWidth_, DocumentWidth, TextWidth);
  wrapParas_.clear();
  wrapLines_.clear();
  // Set before the pass so that formatFrom writes the paragraph and line records.
  wrapKnown_ = true;
  formatFrom(0, DevY(TopMargin), dr);
  Formatted(0, ItemCount() - 1, false);
}

void TCustomRVFormattedData::computeWidths(int& documentWidth, int& textWidth, TRVDrawer* dr) const {
  widthsFor(dr ? itemsMinWidth(0, ItemCount() - 1, *dr) : GetDocumentMinWidth(), documentWidth, textWidth);
}

void TCustomRVFormattedData::widthsFor(int minWidth, int& documentWidth, int& textWidth) const {
  widthsFor(minWidth, GetAreaWidth(), GetWidthPassContext(), documentWidth, textWidth);
}

TCustomRVFormattedData::WidthPassContext TCustomRVFormattedData::GetWidthPassContext() const {
  return {GetRVStyle(), &GetScreenAndDevice(), GetFontPpi(), GetOptions()};
}

// Example: area 800 and margins 40 with a least width of 900 give a document width of 900; the
// text width equals it unless client text width is set or a maximum text width is smaller.
void TCustomRVFormattedData::widthsFor(int minWidth, int areaWidth, const WidthPassContext& context,
                                       int& documentWidth, int& textWidth) const {
  const TRVDeviceResolutions& res = *context.resolutions;
  // Equal screen and device resolutions need no conversion.
  auto devX = [&res](int v) { return res.ppixDevice == res.ppixScreen ? v : ScreenToDeviceX(v, res); };
  const int margins = devX(LeftMargin) + devX(RightMargin);
  const int minText = devX(MinTextWidth), maxText = devX(MaxTextWidth);
  documentWidth = std::max({areaWidth - margins, minWidth, minText});
  if (context.options & rvoClientTextWidth)
    textWidth = std::max(areaWidth - margins, minText);
  else if (MaxTextWidth >= 1 && maxText < documentWidth)
    textWidth = maxText;
  else
    textWidth = documentWidth;
}

// Lays out the items from firstItem on, the first line at y, and finishes the document.
void TCustomRVFormattedData::formatFrom(int firstItem, int y, TRVDrawer& dr) {
  LineFormatState s;
  s.Baseline = y;
  s.Dr = &dr;
  if (wrapKnown_ && firstItem == 0) {
    s.Paras = &wrapParas_;
    s.Lines = &wrapLines_;
  }
  for (int i = firstItem; i < ItemCount(); ++i) formatItem(i, s, dr);
  // The last line is closed here, since no later item ends it; a last justified line is spread
  // only with JustifyLastLine.
  resolvePendingTab(s);
  const int gap = alignLine(s.LineLeft + s.AvailWidth, !JustifyLastLine, s);
  if (s.Paras) {
    // The conditions the records were made under are kept, for wrapUsable to compare later.
    wrapKnown_ = !s.WrapLost;
    wrapSummed_ = false;
    wrapVersion_ = ItemsVersion();
    wrapStyle_ = GetRVStyle();
    wrapLeft_ = DevX(LeftMargin);
    wrapPpi_ = GetFontPpi();
    wrapSpecial_ = GetOptions() & rvoShowSpecialCharacters;
    wrapLeading_ = UseExternalLeading;
  } else {
    // A tail pass keeps the widths of the pass before it.
    wrapKnown_ = false;
  }
  // The bottom of the last line plus its line gap, the bottom margin and the last paragraph's
  // space after.
  DocumentHeight = s.Baseline + s.Descent + gap + DevY(BottomMargin);
  if (ItemCount() > 0) DocumentHeight += spaceAfter(ItemCount() - 1);
  LastFormattedItemNo = ItemCount() - 1;
  AfterFormat(true);
}

// Lays out again after a change: only appended items, only a new width, or everything;
// ResizedViewTop stays -1 unless a resize moves the view.
void TCustomRVFormattedData::FormatEx(bool onlyResized, bool forceFormat, bool tailOnly) {
  ResizedViewTop = -1;
  if (formatting_ || !GetRVStyle()) return;
  // The flag is cleared by the destructor on every return, so a layout started while one runs
  // returns at once.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(formatting_);
  const bool laidOut = LastFormattedItemNo >= 0 && DrawItems.Count() > 0 && int(texts_.size()) <= ItemCount();
  // The tail path needs the texts to end exactly at the last item laid out.
  if (tailOnly && laidOut && int(texts_.size()) == LastFormattedItemNo + 1) {
    // Only the items added after the last pass, below the laid-out ones.
    const int first = LastFormattedItemNo + 1;
    if (first >= ItemCount()) return;
    otherWidth_.reset();
    // Back from the document height to the last line's bottom; finishLine adds the last item's
    // space after again when the new items start a paragraph.
    const int y = DocumentHeight - DevY(BottomMargin) - spaceAfter(LastFormattedItemNo);
    texts_.resize(size_t(ItemCount()));
    for (int i = first; i < ItemCount(); ++i) texts_[size_t(i)] = displayTextOf(i);
    // Read before the pass, which changes the document height and so perhaps the scroll range.
    const int vOffs = GetVOffs();
    TRVDrawer dr;
    dr.SetPpi(GetFontPpi());
    formatFrom(first, y, dr);
    // A log that grows at its end follows its end.
    if (GetOptions() & rvoScrollToEnd) ScrollTo(DocumentHeight, true);
    else ScrollTo(vOffs, true);
    Formatted(0, ItemCount() - 1, false);
    return;
  }
  // A resize keeps the item at the top of the visible area where it was.
  int keptItem = -1, keptDistance = 0;
  if (onlyResized && laidOut) {
    // The draw item at the start of the top visible line, and how far the view top is below it.
    const int top = std::clamp(FindLineStart(GetVOffs(), 1), 0, DrawItems.Count() - 1);
    keptItem = DrawItems.GetItem(top)->ItemNo;
    keptDistance = GetVOffs() - DrawItems.GetItem(top)->Top;
  }
  if (onlyResized && !forceFormat && laidOut && int(texts_.size()) == ItemCount()) {
    // Only the width changed: lines that cannot move stay.
    if (wrapUsable()) {
      // A width that keeps every measure returns before the view is moved.
      if (!formatNewWidth()) return;
    } else {
      int documentWidth = 0, textWidth = 0;
      computeWidths(documentWidth, textWidth);
      // Without usable records, a resize that keeps both widths does nothing.
      if (documentWidth == DocumentWidth && textWidth == TextWidth) return;
      Format();
    }
  } else {
    Format();
  }
  // The kept item's first draw item, at its new top, brings the view back to the same distance; an
  // item with no draw item scrolls to the top.
  if (keptItem >= 0 && keptItem < ItemCount()) {
    const int d = ItemToFirstDrawItem(keptItem);
    ResizedViewTop = d >= 0 ? DrawItems.GetItem(d)->Top + keptDistance : 0;
    ScrollTo(ResizedViewTop, true);
  }
}

bool TCustomRVFormattedData::wrapUsable() const { return wrapUsable(GetWidthPassContext()); }

// The records hold only while everything that fed the breaks is the same: items, style, left
// margin, font resolution, special characters and leading, and a screen layout of its own items.
bool TCustomRVFormattedData::wrapUsable(const WidthPassContext& context) const {
  const TRVDeviceResolutions& res = *context.resolutions;
  const int left = res.ppixDevice == res.ppixScreen ? LeftMargin : ScreenToDeviceX(LeftMargin, res);
  return wrapKnown_ && !ItemsSource() && !Printing() && !JustifyLastLine &&
         wrapVersion_ == ItemsVersion() && int(texts_.size()) == ItemCount() && DrawItems.Count() > 0 &&
         LastFormattedItemNo == ItemCount() - 1 && wrapStyle_ == context.style && wrapLeft_ == left &&
         wrapPpi_ == context.fontPpi && wrapSpecial_ == bool(context.options & rvoShowSpecialCharacters) &&
         wrapLeading_ == UseExternalLeading;
}

// The document's range is the intersection of every paragraph's range; the flags tell which kind
// of width change moves an aligned or full-width line.
void TCustomRVFormattedData::summarizeWrap() {
  wrapAnyFixed_ = wrapByText_ = wrapByDoc_ = false;
  wrapLo_ = INT_MIN;
  wrapHi_ = INT_MAX;
  for (const WrapPara& p : wrapParas_) {
    wrapAnyFixed_ = wrapAnyFixed_ || p.Fixed;
    wrapLo_ = std::max(wrapLo_, p.Lo);
    wrapHi_ = std::min(wrapHi_, p.Hi);
  }
  for (const WrapLine& l : wrapLines_) {
    wrapByText_ = wrapByText_ || l.FullWidth || (l.Align && !l.ByDocWidth);
    wrapByDoc_ = wrapByDoc_ || (l.Align && l.ByDocWidth);
  }
  wrapSummed_ = true;
}

void TCustomRVFormattedData::FormatNewWidth() {
  if (!GetRVStyle()) return;
  if (!wrapUsable()) Format();
  else formatNewWidth();
}

void TCustomRVFormattedData::FormatNewWidth(const WidthPassContext& context, int areaWidth) {
  if (!context.style) return;
  if (!wrapUsable(context)) Format();
  else formatNewWidth(context, areaWidth);
}

// Gives the range of area widths for which every line stays as it is, so a caller may skip layout;
// false when any line depends on the width itself.
bool TCustomRVFormattedData::AreaWidthsKeepingLines(const WidthPassContext& context, int& lo, int& hi) {
  if (!context.style || !wrapUsable(context)) return false;
  if (!wrapSummed_) summarizeWrap();
  // Widths as formatNewWidth works them out: the text as wide as the
  // document, the document as wide as the area less the margins, never
  // narrower than its least width.
  if (wrapAnyFixed_ || wrapByText_ || wrapByDoc_ || MaxTextWidth >= 1 || (context.options & rvoClientTextWidth))
    return false;
  if (wrapMinWidth_ < 0) wrapMinWidth_ = GetDocumentMinWidth();
  const TRVDeviceResolutions& res = *context.resolutions;
  auto devX = [&res](int v) { return res.ppixDevice == res.ppixScreen ? v : ScreenToDeviceX(v, res); };
  const qint64 margins = qint64(devX(LeftMargin)) + devX(RightMargin);
  const qint64 least = std::max(wrapMinWidth_, devX(MinTextWidth));
  if (least > wrapHi_ || wrapLo_ > wrapHi_) return false;
  // Once the least width is at least the lowest width that keeps the lines, no narrower area can
  // push the document below it, so there is no lower bound.
  const qint64 l = least >= wrapLo_ ? qint64(INT_MIN) : wrapLo_ + margins;
  // Example: range 300 to 600, margins 40, least width 200: area widths 340 to 640 keep the lines.
  const qint64 h = wrapHi_ == INT_MAX ? qint64(INT_MAX) : wrapHi_ + margins;
  lo = int(std::clamp<qint64>(l, INT_MIN, INT_MAX));
  hi = int(std::clamp<qint64>(h, INT_MIN, INT_MAX));
  return lo <= hi;
}

bool TCustomRVFormattedData::formatNewWidth() { return formatNewWidth(GetWidthPassContext(), GetAreaWidth()); }

// Returns false only when neither width changed; otherwise the lines are shifted, partly laid out
// again or fully laid out.
bool TCustomRVFormattedData::formatNewWidth(const WidthPassContext& context, int areaWidth) {
  // Resized once, resized again: the lines laid out from now on learn how
  // far they may grow.
  WidthChangesExpected = true;
  if (wrapMinWidth_ < 0) wrapMinWidth_ = GetDocumentMinWidth();
  int documentWidth = 0, textWidth = 0;
  widthsFor(wrapMinWidth_, areaWidth, context, documentWidth, textWidth);
  const int byText = textWidth - TextWidth, byDoc = documentWidth - DocumentWidth;
  if (byText == 0 && byDoc == 0) return false;
  if (takeOtherWidthLayout(documentWidth, textWidth)) return true;
  if (!wrapSummed_) summarizeWrap();
  // Which paragraphs keep their lines: found before anything moves, so that
  // records that do not match the draw items fall back to the full pass.
  struct Para {
    int first, last;  // draw items
    size_t line;      // its first line's record
    bool again;       // laid out again
  };
  std::vector<Para> paras;
  // Every paragraph's breaks hold for the new text width.
  const bool allKeep = !wrapAnyFixed_ && textWidth >= wrapLo_ && textWidth <= wrapHi_;
  // Right, centred or justified lines move when the width they align to changes, as do full-width
  // lines.
  const bool moves = (byText && wrapByText_) || (byDoc && wrapByDoc_);
  if (allKeep && !moves) {
    // Every line keeps its breaks and its place: only the widths are new,
    // and what refers to the draw items (selection, hyperlinks, controls)
    // stays as it is.
    DocumentWidth = documentWidth;
    TextWidth = textWidth;
    Formatted(0, ItemCount() - 1, false);
    return true;
  }
  if (!allKeep || moves) {
    size_t line = 0, para = 0;
    bool fits = true;
    // Matches draw items to records: each line start must be the next line record's first item,
    // and each paragraph start the next paragraph record's first item.
    for (int i = 0; i < DrawItems.Count() && fits; ++i) {
      const TRVDrawLineInfo* d = DrawItems.GetItem(i);
      if (d->FromNewLine) {
        fits = line < wrapLines_.size() && wrapLines_[line].FirstItem == d->ItemNo;
        ++line;
      }
      if ((i == 0 || DrawItems.GetItem(i - 1)->ItemNo != d->ItemNo) && GetItem(d->ItemNo)->IsParaStart()) {
        while (para < wrapParas_.size() && wrapParas_[para].FirstItem < d->ItemNo) ++para;
        fits = fits && d->FromNewLine && para < wrapParas_.size() && wrapParas_[para].FirstItem == d->ItemNo;
        if (!fits) break;
        const WrapPara& p = wrapParas_[para];
        // The paragraph is laid out again when it is marked Fixed or the new text width is outside
        // its range.
        paras.push_back({i, i, line - 1, p.Fixed || textWidth < p.Lo || textWidth > p.Hi});
      } else if (paras.empty()) {
        // A draw item before any paragraph start cannot belong to a record.
        fits = false;
      } else {
        paras.back().last = i;
      }
    }
    // Records that do not match the draw items lead to a full pass.
    if (!fits || line != wrapLines_.size()) {
      wrapKnown_ = false;
      Format();
      return true;
    }
  }
  // The layout at the old width is kept for a change back before anything is altered.
  keepOtherWidthLayout();
  BeforeFormat();
  forgetDrawItemRefs();
  CurrentItem = nullptr;
  LastNotifiedCheckpoint = nullptr;
  DocumentWidth = documentWidth;
  TextWidth = textWidth;
  std::vector<std::pair<int, int>> again;
  for (const Para& p : paras) {
    if (p.again) {
      again.emplace_back(p.first, p.last);
      continue;
    }
    // The lines stay: breaks take the text's width, aligned lines their new
    // shift, justified ones their new spacing.
    size_t line = p.line - 1;
    int move = 0;
    for (int i = p.first; i <= p.last; ++i) {
      TRVDrawLineInfo* d = DrawItems.GetItem(i);
      if (d->FromNewLine) {
        WrapLine& l = wrapLines_[++line];
        move = 0;
        if (l.FullWidth) d->Width = textWidth;
        const int by = l.ByDocWidth ? byDoc : byText;
        // A justified line is spread afresh over its new slack, then the walk goes on at the next
        // line.
        if (l.Align == 3 && by) {
          int end = i + 1;
          while (end <= p.last && !DrawItems.GetItem(end)->FromNewLine) ++end;
          l.Slack += by;
          unjustifyLine(i, end);
          justifyLine(i, end, l.Slack);
          i = end - 1;
          continue;
        }
        if (l.Align && by) {
          l.Slack += by;
          // Example: a centred line with slack 100 and shift 50 on a width 40 wider gets slack
          // 140, shift 70, and moves 20.
          const int shift = l.Align == 2 ? l.Slack : std::max(0, l.Slack / 2);
          move = shift - l.Shift;
          l.Shift = shift;
        }
      }
      d->Left += move;
    }
  }
  if (!again.empty()) {
    // relayRanges clears the least width, which only a width change has not altered.
    const int minWidth = wrapMinWidth_;
    relayRanges(std::move(again), 0);
    // Nothing but the width changed: the least width stands.
    wrapMinWidth_ = minWidth;
  }
  AfterFormat(true);
  Formatted(0, ItemCount() - 1, false);
  return true;
}

void TCustomRVFormattedData::ReformatParas(int firstDrawItemNo, int lastDrawItemNo, int itemsInserted) {
  reformatRanges({{firstDrawItemNo, lastDrawItemNo}}, itemsInserted);
}

void TCustomRVFormattedData::ReformatParaRanges(const std::vector<std::pair<int, int>>& drawRanges) {
  if (!drawRanges.empty()) reformatRanges(drawRanges, 0);
}

// Returns whether the marker's measured size changed; a marker whose text, list and level are as
// last measured is not measured again.
bool TCustomRVFormattedData::MarkerSizeChanged(int itemNo, TRVDrawer& dr) {
  if (itemNo < 0 || itemNo >= ItemCount() || GetItem(itemNo)->StyleNo != rvsListMarker) return false;
  auto* m = static_cast<TRVMarkerItemInfo*>(GetItem(itemNo));
  // Its size follows its text and level only.
  if (m->DisplayString == m->MeasuredString && m->ListNo == m->MeasuredListNo && m->Level == m->MeasuredLevel)
    return false;
  const std::array<int, 4> was{m->Width, m->Height, m->Descent, m->Overhang};
  measureMarker(itemNo, dr);
  return was != std::array<int, 4>{m->Width, m->Height, m->Descent, m->Overhang};
}

// Each range of draw items covers whole paragraphs as they were laid out,
// the ranges in document order; itemsInserted items were inserted (negative:
// deleted) among the first range's items. The draw items between and after
// the ranges move, nothing else is measured.
void TCustomRVFormattedData::reformatRanges(std::vector<std::pair<int, int>> ranges, int itemsInserted) {
  otherWidth_.reset();
  if (!GetRVStyle() || DrawItems.Count() == 0 || int(texts_.size()) + itemsInserted != ItemCount()) {
    Format();
    return;
  }
  const std::vector<std::pair<int, int>> laidOut = relayRanges(std::move(ranges), itemsInserted);
  // An empty result means relayRanges laid out the whole document.
  if (laidOut.empty()) return;  // laid out whole
  AfterFormat(false);
  for (auto [first, last] : laidOut) Formatted(first, last, true);
}

// Lays out the given draw ranges again from their items and moves the kept draw items between and
// after them; returns the item ranges laid out.
std::vector<std::pair<int, int>> TCustomRVFormattedData::relayRanges(std::vector<std::pair<int, int>> ranges,
                                                                     int itemsInserted) {
  struct Span {
    int first = 0, last = 0;          // draw items as laid out before
    int firstItem = 0, lastItem = 0;  // items as they are now
    // Found from the old layout so the kept lines can later move by the change in the range's
    // bottom.
    int oldNextTop = -1;              // top of the line after the span before, -1 at the end
    // What the breaks depended on: the old records the span replaces and the new ones.
    size_t paraFrom = 0, paraTo = 0, lineFrom = 0, lineTo = 0;
    std::vector<WrapPara> paras;
    std::vector<WrapLine> lines;
  };
  std::sort(ranges.begin(), ranges.end());
  std::vector<Span> spans;
  // Overlapping ranges merge: (3,7) and (5,9) become (3,9); (3,7) and (8,9) stay apart.
  for (auto [f, l] : ranges) {
    f = std::clamp(f, 0, DrawItems.Count() - 1);
    l = std::clamp(l, f, DrawItems.Count() - 1);
    if (!spans.empty() && f <= spans.back().last) {
      spans.back().last = std::max(spans.back().last, l);
      continue;
    }
    Span& sp = spans.emplace_back();
    sp.first = f;
    sp.last = l;
  }
  const int maxItem = std::max(0, ItemCount() - 1);
  // The records of whole paragraphs are replaced; a range that starts or
  // ends inside a paragraph leaves them unknown.
  bool keepWrap = wrapKnown_;
  auto isParaStartDraw = [&](int d, int itemNo) {
    const TRVDrawLineInfo* di = DrawItems.GetItem(d);
    return di->FromNewLine && (d == 0 || DrawItems.GetItem(d - 1)->ItemNo != di->ItemNo) && itemNo >= 0 &&
           itemNo < ItemCount() && GetItem(itemNo)->IsParaStart();
  };
  auto paraAt = [&](int item) {
    return size_t(std::lower_bound(wrapParas_.begin(), wrapParas_.end(), item,
                                   [](const WrapPara& p, int v) { return p.FirstItem < v; }) -
                  wrapParas_.begin());
  };
  auto lineAt = [&](int item) {
    return size_t(std::lower_bound(wrapLines_.begin(), wrapLines_.end(), item,
                                   [](const WrapLine& l, int v) { return l.FirstItem < v; }) -
                  wrapLines_.begin());
  };
  for (size_t k = 0; k < spans.size(); ++k) {
    Span& sp = spans[k];
    // Only items after the first range move with the insertion, so the first range's first item
    // keeps its number; e.g. items 10 to 12 with two inserted become 10 to 14.
    sp.firstItem = std::clamp(DrawItems.GetItem(sp.first)->ItemNo + (k > 0 ? itemsInserted : 0), 0, maxItem);
    sp.lastItem = std::max(std::clamp(DrawItems.GetItem(sp.last)->ItemNo + itemsInserted, 0, maxItem), sp.firstItem);
    // The top of the old line after the span: the least top of that line's pieces.
    if (sp.last + 1 < DrawItems.Count()) {
      sp.oldNextTop = INT_MAX;
      for (int i = sp.last + 1; i <= GetLineEnd(sp.last + 1); ++i)
        sp.oldNextTop = std::min(sp.oldNextTop, DrawItems.GetItem(i)->Top);
    }
    if (!keepWrap) continue;
    const int oldFirst = DrawItems.GetItem(sp.first)->ItemNo;
    const bool atEnd = sp.last + 1 >= DrawItems.Count();
    const int oldNext = atEnd ? INT_MAX : DrawItems.GetItem(sp.last + 1)->ItemNo;
    // The records can be replaced only if the span starts a paragraph and the item after it does
    // too.
    if (!isParaStartDraw(sp.first, sp.firstItem) ||
        (!atEnd && !isParaStartDraw(sp.last + 1, oldNext + itemsInserted))) {
      keepWrap = false;
      continue;
    }
    sp.paraFrom = paraAt(oldFirst);
    sp.paraTo = atEnd ? wrapParas_.size() : paraAt(oldNext);
    sp.lineFrom = lineAt(oldFirst);
    sp.lineTo = atEnd ? wrapLines_.size() : lineAt(oldNext);
    if (sp.paraFrom >= wrapParas_.size() || wrapParas_[sp.paraFrom].FirstItem != oldFirst ||
        sp.lineFrom >= wrapLines_.size() || wrapLines_[sp.lineFrom].FirstItem != oldFirst)
      keepWrap = false;
  }
  if (!keepWrap) wrapKnown_ = false;
  // The item texts follow the insertion or deletion, then the ranges' are read again.
  const int firstItem = spans.front().firstItem;
  // Texts are added or removed where the items were, before the ranges' texts are read again.
  if (itemsInserted > 0) texts_.insert(texts_.begin() + firstItem, size_t(itemsInserted), QString());
  else if (itemsInserted < 0) texts_.erase(texts_.begin() + firstItem, texts_.begin() + firstItem - itemsInserted);
  if (ItemCount() == 0) {
    Format();
    return {};
  }
  for (const Span& sp : spans)
    for (int i = sp.firstItem; i <= sp.lastItem; ++i) texts_[size_t(i)] = displayTextOf(i);

  // Take the draw items from the first range on off the list.
  const int firstDraw = spans.front().first;
  std::vector<TRVDrawLineInfo*> rest;
  rest.reserve(size_t(DrawItems.Count() - firstDraw));
  // From the end, so each removal is at the list's end; the slot is emptied first and rest holds
  // the pointers from then on.
  for (int i = DrawItems.Count() - 1; i >= firstDraw; --i) {
    rest.push_back(DrawItems.GetItem(i));
    DrawItems.SetItem(i, nullptr);
    DrawItems.Delete(i);
  }
  std::reverse(rest.begin(), rest.end());
  // Puts back the kept draw items old draw numbers from..to, moved down by shift.
  int contentBottom = DevY(TopMargin);
  // Item numbers of kept draw items move by the insertion; DrawItemNo is set on each item's first
  // kept piece.
  const auto keep = [&](int from, int to, int shift) {
    for (int i = from; i <= to; ++i) {
      TRVDrawLineInfo* d = rest[size_t(i - firstDraw)];
      d->Top += shift;
      d->ItemNo += itemsInserted;
      TCustomRVItemInfo* item = GetItem(d->ItemNo);
      if (!ItemsSource() &&
          (DrawItems.Count() == 0 || DrawItems.GetItem(DrawItems.Count() - 1)->ItemNo != d->ItemNo))
        item->DrawItemNo = DrawItems.Count();
      DrawItems.Add(d);
      contentBottom = std::max(contentBottom, d->Top + d->Height + d->LineGap);
    }
  };
  TRVDrawer dr;
  dr.SetPpi(GetFontPpi());
  int shift = 0, keptFrom = -1;
  for (Span& sp : spans) {
    // The kept lines between the previous span and this one move by the previous span's change in
    // height.
    if (keptFrom >= 0) keep(keptFrom, sp.first - 1, shift);
    for (int i = sp.first; i <= sp.last; ++i) delete rest[size_t(i - firstDraw)];
    // The bottom of the line above the range.
    int top = DevY(TopMargin);
    if (DrawItems.Count() > 0)
      for (int i = GetLineStart(DrawItems.Count() - 1); i < DrawItems.Count(); ++i) {
        const TRVDrawLineInfo* d = DrawItems.GetItem(i);
        top = std::max(top, d->Top + d->Height + d->LineGap);
      }
    LineFormatState s;
    s.Baseline = top;
    s.Dr = &dr;
    if (keepWrap) {
      s.Paras = &sp.paras;
      s.Lines = &sp.lines;
    }
    // A range that starts at a line break inside a list paragraph keeps the list's indents.
    s.ParaStartItemNo = GetFirstParaItem(sp.firstItem);
    for (int i = sp.firstItem; i <= sp.lastItem; ++i) formatItem(i, s, dr);
    resolvePendingTab(s);
    // Each range ends at a paragraph end, so its last line is closed as a paragraph's last.
    const int gap = alignLine(s.LineLeft + s.AvailWidth, true, s);
    if (s.WrapLost) keepWrap = false;
    const int newBottom = s.Baseline + s.Descent + gap;
    contentBottom = std::max(contentBottom, newBottom);
    int spacing = 0;
    const bool hasNext = sp.lastItem + 1 < ItemCount();
    if (!hasNext || IsParaStart(sp.lastItem + 1)) spacing += spaceAfter(sp.lastItem);
    if (hasNext && IsParaStart(sp.lastItem + 1)) spacing += spaceBefore(sp.lastItem + 1);
    // Example: old next top 500, new bottom 520, spacing 10: the rest moves down 30; a span at the
    // end moves nothing.
    shift = sp.oldNextTop < 0 ? 0 : newBottom + spacing - sp.oldNextTop;
    keptFrom = sp.last + 1;
  }
  keep(keptFrom, firstDraw + int(rest.size()) - 1, shift);
  DocumentHeight = contentBottom + DevY(BottomMargin) + spaceAfter(ItemCount() - 1);
  LastFormattedItemNo = ItemCount() - 1;
  if (keepWrap) {
    // The new records take the old ones' places (the last range first, so
    // that the earlier places stay); item numbers after the first range move
    // with the insertion.
    if (itemsInserted != 0) {
      // Records after the first span describe kept items, whose numbers moved with the insertion.
      for (size_t i = spans.front().paraTo; i < wrapParas_.size(); ++i) wrapParas_[i].FirstItem += itemsInserted;
      for (size_t i = spans.front().lineTo; i < wrapLines_.size(); ++i) wrapLines_[i].FirstItem += itemsInserted;
    }
    // Overwrites the old records in place, then inserts the extra new ones or erases the leftover
    // old ones; e.g. 3 old and 5 new: 3 copied and 2 inserted.
    const auto replace = [](auto& records, size_t from, size_t to, const auto& fresh) {
      const size_t common = std::min(to - from, fresh.size());
      std::copy(fresh.begin(), fresh.begin() + std::ptrdiff_t(common), records.begin() + std::ptrdiff_t(from));
      if (fresh.size() > common)
        records.insert(records.begin() + std::ptrdiff_t(to), fresh.begin() + std::ptrdiff_t(common), fresh.end());
      else
        records.erase(records.begin() + std::ptrdiff_t(from + common), records.begin() + std::ptrdiff_t(to));
    };
    // From the last span back, so that the places of earlier spans are not shifted by a size
    // change.
    for (size_t k = spans.size(); k-- > 0;) {
      replace(wrapParas_, spans[k].paraFrom, spans[k].paraTo, spans[k].paras);
      replace(wrapLines_, spans[k].lineFrom, spans[k].lineTo, spans[k].lines);
    }
    wrapVersion_ = ItemsVersion();
    wrapSummed_ = false;
    // The edit may have changed the widest word: measured again when asked.
    wrapMinWidth_ = -1;
  } else {
    wrapKnown_ = false;
  }
  std::vector<std::pair<int, int>> laidOut;
  for (const Span& sp : spans) laidOut.emplace_back(sp.firstItem, sp.lastItem);
  return laidOut;
}

// Each item not continuing a line starts a new one; a paragraph start also opens a paragraph
// record with an unbounded range.
void TCustomRVFormattedData::formatItem(int itemNo, LineFormatState& s, TRVDrawer& dr) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (!ItemsSource()) item->DrawItemNo = -1;
  if (!item->GetSameAsPrev()) {
    s.NewPara = true;
    s.SpaceConsumed = false;
  }
  if (item->IsParaStart()) {
    s.ParaStartItemNo = itemNo;
    if (s.Paras) s.Paras->push_back({itemNo, INT_MIN, INT_MAX, false});
  }
  if (item->StyleNo >= 0) formatText(itemNo, s, dr);
  else if (isFullLine(item)) formatFullLine(itemNo, s, dr);
  else if (dynamic_cast<TRVRectItemInfo*>(item)) formatInline(itemNo, s, dr);
  // Checkpoints and unknown kinds take no room.
}

// Applies a text style to the drawer only when style or direction changed, and keeps the font's
// metrics in the state.
void TCustomRVFormattedData::applyTextStyle(int styleNo, int itemNo, LineFormatState& s,
                                            TRVDrawer& dr) {
  const int bidi = GetParaBiDiMode(GetItemPara(itemNo));
  if (s.CurStyleNo == styleNo && s.CurBiDiMode == bidi) return;
  s.CurBiDiMode = bidi;
  const TFontInfo* fi = GetRVStyle()->TextStyles().Items(styleNo);
  dr.ApplyStyle(*fi, bidi);
  s.FontAscent = dr.Ascent() + (UseExternalLeading ? dr.ExternalLeading() : 0);
  s.FontDescent = dr.Descent();
  s.FontHeight = dr.Height();
  // Example: font height 20 with a shift of 30 percent gives 6 pixels.
  s.VShift = s.FontHeight * fi->VShift / 100;
  s.CurStyleNo = styleNo;
  (void)itemNo;
}

void TCustomRVFormattedData::formatText(int itemNo, LineFormatState& s, TRVDrawer& dr) {
  const TCustomRVItemInfo* item = GetItem(itemNo);
  applyTextStyle(GetActualStyle(item), itemNo, s, dr);
  const QString& text = texts_[size_t(itemNo)];
  const int len = int(text.size());
  // An empty item still gives a draw item, so an empty paragraph has a line and the caret a place.
  if (len == 0) {
    // An empty paragraph or run: a line as high as a blank in its font.
    auto* di = new TRVDrawLineInfo(0, 0, 0, s.FontHeight, itemNo, false);
    if (item->GetSameAsPrev()) {
      raiseAscent(s.FontAscent + s.VShift, s);
      di->Top = s.Baseline - s.FontAscent - s.VShift;
      s.Descent = std::max(s.Descent, s.FontDescent - s.VShift);
    } else {
      finishLine(itemNo, false, s);
      s.X = 0;
      startLine(di, s.FontAscent + s.VShift, s.FontDescent - s.VShift, s);
    }
    di->Left = s.X + s.LineLeft;
    // Offsets are 1-based, so Offs 1 with Length 0 is an empty piece at the start.
    di->Offs = 1;
    di->Length = 0;
    insertDrawItem(di, s);
    if (!ItemsSource() && GetRVStyle()->TextStyles().Items(s.CurStyleNo)->Jump)
      GetItem(itemNo)->JumpIndex = -3;
    return;
  }
  const TParaInfo* para = GetRVStyle()->ParaStyles().Items(item->ParaNo);
  const bool justify = para->Alignment == rvaJustify && para->BiDiMode == rvbdUnspecified;
  const QString shown = measuredText(text);
  if (!justify) {
    formatRun(itemNo, 0, len, shown, s, dr);
  } else {
    // Word by word: each run starts at its space.
    int start = 0;
    // Example: " ab cd" gives " ab" and " cd", so justifyLine finds a piece starting with a space
    // at each gap.
    while (start < len) {
      int end = start + (text[start] == QLatin1Char(' ') ? 1 : 0);
      while (end < len && text[end] != QLatin1Char(' ')) ++end;
      formatRun(itemNo, start, end - start, shown, s, dr);
      start = end;
    }
  }
  if (!ItemsSource() && GetRVStyle()->TextStyles().Items(s.CurStyleNo)->Jump) {
    GetItem(itemNo)->JumpIndex = NextJumpID;
    ++NextJumpID;
  }
}

// Returns where in the piece the line may break, counted from pos, or -1; the search looks only at
// the part that can end the line.
int TCustomRVFormattedData::findBreak(int itemNo, int pos, int count, int fit) const {
  const QString& text = texts_[size_t(itemNo)];
  // Only the part of the run that can end this line is looked at, so a
  // paragraph costs time in proportion to its length.
  if (GetItem(itemNo)->IsUnicode()) {
    const int b = FindLineBreakBefore(reinterpret_cast<const char16_t*>(text.constData()), pos,
                                      int(text.size()), pos + fit, count - fit == 1);
    return b < 0 ? -1 : b - pos;
  }
  // 8-bit text breaks at its last fitting space only (a space just past the
  // fitting part is swallowed, so it counts when more than it is left over).
  for (int b = count - fit > 1 ? fit : fit - 1; b >= 0; --b)
    if (text[pos + b] == QLatin1Char(' ')) return b;
  return -1;
}

// Splits count characters of an item from start into pieces that fit the lines, starting new lines
// as needed.
void TCustomRVFormattedData::formatRun(int itemNo, int start, int count, const QString& shown,
                                       LineFormatState& s, TRVDrawer& dr) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  const QString& text = texts_[size_t(itemNo)];
  const TParaInfo* para = GetRVStyle()->ParaStyles().Items(item->ParaNo);
  const bool noWrap = para->Options & rvpaoNoWrap;
  const bool afterMarker = itemNo > 0 && GetItem(itemNo - 1)->StyleNo == rvsListMarker;
  const bool nextContinues = itemNo + 1 < ItemCount() && GetItem(itemNo + 1)->GetSameAsPrev();
  // Only the start of an item that is not continuing its line begins a new line.
  bool newLine = start == 0 && !item->GetSameAsPrev();
  bool firstPiece = start == 0;
  int pos = start;
  int n = count;
  // With no records to write, no wrapping, or plain scripts, a simple width search is enough.
  const bool grows = !s.Paras || noWrap || widthsGrowWithLength(QStringView(shown).mid(start, count));
  while (n > 0) {
    if (newLine) {
      finishLine(itemNo, !s.NewPara, s);
      s.X = 0;
      // A wrapped line drops its leading space unless a space was already dropped or the space is
      // all that is left.
      if (!s.NewPara && !s.SpaceConsumed && n > 1 && text[pos] == QLatin1Char(' ')) {
        ++pos;
        --n;
      }
      s.SpaceConsumed = false;
    }
    // What a fit of f characters makes of the line: a piece of that many
    // characters (a space after it swallowed), or nothing when the word
    // moves to the next line.
    struct Outcome {
      int piece = 0;
      bool swallow = false;
      bool broke = false;  // at a place the text may break
      bool operator==(const Outcome&) const = default;
    };
    const auto outcome = [&](int f) {
      Outcome o;
      // At a line start, or right after a marker, at least one whole character goes on the line: a
      // surrogate pair and any following combining marks.
      if (f == 0) {
        if (!newLine && !(firstPiece && afterMarker)) return o;
        f = 1;  // one whole character at least
        if (n > 1 && text[pos].isHighSurrogate() && text[pos + 1].isLowSurrogate()) f = 2;
        while (pos + f < pos + n && text[pos + f].category() >= QChar::Mark_NonSpacing &&
               text[pos + f].category() <= QChar::Mark_Enclosing)
          ++f;
      }
      o.piece = f;
      if (f < n) {
        int b = findBreak(itemNo, pos, n, f);
        // A space just past the fitting part is a break when more than it is left or the next item
        // continues the line.
        if (b < 0 && (n - f > 1 || nextContinues) && text[pos + f] == QLatin1Char(' ')) b = f;
        o.broke = b >= 0;
        if (b >= 0) {
          // Breaking at a space ends the piece before it and swallows the space; a space at offset
          // 0 is a piece of its own.
          if (text[pos + b] == QLatin1Char(' ')) {
            if (b == 0) o.piece = 1;
            else {
              o.piece = b;
              o.swallow = true;
            }
          } else {
            o.piece = b + 1;
          }
        } else if (!newLine && !(firstPiece && afterMarker)) {
          o.piece = 0;  // the word moves to the next line
        }
      }
      return o;
    };
    int fit = n;
    Outcome made{n, false};
    int pieceWidth = -1;
    if (!noWrap) {
      const int room = std::max(0, s.AvailWidth - s.X);
      int keepFrom = 0, keepTo = INT_MAX;
      constexpr int kLook = 48;
      if (!grows) {
        // Joined letters and marks: a longer part may measure narrower, so
        // the widths that keep the line come from following the search.
        std::optional<Outcome> answer;
        // The callback compares each candidate fit's outcome with the answered one, so the kept
        // width range covers only fits that give the same line.
        fit = dr.GetTextFitFollowed(shown, pos, n, room, kLook, WidthChangesExpected,
                                    [&](int f, int answered) {
                                      if (!answer) answer = outcome(answered);
                                      return outcome(f) == *answer;
                                    },
                                    keepFrom, keepTo);
      } else {
        fit = dr.GetTextFit(shown, pos, n, room, keepFrom, keepTo);
      }
      if (fit < n) made = outcome(fit);
      // Only when the fit broke the text at a break place and records are wanted.
      if (grows && fit < n && s.Paras && made.broke) {
        // Other fits that make the same piece keep the line as well (a
        // few characters either way: the rest of a word).
        // Narrower fits cost nothing to measure: the piece is measured
        // anyway. Wider ones cost a measure: only where widths change often.
        int lo = fit, hi = fit;
        while (lo > 0 && fit - lo < kLook && outcome(lo - 1) == made) --lo;
        if (WidthChangesExpected)
          while (hi + 1 < n && hi - fit < kLook && outcome(hi + 1) == made) ++hi;
        // A room of at least the width of lo characters keeps the fit at lo or more; a room below
        // the width of hi+1 characters keeps it at hi or less.
        if (lo < fit) keepFrom = dr.TextWidth(shown, pos, lo);
        if (hi > fit) keepTo = dr.TextWidth(shown, pos, hi + 1) - 1;
        if (lo == made.piece) pieceWidth = keepFrom;
      }
      // The room is never below 0: the least answer holds for any narrower line.
      keepAvail(s, keepFrom > 0 ? (long long)keepFrom + s.X : LLONG_MIN,
                keepTo == INT_MAX ? LLONG_MAX : (long long)keepTo + s.X);
    }
    if (made.piece == 0) {
      // The loop starts over with a new line; NewPara false makes finishLine treat it as a wrap.
      s.X = 0;
      s.NewPara = false;
      newLine = true;
      continue;  // the word moves to the next line
    }
    const int piece = made.piece;
    const bool swallow = made.swallow;
    if (pieceWidth < 0) pieceWidth = dr.TextWidth(shown, pos, piece);
    auto* di = new TRVDrawLineInfo(0, 0, pieceWidth, s.FontHeight, itemNo, false);
    di->Offs = pos + 1;
    di->Length = piece;
    pos += piece;
    n -= piece;
    if (swallow) {
      ++pos;
      --n;
    }
    // A swallowed space stays consumed only when it ended the run.
    s.SpaceConsumed = swallow && n == 0;
    if (newLine) {
      startLine(di, s.FontAscent + s.VShift, s.FontDescent - s.VShift, s);
    } else {
      raiseAscent(s.FontAscent + s.VShift, s);
      di->Top = s.Baseline - s.FontAscent - s.VShift;
      s.Descent = std::max(s.Descent, s.FontDescent - s.VShift);
    }
    di->Left = s.X + s.LineLeft;
    insertDrawItem(di, s);
    s.X += di->Width;
    // Anything still left did not fit, so it goes on the next line.
    newLine = true;
    s.NewPara = false;
    firstPiece = false;
  }
}

// Places a full-width item on its own line, after closing the current line with its gap added at
// once.
void TCustomRVFormattedData::formatFullLine(int itemNo, LineFormatState& s, TRVDrawer&) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  resolvePendingTab(s);
  s.Baseline += alignLine(s.LineLeft + s.AvailWidth, true, s);
  s.PendingGap = 0;
  // Paragraph spacing between the previous item and this one.
  s.Descent += (itemNo > 0 ? spaceAfter(itemNo - 1) : 0) + spaceBefore(itemNo);
  if (item->StyleNo == rvsBreak) {
    s.Descent += DevY(GetRVStyle()->ParaStyles().Items(0)->SpaceBefore);
    const int a = DevY(5);
    // A rule of height 2a+1 across the text width from the left margin.
    auto* di = new TRVDrawLineInfo(DevX(LeftMargin), s.Baseline + s.Descent, TextWidth, 2 * a + 1, itemNo, true);
    if (s.Lines) s.Lines->push_back({itemNo, 0, 0, 0, false, true});
    insertDrawItem(di, s);
    // The baseline goes to the rule's middle with a as the descent, so the next line starts at the
    // rule's bottom.
    s.Baseline += s.Descent + a + 1;
    s.Descent = a;
    s.Ascent = a;
  } else {
    // Other full-width objects (tables) keep their own size here.
    const TParaInfo* para = GetRVStyle()->ParaStyles().Items(item->ParaNo);
    s.AvailWidth = TextWidth - DevX(para->LeftIndent) - DevX(para->RightIndent);
    // A document showing another's items leaves the object as its source
    // laid it out; objects lay themselves out in screen pixels.
    if (!ItemsSource()) item->OnDocWidthChange(DeviceToScreenX(s.AvailWidth, GetScreenAndDevice()));
    int x = DevX(LeftMargin + para->LeftIndent);
    auto* rect = dynamic_cast<TRVNonTextItemInfo*>(item);
    int w = rect ? DevX(rect->GetWidth()) : 0, h = rect ? DevY(rect->GetHeight()) : 0;
    TRVDrawLineInfo* di = NewDrawItem(itemNo);
    // A printed table lays itself out for the device.
    if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(di); multi && multi->FormatForDevice(*this, s.AvailWidth)) {
      w = multi->Width;
      h = multi->Height;
    }
    if (para->Alignment == rvaRight) x += s.AvailWidth - w;
    else if (para->Alignment == rvaCenter) x = std::max(0, x + (s.AvailWidth - w) / 2);
    di->SetData(x, s.Baseline + s.Descent, itemNo, true);
    di->SetSize(w, h);
    // Tables and other full-width objects lay themselves out at the width.
    if (s.Lines) s.Lines->push_back({itemNo, 0, 0, 0, false, false});
    // Such objects take the width exactly, so any change lays the paragraph out again.
    fixWidth(s);
    insertDrawItem(di, s);
    s.Baseline += s.Descent + h;
    // The baseline sits at the object's bottom; the next line starts under it.
    s.Ascent = h;
    s.Descent = 0;
  }
}

QString TCustomRVFormattedData::MarkerDisplayText(const TRVListLevel& level, const TRVMarkerItemInfo& marker) const {
  return MarkerTextOf(level, marker);
}

// Size of a list marker from its level; a marker with no level, list or level number stays of size
// 0.
void TCustomRVFormattedData::measureMarker(int itemNo, TRVDrawer& dr) {
  auto* marker = MarkerForLayout(static_cast<TRVMarkerItemInfo*>(GetItem(itemNo)));
  const TRVListLevel* level = marker->GetLevelInfo(GetRVStyle());
  marker->Width = marker->Height = marker->Descent = marker->Overhang = 0;
  marker->MeasuredString = marker->DisplayString;
  marker->MeasuredListNo = marker->ListNo;
  marker->MeasuredLevel = marker->Level;
  if (!level || marker->ListNo < 0 || marker->Level < 0) return;
  // Markers keep screen sizes (documents showing these items share them);
  // a device layout scales them.
  const int ppi = dr.Ppi();
  // The early return is before this point, so the restorer is only needed from here; it puts the
  // resolution back on every path.
  dr.SetPpi(kRVLogicalDpi);
  struct RestorePpi {
    TRVDrawer& d;
    int ppi;
    ~RestorePpi() { d.SetPpi(ppi); }
  } restorePpi{dr, ppi};
  int w = 0;
  if (level->ListType == rvlstPicture) {
    const QImage img = level->PictureOrNull() ? level->PictureOrNull()->ToImage() : QImage();
    w = img.width();
    marker->Height = img.height();
  } else if (level->ListType == rvlstImageList || level->ListType == rvlstImageListCounter) {
    if (level->ImageList) {
      w = level->ImageList->Width();
      marker->Height = level->ImageList->Height();
    }
  } else {
    dr.ApplyMarkerFont(MarkerFontOf(*level));
    w = dr.TextWidth(MarkerDisplayText(*level, *marker));
    marker->Height = dr.Height();
    marker->Descent = dr.Descent();
  }
  int left = 0, right = w;
  // Left-aligned markers extend right of their indent, right-aligned ones left of it, centred ones
  // half each way.
  if (level->MarkerAlignment == rvmaRight) {
    left = w;
    right = 0;
  } else if (level->MarkerAlignment == rvmaCenter) {
    left = w - w / 2;
    right = w / 2;
  }
  // Example: right-aligned marker 12 wide, level indent 24, first indent 0, marker indent 6: right
  // becomes 18, the width 30 and the overhang -12.
  right = std::max(right, level->LeftIndent + level->FirstIndent - level->MarkerIndent);
  marker->Width = left + right;
  marker->Overhang = -left;
}

// Places an inline object, marker or tab on the current line, or on a new line when it does not
// fit.
void TCustomRVFormattedData::formatInline(int itemNo, LineFormatState& s, TRVDrawer& dr) {
  auto* item = static_cast<TRVRectItemInfo*>(GetItem(itemNo));
  const TParaInfo* para = GetRVStyle()->ParaStyles().Items(item->ParaNo);
  int hShift = 0;
  const TRVRectItemInfo* sized = item;
  if (item->StyleNo == rvsListMarker) {
    measureMarker(itemNo, dr);
    sized = MarkerForLayout(static_cast<TRVMarkerItemInfo*>(item));
    // A marker is drawn shifted left by its overhang.
    hShift = DevX(sized->GetLeftOverhang());
    // Measuring a marker changed the drawer's font, so the next text applies its style again.
    s.CurStyleNo = -1;
  }
  // A control sized in percent follows the text width on screen; printed
  // (or shown by another document) only its piece takes that width.
  const bool offScreen = Printing() || ItemsSource();
  if (item->StyleNo == rvsComponent && !offScreen) item->OnDocWidthChange(TextWidth);
  int width = DevX(sized->GetWidth()), height = DevY(sized->GetHeight()), descent = DevY(sized->GetDescent());
  if (item->StyleNo == rvsComponent && offScreen)
    if (auto* control = dynamic_cast<const TRVControlItemInfo*>(item); control && control->HasPercentWidth())
      width = TextWidth * control->PercentWidth / 100;
  if (item->StyleNo == rvsComponent)
    if (auto* control = dynamic_cast<const TRVControlItemInfo*>(item); control && control->HasPercentWidth())
      fixWidth(s);
  int shift = 0;
  const bool isTab = item->StyleNo == rvsTab;
  if (isTab) {
    const int styleNo = static_cast<TRVTabItemInfo*>(item)->TextStyleNo;
    applyTextStyle(GetActualStyleNo(styleNo, item->ParaNo), itemNo, s, dr);
    height = s.FontHeight;
    descent = s.FontDescent;
    // A tab takes the height and shift of its text style.
    shift = height * GetRVStyle()->TextStyles().Items(s.CurStyleNo)->VShift / 100;
  } else {
    shift = item->VShiftAbs ? DevY(item->VShift) : height * item->VShift / 100;
  }
  int stop = 0, tabAlign = rvtaLeft;
  // The next stop after x (counted from the left margin); the left indent
  // is a stop of its own (hanging indents), and right-to-left paragraphs
  // count their stops from the right indent.
  // Stops are screen positions: a device layout asks in screen pixels.
  const TRVDeviceResolutions& sad = GetScreenAndDevice();
  const int leftMargin = DevX(LeftMargin);
  // Finds the next stop after a device x, asking in screen pixels when resolutions differ, and
  // returns a device x.
  auto findStop = [&](int x) {
    QString leader;
    TRVTabAlign align = rvtaLeft;
    int pos = 0;
    const bool scaled = sad.ppixDevice != sad.ppixScreen;
    GetRVStyle()->GetNextTab(item->ParaNo, LeftMargin + (scaled ? DeviceToScreenX(x, sad) : x), LeftMargin, pos,
                             leader, align, GetParaBiDiMode(item->ParaNo),
                             scaled ? DeviceToScreenX(s.LeftIndent, sad) : s.LeftIndent,
                             scaled ? DeviceToScreenX(s.RightIndent, sad) : s.RightIndent);
    tabAlign = align;
    // Right and centre stops are measured against the line's end.
    if (align != rvtaLeft) fixWidth(s);
    static_cast<TRVTabItemInfo*>(item)->Leader = leader.toLatin1();
    return scaled ? leftMargin + DevX(pos - LeftMargin) : pos;
  };
  if (isTab) {
    resolvePendingTab(s);
    stop = findStop(s.LineLeft + s.X - leftMargin);
    // A left stop's tab reaches the stop; right and centre tabs within the line start at 0 width
    // and grow when the line ends.
    width = stop - (s.LineLeft + s.X);
    if (stop <= s.LineLeft + s.AvailWidth) {
      if (tabAlign == rvtaRight) width = 0;
      else if (tabAlign == rvtaCenter) width = std::max(0, width - (s.LineLeft + s.AvailWidth - stop));
    }
  }
  const bool prevMarker = itemNo > 0 && GetItem(itemNo - 1)->StyleNo == rvsListMarker;
  // The part above the baseline: half the height for middle alignment, otherwise all but the
  // descent.
  const int e = item->VAlign == 1 ? height / 2 : height - descent;
  TRVDrawLineInfo* di = NewDrawItem(itemNo);
  di->SetSize(width, height);
  // A piece printed over pages always starts its own line.
  const bool split = dynamic_cast<TRVMultiDrawItemInfo*>(di) != nullptr;
  if (item->GetSameAsPrev() && !split && !(para->Options & rvpaoNoWrap) && !prevMarker) {
    // An object that fits keeps its line while AvailWidth is at least X plus its width; one that
    // wraps keeps wrapping while AvailWidth stays below that.
    if (s.AvailWidth >= s.X + width) keepAvail(s, (long long)s.X + width, LLONG_MAX);
    else keepAvail(s, LLONG_MIN, (long long)s.X + width - 1);
  }
  if (item->GetSameAsPrev() && !split &&
      (s.AvailWidth >= s.X + width || (para->Options & rvpaoNoWrap) || prevMarker)) {
    raiseAscent(e + shift, s);
    di->Top = s.Baseline - e - shift;
    s.Descent = std::max(s.Descent, height - e - shift);
  } else {
    if (item->GetSameAsPrev()) s.NewPara = false;
    finishLine(itemNo, item->GetSameAsPrev(), s);
    s.X = 0;
    startLine(di, e + shift, 0, s);
    // A new line's descent is whatever of the object lies below its baseline.
    s.Descent = height - s.Ascent;
    if (isTab) {  // the stop is found again from the fresh line's start
      stop = findStop(s.LineLeft - leftMargin);
      width = std::max(0, stop - s.LineLeft);
      if (tabAlign != rvtaLeft) width = 0;
    }
  }
  di->Left = s.X + s.LineLeft + hShift;
  if (isTab) {
    width = std::max(0, stop - di->Left);
    if (tabAlign != rvtaLeft) {
      width = 0;
      // The tab's draw index is the one it gets on insertion; its width comes later from
      // resolvePendingTab.
      s.PendingTab = DrawItems.Count();
      s.PendingTabAlign = tabAlign;
      s.PendingTabPos = stop;
    }
    di->Width = width;
  }
  insertDrawItem(di, s);
  s.X += width + hShift;
  // Objects that change the drawer's font, and tabs, make the next text apply its style again.
  if (item->GetBoolValueEx(rvbpDrawingChangesFont, GetRVStyle()) || isTab) s.CurStyleNo = -1;
  if (!ItemsSource() && (item->StyleNo == rvsHotspot || item->StyleNo == rvsHotPicture)) {
    item->JumpIndex = NextJumpID;
    ++NextJumpID;
  }
}

// ----------------------------------------------------------------- finishing

void TCustomRVFormattedData::resolvePendingTab(LineFormatState& s) {
  // A stale pending index, such as one past the list's end, is dropped.
  if (s.PendingTab < 0 || s.PendingTab >= DrawItems.Count()) {
    s.PendingTab = -1;
    return;
  }
  // A stop past the line's right end is moved back to it.
  const int stop = std::min(s.PendingTabPos, s.LineLeft + s.AvailWidth);
  TRVDrawLineInfo* last = DrawItems.GetItem(DrawItems.Count() - 1);
  TRVDrawLineInfo* tab = DrawItems.GetItem(s.PendingTab);
  int f = s.PendingTabAlign == rvtaRight
              ? stop - (last->Left + last->Width)
              : (2 * stop - tab->Left - tab->Width - last->Left - last->Width) / 2;
  f = std::max(0, f);
  tab->Width += f;
  for (int i = s.PendingTab + 1; i < DrawItems.Count(); ++i) DrawItems.GetItem(i)->Left += f;
  s.X += f;
  s.PendingTab = -1;
}

// Closes the current line before the item starts a new one; isWrap says the line ended inside a
// paragraph.
void TCustomRVFormattedData::finishLine(int itemNo, bool isWrap, LineFormatState& s) {
  const int count = DrawItems.Count();
  if (isWrap && !s.SpaceConsumed && count > 0) {
    TRVDrawLineInfo* last = DrawItems.GetItem(count - 1);
    const int lastItem = last->ItemNo;
    const bool afterMarker = count > 1 && DrawItems.GetItem(count - 2)->FromNewLine &&
                             GetItem(DrawItems.GetItem(count - 2)->ItemNo)->StyleNo == rvsListMarker;
    if (GetItem(lastItem)->StyleNo >= 0 && last->Length > 0 && !last->FromNewLine && !afterMarker &&
        texts_[size_t(lastItem)][last->Offs + last->Length - 2] == QLatin1Char(' ')) {
      const bool firstOfItem = count < 2 || DrawItems.GetItem(count - 2)->ItemNo != lastItem;
      // A trailing space is cut from the piece and the piece measured again; a one-space piece
      // that is not its item's first is deleted.
      if (last->Length > 1 || firstOfItem) {
        --last->Length;
        last->Width = measureText(lastItem, last->Offs - 1, last->Length, *s.Dr);
      } else {
        // The deleted piece may have been the item's first draw item.
        if (!ItemsSource() && GetItem(lastItem)->DrawItemNo == count - 1) GetItem(lastItem)->DrawItemNo = -1;
        DrawItems.Delete(count - 1);
      }
      s.SpaceConsumed = true;
    }
  }
  // A soft hyphen ending a wrapped line is shown as a hyphen, so the piece gets a hyphen's width.
  if (isWrap && !(GetOptions() & rvoShowSpecialCharacters) && DrawItems.Count() > 0) {
    TRVDrawLineInfo* last = DrawItems.GetItem(DrawItems.Count() - 1);
    if (GetItem(last->ItemNo)->StyleNo >= 0 && last->Length > 0 &&
        texts_[size_t(last->ItemNo)][last->Offs + last->Length - 2] == QChar(kSoftHyphen)) {
      const TCustomRVItemInfo* lastItem = GetItem(last->ItemNo);
      last->Width += s.Dr->TextWidthInStyle(*GetRVStyle()->TextStyles().Items(GetActualStyle(lastItem)),
                                            GetParaBiDiMode(lastItem->ParaNo), u"-");
    }
  }
  resolvePendingTab(s);
  // The gap is added when the next line starts.
  s.PendingGap = alignLine(s.LineLeft + s.AvailWidth, s.NewPara, s);
  const TCustomRVItemInfo* item = GetItem(itemNo);
  const bool breakItem = item->GetBR();
  // Only a new paragraph's first line gets the first indent or its marker's indent; lines after a
  // break do not.
  setupIndents(itemNo, s.NewPara && !breakItem && !isFullLine(item), s);
  if (s.NewPara && !breakItem)
    s.Descent += (itemNo > 0 ? spaceAfter(itemNo - 1) : 0) + spaceBefore(itemNo);
}

void TCustomRVFormattedData::setupIndents(int itemNo, bool firstLine, LineFormatState& s) {
  const TParaInfo* para = GetRVStyle()->ParaStyles().Items(GetItemPara(itemNo));
  int lineIndent;
  // A document that continues a list from an earlier part: its first
  // paragraph's lines are later lines of that list.
  int contList = -1, contLevel = -1;
  // A first paragraph continuing a list from another part is laid out as that list's later lines.
  const TRVListLevel* continued = s.ParaStartItemNo == 0 && GetFirstItemMarker(contList, contLevel)
                                      ? GetListLevelInfo(GetRVStyle(), contList, contLevel)
                                      : nullptr;
  if (continued) firstLine = false;
  const TRVListLevel* own = firstLine ? markerLevel(itemNo) : nullptr;
  const TRVListLevel* start = s.ParaStartItemNo != itemNo ? markerLevel(s.ParaStartItemNo) : nullptr;
  if (!start && continued) start = continued;
  const bool rtl = para->BiDiMode == rvbdRightToLeft;
  if (own) {
    // The line with a marker starts at the marker indent; in right-to-left paragraphs it is taken
    // from the right.
    lineIndent = s.LeftIndent = DevX(rtl ? int(para->LeftIndent) : int(own->MarkerIndent));
    s.RightIndent = DevX(rtl ? int(own->MarkerIndent) : int(para->RightIndent));
  } else if (start) {
    lineIndent = s.LeftIndent = DevX(rtl ? int(para->LeftIndent) : int(start->LeftIndent));
    s.RightIndent = DevX(rtl ? int(start->LeftIndent) : int(para->RightIndent));
  } else {
    s.LeftIndent = DevX(para->LeftIndent);
    s.RightIndent = DevX(para->RightIndent);
    // Example: left indent 20, first indent 15, right indent 10, text width 500: the first line
    // gets 455 and starts 35 right of the margin.
    lineIndent = DevX(para->LeftIndent + (firstLine ? para->FirstIndent : 0));
  }
  s.AvailWidth = ((para->Options & rvpaoNoWrap) ? DocumentWidth : TextWidth) - s.RightIndent - lineIndent;
  s.LineLeft = DevX(LeftMargin) + lineIndent;
}

// Aligns the current line, records its alignment for later resizes, and returns its line gap.
int TCustomRVFormattedData::alignLine(int rightLimit, bool lastOfPara, LineFormatState& s) {
  if (s.SkipFinish) {
    s.SkipFinish = false;
    return 0;
  }
  const int count = DrawItems.Count();
  // A full-width item lines itself up.
  if (count == 0 || isFullLine(GetItem(DrawItems.GetItem(count - 1)->ItemNo))) return 0;
  const int first = lineStartIndex();
  const TParaInfo* para = GetRVStyle()->ParaStyles().Items(GetItemPara(DrawItems.GetItem(count - 1)->ItemNo));
  TRVAlignment align = para->Alignment;
  // Justification is not applied to paragraphs with a direction: they are aligned left.
  if (align == rvaJustify && para->BiDiMode != rvbdUnspecified) align = rvaLeft;
  const TRVDrawLineInfo* last = DrawItems.GetItem(count - 1);
  int f = 0;
  if (align == rvaRight || align == rvaCenter || (align == rvaJustify && !lastOfPara))
    f = rightLimit - (last->Left + last->Width);
  if (align == rvaCenter) f = std::max(0, f / 2);
  const bool spread = align == rvaJustify && !lastOfPara;
  if (s.Lines && !s.Lines->empty() && (align == rvaRight || align == rvaCenter || spread)) {
    WrapLine& line = s.Lines->back();
    // The record codes 1 for centre, 2 for right and 3 for justified, with the slack a later width
    // change adds to.
    line.Align = align == rvaRight ? 2 : align == rvaCenter ? 1 : 3;
    line.Slack = rightLimit - (last->Left + last->Width);
    line.Shift = f;
    line.ByDocWidth = para->Options & rvpaoNoWrap;
  }

  int gap = 0;
  if (para->LineSpacingType == rvlsSpaceBetween && para->LineSpacing >= 0) {
    gap = DevY(para->LineSpacing);
  } else if (para->LineSpacingType == rvlsPercent && para->LineSpacing >= 50) {
    int top = INT_MAX, bottom = INT_MIN;
    for (int i = first; i < count; ++i) {
      const TRVDrawLineInfo* d = DrawItems.GetItem(i);
      if (GetItem(d->ItemNo)->StyleNo < 0) continue;
      top = std::min(top, d->Top);
      bottom = std::max(bottom, d->Top + d->Height);
    }
    if (top != INT_MAX) gap = (bottom - top) * (para->LineSpacing - 100) / 100;
  }
  if (gap != 0)
    for (int i = first; i < count; ++i) DrawItems.GetItem(i)->LineGap = gap;

  if (!(align == rvaJustify && !lastOfPara)) {
    if (f != 0)
      for (int i = first; i < count; ++i) DrawItems.GetItem(i)->Left += f;
    // Lines with a direction are reordered after being shifted.
    if (para->BiDiMode != rvbdUnspecified) reorderBiDiLine(first, count, *para);
    return gap;
  }
  justifyLine(first, count, f);
  return gap;
}

// Spreads f over the pieces of the line first..count-1 after its last tab
// that start with a space.
void TCustomRVFormattedData::justifyLine(int first, int count, int f) {
  // Spaces within the line before its last tab are not stretched, and neither is the line's first
  // piece.
  if (count - first < 2) return;
  int from = first + 1;
  for (int i = first; i < count; ++i)
    if (GetItem(DrawItems.GetItem(i)->ItemNo)->StyleNo == rvsTab) from = std::max(from, i + 1);
  auto startsWithSpace = [&](const TRVDrawLineInfo* d) {
    return GetItem(d->ItemNo)->StyleNo >= 0 && d->Length > 0 &&
           texts_[size_t(d->ItemNo)][d->Offs - 1] == QLatin1Char(' ');
  };
  int spaces = 0, firstSpaced = -1;
  for (int i = from; i < count; ++i)
    if (startsWithSpace(DrawItems.GetItem(i))) {
      if (firstSpaced < 0) firstSpaced = i;
      ++spaces;
    }
  if (spaces == 0) return;
  for (int i = firstSpaced; i < count; ++i) {
    TRVDrawLineInfo* d = DrawItems.GetItem(i);
    if (startsWithSpace(d)) {
      // The rest of f is shared among the remaining spaces, so f 10 over 3 spaces gives 3, 3 and
      // 4.
      const int share = f / spaces;
      d->SpaceBefore = share;
      d->Width += share;
      f -= share;
      --spaces;
    }
    // Every later piece on the line is placed after the one before, so the added space moves them
    // along.
    if (!d->FromNewLine) {
      const TRVDrawLineInfo* prev = DrawItems.GetItem(i - 1);
      d->Left = prev->Left + prev->Width;
    }
  }
}

// Takes back what justifyLine spread over the line first..count-1.
void TCustomRVFormattedData::unjustifyLine(int first, int count) {
  // Each piece moves back by the space added before it, its own share only narrowing it.
  int shift = 0;
  for (int i = first; i < count; ++i) {
    TRVDrawLineInfo* d = DrawItems.GetItem(i);
    d->Left -= shift;
    shift += d->SpaceBefore;
    d->Width -= d->SpaceBefore;
    d->SpaceBefore = 0;
  }
}

// ----------------------------------------------------------------- queries

int TCustomRVFormattedData::GetLineStart(int drawItemNo) const {
  // An out-of-range index is clamped first; an empty layout gives -1.
  if (DrawItems.Count() == 0) return -1;
  drawItemNo = std::clamp(drawItemNo, 0, DrawItems.Count() - 1);
  while (drawItemNo > 0 && !DrawItems.GetItem(drawItemNo)->FromNewLine) --drawItemNo;
  return drawItemNo;
}

int TCustomRVFormattedData::GetLineEnd(int drawItemNo) const {
  if (DrawItems.Count() == 0) return -1;
  drawItemNo = std::clamp(drawItemNo, 0, DrawItems.Count() - 1);
  while (drawItemNo + 1 < DrawItems.Count() && !DrawItems.GetItem(drawItemNo + 1)->FromNewLine)
    ++drawItemNo;
  return drawItemNo;
}

int TCustomRVFormattedData::FindDrawItemAtY(int y) const {
  const int count = DrawItems.Count();
  if (count == 0) return -1;
  // Binary search on the tops of draw items, then back to the line start.
  int lo = 0, hi = count - 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (DrawItems.GetItem(mid)->Top <= y) lo = mid;
    else hi = mid - 1;
  }
  return GetLineStart(lo);
}

int TCustomRVFormattedData::ItemToFirstDrawItem(int itemNo) const {
  if (itemNo < 0 || itemNo >= ItemCount()) return -1;
  // A document showing another's items uses its own table of first draw items.
  if (ItemsSource()) return itemNo < int(sharedFirstDraw_.size()) ? sharedFirstDraw_[size_t(itemNo)] : -1;
  return GetItem(itemNo)->DrawItemNo;
}

}  // namespace tavolin
