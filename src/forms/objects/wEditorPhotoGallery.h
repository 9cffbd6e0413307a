#pragma once
// The "Photo Gallery" dialog: the gallery's pictures in order, each with its
// title and size, and the settings from which the page writer builds the
// gallery: thumbnails, spacing, shadow, border, title font and where a
// picture opens.

#include <QString>
#include <QStringList>

#include <functional>

#include "forms/objects/PictureListDialog.h"
#include "model/gwGlobal.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

class TfrmEditorGallery : public TPictureListDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorGallery(QWidget* parent = nullptr);
  ~TfrmEditorGallery() override;

  void LoadFromComponent(const TXMLWebComponent* component);
  // True when "files" changed, or "thumb" changed with thumbnails on (always
  // without a list).
  bool SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write);

  // "&Add": the chosen readable pictures are appended with their names and sizes.
  void btnAddClick() override;
  void lstFilesClick();
  void SetBorderColor(TColor c);
  void SetTitleColor(TColor c);

  int Count() const { return files_.size(); }
  QStringList Files() const { return files_; }
  QStringList Titles() const { return titles_; }
  QStringList Widths() const { return widths_; }
  QStringList Heights() const { return heights_; }
  int TitleStyle() const { return titleStyle_; }

  // Seam for tests; by default the real dialog.
  std::function<bool(TColor&)> ChooseColor;

  QLineEdit* edtTitle = nullptr;
  QLabel* Image1 = nullptr;
  QComboBox* cbTarget = nullptr;
  QLineEdit* edtFrameName = nullptr;
  QSpinBox* SpinEdit_ThumbWidth = nullptr;
  QSpinBox* SpinEdit_ThumbHeight = nullptr;
  QCheckBox* chkThumb = nullptr;
  QCheckBox* chkMaitain = nullptr;
  QSpinBox* SpinEdit_Spacing = nullptr;
  QSpinBox* SpinEdit_Padding = nullptr;
  QCheckBox* chkShadow = nullptr;
  QSpinBox* SpinEdit_BorderWidth = nullptr;
  QLabel* lblBorderColor = nullptr;
  QToolButton* tbiBorderColor = nullptr;
  QCheckBox* chkTitle = nullptr;
  QListWidget* lstFonts = nullptr;
  QComboBox* cbTextSize = nullptr;
  QToolButton* sBtnBold = nullptr;
  QToolButton* sBtnItalic = nullptr;
  QToolButton* sBtnUnderLine = nullptr;
  QToolButton* tbiTextColor = nullptr;

 private:
  // The picture now selected is previewed.
  void RowsRemoved() override { lstFilesClick(); }
  void chkTitleClick();
  void rseBorderWidthChange();
  void styleClicked();
  void refreshColorButtons();
  QString selectedFont() const;

  QStringList files_, titles_, widths_, heights_;
  int titleStyle_ = 0;
  TColor titleColor_ = clNone;
  TColor borderColor_ = clNone;
  QString storedFont_;  // a stored font that is not installed is kept
  QList<QLabel*> titleLabels_;
};

// Insert: on OK the new gallery receives every setting.
bool RunGalleryInsertDialog(QWidget* parent, TXMLWebComponent* component,
                            const std::function<bool(TfrmEditorGallery&)>& exec = {});
// Edit: on OK the changes go into item (nothing written), with its files flag.
bool RunGalleryEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                          const std::function<bool(TfrmEditorGallery&)>& exec = {});

}  // namespace tavolin
