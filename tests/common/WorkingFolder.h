#pragma once
#include <QDir>
#include <QString>

namespace tavolin::test {

// Runs with the working folder set to folder, as a program started there.
class WorkingFolderScope {
 public:
  explicit WorkingFolderScope(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
  ~WorkingFolderScope() { QDir::setCurrent(previous_); }
  WorkingFolderScope(const WorkingFolderScope&) = delete;
  WorkingFolderScope& operator=(const WorkingFolderScope&) = delete;

 private:
  QString previous_;
};

}  // namespace tavolin::test
