#pragma once
// The file name a page was last published under ("pubfile" on `page`), so
// that a page renamed since (in the page tree, the publishing dialog, or by
// its extension) goes out again under its new name, and the file it leaves
// under the old one can be named.

#include <QList>
#include <QString>

namespace tavolin {

class TXMLWebPage;
class TXMLWebSite;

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

// The site's link styles as a page's HTML carried them when a publication
// last wrote it ("pubcss" on `page`: a digest of their style block, also of
// an empty one; left out when the page carries none, or was written before
// the program kept it). Pages whose HTML carries the style block change with
// every change of the link styles, wherever it is made.
QString LinkStylesDigest(const QString& cssText);
// Recorded for each page a publication wrote: carried or not.
void SetPublishedLinkStyles(TXMLWebPage* page, bool carried, const QString& cssText);
bool HasPublishedLinkStyles(const TXMLWebPage* page);
// The page's HTML as published carries other link styles than the site has.
bool LinkStylesChanged(const TXMLWebPage* page);

// A page removed from the site since its last publication as a whole: the
// pages that named it (a link, a frame) write other HTML now, and the file
// it was published under stays where it was. Kept in the site file
// ("removedpages" on `site`, left out when there is none).
struct RemovedPage {
  QString id;
  QString fileName;  // empty when the page was never published
};
QList<RemovedPage> RemovedPages(const TXMLWebSite* site);
// Called as the page leaves the site.
void NoteRemovedPage(TXMLWebSite* site, const TXMLWebPage* page);
// Once every page of the site went out after the removals.
void ForgetRemovedPages(TXMLWebSite* site);

}  // namespace tavolin
