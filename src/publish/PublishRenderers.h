#pragma once
// What preparing pages for publication asks of the picture renderers and of
// the text-box editor. They register an implementation; until then an object
// keeps the picture it already names and nothing claims a file was made.

#include <QList>
#include <QString>

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;

class PublishRenderer {
 public:
  virtual ~PublishRenderer() = default;
  // Draws a text box as a picture into path; false when nothing was written.
  virtual bool SaveTextAsImage(TXMLWebComponent* component, const QString& path) = 0;
  // Resamples a picture file to width x height into dest (format kept).
  virtual bool ResamplePicture(const QString& source, int width, int height, const QString& dest) = 0;
  // The same, saying why nothing was written where it can (an SVG drawing
  // past its budget); by default as ResamplePicture, without a reason.
  virtual bool ResamplePictureSaying(const QString& source, int width, int height, const QString& dest,
                                     QString* why) {
    (void)why;
    return ResamplePicture(source, width, height, dest);
  }
  // Draws a shape into path (PNG or GIF by the path's extension).
  virtual bool RenderShape(TXMLWebComponent* component, const QString& path) = 0;
  // Re-renders every drawn picture of the page into folder.
  virtual void BuildPreviews(TXMLWebPage* page, const QString& folder) = 0;
  // Before an export prepares its pages: makes at once, into folder, the
  // pictures that BuildPreviews (of the stale pages) and RenderShape (for
  // the pages) would make one at a time, and records them as drawn. By
  // default only pictures kept in the drawing cache are taken.
  virtual void DrawPictures(const QList<TXMLWebPage*>& stale, const QList<TXMLWebPage*>& pages,
                            const QString& folder);
};

// The registered renderer, or null.
PublishRenderer* GetPublishRenderer();
// Registers (null removes); the caller keeps ownership.
void SetPublishRenderer(PublishRenderer* renderer);

}  // namespace tavolin
