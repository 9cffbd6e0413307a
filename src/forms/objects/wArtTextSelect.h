#pragma once
// "WordArt Gallery": the preset styles of the program's WordArt library as a
// grid of thumbnails, four to a row; the chosen preset starts a new art text.

#include <QDialog>
#include <QImage>

#include <memory>
#include <vector>

#include "forms/common/DialogButtons.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace tavolin {

class TArtText;
class TArtTextGrid;

class TfrmArtTextSelector : public TOkCancelDialog {
  Q_OBJECT
 public:
  static constexpr int kColumns = 4;
  static constexpr int kCellWidth = 120;
  static constexpr int kCellHeight = 90;
  static constexpr int kGridLineWidth = 1;
  // Rows shown before the grid scrolls.
  static constexpr int kVisibleRows = 5;

  // libraryFile: empty takes the program's Component folder + "arttext/WordArt.Lib".
  explicit TfrmArtTextSelector(QWidget* parent = nullptr, const QString& libraryFile = QString());
  ~TfrmArtTextSelector() override;

  // Without a library the dialog has said so and closes without a choice.
  int exec() override;

  // The preset of the focused cell; null past the last preset. It belongs
  // to the gallery.
  TArtText* GetSelectedArtText() const;
  int PresetCount() const { return int(presets_.size()); }
  int RowCount() const { return rows_; }
  // The thumbnail of a preset, drawn now when it has not been yet.
  const QImage& Thumbnail(int index) const;
  // Thumbnails drawn so far: the grid draws them as their cells are shown.
  int ThumbnailsDrawn() const;
  void SelectCell(int row, int column);
  int SelectedRow() const { return row_; }
  int SelectedColumn() const { return column_; }
  // A double-click on the grid: closes with OK.
  void drwgrdArtTextDblClick();
  bool LibraryMissing() const { return missing_; }

  QLabel* Label1 = nullptr;
  QWidget* pnlContainer = nullptr;
  TArtTextGrid* drwgrdArtText = nullptr;
  QScrollArea* scroller = nullptr;

 private:
  friend class TArtTextGrid;
  struct ThumbnailWork;
  void loadLibrary(const QString& file);
  void layoutGrid();
  // A shown cell whose thumbnail is missing asks for it; it is drawn away
  // from the window and arrives through takeThumbnail.
  void requestThumbnail(int index);
  void takeThumbnail(int index, const QImage& image);

  std::vector<std::unique_ptr<TArtText>> presets_;
  mutable std::vector<QImage> thumbnails_;  // null until drawn
  std::unique_ptr<ThumbnailWork> work_;
  int rows_ = 3;
  int row_ = 0;
  int column_ = 0;
  bool missing_ = false;
};

}  // namespace tavolin
