#pragma once
// The drawing side of preview re-rendering: turned images, shapes,
// navigation-bar buttons, art text, Flash and script previews.

#include "model/PreviewRenderer.h"
#include "publish/PublishRenderers.h"

namespace tavolin {

class TPreviewBuilder : public IPreviewRenderer {
 public:
  void BuildComponentPreview(TXMLWebComponent* component, const QString& folder) override;
};

// The picture half of what publishing asks of the renderers; the text-box
// layer derives from it and adds SaveTextAsImage.
class TPictureRenderer : public PublishRenderer {
 public:
  bool ResamplePicture(const QString& source, int width, int height, const QString& dest) override;
  bool RenderShape(TXMLWebComponent* component, const QString& path) override;
  void BuildPreviews(TXMLWebPage* page, const QString& folder) override;
};

// Installs the program-wide builder as the model's preview renderer. Called
// once at start-up (a static library cannot register itself).
void RegisterPreviewBuilder();

}  // namespace tavolin
