/*
 * Wraps one page object's XML element and routes every read and write to the right element: a
 * placeholder whose own "global" is "1" and that has a linked master uses the master's element,
 * except for "id", "zorder" and "global", which always stay on its own element. A change of id is
 * passed on to the page's lookup while the object is listed, and to the site's lookup while it is
 * a master. The three contents of a text object are read either from older attributes or from
 * marked child elements, and the first write moves them into the child elements. A picture is
 * loaded lazily from "src" and cached on the object. It is also cached process-wide, keyed by the
 * file's identity, so copies of one picture are read only once. SetNode must come before GetNode.
 */
#include "model/dwWebComponent.h"

#include <algorithm>
#include <list>
#include <mutex>

#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QRect>

#include "model/ModelAssert.h"
#include "model/SiteReferences.h"
#include "model/dwModelUtil.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"

namespace tavolin {

namespace {

// The names of the attributes that are never redirected to a master. The QLatin1StringView
// overloads of GetAttr and GetAttrInt repeat this same test inline.
const QString kId = QStringLiteral("id");
const QString kZOrder = QStringLiteral("zorder");
const QString kGlobal = QStringLiteral("global");

// Attributes that stay on a placeholder's own element.
bool isOwnOnly(const QString& name) { return name == kId || name == kZOrder || name == kGlobal; }

}  // namespace

// A kind outside the table falls back to entry 0. For example, -1 and 25 both give "unknow".
QString ComponentKindName(int kind) {
  if (kind < 0 || kind >= ComponentKindCount) return QString::fromLatin1(ComponentKindNames[0]);
  return QString::fromLatin1(ComponentKindNames[kind]);
}

// Entry 0 is refused as well as anything from 10 upward, so 0 gives "" and 9 gives "formselect".
QString FormFieldKindName(int formType) {
  if (formType < 1 || formType >= FormFieldKindCount) return QString();
  return QString::fromLatin1(FormFieldKindNames[formType]);
}

TXMLWebComponent::TXMLWebComponent(TXMLWebPage* owner) : owner_(owner) {}

// Both lookups can be told at once. A wrapper that is neither listed nor shared, such as an undo
// copy, tells neither.
void TXMLWebComponent::idChanged() const {
  if (owner_ && listed_) owner_->ComponentIdsChanged();
  if (sharedOn_) sharedOn_->GlobalIdsChanged();
}

TXMLWebComponent::~TXMLWebComponent() = default;

XmlElement TXMLWebComponent::GetNode() const {
  if (node_.isNull()) ModelAssert("Component is NULL.", "dwWebComponent");
  return node_;
}

// The check runs before the element is stored, so a null node never replaces a valid one. The
// notice follows because the new element may carry another id.
void TXMLWebComponent::SetNode(const XmlElement& node) {
  if (node.isNull()) ModelAssert("Empty Component Node", "dwWebComponent");
  node_ = node;
  idChanged();
}

// The clone stays in the source's document. A null source, or one without an element, leaves this
// wrapper unchanged and sends no notice.
void TXMLWebComponent::Assign(const TXMLWebComponent* source) {
  if (!source || source->node_.isNull()) return;
  node_ = source->node_.cloneElement(true);
  idChanged();
}

TXMLWebSite* TXMLWebComponent::GetSite() const { return owner_ ? owner_->GetSite() : nullptr; }

// Both conditions are needed: a global placeholder whose master is not yet linked reads and writes
// its own element.
bool TXMLWebComponent::IsRedirected() const { return master_ && IsGlobal(); }

// Returns a reference to a member, so it stays valid only while this wrapper (or the master)
// lives.
const XmlElement& TXMLWebComponent::attrNode() const {
  if (IsRedirected()) return master_->node_;
  return node_;
}

XmlElement TXMLWebComponent::GetAttrNodeOf(const QString& name) const {
  return isOwnOnly(name) ? node_ : attrNode();
}

QString TXMLWebComponent::GetAttr(const QString& name) const {
  if (isOwnOnly(name)) return node_.attribute(name);
  return attrNode().attribute(name);
}

QString TXMLWebComponent::GetAttr(QLatin1StringView name) const {
  if (name == kId || name == kZOrder || name == kGlobal) return node_.attribute(name);
  return attrNode().attribute(name);
}

// An empty value stays empty for all three names. "exportfilename" and "dlfilename" are kept only
// when IsSafePublishedName accepts them, else they become "". A "filename" that is not a plain
// name is replaced by a generated one: the site's generator is used when there is a site,
// otherwise one with an empty set of used names.
QString TXMLWebComponent::checkedPathName(const QString& name, const QString& value) const {
  if (value.isEmpty()) return value;
  if (name != QLatin1String("filename")) return IsSafePublishedName(value) ? value : QString();
  if (IsPlainName(value)) return value;
  if (TXMLWebSite* site = GetSite()) return site->NewFileName(GetType());
  QSet<QString> used;
  return TXMLWebSite::NewFileName(GetType(), used);
}

// Own-only names always land on the own element, even for a placeholder, and only "id" sends a
// notice. Every other name goes to GetAttrNode; when that element is null, the write is dropped.
void TXMLWebComponent::SetAttr(const QString& name, const QString& value) {
  if (isOwnOnly(name)) {
    node_.setAttribute(name, value);
    if (name == kId) idChanged();
    return;
  }
  XmlElement target = GetAttrNode();
  if (target.isNull()) return;
  if (name == QLatin1String("filename") || name == QLatin1String("exportfilename") ||
      name == QLatin1String("dlfilename")) {
    const QString checked = checkedPathName(name, value);
    target.setAttribute(name, checked);
    // The site is told the checked name, not the value passed in, so it records the name that was
    // actually stored.
    if (name == QLatin1String("filename"))
      if (const TXMLWebSite* site = GetSite()) site->NoteFileName(checked);
  } else
    target.setAttribute(name, value);
}

int TXMLWebComponent::GetAttrInt(const QString& name) const {
  // Read where it stands, without a copy of the text (as AttrToInt reads it).
  return isOwnOnly(name) ? node_.attributeInt(name) : attrNode().attributeInt(name);
}

int TXMLWebComponent::GetAttrInt(QLatin1StringView name) const {
  if (name == kId || name == kZOrder || name == kGlobal) return node_.attributeInt(name);
  return attrNode().attributeInt(name);
}

void TXMLWebComponent::SetAttrInt(const QString& name, int value) {
  SetAttr(name, QString::number(value));
}

QString TXMLWebComponent::GetOwnAttr(const QString& name) const { return node_.attribute(name); }

// Unlike SetAttr, this never redirects and never checks path names, but it still sends the id
// notice.
void TXMLWebComponent::SetOwnAttr(const QString& name, const QString& value) {
  node_.setAttribute(name, value);
  if (name == kId) idChanged();
}

// For a global object, the attribute is removed from the master whatever its name, even "id". A
// global object without a master removes nothing. Only a non-global object removes from its own
// element.
void TXMLWebComponent::RemoveAttr(const QString& name) {
  if (node_.isNull()) return;
  if (IsGlobal()) {
    if (master_) {
      master_->node_.removeAttribute(name);
      if (name == kId) master_->idChanged();
    }
    return;
  }
  node_.removeAttribute(name);
  if (name == kId) idChanged();
}

// Geometry is read through attrNode and written through SetAttrInt, so a placeholder shows and
// moves its master's position and size.
int TXMLWebComponent::GetLeft() const { return attrNode().attributeInt(QLatin1StringView("left")); }
void TXMLWebComponent::SetLeft(int value) { SetAttrInt(QStringLiteral("left"), value); }
int TXMLWebComponent::GetTop() const { return attrNode().attributeInt(QLatin1StringView("top")); }
void TXMLWebComponent::SetTop(int value) { SetAttrInt(QStringLiteral("top"), value); }
int TXMLWebComponent::GetWidth() const { return attrNode().attributeInt(QLatin1StringView("width")); }
void TXMLWebComponent::SetWidth(int value) { SetAttrInt(QStringLiteral("width"), value); }
int TXMLWebComponent::GetHeight() const { return attrNode().attributeInt(QLatin1StringView("height")); }
void TXMLWebComponent::SetHeight(int value) { SetAttrInt(QStringLiteral("height"), value); }

QRect TXMLWebComponent::GetBounds() const {
  return QRect(QPoint(GetLeft(), GetTop()), QSize(GetWidth(), GetHeight()));
}

// Z-order and id bypass redirection entirely, so each placeholder keeps its own stacking order and
// id.
int TXMLWebComponent::GetZOrder() const { return node_.attributeInt(QLatin1StringView("zorder")); }
void TXMLWebComponent::SetZOrder(int value) { node_.setAttribute(kZOrder, QString::number(value)); }
QString TXMLWebComponent::GetId() const { return node_.attribute(QLatin1StringView("id")); }
void TXMLWebComponent::SetId(const QString& id) {
  node_.setAttribute(kId, id);
  idChanged();
}
int TXMLWebComponent::GetType() const { return attrNode().attributeInt(QLatin1StringView("type")); }
void TXMLWebComponent::SetType(int kind) { SetAttrInt(QStringLiteral("type"), kind); }
int TXMLWebComponent::GetLock() const { return GetAttrInt(QStringLiteral("lock")); }
void TXMLWebComponent::SetLock(int value) { SetAttrInt(QStringLiteral("lock"), value); }
int TXMLWebComponent::GetGroup() const { return GetAttrInt(QStringLiteral("group")); }
void TXMLWebComponent::SetGroup(int value) { SetAttrInt(QStringLiteral("group"), value); }
QString TXMLWebComponent::GetGroupName() const { return GetAttr(QStringLiteral("groupname")); }
void TXMLWebComponent::SetGroupName(const QString& value) {
  SetAttr(QStringLiteral("groupname"), value);
}
QString TXMLWebComponent::GetFileName() const { return GetAttr(QStringLiteral("filename")); }
void TXMLWebComponent::SetFileName(const QString& value) {
  SetAttr(QStringLiteral("filename"), value);
}
QString TXMLWebComponent::GetExportFileName() const {
  return GetAttr(QStringLiteral("exportfilename"));
}
void TXMLWebComponent::SetExportFileName(const QString& value) {
  SetAttr(QStringLiteral("exportfilename"), value);
}
QString TXMLWebComponent::GetDlFileName() const { return GetAttr(QStringLiteral("dlfilename")); }
void TXMLWebComponent::SetDlFileName(const QString& value) {
  SetAttr(QStringLiteral("dlfilename"), value);
}

// Only the exact text "1" counts as global; values such as "true" or "01" read as not global.
bool TXMLWebComponent::IsGlobal() const { return node_.attributeIs(kGlobal, QLatin1StringView("1")); }

void TXMLWebComponent::SetGlobal(bool value) {
  node_.setAttribute(kGlobal, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TXMLWebComponent::GetIncludeList() const {
  return SplitCommaText(GetAttr(QStringLiteral("include")));
}

void TXMLWebComponent::SetIncludeList(const QStringList& pageIds) {
  SetAttr(QStringLiteral("include"), JoinCommaText(pageIds));
}

// Both the stored ids and the page id are case-folded before comparing. For example, include
// "Home,About" with page id "about" gives true. The split ids are reused while the stored text
// equals includeText_. On a site master without a master of its own, they are also reused while
// the site's settled epoch is unchanged.
bool TXMLWebComponent::IsIncludedOn(const QString& pageId) const {
  static const QString kInclude = QStringLiteral("include");
  const XmlElement& holder = attrNode();
  // While the site reads its pages nothing changes its masters: the list
  // split for the first page holds for the others, so opening a site does
  // not compare the whole list once per page.
  const int settled = sharedOn_ && !master_ ? sharedOn_->IncludesSettled() : 0;
  if (settled != 0 && includeEpoch_ == settled) return includeIds_.contains(pageId.toCaseFolded());
  // The epoch is stored before the text check. An empty list therefore also holds for that epoch:
  // includeIds_ stays empty and later calls give false.
  includeEpoch_ = settled;
  // Asked for every page of the site in a row: the list is split once per
  // text, and the text compared where it is stored, without a copy.
  if (includeIds_.isEmpty() || includeText_.isEmpty() ||
      !holder.attributeIs(kInclude, QLatin1StringView(includeText_))) {
    const QString include = holder.attribute(kInclude);
    includeIds_.clear();
    includeText_.clear();
    if (include.isEmpty()) return false;
    for (const QString& id : SplitCommaText(include)) includeIds_.insert(id.toCaseFolded());
    bool ascii = true;
    // The text is kept as bytes only when every character is below 0x80, because only then do the
    // Latin-1 bytes compare equal to the stored text. A non-ASCII list leaves includeText_ empty,
    // so it is split again on every call.
    for (QChar ch : include) ascii = ascii && ch.unicode() < 0x80;
    if (ascii) includeText_ = include.toLatin1();
  }
  return includeIds_.contains(pageId.toCaseFolded());
}

// ---- contents -------------------------------------------------------------

XmlElement TXMLWebComponent::contentChild(const char* marker, const char* child) const {
  const XmlElement holder = GetAttrNode();
  if (AttrToInt(holder.attribute(QLatin1String(marker))) != 1) return XmlElement();
  return holder.firstChildElement(QLatin1String(child));
}

// When the holder element is null, nothing is written.
void TXMLWebComponent::setContent(const char* marker, const char* child, const char* old1,
                                  const char* old2, const QString& text) {
  XmlElement e = contentHolder(marker, child, old1, old2);
  if (!e.isNull()) e.setText(text);
}

XmlElement TXMLWebComponent::contentHolder(const char* marker, const char* child, const char* old1,
                                           const char* old2) {
  XmlElement holder = GetAttrNode();
  if (holder.isNull()) return XmlElement();
  // A child left over without its marker is reused: a second one would hide
  // the new text behind the old (reading takes the first).
  XmlElement e = holder.firstChildElement(QLatin1String(child));
  // For example, take a table with editcode="X" and no marker: SetRvf("Y") adds an `rvf` child,
  // sets newcode="1", empties editcode, and then writes "Y" into the child. Older attributes are
  // emptied rather than removed, and only when present.
  if (AttrToInt(holder.attribute(QLatin1String(marker))) != 1 || e.isNull()) {
    if (e.isNull()) {
      e = holder.ownerDocument().createElement(QLatin1String(child));
      holder.appendChild(e);
    }
    holder.setAttribute(QLatin1String(marker), QStringLiteral("1"));
    for (const char* old : {old1, old2})
      if (old && holder.hasAttribute(QLatin1String(old)))
        holder.setAttribute(QLatin1String(old), QString());
  }
  return e;
}

// The marker is read through GetAttr, so a placeholder follows its master. Without the marker,
// tables read "editcode" and other kinds read "rvf".
QString TXMLWebComponent::GetRvf() const {
  if (AttrToInt(GetAttr(QStringLiteral("newcode"))) == 1)
    return contentChild("newcode", "rvf").text();
  return GetAttr(GetType() == ckTable ? QStringLiteral("editcode") : QStringLiteral("rvf"));
}

namespace {
// Marker attribute, child element and the older attributes of each content.
struct ContentPlace {
  const char* name;
  const char* marker;
  const char* child;
  const char* old1;
  const char* old2;
};
// SetRvf, SetHtmlCode and SetExportHtml take entries 0, 1 and 2 by position, so this order must
// stay as it is.
constexpr ContentPlace kContentPlaces[] = {{"rvf", "newcode", "rvf", "editcode", "rvf"},
                                           {"html", "newhtml", "htmlcode", "htmlcode", "html"},
                                           {"exporthtml", "newexhtml", "exportcode", "exporthtml", nullptr}};
const ContentPlace* contentPlace(const QString& name) {
  for (const ContentPlace& p : kContentPlaces)
    if (name == QLatin1String(p.name)) return &p;
  return nullptr;
}
}  // namespace

// Records whether the child existed, plus the marker and older attributes with their presence,
// value and position. The position comes from attributeNames, and is -1 when the attribute is
// absent. A name listed twice is recorded once. An unknown name or a null holder gives an empty
// child, which RestoreContentForm ignores.
TXMLWebComponent::ContentForm TXMLWebComponent::GetContentForm(const QString& name) const {
  ContentForm form;
  const ContentPlace* place = contentPlace(name);
  const XmlElement holder = GetAttrNode();
  if (!place || holder.isNull()) return form;
  form.child = QLatin1String(place->child);
  form.hadChild = !holder.firstChildElement(form.child).isNull();
  const QStringList names = holder.attributeNames();
  for (const char* attr : {place->marker, place->old1, place->old2}) {
    if (!attr) continue;
    const QString n = QLatin1String(attr);
    if (std::any_of(form.attrs.begin(), form.attrs.end(), [&](const ContentForm::Attr& a) { return a.name == n; }))
      continue;
    form.attrs.push_back({n, holder.hasAttribute(n), holder.attribute(n), int(names.indexOf(n))});
  }
  return form;
}

void TXMLWebComponent::RestoreContentForm(const ContentForm& form) {
  XmlElement holder = GetAttrNode();
  if (form.child.isEmpty() || holder.isNull()) return;
  // Only a child that did not exist before is removed. A child that existed keeps whatever text it
  // holds now.
  if (!form.hadChild)
    if (XmlElement e = holder.firstChildElement(form.child); !e.isNull()) e.remove();
  for (const ContentForm::Attr& a : form.attrs) {
    if (a.present) holder.setAttribute(a.name, a.value);
    else holder.removeAttribute(a.name);
  }
}

void TXMLWebComponent::SetRvf(const QString& text) {
  const ContentPlace& p = kContentPlaces[0];
  setContent(p.marker, p.child, p.old1, p.old2, text);
}

// The bytes are checked before contentHolder runs. Anything at 0x80 or above, or a control
// character other than tab, LF or CR, returns false before any marker is set or child is made.
bool TXMLWebComponent::SetRvfLines(const QByteArray& asciiLines) {
  for (const char c : asciiLines) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (u < 0x20 && u != '\t' && u != '\n' && u != '\r')) return false;
  }
  const ContentPlace& p = kContentPlaces[0];
  XmlElement e = contentHolder(p.marker, p.child, p.old1, p.old2);
  return !e.isNull() && e.setAsciiText(asciiLines);
}

QString TXMLWebComponent::GetHtmlCode() const {
  if (AttrToInt(GetAttr(QStringLiteral("newhtml"))) == 1)
    return contentChild("newhtml", "htmlcode").text();
  // Tables keep older HTML in "htmlcode", other kinds in "html".
  return GetAttr(GetType() == ckTable ? QStringLiteral("htmlcode") : QStringLiteral("html"));
}

void TXMLWebComponent::SetHtmlCode(const QString& text) {
  const ContentPlace& p = kContentPlaces[1];
  setContent(p.marker, p.child, p.old1, p.old2, text);
}

QString TXMLWebComponent::GetExportHtml() const {
  if (AttrToInt(GetAttr(QStringLiteral("newexhtml"))) == 1)
    return contentChild("newexhtml", "exportcode").text();
  // Export HTML has one older attribute, "exporthtml", for every kind.
  return GetAttr(QStringLiteral("exporthtml"));
}

void TXMLWebComponent::SetExportHtml(const QString& text) {
  const ContentPlace& p = kContentPlaces[2];
  setContent(p.marker, p.child, p.old1, p.old2, text);
}

// Reads the own element only, even for a redirected placeholder.
QString TXMLWebComponent::GetNodeText() const { return node_.isNull() ? QString() : node_.text(); }

void TXMLWebComponent::SetNodeText(const QString& text) {
  if (!node_.isNull()) node_.setText(text);
}

// ---- picture ----------------------------------------------------------------

namespace {

// Pictures lately read, by the file they were read from as it stood then:
// copies of one picture on a page (turned each its own way) read and draw
// it once. Bounded; only pictures read whole are kept (no metafile, which
// its budget may end early).
struct ReadPictures {
  // 32 << 20 is 33554432 bytes (32 MiB). keep refuses any single image above a quarter of that, 8
  // MiB.
  static constexpr qint64 kMaxBytes = qint64(32) << 20;
  std::mutex lock;
  std::list<std::pair<QString, QImage>> recent;  // newest first
  qint64 bytes = 0;

  bool find(const QString& key, QImage* image) {
    const std::lock_guard<std::mutex> hold(lock);
    for (auto it = recent.begin(); it != recent.end(); ++it)
      if (it->first == key) {
        *image = it->second;
        recent.splice(recent.begin(), recent, it);
        return true;
      }
    return false;
  }
  void keep(const QString& key, const QImage& image) {
    const qint64 size = image.sizeInBytes();
    // An empty key is never stored, so a lookup with the empty key from an unreadable file never
    // hits.
    if (key.isEmpty() || size > kMaxBytes / 4) return;
    const std::lock_guard<std::mutex> hold(lock);
    recent.emplace_front(key, image);
    bytes += size;
    // Evicts the oldest entries until the total is back within the limit.
    while (bytes > kMaxBytes && !recent.empty()) {
      bytes -= recent.back().second.sizeInBytes();
      recent.pop_back();
    }
  }
};

ReadPictures g_readPictures;

// The file at path as it stands (where, size, change, identity), read as
// from the folder references resolve against; empty when there is none.
QString pictureKey(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return QString();
  return ReferenceFolder() + QChar(0x1F) + path + QChar(0x1F) + QString::number(qint64(st.st_size)) +
         QChar(0x1F) + QString::number(qint64(st.st_mtim.tv_sec)) + QChar('.') +
         QString::number(qint64(st.st_mtim.tv_nsec)) + QChar(0x1F) + QString::number(quint64(st.st_ino)) +
         QChar(0x1F) + QString::number(quint64(st.st_dev));
}

}  // namespace

// Per-object cache first, then the shared cache, then the file. A failure is cached too:
// pictureLoaded_ stays true with no picture, so the file is not read again until "src" differs or
// SetPicture clears the cache.
const QImage* TXMLWebComponent::GetPicture() {
  const QString src = GetAttr(QStringLiteral("src"));
  // A picture cached for another "src" is stale.
  if (pictureLoaded_ && src != pictureSrc_) {
    picture_.reset();
    pictureLoaded_ = false;
  }
  if (!pictureLoaded_) {
    pictureLoaded_ = true;
    pictureSrc_ = src;
    pictureWhy_.clear();
    pictureCut_.clear();
    auto image = std::make_unique<QImage>();
    // Read from the site's folder (never the working folder), and only a
    // regular file; a metafile is drawn at its own size.
    const QString path = ResolveSiteReference(src, ReferenceFolder());
    if (!path.isEmpty() && IsRegularFile(path)) {
      const QString key = pictureKey(path);
      // A hit leaves pictureCut_ empty, which is correct because only whole pictures are ever
      // stored.
      if (!g_readPictures.find(key, image.get())) {
        const QByteArray metafile = ReadSiteMetafile(path);
        if (!metafile.isEmpty()) {
          MetafileBudget budget;
          *image = RenderMetafile(metafile, QSize(), &budget);
          // The budget's reason is recorded only when something was drawn; an empty drawing falls
          // through to the generic reason below.
          if (!image->isNull()) pictureCut_ = MetafileBudgetWhy(budget);
        } else {
          LoadSitePicture(path, image.get(), &pictureWhy_);
        }
        // Kept only when the file did not change while it was read; a
        // metafile may end early where its budget ran out, and is not kept.
        if (metafile.isEmpty() && !image->isNull() && key == pictureKey(path)) g_readPictures.keep(key, *image);
      }
    }
    // A successful read clears any reason the reader may have left.
    if (!image->isNull()) {
      picture_ = std::move(image);
      pictureWhy_.clear();
    } else {
      picture_.reset();
      if (pictureWhy_.isEmpty()) pictureWhy_ = QStringLiteral("The picture could not be read.");
    }
  }
  return picture_.get();
}

// Recording the current "src" keeps the given picture until "src" changes. A null picture clears
// the loaded flag, so the next GetPicture reads the file again.
void TXMLWebComponent::SetPicture(std::unique_ptr<QImage> picture) {
  pictureWhy_.clear();
  if (picture) {
    picture_ = std::move(picture);
    pictureLoaded_ = true;
    pictureSrc_ = GetAttr(QStringLiteral("src"));
  } else {
    picture_.reset();
    pictureLoaded_ = false;
  }
}

bool TXMLWebComponent::IsTransformed() const {
  return GetAttrInt(QStringLiteral("angle")) != 0 || GetAttrInt(QStringLiteral("mirror")) != 0;
}

// For example, originwidth 100, originheight 50, borderstyle 1 and borderwidth 2 give 104 by 54.
// Width 104 with height 54 is then not resized. The border counts only when borderstyle is
// non-zero.
bool TXMLWebComponent::IsResized() const {
  int w = GetAttrInt(QStringLiteral("originwidth"));
  int h = GetAttrInt(QStringLiteral("originheight"));
  if (GetAttrInt(QStringLiteral("borderstyle")) != 0) {
    const int b = GetAttrInt(QStringLiteral("borderwidth"));
    w += 2 * b;
    h += 2 * b;
  }
  return !(w == GetWidth() && h == GetHeight());
}

// "fp" and "lp" are read through GetAttrInt, so a placeholder reports its master's counts.
int TXMLWebComponent::GetFilesPublished() const { return GetAttrInt(QStringLiteral("fp")); }
void TXMLWebComponent::SetFilesPublished(int value) { SetAttrInt(QStringLiteral("fp"), value); }
int TXMLWebComponent::GetLinksPublished() const { return GetAttrInt(QStringLiteral("lp")); }
void TXMLWebComponent::SetLinksPublished(int value) { SetAttrInt(QStringLiteral("lp"), value); }

}  // namespace tavolin
