/*
 * Renders a document off screen for a device and a width. TReportRVData hands hyperlink and
 * checkpoint drawing to the handlers of the helper that owns it. Init lays the whole document out
 * once. Each FormatNextPage call then cuts one more page of a given height, keeping the cut
 * position in Next and a copy in Prev, and sets LastPageHeight. DrawPage sets the page height and
 * draws.
 */
#include "richtext/layout/RVReport.h"

#include <QPainter>

#include <algorithm>

#include "richtext/style/RVStyle.h"

namespace tavolin {

void TReportRVData::DoDrawHyperlink(TCustomRVData* rvData, int itemNo, const QRect& rect) {
  // Nothing is drawn when the helper or its handler is missing.
  if (helper_ && helper_->OnDrawHyperlink) helper_->OnDrawHyperlink(rvData, itemNo, rect);
}

void TReportRVData::DoDrawCheckpoint(TCustomRVData* rvData, int itemNo, int x, int y) {
  if (helper_ && helper_->OnDrawCheckpoint) helper_->OnDrawCheckpoint(rvData, itemNo, x, y);
}

TRVReportHelper::TRVReportHelper() {
  SetData(&data_);
  // The back link lets the data reach this helper's handlers.
  data_.helper_ = this;
  data_.ColorMode = rvcmColor;
}

void TRVReportHelper::Init(const QPaintDevice* device, int width) {
  // The counter runs 0..9999, so 9999 wraps to 0.
  PassCounter = PassCounter >= 9999 ? 0 : PassCounter + 1;
  data_.Pages.Clear();
  // Both page states are reset, so pagination restarts at the first draw item.
  data_.Next = data_.Prev = TReportRVData::PageState();
  data_.PageMarginLeft = data_.PageMarginTop = data_.PageMarginRight = data_.PageMarginBottom = 0;
  data_.SavedTopMargin = data_.TopMargin;
  data_.SavedBottomMargin = data_.BottomMargin;
  data_.TopMargin = data_.BottomMargin = 0;
  data_.PrepareScaling(device);
  data_.ForgetMarkerNumbers();
  width = std::max(0, width);
  // ClientHeight is replaced by DrawPage's height when a page is drawn.
  data_.ClientWidth = data_.ClientHeight = width;
  // The lines are laid out in the device's pixels; the text width limit
  // stays a screen value as every style value does.
  const int screenWidth = DeviceToScreenX(width, data_.ScreenAndDevice);
  data_.AreaWidth = width;
  // The width limit is the screen width minus the document's left and right margins, and never
  // below 0.
  data_.MaxTextWidth = std::max(0, screenWidth - data_.LeftMargin - data_.RightMargin);
  data_.Format();
  data_.TopMargin = data_.SavedTopMargin;
  data_.BottomMargin = data_.SavedBottomMargin;
  // FormatNextPage refuses to work until this flag is set.
  data_.Formatted = true;
}

bool TRVReportHelper::FormatNextPage(int pageHeight) {
  TReportRVData::PageState& s = data_.Next;
  const int count = data_.DrawItems.Count();
  // Returns false before Init, for an empty layout, or once every draw item has been placed.
  if (!data_.Formatted || count == 0 || s.NextDrawItem >= count) return false;
  data_.Prev = s;
  // A part left over from the page before gets the room of the new height.
  if (s.InSplitItem && data_.Pages.Count() > 0) s.PartSpace += pageHeight - s.PageHeight;
  s.PageHeight = pageHeight;
  const int contentHeight = pageHeight - data_.TopMarginDevice - data_.BottomMarginDevice;
  const int before = data_.Pages.Count();
  data_.FormatPages(s.NextDrawItem, s.TopOffset, contentHeight, s.InSplitItem, s.PartSpace, s.PageStartY);
  // The whole document is placed, so the last page's height is where the document ends.
  if (s.NextDrawItem >= count && !s.InSplitItem) {
    LastPageHeight = LastPageBottom;
  } else if (data_.Pages.Count() > std::max(1, before)) {
    // The page just closed ends where the new one starts.
    const int closed = data_.Pages.Count() - 1;
    const TRVPageInfo& page = data_.Pages.Items(closed - 1);
    const TRVPageInfo& next = data_.Pages.Items(closed);
    // The new page begins with a later part of a split item, so the closed page was filled to its
    // full content height.
    if (next.FirstPart > 1) {
      LastPageHeight = contentHeight;
    } else {
      int first = 0, part = -1, last = -1;
      data_.GetPageDrawItems(closed, first, part, last);
      int bottom = 0;
      for (int k = std::max(first, 0); k <= last; ++k) {
        const TRVDrawLineInfo* d = data_.DrawItems.GetItem(k);
        bottom = std::max(bottom, d->Top + d->Height);
      }
      const int base = page.FirstPart > 0 ? page.FirstPartTopY : page.PageTopY;
      // For example, a lowest bottom of 1500, a base of 1000 and a content height of 920 give 500,
      // kept within 0..920.
      LastPageHeight = std::clamp(bottom - base, 0, std::max(0, contentHeight));
    }
  }
  return true;
}

void TRVReportHelper::DrawPage(int pageNo, QPainter& painter, bool preview, int height) {
  // A negative height counts as 0.
  data_.ClientHeight = std::max(0, height);
  data_.AreaHeight = data_.ClientHeight;
  data_.DrawPage(pageNo, painter, preview, PreviewCorrection);
}

}  // namespace tavolin
