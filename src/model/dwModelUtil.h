#pragma once
// Small helpers the site model units share.

#include <QString>
#include <QStringList>

namespace tavolin {

// One plain path component, as IsPlainPathComponent judges it.
bool IsPlainName(const QString& name);
// A published name ("exportfilename", "dlfilename"): a relative address such as
// "images/a.gif" or a web address, never absolute and never climbing out with "..".
bool IsSafePublishedName(const QString& name);
// Comma text as the program stores lists ("include", "files"): entries split at
// commas, an entry in double quotes may hold commas ("" is one quote).
QStringList SplitCommaText(const QString& text);
// The reverse: entries holding a comma, quote or space are quoted.
QString JoinCommaText(const QStringList& entries);
// A stored path as a local one: "\\" becomes "/".
QString LocalPathOf(const QString& stored);
// Both files exist and hold the same bytes.
bool SameFileBytes(const QString& a, const QString& b);
// A stored number ("zorder", "pageindex" ...): the trimmed text as an integer,
// def when it is none.
int AttrToInt(const QString& text, int def = 0);

}  // namespace tavolin
