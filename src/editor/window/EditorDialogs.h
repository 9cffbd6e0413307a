#pragma once
// Every dialog the editor window can open, by command, in one table. The
// editor calls the table and never a dialog of its own accord. The object,
// page and site dialogs live beside the editor, which cannot see them: the
// program fills their entries once at start-up (RegisterDialogs), and tests
// fill the table the same way before answering the entries they need. The
// editor's own small dialogs are already in their entries. A command whose
// entry is empty is disabled or says why.
//
// Not here: message boxes (the message service) and the colour dialog behind
// "More Colors..." and every colour button (the shared colour choice); both
// serve the dialogs as well as the editor.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

#include "model/gwGlobal.h"

class QImage;
class QPrinter;
class QWidget;

namespace tavolin {

class TfrmPrintPreview;

class FileDialogService;
class TXMLWebComponent;
class TXMLWebPage;
class TXMLWebSite;
class TfrmImportProject;
class WItemComponent;

// ---- what the dialogs give back ---------------------------------------------------

// What the common Properties dialog reports besides its recorded changes.
struct PropertiesOutcome {
  bool filesChanged = false;
  // The object's size as the dialog last showed it (a redrawn shape takes it).
  int outerWidth = 0;
  int outerHeight = 0;
  // The text of the Flash source box (Flash objects only).
  QString flashSource;
};

// A link as the hyperlink dialog gives it back.
struct LinkChoice {
  QString url;
  QString target;
  QString style;
  QString title;
};

// The "Size" dialog's choice: per direction a mode (0 no change, 1 smallest,
// 2 largest, 3 the typed size) and the typed sizes.
struct SizeChoice {
  int widthMode = 0, heightMode = 0, width = 1, height = 1;
};

// ---- the kinds of dialog ------------------------------------------------------------

// The editor of one object kind: loads itself from the object and runs
// modally. On OK it records its changes into item->Items through its save
// operation (write flag off), sets item->FilesChanged where its files
// changed and may add entries of its own (a freshly drawn preview...); the
// window then commits the item. False when cancelled: nothing recorded.
using ObjectEditRunner = std::function<bool(QWidget* parent, TXMLWebPage* page,
                                            TXMLWebComponent* component, WItemComponent* item)>;
// The dialog of a new object that is not on the page yet; on OK it writes
// its settings into it (no undo list, written at once) and returns true.
// Cancel returns false and the command inserts nothing.
using InsertDialogRunner =
    std::function<bool(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component)>;
// The Properties dialog: loads itself from the object (a form field also
// gets the page's forms), opens on "Colors and Borders" when asked, and on
// OK records and writes its changes at once (write flag on).
using PropertiesRunner =
    std::function<bool(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                       bool bordersPage, WItemComponent* item, PropertiesOutcome* outcome)>;
// A dialog on the current page that records its own undo step: true when
// anything changed.
using PageDialogRunner = std::function<bool(QWidget* parent, TXMLWebPage* page)>;
// A dialog on the open site: true when its OK changed something.
using SiteDialogRunner = std::function<bool(QWidget* parent, TXMLWebSite* site)>;
// Folder browser: the chosen folder, empty when cancelled.
using FolderPicker =
    std::function<QString(QWidget* parent, const QString& caption, const QString& startFolder)>;
// What the image library calls for a picture it places.
using LibraryInsert = std::function<void(int x, int y, bool asBackground, const TwImageInfo& info)>;

// Object kinds are 2 to 24.
constexpr int kDialogKinds = 25;

struct TEditorDialogs {
  // ---- File menu ----
  // Open, Save As, New from template without a chooser, Insert Image,
  // Flash, sound and media files, Change Picture: the file dialogs.
  std::shared_ptr<FileDialogService> files;
  // "New from &Template...": the chosen template's site file, empty when
  // cancelled. Empty: a template site file is picked with the file dialog.
  std::function<QString(QWidget* parent)> templateChooser;
  // "Save as Template" for a snapshot of the page and a proposed name: true
  // on OK with the template's folder and the encoded preview.
  std::function<bool(QWidget* parent, const QImage& snapshot, const QString& name, QString* folder,
                     QString* preview)>
      templateSave;
  // "Import HTML Page": true with the address on OK.
  std::function<bool(QWidget* parent, QString* address)> importHtml;
  // "Import Tavolin V1.x Page": the older page files chosen (empty when cancelled).
  std::function<QStringList(QWidget* parent)> oldPageFiles;
  // "Import Page from Another Project": the site file to take a page from
  // (empty when cancelled), then the dialog filled from it (true on OK).
  std::function<QString(QWidget* parent, const QString& startFolder)> projectFile;
  std::function<bool(TfrmImportProject* dialog)> projectPage;
  // "&Export...": the folder to export into.
  FolderPicker exportFolder;
  // "Pu&blish...": for the open site; true when anything was published or
  // a page renamed.
  std::function<bool(QWidget* parent)> publish;
  // "Page Set&up...": the page settings of the session's printer.
  std::function<bool(QWidget* parent, QPrinter* printer)> pageSetup;
  // "&Print...": the print preview, set up; shown until the user closes it.
  std::function<void(TfrmPrintPreview* dialog)> printPreview;
  // The preview's "Print...": the printer to print on; false when cancelled.
  std::function<bool(QWidget* parent, QPrinter* printer)> print;

  // ---- Edit menu, the design view's double-click and context menu ----
  // The editor of each object kind (text boxes, tables, navigation bars...).
  std::array<ObjectEditRunner, kDialogKinds> editors;
  // "Properties" and "Colors and Borders" of any object, the editor of the
  // kinds without one of their own.
  PropertiesRunner properties;
  // "Page Properties".
  PageDialogRunner pageProperties;
  // "Extra HTML Code" of the page.
  PageDialogRunner extraPageHtml;
  // "Hyperlink...": the link dialog, loaded from the object, its link-style part hidden.
  std::function<bool(QWidget* parent, TXMLWebComponent* component, LinkChoice* choice)> hyperlink;
  // "Settings...": the grid settings store what they change themselves; the
  // display choice and whether size or colour changed come back.
  std::function<bool(QWidget* parent, bool* gridChanged, bool* showGrid)> gridPreferences;

  // ---- Insert menu ----
  // The dialog that fills each new object kind that has one.
  std::array<InsertDialogRunner, kDialogKinds> inserts;
  // "HTML Code": true with the code on OK.
  std::function<bool(QWidget* parent, QString* code)> htmlCode;
  // The once-only hint after inserting HTML code: returns whether "Don't
  // show this message again" was ticked.
  std::function<bool(QWidget* parent, const QString& text)> hint;
  // "Image &Library": builds the library window, which calls insert for a
  // picture it places; the editor keeps the window for the rest of the run.
  std::function<QWidget*(QWidget* parent, LibraryInsert insert)> imageLibrary;

  // ---- Format menu and the colour picker ----
  // "Text Link &Style Sheet...".
  SiteDialogRunner linkStyles;
  // "Fill Effects..." of a shape: records and writes the fill attributes
  // that change (write flag on).
  std::function<bool(QWidget* parent, TXMLWebComponent* component, TAttributeList* list)> fillEffects;

  // ---- Arrange menu ----
  // "Alignment": true on OK with a horizontal and a vertical choice, 0 (no
  // change) to 4 (space equally).
  std::function<bool(QWidget* parent, int* horizontal, int* vertical)> alignment;
  // "Size": true on OK with both modes and the typed sizes.
  std::function<bool(QWidget* parent, SizeChoice* choice)> size;
  // "Include on...": gets the comma list of ticked page ids, gives the new one.
  std::function<bool(QWidget* parent, TXMLWebSite* site, const QString& ticked, QString* result)> include;

  // ---- Image Transform (context menu) ----
  // "Rotate": true on OK with the angle in degrees clockwise.
  std::function<bool(QWidget* parent, int* angle)> imageRotate;

  // ---- Tools and Help menus ----
  SiteDialogRunner siteMap;
  std::function<bool(QWidget* parent)> options;
  std::function<void(QWidget* parent)> about;

  // The editor's own dialogs in their entries, the others empty.
  TEditorDialogs();

  const ObjectEditRunner& editor(int kind) const;
  const InsertDialogRunner& insert(int kind) const;
};

// The one table the editor calls.
TEditorDialogs& EditorDialogs();

}  // namespace tavolin
