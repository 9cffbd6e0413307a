#pragma once
// The editor's undo and redo lists: groups of records, each record knowing
// how to reverse one elementary change. Undoing a record goes through the
// same recording operation of the editable document that made the change,
// so the reverse lands in the other list; nothing is ever replayed forwards.

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "richtext/document/RVTypes.h"

namespace tavolin {

class TRVEditRVData;
class TCustomRVItemInfo;
class TRVCPInfo;
class TRVUndoList;

// Frees an item an undo record still holds, telling the document's owner
// first (the item action, and for a control the control action).
void FreeUndoItem(TCustomRVItemInfo* item, TRVEditRVData* data);
// Editable documents say when they come and go.
void SetUndoDocumentAlive(const TRVEditRVData* data, bool alive);

// Group kinds (stored and compared as numbers).
enum TRVUndoKind : quint8 {
  rvukNone = 0,
  rvukDelete = 1,
  rvukInsert = 2,
  rvukPara = 3,
  rvukKeyEdit = 4,
  rvukTyping = 7,
  rvukTag = 8,
  rvukStyle = 9,
  rvukModifyItem = 13,
  rvukList = 14,
};

// Record kinds.
enum TRVUndoRecordKind : quint8 {
  rvrkReformat = 0,
  rvrkDeleteItem = 1,
  rvrkDeleteItems = 2,
  rvrkDeleteSubstring = 3,
  rvrkInsertItem = 4,
  rvrkInsertItems = 5,
  rvrkInsertSubstring = 6,
  rvrkNewLine = 7,
  rvrkLineBreak = 8,
  rvrkPara = 9,
  rvrkPageBreak = 10,
  rvrkTyping = 11,
  rvrkTag = 12,
  rvrkStyle = 13,
  rvrkCheckpoint = 14,
  rvrkModifyItem = 15,
  rvrkChangeText = 16,
};

class TRVUndoInfo {
 public:
  virtual ~TRVUndoInfo() = default;
  quint8 Kind = 0;
  TRVUndoList* Owner = nullptr;
  virtual bool NeedsFormatting() const { return true; }
  virtual bool NeedsRootFormat() const { return false; }
  virtual void Undo(TRVEditRVData& data) = 0;
  // The item range that needs laying out again; false when none.
  virtual bool GetAffectedItems(int& first, int& last) const { return false; }
  // Items that undoing adds (negative: removes).
  virtual int GetItemCountDelta() const { return 0; }
};

class TRVUndoItemNoInfo : public TRVUndoInfo {
 public:
  qint32 ItemNo = -1;
  qint32 LastItemNo = -1;
  bool GetAffectedItems(int& first, int& last) const override;
};

class TRVUndoStringInfo : public TRVUndoItemNoInfo {
 public:
  QByteArray Text;
};

class TRVUndoSubStringInfo : public TRVUndoStringInfo {
 public:
  qint32 Offset = 0;
};

// A record that holds an item taken out of the document.
class TRVUndoItemInfo : public TRVUndoStringInfo {
 public:
  ~TRVUndoItemInfo() override;
  TCustomRVItemInfo* Item = nullptr;
};

class TRVUndoItemRangeInfo : public TRVUndoInfo {
 public:
  ~TRVUndoItemRangeInfo() override;
  // Texts and items, last removed item first.
  std::vector<std::pair<QByteArray, TCustomRVItemInfo*>> Items;
  qint32 StartItemNo = -1;
  qint32 LastItemNo = -1;
  bool GetAffectedItems(int& first, int& last) const override;
};

class TRVUndoReformateRange : public TRVUndoItemNoInfo {
 public:
  bool FormatRoot = false;
  // List numbers from ItemNo on may change: only markers that change their
  // size lay out their paragraphs again.
  bool Numbering = false;
  bool NeedsRootFormat() const override { return FormatRoot; }
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoChangeTextInfo : public TRVUndoStringInfo {
 public:
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoDeleteItemInfo : public TRVUndoItemInfo {
 public:
  void Undo(TRVEditRVData& data) override;
  int GetItemCountDelta() const override { return 1; }
};

// An item object replaced by a changed copy (picture, name, tag): undoing
// swaps the held object and its text back.
class TRVUndoModifyItemInfo : public TRVUndoItemInfo {
 public:
  void Undo(TRVEditRVData& data) override;
};

// A picture turned into a hot picture or back: undoing puts the held object back.
class TRVUndoReplaceItemInfo : public TRVUndoItemInfo {
 public:
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoDeleteItemsInfo : public TRVUndoItemRangeInfo {
 public:
  qint32 EndItemNo = -1;
  void Undo(TRVEditRVData& data) override;
  int GetItemCountDelta() const override { return int(Items.size()); }
};

class TRVUndoDeleteSubstringInfo : public TRVUndoSubStringInfo {
 public:
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoInsertSubstringInfo : public TRVUndoItemNoInfo {
 public:
  qint32 Offset = 0;
  qint32 Length = 0;
  void Undo(TRVEditRVData& data) override;
};

// A run of typed characters: each Undo takes back the last one.
class TRVUndoTypingInfo : public TRVUndoInsertSubstringInfo {
 public:
  bool Unicode = false;
  void Undo(TRVEditRVData& data) override;
};

// Characters taken back from a typing run: each Undo (a Redo command) puts
// back one, the last of Text.
class TRVRedoTypingInfo : public TRVUndoSubStringInfo {
 public:
  bool Unicode = false;
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoInsertItemInfo : public TRVUndoItemNoInfo {
 public:
  void Undo(TRVEditRVData& data) override;
  int GetItemCountDelta() const override { return -1; }
};

class TRVUndoInsertItemsInfo : public TRVUndoItemNoInfo {
 public:
  qint32 Count = 0;
  void Undo(TRVEditRVData& data) override;
  int GetItemCountDelta() const override { return -Count; }
  bool GetAffectedItems(int& first, int& last) const override;
};

class TRVUndoNewLineInfo : public TRVUndoItemNoInfo {
 public:
  bool OldContinuesPara = false;
  qint32 OldParaNo = -1;
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoBRInfo : public TRVUndoItemNoInfo {
 public:
  bool OldLineBreak = false;
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoPageBreakInfo : public TRVUndoItemNoInfo {
 public:
  bool OldPageBreak = false;
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoExtraIntProperty : public TRVUndoItemNoInfo {
 public:
  qint32 ValueBefore = 0;
  quint8 Prop = 0;
  void Undo(TRVEditRVData& data) override;
};

// The size an embedded control had before it was resized.
class TRVUndoResizeInfo : public TRVUndoItemNoInfo {
 public:
  qint32 Width = 0, Height = 0;
  void Undo(TRVEditRVData& data) override;
};

// The old paragraph style of every item of a range.
class TRVUndoParaListInfo : public TRVUndoInfo {
 public:
  qint32 StartItemNo = 0;
  std::vector<qint32> Values;
  void Undo(TRVEditRVData& data) override;
  bool GetAffectedItems(int& first, int& last) const override;
};

class TRVUndoStyleNoInfo : public TRVUndoItemNoInfo {
 public:
  qint32 OldStyleNo = 0;
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoAssociatedTextStyleNoInfo : public TRVUndoStyleNoInfo {
 public:
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoTagInfo : public TRVUndoItemNoInfo {
 public:
  TRVTag OldTag;
  bool NeedsFormatting() const override { return false; }
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoAddCPInfo : public TRVUndoItemNoInfo {
 public:
  void Undo(TRVEditRVData& data) override;
};

class TRVUndoDeleteCPInfo : public TRVUndoItemNoInfo {
 public:
  ~TRVUndoDeleteCPInfo() override;
  TRVCPInfo* HeldCheckpoint = nullptr;
  void Undo(TRVEditRVData& data) override;
};

// A change of an item's own properties; ChangesSize asks for a new layout.
class TRVUndoModifyItemProps : public TRVUndoItemNoInfo {
 public:
  bool ChangesWidth = false;
  bool ChangesSize = false;
  bool NeedsFormatting() const override { return ChangesSize; }
  // The named integer property of what the record changes: the item itself,
  // unless a record for a part of it (a table cell) says otherwise.
  virtual bool GetTargetIntProperty(TRVEditRVData& data, const QByteArray& name, qint32& value);
  virtual bool SetTargetIntProperty(TRVEditRVData& data, const QByteArray& name, qint32 value);
};

// Brackets the records of one in-place change of an item; undoing records
// the bracket's other end and changes nothing.
class TRVUndoModifyItemTerminator : public TRVUndoModifyItemProps {
 public:
  bool IsOpening = false;
  void Undo(TRVEditRVData& data) override;
};

// One named integer property and its old value.
class TRVUndoModifyItemIntProperty : public TRVUndoModifyItemProps {
 public:
  QByteArray PropName;
  qint32 PropValue = 0;
  void Undo(TRVEditRVData& data) override;
  // The empty record that will reverse this one: same class, same target.
  virtual std::unique_ptr<TRVUndoModifyItemIntProperty> CreateOpposite() const;
};

// Several named integer properties with their old values.
class TRVUndoModifyItemIntProperties : public TRVUndoModifyItemProps {
 public:
  std::vector<std::pair<QByteArray, qint32>> Properties;
  void Undo(TRVEditRVData& data) override;
  virtual std::unique_ptr<TRVUndoModifyItemIntProperties> CreateOpposite() const;
};

// One group: what one Undo or Redo command takes back.
class TRVUndoInfos {
 public:
  QString Title;
  quint8 Kind = rvukNone;
  qint32 CaretItem = 0;
  qint32 CaretOffset = 0;
  std::vector<std::unique_ptr<TRVUndoInfo>> Records;

  int Count() const { return int(Records.size()); }
  void AttachTo(TRVUndoList* list);
  bool IsSpent() const;
  // Undoes every record, last first, and lays the document out again.
  void Perform(TRVEditRVData& data, bool reformat);
};

class TRVUndoList {
 public:
  explicit TRVUndoList(TRVEditRVData* data) : data_(data) {}

  qint32 MaxGroups = -1;  // -1 unlimited, 0 undo off
  qint32 GroupDepth = 0;

  int Count() const { return int(groups_.size()); }
  TRVUndoInfos* Group(int i) const { return groups_[size_t(i)].get(); }
  TRVUndoInfos* LastGroup() const { return groups_.empty() ? nullptr : groups_.back().get(); }
  TRVEditRVData* Data() const { return data_; }

  bool BeginGroup(quint8 kind, const QString& title, int caretItem, int caretOffset);
  // Raises "Can't modify empty undo list" without a group and "Incorrect
  // adding into undo list" into a lone typing group; the record is freed.
  void AddRecord(std::unique_ptr<TRVUndoInfo> info);
  void AddTypedChar(int itemNo, int offset, bool unicode);
  void AddRedoChar(const QByteArray& text, int itemNo, int offset);
  void AddGroup(std::unique_ptr<TRVUndoInfos> group);
  // Every group, oldest first; the list is left empty.
  std::vector<std::unique_ptr<TRVUndoInfos>> TakeGroups();
  void DropEmptyGroup();
  quint8 LastGroupKind() const;
  // Raise "Undo buffer is empty" for an empty list.
  void Undo(TRVEditRVData& data);
  void Redo(TRVEditRVData& data);
  void Clear() { groups_.clear(); }

 private:
  void retireLastGroup();
  TRVEditRVData* data_;
  std::vector<std::unique_ptr<TRVUndoInfos>> groups_;
};

}  // namespace tavolin
