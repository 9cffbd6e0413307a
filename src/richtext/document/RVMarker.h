#pragma once
// List markers: the item that starts a numbered or bulleted paragraph, the
// document's list of markers in document order, counters and the text a
// marker shows.

#include <QByteArray>
#include <QString>

#include <vector>

#include "richtext/document/RVItem.h"

namespace tavolin {

class TRVStyle;
class TRVListLevel;
class TRVMarkerFont;
// The level ListNo and Level name in a style sheet, found as a marker finds
// its own.
const TRVListLevel* GetListLevelInfo(const TRVStyle* style, int listNo, int level);

class TRVMarkerList;

class TRVMarkerItemInfo : public TRVRectItemInfo {
 public:
  explicit TRVMarkerItemInfo(TCustomRVData* rvData = nullptr);
  TRVMarkerItemInfo(TCustomRVData* rvData, bool useStartFrom, int startFrom, int level, int listNo);
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVMarkerItemInfo(d); }

  bool GetBoolValue(int prop) const override;
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  QByteArray AsText(int lineWidth, TCustomRVData* rvData, const QByteArray& text, bool textOnly,
                    bool unicode) const override;
  QByteArray GetRVFExtra(const TCustomRVData* rvData) const override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  void SaveRVFExtraProperties(QByteArray& stream) const override;
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;
  bool SetExtraIntProperty(int prop, qint32 value) override;
  bool GetExtraIntProperty(int prop, qint32& value) const override;
  void MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                       TRVIntegerList& usedList) const override;
  void UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                    const TRVIntegerList& listMap) override;
  int GetWidth() const override { return Width; }
  int GetHeight() const override { return Height; }
  int GetLeftOverhang() const override { return Overhang; }
  int GetDescent() const override { return Descent; }

  // The level this marker shows (the last level when Level is beyond them);
  // null without a list style or levels.
  const TRVListLevel* GetLevelInfo(const TRVStyle* style) const;

  qint32 Width = 0, Height = 0, Descent = 0, Overhang = 0;
  qint32 MarkerIndex = -1;
  qint32 ListNo = -1;
  qint32 Level = 0;
  qint32 Counter = 1;
  bool UseStartFrom = false;
  qint32 StartFrom = 1;
  QByteArray DisplayString;
  bool NoHTMLImageSize = false;
  // What the size was last measured for.
  QByteArray MeasuredString;
  qint32 MeasuredListNo = -1, MeasuredLevel = -1;
};

// The markers of one top-level document in document order (not owned).
class TRVMarkerList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TRVMarkerItemInfo* Get(int index) const { return items_[index]; }
  TRVMarkerItemInfo* operator[](int index) const { return items_[index]; }
  void Insert(int index, TRVMarkerItemInfo* marker);
  // Markers that follow one another in the document, in one move.
  void InsertRun(int index, const std::vector<TRVMarkerItemInfo*>& markers);
  void Delete(int index) { items_.erase(items_.begin() + index); }
  // Drops the markers at these places (ascending) in one pass.
  void DeleteAt(const std::vector<int>& indexes);
  void Clear() { items_.clear(); }
  int IndexOf(const TRVMarkerItemInfo* marker) const;
  // Markers that count as lying before this list (printing continues
  // numbering from another part); not owned.
  TRVMarkerList* PrevMarkerList = nullptr;
  // Markers created by LoadMarkerList are owned by the list.
  ~TRVMarkerList();
  std::vector<TRVMarkerItemInfo*> owned;

 private:
  std::vector<TRVMarkerItemInfo*> items_;
};

// Number text of a counter in a list type; alphabetic and Roman counters
// above 3999 are written as decimal numbers.
QByteArray RVListNumberText(int counter, int listType);
// Fills a format string's %k:s placeholders (k = argument index) and %%.
QByteArray RVFormatListString(const QByteArray& format, const std::vector<QByteArray>& args);

// What a text marker draws: its level's font (the default font when the level
// has none) and its text.
TRVMarkerFont MarkerFontOf(const TRVListLevel& level);
QString MarkerTextOf(const TRVListLevel& level, const TRVMarkerItemInfo& marker);
// The picture of its level's image list an image-list marker shows: the
// level's index, moved on by the counter for the counting kind.
int MarkerImageIndex(const TRVListLevel& level, const TRVMarkerItemInfo& marker);

void RecalcCounters(TRVMarkerList* list, int fromIndex, const TRVStyle* style);
// Renumbers every list of the marker list.
void RecalcAllCounters(TRVMarkerList* list, const TRVStyle* style);
void UpdateDisplayString(TRVMarkerItemInfo* marker, const TRVStyle* style, TRVMarkerList* list,
                         int index);
int IndexOfMarker(TRVMarkerItemInfo* marker, TRVMarkerList* list);
void InsertMarker(TRVMarkerList* list, TRVMarkerItemInfo* marker, TRVMarkerItemInfo* afterMarker);
bool FindParentMarker(TRVMarkerList* list, int index, const TRVMarkerItemInfo* marker,
                      int& foundIndex, TRVMarkerList*& foundList);

// The marker list block: [int32 size when withSize] int32 0, int32 count,
// count records of 17 bytes (ListNo, Level, UseStartFrom byte, StartFrom,
// Counter).
QByteArray SaveMarkerList(const TRVMarkerList& list, int count, bool withSize);
// Replaces the list's content with new owned markers; false (list empty)
// when the block is malformed or shorter than it says.
bool LoadMarkerList(TRVMarkerList& list, const QByteArray& data, bool withSize);

}  // namespace tavolin
