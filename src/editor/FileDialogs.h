#pragma once
// File dialogs go through one replaceable service, so that tests answer
// them without a dialog ever showing.

#include <QString>

#include <memory>

class QWidget;

namespace tavolin {

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // filter: Qt's form ("Tavolin Files (*.wss);;All Files (*)"). Empty when cancelled.
  virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) = 0;
  // Asks before overwriting; defaultSuffix is added when the name has none.
  virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& path,
                                  const QString& filter, const QString& defaultSuffix) = 0;
};

FileDialogService& fileDialogService();
// Installs a service (takes ownership); returns the previous one.
std::unique_ptr<FileDialogService> setFileDialogService(std::unique_ptr<FileDialogService> s);

}  // namespace tavolin
