#pragma once
// The site output shared by export, local publication and FTP publication:
// prepares the pictures pages need, writes each page file, fills the job's
// lists and, for a local export, copies the listed files beside the pages.

namespace tavolin {

class TSitePublishInfo;
class TXMLWebPage;
class TXMLWebSite;

// Makes the pictures the page's HTML refers to (render: drawn pictures too).
void PrepareForPublish(TXMLWebPage* page, bool render);

// Writes the pages and fills the job's lists; with localExport also copies
// every listed file into the output folder. Every file that could not be
// written or copied is marked failed in the job and named in its errors.
// True when everything was written.
bool PublishSite(TXMLWebSite* site, TSitePublishInfo* job, bool localExport);

// Records what the job sent: the site's shared-file flags, and per page the
// publication marks. Only what was really written is marked: a page whose
// file failed stays unpublished, an object whose file failed keeps needing
// publication.
void MarkSitePublished(TXMLWebSite* site, TSitePublishInfo* job);

}  // namespace tavolin
