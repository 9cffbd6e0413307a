/*
 * Shows a printed document (PDF bytes) page by page in a scrolling view, inside a print preview
 * dialog. TPreviewPages loads the bytes from an in-memory buffer, keeps each page's size in pixels
 * and stacks the pages vertically with kGap around them at the current zoom. On paint, each page
 * in sight is rendered only for the visible strip plus some room, and that image is cached as a
 * tile. Tiles of pages out of sight are dropped, and every zoom change drops all of them.
 * TfrmPrintPreview puts a toolbar over the view: zoom and fit act on it directly, while print,
 * page setup and orientation only emit signals.
 */
#include "editor/output/wPrintPreview.h"

#include <QActionGroup>
#include <QBuffer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavolin {

namespace {

constexpr int kGap = 16;           // around and between the sheets
// PDF sizes come in points of 1/72 inch; this turns them into pixels at 96 dpi, so a 595 x 842
// point sheet becomes about 793 x 1123 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// Upper bound for SetDocument's wait while the document is still Loading; after that the status at
// that moment decides.
constexpr int kDocumentWaitMs = 10000;

}  // namespace

// ---- TPreviewPages ----------------------------------------------------------------------

TPreviewPages::TPreviewPages(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("PreviewPages"));
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setSingleStep(20);
}

// The document is released while the buffer it was loaded from still exists.
TPreviewPages::~TPreviewPages() {
  tiles_.clear();
  document_.reset();
}

bool TPreviewPages::SetDocument(const QByteArray& pdf) {
  // Everything is cleared first, so a failed load leaves an empty view with no stale pages or
  // tiles.
  tiles_.clear();
  pageSizes_.clear();
  document_.reset();
  bytes_.reset();
  // Empty input still relayouts, so the scroll ranges fall to zero and currentPageChanged(-1) is
  // emitted.
  if (pdf.isEmpty()) {
    relayout();
    return false;
  }
  // The buffer is a member rather than a local because the document is loaded from this device.
  bytes_ = std::make_unique<QBuffer>();
  bytes_->setData(pdf);
  bytes_->open(QIODevice::ReadOnly);
  document_ = std::make_unique<QPdfDocument>();
  document_->load(bytes_.get());
  // Read from memory the document is ready at once or after a turn of the loop.
  if (document_->status() == QPdfDocument::Status::Loading) {
    // A local event loop blocks the caller but keeps handling events until the status leaves
    // Loading or the timer quits it.
    QEventLoop loop;
    connect(document_.get(), &QPdfDocument::statusChanged, &loop, [&loop](QPdfDocument::Status s) {
      if (s != QPdfDocument::Status::Loading) loop.quit();
    });
    QTimer::singleShot(kDocumentWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // A document with no pages counts as a failure; document and buffer are then released, so
  // paintEvent draws only the background.
  const bool ok = document_->status() == QPdfDocument::Status::Ready && document_->pageCount() > 0;
  if (ok)
    for (int i = 0; i < document_->pageCount(); ++i)
      pageSizes_ << document_->pagePointSize(i) * kPixelsPerPoint;
  else {
    document_.reset();
    bytes_.reset();
  }
  relayout();
  return ok;
}

int TPreviewPages::PageCount() const { return int(pageSizes_.size()); }

void TPreviewPages::SetZoom(double zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // An explicit zoom ends fit mode, so later resizes no longer rescale.
  fit_ = Fit::None;
  if (std::abs(zoom - zoom_) < 1e-9) return;
  // The point in the middle of the view stays there.
  const double along = contentSize().height() > 0
                           ? (verticalScrollBar()->value() + viewport()->height() / 2.0) / contentSize().height()
                           : 0;
  zoom_ = zoom;
  // Tiles drawn at the old scale no longer match.
  tiles_.clear();
  relayout();
  verticalScrollBar()->setValue(int(along * contentSize().height() - viewport()->height() / 2.0));
}

void TPreviewPages::FitWidth() {
  fit_ = Fit::Width;
  relayout();
}

void TPreviewPages::FitPage() {
  fit_ = Fit::Page;
  relayout();
}

QRect TPreviewPages::pageRect(int page) const {
  // Pages are centred in the wider of content and viewport. Each height is rounded the same way as
  // in contentSize, so the two agree: at zoom 1 with 1123-pixel sheets, page 2 starts at
  // 16+2*(1123+16) = 2294.
  const int width = std::max(contentSize().width(), viewport()->width());
  int top = kGap;
  for (int i = 0; i < page; ++i) top += int(std::lround(pageSizes_[i].height() * zoom_)) + kGap;
  const QSize size(int(std::lround(pageSizes_[page].width() * zoom_)),
                   int(std::lround(pageSizes_[page].height() * zoom_)));
  return QRect(QPoint((width - size.width()) / 2, top), size);
}

QSize TPreviewPages::contentSize() const {
  double width = 0;
  int height = kGap;
  for (const QSizeF& s : pageSizes_) {
    width = std::max(width, s.width() * zoom_);
    height += int(std::lround(s.height() * zoom_)) + kGap;
  }
  // Width is the widest page plus a gap on each side; with no pages the height is 0, so nothing
  // scrolls.
  return QSize(int(std::lround(width)) + 2 * kGap, pageSizes_.isEmpty() ? 0 : height);
}

void TPreviewPages::relayout() {
  if (!pageSizes_.isEmpty() && fit_ != Fit::None) {
    double widest = 0, tallest = 0;
    for (const QSizeF& s : pageSizes_) {
      widest = std::max(widest, s.width());
      tallest = std::max(tallest, s.height());
    }
    // Scale at which the widest page fits between the gaps: a 1000-pixel viewport and 793-pixel
    // sheets give (1000-32)/793, about 1.22. Page fit also takes the tallest page into account.
    const double byWidth = (viewport()->width() - 2.0 * kGap) / widest;
    const double byHeight = (viewport()->height() - 2.0 * kGap) / tallest;
    const double zoom = std::clamp(fit_ == Fit::Width ? byWidth : std::min(byWidth, byHeight), kMinZoom, kMaxZoom);
    // Tiles are kept when a resize leaves the scale unchanged.
    if (std::abs(zoom - zoom_) > 1e-9) {
      zoom_ = zoom;
      tiles_.clear();
    }
  }
  const QSize content = contentSize();
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setRange(0, std::max(0, content.height() - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  viewport()->update();
  // The signal goes out only on a change, including to -1 when the document goes away.
  const int page = CurrentPage();
  if (page != lastPage_) {
    lastPage_ = page;
    emit currentPageChanged(page);
  }
}

int TPreviewPages::CurrentPage() const {
  if (pageSizes_.isEmpty()) return -1;
  // The page counted is the one at the vertical middle of the view: the first whose bottom, with
  // its trailing gap, reaches that line. Past the last page, the last page is returned.
  const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
  for (int i = 0; i < PageCount(); ++i)
    if (pageRect(i).bottom() + kGap >= middle) return i;
  return PageCount() - 1;
}

qint64 TPreviewPages::CachedBytes() const {
  qint64 n = 0;
  for (const Tile& t : tiles_) n += t.image.sizeInBytes();
  return n;
}

void TPreviewPages::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  relayout();
}

void TPreviewPages::scrollContentsBy(int, int) {
  // The viewport is repainted in full because paintEvent takes its offsets from the scroll bar
  // values.
  viewport()->update();
  const int page = CurrentPage();
  if (page != lastPage_) {
    lastPage_ = page;
    emit currentPageChanged(page);
  }
}

void TPreviewPages::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  p.fillRect(e->rect(), palette().color(QPalette::Dark));
  if (!document_) return;
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const QRect view(scroll, viewport()->size());
  const qreal ratio = devicePixelRatioF();
  QHash<int, Tile> kept;
  for (int i = 0; i < PageCount(); ++i) {
    const QRect sheet = pageRect(i);
    // Pages are in order from the top, so the first one below the view ends the loop.
    if (sheet.top() > view.bottom()) break;
    if (!sheet.intersects(view)) continue;
    const QRect onScreen = sheet.translated(-scroll);
    p.fillRect(onScreen.translated(3, 3), palette().color(QPalette::Shadow));
    p.fillRect(onScreen, Qt::white);
    // Only the part in sight is drawn, with some room for scrolling.
    const QRect seen = sheet.intersected(view).translated(-sheet.topLeft());
    Tile tile = tiles_.value(i);
    // A tile is rendered again when it is missing or no longer covers the visible part.
    if (tile.image.isNull() || !tile.part.contains(seen)) {
      // Half a view height is added above and below, clipped to the sheet: with a 600-pixel view
      // and rows 100..400 in sight, rows 0..700 are drawn, so small scrolls reuse the tile.
      const QRect part = seen.adjusted(0, -view.height() / 2, 0, view.height() / 2)
                             .intersected(QRect(QPoint(0, 0), sheet.size()));
      QPdfDocumentRenderOptions options;
      // Rendering is done in device pixels: the whole page is scaled to the sheet's size, and the
      // clip picks out the part.
      options.setScaledSize(sheet.size() * ratio);
      options.setScaledClipRect(QRect(part.topLeft() * ratio, part.size() * ratio));
      tile.part = part;
      tile.image = document_->render(i, part.size() * ratio, options);
      // Without the ratio set, drawImage would paint the image at device size instead of logical
      // size.
      tile.image.setDevicePixelRatio(ratio);
    }
    p.drawImage(onScreen.topLeft() + tile.part.topLeft(), tile.image);
    kept.insert(i, tile);
  }
  // Pages out of sight give their pictures back.
  tiles_ = std::move(kept);
}

// ---- TfrmPrintPreview ---------------------------------------------------------------------

TfrmPrintPreview::TfrmPrintPreview(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPrintPreview"));
  setWindowTitle(QStringLiteral("Print Preview"));
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("tbPreview"));
  pages_ = new TPreviewPages(this);
  // Creates a toolbar action with an object name and an optional shortcut, its trigger run with
  // the dialog as context.
  auto add = [this, bar](const char* name, const QString& caption, const QKeySequence& key, auto handler) {
    QAction* a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  // Printing and page setup are left to whoever connects these signals.
  add("actPreviewPrint", QStringLiteral("&Print..."), QKeySequence::Print, [this] { emit printRequested(); });
  add("actPreviewPageSetup", QStringLiteral("Page Set&up..."), QKeySequence(), [this] { emit pageSetupRequested(); });
  portrait_ = add("actPreviewPortrait", QStringLiteral("P&ortrait"), QKeySequence(),
                  [this] { emit orientationRequested(QPageLayout::Portrait); });
  landscape_ = add("actPreviewLandscape", QStringLiteral("&Landscape"), QKeySequence(),
                   [this] { emit orientationRequested(QPageLayout::Landscape); });
  // An exclusive group: one orientation stays checked, portrait until ShowOrientation says
  // otherwise.
  auto* orientation = new QActionGroup(this);
  for (QAction* a : {portrait_, landscape_}) {
    a->setCheckable(true);
    orientation->addAction(a);
  }
  portrait_->setChecked(true);
  bar->addSeparator();
  add("actPreviewZoomOut", QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut,
      [this] { pages_->SetZoom(pages_->Zoom() / 1.25); });
  add("actPreviewZoomIn", QStringLiteral("Zoom &In"), QKeySequence::ZoomIn,
      [this] { pages_->SetZoom(pages_->Zoom() * 1.25); });
  add("actPreviewFitWidth", QStringLiteral("Fit &Width"), QKeySequence(), [this] { pages_->FitWidth(); });
  add("actPreviewWholePage", QStringLiteral("&Whole Page"), QKeySequence(), [this] { pages_->FitPage(); });
  bar->addSeparator();
  pageLabel_ = new QLabel(bar);
  pageLabel_->setObjectName(QStringLiteral("lblPreviewPage"));
  pageLabel_->setContentsMargins(8, 0, 8, 0);
  bar->addWidget(pageLabel_);
  // The spacer pushes Close to the far end of the bar.
  auto* spacer = new QWidget(bar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  add("actPreviewClose", QStringLiteral("&Close"), QKeySequence(), [this] { reject(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(pages_, 1);
  // Scrolling and relayout report page changes here, which keeps the label current.
  connect(pages_, &TPreviewPages::currentPageChanged, this, [this] { updatePageLabel(); });
  resize(800, 640);
}

TfrmPrintPreview::~TfrmPrintPreview() = default;

bool TfrmPrintPreview::SetDocument(const QByteArray& pdf) {
  const bool ok = pages_->SetDocument(pdf);
  // Called directly because a new document of another length may leave the current page unchanged,
  // and then no signal is emitted.
  updatePageLabel();
  return ok;
}

void TfrmPrintPreview::ShowOrientation(QPageLayout::Orientation orientation) {
  (orientation == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
}

void TfrmPrintPreview::updatePageLabel() {
  const int count = pages_->PageCount();
  // One-based, for example "Page 1 of 3"; empty when there is no document.
  pageLabel_->setText(count > 0 ? QStringLiteral("Page %1 of %2").arg(pages_->CurrentPage() + 1).arg(count)
                                : QString());
}

}  // namespace tavolin
