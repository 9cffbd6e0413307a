#pragma once
// The engine's side of the model's text-box services: older text objects
// rebuilt into the current storage, HTML and plain text turned into a text
// object's rich-text document, and text boxes drawn as pictures. They work on
// a document and style sheet of their own, so the text-box editor's styles
// never change under them.

#include <QString>

#include <memory>

#include "model/TextBoxServices.h"

namespace tavolin {

class TextBoxDocument;
struct TextBoxStoredContent;
enum class TextBoxLoadResult;

class TRichTextBoxServices : public TextBoxServices {
 public:
  TRichTextBoxServices();
  ~TRichTextBoxServices() override;

  void SetDefaultTextColor(TColor color) override { defaultTextColor_ = color; }
  // Reads the document of the older form ("editcode" for tables, the
  // element's own text for other kinds), stores it in the current form with
  // older link tags rewritten, and only then clears "text" and the element's
  // text. A document that cannot be read, or is read only in part, or cannot
  // be stored, leaves the older form in place and is reported.
  QString ConvertOldComponent(TXMLWebComponent* component) override;
  // Imports with the text-box editor's settings: Arial 10, links kept as
  // written, no pictures read (pictures show the invalid picture). Stores the
  // content like the editor does. False when the HTML could not be read.
  bool ImportHtml(TXMLWebComponent* component, const QString& html, TColor ground,
                  const std::function<QString(int look)>& linkStyle = {}) override;
  QString ImportLeftOut() const override { return importLeftOut_; }

  // A new text box's content from plain text: one paragraph per line in the
  // given font and size; its height becomes the laid-out text's height (at
  // least minHeight). False when it could not be stored.
  bool SetPlainText(TXMLWebComponent* component, const QString& text, const QString& fontName, int fontSize,
                    int minHeight);

  // Opens the object's stored document as the text-box editor does and,
  // when it loaded whole, stores it again as the editor's OK does. Anything
  // else leaves the object as it was. Reason: why it did not load.
  TextBoxLoadResult Resave(TXMLWebComponent* component, QString* reason = nullptr);

  // Writes the content into the object: the three texts, the download and
  // picture lists (entries past the new counts blanked) and "editorbgcolor".
  // Tests replace it to see a failing store.
  virtual bool StoreContent(TXMLWebComponent* component, const TextBoxStoredContent& content);

 private:
  TextBoxDocument& document(TXMLWebComponent* component);
  // StoreContent's lists and "editorbgcolor".
  void storeLists(TXMLWebComponent* component, const TextBoxStoredContent& content);
  std::unique_ptr<TextBoxDocument> doc_;
  TColor defaultTextColor_ = 0;
  QString importLeftOut_;
};

// The engine-wide instance (it serves whether or not it is registered).
TRichTextBoxServices& RichTextBoxServices();

// Registers the engine-wide instance unless services are registered already.
void RegisterRichTextBoxServices();

}  // namespace tavolin
