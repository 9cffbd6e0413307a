#pragma once
// Where the program's folders are on this system. Every folder value ends
// with "/". Routines that create a folder return an empty text on failure.

#include <QString>

#include <functional>

namespace tavolin {

// The program's data folder: $TAVOLIN_APPDIR when set, else share/tavolin
// beside the installed program (<program folder>/../share/tavolin), else the
// data folder of the build the program was made from.
QString ResolveAppFolder(const QString& builtInDataDir);

// The user's home folder, without a trailing "/": $HOME, or the home of the
// user's password entry when HOME is unset, empty or no absolute path; ""
// when neither names one.
QString HomeFolder();
// The same from the value of HOME and a look-up of the password entry's home.
QString PickHomeFolder(const QString& homeVariable, const std::function<QString()>& passwordHome);
// Replaces the look-up of the password entry (tests); an empty one restores it.
void SetPasswordHomeLookup(std::function<QString()> lookup);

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

// Names of the editor's working folders in the private temporary folder.
inline constexpr char kSessionFolderPrefix[] = "doc";

// A new working folder parent/<prefix>XXXXXX/ (mode 0700) for this process,
// marked as in use for as long as the process lives, however it ends (a lock
// on the folder that the system lets go of with the process).
QString MakeSessionFolder(const QString& parent, const QString& prefix, QString* error = nullptr);
// Lets go of the mark of a folder made by MakeSessionFolder; the folder stays.
void ReleaseSessionFolder(const QString& folder);
// Removes the working folders that ended sessions left in parent: folders of
// this user named prefix + letters and digits, not marked in use by a live
// process. Links are neither followed nor removed. The number removed.
int ClearEndedSessionFolders(const QString& parent, const QString& prefix);

// Appends "/" unless the text is empty or already ends with it.
QString WithTrailingSlash(const QString& path);

}  // namespace tavolin
