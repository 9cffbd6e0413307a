/*
 * Fills the editor's dialog table with callables that run the dialogs of the forms layer, one
 * entry for each menu command or object kind. Most entries are lambdas that forward their
 * arguments; a few build the dialog in place, run it with exec() and copy its answers into the
 * caller's out-structures. Two local templates adapt run functions whose signatures differ from
 * the runner types. Object kinds are listed in one array whose insert and edit runners are copied
 * into d.inserts and d.editors by kind. Entries of d that this function does not assign keep
 * whatever they held before.
 */
#include "app/RegisterDialogs.h"

#include <QDialog>

#include "forms/common/wImageBrowser.h"
#include "forms/common/wLinkBrowser.h"
#include "forms/objects/wComProperty.h"
#include "forms/objects/wEditorArtText.h"
#include "forms/objects/wEditorFrame.h"
#include "forms/objects/wEditorHtmlCode.h"
#include "forms/objects/wEditorJavaScript.h"
#include "forms/objects/wEditorNavBar.h"
#include "forms/objects/wEditorPayPal.h"
#include "forms/objects/wEditorPhotoGallery.h"
#include "forms/objects/wEditorPublishFile.h"
#include "forms/objects/wEditorRollover.h"
#include "forms/objects/wEditorSlideShow.h"
#include "forms/objects/wImageRotate.h"
#include "forms/objects/wShapeFillEffect.h"
#include "forms/publishing/wPublish.h"
#include "forms/site/wAbout.h"
#include "forms/site/wCssEditor.h"
#include "forms/site/wEditorBody.h"
#include "forms/site/wEditorExtractHtml.h"
#include "forms/site/wEditorSiteMap.h"
#include "forms/site/wOption.h"
#include "forms/site/wSettingGrid.h"
#include "forms/site/wTemplateSave.h"
#include "forms/site/wTemplateSelect.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"

namespace tavolin {

namespace {

// The dialogs' run functions take a last argument of their own (tests
// answer through it); the window calls them without it.
template <typename Exec>
ObjectEditRunner editorOf(bool (*run)(QWidget*, TXMLWebPage*, TXMLWebComponent*, WItemComponent*,
                                      const Exec&)) {
  // The function pointer is captured by value, and each call passes an Exec made by its default
  // constructor, so the window's four-argument runner type fits a five-argument run function.
  return [run](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c, WItemComponent* item) {
    return run(parent, page, c, item, Exec());
  };
}

// Insert run functions of this shape take no page, so the page the window passes is dropped.
template <typename Exec>
InsertDialogRunner insertOf(bool (*run)(QWidget*, TXMLWebComponent*, const Exec&)) {
  return [run](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) { return run(parent, c, Exec()); };
}

}  // namespace

// Each assignment replaces any runner already in d for that command or kind.
void RegisterDialogs(TEditorDialogs& d) {
  // File menu.
  d.templateChooser = [](QWidget* parent) { return RunTemplateChooser(parent); };
  d.templateSave = [](QWidget* parent, const QImage& snapshot, const QString& name, QString* folder,
                      QString* preview) { return RunTemplateSaveDialog(parent, snapshot, name, folder, preview); };
  // Returns true when the dialog was accepted, and also after a cancel if the dialog reports
  // changed page names or a record, so the caller learns of changes made before cancelling.
  d.publish = [](QWidget* parent) {
    TfrmPublish dialog(parent);
    const bool published = dialog.exec() == QDialog::Accepted;
    return published || dialog.PageNamesChanged() || dialog.Recorded();
  };

  // Objects: the dialog that fills a new one (Insert menu) and its editor
  // (Edit menu, double-click). The kinds not named here are edited through
  // Properties, pictures by choosing another file.
  const struct {
    // The key under which both runners are stored in d.inserts and d.editors.
    int kind;
    // nullptr for kinds inserted without a dialog, which leaves their insert entry empty.
    InsertDialogRunner insert;
    ObjectEditRunner edit;
  } objects[] = {
      {ckNavBar, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) { return RunNavBarInsertDialog(parent, c); },
       editorOf(RunNavBarEditDialog)},
      {ckIFrame,
       [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c) { return RunFrameInsertDialog(parent, page, c); },
       editorOf(RunFrameEditDialog)},
      {ckPaypal, insertOf(RunPayPalInsertDialog), editorOf(RunPayPalEditDialog)},
      {ckGallery, insertOf(RunGalleryInsertDialog), editorOf(RunGalleryEditDialog)},
      {ckJavaScript, insertOf(RunJavaScriptInsertDialog), editorOf(RunJavaScriptEditDialog)},
      {ckRollImage, insertOf(RunRolloverInsertDialog), editorOf(RunRolloverEditDialog)},
      {ckSlideShow, insertOf(RunSlideShowInsertDialog), editorOf(RunSlideShowEditDialog)},
      {ckPublishFile, insertOf(RunPublishFileInsertDialog), editorOf(RunPublishFileEditDialog)},
      // Art text's insert dialog is the same pair of dialogs as its editor.
      {ckArtText, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) { return RunArtTextInsertDialog(parent, c); },
       RunArtTextEditDialog},
      // Tables open the text-box editor window in its table mode; text boxes
      // and marquees share that window and are inserted without a dialog.
      {ckTable, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) { return RunTableInsertInWindow(parent, c); },
       editorOf(RunTableEditor)},
      {ckText, nullptr, RunTextBoxEditor},
      {ckMarquee, nullptr, RunTextBoxEditor},
      {ckHtml, nullptr,
       [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c, WItemComponent* item) {
         // Records into the item's Items list, so item must not be null for this kind.
         return RunHtmlCodeRecordDialog(parent, c, &item->Items);
       }},
  };
  // Both maps get an entry for every listed kind, even when insert is nullptr.
  for (const auto& o : objects) {
    d.inserts[o.kind] = o.insert;
    d.editors[o.kind] = o.edit;
  }

  // Edit menu.
  d.properties = [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c, bool bordersPage,
                    WItemComponent* item, PropertiesOutcome* outcome) {
    TComPropertyResult result;
    // On cancel, false is returned and outcome is left untouched.
    if (!RunComPropertyDialog(parent, page, c, bordersPage, item, &result)) return false;
    // outcome may be null when the caller needs only whether OK was pressed.
    if (outcome) {
      outcome->filesChanged = result.filesChanged;
      outcome->outerWidth = result.outerWidth;
      outcome->outerHeight = result.outerHeight;
      outcome->flashSource = result.flashSource;
    }
    return true;
  };
  d.pageProperties = [](QWidget* parent, TXMLWebPage* page) { return RunPagePropertiesDialog(parent, page); };
  d.extraPageHtml = [](QWidget* parent, TXMLWebPage* page) { return RunExtraPageHtmlDialog(parent, page); };
  // link is written only on OK, so a cancelled dialog leaves the caller's choice as it was.
  d.hyperlink = [](QWidget* parent, TXMLWebComponent* c, LinkChoice* link) {
    TfrmBrowseLink dialog(parent);
    dialog.LoadFromComponent(c);
    dialog.SetStyleVisible(false);
    if (dialog.exec() != QDialog::Accepted) return false;
    link->url = dialog.GetLinkUrl();
    link->target = dialog.GetLinkTarget();
    link->style = dialog.GetLinkStyle();
    link->title = dialog.GetLinkTitle();
    return true;
  };
  d.gridPreferences = [](QWidget* parent, bool* gridChanged, bool* showGrid) {
    return RunGridSettingsDialog(parent, gridChanged, showGrid);
  };

  // Insert menu.
  d.htmlCode = [](QWidget* parent, QString* code) { return RunHtmlCodeInsertDialog(parent, code); };
  // The insert callback is moved into the window builder, which keeps it for the window's
  // lifetime.
  d.imageLibrary = [](QWidget* parent, LibraryInsert insert) {
    return CreateImageLibraryWindow(parent, std::move(insert));
  };

  // Format menu and the colour picker.
  d.linkStyles = [](QWidget* parent, TXMLWebSite* site) { return RunLinkStyleDialog(parent, site); };
  // c and list are changed only on OK; a cancel returns false before SaveToComponent runs.
  d.fillEffects = [](QWidget* parent, TXMLWebComponent* c, TAttributeList* list) {
    TfrmFillShape dialog(parent);
    dialog.LoadFromComponent(c);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.SaveToComponent(c, list, true);
    return true;
  };

  // Image Transform.
  d.imageRotate = [](QWidget* parent, int* angle) { return RunImageRotateDialog(parent, angle); };

  // Tools and Help menus.
  d.siteMap = [](QWidget* parent, TXMLWebSite* site) { return RunSiteMapDialog(parent, site); };
  d.options = [](QWidget* parent) { return RunOptionsDialog(parent); };
  // The About box gives no result, so this runner returns nothing.
  d.about = [](QWidget* parent) { RunAboutBox(parent); };
}

}  // namespace tavolin
