// Pasting into the editor: the clipboard's best format becomes one
// undoable insertion at the caret.

#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include <exception>

#include "platform/MessageService.h"
#include "richtext/RVGraphic.h"
#include "richtext/RVStyle.h"
#include "richtext/RVUni.h"
#include "richtext/RichTextEdit.h"

namespace tavolin {

namespace {

// The clipboard's text, cut at its first zero character: "ab\0cd" gives "ab".
QString clipboardText(const QMimeData* m) {
  QString t = m->text();
  // Text ends at its first zero character, as other programs put it there.
  const int zero = int(t.indexOf(QChar(0)));
  if (zero >= 0) t.truncate(zero);
  return t;
}

}  // namespace

// False when the clipboard holds nothing; true for an RVF document, any text or an image.
bool TCustomRichTextEdit::CanPaste() const {
  const QMimeData* m = ClipboardData();
  return m && (m->hasFormat(QLatin1String(kRVFMimeType)) || m->hasText() || m->hasImage());
}

// Only one format is pasted, in the order RVF, text, picture. A paste handler can take over by
// clearing doDefault; BeforeChange can refuse the paste altogether.
void TCustomRichTextEdit::Paste() {
  if (!BeforeChange(false)) return;
  bool doDefault = true;
  if (OnPaste) OnPaste(GetRootEditor(), doDefault);
  if (!doDefault) return;
  const QMimeData* m = ClipboardData();
  if (!m) return;
  try {
    if (m->hasFormat(QLatin1String(kRVFMimeType))) {
      // A document that cannot be read is reported through the catch below like any other failure.
      if (!PasteRVF()) throw ERichTextError("The document on the clipboard cannot be read");
      return;
    }
    if (m->hasText()) {
      // 8-bit typing styles take the text when their code page holds it.
      TRVEditRVData* d = RVData();
      const int st = d->GetActualCurTextStyleNo();
      const QByteArray raw = WideToRawString(clipboardText(m));
      const int cp = d->GetStyleCodePage(st);
      // The text goes through the typing style's code page and back; only when nothing changes,
      // and the style is 8-bit, is it inserted as 8-bit text. A character that code page lacks
      // comes back different, so such text, like any text for a Unicode style, goes in as Unicode.
      if (!d->IsStyleUnicode(st) && AnsiToUnicode(cp, UnicodeToAnsi(cp, raw)) == raw) PasteText();
      else PasteTextW();
      return;
    }
    if (m->hasImage()) PasteBitmap(false);
  } catch (const std::exception& ex) {
    // A paste that fails says why.
    Beep();
    // The error is shown and the paste ends; it is not passed on to the caller.
    ReportError(QString::fromLocal8Bit(ex.what()));
  }
}

bool TCustomRichTextEdit::PasteRVF() {
  QByteArray rvf;
  // False when no RVF could be taken from the clipboard; otherwise InsertRVF decides.
  if (!RVFFromMimeData(ClipboardData(), rvf)) return false;
  return InsertRVF(rvf);
}

void TCustomRichTextEdit::PasteTextW() {
  const QMimeData* m = ClipboardData();
  if (!m || !m->hasText()) return;
  InsertRawUnicodeText(clipboardText(m));
}

void TCustomRichTextEdit::PasteText() {
  const QMimeData* m = ClipboardData();
  if (!m || !m->hasText()) return;
  TRVEditRVData* d = RVData();
  const int cp = d->GetStyleCodePage(d->GetActualCurTextStyleNo());
  InsertText(UnicodeToAnsi(cp, WideToRawString(clipboardText(m))));
}

void TCustomRichTextEdit::PasteBitmap(bool useTextAsName) {
  const QMimeData* m = ClipboardData();
  if (!m || !m->hasImage()) return;
  const QImage img = qvariant_cast<QImage>(m->imageData());
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  // The clipboard picture is inserted as PNG; an empty image or one that cannot be encoded is
  // reported and nothing is inserted.
  if (img.isNull() || !img.save(&buf, "PNG")) {
    Beep();
    ReportError(QStringLiteral("The picture on the clipboard cannot be read"));
    return;
  }
  auto g = std::make_unique<TRVGraphic>("TPNGObject", png);
  // The clipboard text names the picture only when asked for and present; otherwise the name is
  // empty.
  const QString name = useTextAsName && m->hasText() ? clipboardText(m) : QString();
  InsertPicture(name, g, 0);
}

// Metafiles do not reach the clipboard here: pictures come as PNG.
void TCustomRichTextEdit::PasteMetafile(bool useTextAsName) { PasteBitmap(useTextAsName); }

// The first accepted format wins in the order RVF, picture, Unicode text, 8-bit text; a picture
// counts only when an image is selected. With none accepted it is rvcfBest.
int TCustomRichTextEdit::GetPreferredDropFormat() const {
  if (AcceptDragDropFormats & rvddRVF) return rvcfRVF;
  if ((AcceptDragDropFormats & rvddBitmap) && !GetSelectedImage().isNull()) return rvcfBitmap;
  if (AcceptDragDropFormats & rvddUnicodeText) return rvcfUnicodeText;
  if (AcceptDragDropFormats & rvddText) return rvcfText;
  return rvcfBest;
}

}  // namespace tavolin
