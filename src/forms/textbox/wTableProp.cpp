/*
 * Edits table properties and, optionally, cell properties: padding, spacing, border width, two
 * alignments and eight colours. Each colour button carries a tag from 1 to 8 that indexes both
 * buttons_ and Colors at tag − 1. Tags 1 to 4 belong to the table page and 5 to 8 to the cells
 * page. Every colour, chosen or initial, goes through setColor, which stores it and repaints the
 * button, drawing the shown default when no colour is set. The cells tab stays hidden until
 * ShowCellPage.
 */
#include "forms/textbox/wTableProp.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/common/ColorButton.h"
#include "forms/common/DialogButtons.h"

namespace tavolin {

// Tags 2 and 6 (light), 3 and 7 (dark) and 4 and 8 (background) each share one default. Tags 1 and
// 5, the border colours, fall to the last case.
TColor TfrmTableProperty::ShownDefault(int tag) {
  switch (tag) {
    case 2:
    case 6: return 0xC0C0C0;
    case 3:
    case 7: return 0x808080;
    case 4:
    case 8: return 0xFFFFFF;
    default: return 0x000000;
  }
}

TfrmTableProperty::TfrmTableProperty(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Table Properties"));
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  layout->addWidget(PageControl1);
  // Padding, spacing and border width all accept values from 0 to 999.
  auto spin = [](QWidget* owner) {
    auto* s = new QSpinBox(owner);
    s->setRange(0, 999);
    return s;
  };
  // The button is registered under its tag before anything can call setColor, which looks it up by
  // tag.
  auto colorButton = [this](QWidget* owner, int tag) {
    auto* b = new TColorButton(QStringLiteral("Default Color"), QStringLiteral("More Colors .."), owner);
    b->setText(QStringLiteral("Color"));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setProperty("tag", tag);
    buttons_[tag - 1] = b;
    connect(b, &TColorButton::colorChosen, this, [this, tag](TColor c) { setColor(tag, c); });
    return b;
  };

  tsTableProp = new QWidget(PageControl1);
  auto* tablePage = new QVBoxLayout(tsTableProp);
  auto* cells = new QGroupBox(QStringLiteral("Cells"), tsTableProp);
  auto* cellsForm = new QFormLayout(cells);
  SpinEdit_CellPadding = spin(cells);
  SpinEdit_CellSpacing = spin(cells);
  cellsForm->addRow(QStringLiteral("Cell Padding: "), SpinEdit_CellPadding);
  cellsForm->addRow(QStringLiteral("Cell Spacing: "), SpinEdit_CellSpacing);
  tablePage->addWidget(cells);
  auto* borders = new QGroupBox(QStringLiteral("Borders"), tsTableProp);
  auto* bordersForm = new QFormLayout(borders);
  SpinEdit_BorderWidth = spin(borders);
  bordersForm->addRow(QStringLiteral("Border Width: "), SpinEdit_BorderWidth);
  tbiBorderColor = colorButton(borders, 1);
  tbiLightColor = colorButton(borders, 2);
  tbiDarkColor = colorButton(borders, 3);
  bordersForm->addRow(QStringLiteral("Border Color: "), tbiBorderColor);
  bordersForm->addRow(QStringLiteral("Light Color: "), tbiLightColor);
  bordersForm->addRow(QStringLiteral("Dark Color: "), tbiDarkColor);
  tablePage->addWidget(borders);
  auto* back = new QGroupBox(QStringLiteral("Background"), tsTableProp);
  auto* backForm = new QFormLayout(back);
  tbiBgColor = colorButton(back, 4);
  backForm->addRow(QStringLiteral("Color: "), tbiBgColor);
  tablePage->addWidget(back);
  PageControl1->addTab(tsTableProp, QStringLiteral("Table"));

  tsCellProp = new QWidget(PageControl1);
  auto* cellPage = new QVBoxLayout(tsCellProp);
  auto* lay = new QGroupBox(QStringLiteral("Layout"), tsCellProp);
  auto* layForm = new QFormLayout(lay);
  cbCellAlignHor = new QComboBox(lay);
  cbCellAlignHor->addItems({QStringLiteral("(Default)"), QStringLiteral("Left"), QStringLiteral("Right"),
                            QStringLiteral("Center")});
  cbCellAlignVer = new QComboBox(lay);
  cbCellAlignVer->addItems({QStringLiteral("(Default)"), QStringLiteral("Top"), QStringLiteral("Center"),
                            QStringLiteral("Bottom")});
  layForm->addRow(QStringLiteral("Hori&zontal: "), cbCellAlignHor);
  layForm->addRow(QStringLiteral("&Vertical: "), cbCellAlignVer);
  cellPage->addWidget(lay);
  auto* cellBorders = new QGroupBox(QStringLiteral("Borders"), tsCellProp);
  auto* cellBordersForm = new QFormLayout(cellBorders);
  tbiCellBorderColor = colorButton(cellBorders, 5);
  tbiCellLtColor = colorButton(cellBorders, 6);
  tbiCellDkColor = colorButton(cellBorders, 7);
  cellBordersForm->addRow(QStringLiteral("Border Color:  "), tbiCellBorderColor);
  cellBordersForm->addRow(QStringLiteral("Light Color:  "), tbiCellLtColor);
  cellBordersForm->addRow(QStringLiteral("Dark Color:  "), tbiCellDkColor);
  cellPage->addWidget(cellBorders);
  auto* cellBack = new QGroupBox(QStringLiteral("Background"), tsCellProp);
  auto* cellBackForm = new QFormLayout(cellBack);
  tbiCellBgColor = colorButton(cellBack, 8);
  cellBackForm->addRow(QStringLiteral("Color: "), tbiCellBgColor);
  cellPage->addWidget(cellBack);
  PageControl1->addTab(tsCellProp, QStringLiteral("Cells "));
  // Tab 1 is the cells page; it stays hidden until ShowCellPage.
  PageControl1->setTabVisible(1, false);

  AddOkCancelButtons(*layout);
  // Entry 0 is "(Default)", so indexes 0 to 3 store −1 to 2. activated fires only on a user
  // choice, so SetCellHAlign and SetCellVAlign store the value themselves.
  connect(cbCellAlignHor, &QComboBox::activated, this, [this](int i) { CellHAlign = i - 1; });
  connect(cbCellAlignVer, &QComboBox::activated, this, [this](int i) { CellVAlign = i - 1; });

  // This runs only after all eight buttons exist, because setColor dereferences buttons_[tag − 1].
  // Every colour starts as clNone and shows its default face.
  for (int tag = 1; tag <= 8; ++tag) setColor(tag, clNone);
}

void TfrmTableProperty::setColor(int tag, TColor c) {
  Colors[tag - 1] = c;
  // The tag must be 1 to 8; any other value indexes outside both arrays.
  TColorButton* b = buttons_[tag - 1];
  b->SetColor(c);
  // Not chosen: the colour the table will show for it.
  if (c == clNone) {
    // After SetColor, the face is replaced by an 8×8 swatch of ShownDefault(tag), so an unset tag
    // 6 shows the same swatch as an unset tag 2.
    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(ToQColor(ShownDefault(tag)));
    b->SetFace(face);
  }
}

void TfrmTableProperty::SetBorderWidth(int v) { SpinEdit_BorderWidth->setValue(v); }
int TfrmTableProperty::GetBorderWidth() const { return SpinEdit_BorderWidth->value(); }
void TfrmTableProperty::SetCellPadding(int v) { SpinEdit_CellPadding->setValue(v); }
int TfrmTableProperty::GetCellPadding() const { return SpinEdit_CellPadding->value(); }
void TfrmTableProperty::SetCellSpacing(int v) { SpinEdit_CellSpacing->setValue(v); }
int TfrmTableProperty::GetCellSpacing() const { return SpinEdit_CellSpacing->value(); }

void TfrmTableProperty::SetCellHAlign(int v) {
  CellHAlign = v;
  // Values −1 to 2 select entries 0 to 3. Any other value clears the selection (index −1) while
  // CellHAlign still keeps it, so 5 leaves the box blank yet stores 5.
  cbCellAlignHor->setCurrentIndex(v >= -1 && v <= 2 ? v + 1 : -1);
}

void TfrmTableProperty::SetCellVAlign(int v) {
  CellVAlign = v;
  // This uses the same mapping as SetCellHAlign, including the blank box for values outside −1 to
  // 2.
  cbCellAlignVer->setCurrentIndex(v >= -1 && v <= 2 ? v + 1 : -1);
}

void TfrmTableProperty::ShowCellPage() {
  // The flag records that the cells tab was made visible.
  CellPageUsed = true;
  PageControl1->setTabVisible(1, true);
}

}  // namespace tavolin
