#pragma once
// Insert > Image > "From &library...": the image library window, made on
// first use and kept; its pictures go into the page by double-click or by a
// drag onto the design view (the "SMDD" format beside the file).

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAction;
class QMenu;
class QMimeData;
class QToolBar;
class QWidget;

namespace tavolin {

class TfrmEditMain;

// A drop of the library's own drag: the picture goes in at the point, or
// becomes the page background when the drag says so. False when the data
// is not the library's (then it is an ordinary file drop).
bool DropLibraryPicture(TfrmEditMain* window, const QMimeData* data, QPoint client);

class LibraryCommands : public QObject {
 public:
  explicit LibraryCommands(TfrmEditMain* window);
  // After "From &files..." in Insert > Image and under the toolbar's Image button.
  void install(QMenu* insertMenu, QToolBar* toolBar);
  void actInsertLibraryExecute();
  void updateActions();
  QWidget* libraryWindow() const { return library_; }

 private:
  TfrmEditMain* window_;
  QAction* action_ = nullptr;
  QPointer<QWidget> library_;
};

LibraryCommands* InstallLibraryCommands(TfrmEditMain* window, QMenu* insertMenu, QToolBar* toolBar);

}  // namespace tavolin
