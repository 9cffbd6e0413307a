#pragma once
// Document items: the text run and the objects a rich-text document holds,
// their flags, checkpoints, misspelling marks, and the operations through
// which the document, its readers and writers handle them.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRect>

#include <memory>
#include <vector>

#include "platform/PlatformColors.h"
#include "richtext/document/RVImageList.h"
#include "richtext/document/RVTypes.h"

class QPainter;
class QRect;
class QImage;
class QWidget;

namespace tavolin {

class TCustomRVData;
class TCustomRVFormattedData;
class TRVStyle;
class TRVGraphic;
class TRVIntegerList;
class TCustomRVItemInfo;
class TRVDrawLineInfo;
struct TRVDeviceResolutions;
struct TRVJumpInfo;

// A style command of the editor as it reaches the documents inside an item.
struct TRVSubDocStyle {
  enum Mode { TextConversion, ParaStyle, ParaConversion, ListStyle, RemoveLists };
  Mode mode = TextConversion;
  // The conversion's user data, the paragraph style or the list style.
  int value = 0;
  // Lists: the level (-1 keeps it) and where numbering starts.
  int level = -1, startFrom = 1;
  bool useStartFrom = false;
};

// Item type numbers (negative StyleNo values).
inline constexpr int rvsBreak = -1;
inline constexpr int rvsCheckpoint = -2;
inline constexpr int rvsPicture = -3;
inline constexpr int rvsHotspot = -4;
inline constexpr int rvsComponent = -5;
inline constexpr int rvsBullet = -6;
inline constexpr int rvsBack = -7;
inline constexpr int rvsVersionInfo = -8;
inline constexpr int rvsDocProperty = -9;
inline constexpr int rvsHotPicture = -10;
inline constexpr int rvsListMarker = -11;
inline constexpr int rvsTab = -12;
inline constexpr int rvsTable = -60;
// Text in the default text style of its paragraph.
inline constexpr int rvsDefStyle = 2147483647;

// Item flag bits.
inline constexpr int rvioSameAsPrev = 1;
inline constexpr int rvioPageBreakBefore = 2;
inline constexpr int rvioBR = 4;
inline constexpr int rvioUnicodeText = 8;

inline constexpr qint32 rvclNone = 0x1FFFFFFF;

// Item properties asked by number (see GetBoolValue / GetBoolValueEx).
enum TRVItemBoolProperty {
  rvbpFullWidth = 0,
  rvbpValid = 1,
  rvbpRequiresRVFLines = 2,
  rvbpActiveItem = 3,  // framed as the editor's current item while the caret stands at it
  rvbpDrawingChangesFont = 4,
  rvbpCanSaveUnicode = 5,
  rvbpAlwaysInText = 6,
  rvbpActualPrintSize = 10,
};

// Integer and string extra properties by id (RVF "name=value" lines).
enum TRVExtraItemProperty {
  rvepUnknown = 0,
  rvepVShift = 1,
  rvepVShiftAbs = 2,
  rvepImageWidth = 3,
  rvepImageHeight = 4,
  rvepTransparent = 5,
  rvepTransparentMode = 6,
  rvepTransparentColor = 7,
  rvepMinHeightOnPage = 8,
  rvepSpacing = 9,
  rvepResizable = 10,
  rvepDeleteProtect = 11,
  rvepNoHTMLImageSize = 12,
};
enum TRVExtraItemStrProperty { rvespUnknown = 0, rvespHint = 1, rvespAlt = 2, rvespImageFileName = 3 };

int GetRVFIntPropId(const QByteArray& name);
int GetRVFStrPropId(const QByteArray& name);
void RVFWriteExtraIntProperty(QByteArray& stream, int propId, qint32 value);
void RVFWriteExtraStrProperty(QByteArray& stream, int propId, const QByteArray& value);
// The header line of an object record: "%d %d %s %d %d %s %s".
QByteArray RVFObjectHeader(int styleNo, int lineCount, const QByteArray& paraNo, int flags,
                           int readMode, const QByteArray& tag, const QByteArray& extra);

// A checkpoint: a named anchor attached to one item.
class TRVCPInfo {
 public:
  QByteArray Name;
  TRVTag Tag;
  bool RaiseEvent = false;
  bool Persistent = false;
  TCustomRVItemInfo* ItemInfo = nullptr;
  int ItemNo = -1;
  TRVCPInfo* Prev = nullptr;
  TRVCPInfo* Next = nullptr;
  // Copies name, raise-event flag, tag and persistent flag.
  TRVCPInfo* CreateCopy() const;
};

// A misspelling mark: start (1-based character) and length.
struct TRVWordMisspellPainter {
  int StartOffs = 0;
  int Length = 0;
};


// A remembered place among an item's documents (a table's cell), handed out
// by GetSubRVData and GetParentInfo.
class TRVStoreSubRVData {
 public:
  virtual ~TRVStoreSubRVData() = default;
  virtual std::unique_ptr<TRVStoreSubRVData> Duplicate() const { return nullptr; }
  // Reading order against another place in the same item: negative when
  // this one comes first, 0 for the same place.
  virtual int Compare(const TRVStoreSubRVData& /*other*/) const { return 0; }
};

class TCustomRVItemInfo {
 public:
  explicit TCustomRVItemInfo(TCustomRVData* rvData = nullptr);
  virtual ~TCustomRVItemInfo();
  TCustomRVItemInfo(const TCustomRVItemInfo&) = delete;
  TCustomRVItemInfo& operator=(const TCustomRVItemInfo&) = delete;

  // The virtual constructor: a new empty item of the same class.
  virtual TCustomRVItemInfo* CreateNew(TCustomRVData* rvData) const = 0;

  // Flags.
  bool GetSameAsPrev() const { return ItemOptions & rvioSameAsPrev; }
  bool GetPageBreakBefore() const { return ItemOptions & rvioPageBreakBefore; }
  bool GetBR() const { return ItemOptions & rvioBR; }
  bool IsUnicode() const { return ItemOptions & rvioUnicodeText; }
  void SetSameAsPrev(bool value);
  void SetPageBreakBefore(bool value);
  void SetBR(bool value);
  bool IsParaStart() const { return (ItemOptions & (rvioSameAsPrev | rvioBR)) == 0; }
  int GetActualStyleNo(const TRVStyle* style) const;

  virtual int GetAssociatedTextStyleNo() const { return -1; }
  // The piece an object gets when its document is laid out for printing;
  // null: a plain piece.
  virtual TRVDrawLineInfo* CreatePrintingDrawItem(TCustomRVData*, const TRVDeviceResolutions&) const {
    return nullptr;
  }
  virtual void SetAssociatedTextStyleNo(int) {}
  // Objects that size themselves by their line (tables): laid out for the
  // width the line offers, the narrowest width they fit, painted at (left, top).
  virtual void OnDocWidthChange(int /*docWidth*/) {}
  virtual int GetMinWidth() const { return 0; }
  virtual void PaintFullWidth(QPainter&, int /*left*/, int /*top*/, const QRect& /*clip*/,
                              TColor /*docColor*/) const {}
  // Items that handle the mouse themselves (tables): the point relative to
  // the item's top left, the button as the document's TRVMouseButton; true
  // when the item took the event.
  virtual bool MouseMove(int /*shift*/, int /*x*/, int /*y*/, int /*itemNo*/, TCustomRVData*) { return false; }
  virtual bool MouseDown(int /*button*/, int /*shift*/, int /*x*/, int /*y*/, int /*itemNo*/, TCustomRVData*) {
    return false;
  }
  virtual bool MouseUp(int /*button*/, int /*shift*/, int /*x*/, int /*y*/, int /*itemNo*/, TCustomRVData*) {
    return false;
  }
  // The item holds documents of its own (table cells) and takes the mouse.
  virtual bool HasSubDocuments() const { return false; }
  // One of the item's documents, its place left in store: position 0 the
  // first, 1 the last, 2 (3) the end (start) of the selection, 4 (5) the
  // next (previous) after the stored place. Null (and no store) when none.
  virtual TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& store, int /*position*/) {
    store.reset();
    return nullptr;
  }
  // The document under a point of the item (x, y from its top left): a
  // table's cell, or the document of the editor open on it; null outside.
  virtual TCustomRVFormattedData* GetSubRVDataAt(int /*x*/, int /*y*/) const { return nullptr; }
  // Makes the stored place the item's current document (the caret's).
  virtual void GetSubRVDataFromStore(const TRVStoreSubRVData* /*store*/) {}
  // The document forgets the item's chosen sub-document.
  virtual void CleanUpChosen() {}
  // The caret goes into the item (a table opens a cell): from 0 before it,
  // 1 after it, 2 above it, 3 below it; coord is the caret's x in the
  // item for 2 and 3. False when the item cannot take the caret.
  virtual bool EnterItem(int /*from*/, int /*coord*/) { return false; }
  // Keyboard focus among the focusable items inside the item's documents
  // (hyperlinks in cells): the next (previous) one after the focused one;
  // false past the last. ClearFocus drops it.
  virtual bool MoveFocus(bool /*forward*/) { return false; }
  virtual void ClearFocus() {}
  // The document and item inside that hold the focus; null when none.
  virtual TCustomRVFormattedData* FocusedSubData(int& /*itemNo*/) const { return nullptr; }
  // The keyboard focus went into an embedded control inside the item's
  // documents: the item focuses the document and item holding it (topData,
  // topItemNo when that item takes the focus itself). False when none does.
  virtual bool AdjustFocus(const QWidget* /*control*/, TCustomRVFormattedData*& /*topData*/,
                           int& /*topItemNo*/) {
    return false;
  }
  // Numbers the hyperlinks of the item's documents on from count.
  virtual void BuildJumps(int& /*count*/) {}
  // Adds the hyperlink areas of the item's documents to a document's list,
  // the item's top left standing at (left, top) there.
  virtual void AddJumpAreas(std::vector<TRVJumpInfo>& /*list*/, int /*left*/, int /*top*/) {}
  // A selection inside the item (selected cells) and dropping it.
  virtual bool PartiallySelected() const { return false; }
  // Where the selected part lies, from the item's top left; false when
  // the item has none.
  virtual bool GetPartialSelectionRect(int& /*left*/, int& /*top*/, int& /*right*/, int& /*bottom*/) const {
    return false;
  }
  virtual void DeselectPartial() {}
  // Whether the selected part may be cleared, and clearing it as one undo step.
  virtual bool CanDeletePartiallySelected() const { return false; }
  virtual void DeletePartiallySelected() {}
  // The selected part alone (the selected cells): its RVF record, and its
  // plain text. False (empty) when the item has no such part.
  virtual bool SavePartialRVF(QByteArray& /*stream*/, const TCustomRVData*, const QByteArray& /*paraNo*/,
                              const QByteArray& /*name*/) const {
    return false;
  }
  virtual QByteArray PartialAsText(int /*lineWidth*/, TCustomRVData*, bool /*textOnly*/, bool /*unicode*/) const {
    return {};
  }
  // A style command reaching the documents inside the item (a table's
  // cells): only its selected part with selectedOnly, else all of them.
  virtual void ApplyStyleToSubDocs(const TRVSubDocStyle& /*command*/, bool /*selectedOnly*/) {}
  // Drawn over the whole document while the item holds the mouse (a border
  // line being dragged): client coordinates of the painter.
  virtual void PaintOverlay(QPainter&, TCustomRVData*) const {}
  virtual bool GetBoolValue(int prop) const;
  virtual bool GetBoolValueEx(int prop, const TRVStyle* style) const;
  virtual void AssignItem(const TCustomRVItemInfo& source);
  virtual void Inserting(TCustomRVData*, QByteArray&, bool) {}
  // Raises the document's item-action event.
  virtual void Inserted(TCustomRVData* rvData, int itemNo);
  // The editor moves the item into an undo record (where it stays alive)
  // and back: the item-action event is told, spelling marks are dropped.
  virtual void MovingToUndoList(int itemNo, TCustomRVData* rvData);
  virtual void MovingFromUndoList(int itemNo, TCustomRVData* rvData);
  // Named integer properties that undo records read and set back; false
  // for a name the item does not have.
  virtual bool GetIntPropertyValue(const QByteArray& name, qint32& value) const { return false; }
  virtual bool SetIntPropertyValue(const QByteArray& name, qint32 value) { return false; }
  // Around a property set back by an undo record.
  virtual void BeforeUndoChangeProperty() {}
  virtual void AfterUndoChangeProperty() {}
  virtual void BeforeLoading(int) {}
  virtual void AfterLoading(int) {}
  // Plain-text form of the item.
  virtual QByteArray AsText(int lineWidth, TCustomRVData* rvData, const QByteArray& text,
                            bool textOnly, bool unicode) const;

  // RVF.
  virtual QByteArray GetRVFExtra(const TCustomRVData* rvData) const { return {}; }
  // The item's extra properties, one line each; their count is the lines
  // that writing them gives, so the record header always agrees.
  int GetRVFExtraPropertyCount() const;
  virtual void SaveRVFExtraProperties(QByteArray& stream) const;
  virtual bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) { return true; }
  // One data line of the record (lineNo 0-based). Setting readMode to 1 asks
  // for the next line as a binary block; false stops the reader.
  virtual bool ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode,
                           int lineNo, int lineCount, QByteArray& name, int& readMode,
                           int& readState);
  virtual void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
                       const QByteArray& paraNo, const QByteArray& name,
                       bool forceSameAsPrev) const {}

  // Extra properties.
  virtual bool SetExtraIntProperty(int prop, qint32 value) { return false; }
  virtual bool GetExtraIntProperty(int prop, qint32& value) const { return false; }
  virtual bool SetExtraStrProperty(int prop, const QByteArray& value);
  virtual bool GetExtraStrProperty(int prop, QByteArray& value) const;
  virtual bool SetExtraCustomProperty(const QByteArray&, const QByteArray&) { return false; }

  // Styles in use and renumbering (map entry m for index i: i + 1 - m).
  virtual void MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                               TRVIntegerList& usedList) const;
  virtual void UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                            const TRVIntegerList& listMap);

  // Misspelling marks.
  void AddMisspelling(int startOffs, int length);
  void RemoveMisspellPainters();
  void ClearLiveSpellingResult(int fromOffset);
  bool AdjustLiveSpellingOnInsert(int offset, bool insertedIsDelimiter);
  bool AdjustLiveSpellingOnDelete(int offset, int count);
  bool GetMisspelling(int offset, int& wordOffs, int& wordLen) const;
  bool IsMisspelled(int offset) const;
  const std::vector<TRVWordMisspellPainter>* WordPainters() const { return wordPainters_.get(); }

  // Reads one "name=value" line into the extra properties.
  void ReadExtraPropertyLine(const QByteArray& s);

  qint32 StyleNo = 0;
  qint32 ParaNo = 0;
  quint8 ItemOptions = 0;
  quint8 SpellChecked = 0;
  TRVCPInfo* Checkpoint = nullptr;  // owned
  qint32 JumpIndex = 0;
  TRVTag Tag;
  qint32 DrawItemNo = -1;
  QByteArray Hint;

 protected:
  std::unique_ptr<std::vector<TRVWordMisspellPainter>> wordPainters_;
};

class TRVTextItemInfo : public TCustomRVItemInfo {
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVTextItemInfo(d); }
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  void MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                       TRVIntegerList& usedList) const override;
  void UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                    const TRVIntegerList& listMap) override;
};

class TRVNonTextItemInfo : public TCustomRVItemInfo {
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  void AssignItem(const TCustomRVItemInfo& source) override;
  void SaveRVFExtraProperties(QByteArray& stream) const override;
  bool SetExtraIntProperty(int prop, qint32 value) override;
  bool GetExtraIntProperty(int prop, qint32& value) const override;
  virtual int GetWidth() const { return 0; }
  virtual int GetHeight() const { return 0; }
  virtual int GetLeftOverhang() const { return 0; }
  // Places what the item shows as child widgets of the view (a control,
  // a table's cell editor and its cells' controls) at X, Y of the view.
  virtual void MoveControlTo(int /*x*/, int /*y*/, bool /*adjustY*/) {}
  bool DeleteProtected = false;
};

class TRVFullLineItemInfo : public TRVNonTextItemInfo {
 public:
  using TRVNonTextItemInfo::TRVNonTextItemInfo;
  bool GetBoolValue(int prop) const override;
};

class TRVBreakItemInfo : public TRVFullLineItemInfo {
 public:
  explicit TRVBreakItemInfo(TCustomRVData* rvData = nullptr);
  TRVBreakItemInfo(TCustomRVData* rvData, int width, int style, qint32 color);
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVBreakItemInfo(d); }
  bool GetBoolValue(int prop) const override;
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  QByteArray AsText(int lineWidth, TCustomRVData*, const QByteArray&, bool, bool) const override;
  QByteArray GetRVFExtra(const TCustomRVData* rvData) const override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;
  quint8 LineWidth = 1;
  quint8 LineStyle = 0;  // 0 line, 1 rectangle, 2 sunken 3-D line
  qint32 LineColor = rvclNone;
};

class TRVRectItemInfo : public TRVNonTextItemInfo {
 public:
  using TRVNonTextItemInfo::TRVNonTextItemInfo;
  void AssignItem(const TCustomRVItemInfo& source) override;
  QByteArray GetRVFExtra(const TCustomRVData* rvData) const override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  void SaveRVFExtraProperties(QByteArray& stream) const override;
  bool SetExtraIntProperty(int prop, qint32 value) override;
  bool GetExtraIntProperty(int prop, qint32& value) const override;
  virtual int GetDescent() const { return Spacing; }
  qint32 MinHeightOnPage = 0;
  quint8 VAlign = 0;  // 0 baseline, 1 middle
  qint32 VShift = 0;
  bool VShiftAbs = false;
  qint32 Spacing = 1;
};

class TRVTabItemInfo : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVTabItemInfo(d); }
  int GetAssociatedTextStyleNo() const override { return TextStyleNo; }
  void SetAssociatedTextStyleNo(int value) override { TextStyleNo = value; }
  bool GetBoolValue(int prop) const override;
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  QByteArray AsText(int, TCustomRVData*, const QByteArray&, bool, bool) const override { return "\t"; }
  QByteArray GetRVFExtra(const TCustomRVData* rvData) const override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;
  void MarkStylesInUse(TRVIntegerList& usedText, TRVIntegerList& usedPara,
                       TRVIntegerList& usedList) const override;
  void UpdateStyles(const TRVIntegerList& textMap, const TRVIntegerList& paraMap,
                    const TRVIntegerList& listMap) override;
  qint32 TextStyleNo = 0;
  QByteArray Leader;
};

class TRVGraphicItemInfo : public TRVRectItemInfo {
 public:
  explicit TRVGraphicItemInfo(TCustomRVData* rvData = nullptr);
  TRVGraphicItemInfo(TCustomRVData* rvData, std::unique_ptr<TRVGraphic> image, int vAlign);
  ~TRVGraphicItemInfo() override;
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVGraphicItemInfo(d); }
  bool GetBoolValue(int prop) const override;
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  int GetImageWidth() const;
  int GetImageHeight() const;
  // Printed over pages when it has a minimal part height and its own size.
  TRVDrawLineInfo* CreatePrintingDrawItem(TCustomRVData* rvData, const TRVDeviceResolutions& sad) const override;
  int GetWidth() const override { return GetImageWidth() + 2 * Spacing; }
  int GetHeight() const override { return GetImageHeight() + 2 * Spacing; }
  void SaveRVFExtraProperties(QByteArray& stream) const override;
  bool SetExtraIntProperty(int prop, qint32 value) override;
  bool GetExtraIntProperty(int prop, qint32& value) const override;
  bool SetExtraStrProperty(int prop, const QByteArray& value) override;
  bool GetExtraStrProperty(int prop, QByteArray& value) const override;
  bool ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode, int lineNo,
                   int lineCount, QByteArray& name, int& readMode, int& readState) override;
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;

  std::unique_ptr<TRVGraphic> Image;
  qint32 ImageWidth = 0;
  qint32 ImageHeight = 0;
  bool NoHTMLImageSize = false;
  QByteArray Alt;
  QByteArray ImageFileName;

 private:
  // Reading state: a class name not known by name, decided by the body.
  QByteArray pendingClass_;
};

class TRVHotGraphicItemInfo : public TRVGraphicItemInfo {
 public:
  using TRVGraphicItemInfo::TRVGraphicItemInfo;
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVHotGraphicItemInfo(d); }
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
};

class TRVBulletItemInfo : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVBulletItemInfo(d); }
  bool GetBoolValue(int prop) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  virtual int GetImageIndex(bool hot) const { return ImageIndex; }
  int GetImageWidth() const { return ImageList ? ImageList->Width() : 0; }
  int GetImageHeight() const { return ImageList ? ImageList->Height() : 0; }
  int GetWidth() const override { return GetImageWidth() + 2 * Spacing; }
  int GetHeight() const override { return GetImageHeight() + 2 * Spacing; }
  QByteArray GetRVFExtra(const TCustomRVData* rvData) const override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  void SaveRVFExtraProperties(QByteArray& stream) const override;
  bool SetExtraIntProperty(int prop, qint32 value) override;
  bool GetExtraIntProperty(int prop, qint32& value) const override;
  bool ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode, int lineNo,
                   int lineCount, QByteArray& name, int& readMode, int& readState) override;
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;

  TCustomImageList* ImageList = nullptr;  // not owned
  qint32 ImageListTag = 0;
  qint32 ImageIndex = 0;
  bool NoHTMLImageSize = false;

 protected:
  bool checkImageIndex(qint32& index, TCustomRVData* rvData);
};

class TRVHotspotItemInfo : public TRVBulletItemInfo {
 public:
  using TRVBulletItemInfo::TRVBulletItemInfo;
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVHotspotItemInfo(d); }
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  int GetImageIndex(bool hot) const override { return hot ? HotImageIndex : ImageIndex; }
  QByteArray GetRVFExtra(const TCustomRVData* rvData) const override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  void SaveRVFExtraProperties(QByteArray&) const override {}
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;
  qint32 HotImageIndex = 0;
};

// One data line of a record kept as it was read.
struct TRVRawLine {
  bool Binary = false;
  QByteArray Bytes;
  bool operator==(const TRVRawLine&) const = default;
};

// An object whose record the engine does not interpret (embedded
// controls): the header tail and the data lines
// after the name are kept byte for byte and written back unchanged. No class
// is ever created from a name stored in a document.
class TRVRawRecordItemInfo : public TRVRectItemInfo {
 public:
  TRVRawRecordItemInfo(TCustomRVData* rvData, int styleNo);
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override {
    return new TRVRawRecordItemInfo(d, StyleNo);
  }
  bool GetBoolValue(int prop) const override;
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  bool ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode, int lineNo,
                   int lineCount, QByteArray& name, int& readMode, int& readState) override;
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;

  QByteArray HeaderTail;
  int RecordReadMode = 0;
  QList<TRVRawLine> Lines;  // the lines after the item name

  // An embedded control stored with its body: the class and size its
  // stream names. No control of that class exists here, so the document
  // shows a placeholder of that size.
  QByteArray ControlClassName;
  int ControlWidth = 0, ControlHeight = 0;
  int GetWidth() const override;
  int GetHeight() const override;

 protected:
  // A control body that is not a streamed control, skipped as the
  // document's options allow: the reader drops the item.
  bool unreadable_ = false;
};

// An embedded window control. The item owns its widget, a child of the
// document's control (its viewport) while the item is in a document, and of
// nothing while an undo record holds the item. A stored control that cannot
// be made here (a class outside the list of control classes) keeps its
// record as bytes and shows a stand-in of its stored size.
class TRVControlItemInfo : public TRVRawRecordItemInfo {
 public:
  explicit TRVControlItemInfo(TCustomRVData* rvData);
  // Takes Control.
  TRVControlItemInfo(TCustomRVData* rvData, QWidget* control, int vAlign);
  ~TRVControlItemInfo() override;
  TCustomRVItemInfo* CreateNew(TCustomRVData* d) const override { return new TRVControlItemInfo(d); }

  QWidget* Control() const;
  // Takes the widget (the old one is freed); null leaves a stand-in.
  void SetControl(QWidget* control);
  // Gives the widget up without freeing it.
  QWidget* TakeControl();

  bool Resizable = false;
  // 1..100: the control's width in percent of the document width.
  qint32 PercentWidth = 0;
  bool HasPercentWidth() const { return PercentWidth >= 1 && PercentWidth <= 100; }

  int GetImageWidth() const;
  int GetImageHeight() const;
  int GetWidth() const override;
  int GetHeight() const override;
  int GetMinWidth() const override;
  void OnDocWidthChange(int docWidth) override { UpdateSizeForDocWidth(docWidth, false); }
  // Printing leaves the control's own width alone.
  void UpdateSizeForDocWidth(int docWidth, bool printing);
  // X, Y: the item's place in the coordinates of the control's parent. The
  // control's Tag keeps its unclamped top; with AdjustY the top follows it.
  void MoveControlTo(int x, int y, bool adjustY) override;
  bool OwnsControl(const QWidget* control) const;
  void Focus();

  bool GetBoolValue(int prop) const override;
  bool GetBoolValueEx(int prop, const TRVStyle* style) const override;
  void AssignItem(const TCustomRVItemInfo& source) override;
  void Inserting(TCustomRVData* rvData, QByteArray& text, bool safe) override;
  void MovingToUndoList(int itemNo, TCustomRVData* rvData) override;
  void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override;
  QByteArray AsText(int lineWidth, TCustomRVData* rvData, const QByteArray& text, bool textOnly,
                    bool unicode) const override;
  // The control drawn for printing and off-screen drawing, Width pixels
  // wide when given (a control sized in percent of the printed width);
  // only the piece Part of it (its coordinates at that width) when given.
  QImage PrintImage(int width = -1, const QRect& part = QRect()) const;
  // Printed over pages like a picture when it has a minimal part height.
  TRVDrawLineInfo* CreatePrintingDrawItem(TCustomRVData* rvData, const TRVDeviceResolutions& sad) const override;

  void SaveRVFExtraProperties(QByteArray& stream) const override;
  bool SetExtraIntProperty(int prop, qint32 value) override;
  bool GetExtraIntProperty(int prop, qint32& value) const override;
  bool ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) override;
  bool ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode, int lineNo,
                   int lineCount, QByteArray& name, int& readMode, int& readState) override;
  void SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
               const QByteArray& paraNo, const QByteArray& name,
               bool forceSameAsPrev) const override;

 private:
  void adopt(QWidget* control, TCustomRVData* rvData, qsizetype firstExtraLine, qsizetype endExtraLine);
  // Turns the item into a stand-in holding Bytes (a streamed control) as a
  // binary record.
  void keepAsRecord(const QByteArray& bytes);
  QPointer<QObject> control_;
};

// The class name and size that a streamed component ("TPF0") gives; false
// for bytes that are not one.
bool ReadComponentStreamHeader(const QByteArray& data, QByteArray& className, int& width, int& height);

// Factory and registry.
using TRVItemFactory = TCustomRVItemInfo* (*)(TCustomRVData*, int styleNo);
TCustomRVItemInfo* CreateRichTextItem(int styleNo, TCustomRVData* rvData);
// Only numbers below -9; raises ERichTextError for a number taken by another class.
void RegisterRichTextItemClass(int styleNo, TRVItemFactory factory);
// A copy of Source (through its virtual constructor), its checkpoint when
// asked, and its tag.
TCustomRVItemInfo* DuplicateItem(const TCustomRVItemInfo& source, TCustomRVData* rvData,
                                 bool copyCheckpoint);

}  // namespace tavolin
