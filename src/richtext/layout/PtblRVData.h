#pragma once
// Printable documents: a document laid out for a device, cut into pages of
// given heights and drawn page by page onto any painter (a printer, a
// picture, a preview). The layout is in the device's pixels with fonts
// made for its resolution; style values are converted through the
// screen-and-device record.

#include <QHash>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

#include "richtext/document/CRVFData.h"
#include "richtext/layout/DLines.h"
#include "richtext/io/RVFuncs.h"

class QImage;
class QPainter;
class QPaintDevice;

namespace tavolin {

class TCustomRVPrint;
class TRVGraphicItemInfo;
class TRVRectItemInfo;
class TRVControlItemInfo;
class TRVRawRecordItemInfo;
class TRVTablePrintInfo;
class TRVMarkerList;
class TRVMarkerItemInfo;

// One page of a paginated document.
class TRVPageInfo {
 public:
  // Copies where the page starts, not the split-item part.
  void Assign(const TRVPageInfo& source) {
    PageTopY = source.PageTopY;
    FirstDrawItem = source.FirstDrawItem;
  }
  qint32 PageTopY = 0;       // document y (device pixels) of the page's content top
  qint32 FirstDrawItem = 0;  // first draw item on the page
  qint32 FirstPart = 0;      // 1-based part of a split first draw item; 0: whole
  qint32 FirstPartTopY = 0;  // document y matching the top of that part
};

// The pages in order; page numbers are 1-based.
class TRVPageCollection {
 public:
  int Count() const { return int(pages_.size()); }
  TRVPageInfo& Add() { return pages_.emplace_back(); }
  TRVPageInfo& Items(int index) { return pages_[size_t(index)]; }
  const TRVPageInfo& Items(int index) const { return pages_[size_t(index)]; }
  void Clear() { pages_.clear(); }

 private:
  std::vector<TRVPageInfo> pages_;
};

// A picture part: rows ImgTop .. ImgTop + ImgHeight of the shown picture.
class TRVImagePrintPart : public TRVMultiDrawItemPart {
 public:
  int GetPartStart() const override { return ImgTop; }
  qint32 ImgTop = 0;
  qint32 ImgHeight = 0;
};

// A picture or control with a minimal height on a page, printed over
// several pages.
class TRVMultiImagePrintInfo : public TRVMultiDrawItemInfo {
 public:
  TRVMultiImagePrintInfo(const TRVRectItemInfo* item, const TRVDeviceResolutions& sad)
      : item_(item), sad_(sad) {}
  bool InitSplit() override;
  bool CanSplitFirst(int y) override;
  bool SplitAt(int y) override;
  const TRVImagePrintPart* Part(int index) const {
    return static_cast<const TRVImagePrintPart*>(PartsList[size_t(index)].get());
  }
  // Device pixels above the picture's rows in part PartNo: the piece's
  // spacing in the first part; later parts go on at their page's top.
  int PartTopSpacing(int partNo) const;

 private:
  int shownHeight() const;
  int spacing() const;
  const TRVRectItemInfo* item_;
  TRVDeviceResolutions sad_;
};

// A document that draws one page at a time.
class TCustomPrintableRVData : public TCustomRVFormattedData {
 public:
  TCustomPrintableRVData();
  ~TCustomPrintableRVData() override;

  // Draws page PageNo with the print area's origin where the page's
  // margins put it. Preview: drawn for display; Correction is kept for
  // callers (layout and drawing share one resolution, so text needs none).
  virtual void DrawPage(int pageNo, QPainter& painter, bool preview, bool correction);

  virtual const TRVBackground* GetPrintBackground() const { return nullptr; }
  virtual int GetPageYShift(int /*pageNo*/) const { return 0; }
  virtual int GetPagePartYShift(int /*pageNo*/) const { return 0; }
  virtual int GetPrintAreaTop() const { return 0; }
  virtual int GetPrintAreaLeft(int /*pageNo*/) const { return 0; }
  virtual void AfterPageBackground(QPainter&, int /*pageNo*/, bool /*preview*/, bool /*correction*/) {}
  virtual void AfterPagePaint(QPainter&, int /*pageNo*/, bool /*preview*/) {}
  // The draw items of a page: first, the 0-based part of a split first one
  // (-1: whole) and last.
  virtual void GetPageDrawItems(int pageNo, int& firstDItemNo, int& firstPart, int& lastDItemNo) const;
  virtual void CheckPageNo(int /*pageNo*/) const {}
  TRVColorMode GetColorMode() const override { return rvcmPrinterColor; }
  bool Printing() const override { return true; }
  // A printable copy shows its source's items (TakeItemsFrom).
  bool ShareItems() const override { return true; }
  virtual void DoDrawHyperlink(TCustomRVData* /*rvData*/, int /*itemNo*/, const QRect& /*rect*/) {}
  virtual void DoDrawCheckpoint(TCustomRVData* /*rvData*/, int /*itemNo*/, int /*x*/, int /*y*/) {}
  virtual TCustomRVData* GetPrintSourceData() { return this; }
  // Text styles may take the style sheet's own resolution (the report's
  // control allows it).
  virtual bool CanUseCustomPPI() const { return false; }
  int GetFontPpi() const override;
  // The colour the page is filled with; clNone: nothing is filled.
  virtual TColor GetPageColor() const { return Color; }
  // Device size of the print area (the hidden control's client area).
  virtual int GetPrintAreaWidth() const { return 0; }
  virtual int GetPrintAreaHeight() const { return 0; }

  // Pictures, picture markers and controls print flattened onto what lies
  // behind them.
  bool PrintThroughBitmap(QPainter& painter, int drawItemNo, int x, int y) override;
  // The picture the print component gives for a control; null when it
  // gives none.
  QImage ComponentPicture(const TRVRawRecordItemInfo& control) const;
  // Fills Bitmap (device pixels) with what lies behind it when its corner
  // stands at PagePos on the page being drawn, inside paragraph ParaNo of
  // this document: the page's background picture where the paragraph has
  // no colour, else the paragraph's colour, else the document's (nothing:
  // left clear); then ItemBackground, the printed table that holds the
  // asking cell, adds its own background and the cell's.
  virtual void PaintBackgroundToBitmap(const QPoint& pagePos, int paraNo, const TRVTablePrintInfo* itemBackground,
                                       QImage& bitmap);
  // Markers of items shown from another document print with numbers of
  // this document's own: its markers counted in its own order after the
  // markers that lie before it, the source's markers left alone.
  QString MarkerDisplayText(const TRVListLevel& level, const TRVMarkerItemInfo& marker) const override;
  // This document's own copy of a shown marker, numbered for printing;
  // null for a marker it does not show.
  const TRVMarkerItemInfo* PrintedMarker(const TRVMarkerItemInfo* shown) const;
  TRVMarkerItemInfo* MarkerForLayout(TRVMarkerItemInfo* shown) override;
  // Numbers the markers again when next asked (list styles may have changed).
  void ForgetMarkerNumbers();
  // The markers counted before this document's own when it is printed.
  virtual TRVMarkerList* PrevMarkersForPrint() const { return nullptr; }

  // Where (x, y) of the painter lands on the page being drawn.
  QPoint PagePos(const QPainter& painter, const QPoint& at) const;

  // Draws every draw item with the document's corner at the painter's
  // origin (a cell's copy inside its printed table), reporting its
  // hyperlinks and checkpoints where they stand on the page being drawn.
  void DrawInside(QPainter& painter);

  int CurrentPage = 0;
  int CurrentItemY = 0;
  const TRVDrawLineInfo* CurrentDrawItem = nullptr;
  // The painter's mapping when the page being drawn began: what documents
  // drawn inside this one report is in that page's coordinates.
  QTransform PageTransform;

 protected:
  // The page's background picture in screen pixels while a page is drawn.
  std::unique_ptr<QImage> PageBackground;
  // Reports draw item I's hyperlink and, at its item's first draw item
  // unless the page begins inside it, its checkpoint; (dx, dy) moves the
  // document's coordinates onto the page.
  void reportDrawItem(int i, int dx, int dy, bool beginsInside);
  // The paragraph background behind a part of an object split over pages.
  void drawSplitPartBackground(QPainter& painter, const TRVDrawLineInfo& di, int partNo, int xShift, int y);

 private:
  void drawSplitPart(QPainter& painter, const TRVDrawLineInfo& di, int partNo, int x, int y);
  // Puts the item over Target (device pixels) on the page through the item
  // bitmap, band by band over the part the painter can show, so that the
  // memory it takes is bounded whatever the item's size on the device:
  // each band is filled with what lies behind it in paragraph ParaNo and
  // Draw paints the item into it with Target's corner at 0, 0.
  void printThroughItemBitmap(QPainter& painter, const QRect& target, int paraNo,
                              const std::function<void(QPainter&)>& draw);
  // The part of Target the painter can show (its device, its clip).
  static QRect shownPart(const QPainter& painter, const QRect& target);
  // A live control drawn over Target, only the piece of it that Shown
  // covers: Area is the piece of the control (its coordinates at Width,
  // -1: its own width) that Target stands for.
  static void drawControlInto(QPainter& bp, const TRVControlItemInfo& control, int width, const QRectF& area,
                              const QRect& target, const QRect& shown);
  // Reused by the pictures of a page.
  std::unique_ptr<QImage> itemBitmap_;
  void numberMarkers() const;
  // Copies of the shown markers in document order, and which copy stands
  // for which shown marker; built for the shown items' version.
  mutable std::unique_ptr<TRVMarkerList> printMarkers_;
  mutable QHash<const TRVMarkerItemInfo*, const TRVMarkerItemInfo*> printMarkerOf_;
  mutable quint64 numberedVersion_ = 0;
  void drawControlPart(QPainter& painter, const TRVDrawLineInfo& di, const TRVControlItemInfo& control, int partNo,
                       int x, int y);
};

// The printable copy of a document drawn inside a rectangle of its parent
// printable document (a table cell): it shows its source's items, laid out
// at the width the parent gives it in the parent's device pixels.
class TRectPtblRVData : public TCustomPrintableRVData {
 public:
  TRectPtblRVData(TCustomRVFormattedData& source, TCustomPrintableRVData* parent);

  const TRVDeviceResolutions& GetScreenAndDevice() const override { return ParentPrintData->GetScreenAndDevice(); }
  TRVColorMode GetColorMode() const override { return ParentPrintData->GetColorMode(); }
  bool CanUseCustomPPI() const override { return ParentPrintData->CanUseCustomPPI(); }
  int GetAreaWidth() const override { return Width; }
  int GetAreaHeight() const override { return Height; }
  TCustomRVData* GetParentData() const override { return ParentPrintData; }
  const TCustomRVData* GetRootData() const override { return ParentPrintData->GetRootData(); }
  TCustomRVData* GetRootData() override { return ParentPrintData->GetRootData(); }
  quint32 GetOptions() const override;
  int GetPageYShift(int /*pageNo*/) const override { return -(CellTop + DY); }
  int GetPrintAreaTop() const override { return CellTop + DY; }
  int GetPrintAreaLeft(int /*pageNo*/) const override { return CellLeft + DX; }
  void DoDrawHyperlink(TCustomRVData* rvData, int itemNo, const QRect& rect) override {
    ParentPrintData->DoDrawHyperlink(rvData, itemNo, rect);
  }
  void DoDrawCheckpoint(TCustomRVData* rvData, int itemNo, int x, int y) override {
    ParentPrintData->DoDrawCheckpoint(rvData, itemNo, x, y);
  }
  TCustomRVData* GetPrintSourceData() override { return SourceData; }
  // The rectangle's owner paints what lies behind it.
  TColor GetPageColor() const override { return clNone; }

  TCustomRVFormattedData* SourceData;
  TCustomPrintableRVData* ParentPrintData;
  // Device pixels: the cell's corner in its table, the padding before the
  // content, and the content area.
  int CellLeft = 0, CellTop = 0, DX = 0, DY = 0, Width = 0, Height = 0;
  // The cell has no colour of its own: what lies behind it is its parent's.
  bool UseParentBackground = false;
  TColor CellColor = clNone;

 protected:
  // Tables inside get print records of their own.
  TRVDrawLineInfo* NewDrawItem(int itemNo) override;
};

// The printable data of a whole document: its pages, device scaling,
// margins, colour mode and the paginator.
class TCustomMainPtblRVData : public TCustomPrintableRVData {
 public:
  TCustomMainPtblRVData();
  ~TCustomMainPtblRVData() override;

  // Device resolutions from the device the document is printed on (null:
  // the engine's own resolution); the saved margins become device pixels.
  void PrepareScaling(const QPaintDevice* device);
  // Adds the next page; the caller keeps the five state values between
  // calls. All measures are device pixels.
  void FormatPages(int& nextDrawItem, int& topOffset, int pageHeight, bool& inSplitItem, int& partSpace,
                   int& pageStartY);
  // Called after each page is formatted.
  virtual void PageFormatted() {}

  void DrawPage(int pageNo, QPainter& painter, bool preview, bool correction) override;
  void CheckPageNo(int pageNo) const override;
  void GetPageDrawItems(int pageNo, int& firstDItemNo, int& firstPart, int& lastDItemNo) const override;
  int GetPageYShift(int pageNo) const override;
  int GetPagePartYShift(int pageNo) const override;
  int GetPrintAreaTop() const override { return PageMarginTop; }
  int GetPrintAreaLeft(int /*pageNo*/) const override { return PageMarginLeft; }
  const TRVBackground* GetPrintBackground() const override { return Background; }
  TRVColorMode GetColorMode() const override { return ColorMode; }
  const TRVDeviceResolutions& GetScreenAndDevice() const override { return ScreenAndDevice; }
  TColor GetPageColor() const override { return TransparentBackground ? clNone : Color; }
  int GetPrintAreaWidth() const override { return ClientWidth; }
  int GetPrintAreaHeight() const override { return ClientHeight; }
  void Clear() override;
  void ItemsDetached() override;
  // Markers before the printed part (read from a stored part's document),
  // created when asked.
  TRVMarkerList* GetPrevMarkers() override;
  TRVMarkerList* PrevMarkersForPrint() const override { return MarkerList.get(); }
  // Margins and widths of a stored layout; a layout of a part of a document
  // also says which list its first paragraph continues and whether its last
  // line is justified like the others.
  void ApplyLayoutInfo(const TRVLayoutInfo& layout);
  bool GetFirstItemMarker(int& listNo, int& level) const override;
  int GetBiDiMode() const override { return BiDiMode; }

  TCustomRVPrint* PrintOwner = nullptr;
  int TopMarginDevice = 0, BottomMarginDevice = 0;
  TRVDeviceResolutions ScreenAndDevice;
  TRVPageCollection Pages;
  int SavedTopMargin = 0, SavedBottomMargin = 0;
  bool TransparentBackground = false;
  int PageMarginLeft = 0, PageMarginTop = 0, PageMarginRight = 0, PageMarginBottom = 0;
  TRVColorMode ColorMode = rvcmPrinterColor;
  // Device size of the hidden control's client area.
  int ClientWidth = 0, ClientHeight = 0;
  // The direction of the printed document (the source's, or a stored one).
  int BiDiMode = 0;
  bool ContinuesList = false;
  int FirstMarkerListNo = -1, FirstMarkerLevel = -1;
  // The markers that lie before the printed part; they own themselves.
  std::unique_ptr<TRVMarkerList> MarkerList;

 protected:
  TRVDrawLineInfo* NewDrawItem(int itemNo) override;

 private:
  int dTop(int d) const;
  int dBottom(int d) const;
  int sb(int d) const;
  int sa(int d) const;
  bool isLineStart(int d) const;
  bool isParaStart(int d) const;
  int paraOptions(int d) const;
  int chooseBreak(int nextDrawItem, int topOffset) const;
  void addPage(int firstDrawItem, int pageTopY, int firstPart);
};

}  // namespace tavolin
