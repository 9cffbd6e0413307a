/*
 * Lays out a document's pieces into pages for a device and paints them one page at a time. Each
 * FormatPages call resumes from the state in its reference arguments and returns once it has added
 * a page or reached the end. chooseBreak picks the break line, and split pieces are cut into parts
 * through InitSplit, CanSplitFirst and SplitAt. DrawPage paints the background, an opening split
 * part, the whole pieces shifted by the page's y offset, and a closing split part. Pictures and
 * controls are composed over their background in bounded bands through printThroughItemBitmap, and
 * list markers are numbered on private copies that are redone whenever the items version changes.
 */
#include "richtext/layout/PtblRVData.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/AlphaPixels.h"
#include "richtext/controls/RVCtrlStream.h"
#include "richtext/layout/RVBack.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/layout/RVPrint.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTablePrint.h"
#include "richtext/document/RVTypes.h"

namespace tavolin {

// ----------------------------------------------------------- split pictures

TRVDrawLineInfo* TRVGraphicItemInfo::CreatePrintingDrawItem(TCustomRVData*,
                                                            const TRVDeviceResolutions& sad) const {
  // A resized picture is never split.
  if (!GetBoolValueEx(0, nullptr) || MinHeightOnPage <= 0 || !Image) return nullptr;
  if (ImageHeight > 0 && ImageHeight != Image->Height()) return nullptr;
  return new TRVMultiImagePrintInfo(this, sad);
}

// A control splits only when it reports a positive image height, in addition to the flag and the
// minimal page height that pictures need.
TRVDrawLineInfo* TRVControlItemInfo::CreatePrintingDrawItem(TCustomRVData*, const TRVDeviceResolutions& sad) const {
  if (!GetBoolValueEx(0, nullptr) || MinHeightOnPage <= 0 || GetImageHeight() <= 0) return nullptr;
  return new TRVMultiImagePrintInfo(this, sad);
}

// Picture rows the item shows, in screen units: its height without the spacing above and below.
int TRVMultiImagePrintInfo::shownHeight() const { return item_->GetHeight() - 2 * item_->Spacing; }

int TRVMultiImagePrintInfo::spacing() const { return ScreenToDeviceY(item_->Spacing, sad_); }

// Only the first part starts below the top spacing; every later part begins at its page's top.
int TRVMultiImagePrintInfo::PartTopSpacing(int partNo) const { return partNo == 0 ? spacing() : 0; }

// Starts over with a single part that holds every shown row; SplitAt then keeps cutting the last
// part. E.g. with 300 rows, 10 device pixels of spacing and a device at twice the screen
// resolution: ImgHeight 300, Height 620.
bool TRVMultiImagePrintInfo::InitSplit() {
  if (item_->MinHeightOnPage <= 0) return false;
  PartsList.clear();
  // The first part carries the spacing above the piece and the last the
  // spacing below it, so that no row of it lies in the page's margin or
  // under what follows it.
  auto part = std::make_unique<TRVImagePrintPart>();
  part->ImgTop = 0;
  part->ImgHeight = shownHeight();
  part->Height = ScreenToDeviceY(part->ImgHeight, sad_) + 2 * spacing();
  PartsList.push_back(std::move(part));
  return true;
}

// Decides whether a first part may end y device pixels below the piece's top. The y, less the top
// spacing and converted to screen rows, must reach the minimal height and leave at least that much
// below, unless every row fits. E.g. 300 rows with minimum 50: 200 rows give true, while 260
// leaves 40 and gives false.
bool TRVMultiImagePrintInfo::CanSplitFirst(int y) {
  const int rows = DeviceToScreenY(y - spacing(), sad_);
  const int minHeight = item_->MinHeightOnPage;
  if (rows <= 0 || !item_->GetBoolValueEx(0, nullptr) || minHeight <= 0 || rows < minHeight) return false;
  return shownHeight() - rows >= minHeight || shownHeight() < rows;
}

// Cuts the last part so that it ends y device pixels below its page's start, and the rows beyond
// become a new last part. E.g. part 0 with 300 rows, minimum 50, top spacing 10, equal resolutions
// and y 210: rows is 200 and rest is 100. Part 0 keeps 200 rows and Height 210, and the new part
// holds rows 200..299 with Height 110.
bool TRVMultiImagePrintInfo::SplitAt(int y) {
  const int minHeight = item_->MinHeightOnPage;
  if (minHeight <= 0) return false;
  // InitSplit must have run before the first cut.
  if (PartsList.empty()) throw ERichTextError("Internal printing error");
  auto* last = static_cast<TRVImagePrintPart*>(PartsList.back().get());
  // A part no taller than the minimum cannot yield two parts that both reach it.
  if (minHeight >= last->ImgHeight) return false;
  const int top = PartTopSpacing(int(PartsList.size()) - 1);
  const int rows = DeviceToScreenY(y - top, sad_);
  const int rest = last->ImgHeight - rows;
  // Both pieces keep the minimal height, or the part stays whole: a part
  // that fits leaves no rest, and a short rest is never made.
  if (rest < minHeight || rows < minHeight) return false;
  last->ImgHeight = rows;
  // The shortened part no longer ends the piece, so its height drops the bottom spacing and keeps
  // only its own top spacing.
  last->Height = top + ScreenToDeviceY(rows, sad_);
  auto part = std::make_unique<TRVImagePrintPart>();
  part->ImgTop = last->ImgTop + rows;
  part->ImgHeight = rest;
  // The new part is the last one, so it carries the bottom spacing; not being part 0, it has none
  // on top.
  part->Height = ScreenToDeviceY(rest, sad_) + spacing();
  PartsList.push_back(std::move(part));
  return true;
}

// ----------------------------------------------------------- printable data

TCustomPrintableRVData::TCustomPrintableRVData() = default;
TCustomPrintableRVData::~TCustomPrintableRVData() = default;

// Uses the style's own text PPI when custom PPI is allowed and the value is above zero; otherwise
// the device's vertical PPI.
int TCustomPrintableRVData::GetFontPpi() const {
  const TRVStyle* st = GetRVStyle();
  if (CanUseCustomPPI() && st && st->TextStyles().PixelsPerInch > 0) return st->TextStyles().PixelsPerInch;
  return GetScreenAndDevice().ppiyDevice;
}

// Base form: a single page that holds every piece and starts with no split part.
void TCustomPrintableRVData::GetPageDrawItems(int, int& firstDItemNo, int& firstPart, int& lastDItemNo) const {
  firstDItemNo = 0;
  firstPart = -1;
  lastDItemNo = DrawItems.Count() - 1;
}

namespace {

// A text item counts as a link when its font style has Jump; any other item counts only when it is
// a hot picture or a hotspot.
bool isHyperlink(const TCustomRVData& data, const TCustomRVItemInfo* item) {
  if (item->StyleNo >= 0) {
    const TFontInfo* fi = data.GetRVStyle()->TextStyles().At(data.GetActualStyle(item));
    return fi && fi->Jump;
  }
  return item->StyleNo == rvsHotPicture || item->StyleNo == rvsHotspot;
}

// Returns a piece that has been cut into parts, else null; a multi piece that has no parts yet
// counts as plain.
const TRVMultiDrawItemInfo* splitItem(const TRVDrawLineInfo* di) {
  auto* m = dynamic_cast<const TRVMultiDrawItemInfo*>(di);
  return m && !m->PartsList.empty() ? m : nullptr;
}

}  // namespace

// Draws one part of a split piece with its corner at (x, y): the paragraph background first, then
// a table's own part drawing, a control's rows or a picture's rows. A part number outside
// PartsList gives no control or picture rows.
void TCustomPrintableRVData::drawSplitPart(QPainter& painter, const TRVDrawLineInfo& di, int partNo, int x,
                                           int y) {
  // The background takes the page's x shift, recovered as the drawn x minus the piece's own Left.
  drawSplitPartBackground(painter, di, partNo, x - di.Left, y);
  if (auto* table = dynamic_cast<const TRVTablePrintInfo*>(&di)) {
    table->DrawPart(painter, partNo, x, y, GetPageColor());
    return;
  }
  auto* info = dynamic_cast<const TRVMultiImagePrintInfo*>(&di);
  // A control returns here whether it drew or not, so the picture path below only ever sees
  // non-control items.
  if (auto* control = dynamic_cast<const TRVControlItemInfo*>(GetItem(di.ItemNo))) {
    if (info && partNo >= 0 && partNo < int(info->PartsList.size())) drawControlPart(painter, di, *control, partNo, x, y);
    return;
  }
  auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(GetItem(di.ItemNo));
  if (!info || !pic || !pic->Image || partNo < 0 || partNo >= int(info->PartsList.size())) return;
  const TRVImagePrintPart* part = info->Part(partNo);
  QImage img = pic->Image->ToDrawnImage();
  if (img.isNull()) img = GetRVStyle()->InvalidPicture();
  const int w = pic->GetImageWidth(), h = std::max(1, pic->GetImageHeight());
  // ky maps shown rows to bitmap rows. E.g. a 1000-row bitmap shown 500 rows tall gives 2, so part
  // rows 100..299 read bitmap rows 200..599.
  const double ky = double(img.height()) / h;
  // The part's rows of the picture, at the top of the bitmap.
  const QRectF source(0, part->ImgTop * ky, img.width(), part->ImgHeight * ky);
  // Only part 0 is pushed down by the top spacing, while the x spacing applies to every part.
  const QRect target(x + DevX(pic->Spacing), y + info->PartTopSpacing(partNo), DevX(w), DevY(part->ImgHeight));
  printThroughItemBitmap(painter, target, GetItemPara(di.ItemNo),
                         [&](QPainter& bp) { bp.drawImage(QRectF(QPointF(0, 0), QSizeF(target.size())), img, source); });
}

void TCustomPrintableRVData::drawControlPart(QPainter& painter, const TRVDrawLineInfo& di,
                                             const TRVControlItemInfo& control, int partNo, int x, int y) {
  // The rows of the control's picture that fall on this page, from the top
  // of the picture (never centred, unlike a control printed whole).
  const auto& info = static_cast<const TRVMultiImagePrintInfo&>(di);
  const auto& part = *info.Part(partNo);
  const int sx = DevX(control.Spacing);
  // The width is the piece's width less the spacing on both sides, and at least 1 pixel.
  const int width = std::max(1, di.Width - 2 * sx);
  const QRect target(x + sx, y + info.PartTopSpacing(partNo), width, DevY(part.ImgHeight));
  const QImage given = ComponentPicture(control);
  // A picture from the print component wins, and its rows are picked with the same ky scaling as
  // pictures.
  if (!given.isNull()) {
    const int shown = std::max(1, control.GetImageHeight());
    const double ky = double(given.height()) / shown;
    const QRectF source(0, part.ImgTop * ky, given.width(), part.ImgHeight * ky);
    printThroughItemBitmap(painter, target, GetItemPara(di.ItemNo), [&](QPainter& bp) {
      bp.drawImage(QRectF(QPointF(0, 0), QSizeF(target.size())), given, source);
    });
    return;
  }
  // Without a component picture, only a live control can print its rows.
  if (!control.Control()) return;
  // A percent-wide control is drawn at the page width converted back to screen units and capped at
  // kMaxStoredControlSide; -1 keeps the control's own width.
  const int drawnWidth = control.HasPercentWidth() ? DeviceToScreenX(width, GetScreenAndDevice()) : -1;
  const QRectF area(0, part.ImgTop, drawnWidth > 0 ? std::min(drawnWidth, kMaxStoredControlSide) : control.GetImageWidth(),
                    part.ImgHeight);
  // Taken on the outer painter, so the visible part reflects the page's device and clip rather
  // than the band bitmap.
  const QRect shown = shownPart(painter, target);
  printThroughItemBitmap(painter, target, GetItemPara(di.ItemNo), [&](QPainter& bp) {
    drawControlInto(bp, control, drawnWidth, area, target, shown);
  });
}

// Returns an empty image when the root is not a main printable document, has no print owner, or
// the owner has no OnPrintComponent handler. Otherwise it returns whatever the handler puts into
// the picture.
QImage TCustomPrintableRVData::ComponentPicture(const TRVRawRecordItemInfo& control) const {
  // The print component of the outermost printed document answers for the
  // controls of its table cells too.
  QImage picture;
  const auto* main = dynamic_cast<const TCustomMainPtblRVData*>(GetRootData());
  if (main && main->PrintOwner && main->PrintOwner->OnPrintComponent)
    main->PrintOwner->OnPrintComponent(main->PrintOwner, control, picture);
  return picture;
}

// Gives the part of target, in the painter's current coordinates, that can reach the device: cut
// by the device rectangle mapped back through the inverse device transform, and by the clip
// bounds. An uninvertible transform gives an empty rectangle, so nothing gets drawn.
QRect TCustomPrintableRVData::shownPart(const QPainter& painter, const QRect& target) {
  QRectF area(target);
  // A device without a size leaves only the clip to cut by.
  if (const QPaintDevice* device = painter.device(); device && device->width() > 0 && device->height() > 0) {
    bool invertible = false;
    const QTransform toPainter = painter.deviceTransform().inverted(&invertible);
    if (!invertible) return {};
    area &= toPainter.mapRect(QRectF(0, 0, device->width(), device->height()));
  }
  if (painter.hasClipping()) area &= painter.clipBoundingRect();
  return area.toAlignedRect() & target;
}

// Composes an item over its background in an offscreen bitmap, one band at a time, and copies each
// band onto the page. draw is called once per band with (0, 0) at the target's top-left. An empty
// or invisible target draws nothing.
void TCustomPrintableRVData::printThroughItemBitmap(QPainter& painter, const QRect& target, int paraNo,
                                                    const std::function<void(QPainter&)>& draw) {
  if (target.width() <= 0 || target.height() <= 0) return;
  const QRect shown = shownPart(painter, target);
  if (shown.isEmpty()) return;
  // Device-sized, so that a picture keeps its detail on a finer device;
  // at most this many pixels at a time.
  constexpr qint64 kBandPixels = qint64(1) << 22;
  // Bands hold at most 2^22 pixels: a shown width of 4096 gives 1024 rows per band and 10000 gives
  // 419. A band always has at least one row and never more than the shown height.
  const int rows = int(std::clamp<qint64>(kBandPixels / shown.width(), 1, shown.height()));
  for (int top = shown.top(); top <= shown.bottom(); top += rows) {
    const QRect band(shown.left(), top, shown.width(), std::min(rows, shown.bottom() + 1 - top));
    // The bitmap is reused while bands keep the same size; a shorter last band reallocates it.
    if (!itemBitmap_ || itemBitmap_->size() != band.size())
      itemBitmap_ = std::make_unique<QImage>(band.size(), QImage::Format_ARGB32_Premultiplied);
    // The background goes in first, taken at the band's page position, so transparent pixels of
    // the item show the page or paragraph behind them.
    PaintBackgroundToBitmap(PagePos(painter, band.topLeft()), paraNo, nullptr, *itemBitmap_);
    {
      // The bitmap painter must end before the bitmap is drawn onto the page, hence the inner
      // scope.
      QPainter bp(itemBitmap_.get());
      // Moves the callback's origin from the band's corner to the target's corner, so every band
      // after the first sees the item at negative y.
      bp.translate(target.topLeft() - band.topLeft());
      draw(bp);
    }
    painter.drawImage(band.topLeft(), *itemBitmap_);
  }
}

// Asks the control only for the rectangle of its own coordinates (area) that lies under the
// visible part, then scales that picture into bp. kx and ky are target pixels per control unit.
void TCustomPrintableRVData::drawControlInto(QPainter& bp, const TRVControlItemInfo& control, int width,
                                             const QRectF& area, const QRect& target, const QRect& shown) {
  if (area.width() <= 0 || area.height() <= 0 || target.isEmpty()) return;
  const double kx = target.width() / area.width(), ky = target.height() / area.height();
  // The rows and columns of the control under the shown part, a pixel to
  // spare on each side for smoothing.
  const QRect v = (shown & target).translated(-target.topLeft());
  if (v.isEmpty()) return;
  // E.g. area 200 wide on a 400-pixel target (kx 2) with visible columns 100..199: control columns
  // 49..101 are requested and drawn from x 98, 106 pixels wide.
  const QRect part = QRect(QPoint(int(std::floor(area.left() + v.left() / kx)) - 1,
                                  int(std::floor(area.top() + v.top() / ky)) - 1),
                           QPoint(int(std::ceil(area.left() + (v.right() + 1) / kx)) + 1,
                                  int(std::ceil(area.top() + (v.bottom() + 1) / ky)) + 1)) &
                     area.toAlignedRect();
  if (part.isEmpty()) return;
  const QImage picture = control.PrintImage(width, part);
  if (picture.isNull()) return;
  bp.drawImage(QRectF((part.left() - area.left()) * kx, (part.top() - area.top()) * ky, part.width() * kx,
                      part.height() * ky),
               picture);
}

// Nothing is drawn for a non-multi piece, a part outside its list, a missing paragraph style, or a
// paragraph with no background colour and no OnDrawParaBack handler.
void TCustomPrintableRVData::drawSplitPartBackground(QPainter& painter, const TRVDrawLineInfo& di, int partNo,
                                                     int xShift, int y) {
  // The paragraph's background goes on behind the part that stands on
  // this page, across the paragraph's width.
  TRVStyle* st = GetRVStyle();
  auto* multi = dynamic_cast<const TRVMultiDrawItemInfo*>(&di);
  if (!multi || partNo < 0 || partNo >= int(multi->PartsList.size())) return;
  const int paraNo = GetItem(di.ItemNo)->ParaNo;
  const TParaInfo* para = st->ParaStyles().At(paraNo);
  if (!para || (para->Background.Color == clNone && !st->OnDrawParaBack)) return;
  // A negative first indent pulls the left edge out to the hanging first line.
  const int left = LeftMargin + para->LeftIndent + std::min(0, int(para->FirstIndent));
  // Without a maximum text width the right edge comes from the document width; with one, it comes
  // from the left margin plus that width.
  int right = MaxTextWidth < 1 ? GetDocumentWidth() - RightMargin - para->RightIndent
                               : LeftMargin + MaxTextWidth - para->RightIndent;
  // The box always reaches at least the piece's right edge, even when the piece is wider than the
  // paragraph.
  const int deviceRight = std::max(DevX(right), di.Left + di.Width);
  // The box spans exactly the height of this part.
  TRVRect::Box box{DevX(left) + xShift, y, deviceRight + xShift, y + multi->PartsList[size_t(partNo)]->Height};
  para->Background.PrepareDrawScaled(box, GetScreenAndDevice());
  TRVDrawer dr(&painter);
  // The style's drawing fields point at this document and item while DrawParaBack runs.
  st->DrawingRVData = this;
  st->DrawingItemNo = di.ItemNo;
  st->DrawParaBack(dr, paraNo, box, true, GetColorMode());
}

void TCustomPrintableRVData::DrawPage(int pageNo, QPainter& painter, bool preview, bool correction) {
  // Set before anything else, because PaintBackgroundToBitmap reads CurrentPage for the print
  // area's left.
  CurrentPage = pageNo;
  if (!GetRVStyle()) throw ERichTextError("Style of printable TRichText component is not assigned");
  // With a stale layout nothing is drawn, not even the background.
  if (!LayoutCurrent()) return;
  const TRVDeviceResolutions& sad = GetScreenAndDevice();
  int first = 0, partNo = -1, last = -1;
  GetPageDrawItems(pageNo, first, partNo, last);
  int yShift = GetPageYShift(pageNo);
  const int xShift = GetPrintAreaLeft(pageNo);
  const QRect area(xShift, GetPrintAreaTop(), GetPrintAreaWidth(), GetPrintAreaHeight());
  // kx and ky scale screen units to device pixels for the page's background picture.
  const double kx = double(sad.ppixDevice) / std::max(1, sad.ppixScreen);
  const double ky = double(sad.ppiyDevice) / std::max(1, sad.ppiyScreen);
  const TRVColorMode mode = GetColorMode();

  painter.save();
  // PagePos measures later painter positions against this transform.
  PageTransform = painter.worldTransform();
  FitTextToPieces = preview && correction;
  // Restores the painter and drops the page's temporary state on every exit from here, including
  // exceptions.
  struct Restore {
    QPainter& p;
    TCustomPrintableRVData& d;
    ~Restore() {
      p.restore();
      d.CurrentDrawItem = nullptr;
      d.FitTextToPieces = false;
      d.PageBackground.reset();
      d.itemBitmap_.reset();
    }
  } restore{painter, *this};

  // The page background: the picture as drawn on screen, scaled to the
  // device (a picture that scrolls with the text is tiled from the page's
  // corner), or the colour.
  const TColor pageColor = GetBackColorForColorMode(GetPageColor(), mode);
  const TRVBackground* background = GetPrintBackground();
  if (background && RVBackgroundVisible(*background) && area.width() > 0 && area.height() > 0) {
    // Kept while the page is drawn: pictures printed on it take their
    // background from it.
    const int w = std::max(1, DeviceToScreenX(area.width(), sad)), h = std::max(1, DeviceToScreenY(area.height(), sad));
    // Makes a screen-sized copy of the print area. E.g. a 4800-pixel-wide area at 600 device PPI
    // and 96 screen PPI gives a picture 768 pixels wide.
    PageBackground = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    PageBackground->fill(Qt::transparent);
    {
      QPainter bp(PageBackground.get());
      DrawRVBackground(*background, bp, QRect(0, 0, w, h), pageColor, h, w, 0, 0, 0, 0);
    }
    painter.save();
    painter.translate(area.topLeft());
    painter.scale(kx, ky);
    painter.drawImage(0, 0, *PageBackground);
    painter.restore();
  } else if (pageColor != clNone && area.width() > 0 && area.height() > 0) {
    painter.fillRect(area, RVQColor(pageColor));
  }
  AfterPageBackground(painter, pageNo, preview, correction);
  // An empty or out-of-range piece range still gets its after-paint call.
  if (first < 0 || last < first || last >= DrawItems.Count()) {
    AfterPagePaint(painter, pageNo, preview);
    return;
  }
  // The clip is widened to at least the document width; only the print area's top and bottom cut
  // tightly.
  if (area.width() > 0 && area.height() > 0)
    painter.setClipRect(QRect(area.left(), area.top(), std::max(area.width(), GetDocumentWidth()),
                              area.height()),
                        Qt::IntersectClip);

  // Hyperlinks and checkpoints are reported as they stand on the page.
  auto report = [&](int i, int shift, bool beginsInside) { reportDrawItem(i, xShift, -shift, beginsInside); };

  int i = first;
  // A page that begins inside a split piece draws that part at its top;
  // the rest of the page follows the part's position.
  if (partNo >= 0 && splitItem(DrawItems.GetItem(first))) {
    CurrentDrawItem = DrawItems.GetItem(first);
    // Pages that begin in a part have PageTopY set to -sb, so -yShift puts the part below the top
    // margin plus the paragraph's space before.
    CurrentItemY = -yShift;
    report(first, yShift, true);
    drawSplitPart(painter, *CurrentDrawItem, partNo, CurrentDrawItem->Left + xShift, CurrentItemY);
    // After the opening part, the following pieces are placed by the part's own top
    // (FirstPartTopY) rather than by the page top.
    yShift = GetPagePartYShift(pageNo);
    ++i;
  }
  // A piece split at the page's end shows its first part here.
  int end = last;
  // Only a split piece that is not also the page's first piece closes the page, and it always
  // shows part 0 here.
  const bool lastIsPart = last > first && splitItem(DrawItems.GetItem(last));
  if (lastIsPart) --end;
  for (int k = i; k <= end; ++k) report(k, yShift, false);
  // The lines were laid out in the device's pixels: drawn one to one.
  if (i <= end) {
    painter.save();
    // Pieces keep their laid-out positions, and the page's shift moves them into place.
    painter.translate(xShift, -yShift);
    PaintDrawItems(painter, 0, 0, i, end);
    painter.restore();
  }
  if (lastIsPart) {
    CurrentDrawItem = DrawItems.GetItem(last);
    CurrentItemY = CurrentDrawItem->Top - yShift;
    report(last, yShift, false);
    drawSplitPart(painter, *CurrentDrawItem, 0, CurrentDrawItem->Left + xShift, CurrentItemY);
  }
  AfterPagePaint(painter, pageNo, preview);
}

// Reports the piece's link area and, on the item's first piece, its checkpoint, both offset by
// (dx, dy). When the page begins inside a split piece, that piece reports no checkpoint, because
// its first part stood on an earlier page.
void TCustomPrintableRVData::reportDrawItem(int i, int dx, int dy, bool beginsInside) {
  const TRVDrawLineInfo* d = DrawItems.GetItem(i);
  const TCustomRVItemInfo* item = GetItem(d->ItemNo);
  if (isHyperlink(*this, item))
    DoDrawHyperlink(GetPrintSourceData(), d->ItemNo, QRect(d->Left + dx, d->Top + dy, d->Width, d->Height));
  if (item->Checkpoint && ItemToFirstDrawItem(d->ItemNo) == i && !beginsInside) {
    CurrentItemY = d->Top + dy;
    DoDrawCheckpoint(GetPrintSourceData(), d->ItemNo, d->Left + dx, CurrentItemY);
  }
}

void TCustomPrintableRVData::ForgetMarkerNumbers() {
  printMarkers_.reset();
  printMarkerOf_.clear();
}

// Copies each list marker's start, level and list settings into a fresh list, links it after
// PrevMarkersForPrint and recounts it. Printed numbers therefore come from the copies, since the
// shown markers are not in the recounted list. The version stamp tells PrintedMarker when to redo
// this.
void TCustomPrintableRVData::numberMarkers() const {
  auto list = std::make_unique<TRVMarkerList>();
  QHash<const TRVMarkerItemInfo*, const TRVMarkerItemInfo*> copies;
  for (int i = 0; i < ItemCount(); ++i) {
    const TCustomRVItemInfo* item = GetItem(i);
    if (item->StyleNo != rvsListMarker) continue;
    const auto* shown = static_cast<const TRVMarkerItemInfo*>(item);
    auto* m = new TRVMarkerItemInfo(nullptr, shown->UseStartFrom, shown->StartFrom, shown->Level, shown->ListNo);
    list->owned.push_back(m);
    list->Insert(list->Count(), m);
    // Maps each shown marker to its copy, for PrintedMarker to look up.
    copies.insert(shown, m);
  }
  list->PrevMarkerList = PrevMarkersForPrint();
  RecalcAllCounters(list.get(), GetRVStyle());
  printMarkers_ = std::move(list);
  printMarkerOf_ = std::move(copies);
  numberedVersion_ = ItemsVersion();
}

// Returns null without an item source, or for a marker that has no copy. Numbering is redone
// lazily whenever the items version has moved on.
const TRVMarkerItemInfo* TCustomPrintableRVData::PrintedMarker(const TRVMarkerItemInfo* shown) const {
  if (!ItemsSource()) return nullptr;
  if (!printMarkers_ || numberedVersion_ != ItemsVersion()) numberMarkers();
  return printMarkerOf_.value(shown, nullptr);
}

TRVMarkerItemInfo* TCustomPrintableRVData::MarkerForLayout(TRVMarkerItemInfo* shown) {
  // The copies are this document's own: measuring them leaves the shown
  // markers' screen sizes alone.
  const TRVMarkerItemInfo* printed = PrintedMarker(shown);
  return printed ? const_cast<TRVMarkerItemInfo*>(printed) : shown;
}

QString TCustomPrintableRVData::MarkerDisplayText(const TRVListLevel& level, const TRVMarkerItemInfo& marker) const {
  const TRVMarkerItemInfo* printed = PrintedMarker(&marker);
  return MarkerTextOf(level, printed ? *printed : marker);
}

// Maps a point from the painter's current coordinates to the page coordinates of the outermost
// printable document by undoing the transform that DrawPage recorded. An uninvertible page
// transform returns the point unchanged.
QPoint TCustomPrintableRVData::PagePos(const QPainter& painter, const QPoint& at) const {
  // The painter may also scale the page, as a preview does.
  const auto* root = dynamic_cast<const TCustomPrintableRVData*>(GetRootData());
  if (!root) root = this;
  bool invertible = false;
  const QTransform toPage = painter.worldTransform() * root->PageTransform.inverted(&invertible);
  return invertible ? toPage.map(QPointF(at)).toPoint() : at;
}

// Draws every piece of a nested document where the caller has placed the painter. Link and
// checkpoint reports use the document's corner on the outer page.
void TCustomPrintableRVData::DrawInside(QPainter& painter) {
  if (!GetRVStyle() || DrawItems.Count() == 0 || !LayoutCurrent()) return;
  // Where this document's corner lies on the page the outermost document
  // is drawing.
  const QPoint corner = PagePos(painter, QPoint(0, 0));
  for (int i = 0; i < DrawItems.Count(); ++i) reportDrawItem(i, corner.x(), corner.y(), false);
  PaintDrawItems(painter, 0, 0, 0, DrawItems.Count() - 1);
  // The band bitmap is freed after each nested draw, as DrawPage does at the end of a page.
  itemBitmap_.reset();
}

// Prints one piece through the band bitmap when it is a picture, a bullet, a picture or image-list
// marker, or a control. For any other piece, or when the needed image is missing, it draws nothing
// and returns false.
bool TCustomPrintableRVData::PrintThroughBitmap(QPainter& painter, int drawItemNo, int x, int y) {
  const TRVDrawLineInfo& di = *DrawItems.GetItem(drawItemNo);
  const TCustomRVItemInfo* item = GetItem(di.ItemNo);
  TRVStyle* st = GetRVStyle();
  const int paraNo = GetItemPara(di.ItemNo);
  if (const auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(item)) {
    // GetBoolValueEx(0, st) must hold as well as the image being present.
    if (!pic->Image || !pic->GetBoolValueEx(0, st)) return false;
    QImage img = pic->Image->ToDrawnImage();
    if (img.isNull()) img = st->InvalidPicture();
    const QRect target(x + DevX(pic->Spacing), y + DevY(pic->Spacing), DevX(pic->GetImageWidth()),
                       DevY(pic->GetImageHeight()));
    printThroughItemBitmap(painter, target, paraNo,
                           [&](QPainter& bp) { bp.drawImage(QRect(QPoint(0, 0), target.size()), img); });
    return true;
  }
  if (const auto* b = dynamic_cast<const TRVBulletItemInfo*>(item)) {
    // Printed pictures show no hover: the item's own picture.
    if (!b->ImageList || !b->GetBoolValueEx(0, st)) return false;
    const QImage img = b->ImageList->Image(b->GetImageIndex(false));
    const QRect target(x + DevX(b->Spacing), y + DevY(b->Spacing), DevX(b->GetImageWidth()),
                       DevY(b->GetImageHeight()));
    printThroughItemBitmap(painter, target, paraNo,
                           [&](QPainter& bp) { bp.drawImage(QRect(QPoint(0, 0), target.size()), img); });
    return true;
  }
  if (item->StyleNo == rvsListMarker) {
    // Picture and image-list markers; text markers are drawn as text.
    const auto* marker = static_cast<const TRVMarkerItemInfo*>(item);
    const TRVListLevel* level = marker->GetLevelInfo(st);
    if (!level) return false;
    QImage img;
    QSize size;
    if (level->ListType == rvlstPicture && level->PictureOrNull()) {
      img = PremultipliedArgb32(level->PictureOrNull()->ToImage());
      size = img.size();
    } else if ((level->ListType == rvlstImageList || level->ListType == rvlstImageListCounter) && level->ImageList) {
      const TRVMarkerItemInfo* counted = PrintedMarker(marker);
      // Counter image lists index by the printed copy's counter, so the picture matches the
      // printed numbering.
      img = level->ImageList->Image(MarkerImageIndex(*level, counted ? *counted : *marker));
      size = QSize(level->ImageList->Width(), level->ImageList->Height());
    }
    if (img.isNull()) return false;
    // Markers carry no spacing: the target is the image's size in screen units scaled to the
    // device.
    const QRect target(x, y, DevX(size.width()), DevY(size.height()));
    printThroughItemBitmap(painter, target, paraNo,
                           [&](QPainter& bp) { bp.drawImage(QRect(QPoint(0, 0), target.size()), img); });
    return true;
  }
  if (item->StyleNo == rvsComponent) {
    // The picture the print component gives (centred in the control's
    // place), else a live control's own picture; a control of a class
    // that does not exist here prints as its stand-in panel.
    const auto* control = dynamic_cast<const TRVRawRecordItemInfo*>(item);
    const auto* live = dynamic_cast<const TRVControlItemInfo*>(item);
    if (!control) return false;
    // A live control reports its picture size; a stored record uses ControlWidth and ControlHeight
    // instead.
    const int cw = live ? live->GetImageWidth() : control->ControlWidth;
    const int ch = live ? live->GetImageHeight() : control->ControlHeight;
    if (cw <= 0 || ch <= 0) return false;
    const int sx = DevX(control->Spacing), sy = DevY(control->Spacing);
    // A live control fills the piece less its spacing when the piece has room for it; otherwise
    // the stored size is used, scaled.
    const QRect target = live && live->Control() && di.Width > 2 * sx && di.Height > 2 * sy
                             ? QRect(x + sx, y + sy, di.Width - 2 * sx, di.Height - 2 * sy)
                             : QRect(x + sx, y + sy, DevX(cw), DevY(ch));
    const QImage given = ComponentPicture(*control);
    if (!given.isNull()) {
      printThroughItemBitmap(painter, target, paraNo, [&](QPainter& bp) {
        // The given picture is centred without scaling, and the band bitmaps cut off whatever lies
        // outside the target.
        bp.drawImage(QPoint((target.width() - given.width()) / 2, (target.height() - given.height()) / 2), given);
      });
      return true;
    }
    if (!live || !live->Control()) return false;
    // Sized in percent: drawn at the width it has on the page.
    const int width = live->HasPercentWidth() ? DeviceToScreenX(target.width(), GetScreenAndDevice()) : -1;
    const QRectF area(0, 0, width > 0 ? std::min(width, kMaxStoredControlSide) : cw, ch);
    const QRect shown = shownPart(painter, target);
    printThroughItemBitmap(painter, target, paraNo,
                           [&](QPainter& bp) { drawControlInto(bp, *live, width, area, target, shown); });
    return true;
  }
  return false;
}

// Fills the bitmap with what lies behind an item at page position pagePos. That is the page
// picture when the paragraph has no colour and the page has a picture; otherwise the paragraph
// colour, the page colour or transparency. A table's background is then drawn on top when
// itemBackground is given.
void TCustomPrintableRVData::PaintBackgroundToBitmap(const QPoint& pagePos, int paraNo,
                                                     const TRVTablePrintInfo* itemBackground, QImage& bitmap) {
  const TRVColorMode mode = GetColorMode();
  const TParaInfo* para = GetRVStyle() ? GetRVStyle()->ParaStyles().At(paraNo) : nullptr;
  const TColor paraColor = para ? GetBackColorForColorMode(para->Background.Color, mode) : clNone;
  if (paraColor == clNone && PageBackground) {
    // The piece of the page's picture under the bitmap, scaled as the page
    // drew it.
    bitmap.fill(Qt::transparent);
    const TRVDeviceResolutions& sad = GetScreenAndDevice();
    QPainter bp(&bitmap);
    // Moves the page picture so that the print area's corner lands at its place relative to the
    // bitmap, then scales it the way DrawPage did.
    bp.translate(QPoint(GetPrintAreaLeft(CurrentPage), GetPrintAreaTop()) - pagePos);
    bp.scale(double(sad.ppixDevice) / std::max(1, sad.ppixScreen), double(sad.ppiyDevice) / std::max(1, sad.ppiyScreen));
    bp.drawImage(0, 0, *PageBackground);
  } else {
    // With nothing behind the picture (a page left unfilled) the bitmap
    // stays clear, so that the picture's own transparency is kept.
    const TColor color = paraColor != clNone ? paraColor : GetBackColorForColorMode(GetPageColor(), mode);
    bitmap.fill(color == clNone ? QColor(Qt::transparent) : RVQColor(color));
  }
  if (itemBackground) itemBackground->DrawBackgroundBehind(bitmap, pagePos);
}

// ----------------------------------------------------------- cell copies

TRectPtblRVData::TRectPtblRVData(TCustomRVFormattedData& source, TCustomPrintableRVData* parent)
    : SourceData(&source), ParentPrintData(parent) {
  // A cell copy has no margins of its own, uses the source's style, and gets its items from the
  // source through TakeItemsFrom.
  LeftMargin = RightMargin = TopMargin = BottomMargin = 0;
  SetRVStyle(source.GetRVStyle());
  TakeItemsFrom(source);
}

// Inherits the parent's options except rvoClientTextWidth.
quint32 TRectPtblRVData::GetOptions() const { return ParentPrintData->GetOptions() & ~rvoClientTextWidth; }

TRVDrawLineInfo* TRectPtblRVData::NewDrawItem(int itemNo) {
  // Only tables: a picture inside a cell is never cut between pages.
  const TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->StyleNo == rvsTable)
    if (TRVDrawLineInfo* di = item->CreatePrintingDrawItem(this, GetScreenAndDevice())) {
      di->ItemNo = itemNo;
      return di;
    }
  return TCustomPrintableRVData::NewDrawItem(itemNo);
}

// ----------------------------------------------------------- main data

TCustomMainPtblRVData::TCustomMainPtblRVData() = default;
TCustomMainPtblRVData::~TCustomMainPtblRVData() = default;

// Created on first use and kept until Clear.
TRVMarkerList* TCustomMainPtblRVData::GetPrevMarkers() {
  if (!MarkerList) MarkerList = std::make_unique<TRVMarkerList>();
  return MarkerList.get();
}

void TCustomMainPtblRVData::Clear() {
  Pages.Clear();
  FirstMarkerListNo = FirstMarkerLevel = -1;
  // The next document read is whole unless its layout says otherwise.
  ContinuesList = JustifyLastLine = false;
  // The own markers' list points at the markers before: both go.
  if (TRVMarkerList* own = OwnMarkers(false)) own->PrevMarkerList = nullptr;
  MarkerList.reset();
  ForgetMarkerNumbers();
  TCustomPrintableRVData::Clear();
}

// Drops the pages and the printed marker copies along with the items.
void TCustomMainPtblRVData::ItemsDetached() {
  Pages.Clear();
  ForgetMarkerNumbers();
  TCustomPrintableRVData::ItemsDetached();
}

// Ignored unless the layout was loaded. A partial first or last paragraph makes the document
// continue a list: the first marker's list and level are then taken, and a partial last paragraph
// also justifies the last line.
void TCustomMainPtblRVData::ApplyLayoutInfo(const TRVLayoutInfo& layout) {
  if (!layout.Loaded) return;
  LeftMargin = layout.LeftMargin;
  RightMargin = layout.RightMargin;
  TopMargin = layout.TopMargin;
  BottomMargin = layout.BottomMargin;
  MinTextWidth = layout.MinTextWidth;
  MaxTextWidth = layout.MaxTextWidth;
  BiDiMode = layout.BiDiMode;
  ContinuesList = layout.FirstParaPartial || layout.LastParaPartial;
  FirstMarkerListNo = ContinuesList ? layout.FirstListNo : -1;
  FirstMarkerLevel = ContinuesList ? layout.FirstListLevel : -1;
  JustifyLastLine = ContinuesList && layout.LastParaPartial;
}

// listNo and level are -1 unless the document continues a list, and the result is true only when
// the list number is 0 or more.
bool TCustomMainPtblRVData::GetFirstItemMarker(int& listNo, int& level) const {
  listNo = ContinuesList ? FirstMarkerListNo : -1;
  level = ContinuesList ? FirstMarkerLevel : -1;
  return ContinuesList && listNo >= 0;
}

TRVDrawLineInfo* TCustomMainPtblRVData::NewDrawItem(int itemNo) {
  if (TRVDrawLineInfo* di = GetItem(itemNo)->CreatePrintingDrawItem(this, ScreenAndDevice)) {
    di->ItemNo = itemNo;
    return di;
  }
  return TCustomPrintableRVData::NewDrawItem(itemNo);
}

// Device DPI falls back to 96 without a device or for non-positive values, and a positive override
// replaces the screen resolution. Margins saved in screen units become device pixels: 96 at 96
// screen PPI and 600 device PPI gives 600.
void TCustomMainPtblRVData::PrepareScaling(const QPaintDevice* device) {
  const int dpiX = device ? device->logicalDpiX() : 96;
  const int dpiY = device ? device->logicalDpiY() : 96;
  InitDeviceResolutions(ScreenAndDevice, dpiX > 0 ? dpiX : 96, dpiY > 0 ? dpiY : 96);
  if (ScreenResolutionOverride > 0)
    ScreenAndDevice.ppixScreen = ScreenAndDevice.ppiyScreen = ScreenResolutionOverride;
  TopMarginDevice = RVMulDiv(SavedTopMargin, ScreenAndDevice.ppiyDevice, ScreenAndDevice.ppiyScreen);
  BottomMarginDevice = RVMulDiv(SavedBottomMargin, ScreenAndDevice.ppiyDevice, ScreenAndDevice.ppiyScreen);
}

// Pages are numbered from 1.
void TCustomMainPtblRVData::CheckPageNo(int pageNo) const {
  if (pageNo < 1 || pageNo > Pages.Count())
    throw ERichTextError("Invalid page number is specified for printing");
}

// FirstPart is stored 1-based with 0 meaning none, hence -1 for a page that does not start in a
// part. The page ends before the next page's first piece; but when the next page begins in that
// piece's second or later part, the piece also shows a part here. E.g. next FirstDrawItem 40 with
// FirstPart 3 gives last 40.
void TCustomMainPtblRVData::GetPageDrawItems(int pageNo, int& firstDItemNo, int& firstPart,
                                             int& lastDItemNo) const {
  const TRVPageInfo& page = Pages.Items(pageNo - 1);
  firstDItemNo = page.FirstDrawItem;
  firstPart = page.FirstPart - 1;
  if (pageNo == Pages.Count()) {
    lastDItemNo = DrawItems.Count() - 1;
  } else {
    const TRVPageInfo& next = Pages.Items(pageNo);
    lastDItemNo = next.FirstDrawItem - 1;
    if (next.FirstPart > 1) ++lastDItemNo;
  }
}

// Subtracting the margins lands the page's top content row at the top margin; page 1 also moves
// down by FirstPageOffset.
int TCustomMainPtblRVData::GetPageYShift(int pageNo) const {
  int shift = Pages.Items(pageNo - 1).PageTopY - PageMarginTop - TopMarginDevice;
  if (pageNo == 1 && PrintOwner) shift -= PrintOwner->FirstPageOffset;
  return shift;
}

// Works like GetPageYShift but measures from the opening part's top, for the pieces after that
// part.
int TCustomMainPtblRVData::GetPagePartYShift(int pageNo) const {
  int shift = Pages.Items(pageNo - 1).FirstPartTopY - PageMarginTop - TopMarginDevice;
  if (pageNo == 1 && PrintOwner) shift -= PrintOwner->FirstPageOffset;
  return shift;
}

void TCustomMainPtblRVData::DrawPage(int pageNo, QPainter& painter, bool preview, bool correction) {
  // An out-of-range page number draws nothing here instead of throwing as CheckPageNo does.
  if (pageNo < 1 || pageNo > Pages.Count()) return;
  TCustomPrintableRVData::DrawPage(pageNo, painter, preview, correction);
}

// ----------------------------------------------------------- pagination

int TCustomMainPtblRVData::dTop(int d) const { return DrawItems.GetItem(d)->Top; }

int TCustomMainPtblRVData::dBottom(int d) const {
  const TRVDrawLineInfo* di = DrawItems.GetItem(d);
  return di->Top + di->Height;
}

// Space before the piece's paragraph, converted to device pixels.
int TCustomMainPtblRVData::sb(int d) const {
  const TParaInfo* para = GetRVStyle()->ParaStyles().Items(GetItemPara(DrawItems.GetItem(d)->ItemNo));
  return RVMulDiv(para->SpaceBefore, ScreenAndDevice.ppiyDevice, ScreenAndDevice.ppiyScreen);
}

// Space after the piece's paragraph, converted to device pixels.
int TCustomMainPtblRVData::sa(int d) const {
  const TParaInfo* para = GetRVStyle()->ParaStyles().Items(GetItemPara(DrawItems.GetItem(d)->ItemNo));
  return RVMulDiv(para->SpaceAfter, ScreenAndDevice.ppiyDevice, ScreenAndDevice.ppiyScreen);
}

int TCustomMainPtblRVData::paraOptions(int d) const {
  return GetRVStyle()->ParaStyles().Items(GetItemPara(DrawItems.GetItem(d)->ItemNo))->Options;
}

bool TCustomMainPtblRVData::isLineStart(int d) const { return d == 0 || DrawItems.GetItem(d)->FromNewLine; }

// A piece starts a paragraph only when it starts a line, follows a piece of another item, and its
// item begins a paragraph; later pieces of a wrapped item never do.
bool TCustomMainPtblRVData::isParaStart(int d) const {
  if (d == 0) return true;
  const TRVDrawLineInfo* di = DrawItems.GetItem(d);
  return di->FromNewLine && DrawItems.GetItem(d - 1)->ItemNo != di->ItemNo && GetItem(di->ItemNo)->IsParaStart();
}

// FirstPart is 1-based, and 0 when the page starts with a whole piece.
void TCustomMainPtblRVData::addPage(int firstDrawItem, int pageTopY, int firstPart) {
  TRVPageInfo& page = Pages.Add();
  page.FirstDrawItem = firstDrawItem;
  page.PageTopY = pageTopY;
  page.FirstPart = firstPart;
}

// The draw item the next page starts with when the one at nextDrawItem
// does not fit: whole lines, paragraphs kept together, headings kept with
// what follows, and always some progress.
int TCustomMainPtblRVData::chooseBreak(int nextDrawItem, int topOffset) const {
  const int count = DrawItems.Count();
  const int pageFirst = Pages.Items(Pages.Count() - 1).FirstDrawItem;
  // t walks back through keep-with-next paragraphs, and candidate is the first paragraph start
  // found that way, the fallback when walking back reaches the page's start.
  int t = nextDrawItem, candidate = -1, b = -1;
  while (b < 0) {
    int n = t;
    while (!isLineStart(n)) --n;
    const int u = n;
    // Keep-lines-together moves the break back to the start of t's paragraph.
    if (paraOptions(t) & rvpaoKeepLinesTogether)
      while (n > 0 && !isParaStart(n)) {
        --n;
        while (!isLineStart(n)) --n;
      }
    // Without a top offset, a break at or before the page's first piece would make no progress, so
    // take the candidate, or else the line start of t.
    if (topOffset < 1 && pageFirst >= n) {
      if (candidate >= 0) {
        b = candidate;
        break;
      }
      n = u;
    }
    // A paragraph start whose previous paragraph keeps with next pulls that paragraph along, and
    // the search repeats from its last piece. E.g. the page starts at 10, piece 25 does not fit,
    // its kept-together paragraph starts at 20, and piece 19's paragraph keeps with next: t
    // becomes 19 and candidate becomes 20.
    if ((topOffset >= 1 || pageFirst < n) && n >= 1 && isParaStart(n) &&
        (paraOptions(n - 1) & rvpaoKeepWithNext)) {
      if (candidate < 0) candidate = n;
      t = n - 1;
      continue;
    }
    b = n;
  }
  if (topOffset < 1 && pageFirst >= b) {
    // A block taller than the page: break at the line after the page start,
    // or at a paragraph start before the piece that did not fit.
    int u2 = b + 1;
    while (u2 < count && !isLineStart(u2)) ++u2;
    b = u2;
    if (u2 < nextDrawItem && !isParaStart(u2))
      for (int p = u2 + 1; p <= nextDrawItem && p < count; ++p)
        if (isParaStart(p)) {
          b = p;
          break;
        }
  }
  return b;
}

void TCustomMainPtblRVData::FormatPages(int& nextDrawItem, int& topOffset, int pageHeight, bool& inSplitItem,
                                        int& partSpace, int& pageStartY) {
  const int count = DrawItems.Count();
  if (Pages.Count() == 0) {
    addPage(0, 0, 0);
    pageStartY = 0;
    nextDrawItem = 0;
    topOffset = PrintOwner ? PrintOwner->FirstPageOffset : 0;
    inSplitItem = false;
  }
  const int last = Pages.Count() - 1;
  // Tells whether the page under way started inside piece d.
  auto beginsInside = [&](int d) {
    const TRVPageInfo& page = Pages.Items(last);
    return page.FirstDrawItem == d && page.FirstPart > 0;
  };
  // Resuming inside a split piece goes straight to cutting its next part.
  bool split = inSplitItem;
  while (true) {
    if (split) {
      split = false;
      const int d = nextDrawItem;
      auto* m = static_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(d));
      const int whole = dBottom(d) - dTop(d);
      // partSpace is the room on the page for the piece's current last part.
      if (m->SplitAt(partSpace)) {
        const bool lastBegins = beginsInside(d);
        // The new page starts in the newly made last part: with 2 parts, FirstPart is 2.
        addPage(d, -sb(d), int(m->PartsList.size()));
        // When this page itself began inside the piece, its part top is set from the part it
        // holds, the one just shortened.
        if (lastBegins)
          Pages.Items(last).FirstPartTopY =
              dTop(d) + whole - m->PartsList[m->PartsList.size() - 2]->Height - sb(d);
        PageFormatted();
        topOffset = 0;
        pageStartY = 0;
        // Room on the next page for the remaining rows: the page height less space before
        // (PageTopY is -sb) and less space after.
        partSpace = pageHeight + Pages.Items(last + 1).PageTopY - sa(d);
        inSplitItem = true;
        return;
      }
      // The rest of the piece fit. When this page began inside it, later content is placed so that
      // the piece's bottom, dTop + whole, falls right below this last part.
      if (beginsInside(d)) {
        pageStartY = dTop(d) + whole - (m->PartsList.empty() ? whole : m->PartsList.back()->Height) - sb(d);
        Pages.Items(last).FirstPartTopY = pageStartY;
      }
      ++nextDrawItem;
      inSplitItem = false;
    }
    if (nextDrawItem >= count) break;
    const int d = nextDrawItem;
    TRVDrawLineInfo* di = DrawItems.GetItem(d);
    // A page break before an item is honoured only on its first piece, and not when the page
    // already starts there.
    const bool forcedBreak = d > 0 && DrawItems.GetItem(d - 1)->ItemNo != di->ItemNo &&
                             GetItem(di->ItemNo)->GetPageBreakBefore() && Pages.Items(last).FirstDrawItem != d;
    auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(di);
    if (multi && multi->InitSplit()) {
      const bool begins = Pages.Items(last).FirstDrawItem == d;
      // A split piece at the head of a page starts it in part 1, with its space before above it.
      if (begins) {
        Pages.Items(last).FirstPart = 1;
        Pages.Items(last).PageTopY = -sb(d);
      }
      // Room left on this page below the piece's top, less space after.
      partSpace = pageHeight + pageStartY - topOffset - dTop(d) - sa(d);
      // Split here when the piece heads the page or a first part fits; otherwise the whole piece
      // starts the next page.
      if (!forcedBreak && (begins || multi->CanSplitFirst(partSpace))) {
        inSplitItem = true;
        split = true;
        continue;
      }
      addPage(d, -sb(d), 1);
      PageFormatted();
      pageStartY = 0;
      topOffset = 0;
      // On the next page the piece gets the full page height less its paragraph spacing.
      partSpace = pageHeight - sb(d) - sa(d);
      inSplitItem = true;
      return;
    }
    const int bottom = dBottom(d) + sa(d);
    // A piece overflows when its bottom plus space after passes pageStartY + pageHeight less
    // topOffset.
    if (bottom > pageHeight + pageStartY - topOffset || forcedBreak) {
      const int b = chooseBreak(d, topOffset);
      nextDrawItem = b;
      // chooseBreak may return count when no line starts after the page's first piece; the
      // document then ends here.
      if (b >= count) break;
      int top = dTop(b);
      // The new page's top is the highest piece on b's line, so taller neighbours are not cut:
      // pieces at 120 and 112 give 112, and the page begins sb(b) above that.
      for (int k = b + 1; k < count && !DrawItems.GetItem(k)->FromNewLine; ++k) top = std::min(top, dTop(k));
      addPage(b, top - sb(b), 0);
      pageStartY = top;
      PageFormatted();
      topOffset = 0;
      return;
    }
    ++nextDrawItem;
  }
  // The end of the document: where it ends on the last page.
  nextDrawItem = count;
  inSplitItem = false;
  int bottom = 0;
  if (count > 0) {
    // The document's end is the lowest piece on its last line plus the space after.
    int k = count - 1;
    while (!isLineStart(k)) --k;
    for (; k < count; ++k) bottom = std::max(bottom, dBottom(k));
    bottom += sa(count - 1);
  }
  const TRVPageInfo& page = Pages.Items(Pages.Count() - 1);
  // Measured from the last page's start, or from its opening part's top when it begins inside a
  // part; a lone page also counts the first-page offset.
  int lastBottom = bottom - (page.FirstPart > 0 ? page.FirstPartTopY : page.PageTopY);
  if (Pages.Count() == 1 && PrintOwner) lastBottom += PrintOwner->FirstPageOffset;
  if (PrintOwner) PrintOwner->LastPageBottom = lastBottom;
  PageFormatted();
}

}  // namespace tavolin
