/*
 * Keeps a document's items, each a stored text paired with an item object, in a list that is
 * either the document's own or borrowed from another document through TakeItemsFrom; every change
 * calls touchItems and keeps a count of widget-holding items on the list's owner. AppendItem and
 * AddItemAsIs build the list, setting paragraph flags, linking any pending checkpoint and
 * registering list markers, while DeleteItems, the raw insert and remove calls and Clear undo
 * those links in the reverse order. Checkpoints form a doubly linked list in item order. Markers
 * live in a marker list held by the absolute root document. Picture, control, hyperlink, progress
 * and item events go up to the root document. The file also saves and loads layout records,
 * removes unused styles and renumbers references, exports plain text, and compares positions
 * across nested documents.
 */
#include "richtext/document/CRVData.h"

#include <QApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <iterator>

#include "richtext/document/RVClasses.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

// ---- background and layout ------------------------------------------------------

TRVBackground::TRVBackground() = default;
TRVBackground::~TRVBackground() = default;

// Counts as empty only when there is no bitmap style and either no image object or an empty one.
bool TRVBackground::IsEmpty() const { return Style == bsNoBitmap && (!Image || Image->IsEmpty()); }

// The record has a zero word, a payload size word and then the payload, all little-endian; the
// payload is six 4-byte ints plus one BiDi byte, 25 bytes, or 41 with the four partial-paragraph
// ints added.
QByteArray TRVLayoutInfo::SaveToBytes() const {
  // The longer form is written only when a paragraph is partial, so plain layouts stay 8 + 25 = 33
  // bytes long.
  const bool ext = FirstParaPartial || LastParaPartial;
  QByteArray out;
  auto put = [&out](qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
  };
  // LoadFromBytes skips this word and reads the size word at offset 4.
  put(0);
  put(ext ? 41 : 25);
  put(LeftMargin);
  put(RightMargin);
  put(TopMargin);
  put(BottomMargin);
  put(MinTextWidth);
  put(MaxTextWidth);
  // BiDiMode goes in as a single byte, so only its low 8 bits are stored.
  out += static_cast<char>(BiDiMode);
  if (ext) {
    put(FirstParaPartial ? 1 : 0);
    put(LastParaPartial ? 1 : 0);
    put(FirstListNo);
    put(FirstListLevel);
  }
  return out;
}

// Each field sits at 8 plus its payload position: MaxTextWidth at 8 + 20 = 28 and the BiDi byte at
// 8 + 24 = 32. Throws ERichTextError on a short or inconsistent record.
void TRVLayoutInfo::LoadFromBytes(const QByteArray& data) {
  auto get = [&data](qsizetype at) { return qFromLittleEndian<qint32>(data.constData() + at); };
  // The 8-byte header must be present before the size word at offset 4 can be read.
  if (data.size() < 8) throw ERichTextError("Invalid RVF format");
  const qint32 size = get(4);
  // A size of at least 25 that fits in the data guarantees bytes up to offset 32; the extended
  // branch needs size 41, which gives at least 49 bytes and covers the read at 45.
  if (size < 25 || data.size() - 8 < size) throw ERichTextError("Invalid RVF format");
  LeftMargin = get(8);
  RightMargin = get(12);
  TopMargin = get(16);
  BottomMargin = get(20);
  MinTextWidth = get(24);
  MaxTextWidth = get(28);
  BiDiMode = static_cast<quint8>(data[32]);
  // With a 25-byte payload the four extended fields are not touched and keep whatever values they
  // already had.
  if (size - 25 >= 16) {
    FirstParaPartial = get(33) != 0;
    LastParaPartial = get(37) != 0;
    FirstListNo = get(41);
    FirstListLevel = get(45);
  }
  // Set only after every read succeeded; a throw leaves Loaded unchanged.
  Loaded = true;
}

// ---- construction ---------------------------------------------------------------

TCustomRVData::TCustomRVData() = default;

TCustomRVData::~TCustomRVData() {
  // Documents that show these items are left with none: they never see
  // freed items.
  Clear();
  // Iterates over a copy because each sharer's detachItems removes it from sharers_ during the
  // loop.
  for (TCustomRVData* sharer : std::vector<TCustomRVData*>(sharers_)) sharer->detachItems();
  // A document that was itself sharing also takes itself off its owner's list.
  if (itemsOwner_) detachItems();
}

// Switches this document back to its own ownItems_ list; it does nothing when not sharing.
// itemsVersion_ is bumped and ItemsDetached is called so dependants see that the list changed.
void TCustomRVData::detachItems() {
  if (!itemsOwner_) return;
  auto& list = itemsOwner_->sharers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  itemsOwner_ = nullptr;
  items_ = &ownItems_;
  ++itemsVersion_;
  ItemsDetached();
}

// Shows the source's items without copying them. When the source is itself a sharer, the real
// owner is taken, so sharing stays one level deep: with A owning items, B sharing them and
// C.TakeItemsFrom(B), C shares A's list directly. Returns false when ShareItems refuses or this
// document is already that owner.
bool TCustomRVData::TakeItemsFrom(TCustomRVData& source) {
  if (!ShareItems()) return false;
  TCustomRVData* owner = source.itemsOwner_ ? source.itemsOwner_ : &source;
  if (owner == this) return false;
  // Clear frees this document's own items and state before the list pointer is redirected;
  // detachItems then leaves any earlier owner.
  Clear();
  detachItems();
  itemsOwner_ = owner;
  items_ = &owner->ownItems_;
  owner->sharers_.push_back(this);
  ItemsDetached();
  return true;
}

// Looks for a style on this document first and then up the parent chain; returns null when no
// document on the chain has one.
TRVStyle* TCustomRVData::GetRVStyle() const {
  if (style_) return style_;
  if (TCustomRVData* parent = GetParentData()) return parent->GetRVStyle();
  return nullptr;
}

// Only the root's handler is asked; without a handler the result is null.
std::unique_ptr<TRVGraphic> TCustomRVData::DoRVFPictureNeeded(const QByteArray& name,
                                                                const TRVTag& tag) {
  TCustomRVData* root = GetRootData();
  if (root->OnRVFPictureNeeded) return root->OnRVFPictureNeeded(name, tag);
  return nullptr;
}

QWidget* TCustomRVData::DoRVFControlNeeded(const QByteArray& name, const TRVTag& tag) {
  TCustomRVData* root = GetRootData();
  return root->OnRVFControlNeeded ? root->OnRVFControlNeeded(name, tag) : nullptr;
}

// A nested document asks its root; at the root this base version answers null.
QWidget* TCustomRVData::GetParentControl() const {
  const TCustomRVData* root = GetRootData();
  return root != this ? root->GetParentControl() : nullptr;
}

// Linear scan of the top-level items; returns -1 for a null control or when no control item owns
// it.
int TCustomRVData::FindControlItemNo(const QWidget* control) const {
  if (!control) return -1;
  for (int i = 0; i < ItemCount(); ++i)
    if (auto* c = dynamic_cast<const TRVControlItemInfo*>(GetItem(i)); c && c->OwnsControl(control)) return i;
  return -1;
}

TCustomImageList* TCustomRVData::DoRVFImageListNeeded(int tag) {
  TCustomRVData* root = GetRootData();
  if (root->OnRVFImageListNeeded) return root->OnRVFImageListNeeded(tag);
  return nullptr;
}

// Like the forwarders below it, a nested document passes the call to its root, and at the root
// this base version does nothing.
void TCustomRVData::DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                                 TCustomRVData* rvData) {
  TCustomRVData* root = GetRootData();
  if (root != this) root->DoItemAction(action, item, text, rvData);
}

void TCustomRVData::DoControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item) {
  TCustomRVData* root = GetRootData();
  if (root != this) root->DoControlAction(action, itemNo, item);
}

void TCustomRVData::DoReadHyperlink(const QString& target, const QString& extras, TRVLoadFormat format,
                                    int& styleNo, TRVTag& tag, QByteArray& itemName) {
  TCustomRVData* root = GetRootData();
  if (root != this) root->DoReadHyperlink(target, extras, format, styleNo, tag, itemName);
}

// At the root with no override, flag is cleared and no picture is returned.
std::unique_ptr<TRVGraphic> TCustomRVData::DoImportPicture(const QString& location, int width, int height,
                                                           bool& flag) {
  TCustomRVData* root = GetRootData();
  if (root != this) return root->DoImportPicture(location, width, height, flag);
  flag = false;
  return nullptr;
}

bool TCustomRVData::ProgressAssigned() {
  TCustomRVData* root = GetRootData();
  return root != this && root->ProgressAssigned();
}

void TCustomRVData::DoProgress(TRVLongOperation operation, TRVProgressStage stage, int percentDone) {
  TCustomRVData* root = GetRootData();
  if (root != this) root->DoProgress(operation, stage, percentDone);
}

// Goes to the absolute root rather than GetRootData's root; returns false when this document is
// that root, so callers fall back to their own text.
bool TCustomRVData::DoSaveItemToFile(const QString& path, const TCustomRVData* rvData, int itemNo,
                                     TRVSaveFormat format, bool unicode, QByteArray& out) {
  TCustomRVData* root = GetAbsoluteRootData();
  return root != this && root->DoSaveItemToFile(path, rvData, itemNo, format, unicode, out);
}

// ---- item queries ----------------------------------------------------------------

int TCustomRVData::GetItemNo(const TCustomRVItemInfo* item) const {
  // Linear search by pointer identity; -1 when the item is not in this document.
  for (int i = 0; i < ItemCount(); ++i)
    if ((*items_)[i].item == item) return i;
  return -1;
}

// An empty document gives 0 even though no item 0 exists, so callers must still check the count;
// with 5 items, 9 becomes 4 and -3 becomes 0.
void TCustomRVData::ClampItemNo(int& itemNo) const {
  if (ItemCount() == 0) itemNo = 0;
  else itemNo = std::clamp(itemNo, 0, ItemCount() - 1);
}

// rvsDefStyle resolves to the paragraph style's DefStyleNo; a missing style, a paragraph number
// out of range or a negative default all give text style 0.
int TCustomRVData::GetActualStyleNo(int styleNo, int paraNo) const {
  if (styleNo != rvsDefStyle) return styleNo;
  const TRVStyle* style = GetRVStyle();
  if (style && paraNo >= 0 && paraNo < style->ParaStyles().Count()) {
    const int def = style->ParaStyles().At(paraNo)->DefStyleNo;
    return def < 0 ? 0 : def;
  }
  return 0;
}

int TCustomRVData::GetItemStyle(int itemNo) const { return GetActualStyle((*items_)[itemNo].item); }

int TCustomRVData::GetActualStyle(const TCustomRVItemInfo* item) const {
  return GetActualStyleNo(item->StyleNo, item->ParaNo);
}

void TCustomRVData::SetItemTextRaw(int itemNo, const QByteArray& text) {
  // Unicode items have their byte length checked by CheckUnicodeByteLength before the text is
  // stored.
  if ((*items_)[itemNo].item->IsUnicode()) CheckUnicodeByteLength(text.size());
  (*items_)[itemNo].text = text;
  touchItems();
}

// Only Unicode text items are converted, using their style's code page; 8-bit text and non-text
// items are returned as stored.
QByteArray TCustomRVData::GetItemTextAnsi(int itemNo) const {
  const Entry& e = (*items_)[itemNo];
  if (e.item->StyleNo >= 0 && e.item->IsUnicode())
    return UnicodeToAnsi(GetStyleCodePage(GetActualStyle(e.item)), e.text);
  return e.text;
}

// A non-text item occupies one position; text length comes from CharLength with the item options,
// so Unicode text counts characters rather than bytes.
int TCustomRVData::ItemLength(int itemNo) const {
  const Entry& e = (*items_)[itemNo];
  if (e.item->StyleNo < 0) return 1;
  return CharLength(e.text, e.item->ItemOptions);
}

// Text offsets are 1-based: in "abc" the offset before the text is 1 and after it is 4 (from
// GetOffsAfterItem). A non-text item runs from 0 to 1.
int TCustomRVData::GetOffsBeforeItem(int itemNo) const {
  return (*items_)[itemNo].item->StyleNo < 0 ? 0 : 1;
}

int TCustomRVData::GetOffsAfterItem(int itemNo) const {
  return (*items_)[itemNo].item->StyleNo < 0 ? 1 : ItemLength(itemNo) + 1;
}

bool TCustomRVData::IsFullLine(int itemNo) const {
  return (*items_)[itemNo].item->GetBoolValue(rvbpFullWidth);
}

// Walks back to the item IsParaStart accepts; item 0 always ends the walk.
int TCustomRVData::GetFirstParaItem(int itemNo) const {
  while (itemNo > 0 && !(*items_)[itemNo].item->IsParaStart()) --itemNo;
  return itemNo;
}

// Steps back over items flagged SameAsPrev, unlike GetFirstParaItem, which stops only at
// IsParaStart.
int TCustomRVData::GetFirstParaSectionItem(int itemNo) const {
  while (itemNo > 0 && (*items_)[itemNo].item->GetSameAsPrev()) --itemNo;
  return itemNo;
}

// first comes from itemNo1 and last grows forward from itemNo2 up to the item before the next
// paragraph start, so itemNo1 should not come after itemNo2.
void TCustomRVData::ExpandToPara(int itemNo1, int itemNo2, int& first, int& last) const {
  first = GetFirstParaItem(itemNo1);
  last = itemNo2;
  while (last + 1 < ItemCount() && !(*items_)[last + 1].item->IsParaStart()) ++last;
}

void TCustomRVData::ExpandToParaSection(int itemNo1, int itemNo2, int& first, int& last) const {
  first = GetFirstParaSectionItem(itemNo1);
  last = itemNo2;
  while (last + 1 < ItemCount() && (*items_)[last + 1].item->GetSameAsPrev()) ++last;
}

// Throws ERichTextError for an index out of range. When the item follows a list marker, the
// marker's page-break flag counts, because SetParaListMarker moves that flag onto the marker.
bool TCustomRVData::PageBreaksBeforeItem(int itemNo) const {
  if (itemNo < 0 || itemNo >= ItemCount()) throw ERichTextError("Item index is out of bounds");
  if (itemNo > 0 && (*items_)[itemNo - 1].item->StyleNo == rvsListMarker)
    return (*items_)[itemNo - 1].item->GetPageBreakBefore();
  return (*items_)[itemNo].item->GetPageBreakBefore();
}

// Offsets step over whole clusters of Unicode text, so an accent never
// stands apart from its letter.
int TCustomRVData::GetPrevCharOffset(int itemNo, int offset) const {
  // offset - 1 turns the 1-based offset into a 0-based UTF-16 index and + 1 turns the cluster
  // boundary back; offsets 1 and 2 just step back one, as there is nothing before the first
  // character to join.
  const Entry& e = (*items_)[itemNo];
  if (!e.item->IsUnicode() || offset <= 2) return offset - 1;
  const auto* s = reinterpret_cast<const char16_t*>(e.text.constData());
  const int length = int(e.text.size() / 2);
  // An offset beyond the end of the text just steps back one.
  if (offset - 1 > length) return offset - 1;
  return PrevClusterBoundary(s, length, offset - 1) + 1;
}

// Non-Unicode text, offset 0 and offsets past the last character step forward one; other offsets
// move to the next cluster boundary, found from the 0-based index offset - 1.
int TCustomRVData::GetNextCharOffset(int itemNo, int offset) const {
  const Entry& e = (*items_)[itemNo];
  const int length = int(e.text.size() / 2);
  if (!e.item->IsUnicode() || offset < 1 || offset > length) return offset + 1;
  const auto* s = reinterpret_cast<const char16_t*>(e.text.constData());
  return NextClusterBoundary(s, length, offset - 1) + 1;
}

// A paragraph style's own BiDi mode wins; an unspecified or missing one falls back to the
// document's mode.
int TCustomRVData::GetParaBiDiMode(int paraNo) const {
  const TRVStyle* style = GetRVStyle();
  if (style && paraNo >= 0 && paraNo < style->ParaStyles().Count()) {
    const int m = style->ParaStyles().At(paraNo)->BiDiMode;
    if (m != rvbdUnspecified) return m;
  }
  return GetBiDiMode();
}

// Text items use their text style's mode if it is specified; non-text items and unspecified styles
// use their paragraph's mode.
int TCustomRVData::GetItemBiDiMode(int itemNo) const {
  const TCustomRVItemInfo* item = (*items_)[itemNo].item;
  const TRVStyle* style = GetRVStyle();
  if (item->StyleNo >= 0 && style) {
    const int s = GetActualStyle(item);
    if (s < style->TextStyles().Count()) {
      const int m = style->TextStyles().At(s)->BiDiMode;
      if (m != rvbdUnspecified) return m;
    }
  }
  return GetParaBiDiMode(item->ParaNo);
}

// index is the 1-based character position; Unicode text is read as little-endian byte pairs, so
// index 3 reads bytes 4 and 5, and a character above 0xFF is never a delimiter.
bool TCustomRVData::IsWordDelimiter(const QByteArray& s, int index, int itemOptions) const {
  if (itemOptions & rvioUnicode) {
    if (index < 1 || index * 2 > s.size()) return false;
    const auto lo = static_cast<unsigned char>(s[(index - 1) * 2]);
    const auto hi = static_cast<unsigned char>(s[(index - 1) * 2 + 1]);
    if (hi != 0) return false;
    return Delimiters.contains(static_cast<char>(lo));
  }
  if (index < 1 || index > s.size()) return false;
  return Delimiters.contains(s[index - 1]);
}

// Returns 0 without a style; style numbers out of range, charset 1 and charsets CharsetToCodePage
// cannot map all give the document default code page.
int TCustomRVData::GetStyleCodePage(int styleNo) const {
  const TRVStyle* style = GetRVStyle();
  if (!style) return 0;
  const int def = style->DefCodePage > 0 ? style->DefCodePage : RVDefaultAnsiCodePage();
  if (styleNo < 0 || styleNo >= style->TextStyles().Count()) return def;
  const int charset = style->TextStyles().At(styleNo)->Charset;
  if (charset == 1) return def;
  const int cp = CharsetToCodePage(charset);
  return cp > 0 ? cp : def;
}

int TCustomRVData::GetTextStyleLocale(int styleNo) const {
  const TRVStyle* style = GetRVStyle();
  if (!style || styleNo < 0 || styleNo >= style->TextStyles().Count()) return 0;
  // Primary language in the low ten bits, sublanguage 1 (default) above them.
  return (1 << 10) | (CharsetToLanguage(style->TextStyles().At(styleNo)->Charset) & 0x3FF);
}

// Stops at the first callback that returns false and then returns false; true means every item was
// visited.
bool TCustomRVData::ForEachItem(const std::function<bool(TCustomRVData&, int)>& callback) {
  for (int i = 0; i < ItemCount(); ++i)
    if (!callback(*this, i)) return false;
  return true;
}

int TCustomRVData::GetDefaultCodePage() const {
  const TRVStyle* style = GetRVStyle();
  if (!style) return 0;
  return style->DefCodePage > 0 ? style->DefCodePage : RVDefaultAnsiCodePage();
}

// ---- building ------------------------------------------------------------------

void TCustomRVData::insertEntry(int index, const QByteArray& text, TCustomRVItemInfo* item) {
  (*items_).insert((*items_).begin() + index, Entry{text, item});
  // touchItems follows every change of the list, and countHolder keeps the widget-holder count
  // right for the new item.
  touchItems();
  countHolder(item, 1);
}

// widgetHolders_ counts component items and items with sub-documents, kept on the list owner so
// sharers add to the same count. WidgetHoldersChanged fires only when the count reaches 1 on add
// or 0 on remove: adding two components fires at 0 to 1 only.
void TCustomRVData::countHolder(const TCustomRVItemInfo* item, int sign) {
  if (!item || (item->StyleNo != rvsComponent && !item->HasSubDocuments())) return;
  TCustomRVData* owner = itemsOwner_ ? itemsOwner_ : this;
  owner->widgetHolders_ += sign;
  if (owner->widgetHolders_ == (sign > 0 ? 1 : 0)) owner->WidgetHoldersChanged();
}

// Links cp after `after`, or at the head when `after` is null, fixing firstCP_ and lastCP_ at the
// ends. An item carries one checkpoint: a different one it already had is deleted.
void TCustomRVData::linkCheckpoint(TCustomRVItemInfo* item, TRVCPInfo* after, TRVCPInfo* cp) {
  cp->Prev = after;
  cp->Next = after ? after->Next : firstCP_;
  if (after) after->Next = cp;
  else firstCP_ = cp;
  if (cp->Next) cp->Next->Prev = cp;
  else lastCP_ = cp;
  cp->ItemInfo = item;
  if (item->Checkpoint && item->Checkpoint != cp) delete item->Checkpoint;
  item->Checkpoint = cp;
}

// Head and tail pointers are moved only when cp really was at that end, so an unlinked checkpoint
// changes nothing; decCount tells whether cpCount_ should drop.
void TCustomRVData::unlinkCheckpoint(TRVCPInfo* cp, bool decCount) {
  if (cp->Prev) cp->Prev->Next = cp->Next;
  else if (firstCP_ == cp) firstCP_ = cp->Next;
  if (cp->Next) cp->Next->Prev = cp->Prev;
  else if (lastCP_ == cp) lastCP_ = cp->Prev;
  cp->Prev = cp->Next = nullptr;
  if (decCount) --cpCount_;
}

void TCustomRVData::insertCheckpoint(int itemNo, TRVCPInfo* cp) {
  // A negative item number leaves cp unlinked.
  if (itemNo < 0) return;
  TRVCPInfo* before = FindCheckpointBefore(itemNo);
  linkCheckpoint((*items_)[itemNo].item, before, cp);
}

TRVCPInfo* TCustomRVData::FindCheckpointBefore(int itemNo) {
  TRVCPInfo* result = nullptr;
  // Walk the items backwards: the nearest earlier item with a checkpoint.
  for (int i = std::min(itemNo, ItemCount()) - 1; i >= 0; --i) {
    if ((*items_)[i].item->Checkpoint) {
      result = (*items_)[i].item->Checkpoint;
      break;
    }
  }
  return result;
}

// The scan stops once cpCount_ checkpoints have been found, so items after the last checkpoint are
// not visited.
void TCustomRVData::UpdateCheckpointItemNos() {
  int met = 0;
  for (int i = 0; i < ItemCount() && met < cpCount_; ++i) {
    if (TRVCPInfo* cp = (*items_)[i].item->Checkpoint) {
      cp->ItemNo = i;
      ++met;
    }
  }
}

// Only one checkpoint can wait for the next item: a second call before an item is added returns
// the waiting one's number and drops the new name, flag and tag. A new checkpoint's number is the
// count before the increment, so the first one gets 0.
int TCustomRVData::AppendCheckpoint(const QByteArray& name, bool raiseEvent, const TRVTag& tag) {
  if (pendingCP_) return cpCount_ - 1;
  pendingCP_ = new TRVCPInfo;
  pendingCP_->Name = name;
  pendingCP_->RaiseEvent = raiseEvent;
  pendingCP_->Tag = tag;
  pendingCP_->Persistent = false;
  return cpCount_++;
}

void TCustomRVData::AppendItem(const QByteArray& textIn, TCustomRVItemInfo* item) {
  // A copy: the text may be an item's own, and a marker's empty text may come first.
  const QByteArray text = textIn;
  // An item with ParaNo -1 joins the previous item's paragraph unless either of them is
  // full-width; it takes that paragraph number and loses its page-break and BR flags.
  const bool fullLine = item->GetBoolValue(rvbpFullWidth);
  if (item->ParaNo == -1 && ItemCount() > 0 && !IsFullLine(ItemCount() - 1) && !fullLine) {
    item->ItemOptions = (item->ItemOptions | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
    item->ParaNo = (*items_).back().item->ParaNo;
  } else {
    // A marker is never alone in its paragraph.
    if (ItemCount() > 0 && (*items_).back().item->StyleNo == rvsListMarker)
      AddTextItem(QByteArray(), 0, -1);
    // Otherwise the item starts a new line with BR when it asks for it or NewParagraphOnAdd is
    // off, but the first item and full-width items never carry BR.
    const bool br = (item->ItemOptions & rvioBR) || !NewParagraphOnAdd;
    item->ItemOptions &= ~rvioSameAsPrev;
    if (br && !fullLine && ItemCount() > 0) item->ItemOptions |= rvioBR;
    else item->ItemOptions &= ~rvioBR;
    // Reached, for example, by a ParaNo -1 item added first or next to a full-width item, which
    // then uses paragraph 0.
    if (item->ParaNo == -1) item->ParaNo = 0;
  }
  AddItemAsIs(text, item);
}

// Adds the item at the end with no paragraph logic. An item's own checkpoint is rebuilt as the
// pending one and linked at the tail, replacing the old object, before Inserting may change the
// text. The marker is registered after the push because AddMarkerInList reads the item by its
// index.
void TCustomRVData::AddItemAsIs(const QByteArray& textIn, TCustomRVItemInfo* item) {
  QByteArray text = textIn;
  if (item->Checkpoint) {
    TRVCPInfo* own = item->Checkpoint;
    AppendCheckpoint(own->Name, own->RaiseEvent, own->Tag);
  }
  if (pendingCP_) {
    TRVCPInfo* cp = pendingCP_;
    pendingCP_ = nullptr;
    linkCheckpoint(item, lastCP_, cp);
  }
  item->Inserting(this, text, false);
  (*items_).push_back(Entry{text, item});
  touchItems();
  countHolder(item, 1);
  item->Inserted(this, ItemCount() - 1);
  if (item->StyleNo == rvsListMarker) AddMarkerInList(ItemCount() - 1);
}

// Tab width comes from the style, or 8 without one; a width of 0 or less leaves tabs alone. UTF-16
// text is walked in byte pairs, where a tab is 0x09 then 0: with 4 spaces one tab's 2 bytes become
// 8.
QByteArray TCustomRVData::ExpandTabs(const QByteArray& text, bool unicode) const {
  const TRVStyle* style = GetRVStyle();
  const int spaces = style ? style->SpacesInTab : 8;
  if (spaces <= 0) return text;
  if (!unicode) {
    if (!text.contains('\t')) return text;
    QByteArray out = text;
    out.replace("\t", QByteArray(spaces, ' '));
    return out;
  }
  QByteArray out;
  out.reserve(text.size());
  QByteArray blanks;
  for (int i = 0; i < spaces; ++i) blanks.append(" \0", 2);
  for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
    if (text[i] == '\t' && text[i + 1] == 0) out += blanks;
    else out.append(text.constData() + i, 2);
  }
  return out;
}

// A negative style number becomes rvsDefStyle, resolved through the given paragraph, the last
// item's paragraph, or paragraph 0. The Unicode flag follows the resolved style, so text must
// already be in that style's encoding, which the two callers below ensure.
void TCustomRVData::AppendTextRawTag(const QByteArray& text, int styleNo, const TRVTag& tag,
                                     int paraNo) {
  auto* item = new TRVTextItemInfo(this);
  item->StyleNo = styleNo < 0 ? rvsDefStyle : styleNo;
  item->ParaNo = paraNo;
  item->Tag = tag;
  const TRVStyle* style = GetRVStyle();
  int resolved = item->StyleNo;
  if (resolved == rvsDefStyle) {
    int p = paraNo;
    if (p < 0) p = ItemCount() > 0 ? (*items_).back().item->ParaNo : 0;
    resolved = GetActualStyleNo(rvsDefStyle, p);
  }
  if (style && resolved >= 0 && resolved < style->TextStyles().Count() &&
      style->TextStyles().At(resolved)->Unicode)
    item->ItemOptions |= rvioUnicodeText;
  AppendItem(ExpandTabs(text, item->IsUnicode()), item);
}

namespace {

bool styleIsUnicode(const TCustomRVData* d, int styleNo, int paraNo) {
  const TRVStyle* style = d->GetRVStyle();
  const int s = d->GetActualStyleNo(styleNo < 0 ? rvsDefStyle : styleNo, paraNo);
  return style && s >= 0 && s < style->TextStyles().Count() && style->TextStyles().At(s)->Unicode;
}

}  // namespace

void TCustomRVData::AppendTextUnicodeTag(const QByteArray& utf16, int styleNo, const TRVTag& tag,
                                         int paraNo) {
  // The paragraph is resolved the same way as in AppendTextRawTag, so the encoding choice here
  // matches the flag it sets.
  int p = paraNo;
  if (p < 0) p = ItemCount() > 0 ? (*items_).back().item->ParaNo : 0;
  if (styleIsUnicode(this, styleNo, p)) {
    AppendTextRawTag(utf16, styleNo, tag, paraNo);
  } else {
    // UTF-16 text for an 8-bit style is converted with that style's code page.
    const int s = GetActualStyleNo(styleNo < 0 ? rvsDefStyle : styleNo, p);
    AppendTextRawTag(UnicodeToAnsi(GetStyleCodePage(s), utf16), styleNo, tag, paraNo);
  }
}

void TCustomRVData::AppendTextAnsiTag(const QByteArray& text, int styleNo, const TRVTag& tag,
                                      int paraNo) {
  int p = paraNo;
  if (p < 0) p = ItemCount() > 0 ? (*items_).back().item->ParaNo : 0;
  // 8-bit text for a Unicode style is converted from that style's code page to UTF-16.
  if (styleIsUnicode(this, styleNo, p)) {
    const int s = GetActualStyleNo(styleNo < 0 ? rvsDefStyle : styleNo, p);
    AppendTextRawTag(AnsiToUnicode(GetStyleCodePage(s), text), styleNo, tag, paraNo);
  } else {
    AppendTextRawTag(text, styleNo, tag, paraNo);
  }
}

void TCustomRVData::AddTextW(const QString& text, int styleNo, int paraNo, const TRVTag& tag) {
  AppendTextUnicodeTag(WideToRawString(text), styleNo, tag, paraNo);
}

void TCustomRVData::AppendBreakEx(int width, int style, const TRVTag& tag, qint32 color) {
  auto* item = new TRVBreakItemInfo(this, width, style, color);
  // ParaNo 0 rather than -1 keeps AppendItem from joining the break to the previous paragraph.
  item->ParaNo = 0;
  item->Tag = tag;
  AppendItem(QByteArray(), item);
}

// ---- removing -----------------------------------------------------------------

void TCustomRVData::freeItem(TCustomRVItemInfo* item, bool clearing) {
  // The marker leaves its list while the item still exists, the checkpoint is unlinked and counted
  // out, and only then is the item deleted.
  if (!item) return;
  if (item->StyleNo == rvsListMarker)
    removeMarkerFromList(static_cast<TRVMarkerItemInfo*>(item), clearing);
  if (TRVCPInfo* cp = item->Checkpoint) {
    unlinkCheckpoint(cp, true);
    delete cp;
    item->Checkpoint = nullptr;
  }
  delete item;
}

// Listeners hear of the item before it is freed; component items also get a destroy control
// action.
void TCustomRVData::announceDestroy(int itemNo) {
  TCustomRVItemInfo* item = (*items_)[itemNo].item;
  if (!item) return;
  DoItemAction(rviaDestroying, item, (*items_)[itemNo].text, this);
  if (item->StyleNo == rvsComponent) DoControlAction(rvcaDestroy, itemNo, item);
}

// After the marker leaves, the markers behind it move down by one index. During clearing,
// renumbering is skipped since every marker goes; an emptied list is dropped at once.
void TCustomRVData::removeMarkerFromList(TRVMarkerItemInfo* marker, bool clearing) {
  TRVMarkerList* list = GetMarkers(false);
  if (!list) return;
  const int index = IndexOfMarker(marker, list);
  if (index < 0) return;
  list->Delete(index);
  if (list->Count() == 0) {
    dropMarkerList(list);
    return;
  }
  if (clearing) return;
  for (int i = index; i < list->Count(); ++i) list->Get(i)->MarkerIndex = i;
  // Renumber the marker's own list and the one that follows in its place.
  if (index < list->Count()) RecalcCounters(list, index, GetRVStyle());
  // Then the removed marker's own list is renumbered from its next member behind the gap, if any.
  for (int i = index; i < list->Count(); ++i) {
    if (list->Get(i)->ListNo == marker->ListNo) {
      RecalcCounters(list, i, GetRVStyle());
      break;
    }
  }
}

// Bad ranges do nothing and count is clipped: with 10 items, DeleteItems(8, 5) removes items 8 and
// 9. All slots are freed first, then erased in one step with one touchItems.
void TCustomRVData::DeleteItems(int first, int count) {
  if (first < 0 || first >= ItemCount() || count <= 0) return;
  count = std::min(count, ItemCount() - first);
  for (int i = first; i < first + count; ++i) {
    announceDestroy(i);
    countHolder((*items_)[i].item, -1);
    freeItem((*items_)[i].item, false);
    (*items_)[i].item = nullptr;
  }
  (*items_).erase((*items_).begin() + first, (*items_).begin() + first + count);
  touchItems();
}

// Unlike AppendItem, paragraph flags and checkpoints are left as given; only a marker is
// registered.
void TCustomRVData::InsertItemRaw(int index, const QByteArray& text, TCustomRVItemInfo* item) {
  insertEntry(index, text, item);
  if (item->StyleNo == rvsListMarker) AddMarkerInList(index);
}

// The item is taken out without being announced or freed; the caller owns it, and any checkpoint
// stays on it.
TCustomRVItemInfo* TCustomRVData::RemoveItemRaw(int index) {
  TCustomRVItemInfo* item = (*items_)[index].item;
  (*items_).erase((*items_).begin() + index);
  touchItems();
  countHolder(item, -1);
  if (item->StyleNo == rvsListMarker)
    removeMarkerFromList(static_cast<TRVMarkerItemInfo*>(item), false);
  return item;
}

// Takes ownership of the given pairs and empties the caller's vector; texts are moved in.
void TCustomRVData::InsertItemsRaw(int index, std::vector<std::pair<QByteArray, TCustomRVItemInfo*>>& items) {
  std::vector<Entry> run;
  run.reserve(items.size());
  for (auto& e : items) run.push_back(Entry{std::move(e.first), e.second});
  items.clear();
  (*items_).insert((*items_).begin() + index, std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
  touchItems();
  for (const Entry& e : run) countHolder(e.item, 1);
  // Markers join their list in document order, as one-by-one insertion does.
  std::vector<int> markerItems;
  for (int i = index; i < index + int(run.size()); ++i)
    if ((*items_)[i].item->StyleNo == rvsListMarker) markerItems.push_back(i);
  // With none or one marker, the one-by-one path is used.
  if (markerItems.size() < 2) {
    for (int i : markerItems) AddMarkerInList(i);
    return;
  }
  // Many markers (a pasted list) go in as one run and are numbered once.
  TRVMarkerList* list = GetMarkers(true);
  std::vector<TRVMarkerItemInfo*> markers;
  markers.reserve(markerItems.size());
  for (int i : markerItems) {
    auto* m = static_cast<TRVMarkerItemInfo*>((*items_)[i].item);
    if (m->MarkerIndex >= 0 && IndexOfMarker(m, list) >= 0) continue;  // already listed
    markers.push_back(m);
  }
  if (markers.empty()) return;
  // The run goes into the marker list after the nearest marker before the first inserted one, or
  // at the front when there is none.
  const TRVMarkerItemInfo* before = FindMarkerBefore(markerItems.front());
  const int at = before ? IndexOfMarker(const_cast<TRVMarkerItemInfo*>(before), list) + 1 : 0;
  list->InsertRun(at, markers);
  // Markers from the insertion point on get their new positions in the list.
  for (int i = at; i < list->Count(); ++i) list->Get(i)->MarkerIndex = i;
  // Counters are not recalculated while loading as part of an item or while recalculation is
  // deferred.
  if (!(State & rvstLoadingAsPartOfItem) && !deferMarkerRecalc_) recalcListsFrom(list, at, markers);
}

// Renumbers, from the place `from` on, every list that one of the markers belongs to.
void TCustomRVData::recalcListsFrom(TRVMarkerList* list, int from, const std::vector<TRVMarkerItemInfo*>& markers) {
  // Each list number is renumbered once, from its first member at or after `from`.
  std::vector<int> done;
  for (const TRVMarkerItemInfo* m : markers) {
    if (std::find(done.begin(), done.end(), m->ListNo) != done.end()) continue;
    done.push_back(m->ListNo);
    for (int i = from; i < list->Count(); ++i)
      if (list->Get(i)->ListNo == m->ListNo) {
        RecalcCounters(list, i, GetRVStyle());
        break;
      }
  }
}

// The reverse of InsertItemsRaw: the removed texts and items go back to the caller, who owns them.
// A bad range leaves `items` empty and the document unchanged.
void TCustomRVData::RemoveItemsRaw(int first, int count,
                                   std::vector<std::pair<QByteArray, TCustomRVItemInfo*>>& items) {
  items.clear();
  if (first < 0 || count <= 0 || first + count > ItemCount()) return;
  items.reserve(size_t(count));
  // Texts are moved out before their slots are erased.
  for (int i = first; i < first + count; ++i) items.emplace_back(std::move((*items_)[i].text), (*items_)[i].item);
  (*items_).erase((*items_).begin() + first, (*items_).begin() + first + count);
  touchItems();
  for (const auto& e : items) countHolder(e.second, -1);
  std::vector<TRVMarkerItemInfo*> markers;
  for (const auto& e : items)
    if (e.second->StyleNo == rvsListMarker) markers.push_back(static_cast<TRVMarkerItemInfo*>(e.second));
  TRVMarkerList* list = GetMarkers(false);
  if (markers.size() < 2 || !list) {
    for (TRVMarkerItemInfo* m : markers) removeMarkerFromList(m, false);
    return;
  }
  // Many markers leave their list in one pass; the lists they leave, and the
  // one that follows in their place, are numbered once.
  std::vector<int> places;
  places.reserve(markers.size());
  for (TRVMarkerItemInfo* m : markers)
    if (const int i = IndexOfMarker(m, list); i >= 0) places.push_back(i);
  if (places.empty()) return;
  // DeleteAt gets ascending, distinct positions.
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  list->DeleteAt(places);
  if (list->Count() == 0) {
    dropMarkerList(list);
    return;
  }
  // Markers before the lowest removed position keep their indices.
  const int from = places.front();
  for (int i = from; i < list->Count(); ++i) list->Get(i)->MarkerIndex = i;
  // The list now at the first gap is renumbered, and then each removed marker's own list from its
  // next member.
  if (from < list->Count()) RecalcCounters(list, from, GetRVStyle());
  recalcListsFrom(list, from, markers);
}

void TCustomRVData::AttachCheckpoint(int itemNo, TRVCPInfo* cp) {
  // Counted in after linking; ItemNo is set directly rather than through UpdateCheckpointItemNos.
  insertCheckpoint(itemNo, cp);
  cp->ItemNo = itemNo;
  ++cpCount_;
}

// Returns the checkpoint unlinked and cut from its item for the caller to own, or null when the
// item has none.
TRVCPInfo* TCustomRVData::DetachCheckpoint(int itemNo) {
  TCustomRVItemInfo* item = (*items_)[itemNo].item;
  TRVCPInfo* cp = item->Checkpoint;
  if (!cp) return nullptr;
  unlinkCheckpoint(cp, true);
  item->Checkpoint = nullptr;
  cp->ItemInfo = nullptr;
  return cp;
}

void TCustomRVData::Clear() {
  // A sharer clears only its own checkpoints, markers and properties and then shows its own empty
  // list again.
  if (itemsOwner_) {
    // The shown items are the source's: only this document's own state goes.
    delete pendingCP_;
    pendingCP_ = nullptr;
    firstCP_ = lastCP_ = nullptr;
    cpCount_ = 0;
    markers_.reset();
    DocProperties.clear();
    detachItems();
    return;
  }
  // A clearing flag set by an outer caller is kept when this call ends.
  const bool wasClearing = State & rvstClearing;
  State |= rvstClearing;
  State &= ~(0x200000u | 0x400000u);
  // Every item is announced before any is freed, so listeners still see the whole document.
  for (int i = 0; i < ItemCount(); ++i) announceDestroy(i);
  // clearing = true spares renumbering for markers that are all leaving.
  for (Entry& e : (*items_)) freeItem(e.item, true);
  (*items_).clear();
  touchItems();
  // The count drops to zero in one step, with one notification instead of one per item.
  if (widgetHolders_ != 0) {
    widgetHolders_ = 0;
    WidgetHoldersChanged();
  }
  delete pendingCP_;
  pendingCP_ = nullptr;
  firstCP_ = lastCP_ = nullptr;
  cpCount_ = 0;
  // A document that numbers its own markers forgets them with its items.
  if (GetAbsoluteRootData() == this || GetMarkers(false) == markers_.get()) markers_.reset();
  DocProperties.clear();
  if (!wasClearing) State &= ~rvstClearing;
}

// ---- whole document -------------------------------------------------------------

void TCustomRVData::AppendFrom(TCustomRVData& source) {
  // Throws ERichTextError when the two documents keep different tag types.
  if (TagsArePChars() != source.TagsArePChars())
    throw ERichTextError("Can't assign RichText to RichText - tags types mismatch");
  // Items shown from another document are not the sharer's to move.
  if (source.itemsOwner_ || itemsOwner_) return;
  // The source's items are swapped out at once, so its list is empty while they are re-added here;
  // its checkpoint and marker state is then reset, since it points to items it no longer has.
  std::vector<Entry> moved;
  moved.swap((*source.items_));
  source.touchItems();
  if (source.widgetHolders_ != 0) {
    source.widgetHolders_ = 0;
    source.WidgetHoldersChanged();
  }
  TRVCPInfo* sourcePending = source.pendingCP_;
  source.pendingCP_ = nullptr;
  source.firstCP_ = source.lastCP_ = nullptr;
  source.cpCount_ = 0;
  if (source.markers_) source.markers_->Clear();
  for (Entry& e : moved) {
    TCustomRVItemInfo* item = e.item;
    // Continuation items get ParaNo -1 so AppendItem joins them to the item before them here and
    // takes its paragraph number.
    if (item->GetSameAsPrev()) item->ParaNo = -1;
    // Checkpoints travel with their items: AppendItem relinks them here.
    if (TRVCPInfo* cp = item->Checkpoint) {
      cp->Prev = cp->Next = nullptr;
      item->Checkpoint = nullptr;
      AppendCheckpoint(cp->Name, cp->RaiseEvent, cp->Tag);
      // The rebuilt checkpoint keeps the Persistent flag of the old one.
      pendingCP_->Persistent = cp->Persistent;
      delete cp;
    }
    // -1 marks the marker as unlisted, so AddItemAsIs registers it in this document's list.
    if (item->StyleNo == rvsListMarker) static_cast<TRVMarkerItemInfo*>(item)->MarkerIndex = -1;
    AppendItem(e.text, item);
  }
  if (sourcePending) {
    // The source's waiting checkpoint moves here only when none waits here, and is counted since
    // AppendCheckpoint was not used; otherwise it is deleted.
    if (!pendingCP_) {
      pendingCP_ = sourcePending;
      ++cpCount_;
    } else {
      delete sourcePending;
    }
  }
  // The source is left empty with its counters reset.
  source.Clear();
}

// Every item of the paragraph holding itemNo gets the first item's paragraph number; itemNo is
// clamped first.
void TCustomRVData::NormalizeParaStyles(int itemNo) {
  if (ItemCount() == 0) return;
  itemNo = std::clamp(itemNo, 0, ItemCount() - 1);
  const int first = GetFirstParaItem(itemNo);
  const int paraNo = (*items_)[first].item->ParaNo;
  for (int i = first + 1; i < ItemCount() && !(*items_)[i].item->IsParaStart(); ++i)
    (*items_)[i].item->ParaNo = paraNo;
}

// Non-text items never merge. When either text is empty, merging is allowed if allowEmpty or the
// second item continues the line. Otherwise style number, Unicode-ness, hint and tag must match,
// the second item must carry no checkpoint and the style must not be protected against change or
// concatenation. For "ab" followed by an empty item that does not continue, with allowEmpty false,
// the answer is false.
bool TCustomRVData::CanMergeTextItems(int itemNo1, bool allowEmpty, int itemNo2) const {
  const Entry& a = (*items_)[itemNo1];
  const Entry& b = (*items_)[itemNo2];
  if (a.item->StyleNo < 0 || b.item->StyleNo < 0) return false;
  const bool continues = b.item->GetSameAsPrev();
  if ((!a.text.isEmpty() && b.text.isEmpty()) || a.text.isEmpty()) return allowEmpty || continues;
  if (a.item->StyleNo != b.item->StyleNo) return false;
  if (!allowEmpty && !continues) return false;
  const TRVStyle* style = GetRVStyle();
  const int s1 = GetActualStyle(a.item), s2 = GetActualStyle(b.item);
  const bool u1 = style && s1 < style->TextStyles().Count() && style->TextStyles().At(s1)->Unicode;
  const bool u2 = style && s2 < style->TextStyles().Count() && style->TextStyles().At(s2)->Unicode;
  if (u1 != u2) return false;
  if (a.item->Hint != b.item->Hint) return false;
  if (TagsArePChars() ? a.item->Tag.Str != b.item->Tag.Str : a.item->Tag.Int != b.item->Tag.Int)
    return false;
  if (b.item->Checkpoint) return false;
  if (style && s1 >= 0 && s1 < style->TextStyles().Count() &&
      (style->TextStyles().At(s1)->Protection & (rvprModifyProtect | rvprConcateProtect)))
    return false;
  return true;
}

void TCustomRVData::MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                                    TRVIntegerList& usedList) const {
  // Each item marks the text, paragraph and list styles it uses.
  for (const Entry& e : (*items_)) e.item->MarkStylesInUse(usedText, usedPara, usedList);
}

void TCustomRVData::UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                                 const TRVIntegerList& listMap) {
  for (Entry& e : (*items_)) e.item->UpdateStyles(textMap, paraMap, listMap);
}

// Removes styles nothing refers to in the chosen categories and renumbers every reference left;
// categories not chosen start fully marked, so none of their styles are removed.
void TCustomRVData::RemoveUnusedStyles(bool textStyles, bool paraStyles, bool listStyles) {
  TRVStyle* style = GetRVStyle();
  if (!style) return;
  TFontInfos& texts = style->TextStyles();
  TParaInfos& paras = style->ParaStyles();
  TRVListInfos& lists = style->ListStyles();
  TRVIntegerList usedText = TRVIntegerList::CreateFilled(texts.Count(), textStyles ? 0 : 1);
  TRVIntegerList usedPara = TRVIntegerList::CreateFilled(paras.Count(), paraStyles ? 0 : 1);
  TRVIntegerList usedList = TRVIntegerList::CreateFilled(lists.Count(), listStyles ? 0 : 1);
  // A default Unicode style out of range is reset to -1; a valid one is always kept.
  if (style->DefUnicodeStyle >= texts.Count()) style->DefUnicodeStyle = -1;
  if (style->DefUnicodeStyle >= 0) usedText.SetItem(style->DefUnicodeStyle, 1);
  // Standard styles are kept, but only in the categories being cleaned.
  auto markStandard = [](TCustomRVInfos& c, TRVIntegerList& used, bool cleaned) {
    if (!cleaned) return;
    for (int i = 0; i < c.Count(); ++i)
      if (c.Item(i)->Standard) used.SetItem(i, 1);
  };
  markStandard(texts, usedText, textStyles);
  markStandard(paras, usedPara, paraStyles);
  markStandard(lists, usedList, listStyles);
  MarkStylesInUse(usedText, usedPara, usedList);

  // Closure over references: paragraphs first (their default text styles).
  auto closeRefs = [](TCustomRVInfos& c, TRVIntegerList& used, auto nextOf) {
    // Repeats until nothing changes, since marking a base style can make that style's own base
    // needed; references out of range become -1.
    bool changed = true;
    while (changed) {
      changed = false;
      for (int i = 0; i < c.Count(); ++i) {
        if (!used[i]) continue;
        TCustomRVInfo* s = c.Item(i);
        auto mark = [&](std::int32_t& ref) {
          if (ref >= c.Count()) ref = -1;
          if (ref >= 0 && !used[ref]) {
            used.SetItem(ref, 1);
            changed = true;
          }
        };
        mark(s->BaseStyleNo);
        if (std::int32_t* next = nextOf(s)) mark(*next);
      }
    }
  };
  closeRefs(paras, usedPara,
            [](TCustomRVInfo* s) { return &static_cast<TParaInfo*>(s)->NextParaNo; });
  // The default text styles of used paragraphs are marked before the text closure, so their base
  // and next styles are kept too.
  for (int i = 0; i < paras.Count(); ++i) {
    if (!usedPara[i]) continue;
    std::int32_t& def = paras.Items(i)->DefStyleNo;
    if (def >= texts.Count()) def = -1;
    if (def >= 0) usedText.SetItem(def, 1);
  }
  closeRefs(texts, usedText,
            [](TCustomRVInfo* s) { return &static_cast<TFontInfo*>(s)->NextStyleNo; });
  closeRefs(lists, usedList, [](TCustomRVInfo*) -> std::int32_t* { return nullptr; });

  // Map: for a used style i, 1 + the number of unused styles before it.
  auto makeMap = [](const TRVIntegerList& used) {
    TRVIntegerList map;
    int removed = 0;
    for (int i = 0; i < used.Count(); ++i) {
      // For example, used = [1,0,1,1,0,1] gives map [1,1,2,2,2,3].
      map.Add(1 + removed);
      if (!used[i]) ++removed;
    }
    return map;
  };
  const TRVIntegerList textMap = makeMap(usedText);
  const TRVIntegerList paraMap = makeMap(usedPara);
  const TRVIntegerList listMap = makeMap(usedList);
  auto renum = [](std::int32_t& ref, const TRVIntegerList& map) {
    // With that map, old style 5 becomes 5 - 3 + 1 = 3 and old 2 becomes 1, matching the removal
    // of styles 1 and 4.
    if (ref >= 0 && ref < map.Count()) ref = ref - map[ref] + 1;
  };
  auto deleteUnused = [](TCustomRVInfos& c, const TRVIntegerList& used) {
    // Deleting from the end keeps the lower indices valid while the loop runs.
    for (int i = c.Count() - 1; i >= 0; --i)
      if (!used[i]) c.Delete(i);
  };
  deleteUnused(texts, usedText);
  deleteUnused(paras, usedPara);
  deleteUnused(lists, usedList);
  for (int i = 0; i < texts.Count(); ++i) {
    TFontInfo* s = texts.Items(i);
    renum(s->BaseStyleNo, textMap);
    renum(s->NextStyleNo, textMap);
  }
  for (int i = 0; i < paras.Count(); ++i) {
    TParaInfo* s = paras.Items(i);
    renum(s->BaseStyleNo, paraMap);
    renum(s->NextParaNo, paraMap);
    renum(s->DefStyleNo, textMap);
  }
  for (int i = 0; i < lists.Count(); ++i) renum(lists.Items(i)->BaseStyleNo, listMap);
  renum(style->DefUnicodeStyle, textMap);
  // Items are remapped with the same maps before AfterDeleteStyles is called.
  UpdateStyles(textMap, paraMap, listMap);
  AfterDeleteStyles(textMap, paraMap, listMap);
}

QByteArray TCustomRVData::SaveTextToBytes(int lineWidth, bool textOnly, bool unicode,
                                          bool writeHeader, bool selectionOnly) const {
  QByteArray out;
  // The UTF-16 little-endian byte order mark is written only when a header is wanted.
  if (unicode && writeHeader) out.append("\xFF\xFE", 2);
  // Line breaks are written in the output encoding: CR LF as byte pairs for UTF-16.
  const QByteArray crlf = unicode ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n");
  int first = 0, firstOffs = 0, last = ItemCount() - 1, lastOffs = 0;
  if (ItemCount() == 0) return out;
  lastOffs = GetOffsAfterItem(last);
  // A selection inside a single item is exported by that item alone, through PartialAsText.
  if (int partialNo = -1; selectionOnly && GetPartialSelection(partialNo)) {
    const TCustomRVItemInfo* item = (*items_)[partialNo].item;
    QByteArray t = item->PartialAsText(lineWidth, const_cast<TCustomRVData*>(this), textOnly, unicode);
    // Items that cannot produce UTF-16 give 8-bit text, converted with the document's default code
    // page.
    if (unicode && !item->GetBoolValue(rvbpCanSaveUnicode)) t = AnsiToUnicode(GetDefaultCodePage(), t);
    return out + t;
  }
  if (selectionOnly) {
    GetSelBounds(first, firstOffs, last, lastOffs, true);
    // An invalid selection yields only the header, if one was written.
    if (first < 0 || last < first || last >= ItemCount()) return out;
  } else {
    firstOffs = GetOffsBeforeItem(0);
  }
  auto* self = const_cast<TCustomRVData*>(this);
  // The owner may write any item's text itself.
  auto supplied = [&](int i) {
    QByteArray t;
    if (!self->DoSaveItemToFile(QString(), this, i, rvsfText, unicode, t)) return false;
    out += t;
    return true;
  };
  auto nonText = [&](int i) {
    const Entry& e = (*items_)[i];
    // In textOnly mode non-text items are written only when they report AlwaysInText.
    if (textOnly && !e.item->GetBoolValue(rvbpAlwaysInText)) return;
    if (supplied(i)) return;
    QByteArray t = e.item->AsText(lineWidth, const_cast<TCustomRVData*>(this), e.text, textOnly,
                                  unicode);
    if (unicode && !e.item->GetBoolValue(rvbpCanSaveUnicode)) t = AnsiToUnicode(GetDefaultCodePage(), t);
    out += t;
  };
  // A selection that starts inside a list paragraph starts with its marker.
  if (selectionOnly) {
    const int paraStart = GetFirstParaItem(first);
    if (paraStart != first && (*items_)[paraStart].item->StyleNo == rvsListMarker) nonText(paraStart);
  }
  for (int i = first; i <= last; ++i) {
    const Entry& e = (*items_)[i];
    // A line break goes before each paragraph start except the first exported item.
    if (i > first && e.item->IsParaStart()) out += crlf;
    if (e.item->StyleNo >= 0) {
      if (supplied(i)) continue;
      const int opts = e.item->ItemOptions;
      // For the single item "hello" with firstOffs 3 and lastOffs 5, CopyCharacters takes 2
      // characters from offset 3: "ll".
      const int from = i == first ? firstOffs : 1;
      const int to = i == last ? lastOffs : ItemLength(i) + 1;
      const QByteArray text = CopyCharacters(e.text, from, to - from, opts);
      // 8-bit text going to UTF-16 uses its own style's code page; UTF-16 going to 8-bit uses the
      // document default code page.
      if (unicode == e.item->IsUnicode()) out += text;
      else if (unicode) out += AnsiToUnicode(GetStyleCodePage(GetActualStyle(e.item)), text);
      else out += UnicodeToAnsi(GetDefaultCodePage(), text);
    } else {
      if (i == first && firstOffs >= 1) continue;  // the selection starts after it
      if (i == last && lastOffs < 1) continue;     // and ends before it
      nonText(i);
    }
  }
  return out;
}

// A prefix with a colon or a leading slash is used alone, otherwise it is appended to path as is.
// imageSaveNo is raised before each try, so with prefix "img", path "/out/", number 0 and ".png",
// the first name tried is "/out/img1.png". Names are tried until one is free, or with
// overrideFiles until one is an existing writable regular file that is not a link.
QString TCustomRVData::GetNextFileName(const QString& imagePrefix, const QString& path,
                                      bool overrideFiles, int& imageSaveNo,
                                      const QString& extension) {
  const bool absolute = imagePrefix.contains(QLatin1Char(':')) || imagePrefix.startsWith(QLatin1Char('/'));
  const QString base = absolute ? imagePrefix : path + imagePrefix;
  while (true) {
    ++imageSaveNo;
    const QString name = base + QString::number(imageSaveNo) + extension;
    const QFileInfo info(name);
    if (!info.exists() && !info.isSymLink()) return name;
    if (overrideFiles && info.isFile() && !info.isSymLink() && info.isWritable()) return name;
  }
}

// ---- list markers ------------------------------------------------------------------

TRVMarkerList* TCustomRVData::GetMarkers(bool allowCreate) { return GetAbsoluteRootData()->OwnMarkers(allowCreate); }

TRVMarkerList* TCustomRVData::OwnMarkers(bool allowCreate) {
  // Created on demand and chained to the previous marker list from GetPrevMarkers.
  if (!markers_ && allowCreate) {
    markers_ = std::make_unique<TRVMarkerList>();
    markers_->PrevMarkerList = GetPrevMarkers();
  }
  return markers_.get();
}

// The owning document is searched among this document and its parents, then at the absolute root.
void TCustomRVData::dropMarkerList(const TRVMarkerList* list) {
  for (TCustomRVData* d = this; d; d = d->GetParentData())
    if (d->markers_.get() == list) {
      d->markers_.reset();
      return;
    }
  TCustomRVData* root = GetAbsoluteRootData();
  if (root->markers_.get() == list) root->markers_.reset();
}

// Only this document's own items before itemNo are searched; null when there is none.
TRVMarkerItemInfo* TCustomRVData::FindMarkerBefore(int itemNo) const {
  for (int i = std::min(itemNo, ItemCount()) - 1; i >= 0; --i)
    if ((*items_)[i].item->StyleNo == rvsListMarker)
      return static_cast<TRVMarkerItemInfo*>((*items_)[i].item);
  return nullptr;
}

void TCustomRVData::AddMarkerInList(int itemNo) {
  auto* marker = static_cast<TRVMarkerItemInfo*>((*items_)[itemNo].item);
  TRVMarkerList* list = GetMarkers(true);
  // A marker not yet listed has no index; a listed one is found by its cache.
  if (marker->MarkerIndex >= 0 && IndexOfMarker(marker, list) >= 0) return;
  // Appending at the end (the common case while reading) needs no search.
  TRVMarkerItemInfo* before = nullptr;
  // When the item is the last one, the last marker already listed is taken to come before it.
  if (itemNo == ItemCount() - 1 && list->Count() > 0) {
    before = list->Get(list->Count() - 1);
  } else {
    before = FindMarkerBefore(itemNo);
  }
  InsertMarker(list, marker, before);
  // Markers after the new one move up by one position.
  for (int i = marker->MarkerIndex + 1; i < list->Count(); ++i) list->Get(i)->MarkerIndex = i;
  if (!(State & rvstLoadingAsPartOfItem) && !deferMarkerRecalc_)
    RecalcCounters(list, marker->MarkerIndex, GetRVStyle());
}

// An index out of range appends a new paragraph holding only a marker and returns its index. A
// paragraph that already starts with a marker has it changed in place, after which all counters
// are recalculated. A full-width paragraph gets no marker and returns -1; otherwise the marker
// goes before the paragraph's first item.
int TCustomRVData::SetParaListMarker(int itemNo, int listNo, bool reset, int paraNo,
                                     int startFrom, int level) {
  if (itemNo < 0 || itemNo >= ItemCount()) {
    auto* marker = new TRVMarkerItemInfo(this, reset, startFrom, level, listNo);
    int p = paraNo;
    if (p < 0) p = ItemCount() > 0 ? (*items_).back().item->ParaNo : 0;
    // The last item must not stay a lone marker, so an empty text item first completes its
    // paragraph.
    if (ItemCount() > 0 && (*items_).back().item->StyleNo == rvsListMarker)
      AddTextItem(QByteArray(), 0, -1);
    marker->ParaNo = p;
    QByteArray text;
    marker->Inserting(this, text, false);
    (*items_).push_back(Entry{text, marker});
    touchItems();
    marker->Inserted(this, ItemCount() - 1);
    AddMarkerInList(ItemCount() - 1);
    return ItemCount() - 1;
  }
  itemNo = GetFirstParaItem(itemNo);
  if (IsFullLine(itemNo)) return -1;
  TCustomRVItemInfo* first = (*items_)[itemNo].item;
  if (first->StyleNo == rvsListMarker) {
    auto* marker = static_cast<TRVMarkerItemInfo*>(first);
    marker->ListNo = listNo;
    marker->Level = level;
    marker->StartFrom = startFrom;
    marker->UseStartFrom = reset;
    RecalcAllCounters(GetMarkers(true), GetRVStyle());
    return itemNo;
  }
  auto* marker = new TRVMarkerItemInfo(this, reset, startFrom, level, listNo);
  marker->ParaNo = first->ParaNo;
  // Only the page-break flag moves to the marker; the first item becomes a continuation of the
  // marker's line.
  marker->ItemOptions = first->ItemOptions & (rvioPageBreakBefore);
  first->ItemOptions = (first->ItemOptions | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
  QByteArray text;
  marker->Inserting(this, text, false);
  insertEntry(itemNo, text, marker);
  marker->Inserted(this, itemNo);
  AddMarkerInList(itemNo);
  return itemNo;
}

int TCustomRVData::GetParaListMarker(int itemNo, int& listNo, bool& reset, int& startFrom,
                                     int& level) const {
  // Returns the index of the paragraph's marker, or -1 with the outputs untouched when the index
  // is out of range or the paragraph has no marker.
  if (itemNo < 0 || itemNo >= ItemCount()) return -1;
  itemNo = GetFirstParaItem(itemNo);
  const TCustomRVItemInfo* first = (*items_)[itemNo].item;
  if (first->StyleNo != rvsListMarker) return -1;
  auto* marker = static_cast<const TRVMarkerItemInfo*>(first);
  listNo = marker->ListNo;
  reset = marker->UseStartFrom;
  startFrom = marker->StartFrom;
  level = marker->Level;
  return itemNo;
}

// ---- routines -----------------------------------------------------------------------

void ReplaceSubstring(QByteArray& s, const QByteArray& oldText, const QByteArray& newText) {
  // An empty pattern would match at every position, so it changes nothing.
  if (oldText.isEmpty()) return;
  qsizetype from = 0;
  while (true) {
    const qsizetype at = s.indexOf(oldText, from);
    if (at < 0) return;
    s.replace(at, oldText.size(), newText);
    // With s "aaa", old "a" and new "aa", the result is "aaaaaa": text just put in is never
    // searched again.
    from = at + newText.size();  // go on after the replacement
  }
}

int FindItemOrContainer(const TCustomRVData* rvData, int startItemNo, const TCustomRVItemInfo* item) {
  // Compares item pointers among this document's top-level items from startItemNo on; a negative
  // start counts as 0, and -1 means not found.
  for (int i = std::max(startItemNo, 0); i < rvData->ItemCount(); ++i)
    if (rvData->GetItem(i) == item) return i;
  return -1;
}

// ------------------------------------------------------------- positions in the document tree

int TCustomRVData::CompareItemPositions(int itemNo1, const TCustomRVData* rvData2, int itemNo2) const {
  struct Step {
    const TCustomRVData* data;
    int itemNo;
    // The place of the sub-document below; none at the position's own level.
    std::shared_ptr<const TRVStoreSubRVData> location;
  };
  // Builds the path from the position up to the top document, each step holding the parent's item
  // number and the place of the sub-document in it.
  auto climb = [](const TCustomRVData* d, int itemNo) {
    std::vector<Step> path{{d, itemNo, nullptr}};
    // A tree deeper than this is not a document's.
    for (int guard = 0; guard < 10000; ++guard) {
      const TCustomRVData* parent = d->GetAbsoluteParentData();
      if (!parent) break;
      int parentItemNo = -1;
      std::unique_ptr<TRVStoreSubRVData> location;
      d->GetParentInfo(parentItemNo, location);
      // A document its parent cannot place ends the path there.
      if (parentItemNo < 0) break;
      path.push_back({parent, parentItemNo, std::move(location)});
      d = parent;
    }
    return path;
  };
  const std::vector<Step> a = climb(this, itemNo1), b = climb(rvData2, itemNo2);
  // The first document the two paths share decides: different item numbers give their difference
  // (item 3 against item 5 gives -2), and a position inside the item's sub-document counts as
  // after one at the item itself.
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) {
      if (a[i].data != b[j].data) continue;
      if (a[i].itemNo != b[j].itemNo) return a[i].itemNo - b[j].itemNo;
      const bool hasA = a[i].location != nullptr, hasB = b[j].location != nullptr;
      if (hasA && hasB) return a[i].location->Compare(*b[j].location);
      if (hasA) return 1;
      if (hasB) return -1;
      return 0;
    }
  // Two positions with no common document cannot be compared.
  throw ERichTextError("Error when comparing positions in the document");
}

void TCustomRVData::Beep() {
  const TRVStyle* style = GetRVStyle();
  // Beeps only when the style has sound turned on.
  if (style && style->UseSound) QApplication::beep();
}

}  // namespace tavolin
