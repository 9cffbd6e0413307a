#pragma once
// Sub-documents held by an item (the cells of a table): a list of them that
// knows the document holding the item, and a laid-out document living in
// such a list instead of in a control. A sub-document has no margins or
// scrolling of its own and takes its state flags from its list.

#include "richtext/document/CRVFData.h"

namespace tavolin {

class TRVDataList {
 public:
  virtual ~TRVDataList() = default;
  quint16 Flags = 0x412;
  // The document that holds the item owning the list; none in the base.
  virtual TCustomRVData* GetParentRVData() const { return nullptr; }
};

class TRVItemFormattedData : public TCustomRVFormattedData {
 public:
  explicit TRVItemFormattedData(TRVDataList* list) : List(list) {
    LeftMargin = RightMargin = TopMargin = BottomMargin = 0;
  }
  // Nil while an undo record holds the sub-document.
  TRVDataList* List = nullptr;

  int GetFlags() const override { return List ? List->Flags : TCustomRVData::GetFlags(); }
  void SetFlags(int) override {
    throw ERichTextError("This method is not supported for TRVItemFormattedData");
  }
  TCustomRVData* GetParentData() const override { return List ? List->GetParentRVData() : nullptr; }
  const TCustomRVData* GetRootData() const override {
    const TCustomRVData* p = GetParentData();
    return p ? p->GetRootData() : this;
  }
  TCustomRVData* GetRootData() override {
    TCustomRVData* p = GetParentData();
    return p ? p->GetRootData() : this;
  }
  // The whole tree's root: a sub-document has no control of its own, so
  // the events and lists of the document above it are the ones that count.
  TCustomRVData* GetAbsoluteRootData() override {
    TCustomRVData* p = GetAbsoluteParentData();
    return p ? p->GetAbsoluteRootData() : this;
  }
  // A sub-document does not scroll: the document at its root shows the
  // rectangle, moved by where this one lies in it.
  void ShowRectangle(int left, int top, int width, int height, int lineAbove = 0, int lineBelow = 0) override {
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (!root || root == this) return;
    int x = 0, y = 0, rx = 0, ry = 0;
    GetOrigin(x, y);
    root->GetOrigin(rx, ry);
    root->ShowRectangle(left + x - rx, top + y - ry, width, height, lineAbove, lineBelow);
  }
  // Something dragged over the control showing the sub-document.
  TRVDragDropCaretInfo* GetDragDropCaretInfo() const override {
    const TCustomRVData* p = GetParentData();
    auto* root = p ? dynamic_cast<const TCustomRVFormattedData*>(p->GetRootData()) : nullptr;
    return root ? root->GetDragDropCaretInfo() : nullptr;
  }
  // List markers are counted per sub-document: a cell keeps its own list,
  // so nothing of it outlives the cell in its host's list, and its numbers
  // stay the same while its editor holds its items.
  TRVMarkerList* GetMarkers(bool allowCreate) override { return OwnMarkers(allowCreate); }
};

}  // namespace tavolin
