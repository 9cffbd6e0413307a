/*
 * Adapts Qt's file dialogs to the FileDialogService interface and supplies the picture filter
 * string. QtFileDialogs returns a new service on each call. The save dialog is built by hand so
 * that its default suffix and overwrite prompt can be set.
 */
#include "editor/window/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace tavolin {

QString PictureFileFilter() {
  return QStringLiteral(
      "All (*.gif *.png *.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;CompuServe GIF Image (*.gif);;"
      "Portable Network Graphics (*.png);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
      "Bitmaps (*.bmp);;Icons (*.ico)");
}

namespace {

class QtFileDialogService : public FileDialogService {
 public:
  QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
  }
  QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filter) override {
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
  }
  QString getSaveFileName(QWidget* parent, const QString& caption, const QString& path,
                          const QString& filter, const QString& defaultSuffix) override {
    QFileDialog dlg(parent, caption, path, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    // Passing false clears DontConfirmOverwrite, so Qt asks before an existing file is replaced.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A rejected dialog, or one with no selection, gives an empty string, which callers read as
    // cancelled.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
  }
};

}  // namespace

std::shared_ptr<FileDialogService> QtFileDialogs() { return std::make_shared<QtFileDialogService>(); }

}  // namespace tavolin
