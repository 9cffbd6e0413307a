#pragma once
// "Fill Effects": how a drawn shape is filled, with a two-colour gradient of
// one of eighteen kinds or with a picture, tiled or stretched.

#include <QDialog>

#include <functional>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace tavolin {

class TXMLWebComponent;

class TfrmFillShape : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmFillShape(QWidget* parent = nullptr);

  // No colour shows white.
  void SetColorOne(TColor color);
  void SetColorTwo(TColor color);
  // -1 picture, 1 to 18 gradient (style (n-1) div 4, variant (n-1) mod 4).
  void SetFillStyle(int style);
  void LoadFromComponent(TXMLWebComponent* component);
  void SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) const;

  // The gradient style button (0 to 4) and the preview (0 to 3); the fifth
  // style draws two variants only, so its variant stays at 0 or 1.
  void SetGradientStyle(int style);
  void SetVariant(int variant);
  int GradientStyle() const { return style_; }
  int Variant() const { return variant_; }
  // OK: the fill style from the page and the choices.
  void btnOKClick();

  TColor ColorOne() const { return colorOne_; }
  TColor ColorTwo() const { return colorTwo_; }
  int FillStyle() const { return fillStyle_; }
  bool PicturePage() const;
  void ShowPicturePage(bool on);
  QString PictureFile() const;
  void SetPictureFile(const QString& file);
  bool Tiled() const;
  void SetTiled(bool tiled);
  // The preview image k (0 to 3) as drawn.
  QImage Preview(int k) const;

  // Seam for tests; by default the picture file dialog. "" when cancelled.
  std::function<QString(const QString& start)> ChoosePicture;

  QTabWidget* PageControl1 = nullptr;
  QToolButton* styleButtons[5] = {};
  QToolButton* previews[4] = {};
  QToolButton* tbxColorOne = nullptr;
  QToolButton* tbxColorTwo = nullptr;
  QLineEdit* EditPicture = nullptr;
  QPushButton* btnBrowse = nullptr;
  QRadioButton* rbTiled = nullptr;
  QRadioButton* rbStretched = nullptr;

 private:
  void drawPreviews();
  void updateOk();
  void pickColor(bool one);

  TColor colorOne_ = 0xFFFFFF;
  TColor colorTwo_ = 0x808080;
  int fillStyle_ = 5;
  int style_ = 1;
  int variant_ = 0;
};

}  // namespace tavolin
