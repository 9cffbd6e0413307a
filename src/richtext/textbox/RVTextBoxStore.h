#pragma once
// A text box's rich-text document handled without any window: loaded from
// and written into the stored form (base64 RVF, design-view and export
// HTML, the files and pictures it refers to), laid out at a width and drawn
// into a picture. It keeps a style sheet of its own, set up like the
// text-box editor's, so nothing done here changes the editor's styles.
// Kept free of the site model's headers (their colour type differs from the
// engine's): link tags are read and written through the functions given.

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavolin {

class TCustomRVData;
class TRVGraphic;
class TRVStyle;
class TRVReportHelper;

// How hyperlink tags are written and read (the site model's comma text).
struct TextBoxLinkCodec {
  std::function<QString(const QString& url, const QString& target, const QString& style, const QString& title)>
      encode;
  std::function<void(const QString& tag, QString& url, QString& target, QString& title, QString& style)> decode;
  // The older form: address + "[link]" + target + "[linkcss]" + style.
  std::function<void(const QString& tag, QString& url, QString& target, QString& style)> decodeOld;
};

// What a save produces.
struct TextBoxStoredContent {
  QString rvf;         // base64 RVF in lines of 76 characters, each ended by CR LF
  QString html;        // design-view HTML, lines ended by CR LF
  QString exportHtml;  // export HTML
  QStringList downloads;  // files of "download://" links, in document order
  QStringList pictures;   // picture files and picture bullets, in document order
};

enum class TextBoxLoadResult {
  Empty,    // nothing stored: an empty document
  Loaded,   // the whole document was read
  Partial,  // reading stopped part way: the document holds what was read
  Failed,   // nothing could be read (not base64, or not RVF)
};

// Largest picture file read for a text box's document.
inline constexpr qint64 kTextBoxPictureFileCap = 32LL * 1024 * 1024;

// The RVF options of a text box's document, in the editor window as in the
// services: binary RVF with the text and paragraph styles and the document
// properties; pictures by name, controls with their bodies; a control that
// cannot be made here is kept as its bytes and the reading goes on.
quint32 TextBoxRVFOptions();

// The site model's comma-text link tags (and their older form).
TextBoxLinkCodec SiteTextBoxLinkCodec();

// The names of the live controls of Doc (its table cells included) that,
// stored now, would be read back only as their bytes: beyond what one
// control record may hold to be made again.
QStringList ControlsBeyondReadingLimits(const TCustomRVData& doc);

// Picture names and link tags are 8-bit in the document: text that the
// default code page holds is kept in it, anything else as UTF-8.
QByteArray TextToItemBytes(const QString& text);
QString ItemBytesToText(const QByteArray& bytes);

// Base64 in lines of 76 characters, each ended by CR LF.
QString RvfToBase64Lines(const QByteArray& rvf);
// The same as ASCII bytes, made line by line.
QByteArray RvfToBase64LineBytes(const QByteArray& rvf);
// The bytes of a stored document; false when the text is not base64.
bool Base64LinesToRvf(const QString& text, QByteArray& rvf);

// The pictures folder of exported sites beside a site file, with a
// trailing "/"; "" without a site file.
QString SiteImageFolderOf(const QString& siteFileName);
// Leaves Path alone (false) when it names a regular file; otherwise tries
// its file name in Folder and, when found there, sets Path to it.
bool LocatePictureFile(QString& path, const QString& folder);
// A regular picture file within the size caps, kept in its own format
// (others become PNG); null when it cannot be read. Error says why.
std::unique_ptr<TRVGraphic> ReadPictureFile(const QString& path, QString* error = nullptr);
// The RVF reader's picture request: the named file (found in Folder when it
// moved), else a copy of the style sheet's placeholder picture.
std::unique_ptr<TRVGraphic> TextBoxPictureNeeded(const QByteArray& name, TRVStyle* style, const QString& folder);

// One HTML pass over a text box's document, the same for the editor window
// and the services.
struct TextBoxHtmlPass {
  bool exportPass = false;  // "images:///" pictures, files collected
  bool convertOldLinks = false;  // link tags of the older form become comma text first
  QString pictureFolder;  // where pictures that moved are looked for
  QStringList* downloads = nullptr;  // export pass: files of "download://" links
  QStringList* pictures = nullptr;   // export pass: pictures and picture bullets
};
// Body-only HTML, options $424 (design view) or $24 (export), lines ended by
// CR LF. Anchors carry the tag's values escaped; pictures and picture
// bullets point at their files and are never written by the engine; a
// picture found in the picture folder is renamed in the document.
QString TextBoxBodyHtml(TCustomRVData& doc, const TextBoxLinkCodec& codec, const TextBoxHtmlPass& pass);

// The face of text style 2 ("Unicode") of a new text-box sheet: the family
// the desktop's interface font resolves to, as the font database names it
// ("DejaVu Sans", never a placeholder such as Qt's "Sans Serif", which no
// browser knows). "Arial" without a GUI application or a known family.
QString TextBoxUnicodeFontName();

// Sets up a style sheet like the text-box editor's: text styles "Normal
// text" (Arial, in the default text colour), "Jump 1" (Arial, underlined,
// blue, a link) and "Unicode" (in unicodeFont; TextBoxUnicodeFontName()
// when empty); paragraph styles "Left Align", "Centered", "Right Align" and
// "Protect Table"; no list styles; 4 spaces per tab; the default Unicode
// style 2.
void SetupTextBoxStyle(TRVStyle& style, quint32 defaultTextColor, const QString& unicodeFont = QString());

// Empties Doc and reads a stored document into it (base64 text; line breaks
// and blanks are skipped). Reason: why a load failed or stopped, else empty.
// Every reader of a text box's stored document goes through here.
TextBoxLoadResult LoadTextBoxRvf(TCustomRVData& doc, const QString& storedRvf, QString* reason = nullptr);
// As the text-box editor opens a document: read, then styles the document
// does not use removed and text style 0 in "Arial".
TextBoxLoadResult LoadTextBoxForEditing(TCustomRVData& doc, const QString& storedRvf, QString* reason = nullptr);
// Reads a text box's HTML into Doc (whose style sheet it replaces) with the
// text-box editor's importer settings: Unicode text in Arial 10 in the
// default text colour, links kept as written and tagged by the codec. With
// readPictures, a picture the HTML names by a local file (as the two HTML
// passes write it: "file:///" or "images:///" and the path) is read from
// that file and named by its path, as inserted pictures are; else no
// picture is read. False when the HTML could not be read (Doc is cleared).
// leftOut: what the import had to leave out (rows of tables past the cells
// one text box holds), one line; empty when nothing.
// The rules of the HTML's own style blocks format it; a style sheet it
// links is not read, and nothing is fetched from the network. ground: the
// colour the text will stand on, on which a rule's colour must show
// (0x1FFFFFFF, no colour: white, or black where the default does not show
// on white). linkStyle: the link style of a link whose start tag tells its
// look by number (see TextBoxServices::ImportHtml).
bool ImportTextBoxHtml(TCustomRVData& doc, const QString& html, const TextBoxLinkCodec& codec,
                       quint32 defaultTextColor, bool readPictures, QString* leftOut = nullptr,
                       quint32 ground = 0x1FFFFFFF, const std::function<QString(int look)>& linkStyle = {});

// The stored form of Doc: both HTML passes (the design-view pass first: it
// rewrites older link tags and renames moved pictures when Pass asks) and
// the RVF. Pass gives the older-links flag and the picture folder; its
// export flag and lists are set here. False when the document could not be
// written.
// A sink takes each part as soon as it is made (it may clear it), so that a
// long document is never held in all its forms at once; the RVF then goes
// to it as ASCII lines (RvfToBase64LineBytes) and never into Out.
struct TextBoxContentSink {
  std::function<void(QString& html)> html;
  std::function<void(QString& exportHtml)> exportHtml;
  std::function<bool(QByteArray& rvfLines)> rvfLines;
};
bool WriteTextBoxContent(TCustomRVData& doc, const TextBoxLinkCodec& codec, const TextBoxHtmlPass& pass,
                         TextBoxStoredContent& out, const TextBoxContentSink* sink = nullptr);

class TextBoxDocument {
 public:
  TextBoxDocument();
  ~TextBoxDocument();
  TextBoxDocument(const TextBoxDocument&) = delete;
  TextBoxDocument& operator=(const TextBoxDocument&) = delete;

  // Colour of text style 0 (platform colour, red in the low byte).
  void SetDefaultTextColor(quint32 color);
  // Where pictures are looked for when their file has moved ("" for nowhere).
  void SetPictureFolder(const QString& folder) { pictureFolder_ = folder; }

  // Empties the document and resets the style sheet.
  void Clear();
  // Loads a stored document (base64 text; line breaks and blanks are
  // skipped). Reason: why a load failed or stopped, else empty.
  TextBoxLoadResult Load(const QString& storedRvf, QString* reason = nullptr);
  // Loads as the text-box editor opens a document (LoadTextBoxForEditing).
  TextBoxLoadResult LoadForEditing(const QString& storedRvf, QString* reason = nullptr);
  // Replaces the document by imported HTML (Arial 10, links kept as written
  // and tagged by the codec, no pictures read, no linked sheet read). False
  // when the HTML could not be read.
  // leftOut: what the import had to leave out, one line (empty when nothing).
  // ground and linkStyle: as ImportTextBoxHtml takes them.
  bool ImportHtml(const QString& html, const TextBoxLinkCodec& codec, QString* leftOut = nullptr,
                  quint32 ground = 0x1FFFFFFF, const std::function<QString(int look)>& linkStyle = {});
  // Replaces the document by plain text: one paragraph per line, in a style
  // of the given font and size (points).
  void SetPlainText(const QString& text, const QString& fontName, int fontSize);
  // Gives text styles 0 and 1 the font "Arial" (older documents).
  void UseArialForBaseStyles();

  // Writes the stored form. convertOldLinks: link tags of the older form are
  // rewritten into the comma-text form first. Pictures found beside the site
  // get their new path. False when the document could not be written.
  bool Save(const TextBoxLinkCodec& codec, bool convertOldLinks, TextBoxStoredContent& out,
            const TextBoxContentSink* sink = nullptr);

  // Height in pixels of the document laid out at width pixels.
  int DocumentHeight(int width);
  // Draws the document at width x height over fill into a GIF whose
  // transparent colour is key. Sizes are capped; False when the file
  // cannot be written or the size is not positive.
  bool DrawPicture(int width, int height, QRgb fill, QRgb key, const QString& path);

  TCustomRVData& Data();
  // Text of an item of the top level as Unicode text.
  QString ItemText(int itemNo);
  TRVStyle& Style() { return *style_; }

 private:
  void setupData();
  std::unique_ptr<TRVStyle> style_;
  std::unique_ptr<TRVReportHelper> helper_;
  quint32 defaultTextColor_ = 0;
  QString pictureFolder_;
};

}  // namespace tavolin
