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

// Writes an export name straight into the element that holds the object's
// attributes: export names are relative paths ("images/a.gif") or addresses.
void SetExportAttr(TXMLWebComponent* component, const QString& name, const QString& value);

}  // namespace tavolin
