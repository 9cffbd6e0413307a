/*
 * Builds stamps from stat data plus a digest of the bytes, and compares two of them.
 * StampOfOpenFile stamps a descriptor the caller already holds, while StampOfPath looks the name
 * up, then opens and re-examines the regular file it finds. SameFileState compares bytes when both
 * stamps have a digest and falls back to identity and times otherwise.
 */
#include "platform/DiskStamp.h"

#include <QHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileUtil.h"

namespace tavolin {

namespace {

// Tells one version of a file from another at memory speed (opening a site
// hashes all of it); it is no defence against a file made to collide.
QByteArray digestOf(const QByteArray& bytes) {
  // Two hashes of the same bytes with different seeds give a 16-byte digest, so one hash colliding
  // by chance is not enough.
  const quint64 parts[2] = {quint64(qHash(QByteArrayView(bytes), size_t(0x9E3779B97F4A7C15ull))),
                            quint64(qHash(QByteArrayView(bytes), size_t(0xC2B2AE3D27D4EB4Full)))};
  return QByteArray(reinterpret_cast<const char*>(parts), sizeof parts);
}

void fillFromStat(DiskStamp& s, const struct stat& st) {
  s.kind = S_ISREG(st.st_mode) ? DiskStamp::File : DiskStamp::Other;
  s.device = quint64(st.st_dev);
  s.inode = quint64(st.st_ino);
  s.size = qint64(st.st_size);
  s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

DiskStamp StampOfOpenFile(int fd, const QByteArray& bytes) {
  DiskStamp s;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    s.kind = DiskStamp::Other;
    return s;
  }
  fillFromStat(s, st);
  if (s.kind == DiskStamp::File) s.digest = digestOf(bytes);
  return s;
}

DiskStamp StampOfPath(const QString& path, const DiskStamp* like) {
  DiskStamp s;
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
    // An empty name, or a path where something is missing, counts as nothing there; any other stat
    // failure is Other.
    s.kind = (errno == ENOENT || errno == ENOTDIR || name.isEmpty()) ? DiskStamp::Absent : DiskStamp::Other;
    return s;
  }
  fillFromStat(s, st);
  if (s.kind != DiskStamp::File) return s;
  // The bytes are judged on the file opened, which may differ from the one
  // looked at a moment ago.
  qint64 size = 0;
  const FileHandle file(OpenRegularFile(path, nullptr, &size));
  struct stat opened {};
  if (!file.isOpen() || ::fstat(file.get(), &opened) != 0) {
    s.kind = DiskStamp::Other;
    return s;
  }
  // The stamp is redone from the opened file, so a swap after stat is caught.
  fillFromStat(s, opened);
  // No digest is taken here, so SameFileState compares sizes and reports a change without reading
  // the file.
  if (like && like->size != s.size) return s;
  QByteArray bytes;
  if (!ReadOpenFile(file.get(), &bytes)) {
    s.kind = DiskStamp::Other;
    return s;
  }
  // The size is taken from the bytes actually read, which may differ from fstat if the file
  // changed meanwhile.
  s.size = bytes.size();
  s.digest = digestOf(bytes);
  return s;
}

bool SameFileState(const DiskStamp& a, const DiskStamp& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case DiskStamp::Unknown:
      return false;
    case DiskStamp::Absent:
      return true;
    case DiskStamp::Other:
      return a.device == b.device && a.inode == b.inode;
    case DiskStamp::File:
      // With digests on both sides, a file rewritten with identical bytes under a new inode still
      // counts as the same.
      if (!a.digest.isEmpty() && !b.digest.isEmpty()) return a.size == b.size && a.digest == b.digest;
      return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs;
  }
  return false;
}

}  // namespace tavolin
