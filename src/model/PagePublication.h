#pragma once
// The marks a publication leaves on pages and the site, as older versions
// of the program read them: the file name a page was last published under
// ("pubfile" on `page`), the link styles its HTML carried ("pubcss"), the
// pages removed since ("removedpages"). They describe no place: what each
// folder or server received, and so what "changed files only" sends and
// which old files are named, is kept by the publication record of the
// publishing layer.

#include <QList>
#include <QString>

namespace tavolin {

class TXMLWebPage;
class TXMLWebSite;

// A name the program writes a published file under, judged by the one rule
// for every name the program writes (IsPlainFileName). Names read from a site file are judged by it before
// any message, log, file or command uses them.
bool IsPublishedFileName(const QString& name);
// The same for a path below a place ("images/a.gif"): each part judged.
bool IsPublishedFilePath(const QString& path);
// What opening a site file made plain (a page name or extension that was no
// plain file name), in words with the names escaped: kept by the opening,
// handed over once (to the first publication or export) and then gone.
void SetOpeningNotes(const TXMLWebSite* site, const QStringList& notes);
QStringList TakeOpeningNotes(const TXMLWebSite* site);

// A name for a message, whatever it holds: quoted, its control characters
// and quotes written as escapes ("\r", "\x01"), a long one cut short with
// its length said. Never more than one line.
QString ShownFileName(const QString& name);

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
