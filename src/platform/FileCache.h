#pragma once
// A private cache of files on disk, keyed by any text: one entry per key in a
// folder of the user's own (mode 0700, never reached through a symbolic
// link), bounded in size (the entries used longest ago go first). An entry is
// the stored bytes as they are, so that a fetched entry can be linked where
// it is wanted instead of written again; its name is the digest of its key
// and a check sum of its bytes. Entries are read as hostile input: one whose
// bytes do not match the sum in its name is removed and reported missing, as
// is anything at an entry's name that is not a regular file of the cache's
// owner (a link, a pipe, a folder, another user's file): never linked,
// followed or read.
// Fetch and Store may run on several threads at once; the other calls belong
// to one thread.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

#include "platform/FileUtil.h"

namespace tavolin {

class PrivateFileCache {
 public:
  // base must exist (it may be reached through links); subfolders below it
  // are created with mode 0700 and must be real folders of this user. A cache
  // that cannot be opened stays closed: it finds nothing and stores nothing.
  PrivateFileCache(const QString& base, const QStringList& subfolders, qint64 maxBytes);
  ~PrivateFileCache();
  PrivateFileCache(const PrivateFileCache&) = delete;
  PrivateFileCache& operator=(const PrivateFileCache&) = delete;

  bool IsOpen() const { return dir_ >= 0; }
  // The folder of the entries ("" when closed) and why it is closed.
  const QString& Folder() const { return folder_; }
  const QString& Error() const { return error_; }

  // The bytes stored under key; false when there are none or the entry is
  // damaged (then it is removed). With `accept`, bytes it refuses count as
  // damaged. With copyTo, the entry is also made into that file (a new name):
  // linked where the file system allows it, else written in `mode`; false
  // when that fails.
  bool Fetch(const QByteArray& key, QByteArray* bytes,
             const std::function<bool(const QByteArray&)>& accept = nullptr, const QString& copyTo = QString(),
             WriteMode mode = WriteMode::Auto);
  // Stores bytes under key, replacing what was there; entries used longest
  // ago are removed while the cache holds more than its bound. With linkTo,
  // the entry is also linked there (a new name), so that a file written for
  // the cache and for its user is written once; false when either fails.
  bool Store(const QByteArray& key, const QByteArray& bytes, const QString& linkTo = QString());
  // Removes every entry.
  void Clear();
  // Bytes held by the entries (as far as this process has seen).
  qint64 Size();
  // The user whose files count as entries: this process's by default (tests
  // name another to see another user's files refused).
  void SetEntryOwner(uint uid) { owner_ = uid; }

  // Entries larger than this are not kept.
  static constexpr qint64 kMaxEntryBytes = qint64(32) << 20;

  // The name of the entry of key holding bytes, and whether a name read from
  // the folder is the entry of key and matches the bytes read from it.
  static QByteArray EntryName(const QByteArray& key, const QByteArray& bytes);
  static bool CheckEntry(const QByteArray& name, const QByteArray& key, const QByteArray& bytes);

 private:
  void scanLocked();
  void trimLocked();
  void forgetLocked(const QByteArray& keyHex, const QByteArray& name, qint64 size);
  // Records name as the entry of keyHex, just made, in place of an older one.
  void enterLocked(const QByteArray& keyHex, const QByteArray& name, qint64 size);

  template <typename Stat>
  bool isOwnEntry(const Stat& st) const {
    return (st.st_mode & 0170000) == 0100000 && uint(st.st_uid) == owner_;  // a regular file of the owner
  }

  std::mutex lock_;  // everything below but dir_ and owner_
  uint owner_ = 0;
  int dir_ = -1;
  QString folder_, error_;
  qint64 maxBytes_ = 0;
  qint64 size_ = 0;
  bool scanned_ = false;
  QHash<QByteArray, QByteArray> names_;  // hex digest of a key -> its entry's name
};

}  // namespace tavolin
