#include "model/dwWebSite.h"

#include "model/PagePublication.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "model/ModelAssert.h"
#include "model/WorkingFolders.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebPage.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/FileUtil.h"
#include "platform/MessageService.h"

namespace tavolin {

namespace {

QString folderOf(const QString& path) {
  return IncludeTrailingSlash(QFileInfo(path).absolutePath());
}

// The name a site file is known by: its folder resolved, so that two ways
// of naming one folder name one file; the file's own name as written.
QString siteFileKey(const QString& path) {
  if (path.isEmpty()) return QString();
  const QFileInfo info(path);
  QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) folder = QDir::cleanPath(info.absolutePath());
  return IncludeTrailingSlash(folder) + info.fileName();
}

// The question before a site file that changed since it was read or written
// is written over.
QString overwriteQuestion(const QString& path, const DiskStamp& now) {
  const QString name = QDir::toNativeSeparators(path);
  if (now.kind == DiskStamp::Absent)
    return QStringLiteral(
               "The site file %1 has been removed or renamed since this window opened or last saved it.\r\n\r\n"
               "Save the site there again? ")
        .arg(name);
  return QStringLiteral(
             "The site file %1 has been changed by another program or window since this window opened or last "
             "saved it.\r\n\r\n"
             "Replace it with the site as it is here? The other version will be lost.\r\n"
             "No leaves the file as it is and keeps your changes open here, unsaved: Save As can save them "
             "under another name. ")
      .arg(name);
}

// A value that may hold a resource reference: one holding "ZAZ://", or '&'
// (references the parser resolves only later).
bool mayHoldReference(QByteArrayView v) {
  const char* p = v.data();
  const char* end = p + v.size();
  if (v.size() < 6) return std::memchr(p, '&', size_t(v.size())) != nullptr;
  if (std::memchr(p, '&', size_t(v.size()))) return true;
  for (const char* z = p; (z = static_cast<const char*>(std::memchr(z, 'Z', size_t(end - z)))); ++z)
    if (end - z >= 6 && std::memcmp(z, "ZAZ://", 6) == 0) return true;
  return false;
}

// A file name value that is plainly one path component and safe to publish;
// any other goes through the full checks.
bool plainlyFine(QByteArrayView v) {
  if (v == ".." || v == ".") return false;
  for (char c : v)
    if (c == '/' || c == '\\' || c == '&' || (c >= 0 && c < 0x20) || c == 0x7f) return false;
  return true;
}

// Every element the site reads as an object, whatever its tag: the
// children of each page's body and of the shared-object list, as the page
// and site loaders take them; then any other "Component" element.
QList<XmlElement> objectElements(const XmlElement& root) {
  QList<XmlElement> out;
  for (const XmlElement& page : root.childElements(QStringLiteral("page")))
    out += page.firstChildElement(QStringLiteral("body")).childElements();
  out += root.firstChildElement(QStringLiteral("components")).childElements();
  QSet<const _xmlNode*> listed;
  for (const XmlElement& e : out) listed.insert(e.rawNode());
  for (const XmlElement& e : root.elementsByTagName(QStringLiteral("Component")))
    if (!listed.contains(e.rawNode())) out << e;
  return out;
}

// Whether e is one of those, without walking the others.
bool isObjectElement(const XmlElement& root, const XmlElement& e) {
  const XmlElement parent = e.parentElement();
  if (parent.isNull()) return false;
  const XmlElement grand = parent.parentElement();
  if (grand == root) return parent == root.firstChildElement(QStringLiteral("components"));
  return grand.parentElement() == root && grand.tagName() == QLatin1String("page") &&
         parent == grand.firstChildElement(QStringLiteral("body"));
}

}  // namespace

// Gathered while the file is parsed, so that opening reads no object's
// attributes again: the objects that may be placeholders, the elements that
// may hold resource references, and those whose file names need a check.
struct TXMLWebSite::Reading final : XmlReadObserver {
  QSet<const _xmlNode*> withGlobal;
  std::vector<_xmlNode*> withReference;
  std::vector<_xmlNode*> withOddName;
  std::vector<_xmlNode*> withWorkingName;  // may name a file in a working folder
  const QByteArray workingMark = WorkingFolderMark();

  void element(_xmlNode* e, const Attr* attrs, int count) override {
    bool reference = false, oddName = false, working = false;
    for (int i = 0; i < count; ++i) {
      const QByteArrayView name = attrs[i].name, value = attrs[i].value;
      const auto is = [&name](QByteArrayView other) {
        return name.size() == other.size() && std::memcmp(name.data(), other.data(), size_t(other.size())) == 0;
      };
      switch (name.size()) {
        case 6:
          if (is("global")) withGlobal.insert(e);
          break;
        case 8:
        case 10:
        case 14:
          if ((is("filename") || is("dlfilename") || is("exportfilename")) && !value.isEmpty() &&
              !plainlyFine(value))
            oddName = true;
          break;
        default:
          break;
      }
      if (!reference) reference = mayHoldReference(value);
      // A path or a file address that may name one: the folder's name as
      // written, or hidden behind references or percent signs.
      if (!working && !value.isEmpty()) {
        const char first = value[0];
        working = value.indexOf('&') >= 0 ||
                  ((first == '/' || first == '\\' || first == 'f' || first == 'F') &&
                   (value.indexOf(workingMark) >= 0 || value.indexOf('%') >= 0));
      }
    }
    if (reference) withReference.push_back(e);
    if (working) withWorkingName.push_back(e);
    if (oddName) withOddName.push_back(e);
  }
};

bool TXMLWebSite::ReadWithoutGlobal(const XmlElement& e) const {
  return reading_ && !reading_->withGlobal.contains(e.rawNode());
}

TXMLWebSite::TXMLWebSite() : css_(std::make_unique<TXMLWebCssStyle>()) {}

TXMLWebSite::~TXMLWebSite() {
  SetOpeningNotes(this, {});
  // Pages first: their placeholders point at the masters.
  pages_.clear();
  globals_.clear();
}

QString TXMLWebSite::GetAttr(const QString& name) const { return root_.attribute(name); }
void TXMLWebSite::SetAttr(const QString& name, const QString& value) {
  root_.setAttribute(name, value);
}

bool TXMLWebSite::IsChanged() const {
  if (modified_) return true;
  for (const auto& p : pages_)
    if (!p->GetUndoList()->IsAtSaved()) return true;
  return false;
}

// ---- document ------------------------------------------------------------------

void TXMLWebSite::attachDocument(const XmlDocument& doc) {
  pages_.clear();
  pageIndexStale_ = true;
  usedNamesKnown_ = false;
  usedNames_.clear();
  globals_.clear();
  globalIndexStale_ = true;
  doc_ = doc;
  root_ = doc_.documentElement();
}

void TXMLWebSite::NewSite() {
  SetOpeningNotes(this, {});
  XmlDocument doc;
  doc.loadXml(QByteArrayLiteral("<site></site>"));
  attachDocument(doc);
  name_ = QStringLiteral("New Site");
  fileName_.clear();
  disk_ = std::make_shared<DiskRecord>();
  borrowedDisk_ = false;
  root_.appendChild(doc_.createElement(QStringLiteral("css")));
  LoadCss();
  componentsNode_ = root_.appendChild(doc_.createElement(QStringLiteral("components")));
  auto page = NewPage();
  page->SetName(NewPageName());
  AddPage(std::move(page));
}

namespace {
SiteFileCompanion& siteFileCompanion() {
  static SiteFileCompanion companion;
  return companion;
}
}  // namespace

void SetSiteFileCompanion(const SiteFileCompanion& companion) { siteFileCompanion() = companion; }

int TXMLWebSite::LoadFromFile(const QString& path) {
  XmlDocument doc;
  XmlParseError error;
  Reading reading;
  DiskStamp stamp;
  if (!doc.loadFile(path, &error, &reading, &stamp)) {
    const QString code =
        QString::number(uint(error.code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    ShowInfoMessage(QStringLiteral("Error Code : 0X") + code + QStringLiteral("\n") +
                    error.toString());
    return slFailed;
  }
  const XmlElement root = doc.documentElement();
  if (root.isNull()) return slFailed;
  if (root.tagName() == QLatin1String("site")) {
    attachDocument(doc);
    disk_ = std::make_shared<DiskRecord>(DiskRecord{siteFileKey(path), stamp});
    borrowedDisk_ = false;
    struct Forget {
      const Reading*& reading;
      ~Forget() { reading = nullptr; }
    } forget{reading_};
    if (reading.sawEveryAttribute) reading_ = &reading;
    root_.removeAttribute(QStringLiteral("FullPath"));
    root_.removeAttribute(QStringLiteral("templatepreview"));
    // Pictures drawn by the process that saved the site are drawn again here.
    if (reading_) {
      for (_xmlNode* node : reading.withWorkingName) ForgetWorkingFolderDrawings(doc_.elementFor(node));
    } else {
      for (const XmlElement& e : root_.elementsByTagName(QStringLiteral("Component"))) ForgetWorkingFolderDrawings(e);
    }
    fileName_ = path;
    LoadGlobalComponents();
    LoadCss();
    // The pages that may hold resource references; a shared object that
    // holds one may be shown on any page.
    QSet<const _xmlNode*> referring;
    bool everyPage = !reading_;
    if (reading_) {
      for (_xmlNode* node : reading.withReference) {
        XmlElement top = doc_.elementFor(node);
        if (top.isNull() || top == root_) continue;
        for (XmlElement up = top.parentElement(); !up.isNull() && up != root_; up = up.parentElement()) top = up;
        if (top.tagName() == QLatin1String("page"))
          referring.insert(top.rawNode());
        else
          everyPage = true;
      }
    }
    // Each page's references are read while its objects are fresh in memory.
    const QString folder = folderOf(path);
    LoadPages([&](TXMLWebPage* p) {
      if (everyPage || referring.contains(p->GetNode().rawNode())) p->ExpandResourcePaths(folder);
      p->HashStoredPassword();
    });
    sanitizeNames();
    if (siteFileCompanion().fold) siteFileCompanion().fold(this, path);
    return slSite;
  }
  if (root.tagName() == QLatin1String("document") &&
      QFileInfo(path).suffix().compare(QLatin1String("tvl"), Qt::CaseInsensitive) == 0)
    return slOldPage;
  return slFailed;
}

// Names read from a file become file names when the site is exported: each
// must be one plain path component, and page names must stay unique.
void TXMLWebSite::sanitizeNames() {
  QSet<QString> seen;
  // Each page made plain is told once, with the name it is written under,
  // after every rename is done.
  struct Renamed {
    TXMLWebPage* page;
    QString name, ext;  // as the file gave them
    bool badName = false, badExt = false, twice = false;
  };
  std::vector<Renamed> renamed;
  QStringList notes;
  for (const auto& p : pages_) {
    Renamed r{p.get(), p->GetName(), p->GetPageAttr(QStringLiteral("ext"))};
    if (!r.ext.isEmpty()) {
      p->SetExt(r.ext);
      if (p->GetExt() != r.ext || !IsPublishedFileName(QStringLiteral("page") + r.ext)) {
        r.badExt = true;
        // Kept, it would still make no plain name.
        if (p->GetExt() == r.ext) p->SetPageAttr(QStringLiteral("ext"), QString());
      }
    }
    const QString lower = r.name.toLower();
    // Judged as a published file's name, as the page tree's rename judges it.
    const bool plain = IsPublishedFileName(r.name) && IsPublishedFileName(p->GetFileName());
    if (!plain || seen.contains(lower)) {
      r.badName = !plain;
      r.twice = plain;
      p->SetPageAttr(QStringLiteral("name"), QString());  // so that its own name never blocks
    } else {
      seen.insert(lower);
    }
    if (r.badExt || r.badName || r.twice) renamed.push_back(r);
  }
  for (Renamed& r : renamed)
    if (r.badName || r.twice) r.page->SetName(NewPageName());
  for (const Renamed& r : renamed) {
    const QString written = ShownFileName(r.page->GetFileName());
    if (r.badName && r.badExt)
      notes << QStringLiteral("The site file names a page %1 with the extension %2, which make no plain file "
                              "name: it is published as %3.")
                   .arg(ShownFileName(r.name), ShownFileName(r.ext), written);
    else if (r.badName)
      notes << QStringLiteral("The site file names a page %1, which is no plain file name: it is published as %2.")
                   .arg(ShownFileName(r.name), written);
    else if (r.badExt)
      notes << QStringLiteral("The site file gives the page %1 the extension %2, which makes no plain file "
                              "name: it is published as %3.")
                   .arg(ShownFileName(r.name), ShownFileName(r.ext), written);
    else
      notes << QStringLiteral("The site file names another page %1: it is published as %2.")
                   .arg(ShownFileName(r.name), written);
  }
  SetOpeningNotes(this, notes);
  // The names to replace, looked for among the objects whose names the
  // reading of the file found worth a check (all objects without it). An
  // object is known by its place as well as its tag: the pages read every
  // child of a body. Only when there are such are the names in use gathered,
  // so that the new ones differ from them.
  const QString component = QStringLiteral("Component");
  QList<XmlElement> objects;
  if (reading_) {
    for (_xmlNode* node : reading_->withOddName) {
      const XmlElement e = doc_.elementFor(node);
      if (e.isNull()) continue;
      if (isObjectElement(root_, e)) {
        objects << e;
        continue;
      }
      if (e.tagName() != component) continue;
      // Only objects still in the site's tree.
      XmlElement up = e.parentElement();
      while (!up.isNull() && up != root_) up = up.parentElement();
      if (up == root_) objects << e;
    }
  } else {
    objects = objectElements(root_);
  }
  std::vector<XmlElement> unfit;
  static const char* const kNames[] = {"filename", "exportfilename", "dlfilename"};
  QString values[3];
  for (XmlElement e : objects) {
    e.readAttributes(kNames, values, 3);
    if (!values[0].isEmpty() && !IsPlainName(values[0])) unfit.push_back(e);
    for (int i = 1; i < 3; ++i)
      if (!values[i].isEmpty() && !IsSafePublishedName(values[i]))
        e.setAttribute(QLatin1String(kNames[i]), QString());
  }
  if (unfit.empty()) return;
  QSet<QString> used;
  for (const XmlElement& e : objectElements(root_)) {
    const QString name = e.attribute(QStringLiteral("filename"));
    if (!name.isEmpty() && IsPlainName(name)) used.insert(name.toLower());
  }
  for (XmlElement& e : unfit)
    e.setAttribute(QStringLiteral("filename"), NewFileName(e.attributeInt(QStringLiteral("type")), used));
}

bool TXMLWebSite::SaveToFile(const QString& path) {
  DiskStamp expected;
  bool guarded = false;
  if (!confirmOverwrite(path, &expected, &guarded)) return false;
  return writeSiteFile(path, expected, guarded);
}

bool TXMLWebSite::confirmOverwrite(const QString& path, DiskStamp* expected, bool* guarded) {
  *guarded = false;
  const DiskRecord& known = *disk_;
  if (known.key.isEmpty() || known.stamp.kind == DiskStamp::Unknown || siteFileKey(path) != known.key) return true;
  const DiskStamp now = StampOfPath(path, &known.stamp);
  *guarded = true;
  if (SameFileState(known.stamp, now)) {
    *expected = known.stamp;
    return true;
  }
  if (ShowMessageBox(nullptr, overwriteQuestion(path, now), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return false;
  // What the user agreed to replace, and nothing that comes after it.
  *expected = now;
  return true;
}

bool TXMLWebSite::writeSiteFile(const QString& path, DiskStamp expected, bool guarded) {
  // What was kept beside the file this site read goes into it.
  if (siteFileCompanion().fold && !disk_->key.isEmpty() && siteFileKey(path) == disk_->key)
    siteFileCompanion().fold(this, path);
  SetAttr(QStringLiteral("version"), QStringLiteral("3.0"));
  UpdatePublishFlags();
  const QByteArray xml = doc_.toXml();
  // A file the parser would refuse is not written over one it reads.
  if (xml.size() > XmlDocument::kMaxBytes) {
    ShowInfoMessage(QStringLiteral("Save Failed! ") +
                    QStringLiteral("The document is too large to save (%1 bytes; at most %2)")
                        .arg(xml.size())
                        .arg(XmlDocument::kMaxBytes));
    return false;
  }
  // Another window may save while this one writes, or while its user reads
  // the question: the file is looked at again just before it is replaced.
  for (int round = 0;; ++round) {
    bool changedMeanwhile = false;
    AtomicWriteChecks checks;
    DiskStamp written;
    checks.written = &written;
    if (guarded) {
      checks.beforeReplace = [&](QString* why) {
        if (SameFileState(expected, StampOfPath(path, &expected))) return true;
        changedMeanwhile = true;
        if (why) *why = QStringLiteral("The file was changed by another program while it was being saved.");
        return false;
      };
    }
    QString error;
    if (WriteFileAtomic(path, xml, &error, WriteMode::Synced, checks)) {
      const QString key = siteFileKey(path);
      if (key == disk_->key)
        disk_->stamp = written;
      else if (!borrowedDisk_)
        *disk_ = DiskRecord{key, written};
      if (siteFileCompanion().written) siteFileCompanion().written(path);
      return true;
    }
    if (!changedMeanwhile || round >= 2) {
      ShowInfoMessage(QStringLiteral("Save Failed! ") + error);
      return false;
    }
    if (!confirmOverwrite(path, &expected, &guarded)) return false;
  }
}

void TXMLWebSite::MarkSaved(const QString& path) {
  fileName_ = path;
  name_ = QFileInfo(path).completeBaseName();
  modified_ = false;
  publicationsUnsaved_ = false;
  for (const auto& p : pages_) p->GetUndoList()->MarkSaved();
  if (SaveRelative) {
    const QString folder = folderOf(path);
    for (const auto& p : pages_) p->ExpandResourcePaths(folder);
  }
}

void TXMLWebSite::Assign(const TXMLWebSite* source) {
  if (!source || source == this || source->root_.isNull()) return;
  XmlDocument doc;
  doc.setDocumentElement(doc.importElement(source->root_, true));
  attachDocument(doc);
  disk_ = source->disk_;
  borrowedDisk_ = true;
  LoadGlobalComponents();
  LoadPages();
  LoadCss();
}

void TXMLWebSite::LoadCss() {
  XmlElement css = root_.firstChildElement(QStringLiteral("css"));
  // A site without link styles still needs the element new styles go to.
  if (css.isNull() && !root_.isNull()) {
    css = doc_.createElement(QStringLiteral("css"));
    XmlElement first = root_.firstChildElement();
    root_.insertBefore(css, first);
  }
  css_->SetNode(css);
  css_->LoadItems();
}

void TXMLWebSite::LoadGlobalComponents() {
  globals_.clear();
  globalIndexStale_ = true;
  componentsNode_ = root_.firstChildElement(QStringLiteral("components"));
  if (componentsNode_.isNull())
    componentsNode_ = root_.appendChild(doc_.createElement(QStringLiteral("components")));
  for (const XmlElement& e : componentsNode_.childElements()) {
    auto master = std::make_unique<TXMLWebComponent>(nullptr);
    master->SetNode(e);
    master->SetSharedOn(this);
    globals_.push_back(std::move(master));
  }
}

TXMLWebSite::SettledIncludes TXMLWebSite::SettleIncludes() {
  const int before = includesSettled_;
  if (before == 0) {  // a walk inside another keeps its number
    includesEpoch_ = includesEpoch_ == INT_MAX ? 1 : includesEpoch_ + 1;
    includesSettled_ = includesEpoch_;
  }
  return SettledIncludes(*this, before);
}

void TXMLWebSite::LoadPages(const std::function<void(TXMLWebPage*)>& afterEach) {
  pages_.clear();
  pageIndexStale_ = true;
  includesEpoch_ = includesEpoch_ == INT_MAX ? 1 : includesEpoch_ + 1;
  includesSettled_ = includesEpoch_;
  struct Unsettle {
    int& flag;
    ~Unsettle() { flag = 0; }
  } unsettle{includesSettled_};
  for (const XmlElement& e : root_.childElements(QStringLiteral("page"))) {
    auto page = std::make_unique<TXMLWebPage>(this);
    page->SetNode(e);
    page->EnsureComponents();
    if (afterEach) afterEach(page.get());
    pages_.push_back(std::move(page));
    pageIndexStale_ = true;
  }
  // Renumber when any index is missing. Indexes that are all there but not a
  // permutation (gaps or repeats in a hand-edited file) are closed up in
  // their order, so that every page can be reached and the order is kept.
  const int n = GetPageCount();
  std::vector<bool> seen(size_t(n), false);
  bool missing = false, broken = false;
  for (const auto& p : pages_) {
    const int i = p->GetPageIndex();
    if (i < 0) {
      missing = true;
      break;
    }
    if (i >= n || seen[size_t(i)])
      broken = true;
    else
      seen[size_t(i)] = true;
  }
  if (missing) {
    RenumberPages();
  } else if (broken) {
    std::vector<TXMLWebPage*> order;
    for (const auto& p : pages_) order.push_back(p.get());
    std::stable_sort(order.begin(), order.end(), [](const TXMLWebPage* a, const TXMLWebPage* b) {
      return a->GetPageIndex() < b->GetPageIndex();
    });
    for (size_t k = 0; k < order.size(); ++k) order[k]->SetPageIndex(int(k));
  }
}

// ---- pages ---------------------------------------------------------------------------

void TXMLWebSite::refreshPageLookups() const {
  if (!pageIndexStale_) return;
  pagesById_.clear();
  pagesByIndex_.clear();
  pagesByName_.clear();
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    TXMLWebPage* p = it->get();
    pagesById_.insert(p->GetId().toCaseFolded(), p);
    pagesByIndex_.insert(p->GetPageIndex(), p);
    pagesByName_.insert(p->GetName().toCaseFolded(), p);
  }
  pageIndexStale_ = false;
}

TXMLWebPage* TXMLWebSite::GetPage(int pageIndex) const {
  const int n = GetPageCount();
  if (pageIndex < 0 || pageIndex >= n) return nullptr;
  refreshPageLookups();
  TXMLWebPage* p = pagesByIndex_.value(pageIndex, nullptr);
  if (p && p->GetPageIndex() == pageIndex) return p;
  if (!p) return nullptr;
  pageIndexStale_ = true;  // changed behind the pages' backs: look again
  refreshPageLookups();
  return pagesByIndex_.value(pageIndex, nullptr);
}

TXMLWebPage* TXMLWebSite::GetPageAt(int listIndex) const {
  if (listIndex < 0 || listIndex >= GetPageCount()) return nullptr;
  return pages_[size_t(listIndex)].get();
}

QList<TXMLWebPage*> TXMLWebSite::GetPagesInOrder() const {
  QList<TXMLWebPage*> pages;
  for (int i = 0; i < GetPageCount(); ++i)
    if (TXMLWebPage* p = GetPage(i)) pages << p;
  if (pages.size() != GetPageCount()) {
    pages.clear();
    for (int i = 0; i < GetPageCount(); ++i) pages << GetPageAt(i);
  }
  return pages;
}

int TXMLWebSite::IndexOfPage(const TXMLWebPage* page) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].get() == page) return int(i);
  return -1;
}

std::unique_ptr<TXMLWebPage> TXMLWebSite::NewPage() {
  auto page = std::make_unique<TXMLWebPage>(this);
  page->CreateNodes();
  page->SetId(NewPageId());
  page->SetPageIndex(GetPageCount());
  return page;
}

int TXMLWebSite::AddPage(std::unique_ptr<TXMLWebPage> page) {
  if (!page) return -1;
  root_.appendChild(page->GetNode());
  pages_.push_back(std::move(page));
  pageIndexStale_ = true;
  return GetPageCount() - 1;
}

int TXMLWebSite::RemovePage(TXMLWebPage* page) {
  const int index = IndexOfPage(page);
  if (index < 0) return -1;
  const QString id = page->GetId();
  NoteRemovedPage(this, page);
  page->GetNode().remove();
  pages_.erase(pages_.begin() + index);
  pageIndexStale_ = true;
  // A later page could be given the same id and would show the object.
  std::vector<TXMLWebComponent*> unused;
  for (const auto& master : globals_) {
    if (id.isEmpty() || !master->IsIncludedOn(id)) continue;
    QStringList include = master->GetIncludeList();
    include.removeIf([&](const QString& p) { return p.compare(id, Qt::CaseInsensitive) == 0; });
    master->SetIncludeList(include);
    if (include.isEmpty()) unused.push_back(master.get());
  }
  for (TXMLWebComponent* master : unused) RemoveGlobalComponent(master);
  return index;
}

std::unique_ptr<TXMLWebPage> TXMLWebSite::DuplicatePage(TXMLWebPage* page) {
  if (!page) return nullptr;
  auto copy = std::make_unique<TXMLWebPage>(this);
  copy->SetNode(page->GetNode().cloneElement(true));
  copy->SetId(NewPageId());
  copy->SetName(NewPageName());
  copy->SetPageIndex(GetPageCount());
  copy->SetHtmlPublished(0);
  copy->SetFilesPublished(0);
  // The copy was never published: no old file of its own is on the server.
  ForgetPublishedFileName(copy.get());
  copy->AfterDuplicate();
  return copy;
}

namespace {
const QString kRemovedPagesAttr = QStringLiteral("removedpages");
}

// Each entry is the id, "/" and the file name: a file name holds no "/".
QList<RemovedPage> RemovedPages(const TXMLWebSite* site) {
  QList<RemovedPage> removed;
  if (!site) return removed;
  const QString stored = site->GetAttr(kRemovedPagesAttr);
  if (stored.isEmpty()) return removed;
  for (const QString& entry : SplitCommaText(stored)) {
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    RemovedPage r;
    r.id = slash < 0 ? entry : entry.left(slash);
    r.fileName = slash < 0 ? QString() : entry.mid(slash + 1);
    if (!r.id.isEmpty() || !r.fileName.isEmpty()) removed << r;
  }
  return removed;
}

void NoteRemovedPage(TXMLWebSite* site, const TXMLWebPage* page) {
  if (!site || !page) return;
  // The file on the server: the name of its last publication, or, from a
  // site file that did not keep that name, the one it has when it was
  // published at all.
  QString file = PublishedFileName(page);
  if (file.isEmpty() && (page->GetHtmlPublished() != 0 || page->GetFilesPublished() != 0))
    file = page->GetFileName();
  if (!IsPlainName(file) || file.startsWith(QLatin1Char('.'))) file.clear();
  if (page->GetId().isEmpty() && file.isEmpty()) return;
  QStringList entries;
  for (const RemovedPage& r : RemovedPages(site)) entries << r.id + QLatin1Char('/') + r.fileName;
  entries << page->GetId() + QLatin1Char('/') + file;
  site->SetAttr(kRemovedPagesAttr, JoinCommaText(entries));
}

void ForgetRemovedPages(TXMLWebSite* site) {
  if (site) site->GetRoot().removeAttribute(kRemovedPagesAttr);
}

QString TXMLWebSite::NewPageId() const {
  QString id;
  do {
    id = TickCountName(QStringLiteral("p"), QString());
  } while (FindPageById(id));
  return id;
}

TXMLWebPage* TXMLWebSite::FindPageById(const QString& id) const {
  refreshPageLookups();
  TXMLWebPage* p = pagesById_.value(id.toCaseFolded(), nullptr);
  if (!p || p->GetId().compare(id, Qt::CaseInsensitive) == 0) return p;
  pageIndexStale_ = true;
  refreshPageLookups();
  return pagesById_.value(id.toCaseFolded(), nullptr);
}

TXMLWebPage* TXMLWebSite::FindPageByName(const QString& name) const {
  refreshPageLookups();
  TXMLWebPage* p = pagesByName_.value(name.toCaseFolded(), nullptr);
  if (!p || p->GetName().compare(name, Qt::CaseInsensitive) == 0) return p;
  pageIndexStale_ = true;
  refreshPageLookups();
  return pagesByName_.value(name.toCaseFolded(), nullptr);
}

QString TXMLWebSite::NewPageName() { return NewUniqueName(QStringLiteral("page")); }

QString TXMLWebSite::NewUniqueName(const QString& prefix) {
  nameCounter_ = 0;
  if (pages_.empty()) return QStringLiteral("index");
  QString name;
  do {
    ++nameCounter_;
    name = prefix + QString::number(nameCounter_ + 1);
  } while (FindPageByName(name));
  return name;
}

QString TXMLWebSite::GetPageFileName(const QString& pageId) const {
  const TXMLWebPage* page = FindPageById(pageId);
  return page ? page->GetFileName() : QStringLiteral("#");
}

int TXMLWebSite::GetPageIndexOf(const TXMLWebPage* page) const {
  return page ? page->GetPageIndex() : -1;
}

void TXMLWebSite::RenumberPages() {
  for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetPageIndex(int(i));
}

void TXMLWebSite::MovePageToEnd(TXMLWebPage* page) {
  if (!page) return;
  const int z = page->GetPageIndex();
  for (const auto& p : pages_) {
    if (p.get() == page) continue;
    const int i = p->GetPageIndex();
    if (i > z) p->SetPageIndex(i - 1);
  }
  page->SetPageIndex(GetPageCount() - 1);
}

void TXMLWebSite::MovePageUp(TXMLWebPage* page) {
  if (!page) return;
  const int i = page->GetPageIndex();
  TXMLWebPage* other = GetPage(i - 1);
  if (!other) return;
  other->SetPageIndex(i);
  page->SetPageIndex(i - 1);
}

void TXMLWebSite::MovePageDown(TXMLWebPage* page) {
  if (!page) return;
  const int i = page->GetPageIndex();
  TXMLWebPage* other = GetPage(i + 1);
  if (!other) return;
  other->SetPageIndex(i);
  page->SetPageIndex(i + 1);
}

void TXMLWebSite::MovePage(int from, int to) {
  for (const auto& p : pages_) {
    const int i = p->GetPageIndex();
    if (i == from)
      p->SetPageIndex(to);
    else if (to < from && i >= to && i < from)
      p->SetPageIndex(i + 1);
    else if (to > from && i > from && i <= to)
      p->SetPageIndex(i - 1);
  }
}

void TXMLWebSite::SortPagesByName() {
  std::stable_sort(pages_.begin(), pages_.end(), [](const auto& a, const auto& b) {
    return QString::compare(a->GetName(), b->GetName(), Qt::CaseSensitive) < 0;
  });
  pageIndexStale_ = true;
  RenumberPages();
}

// ---- shared objects ------------------------------------------------------------------

void TXMLWebSite::indexGlobals() const {
  globalsById_.clear();
  globalsById_.reserve(qsizetype(globals_.size()));
  globalDuplicateIds_ = false;
  // Backwards, so that the first of masters sharing an id wins.
  for (auto it = globals_.rbegin(); it != globals_.rend(); ++it) {
    const QString key = (*it)->GetId().toCaseFolded();
    if (!globalDuplicateIds_ && globalsById_.contains(key)) globalDuplicateIds_ = true;
    globalsById_.insert(key, it->get());
  }
  globalIndexStale_ = false;
}

TXMLWebComponent* TXMLWebSite::FindGlobalComponent(const QString& id) const {
  if (globalIndexStale_) indexGlobals();
  TXMLWebComponent* m = globalsById_.value(id.toCaseFolded(), nullptr);
  // An element whose id was written behind the wrapper's back: look again
  // over the list.
  if (m && m->GetId().compare(id, Qt::CaseInsensitive) != 0) {
    indexGlobals();
    m = globalsById_.value(id.toCaseFolded(), nullptr);
  }
  return m;
}

QString TXMLWebSite::NewGlobalId(int kind) {
  const int k = (kind >= 0 && kind < ComponentKindCount) ? kind : 0;
  QString id;
  do {
    ++globalCounters_[k];
    id = QStringLiteral("g_") + ComponentKindName(k) + QString::number(globalCounters_[k]);
  } while (FindGlobalComponent(id));
  return id;
}

TXMLWebComponent* TXMLWebSite::GetGlobalComponent(int index) const {
  if (index < 0 || index >= GetGlobalCount()) ModelAssert("Invalid Component Node", "dwWebSite");
  return globals_[size_t(index)].get();
}

int TXMLWebSite::AddGlobalComponent(std::unique_ptr<TXMLWebComponent> master) {
  if (!master) return -1;
  componentsNode_.appendChild(master->GetNode());
  master->SetOwnerPage(nullptr);
  NoteFileName(master->GetNode().attribute(QStringLiteral("filename")));
  if (!globalIndexStale_) {
    // The last in the list: it names its id only when no other master does.
    const QString key = master->GetId().toCaseFolded();
    if (globalsById_.contains(key))
      globalDuplicateIds_ = true;
    else
      globalsById_.insert(key, master.get());
  }
  master->SetSharedOn(this);
  globals_.push_back(std::move(master));
  return GetGlobalCount() - 1;
}

void TXMLWebSite::DropMissingPageIds(TXMLWebComponent* master) const {
  if (!master) return;
  const QStringList include = master->GetIncludeList();
  QStringList kept;
  for (const QString& id : include)
    if (FindPageById(id)) kept << id;
  if (kept.size() != include.size()) master->SetIncludeList(kept);
}

void TXMLWebSite::RemoveGlobalComponent(TXMLWebComponent* master) {
  for (size_t i = 0; i < globals_.size(); ++i) {
    if (globals_[i].get() != master) continue;
    if (!globalIndexStale_) {
      // Another master of the same id may have to take its place: that
      // needs the whole list.
      const auto it = globalsById_.constFind(master->GetId().toCaseFolded());
      if (!globalDuplicateIds_ && it != globalsById_.cend() && it.value() == master)
        globalsById_.erase(it);
      else
        globalIndexStale_ = true;
    }
    master->SetSharedOn(nullptr);
    if (master->HasNode()) master->GetNode().remove();
    // Placeholders must not keep pointing at the freed wrapper.
    for (const auto& p : pages_)
      for (int c = 0; c < p->GetComponentCount(); ++c)
        if (p->GetComponent(c)->GetMaster() == master) p->GetComponent(c)->SetMaster(nullptr);
    globals_.erase(globals_.begin() + long(i));
    return;
  }
}

int TXMLWebSite::IndexOfGlobalComponent(const TXMLWebComponent* master) const {
  for (size_t i = 0; i < globals_.size(); ++i)
    if (globals_[i].get() == master) return int(i);
  return -1;
}

void TXMLWebSite::MoveGlobalComponent(TXMLWebComponent* master, int index) {
  const int from = IndexOfGlobalComponent(master);
  if (from < 0 || index < 0 || index >= GetGlobalCount() || index == from) return;
  auto held = std::move(globals_[size_t(from)]);
  globals_.erase(globals_.begin() + from);
  globals_.insert(globals_.begin() + index, std::move(held));
  // Which of masters sharing an id comes first may have changed.
  if (globalDuplicateIds_) globalIndexStale_ = true;
  // The elements follow the list: the master goes before the one now after it.
  if (!master->HasNode() || componentsNode_.isNull()) return;
  XmlElement node = master->GetNode();
  if (size_t(index) + 1 < globals_.size() && globals_[size_t(index) + 1]->HasNode())
    componentsNode_.insertBefore(node, globals_[size_t(index) + 1]->GetNode());
  else
    componentsNode_.appendChild(node);
}

// ---- generated file names ---------------------------------------------------------------

QSet<QString> TXMLWebSite::UsedFileNames() const {
  QSet<QString> used;
  if (root_.isNull()) return used;
  for (const XmlElement& e : objectElements(root_)) {
    const QString f = e.attribute(QStringLiteral("filename"));
    if (!f.isEmpty()) used.insert(f.toLower());
  }
  return used;
}

QString TXMLWebSite::NewFileName(int kind, QSet<QString>& used) {
  QString name;
  do {
    name = TickCountName(ComponentKindName(kind), QString());
  } while (used.contains(name.toLower()));
  used.insert(name.toLower());
  return name;
}

QString TXMLWebSite::NewFileName(int kind) const {
  if (!usedNamesKnown_) {
    usedNames_ = UsedFileNames();
    usedNamesKnown_ = true;
  }
  return NewFileName(kind, usedNames_);
}

void TXMLWebSite::NoteFileName(const QString& name) const {
  if (usedNamesKnown_ && !name.isEmpty()) usedNames_.insert(name.toLower());
}

// ---- link styles and site attributes ------------------------------------------------------

QString TXMLWebSite::GetCssText() const { return css_->GetStyleText(); }

void TXMLWebSite::MergeCss(const XmlElement& css) {
  if (css.isNull()) return;
  XmlElement target = css_->GetNode();
  if (target.isNull()) return;
  TXMLWebCssStyle incoming;
  incoming.SetNode(css);
  incoming.LoadItems();
  for (int i = 0; i < incoming.GetCount(); ++i) {
    const TXMLWebCssObject* style = incoming.GetItem(i);
    QString name = style->GetCssName();
    bool skip = false;
    while (const TXMLWebCssObject* existing = css_->FindByName(name)) {
      if (existing->SameAs(style)) {
        skip = true;
        break;
      }
      name = IncTrailingNumber(name);
    }
    if (skip) continue;
    XmlElement copy = doc_.importElement(style->GetNode(), true);
    copy.setAttribute(QStringLiteral("cssname"), name);
    target.appendChild(copy);
    css_->LoadItems();
  }
  css_->LoadItems();
}

void TXMLWebSite::SetTemplatePreview(const QString& base64) {
  SetAttr(QStringLiteral("templatepreview"), base64);
}

int TXMLWebSite::GetSitemap() const { return AttrToInt(GetAttr(QStringLiteral("sitemap"))); }
void TXMLWebSite::SetSitemap(int value) {
  SetAttr(QStringLiteral("sitemap"), QString::number(value));
}
QString TXMLWebSite::GetSiteUrl() const { return GetAttr(QStringLiteral("siteurl")); }
void TXMLWebSite::SetSiteUrl(const QString& url) { SetAttr(QStringLiteral("siteurl"), url); }

void TXMLWebSite::UpdatePublishFlags() {
  for (const auto& p : pages_) p->UpdatePublishFlags();
}

// ---- links ----------------------------------------------------------------------------------

static int parseLinkOn(const TXMLWebSite* site, const QString& link, QString& target,
                       QString& bookmark) {
  const QString lower = link.toLower();
  target.clear();
  bookmark.clear();
  auto afterHash = [&](const QString& text) {
    const int h = text.indexOf(QLatin1Char('#'));
    return h < 0 ? QString() : text.mid(h + 1);
  };
  for (int k = 0; k < LinkSchemeCount; ++k) {
    const QLatin1String scheme(LinkSchemes[k]);
    if (!lower.startsWith(scheme)) continue;
    const QString rest = link.mid(scheme.size());
    switch (k + 1) {
      case lkPage: {
        const int h = rest.indexOf(QLatin1Char('#'));
        const QString id = h < 0 ? rest : rest.left(h);
        bookmark = h < 0 ? QString() : rest.mid(h + 1);
        const TXMLWebPage* page = site ? site->FindPageById(id) : nullptr;
        if (page) target = page->GetName();
        return lkPage;
      }
      case lkHttp:
        target = link;
        bookmark = afterHash(link);
        return lkHttp;
      case lkMailto:
      case lkFtp:
        target = link;
        return k + 1;
      case lkDownload:
        target = rest;
        return lkDownload;
    }
  }
  target = link;
  bookmark = afterHash(link);
  return lkOther;
}

static QString makeLinkOn(const TXMLWebSite* site, const QString& target, const QString& bookmark,
                          int kind) {
  if (kind == lkPage) {
    const TXMLWebPage* page = site ? site->FindPageByName(target) : nullptr;
    if (!page) return target;
    QString link = QStringLiteral("page://") + page->GetId();
    if (!bookmark.isEmpty()) link += QLatin1Char('#') + bookmark;
    return link;
  }
  if (kind == lkDownload) return QStringLiteral("download://") + target;
  return target;
}

int TXMLWebSite::ParseLink(const QString& link, QString& target, QString& bookmark) const {
  return parseLinkOn(this, link, target, bookmark);
}

QString TXMLWebSite::MakeLink(const QString& target, const QString& bookmark, int kind) const {
  return makeLinkOn(this, target, bookmark, kind);
}

int ParseLink(const QString& link, QString& target, QString& bookmark) {
  return parseLinkOn(CurrentSite, link, target, bookmark);
}

QString MakeLink(const QString& target, const QString& bookmark, int kind) {
  return makeLinkOn(CurrentSite, target, bookmark, kind);
}

}  // namespace tavolin
