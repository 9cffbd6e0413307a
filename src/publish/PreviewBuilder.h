#pragma once
// The drawing side of preview re-rendering: turned images, shapes,
// navigation-bar buttons, art text, Flash and script previews.

#include "model/PreviewRenderer.h"
#include "publish/PublishRenderers.h"

#include <QList>

#include <functional>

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
  bool ResamplePictureSaying(const QString& source, int width, int height, const QString& dest,
                             QString* why) override;
  // Final: DrawPictures makes what these would, on other threads.
  bool RenderShape(TXMLWebComponent* component, const QString& path) final;
  void BuildPreviews(TXMLWebPage* page, const QString& folder) final;
  void DrawPictures(const QList<TXMLWebPage*>& stale, const QList<TXMLWebPage*>& pages,
                    const QString& folder) override;
};

// What a drawn picture of the object depends on: its attributes (and its
// shared master's) but for its place on the page, its links and the names of
// the files drawn or written for it, its child elements, the format the
// picture is written in and the files it is drawn from (where, how large,
// when last changed).
QString DrawingKey(const TXMLWebComponent* component);
// True when the picture last drawn for the object is the file `named`, was
// drawn from the attributes it has now and is still there.
bool IsDrawingCurrent(const TXMLWebComponent* component, const QString& named);
// Records `file` as the object's picture drawn from its present attributes and
// removes the picture drawn before it, unless another object of its page
// names that one too.
void RecordDrawing(TXMLWebComponent* component, const QString& file);

// The file the object's picture is drawn into: the one it names when that is
// a drawing's name in folder (a file of ours, or none yet), not its own
// picture, and no other object of its page names it, so that drawing it
// again leaves the site as it was (and an undone step finds its picture);
// else a new name from GenerateName.
QString DrawingName(const TXMLWebComponent* component, const QString& folder, const QString& prefix,
                    const QString& ext);
// For a copy of an object (pasted, or on a cloned page; not a placeholder of
// a shared object): when it names a drawing in folder, it
// gets a file of its own with the same picture, so that drawing one of them
// again never changes the other's.
void GiveOwnDrawing(TXMLWebComponent* copy, const QString& folder);

// Makes the object's picture in the file `name` (its extension names the
// format): when the drawing cache holds a picture drawn from the object's
// present key, that is written; otherwise `draw` draws it and the picture is
// kept in the cache for later sessions. On success the file is recorded as
// the object's drawing. Shapes and turned pictures go through it.
bool MakeDrawing(TXMLWebComponent* component, const QString& name,
                 const std::function<bool(const QString&)>& draw);

// Before the pages' previews are built: the pictures of their shapes and
// turned pictures that are not current are taken from the drawing cache
// together, several files at a time, and recorded as drawn, so that building
// the previews draws only what the cache does not hold.
void TakeKeptDrawings(const QList<TXMLWebPage*>& pages, const QString& folder);

// What building the previews of the stale pages (shapes, turned pictures,
// art text) and preparing the pages for publication (shapes drawn only for
// it) would draw one at a time, made at once: taken from the drawing cache
// or drawn on up to DrawingThreads() threads, written into folder and
// recorded as the objects' drawings, so that those steps find them current.
// A picture that cannot be made here is left to them: they try it again and
// report what fails as they always do.
void DrawPagePictures(const QList<TXMLWebPage*>& stale, const QList<TXMLWebPage*>& pages,
                      const QString& folder);
// How many threads draw the pictures of an export; 0 (the default) means
// one per processor the program may run on.
void SetDrawingThreads(int threads);
int DrawingThreads();

// While one exists (an export), what DrawPagePictures makes is remembered:
// the bytes of each picture file, so that copying it out needs no read of the
// file, and which objects' drawings it checked, so that building the previews
// and preparing the pages do not check them again. Only the thread that makes
// the scope uses what it remembers; everything is forgotten at its end.
class ExportPicturesScope {
 public:
  ExportPicturesScope();
  ~ExportPicturesScope();
  ExportPicturesScope(const ExportPicturesScope&) = delete;
  ExportPicturesScope& operator=(const ExportPicturesScope&) = delete;
};
// The bytes of the file at path as this export made it in the working folder
// (a null array when it made none there or no scope is open).
QByteArray MadePictureBytes(const QString& path);

// Pictures drawn and pictures taken from the drawing cache since start-up.
struct DrawingStats {
  long long drawn = 0;
  long long fromCache = 0;
  long long drawnAhead = 0;  // of those drawn: by DrawPagePictures
};
DrawingStats GetDrawingStats();
// Empties the drawing cache (the pictures kept from earlier sessions).
void ClearDrawingCache();
// The folder of the drawing cache: "Tavolin/drawings" in the user's cache
// folder (private, bounded); empty when it cannot be used.
QString DrawingCacheFolder();

// The picture of a script object that shows one ("jspreview"): its chosen
// file when that exists, else the stored picture decoded into folder.
void RestoreScriptPicture(TXMLWebComponent* component, const QString& folder);

// Installs the program-wide builder as the model's preview renderer. Called
// once at start-up (a static library cannot register itself).
void RegisterPreviewBuilder();

}  // namespace tavolin
