#pragma once
// HTML of a rich-text document: the body-only writer whose fragment becomes a
// text box's page HTML, the HTML that each object item writes for itself, and
// the list tags of list markers. Output is UTF-8; everything the document
// holds beyond ASCII is written as numeric character references, so the
// fragment reads the same under any page character set.

#include "platform/PlatformColors.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace tavolin {

class TCustomImageList;
class TCustomRVData;
class TCustomRVItemInfo;
class TRVGraphic;
class TRVListInfo;
class TRVMarkerItemInfo;
class TRVStyle;
struct TRVListPicture;
struct THTMLBlankEdges;

// Option bits of the HTML writers.
enum : int {
  rvhtmlOverwritePictures = 0x1,   // picture files that exist are overwritten
  rvhtmlHeadOnly = 0x2,            // only the head part (nothing here)
  rvhtmlBodyOnly = 0x4,            // only the body part
  rvhtmlEndOnly = 0x8,             // only the end part (nothing here)
  rvhtmlNoWrapper = 0x10,          // no outer element of text style 0
  rvhtmlPictureBorder0 = 0x20,     // pictures get border=0
  rvhtmlPictureSizes = 0x40,       // pictures always get width and height
  rvhtmlStyledBreaks = 0x80,       // list items of page-break paragraphs get a page-break style;
                                   // lines write their colour as a style
  rvhtmlCheckpointNames = 0x100,   // checkpoint anchors use the checkpoints' names
  rvhtmlMarkersAsText = 0x200,     // list markers as text in ordinary paragraphs
  rvhtmlPixelMode = 0x400,         // font element with pixel sizes instead of classes
  rvhtmlPictureFileNames = 0x1000, // pictures that know their file are referred to by it
};

// The design-view HTML and the export HTML of a text box.
constexpr int rvhtmlTextBoxDesign = 0x424;
constexpr int rvhtmlTextBoxExport = 0x24;

// A picture already saved for this writing run (image-list pictures and
// marker pictures are saved once per picture and background colour).
struct TRVHTMLBulletInfo {
  QByteArray FileName;
  TColor BackColor = clNone;
  const void* ImageList = nullptr;
  int ImageIndex = -1;
  QByteArray PictureKey;  // class name and data of the picture, empty for image lists
};
using TRVHTMLBulletList = QList<TRVHTMLBulletInfo>;

// What the owner of the document may supply while HTML is written.
struct TRVHTMLEvents {
  // An item's whole HTML (true when the handler supplied it).
  std::function<bool(const TCustomRVData& data, int itemNo, QByteArray& html)> SaveItem;
  // Target and extra attributes of a hyperlink; both empty: no link.
  std::function<void(const TCustomRVData& data, int itemNo, int jumpNo, QByteArray& target, QByteArray& extras)>
      WriteHyperlink;
  // Code written before a paragraph or list item opens (Opening) and after it closes.
  std::function<void(const TCustomRVData& data, int itemNo, bool opening, QByteArray& code)> SaveParagraph;
  // The address of a picture; leaving DoDefault set lets the writer save the picture itself.
  std::function<void(const TCustomRVData& data, int itemNo, const QString& path, TColor background,
                     QByteArray& location, bool& doDefault)>
      SaveImage;
  // The HTML text of an embedded control.
  std::function<QByteArray(const TCustomRVData& data, int itemNo)> SaveComponent;
  // A picture file is about to be written: the handler may write it itself,
  // give its location and clear DoDefault (an empty location drops the picture).
  std::function<void(const TRVGraphic& picture, const QString& path, const QByteArray& imagePrefix,
                     int& imageSaveNo, QByteArray& location, bool& doDefault)>
      SaveImage2;
};

struct TRVHTMLSaveParams {
  QString Path;             // folder that picture files are saved to
  QByteArray ImagePrefix;   // file-name stem of saved pictures
  int Options = 0;
  TColor Color = clWhite;   // behind pictures that are flattened
  int ImageSaveNo = 0;      // counter of saved pictures, carried across calls
  TRVHTMLBulletList* SavedImages = nullptr;  // pictures saved in the caller's run (optional)
  TRVHTMLEvents Events;
};

// The body-only writer: the document as an HTML fragment wrapped in one
// element of text style 0. False without a style sheet (nothing written) or
// when writing failed (what was written stays). Options 2 and 8 write nothing.
bool SaveHTMLBodyToStream(const TCustomRVData& data, QByteArray& out, TRVHTMLSaveParams& params);

// Everything an item needs to write its HTML.
struct TRVItemHTMLContext {
  const TCustomRVData* RVData = nullptr;
  int ItemNo = -1;
  QByteArray ItemText;  // the item's name
  QString Path;
  QByteArray ImagePrefix;
  int* ImageSaveNo = nullptr;
  TColor BackgroundColor = clWhite;
  int Options = 0;
  bool UseCSS = false;
  TRVHTMLBulletList* Bullets = nullptr;
  const TRVHTMLEvents* Events = nullptr;
  // Where the item stands in its line, for the blanks of a tab; none: a tab
  // written as it always was.
  THTMLBlankEdges* Blanks = nullptr;
};

// The HTML an object item writes for itself (pictures, lines, tabs, image-list
// pictures, controls, markers written as text); text items write nothing here.
void SaveItemToHTML(QByteArray& out, const TCustomRVItemInfo& item, TRVItemHTMLContext& ctx);

// Saves a picture for a page: a ".jpg" (or the picture's own format when it
// has transparency) named ImagePrefix + number in Path; the location relative
// to Path. Empty when the picture cannot be written.
QByteArray SaveRVDataImage(const TRVGraphic& picture, TRVItemHTMLContext& ctx);

// An image-list picture or a marker picture rendered on the background
// colour and saved once per combination; the saved location.
QByteArray SaveImageListPicture(const TCustomImageList* imageList, int imageIndex, const TRVListPicture* picture,
                                TRVItemHTMLContext& ctx);

// List tags between two levels of one list style: closes FromLevel down to
// ToLevel + 1, opens FromLevel + 1 up to ToLevel (-1: no level).
void WriteListLevelChanges(QByteArray& out, int fromLevel, bool css, const TRVListInfo* list, int toLevel);
// Changes from the previously open marker's lists to this marker's.
void OpenCloseLists(QByteArray& out, const TRVMarkerItemInfo* prevMarker, const TRVMarkerItemInfo& marker,
                    bool css, const TRVStyle& style);
// The style attribute of a list item (" style=\"...\"" or empty).
QByteArray GetLIStyleAttr(const TCustomRVData& data, int itemNo, TRVItemHTMLContext& ctx);

// A Wingdings character as the code point that shows it.
int WingdingsToUnicode(int code);

}  // namespace tavolin
