/*
 * Edits the text effects of art text with a live preview. The preview widget TAALabel owns the
 * TextEffectSettings, font and background colour being edited: LoadControls copies those settings
 * into the controls, and every control change goes through Apply to ApplyControls, which writes
 * them back and repaints once. The updating_ flag keeps loading from writing back and stops Apply
 * from re-entering. TColorSwatch is a clickable colour box used for the shadow, gradient and matte
 * colours. TAAFontDialog keeps the settings between uses; Execute copies them into a new form,
 * runs it modally and copies them back only on OK.
 */
#include "forms/objects/AAFontDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/gwDataModule.h"
#include "model/wCommonMessage.h"
#include "platform/PictureFile.h"
#include "publish/gwGraphic.h"

namespace tavolin {

namespace {

// Converts a TColor to a QColor through its RGB value.
QColor qcolor(TColor c) { return QColor::fromRgb(ColorToRgb(c)); }

// The index of the first checked button; the last when none of the others is.
template <size_t N>
int checkedIndex(QRadioButton* const (&buttons)[N]) {
  // Only the first N - 1 buttons are tested: with rbTexture, a check on button 2 gives 2, and a
  // check on button 3 or on none gives 3.
  for (size_t i = 0; i + 1 < N; ++i)
    if (buttons[i]->isChecked()) return int(i);
  return int(N) - 1;
}

}  // namespace

// ---- preview and swatches --------------------------------------------------------------------

TAALabel::TAALabel(QWidget* parent) : QWidget(parent) {
  Font = QFont(QStringLiteral("Tahoma"));
  Font.setPointSize(20);
  setMinimumSize(200, 80);
}

void TAALabel::SetUpdating(bool on) {
  updating_ = on;
  if (!on) update();
}

QImage TAALabel::Picture() const {
  // The size is at least 1x1, so a widget not yet laid out still yields a valid image.
  QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  img.fill(qcolor(Color));
  const TextEffectRenderer r(Effect, Font, ColorToRgb(FontColor));
  const QSize text = r.Measure(Caption);
  QPainter p(&img);
  // The text is centred: in a 200x80 picture a 120x30 caption is drawn at (40, 25).
  r.Draw(p, (img.width() - text.width()) / 2, (img.height() - text.height()) / 2, Caption);
  return img;
}

void TAALabel::paintEvent(QPaintEvent*) {
  // Painting is skipped while settings are changing; SetUpdating(false) requests the repaint.
  if (updating_) return;
  QPainter p(this);
  p.drawImage(0, 0, Picture());
}

TColorSwatch::TColorSwatch(QWidget* parent) : QWidget(parent) {
  setFixedSize(40, 20);
  setCursor(Qt::PointingHandCursor);
}

void TColorSwatch::SetColor(TColor color) {
  color_ = color;
  update();
}

bool TColorSwatch::Pick() {
  TColor chosen = color_;
  // A cancelled colour dialog leaves the colour unchanged and emits nothing; only a chosen colour
  // emits colorChosen, which the form wires to Apply.
  if (!GlobalData().SelectColor(color_, &chosen, this)) return false;
  SetColor(chosen);
  emit colorChosen();
  return true;
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A disabled swatch is filled with the window colour, which hides its colour while its group is
  // switched off; the border rect is shrunk by one so its right and bottom edges fall inside the
  // widget.
  p.fillRect(rect(), isEnabled() ? qcolor(color_) : palette().color(QPalette::Window));
  p.setPen(palette().color(isEnabled() ? QPalette::WindowText : QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorSwatch::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Pick();
}

// ---- the form --------------------------------------------------------------------------------

TAAFontDlg::TAAFontDlg(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Format WordArt"));
  ChoosePicture = [this](const QString& folder) {
    return QFileDialog::getOpenFileName(
        this, QString(), folder, QStringLiteral("Pictures (*.gif *.png *.jpg *.jpeg *.bmp);;All Files (*)"));
  };
  ChooseFont = [this](QFont* font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, *font, this);
    if (ok) *font = chosen;
    return ok;
  };

  // Each spin box is labelled, placed in columns 0 and 1 of its row, and calls Apply on every
  // change; updating_ keeps the loading of values from writing back.
  auto spin = [this](QGridLayout* grid, int row, const QString& caption, int lo, int hi) {
    auto* box = new QSpinBox(this);
    box->setRange(lo, hi);
    auto* label = new QLabel(caption, this);
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    connect(box, &QSpinBox::valueChanged, this, [this] { Apply(); });
    return box;
  };
  auto swatch = [this](QGridLayout* grid, int row, int column, const QString& caption) {
    auto* s = new TColorSwatch(this);
    grid->addWidget(new QLabel(caption, this), row, column);
    grid->addWidget(s, row, column + 1);
    connect(s, &TColorSwatch::colorChosen, this, [this] { Apply(); });
    return s;
  };
  // The enabling check box of a group is parented to that group, which groupOf relies on; clicking
  // it runs cbShadowClick with the box itself.
  auto groupBox = [this](QGroupBox* group, const QString& caption) {
    auto* box = new QCheckBox(caption, group);
    connect(box, &QCheckBox::clicked, this, [this, box] { cbShadowClick(box); });
    return box;
  };

  gbShadow = new QGroupBox(QStringLiteral("Shadow"), this);
  {
    auto* g = new QGridLayout(gbShadow);
    cbShadow = groupBox(gbShadow, QStringLiteral("Shadow"));
    g->addWidget(cbShadow, 0, 0, 1, 2);
    seShadowBlur = spin(g, 1, QStringLiteral("Blur:"), 0, 100);
    seShadowAlpha = spin(g, 2, QStringLiteral("Alpha:"), 0, 100);
    seOffsetX = spin(g, 3, QStringLiteral("Offset X:"), -20, 20);
    seOffsetY = spin(g, 4, QStringLiteral("Offset Y:"), -20, 20);
    spShadow = swatch(g, 5, 0, QStringLiteral("Shadow Color:"));
  }
  gbGradual = new QGroupBox(QStringLiteral("Gradient"), this);
  {
    auto* g = new QGridLayout(gbGradual);
    cbGradual = groupBox(gbGradual, QStringLiteral("Enable Gradient"));
    g->addWidget(cbGradual, 0, 0, 1, 4);
    spStartColor = swatch(g, 1, 0, QStringLiteral("Color 1:"));
    spEndColor = swatch(g, 1, 2, QStringLiteral("Color 2:"));
    const char* styles[] = {"Left to Right", "Right to Left", "Top to Bottom",
                            "Bottom to Top", "From Center",   "From Center 2"};
    for (int i = 0; i < 6; ++i) {
      rbGradual[i] = new QRadioButton(QString::fromLatin1(styles[i]), gbGradual);
      // Gradient styles go two per row from row 2, each two columns wide: style 3 lands at row 3,
      // column 2.
      g->addWidget(rbGradual[i], 2 + i / 2, (i % 2) * 2, 1, 2);
      connect(rbGradual[i], &QRadioButton::clicked, this, [this] { Apply(); });
    }
    rbGradual[0]->setChecked(true);
  }
  gbTexture = new QGroupBox(QStringLiteral("Texture"), this);
  {
    auto* g = new QGridLayout(gbTexture);
    cbTexture = groupBox(gbTexture, QStringLiteral("Enable Texture"));
    g->addWidget(cbTexture, 0, 0, 1, 2);
    const char* modes[] = {"Tile", "Scale", "Stretch", "Default"};
    for (int i = 0; i < 4; ++i) {
      rbTexture[i] = new QRadioButton(QString::fromLatin1(modes[i]), gbTexture);
      // Texture modes go two per row from row 1: mode 3 lands at row 2, column 1.
      g->addWidget(rbTexture[i], 1 + i / 2, i % 2);
      connect(rbTexture[i], &QRadioButton::clicked, this, [this] { Apply(); });
    }
    rbTexture[0]->setChecked(true);
    btnOpenPic = new QPushButton(QStringLiteral("Select &Picture"), gbTexture);
    btnClearPic = new QPushButton(QStringLiteral("&Clear Picture"), gbTexture);
    g->addWidget(btnOpenPic, 3, 0);
    g->addWidget(btnClearPic, 3, 1);
    connect(btnOpenPic, &QPushButton::clicked, this, [this] { btnOpenPicClick(); });
    connect(btnClearPic, &QPushButton::clicked, this, [this] { btnClearPicClick(); });
  }
  gbOther = new QGroupBox(QStringLiteral("&Other"), this);
  {
    auto* g = new QGridLayout(gbOther);
    seBlur = spin(g, 0, QStringLiteral("Blur:"), 0, 100);
    seAlpha = spin(g, 1, QStringLiteral("Opacity:"), 0, 100);
    seNoise = spin(g, 2, QStringLiteral("Noise:"), 0, 255);
    seSpray = spin(g, 3, QStringLiteral("Spray:"), 0, 255);
    seAngle = spin(g, 4, QStringLiteral("Angle:"), -360, 360);
    cbOutline = new QCheckBox(QStringLiteral("Outline"), gbOther);
    cbHorzMirror = new QCheckBox(QStringLiteral("Horizontal Mirror"), gbOther);
    cbVertMirror = new QCheckBox(QStringLiteral("Vertical Mirror"), gbOther);
    g->addWidget(cbOutline, 5, 0, 1, 2);
    g->addWidget(cbHorzMirror, 6, 0, 1, 2);
    g->addWidget(cbVertMirror, 7, 0, 1, 2);
    // The mirror boxes are hidden but are still loaded and saved with the effect.
    cbHorzMirror->hide();
    cbVertMirror->hide();
    for (QCheckBox* b : {cbOutline, cbHorzMirror, cbVertMirror})
      connect(b, &QCheckBox::clicked, this, [this] { Apply(); });
    shpMatte = swatch(g, 8, 0, QStringLiteral("Matte:"));
  }

  Panel1 = new QWidget(this);
  Panel1->setMinimumSize(320, 120);
  auto* pl = new QVBoxLayout(Panel1);
  pl->setContentsMargins(0, 0, 0, 0);
  Preview = new TAALabel(Panel1);
  pl->addWidget(Preview);

  btnFont = new QPushButton(QStringLiteral("&Font"), this);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The font chooser edits a copy, so the preview font changes only when the chooser reports
  // acceptance; a font change repaints without going through Apply.
  connect(btnFont, &QPushButton::clicked, this, [this] {
    QFont f = Preview->Font;
    if (ChooseFont && ChooseFont(&f)) {
      Preview->Font = f;
      Preview->update();
    }
  });

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(gbShadow);
  left->addWidget(gbTexture);
  auto* right = new QVBoxLayout;
  right->addWidget(gbGradual);
  right->addWidget(gbOther);
  columns->addLayout(left);
  columns->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnFont);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(Panel1, 1);
  all->addLayout(columns);
  all->addLayout(buttons);
  // Fills the controls from the default effect and sets each group's enabled state.
  LoadControls();
}

TextEffectSettings TAAFontDlg::GetEffect() const { return Preview->Effect; }

void TAAFontDlg::SetEffect(const TextEffectSettings& effect) {
  Preview->Effect = effect;
  LoadControls();
}

QFont TAAFontDlg::GetFont() const { return Preview->Font; }

void TAAFontDlg::SetFont(const QFont& font) {
  Preview->Font = font;
  Preview->update();
}

TColor TAAFontDlg::GetMatteColor() const { return shpMatte->Color(); }

void TAAFontDlg::SetMatteColor(TColor color) {
  shpMatte->SetColor(color);
  // The matte colour is also the preview background, so both are set; LoadControls does not read
  // it.
  Preview->Color = color;
  Preview->update();
}

void TAAFontDlg::LoadControls() {
  // The guard clears updating_ on every exit, and only after the last statement, so the Apply
  // calls reached through signals and cbShadowClick return at once and the loaded effect is not
  // rewritten from half-filled controls.
  updating_ = true;
  struct Clear {
    bool* flag;
    ~Clear() { *flag = false; }
  } clear{&updating_};
  const TextEffectSettings& e = Preview->Effect;
  cbShadow->setChecked(e.Shadow);
  seShadowBlur->setValue(e.ShadowBlur);
  seShadowAlpha->setValue(e.ShadowAlpha);
  seOffsetX->setValue(e.ShadowOffsetX);
  seOffsetY->setValue(e.ShadowOffsetY);
  spShadow->SetColor(RgbToColor(e.ShadowColor));
  cbGradual->setChecked(e.Gradual);
  spStartColor->SetColor(RgbToColor(e.GradualStartColor));
  spEndColor->SetColor(RgbToColor(e.GradualEndColor));
  for (int i = 0; i < 6; ++i) rbGradual[i]->setChecked(i == e.GradualStyle);
  cbTexture->setChecked(e.Texture);
  for (int i = 0; i < 4; ++i) rbTexture[i]->setChecked(i == e.TextureMode);
  seBlur->setValue(e.Blur);
  seAlpha->setValue(e.Alpha);
  seNoise->setValue(e.Noise);
  seSpray->setValue(e.Spray);
  seAngle->setValue(e.Angle);
  cbOutline->setChecked(e.Outline);
  cbHorzMirror->setChecked(e.HorzMirror);
  cbVertMirror->setChecked(e.VertMirror);
  for (QCheckBox* box : {cbShadow, cbGradual, cbTexture}) cbShadowClick(box);
}

QGroupBox* TAAFontDlg::groupOf(QCheckBox* box) const {
  return box ? qobject_cast<QGroupBox*>(box->parentWidget()) : nullptr;
}

void TAAFontDlg::cbShadowClick(QCheckBox* sender) {
  if (QGroupBox* group = groupOf(sender)) {
    // Every other direct child of the group follows the box, whether a label, spin box, swatch,
    // radio button or picture button; widgets placed through the group's layout are its children.
    for (QWidget* w : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != sender) w->setEnabled(sender->isChecked());
  }
  Apply();
}

void TAAFontDlg::Apply() {
  // Re-entry is refused, and the preview stops painting until the guard at scope end resumes it,
  // so a full write of the settings ends in one repaint.
  if (updating_) return;
  updating_ = true;
  Preview->SetUpdating(true);
  struct Resume {
    TAAFontDlg* d;
    ~Resume() {
      d->Preview->SetUpdating(false);
      d->updating_ = false;
    }
  } resume{this};
  ApplyControls();
}

// Copies every control into the preview's effect, the radio groups by checkedIndex, and the matte
// swatch into the preview background; the texture picture is left as it is.
void TAAFontDlg::ApplyControls() {
  TextEffectSettings& e = Preview->Effect;
  e.Shadow = cbShadow->isChecked();
  e.ShadowBlur = seShadowBlur->value();
  e.ShadowAlpha = seShadowAlpha->value();
  e.ShadowOffsetX = seOffsetX->value();
  e.ShadowOffsetY = seOffsetY->value();
  e.ShadowColor = ColorToRgb(spShadow->Color());
  e.Gradual = cbGradual->isChecked();
  e.GradualStartColor = ColorToRgb(spStartColor->Color());
  e.GradualEndColor = ColorToRgb(spEndColor->Color());
  e.GradualStyle = checkedIndex(rbGradual);
  e.Texture = cbTexture->isChecked();
  e.TextureMode = checkedIndex(rbTexture);
  e.Blur = seBlur->value();
  e.Alpha = seAlpha->value();
  e.Noise = seNoise->value();
  e.Spray = seSpray->value();
  e.Angle = seAngle->value();
  e.Outline = cbOutline->isChecked();
  e.HorzMirror = cbHorzMirror->isChecked();
  e.VertMirror = cbVertMirror->isChecked();
  Preview->Color = shpMatte->Color();
}

bool TAAFontDlg::btnOpenPicClick() {
  // The chooser starts in the texture folder; with no chooser, or on a cancel, the method returns
  // false with nothing changed.
  const QString file = ChoosePicture ? ChoosePicture(textureFolder_) : QString();
  if (file.isEmpty()) return false;
  auto picture = std::make_shared<QImage>();
  QString error;
  // An unreadable file is reported with the loader's message, or a generic one when the loader
  // gives none, and the current picture and file name are kept.
  if (!LoadPicture(file, picture.get(), &error)) {
    ShowInfoMessageFor(this, error.isEmpty() ? QStringLiteral("Cannot read %1.").arg(file) : error);
    return false;
  }
  // Only a picture that loaded replaces the effect's picture and the file name.
  Preview->Effect.TexturePicture = picture;
  textureFile_ = file;
  Apply();
  return true;
}

void TAAFontDlg::btnClearPicClick() {
  // Drops the picture and the file name together, then refreshes the preview.
  Preview->Effect.TexturePicture.reset();
  textureFile_.clear();
  Apply();
}

// ---- the component ---------------------------------------------------------------------------

TAAFontDialog::TAAFontDialog(QObject* parent) : QObject(parent) {}

// Only the font and effect are copied; the matte colour, texture file and folder, the font flag
// and the callbacks stay as they are.
void TAAFontDialog::Assign(const TAAFontDialog& other) {
  Font = other.Font;
  Effect = other.Effect;
}

void TAAFontDialog::DoShow() {
  if (OnShow) OnShow();
}

void TAAFontDialog::DoClose() {
  if (OnClose) OnClose();
}

bool TAAFontDialog::Execute(QWidget* parent) {
  TAAFontDlg form(parent);
  // Settings go into the form before it is shown; the font button is hidden and the font left at
  // its default unless AllowChangeFont is set.
  form.SetTextureFolder(TextureFolder);
  form.SetEffect(Effect);
  form.SetTextureFileName(TetureFileName);
  form.SetMatteColor(MatteColor);
  form.btnFont->setVisible(AllowChangeFont);
  if (AllowChangeFont) form.SetFont(Font);
  DoShow();
  // OnShow has already run before the form opened; results are copied back only on OK, and OnClose
  // runs either way.
  const bool ok = form.exec() == QDialog::Accepted;
  if (ok) {
    Effect = form.GetEffect();
    TetureFileName = form.TextureFileName();
    MatteColor = form.GetMatteColor();
    if (AllowChangeFont) Font = form.GetFont();
  }
  DoClose();
  return ok;
}

}  // namespace tavolin
