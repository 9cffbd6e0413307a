#pragma once
// The off-screen renderer: lays a document out for a device and a width,
// splits it into pages of given heights and draws a chosen page onto any
// painter (a QImage when a text box is published as a picture, a preview).

#include <QRect>

#include <functional>

#include "richtext/layout/PtblRVData.h"
#include "richtext/layout/RVPrint.h"

class QPainter;
class QPaintDevice;

namespace tavolin {

class TRVReportHelper;

// The document the renderer lays out, with its pages.
class TReportRVData : public TCustomMainPtblRVData {
 public:
  // Where the next page starts; a copy is kept for the page before.
  struct PageState {
    int NextDrawItem = 0;
    int TopOffset = 0;
    int PartSpace = 0;
    int PageStartY = 0;
    int PageHeight = 0;
    bool InSplitItem = false;
  };
  PageState Next, Prev;
  bool Formatted = false;
  // The renderer is loaded with a document of its own.
  bool ShareItems() const override { return false; }
  bool CanUseCustomPPI() const override { return true; }

  void DoDrawHyperlink(TCustomRVData* rvData, int itemNo, const QRect& rect) override;
  void DoDrawCheckpoint(TCustomRVData* rvData, int itemNo, int x, int y) override;

 private:
  friend class TRVReportHelper;
  TRVReportHelper* helper_ = nullptr;
};

class TRVReportHelper : public TCustomRVPrint {
 public:
  TRVReportHelper();

  TReportRVData& RichText() { return data_; }
  // Lays the document out for Width device pixels of Device (null: the
  // engine's 96 dpi); the top and bottom margins are left out of the layout
  // and added to each page. The pass counter wraps after 9999.
  void Init(const QPaintDevice* device, int width);
  void Init(int width) { Init(nullptr, width); }
  // Lays out the next page of at most PageHeight device pixels (margins
  // included); false when the whole document already stands on pages.
  bool FormatNextPage(int pageHeight);
  // Draws page PageNo (1-based) with the page's top-left at the painter's
  // origin, Height device pixels high; nothing for a page that does not exist.
  void DrawPage(int pageNo, QPainter& painter, bool preview, int height);
  int PagesCount() const { return data_.Pages.Count(); }

  TRVColorMode ColorMode() const { return data_.ColorMode; }
  void SetColorMode(TRVColorMode mode) { data_.ColorMode = mode; }
  bool TransparentBackground() const { return data_.TransparentBackground; }
  void SetTransparentBackground(bool value) { data_.TransparentBackground = value; }

  std::function<void(TCustomRVData* rvData, int itemNo, const QRect& rect)> OnDrawHyperlink;
  std::function<void(TCustomRVData* rvData, int itemNo, int x, int y)> OnDrawCheckpoint;

  // Height of the content of the page formatted last.
  int LastPageHeight = 0;
  int PassCounter = 0;

 private:
  TReportRVData data_;
};

}  // namespace tavolin
