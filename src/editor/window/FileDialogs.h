#pragma once
// The file dialogs as one service, the "files" entry of the editor's dialog
// table; tests put their own answers there.

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace tavolin {

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // filter: Qt's form ("Tavolin Files (*.wss);;All Files (*)"). Empty when cancelled.
  virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) = 0;
  // Several files may be chosen; empty when cancelled. Services that only
  // answer one file inherit this.
  virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption,
                                       const QString& folder, const QString& filter) {
    const QString one = getOpenFileName(parent, caption, folder, filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
  }
  // Asks before overwriting; defaultSuffix is added when the name has none.
  virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& path,
                                  const QString& filter, const QString& defaultSuffix) = 0;
};

// The desktop's file dialogs.
std::shared_ptr<FileDialogService> QtFileDialogs();
// The filter of the picture file dialogs.
QString PictureFileFilter();

}  // namespace tavolin
