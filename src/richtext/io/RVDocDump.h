#pragma once
// A readable listing of a document: its styles, paragraphs and items. Used
// by the command-line tool and to compare documents in tests.

#include <QString>

namespace tavolin {

class TCustomRVData;

// Styles (text, paragraph, list) of the document's style sheet.
QString DumpStyles(const TCustomRVData& doc);
// Paragraphs and their items with every field the document keeps.
QString DumpItems(const TCustomRVData& doc);

}  // namespace tavolin
