/*
 * Edits the design grid (display, snap, size, colour) and the guide border. The controls are
 * loaded from the globals once by LoadSettings, either on the first show or by a direct call. The
 * colour is held in color_, where clNone means the default, drawn and stored as clSilver. On OK,
 * btnOKClick writes snap and guide settings to the globals. It changes size and colour only when
 * they differ, rebuilding the grid image and setting GridChanged. It keeps the display choice in
 * the ShowGrid member for RunGridSettingsDialog to hand back.
 */
#include "forms/site/wSettingGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/common/ColorButton.h"
#include "forms/common/DialogButtons.h"
#include "model/gwCommonFunc.h"
#include "model/gwDataModule.h"

namespace tavolin {

namespace {
// Each entry is turned into a TColor by HtmlToColor when the menu is built, and its text is the
// menu item's label.
constexpr const char* kPalette[] = {"#C0C0C0", "#808080", "#000000", "#FF0000", "#00FF00", "#0000FF",
                                    "#FFFF00", "#00FFFF", "#FF00FF", "#800000", "#008000", "#000080"};
}

TfrmSettingGrid::TfrmSettingGrid(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Settings"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  cbShowGrid = new QCheckBox(QStringLiteral("Display Grid"), this);
  cbSnaptoGrid = new QCheckBox(QStringLiteral("Snap to Grid"), this);
  grid->addWidget(cbShowGrid, 0, 0, 1, 2);
  grid->addWidget(cbSnaptoGrid, 1, 0, 1, 2);
  lblSize_ = new QLabel(QStringLiteral("Grid Size: "), this);
  SpinEdit_GridSize = new QSpinBox(this);
  // setValue clamps out-of-range stored sizes into 5..99.
  SpinEdit_GridSize->setRange(5, 99);
  grid->addWidget(lblSize_, 2, 0);
  grid->addWidget(SpinEdit_GridSize, 2, 1);
  lblColor_ = new QLabel(QStringLiteral("Color: "), this);
  tbiGridColor = new QToolButton(this);
  tbiGridColor->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(tbiGridColor);
  // "Default Color" stores clNone; OK later stores it as clSilver.
  menu->addAction(QStringLiteral("Default Color"), this, [this] { SetGridColor(clNone); });
  menu->addSeparator();
  for (const char* html : kPalette) {
    const TColor c = HtmlToColor(QString::fromLatin1(html));
    // The colour is captured by value, so each action keeps its own entry.
    menu->addAction(QString::fromLatin1(html), this, [this, c] { SetGridColor(c); });
  }
  menu->addSeparator();
  menu->addAction(QStringLiteral("More Colors .."), this, [this] {
    TColor chosen = clNone;
    // The picker starts from the current colour, or silver for the default; a cancelled pick
    // leaves the colour unchanged.
    if (GlobalData().SelectColor(color_ == clNone ? clSilver : color_, &chosen, this)) SetGridColor(chosen);
  });
  tbiGridColor->setMenu(menu);
  grid->addWidget(lblColor_, 3, 0);
  grid->addWidget(tbiGridColor, 3, 1, Qt::AlignLeft);
  cbShowGuide = new QCheckBox(QStringLiteral("Display Guide Border"), this);
  grid->addWidget(cbShowGuide, 4, 0, 1, 2);
  lblGuide_ = new QLabel(QStringLiteral("Guide size: "), this);
  EditWidth = new QLineEdit(this);
  EditHeight = new QLineEdit(this);
  lblX_ = new QLabel(QStringLiteral("x"), this);
  lblPixels_ = new QLabel(QStringLiteral("pixels"), this);
  auto* guide = new QHBoxLayout;
  guide->addWidget(EditWidth);
  guide->addWidget(lblX_);
  guide->addWidget(EditHeight);
  guide->addWidget(lblPixels_);
  grid->addWidget(lblGuide_, 5, 0);
  grid->addLayout(guide, 5, 1);
  layout->addLayout(grid);

  auto* buttons = NewOkCancelRow();
  layout->addLayout(buttons);
  connect(cbShowGrid, &QCheckBox::toggled, this, &TfrmSettingGrid::cbShowGridClick);
  connect(cbShowGuide, &QCheckBox::toggled, this, &TfrmSettingGrid::cbShowGuideClick);
  // color_ is still clNone here, so the button first shows a silver swatch.
  redrawColorButton();
}

void TfrmSettingGrid::SetShowGrid(bool on) {
  // Inside this class, ShowGrid is the member, so LoadSettings later shows this value, not the
  // global.
  ShowGrid = on;
  cbShowGrid->setChecked(on);
}

void TfrmSettingGrid::SetGridColor(TColor color) {
  color_ = color;
  redrawColorButton();
}

void TfrmSettingGrid::redrawColorButton() {
  // The swatch is 24 x 14 with a silver outline; the rectangle is shrunk by one pixel so its right
  // and bottom edges fall inside the pixmap.
  QPixmap pm(24, 14);
  QPainter p(&pm);
  p.fillRect(pm.rect(), ToQColor(color_ == clNone ? clSilver : color_));
  p.setPen(ToQColor(clSilver));
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  p.end();
  tbiGridColor->setIcon(QIcon(pm));
}

void TfrmSettingGrid::showEvent(QShowEvent* event) {
  // Settings are loaded only the first time, so showing again keeps the user's edits; after
  // RunGridSettingsDialog has called LoadSettings, this does nothing.
  if (!loaded_) LoadSettings();
  QDialog::showEvent(event);
}

void TfrmSettingGrid::LoadSettings() {
  loaded_ = true;
  cbSnaptoGrid->setChecked(SnapToGrid);
  SpinEdit_GridSize->setValue(GridSize);
  SetGridColor(GridColor);
  cbShowGrid->setChecked(ShowGrid);
  EditWidth->setText(QString::number(GuideWidth));
  EditHeight->setText(QString::number(GuideHeight));
  cbShowGuide->setChecked(::tavolin::ShowGuide);
  // Cleared so that GridChanged reports only what the next OK changes.
  GridChanged = false;
  // setChecked fires toggled only on a change, so the enabled states are applied here directly.
  cbShowGridClick();
  cbShowGuideClick();
}

void TfrmSettingGrid::cbShowGridClick() {
  const bool on = cbShowGrid->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblSize_, lblColor_, SpinEdit_GridSize, tbiGridColor})
    w->setEnabled(on);
}

void TfrmSettingGrid::cbShowGuideClick() {
  const bool on = cbShowGuide->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblGuide_, lblX_, lblPixels_, EditWidth, EditHeight})
    w->setEnabled(on);
}

void TfrmSettingGrid::accept() {
  btnOKClick();
  QDialog::accept();
}

void TfrmSettingGrid::btnOKClick() {
  // Without this, OK on a never-shown dialog would write the controls' initial values into the
  // globals.
  if (!loaded_) LoadSettings();
  SnapToGrid = cbSnaptoGrid->isChecked();
  ::tavolin::ShowGuide = cbShowGuide->isChecked();
  bool ok = false;
  // Text that is not an integer, such as an empty field, leaves the guide size as it was; " 800 "
  // parses as 800 after trimming.
  int v = EditWidth->text().trimmed().toInt(&ok);
  if (ok) GuideWidth = v;
  v = EditHeight->text().trimmed().toInt(&ok);
  if (ok) GuideHeight = v;
  // The default is stored as clSilver, so choosing "Default Color" when the grid is already silver
  // counts as no change.
  const TColor chosen = color_ == clNone ? clSilver : color_;
  // The grid image is rebuilt only on a real change; for example, size 10 to 12 in the same colour
  // rebuilds it once.
  if (SpinEdit_GridSize->value() != GridSize || chosen != GridColor) {
    GridSize = SpinEdit_GridSize->value();
    GridColor = chosen;
    CreateGridImage(GridSize, GridColor);
    GridChanged = true;
  }
  // Only the member changes; the caller decides what to do with the global display setting.
  ShowGrid = cbShowGrid->isChecked();
}

bool RunGridSettingsDialog(QWidget* parent, bool* gridChanged, bool* showGrid,
                           const std::function<bool(TfrmSettingGrid&)>& exec) {
  TfrmSettingGrid dialog(parent);
  dialog.SetShowGrid(::tavolin::ShowGrid);
  dialog.SetGridColor(GridColor);
  // Loading here makes the controls reflect the preset display setting and colour even when exec
  // never shows the dialog.
  dialog.LoadSettings();
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  // On cancel the output pointers are left untouched.
  if (!ok) return false;
  if (gridChanged) *gridChanged = dialog.GridChanged;
  if (showGrid) *showGrid = dialog.ShowGrid;
  return true;
}

}  // namespace tavolin
