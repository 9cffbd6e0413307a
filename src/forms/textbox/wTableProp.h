#pragma once
// "Table Properties": a table's padding, spacing, border width and colours
// and, for the selected cells, their colours and alignment. The dialog
// offers three border colours (border, light, dark) and keeps them as
// chosen; the window derives the engine's border values from them.

#include <QDialog>

#include "forms/common/DialogButtons.h"
#include "platform/PlatformColors.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace tavolin {

class TColorButton;

class TfrmTableProperty : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmTableProperty(QWidget* parent = nullptr);

  void SetBorderWidth(int v);
  int GetBorderWidth() const;
  void SetCellPadding(int v);
  int GetCellPadding() const;
  void SetCellSpacing(int v);
  int GetCellSpacing() const;
  void SetBorderColor(TColor c) { setColor(1, c); }
  void SetLightColor(TColor c) { setColor(2, c); }
  void SetDarkColor(TColor c) { setColor(3, c); }
  void SetTableColor(TColor c) { setColor(4, c); }
  void SetCellBorderColor(TColor c) { setColor(5, c); }
  void SetCellLightColor(TColor c) { setColor(6, c); }
  void SetCellDarkColor(TColor c) { setColor(7, c); }
  void SetCellColor(TColor c) { setColor(8, c); }
  // -1 "(Default)", else the entry after it; 3 (justified) shows no entry.
  void SetCellHAlign(int v);
  void SetCellVAlign(int v);
  // Marks the cells page as used and shows its tab.
  void ShowCellPage();

  // The dialog's state, read by the window (clNone: not chosen).
  TColor Colors[8] = {clNone, clNone, clNone, clNone, clNone, clNone, clNone, clNone};
  TColor BorderColor() const { return Colors[0]; }
  TColor LightColor() const { return Colors[1]; }
  TColor DarkColor() const { return Colors[2]; }
  TColor TableColor() const { return Colors[3]; }
  TColor CellBorderColor() const { return Colors[4]; }
  TColor CellLightColor() const { return Colors[5]; }
  TColor CellDarkColor() const { return Colors[6]; }
  TColor CellColor() const { return Colors[7]; }
  int CellHAlign = -1;
  int CellVAlign = -1;
  bool CellPageUsed = false;
  // What a button shows for a colour not chosen (by tag 1 to 8).
  static TColor ShownDefault(int tag);

  QTabWidget* PageControl1 = nullptr;
  QWidget* tsTableProp = nullptr;
  QWidget* tsCellProp = nullptr;
  QSpinBox* SpinEdit_CellPadding = nullptr;
  QSpinBox* SpinEdit_CellSpacing = nullptr;
  QSpinBox* SpinEdit_BorderWidth = nullptr;
  TColorButton* tbiBorderColor = nullptr;
  TColorButton* tbiLightColor = nullptr;
  TColorButton* tbiDarkColor = nullptr;
  TColorButton* tbiBgColor = nullptr;
  QComboBox* cbCellAlignHor = nullptr;
  QComboBox* cbCellAlignVer = nullptr;
  TColorButton* tbiCellBorderColor = nullptr;
  TColorButton* tbiCellLtColor = nullptr;
  TColorButton* tbiCellDkColor = nullptr;
  TColorButton* tbiCellBgColor = nullptr;

  TColorButton* Button(int tag) const { return buttons_[tag - 1]; }

 private:
  void setColor(int tag, TColor c);
  TColorButton* buttons_[8] = {};
};

}  // namespace tavolin
