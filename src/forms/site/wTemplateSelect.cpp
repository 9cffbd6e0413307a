/*
 * Lets the user browse and pick a template site file. FillCategories lists the template folder's
 * subfolders as categories under a fixed root and records each category's .wss files in lists_.
 * Thumbnails are decoded the first time a category is shown and cached in its entries.
 * GetSelectedTemplate gives the chosen file path, and accept refuses to close without one. In the
 * MyTemplates category, a context menu removes the selected template's folder. Removal happens
 * only after the folder is checked to be a real folder directly inside MyTemplatesFolder and the
 * user confirms.
 */
#include "forms/site/wTemplateSelect.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/common/DialogButtons.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/MessageService.h"
#include "platform/PictureFile.h"
#include "platform/XmlDom.h"

namespace tavolin {

namespace {

constexpr int kFileRole = Qt::UserRole;
// The sort compares this name case-insensitively, while the listing and removal checks compare it
// exactly.
const QString kMine = QStringLiteral("MyTemplates");
// Template site files are small; a larger file is not read for its preview.
constexpr qint64 kMaxTemplateFile = 16 * 1024 * 1024;
// A decoded preview larger than 2 MiB is not used.
constexpr qsizetype kMaxPreviewBytes = 2 * 1024 * 1024;

// Subfolders that are real folders, not links.
QStringList subfolders(const QString& folder) {
  return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
}

bool categoryLess(const QString& a, const QString& b) {
  const bool am = a.compare(kMine, Qt::CaseInsensitive) == 0;
  const bool bm = b.compare(kMine, Qt::CaseInsensitive) == 0;
  // When exactly one side is MyTemplates, it sorts after the other, so {"MyTemplates", "Business",
  // "art"} becomes "art", "Business", "MyTemplates".
  if (am != bm) return bm;
  return a.compare(b, Qt::CaseInsensitive) < 0;
}

// canonicalFilePath resolves links and returns an empty string for a path that does not exist.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

}  // namespace

TfrmTemplateSelect::TfrmTemplateSelect(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Select a Template"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  tvTemplates = new QTreeWidget(this);
  tvTemplates->setHeaderHidden(true);
  tvTemplates->setMaximumWidth(200);
  top->addWidget(tvTemplates);
  ThumbListView = new QListWidget(this);
  ThumbListView->setViewMode(QListView::IconMode);
  ThumbListView->setIconSize(QSize(kThumbWidth, kThumbHeight));
  // Each grid cell is wider than a thumbnail and taller by a line of caption text.
  ThumbListView->setGridSize(QSize(20 + 142, fontMetrics().height() + 147));
  ThumbListView->setResizeMode(QListView::Adjust);
  ThumbListView->setMovement(QListView::Static);
  ThumbListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ThumbListView->setContextMenuPolicy(Qt::CustomContextMenu);
  top->addWidget(ThumbListView, 1);
  layout->addLayout(top, 1);
  auto* buttons = NewOkCancelRow();
  layout->addLayout(buttons);
  connect(ThumbListView, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(ThumbListView, &QWidget::customContextMenuRequested, this, &TfrmTemplateSelect::showMenu);
  connect(tvTemplates, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            // The root cannot be chosen.
            if (current && !current->parent() && previous) {
              tvTemplates->setCurrentItem(previous);
              return;
            }
            ShowCategory();
          });
  connect(tvTemplates, &QTreeWidget::itemCollapsed, this,
          [](QTreeWidgetItem* item) { if (!item->parent()) item->setExpanded(true); });
  resize(720, 480);
  // Categories are filled after the signals are connected, so making the first category current
  // already shows its thumbnails.
  FillCategories();
}

QStringList TfrmTemplateSelect::ListTemplateFiles(const QString& category) {
  QStringList files;
  auto collect = [&files](const QString& folder) {
    for (const QString& name : subfolders(folder)) {
      // A template is folder/name/name.wss; a subfolder without that file is skipped.
      const QString file = folder + name + QLatin1Char('/') + name + QStringLiteral(".wss");
      if (QFileInfo(file).isFile()) files << file;
    }
  };
  collect(TemplatesFolder + category + QLatin1Char('/'));
  // MyTemplates also takes the user's own folder, and the merged list is sorted by full path.
  if (category == kMine && !MyTemplatesFolder.isEmpty()) collect(MyTemplatesFolder);
  files.sort();
  return files;
}

void TfrmTemplateSelect::FillCategories() {
  tvTemplates->clear();
  lists_.clear();
  auto* root = new QTreeWidgetItem(tvTemplates, QStringList(QStringLiteral("Templates")));
  QStringList categories = subfolders(TemplatesFolder);
  std::sort(categories.begin(), categories.end(), categoryLess);
  for (const QString& c : categories) {
    new QTreeWidgetItem(root, QStringList(c));
    QList<Entry> entries;
    // Entries start with no thumbnail and made false; ShowCategory decodes them when the category
    // is first shown.
    for (const QString& f : ListTemplateFiles(c)) entries.append(Entry{f, QImage(), false});
    lists_.insert(c, entries);
  }
  root->setExpanded(true);
  if (root->childCount() > 0) tvTemplates->setCurrentItem(root->child(0));
}

QString TfrmTemplateSelect::SelectedCategory() const {
  QTreeWidgetItem* item = tvTemplates->currentItem();
  // For the root or no current item the category is empty.
  return item && item->parent() ? item->text(0) : QString();
}

void TfrmTemplateSelect::ShowCategory() {
  ThumbListView->clear();
  const QString category = SelectedCategory();
  if (category.isEmpty()) return;
  QList<Entry>& entries = lists_[category];
  for (Entry& e : entries) {
    if (!e.made) {
      // Decoding happens once per entry; a preview that cannot be read leaves a white thumbnail
      // and is not retried, since made is set anyway.
      e.thumb = DecodeTemplatePreview(ReadTemplatePreview(e.file));
      e.made = true;
    }
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(e.thumb)),
                                     ThumbCaption(QFileInfo(e.file).completeBaseName(), fontMetrics()));
    item->setData(kFileRole, e.file);
    item->setToolTip(QFileInfo(e.file).completeBaseName());
    ThumbListView->addItem(item);
  }
  // The first template is selected, so OK works at once.
  if (ThumbListView->count() > 0) ThumbListView->setCurrentRow(0);
}

QString TfrmTemplateSelect::GetSelectedTemplate() const {
  QListWidgetItem* item = ThumbListView->currentItem();
  // An item that is current but not selected counts as no choice.
  return item && item->isSelected() ? item->data(kFileRole).toString() : QString();
}

void TfrmTemplateSelect::accept() {
  // Without a selection, OK leaves the dialog open.
  if (GetSelectedTemplate().isEmpty()) return;
  QDialog::accept();
}

QImage TfrmTemplateSelect::ReadTemplatePreview(const QString& siteFile) {
  const QFileInfo info(siteFile);
  // A missing file, or one over 16 MiB, gives a null image, which becomes a white thumbnail.
  if (!info.isFile() || info.size() > kMaxTemplateFile) return {};
  XmlDocument doc;
  if (!doc.loadFile(siteFile)) return {};
  const QString text = doc.documentElement().attribute(QStringLiteral("templatepreview"));
  if (text.isEmpty()) return {};
  // Base64 in lines: the decoder skips the line breaks.
  const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
  // Empty, oversized or incomplete bitmap data is refused before any decoding.
  if (bytes.isEmpty() || bytes.size() > kMaxPreviewBytes || !BmpBitsComplete(bytes, bytes.size())) return {};
  // Read as every picture of the program is: a drawing under its budget.
  return DecodedPictureBytes(bytes);
}

QImage TfrmTemplateSelect::DecodeTemplatePreview(const QImage& picture) {
  // Every thumbnail has the same fixed size on white, whatever the preview's size.
  QImage thumb(kThumbWidth, kThumbHeight, QImage::Format_RGB32);
  thumb.fill(Qt::white);
  if (!picture.isNull()) {
    QPainter p(&thumb);
    // Centred; a larger picture loses its edges.
    p.drawImage((kThumbWidth - picture.width()) / 2, (kThumbHeight - picture.height()) / 2, picture);
  }
  return thumb;
}

QString TfrmTemplateSelect::ThumbCaption(const QString& name, const QFontMetrics& metrics) {
  if (metrics.horizontalAdvance(name) <= kThumbWidth) return name;
  // A caption wider than the thumbnail keeps 8 characters, so "Corporate Blue" becomes
  // "Corporat..".
  return name.left(8) + QStringLiteral("..");
}

bool TfrmTemplateSelect::CanRemove() const { return SelectedCategory() == kMine && !GetSelectedTemplate().isEmpty(); }

void TfrmTemplateSelect::showMenu(const QPoint& pos) {
  // The menu appears only in the MyTemplates category.
  if (SelectedCategory() != kMine) return;
  QMenu menu(this);
  QAction* remove = menu.addAction(QStringLiteral("&Remove"));
  remove->setEnabled(CanRemove());
  // The position arrives in viewport coordinates and is mapped to the screen for the popup.
  if (menu.exec(ThumbListView->viewport()->mapToGlobal(pos)) == remove) RemoveSelected();
}

bool TfrmTemplateSelect::RemoveSelected() {
  if (!CanRemove()) return false;
  const QString file = GetSelectedTemplate();
  const QString folder = QFileInfo(file).absolutePath();
  // Only a real folder directly inside the user's MyTemplates folder goes;
  // the program's own templates and anything reached through a link stay.
  const QFileInfo folderInfo(folder);
  const QString mine = canonical(MyTemplatesFolder);
  // Removal is refused when the folder is a link, the user folder cannot be resolved, the folder's
  // parent is not the user folder, or the folder resolves elsewhere. Program templates listed
  // under MyTemplates fail the parent test.
  if (folderInfo.isSymLink() || mine.isEmpty() || canonical(folderInfo.absolutePath()) != mine ||
      canonical(folder) != mine + QLatin1Char('/') + folderInfo.fileName()) {
    ShowMessageBox(this, QStringLiteral("Only templates in your own template folder can be removed."),
                   MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // Answering No keeps the template.
  if (ShowMessageBox(this, QStringLiteral("Are you sure you want to remove the selected item? \n"),
                     MB_YESNO | MB_ICONQUESTION) == IDNO)
    return false;
  // The whole template folder goes, not only the .wss file.
  DeleteFolderTree(folder);
  QList<Entry>& entries = lists_[kMine];
  // The cached entry is dropped, so showing the category again does not list the removed template.
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.file == file; }),
                entries.end());
  // takeItem only detaches the item from the list, so it is deleted here.
  delete ThumbListView->takeItem(ThumbListView->currentRow());
  return true;
}

QString RunTemplateChooser(QWidget* parent, const std::function<bool(TfrmTemplateSelect&)>& exec) {
  TfrmTemplateSelect dialog(parent);
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  // Cancel gives an empty path.
  return ok ? dialog.GetSelectedTemplate() : QString();
}

}  // namespace tavolin
