#pragma once
// The file name a page was last published under ("pubfile" on `page`), so
// that a page renamed since (in the page tree, the publishing dialog, or by
// its extension) goes out again under its new name, and the file it leaves
// under the old one can be named.

#include <QString>

namespace tavolin {

class TXMLWebPage;

// Empty for a page never published since the program began to remember it.
QString PublishedFileName(const TXMLWebPage* page);
// Recorded by every publication of the page.
void SetPublishedFileName(TXMLWebPage* page, const QString& fileName);
// A copy of a page was never published under any name.
void ForgetPublishedFileName(TXMLWebPage* page);
// The page was published under another file name than it has now.
bool FileNameChanged(const TXMLWebPage* page);
// After a change of name or extension (before: the file name until then): a
// page that site files of older programs mark as published, without the
// name, keeps the name it had.
void PageFileNameSet(TXMLWebPage* page, const QString& before);

}  // namespace tavolin
