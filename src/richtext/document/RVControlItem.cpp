// Embedded window controls: the widget an item owns, its place and size in
// the laid-out document, its record in RVF and its way through undo.

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "richtext/controls/CtrlImg.h"
#include "richtext/controls/RVCtrlStream.h"
#include "richtext/controls/RVScroll.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RichTextData.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/layout/DLines.h"

namespace tavolin {

namespace {

// Widgets can only be made where the program runs its widget application.
bool canMakeWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

constexpr int kPropCurrentItem = 3, kPropTabVisits = 7, kPropResizable = 8, kPropHandlesOutside = 9;
constexpr int kExPrintedAsPicture = 0, kExFocusable = 2, kExFocusRect = 4, kExSizeByDocWidth = 5;

}  // namespace

TRVControlItemInfo::TRVControlItemInfo(TCustomRVData* rvData) : TRVRawRecordItemInfo(rvData, rvsComponent) {}

TRVControlItemInfo::TRVControlItemInfo(TCustomRVData* rvData, QWidget* control, int vAlign)
    : TRVRawRecordItemInfo(rvData, rvsComponent) {
  VAlign = static_cast<quint8>(vAlign);
  SetControl(control);
}

TRVControlItemInfo::~TRVControlItemInfo() { delete control_.data(); }

QWidget* TRVControlItemInfo::Control() const { return static_cast<QWidget*>(control_.data()); }

void TRVControlItemInfo::SetControl(QWidget* control) {
  if (control_.data() != control) delete control_.data();
  control_ = control;
  if (!control) return;
  control->hide();
  // A live control is written from the widget: the stored bytes go.
  ControlClassName = RVControlClassName(control);
  Lines.clear();
  HeaderTail.clear();
  RecordReadMode = 0;
  unreadable_ = false;
}

QWidget* TRVControlItemInfo::TakeControl() {
  QWidget* c = Control();
  control_ = nullptr;
  return c;
}

int TRVControlItemInfo::GetImageWidth() const { return Control() ? Control()->width() : ControlWidth; }
int TRVControlItemInfo::GetImageHeight() const { return Control() ? Control()->height() : ControlHeight; }
int TRVControlItemInfo::GetWidth() const { return GetImageWidth() + 2 * Spacing; }
int TRVControlItemInfo::GetHeight() const { return GetImageHeight() + 2 * Spacing; }
int TRVControlItemInfo::GetMinWidth() const { return HasPercentWidth() ? 20 : GetWidth(); }

void TRVControlItemInfo::UpdateSizeForDocWidth(int docWidth, bool printing) {
  QWidget* c = Control();
  if (!c || !HasPercentWidth() || printing) return;
  const int w = std::max(1, docWidth * PercentWidth / 100 - 2 * Spacing);
  if (c->width() != w) c->resize(w, c->height());
}

void TRVControlItemInfo::MoveControlTo(int x, int y, bool adjustY) {
  QWidget* c = Control();
  if (!c) return;
  SetControlTag(c, y + Spacing);
  const int top = adjustY ? GetTagTop(c) : c->y();
  if (c->pos() != QPoint(x + Spacing, top)) c->move(x + Spacing, top);
  // Never shown as a window of its own.
  if (c->parentWidget() && c->isHidden()) c->show();
}

bool TRVControlItemInfo::OwnsControl(const QWidget* control) const {
  const QWidget* c = Control();
  return c && control && (control == c || c->isAncestorOf(control));
}

void TRVControlItemInfo::Focus() {
  QWidget* c = Control();
  if (c && c->focusPolicy() != Qt::NoFocus) c->setFocus(Qt::TabFocusReason);
}

bool TRVControlItemInfo::GetBoolValue(int prop) const {
  switch (prop) {
    case rvbpValid: return Control() != nullptr || !unreadable_;
    case kPropCurrentItem:
    case kPropHandlesOutside: return true;
    case kPropTabVisits: return Control() != nullptr;
    case kPropResizable: return Control() != nullptr && Resizable && !HasPercentWidth();
    default: return TRVRawRecordItemInfo::GetBoolValue(prop);
  }
}

bool TRVControlItemInfo::GetBoolValueEx(int prop, const TRVStyle* style) const {
  const QWidget* c = Control();
  switch (prop) {
    case kExPrintedAsPicture: return true;
    case kExFocusable: return c && (c->focusPolicy() & Qt::TabFocus) && c->isEnabled() && !c->isHidden();
    case kExFocusRect: return false;
    case kExSizeByDocWidth: return HasPercentWidth();
    default: return TRVRawRecordItemInfo::GetBoolValueEx(prop, style);
  }
}

void TRVControlItemInfo::AssignItem(const TCustomRVItemInfo& source) {
  const auto* s = dynamic_cast<const TRVControlItemInfo*>(&source);
  if (s) {
    PercentWidth = s->PercentWidth;
    Resizable = s->Resizable;
  }
  TRVRawRecordItemInfo::AssignItem(source);
  // A copy of a live control is a new control read from its stream.
  if (s && s->Control() && canMakeWidgets()) {
    const QByteArray bytes = SaveControlToStream(s->Control());
    if (QWidget* c = LoadControlFromStream(bytes, QByteArray(), nullptr)) {
      c->setProperty("rvLeft", s->Control()->property("rvLeft"));
      c->setProperty("rvTop", s->Control()->property("rvTop"));
      SetControl(c);
    } else if (!bytes.isEmpty()) {
      // Grown beyond what a stored control may hold: the copy keeps it as
      // bytes rather than losing it.
      keepAsRecord(bytes);
    }
  }
}

void TRVControlItemInfo::keepAsRecord(const QByteArray& bytes) {
  SetControl(nullptr);
  QByteArray props;
  SaveRVFExtraProperties(props);
  Lines.clear();
  QByteArray className;
  ReadComponentStreamHeader(bytes, className, ControlWidth, ControlHeight);
  ControlClassName = className;
  Lines.append({false, className});
  for (QByteArray line : props.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) Lines.append({false, line});
  }
  Lines.append({true, bytes});
  RecordReadMode = 2;
  HeaderTail = QByteArray::number(VAlign);
}

void TRVControlItemInfo::Inserting(TCustomRVData* rvData, QByteArray& text, bool safe) {
  if (QWidget* c = Control()) {
    c->hide();
    QWidget* parent = safe || !rvData ? nullptr : rvData->GetParentControl();
    if (c->parentWidget() != parent) c->setParent(parent);
  }
  TRVRawRecordItemInfo::Inserting(rvData, text, safe);
}

void TRVControlItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData) {
  // Out of the view while an undo record holds it.
  if (QWidget* c = Control()) c->setParent(nullptr);
  TRVRawRecordItemInfo::MovingToUndoList(itemNo, rvData);
}

void TRVControlItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData) {
  TRVRawRecordItemInfo::MovingFromUndoList(itemNo, rvData);
  if (QWidget* c = Control(); c && rvData) {
    c->setParent(rvData->GetParentControl());
    c->hide();  // shown again when laid out
  }
}

QByteArray TRVControlItemInfo::AsText(int, TCustomRVData* rvData, const QByteArray&, bool, bool) const {
  if (!rvData) return {};
  auto* root = dynamic_cast<TRichTextRVData*>(rvData->GetAbsoluteRootData());
  return root ? root->DoSaveComponentToFile(QString(), this, rvsfText) : QByteArray();
}

QImage TRVControlItemInfo::PrintImage(int width, const QRect& part) const {
  QWidget* c = Control();
  if (!c) return {};
  const int w = width > 0 ? std::min(width, kMaxStoredControlSide) : c->width();
  return DrawControlImage(c, QSize(w, c->height()), part);
}

// ---- RVF -----------------------------------------------------------------------------

void TRVControlItemInfo::SaveRVFExtraProperties(QByteArray& stream) const {
  TRVRectItemInfo::SaveRVFExtraProperties(stream);
  if (MinHeightOnPage > 0) RVFWriteExtraIntProperty(stream, rvepMinHeightOnPage, MinHeightOnPage);
  if (Resizable) RVFWriteExtraIntProperty(stream, rvepResizable, 1);
}

bool TRVControlItemInfo::SetExtraIntProperty(int prop, qint32 value) {
  switch (prop) {
    case rvepMinHeightOnPage: MinHeightOnPage = value; return true;
    case rvepResizable: Resizable = value != 0; return true;
    default: return TRVRawRecordItemInfo::SetExtraIntProperty(prop, value);
  }
}

bool TRVControlItemInfo::GetExtraIntProperty(int prop, qint32& value) const {
  switch (prop) {
    case rvepMinHeightOnPage: value = MinHeightOnPage; return true;
    case rvepResizable: value = Resizable ? 1 : 0; return true;
    default: return TRVRawRecordItemInfo::GetExtraIntProperty(prop, value);
  }
}

bool TRVControlItemInfo::ReadRVFHeader(const QByteArray& line, int& p, TCustomRVData* rvData) {
  return TRVRawRecordItemInfo::ReadRVFHeader(line, p, rvData);
}

void TRVControlItemInfo::adopt(QWidget* control, TCustomRVData* rvData, qsizetype firstExtraLine,
                               qsizetype endExtraLine) {
  for (qsizetype i = firstExtraLine; i < endExtraLine && i < Lines.size(); ++i)
    ReadExtraPropertyLine(Lines[i].Bytes);
  SetControl(control);
  QWidget* parent = rvData ? rvData->GetParentControl() : nullptr;
  if (control->parentWidget() != parent) control->setParent(parent);
  control->hide();
}

bool TRVControlItemInfo::ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode, int lineNo,
                                     int lineCount, QByteArray& name, int& readMode, int& readState) {
  RecordReadMode = recordReadMode;
  if (lineNo == 0) name = s;
  else Lines.append({recordReadMode == 2 && lineNo == lineCount - 1, s});
  if (recordReadMode == 2 && lineNo == lineCount - 2) readMode = 1;
  if (lineNo != lineCount - 1) return true;
  readState = 2;
  if (recordReadMode == 1) {
    // Stored by name: the owner supplies the control; without one the item
    // has no content and the reader drops it.
    if (QWidget* c = rvData ? rvData->DoRVFControlNeeded(name, Tag) : nullptr) adopt(c, rvData, 0, Lines.size());
    else unreadable_ = true;
    return true;
  }
  if (lineNo < 2) return true;  // no body: kept as it was
  QByteArray bytes;
  const QByteArray& body = Lines.last().Bytes;
  const bool decoded = recordReadMode == 2 ? (bytes = body, true) : RVFHexToStream(body, bytes);
  const bool streamed = decoded && ReadComponentStreamHeader(bytes, ControlClassName, ControlWidth, ControlHeight);
  if (!streamed) {
    // Not a control at all: dropped when the options allow going on.
    ControlClassName.clear();
    ControlWidth = ControlHeight = 0;
    if (rvData) rvData->AddRVFWarning(rvfwUnknownCtrls);
    if (!rvData || !(rvData->GetRVFOptions() & rvfoIgnoreUnknownCtrls)) return false;
    unreadable_ = true;
    return true;
  }
  if (!canMakeWidgets()) return true;
  QWidget* parent = rvData ? rvData->GetParentControl() : nullptr;
  if (QWidget* c = LoadControlFromStream(bytes, Lines.first().Bytes, parent)) {
    adopt(c, rvData, 1, Lines.size() - 1);
    return true;
  }
  // A class outside the list, or a control that breaks a limit: the record
  // stays as it was, shown as a stand-in, when the options allow going on.
  if (rvData) rvData->AddRVFWarning(rvfwUnknownCtrls);
  return rvData && (rvData->GetRVFOptions() & rvfoIgnoreUnknownCtrls);
}

void TRVControlItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int itemNo,
                                 const QByteArray& paraNo, const QByteArray& name, bool forceSameAsPrev) const {
  QWidget* c = Control();
  if (!c) {
    TRVRawRecordItemInfo::SaveRVF(stream, rvData, itemNo, paraNo, name, forceSameAsPrev);
    return;
  }
  const quint32 opts = rvData->GetRVFOptions();
  const QByteArray className = RVControlClassName(c);
  // A widget of no listed class can only be stored by name.
  const bool body = (opts & rvfoSaveControlsBody) && !className.isEmpty();
  const int readMode = !body ? 1 : (opts & rvfoSaveBinary) ? 2 : 0;
  const int props = GetRVFExtraPropertyCount();
  int flags = ItemOptions & 15;
  if (forceSameAsPrev) flags = (flags | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, body ? props + 3 : props + 1, paraNo, flags, readMode,
                                       RVFSaveTag(rvData->TagsArePChars(), Tag), GetRVFExtra(rvData)));
  RVFWriteLine(stream, RVFSafeLine(name));
  if (body) RVFWriteLine(stream, className);
  SaveRVFExtraProperties(stream);
  if (!body) return;
  auto* self = const_cast<TCustomRVData*>(rvData);
  auto* item = const_cast<TRVControlItemInfo*>(this);
  self->DoControlAction(rvcaBeforeRVFSave, itemNo, item);
  if (readMode == 2) {
    RVFSaveControlBinary(stream, c);
  } else {
    QByteArray hex;
    RVFSaveControl(c, hex);
    RVFWriteLine(stream, hex);
  }
  self->DoControlAction(rvcaAfterRVFSave, itemNo, item);
}

}  // namespace tavolin

namespace tavolin {

bool TCustomRVFormattedData::HoldsWidgets() const { return WidgetHolderCount() > 0; }

void TCustomRVFormattedData::RepositionControls() {
  // Documents that only print shared items leave the widgets alone.
  constexpr int kSharesItems = 0x4;
  if (RepositionSuppressed || Printing() || ItemsSource() || (GetFlags() & kSharesItems)) return;
  QWidget* parent = GetParentControl();
  // A view without widgets has nothing to move, unless a control is due to
  // join it: one of a table's cell that an undo brought back has no parent.
  if (!parent || (parent->children().isEmpty() && !HoldsWidgets()) || !PrepareCoordinates()) return;
  const int h = GetHOffs(), v = GetVOffs();
  for (int i = 0; i < ItemCount(); ++i) {
    TCustomRVItemInfo* it = GetItem(i);
    const int d = it->DrawItemNo;
    const bool placed = d >= 0 && d < DrawItems.Count() && DrawItems.GetItem(d)->ItemNo == i;
    if (it->StyleNo != rvsComponent) {
      // Tables place their cell editors and their cells' controls.
      if (placed && it->HasSubDocuments())
        if (auto* nt = dynamic_cast<TRVNonTextItemInfo*>(it))
          nt->MoveControlTo(DrawItems.GetItem(d)->Left - h, DrawItems.GetItem(d)->Top - v, true);
      continue;
    }
    auto* item = dynamic_cast<TRVControlItemInfo*>(it);
    QWidget* c = item ? item->Control() : nullptr;
    if (!c) continue;
    // A control of a cell back from an undo record joins the view again.
    if (!c->parentWidget()) c->setParent(parent);
    if (c->parentWidget() != parent) continue;
    if (!placed) {
      c->hide();
      continue;
    }
    const TRVDrawLineInfo* di = DrawItems.GetItem(d);
    item->MoveControlTo(di->Left - h, di->Top - v, true);
  }
}

}  // namespace tavolin
