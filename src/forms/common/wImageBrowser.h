#pragma once
// "Image Library": the pictures below the program's Resource folder as a
// folder tree and thumbnails. A double-click inserts the picture into the
// current page (or makes it the page background when it comes from a
// background folder); pictures can also be dragged onto the design view,
// carrying the "SMDD" format beside the file.

#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavolin {

struct TwImageInfo;

// The drag format of the library: byte 0 is 1, byte 1 the background flag, byte 2 is 0.
inline constexpr const char* kLibraryDragFormat = "SMDD";

// The library's thumbnail view: its drags carry the picture file and "SMDD".
class TLibraryListView : public QListWidget {
 public:
  explicit TLibraryListView(QWidget* parent = nullptr);
  bool backgroundFolder = false;
  // The drag's data: the picture's file and "SMDD".
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

class TfrmBrowseImage : public QWidget {
  Q_OBJECT
 public:
  // Inserts a picture at (x, y) of the visible page, or as its background.
  using InsertHandler = std::function<void(int x, int y, bool asBackground, const TwImageInfo& info)>;
  TfrmBrowseImage(InsertHandler insert, QWidget* parent = nullptr);

  // Every real subfolder below root, at every depth, sorted by name; links
  // are not followed.
  void AddFolderNodes(QTreeWidgetItem* parent, const QString& folder, int depth = 0);
  // Shows a folder's pictures (and those of its subfolders); nothing happens
  // when it is already shown.
  void ShowFolder(const QString& folder);
  QString CurrentFolder() const { return current_; }
  // The picture files of a folder and its subfolders, sorted; only picture
  // extensions, no links.
  static QStringList ListPictures(const QString& folder);
  // A thumbnail fitted into w x h; null for a file that is not a picture.
  static QImage MakeThumbnail(const QString& file, int w, int h);
  QSize ThumbArea() const { return area_; }
  bool IsBackgroundFolder() const;
  // Thumbnails still to be made for the shown folder.
  int ThumbnailsPending() const { return int(queue_.size()); }
  // How many pictures were loaded for thumbnails so far (each only once).
  int ThumbnailsMade() const { return made_; }
  // The picture of the selected thumbnail; empty without one.
  QString SelectedPicture() const;
  // Double-click: the selected picture into the page at (100, 100).
  void InsertSelected();

  // Rolled up, only the window's own caption strip shows; unrolled, the
  // height it had comes back. A double click on the strip toggles it.
  void SetRolledUp(bool rolledUp);
  bool RolledUp() const { return rolledUp_; }

  QLabel* Caption = nullptr;
  QTreeWidget* tvBrowser = nullptr;
  TLibraryListView* ListView = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void loadNextThumbnail();

  InsertHandler insert_;
  QSplitter* body_ = nullptr;
  bool rolledUp_ = false;
  int restoreHeight_ = 0;
  QString root_;
  QString current_;
  QSize area_{100, 100};
  QHash<QString, QImage> cache_;
  QHash<QString, QStringList> lists_;
  QStringList queue_;
  int made_ = 0;
};

// Builds the window for the editor, which keeps it and shows it.
QWidget* CreateImageLibraryWindow(QWidget* parent, TfrmBrowseImage::InsertHandler insert);

}  // namespace tavolin
