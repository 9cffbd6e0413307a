#pragma once
// How a text box's content is kept on its object: the document as base64
// RVF in lines of 76 characters, the design-view and export HTML, the files
// its links and pictures need, and its background colour. The text-box
// editor window reads and writes through these routines; they work on a
// document, so they serve the window and its off-screen uses alike.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/gwGlobal.h"

namespace tavolin {

class TCustomRVData;
class TRVGraphic;
class TRVStyle;
class TXMLWebComponent;

// What the two HTML passes share with the window.
struct TextBoxPasses {
  // Set by the export pass and left set until the next save: links to files
  // and pictures are collected and pictures written as "images:///".
  bool ExportPass = false;
  // Tags of the older form are rewritten while an older object is converted.
  bool ConvertingOldLinks = false;
  QStringList DownloadList;  // "download://" files, in document order
  QStringList PictureList;   // pictures and picture bullets, in document order
  // The pictures folder beside the open site file ("" when none).
  QString SiteImageFolder;
};

// Largest picture file a text box reads.
inline constexpr qint64 kTextBoxMaxPictureBytes = 32LL * 1024 * 1024;

// Picture names and link tags are 8-bit in the document: text that the
// default code page holds is kept in it, anything else as UTF-8.
QByteArray TextToItemBytes(const QString& text);
QString ItemBytesToText(const QByteArray& bytes);

// Base64 in lines of 76 characters, each ended by CR LF.
QString RvfToBase64Lines(const QByteArray& rvf);
// The bytes of a stored document; false when the text is not base64.
bool Base64LinesToRvf(const QString& text, QByteArray& rvf);

// Outcome of loading a stored document.
enum class TStoredLoad { Empty, Loaded, Failed };
// Clears Doc and loads the object's stored document into it. Failed: the
// text was not base64, or the reader stopped early (Doc keeps what it read).
TStoredLoad LoadStoredDocument(TCustomRVData& doc, const TXMLWebComponent* component);

// The pictures folder of exported sites beside the open site file, with a
// trailing "/"; "" without an open site file.
QString SiteImageFolderOf(const QString& siteFileName);
// Leaves Path alone (false) when the file exists; otherwise tries the file
// name in the site's pictures folder and, when found there, sets Path to it.
bool LocatePictureFile(QString& path, const QString& siteImageFolder);
// A regular picture file within the size cap, kept in its own format
// (others become PNG); null when it cannot be read. Error says why.
std::unique_ptr<TRVGraphic> ReadPictureFile(const QString& path, QString* error = nullptr);
// The RVF reader's picture request: the named file (found beside the site
// when it moved), else a copy of the style sheet's placeholder picture.
std::unique_ptr<TRVGraphic> TextBoxPictureNeeded(const QByteArray& name, TRVStyle* style,
                                                 const QString& siteImageFolder);

// One HTML pass over the document: body-only, options $424 (design view) or
// $24 (export); lines ended by CR LF. Hyperlink tags become anchors with
// every attribute escaped; picture names found elsewhere are written back.
QString TextBoxHtml(TCustomRVData& doc, bool exportPass, TextBoxPasses& passes);

// The window's save: records into List (when given) and writes (with Write)
// the design-view HTML, export HTML and RVF where they differ from the
// stored ones, the "dl"/"img" file attributes and "editorbgcolor". True
// when the export HTML changed, or with a list when a file attribute did.
// With KeepStored the stored content and file lists are left alone (a
// document that did not load whole and was not edited).
bool SaveTextBoxContent(TCustomRVData& doc, TXMLWebComponent* component, TAttributeList* list, bool write,
                        TextBoxPasses& passes, TColor editorBgColor, bool keepStored = false);

}  // namespace tavolin
