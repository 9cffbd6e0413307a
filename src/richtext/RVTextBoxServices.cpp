/*
 * Implements the engine's text-box services: ImportHtml runs ImportHtmlForTextBox with link tags
 * built and read by the model's link-property helpers, then writes the three results onto the
 * component, and RegisterRichTextBoxServices installs one static instance.
 */
#include "richtext/RVTextBoxServices.h"

#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "richtext/RVHtmlTextBox.h"

namespace tavolin {

bool TRichTextBoxServices::ImportHtml(TXMLWebComponent* component, const QString& html) {
  if (!component) return false;
  TextBoxContent content;
  // A link read from HTML keeps only its address.
  const auto encode = [](const QString& url) { return EncodeLinkProps(url, QString(), QString(), QString()); };
  const auto decode = [](const QString& tag, QString& url, QString& target, QString& title, QString& style) {
    DecodeLinkProps(tag, url, target, title, style);
  };
  // The colour set through SetDefaultTextColor reaches the import here; when the import fails the
  // component is left untouched and nothing is stored.
  if (!ImportHtmlForTextBox(html, defaultTextColor_, encode, decode, content)) return false;
  component->SetRvf(content.rvf);
  component->SetHtmlCode(content.html);
  component->SetExportHtml(content.exportHtml);
  return true;
}

void RegisterRichTextBoxServices() {
  static TRichTextBoxServices services;
  // The function-local static lives for the whole program, so the registered pointer stays valid;
  // a second call changes nothing.
  if (!GetTextBoxServices()) SetTextBoxServices(&services);
}

}  // namespace tavolin
