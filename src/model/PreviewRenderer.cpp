/*
 * Holds one registered renderer pointer and routes object and page preview builds through it; a
 * null object or no renderer makes a build do nothing.
 */
#include "model/PreviewRenderer.h"

#include "model/dwWebPage.h"

namespace tavolin {

namespace {
IPreviewRenderer* g_previewRenderer = nullptr;
}

IPreviewRenderer* GetPreviewRenderer() { return g_previewRenderer; }

void SetPreviewRenderer(IPreviewRenderer* renderer) { g_previewRenderer = renderer; }

void BuildComponentPreview(TXMLWebComponent* component, const QString& folder) {
  if (component && g_previewRenderer) g_previewRenderer->BuildComponentPreview(component, folder);
}

void BuildPagePreviews(TXMLWebPage* page, const QString& folder) {
  if (!page) return;
  for (int i = 0; i < page->GetComponentCount(); ++i)
    BuildComponentPreview(page->GetComponent(i), folder);
  // Reached even with no renderer, so the page counts as fresh though nothing was rebuilt.
  page->SetPreviewsStale(false);
}

}  // namespace tavolin
