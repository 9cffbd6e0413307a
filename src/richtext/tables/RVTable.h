#pragma once
// The table item: a full-line item holding a rectangular grid of cells, each
// cell a rich-text document of its own. Merged cells sit at the top-left of
// their rectangle; the other positions of the rectangle hold null. The grid
// operations keep that shape; the table body is stored in RVF through the
// binary property stream.

#include <QByteArray>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "richtext/document/RVDataList.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVTypes.h"

class QPainter;

namespace tavolin {

class TRVTableItemInfo;
class TRVTableRows;
class TRVTableRow;
class TRVGraphic;
struct TRVItemHTMLContext;
class TRVEditRVData;
class TRVTableInplaceEdit;
class TCustomRichTextEdit;
class TRVUndoTableGrid;
class TRichTextRVData;

// Options bits.
enum : quint16 {
  rvtoEditing = 1 << 0,
  rvtoRowSizing = 1 << 1,
  rvtoColSizing = 1 << 2,
  rvtoRowSelect = 1 << 3,
  rvtoColSelect = 1 << 4,
  rvtoRTFSaveCellPixelBestWidth = 1 << 5,
  rvtoRTFAllowAutofit = 1 << 6,
  rvtoHideGridLines = 1 << 7,
  rvtoOverlappingCorners = 1 << 8,
  rvtoCellBelowBorders = 1 << 9,
  rvtoIgnoreContentWidth = 1 << 10,
  rvtoIgnoreContentHeight = 1 << 11,
};
// PrintOptions bits.
enum : quint8 { rvtoHalftoneBorders = 1, rvtoRowsSplit = 2, rvtoWhiteBackground = 4 };

enum TRVCellVAlign { rvcTop, rvcMiddle, rvcBottom, rvcVDefault };
enum TRVTableBorderStyle { rvtbRaised, rvtbLowered, rvtbColor, rvtbRaisedColor, rvtbLoweredColor };
enum TRVItemBackgroundStyle { rvbsColor, rvbsStretched, rvbsTiled, rvbsCentered };

// Table state flags.
enum : quint16 {
  rvtsInserted = 0x1,
  rvtsEditMode = 0x2,
  rvtsFormatInvalid = 0x4,
  rvtsJustCreated = 0x40,
  rvtsDragColBorder = 0x10,
  rvtsDragShift = 0x20,
  rvtsSelExists = 0x100,
};
// Cell state flags.
enum : quint16 { rvcsSelected = 0x40 };
// Cursors over the table's left and top edges.
inline constexpr int rvcrSelectRow = 104, rvcrSelectCol = 105;

// Raised when the cell editor cannot close at this moment.
class ERVTableInplaceError : public ERichTextError {
 public:
  using ERichTextError::ERichTextError;
};

// A stored table may not hold more cell positions than this, nor nest deeper.
inline constexpr int rvMaxTableCells = 10000;
inline constexpr int rvMaxTableNesting = 16;

class TRVTableCellData : public TRVItemFormattedData {
 public:
  explicit TRVTableCellData(TRVTableRow* row);
  ~TRVTableCellData() override;

  TRVTableRow* Row() const;
  TRVTableItemInfo* GetTable() const;
  // Before its table joins a document, the style sheet of the document the
  // table was made for: text added meanwhile keeps its Unicode.
  TRVStyle* GetRVStyle() const override;
  void GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) const override;
  // The table's place in its document's origin, moved to the cell's content.
  void GetOrigin(int& x, int& y) const override;
  void GetOriginEx(int& x, int& y) const override;
  bool HasContent(bool strict) const;
  // The same question of a cell's document held elsewhere (its editor's).
  static bool DocHasContent(const TCustomRVData& d, bool strict);
  // Colours, borders, alignment and background; the widths divided when asked.
  void AssignProperties(const TRVTableCellData& source, bool divide, int colDivisor, int rowDivisor);
  bool IsTransparent() const { return Color == clNone; }
  void SetBackgroundImage(const TRVGraphic* image);
  const TRVGraphic* BackgroundImage() const { return backgroundImage_.get(); }

  quint32 GetOptions() const override { return TCustomRVData::GetOptions() & ~rvoClientTextWidth; }
  int GetAreaWidth() const override;
  int GetAreaHeight() const override;
  // The cell's surroundings come from the document holding the table; its
  // coordinates from the table's painted position and the cell's place.
  int GetHOffs() const override;
  int GetVOffs() const override;
  void Invalidate() override;
  void InvalidateRect(int, int, int, int) override { Invalidate(); }
  void Refresh() override;
  void SetCursor(int cursor) override;
  int GetNormalCursor() const override;
  bool IsControlFocused() const override;
  void SetControlFocus() override;
  bool JumpsActive() const override;
  // Hyperlinks in cells are numbered on from the document holding the
  // table, whose control raises their events.
  int GetFirstJumpNo() const override;
  bool IsJumpEventAssigned() const override;
  void DoJump(int id) override;
  void DoRVMouseMove(int id) override;
  int JumpBase = 0;
  // The hyperlinks the table counted here when it last numbered them.
  int NumberedJumps = 0;
  // A layout counts the cell's hyperlinks: one that has some joins the
  // cells its table numbers.
  void AfterFormat(bool full) override;
  void ClampToVisibleArea(int& x, int& y) const override;
  bool PrepareCoordinates() override;
  // The cell leaves the grid for an undo record: its controls leave the
  // view, and it remembers the outermost document whose history holds it.
  // A cell of the same table parked a moment before (leaving) has found
  // that document already.
  void DetachControls(const TRVTableCellData* leaving = nullptr);
  // The table went to the undo list with the cell (Park), or came back.
  void Park();
  void Unpark() {
    parkedRoot_ = nullptr;
    parkedControl_.clear();
  }
  // The document that hears of the items of a parked cell: null when the
  // cell sits in its table, or when that document's control is gone.
  TCustomRVData* ParkedData() const;
  // Item and control actions go to the document holding the table (the
  // control actions with the table's item number), while parked to the
  // document whose history holds the cell (with item number -1).
  void DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                    TCustomRVData* rvData) override;
  void DoControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item) override;
  // The formatted document holding the table, or null.
  TCustomRVFormattedData* ParentFormatted() const;
  TCustomRVFormattedData* JumpListParent() const override { return ParentFormatted(); }
  // The editor's document while an editor is open on the cell.
  TCustomRVFormattedData* GetActiveData() override;
  TCustomRVFormattedData* Edit() override;

  // What a layout pass and a change of the grid read of every cell they
  // reach stands together, a cache line or two.
  qint32 SpannedRows = 1, SpannedColumns = 1;
  qint32 BestWidth = 0;
  qint32 BestHeight = 0;
  qint32 Height = 0;
  // The content's offset below the cell's content top (vertical alignment).
  int ContentVOffset = 0;
  // The width the cell's document was last laid out at (-1: never).
  int FormattedWidth = -1;
  // The minimum width the last layout pass took from this cell.
  int MinWidthCache = -1;
  // Undo records mark the cells of a grid they compare with this.
  int UndoStamp = 0;
  int VAlign = rvcVDefault;
  quint16 CellState = 0;

 private:
  friend class TRVTableItemInfo;
  // Whether the items hold controls or tables, kept as their count
  // changes: read beside the fields a change of the grid touches anyway,
  // not from the document's counters a cache line or two away.
  bool holdsWidgets_ = false;
  mutable qint32 left_ = 0, width_ = 0;
  // What the table last noted of the cell's lines (at notedWidth_, -1
  // none): a cell coming back into the grid unchanged brings it along.
  int notedLo_ = 1, notedHi_ = 0, notedHeight_ = -1, notedWidth_ = -1;
  // The table's placing of the columns that left_ and width_ follow, and
  // the column the cell stood in then (where it is looked for first).
  mutable quint64 placeEpoch_ = 0;
  mutable int placeCol_ = -1;

 public:
  bool HoldsWidgetItems() const { return holdsWidgets_; }
  // The cell's place across the table, from its columns as last laid out:
  // a pass that changes the columns' widths without changing how the cell
  // breaks its lines leaves it to be placed when next asked.
  int Left() const;
  int Width() const;
  // The top of the cell's row as the last layout placed it: rows that only
  // move up or down move without a write to each of their cells.
  int Top() const;
  TColor Color = clNone;
  TRVBooleanRect VisibleBorders;
  TColor BorderColor = clNone;
  TColor BorderLightColor = clNone;
  int BackgroundStyle = rvbsColor;
  QString BackgroundImageFileName;
  TColor TVLDColor = clNone, TVLBColor = clNone, TVLLColor = clNone;

 protected:
  void WidgetHoldersChanged() override;

 private:
  std::unique_ptr<TRVGraphic> backgroundImage_;
  TRichTextRVData* parkedRoot_ = nullptr;
  QPointer<QObject> parkedControl_;
  // The table whose list of cells holding widgets names this cell.
  TRVTableItemInfo* widgetTable_ = nullptr;
  // The table whose cells marked by the selection name this cell.
  TRVTableItemInfo* selTable_ = nullptr;
  // The table whose list of cells holding hyperlinks names this cell.
  TRVTableItemInfo* linkTable_ = nullptr;
  // The numbering of that table that last gave JumpBase (0: none yet).
  quint32 jumpEpoch_ = 0;
};

// One row: its cells, null where a merged cell covers the position.
class TRVTableRow : public TRVDataList {
 public:
  explicit TRVTableRow(TRVTableRows* rows) : Rows(rows) {}
  ~TRVTableRow() override;
  TRVTableRow(const TRVTableRow&) = delete;
  TRVTableRow& operator=(const TRVTableRow&) = delete;

  TCustomRVData* GetParentRVData() const override;
  int Count() const { return static_cast<int>(cells_.size()); }
  TRVTableCellData* Cell(int col) const { return cells_[size_t(col)]; }
  TRVTableCellData* Add();
  TRVTableCellData* Insert(int index);
  void InsertEmpty(int index) { cells_.insert(cells_.begin() + index, nullptr); }
  void InsertCell(int index, TRVTableCellData* cell);
  // Replaces an entry without freeing the old one.
  void PutCell(int index, TRVTableCellData* cell);
  // Frees (or parks, while an undo record collects them) the cell at index
  // and leaves null there.
  void FreeCell(int index);
  void Remove(int index);  // frees or parks the entry and removes it
  const std::vector<TRVTableCellData*>& Cells() const { return cells_; }
  // The entries set anew; nothing is freed, each cell's row becomes this one.
  void SetCells(std::vector<TRVTableCellData*> cells);
  // The count entries from first become the n given ones, the same way;
  // the other entries are not read.
  void ReplaceCells(int first, int count, TRVTableCellData* const* cells, int n);

  int VAlign = rvcTop;
  // The row's place in the last layout: its top is that entry of the
  // table's row tops, so that a row that only moves is not written to.
  int LayoutIndex = -1;
  TRVTableRows* Rows = nullptr;

 private:
  friend class TRVTableRows;
  std::vector<TRVTableCellData*> cells_;
  mutable int indexHint_ = -1;  // where IndexOf last found this row
  // A cell holding widgets that enters the row joins its table's list.
  // A cell came into the row: the table's lists of cells holding widgets
  // and hyperlinks take it in.
  void noteWidgets(TRVTableCellData* cell);
  // A cell that enters the row: it names the row and leaves any parking.
  void adopt(TRVTableCellData* cell);
};

class TRVTableRows {
 public:
  explicit TRVTableRows(TRVTableItemInfo* table) : Table(table) {}
  ~TRVTableRows() { Clear(); }
  TRVTableRows(const TRVTableRows&) = delete;
  TRVTableRows& operator=(const TRVTableRows&) = delete;

  int Count() const { return static_cast<int>(rows_.size()); }
  TRVTableRow* GetItem(int index) const { return rows_[size_t(index)]; }
  int ColCount() const { return rows_.empty() ? 0 : rows_[0]->Count(); }
  bool IsEmpty() const { return rows_.empty() || rows_[0]->Count() == 0; }
  TRVTableCellData* Cell(int r, int c) const { return rows_[size_t(r)]->Cell(c); }
  // The row's index, -1 when it is not here: constant time until rows
  // come or go, then one pass that notes every row's place again.
  int IndexOf(const TRVTableRow* row) const;
  void Clear();
  void Reset(int rowCount, int colCount);
  TRVTableRow* Add(int colCount);
  TRVTableRow* Insert(int index, int colCount);
  // The cell whose rectangle holds (r, c), with its own position.
  TRVTableCellData* GetCoveringCell(int r, int c, int& mainRow, int& mainCol) const;

  // Grid operations (nothing recorded).
  void InsertRows(int index, int count, int copyIndex, bool divide);
  // With divide and copyIndex == index, rows outside [newCellsFirst,
  // newCellsEnd) whose cell there spans one column (and all its rows) widen
  // it over the new columns instead of getting new cells, as merging such
  // new cells into it would leave it (a split into columns).
  void InsertCols(int index, int count, int copyIndex, bool divide, int newCellsFirst = 0, int newCellsEnd = -1);
  void DeleteRows(int row, int count, bool shrink);
  void DeleteCols(int col, int count, bool shrink);
  bool NormalizeMergeRect(int topRow, int leftCol, int& colSpan, int& rowSpan) const;
  bool CanMergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowWhole) const;
  // False (nothing changed) when the rectangle cannot be merged.
  bool MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowWhole,
                  bool combineWidths);
  void UnmergeCell(int row, int col, bool rows, bool cols);
  int SplitCellVertically(int row, int col, int parts);
  int SplitCellHorizontally(int row, int col, int parts);
  qint32 GetRangeBestWidth(int topRow, int leftCol, int colCount, int rowCount) const;
  bool HasEmptyCols(int firstCol, int lastCol, int r1a, int r1b, int r2a, int r2b) const;
  bool HasEmptyRows(int firstRow, int lastRow, int c1a, int c1b, int c2a, int c2b) const;
  // Every cell gets one empty text item again.
  void ClearCells(const std::vector<std::pair<int, int>>& positions);

  // The grid's shape rules; an empty string when they hold, else what is wrong.
  QByteArray CheckInvariants() const;

  // While an undo record collects them, cells that leave the grid are
  // parked here (their row forgotten) instead of being freed.
  std::vector<TRVTableCellData*>* Parking = nullptr;
  // Told before a cell's content changes inside a grid operation (merging).
  std::function<void(TRVTableCellData*)> ContentChanging;
  void Dispose(TRVTableCellData* cell);
  // Undo: the grid's rows become these (its own rows, kept with their
  // entries, or new ones); its rows left out go without freeing their cells.
  void SetRowObjects(std::vector<TRVTableRow*> rows);
  // The same for the count rows from first only.
  void ReplaceRowObjects(int first, int count, std::vector<TRVTableRow*> rows);

 private:
  // A cell cut into parts along columns (vertical) or rows.
  int splitCell(int row, int col, int parts, bool vertical);

 public:

  TCustomRVData* HostRVData = nullptr;
  TRVTableItemInfo* Table = nullptr;
  // The style sheet of the document the table was made for, until it is
  // first inserted into one.
  TRVStyle* StyleBeforeInserting = nullptr;

 private:
  std::vector<TRVTableRow*> rows_;
};

struct TRVTableItemFormattingInfo {
  std::vector<int> ContentWidths, ContentHeights, ColumnLefts, RowTops;
  int Width = 0, Height = 0;
};

// What a table's layout knows of one column, over the cells spanning only
// it: the widest minimum, pixel width and percent, each with how many cells
// share it, and how many cells and percent cells there are.
struct TRVTableColumnTotals {
  int minMax = 0, minAt = 0, pixMax = 0, pixAt = 0, pctMax = 0, pctAt = 0, own = 0, percent = 0;
};

// A remembered cell of a table, compared in reading order.
class TRVTableStoreSubRVData : public TRVStoreSubRVData {
 public:
  TRVTableStoreSubRVData(int row, int col) : Row(row), Col(col) {}
  std::unique_ptr<TRVStoreSubRVData> Duplicate() const override {
    return std::make_unique<TRVTableStoreSubRVData>(Row, Col);
  }
  int Compare(const TRVStoreSubRVData& other) const override;
  int Row, Col;
};

class TRVTableItemInfo : public TRVFullLineItemInfo {
 public:
  explicit TRVTableItemInfo(TCustomRVData* rvData = nullptr);
  TRVTableItemInfo(int rowCount, int colCount, TCustomRVData* rvData);
  ~TRVTableItemInfo() override;

  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVTableItemInfo(d); }
  bool GetBoolValue(int prop) const override;
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  int GetWidth() const override { return Formatting.Width; }
  int GetHeight() const override { return Formatting.Height; }
  QByteArray AsText(int lineWidth, TCustomRVData* rvData, const QByteArray& text, bool textOnly,
                    bool unicode) const override;
  void Inserting(TCustomRVData* rvData, QByteArray& text, bool safe) override;
  // The widgets of the controls in the cells, and in tables nested in them,
  // become Parent's children (hidden until laid out); an open cell editor
  // keeps its own.
  void AdoptCellControls(QWidget* parent);
  void Inserted(TCustomRVData* rvData, int itemNo) override;
  // The cells' items go to (come back from) the undo list with the table.
  void MovingToUndoList(int itemNo, TCustomRVData* rvData) override;
  void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override;
  void BeforeLoading(int fileFormat) override;
  // Printing: a record that cuts the table into page parts by rows.
  TRVDrawLineInfo* CreatePrintingDrawItem(TCustomRVData* rvData,
                                          const TRVDeviceResolutions& sad) const override;
  void MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                       TRVIntegerList& usedList) const override;
  void UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                    const TRVIntegerList& listMap) override;

  // RVF.
  void SaveRVFExtraProperties(QByteArray& stream) const override;
  bool SetExtraStrProperty(int prop, const QByteArray& value) override;
  bool GetExtraStrProperty(int prop, QByteArray& value) const override;
  bool ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode, int lineNo,
                   int lineCount, QByteArray& name, int& readMode, int& readState) override;
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;
  // The component stream of the table body, and back. Reading rejects a
  // malformed or hostile body (false) and leaves the table empty then.
  QByteArray SaveBody() const;
  bool LoadBody(const QByteArray& body, TCustomRVData* rvData);
  // The body of the cells from (topRow, leftCol) to (bottomRow, rightCol)
  // alone, with the table's own properties: what the table cut down to that
  // rectangle writes. Empty when the rectangle leaves the grid or a merged
  // cell crosses its edge.
  QByteArray SaveBody(int topRow, int leftCol, int bottomRow, int rightCol) const;
  // The item and those cells of source become this table's, through the
  // stored form; false (and no cells) when they do not read back.
  bool AssignCells(const TRVTableItemInfo& source, int topRow, int leftCol, int bottomRow, int rightCol);

  // Grid access.
  int RowCount() const { return Rows.Count(); }
  int ColCount() const { return Rows.ColCount(); }
  TRVTableCellData* GetCell(int r, int c) const { return Rows.Cell(r, c); }

  // Grid changes with argument checks ("Invalid row or column index").
  void InsertRows(int index, int count, int copyIndex);
  void InsertCols(int index, int count, int copyIndex);
  // Every row (column) may go: the table is then empty. In an editor the
  // cell that was edited (else the first at the deleted place) is opened
  // again where it survives. False for an empty table.
  bool DeleteRows(int row, int count, bool shrink);
  bool DeleteCols(int col, int count, bool shrink);
  bool MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowWhole = false);
  // The selected rectangle of cells merged; false (nothing) without a
  // selection or when it cannot be merged.
  bool CanMergeSelectedCells(bool allowWhole) const;
  bool MergeSelectedCells(bool allowWhole);
  // Count rows (columns) beside the selected rectangle, or the edited cell,
  // copying its edge; the new ones selected. Only a beep without either.
  bool InsertRowsAbove(int count);
  bool InsertRowsBelow(int count);
  bool InsertColsLeft(int count);
  bool InsertColsRight(int count);
  void UnmergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool rows, bool cols);
  int SplitSelectedCellsVertically(int topRow, int leftCol, int colSpan, int rowSpan, int parts);
  int SplitSelectedCellsHorizontally(int topRow, int leftCol, int colSpan, int rowSpan, int parts);
  void Changed() {
    State |= rvtsFormatInvalid;
    ReuseCellLayout = false;
    minWidthsKnown_ = false;
    minWidthMemo_ = -1;
    jumpsKnown_ = false;
    dropRowCaches();
  }
  // Rows, columns, spans or cell sizes changed, cells came or went; their
  // content stayed or was marked by CellContentChanged. Cells keep their
  // measures; hyperlinks are numbered again only when some cell has them
  // (or jumpsCame: a cell that holds them came into the grid).
  void GridChanged(bool jumpsCame) {
    State |= rvtsFormatInvalid;
    minWidthsKnown_ = false;
    ReuseCellLayout = true;
    minWidthMemo_ = -1;
    if (jumpsCame || jumpsTotal_ != 0) jumpsKnown_ = false;
    dropRowCaches();
  }
  // The same when only rows [first, oldEnd) of the grid as last laid out
  // changed, becoming rows [first, newEnd): the rows around them are the
  // same rows with the same cells. The next pass lays out only those rows
  // (when the columns keep their widths) and moves the rows below.
  void GridRowsChanged(bool jumpsCame, int first, int oldEnd, int newEnd);
  // The same when only columns [first, oldEnd) of every row changed,
  // becoming columns [first, newEnd): the cells left and right of them are
  // the same cells. Their measures are kept; the new columns' cells are
  // measured now.
  void GridColsChanged(bool jumpsCame, int first, int oldEnd, int newEnd);
  // A change of the grid (rows, columns, spans, widths and heights of
  // cells) and of the content of the cells listed: in an editable document
  // Begin records the grid's shape and those cells' content (one undo step;
  // the document when recording); End marks the layout and the document
  // changed. Cells that leave the grid meanwhile are kept by the record.
  // A change that reaches only rows [firstRow, endRow) (cells that start
  // there, rows added or removed there) names them: the record and the next
  // layout then look at those rows only; endRow -1 means every row. The
  // same for columns [firstCol, endCol): the record looks at those columns
  // only. A change of the row count reaches every column, one of the
  // column count every row.
  TRVEditRVData* BeginTableChange(const std::vector<std::pair<int, int>>& contentCells = {}, int firstRow = 0,
                                  int endRow = -1, int firstCol = 0, int endCol = -1);
  void EndTableChange(TRVEditRVData* e);
  // Several named properties of the table, or of one cell, as one record.
  bool ChangeIntProperties(const std::vector<std::pair<QByteArray, qint32>>& values);
  bool ChangeCellIntProperties(const std::vector<std::pair<QByteArray, qint32>>& values, int row, int col);
  // The named property of a cell set, nothing recorded ("VisibleBorders":
  // left 1, top 2, right 4, bottom 8).
  bool SetCellIntPropertyValue(const QByteArray& name, qint32 value, int row, int col);
  // A cell's background picture (copied) and its file name, one undo step.
  void SetCellBackground(int row, int col, const TRVGraphic* picture, const QString& fileName);
  // Whether a change of the named property needs a new layout (colours do not).
  static bool PropertyChangesLayout(const QByteArray& name);

  // ---- property changes and commands on cells ---------------------------------------
  // A published property by name ("CellPadding", "BorderColor"...), colours
  // as their bits; false for a name the table does not have or a value it
  // cannot take. In an editable document a change is one undo step; the
  // value a property already has records nothing.
  bool ChangeIntProperty(const QByteArray& name, qint32 value);
  bool GetIntProperty(const QByteArray& name, qint32& value) const;
  // The same properties as undo records read and set them back (no record,
  // no layout); the table is laid out again after an undo record set one.
  bool GetIntPropertyValue(const QByteArray& name, qint32& value) const override { return GetIntProperty(name, value); }
  bool SetIntPropertyValue(const QByteArray& name, qint32 value) override;
  void AfterUndoChangeProperty() override;
  // The open cell editor takes the cell's colour and place again after a
  // property change.
  void RefreshEditorLook();
  // The next property change only needs a repaint.
  bool paintOnlyChange_ = false;
  // The next property change is a cell's: no content changes with it.
  bool cellOnlyChange_ = false;
  // That cell's place: only its rows are laid out again. A cell's width
  // changes its column's measure, which is worked out from every row.
  int changedRow_ = -1, changedCol_ = -1;
  bool cellWidthChange_ = false;
  // A cell's width, height, alignment or borders changed, no content: the
  // next pass places the columns and rows again and lays out only the cells
  // whose width changes (all of them when no pass has measured them).
  void CellGeometryChanged() {
    State |= rvtsFormatInvalid;
    if (minWidthsKnown_) ReuseCellLayout = true;
    minWidthMemo_ = -1;
    dropRowCaches();
  }
  // The content of one cell changed: it alone is measured and laid out
  // again, with the cells whose width changes.
  void CellContentChanged(TRVTableCellData& cell);
  // The same for the cell at (row, col): "Color", "BorderColor",
  // "BorderLightColor", "TVLBColor", "TVLLColor", "TVLDColor", "VAlign",
  // "BackgroundStyle", "BestWidth", "BestHeight".
  bool ChangeCellIntProperty(const QByteArray& name, qint32 value, int row, int col);
  bool GetCellIntProperty(const QByteArray& name, qint32& value, int row, int col) const;
  void SetCellBestWidth(qint32 value, int row, int col) { ChangeCellIntProperty("BestWidth", value, row, col); }
  void SetCellBestHeight(qint32 value, int row, int col) { ChangeCellIntProperty("BestHeight", value, row, col); }
  void SetCellVisibleBorders(bool left, bool top, bool right, bool bottom, int row, int col);
  void AssignCellProperties(int row, int col, const TRVTableCellData& source, bool divide,
                            int colDivisor, int rowDivisor);
  // The positions holding a cell inside a rectangle.
  std::vector<std::pair<int, int>> CellsInRange(int topRow, int leftCol, int colCount,
                                                int rowCount) const;
  bool CanMergeRange(int topRow, int leftCol, int colCount, int rowCount, bool allowWhole) const;
  // Columns (rows) in which no cell starts are removed; the number removed.
  int DeleteEmptyCols();
  int DeleteEmptyRows();
  // False when one of the cells holds content protected from deletion.
  bool CanDeleteCells(const std::vector<std::pair<int, int>>& cells) const;
  // Empties the cells (one undo step); false when nothing could be cleared.
  bool DeleteCellsContent(const std::vector<std::pair<int, int>>& cells);
  // Input over the selected cells: they are emptied as one undo step even
  // when they held nothing, so that what goes into the first of them (its
  // place in row, col) goes with that step. False when no cell may be
  // cleared.
  bool ClearSelectedCellsForInput(int& row, int& col);
  // A style applied to whole cells: mode 0 text style conversion, 1 the
  // paragraph style Value, 2 paragraph style conversion; convert maps
  // (style, Value) to the new style, else the conversion handlers of the
  // editing document holding the table do. The selected cells, every cell,
  // or the cells given; one undo step; false when nothing changed.
  bool ApplyToCells(int mode, int value, bool selectedOnly);
  bool ApplyToCells(int mode, int value, const std::vector<std::pair<int, int>>& cells,
                    const std::function<int(int, int)>& convert = {});
  // The editor's style commands reaching the cells: the selected ones as a
  // step of their own, or all of them inside the command that runs.
  void ApplyStyleToSubDocs(const TRVSubDocStyle& command, bool selectedOnly) override;
  // The cells (of those given) that OnCellEditing lets be changed.
  std::vector<std::pair<int, int>> CellsAllowedForEditing(const std::vector<std::pair<int, int>>& cells);
  // The cell next to (row, col): 0 left, 1 up, 2 right, 3 down, 6 next,
  // 7 previous (wrapping over rows); false at the table's edge.
  bool GetAdjacentCell(int row, int col, int direction, int& newRow, int& newCol, bool quiet) const;
  // The last (first) row of the block of rows that row spans join to row.
  int GetRowGroupEnd(int row) const;
  int GetRowGroupStart(int row) const;
  bool IsCellEditorTransparent(const TRVTableCellData& cell, TColor paraBack) const;
  // Heading rows can repeat on every printed page: none reaches below them.
  bool HeadingRowsRepeatable() const;
  // Set by changes that moved rows or columns but left every cell's content
  // alone: the next layout keeps the layout of cells whose width stays.
  bool ReuseCellLayout = false;
  // The record collecting what the running change takes out of the grid.
  TRVUndoTableGrid* PendingGridRecord = nullptr;

  // HTML: the table and its cells' documents.
  void SaveToHTML(QByteArray& out, TRVItemHTMLContext& ctx) const;
  // The colour a cell shows: its own, else the table's, else Background.
  TColor GetCellDisplayColor(const TRVTableCellData& cell, TColor background) const;

  // Layout and painting.
  int GetMinWidth() const override;
  void OnDocWidthChange(int docWidth) override;
  void PaintFullWidth(QPainter& painter, int left, int top, const QRect& clip,
                      TColor docColor) const override;
  void Format(int availWidth, bool force);
  void UpdateSizeForDocWidth(int docWidth);
  void PaintTo(QPainter& painter, int x, int y, const QRect& clip, TColor docColor) const;
  // One border from its rectangle (right and bottom exclusive). OnDrawBorder
  // may take it over; hidden sides of a cell (visible given, row and col
  // its place) get dotted grid lines with showGrid unless a neighbour draws
  // a border on that line.
  void DrawBorder(QPainter& painter, int left, int top, int right, int bottom, int width, TColor lightColor,
                  TColor color, TColor backgroundColor, int style, bool showGrid, bool printing, const QRect& clip,
                  const TRVBooleanRect* visible, int row, int col) const;
  // Behind the editor of a transparent cell (rect in the editor's
  // coordinates): the table's picture as it lies in the table, else the
  // table's colour or its paragraph's background.
  void DrawEditorBackground(QPainter& painter, const TRVTableCellData& cell, const QRect& rect) const;
  // The colour behind a printed cell: its own, else the table paragraph's
  // background, else (with useDocColor) the document's.
  TColor GetPrintCellColor(const TRVTableCellData& cell, bool useDocColor, TColor docColor) const;
  // Every column has a cell of its own with a pixel width and no percent
  // anywhere: worked out once until the grid or a cell's size changes.
  bool PixelOnlyColumns() const { return const_cast<TRVTableItemInfo*>(this)->pixelOnly(); }
  // Printing a cell's document asks for what lies behind it: kind 0
  // nothing, 1 the table's colour or picture (placed by fullRect, the whole
  // table), other kinds also the background of the cell being printed
  // (SetPrintingCell: the cell and its rectangle in the table).
  void DrawBackgroundForPrinting(QPainter& painter, const QRect& rect, const QRect& fullRect, int colorMode,
                                 int kind) const;
  void SetPrintingCell(const TRVTableCellData* cell, const QRect& rect) const;
  // (table, painter, left, top, right, bottom, width, light colour, colour,
  // background colour, style, printing, visible sides or null, row, col,
  // doDefault): draws a border instead of the table.
  std::function<void(TRVTableItemInfo*, QPainter&, int, int, int, int, int, TColor, TColor, TColor, int, bool,
                     const TRVBooleanRect*, int, int, bool&)>
      OnDrawBorder;
  bool GetCellAt(int x, int y, int& row, int& col) const;
  // Where the cell stands in this table's grid; false when it is not in it.
  // Found through the cell's row: it costs a row, not the table.
  bool GetCellPosition(const TRVTableCellData& cell, int& row, int& col) const;
  TCustomRVFormattedData* GetSubRVDataAt(int x, int y) const override;
  // Lays out one cell again after its content changed; the rows are placed
  // again. False when the column widths may change: the table is then marked
  // for a layout pass that measures and lays out only what changed.
  bool ReformatCell(int row, int col);

  // ---- the mouse and the selection of cells --------------------------------------------
  bool HasSubDocuments() const override { return true; }
  bool MouseMove(int shift, int x, int y, int itemNo, TCustomRVData* rvData) override;
  bool MouseDown(int button, int shift, int x, int y, int itemNo, TCustomRVData* rvData) override;
  bool MouseUp(int button, int shift, int x, int y, int itemNo, TCustomRVData* rvData) override;
  bool PartiallySelected() const override { return State & rvtsSelExists; }
  void DeselectPartial() override { Deselect(); }
  bool CanDeletePartiallySelected() const override;
  void DeletePartiallySelected() override;
  void CleanUpChosen() override;
  void PaintOverlay(QPainter& painter, TCustomRVData* rvData) const override;
  // Selects the rectangle from the start cell to the cell at the offsets.
  void Select(int startRow, int startCol, int rowOffs, int colOffs);
  void SelectCols(int col, int count);
  void SelectRows(int row, int count);
  bool GetSelectionBounds(bool useEditedCell, int& topRow, int& leftCol, int& colCount, int& rowCount);
  // The selection as Select took it: its start cell and the offsets to the
  // opposite corner; false without one.
  bool GetSelectionAnchor(int& startRow, int& startCol, int& rowOffs, int& colOffs) const;
  bool IsCellSelected(int row, int col) const;
  // The places of the selected cells, each merged cell once at its main
  // place, in grid order: found from the selected rectangle, not by a walk
  // over the whole table.
  std::vector<std::pair<int, int>> SelectedCells() const;
  void UpdateCellSelection();
  void Deselect();
  bool StartSelecting(int row, int col);
  // The selected cells as a table of their own: the selected rectangle,
  // grown until no merged cell crosses its edge. Null without a selection.
  std::unique_ptr<TRVTableItemInfo> CopySelectedCells() const;
  bool SavePartialRVF(QByteArray& stream, const TCustomRVData* rvData, const QByteArray& paraNo,
                      const QByteArray& name) const override;
  QByteArray PartialAsText(int lineWidth, TCustomRVData* rvData, bool textOnly, bool unicode) const override;
  bool IsInDocSelection() const;
  // Border hits: the border's index (0 the left or top edge), the start of
  // the column (row) before it and the border line; -1 when none.
  int GetColBorderAt(int x, int& start, int& line) const;
  int GetRowBorderAt(int y, int& start, int& line) const;
  int GetColumnAt(int x) const;
  int GetRowAt(int y) const;
  // A dragged border applied: the new extent from the column's (row's) start.
  void ResizeColumn(int col, int extent, bool single);
  void ResizeRow(int row, int extent);
  bool IsPercentColumn(int col) const;
  // The cell that holds the caret or the selection in the document.
  int ChosenRow = -1, ChosenCol = -1;
  void UnchooseCell();
  // Where the table was last painted; cells take their offsets from it.
  int PaintedX() const { return paintedX_; }
  int PaintedY() const { return paintedY_; }
  void SetPaintedPosition(int x, int y) const {
    paintedX_ = x;
    paintedY_ = y;
  }
  bool IsMouseSelecting() const { return mouseSelecting_; }
  // 0 above, 1 below, 2 left, 3 right of the selection.
  bool insertBesideSelection(int where, int count);
  // The document holding the table when it is laid out, and whether its
  // root is an editable document.
  TCustomRVFormattedData* HostFormatted() const;
  bool InEditor() const;

  // ---- the caret and the keyboard focus coming from outside ---------------------------
  // From 0 before the table, 1 after it, 2 above, 3 below (coord: the x in
  // the holding document): opens the nearest cell, caret at its start (0,
  // 2) or end (1, 3). False for an empty table, without rvtoEditing, or
  // outside the columns.
  bool EnterItem(int from, int coord) override;
  // The cell of a position: 0 the first, 1 the last, 2 (3) the bottom-right
  // (top-left) cell of the selection or the edited cell, else the chosen
  // cell; 4 (5) the next (previous) cell after (row, col) in reading order.
  // Null when there is none; row and col follow the answer.
  TRVTableCellData* GetSubRVData(int& row, int& col, int position) const;
  // The same with the place kept in a TRVTableStoreSubRVData.
  TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& store, int position) override;
  void GetSubRVDataFromStore(const TRVStoreSubRVData* store) override;
  // Makes (row, col) the cell that holds the caret: opened for editing in
  // an editor document, its own selection kept.
  void ChooseCell(int row, int col);
  // Places the cell editor; taller than 10000 pixels it scrolls itself.
  void SetEditorBounds(int left, int top, int width, int height);
  bool MoveFocus(bool forward) override;
  void ClearFocus() override;
  TCustomRVFormattedData* FocusedSubData(int& itemNo) const override;
  bool AdjustFocus(const QWidget* control, TCustomRVFormattedData*& topData, int& topItemNo) override;
  // The table stands at X, Y of the view: the cell editor and the cells'
  // controls go to their places.
  void MoveControlTo(int x, int y, bool adjustY) override;
  // A cell entered the grid or its items changed: one holding controls or
  // tables joins the cells that MoveControlTo places.
  void NoteWidgetCell(TRVTableCellData& cell);
  // False until the cells holding widgets are first asked for: till then
  // there is nothing to note.
  bool WidgetCellsKnown() const { return widgetCellsKnown_; }
  // The grid was built anew: the cells holding widgets are looked up again.
  void ForgetWidgetCells();
  // The cells that place widgets, in no particular order (a full walk the
  // first time, then kept in step).
  std::vector<TRVTableCellData*> WidgetCells();
  // The painted position from the table's place in the laid-out document;
  // false when it has none.
  bool UpdateAbsoluteCoords() const;
  void BuildJumps(int& count) override;
  void AddJumpAreas(std::vector<TRVJumpInfo>& list, int left, int top) override;
  // A cell entered the grid or was laid out: one with hyperlinks counted
  // joins the cells that BuildJumps and AddJumpAreas visit.
  void NoteLinkCell(TRVTableCellData& cell);
  bool LinkCellsKnown() const { return linkCellsKnown_; }
  // The grid was built anew: the cells holding hyperlinks are looked up again.
  void ForgetLinkCells();
  // The cells holding hyperlinks (with the open cell) in grid order: a full
  // walk the first time, then kept in step.
  const std::vector<TRVTableCellData*>& LinkCells();
  // The number of hyperlinks of the cells before this one in grid order,
  // for a cell the last numbering had no need to visit.
  int JumpBaseOf(const TRVTableCellData& cell);
  // The table is being destroyed out of the document holding it.
  bool GoingFromItsDocument() const { return goingFromHost_; }
  bool GetPartialSelectionRect(int& left, int& top, int& right, int& bottom) const override;
  int FocusedRow = -1, FocusedCol = -1;

  // ---- editing cells in place ---------------------------------------------------------
  TRVTableInplaceEdit* CellEditor() const { return editor_; }
  // Opens the cell for editing (with rvtoEditing in Options).
  void EditCell(int row, int col);
  // Without unconditional only with rvtoEditing and when OnCellEditing
  // allows it; a nested table's enclosing cells are opened first.
  void EditCellEx(int row, int col, bool unconditional);
  // Opens an editor over the cell, its items moved into it; false when the
  // table is not in an editor control or OnCellEditing refuses.
  bool StartEditing(int row, int col, bool caretAtEnd, bool skipEvent);
  // Moves the items back into the cell and the cell's undo history into
  // the document's lists, and frees the editor.
  void CloseEditor(bool keepText);
  // After each change in the cell editor.
  void EditorChanged(bool clearRedo);
  // The editor went before the table let it go.
  void EditorGone(TRVTableInplaceEdit* editor);
  // 0 left, 1 up, 2 right, 3 down (the caret leaving the cell), 4 the
  // document's start, 5 its end, 6 Tab, 7 Shift+Tab.
  void MoveEditing(int direction);
  // Page Down (Page Up) in a cell that shows all its text: editing goes to
  // the cell of the same column a page further in the view that scrolls
  // the document, or past the last (first) row as Down (Up) goes.
  void PageEditing(bool down);
  void TransferUndoToParent(bool final);
  // A border drag closes the cell editor for its duration (its selection,
  // row and column kept) and opens it again afterwards. Suspending raises
  // ERVTableInplaceError while the editor is selecting with the mouse.
  void SuspendEditing();
  void ResumeEditing();
  // The document a cell's layout reads: its editor's while it is edited.
  const TCustomRVFormattedData& LayoutData(const TRVTableCellData& cell) const;
  std::function<void(TRVTableItemInfo*, int row, int col, bool& allow)> OnCellEditing;
  std::function<void(TRVTableItemInfo*, int row, int col, bool clearing)> OnCellEndEdit;

  // Published properties.
  quint16 Options = rvtoEditing | rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect;
  quint8 PrintOptions = rvtoHalftoneBorders | rvtoRowsSplit;
  qint32 BestWidth = 0;
  TColor Color = clWindow;
  int BackgroundStyle = rvbsColor;
  qint32 HeadingRowCount = 0;
  QString TextRowSeparator = QStringLiteral("\r\n");
  QString TextColSeparator = QStringLiteral("\r\n");
  qint32 BorderWidth = 0;
  TColor BorderColor = clWindowText;
  TColor BorderLightColor = clBtnHighlight;
  int BorderStyle = rvtbRaised;
  qint32 BorderVSpacing = 2, BorderHSpacing = 2;
  qint32 CellBorderWidth = 0;
  TColor CellBorderColor = clWindowText;
  TColor CellBorderLightColor = clBtnHighlight;
  qint32 CellPadding = 1;
  int CellBorderStyle = rvtbLowered;
  qint32 VRuleWidth = 0;
  TColor VRuleColor = clWindowText;
  qint32 HRuleWidth = 0;
  TColor HRuleColor = clWindowText;
  qint32 CellVSpacing = 2, CellHSpacing = 2;
  bool VOutermostRule = false, HOutermostRule = false;
  QByteArray BackgroundImageFileName;
  void SetBackgroundImage(const TRVGraphic* image);
  const TRVGraphic* BackgroundImage() const { return backgroundImage_.get(); }

  quint16 State = rvtsJustCreated;
 private:
  friend class TRVTableCellData;
  // The cells of the grid holding controls or tables, with perhaps some that
  // no longer do or have left the grid (dropped when next used); unknown
  // until first asked for. Declared before the grid, which the cells go with.
  std::unordered_set<TRVTableCellData*> widgetCells_;
  bool widgetCellsKnown_ = false;
  // The same for cells holding hyperlinks (counted by their last layout or
  // numbering), with the cells in grid order and their places as last
  // sorted: while every one still stands there and none joined, the order
  // holds.
  std::unordered_set<TRVTableCellData*> linkCells_;
  bool linkCellsKnown_ = false;
  struct LinkPlace {
    TRVTableCellData* cell;
    int row, col;
  };
  std::vector<LinkPlace> linkPlaces_;
  std::vector<TRVTableCellData*> linkOrder_;
  bool linkOrderValid_ = false;
  void dropLinkCell(TRVTableCellData& cell);
  // The cells flagged selected and the selection's start cell: with the
  // chosen cell, the only ones outside the selected rectangle that a change
  // of the selection has to look at. A cell leaves when it is freed.
  std::unordered_set<TRVTableCellData*> selCells_;
  void noteSelCell(TRVTableCellData& cell);
  void dropSelCell(TRVTableCellData& cell);

 public:
  TRVTableRows Rows;
  TRVTableItemFormattingInfo Formatting;

 private:
  TRVTableCellData* cellAt(int row, int col) const;
  std::vector<std::pair<int, int>> cellsFor(bool selectedOnly) const;
  void reopenAfterDelete(int row, int col);
  int firstRowCovering(int r) const;
  // The first column of the cells that cover column c (c itself when none
  // reaches into it from the left).
  int firstColCovering(int c) const;
  // The end of the rows (columns) that the cells starting in the rectangle
  // cover, at least the rectangle's own.
  int rangeRowEnd(int topRow, int leftCol, int colCount, int rowCount) const;
  int rangeColEnd(int topRow, int leftCol, int colCount, int rowCount) const;
  bool applyToCells(const TRVSubDocStyle& command, const std::vector<std::pair<int, int>>& cells,
                    const std::function<int(int, int)>& convert, bool ownStep);
  // Sets the values that change (of the table, or of the cell at row, col when row >= 0),
  // as one undo step in an editable document.
  bool applyChangedValues(const std::vector<std::pair<QByteArray, qint32>>& changed, int row, int col);
  void checkRange(int topRow, int leftCol, int colCount, int rowCount) const;
  int deleteEmptyLines(bool cols);
  // Empties the cells as one undo step (also when they are empty already
  // with evenEmpty); a selection of cells comes back when it is undone.
  bool clearCells(const std::vector<std::pair<int, int>>& cells, bool evenEmpty);
  // In an editable document: an undo record of the cells selected now.
  void recordCellSelection(TRVEditRVData& e);
  // The stored properties back to a new table's, before a body is read.
  void resetProperties();
  // Every cell placed at the columns' widths and laid out as its width asks,
  // and the rows' base heights measured on the way. With the row heights of
  // the last pass (one per row) each cell is also placed by them while it
  // is at hand: the rows that keep their heights need no second visit.
  void placeColumns(const std::vector<int>* lastHeights);
  void distributeSpannedHeights();
  // What the last layout pass measured, by rows, so that a pass after a
  // change of some rows looks at those rows only: for every position the
  // minimum and best width of a cell spanning one column there (-1, 0 where
  // none), the cells spanning several columns or rows (grid order), and
  // each row's height before spanning cells share theirs.
  struct RowCaches {
    bool valid = false;
    int target = 0;  // the width the pass started from
    std::vector<int> mins, bests;
    std::vector<std::pair<int, int>> colSpanners, rowSpanners;
    std::vector<int> baseHeights;
    // Kept in step with mins and bests.
    std::vector<TRVTableColumnTotals> columns;
    // By position, as the cell there was last laid out: the widths at which
    // its lines stand (an empty range for cells that must be laid out
    // again, spanning cells and positions without a cell), and its content
    // height (-1 where it does not give its row's height).
    struct Place {
      int fitLo = 1, fitHi = 0, height = -1;
      // The cell came into the grid with what it was last noted with: a
      // pass that leaves it still sets it to its row's height.
      bool fresh = false;
    };
    std::vector<Place> places;
    bool HasPlaces(size_t count) const { return places.size() == count; }
  } rowCaches_;
  // The cell at (r, c) was laid out at its width: what the row caches keep
  // of it.
  void noteCellLayout(int r, int c, TRVTableCellData& cell);
  // The cell's place across the table from its column, and its lines at
  // its width, when a pass that changed the columns left it.
  void placeLeftCell(const TRVTableCellData& cell) const;
  void cellPlaceFor(int col, int span, int& left, int& width) const;
  // Changes with every placing of the columns that leaves cells behind.
  quint64 placeEpoch_ = 1;
  // Column totals of the row caches counted again (all columns, or one).
  void countColumns();
  void countColumn(int c);
  // Rows changed since the last pass: [first, oldEnd) of the rows it laid
  // out are now [first, newEnd); first -1 when none.
  struct RowWindow {
    int first = -1, oldEnd = 0, newEnd = 0;
  } rowWindow_;
  // Adds rows [first, oldEnd) becoming [first, newEnd) to those changed
  // since the last pass.
  void noteChangedRows(int first, int oldEnd, int newEnd);
  void dropRowCaches() {
    rowCaches_.valid = false;
    rowWindow_.first = -1;
    pixelOnlyMemo_ = -1;
  }
  // Whether every column has a cell of its own with a pixel width (and no
  // percent anywhere) as last worked out; -1 when unknown.
  int pixelOnlyMemo_ = -1;
  bool pixelOnly();
  void fillRowCaches(int first, int end, std::vector<int>& mins, std::vector<int>& bests,
                     std::vector<std::pair<int, int>>& colSpanners, std::vector<std::pair<int, int>>& rowSpanners);
  // The column widths from the row caches (before the room is shared out).
  void columnNeeds(int S, std::vector<int>& w, std::vector<int>& pixels, std::vector<int>& percents,
                   std::vector<char>& anyPercent) const;
  // Heights shared by spanning cells and rows placed from the base heights,
  // every cell placed again; with the heights its cells were placed by,
  // only the cells of rows whose heights differ from them.
  void placeAllRows(const std::vector<int>* placedHeights = nullptr);
  // The same after a change of the rows [first, end), which were end - delta
  // rows before: only those rows and the rows sharing a spanning cell with
  // them are measured and their cells placed; the rows below move.
  void placeRowsWindow(int first, int end, int delta);
  // A spanning cell's need shared out over the heights of its rows.
  void spreadSpannedHeight(const TRVTableCellData& cell, int* heights) const;
  // The part of the table's height that is not the rows' content.
  int rowsFrameHeight(int rows) const;
  void placeCellVertically(TRVTableCellData& cell, int row);
  void placeCellHorizontally(TRVTableCellData& cell, int row, int col);
  int rowBaseHeight(int row) const;
  // The rows the running change reaches (BeginTableChange).
  int changeRows_ = 0, changeCols_ = 0, changeFirst_ = 0, changeEnd_ = 0, changeColFirst_ = 0, changeColEnd_ = 0;
  int cellMinWidth(const TRVTableCellData& cell) const;
  // Every cell's MinWidthCache holds its measure (set by a layout pass, kept
  // through changes of single cells, dropped by Changed()).
  bool minWidthsKnown_ = false;
  int reusedMinWidth(const TRVTableCellData& cell) const;
  // The same for the table's minimum width, also between layout passes.
  int knownMinWidth(const TRVTableCellData& cell) const;
  // The table's minimum width as last worked out, with what it was worked
  // out from; -1 when unknown.
  struct MinWidthKey {
    qint32 best, pad, cellBorder, hSpacing, border, borderHSpacing;
    quint16 options;
    int rows, cols;
    bool operator==(const MinWidthKey&) const = default;
  };
  MinWidthKey minWidthKey() const;
  mutable int minWidthMemo_ = -1;
  mutable MinWidthKey minWidthMemoKey_{};
  // Hyperlink numbering of the cells: the number the table's first cell
  // started at and how many the cells hold, while no cell's count changed.
  bool goingFromHost_ = false;
  bool jumpsKnown_ = false;
  int jumpsStart_ = 0, jumpsTotal_ = 0;
  // Counts the numberings of the cells: a cell's JumpBase holds while its
  // jumpEpoch_ is the latest.
  quint32 jumpsEpoch_ = 1;
  // A cell laid out again may have gained or lost hyperlinks.
  // widthOnly: only the cell's width changed since its last layout.
  void formatCell(TRVTableCellData& cell, bool widthOnly = false);
  // The cell whose items are in the open editor, or none.
  const TRVTableCellData* editedCell() const;
  // A cell given its height and its content's place in it.
  void placeAtHeight(TRVTableCellData& cell, int height, int docHeight) const;
  // What every cell asks its way up to the table's document for in a
  // width-only pass, asked once per pass of the table.
  TCustomRVFormattedData::WidthPassContext cellContext_{};
  bool cellContextKnown_ = false;
  void fitEditorWidth(const TRVTableCellData& cell);
  int cellContentHeight(const TRVTableCellData& cell) const;
  std::unique_ptr<TRVGraphic> backgroundImage_;
  mutable const TRVTableCellData* printingCell_ = nullptr;
  mutable QRect printingCellRect_;
  TColor paraBackColor() const;
  bool editorShowsWholeDocument() const;
  void paintRules(QPainter& p, int x, int y, const QRect& clip, int firstRow) const;
  void paintCell(QPainter& p, const TRVTableCellData& cell, int row, int col, int x, int y, const QRect& clip,
                 TColor selColor, bool wholeSelected, bool grid) const;
  mutable int hitRow_ = -1, hitCol_ = -1;
  mutable int paintedX_ = 0, paintedY_ = 0;
  // The selection of cells: its start and the offsets of the opposite corner.
  int selStartRow_ = -1, selStartCol_ = -1, selRowOffs_ = 0, selColOffs_ = 0;
  bool mouseSelecting_ = false;
  // A border being dragged.
  struct BorderDrag {
    int border = -1, press = 0, offset = 0, lower = 0, upper = -1, current = 0;
  } drag_;
  bool cellContentHit(const TRVTableCellData& cell, int x, int y) const;
  // A point of the table in the cell editor's client area.
  void editorPoint(const TRVTableCellData& cell, int x, int y, int& ex, int& ey) const;
  // The press that opened the cell editor came through the table: the
  // table passes the drag's moves and the release on to the editor.
  bool editorGetsMouse_ = false;
  TRVTableInplaceEdit* editor_ = nullptr;
  bool closingEditor_ = false, editorChanging_ = false;
  struct SavedEditing {
    bool valid = false;
    int row = -1, col = -1, startNo = 0, startOffs = 0, endNo = 0, endOffs = 0;
  } savedEditing_;
  void placeEditor();
  // Ctrl+Home and Ctrl+End in a cell, at any depth.
  void moveToDocumentEdge(bool toEnd);
  bool inGrid(const TRVTableCellData& cell) const;
  void endDrag(TCustomRVFormattedData* doc);
};

// A table's or a cell's colour and picture in rect, the picture placed by
// its style (rvbsColor shows none); only the part inside clip is touched.
void RVDrawItemBackground(QPainter& painter, const TRVGraphic* picture, int style, const QRect& rect,
                          const QRect& clip, TColor color);

// The table class for item type -60.
TCustomRVItemInfo* CreateTableItem(TCustomRVData* rvData);

}  // namespace tavolin
