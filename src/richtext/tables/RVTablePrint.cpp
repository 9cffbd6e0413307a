// Cutting a table into page parts at row boundaries, and drawing a part.

#include "richtext/tables/RVTablePrint.h"

#include <QPainter>

#include <algorithm>

#include "richtext/tables/RVTable.h"

namespace tavolin {

TRVDrawLineInfo* TRVTableItemInfo::CreatePrintingDrawItem(TCustomRVData*,
                                                          const TRVDeviceResolutions& sad) const {
  return new TRVTablePrintInfo(this, sad);
}

TRVTablePrintInfo::TRVTablePrintInfo(const TRVTableItemInfo* table, const TRVDeviceResolutions& sad)
    : table_(table), sad_(sad) {
  HeadingsRepeatable = table->HeadingRowsRepeatable();
}

int TRVTablePrintInfo::RepeatedRows() const {
  return HeadingsRepeatable ? std::min<int>(table_->HeadingRowCount, table_->RowCount()) : 0;
}

int TRVTablePrintInfo::end(int row) const {
  const TRVTableItemFormattingInfo& f = table_->Formatting;
  return f.RowTops[size_t(row)] + f.ContentHeights[size_t(row)];
}

// The top border with the repeated heading rows, and the bottom border.
int TRVTablePrintInfo::fixedPart() const {
  const int m = table_->RowCount();
  return table_->Formatting.RowTops[size_t(RepeatedRows())] + (table_->Formatting.Height - end(m - 1));
}

bool TRVTablePrintInfo::InitSplit() {
  PartsList.clear();
  const int m = table_->RowCount();
  // A table laid out for another grid than it has now cannot be cut.
  if (!(table_->PrintOptions & rvtoRowsSplit) || m == 0 ||
      int(table_->Formatting.RowTops.size()) != m || int(table_->Formatting.ContentHeights.size()) != m)
    return false;
  if (HeadingsRepeatable && table_->HeadingRowCount >= m) return false;
  auto part = std::make_unique<TRVTablePrintPart>();
  part->FirstRow = RepeatedRows();
  part->RowCount = m - part->FirstRow;
  part->Height = dev(table_->Formatting.Height);
  PartsList.push_back(std::move(part));
  return true;
}

bool TRVTablePrintInfo::CanSplitFirst(int y) {
  const int m = table_->RowCount();
  if (m == 0 || int(table_->Formatting.RowTops.size()) != m) return false;
  if (HeadingsRepeatable && table_->HeadingRowCount >= m) return false;
  const int g = table_->GetRowGroupEnd(RepeatedRows());
  const int bottom = table_->Formatting.Height - end(m - 1);
  return end(g) < DeviceToScreenY(y, sad_) - bottom;
}

bool TRVTablePrintInfo::SplitAt(int y) {
  if (PartsList.empty()) throw ERichTextError("Internal printing error");
  auto* part = static_cast<TRVTablePrintPart*>(PartsList.back().get());
  const int m = table_->RowCount();
  if (part->RowCount <= 1 || y >= part->Height) return false;
  if (HeadingsRepeatable && table_->HeadingRowCount >= m) return false;
  const int s = part->FirstRow;
  const int last = s + part->RowCount - 1;
  const int d = fixedPart();
  const int ys = DeviceToScreenY(y, sad_);
  int r = s + 1;
  while (r <= last && end(r) < ys + table_->Formatting.RowTops[size_t(s)] - d) ++r;
  // Every row fits: the part is not cut (the paginator asked with a height
  // its rounding put just below the part's own).
  if (r > last) return false;
  int f = table_->GetRowGroupStart(r);
  if (f <= s + 1) f = table_->GetRowGroupEnd(s) + 1;
  const int g = f - s;
  if (part->RowCount == g) return false;
  // The block of rows the part starts with reaches past the part's end.
  if (part->RowCount < g) throw ERichTextError("Internal printing error");
  part->RowCount = g;
  part->Height = dev(d + end(f - 1) - table_->Formatting.RowTops[size_t(s)]);
  auto next = std::make_unique<TRVTablePrintPart>();
  next->FirstRow = f;
  next->RowCount = last - f + 1;
  next->Height = dev(d + end(last) - table_->Formatting.RowTops[size_t(f)]);
  PartsList.push_back(std::move(next));
  return true;
}

void TRVTablePrintInfo::DrawPart(QPainter& painter, int partNo, int x, int y, TColor docColor) const {
  if (partNo < 0 || partNo >= int(PartsList.size())) return;
  const TRVTablePrintPart* part = Part(partNo);
  const TRVTableItemFormattingInfo& f = table_->Formatting;
  const int m = table_->RowCount();
  if (int(f.RowTops.size()) != m || part->FirstRow + part->RowCount > m) return;
  const int w = f.Width;
  const int top = f.RowTops[size_t(RepeatedRows())];
  const int s = part->FirstRow, last = s + part->RowCount - 1;
  const QRect all(0, 0, w, f.Height);
  painter.save();
  painter.translate(x, y);
  painter.scale(double(sad_.ppixDevice) / std::max(1, sad_.ppixScreen),
                double(sad_.ppiyDevice) / std::max(1, sad_.ppiyScreen));
  // The top border with the heading rows, as the table starts.
  painter.save();
  painter.setClipRect(QRect(0, 0, w, top));
  table_->PaintTo(painter, 0, 0, all, docColor);
  painter.restore();
  // The part's rows right below them, to their cells' bottom borders.
  const int shift = top - f.RowTops[size_t(s)];
  auto cellsEnd = [&](int r) { return end(r) + 2 * table_->CellPadding + table_->CellBorderWidth; };
  const int rowsHeight = std::min(cellsEnd(last), f.Height) - f.RowTops[size_t(s)];
  painter.save();
  painter.setClipRect(QRect(0, top, w, rowsHeight));
  table_->PaintTo(painter, 0, shift, all, docColor);
  painter.restore();
  // The table's own bottom border closes the part.
  const int tail = f.Height - std::min(cellsEnd(m - 1), f.Height);
  painter.save();
  painter.setClipRect(QRect(0, top + rowsHeight, w, tail));
  table_->PaintTo(painter, 0, top + rowsHeight - (f.Height - tail), all, docColor);
  painter.restore();
  painter.restore();
}

}  // namespace tavolin
