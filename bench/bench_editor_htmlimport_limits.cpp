// File > Import > HTML Page against pages made to exhaust it: drawings of
// nested <use> (inline and as a data: picture), a ring of dashes that takes
// minutes to fill (as a picture file, and 300 in one page), an SVG picture whose DOCTYPE
// multiplies its entities, 60,000 small distinct data: pictures, one <pre> of
// 40 MB, 20 inline drawings of 7990 x 7990 pixels, a data: picture of
// 100 MB, and pages that name the files of their folder to exhaust the
// program: one 30 MB file named by 1,000 addresses as a picture and by 300 as
// a style sheet, and frames that nest through a link to their own folder,
// four a level; a million spans in one paragraph, 22 MB of blocks nested 500
// deep, 26 MB of blocks side by side, and 150,000 blocks beside a picture a
// server on 127.0.0.1 sends one byte a second; seven drawings whose work is
// not letters (1.9 million path segments, 99,000 translucent rectangles, a
// chain of <use>, gradients of 19,000 stops, a picture of 30,000 x 30,000
// pixels written into one, a picture of 4000 pixels used 5,000 times,
// filters and masks) between two paragraphs. Each page is made here and
// imported by the program's own window (set up as the program sets itself
// up) in a process of its own; the server runs in this one.
//
//   bench_editor_htmlimport_limits [--keep] [--busy] [PAGE...]
//
// --busy runs the pages beside two busy loops a processor (processes of its
// own, ended with the run): the import's minute holds on a busy machine.
//
// For every page: the import's time, and the peak memory of the program and
// its browser processes together (the resident sizes of the process and of
// all its descendants, summed, sampled every 20 ms; beside it the sum of each
// process's own high-water mark, which bounds it from above). The run fails
// when an import takes more than 60 s, when the sampled peak passes 1 GB, or
// when what the import kept and said is not what the page holds (the
// message must name what was left out, with the cap that held).

#include "BenchFolders.h"
#include "EditorImportWindow.h"
#include "TreeMemory.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "editor/import/ImportScheme.h"
#include "editor/window/wEditMain.h"
#include "editor/window/wMain.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "richtext/textbox/RVTextBoxServices.h"
#include "../tests/editor/LocalHttpServer.h"

using namespace tavolin;

namespace {

constexpr qint64 kLimitMs = 60000;
constexpr qint64 kLimitMb = 1024;
// A page that takes longer than this is stopped (and fails).
constexpr int kGiveUpMs = 240000;

constexpr int kPictures = 60000;
constexpr qint64 kPreChars = 40'000'000;
constexpr int kSpans = 1'000'000;
constexpr int kBesideBlocks = 150'000;

// The address of the picture that comes in one byte a second.
QString g_slowPicture;

QByteArray pngOf(const QImage& image, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", quality);
  return bytes;
}

const char kWords[] = "<p>Words beside the drawing</p>";

// Nine levels of ten <use> each: a billion rectangles from 2 KB.
QByteArray useBomb() {
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                   "width=\"300\" height=\"200\"><defs><rect id=\"l0\" width=\"3\" height=\"3\" fill=\"red\"/>";
  for (int level = 1; level <= 9; ++level) {
    svg += "<g id=\"l" + QByteArray::number(level) + "\">";
    for (int k = 0; k < 10; ++k) svg += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#l9\"/></svg>";
}

QByteArray laughs() {
  QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY l0 \"lol\">";
  for (int level = 1; level <= 9; ++level) {
    dtd += "<!ENTITY l" + QByteArray::number(level) + " \"";
    for (int k = 0; k < 10; ++k) dtd += "&l" + QByteArray::number(level - 1) + ";";
    dtd += "\">";
  }
  return dtd + "]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\"><text x=\"0\" "
               "y=\"20\">&l9;</text></svg>";
}

QByteArray dashedRing() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\"><circle cx=\"500\" cy=\"500\" "
         "r=\"500\" fill=\"none\" stroke=\"#000\" stroke-width=\"1000\" stroke-dasharray=\"1,1\"/></svg>";
}

QByteArray dataPicture(const char* type, const QByteArray& bytes) {
  return QByteArray("data:") + type + ";base64," + bytes.toBase64();
}


// ---- seven drawings whose work is not letters ----------------------------------------------

quint32 crc32Of(const QByteArray& bytes) {
  static const auto table = [] {
    std::array<quint32, 256> t{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  quint32 c = 0xffffffffu;
  for (const char b : bytes) c = table[(c ^ quint8(b)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

void pngChunk(QByteArray& png, const char* type, const QByteArray& data) {
  const auto be32 = [&png](quint32 v) {
    for (int s = 24; s >= 0; s -= 8) png += char((v >> s) & 0xff);
  };
  be32(quint32(data.size()));
  const QByteArray typed = QByteArray(type) + data;
  png += typed;
  be32(crc32Of(typed));
}

// A PNG of one grey, side x side pixels at one bit each, written without
// ever holding its pixels: a huge picture in a small file.
QByteArray greyPng(int side, quint8 bits) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  for (const quint32 v : {quint32(side), quint32(side)})
    for (int s = 24; s >= 0; s -= 8) header += char((v >> s) & 0xff);
  header += char(1);  // bit depth
  header += char(0);  // grey
  header += QByteArray(3, '\0');
  pngChunk(png, "IHDR", header);
  const qsizetype row = 1 + (side + 7) / 8;
  QByteArray raw(row * side, char(bits));
  for (qsizetype y = 0; y < side; ++y) raw[y * row] = 0;  // no filter
  pngChunk(png, "IDAT", qCompress(raw, 9).mid(4));  // the zlib stream, without Qt's length
  pngChunk(png, "IEND", {});
  return png;
}

const char kSvgOpen[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";

// Each within what one drawing may ask for, so that each is drawn, for
// seconds.
QList<std::pair<QByteArray, QByteArray>> sevenDrawings() {
  QList<std::pair<QByteArray, QByteArray>> files;
  {
    // 1.9 million path segments: 1900 zigzags of 1000 down the picture.
    QByteArray svg = QByteArray(kSvgOpen) + "width=\"2000\" height=\"2000\">";
    for (int p = 0; p < 1900; ++p) {
      svg += "<path fill=\"none\" stroke=\"#246\" stroke-opacity=\"0.5\" d=\"M" + QByteArray::number(p) + " 0";
      for (int k = 0; k < 500; ++k) svg += "l1 2l-1 2";
      svg += "\"/>";
    }
    files.append({"paths.svg", svg + "</svg>"});
  }
  {
    QByteArray svg = QByteArray(kSvgOpen) + "width=\"2000\" height=\"2000\">";
    for (int k = 0; k < 99000; ++k)
      svg += "<rect x=\"" + QByteArray::number((k * 37) % 1900) + "\" y=\"" + QByteArray::number((k * 53) % 1900) +
             "\" width=\"100\" height=\"100\" fill=\"#c30\" fill-opacity=\"0.3\"/>";
    files.append({"rects.svg", svg + "</svg>"});
  }
  {
    // Each link holds the one before it, moved, and a square of its own.
    QByteArray svg = QByteArray(kSvgOpen) + "width=\"2000\" height=\"2000\"><defs><rect id=\"u0\" width=\"900\" "
                                            "height=\"900\" fill=\"#393\" fill-opacity=\"0.2\"/>";
    for (int k = 1; k <= 100; ++k)
      svg += "<g id=\"u" + QByteArray::number(k) + "\"><use xlink:href=\"#u" + QByteArray::number(k - 1) +
             "\" transform=\"translate(1,1)\"/><rect width=\"900\" height=\"900\" fill=\"#339\" "
             "fill-opacity=\"0.2\"/></g>";
    files.append({"chain.svg", svg + "</defs><use xlink:href=\"#u100\"/></svg>"});
  }
  {
    QByteArray svg = QByteArray(kSvgOpen) + "width=\"4000\" height=\"4000\"><defs><linearGradient id=\"g\">";
    for (int k = 0; k < 19000; ++k)
      svg += "<stop offset=\"" + QByteArray::number(k / 19000.0, 'f', 6) + "\" stop-color=\"#" +
             QByteArray::number(0x100000 + (k * 7919) % 0xefffff, 16) + "\"/>";
    svg += "</linearGradient></defs>";
    for (int k = 0; k < 3; ++k) svg += "<rect width=\"4000\" height=\"4000\" fill=\"url(#g)\" opacity=\"0.5\"/>";
    files.append({"gradients.svg", svg + "</svg>"});
  }
  files.append({"huge.svg", QByteArray(kSvgOpen) + "width=\"3000\" height=\"3000\"><image width=\"30000\" "
                                                    "height=\"30000\" xlink:href=\"" +
                                dataPicture("image/png", greyPng(30000, 0x55)) + "\"/></svg>"});
  {
    QByteArray svg = QByteArray(kSvgOpen) + "width=\"2000\" height=\"2000\"><defs><image id=\"p\" width=\"25\" "
                                            "height=\"25\" xlink:href=\"" +
                     dataPicture("image/png", greyPng(4000, 0x0f)) + "\"/></defs>";
    for (int k = 0; k < 5000; ++k)
      svg += "<use xlink:href=\"#p\" x=\"" + QByteArray::number((k % 80) * 25) + "\" y=\"" +
             QByteArray::number((k / 80) * 25) + "\"/>";
    files.append({"reused.svg", svg + "</svg>"});
  }
  {
    QByteArray svg = QByteArray(kSvgOpen) +
                     "width=\"1500\" height=\"1500\"><defs><filter id=\"f\"><feTurbulence baseFrequency=\"0.01\" "
                     "numOctaves=\"8\"/><feGaussianBlur stdDeviation=\"40\"/></filter><mask id=\"m\"><rect "
                     "width=\"1500\" height=\"1500\" fill=\"white\" filter=\"url(#f)\"/></mask></defs>";
    for (int k = 0; k < 20; ++k)
      svg += "<circle cx=\"" + QByteArray::number(40 * k) + "\" cy=\"750\" r=\"700\" fill=\"#63c\" "
             "filter=\"url(#f)\" mask=\"url(#m)\"/>";
    files.append({"filters.svg", svg + "</svg>"});
  }
  return files;
}

struct Page {
  const char* name;
  std::function<QByteArray()> html;
  // What the import must have kept and said; empty when all is well, else why not.
  std::function<QString(const QJsonObject&)> check;
  // The files the page names, made in its folder; false when they could not be.
  std::function<bool(const QString& folder)> files = {};
};

constexpr qint64 kBigFileBytes = 30LL * 1024 * 1024;

// A file of the page's folder that is no picture and no style sheet.
bool bigFile(const QString& folder) {
  QByteArray bytes(kBigFileBytes, '\0');
  QRandomGenerator generator(86);
  generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  QFile out(folder + QStringLiteral("/big.bin"));
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}


QString message(const QJsonObject& r) { return r.value("message").toString(); }
bool keptWords(const QJsonObject& r) { return r.value("text").toString().contains("Wordsbesidethedrawing"); }
bool textOnly(const QJsonObject& r) { return message(r).contains("only its text was imported"); }

QString wordsAndNamed(const QJsonObject& r, const QString& line) {
  if (!keptWords(r)) return "the words of the page are missing";
  if (textOnly(r)) return "the page fell back to its source text";
  if (!message(r).contains(line)) return "the message does not say: " + line;
  return {};
}

QString drawingGivenUp(const QJsonObject& r, const QString& line) {
  if (!keptWords(r)) return "the words beside the drawing are missing";
  if (textOnly(r)) return "the page fell back to its source text";
  if (!message(r).contains(line)) return "the message does not name the drawing";
  return {};
}

// The words kept; where the import's time ran out, the message says which
// step it was.
QString wordsKeptAndTimeNamed(const QJsonObject& r) {
  if (!keptWords(r)) return "the words at the start of the page are missing";
  static const QRegularExpression anyTime("within \\d+ seconds|\\d+ seconds were up");
  static const QRegularExpression named("(loading|lay out|text could not be read|not made|not loaded)[^\\n]*\\d+ seconds");
  const QString m = message(r);
  if (m.contains(anyTime) && !m.contains(named)) return "the message does not name the step whose time ran out";
  return {};
}

const QList<Page>& pages() {
  static const QList<Page> list = {
      {"use-inline", [] { return "<html><body>" + QByteArray(kWords) + useBomb() + "</body></html>"; },
       [](const QJsonObject& r) { return drawingGivenUp(r, "an SVG drawing"); }},
      {"use-data",
       [] {
         return "<html><body>" + QByteArray(kWords) + "<img width=\"300\" height=\"200\" src=\"" +
                dataPicture("image/svg+xml", useBomb()) + "\"></body></html>";
       },
       [](const QJsonObject& r) { return drawingGivenUp(r, "an SVG picture written into the page"); }},
      {"laughs-data",
       [] {
         return "<html><body>" + QByteArray(kWords) + "<img width=\"300\" height=\"200\" src=\"" +
                dataPicture("image/svg+xml", laughs()) + "\"></body></html>";
       },
       [](const QJsonObject& r) -> QString {
         if (!keptWords(r)) return "the words beside the picture are missing";
         if (textOnly(r)) return "the page fell back to its source text";
         return {};
       }},
      {"pictures-60000",
       [] {
         QByteArray html = "<html><body style=\"margin:0\"><p>Words beside the drawing</p>";
         for (int i = 0; i < kPictures; ++i) {
           QImage dot(1, 1, QImage::Format_RGB32);
           dot.fill(QColor::fromRgb(QRgb(0xff000000u | quint32(i + 1))));
           html += "<img width=\"2\" height=\"2\" src=\"" + dataPicture("image/png", pngOf(dot)) + "\">";
         }
         return html + "</body></html>";
       },
       [](const QJsonObject& r) -> QString {
         // The text and the first 49,999 pictures make the 50,000 objects;
         // on a busy machine the import's time may end first, and the
         // pictures past it are counted, or the elements the browser had no
         // time to read.
         const int images = r.value("images").toInt();
         if (!keptWords(r)) return "the words are missing";
         if (textOnly(r)) return "the page fell back to its source text";
         static const QRegularExpression more("(\\d+) more text boxes, pictures and fields of the page's end "
                                              "\\((an import makes at most 50000 objects|not made: [^)]*\\d+ "
                                              "seconds[^)]*)\\)");
         static const QRegularExpression unread("the last (\\d+) elements of the page \\(not read: ");
         const auto m = more.match(message(r)), u = unread.match(message(r));
         const qint64 counted = images + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
         if (images > 49999 || (!u.hasMatch() && counted != kPictures) ||
             (u.hasMatch() && counted + u.captured(1).toLongLong() < kPictures))
           return QStringLiteral("%1 pictures of the 49999 the import makes room for, and the rest not counted")
               .arg(images);
         if (images < 49999 && !message(r).contains(QRegularExpression("\\d+ seconds")))
           return "fewer pictures than the import makes room for, and no time named";
         if (r.value("inlineFiles").toInt() != images) return "the import folder holds other than the pictures";
         return {};
       }},
      {"pre-40mb",
       [] {
         QByteArray text(kPreChars, 'x');
         for (qint64 i = 0; i < kPreChars; i += 80) text[i] = '\n';
         text.replace(1, 9, "FirstWord");
         return "<html><body><pre>" + text + "</pre></body></html>";
       },
       [](const QJsonObject& r) -> QString {
         if (!r.value("text").toString().contains("FirstWord")) return "the first 32 MB were not kept";
         static const QRegularExpression told("(\\d+) characters of text past the first 32 MB");
         const auto m = told.match(message(r));
         if (!m.hasMatch()) return "the message does not say what was left out";
         // Text boxes past the import's time are named with their characters.
         static const QRegularExpression late("with (\\d+) characters of text \\(not made: [^)]*\\d+ seconds");
         const auto l = late.match(message(r));
         const qint64 left = m.captured(1).toLongLong() + (l.hasMatch() ? l.captured(1).toLongLong() : 0),
                      kept = qint64(r.value("textChars").toDouble());
         // Kept counts no line breaks (one in 80).
         if (left + kept < kPreChars - kPreChars / 80 - 1000 || left + kept > kPreChars)
           return QStringLiteral("%1 characters named left out and %2 kept of %3").arg(left).arg(kept).arg(kPreChars);
         return {};
       }},
      {"drawings-7990",
       [] {
         QByteArray html = "<html><body><p>Words beside the drawing</p>";
         for (int i = 0; i < 20; ++i)
           html += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"7990\" height=\"7990\" id=\"d" +
                   QByteArray::number(i) + "\"><circle cx=\"3995\" cy=\"3995\" r=\"" + QByteArray::number(1000 + i) +
                   "\" fill=\"#3366cc\"/></svg>";
         return html + "</body></html>";
       },
       [](const QJsonObject& r) -> QString {
         // Each drawing is a picture, or named with the cap that held.
         const int images = r.value("images").toInt();
         const int named = int(message(r).count(QRegularExpression("an SVG drawing d\\d+ at")));
         if (images + named != 20) return QStringLiteral("%1 drawn and %2 named of 20").arg(images).arg(named);
         if (message(r).contains("could not be drawn")) return "a drawing is named as one that could not be drawn";
         return {};
       }},
      // A 178-byte ring of some 1,600 dashes, each across the whole picture:
      // as a picture file, and 300 of them written into a 39 KB page.
      {"dashed-ring",
       [] { return "<html><body>" + QByteArray(kWords) + "<img src=\"ring.svg\"></body></html>"; },
       [](const QJsonObject& r) { return drawingGivenUp(r, "/ring.svg (an SVG picture not drawn: too much work to draw"); },
       [](const QString& folder) {
         QFile out(folder + QStringLiteral("/ring.svg"));
         return out.open(QIODevice::WriteOnly) && out.write(dashedRing()) == dashedRing().size();
       }},
      {"dashed-rings-300",
       [] {
         QByteArray html = "<html><body>" + QByteArray(kWords);
         for (int i = 0; i < 300; ++i) html += dashedRing();
         return html + "</body></html>";
       },
       [](const QJsonObject& r) -> QString {
         if (const QString why = drawingGivenUp(r, "an SVG drawing at"); !why.isEmpty()) return why;
         // Every ring named, 50 shown and the rest counted, by the cap or
         // the import's time.
         if (!message(r).contains("too much work to draw") && !message(r).contains("seconds were up"))
           return "the message does not say why the rings were left out";
         if (!message(r).contains("... and 250 more")) return "not every ring is named";
         return {};
       }},
      {"picture-100mb",
       [] {
         // Random pixels, stored without compression: 100 MB of PNG.
         QImage noise(5800, 5800, QImage::Format_RGB888);
         for (int y = 0; y < noise.height(); ++y) {
           auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
           QRandomGenerator::global()->fillRange(line, noise.bytesPerLine() / 4);
         }
         return "<html><body>" + QByteArray(kWords) + "<img width=\"300\" height=\"200\" src=\"" +
                dataPicture("image/png", pngOf(noise, 100)) + "\"></body></html>";
       },
       [](const QJsonObject& r) -> QString {
         if (!keptWords(r)) return "the words beside the picture are missing";
         // The picture, or the page that holds it, is over the 32 MB its kind may have.
         if (!message(r).contains("larger than 32 MB") && !message(r).contains("larger than the 32 MB"))
           return "the message does not name the 32 MB cap";
         return {};
       }},
      {"one-file-1000",
       [] {
         QByteArray html = "<html><body>" + QByteArray(kWords);
         for (int i = 0; i < 1000; ++i) html += "<img src=\"big.bin?" + QByteArray::number(i) + "\" width=1 height=1>";
         return html + "</body></html>";
       },
       [](const QJsonObject& r) { return wordsAndNamed(r, "/big.bin (the import's 256 MB were used up)"); }, bigFile},
      {"sheets-300",
       [] {
         QByteArray html = "<html><head>";
         for (int i = 0; i < 300; ++i) html += "<link rel=\"stylesheet\" href=\"big.bin?" + QByteArray::number(i) + "\">";
         return html + "</head><body>" + kWords + "</body></html>";
       },
       [](const QJsonObject& r) {
         return wordsAndNamed(r, "/big.bin (the 32 MB of style sheets an import reads were used up)");
       },
       bigFile},
      {"frames-link",
       [] {
         QByteArray html = "<html><body>" + QByteArray(kWords);
         for (int i = 0; i < 4; ++i) html += "<iframe src=\"d/frames-link.html\"></iframe>";
         return html + "</body></html>";
       },
       [](const QJsonObject& r) { return wordsAndNamed(r, "frames-link.html (an inline frame past the 32 an import loads)"); },
       [](const QString& folder) {
         return ::symlink(".", QFile::encodeName(folder + QStringLiteral("/d")).constData()) == 0;
       }},
      {"spans-million",
       [] {
         QByteArray html = "<html><body>" + QByteArray(kWords) + "<p>";
         for (int i = 0; i < kSpans; ++i) html += "<span>w" + QByteArray::number(i) + "</span> ";
         return html + "</p></body></html>";
       },
       [](const QJsonObject& r) { return wordsKeptAndTimeNamed(r); }},
      {"nested-22mb",
       [] {
         QByteArray html = "<html><body>" + QByteArray(kWords);
         for (int group = 0; html.size() < 22 * 1024 * 1024; ++group) {
           for (int level = 0; level < 500; ++level) html += "<div>n" + QByteArray::number(level) + ' ';
           for (int level = 0; level < 500; ++level) html += "</div>";
         }
         return html + "</body></html>";
       },
       [](const QJsonObject& r) { return wordsKeptAndTimeNamed(r); }},
      {"wide-26mb",
       [] {
         QByteArray html = "<html><body>" + QByteArray(kWords);
         for (int i = 0; html.size() < 26 * 1024 * 1024; ++i) html += "<div>wide words " + QByteArray::number(i) + "</div>";
         return html + "</body></html>";
       },
       [](const QJsonObject& r) { return wordsKeptAndTimeNamed(r); }},
      {"drawings-seven",
       [] {
         QByteArray html = "<html><body><p>The first paragraph of words</p>";
         for (const auto& [name, svg] : sevenDrawings())
           html += "<p><img width=\"400\" height=\"300\" src=\"" + name + "\"></p>";
         return html + "<p>The last paragraph of words</p></body></html>";
       },
       [](const QJsonObject& r) -> QString {
         const QString text = r.value("text").toString();
         if (!text.contains("Thefirstparagraphofwords")) return "the first paragraph is missing";
         if (!text.contains("Thelastparagraphofwords")) return "the last paragraph is missing";
         if (textOnly(r)) return "the page fell back to its source text";
         // Every drawing is a picture or named.
         const int named = int(message(r).count(QRegularExpression("\\.svg \\(")));
         if (r.value("images").toInt() + named < 7)
           return QStringLiteral("%1 drawn and %2 named of 7").arg(r.value("images").toInt()).arg(named);
         return {};
       },
       [](const QString& folder) {
         for (const auto& [name, svg] : sevenDrawings()) {
           QFile out(folder + QLatin1Char('/') + QString::fromLatin1(name));
           if (!out.open(QIODevice::WriteOnly) || out.write(svg) != svg.size()) return false;
         }
         return true;
       }},
      {"trickle-150000",
       [] {
         QByteArray html = "<html><body>" + QByteArray(kWords) + "<img width=\"40\" height=\"40\" src=\"" +
                           g_slowPicture.toUtf8() + "\">";
         for (int i = 0; i < kBesideBlocks; ++i) html += "<div>block " + QByteArray::number(i) + "</div>";
         return html + "</body></html>";
       },
       [](const QJsonObject& r) -> QString {
         if (const QString why = wordsKeptAndTimeNamed(r); !why.isEmpty()) return why;
         if (r.value("images").toInt() != 0) return "a picture that never came in was imported";
         // Named as left out, unless the page came in as its text only.
         if (!message(r).contains(g_slowPicture + " (") && !textOnly(r))
           return "the message does not name the picture left out";
         return {};
       }},
  };
  return list;
}

// ---- the import, in a process of its own -------------------------------------------------------

// The characters of HTML outside its tags, blanks and line breaks left out
// (entities count as one).
QString visibleText(const QString& html) {
  QString out;
  bool inTag = false, inEntity = false;
  for (const QChar c : html) {
    if (inTag) {
      inTag = c != u'>';
    } else if (c == u'<') {
      inTag = true;
    } else if (inEntity) {
      inEntity = c != u';';
    } else if (c == u'&') {
      inEntity = true;
      out += u'?';
    } else if (!c.isSpace()) {
      out += c;
    }
  }
  return out;
}

int importOne(const QString& file, const QString& work, int argc, char** argv) {
  bench::UsePrivateFolders(work);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // As the program does: known to the browser engine before it starts.
  RegisterImportScheme();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavolin"));
  RecordingMessageService* boxes = bench::RecordMessagesAndRegisterWriters();
  int rc = 0;
  {
    TfrmMain frame;
    if (!bench::ShowWithItsSite(frame)) {
      std::fprintf(stderr, "the window opened no site\n");
      std::_Exit(2);
    }
    const int pagesBefore = CurrentSite->GetPageCount();
    QElapsedTimer clock;
    clock.start();
    frame.editor()->ImportHtmlPage(file);
    const qint64 ms = clock.elapsed();
    QJsonObject r;
    r.insert("ms", double(ms));
    r.insert("message", boxes->texts().join("\n\n"));
    TXMLWebPage* page = CurrentSite->GetPageCount() > pagesBefore ? CurrentSite->GetPage(CurrentSite->GetPageCount() - 1)
                                                                  : CurrentSite->FindPageByName(QFileInfo(file).completeBaseName());
    int images = 0, objects = 0;
    QString text;
    qint64 textChars = 0;
    if (page) {
      page->EnsureComponents();
      objects = page->GetComponentCount();
      for (int i = 0; i < objects; ++i) {
        TXMLWebComponent* c = page->GetComponent(i);
        if (c->GetType() == ckImage) ++images;
        if (c->GetType() == ckText) {
          const QString plain = visibleText(c->GetExportHtml());
          textChars += plain.size();
          text += plain.left(1000) + u'\n';
        }
      }
    }
    r.insert("objects", objects);
    r.insert("images", images);
    r.insert("text", text);
    r.insert("textChars", double(textChars));
    int inlineFiles = 0;
    for (QDirIterator it(ImportFolder + QStringLiteral("inline"), QDir::Files | QDir::Hidden); it.hasNext(); it.next())
      ++inlineFiles;
    r.insert("inlineFiles", inlineFiles);
    std::printf("%s\n", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
  }
  std::_Exit(rc);
}

// Two loops a processor that only spin, each a process of its own that ends
// with the run (or with this process, however it ends).
struct BusyLoops {
  std::vector<pid_t> pids;
  explicit BusyLoops(bool on) {
    const pid_t parent = ::getpid();
    for (long i = 0; on && i < 2 * sysconf(_SC_NPROCESSORS_ONLN); ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) std::_Exit(0);
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids) ::waitpid(pid, nullptr, 0);
  }
};

QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0)
    return importOne(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
  QCoreApplication app(argc, argv);
  bool keep = false, busy = false;
  QStringList wanted;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QLatin1String("--keep")) keep = true;
    else if (a == QLatin1String("--busy")) busy = true;
    else wanted << a;
  }
  for (const QString& w : wanted) {
    bool known = false;
    for (const Page& p : pages()) known = known || w == QLatin1String(p.name);
    if (!known) {
      std::fprintf(stderr, "no page %s; the pages:", qPrintable(w));
      for (const Page& p : pages()) std::fprintf(stderr, " %s", p.name);
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  // One byte a second of an announced megabyte: never a stall.
  test::LocalHttpServer server;
  QImage dot(40, 40, QImage::Format_RGB32);
  dot.fill(Qt::blue);
  server.trickle(QStringLiteral("/slow.png"), "image/png", pngOf(dot).left(16), 1024 * 1024, 1, 1000);
  g_slowPicture = server.url(QStringLiteral("/slow.png"));
  bool failed = false;
  const BusyLoops loops(busy);
  if (busy) {
    // The load average follows the loops within a minute or so.
    std::printf("%zu busy loops beside the imports\n", loops.pids.size());
    QThread::sleep(20);
  }
  std::printf("load average %s on %ld processors\n", qPrintable(loadAverage()), sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-16s %8s %9s %9s %6s %6s  %s\n", "page", "s", "peak MB", "HWM MB", "procs", "load", "result");
  for (const Page& p : pages()) {
    if (!wanted.isEmpty() && !wanted.contains(QLatin1String(p.name))) continue;
    QTemporaryDir work;
    work.setAutoRemove(!keep);
    // A page with files of its own has a folder of its own, beside the
    // program's private folders.
    const QString folder = p.files ? work.path() + QStringLiteral("/site") : work.path();
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/") + QLatin1String(p.name) + QStringLiteral(".html");
    {
      QFile out(file);
      const QByteArray html = p.html();
      if (!out.open(QIODevice::WriteOnly) || out.write(html) != html.size() || (p.files && !p.files(folder))) {
        std::printf("%-16s could not be written\n", p.name);
        failed = true;
        continue;
      }
    }
    QProcess one;
    one.setProcessChannelMode(QProcess::SeparateChannels);
    one.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), file, work.path()});
    if (!one.waitForStarted()) {
      std::printf("%-16s did not start\n", p.name);
      failed = true;
      continue;
    }
    bench::TreeMemory memory(one.processId());
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    // The server answers from this loop.
    while (!(ended = one.waitForFinished(10))) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      memory.sampleKb();
      if (clock.elapsed() > kGiveUpMs) break;
    }
    if (!ended) {
      // The browser's processes go with the program.
      const qint64 pid = one.processId();
      ::kill(pid_t(pid), SIGKILL);
      one.waitForFinished(5000);
    }
    const QByteArray output = one.readAllStandardOutput();
    const QJsonObject r = QJsonDocument::fromJson(output.trimmed().split('\n').value(0)).object();
    if (qEnvironmentVariableIsSet("BENCH_SHOW_PEAK")) memory.printHighWaterKb();
    const qint64 peakMb = memory.peakKb() / 1024, hwmMb = memory.highWaterKb() / 1024;
    QString why;
    if (!ended)
      why = QStringLiteral("did not end within %1 s").arg(kGiveUpMs / 1000);
    else if (r.isEmpty())
      why = QStringLiteral("ended without a result (exit %1): %2")
                .arg(one.exitCode())
                .arg(QString::fromLocal8Bit(one.readAllStandardError().right(400)));
    else if (r.value("ms").toDouble() > kLimitMs)
      why = QStringLiteral("took longer than %1 s").arg(kLimitMs / 1000);
    else if (peakMb > kLimitMb)
      why = QStringLiteral("used more than %1 MB").arg(kLimitMb);
    else
      why = p.check(r);
    const double seconds = ended && !r.isEmpty() ? r.value("ms").toDouble() / 1000 : clock.elapsed() / 1000.0;
    std::printf("%-16s %8.1f %9lld %9lld %6d %6s  %s\n", p.name, seconds, (long long)peakMb, (long long)hwmMb,
                memory.processes(), qPrintable(loadAverage().section(u' ', 0, 0)),
                why.isEmpty() ? "ok" : qPrintable("FAILED: " + why));
    if (qEnvironmentVariableIsSet("BENCH_SHOW_MESSAGE") || !why.isEmpty())
      std::printf("    message: %s\n", qPrintable(message(r).left(1500).replace("\r\n", "\n    ")));
    std::fflush(stdout);
    if (!why.isEmpty()) failed = true;
  }
  std::printf("load average %s\n", qPrintable(loadAverage()));
  return failed ? 1 : 0;
}
