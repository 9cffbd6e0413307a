/*
 * The editor for one art text object: the constructor builds the toolbar, the memo and the
 * buttons, picks a starting face and size, and only then connects the controls. The memo's font
 * and colour hold what the toolbar shows, and setMemoFont is the one place both are changed.
 * LoadFromComponent fills the model first and then sets the controls with their signals blocked.
 * btnOKClick copies the memo's font and text into the model, and SaveToComponent passes the model
 * to the object. The two free functions run the dialog for inserting and for editing.
 */
#include "forms/objects/wEditorArtText.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/objects/AAFontDialog.h"
#include "forms/objects/wArtTextSelect.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "publish/cwArtText.h"
#include "publish/gwGraphic.h"

namespace tavolin {

namespace {

// Sizes outside 1..kMaxSize are replaced: a stored size by kDefaultSize in artFont, a typed size
// by kFallbackSize in cmbFontSizeChange.
constexpr int kDefaultSize = 20;
constexpr int kFallbackSize = 36;
constexpr int kMaxSize = 1000;

// The model's font as a QFont. For example, a stored size of 0 or 1500 becomes 20, and each style
// bit sets its own flag.
QFont artFont(const TArtText& art) {
  QFont f(art.FontName());
  f.setPointSize(art.FontSize() > 0 && art.FontSize() <= kMaxSize ? art.FontSize() : kDefaultSize);
  f.setBold(art.FontStyle() & fsBold);
  f.setItalic(art.FontStyle() & fsItalic);
  f.setUnderline(art.FontStyle() & fsUnderline);
  f.setStrikeOut(art.FontStyle() & fsStrikeOut);
  return f;
}

// The inverse of artFont's style mapping: a bold italic font gives fsBold | fsItalic.
int styleBits(const QFont& f) {
  return (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
         (f.strikeOut() ? fsStrikeOut : 0);
}

}  // namespace

TfrmEditorArtText::TfrmEditorArtText(QWidget* parent)
    : TOkCancelDialog(parent), model_(std::make_unique<TArtText>()) {
  setWindowTitle(QStringLiteral("Edit WordArt Text"));
  AAFontDialog1 = new TAAFontDialog(this);

  cbFont = new QComboBox(this);
  cbFont->addItems(QFontDatabase::families());
  cbFont->setMinimumWidth(180);
  cmbFontSize = new QComboBox(this);
  cmbFontSize->setEditable(true);
  cmbFontSize->setInsertPolicy(QComboBox::NoInsert);
  cmbFontSize->setMaxVisibleItems(20);
  cmbFontSize->lineEdit()->installEventFilter(this);
  cmbFontSize->setMinimumWidth(60);
  // All three style buttons share sBtnBoldClick, which reads every button's state, so one handler
  // serves each of them.
  auto styleButton = [this](const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(true);
    connect(b, &QToolButton::clicked, this, [this] { sBtnBoldClick(); });
    return b;
  };
  sBtnBold = styleButton(QStringLiteral("B"), QStringLiteral("Bold"));
  sBtnItalic = styleButton(QStringLiteral("I"), QStringLiteral("Italic"));
  sBtnUnderLine = styleButton(QStringLiteral("U"), QStringLiteral("Underline"));
  {
    QFont f = sBtnBold->font();
    f.setBold(true);
    sBtnBold->setFont(f);
    f = sBtnItalic->font();
    f.setItalic(true);
    sBtnItalic->setFont(f);
    f = sBtnUnderLine->font();
    f.setUnderline(true);
    sBtnUnderLine->setFont(f);
  }
  sBtnWordArt = new QToolButton(this);
  sBtnWordArt->setText(QStringLiteral("WordArt"));
  sBtnWordArt->setToolTip(QStringLiteral("WordArt Gallery"));
  btnFormat = new QPushButton(QStringLiteral("Format..."), this);
  mmo1 = new QPlainTextEdit(this);
  mmo1->setMinimumSize(420, 140);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnOK->setDefault(true);

  auto* tools = new QHBoxLayout;
  tools->addWidget(cbFont);
  tools->addWidget(cmbFontSize);
  tools->addWidget(sBtnBold);
  tools->addWidget(sBtnItalic);
  tools->addWidget(sBtnUnderLine);
  tools->addSpacing(12);
  tools->addWidget(sBtnWordArt);
  tools->addWidget(btnFormat);
  tools->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(tools);
  all->addWidget(new QLabel(QStringLiteral("Text:"), this));
  all->addWidget(mmo1, 1);
  all->addLayout(buttons);

  // Tahoma, or the face the system draws for it, else the last face.
  int index = cbFont->findText(QStringLiteral("Tahoma"), Qt::MatchFixedString);
  if (index < 0) index = cbFont->findText(QFontInfo(QFont(QStringLiteral("Tahoma"))).family(), Qt::MatchFixedString);
  if (index < 0) index = cbFont->count() - 1;
  cbFont->setCurrentIndex(index);
  // The memo gets the chosen face before fillSizes runs, so the size list belongs to that face.
  QFont start(cbFont->currentText());
  start.setPointSize(kDefaultSize);
  setMemoFont(start);
  // The handlers are not connected yet, so the starting size is applied by calling
  // cmbFontSizeChange directly.
  fillSizes();
  cmbFontSize->setCurrentText(QString::number(kDefaultSize));
  cmbFontSizeChange();
  mmo1->setPlainText(QStringLiteral("Your Text Here"));
  mmo1->selectAll();
  mmo1->setFocus();

  connect(cbFont, &QComboBox::currentIndexChanged, this, [this] { cbFontChange(); });
  connect(cmbFontSize, &QComboBox::currentTextChanged, this, [this] { cmbFontSizeChange(); });
  connect(btnFormat, &QPushButton::clicked, this, [this] { btnFormatClick(); });
  connect(sBtnWordArt, &QToolButton::clicked, this, [this] { sBtnWordArtClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmEditorArtText::~TfrmEditorArtText() = default;

// The palette is set again on every font change, so a colour loaded into memoColor_ shows as soon
// as the next font is applied.
void TfrmEditorArtText::setMemoFont(const QFont& font) {
  memoFont_ = font;
  mmo1->setFont(font);
  QPalette pal = mmo1->palette();
  pal.setColor(QPalette::Text, QColor::fromRgb(ColorToRgb(memoColor_)));
  mmo1->setPalette(pal);
}

// Lists the sizes the family reports, or the standard sizes when it reports none. The blocker
// stops clear() from firing currentTextChanged, which would otherwise apply an empty text and so
// the fallback size of 36. The text shown before is put back even when it is not in the list.
void TfrmEditorArtText::fillSizes() {
  const QString text = cmbFontSize->currentText();
  QList<int> sizes = QFontDatabase::pointSizes(memoFont_.family());
  if (sizes.isEmpty()) sizes = QFontDatabase::standardSizes();
  const QSignalBlocker block(cmbFontSize);
  cmbFontSize->clear();
  for (int s : sizes) cmbFontSize->addItem(QString::number(s));
  cmbFontSize->setCurrentText(text);
}

// Only the family changes; the size and style are kept from memoFont_, and the size list is then
// rebuilt for the new face.
void TfrmEditorArtText::cbFontChange() {
  QFont f = memoFont_;
  f.setFamily(cbFont->currentText());
  setMemoFont(f);
  fillSizes();
}

// For example, " 24 " gives 24 after trimming, while "abc", "0" or "2000" give 36.
void TfrmEditorArtText::cmbFontSizeChange() {
  bool ok = false;
  int size = cmbFontSize->currentText().trimmed().toInt(&ok);
  // Not a number, or no size a font can have: the editor's stand-in size.
  if (!ok || size < 1 || size > kMaxSize) size = kFallbackSize;
  QFont f = memoFont_;
  f.setPointSize(size);
  setMemoFont(f);
}

// Return or Enter in the size box applies the typed size and is swallowed, so the default OK
// button does not also fire.
bool TfrmEditorArtText::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cmbFontSize->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      cmbFontSizeChange();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Strike-out has no button, so it is kept from memoFont_.
void TfrmEditorArtText::sBtnBoldClick() {
  QFont f = memoFont_;
  f.setBold(sBtnBold->isChecked());
  f.setItalic(sBtnItalic->isChecked());
  f.setUnderline(sBtnUnderLine->isChecked());
  setMemoFont(f);
}

// The text is still shown when the texture cannot be read. Blocking the face box keeps
// cbFontChange from replacing memoFont_. memoColor_ is set before setMemoFont so the loaded colour
// is drawn. The size is shown from artFont, already limited to the allowed range, and setChecked
// does not emit clicked.
void TfrmEditorArtText::LoadFromComponent(const TXMLWebComponent* component) {
  if (!component) return;
  if (!model_->LoadFromComponent(component))
    ShowInfoMessageFor(this, QStringLiteral("The texture picture of this WordArt object cannot be read."));
  mmo1->setPlainText(model_->Text());
  memoColor_ = model_->FontColor();
  const QFont font = artFont(*model_);
  {
    const QSignalBlocker block(cbFont);
    cbFont->setCurrentIndex(cbFont->findText(model_->FontName(), Qt::MatchFixedString));
  }
  setMemoFont(font);
  {
    const QSignalBlocker block(cmbFontSize);
    fillSizes();
    cmbFontSize->setCurrentText(QString::number(font.pointSize()));
  }
  sBtnBold->setChecked(font.bold());
  sBtnItalic->setChecked(font.italic());
  sBtnUnderLine->setChecked(font.underline());
}

// Nothing happens without a component; the undo list and the write flag are passed on unchanged.
void TfrmEditorArtText::SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) const {
  if (component) model_->SaveToComponent(component, list, write);
}

// The effect dialog starts from the model's font and settings, not from the memo's. On OK they are
// written back into the model, and the memo controls are left as they were.
bool TfrmEditorArtText::btnFormatClick() {
  TAAFontDialog& d = *AAFontDialog1;
  d.Effect = model_->Effect();
  d.Font = artFont(*model_);
  d.MatteColor = model_->TextBgColor();
  d.TetureFileName = model_->TexturePicture();
  d.TextureFolder = ResourceFolder + QStringLiteral("Texture");
  if (!d.Execute(this)) return false;
  model_->Effect() = d.Effect;
  model_->SetFontName(d.Font.family());
  model_->SetFontSize(d.Font.pointSize());
  model_->SetFontStyle(styleBits(d.Font));
  model_->SetTextBgColor(d.MatteColor);
  // A texture is loaded only for an effect that uses one; a failure is shown only when it comes
  // with a message.
  if (d.Effect.Texture) {
    QString error;
    if (!model_->SetTexturePicture(d.TetureFileName, &error) && !error.isEmpty()) ShowInfoMessageFor(this, error);
  }
  return true;
}

// The chosen style replaces the model's content; the memo and toolbar are not changed.
bool TfrmEditorArtText::sBtnWordArtClick() {
  TfrmArtTextSelector gallery(this);
  if (gallery.exec() != QDialog::Accepted) return false;
  const TArtText* preset = gallery.GetSelectedArtText();
  if (!preset) return false;
  model_->Assign(preset);
  return true;
}

// For example, "  \n" is refused. Otherwise the memo's face, size, style, colour and text go into
// the model before the dialog closes.
bool TfrmEditorArtText::btnOKClick() {
  const QString text = mmo1->toPlainText();
  if (text.trimmed().isEmpty()) return false;
  model_->SetFontName(memoFont_.family());
  model_->SetFontSize(memoFont_.pointSize());
  model_->SetFontStyle(styleBits(memoFont_));
  model_->SetFontColor(memoColor_);
  model_->SetText(text);
  accept();
  return true;
}

// The preset belongs to the gallery, so it is copied into the new editor before the block ends and
// the gallery is destroyed; the editor outlives the block through the unique_ptr.
bool RunArtTextInsertDialog(QWidget* parent, TXMLWebComponent* component) {
  if (!component) return false;
  std::unique_ptr<TfrmEditorArtText> editor;
  {
    TfrmArtTextSelector gallery(parent);
    if (gallery.exec() != QDialog::Accepted) return false;
    const TArtText* preset = gallery.GetSelectedArtText();
    if (!preset) return false;
    editor = std::make_unique<TfrmEditorArtText>(parent);
    editor->Model()->Assign(preset);
  }
  if (editor->exec() != QDialog::Accepted) return false;
  editor->SaveToComponent(component, nullptr, true);
  return true;
}

// Changes are only recorded (write off). An empty list means nothing changed, so no new picture is
// made.
bool RunArtTextEditDialog(QWidget* parent, TXMLWebPage*, TXMLWebComponent* component, WItemComponent* item) {
  if (!component || !item) return false;
  TfrmEditorArtText editor(parent);
  editor.LoadFromComponent(component);
  if (editor.exec() != QDialog::Accepted) return false;
  editor.SaveToComponent(component, &item->Items, false);
  if (item->Items.isEmpty()) return true;
  // The picture is drawn afresh from the edited art text.
  QString file;
  // A failure to make a name is treated like a picture that cannot be written.
  try {
    file = GenerateName(TempFolder, QStringLiteral("arttext"), QStringLiteral(".gif"));
  } catch (const std::exception&) {
    file.clear();
  }
  if (!file.isEmpty() && editor.Model()->SaveToFile(file)) {
    item->AddItem(component, QStringLiteral("previewfile"), file);
  } else {
    ShowInfoMessageFor(parent, QStringLiteral("The WordArt picture cannot be written to %1.").arg(TempFolder));
  }
  // The flag is set even when the picture could not be written.
  item->FilesChanged = true;
  return true;
}

}  // namespace tavolin
