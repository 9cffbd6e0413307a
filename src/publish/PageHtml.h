#pragma once
// The page writer: the complete HTML document of one page, for preview,
// e-mail, export and publication.

#include <QString>

#include <functional>

namespace tavolin {

class TSitePublishInfo;
class TXMLWebComponent;
class TXMLWebPage;

// The document of a page. job: the publication that collects the page's
// files (null for preview and e-mail); publishing: file references are export
// names and the content-type line is written. Sorts the page's objects by
// stacking order. A missing data file of the program is left out and, with a
// job, reported in the job's errors. only: the objects written, when given
// (the page's text laid out alone, each object as the whole page writes it).
QString PageToHtml(TXMLWebPage* page, TSitePublishInfo* job, bool publishing,
                   const std::function<bool(const TXMLWebComponent*)>& only = {});

// The character set the page file is written in: the declared "charsetcode"
// when publishing ("iso-8859-1" when empty); a preview declares none, so its
// text is written as ASCII with character references.
QString PageFileCharset(const TXMLWebPage* page, bool publishing);

// Writes the page's HTML as the page file (CR LF lines, characters the
// charset cannot hold as references). False with error on failure.
bool SavePageFile(const TXMLWebPage* page, const QString& html, const QString& path,
                  bool publishing, QString* error = nullptr);

// The value the protection script receives for a password: a random salt,
// ":" and the hexadecimal SHA-256 of salt + password (UTF-8). A password the
// site stores hashed (HashPagePassword) gives its own salt and hash.
QString ProtectPasswordHash(const QString& password, const QString& salt = QString());

// text with every "%s" replaced by the sound file, every "%d" by the loop
// count and every "%f" by the count, or "true" for -1 (without end); in one
// pass, so nothing put in is filled again.
QString FillSoundPlaceholders(const QString& text, const QString& file, int loop);

// The folder of the program's scripts ("JavaScripts/" in the Component folder).
QString ScriptFolder();

}  // namespace tavolin
