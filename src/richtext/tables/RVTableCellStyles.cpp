// Styles, paragraph styles and lists applied to whole cells: each cell's
// items move into a scratch editing document, the editor's own operation
// runs there over everything, and the groups it records are kept, cell by
// cell, in one record of the document holding the table. Undoing that
// record moves each cell through the scratch document again and lets it
// undo (or redo) its own groups there, so encoding conversions, tag
// clearing and protected styles behave exactly as they do in the text.

#include <algorithm>
#include <functional>

#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/editing/RVUndo.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

namespace {

// The groups one command recorded in each cell, in the order the cells
// were changed. ForRedo: the groups are redo groups (this record reverses
// an undo).
class TRVUndoMultiCellsModify : public TRVUndoModifyItemProps {
 public:
  struct CellGroups {
    int row = -1, col = -1;
    std::vector<std::unique_ptr<TRVUndoInfos>> groups;
  };
  std::vector<CellGroups> Cells;
  bool ForRedo = false;

  bool NeedsFormatting() const override { return true; }
  void Undo(TRVEditRVData& data) override;
};

// A scratch document over the holding document's style sheet. Cells'
// items pass through it; it never shows.
struct ScratchDoc {
  TRVEditRVData d{nullptr};
  explicit ScratchDoc(const TCustomRVData& like) {
    d.SetRVStyle(const_cast<TRVStyle*>(like.GetRVStyle()));
    d.SetOptions(like.GetOptions());
  }
  // The cell's items come in, laid out at the cell's width, all selected.
  void takeFrom(TRVTableCellData& cell) {
    d.Clear();
    d.AppendFrom(cell);
    d.AreaWidth = std::max(cell.Width(), 40);
    d.FormatEx(false);
  }
  void giveBack(TRVTableCellData& cell) {
    cell.Clear();
    cell.AppendFrom(d);
    if (cell.ItemCount() == 0) cell.AddTextItem(QByteArray(), 0, 0);
    // Its lines went with the items, changed or not: the table lays it out again.
    if (TRVTableItemInfo* t = cell.GetTable()) t->CellContentChanged(cell);
    cell.FormattedWidth = -1;
    cell.MinWidthCache = -1;
  }
};

// Moves the items back into the cell whatever happens on the way.
struct GiveBack {
  ScratchDoc& s;
  TRVTableCellData& cell;
  ~GiveBack() { s.giveBack(cell); }
};

// The editor's own operation over everything selected in d.
void runCommand(TRVEditRVData& d, const TRVSubDocStyle& command) {
  switch (command.mode) {
    case TRVSubDocStyle::TextConversion:
      d.ApplyStyleConversion(command.value);
      break;
    case TRVSubDocStyle::ParaStyle:
    case TRVSubDocStyle::ParaConversion:
      d.BeginUndoGroup(rvukPara);
      d.ApplyParaStyleEx(command.value, command.mode == TRVSubDocStyle::ParaConversion);
      break;
    case TRVSubDocStyle::ListStyle:
      d.ApplyListStyleEx(command.value, command.level, command.startFrom, command.useStartFrom, 0);
      break;
    case TRVSubDocStyle::RemoveLists:
      d.ApplyListStyleEx(-1, -1, 1, false, 1);
      break;
  }
}

TRVTableCellData* recordedCell(TRVTableItemInfo& t, int row, int col) {
  if (row < 0 || col < 0 || row >= t.RowCount() || col >= t.ColCount() || !t.GetCell(row, col))
    throw ERichTextError("Undo error");
  return t.GetCell(row, col);
}

void TRVUndoMultiCellsModify::Undo(TRVEditRVData& data) {
  if (ItemNo < 0 || ItemNo >= data.ItemCount()) throw ERichTextError("Undo error");
  auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(ItemNo));
  if (!table) throw ERichTextError("Undo error");
  if (TRVTableInplaceEdit* ed = table->CellEditor())
    for (const CellGroups& c : Cells)
      if (ed->Row() == c.row && ed->Col() == c.col) {
        table->CloseEditor(true);
        break;
      }
  auto inverse = std::make_unique<TRVUndoMultiCellsModify>();
  inverse->Kind = rvrkModifyItem;
  inverse->ItemNo = inverse->LastItemNo = ItemNo;
  inverse->ChangesSize = inverse->ChangesWidth = true;
  inverse->ForRedo = !ForRedo;
  ScratchDoc s(data);
  for (CellGroups& c : Cells) {
    TRVTableCellData* cell = recordedCell(*table, c.row, c.col);
    s.takeFrom(*cell);
    GiveBack back{s, *cell};
    TRVUndoList& from = ForRedo ? *s.d.RedoList : *s.d.UndoList;
    const int n = int(c.groups.size());
    for (auto& g : c.groups) from.AddGroup(std::move(g));
    c.groups.clear();
    for (int k = 0; k < n; ++k) ForRedo ? s.d.Redo() : s.d.Undo();
    TRVUndoList& to = ForRedo ? *s.d.UndoList : *s.d.RedoList;
    to.DropEmptyGroup();
    table->CellContentChanged(*cell);
    CellGroups done;
    done.row = c.row;
    done.col = c.col;
    done.groups = to.TakeGroups();
    if (!done.groups.empty()) inverse->Cells.push_back(std::move(done));
  }
  Cells.clear();
  if (TRVUndoList* l = data.GetActiveUndoList(); l && !inverse->Cells.empty()) l->AddRecord(std::move(inverse));
}

}  // namespace

void TRVTableItemInfo::ApplyStyleToSubDocs(const TRVSubDocStyle& command, bool selectedOnly) {
  if (selectedOnly && !(State & rvtsSelExists)) return;
  applyToCells(command, cellsFor(selectedOnly), {}, selectedOnly);
}

std::vector<std::pair<int, int>> TRVTableItemInfo::cellsFor(bool selectedOnly) const {
  if (selectedOnly) return SelectedCells();
  std::vector<std::pair<int, int>> cells;
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c)
      if (GetCell(r, c)) cells.emplace_back(r, c);
  return cells;
}

bool TRVTableItemInfo::ApplyToCells(int mode, int value, bool selectedOnly) {
  if (mode < 0 || mode > 2) return false;
  if (selectedOnly && !(State & rvtsSelExists)) return false;
  return ApplyToCells(mode, value, cellsFor(selectedOnly), {});
}

bool TRVTableItemInfo::ApplyToCells(int mode, int value, const std::vector<std::pair<int, int>>& cells,
                                    const std::function<int(int, int)>& convert) {
  if (mode < 0 || mode > 2) return false;
  TRVSubDocStyle command;
  command.mode = mode == 0 ? TRVSubDocStyle::TextConversion
                 : mode == 1 ? TRVSubDocStyle::ParaStyle
                             : TRVSubDocStyle::ParaConversion;
  command.value = value;
  return applyToCells(command, cells, convert, true);
}

bool TRVTableItemInfo::applyToCells(const TRVSubDocStyle& command, const std::vector<std::pair<int, int>>& asked,
                                    const std::function<int(int, int)>& convert, bool ownStep) {
  if (!(Options & rvtoEditing) || asked.empty() || !Rows.HostRVData) return false;
  const TRVStyle* style = Rows.HostRVData->GetRVStyle();
  if (!style) return false;
  if (command.mode == TRVSubDocStyle::ParaStyle &&
      (command.value < 0 || command.value >= style->ParaStyles().Count()))
    return false;
  if (command.mode == TRVSubDocStyle::ListStyle &&
      (command.value < 0 || command.value >= style->ListStyles().Count()))
    return false;
  // The document holding the table runs the command: its conversion
  // handlers are the ones in use, and its undo list gets the record.
  auto* e = dynamic_cast<TRVEditRVData*>(Rows.HostRVData);
  std::function<int(int, int, bool)> styleConversion;
  std::function<int(int, int)> paraConversion;
  if (convert) {
    styleConversion = [convert](int s, int v, bool) { return convert(s, v); };
    paraConversion = convert;
  } else if (e) {
    styleConversion = e->Host.StyleConversion;
    paraConversion = e->Host.ParaStyleConversion;
  }
  if (command.mode == TRVSubDocStyle::TextConversion && !styleConversion) return false;
  if (command.mode == TRVSubDocStyle::ParaConversion && !paraConversion) return false;
  if (ownStep && e && (e->ReadOnly || (e->Host.BeforeChange && !e->Host.BeforeChange()))) return false;
  // Each cell's OnCellEditing has its say.
  const std::vector<std::pair<int, int>> cells = CellsAllowedForEditing(asked);
  if (cells.empty()) return false;

  // The edited cell's history so far goes first, as its own step.
  if (ownStep && editor_ && e && e->UndoDest != 2 && e->UndoList->GroupDepth == 0) TransferUndoToParent(false);
  const int itemNo = e ? e->GetItemNo(this) : -1;
  int oldWidth = 0;
  if (ownStep && itemNo >= 0) {
    e->BeginItemModify(itemNo, oldWidth);
    if (e->UndoDest != 2) e->BeginUndoGroup(rvukModifyItem);
    e->SetUndoGroupMode(true);
  }
  TRVUndoList* list = itemNo >= 0 ? e->GetActiveUndoList() : nullptr;
  auto record = std::make_unique<TRVUndoMultiCellsModify>();
  record->Kind = rvrkModifyItem;
  record->ItemNo = record->LastItemNo = itemNo;
  record->ChangesSize = record->ChangesWidth = true;
  bool changed = false;
  {
    ScratchDoc s(*Rows.HostRVData);
    s.d.Host.StyleConversion = styleConversion;
    s.d.Host.ParaStyleConversion = paraConversion;
    s.d.ClearTagOnStyleApp = e && e->ClearTagOnStyleChange();
    for (const auto& [r, c] : cells) {
      TRVTableCellData* cell = GetCell(r, c);
      std::vector<std::unique_ptr<TRVUndoInfos>> groups;
      if (editor_ && editor_->Row() == r && editor_->Col() == c) {
        // The edited cell's items are in its editor, which stays open: the
        // command runs there, and what it records joins this step.
        TRVEditRVData* d = editor_->RVData();
        const TRVEditHost host = d->Host;
        const bool clearTags = d->ClearTagOnStyleApp;
        int s1 = 0, o1 = 0, s2 = 0, o2 = 0;
        d->GetSelectionBounds(s1, o1, s2, o2, false);
        if (s1 < 0 && d->CaretDrawItemNo >= 0) {
          s1 = s2 = d->GetCaretItemNo();
          o1 = o2 = d->GetCaretItemOffs();
        }
        const int kept = d->UndoList->Count();
        d->Host.StyleConversion = styleConversion;
        d->Host.ParaStyleConversion = paraConversion;
        d->ClearTagOnStyleApp = s.d.ClearTagOnStyleApp;
        d->SelectAll();
        runCommand(*d, command);
        d->Host = host;
        d->ClearTagOnStyleApp = clearTags;
        d->UndoList->DropEmptyGroup();
        std::vector<std::unique_ptr<TRVUndoInfos>> all = d->UndoList->TakeGroups();
        for (int k = 0; k < int(all.size()); ++k) {
          if (k < kept) d->UndoList->AddGroup(std::move(all[size_t(k)]));
          else groups.push_back(std::move(all[size_t(k)]));
        }
        const int n = d->ItemCount();
        if (s1 >= 0 && s2 >= 0 && s1 < n && s2 < n) d->SetSelectionBounds(s1, o1, s2, o2);
        editor_->viewport()->update();
      } else {
        const int formattedWidth = cell->FormattedWidth, minWidth = cell->MinWidthCache;
        {
          s.takeFrom(*cell);
          GiveBack back{s, *cell};
          s.d.SelectAll();
          runCommand(s.d, command);
          s.d.UndoList->DropEmptyGroup();
          // Before the items go back: that clears the scratch document's lists.
          groups = s.d.UndoList->TakeGroups();
        }
        if (std::all_of(groups.begin(), groups.end(), [](const auto& g) { return g->Records.empty(); })) {
          // The command changed nothing here: the cell gets its lines back,
          // as no layout pass will lay it out again.
          formatCell(*cell);
          cell->FormattedWidth = formattedWidth;
          cell->MinWidthCache = minWidth;
        }
      }
      groups.erase(std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g->Records.empty(); }),
                   groups.end());
      if (groups.empty()) continue;
      changed = true;
      CellContentChanged(*cell);
      record->Cells.push_back({r, c, std::move(groups)});
    }
  }
  if (changed && list) list->AddRecord(std::move(record));
  if (ownStep && itemNo >= 0) {
    e->SetUndoGroupMode(false);
    if (changed) {
      e->EndItemModify(itemNo, oldWidth);
      e->Invalidate();
      e->Change();
    } else {
      e->UndoList->DropEmptyGroup();
    }
  }
  return changed;
}

}  // namespace tavolin
