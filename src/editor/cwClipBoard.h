#pragma once
// The program clipboard: objects travel between pages and sites as the XML
// of their elements under the clipboard format "ZAZData".

#include <QByteArray>
#include <QString>

namespace tavolin {

class TTavolinClipBoard {
 public:
  static constexpr const char* MimeType = "application/x-tavolin-zazdata";

  // Empties the buffer and the system clipboard.
  void Clear();
  // Appends one element's XML text.
  void AddText(const QString& xml);
  // Wraps the buffer with the source page id and puts it on the clipboard.
  void CopyToClipboard(const QString& pageId);
  // No data of the program's format on the clipboard.
  bool IsEmpty() const;
  // The wrapped text on the clipboard (empty when there is none).
  QString LoadText() const;
  QString Buffer() const { return QString::fromUtf8(buffer_); }

 private:
  QByteArray buffer_;
};

// The program-wide instance (created by the frame window).
extern TTavolinClipBoard* TavolinClipBoard;

}  // namespace tavolin
