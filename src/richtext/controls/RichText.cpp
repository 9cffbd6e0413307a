/*
 * Wraps a document object made by a factory (data_) in the scrolling control, passes properties
 * through to it, and turns Qt's mouse, key, focus, timer, drag and context-menu events into calls
 * on that document, each inside guarded() so an exception becomes an error message. Format and
 * FormatTail lay the document out and hand its width in pixels and its height in VSmallStep units
 * to the scroller. Copying and dragging build QMimeData from the document that holds the
 * selection. Live spelling hands unchecked text items to a worker thread in generations, and
 * answers are posted back and applied only if their generation, item position and text still
 * match.
 */
#include "richtext/controls/RichText.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHash>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QScrollBar>
#include <QtEndian>

#include <exception>

#include "platform/MessageService.h"
#include "platform/PictureFile.h"
#include "platform/metafile/Metafile.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"
#include "platform/metafile/MetafileBudget.h"

namespace tavolin {

namespace {

// Posted by mouseMoveEvent once a drag should begin; event() runs the drag after the mouse handler
// has returned.
constexpr QEvent::Type kStartDragEvent = QEvent::Type(QEvent::User + 16);
// Milliseconds between auto-scroll ticks of scrollTimer_, started on a left press and by
// AutoScrollAt.
constexpr int kAutoScrollInterval = 100;

// Right and middle map to themselves; every other button, including none, counts as the left one.
TRVMouseButton toButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

// Builds the engine's shift-state bit set from the keys and the buttons held, e.g. Ctrl with the
// left button down gives ssCtrl | ssLeft.
int toShift(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  int s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Engine cursor codes to Qt shapes: the hand and the jump cursor share the pointing hand, and any
// code not listed falls back to the arrow.
Qt::CursorShape toShape(int cursor) {
  switch (cursor) {
    case crIBeam: return Qt::IBeamCursor;
    case crHandPoint:
    case crJump: return Qt::PointingHandCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crCross: return Qt::CrossCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
  }
}

bool looksLikeAddress(const QString& s) {
  static const char* const prefixes[] = {"http://", "ftp://", "file://", "gopher://", "mailto:", "https://",
                                         "news:",   "telnet:", "wais:",  "www.",      "ftp."};
  for (const char* p : prefixes)
    if (s.startsWith(QLatin1String(p), Qt::CaseInsensitive)) return true;
  const int at = s.indexOf(QLatin1Char('@'));
  // indexOf gives -1 when no '.' follows, which fails the comparison, so "x@y" is not an address.
  return at > 0 && s.indexOf(QLatin1Char('.'), at) > at + 1 && !s.contains(QLatin1Char(' '));
}

// Plain text for other programs: lines end the platform's way.
QString plainText(QString s) {
  // Only CR LF pairs become LF; a lone CR is left as it is.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}

}  // namespace

// The queue takes ownership of the event; when the target is gone the unique_ptr deletes it here
// and false tells the caller nothing was posted.
bool TRVPostedEvent::PostTo(const QPointer<TCustomRichText>& target, std::unique_ptr<TRVPostedEvent> event) {
  if (!target) return false;
  QCoreApplication::postEvent(target.data(), event.release());
  return true;
}

// ------------------------------------------------------------- construction

TCustomRichText::TCustomRichText(QWidget* parent)
    : TCustomRichText(parent, [](TCustomRichText* rt) { return std::make_unique<TRichTextRVData>(rt); }) {}

// The factory lets a derived control supply its own document type; init() must follow it because
// it writes the document's margins.
TCustomRichText::TCustomRichText(QWidget* parent, const DataFactory& factory) : TRVScroller(parent) {
  data_ = factory(this);
  init();
}

// Mouse tracking lets hover and cursor changes follow the mouse with no button held; with
// WA_OpaquePaintEvent Qt does not erase the viewport, so paintEvent must cover the clip. Margins
// start at 5 pixels and both text width limits at 0.
void TCustomRichText::init() {
  SetBorderStyle(rvsbSingle);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 40);
  data_->LeftMargin = data_->RightMargin = data_->TopMargin = data_->BottomMargin = 5;
  data_->MinTextWidth = data_->MaxTextWidth = 0;
}

// Destroying is set first so InvalidateWithEditors stops at this control; both timers stop so no
// tick reaches a control being torn down; the spelling worker ends before data_ is reset because
// its jobs name the document's items by address.
TCustomRichText::~TCustomRichText() {
  Destroying = true;
  scrollTimer_.stop();
  spellTimer_.stop();
  // The worker ends before anything it could report to goes.
  if (speller_) speller_->Finish();
  speller_.reset();
  spellingActive_ = false;
  data_.reset();
}

// Runs f and turns a std::exception into an error box with its text, anything else into a fixed
// message, so handlers that wrap their work here never let an exception out.
template <typename F>
void TCustomRichText::guarded(F&& f) {
  // No exception may leave a Qt event handler.
  try {
    f();
  } catch (const std::exception& ex) {
    ReportError(QString::fromLocal8Bit(ex.what()));
  } catch (...) {
    ReportError(QStringLiteral("Unknown error"));
  }
}

void TCustomRichText::ReportError(const QString& message) {
  messageService().show(this, message, MB_OK | MB_ICONERROR);
}

// ------------------------------------------------------------- properties

void TCustomRichText::SetStyle(TRVStyle* style) {
  // The style is only pointed to, not owned; the document gets the same pointer, and the repaint
  // matters because paintEvent shows a placeholder while no style is set.
  style_ = style;
  data_->SetRVStyle(style);
  viewport()->update();
}

quint32 TCustomRichText::Options() const { return data_->GetOptions(); }
void TCustomRichText::SetOptions(quint32 value) { data_->SetOptions(value); }
bool TCustomRichText::AllowSelection() const { return Options() & rvoAllowSelection; }
void TCustomRichText::SetAllowSelection(bool v) {
  // Sets or clears one bit and writes the whole option set back to the document; the other bits
  // are kept.
  SetOptions(v ? Options() | rvoAllowSelection : Options() & ~quint32(rvoAllowSelection));
}
bool TCustomRichText::SingleClick() const { return Options() & rvoSingleClick; }
void TCustomRichText::SetSingleClick(bool v) {
  SetOptions(v ? Options() | rvoSingleClick : Options() & ~quint32(rvoSingleClick));
}
quint32 TCustomRichText::RVFOptions() const { return data_->GetRVFOptions(); }
void TCustomRichText::SetRVFOptions(quint32 value) { data_->SetRVFOptions(value); }
quint8 TCustomRichText::RVFWarnings() const { return data_->GetRVFWarnings(); }
int TCustomRichText::Flags() const { return data_->GetFlags(); }
void TCustomRichText::SetFlags(int value) { data_->SetFlags(value); }
QByteArray TCustomRichText::Delimiters() const { return data_->Delimiters; }
void TCustomRichText::SetDelimiters(const QByteArray& value) { data_->Delimiters = value; }
int TCustomRichText::LeftMargin() const { return data_->LeftMargin; }
int TCustomRichText::RightMargin() const { return data_->RightMargin; }
int TCustomRichText::TopMargin() const { return data_->TopMargin; }
int TCustomRichText::BottomMargin() const { return data_->BottomMargin; }
void TCustomRichText::SetLeftMargin(int v) { data_->LeftMargin = v; }
void TCustomRichText::SetRightMargin(int v) { data_->RightMargin = v; }
void TCustomRichText::SetTopMargin(int v) { data_->TopMargin = v; }
void TCustomRichText::SetBottomMargin(int v) { data_->BottomMargin = v; }
int TCustomRichText::MinTextWidth() const { return data_->MinTextWidth; }
int TCustomRichText::MaxTextWidth() const { return data_->MaxTextWidth; }
void TCustomRichText::SetMinTextWidth(int v) { data_->MinTextWidth = v; }
void TCustomRichText::SetMaxTextWidth(int v) { data_->MaxTextWidth = v; }

TColor TCustomRichText::GetColor() const {
  // clNone means the control has no colour of its own: the style's colour is used, and clWindow
  // when there is no style either.
  if (Color != clNone) return Color;
  return style_ ? style_->Color : clWindow;
}

void TCustomRichText::SetVAlign(TRVVAlign value) {
  vAlign_ = value;
  viewport()->update();
}

TRVTabNavigationType TCustomRichText::TabNavigation() const { return data_->TabNavigation; }
void TCustomRichText::SetTabNavigation(TRVTabNavigationType value) { data_->TabNavigation = value; }

TRVRTFReaderProperties& TCustomRichText::RTFReadProperties() {
  // Created on first use, so controls that never read RTF carry no reader properties.
  if (!rtfReadProperties_) rtfReadProperties_ = std::make_unique<TRVRTFReaderProperties>();
  return *rtfReadProperties_;
}

void TCustomRichText::SetBiDiMode(int value) {
  // The same value returns at once; a real change invalidates selection positions and line breaks,
  // so the selection is dropped and the document laid out again.
  if (value == BiDiMode()) return;
  TRVScroller::SetBiDiMode(value);
  Deselect();
  Format();
}

void TCustomRichText::SetVSmallStep(int value) {
  // Zero or negative steps are ignored, as is a step that would need more than 32000 steps with
  // the bar shown: a 400000-pixel document with step 10 would be 40000 steps, so 10 is refused.
  if (value <= 0) return;
  if (VScrollVisible() && data_->DocumentHeight / value > 32000) return;
  TRVScroller::SetVSmallStep(value);
}

// The table's row and column selection cursors: a small black arrow
// pointing right (rows) or down (columns).
static QCursor tableSelectCursor(bool rows) {
  // A 16 by 16 transparent pixmap with a black arrow outlined in white, drawn without antialiasing
  // so the edges stay crisp.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::white);
  p.setBrush(Qt::black);
  const QPolygon arrow = rows ? QPolygon({QPoint(2, 5), QPoint(9, 5), QPoint(9, 1), QPoint(15, 8), QPoint(9, 15),
                                          QPoint(9, 11), QPoint(2, 11)})
                              : QPolygon({QPoint(5, 2), QPoint(11, 2), QPoint(11, 9), QPoint(15, 9), QPoint(8, 15),
                                          QPoint(1, 9), QPoint(5, 9)});
  p.drawPolygon(arrow);
  p.end();
  // The hot spot sits at the arrow's tip: (15, 8) for the right-pointing row arrow, (8, 15) for
  // the down-pointing column arrow.
  return rows ? QCursor(pm, 15, 8) : QCursor(pm, 8, 15);
}

void TCustomRichText::setEngineCursor(int cursor) {
  currentCursor_ = cursor;
  // Code 104 gives the row arrow and 105 the column arrow drawn above; every other code goes
  // through toShape.
  if (cursor == 104 || cursor == 105) viewport()->setCursor(tableSelectCursor(cursor == 104));
  else viewport()->setCursor(toShape(cursor));
}

// Copies the handlers of s, including the two picture callbacks held by its document; s itself is
// not changed.
void TCustomRichText::AssignEvents(const TCustomRichText& s) {
  OnJump = s.OnJump;
  OnRVMouseMove = s.OnRVMouseMove;
  OnRVMouseDown = s.OnRVMouseDown;
  OnRVMouseUp = s.OnRVMouseUp;
  OnRVRightClick = s.OnRVRightClick;
  OnRVDblClick = s.OnRVDblClick;
  OnSelect = s.OnSelect;
  OnCopy = s.OnCopy;
  OnItemHint = s.OnItemHint;
  OnClick = s.OnClick;
  OnDblClick = s.OnDblClick;
  OnDragDrop = s.OnDragDrop;
  OnEndDrag = s.OnEndDrag;
  OnPaint = s.OnPaint;
  OnItemAction = s.OnItemAction;
  OnControlAction = s.OnControlAction;
  OnURLNeeded = s.OnURLNeeded;
  OnHTMLSaveImage = s.OnHTMLSaveImage;
  OnSaveComponentToFile = s.OnSaveComponentToFile;
  OnSaveItemToFile = s.OnSaveItemToFile;
  OnSaveParaToHTML = s.OnSaveParaToHTML;
  OnSaveImage2 = s.OnSaveImage2;
  OnSaveHTMLExtra = s.OnSaveHTMLExtra;
  OnImportPicture = s.OnImportPicture;
  data_->OnRVFPictureNeeded = s.data_->OnRVFPictureNeeded;
  data_->OnRVFImageListNeeded = s.data_->OnRVFImageListNeeded;
}

// ------------------------------------------------------------- document

void TCustomRichText::syncDataSettings() {
  // A transparent control gives its document no colour; the background is passed as a pointer to
  // this control's member, or null when empty, so the document never holds a copy.
  data_->Color = TransparentBackground ? clNone : GetColor();
  data_->Background = background_.IsEmpty() ? nullptr : &background_;
  // A background that stays while the text scrolls needs whole repaints.
  FullRepaintOnScroll = data_->Background && background_.Style != bsTiledAndScrolled;
}

void TCustomRichText::ResetLayout() {
  // Auto-scroll stops before the layout is cleared so no tick scrolls against positions that no
  // longer exist.
  scrollTimer_.stop();
  data_->ClearFormatting();
}

void TCustomRichText::Clear() {
  ResetLayout();
  data_->Clear();
  // Scroll position and ranges go back to zero, as nothing is left to scroll over.
  ResetScrollPos();
  UpdateScrollRanges(0, 0, true, false);
  viewport()->update();
}

void TCustomRichText::AddTextItem(const QString& text, int styleNo, int paraNo) {
  data_->AddTextW(text, styleNo, paraNo);
}

void TCustomRichText::SetAllowNewParagraph(bool allow) { data_->SetNewParagraphOnAdd(allow); }

void TCustomRichText::Format() {
  // Without a style nothing is laid out. The steps run in order: settings reach the document, it
  // is laid out, the step size is fitted to its height, then the ranges are set.
  if (!style_) return;
  syncDataSettings();
  FormatDocument();
  // Kept so UpdateScrollBars can tell whether a later resize changed the width, the only change
  // that needs a new layout.
  formattedWidth_ = viewport()->width();
  AdjustVScrollUnits();
  const int step = VSmallStep();
  // The height is rounded up to whole steps: 1005 pixels in steps of 10 gives 101, so the last
  // partial step can still be scrolled to.
  UpdateScrollRanges(data_->GetDocumentWidth(), (data_->DocumentHeight + step - 1) / step, true, true);
  // The line that was at the top stays there, now that the range allows it.
  if (resizing_ && data_->ResizedViewTop >= 0) ScrollTo(data_->ResizedViewTop);
  if (Options() & rvoFormatInvalidate) viewport()->update();
  data_->DoCheckpointVisibleIfNeeded();
}

void TCustomRichText::FormatDocument() { layOutData(); }

void TCustomRichText::layOutData() {
  // While resizing_ is set (during UpdateScrollBars' reformat) FormatEx is called with its first
  // flag set; otherwise the document does its full Format.
  if (resizing_) data_->FormatEx(true, false, false);
  else data_->Format();
}

void TCustomRichText::FormatTail() {
  if (!style_) return;
  syncDataSettings();
  // The range grows before the tail pass scrolls to the document's end.
  data_->FormatEx(false, false, true);
  AdjustVScrollUnits();
  const int step = VSmallStep();
  UpdateScrollRanges(data_->GetDocumentWidth(), (data_->DocumentHeight + step - 1) / step, true, true);
  // With rvoScrollToEnd the view goes to YSize, the last step of the new range.
  if (Options() & rvoScrollToEnd) SetVPos(YSize(), true);
  if (Options() & rvoFormatInvalidate) viewport()->update();
  data_->DoCheckpointVisibleIfNeeded();
}

int TCustomRichText::GetFirstVisibleItem() const { return data_->GetFirstVisibleItem(); }
int TCustomRichText::GetLastVisibleItem() const { return data_->GetLastVisibleItem(); }

// Fits the step so the height in steps stays within 32000 when the vertical bar shows, and returns
// to 10 when a larger step is no longer needed. For h = 500000 and s = 10: 50000 > 32000, ns = 15,
// but 500000 / 15 = 33333 is still too many, so ns = 16 (31250 steps). For h = 100000 and s = 16:
// 6250 steps is fine, but 10 also fits, so ns = 10.
void TCustomRichText::AdjustVScrollUnits() {
  const int h = data_->DocumentHeight;
  const int s = VSmallStep();
  int ns = 0;
  if (VScrollVisible() && h / s > 32000) {
    ns = h / 32000;
    if (h / ns > 32000) ++ns;
  } else if (s > 10 && h / 10 <= 32000) {
    ns = 10;
  }
  // Calls the base setter directly, so this class's own check in SetVSmallStep is not applied
  // here.
  if (ns > 0) TRVScroller::SetVSmallStep(ns);
}

void TCustomRichText::UpdateScrollBars() {
  // An empty document or one without a style is left to the scroller's own handling.
  if (data_ && data_->ItemCount() > 0 && style_) {
    // Only a new width needs a new layout.
    if (viewport()->width() != formattedWidth_) {
      // A scroll bar coming or going inside the pass resizes again.
      const bool outer = resizing_;
      // The pass counts as a resize only when a width was recorded before (non-negative); the
      // outer value is restored after, so a nested call caused by a bar appearing keeps the
      // caller's state.
      resizing_ = formattedWidth_ >= 0;
      Format();
      resizing_ = outer;
      return;
    }
    const int step = VSmallStep();
    // Same width: the layout stands and only the ranges are set again, rounded up to whole steps
    // as in Format.
    UpdateScrollRanges(data_->GetDocumentWidth(), (data_->DocumentHeight + step - 1) / step, true, true);
    return;
  }
  TRVScroller::UpdateScrollBars();
}

int TCustomRichText::ItemCount() const { return data_->ItemCount(); }
TCustomRVItemInfo* TCustomRichText::GetItem(int itemNo) const { return data_->GetItem(itemNo); }
int TCustomRichText::GetItemNo(const TCustomRVItemInfo* item) const { return data_->GetItemNo(item); }
int TCustomRichText::GetItemStyle(int itemNo) const { return data_->GetItemStyle(itemNo); }
QString TCustomRichText::GetItemText(int itemNo) const {
  const TCustomRVItemInfo* item = data_->GetItem(itemNo);
  // Unicode items give their raw text directly; others are converted from the code page of their
  // text style, or from the document's default code page for non-text items (StyleNo below 0).
  if (item->IsUnicode()) return RawToWideString(data_->GetItemTextRaw(itemNo));
  return RawToWideString(AnsiToUnicode(item->StyleNo >= 0 ? data_->GetStyleCodePage(data_->GetActualStyle(item))
                                                          : data_->GetDefaultCodePage(),
                                       data_->GetItemTextRaw(itemNo)));
}
int TCustomRichText::GetOffsBeforeItem(int itemNo) const { return data_->GetOffsBeforeItem(itemNo); }
int TCustomRichText::GetOffsAfterItem(int itemNo) const { return data_->GetOffsAfterItem(itemNo); }
bool TCustomRichText::IsFromNewLine(int itemNo) const { return data_->StartsNewLine(itemNo); }
bool TCustomRichText::IsParaStart(int itemNo) const { return data_->IsParaStart(itemNo); }
int TCustomRichText::GetDocumentHeight() const { return data_->DocumentHeight; }

bool TCustomRichText::LoadRVF(const QByteArray& rvf) {
  TRVLayoutInfo layout;
  qint32 color = clNone;
  // The progress calls bracket the load whatever its result; the layout is applied only if the
  // file carried one.
  data_->DoProgress(rvloLoading, rvpstgStarting, 0);
  const bool ok = data_->LoadRVF(rvf, &color, &background_, &layout);
  data_->DoProgress(rvloLoading, rvpstgEnding, 100);
  if (layout.Loaded) ApplyLayoutInfo(layout);
  // The colour is taken from whatever the load left in color (clNone to start with), and rvclNone
  // in the file becomes clNone here.
  Color = color == rvclNone ? clNone : color;
  return ok;
}

bool TCustomRichText::LoadRVFFromStream(QIODevice& stream) { return LoadRVF(stream.readAll()); }

bool TCustomRichText::SaveRVF(QByteArray& out, bool selectionOnly) const {
  // A selection is saved without the control's layout, colour or background; a whole document
  // carries all three, with clNone written as rvclNone, the reverse of LoadRVF.
  if (selectionOnly) return data_->SaveRVFSelection(out);
  const TRVLayoutInfo layout = CreateLayoutInfo();
  return data_->SaveRVF(out, Color == clNone ? rvclNone : qint32(Color), &background_, &layout);
}

bool TCustomRichText::SaveRVFToStream(QIODevice& stream, bool selectionOnly) const {
  QByteArray out;
  if (!SaveRVF(out, selectionOnly)) return false;
  // Succeeds only when the device took every byte.
  return stream.write(out) == out.size();
}

QByteArray TCustomRichText::SaveText(int lineWidth, bool selectionOnly, bool textOnly, bool unicode) const {
  // The arguments are passed in the document's order, with the fourth always false.
  return data_->SaveTextToBytes(lineWidth, textOnly, unicode, false, selectionOnly);
}

bool TCustomRichText::SaveHTMLBody(QByteArray& out, const QString& path, const QByteArray& imagePrefix,
                                   int options, const TRVHTMLEvents* events) {
  // The prefix, options, back colour and image counter are also kept on the control, where the
  // control's own save handlers can read them.
  ImagePrefix = imagePrefix;
  HTMLSaveOptions = options;
  HTMLBackColor = GetColor();
  ImageSaveNo = 0;
  TRVHTMLSaveParams params;
  params.Path = path;
  params.ImagePrefix = imagePrefix;
  params.Options = options;
  params.Color = HTMLBackColor;
  params.ImageSaveNo = 0;
  if (events) params.Events = *events;
  // What the caller does not supply comes from the control's own events.
  TRichTextRVData* d = data_.get();
  if (!params.Events.WriteHyperlink)
    params.Events.WriteHyperlink = [d](const TCustomRVData& data, int itemNo, int id, QByteArray& target,
                                       QByteArray& extras) {
      d->DoWriteHyperlink(id, &data, itemNo, rvsfHTML, target, extras);
    };
  if (!params.Events.SaveImage && OnHTMLSaveImage)
    params.Events.SaveImage = [d](const TCustomRVData& data, int itemNo, const QString& path, TColor back,
                                  QByteArray& location, bool& doDefault) {
      d->DoHTMLSaveImage(&data, itemNo, path, back, location, doDefault);
    };
  if (!params.Events.SaveComponent)
    params.Events.SaveComponent = [d, path](const TCustomRVData& data, int itemNo) {
      return d->DoSaveComponentToFile(path, data.GetItem(itemNo), rvsfHTML);
    };
  if (!params.Events.SaveItem && OnSaveItemToFile)
    params.Events.SaveItem = [d, path](const TCustomRVData& data, int itemNo, QByteArray& html) {
      return d->DoSaveItemToFile(path, &data, itemNo, rvsfHTML, false, html);
    };
  if (!params.Events.SaveParagraph && OnSaveParaToHTML)
    params.Events.SaveParagraph = [d](const TCustomRVData& data, int itemNo, bool opening, QByteArray& code) {
      d->DoSaveParaToHTML(&data, itemNo, opening, false, code);
    };
  if (!params.Events.SaveImage2 && OnSaveImage2)
    params.Events.SaveImage2 = [d](const TRVGraphic& picture, const QString& path, const QByteArray& prefix,
                                   int& imageSaveNo, QByteArray& location, bool& doDefault) {
      d->DoSaveImage2(picture, rvsfHTML, path, prefix, imageSaveNo, location, doDefault);
    };
  data_->DoProgress(rvloSaving, rvpstgStarting, 0);
  const bool ok = SaveHTMLBodyToStream(*data_, out, params);
  data_->DoProgress(rvloSaving, rvpstgEnding, 100);
  // Brings back how many images the save numbered, so the next save can go on from it.
  ImageSaveNo = params.ImageSaveNo;
  return ok;
}

void TCustomRichText::ClearSoftPageBreaks() {
  if (data_->ClearSoftPageBreaks()) viewport()->update();
}

// Collects the focusable widgets inside this control in focus-chain order. With tab navigation on,
// the control is put again before each widget whose parent is this control or its viewport, and
// once at the end when the list has more than one entry: [a, b, c] with c embedded gives [a, b,
// this, c, this].
QList<QWidget*> TCustomRichText::GetTabOrderList() const {
  QList<QWidget*> list;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) list << w;
  if (TabNavigation() != rvtnNone) {
    const auto own = [this](const QWidget* w) {
      return w->parentWidget() == this || w->parentWidget() == viewport();
    };
    // The walk runs backwards so an insertion does not shift the entries still to be visited;
    // indices 0 and 1 never get an entry before them.
    for (qsizetype i = list.size() - 1; i >= 2; --i)
      if (own(list[i])) list.insert(i, const_cast<TCustomRichText*>(this));
    if (list.size() > 1) list.append(const_cast<TCustomRichText*>(this));
  }
  return list;
}

void TCustomRichText::DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles) {
  data_->RemoveUnusedStyles(textStyles, paraStyles, listStyles);
}

// Gathers the margins, width limits and direction that SaveRVF stores with a whole document.
TRVLayoutInfo TCustomRichText::CreateLayoutInfo() const {
  TRVLayoutInfo l;
  l.LeftMargin = LeftMargin();
  l.RightMargin = RightMargin();
  l.TopMargin = TopMargin();
  l.BottomMargin = BottomMargin();
  l.MinTextWidth = MinTextWidth();
  l.MaxTextWidth = MaxTextWidth();
  l.BiDiMode = quint8(BiDiMode());
  return l;
}

void TCustomRichText::ApplyLayoutInfo(const TRVLayoutInfo& l) {
  SetLeftMargin(l.LeftMargin);
  SetRightMargin(l.RightMargin);
  SetBottomMargin(l.BottomMargin);
  SetTopMargin(l.TopMargin);
  SetMinTextWidth(l.MinTextWidth);
  SetMaxTextWidth(l.MaxTextWidth);
  // Goes through SetBiDiMode, so a changed direction also deselects and formats again.
  SetBiDiMode(l.BiDiMode);
}

int TCustomRichText::SetParagraphListMarker(int itemNo, int listNo, int listLevel, int startFrom, int paraNo,
                                            bool useStartFrom) {
  // The document's call takes the arguments in a different order; they are mapped by name here.
  return data_->SetParaListMarker(itemNo, listNo, useStartFrom, paraNo, startFrom, listLevel);
}

int TCustomRichText::GetParagraphListMarker(int itemNo, int& listNo, int& listLevel, int& startFrom,
                                            bool& useStartFrom) const {
  return data_->GetParaListMarker(itemNo, listNo, useStartFrom, startFrom, listLevel);
}

// ------------------------------------------------------------- selection

void TCustomRichText::Deselect() {
  data_->Deselect(nullptr, true);
  viewport()->update();
}

void TCustomRichText::SelectAll() {
  // The whole document is selected: no cell inside it stays in editing.
  if (auto* table = dynamic_cast<TRVTableItemInfo*>(data_->ChosenItem); table && table->CellEditor())
    table->CloseEditor(true);
  data_->SelectAll();
}

namespace {

// A cell being edited holds the selection of the document around it.
TCustomRichText* selectionHolder(const TCustomRichText& rt) {
  // Follows the editor chain down; the check that the editor is not rt itself keeps the recursion
  // from looping on the same control.
  if (const auto* table = dynamic_cast<const TRVTableItemInfo*>(rt.RVData()->ChosenItem))
    if (TRVTableInplaceEdit* inner = table->CellEditor(); inner && inner != &rt) return selectionHolder(*inner);
  return const_cast<TCustomRichText*>(&rt);
}

}  // namespace

bool TCustomRichText::SelectionExists() const {
  const TCustomRichText* holder = selectionHolder(*this);
  // The query goes to the innermost cell editor when one holds the selection, otherwise to this
  // document.
  return holder != this ? holder->SelectionExists() : data_->SelectionExists();
}
bool TCustomRichText::PartialSelectionExists() const {
  const TCustomRichText* holder = selectionHolder(*this);
  if (holder != this) return holder->PartialSelectionExists();
  int no = -1;
  // The item number filled in by GetPartialSelection is not used; only whether an item came back
  // counts.
  return data_->GetPartialSelection(no) != nullptr;
}
QString TCustomRichText::GetSelText() const {
  const TCustomRichText* holder = selectionHolder(*this);
  return holder != this ? holder->GetSelText() : data_->GetSelText();
}

QImage TCustomRichText::GetSelectedImage() const {
  // A null image is returned when no picture is selected or the selected picture has no image.
  const int itemNo = data_->GetSelImageItemNo();
  if (itemNo < 0) return {};
  auto* pic = static_cast<const TRVGraphicItemInfo*>(data_->GetItem(itemNo));
  if (!pic->Image) return QImage();
  // A metafile is offered as the picture it draws (and as itself, below).
  return pic->Image->IsMetafile() ? pic->Image->ToImage() : DecodedPictureBytes(pic->Image->Data);
}

void TCustomRichText::addSelectedMetafile(QMimeData& mime) const {
  const int itemNo = data_->GetSelImageItemNo();
  if (itemNo < 0) return;
  auto* pic = static_cast<const TRVGraphicItemInfo*>(data_->GetItem(itemNo));
  if (!pic->Image || !pic->Image->IsMetafile()) return;
  // The header decides the type: EMF bytes go out as image/x-emf, any other known kind as
  // image/x-wmf, and an unknown kind adds nothing.
  const MetafileKind kind = ReadMetafileHeader(pic->Image->Data).kind;
  if (kind == MetafileKind::None) return;
  mime.setData(kind == MetafileKind::Emf ? QStringLiteral("image/x-emf") : QStringLiteral("image/x-wmf"),
               pic->Image->Data);
}

void TCustomRichText::GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo, int& endItemOffs,
                                         bool normalize) const {
  data_->GetSelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs, normalize);
}

void TCustomRichText::SetSelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs) {
  data_->SetSelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs);
}

QRect TCustomRichText::GetSelectionRect() const {
  int l, t, r, b;
  data_->GetSelectionRect(l, t, r, b);
  // The document's right and bottom edges are exclusive and QRect's bottom-right is inclusive,
  // hence the minus one: l = 10 and r = 20 give a width of 10.
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

QRect TCustomRichText::GetSelectionScreenRect() const {
  const QRect r = GetSelectionRect();
  return QRect(viewport()->mapToGlobal(r.topLeft()), r.size());
}

// ------------------------------------------------------------- clipboard

QByteArray TCustomRichText::RVFToClipboardBytes(const QByteArray& rvf) {
  // Four bytes of little-endian length, then the RVF itself: 300 bytes of RVF get the prefix 2C 01
  // 00 00.
  QByteArray out(4, '\0');
  qToLittleEndian<quint32>(quint32(rvf.size()), out.data());
  out += rvf;
  return out;
}

// Reverses RVFToClipboardBytes: no data, no RVF format, fewer than four bytes or a length longer
// than what follows all give false with rvf left empty; bytes after the stated length are ignored.
bool TCustomRichText::RVFFromMimeData(const QMimeData* data, QByteArray& rvf) {
  rvf.clear();
  if (!data || !data->hasFormat(QLatin1String(kRVFMimeType))) return false;
  const QByteArray bytes = data->data(QLatin1String(kRVFMimeType));
  if (bytes.size() < 4) return false;
  const quint32 len = qFromLittleEndian<quint32>(bytes.constData());
  // Only a length that the payload really carries is taken.
  if (len > quint32(bytes.size() - 4)) return false;
  rvf = bytes.mid(4, qsizetype(len));
  return true;
}

namespace {

// The document holding the selection: the chosen cell's when the text
// selected lies in a cell; null without a selection.
const TCustomRVFormattedData* selectionHolder(const TCustomRVFormattedData* d) {
  // Walks down the chosen sub-documents and returns the first with a whole or partial selection.
  int partialNo;
  for (; d; d = d->ChosenRVData)
    if (d->SelectionExists() || d->GetPartialSelection(partialNo)) return d;
  return nullptr;
}

}  // namespace

// Offers every format it can whatever the copy options are: RVF with its length prefix, plain
// text, PNG of a selected picture and the metafile bytes. With no selection anywhere it returns
// null.
std::unique_ptr<QMimeData> TCustomRichText::CreateSelectionMimeData() const {
  const TCustomRVFormattedData* holder = selectionHolder(data_.get());
  if (!holder) return nullptr;
  auto mime = std::make_unique<QMimeData>();
  QByteArray rvf;
  if (holder->SaveRVFSelection(rvf)) mime->setData(QLatin1String(kRVFMimeType), RVFToClipboardBytes(rvf));
  mime->setText(plainText(holder->GetSelText()));
  const QImage img = GetSelectedImage();
  if (!img.isNull()) {
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (img.save(&buf, "PNG")) mime->setData(QStringLiteral("image/png"), png);
  }
  addSelectedMetafile(*mime);
  return mime;
}

bool TCustomRichText::CopyDefault() {
  // A cell being edited holds the selection: its editor copies it.
  if (TCustomRichText* holder = selectionHolder(*this); holder != this) return holder->CopyDefault();
  const quint32 o = Options();
  // The answer says whether copying is set up at all (any auto-copy option or an OnCopy handler);
  // it is returned even when nothing is selected, in which case the clipboard is left alone.
  const bool answer = (o & (rvoAutoCopyText | rvoAutoCopyRVF | rvoAutoCopyUnicodeText | rvoAutoCopyImage)) || OnCopy;
  const TCustomRVFormattedData* holder = selectionHolder(data_.get());
  if (!answer || !holder) return answer;
  auto mime = std::make_unique<QMimeData>();
  // OnCopy fills the data first, so formats the options add below are set after the handler's own.
  if (OnCopy) OnCopy(this, mime.get());
  if (o & rvoAutoCopyRVF) {
    QByteArray rvf;
    // The throw leaves through the caller; keyPressEvent's guarded() shows it as an error message.
    if (!holder->SaveRVFSelection(rvf)) throw ERichTextError("Cannot write the selection");
    mime->setData(QLatin1String(kRVFMimeType), RVFToClipboardBytes(rvf));
  }
  // Qt's text is Unicode: one text serves both text options.
  if (o & (rvoAutoCopyText | rvoAutoCopyUnicodeText)) mime->setText(plainText(holder->GetSelText()));
  if (o & rvoAutoCopyImage) {
    const QImage img = GetSelectedImage();
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!img.isNull() && img.save(&buf, "PNG")) mime->setData(QStringLiteral("image/png"), png);
    addSelectedMetafile(*mime);
  }
  // The clipboard takes ownership of the data, hence release().
  QGuiApplication::clipboard()->setMimeData(mime.release());
  return answer;
}

bool TCustomRichText::IsCopyShortcut(Qt::KeyboardModifiers shift, int key) {
  // Ctrl+C or Ctrl+Insert, but not with Alt held.
  return (shift & Qt::ControlModifier) && !(shift & Qt::AltModifier) && (key == Qt::Key_C || key == Qt::Key_Insert);
}

bool TCustomRichText::IsCutShortcut(Qt::KeyboardModifiers shift, int key) {
  // Ctrl+X without Alt, or Shift+Delete without Ctrl.
  return ((shift & Qt::ControlModifier) && !(shift & Qt::AltModifier) && key == Qt::Key_X) ||
         ((shift & Qt::ShiftModifier) && !(shift & Qt::ControlModifier) && key == Qt::Key_Delete);
}

bool TCustomRichText::IsPasteShortcut(Qt::KeyboardModifiers shift, int key) {
  // Ctrl+V without Alt, or Shift+Insert without Ctrl.
  return ((shift & Qt::ControlModifier) && !(shift & Qt::AltModifier) && key == Qt::Key_V) ||
         ((shift & Qt::ShiftModifier) && !(shift & Qt::ControlModifier) && key == Qt::Key_Insert);
}

// ------------------------------------------------------------- dragging

std::function<Qt::DropAction(TCustomRichText*, QMimeData*, Qt::DropActions, QPointer<QObject>&, QPoint&)>
    TCustomRichText::DragOverride;

Qt::DropAction TCustomRichText::ExecDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed) {
  // When a static override is set it replaces Qt's drag loop and must fill DragTarget and
  // DragEndPos itself.
  if (DragOverride) return DragOverride(this, data.get(), allowed, DragTarget, DragEndPos);
  // A QPointer: if the drag object is deleted while exec runs, DragTarget ends up null rather than
  // read from a deleted object.
  QPointer<QDrag> drag = new QDrag(this);
  drag->setMimeData(data.release());
  // Dragging moves where it may (Ctrl copies), as in other editors.
  const Qt::DropAction action = drag->exec(allowed, (allowed & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction);
  DragTarget = drag ? drag->target() : nullptr;
  DragEndPos = QCursor::pos();
  return action;
}

void TCustomRichText::Click() {
  if (OnClick) OnClick(this);
}

void TCustomRichText::DragDrop(QObject* source, int x, int y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TCustomRichText::DoEndDrag(QObject* target, int x, int y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TCustomRichText::dropEvent(QDropEvent* e) {
  // The point on the screen: a cell editor may move while the drop goes in.
  const QPoint global = viewport()->mapToGlobal(e->position().toPoint());
  // The scroller's drop handling runs the drop-target hooks; only an accepted drop reaches
  // OnDragDrop, with the point mapped back into the viewport afterwards.
  TRVScroller::dropEvent(e);
  if (!e->isAccepted()) return;
  const QPoint p = viewport()->mapFromGlobal(global);
  guarded([&] { DragDrop(e->source(), p.x(), p.y()); });
}

// Runs the drag started by a posted kStartDragEvent. The flags are reset first; without
// InitDragging nothing is dragged and the flags are cleared at the end.
void TCustomRichText::DoDragDrop() {
  startDragPosted_ = false;
  const bool released = releasedBeforeDrag_;
  releasedBeforeDrag_ = false;
  data_->DragPending = false;
  data_->SourceMayDelete = true;
  data_->ClickOnly = true;
  if (data_->InitDragging()) {
    Qt::DropAction action = Qt::IgnoreAction;
    auto mime = CreateSelectionMimeData();
    DragTarget = nullptr;
    // With an early release, DragEndPos already holds where the button went up; otherwise it
    // starts at the cursor.
    if (!released) DragEndPos = QCursor::pos();
    // The drag loop runs while the button is held; one released before the
    // loop began leaves the drag a click.
    if (mime && !released) {
      data_->ClickOnly = false;
      action = ExecDrag(std::move(mime), AllowedDragActions());
    }
    // The source deletes its selection only on a move and only while SourceMayDelete is still set
    // after the drag.
    const bool moved = action == Qt::MoveAction && data_->SourceMayDelete;
    data_->DoneDragging(moved);
    if (moved) SelectionMovedOut();
    const bool clickOnly = data_->ClickOnly;
    data_->SourceMayDelete = false;
    data_->ClickOnly = false;
    const QPoint p = viewport()->mapFromGlobal(DragEndPos);
    // Nothing dropped from a click: the caret goes where the button went up.
    if (action == Qt::IgnoreAction && clickOnly) data_->ClickLandsAt(p.x(), p.y());
    // With nothing dropped the handler gets a null target.
    DoEndDrag(action == Qt::IgnoreAction ? nullptr : DragTarget.data(), p.x(), p.y());
    return;
  }
  data_->SourceMayDelete = false;
  data_->ClickOnly = false;
}

// ------------------------------------------------------------- live spelling

bool TCustomRichText::NextSpellWord(const QString& text, int& pos, const QString& delimiters, int& wordStart,
                                    int& wordLength) {
  // Apostrophes are skipped before a word, kept inside it and trimmed after it. For "  don't'' x"
  // with delimiter " ": pos skips to 2, end stops at the space at 9, last trims to 7, giving start
  // 2 and length 5 ("don't"); pos becomes 9, past the trimmed apostrophes. False once only
  // separators are left.
  auto sep = [&](QChar c) { return c == QLatin1Char('\'') || delimiters.contains(c); };
  const int n = int(text.size());
  while (pos < n && sep(text[pos])) ++pos;
  if (pos >= n) return false;
  int end = pos;
  while (end < n && (text[end] == QLatin1Char('\'') || !delimiters.contains(text[end]))) ++end;
  int last = end;
  while (last > pos && text[last - 1] == QLatin1Char('\'')) --last;  // trailing apostrophes
  wordStart = pos;
  wordLength = last - pos;
  pos = end;
  return true;
}

namespace {

// Text items only: the code page comes from the item's text style.
QString spellText(const TCustomRVData* data, int itemNo) {
  const TCustomRVItemInfo* item = data->GetItem(itemNo);
  if (item->IsUnicode()) return RawToWideString(data->GetItemTextRaw(itemNo));
  return RawToWideString(AnsiToUnicode(data->GetStyleCodePage(data->GetActualStyle(item)), data->GetItemTextRaw(itemNo)));
}

}  // namespace

// Each change bumps the generation and cancels the worker's queue; the timer restart folds a burst
// of edits into one collection after the delay.
void TCustomRichText::spellingChanged(int delayMs) {
  if (!spellingActive_) return;
  // Words taken before the change are stale: their answers are dropped.
  ++spellGeneration_;
  if (speller_) speller_->Cancel();
  spellBatchesOut_ = 0;
  spellRecollect_ = false;
  spellIndexValid_ = false;
  spellTimer_.start(delayMs, this);
}

bool TCustomRichText::LiveSpellingIdle() const {
  // Idle when spelling is off, or when no collection is waiting, no batch is out and the worker
  // has nothing to do.
  return !spellingActive_ || (!spellTimer_.isActive() && spellBatchesOut_ == 0 && (!speller_ || speller_->Idle()));
}

// Maps each item's address to its document and index, across all nested documents the walk visits.
void TCustomRichText::rebuildSpellIndex() {
  spellIndex_.clear();
  RVWalkItems(data_.get(), [&](TCustomRVData* d, int i) { spellIndex_.insert(d->GetItem(i), {d, i}); });
  spellIndexValid_ = true;
  ++spellIndexBuilds_;
}

void TCustomRichText::collectSpellingJobs() {
  if (!spellingActive_ || !speller_ || !style_) return;
  // Only one batch is out at a time; a request while it runs is remembered and acted on when its
  // results come in.
  if (spellBatchesOut_ > 0) {
    spellRecollect_ = true;
    return;
  }
  spellRecollect_ = false;
  std::vector<TRVWordEnumThread::Job> jobs;
  // The walk that finds the jobs also indexes the items their answers name.
  spellIndex_.clear();
  RVWalkItems(data_.get(), [&](TCustomRVData* d, int i) {
    TCustomRVItemInfo* item = d->GetItem(i);
    spellIndex_.insert(item, {d, i});
    // Non-text items and items already checked are indexed but not sent.
    if (item->StyleNo < 0 || item->SpellChecked) return;
    const TFontInfo* fi = style_->TextStyles().Items(d->GetActualStyle(item));
    const QString text = spellText(d, i);
    // Addresses in hyperlinks and symbol text are not words.
    if ((fi->Jump && looksLikeAddress(text)) || fi->Charset == 2) {
      item->RemoveMisspellPainters();
      item->SpellChecked = 1;
      return;
    }
    // Each job carries the current generation and a snapshot of the text, which its result is
    // later matched against.
    jobs.push_back({spellGeneration_, d, item, text, item->StyleNo});
  });
  spellIndexValid_ = true;
  ++spellIndexBuilds_;
  if (jobs.empty()) return;
  spellBatchesOut_ = 1;
  speller_->Enqueue(std::move(jobs));
}

// Runs on the control's thread. A result applies only if it is of the current generation, its item
// is still in the index under the same document, still sits at the indexed position, and still has
// the text it was checked with.
void TCustomRichText::applySpellingResults(std::vector<TRVWordEnumThread::Result>&& results, bool batchDone) {
  if (!spellingActive_) return;
  // Only the batch taken since the last change ends the batch out now: one
  // from before it may still arrive after the new one was sent.
  const bool ownBatchDone = batchDone && !results.empty() && results.back().Generation == spellGeneration_;
  // Clears the batch count so the next collection may send a new batch.
  if (ownBatchDone) spellBatchesOut_ = 0;
  // The answers name documents and items by address: only those still in
  // the document, with the text they were checked with, take marks.
  bool changed = false, stale = false;
  for (TRVWordEnumThread::Result& r : results) {
    // Taken before the last change: the item may have changed since.
    if (r.Generation != spellGeneration_) continue;
    // The index is rebuilt at most once per stale period, on the first result that needs it.
    if (!spellIndexValid_) rebuildSpellIndex();
    const auto it = spellIndex_.constFind(r.Item);
    if (it == spellIndex_.constEnd() || it->first != r.Data) continue;
    // Moved (a cell's items in its editor): taken again later.
    if (it->second >= it->first->ItemCount() || it->first->GetItem(it->second) != r.Item) {
      stale = true;
      continue;
    }
    TCustomRVItemInfo* item = it->first->GetItem(it->second);
    if (item->StyleNo < 0 || spellText(it->first, it->second) != r.Text) {
      stale = true;
      continue;
    }
    // Old marks being removed also needs a repaint, even when the new result has none.
    if (item->WordPainters() && !item->WordPainters()->empty()) changed = true;
    item->RemoveMisspellPainters();
    for (const auto& [offs, len] : r.Marks) item->AddMisspelling(offs, len);
    changed = changed || !r.Marks.empty();
    item->SpellChecked = 1;
  }
  // Whatever changed without a word to us is taken again, as is what could
  // not be collected while this batch was out.
  if ((stale || (ownBatchDone && spellRecollect_)) && !spellTimer_.isActive()) spellTimer_.start(50, this);
  if (changed) InvalidateWithEditors();
}

void TCustomRichText::StartLiveSpelling() {
  // Only a root document with a spelling handler and a style checks its spelling.
  if (!(Flags() & rvflRoot) || !OnSpellingCheck || !style_) return;
  ClearLiveSpellingResults();
  if (!speller_) {
    // The worker keeps its own copy of the handler: it calls it on its thread.
    const auto check = OnSpellingCheck;
    // The worker is made once and kept across restarts; the result callback posts to the GUI
    // thread. The code page number passed with the delimiters is not decoded here.
    speller_ = std::make_unique<TRVWordEnumThread>(
        [check, this](const QString& word, int styleNo) {
          bool misspelled = false;
          check(this, word, styleNo, misspelled);
          return misspelled;
        },
        [this](std::vector<TRVWordEnumThread::Result>&& results, bool batchDone) {
          // Posted: the marks are set on this control's thread.
          QMetaObject::invokeMethod(
              this,
              [this, r = std::move(results), batchDone]() mutable { applySpellingResults(std::move(r), batchDone); },
              Qt::QueuedConnection);
        },
        RawToWideString(AnsiToUnicode(1252, data_->Delimiters)));
    speller_->start(QThread::LowestPriority);
  }
  spellingActive_ = true;
  // A zero delay collects the first batch on the next timer event.
  spellingChanged(0);
}

void TCustomRichText::StopLiveSpelling() {
  if (!spellingActive_) return;
  spellingActive_ = false;
  spellTimer_.stop();
  // The generation bump makes any answer already posted count as stale.
  ++spellGeneration_;
  if (speller_) speller_->Finish();
  speller_.reset();
  spellBatchesOut_ = 0;
  spellRecollect_ = false;
  spellIndex_.clear();
  spellIndexValid_ = false;
  ClearLiveSpellingResults();
  InvalidateWithEditors();
}

void TCustomRichText::ContinueLiveSpelling() { spellingChanged(50); }

// Out-of-range item numbers are ignored; the item is checked again after a 50 ms delay.
void TCustomRichText::RecheckEditedWord(int itemNo) {
  if (!spellingActive_ || itemNo < 0 || itemNo >= ItemCount()) return;
  data_->GetItem(itemNo)->SpellChecked = 0;
  spellingChanged(50);
}

void TCustomRichText::LiveSpellingRestartFrom(int itemNo, int /*offset*/) {
  if (!spellingActive_) return;
  // Top-level items from itemNo to the end lose their checked flag; a negative start counts from 0
  // and the offset is not used.
  for (int i = std::max(0, itemNo); i < ItemCount(); ++i) data_->GetItem(i)->SpellChecked = 0;
  spellingChanged(50);
}

void TCustomRichText::LiveSpellingRemoveCell(TCustomRVData* /*cell*/) { spellingChanged(50); }

void TCustomRichText::LiveSpellingTextInserted(int itemNo, int offset, QChar typed) {
  if (!spellingActive_ || itemNo < 0 || itemNo >= ItemCount()) return;
  TCustomRVItemInfo* item = data_->GetItem(itemNo);
  // Existing marks are shifted by the insertion, told whether the typed character is a delimiter,
  // before the item is checked again.
  item->AdjustLiveSpellingOnInsert(offset, data_->IsDelimiterChar(typed));
  item->SpellChecked = 0;
  spellingChanged(50);
}

void TCustomRichText::LiveSpellingTextDeleted(int itemNo, int offset, int count) {
  if (!spellingActive_ || itemNo < 0 || itemNo >= ItemCount()) return;
  TCustomRVItemInfo* item = data_->GetItem(itemNo);
  item->AdjustLiveSpellingOnDelete(offset, count);
  item->SpellChecked = 0;
  spellingChanged(50);
}

void TCustomRichText::ClearLiveSpellingResults() {
  // Walks every nested document, so cells lose their marks as well.
  RVWalkItems(data_.get(), [](TCustomRVData* d, int i) {
    d->GetItem(i)->RemoveMisspellPainters();
    d->GetItem(i)->SpellChecked = 0;
  });
}

void TCustomRichText::InvalidateWithEditors() {
  TCustomRichText* control = this;
  // Down the chain of cell editors: each lies inside the cell its table's
  // document chose.
  while (control && !control->Destroying) {
    control->viewport()->update();
    TCustomRVFormattedData* data = control->RVData();
    const auto* table = data ? dynamic_cast<const TRVTableItemInfo*>(data->ChosenItem) : nullptr;
    control = table ? table->CellEditor() : nullptr;
  }
}

// ------------------------------------------------------------- scrolling

int TCustomRichText::AutoScrollStep(int pos, int extent) {
  if (pos < -20) return -10;
  if (pos < 0) return -1;
  if (pos > extent + 20) return 10;
  if (pos > extent) return 1;
  return 0;
}

void TCustomRichText::ScrollTimerTick() {
  if (VScrollStep != 0) SetVPos(VPos() + VScrollStep, true);
  if (HScrollStep != 0) SetHPos(HPos() + HScrollStep);
  // The selection follows the scroll only when something scrolled.
  if (VScrollStep != 0 || HScrollStep != 0) syntheticMouseMove();
}

void TCustomRichText::AutoScrollAt(const QPoint& pt, int shift) {
  // For callers outside the mouse handlers: the point and shift state are saved for the ticks, the
  // timer starts if idle, and the document moves the selection now.
  lastMousePos_ = pt;
  lastShift_ = shift;
  VScrollStep = AutoScrollStep(pt.y(), viewport()->height());
  HScrollStep = AutoScrollStep(pt.x(), viewport()->width());
  if (!scrollTimer_.isActive()) scrollTimer_.start(kAutoScrollInterval, this);
  data_->MouseMove(shift, pt.x(), pt.y());
}

void TCustomRichText::StopAutoScroll() {
  scrollTimer_.stop();
  VScrollStep = HScrollStep = 0;
}

void TCustomRichText::syntheticMouseMove() {
  // The document extends a selection in progress to the held mouse. Once
  // only: the caret it places may scroll the view, and that scroll must not
  // move the selection again (in a narrow view the two can chase each other
  // without end).
  if (inSyntheticMove_) return;
  // The guard clears the flag even if MouseMove throws.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(inSyntheticMove_);
  data_->MouseMove(lastShift_, lastMousePos_.x(), lastMousePos_.y());
}

void TCustomRichText::GenerateMouseMove() {
  // Only while the mouse is over the control, where the saved point means something.
  if (data_ && underMouse()) syntheticMouseMove();
}

void TCustomRichText::RefreshAfterScroll(bool repaint) {
  // Callers here pass false, so scrolling alone does not force a repaint.
  if (repaint) viewport()->repaint();
}

void TCustomRichText::DoVScrolled() {
  TRVScroller::DoVScrolled();
  // Embedded controls are moved to their new places before the selection follows the mouse; no
  // mouse move is made while painting.
  if (data_) data_->RepositionControls();
  if (!inPaint_ && data_ && underMouse()) syntheticMouseMove();
  RefreshAfterScroll(false);
  if (data_) data_->DoCheckpointVisibleIfNeeded();
}

void TCustomRichText::DoHScrolled() {
  TRVScroller::DoHScrolled();
  if (data_) data_->RepositionControls();
  if (!inPaint_ && data_ && underMouse()) syntheticMouseMove();
  RefreshAfterScroll(false);
}

// ------------------------------------------------------------- events

void TCustomRichText::paintMissingStyle(QPainter& p, const QRect& clip) {
  // Shown when no style is set: the clip is filled and the message names this object.
  p.fillRect(clip, RVQColor(Color == clNone ? clWindow : Color));
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPixelSize(11);
  p.setFont(f);
  p.setPen(RVQColor(clWindowText));
  const QString text = QStringLiteral("Style is not defined\nCreate a TRVStyle object and assign it to %1.Style")
                           .arg(objectName());
  p.drawText(viewport()->rect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

void TCustomRichText::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  const QRect clip = e->rect();
  if (!style_) {
    paintMissingStyle(p, clip);
    return;
  }
  // inPaint_ stops scroll notices raised while painting from moving the selection.
  inPaint_ = true;
  // The metafiles a paint draws share one budget, whatever their number.
  MetafileBudgetGroup pictures;
  const MetafileBudgetScope scope(&pictures);
  try {
    syncDataSettings();
    data_->PaintTo(p, data_->GetHOffs(), data_->GetVOffs(), clip);
    data_->PostPaintTo(p, data_->GetHOffs(), data_->GetVOffs());
  } catch (const std::exception& ex) {
    // Shown inside the control, in red on white.
    p.resetTransform();
    p.setClipping(false);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    p.setFont(f);
    const QString text = QStringLiteral("Error:") + QString::fromLocal8Bit(ex.what());
    const QRect r = QFontMetrics(f).boundingRect(text);
    p.fillRect(QRect(0, 0, r.width() + 2, r.height() + 2), Qt::white);
    p.setPen(Qt::red);
    p.drawText(QPoint(0, QFontMetrics(f).ascent()), text);
  }
  // The drag caret and focus rectangle are drawn even after a failed paint, and OnPaint runs last,
  // on top of everything.
  data_->DrawDragDropCaret(p);
  if (hasFocus()) data_->DrawFocusRect(p);
  guarded([&] {
    if (OnPaint) OnPaint(this, p);
  });
  inPaint_ = false;
}

bool TCustomRichText::viewportEvent(QEvent* e) {
  // The mouse left the viewport, so any hover highlight goes.
  if (e->type() == QEvent::Leave) guarded([&] { data_->ClearHover(); });
  if (e->type() == QEvent::ContextMenu) {
    // A right click: the point is the viewport's.
    auto* ce = static_cast<QContextMenuEvent*>(e);
    QPoint p = ce->pos();
    guarded([&] { AdjustContextMenuPoint(p); });
    // When the point moved, a copy carrying the new point is dispatched and its acceptance copied
    // back to the original event.
    if (p != ce->pos()) {
      QContextMenuEvent moved(ce->reason(), p, viewport()->mapToGlobal(p), ce->modifiers());
      const bool done = TRVScroller::viewportEvent(&moved);
      ce->setAccepted(moved.isAccepted());
      return done;
    }
  }
  return TRVScroller::viewportEvent(e);
}

void TCustomRichText::mousePressEvent(QMouseEvent* e) {
  guarded([&] {
    const QPoint pt = e->position().toPoint();
    lastMousePos_ = pt;
    lastShift_ = toShift(e->modifiers(), e->buttons());
    // The press point and time are kept; mouseMoveEvent measures drag distance from this point.
    pressPos_ = pt;
    pressTime_ = e->timestamp();
    // The document learns focus came by mouse before MouseDown sees the click.
    if (focusPolicy() != Qt::NoFocus && !hasFocus()) {
      data_->FocusedByMouse = true;
      setFocus(Qt::MouseFocusReason);
    }
    data_->MouseDown(toButton(e->button()), lastShift_, pt.x(), pt.y());
    // The timer ticks all the while the left button is held, but scrolls only once a move sets a
    // step.
    if (e->button() == Qt::LeftButton && !scrollTimer_.isActive()) scrollTimer_.start(kAutoScrollInterval, this);
  });
  e->accept();
}

void TCustomRichText::mouseMoveEvent(QMouseEvent* e) {
  guarded([&] {
    const QPoint pt = e->position().toPoint();
    lastMousePos_ = pt;
    lastShift_ = toShift(e->modifiers(), e->buttons());
    VScrollStep = AutoScrollStep(pt.y(), viewport()->height());
    HScrollStep = AutoScrollStep(pt.x(), viewport()->width());
    // A drag starts when a press is pending, the left button is held, none is posted yet and the
    // pointer has moved startDragDistance in Manhattan length; that move is not passed on.
    if (data_->DragPending && (e->buttons() & Qt::LeftButton) && !startDragPosted_ &&
        (pt - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
      // The drag starts after this handler returns.
      startDragPosted_ = true;
      QCoreApplication::postEvent(this, new QEvent(kStartDragEvent));
      return;
    }
    data_->MouseMove(lastShift_, pt.x(), pt.y());
  });
  e->accept();
}

void TCustomRichText::mouseReleaseEvent(QMouseEvent* e) {
  guarded([&] {
    const QPoint pt = e->position().toPoint();
    lastMousePos_ = pt;
    lastShift_ = toShift(e->modifiers(), e->buttons());
    // Releasing the left button ends auto-scrolling.
    if (e->button() == Qt::LeftButton) {
      scrollTimer_.stop();
      VScrollStep = HScrollStep = 0;
      if (startDragPosted_ && data_->DragPending) {
        // The drag about to start takes the release, as its loop would.
        releasedBeforeDrag_ = true;
        // Kept in screen coordinates, as DoDragDrop maps DragEndPos back into the viewport.
        DragEndPos = viewport()->mapToGlobal(pt);
        return;
      }
    }
    data_->MouseUp(toButton(e->button()), lastShift_, pt.x(), pt.y());
    // Only the left button counts as a click.
    if (e->button() == Qt::LeftButton) Click();
  });
  e->accept();
}

void TCustomRichText::mouseDoubleClickEvent(QMouseEvent* e) {
  guarded([&] {
    const QPoint pt = e->position().toPoint();
    lastMousePos_ = pt;
    // ssDouble marks the press as the second of a pair; OnDblClick runs before the document's own
    // double-click handling.
    lastShift_ = toShift(e->modifiers(), e->buttons()) | ssDouble;
    pressTime_ = e->timestamp();
    data_->MouseDown(toButton(e->button()), lastShift_, pt.x(), pt.y());
    if (OnDblClick) OnDblClick(this);
    if (e->button() == Qt::LeftButton) data_->HandleDblClick(pt.x(), pt.y());
  });
  e->accept();
}

// Keys not taken below go to the scroller's keyboard scrolling.
void TCustomRichText::KeyDown(QKeyEvent* e) { TRVScroller::keyPressEvent(e); }

void TCustomRichText::keyPressEvent(QKeyEvent* e) {
  guarded([&] {
    const auto mods = e->modifiers();
    // Copy is checked first, so it works whatever else a key would do.
    if (IsCopyShortcut(mods, e->key())) {
      CopyDefault();
      e->accept();
      return;
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
      const bool ctrl = mods & Qt::ControlModifier;
      if (TabNavigation() == rvtnCtrlTab && ctrl && !(mods & Qt::AltModifier)) {
        // Shift+Ctrl+Tab goes back as Backtab does; when the document has no stop left, Qt's focus
        // chain takes over.
        const bool back = e->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        if (!data_->DoTabNavigation(back)) focusNextPrevChild(!back);
        e->accept();
        return;
      }
    }
    // Enter is taken only when the document ran a focused item; otherwise it falls through.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && data_->ExecuteFocusedItem()) {
      e->accept();
      return;
    }
    KeyDown(e);
  });
}

bool TCustomRichText::focusNextPrevChild(bool next) {
  // A cell editor hidden while the document goes passes the focus on
  // without the document.
  if (!data_) return TRVScroller::focusNextPrevChild(next);
  bool handled = false;
  // Tab inside an embedded control goes on from the control's item.
  QWidget* focus = QApplication::focusWidget();
  // AdjustFocus runs only for a widget inside the viewport, and its answer decides whether Tab
  // counts as coming from an embedded control.
  const bool inControl = focus && focus != this && viewport()->isAncestorOf(focus) && data_->AdjustFocus(focus);
  // With rvtnTab and no Ctrl held, the document's own stops come first.
  if (TabNavigation() == rvtnTab && (hasFocus() || inControl) &&
      !(QApplication::keyboardModifiers() & Qt::ControlModifier))
    guarded([&] { handled = data_->DoTabNavigation(!next); });
  if (handled) return true;
  if (inControl || data_->HasControls()) {
    // Past the document's last stop: the focus leaves the control, not
    // into the embedded controls Qt lists after it.
    QWidget* w = this;
    // Skips widgets inside this control and takes the first visible, enabled tab stop; the counter
    // bounds the walk in a chain that never returns here. Finding none still returns true, leaving
    // focus where it is.
    for (int guard = 0; guard < 100000; ++guard) {
      w = next ? w->nextInFocusChain() : w->previousInFocusChain();
      if (!w || w == this) break;
      if (isAncestorOf(w)) continue;
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    }
    return true;
  }
  return TRVScroller::focusNextPrevChild(next);
}

void TCustomRichText::focusInEvent(QFocusEvent* e) {
  TRVScroller::focusInEvent(e);
  guarded([&] {
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
      // Focus from Tab or Backtab is not a mouse focus; a backward entry starts from the last
      // stop.
      data_->FocusedByMouse = false;
      // An item focused already (a link that Tab just moved to from an
      // embedded control) keeps the focus: stepping on would skip it.
      if (TabNavigation() != rvtnNone && data_->FocusedItemNo < 0)
        data_->DoTabNavigation(e->reason() == Qt::BacktabFocusReason);
    }
    // Repaints so the focus rectangle appears.
    viewport()->update();
  });
}

void TCustomRichText::focusOutEvent(QFocusEvent* e) {
  TRVScroller::focusOutEvent(e);
  // Repaints so the focus rectangle goes.
  viewport()->update();
}

void TCustomRichText::timerEvent(QTimerEvent* e) {
  if (e->timerId() == scrollTimer_.timerId()) {
    // The scroll timer repeats; the spell timer is stopped first so it fires only once per start.
    guarded([&] { ScrollTimerTick(); });
    return;
  }
  if (e->timerId() == spellTimer_.timerId()) {
    spellTimer_.stop();
    guarded([&] { collectSpellingJobs(); });
    return;
  }
  TRVScroller::timerEvent(e);
}

bool TCustomRichText::event(QEvent* e) {
  if (e->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
    // The menu key: Qt puts the point at the caret, in the control's coordinates.
    auto* ce = static_cast<QContextMenuEvent*>(e);
    // The point is moved into viewport coordinates for AdjustContextMenuPoint and back again, and
    // dispatched only if it changed.
    QPoint p = ce->pos() - viewport()->pos();
    guarded([&] { AdjustContextMenuPoint(p); });
    p += viewport()->pos();
    if (p != ce->pos()) {
      QContextMenuEvent moved(ce->reason(), p, mapToGlobal(p), ce->modifiers());
      const bool done = TRVScroller::event(&moved);
      ce->setAccepted(moved.isAccepted());
      return done;
    }
  }
  if (e->type() == kStartDragEvent) {
    // A press the document has finished with meanwhile starts nothing.
    if (startDragPosted_ && data_->DragPending) guarded([&] { DoDragDrop(); });
    // Both flags clear whether or not a drag ran, so the next press starts fresh.
    startDragPosted_ = releasedBeforeDrag_ = false;
    return true;
  }
  if (e->type() == TRVPostedEvent::kType) {
    auto* pe = static_cast<TRVPostedEvent*>(e);
    // Calls posted from elsewhere run here, outside the code that posted them, each guarded like a
    // direct event.
    guarded([&] {
      switch (pe->kind) {
        case TRVPostedEvent::DblClick: data_->DoRVDblClick(pe->ClickedWord, pe->StyleNo); break;
        case TRVPostedEvent::Jump: data_->DoJump(pe->Id); break;
        case TRVPostedEvent::RVMouseUp: data_->DoRVMouseUp(pe->Button, pe->Shift, pe->ItemNo, pe->X, pe->Y); break;
        case TRVPostedEvent::RVMouseDown:
          data_->DoRVMouseDown(pe->Button, pe->Shift, pe->ItemNo, pe->X, pe->Y);
          break;
        case TRVPostedEvent::Click: Click(); break;
        case TRVPostedEvent::DragDrop: DragDrop(pe->Other.data(), pe->X, pe->Y); break;
        case TRVPostedEvent::EndDrag: DoEndDrag(pe->Other.data(), pe->X, pe->Y); break;
        case TRVPostedEvent::DoubleClick:
          if (OnDblClick) OnDblClick(this);
          break;
        case TRVPostedEvent::MouseMove: data_->MouseMove(pe->Shift, pe->X, pe->Y); break;
      }
    });
    return true;
  }
  return TRVScroller::event(e);
}

}  // namespace tavolin
