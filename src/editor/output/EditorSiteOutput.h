#pragma once
// Sending the open site out of the editor: export to a folder, preview in the
// user's browser and a page by e-mail, with the editor window's commands for
// them. The hand-overs to the desktop (browser, mail program) can be
// replaced, so that tests never start a program; the export folder is asked
// through the dialog table.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace tavolin {

class TXMLWebPage;
class TXMLWebSite;

// What the commands work on, asked for each time one runs.
struct EditorContext {
  TXMLWebSite* site = nullptr;
  TXMLWebPage* page = nullptr;  // the current page
  QString workingFolder;        // the editor's folder for generated files
};
using EditorContextProvider = std::function<EditorContext()>;

// ---- export ---------------------------------------------------------------------

// Writes the whole site with all its files into folder as a local export
// (pictures into SubDir, linked files into DlSubDir). False when anything
// could not be written; report then lists what failed. Exported whole,
// report names the pictures that could not be drawn (an SVG drawing past its
// budget), or stays empty.
bool ExportSiteToFolder(TXMLWebSite* site, const QString& folder, QString* report);

// ---- preview --------------------------------------------------------------------

// Writes the preview file of the current page, or of every page, into
// PreviewFolder under the pages' file names. Returns the current page's
// preview file; empty with the reason in error when it could not be written.
// A current page written while another page failed returns its file and
// names the failure in error too.
QString PreviewPages(TXMLWebSite* site, TXMLWebPage* currentPage, bool allPages,
                     const QString& workingFolder, QString* error = nullptr);

// Shows a local file in the desktop's browser; false when nothing took it.
using PreviewOpener = std::function<bool(const QString& file)>;
// The default: the file's URL handed to the desktop's opener (xdg-open);
// false when it cannot be started. When it ends without showing the page (no
// browser set up), a message says so and where the preview pages are.
bool OpenPreviewInBrowser(const QString& file);

// ---- e-mail ---------------------------------------------------------------------

// Writes the page as one self-contained file, "mail.html" in workingFolder:
// style sheet and rollover script inside, no script file beside it. The
// settings it changes for that are back afterwards, also on failure. Returns
// the file; empty with the reason in error on failure.
QString WriteMailPage(TXMLWebSite* site, TXMLWebPage* page, const QString& workingFolder,
                      QString* error = nullptr);

// Runs a program with an argument list; false with a message in error when
// it could not be started.
using MailRunner =
    std::function<bool(const QString& program, const QStringList& arguments, QString* error)>;
// The default: program looked up on PATH and started without waiting; a
// later failure of the program is shown in a message box.
bool RunMailProgram(const QString& program, const QStringList& arguments, QString* error);

// The page written as above, then handed to the desktop's mail client as an
// attachment ("xdg-email --attach <file>"). runner: RunMailProgram when empty.
bool EmailPage(TXMLWebSite* site, TXMLWebPage* page, const QString& workingFolder,
               QString* error = nullptr, const MailRunner& runner = {});

// ---- the commands ------------------------------------------------------------------

class SiteOutputCommands : public QObject {
 public:
  SiteOutputCommands(QWidget* window, EditorContextProvider context);

  // Export between the import and the preview group, "Pre&view in Browser"
  // just before "Pu&blish..." (menu and toolbar, with the two preview
  // choices under the toolbar button), e-mail after the publishing group.
  // Either may be null.
  void install(QMenu* fileMenu, QToolBar* toolBar);

  QAction* exportAction() const { return actFileExport_; }
  QAction* previewAction() const { return actFilePreview_; }
  QAction* previewCurrentAction() const { return actPreviewCurrent_; }
  QAction* previewAllAction() const { return actPreviewAllPage_; }
  QAction* emailAction() const { return actFileEmailPage_; }
  // The toolbar button's menu of the two preview choices.
  QMenu* previewMenu() const { return previewMenu_; }

  // Empty functions restore the desktop's own.
  void setPreviewOpener(PreviewOpener opener);
  void setMailRunner(MailRunner runner);

  void actFileExportExecute();
  void actFilePreviewExecute();
  void actPreviewCurrentExecute();
  void actPreviewAllPageExecute();
  void actFileEmailPageExecute();
  // E-mail needs a current page.
  void updateActions();

 private:
  void previewPages(bool allPages);

  QWidget* window_;
  EditorContextProvider context_;
  PreviewOpener opener_;
  MailRunner mailRunner_;
  QAction* actFileExport_ = nullptr;
  QAction* actFilePreview_ = nullptr;
  QAction* actPreviewCurrent_ = nullptr;
  QAction* actPreviewAllPage_ = nullptr;
  QAction* actFileEmailPage_ = nullptr;
  QMenu* previewMenu_ = nullptr;
};

// Creates the commands as a child of window (their shortcuts work in it) and
// puts them into the File menu and the toolbar.
SiteOutputCommands* InstallSiteOutputCommands(QWidget* window, QMenu* fileMenu, QToolBar* toolBar,
                                              EditorContextProvider context);

}  // namespace tavolin
