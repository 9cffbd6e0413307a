#pragma once
// The drawing side of preview re-rendering: turned images, shapes,
// navigation-bar buttons, art text, Flash and script previews.

#include "model/PreviewRenderer.h"

namespace tavolin {

class TPreviewBuilder : public IPreviewRenderer {
 public:
  void BuildComponentPreview(TXMLWebComponent* component, const QString& folder) override;
};

// Installs the program-wide builder as the model's preview renderer. Called
// once at start-up (a static library cannot register itself).
void RegisterPreviewBuilder();

}  // namespace tavolin
