// File names as the disk holds them, any bytes: shown as text without a
// crash, UTF-8 kept as it is and every other byte as \xHH, so that the
// shown text gives back the name's bytes. The same names, as text, through
// the rule every name the program writes follows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QString>

#include "platform/FileNames.h"
#include "platform/FileUtil.h"

namespace {

// The rule every written name follows, on any text: a name it lets through
// is kept as it is, any other is made plain, and made plain it stays.
void checkPlainRule(const QString& name) {
  const QString made = tavolin::PlainFileName(name);
  if ((made == name) != tavolin::IsPlainFileName(name)) std::abort();
  if (!tavolin::IsPlainFileName(made) || !tavolin::IsPlainPathComponent(made)) std::abort();
  if (made.toUtf8().size() > tavolin::kMaxPlainNameBytes || made.startsWith(u'.')) std::abort();
  for (qsizetype i = 0; i < made.size(); ++i) {
    const char16_t c = made.at(i).unicode();
    if (c < 0x20 || c == u'/' || c == u'\\' || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029) std::abort();
    if (made.at(i).isHighSurrogate() && (i + 1 == made.size() || !made.at(i + 1).isLowSurrogate())) std::abort();
    if (made.at(i).isLowSurrogate() && (i == 0 || !made.at(i - 1).isHighSurrogate())) std::abort();
  }
  if (tavolin::PlainFileName(made) != made) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const QByteArray name(reinterpret_cast<const char*>(data), qsizetype(size));
  // As text read from a file, and as UTF-16 units of any value (half pairs too).
  checkPlainRule(QString::fromUtf8(name));
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  checkPlainRule(QString::fromUtf16(units.data(), qsizetype(units.size())));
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
