#pragma once
// The picture list of the gallery and slide-show dialogs: a list box of
// picture files and, row for row beside the files, the dialog's other lists
// (titles, links, sizes). Removing or moving a picture takes its row of every
// list with it, and the selection follows the picture.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "forms/common/DialogButtons.h"

class QHBoxLayout;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tavolin {

class TPictureListDialog : public TOkCancelDialog {
 public:
  ~TPictureListDialog() override;

  // "&Add": what a new row holds besides its file is the dialog's own.
  virtual void btnAddClick() = 0;
  void btnRemoveClick();
  void btnRemoveAllClick();
  void btnUpClick();
  void btnDownClick();
  // OK closes only with at least one picture.
  void btnOKClick();

  // Seam for tests; by default the real file dialog.
  std::function<QStringList(const QString& startFolder, const QString& filter)> ChooseFiles;

  QListWidget* lstFiles = nullptr;
  QPushButton *btnAdd = nullptr, *btnRemove = nullptr, *btnRemoveAll = nullptr, *btnUp = nullptr, *btnDown = nullptr;

 protected:
  // columns: the dialog's own lists, the files first.
  TPictureListDialog(QWidget* parent, QList<QStringList*> columns);

  // The pictures picked in the picture folder, which then becomes the
  // folder of the pick; empty when cancelled.
  QStringList ChoosePictures();
  // Every list as long as the files: short ones padded, long ones cut.
  void FitToFiles();
  // The list box shows the files again with row select chosen (none when
  // out of range), without telling the dialog.
  void ShowFiles(int select);
  // Makes the list box and its five buttons (in the dialog's focus order
  // where it calls this); the buttons come under each other in the layout
  // returned, for the dialog to place.
  QVBoxLayout* NewPictureList(QWidget* parent);
  // "OK" (through btnOKClick) and "Cancel".
  QHBoxLayout* OkCancelRow();
  // After a remove: the dialog may show what is now selected.
  virtual void RowsRemoved() {}

 private:
  // The selected row when it is a picture, else -1.
  int selectedRow() const;
  void moveRow(int from, int to);

  QList<QStringList*> columns_;
};

}  // namespace tavolin
