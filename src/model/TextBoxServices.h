#pragma once
// What the model asks of the text-box editor (a higher layer). The editor
// registers its implementation at start-up; until then the model leaves text
// objects stored in the older form untouched.

#include <QString>

#include <functional>

#include "model/gwGlobal.h"  // TColor

namespace tavolin {

class TXMLWebComponent;

// The attribute by which an imported page's markup tells how a link looks
// (see TXMLWebCssStyle): a number the importer maps to a link style.
inline constexpr char kLinkLookAttribute[] = "data-tavolin-link";

class TextBoxServices {
 public:
  virtual ~TextBoxServices() = default;
  // Default text colour used by the next conversion.
  virtual void SetDefaultTextColor(TColor color) = 0;
  // Rebuilds a text, marquee or table object stored in the older form into
  // the current one (document, design-view and export HTML). Returns what
  // went wrong (the older form is then kept), empty when all went well.
  // Never throws.
  virtual QString ConvertOldComponent(TXMLWebComponent* component) = 0;
  // Turns a piece of HTML into the object's rich-text document, and makes
  // the object at least as tall as that text laid out at its width; false
  // on error. ground: the colour the text stands on, on which the colours of
  // its rules must show (clNone: white, or black where the default text
  // colour does not show on white). A link whose start tag has the
  // attribute kLinkLookAttribute holding a number n takes the site's link
  // style linkStyle(n) (none where that is empty, or without linkStyle).
  virtual bool ImportHtml(TXMLWebComponent* component, const QString& html, TColor ground,
                          const std::function<QString(int look)>& linkStyle = {}) = 0;
  // What the last ImportHtml had to leave out (rows of tables past what one
  // text box takes), one line; empty when nothing.
  virtual QString ImportLeftOut() const { return QString(); }
};

// The registered services, or null while no editor exists.
TextBoxServices* GetTextBoxServices();
// Registers (or, with null, removes) the services; the caller keeps ownership.
void SetTextBoxServices(TextBoxServices* services);

// Converts an old text object when the services are there: sets the default
// text colour and rebuilds the object. Returns false (object unchanged)
// without them; problem receives what the conversion reported.
bool ConvertOldTextComponent(TXMLWebComponent* component, TColor defaultTextColor, QString* problem = nullptr);

}  // namespace tavolin
