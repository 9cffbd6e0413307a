/*
 * Defines the list-marker item (the numbering or bullet at the start of a list paragraph) and the
 * ordered marker lists that tie those items together. Each marker stores a list number, a level
 * and an optional start value. These resolve through the style's list definitions to a level
 * description, which decides whether the marker shows a bullet, a number or an image.
 * RecalcCounters walks a marker list to give each marker its counter, and UpdateDisplayString
 * turns those counters into text through the level's format string. The item also converts itself
 * to plain text and saves and loads its RVF header, while SaveMarkerList and LoadMarkerList keep a
 * whole marker list in a fixed binary layout.
 */
#include "richtext/document/RVMarker.h"

#include <QtEndian>

#include <climits>

#include "richtext/document/CRVData.h"
#include "richtext/document/RVClasses.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// Placeholders the format strings use refer to at most this many levels.
constexpr int kMaxLevelArgs = 100;

// Returns null when there is no style or the list number is outside the style's list table, so
// callers only need one null check.
const TRVListInfo* listInfo(const TRVStyle* style, int listNo) {
  if (!style || listNo < 0 || listNo >= style->ListStyles().Count()) return nullptr;
  return style->ListStyles().Items(listNo);
}

// Levels deeper than the list defines reuse its last level: asking for level 7 of a list with 3
// levels yields level index 2. An empty level table or a negative level gives null.
const TRVListLevel* levelOf(const TRVListInfo* info, int level) {
  if (!info || info->Levels.Count() == 0 || level < 0) return nullptr;
  return info->Levels.Items(std::min(level, info->Levels.Count() - 1));
}

// Counts in bijective base 26 with no zero digit: 1 is "a", 26 is "z", 27 is "aa" ((27-1)%26 gives
// 'a', then (27-1)/26 = 1 gives another 'a'), 28 is "ab". Zero or negative counters give an empty
// string.
QByteArray alphaText(int n, bool upper) {
  if (n <= 0) return {};
  QByteArray s;
  while (n > 0) {
    s.prepend(static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return s;
}

constexpr int kMaxRomanCounter = 99999;

// Greedy subtraction over value pairs that include the subtractive forms: 1994 takes M, CM, XC and
// IV to give "MCMXCIV". Counters of zero or less print "?".
QByteArray romanText(int n, bool upper) {
  if (n <= 0) return "?";
  static const struct {
    int value;
    const char* text;
  } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
               {40, "XL"},  {10, "X"},   {9, "IX"},   {5, "V"},    {4, "IV"},   {1, "I"}};
  QByteArray s;
  for (const auto& e : table) {
    while (n >= e.value) {
      s += e.text;
      n -= e.value;
    }
  }
  return upper ? s : s.toLower();
}

// Always writes four bytes in little-endian order, whatever the host's byte order, so
// SaveMarkerList output reads back the same on any machine.
void writeLE32(QByteArray& out, qint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

}  // namespace

// ---- the item -------------------------------------------------------------------

TRVMarkerItemInfo::TRVMarkerItemInfo(TCustomRVData* rvData) : TRVRectItemInfo(rvData) {
  // The style number is what marks the item as a list marker rather than text or another object.
  StyleNo = rvsListMarker;
}

TRVMarkerItemInfo::TRVMarkerItemInfo(TCustomRVData* rvData, bool useStartFrom, int startFrom,
                                     int level, int listNo)
    : TRVRectItemInfo(rvData) {
  StyleNo = rvsListMarker;
  UseStartFrom = useStartFrom;
  StartFrom = startFrom;
  Level = level;
  ListNo = listNo;
}

bool TRVMarkerItemInfo::GetBoolValue(int prop) const {
  if (prop == rvbpDrawingChangesFont || prop == rvbpCanSaveUnicode) return true;
  return TRVRectItemInfo::GetBoolValue(prop);
}

// Property 0 is true only when the marker's level resolves and is one of the three picture or
// image-list types. Property 5 is always true, and every other property defers to the rectangle
// item.
bool TRVMarkerItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  if (prop == 0) {
    const TRVListLevel* l = GetLevelInfo(style);
    return l && (l->ListType == rvlstPicture || l->ListType == rvlstImageList ||
                 l->ListType == rvlstImageListCounter);
  }
  if (prop == 5) return true;
  return TRVRectItemInfo::GetBoolValueEx(prop, style);
}

// Marker fields are copied only when the source really is a marker. Counter, MarkerIndex and
// DisplayString are not copied here; they come from recalculating the list.
void TRVMarkerItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  if (auto* s = dynamic_cast<const TRVMarkerItemInfo*>(&source)) {
    ListNo = s->ListNo;
    Level = s->Level;
    StartFrom = s->StartFrom;
    UseStartFrom = s->UseStartFrom;
    NoHTMLImageSize = s->NoHTMLImageSize;
  }
  TRVRectItemInfo::AssignItem(source);
}

const TRVListLevel* GetListLevelInfo(const TRVStyle* style, int listNo, int level) {
  return levelOf(listInfo(style, listNo), level);
}

const TRVListLevel* TRVMarkerItemInfo::GetLevelInfo(const TRVStyle* style) const {
  return levelOf(listInfo(style, ListNo), Level);
}

TRVMarkerFont MarkerFontOf(const TRVListLevel& level) {
  const TRVMarkerFont* f = level.FontOrNull();
  return f ? *f : TRVMarkerFont();
}

// Unicode bullets take the level's wide format string directly. Every other type decodes the 8-bit
// DisplayString through code page 1252.
QString MarkerTextOf(const TRVListLevel& level, const TRVMarkerItemInfo& marker) {
  if (level.ListType == rvlstUnicodeBullet) return level.FormatStringW;
  return RawToWideString(AnsiToUnicode(1252, marker.DisplayString));
}

// The sum is formed in 64 bits so a large counter cannot overflow. For counter image lists the
// image steps with the counter: ImageIndex 3 gives image 3 for counter 1 and image 6 for counter
// 4. A negative result or one above INT_MAX gives -1.
int MarkerImageIndex(const TRVListLevel& level, const TRVMarkerItemInfo& marker) {
  const qint64 index = qint64(level.ImageIndex) + (level.ListType == rvlstImageListCounter ? marker.Counter - 1 : 0);
  return index < 0 || index > INT_MAX ? -1 : int(index);
}

// Returns an empty result when there is no data or the marker's level cannot be resolved. The
// result ends with a space so the marker stays apart from the paragraph's text.
QByteArray TRVMarkerItemInfo::AsText(int, TCustomRVData* rvData, const QByteArray&, bool,
                                     bool unicode) const {
  const TRVListLevel* l = rvData ? GetLevelInfo(rvData->GetRVStyle()) : nullptr;
  if (!l) return {};
  QByteArray text;
  if (l->ListType == rvlstPicture || l->ListType == rvlstImageList ||
      l->ListType == rvlstImageListCounter) {
    text = "* ";
  } else if (l->ListType == rvlstUnicodeBullet) {
    // Unicode output returns the raw wide bytes as they are, with no code-page round trip.
    const QByteArray w = WideToRawString(l->FormatStringW + QLatin1Char(' '));
    if (unicode) return w;
    text = UnicodeToAnsi(0, w);
    // "?" standing for a character the code page lacks reads as a bullet.
    const QString src = l->FormatStringW + QLatin1Char(' ');
    for (int i = 0; i < text.size() && i < src.size(); ++i)
      if (text[i] == '?' && src[i] != QLatin1Char('?')) text[i] = '*';
    return text;
  } else {
    text = DisplayString;
    // Symbol-font markers hold glyph codes, not letters. Bullet-like codes become '*', arrow codes
    // become ASCII arrows such as "<=>" or "->", and other bytes pass through unchanged.
    if (l->HasFont() && l->FontOrNull()->Name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0) {
      QByteArray out;
      for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 0xA7 && b <= 0xAA) || b == 0xB7 || b == 0xD7 || b == 0xE0) out += '*';
        else if (b == 0xDB) out += "<=>";
        else if (b == 0xDC) out += "<=";
        else if (b == 0xDE) out += "=>";
        else if (b == 0xAB) out += "<->";
        else if (b == 0xAC) out += "<-";
        else if (b == 0xAE) out += "->";
        else out += c;
      }
      text = out;
    }
    text += ' ';
  }
  return unicode ? AnsiToUnicode(0, text) : text;
}

// Writes four space-separated integers in the order ReadRVFHeader expects them: list 2, level 1,
// start 5 with the reset flag set gives "2 1 5 1".
QByteArray TRVMarkerItemInfo::GetRVFExtra(const TCustomRVData*) const {
  return QByteArray::number(ListNo) + ' ' + QByteArray::number(Level) + ' ' +
         QByteArray::number(StartFrom) + ' ' + QByteArray::number(UseStartFrom ? 1 : 0);
}

// All four values are read into locals before any field is assigned, so a short or malformed
// header returns false and leaves the marker unchanged.
bool TRVMarkerItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData*) {
  qint32 listNo = 0, level = 0, startFrom = 0, reset = 0;
  if (RVFAtEnd(line, p) || !RVFReadInteger(line, p, listNo)) return false;
  if (RVFAtEnd(line, p) || !RVFReadInteger(line, p, level)) return false;
  if (RVFAtEnd(line, p) || !RVFReadInteger(line, p, startFrom)) return false;
  if (RVFAtEnd(line, p) || !RVFReadInteger(line, p, reset)) return false;
  ListNo = listNo;
  Level = level;
  StartFrom = startFrom;
  UseStartFrom = reset != 0;
  return true;
}

void TRVMarkerItemInfo::SaveRVFExtraProperties(QByteArray& stream) const {
  TRVRectItemInfo::SaveRVFExtraProperties(stream);
  // The extra property is written only when the flag is set.
  if (NoHTMLImageSize) RVFWriteExtraIntProperty(stream, rvepNoHTMLImageSize, 1);
}

void TRVMarkerItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int,
                                const QByteArray& paraNo, const QByteArray&,
                                bool forceSameAsPrev) const {
  // Only the low four option bits are saved. When forced to join the previous item, the page-break
  // and line-break flags are cleared along with setting the same-as-prev flag.
  int flags = ItemOptions & 15;
  if (forceSameAsPrev) flags = (flags | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, GetRVFExtraPropertyCount(), paraNo, flags, 0,
                                       RVFSaveTag(rvData->TagsArePChars(), Tag),
                                       GetRVFExtra(rvData)));
  SaveRVFExtraProperties(stream);
}

bool TRVMarkerItemInfo::SetExtraIntProperty(int prop, qint32 value) {
  if (prop == rvepNoHTMLImageSize) {
    NoHTMLImageSize = value != 0;
    return true;
  }
  return TRVRectItemInfo::SetExtraIntProperty(prop, value);
}

bool TRVMarkerItemInfo::GetExtraIntProperty(int prop, qint32& value) const {
  if (prop == rvepNoHTMLImageSize) {
    value = NoHTMLImageSize ? 1 : 0;
    return true;
  }
  return TRVRectItemInfo::GetExtraIntProperty(prop, value);
}

void TRVMarkerItemInfo::MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                                        TRVIntegerList& usedList) const {
  TRVRectItemInfo::MarkStylesInUse(usedText, usedPara, usedList);
  // List numbers outside the usage table are ignored rather than indexed.
  if (ListNo >= 0 && ListNo < usedList.Count()) usedList.SetItem(ListNo, 1);
}

void TRVMarkerItemInfo::UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                                     const TRVIntegerList& listMap) {
  TRVRectItemInfo::UpdateStyles(textMap, paraMap, listMap);
  // The map entry is subtracted from ListNo + 1: list 5 with a map entry of 3 becomes list 3.
  if (ListNo >= 0 && ListNo < listMap.Count()) ListNo = ListNo + 1 - listMap[ListNo];
}

// ---- the list ---------------------------------------------------------------------

TRVMarkerList::~TRVMarkerList() {
  // Only markers recorded in owned are freed. Markers that are merely inserted into items_ belong
  // to someone else.
  for (TRVMarkerItemInfo* m : owned) delete m;
}

// The index is not range-checked; it must lie between 0 and Count().
void TRVMarkerList::Insert(int index, TRVMarkerItemInfo* marker) {
  items_.insert(items_.begin() + index, marker);
}

void TRVMarkerList::InsertRun(int index, const std::vector<TRVMarkerItemInfo*>& markers) {
  items_.insert(items_.begin() + index, markers.begin(), markers.end());
}

// Indexes must be in range, ascending and unique. The list is compacted in one pass that starts at
// the first index: for a b c d e and {1,3}, c moves to slot 1 and e to slot 2, leaving a c e.
// Removed markers are not freed.
void TRVMarkerList::DeleteAt(const std::vector<int>& indexes) {
  if (indexes.empty()) return;
  size_t out = size_t(indexes.front()), next = 0;
  for (size_t i = out; i < items_.size(); ++i) {
    if (next < indexes.size() && size_t(indexes[next]) == i) {
      ++next;
      continue;
    }
    items_[out++] = items_[i];
  }
  items_.resize(out);
}

int TRVMarkerList::IndexOf(const TRVMarkerItemInfo* marker) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i] == marker) return i;
  return -1;
}

// Tries the marker's cached MarkerIndex first. On a miss it falls back to a linear search, stores
// the result in the cache and returns -1 if the marker is absent.
int IndexOfMarker(TRVMarkerItemInfo* marker, TRVMarkerList* list) {
  if (!list) return -1;
  if (marker->MarkerIndex >= 0 && marker->MarkerIndex < list->Count() &&
      list->Get(marker->MarkerIndex) == marker)
    return marker->MarkerIndex;
  marker->MarkerIndex = list->IndexOf(marker);
  return marker->MarkerIndex;
}

void InsertMarker(TRVMarkerList* list, TRVMarkerItemInfo* marker, TRVMarkerItemInfo* afterMarker) {
  int at = 0;
  // If afterMarker is not in the list, IndexOfMarker returns -1, so the new marker goes to the
  // front, the same as when afterMarker is null.
  if (afterMarker) at = IndexOfMarker(afterMarker, list) + 1;
  list->Insert(at, marker);
  // Only the inserted marker's cache is set. The markers it pushed along keep stale indexes until
  // IndexOfMarker or RecalcCounters refreshes them.
  marker->MarkerIndex = at;
}

// Searches backward from just before index for the nearest marker of the same list at a shallower
// level. It continues through earlier lists reached by PrevMarkerList, and stops after 64 lists so
// a looping chain still ends.
bool FindParentMarker(TRVMarkerList* list, int index, const TRVMarkerItemInfo* marker,
                      int& foundIndex, TRVMarkerList*& foundList) {
  TRVMarkerList* l = list;
  int i = index - 1;
  int guard = 0;
  while (l && guard++ < 64) {
    for (; i >= 0; --i) {
      const TRVMarkerItemInfo* p = l->Get(i);
      if (p->ListNo == marker->ListNo && p->Level < marker->Level) {
        foundIndex = i;
        foundList = l;
        return true;
      }
    }
    l = l->PrevMarkerList;
    // An earlier list is searched from its last marker.
    if (l) i = l->Count() - 1;
  }
  foundIndex = -1;
  foundList = nullptr;
  return false;
}

QByteArray RVListNumberText(int counter, int listType) {
  switch (listType) {
    case rvlstDecimal:
    case rvlstImageListCounter: return QByteArray::number(counter);
    case rvlstLowerAlpha:
    case rvlstUpperAlpha: return alphaText(counter, listType == rvlstUpperAlpha);
    case rvlstLowerRoman:
    case rvlstUpperRoman:
      // Thousands repeat "M" (4000 is "MMMM"); a counter a stored start
      // value drove far higher would make every marker hundreds of letters
      // long, so such numbers are written in digits.
      if (counter > kMaxRomanCounter) return QByteArray::number(counter);
      return romanText(counter, listType == rvlstUpperRoman);
    default: return {};
  }
}

// "%%" becomes '%'. "%k:s" or "%k:S", where k has one to three digits, becomes args[k], or nothing
// if k is beyond args. Any other '%' is copied as is. For example, "%0:s.%1:s" with args {"2","b"}
// gives "2.b".
QByteArray RVFormatListString(const QByteArray& format, const std::vector<QByteArray>& args) {
  QByteArray out;
  out.reserve(format.size() + 16);
  for (qsizetype i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %k:s
    qsizetype j = i + 1;
    int k = 0;
    int digits = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && digits < 3) {
      k = k * 10 + (format[j] - '0');
      ++j;
      ++digits;
    }
    if (digits > 0 && j + 1 < format.size() && format[j] == ':' &&
        (format[j + 1] == 's' || format[j + 1] == 'S')) {
      if (k < static_cast<int>(args.size())) out += args[k];
      i = j + 1;
      continue;
    }
    out += c;  // not a placeholder we know: kept as it is
  }
  return out;
}

// DisplayString is cleared first, so unresolved levels and non-text types such as pictures end
// with an empty string. Bullets copy the format string, and numbered types fill one argument per
// level from 0 up to the marker's own.
void UpdateDisplayString(TRVMarkerItemInfo* marker, const TRVStyle* style, TRVMarkerList* list,
                         int index) {
  marker->DisplayString.clear();
  const TRVListInfo* info = listInfo(style, marker->ListNo);
  const TRVListLevel* level = levelOf(info, marker->Level);
  if (!level) return;
  switch (level->ListType) {
    case rvlstBullet: marker->DisplayString = level->FormatString; return;
    case rvlstDecimal:
    case rvlstLowerAlpha:
    case rvlstUpperAlpha:
    case rvlstLowerRoman:
    case rvlstUpperRoman: break;
    default: return;
  }
  const int k = marker->Level;
  const bool legal = level->Options & rvloLegalStyleNumbering;
  // One slot is made per level up to the marker's, kept between 1 and kMaxLevelArgs, and put
  // ignores levels outside it.
  std::vector<QByteArray> args(static_cast<size_t>(std::clamp(k + 1, 1, kMaxLevelArgs)));
  auto put = [&](int lvl, int counter) {
    if (lvl < 0 || lvl >= static_cast<int>(args.size())) return;
    const TRVListLevel* l = levelOf(info, lvl);
    int type = l ? l->ListType : rvlstDecimal;
    // Legal-style numbering prints every ancestor level in decimal, whatever its own type, while
    // the marker's own level keeps its type.
    if (legal && lvl < k && type >= rvlstLowerAlpha && type <= rvlstUpperRoman) type = rvlstDecimal;
    args[lvl] = RVListNumberText(counter, type);
  };
  const TRVMarkerItemInfo* cur = marker;
  TRVMarkerList* curList = list;
  int curIndex = index;
  for (int guard = 0; guard < kMaxLevelArgs; ++guard) {
    put(cur->Level, cur->Counter);
    if (cur->Level <= 0 || !curList) break;
    int foundIndex = -1;
    TRVMarkerList* foundList = nullptr;
    const bool found = FindParentMarker(curList, curIndex, cur, foundIndex, foundList);
    const int parentLevel = found ? foundList->Get(foundIndex)->Level : -1;
    // Levels skipped between the parent and the current marker have no marker to read, so they
    // show their level's start value. A level-2 marker whose parent is at level 0 fills level 1
    // with level 1's StartFrom.
    const int from = std::max(parentLevel + 1, 0);
    const int to = std::min(cur->Level - 1, kMaxLevelArgs - 1);
    for (int j = from; j <= to; ++j) {
      const TRVListLevel* l = levelOf(info, j);
      put(j, l ? l->StartFrom : 1);
    }
    if (!found) break;
    cur = foundList->Get(foundIndex);
    curList = foundList;
    curIndex = foundIndex;
  }
  marker->DisplayString = RVFormatListString(level->FormatString, args);
}

// Recomputes the counter and text of every marker that shares the list number of the marker at
// fromIndex, from that position on. Each one scans back to its nearest same-level marker and adds
// one. Without level reset, levels 0,1,0,1 number the last marker 2, because the shallower marker
// between them does not restart it.
void RecalcCounters(TRVMarkerList* list, int fromIndex, const TRVStyle* style) {
  if (!list || fromIndex < 0 || fromIndex >= list->Count()) return;
  const int listNo = list->Get(fromIndex)->ListNo;
  const TRVListInfo* info = listInfo(style, listNo);
  if (!info) return;
  for (int i = fromIndex; i < list->Count(); ++i) {
    TRVMarkerItemInfo* m = list->Get(i);
    if (m->ListNo != listNo) continue;
    // The cache is refreshed here because an insert or a delete may have shifted positions.
    m->MarkerIndex = i;
    if (m->UseStartFrom) {
      m->Counter = m->StartFrom;
    } else {
      const TRVListLevel* level = levelOf(info, m->Level);
      const int start = level ? level->StartFrom : 1;
      const bool reset = level && (level->Options & rvloLevelReset);
      m->Counter = start;
      for (int j = i - 1; j >= 0; --j) {
        const TRVMarkerItemInfo* p = list->Get(j);
        if (p->ListNo != listNo) continue;
        if (p->Level == m->Level) {
          m->Counter = p->Counter + 1;
          break;
        }
        if (reset && p->Level < m->Level) {
          m->Counter = start;
          break;
        }
        // Passing a deeper marker means this one follows a sublist, so it becomes start + 1 unless
        // a same-level marker found further back sets the counter.
        if (p->Level > m->Level) m->Counter = start + 1;
      }
    }
    UpdateDisplayString(m, style, list, i);
  }
}

// Collects the first position of each distinct list number, then recalculates each list from
// there. The repeated scan makes this quadratic in the number of markers.
void RecalcAllCounters(TRVMarkerList* list, const TRVStyle* style) {
  if (!list) return;
  std::vector<int> firstOfList;
  for (int i = 0; i < list->Count(); ++i) {
    const int listNo = list->Get(i)->ListNo;
    bool seen = false;
    for (int f : firstOfList)
      if (list->Get(f)->ListNo == listNo) seen = true;
    if (!seen) firstOfList.push_back(i);
  }
  for (int f : firstOfList) RecalcCounters(list, f, style);
}

// Layout: an optional size field equal to count*17+8, then a zero word, the count, and 17-byte
// records (list, level, one flag byte, start, counter). Two markers with the size field take
// 4+4+4+34 = 46 bytes.
QByteArray SaveMarkerList(const TRVMarkerList& list, int count, bool withSize) {
  count = std::clamp(count, 0, list.Count());
  QByteArray out;
  if (withSize) writeLE32(out, count * 17 + 8);
  writeLE32(out, 0);
  writeLE32(out, count);
  for (int i = 0; i < count; ++i) {
    const TRVMarkerItemInfo* m = list.Get(i);
    writeLE32(out, m->ListNo);
    writeLE32(out, m->Level);
    out += static_cast<char>(m->UseStartFrom ? 1 : 0);
    writeLE32(out, m->StartFrom);
    writeLE32(out, m->Counter);
  }
  return out;
}

bool LoadMarkerList(TRVMarkerList& list, const QByteArray& data, bool withSize) {
  // Markers owned from an earlier load are freed before new ones are read, and the result is not
  // merged with them.
  list.Clear();
  for (TRVMarkerItemInfo* m : list.owned) delete m;
  list.owned.clear();
  qsizetype p = 0;
  auto read32 = [&](qint32& v) {
    if (data.size() - p < 4) return false;
    v = qFromLittleEndian<qint32>(data.constData() + p);
    p += 4;
    return true;
  };
  qint32 size = 0, zero = 0, count = 0;
  if (withSize && !read32(size)) return false;
  if (!read32(zero) || !read32(count)) return false;
  // Dividing the remaining bytes by 17 avoids the overflow that count*17 could cause. Passing this
  // check guarantees that every read in the loop stays inside data.
  if (count < 0 || (data.size() - p) / 17 < count) return false;
  for (qint32 i = 0; i < count; ++i) {
    // Loaded markers have no document data and are owned by the list, which frees them in its
    // destructor or on the next load.
    auto* m = new TRVMarkerItemInfo(nullptr);
    read32(m->ListNo);
    read32(m->Level);
    m->UseStartFrom = data[p++] != 0;
    read32(m->StartFrom);
    read32(m->Counter);
    m->MarkerIndex = i;
    list.owned.push_back(m);
    list.Insert(i, m);
  }
  return true;
}

}  // namespace tavolin
