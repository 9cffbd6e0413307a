#pragma once
// Small types shared by the document, its items and the RVF code.

#include <QByteArray>
#include <QtGlobal>

#include <stdexcept>

namespace tavolin {

// The engine's exception: raised with fixed English messages; readers and
// writers catch it and answer false.
class ERichTextError : public std::runtime_error {
 public:
  explicit ERichTextError(const char* message) : std::runtime_error(message) {}
};

// An item or checkpoint tag: a 32-bit integer, or (when the document's
// options make tags strings) an 8-bit string, empty standing for none.
struct TRVTag {
  qint32 Int = 0;
  QByteArray Str;
  bool operator==(const TRVTag& other) const = default;
};

}  // namespace tavolin
