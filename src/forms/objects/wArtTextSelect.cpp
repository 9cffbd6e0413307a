/*
 * Shows the presets of an art-text library file as a scrolling grid four cells wide and draws each
 * thumbnail only when its cell is first painted. The grid widget paints just the rows in its
 * exposed rectangle. A cell without a thumbnail asks the dialog, which queues the index for one
 * worker thread that draws from its own copies of the presets. Finished images return to the GUI
 * thread as queued calls to takeThumbnail, which stores each one and repaints its cell. The
 * destructor stops and joins the worker; Thumbnail() draws at once on the calling thread when an
 * image is needed immediately.
 */
#include "forms/objects/wArtTextSelect.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "publish/cwArtText.h"

namespace tavolin {

// The grid of thumbnails: cells 120 x 90 with one-pixel lines between them.
class TArtTextGrid : public QWidget {
 public:
  // StrongFocus lets the grid take the arrow keys whether it is reached by Tab or by a click.
  explicit TArtTextGrid(TfrmArtTextSelector* owner) : QWidget(owner), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
  }
  // Distance from one cell's origin to the next: 121 pixels across and 91 down. The background
  // left unpainted between cells forms the grid lines.
  static constexpr int kStepX = TfrmArtTextSelector::kCellWidth + TfrmArtTextSelector::kGridLineWidth;
  static constexpr int kStepY = TfrmArtTextSelector::kCellHeight + TfrmArtTextSelector::kGridLineWidth;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.fillRect(e->rect(), palette().color(QPalette::Mid));
    // Only the rows in view: a long library is drawn as it scrolls by.
    const int first = std::max(0, e->rect().top() / kStepY);
    // Example: a repaint of y 182 to 300 covers rows 2 to 3 (182/91 and 300/91), capped at the
    // library's last row.
    const int last = std::min(owner_->rows_ - 1, e->rect().bottom() / kStepY);
    for (int row = first; row <= last; ++row)
      for (int col = 0; col < TfrmArtTextSelector::kColumns; ++col) {
        const QRect cell(col * kStepX, row * kStepY, TfrmArtTextSelector::kCellWidth,
                         TfrmArtTextSelector::kCellHeight);
        // Every cell in a drawn row is whitened first, so the unused cells of a short last row
        // show blank.
        p.fillRect(cell, Qt::white);
        const int index = row * TfrmArtTextSelector::kColumns + col;
        // With 10 presets, row 2 holds only indexes 8 and 9; its last two cells stay empty.
        if (index < int(owner_->thumbnails_.size())) {
          const QImage& thumb = owner_->thumbnails_[size_t(index)];
          // Painting never waits for a thumbnail. A repeated request for a cell already asked for
          // is dropped in requestThumbnail, so repaints of a waiting cell queue nothing more.
          if (thumb.isNull()) owner_->requestThumbnail(index);
          else p.drawImage(cell.topLeft(), thumb);
        }
        // The selected cell gets the style's focus frame and a 2-pixel highlight rectangle, both
        // drawn one pixel inside the cell.
        if (row == owner_->row_ && col == owner_->column_) {
          QStyleOptionFocusRect focus;
          focus.initFrom(this);
          focus.rect = cell.adjusted(1, 1, -1, -1);
          style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
          p.setPen(QPen(palette().color(QPalette::Highlight), 2));
          p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
      }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Clicks on a grid line count toward the cell to its left or above it. Clicks right of the
    // last column or below the last row are ignored.
    const int col = e->position().toPoint().x() / kStepX, row = e->position().toPoint().y() / kStepY;
    if (col < TfrmArtTextSelector::kColumns && row < owner_->rows_) owner_->SelectCell(row, col);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Selecting first makes a double-click accept the cell under the pointer rather than the
    // previous selection.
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
      // Other keys go to the base class, which ignores them so they can reach the dialog (Enter,
      // Escape).
      default: QWidget::keyPressEvent(e); return;
    }
    // Moves past an edge are dropped rather than wrapped to the next row.
    if (row >= 0 && col >= 0 && col < TfrmArtTextSelector::kColumns && row < owner_->rows_)
      owner_->SelectCell(row, col);
  }

 private:
  TfrmArtTextSelector* owner_;
};

namespace {

// The preset drawn white-backed into its cell; a preset larger than its cell
// is centred and clipped.
QImage drawThumbnail(const TArtText& preset) {
  // The opaque, white-filled image lets a thumbnail drawn by the worker and one drawn by
  // Thumbnail() look the same.
  QImage cell(TfrmArtTextSelector::kCellWidth, TfrmArtTextSelector::kCellHeight, QImage::Format_RGB32);
  cell.fill(Qt::white);
  const QSize size = preset.GetImageSize();
  QPainter p(&cell);
  // Example: a 200 x 60 preset is drawn from (-40, 15), so 40 pixels are cut from each side.
  preset.Draw((TfrmArtTextSelector::kCellWidth - size.width()) / 2,
              (TfrmArtTextSelector::kCellHeight - size.height()) / 2, p);
  return cell;
}

}  // namespace

// One drawing thread with copies of the presets, so that what the window
// hands out is never read by it; the newest request is drawn first (the
// cells the user scrolled to last).
struct TfrmArtTextSelector::ThumbnailWork {
  // Deep copies made in loadLibrary; only the worker reads them.
  std::vector<std::unique_ptr<TArtText>> presets;
  std::mutex lock;
  std::condition_variable wake;
  // Used as a stack: back() is the newest request, so the cells scrolled to last come first.
  std::vector<int> wanted;
  // One flag per preset, set on the first request and not cleared in this code, so each index is
  // queued at most once.
  std::vector<char> asked;
  // Set under the lock by the destructor; run then returns even if requests are still waiting.
  bool stop = false;
  std::thread thread;

  void run(TfrmArtTextSelector* owner) {
    for (;;) {
      int index = -1;
      {
        std::unique_lock<std::mutex> l(lock);
        // The predicate covers spurious wake-ups and a notify sent before the wait began.
        wake.wait(l, [this] { return stop || !wanted.empty(); });
        if (stop) return;
        index = wanted.back();
        wanted.pop_back();
      }
      // Drawing happens outside the lock, so the GUI thread can keep queuing requests while a
      // thumbnail is drawn.
      const QImage image = drawThumbnail(*presets[size_t(index)]);
      // The window waits for this thread before it goes, so it is there to
      // receive what was posted.
      QMetaObject::invokeMethod(owner, [owner, index, image] { owner->takeThumbnail(index, image); },
                                Qt::QueuedConnection);
    }
  }
};

// The library is loaded before layoutGrid because the grid's height depends on rows_.
TfrmArtTextSelector::TfrmArtTextSelector(QWidget* parent, const QString& libraryFile) : TOkCancelDialog(parent) {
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
  auto* buttons = NewOkCancelRow();
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(8, 8, 8, 8);
  all->addWidget(Label1);
  all->addWidget(pnlContainer);
  all->addLayout(buttons);
  // An empty libraryFile falls back to the library in ComponentFolder.
  loadLibrary(libraryFile.isEmpty() ? ComponentFolder + QStringLiteral("arttext/WordArt.Lib") : libraryFile);
  layoutGrid();
  drwgrdArtText->setFocus();
}

TfrmArtTextSelector::~TfrmArtTextSelector() {
  // There is no work_ when the library was missing or unreadable, and no thread when no cell was
  // ever painted.
  if (!work_ || !work_->thread.joinable()) return;
  {
    const std::lock_guard<std::mutex> l(work_->lock);
    work_->stop = true;
  }
  // stop is set under the lock before notifying, so the worker cannot miss it between its check
  // and its wait.
  work_->wake.notify_all();
  work_->thread.join();
}

void TfrmArtTextSelector::loadLibrary(const QString& file) {
  // missing_ makes exec return Rejected at once, after this message has already been shown.
  if (!QFileInfo(file).isFile()) {
    missing_ = true;
    ShowInfoMessageFor(this, QStringLiteral("Art Text template file does not exists! "));
    return;
  }
  // A file that is not a library leaves the grid empty.
  if (!LoadArtTextLibrary(file, &presets_)) return;
  // Rounds up: 9 presets give (9 - 1) / 4 + 1 = 3 rows; an empty library still gets one blank row.
  rows_ = presets_.empty() ? 1 : (int(presets_.size()) - 1) / kColumns + 1;
  // Drawing every preset here would keep a large library's window from
  // opening for minutes: cells are drawn when they are shown.
  thumbnails_.resize(presets_.size());
  work_ = std::make_unique<ThumbnailWork>();
  // Every flag starts at zero, so every cell may ask once.
  work_->asked.assign(presets_.size(), 0);
  // The copies are made through Assign, so presets_, whose items GetSelectedArtText hands out, is
  // read only on the GUI thread.
  for (const auto& preset : presets_) {
    auto copy = std::make_unique<TArtText>();
    copy->Assign(preset.get());
    work_->presets.push_back(std::move(copy));
  }
}

void TfrmArtTextSelector::requestThumbnail(int index) {
  // Before a library is loaded work_ is null and requests are ignored.
  if (!work_ || index < 0 || index >= int(work_->presets.size())) return;
  {
    const std::lock_guard<std::mutex> l(work_->lock);
    if (work_->asked[size_t(index)]) return;
    work_->asked[size_t(index)] = 1;
    work_->wanted.push_back(index);
  }
  // The thread is started by the first request, so a dialog closed before its grid paints never
  // starts one.
  if (!work_->thread.joinable()) work_->thread = std::thread([this] { work_->run(this); });
  work_->wake.notify_one();
}

void TfrmArtTextSelector::takeThumbnail(int index, const QImage& image) {
  // Drops images for cells that are already filled, for example by Thumbnail() drawing the same
  // index while the worker was busy with it.
  if (index < 0 || index >= int(thumbnails_.size()) || !thumbnails_[size_t(index)].isNull()) return;
  thumbnails_[size_t(index)] = image;
  // Only that cell is repainted: index 9 lies in column 1, row 2, which is the 120 x 90 rectangle
  // at (121, 182).
  drwgrdArtText->update((index % kColumns) * TArtTextGrid::kStepX, (index / kColumns) * TArtTextGrid::kStepY,
                        kCellWidth, kCellHeight);
}

const QImage& TfrmArtTextSelector::Thumbnail(int index) const {
  // at() throws on a bad index. The mutable cache is filled here from presets_ on the caller's
  // thread.
  QImage& thumb = thumbnails_.at(size_t(index));
  if (thumb.isNull()) thumb = drawThumbnail(*presets_[size_t(index)]);
  return thumb;
}

int TfrmArtTextSelector::ThumbnailsDrawn() const {
  return int(std::count_if(thumbnails_.begin(), thumbnails_.end(), [](const QImage& i) { return !i.isNull(); }));
}

void TfrmArtTextSelector::layoutGrid() {
  const int gridWidth = kColumns * TArtTextGrid::kStepX;
  const int gridHeight = rows_ * TArtTextGrid::kStepY;
  drwgrdArtText->setFixedSize(gridWidth, gridHeight);
  const int shownRows = std::min(rows_, kVisibleRows);
  // Room for the vertical scroll bar is added only when there are more rows than kVisibleRows, the
  // only case in which the grid can scroll.
  const int scrollBar = rows_ > kVisibleRows ? scroller->verticalScrollBar()->sizeHint().width() : 0;
  // Example with 3 rows and no scroll bar: width 4 + 482 = 486 and height 3 * 90 + 3 + 2 = 275.
  pnlContainer->setFixedSize(kColumns * kGridLineWidth + 482 + scrollBar,
                             shownRows * kCellHeight + shownRows * kGridLineWidth + 2);
  // The dialog is fixed around the container plus the label and button row; for the example above
  // it is 502 wide.
  setFixedSize(pnlContainer->width() + 16,
               pnlContainer->height() + btnOK->sizeHint().height() + Label1->sizeHint().height() + 30);
}

int TfrmArtTextSelector::exec() {
  // The missing-library message was already shown during construction, so the dialog never opens.
  if (missing_) return QDialog::Rejected;
  return QDialog::exec();
}

TArtText* TfrmArtTextSelector::GetSelectedArtText() const {
  // The cells after the last preset in the final row give null.
  const int index = row_ * kColumns + column_;
  return index < int(presets_.size()) ? presets_[size_t(index)].get() : nullptr;
}

void TfrmArtTextSelector::SelectCell(int row, int column) {
  // Out-of-range cells are ignored, so the grid's handlers need not clamp.
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  row_ = row;
  column_ = column;
  // The whole grid is updated because the cell that lost the selection must be repainted too.
  drwgrdArtText->update();
  // Scrolls just enough to bring the chosen cell's row fully into view, with a margin of one cell
  // height around its top-left corner.
  scroller->ensureVisible(column * TArtTextGrid::kStepX, row * TArtTextGrid::kStepY, 0, kCellHeight);
}

void TfrmArtTextSelector::drwgrdArtTextDblClick() { accept(); }

}  // namespace tavolin
