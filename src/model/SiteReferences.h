#pragma once
// Which files a site file may make the program read, copy or upload. A site
// names pictures, sounds, movies and downloads by path, and a site file can
// come from anyone: every reader of those references (design view, preview,
// export, publishing, save with files, picture choosers) asks here first.
//
// Never through a reference: the system's virtual and device folders (/proc,
// /sys, /dev, /run), a hidden file or anything in a hidden folder, and the
// program's own settings, keyring, cache and working folders (the files the
// program itself made in this session's working folder excepted). Each
// attribute takes only the kind of file it is for: a picture attribute only
// a picture the program reads, a sound attribute only a sound, and so on;
// downloads and published files take any other file.

#include <QList>
#include <QString>

#include "platform/FileKinds.h"

namespace tavolin {

class TXMLWebSite;

// Why no reference may name the file at path (absolute, "/" separators):
// "" when one may. Looks at the path as written and where its links lead.
QString RefusedLocation(const QString& path);

// The same, and then whether the file holds what the attribute takes: ""
// when the reference may be read. A missing file is not refused here (it is
// a missing file).
QString RefusedReference(const QString& path, FileKind kind);

// For the dialogs that show what a site names: whether the file at path (a
// relative one as the working folder gives it) may be read as that kind.
bool MayReadFile(const QString& path, FileKind kind);

// The kind of file an attribute of an object takes; false when the attribute
// names no file. embedType is the media object's "embedtype".
bool ReferenceKindOf(int componentKind, const QString& attr, int embedType, FileKind* kind);
// The kind a media object's "src" takes: the kinds its dialog offers.
FileKind MediaKindOf(int embedType);

// A reference the rules refuse, as the site names it.
struct RefusedSiteReference {
  QString reference;
  QString why;
};
// Every reference of the site (its pages' objects and backgrounds and its
// shared objects) that the rules refuse, each once, in document order.
// Relative references resolve against siteFolder.
QList<RefusedSiteReference> FindRefusedReferences(const TXMLWebSite* site, const QString& siteFolder);
// The message the user sees when such a site is opened; "" for none.
QString RefusedReferencesMessage(const QList<RefusedSiteReference>& refused);
// One line for logs: "Refused <reference>: <why>".
QString RefusedReferenceLine(const QString& reference, const QString& why);

}  // namespace tavolin
