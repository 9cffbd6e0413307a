#pragma once
// What a text box holds of the letters typed into it, as a reader gets it:
// from the open document, from the stored document, and from its HTML.

#include <gtest/gtest.h>

#include <QString>
#include <QTextDocumentFragment>

#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVUni.h"
#include "richtext/tables/RVTable.h"

namespace tavolin::test {

// Items in order, the cells of a table each between "[" and "]"; a new
// paragraph starts a line when paragraphBreaks is set.
inline QString documentText(const TCustomRVData& d, bool paragraphBreaks = true) {
  QString out;
  for (int i = 0; i < d.ItemCount(); ++i) {
    const TCustomRVItemInfo* it = d.GetItem(i);
    if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(it)) {
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (const TRVTableCellData* cell = t->GetCell(r, c))
            out += "[" + documentText(t->LayoutData(*cell), paragraphBreaks) + "]";
      continue;
    }
    if (it->StyleNo < 0) continue;
    if (paragraphBreaks && i > 0 && it->IsParaStart()) out += "\n";
    const QByteArray raw = d.GetItemTextRaw(i);
    out += it->IsUnicode() ? RawToWideString(raw)
                           : RawToWideString(AnsiToUnicode(d.GetStyleCodePage(d.GetActualStyle(it)), raw));
  }
  return out;
}

// The object's stored document read back into a text box's sheet.
inline QString storedDocumentText(const TXMLWebComponent* c, bool paragraphBreaks = true) {
  TRVStyle sheet;
  SetupTextBoxStyle(sheet, clWindowText, QStringLiteral("DejaVu Sans"));
  TCustomRVData doc;
  doc.SetRVStyle(&sheet);
  EXPECT_EQ(LoadStoredDocument(doc, c), TStoredLoad::Loaded);
  return documentText(doc, paragraphBreaks);
}

// The words of HTML as a reader gets them, blanks made plain.
inline QString htmlWords(const QString& html) {
  return QTextDocumentFragment::fromHtml(html).toPlainText().replace(QChar(0xA0), QLatin1Char(' ')).simplified();
}

}  // namespace tavolin::test
