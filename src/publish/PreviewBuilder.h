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

// What a drawn picture of the object depends on: its attributes (and its
// shared master's) but for its place on the page and the names of the files
// drawn or written for it, and its child elements.
QString DrawingKey(const TXMLWebComponent* component);
// True when the picture last drawn for the object is the file `named`, was
// drawn from the attributes it has now and is still there.
bool IsDrawingCurrent(const TXMLWebComponent* component, const QString& named);
// Records `file` as the object's picture drawn from its present attributes and
// removes the picture drawn before it, unless another object of its page
// names that one too.
void RecordDrawing(TXMLWebComponent* component, const QString& file);

// The picture of a script object that shows one ("jspreview"): its chosen
// file when that exists, else the stored picture decoded into folder.
void RestoreScriptPicture(TXMLWebComponent* component, const QString& folder);

// Installs the program-wide builder as the model's preview renderer. Called
// once at start-up (a static library cannot register itself).
void RegisterPreviewBuilder();

}  // namespace tavolin
