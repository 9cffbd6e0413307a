#pragma once
// Small text and file helpers of page generation: escaping for the place a
// value goes, the pattern formatting of the data-file templates, file
// addresses, page-text encoding and checked output paths.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/FileKinds.h"

namespace tavolin {

class TXMLWebComponent;

// Plain text for an HTML attribute value or element content: & < > " '.
QString HtmlEscape(const QString& text);
// Plain text inside a JavaScript string literal (either quote), safe inside
// an HTML attribute and a script element as well; characters outside ASCII
// as \u escapes, so they survive a page charset that cannot hold them.
QString JsEscape(const QString& text);
// A value for a number attribute: the whole number text starts with (blanks
// and a sign allowed), and with percent a "%" right after it; "" when the
// text starts with no number. Nothing else of the text reaches the page.
QString HtmlNumber(const QString& text, bool percent = false);
// The value when it is one of the words (compared without regard to case),
// written as the list spells it; "" otherwise.
QString HtmlWord(const QString& text, const QStringList& words);
// The marquee's own attributes (with size: width and height first), each
// quoted and only when it holds a number or a word a marquee knows.
QString MarqueeAttributes(const TXMLWebComponent* marquee, bool withSize);
// Plain text for XML element content.
QString XmlEscape(const QString& text);

// The data files' pattern formatting: %s, %d (and %f) take the arguments in
// order, %% gives %. A placeholder without argument stays as written.
QString FormatPattern(const QString& pattern, const QStringList& args);

// Replaces every whole "<scheme><id>" occurrence, compared without regard to
// case: the id counts only when the next character cannot continue it (a
// quote, "#", whitespace, ">" or the end). Returns the count replaced.
int ReplaceWholeId(QString& text, const QString& prefix, const QString& id,
                   const QString& with);
// Replaces every occurrence (exact case) of what by with; the count.
int ReplaceAllExact(QString& text, const QString& what, const QString& with);

// A stored file reference as the local file it names (ResolveSiteReference
// against ReferenceFolder()); "" when it names no file that may be read.
QString NormalizeLocalPath(const QString& path);
// Whether the stored reference names a file no reference may name.
bool IsRefusedReference(const QString& path);
// The preview address of a local file: a proper file URL when the file
// exists; otherwise (onlyExisting) the path unchanged; "about:blank" for a
// file no reference may name. What the file holds decides nothing (kind is
// kept for older callers).
QString LocalFileUrl(const QString& path, bool onlyExisting = true, FileKind kind = FileKind::Any);
// An export name ("images/a b.gif") or a web address for a src/href value:
// relative names get the characters a URL cannot hold percent-encoded
// ("#", "?", "%", blanks); addresses with a scheme stay as they are, but a
// "file:" address, which names a file of some computer, becomes "".
QString RelativeUrl(const QString& name);

// One plain path component, as IsPlainPathComponent judges it.
bool IsPlainComponent(const QString& name);
// A relative path of plain components separated by "/" (empty allowed).
bool IsPlainRelativePath(const QString& path);
// folder + relative, when every component is plain and the result lies
// inside folder, also after following links of the folders on the way (the
// last component is not followed: writers replace it); empty otherwise.
QString SafeJoin(const QString& folder, const QString& relative);

// The character set a page declares ("" means the default iso-8859-1).
QString PageCharset(const QString& charsetCode);
// Page text as bytes of the charset; characters it cannot hold become
// numeric character references. Unknown charsets are written as UTF-8.
QByteArray EncodePageText(const QString& text, const QString& charset);
// Line breaks of any kind as CR LF, the last line ended too.
QString ToCrLfLines(const QString& text);
// Saves text as CR LF lines in the charset through a temporary file.
bool SaveLinesToFile(const QString& path, const QString& text, const QString& charset,
                     QString* error = nullptr);

// Text-box HTML as a browser should wrap it: text boxes stored before blanks
// at the ends of text runs were written as plain spaces hold "&nbsp;" there,
// where a line cannot break, so that a line of links parted by ", " runs past
// its box. Such an "&nbsp;" between two visible characters of a line (tags of
// runs and links between them do not count) becomes a plain space; one next
// to another blank, or at a line's start or end, stays. HTML written now has
// none of them and comes back unchanged.
QString WithBreakableBlanks(const QString& html);

// Two files with the same bytes (a missing file equals nothing).
bool SameFileContent(const QString& a, const QString& b);

// The Component folder with the program's data files (players, scripts,
// icons); the one beside the program when the folders are not set up.
QString ComponentDataFolder();
// Contents of a data file of the Component folder; empty when missing.
QString LoadComponentText(const QString& relative, bool* ok = nullptr);

}  // namespace tavolin
