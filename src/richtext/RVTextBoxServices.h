#pragma once
// The engine's side of the model's text-box services: turning a piece of HTML
// into a text object's rich-text document and its two HTML forms.

#include <QString>

#include "model/TextBoxServices.h"

namespace tavolin {

class TRichTextBoxServices : public TextBoxServices {
 public:
  void SetDefaultTextColor(TColor color) override { defaultTextColor_ = color; }
  // Rebuilding objects of the older form needs the text-box editor.
  void ConvertOldComponent(TXMLWebComponent*) override {}
  bool CanConvertOldComponents() const override { return false; }
  // Imports with the text-box editor's settings: Arial 10, links kept as
  // written, no pictures read (pictures show the invalid picture). Stores
  // "rvf", "html" and "exporthtml". False when the HTML could not be
  // turned into a document.
  bool ImportHtml(TXMLWebComponent* component, const QString& html) override;

 private:
  TColor defaultTextColor_ = 0;
};

// Registers one engine-wide instance unless services are registered already.
void RegisterRichTextBoxServices();

}  // namespace tavolin
