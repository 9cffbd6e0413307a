/*
 * Collects element XML with AddText, wraps it with the page id in CopyToClipboard and publishes it
 * under one MIME type, which IsEmpty checks for and LoadText reads back.
 */
#include "editor/cwClipBoard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tavolin {

TTavolinClipBoard* TavolinClipBoard = nullptr;

void TTavolinClipBoard::Clear() {
  buffer_.clear();
  if (QClipboard* cb = QGuiApplication::clipboard()) cb->clear();
}

void TTavolinClipBoard::AddText(const QString& xml) { buffer_ += xml.toUtf8(); }

void TTavolinClipBoard::CopyToClipboard(const QString& pageId) {
  // Rewrites the buffer in place, so call Clear before collecting again. Example: page "7" with
  // "<x/>" gives <clipboard PID="7"><x/></clipboard>.
  buffer_ = "<clipboard PID=\"" + pageId.toUtf8() + "\">" + buffer_ + "</clipboard>";
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(MimeType), buffer_);
  // The clipboard takes ownership of data.
  cb->setMimeData(data);
}

bool TTavolinClipBoard::IsEmpty() const {
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* d = cb ? cb->mimeData() : nullptr;
  return !d || !d->hasFormat(QString::fromLatin1(MimeType));
}

QString TTavolinClipBoard::LoadText() const {
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* d = cb ? cb->mimeData() : nullptr;
  if (!d) return QString();
  // A missing format yields empty bytes, so an empty string.
  return QString::fromUtf8(d->data(QString::fromLatin1(MimeType)));
}

}  // namespace tavolin
