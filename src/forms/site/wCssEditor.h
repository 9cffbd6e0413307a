#pragma once
// "Text Link Style Sheet": the site's named link styles, listed with a
// preview; add, edit, remove, rename and import from another site file. The
// dialog works on its own copy, which the caller takes over on OK.

#include <QDialog>

#include <functional>
#include <memory>

#include "forms/common/DialogButtons.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavolin {

class TLinkStylePreview;
class TXMLWebCssStyle;
class TXMLWebSite;
class TfrmCssEditorItem;

class TfrmCssEditor : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmCssEditor(QWidget* parent = nullptr);
  ~TfrmCssEditor() override;

  void LoadFromCssStyle(TXMLWebCssStyle* styles);
  TXMLWebCssStyle* Styles() const { return styles_.get(); }
  void FillStyleList();
  void ShowPreview();

  void BtnAddClick();
  void btnRemoveClick();
  void btnEditClick();
  void btnRenameClick();
  // The end of renaming a row: checks the trimmed text and names the style
  // or puts the old name back.
  void StyleListEdited(int row, const QString& text);
  void btnImportClick();
  // Imports the styles of a site file; false when it could not be read.
  bool ImportFromFile(const QString& fileName);

  // Runs the item dialog modally; tests replace it.
  using ItemRunner = std::function<bool(TfrmCssEditorItem&)>;
  void SetItemRunner(ItemRunner runner) { itemRunner_ = std::move(runner); }

  QListWidget* StyleList = nullptr;
  TLinkStylePreview* Preview = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnRename = nullptr;
  QPushButton* btnImport = nullptr;

 private:
  void selectRow(int row);
  void onItemChanged(QListWidgetItem* item);
  bool runItem(TfrmCssEditorItem& dialog);

  std::unique_ptr<TXMLWebCssStyle> styles_;
  ItemRunner itemRunner_;
  bool filling_ = false;
};

// The Format menu's "Text Link Style Sheet...": on OK the site's link
// styles take over the dialog's copy and the site counts as changed.
// Returns whether they did. exec replaces the modal run in tests.
bool RunLinkStyleDialog(QWidget* parent, TXMLWebSite* site,
                        const std::function<bool(TfrmCssEditor&)>& exec = {});

}  // namespace tavolin
