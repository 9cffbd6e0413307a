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
  // Only the first lines are kept: the file is read no further than they go,
  // however large it is, and a line too long for a path or address is dropped
  // unread.
  QStringList lines;
  int taken = 0;  // lines read, the dropped ones too
  while (taken < maxCount_ && !f.atEnd()) {
    QByteArray line = f.readLine(kMaxEntryBytes + 2);
    if (line.isEmpty()) break;  // a read error
    if (!line.endsWith('\n') && !f.atEnd()) {
      qint64 skipped = line.size();
      while (!f.atEnd() && skipped < kMaxSkippedBytes) {
        const QByteArray rest = f.readLine(kMaxEntryBytes + 2);
        if (rest.isEmpty()) break;
        skipped += rest.size();
        if (rest.endsWith('\n')) break;
      }
      if (skipped >= kMaxSkippedBytes) break;  // one endless line: nothing more to find
      ++taken;
      continue;
    }
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    // A lone carriage return also ends a line.
    for (const QByteArray& piece : line.split('\r')) {
      if (taken == maxCount_) break;
      lines << QString::fromUtf8(piece);
      ++taken;
    }
  }
  items_ = lines;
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
