/*
 * Runs the "Rollover Image" dialog for a rollover component: two picture paths, a sound, alt text
 * and a link. The preview label Image21 shows normal_ or over_, depending on inside_. TImage2
 * flips inside_ when the mouse enters or leaves it. Editing either path box reloads its picture
 * through textChanged, and an unreadable file falls back to the drawn placeholder.
 * LoadFromComponent fills the boxes and then overrides the pictures with any stored preview files.
 * SaveToComponent records every value through an attribute updater. OK insists that both picture
 * boxes are filled.
 */
#include "forms/objects/wEditorRollover.h"

#include "forms/objects/DialogFiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "forms/common/AttrUpdate.h"
#include "forms/common/wLinkBrowser.h"
#include "forms/objects/ObjectDialogRun.h"
#include "model/SiteReferences.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/wCommonMessage.h"
#include "platform/FileUtil.h"
#include "platform/PictureFile.h"

namespace tavolin {

namespace {

const QString kPictureFilter = QStringLiteral(
    "All Pictures (*.gif *.png *.jpg *.jpeg *.bmp);;CompuServe GIF Image (*.gif);;"
    "Portable Network Graphics (*.png);;JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp)");
const QString kSoundFilter = QStringLiteral(
    "All Sounds (*.wav *.mid *.midi *.rmi *.ra *.ram *.au *.snd *.aif *.aiff *.mp3);;Wave Sounds (*.wav);;"
    "MIDI Sounds (*.mid *.midi *.rmi);;Real Audio Sounds (*.ra *.ram);;Audio Sounds (*.au *.snd);;"
    "Aiff Sounds (*.aif *.aiff);;Mp3 Sounds (*.mp3);;All Files (*)");
// Size of the placeholder, and the preview's starting size before any picture loads.
const QSize kImageSize(129, 81);

// Stands for a picture that is not there: a framed, crossed-out box.
QImage drawPlaceholder() {
  QImage img(kImageSize, QImage::Format_RGB32);
  img.fill(QColor(0xF0, 0xF0, 0xF0));
  QPainter p(&img);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(0, 0, img.width() - 1, img.height() - 1);
  p.drawLine(0, 0, img.width() - 1, img.height() - 1);
  p.drawLine(0, img.height() - 1, img.width() - 1, 0);
  return img;
}

bool loadExisting(const QString& name, QImage* img) {
  const QString file = DialogReadableFile(name);
  // An empty path from DialogReadableFile, a failed load and a null image all count as missing.
  // The caller then uses the placeholder.
  return !file.isEmpty() && LoadSitePicture(file, img) && !img->isNull();
}

// The desktop's sound player, when one is installed; what it says is ignored.
void playWithDesktop(const QString& name) {
  const QString file = DialogReadableFile(name);
  if (file.isEmpty()) return;
  // paplay is tried before aplay. The first one found is started detached, so the dialog does not
  // wait for it. When neither is installed, no sound plays.
  for (const char* player : {"paplay", "aplay"}) {
    const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(player));
    if (exe.isEmpty()) continue;
    QProcess::startDetached(exe, {file});
    return;
  }
}

}  // namespace

void TImage2::enterEvent(QEnterEvent* event) {
  // The base handler runs first, then the signal tells the dialog to swap the preview.
  QLabel::enterEvent(event);
  emit mouseEntered();
}

void TImage2::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit mouseLeft();
}

TfrmEditorRollover::TfrmEditorRollover(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Rollover Image"));
  // Drawn once and reused. Both pictures start as it, so the preview shows the crossed box until a
  // file loads.
  placeholder_ = drawPlaceholder();
  normal_ = over_ = placeholder_;

  EditImage1 = new QLineEdit(this);
  BtnOriginalImage = new QPushButton(QStringLiteral("Browse..."), this);
  EditImage2 = new QLineEdit(this);
  btnRollOverImage = new QPushButton(QStringLiteral("Browse..."), this);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setBackgroundRole(QPalette::Base);
  ScrollBox1->setFixedSize(220, 160);
  // Not resizable, so the canvas keeps the size placeNormal gives it. A picture larger than the
  // box can then be scrolled.
  ScrollBox1->setWidgetResizable(false);
  canvas_ = new QWidget;
  canvas_->setBackgroundRole(QPalette::Base);
  Image21 = new TImage2(canvas_);
  // Scaled contents stretch whichever image is shown to the label's current geometry. The
  // placeholder takes on the size of the last picture placed.
  Image21->setScaledContents(true);
  Image21->setGeometry(QRect(QPoint(0, 0), kImageSize));
  Image21->setPixmap(QPixmap::fromImage(placeholder_));
  // The scroll area takes ownership of the parentless canvas.
  ScrollBox1->setWidget(canvas_);
  EditAlt = new QLineEdit(this);
  EditSound = new QLineEdit(this);
  btnSound = new QPushButton(QStringLiteral("Browse..."), this);
  btnLink = new QPushButton(QStringLiteral("&Hyperlink"), this);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

  // Labels name their box, so their letters work as shortcuts.
  const auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    if (buddy) l->setBuddy(buddy);
    return l;
  };
  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(label("&Original image:", EditImage1), row, 0);
  grid->addWidget(EditImage1, row, 1);
  grid->addWidget(BtnOriginalImage, row++, 2);
  grid->addWidget(label("&Mouseover image:", EditImage2), row, 0);
  grid->addWidget(EditImage2, row, 1);
  grid->addWidget(btnRollOverImage, row++, 2);
  grid->addWidget(label("Preview:", nullptr), row, 0, Qt::AlignTop);
  grid->addWidget(ScrollBox1, row++, 1);
  grid->addWidget(label("Alt &text:", EditAlt), row, 0);
  grid->addWidget(EditAlt, row++, 1, 1, 2);
  grid->addWidget(label("&Mouseover sound:", EditSound), row, 0);
  grid->addWidget(EditSound, row, 1);
  grid->addWidget(btnSound, row++, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnLink);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(EditImage1, &QLineEdit::textChanged, this, [this] { image1Changed(); });
  connect(EditImage2, &QLineEdit::textChanged, this, [this] { image2Changed(); });
  connect(BtnOriginalImage, &QPushButton::clicked, this, [this] { BtnOriginalImageClick(); });
  connect(btnRollOverImage, &QPushButton::clicked, this, [this] { btnRollOverImageClick(); });
  connect(btnSound, &QPushButton::clicked, this, [this] { btnSoundClick(); });
  connect(btnLink, &QPushButton::clicked, this, [this] { btnLinkClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Image21, &TImage2::mouseEntered, this, [this] { PreviewEnter(); });
  connect(Image21, &TImage2::mouseLeft, this, [this] { PreviewLeave(); });
  // Starts the canvas at the box's inner size, so the initial placeholder sits at its top-left
  // corner.
  canvas_->resize(ScrollBox1->width() - 2 * ScrollBox1->frameWidth(),
                  ScrollBox1->height() - 2 * ScrollBox1->frameWidth());
}

TfrmEditorRollover::~TfrmEditorRollover() = default;

QImage TfrmEditorRollover::Shown() const { return Image21->pixmap().toImage(); }

void TfrmEditorRollover::image1Changed() {
  QImage img;
  if (!loadExisting(EditImage1->text(), &img)) {
    // The placeholder in the preview's present size and place.
    normal_ = placeholder_;
    // While the mouse is inside, the preview shows over_. Only normal_ is updated then, and the
    // next leave shows it.
    if (!inside_) Image21->setPixmap(QPixmap::fromImage(normal_));
    return;
  }
  placeNormal(img);
}

void TfrmEditorRollover::placeNormal(const QImage& img) {
  normal_ = img;
  // The frame is subtracted on both sides. For example, a 220x160 box with a 1-pixel frame leaves
  // 218x158.
  const int boxW = ScrollBox1->width() - 2 * ScrollBox1->frameWidth();
  const int boxH = ScrollBox1->height() - 2 * ScrollBox1->frameWidth();
  // A 100x60 picture in a 218x158 box gives left = (218-100)/2 = 59 and top = (158-60)/2 = 49, on
  // a 218x158 canvas. A 300x200 picture gives 0,0 on a 300x200 canvas, which scrolls.
  const int left = img.width() < boxW ? (boxW - img.width()) / 2 : 0;
  const int top = img.height() < boxH ? (boxH - img.height()) / 2 : 0;
  canvas_->resize(std::max(boxW, img.width()), std::max(boxH, img.height()));
  Image21->setGeometry(left, top, img.width(), img.height());
  // The label's geometry always follows the normal picture. The mouse-over picture is stretched
  // into that same rectangle.
  Image21->setPixmap(QPixmap::fromImage(inside_ ? over_ : normal_));
}

void TfrmEditorRollover::image2Changed() {
  QImage img;
  // Unlike image1Changed, the geometry is never touched here.
  over_ = loadExisting(EditImage2->text(), &img) ? img : placeholder_;
  if (inside_) Image21->setPixmap(QPixmap::fromImage(over_));
}

void TfrmEditorRollover::PreviewEnter() {
  inside_ = true;
  // Set before the sound, so the picture swaps even when no sound is given.
  Image21->setPixmap(QPixmap::fromImage(over_));
  const QString sound = EditSound->text();
  if (sound.isEmpty()) return;
  // The sound box text is passed as typed. Either the seam or the desktop player resolves it.
  if (PlaySound)
    PlaySound(sound);
  else
    playWithDesktop(sound);
}

void TfrmEditorRollover::PreviewLeave() {
  inside_ = false;
  Image21->setPixmap(QPixmap::fromImage(normal_));
}

// ---- load and save ----------------------------------------------------------------------------

void TfrmEditorRollover::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return;
  linkUrl_ = c->GetAttr(QStringLiteral("linkurl"));
  linkTarget_ = c->GetAttr(QStringLiteral("linktype"));
  linkTitle_ = c->GetAttr(QStringLiteral("linktitle"));
  // setText fires textChanged, which loads the picture synchronously from src. The same holds for
  // preloadimg on the next line.
  EditImage1->setText(c->GetAttr(QStringLiteral("src")));
  EditImage2->setText(c->GetAttr(QStringLiteral("preloadimg")));
  EditSound->setText(c->GetAttr(QStringLiteral("mouseoversound")));
  EditAlt->setText(c->GetAttr(QStringLiteral("alt")));
  // The pictures shown are the previews the object keeps beside its names.
  QImage img;
  // Runs after the boxes are filled, so a readable preview file replaces the picture loaded from
  // src. When it cannot be read, the src picture stays.
  if (loadExisting(c->GetAttr(QStringLiteral("previewfile")), &img)) placeNormal(img);
  if (loadExisting(c->GetAttr(QStringLiteral("preloadpreviewfile")), &img)) over_ = img;
}

bool TfrmEditorRollover::SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) {
  if (!component) return false;
  TAttrUpdater u(component, list, write);
  u.UpdateAttr(QStringLiteral("linkurl"), linkUrl_);
  u.UpdateAttr(QStringLiteral("linktype"), linkTarget_);
  u.UpdateAttr(QStringLiteral("linktitle"), linkTitle_);
  u.UpdateAttr(QStringLiteral("src"), EditImage1->text());
  // The preview file is always recorded as the same path as src. The same applies to
  // preloadpreviewfile and preloadimg below.
  u.UpdateAttr(QStringLiteral("previewfile"), EditImage1->text());
  u.UpdateAttr(QStringLiteral("preloadimg"), EditImage2->text());
  u.UpdateAttr(QStringLiteral("preloadpreviewfile"), EditImage2->text());
  u.UpdateAttr(QStringLiteral("mouseoversound"), EditSound->text());
  u.UpdateAttr(QStringLiteral("alt"), EditAlt->text());
  // The label's size: the last picture placed by placeNormal, or 129x81 if none ever loaded.
  u.UpdateInt(QStringLiteral("width"), Image21->width());
  u.UpdateInt(QStringLiteral("height"), Image21->height());
  return false;
}

// ---- buttons ----------------------------------------------------------------------------------

QString TfrmEditorRollover::startOf(const QLineEdit* box, const QString& folder) {
  // Returns the box's file when one is set, so the browse dialog opens at it; otherwise the folder
  // setting.
  return box->text().isEmpty() ? folder : box->text();
}

void TfrmEditorRollover::BtnOriginalImageClick() {
  const QString start = startOf(EditImage1, ImagePath);
  const QString file = ChooseFile ? ChooseFile(start, kPictureFilter)
                                  : QFileDialog::getOpenFileName(this, QString(), start, kPictureFilter);
  if (file.isEmpty()) return;
  EditImage1->setText(file);
  // ImagePath is shared with the mouse-over picture's button. The next browse from an empty box
  // starts in this folder.
  ImagePath = IncludeTrailingSlash(QFileInfo(file).absolutePath());
}

void TfrmEditorRollover::btnRollOverImageClick() {
  const QString start = startOf(EditImage2, ImagePath);
  const QString file = ChooseFile ? ChooseFile(start, kPictureFilter)
                                  : QFileDialog::getOpenFileName(this, QString(), start, kPictureFilter);
  if (file.isEmpty()) return;
  EditImage2->setText(file);
  ImagePath = IncludeTrailingSlash(QFileInfo(file).absolutePath());
}

void TfrmEditorRollover::btnSoundClick() {
  const QString start = startOf(EditSound, SoundPath);
  const QString file = ChooseFile ? ChooseFile(start, kSoundFilter)
                                  : QFileDialog::getOpenFileName(this, QString(), start, kSoundFilter);
  if (file.isEmpty()) return;
  EditSound->setText(file);
  // Sounds keep their own folder setting, SoundPath, separate from pictures.
  SoundPath = IncludeTrailingSlash(QFileInfo(file).absolutePath());
}

void TfrmEditorRollover::btnLinkClick() {
  // Works on copies, so a cancelled link dialog leaves the stored link unchanged. On cancel, the
  // dialog's values are read back but then discarded.
  QString url = linkUrl_, target = linkTarget_, title = linkTitle_;
  bool ok = false;
  if (EditLink) {
    ok = EditLink(url, target, title);
  } else {
    TfrmBrowseLink dialog(this);
    // The style part of the link dialog is hidden; only URL, target and title are edited.
    dialog.SetStyleVisible(false);
    dialog.SetLinkUrl(url);
    dialog.SetLinkTarget(target);
    dialog.SetLinkTitle(title);
    ok = dialog.exec() == QDialog::Accepted;
    url = dialog.GetLinkUrl();
    target = dialog.GetLinkTarget();
    title = dialog.GetLinkTitle();
  }
  if (!ok) return;
  linkUrl_ = url;
  linkTarget_ = target;
  linkTitle_ = title;
}

void TfrmEditorRollover::btnOKClick() {
  // Both pictures are required. The dialog stays open after the message, so the user can fill in
  // the missing box.
  if (EditImage1->text().isEmpty() || EditImage2->text().isEmpty()) {
    ShowInfoMessageFor(this, QStringLiteral("Original image and mouseover image can not be blank."));
    return;
  }
  accept();
}

// ---- runners ----------------------------------------------------------------------------------

bool RunRolloverInsertDialog(QWidget* parent, TXMLWebComponent* component,
                             const std::function<bool(TfrmEditorRollover&)>& exec) {
  if (!component) return false;
  TfrmEditorRollover dialog(parent);
  // btnOKClick is handed along with exec, so the blank-picture check sits in the OK path.
  return RunObjectInsert(dialog, component, ThroughOkStep(exec, &TfrmEditorRollover::btnOKClick));
}

bool RunRolloverEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                           const std::function<bool(TfrmEditorRollover&)>& exec) {
  if (!page || !component || !item) return false;
  TfrmEditorRollover dialog(parent);
  // The window sets the files flag from what was recorded.
  return RunObjectEdit(dialog, component, item, ThroughOkStep(exec, &TfrmEditorRollover::btnOKClick));
}

}  // namespace tavolin
