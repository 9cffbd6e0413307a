#pragma once
// The editable document: a laid-out document with a caret on the stops of
// its caret line, the typing styles, the undo and redo lists, and every
// editing operation (typing, insertion, deletion, Enter, styles, lists).
// Each change goes through a recording primitive that first appends the
// record of its reverse to the active undo list.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "richtext/editing/RVResize.h"
#include "richtext/editing/RVUndo.h"
#include "richtext/document/RichTextData.h"

namespace tavolin {

class TRVMarkerItemInfo;
class TRVDrawer;

// One caret stop of the caret line.
struct TRVCharPos {
  int X = 0;
  int DrawItemNo = -1;
  int Offset = -1;
  int XShift = 1;
};

// What the owning control answers and is told (all optional).
struct TRVEditHost {
  // The control's before-change check; false refuses the edit silently.
  std::function<bool()> BeforeChange;
  // After a completed edit (clearRedo false for Undo and Redo).
  std::function<void(bool clearRedo)> DoChange;
  std::function<void()> CaretMoved;
  std::function<void(int styleNo)> CurTextStyleChanged;
  std::function<void(int paraNo)> CurParaStyleChanged;
  // Text style conversion: (style, user data, applied to text) -> new style.
  std::function<int(int styleNo, int userData, bool appliedToText)> StyleConversion;
  // Paragraph style conversion: (style, user data) -> new style.
  std::function<int(int paraNo, int userData)> ParaStyleConversion;
  std::function<void()> Beep;
  // The rectangle to show, and how far the line it stands in reaches
  // above and below it.
  std::function<void(int x, int y, int w, int h, int lineAbove, int lineBelow)> ShowRectangle;
  // False when a hyperlink at the caret is not to look as under the mouse.
  std::function<bool()> HighlightCaretJumps;
};

class TRVEditRVData : public TRichTextRVData {
 public:
  // The control may be null: the document is then edited on its own.
  explicit TRVEditRVData(TCustomRichText* richText = nullptr);
  ~TRVEditRVData() override;

  TRVEditHost Host;
  bool ReadOnly = false;
  bool Modified = false;
  // Text converted to another style loses its tag (a link, say); the
  // control's rvoClearTagOnStyleApp option asks the same.
  bool ClearTagOnStyleApp = false;
  // Whether converting text clears its tag here (this flag or the editor's option).
  bool ClearTagOnStyleChange() const { return clearTagOnStyleChange(); }
  int BeepCount = 0;  // refused edits so far

  int FallbackTextStyleNo = 0;
  TRVTag CurTag;
  int CaretHeight = 0;
  std::vector<TRVCharPos> CharacterPositions;
  int CurTextStyleNo = 0;
  int CurParaStyleNo = 0;
  std::unique_ptr<TRVUndoList> UndoList;
  std::unique_ptr<TRVUndoList> RedoList;
  quint8 UndoDest = 0;
  int CaretDrawItemNo = -1;
  int CaretOffs = -1;
  // Caret rectangle in document pixels after the last placement.
  int CaretX = 0, CaretY = 0;
  // While above 0 the caret moves without scrolling the view: the caret
  // parked after a table while one of its cells is edited is not shown.
  int KeepViewDepth = 0;

  // ---- life cycle ------------------------------------------------------------
  void Clear() override;
  // Lays the whole document out. With keepCaret the caret stays on its
  // character; otherwise it goes to the document start and the selection goes.
  void FormatEx(bool keepCaret);
  void EnsureNotEmpty();

  // ---- current styles ---------------------------------------------------------
  void SetCurTextStyleNo(int styleNo);
  void SetCurParaStyleNo(int paraNo);
  int GetActualCurTextStyleNo() const;

  // ---- undo recording ---------------------------------------------------------
  TRVUndoList* GetActiveUndoList();
  bool BeginUndoGroup(quint8 kind);
  bool BeginRedoGroup(quint8 kind, const QString& title);
  void SetUndoGroupMode(bool groupMode);
  void ChangeEx(bool clearRedo);
  void Change() { ChangeEx(true); }
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();

  // ---- positions and the caret --------------------------------------------------
  int GetDrawItemStartOffset(int drawItemNo) const;
  int GetDrawItemEndOffset(int drawItemNo) const;
  void DrawItemToItem(int drawItemNo, int drawOffs, int& itemNo, int& itemOffs) const;
  void ItemToDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawOffs) const;
  int GetCaretItemNo();
  int GetCaretItemOffs();
  void BuildCaretLine(int wantedOffs);
  void SkipMarkerAtCaret(bool forward, int& offs);
  // Raises "Invalid caret position..." (after resetting the caret) for a
  // caret index outside the caret line.
  void ChangeCaret(bool scrollToCaret, bool keepCurrentStyles);
  // Caret to an item position (off a list marker), current styles kept or taken.
  void SetCaretAtItem(int itemNo, int itemOffs, bool keepCurrentStyles = false);
  // After a layout pass that did not place the caret: the caret stays at
  // its item and offset and is placed on their new line, without scrolling.
  void PlaceCaretAgain();
  bool IsCaretAtLineStart() const { return CaretOffs == 0; }
  bool IsCaretAtLineEnd() const { return CaretOffs == int(CharacterPositions.size()) - 1; }
  bool IsCaretAtParaStart();
  bool IsCaretAtParaEnd();
  // False for the document of an editor inside another document (a cell editor).
  virtual bool IsMainData() const { return true; }
  bool MoveCaretLeft(bool selecting, bool byWord);
  bool MoveCaretRight(bool selecting, bool byWord);
  bool MoveCaretUp(bool selecting);
  bool MoveCaretDown(bool selecting);
  bool MoveCaretHome(bool toDocStart);
  bool MoveCaretEnd(bool toDocEnd);
  bool MoveCaretPageUp(int visibleHeight, int vOffset);
  bool MoveCaretPageDown(int visibleHeight, int vOffset);
  void StartKeyboardSelection();
  void ExtendKeyboardSelection();
  // Paragraph selection mode: the caret to the start of the previous
  // paragraph (or of the first), to the end of the next (or of the last).
  void MoveCaretToPrevParaStart();
  void MoveCaretToNextParaEnd();

  // ---- selection ----------------------------------------------------------------
  // The viewer's selection (draw positions, the end moving) is the only one:
  // mouse and keyboard work on the same. These answer in item positions.
  using TCustomRVFormattedData::Deselect;
  using TCustomRVFormattedData::SelectionExists;
  bool SelectionExists() const;
  void GetSelectionBounds(int& startNo, int& startOffs, int& endNo, int& endOffs,
                          bool normalize) const;
  void SetSelectionBounds(int startNo, int startOffs, int endNo, int endOffs);
  void Deselect();
  void SelectAll();
  void GetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                    bool normalize) const override;
  // A selection made with the mouse (or by the viewer) puts the caret at its end.
  void SelectionChanged(bool scrollToCaret) override;

  // ---- recording primitives --------------------------------------------------------
  void UndoableInsertItem(int itemNo, const QByteArray& text, TCustomRVItemInfo* item,
                          bool fromUndo);
  void UndoableInsertItems(int itemNo, std::vector<std::pair<QByteArray, TCustomRVItemInfo*>>& items,
                           bool fromUndo);
  TRVUndoInsertItemsInfo* RecordInsertedItems(int itemNo, int count);
  void FinishInsertedItems(int itemNo, int count, TRVUndoInsertItemsInfo* record);
  void UndoableDeleteItem(int itemNo);
  void UndoableDeleteItems(int firstItemNo, int lastItemNo);
  void UndoableMergeItems(int itemNo);
  // Puts another item object (with its text) in place of the one at itemNo,
  // which goes into the record; a conversion records the picture <-> hot
  // picture kind of record. The checkpoint stays with the position.
  void UndoableReplaceItem(int itemNo, TCustomRVItemInfo* newItem, const QByteArray& text, bool conversion);
  void UndoableInsertSubstring(int itemNo, int offset, const QByteArray& text);
  void UndoableDeleteSubstring(int itemNo, int offset, int count);
  void UndoableChangeText(int itemNo, const QByteArray& text);
  void UndoableSetStyleNo(int itemNo, int styleNo);
  void UndoableSetAssociatedTextStyle(int itemNo, int styleNo);
  bool SetParaRangeUnrecorded(int firstItemNo, int lastItemNo, int paraNo);
  void UndoableSetParaRange(int firstItemNo, int lastItemNo, int paraNo);
  void UndoableSetParaList(int firstItemNo, const std::vector<qint32>& values);
  void UndoableSetContinuesPara(int itemNo, bool value, int paraNo);
  void UndoableSetLineBreak(int itemNo, bool value);
  void UndoableSetPageBreak(int itemNo, bool value);
  void UndoableSetTag(int itemNo, const TRVTag& tag);
  void UndoableSetExtraIntProperty(int itemNo, int prop, qint32 value);
  // Sets a named integer property of the item (or of the part of it that
  // the given record names) and records its old value in that record; null
  // when nothing changed or nothing records.
  TRVUndoModifyItemIntProperty* UndoableSetItemIntProperty(
      int itemNo, const QByteArray& name, qint32 value, bool changesSize, bool changesWidth,
      std::unique_ptr<TRVUndoModifyItemIntProperty> record = nullptr);
  // The same for several properties at once, set from the last to the first;
  // one record holds the values that changed.
  TRVUndoModifyItemIntProperties* UndoableSetItemIntProperties(
      int itemNo, const std::vector<std::pair<QByteArray, qint32>>& values, bool changesSize,
      bool changesWidth, std::unique_ptr<TRVUndoModifyItemIntProperties> record = nullptr);
  void AddModifyTerminator(int itemNo, bool isOpening);
  void UndoableAddCheckpoint(int itemNo, TRVCPInfo* cp);
  void UndoableDeleteCheckpoint(int itemNo);
  void UndoableMoveCheckpoint(int fromItemNo, int toItemNo);
  void AddReformatRange(int firstItemNo, int lastItemNo, bool formatRoot);
  // List numbers from itemNo on may change: on record, and the next layout
  // after an edit measures the list markers from there again.
  void AddNumberingRefresh(int itemNo);
  int LastItemOfPara(int itemNo) const;
  bool HasPersistentCheckpoint(int itemNo) const;
  // Any item of the item's paragraph.
  bool ParaHasPersistentCheckpoint(int itemNo) const;
  // Before an item goes: its persistent checkpoint moves to the next item of
  // its paragraph (unless backwardOnly) or else to the previous one; false
  // when neither can take it. True at once without one.
  bool RescuePersistentCheckpoint(int itemNo, bool backwardOnly);
  // Draw items of the paragraphs around an item range (for re-laying out
  // after a change), and the re-layout itself; -1 means the whole document.
  std::pair<int, int> ParaDrawRangeOf(int firstItemNo, int lastItemNo) const;
  void ReformatDrawRange(std::pair<int, int> range, int itemsDelta);
  // Undo of typing changes the text directly (telling the item-action event).
  void TypingRemoveChar(int itemNo, int offset, QByteArray& removed);
  void TypingInsertChars(int itemNo, int offset, const QByteArray& text);

  // ---- insertion ---------------------------------------------------------------------
  bool InsertItem(TCustomRVItemInfo* item, QByteArray text, bool useCurTag);
  bool InsertTextAtCaretW(const QString& text, bool useCurTag);
  bool InsertTextAtCaret(const QByteArray& text8, bool useCurTag);
  // With replaceSelection the selection goes only once the document has
  // been read: one that does not read leaves it.
  bool InsertRVFAtCaret(const QByteArray& rvf, bool replaceSelection = false);

  // ---- typing, deletion, Enter ----------------------------------------------------------
  // Makes the typing style one that holds Text: unchanged when its code page
  // holds every character, else the style sheet's Unicode style (a Unicode
  // copy of the typing style when the sheet has no usable one).
  void SwitchToUnicodeStyleFor(const QString& text);
  // A Unicode style like StyleNo: StyleNo itself when it is Unicode, else an
  // equal style of the sheet that is, else a new one appended. -1 without a sheet.
  int UnicodeTwinOf(int styleNo);
  // A character typed with the keyboard (UTF-16; 8-bit typing styles get
  // it in their code page, or give way to the Unicode style when it has no
  // place for it).
  void KeyTyped(const QString& ch);
  void InsertTyped(const QByteArray& text);
  bool CanDeleteSelection();
  bool DeleteSelection();
  void HandleBackspaceKey(bool byWord);
  void HandleDeleteKey(bool byWord);
  bool HandleEnterKey(bool lineBreak);

  // ---- styles and lists ------------------------------------------------------------------
  void ApplyParaStyleEx(int paraNoOrUserData, bool convert);
  void ApplyStyleConversion(int userData);
  void ApplyListStyleEx(int listNo, int level, int startFrom, bool useStartFrom, int mode);

  // Deleting unused styles keeps the typing styles, and renumbers them after.
  void MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                       TRVIntegerList& usedList) const override;

  // Refused edit: counted, the host told.
  void Beep() override;
  bool IsParaReadOnly(int itemNo) const;
  bool ParaHasOption(int paraNo, int option) const;
  bool TextStyleHas(int styleNo, int protection) const;
  bool IsItemProtected(int itemNo, int protection) const;
  bool IsStyleUnicode(int styleNo) const;

  // ---- resizing pictures with the mouse (RVERVDataResize.cpp) ----------------------------
  // The handles of the single selected resizable picture; null when none.
  std::unique_ptr<TRVItemResizer> Resizer;
  // The control's option that turns resizing off.
  bool NoImageResize = false;
  // Rebuilds the resizer from the selection (after layouts, selection
  // changes and edits).
  void UpdateResizer();
  // Rebuilds it when its draw item is gone; else follows the draw item.
  void CheckResizer();
  // The item the selection covers whole, or -1.
  int GetSingleSelectedItem() const;
  // That item's first draw item when the user may resize it, or -1.
  int GetResizableSelDrawItem() const;
  // Escape during a drag: true when a drag was cancelled.
  bool CancelResizeDrag();
  // A new size from the rubber rectangle (empty border included), as one
  // undoable step; nothing happens when the size stays the same.
  void ApplyResize(int itemNo, int width, int height);
  // The in-place modification bracket: the item's width before a change of
  // its size, and the layout after it.
  void BeginItemModify(int itemNo, int& width);
  void EndItemModify(int itemNo, int oldWidth);
  void ReformatItem(bool fullReformat, bool forceFormat, int itemNo, bool scrollToCaret);
  // Embedded controls: a new size for the control of a control item
  // (ERichTextError for another item), recorded for undo or not, and the
  // layout after it. ResizingControl is the control while its size is set.
  void ResizeControl(int itemNo, int width, int height, bool reformat);
  void UndoableResizeControl(int itemNo, int width, int height, bool reformat);
  void ReformatAfterControlResize(int itemNo, int oldMinWidth);
  QWidget* ResizingControl = nullptr;
  // A click (down and up on one picture, no selection) selects the picture.
  void SelectClickedItem(int x, int y);
  void MouseMove(int shift, int x, int y) override;
  void MouseDown(TRVMouseButton button, int shift, int x, int y) override;
  void MouseUp(TRVMouseButton button, int shift, int x, int y) override;
  void PostPaintTo(QPainter& painter, int hOffs, int vOffs) override;

 protected:
  void AfterFormat(bool full) override;
  void AfterDeleteStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                         const TRVIntegerList& listMap) override;

 private:
  bool enterKey(bool lineBreak);
  struct DrawRange {
    int first = -1, last = -1;
  };
  DrawRange paraDrawRange(int firstItemNo, int lastItemNo) const;
  DrawRange drawRangeOfParas(int firstItemNo, int lastItemNo) const;
  void letGoOf(TCustomRVItemInfo* item);
  // Takes items first..last out of the document: with recorded they are
  // told they move to the undo list and come back last item first (for the
  // caller's record), else they are destroyed.
  std::vector<std::pair<QByteArray, TCustomRVItemInfo*>> takeItemsOut(int firstItemNo, int lastItemNo, bool recorded);
  void reformatAfterEdit(DrawRange range, int itemsDelta);
  bool fullFormatNeeded(int firstDrawItemNo, int lastDrawItemNo) const;
  bool beforeChange();
  void undoOrRedo(bool redo);
  // Ctrl+Left (-1) and Ctrl+Right (1) inside a text item: the caret to the
  // start of the word before or after it; false when the item has no such place.
  bool caretToWordStart(int step);
  void addCaretStops(int drawItemNo, int lineFirst, int wantedOffs);
  // Shift and a caret key in paragraph selection mode over several paragraphs.
  bool selectingParagraphs(bool selecting) const;
  bool drawItemStartsPara(int drawItemNo) const;
  void addBiDiCaretStops(const TRVDrawer& dr, int d, int lineFirst, int wantedOffs, const QString& piece);
  int findDrawItemAtPos(int x, int y, int& drawOffs) const;
  // Up or Down onto an object that takes the caret at x (a table): into it.
  bool enterFromAboveOrBelow(int drawItemNo, int x, int from);
  int caretStopX() const;
  void updateTypingStyleFromItem(int itemNo);
  void caretToDrawItem(int drawItemNo, int drawOffs);
  // The caret at a draw item's offset, stepped off a list marker, and its
  // line built; not shown yet.
  void caretLineAt(int drawItemNo, int drawOffs);
  bool caretItemForDeletion(int& itemNo, int& offs);
  void mergeWithItemBefore(int& first, int& last, int& delta, int& caretOffs);
  // The selection's ends (the caret's place at both when there is none) and the first and
  // last items of the paragraphs they touch; true when there is a selection.
  bool selectedParagraphs(int& s, int& so, int& e, int& eo, int& first, int& last);
  // The caret at a draw item's offset as it stands (a marker too).
  void placeCaret(int drawItemNo, int drawOffs);
  // Up or Down: the caret to the line starting at lineFirst, as near x as it goes; true when it cannot.
  bool caretToLineAt(int x, int lineFirst, bool selecting, int enterFrom);
  void extendSelectionTo();
  // Insertion helpers.
  bool insertItemAtCaret(TCustomRVItemInfo*& item, QByteArray& text, bool useCurTag, int& itemNo,
                         int& itemsAdded);
  bool insertMarkerAtCaret(TCustomRVItemInfo*& item, QByteArray& text, int paraToApply, int& itemNo,
                           int& itemsAdded);
  TCustomRVItemInfo* createTextItem(int paraNo, int styleNo, bool continues, bool lineBreak);
  TCustomRVItemInfo* createTailItem(int sourceItemNo);
  bool duplicateListMarker(int itemNo, int insertAt, bool recorded);
  // A new marker like the one of itemNo's paragraph (not inserted); null without one.
  TRVMarkerItemInfo* listMarkerCopy(int itemNo);
  bool insertTextPieces(const QString& text, bool useCurTag);
  QByteArray toStyleEncoding(const QString& s, int styleNo) const;
  void typeAsNewItem(const QByteArray& text);
  // Deletion helpers.
  void deleteBackInPara(int itemNo, int drawOffs, bool byWord, bool fromDelete);
  void joinWithPrevPara(int itemNo);
  void joinWithNextPara(int itemNo);
  void placeCaretAfterDeletion(int itemNo, int offs, bool applyParaStyle);
  // Tells the item-action event of a changed item text.
  void textModified(int itemNo);
  void movePersistentCheckpointOfFirstPara(int F, int FO, int L, int LO);
  // Styles.
  // Where the undo list stands, to tell afterwards whether a command
  // recorded anything: one that changed nothing keeps the redo list.
  struct RecordMark {
    const TRVUndoInfos* group = nullptr;
    int records = -1;  // -1: nothing is being recorded, so any command counts as a change
  };
  RecordMark recordMark() const;
  bool recordedSince(const RecordMark& mark) const;
  bool clearTagOnStyleChange() const;
  bool selectedObjects(int& first, int& last) const;
  TCustomRVItemInfo* partiallySelectedItem() const;
  void convertWholeItem(int itemNo, int userData);
  void convertItemToStyle(int itemNo, int newStyle);
  QByteArray convertTextEncoding(const QByteArray& text, int oldStyle, int newStyle, int paraNo) const;
  void refreshListNumbering(int startItemNo, const std::vector<int>& lists);
  std::vector<int> numberedListsIn(int firstItemNo, int lastItemNo) const;
  bool isMarker(int itemNo) const;

  // Stores a selection given in item positions (draw items must be current).
  void storeSelection(int startNo, int startOffs, int endNo, int endOffs);
  // The first item where a list marker came or went since the last layout.
  int markerTouched_ = -1;
  void touchMarker(int itemNo) {
    markerTouched_ = markerTouched_ < 0 ? itemNo : std::min(markerTouched_, itemNo);
  }
  void relayoutNumbering();
};

// The caret moves while this lives; the view stays where it is.
class TRVKeepView {
 public:
  explicit TRVKeepView(TRVEditRVData& data) : data_(data) { ++data_.KeepViewDepth; }
  ~TRVKeepView() { --data_.KeepViewDepth; }
  TRVKeepView(const TRVKeepView&) = delete;
  TRVKeepView& operator=(const TRVKeepView&) = delete;

 private:
  TRVEditRVData& data_;
};

}  // namespace tavolin
