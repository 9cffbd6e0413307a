#pragma once
// The document a rich-text control owns. TRVControlData adds keyboard focus
// on hyperlinks inside the document (Tab navigation, focus rectangle);
// TRichTextRVData answers the engine's questions about its surroundings
// (scrolling, area, cursor, focus) from the control and raises the
// control's events. Editors derive their document from it.

#include "richtext/document/CRVFData.h"

class QPainter;

namespace tavolin {

class TCustomRichText;

enum TRVTabNavigationType { rvtnNone, rvtnTab, rvtnCtrlTab };

class TRVControlData : public TCustomRVFormattedData {
 public:
  TRVTabNavigationType TabNavigation = rvtnTab;
  // Set when the control got the focus from a click (no Tab move follows).
  bool FocusedByMouse = false;

  // Moves the keyboard focus to the next (or previous) hyperlink; false when
  // there is none in that direction (the focus then leaves the document).
  bool DoTabNavigation(bool backward);
  // Enter on a focused hyperlink fires its jump; false when nothing is focused.
  bool ExecuteFocusedItem();
  // The keyboard focus went into an embedded control: its item becomes the
  // focused one (Tab goes on from there). False when no item holds it.
  bool AdjustFocus(const QWidget* control);
  // Whether any item holds a live embedded control.
  bool HasControls() const;
  // The dotted rectangle around the focused item, painted from state.
  void DrawFocusRect(QPainter& painter) const;
  // The drop caret while something is dragged over an editor.
  void DrawDragDropCaret(QPainter& painter) const;
};

class TRichTextRVData : public TRVControlData {
 public:
  // Without a control (a document edited on its own) the surroundings are
  // the document's own settings and events go nowhere.
  explicit TRichTextRVData(TCustomRichText* richText);
  ~TRichTextRVData() override;

  TCustomRichText* RichText() const { return richText_; }

  // Settings and surroundings from the control.
  int GetAreaWidth() const override;
  int GetAreaHeight() const override;
  int GetHOffs() const override;
  int GetVOffs() const override;
  int GetVSmallStep() const override;
  int GetVAlignOffset() const;
  void GetOrigin(int& x, int& y) const override {
    x = 0;
    y = GetVAlignOffset();
  }
  void ScrollTo(int y, bool redraw) override;
  void HScrollTo(int x) override;
  void Invalidate() override;
  void InvalidateRect(int left, int top, int width, int height) override;
  void Refresh() override;
  void SetCursor(int cursor) override;
  int GetNormalCursor() const override;
  bool IsControlFocused() const override;
  void SetControlFocus() override;
  int GetFirstJumpNo() const override;
  bool IsDestroying() const override;
  int GetBiDiMode() const override;
  void Formatted(int firstItemNo, int lastItemNo, bool partial) override;
  // Embedded controls live in the control's viewport.
  QWidget* GetParentControl() const override;

  // Events.
  bool IsJumpEventAssigned() const override;
  bool IsRVDblClickAssigned() const override;
  bool IsRVRightClickAssigned() const override;
  void DoJump(int id) override;
  void DoRVMouseMove(int id) override;
  void DoRVMouseDown(TRVMouseButton button, int shift, int itemNo, int x, int y) override;
  void DoRVMouseUp(TRVMouseButton button, int shift, int itemNo, int x, int y) override;
  void DoRVRightClick(const QString& word, int styleNo, int x, int y) override;
  void DoRVDblClick(const QString& word, int styleNo) override;
  void DoSelect() override;
  int GetCheckpointEventKind() const override;
  bool IsCheckpointEventAssigned() const override;
  void DoCheckpointVisible(const TRVCPInfo* checkpoint) override;
  void DoItemHint(int itemNo) override;
  void DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, QByteArray& text,
                    TCustomRVData* rvData) override;
  void DoControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item) override;
  void DoReadHyperlink(const QString& target, const QString& extras, TRVLoadFormat format, int& styleNo,
                       TRVTag& tag, QByteArray& itemName) override;
  std::unique_ptr<TRVGraphic> DoImportPicture(const QString& location, int width, int height,
                                              bool& flag) override;
  bool ProgressAssigned() override;
  void DoProgress(TRVLongOperation operation, TRVProgressStage stage, int percentDone) override;
  // The HTML writer's hooks: a link's target and extra attributes (the hint
  // as a title, then OnWriteHyperlink, else OnURLNeeded), a picture's
  // location, an embedded control's HTML.
  void DoWriteHyperlink(int id, const TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
                        QByteArray& target, QByteArray& extras);
  void DoURLNeeded(int id, QByteArray& url);
  void DoHTMLSaveImage(const TCustomRVData* rvData, int itemNo, const QString& path, TColor background,
                       QByteArray& location, bool& doDefault);
  QByteArray DoSaveComponentToFile(const QString& path, const TCustomRVItemInfo* item, TRVSaveFormat format);
  // OnSaveItemToFile: true when the handler wrote the item (cleared DoDefault).
  bool DoSaveItemToFile(const QString& path, const TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
                        bool unicode, QByteArray& out) override;
  // Code before a paragraph opens (ParaStart) or after it closes.
  void DoSaveParaToHTML(const TCustomRVData* rvData, int itemNo, bool paraStart, bool cssVersion,
                        QByteArray& html);
  // A picture file is about to be written (OnSaveImage2).
  void DoSaveImage2(const TRVGraphic& picture, TRVSaveFormat format, const QString& path,
                    const QByteArray& imagePrefix, int& imageSaveNo, QByteArray& location, bool& doDefault);

  // Dragging: the top-level document owns the drag under way.
  void PostStartDragging() override;
  bool CanStartDragging() const override;
  bool IsDragging() const override { return dragging_; }
  // Starts a drag (creates none when one runs or dragging is off).
  bool InitDragging();
  void DoneDragging(bool moved);
  TRVDragDropCaretInfo* GetDragDropCaretInfo() const override { return dragDropCaret_; }
  // The editor creates the caret when a drag enters and frees it on leave.
  void SetDragDropCaretInfo(TRVDragDropCaretInfo* caret) { dragDropCaret_ = caret; }

  void Clear() override;

 private:
  TCustomRichText* richText_;
  bool dragging_ = false;
  TRVDragDropCaretInfo* dragDropCaret_ = nullptr;
};

}  // namespace tavolin
