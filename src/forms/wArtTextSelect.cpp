/*
 * Shows a gallery of WordArt presets to pick from. loadLibrary reads the presets from a library
 * file and renders each into a white thumbnail image. TArtTextGrid paints those images in kColumns
 * columns and turns clicks and arrow keys into SelectCell calls on the owning dialog. That dialog
 * holds the shared row_ and column_ that the grid reads when painting. exec rejects at once if the
 * file was missing, and GetSelectedArtText maps the chosen cell back to its preset.
 */
#include "forms/wArtTextSelect.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include "forms/DialogButtons.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "publish/cwArtText.h"

namespace tavolin {

// The grid of thumbnails: cells 120 x 90 with one-pixel lines between them.
class TArtTextGrid : public QWidget {
 public:
  explicit TArtTextGrid(TfrmArtTextSelector* owner) : QWidget(owner), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
  }
  // One step is a cell plus the line after it, so dividing a pixel position by the step gives the
  // column or row it falls in.
  static constexpr int kStepX = TfrmArtTextSelector::kCellWidth + TfrmArtTextSelector::kGridLineWidth;
  static constexpr int kStepY = TfrmArtTextSelector::kCellHeight + TfrmArtTextSelector::kGridLineWidth;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The whole area is filled with the Mid colour first, and the white cells are then painted
    // over it. The gaps left between the cells show as the grid lines.
    p.fillRect(rect(), palette().color(QPalette::Mid));
    for (int row = 0; row < owner_->rows_; ++row)
      for (int col = 0; col < TfrmArtTextSelector::kColumns; ++col) {
        const QRect cell(col * kStepX, row * kStepY, TfrmArtTextSelector::kCellWidth,
                         TfrmArtTextSelector::kCellHeight);
        p.fillRect(cell, Qt::white);
        const int index = row * TfrmArtTextSelector::kColumns + col;
        // Cells past the last preset stay plain white.
        if (index < int(owner_->thumbnails_.size())) p.drawImage(cell.topLeft(), owner_->thumbnails_[size_t(index)]);
        if (row == owner_->row_ && col == owner_->column_) {
          QStyleOptionFocusRect focus;
          focus.initFrom(this);
          // The focus frame and the highlight border are inset one pixel so they stay inside the
          // cell.
          focus.rect = cell.adjusted(1, 1, -1, -1);
          style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
          p.setPen(QPen(palette().color(QPalette::Highlight), 2));
          p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
      }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // With one-pixel lines, a click on a line pixel divides down into the cell before it. For
    // example, x = kCellWidth still gives column 0.
    const int col = e->position().toPoint().x() / kStepX, row = e->position().toPoint().y() / kStepY;
    // Clicks below the last row are ignored. A blank cell in the last row can still be selected
    // and then yields no preset.
    if (col < TfrmArtTextSelector::kColumns && row < owner_->rows_) owner_->SelectCell(row, col);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // The press is handled first so that the double-clicked cell is the one accepted.
    mousePressEvent(e);
    owner_->drwgrdArtTextDblClick();
  }
  void keyPressEvent(QKeyEvent* e) override {
    int row = owner_->row_, col = owner_->column_;
    switch (e->key()) {
      case Qt::Key_Left: --col; break;
      case Qt::Key_Right: ++col; break;
      case Qt::Key_Up: --row; break;
      case Qt::Key_Down: ++row; break;
      // Other keys go to the base class, so keys such as Enter and Escape still reach the dialog.
      default: QWidget::keyPressEvent(e); return;
    }
    // Arrow movement stops at the edges and does not wrap to the next row.
    if (row >= 0 && col >= 0 && col < TfrmArtTextSelector::kColumns && row < owner_->rows_)
      owner_->SelectCell(row, col);
  }

 private:
  TfrmArtTextSelector* owner_;
};

TfrmArtTextSelector::TfrmArtTextSelector(QWidget* parent, const QString& libraryFile) : QDialog(parent) {
  setWindowTitle(QStringLiteral("WordArt Gallery"));
  Label1 = new QLabel(QStringLiteral("Select a WordArt style:"), this);
  pnlContainer = new QWidget(this);
  scroller = new QScrollArea(pnlContainer);
  scroller->setFrameShape(QFrame::NoFrame);
  drwgrdArtText = new TArtTextGrid(this);
  scroller->setWidget(drwgrdArtText);
  auto* pl = new QVBoxLayout(pnlContainer);
  pl->setContentsMargins(1, 1, 1, 1);
  pl->addWidget(scroller);
  auto* buttons = NewOkCancelRow(*this, btnOK, btnCancel);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(8, 8, 8, 8);
  all->addWidget(Label1);
  all->addWidget(pnlContainer);
  all->addLayout(buttons);
  // An empty libraryFile falls back to the WordArt library under ComponentFolder.
  loadLibrary(libraryFile.isEmpty() ? ComponentFolder + QStringLiteral("arttext/WordArt.Lib") : libraryFile);
  // Must run after loadLibrary, because rows_ is set there and fixes the grid height.
  layoutGrid();
  drwgrdArtText->setFocus();
}

TfrmArtTextSelector::~TfrmArtTextSelector() = default;

void TfrmArtTextSelector::loadLibrary(const QString& file) {
  // A missing file sets missing_, so exec returns Rejected without ever showing the dialog.
  if (!QFileInfo(file).isFile()) {
    missing_ = true;
    ShowInfoMessageFor(this, QStringLiteral("Art Text template file does not exists! "));
    return;
  }
  // A file that is not a library leaves the grid empty.
  if (!LoadArtTextLibrary(file, &presets_)) return;
  // This is ceiling division. Exactly kColumns presets give (kColumns - 1) / kColumns + 1 = 1 row,
  // and kColumns + 1 give 2. No presets still give one row, so the grid never has zero height.
  rows_ = presets_.empty() ? 1 : (int(presets_.size()) - 1) / kColumns + 1;
  thumbnails_.reserve(presets_.size());
  for (const auto& preset : presets_) {
    QImage cell(kCellWidth, kCellHeight, QImage::Format_RGB32);
    cell.fill(Qt::white);
    const QSize size = preset->GetImageSize();
    {
      // A preset larger than its cell is centred and clipped.
      QPainter p(&cell);
      // A preset wider or taller than the cell gets a negative offset. Drawing into the fixed-size
      // image then crops both sides equally.
      preset->Draw((kCellWidth - size.width()) / 2, (kCellHeight - size.height()) / 2, p);
    }
    thumbnails_.push_back(cell);
  }
}

void TfrmArtTextSelector::layoutGrid() {
  const int gridWidth = kColumns * TArtTextGrid::kStepX;
  const int gridHeight = rows_ * TArtTextGrid::kStepY;
  drwgrdArtText->setFixedSize(gridWidth, gridHeight);
  // At most kVisibleRows rows are shown at once. A vertical scroll bar's width is added only when
  // there are more rows than that.
  const int shownRows = std::min(rows_, kVisibleRows);
  const int scrollBar = rows_ > kVisibleRows ? scroller->verticalScrollBar()->sizeHint().width() : 0;
  pnlContainer->setFixedSize(kColumns * kGridLineWidth + 482 + scrollBar,
                             shownRows * kCellHeight + shownRows * kGridLineWidth + 2);
  // The dialog is fixed to the container plus room for the label, the buttons and the margins.
  setFixedSize(pnlContainer->width() + 16,
               pnlContainer->height() + btnOK->sizeHint().height() + Label1->sizeHint().height() + 30);
}

int TfrmArtTextSelector::exec() {
  if (missing_) return QDialog::Rejected;
  return QDialog::exec();
}

TArtText* TfrmArtTextSelector::GetSelectedArtText() const {
  const int index = row_ * kColumns + column_;
  // A blank cell in the last row gives an index past the presets, and the result is then null.
  return index < int(presets_.size()) ? presets_[size_t(index)].get() : nullptr;
}

void TfrmArtTextSelector::SelectCell(int row, int column) {
  // Positions outside the grid are ignored, so row_ and column_ always name a real cell.
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  row_ = row;
  column_ = column;
  drwgrdArtText->update();
  // Scrolls so the selected cell is in view, with a margin of one cell height.
  scroller->ensureVisible(column * TArtTextGrid::kStepX, row * TArtTextGrid::kStepY, 0, kCellHeight);
}

void TfrmArtTextSelector::drwgrdArtTextDblClick() { accept(); }

}  // namespace tavolin
