/*
 * Asks for the name of a new user template and lists the existing template folders in
 * MyTemplatesFolder; picking one copies its name into the field. The caller puts the page snapshot
 * into Snapshot. ResizeSnapshot turns it once, on show or on OK, into a 134 x 131 picture without
 * alpha, or a white one when there is none. accept keeps the dialog open for an empty or unusable
 * name and confirms an overwrite. RunTemplateSaveDialog then hands back the folder path and the
 * JPEG preview as base64 text.
 */
#include "forms/site/wTemplateSave.h"

#include <QBuffer>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "forms/common/DialogButtons.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/AlphaPixels.h"
#include "platform/MessageService.h"

namespace tavolin {

namespace {
constexpr int kPreviewWidth = 134;
constexpr int kPreviewHeight = 131;
}  // namespace

bool IsPlainTemplateName(const QString& name) {
  // "." and ".." would name the templates folder itself or its parent.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) return false;
  return true;
}

TfrmTemplateSave::TfrmTemplateSave(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Save as Template"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  EditFileName = new QLineEdit(this);
  form->addRow(QStringLiteral("Template Name: "), EditFileName);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Existing Templates: "), this));
  lvTemplates = new QListWidget(this);
  layout->addWidget(lvTemplates, 1);
  auto* buttons = NewOkCancelRow();
  layout->addLayout(buttons);
  connect(lvTemplates, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // The item is null when the list is cleared.
    if (item) EditFileName->setText(item->text());
  });
  // A double-click goes through accept, so the same name checks apply.
  connect(lvTemplates, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  FillTemplateList();
}

void TfrmTemplateSave::FillTemplateList() {
  lvTemplates->clear();
  // With no folder set the list stays empty; otherwise ForceFolder makes the folder exist before
  // it is listed.
  if (MyTemplatesFolder.isEmpty()) return;
  ForceFolder(MyTemplatesFolder);
  const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
  // Only real subfolders are listed, with links excluded, sorted by name.
  for (const QString& name :
       QDir(MyTemplatesFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
    lvTemplates->addItem(new QListWidgetItem(icon, name));
}

void TfrmTemplateSave::SetTemplateName(const QString& name) { EditFileName->setText(name); }

QString TfrmTemplateSave::GetTemplatePath() const {
  // The name is trimmed the same way accept trims it, so the path matches the checked name.
  return StripTrailingBackslash(MyTemplatesFolder) + QLatin1Char('/') + EditFileName->text().trimmed();
}

void TfrmTemplateSave::ResizeSnapshot() {
  // The flag is set first, so a later show or OK never scales the already scaled picture again.
  resized_ = true;
  if (Snapshot.isNull()) {
    // Without a snapshot, the preview is a blank white picture of the preview size.
    Snapshot = QImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB888);
    Snapshot.fill(Qt::white);
    return;
  }
  // Alpha is dropped before scaling, and the aspect ratio is ignored, so any snapshot fills
  // exactly 134 x 131.
  Snapshot = WithoutAlpha(Snapshot, QImage::Format_RGB888)
                 .scaled(kPreviewWidth, kPreviewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TfrmTemplateSave::showEvent(QShowEvent* event) {
  if (!resized_) ResizeSnapshot();
  QDialog::showEvent(event);
}

QString TfrmTemplateSave::EncodePreview() const {
  QImage picture = Snapshot;
  if (picture.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed JPEG encoding gives an empty string, just as a null picture does.
  if (!picture.save(&buffer, "JPG")) return {};
  const QByteArray base64 = bytes.toBase64();
  QString text;
  // The text is split every 76 characters; 200 characters become lines of 76, 76 and 48, each
  // followed by CR LF.
  for (qsizetype i = 0; i < base64.size(); i += 76)
    text += QString::fromLatin1(base64.mid(i, 76)) + QStringLiteral("\r\n");
  return text;
}

void TfrmTemplateSave::accept() {
  // The snapshot is also resampled when OK comes without the dialog ever being shown.
  if (!resized_) ResizeSnapshot();
  const QString name = EditFileName->text().trimmed();
  // An empty name leaves the dialog open without a message.
  if (name.isEmpty()) return;
  if (!IsPlainTemplateName(name)) {
    ShowMessageBox(this,
                   QStringLiteral("The template name becomes a folder name: it can not contain \"/\" or \"\\\", "
                                  "and can not be \".\" or \"..\"."),
                   MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Only Cancel keeps the dialog open; answering OK accepts with the existing folder's path.
  if (IsExistingFolder(GetTemplatePath()) &&
      ShowMessageBox(this,
                     QStringLiteral("The \"%1\" template already exists.   \nDo you want to overwrite it?").arg(name),
                     MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
    return;
  QDialog::accept();
}

bool RunTemplateSaveDialog(QWidget* parent, const QImage& snapshot, const QString& name, QString* folder,
                           QString* preview, const std::function<bool(TfrmTemplateSave&)>& exec) {
  TfrmTemplateSave dialog(parent);
  dialog.Snapshot = snapshot;
  dialog.SetTemplateName(name);
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  // The outputs are filled only after OK.
  if (folder) *folder = dialog.GetTemplatePath();
  if (preview) *preview = dialog.EncodePreview();
  return true;
}

}  // namespace tavolin
