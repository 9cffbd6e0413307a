#pragma once
// Stateless routines shared by the whole program: paths and files, unique
// names, colour text, link properties, base64 files, the program's own data
// texts, addresses and the web browser.
//
// Paths: stored values may come from Windows, so name splitting treats "/",
// "\\" and ":" alike; folder values this program makes end with "/".
// Comparisons of paths are case-sensitive.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/gwGlobal.h"
#include "platform/XmlDom.h"  // GetXmlAttr, SetXmlAttr

class QUrl;

namespace tavolin {

// ---- paths, files and folders ----------------------------------------------

// File attribute bits as GetPathAttributes reports them.
enum : int {
  FILE_ATTRIBUTE_READONLY = 0x01,
  FILE_ATTRIBUTE_HIDDEN = 0x02,  // name starts with "."
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_NORMAL = 0x80,
};
inline constexpr int INVALID_FILE_ATTRIBUTES = -1;

// Removes one trailing "/" or "\\": not after a drive colon, not when the text
// is shorter than 2 characters (so "/" stays the root).
QString StripTrailingBackslash(const QString& path);
// INVALID_FILE_ATTRIBUTES when nothing exists there (a dangling link counts as nothing).
int GetPathAttributes(const QString& path);
bool IsExistingFile(const QString& path);
bool IsExistingFolder(const QString& path);
bool PathExists(const QString& path);
// Creates the folder and all missing parents.
bool ForceFolder(const QString& path);
// The private temporary folder ($TMPDIR/Tavolin-<uid>/), ending in "/".
QString GetTempFolder();
// Deletes the folder and everything in it (links removed, not followed);
// true when nothing is left there.
bool DeleteFolderTree(const QString& folder);

QString IncludeTrailingSlash(const QString& text);  // "/" unless empty or already there
// Folder separator: "/" unless the text is empty or already ends with "/" or "\\".
QString IncludeTrailingBackslash(const QString& text);
// Removes one trailing "/" or "\\".
QString ExcludeTrailingBackslash(const QString& text);
// Text before the last "."; empty when there is none.
QString RemoveFileExt(const QString& text);
// After the last "/", "\\" or ":" (the whole text when none).
QString ExtractLastSegment(const QString& text);
// Up to and including the last "/", "\\" or ":" (empty when none).
QString ExtractUpToLastSegment(const QString& text);
// The suffix inserted before the file name's extension (folder kept).
QString InsertBeforeExt(const QString& path, const QString& suffix);
// name -> name1, name9 -> name10, "" -> "1".
QString IncTrailingNumber(const QString& text);
// named.gif -> named1.gif (folder and extension kept).
QString NextNumberedFileName(const QString& path);
// Size in bytes; on failure the box "Fatal Error: Cannot open <name> (binary)" and 0.
qint64 FileSizeByName(const QString& fileName);
// Copies source to target without overwriting a different file: an existing
// file with the same contents counts as the copy; otherwise "d" goes before the
// extension and a number is counted up until a free name or an identical file
// is found. target receives the final name.
bool CopyFileUnique(const QString& source, QString& target);
// The whole file as lines, each ended by "\r\n"; empty when unreadable.
QString LoadTextFile(const QString& fileName);
// Creates or truncates the file and writes the text as UTF-8; false on failure.
bool SaveTextFile(const QString& fileName, const QString& text);
// Appends the subfolder names (or folder + name) of a folder.
void ListSubFolders(const QString& folder, QStringList& list, bool fullPaths);
// Appends folder + name of every file matching "*" + suffix; with recurse,
// subfolders matching the same pattern are searched the same way.
void FindFilesByExt(const QString& folder, const QString& suffix, bool recurse, QStringList& list);
// Not empty and none of " * / : < > ? \ |.
bool IsValidFileName(const QString& name);
// False with 50 x 50 when the picture cannot be read.
bool GetPictureSize(const QString& fileName, int& width, int& height);
// Writes the design view's grid tile (GIF, white transparent) to GridPictureFile.
bool CreateGridImage(int size, TColor color);

// ---- special folders (all end with "/") --------------------------------------

QString GetMyPicturesFolder();   // created if missing; empty when none
QString GetMyDocumentsFolder();  // created if missing; empty when none
// Where a file dialog for the user's own files opens: preferred when it is a
// folder, else the documents folder when there is one, else home; never the
// program's working folder. Nothing is created.
QString UserFilesFolder(const QString& preferred = QString());
// $XDG_CONFIG_HOME/Tavolin/, created if missing; when impossible the box
// "Can not find user AppData path! " and AppFolder.
QString GetUserDataFolder();
// A shared data folder when one exists, else AppFolder.
QString GetCommonDataFolder();
// The folder of the program's data: TAVOLIN_APPDIR, else the installed
// share/tavolin, else builtInDataDir (the data folder of a build).
QString GetAppFolder(const QString& builtInDataDir = QString());

// ---- numbers, lists, colours ----------------------------------------------

inline int IntMax(int a, int b) { return a > b ? a : b; }
inline int IntMin(int a, int b) { return a < b ? a : b; }
// First entry equal to text without regard to case; -1 when none.
int IndexOfText(const QString& text, const QStringList& list);
// An item with the name exists (case-insensitive); a null list holds every name.
bool AttributeListHas(const TAttributeList* list, const QString& name);
// "#" + six hex digits (either case) -> colour; anything else -> clNone.
TColor HtmlToColor(const QString& text);
// clNone -> ""; else "#RRGGBB" with upper-case digits.
QString ColorToHtml(TColor color);

// ---- unique names ------------------------------------------------------------

// Five characters of the low 25 bits, "0123456789ABCDEFGHIJKLMNOPQRSTUV".
QString IntToBase32(quint32 value);
// A path in the folder that nothing occupies: folder + prefix + IntToBase32(i)
// + suffix. Throws std::runtime_error("GenerateName Error!") when every name is taken.
QString GenerateName(const QString& folder, const QString& prefix, const QString& suffix);
// The same with a chosen random source (returns any number; taken modulo the
// space) and a smaller name space (at most 2^25), so the exhausted case can be tried.
QString GenerateName(const QString& folder, const QString& prefix, const QString& suffix,
                     const std::function<quint32()>& random, quint32 space);
// The signed 32-bit tick count in milliseconds.
int GetTickCount32();
// prefix + tick count + suffix, after a pause of 1 ms; never the same count
// twice in one run.
QString TickCountName(const QString& prefix, const QString& suffix);
// The same, also skipping any name a file or folder in folder already has.
QString TickCountName(const QString& folder, const QString& prefix, const QString& suffix);

// ---- links and addresses ---------------------------------------------------

// Comma text "url=..,linktarget=..,linkstyle=..,title=.." (empty parts left
// out; spaces of the address as "&20").
QString EncodeLinkProps(const QString& url, const QString& target, const QString& style,
                        const QString& title);
// The reverse; returns 1.
int DecodeLinkProps(const QString& text, QString& url, QString& target, QString& title,
                    QString& style);
// address + "[link]" + target + "[linkcss]" + style.
void DecodeOldLinkProps(const QString& text, QString& url, QString& target, QString& style);
// "file:///..." -> local path; empty when it is no file address or names a
// file of another computer (a host other than "localhost", or a network
// path such as "file:////host/share/...").
QString FileUrlToPath(const QString& url);
// "file:///" + path with "\\" as "/"; with onlyExisting and no file there, the path unchanged.
QString PathToFileUrl(const QString& path, bool onlyExisting);
bool IsLocalPath(const QString& text);

// A file reference stored in a site as the local file it names, or "" when it
// names none that may be read: "\\" becomes "/"; a relative reference
// resolves against siteFolder (never the working folder) and must stay
// inside it, links included; an unresolved "ZAZ://" reference, a Windows
// drive or network path and a relative one without a site folder name none.
// POSIX absolute paths come back cleaned; a "file:" address is the path it
// names. A file no reference may name (RefusedLocation) names none either;
// *refused then says why. Judged by the current operation's judge when it
// judges for siteFolder (SiteFileJudge).
QString ResolveSiteReference(const QString& stored, const QString& siteFolder, QString* refused = nullptr);
// The same without asking whether a reference may name the file.
QString ResolveSiteReferencePath(const QString& stored, const QString& siteFolder);
// Whether a stored value names a file of this computer: a local path
// (IsLocalPath) or a "file:" address of one, not an address with a scheme of
// its own ("javascript:", "mailto:", "http:"). "c:" is a drive and "ZAZ:" a
// site's resource folder, no schemes.
bool NamesLocalFile(const QString& value);
// A "file:" address as the path it names; anything else unchanged.
QString StoredFilePath(const QString& value);
// The folder relative references resolve against: the one a
// ReferenceFolderScope of this thread sets, else the current site's folder;
// "" when neither is known. Ends with "/". A scope also opens a
// SiteFileScope: the operation's files are judged once.
QString ReferenceFolder();
class SiteFileScope;
class ReferenceFolderScope {
 public:
  explicit ReferenceFolderScope(const QString& siteFolder);
  ~ReferenceFolderScope();
  ReferenceFolderScope(const ReferenceFolderScope&) = delete;
  ReferenceFolderScope& operator=(const ReferenceFolderScope&) = delete;

 private:
  QString previous_;
  bool hadPrevious_;
  std::unique_ptr<SiteFileScope> files_;
};
// base joined with a relative address; empty on failure.
QString CombineUrl(const QString& base, const QString& relative);

struct TUrlParts {
  QString Scheme;  // without ":"
  QString Host;
  int Port = -1;
  QString UserName;
  QString Password;
  QString Path;   // "/" for an address with a host and no path
  QString Extra;  // "?query" and "#fragment" as written
};
bool CrackUrl(const QString& address, TUrlParts& parts);
// "index" for "/", the last segment without extension, "page" when that is empty.
QString PageNameFromUrl(const QString& address);
// Last path segment without query and fragment; empty unless it has an extension.
QString FileNameFromUrl(const QString& address);

// ---- base64 and marked values ------------------------------------------------

// RFC 2045 base64 in lines of 76 characters, each ended by "\r\n".
QString FileToBase64(const QString& fileName);
QString BytesToBase64Lines(const QByteArray& bytes);
// Decodes (characters outside the alphabet skipped) and writes the file.
bool Base64ToFile(const QString& text, const QString& fileName);
QByteArray Base64LinesToBytes(const QString& text);
// Old "[tvl]" marking of stored passwords; kept to read old values only.
QString EncodePassword(const QString& value);
QString DecodePassword(const QString& text);

// The stored form of a page password: "sha256:" + salt (32 hex digits) + ":"
// + the hexadecimal SHA-256 of salt + password (UTF-8). A random salt when
// none is given.
QString HashPagePassword(const QString& password, const QString& salt = QString());
// The value has exactly that form.
bool IsHashedPagePassword(const QString& value);
// The stored hash is that of password (with the stored salt).
bool PagePasswordMatches(const QString& stored, const QString& password);

// ---- program data texts and browser ------------------------------------------

QString LoadDefaultCss();
QString LoadBgSoundScript();     // empty when missing
QString LoadSlideShowScript();   // by EnableIEAcFix
QString LoadIFrameScript(bool firstPart);  // the part before / after "==="
// False (text mode) only for an extension listed in AppFolder + "ascii.txt".
bool IsBinaryTransfer(const QString& fileName);
// Forgets the list read by IsBinaryTransfer (read again on the next call).
void FreeTransferModeList();
// The browser engine is always new enough: a constant above 5.
int GetIEMajorVersion();
// Opens http, https, file and mailto addresses in the desktop's browser;
// false for anything else.
bool OpenUrlInBrowser(const QString& address);
// Replaces the desktop opener (tests); an empty function restores it.
void SetUrlOpener(std::function<bool(const QUrl&)> opener);

}  // namespace tavolin
