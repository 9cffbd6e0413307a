// File names as the disk holds them, any bytes: shown as text without a
// crash, UTF-8 kept as it is and every other byte as \xHH, so that the
// shown text gives back the name's bytes.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "platform/FileNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const QByteArray name(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString shown = tavolin::ShowNameBytes(name);
  // A backslash of the name itself would read as the start of an escape.
  if (name.contains('\\')) return 0;
  QByteArray back;
  for (qsizetype i = 0; i < shown.size();) {
    if (shown.at(i) == u'\\') {
      if (i + 4 > shown.size()) std::abort();
      bool ok = false;
      const uint byte = shown.mid(i + 2, 2).toUInt(&ok, 16);
      if (shown.at(i + 1) != u'x' || !ok || byte < 0x80) std::abort();
      back += char(byte);
      i += 4;
      continue;
    }
    // A surrogate pair is one letter.
    const qsizetype n = shown.at(i).isHighSurrogate() ? 2 : 1;
    if (shown.mid(i, n).contains(QChar(0xFFFD)) && !name.contains("\xEF\xBF\xBD")) std::abort();
    back += shown.mid(i, n).toUtf8();
    i += n;
  }
  if (back != name) std::abort();
  return 0;
}
