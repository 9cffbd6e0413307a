/*
 * Moves editor XML nodes through the system clipboard under a private MIME type. To copy, call
 * Clear, then AddNode or AddText to append to a byte buffer, then CopyToClipboard, which wraps the
 * buffer in a "clipboard" root carrying a PID attribute and publishes it. To paste,
 * LoadFromClipboard parses that data and keeps the root's child elements and page id, which
 * GetNode then reads. The global TavolinClipBoard pointer starts out null.
 */
#include "editor/commands/cwClipBoard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tavolin {

TTavolinClipBoard* TavolinClipBoard = nullptr;

namespace {

QByteArray escapedAttr(const QString& value) {
  QString s = value;
  // '&' is replaced first; otherwise the '&' of "&lt;" would turn into "&amp;lt;". Example: a"b
  // becomes a&quot;b, so the id cannot end the attribute.
  s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  return s.toUtf8();
}

}  // namespace

void TTavolinClipBoard::Clear() {
  buffer_.clear();
  if (QClipboard* cb = QGuiApplication::clipboard()) cb->clear();
}

void TTavolinClipBoard::AddNode(const XmlElement& node) {
  if (!node.isNull()) buffer_ += node.toXml();
}

void TTavolinClipBoard::AddText(const QString& xml) { buffer_ += xml.toUtf8(); }

void TTavolinClipBoard::CopyToClipboard(const QString& pageId) {
  // This replaces buffer_ with its wrapped form, so it belongs after all the adds; calling it
  // twice would wrap the buffer again.
  buffer_ = "<clipboard PID=\"" + escapedAttr(pageId) + "\">" + buffer_ + "</clipboard>";
  buffer_.append('\0');
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return;
  // A fresh QMimeData holds only our format: nothing else stays beside it.
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(MimeType), buffer_);
  cb->setMimeData(data);
}

bool TTavolinClipBoard::IsEmpty() const {
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* d = cb ? cb->mimeData() : nullptr;
  return !d || !d->hasFormat(QString::fromLatin1(MimeType));
}

void TTavolinClipBoard::LoadFromClipboard() {
  buffer_.clear();
  nodes_.clear();
  // These defaults remain (page id "0", no nodes) when the format is absent, cannot be parsed, or
  // has another root.
  pageId_ = QStringLiteral("0");
  doc_ = XmlDocument();
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* d = cb ? cb->mimeData() : nullptr;
  if (d && d->hasFormat(QString::fromLatin1(MimeType))) {
    buffer_ = d->data(QString::fromLatin1(MimeType));
    const int nul = buffer_.indexOf('\0');
    // Cuts at the first NUL, which drops the terminator added by CopyToClipboard along with
    // anything after it.
    if (nul >= 0) buffer_.truncate(nul);
  }
  if (buffer_.isEmpty() || !doc_.loadXml(buffer_)) {
    doc_ = XmlDocument();
    return;
  }
  // Another program may put anything under our format: only our root counts.
  const XmlElement root = doc_.documentElement();
  if (root.isNull() || root.tagName() != QLatin1String("clipboard")) return;
  nodes_ = root.childElements();
  if (root.hasAttribute(QStringLiteral("PID"))) pageId_ = root.attribute(QStringLiteral("PID"));
}

XmlElement TTavolinClipBoard::GetNode(int index) const {
  // An index outside 0..count-1 gives a null element instead of failing.
  return index >= 0 && index < nodes_.size() ? nodes_.at(index) : XmlElement();
}

}  // namespace tavolin
