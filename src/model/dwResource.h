#pragma once
// Saving a site with its files: every referenced local file is copied into a
// resource folder beside the site file, and the site file refers to it as
// "ZAZ://" + folder + "\\" + name (with "/" inside text objects' HTML). On
// opening, such references become paths inside the site's folder again.
// The page-level rewriting is TXMLWebPage::CollectResources and
// TXMLWebPage::ExpandResourcePaths; TXMLWebSite::SaveWithResources drives it.

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/FileKinds.h"

namespace tavolin {

inline constexpr const char* ResourcePrefix = "ZAZ://";

// The folder name a save uses: ".files" means the site file's base name +
// ".files"; anything else unchanged.
QString ResourceFolderName(const QString& sitePath, const QString& folderName);

// One reference when saving (steps of the rewriting): returns the new
// reference, or r unchanged when it is not to be rewritten. Appends a
// (source, name) pair when the file has to be copied. uncopied (missing file
// -> name) keeps the names of missing files that ForceRelative rewrites apart
// from those of copied files, so that no reference comes to name another file.
// A reference the rules refuse (SiteFileJudge::Refused of the current
// operation) comes back unchanged and nothing is copied; a "file:" address is
// collected by the path it names. kind no longer decides anything.
QString CollectResourceReference(const QString& r, const QString& folderName, QStringList& pairs,
                                 QHash<QString, QString>* uncopied = nullptr, FileKind kind = FileKind::Any);

// "ZAZ://folder\\name" -> siteFolder + "folder/name". Only references whose
// folder and name are plain path components and whose result lies inside
// siteFolder resolve; anything else (and anything not starting with "ZAZ://")
// comes back unchanged. siteFolder ends with "/".
QString ExpandResourceReference(const QString& r, const QString& siteFolder);

// Replaces every whole occurrence of what in text by with: an occurrence
// counts only when the next character cannot continue a path. Returns the
// number replaced.
int ReplaceWholeReferences(QString& text, const QString& what, const QString& with);

}  // namespace tavolin
