#pragma once
// The open web site: one XML document with the link styles, the pages and the
// objects several pages share. Creates a new site, reads and writes ".wss"
// files, keeps the pages' order, ids and names, and the shared masters.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "platform/DiskStamp.h"
#include "platform/XmlDom.h"

namespace tavolin {

class TXMLWebComponent;
struct RefusedSiteReference;
class TXMLWebCssStyle;
class TXMLWebPage;

// Link kinds as ParseLink returns them.
enum TLinkKind : int {
  lkOther = 0,
  lkPage = 1,
  lkHttp = 2,
  lkMailto = 3,
  lkFtp = 4,
  lkDownload = 5,
};

// Load results of LoadFromFile.
enum TSiteLoadResult : int {
  slFailed = 0,
  slSite = 1,
  slOldPage = 2,  // an older single-page ".tvl" file: the caller imports it
};

// What another layer keeps beside a site file for it (what the places a
// publication went to received while the file was not saved): folded into
// the site when the file is read, and before a save over the file the site
// read or last wrote; dropped once a save has written the file.
class TXMLWebSite;
struct SiteFileCompanion {
  std::function<void(TXMLWebSite* site, const QString& path)> fold;
  std::function<void(const QString& path)> written;
};
void SetSiteFileCompanion(const SiteFileCompanion& companion);

class TXMLWebSite {
 public:
  TXMLWebSite();
  ~TXMLWebSite();
  TXMLWebSite(const TXMLWebSite&) = delete;
  TXMLWebSite& operator=(const TXMLWebSite&) = delete;

  XmlDocument GetDocument() const { return doc_; }
  XmlElement GetRoot() const { return root_; }
  XmlElement GetComponentsNode() const { return componentsNode_; }
  TXMLWebCssStyle* GetCssStyle() const { return css_.get(); }

  QString GetAttr(const QString& name) const;
  void SetAttr(const QString& name, const QString& value);

  QString GetSiteName() const { return name_; }
  void SetSiteName(const QString& name) { name_ = name; }
  QString GetFileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  bool GetModified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  // Modified, or any page's undo list away from its saved position.
  bool IsChanged() const;
  // A publication recorded what its place received while the site had
  // edits of the user's unsaved: the record waits for the next save.
  bool GetPublicationsUnsaved() const { return publicationsUnsaved_; }
  void SetPublicationsUnsaved(bool value) { publicationsUnsaved_ = value; }
  int GetCurrentPage() const { return currentPage_; }
  void SetCurrentPage(int pageIndex) { currentPage_ = pageIndex; }

  // ---- document ------------------------------------------------------------
  void NewSite();
  // 0 failure (message shown, nothing changed), 1 site, 2 older page file.
  int LoadFromFile(const QString& path);
  // Writes "version" 3.0 and the publication flags, then the file through a
  // temporary file; false (box "Save Failed! " with the reason) on failure,
  // the old file left whole. Over the site file this site (or the site it is
  // a copy of) last read or wrote, it first checks that the file is still
  // as it was then: when another program or window has changed, replaced or
  // removed it, the user is asked whether to write over it, and No leaves it
  // as it is and returns false.
  bool SaveToFile(const QString& path);
  // Save with files: see dwResource.h. folderName ".files" means the site
  // file's base name + ".files". false when a file could not be copied or the
  // save failed (a box says which). The files the site names that were not
  // copied (missing, or refused by the rules) go to *notCopied, and with
  // notes the other words of the save (the files copied under a plain name)
  // go to *notes, for the caller to tell; what no list takes, one box tells.
  bool SaveWithResources(const QString& path, const QString& folderName, bool copyFiles,
                         QStringList& pairs, QList<RefusedSiteReference>* notCopied = nullptr,
                         QStringList* notes = nullptr);
  void MarkSaved(const QString& path);
  // This site becomes a copy of source (document, pages, masters, styles);
  // name, file name, current page and counters are kept. Null does nothing.
  // The copy knows source's site file as source does: writing over it
  // checks it the same way, and source learns what the copy wrote there.
  void Assign(const TXMLWebSite* source);
  // The site file as this site last read or wrote it (Unknown before).
  QString GetDiskFile() const { return disk_->key; }
  DiskStamp GetDiskStamp() const { return disk_->stamp; }
  void LoadCss();
  // Wraps every page and its objects; afterEach, when given, is called for
  // each page as soon as its objects are wrapped, while they are at hand.
  void LoadPages(const std::function<void(TXMLWebPage*)>& afterEach = {});
  void LoadGlobalComponents();
  // While a site file is opened: the element was read from it without a
  // "global" attribute (false when unknown), so it is no placeholder.
  bool ReadWithoutGlobal(const XmlElement& e) const;
  // Non-zero, and another number each time, while LoadPages runs or a
  // SettleIncludes guard lives: the masters and their "include" lists do not
  // change meanwhile.
  int IncludesSettled() const { return includesSettled_; }
  // For a walk over every page that changes no master's page list: each
  // list is split once for the walk rather than compared once a page.
  class SettledIncludes {
   public:
    SettledIncludes(const SettledIncludes&) = delete;
    SettledIncludes& operator=(const SettledIncludes&) = delete;
    ~SettledIncludes() { site_.includesSettled_ = before_; }

   private:
    friend class TXMLWebSite;
    SettledIncludes(TXMLWebSite& site, int before) : site_(site), before_(before) {}
    TXMLWebSite& site_;
    int before_;
  };
  [[nodiscard]] SettledIncludes SettleIncludes();

  // ---- pages ----------------------------------------------------------------
  int GetPageCount() const { return int(pages_.size()); }
  // The page whose "pageindex" is i; null when none.
  TXMLWebPage* GetPage(int pageIndex) const;
  // The page at a list position (document order); null outside.
  TXMLWebPage* GetPageAt(int listIndex) const;
  // Every page in "pageindex" order; in list order when the indexes have gaps.
  QList<TXMLWebPage*> GetPagesInOrder() const;
  int IndexOfPage(const TXMLWebPage* page) const;
  std::unique_ptr<TXMLWebPage> NewPage();
  int AddPage(std::unique_ptr<TXMLWebPage> page);
  // Also takes the page's id out of every master's "include" list; a master
  // left on no page goes with it.
  int RemovePage(TXMLWebPage* page);
  std::unique_ptr<TXMLWebPage> DuplicatePage(TXMLWebPage* page);
  QString NewPageId() const;
  TXMLWebPage* FindPageById(const QString& id) const;
  TXMLWebPage* FindPageByName(const QString& name) const;
  // A page's id, index or name changed, or the list did: the lookups are
  // built again on their next use.
  void PagesChanged() { pageIndexStale_ = true; }
  QString NewPageName();
  QString NewUniqueName(const QString& prefix);
  // Name + extension of the page with that id on this site; "#" when none.
  QString GetPageFileName(const QString& pageId) const;
  int GetPageIndexOf(const TXMLWebPage* page) const;
  int NextPageIndex() const { return GetPageCount(); }
  void RenumberPages();
  void MovePageToEnd(TXMLWebPage* page);
  void MovePageUp(TXMLWebPage* page);
  void MovePageDown(TXMLWebPage* page);
  void MovePage(int from, int to);
  void SortPagesByName();

  // ---- shared objects ---------------------------------------------------------
  TXMLWebComponent* FindGlobalComponent(const QString& id) const;
  QString NewGlobalId(int kind);
  int GetGlobalCount() const { return int(globals_.size()); }
  // Throws "Invalid Component Node" outside the list.
  TXMLWebComponent* GetGlobalComponent(int index) const;
  int AddGlobalComponent(std::unique_ptr<TXMLWebComponent> master);
  void RemoveGlobalComponent(TXMLWebComponent* master);
  // Takes ids of pages this site no longer has out of the master's "include"
  // list (a master brought back by undo after a page was removed).
  void DropMissingPageIds(TXMLWebComponent* master) const;
  // Place of a master in the list (and its element among the masters); -1
  // when it is not the site's.
  int IndexOfGlobalComponent(const TXMLWebComponent* master) const;
  // Moves a master to that place, list and elements together.
  void MoveGlobalComponent(TXMLWebComponent* master, int index);
  // A master's id changed: the id lookup is built again on its next use.
  void GlobalIdsChanged() { globalIndexStale_ = true; }

  // ---- generated file names -----------------------------------------------------
  // Every "filename" the site's objects use (lower-cased).
  QSet<QString> UsedFileNames() const;
  // kind name + tick count, not in used (which receives it).
  static QString NewFileName(int kind, QSet<QString>& used);
  // Checks against the names in use, gathered once and then kept in step:
  // names that objects take are noted (NoteFileName), names that go out of
  // use stay counted.
  QString NewFileName(int kind) const;
  void NoteFileName(const QString& name) const;

  // ---- link styles and site attributes ------------------------------------------
  QString GetCssText() const;
  void MergeCss(const XmlElement& css);
  void SetTemplatePreview(const QString& base64);
  int GetSitemap() const;
  void SetSitemap(int value);
  QString GetSiteUrl() const;
  void SetSiteUrl(const QString& url);
  void UpdatePublishFlags();

  // ---- links ----------------------------------------------------------------------
  // Splits a stored link; page links are looked up on this site.
  int ParseLink(const QString& link, QString& target, QString& bookmark) const;
  QString MakeLink(const QString& target, const QString& bookmark, int kind) const;

 private:
  // The site file as last read or written, shared with the copies of the site.
  struct DiskRecord {
    QString key;  // its path, its folder resolved
    DiskStamp stamp;
  };
  std::shared_ptr<DiskRecord> disk_ = std::make_shared<DiskRecord>();
  // A copy (Assign): its writes elsewhere do not move the record.
  bool borrowedDisk_ = false;
  // Before path is written: true when the write may go on. *guarded tells
  // whether the write must find *expected at the name when it replaces it.
  bool confirmOverwrite(const QString& path, DiskStamp* expected, bool* guarded);
  // Writes the document; on success the record follows the file written.
  bool writeSiteFile(const QString& path, DiskStamp expected, bool guarded);
  struct Reading;
  void attachDocument(const XmlDocument& doc);
  void sanitizeNames();
  // What the file's elements hold, learnt while it was read; null outside
  // LoadFromFile or when the file declares a type.
  const Reading* reading_ = nullptr;

  XmlDocument doc_;
  XmlElement root_;
  XmlElement componentsNode_;
  std::unique_ptr<TXMLWebCssStyle> css_;
  int currentPage_ = -1;
  std::vector<std::unique_ptr<TXMLWebPage>> pages_;
  // Kept in step with the pages (first page wins where values repeat):
  // case-folded id, "pageindex" and case-folded name -> page.
  mutable QHash<QString, TXMLWebPage*> pagesById_;
  mutable QHash<int, TXMLWebPage*> pagesByIndex_;
  mutable QHash<QString, TXMLWebPage*> pagesByName_;
  mutable bool pageIndexStale_ = true;
  mutable QSet<QString> usedNames_;  // lower case
  mutable bool usedNamesKnown_ = false;
  void refreshPageLookups() const;
  std::vector<std::unique_ptr<TXMLWebComponent>> globals_;
  // Case-folded id -> master (the first in the list with that id), kept in
  // step with the list and the masters' ids.
  mutable QHash<QString, TXMLWebComponent*> globalsById_;
  mutable bool globalIndexStale_ = true;
  mutable bool globalDuplicateIds_ = false;
  void indexGlobals() const;
  int includesSettled_ = 0;
  int includesEpoch_ = 0;
  int nameCounter_ = 0;
  int globalCounters_[25] = {};
  QString name_;
  QString fileName_;
  bool modified_ = false;
  bool publicationsUnsaved_ = false;
};

// The same on CurrentSite (empty target / link unchanged without one).
int ParseLink(const QString& link, QString& target, QString& bookmark);
QString MakeLink(const QString& target, const QString& bookmark, int kind);

}  // namespace tavolin
