#pragma once
// The local files a page import may read, and the addresses its browser
// reaches them by. The browser reads no file itself: it asks for
// "tavolin-import://local/<path>", and the program answers from the file
// the site rule let through (judged, opened once, read as judged).
//
// What an import of a local page may read: the files of its area, each
// judged by the site rule as a file of no site (hidden names, the program's
// own folders, system folders and files with more than one name are refused
// wherever they lie). Below the home folder the area is the page folder's
// outermost ancestor below the home folder (for ~/docs/py/library/os.html
// all of ~/docs; for a page kept in the home folder the home folder).
// Elsewhere it is the page's own tree, never a shared folder's other
// content: in a temporary folder (/tmp, /var/tmp, /dev/shm) or on a mounted
// disk (/mnt, /media/<user>, /run/media/<user>) the page's folder there
// (/tmp/<x>/, /mnt/<disk>/), in a package's documentation
// (/usr/share/doc/<package>/) that package's; anywhere else the page's
// folder and at most two folders above it, never a top folder nor one that
// holds a shared one. A page straight in a shared folder reads only itself
// and the folder a browser saves beside it ("page_files/"). The page's name
// and where its links lead must each keep to such an area; a file whose
// name or links lead out of it is refused. The browser is never given an
// XML document: its XML parser and style-sheet engine load files by
// themselves, past this door.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>

#include "model/SiteReferences.h"

namespace tavolin {

struct THtmlDocument;

// The scheme of the import's browser; "local" is its one host.
extern const char kImportScheme[];

// The browser's address of a local file (absolute path).
QUrl ImportUrlOfFile(const QString& path);
// The absolute path an address of the import's browser names; "" when it
// names none (another scheme or host, a relative path, a NUL, a "." or ".."
// left in it). A query is no part of the file's name. With picture, an
// address of a drawing asked for as a picture names its file too, and
// *picture says which it was.
QString ImportPathOfUrl(const QUrl& url, bool* picture = nullptr);
// The address of a drawing's file asked for as a picture: the browser is
// given a PNG the program drew, never the drawing's XML.
QUrl ImportPictureUrlOfFile(const QString& path);
// A file the browser is given as such a picture when it asks for it as one
// (an SVG drawing).
bool ImportDrawingAsPicture(const QString& path);
// The same for an address as text (the browser's own spelling).
QString ImportPathOfAddress(const QString& address);
// Addresses of the import's browser written as "file:" addresses, in the
// snapshot the browser handed over: what the import takes is named by path.
void ImportAddressesToFiles(THtmlDocument& doc);
QString ImportAddressToFile(const QString& text);

// What the browser is told a file holds, by its name: "" for a kind it must
// never be given (XML documents and drawings, XHTML, XSLT, DTDs).
// isPage: the page being imported (an HTML page unless its name says otherwise).
QByteArray ImportContentType(const QString& path, bool isPage);
// Why a file of that kind is not given to the browser.
QString ImportXmlRefusal();
// The character set to tell the browser an HTML file is in: "utf-8" for a
// page that names none (no byte order mark, no meta charset before its
// body) whose bytes are all UTF-8 with some past ASCII, as a browser reading
// it from a file takes it; "" otherwise, so the page's own choice stands.
QByteArray ImportHtmlCharset(const QByteArray& bytes);

// Where the shared folders named above lie ("" for "/"), for tests.
void SetImportSystemRootForTest(const QString& root);

class ImportFileArea {
 public:
  // No file at all (a web page's import).
  ImportFileArea();
  // For the page at pageFile (absolute).
  explicit ImportFileArea(const QString& pageFile);
  ImportFileArea(const ImportFileArea&) = delete;
  ImportFileArea& operator=(const ImportFileArea&) = delete;

  bool IsEmpty() const { return root_.isEmpty(); }
  // The page as the system resolves its name; its folder; the area's top
  // folder ("/"-terminated, "" for none).
  const QString& Page() const { return page_; }
  const QString& PageFolder() const { return folder_; }
  const QString& Root() const { return root_; }

  // The judged file at path (absolute) when the area holds it and the rule
  // lets it through; otherwise none, and *why says why ("not found" for a
  // missing file). pageFolderOnly narrows the area to the page's folder.
  JudgedFile Take(const QString& path, QString* why, bool pageFolderOnly = false);
  // Its bytes, at most maxBytes, read from the file judged. With cut, a
  // larger file gives its first maxBytes and *cut says so.
  // A file read whole once is given from what was read (see Serve).
  bool Read(const QString& path, QByteArray* bytes, QString* why, qint64 maxBytes, bool* cut = nullptr);

  // The bytes of the file at path for the import's browser (at most
  // kMaxFileBytes). Each file is read once per import, known by the device
  // and inode of the file judged, however many names or addresses the page
  // gives it; every byte given counts against the import's total, and past it
  // the file is refused and *why says so.
  // With room, a file larger than room is refused too, and *why is past.
  bool Serve(const QString& path, QByteArray* bytes, QString* why, qint64 room = -1, const QString& past = {});
  // Counts bytes the import takes otherwise (its downloads) against the same
  // total: false, and nothing counted, when they do not fit.
  bool Spend(qint64 bytes);
  qint64 Spent() const { return spent_; }
  // Why a file is refused once the total is used up.
  static QString UsedUp();
  // Lets go of the files read for the browser (the import is over with them).
  void DropHeld();

  static constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;
  // All an import may give its browser and download.
  static qint64 MaxServedBytes();
  // Tests choose a smaller total (0 restores the program's).
  static void SetMaxServedBytes(qint64 bytes);

 private:
  bool holds(const QString& written, const QString& real, bool pageFolderOnly) const;
  struct FileKey {
    dev_t device;
    ino_t inode;
    bool operator==(const FileKey& o) const { return device == o.device && inode == o.inode; }
  };
  friend size_t qHash(const FileKey& k, size_t seed) { return qHashMulti(seed, quint64(k.device), quint64(k.inode)); }
  // The whole file judged, from what was read or read now (and kept while
  // the held bytes fit the import's total).
  bool readWhole(const JudgedFile& file, QByteArray* bytes, QString* why, qint64 maxBytes);
  // The same from the open file fd; refusal, given the file's size, says
  // why it may not be read ("" when it may).
  bool readOpen(int fd, const FileKey& key, QByteArray* bytes, QString* why, qint64 maxBytes,
                const std::function<QString(qint64)>& refusal);

  QHash<FileKey, QByteArray> held_;
  qint64 heldBytes_ = 0;
  qint64 spent_ = 0;

  SiteFileJudge judge_;
  QString page_, folder_, root_;
  QString realPage_, realFolder_, realRoot_;
  bool pageOnly_ = false;
};

}  // namespace tavolin
