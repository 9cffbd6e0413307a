/*
 * Implements the undo and redo records and the lists of groups that hold them. Undo or Redo on a
 * list first opens a group in the document's other list, then Perform runs each record's Undo from
 * last to first. Each Undo calls a recording operation of the document, which writes the reverse
 * into whichever list is active. Records holding items or checkpoints own them until their Undo
 * hands them back to the document, and destructors free whatever is still held. A process-wide set
 * of live documents decides whether freeing an item is reported to a document.
 */
#include "richtext/editing/RVUndo.h"

#include <algorithm>
#include <cstdlib>

#include <QSet>

#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {
// Lists outlive the editor that made them (a cell editor's list moves into
// the outer document's record): only a document still alive hears of items.
QSet<const TRVEditRVData*>& liveDocuments() {
  // Filled by SetUndoDocumentAlive; ownerData yields a list's document only while it is in this
  // set, and null otherwise, so items freed after their document is gone are reported to nobody.
  static QSet<const TRVEditRVData*> live;
  return live;
}
TRVEditRVData* ownerData(const TRVUndoList* owner) {
  TRVEditRVData* d = owner ? owner->Data() : nullptr;
  return d && liveDocuments().contains(d) ? d : nullptr;
}
}  // namespace

void SetUndoDocumentAlive(const TRVEditRVData* data, bool alive) {
  if (alive) liveDocuments().insert(data);
  else liveDocuments().remove(data);
}

void FreeUndoItem(TCustomRVItemInfo* item, TRVEditRVData* data) {
  if (!item) return;
  // The owner hears of an item that goes for good (not while it closes).
  if (data && !data->IsDestroying()) {
    QByteArray text;
    data->DoItemAction(rviaDestroying, item, text, data);
    if (item->StyleNo == rvsComponent) data->DoControlAction(rvcaDestroyInUndoList, -1, item);
  }
  delete item->Checkpoint;
  item->Checkpoint = nullptr;
  delete item;
}

bool TRVUndoItemNoInfo::GetAffectedItems(int& first, int& last) const {
  // A negative ItemNo means no range; a negative LastItemNo means the single item ItemNo.
  if (ItemNo < 0) return false;
  first = ItemNo;
  last = LastItemNo < 0 ? ItemNo : LastItemNo;
  return true;
}

TRVUndoItemInfo::~TRVUndoItemInfo() { FreeUndoItem(Item, ownerData(Owner)); }

TRVUndoItemRangeInfo::~TRVUndoItemRangeInfo() {
  for (auto& e : Items) FreeUndoItem(e.second, ownerData(Owner));
}

bool TRVUndoItemRangeInfo::GetAffectedItems(int& first, int& last) const {
  first = StartItemNo;
  // Without LastItemNo the range runs one past the held items: StartItemNo 5 with 3 items gives 5
  // to 8.
  last = LastItemNo < 0 ? StartItemNo + int(Items.size()) : LastItemNo;
  return true;
}

bool TRVUndoInsertItemsInfo::GetAffectedItems(int& first, int& last) const {
  first = ItemNo;
  // Covers at least the Count inserted items, and more when LastItemNo reaches further.
  last = std::max(LastItemNo, ItemNo + Count - 1);
  return true;
}

bool TRVUndoParaListInfo::GetAffectedItems(int& first, int& last) const {
  first = StartItemNo;
  last = StartItemNo + int(Values.size());
  return true;
}

TRVUndoDeleteCPInfo::~TRVUndoDeleteCPInfo() { delete HeldCheckpoint; }

// ---- reversing each record through the recording primitives --------------------

void TRVUndoReformateRange::Undo(TRVEditRVData& data) {
  if (Numbering) data.AddNumberingRefresh(ItemNo);
  else data.AddReformatRange(ItemNo, LastItemNo, FormatRoot);
}

void TRVUndoChangeTextInfo::Undo(TRVEditRVData& data) { data.UndoableChangeText(ItemNo, Text); }

void TRVUndoDeleteItemInfo::Undo(TRVEditRVData& data) {
  // Item is cleared before being handed over so this record's destructor does not free what the
  // document now owns; the two records below do the same.
  TCustomRVItemInfo* item = Item;
  Item = nullptr;
  data.UndoableInsertItem(ItemNo, Text, item, true);
}

void TRVUndoModifyItemInfo::Undo(TRVEditRVData& data) {
  TCustomRVItemInfo* item = Item;
  Item = nullptr;
  data.UndoableReplaceItem(ItemNo, item, Text, false);
}

void TRVUndoReplaceItemInfo::Undo(TRVEditRVData& data) {
  TCustomRVItemInfo* item = Item;
  Item = nullptr;
  data.UndoableReplaceItem(ItemNo, item, Text, true);
}

void TRVUndoDeleteItemsInfo::Undo(TRVEditRVData& data) {
  // The items are moved out and the vector cleared, so the destructor frees none of them.
  EndItemNo = StartItemNo + int(Items.size()) - 1;
  auto items = std::move(Items);
  Items.clear();
  data.UndoableInsertItems(StartItemNo, items, true);
}

void TRVUndoDeleteSubstringInfo::Undo(TRVEditRVData& data) {
  data.UndoableInsertSubstring(ItemNo, Offset, Text);
}

void TRVUndoInsertSubstringInfo::Undo(TRVEditRVData& data) {
  data.UndoableDeleteSubstring(ItemNo, Offset, Length);
}

void TRVUndoTypingInfo::Undo(TRVEditRVData& data) {
  if (Length <= 0) return;
  QByteArray removed;
  // Takes back the last character of the run: Offset 10 and Length 3 removes the one at 12, and
  // with Length then 2 it is recorded at 13, the end of the removed run.
  data.TypingRemoveChar(ItemNo, Offset + Length - 1, removed);
  --Length;
  if (TRVUndoList* redo = data.GetActiveUndoList()) redo->AddRedoChar(removed, ItemNo, Offset + Length + 1);
}

void TRVRedoTypingInfo::Undo(TRVEditRVData& data) {
  // Unicode text takes two bytes per character. The last bytes of Text hold the earliest removed
  // position, so with Offset 13 and two characters held, the one put back goes in at 11, and the
  // active list records it as typed at 11.
  const int unit = Unicode ? 2 : 1;
  const int held = int(Text.size()) / unit;
  if (held <= 0) return;
  const QByteArray ch = Text.right(unit);
  Text.chop(unit);
  data.TypingInsertChars(ItemNo, Offset - held, ch);
  if (TRVUndoList* undo = data.GetActiveUndoList()) undo->AddTypedChar(ItemNo, Offset - held, Unicode);
}

void TRVUndoInsertItemInfo::Undo(TRVEditRVData& data) { data.UndoableDeleteItem(ItemNo); }

void TRVUndoInsertItemsInfo::Undo(TRVEditRVData& data) {
  data.UndoableDeleteItems(ItemNo, ItemNo + Count - 1);
}

void TRVUndoNewLineInfo::Undo(TRVEditRVData& data) {
  data.UndoableSetContinuesPara(ItemNo, OldContinuesPara, OldParaNo);
}

void TRVUndoBRInfo::Undo(TRVEditRVData& data) { data.UndoableSetLineBreak(ItemNo, OldLineBreak); }

void TRVUndoPageBreakInfo::Undo(TRVEditRVData& data) {
  data.UndoableSetPageBreak(ItemNo, OldPageBreak);
}

void TRVUndoExtraIntProperty::Undo(TRVEditRVData& data) {
  data.UndoableSetExtraIntProperty(ItemNo, Prop, ValueBefore);
}

void TRVUndoResizeInfo::Undo(TRVEditRVData& data) { data.UndoableResizeControl(ItemNo, Width, Height, false); }

void TRVUndoParaListInfo::Undo(TRVEditRVData& data) { data.UndoableSetParaList(StartItemNo, Values); }

void TRVUndoStyleNoInfo::Undo(TRVEditRVData& data) { data.UndoableSetStyleNo(ItemNo, OldStyleNo); }

void TRVUndoAssociatedTextStyleNoInfo::Undo(TRVEditRVData& data) {
  data.UndoableSetAssociatedTextStyle(ItemNo, OldStyleNo);
}

void TRVUndoTagInfo::Undo(TRVEditRVData& data) { data.UndoableSetTag(ItemNo, OldTag); }

void TRVUndoAddCPInfo::Undo(TRVEditRVData& data) { data.UndoableDeleteCheckpoint(ItemNo); }

void TRVUndoDeleteCPInfo::Undo(TRVEditRVData& data) {
  TRVCPInfo* cp = HeldCheckpoint;
  HeldCheckpoint = nullptr;
  data.UndoableAddCheckpoint(ItemNo, cp);
}

bool TRVUndoModifyItemProps::GetTargetIntProperty(TRVEditRVData& data, const QByteArray& name,
                                                  qint32& value) {
  if (ItemNo < 0 || ItemNo >= data.ItemCount()) return false;
  return data.GetItem(ItemNo)->GetIntPropertyValue(name, value);
}

bool TRVUndoModifyItemProps::SetTargetIntProperty(TRVEditRVData& data, const QByteArray& name,
                                                  qint32 value) {
  if (ItemNo < 0 || ItemNo >= data.ItemCount()) return false;
  return data.GetItem(ItemNo)->SetIntPropertyValue(name, value);
}

void TRVUndoModifyItemTerminator::Undo(TRVEditRVData& data) { data.AddModifyTerminator(ItemNo, !IsOpening); }

void TRVUndoModifyItemIntProperty::Undo(TRVEditRVData& data) {
  // An item number outside the document throws instead of changing anything.
  if (ItemNo < 0 || ItemNo >= data.ItemCount()) throw ERichTextError("Undo error");
  data.UndoableSetItemIntProperty(ItemNo, PropName, PropValue, ChangesSize, ChangesWidth, CreateOpposite());
}

std::unique_ptr<TRVUndoModifyItemIntProperty> TRVUndoModifyItemIntProperty::CreateOpposite() const {
  return std::make_unique<TRVUndoModifyItemIntProperty>();
}

void TRVUndoModifyItemIntProperties::Undo(TRVEditRVData& data) {
  if (ItemNo < 0 || ItemNo >= data.ItemCount()) throw ERichTextError("Undo error");
  data.UndoableSetItemIntProperties(ItemNo, Properties, ChangesSize, ChangesWidth, CreateOpposite());
}

std::unique_ptr<TRVUndoModifyItemIntProperties> TRVUndoModifyItemIntProperties::CreateOpposite() const {
  return std::make_unique<TRVUndoModifyItemIntProperties>();
}

// ---- groups ------------------------------------------------------------------------------

void TRVUndoInfos::AttachTo(TRVUndoList* list) {
  for (auto& r : Records) r->Owner = list;
}

bool TRVUndoInfos::IsSpent() const {
  // Only typing groups outlive one Perform: they are spent when their first record has no
  // characters left; every other group, and an empty one, is spent at once.
  if (Records.empty()) return true;
  const TRVUndoInfo* first = Records.front().get();
  if (auto* t = dynamic_cast<const TRVUndoTypingInfo*>(first)) return t->Length <= 0;
  if (auto* r = dynamic_cast<const TRVRedoTypingInfo*>(first)) return r->Text.isEmpty();
  return true;
}

void TRVUndoInfos::Perform(TRVEditRVData& data, bool reformat) {
  if (Records.empty()) return;
  data.Deselect();
  bool needsFormatting = false, rootFormat = false;
  const int countBefore = data.ItemCount();
  // Follow the changed items through the records in the order they are
  // undone, each record's place read in the document as it stands when that
  // record is undone: lo..hi holds every item changed so far, the items
  // before lo are where they were and those after hi moved by delta.
  int lo = 0, hi = -1, delta = 0;
  bool any = false;
  // Example: undoing an insert of 3 items at 2 gives f 2, l 4 and d -3, so lo 2, hi 1 and delta
  // -3; mapping back below yields items 2 to 4 of the current document, the ones about to be
  // deleted.
  for (int i = Count() - 1; i >= 0; --i) {
    const TRVUndoInfo* r = Records[size_t(i)].get();
    needsFormatting = needsFormatting || r->NeedsFormatting();
    rootFormat = rootFormat || r->NeedsRootFormat();
    const int d = r->GetItemCountDelta();
    int f = 0, l = 0;
    if (r->GetAffectedItems(f, l)) {
      // Items that undoing puts back go in at f: only what stood there before is touched.
      if (d > 0) l = std::max(f - 1, l - d);
    } else if (d != 0) {
      // A record that changes the count without saying where widens the range to the whole
      // document as it then stands.
      f = 0;
      l = countBefore + delta - 1;
    } else {
      continue;
    }
    // An empty range is kept as f to f - 1 rather than inverted further.
    if (l < f - 1) l = f - 1;
    if (!any) {
      lo = f;
      hi = l + d;
      any = true;
    } else {
      lo = std::min(lo, f);
      hi = std::max(hi, l) + d;
    }
    delta += d;
  }
  // Back in the document as it is now.
  const int start = std::clamp(lo, 0, std::max(0, countBefore - 1));
  // Subtracting delta turns the end back into current positions; both ends are clamped to the
  // document, and the end never falls before the start.
  const int end = std::clamp(hi - delta, start, std::max(0, countBefore - 1));

  // Taken before any record runs, while the draw items still describe the document being changed.
  auto range = any && countBefore > 0 ? data.ParaDrawRangeOf(start, end) : std::pair<int, int>(-1, -1);

  for (int i = Count() - 1; i >= 0; --i) Records[size_t(i)]->Undo(data);
  // A record that added or removed other than it said: the range cannot be trusted.
  if (data.ItemCount() - countBefore != delta) range = {-1, -1};

  if (reformat && needsFormatting) data.ReformatDrawRange(range, data.ItemCount() - countBefore);
  if (rootFormat) data.FormatEx(true);
  // Clamped because the group's caret item may lie past the end of the document the records left.
  data.SetCaretAtItem(std::clamp(CaretItem, 0, std::max(0, data.ItemCount() - 1)), CaretOffset);
}

// ---- the list ---------------------------------------------------------------------------

bool TRVUndoList::BeginGroup(quint8 kind, const QString& title, int caretItem, int caretOffset) {
  // MaxGroups 0 turns undo off: no group is opened and false is returned.
  if (MaxGroups == 0) return false;
  TRVUndoInfos* last = LastGroup();
  const bool loneTyping = last && last->Count() == 1 && last->Records.front()->Kind == rvrkTyping;
  // A new group is opened only at top level, when there is none yet, or when the last is a lone
  // typing group, which must not take other records; inside a nested group the records join the
  // last group.
  if (GroupDepth < 1 || !last || loneTyping) {
    QString t = title;
    int ci = caretItem, co = caretOffset;
    // At the MaxGroups limit the oldest group goes first.
    if (MaxGroups > 0 && Count() >= MaxGroups) groups_.erase(groups_.begin());
    last = LastGroup();
    // An empty last group is replaced, and the new group takes over its title and caret place.
    if (last && last->Records.empty()) {
      t = last->Title;
      ci = last->CaretItem;
      co = last->CaretOffset;
      groups_.pop_back();
    }
    auto g = std::make_unique<TRVUndoInfos>();
    g->Kind = kind;
    g->Title = t;
    g->CaretItem = ci;
    g->CaretOffset = co;
    groups_.push_back(std::move(g));
  }
  return true;
}

void TRVUndoList::AddRecord(std::unique_ptr<TRVUndoInfo> info) {
  TRVUndoInfos* last = LastGroup();
  if (!last) throw ERichTextError("Can't modify empty undo list");
  if (last->Count() == 1 && last->Records.front()->Kind == rvrkTyping)
    throw ERichTextError("Incorrect adding into undo list");
  info->Owner = this;
  last->Records.push_back(std::move(info));
}

void TRVUndoList::AddTypedChar(int itemNo, int offset, bool unicode) {
  if (MaxGroups == 0) return;
  // An empty last group is dropped first. A character then extends the last run when that run is
  // in the same item and the character follows its last one, and the group's caret moves on by
  // one.
  if (TRVUndoInfos* last = LastGroup(); last && last->Records.empty()) groups_.pop_back();
  if (TRVUndoInfos* last = LastGroup(); last && !last->Records.empty()) {
    if (auto* t = dynamic_cast<TRVUndoTypingInfo*>(last->Records.front().get());
        t && t->ItemNo == itemNo && offset == t->Offset + t->Length) {
      ++t->Length;
      ++last->CaretOffset;
      return;
    }
  }
  BeginGroup(rvukTyping, QString(), itemNo, offset);
  auto rec = std::make_unique<TRVUndoTypingInfo>();
  rec->Kind = rvrkTyping;
  rec->ItemNo = itemNo;
  rec->Offset = offset;
  rec->Length = 1;
  rec->Unicode = unicode;
  rec->Owner = this;
  LastGroup()->Records.push_back(std::move(rec));
}

void TRVUndoList::AddRedoChar(const QByteArray& text, int itemNo, int offset) {
  if (MaxGroups == 0) return;
  if (TRVUndoInfos* last = LastGroup(); last && last->Records.empty()) groups_.pop_back();
  if (TRVUndoInfos* last = LastGroup(); last && !last->Records.empty()) {
    if (auto* r = dynamic_cast<TRVRedoTypingInfo*>(last->Records.front().get())) {
      const int held = int(r->Text.size()) / (r->Unicode ? 2 : 1);
      // A redo character joins when it sits just before the run already held, so the run grows
      // backwards while its Offset stays at the end.
      if (r->ItemNo == itemNo && r->Offset - held == offset) {
        r->Text.append(text);
        --last->CaretOffset;
        return;
      }
    }
  }
  BeginGroup(rvukTyping, QString(), itemNo, offset);
  auto rec = std::make_unique<TRVRedoTypingInfo>();
  rec->Kind = rvrkTyping;
  rec->ItemNo = itemNo;
  rec->Offset = offset;
  rec->Text = text;
  // Unicode is judged from the byte length of the first character.
  rec->Unicode = text.size() > 1;
  rec->Owner = this;
  LastGroup()->Records.push_back(std::move(rec));
}

void TRVUndoList::AddGroup(std::unique_ptr<TRVUndoInfos> group) {
  group->AttachTo(this);
  groups_.push_back(std::move(group));
}

std::vector<std::unique_ptr<TRVUndoInfos>> TRVUndoList::TakeGroups() {
  std::vector<std::unique_ptr<TRVUndoInfos>> out;
  out.swap(groups_);
  // This list may go before the groups do (a scratch document's): they
  // belong to the list they are added to next.
  for (auto& g : out) g->AttachTo(nullptr);
  return out;
}

void TRVUndoList::DropEmptyGroup() {
  // Only an empty group at top level is dropped; inside a nested group it may still be filled.
  if (!groups_.empty() && GroupDepth < 1 && groups_.back()->Records.empty()) groups_.pop_back();
}

quint8 TRVUndoList::LastGroupKind() const { return groups_.empty() ? 0 : groups_.back()->Kind; }

void TRVUndoList::retireLastGroup() {
  TRVUndoInfos* last = LastGroup();
  if (!last) return;
  if (last->IsSpent()) {
    groups_.pop_back();
    return;
  }
  // A typing group that still holds characters stays, with its caret moved back one after an
  // undone character or forward one after a redone one.
  if (dynamic_cast<TRVUndoTypingInfo*>(last->Records.front().get())) --last->CaretOffset;
  else ++last->CaretOffset;
}

void TRVUndoList::Undo(TRVEditRVData& data) {
  if (groups_.empty()) throw ERichTextError("Undo buffer is empty");
  TRVUndoInfos* g = LastGroup();
  // The redo group is opened before any record runs, so each record's reverse lands in it.
  data.BeginRedoGroup(g->Kind, g->Title);
  g->Perform(data, true);
  retireLastGroup();
}

void TRVUndoList::Redo(TRVEditRVData& data) {
  if (groups_.empty()) throw ERichTextError("Undo buffer is empty");
  TRVUndoInfos* g = LastGroup();
  data.BeginUndoGroup(g->Kind);
  // BeginUndoGroup takes no title, so the title is copied onto the new undo group afterwards, only
  // when UndoDest is 1.
  if (TRVUndoInfos* u = data.UndoList->LastGroup(); u && data.UndoDest == 1) u->Title = g->Title;
  g->Perform(data, true);
  retireLastGroup();
}

}  // namespace tavolin
