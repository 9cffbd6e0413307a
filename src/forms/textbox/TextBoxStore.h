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
#include "richtext/textbox/RVTextBoxStore.h"

namespace tavolin {

class TCustomRVData;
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

// Outcome of loading a stored document. FromHtml: there was no stored
// document, and the box's HTML was read instead.
enum class TStoredLoad { Empty, Loaded, Failed, FromHtml };
// Clears Doc and loads the object's stored document into it. Failed: the
// text was not base64, or the reader stopped early (Doc keeps what it read).
TStoredLoad LoadStoredDocument(TCustomRVData& doc, const TXMLWebComponent* component);

// One HTML pass over the document, the services' pass with the window's
// state: the export pass fills the window's lists.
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
