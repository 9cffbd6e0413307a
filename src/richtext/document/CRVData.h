#pragma once
// The rich-text document without layout: an ordered list of items (text
// runs and objects) with their paragraph structure, tags and checkpoints,
// the list-marker list, and the RVF reader and writer.

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "richtext/document/RVItem.h"
#include "richtext/document/RVTypes.h"

class QIODevice;
class QWidget;

namespace tavolin {

class TRVStyle;
class TRVIntegerList;
class TRVMarkerItemInfo;
class TRVMarkerList;
class TRVGraphic;
class TCustomImageList;

// TRVOptions bits.
enum : quint32 {
  rvoAllowSelection = 1u << 0,
  rvoSingleClick = 1u << 1,
  rvoScrollToEnd = 1u << 2,
  rvoClientTextWidth = 1u << 3,
  rvoShowCheckpoints = 1u << 4,
  rvoShowPageBreaks = 1u << 5,
  rvoShowSpecialCharacters = 1u << 6,
  rvoTagsArePChars = 1u << 7,
  rvoAutoCopyText = 1u << 8,
  rvoAutoCopyUnicodeText = 1u << 9,
  rvoAutoCopyRVF = 1u << 10,
  rvoAutoCopyImage = 1u << 11,
  rvoAutoCopyRTF = 1u << 12,
  rvoFormatInvalidate = 1u << 13,
  rvoDblClickSelectsWord = 1u << 14,
  rvoRClickDeselects = 1u << 15,
  rvoDisallowDrag = 1u << 16,
  rvoShowItemHints = 1u << 17,
};

// TRVFOptions bits.
enum : quint32 {
  rvfoSavePicturesBody = 1u << 0,
  rvfoSaveControlsBody = 1u << 1,
  rvfoIgnoreUnknownPicFmt = 1u << 2,
  rvfoIgnoreUnknownCtrls = 1u << 3,
  rvfoConvUnknownStylesToZero = 1u << 4,
  rvfoConvLargeImageIdxToZero = 1u << 5,
  rvfoSaveBinary = 1u << 6,
  rvfoUseStyleNames = 1u << 7,
  rvfoSaveBack = 1u << 8,
  rvfoLoadBack = 1u << 9,
  rvfoSaveTextStyles = 1u << 10,
  rvfoSaveParaStyles = 1u << 11,
  rvfoSaveLayout = 1u << 12,
  rvfoLoadLayout = 1u << 13,
  rvfoSaveDocProperties = 1u << 14,
  rvfoLoadDocProperties = 1u << 15,
};
inline constexpr quint32 rvfoDefault = 0xC043;

// RVF warnings of the last read.
enum : quint8 {
  rvfwUnknownPicFmt = 0x01,
  rvfwUnknownCtrls = 0x02,
  rvfwConvUnknownStyles = 0x04,
  rvfwConvLargeImageIdx = 0x08,
  rvfwConvToUnicode = 0x10,
  rvfwConvFromUnicode = 0x20,
  rvfwInvalidPicture = 0x40,
  rvfwUnknownStyleProperties = 0x80,
};

enum TRVFReaderStyleMode { rvf_sIgnore, rvf_sInsertMap, rvf_sInsertMerge };

// State flags of the document.
enum : quint32 {
  rvstClearing = 0x80,
  rvstLoadingAsPartOfItem = 0x20000,
};

// What happens to an item (the item-action event).
enum TRVItemAction { rviaInserting, rviaInserted, rviaTextModifying, rviaDestroying, rviaMovingToUndoList };
// What happens to an embedded control's item (the control-action event).
enum TRVControlAction {
  rvcaAfterRVFLoad,
  rvcaDestroy,
  rvcaMoveToUndoList,
  rvcaMoveFromUndoList,
  rvcaDestroyInUndoList,
  rvcaBeforeRVFSave,
  rvcaAfterRVFSave
};
// The kind of text a hyperlink target was read from or is written to.
enum TRVLoadFormat { rvlfRVF, rvlfRTF, rvlfHTML, rvlfURL, rvlfOther };
enum TRVSaveFormat { rvsfText, rvsfHTML, rvsfRTF, rvsfRVF };
// Long operations that report progress.
enum TRVLongOperation { rvloLoading, rvloSaving };
enum TRVProgressStage { rvpstgStarting, rvpstgRunning, rvpstgEnding };

// Flags word of the owning control (bit 8: top-level document).
inline constexpr int rvflRoot = 0x100;

enum TBackgroundStyle { bsNoBitmap, bsStretched, bsTiled, bsTiledAndScrolled, bsCentered };

// A document's background as stored in RVF: the style and the picture.
class TRVBackground {
 public:
  TRVBackground();
  ~TRVBackground();
  TBackgroundStyle Style = bsNoBitmap;
  std::unique_ptr<TRVGraphic> Image;
  bool IsEmpty() const;
};

// Margins, text widths and direction of a stored document.
struct TRVLayoutInfo {
  bool Loaded = false;
  qint32 LeftMargin = 5, RightMargin = 5, TopMargin = 5, BottomMargin = 5;
  qint32 MinTextWidth = 0, MaxTextWidth = 0;
  quint8 BiDiMode = 0;
  bool FirstParaPartial = false, LastParaPartial = false;
  qint32 FirstListNo = -1, FirstListLevel = 0;
  // The block (without the nested length prefix).
  QByteArray SaveToBytes() const;
  // Raises ERichTextError "Invalid RVF format" for a size below 25 or a
  // block shorter than it says.
  void LoadFromBytes(const QByteArray& data);
};

class TCustomRVFormattedData;

class TCustomRVData {
 public:
  TCustomRVData();
  virtual ~TCustomRVData();
  TCustomRVData(const TCustomRVData&) = delete;
  TCustomRVData& operator=(const TCustomRVData&) = delete;
  // The document as a laid-out one, nullptr when it is not: asked for every
  // cell of a table on each layout, where a cast costs more than the work.
  virtual TCustomRVFormattedData* AsFormatted() { return nullptr; }

  // ---- settings (held by the root document) --------------------------------
  virtual quint32 GetOptions() const { return GetRootData()->options_; }
  virtual void SetOptions(quint32 v) { GetRootData()->options_ = v; }
  virtual quint32 GetRVFOptions() const { return GetRootData()->rvfOptions_; }
  virtual void SetRVFOptions(quint32 v) { GetRootData()->rvfOptions_ = v; }
  virtual quint8 GetRVFWarnings() const { return GetRootData()->rvfWarnings_; }
  virtual void SetRVFWarnings(quint8 v) { GetRootData()->rvfWarnings_ = v; }
  void AddRVFWarning(quint8 w) { SetRVFWarnings(GetRVFWarnings() | w); }
  virtual int GetRVFTextStylesReadMode() const { return GetRootData()->textReadMode_; }
  virtual int GetRVFParaStylesReadMode() const { return GetRootData()->paraReadMode_; }
  void SetRVFTextStylesReadMode(int m) { textReadMode_ = m; }
  void SetRVFParaStylesReadMode(int m) { paraReadMode_ = m; }
  virtual int GetFlags() const { return GetRootData()->flags_; }
  virtual void SetFlags(int v) { GetRootData()->flags_ = v; }
  virtual TRVStyle* GetRVStyle() const;
  void SetRVStyle(TRVStyle* style) { style_ = style; }
  virtual TCustomRVData* GetParentData() const { return nullptr; }
  // The parent in the whole document's tree: a cell editor's document
  // answers its cell's parent.
  virtual TCustomRVData* GetAbsoluteParentData() const { return GetParentData(); }
  virtual const TCustomRVData* GetRootData() const { return this; }
  virtual TCustomRVData* GetRootData() { return this; }
  virtual TCustomRVData* GetAbsoluteRootData() { return this; }
  // Where a sub-document stands in the document above it: the item that
  // holds it and its place in that item (a table cell: its row and
  // column); -1 and no place for a document of its own.
  virtual void GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) const {
    parentItemNo = -1;
    location.reset();
  }
  // Compares item itemNo1 of this document with item itemNo2 of rvData2,
  // either possibly inside nested sub-documents: negative when the first
  // comes first, 0 for the same place. Raises ERichTextError when the two
  // documents do not belong to one tree.
  int CompareItemPositions(int itemNo1, const TCustomRVData* rvData2, int itemNo2) const;
  // A refused action: the platform's beep when the style sheet's UseSound
  // is set.
  virtual void Beep();
  bool TagsArePChars() const { return GetOptions() & rvoTagsArePChars; }
  quint32 State = 0;
  bool NewParagraphOnAdd = true;
  QList<QByteArray> DocProperties;  // document properties (8-bit lines)
  QByteArray LastRVFError;          // why the last RVF read stopped (empty on success)
  QByteArray Delimiters = QByteArray(" .;,:(){}\"/\\<>!?[]\x91\x92\x93\x94-+*=\xA0");

  // What the document's owner supplies while reading RVF.
  std::function<std::unique_ptr<TRVGraphic>(const QByteArray& name, const TRVTag& tag)>
      OnRVFPictureNeeded;
  std::function<TCustomImageList*(int tag)> OnRVFImageListNeeded;
  std::unique_ptr<TRVGraphic> DoRVFPictureNeeded(const QByteArray& name, const TRVTag& tag);
  // A control stored by name only: the owner supplies the widget (the
  // document takes it), or null.
  std::function<QWidget*(const QByteArray& name, const TRVTag& tag)> OnRVFControlNeeded;
  QWidget* DoRVFControlNeeded(const QByteArray& name, const TRVTag& tag);
  // The widget that shows the document: the parent of its embedded controls.
  virtual QWidget* GetParentControl() const;
  TCustomImageList* DoRVFImageListNeeded(int tag);

  // Events of the owning control. A nested document (a table cell) passes
  // them to its root; a document without a control raises nothing.
  virtual void DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                            TCustomRVData* rvData);
  virtual void DoControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item);
  // A reader met a hyperlink: the handler may change the item's style (or
  // item type), tag and name.
  virtual void DoReadHyperlink(const QString& target, const QString& extras, TRVLoadFormat format,
                               int& styleNo, TRVTag& tag, QByteArray& itemName);
  // A reader needs a picture by location; Flag is the handler's answer flag.
  virtual std::unique_ptr<TRVGraphic> DoImportPicture(const QString& location, int width, int height,
                                                      bool& flag);
  virtual bool ProgressAssigned();
  virtual void DoProgress(TRVLongOperation operation, TRVProgressStage stage, int percentDone);
  // A writer meets item ItemNo of RVData: the owner may supply its whole
  // text in that format (true: Out replaces what the writer would write).
  virtual bool DoSaveItemToFile(const QString& path, const TCustomRVData* rvData, int itemNo,
                                TRVSaveFormat format, bool unicode, QByteArray& out);

  // ---- items ------------------------------------------------------------------
  int ItemCount() const { return static_cast<int>((*items_).size()); }
  TCustomRVItemInfo* GetItem(int itemNo) const { return (*items_)[itemNo].item; }
  int GetItemNo(const TCustomRVItemInfo* item) const;
  void ClampItemNo(int& itemNo) const;
  int GetItemStyle(int itemNo) const;
  int GetActualStyle(const TCustomRVItemInfo* item) const;
  int GetActualStyleNo(int styleNo, int paraNo) const;
  int GetItemPara(int itemNo) const { return (*items_)[itemNo].item->ParaNo; }
  int GetItemOptions(int itemNo) const { return (*items_)[itemNo].item->ItemOptions; }
  TRVTag GetItemTag(int itemNo) const { return (*items_)[itemNo].item->Tag; }
  void SetItemTag(int itemNo, const TRVTag& tag) { (*items_)[itemNo].item->Tag = tag; }
  TRVCPInfo* GetItemCheckpoint(int itemNo) const { return (*items_)[itemNo].item->Checkpoint; }
  const QByteArray& GetItemTextRaw(int itemNo) const { return (*items_)[itemNo].text; }
  void SetItemTextRaw(int itemNo, const QByteArray& text);
  // The text as 8-bit text (Unicode items converted with the style's code page).
  QByteArray GetItemTextAnsi(int itemNo) const;
  int ItemLength(int itemNo) const;
  int GetOffsBeforeItem(int itemNo) const;
  int GetOffsAfterItem(int itemNo) const;
  bool IsParaStart(int itemNo) const { return (*items_)[itemNo].item->IsParaStart(); }
  bool StartsNewLine(int itemNo) const { return !(*items_)[itemNo].item->GetSameAsPrev(); }
  bool IsFullLine(int itemNo) const;
  int GetFirstParaItem(int itemNo) const;
  int GetFirstParaSectionItem(int itemNo) const;
  void ExpandToPara(int itemNo1, int itemNo2, int& first, int& last) const;
  void ExpandToParaSection(int itemNo1, int itemNo2, int& first, int& last) const;
  bool PageBreaksBeforeItem(int itemNo) const;
  // One character back or forward from Offset; in Unicode text a surrogate
  // pair counts as one character.
  int GetPrevCharOffset(int itemNo, int offset) const;
  int GetNextCharOffset(int itemNo, int offset) const;
  // The text style's direction, else the paragraph style's, else the document's.
  int GetItemBiDiMode(int itemNo) const;
  int GetParaBiDiMode(int paraNo) const;
  virtual int GetBiDiMode() const { return 0; }
  // Raises ERichTextError "Can't get or set this kind of information for
  // this item" unless the item is a T.
  template <typename T>
  T* CheckItemClass(int itemNo) const {
    auto* item = dynamic_cast<T*>((*items_)[itemNo].item);
    if (!item) throw ERichTextError("Can't get or set this kind of information for this item");
    return item;
  }
  bool SetItemIntProperty(int itemNo, int prop, qint32 value) {
    return (*items_)[itemNo].item->SetExtraIntProperty(prop, value);
  }
  bool GetItemIntProperty(int itemNo, int prop, qint32& value) const {
    return (*items_)[itemNo].item->GetExtraIntProperty(prop, value);
  }
  bool SetItemStrProperty(int itemNo, int prop, const QByteArray& value) {
    return (*items_)[itemNo].item->SetExtraStrProperty(prop, value);
  }
  // The item that holds the embedded control; -1 when none does.
  int FindControlItemNo(const QWidget* control) const;
  // The locale of a text style's character set (language, default sublanguage).
  int GetTextStyleLocale(int styleNo) const;
  // Calls back for every item in order until the callback answers false.
  bool ForEachItem(const std::function<bool(TCustomRVData&, int)>& callback);
  bool IsWordDelimiter(const QByteArray& s, int index, int itemOptions) const;
  int GetStyleCodePage(int styleNo) const;
  int GetDefaultCodePage() const;

  // ---- building -----------------------------------------------------------------
  void AppendItem(const QByteArray& text, TCustomRVItemInfo* item);
  void AddItemAsIs(const QByteArray& text, TCustomRVItemInfo* item);
  void AppendTextRawTag(const QByteArray& text, int styleNo, const TRVTag& tag, int paraNo);
  void AppendTextUnicodeTag(const QByteArray& utf16, int styleNo, const TRVTag& tag, int paraNo);
  void AppendTextAnsiTag(const QByteArray& text, int styleNo, const TRVTag& tag, int paraNo);
  void AddTextItem(const QByteArray& text, int styleNo, int paraNo) {
    AppendTextRawTag(text, styleNo, TRVTag(), paraNo);
  }
  // A QString appended in the form its style wants.
  void AddTextW(const QString& text, int styleNo, int paraNo, const TRVTag& tag = TRVTag());
  void AppendBreakEx(int width, int style, const TRVTag& tag, qint32 color);
  void AppendBreak() { AppendBreakEx(1, 0, TRVTag(), rvclNone); }
  int AppendCheckpoint(const QByteArray& name, bool raiseEvent, const TRVTag& tag);
  void SetNewParagraphOnAdd(bool value) { NewParagraphOnAdd = value; }
  QByteArray ExpandTabs(const QByteArray& text, bool unicode) const;

  // ---- documents that show another's items ---------------------------------
  // Whether this kind of document shows the items of a source document
  // instead of keeping its own (printable copies do).
  virtual bool ShareItems() const { return false; }
  // For a document that shares items: clears itself and shows Source's
  // items (Source's own source when Source shares too). The items stay
  // Source's: this document never frees or changes them, and when Source
  // goes away this document is left empty. False for other documents.
  bool TakeItemsFrom(TCustomRVData& source);
  // The document whose items this one shows; null for its own.
  TCustomRVData* ItemsSource() const { return itemsOwner_; }
  // Grows with every change of the item list or of an item's text, in the
  // document that owns the items: a sharer's layout is only good for the
  // count it was made at.
  quint64 ItemsVersion() const { return itemsOwner_ ? itemsOwner_->itemsVersion_ : itemsVersion_; }
  // The items that place widgets of their own (controls) or hold documents
  // (tables), counted as the list changes.
  int WidgetHolderCount() const { return itemsOwner_ ? itemsOwner_->widgetHolders_ : widgetHolders_; }

  // ---- removing -----------------------------------------------------------------
  void DeleteItems(int first, int count);
  virtual void Clear();

  // ---- checkpoints --------------------------------------------------------------
  TRVCPInfo* FirstCheckpoint() const { return firstCP_; }
  TRVCPInfo* LastCheckpoint() const { return lastCP_; }
  TRVCPInfo* PendingCheckpoint() const { return pendingCP_; }
  int CheckpointCount() const { return cpCount_; }
  TRVCPInfo* FindCheckpointBefore(int itemNo);
  void UpdateCheckpointItemNos();

  // ---- whole document -----------------------------------------------------------
  // Moves every item of Source to the end of this document; Source ends empty.
  void AppendFrom(TCustomRVData& source);
  void NormalizeParaStyles(int itemNo);
  bool CanMergeTextItems(int itemNo1, bool allowEmpty, int itemNo2) const;
  // Editors also keep the styles they type with.
  virtual void MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                               TRVIntegerList& usedList) const;
  void UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                    const TRVIntegerList& listMap);
  // After unused styles went from the sheet (maps as RemoveUnusedStyles makes
  // them): renumbers the items, and an editor its typing styles.
  void StylesRemoved(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                     const TRVIntegerList& listMap) {
    UpdateStyles(textMap, paraMap, listMap);
    AfterDeleteStyles(textMap, paraMap, listMap);
  }
  // Deletes the styles of the chosen kinds that nothing uses and renumbers.
  void RemoveUnusedStyles(bool textStyles, bool paraStyles, bool listStyles);
  // The next free picture file name: base (Path + ImagePrefix, or the prefix
  // alone when it is absolute) + counter + extension; the counter goes up
  // while the file exists, unless OverrideFiles lets a writable one be taken.
  static QString GetNextFileName(const QString& imagePrefix, const QString& path,
                                 bool overrideFiles, int& imageSaveNo, const QString& extension);
  // Plain text; Unicode output as UTF-16 bytes (with a byte-order mark when asked).
  QByteArray SaveTextToBytes(int lineWidth, bool textOnly, bool unicode, bool writeHeader,
                             bool selectionOnly = false) const;

  // ---- list markers -------------------------------------------------------------
  // The list that numbers this document's markers: the root's for the
  // documents of a control; a table cell numbers its own.
  virtual TRVMarkerList* GetMarkers(bool allowCreate);
  // The markers that count as lying before this document (a printed part
  // continues the numbering of what came before it); only printable
  // documents keep them.
  virtual TRVMarkerList* GetPrevMarkers() { return nullptr; }
  // This document's own marker list (created when asked).
  TRVMarkerList* OwnMarkers(bool allowCreate);
  int SetParaListMarker(int itemNo, int listNo, bool reset, int paraNo, int startFrom, int level);
  int GetParaListMarker(int itemNo, int& listNo, bool& reset, int& startFrom, int& level) const;
  void AddMarkerInList(int itemNo);
  TRVMarkerItemInfo* FindMarkerBefore(int itemNo) const;

  // ---- RVF ------------------------------------------------------------------------
  bool LoadRVF(const QByteArray& data, qint32* color = nullptr, TRVBackground* background = nullptr,
               TRVLayoutInfo* layout = nullptr);
  bool LoadRVFFromStream(QIODevice& stream, qint32* color = nullptr,
                         TRVBackground* background = nullptr, TRVLayoutInfo* layout = nullptr);
  // A 32-bit length and that many bytes of RVF (the nested form of cells).
  bool LoadRVFFromStreamSized(const QByteArray& data, qsizetype& pos);
  bool InsertRVFFromStream(const QByteArray& data, int index, TRVLayoutInfo* layout,
                           TRVBackground* background, qint32* color, bool loadFlag);
  bool InsertRVFFromStreamEx(const QByteArray& data, int& index, int paraNo, bool loadFlag,
                             bool forceFirstPara, bool editFlag, qint32* color,
                             TRVBackground* background, TRVLayoutInfo* layout, int& itemsAdded,
                             bool& aborted, bool& merged);
  bool SaveRVF(QByteArray& out, qint32 color = rvclNone, const TRVBackground* background = nullptr,
               const TRVLayoutInfo* layout = nullptr) const;
  // The selection (GetSelBounds) as a document of its own: no background or
  // layout; a list marker of the first paragraph first; text items cut to
  // the selection.
  bool SaveRVFSelection(QByteArray& out) const;
  // The item holding the selection in a part of its own (a table with
  // selected cells), with its index; null when there is none.
  virtual const TCustomRVItemInfo* GetPartialSelection(int& /*itemNo*/) const { return nullptr; }
  // The selection in item coordinates; the whole document here.
  virtual void GetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                            bool normalize) const;
  bool SaveRVFToStream(QIODevice& stream, qint32 color = rvclNone,
                       const TRVBackground* background = nullptr,
                       const TRVLayoutInfo* layout = nullptr) const;
  bool SaveRVFToStreamSized(QByteArray& out) const;
  // The paragraph style reference of the RVF header (number or quoted name).
  QByteArray RVFParaStyleText(int paraNo) const;
  QByteArray RVFTextStyleText(int styleNo) const;

 protected:
  // Inserts the first item read (the editor merges it with the text at the caret).
  virtual bool InsertRVFItem(int& index, QByteArray& text, TCustomRVItemInfo* item, bool editFlag);
  virtual void AfterDeleteStyles(const TRVIntegerList&, const TRVIntegerList&,
                                 const TRVIntegerList&) {}
  // The source of the shown items went away or this document stopped
  // sharing: whatever was laid out from them goes.
  virtual void ItemsDetached() {}
  // The list came to hold its first control or table, or lost its last.
  virtual void WidgetHoldersChanged() {}
  // Plain list edits for the editor (no undo, no layout): an inserted
  // marker joins the marker list, a removed one leaves it; a removed item
  // is handed back to the caller.
  void InsertItemRaw(int index, const QByteArray& text, TCustomRVItemInfo* item);
  TCustomRVItemInfo* RemoveItemRaw(int index);
  // The same for a run of items, in document order, moving the items after
  // it once: a paste and its undo grow with the run, not run x document.
  // Items (texts and items) is emptied; the removed run comes back in it.
  void InsertItemsRaw(int index, std::vector<std::pair<QByteArray, TCustomRVItemInfo*>>& items);
  void RemoveItemsRaw(int first, int count, std::vector<std::pair<QByteArray, TCustomRVItemInfo*>>& items);
  void DestroyItem(TCustomRVItemInfo* item) {
    QByteArray text;
    DoItemAction(rviaDestroying, item, text, this);
    if (item && item->StyleNo == rvsComponent) DoControlAction(rvcaDestroy, -1, item);
    freeItem(item, false);
  }
  QByteArray& ItemTextRef(int itemNo) {
    touchItems();
    return (*items_)[itemNo].text;
  }
  // Links the checkpoint to the item (counted) or unlinks the item's own.
  void AttachCheckpoint(int itemNo, TRVCPInfo* cp);
  TRVCPInfo* DetachCheckpoint(int itemNo);

 private:
  struct Entry {
    QByteArray text;
    TCustomRVItemInfo* item;
  };
  friend class RVFReader;
  void insertEntry(int index, const QByteArray& text, TCustomRVItemInfo* item);
  void freeItem(TCustomRVItemInfo* item, bool clearing);
  // The item-action (and control-action) events of an item about to go.
  void announceDestroy(int itemNo);
  void linkCheckpoint(TCustomRVItemInfo* item, TRVCPInfo* after, TRVCPInfo* cp);
  void insertCheckpoint(int itemNo, TRVCPInfo* cp);
  void unlinkCheckpoint(TRVCPInfo* cp, bool decCount);
  void removeMarkerFromList(TRVMarkerItemInfo* marker, bool clearing);
  void recalcListsFrom(TRVMarkerList* list, int from, const std::vector<TRVMarkerItemInfo*>& markers);
  bool saveRVFBody(QByteArray& out, qint32 color, const TRVBackground* background,
                   const TRVLayoutInfo* layout, bool selection) const;

  // The items this document shows: its own list, or the list of the
  // document it shares items with (itemsOwner_), which frees them.
  std::vector<Entry> ownItems_;
  std::vector<Entry>* items_ = &ownItems_;
  TCustomRVData* itemsOwner_ = nullptr;
  std::vector<TCustomRVData*> sharers_;
  quint64 itemsVersion_ = 0;
  int widgetHolders_ = 0;
  // An item entering (+1) or leaving (-1) the list shown.
  void countHolder(const TCustomRVItemInfo* item, int sign);
  void touchItems() { ++(itemsOwner_ ? itemsOwner_ : this)->itemsVersion_; }
  void detachItems();
  TRVCPInfo* firstCP_ = nullptr;
  TRVCPInfo* lastCP_ = nullptr;
  TRVCPInfo* pendingCP_ = nullptr;
  int cpCount_ = 0;
  TRVStyle* style_ = nullptr;
  std::unique_ptr<TRVMarkerList> markers_;
  // Frees an emptied list wherever it is kept: here or in a document above.
  void dropMarkerList(const TRVMarkerList* list);
  quint32 options_ = rvoAllowSelection | rvoScrollToEnd | rvoShowPageBreaks | rvoAutoCopyText |
                     rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF | rvoFormatInvalidate |
                     rvoDblClickSelectsWord | rvoRClickDeselects;
  quint32 rvfOptions_ = rvfoDefault;
  quint8 rvfWarnings_ = 0;
  int textReadMode_ = rvf_sInsertMerge;
  int paraReadMode_ = rvf_sInsertMerge;
  int flags_ = 0x0503;
  bool deferMarkerRecalc_ = false;  // set while a read inserts many markers
};

// Replaces every occurrence of Old by New, going on after each replacement.
void ReplaceSubstring(QByteArray& s, const QByteArray& oldText, const QByteArray& newText);
int FindItemOrContainer(const TCustomRVData* rvData, int startItemNo, const TCustomRVItemInfo* item);

}  // namespace tavolin
