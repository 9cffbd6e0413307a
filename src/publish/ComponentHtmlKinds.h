#pragma once
// Helpers of the object writers for scripted, plug-in, form and gallery
// kinds: the addresses of outside services, value words, script arguments,
// list attributes and the placeholder filling of script templates.

#include <QString>
#include <QStringList>

#include "platform/FileKinds.h"

namespace tavolin {

class ComponentWriter;

// Addresses of outside parties written into pages.
extern const char* const FlashCabinetAddress;
extern const char* const FlashDownloadPage;
extern const char* const QuickTimeDownloadPage;
extern const char* const PaymentOrderAddress;
extern const char* const PaymentButtonImageBase;

// "true" for a non-zero value, else "false".
QString YesNoWord(int value);
// "window", "opaque", "transparent"; "window" outside the table.
QString WindowModeName(int value);

// A file's address, unescaped: publishing: the export name as a relative
// address; preview: the file URL of the local file (the path unchanged when
// no file is there).
// kind: what the local file must hold to be shown in a preview.
QString RawSource(const ComponentWriter& w, const QString& exportName, const QString& localPath,
                  FileKind kind = FileKind::Picture);

// One pair of an activation-script call: "\"name\",\"value\"," (no comma
// when last), both JavaScript-escaped.
QString ScriptPair(const QString& name, const QString& value, bool last = false);
// "<param name=\"%s\" value=\"%s\">\r\n" with the value escaped for HTML.
QString ParamTag(const QString& name, const QString& value);

// The decimal text of an integer attribute (0 for anything else), for the
// places that write a stored size or position as it is.
QString NumberText(const ComponentWriter& w, const char* name);

// A comma-list attribute as its entries.
QStringList CommaList(const ComponentWriter& w, const char* name);
// Entry i, or empty past the end.
QString EntryAt(const QStringList& list, int i);

// "name=value" lines (a line without "=" is a name with an empty value;
// blank lines are skipped), in order.
QList<QPair<QString, QString>> NameValueLines(const QString& text);

// The colour kind of script objects: every "%s" takes the next colour and
// "%%" gives "%". Only when the script holds exactly as many "%s" as there are
// colours is it filled; otherwise it comes back unchanged (ok false).
QString FillColourPattern(const QString& script, const QStringList& colours, bool* ok = nullptr);
// A colour value reduced to the characters a colour can hold (#, letters,
// digits), so it can stand inside a script or an attribute.
QString ColourValue(const QString& value);

// The published names the collection step wrote as a comma text (files
// renamed by a clash keep their new name); name i of it, or fallback when the
// list does not have one.
QString PublishedNameAt(const ComponentWriter& w, const char* listAttr, int i,
                        const QString& fallback);
// The published address of entry i: folder + its name, as a src value; ""
// when the collection gave the entry no address (a file of another computer);
// folder + fallback when the list does not have entry i.
QString PublishedUrlAt(const ComponentWriter& w, const char* listAttr, int i, const QString& folder,
                       const QString& fallback);

// An address made safe to stand in a script string and an attribute at once:
// quotes, angle brackets, backslashes, blanks and control characters are
// percent-encoded; everything else stays.
QString InertAddress(const QString& address);

}  // namespace tavolin
