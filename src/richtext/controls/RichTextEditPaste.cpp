// Pasting into the editor: the clipboard's best format becomes one
// undoable insertion at the caret; what cannot go in is reported.

#include <QMimeData>

#include <exception>

#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"
#include "richtext/controls/RichTextEdit.h"

namespace tavolin {

namespace {

QString clipboardText(const QMimeData* m) {
  QString t = m->text();
  // Text ends at its first zero character, as other programs put it there.
  const int zero = int(t.indexOf(QChar(0)));
  if (zero >= 0) t.truncate(zero);
  return t;
}

}  // namespace

bool TCustomRichTextEdit::CanPaste() const {
  const QMimeData* m = ClipboardData();
  return m && (m->hasFormat(QLatin1String(kRVFMimeType)) || OffersFormat(m, rvcfText) || OffersFormat(m, rvcfBitmap) ||
               OffersFormat(m, rvcfEnhMetafile) || OffersFormat(m, rvcfFiles));
}

// While a cell is edited, pastes go into the innermost cell editor.
void TCustomRichTextEdit::Paste() {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->Paste();
  if (!BeforeChange(false)) return;
  bool doDefault = true;
  if (OnPaste) OnPaste(GetRootEditor(), doDefault);
  if (!doDefault) return;
  const QMimeData* m = ClipboardData();
  if (!m) return;
  problems_.clear();
  try {
    if (m->hasFormat(QLatin1String(kRVFMimeType))) {
      PasteRVF();
    } else if (OffersFormat(m, rvcfFiles)) {
      // Files copied in a file manager (which gives their paths as text
      // too) go in as they would when dropped.
      TRVUndoGroupScope group(*this, rvukInsert);
      insertFiles(m);
    } else if (OffersFormat(m, rvcfText)) {
      // 8-bit typing styles take the text when their code page holds it.
      TRVEditRVData* d = RVData();
      const int st = d->GetActualCurTextStyleNo();
      const QByteArray raw = WideToRawString(clipboardText(m));
      const int cp = d->GetStyleCodePage(st);
      if (!d->IsStyleUnicode(st) && AnsiToUnicode(cp, UnicodeToAnsi(cp, raw)) == raw) PasteText();
      else PasteTextW();
    } else if (OffersFormat(m, rvcfBitmap)) {
      PasteBitmap(false);
    } else if (OffersFormat(m, rvcfEnhMetafile)) {
      PasteMetafile(false);
    }
  } catch (const std::exception& ex) {
    problems_.push_back(QString::fromLocal8Bit(ex.what()));
  }
  // A paste that fails says why.
  reportProblems(false);
}

bool TCustomRichTextEdit::PasteRVF() {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->PasteRVF();
  const QMimeData* m = ClipboardData();
  if (!m || !m->hasFormat(QLatin1String(kRVFMimeType))) return false;
  return insertRVFPayload(m, QStringLiteral("The document on the clipboard cannot be read"));
}

void TCustomRichTextEdit::PasteTextW() {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->PasteTextW();
  const QMimeData* m = ClipboardData();
  if (!m || !OffersFormat(m, rvcfText)) return;
  InsertRawUnicodeText(clipboardText(m));
}

void TCustomRichTextEdit::PasteText() {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->PasteText();
  const QMimeData* m = ClipboardData();
  if (!m || !OffersFormat(m, rvcfText)) return;
  TRVEditRVData* d = RVData();
  const int cp = d->GetStyleCodePage(d->GetActualCurTextStyleNo());
  InsertText(UnicodeToAnsi(cp, WideToRawString(clipboardText(m))));
}

void TCustomRichTextEdit::PasteBitmap(bool useTextAsName) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->PasteBitmap(useTextAsName);
  const QMimeData* m = ClipboardData();
  if (!m || !OffersFormat(m, rvcfBitmap)) return;
  insertPicturePayload(m, useTextAsName && OffersFormat(m, rvcfText) ? clipboardText(m) : QString());
}

void TCustomRichTextEdit::PasteMetafile(bool useTextAsName) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->PasteMetafile(useTextAsName);
  const QMimeData* m = ClipboardData();
  if (!m || !OffersFormat(m, rvcfEnhMetafile)) return;
  insertMetafilePayload(m, useTextAsName && OffersFormat(m, rvcfText) ? clipboardText(m) : QString());
}

int TCustomRichTextEdit::GetPreferredDropFormat() const {
  if (AcceptDragDropFormats & rvddRVF) return rvcfRVF;
  const int picNo = RVData()->GetSelImageItemNo();
  const auto* pic = picNo >= 0 ? dynamic_cast<const TRVGraphicItemInfo*>(RVData()->GetItem(picNo)) : nullptr;
  const bool metafile = pic && pic->Image && pic->Image->IsMetafile();
  if ((AcceptDragDropFormats & rvddBitmap) && !metafile && !GetSelectedImage().isNull()) return rvcfBitmap;
  if ((AcceptDragDropFormats & rvddMetafile) && metafile) return rvcfEnhMetafile;
  if (AcceptDragDropFormats & rvddUnicodeText) return rvcfUnicodeText;
  if (AcceptDragDropFormats & rvddText) return rvcfText;
  return rvcfBest;
}

}  // namespace tavolin
