/*
 * Builds and drives the photo gallery dialog: a picture list with per-picture titles and a
 * preview, above a grid of display settings. Four parallel string lists, files_, titles_, widths_
 * and heights_, hold one entry per picture. btnAddClick appends to all four, and the title box
 * edits titles_ in place. The two colours live in borderColor_ and titleColor_ and the style bits
 * in titleStyle_, not in widgets. LoadFromComponent splits comma text into the lists and sets
 * every control, and SaveToComponent joins the lists back and writes every setting.
 */
#include "forms/objects/wEditorPhotoGallery.h"

#include "forms/objects/DialogFiles.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/common/AttrUpdate.h"
#include "forms/common/ColorButton.h"
#include "forms/objects/ObjectDialogRun.h"
#include "model/SiteReferences.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/PictureFile.h"

namespace tavolin {

namespace {

// Font sizes offered in the size box. A stored size missing from this list leaves no selection,
// and saving then writes "10".
const int kSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Preview area in pixels; lstFilesClick fits each picture into it.
const QSize kPreviewBox(120, 90);
// Every colour swatch, in the menus and on the two colour buttons, is drawn at 16 by 16.
QIcon colorIcon(TColor c) { return SwatchIcon(c, QSize(16, 16)); }

}  // namespace

// The four parallel lists are handed to the base by address.
TfrmEditorGallery::TfrmEditorGallery(QWidget* parent)
    : TPictureListDialog(parent, {&files_, &titles_, &widths_, &heights_}) {
  setWindowTitle(QStringLiteral("Photo Gallery"));

  // ---- the pictures ----
  auto* side = NewPictureList(this);
  edtTitle = new QLineEdit(this);
  setTabOrder(lstFiles, edtTitle);  // the title box follows the list, before its buttons
  auto* panel = new QGroupBox(this);
  Image1 = new QLabel(panel);
  Image1->setFixedSize(kPreviewBox);
  Image1->setAlignment(Qt::AlignCenter);
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(2, 2, 2, 2);
  pl->addWidget(Image1);
  side->addWidget(panel);
  side->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addWidget(lstFiles, 1);
  auto* title = new QHBoxLayout;
  title->addWidget(new QLabel(QStringLiteral("Title:"), this));
  title->addWidget(edtTitle, 1);
  left->addLayout(title);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addLayout(side);

  // ---- settings ----
  cbTarget = new QComboBox(this);
  // The index order is the stored imgtarget value, and only index 3 shows the frame name box.
  cbTarget->addItems({QStringLiteral("Open in a new browser window"), QStringLiteral("Open in the same browser window"),
                      QStringLiteral("Open in a popup window"), QStringLiteral("Open in a window")});
  // Starts as "FrameName"; LoadFromComponent replaces it only with a non-empty stored name.
  edtFrameName = new QLineEdit(QStringLiteral("FrameName"), this);
  // Makes a spin box with range lo..hi and start value v. Values set later are clamped to that
  // range, so a stored thumbnail width of 0, for example, shows as 10.
  auto spin = [this](int lo, int hi, int v) {
    auto* s = new QSpinBox(this);
    s->setRange(lo, hi);
    s->setValue(v);
    return s;
  };
  SpinEdit_ThumbWidth = spin(10, 1000, 100);
  SpinEdit_ThumbHeight = spin(10, 1000, 100);
  chkThumb = new QCheckBox(QStringLiteral("Generate thumbnail images"), this);
  chkMaitain = new QCheckBox(QStringLiteral("Keep aspect ratio"), this);
  chkMaitain->setChecked(true);
  SpinEdit_Spacing = spin(0, 100, 6);
  SpinEdit_Padding = spin(0, 100, 3);
  chkShadow = new QCheckBox(QStringLiteral("Enable Shadow"), this);
  chkShadow->setChecked(true);
  SpinEdit_BorderWidth = spin(0, 100, 0);
  lblBorderColor = new QLabel(QStringLiteral("Border Color:"), this);
  tbiBorderColor = new QToolButton(this);
  tbiBorderColor->setPopupMode(QToolButton::InstantPopup);
  chkTitle = new QCheckBox(QStringLiteral("Show Title"), this);
  lstFonts = new QListWidget(this);
  QStringList families = QFontDatabase::families();
  // Pages name Arial; the metric-compatible face stands in for it here.
  if (!families.contains(QStringLiteral("Arial"))) families.prepend(QStringLiteral("Arial"));
  for (const QString& family : families) {
    auto* item = new QListWidgetItem(family, lstFonts);
    QFont f(family);
    f.setPointSize(12);
    item->setFont(f);
  }
  // After the check above Arial is always in the list, so this row index is valid.
  lstFonts->setCurrentRow(families.indexOf(QStringLiteral("Arial")));
  cbTextSize = new QComboBox(this);
  for (int s : kSizes) cbTextSize->addItem(QString::number(s));
  // Default size 10, matching the fallback that SaveToComponent writes when no size is selected.
  cbTextSize->setCurrentText(QStringLiteral("10"));
  auto toggle = [this](const QString& text) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setCheckable(true);
    return b;
  };
  sBtnBold = toggle(QStringLiteral("B"));
  sBtnItalic = toggle(QStringLiteral("I"));
  sBtnUnderLine = toggle(QStringLiteral("U"));
  tbiTextColor = new QToolButton(this);
  tbiTextColor->setPopupMode(QToolButton::InstantPopup);

  // One menu builder serves both colour buttons; border decides whether a choice goes to
  // SetBorderColor or SetTitleColor. Default Color stores clNone.
  auto colorMenu = [this](QToolButton* button, bool border) {
    auto* menu = new QMenu(button);
    menu->addAction(QStringLiteral("Default Color"), this, [this, border] {
      border ? SetBorderColor(clNone) : SetTitleColor(clNone);
    });
    for (TColor c : TColorButton::BasicPalette())
      menu->addAction(colorIcon(c), ColorToHtml(c), this,
                      [this, border, c] { border ? SetBorderColor(c) : SetTitleColor(c); });
    menu->addAction(QStringLiteral("More Colors .."), this, [this, border] {
      // The custom chooser starts from the current colour. A border with no colour starts from
      // silver, and an unset title colour reaches the real dialog as black.
      TColor c = border ? (borderColor_ == clNone ? clSilver : borderColor_) : titleColor_;
      bool ok = false;
      // The ChooseColor seam edits c in place and reports whether a colour was accepted. From the
      // real dialog, an invalid QColor means it was cancelled.
      if (ChooseColor) {
        ok = ChooseColor(c);
      } else {
        const QColor chosen = QColorDialog::getColor(ToQColor(c == clNone ? clBlack : c), this);
        ok = chosen.isValid();
        if (ok) c = FromQColor(chosen);
      }
      if (ok) border ? SetBorderColor(c) : SetTitleColor(c);
    });
    button->setMenu(menu);
  };
  colorMenu(tbiBorderColor, true);
  colorMenu(tbiTextColor, false);

  // Four-column grid. The font list spans three rows in column 1, while size, style and colour
  // stack beside it in columns 2 and 3.
  auto* settings = new QGridLayout;
  int row = 0;
  settings->addWidget(new QLabel(QStringLiteral("Target:"), this), row, 0);
  settings->addWidget(cbTarget, row, 1, 1, 2);
  settings->addWidget(edtFrameName, row++, 3);
  settings->addWidget(chkThumb, row, 0, 1, 2);
  settings->addWidget(chkMaitain, row++, 2, 1, 2);
  settings->addWidget(new QLabel(QStringLiteral("Thumbnail Width:"), this), row, 0);
  settings->addWidget(SpinEdit_ThumbWidth, row, 1);
  settings->addWidget(new QLabel(QStringLiteral("Height:"), this), row, 2);
  settings->addWidget(SpinEdit_ThumbHeight, row++, 3);
  settings->addWidget(new QLabel(QStringLiteral("Spacing:"), this), row, 0);
  settings->addWidget(SpinEdit_Spacing, row, 1);
  settings->addWidget(new QLabel(QStringLiteral("Padding:"), this), row, 2);
  settings->addWidget(SpinEdit_Padding, row++, 3);
  settings->addWidget(chkShadow, row, 0);
  settings->addWidget(new QLabel(QStringLiteral("Border Width:"), this), row, 1);
  settings->addWidget(SpinEdit_BorderWidth, row, 2);
  auto* borderColor = new QHBoxLayout;
  borderColor->addWidget(lblBorderColor);
  borderColor->addWidget(tbiBorderColor);
  settings->addLayout(borderColor, row++, 3);
  settings->addWidget(chkTitle, row++, 0);
  auto* font = new QLabel(QStringLiteral("Font: "), this);
  auto* size = new QLabel(QStringLiteral("Size: "), this);
  auto* color = new QLabel(QStringLiteral("Font Color:"), this);
  // Kept so chkTitleClick can enable or disable these labels together with the title controls.
  titleLabels_ = {font, size, color};
  settings->addWidget(font, row, 0);
  settings->addWidget(lstFonts, row, 1, 3, 1);
  settings->addWidget(size, row, 2);
  settings->addWidget(cbTextSize, row++, 3);
  auto* styles = new QHBoxLayout;
  for (QToolButton* b : {sBtnBold, sBtnItalic, sBtnUnderLine}) styles->addWidget(b);
  settings->addLayout(styles, row++, 2, 1, 2);
  settings->addWidget(color, row, 2);
  settings->addWidget(tbiTextColor, row++, 3);

  auto* buttons = OkCancelRow();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(settings);
  layout->addLayout(buttons);

  // Selecting a picture refreshes the title box and the preview.
  connect(lstFiles, &QListWidget::currentRowChanged, this, [this] { lstFilesClick(); });
  connect(edtTitle, &QLineEdit::textChanged, this, [this](const QString& text) {
    const int i = lstFiles->currentRow();
    // The bounds check keeps titles_ in step with the list. Filling the box from lstFilesClick
    // also fires this and stores the same text back.
    if (i >= 0 && i < titles_.size()) titles_[i] = text;
  });
  // The frame name box is shown only for "Open in a window" (index 3).
  connect(cbTarget, &QComboBox::currentIndexChanged, this,
          [this](int i) { edtFrameName->setVisible(i == 3); });
  connect(chkTitle, &QCheckBox::toggled, this, [this] { chkTitleClick(); });
  // The border colour can be chosen as soon as the border has a width.
  connect(SpinEdit_BorderWidth, &QSpinBox::valueChanged, this, [this] { rseBorderWidthChange(); });
  // Any style toggle works out titleStyle_ again from all three buttons.
  for (QToolButton* b : {sBtnBold, sBtnItalic, sBtnUnderLine})
    connect(b, &QToolButton::toggled, this, [this] { styleClicked(); });

  // Signals fire only on change, so the starting states are applied by hand here. The frame name
  // is hidden, the title controls are disabled while Show Title is off, the border colour is
  // disabled at width 0, and swatches are drawn for the unset colours.
  edtFrameName->setVisible(false);
  chkTitleClick();
  rseBorderWidthChange();
  refreshColorButtons();
}

TfrmEditorGallery::~TfrmEditorGallery() = default;

// ---- the pictures ----------------------------------------------------------------------------

void TfrmEditorGallery::btnAddClick() {
  // An empty choice leaves the lists and the selection as they were.
  const QStringList chosen = ChoosePictures();
  if (chosen.isEmpty()) return;
  int added = 0;
  for (const QString& file : chosen) {
    int w = 0, h = 0;
    if (!GetPictureSize(file, w, h)) continue;  // unreadable pictures are left out
    files_ << file;
    // Each added picture gets ExtractLastSegment of its file as default title. Its pixel size is
    // stored as text so all four lists join as comma text alike.
    titles_ << ExtractLastSegment(file);
    widths_ << QString::number(w);
    heights_ << QString::number(h);
    lstFiles->addItem(file);
    ++added;
  }
  // Selects the last picture added. lstFilesClick runs afterwards in any case, so the title and
  // preview match the current row even when nothing was added.
  if (added) lstFiles->setCurrentRow(lstFiles->count() - 1);
  lstFilesClick();
}

void TfrmEditorGallery::lstFilesClick() {
  const int i = lstFiles->currentRow();
  // No row, or a row past the end of files_, clears the title and the preview.
  if (i < 0 || i >= files_.size()) {
    edtTitle->clear();
    Image1->clear();
    return;
  }
  edtTitle->setText(titles_[i]);
  QImage img;
  const QString file = DialogReadableFile(files_[i]);
  // A file that cannot be found or loaded gives an empty preview, while the title stays filled.
  if (file.isEmpty() || !LoadSitePicture(file, &img) || img.isNull()) {
    Image1->clear();
    return;
  }
  // Keep aspect ratio only shrinks: a 240 by 90 picture becomes 120 by 45, and a 60 by 40 one
  // stays as it is. Without it, every picture is stretched to exactly 120 by 90, so small ones are
  // enlarged too.
  if (chkMaitain->isChecked()) {
    if (img.width() > kPreviewBox.width() || img.height() > kPreviewBox.height())
      img = img.scaled(kPreviewBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  } else {
    img = img.scaled(kPreviewBox, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  Image1->setPixmap(QPixmap::fromImage(img));
}

// ---- settings --------------------------------------------------------------------------------

void TfrmEditorGallery::chkTitleClick() {
  const bool on = chkTitle->isChecked();
  for (QLabel* l : titleLabels_) l->setEnabled(on);
  for (QWidget* w : std::initializer_list<QWidget*>{lstFonts, cbTextSize, tbiTextColor, sBtnBold, sBtnItalic,
                                                    sBtnUnderLine})
    w->setEnabled(on);
}

void TfrmEditorGallery::rseBorderWidthChange() {
  // The border colour can be chosen only for a non-zero width.
  const bool on = SpinEdit_BorderWidth->value() != 0;
  lblBorderColor->setEnabled(on);
  tbiBorderColor->setEnabled(on);
}

void TfrmEditorGallery::styleClicked() {
  // Bit mask: bold 1, italic 2, underline 4. For example, bold with underline gives 5, which is
  // the titlestyle value saved.
  titleStyle_ = (sBtnBold->isChecked() ? 1 : 0) | (sBtnItalic->isChecked() ? 2 : 0) |
                (sBtnUnderLine->isChecked() ? 4 : 0);
}

void TfrmEditorGallery::SetBorderColor(TColor c) {
  borderColor_ = c;
  refreshColorButtons();
}

void TfrmEditorGallery::SetTitleColor(TColor c) {
  titleColor_ = c;
  refreshColorButtons();
}

void TfrmEditorGallery::refreshColorButtons() {
  // clNone is shown as silver for the border and black for the title, but the stored value stays
  // clNone.
  tbiBorderColor->setIcon(colorIcon(borderColor_ == clNone ? clSilver : borderColor_));
  tbiTextColor->setIcon(colorIcon(titleColor_ == clNone ? clBlack : titleColor_));
}

QString TfrmEditorGallery::selectedFont() const {
  // With no font selected, the font name loaded from the page is returned, so a face missing on
  // this machine survives a save.
  if (QListWidgetItem* item = lstFonts->currentItem()) return item->text();
  return storedFont_;
}

// ---- load and save ----------------------------------------------------------------------------

void TfrmEditorGallery::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return;
  auto attr = [c](const char* n) { return c->GetAttr(QLatin1String(n)); };
  auto num = [c](const char* n) { return c->GetAttrInt(QLatin1String(n)); };
  widths_ = SplitCommaText(attr("imgwidths"));
  heights_ = SplitCommaText(attr("imgheights"));
  titles_ = SplitCommaText(attr("titles"));
  files_ = SplitCommaText(attr("files"));
  // A single empty entry is taken to mean the page has no pictures.
  if (files_.size() == 1 && files_.first().isEmpty()) files_.clear();
  // The four lists always run together: a short list is padded, a long one cut.
  FitToFiles();
  // ShowFiles then rebuilds the list widget, and lstFilesClick refreshes the title and preview
  // before the settings are read.
  ShowFiles(0);
  lstFilesClick();
  // Targets outside 0..3 are clamped. The frame box visibility is set directly because the index
  // signal fires only on change.
  cbTarget->setCurrentIndex(std::clamp(num("imgtarget"), 0, 3));
  edtFrameName->setVisible(cbTarget->currentIndex() == 3);
  if (!attr("targetframe").isEmpty()) edtFrameName->setText(attr("targetframe"));
  // Stored values outside a spin box's range are clamped to that range.
  SpinEdit_ThumbWidth->setValue(num("thumbwidth"));
  SpinEdit_ThumbHeight->setValue(num("thumbheight"));
  chkThumb->setChecked(num("thumb") != 0);
  chkMaitain->setChecked(num("maintain") != 0);
  SpinEdit_Spacing->setValue(num("space"));
  SpinEdit_Padding->setValue(num("padding"));
  chkShadow->setChecked(num("shadow") != 0);
  SpinEdit_BorderWidth->setValue(num("borderwidth"));
  rseBorderWidthChange();
  borderColor_ = HtmlToColor(attr("bordercolor"));
  chkTitle->setChecked(num("title") != 0);
  storedFont_ = attr("titlefont");
  const QList<QListWidgetItem*> fonts = lstFonts->findItems(storedFont_, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A font not in the list leaves no selection, so selectedFont falls back to storedFont_.
  lstFonts->setCurrentItem(fonts.isEmpty() ? nullptr : fonts.first());
  // A size that is not offered gives index -1, and SaveToComponent then writes "10".
  cbTextSize->setCurrentIndex(cbTextSize->findText(attr("titlesize"), Qt::MatchExactly));
  // Clamped to 0..7, the range of the three style bits.
  titleStyle_ = std::clamp(num("titlestyle"), 0, 7);
  {
    // Signals are blocked so styleClicked does not recompute titleStyle_ after each button while
    // the three are being set.
    const QSignalBlocker b1(sBtnBold), b2(sBtnItalic), b3(sBtnUnderLine);
    sBtnBold->setChecked(titleStyle_ & 1);
    sBtnItalic->setChecked(titleStyle_ & 2);
    sBtnUnderLine->setChecked(titleStyle_ & 4);
  }
  titleColor_ = HtmlToColor(attr("titlecolor"));
  // Enable states and swatches are refreshed by hand, because setChecked signals fire only when
  // the state actually changes.
  chkTitleClick();
  refreshColorButtons();
}

bool TfrmEditorGallery::SaveToComponent(TXMLWebComponent* c, TAttributeList* list, bool write) {
  if (!c) return false;
  TAttrUpdater u(c, list, write);
  // Every setting is written on each save, and the four lists go out as comma text in files_
  // order.
  u.UpdateAttr(QStringLiteral("files"), JoinCommaText(files_));
  u.UpdateAttr(QStringLiteral("titles"), JoinCommaText(titles_));
  u.UpdateAttr(QStringLiteral("imgwidths"), JoinCommaText(widths_));
  u.UpdateAttr(QStringLiteral("imgheights"), JoinCommaText(heights_));
  u.UpdateInt(QStringLiteral("imgtarget"), cbTarget->currentIndex());
  u.UpdateAttr(QStringLiteral("targetframe"), edtFrameName->text());
  u.UpdateInt(QStringLiteral("thumbwidth"), SpinEdit_ThumbWidth->value());
  u.UpdateInt(QStringLiteral("thumbheight"), SpinEdit_ThumbHeight->value());
  u.UpdateBool(QStringLiteral("thumb"), chkThumb->isChecked());
  // The thumbnail prefix is always "tn_".
  u.UpdateAttr(QStringLiteral("prefix"), QStringLiteral("tn_"));
  u.UpdateBool(QStringLiteral("maintain"), chkMaitain->isChecked());
  u.UpdateInt(QStringLiteral("space"), SpinEdit_Spacing->value());
  u.UpdateInt(QStringLiteral("padding"), SpinEdit_Padding->value());
  u.UpdateBool(QStringLiteral("shadow"), chkShadow->isChecked());
  // The border flag is derived: it is on exactly when the width is non-zero.
  u.UpdateBool(QStringLiteral("border"), SpinEdit_BorderWidth->value() != 0);
  u.UpdateInt(QStringLiteral("borderwidth"), SpinEdit_BorderWidth->value());
  u.UpdateColor(QStringLiteral("bordercolor"), borderColor_);
  u.UpdateBool(QStringLiteral("title"), chkTitle->isChecked());
  u.UpdateAttr(QStringLiteral("titlefont"), selectedFont());
  u.UpdateAttr(QStringLiteral("titlesize"),
               cbTextSize->currentIndex() >= 0 ? cbTextSize->currentText() : QStringLiteral("10"));
  u.UpdateInt(QStringLiteral("titlestyle"), titleStyle_);
  u.UpdateColor(QStringLiteral("titlecolor"), titleColor_);
  // True when the file list changed, or when thumbnails are on and "thumb" is in the list.
  return AttributeListHas(list, QStringLiteral("files")) ||
         (chkThumb->isChecked() && AttributeListHas(list, QStringLiteral("thumb")));
}

bool RunGalleryInsertDialog(QWidget* parent, TXMLWebComponent* component,
                            const std::function<bool(TfrmEditorGallery&)>& exec) {
  if (!component) return false;
  TfrmEditorGallery dialog(parent);
  // The caller's exec goes through ThroughOkStep with btnOKClick before the shared insert run.
  return RunObjectInsert(dialog, component, ThroughOkStep(exec, &TfrmEditorGallery::btnOKClick));
}

bool RunGalleryEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                          const std::function<bool(TfrmEditorGallery&)>& exec) {
  // page is only checked for null and is not passed on.
  if (!page || !component || !item) return false;
  TfrmEditorGallery dialog(parent);
  return RunObjectEdit(dialog, component, item, ThroughOkStep(exec, &TfrmEditorGallery::btnOKClick));
}

}  // namespace tavolin
