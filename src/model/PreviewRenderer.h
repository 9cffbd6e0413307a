#pragma once
// Re-creating the pictures that stand for drawn objects (turned images,
// shapes, navigation-bar buttons, art text, Flash and script previews). The
// drawing lives in the publishing layer, which registers an implementation;
// until one is registered objects keep the pictures they already name.

#include <QString>

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;

class IPreviewRenderer {
 public:
  virtual ~IPreviewRenderer() = default;
  // Re-creates the object's generated files in folder and points its
  // attributes at them; objects of other kinds are left alone.
  virtual void BuildComponentPreview(TXMLWebComponent* component, const QString& folder) = 0;
};

// The registered renderer, or null. Registering null removes it; the caller
// keeps ownership.
IPreviewRenderer* GetPreviewRenderer();
void SetPreviewRenderer(IPreviewRenderer* renderer);

// Through the registered renderer; nothing without one.
void BuildComponentPreview(TXMLWebComponent* component, const QString& folder);
// Every object of the page in list order, then the page's previews count as
// fresh.
void BuildPagePreviews(TXMLWebPage* page, const QString& folder);

}  // namespace tavolin
