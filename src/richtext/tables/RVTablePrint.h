#pragma once
// A table printed: laid out again for the device (column widths and row
// heights from its cells' printable copies, whose text is measured with the
// device's fonts), cut by the printable document at row boundaries, never
// inside a block of rows that row spans join, and, when the table has
// heading rows that can repeat, every page starting with them.

#include <QRect>

#include <memory>
#include <vector>

#include "richtext/layout/DLines.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/io/RVFuncs.h"
#include "platform/PlatformColors.h"

class QPainter;

namespace tavolin {

class TRVTableItemInfo;
class TRVTableCellData;
class TRVBooleanRect;
struct TRVTableItemFormattingInfo;

// The printable copy of one cell's document.
class TCellPtblRVData : public TRectPtblRVData {
 public:
  TCellPtblRVData(TRVTableCellData& cell, TCustomRVFormattedData& source, TCustomPrintableRVData* parent,
                  const TRVTablePrintInfo* table)
      : TRectPtblRVData(source, parent), Cell(&cell), Table(table) {}
  // Behind a cell's picture: the paragraph's colour, else what its table
  // prints behind the cell (the cell's colour or picture, the table's, and
  // what lies behind the table in the document holding it).
  void PaintBackgroundToBitmap(const QPoint& pagePos, int paraNo, const TRVTablePrintInfo* itemBackground,
                               QImage& bitmap) override;
  TRVTableCellData* Cell;
  // The printed table the copy belongs to.
  const TRVTablePrintInfo* Table;
  // The content's offset below the content area's top (vertical alignment).
  int ContentVOffset = 0;
};

// Rows FirstRow .. FirstRow + RowCount - 1 printed on one page.
class TRVTablePrintPart : public TRVMultiDrawItemPart {
 public:
  int GetPartStart() const override { return FirstRow; }
  int FirstRow = 0;
  int RowCount = 0;
};

class TRVTablePrintInfo : public TRVMultiDrawItemInfo {
 public:
  TRVTablePrintInfo(const TRVTableItemInfo* table, const TRVDeviceResolutions& sad);
  ~TRVTablePrintInfo() override;
  bool InitSplit() override;
  bool CanSplitFirst(int y) override;
  bool SplitAt(int y) override;
  // Lays the table out for the device of Host (a printable document):
  // cell copies made and laid out, columns and rows placed.
  bool FormatForDevice(TCustomRVFormattedData& host, int availWidth) override;
  bool PrintPart(QPainter& painter, int x, int y, int partNo, const TCustomRVFormattedData& host) const override;
  const TRVTablePrintPart* Part(int index) const {
    return static_cast<const TRVTablePrintPart*>(PartsList[size_t(index)].get());
  }
  // Draws into Bitmap, whose corner stands at PagePos on the page, the
  // table's background where the part drawn last lies and the background
  // of the cell being printed.
  void DrawBackgroundBehind(QImage& bitmap, const QPoint& pagePos) const;
  // Draws a part (-1: the whole table) with its top left at (x, y) in
  // device pixels, in the colour mode of the document it was laid out in.
  void DrawPart(QPainter& painter, int partNo, int x, int y, TColor docColor) const;
  bool HeadingsRepeatable = false;
  // The heading rows repeated above every part.
  int RepeatedRows() const;

  // The layout for the device (device pixels).
  const TRVTableItemFormattingInfo& Formatting() const { return *formatting_; }
  // The printable copy of the cell at (row, col); null for covered
  // positions and for cells of one row and column without content.
  const TCellPtblRVData* CellCopy(int row, int col) const;
  // The rectangle of the cell at (row, col), padding included, relative to
  // the table's corner; empty for covered positions.
  QRect CellRect(int row, int col) const;
  const TRVDeviceResolutions& ScreenAndDevice() const { return sad_; }

 private:
  int end(int row) const;
  int fixedPart() const;
  bool laidOut() const;
  void placeColumns(const std::vector<int>& widths);
  void placeRows();
  void paint(QPainter& painter, int x, int y, int partNo, TColor docColor, TRVColorMode mode) const;
  void paintCell(QPainter& painter, int row, int col, int x, int y, const QRect& clip, TRVColorMode mode) const;
  // The cell's colour or picture over Back (device pixels, painter coordinates).
  void paintCellBackground(QPainter& painter, const TRVTableCellData& cell, const QRect& back,
                           TRVColorMode mode) const;
  void printBorder(QPainter& painter, int l, int t, int r, int b, int width, TColor light, TColor color,
                   TColor back, int style, const QRect& clip, const TRVBooleanRect* visible, int row, int col,
                   TRVColorMode mode) const;
  const TRVTableItemInfo* table_;
  TRVDeviceResolutions sad_;
  std::unique_ptr<TRVTableItemFormattingInfo> formatting_;
  std::vector<std::unique_ptr<TCellPtblRVData>> copies_;
  std::vector<QRect> cellRects_;
  TCustomPrintableRVData* host_ = nullptr;
  // Where the part drawn last and the cell being printed stand on the page
  // (device pixels), for pictures printed inside the cell.
  mutable QRect partOnPage_;
  mutable const TRVTableCellData* printingCell_ = nullptr;
  mutable QRect printingBack_;
};

}  // namespace tavolin
