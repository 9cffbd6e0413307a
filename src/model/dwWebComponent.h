#pragma once
// One object on a page: a thin wrapper over a `Component` element of the site
// document. Every property is a string attribute of that element, except the
// three contents of a text object, which live in child elements. For a
// placeholder of a shared object, attributes are read and written on the
// site-level master, except "id", "zorder" and "global".

#include <QSet>
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "platform/XmlDom.h"

class QImage;
class QRect;

namespace tavolin {

class TXMLWebPage;
class TXMLWebSite;

// Object kinds: the "type" attribute. The kind name forms ids and file names.
enum TComponentKind : int {
  ckUnknown = 0,
  ckBody = 1,
  ckText = 2,
  ckImage = 3,
  ckShape = 4,
  ckNavBar = 5,
  ckFlash = 6,
  ckMarquee = 7,
  ckJavaScript = 8,
  ckHr = 9,
  ckRoundRect = 10,
  ckEllipse = 11,
  ckHtml = 12,
  ckRollImage = 13,
  ckForm = 14,
  ckTable = 15,
  ckBookmark = 16,
  ckEmbed = 17,
  ckIFrame = 18,
  ckArtText = 19,
  ckPublishFile = 20,
  ckSlideShow = 21,
  ckPaypal = 22,
  ckFlv = 23,
  ckGallery = 24,
};
inline constexpr int ComponentKindCount = 25;

inline constexpr const char* ComponentKindNames[ComponentKindCount] = {
    "unknow", "body",     "text",  "image",   "shape",  "nav",         "flash",
    "marquee", "js",      "hr",    "roundrect", "ellipse", "html",     "rollimg",
    "form",   "table",    "bookmark", "embed", "iFrame", "art",        "publishfile",
    "slideshow", "paypal", "flv",  "gallery"};

// Form-field kinds: "formtype" of a kind-14 object (index 0 is unused).
enum TFormFieldKind : int {
  ffForm = 1,
  ffButton = 2,
  ffText = 3,
  ffTextArea = 4,
  ffCheckBox = 5,
  ffRadio = 6,
  ffImage = 7,
  ffHidden = 8,
  ffSelect = 9,
};
inline constexpr int FormFieldKindCount = 10;
inline constexpr const char* FormFieldKindNames[FormFieldKindCount] = {
    "",          "form",         "formbutton", "formtext",  "textarea",
    "formcheckbox", "formradio", "formimage",  "formhidden", "formselect"};

// Kind name of a "type"; "unknow" outside the table.
QString ComponentKindName(int kind);
// Form-field kind name; empty outside 1 to 9.
QString FormFieldKindName(int formType);
// A kind that real objects can have (2 to 24).
inline bool IsValidComponentKind(int kind) { return kind >= 2 && kind < ComponentKindCount; }
// Text, marquee and table: the kinds whose content is a rich-text document.
inline bool IsTextKind(int kind) { return kind == ckText || kind == ckMarquee || kind == ckTable; }

class TXMLWebComponent {
 public:
  // owner: the page whose list holds the wrapper; null for masters of shared
  // objects and for copies kept by undo items.
  explicit TXMLWebComponent(TXMLWebPage* owner = nullptr);
  ~TXMLWebComponent();
  TXMLWebComponent(const TXMLWebComponent&) = delete;
  TXMLWebComponent& operator=(const TXMLWebComponent&) = delete;

  // The own element; throws "Component is NULL." when unset.
  XmlElement GetNode() const;
  // Throws "Empty Component Node" for a null element. Freeing the wrapper
  // never removes the element from its document.
  void SetNode(const XmlElement& node);
  bool HasNode() const { return !node_.isNull(); }

  // Own element := a deep clone of the source's element (in the source's
  // document); master, picture and flags are not copied. Null does nothing.
  void Assign(const TXMLWebComponent* source);

  TXMLWebPage* GetOwnerPage() const { return owner_; }
  void SetOwnerPage(TXMLWebPage* page) { owner_ = page; }
  // Set while the object is in its page's list: only then does a new id
  // concern the page's lookup.
  void SetListed(bool listed) { listed_ = listed; }
  // Set while the object is one of a site's masters: a new id then concerns
  // the site's lookup.
  void SetSharedOn(TXMLWebSite* site) { sharedOn_ = site; }
  // The site of the owner page; null for a wrapper without owner.
  TXMLWebSite* GetSite() const;

  TXMLWebComponent* GetMaster() const { return master_; }
  void SetMaster(TXMLWebComponent* master) { master_ = master; }
  // Own "global" is exactly "1" and a master is linked.
  bool IsRedirected() const;
  // The element that holds the attributes: the master's for a linked
  // placeholder, else the own one (null when unset).
  XmlElement GetAttrNode() const { return attrNode(); }
  // The element one attribute is read from and written to: the own element
  // for id, zorder and global, else GetAttrNode.
  XmlElement GetAttrNodeOf(const QString& name) const;

  // ---- attributes ----------------------------------------------------------
  // Missing reads as ""; integers read 0 when empty or not a number.
  QString GetAttr(const QString& name) const;
  // The same for a name spelled in the program, read without a conversion.
  QString GetAttr(QLatin1StringView name) const;
  // An empty value leaves an empty attribute. "filename", "exportfilename" and
  // "dlfilename" become paths: a value that is not one plain path component is
  // replaced ("filename" by a fresh generated name, the others by "").
  void SetAttr(const QString& name, const QString& value);
  int GetAttrInt(const QString& name) const;
  int GetAttrInt(QLatin1StringView name) const;
  void SetAttrInt(const QString& name, int value);
  // The own element, never redirected.
  QString GetOwnAttr(const QString& name) const;
  void SetOwnAttr(const QString& name, const QString& value);
  // Placeholder: removed from the master (nothing without one); else own.
  void RemoveAttr(const QString& name);

  int GetLeft() const;
  void SetLeft(int value);
  int GetTop() const;
  void SetTop(int value);
  int GetWidth() const;
  void SetWidth(int value);
  int GetHeight() const;
  void SetHeight(int value);
  // (left, top) to (left + width, top + height), right and bottom exclusive.
  QRect GetBounds() const;

  int GetZOrder() const;  // own
  void SetZOrder(int value);
  QString GetId() const;  // own
  void SetId(const QString& id);
  int GetType() const;
  void SetType(int kind);
  int GetLock() const;
  void SetLock(int value);
  int GetGroup() const;
  void SetGroup(int value);
  QString GetGroupName() const;
  void SetGroupName(const QString& value);
  QString GetFileName() const;
  void SetFileName(const QString& value);
  QString GetExportFileName() const;
  void SetExportFileName(const QString& value);
  QString GetDlFileName() const;
  void SetDlFileName(const QString& value);

  // Own "global" is exactly "1"; writing stores "1" or "0".
  bool IsGlobal() const;
  void SetGlobal(bool value);
  // "include" is non-empty and its comma list holds the id (case-insensitive).
  bool IsIncludedOn(const QString& pageId) const;
  // The comma list of "include", and writing it back.
  QStringList GetIncludeList() const;
  void SetIncludeList(const QStringList& pageIds);

  // ---- the three contents of a text object ---------------------------------
  // Child elements `rvf`, `htmlcode`, `exportcode` once their markers
  // "newcode", "newhtml", "newexhtml" are "1"; older files keep them in
  // attributes ("editcode"/"htmlcode" for tables, "rvf"/"html" for other
  // kinds, "exporthtml" for all) until the first write moves them.
  QString GetRvf() const;
  void SetRvf(const QString& text);
  // The same from the stored lines' ASCII bytes (see RvfToBase64Lines);
  // false, nothing changed, for bytes that are not such text.
  bool SetRvfLines(const QByteArray& asciiLines);
  QString GetHtmlCode() const;
  void SetHtmlCode(const QString& text);
  QString GetExportHtml() const;
  void SetExportHtml(const QString& text);
  // How one of the contents ("html", "rvf" or "exporthtml") is stored: the
  // setters move older files' attributes into child elements, so undo puts
  // back the form the contents had, not only their text.
  struct ContentForm {
    struct Attr {
      QString name;
      bool present = false;
      QString value;
      int index = -1;
    };
    QString child;  // the child element's tag; empty: not a content name
    bool hadChild = false;
    std::vector<Attr> attrs;
  };
  ContentForm GetContentForm(const QString& name) const;
  // Puts back the child element and attributes as they were; the caller
  // moves the attributes to their places.
  void RestoreContentForm(const ContentForm& form);

  // Text content of the own element (older navigation bars and text boxes).
  QString GetNodeText() const;
  void SetNodeText(const QString& text);

  // ---- picture ---------------------------------------------------------------
  // The picture of "src", loaded on first use and cached; null when it cannot
  // be loaded (not retried until "src" changes or SetPicture replaces it).
  const QImage* GetPicture();
  // Why GetPicture has none (the reader's sentence); empty while it has one
  // or has not been asked.
  const QString& GetPictureWhy() const { return pictureWhy_; }
  // Why the picture (a metafile's drawing) was cut short by its budget;
  // empty when it is whole.
  const QString& GetPictureCut() const { return pictureCut_; }

  // The picture last drawn for this object in this session and the digest of
  // the attributes it was drawn from (held in memory only): while they match
  // and the file is there, the drawing is reused.
  const QString& GetDrawnFile() const { return drawnFile_; }
  const QString& GetDrawnKey() const { return drawnKey_; }
  void SetDrawn(const QString& file, const QString& key) {
    drawnFile_ = file;
    drawnKey_ = key;
  }
  // Replaces the cached picture (null: forget it, load again on next use).
  void SetPicture(std::unique_ptr<QImage> picture);
  // "angle" or "mirror" non-zero.
  bool IsTransformed() const;
  // Shown at another size than the natural one (borders counted).
  bool IsResized() const;

  // ---- publication -----------------------------------------------------------
  int GetFilesPublished() const;  // "fp"
  void SetFilesPublished(int value);
  int GetLinksPublished() const;  // "lp"
  void SetLinksPublished(int value);
  bool GetFilesChanged() const { return filesChanged_; }
  void SetFilesChanged(bool value) { filesChanged_ = value; }
  bool GetLinksChanged() const { return linksChanged_; }
  void SetLinksChanged(bool value) { linksChanged_ = value; }

 private:
  XmlElement contentChild(const char* marker, const char* child) const;
  void setContent(const char* marker, const char* child, const char* old1, const char* old2,
                  const QString& text);
  // The child that holds a content, made and marked when missing.
  XmlElement contentHolder(const char* marker, const char* child, const char* old1, const char* old2);
  QString checkedPathName(const QString& name, const QString& value) const;
  void idChanged() const;

  // GetAttrNode without a copy of the handle, for the readers.
  const XmlElement& attrNode() const;

  XmlElement node_;
  TXMLWebPage* owner_ = nullptr;
  bool listed_ = false;
  TXMLWebSite* sharedOn_ = nullptr;
  TXMLWebComponent* master_ = nullptr;
  std::unique_ptr<QImage> picture_;
  QString pictureSrc_;  // the "src" the cached picture was loaded from
  QString pictureWhy_;  // why it could not be loaded
  QString pictureCut_;  // why its drawing was cut short
  QString drawnFile_;
  QString drawnKey_;
  // The "include" list last split, as case-folded ids.
  mutable QByteArray includeText_;  // ASCII include list the ids were split from
  mutable QSet<QString> includeIds_;
  mutable int includeEpoch_ = 0;  // the site's reading of its pages the ids hold for
  bool pictureLoaded_ = false;
  bool filesChanged_ = false;
  bool linksChanged_ = false;
};

}  // namespace tavolin
