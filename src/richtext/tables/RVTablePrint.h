#pragma once
// A table printed over several pages: the printable document cuts it at row
// boundaries, never inside a block of rows that row spans join, and, when
// the table has heading rows that can repeat, starts every page with them.

#include "richtext/layout/DLines.h"
#include "richtext/io/RVFuncs.h"
#include "platform/PlatformColors.h"

class QPainter;

namespace tavolin {

class TRVTableItemInfo;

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
  bool InitSplit() override;
  bool CanSplitFirst(int y) override;
  bool SplitAt(int y) override;
  const TRVTablePrintPart* Part(int index) const {
    return static_cast<const TRVTablePrintPart*>(PartsList[size_t(index)].get());
  }
  // Draws a part with its top left at (x, y) in device pixels.
  void DrawPart(QPainter& painter, int partNo, int x, int y, TColor docColor) const;
  bool HeadingsRepeatable = false;
  // The heading rows repeated above every part.
  int RepeatedRows() const;

 private:
  int end(int row) const;
  int fixedPart() const;
  int dev(int v) const { return ScreenToDeviceY(v, sad_); }
  const TRVTableItemInfo* table_;
  TRVDeviceResolutions sad_;
};

}  // namespace tavolin
