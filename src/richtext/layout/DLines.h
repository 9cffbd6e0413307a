#pragma once
// Drawn pieces: one TRVDrawLineInfo per part of an item standing on one line,
// kept in drawing order in TRVDrawLines. Reformatting a range frees its
// pieces but keeps their slots, reuses them for the new pieces and removes
// the rest in one move.

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace tavolin {

class TCustomRVItemInfo;
class TCustomRVFormattedData;

class TRVDrawLineInfo {
 public:
  TRVDrawLineInfo() = default;
  TRVDrawLineInfo(int left, int top, int width, int height, int itemNo, bool fromNewLine) {
    SetData(left, top, itemNo, fromNewLine);
    SetSize(width, height);
  }
  virtual ~TRVDrawLineInfo() = default;
  virtual void SetData(int left, int top, int itemNo, bool fromNewLine) {
    Left = left;
    Top = top;
    ItemNo = itemNo;
    FromNewLine = fromNewLine;
  }
  virtual void SetSize(int width, int height) {
    Width = width;
    Height = height;
  }
  // Splitting over pages; a plain piece is never split.
  virtual bool InitSplit() { return false; }
  virtual bool CanSplitFirst(int /*y*/) { return false; }
  virtual bool SplitAt(int /*y*/) { return false; }

  qint32 SpaceBefore = 0;  // justification extra width
  qint32 Left = 0, Top = 0, Width = 0, Height = 0;
  qint32 ItemNo = 0;
  qint32 Offs = 0;    // first character (1-based) of a text piece
  qint32 Length = 0;  // characters of the piece
  qint32 LineGap = 0;
  bool FromNewLine = false;
};

// One page part of a piece printed over several pages.
class TRVMultiDrawItemPart {
 public:
  virtual ~TRVMultiDrawItemPart() = default;
  // First row of the part in the item's own units; -1 when it has none.
  virtual int GetPartStart() const { return -1; }
  qint32 Height = 0;  // device pixels
};

// A piece that may be printed over several pages (a tall picture, a table
// that splits its rows): it owns the parts the paginator cut it into.
class TRVMultiDrawItemInfo : public TRVDrawLineInfo {
 public:
  std::vector<std::unique_ptr<TRVMultiDrawItemPart>> PartsList;
  // A piece that lays itself out for the device of the document holding it
  // (AvailWidth device pixels) takes its own Width and Height; false when
  // the item's own size, scaled, stands.
  virtual bool FormatForDevice(TCustomRVFormattedData& /*host*/, int /*availWidth*/) { return false; }
  // Draws part PartNo (-1: the whole piece) with its top left at (x, y) in
  // device pixels; false when the item draws itself, scaled.
  virtual bool PrintPart(QPainter& /*painter*/, int /*x*/, int /*y*/, int /*partNo*/,
                         const TCustomRVFormattedData& /*host*/) const {
    return false;
  }
};

// The document's item strings as the draw list reads them.
struct TRVItemText {
  const QByteArray* Text;
  int ItemOptions;
};

class TRVDrawLines {
 public:
  TRVDrawLines() = default;
  TRVDrawLines(const TRVDrawLines&) = delete;
  TRVDrawLines& operator=(const TRVDrawLines&) = delete;
  ~TRVDrawLines() { Clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  TRVDrawLineInfo* GetItem(int index) const { return items_[index]; }
  void SetItem(int index, TRVDrawLineInfo* piece) { items_[index] = piece; }
  void Add(TRVDrawLineInfo* piece) { items_.push_back(piece); }
  void Clear();

  // Frees the pieces first..last and keeps their slots as the pending range.
  void MarkForDelete(int first, int last);
  // Plain insertion, or with a pending range the slot at index (its start) is
  // reused and the range shrinks from the front.
  void Insert(int index, TRVDrawLineInfo* piece);
  // Frees the piece; without a pending range its slot goes, with one the slot
  // joins the range from the front.
  void Delete(int index);
  // Removes the slots still pending in one move.
  void DeleteMarked();
  // Trades pieces (and pending ranges) with another list.
  void Swap(TRVDrawLines& other) noexcept {
    items_.swap(other.items_);
    std::swap(pendingStart_, other.pendingStart_);
    std::swap(pendingCount_, other.pendingCount_);
  }
  // This list becomes a copy of a list of plain pieces; false (and left
  // empty) when one of them is of a kind with more to it than its place.
  bool CopyPlainFrom(const TRVDrawLines& other);
  int PendingStart() const { return pendingStart_; }
  int PendingCount() const { return pendingCount_; }

  // The characters of a piece, from its item's text (item options say
  // whether characters are 2-byte units).
  QByteArray GetString(int drawItemNo, const QByteArray& itemText, int itemOptions) const;
  // Count characters from Start (1-based in the piece), cut at its end.
  QByteArray GetSubString(int drawItemNo, const QByteArray& itemText, int itemOptions, int start,
                          int count) const;

 private:
  std::vector<TRVDrawLineInfo*> items_;
  int pendingStart_ = -1;
  int pendingCount_ = 0;
};

}  // namespace tavolin
