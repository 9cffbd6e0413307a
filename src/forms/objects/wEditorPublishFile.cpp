/*
 * Runs the "Publishing File" dialog, which keeps an editable list of file paths and one of three
 * upload folders for a publish-file object. The insert runner writes both values straight into a
 * new component. The edit runner first loads the component's values into the dialog, and on OK
 * passes them through an attribute updater bound to the item's list. The list widget itself holds
 * the files, so SetFiles, GetFiles and the three buttons all act on the same state.
 */
#include "forms/objects/wEditorPublishFile.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/common/AttrUpdate.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"

namespace tavolin {

TfrmEditorFile::TfrmEditorFile(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Publishing File"));
  auto* label = new QLabel(
      QStringLiteral("This option is used to include extra files which are part of the page. This does not embed "
                     "the files\ninto the page, but simply uploads the files to your server."),
      this);
  // Holds the files one path per row. GetFiles reads the rows back in order, so the row order is
  // the stored order.
  lstFiles = new QListWidget(this);
  btnAdd = new QPushButton(QStringLiteral("Add"), this);
  btnRemove = new QPushButton(QStringLiteral("Remove"), this);
  btnClear = new QPushButton(QStringLiteral("Remove All"), this);
  cbbDest = new QComboBox(this);
  cbbDest->addItems({QStringLiteral("(Root Folder)"), QStringLiteral("Folder for images"),
                     QStringLiteral("Folder for files")});
  // Root folder by default, which GetDestination reports as 2.
  cbbDest->setCurrentIndex(0);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* side = new QVBoxLayout;
  side->addWidget(btnAdd);
  side->addWidget(btnRemove);
  side->addWidget(btnClear);
  side->addStretch(1);
  auto* list = new QHBoxLayout;
  list->addWidget(lstFiles, 1);
  list->addLayout(side);
  auto* dest = new QHBoxLayout;
  dest->addWidget(new QLabel(QStringLiteral("Publish Destination:"), this));
  dest->addWidget(cbbDest, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(list, 1);
  layout->addLayout(dest);
  layout->addLayout(buttons);
  resize(460, 320);
}

TfrmEditorFile::~TfrmEditorFile() = default;

void TfrmEditorFile::SetDestination(int value) {
  // A value outside the three keeps the root folder.
  cbbDest->setCurrentIndex(value >= 2 && value <= 4 ? value - 2 : 0);
}

// Inverse of SetDestination. For example, "Folder for images" is index 1, which gives 1 + 2 = 3.
int TfrmEditorFile::GetDestination() const { return cbbDest->currentIndex() + 2; }

void TfrmEditorFile::SetFiles(const QString& commaText) {
  lstFiles->clear();
  // Empty entries in the comma text are dropped, so a stored "a,,b" shows two rows.
  for (const QString& f : SplitCommaText(commaText))
    if (!f.isEmpty()) lstFiles->addItem(f);
}

void TfrmEditorFile::GetFiles(QString& commaText) const { commaText = GetFiles(); }

QString TfrmEditorFile::GetFiles() const {
  QStringList files;
  for (int i = 0; i < lstFiles->count(); ++i) files << lstFiles->item(i)->text();
  return JoinCommaText(files);
}

void TfrmEditorFile::btnAddClick() {
  // The ChooseFiles seam replaces the file dialog. Either way, an empty result adds nothing.
  const QStringList files =
      ChooseFiles ? ChooseFiles() : QFileDialog::getOpenFileNames(this, QString(), UserFilesFolder());
  // New files go at the end. Paths already in the list are not checked, so a duplicate is added
  // again.
  lstFiles->addItems(files);
}

void TfrmEditorFile::btnRemoveClick() {
  const int i = lstFiles->currentRow();
  // currentRow is -1 when nothing is selected. takeItem hands the item to the caller, so it is
  // deleted here.
  if (i >= 0) delete lstFiles->takeItem(i);
}

void TfrmEditorFile::btnClearClick() { lstFiles->clear(); }

bool RunPublishFileInsertDialog(QWidget* parent, TXMLWebComponent* component,
                                const std::function<bool(TfrmEditorFile&)>& exec) {
  if (!component) return false;
  TfrmEditorFile dialog(parent);
  // A cancelled dialog leaves the component untouched.
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  component->SetAttrInt(QStringLiteral("destination"), dialog.GetDestination());
  component->SetAttr(QStringLiteral("files"), dialog.GetFiles());
  return true;
}

bool RunPublishFileEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                              const std::function<bool(TfrmEditorFile&)>& exec) {
  if (!page || !component || !item) return false;
  TfrmEditorFile dialog(parent);
  dialog.SetDestination(component->GetAttrInt(QStringLiteral("destination")));
  dialog.SetFiles(component->GetAttr(QStringLiteral("files")));
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  // With write false, the values go through the updater into the item's list. They are not written
  // to the component here.
  TAttrUpdater u(component, &item->Items, false);
  u.UpdateInt(QStringLiteral("destination"), dialog.GetDestination());
  u.UpdateAttr(QStringLiteral("files"), dialog.GetFiles());
  // Set on every OK, even when neither the files nor the destination changed.
  item->FilesChanged = true;
  return true;
}

}  // namespace tavolin
