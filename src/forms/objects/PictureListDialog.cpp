/*
 * Keeps the subclass's parallel string lists in step with the picture list box. Each button edits
 * every column at the same index and then mirrors the change into lstFiles under a QSignalBlocker,
 * so the dialog's selection handlers do not fire in the middle of an edit. The lists belong to the
 * subclass and this class holds only pointers to them. The first list is the file column: the list
 * box shows it and its length sets the row count. Subclasses supply btnAddClick and can react to
 * removals through RowsRemoved.
 */
#include "forms/objects/PictureListDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

namespace tavolin {

namespace {

const QString kFilter = QStringLiteral(
    "All (*.gif *.png *.jpg *.jpeg);;CompuServe GIF Image (*.gif);;Portable Network Graphics (*.png);;"
    "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");

}  // namespace

TPictureListDialog::TPictureListDialog(QWidget* parent, QList<QStringList*> columns)
    : TOkCancelDialog(parent), columns_(std::move(columns)) {}

TPictureListDialog::~TPictureListDialog() = default;

QVBoxLayout* TPictureListDialog::NewPictureList(QWidget* parent) {
  lstFiles = new QListWidget(parent);
  btnAdd = new QPushButton(QStringLiteral("&Add"), parent);
  btnRemove = new QPushButton(QStringLiteral("&Remove"), parent);
  btnRemoveAll = new QPushButton(QStringLiteral("Re&move All"), parent);
  btnUp = new QPushButton(QStringLiteral("Move Up"), parent);
  btnDown = new QPushButton(QStringLiteral("Move Down"), parent);
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
  connect(btnRemoveAll, &QPushButton::clicked, this, [this] { btnRemoveAllClick(); });
  connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(); });
  connect(btnDown, &QPushButton::clicked, this, [this] { btnDownClick(); });
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {btnAdd, btnRemove, btnRemoveAll, btnUp, btnDown}) side->addWidget(b);
  return side;
}

QHBoxLayout* TPictureListDialog::OkCancelRow() {
  return NewOkCancelRow(QStringLiteral("OK"), QStringLiteral("Cancel"), [this] { btnOKClick(); });
}

void TPictureListDialog::btnOKClick() {
  // columns_.first() is the file column; with no rows OK is ignored and the dialog stays open.
  if (columns_.first()->isEmpty()) return;  // a gallery or show needs a picture
  accept();
}

QStringList TPictureListDialog::ChoosePictures() {
  const QStringList chosen =
      ChooseFiles ? ChooseFiles(ImagePath, kFilter) : QFileDialog::getOpenFileNames(this, QString(), ImagePath, kFilter);
  // Only a non-empty pick moves ImagePath, so a cancelled pick keeps the last folder. The folder
  // of the first chosen file is used, with a trailing slash added.
  if (!chosen.isEmpty()) ImagePath = IncludeTrailingSlash(QFileInfo(chosen.first()).absolutePath());
  return chosen;
}

void TPictureListDialog::FitToFiles() {
  // Example: with 3 files, 5 titles and 1 link, the titles lose their last two entries and the
  // links gain two empty strings.
  const qsizetype rows = columns_.first()->size();
  for (QStringList* l : columns_) {
    while (l->size() < rows) l->append(QString());
    while (l->size() > rows) l->removeLast();
  }
}

void TPictureListDialog::ShowFiles(int select) {
  // Refilling the box would otherwise emit selection signals for every intermediate row.
  const QSignalBlocker block(lstFiles);
  lstFiles->clear();
  lstFiles->addItems(*columns_.first());
  if (select >= 0 && select < lstFiles->count()) lstFiles->setCurrentRow(select);
}

int TPictureListDialog::selectedRow() const {
  const int i = lstFiles->currentRow();
  // Guards against the list box being out of step with the file column, for example current row 4
  // when only 3 files remain.
  return i >= 0 && i < columns_.first()->size() ? i : -1;
}

void TPictureListDialog::btnRemoveClick() {
  const int i = selectedRow();
  if (i < 0) return;
  // Removing the same index from every column keeps the rows aligned. The list item is taken out
  // on its own, so the box is not refilled and its scroll position is kept.
  for (QStringList* l : columns_) l->removeAt(i);
  {
    const QSignalBlocker block(lstFiles);
    delete lstFiles->takeItem(i);
    // The selection moves to the row that took the removed one's place, or to the new last row:
    // removing row 2 of 3 selects row 1.
    if (lstFiles->count()) lstFiles->setCurrentRow(std::min(i, lstFiles->count() - 1));
  }
  // Called after the blocker's scope has ended, so the dialog sees the box and the lists already
  // updated.
  RowsRemoved();
}

void TPictureListDialog::btnRemoveAllClick() {
  for (QStringList* l : columns_) l->clear();
  {
    const QSignalBlocker block(lstFiles);
    lstFiles->clear();
  }
  RowsRemoved();
}

void TPictureListDialog::btnUpClick() {
  const int i = selectedRow();
  if (i <= 0) return;
  moveRow(i, i - 1);
}

void TPictureListDialog::btnDownClick() {
  const int i = selectedRow();
  // Down stops at the last file row, so the swap below never reads past the end.
  if (i < 0 || i + 1 >= columns_.first()->size()) return;
  moveRow(i, i + 1);
}

void TPictureListDialog::moveRow(int from, int to) {
  // Swapping in every column carries titles and links along with their picture. Only the two
  // affected list items are retitled, rather than the whole box.
  for (QStringList* l : columns_) l->swapItemsAt(from, to);
  const QStringList& files = *columns_.first();
  const QSignalBlocker block(lstFiles);
  lstFiles->item(from)->setText(files[from]);
  lstFiles->item(to)->setText(files[to]);
  lstFiles->setCurrentRow(to);
}

}  // namespace tavolin
