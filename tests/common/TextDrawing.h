#pragma once
// A drawing within every limit of the SVG reader whose text is slow to draw:
// lines of letters in nine scripts, so that every line is shaped and
// outlined through several faces. Made here, small in the repository.

#include <QByteArray>
#include <QString>

namespace tavolin::test {

inline QByteArray TextHeavyDrawing(int lines = 600, int letters = 1000) {
  static const char16_t* const kScripts[] = {u"abcdefghij", u"αβγδεζηθικ", u"абвгдежзик",
                                             u"ابتثجحخدذر", u"אבגדהוזחטי", u"कखगघङचछजझञ",
                                             u"กขฃคฅฆงจฉช", u"漢字文書画像線点面色", u"가나다라마바사아자차"};
  QByteArray out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" "
      "height=\"600\" viewBox=\"0 0 8000 6000\">\n";
  for (int l = 0; l < lines; ++l) {
    QString text;
    text.reserve(letters + letters / 10);
    for (int i = 0; i < letters; ++i) {
      text += QChar(kScripts[(l + i / 10) % 9][i % 10]);
      if (i % 10 == 9) text += QLatin1Char(' ');
    }
    out += "<text x=\"10\" y=\"" + QByteArray::number(10 * (l + 1)) + "\" font-size=\"10\" fill=\"#" +
           QByteArray::number(0x102030 + l * 97 % 0xE0E0E0, 16).rightJustified(6, '0') + "\">" + text.toUtf8() +
           "</text>\n";
  }
  return out + "</svg>\n";
}

}  // namespace tavolin::test
