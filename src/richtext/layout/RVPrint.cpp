#include "richtext/layout/RVPrint.h"

#include <QPainter>
#include <QRect>

#include <algorithm>

#include "richtext/layout/PtblRVData.h"

namespace tavolin {

TCustomRVPrint::~TCustomRVPrint() = default;

void TCustomRVPrint::SetData(TCustomMainPtblRVData* data) {
  data_ = data;
  data_->PrintOwner = this;
}

bool TCustomRVPrint::AssignSource(TCustomRVFormattedData& source) {
  if (!data_ || !data_->TakeItemsFrom(source)) return false;
  TCustomMainPtblRVData& d = *data_;
  d.SetRVStyle(source.GetRVStyle());
  d.SetOptions(source.GetOptions());
  d.LeftMargin = source.LeftMargin;
  d.RightMargin = source.RightMargin;
  d.TopMargin = source.TopMargin;
  d.BottomMargin = source.BottomMargin;
  d.MinTextWidth = source.MinTextWidth;
  d.MaxTextWidth = source.MaxTextWidth;
  d.Color = source.Color;
  d.Background = source.Background;
  return true;
}

void TCustomRVPrint::DrawPreview(int pageNo, QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, Qt::white);
  if (!data_ || rect.isEmpty()) return;
  const TCustomMainPtblRVData& d = *data_;
  const int w = d.ClientWidth + d.PageMarginLeft + d.PageMarginRight;
  const int h = d.ClientHeight + d.PageMarginTop + d.PageMarginBottom;
  if (w <= 0 || h <= 0) return;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.translate(rect.topLeft());
  painter.scale(double(rect.width()) / w, double(rect.height()) / h);
  try {
    data_->DrawPage(pageNo, painter, true, PreviewCorrection);
  } catch (...) {
    painter.restore();
    throw;
  }
  painter.restore();
}

}  // namespace tavolin
