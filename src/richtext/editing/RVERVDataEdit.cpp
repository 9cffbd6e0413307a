// Editing operations of the editable document: insertion at the caret,
// typing, deleting the selection, Delete and Backspace, Enter, style
// conversion and lists. Each runs the edit protocol: checks, one undo
// group, recorded changes, re-layout of the touched paragraphs, caret.

#include <algorithm>
#include <memory>
#include <set>

#include "richtext/editing/RVERVData.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"
#include "richtext/controls/RichTextEdit.h"

namespace tavolin {

namespace {

bool before(int i1, int o1, int i2, int o2) { return i1 < i2 || (i1 == i2 && o1 < o2); }

// Group mode raised for the life of one compound operation.
class GroupMode {
 public:
  // Raises group mode on construction and lowers it in the destructor, so each return path of the
  // enclosing command, early Beep returns included, lowers it again.
  explicit GroupMode(TRVEditRVData& d) : d_(d) { d_.SetUndoGroupMode(true); }
  ~GroupMode() { d_.SetUndoGroupMode(false); }
  // Copying is forbidden so that two guards never lower the same mode for one raise.
  GroupMode(const GroupMode&) = delete;
  GroupMode& operator=(const GroupMode&) = delete;

 private:
  // The document whose group mode is raised; it must outlive the guard.
  TRVEditRVData& d_;
};

}  // namespace

// ---------------------------------------------------------------- item factories

TCustomRVItemInfo* TRVEditRVData::createTextItem(int paraNo, int styleNo, bool continues, bool lineBreak) {
  // The Unicode flag follows the style GetActualStyleNo gives for the style and paragraph pair, so
  // bytes stored in this item must be in that style's encoding (toStyleEncoding produces them).
  // The item is unlinked and belongs to the caller until inserted.
  auto* item = new TRVTextItemInfo(this);
  item->StyleNo = styleNo;
  item->ParaNo = paraNo;
  if (IsStyleUnicode(GetActualStyleNo(styleNo, paraNo))) item->ItemOptions |= rvioUnicodeText;
  item->SetSameAsPrev(continues);
  if (lineBreak) item->SetBR(true);
  return item;
}

// Builds the item that receives the right-hand part of a split text item: same style, paragraph,
// tag and hint, only the Unicode bit of the options, and always continuing the paragraph, so
// line-break and page-break flags stay with the left part.
TCustomRVItemInfo* TRVEditRVData::createTailItem(int sourceItemNo) {
  const TCustomRVItemInfo* src = GetItem(sourceItemNo);
  auto* item = new TRVTextItemInfo(this);
  item->StyleNo = src->StyleNo;
  item->ParaNo = src->ParaNo;
  item->ItemOptions = src->ItemOptions & rvioUnicodeText;
  item->Tag = src->Tag;
  item->Hint = src->Hint;
  item->SetSameAsPrev(true);
  return item;
}

// Gives the raw bytes an item of styleNo stores: the wide text's raw bytes for a Unicode style,
// otherwise that text converted into the style's code page.
QByteArray TRVEditRVData::toStyleEncoding(const QString& s, int styleNo) const {
  const QByteArray raw = WideToRawString(s);
  if (IsStyleUnicode(styleNo)) return raw;
  return UnicodeToAnsi(GetStyleCodePage(styleNo), raw);
}

QByteArray TRVEditRVData::convertTextEncoding(const QByteArray& text, int oldStyle, int newStyle,
                                              int paraNo) const {
  // Both styles are resolved through the paragraph first. Bytes are converted only when the
  // Unicode flag differs: Unicode into a non-Unicode style goes to the new style's code page, the
  // reverse is read in the old style's code page; two styles of the same kind return the bytes as
  // they are.
  const int o = GetActualStyleNo(oldStyle, paraNo), n = GetActualStyleNo(newStyle, paraNo);
  const bool ou = IsStyleUnicode(o), nu = IsStyleUnicode(n);
  if (ou && !nu) return UnicodeToAnsi(GetStyleCodePage(n), text);
  if (!ou && nu) return AnsiToUnicode(GetStyleCodePage(o), text);
  return text;
}

// Copies the marker that opens itemNo's paragraph so a new paragraph can join the same list; null
// when that paragraph does not start with a marker. The copy loses delete protection, its own
// start value and the line, continuation and page-break flags, and MarkerIndex is reset to -1.
TRVMarkerItemInfo* TRVEditRVData::listMarkerCopy(int itemNo) {
  const int first = GetFirstParaItem(itemNo);
  if (!isMarker(first)) return nullptr;
  auto* src = static_cast<TRVMarkerItemInfo*>(GetItem(first));
  auto* m = static_cast<TRVMarkerItemInfo*>(DuplicateItem(*src, this, false));
  m->DeleteProtected = false;
  m->UseStartFrom = false;
  m->MarkerIndex = -1;
  m->ItemOptions &= ~(rvioSameAsPrev | rvioBR | rvioPageBreakBefore);
  m->ParaNo = src->ParaNo;
  return m;
}

// With recorded the copy goes in through the undo list; otherwise it goes in raw with Inserting,
// touchMarker and Inserted around it, the same sequence insertTextPieces uses for its pending
// markers, and recording is left to the caller. False when there is no marker to copy.
bool TRVEditRVData::duplicateListMarker(int itemNo, int insertAt, bool recorded) {
  TRVMarkerItemInfo* m = listMarkerCopy(itemNo);
  if (!m) return false;
  if (recorded) {
    UndoableInsertItem(insertAt, QByteArray(), m, false);
  } else {
    QByteArray t;
    m->Inserting(this, t, false);
    touchMarker(insertAt);
    InsertItemRaw(insertAt, t, m);
    m->Inserted(this, insertAt);
  }
  return true;
}

// Collects, once each and in order of first appearance, the list numbers of markers in the
// paragraphs around the range whose list style has text numbering. Commands take this before an
// edit removes markers, so refreshListNumbering can renumber those lists afterwards.
std::vector<int> TRVEditRVData::numberedListsIn(int firstItemNo, int lastItemNo) const {
  std::vector<int> lists;
  const TRVStyle* st = GetRVStyle();
  if (!st || firstItemNo < 0) return lists;
  int f = 0, l = 0;
  // Both ends are clamped to the last item, so a range reaching past the end still expands to
  // whole paragraphs.
  ExpandToPara(std::min(firstItemNo, ItemCount() - 1), std::min(lastItemNo, ItemCount() - 1), f, l);
  for (int i = f; i <= l; ++i) {
    if (!isMarker(i)) continue;
    const int listNo = static_cast<const TRVMarkerItemInfo*>(GetItem(i))->ListNo;
    if (listNo >= 0 && listNo < st->ListStyles().Count() && st->ListStyles().Items(listNo)->HasTextNumbering() &&
        std::find(lists.begin(), lists.end(), listNo) == lists.end())
      lists.push_back(listNo);
  }
  return lists;
}

// Markers after an edit may show other numbers: they are measured again
// (and again on undo), and paragraphs laid out again where a marker's size
// changed.
void TRVEditRVData::refreshListNumbering(int startItemNo, const std::vector<int>& lists) {
  // Nothing to do without collected lists or laid-out draw items; the start is clamped because
  // callers compute it around items that may since have been deleted.
  if (lists.empty() || DrawItems.Count() == 0 || ItemCount() == 0) return;
  AddNumberingRefresh(std::clamp(startItemNo, 0, ItemCount() - 1));
  relayoutNumbering();
}

// ---------------------------------------------------------------- insertion

bool TRVEditRVData::insertItemAtCaret(TCustomRVItemInfo*& item, QByteArray& text, bool useCurTag,
                                      int& itemNo, int& itemsAdded) {
  const TRVStyle* st = GetRVStyle();
  // paraToApply is the paragraph style the item brought along, applied to the item's whole
  // paragraph at the end; -1 when the item continues a paragraph or its style number is out of
  // range. Most branches below reset it to -1 when the item ends up inside a paragraph it does not
  // start.
  int paraToApply = item->GetSameAsPrev() || item->ParaNo < 0 || item->ParaNo >= st->ParaStyles().Count()
                        ? -1
                        : item->ParaNo;
  // itemsAdded is the net change in item count the caller passes to reformatAfterEdit: 2 after a
  // split (tail plus item), 0 when the item replaces an empty one, 2 when an empty item is put
  // before it.
  itemsAdded = 1;
  // List markers follow their own rules and may be dropped.
  if (item->StyleNo == rvsListMarker) return insertMarkerAtCaret(item, text, paraToApply, itemNo, itemsAdded);
  EnsureNotEmpty();
  const int ci = GetCaretItemNo();
  const int co = GetCaretItemOffs();
  const bool fullLine = item->GetBoolValue(rvbpFullWidth);
  // An item with a persistent checkpoint marks a paragraph of its own.
  const bool persistentCp = item->Checkpoint && item->Checkpoint->Persistent;
  // After a list marker such an item cannot share the marker's line.
  auto ownLineAfterMarker = [&](int markerNo) {
    return markerNo >= 0 && isMarker(markerNo) && (fullLine || (persistentCp && HasPersistentCheckpoint(markerNo)));
  };
  // By default the item continues the caret's paragraph; a full-width item, one with a persistent
  // checkpoint, or any item while nothing is laid out starts a paragraph in the current paragraph
  // style.
  if (DrawItems.Count() > 0 && !fullLine && !persistentCp) {
    item->SetSameAsPrev(true);
    item->ParaNo = GetItemPara(ci);
  } else {
    item->SetSameAsPrev(false);
    item->ParaNo = CurParaStyleNo;
  }
  // On refusal the item is freed and the caller's pointer set to null, so the caller must not
  // touch it after a false return.
  if (ParaHasOption(item->ParaNo, rvpaoReadOnly)) {
    delete item;
    item = nullptr;
    return false;
  }
  // An item with a default tag in the current text style takes the current tag; inheritTag acts
  // only while the tag is still the default.
  if (useCurTag && item->StyleNo >= 0 && item->Tag == TRVTag() && item->StyleNo == CurTextStyleNo)
    item->Tag = CurTag;
  auto inheritTag = [&](int n) {
    if (useCurTag && item->StyleNo >= 0 && item->Tag == TRVTag() && item->StyleNo == GetItem(n)->StyleNo)
      item->Tag = GetItem(n)->Tag;
  };
  // Used when the caret is before a paragraph's first item: the new item becomes the start, taking
  // that item's paragraph, line-break and page-break flags, and the old first item becomes a
  // continuation. With a line break the new item starts only a line, so no paragraph style is
  // applied.
  auto takeOverStart = [&](int n) {
    // The new item takes over the line start of item n, which continues it.
    TCustomRVItemInfo* ni = GetItem(n);
    const bool br = ni->GetBR(), pb = ni->GetPageBreakBefore();
    item->SetSameAsPrev(false);
    if (br) {
      item->SetBR(true);
      paraToApply = -1;
    }
    if (pb) item->SetPageBreakBefore(true);
    item->ParaNo = ni->ParaNo;
    UndoableSetContinuesPara(n, true, -1);
  };
  TCustomRVItemInfo* caretItem = GetItem(ci);
  // Caret on an object (StyleNo below 0), whose offsets are 0 before it and 1 after it.
  if (caretItem->StyleNo < 0) {
    if (co >= 1) {
      itemNo = ci + 1;
      paraToApply = -1;
      // Nothing may share a line after a full-line object, so the item starts its own paragraph in
      // the current style.
      if (IsFullLine(ci)) {
        item->SetSameAsPrev(false);
        item->ParaNo = CurParaStyleNo;
      }
    } else {
      itemNo = ci;
      // Before an object that starts a paragraph the new item takes over that start; before a
      // continuing object it just goes in front, within the paragraph.
      if (!caretItem->GetSameAsPrev() && !fullLine) {
        takeOverStart(ci);
      } else {
        paraToApply = -1;
        if (ownLineAfterMarker(ci - 1)) {
          // An empty text item keeps the marker's line.
          UndoableInsertItem(ci, QByteArray(), createTextItem(GetItemPara(ci), CurTextStyleNo, true, false), false);
          itemNo = ci + 1;
          ++itemsAdded;
        }
      }
    }
  } else if (ItemLength(ci) == 0) {
    if (IsParaReadOnly(ci)) {
      delete item;
      item = nullptr;
      return false;
    }
    if (ci > 0 && isMarker(ci - 1) && (fullLine || (persistentCp && ParaHasPersistentCheckpoint(ci)))) {
      // The empty item stays on the marker's line; the new item follows it.
      itemNo = ci + 1;
      paraToApply = -1;
    } else {
      if (!caretItem->GetSameAsPrev()) {
        item->SetSameAsPrev(false);
        if (caretItem->GetBR() && !fullLine) {
          item->SetBR(true);
          paraToApply = -1;
        }
      }
      if (caretItem->GetPageBreakBefore()) item->SetPageBreakBefore(true);
      if (!item->GetSameAsPrev()) item->ParaNo = caretItem->ParaNo;
      // The paragraph's persistent checkpoint passes to the item that replaces it.
      if (HasPersistentCheckpoint(ci) && !item->Checkpoint) item->Checkpoint = caretItem->Checkpoint->CreateCopy();
      UndoableDeleteItem(ci);
      itemNo = ci;
      --itemsAdded;
    }
  } else if (co <= 1 && ownLineAfterMarker(ci - 1)) {
    // Split at the start: the empty head keeps the marker's line.
    if (TextStyleHas(GetActualStyle(caretItem), rvprModifyProtect)) {
      delete item;
      item = nullptr;
      return false;
    }
    // Offset 1 is the start of a text item, so deleting from 1 to the end empties it; all its text
    // moves to a tail item, and the new item is inserted at ci+1, between the empty head and the
    // tail.
    const QByteArray tailText = GetItemTextRaw(ci);
    UndoableDeleteSubstring(ci, 1, -1);
    UndoableInsertItem(ci + 1, tailText, createTailItem(ci), false);
    itemNo = ci + 1;
    itemsAdded = 2;
    paraToApply = -1;
  } else if (co <= 1) {
    itemNo = ci;
    if (fullLine || caretItem->GetSameAsPrev()) paraToApply = -1;
    if (!caretItem->GetSameAsPrev() && !fullLine) takeOverStart(ci);
    inheritTag(ci);
  } else if (co >= ItemLength(ci) + 1) {
    itemNo = ci + 1;
    paraToApply = -1;
    inheritTag(ci);
  } else {
    // A modify-protected style forbids the split, so the item is refused.
    if (TextStyleHas(GetActualStyle(caretItem), rvprModifyProtect)) {
      delete item;
      item = nullptr;
      return false;
    }
    const QByteArray tailText = CopyCharacters(GetItemTextRaw(ci), co, ItemLength(ci) - co + 1, GetItemOptions(ci));
    UndoableDeleteSubstring(ci, co, -1);
    TCustomRVItemInfo* tail = createTailItem(ci);
    UndoableInsertItem(ci + 1, tailText, tail, false);
    itemNo = ci + 1;
    itemsAdded = 2;
    paraToApply = -1;
    inheritTag(ci);
  }
  // After a marker a normal item continues the marker's paragraph, in its paragraph style.
  if (itemNo > 0 && isMarker(itemNo - 1) && !fullLine) {
    item->SetSameAsPrev(true);
    item->ParaNo = GetItemPara(itemNo - 1);
  }
  // The document's first item cannot continue a paragraph.
  if (itemNo == 0) item->SetSameAsPrev(false);
  // A full-line item pushes what followed it onto a new paragraph with no line break.
  if (fullLine && itemNo < ItemCount()) {
    UndoableSetContinuesPara(itemNo, false, -1);
    UndoableSetLineBreak(itemNo, false);
  }
  // A break item is given paragraph 0 and is excluded from the paragraph style step below.
  if (item->StyleNo == rvsBreak) item->ParaNo = 0;
  UndoableInsertItem(itemNo, text, item, false);
  // A persistent checkpoint of the item pushed along moves back onto the new
  // one when they share a paragraph.
  if (itemNo + 1 < ItemCount()) RescuePersistentCheckpoint(itemNo + 1, true);
  // The style brought along is applied only when it differs from the one the item received, over
  // the whole paragraph the item now lies in.
  if (paraToApply >= 0 && paraToApply != item->ParaNo && item->StyleNo != rvsBreak) {
    int f = 0, l = 0;
    ExpandToPara(itemNo, itemNo, f, l);
    UndoableSetParaRange(f, l, paraToApply);
  }
  // Two persistent checkpoints never share a paragraph.
  if (itemNo + 1 < ItemCount() && !IsParaStart(itemNo + 1) && HasPersistentCheckpoint(itemNo + 1))
    UndoableSetContinuesPara(itemNo + 1, false, -1);
  return true;
}

// A list marker (a pasted list's first item) only replaces an empty
// paragraph, or the empty text after another marker; anywhere else it is
// dropped and its paragraph's text joins the caret's.
bool TRVEditRVData::insertMarkerAtCaret(TCustomRVItemInfo*& item, QByteArray& text, int paraToApply, int& itemNo,
                                        int& itemsAdded) {
  // Dropping counts as success with nothing added: the caller sees true with a null item and
  // carries on with the items after it, which then join the caret's paragraph. The checkpoint and
  // the item are both freed here.
  auto drop = [&] {
    delete item->Checkpoint;
    item->Checkpoint = nullptr;
    delete item;
    item = nullptr;
    itemsAdded = 0;
    return true;
  };
  EnsureNotEmpty();
  const int ci = GetCaretItemNo();
  TCustomRVItemInfo* caretItem = GetItem(ci);
  // Only an empty text item can be replaced; an object or non-empty text at the caret drops the
  // marker.
  if (caretItem->StyleNo < 0 || ItemLength(ci) != 0) return drop();
  if (IsParaReadOnly(ci) || ParaHasOption(CurParaStyleNo, rvpaoReadOnly)) {
    delete item;
    item = nullptr;
    return false;
  }
  auto* marker = static_cast<TRVMarkerItemInfo*>(item);
  const TRVStyle* st = GetRVStyle();
  const int listCount = st->ListStyles().Count();
  // The numbering goes on from the paragraph before when its list is the same.
  const int prevPara = ci > 0 ? GetFirstParaItem(isMarker(ci - 1) ? ci - 1 : ci) - 1 : -1;
  // A numbered list whose style has the same properties as the previous paragraph's list (per
  // SameProperties) takes over that list number, so numbering goes on instead of restarting.
  if (prevPara >= 0 && marker->ListNo >= 0 && marker->ListNo < listCount &&
      st->ListStyles().Items(marker->ListNo)->HasNumbering()) {
    const int prevStart = GetFirstParaItem(prevPara);
    if (isMarker(prevStart)) {
      const int prevList = static_cast<const TRVMarkerItemInfo*>(GetItem(prevStart))->ListNo;
      if (prevList >= 0 && prevList < listCount &&
          st->ListStyles().Items(prevList)->SameProperties(*st->ListStyles().Items(marker->ListNo), true, true))
        marker->ListNo = prevList;
    }
  }
  // The marker starts a paragraph in the current paragraph style, keeping the page break and
  // persistent checkpoint of the empty item it replaces.
  item->SetSameAsPrev(false);
  item->SetBR(false);
  if (caretItem->GetPageBreakBefore()) item->SetPageBreakBefore(true);
  item->ParaNo = CurParaStyleNo;
  if (HasPersistentCheckpoint(ci) && !item->Checkpoint) item->Checkpoint = caretItem->Checkpoint->CreateCopy();
  UndoableDeleteItem(ci);
  itemNo = ci;
  itemsAdded = 0;
  // A marker already before the empty item goes too, so the pasted one replaces it; itemsAdded -1
  // reflects two items out and one in.
  if (ci > 0 && isMarker(ci - 1)) {
    if (GetItem(ci - 1)->GetPageBreakBefore()) item->SetPageBreakBefore(true);
    UndoableDeleteItem(ci - 1);
    itemNo = ci - 1;
    itemsAdded = -1;
  }
  if (paraToApply >= 0) item->ParaNo = paraToApply;
  UndoableInsertItem(itemNo, text, item, false);
  return true;
}

// Inserts one item at the caret without opening an undo group; callers such as typeAsNewItem open
// one first. The draw range is taken before the insert so reformatAfterEdit lays out the grown
// range with the returned delta.
bool TRVEditRVData::InsertItem(TCustomRVItemInfo* item, QByteArray text, bool useCurTag) {
  EnsureNotEmpty();
  Deselect();
  // Items other than breaks and persistent checkpoint carriers take the current paragraph style;
  // insertItemAtCaret may still reassign it.
  if (item->StyleNo != rvsBreak && !(item->Checkpoint && item->Checkpoint->Persistent)) item->ParaNo = CurParaStyleNo;
  const int ci = GetCaretItemNo();
  const DrawRange r = paraDrawRange(ci, ci);
  int itemNo = 0, added = 0;
  if (!insertItemAtCaret(item, text, useCurTag, itemNo, added)) {
    Beep();
    return false;
  }
  // A dropped list marker changed nothing, so no layout is needed.
  if (!item) return true;
  reformatAfterEdit(r, added);
  SetCaretAtItem(itemNo, GetOffsAfterItem(itemNo));
  return true;
}

// 8-bit text is read in the code page of the current text style, then inserted as wide text.
bool TRVEditRVData::InsertTextAtCaret(const QByteArray& text8, bool useCurTag) {
  const int cp = GetStyleCodePage(GetActualCurTextStyleNo());
  return InsertTextAtCaretW(RawToWideString(AnsiToUnicode(cp, text8)), useCurTag);
}

bool TRVEditRVData::InsertTextAtCaretW(const QString& textIn, bool useCurTag) {
  QString text = textIn;
  // A leading U+FEFF byte-order mark is dropped; empty text counts as success with nothing
  // changed.
  if (!text.isEmpty() && text[0] == QChar(0xFEFF)) text.remove(0, 1);
  if (text.isEmpty()) return true;
  return insertTextPieces(text, useCurTag);
}
// Inserted text that now follows text of its own kind joins it: the inserted
// range moves back by one item, and the caret's offset grows when the range
// was that one item.
void TRVEditRVData::mergeWithItemBefore(int& first, int& last, int& delta, int& caretOffs) {
  // Example: the item before holds 5 characters and the range is one inserted item with caret
  // offset 3; after the merge the caret offset is 8 and first and last both move back to the
  // merged item. With a longer range the caret lies in the last item, whose text does not move, so
  // its offset stays.
  if (first <= 0 || first > last || !CanMergeTextItems(first - 1, false, first)) return;
  const int prevLen = ItemLength(first - 1);
  UndoableMergeItems(first - 1);
  if (first == last) caretOffs += prevLen;
  --first;
  --last;
  --delta;
}


// Splits text at line separators and tabs into items: the first goes through insertItemAtCaret,
// the rest wait in pending and go in raw together, then are recorded as one block before layout
// and caret placement.
bool TRVEditRVData::insertTextPieces(const QString& text, bool useCurTag) {
  EnsureNotEmpty();
  Deselect();
  const TRVStyle* st = GetRVStyle();
  // SpacesInTab below 1 makes tabs into tab items; otherwise tabs are replaced by that many spaces
  // inside the text.
  const bool tabItems = st->SpacesInTab < 1;
  const int ci = GetCaretItemNo();
  const DrawRange r = paraDrawRange(ci, ci);
  int first = -1, last = -1, delta = 0, markerItem = -1;
  bool newLine = false, lineBreak = false, pageBreak = false, refused = false;
  // The style is read once, so the pieces share the style current when insertion began.
  const int styleNo = CurTextStyleNo;
  // Items after the first wait here and go into the document as one run.
  std::vector<std::pair<QByteArray, TCustomRVItemInfo*>> pending;
  int pendingAt = -1;
  // Gives the paragraph of an item that may still be pending: indices from pendingAt on refer to
  // the pending vector, not the document.
  const auto paraOf = [&](int itemNo) {
    return pendingAt >= 0 && itemNo >= pendingAt ? pending[size_t(itemNo - pendingAt)].second->ParaNo
                                                 : GetItemPara(itemNo);
  };
  // Inserts the pending items with one raw call, then calls Inserted on each at its final index;
  // nothing is recorded here, which the caller does afterwards with RecordInsertedItems.
  const auto insertPending = [&] {
    if (pending.empty()) return;
    std::vector<TCustomRVItemInfo*> run;
    run.reserve(pending.size());
    for (const auto& e : pending) run.push_back(e.second);
    InsertItemsRaw(pendingAt, pending);
    for (size_t i = 0; i < run.size(); ++i) run[i]->Inserted(this, pendingAt + int(i));
    pendingAt = -1;
  };

  // Places one piece; a page break set by a form feed is carried by the next piece placed and then
  // cleared.
  auto place = [&](TCustomRVItemInfo* item, QByteArray t) {
    if (pageBreak) {
      item->SetPageBreakBefore(true);
      pageBreak = false;
    }
    // The first piece gets the full caret logic; its index fixes first and last, and a marker
    // opening its paragraph is remembered so later lines join that list.
    if (first < 0) {
      int at = 0, added = 0;
      if (!insertItemAtCaret(item, t, useCurTag, at, added)) {
        refused = true;
        return;
      }
      first = last = at;
      delta += added;
      const int fp = GetFirstParaItem(at);
      if (isMarker(fp)) markerItem = fp;
    } else {
      int at = last + 1;
      // Later pieces: on the same line they continue the paragraph; after a line break they start
      // a line inside it; after a paragraph separator outside a list they start a paragraph in the
      // current style. The start flags are cleared first so each case sets only its own.
      if (!newLine || lineBreak || markerItem < 0) {
        const bool wantsPB = item->GetPageBreakBefore();
        item->ItemOptions &= ~(rvioSameAsPrev | rvioBR);
        if (!newLine) {
          item->SetSameAsPrev(true);
          item->ParaNo = paraOf(last);
        } else if (lineBreak) {
          item->SetBR(true);
          item->ParaNo = paraOf(last);
        } else {
          item->ParaNo = CurParaStyleNo;
          if (wantsPB) item->SetPageBreakBefore(true);
        }
      } else {
        // Each new line of a list paragraph is an item of the list; the
        // markers wait with the text and join the list as one run.
        TRVMarkerItemInfo* m = listMarkerCopy(markerItem);
        QByteArray mt;
        m->Inserting(this, mt, false);
        touchMarker(at);
        if (pendingAt < 0) pendingAt = at;
        pending.emplace_back(std::move(mt), m);
        // The marker takes index at, so the text item follows it at at+1 and delta counts both.
        ++at;
        ++delta;
        item->SetSameAsPrev(true);
        item->ParaNo = m->ParaNo;
      }
      item->Inserting(this, t, false);
      if (pendingAt < 0) pendingAt = at;
      pending.emplace_back(std::move(t), item);
      last = at;
      ++delta;
    }
    // Separators only affect the next piece placed.
    newLine = lineBreak = false;
  };
  auto flush = [&](const QString& run) {
    if (refused) return;
    // Tabs become spaces here when they are not items.
    const QString s = tabItems ? run : ReplaceTabsW(run, st->SpacesInTab);
    // An empty run still takes the caret's place when a separator follows it.
    if (s.isEmpty() && !newLine && first >= 0) return;
    // Each run becomes a text item encoded for the style actually used in the current paragraph.
    TCustomRVItemInfo* item = createTextItem(CurParaStyleNo, styleNo, false, false);
    place(item, toStyleEncoding(s, GetActualStyleNo(styleNo, CurParaStyleNo)));
  };

  QString run;
  const int n = int(text.size());
  // Scanning stops after the first refused piece.
  for (int i = 0; i < n && !refused; ++i) {
    const char16_t ch = text[i].unicode();
    // CR, LF, form feed and U+2029 end a paragraph; vertical tab and U+2028 end a line inside one.
    if (ch == 13 || ch == 10 || ch == 12 || ch == 0x2029 || ch == 11 || ch == 0x2028) {
      flush(run);
      run.clear();
      // A CR LF or LF CR pair counts as one separator: 'a\r\nb' gives items 'a' and 'b', with no
      // empty paragraph between them.
      if (ch == 13 && i + 1 < n && text[i + 1] == QChar(10)) ++i;
      else if (ch == 10 && i + 1 < n && text[i + 1] == QChar(13)) ++i;
      newLine = true;
      lineBreak = ch == 11 || ch == 0x2028;
      // A cell's document cannot hold a page break: only the new paragraph stays.
      if (ch == 12 && IsMainData()) pageBreak = true;
    } else if (ch == 9 && tabItems) {
      // After a separator even an empty run is flushed, so a tab opening a new line follows an
      // empty text item that carries the new paragraph's start.
      if (!run.isEmpty() || newLine) flush(run);
      run.clear();
      if (refused) break;
      auto* tab = new TRVTabItemInfo(this);
      tab->StyleNo = rvsTab;
      tab->TextStyleNo = styleNo;
      tab->ParaNo = CurParaStyleNo;
      place(tab, QByteArray());
    } else if (ch == 0) {
      run += QLatin1Char(' ');  // no NUL inside item text
    } else {
      run += QChar(ch);
    }
  }
  // A trailing separator flushes an empty run, so text ending in a newline leaves an empty
  // paragraph with the caret in it.
  if (!refused && (!run.isEmpty() || newLine)) flush(run);
  insertPending();
  // first stays -1 only when the first piece was refused, which beeps and returns false.
  if (first < 0) {
    if (refused) Beep();
    return !refused;
  }
  // Pieces placed before a refusal stay in the document, but the call still beeps and returns
  // false.
  if (refused) Beep();
  // The directly inserted items go on record as one block.
  if (last > first) {
    TRVUndoInsertItemsInfo* rec = RecordInsertedItems(first + 1, last - first);
    FinishInsertedItems(first + 1, last - first, rec);
  } else if (last + 1 < ItemCount() && !IsParaStart(last + 1) && GetItemPara(last + 1) != GetItemPara(last)) {
    UndoableSetParaRange(last + 1, LastItemOfPara(last), GetItemPara(last));
  }
  // The caret offset is taken before merging: joining the next item appends text after it, so the
  // offset still holds.
  int caretOffs = GetOffsAfterItem(last);
  if (last + 1 < ItemCount() && CanMergeTextItems(last, false, last + 1)) {
    UndoableMergeItems(last);
    --delta;
  }
  mergeWithItemBefore(first, last, delta, caretOffs);
  // Lists are collected over the final range, so markers added for new lines are renumbered too.
  const std::vector<int> lists = numberedListsIn(first, last);
  reformatAfterEdit(r, delta);
  SetCaretAtItem(last, caretOffs);
  refreshListNumbering(first, lists);
  return !refused;
}

bool TRVEditRVData::InsertRVFAtCaret(const QByteArray& rvf, bool replaceSelection) {
  // Read into a document of its own that shares the style sheet, then move
  // the items in one recorded block.
  EnsureNotEmpty();
  if (!replaceSelection) Deselect();
  // A document of a class of its own, so that its items can be taken out.
  struct Extract : TCustomRVData {
    using TCustomRVData::DetachCheckpoint;
    using TCustomRVData::RemoveItemRaw;
  } tmp;
  tmp.SetRVStyle(GetRVStyle());
  tmp.SetOptions(GetOptions());
  tmp.SetRVFOptions(GetRVFOptions());
  tmp.SetRVFTextStylesReadMode(GetRVFTextStylesReadMode());
  tmp.SetRVFParaStylesReadMode(GetRVFParaStylesReadMode());
  // Unreadable or empty data beeps and changes nothing; the selection is deleted only after the
  // data has loaded.
  if (!tmp.LoadRVF(rvf) || tmp.ItemCount() == 0) {
    Beep();
    return false;
  }
  if (replaceSelection) {
    if (!DeleteSelection()) return false;
    Deselect();
  }
  // Items are moved out last first, so that the first is inserted at the caret.
  std::vector<std::pair<QByteArray, TCustomRVItemInfo*>> items;
  // Texts are copied while the items are still in the temporary document; removing from the end
  // keeps the lower indices valid.
  for (int i = 0; i < tmp.ItemCount(); ++i) items.emplace_back(tmp.GetItemTextRaw(i), nullptr);
  for (int i = tmp.ItemCount() - 1; i >= 0; --i) {
    // The checkpoint is detached and reattached so it travels with the item that is removed raw.
    TRVCPInfo* c = tmp.DetachCheckpoint(i);
    TCustomRVItemInfo* it = tmp.RemoveItemRaw(i);
    it->Checkpoint = c;
    items[size_t(i)].second = it;
  }
  // The first item goes through the caret insertion, the rest directly after
  // it; a list marker the caret cannot take leaves that to the item after it.
  const int ci = GetCaretItemNo();
  const DrawRange r = paraDrawRange(ci, ci);
  int at = 0, added = 0;
  size_t firstNo = 0;
  TCustomRVItemInfo* fi = nullptr;
  // The loop passes over items insertItemAtCaret dropped (null with true) up to the last one; on
  // refusal the items not yet handed over are freed with their checkpoints, while the refused one
  // was already freed by that call.
  for (;; ++firstNo) {
    fi = items[firstNo].second;
    QByteArray firstText = items[firstNo].first;
    // The first item keeps its checkpoint: a persistent one decides where it goes.
    if (!insertItemAtCaret(fi, firstText, false, at, added)) {
      for (size_t i = firstNo + 1; i < items.size(); ++i) {
        delete items[i].second->Checkpoint;
        items[i].second->Checkpoint = nullptr;
        delete items[i].second;
      }
      Beep();
      return false;
    }
    if (fi || firstNo + 1 == items.size()) break;
  }
  if (!fi) return true;  // nothing the caret could take
  int first = at;
  int last = first;
  int delta = added;
  const int count = int(items.size() - firstNo) - 1;
  if (count > 0) {
    const int paraOfFirst = GetItemPara(first);
    const int start = first + 1;
    // The rest go into the document as one run.
    std::vector<std::pair<QByteArray, TCustomRVItemInfo*>> run;
    run.reserve(size_t(count));
    int pos = start;
    for (int i = int(firstNo) + 1; i < int(items.size()); ++i) {
      TCustomRVItemInfo* it = items[size_t(i)].second;
      QByteArray t = items[size_t(i)].first;
      // A continuing item takes the paragraph of the item before it: the document item before the
      // run for the first, else the run's previous item, whose ParaNo is already set.
      const int prevPara = pos == start ? (pos > 0 ? GetItemPara(pos - 1) : paraOfFirst) : run.back().second->ParaNo;
      if (it->GetSameAsPrev()) it->ParaNo = prevPara;
      if (pos == 0) it->ItemOptions &= ~(rvioSameAsPrev);
      // A pasted marker loses its index and is touched so its list is numbered anew.
      if (it->StyleNo == rvsListMarker) {
        static_cast<TRVMarkerItemInfo*>(it)->MarkerIndex = -1;
        touchMarker(pos);
      }
      it->Inserting(this, t, false);
      run.emplace_back(std::move(t), it);
      ++pos;
    }
    std::vector<TCustomRVItemInfo*> inserted;
    inserted.reserve(run.size());
    for (const auto& e : run) inserted.push_back(e.second);
    // The run goes in raw, Inserted is called on each item at its final index, and the block is
    // then recorded from first+1.
    InsertItemsRaw(start, run);
    for (size_t i = 0; i < inserted.size(); ++i) inserted[i]->Inserted(this, start + int(i));
    TRVUndoInsertItemsInfo* rec = RecordInsertedItems(first + 1, count);
    FinishInsertedItems(first + 1, count, rec);
    last = first + count;
    delta += count;
  }
  if (last < 0) last = 0;
  int caretOffs = GetOffsAfterItem(last);
  // Text merging with what followed keeps the caret offset valid; otherwise what followed a
  // full-line item is split off into its own paragraph.
  if (last + 1 < ItemCount() && CanMergeTextItems(last, false, last + 1)) {
    UndoableMergeItems(last);
    --delta;
  } else if (last + 1 < ItemCount() && IsFullLine(last) && !IsParaStart(last + 1)) {
    // What followed the caret cannot share a paragraph with a pasted table or break.
    UndoableSetContinuesPara(last + 1, false, -1);
    UndoableSetLineBreak(last + 1, false);
  }
  mergeWithItemBefore(first, last, delta, caretOffs);
  const std::vector<int> lists = numberedListsIn(std::max(first, 0), last);
  reformatAfterEdit(r, delta);
  SetCaretAtItem(last, caretOffs);
  refreshListNumbering(std::max(first, 0), lists);
  return true;
}

// ---------------------------------------------------------------- typing

int TRVEditRVData::UnicodeTwinOf(int styleNo) {
  // Gives styleNo itself when it is Unicode, else an existing Unicode style equal in the compared
  // properties, else a new one appended to the sheet; -1 without a sheet or for a number out of
  // range.
  TRVStyle* sheet = GetRVStyle();
  if (!sheet) return -1;
  TFontInfos& styles = sheet->TextStyles();
  if (styleNo < 0 || styleNo >= styles.Count()) return -1;
  if (styles.At(styleNo)->Unicode) return styleNo;
  TFontInfo twin;
  twin.Assign(*styles.At(styleNo));
  twin.Unicode = true;
  twin.Standard = false;
  const int found = styles.FindEqualStyle(styleNo, twin, RVAllFontInfoProperties);
  if (found >= 0 && styles.At(found)->Unicode) return found;
  styles.Add()->Assign(twin);
  return styles.Count() - 1;
}

void TRVEditRVData::SwitchToUnicodeStyleFor(const QString& text) {
  TRVStyle* sheet = GetRVStyle();
  // Switches the typing style only when the text would not survive a round trip through the
  // current style's code page: a letter outside that code page comes back changed, the comparison
  // fails, and a Unicode style is chosen.
  if (!sheet || text.isEmpty()) return;
  const int st = GetActualCurTextStyleNo();
  if (IsStyleUnicode(st)) return;
  const int cp = GetStyleCodePage(st);
  const QByteArray raw = WideToRawString(text);
  if (AnsiToUnicode(cp, UnicodeToAnsi(cp, raw)) == raw) return;
  const int def = sheet->DefUnicodeStyle;
  const TFontInfos& styles = sheet->TextStyles();
  // A document from elsewhere may leave the sheet without its Unicode
  // style; the letter still goes in whole, in a Unicode copy of the typing style.
  const int target = def >= 0 && def < styles.Count() && styles.At(def)->Unicode ? def : UnicodeTwinOf(st);
  if (target >= 0) SetCurTextStyleNo(target);
}

void TRVEditRVData::KeyTyped(const QString& ch) {
  if (ch.isEmpty()) return;
  // Cells selected in a table: typing over them opens a cell, which only
  // the control can do; here the character would land beside the table.
  int partialNo = -1;
  if (!GetRVStyle() || GetPartialSelection(partialNo)) {
    Beep();
    return;
  }
  // A selection is deleted first, only when it may be and the document allows the change;
  // otherwise typing stops.
  if (SelectionExists()) {
    if (!CanDeleteSelection()) {
      Beep();
      return;
    }
    if (!beforeChange()) return;
    DeleteSelection();
  }
  // A letter the typing style's code page has no place for goes into the
  // Unicode style, as inserted text does.
  SwitchToUnicodeStyleFor(ch);
  const int st = GetActualCurTextStyleNo();
  if (ch.size() > 1) {
    // A character of two 2-byte units goes in as one insertion.
    if (!beforeChange()) return;
    BeginUndoGroup(rvukInsert);
    // GroupMode keeps what InsertTextAtCaretW records inside the single insert group opened above.
    GroupMode gm(*this);
    InsertTextAtCaretW(ch, true);
    Change();
    return;
  }
  // Nothing is typed when the style's encoding yields no bytes.
  const QByteArray t = toStyleEncoding(ch, st);
  if (t.isEmpty()) return;
  InsertTyped(t);
}

// Used when typed text cannot join the caret's item: it becomes a new item in the current styles,
// in an insert group of its own.
void TRVEditRVData::typeAsNewItem(const QByteArray& text) {
  if (!beforeChange()) return;
  BeginUndoGroup(rvukInsert);
  TCustomRVItemInfo* item = createTextItem(CurParaStyleNo, CurTextStyleNo, false, false);
  InsertItem(item, text, true);
  Change();
}

void TRVEditRVData::InsertTyped(const QByteArray& text) {
  if (!GetRVStyle()) {
    Beep();
    return;
  }
  if (!beforeChange()) return;
  EnsureNotEmpty();
  Deselect();
  // The stored caret position must be a valid character stop; its draw item decides the item typed
  // into.
  if (CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) return;
  const TRVCharPos stop = CharacterPositions[size_t(CaretOffs)];
  CaretDrawItemNo = stop.DrawItemNo;
  int itemNo = DrawItems.GetItem(CaretDrawItemNo)->ItemNo;
  if (IsParaReadOnly(itemNo)) {
    Beep();
    return;
  }
  int offs = GetCaretItemOffs();
  TCustomRVItemInfo* item = GetItem(itemNo);
  // Caret item in another style: at its end, a next item in the typing style that continues the
  // paragraph takes the text at its start (offset 1); otherwise the text becomes a new item.
  if (item->StyleNo != CurTextStyleNo) {
    const bool atEnd = item->StyleNo < 0 ? offs >= 1 : offs >= ItemLength(itemNo) + 1;
    const int next = itemNo + 1;
    if (atEnd && next < ItemCount() && GetItem(next)->GetSameAsPrev() &&
        GetItem(next)->StyleNo == CurTextStyleNo) {
      itemNo = next;
      offs = 1;
      item = GetItem(itemNo);
    } else {
      typeAsNewItem(text);
      return;
    }
  }
  const int ts = GetActualStyle(item);
  // A concat-protected style never takes typed text, so a new item holds it.
  if (TextStyleHas(ts, rvprConcateProtect)) {
    typeAsNewItem(text);
    return;
  }
  // In a modify-protected style, typing inside the text beeps; at its start or end a new item
  // takes it.
  if (TextStyleHas(ts, rvprModifyProtect)) {
    if (offs > 1 && offs < ItemLength(itemNo) + 1) Beep();
    else typeAsNewItem(text);
    return;
  }
  const bool unicode = item->IsUnicode();
  // Unicode items hold 2 bytes per unit, so 2 bytes count as one character.
  const int chars = unicode ? int(text.size()) / 2 : int(text.size());
  const DrawRange r = paraDrawRange(itemNo, itemNo);
  // A single character is recorded with AddTypedChar and written straight into the item text, then
  // textModified marks the item changed; longer input goes through a key-edit group and
  // UndoableInsertSubstring.
  if (chars == 1) {
    UndoList->AddTypedChar(itemNo, offs, unicode);
    UndoDest = 1;
    InsertCharacters(text, ItemTextRef(itemNo), offs, GetItemOptions(itemNo));
    textModified(itemNo);
  } else {
    BeginUndoGroup(rvukKeyEdit);
    UndoableInsertSubstring(itemNo, offs, text);
  }
  reformatAfterEdit(r, 0);
  SetCaretAtItem(itemNo, offs + chars);
  Change();
}

// ---------------------------------------------------------------- deleting the selection

bool TRVEditRVData::CanDeleteSelection() {
  if (!SelectionExists()) {
    // Selected cells of a table: the table answers.
    int no = -1;
    const TCustomRVItemInfo* partial = GetPartialSelection(no);
    return partial ? partial->CanDeletePartiallySelected() : true;
  }
  int f = 0, fo = 0, l = 0, lo = 0;
  GetSelectionBounds(f, fo, l, lo, true);
  // Items strictly inside the selection go whole, so any delete-protected one forbids deletion.
  for (int i = f + 1; i < l; ++i)
    if (IsItemProtected(i, rvprDeleteProtect)) return false;
  // Checks the part of item i between from and to: an untouched item passes; an object needs only
  // to lack delete protection; text fails when a delete-protected style would lose all of it, or a
  // modify-protected one part of it.
  auto partOk = [&](int i, int from, int to) {
    const int b = GetOffsBeforeItem(i), a = GetOffsAfterItem(i);
    if (to <= from || to <= b || from >= a) return true;
    const TCustomRVItemInfo* item = GetItem(i);
    if (item->StyleNo < 0) return !IsItemProtected(i, rvprDeleteProtect);
    const bool whole = from <= b && to >= a;
    const int s = GetActualStyle(item);
    if (TextStyleHas(s, rvprDeleteProtect) && whole) return false;
    if (TextStyleHas(s, rvprModifyProtect) && !whole) return false;
    return true;
  };
  if (f == l) {
    if (!partOk(f, fo, lo)) return false;
  } else {
    if (!partOk(f, fo, GetOffsAfterItem(f))) return false;
    if (!partOk(l, GetOffsBeforeItem(l), lo)) return false;
  }
  // A read-only first paragraph may only be cut from its very start; a read-only last paragraph
  // only when the selection reaches its end.
  if (IsParaReadOnly(f) && (!(IsParaStart(f) || isMarker(f - 1)) || fo > GetOffsBeforeItem(f))) return false;
  if (IsParaReadOnly(l) && (lo < GetOffsAfterItem(l) || (l + 1 < ItemCount() && !IsParaStart(l + 1))))
    return false;
  if (f == l && IsParaReadOnly(f)) return false;
  if (ParaHasOption(CurParaStyleNo, rvpaoReadOnly)) return false;
  // A persistent checkpoint may not vanish with its paragraph, nor move into
  // the paragraph before when the two are joined.
  auto persistent = [&](int i) { return HasPersistentCheckpoint(i); };
  // crossed turns true at the first paragraph start inside the selection; from there on a
  // persistent checkpoint would be deleted or moved into the first paragraph.
  bool crossed = false;
  for (int i = f + 1; i <= l; ++i) {
    crossed = crossed || IsParaStart(i);
    if (crossed && persistent(i)) return false;
  }
  // Once a paragraph boundary is crossed, the rest of the last paragraph joins the first, carrying
  // its checkpoints along.
  if (crossed)
    for (int i = l + 1; i < ItemCount() && !IsParaStart(i); ++i)
      if (persistent(i)) return false;
  return true;
}

bool TRVEditRVData::DeleteSelection() {
  if (!SelectionExists()) {
    int no = -1;
    const TCustomRVItemInfo* partial = GetPartialSelection(no);
    if (!partial) return true;
    if (!partial->CanDeletePartiallySelected()) {
      Beep();
      return false;
    }
    // The selected cells are cleared; the table records the step and is
    // laid out again with the cells' new content.
    const_cast<TCustomRVItemInfo*>(partial)->DeletePartiallySelected();
    if (no >= 0 && no < ItemCount() && DrawItems.Count() > 0) {
      ReformatDrawRange(ParaDrawRangeOf(no, no), 0);
      // A narrower table may move the lines of other paragraphs.
      PlaceCaretAgain();
    }
    return true;
  }
  if (!CanDeleteSelection()) {
    Beep();
    return false;
  }
  int F = 0, FO = 0, L = 0, LO = 0;
  // F, FO to L, LO are the ordered bounds; the second call gives the end as the user made it,
  // whose item's tag is kept for a replacement empty item when it is in the typing style.
  GetSelectionBounds(F, FO, L, LO, true);
  BeginUndoGroup(rvukDelete);
  const DrawRange r = paraDrawRange(F, L);
  TRVTag keptTag;
  bool haveTag = false;
  int endNo = 0, endOffs = 0, unused = 0;
  GetSelectionBounds(unused, unused, endNo, endOffs, false);
  if (GetItem(endNo)->StyleNo == CurTextStyleNo) {
    keptTag = GetItem(endNo)->Tag;
    haveTag = true;
  }
  Deselect();
  // A bound on a marker moves to the start of the item after it, so markers at the edges are not
  // removed on their own.
  if (isMarker(F) && F + 1 < ItemCount()) F++, FO = GetOffsBeforeItem(F);
  if (isMarker(L) && L + 1 < ItemCount()) L++, LO = GetOffsBeforeItem(L);
  // A start at the very beginning of a continuing item is the same position as the end of the item
  // before, unless that is a marker.
  if (F > 0 && GetItem(F)->GetSameAsPrev() && FO <= GetOffsBeforeItem(F) && !isMarker(F - 1)) {
    --F;
    FO = GetOffsAfterItem(F);
  }
  // A selection ending at the start of an item inside a paragraph ends at
  // the end of the item before it.
  if (L > F && GetItem(L)->GetSameAsPrev() && LO <= GetOffsBeforeItem(L) && !isMarker(L - 1)) {
    --L;
    LO = GetOffsAfterItem(L);
  }
  if (before(L, LO, F, FO) || (F == L && FO == LO)) {
    // Nothing left to remove after moving off the markers (or a selection
    // that only spans the seam of two items): no step either.
    UndoList->DropEmptyGroup();
    SetCaretAtItem(F, FO);
    return true;
  }
  GroupMode gm(*this);
  const std::vector<int> lists = numberedListsIn(F, L);
  // The first paragraph's persistent checkpoint is moved before items are deleted, while its
  // source still exists.
  movePersistentCheckpointOfFirstPara(F, FO, L, LO);
  const int countBefore = ItemCount();
  bool paraEndsHere = false, tailKept = false;
  // What is kept of the last item joins the first one's paragraph; after a
  // whole-line item it starts a paragraph instead.
  auto joinTail = [&](int i) {
    if (i > 0 && IsFullLine(i - 1)) {
      UndoableSetContinuesPara(i, false, GetItemPara(i));
      UndoableSetLineBreak(i, false);
    } else {
      UndoableSetContinuesPara(i, true, -1);
    }
  };
  // With one item, paraEndsHere tells whether F ends its paragraph. With several, L is cut to its
  // tail or removed whole, then the items between go. Example: L 'wxyz' with LO 3 removes 2
  // characters from offset 1 and keeps 'yz'.
  if (F == L) {
    paraEndsHere = F + 1 >= ItemCount() || GetItem(F + 1)->IsParaStart();
  } else {
    if (LO < GetOffsAfterItem(L)) {
      if (GetItem(L)->StyleNo >= 0 && LO > 1) UndoableDeleteSubstring(L, 1, LO - 1);
      tailKept = true;
    } else {
      paraEndsHere = L + 1 >= ItemCount() || GetItem(L + 1)->IsParaStart();
      UndoableDeleteItem(L);
    }
    if (L - 1 >= F + 1) UndoableDeleteItems(F + 1, L - 1);
  }
  int caretItem = F, caretOffs = FO;
  const int fEnd = F == L ? LO : GetOffsAfterItem(F);
  TCustomRVItemInfo* fi = GetItem(F);
  // wholeF is true when the selection covers all of F.
  const bool wholeF = FO <= GetOffsBeforeItem(F) && fEnd >= GetOffsAfterItem(F);
  if (wholeF) {
    const bool followsMarker = F > 0 && isMarker(F - 1);
    const bool fStarts = !fi->GetSameAsPrev();
    const bool fBR = fi->GetBR(), fContinues = fi->GetSameAsPrev();
    const int fPara = fi->ParaNo;
    const bool nextContinues = F + 1 < ItemCount() && GetItem(F + 1)->GetSameAsPrev();
    // A marker never stays without its paragraph's text on its line.
    if ((paraEndsHere && fStarts) || (followsMarker && !nextContinues)) {
      TCustomRVItemInfo* e = createTextItem(fPara, CurTextStyleNo, F > 0 && fContinues, F > 0 && fBR);
      if (fi->GetPageBreakBefore()) e->SetPageBreakBefore(true);
      if (haveTag) e->Tag = keptTag;
      if (HasPersistentCheckpoint(F)) e->Checkpoint = fi->Checkpoint->CreateCopy();
      UndoableDeleteItem(F);
      UndoableInsertItem(F, QByteArray(), e, false);
      caretItem = F;
      caretOffs = 1;
    } else {
      // A persistent checkpoint no neighbour can take goes to the item that
      // takes F's place (the start of the joined paragraph).
      std::unique_ptr<TRVCPInfo> homeless;
      if (!RescuePersistentCheckpoint(F, false)) homeless.reset(fi->Checkpoint->CreateCopy());
      UndoableDeleteItem(F);
      // When F continued a paragraph, or was the last item, the caret goes to the end of the item
      // before and a kept tail joins; otherwise the next item inherits F's paragraph start, style
      // and line break, unless its start is protected.
      if (fContinues || F >= ItemCount()) {
        caretItem = F - 1;
        caretOffs = GetOffsAfterItem(F - 1);
        if (tailKept && F < ItemCount()) joinTail(F);
      } else {
        if (F < ItemCount() && (F == 0 || !IsItemProtected(F, rvprParaStartProtect))) {
          UndoableSetContinuesPara(F, false, fPara);
          UndoableSetLineBreak(F, fBR && F > 0);
        }
        caretItem = F;
        caretOffs = GetOffsBeforeItem(F);
      }
      // The rescued checkpoint goes to the item now at F, or to the last item; a checkpoint
      // already there is deleted first.
      const int home = std::min(F, ItemCount() - 1);
      if (homeless && !HasPersistentCheckpoint(home)) {
        if (GetItem(home)->Checkpoint) UndoableDeleteCheckpoint(home);
        UndoableAddCheckpoint(home, homeless.release());
      }
    }
  } else {
    // Only the selected characters of F go: FO 3 with fEnd 6 removes 3 characters from offset 3.
    if (fi->StyleNo >= 0 && fEnd > FO) UndoableDeleteSubstring(F, FO, fEnd - FO);
    caretItem = F;
    caretOffs = FO;
    if (tailKept && F + 1 < ItemCount()) joinTail(F + 1);
  }
  // Whatever now follows a whole-line item starts a paragraph of its own
  // (the rest of a paragraph whose first items went).
  for (int i = std::max(1, F); i <= F + 1 && i < ItemCount(); ++i)
    if (IsFullLine(i - 1) && !IsParaStart(i)) {
      UndoableSetContinuesPara(i, false, GetItemPara(i));
      UndoableSetLineBreak(i, false);
    }
  // The caret item and its neighbour are joined when their text can merge, so the deletion leaves
  // no seam.
  if (caretItem + 1 < ItemCount() && CanMergeTextItems(caretItem, false, caretItem + 1))
    UndoableMergeItems(caretItem);
  // The joined paragraph takes the style of the paragraph that holds the caret.
  {
    int pf = 0, pl = 0;
    ExpandToPara(caretItem, caretItem, pf, pl);
    UndoableSetParaRange(pf, pl, GetItemPara(caretItem));
  }
  // The item delta is measured from the start of the edit, covering each deletion, insertion and
  // merge.
  reformatAfterEdit(r, ItemCount() - countBefore);
  SetCaretAtItem(caretItem, caretOffs, true);
  // Renumbering starts one item before F, where a marker of the joined paragraph may lie.
  refreshListNumbering(std::max(0, F - 1), lists);
  Change();
  return true;
}

// A persistent checkpoint inside the selection's first paragraph stays in
// that paragraph: on the first item when it keeps text or starts the
// paragraph, else on the item before it.
void TRVEditRVData::movePersistentCheckpointOfFirstPara(int F, int FO, int L, int LO) {
  int from = -1;
  // from is where a persistent checkpoint of the first paragraph lies in the selection: on F when
  // the selection reaches into it, else on a later item of that paragraph, or on L when it lies in
  // that paragraph and goes whole.
  if (HasPersistentCheckpoint(F) && FO < GetOffsAfterItem(F)) {
    from = F;
  } else {
    bool crossed = false;
    for (int i = F + 1; i < L && from < 0 && !crossed; ++i) {
      crossed = IsParaStart(i);
      if (!crossed && HasPersistentCheckpoint(i)) from = i;
    }
    if (from < 0 && !crossed && L > F && !IsParaStart(L) && LO >= GetOffsAfterItem(L) && HasPersistentCheckpoint(L))
      from = L;
  }
  if (from < 0) return;
  // F keeps text when the selection starts after its beginning, or, within one item, ends before
  // its end.
  const bool fKeeps = FO > GetOffsBeforeItem(F) || (F == L && LO < GetOffsAfterItem(F));
  // The checkpoint stays on F when F keeps text, is item 0 or starts the paragraph; otherwise it
  // goes to the item before F, still in the paragraph.
  const int to = fKeeps || F == 0 || IsParaStart(F) ? F : F - 1;
  if (to != from) UndoableMoveCheckpoint(from, to);
}

// ---------------------------------------------------------------- Backspace and Delete

void TRVEditRVData::placeCaretAfterDeletion(int itemNo, int offs, bool applyParaStyle) {
  // Applies the paragraph style of itemNo to the whole paragraph it now lies in, so a joined
  // paragraph has one style; the callers place the caret.
  if (applyParaStyle) {
    int pf = 0, pl = 0;
    ExpandToPara(itemNo, itemNo, pf, pl);
    UndoableSetParaRange(pf, pl, GetItemPara(itemNo));
  }
  (void)offs;
}

// What Backspace and Delete do first: a selection goes, a read-only paragraph
// beeps. True when the key goes on at the caret's item and offset.
bool TRVEditRVData::caretItemForDeletion(int& itemNo, int& offs) {
  // With a selection the key only deletes it and stops there.
  if (SelectionExists()) {
    if (beforeChange()) DeleteSelection();
    return false;
  }
  EnsureNotEmpty();
  if (CaretOffs < 0) return false;
  itemNo = GetCaretItemNo();
  offs = GetCaretItemOffs();
  if (IsParaReadOnly(itemNo)) {
    Beep();
    return false;
  }
  return true;
}

void TRVEditRVData::HandleBackspaceKey(bool byWord) {
  int I = 0, io = 0;
  if (!caretItemForDeletion(I, io)) return;
  // atItemStart is true when the caret is at or before the item's first offset.
  const bool atItemStart = io <= GetOffsBeforeItem(I);
  // Right after a table: the caret goes into its last cell.
  if (IsFullLine(I) && GetItem(I)->StyleNo < 0 && io >= GetOffsAfterItem(I) && GetItem(I)->EnterItem(1, 0))
    return;
  // At an item start with CaretOffs 0: nothing precedes item 0; next to a full-line item the caret
  // moves or enters the previous item, and nothing is deleted.
  if (CaretOffs == 0 && atItemStart) {
    if (I == 0) return;
    if (IsFullLine(I) || (IsFullLine(I - 1) && (GetItem(I)->StyleNo < 0 || ItemLength(I) > 0))) {
      if (!IsFullLine(I) && GetItem(I - 1)->EnterItem(1, 0)) return;
      MoveCaretLeft(false, false);
      return;
    }
    if (GetItem(I)->GetSameAsPrev() && !isMarker(I - 1)) {
      // A soft-wrapped line: delete from the end of the line above.
      MoveCaretLeft(false, false);
      HandleBackspaceKey(byWord);
      return;
    }
  }
  if (!beforeChange()) return;
  BeginUndoGroup(rvukDelete);
  // A beep during the edit means it was refused, so Change is not signalled; an undo group left
  // empty is dropped either way.
  const int beeps = BeepCount;
  if (IsCaretAtParaStart()) joinWithPrevPara(I);
  else deleteBackInPara(I, io, byWord, false);
  UndoList->DropEmptyGroup();
  if (BeepCount != beeps) return;
  Change();
}

// Deletes backwards inside the paragraph; re-lays out and places the caret.
void TRVEditRVData::deleteBackInPara(int I, int io, bool byWord, bool fromDelete) {
  // Removes one character or word before io, the line break at a line start, or the whole item
  // when it would be emptied, then lays out and places the caret.
  const int countBefore = ItemCount();
  const DrawRange r = paraDrawRange(I, I);
  TCustomRVItemInfo* item = GetItem(I);
  if (item->StyleNo >= 0 && io > 1) {
    // n is how many characters go: by word, o moves left from io-1 until it reaches a word start
    // (a space before it, none at it); otherwise n is the distance to the previous character stop.
    int n = 1;
    const QByteArray& t = GetItemTextRaw(I);
    const int opts = GetItemOptions(I);
    if (byWord) {
      int o = io - 1;
      while (o > 1 && !(IsSpaceAt(t, o - 1, opts) && !IsSpaceAt(t, o, opts))) --o;
      n = io - o;
    } else {
      n = io - GetPrevCharOffset(I, io);
    }
    (void)fromDelete;
    // Deleting that would empty the item goes to the whole-item path below instead: 'a' with io 2
    // gives n 1, io-n = 1 and io = 2 = length+1.
    const bool wholeText = io - n <= 1 && io >= ItemLength(I) + 1;
    if (!wholeText) {
      if (TextStyleHas(GetActualStyle(item), rvprModifyProtect)) {
        Beep();
        return;
      }
      UndoableDeleteSubstring(I, io - n, n);
      reformatAfterEdit(r, 0);
      SetCaretAtItem(I, io - n);
      return;
    }
  } else if (item->StyleNo >= 0 && io <= 1 && item->GetBR()) {
    // At the start of a line inside a paragraph: the line break goes.
    UndoableSetContinuesPara(I, true, -1);
    int caretItem = I, caretOffs = 1;
    if (CanMergeTextItems(I - 1, false, I)) {
      caretOffs = ItemLength(I - 1) + 1;
      UndoableMergeItems(I - 1);
      caretItem = I - 1;
    }
    reformatAfterEdit(r, ItemCount() - countBefore);
    SetCaretAtItem(caretItem, caretOffs);
    return;
  }
  // The whole item goes.
  const bool starts = IsParaStart(I) || isMarker(I - 1);
  const bool alone = I + 1 >= ItemCount() || !GetItem(I + 1)->GetSameAsPrev();
  if (IsItemProtected(I, rvprDeleteProtect)) {
    Beep();
    return;
  }
  // Replaced by an empty text item that keeps the flags, tag and checkpoint, so the paragraph
  // survives.
  if (starts && alone) {
    // Replaced by an empty text item in the typing style.
    TCustomRVItemInfo* e = createTextItem(item->ParaNo, CurTextStyleNo, I > 0 && item->GetSameAsPrev(), I > 0 && item->GetBR());
    if (item->GetPageBreakBefore()) e->SetPageBreakBefore(true);
    if (item->StyleNo >= 0) e->Tag = item->Tag;
    TRVCPInfo* cp = item->Checkpoint ? item->Checkpoint->CreateCopy() : nullptr;
    UndoableDeleteItem(I);
    UndoableInsertItem(I, QByteArray(), e, false);
    if (cp) UndoableAddCheckpoint(I, cp);
    reformatAfterEdit(r, ItemCount() - countBefore);
    SetCaretAtItem(I, 1);
    return;
  }
  // Deleted; the neighbours close the gap. A persistent checkpoint must
  // find a neighbour in the paragraph first.
  if (!RescuePersistentCheckpoint(I, false)) {
    Beep();
    return;
  }
  const bool started = !item->GetSameAsPrev();
  const bool br = item->GetBR(), pb = item->GetPageBreakBefore();
  const int para = item->ParaNo;
  UndoableDeleteItem(I);
  int caretItem = I > 0 ? I - 1 : 0;
  int caretOffs = I > 0 ? GetOffsAfterItem(I - 1) : GetOffsBeforeItem(0);
  if (I < ItemCount() && !IsParaStart(I)) {
    // A continuing item leaves neighbours that may merge; a starting item hands its paragraph
    // start, style, line break and page break to the next item.
    if (!started && I > 0) {
      if (CanMergeTextItems(I - 1, false, I)) UndoableMergeItems(I - 1);
    } else {
      UndoableSetContinuesPara(I, false, para);
      UndoableSetLineBreak(I, br && I > 0);
      if (pb) UndoableSetPageBreak(I, true);
      caretItem = I;
      caretOffs = GetOffsBeforeItem(I);
    }
  } else if (I >= ItemCount() && I == 0) {
    caretItem = 0;
  }
  reformatAfterEdit(r, ItemCount() - countBefore);
  SetCaretAtItem(caretItem, caretOffs);
}

// Backspace at a paragraph start, tried in order: a page break is removed; a marker is removed; an
// empty current item is removed; the paragraph joins the one before; an empty paragraph before is
// removed.
void TRVEditRVData::joinWithPrevPara(int I) {
  const int countBefore = ItemCount();
  const DrawRange r = paraDrawRange(I - 1, I);
  auto finish = [&](int caretItem, int caretOffs, bool applyPara) {
    if (applyPara) placeCaretAfterDeletion(caretItem, caretOffs, true);
    reformatAfterEdit(r, ItemCount() - countBefore);
    SetCaretAtItem(caretItem, caretOffs);
  };
  // A page break before the paragraph is removed alone, on its own keystroke.
  if (PageBreaksBeforeItem(I)) {
    UndoableSetPageBreak(I, false);
    finish(I, GetOffsBeforeItem(I), false);
    return;
  }
  if (isMarker(I - 1)) {
    // The paragraph leaves its list.
    const std::vector<int> lists = numberedListsIn(I - 1, I - 1);
    const int m = I - 1;
    if (IsItemProtected(m, rvprDeleteProtect) || !RescuePersistentCheckpoint(m, false)) {
      Beep();
      return;
    }
    const int para = GetItemPara(m);
    UndoableDeleteItem(m);
    // The first text after the removed marker now starts the paragraph in the marker's paragraph
    // style.
    UndoableSetContinuesPara(m, false, para);
    finish(m, GetOffsBeforeItem(m), false);
    refreshListNumbering(m, lists);
    return;
  }
  TCustomRVItemInfo* item = GetItem(I);
  const int P = I - 1;
  TCustomRVItemInfo* prev = GetItem(P);
  if (item->StyleNo >= 0 && ItemLength(I) == 0) {
    if (IsItemProtected(I, rvprDeleteProtect) || HasPersistentCheckpoint(I)) {
      Beep();
      return;
    }
    const int para = item->ParaNo;
    UndoableDeleteItem(I);
    // Items after the empty one join the paragraph above, unless that is a
    // whole-line item: then they keep a paragraph of their own.
    if (I < ItemCount() && GetItem(I)->GetSameAsPrev() && IsFullLine(P)) {
      UndoableSetContinuesPara(I, false, para);
      finish(I, GetOffsBeforeItem(I), false);
      return;
    }
    finish(P, GetOffsAfterItem(P), true);
    return;
  }
  // A persistent checkpoint keeps its paragraph.
  if (IsParaReadOnly(P) || IsItemProtected(I, rvprParaStartProtect) || ParaHasPersistentCheckpoint(I)) {
    Beep();
    return;
  }
  if (prev->StyleNo < 0 || ItemLength(P) > 0) {
    if (CanMergeTextItems(P, true, I)) {
      const int oldLen = ItemLength(P);
      UndoableMergeItems(P);
      finish(P, oldLen + 1, true);
    } else {
      UndoableSetContinuesPara(I, true, -1);
      finish(I, GetOffsBeforeItem(I), true);
    }
    return;
  }
  // The previous paragraph is an empty text item.
  if (IsItemProtected(P, rvprDeleteProtect) || HasPersistentCheckpoint(P)) {
    Beep();
    return;
  }
  const bool afterMarker = isMarker(P - 1);
  if (afterMarker) UndoableSetContinuesPara(I, true, -1);
  UndoableDeleteItem(P);
  finish(P, GetOffsBeforeItem(P), true);
}

void TRVEditRVData::HandleDeleteKey(bool byWord) {
  int I = 0, io = 0;
  if (!caretItemForDeletion(I, io)) return;
  // atEnd is true when the caret is at or after the item's last offset; lastStop when it is at the
  // line's end.
  const bool atEnd = io >= GetOffsAfterItem(I);
  const bool lastStop = IsCaretAtLineEnd();
  // Right before a table: the caret goes into its first cell.
  if (IsFullLine(I) && GetItem(I)->StyleNo < 0 && io <= GetOffsBeforeItem(I) && GetItem(I)->EnterItem(0, 0))
    return;
  // At a line's end next to a full-line item the caret only moves or enters the item; at the
  // document's last item an empty text item is removed by Backspace, else nothing happens.
  if (lastStop && atEnd) {
    if (IsFullLine(I) || (I + 1 < ItemCount() && IsFullLine(I + 1) &&
                          (GetItem(I)->StyleNo < 0 || ItemLength(I) > 0))) {
      if (!IsFullLine(I) && GetItem(I + 1)->EnterItem(0, 0)) return;
      MoveCaretRight(false, false);
      return;
    }
    if (I == ItemCount() - 1) {
      if (GetItem(I)->StyleNo >= 0 && ItemLength(I) == 0 && I > 0) HandleBackspaceKey(false);
      return;
    }
  }
  if (!beforeChange()) return;
  const int beeps = BeepCount;
  // Inside a line, or when the next item continues this paragraph, Delete removes what follows the
  // caret; only at a true paragraph end does it join paragraphs.
  if (!lastStop || !atEnd || (I + 1 < ItemCount() && !IsParaStart(I + 1))) {
    // Step over the next character and delete back to the caret.
    if (byWord && GetItem(I)->StyleNo >= 0 && !atEnd) {
      BeginUndoGroup(rvukDelete);
      const QByteArray& t = GetItemTextRaw(I);
      const int opts = GetItemOptions(I);
      const int len = ItemLength(I);
      int o = io + 1;
      while (o <= len && !(IsSpaceAt(t, o - 1, opts) && !IsSpaceAt(t, o, opts))) ++o;
      // Deleting the whole text of an item alone in its paragraph goes through deleteBackInPara,
      // which leaves an empty item behind.
      if (io == 1 && o == len + 1 && (IsParaStart(I) || isMarker(I - 1)) &&
          (I + 1 >= ItemCount() || !GetItem(I + 1)->GetSameAsPrev())) {
        deleteBackInPara(I, o, false, true);
      } else {
        if (TextStyleHas(GetActualStyle(GetItem(I)), rvprModifyProtect)) {
          Beep();
        } else {
          const DrawRange r = paraDrawRange(I, I);
          UndoableDeleteSubstring(I, io, o - io);
          reformatAfterEdit(r, 0);
          SetCaretAtItem(I, io);
        }
      }
    } else {
      const bool sameItemWrap = lastStop && !atEnd;
      const int next = GetLineEnd(CaretDrawItemNo) + 1;
      int J = I, jo = GetNextCharOffset(I, io);
      if (sameItemWrap && next < DrawItems.Count() && DrawItems.GetItem(next)->ItemNo == I) {
        // The next line holds the rest of this item: delete what lies before its first stop.
        caretToDrawItem(next, GetDrawItemStartOffset(next));
        J = GetCaretItemNo();
        jo = GetCaretItemOffs();
      } else if (!sameItemWrap) {
        MoveCaretRight(false, false);
        J = GetCaretItemNo();
        jo = GetCaretItemOffs();
      }
      // Otherwise the characters after the caret were left off the line
      // (blanks at a line end): the next one goes directly.
      BeginUndoGroup(rvukDelete);
      deleteBackInPara(J, jo, false, true);
    }
  } else {
    BeginUndoGroup(rvukDelete);
    joinWithNextPara(I);
  }
  UndoList->DropEmptyGroup();
  if (BeepCount != beeps) return;
  Change();
}

// Delete at a paragraph end: merge or join non-empty paragraphs, remove a marker, remove an empty
// next paragraph, or remove the caret's empty item with a marker it follows.
void TRVEditRVData::joinWithNextPara(int I) {
  const int N = I + 1;
  const int countBefore = ItemCount();
  const DrawRange r = paraDrawRange(I, N);
  const int caretOffs = GetOffsAfterItem(I);
  auto finish = [&](int caretItem, int offs) {
    placeCaretAfterDeletion(caretItem, offs, true);
    reformatAfterEdit(r, ItemCount() - countBefore);
    SetCaretAtItem(caretItem, offs);
  };
  TCustomRVItemInfo* a = GetItem(I);
  TCustomRVItemInfo* b = GetItem(N);
  const bool aEmpty = a->StyleNo >= 0 && ItemLength(I) == 0;
  const bool bEmpty = b->StyleNo >= 0 && ItemLength(N) == 0;
  // A read-only or protected next paragraph, a persistent checkpoint in it, or one on an empty
  // caret item forbids the join.
  if (IsParaReadOnly(N) || IsItemProtected(N, rvprParaStartProtect) || ParaHasPersistentCheckpoint(N) ||
      (aEmpty && HasPersistentCheckpoint(I))) {
    Beep();
    return;
  }
  if (!aEmpty && !bEmpty) {
    if (CanMergeTextItems(I, true, N)) {
      UndoableMergeItems(I);
      finish(I, caretOffs);
      return;
    }
    if (b->StyleNo == rvsListMarker) {
      if (IsItemProtected(N, rvprDeleteProtect)) {
        Beep();
        return;
      }
      const std::vector<int> lists = numberedListsIn(N, N);
      UndoableDeleteItem(N);
      // The first text after the removed marker continues I's paragraph and may merge with I.
      if (N < ItemCount() && !GetItem(N)->GetSameAsPrev()) UndoableSetContinuesPara(N, true, -1);
      if (N < ItemCount() && CanMergeTextItems(I, false, N)) UndoableMergeItems(I);
      finish(I, caretOffs);
      refreshListNumbering(I, lists);
      return;
    }
    UndoableSetContinuesPara(N, true, -1);
    finish(I, caretOffs);
    return;
  }
  if (bEmpty) {
    if (IsItemProtected(N, rvprDeleteProtect)) {
      Beep();
      return;
    }
    const bool hadBR = b->GetBR();
    UndoableDeleteItem(N);
    // Items that continued the removed paragraph now continue this one.
    if (N < ItemCount() && GetItem(N)->GetBR() && !hadBR) UndoableSetLineBreak(N, false);
    finish(I, caretOffs);
    return;
  }
  // The caret's own item is empty: it goes, with a marker it follows.
  if (IsItemProtected(I, rvprDeleteProtect)) {
    Beep();
    return;
  }
  const bool afterMarker = isMarker(I - 1);
  const std::vector<int> lists = afterMarker ? numberedListsIn(I - 1, I - 1) : std::vector<int>();
  // iStarts: the removed item began a paragraph, a marker before it included.
  const bool iStarts = !a->GetSameAsPrev() || afterMarker;
  const bool iBR = a->GetBR();
  const bool iPB = PageBreaksBeforeItem(I);
  const int para = a->ParaNo;
  UndoableDeleteItem(I);
  int at = I;
  if (afterMarker) {
    UndoableDeleteItem(I - 1);
    at = I - 1;
  }
  if (iStarts && at < ItemCount()) {
    // What continued the removed item takes its place and flags; a next
    // paragraph stays a paragraph of its own.
    if (GetItem(at)->GetSameAsPrev()) {
      UndoableSetContinuesPara(at, false, iBR ? -1 : para);
      if (iBR && at > 0) UndoableSetLineBreak(at, true);
    } else if (!iBR && GetItem(at)->GetBR()) {
      UndoableSetLineBreak(at, false);
    }
    if (iPB && GetItem(at)->IsParaStart()) UndoableSetPageBreak(at, true);
  }
  int caretItem = at < ItemCount() ? at : ItemCount() - 1;
  int offs = at < ItemCount() ? GetOffsBeforeItem(at) : GetOffsAfterItem(caretItem);
  // The caret never stays on a marker; it goes to the item after it.
  if (at < ItemCount() && isMarker(at)) {
    caretItem = at + 1;
    offs = GetOffsBeforeItem(at + 1);
  }
  reformatAfterEdit(r, ItemCount() - countBefore);
  SetCaretAtItem(caretItem, offs);
  refreshListNumbering(std::max(0, at - 1), lists);
}

// ---------------------------------------------------------------- Enter

bool TRVEditRVData::HandleEnterKey(bool lineBreak) {
  const bool handled = enterKey(lineBreak);
  // A refused Enter leaves no empty step for Undo to spend.
  UndoList->DropEmptyGroup();
  return handled;
}

bool TRVEditRVData::enterKey(bool lineBreak) {
  EnsureNotEmpty();
  if (CaretOffs < 0) return false;
  int I = GetCaretItemNo();
  // Paragraph styles that reject returns beep.
  if (ParaHasOption(GetItemPara(I), rvpaoDoNotWantReturns)) {
    Beep();
    return false;
  }
  if (!beforeChange()) return false;
  if (SelectionExists()) {
    // The selection goes first, as a step of its own: Undo brings back the
    // paragraph break's removal first, then the selection.
    BeginUndoGroup(rvukDelete);
    if (!DeleteSelection()) return false;
    I = GetCaretItemNo();
  }
  // The Enter itself forms a second group; GroupMode keeps nested calls such as joinWithPrevPara
  // and duplicateListMarker inside it.
  BeginUndoGroup(rvukKeyEdit);
  GroupMode gm(*this);
  const int countBefore = ItemCount();
  const bool atStart = IsCaretAtParaStart();
  const bool atEnd = IsCaretAtParaEnd();
  TCustomRVItemInfo* item = GetItem(I);
  const int io = GetCaretItemOffs();
  std::vector<int> lists;

  // At a paragraph start or end a new empty item is made instead of splitting text.
  if (atStart || atEnd) {
    if (item->StyleNo >= 0 && TextStyleHas(GetActualStyle(item), rvprParaStartProtect)) {
      Beep();
      return true;
    }
    if (!lineBreak && item->StyleNo >= 0 && ItemLength(I) == 0 && isMarker(I - 1)) {
      // Enter in an empty list paragraph takes it out of the list first.
      lists = numberedListsIn(I - 1, I - 1);
      joinWithPrevPara(I);
      I = GetCaretItemNo();
      item = GetItem(I);
      refreshListNumbering(std::max(0, I - 1), lists);
      lists.clear();
    }
    const DrawRange r = paraDrawRange(I, I);
    const int countNow = ItemCount();
    const TRVStyle* st = GetRVStyle();
    const bool endOfPara = IsCaretAtParaEnd();
    const bool startOfPara = IsCaretAtParaStart() && !endOfPara;
    // At a paragraph end typed in the current style, that style's NextStyleNo becomes the typing
    // style when valid.
    if (endOfPara && IsCaretAtLineEnd() && item->StyleNo >= 0 && item->StyleNo == CurTextStyleNo) {
      const int cs = GetActualCurTextStyleNo();
      const int next = cs < st->TextStyles().Count() ? st->TextStyles().At(cs)->NextStyleNo : -1;
      if (next >= 0 && next < st->TextStyles().Count()) SetCurTextStyleNo(next);
    }
    // A new paragraph takes the NextParaNo of the caret's paragraph style; a read-only paragraph
    // without a next style gives style 0.
    if (!lineBreak && (I + 1 >= ItemCount() || IsParaStart(I + 1))) {
      const int np = item->ParaNo >= 0 && item->ParaNo < st->ParaStyles().Count()
                         ? st->ParaStyles().At(item->ParaNo)->NextParaNo
                         : -1;
      if (IsParaReadOnly(I) || (endOfPara && np != -1)) SetCurParaStyleNo(np < 0 ? 0 : np);
    }
    // A modify-protected typing style is not carried on; style 0 is used.
    const int newStyle = TextStyleHas(GetActualCurTextStyleNo(), rvprModifyProtect) ? 0 : CurTextStyleNo;
    TCustomRVItemInfo* n = createTextItem(CurParaStyleNo, newStyle, false, false);
    if (lineBreak) {
      n->ParaNo = item->ParaNo;
      n->SetBR(true);
    }
    if (n->StyleNo == item->StyleNo) {
      n->Tag = item->Tag;
      n->Hint = item->Hint;
    }
    int insertAt = I + 1;
    // Nothing continues a whole-line item: the new item starts a paragraph.
    if (IsFullLine(I)) n->ItemOptions &= ~rvioBR;
    const bool listPara = isMarker(GetFirstParaItem(I));
    if (endOfPara) {
      // At the end of a list paragraph a marker copy goes before the new item, which continues it,
      // so the new paragraph stays in the list.
      if (!lineBreak && listPara && n->ParaNo == item->ParaNo) {
        duplicateListMarker(I, I + 1, true);
        lists = numberedListsIn(I + 1, I + 1);
        insertAt = I + 2;
        n->SetSameAsPrev(true);
      }
      UndoableInsertItem(insertAt, QByteArray(), n, false);
      reformatAfterEdit(r, ItemCount() - countNow);
      SetCaretAtItem(insertAt, 1);
    } else {
      (void)startOfPara;
      // At a start the empty item goes before the caret item, which moves down by the items added.
      insertAt = I;
      if (lineBreak) {
        if (isMarker(I - 1)) {
          n->ItemOptions &= ~rvioBR;
          n->SetSameAsPrev(true);
          UndoableInsertItem(I, QByteArray(), n, false);
          UndoableSetContinuesPara(I + 1, false, n->ParaNo);
          UndoableSetLineBreak(I + 1, true);
        } else {
          n->ItemOptions &= ~rvioBR;
          const bool iBR = item->GetBR();
          if (iBR) n->SetBR(true);
          UndoableSetLineBreak(I, true);
          UndoableInsertItem(I, QByteArray(), n, false);
          if (!GetItem(I + 1)->GetBR()) UndoableSetLineBreak(I + 1, true);
        }
      } else if (isMarker(I - 1)) {
        n->SetSameAsPrev(true);
        n->ParaNo = item->ParaNo;
        duplicateListMarker(I, I, true);
        lists = numberedListsIn(I, I);
        UndoableInsertItem(I, QByteArray(), n, false);
      } else {
        if (item->GetPageBreakBefore()) {
          n->SetPageBreakBefore(true);
          UndoableSetPageBreak(I, false);
        }
        UndoableInsertItem(I, QByteArray(), n, false);
      }
      // oldI finds the caret item again: one marker plus one item added gives oldI = I+2.
      const int oldI = ItemCount() - countNow + I;
      // A checkpoint of the moved item passes to the new item now holding the paragraph's first
      // place.
      if (GetItem(oldI)->Checkpoint && !GetItem(insertAt)->Checkpoint) UndoableMoveCheckpoint(oldI, insertAt);
      reformatAfterEdit(r, ItemCount() - countNow);
      SetCaretAtItem(oldI, GetOffsBeforeItem(oldI));
    }
    refreshListNumbering(std::max(0, I), lists);
    Change();
    return true;
  }

  if (IsParaReadOnly(I)) {
    Beep();
    return false;
  }
  const DrawRange r = paraDrawRange(I, I + 1);
  // Breaks the paragraph before item J: as a line break, as a list paragraph with a copied marker,
  // or as a plain paragraph start; gives the item for the caret, or -1 after a beep.
  auto breakBefore = [&](int J) -> int {
    if (IsItemProtected(J, rvprParaStartProtect)) {
      Beep();
      return -1;
    }
    if (lineBreak) {
      UndoableSetContinuesPara(J, false, GetItemPara(J));
      UndoableSetLineBreak(J, true);
      return J;
    }
    if (isMarker(GetFirstParaItem(J))) {
      duplicateListMarker(J, J, true);
      lists = numberedListsIn(J, J);
      if (!GetItem(J + 1)->GetSameAsPrev()) UndoableSetContinuesPara(J + 1, true, -1);
      return J + 1;
    }
    UndoableSetContinuesPara(J, false, GetItemPara(J));
    return J;
  };
  int caretItem = -1;
  if (item->StyleNo < 0 ? io == 0 : io <= 1) {
    caretItem = breakBefore(I);
  } else if (item->StyleNo >= 0 && io < ItemLength(I) + 1) {
    if (TextStyleHas(GetActualStyle(item), rvprParaStartProtect | rvprModifyProtect)) {
      Beep();
      return true;
    }
    const QByteArray tailText = CopyCharacters(GetItemTextRaw(I), io, ItemLength(I) - io + 1, GetItemOptions(I));
    UndoableDeleteSubstring(I, io, -1);
    TCustomRVItemInfo* t = createTailItem(I);
    t->SetSameAsPrev(false);
    int at = I + 1;
    if (lineBreak) {
      t->SetBR(true);
    } else if (isMarker(GetFirstParaItem(I))) {
      duplicateListMarker(I, I + 1, true);
      lists = numberedListsIn(I + 1, I + 1);
      t->SetSameAsPrev(true);
      at = I + 2;
    }
    UndoableInsertItem(at, tailText, t, false);
    caretItem = at;
  } else {
    caretItem = breakBefore(I + 1);
  }
  // A refusal inside breakBefore has beeped; Enter still counts as handled.
  if (caretItem < 0) return true;
  reformatAfterEdit(r, ItemCount() - countBefore);
  SetCaretAtItem(caretItem, GetOffsBeforeItem(caretItem));
  refreshListNumbering(std::max(0, I), lists);
  Change();
  return true;
}

// ---------------------------------------------------------------- styles

bool TRVEditRVData::selectedParagraphs(int& s, int& so, int& e, int& eo, int& first, int& last) {
  // True when a selection exists; s and e keep the user's order (e is where the caret goes), first
  // and last widen to whole paragraphs; without a selection both ends are the caret.
  const bool sel = SelectionExists();
  if (sel) GetSelectionBounds(s, so, e, eo, false);
  else s = e = GetCaretItemNo(), so = eo = GetCaretItemOffs();
  first = std::min(s, e);
  last = std::max(s, e);
  ExpandToPara(first, last, first, last);
  return sel;
}

// Objects whose inner documents a command over the selection reaches: the
// selected ones, but not a first one selected only at its very end nor a
// last one selected only at its very start. False when there are none.
bool TRVEditRVData::selectedObjects(int& first, int& last) const {
  if (!SelectionExists()) return false;
  int F = 0, FO = 0, L = 0, LO = 0;
  GetSelectionBounds(F, FO, L, LO, true);
  // Example: FO at F's end leaves F out; LO at L's start leaves L out.
  first = FO >= GetOffsAfterItem(F) ? F + 1 : F;
  last = LO <= GetOffsBeforeItem(L) ? L - 1 : L;
  return first <= last;
}

TCustomRVItemInfo* TRVEditRVData::partiallySelectedItem() const {
  int no = -1;
  return const_cast<TCustomRVItemInfo*>(GetPartialSelection(no));
}

void TRVEditRVData::ApplyParaStyleEx(int paraNoOrUserData, bool convert) {
  EnsureNotEmpty();
  if (convert && !Host.ParaStyleConversion) return;
  TRVSubDocStyle command;
  command.mode = convert ? TRVSubDocStyle::ParaConversion : TRVSubDocStyle::ParaStyle;
  command.value = paraNoOrUserData;
  // Selected cells of a table: the table changes them as its own step.
  if (TCustomRVItemInfo* partial = partiallySelectedItem()) {
    // An undo group opened by the caller stays empty here, so it is dropped.
    UndoList->DropEmptyGroup();
    partial->ApplyStyleToSubDocs(command, true);
    return;
  }
  // The mark lets Change be signalled only when something was recorded.
  const RecordMark mark = recordMark();
  int s = 0, so = 0, e = 0, eo = 0, f = 0, l = 0;
  const bool sel = selectedParagraphs(s, so, e, eo, f, l);
  const DrawRange r = paraDrawRange(f, l);
  int objFirst = 0, objLast = -1;
  if (sel) selectedObjects(objFirst, objLast);
  // The host maps each item's paragraph style; the whole range is recorded as one list, only when
  // a value changes.
  if (convert) {
    std::vector<qint32> values;
    bool changed = false;
    for (int i = f; i <= l; ++i) {
      const int v = Host.ParaStyleConversion(GetItemPara(i), paraNoOrUserData);
      values.push_back(v);
      changed = changed || v != GetItemPara(i);
    }
    if (changed) UndoableSetParaList(f, values);
  } else {
    UndoableSetParaRange(f, l, paraNoOrUserData);
  }
  // Objects in the selection pass the command to their inner documents.
  for (int i = objFirst; i <= objLast; ++i)
    if (GetItem(i)->StyleNo < 0) GetItem(i)->ApplyStyleToSubDocs(command, false);
  reformatAfterEdit(r, 0);
  if (sel) {
    storeSelection(s, so, e, eo);
    SetCaretAtItem(e, eo);
  } else {
    SetCaretAtItem(s, so);
  }
  if (recordedSince(mark)) Change();
}

// The text is re-encoded from the item's current style before the style is switched; both steps
// are recorded.
void TRVEditRVData::convertItemToStyle(int itemNo, int newStyle) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  const QByteArray t = convertTextEncoding(GetItemTextRaw(itemNo), GetActualStyle(item), newStyle, item->ParaNo);
  UndoableChangeText(itemNo, t);
  UndoableSetStyleNo(itemNo, newStyle);
}

void TRVEditRVData::convertWholeItem(int itemNo, int userData) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->StyleNo < 0) {
    if (item->StyleNo == rvsTab && item->GetAssociatedTextStyleNo() >= 0) {
      const int n = Host.StyleConversion(item->GetAssociatedTextStyleNo(), userData, true);
      UndoableSetAssociatedTextStyle(itemNo, n);
    } else {
      // A table converts the text of all its cells.
      TRVSubDocStyle command;
      command.value = userData;
      item->ApplyStyleToSubDocs(command, false);
    }
    return;
  }
  const int n = Host.StyleConversion(GetActualStyle(item), userData, true);
  // An unchanged style records nothing.
  if (n == item->StyleNo) return;
  if (clearTagOnStyleChange()) UndoableSetTag(itemNo, TRVTag());
  convertItemToStyle(itemNo, n);
}

TRVEditRVData::RecordMark TRVEditRVData::recordMark() const {
  // No mark is taken when undo records go elsewhere or groups are disabled.
  if (UndoDest != 1 || UndoList->MaxGroups == 0) return {};
  const TRVUndoInfos* g = UndoList->LastGroup();
  return {g, g ? g->Count() : 0};
}

bool TRVEditRVData::recordedSince(const RecordMark& mark) const {
  if (mark.records < 0) return true;
  const TRVUndoInfos* g = UndoList->LastGroup();
  // A different last group, or the same one with another count, means records were added.
  return g != mark.group || (g && g->Count() != mark.records);
}

bool TRVEditRVData::clearTagOnStyleChange() const {
  if (ClearTagOnStyleApp) return true;
  const auto* editor = dynamic_cast<const TCustomRichTextEdit*>(RichText());
  // A cell's editor follows the options of the editor that holds the table.
  if (editor && editor->GetRootEditor()) editor = editor->GetRootEditor();
  return editor && (editor->EditorOptions & rvoClearTagOnStyleApp);
}

void TRVEditRVData::ApplyStyleConversion(int userData) {
  if (!Host.StyleConversion) return;
  EnsureNotEmpty();
  if (TCustomRVItemInfo* partial = partiallySelectedItem()) {
    TRVSubDocStyle command;
    command.value = userData;
    partial->ApplyStyleToSubDocs(command, true);
    return;
  }
  // The typing style is remembered as fallback unless its style forbids auto switching.
  if (!TextStyleHas(GetActualCurTextStyleNo(), rvprDoNotAutoSwitch)) FallbackTextStyleNo = CurTextStyleNo;
  const int newTyping = Host.StyleConversion(CurTextStyleNo, userData, false);
  // Without a selection only the typing style changes, except in an empty text item, which is
  // converted too.
  if (!SelectionExists()) {
    const int ci = GetCaretItemNo();
    if (GetItem(ci)->StyleNo >= 0 && ItemLength(ci) == 0) {
      if (!beforeChange()) return;
      BeginUndoGroup(rvukStyle);
      const RecordMark mark = recordMark();
      const DrawRange r = paraDrawRange(ci, ci);
      convertWholeItem(ci, userData);
      reformatAfterEdit(r, 0);
      SetCaretAtItem(ci, 1, true);
      SetCurTextStyleNo(newTyping);
      if (recordedSince(mark)) Change();
      return;
    }
    SetCurTextStyleNo(newTyping);
    return;
  }
  if (!beforeChange()) return;
  BeginUndoGroup(rvukStyle);
  GroupMode gm(*this);
  const RecordMark mark = recordMark();
  int s = 0, so = 0, e = 0, eo = 0;
  GetSelectionBounds(s, so, e, eo, false);
  const bool backward = before(e, eo, s, so);
  int F = 0, FO = 0, L = 0, LO = 0;
  GetSelectionBounds(F, FO, L, LO, true);
  const DrawRange r = paraDrawRange(F, L);
  const int countBefore = ItemCount();
  auto styleChanges = [&](int i) {
    const TCustomRVItemInfo* it = GetItem(i);
    return it->StyleNo >= 0 && Host.StyleConversion(GetActualStyle(it), userData, true) != it->StyleNo;
  };
  // Splits off and converts the head 1..to-1 of text item i; returns true when split.
  auto convertHead = [&](int i, int to) {
    if (!styleChanges(i)) return false;
    TCustomRVItemInfo* it = GetItem(i);
    const int ns = Host.StyleConversion(GetActualStyle(it), userData, true);
    // Example: to 4 copies characters 1 to 3 into the converted head.
    const QByteArray head = CopyCharacters(GetItemTextRaw(i), 1, to - 1, GetItemOptions(i));
    if (head.isEmpty()) return false;
    UndoableDeleteSubstring(i, 1, to - 1);
    TCustomRVItemInfo* h = createTextItem(it->ParaNo, ns, it->GetSameAsPrev(), it->GetBR());
    if (!clearTagOnStyleChange()) h->Tag = it->Tag;
    h->Hint = it->Hint;
    const bool pb = it->GetPageBreakBefore();
    UndoableInsertItem(i, convertTextEncoding(head, GetActualStyle(it), ns, it->ParaNo), h, false);
    // The checkpoint moves with the paragraph start onto the head.
    if (GetItem(i + 1)->Checkpoint) UndoableMoveCheckpoint(i + 1, i);
    if (pb) UndoableSetPageBreak(i, true);
    UndoableSetContinuesPara(i + 1, true, -1);
    return true;
  };
  // Splits from..end into a continuing item in the converted style; the head keeps the old style.
  auto convertTail = [&](int i, int from) {
    if (!styleChanges(i)) return false;
    TCustomRVItemInfo* it = GetItem(i);
    const int ns = Host.StyleConversion(GetActualStyle(it), userData, true);
    const QByteArray tail = CopyCharacters(GetItemTextRaw(i), from, ItemLength(i) - from + 1, GetItemOptions(i));
    if (tail.isEmpty()) return false;
    UndoableDeleteSubstring(i, from, -1);
    TCustomRVItemInfo* t = createTextItem(it->ParaNo, ns, true, false);
    if (!clearTagOnStyleChange()) t->Tag = it->Tag;
    t->Hint = it->Hint;
    UndoableInsertItem(i + 1, convertTextEncoding(tail, GetActualStyle(it), ns, it->ParaNo), t, false);
    return true;
  };
  int nF = F, nFO = FO, nL = L, nLO = LO;
  if (F == L) {
    TCustomRVItemInfo* it = GetItem(F);
    const bool whole = FO <= GetOffsBeforeItem(F) && LO >= GetOffsAfterItem(F);
    if (it->StyleNo < 0 || whole) {
      convertWholeItem(F, userData);
    } else if (LO >= GetOffsAfterItem(F)) {
      if (convertTail(F, FO)) nF = F + 1, nFO = 1, nL = F + 1, nLO = GetOffsAfterItem(F + 1);
    } else if (FO <= 1) {
      if (convertHead(F, LO)) nF = F, nFO = 1, nL = F, nLO = GetOffsAfterItem(F);
    } else if (styleChanges(F)) {
      // Middle: head and tail keep the old style around the converted part.
      const int ns = Host.StyleConversion(GetActualStyle(it), userData, true);
      const QByteArray tail = CopyCharacters(GetItemTextRaw(F), LO, ItemLength(F) - LO + 1, GetItemOptions(F));
      UndoableDeleteSubstring(F, LO, -1);
      UndoableInsertItem(F + 1, tail, createTailItem(F), false);
      const QByteArray head = CopyCharacters(GetItemTextRaw(F), 1, FO - 1, GetItemOptions(F));
      UndoableDeleteSubstring(F, 1, FO - 1);
      TCustomRVItemInfo* h = createTailItem(F);
      // The head takes the original start flags; the converted middle continues it.
      h->ItemOptions = it->ItemOptions & (rvioSameAsPrev | rvioBR | rvioUnicodeText);
      const bool pb = it->GetPageBreakBefore();
      UndoableInsertItem(F, head, h, false);
      if (GetItem(F + 1)->Checkpoint) UndoableMoveCheckpoint(F + 1, F);
      if (pb) UndoableSetPageBreak(F, true);
      UndoableSetContinuesPara(F + 1, true, -1);
      if (clearTagOnStyleChange()) UndoableSetTag(F + 1, TRVTag());
      convertItemToStyle(F + 1, ns);
      nF = nL = F + 1;
      nFO = 1;
      nLO = GetOffsAfterItem(F + 1);
    }
  } else {
    // The last item first, then the middle, then the first.
    int lastNo = L;
    // Working from the end keeps F's index valid while L splits; only a split at F shifts L, hence
    // ++nL.
    if (GetItem(L)->StyleNo >= 0 && LO < GetOffsAfterItem(L)) {
      if (LO > 1 && convertHead(L, LO)) nL = L, nLO = GetOffsAfterItem(L);
      else if (LO <= 1) nL = L, nLO = LO;
    } else if (GetItem(L)->StyleNo < 0 && LO <= GetOffsBeforeItem(L)) {
      // An object the selection only touches at its start stays as it is.
      nL = L, nLO = LO;
    } else {
      convertWholeItem(L, userData);
      nLO = GetOffsAfterItem(lastNo);
    }
    for (int i = L - 1; i > F; --i) convertWholeItem(i, userData);
    if (GetItem(F)->StyleNo >= 0 && FO > GetOffsBeforeItem(F)) {
      if (FO < GetOffsAfterItem(F) && convertTail(F, FO)) {
        nF = F + 1, nFO = 1;
        ++nL;
      }
    } else if (GetItem(F)->StyleNo >= 0 || FO < GetOffsAfterItem(F)) {
      convertWholeItem(F, userData);
    }
  }
  // Neighbours that now share a style are joined again.
  const int hi = std::min(nL + 1, ItemCount() - 1);
  for (int i = hi; i >= std::max(nF, 1); --i) {
    if (i >= ItemCount() || !CanMergeTextItems(i - 1, false, i)) continue;
    const int leftLen = ItemLength(i - 1);
    UndoableMergeItems(i - 1);
    // Example: merging a 4-character item into i with nF = i, nFO 2 gives nF = i-1, nFO 6.
    auto follow = [&](int& no, int& off) {
      if (no == i) no = i - 1, off = leftLen + off;
      else if (no > i) --no;
    };
    follow(nF, nFO);
    follow(nL, nLO);
  }
  reformatAfterEdit(r, ItemCount() - countBefore);
  // A backward selection keeps its direction and caret at its start.
  if (backward) {
    storeSelection(nL, nLO, nF, nFO);
    SetCaretAtItem(nF, nFO, true);
  } else {
    storeSelection(nF, nFO, nL, nLO);
    SetCaretAtItem(nL, nLO, true);
  }
  SetCurTextStyleNo(newTyping);
  if (recordedSince(mark)) Change();
}

// ---------------------------------------------------------------- lists

void TRVEditRVData::ApplyListStyleEx(int listNo, int level, int startFrom, bool useStartFrom, int mode) {
  EnsureNotEmpty();
  TRVSubDocStyle command;
  // Mode 0 applies listNo; any other mode removes lists.
  command.mode = mode == 0 ? TRVSubDocStyle::ListStyle : TRVSubDocStyle::RemoveLists;
  command.value = listNo;
  command.level = level;
  command.startFrom = startFrom;
  command.useStartFrom = useStartFrom;
  if (TCustomRVItemInfo* partial = partiallySelectedItem()) {
    partial->ApplyStyleToSubDocs(command, true);
    return;
  }
  if (!beforeChange()) return;
  BeginUndoGroup(rvukList);
  GroupMode gm(*this);
  const RecordMark mark = recordMark();
  int s = 0, so = 0, e = 0, eo = 0, f = 0, l = 0;
  const bool sel = selectedParagraphs(s, so, e, eo, f, l);
  int objFirst = 0, objLast = -1;
  if (sel) selectedObjects(objFirst, objLast);
  const DrawRange r = paraDrawRange(f, l);
  const int countBefore = ItemCount();
  std::vector<int> lists = numberedListsIn(f, l);
  const TRVStyle* st = GetRVStyle();
  // The applied list is added so it is renumbered too.
  if (mode == 0 && listNo >= 0 && listNo < st->ListStyles().Count() && st->ListStyles().Items(listNo)->HasTextNumbering() &&
      std::find(lists.begin(), lists.end(), listNo) == lists.end())
    lists.push_back(listNo);
  // Keeps the selection bounds on the same items while markers are deleted or inserted before
  // them.
  auto shift = [&](int at, int by) {
    if (s >= at) s += by;
    if (e >= at) e += by;
  };
  // Paragraphs are walked last to first, so changes never move paragraphs still to visit.
  int p = l;
  while (p >= f) {
    const int ps = GetFirstParaItem(p);
    p = ps - 1;
    if (IsFullLine(ps)) {
      // Never a marker before a table; its cells get the lists.
      if (ps >= objFirst && ps <= objLast) GetItem(ps)->ApplyStyleToSubDocs(command, false);
      continue;
    }
    int oldLevel = 0, oldStart = startFrom;
    bool oldReset = false, hadOld = false, oldProtected = false;
    TRVTag oldTag;
    TRVCPInfo* oldCp = nullptr;
    bool pb = false;
    int first = ps;
    if (isMarker(ps)) {
      auto* m = static_cast<TRVMarkerItemInfo*>(GetItem(ps));
      hadOld = true;
      oldLevel = m->Level;
      oldStart = m->StartFrom;
      oldReset = m->UseStartFrom;
      oldTag = m->Tag;
      oldProtected = m->DeleteProtected;
      oldCp = m->Checkpoint ? m->Checkpoint->CreateCopy() : nullptr;
      pb = m->GetPageBreakBefore();
      const int para = m->ParaNo;
      // Removing a list from a paragraph with text: the next item starts the paragraph with the
      // marker's style and page break.
      if (mode == 1 && ps + 1 < ItemCount() && GetItem(ps + 1)->GetSameAsPrev()) {
        // The paragraph's persistent checkpoint stays with the paragraph.
        RescuePersistentCheckpoint(ps, false);
        UndoableDeleteItem(ps);
        UndoableSetContinuesPara(ps, false, para);
        if (pb) UndoableSetPageBreak(ps, true);
      } else {
        UndoableDeleteItem(ps);
      }
      shift(ps + 1, -1);
    } else {
      pb = GetItem(ps)->GetPageBreakBefore();
    }
    (void)first;
    if (mode == 0 && ps < ItemCount()) {
      // The range's first paragraph takes the given start settings; others keep their old reset
      // and start, or none; level -1 keeps the old level.
      auto* m = new TRVMarkerItemInfo(this, (ps == GetFirstParaItem(f) || hadOld) ? (ps == GetFirstParaItem(f) ? useStartFrom : oldReset) : false,
                                      ps == GetFirstParaItem(f) && useStartFrom ? startFrom : oldStart,
                                      level >= 0 ? level : (hadOld ? oldLevel : 0), listNo);
      if (hadOld) {
        m->Tag = oldTag;
        m->DeleteProtected = oldProtected;
        m->Checkpoint = oldCp;
        oldCp = nullptr;
      }
      m->ParaNo = GetItemPara(ps);
      if (pb) m->SetPageBreakBefore(true);
      const bool nextIsStart = GetItem(ps)->IsParaStart();
      UndoableInsertItem(ps, QByteArray(), m, false);
      // The item after the new marker continues its paragraph, losing a line break.
      if (nextIsStart || GetItem(ps + 1)->GetBR()) UndoableSetContinuesPara(ps + 1, true, -1);
      shift(ps, 1);
    }
    // A copied checkpoint not given to a new marker is freed.
    delete oldCp;
  }
  reformatAfterEdit(r, ItemCount() - countBefore);
  // Bounds are clamped since markers changed the item count.
  s = std::clamp(s, 0, ItemCount() - 1);
  e = std::clamp(e, 0, ItemCount() - 1);
  if (sel) {
    const int sOffs = std::clamp(so, GetOffsBeforeItem(s), GetOffsAfterItem(s));
    const int eOffs = std::clamp(eo, GetOffsBeforeItem(e), GetOffsAfterItem(e));
    storeSelection(s, sOffs, e, eOffs);
    SetCaretAtItem(e, eOffs);
  } else {
    SetCaretAtItem(e, std::clamp(eo, GetOffsBeforeItem(e), GetOffsAfterItem(e)));
  }
  refreshListNumbering(std::max(0, f), lists);
  if (recordedSince(mark)) Change();
}

}  // namespace tavolin
