#pragma once
// The files an object's dialog shows, measures or keeps a copy of: the file
// a name of the object (or one typed into the dialog) stands for, read as
// every other reader of a site's files reads it.

#include <QString>

namespace tavolin {

// The regular file name stands for: a relative name against the site's
// folder, never the working folder; "" for a missing file and for one no
// site may make the program read.
QString DialogReadableFile(const QString& name);

}  // namespace tavolin
