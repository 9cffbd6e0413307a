#pragma once
// The working folders of the program's processes. Every process (an editor,
// a windowless export) keeps the pictures it draws in a folder of its own
// inside the private temporary folder ($TMPDIR/Tavolin-<uid>/), marked in
// use while the process lives, and removes only that folder when it ends.
// What the processes share there (Preview/, kept drawings) is never removed
// wholesale; the folder of a process that ended without closing is cleared
// by the next one that starts, once the mark is gone.

#include <QString>

namespace tavolin {

class XmlElement;

// Makes this process's working folder inside the private temporary folder
// (TempFolder as InitPaths set it) and names it in TempFolder from then on.
// Made once: later calls give the same folder. Empty, with TempFolder left as
// it is, when none can be made.
QString OpenSessionFolder(QString* error = nullptr);
// Removes this process's working folder and what it holds, and names the
// private temporary folder in TempFolder again. Nothing else is touched.
void CloseSessionFolder();
// The working folder OpenSessionFolder made; empty when none is open.
QString SessionFolder();

// Whether a stored file name lies in the private temporary folder of this
// user, in any process's working folder or among the shared previews.
bool NamesWorkingFolder(const QString& stored);

// A site file keeps the names of the pictures the program drew for its
// objects, in the working folder of the process that saved it. Those
// pictures are drawn again by whoever opens the site, into its own folder:
// of an object's element, the names of drawings that lie in a working folder
// are forgotten (a turned image names its own picture again) before
// anything reads them. The names the user gave (pictures, links, files) are
// kept. The number forgotten.
int ForgetWorkingFolderDrawings(XmlElement component);
// Text that every name in a private temporary folder of this user holds
// ("Tavolin-<uid>"): an element without it in any value names none.
QByteArray WorkingFolderMark();

}  // namespace tavolin
