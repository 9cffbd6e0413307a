#pragma once
// Where the program's folders are on this system. Every folder value ends
// with "/". Routines that create a folder return an empty text on failure.

#include <QString>

namespace tavolin {

// The program's data folder: $TAVOLIN_APPDIR when set, else share/tavolin
// beside the installed program (<program folder>/../share/tavolin), else the
// data folder of the build the program was made from.
QString ResolveAppFolder(const QString& builtInDataDir);

// $XDG_CONFIG_HOME/Tavolin/ (usually ~/.config/Tavolin/), created if missing.
QString UserConfigFolder();
// The user's documents folder, created if missing.
QString DocumentsFolder();
// The user's pictures folder, created if missing.
QString PicturesFolder();

// The private temporary folder $TMPDIR/Tavolin-<uid>/: created with mode 0700,
// and refused (empty result, reason in *error) when the name is a symbolic
// link, not a folder, or belongs to another user. A folder of ours with a
// wider mode is narrowed to 0700.
QString PrivateTempFolder(QString* error = nullptr);

// A new, empty folder parent/<prefix>XXXXXX/ (mode 0700) no one else uses;
// the working folder of one process.
QString MakeUniqueWorkFolder(const QString& parent, const QString& prefix, QString* error = nullptr);

// Appends "/" unless the text is empty or already ends with it.
QString WithTrailingSlash(const QString& path);

}  // namespace tavolin
