/*
 * Keeps an editable document's caret, selection and undo history, and carries out its recorded
 * changes to items. The caret is a draw item plus an index into CharacterPositions, the caret
 * stops BuildCaretLine lays out for the caret's screen line. ChangeCaret turns the chosen stop
 * into caret coordinates, current styles, a highlighted jump and host notifications. Item edits go
 * through the Undoable* methods, each adding its record to the list GetActiveUndoList returns
 * (chosen by BeginUndoGroup or BeginRedoGroup), if there is one. After an edit, reformatAfterEdit
 * lays out only the touched paragraphs and relayoutNumbering only the markers whose size changed,
 * falling back to a full Format when the layout no longer matches.
 */
#include "richtext/editing/RVERVData.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "richtext/document/RVClasses.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

template <typename R>
R* addRecord(TRVUndoList* list, quint8 kind) {
  auto rec = std::make_unique<R>();
  rec->Kind = kind;
  R* p = rec.get();
  list->AddRecord(std::move(rec));
  return p;
}

// Strict order of (item, offset) positions: an earlier item, or the same item at a smaller offset.
bool before(int i1, int o1, int i2, int o2) { return i1 < i2 || (i1 == i2 && o1 < o2); }

// The record of a change to an item's own properties (a new one unless the
// caller brings its own kind), and what the change asks of the layout.
template <typename R>
std::unique_ptr<R> modifyRecord(std::unique_ptr<R> record, int itemNo, bool changesSize, bool changesWidth) {
  if (!record) record = std::make_unique<R>();
  // The kind is set to rvrkModifyItem even on a record the caller brought.
  record->Kind = rvrkModifyItem;
  record->ItemNo = itemNo;
  record->ChangesSize = changesSize;
  record->ChangesWidth = changesWidth;
  return record;
}

// Tells the item before its properties change and after, however the
// change ends.
class PropertyChange {
 public:
  explicit PropertyChange(TCustomRVItemInfo* item) : item_(item) { item_->BeforeUndoChangeProperty(); }
  ~PropertyChange() { item_->AfterUndoChangeProperty(); }
  // Not copyable, so AfterUndoChangeProperty runs exactly once per change.
  PropertyChange(const PropertyChange&) = delete;
  PropertyChange& operator=(const PropertyChange&) = delete;

 private:
  TCustomRVItemInfo* item_;
};

}  // namespace

TRVEditRVData::TRVEditRVData(TCustomRichText* richText) : TRichTextRVData(richText) {
  // Both history lists exist from construction on; the destructor and Clear empty them but never
  // drop them.
  UndoList = std::make_unique<TRVUndoList>(this);
  RedoList = std::make_unique<TRVUndoList>(this);
  SetUndoDocumentAlive(this, true);
}

TRVEditRVData::~TRVEditRVData() {
  // Records may hold items; free them before the document goes.
  UndoList->Clear();
  RedoList->Clear();
  // The document is marked dead only after both lists are empty.
  SetUndoDocumentAlive(this, false);
}

// ---------------------------------------------------------------- life cycle

void TRVEditRVData::Clear() {
  // Caret, selection and resizer state are dropped before the base class clears the items;
  // history, the modified flag and the typing styles are reset after it.
  Resizer.reset();
  CharacterPositions.clear();
  CaretDrawItemNo = CaretOffs = -1;
  SelStartNo = SelEndNo = -1;
  TRichTextRVData::Clear();
  Modified = false;
  UndoList->Clear();
  RedoList->Clear();
  FallbackTextStyleNo = 0;
  // The setters fire the host's style events only when the number actually changes.
  SetCurParaStyleNo(0);
  SetCurTextStyleNo(0);
  CurTag = TRVTag();
}

void TRVEditRVData::EnsureNotEmpty() {
  // An empty document gets one empty text item in the current styles, is formatted and gets the
  // caret at its start. Nothing happens without a style sheet.
  if (ItemCount() > 0 || !GetRVStyle()) return;
  AddTextItem(QByteArray(), CurTextStyleNo, CurParaStyleNo);
  // The empty item is marked Unicode when its actual style is a Unicode one.
  if (IsStyleUnicode(GetActualStyle(GetItem(0)))) GetItem(0)->ItemOptions |= rvioUnicodeText;
  Format();
  if (DrawItems.Count() > 0) {
    // BuildCaretLine(-1) asks for the start of draw item 0, and the caret then takes the line's
    // first stop.
    CaretDrawItemNo = 0;
    BuildCaretLine(-1);
    CaretOffs = 0;
  }
}

void TRVEditRVData::FormatEx(bool keepCaret) {
  EnsureNotEmpty();
  int ci = -1, co = 0;
  // The caret's item position is read before Format replaces the draw items, and only when the
  // current stop still names an existing draw item.
  if (keepCaret && CaretDrawItemNo >= 0 && CaretOffs >= 0 && CaretOffs < int(CharacterPositions.size()) &&
      CharacterPositions[size_t(CaretOffs)].DrawItemNo < DrawItems.Count()) {
    ci = GetCaretItemNo();
    co = GetCaretItemOffs();
  }
  Format();
  if (ci >= 0 && ci < ItemCount()) {
    // After formatting, the caret returns to the same item and offset, keeping the current styles.
    SetCaretAtItem(ci, co, true);
    return;
  }
  // Otherwise the selection is dropped and the caret goes to the document's first piece, or is
  // cleared when nothing is laid out.
  Deselect();
  if (DrawItems.Count() == 0) {
    CaretDrawItemNo = CaretOffs = -1;
    CharacterPositions.clear();
    return;
  }
  caretLineAt(0, GetDrawItemStartOffset(0));
  ChangeCaret(false, false);
}

// ---------------------------------------------------------------- styles

void TRVEditRVData::SetCurTextStyleNo(int styleNo) {
  if (CurTextStyleNo == styleNo) return;
  CurTextStyleNo = styleNo;
  if (Host.CurTextStyleChanged) Host.CurTextStyleChanged(styleNo);
}

void TRVEditRVData::SetCurParaStyleNo(int paraNo) {
  if (CurParaStyleNo == paraNo) return;
  CurParaStyleNo = paraNo;
  if (Host.CurParaStyleChanged) Host.CurParaStyleChanged(paraNo);
}

int TRVEditRVData::GetActualCurTextStyleNo() const {
  // The typing style as it applies inside the current paragraph style.
  return GetActualStyleNo(CurTextStyleNo, CurParaStyleNo);
}

bool TRVEditRVData::IsStyleUnicode(int styleNo) const {
  const TRVStyle* st = GetRVStyle();
  // A missing style sheet, a negative number (a non-text kind) or one past the list gives false.
  return st && styleNo >= 0 && styleNo < st->TextStyles().Count() && st->TextStyles().At(styleNo)->Unicode;
}

bool TRVEditRVData::TextStyleHas(int styleNo, int protection) const {
  const TRVStyle* st = GetRVStyle();
  // True when the text style's Protection has any of the given bits.
  return st && styleNo >= 0 && styleNo < st->TextStyles().Count() &&
         (st->TextStyles().At(styleNo)->Protection & protection);
}

bool TRVEditRVData::ParaHasOption(int paraNo, int option) const {
  const TRVStyle* st = GetRVStyle();
  return st && paraNo >= 0 && paraNo < st->ParaStyles().Count() &&
         (st->ParaStyles().At(paraNo)->Options & option);
}

bool TRVEditRVData::IsParaReadOnly(int itemNo) const {
  return ParaHasOption(GetItemPara(itemNo), rvpaoReadOnly);
}

bool TRVEditRVData::IsItemProtected(int itemNo, int protection) const {
  const TCustomRVItemInfo* item = GetItem(itemNo);
  // Text items follow their own actual style. A non-text item is delete-protected by its own flag,
  // else by its associated text style; one without an associated style is unprotected.
  if (item->StyleNo >= 0) return TextStyleHas(GetActualStyle(item), protection);
  if ((protection & rvprDeleteProtect)) {
    if (auto* nt = dynamic_cast<const TRVNonTextItemInfo*>(item); nt && nt->DeleteProtected) return true;
  }
  const int assoc = item->GetAssociatedTextStyleNo();
  return assoc >= 0 && TextStyleHas(assoc, protection);
}

bool TRVEditRVData::isMarker(int itemNo) const {
  return itemNo >= 0 && itemNo < ItemCount() && GetItem(itemNo)->StyleNo == rvsListMarker;
}

void TRVEditRVData::Beep() {
  // Every beep is counted, whether the host handles it or not.
  ++BeepCount;
  if (Host.Beep) Host.Beep();
}

bool TRVEditRVData::beforeChange() {
  // Read-only documents and those without a style sheet beep and refuse. The host's BeforeChange
  // may also refuse, without a beep.
  if (ReadOnly || !GetRVStyle()) {
    Beep();
    return false;
  }
  if (Host.BeforeChange && !Host.BeforeChange()) return false;
  return true;
}

// ---------------------------------------------------------------- undo

TRVUndoList* TRVEditRVData::GetActiveUndoList() {
  // UndoDest 1 selects the undo list unless that list keeps no groups (MaxGroups 0), and 2 selects
  // the redo list. Any other value, or a refused list, makes the Undoable* calls record nothing.
  if (UndoDest == 1 && UndoList->MaxGroups != 0) return UndoList.get();
  if (UndoDest == 2) return RedoList.get();
  return nullptr;
}

bool TRVEditRVData::BeginUndoGroup(quint8 kind) {
  // The group stores the caret's item position, or item 0 offset 0 when the caret has no valid
  // stop.
  int ci = 0, co = 0;
  if (CaretDrawItemNo >= 0 && CaretOffs >= 0 && CaretOffs < int(CharacterPositions.size())) {
    ci = GetCaretItemNo();
    co = GetCaretItemOffs();
  }
  const bool opened = UndoList->BeginGroup(kind, QString(), ci, co);
  // When no group opens, UndoDest becomes 0 and the edits that follow go unrecorded.
  UndoDest = opened ? 1 : 0;
  return opened;
}

bool TRVEditRVData::BeginRedoGroup(quint8 kind, const QString& title) {
  int ci = 0, co = 0;
  if (CaretDrawItemNo >= 0 && CaretOffs >= 0 && CaretOffs < int(CharacterPositions.size())) {
    ci = GetCaretItemNo();
    co = GetCaretItemOffs();
  }
  const bool opened = RedoList->BeginGroup(kind, title, ci, co);
  UndoDest = opened ? 2 : 0;
  return opened;
}

void TRVEditRVData::SetUndoGroupMode(bool groupMode) {
  // Group mode nests: each true raises GroupDepth and each false lowers it, never below 0.
  if (groupMode) ++UndoList->GroupDepth;
  else if (UndoList->GroupDepth > 0) --UndoList->GroupDepth;
}

void TRVEditRVData::ChangeEx(bool clearRedo) {
  // Runs after every recorded change and after undo and redo.
  Modified = true;
  CurTag = TRVTag();
  // A mouse selection still under way (a key pressed with the button held)
  // is anchored in the old lines: the next mouse move must not put the
  // caret back there, past the end of a shortened item.
  MouseSelecting = LineSelecting = false;
  SelectingInfo.reset();
  UpdateResizer();
  // Undo and redo pass false so their own changes keep the redo history.
  if (clearRedo) RedoList->Clear();
  if (Host.DoChange) Host.DoChange(clearRedo);
}

namespace {
// An empty last group outside group mode is dropped before Undo or Redo
// runs: it is no step, and the one before it answers.
bool hasStep(const TRVUndoList& list) {
  int n = list.Count();
  // E.g. three groups, the last one empty and GroupDepth 0: the second group decides. A group of
  // kind rvukNone is no step either.
  if (n > 0 && list.GroupDepth < 1 && list.Group(n - 1)->Records.empty()) --n;
  return n > 0 && list.Group(n - 1)->Kind != rvukNone;
}
}  // namespace

bool TRVEditRVData::CanUndo() const { return hasStep(*UndoList); }
bool TRVEditRVData::CanRedo() const { return hasStep(*RedoList); }

void TRVEditRVData::Undo() { undoOrRedo(false); }

void TRVEditRVData::Redo() { undoOrRedo(true); }

void TRVEditRVData::undoOrRedo(bool redo) {
  TRVUndoList& list = redo ? *RedoList : *UndoList;
  // The empty group is dropped first, so the check below sees the step that will actually run.
  list.DropEmptyGroup();
  if (!(redo ? CanRedo() : CanUndo())) {
    Beep();
    return;
  }
  if (!beforeChange()) return;
  if (redo)
    list.Redo(*this);
  else
    list.Undo(*this);
  // After undo or redo nothing records until a new group is opened.
  UndoDest = 0;
  ChangeEx(false);
}

// ---------------------------------------------------------------- positions

int TRVEditRVData::GetDrawItemStartOffset(int drawItemNo) const {
  // Draw offsets: a non-text piece has 0 before it and 1 after it. A text piece counts from 1,
  // with 1 before its first character and Length+1 after its last.
  return GetItem(DrawItems.GetItem(drawItemNo)->ItemNo)->StyleNo < 0 ? 0 : 1;
}

int TRVEditRVData::GetDrawItemEndOffset(int drawItemNo) const {
  const TRVDrawLineInfo* di = DrawItems.GetItem(drawItemNo);
  return GetItem(di->ItemNo)->StyleNo < 0 ? 1 : di->Length + 1;
}

void TRVEditRVData::DrawItemToItem(int drawItemNo, int drawOffs, int& itemNo, int& itemOffs) const {
  const TRVDrawLineInfo* di = DrawItems.GetItem(drawItemNo);
  itemNo = di->ItemNo;
  // Text pieces add their own 1-based Offs: e.g. a piece starting at item offset 11 with draw
  // offset 3 gives item offset 11+3-1 = 13.
  itemOffs = GetItem(itemNo)->StyleNo < 0 ? drawOffs : di->Offs + drawOffs - 1;
}

void TRVEditRVData::ItemToDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawOffs) const {
  drawItemNo = -1;
  drawOffs = 0;
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  const int first = GetItem(itemNo)->DrawItemNo;
  // An item not laid out, or whose DrawItemNo no longer points at one of its pieces, gives -1.
  if (first < 0 || first >= DrawItems.Count() || DrawItems.GetItem(first)->ItemNo != itemNo) return;
  if (GetItem(itemNo)->StyleNo < 0) {
    drawItemNo = first;
    // Object offsets are clamped to 0 (before) or 1 (after).
    drawOffs = std::clamp(itemOffs, 0, 1);
    return;
  }
  // The first piece whose end lies beyond the offset is taken. An offset equal to a piece's end
  // stays with that piece unless the item's next piece starts at that same offset. E.g. pieces
  // Offs 1 Length 10 and Offs 11 Length 5 put item offset 11 in the second piece at draw offset 1.
  int best = first;
  for (int k = first; k < DrawItems.Count() && DrawItems.GetItem(k)->ItemNo == itemNo; ++k) {
    const TRVDrawLineInfo* di = DrawItems.GetItem(k);
    best = k;
    if (itemOffs < di->Offs + di->Length) break;
    if (itemOffs == di->Offs + di->Length) {
      // A piece that ends exactly where the next of the same item begins
      // hands the position to the next line.
      const bool next = k + 1 < DrawItems.Count() && DrawItems.GetItem(k + 1)->ItemNo == itemNo &&
                        DrawItems.GetItem(k + 1)->Offs == itemOffs;
      if (!next) break;
    }
  }
  const TRVDrawLineInfo* di = DrawItems.GetItem(best);
  drawItemNo = best;
  // Clamped into the piece, so an offset past the item's end lands after its last piece.
  drawOffs = std::clamp(itemOffs - di->Offs + 1, 1, di->Length + 1);
}

int TRVEditRVData::GetCaretItemNo() {
  // EnsureNotEmpty may add an item and place the caret first; the result is -1 when the caret has
  // no valid stop.
  EnsureNotEmpty();
  if (CaretDrawItemNo < 0 || CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) return -1;
  return DrawItems.GetItem(CharacterPositions[size_t(CaretOffs)].DrawItemNo)->ItemNo;
}

int TRVEditRVData::GetCaretItemOffs() {
  EnsureNotEmpty();
  if (CaretDrawItemNo < 0 || CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) return -1;
  const TRVCharPos& cp = CharacterPositions[size_t(CaretOffs)];
  int itemNo = 0, offs = 0;
  DrawItemToItem(cp.DrawItemNo, cp.Offset, itemNo, offs);
  return offs;
}

// ---------------------------------------------------------------- caret line

void TRVEditRVData::addCaretStops(int d, int lineFirst, int wantedOffs) {
  // wantedOffs is the wanted draw offset minus 2: the stop for inner text position i has draw
  // offset i+2. -1 asks for a text piece's start and -2 for an object's start.
  const TRVDrawLineInfo* di = DrawItems.GetItem(d);
  const TCustomRVItemInfo* item = GetItem(di->ItemNo);
  const bool text = item->StyleNo >= 0;
  if (text && di->Length > 0) {
    TRVDrawer dr;
    dr.ApplyStyle(*GetRVStyle()->TextStyles().Items(GetActualStyle(item)), GetParaBiDiMode(item->ParaNo));
    // Text that is not plain left to right is drawn run by run: its stops
    // come from where the drawn text puts each position.
    const QString piece = pieceMeasureText(*di);
    if (GetItemBiDiMode(di->ItemNo) != rvbdUnspecified || HasRightToLeftChars(piece)) {
      addBiDiCaretStops(dr, d, lineFirst, wantedOffs, piece);
      return;
    }
  }
  // An object in a right-to-left paragraph is entered from its right edge.
  const TRVStyle* st = GetRVStyle();
  const int para = GetItemPara(di->ItemNo);
  const bool rtlObject = !text && st && para >= 0 && para < st->ParaStyles().Count() &&
                         st->ParaStyles().At(para)->BiDiMode == rvbdRightToLeft;
  int measured = 0;
  // Only the line's first piece gets a start stop; later pieces begin at the previous piece's end
  // stop, so each boundary has one stop. An empty text piece at the line start has only its end
  // stop.
  if (d == lineFirst && !(text && di->Length == 0)) {
    // A right-to-left object starts at its right edge.
    if (rtlObject) CharacterPositions.push_back(TRVCharPos{di->Left + di->Width, d, 0, 2});
    else CharacterPositions.push_back(TRVCharPos{di->Left, d, text ? 1 : 0, 1});
    if (d == CaretDrawItemNo && wantedOffs < 0) CaretOffs = int(CharacterPositions.size()) - 1;
  }
  if (text && di->Length > 0) {
    const QString s = GetDisplayText(di->ItemNo).mid(di->Offs - 1, di->Length);
    measured = int(s.size());
    TRVDrawer dr;
    dr.ApplyStyle(*GetRVStyle()->TextStyles().Items(GetActualStyle(item)));
    const QVector<int> ext = dr.CharExtents(dr.Shown(s));
    // One stop per cluster: none between a letter and its accents or
    // between the halves of a surrogate pair.
    const auto* units = reinterpret_cast<const char16_t*>(s.utf16());
    // Stops sit only at cluster boundaries. A wanted position inside a cluster sets takeNext, so
    // the caret goes to the next boundary.
    int boundary = NextClusterBoundary(units, measured, 0);
    bool takeNext = false;
    for (int i = 0; i + 1 < measured; ++i) {
      if (i + 1 != boundary) {
        if (d == CaretDrawItemNo && i == wantedOffs) takeNext = true;
        continue;
      }
      boundary = NextClusterBoundary(units, measured, boundary);
      // ext[i] is the drawn extent up to and including character i; a missing extent uses the
      // piece's whole width.
      const int x = di->Left + di->SpaceBefore + (i < ext.size() ? ext[i] : di->Width);
      CharacterPositions.push_back(TRVCharPos{x, d, i + 2, 1});
      if (d == CaretDrawItemNo && (i == wantedOffs || takeNext)) {
        CaretOffs = int(CharacterPositions.size()) - 1;
        takeNext = false;
      }
    }
  }
  // The end stop carries the piece's end offset; a right-to-left object ends at its left edge.
  if (rtlObject) CharacterPositions.push_back(TRVCharPos{di->Left, d, GetDrawItemEndOffset(d), 1});
  else CharacterPositions.push_back(TRVCharPos{di->Left + di->Width, d, GetDrawItemEndOffset(d), text ? 1 : 2});
  // The caret takes this end stop in two cases: the next piece wants its start (it has no start
  // stop of its own), or the wanted position lies past the last inner stop. For an object the
  // latter holds for wantedOffs -1, i.e. draw offset 1.
  if ((CaretDrawItemNo == d + 1 && wantedOffs < 0) || (d == CaretDrawItemNo && wantedOffs > measured - 2))
    CaretOffs = int(CharacterPositions.size()) - 1;
}

// Stops of a text piece at every position the drawn text allows, in the
// order the text is read; their x runs leftwards through right-to-left runs.
void TRVEditRVData::addBiDiCaretStops(const TRVDrawer& dr, int d, int lineFirst, int wantedOffs,
                                      const QString& piece) {
  const TRVDrawLineInfo* di = DrawItems.GetItem(d);
  // CursorPositions gives one x per logical position, n+1 of them for n characters; a negative x
  // is a position the drawn text gives no place.
  const QVector<int> xs = dr.CursorPositions(piece);
  const int n = int(xs.size()) - 1;
  const int base = di->Left + di->SpaceBefore;
  const bool caretHere = d == CaretDrawItemNo;
  bool takeNext = false;
  for (int k = 0; k <= n; ++k) {
    // The position before the piece belongs to the piece on its left.
    if (k == 0 && d != lineFirst) continue;
    // Position k corresponds to draw offset k+1, i.e. wantedOffs k-1.
    const bool wanted = caretHere && (k == 0 ? wantedOffs < 0 : k == wantedOffs + 1);
    if (xs[k] < 0 && k < n) {
      if (wanted) takeNext = true;
      continue;
    }
    // A placeless final position still gets a stop, at the piece's right edge.
    const int x = xs[k] < 0 ? (di->Left + di->Width) : base + xs[k];
    CharacterPositions.push_back(TRVCharPos{x, d, k == n ? GetDrawItemEndOffset(d) : k + 1, 0});
    if (wanted || takeNext) {
      CaretOffs = int(CharacterPositions.size()) - 1;
      takeNext = false;
    }
  }
  // As in addCaretStops, the piece's last stop also takes a caret wanted at the next piece's start
  // or past the end.
  if ((CaretDrawItemNo == d + 1 && wantedOffs < 0) || (caretHere && wantedOffs + 1 >= n))
    CaretOffs = int(CharacterPositions.size()) - 1;
}

void TRVEditRVData::BuildCaretLine(int wantedOffs) {
  // Rebuilds the stops of the whole screen line that holds CaretDrawItemNo, piece by piece in draw
  // order.
  CharacterPositions.clear();
  if (CaretDrawItemNo < 0 || DrawItems.Count() == 0) {
    CaretOffs = -1;
    return;
  }
  // A caret draw item past the layout is pulled back to the last piece.
  CaretDrawItemNo = std::clamp(CaretDrawItemNo, 0, DrawItems.Count() - 1);
  CaretOffs = 100000;
  int first = GetLineStart(CaretDrawItemNo);
  const int last = GetLineEnd(CaretDrawItemNo);
  // A leading list marker gets no stops. A caret on it moves to the following piece's start: -1
  // for text, -2 for an object.
  if (GetItem(DrawItems.GetItem(first)->ItemNo)->StyleNo == rvsListMarker && first < last) {
    if (CaretDrawItemNo == first) {
      CaretDrawItemNo = first + 1;
      wantedOffs = GetDrawItemStartOffset(first + 1) - 2;
    }
    ++first;
  }
  for (int d = first; d <= last; ++d) addCaretStops(d, first, wantedOffs);
}

void TRVEditRVData::SkipMarkerAtCaret(bool forward, int& offs) {
  if (CaretDrawItemNo < 0 || CaretDrawItemNo >= DrawItems.Count()) return;
  if (GetItem(DrawItems.GetItem(CaretDrawItemNo)->ItemNo)->StyleNo != rvsListMarker) return;
  // A caret on a marker moves to the next piece's start when going forward or when the marker is
  // draw item 0. Otherwise it moves back to the end of the previous piece.
  if ((forward || CaretDrawItemNo == 0) && CaretDrawItemNo + 1 < DrawItems.Count()) {
    ++CaretDrawItemNo;
    offs = GetDrawItemStartOffset(CaretDrawItemNo);
  } else if (CaretDrawItemNo > 0) {
    --CaretDrawItemNo;
    offs = GetDrawItemEndOffset(CaretDrawItemNo);
  }
}

void TRVEditRVData::updateTypingStyleFromItem(int itemNo) {
  const TCustomRVItemInfo* item = GetItem(itemNo);
  int stored = -1;
  // Text items give their own style and tabs their associated one; other items leave the typing
  // style alone.
  if (item->StyleNo >= 0) stored = item->StyleNo;
  else if (item->StyleNo == rvsTab && item->GetAssociatedTextStyleNo() >= 0)
    stored = item->GetAssociatedTextStyleNo();
  if (stored < 0) return;
  const int actual = GetActualStyleNo(stored, item->ParaNo);
  // A style marked rvprDoNotAutoSwitch is not taken: typing switches to FallbackTextStyleNo when
  // that style allows switching, and otherwise keeps the current style.
  if (TextStyleHas(actual, rvprDoNotAutoSwitch)) {
    if (!TextStyleHas(GetActualStyleNo(FallbackTextStyleNo, item->ParaNo), rvprDoNotAutoSwitch))
      SetCurTextStyleNo(FallbackTextStyleNo);
    return;
  }
  SetCurTextStyleNo(stored);
  // A style that was taken becomes the new fallback.
  FallbackTextStyleNo = stored;
}

void TRVEditRVData::ChangeCaret(bool scrollToCaret, bool keepCurrentStyles) {
  if (State & 0x8) return;
  if (CaretDrawItemNo == -1) {
    CaretHeight = 0;
    return;
  }
  // A stop index outside the line (no stop matched) moves the caret to the document start, so a
  // valid caret remains, and then throws ERichTextError.
  if (CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) {
    caretLineAt(0, DrawItems.Count() > 0 ? GetDrawItemStartOffset(0) : 0);
    if (CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) CaretOffs = 0;
    throw ERichTextError(
        "Invalid caret position. Please contact the developer, if you can reproduce this problem");
  }
  const TRVCharPos& cp = CharacterPositions[size_t(CaretOffs)];
  CaretDrawItemNo = cp.DrawItemNo;
  const TRVDrawLineInfo* di = DrawItems.GetItem(CaretDrawItemNo);
  // The caret is two pixels taller than its piece, at most 1000, and stands one pixel left of and
  // above the stop.
  CaretHeight = std::min(di->Height + 2, 1000);
  CaretX = cp.X + cp.XShift - 1;
  CaretY = di->Top - 1;
  // Beside an item taller than the caret can be (a long table) the caret
  // stands where the user arrived: at the item's top before it, at its
  // bottom after it.
  const bool besideObject = GetItem(di->ItemNo)->StyleNo < 0;
  const bool afterObject = besideObject && cp.Offset >= GetDrawItemEndOffset(CaretDrawItemNo);
  // After an object the caret's bottom meets the object's bottom: e.g. Top 100 and Height 2000
  // give CaretHeight 1000 and CaretY 100+2000+1-1000 = 1101.
  if (afterObject) CaretY = di->Top + di->Height + 1 - CaretHeight;
  const int itemNo = di->ItemNo;
  // An object at the caret (a picture, a control) is framed as the current item.
  TCustomRVItemInfo* current = GetItem(itemNo)->GetBoolValue(rvbpActiveItem) ? GetItem(itemNo) : nullptr;
  if (current != CurrentItem) {
    CurrentItem = current;
    Invalidate();
  }
  if (!keepCurrentStyles) {
    // The paragraph style always follows the caret's item; the text style goes through
    // updateTypingStyleFromItem.
    SetCurParaStyleNo(GetItem(itemNo)->ParaNo);
    int styleItem = itemNo;
    // A leftward selection at an item end types in the item that follows.
    if (SelectionExists() && before(SelEndNo, SelEndOffs, SelStartNo, SelStartOffs) &&
        cp.Offset == GetDrawItemEndOffset(CaretDrawItemNo) && itemNo + 1 < ItemCount() &&
        GetItem(itemNo + 1)->GetSameAsPrev())
      styleItem = itemNo + 1;
    updateTypingStyleFromItem(styleItem);
  }
  // A hyperlink at the caret looks as it does under the mouse.
  int jump = -1;
  const TCustomRVItemInfo* caretItem = GetItem(itemNo);
  // CaretJumpID is the item's JumpIndex when its actual style is a jump style, else -1. The host
  // can turn this off through HighlightCaretJumps.
  if (caretItem->StyleNo >= 0 && (!Host.HighlightCaretJumps || Host.HighlightCaretJumps())) {
    const int styleNo = GetActualStyle(caretItem);
    const TRVStyle* st = GetRVStyle();
    if (st && styleNo < st->TextStyles().Count() && st->TextStyles().At(styleNo)->Jump) jump = caretItem->JumpIndex;
  }
  if (jump != CaretJumpID) {
    CaretJumpID = jump;
    Invalidate();
  }
  // A KeepViewDepth above 0 keeps the view where it is.
  if (scrollToCaret && KeepViewDepth == 0 && Host.ShowRectangle) {
    // Beside an object taller than the view what must show is the end the
    // caret stands at, as much of it as a line of text: a click beside the
    // object's end, where the user looks, moves nothing. The caret's whole
    // line counts too: beside the object's middle the view stays as well.
    int showY = CaretY, showH = CaretHeight;
    if (besideObject && di->Height > GetAreaHeight()) {
      const int part = std::min(CaretHeight, 20);
      if (afterObject) showY = CaretY + CaretHeight - part;
      showH = part;
    }
    // The last two arguments are the distances from the shown rectangle to the top and the bottom
    // of the caret's piece. E.g. after an object at Top 100, Height 2000, in a 500-pixel area:
    // showY 2081 and showH 20 give 1982 above and 0 below.
    Host.ShowRectangle(CaretX, showY, 5, showH, showY - (di->Top - 1), di->Top + di->Height + 1 - (showY + showH));
  }
  if (Host.CaretMoved) Host.CaretMoved();
}

void TRVEditRVData::SetCaretAtItem(int itemNo, int itemOffs, bool keepCurrentStyles) {
  EnsureNotEmpty();
  // itemNo is clamped into the document.
  itemNo = std::clamp(itemNo, 0, ItemCount() - 1);
  int d = -1, o = 0;
  ItemToDrawItem(itemNo, itemOffs, d, o);
  // With no layout for the item the document is formatted once; if it still has none, the caret
  // stays where it was.
  if (d < 0) {
    Format();
    ItemToDrawItem(itemNo, itemOffs, d, o);
    if (d < 0) return;
  }
  caretLineAt(d, o);
  ChangeCaret(true, keepCurrentStyles);
}

void TRVEditRVData::PlaceCaretAgain() {
  // Recomputes the stop from the caret's item position on the current layout, without scrolling
  // and keeping the current styles.
  if (CaretDrawItemNo < 0 || CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) return;
  const int itemNo = GetCaretItemNo(), itemOffs = GetCaretItemOffs();
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  int d = -1, o = 0;
  ItemToDrawItem(itemNo, itemOffs, d, o);
  if (d < 0) return;
  caretLineAt(d, o);
  ChangeCaret(false, true);
}

void TRVEditRVData::caretToDrawItem(int drawItemNo, int drawOffs) {
  // caretLineAt skips a list marker at the target, while placeCaret leaves that to BuildCaretLine,
  // which moves off a marker only when it begins the line.
  caretLineAt(drawItemNo, drawOffs);
  ChangeCaret(true, false);
}

void TRVEditRVData::caretLineAt(int drawItemNo, int drawOffs) {
  CaretDrawItemNo = drawItemNo;
  SkipMarkerAtCaret(true, drawOffs);
  BuildCaretLine(drawOffs - 2);
}

void TRVEditRVData::placeCaret(int drawItemNo, int drawOffs) {
  CaretDrawItemNo = drawItemNo;
  BuildCaretLine(drawOffs - 2);
  ChangeCaret(true, false);
}

bool TRVEditRVData::caretToLineAt(int x, int lineFirst, bool selecting, int enterFrom) {
  int dOffs = 0;
  // The line is probed at its first piece's top plus one. Nothing at x gives true, meaning the
  // caret did not move.
  const int d = findDrawItemAtPos(x, DrawItems.GetItem(lineFirst)->Top + 1, dOffs);
  if (d < 0) return true;
  // Without selecting, an object under x may take the caret through EnterItem with enterFrom:
  // MoveCaretUp passes 3, MoveCaretDown 2.
  if (!selecting && enterFromAboveOrBelow(d, x, enterFrom)) return false;
  placeCaret(d, dOffs);
  return false;
}

bool TRVEditRVData::IsCaretAtParaStart() {
  // Only the line's first stop can be a paragraph start; the item must begin the paragraph or
  // follow its list marker.
  if (CaretOffs != 0) return false;
  const int itemNo = GetCaretItemNo();
  if (itemNo < 0) return false;
  if (GetCaretItemOffs() > GetOffsBeforeItem(itemNo)) return false;
  return IsParaStart(itemNo) || isMarker(itemNo - 1);
}

bool TRVEditRVData::IsCaretAtParaEnd() {
  if (!IsCaretAtLineEnd()) return false;
  const int itemNo = GetCaretItemNo();
  if (itemNo < 0) return false;
  // A later item in the same paragraph means the caret is not at the paragraph's end.
  if (itemNo + 1 < ItemCount() && !IsParaStart(itemNo + 1)) return false;
  return GetCaretItemOffs() >= GetOffsAfterItem(itemNo);
}

int TRVEditRVData::caretStopX() const {
  // The column kept for up, down and page moves; 0 without a valid stop.
  if (CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) return 0;
  return CharacterPositions[size_t(CaretOffs)].X;
}

// The draw item and offset nearest to x on the line that holds y, searched
// as the line is drawn (right-to-left runs included), never inside a cluster.
int TRVEditRVData::findDrawItemAtPos(int x, int y, int& drawOffs) const {
  // A y outside every line gives -1 before the horizontal search runs.
  if (FindDrawItemAtY(y) < 0) return -1;
  int d = -1;
  FindDrawItemAtPos(x, y, false, drawOffs, d);
  return d;
}

bool TRVEditRVData::caretToWordStart(int step) {
  const int itemNo = GetCaretItemNo();
  const int offs = GetCaretItemOffs();
  const int len = ItemLength(itemNo);
  // Only inside a text item. At its start going left, or its end going right, this returns false
  // and the caller does a character move.
  if (GetItem(itemNo)->StyleNo < 0 || (step < 0 ? offs <= 1 : offs >= GetOffsAfterItem(itemNo))) return false;
  const QByteArray& t = GetItemTextRaw(itemNo);
  const int opts = GetItemOptions(itemNo);
  int o = offs + step;
  while ((step < 0 ? o > 1 : o <= len) && !(IsSpaceAt(t, o - 1, opts) && !IsSpaceAt(t, o, opts))) o += step;
  SetCaretAtItem(itemNo, o);
  return true;
}

bool TRVEditRVData::selectingParagraphs(bool selecting) const {
  const TRVStyle* st = GetRVStyle();
  // In paragraph selection mode, moves go by whole paragraphs only once the selection spans more
  // than one paragraph.
  return selecting && st && st->SelectionMode == rvsmParagraph && IsMultiParaSelection();
}

bool TRVEditRVData::drawItemStartsPara(int d) const {
  const TRVDrawLineInfo* di = DrawItems.GetItem(d);
  // A piece starts a paragraph when it is draw item 0, or the first piece of an item that starts
  // one.
  return d == 0 || (di->ItemNo != DrawItems.GetItem(d - 1)->ItemNo && GetItem(di->ItemNo)->IsParaStart());
}

void TRVEditRVData::MoveCaretToPrevParaStart() {
  if (CaretDrawItemNo < 0) return;
  // First back to the current paragraph's first piece, then, unless that is the document start, on
  // to the previous paragraph's first piece; a caret mid-paragraph therefore skips its own
  // paragraph's start.
  int d = CaretDrawItemNo;
  while (d > 0 && !drawItemStartsPara(d)) --d;
  if (d > 0) {
    --d;
    while (d > 0 && !drawItemStartsPara(d)) --d;
  }
  caretToDrawItem(d, GetDrawItemStartOffset(d));
}

void TRVEditRVData::MoveCaretToNextParaEnd() {
  if (CaretDrawItemNo < 0) return;
  const int n = DrawItems.Count();
  // Symmetric: on to the next paragraph's last piece, with the caret at its end.
  int d = CaretDrawItemNo;
  while (d + 1 < n && !drawItemStartsPara(d + 1)) ++d;
  if (d + 1 < n) {
    ++d;
    while (d + 1 < n && !drawItemStartsPara(d + 1)) ++d;
  }
  placeCaret(d, GetDrawItemEndOffset(d));
}

bool TRVEditRVData::MoveCaretLeft(bool selecting, bool byWord) {
  // These moves return true when there is nowhere to go (no caret, document edge) and false
  // otherwise.
  if (CaretDrawItemNo < 0) return true;
  if (selectingParagraphs(selecting)) {
    MoveCaretToPrevParaStart();
    return false;
  }
  if (byWord && caretToWordStart(-1)) return false;
  // At the line's first stop the caret goes to the end of the previous line's last piece. A marker
  // there is skipped, and a marker at draw item 0 means nowhere to go.
  if (CaretOffs == 0) {
    int prev = CaretDrawItemNo - 1;
    if (prev < 0) return true;
    if (GetItem(DrawItems.GetItem(prev)->ItemNo)->StyleNo == rvsListMarker) {
      if (prev == 0) return true;
      --prev;
    }
    CaretDrawItemNo = prev;
    // The end offset minus 2 makes the new line's end stop of that piece take the caret.
    BuildCaretLine(GetDrawItemEndOffset(prev) - 2);
  } else {
    // Standing after an object that takes the caret (a table): into it.
    if (!selecting && !byWord) {
      const TRVCharPos& cp = CharacterPositions[size_t(CaretOffs)];
      const int stopItem = DrawItems.GetItem(cp.DrawItemNo)->ItemNo;
      // When the object takes the caret through EnterItem(1, 0), nothing else moves here.
      if (GetItem(stopItem)->StyleNo < 0 && cp.Offset >= GetOffsAfterItem(stopItem) &&
          GetItem(stopItem)->EnterItem(1, 0))
        return false;
    }
    --CaretOffs;
  }
  ChangeCaret(true, false);
  return false;
}

bool TRVEditRVData::MoveCaretRight(bool selecting, bool byWord) {
  if (CaretDrawItemNo < 0) return true;
  if (selectingParagraphs(selecting)) {
    MoveCaretToNextParaEnd();
    return false;
  }
  if (byWord && caretToWordStart(1)) return false;
  // At the line's last stop the caret goes to the start of the next line's first piece, skipping a
  // marker there.
  if (IsCaretAtLineEnd()) {
    const int next = GetLineEnd(CaretDrawItemNo) + 1;
    if (next >= DrawItems.Count()) return true;
    caretToDrawItem(next, GetDrawItemStartOffset(next));
    return false;
  }
  // The next stop lies past an object that takes the caret (a table): into it.
  if (!selecting && CaretOffs + 1 < int(CharacterPositions.size())) {
    const TRVCharPos& cp = CharacterPositions[size_t(CaretOffs)];
    const TRVCharPos& np = CharacterPositions[size_t(CaretOffs) + 1];
    const int nextItem = DrawItems.GetItem(np.DrawItemNo)->ItemNo;
    // The next stop lies before the next item when it is in another draw item, or when the current
    // stop is at or before that item's start.
    const bool before = np.DrawItemNo != cp.DrawItemNo || cp.Offset <= GetOffsBeforeItem(nextItem);
    if (GetItem(nextItem)->StyleNo < 0 && before && GetItem(nextItem)->EnterItem(0, 0)) return false;
  }
  ++CaretOffs;
  ChangeCaret(true, false);
  return false;
}

bool TRVEditRVData::enterFromAboveOrBelow(int drawItemNo, int x, int from) {
  const TRVDrawLineInfo* di = DrawItems.GetItem(drawItemNo);
  TCustomRVItemInfo* item = GetItem(di->ItemNo);
  // Only a non-text item whose horizontal extent holds x is offered the caret.
  if (item->StyleNo >= 0 || x < di->Left || x >= di->Left + di->Width) return false;
  return item->EnterItem(from, x);
}

bool TRVEditRVData::MoveCaretUp(bool selecting) {
  if (CaretDrawItemNo < 0) return true;
  if (selectingParagraphs(selecting)) {
    MoveCaretToPrevParaStart();
    return false;
  }
  const int x = caretStopX();
  // target is the previous line's last piece. On the first line the move fails, but a selecting
  // move first extends the selection to the line's start.
  const int target = GetLineStart(CaretDrawItemNo) - 1;
  if (target < 0) {
    if (selecting) MoveCaretHome(false);
    return true;
  }
  return caretToLineAt(x, GetLineStart(target), selecting, 3);
}

bool TRVEditRVData::MoveCaretDown(bool selecting) {
  if (CaretDrawItemNo < 0) return true;
  if (selectingParagraphs(selecting)) {
    MoveCaretToNextParaEnd();
    return false;
  }
  const int x = caretStopX();
  // On the last line a selecting move extends to the line's end before failing.
  const int target = GetLineEnd(CaretDrawItemNo) + 1;
  if (target >= DrawItems.Count()) {
    if (selecting) MoveCaretEnd(false);
    return true;
  }
  return caretToLineAt(x, target, selecting, 2);
}

bool TRVEditRVData::MoveCaretHome(bool toDocStart) {
  if (CaretDrawItemNo < 0) return toDocStart;
  if (toDocStart) {
    caretToDrawItem(0, GetDrawItemStartOffset(0));
  } else {
    // The line's first stop, without skipping further.
    CaretOffs = 0;
    ChangeCaret(true, false);
  }
  return toDocStart;
}

bool TRVEditRVData::MoveCaretEnd(bool toDocEnd) {
  if (CaretDrawItemNo < 0) return toDocEnd;
  if (toDocEnd) {
    const int last = DrawItems.Count() - 1;
    placeCaret(last, GetDrawItemEndOffset(last));
  } else {
    // The line's last stop.
    CaretOffs = int(CharacterPositions.size()) - 1;
    ChangeCaret(true, false);
  }
  return toDocEnd;
}

bool TRVEditRVData::MoveCaretPageUp(int visibleHeight, int vOffset) {
  const int x = caretStopX();
  // Probes at the caret's x from three quarters of the visible height above vOffset, then in steps
  // of half the height, for the first line before the caret. E.g. height 400 and vOffset 1000
  // probe y 700, 500, 300 and 100. With none found the caret goes to the document start.
  for (int y = vOffset - visibleHeight * 3 / 4; y > 0; y -= std::max(1, visibleHeight / 2)) {
    int o = 0;
    const int d = findDrawItemAtPos(x, y, o);
    if (d >= 0 && d < CaretDrawItemNo) {
      placeCaret(d, o);
      return false;
    }
  }
  return MoveCaretHome(true);
}

bool TRVEditRVData::MoveCaretPageDown(int visibleHeight, int vOffset) {
  const int x = caretStopX();
  // The same probing runs downwards while y stays inside DocumentHeight; with none found the caret
  // goes to the document end.
  for (int y = vOffset + visibleHeight * 3 / 4; y < DocumentHeight; y += std::max(1, visibleHeight / 2)) {
    int o = 0;
    const int d = findDrawItemAtPos(x, y, o);
    if (d >= 0 && d > CaretDrawItemNo) {
      // The reached line becomes the window's top line, so the next page
      // starts below it.
      CaretDrawItemNo = d;
      BuildCaretLine(o - 2);
      int first = d, last = d;
      // The reached piece's screen line gives the first piece, whose top is scrolled to.
      GetScreenLineBounds(d, first, last);
      ScrollTo(DrawItems.GetItem(first)->Top, true);
      // A cell editor cannot scroll itself: its caret is still shown.
      ChangeCaret(true, false);
      return false;
    }
  }
  return MoveCaretEnd(true);
}

void TRVEditRVData::StartKeyboardSelection() {
  // An existing selection keeps its anchor; otherwise a zero-length selection is anchored at the
  // caret's stop.
  if (SelectionExists()) return;
  if (CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) return;
  const TRVCharPos& cp = CharacterPositions[size_t(CaretOffs)];
  SelStartNo = SelEndNo = cp.DrawItemNo;
  SelStartOffs = SelEndOffs = cp.Offset;
}

void TRVEditRVData::ExtendKeyboardSelection() {
  // An anchor naming no current piece is replaced by the caret's stop first.
  if (SelStartNo < 0 || SelStartNo >= DrawItems.Count()) StartKeyboardSelection();
  if (CaretOffs < 0 || CaretOffs >= int(CharacterPositions.size())) return;
  const TRVCharPos& cp = CharacterPositions[size_t(CaretOffs)];
  SelEndNo = cp.DrawItemNo;
  SelEndOffs = cp.Offset;
  // Paragraph selection mode: a selection over several paragraphs takes them whole.
  if (GetRVStyle() && GetRVStyle()->SelectionMode == rvsmParagraph) ExtendSelectionToParagraphs(true);
  Invalidate();
}

// ---------------------------------------------------------------- selection

bool TRVEditRVData::SelectionExists() const {
  // The piece indices are checked against the current layout before the base class's test.
  if (SelStartNo < 0 || SelEndNo < 0 || SelStartNo >= DrawItems.Count() || SelEndNo >= DrawItems.Count())
    return false;
  // Draw items left over from before an edit may name items that are gone.
  if (DrawItems.GetItem(SelStartNo)->ItemNo >= ItemCount() || DrawItems.GetItem(SelEndNo)->ItemNo >= ItemCount())
    return false;
  return TCustomRVFormattedData::SelectionExists();
}

void TRVEditRVData::GetSelectionBounds(int& startNo, int& startOffs, int& endNo, int& endOffs,
                                       bool normalize) const {
  if (!SelectionExists()) {
    startNo = endNo = -1;
    startOffs = endOffs = 0;
    return;
  }
  DrawItemToItem(SelStartNo, SelStartOffs, startNo, startOffs);
  DrawItemToItem(SelEndNo, SelEndOffs, endNo, endOffs);
  // normalize orders the ends with before(), so a leftward selection is swapped. No selection
  // gives item -1 and offset 0 on both ends.
  if (normalize && before(endNo, endOffs, startNo, startOffs)) {
    std::swap(startNo, endNo);
    std::swap(startOffs, endOffs);
  }
}

void TRVEditRVData::GetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                                 bool normalize) const {
  if (!SelectionExists()) {
    // Without a valid selection the base class answers.
    TCustomRVData::GetSelBounds(startItemNo, startOffs, endItemNo, endOffs, normalize);
    return;
  }
  GetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs, normalize);
}

void TRVEditRVData::storeSelection(int startNo, int startOffs, int endNo, int endOffs) {
  int sd = -1, so = 0, ed = -1, eo = 0;
  ItemToDrawItem(startNo, startOffs, sd, so);
  ItemToDrawItem(endNo, endOffs, ed, eo);
  // A position with no layout clears the selection rather than storing half of it.
  if (sd < 0 || ed < 0) {
    SelStartNo = SelEndNo = -1;
    return;
  }
  SelStartNo = sd, SelStartOffs = so, SelEndNo = ed, SelEndOffs = eo;
  Invalidate();
}

void TRVEditRVData::SetSelectionBounds(int startNo, int startOffs, int endNo, int endOffs) {
  EnsureNotEmpty();
  if (DrawItems.Count() == 0) Format();
  const int n = ItemCount() - 1;
  // Items and offsets are clamped into the document: e.g. endNo 50 in a 10-item document becomes
  // item 9, with its offset held inside that item's range.
  startNo = std::clamp(startNo, 0, n);
  endNo = std::clamp(endNo, 0, n);
  startOffs = std::clamp(startOffs, GetOffsBeforeItem(startNo), GetOffsAfterItem(startNo));
  endOffs = std::clamp(endOffs, GetOffsBeforeItem(endNo), GetOffsAfterItem(endNo));
  // The caret and the selection ends never stand on a list marker.
  if (isMarker(startNo) && startNo < n) startNo++, startOffs = GetOffsBeforeItem(startNo);
  if (isMarker(endNo) && endNo < n) endNo++, endOffs = GetOffsBeforeItem(endNo);
  DeselectPartiallySelectedItem(nullptr);
  storeSelection(startNo, startOffs, endNo, endOffs);
  UpdateResizer();
  // The caret goes to the selection's end, and OnSelect fires after it.
  SetCaretAtItem(endNo, endOffs);
  DoSelect();
}

void TRVEditRVData::SelectionChanged(bool scrollToCaret) {
  // The caret follows the selection's end and takes its styles from there.
  if (SelEndNo < 0 || SelEndNo >= DrawItems.Count()) return;
  // An end on a list marker moves to the paragraph's text.
  if (isMarker(DrawItems.GetItem(SelEndNo)->ItemNo) && SelEndNo + 1 < DrawItems.Count()) {
    ++SelEndNo;
    SelEndOffs = GetDrawItemStartOffset(SelEndNo);
  }
  CaretDrawItemNo = SelEndNo;
  BuildCaretLine(SelEndOffs - 2);
  UpdateResizer();
  ChangeCaret(scrollToCaret, false);
}

void TRVEditRVData::Deselect() {
  const bool had = SelStartNo >= 0 && SelStartNo != SelEndNo;
  SelStartNo = SelEndNo = -1;
  SelStartOffs = SelEndOffs = 0;
  // The resizer goes with the selection.
  if (Resizer) {
    Resizer.reset();
    Invalidate();
  } else if (had) {
    Invalidate();
  }
}

void TRVEditRVData::SelectAll() {
  EnsureNotEmpty();
  const int n = ItemCount() - 1;
  // From before the first item to after the last.
  SetSelectionBounds(0, GetOffsBeforeItem(0), n, GetOffsAfterItem(n));
}

// ---------------------------------------------------------------- persistent checkpoints

bool TRVEditRVData::HasPersistentCheckpoint(int itemNo) const {
  const TRVCPInfo* cp = GetItem(itemNo)->Checkpoint;
  return cp && cp->Persistent;
}

bool TRVEditRVData::ParaHasPersistentCheckpoint(int itemNo) const {
  int first = 0, last = 0;
  // Searches every item of the paragraph that holds itemNo.
  ExpandToPara(itemNo, itemNo, first, last);
  for (int i = first; i <= last; ++i)
    if (HasPersistentCheckpoint(i)) return true;
  return false;
}

void TRVEditRVData::textModified(int itemNo) {
  // The handler sees the new text; what it does to its copy changes nothing.
  QByteArray text = GetItemTextRaw(itemNo);
  DoItemAction(rviaTextModifying, GetItem(itemNo), text, this);
}

bool TRVEditRVData::RescuePersistentCheckpoint(int itemNo, bool backwardOnly) {
  // An item without a persistent checkpoint needs no rescue and answers true.
  if (!HasPersistentCheckpoint(itemNo)) return true;
  // The checkpoint moves to the next item of the same paragraph unless backwardOnly, else to the
  // previous one. The target must have no persistent checkpoint of its own, and a non-persistent
  // one there is replaced. False when neither neighbour can take it.
  if (!backwardOnly && itemNo + 1 < ItemCount() && !IsParaStart(itemNo + 1) &&
      !HasPersistentCheckpoint(itemNo + 1)) {
    UndoableMoveCheckpoint(itemNo, itemNo + 1);
    return true;
  }
  if (itemNo > 0 && !IsParaStart(itemNo) && !HasPersistentCheckpoint(itemNo - 1)) {
    UndoableMoveCheckpoint(itemNo, itemNo - 1);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- styles deleted

void TRVEditRVData::MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                                    TRVIntegerList& usedList) const {
  // Besides the items' styles, the current typing styles count as used.
  TCustomRVData::MarkStylesInUse(usedText, usedPara, usedList);
  const int text = GetActualCurTextStyleNo();
  if (CurTextStyleNo != -1 && text >= 0 && text < usedText.Count()) usedText.SetItem(text, 1);
  if (CurParaStyleNo >= 0 && CurParaStyleNo < usedPara.Count()) usedPara.SetItem(CurParaStyleNo, 1);
}

void TRVEditRVData::AfterDeleteStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                                      const TRVIntegerList& listMap) {
  const TRVStyle* st = GetRVStyle();
  // Records name styles by their old numbers: they go once any style went.
  const bool anyDeleted = !st || st->TextStyles().Count() < textMap.Count() ||
                          st->ParaStyles().Count() < paraMap.Count() || st->ListStyles().Count() < listMap.Count();
  if (anyDeleted) {
    UndoList->Clear();
    RedoList->Clear();
  }
  // renum subtracts map[ref]-1, and a style is deleted when the next entry differs, or, for the
  // last, when the moved number falls past the new count. E.g. a map 1,1,2,2,2 turns style 3 into
  // 2 and style 1 into -1.
  auto renum = [](int ref, const TRVIntegerList& map, int newCount) {
    if (ref < 0 || ref >= map.Count()) return ref;
    const int moved = ref - map[ref] + 1;
    const bool deleted = ref + 1 < map.Count() ? map[ref + 1] != map[ref] : moved >= newCount;
    return deleted ? -1 : moved;
  };
  const int texts = st ? st->TextStyles().Count() : 0, paras = st ? st->ParaStyles().Count() : 0;
  // A deleted current style falls back to 0.
  CurTextStyleNo = std::max(0, renum(CurTextStyleNo, textMap, texts));
  const int fb = renum(FallbackTextStyleNo, textMap, texts);
  FallbackTextStyleNo = fb < 0 ? 0 : fb;
  CurParaStyleNo = std::max(0, renum(CurParaStyleNo, paraMap, paras));
  // The events fire even when the numbers stayed: the styles behind them may have moved.
  if (Host.CurTextStyleChanged) Host.CurTextStyleChanged(CurTextStyleNo);
  if (Host.CurParaStyleChanged) Host.CurParaStyleChanged(CurParaStyleNo);
  TRichTextRVData::AfterDeleteStyles(textMap, paraMap, listMap);
}

// ---------------------------------------------------------------- layout after edits

TRVEditRVData::DrawRange TRVEditRVData::paraDrawRange(int firstItemNo, int lastItemNo) const {
  const int n = ItemCount();
  // Nothing laid out gives no range.
  if (DrawItems.Count() == 0 || n == 0) return {};
  // One item more on each side: a change at a paragraph's edge touches the
  // neighbouring paragraph's lines too.
  firstItemNo = std::clamp(firstItemNo - 1, 0, n - 1);
  lastItemNo = std::clamp(lastItemNo + 1, firstItemNo, n - 1);
  int f = 0, l = 0;
  ExpandToPara(firstItemNo, lastItemNo, f, l);
  return drawRangeOfParas(f, l);
}

// The draw items of the paragraphs that hold items f..l (from a paragraph's
// start to a paragraph's end); none when the layout does not match.
TRVEditRVData::DrawRange TRVEditRVData::drawRangeOfParas(int f, int l) const {
  const int n = ItemCount();
  const int df = GetItem(f)->DrawItemNo;
  // From item f's first piece to just before item l+1's first piece, or to the last piece. E.g.
  // item f at draw item 10 and item l+1 at 15 give 10..14.
  const int dl = l + 1 < n ? GetItem(l + 1)->DrawItemNo - 1 : DrawItems.Count() - 1;
  if (df < 0 || dl < df || dl >= DrawItems.Count() || DrawItems.GetItem(df)->ItemNo != f) return {};
  return {df, dl};
}

std::pair<int, int> TRVEditRVData::ParaDrawRangeOf(int firstItemNo, int lastItemNo) const {
  const DrawRange r = paraDrawRange(firstItemNo, lastItemNo);
  return {r.first, r.last};
}

void TRVEditRVData::ReformatDrawRange(std::pair<int, int> range, int itemsDelta) {
  reformatAfterEdit(DrawRange{range.first, range.second}, itemsDelta);
}

bool TRVEditRVData::fullFormatNeeded(int firstDrawItemNo, int lastDrawItemNo) const {
  // base is the usable width, at least MinTextWidth.
  const int base = std::max(GetAreaWidth() - LeftMargin - RightMargin, MinTextWidth);
  // A document made wider than its area by one long item may get narrower.
  if (DocumentWidth > base) return true;
  const int right = LeftMargin + TextWidth;
  for (int d = std::max(firstDrawItemNo, 0); d <= lastDrawItemNo && d < DrawItems.Count(); ++d) {
    const TRVDrawLineInfo* di = DrawItems.GetItem(d);
    // A piece reaching more than one pixel past LeftMargin+TextWidth forces a full format: e.g.
    // LeftMargin 5 and TextWidth 300 make a piece ending at 307 count.
    if (di->Left + di->Width > right + 1 && di->Width > 0) return true;
  }
  return false;
}

void TRVEditRVData::reformatAfterEdit(DrawRange range, int itemsDelta) {
  // With no range or nothing laid out, the whole document is formatted and pending numbering is
  // dropped.
  if (range.first < 0 || DrawItems.Count() == 0 || ItemCount() == 0) {
    Format();
    markerTouched_ = -1;
    return;
  }
  const int firstItem = DrawItems.GetItem(range.first)->ItemNo;
  // itemsDelta is the change in item count, so the range's last item names the same item after the
  // edit; it is clamped into the document.
  const int lastItem = std::clamp(DrawItems.GetItem(range.last)->ItemNo + itemsDelta, firstItem,
                                  ItemCount() - 1);
  ReformatParas(range.first, range.last, itemsDelta);
  // ReformatParas replaces the old pieces, so the new range is read back from the items'
  // DrawItemNo.
  const int df = GetItem(firstItem)->DrawItemNo;
  const int dl = lastItem + 1 < ItemCount() ? GetItem(lastItem + 1)->DrawItemNo - 1 : DrawItems.Count() - 1;
  // An item that now needs more room than the document has widens every line.
  if (df < 0 || fullFormatNeeded(df, dl) || GetItemsMinWidth(firstItem, lastItem) > DocumentWidth) {
    Format();
    markerTouched_ = -1;
    return;
  }
  // Numbering runs only after a partial format; a full Format clears it instead.
  relayoutNumbering();
}

// Markers that came or went renumber their lists: the markers from there on
// are measured again for their new numbers, and only paragraphs whose marker
// changed its size are laid out again. (Table cells number their own lists.)
void TRVEditRVData::relayoutNumbering() {
  const int from = markerTouched_;
  // markerTouched_ is consumed here: -1 means no marker came or went.
  markerTouched_ = -1;
  TRVMarkerList* markers = GetMarkers(false);
  if (from < 0 || !markers || DrawItems.Count() == 0 || ItemCount() == 0) return;
  const TRVStyle* st = GetRVStyle();
  const TRVMarkerItemInfo* last = nullptr;
  // Remeasuring stops at the last marker whose list has text numbering; without one nothing is
  // done.
  for (int i = markers->Count() - 1; i >= 0 && !last; --i) {
    const int listNo = markers->Get(i)->ListNo;
    if (listNo >= 0 && listNo < st->ListStyles().Count() && st->ListStyles().Items(listNo)->HasTextNumbering())
      last = markers->Get(i);
  }
  if (!last) return;
  TRVDrawer dr;
  std::vector<std::pair<int, int>> ranges;
  // Starts one item before the touched position.
  for (int i = std::clamp(from - 1, 0, ItemCount() - 1); i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (item->StyleNo == rvsListMarker && MarkerSizeChanged(i, dr)) {
      int f = 0, l = 0;
      ExpandToPara(i, i, f, l);
      const DrawRange r = drawRangeOfParas(f, l);
      // A changed marker whose paragraph cannot be mapped to pieces forces a full Format.
      if (r.first < 0) {
        Format();
        return;
      }
      ranges.emplace_back(r.first, r.last);
    }
    if (item == last) break;
  }
  // All changed paragraphs are laid out again in one call.
  ReformatParaRanges(ranges);
}

// ---------------------------------------------------------------- recording primitives

int TRVEditRVData::LastItemOfPara(int itemNo) const {
  while (itemNo + 1 < ItemCount() && !IsParaStart(itemNo + 1)) ++itemNo;
  // The last item before the next paragraph start, or the document's last item.
  return itemNo;
}

void TRVEditRVData::UndoableInsertItem(int itemNo, const QByteArray& text, TCustomRVItemInfo* item,
                                       bool fromUndo) {
  int lastItemNo = -1;
  // A paragraph-starting item inserted inside a paragraph splits it. lastItemNo, counted before
  // the insertion, is the old paragraph's last item.
  if (item->IsParaStart() && itemNo < ItemCount() && !IsParaStart(itemNo))
    lastItemNo = LastItemOfPara(itemNo);
  TRVCPInfo* cp = item->Checkpoint;
  // The checkpoint is detached first and added back as a recorded step of its own.
  item->Checkpoint = nullptr;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoInsertItemInfo>(l, rvrkInsertItem);
    r->ItemNo = itemNo;
    r->LastItemNo = lastItemNo;
  }
  QByteArray t = text;
  if (item->StyleNo == rvsListMarker) {
    // A marker gets MarkerIndex -1 and marks numbering for relayout.
    static_cast<TRVMarkerItemInfo*>(item)->MarkerIndex = -1;
    touchMarker(itemNo);
  }
  // Inserting may change the text before the raw insertion, and Inserted runs after it.
  item->Inserting(this, t, false);
  InsertItemRaw(itemNo, t, item);
  item->Inserted(this, itemNo);
  if (fromUndo) item->MovingFromUndoList(itemNo, this);
  // The items after the new paragraph start, shifted by one, take its paragraph style as a
  // separate recorded step.
  if (lastItemNo != -1) UndoableSetParaRange(itemNo + 1, lastItemNo + 1, item->ParaNo);
  if (cp) UndoableAddCheckpoint(itemNo, cp);
}

void TRVEditRVData::UndoableInsertItems(int itemNo,
                                        std::vector<std::pair<QByteArray, TCustomRVItemInfo*>>& items,
                                        bool fromUndo) {
  const int count = int(items.size());
  // The record is made before any item moves; FinishInsertedItems completes its LastItemNo.
  TRVUndoInsertItemsInfo* rec = RecordInsertedItems(itemNo, count);
  // The held items come last one first; they go in as one run.
  std::vector<std::pair<QByteArray, TCustomRVItemInfo*>> run;
  run.reserve(items.size());
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    TCustomRVItemInfo* item = it->second;
    // items is left empty; its entries are nulled as they are taken.
    it->second = nullptr;
    if (item->StyleNo == rvsListMarker) {
      static_cast<TRVMarkerItemInfo*>(item)->MarkerIndex = -1;
      touchMarker(itemNo);
    }
    run.emplace_back(std::move(it->first), item);
  }
  items.clear();
  // Told in the order one-by-one insertion tells them: last item first.
  for (auto it = run.rbegin(); it != run.rend(); ++it) it->second->Inserting(this, it->first, false);
  std::vector<TCustomRVItemInfo*> inserted;
  inserted.reserve(run.size());
  for (const auto& e : run) inserted.push_back(e.second);
  InsertItemsRaw(itemNo, run);
  // Inserted and MovingFromUndoList also run last item first.
  for (int i = count - 1; i >= 0; --i) {
    inserted[size_t(i)]->Inserted(this, itemNo + i);
    if (fromUndo) inserted[size_t(i)]->MovingFromUndoList(itemNo + i, this);
  }
  FinishInsertedItems(itemNo, count, rec);
}

TRVUndoInsertItemsInfo* TRVEditRVData::RecordInsertedItems(int itemNo, int count) {
  TRVUndoList* l = GetActiveUndoList();
  // Null when nothing records or there are no items.
  if (!l || count <= 0) return nullptr;
  auto* r = addRecord<TRVUndoInsertItemsInfo>(l, rvrkInsertItems);
  r->ItemNo = itemNo;
  r->Count = count;
  return r;
}

void TRVEditRVData::FinishInsertedItems(int itemNo, int count, TRVUndoInsertItemsInfo* record) {
  if (count <= 0) return;
  const int last = itemNo + count - 1;
  // When the run ends inside a paragraph, the rest of that paragraph takes the last inserted
  // item's paragraph style.
  if (last + 1 < ItemCount() && !IsParaStart(last + 1)) {
    const int lastOfPara = LastItemOfPara(last);
    if (record) record->LastItemNo = lastOfPara;
    UndoableSetParaRange(last, lastOfPara, GetItemPara(last));
  }
  for (int i = itemNo; i <= last; ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    // Checkpoints the inserted items carry are detached and added back one by one as recorded
    // steps.
    if (TRVCPInfo* cp = item->Checkpoint) {
      item->Checkpoint = nullptr;
      cp->ItemInfo = nullptr;
      UndoableAddCheckpoint(i, cp);
    }
  }
}

void TRVEditRVData::UndoableDeleteItem(int itemNo) {
  // The checkpoint goes first, as a step of its own.
  if (GetItem(itemNo)->Checkpoint) UndoableDeleteCheckpoint(itemNo);
  TRVUndoDeleteItemInfo* r = nullptr;
  if (TRVUndoList* l = GetActiveUndoList()) {
    // Put back, a paragraph's first item gives the rest of the paragraph its
    // style: items there of another style get their own back last.
    const TCustomRVItemInfo* item = GetItem(itemNo);
    if (item->IsParaStart() && itemNo + 1 < ItemCount() && !IsParaStart(itemNo + 1)) {
      const int last = LastItemOfPara(itemNo);
      bool mixed = false;
      for (int i = itemNo + 1; i <= last && !mixed; ++i) mixed = GetItemPara(i) != item->ParaNo;
      if (mixed) {
        auto* p = addRecord<TRVUndoParaListInfo>(l, rvrkPara);
        p->StartItemNo = itemNo + 1;
        for (int i = itemNo + 1; i <= last; ++i) p->Values.push_back(GetItemPara(i));
      }
    }
    r = addRecord<TRVUndoDeleteItemInfo>(l, rvrkDeleteItem);
    r->ItemNo = itemNo;
    r->Text = GetItemTextRaw(itemNo);
  }
  // Without an active list the item is destroyed at once; otherwise the record keeps it.
  auto removed = takeItemsOut(itemNo, itemNo, r != nullptr);
  if (r) r->Item = removed.front().second;
}

// An item leaving the document may sit in the history long after, or be
// freed with it: nothing here may keep pointing at it.
void TRVEditRVData::letGoOf(TCustomRVItemInfo* item) {
  if (PartiallySelectedItem == item) DeselectPartiallySelectedItem(nullptr);
  if (CaptureMouseItem == item) CaptureMouseItem = nullptr;
  if (OverlayItem == item) OverlayItem = nullptr;
}

std::vector<std::pair<QByteArray, TCustomRVItemInfo*>> TRVEditRVData::takeItemsOut(int firstItemNo, int lastItemNo,
                                                                                   bool recorded) {
  // Last item first, each item is released, told it moves to the undo list when recorded, and
  // marks numbering if it is a marker.
  for (int i = lastItemNo; i >= firstItemNo; --i) {
    letGoOf(GetItem(i));
    if (recorded) GetItem(i)->MovingToUndoList(i, this);
    if (isMarker(i)) touchMarker(i);
  }
  // One run out of the list, handed back last item first.
  std::vector<std::pair<QByteArray, TCustomRVItemInfo*>> removed, kept;
  RemoveItemsRaw(firstItemNo, lastItemNo - firstItemNo + 1, removed);
  if (recorded) kept.reserve(removed.size());
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    // Their pieces are gone: DrawItemNo -1. Unrecorded items are destroyed, and the result is then
    // empty.
    it->second->DrawItemNo = -1;
    if (recorded) kept.emplace_back(std::move(it->first), it->second);
    else DestroyItem(it->second);
  }
  return kept;
}

void TRVEditRVData::UndoableReplaceItem(int itemNo, TCustomRVItemInfo* newItem, const QByteArray& text,
                                        bool conversion) {
  TRVUndoItemInfo* r = nullptr;
  if (TRVUndoList* l = GetActiveUndoList()) {
    // conversion picks the record type and tells the old item it moves to the undo list.
    if (conversion) r = addRecord<TRVUndoReplaceItemInfo>(l, rvrkModifyItem);
    else r = addRecord<TRVUndoModifyItemInfo>(l, rvrkModifyItem);
    r->ItemNo = itemNo;
    r->Text = GetItemTextRaw(itemNo);
    if (conversion) GetItem(itemNo)->MovingToUndoList(itemNo, this);
  }
  letGoOf(GetItem(itemNo));
  // The checkpoint moves to the new item without a record of its own.
  TRVCPInfo* cp = DetachCheckpoint(itemNo);
  TCustomRVItemInfo* old = RemoveItemRaw(itemNo);
  // The laid-out pieces still name this index until the paragraph is laid out again.
  newItem->DrawItemNo = old->DrawItemNo;
  old->DrawItemNo = -1;
  InsertItemRaw(itemNo, text, newItem);
  if (cp) AttachCheckpoint(itemNo, cp);
  // The old item goes into the record, or is destroyed without one.
  if (r) r->Item = old;
  else DestroyItem(old);
}

void TRVEditRVData::UndoableDeleteItems(int firstItemNo, int lastItemNo) {
  if (lastItemNo < firstItemNo) return;
  // Checkpoints are deleted last first, each as its own step, before the items' record.
  for (int i = lastItemNo; i >= firstItemNo; --i)
    if (GetItem(i)->Checkpoint) UndoableDeleteCheckpoint(i);
  TRVUndoDeleteItemsInfo* r = nullptr;
  if (TRVUndoList* l = GetActiveUndoList()) {
    r = addRecord<TRVUndoDeleteItemsInfo>(l, rvrkDeleteItems);
    r->StartItemNo = firstItemNo;
  }
  auto removed = takeItemsOut(firstItemNo, lastItemNo, r != nullptr);
  // The record keeps the items last item first, as takeItemsOut returns them.
  if (r) r->Items = std::move(removed);
}

void TRVEditRVData::UndoableMergeItems(int a) {
  const int b = a + 1;
  TCustomRVItemInfo* ia = GetItem(a);
  TCustomRVItemInfo* ib = GetItem(b);
  // Joins item a with the item after it. When their encodings differ and only b has text, b stays:
  // it takes over a's paragraph start, line break, page break and checkpoint, and a is deleted.
  if (ia->IsUnicode() != ib->IsUnicode() && !GetItemTextRaw(b).isEmpty() &&
      GetItemTextRaw(a).isEmpty()) {
    // The non-empty item stays, in the empty one's place in the paragraph.
    if (!ia->GetSameAsPrev()) UndoableSetContinuesPara(b, false, ia->ParaNo);
    if (ia->GetBR()) UndoableSetLineBreak(b, true);
    if (ia->GetPageBreakBefore()) UndoableSetPageBreak(b, true);
    if (ia->Checkpoint && !ib->Checkpoint) UndoableMoveCheckpoint(a, b);
    UndoableDeleteItem(a);
    return;
  }
  const bool aEmpty = GetItemTextRaw(a).isEmpty();
  const int bStyle = ib->StyleNo;
  // Otherwise b's text, converted to a's encoding if needed, is appended to a. An empty a also
  // takes b's tag and style, so the result looks like b.
  if (aEmpty) UndoableSetTag(a, ib->Tag);
  QByteArray bText = GetItemTextRaw(b);
  if (ia->IsUnicode() != ib->IsUnicode())
    bText = convertTextEncoding(bText, GetActualStyle(ib), GetActualStyle(ia), ia->ParaNo);
  // Offsets are 1-based: length plus one appends at the end.
  UndoableInsertSubstring(a, ItemLength(a) + 1, bText);
  if (ib->Checkpoint && !ia->Checkpoint) UndoableMoveCheckpoint(b, a);
  UndoableDeleteItem(b);
  if (aEmpty) UndoableSetStyleNo(a, bStyle);
}

void TRVEditRVData::UndoableInsertSubstring(int itemNo, int offset, const QByteArray& text) {
  // Empty text does nothing; a missing or non-text item throws.
  if (text.isEmpty()) return;
  if (itemNo < 0 || itemNo >= ItemCount() || GetItem(itemNo)->StyleNo < 0)
    throw std::runtime_error("Undo error");
  const int opts = GetItemOptions(itemNo);
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoInsertSubstringInfo>(l, rvrkInsertSubstring);
    r->ItemNo = itemNo;
    r->Offset = offset;
    // The length is counted by CharLength under the item's options.
    r->Length = CharLength(text, opts);
  }
  InsertCharacters(text, ItemTextRef(itemNo), offset, opts);
  textModified(itemNo);
}

void TRVEditRVData::UndoableDeleteSubstring(int itemNo, int offset, int count) {
  const int opts = GetItemOptions(itemNo);
  // Only characters the item holds: deleting none records no step.
  const int available = ItemLength(itemNo) - offset + 1;
  // count -1 means up to the end: e.g. length 10, offset 4 and count 20 remove 7 characters.
  if (count == -1 || count > available) count = available;
  if (count <= 0 || offset < 1) return;
  const QByteArray removed = CopyCharacters(GetItemTextRaw(itemNo), offset, count, opts);
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoDeleteSubstringInfo>(l, rvrkDeleteSubstring);
    r->ItemNo = itemNo;
    r->Offset = offset;
    r->Text = removed;
  }
  DeleteCharacters(ItemTextRef(itemNo), offset, count, opts);
  textModified(itemNo);
}

void TRVEditRVData::UndoableChangeText(int itemNo, const QByteArray& text) {
  // Unchanged text records nothing; the record keeps the whole old text.
  if (GetItemTextRaw(itemNo) == text) return;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoChangeTextInfo>(l, rvrkChangeText);
    r->ItemNo = itemNo;
    r->Text = GetItemTextRaw(itemNo);
  }
  ItemTextRef(itemNo) = text;
  textModified(itemNo);
}

void TRVEditRVData::TypingRemoveChar(int itemNo, int offset, QByteArray& removed) {
  // Unrecorded: no undo list gets a record; removed returns the deleted character.
  const int opts = GetItemOptions(itemNo);
  removed = CopyCharacters(GetItemTextRaw(itemNo), offset, 1, opts);
  DeleteCharacters(ItemTextRef(itemNo), offset, 1, opts);
  textModified(itemNo);
}

void TRVEditRVData::TypingInsertChars(int itemNo, int offset, const QByteArray& text) {
  // Unrecorded insertion, with the same text-modified notification.
  InsertCharacters(text, ItemTextRef(itemNo), offset, GetItemOptions(itemNo));
  textModified(itemNo);
}

void TRVEditRVData::UndoableSetStyleNo(int itemNo, int styleNo) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  // Only text items take a style; an unchanged style records nothing.
  if (item->StyleNo < 0 || item->StyleNo == styleNo) return;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoStyleNoInfo>(l, rvrkStyle);
    r->ItemNo = itemNo;
    r->OldStyleNo = item->StyleNo;
  }
  const bool oldU = IsStyleUnicode(GetActualStyle(item));
  const bool newU = IsStyleUnicode(GetActualStyleNo(styleNo, item->ParaNo));
  // Moving between Unicode and non-Unicode styles flips the item's Unicode flag.
  if (oldU && !newU) item->ItemOptions &= ~rvioUnicodeText;
  else if (!oldU && newU) item->ItemOptions |= rvioUnicodeText;
  item->StyleNo = styleNo;
}

void TRVEditRVData::UndoableSetAssociatedTextStyle(int itemNo, int styleNo) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->GetAssociatedTextStyleNo() == styleNo) return;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoAssociatedTextStyleNoInfo>(l, rvrkStyle);
    r->ItemNo = itemNo;
    r->OldStyleNo = item->GetAssociatedTextStyleNo();
  }
  item->SetAssociatedTextStyleNo(styleNo);
}

bool TRVEditRVData::SetParaRangeUnrecorded(int firstItemNo, int lastItemNo, int paraNo) {
  bool changed = false;
  for (int i = firstItemNo; i <= lastItemNo; ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (item->ParaNo == paraNo) continue;
    // An item in a style-protected paragraph keeps its style unless it continues a paragraph whose
    // previous item already has the new one.
    if (!ParaHasOption(item->ParaNo, rvpaoStyleProtect) ||
        (i > 0 && !item->IsParaStart() && GetItemPara(i - 1) == paraNo)) {
      item->ParaNo = paraNo;
      changed = true;
    }
  }
  return changed;
}

void TRVEditRVData::UndoableSetParaRange(int firstItemNo, int lastItemNo, int paraNo) {
  // The range is clamped to the document, and the record keeps every item's old style even when
  // only some of them change.
  lastItemNo = std::min(lastItemNo, ItemCount() - 1);
  if (lastItemNo < firstItemNo || firstItemNo < 0) return;
  // Nothing to change records nothing.
  bool changes = false;
  for (int i = firstItemNo; i <= lastItemNo && !changes; ++i) {
    const TCustomRVItemInfo* item = GetItem(i);
    changes = item->ParaNo != paraNo && (!ParaHasOption(item->ParaNo, rvpaoStyleProtect) ||
                                         (i > 0 && !item->IsParaStart() && GetItemPara(i - 1) == paraNo));
  }
  if (!changes) return;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoParaListInfo>(l, rvrkPara);
    r->StartItemNo = firstItemNo;
    for (int i = firstItemNo; i <= lastItemNo; ++i) r->Values.push_back(GetItemPara(i));
  }
  SetParaRangeUnrecorded(firstItemNo, lastItemNo, paraNo);
}

void TRVEditRVData::UndoableSetParaList(int firstItemNo, const std::vector<qint32>& values) {
  if (values.empty()) return;
  // values past the document's end are ignored, and protection is not checked here.
  const int last = std::min(firstItemNo + int(values.size()) - 1, ItemCount() - 1);
  // Each item's own old style is kept, so undo gives every paragraph back its own.
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoParaListInfo>(l, rvrkPara);
    r->StartItemNo = firstItemNo;
    for (int i = firstItemNo; i <= last; ++i) r->Values.push_back(GetItemPara(i));
  }
  for (int i = firstItemNo; i <= last; ++i) GetItem(i)->ParaNo = values[size_t(i - firstItemNo)];
}

void TRVEditRVData::UndoableSetContinuesPara(int itemNo, bool value, int paraNo) {
  // Full-line items are left alone.
  if (IsFullLine(itemNo)) return;
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->GetSameAsPrev() == value) return;
  // Joining clears the item's line and page breaks first, each as a recorded step.
  if (value) {
    UndoableSetLineBreak(itemNo, false);
    UndoableSetPageBreak(itemNo, false);
  }
  // last is -1 when the item ends its paragraph.
  int last = itemNo + 1 < ItemCount() && !IsParaStart(itemNo + 1) ? LastItemOfPara(itemNo) : -1;
  if (TRVUndoList* l = GetActiveUndoList()) {
    // Items after it whose style differs from its own (a pasted line, say)
    // take one style below; undoing that alone would give them its style, so
    // their own go on record first and come back last.
    bool mixed = false;
    for (int i = itemNo + 1; i <= last && !mixed; ++i) mixed = GetItem(i)->ParaNo != item->ParaNo;
    if (mixed) {
      auto* p = addRecord<TRVUndoParaListInfo>(l, rvrkPara);
      p->StartItemNo = itemNo;
      for (int i = itemNo; i <= last; ++i) p->Values.push_back(GetItemPara(i));
    }
    auto* r = addRecord<TRVUndoNewLineInfo>(l, rvrkNewLine);
    r->ItemNo = itemNo;
    r->OldContinuesPara = item->GetSameAsPrev();
    r->OldParaNo = item->ParaNo;
    r->LastItemNo = last;
  }
  if (last == -1) last = itemNo;
  // Joining gives the item and the rest of its paragraph the previous item's paragraph style.
  // Splitting gives them paraNo, or leaves the styles when paraNo is -1.
  if (value) {
    if (itemNo > 0) {
      const int p = GetItemPara(itemNo - 1);
      for (int i = itemNo; i <= last; ++i) GetItem(i)->ParaNo = p;
    }
  } else if (paraNo != -1) {
    for (int i = itemNo; i <= last; ++i) GetItem(i)->ParaNo = paraNo;
  }
  item->SetSameAsPrev(value);
}

void TRVEditRVData::UndoableSetLineBreak(int itemNo, bool value) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (value == !item->IsParaStart()) return;
  // Full-width items never take a line break.
  if (value && item->GetBoolValue(rvbpFullWidth)) return;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoBRInfo>(l, rvrkLineBreak);
    r->ItemNo = itemNo;
    r->OldLineBreak = item->GetBR();
  }
  item->SetBR(value);
}

void TRVEditRVData::UndoableSetPageBreak(int itemNo, bool value) {
  // A paragraph's page break is kept on its list marker when the item follows one.
  if (itemNo > 0 && isMarker(itemNo - 1)) --itemNo;
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (value == (item->GetSameAsPrev() || item->GetPageBreakBefore())) return;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoPageBreakInfo>(l, rvrkPageBreak);
    r->ItemNo = itemNo;
    r->OldPageBreak = item->GetPageBreakBefore();
  }
  item->SetPageBreakBefore(value);
}

void TRVEditRVData::UndoableSetTag(int itemNo, const TRVTag& tag) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->Tag == tag) return;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoTagInfo>(l, rvrkTag);
    r->ItemNo = itemNo;
    r->OldTag = item->Tag;
  }
  item->Tag = tag;
}

void TRVEditRVData::UndoableSetExtraIntProperty(int itemNo, int prop, qint32 value) {
  TCustomRVItemInfo* item = GetItem(itemNo);
  qint32 old = 0;
  // Properties the item does not have, and unchanged values, are ignored.
  if (!item->GetExtraIntProperty(prop, old) || old == value) return;
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoExtraIntProperty>(l, rvrkModifyItem);
    r->ItemNo = itemNo;
    r->ValueBefore = old;
    r->Prop = quint8(prop);
  }
  item->SetExtraIntProperty(prop, value);
}

void TRVEditRVData::UndoableAddCheckpoint(int itemNo, TRVCPInfo* cp) {
  if (!cp) return;
  // cp's ownership passes in: on error it is deleted before the throw. An item holds at most one
  // checkpoint.
  if (itemNo < 0 || itemNo >= ItemCount() || GetItem(itemNo)->Checkpoint) {
    delete cp;
    throw ERichTextError("Checkpoint error");
  }
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoAddCPInfo>(l, rvrkCheckpoint);
    r->ItemNo = itemNo;
  }
  AttachCheckpoint(itemNo, cp);
}

void TRVEditRVData::UndoableDeleteCheckpoint(int itemNo) {
  if (itemNo < 0 || itemNo >= ItemCount() || !GetItem(itemNo)->Checkpoint)
    throw ERichTextError("Checkpoint error");
  TRVUndoDeleteCPInfo* r = nullptr;
  if (TRVUndoList* l = GetActiveUndoList()) {
    r = addRecord<TRVUndoDeleteCPInfo>(l, rvrkCheckpoint);
    r->ItemNo = itemNo;
  }
  TRVCPInfo* cp = DetachCheckpoint(itemNo);
  // The detached checkpoint lives on in the record, or is deleted.
  if (r) r->HeldCheckpoint = cp;
  else delete cp;
}

void TRVEditRVData::UndoableMoveCheckpoint(int fromItemNo, int toItemNo) {
  // A checkpoint moves by copy: one at the target is deleted first, then the source's copy is
  // added there and the original deleted, all as recorded steps.
  if (!GetItem(fromItemNo)->Checkpoint) return;
  if (GetItem(toItemNo)->Checkpoint) UndoableDeleteCheckpoint(toItemNo);
  TRVCPInfo* copy = GetItem(fromItemNo)->Checkpoint->CreateCopy();
  UndoableDeleteCheckpoint(fromItemNo);
  UndoableAddCheckpoint(toItemNo, copy);
}

TRVUndoModifyItemIntProperty* TRVEditRVData::UndoableSetItemIntProperty(
    int itemNo, const QByteArray& name, qint32 value, bool changesSize, bool changesWidth,
    std::unique_ptr<TRVUndoModifyItemIntProperty> record) {
  record = modifyRecord(std::move(record), itemNo, changesSize, changesWidth);
  qint32 old = 0;
  // An unknown property or an unchanged value changes nothing, and the record is then freed.
  if (!record->GetTargetIntProperty(*this, name, old) || old == value) return nullptr;
  record->PropName = name;
  record->PropValue = old;
  TRVUndoModifyItemIntProperty* r = record.get();
  TRVUndoList* l = GetActiveUndoList();
  // The record goes on the list before the change; the result is null without an active list.
  if (l) l->AddRecord(std::move(record));
  const PropertyChange change(GetItem(itemNo));
  r->SetTargetIntProperty(*this, name, value);
  return l ? r : nullptr;
}

TRVUndoModifyItemIntProperties* TRVEditRVData::UndoableSetItemIntProperties(
    int itemNo, const std::vector<std::pair<QByteArray, qint32>>& values, bool changesSize,
    bool changesWidth, std::unique_ptr<TRVUndoModifyItemIntProperties> record) {
  record = modifyRecord(std::move(record), itemNo, changesSize, changesWidth);
  {
    const PropertyChange change(GetItem(itemNo));
    // Values are applied in reverse order, inside one PropertyChange, each unknown or unchanged
    // one skipped.
    for (auto v = values.rbegin(); v != values.rend(); ++v) {
      qint32 old = 0;
      if (!record->GetTargetIntProperty(*this, v->first, old) || old == v->second) continue;
      record->Properties.emplace_back(v->first, old);
      record->SetTargetIntProperty(*this, v->first, v->second);
    }
  }
  TRVUndoList* l = GetActiveUndoList();
  // The record is kept only when something changed and a list is active; the changes stay either
  // way.
  if (record->Properties.empty() || !l) return nullptr;
  TRVUndoModifyItemIntProperties* r = record.get();
  l->AddRecord(std::move(record));
  return r;
}

void TRVEditRVData::AddModifyTerminator(int itemNo, bool isOpening) {
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoModifyItemTerminator>(l, rvrkModifyItem);
    r->ItemNo = itemNo;
    r->IsOpening = isOpening;
    // Terminators count as changing both size and width.
    r->ChangesWidth = r->ChangesSize = true;
  }
}

void TRVEditRVData::AddNumberingRefresh(int itemNo) {
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoReformateRange>(l, rvrkReformat);
    r->ItemNo = itemNo;
    r->Numbering = true;
  }
  // Numbering is marked for relayout even without a list; a negative item number counts as 0.
  touchMarker(std::max(itemNo, 0));
}

void TRVEditRVData::AddReformatRange(int firstItemNo, int lastItemNo, bool formatRoot) {
  // Only recorded; nothing is reformatted here.
  if (TRVUndoList* l = GetActiveUndoList()) {
    auto* r = addRecord<TRVUndoReformateRange>(l, rvrkReformat);
    r->ItemNo = firstItemNo;
    r->LastItemNo = lastItemNo;
    r->FormatRoot = formatRoot;
  }
}

}  // namespace tavolin
