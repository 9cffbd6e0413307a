#pragma once
// The rich-text editor control: the viewer plus a caret, keyboard and input
// method input, editing commands, the clipboard, undo and redo. It decides
// whether an edit is allowed, opens undo groups, hands the work to its
// editable document and announces the changes.

#include <QBasicTimer>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "richtext/editing/RVERVData.h"
#include "richtext/controls/RichText.h"

class QIODevice;
class QMimeData;
class QImage;
class QTimer;

class QLocale;

namespace tavolin {

class TRVGraphic;

// TRVEditorOptions bits.
enum : quint16 {
  rvoClearTagOnStyleApp = 1u << 0,
  rvoCtrlJumps = 1u << 1,
  rvoDoNotWantReturns = 1u << 2,
  rvoDoNotWantShiftReturns = 1u << 3,
  rvoWantTabs = 1u << 4,
  rvoAutoSwitchLang = 1u << 5,
  rvoHideReadOnlyCaret = 1u << 6,
  rvoNoImageResize = 1u << 7,
  rvoNoCaretHighlightJumps = 1u << 8,
};
inline constexpr quint16 rvoDefaultEditorOptions = rvoCtrlJumps | rvoWantTabs;  // 18

// TRVDragDropFormats bits: what a drop may bring (paste ignores them).
enum : quint8 {
  rvddRVF = 1u << 0,
  rvddRTF = 1u << 1,
  rvddText = 1u << 2,
  rvddUnicodeText = 1u << 3,
  rvddBitmap = 1u << 4,
  rvddMetafile = 1u << 5,
  rvddURL = 1u << 6,
  rvddFiles = 1u << 7,
};
inline constexpr quint8 rvddDefault = 0xFF & ~rvddURL;  // 191

// Data formats of drops and pastes, numbered as stored settings know them.
enum TRVDataFormat : int {
  rvcfBest = 0,
  rvcfText = 1,
  rvcfBitmap = 2,
  rvcfDIB = 8,
  rvcfUnicodeText = 13,
  rvcfEnhMetafile = 14,
  rvcfFiles = 15,
  rvcfRVF = 0xC000,
  rvcfRTF = 0xC001,
  rvcfURL = 0xC002,
};

enum TRVGetOutDirection { rvdLeft, rvdUp, rvdRight, rvdDown, rvdTop, rvdBottom };
enum TRVDropFileAction { rvdfNone, rvdfInsert, rvdfLink };

class TCustomRichTextEdit;

// Events the control raises on itself later (the program's own messages:
// undo and redo after closing a cell editor, a posted Tab).
class TRVEditPostedEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 17);
  enum Kind { UndoAfterCellEditor, RedoAfterCellEditor, TypeTab };
  explicit TRVEditPostedEvent(Kind kind) : QEvent(kType), kind(kind) {}
  Kind kind;
  // Posts to the editor when it still exists; false when it is gone.
  static bool PostTo(const QPointer<TCustomRichTextEdit>& target, Kind kind);
};

class TCustomRichTextEdit : public TCustomRichText {
  Q_OBJECT
 public:
  explicit TCustomRichTextEdit(QWidget* parent = nullptr);
  ~TCustomRichTextEdit() override;

  TRVEditRVData* RVData() const { return static_cast<TRVEditRVData*>(TCustomRichText::RVData()); }

  // ---- properties -------------------------------------------------------------------
  quint16 EditorOptions = rvoDefaultEditorOptions;
  quint8 AcceptDragDropFormats = rvddDefault;
  virtual void SetReadOnly(bool value);
  virtual bool GetReadOnly() const;
  bool ReadOnly() const { return GetReadOnly(); }
  int UndoLimit() const;
  void SetUndoLimit(int value);
  // Anything but rvtnNone raises "Not supported in editor".
  void SetTabNavigation(TRVTabNavigationType value);
  bool Modified() const { return RVData()->Modified; }
  void SetModified(bool value) { RVData()->Modified = value; }

  // ---- events (Sender is the root editor) ---------------------------------------------
  std::function<void(TCustomRichTextEdit*, TRVGetOutDirection)> OnCaretGetOut;
  std::function<void(TCustomRichTextEdit*)> OnChange;
  std::function<void(TCustomRichTextEdit*, bool& canEdit)> OnChanging;
  std::function<void(TCustomRichTextEdit*)> OnCaretMove;
  std::function<void(TCustomRichTextEdit*)> OnCurParaStyleChanged;
  std::function<void(TCustomRichTextEdit*)> OnCurTextStyleChanged;
  std::function<void(TCustomRichTextEdit*, const QStringList& files, TRVDropFileAction& action, bool& doDefault)>
      OnDropFiles;
  std::function<void(TCustomRichTextEdit*, int styleNo, int userData, bool appliedToText, int& newStyleNo)>
      OnParaStyleConversion;
  std::function<void(TCustomRichTextEdit*, bool& doDefault)> OnPaste;
  std::function<void(TCustomRichTextEdit*, int styleNo, int userData, bool appliedToText, int& newStyleNo)>
      OnStyleConversion;
  // Copies the viewer's events and, from another editor, the editor's.
  void AssignEvents(const TCustomRichText& source);

  // ---- the check before every change, and the notification after --------------------------
  virtual bool BeforeChange(bool fromOutside);
  bool CanChange() { return BeforeChange(true); }
  virtual void DoChange(bool clearRedo);
  // The notification after a user edit (clears the redo list).
  void Change() { RVData()->ChangeEx(true); }
  virtual void DoCurParaStyleChange();
  virtual void DoCurTextStyleChange();
  virtual void CaretHook() {}

  // ---- insertion at the caret (each one undo step) -------------------------------------------
  // Takes the item; frees it when refused.
  bool InsertItem(const QString& name, TCustomRVItemInfo* item);
  // 8-bit text in the current style's code page; line breaks start paragraphs.
  void InsertText(const QByteArray& text, bool caretBefore = false);
  void InsertTextW(const QString& text, bool caretBefore = false);
  void InsertRawUnicodeText(const QString& text);
  bool InsertTextFromFile(const QString& fileName);
  bool InsertStringTag(const QString& text, const TRVTag& tag);
  bool InsertTab();
  // Takes the graphic when inserted; on refusal it stays the caller's.
  bool InsertPicture(const QString& name, std::unique_ptr<TRVGraphic>& graphic, int vAlign);
  bool InsertRVFFromStream(QIODevice& stream);
  bool InsertRVF(const QByteArray& rvf);
  bool InsertRVFFromFile(const QString& fileName);

  // ---- item changes ----------------------------------------------------------------------
  void SetItemTag(int itemNo, const TRVTag& tag);
  void SetItemText(int itemNo, const QString& text);
  void SetCurrentItemText(const QString& text);
  void SetItemExtraIntProperty(int itemNo, int prop, int value, bool autoReformat);
  // Picture items only (others raise "Can't get or set this kind of
  // information for this item"); a null graphic keeps a copy of the item's own.
  void SetPictureInfo(int itemNo, const QString& name, std::unique_ptr<TRVGraphic> graphic, int vAlign,
                      const TRVTag& tag);
  void SetCurrentPictureInfo(const QString& name, std::unique_ptr<TRVGraphic> graphic, int vAlign,
                             const TRVTag& tag);
  // -1: the caret item. Other kinds of items stay as they are.
  void ConvertToHotPicture(int itemNo);
  void ConvertToPicture(int itemNo);
  void BeginItemModify(int itemNo, int& data);
  void EndItemModify(int itemNo, int data);
  // An embedded control's new size (without its spacing) as one undo step;
  // raises for an item that is no control. The current-control form acts
  // on the caret item of the editor that has the caret (a cell's editor).
  void ResizeControl(int itemNo, int width, int height);
  void ResizeCurrentControl(int width, int height);

  // ---- styles --------------------------------------------------------------------------------
  void ApplyParaStyle(int paraNo);
  // Gives the selected text (or the typing style) one text style.
  void ApplyTextStyle(int styleNo);
  void ApplyStyleConversion(int userData);
  void ApplyParaStyleConversion(int userData);
  void ApplyListStyle(int listNo, int level, int startFrom, bool useStartFrom, bool recursive);
  void RemoveLists(bool recursive);

  // ---- current styles ----------------------------------------------------------------------
  void SetCurTextStyleNo(int styleNo);
  // The keyboard switched to another language: with rvoAutoSwitchLang the
  // typing style (unless Unicode) takes that language's character set, a
  // copy of the style being added when none has it.
  void InputLanguageChanged(const QLocale& locale);
  void SetCurParaStyleNo(int paraNo);
  int CurTextStyleNo() const;
  int CurParaStyleNo() const;
  int GetActualCurTextStyleNo() const;

  // ---- queries -------------------------------------------------------------------------------
  int CurItemNo() const;
  int CurItemOffs() const;
  TCustomRVItemInfo* GetCurrentItem() const;
  QString GetCurrentItemText() const;
  TRVTag GetCurrentTag() const;
  // The caret item when it is of the class, with the editor that holds it.
  template <typename T>
  bool GetCurrentItemOfClass(TCustomRichTextEdit*& editor, T*& item) const {
    editor = GetActiveEditor();
    item = dynamic_cast<T*>(editor->GetCurrentItem());
    if (!item) editor = nullptr;
    return item != nullptr;
  }
  // The deepest in-place cell editor, or this control while none is open.
  TCustomRichTextEdit* GetActiveEditor() const;
  TCustomRichTextEdit* GetRootEditor() const;
  // Caret rectangle in viewport coordinates (empty without a caret).
  QRect CaretRect() const;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // Without a selection both ends are the caret.
  void GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo, int& endItemOffs,
                          bool normalize) const;

  // ---- undo -----------------------------------------------------------------------------------
  bool BeginUndoGroup(quint8 kind);
  void SetUndoGroupMode(bool groupMode);
  // Hyperlinks live (Ctrl held, read-only); a cell editor hands it outwards.
  virtual void SetJumpMode(bool on);
  bool CanUndo() const;
  bool CanRedo() const;
  virtual void Undo();
  virtual void Redo();
  void ClearUndo();

  // ---- selection, clipboard, drops ------------------------------------------------------------
  virtual void DeleteSelection();
  void Cut();
  virtual bool CanPaste() const;
  virtual void Paste();
  bool PasteRVF();
  void PasteTextW();
  void PasteText();
  void PasteBitmap(bool useTextAsName);
  void PasteMetafile(bool useTextAsName);
  // The format a drag that started here is asked for (rvcfBest when none).
  int GetPreferredDropFormat() const;
  // Drops, in viewport coordinates. Enter and over answer whether what is
  // dragged may go in at the point; the drop caret shows where.
  bool DropTargetEnter(const QMimeData* data, int x, int y) override;
  bool DropTargetOver(const QMimeData* data, int x, int y) override;
  void DropTargetLeave() override;
  // On success action is the effect (copy or move).
  bool DropTargetDrop(const QMimeData* data, Qt::DropAction& action, int x, int y) override;
  bool CanAcceptDropFormat(const QString& mimeType) const override;
  // The effect: 0 nothing went in, 1 copied, 2 moved.
  int Drop(const QMimeData* data, int x, int y, bool move);
  // Whether AcceptDragDropFormats lets a format in (rvcf numbers).
  bool CanAcceptFormat(int format) const;
  // Whether a payload carries a format in a form the control reads.
  static bool OffersFormat(const QMimeData* data, int format);
  // A picture from outside, within the size caps; false with the reason.
  static bool ReadPicture(const QByteArray& bytes, std::unique_ptr<TRVGraphic>& graphic, QString& error);
  // Where a drag held near the top or bottom edge scrolls: -1, 0 or 1.
  int DropScrollDirection() const { return dropScrollDir_; }
  // The clipboard the control reads (tests give their own).
  static const QMimeData* ClipboardData();
  // What the pastes read; null: the system clipboard.
  static const QMimeData* ClipboardOverride;

  // Sounds a refused edit when the style sheet wants sounds.
  void Beep();

 protected:
  using DataFactory = TCustomRichText::DataFactory;
  TCustomRichTextEdit(QWidget* parent, const DataFactory& factory);

  bool BeginInsertion();
  void EndInsertion();
  bool CanEditAtCaret();
  // Leaves or enters the mode in which hyperlinks react to the mouse.

  void KeyDown(QKeyEvent* e) override;
  void AdjustContextMenuPoint(QPoint& point) override;
  void ResetLayout() override;
  void FormatDocument() override;
  void RefreshAfterScroll(bool repaint) override;
  Qt::DropActions AllowedDragActions() const override;
  void SelectionMovedOut() override;

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void inputMethodEvent(QInputMethodEvent* e) override;

 private:
  void init();
  template <typename F>
  void guardedEdit(F&& f);
  void undoOrRedo(bool redo);
  bool canUndoOrRedo(bool redo) const;
  void wireHost();
  void caretMoved();
  void restartBlink();
  void syncScrollRange();
  void replaceItem(int itemNo, TCustomRVItemInfo* item, const QByteArray& text, bool conversion, quint8 kind);
  // One undo step of `kind` that changes an item and lays its paragraph out
  // again; the selection (or the caret) stays where it was.
  void changeItem(int itemNo, quint8 kind, const std::function<void()>& change);
  void convertPicture(int itemNo, int toStyle);
  void switchToUnicodeStyleFor(const QString& text);
  void typeText(const QString& text);
  // Input arriving while cells of a table in this document are selected
  // replaces them, as it replaces selected text: the cells are cleared as
  // one undo step and the first of them opens for the input (cell). The cell
  // keeps no history of the input while this lives, so that the clearing
  // step takes it back with the cells. refused: the cells stay (beeped).
  struct CellInput {
    bool refused = false;
    QPointer<TCustomRichTextEdit> cell;
    qint32 limit = 0;
    CellInput() = default;
    CellInput(const CellInput&) = delete;
    CellInput& operator=(const CellInput&) = delete;
    ~CellInput();
  };
  void overSelectedCells(CellInput& input);
  void pressEnter(bool shift);
  void typeTab();
  void moveKey(int key, bool shift, bool ctrl);
  bool caretVisible() const;

  // Drops (RichTextEditDrop.cpp).
  bool insertRVFPayload(const QMimeData* m, const QString& failure);
  bool insertPicturePayload(const QMimeData* m, const QString& name);
  // A metafile of the payload, kept with its size as stored values.
  bool insertMetafilePayload(const QMimeData* m, const QString& name);
  bool insertFiles(const QMimeData* m);
  bool insertURL(const QMimeData* m);
  bool insertByFormat(const QMimeData* m, int format, bool& groupOpen);
  bool canTakePayload(const QMimeData* m) const;
  TCustomRichTextEdit* openCellForDrop(int x, int y);
  void releaseDropCaret();
  void dropScrollTick();
  void reportProblems(bool later);
  QStringList problems_;
  std::unique_ptr<TRVDragDropCaretInfo> dropCaret_;
  QTimer* dropScrollTimer_ = nullptr;
  int dropScrollDir_ = 0;

  QBasicTimer blinkTimer_;
  bool blinkOn_ = true;
  QRect lastCaretRect_;
  QString preedit_;
  int lastDocWidth_ = -1, lastDocHeight_ = -1;
  bool noScroll_ = false;
};

// The editor as the program places it.
class TRichTextEdit : public TCustomRichTextEdit {
  Q_OBJECT
 public:
  using TCustomRichTextEdit::TCustomRichTextEdit;
};

// Raises group mode for one compound command and lowers it again when the
// scope ends, whatever ends it.
class TRVUndoGroupScope {
 public:
  TRVUndoGroupScope(TCustomRichTextEdit& editor, quint8 kind) : editor_(editor) {
    editor_.BeginUndoGroup(kind);
    editor_.SetUndoGroupMode(true);
  }
  ~TRVUndoGroupScope() { editor_.SetUndoGroupMode(false); }
  TRVUndoGroupScope(const TRVUndoGroupScope&) = delete;
  TRVUndoGroupScope& operator=(const TRVUndoGroupScope&) = delete;

 private:
  TCustomRichTextEdit& editor_;
};

}  // namespace tavolin
