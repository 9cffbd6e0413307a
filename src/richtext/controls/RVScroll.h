#pragma once
// The scrolling base of the rich-text controls: scroll positions and ranges
// (vertical in steps of VSmallStep pixels, horizontal in pixels), the two
// scroll bars, keyboard and wheel scrolling, the border, the drop-target
// hooks an editor fills in, and the sub-document that holds a cell editor.

#include <QAbstractScrollArea>
#include <QVector>
#include <QRgb>

#include <functional>

class QMimeData;

namespace tavolin {

// Embedded controls keep their y position in the view, unclamped, as their
// Tag; the window system only gets tops within -10000..10000 (GetTagTop), so
// controls far outside the view do not overflow its coordinates. A widget
// that never got a Tag counts its own top.
int GetControlTag(const QWidget* control);
void SetControlTag(QWidget* control, int tag);
int GetTagTop(const QWidget* control);
inline constexpr int kMaxControlTop = 10000;

class TCustomRVData;
class TCustomRVItemInfo;

enum TRVScrollerBorder { rvsbNone, rvsbSingle };
enum TRVPaletteAction { rvpaDoNothing, rvpaAssignPalette, rvpaCreateCopies, rvpaCreateCopiesEx };

class TRVScroller : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TRVScroller(QWidget* parent = nullptr);
  ~TRVScroller() override;

  // ---- properties ---------------------------------------------------------
  TRVScrollerBorder BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TRVScrollerBorder value);
  int VSmallStep() const { return vSmallStep_; }
  virtual void SetVSmallStep(int value);
  bool Tracking() const { return tracking_; }
  void SetTracking(bool value);
  bool FullRepaintOnScroll = false;
  bool VScrollVisible() const { return vScrollVisible_; }
  void SetVScrollVisible(bool value);
  bool HScrollVisible() const { return hScrollVisible_; }
  void SetHScrollVisible(bool value);
  TRVPaletteAction DoInPaletteMode = rvpaCreateCopies;
  int BiDiMode() const { return biDiMode_; }
  virtual void SetBiDiMode(int value);
  bool UseXPThemes = true;
  bool KeepVScrollBar = false;
  int LineStep = 1;
  int WheelStep = 2;
  bool KeyboardScrolling = true;
  std::function<void(TRVScroller*)> OnVScrolled, OnHScrolled;

  // Positions: HPos in pixels, VPos in steps; sizes: XSize in pixels, YSize in steps.
  int HPos() const { return hPos_; }
  int VPos() const { return vPos_; }
  int XSize() const { return xSize_; }
  int YSize() const { return ySize_; }
  int VScrollMax() const { return vScrollMax_; }
  int VScrollPage() const { return vScrollPage_; }
  int HScrollMax() const { return hScrollMax_; }
  int HScrollPage() const { return hScrollPage_; }

  void UpdateScrollRanges(int xSize, int ySize, bool updateH, bool keepVBar);
  virtual void SetVPos(int value, bool redraw);
  virtual void SetHPos(int value);
  void ScrollTo(int y) { SetVPos(y / vSmallStep_, true); }
  void ScrollToNoRedraw(int y) { SetVPos(y / vSmallStep_, false); }
  void ScrollVertical(int pos) { SetVPos(pos, true); }
  // Moves the viewport's child widgets with the text: with DY each Tag
  // grows by DY and the top becomes GetTagTop; with DX the left grows by DX.
  void ScrollChildren(int dx, int dy);
  virtual void ResetScrollPos();
  virtual void UpdateScrollBars();
  virtual int GetDefaultSmallStep() const { return 10; }
  // The 216-colour cube of palette displays (red changing fastest).
  static QVector<QRgb> GenerateLogPalette();

  // ---- the sub-document that holds a cell editor --------------------------
  void SetChosen(TCustomRVData* rvData, TCustomRVItemInfo* item);
  void UnassignChosen(TCustomRVData* rvData);
  TCustomRVData* ChosenRVData() const { return chosenData_; }
  TCustomRVItemInfo* ChosenItem() const { return chosenItem_; }

  // ---- drop target hooks (an editor accepts drops) -------------------------
  virtual bool DropTargetEnter(const QMimeData* data, int x, int y);
  virtual void DropTargetLeave() {}
  virtual bool DropTargetOver(const QMimeData* data, int x, int y);
  virtual bool DropTargetDrop(const QMimeData* data, Qt::DropAction& action, int x, int y);
  virtual bool CanAcceptDropFormat(const QString& /*mimeType*/) const { return false; }

 protected:
  virtual void DoVScrolled();
  virtual void DoHScrolled();
  // The view moved by dx, dy pixels (already applied to the positions).
  virtual void ScrollView(int dx, int dy);
  bool Destroying = false;

  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void syncBar(bool vertical);
  TRVScrollerBorder borderStyle_ = rvsbNone;
  int vSmallStep_ = 10;
  bool tracking_ = true;
  bool vScrollVisible_ = true, hScrollVisible_ = true;
  int biDiMode_ = 0;
  int hPos_ = 0, vPos_ = 0, xSize_ = 0, ySize_ = 0;
  int vScrollMax_ = -1, vScrollPage_ = 0, hScrollMax_ = -1, hScrollPage_ = 0;
  bool updating_ = false;
  bool settingBars_ = false;
  // Wheel movement not yet scrolled: eighths of a degree times steps per
  // notch, and pixels.
  int wheelRemainder_ = 0, pixelRemainder_ = 0;
  TCustomRVData* chosenData_ = nullptr;
  TCustomRVItemInfo* chosenItem_ = nullptr;
};

}  // namespace tavolin
