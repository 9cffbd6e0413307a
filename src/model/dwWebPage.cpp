#include "model/dwWebPage.h"

#include "model/PagePublication.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>

#include "model/ModelAssert.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"

namespace tavolin {

namespace {

ComponentHtmlWriter& htmlWriter() {
  static ComponentHtmlWriter writer;
  return writer;
}

// An extension holds only what a name may hold.
bool isValidExt(const QString& ext) { return ext.isEmpty() || IsPlainPathComponent(QLatin1Char('x') + ext); }

}  // namespace

void SetComponentHtmlWriter(ComponentHtmlWriter writer) { htmlWriter() = std::move(writer); }

TXMLWebPage::TXMLWebPage(TXMLWebSite* site)
    : site_(site), undo_(std::make_unique<WUndoRedoList>()) {}

TXMLWebPage::~TXMLWebPage() = default;

XmlElement TXMLWebPage::GetNode() const {
  if (node_.isNull()) ModelAssert("Component is NULL.", "dwWebPage");
  return node_;
}

void TXMLWebPage::SetNode(const XmlElement& node) {
  if (node.isNull()) ModelAssert("Empty Page Node", "dwWebPage");
  node_ = node;
  if (site_) site_->PagesChanged();
  body_ = node_.firstChildElement(QStringLiteral("body"));
  // A hand-made file may lack it: page properties and objects need a home,
  // and a shared object included on the page is placed there at load.
  if (body_.isNull()) {
    XmlDocument doc = node_.ownerDocument();
    if (!doc.isNull()) body_ = node_.appendChild(doc.createElement(QStringLiteral("body")));
  }
}

void TXMLWebPage::CreateNodes() {
  XmlDocument doc = site_->GetDocument();
  node_ = doc.createElement(QStringLiteral("page"));
  body_ = doc.createElement(QStringLiteral("body"));
  node_.appendChild(body_);
  components_.clear();
  componentIndexStale_ = true;
  loaded_ = true;  // a fresh page's (empty) list is complete
}

// ---- attributes -------------------------------------------------------------

QString TXMLWebPage::GetPageAttr(const QString& name) const { return node_.attribute(name); }
void TXMLWebPage::SetPageAttr(const QString& name, const QString& value) {
  node_.setAttribute(name, value);
  // The site finds pages by id, index and name.
  if (site_ && (name == QLatin1String("id") || name == QLatin1String("pageindex") ||
                name == QLatin1String("name")))
    site_->PagesChanged();
}
int TXMLWebPage::GetPageAttrInt(const QString& name) const { return node_.attributeInt(name); }
void TXMLWebPage::SetPageAttrInt(const QString& name, int value) {
  SetPageAttr(name, QString::number(value));
}
QString TXMLWebPage::GetBodyAttr(const QString& name) const { return body_.attribute(name); }
void TXMLWebPage::SetBodyAttr(const QString& name, const QString& value) {
  // A page password is kept only as the salted hash the page needs.
  if (name == QLatin1String("protectpassword") && !value.isEmpty() && !IsHashedPagePassword(value)) {
    body_.setAttribute(name, HashPagePassword(value));
    return;
  }
  body_.setAttribute(name, value);
}

void TXMLWebPage::HashStoredPassword() {
  const QString value = GetBodyAttr(QStringLiteral("protectpassword"));
  if (!value.isEmpty() && !IsHashedPagePassword(value)) SetBodyAttr(QStringLiteral("protectpassword"), value);
}
int TXMLWebPage::GetBodyAttrInt(const QString& name) const { return body_.attributeInt(name); }
void TXMLWebPage::SetBodyAttrInt(const QString& name, int value) {
  SetBodyAttr(name, QString::number(value));
}

QString TXMLWebPage::GetId() const { return GetPageAttr(QStringLiteral("id")); }
void TXMLWebPage::SetId(const QString& id) { SetPageAttr(QStringLiteral("id"), id); }
QString TXMLWebPage::GetName() const { return GetPageAttr(QStringLiteral("name")); }

int MaxPageNameBytes(const QString& ext) {
  return kMaxPlainNameBytes - int(ext.toUtf8().size());
}

bool PageNameFits(const QString& name, const QString& ext) {
  return name.toUtf8().size() <= MaxPageNameBytes(ext);
}

QString PageNameRefusal(const TXMLWebPage* page, const QString& name) {
  if (!page) return {};
  if (!IsValidFileName(name))
    return QStringLiteral("You can not use these character in page name :\r\n"
                          "    \\ / : * ? \" < > |");
  // The name is the page's file name: "." and ".." name folders, and a name
  // too long for the file system would only fail at the export.
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    return QStringLiteral("A page can not be named \".\" or \"..\".");
  // Every name the program writes is a plain one: a hidden file, or a line
  // break in a name, would be renamed when the site is opened again.
  if (name.startsWith(QLatin1Char('.')))
    return QStringLiteral("A page name can not begin with \".\" (a hidden file).");
  if (!IsPlainPathComponent(name))
    return QStringLiteral("A page name can not hold a line break or another control character.");
  const QString ext = page->GetExt();
  if (!PageNameFits(name, ext))
    return QStringLiteral("The page name is too long.\r\nA page name can have at most %1 characters.")
        .arg(MaxPageNameBytes(ext));
  if (PageNameTaken(page, name))
    return QStringLiteral("The new %1 name you selected is already in use.\r\nPlease try a different name.")
        .arg(QStringLiteral("page"));
  return {};
}

bool PageNameTaken(const TXMLWebPage* page, const QString& name) {
  // Every other page counts: a file may hold names that differ only in case.
  const TXMLWebSite* site = page ? page->GetSite() : nullptr;
  for (int i = 0; site && i < site->GetPageCount(); ++i) {
    const TXMLWebPage* other = site->GetPageAt(i);
    if (other && other != page && other->GetName().compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString PageExtRefusal(const TXMLWebPage* page, const QString& ext) {
  if (!isValidExt(ext))
    return QStringLiteral("An extension can not hold \"/\", \"\\\", a line break or another control character.");
  if (page && !PageNameFits(page->GetName(), ext))
    return QStringLiteral("The page name is too long for this extension.\r\nA page name and its extension can "
                          "have at most %1 characters.")
        .arg(MaxPageNameBytes(QString()));
  return {};
}

void TXMLWebPage::SetName(const QString& name) {
  // The name is the page's file name: it must stay inside the export folder
  // and be a name the file system takes.
  // Judged as every name the program writes: a hidden name would be renamed
  // when the site is opened again.
  const bool usable = IsPlainFileName(name) && PageNameFits(name, GetExt());
  const QString before = GetFileName();
  SetPageAttr(QStringLiteral("name"), usable ? name : site_->NewPageName());
  PageFileNameSet(this, before);
}

QString TXMLWebPage::GetExt() const {
  const QString ext = GetPageAttr(QStringLiteral("ext"));
  return ext.isEmpty() ? DefaultExt : ext;
}

void TXMLWebPage::SetExt(const QString& ext) {
  const QString before = GetFileName();
  SetPageAttr(QStringLiteral("ext"), isValidExt(ext) ? ext : QString());
  PageFileNameSet(this, before);
}

namespace {
const QString kPublishedFileAttr = QStringLiteral("pubfile");
}

QString PublishedFileName(const TXMLWebPage* page) { return page->GetPageAttr(kPublishedFileAttr); }

void SetPublishedFileName(TXMLWebPage* page, const QString& fileName) {
  page->SetPageAttr(kPublishedFileAttr, fileName);
}

void ForgetPublishedFileName(TXMLWebPage* page) { page->GetNode().removeAttribute(kPublishedFileAttr); }

bool FileNameChanged(const TXMLWebPage* page) {
  const QString published = PublishedFileName(page);
  return !published.isEmpty() && published != page->GetFileName();
}

void PageFileNameSet(TXMLWebPage* page, const QString& before) {
  // Site files written before pages remembered their published file name:
  // a page published there is on the server under the name it had until now.
  if (before == page->GetFileName() || page->GetNode().hasAttribute(kPublishedFileAttr)) return;
  if (!IsPlainName(before) || before.startsWith(QLatin1Char('.'))) return;  // a name a load replaced
  if (page->GetHtmlPublished() != 0 || page->GetFilesPublished() != 0) SetPublishedFileName(page, before);
}

namespace {
const QString kPublishedLinkStylesAttr = QStringLiteral("pubcss");
}

QString LinkStylesDigest(const QString& cssText) {
  return QString::fromLatin1(QCryptographicHash::hash(cssText.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void SetPublishedLinkStyles(TXMLWebPage* page, bool carried, const QString& cssText) {
  if (carried)
    page->SetPageAttr(kPublishedLinkStylesAttr, LinkStylesDigest(cssText));
  else
    page->GetNode().removeAttribute(kPublishedLinkStylesAttr);
}

bool HasPublishedLinkStyles(const TXMLWebPage* page) {
  return page->GetNode().hasAttribute(kPublishedLinkStylesAttr);
}

bool LinkStylesChanged(const TXMLWebPage* page) {
  const QString published = page->GetPageAttr(kPublishedLinkStylesAttr);
  const TXMLWebSite* site = page->GetSite();
  return !published.isEmpty() && site && published != LinkStylesDigest(site->GetCssText());
}

QString TXMLWebPage::GetFileName() const { return GetName() + GetExt(); }

int TXMLWebPage::GetPageIndex() const { return AttrToInt(GetPageAttr(QStringLiteral("pageindex")), -1); }
void TXMLWebPage::SetPageIndex(int index) { SetPageAttrInt(QStringLiteral("pageindex"), index); }

// ---- objects ------------------------------------------------------------------

TXMLWebComponent* TXMLWebPage::GetComponent(int index) const {
  if (index < 0 || index >= GetComponentCount()) ModelAssert("Invalid Component Node", "dwWebPage");
  return components_[size_t(index)].get();
}

int TXMLWebPage::IndexOfComponent(const TXMLWebComponent* component) const {
  // From the end: the object just added or the topmost one is usually asked for.
  for (size_t i = components_.size(); i-- > 0;)
    if (components_[i].get() == component) return int(i);
  return -1;
}

void TXMLWebPage::indexComponents() const {
  componentsById_.clear();
  freeIdFrom_.clear();
  componentsById_.reserve(qsizetype(components_.size()));
  duplicateIds_ = false;
  idsDropped_ = false;
  // Backwards, so that the first of objects sharing an id wins.
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
    const QString key = (*it)->GetId().toCaseFolded();
    if (!duplicateIds_ && componentsById_.contains(key)) duplicateIds_ = true;
    componentsById_.insert(key, it->get());
  }
  componentIndexStale_ = false;
}

bool TXMLWebPage::HasUniqueIds() const {
  if (componentIndexStale_) indexComponents();
  return !duplicateIds_;
}

TXMLWebComponent* TXMLWebPage::FindComponent(const QString& id) const {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (componentIndexStale_) indexComponents();
    TXMLWebComponent* c = componentsById_.value(id.toCaseFolded(), nullptr);
    if (!c) {
      // Ids dropped since the last full look may live on in an element whose
      // id was written behind the wrappers' backs.
      if (!idsDropped_) return nullptr;
      componentIndexStale_ = true;
      continue;
    }
    // An element changed behind the wrappers' backs (an undo that put an old
    // element back): look again over the list.
    if (c->GetId().compare(id, Qt::CaseInsensitive) == 0) return c;
    componentIndexStale_ = true;
  }
  return nullptr;
}

void TXMLWebPage::LoadComponents() {
  components_.clear();
  componentIndexStale_ = true;
  loaded_ = true;
  if (body_.isNull()) return;
  for (const XmlElement& e : body_.childElements()) {
    auto c = std::make_unique<TXMLWebComponent>(this);
    c->SetNode(e);
    c->SetListed(true);
    components_.push_back(std::move(c));
  }
}

void TXMLWebPage::EnsureComponents() {
  if (!loaded_) LoadComponents();
  ResolveGlobals();
}

std::unique_ptr<TXMLWebComponent> TXMLWebPage::NewComponent(int kind) {
  auto c = std::make_unique<TXMLWebComponent>(this);
  c->SetNode(site_->GetDocument().createElement(QStringLiteral("Component")));
  c->SetType(kind);
  c->SetId(NewComponentId(kind));
  c->SetZOrder(GetComponentCount());
  c->SetFileName(site_->NewFileName(kind));
  return c;
}

int TXMLWebPage::AddComponent(std::unique_ptr<TXMLWebComponent> component) {
  if (!component) return -1;
  if (body_.isNull()) ModelAssert("Component is NULL.", "dwWebPage");
  // Build the list first, so that a later load does not replace the wrappers.
  if (!loaded_) LoadComponents();
  body_.appendChild(component->GetNode());
  component->SetOwnerPage(this);
  site_->NoteFileName(component->GetAttr(QStringLiteral("filename")));
  if (!componentIndexStale_) {
    // The last in the list: it names its id only when no other object does.
    const QString key = component->GetId().toCaseFolded();
    if (componentsById_.contains(key))
      duplicateIds_ = true;
    else
      componentsById_.insert(key, component.get());
  }
  component->SetListed(true);
  components_.push_back(std::move(component));
  return GetComponentCount() - 1;
}

int TXMLWebPage::InsertComponent(std::unique_ptr<TXMLWebComponent> component) {
  if (!component) return -1;
  if (!loaded_) LoadComponents();
  const int count = GetComponentCount();
  int z = component->GetZOrder();
  // Clamped, so that the stacking order stays a permutation of 0 .. count.
  if (z < 0) z = 0;
  if (z >= count) {
    z = count;
  } else {
    for (const auto& c : components_) {
      const int cz = c->GetZOrder();
      if (cz >= z && cz < count) c->SetZOrder(cz + 1);
    }
  }
  component->SetZOrder(z);
  return AddComponent(std::move(component));
}

void TXMLWebPage::ListAtBodyPlace(TXMLWebComponent* component) {
  const int from = IndexOfComponent(component);
  if (from < 0 || !component->HasNode()) return;
  // The wrapper of the next object element in the body: found by id, or on
  // a page with doubled ids through a lookup by element made once.
  int to = GetComponentCount();
  QHash<const void*, int> byNode;
  for (XmlElement e = component->GetNode().nextSiblingElement(); !e.isNull(); e = e.nextSiblingElement()) {
    if (byNode.isEmpty()) {
      const TXMLWebComponent* c = FindComponent(e.attribute(QStringLiteral("id")));
      if (c && c->GetNode() == e) {
        to = IndexOfComponent(c);
        break;
      }
      if (HasUniqueIds()) continue;
      byNode.reserve(qsizetype(components_.size()));
      for (size_t i = 0; i < components_.size(); ++i) byNode.insert(components_[i]->GetNode().rawNode(), int(i));
    }
    if (const auto it = byNode.constFind(e.rawNode()); it != byNode.cend()) {
      to = it.value();
      break;
    }
  }
  if (to == from || to == from + 1) return;
  std::unique_ptr<TXMLWebComponent> moved = std::move(components_[size_t(from)]);
  components_.erase(components_.begin() + from);
  if (to > from) --to;
  components_.insert(components_.begin() + to, std::move(moved));
  // The first of objects sharing an id may now be another.
  if (!HasUniqueIds()) componentIndexStale_ = true;
}

void TXMLWebPage::unindexComponent(const TXMLWebComponent* component) {
  freeIdFrom_.clear();
  if (componentIndexStale_) return;
  // Another object of the same id may have to take its place: that needs the
  // whole list.
  if (duplicateIds_) {
    componentIndexStale_ = true;
    return;
  }
  const auto it = componentsById_.constFind(component->GetId().toCaseFolded());
  if (it != componentsById_.cend() && it.value() == component) {
    componentsById_.erase(it);
    idsDropped_ = true;
  } else
    componentIndexStale_ = true;
}

int TXMLWebPage::RemoveComponent(TXMLWebComponent* component) {
  const int index = IndexOfComponent(component);
  if (index < 0) return -1;
  unindexComponent(component);
  component->GetNode().remove();
  components_.erase(components_.begin() + index);
  return index;
}

std::unique_ptr<TXMLWebComponent> TXMLWebPage::TakeComponent(TXMLWebComponent* component) {
  const int index = IndexOfComponent(component);
  if (index < 0) return nullptr;
  unindexComponent(component);
  component->GetNode().remove();
  std::unique_ptr<TXMLWebComponent> taken = std::move(components_[size_t(index)]);
  components_.erase(components_.begin() + index);
  taken->SetOwnerPage(nullptr);
  taken->SetListed(false);
  return taken;
}

// The smallest number after the prefix that no object's id uses (ids compare
// without case). Ids only added since the last call leave every number below
// the last answer taken, so a paste of many objects looks each number up once.
QString TXMLWebPage::freeId(const QString& prefix) const {
  if (componentIndexStale_) indexComponents();
  const QString key = prefix.toCaseFolded();
  int n = freeIdFrom_.value(key, 1);
  while (FindComponent(prefix + QString::number(n))) ++n;
  freeIdFrom_.insert(key, n);
  return prefix + QString::number(n);
}

QString TXMLWebPage::NewComponentId(int kind) const { return freeId(ComponentKindName(kind)); }

QString TXMLWebPage::NewFormFieldId(int formType) const {
  return freeId(FormFieldKindName(formType));
}

void TXMLWebPage::SortByZOrder() {
  // Each object's stacking place is read once, not at every comparison.
  std::vector<std::pair<int, size_t>> keyed;
  keyed.reserve(components_.size());
  bool sorted = true;
  for (size_t i = 0; i < components_.size(); ++i) {
    keyed.emplace_back(components_[i]->GetZOrder(), i);
    sorted = sorted && (i == 0 || keyed[i - 1].first <= keyed[i].first);
  }
  if (!sorted) {
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::unique_ptr<TXMLWebComponent>> order;
    order.reserve(components_.size());
    for (const auto& k : keyed) order.push_back(std::move(components_[k.second]));
    components_ = std::move(order);
  }
  componentIndexStale_ = true;  // the first of equal ids may be another
}

void TXMLWebPage::MoveToTop(TXMLWebComponent* component) {
  if (!component) return;
  const int z = component->GetZOrder();
  // Already on top (deleting from the top down): nothing above to close up.
  if (z == GetComponentCount() - 1) return;
  for (const auto& c : components_) {
    if (c.get() == component) continue;
    const int cz = c->GetZOrder();
    if (cz > z) c->SetZOrder(cz - 1);
  }
  component->SetZOrder(GetComponentCount() - 1);
}

void TXMLWebPage::MoveZOrder(int from, int to) {
  for (const auto& c : components_) {
    const int z = c->GetZOrder();
    if (z == from)
      c->SetZOrder(to);
    else if (to < from && z >= to && z < from)
      c->SetZOrder(z + 1);
    else if (to > from && z > from && z <= to)
      c->SetZOrder(z - 1);
  }
}

void TXMLWebPage::GetFormList(QStringList& list) const {
  for (const auto& c : components_) {
    if (c->GetType() == ckForm && c->GetAttrInt(QStringLiteral("formtype")) == ffForm) {
      list << c->GetId() << c->GetAttr(QStringLiteral("formname"));
    }
  }
}

QString TXMLWebPage::GetFormFieldsHtml(const QString& formId, bool publishing) const {
  QString html;
  const ComponentHtmlWriter& writer = htmlWriter();
  for (const auto& c : components_) {
    if (c->GetType() == ckForm && c->GetAttr(QStringLiteral("parentform")) == formId) {
      if (writer) html += writer(c.get(), publishing);
      html += QStringLiteral("\r\n");
    }
  }
  return html;
}

void TXMLWebPage::GetBookmarks(QStringList& list) const {
  for (const auto& c : components_)
    if (c->GetType() == ckBookmark) list << c->GetAttr(QStringLiteral("bookname"));
}

// ---- shared objects --------------------------------------------------------------

bool TXMLWebPage::HasGlobalId(const QString& id) const {
  return globalIds_.contains(id.toCaseFolded());
}

void TXMLWebPage::ResolveGlobals() {
  globalIds_.clear();
  for (int i = GetComponentCount() - 1; i >= 0; --i) {
    if (i >= GetComponentCount()) continue;
    TXMLWebComponent* c = components_[size_t(i)].get();
    // An object read from the site file without "global" is no placeholder.
    if ((!c->GetMaster() && site_->ReadWithoutGlobal(c->GetNode())) || !c->IsGlobal()) continue;
    TXMLWebComponent* master = site_->FindGlobalComponent(c->GetId());
    c->SetMaster(master);
    if (master) {
      globalIds_.insert(c->GetId().toCaseFolded());
    } else {
      MoveToTop(c);
      RemoveComponent(c);
    }
  }
  const QString pageId = GetId();
  for (int g = site_->GetGlobalCount() - 1; g >= 0; --g) {
    TXMLWebComponent* master = site_->GetGlobalComponent(g);
    const QString id = master->GetId();
    if (HasGlobalId(id)) {
      if (!master->IsIncludedOn(pageId)) {
        // No longer shown on this page.
        for (int i = GetComponentCount() - 1; i >= 0; --i) {
          TXMLWebComponent* c = components_[size_t(i)].get();
          if (c->IsGlobal() && c->GetId().compare(id, Qt::CaseInsensitive) == 0) {
            MoveToTop(c);
            RemoveComponent(c);
          }
        }
        globalIds_.remove(id.toCaseFolded());
      }
    } else if (master->IsIncludedOn(pageId)) {
      auto c = std::make_unique<TXMLWebComponent>(this);
      c->SetNode(site_->GetDocument().createElement(QStringLiteral("Component")));
      c->SetId(id);
      c->SetZOrder(GetComponentCount());
      c->SetOwnAttr(QStringLiteral("global"), QStringLiteral("1"));
      c->SetMaster(master);
      globalIds_.insert(id.toCaseFolded());
      AddComponent(std::move(c));
    }
  }
}

std::unique_ptr<TXMLWebComponent> TXMLWebPage::MakeGlobal(TXMLWebComponent* component) {
  if (!component || IndexOfComponent(component) < 0) return nullptr;
  auto master = std::make_unique<TXMLWebComponent>(nullptr);
  XmlElement old = component->GetNode();
  XmlElement fresh = site_->GetDocument().createElement(QStringLiteral("Component"));
  body_.replaceChild(fresh, old);
  master->SetNode(old);
  component->SetNode(fresh);
  component->SetId(master->GetId());
  component->SetZOrder(master->GetZOrder());
  component->SetOwnAttr(QStringLiteral("global"), QStringLiteral("1"));
  component->SetMaster(master.get());
  return master;
}

TXMLWebComponent* TXMLWebPage::MakeLocal(TXMLWebComponent* component) {
  if (!component || IndexOfComponent(component) < 0) return nullptr;
  TXMLWebComponent* master = component->GetMaster();
  if (!master) return nullptr;
  const QString sharedId = component->GetId();
  const int z = component->GetZOrder();
  XmlElement clone = master->GetNode().cloneElement(true);
  body_.replaceChild(clone, component->GetNode());
  component->SetMaster(nullptr);
  component->SetNode(clone);
  component->SetZOrder(z);
  component->SetOwnAttr(QStringLiteral("global"), QString());
  component->GetNode().removeAttribute(QStringLiteral("include"));
  component->SetId(NewComponentId(component->GetType()));
  globalIds_.remove(sharedId.toCaseFolded());
  return master;
}

void TXMLWebPage::LocalizeGlobals() {
  for (int i = GetComponentCount() - 1; i >= 0; --i) {
    if (i >= GetComponentCount()) continue;
    TXMLWebComponent* c = components_[size_t(i)].get();
    if (!c->IsGlobal()) continue;
    if (c->GetMaster()) {
      MakeLocal(c);
    } else {
      MoveToTop(c);
      RemoveComponent(c);
    }
  }
  globalIds_.clear();
}

void TXMLWebPage::AfterDuplicate() {
  LoadComponents();
  globalIds_.clear();
  QSet<QString> used = site_->UsedFileNames();
  const QString pageId = GetId();
  for (int i = GetComponentCount() - 1; i >= 0; --i) {
    if (i >= GetComponentCount()) continue;
    TXMLWebComponent* c = components_[size_t(i)].get();
    if (!c->IsGlobal()) {
      if (!c->GetFileName().isEmpty())
        c->SetFileName(TXMLWebSite::NewFileName(c->GetType(), used));
      continue;
    }
    TXMLWebComponent* master = site_->FindGlobalComponent(c->GetId());
    c->SetMaster(master);
    if (master) {
      if (!master->IsIncludedOn(pageId)) {
        QStringList include = master->GetIncludeList();
        include << pageId;
        master->SetIncludeList(include);
      }
      globalIds_.insert(c->GetId().toCaseFolded());
    } else {
      MoveToTop(c);
      RemoveComponent(c);
    }
  }
}

// ---- extra HTML -------------------------------------------------------------------

QString TXMLWebPage::GetExtraCode(const QString& name) const {
  return node_.firstChildElement(QStringLiteral("ExtraCode")).firstChildElement(name).text();
}

void TXMLWebPage::SetExtraCode(const QString& name, const QString& text) {
  XmlDocument doc = node_.ownerDocument();
  XmlElement extra = node_.firstChildElement(QStringLiteral("ExtraCode"));
  if (extra.isNull()) extra = node_.appendChild(doc.createElement(QStringLiteral("ExtraCode")));
  XmlElement child = extra.firstChildElement(name);
  if (child.isNull()) child = extra.appendChild(doc.createElement(name));
  child.setText(text);
}

// ---- publication ----------------------------------------------------------------------

int TXMLWebPage::GetHtmlPublished() const { return GetPageAttrInt(QStringLiteral("pp")); }
void TXMLWebPage::SetHtmlPublished(int value) { SetPageAttrInt(QStringLiteral("pp"), value); }
int TXMLWebPage::GetFilesPublished() const { return GetPageAttrInt(QStringLiteral("cp")); }
void TXMLWebPage::SetFilesPublished(int value) { SetPageAttrInt(QStringLiteral("cp"), value); }
int TXMLWebPage::GetBgImagePublished() const { return GetBodyAttrInt(QStringLiteral("bgp")); }
void TXMLWebPage::SetBgImagePublished(int value) { SetBodyAttrInt(QStringLiteral("bgp"), value); }
int TXMLWebPage::GetBgSoundPublished() const { return GetBodyAttrInt(QStringLiteral("bsp")); }
void TXMLWebPage::SetBgSoundPublished(int value) { SetBodyAttrInt(QStringLiteral("bsp"), value); }

bool TXMLWebPage::NeedsPublish() const {
  const bool clean = undo_->IsAtHtmlPublished() && undo_->IsAtFilesPublished() &&
                     GetHtmlPublished() != 0 && GetFilesPublished() != 0 && !changed_ && !FileNameChanged(this) &&
                     !LinkStylesChanged(this);
  return !clean;
}

bool TXMLWebPage::NeedsHtmlPublish() const {
  const bool clean = undo_->IsAtHtmlPublished() && GetHtmlPublished() != 0 && !changed_ && !FileNameChanged(this) &&
                     !LinkStylesChanged(this);
  return !clean;
}

void TXMLWebPage::UpdatePublishFlags() {
  if (!undo_->IsAtHtmlPublished()) SetHtmlPublished(0);
  if (!undo_->IsAtFilesPublished()) SetFilesPublished(0);
  if (bgImageChanged_) SetBgImagePublished(0);
  if (bgSoundChanged_) SetBgSoundPublished(0);
  for (const auto& c : components_) {
    if (c->GetFilesChanged()) c->SetFilesPublished(0);
    if (c->GetLinksChanged()) c->SetLinksPublished(0);
  }
}

void TXMLWebPage::MarkPublished(bool filesSent) {
  undo_->MarkHtmlPublished();
  changed_ = false;
  SetHtmlPublished(1);
  if (FileNameChanged(this) && !filesSent) {
    // Files named after the page went out under its old name only: they go
    // with the next publication of files.
    SetFilesPublished(0);
    for (const auto& c : components_) c->SetFilesPublished(0);
  }
  SetPublishedFileName(this, GetFileName());
  if (!filesSent) return;
  undo_->MarkFilesPublished();
  SetFilesPublished(1);
  SetBgImagePublished(1);
  bgImageChanged_ = false;
  SetBgSoundPublished(1);
  bgSoundChanged_ = false;
  for (const auto& c : components_) {
    c->SetFilesPublished(1);
    c->SetLinksPublished(1);
    c->SetFilesChanged(false);
    c->SetLinksChanged(false);
  }
}

}  // namespace tavolin
