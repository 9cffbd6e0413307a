#pragma once
// File and path helpers with the safety rules every writer of the program
// follows: names from outside become one plain path component, joined paths
// stay inside their folder, files are replaced atomically.

#include <QByteArray>
#include <QString>

namespace tavolin {

// Not empty, no "/", "\\" or NUL, and not "." or "..".
bool IsPlainPathComponent(const QString& name);

// True when path lies strictly below folder: after cleaning the texts, and
// after resolving symbolic links of the folder and of path's parent folders
// (those that exist), so neither ".." nor a linked parent leads out of it.
// The last component itself is not resolved: writers replace it, they do not
// write through it.
bool IsPathInside(const QString& folder, const QString& path);

// Writes through a temporary file renamed over the old one; on failure the
// old file stays whole and *error says why.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The whole file; false (and *error) when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error = nullptr);

// Both files readable and byte for byte the same.
bool SameFileContents(const QString& a, const QString& b);

// Removes the folder and everything in it. Symbolic links inside are removed
// as links, never followed; a path that is itself a link is refused. True when
// nothing is left at the path (also when nothing was there).
bool RemoveFolderTree(const QString& path);

}  // namespace tavolin
