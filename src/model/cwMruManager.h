#pragma once
// A most-recently-used list of texts (site files, link addresses) kept in a
// plain text file, one entry a line, newest first.

#include <QString>
#include <QStringList>

namespace tavolin {

class TMRUManager {
 public:
  explicit TMRUManager(int maxCount);

  // Longer lines of a list file are no path or address: they are dropped.
  static constexpr int kMaxEntryBytes = 32 * 1024;
  // How far a line too long is followed to find the next one.
  static constexpr qint64 kMaxSkippedBytes = 1024 * 1024;

  // Moves the text to the top; an entry equal without regard to case keeps
  // its stored spelling. A full list drops its oldest entry.
  void Add(const QString& text);
  void Remove(const QString& text);
  void DropLast();
  // Reads the file when it exists (at most maxCount lines); records the name either way.
  void LoadFromFile(const QString& fileName);
  // Writes every entry through a temporary file; false when it cannot be written.
  bool SaveToFile(const QString& fileName) const;
  QString GetItem(int index) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  int MaxCount() const { return maxCount_; }
  QString FileName() const { return fileName_; }
  const QStringList& Items() const { return items_; }

 private:
  int indexOf(const QString& text) const;

  QString fileName_;
  QStringList items_;
  int maxCount_;
};

// The program-wide lists (created by the frame window).
extern TMRUManager* RecentFiles;  // "RecentFile.Dat"
extern TMRUManager* RecentUrls;   // "RecentUrl.Dat"

}  // namespace tavolin
