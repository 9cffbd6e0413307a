#pragma once
// The program clipboard: objects travel between pages and sites as the XML
// of their elements under the clipboard format "ZAZData".

#include <QByteArray>
#include <QString>

#include "platform/XmlDom.h"

namespace tavolin {

class TTavolinClipBoard {
 public:
  // The MIME type that stands for the registered format "ZAZData".
  static constexpr const char* MimeType = "application/x-tavolin-zazdata";

  // Empties the buffer and the system clipboard.
  void Clear();
  // Appends the element's XML text (with its children).
  void AddNode(const XmlElement& node);
  void AddText(const QString& xml);
  // Wraps the buffer as <clipboard PID="id">...</clipboard> plus one NUL byte
  // and puts it on the clipboard as the only format.
  void CopyToClipboard(const QString& pageId);
  // No data of the program's format on the clipboard.
  bool IsEmpty() const;
  // Reads and parses the clipboard's data. Data that is not well-formed XML
  // with a "clipboard" root counts as holding no objects.
  void LoadFromClipboard();
  int GetCount() const { return int(nodes_.size()); }
  // Null outside 0 .. count - 1.
  XmlElement GetNode(int index) const;
  // "0" when the data carry none.
  QString GetPageId() const { return pageId_; }
  // The bytes last written or read.
  QByteArray Buffer() const { return buffer_; }

 private:
  XmlDocument doc_;
  // The root's children, read once: a paste takes them one by one.
  QList<XmlElement> nodes_;
  QByteArray buffer_;
  QString pageId_ = QStringLiteral("0");
};

// The program-wide instance (created by the frame window).
extern TTavolinClipBoard* TavolinClipBoard;

}  // namespace tavolin
