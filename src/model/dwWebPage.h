#pragma once
// One page of a site: a wrapper over a `page` element and its `body` child.
// Holds the wrappers of the page's objects, keeps their stacking order
// ("zorder", always a permutation of 0 .. count - 1), links placeholders of
// shared objects to the site's masters, and owns the page's undo list.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "platform/XmlDom.h"

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class TXMLWebSite;
class THtmlImportServices;
struct THtmlDocument;
class WUndoRedoList;

// Writes one object's HTML for a page (the object HTML writer of the publish
// layer registers itself here; GetFormFieldsHtml uses it).
using ComponentHtmlWriter = std::function<QString(TXMLWebComponent* component, bool publishing)>;
void SetComponentHtmlWriter(ComponentHtmlWriter writer);

// A page's file is its name and extension: the longest name (in UTF-8
// bytes) that keeps that file, and the temporary file written beside it,
// within what a file system takes.
int MaxPageNameBytes(const QString& ext);
bool PageNameFits(const QString& name, const QString& ext);

// Why page cannot be renamed to name (trimmed, not empty), in the words the
// user reads wherever a page is renamed; empty when it can. A name taken is
// one the page stores as it is: no generated name replaces it.
QString PageNameRefusal(const TXMLWebPage* page, const QString& name);
// Another page of page's site has that name (compared without regard to case).
bool PageNameTaken(const TXMLWebPage* page, const QString& name);
// Why page cannot take the extension ext (with its "."), empty when it can.
QString PageExtRefusal(const TXMLWebPage* page, const QString& ext);

class TXMLWebPage {
 public:
  explicit TXMLWebPage(TXMLWebSite* site);
  ~TXMLWebPage();
  TXMLWebPage(const TXMLWebPage&) = delete;
  TXMLWebPage& operator=(const TXMLWebPage&) = delete;

  TXMLWebSite* GetSite() const { return site_; }

  // The `page` element; throws "Component is NULL." when unset.
  XmlElement GetNode() const;
  // Throws "Empty Page Node" for null; the body is its first `body` child.
  void SetNode(const XmlElement& node);
  bool HasNode() const { return !node_.isNull(); }
  XmlElement GetBodyNode() const { return body_; }
  // A `page` element with an empty `body`, in the site document, not attached.
  void CreateNodes();

  // ---- attributes -------------------------------------------------------------
  QString GetPageAttr(const QString& name) const;
  void SetPageAttr(const QString& name, const QString& value);
  int GetPageAttrInt(const QString& name) const;  // 0 default
  void SetPageAttrInt(const QString& name, int value);
  QString GetBodyAttr(const QString& name) const;
  void SetBodyAttr(const QString& name, const QString& value);
  int GetBodyAttrInt(const QString& name) const;
  void SetBodyAttrInt(const QString& name, int value);

  QString GetId() const;
  void SetId(const QString& id);
  QString GetName() const;
  // A name that is not one plain path component is replaced by a generated one.
  void SetName(const QString& name);
  // "ext"; the DefaultExt setting when empty.
  QString GetExt() const;
  // Part of the page's file name: one holding "/", "\\" or NUL stores "".
  void SetExt(const QString& ext);
  QString GetFileName() const;  // name + extension
  int GetPageIndex() const;     // -1 when missing
  void SetPageIndex(int index);

  // ---- objects -----------------------------------------------------------------
  int GetComponentCount() const { return int(components_.size()); }
  // Throws "Invalid Component Node" for an index outside the list.
  TXMLWebComponent* GetComponent(int index) const;
  int IndexOfComponent(const TXMLWebComponent* component) const;
  TXMLWebComponent* FindComponent(const QString& id) const;  // case-insensitive
  // An object of the list took another id or element: the lookup by id is
  // built again on its next use.
  void ComponentIdsChanged() { componentIndexStale_ = true; }
  // No two objects of the page share an id (case-insensitive), so an id
  // names one element.
  bool HasUniqueIds() const;
  void LoadComponents();
  void EnsureComponents();
  // Replaces a page password stored as typed (older files) by its salted hash.
  void HashStoredPassword();
  bool ComponentsLoaded() const { return loaded_; }

  // A new object of the kind: id, zorder = count, filename; not yet added.
  std::unique_ptr<TXMLWebComponent> NewComponent(int kind);
  // Appends element and wrapper; returns the list index, -1 for null.
  int AddComponent(std::unique_ptr<TXMLWebComponent> component);
  // Makes room at the object's zorder (clamped to the count), then adds.
  int InsertComponent(std::unique_ptr<TXMLWebComponent> component);
  // Removes element and wrapper (freed); former index, -1 for null or foreign.
  // Callers move the object to the top first so that zorders stay dense.
  int RemoveComponent(TXMLWebComponent* component);
  // Removes element and wrapper from the page and hands the wrapper back
  // (owner cleared); null when the object is not on this page.
  std::unique_ptr<TXMLWebComponent> TakeComponent(TXMLWebComponent* component);

  // Moves an object's wrapper in the list to where its element stands among
  // the body's object elements, as a reload would list it.
  void ListAtBodyPlace(TXMLWebComponent* component);

  QString NewComponentId(int kind) const;
  QString NewFormFieldId(int formType) const;
  int NextZOrder() const { return GetComponentCount(); }
  void SortByZOrder();
  void MoveToTop(TXMLWebComponent* component);
  void MoveZOrder(int from, int to);

  // Appends id and "formname" of every form (kind 14, formtype 1), alternately.
  void GetFormList(QStringList& list) const;
  QString GetFormFieldsHtml(const QString& formId, bool publishing) const;
  // Appends "bookname" of every bookmark object.
  void GetBookmarks(QStringList& list) const;

  // ---- shared objects -------------------------------------------------------
  void ResolveGlobals();
  // Turns an own object into a placeholder; returns the new master (not yet
  // in the site: the caller gives it its id and "include" and adds it).
  std::unique_ptr<TXMLWebComponent> MakeGlobal(TXMLWebComponent* component);
  // Turns a placeholder into an own copy; returns its former master (still
  // owned by the site), null when it had none.
  TXMLWebComponent* MakeLocal(TXMLWebComponent* component);
  bool HasGlobalId(const QString& id) const;
  void LocalizeGlobals();
  void AfterDuplicate();

  // ---- extra HTML -------------------------------------------------------------
  QString GetExtraCode(const QString& name) const;
  void SetExtraCode(const QString& name, const QString& text);
  QString GetBeforeHtml() const { return GetExtraCode(QStringLiteral("beforehtml")); }
  QString GetAfterHtml() const { return GetExtraCode(QStringLiteral("afterhtml")); }
  QString GetBeforeBody() const { return GetExtraCode(QStringLiteral("beforebody")); }
  QString GetAfterBody() const { return GetExtraCode(QStringLiteral("afterbody")); }
  int GetNoDocType() const { return GetPageAttrInt(QStringLiteral("disdoctype")); }

  // ---- publication -------------------------------------------------------------
  int GetHtmlPublished() const;  // "pp"
  void SetHtmlPublished(int value);
  int GetFilesPublished() const;  // "cp"
  void SetFilesPublished(int value);
  int GetBgImagePublished() const;  // body "bgp"
  void SetBgImagePublished(int value);
  int GetBgSoundPublished() const;  // body "bsp"
  void SetBgSoundPublished(int value);
  bool GetChanged() const { return changed_; }
  void SetChanged(bool value) { changed_ = value; }
  bool GetBgImageChanged() const { return bgImageChanged_; }
  void SetBgImageChanged(bool value) { bgImageChanged_ = value; }
  bool GetBgSoundChanged() const { return bgSoundChanged_; }
  void SetBgSoundChanged(bool value) { bgSoundChanged_ = value; }
  bool NeedsPublish() const;
  bool NeedsHtmlPublish() const;
  // Before each save: writes 0 into the flags of what changed since.
  void UpdatePublishFlags();
  // After a publication; filesSent: the job also sent the page's files.
  void MarkPublished(bool filesSent);

  // Drawn pictures must be made again before the page is shown or published.
  bool GetPreviewsStale() const { return previewsStale_; }
  void SetPreviewsStale(bool value) { previewsStale_ = value; }

  WUndoRedoList* GetUndoList() const { return undo_.get(); }

  // ---- import (dwPageImport.cpp) --------------------------------------------------
  // Fills the page from a page file of the older single-page format; its
  // embedded files are written into resourceFolder. False when the file is
  // no such file (the page keeps what was done before a later failure).
  bool ImportOldPage(const QString& fileName, const QString& resourceFolder);
  // What the last ImportOldPage could not convert (one line per object).
  const QStringList& ImportProblems() const { return importProblems_; }
  // Fills the page from a laid-out HTML document; files come through services.
  bool ImportHtml(const THtmlDocument& document, THtmlImportServices* services);
  // Moves the content to the left edge and forms and hidden fields below it.
  void NormalisePositions();

  // ---- resource folder (dwResource.cpp) ---------------------------------------
  // Rewrites the page's file references into "ZAZ://" + folderName + "\\" +
  // name and collects (source, name) pairs in pairs.
  void CollectResources(const QString& siteFolder, const QString& folderName, QStringList& pairs);
  // Turns "ZAZ://" references back into paths inside siteFolder.
  void ExpandResourcePaths(const QString& siteFolder);

 private:
  TXMLWebSite* site_;
  XmlElement node_;
  XmlElement body_;
  std::vector<std::unique_ptr<TXMLWebComponent>> components_;
  // Case-folded id -> object (the first in the list with that id), kept in
  // step with the list and the objects' ids.
  mutable QHash<QString, TXMLWebComponent*> componentsById_;
  mutable bool componentIndexStale_ = true;
  mutable bool duplicateIds_ = false;
  mutable bool idsDropped_ = false;
  // Per id prefix (case-folded), the number below which every id is taken:
  // a new id is looked for from there. Forgotten when an id leaves the page
  // or the lookup is built again.
  mutable QHash<QString, int> freeIdFrom_;
  QString freeId(const QString& prefix) const;
  void indexComponents() const;
  void unindexComponent(const TXMLWebComponent* component);
  QSet<QString> globalIds_;  // case-folded
  bool loaded_ = false;
  QStringList importProblems_;
  bool previewsStale_ = true;
  bool changed_ = false;
  bool bgImageChanged_ = false;
  bool bgSoundChanged_ = false;
  std::unique_ptr<WUndoRedoList> undo_;
};

}  // namespace tavolin
