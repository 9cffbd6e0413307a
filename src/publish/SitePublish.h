#pragma once
// The site output shared by export, local publication and FTP publication:
// prepares the pictures pages need, writes each page file, fills the job's
// lists and, for a local export, copies the listed files beside the pages.

#include <QList>
#include <QString>
#include <QStringList>

namespace tavolin {

struct RefusedSiteReference;

class TSitePublishInfo;
class TXMLWebComponent;
class TXMLWebPage;
class TXMLWebSite;

// Makes the pictures the page's HTML refers to (render: drawn pictures too).
// notes, when given, gets a line for each picture that could not be drawn
// (an SVG drawing past its budget), with why.
void PrepareForPublish(TXMLWebPage* page, bool render, QStringList* notes = nullptr);

// A turned or mirrored picture whose turned copy could not be made (its
// "previewfile" is missing or its own file) shows its file as it is:
// "previewfile" is pointed at that file, and the words that name it by its
// own file and why are returned. Empty, and nothing changed, for any other
// object. The export and the design view tell the same words.
QString ShowPictureUnturned(TXMLWebComponent* component);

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

// Whether the page's HTML carries the site's link styles (a text, a link
// with a style).
bool PageCarriesLinkStyles(TXMLWebPage* page);

// After the site's link styles changed from `before`: pages published by a
// program that did not record the link styles they carry take `before` as
// theirs, so that changed files only sends them.
void LinkStylesEdited(TXMLWebSite* site, const QString& before);

// The lines that name the files the job's pages were published under before
// they were renamed, left where they were (where: "on the server", "in"
// + folder); none when there are none.
QStringList OldPageFilesMessage(const TSitePublishInfo& job, const QString& where);

// The closing words of a publication, after what it wrote or sent: how many
// files went, how many the place already held as they were, how many
// failed; "Nothing to send" when the place held everything. where: "into"
// + folder, "to the server".
QString PublicationSummary(const TSitePublishInfo& job, const QString& where);

// Saves a copy of the site file into folder with its files in the copy's own
// resource folder (its name + ".files"), so backups of different sites in one
// folder keep their own pictures. A folder that is (or lies inside) the
// published folder is refused: the backup is not published. False with
// *error when nothing was saved. The files the site names that the backup
// did not copy go to *notCopied, and the files it copied under a plain name
// to *notes (a paragraph to tell); what no list takes, one box tells.
bool SaveSiteBackup(TXMLWebSite* site, const QString& folder, const QString& publishedFolder,
                    QString* error, QList<RefusedSiteReference>* notCopied = nullptr,
                    QStringList* notes = nullptr);

}  // namespace tavolin
