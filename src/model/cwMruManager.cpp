#include "model/cwMruManager.h"

#include <QFile>
#include "platform/FileUtil.h"

namespace tavolin {

TMRUManager* RecentFiles = nullptr;
TMRUManager* RecentUrls = nullptr;

TMRUManager::TMRUManager(int maxCount) : maxCount_(maxCount < 1 ? 1 : maxCount) {}

int TMRUManager::indexOf(const QString& text) const {
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TMRUManager::Add(const QString& text) {
  const int i = indexOf(text);
  if (i >= 0) {
    items_.move(i, 0);
    return;
  }
  items_.prepend(text);
  while (items_.size() > maxCount_) items_.removeLast();
}

void TMRUManager::Remove(const QString& text) {
  const int i = indexOf(text);
  if (i >= 0) items_.removeAt(i);
}

void TMRUManager::DropLast() {
  if (!items_.isEmpty()) items_.removeLast();
}

void TMRUManager::LoadFromFile(const QString& fileName) {
  fileName_ = fileName;
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return;
  QString text = QString::fromUtf8(f.readAll());
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // The final line break leaves one empty piece behind.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  items_ = lines;
  while (items_.size() > maxCount_) items_.removeLast();
}

bool TMRUManager::SaveToFile(const QString& fileName) const {
  QByteArray data;
  for (const QString& s : items_) data += s.toUtf8() + "\r\n";
  return WriteFileAtomic(fileName, data, nullptr, WriteMode::Synced);
}

QString TMRUManager::GetItem(int index) const {
  if (index < 0 || index >= items_.size()) return QString();
  return items_[index];
}

}  // namespace tavolin
