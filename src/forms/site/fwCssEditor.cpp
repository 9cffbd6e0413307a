/*
 * Edits one TCssFontInfo: text and background colour through tool buttons with palette menus, font
 * name through a combo, size through a spin box and decorations through check boxes. Colours and
 * font name go into info_ as soon as they are chosen, while size and decoration are read back from
 * the widgets only by GetFontInfo. loading_ keeps programmatic updates from changing
 * info_.FontName or emitting changed. TLinkStylePreview turns such records into inline-styled rich
 * text that shows normal, hover and active links.
 */
#include "forms/site/fwCssEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>

#include "forms/common/ColorButton.h"
#include "model/gwCommonFunc.h"
#include "model/gwDataModule.h"

namespace tavolin {

namespace {

// The palette offered under each colour button.
constexpr const char* kPalette[] = {"#000000", "#800000", "#008000", "#808000", "#000080", "#800080",
                                    "#008080", "#C0C0C0", "#808080", "#FF0000", "#00FF00", "#FFFF00",
                                    "#0000FF", "#FF00FF", "#00FFFF", "#FFFFFF"};

// clNone leaves the inside transparent, so "no change" shows as an empty grey box; the rectangle
// is shrunk by one pixel so its right and bottom edges fall inside the 24x14 pixmap.
QPixmap swatch(TColor color) {
  QPixmap pm(24, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (color != clNone) p.fillRect(pm.rect(), ToQColor(color));
  p.setPen(Qt::gray);
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  return pm;
}

}  // namespace

TFrameCssEditor::TFrameCssEditor(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  btnFontColor = new QToolButton(this);
  btnFontColor->setObjectName(QStringLiteral("btnFontColor"));
  btnBgColor = new QToolButton(this);
  btnBgColor->setObjectName(QStringLiteral("btnBgColor"));
  buildColorButton(btnFontColor, QStringLiteral("No Change"), true);
  buildColorButton(btnBgColor, QStringLiteral("No change"), false);
  grid->addWidget(new QLabel(QStringLiteral("Text Color: "), this), 0, 0);
  grid->addWidget(btnFontColor, 0, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel(QStringLiteral("Background: "), this), 1, 0);
  grid->addWidget(btnBgColor, 1, 1, Qt::AlignLeft);

  lblFont_ = new QLabel(QStringLiteral("Change Font: "), this);
  lstFonts = new QComboBox(this);
  lstFonts->setObjectName(QStringLiteral("lstFonts"));
  lstFonts->setMinimumWidth(120);
  lstFonts->setMaximumWidth(256);
  lstFonts->setMaxVisibleItems(6);
  grid->addWidget(lblFont_, 2, 0);
  grid->addWidget(lstFonts, 2, 1);

  lblSize_ = new QLabel(QStringLiteral("Change Size:"), this);
  SpinEdit_FontSize = new QSpinBox(this);
  SpinEdit_FontSize->setRange(0, 999);
  // 0 means not set: the box then shows nothing.
  SpinEdit_FontSize->setSpecialValueText(QStringLiteral(" "));
  lblPx_ = new QLabel(QStringLiteral("px"), this);
  auto* size = new QHBoxLayout;
  size->addWidget(SpinEdit_FontSize);
  size->addWidget(lblPx_);
  size->addStretch(1);
  grid->addWidget(lblSize_, 3, 0);
  grid->addLayout(size, 3, 1);

  grid->addWidget(new QLabel(QStringLiteral("&Decoration:"), this), 4, 0, Qt::AlignTop);
  auto* deco = new QVBoxLayout;
  cbNone = new QCheckBox(QStringLiteral("&None"), this);
  cbUnderline = new QCheckBox(QStringLiteral("&Underline"), this);
  cbLineThrough = new QCheckBox(QStringLiteral("Line-&through"), this);
  cbOverline = new QCheckBox(QStringLiteral("Ove&rline"), this);
  cbBlink = new QCheckBox(QStringLiteral("&Blinking"), this);
  cbBlink->setVisible(false);
  for (QCheckBox* b : {cbNone, cbUnderline, cbLineThrough, cbOverline, cbBlink}) {
    deco->addWidget(b);
    // Toggles only signal a change; the boxes' state reaches the record only when GetFontInfo
    // reads them.
    connect(b, &QCheckBox::toggled, this, [this] { Changed(); });
  }
  grid->addLayout(deco, 4, 1);
  grid->setRowStretch(5, 1);

  // Only this handler writes FontName from the combo; picking the empty first item sets it to an
  // empty string.
  connect(lstFonts, &QComboBox::currentIndexChanged, this, [this] {
    if (loading_) return;
    info_.FontName = lstFonts->currentText();
    Changed();
  });
  connect(SpinEdit_FontSize, &QSpinBox::valueChanged, this, [this] { Changed(); });
  ClearCssFontInfo(info_);
  // Both buttons must exist before this call, as it sets the icons of both.
  redrawColorButtons();
}

void TFrameCssEditor::buildColorButton(QToolButton* button, const QString& noChange, bool font) {
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  // One menu builder serves both buttons: the flag picks which colour each action sets, and each
  // setter redraws both swatches and signals a change.
  auto set = [this, font](TColor c) { font ? SetFontColor(c) : SetBgColor(c); };
  menu->addAction(noChange, this, [set] { set(clNone); });
  menu->addSeparator();
  for (const char* html : kPalette) {
    const TColor c = HtmlToColor(QString::fromLatin1(html));
    QAction* a = menu->addAction(QIcon(swatch(c)), QString::fromLatin1(html), this, [set, c] { set(c); });
    a->setIconVisibleInMenu(true);
  }
  menu->addSeparator();
  // The shared dialog opens on the colour now in use; cancelling it leaves the colour unchanged.
  menu->addAction(QStringLiteral("More Colors .."), this, [this, font, set] {
    TColor chosen = clNone;
    // The program's shared colour dialog, with its custom colours.
    if (GlobalData().SelectColor(font ? info_.FontColor : info_.BgColor, &chosen, this)) set(chosen);
  });
  button->setMenu(menu);
}

void TFrameCssEditor::SetFontColor(TColor color) {
  info_.FontColor = color;
  redrawColorButtons();
  Changed();
}

void TFrameCssEditor::SetBgColor(TColor color) {
  info_.BgColor = color;
  redrawColorButtons();
  Changed();
}

void TFrameCssEditor::redrawColorButtons() {
  btnFontColor->setIcon(QIcon(swatch(info_.FontColor)));
  btnBgColor->setIcon(QIcon(swatch(info_.BgColor)));
}

void TFrameCssEditor::SetFontNames(const QStringList& names) {
  // Held across setCurrentIndex so the combo never overwrites info_.FontName: for a name missing
  // from the new list, findText gives -1, so the combo shows blank but the name is kept.
  loading_ = true;
  lstFonts->clear();
  // The empty first item is the "no font" choice.
  lstFonts->addItem(QString());
  for (const QString& n : names) {
    lstFonts->addItem(n);
    // Each entry is drawn in its own face at 12 points.
    lstFonts->setItemData(lstFonts->count() - 1, QFont(n, 12), Qt::FontRole);
  }
  lstFonts->setCurrentIndex(info_.FontName.isEmpty() ? -1 : lstFonts->findText(info_.FontName));
  loading_ = false;
}

// Only the font and size rows are hidden; the colour and decoration rows stay visible.
void TFrameCssEditor::HideFontAndSize() {
  for (QWidget* w : std::initializer_list<QWidget*>{lblFont_, lstFonts, lblSize_, SpinEdit_FontSize, lblPx_})
    w->setVisible(false);
}

void TFrameCssEditor::SetFontInfo(const TCssFontInfo& info) {
  info_ = info;
  // Suppresses the signals from the combo, spin box and check boxes below; the single Changed call
  // at the end then emits changed once.
  loading_ = true;
  lstFonts->setCurrentIndex(info.FontName.isEmpty() ? -1 : lstFonts->findText(info.FontName));
  SpinEdit_FontSize->setValue(info.Size);
  // Letters are matched case-insensitively and in any order, so "ul" ticks Underline and Overline;
  // the hidden Blinking box still takes its letter.
  const QString letters = info.FontStyle.toUpper();
  cbNone->setChecked(letters.contains(QLatin1Char('N')));
  cbUnderline->setChecked(letters.contains(QLatin1Char('U')));
  cbLineThrough->setChecked(letters.contains(QLatin1Char('T')));
  cbOverline->setChecked(letters.contains(QLatin1Char('L')));
  cbBlink->setChecked(letters.contains(QLatin1Char('B')));
  loading_ = false;
  redrawColorButtons();
  Changed();
}

TCssFontInfo TFrameCssEditor::GetFontInfo() const {
  TCssFontInfo info = info_;
  info.Size = SpinEdit_FontSize->value();
  // Rebuilt in the fixed order N, U, T, L, B, so a style read in as "LU" comes back as "UL".
  QString letters;
  if (cbNone->isChecked()) letters += QLatin1Char('N');
  if (cbUnderline->isChecked()) letters += QLatin1Char('U');
  if (cbLineThrough->isChecked()) letters += QLatin1Char('T');
  if (cbOverline->isChecked()) letters += QLatin1Char('L');
  if (cbBlink->isChecked()) letters += QLatin1Char('B');
  info.FontStyle = letters;
  return info;
}

void TFrameCssEditor::Changed() {
  if (loading_) return;
  emit changed();
}

// ---- preview ---------------------------------------------------------------------

TLinkStylePreview::TLinkStylePreview(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::RichText);
  label_->setFrameShape(QFrame::StyledPanel);
  label_->setMinimumHeight(80);
  // The white Window colour fills the label only because auto-fill is on, giving the samples a
  // white background.
  label_->setAutoFillBackground(true);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::Window, Qt::white);
  label_->setPalette(pal);
  layout->addWidget(label_);
}

QString TLinkStylePreview::SampleHtml(const QString& text, const TCssFontInfo& info) {
  QString style;
  // Single quotes are removed before escaping so the name cannot end the quoted family value.
  if (!info.FontName.isEmpty())
    style += QStringLiteral("font-family:'%1';").arg(QString(info.FontName).remove(QLatin1Char('\'')).toHtmlEscaped());
  // A size of 0 means not set and adds no rule.
  if (info.Size > 0) style += QStringLiteral("font-size:%1px;").arg(info.Size);
  // Without a text colour the sample uses blue.
  style += QStringLiteral("color:%1;").arg(info.FontColor == clNone ? QStringLiteral("#0000FF")
                                                                      : ColorToHtml(info.FontColor));
  if (info.BgColor != clNone) style += QStringLiteral("background-color:%1;").arg(ColorToHtml(info.BgColor));
  const QString letters = info.FontStyle.toUpper();
  QStringList deco;
  if (letters.contains(QLatin1Char('U'))) deco << QStringLiteral("underline");
  if (letters.contains(QLatin1Char('T'))) deco << QStringLiteral("line-through");
  if (letters.contains(QLatin1Char('L'))) deco << QStringLiteral("overline");
  // Links are underlined unless the style says otherwise.
  if (deco.isEmpty() && !letters.contains(QLatin1Char('N'))) deco << QStringLiteral("underline");
  // For example, "" gives underline, "N" gives none, and "NU" gives underline, since any listed
  // decoration wins over N.
  style += QStringLiteral("text-decoration:%1;").arg(deco.isEmpty() ? QStringLiteral("none") : deco.join(u' '));
  // The sample text is escaped too, so any markup in it shows as plain text.
  return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.toHtmlEscaped());
}

void TLinkStylePreview::ShowNormal(const TCssFontInfo& link, const TCssFontInfo& hover,
                                   const TCssFontInfo& active) {
  // Three samples share one rich-text label, separated by blank lines.
  label_->setText(SampleHtml(QStringLiteral("Normal Link"), link) + QStringLiteral("<br><br>") +
                  SampleHtml(QStringLiteral("Mouse Over Link"), hover) + QStringLiteral("<br><br>") +
                  SampleHtml(QStringLiteral("Active Link"), active));
}

}  // namespace tavolin
