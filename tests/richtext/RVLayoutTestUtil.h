#pragma once
// A document's layout as text, for comparing the layout that partial passes
// leave with the one a full pass gives.

#include <QByteArray>

#include "richtext/document/CRVFData.h"
#include "richtext/layout/DLines.h"
#include "richtext/tables/RVTable.h"

namespace tavolin::test {

inline void AppendLinesOf(QByteArray& out, const TCustomRVFormattedData& doc) {
  auto num = [](int v) { return QByteArray::number(v); };
  for (int i = 0; i < doc.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* di = doc.DrawItems.GetItem(i);
    out += num(di->ItemNo) + ":" + num(di->Offs) + "+" + num(di->Length) + "@" + num(di->Left) + "," +
           num(di->Top) + " " + num(di->Width) + "x" + num(di->Height) + (di->FromNewLine ? "n" : "") + ";";
  }
  out += " h" + num(doc.DocumentHeight) + " w" + num(doc.DocumentWidth) + " links " + num(doc.GetFirstJumpNo()) +
         "+" + num(doc.NextJumpID) + "\n";
}

// Everything the layout decides: the document's lines, each table's
// columns, rows and minimum width, and every cell's place, size, content
// offset, lines and hyperlink numbers.
inline QByteArray LayoutOf(const TCustomRVFormattedData& doc) {
  auto num = [](int v) { return QByteArray::number(v); };
  QByteArray out;
  AppendLinesOf(out, doc);
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const auto* t = dynamic_cast<const TRVTableItemInfo*>(doc.GetItem(i));
    if (!t) continue;
    const TRVTableItemFormattingInfo& f = t->Formatting;
    out += "table " + num(f.Width) + "x" + num(f.Height) + " min " + num(t->GetMinWidth()) + " cols";
    for (size_t k = 0; k < f.ContentWidths.size(); ++k)
      out += " " + num(f.ColumnLefts[k]) + "+" + num(f.ContentWidths[k]);
    out += " rows";
    for (size_t k = 0; k < f.ContentHeights.size(); ++k)
      out += " " + num(f.RowTops[k]) + "+" + num(f.ContentHeights[k]);
    out += "\n";
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c)
        if (const TRVTableCellData* cell = t->GetCell(r, c)) {
          out += "(" + num(r) + "," + num(c) + ") " + num(cell->Left()) + "," + num(cell->Top()) + " " +
                 num(cell->Width()) + "x" + num(cell->Height) + " v" + num(cell->ContentVOffset) + " | ";
          AppendLinesOf(out, t->LayoutData(*cell));
        }
  }
  return out;
}

// The same after a full pass: every table measured and laid out anew.
inline QByteArray FullLayoutOf(TCustomRVFormattedData& doc) {
  for (int i = 0; i < doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i))) t->Changed();
  doc.Format();
  return LayoutOf(doc);
}

}  // namespace tavolin::test
