/*
 * Builds the Fill Effects dialog with two tabs. The gradient tab holds five style buttons, two
 * colour buttons and up to four variant previews. The picture tab holds a read-only file field and
 * a tiled or stretched choice. A fill style number packs the choice as n = style*4 + variant + 1,
 * with -1 meaning picture: SetFillStyle unpacks it, and btnOKClick and SaveToComponent pack it
 * again. Every change of colour, style or variant redraws the previews through drawPreviews.
 * updateOk keeps OK disabled on the picture tab until a file is chosen.
 */
#include "forms/objects/wShapeFillEffect.h"

#include "forms/objects/DialogFiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/common/AttrUpdate.h"
#include "forms/common/ColorButton.h"
#include "forms/common/DialogButtons.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "publish/cwWebShape.h"

namespace tavolin {

namespace {

constexpr int kStyles = 5;
constexpr QSize kPreviewSize(60, 60);

// Variants the painter draws for a gradient style: four, the fifth two.
int variantsOf(int style) { return style == kStyles - 1 ? 2 : 4; }

}  // namespace

TfrmFillShape::TfrmFillShape(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Fill Effects"));
  resize(387, 255);
  // The default chooser opens the file dialog at the path already in the field. An empty result is
  // ignored by the Browse handler.
  ChoosePicture = [this](const QString& start) {
    return QFileDialog::getOpenFileName(
        this, QString(), start,
        QStringLiteral("Pictures (*.gif *.png *.jpg *.jpeg *.bmp);;All Files (*)"));
  };

  PageControl1 = new QTabWidget(this);
  auto* gradient = new QWidget;
  auto* gl = new QGridLayout(gradient);
  auto* styleBox = new QVBoxLayout;
  for (int i = 0; i < kStyles; ++i) {
    auto* b = new QToolButton(gradient);
    b->setObjectName(QStringLiteral("TransparentButton%1").arg(i + 1));
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setIconSize(QSize(40, 20));
    QImage glyph(40, 20, QImage::Format_RGB32);
    {
      QPainter p(&glyph);
      // Each glyph is variant 0 of its style in white and black. For style 2, for example, that is
      // fill number 2*4+1 = 9.
      ShapeGradientFill(p, i * 4 + 1, 0xFFFFFF, glyph.rect(), 0x000000);
    }
    b->setIcon(QIcon(QPixmap::fromImage(glyph)));
    connect(b, &QToolButton::clicked, this, [this, i] { SetGradientStyle(i); });
    styleButtons[i] = b;
    styleBox->addWidget(b);
  }
  styleBox->addStretch(1);
  gl->addLayout(styleBox, 0, 0, 3, 1);
  tbxColorOne = new TColorButton(QString(), QStringLiteral("More Colors .."), gradient);
  tbxColorOne->setObjectName(QStringLiteral("tbxColorOne"));
  tbxColorTwo = new TColorButton(QString(), QStringLiteral("More Colors .."), gradient);
  tbxColorTwo->setObjectName(QStringLiteral("tbxColorTwo"));
  connect(static_cast<TColorButton*>(tbxColorOne), &TColorButton::colorChosen, this,
          [this](TColor c) { SetColorOne(c); });
  connect(static_cast<TColorButton*>(tbxColorTwo), &TColorButton::colorChosen, this,
          [this](TColor c) { SetColorTwo(c); });
  gl->addWidget(new QLabel(QStringLiteral("Color One: "), gradient), 0, 1);
  gl->addWidget(tbxColorOne, 0, 2);
  gl->addWidget(new QLabel(QStringLiteral("Color Two: "), gradient), 1, 1);
  gl->addWidget(tbxColorTwo, 1, 2);
  auto* previewRow = new QHBoxLayout;
  for (int k = 0; k < 4; ++k) {
    auto* img = new QToolButton(gradient);
    img->setObjectName(QStringLiteral("Image%1").arg(k + 1));
    img->setIconSize(kPreviewSize);
    img->setAutoRaise(true);
    connect(img, &QToolButton::clicked, this, [this, k] { SetVariant(k); });
    previews[k] = img;
    previewRow->addWidget(img);
  }
  gl->addLayout(previewRow, 2, 1, 1, 2);
  PageControl1->addTab(gradient, QStringLiteral(" Gradient "));

  auto* picture = new QWidget;
  auto* pl = new QVBoxLayout(picture);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Picture: "), picture));
  EditPicture = new QLineEdit(picture);
  EditPicture->setObjectName(QStringLiteral("EditPicture"));
  EditPicture->setReadOnly(true);
  row->addWidget(EditPicture, 1);
  btnBrowse = new QPushButton(QStringLiteral("Browse.."), picture);
  row->addWidget(btnBrowse);
  pl->addLayout(row);
  auto* display = new QGroupBox(QStringLiteral(" Display "), picture);
  auto* dl = new QHBoxLayout(display);
  rbTiled = new QRadioButton(QStringLiteral("Tiled"), display);
  rbTiled->setChecked(true);
  rbStretched = new QRadioButton(QStringLiteral("Stretched"), display);
  dl->addWidget(rbTiled);
  dl->addWidget(rbStretched);
  pl->addWidget(display);
  pl->addStretch(1);
  PageControl1->addTab(picture, QStringLiteral(" Picture "));
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    if (!ChoosePicture) return;
    const QString file = ChoosePicture(EditPicture->text());
    if (file.isEmpty()) return;
    EditPicture->setText(file);
    updateOk();
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { updateOk(); });

  // OK first stores the fill style and then accepts, so FillStyle() is current once exec returns.
  auto* buttons = NewOkCancelRow(QStringLiteral("&OK"), QStringLiteral("&Cancel"), [this] {
    btnOKClick();
    accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);

  // SetFillStyle(5) unpacks to style (5-1)/4 = 1 and variant 0. The two calls after it repeat that
  // choice and check the style button, and each call redraws the previews before the dialog is
  // shown.
  SetFillStyle(5);
  SetGradientStyle(1);
  SetVariant(0);
  PageControl1->setCurrentIndex(0);
  // The colour buttons receive the member defaults directly, with no extra redraw.
  static_cast<TColorButton*>(tbxColorOne)->SetColor(colorOne_);
  static_cast<TColorButton*>(tbxColorTwo)->SetColor(colorTwo_);
}

void TfrmFillShape::SetColorOne(TColor color) {
  // "No colour" is stored as white, so the painter always gets a real colour.
  colorOne_ = color == clNone ? 0xFFFFFF : color;
  static_cast<TColorButton*>(tbxColorOne)->SetColor(colorOne_);
  drawPreviews();
}

void TfrmFillShape::SetColorTwo(TColor color) {
  colorTwo_ = color == clNone ? 0xFFFFFF : color;
  static_cast<TColorButton*>(tbxColorTwo)->SetColor(colorTwo_);
  drawPreviews();
}

void TfrmFillShape::SetFillStyle(int style) {
  fillStyle_ = style;
  // Picture mode only switches tabs. style_ and variant_ keep their values, so moving back to the
  // gradient tab shows the previous choice.
  if (style == -1) {
    PageControl1->setCurrentIndex(1);
  } else if (style >= 1 && style <= 18) {
    // For example, 14 gives style 13/4 = 3 and variant 13%4 = 1. The limit of 18 keeps style 4 at
    // variant 0 or 1.
    style_ = (style - 1) / 4;
    variant_ = (style - 1) % 4;
    styleButtons[style_]->setChecked(true);
  }
  // Anything else leaves the choices as they are: the painter draws 1 to 18 only.
  drawPreviews();
}

void TfrmFillShape::SetGradientStyle(int style) {
  if (style < 0 || style >= kStyles) return;
  style_ = style;
  styleButtons[style]->setChecked(true);
  // The fifth style has two variants: a third or fourth choice becomes its second.
  variant_ = std::min(variant_, variantsOf(style_) - 1);
  drawPreviews();
}

void TfrmFillShape::SetVariant(int variant) {
  // A variant that the current style does not draw is ignored.
  if (variant < 0 || variant >= variantsOf(style_)) return;
  variant_ = variant;
  drawPreviews();
}

bool TfrmFillShape::PicturePage() const { return PageControl1->currentIndex() == 1; }
void TfrmFillShape::ShowPicturePage(bool on) { PageControl1->setCurrentIndex(on ? 1 : 0); }
QString TfrmFillShape::PictureFile() const { return EditPicture->text(); }
void TfrmFillShape::SetPictureFile(const QString& file) {
  EditPicture->setText(file);
  updateOk();
}
bool TfrmFillShape::Tiled() const { return rbTiled->isChecked(); }
void TfrmFillShape::SetTiled(bool tiled) { (tiled ? rbTiled : rbStretched)->setChecked(true); }

QImage TfrmFillShape::Preview(int k) const {
  // A k outside 0 to 3, or a hidden preview, gives a null image.
  if (k < 0 || k >= 4 || !previews[k]->isVisible()) return QImage();
  return previews[k]->icon().pixmap(kPreviewSize).toImage();
}

void TfrmFillShape::drawPreviews() {
  const int count = variantsOf(style_);
  for (int k = 0; k < 4; ++k) {
    // Previews beyond the style's variant count are hidden and not repainted. Style 4 shows two of
    // them.
    previews[k]->setVisible(k < count);
    if (k >= count) continue;
    QImage img(kPreviewSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    ShapeGradientFill(p, style_ * 4 + k + 1, colorOne_, img.rect(), colorTwo_);
    if (k == variant_) {
      p.setPen(QPen(Qt::red, 2));
      p.drawRect(img.rect().adjusted(1, 1, -1, -1));
    }
    // Painting is finished before img is copied into the pixmap.
    p.end();
    previews[k]->setIcon(QIcon(QPixmap::fromImage(img)));
  }
}

void TfrmFillShape::updateOk() {
  // On the gradient tab OK is always enabled. On the picture tab it needs a file name.
  btnOK->setEnabled(!PicturePage() || !EditPicture->text().isEmpty());
}

// For example, style 3 with variant 1 gives 3*4 + 1 + 1 = 14. The picture tab gives -1.
void TfrmFillShape::btnOKClick() { fillStyle_ = PicturePage() ? -1 : style_ * 4 + variant_ + 1; }

void TfrmFillShape::LoadFromComponent(TXMLWebComponent* c) {
  if (!c) return;
  if (const QString t = c->GetAttr(QStringLiteral("fromcolor")); !t.isEmpty()) SetColorOne(HtmlToColor(t));
  if (const QString t = c->GetAttr(QStringLiteral("tocolor")); !t.isEmpty()) SetColorTwo(HtmlToColor(t));
  // A fillstyle of 0 leaves the dialog's style as it is. Values outside -1 and 1 to 18 are stored
  // but leave the choices alone.
  const int fill = c->GetAttrInt(QStringLiteral("fillstyle"));
  if (fill != 0) SetFillStyle(fill);
  if (fill == -1) {
    SetPictureFile(c->GetAttr(QStringLiteral("fillimage")));
    // fillmode 0 means tiled, matching what SaveToComponent writes.
    SetTiled(c->GetAttrInt(QStringLiteral("fillmode")) == 0);
  }
  drawPreviews();
}

void TfrmFillShape::SaveToComponent(TXMLWebComponent* c, TAttributeList* list, bool write) const {
  TAttrUpdater u(c, list, write);
  u.UpdateColor(QStringLiteral("fromcolor"), colorOne_);
  u.UpdateColor(QStringLiteral("tocolor"), colorTwo_);
  // A gradient save writes only the colours and fillstyle, and leaves any picture attributes as
  // they were.
  if (!PicturePage()) {
    u.UpdateInt(QStringLiteral("fillstyle"), style_ * 4 + variant_ + 1);
    return;
  }
  const QString file = EditPicture->text();
  // The file name and its base64 data are written only when DialogReadableFile gives a non-empty
  // path. Otherwise the old fillimage values stay, while fillstyle and fillmode are still written.
  if (const QString local = DialogReadableFile(file); !local.isEmpty()) {
    u.UpdateAttr(QStringLiteral("fillimage"), file);
    u.UpdateAttr(QStringLiteral("fillimagedata"), FileToBase64(local));
  }
  u.UpdateAttr(QStringLiteral("fillstyle"), QStringLiteral("-1"));
  u.UpdateAttr(QStringLiteral("fillmode"), Tiled() ? QStringLiteral("0") : QStringLiteral("1"));
}

}  // namespace tavolin
