#pragma once
// "Settings": the design view's grid (display, snap, size, colour) and its
// guide border. OK stores the settings itself, except "Display Grid", which
// it hands to the caller.

#include <QDialog>

#include <functional>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tavolin {

class TfrmSettingGrid : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmSettingGrid(QWidget* parent = nullptr);

  void SetShowGrid(bool on);
  // clNone: the default colour.
  void SetGridColor(TColor color);
  TColor GridColorChoice() const { return color_; }
  // The controls take the settings (done on showing; tests call it).
  void LoadSettings();
  void cbShowGridClick();
  void cbShowGuideClick();
  void accept() override;
  void btnOKClick();

  bool ShowGrid = false;
  bool GridChanged = false;

  QCheckBox* cbShowGrid = nullptr;
  QCheckBox* cbSnaptoGrid = nullptr;
  QSpinBox* SpinEdit_GridSize = nullptr;
  QToolButton* tbiGridColor = nullptr;
  QCheckBox* cbShowGuide = nullptr;
  QLineEdit* EditWidth = nullptr;
  QLineEdit* EditHeight = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redrawColorButton();

  TColor color_ = clNone;
  bool loaded_ = false;
  QLabel* lblSize_ = nullptr;
  QLabel* lblColor_ = nullptr;
  QLabel* lblGuide_ = nullptr;
  QLabel* lblX_ = nullptr;
  QLabel* lblPixels_ = nullptr;
};

// Edit > "Settings..." (grid preferences) for the editor window: shows the
// dialog with the current display setting and colour; on OK *gridChanged
// tells whether size or colour changed and *showGrid is the chosen display.
// exec replaces the modal run in tests.
bool RunGridSettingsDialog(QWidget* parent, bool* gridChanged, bool* showGrid,
                           const std::function<bool(TfrmSettingGrid&)>& exec = {});

}  // namespace tavolin
