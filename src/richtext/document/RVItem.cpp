/*
 * Implements the document's item kinds: text, breaks, tabs, pictures, hot pictures, image-list
 * bullets and hotspots, and records kept as raw lines, along with the RVF reading and writing they
 * share. A reader calls ReadRVFHeader for the rest of the record's header line and then
 * ReadRVFLine once per following line. Property lines of the form name=value go through
 * ReadExtraPropertyLine to the Set*Property overrides; each subclass handles its own ids and hands
 * the rest to its base. SaveRVF writes a header through RVFObjectHeader, and its line count must
 * equal the lines written after it. CreateRichTextItem builds an item from its style number, with
 * a registry for further negative numbers.
 */
#include "richtext/document/RVItem.h"

#include <QHash>

#include <algorithm>
#include <cctype>

#include "richtext/document/CRVData.h"
#include "richtext/controls/RVCtrlStream.h"
#include "richtext/document/RVClasses.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "platform/PropertyStream.h"

namespace tavolin {

namespace {

// An entry's index is its property id. Lookup in GetRVFIntPropId and writing in
// RVFWriteExtraIntProperty both index this table, so its order must follow the rvep ids. Entry 0
// is empty because 0 means "not an integer property".
const char* const kIntProps[] = {"",        "vshift",      "vshiftabs", "width",
                                 "height",  "transparent", "tmode",     "tcolor",
                                 "minheightonpage", "spacing", "resizable", "unremovable",
                                 "nohtmlsize"};
// The same scheme for string properties: the index is the rvesp id, and 0 means none.
const char* const kStrProps[] = {"", "hint", "alt", "filename"};

// Indexes outside the list are ignored, so negative style numbers never mark anything.
void markUsed(TRVIntegerList& list, int index) {
  if (index >= 0 && index < list.Count()) list.SetItem(index, 1);
}

// Indexes outside the map pass through unchanged. Otherwise, with map[5] = 3, index 5 becomes 5 +
// 1 - 3 = 3.
int renumber(int index, const TRVIntegerList& map) {
  if (index >= 0 && index < map.Count()) return index + 1 - map[index];
  return index;
}

// A value that is not a number reads as 0 rather than failing the line: "vshift=abc" sets VShift
// to 0.
qint32 readIntValue(const QByteArray& v) {
  bool ok = false;
  const qint32 n = v.trimmed().toInt(&ok);
  return ok ? n : 0;
}

// Unlike a bare RVFReadInteger, this fails when the header has nothing left. A header that carries
// only part of its numbers is therefore refused.
bool checkStrictInt(const QByteArray& line, int& p, qint32& value) {
  return !RVFAtEnd(line, p) && RVFReadInteger(line, p, value);
}

}  // namespace

// ---- routines ---------------------------------------------------------------

int GetRVFIntPropId(const QByteArray& name) {
  // A linear search from 1. It answers 0 for an unknown name, and ReadExtraPropertyLine then tries
  // the string names and finally the custom handler.
  for (int i = 1; i <= rvepNoHTMLImageSize; ++i)
    if (name == kIntProps[i]) return i;
  return 0;
}

int GetRVFStrPropId(const QByteArray& name) {
  for (int i = 1; i <= rvespImageFileName; ++i)
    if (name == kStrProps[i]) return i;
  return 0;
}

// propId must be a valid index into kIntProps; its name is written followed by the value in
// decimal.
void RVFWriteExtraIntProperty(QByteArray& stream, int propId, qint32 value) {
  RVFWriteLine(stream, QByteArray(kIntProps[propId]) + '=' + QByteArray::number(value));
}

void RVFWriteExtraStrProperty(QByteArray& stream, int propId, const QByteArray& value) {
  // The value passes through RVFSafeLine before it is written.
  RVFWriteLine(stream, QByteArray(kStrProps[propId]) + '=' + RVFSafeLine(value));
}

// Joins the fields with single spaces in this fixed order. paraNo, tag and extra are inserted as
// given, and an empty extra leaves a trailing space. For example, (5, 2, "0", 0, 0, "0", "1")
// gives "5 2 0 0 0 0 1".
QByteArray RVFObjectHeader(int styleNo, int lineCount, const QByteArray& paraNo, int flags,
                           int readMode, const QByteArray& tag, const QByteArray& extra) {
  QByteArray h;
  h.reserve(32 + extra.size());
  h += QByteArray::number(styleNo);
  h += ' ';
  h += QByteArray::number(lineCount);
  h += ' ';
  h += paraNo;
  h += ' ';
  h += QByteArray::number(flags);
  h += ' ';
  h += QByteArray::number(readMode);
  h += ' ';
  h += tag;
  h += ' ';
  h += extra;
  return h;
}

// Only these four fields are copied; ItemInfo is left for the caller, and DuplicateItem points it
// at the new item.
TRVCPInfo* TRVCPInfo::CreateCopy() const {
  auto* cp = new TRVCPInfo;
  cp->Name = Name;
  cp->RaiseEvent = RaiseEvent;
  cp->Tag = Tag;
  cp->Persistent = Persistent;
  return cp;
}

// ---- TCustomRVItemInfo --------------------------------------------------------

TCustomRVItemInfo::TCustomRVItemInfo(TCustomRVData*) {}

// The item owns its checkpoint and deletes it here.
TCustomRVItemInfo::~TCustomRVItemInfo() { delete Checkpoint; }

// The three placement flags are kept apart. Setting same-as-previous clears page-break and BR, and
// setting page-break clears the other two. Setting BR clears only same-as-previous, so BR and
// page-break can coexist.
void TCustomRVItemInfo::SetSameAsPrev(bool value) {
  if (value) ItemOptions = (ItemOptions | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
  else ItemOptions &= ~rvioSameAsPrev;
}

void TCustomRVItemInfo::SetPageBreakBefore(bool value) {
  if (value) ItemOptions = (ItemOptions | rvioPageBreakBefore) & ~(rvioSameAsPrev | rvioBR);
  else ItemOptions &= ~rvioPageBreakBefore;
}

void TCustomRVItemInfo::SetBR(bool value) {
  // Items reporting rvbpFullWidth never take BR: asking for it clears the flag instead.
  if (value && !GetBoolValue(rvbpFullWidth)) ItemOptions = (ItemOptions | rvioBR) & ~rvioSameAsPrev;
  else ItemOptions &= ~rvioBR;
}

// rvsDefStyle resolves through the paragraph style's DefStyleNo. A missing style sheet, a
// paragraph outside the list or a negative default all give 0.
int TCustomRVItemInfo::GetActualStyleNo(const TRVStyle* style) const {
  if (StyleNo != rvsDefStyle) return StyleNo;
  if (style && ParaNo >= 0 && ParaNo < style->ParaStyles().Count()) {
    const int def = style->ParaStyles().At(ParaNo)->DefStyleNo;
    return def < 0 ? 0 : def;
  }
  return 0;
}

// rvbpValid and rvbpRequiresRVFLines answer true. Any other property answers true only when its
// number is 13 or more; subclasses override single cases.
bool TCustomRVItemInfo::GetBoolValue(int prop) const {
  switch (prop) {
    case rvbpValid:
    case rvbpRequiresRVFLines: return true;
    default: return prop >= 13;
  }
}

// At the base, only property 0 answers true.
bool TCustomRVItemInfo::GetBoolValueEx(int prop, const TRVStyle*) const { return prop == 0; }

// Copies only the shared fields; Tag and Checkpoint are set by DuplicateItem. Each override copies
// its own fields and then calls its base, so all levels run.
void TCustomRVItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  StyleNo = source.StyleNo;
  ParaNo = source.ParaNo;
  ItemOptions = source.ItemOptions;
  Hint = source.Hint;
}

// The action receives an empty text.
void TCustomRVItemInfo::Inserted(TCustomRVData* rvData, int) {
  if (!rvData) return;
  QByteArray text;
  rvData->DoItemAction(rviaInserted, this, text, rvData);
}

// Controls are told before the item action, which gets the item's raw text. The misspelling marks
// are dropped even when rvData is null.
void TCustomRVItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData) {
  if (rvData) {
    if (StyleNo == rvsComponent) rvData->DoControlAction(rvcaMoveToUndoList, itemNo, this);
    QByteArray text = rvData->GetItemTextRaw(itemNo);
    rvData->DoItemAction(rviaMovingToUndoList, this, text, rvData);
  }
  RemoveMisspellPainters();
}

void TCustomRVItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData) {
  if (rvData && StyleNo == rvsComponent) rvData->DoControlAction(rvcaMoveFromUndoList, itemNo, this);
}

QByteArray TCustomRVItemInfo::AsText(int, TCustomRVData*, const QByteArray&, bool, bool) const {
  return {};
}

// Counts lines by writing the properties into a scratch buffer and counting newlines, so it
// follows whatever SaveRVFExtraProperties writes. Writers put the count in the header so that a
// reader knows how many lines follow.
int TCustomRVItemInfo::GetRVFExtraPropertyCount() const {
  QByteArray lines;
  SaveRVFExtraProperties(lines);
  return int(lines.count('\n'));
}

void TCustomRVItemInfo::SaveRVFExtraProperties(QByteArray& stream) const {
  if (!Hint.isEmpty()) RVFWriteExtraStrProperty(stream, rvespHint, Hint);
}

bool TCustomRVItemInfo::SetExtraStrProperty(int prop, const QByteArray& value) {
  if (prop != rvespHint) return false;
  Hint = value;
  return true;
}

bool TCustomRVItemInfo::GetExtraStrProperty(int prop, QByteArray& value) const {
  if (prop != rvespHint) return false;
  value = Hint;
  return true;
}

// Splits at the first '=', so a value may itself contain '='; a line without '=' is ignored.
// "vshift=-3" resolves to the integer id for vshift with value -3.
void TCustomRVItemInfo::ReadExtraPropertyLine(const QByteArray& s) {
  const int eq = s.indexOf('=');
  if (eq < 0) return;
  const QByteArray name = s.left(eq);
  const QByteArray value = s.mid(eq + 1);
  if (const int id = GetRVFIntPropId(name)) {
    SetExtraIntProperty(id, readIntValue(value));
  } else if (const int sid = GetRVFStrPropId(name)) {
    SetExtraStrProperty(sid, value);
  } else {
    SetExtraCustomProperty(name, value);
  }
}

// At the base, every line after the header is taken as a property line.
bool TCustomRVItemInfo::ReadRVFLine(const QByteArray& s, TCustomRVData*, int, int, int,
                                    QByteArray&, int&, int&) {
  ReadExtraPropertyLine(s);
  return true;
}

// The base item only marks its paragraph style.
void TCustomRVItemInfo::MarkStylesInUse(TRVIntegerList&, TRVIntegerList& usedPara,
                                        TRVIntegerList&) const {
  markUsed(usedPara, ParaNo);
}

void TCustomRVItemInfo::UpdateStyles(const TRVIntegerList&, const TRVIntegerList& paraMap,
                                     const TRVIntegerList&) {
  // The paragraph number is remapped the same way markUsed counted it.
  ParaNo = renumber(ParaNo, paraMap);
}

// Misspelling marks.

void TCustomRVItemInfo::AddMisspelling(int startOffs, int length) {
  // The mark list is created on first use and freed again once it is empty, so an item without
  // marks holds no vector.
  if (!wordPainters_) wordPainters_ = std::make_unique<std::vector<TRVWordMisspellPainter>>();
  wordPainters_->push_back({startOffs, length});
}

void TCustomRVItemInfo::RemoveMisspellPainters() {
  SpellChecked = 0;
  wordPainters_.reset();
}

// SpellChecked is reset in every case. An offset of 1 or less drops all marks. Otherwise, marks
// that end past fromOffset go: a mark at 3 with length 4 ends at 7, so fromOffset 6 removes it and
// fromOffset 7 keeps it.
void TCustomRVItemInfo::ClearLiveSpellingResult(int fromOffset) {
  SpellChecked = 0;
  if (!wordPainters_) return;
  if (fromOffset <= 1) {
    wordPainters_.reset();
    return;
  }
  auto& v = *wordPainters_;
  std::erase_if(v, [&](const TRVWordMisspellPainter& m) { return m.StartOffs + m.Length > fromOffset; });
  if (v.empty()) wordPainters_.reset();
}

// One character is inserted at offset; d is 1 unless it is a delimiter. Take a mark at 5 with
// length 3. A letter at 8 gives 8 < 9 and 5 < 9, so the mark is dropped. A delimiter at 8 gives 8
// < 8, false, so it is kept. A letter at 3 gives 5 < 4, false, so StartOffs moves to 6. The answer
// is true when a delimiter came in or a mark was dropped.
bool TCustomRVItemInfo::AdjustLiveSpellingOnInsert(int offset, bool insertedIsDelimiter) {
  if (!wordPainters_) return insertedIsDelimiter;
  const int d = insertedIsDelimiter ? 0 : 1;
  bool removed = false;
  auto& v = *wordPainters_;
  // The loop runs backwards so that erasing does not skip the next mark.
  for (int i = static_cast<int>(v.size()) - 1; i >= 0; --i) {
    TRVWordMisspellPainter& m = v[i];
    if (offset < m.StartOffs + m.Length + d) {
      if (m.StartOffs < offset + d) {
        v.erase(v.begin() + i);
        removed = true;
      } else {
        ++m.StartOffs;
      }
    }
  }
  if (v.empty()) wordPainters_.reset();
  return insertedIsDelimiter || removed;
}

// For a mark at 5 with length 3: deleting 2 characters at 2 gives 3 < 9 and 3 < 5, so the mark
// moves to 3. Deleting 1 at 6 touches the word, so the mark is dropped. Deleting 1 at 9 gives 9 <
// 9, false, so the mark stays as it is.
bool TCustomRVItemInfo::AdjustLiveSpellingOnDelete(int offset, int count) {
  if (!wordPainters_) return false;
  bool removed = false;
  auto& v = *wordPainters_;
  for (int i = static_cast<int>(v.size()) - 1; i >= 0; --i) {
    TRVWordMisspellPainter& m = v[i];
    if (offset + count - 1 < m.StartOffs + m.Length + 1) {
      if (offset + 1 < m.StartOffs) {
        m.StartOffs -= count;
      } else {
        v.erase(v.begin() + i);
        removed = true;
      }
    }
  }
  if (v.empty()) wordPainters_.reset();
  return removed;
}

// The range includes its end offset (StartOffs + Length), unlike IsMisspelled. Searching from the
// back, the last matching mark is answered.
bool TCustomRVItemInfo::GetMisspelling(int offset, int& wordOffs, int& wordLen) const {
  if (!wordPainters_) return false;
  const auto& v = *wordPainters_;
  for (int i = static_cast<int>(v.size()) - 1; i >= 0; --i) {
    if (v[i].StartOffs <= offset && offset <= v[i].StartOffs + v[i].Length) {
      wordOffs = v[i].StartOffs;
      wordLen = v[i].Length;
      return true;
    }
  }
  return false;
}

// A half-open test: a mark at 5 with length 3 covers offsets 5, 6 and 7.
bool TCustomRVItemInfo::IsMisspelled(int offset) const {
  if (!wordPainters_) return false;
  for (const auto& m : *wordPainters_)
    if (m.StartOffs <= offset && offset < m.StartOffs + m.Length) return true;
  return false;
}

// ---- text ------------------------------------------------------------------------

bool TRVTextItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  // For properties 1, 2 and 4, text answers with the Jump flag of its resolved text style, and
  // false without a style sheet.
  if (prop == 1 || prop == 2 || prop == 4) {
    if (!style) return false;
    const int s = GetActualStyleNo(style);
    const TFontInfo* fi = style->TextStyles().At(s);
    return fi && fi->Jump;
  }
  return TCustomRVItemInfo::GetBoolValueEx(prop, style);
}

// The quoted hint is optional. With nothing left, Hint keeps its value and the header counts as
// read.
bool TRVTextItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData*) {
  if (RVFAtEnd(line, p)) return true;
  QByteArray hint;
  if (!RVFReadQuoted(line, p, hint)) return false;
  Hint = hint;
  return true;
}

void TRVTextItemInfo::MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                                      TRVIntegerList& usedList) const {
  TCustomRVItemInfo::MarkStylesInUse(usedText, usedPara, usedList);
  // rvsDefStyle is not a text style index; it resolves through the paragraph, which the base
  // already marked.
  if (StyleNo != rvsDefStyle) markUsed(usedText, StyleNo);
}

void TRVTextItemInfo::UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                                   const TRVIntegerList& listMap) {
  TCustomRVItemInfo::UpdateStyles(textMap, paraMap, listMap);
  if (StyleNo != rvsDefStyle) StyleNo = renumber(StyleNo, textMap);
}

// ---- non-text ------------------------------------------------------------------

void TRVNonTextItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  // DeleteProtected is copied only from another non-text item; the base fields are copied in every
  // case.
  if (auto* s = dynamic_cast<const TRVNonTextItemInfo*>(&source)) DeleteProtected = s->DeleteProtected;
  TCustomRVItemInfo::AssignItem(source);
}

void TRVNonTextItemInfo::SaveRVFExtraProperties(QByteArray& stream) const {
  TCustomRVItemInfo::SaveRVFExtraProperties(stream);
  // Written as 1 only when set; on reading, any nonzero value sets it.
  if (DeleteProtected) RVFWriteExtraIntProperty(stream, rvepDeleteProtect, 1);
}

bool TRVNonTextItemInfo::SetExtraIntProperty(int prop, qint32 value) {
  if (prop != rvepDeleteProtect) return false;
  DeleteProtected = value != 0;
  return true;
}

bool TRVNonTextItemInfo::GetExtraIntProperty(int prop, qint32& value) const {
  if (prop != rvepDeleteProtect) return false;
  value = DeleteProtected ? 1 : 0;
  return true;
}

// Full-line items answer true for rvbpFullWidth, which is what SetBR checks.
bool TRVFullLineItemInfo::GetBoolValue(int prop) const {
  if (prop == rvbpFullWidth) return true;
  return TRVNonTextItemInfo::GetBoolValue(prop);
}

// ---- break ------------------------------------------------------------------------

TRVBreakItemInfo::TRVBreakItemInfo(TCustomRVData* rvData) : TRVFullLineItemInfo(rvData) {
  StyleNo = rvsBreak;
}

TRVBreakItemInfo::TRVBreakItemInfo(TCustomRVData* rvData, int width, int style, qint32 color)
    : TRVFullLineItemInfo(rvData) {
  StyleNo = rvsBreak;
  // Width and style are cut to 8 bits: 300 would be stored as 44.
  LineWidth = static_cast<quint8>(width);
  LineStyle = static_cast<quint8>(style);
  LineColor = color;
}

bool TRVBreakItemInfo::GetBoolValue(int prop) const {
  // A break has no lines after its header, since SaveRVF writes a line count of 0.
  if (prop == rvbpRequiresRVFLines) return false;
  return TRVFullLineItemInfo::GetBoolValue(prop);
}

bool TRVBreakItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  if (prop == 0) return false;
  return TRVFullLineItemInfo::GetBoolValueEx(prop, style);
}

void TRVBreakItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  if (auto* s = dynamic_cast<const TRVBreakItemInfo*>(&source)) {
    LineWidth = s->LineWidth;
    LineStyle = s->LineStyle;
    LineColor = s->LineColor;
  }
  TRVFullLineItemInfo::AssignItem(source);
}

QByteArray TRVBreakItemInfo::AsText(int lineWidth, TCustomRVData*, const QByteArray&, bool,
                                    bool) const {
  // A row of lineWidth characters, at least 1. It uses '-' for a line width of 0 or 1 and '=' for
  // thicker lines, so a lineWidth of 0 gives "-".
  return QByteArray(std::max(lineWidth, 1), LineWidth < 2 ? '-' : '=');
}

// Color, style, width: the order ReadRVFHeader reads back.
QByteArray TRVBreakItemInfo::GetRVFExtra(const TCustomRVData*) const {
  return QByteArray::number(LineColor) + ' ' + QByteArray::number(LineStyle) + ' ' +
         QByteArray::number(LineWidth);
}

bool TRVBreakItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData*) {
  // An empty tail gives no color (rvclNone), style 0 and width 1. A tail with only one or two
  // numbers fails, because checkStrictInt refuses the end.
  if (RVFAtEnd(line, p)) {
    LineColor = rvclNone;
    LineStyle = 0;
    LineWidth = 1;
    return true;
  }
  qint32 color = 0, style = 0, width = 0;
  if (!checkStrictInt(line, p, color) || !checkStrictInt(line, p, style) ||
      !checkStrictInt(line, p, width))
    return false;
  LineColor = color;
  LineStyle = static_cast<quint8>(style);
  LineWidth = static_cast<quint8>(width);
  return true;
}

// Writes a header only, with line count 0 and read mode 0, so no name line follows. The name and
// forceSameAsPrev parameters are ignored, and the flags keep the low four bits of ItemOptions.
void TRVBreakItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int,
                               const QByteArray&, const QByteArray&, bool) const {
  // A line always writes its own paragraph and flags.
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, 0, rvData->RVFParaStyleText(ParaNo),
                                       ItemOptions & 15, 0,
                                       RVFSaveTag(rvData->TagsArePChars(), Tag),
                                       GetRVFExtra(rvData)));
}

// ---- rectangle items ------------------------------------------------------------

void TRVRectItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  // Rectangle fields are copied only from another rectangle item.
  if (auto* s = dynamic_cast<const TRVRectItemInfo*>(&source)) {
    MinHeightOnPage = s->MinHeightOnPage;
    VAlign = s->VAlign;
    VShift = s->VShift;
    VShiftAbs = s->VShiftAbs;
    Spacing = s->Spacing;
  }
  TRVNonTextItemInfo::AssignItem(source);
}

QByteArray TRVRectItemInfo::GetRVFExtra(const TCustomRVData*) const {
  // Only VAlign goes in the header; the other rectangle fields are written as property lines.
  return QByteArray::number(VAlign);
}

bool TRVRectItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData*) {
  // An empty tail sets VAlign to 0.
  if (RVFAtEnd(line, p)) {
    VAlign = 0;
    return true;
  }
  qint32 v = 0;
  if (!RVFReadInteger(line, p, v)) return false;
  VAlign = static_cast<quint8>(v);
  return true;
}

// Values at their defaults are not written (VShift 0, VShiftAbs off, Spacing 1). A reader
// therefore relies on the fields starting at these values.
void TRVRectItemInfo::SaveRVFExtraProperties(QByteArray& stream) const {
  TRVNonTextItemInfo::SaveRVFExtraProperties(stream);
  if (VShift != 0) RVFWriteExtraIntProperty(stream, rvepVShift, VShift);
  if (VShiftAbs) RVFWriteExtraIntProperty(stream, rvepVShiftAbs, 1);
  if (Spacing != 1) RVFWriteExtraIntProperty(stream, rvepSpacing, Spacing);
}

bool TRVRectItemInfo::SetExtraIntProperty(int prop, qint32 value) {
  switch (prop) {
    case rvepVShift: VShift = value; return true;
    case rvepVShiftAbs: VShiftAbs = value != 0; return true;
    // A negative spacing is stored as 0: "spacing=-4" gives 0.
    case rvepSpacing: Spacing = std::max(value, 0); return true;
    default: return TRVNonTextItemInfo::SetExtraIntProperty(prop, value);
  }
}

bool TRVRectItemInfo::GetExtraIntProperty(int prop, qint32& value) const {
  switch (prop) {
    case rvepVShift: value = VShift; return true;
    case rvepVShiftAbs: value = VShiftAbs ? 1 : 0; return true;
    case rvepSpacing: value = Spacing; return true;
    default: return TRVNonTextItemInfo::GetExtraIntProperty(prop, value);
  }
}

// ---- tab ---------------------------------------------------------------------------

bool TRVTabItemInfo::GetBoolValue(int prop) const {
  // Tabs override the base answers for these properties; the rest come from the rectangle item.
  if (prop == rvbpDrawingChangesFont || prop == rvbpAlwaysInText) return true;
  if (prop == rvbpRequiresRVFLines) return false;
  return TRVRectItemInfo::GetBoolValue(prop);
}

bool TRVTabItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  if (prop == 0) return false;
  // Property 0 answers false and property 5 answers true for tabs.
  if (prop == 5) return true;
  return TRVRectItemInfo::GetBoolValueEx(prop, style);
}

void TRVTabItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  if (auto* s = dynamic_cast<const TRVTabItemInfo*>(&source)) {
    TextStyleNo = s->TextStyleNo;
    Leader = s->Leader;
  }
  TRVRectItemInfo::AssignItem(source);
}

// The header tail holds only the tab's text style.
QByteArray TRVTabItemInfo::GetRVFExtra(const TCustomRVData*) const {
  return QByteArray::number(TextStyleNo);
}

// An empty tail leaves TextStyleNo as it was.
bool TRVTabItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData*) {
  if (RVFAtEnd(line, p)) return true;
  qint32 v = 0;
  if (!RVFReadInteger(line, p, v)) return false;
  TextStyleNo = v;
  return true;
}

// Like a break, a tab writes a header only, with line count 0 and its own paragraph.
void TRVTabItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int,
                             const QByteArray&, const QByteArray&, bool) const {
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, 0, rvData->RVFParaStyleText(ParaNo),
                                       ItemOptions & 15, 0,
                                       RVFSaveTag(rvData->TagsArePChars(), Tag),
                                       GetRVFExtra(rvData)));
}

void TRVTabItemInfo::MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                                     TRVIntegerList& usedList) const {
  TRVRectItemInfo::MarkStylesInUse(usedText, usedPara, usedList);
  // The tab's text style is marked and remapped alongside its paragraph, although the item's own
  // StyleNo is rvsTab.
  markUsed(usedText, TextStyleNo);
}

void TRVTabItemInfo::UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                                  const TRVIntegerList& listMap) {
  TRVRectItemInfo::UpdateStyles(textMap, paraMap, listMap);
  TextStyleNo = renumber(TextStyleNo, textMap);
}

// ---- pictures -----------------------------------------------------------------

TRVGraphicItemInfo::TRVGraphicItemInfo(TCustomRVData* rvData) : TRVRectItemInfo(rvData) {
  StyleNo = rvsPicture;
}

TRVGraphicItemInfo::TRVGraphicItemInfo(TCustomRVData* rvData, std::unique_ptr<TRVGraphic> image,
                                       int vAlign)
    : TRVRectItemInfo(rvData), Image(std::move(image)) {
  StyleNo = rvsPicture;
  VAlign = static_cast<quint8>(vAlign);
}

TRVGraphicItemInfo::~TRVGraphicItemInfo() = default;

// A picture item is valid only while it holds a picture. Property 8 is true for any picture that
// is not an icon.
bool TRVGraphicItemInfo::GetBoolValue(int prop) const {
  switch (prop) {
    case rvbpValid: return Image != nullptr;
    case rvbpActiveItem:
    case rvbpDrawingChangesFont: return true;
    case 8: return Image && !Image->IsIcon();
    default: return TRVRectItemInfo::GetBoolValue(prop);
  }
}

bool TRVGraphicItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  // Property 0 is false for metafiles, and true for other pictures and for no picture.
  if (prop == 0) return !(Image && Image->IsMetafile());
  return TRVRectItemInfo::GetBoolValueEx(prop, style);
}

void TRVGraphicItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  if (auto* s = dynamic_cast<const TRVGraphicItemInfo*>(&source)) {
    Alt = s->Alt;
    ImageFileName = s->ImageFileName;
    ImageWidth = s->ImageWidth;
    ImageHeight = s->ImageHeight;
    NoHTMLImageSize = s->NoHTMLImageSize;
    // Clone gives the copy its own picture, so the two items never share one; a null picture stays
    // null.
    Image = s->Image ? s->Image->Clone() : nullptr;
  }
  TRVRectItemInfo::AssignItem(source);
}

// A stored size above 0 overrides the picture's. Otherwise the picture's decoded size is used, and
// 0 when there is no picture.
int TRVGraphicItemInfo::GetImageWidth() const {
  return ImageWidth > 0 ? ImageWidth : (Image ? Image->Width() : 0);
}

int TRVGraphicItemInfo::GetImageHeight() const {
  return ImageHeight > 0 ? ImageHeight : (Image ? Image->Height() : 0);
}

void TRVGraphicItemInfo::SaveRVFExtraProperties(QByteArray& stream) const {
  TRVRectItemInfo::SaveRVFExtraProperties(stream);
  if (ImageWidth > 0) RVFWriteExtraIntProperty(stream, rvepImageWidth, ImageWidth);
  if (ImageHeight > 0) RVFWriteExtraIntProperty(stream, rvepImageHeight, ImageHeight);
  if (MinHeightOnPage > 0) RVFWriteExtraIntProperty(stream, rvepMinHeightOnPage, MinHeightOnPage);
  if (NoHTMLImageSize) RVFWriteExtraIntProperty(stream, rvepNoHTMLImageSize, 1);
  // Transparency is written only for a transparent bitmap, and the colour only in fixed mode (1).
  if (Image && Image->IsBitmap() && Image->Transparent) {
    RVFWriteExtraIntProperty(stream, rvepTransparent, 1);
    RVFWriteExtraIntProperty(stream, rvepTransparentMode, Image->TransparentMode);
    if (Image->TransparentMode == 1)
      RVFWriteExtraIntProperty(stream, rvepTransparentColor, Image->TransparentColor);
  }
  if (!ImageFileName.isEmpty()) RVFWriteExtraStrProperty(stream, rvespImageFileName, ImageFileName);
  if (!Alt.isEmpty()) RVFWriteExtraStrProperty(stream, rvespAlt, Alt);
}

bool TRVGraphicItemInfo::SetExtraIntProperty(int prop, qint32 value) {
  switch (prop) {
    case rvepImageWidth: ImageWidth = value; return true;
    case rvepImageHeight: ImageHeight = value; return true;
    case rvepMinHeightOnPage: MinHeightOnPage = value; return true;
    case rvepNoHTMLImageSize: NoHTMLImageSize = value != 0; return true;
    case rvepTransparent:
    case rvepTransparentMode:
    case rvepTransparentColor:
      if (!Image || !Image->IsBitmap()) return false;
      if (prop == rvepTransparent) Image->Transparent = value != 0;
      else if (prop == rvepTransparentMode) Image->TransparentMode = value;
      else Image->TransparentColor = value;
      return true;
    default: return TRVRectItemInfo::SetExtraIntProperty(prop, value);
  }
}

bool TRVGraphicItemInfo::GetExtraIntProperty(int prop, qint32& value) const {
  switch (prop) {
    case rvepImageWidth: value = ImageWidth; return true;
    case rvepImageHeight: value = ImageHeight; return true;
    case rvepMinHeightOnPage: value = MinHeightOnPage; return true;
    case rvepNoHTMLImageSize: value = NoHTMLImageSize ? 1 : 0; return true;
    case rvepTransparent:
    case rvepTransparentMode:
    case rvepTransparentColor:
      if (!Image || !Image->IsBitmap()) return false;
      value = prop == rvepTransparent       ? (Image->Transparent ? 1 : 0)
              : prop == rvepTransparentMode ? Image->TransparentMode
                                            : Image->TransparentColor;
      return true;
    default: return TRVRectItemInfo::GetExtraIntProperty(prop, value);
  }
}

bool TRVGraphicItemInfo::SetExtraStrProperty(int prop, const QByteArray& value) {
  switch (prop) {
    case rvespAlt: Alt = value; return true;
    case rvespImageFileName: ImageFileName = value; return true;
    default: return TRVRectItemInfo::SetExtraStrProperty(prop, value);
  }
}

bool TRVGraphicItemInfo::GetExtraStrProperty(int prop, QByteArray& value) const {
  switch (prop) {
    case rvespAlt: value = Alt; return true;
    case rvespImageFileName: value = ImageFileName; return true;
    default: return TRVRectItemInfo::GetExtraStrProperty(prop, value);
  }
}

bool TRVGraphicItemInfo::ReadRVFLine(const QByteArray& s, TCustomRVData* rvData,
                                     int recordReadMode, int lineNo, int lineCount,
                                     QByteArray& name, int& readMode, int& readState) {
  if (recordReadMode == 1) {
    if (lineNo == 0) {
      name = s;
      Image = rvData->DoRVFPictureNeeded(s, Tag);
    } else {
      ReadExtraPropertyLine(s);
    }
    return true;
  }
  if (lineNo == 0) {
    name = s;
  } else if (lineNo == 1) {
    // No class is created by name: the name is kept with the data.
    if (TRVGraphic::IsRegisteredClass(s)) Image = std::make_unique<TRVGraphic>(s, QByteArray());
    else pendingClass_ = s.isEmpty() ? QByteArray("?") : s;
  } else if (lineNo == lineCount - 1) {
    QByteArray data;
    // In mode 2 the line already holds the raw bytes. In mode 0 it is hexadecimal, and bad hex
    // fails the record.
    if (recordReadMode == 2) {
      data = s;
    } else if (!RVFHexToStream(s, data)) {
      return false;
    }
    if (!Image) {
      // For an unknown class, the data is kept only if it carries a GIF or PNG signature.
      // Otherwise a warning is added and the record fails, unless rvfoIgnoreUnknownPicFmt is set;
      // Image then stays null and the item answers invalid.
      if (TRVGraphic::HasKnownSignature(data)) {
        Image = std::make_unique<TRVGraphic>(pendingClass_, data);
      } else {
        rvData->AddRVFWarning(rvfwUnknownPicFmt);
        if (!(rvData->GetRVFOptions() & rvfoIgnoreUnknownPicFmt)) return false;
      }
    } else {
      Image->Data = data;
      // A registered class whose data does not decode is replaced by a 16-pixel BMP of the
      // invalid-picture image. The old object goes, and any transparency set on it goes with it.
      if (!Image->CanDecode()) {
        rvData->AddRVFWarning(rvfwInvalidPicture);
        Image = std::make_unique<TRVGraphic>(
            "TBitmap", InvalidPictureBytes(rvData ? rvData->GetRVStyle() : nullptr, 16, "BMP"));
      }
    }
    readState = 2;
  } else {
    ReadExtraPropertyLine(s);
  }
  // In binary mode, readMode becomes 1 while the line before the last is read, the same step the
  // raw record takes before its binary block.
  if (recordReadMode == 2 && lineNo == lineCount - 2) readMode = 1;
  return true;
}

void TRVGraphicItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int,
                                 const QByteArray& paraNo, const QByteArray& name,
                                 bool forceSameAsPrev) const {
  const quint32 opts = rvData->GetRVFOptions();
  const bool body = (opts & rvfoSavePicturesBody) && Image && !Image->IsEmpty();
  // readMode is 1 without a body, 2 for a binary body and 0 for hexadecimal. With a body the
  // header counts name, class, data and properties: with 2 properties it gives 5, without a body
  // 3.
  const int readMode = !body ? 1 : (opts & rvfoSaveBinary) ? 2 : 0;
  const int props = GetRVFExtraPropertyCount();
  int flags = ItemOptions & 15;
  // The same exclusion as SetSameAsPrev, applied only to the flags written; the item keeps its
  // own.
  if (forceSameAsPrev) flags = (flags | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, body ? props + 3 : props + 1, paraNo, flags,
                                       readMode, RVFSaveTag(rvData->TagsArePChars(), Tag),
                                       GetRVFExtra(rvData)));
  RVFWriteLine(stream, RVFSafeLine(name));
  if (body) RVFWriteLine(stream, RVFSafeLine(Image->ClassName));
  SaveRVFExtraProperties(stream);
  if (body) {
    if (readMode == 2) {
      // The length is written as 4 bytes, lowest first, followed by the raw data with no newline:
      // 300 bytes gives 2C 01 00 00.
      const quint32 n = static_cast<quint32>(Image->Data.size());
      const char len[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                           char(n >> 24)};
      stream.append(len, 4);
      stream += Image->Data;
    } else {
      RVFWriteLine(stream, RVFStringToHex(Image->Data));
    }
  }
}

bool TRVHotGraphicItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  // Hot pictures answer true for properties 1, 2 and 4.
  if (prop == 1 || prop == 2 || prop == 4) return true;
  return TRVGraphicItemInfo::GetBoolValueEx(prop, style);
}

// ---- image-list items ---------------------------------------------------------

bool TRVBulletItemInfo::GetBoolValue(int prop) const {
  // Without its image list, the item answers invalid.
  if (prop == rvbpValid) return ImageList != nullptr;
  if (prop == rvbpActiveItem) return true;
  return TRVRectItemInfo::GetBoolValue(prop);
}

void TRVBulletItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  if (auto* s = dynamic_cast<const TRVBulletItemInfo*>(&source)) {
    ImageList = s->ImageList;
    ImageListTag = s->ImageListTag;
    ImageIndex = s->ImageIndex;
    NoHTMLImageSize = s->NoHTMLImageSize;
  }
  TRVRectItemInfo::AssignItem(source);
}

QByteArray TRVBulletItemInfo::GetRVFExtra(const TCustomRVData*) const {
  // Writes the list's own tag when a list is attached, and otherwise the tag read from the file,
  // so an item whose list was not found keeps its tag when saved.
  return QByteArray::number(ImageList ? ImageList->Tag : ImageListTag) + ' ' +
         QByteArray::number(ImageIndex);
}

// Without a list the answer is true, and the item then fails rvbpValid instead. An index outside
// the list adds a warning and fails, unless rvfoConvLargeImageIdxToZero is set: with 4 pictures,
// index 7 then becomes 0.
bool TRVBulletItemInfo::checkImageIndex(qint32& index, TCustomRVData* rvData) {
  if (ImageList && index >= 0 && index < ImageList->Count()) return true;
  if (!ImageList) return true;  // no list: the item is dropped as invalid
  rvData->AddRVFWarning(rvfwConvLargeImageIdx);
  if (!(rvData->GetRVFOptions() & rvfoConvLargeImageIdxToZero)) return false;
  index = 0;
  return true;
}

// Both numbers are required. The list is asked from rvData by tag before the index is checked
// against it.
bool TRVBulletItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) {
  qint32 tag = 0, index = 0;
  if (!checkStrictInt(line, p, tag) || !checkStrictInt(line, p, index)) return false;
  ImageListTag = tag;
  ImageList = rvData->DoRVFImageListNeeded(tag);
  ImageIndex = index;
  return checkImageIndex(ImageIndex, rvData);
}

void TRVBulletItemInfo::SaveRVFExtraProperties(QByteArray& stream) const {
  TRVRectItemInfo::SaveRVFExtraProperties(stream);
  if (NoHTMLImageSize) RVFWriteExtraIntProperty(stream, rvepNoHTMLImageSize, 1);
}

bool TRVBulletItemInfo::SetExtraIntProperty(int prop, qint32 value) {
  if (prop == rvepNoHTMLImageSize) {
    NoHTMLImageSize = value != 0;
    return true;
  }
  return TRVRectItemInfo::SetExtraIntProperty(prop, value);
}

bool TRVBulletItemInfo::GetExtraIntProperty(int prop, qint32& value) const {
  if (prop == rvepNoHTMLImageSize) {
    value = NoHTMLImageSize ? 1 : 0;
    return true;
  }
  return TRVRectItemInfo::GetExtraIntProperty(prop, value);
}

bool TRVBulletItemInfo::ReadRVFLine(const QByteArray& s, TCustomRVData*, int, int lineNo, int,
                                    QByteArray& name, int&, int&) {
  if (lineNo == 0) name = s;
  else ReadExtraPropertyLine(s);
  return true;
}

void TRVBulletItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int,
                                const QByteArray& paraNo, const QByteArray& name,
                                bool forceSameAsPrev) const {
  int flags = ItemOptions & 15;
  if (forceSameAsPrev) flags = (flags | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
  // The header counts the name line plus the property lines written after it.
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, GetRVFExtraPropertyCount() + 1, paraNo, flags, 0,
                                       RVFSaveTag(rvData->TagsArePChars(), Tag),
                                       GetRVFExtra(rvData)));
  RVFWriteLine(stream, RVFSafeLine(name));
  SaveRVFExtraProperties(stream);
}

bool TRVHotspotItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  if (prop == 1 || prop == 2 || prop == 4) return true;
  // Property 3 is true when the hot picture differs from the normal one.
  if (prop == 3) return HotImageIndex != ImageIndex;
  return TRVBulletItemInfo::GetBoolValueEx(prop, style);
}

void TRVHotspotItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  if (auto* s = dynamic_cast<const TRVHotspotItemInfo*>(&source)) HotImageIndex = s->HotImageIndex;
  TRVBulletItemInfo::AssignItem(source);
}

QByteArray TRVHotspotItemInfo::GetRVFExtra(const TCustomRVData* rvData) const {
  // The hot index is appended as the third number after tag and index.
  return TRVBulletItemInfo::GetRVFExtra(rvData) + ' ' + QByteArray::number(HotImageIndex);
}

bool TRVHotspotItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) {
  if (!TRVBulletItemInfo::ReadRVFHeader(line, p, rvData)) return false;
  // Without a third number, the hot picture is the normal one.
  if (RVFAtEnd(line, p)) {
    HotImageIndex = ImageIndex;
    return true;
  }
  qint32 v = 0;
  if (!RVFReadInteger(line, p, v)) return false;
  HotImageIndex = v;
  return checkImageIndex(HotImageIndex, rvData);
}

void TRVHotspotItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int,
                                 const QByteArray& paraNo, const QByteArray& name,
                                 bool forceSameAsPrev) const {
  int flags = ItemOptions & 15;
  if (forceSameAsPrev) flags = (flags | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
  // Writes a line count of 1 and only the name line, with no property lines after it.
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, 1, paraNo, flags, 0,
                                       RVFSaveTag(rvData->TagsArePChars(), Tag),
                                       GetRVFExtra(rvData)));
  RVFWriteLine(stream, RVFSafeLine(name));
}

// ---- records kept as bytes ---------------------------------------------------

TRVRawRecordItemInfo::TRVRawRecordItemInfo(TCustomRVData* rvData, int styleNo)
    : TRVRectItemInfo(rvData) {
  StyleNo = styleNo;
}

// Answers true only when the bytes start with "TPF0" and the top-level property list ends with an
// empty name. Width and Height found on the way are clamped to 0..kMaxStoredControlSide. A value
// SkipValue cannot pass, a reader error, or 100000 properties without an end all answer false.
bool ReadComponentStreamHeader(const QByteArray& data, QByteArray& className, int& width, int& height) {
  className.clear();
  width = height = 0;
  if (!data.startsWith("TPF0")) return false;
  // Optional filer flags before the class name, with a child position.
  qsizetype start = 4;
  // A byte with high nibble F0 carries flags in its low nibble: 0xF2 has flag 2, so an integer
  // position is read and passed before the class name.
  if (data.size() > 4 && (static_cast<unsigned char>(data[4]) & 0xF0) == 0xF0) {
    const int flags = static_cast<unsigned char>(data[4]) & 0x0F;
    PropertyReader skip(data, 5);
    if (flags & 2) {
      std::int64_t pos = 0;
      if (!skip.ReadInteger(pos)) return false;
    }
    start = skip.pos();
  }
  PropertyReader r(data, start);
  className = r.ReadPropName();
  r.ReadPropName();  // the object's name
  if (!r.ok() || className.isEmpty()) return false;
  // The top-level properties: the size is among them; nested objects follow.
  for (int guard = 0; guard < 100000 && r.ok(); ++guard) {
    const QByteArray name = r.ReadPropName();
    if (!r.ok()) return false;
    if (name.isEmpty()) return true;
    std::int32_t v = 0;
    if (name == "Width" || name == "Height") {
      // A size that ReadInt32 refuses while the reader stays usable leaves that side at 0, and
      // reading goes on with the next name.
      if (!r.ReadInt32(v)) {
        if (!r.ok()) return false;
        continue;
      }
      (name == "Width" ? width : height) = std::clamp(v, 0, kMaxStoredControlSide);
    } else if (!r.SkipValue()) {
      return false;
    }
  }
  return false;
}

// Only controls have a size here: the control plus Spacing on each side, so 100 wide with spacing
// 1 gives 102. Other raw records give 0.
int TRVRawRecordItemInfo::GetWidth() const { return StyleNo == rvsComponent ? ControlWidth + 2 * Spacing : 0; }
int TRVRawRecordItemInfo::GetHeight() const { return StyleNo == rvsComponent ? ControlHeight + 2 * Spacing : 0; }

bool TRVRawRecordItemInfo::GetBoolValue(int prop) const {
  // Tables are full-width and answer true for these properties; other raw records answer false.
  if (prop == rvbpFullWidth) return StyleNo == rvsTable;
  // Invalid only after an unreadable control body was let through.
  if (prop == rvbpValid) return !unreadable_;
  if (prop == rvbpDrawingChangesFont || prop == rvbpCanSaveUnicode || prop == rvbpAlwaysInText)
    return StyleNo == rvsTable;
  return TRVRectItemInfo::GetBoolValue(prop);
}

bool TRVRawRecordItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  if (prop == 0) return StyleNo != rvsTable;
  return TRVRectItemInfo::GetBoolValueEx(prop, style);
}

void TRVRawRecordItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  if (auto* s = dynamic_cast<const TRVRawRecordItemInfo*>(&source)) {
    HeaderTail = s->HeaderTail;
    RecordReadMode = s->RecordReadMode;
    Lines = s->Lines;
    ControlClassName = s->ControlClassName;
    ControlWidth = s->ControlWidth;
    ControlHeight = s->ControlHeight;
  }
  TRVRectItemInfo::AssignItem(source);
}

bool TRVRawRecordItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData*) {
  // The rest of the header is kept byte for byte to be written back, and p moves to the end so the
  // caller finds nothing left. For a control, the first number of the tail is taken as VAlign.
  HeaderTail = line.mid(p);
  p = static_cast<int>(line.size());
  if (StyleNo == rvsComponent && !HeaderTail.isEmpty()) {
    int q = 0;
    qint32 v = 0;
    if (RVFReadInteger(HeaderTail, q, v)) VAlign = static_cast<quint8>(v);
  }
  return true;
}

bool TRVRawRecordItemInfo::ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode,
                                       int lineNo, int lineCount, QByteArray& name,
                                       int& readMode, int& readState) {
  RecordReadMode = recordReadMode;
  if (lineNo == 0) {
    name = s;
  } else {
    // The line before the last of a binary record announced a binary block.
    const bool binary = recordReadMode == 2 && lineNo == lineCount - 1;
    // Every line after the name is stored as read. In binary mode the last one is flagged, so
    // SaveRVF writes it back with a length prefix.
    Lines.append({binary, s});
  }
  if (recordReadMode == 2 && lineNo == lineCount - 2) readMode = 1;
  if (lineNo == lineCount - 1) {
    readState = 2;
    // A control stored with its body (hexadecimal text, or a binary block):
    // the body must be a streamed control, as a picture's must be a picture.
    if (StyleNo == rvsComponent && recordReadMode != 1 && lineNo >= 2) {
      const QByteArray& body = Lines.last().Bytes;
      QByteArray bytes;
      bool hexOk = true;
      if (recordReadMode == 2) {
        bytes = body;
      } else {
        hexOk = body.size() % 2 == 0;
        for (char c : body)
          if (!std::isxdigit(static_cast<unsigned char>(c))) hexOk = false;
        if (hexOk) bytes = QByteArray::fromHex(body);
      }
      // On failure the class and size are cleared and a warning is added. The record fails unless
      // rvfoIgnoreUnknownCtrls is set, in which case the item is kept but answers invalid.
      if (!hexOk || !ReadComponentStreamHeader(bytes, ControlClassName, ControlWidth, ControlHeight)) {
        ControlClassName.clear();
        ControlWidth = ControlHeight = 0;
        if (rvData) rvData->AddRVFWarning(2);
        if (!rvData || !(rvData->GetRVFOptions() & rvfoIgnoreUnknownCtrls)) return false;
        unreadable_ = true;
      }
    }
  }
  return true;
}

void TRVRawRecordItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int,
                                   const QByteArray& paraNo, const QByteArray& name,
                                   bool forceSameAsPrev) const {
  int flags = ItemOptions & 15;
  // A table never has same-as-previous forced on it.
  if (forceSameAsPrev && StyleNo != rvsTable)
    flags = (flags | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
  // The line count is the name plus the stored lines. Read mode and header tail are written
  // exactly as they were read.
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, 1 + static_cast<int>(Lines.size()), paraNo, flags,
                                       RecordReadMode, RVFSaveTag(rvData->TagsArePChars(), Tag),
                                       HeaderTail));
  RVFWriteLine(stream, RVFSafeLine(name));
  for (const TRVRawLine& l : Lines) {
    if (l.Binary) {
      // A binary line gets the 4-byte low-first length and no newline; text lines are written back
      // unchanged.
      const quint32 n = static_cast<quint32>(l.Bytes.size());
      const char len[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                           char(n >> 24)};
      stream.append(len, 4);
      stream += l.Bytes;
    } else {
      RVFWriteLine(stream, l.Bytes);
    }
  }
}

// ---- factory and registry -------------------------------------------------------

namespace {

// Created on first use and shared by every caller.
QHash<int, TRVItemFactory>& registry() {
  static QHash<int, TRVItemFactory> r;
  return r;
}

}  // namespace

// Style numbers 0 and above make text items, and the listed negatives make built-in kinds. Other
// numbers are looked up in the registry before the table fallback, and anything else gives null.
TCustomRVItemInfo* CreateRichTextItem(int styleNo, TCustomRVData* rvData) {
  TCustomRVItemInfo* item = nullptr;
  if (styleNo >= 0) {
    item = new TRVTextItemInfo(rvData);
  } else {
    switch (styleNo) {
      case rvsBreak: item = new TRVBreakItemInfo(rvData); break;
      case rvsPicture: item = new TRVGraphicItemInfo(rvData); break;
      case rvsHotPicture: item = new TRVHotGraphicItemInfo(rvData); break;
      case rvsHotspot: item = new TRVHotspotItemInfo(rvData); break;
      case rvsBullet: item = new TRVBulletItemInfo(rvData); break;
      case rvsComponent: item = new TRVControlItemInfo(rvData); break;
      case rvsListMarker: item = new TRVMarkerItemInfo(rvData); break;
      case rvsTab: item = new TRVTabItemInfo(rvData); break;
      default: {
        const auto it = registry().constFind(styleNo);
        // A registered factory's item is returned as built; StyleNo is not overwritten here.
        if (it != registry().constEnd()) return it.value()(rvData, styleNo);
        if (styleNo == rvsTable) item = CreateTableItem(rvData);
        break;
      }
    }
  }
  // Each built-in item carries the number asked for, so a text item gets its text style.
  if (item) item->StyleNo = styleNo;
  return item;
}

void RegisterRichTextItemClass(int styleNo, TRVItemFactory factory) {
  auto& r = registry();
  const auto it = r.constFind(styleNo);
  // Numbers from -9 upwards are refused, as is a number already taken by another factory: -10 is
  // accepted, -9 throws. Registering the same factory again only inserts it anew.
  if (styleNo >= -9 || (it != r.constEnd() && it.value() != factory))
    throw ERichTextError("Can't register RichText item type - this StyleNo is already registered");
  r.insert(styleNo, factory);
}

TCustomRVItemInfo* DuplicateItem(const TCustomRVItemInfo& source, TCustomRVData* rvData,
                                 bool copyCheckpoint) {
  // The copy is made by the source's own CreateNew and AssignItem, so every level's fields come
  // across. The caller owns the result.
  TCustomRVItemInfo* item = source.CreateNew(rvData);
  item->StyleNo = source.StyleNo;
  item->AssignItem(source);
  // The checkpoint is copied only on request, and its back-pointer is moved to the new item.
  if (copyCheckpoint && source.Checkpoint) {
    item->Checkpoint = source.Checkpoint->CreateCopy();
    item->Checkpoint->ItemInfo = item;
  }
  item->Tag = source.Tag;
  return item;
}

}  // namespace tavolin
