#pragma once
// What stood at a file's name when the program read or wrote it, so that a
// later write over it can tell whether another program has changed it since.

#include <QByteArray>
#include <QString>

namespace tavolin {

struct DiskStamp {
  enum Kind {
    Unknown,  // never looked at
    Absent,   // nothing at the name
    File,     // a regular file
    Other,    // a folder, a pipe, a device, or a file that cannot be read
  };
  Kind kind = Unknown;
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = -1;
  qint64 modifiedNs = 0;
  // Of the file's bytes; empty when they were not read.
  QByteArray digest;
};

// The stamp of an open regular file whose whole content is bytes (just read
// from it, or just written into it).
DiskStamp StampOfOpenFile(int fd, const QByteArray& bytes);

// What stands at path now, links followed; never waits on a pipe. The bytes
// of a regular file are read only when it has the size of like (so a file
// of another size is told apart without reading it); without like, always.
DiskStamp StampOfPath(const QString& path, const DiskStamp* like = nullptr);

// The same thing stands at the name in both: a regular file with the same
// bytes (or, where either stamp has no digest, the same file unchanged),
// the same other thing, or nothing in either.
bool SameFileState(const DiskStamp& a, const DiskStamp& b);

}  // namespace tavolin
