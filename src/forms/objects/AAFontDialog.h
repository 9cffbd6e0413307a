#pragma once
// "Format WordArt": the text effects of art text (shadow, gradient, texture,
// blur, opacity, noise, spray, angle, outline) with a live preview.
// TAAFontDialog holds the settings and runs a TAAFontDlg form for each
// Execute, the way a common dialog does.

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"
#include "platform/TextEffect.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavolin {

// The preview: a caption drawn with the effects on a background colour.
class TAALabel : public QWidget {
  Q_OBJECT
 public:
  explicit TAALabel(QWidget* parent = nullptr);

  TextEffectSettings Effect;
  QFont Font;
  TColor FontColor = clBlack;
  TColor Color = clWhite;
  QString Caption = QStringLiteral("WordArt");

  // Drawing waits while suspended (many settings change at once).
  void SetUpdating(bool on);
  // The picture as painted now: background, text centred both ways.
  QImage Picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool updating_ = false;
};

// A colour swatch: a left click opens the shared colour dialog.
class TColorSwatch : public QWidget {
  Q_OBJECT
 public:
  explicit TColorSwatch(QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // What a left click does: the colour dialog at the swatch's colour.
  bool Pick();

 signals:
  void colorChosen();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TColor color_ = clBlack;
};

class TAAFontDlg : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TAAFontDlg(QWidget* parent = nullptr);

  TextEffectSettings GetEffect() const;
  void SetEffect(const TextEffectSettings& effect);
  QFont GetFont() const;
  void SetFont(const QFont& font);
  TColor GetMatteColor() const;
  void SetMatteColor(TColor color);
  QString TextureFileName() const { return textureFile_; }
  void SetTextureFileName(const QString& file) { textureFile_ = file; }
  void SetTextureFolder(const QString& folder) { textureFolder_ = folder; }

  void LoadControls();
  void Apply();
  // The three group check boxes: the rest of the group follows the box.
  void cbShadowClick(QCheckBox* sender);
  // "Select &Picture": false when cancelled or unreadable (told why).
  bool btnOpenPicClick();
  void btnClearPicClick();

  // Seams: the picture file dialog ("" when cancelled) and the font dialog.
  std::function<QString(const QString& folder)> ChoosePicture;
  std::function<bool(QFont* font)> ChooseFont;

  TAALabel* Preview = nullptr;
  QWidget* Panel1 = nullptr;
  QGroupBox* gbShadow = nullptr;
  QGroupBox* gbGradual = nullptr;
  QGroupBox* gbTexture = nullptr;
  QGroupBox* gbOther = nullptr;
  QCheckBox* cbShadow = nullptr;
  QSpinBox* seShadowBlur = nullptr;
  QSpinBox* seShadowAlpha = nullptr;
  QSpinBox* seOffsetX = nullptr;
  QSpinBox* seOffsetY = nullptr;
  TColorSwatch* spShadow = nullptr;
  QCheckBox* cbGradual = nullptr;
  TColorSwatch* spStartColor = nullptr;
  TColorSwatch* spEndColor = nullptr;
  QRadioButton* rbGradual[6] = {};
  QCheckBox* cbTexture = nullptr;
  QRadioButton* rbTexture[4] = {};
  QPushButton* btnOpenPic = nullptr;
  QPushButton* btnClearPic = nullptr;
  QSpinBox* seBlur = nullptr;
  QSpinBox* seAlpha = nullptr;
  QSpinBox* seNoise = nullptr;
  QSpinBox* seSpray = nullptr;
  QSpinBox* seAngle = nullptr;
  QCheckBox* cbOutline = nullptr;
  QCheckBox* cbHorzMirror = nullptr;
  QCheckBox* cbVertMirror = nullptr;
  TColorSwatch* shpMatte = nullptr;
  QPushButton* btnFont = nullptr;

 private:
  void ApplyControls();
  QGroupBox* groupOf(QCheckBox* box) const;

  QString textureFile_;
  QString textureFolder_;
  bool updating_ = false;
};

class TAAFontDialog : public QObject {
  Q_OBJECT
 public:
  explicit TAAFontDialog(QObject* parent = nullptr);

  TColor MatteColor = clWhite;
  QString TetureFileName;
  TextEffectSettings Effect;
  QFont Font;
  bool AllowChangeFont = false;
  QString TextureFolder;
  std::function<void()> OnShow;
  std::function<void()> OnClose;

  // Font and effect settings from another dialog component.
  void Assign(const TAAFontDialog& other);
  // Runs the form modally; true exactly when it closed with OK.
  bool Execute(QWidget* parent = nullptr);

 protected:
  void DoShow();
  void DoClose();
};

}  // namespace tavolin
