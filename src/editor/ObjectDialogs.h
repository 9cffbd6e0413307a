#pragma once
// The dialogs that edit objects live beside the editor window, which cannot
// see them: the program hands them in at start-up (tests hand in the real
// dialogs or their own answers). A kind without a registered editor is not
// editable; the window says so instead of doing nothing.

#include <QString>

#include <functional>

#include "model/gwGlobal.h"

class QWidget;

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

// The editor of one object kind: loads itself from the object and runs
// modally. On OK it records its changes into item->Items through its save
// operation (write flag off), sets item->FilesChanged where its files
// changed and may add entries of its own (a freshly drawn preview...); the
// window then commits the item. False when cancelled: nothing recorded.
using ObjectEditRunner = std::function<bool(QWidget* parent, TXMLWebPage* page,
                                            TXMLWebComponent* component, WItemComponent* item)>;

// What the common Properties dialog reports besides its recorded changes.
struct PropertiesOutcome {
  bool filesChanged = false;
  // The object's size as the dialog last showed it (a redrawn shape takes it).
  int outerWidth = 0;
  int outerHeight = 0;
  // The text of the Flash source box (Flash objects only).
  QString flashSource;
};
// The Properties dialog: loads itself from the object (a form field also
// gets the page's forms), opens on "Colors and Borders" when asked, and on
// OK records and writes its changes at once (write flag on).
using PropertiesRunner =
    std::function<bool(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                       bool bordersPage, WItemComponent* item, PropertiesOutcome* outcome)>;

// A link as the hyperlink dialog gives it back.
struct LinkChoice {
  QString url;
  QString target;
  QString style;
  QString title;
};
// The hyperlink dialog, loaded from the object, its link-style part hidden.
using HyperlinkRunner =
    std::function<bool(QWidget* parent, TXMLWebComponent* component, LinkChoice* choice)>;

// The shape fill dialog, loaded from the shape; on OK it records and
// writes the fill attributes that change (write flag on).
using FillEffectsRunner =
    std::function<bool(QWidget* parent, TXMLWebComponent* component, TAttributeList* list)>;

class ObjectDialogs {
 public:
  // kind 2 to 24; an empty runner takes the kind's editor away.
  static void SetEditor(int kind, ObjectEditRunner runner);
  static const ObjectEditRunner& Editor(int kind);
  static void SetProperties(PropertiesRunner runner);
  static const PropertiesRunner& Properties();
  static void SetHyperlink(HyperlinkRunner runner);
  static const HyperlinkRunner& Hyperlink();
  static void SetFillEffects(FillEffectsRunner runner);
  static const FillEffectsRunner& FillEffects();
  // Every runner gone (tests).
  static void Clear();
};

}  // namespace tavolin
