#pragma once
// The rich-text viewer control: shows one document, scrolls, selects with
// the mouse by character, word and line, follows hyperlinks, copies the
// selection to the clipboard and drags it out. The text-box editor's
// control derives from it.

#include <QBasicTimer>
#include <QHash>
#include <QByteArray>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "richtext/controls/RVScroll.h"
#include "richtext/editing/RVWordEnum.h"
#include "richtext/document/RichTextData.h"

class QIODevice;
class QMimeData;

namespace tavolin {

class TRVStyle;
class TRVRTFReaderProperties;
struct TRVHTMLEvents;
class TCustomRichText;

// The engine's document on the clipboard and in drags: a 32-bit
// little-endian length followed by that many bytes of RVF.
inline constexpr char kRVFMimeType[] = "application/x-tavolin-rvf";

enum TRVLiveSpellingMode { rvlspManualStart, rvlspOnChange };
enum TRVVAlign { rvtlTop, rvtlCenter, rvtlBottom };
// Places of a whole page where extra code may go.
enum TRVHTMLExtraArea { rvheInHead, rvheBodyTag, rvheBodyStart, rvheBeforeEnd };

// Events raised later on a control, after the current event returns. Nested
// editors post them to the root control; a control that is gone drops them.
class TRVPostedEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 15);
  enum Kind { DblClick, Jump, RVMouseUp, RVMouseDown, Click, DoubleClick, MouseMove, DragDrop, EndDrag };
  explicit TRVPostedEvent(Kind kind) : QEvent(kType), kind(kind) {}
  Kind kind;
  QString ClickedWord;
  int StyleNo = 0;
  int Id = 0;
  TRVMouseButton Button = mbLeft;
  int Shift = 0;
  int ItemNo = -1;
  int X = 0, Y = 0;
  // The drag's source (DragDrop) or the object it was dropped on (EndDrag).
  QPointer<QObject> Other;
  // Posts to the control when it still exists; false when it is gone.
  static bool PostTo(const QPointer<TCustomRichText>& target, std::unique_ptr<TRVPostedEvent> event);
};

class TCustomRichText : public TRVScroller {
  Q_OBJECT
 public:
  using DataFactory = std::function<std::unique_ptr<TRichTextRVData>(TCustomRichText*)>;

  explicit TCustomRichText(QWidget* parent = nullptr);
  ~TCustomRichText() override;

  TRichTextRVData* RVData() const { return data_.get(); }

  // ---- properties -----------------------------------------------------------
  TRVStyle* Style() const { return style_; }
  void SetStyle(TRVStyle* style);
  int Cursor = crDefault;  // outside hyperlinks (the editor uses crIBeam)
  quint32 Options() const;
  void SetOptions(quint32 value);
  bool AllowSelection() const;
  void SetAllowSelection(bool value);
  bool SingleClick() const;
  void SetSingleClick(bool value);
  quint32 RVFOptions() const;
  void SetRVFOptions(quint32 value);
  quint8 RVFWarnings() const;
  quint8 RTFOptions = 0x0E;  // stored only
  int Flags() const;
  void SetFlags(int value);
  QByteArray Delimiters() const;
  void SetDelimiters(const QByteArray& value);
  int LeftMargin() const;
  int RightMargin() const;
  int TopMargin() const;
  int BottomMargin() const;
  void SetLeftMargin(int v);
  void SetRightMargin(int v);
  void SetTopMargin(int v);
  void SetBottomMargin(int v);
  int MinTextWidth() const;
  int MaxTextWidth() const;
  void SetMinTextWidth(int v);
  void SetMaxTextWidth(int v);
  // clNone: the style sheet's colour.
  TColor Color = clNone;
  TColor GetColor() const;
  // Nothing is painted behind the document: what the control's owner draws
  // first shows through.
  bool TransparentBackground = false;
  TRVBackground& Background() { return background_; }
  TRVVAlign VAlign() const { return vAlign_; }
  void SetVAlign(TRVVAlign value);
  int FirstJumpNo = 0;
  TRVTabNavigationType TabNavigation() const;
  void SetTabNavigation(TRVTabNavigationType value);
  TRVLiveSpellingMode LiveSpellingMode = rvlspManualStart;
  TRVRTFReaderProperties& RTFReadProperties();
  int CheckpointEventMode = 0;
  // The cursor shown now (the engine's number).
  int CurrentCursor() const { return currentCursor_; }
  // Auto-scroll steps of the last mouse move (0 when inside).
  int VScrollStep = 0, HScrollStep = 0;
  bool ScrollTimerActive() const { return scrollTimer_.isActive(); }
  // A drag held by a control inside this one (a cell editor) goes on here:
  // the point in this control's client area; beyond its edges the control
  // scrolls until the drag ends.
  void AutoScrollAt(const QPoint& pt, int shift);
  void StopAutoScroll();
  // The time stamp of the last button press in the view (the window
  // system's clock, in milliseconds): what tells a double click.
  quint64 PressTime() const { return pressTime_; }

  // ---- events ----------------------------------------------------------------
  std::function<void(TCustomRichText*, int id)> OnJump;
  std::function<void(TCustomRichText*, int id)> OnRVMouseMove;
  std::function<void(TCustomRichText*, TRVMouseButton, int shift, int itemNo, int x, int y)> OnRVMouseDown,
      OnRVMouseUp;
  std::function<void(TCustomRichText*, const QString& word, int styleNo, int x, int y)> OnRVRightClick;
  std::function<void(TCustomRichText*, const QString& word, int styleNo)> OnRVDblClick;
  std::function<void(TCustomRichText*)> OnSelect;
  // During a copy, before the engine's formats: the handler may add its own.
  std::function<void(TCustomRichText*, QMimeData*)> OnCopy;
  std::function<void(TCustomRichText*, QPainter&)> OnPaint;
  std::function<void(TCustomRichText*, const QString& word, int styleNo, bool& misspelled)> OnSpellingCheck;
  std::function<void(TCustomRichText*, int itemNo, QString& hint)> OnItemHint;
  std::function<void(TCustomRichText*)> OnClick, OnDblClick;
  // Something was dropped on the control (source: the widget the drag came
  // from, null from another program); a drag from the control ended
  // (target: the widget it was dropped on, null when none took it). The
  // point is in the control's client coordinates.
  std::function<void(TCustomRichText*, QObject* source, int x, int y)> OnDragDrop;
  std::function<void(TCustomRichText*, QObject* target, int x, int y)> OnEndDrag;
  // A checkpoint came into view as CheckpointEventMode chooses (1: the
  // checkpoint of the section in view, 2: the first visible one); null
  // when the one reported before left the view.
  std::function<void(TCustomRichText*, const TRVCPInfo* checkpoint)> OnCheckpointVisible;
  // The document was laid out: the items and whether only some paragraphs were.
  std::function<void(TCustomRichText*, int firstItemNo, int lastItemNo, bool partial)> OnFormatted;
  // An item was inserted, is being changed, destroyed or moved to the undo list.
  std::function<void(TCustomRichText*, TRVItemAction, TCustomRVItemInfo* item, QByteArray& text,
                     TCustomRVData* rvData)>
      OnItemAction;
  // An embedded control's item is read, written, destroyed or moved to the undo list.
  std::function<void(TCustomRichText*, TRVControlAction, int itemNo, TCustomRVItemInfo* item)> OnControlAction;
  // A reader met a hyperlink (picture -3 and bullet -6 arrive as their hot kinds).
  std::function<void(TCustomRichText*, const QString& target, const QString& extras, TRVLoadFormat,
                     int& styleNo, TRVTag& tag, QByteArray& itemName)>
      OnReadHyperlink;
  // A writer needs a hyperlink's target; Extras arrives holding the item's hint as a title.
  std::function<void(TCustomRichText*, int id, const TCustomRVData* rvData, int itemNo, TRVSaveFormat,
                     QByteArray& target, QByteArray& extras)>
      OnWriteHyperlink;
  // Without OnWriteHyperlink: the target of hyperlink Id.
  std::function<void(TCustomRichText*, int id, QByteArray& url)> OnURLNeeded;
  // The HTML writer saves a picture; clearing DoDefault keeps Location as the handler set it.
  std::function<void(TCustomRichText*, const TCustomRVData* rvData, int itemNo, const QString& path,
                     TColor backgroundColor, QByteArray& location, bool& doDefault)>
      OnHTMLSaveImage;
  // A writer meets an embedded control: its text in that format.
  std::function<void(TCustomRichText*, const QString& path, const TCustomRVItemInfo* item, TRVSaveFormat,
                     QByteArray& out)>
      OnSaveComponentToFile;
  // A writer meets any item (text writer: its text, HTML writer: its whole
  // HTML); clearing DoDefault writes Out in its place. Unicode says whether
  // text output is UTF-16.
  std::function<void(TCustomRichText*, const QString& path, const TCustomRVData* rvData, int itemNo,
                     TRVSaveFormat, bool unicode, QByteArray& out, bool& doDefault)>
      OnSaveItemToFile;
  // Code the HTML writer puts before each paragraph or list item opens
  // (ParaStart) and after each closes.
  std::function<void(TCustomRichText*, const TCustomRVData* rvData, int itemNo, bool paraStart, bool cssVersion,
                     QByteArray& html)>
      OnSaveParaToHTML;
  // The HTML writer is about to write a picture file: clearing DoDefault
  // keeps the handler's Location (and its counter) instead.
  std::function<void(TCustomRichText*, const TRVGraphic& picture, TRVSaveFormat, const QString& path,
                     const QByteArray& imagePrefix, int& imageSaveNo, QByteArray& location, bool& doDefault)>
      OnSaveImage2;
  // Extra code of the full-page writers, which this program does not have:
  // nothing raises it.
  std::function<void(TCustomRichText*, TRVHTMLExtraArea area, bool cssVersion, QByteArray& html)> OnSaveHTMLExtra;
  // A reader needs a picture by location; the handler may set ImportPictureFlag.
  std::function<void(TCustomRichText*, const QString& location, int width, int height,
                     std::unique_ptr<TRVGraphic>& graphic)>
      OnImportPicture;
  bool ImportPictureFlag = false;
  // Reading and writing documents report their start and end.
  std::function<void(TCustomRichText*, TRVLongOperation, TRVProgressStage, int percentDone)> OnProgress;
  // Copies the handlers above from another control.
  void AssignEvents(const TCustomRichText& source);

  // ---- document ---------------------------------------------------------------
  void Clear();
  void AddTextItem(const QString& text, int styleNo, int paraNo);
  void SetAllowNewParagraph(bool allow);
  // Full layout for the control's width, then a repaint (rvoFormatInvalidate).
  void Format();
  // Lays out only the items added since the last layout (each starting a
  // paragraph of its own) below the others; with rvoScrollToEnd the view
  // then shows the document's end.
  void FormatTail();
  // The items of the first and last lines in view; -1 without layout.
  int GetFirstVisibleItem() const;
  int GetLastVisibleItem() const;
  int ItemCount() const;
  TCustomRVItemInfo* GetItem(int itemNo) const;
  int GetItemNo(const TCustomRVItemInfo* item) const;
  int GetItemStyle(int itemNo) const;
  QString GetItemText(int itemNo) const;
  int GetOffsBeforeItem(int itemNo) const;
  int GetOffsAfterItem(int itemNo) const;
  bool IsFromNewLine(int itemNo) const;
  bool IsParaStart(int itemNo) const;
  int GetDocumentHeight() const;
  bool LoadRVF(const QByteArray& rvf);
  bool LoadRVFFromStream(QIODevice& stream);
  bool SaveRVF(QByteArray& out, bool selectionOnly) const;
  bool SaveRVFToStream(QIODevice& stream, bool selectionOnly) const;
  QByteArray SaveText(int lineWidth, bool selectionOnly, bool textOnly, bool unicode) const;
  // The body-only HTML writer with the control's colour; pictures are
  // numbered from 1 for each call.
  bool SaveHTMLBody(QByteArray& out, const QString& path, const QByteArray& imagePrefix, int options,
                    const TRVHTMLEvents* events = nullptr);
  // Of the writer call under way (or the last one).
  QByteArray ImagePrefix;
  int HTMLSaveOptions = 0;
  TColor HTMLBackColor = clNone;
  int ImageSaveNo = 0;
  void DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles);
  // Drops the page-break marks that pagination left; repaints when there were any.
  void ClearSoftPageBreaks();
  // The widgets Tab visits inside the control, in order: with Tab navigation
  // the control itself comes before each of its own children (so Tab walks
  // its hyperlinks between them) and last.
  QList<QWidget*> GetTabOrderList() const;
  TRVLayoutInfo CreateLayoutInfo() const;
  virtual void ApplyLayoutInfo(const TRVLayoutInfo& layout);
  int SetParagraphListMarker(int itemNo, int listNo, int listLevel, int startFrom, int paraNo,
                             bool useStartFrom);
  int GetParagraphListMarker(int itemNo, int& listNo, int& listLevel, int& startFrom,
                             bool& useStartFrom) const;

  // ---- selection --------------------------------------------------------------
  void Deselect();
  void SelectAll();
  bool SelectionExists() const;
  // Selected cells of a table (no text selection then).
  bool PartialSelectionExists() const;
  QString GetSelText() const;
  // The single selected picture, or a null image.
  QImage GetSelectedImage() const;
  void GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo, int& endItemOffs,
                          bool normalize) const;
  void SetSelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs);
  QRect GetSelectionRect() const;
  // The same on the screen.
  QRect GetSelectionScreenRect() const;

  // ---- clipboard and dragging ------------------------------------------------------
  // The selection in the engine's clipboard formats; null without a selection.
  std::unique_ptr<QMimeData> CreateSelectionMimeData() const;
  // The RVF of a clipboard or drop payload; false when there is none or its
  // length does not match the bytes that carry it.
  static bool RVFFromMimeData(const QMimeData* data, QByteArray& rvf);
  static QByteArray RVFToClipboardBytes(const QByteArray& rvf);
  // Copies the selection; answers whether copying is configured at all.
  bool CopyDefault();
  static bool IsCopyShortcut(Qt::KeyboardModifiers shift, int key);
  static bool IsCutShortcut(Qt::KeyboardModifiers shift, int key);
  static bool IsPasteShortcut(Qt::KeyboardModifiers shift, int key);
  // Runs a drag of the selection (the posted start-drag event lands here).
  void DoDragDrop();
  // The platform's click, drop and end-of-drag notifications; they raise
  // OnClick, OnDragDrop and OnEndDrag (a cell editor passes them on to the
  // outermost control instead).
  virtual void Click();
  virtual void DragDrop(QObject* source, int x, int y);
  virtual void DoEndDrag(QObject* target, int x, int y);
  // Stands in for the platform's drag loop when set (tests): answers the
  // action and sets the widget dropped on and the drop point (global).
  static std::function<Qt::DropAction(TCustomRichText* source, QMimeData* data, Qt::DropActions allowed,
                                      QPointer<QObject>& target, QPoint& globalPos)>
      DragOverride;

  // ---- live spelling ---------------------------------------------------------------
  // A worker thread asks OnSpellingCheck about every word of every text
  // item, table cells included; the marks are set here, on this thread,
  // once the document is seen unchanged since the words were taken.
  // Checking goes on 50 ms after the last change.
  void StartLiveSpelling();
  void StopLiveSpelling();
  void ContinueLiveSpelling();
  void RecheckEditedWord(int itemNo);
  void LiveSpellingRestartFrom(int itemNo, int offset);
  void LiveSpellingTextInserted(int itemNo, int offset, QChar typed);
  void LiveSpellingTextDeleted(int itemNo, int offset, int count);
  void ClearLiveSpellingResults();
  // A cell document leaves the document: nothing checked in it is applied.
  void LiveSpellingRemoveCell(TCustomRVData* cell);
  bool LiveSpellingActive() const { return spellingActive_; }
  // Every word taken so far was answered and its marks set.
  bool LiveSpellingIdle() const;
  // The next word of a text from Pos (0-based; moved past it): apostrophes and
  // the delimiters separate words, apostrophes inside a word stay. False at the end.
  static bool NextSpellWord(const QString& text, int& pos, const QString& delimiters, int& wordStart,
                            int& wordLength);

  // ---- auto scrolling -------------------------------------------------------------
  // The step for a mouse coordinate against a client extent: -10, -1, 0, 1, 10.
  static int AutoScrollStep(int pos, int extent);
  // One tick of the auto-scroll timer.
  void ScrollTimerTick();

  // Moves the mouse where it is, so hover and cursor follow a change of mode.
  void GenerateMouseMove();
  // Repaints the control and each cell editor open inside it, down to the
  // innermost.
  void InvalidateWithEditors();
  void SetVSmallStep(int value) override;
  void SetBiDiMode(int value) override;

 protected:
  TCustomRichText(QWidget* parent, const DataFactory& factory);
  virtual void ResetLayout();
  // The layout pass of Format (an editor keeps its caret across it).
  virtual void FormatDocument();
  // The document's own pass: after a resize of the control only the width
  // changed, so the lines whose breaks cannot move stay.
  void layOutData();
  virtual void RefreshAfterScroll(bool repaint);
  // The actions a drag of the selection allows (the viewer copies only).
  virtual Qt::DropActions AllowedDragActions() const { return Qt::CopyAction; }
  // A drag moved the selection out (an editor deletes it).
  virtual void SelectionMovedOut() {}
  // Runs the platform's drag; tests replace it. The widget dropped on and
  // the point of the drop (global) are left in DragTarget and DragEndPos.
  virtual Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed);
  QPointer<QObject> DragTarget;
  QPoint DragEndPos;
  void dropEvent(QDropEvent* e) override;
  // Keys after the control's own (Ctrl+C, Tab, Enter).
  virtual void KeyDown(QKeyEvent* e);
  // Where a context menu opens, in the viewport's coordinates, for a right
  // click or the menu key; the editor moves it below a misspelt word at
  // its caret.
  virtual void AdjustContextMenuPoint(QPoint& point) {}
  void AdjustVScrollUnits();
  void DoVScrolled() override;
  void DoHScrolled() override;
  void UpdateScrollBars() override;
  // Shows an error that reached an event handler.
  void ReportError(const QString& message);

  bool event(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // The single selected picture's own bytes when it is a metafile.
  void addSelectedMetafile(QMimeData& mime) const;
  friend class TRichTextRVData;
  friend struct TRichTextTestAccess;
  template <typename F>
  void guarded(F&& f);
  void init();
  void syncDataSettings();
  void syntheticMouseMove();
  bool inSyntheticMove_ = false;
  void setEngineCursor(int cursor);
  void spellingChanged(int delayMs);
  void collectSpellingJobs();
  void applySpellingResults(std::vector<TRVWordEnumThread::Result>&& results, bool batchDone);
  void rebuildSpellIndex();
  // Items left the document: answers may name them.
  void spellingItemsGone() { spellIndexValid_ = false; }
  void paintMissingStyle(QPainter& p, const QRect& clip);

  std::unique_ptr<TRichTextRVData> data_;
  TRVStyle* style_ = nullptr;
  TRVBackground background_;
  std::unique_ptr<TRVRTFReaderProperties> rtfReadProperties_;
  TRVVAlign vAlign_ = rvtlTop;
  int currentCursor_ = crDefault;
  int formattedWidth_ = -1;
  bool resizing_ = false;
  QBasicTimer scrollTimer_;
  QPoint lastMousePos_;
  int lastShift_ = 0;
  QPoint pressPos_;
  quint64 pressTime_ = 0;
  bool startDragPosted_ = false;
  // The button went up after the drag was posted and before it started.
  bool releasedBeforeDrag_ = false;
  bool spellingActive_ = false;
  std::unique_ptr<TRVWordEnumThread> speller_;
  QBasicTimer spellTimer_;
  quint64 spellGeneration_ = 0;
  int spellBatchesOut_ = 0;
  // A collection was refused while a batch was out: collect again after it.
  bool spellRecollect_ = false;
  // Every item of every document of the control by address, with its
  // document and index: kept from one change to the next, so answers
  // arriving in many deliveries cost no walk of the document each.
  QHash<const void*, std::pair<TCustomRVData*, int>> spellIndex_;
  bool spellIndexValid_ = false;
  int spellIndexBuilds_ = 0;
  bool inPaint_ = false;
};

// The viewer as the program places it.
class TRichText : public TCustomRichText {
  Q_OBJECT
 public:
  using TCustomRichText::TCustomRichText;
};

}  // namespace tavolin
