#include "richtext/textbox/RVTextBoxPicture.h"

#include "richtext/textbox/RVTextBoxStore.h"

namespace tavolin {

bool DrawTextBoxPicture(const QByteArray& rvf, int width, int height, QRgb fill, QRgb key,
                        const QString& path) {
  if (width <= 0 || height <= 0) return false;
  TextBoxDocument doc;
  // A document that cannot be read in full is drawn as far as it was read.
  if (!rvf.isEmpty()) doc.Load(QString::fromLatin1(rvf.toBase64()));
  return doc.DrawPicture(width, height, fill, key, path);
}

}  // namespace tavolin
