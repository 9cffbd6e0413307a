/*
 * Connects a print component to a printable document and pages that document for a device. SetData
 * links the document back to its component. AssignSource makes the document show another
 * document's items, and LoadRVF reads RVF into a document that keeps its own items. DrawPreview
 * scales one page into a rectangle. TRVDocumentPrinter owns its document: FormatPages lays it out
 * once for the print area, then cuts it into pages by calling the document's FormatPages until
 * every draw item is placed.
 */
#include "richtext/layout/RVPrint.h"

#include <QIODevice>
#include <QPainter>
#include <QRect>

#include <algorithm>

#include "richtext/document/RVGraphic.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

TCustomRVPrint::~TCustomRVPrint() = default;

void TCustomRVPrint::SetData(TCustomMainPtblRVData* data) {
  // The document is dereferenced at once, so data must not be null.
  data_ = data;
  data_->PrintOwner = this;
}

bool TCustomRVPrint::AssignSource(TCustomRVFormattedData& source) {
  // A failed take returns before any setting is copied, so the document keeps its earlier style,
  // margins and colours.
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
  d.BiDiMode = source.GetBiDiMode();
  return true;
}

bool TCustomRVPrint::LoadRVF(const QByteArray& rvf) {
  // A document that shows another document's items is left untouched and nothing is read.
  if (!data_ || data_->ShareItems()) return false;
  TCustomMainPtblRVData& d = *data_;
  if (!background_) background_ = std::make_unique<TRVBackground>();
  if (d.Background == background_.get()) d.Background = nullptr;
  background_->Style = bsNoBitmap;
  background_->Image.reset();
  TRVLayoutInfo layout;
  qint32 color = rvclNone;
  const bool ok = d.LoadRVF(rvf, &color, background_.get(), &layout);
  // A stream without a layout block leaves the layout as it was.
  if (layout.Loaded) d.ApplyLayoutInfo(layout);
  // A stored rvclNone means no colour (clNone); any other number is taken as a colour.
  d.Color = color == rvclNone ? clNone : TColor(color);
  d.Background = background_.get();
  return ok;
}

bool TCustomRVPrint::LoadRVFFromStream(QIODevice& stream) { return LoadRVF(stream.readAll()); }

void TCustomRVPrint::DrawPreview(int pageNo, QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, Qt::white);
  if (!data_ || rect.isEmpty()) return;
  const TCustomMainPtblRVData& d = *data_;
  // The whole page is the client area plus the page margins. For example, client 700 and margins
  // 50 each give w 800; a 400-wide rect then scales by 0.5.
  const int w = d.ClientWidth + d.PageMarginLeft + d.PageMarginRight;
  const int h = d.ClientHeight + d.PageMarginTop + d.PageMarginBottom;
  if (w <= 0 || h <= 0) return;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.translate(rect.topLeft());
  painter.scale(double(rect.width()) / w, double(rect.height()) / h);
  // If DrawPage throws, the painter is restored before the exception goes on, so the caller's
  // painter keeps balanced save and restore calls.
  try {
    data_->DrawPage(pageNo, painter, true, PreviewCorrection);
  } catch (...) {
    painter.restore();
    throw;
  }
  painter.restore();
}

// ----------------------------------------------------------- document printer

TRVDocumentPrinter::TRVDocumentPrinter() : data_(std::make_unique<TCustomMainPtblRVData>()) { SetData(data_.get()); }

TRVDocumentPrinter::~TRVDocumentPrinter() = default;

int TRVDocumentPrinter::ColorMode() const { return data_->ColorMode; }
void TRVDocumentPrinter::SetColorMode(int mode) { data_->ColorMode = TRVColorMode(mode); }
bool TRVDocumentPrinter::TransparentBackground() const { return data_->TransparentBackground; }
void TRVDocumentPrinter::SetTransparentBackground(bool value) { data_->TransparentBackground = value; }

int TRVDocumentPrinter::PagesCount() const { return data_->Pages.Count(); }

int TRVDocumentPrinter::FormatPages(const QPaintDevice* device, const QSize& pageSize, const QMargins& margins) {
  TCustomMainPtblRVData& d = *data_;
  // Pages are cleared before the checks, so a call without items or a style returns 0 and leaves
  // no pages from an earlier run.
  d.Pages.Clear();
  pageSize_ = pageSize;
  if (!d.ItemsSource() || !d.GetRVStyle()) return 0;
  d.PageMarginLeft = std::max(0, margins.left());
  d.PageMarginTop = std::max(0, margins.top());
  d.PageMarginRight = std::max(0, margins.right());
  d.PageMarginBottom = std::max(0, margins.bottom());
  // The client area is at least 1 pixel wide. For example, a 100-high page with margins of 60 and
  // 60 gives a ClientHeight of 1, not -20.
  d.ClientWidth = std::max(1, pageSize.width() - d.PageMarginLeft - d.PageMarginRight);
  d.ClientHeight = std::max(1, pageSize.height() - d.PageMarginTop - d.PageMarginBottom);
  // The document's own top and bottom margins go to every page: they are
  // left out of the layout.
  d.SavedTopMargin = d.TopMargin;
  d.SavedBottomMargin = d.BottomMargin;
  d.TopMargin = d.BottomMargin = 0;
  d.PrepareScaling(device);
  d.ForgetMarkerNumbers();
  d.AreaWidth = d.ClientWidth;
  d.AreaHeight = d.ClientHeight;
  d.Format();
  d.TopMargin = d.SavedTopMargin;
  d.BottomMargin = d.SavedBottomMargin;
  // At least one device pixel a page, so that every page makes progress.
  const int pageHeight = std::max(1, d.ClientHeight - d.TopMarginDevice - d.BottomMarginDevice);
  // These values carry the cut position from one call to the next. The loop stops only when next
  // reaches count and no item is left in a split.
  int next = 0, top = 0, partSpace = 0, startY = 0;
  bool inSplit = false;
  const int count = d.DrawItems.Count();
  // Every call places a page; a piece is never cut into more parts than
  // its device height has pixels.
  qint64 guard = 16 + 4 * qint64(count) + qint64(std::max(0, d.DocumentHeight));
  do {
    d.FormatPages(next, top, pageHeight, inSplit, partSpace, startY);
  } while ((next < count || inSplit) && --guard > 0);
  return d.Pages.Count();
}

void TRVDocumentPrinter::DrawPage(int pageNo, QPainter& painter) {
  // The page number is checked before anything is drawn.
  data_->CheckPageNo(pageNo);
  data_->DrawPage(pageNo, painter, false, false);
}

}  // namespace tavolin
