#pragma once
// Collection of published files: which local files a publication sends for
// one object (or the page background), under which names, into which list,
// and the export names written into the object for its HTML.

#include <QString>

namespace tavolin {

class TSitePublishInfo;
class TXMLWebComponent;
class TXMLWebPage;

// component null: the page background picture and sound. Nothing without a job.
// Two different files never share a name in a list: a clash gets a numbered
// name, and that name is written wherever the object refers to the file.
// Files of lists (slide shows, galleries, script picture lists) get their
// names in "exportfiles" (comma list, one per entry of "files").
void CollectPublishFiles(TXMLWebPage* page, TSitePublishInfo* job, TXMLWebComponent* component);

// Before anything is collected: every page's file name, the folders of the
// picture and file lists and the site map's name are taken, so that no other
// file of the output is written under one of them (whatever the letter
// case). A page whose file would take an earlier page's name is refused
// (TSitePublishInfo::PageRefusal); a page named like the site map keeps its
// name and the site map takes a numbered one, told once.
class TXMLWebSite;
void ClaimOutputNames(TXMLWebSite* site, TSitePublishInfo* job);

// A file every page shares ("default.css", the scripts) in the root list:
// the name it is published under, numbered when a page or another file has
// the name, told once (what: "The pages' style sheet").
QString CollectSharedFile(TSitePublishInfo* job, const QString& local, const QString& name, const QString& what);

// After the pages: the files of "Publish File" objects take their names,
// numbered where a file the pages need has one, each renamed file told once.
void CollectUserFiles(TSitePublishInfo* job);

// Writes an export name straight into the element that holds the object's
// attributes: export names are relative paths ("images/a.gif") or addresses.
void SetExportAttr(TXMLWebComponent* component, const QString& name, const QString& value);

}  // namespace tavolin
