#pragma once
// The "Rollover Image" dialog: a picture that the published page swaps for
// a second one while the mouse is over it (optionally playing a sound), with
// an optional link and alternative text. The preview swaps the pictures the
// same way.

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QString>

#include <functional>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

// An image that reports the mouse entering and leaving it.
class TImage2 : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void mouseEntered();
  void mouseLeft();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class TfrmEditorRollover : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorRollover(QWidget* parent = nullptr);
  ~TfrmEditorRollover() override;

  void LoadFromComponent(const TXMLWebComponent* component);
  // Always false; the editor window sets the files flag from what was recorded.
  bool SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write);

  void BtnOriginalImageClick();
  void btnRollOverImageClick();
  void btnSoundClick();
  void btnLinkClick();
  void btnOKClick();
  // The preview's mouse: the mouse-over picture (and the sound) while inside.
  void PreviewEnter();
  void PreviewLeave();

  QString LinkUrl() const { return linkUrl_; }
  QString LinkTarget() const { return linkTarget_; }
  QString LinkTitle() const { return linkTitle_; }
  // What the preview shows now.
  QImage Shown() const;
  QImage Placeholder() const { return placeholder_; }

  // Seams for tests; by default the real dialogs and the desktop's player.
  std::function<QString(const QString& start, const QString& filter)> ChooseFile;
  std::function<bool(QString& url, QString& target, QString& title)> EditLink;
  std::function<void(const QString& file)> PlaySound;

  QLineEdit* EditImage1 = nullptr;
  QPushButton* BtnOriginalImage = nullptr;
  QLineEdit* EditImage2 = nullptr;
  QPushButton* btnRollOverImage = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TImage2* Image21 = nullptr;
  QLineEdit* EditAlt = nullptr;
  QLineEdit* EditSound = nullptr;
  QPushButton* btnSound = nullptr;
  QPushButton* btnLink = nullptr;

 private:
  void image1Changed();
  void image2Changed();
  // The normal picture at its own size, centred in the box when smaller.
  void placeNormal(const QImage& img);
  // Where a browse dialog starts: the box's file, else the folder setting.
  static QString startOf(const QLineEdit* box, const QString& folder);

  QImage normal_, over_, placeholder_;
  QWidget* canvas_ = nullptr;
  QString linkUrl_, linkTarget_, linkTitle_;
  bool inside_ = false;
};

// Insert: on OK the new rollover receives every setting.
bool RunRolloverInsertDialog(QWidget* parent, TXMLWebComponent* component,
                             const std::function<bool(TfrmEditorRollover&)>& exec = {});
// Edit: on OK the changes go into item (nothing written).
bool RunRolloverEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                           const std::function<bool(TfrmEditorRollover&)>& exec = {});

}  // namespace tavolin
