/*
 * Lays data_ out once for a width, then cuts its draw items into pages of whole lines, one page
 * per FormatNextPage call, and paints any stored page on request. Init must come first: it clears
 * the pages and sets Formatted, without which no page is made. Pages are appended in order. Each
 * page remembers its first and last draw items and the document y at its top.
 */
#include "richtext/RVReport.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "richtext/RVDrawer.h"
#include "richtext/RVGraphic.h"
#include "richtext/RVStyle.h"

namespace tavolin {

TRVReportHelper::TRVReportHelper() = default;

void TRVReportHelper::Init(int width) {
  // The counter runs from 0 to 9999 and then wraps back to 0.
  PassCounter = PassCounter >= 9999 ? 0 : PassCounter + 1;
  data_.Pages.clear();
  data_.NextDrawItem = 0;
  const int top = data_.TopMargin, bottom = data_.BottomMargin;
  // The layout runs with the top and bottom margins at zero, so line positions carry no top
  // margin; the saved margins are restored afterwards.
  data_.TopMargin = data_.BottomMargin = 0;
  data_.AreaWidth = std::max(0, width);
  // For example, width 400 with margins of 5 and 5 gives 390, never below 0.
  data_.MaxTextWidth = std::max(0, width - data_.LeftMargin - data_.RightMargin);
  data_.Format();
  data_.TopMargin = top;
  data_.BottomMargin = bottom;
  data_.Formatted = true;
}

bool TRVReportHelper::FormatNextPage(int pageHeight) {
  TCustomRVFormattedData& d = data_;
  const int count = d.DrawItems.Count();
  if (!data_.Formatted || count == 0 || data_.NextDrawItem >= count) return false;
  TReportRVData::Page page;
  page.FirstDrawItem = data_.NextDrawItem;
  // The first page starts at y 0; each later page starts at the Top of its first draw item.
  page.StartY = data_.Pages.empty() ? 0 : d.DrawItems.GetItem(page.FirstDrawItem)->Top;
  // Whole lines while they fit; a line taller than the page stands alone.
  int i = page.FirstDrawItem;
  int bottom = page.StartY;
  while (i < count) {
    const int end = d.GetLineEnd(i);
    int lineTop = INT_MAX, lineBottom = INT_MIN;
    for (int k = i; k <= end; ++k) {
      const TRVDrawLineInfo* di = d.DrawItems.GetItem(k);
      lineTop = std::min(lineTop, di->Top);
      // A line's bottom is the lowest Top + Height + LineGap among its draw items.
      lineBottom = std::max(lineBottom, di->Top + di->Height + di->LineGap);
    }
    // With pageHeight 100 and lines ending at 40, 80 and 130, the third line ends the page at
    // height 80 and starts the next one. A page's first line is always taken, even when it is
    // taller than the page.
    if (lineBottom - page.StartY > pageHeight && i > page.FirstDrawItem) break;
    bottom = lineBottom;
    i = end + 1;
  }
  page.LastDrawItem = i - 1;
  page.Height = bottom - page.StartY;
  data_.NextDrawItem = i;
  data_.Pages.push_back(page);
  LastPageHeight = page.Height;
  return true;
}

void TRVReportHelper::DrawPage(int pageNo, QPainter& painter, bool preview, int height) {
  (void)preview;
  // Page numbers are 1-based.
  if (pageNo < 1 || pageNo > PagesCount()) return;
  const TReportRVData::Page& page = data_.Pages[size_t(pageNo - 1)];
  data_.AreaHeight = height;
  painter.save();
  painter.setClipRect(QRect(0, 0, std::max(data_.GetDocumentWidth(), data_.AreaWidth), std::max(0, height)));
  // The fill is skipped when the background is transparent or no colour is set.
  if (!TransparentBackground && data_.Color != clNone)
    painter.fillRect(QRect(0, 0, data_.AreaWidth, height), RVQColor(data_.Color));
  // Shifting by StartY puts the page's first line at the painter's top.
  data_.PaintDrawItems(painter, 0, page.StartY, page.FirstDrawItem, page.LastDrawItem);
  painter.restore();
}

}  // namespace tavolin
