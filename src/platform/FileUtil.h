#pragma once
// File and path helpers with the safety rules every writer of the program
// follows: names from outside become one plain path component, joined paths
// stay inside their folder, files are replaced atomically.

#include <QByteArray>
#include <QString>

#include <functional>

#include "platform/DiskStamp.h"

namespace tavolin {

// One name that a path may be joined from: not empty, not "." or "..", no
// "/", "\\", NUL or other control character (C0, DEL, C1, the line and
// paragraph separators, a half of a surrogate pair): a line break in a name
// breaks every message, log and command that names it.
bool IsPlainPathComponent(const QString& name);

// The most bytes of UTF-8 a name the program writes may take: 255 less what a
// temporary name beside it adds (".<name>.tvtmp-XXXXXX").
constexpr int kMaxPlainNameBytes = 241;

// The rule for every name the program writes as a file or folder of a folder
// it makes (an export, a publication, the page import's kept files, a save's
// files folder) or into a site file it saves: a plain path component that
// does not start with "." (a hidden file, such as a server's ".htaccess") and
// takes at most kMaxPlainNameBytes bytes of UTF-8.
bool IsPlainFileName(const QString& name);

// name when it is plain; else a plain name made from it: each character the
// rule refuses becomes "_", a leading "." goes (".htaccess" -> "file.htaccess",
// "." and "" -> "file"), and a long name is cut before its extension at a
// whole character.
QString PlainFileName(const QString& name);

// True when path lies strictly below folder: after cleaning the texts, and
// after resolving symbolic links of the folder and of path's parent folders
// (those that exist), so neither ".." nor a linked parent leads out of it.
// The last component itself is not resolved: writers replace it, they do not
// write through it.
bool IsPathInside(const QString& folder, const QString& path);

// How a file is made durable. Synced: the data and then the rename are
// flushed to the disk (site files, settings, lists, profiles). Bulk: renamed
// into place without a sync (the many files of an export or a publication,
// which can be written again). Auto: Bulk inside a BulkWriteScope of this
// thread, Synced elsewhere.
enum class WriteMode { Auto, Synced, Bulk };

// While one lives, Auto writes of this thread are bulk writes.
class BulkWriteScope {
 public:
  BulkWriteScope();
  ~BulkWriteScope();
  BulkWriteScope(const BulkWriteScope&) = delete;
  BulkWriteScope& operator=(const BulkWriteScope&) = delete;
};

// True while a BulkWriteScope of this thread lives (work handed to other
// threads passes the mode on explicitly).
bool BulkWriteActive();

// Writes through a temporary file beside the target renamed over the old
// one. The temporary file has no name while it is written where the file
// system allows; otherwise, and just before the rename, it is
// ".<name>.tvtmp-<process id>-XXXXXX". Every byte is checked to be written (a
// full disk or a file-size limit fails the write instead of committing a
// short file); on failure the old file stays whole and *error says why. A
// symbolic link at path is replaced by the file, never written through. A
// synced write first removes temporary files that earlier, interrupted writes
// of the same path left behind, and the first write of a run into a folder
// clears it of stale temporary files (RemoveStaleTempFilesIn).
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                     WriteMode mode = WriteMode::Auto);

// A write that must not replace something it did not expect: beforeReplace
// runs once the new file is whole, just before it takes the name, and false
// (with *error set) leaves the old file as it is. written receives the stamp
// of the file written.
struct AtomicWriteChecks {
  std::function<bool(QString* error)> beforeReplace;
  DiskStamp* written = nullptr;
};
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, WriteMode mode,
                     const AtomicWriteChecks& checks);

// Copies a regular file into place the same way. Anything but a regular file
// (a device, a pipe, a folder) is refused without being read.
bool CopyFileAtomic(const QString& source, const QString& dest, QString* error = nullptr,
                    WriteMode mode = WriteMode::Auto);
// What a copy takes as its source: any regular file (links followed), or
// only a regular file of this user standing at the name itself (what the
// program made in its own folders: a link there was never made by it).
enum class SourceCheck { AnyRegular, OwnPlainFile };
bool CopyFileAtomic(const QString& source, const QString& dest, SourceCheck check, QString* error = nullptr,
                    WriteMode mode = WriteMode::Auto);
// The same from an open regular file, read from where it stands (a file
// just opened: all of it); fd stays open.
bool CopyOpenFileAtomic(int fd, const QString& dest, QString* error = nullptr, WriteMode mode = WriteMode::Auto);

// Opens an absolute path with open's flags when no symbolic link lies on the
// way, the last name included: -1 (errno ELOOP) when one does. Lets a file
// be opened again exactly where it was found, never where a link put there
// since leads.
int OpenWithoutLinks(const QByteArray& path, int flags);

// The whole of an open regular file from where it stands; fd stays open.
bool ReadOpenFile(int fd, QByteArray* bytes, QString* error = nullptr);

// An open file descriptor, closed with its owner.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { reset(); }
  FileHandle(FileHandle&& o) noexcept : fd_(o.release()) {}
  FileHandle& operator=(FileHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// A regular file of this user at path itself (not reached through a link).
bool IsOwnPlainFile(const QString& path);

// Removes the temporary files an interrupted write of path left beside it;
// the number removed. Only regular files of this user named as our temporary
// files are removed (never a link or a folder), and only when the process
// that wrote them has ended (older versions' names, which name no process,
// count as ended).
int RemoveStaleTempFiles(const QString& path);

// The same for every target in folder: temporary files of ended processes,
// and older versions' ones when untouched for an hour. The number removed.
int RemoveStaleTempFilesIn(const QString& folder);

// A regular file (after following links): what the program may read, compare
// or copy. Devices, pipes and sockets are not.
bool IsRegularFile(const QString& path);

// Opens a regular file (links followed) for reading, judged on the open file
// itself: the open never waits on a named pipe or a device, and anything but
// a regular file is refused, *error saying what stands there ("A named pipe,
// not a file"). -1 when refused; *size is the file's size.
int OpenRegularFile(const QString& path, QString* error = nullptr, qint64* size = nullptr);

// The whole of a regular file; false (and *error) when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error = nullptr);

// Both regular files, readable and byte for byte the same.
bool SameFileContents(const QString& a, const QString& b);
// The same for two open files, each read from where it stands.
bool SameOpenFileContents(int fa, int fb);

// Removes the folder and everything in it. Symbolic links inside are removed
// as links, never followed; a path that is itself a link is refused. True when
// nothing is left at the path (also when nothing was there).
bool RemoveFolderTree(const QString& path);

// Removes whatever stands at name inside the open folder dirfd: a file, a
// link (never followed), a pipe, or a folder with everything in it. True when
// nothing is left there.
bool RemoveEntryAt(int dirfd, const char* name);

}  // namespace tavolin
