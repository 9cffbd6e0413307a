#include "forms/common/wImageBrowser.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QKeyEvent>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

#include "model/gwCommonFunc.h"
#include "platform/AlphaPixels.h"
#include "platform/PictureFile.h"
#include "platform/SvgDrawing.h"
#include "model/gwGlobal.h"

namespace tavolin {

namespace {

constexpr int kMargin = 10;
constexpr int kFolderRole = Qt::UserRole;
constexpr int kFileRole = Qt::UserRole;
// Folders below the library root are few and shallow; a deeper tree is not walked.
constexpr int kMaxDepth = 16;

const QStringList& pictureSuffixes() {
  static const QStringList s = {QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("jpg"),
                                QStringLiteral("jpeg"), QStringLiteral("bmp")};
  return s;
}

bool isBackgroundPath(const QString& folder) { return folder.toLower().contains(QLatin1String("background")); }

// The thumbnail drawn on its item: a light box with a frame.
QIcon itemIcon(const QImage& thumb, QSize area) {
  QImage canvas(area + QSize(2 * kMargin, 2 * kMargin), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(QColor(252, 252, 252));
  QPainter p(&canvas);
  p.setPen(QColor(236, 233, 216));
  p.drawRect(QRect(QPoint(kMargin - 1, kMargin - 1), area + QSize(1, 1)));
  if (!thumb.isNull())
    p.drawImage(kMargin + (area.width() - thumb.width()) / 2, kMargin + (area.height() - thumb.height()) / 2,
                PremultipliedArgb32(thumb));
  p.end();
  return QIcon(QPixmap::fromImage(canvas));
}

}  // namespace

TLibraryListView::TLibraryListView(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
}

QMimeData* TLibraryListView::mimeData(const QList<QListWidgetItem*>& items) const {
  if (items.isEmpty()) return nullptr;
  const QString file = items.first()->data(kFileRole).toString();
  if (file.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(file)});
  QByteArray smdd(3, '\0');
  smdd[0] = 1;
  smdd[1] = backgroundFolder ? 1 : 0;
  data->setData(QString::fromLatin1(kLibraryDragFormat), smdd);
  return data;
}

TfrmBrowseImage::TfrmBrowseImage(InsertHandler insert, QWidget* parent)
    // A tool window of the editor: it floats over the editor window only, so
    // a dialog opened while it is shown comes up above it, not behind it.
    : QWidget(parent, Qt::Tool), insert_(std::move(insert)) {
  setWindowTitle(QStringLiteral("Image Library"));
  auto* layout = new QVBoxLayout(this);
  // The desktop keeps the double clicks on the title bar to itself: this
  // strip of the window's own is where a double click rolls it up.
  Caption = new QLabel(QStringLiteral("Image Library"), this);
  Caption->setToolTip(QStringLiteral("Double-click to roll the window up or down"));
  Caption->setAutoFillBackground(true);
  Caption->setBackgroundRole(QPalette::Highlight);
  Caption->setForegroundRole(QPalette::HighlightedText);
  Caption->setContentsMargins(6, 2, 6, 2);
  Caption->installEventFilter(this);
  layout->addWidget(Caption);
  body_ = new QSplitter(this);
  tvBrowser = new QTreeWidget(body_);
  tvBrowser->setHeaderHidden(true);
  ListView = new TLibraryListView(body_);
  body_->addWidget(tvBrowser);
  body_->addWidget(ListView);
  body_->setStretchFactor(1, 1);
  layout->addWidget(body_, 1);
  resize(640, 420);
  // It opens over the editor window, not wherever the system puts a new
  // window (the screen's corner); it stays where the user moves it later.
  if (QWidget* owner = parent ? parent->window() : nullptr) {
    QRect r(QPoint(), size());
    r.moveCenter(owner->geometry().center());
    if (const QScreen* screen = owner->screen()) {
      const QRect avail = screen->availableGeometry();
      r.moveLeft(std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width() + 1)));
      r.moveTop(std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() - r.height() + 1)));
    }
    move(r.topLeft());
  }

  root_ = ResourceFolder;
  AddFolderNodes(nullptr, root_);
  tvBrowser->sortItems(0, Qt::AscendingOrder);
  connect(tvBrowser, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) ShowFolder(item->data(0, kFolderRole).toString());
  });
  connect(ListView, &QListWidget::itemDoubleClicked, this, [this] { InsertSelected(); });
}

void TfrmBrowseImage::AddFolderNodes(QTreeWidgetItem* parent, const QString& folder, int depth) {
  if (depth > kMaxDepth) return;
  const QStringList names =
      QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  for (const QString& name : names) {
    const QString path = IncludeTrailingSlash(folder) + name + QLatin1Char('/');
    auto* node = parent ? new QTreeWidgetItem(parent, QStringList(name))
                        : new QTreeWidgetItem(tvBrowser, QStringList(name));
    node->setData(0, kFolderRole, path);
    AddFolderNodes(node, path, depth + 1);
  }
}

QStringList TfrmBrowseImage::ListPictures(const QString& folder) {
  QStringList files;
  std::function<void(const QString&, int)> walk = [&](const QString& dir, int depth) {
    if (depth > kMaxDepth) return;
    const QDir d(dir);
    for (const QFileInfo& f : d.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name))
      if (pictureSuffixes().contains(f.suffix().toLower())) files << f.absoluteFilePath();
    for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
      walk(d.filePath(sub), depth + 1);
  };
  walk(folder, 0);
  files.sort();
  return files;
}

QImage TfrmBrowseImage::MakeThumbnail(const QString& file, int w, int h) {
  QImageReader reader(file);
  QImage img;
  if (ReaderTakesSvg(reader)) {
    // A drawing is drawn under its budget; past it, it shows no small picture.
    if (!LoadPicture(file, &img)) return {};
  } else {
    const QSize size = reader.size();
    // A picture too large to be one of the library's is not loaded.
    if (!size.isValid() || qint64(size.width()) * size.height() > 64LL * 1024 * 1024) return {};
    if (!PictureFileBitsComplete(file)) return {};  // nor one whose rows end early
    img = reader.read();
  }
  if (img.isNull()) return {};
  if (img.width() > w || img.height() > h)
    img = img.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return img;
}

bool TfrmBrowseImage::IsBackgroundFolder() const { return isBackgroundPath(current_); }

void TfrmBrowseImage::ShowFolder(const QString& folder) {
  if (folder.isEmpty() || folder == current_) return;
  current_ = folder;
  if (!lists_.contains(folder)) lists_.insert(folder, ListPictures(folder));
  const QString lower = folder.toLower();
  area_ = (lower.contains(QLatin1String("banner")) || lower.contains(QLatin1String("bar"))) ? QSize(320, 72)
                                                                                          : QSize(100, 100);
  ListView->setIconSize(area_ + QSize(2 * kMargin, 2 * kMargin));
  ListView->setGridSize(area_ + QSize(2 * kMargin + 4, 2 * kMargin + 4));
  ListView->backgroundFolder = IsBackgroundFolder();
  ListView->clear();
  queue_.clear();
  for (const QString& file : lists_.value(folder)) {
    auto* item = new QListWidgetItem(ListView);
    item->setData(kFileRole, file);
    item->setToolTip(QFileInfo(file).fileName());
    const auto cached = cache_.constFind(file + QLatin1Char('|') + QString::number(area_.width()));
    item->setIcon(itemIcon(cached != cache_.constEnd() ? *cached : QImage(), area_));
    if (cached == cache_.constEnd() || cached->isNull()) queue_ << file;
  }
  if (ListView->count() > 0) ListView->setCurrentRow(0);
  if (!queue_.isEmpty()) QTimer::singleShot(0, this, &TfrmBrowseImage::loadNextThumbnail);
}

void TfrmBrowseImage::loadNextThumbnail() {
  if (queue_.isEmpty()) return;
  const QString file = queue_.takeFirst();
  const QString key = file + QLatin1Char('|') + QString::number(area_.width());
  const QImage thumb = MakeThumbnail(file, area_.width(), area_.height());
  ++made_;
  // Not a readable picture: tried again the next time the folder is shown.
  if (!thumb.isNull()) cache_.insert(key, thumb);
  for (int i = 0; i < ListView->count(); ++i)
    if (ListView->item(i)->data(kFileRole).toString() == file) ListView->item(i)->setIcon(itemIcon(thumb, area_));
  if (!queue_.isEmpty()) QTimer::singleShot(0, this, &TfrmBrowseImage::loadNextThumbnail);
}

QString TfrmBrowseImage::SelectedPicture() const {
  QListWidgetItem* item = ListView->currentItem();
  return item && item->isSelected() ? item->data(kFileRole).toString() : QString();
}

void TfrmBrowseImage::InsertSelected() {
  const QString file = SelectedPicture();
  if (file.isEmpty() || !insert_) return;
  TwImageInfo info;
  if (!GetPictureSize(file, info.Width, info.Height)) return;
  info.FileName = file;
  insert_(100, 100, IsBackgroundFolder(), info);
}

void TfrmBrowseImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!tvBrowser->currentItem() && tvBrowser->topLevelItemCount() > 0)
    tvBrowser->setCurrentItem(tvBrowser->topLevelItem(0));
}

void TfrmBrowseImage::SetRolledUp(bool rolledUp) {
  if (rolledUp == rolledUp_) return;
  rolledUp_ = rolledUp;
  if (rolledUp) {
    restoreHeight_ = height();
    body_->hide();
    // Down to the strip: nothing else would show.
    const int h = layout()->contentsMargins().top() + layout()->contentsMargins().bottom() +
                  Caption->sizeHint().height();
    setFixedHeight(h);
  } else {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    body_->show();
    resize(width(), restoreHeight_);
  }
}

bool TfrmBrowseImage::eventFilter(QObject* watched, QEvent* event) {
  // The double click is then handled as usual (the label does nothing with it).
  if (watched == Caption && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    SetRolledUp(!rolledUp_);
  return QWidget::eventFilter(watched, event);
}

void TfrmBrowseImage::keyPressEvent(QKeyEvent* event) {
  // Escape hides it, as its close button does; the tree and the view pass
  // the key on.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmBrowseImage::closeEvent(QCloseEvent* event) {
  // Closing only hides the window; it is kept for the next use.
  hide();
  event->ignore();
}

QWidget* CreateImageLibraryWindow(QWidget* parent, TfrmBrowseImage::InsertHandler insert) {
  return new TfrmBrowseImage(std::move(insert), parent);
}

}  // namespace tavolin
