/*
 * Registers the object dialogs through the static setters of ObjectDialogs and InsertDialogs, so
 * the window can look them up by object kind or command without including the forms. The
 * fill-effect, hyperlink and properties runners build or run a dialog and copy its answers out
 * only on OK. Each per-kind editor is a lambda that forwards its four arguments unchanged to the
 * matching run function. Insert dialogs are set here only for tables and art text. The function is
 * inline in the header, so each call registers the set again.
 */
#pragma once
// Hands the object dialogs to the editor window, which cannot see them. The
// program does this at start-up; tests that drive the real window with the
// real dialogs do the same. Art text's insert dialog comes along with its
// editor: both are the same pair of dialogs.

#include <QWidget>

#include "editor/InsertDialogs.h"
#include "editor/ObjectDialogs.h"
#include "forms/objects/wEditorArtText.h"
#include "forms/objects/wComProperty.h"
#include "forms/objects/wEditorFrame.h"
#include "forms/objects/wEditorHtmlCode.h"
#include "forms/objects/wEditorJavaScript.h"
#include "forms/objects/wEditorNavBar.h"
#include "forms/objects/wEditorPayPal.h"
#include "forms/objects/wEditorPhotoGallery.h"
#include "forms/objects/wEditorPublishFile.h"
#include "forms/objects/wEditorRollover.h"
#include "forms/objects/wEditorSlideShow.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "forms/common/wLinkBrowser.h"
#include "forms/objects/wShapeFillEffect.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"

namespace tavolin {

inline void RegisterObjectDialogs() {
  // Cancel returns false before SaveToComponent, so component and list change only on OK.
  ObjectDialogs::SetFillEffects([](QWidget* parent, TXMLWebComponent* component, TAttributeList* list) {
    TfrmFillShape dialog(parent);
    dialog.LoadFromComponent(component);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.SaveToComponent(component, list, true);
    return true;
  });
  // Only the four link fields are copied, and only on OK; the style row is hidden before the
  // dialog runs.
  ObjectDialogs::SetHyperlink([](QWidget* parent, TXMLWebComponent* component, LinkChoice* link) {
    TfrmBrowseLink dialog(parent);
    dialog.LoadFromComponent(component);
    dialog.SetStyleVisible(false);
    if (dialog.exec() != QDialog::Accepted) return false;
    link->url = dialog.GetLinkUrl();
    link->target = dialog.GetLinkTarget();
    link->style = dialog.GetLinkStyle();
    link->title = dialog.GetLinkTitle();
    return true;
  });
  // The dialog's result struct is translated into the window's PropertiesOutcome field by field.
  ObjectDialogs::SetProperties([](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                  bool bordersPage, WItemComponent* item, PropertiesOutcome* outcome) {
    TComPropertyResult result;
    // A false result skips the copy, so outcome keeps its previous values on cancel.
    if (!RunComPropertyDialog(parent, page, component, bordersPage, item, &result)) return false;
    // outcome may be null; the return value alone then reports OK.
    if (outcome) {
      outcome->filesChanged = result.filesChanged;
      outcome->outerWidth = result.outerWidth;
      outcome->outerHeight = result.outerHeight;
      outcome->flashSource = result.flashSource;
    }
    return true;
  });
  // The HTML code editor records its changes into item->Items, so item must not be null for this
  // kind.
  ObjectDialogs::SetEditor(ckHtml, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* component,
                                      WItemComponent* item) {
    return RunHtmlCodeRecordDialog(parent, component, &item->Items);
  });
  // These editors record into the item themselves (write flag off).
  ObjectDialogs::SetEditor(ckNavBar, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                        WItemComponent* item) {
    return RunNavBarEditDialog(parent, page, component, item);
  });
  ObjectDialogs::SetEditor(ckIFrame, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                        WItemComponent* item) {
    return RunFrameEditDialog(parent, page, component, item);
  });
  ObjectDialogs::SetEditor(ckPaypal, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                        WItemComponent* item) {
    return RunPayPalEditDialog(parent, page, component, item);
  });
  ObjectDialogs::SetEditor(ckGallery, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                         WItemComponent* item) {
    return RunGalleryEditDialog(parent, page, component, item);
  });
  ObjectDialogs::SetEditor(ckJavaScript, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                            WItemComponent* item) {
    return RunJavaScriptEditDialog(parent, page, component, item);
  });
  ObjectDialogs::SetEditor(ckRollImage, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                           WItemComponent* item) {
    return RunRolloverEditDialog(parent, page, component, item);
  });
  ObjectDialogs::SetEditor(ckSlideShow, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                           WItemComponent* item) {
    return RunSlideShowEditDialog(parent, page, component, item);
  });
  ObjectDialogs::SetEditor(ckArtText, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                         WItemComponent* item) {
    return RunArtTextEditDialog(parent, page, component, item);
  });
  // Text boxes and marquees share the program's one text-box editor window.
  for (const int kind : {ckText, ckMarquee})
    ObjectDialogs::SetEditor(kind, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                      WItemComponent* item) {
      // The same captureless lambda is registered under both kinds, so a text box and a marquee
      // open the same editor.
      return RunTextBoxEditor(parent, page, component, item);
    });
  // Table objects too, in the window's table mode.
  InsertDialogs::Set(ckTable, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* component) {
    return RunTableInsertInWindow(parent, component);
  });
  ObjectDialogs::SetEditor(ckTable, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                                       WItemComponent* item) {
    return RunTableEditor(parent, page, component, item);
  });
  // The insert runner takes no page; the editor for this kind is registered above with the page.
  InsertDialogs::Set(ckArtText, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* component) {
    return RunArtTextInsertDialog(parent, component);
  });
  ObjectDialogs::SetEditor(ckPublishFile, [](QWidget* parent, TXMLWebPage* page,
                                             TXMLWebComponent* component, WItemComponent* item) {
    return RunPublishFileEditDialog(parent, page, component, item);
  });
}

}  // namespace tavolin
