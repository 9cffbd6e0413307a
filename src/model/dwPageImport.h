#pragma once
// Bringing pages in from outside: the older single-page file format and HTML
// pages. A browser (a higher layer) lays an HTML page out and hands over a
// snapshot of its elements with their rectangles, styles and texts; the
// import turns that snapshot into a page's objects. Files the import needs
// are fetched through services the caller provides.

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QByteArray;

namespace tavolin {

class TXMLWebPage;

// An element's attributes by lower-case name, in a flat list: an element has
// few, and a hash of its own would take kilobytes each for pages of tens of
// thousands of elements. A name is there at most once.
class THtmlAttrs {
 public:
  struct Item {
    QString name, value;
  };
  // Sets a name's value (the last one given wins).
  void insert(const QString& name, const QString& value);
  bool contains(QLatin1StringView name) const { return find(name) != nullptr; }
  QString value(QLatin1StringView name) const {
    const Item* i = find(name);
    return i ? i->value : QString();
  }
  qsizetype size() const { return qsizetype(items_.size()); }
  std::vector<Item>::iterator begin() { return items_.begin(); }
  std::vector<Item>::iterator end() { return items_.end(); }
  std::vector<Item>::const_iterator begin() const { return items_.begin(); }
  std::vector<Item>::const_iterator end() const { return items_.end(); }
  // Takes a whole list at once (the last value of a name wins), in time
  // linear in its length.
  void assign(std::vector<Item>&& items);

 private:
  const Item* find(QLatin1StringView name) const {
    for (const Item& i : items_)
      if (i.name == name) return &i;
    return nullptr;
  }
  std::vector<Item> items_;
};

// One element of a laid-out HTML document. Loose text of an element (text
// beside its child elements) comes as elements of the tag "#text", in their
// place among its children, with the box the text is drawn in.
struct THtmlElement {
  QString tag;                       // lower case
  THtmlAttrs attrs;                  // lower-case names
  // The element's box in document coordinates (scroll offsets added).
  double left = 0, top = 0, width = 0, height = 0;
  QString innerText;                 // only for elements that may become text
  QString outerHtml;                 // likewise
  bool hasMarkup = false;            // innerText and outerHtml were taken
  // Where the text is drawn when that is not the element's box: the content
  // boxes of the blocks that hold it (a wrapper's box is larger, beside a
  // floated column), or where it overflows a box too small to hold it.
  bool hasTextBox = false;
  double textLeft = 0, textTop = 0, textWidth = 0, textHeight = 0;
  // Computed background of the box: image ("none" or url(...)), repeat, position.
  QString bgImage, bgRepeat, bgPosition;
  // Where the browser places the picture: its computed position on each
  // axis ("12px", "50%", "calc(100% - 8px)") within the box its origin
  // names, given as insets from the element's box (left, top, right, bottom).
  QString bgX, bgY;
  // The size it is drawn at (background-size: "auto", "contain", "20px 50%").
  QString bgSize;
  bool hasBgArea = false;
  double bgInset[4] = {0, 0, 0, 0};
  // The box the background is drawn within (its background-clip), as
  // insets from the element's box, and the colour beneath the picture
  // (a CSS colour; empty when the page draws none).
  bool hasBgClip = false;
  double bgClip[4] = {0, 0, 0, 0};
  QString bgColor;
  // A text's ground: the colour the browser paints right behind it (a CSS
  // colour; empty where that may be a picture).
  QString groundColor;
  // The colour of a text as the page's style gives it, where it differs
  // from the page's own text colour (a CSS colour).
  QString textColor;
  // Text taken whole whose box the reader scrolls sideways to reach the ends
  // of lines the page keeps whole (a block of code wider than its box).
  bool scrolls = false;
  // A box whose colour shows only in parts (a frame around the boxes it
  // holds): those parts, and the cells of a table taken whole inside it
  // with their colours, as the browser paints them.
  std::vector<std::array<double, 4>> bgParts;
  std::vector<std::pair<std::array<double, 4>, QString>> bgCells;
  // Form controls: current state as the browser reports it.
  bool checked = false;
  bool multiple = false;
  qint64 maxLength = -1;
  QString value;
  QStringList optionTexts, optionValues;
  // An inline SVG drawing: its markup, styles written in, sized to its box.
  QString svg;
  // A picture written into an address too long to hand over: the address's
  // length (its "src" then holds only the part before the data).
  qint64 srcLength = 0;
  THtmlElement* parent = nullptr;
  std::vector<THtmlElement*> children;
};

// The whole document: its address, title, metas and body; elements in
// document order (the body first).
// The link looks (link styles) an import keeps a page; links past them are
// drawn in the nearest look kept that reads as well on their ground, and a
// few more looks are kept for links none of them serves.
constexpr qint64 kMaxImportedLinkLooks = 200;

struct THtmlDocument {
  QString url;
  QString title;
  struct Meta {
    QString name, httpEquiv, content;
  };
  std::vector<Meta> metas;
  std::vector<std::unique_ptr<THtmlElement>> elements;
  // What the snapshot could not hold: elements past its cap, and characters
  // of text past its cap for markup.
  qint64 elementsCut = 0;
  qint64 textCut = 0;
  // The elements past the cut were not read for want of time.
  bool elementsCutByTime = false;
  // Background pictures and colours of boxes inside text taken whole, left
  // out; pictures by their address, with the number of boxes of each.
  qint64 backgroundsCut = 0;
  std::vector<std::pair<QString, qint64>> backgroundPicturesCut;
  // How the page draws its links where its style gives them colours (CSS
  // colours; empty for a state it leaves as the site's links are): a link
  // of the markup tells which by number (kLinkLookAttribute).
  struct LinkLook {
    QString normal, hover, visited;
    // The colour the link's own box paints behind its words, and under the mouse.
    QString background, hoverBackground;
  };
  std::vector<LinkLook> linkLooks;
  // Links drawn in the nearest look kept (past kMaxImportedLinkLooks), and
  // links left as the site's links are because no look could be kept for them.
  qint64 linksSharingLooks = 0;
  qint64 linksWithoutLooks = 0;
  THtmlElement* body() const { return elements.empty() ? nullptr : elements.front().get(); }
};

// The browser's JSON snapshot (see the reader's script) as a document; false
// for text that is not such a snapshot. Limits keep hostile pages in check.
bool ParseHtmlSnapshot(const QByteArray& json, THtmlDocument& doc);
// The same, letting the snapshot's bytes go as soon as they are read.
bool ParseHtmlSnapshot(QByteArray&& json, THtmlDocument& doc);

// The title and text of an HTML page read from its bytes without laying it
// out, for a page the browser could not show: markup, scripts, styles and
// comments are left out, blocks become lines, entities are decoded. The text
// holds at most maxChars characters; left out counts those past them. stop,
// asked every few thousand characters, ends the reading where it is (the
// import's time is up): readChars then tells how many of the page's
// sourceChars characters were read.
struct THtmlSourceText {
  QString title;
  QString text;
  qint64 leftOut = 0;
  qsizetype readChars = -1;  // -1: read to its end
  qsizetype sourceChars = 0;
};
THtmlSourceText TextOfHtmlSource(const QByteArray& html, qsizetype maxChars = 1024 * 1024,
                                 const std::function<bool()>& stop = {});
// A document whose body is a column of boxes of text (blank lines part
// paragraphs), for TXMLWebPage::ImportHtml: one box, or for a text of more
// than kPlainTextPieceChars characters, boxes of about that many each, parted
// between paragraphs, so that the import makes them one at a time while its
// time lasts. A text of more lines than kMaxPlainTextParagraphs sets as many
// lines a paragraph, parted by blanks, as keep the paragraphs within it.
constexpr qsizetype kMaxPlainTextParagraphs = 100000;
constexpr qsizetype kPlainTextPieceChars = 256 * 1024;
void PlainTextDocument(const QString& url, const THtmlSourceText& source, THtmlDocument& doc);

// An SVG file as a PNG picture of the drawing's own size (its width and
// height, or its viewBox, as a browser sizes a picture of it), drawn by the
// program from what draws it only (no entity, script or other file is
// read), within the limits of the import's drawings; drawnPixels is the
// import's count of pixels drawn so far. Empty when it cannot be, and why.
QByteArray DrawingAsPicture(const QByteArray& svg, qint64* drawnPixels, QString* why);
// The same drawn on a thread of its own (see ImportDrawing.h), its pixels
// taken from budget: one import's drawings share NewImportDrawingBudget().
// size: drawn at that size instead of its own.
class TDrawingBudget;
class TDrawingJob;
std::shared_ptr<TDrawingBudget> NewImportDrawingBudget();
std::unique_ptr<TDrawingJob> DrawingAsPictureJob(const QByteArray& svg, std::shared_ptr<TDrawingBudget> budget,
                                                 QSize size = QSize());

// An HTML page as the import's browser gets it: every <img> whose address
// holds the picture itself ("data:") has that address as "data-tavolin-src"
// instead of "src", so that the browser never keeps thousands of pictures
// while it reads the page (the import reads them itself). Markup inside
// comments and raw text is left as it is, and so is a page whose bytes are
// not ASCII-based (UTF-16).
QByteArray SetAsideInlinePictures(const QByteArray& html);

// After objects of a page were made taller than the page drew them (text
// boxes grown to hold their text): every object below a grown one, in the
// columns it spans, moves down as far as the bottom above it moved, so that
// nothing is covered and the gaps stay as they were. heightBefore: the
// height each grown object had. Forms and hidden fields (placed below
// everything later) stay.
class TXMLWebComponent;
void MakeRoomBelowGrownObjects(TXMLWebPage* page, const QHash<const TXMLWebComponent*, int>& heightBefore);

// After objects of a placed page were made taller (text boxes grown to hold
// their words as the export lays them out): an object below a grown one
// that it would now overlap moves down as far as the bottom above it moved,
// keeping the room it had, and so on below; what it would not overlap
// stays. A shape that painted behind a grown or moved object (the colour of
// a side bar) grows to paint behind all of it, and what it paints behind
// moves with it. heightBefore: the height each grown object had. Forms and
// hidden fields stay.
void MakeRoomWhereGrownObjectsMeet(TXMLWebPage* page, const QHash<const TXMLWebComponent*, int>& heightBefore);
// The same across the page, for objects made wider (text boxes widened to
// hold their longest word whole): what a widened object would now overlap
// on its right moves right, a shape behind it grows to hold it.
void MakeRoomBesideWidenedObjects(TXMLWebPage* page, const QHash<const TXMLWebComponent*, int>& widthBefore);

// The lower-case tag names whose content never counts as text, read once from
// the program folder's "textnode.txt" (empty when missing).
const QStringList& TextNodeTags();
void SetTextNodeTagsForTest(const QStringList& tags);
// The most objects one HTML import makes (0: the program's own limit).
void SetHtmlImportObjectLimitForTest(int objects);

// What the HTML import asks of its caller.
class ImportFileArea;

class THtmlImportServices {
 public:
  virtual ~THtmlImportServices() = default;
  // Downloads an http or https address into file; false on any failure
  // (refused, too large, too slow, cancelled).
  virtual bool Download(const QString& url, const QString& file) = 0;
  // Draws a Flash movie's first frame into a picture of that size; the
  // picture's path, empty when none could be made.
  virtual QString FlashPreview(const QString& movie, int width, int height) {
    (void)movie, (void)width, (void)height;
    return QString();
  }
  // Called once per element so that the caller's window stays responsive.
  virtual void Pump() {}
  // Something of the page that the import left out, and why (one line).
  virtual void LeftOut(const QString& what) { (void)what; }
  // A file of the page kept under a plain name of the program's, its own
  // (name) being none; told once a file.
  virtual void Renamed(const QString& name, const QString& kept) { (void)name, (void)kept; }
  // The local files the import of a local page may take, as its browser
  // read them; null: the import judges them by the same rule itself.
  virtual ImportFileArea* LocalFiles() { return nullptr; }
  // Empty while the import has time left; once it is up, why (the import
  // then makes no more objects and names how many it left out).
  virtual QString OutOfTime() { return QString(); }
  // The milliseconds left for making objects once the steps after the
  // making have what they need for the objects made so far (showing them;
  // objects, and the characters of text among them); kNoTimeLimit without
  // a limit. At 0 or below the import makes no more objects.
  static constexpr qint64 kNoTimeLimit = std::numeric_limits<qint64>::max();
  virtual qint64 TimeLeftMs(int objects, qint64 textChars) {
    (void)objects, (void)textChars;
    return kNoTimeLimit;
  }
  // Why the import made no more objects once TimeLeftMs ran out, or did
  // not begin a text box it would not have made in time.
  virtual QString OutOfTimeAhead() { return QStringLiteral("the import's time would have been up before they were"); }
  // Why a drawing or a picture's check was stopped, or not begun, so that
  // the page's text still to come is made in time.
  virtual QString KeptForText() { return QStringLiteral("the import's time left was kept for the page's text"); }
  // The user cancelled the import: a drawing under way stops.
  virtual bool Cancelled() { return false; }
  // A line of what was left out names this local file already as a picture
  // the browser could not draw (not as a document it refused): it is not
  // named again, and not kept.
  virtual bool Named(const QString& file) {
    (void)file;
    return false;
  }
};

// The link styles a page of another site names (its objects' and the links
// of its text boxes) that this site has none of by that name come with it
// from the other site.
class TXMLWebSite;
void BringLinkStyles(TXMLWebPage* page, const TXMLWebSite* from, TXMLWebSite* to);

// Which local files a page of another site refers to: references are made
// absolute against that site's folder; an absolute local path is kept only
// when a regular file is there (listed in kept), anything else that names a
// local file is removed (listed in dropped).
void ConfineForeignReferences(TXMLWebPage* page, const QString& otherSiteFolder,
                              QStringList* kept, QStringList* dropped);

}  // namespace tavolin
