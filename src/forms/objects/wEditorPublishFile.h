#pragma once
// The "Publishing File" dialog: files that are uploaded with the page
// without appearing on it, and the folder of the published site they go to.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "forms/common/DialogButtons.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

class TfrmEditorFile : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorFile(QWidget* parent = nullptr);
  ~TfrmEditorFile() override;

  // 2 the site's root folder, 3 the pictures folder, 4 the files folder.
  void SetDestination(int value);
  int GetDestination() const;
  void SetFiles(const QString& commaText);
  void GetFiles(QString& commaText) const;
  QString GetFiles() const;

  void btnAddClick();
  void btnRemoveClick();
  void btnClearClick();

  // Seam for tests; by default the real file dialog. Empty when cancelled.
  std::function<QStringList()> ChooseFiles;

  QListWidget* lstFiles = nullptr;
  QComboBox* cbbDest = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnClear = nullptr;
};

// Insert: on OK the new object gets "destination" and "files".
bool RunPublishFileInsertDialog(QWidget* parent, TXMLWebComponent* component,
                                const std::function<bool(TfrmEditorFile&)>& exec = {});
// Edit: on OK the values that differ go into item, whose files flag is set.
bool RunPublishFileEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                              const std::function<bool(TfrmEditorFile&)>& exec = {});

}  // namespace tavolin
