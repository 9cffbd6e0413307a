// The caret and the keyboard focus coming into a table from the document
// around it: the caret keys, Delete and Backspace open the nearest cell,
// Tab in a viewer walks the hyperlinks of the cells, and the cells'
// hyperlinks are numbered on from the document holding the table.

#include <algorithm>
#include <climits>

#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

// ---- the cells' hyperlinks -------------------------------------------------------------

int TRVTableCellData::GetFirstJumpNo() const {
  const TCustomRVFormattedData* p = ParentFormatted();
  int base = JumpBase;
  // Numbering visits only the cells holding hyperlinks: another cell (one
  // opening for editing) works out its base when asked.
  if (TRVTableItemInfo* t = GetTable(); t && jumpEpoch_ != t->jumpsEpoch_) base = t->JumpBaseOf(*this);
  return (p ? p->GetFirstJumpNo() : 0) + base;
}

bool TRVTableCellData::IsJumpEventAssigned() const {
  const TCustomRVFormattedData* p = ParentFormatted();
  return p && p->IsJumpEventAssigned();
}

void TRVTableCellData::DoJump(int id) {
  if (TCustomRVFormattedData* p = ParentFormatted()) p->DoJump(id);
}

void TRVTableCellData::DoRVMouseMove(int id) {
  if (TCustomRVFormattedData* p = ParentFormatted()) p->DoRVMouseMove(id);
}

void TRVTableCellData::AfterFormat(bool full) {
  TRVItemFormattedData::AfterFormat(full);
  if (NextJumpID != 0)
    if (TRVTableItemInfo* t = GetTable()) t->NoteLinkCell(*this);
}

void TRVTableItemInfo::NoteLinkCell(TRVTableCellData& cell) {
  if (!linkCellsKnown_ || cell.linkTable_ == this) return;
  if (cell.NextJumpID == 0 && cell.NumberedJumps == 0 && editedCell() != &cell) return;
  if (cell.linkTable_) cell.linkTable_->dropLinkCell(cell);
  cell.linkTable_ = this;
  linkCells_.insert(&cell);
  linkOrderValid_ = false;
}

void TRVTableItemInfo::dropLinkCell(TRVTableCellData& cell) {
  if (linkCells_.erase(&cell)) linkOrderValid_ = false;
  cell.linkTable_ = nullptr;
}

void TRVTableItemInfo::ForgetLinkCells() {
  for (TRVTableCellData* cell : linkCells_) cell->linkTable_ = nullptr;
  linkCells_.clear();
  linkCellsKnown_ = false;
  linkPlaces_.clear();
  linkOrder_.clear();
  linkOrderValid_ = false;
}

const std::vector<TRVTableCellData*>& TRVTableItemInfo::LinkCells() {
  if (!linkCellsKnown_) {
    linkCellsKnown_ = true;
    for (int r = 0; r < RowCount(); ++r)
      for (int c = 0; c < ColCount(); ++c)
        if (TRVTableCellData* cell = GetCell(r, c)) NoteLinkCell(*cell);
  }
  // The open cell is numbered whatever it holds: its editor takes its number.
  const TRVTableCellData* open = editedCell();
  if (open) NoteLinkCell(const_cast<TRVTableCellData&>(*open));
  if (linkOrderValid_)
    for (const LinkPlace& p : linkPlaces_)
      if (p.row >= RowCount() || p.col >= ColCount() || GetCell(p.row, p.col) != p.cell) {
        linkOrderValid_ = false;
        break;
      }
  if (linkOrderValid_) return linkOrder_;
  // A cell that left the grid, or lost its hyperlinks and was numbered
  // without them, leaves; it comes back with them.
  linkPlaces_.clear();
  for (auto it = linkCells_.begin(); it != linkCells_.end();) {
    TRVTableCellData* cell = *it;
    int row = -1, col = -1;
    if ((cell == open || cell->NextJumpID != 0 || cell->NumberedJumps != 0) && GetCellPosition(*cell, row, col)) {
      linkPlaces_.push_back({cell, row, col});
      ++it;
    } else {
      cell->linkTable_ = nullptr;
      it = linkCells_.erase(it);
    }
  }
  std::sort(linkPlaces_.begin(), linkPlaces_.end(), [](const LinkPlace& a, const LinkPlace& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  linkOrder_.clear();
  for (const LinkPlace& p : linkPlaces_) linkOrder_.push_back(p.cell);
  linkOrderValid_ = true;
  return linkOrder_;
}

int TRVTableItemInfo::JumpBaseOf(const TRVTableCellData& cell) {
  int row = -1, col = -1;
  if (!GetCellPosition(cell, row, col)) return cell.JumpBase;
  LinkCells();
  // The cells before it in grid order, as they were counted.
  int base = jumpsStart_;
  for (const LinkPlace& p : linkPlaces_) {
    if (p.row > row || (p.row == row && p.col >= col)) break;
    base += p.cell->NumberedJumps;
  }
  return base;
}

void TRVTableItemInfo::BuildJumps(int& count) {
  // Numbered again after every layout of the document: while no cell's
  // count changed and the table starts at the same number, the cells keep
  // their numbers. An open editor counts its own.
  if (jumpsKnown_ && !editor_ && count == jumpsStart_) {
    count += jumpsTotal_;
    return;
  }
  jumpsStart_ = count;
  ++jumpsEpoch_;
  // Only cells holding hyperlinks move the count: the others are left out.
  // A copy: a nested table asking its way up may sort the list again.
  const std::vector<TRVTableCellData*> cells = LinkCells();
  for (TRVTableCellData* cell : cells) {
    cell->JumpBase = count;
    cell->jumpEpoch_ = jumpsEpoch_;
    // The edited cell's hyperlinks live in its editor meanwhile.
    const TCustomRVFormattedData& d = LayoutData(*cell);
    if (editor_ && &d != cell) editor_->FirstJumpNo = cell->GetFirstJumpNo();
    count += d.NextJumpID;
    cell->NumberedJumps = d.NextJumpID;
  }
  jumpsTotal_ = count - jumpsStart_;
  jumpsKnown_ = !editor_;
}

void TRVTableItemInfo::AddJumpAreas(std::vector<TRVJumpInfo>& list, int left, int top) {
  if (jumpsKnown_ && jumpsTotal_ == 0) return;
  const std::vector<TRVTableCellData*> cells = LinkCells();
  for (TRVTableCellData* cell : cells) {
    // The edited cell's hyperlinks are its editor's (a control of its own).
    if (cell->NumberedJumps == 0 || &LayoutData(*cell) != cell) continue;
    cell->AppendJumpsTo(list, left + cell->Left() + CellPadding,
                        top + cell->Top() + CellPadding + cell->ContentVOffset);
  }
}

// ---- the caret coming in ---------------------------------------------------------------

bool TRVTableItemInfo::EnterItem(int from, int coord) {
  if (Rows.IsEmpty() || !(Options & rvtoEditing) || !InEditor()) return false;
  const int lastRow = RowCount() - 1, lastCol = ColCount() - 1;
  int row = 0, col = 0, mr = 0, mc = 0;
  bool atEnd = false;
  switch (from) {
    case 0: break;
    case 1:
      row = lastRow;
      col = lastCol;
      atEnd = true;
      break;
    case 2:
    case 3: {
      TCustomRVFormattedData* doc = HostFormatted();
      int itemNo, left, top;
      if (!doc || !doc->GetItemPlace(this, itemNo, left, top)) return false;
      const int x = coord - left;
      col = GetColumnAt(x);
      if (col < 0) {
        // Between columns: the nearer one takes the caret.
        const auto& lefts = Formatting.ColumnLefts;
        if (int(lefts.size()) != ColCount()) return false;
        col = 0;
        int best = INT_MAX;
        for (int c = 0; c <= lastCol; ++c) {
          const int l = lefts[size_t(c)], r = l + Formatting.ContentWidths[size_t(c)] + 2 * CellPadding;
          const int dist = x < l ? l - x : (x >= r ? x - r + 1 : 0);
          if (dist < best) {
            best = dist;
            col = c;
          }
        }
      }
      row = from == 2 ? 0 : lastRow;
      atEnd = from == 3;
      break;
    }
    default: return false;
  }
  if (!Rows.GetCoveringCell(row, col, mr, mc)) return false;
  return StartEditing(mr, mc, atEnd, false);
}

TRVTableCellData* TRVTableItemInfo::GetSubRVData(int& row, int& col, int position) const {
  if (Rows.IsEmpty()) return nullptr;
  int mr = 0, mc = 0;
  auto at = [&](int r, int c) -> TRVTableCellData* {
    TRVTableCellData* cell = Rows.GetCoveringCell(r, c, mr, mc);
    if (cell) {
      row = mr;
      col = mc;
    }
    return cell;
  };
  switch (position) {
    case 0: return at(0, 0);
    case 1: return at(RowCount() - 1, ColCount() - 1);
    case 2:
    case 3: {
      int top, left, cols, rows;
      if (const_cast<TRVTableItemInfo*>(this)->GetSelectionBounds(true, top, left, cols, rows))
        return position == 3 ? at(top, left) : at(top + rows - 1, left + cols - 1);
      if (ChosenRow >= 0 && ChosenCol >= 0 && ChosenRow < RowCount() && ChosenCol < ColCount())
        return at(ChosenRow, ChosenCol);
      return nullptr;
    }
    case 4:
    case 5: {
      int nr, nc;
      if (!GetAdjacentCell(row, col, position == 4 ? 6 : 7, nr, nc, true)) return nullptr;
      row = nr;
      col = nc;
      return GetCell(nr, nc);
    }
    default: return nullptr;
  }
}

int TRVTableStoreSubRVData::Compare(const TRVStoreSubRVData& other) const {
  const auto* o = dynamic_cast<const TRVTableStoreSubRVData*>(&other);
  if (!o) return 0;
  return Row != o->Row ? Row - o->Row : Col - o->Col;
}

TCustomRVData* TRVTableItemInfo::GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& store, int position) {
  int row = 0, col = 0;
  if (position == 4 || position == 5) {
    const auto* at = dynamic_cast<const TRVTableStoreSubRVData*>(store.get());
    if (!at) {
      store.reset();
      return nullptr;
    }
    row = at->Row;
    col = at->Col;
  }
  TRVTableCellData* cell = GetSubRVData(row, col, position);
  if (!cell) {
    store.reset();
    return nullptr;
  }
  store = std::make_unique<TRVTableStoreSubRVData>(row, col);
  return cell;
}

void TRVTableItemInfo::GetSubRVDataFromStore(const TRVStoreSubRVData* store) {
  if (const auto* at = dynamic_cast<const TRVTableStoreSubRVData*>(store)) ChooseCell(at->Row, at->Col);
}

void TRVTableItemInfo::ChooseCell(int row, int col) {
  if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount() || !GetCell(row, col)) return;
  if (ChosenRow == row && ChosenCol == col && (!InEditor() || editor_)) return;
  TRVTableCellData* cell = GetCell(row, col);
  int sn, so, en, eo;
  cell->GetSelBounds(sn, so, en, eo, false);
  TCustomRVFormattedData* doc = HostFormatted();
  if (!doc) return;
  if (InEditor()) {
    EditCell(row, col);
    if (editor_ && editor_->Row() == row && editor_->Col() == col) {
      TRVEditRVData* d = editor_->RVData();
      if (sn >= 0 && en >= 0 && sn < d->ItemCount() && en < d->ItemCount()) d->SetSelectionBounds(sn, so, en, eo);
      editor_->viewport()->update();
    }
    return;
  }
  doc->AssignChosenRVData(cell, this);
  ChosenRow = row;
  ChosenCol = col;
  doc->Invalidate();
}

// ---- the keyboard focus among the cells' hyperlinks ---------------------------------------

bool TRVTableItemInfo::MoveFocus(bool forward) {
  if (Rows.IsEmpty()) return false;
  int r = FocusedRow, c = FocusedCol;
  if (r < 0 || c < 0 || r >= RowCount() || c >= ColCount() || !GetCell(r, c)) {
    // Coming in: the first cell going forward, the last going back.
    int row = 0, col = 0;
    if (!GetSubRVData(row, col, forward ? 0 : 1)) return false;
    r = row;
    c = col;
    GetCell(r, c)->FocusedItemNo = -1;
  }
  for (;;) {
    TRVTableCellData* cell = GetCell(r, c);
    if (cell->MoveFocusedItem(forward)) {
      FocusedRow = r;
      FocusedCol = c;
      return true;
    }
    int nr, nc;
    if (!GetAdjacentCell(r, c, forward ? 6 : 7, nr, nc, true)) break;
    r = nr;
    c = nc;
    GetCell(r, c)->FocusedItemNo = -1;
  }
  FocusedRow = FocusedCol = -1;
  return false;
}

void TRVTableItemInfo::ClearFocus() {
  if (FocusedRow >= 0 && FocusedCol >= 0 && FocusedRow < RowCount() && FocusedCol < ColCount())
    if (TRVTableCellData* cell = GetCell(FocusedRow, FocusedCol)) {
      if (cell->FocusedItemNo >= 0 && cell->FocusedItemNo < cell->ItemCount() &&
          cell->GetItem(cell->FocusedItemNo)->HasSubDocuments())
        cell->GetItem(cell->FocusedItemNo)->ClearFocus();
      cell->FocusedItemNo = -1;
    }
  FocusedRow = FocusedCol = -1;
}

TCustomRVFormattedData* TRVTableItemInfo::FocusedSubData(int& itemNo) const {
  if (FocusedRow < 0 || FocusedCol < 0 || FocusedRow >= RowCount() || FocusedCol >= ColCount()) return nullptr;
  TRVTableCellData* cell = GetCell(FocusedRow, FocusedCol);
  // An edited cell's items, and its focused item, are its editor's.
  return cell ? cell->GetActiveData()->FocusedData(itemNo) : nullptr;
}

}  // namespace tavolin
