// Dropping into the editor: what is dragged over the control shows a drop
// caret where it would go; a drop inserts the payload's best accepted format
// there as one undoable step, and a selection moved inside the document is
// deleted and inserted in that same step. Payloads come from other programs:
// lengths are checked against the bytes, broken documents refused, pictures
// and files capped, and whatever cannot go in is reported.

#include <QBuffer>
#include <QCursor>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/ImageAllocationLimit.h"
#include "platform/metafile/Metafile.h"
#include "platform/PastedPicture.h"
#include "platform/PictureFile.h"
#include "platform/SvgDrawing.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/editing/RVUndo.h"
#include "richtext/document/RVUni.h"
#include "richtext/controls/RichTextEdit.h"

namespace tavolin {

namespace {

// The control's flag that lets a read-only editor take drops (and resizes).
constexpr int kFlagEditWhenReadOnly = 0x200;
// A drag held this close to the top or bottom edge scrolls the document.
constexpr int kAutoScrollMargin = 20;
constexpr int kFirstScrollInterval = 300, kScrollInterval = 100;
// Pictures from outside: at most kMaxDecodedPicturePixels, and this much
// memory for the decoder.
constexpr int kPictureAllocationLimitMB = 512;
// Files dropped as content: regular files up to this size.
constexpr qint64 kMaxDroppedFileBytes = 64LL * 1024 * 1024;

// Encoded picture types a payload may carry, best first.
const char* const kPictureTypes[] = {"image/png", "image/jpeg", "image/gif", "image/bmp", "image/x-bmp"};
// Metafile types other programs put on the clipboard (the last as Qt names
// the Windows format).
const char* const kMetafileTypes[] = {"image/x-emf", "image/emf", "image/x-wmf", "image/wmf",
                                      "application/x-qt-windows-mime;value=\"Enhanced Metafile\""};

QString payloadText(const QMimeData* m) {
  QString t = m->text();
  // Text ends at its first zero character, as some programs put it there.
  const int zero = int(t.indexOf(QChar(0)));
  if (zero >= 0) t.truncate(zero);
  return t;
}

QList<QUrl> localFiles(const QMimeData* m) {
  QList<QUrl> out;
  if (!m->hasUrls()) return out;
  for (const QUrl& u : m->urls())
    if (u.isLocalFile()) out.push_back(u);
  return out;
}

// The first address of the payload that is not a local file.
QUrl webAddress(const QMimeData* m) {
  if (!m->hasUrls()) return {};
  for (const QUrl& u : m->urls())
    if (!u.isLocalFile() && u.isValid() && !u.scheme().isEmpty()) return u;
  return {};
}

// Browsers give a link's title as the second line of "text/x-moz-url" (UTF-16).
QString linkTitle(const QMimeData* m, const QUrl& url) {
  const QLatin1String moz("text/x-moz-url");
  if (!m->hasFormat(moz)) return QString();
  const QByteArray raw = m->data(moz);
  const QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
  const QStringList lines = s.split(QLatin1Char('\n'));
  if (lines.size() < 2 || QUrl(lines[0].trimmed()) != url) return QString();
  QString title = lines[1];
  const int zero = int(title.indexOf(QChar(0)));
  if (zero >= 0) title.truncate(zero);
  return title.trimmed();
}

// Text of its own, not the addresses Qt offers as text besides a list of them.
bool hasPlainText(const QMimeData* m) {
  if (m->hasFormat(QStringLiteral("text/plain"))) return true;
  for (const QString& f : m->formats())
    if (f.startsWith(QLatin1String("text/plain;"))) return true;
  return false;
}

bool hasPicture(const QMimeData* m) {
  for (const char* t : kPictureTypes)
    if (m->hasFormat(QLatin1String(t))) return true;
  return m->hasImage();
}

bool hasMetafile(const QMimeData* m) {
  for (const char* t : kMetafileTypes)
    if (m->hasFormat(QLatin1String(t))) return true;
  return false;
}

bool pngGraphic(const QImage& img, std::unique_ptr<TRVGraphic>& graphic, QString& error) {
  if (img.isNull()) {
    error = QStringLiteral("The picture cannot be read");
    return false;
  }
  if (!PictureSizeDecodable(img.width(), img.height())) {
    error = PictureTooLargeText(img.width(), img.height());
    return false;
  }
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!img.save(&out, "PNG")) {
    error = QStringLiteral("The picture cannot be read");
    return false;
  }
  graphic = std::make_unique<TRVGraphic>("TPNGObject", png);
  return true;
}

// The picture of a payload: encoded bytes first, a picture of this process last.
bool pictureFromMime(const QMimeData* m, std::unique_ptr<TRVGraphic>& graphic, QString& error) {
  for (const char* t : kPictureTypes)
    if (m->hasFormat(QLatin1String(t)))
      return TCustomRichTextEdit::ReadPicture(m->data(QLatin1String(t)), graphic, error);
  if (!m->hasImage()) return false;
  // Never the picture Qt decodes from another program's bytes: they go
  // through the checked loader too.
  QImage img;
  if (!ReadPastedPicture(*m, &img, &error)) return false;
  return pngGraphic(img, graphic, error);
}

// The first metafile of the payload that can be played.
bool metafileFromMime(const QMimeData* m, std::unique_ptr<TRVGraphic>& graphic, QString& error) {
  for (const char* t : kMetafileTypes) {
    if (!m->hasFormat(QLatin1String(t))) continue;
    const QByteArray bytes = m->data(QLatin1String(t));
    if (ReadMetafileHeader(bytes).kind == MetafileKind::None) continue;
    graphic = std::make_unique<TRVGraphic>("TMetafile", bytes);
    return true;
  }
  error = QStringLiteral("The picture cannot be read");
  return false;
}

// Text in the typing style when its code page holds every character, else
// in the Unicode style.
void insertPlainText(TCustomRichTextEdit& ed, const QString& text) {
  TRVEditRVData* d = ed.RVData();
  const int st = d->GetActualCurTextStyleNo();
  const int cp = d->GetStyleCodePage(st);
  const QByteArray raw = WideToRawString(text);
  if (!d->IsStyleUnicode(st) && AnsiToUnicode(cp, UnicodeToAnsi(cp, raw)) == raw)
    ed.InsertText(UnicodeToAnsi(cp, raw));
  else
    ed.InsertRawUnicodeText(text);
}

}  // namespace

// ------------------------------------------------------------- pictures

bool TCustomRichTextEdit::ReadPicture(const QByteArray& bytes, std::unique_ptr<TRVGraphic>& graphic,
                                      QString& error) {
  graphic.reset();
  // Metafiles are kept as they are; their header gives the size.
  if (LooksLikeMetafile(bytes)) {
    if (ReadMetafileHeader(bytes).kind == MetafileKind::None) {
      error = QStringLiteral("The picture cannot be read");
      return false;
    }
    graphic = std::make_unique<TRVGraphic>("TMetafile", bytes);
    return true;
  }
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  reader.setDecideFormatFromContent(true);
  if (ReaderTakesSvg(reader)) {
    // A drawing is drawn under its budget and kept as the PNG it makes.
    QString why;
    const QImage drawn = DrawSvgPicture(bytes, QSize(), &why);
    if (drawn.isNull()) {
      error = QStringLiteral("The SVG picture was not drawn: %1.").arg(why);
      return false;
    }
    return pngGraphic(drawn, graphic, error);
  }
  const ScopedImageAllocationLimit allocationLimit(kPictureAllocationLimitMB);
  const QByteArray format = reader.format().toLower();
  // The header's size is checked before anything is decoded.
  const QSize size = reader.size();
  if (size.isValid() && !PictureSizeDecodable(size.width(), size.height())) {
    error = PictureTooLargeText(size.width(), size.height());
    return false;
  }
  if (!BmpBitsComplete(bytes, bytes.size())) {
    error = PictureBitsShortText();
    return false;
  }
  if (format.isEmpty() || !reader.canRead()) {
    error = QStringLiteral("The picture cannot be read");
    return false;
  }
  QImage img;
  if (!reader.read(&img) || img.isNull()) {
    error = QStringLiteral("The picture cannot be read");
    return false;
  }
  // Formats the engine keeps as they are keep their bytes; others become PNG.
  QByteArray cls;
  if (format == "png") cls = "TPNGObject";
  else if (format == "jpeg" || format == "jpg") cls = "TJPEGImage";
  else if (format == "gif") cls = "TGIFImage";
  else if (format == "bmp") cls = "TBitmap";
  if (cls.isEmpty()) return pngGraphic(img, graphic, error);
  graphic = std::make_unique<TRVGraphic>(cls, bytes);
  return true;
}

// ------------------------------------------------------------- formats

bool TCustomRichTextEdit::OffersFormat(const QMimeData* m, int format) {
  if (!m) return false;
  switch (format) {
    case rvcfRVF: return m->hasFormat(QLatin1String(kRVFMimeType));
    case rvcfText:
    case rvcfUnicodeText: return hasPlainText(m);
    case rvcfBitmap:
    case rvcfDIB: return hasPicture(m);
    case rvcfURL: return webAddress(m).isValid();
    case rvcfFiles: return !localFiles(m).isEmpty();
    case rvcfEnhMetafile: return hasMetafile(m);
    default: return false;  // RTF is not read here
  }
}

bool TCustomRichTextEdit::CanAcceptFormat(int format) const {
  switch (format) {
    case rvcfText: return AcceptDragDropFormats & rvddText;
    case rvcfBitmap:
    case rvcfDIB: return AcceptDragDropFormats & rvddBitmap;
    case rvcfUnicodeText: return AcceptDragDropFormats & rvddUnicodeText;
    case rvcfEnhMetafile: return AcceptDragDropFormats & rvddMetafile;
    case rvcfFiles: return AcceptDragDropFormats & rvddFiles;
    case rvcfRVF: return AcceptDragDropFormats & rvddRVF;
    case rvcfURL: return AcceptDragDropFormats & rvddURL;
    default: return false;
  }
}

bool TCustomRichTextEdit::CanAcceptDropFormat(const QString& mimeType) const {
  if (mimeType == QLatin1String(kRVFMimeType)) return CanAcceptFormat(rvcfRVF);
  if (mimeType.startsWith(QLatin1String("text/plain")))
    return CanAcceptFormat(rvcfText) || CanAcceptFormat(rvcfUnicodeText);
  if (mimeType == QLatin1String("text/uri-list")) return CanAcceptFormat(rvcfFiles) || CanAcceptFormat(rvcfURL);
  if (mimeType == QLatin1String("application/x-qt-image")) return CanAcceptFormat(rvcfBitmap);
  for (const char* t : kPictureTypes)
    if (mimeType == QLatin1String(t)) return CanAcceptFormat(rvcfBitmap);
  for (const char* t : kMetafileTypes)
    if (mimeType == QLatin1String(t)) return CanAcceptFormat(rvcfEnhMetafile);
  return false;
}

bool TCustomRichTextEdit::canTakePayload(const QMimeData* m) const {
  for (int f : {int(rvcfRVF), int(rvcfURL), int(rvcfText), int(rvcfUnicodeText), int(rvcfBitmap), int(rvcfEnhMetafile),
                int(rvcfFiles)})
    if (CanAcceptFormat(f) && OffersFormat(m, f)) return true;
  return false;
}

// ------------------------------------------------------------- payloads

bool TCustomRichTextEdit::insertRVFPayload(const QMimeData* m, const QString& failure) {
  QByteArray rvf;
  // A document that does not read leaves the document and the selection as they are.
  if (!RVFFromMimeData(m, rvf) || !InsertRVF(rvf)) {
    problems_.push_back(failure);
    return false;
  }
  return true;
}

bool TCustomRichTextEdit::insertPicturePayload(const QMimeData* m, const QString& name) {
  std::unique_ptr<TRVGraphic> g;
  QString error;
  if (!pictureFromMime(m, g, error)) {
    problems_.push_back(error.isEmpty() ? QStringLiteral("The picture cannot be read") : error);
    return false;
  }
  return InsertPicture(name, g, 0);
}

bool TCustomRichTextEdit::insertMetafilePayload(const QMimeData* m, const QString& name) {
  std::unique_ptr<TRVGraphic> g;
  QString error;
  if (!metafileFromMime(m, g, error)) {
    problems_.push_back(error);
    return false;
  }
  const QSize size = g->Size();
  const TRVGraphic* inserted = g.get();
  if (!InsertPicture(name, g, 0)) return false;
  // The picture keeps its size as stored values, as a pasted metafile does.
  TRVEditRVData* d = RVData();
  const int ci = d->GetCaretItemNo();
  if (ci >= 0 && ci < d->ItemCount()) {
    if (auto* pic = dynamic_cast<TRVGraphicItemInfo*>(d->GetItem(ci)); pic && pic->Image.get() == inserted) {
      pic->ImageWidth = size.width();
      pic->ImageHeight = size.height();
    }
  }
  return true;
}

bool TCustomRichTextEdit::insertURL(const QMimeData* m) {
  const QUrl url = webAddress(m);
  if (!url.isValid()) return false;
  const QString target = url.toString();
  QString title = linkTitle(m, url);
  if (title.isEmpty()) title = target;
  if (!OnReadHyperlink) {
    InsertTextW(target);
    return true;
  }
  TRVEditRVData* d = RVData();
  int styleNo = d->GetActualCurTextStyleNo();
  TRVTag tag;
  QByteArray name = title.toUtf8();
  OnReadHyperlink(GetRootEditor(), target, QString(), rvlfURL, styleNo, tag, name);
  if (Style() && styleNo >= 0 && styleNo < Style()->TextStyles().Count()) d->SetCurTextStyleNo(styleNo);
  return InsertStringTag(QString::fromUtf8(name), tag);
}

bool TCustomRichTextEdit::insertFiles(const QMimeData* m) {
  TRVDropFileAction action = rvdfNone;
  bool doDefault = true;
  QStringList names;
  for (const QUrl& u : localFiles(m)) names.push_back(u.toLocalFile());
  if (OnDropFiles) OnDropFiles(GetRootEditor(), names, action, doDefault);
  if (!doDefault) return action != rvdfNone;
  bool any = false;
  QStringList skipped;
  TRVEditRVData* d = RVData();
  // An insertion that was refused records nothing.
  const TRVUndoInfos* group = d->UndoList->LastGroup();
  const int records = group ? group->Count() : 0;
  for (const QString& name : names) {
    const QFileInfo fi(name);
    // Only regular files of a sane size are read (no folders, devices or pipes).
    QByteArray bytes;
    if (!IsRegularFile(name) || fi.size() > kMaxDroppedFileBytes || !ReadWholeFile(name, &bytes) ||
        bytes.size() > kMaxDroppedFileBytes) {
      skipped.push_back(fi.fileName());
      continue;
    }
    const QString ext = fi.suffix().toLower();
    std::unique_ptr<TRVGraphic> g;
    QString error;
    bool ok = false;
    if (ReadPicture(bytes, g, error)) ok = InsertPicture(QString(), g, 0);
    else if (ext == QLatin1String("rvf")) ok = InsertRVF(bytes);
    else if (ext == QLatin1String("txt")) {
      // Text files here are UTF-8.
      insertPlainText(*this, QString::fromUtf8(bytes));
      ok = true;
    }
    if (ok) any = true;
    else skipped.push_back(fi.fileName());
  }
  if (!skipped.isEmpty())
    problems_.push_back(QStringLiteral("These files were not inserted: ") + skipped.join(QStringLiteral(", ")));
  return any && (d->UndoList->LastGroup() != group || (group && group->Count() != records));
}

void TCustomRichTextEdit::reportProblems(bool later) {
  if (problems_.isEmpty()) return;
  const QString text = problems_.join(QLatin1Char('\n'));
  problems_.clear();
  Beep();
  // A drop is answered first: the source program waits for it.
  if (later) QTimer::singleShot(0, this, [this, text] { ReportError(text); });
  else ReportError(text);
}

// ------------------------------------------------------------- the drag over the control

bool TCustomRichTextEdit::DropTargetEnter(const QMimeData* data, int x, int y) {
  if (!Style() || (GetReadOnly() && !(Flags() & kFlagEditWhenReadOnly))) return false;
  if (!data || !canTakePayload(data)) return false;
  if (!dropCaret_) dropCaret_ = std::make_unique<TRVDragDropCaretInfo>();
  ++dropCaret_->RefCount;
  RVData()->SetDragDropCaretInfo(dropCaret_.get());
  if (!dropScrollTimer_) {
    dropScrollTimer_ = new QTimer(this);
    connect(dropScrollTimer_, &QTimer::timeout, this, [this] { dropScrollTick(); });
  }
  dropScrollTimer_->start(kFirstScrollInterval);
  DropTargetOver(data, x, y);
  viewport()->update();
  return true;
}

bool TCustomRichTextEdit::DropTargetOver(const QMimeData* /*data*/, int x, int y) {
  TRVEditRVData* d = RVData();
  const int h = viewport()->height();
  dropScrollDir_ = y < kAutoScrollMargin ? -1 : y > h - kAutoScrollMargin ? 1 : 0;
  if (!dropCaret_) return false;
  d->SetDragDropCaretFromPoint(x, y);
  viewport()->update();
  // The caret may stand in a table cell: that document says.
  const TCustomRVFormattedData* at = dropCaret_->RVData ? dropCaret_->RVData : d;
  if (dropCaret_->ItemNo < 0 || dropCaret_->ItemNo >= at->ItemCount()) return false;
  return at->IsInsertionAllowed(dropCaret_->ItemNo, dropCaret_->ItemOffs);
}

void TCustomRichTextEdit::dropScrollTick() {
  if (dropScrollTimer_->interval() != kScrollInterval) dropScrollTimer_->setInterval(kScrollInterval);
  if (dropScrollDir_ == 0 || !dropCaret_) return;
  try {
    SetVPos(VPos() + dropScrollDir_, true);
    // The drop caret follows the document under the held point.
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    RVData()->SetDragDropCaretFromPoint(p.x(), std::clamp(p.y(), 0, viewport()->height() - 1));
    viewport()->update();
  } catch (const std::exception& ex) {
    ReportError(QString::fromLocal8Bit(ex.what()));
  }
}

void TCustomRichTextEdit::releaseDropCaret() {
  if (dropScrollTimer_) dropScrollTimer_->stop();
  dropScrollDir_ = 0;
  if (!dropCaret_) return;
  RVData()->RemoveDragDropCaret();
  RVData()->SetDragDropCaretInfo(nullptr);
  dropCaret_.reset();
  viewport()->update();
}

void TCustomRichTextEdit::DropTargetLeave() { releaseDropCaret(); }

bool TCustomRichTextEdit::DropTargetDrop(const QMimeData* data, Qt::DropAction& action, int x, int y) {
  int effect = 0;
  try {
    effect = Drop(data, x, y, action == Qt::MoveAction);
  } catch (const std::exception& ex) {
    ReportError(QString::fromLocal8Bit(ex.what()));
  }
  if (effect == 0) return false;
  action = effect == 2 ? Qt::MoveAction : Qt::CopyAction;
  return true;
}

// ------------------------------------------------------------- the drop

TCustomRichTextEdit* TCustomRichTextEdit::openCellForDrop(int x, int y) {
  TRVEditRVData* d = RVData();
  int itemNo = -1, itemOffs = 0;
  d->GetItemAt(x, y, true, itemNo, itemOffs);
  if (itemNo < 0 || itemNo >= d->ItemCount()) return nullptr;
  auto* table = dynamic_cast<TRVTableItemInfo*>(d->GetItem(itemNo));
  int no = 0, left = 0, top = 0, row = -1, col = -1;
  if (!table || !table->InEditor() || !d->GetItemPlace(table, no, left, top)) return nullptr;
  if (!table->GetCellAt(x + d->GetHOffs() - left, y + d->GetVOffs() - top, row, col)) return nullptr;
  if (!table->StartEditing(row, col, false, false)) return nullptr;
  return table->CellEditor();
}

int TCustomRichTextEdit::Drop(const QMimeData* m, int x, int y, bool move) {
  TRVEditRVData* d = RVData();
  problems_.clear();
  if (m && Style() && !(GetReadOnly() && !(Flags() & kFlagEditWhenReadOnly)) && canTakePayload(m) &&
      !(d->IsDragging() && d->SelectionExists() && move)) {
    // Over a table cell: the cell opens for editing and takes the drop.
    // (A selection of this document moved onto a table goes beside it, so
    // that the move stays one undo step.)
    if (TCustomRichTextEdit* cell = openCellForDrop(x, y)) {
      releaseDropCaret();
      const QPoint p = cell->viewport()->mapFrom(viewport(), QPoint(x, y));
      return cell->Drop(m, p.x(), p.y(), move);
    }
  }
  // Where it lands: the drop caret's place, or the point's when none was shown.
  int itemNo = -1, itemOffs = 0;
  if (dropCaret_ && dropCaret_->ItemNo >= 0 && dropCaret_->RVData == d) {
    itemNo = dropCaret_->ItemNo;
    itemOffs = dropCaret_->ItemOffs;
  } else {
    d->GetItemAt(x, y, false, itemNo, itemOffs);
  }
  releaseDropCaret();
  if (!m || !Style() || itemNo < 0 || itemNo >= d->ItemCount()) return 0;
  if (GetReadOnly() && !(Flags() & kFlagEditWhenReadOnly)) return 0;
  const bool ownDrag = d->IsDragging() && d->SelectionExists();
  if (ownDrag) {
    int s = 0, so = 0, e = 0, eo = 0;
    d->GetSelectionBounds(s, so, e, eo, true);
    const auto before = [](int a, int ao, int b, int bo) { return a < b || (a == b && ao < bo); };
    if (!before(itemNo, itemOffs, s, so) && !before(e, eo, itemNo, itemOffs)) {
      // Onto itself: the caret goes there, nothing moves.
      d->Deselect();
      d->SetCaretAtItem(itemNo, itemOffs);
      viewport()->update();
      return 0;
    }
  }
  if (!d->IsInsertionAllowed(itemNo, itemOffs)) {
    Beep();
    return 0;
  }
  if (!canTakePayload(m)) return 0;
  // The flag that lets a read-only editor take drops lifts read-only for this one.
  struct ReadOnlyLift {
    TRVEditRVData* d;
    bool was;
    ~ReadOnlyLift() { d->ReadOnly = was; }
  } lift{d, d->ReadOnly};
  d->ReadOnly = false;
  int format = rvcfBest;
  bool groupOpen = false, moved = false;
  int result = 0;
  try {
    if (ownDrag) {
      // The format this control writes best; the dragged data is already
      // rendered, so deleting the selection below does not lose it.
      format = GetPreferredDropFormat();
      if (!OffersFormat(m, format)) format = rvcfBest;
      if (move) {
        if (!BeforeChange(false)) return 0;
        int s = 0, so = 0, e = 0, eo = 0;
        d->GetSelectionBounds(s, so, e, eo, true);
        // A place after the selection is counted from the document's end:
        // deleting the selection leaves what follows it as it is.
        const bool after = itemNo > e || (itemNo == e && itemOffs >= eo);
        const int fromEnd = d->ItemCount() - itemNo;
        const int offsFromEnd = d->GetOffsAfterItem(itemNo) - itemOffs;
        d->BeginUndoGroup(rvukInsert);
        d->SetUndoGroupMode(true);
        groupOpen = true;
        if (!d->DeleteSelection()) {
          d->SetUndoGroupMode(false);
          return 0;
        }
        moved = true;
        d->SourceMayDelete = false;  // already gone: the drag's end must not delete again
        if (after) {
          itemNo = std::clamp(d->ItemCount() - fromEnd, 0, d->ItemCount() - 1);
          itemOffs = std::clamp(d->GetOffsAfterItem(itemNo) - offsFromEnd, d->GetOffsBeforeItem(itemNo),
                                d->GetOffsAfterItem(itemNo));
        }
      }
    }
    d->Deselect();
    d->SetCaretAtItem(itemNo, itemOffs);
    if (insertByFormat(m, format, groupOpen)) result = move ? 2 : 1;
  } catch (const std::exception& ex) {
    problems_.push_back(QString::fromLocal8Bit(ex.what()));
  }
  if (groupOpen) {
    d->SetUndoGroupMode(false);
    if (moved && result == 0) {
      // Nothing went in after the moved selection was taken out: it goes back.
      try {
        d->UndoList->Undo(*d);
        d->UndoDest = 0;
        d->RedoList->Clear();
        d->ChangeEx(false);
      } catch (const std::exception& ex) {
        problems_.push_back(QString::fromLocal8Bit(ex.what()));
      }
    }
  }
  viewport()->update();
  reportProblems(true);
  return result;
}

bool TCustomRichTextEdit::insertByFormat(const QMimeData* m, int format, bool& groupOpen) {
  TRVEditRVData* d = RVData();
  std::vector<int> order;
  if (format == rvcfBest) {
    // File managers give the files' paths as text too: the files come first.
    order = {rvcfRVF, rvcfFiles, rvcfURL};
    if (d->IsStyleUnicode(d->GetActualCurTextStyleNo())) order.insert(order.end(), {rvcfUnicodeText, rvcfText});
    else order.insert(order.end(), {rvcfText, rvcfUnicodeText});
    order.push_back(rvcfBitmap);
    order.push_back(rvcfEnhMetafile);
  } else {
    order = {format};
  }
  for (int f : order) {
    if (!CanAcceptFormat(f) || !OffersFormat(m, f)) continue;
    // Remembered so that what went in ends selected.
    const int ci = d->GetCaretItemNo(), co = d->GetCaretItemOffs();
    const bool atStart = ci >= 0 && co <= d->GetOffsBeforeItem(ci);
    const bool wasText = ci >= 0 && d->GetItem(ci)->StyleNo >= 0;
    const bool ownGroup = !groupOpen;
    if (ownGroup) {
      d->BeginUndoGroup(rvukInsert);
      d->SetUndoGroupMode(true);
      groupOpen = true;
    }
    // An insertion that was refused records nothing.
    const TRVUndoInfos* group = d->UndoList->LastGroup();
    const int records = group ? group->Count() : 0;
    bool ok = false;
    switch (f) {
      case rvcfRVF: ok = insertRVFPayload(m, QStringLiteral("The dropped document cannot be read")); break;
      case rvcfURL: ok = insertURL(m); break;
      case rvcfText: {
        const QString t = payloadText(m);
        if (t.isEmpty()) break;
        insertPlainText(*this, t);
        ok = true;
        break;
      }
      case rvcfUnicodeText: {
        const QString t = payloadText(m);
        if (t.isEmpty()) break;
        InsertRawUnicodeText(t);
        ok = true;
        break;
      }
      case rvcfBitmap: ok = insertPicturePayload(m, QString()); break;
      case rvcfEnhMetafile: ok = insertMetafilePayload(m, QString()); break;
      case rvcfFiles: ok = insertFiles(m); break;
      default: break;
    }
    // Files the program's hook took may change nothing here.
    if (ok && f != rvcfFiles && d->UndoList->LastGroup() == group && (!group || group->Count() == records))
      ok = false;
    if (!ok) {
      if (ownGroup) {
        d->SetUndoGroupMode(false);
        groupOpen = false;
      }
      continue;
    }
    d->SetUndoGroupMode(false);
    groupOpen = false;
    // What went in ends selected: from where the caret stood to where it is now.
    int startNo = ci, startOffs = co;
    if (atStart && startNo >= 0 && startNo < d->ItemCount()) {
      const bool isText = d->GetItem(startNo)->StyleNo >= 0;
      if (wasText && !isText) startOffs = 0;
      else if (!wasText && isText && startOffs == 0) startOffs = 1;
    }
    const int endNo = d->GetCaretItemNo(), endOffs = d->GetCaretItemOffs();
    if (startNo >= 0 && startNo < d->ItemCount()) d->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
    return true;
  }
  return false;
}

}  // namespace tavolin
