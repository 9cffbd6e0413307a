#pragma once
// Turns HTML into a rich-text document: text runs in text styles it finds
// or adds, paragraphs in paragraph styles it finds or adds, bulleted and
// numbered lists, hyperlinks, named anchors, pictures and horizontal lines.
// It also reads back the style block the engine's own HTML writer puts out.
//
// The importer reads no file and opens no connection: every picture it
// needs comes from a picture source, and none comes without one. Style
// sheets are those of the page's own style blocks; a sheet the page links
// is never read.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "richtext/document/CRVData.h"
#include "richtext/io/RVHtmlTokenizer.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

class TRVGraphic;

// Where the importer gets the pictures a page names (img "src", body
// "background", a background-image in the style block).
class THtmlPictureSource {
 public:
  virtual ~THtmlPictureSource() = default;
  // The picture for a source as written in the page; null for none.
  virtual std::unique_ptr<TRVGraphic> LoadPicture(const QString& src) = 0;
};

// Pictures from files inside one folder (the imported page's own): only
// relative names without "..", URL schemes or drive letters; only regular
// files, not symbolic links; pictures above the size limits are refused.
class THtmlFolderPictures : public THtmlPictureSource {
 public:
  explicit THtmlFolderPictures(const QString& folder);
  std::unique_ptr<TRVGraphic> LoadPicture(const QString& src) override;
  // The file a source names inside the folder, or empty when the source is
  // not a plain relative name.
  QString ResolveSource(const QString& src) const;
  qint64 MaxFileBytes = 32 * 1024 * 1024;
  int MaxPixels = 64 * 1024 * 1024 / 4;  // about 64 MB decoded

 private:
  QString folder_;
};

enum : quint32 {
  rvhtmloAutoHyperlinks = 1,
  rvhtmloBasePathLinks = 2,
  rvhtmloImgSrcToImageName = 4,
};

class TRvHtmlImporter {
 public:
  TRvHtmlImporter();
  ~TRvHtmlImporter();

  bool ClearDocument = true;
  bool SeparateLines = false;
  QString DefaultFontName = QStringLiteral("Times New Roman");
  QString DefaultCFontName = QStringLiteral("Courier New");
  // The face text set in the generic fixed-width face of a style ("monospace") gets.
  QString MonospaceFontName = QStringLiteral("Courier New");
  int DefaultFontSize = 12;
  int DefaultCFontSize = 10;
  TColor DefaultColor = clWindowText;
  TColor DefaultLinkCol = clBlue;
  TFontStyles DefaultLinkStyle = fsUnderline;
  TColor DefaultBGColor = clWindow;
  // What the imported text is drawn on where the page puts nothing under
  // it (clNone: DefaultBGColor). A text colour from a style rule or
  // attribute that would not show on what it stands on comes in only with
  // its rule's background behind it, as the text's background; without a
  // background that shows it, it is left out.
  TColor Ground = clNone;
  bool EnforceListLevels = true;
  quint32 Options = rvhtmloAutoHyperlinks | rvhtmloBasePathLinks;
  TRVHTMLEncoding Encoding = rvhtmleANSI;
  QString BasePath;
  // Collected from the title element.
  QString Title;

  // Not owned; null: no pictures are read (pictures show the invalid picture).
  THtmlPictureSource* Pictures = nullptr;

  std::function<void(const QByteArray& comment)> OnComment;
  std::function<void()> OnNewLine;
  // Asked for a hyperlink's item when tags are not plain link targets: may
  // change the text style and the tag.
  std::function<void(const QString& target, int& styleNo, TRVTag& tag)> OnReadHyperlink;
  // An attribute of a link's start tag that OnReadHyperlink may read as
  // LinkLook (its value; empty where the link has none); empty: none is read.
  QByteArray LinkLookAttribute;
  QByteArray LinkLook;

  // What the page gives the control around the document: its colour, its
  // background picture and, from the style block, its margins.
  TColor Color = clWindow;
  TRVBackground Background;
  TRVLayoutInfo Layout;

  // Imports into Doc (bound to its style sheet). The caller formats the
  // document afterwards.
  void LoadHtml(TCustomRVData& doc, const QByteArray& html);
  // A table of more cells than one table holds goes on in further tables;
  // all tables of one import hold at most this many cells.
  static constexpr int MaxImportCells = 100000;
  // What the last LoadHtml left out of its tables past that: rows, and cells
  // of rows wider than a table holds.
  int RowsLeftOut = 0;
  int CellsLeftOut = 0;

  // Readers of attribute and CSS values.
  static TColor ReadColor(const QByteArray& text);  // as a platform colour (BGR)
  static int HtmlSizeToPoints(int htmlSize);
  static int PointsToHtmlSize(int points);
  static int ReadListTypeCode(const QByteArray& text, int def);
  // The value of a declaration in a rule's text; the name matches whole
  // declaration names only.
  static QByteArray CssValue(const QByteArray& rule, const QByteArray& name);
  // The name inside url(...), quoted or not; empty when it is not a url().
  static QByteArray CssUrl(const QByteArray& value);
  // A CSS colour (a name, #rgb, #rrggbb or rgb(...)); clNone for words that
  // name no colour of their own (inherit, transparent...).
  static TColor ReadCssColor(const QByteArray& value);
  // A CSS background (a background-color, or the colour a background
  // shorthand names); clNone for none, transparent, or none readable.
  static TColor ReadCssBackground(const QByteArray& declarations);
  // Whether text of one colour stays readable on another: their contrast
  // (as relative luminances) is at least kMinContrast.
  static bool Readable(TColor text, TColor ground);
  static constexpr double kMinContrast = 2.0;
  // A CSS font size in whole points (units pt, px, em, %, keywords) given
  // the current size; 0 when the value is empty or unreadable.
  static int CssFontSize(const QByteArray& value, int currentPoints);

 private:
  class Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace tavolin
