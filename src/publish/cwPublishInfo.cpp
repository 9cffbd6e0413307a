/*
 * Holds a publishing job's three lists of local-file and target pairs (root, pictures, links).
 * Each list has a lower-cased target-to-index hash that Add, Remove and RemoveAll keep in step
 * with it. Around them sits the bookkeeping a publication fills: failed targets and the pages and
 * objects that use them, sent files, confirmations, reserved and claimed place names. Lists
 * compare targets by toLower, and reserved and claimed names by toCaseFolded. A place name is the
 * target behind its list's subfolder prefix. Clear empties this per-run state for the next job.
 */
#include "publish/cwPublishInfo.h"

namespace tavolin {

TSitePublishInfo::TSitePublishInfo() = default;

// An empty folder stays empty, so root places get no prefix: "pics" becomes "pics/", and "pics/"
// is unchanged.
static QString withSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

QString TSitePublishInfo::PicturePrefix() const { return withSlash(PictureSubFolder); }
QString TSitePublishInfo::LinkPrefix() const { return withSlash(LinkSubFolder); }

// Alternates local and target, so its length equals FileCount().
QStringList TSitePublishInfo::FlatList(TPublishList list) const {
  QStringList out;
  for (const TPublishPair& p : Pairs(list)) out << p.local << p.target;
  return out;
}

// An empty target is refused. So is one already in the list in any letter case, and the first pair
// is kept. The size taken before the append is the new pair's index.
bool TSitePublishInfo::Add(TPublishList list, const QString& local, const QString& target) {
  const QString k = target.toLower();
  QHash<QString, qsizetype>& at = targets_[index(list)];
  if (target.isEmpty() || at.contains(k)) return false;
  at.insert(k, lists_[index(list)].size());
  lists_[index(list)].append({local, target});
  return true;
}

int TSitePublishInfo::FindTarget(TPublishList list, const QString& target) const {
  return int(targets_[index(list)].value(target.toLower(), -1));
}

// A removal shifts every later index, so the whole hash is rebuilt rather than patched.
void TSitePublishInfo::reindex(int list) {
  targets_[list].clear();
  const QList<TPublishPair>& l = lists_[list];
  for (qsizetype i = 0; i < l.size(); ++i) targets_[list].insert(l.at(i).target.toLower(), i);
}

bool TSitePublishInfo::Remove(TPublishList list, const QString& target) {
  const int at = FindTarget(list, target);
  if (at < 0) return false;
  lists_[index(list)].removeAt(at);
  reindex(index(list));
  return true;
}

// The set must already hold lower-cased targets. An empty set returns before the rebuild.
void TSitePublishInfo::RemoveAll(TPublishList list, const QSet<QString>& lowerTargets) {
  if (lowerTargets.isEmpty()) return;
  QList<TPublishPair>& l = lists_[index(list)];
  l.removeIf([&](const TPublishPair& p) { return lowerTargets.contains(p.target.toLower()); });
  reindex(index(list));
}

int TSitePublishInfo::FileCount() const {
  return 2 * int(lists_[0].size() + lists_[1].size() + lists_[2].size());
}

void TSitePublishInfo::Clear() {
  for (int i = 0; i < 3; ++i) {
    lists_[i].clear();
    targets_[i].clear();
  }
  users_.clear();
  failed_.clear();
  failedComponents_.clear();
  failedBackgrounds_.clear();
  failedUserPages_.clear();
  reserved_.clear();
  claimed_.clear();
  Identities.clear();
  NameWalkCache.reset();
  refusedPages_.clear();
  userFiles_.clear();
  // Reset to this name, not to empty.
  SiteMapName = QStringLiteral("sitemap.xml");
  told_.clear();
  notes_.clear();
  judged_.clear();
  writtenPages_.clear();
  linkStylePages_.clear();
  failedPages_.clear();
  oldPageFiles_.clear();
  removedPageFiles_.clear();
  leftUnknown_.clear();
  dropped_.clear();
  errors_.clear();
  sent_.clear();
  sentAt_.clear();
  kept_.clear();
  begun_.clear();
  confirmed_.clear();
  unchanged_ = 0;
  RecordBegun = false;
  Journal.reset();
}

QString TSitePublishInfo::PlaceName(TPublishList list, const QString& target) const {
  return (list == TPublishList::Pictures ? PicturePrefix() : list == TPublishList::Links ? LinkPrefix() : QString()) +
         target;
}

void TSitePublishInfo::MarkConfirmed(TPublishList list, const QString& target) {
  confirmed_.insert(key(list, target));
  // The journal, when there is one, gets the place name, not the list key.
  if (Journal) Journal->Confirmed(PlaceName(list, target));
}

QString TSitePublishInfo::HeldDigest(TPublishList list, const QString& target) const {
  const ReceivedFile* held = Held.Find(PlaceName(list, target));
  return held ? held->digest : QString();
}

// A target sent again replaces its entry in place, keeping its first position in sent_; sentAt_
// maps the key to that position.
void TSitePublishInfo::AddSentFile(TPublishList list, const QString& target, const QString& digest,
                                   const TXMLWebPage* page) {
  const QString k = key(list, target);
  if (const auto it = sentAt_.constFind(k); it != sentAt_.constEnd()) {
    sent_[*it] = {list, target, digest, page};
    return;
  }
  sentAt_.insert(k, sent_.size());
  sent_.append({list, target, digest, page});
}

int TSitePublishInfo::DeliveredCount() const {
  // Written pages count only with LocalCopy. Pairs with no local file, or whose target failed, are
  // not counted.
  int count = LocalCopy ? WrittenPageCount() : 0;
  for (int i = 0; i < 3; ++i)
    for (const TPublishPair& p : lists_[i])
      if (!p.local.isEmpty() && !failed_.contains(key(TPublishList(i), p.target))) ++count;
  return count;
}

// The list number keeps equal targets in different lists apart: list 1 with "A.PNG" gives
// "1:a.png".
QString TSitePublishInfo::key(TPublishList list, const QString& target) {
  return QString::number(int(list)) + QLatin1Char(':') + target.toLower();
}

void TSitePublishInfo::Reserve(TPublishList list, const QString& local, const QString& target) {
  if (local.isEmpty() || target.isEmpty()) return;
  const QString k = PlaceName(list, target).toCaseFolded();
  // The first reservation of a place wins; later ones are ignored.
  if (!reserved_.contains(k)) reserved_.insert(k, local);
}

QString TSitePublishInfo::ReservedFile(TPublishList list, const QString& target) const {
  return reserved_.value(PlaceName(list, target).toCaseFolded());
}

void TSitePublishInfo::ClaimName(const QString& placeName, const QString& owner) {
  const QString k = placeName.toCaseFolded();
  // Keeps the name as first spelled with its owner; later claims of the same folded name change
  // nothing.
  if (!placeName.isEmpty() && !claimed_.contains(k)) claimed_.insert(k, {placeName, owner});
}

QString TSitePublishInfo::NameOwner(const QString& placeName) const {
  return claimed_.value(placeName.toCaseFolded()).owner;
}

QString TSitePublishInfo::ClaimedName(const QString& placeName) const {
  return claimed_.value(placeName.toCaseFolded()).name;
}

// Tries each list's prefix in turn. The root prefix is empty and matches any name, but a rest
// containing '/' is skipped. For example, with PictureSubFolder "pics", "pics/a.png" fails as a
// root target and is found as "a.png" among the pictures.
bool TSitePublishInfo::FindPlaceName(const QString& placeName, TPublishList* list, int* at) const {
  for (TPublishList l : {TPublishList::Root, TPublishList::Pictures, TPublishList::Links}) {
    const QString prefix = PlaceName(l, QString());
    if (!placeName.startsWith(prefix, Qt::CaseInsensitive)) continue;
    const QString rest = placeName.mid(prefix.size());
    if (rest.isEmpty() || rest.contains(QLatin1Char('/'))) continue;
    const int found = FindTarget(l, rest);
    if (found < 0) continue;
    if (list) *list = l;
    if (at) *at = found;
    return true;
  }
  return false;
}

void TSitePublishInfo::AddUser(TPublishList list, const QString& target, const TXMLWebPage* page,
                               const TXMLWebComponent* component) {
  // An empty target is ignored. A repeated page and object pair is stored once.
  if (target.isEmpty()) return;
  QList<User>& users = users_[key(list, target)];
  for (const User& u : users)
    if (u.page == page && u.component == component) return;
  users.append({page, component});
}

void TSitePublishInfo::MarkFailed(TPublishList list, const QString& target,
                                  const QString& reason) {
  failed_.insert(key(list, target));
  if (!reason.isEmpty()) errors_ << reason;
}

void TSitePublishInfo::MarkUserFailed(const TXMLWebPage* page, const TXMLWebComponent* component) {
  // A null object stands for the page's background.
  if (component)
    failedComponents_.insert(component);
  else
    failedBackgrounds_.insert(page);
  failedUserPages_.insert(page);
}

bool TSitePublishInfo::FirstTold(const QString& file) {
  if (told_.contains(file)) return false;
  told_.insert(file);
  return true;
}

bool TSitePublishInfo::IsFailed(TPublishList list, const QString& target) const {
  return failed_.contains(key(list, target));
}

bool TSitePublishInfo::ComponentFilesFailed(const TXMLWebPage* page,
                                            const TXMLWebComponent* component) const {
  // A direct mark answers at once. Otherwise every failed target's users are searched; a null
  // object matches only users on the same page that also have a null object.
  if (component ? failedComponents_.contains(component) : failedBackgrounds_.contains(page)) return true;
  for (const QString& k : failed_) {
    const auto it = users_.constFind(k);
    if (it == users_.constEnd()) continue;
    for (const User& u : *it)
      if (u.component == component && (component || u.page == page)) return true;
  }
  return false;
}

// True when the page was marked itself, or when any user of any failed target is on this page.
bool TSitePublishInfo::PageFilesFailed(const TXMLWebPage* page) const {
  if (failedUserPages_.contains(page)) return true;
  for (const QString& k : failed_) {
    const auto it = users_.constFind(k);
    if (it == users_.constEnd()) continue;
    for (const User& u : *it)
      if (u.page == page) return true;
  }
  return false;
}

}  // namespace tavolin
