#pragma once
// A rich-text document laid out for a width: its draw items (one per part
// of an item standing on one line), the formatting pass that makes them
// (line breaking, line finishing, alignment, justification, line spacing,
// tabs and list indents) and the painter that draws them through the
// engine's drawing layer.

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

#include "richtext/document/CRVData.h"
#include "richtext/layout/DLines.h"
#include "richtext/io/RVFuncs.h"
#include "platform/PlatformColors.h"

class QPainter;
class QRect;

namespace tavolin {

class TRVDrawer;
class TFontInfo;
class TParaInfo;
class TRVListLevel;
class TRVMarkerItemInfo;
class TCustomRVFormattedData;

// Cursor numbers of the platform's table (the engine's own are in RVStyle.h).
inline constexpr int crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crHSplit = -14, crVSplit = -15,
                     crHandPoint = -21;
inline constexpr int crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9;

// Mouse buttons and the shift state handed to the document's mouse handlers.
enum TRVMouseButton { mbLeft, mbRight, mbMiddle };
enum : int { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

// One hyperlink area: a draw item of a hyperlink, in document coordinates.
struct TRVJumpInfo {
  TCustomRVFormattedData* RVData = nullptr;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int id = -1;
  int DrawItemNo = -1;
  int Cursor = 0;
};

// State of a selection made with the mouse in word or paragraph mode.
class TRVSelectingInfo {
 public:
  int StartOffs = 0, EndOffs = 0;
  int StartWordStartOffs = -1, StartWordEndOffs = -1;
  int EndWordStartOffs = -1, EndWordEndOffs = -1;
  int StartNo = -1, EndNo = -1;
  // 0 in word, 1 outside the word, 2 free, 3 paragraph mode.
  int SWState = 0, EWState = 0;
  void InitE(int state);
  bool IsAboveSWord(int no, int offs) const;
  bool IsBelowSWord(int no, int offs) const;
  bool IsInSWord(int no, int offs) const;
  bool IsEWord(int no, int wordStart, int wordEnd) const;
};

// Where a drag would drop: the bar painted over the document while
// something is dragged over an editor.
class TRVDragDropCaretInfo {
 public:
  int X = 0, Y = 0, Height = 0;
  int ItemNo = -1, ItemOffs = 0;
  TCustomRVFormattedData* RVData = nullptr;
  int RefCount = 0;
};

class TCustomRVFormattedData : public TCustomRVData {
 public:
  TCustomRVFormattedData();
  ~TCustomRVFormattedData() override;
  TCustomRVFormattedData* AsFormatted() override { return this; }

  TRVDrawLines DrawItems;
  // Laid-out sizes: width of the text area without margins, height with them.
  int DocumentWidth = -1;
  int DocumentHeight = 0;
  int TextWidth = -1;
  int LastFormattedItemNo = -1;
  int NextJumpID = 0;

  // Layout settings of the owner (96 dpi pixels, as every style value).
  int LeftMargin = 5, RightMargin = 5, TopMargin = 5, BottomMargin = 5;
  int MinTextWidth = 0, MaxTextWidth = 0;
  int AreaWidth = 0, AreaHeight = 0;
  // The colour behind the text (clNone: nothing is filled) and the
  // background picture (not owned; none when null).
  TColor Color = clNone;
  const TRVBackground* Background = nullptr;
  // The document's last line is justified like any other (continued parts).
  bool JustifyLastLine = false;
  // A line's ascent includes the font's external leading.
  bool UseExternalLeading = false;
  // The document is laid out at other widths often (a table's cells, a
  // resized window): its passes also measure how much wider each wrapped
  // line may grow and keep its breaks, so that FormatNewWidth keeps more.
  bool WidthChangesExpected = false;

  // The list and level the document's first paragraph continues (printed
  // parts of a list); false with -1, -1 when it continues none.
  virtual bool GetFirstItemMarker(int& listNo, int& level) const {
    listNo = level = -1;
    return false;
  }
  // The resolutions the document is laid out for: style values, margins
  // and object sizes are screen pixels, draw items and the area width are
  // device pixels. On screen both are the engine's 96 dpi; a document
  // printed or drawn off screen through the report component is laid out
  // at the device's resolution, with fonts measured for it.
  virtual const TRVDeviceResolutions& GetScreenAndDevice() const;
  // The resolution text fonts are made for.
  virtual int GetFontPpi() const { return GetScreenAndDevice().ppiyDevice; }
  // A screen length as device pixels (unchanged on screen).
  int DevX(int v) const {
    const TRVDeviceResolutions& s = GetScreenAndDevice();
    return s.ppixDevice == s.ppixScreen ? v : ScreenToDeviceX(v, s);
  }
  int DevY(int v) const {
    const TRVDeviceResolutions& s = GetScreenAndDevice();
    return s.ppiyDevice == s.ppiyScreen ? v : ScreenToDeviceY(v, s);
  }
  // Colours are drawn as they are on screen; printing documents map them.
  virtual TRVColorMode GetColorMode() const { return rvcmColor; }
  // A page of a printing document: no marks, no focus, whole backgrounds.
  virtual bool Printing() const { return false; }
  // The text a list marker shows in this document.
  virtual QString MarkerDisplayText(const TRVListLevel& level, const TRVMarkerItemInfo& marker) const;
  // The marker that holds a shown marker's measured size in this document's
  // layout (a document showing another's items sizes its own copies).
  virtual TRVMarkerItemInfo* MarkerForLayout(TRVMarkerItemInfo* shown) { return shown; }
  // Prints draw item DrawItemNo (an object at (x, y)) flattened onto what
  // lies behind it; false when the item is drawn the usual way.
  virtual bool PrintThroughBitmap(QPainter& /*painter*/, int /*drawItemNo*/, int /*x*/, int /*y*/) { return false; }
  // The item at the editor's caret, drawn in its current state (framed in
  // the style sheet's CurrentItemColor).
  TCustomRVItemInfo* CurrentItem = nullptr;
  virtual int GetAreaWidth() const { return AreaWidth; }
  virtual int GetAreaHeight() const { return AreaHeight; }
  // Width of the whole laid-out document, margins included.
  int GetDocumentWidth() const { return DevX(LeftMargin) + std::max(DocumentWidth, 0) + DevX(RightMargin); }

  // The full pass.
  void Format();
  // The full pass, or less: OnlyResized skips the work when the widths the
  // lines are broken at did not change (ForceFormat works anyway);
  // TailOnly lays out only the items added after the last pass, below the
  // document (they start paragraphs of their own). A resized document
  // scrolls so that the item at the top of the visible area stays there.
  // Ignored while a pass runs.
  void FormatEx(bool onlyResized, bool forceFormat, bool tailOnly);
  // Where the last resized pass scrolled the view to keep its top line
  // (-1: it did not): the control scrolls there again once its range is set.
  int ResizedViewTop = -1;
  // The lines kept from the widths before the last width change: a document
  // that leaves its place (a cell parked in an undo record) comes back at
  // the widths it has now, so they are only held memory.
  bool HasOtherWidthLayout() const { return otherWidth_ != nullptr; }
  void DropOtherWidthLayout();
  // The pass after only the width changed (the items, styles and margins
  // are those of the last pass): the lines of a paragraph whose breaks
  // cannot move at the new width stay and have only their alignment redone,
  // the other paragraphs are laid out again. The result is the full pass's;
  // without what the last pass learnt of its breaks it is the full pass.
  void FormatNewWidth();
  // What documents of one kind under one parent (a table's cells) share for
  // a width-only pass: asked once for them all, since each document asks
  // its way up to the parent for it.
  struct WidthPassContext {
    const TRVStyle* style = nullptr;
    const TRVDeviceResolutions* resolutions = nullptr;
    int fontPpi = 0;
    quint32 options = 0;
  };
  WidthPassContext GetWidthPassContext() const;
  // FormatNewWidth with the context of a sibling document and the area
  // width this one has now (what GetAreaWidth answers).
  void FormatNewWidth(const WidthPassContext& context, int areaWidth);
  // The area widths [lo, hi] at which that pass would keep every line where
  // it is, only the document's widths changing; false when the lines may
  // move or break anew at any other width than the present one.
  bool AreaWidthsKeepingLines(const WidthPassContext& context, int& lo, int& hi);
  // The partial pass after an edit: the draw items first..last cover whole
  // paragraphs as they were laid out; itemsInserted items were inserted
  // (negative: deleted) among their items since. Lays those paragraphs out
  // again and moves the draw items after them.
  void ReformatParas(int firstDrawItemNo, int lastDrawItemNo, int itemsInserted);
  // The same for several paragraphs apart (draw item ranges, nothing
  // inserted): the lines between them only move.
  void ReformatParaRanges(const std::vector<std::pair<int, int>>& drawRanges);
  // A list marker whose number changed is measured again: true when its
  // size changed, so that its paragraph needs laying out again.
  bool MarkerSizeChanged(int itemNo, TRVDrawer& dr);
  // The same after widening the range to the lines the change can touch:
  // back to the first draw item of an item that starts a line, forward over
  // the rest of the last item and the items that continue its paragraph
  // (item numbers after the range counted with itemsInserted).
  void ReformatParaRange(int firstDrawItemNo, int lastDrawItemNo, int itemsInserted);
  // A range of draw items widened to whole paragraphs (one draw item back
  // first: a change at a paragraph's start can reach the one before).
  void GetParaDrawItemRange(int firstDrawItemNo, int lastDrawItemNo, int& paraFirst, int& paraLast) const;
  // Page breaks found by pagination, shown with rvoShowPageBreaks: a line
  // at the top of the line that begins a page (at Top + ExtraData inside an
  // item that breaks within itself, ExtraData >= 0). Null when none.
  struct TRVSoftPageBreakInfo {
    int ItemNo = 0;
    int Offs = 0;
    int ExtraData = -1;
  };
  std::unique_ptr<QList<TRVSoftPageBreakInfo>> SoftPageBreaks;
  // Drops the page breaks; whether there were any.
  bool ClearSoftPageBreaks();
  // Frees every draw item; the height becomes the two margins.
  void ClearFormatting();
  void Clear() override;
  // Whether the draw items still fit the items: a document showing
  // another's items is laid out again after every change of them.
  bool LayoutCurrent() const { return !ItemsSource() || layoutVersion_ == ItemsVersion(); }
  // Minimal width of the text area: the widest word, object or no-wrap line
  // with its indents.
  int GetDocumentMinWidth() const;
  // The least width the items' paragraphs from firstItemNo's on need (their
  // widest word or object, or a whole no-wrap line, with indents).
  int GetItemsMinWidth(int firstItemNo, int lastItemNo) const;

  // Paints the document with the point (hShift, vShift) of the document at
  // the painter's origin, only the lines that meet clip (painter coordinates).
  void PaintTo(QPainter& painter, int hShift, int vShift, const QRect& clip,
               bool drawBackground = true);
  // Draw items from..to (inclusive) only, shifted likewise (pages).
  void PaintDrawItems(QPainter& painter, int hShift, int vShift, int first, int last);

  // The items of the first and last lines in view (the first one a line
  // further up, as painting starts there); -1 without draw items.
  int GetFirstVisibleItem() const;
  int GetLastVisibleItem() const;
  // After every layout pass: the items laid out and whether only a range
  // of paragraphs was.
  virtual void Formatted(int /*firstItemNo*/, int /*lastItemNo*/, bool /*partial*/) {}

  // ---- the checkpoint-visible event -----------------------------------------
  // The checkpoint reported last (null: none, or withdrawn).
  const TRVCPInfo* LastNotifiedCheckpoint = nullptr;
  // 0 none, 1 the checkpoint of the section in view, 2 the first visible one.
  virtual int GetCheckpointEventKind() const { return 0; }
  virtual bool IsCheckpointEventAssigned() const { return false; }
  virtual void DoCheckpointVisible(const TRVCPInfo* /*checkpoint*/) {}
  // After scrolling and layout: reports the checkpoint the event kind
  // chooses when it differs from the last one reported.
  void DoCheckpointVisibleIfNeeded();

  // Queries on the laid-out document. Every search answers a draw item
  // inside the list (never before the first) or -1 when there is none.
  int FindDrawItemAtY(int y) const;      // first draw item of the line at y
  int GetLineStart(int drawItemNo) const;  // first draw item of its line
  int GetLineEnd(int drawItemNo) const;    // last draw item of its line
  int ItemToFirstDrawItem(int itemNo) const;
  // The characters of an item as laid out (text items).
  QString GetDisplayText(int itemNo) const;

  // ---- the surroundings (answered by the control's document) -------------
  virtual int GetHOffs() const { return 0; }
  virtual int GetVOffs() const { return 0; }
  virtual int GetVSmallStep() const { return 10; }
  virtual void ScrollTo(int /*y*/, bool /*redraw*/) {}
  virtual void HScrollTo(int /*x*/) {}
  virtual void Invalidate() {}
  virtual void InvalidateRect(int /*left*/, int /*top*/, int /*width*/, int /*height*/) {}
  virtual void Refresh() {}
  virtual void SetCursor(int /*cursor*/) {}
  virtual int GetNormalCursor() const { return 0; }
  virtual bool IsControlFocused() const { return false; }
  virtual void SetControlFocus() {}
  virtual int GetFirstJumpNo() const { return 0; }
  // Hyperlinks react to the mouse now (the viewer: always; an editor: with Ctrl).
  virtual bool JumpsActive() const { return GetFlags() & 1; }
  virtual bool IsDestroying() const { return false; }
  // Events of the control.
  virtual bool IsJumpEventAssigned() const { return false; }
  virtual bool IsRVDblClickAssigned() const { return false; }
  virtual bool IsRVRightClickAssigned() const { return false; }
  virtual void DoJump(int /*id*/) {}
  virtual void DoRVMouseMove(int /*id*/) {}
  virtual void DoRVMouseDown(TRVMouseButton, int /*shift*/, int /*itemNo*/, int /*x*/, int /*y*/) {}
  virtual void DoRVMouseUp(TRVMouseButton, int /*shift*/, int /*itemNo*/, int /*x*/, int /*y*/) {}
  virtual void DoRVRightClick(const QString& /*word*/, int /*styleNo*/, int /*x*/, int /*y*/) {}
  virtual void DoRVDblClick(const QString& /*word*/, int /*styleNo*/) {}
  virtual void DoSelect() {}
  virtual void DoItemHint(int /*itemNo*/) {}
  // A press inside the selection asks the control to start a drag later.
  virtual void PostStartDragging() {}
  virtual bool CanStartDragging() const { return false; }
  virtual bool IsDragging() const { return false; }
  virtual TRVDragDropCaretInfo* GetDragDropCaretInfo() const { return nullptr; }
  virtual void SelectionChanged(bool /*updateCaret*/) {}

  // ---- hit testing (document coordinates) ----------------------------------
  int FindDrawItemContaining(int x, int y) const;
  int FindLineStart(int y, int mode) const;
  // Not strict: the nearest position on the line at y.
  void FindDrawItemAtPos(int x, int y, bool strict, int& drawOffs, int& drawItemNo) const;
  void GetScreenLineBounds(int drawItemNo, int& first, int& last) const;
  int GetDrawItemStartOffset(int drawItemNo) const;
  int GetDrawItemEndOffset(int drawItemNo) const;
  void DrawItemToItem(int drawItemNo, int drawOffs, int& itemNo, int& itemOffs) const;
  void ItemToDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawOffs) const;
  bool GetItemCoords(int itemNo, int& left, int& top) const;
  // Where this document's (0, 0) lies in the control's document: 0, 0 for
  // a control's own; a cell adds its table's place and its own. GetOriginEx
  // does the same for hit tests (a cell editor's document answers its
  // cell's).
  virtual void GetOrigin(int& x, int& y) const { x = y = 0; }
  virtual void GetOriginEx(int& x, int& y) const { GetOrigin(x, y); }
  bool GetItemClientCoords(int itemNo, int& left, int& top) const;
  // Pixel x of a draw position inside its draw item (document coordinates).
  int GetDrawPosX(int drawItemNo, int drawOffs) const;
  bool IsDelimiterChar(QChar ch) const;
  bool IsInsideWord(int drawItemNo, int drawOffs) const;
  void GetWordBounds(int drawItemNo, int drawOffs, int& wordStart, int& wordEnd) const;

  // ---- selection -----------------------------------------------------------
  // Draw positions: the anchor and the moving end; SelStartNo -1: none.
  int SelStartNo = -1, SelStartOffs = 0, SelEndNo = -1, SelEndOffs = 0;
  bool MouseSelecting = false, LineSelecting = false, WordSelectedByDblClick = false;
  bool Deselecting = false, DragPending = false, ClickOnly = false, SourceMayDelete = false;
  std::unique_ptr<TRVSelectingInfo> SelectingInfo;
  TCustomRVItemInfo* PartiallySelectedItem = nullptr;
  int FocusedItemNo = -1;
  int LineAnchorNo = -1;  // the line a selection of whole lines started on

  void GetDrawSelBounds(int& startNo, int& endNo, int& startOffs, int& endOffs, bool normalize) const;
  void GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo, int& endItemOffs,
                          bool normalize) const;
  void GetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                    bool normalize) const override;
  const TCustomRVItemInfo* GetPartialSelection(int& itemNo) const override;
  void StoreSelBounds(int startItemNo, int endItemNo, int startItemOffs, int endItemOffs);
  bool SelectionExists(bool allowReset, bool usePartialSelected);
  bool SelectionExists() const;
  void GetSelStart(int& drawItemNo, int& drawOffs);
  // Answers false when the document has no items.
  bool SelectAll();
  void Deselect(TCustomRVItemInfo* newPartiallySelectedItem, bool redraw);
  void DeselectPartiallySelectedItem(TCustomRVItemInfo* newItem);
  void SetSelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs);
  void SelectInItem(int itemNo, int offset, int length, bool backward);
  void GetSearchStart(bool down, int& itemNo, int& offset) const;
  bool IsInsideSelection(int itemNo, int offset) const;
  bool IsDrawPosInsideSelection(int drawItemNo, int drawOffs) const;
  bool IsMultiParaSelection() const;
  // Client coordinates; the visible area without a selection.
  void GetSelectionRect(int& left, int& top, int& right, int& bottom) const;
  // Mouse selection.
  void StartMouseSelection(int x, int y, int shift);
  bool ExtendSelectionTo(int x, int y);
  bool ExtendSelectionToLinesAt(int x, int y);
  void ExtendSelectionToParagraphs(bool onlyMultiPara);
  void ExtendSelectionToLines(bool start);
  void FinishMouseSelection(int x, int y);

  // ---- selection content, copying and protection ---------------------------
  QByteArray GetSelTextRaw(bool unicode) const;
  QString GetSelText() const;
  // The picture item the selection covers exactly, or -1.
  int GetSelImageItemNo() const;
  bool IsParaReadOnly(int itemNo) const;
  bool ParaHasOption(int paraNo, int option) const;
  bool IsItemProtected(int itemNo, int option) const;
  bool IsSticking(int itemNo, bool silent) const;
  bool IsInsertionAllowed(int itemNo, int itemOffs) const;

  // ---- hyperlinks and the mouse (client coordinates) -----------------------
  std::vector<TRVJumpInfo> Jumps;
  TCustomRVFormattedData* HoverData = nullptr;
  int HoverJumpID = -1;
  int PressedJumpID = -1;
  bool HoverShown = false;
  // The hyperlink holding the caret in an editor: drawn as under the mouse.
  int CaretJumpID = -1;
  bool jumpHighlighted(int jumpIndex) const {
    return jumpIndex >= 0 && ((HoverShown && HoverJumpID == jumpIndex) || CaretJumpID == jumpIndex);
  }
  int MouseDrawItemNo = -1;
  int MouseDownDrawItemNo = -1;
  // Rebuilds the hyperlink areas from the draw items (after each layout):
  // this document's own and, at their places, those of the documents its
  // items hold (table cells, nested ones too).
  void BuildJumpsList();
  // The document whose list also holds this one's areas (a cell's: the
  // document holding its table); null for a document that owns its list.
  virtual TCustomRVFormattedData* JumpListParent() const { return nullptr; }
  // Appends this document's areas moved by (dx, dy), rebuilding them first
  // when a document inside changed since.
  void AppendJumpsTo(std::vector<TRVJumpInfo>& list, int dx, int dy);
  // The areas' documents changed their layout: the list is rebuilt before
  // it is next used.
  void JumpsOutdated();
  // Moves the embedded controls to their draw items in the view (after
  // layout and scrolling); controls of items without a draw item hide.
  void RepositionControls();
  // Whether an item holds a control or documents of its own (a table).
  bool HoldsWidgets() const;
  bool RepositionSuppressed = false;
  // Brings the offsets GetHOffs/GetVOffs up to date with the view before
  // they are turned into client coordinates (a cell asks its table); false
  // when the document has no place in the view now.
  virtual bool PrepareCoordinates() { return true; }
  void ClearJumps();
  void ClearHover();
  void InvalidateJump(int jumpId);
  // The area holding a client point, or null.
  const TRVJumpInfo* FindJumpAt(int x, int y, bool edgesInclusive) const;
  virtual void MouseMove(int shift, int x, int y);
  virtual void MouseDown(TRVMouseButton button, int shift, int x, int y);
  virtual void MouseUp(TRVMouseButton button, int shift, int x, int y);
  // Drawn over the painted document (client coordinates = document point
  // minus the offsets): the editor's resize handles.
  virtual void PostPaintTo(QPainter& /*painter*/, int /*hOffs*/, int /*vOffs*/) {}
  void HandleDblClick(int x, int y);
  // The word under a client point; false when no draw item holds it.
  bool GetWordAt(int x, int y, QString& word, int& itemNo, int& itemOffs, int& styleNo) const;
  void GetItemAt(int x, int y, bool strict, int& itemNo, int& itemOffs) const;
  // The same through the documents of the items under the point (a table's
  // cells, or the editor open on one), as deep as they go: data is the
  // document holding the position (null, and itemNo -1, when none does).
  void GetItemAt(int x, int y, bool strict, TCustomRVFormattedData*& data, int& itemNo, int& itemOffs) const;
  // Scrolls so that a rectangle of the document is in view; a
  // sub-document has the view holding it scrolled. A rectangle reaching
  // from above the view to below it moves nothing; lineAbove and lineBelow
  // extend it to the line it stands in, which counts the same way.
  virtual void ShowRectangle(int left, int top, int width, int height, int lineAbove = 0, int lineBelow = 0);
  // The document that holds this one's items now: a cell open in an
  // editor answers the editor's document.
  virtual TCustomRVFormattedData* GetActiveData() { return this; }
  // The document to edit this one's items in: a cell of an editor opens
  // for editing and answers its editor's document.
  virtual TCustomRVFormattedData* Edit() { return this; }
  int FindNextFocusableItem(int startItemNo, bool forward) const;
  // Keyboard focus to the next (previous) focusable item, into the
  // documents of items that hold some (hyperlinks in table cells); false,
  // and nothing focused, past the last.
  bool MoveFocusedItem(bool forward);
  // The deepest document holding the focus and its focused item; null when none.
  TCustomRVFormattedData* FocusedData(int& itemNo);
  bool IsItemFocusable(int itemNo) const;
  void SetFocusedItem(int itemNo);

  // ---- items that take the mouse, and sub-documents holding the caret -------
  // The item that holds the mouse (a table selecting cells or dragging a
  // border): moves and releases go to it wherever the mouse is.
  TCustomRVItemInfo* CaptureMouseItem = nullptr;
  // Sets the capture and answers the item's top left in the document
  // (false when the item is not laid out here).
  virtual bool SetMouseCapture(TCustomRVItemInfo* item, int& left, int& top);
  virtual void ReleaseMouseCapture(TCustomRVItemInfo* item);
  // The item whose overlay is painted over the document (a dragged border).
  TCustomRVItemInfo* OverlayItem = nullptr;
  // The sub-document that holds the caret or the selection (a table cell)
  // and the item that owns it.
  TCustomRVFormattedData* ChosenRVData = nullptr;
  TCustomRVItemInfo* ChosenItem = nullptr;
  virtual void AssignChosenRVData(TCustomRVFormattedData* data, TCustomRVItemInfo* item);
  virtual void UnassignChosenRVData(TCustomRVFormattedData* data);
  // The item keeps a selection of its own; the document's own goes.
  void SetPartiallySelectedItem(TCustomRVItemInfo* item);
  // A point of a mouse selection kept inside the visible area (client
  // coordinates).
  virtual void ClampToVisibleArea(int& x, int& y) const;
  // The top left of a laid-out item in document coordinates.
  bool GetItemPlace(const TCustomRVItemInfo* item, int& itemNo, int& left, int& top) const;

  // ---- drawing that follows the mouse (a table's sizing line) ----------------
  // One drawing at a time is shown over the document at the mouse: assigning
  // another takes its place (the shown one goes), mouse moves show it where
  // the mouse is, and unassigning removes it. Client coordinates.
  using TRVXorDrawing = std::function<void(QPainter& painter, int x, int y)>;
  void AssignXorDrawing(const void* owner, TRVXorDrawing draw);
  void UnassignXorDrawing(const void* owner);
  bool UsesXorDrawing(const void* owner) const { return xorOwner_ && xorOwner_ == owner; }

  // ---- dragging -------------------------------------------------------------
  // A press on the selection that dragged nothing: the caret goes to the
  // client point, in the (nested) cell there too, which opens for editing.
  void ClickLandsAt(int x, int y);
  void SetDragDropCaretFromPoint(int x, int y);
  void SetDragDropCaret(int itemNo, int itemOffs);
  void RemoveDragDropCaret();

 protected:
  // Around every layout pass: a full pass keeps the selection in item
  // positions; every pass rebuilds the hyperlink areas.
  virtual void BeforeFormat();
  virtual void AfterFormat(bool full);
  void forgetDrawItemRefs();
  void ItemsDetached() override;
  // Text is drawn fitted to its pieces (a corrected preview of a page).
  bool FitTextToPieces = false;
  void notifyCheckpoint(const TRVCPInfo* cp);
  // With the line selection style: the vertical band of a draw item's line
  // in document coordinates (false for items with a direction of their own).
  bool selectionLineBand(int drawItemNo, int& top, int& bottom) const;
  // The piece an object is laid out in (printing documents ask the item).
  virtual TRVDrawLineInfo* NewDrawItem(int itemNo);

  // A piece's text as it is measured (soft hyphens as zero-width spaces).
  QString pieceMeasureText(const TRVDrawLineInfo& di) const;
 private:
  struct LineFormatState;
  // The widths lines are broken at (measuring with dr when given).
  void computeWidths(int& documentWidth, int& textWidth, TRVDrawer* dr = nullptr) const;
  void widthsFor(int minWidth, int& documentWidth, int& textWidth) const;
  void widthsFor(int minWidth, int areaWidth, const WidthPassContext& context, int& documentWidth,
                 int& textWidth) const;
  void formatFrom(int firstItem, int y, TRVDrawer& dr);
  int itemsMinWidth(int firstItemNo, int lastItemNo, TRVDrawer& dr) const;
  void reformatRanges(std::vector<std::pair<int, int>> ranges, int itemsInserted);
  // The work of reformatRanges without the notifications; the first and
  // last items of each range laid out.
  std::vector<std::pair<int, int>> relayRanges(std::vector<std::pair<int, int>> ranges, int itemsInserted);
  // What the pass learns of the widths at which a paragraph's breaks stay:
  // the line's available width may lie in [lo, hi]; fixWidth: only the width
  // it has now.
  void keepAvail(LineFormatState& s, long long lo, long long hi) const;
  void fixWidth(LineFormatState& s) const;
  bool wrapUsable() const;
  bool wrapUsable(const WidthPassContext& context) const;
  // FormatNewWidth with usable records: false when neither width changed.
  bool formatNewWidth();
  bool formatNewWidth(const WidthPassContext& context, int areaWidth);
  void summarizeWrap();
  // The lines laid out at the widths before the last width change that
  // broke lines again, kept while nothing but the width changes: a table
  // whose columns go back (an undone column change) takes them back instead
  // of laying every cell out again. Kept only when every piece is a plain
  // one and no paragraph follows the width itself (nested tables, percent
  // sizes), and dropped by every other pass.
  struct OtherWidthLayout;
  std::unique_ptr<OtherWidthLayout> otherWidth_;
  void keepOtherWidthLayout();
  bool takeOtherWidthLayout(int documentWidth, int textWidth);
  void formatItem(int itemNo, LineFormatState& s, TRVDrawer& dr);
  void formatText(int itemNo, LineFormatState& s, TRVDrawer& dr);
  // Lays out count characters of an item from start; shown is the item's
  // text as measured.
  void formatRun(int itemNo, int start, int count, const QString& shown, LineFormatState& s, TRVDrawer& dr);
  void formatFullLine(int itemNo, LineFormatState& s, TRVDrawer& dr);
  void formatInline(int itemNo, LineFormatState& s, TRVDrawer& dr);
  void applyTextStyle(int styleNo, int itemNo, LineFormatState& s, TRVDrawer& dr);
  void startLine(TRVDrawLineInfo* di, int ascent, int descent, LineFormatState& s);
  void raiseAscent(int value, LineFormatState& s);
  void finishLine(int itemNo, bool isWrap, LineFormatState& s);
  int alignLine(int rightLimit, bool lastOfPara, LineFormatState& s);
  void reorderBiDiLine(int first, int count, const TParaInfo& para);
  void justifyLine(int first, int count, int f);
  void unjustifyLine(int first, int count);
  void setupIndents(int itemNo, bool firstLine, LineFormatState& s);
  void resolvePendingTab(LineFormatState& s);
  void insertDrawItem(TRVDrawLineInfo* di, LineFormatState& s);
  int findBreak(int itemNo, int pos, int count, int fit) const;
  int measureText(int itemNo, int from, int count, TRVDrawer& dr) const;
  const TRVListLevel* markerLevel(int itemNo) const;
  void measureMarker(int itemNo, TRVDrawer& dr);
  int spaceAfter(int itemNo) const;
  int spaceBefore(int itemNo) const;
  int lineStartIndex() const;
  void buildDisplayTexts();
  QString displayTextOf(int itemNo) const;
  QString pieceDrawText(const TRVDrawLineInfo& di) const;
  // Painting.
  struct PaintState;
  void paintDrawItem(TRVDrawer& dr, int drawItemNo, int hShift, int vShift, int& curStyle, const PaintState& ps);
  void paintTextPiece(TRVDrawer& dr, int drawItemNo, int x, int y, int& curStyle, const PaintState& ps);
  void paintTextPart(TRVDrawer& dr, int drawItemNo, int a, int b, bool selected, bool hover, int x, int y,
                     const PaintState& ps);
  unsigned objectDrawState(int drawItemNo, const PaintState& ps) const;
  void paintObjectFrames(TRVDrawer& dr, int drawItemNo, int x, int y, unsigned state, const PaintState& ps);
  void paintBreak(TRVDrawer& dr, int drawItemNo, int x, int y, int hShift, unsigned state, const PaintState& ps);
  void paintTab(TRVDrawer& dr, int drawItemNo, int x, int y, unsigned state, const PaintState& ps);
  void paintImageListItem(TRVDrawer& dr, int drawItemNo, int x, int y, unsigned state, const PaintState& ps);
  void paintControlPlaceholder(TRVDrawer& dr, int drawItemNo, int x, int y, const PaintState& ps);
  void paintSpecialMark(TRVDrawer& dr, int drawItemNo, int hShift, int vShift, int curStyle);
  void paintParaBackgrounds(TRVDrawer& dr, int hShift, int vShift, int first, int last, const PaintState& ps);
  void paintTextBacks(TRVDrawer& dr, int hShift, int vShift, int first, int last, const PaintState& ps);
  void paintSoftPageBreaks(TRVDrawer& dr, int hShift, int vShift, int first, int last, const PaintState& ps);
  void paintWordMarks(TRVDrawer& dr, int hShift, int vShift, int first, int last);
  QString partDrawText(const TRVDrawLineInfo& di, int a, int b) const;
  // The right edge full-line marks reach to.
  int markRightEdge() const;
  void hoverJump(const TRVJumpInfo& area);
  void leaveHover();
  void askItemUnderMouse(int shift, int x, int y);
  bool selectionIsEmpty() const;
  mutable QString delimiters_;  // decoded once from Delimiters
  mutable QByteArray delimitersRaw_;
  // Draw item -> the areas it holds in Jumps, [first, second).
  std::vector<std::pair<int, int>> jumpByDrawItem_;
  bool jumpsOutdated_ = false;
  // The item of the hovered link (HoverJumpID), compared by address only.
  const TCustomRVItemInfo* hoverItem_ = nullptr;
  // The document and hyperlink of the last left-button press, its item
  // compared by address only.
  const TCustomRVFormattedData* pressedJumpData_ = nullptr;
  const TCustomRVItemInfo* pressedJumpItem_ = nullptr;
  // Brings the list up to date; false while it cannot be (mid-layout).
  void refreshJumps();
  // Whether the hovered document still has areas in the list (compared
  // by address only: a document gone from the list is not touched).
  bool hoverInList() const;
  void dropHover();
  struct SavedSel {
    bool valid = false;
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
  } savedSel_;

  // Characters of each item as laid out (empty for objects); soft hyphens
  // kept, so that breaks and hyphen marks can see them.
  std::vector<QString> texts_;
  // A sharing document's first draw item of each item (its source keeps
  // the items' own marks), and the item list version it was laid out at.
  std::vector<int> sharedFirstDraw_;
  quint64 layoutVersion_ = 0;
  bool formatting_ = false;

  // Kept from the last pass for FormatNewWidth. A paragraph keeps its lines
  // while the text width lies in [Lo, Hi] (every fit and wrap it made comes
  // out the same) unless Fixed (tables, percent controls, right and centre
  // tabs: they follow the width itself).
  struct WrapPara {
    int FirstItem;
    int Lo, Hi;
    bool Fixed;
  };
  // Per line, in order: what its alignment shift follows.
  struct WrapLine {
    int FirstItem;
    int Slack;  // right limit minus the line's natural end
    int Shift;  // the shift it was given
    quint8 Align;  // 0: none, 1: centre, 2: right, 3: justified (Slack spread over its spaces)
    bool ByDocWidth;  // a no-wrap paragraph's limit follows the document width
    bool FullWidth;   // a break as wide as the text
  };
  std::vector<WrapPara> wrapParas_;
  std::vector<WrapLine> wrapLines_;
  bool wrapKnown_ = false;
  quint64 wrapVersion_ = 0;
  int wrapMinWidth_ = 0;
  const TRVStyle* wrapStyle_ = nullptr;
  int wrapLeft_ = 0, wrapPpi_ = 0;
  bool wrapSpecial_ = false, wrapLeading_ = false;
  // Over all paragraphs and lines: the widths every paragraph keeps its
  // lines at, and whether any line moves with a width.
  bool wrapSummed_ = false, wrapAnyFixed_ = false, wrapByText_ = false, wrapByDoc_ = false;
  int wrapLo_ = 0, wrapHi_ = 0;
  const void* xorOwner_ = nullptr;
  TRVXorDrawing xorDraw_;
  int xorX_ = 0, xorY_ = 0;
  bool xorShown_ = false;
};

}  // namespace tavolin
