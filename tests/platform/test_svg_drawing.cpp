// SVG pictures through every picture reader of the program (a file, its
// bytes, bytes a document holds, the size of a file): drawings that ask for
// more work than any drawing may take are not drawn and say why, counted
// rather than timed, whatever name or kind the file claims (an SVG named
// .png, a compressed one); ordinary ones (icons, a logo, a large plain
// picture) are drawn at their size as before.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <zlib.h>

#include <atomic>
#include <thread>

#include <pthread.h>
#include <time.h>

#include "common/PictureBytes.h"
#include "common/TextDrawing.h"
#include "platform/PictureFile.h"
#include "platform/PictureStop.h"
#include "platform/SvgDrawing.h"

using namespace tavolin;

namespace {

QByteArray svg(int width, int height, const QByteArray& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
         QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) + "\">" + body + "</svg>";
}

// fills gradient-filled rectangles, each over the whole picture.
QByteArray gradientFills(int side, int fills) {
  QByteArray body =
      "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#f00\"/><stop offset=\"1\" "
      "stop-color=\"#00f\"/></linearGradient></defs>";
  const QByteArray one = "<rect width=\"" + QByteArray::number(side) + "\" height=\"" + QByteArray::number(side) +
                         "\" fill=\"url(#g)\"/>";
  body.reserve(one.size() * fills + body.size());
  for (int i = 0; i < fills; ++i) body += one;
  return svg(side, side, body);
}

// Ten uses of the level below, levels deep: 10^levels rectangles.
QByteArray useBomb(int levels) {
  QByteArray body = "<defs><rect id=\"l0\" width=\"1\" height=\"1\" fill=\"#000\"/>";
  for (int l = 1; l <= levels; ++l) {
    body += "<g id=\"l" + QByteArray::number(l) + "\">";
    for (int i = 0; i < 10; ++i) body += "<use xlink:href=\"#l" + QByteArray::number(l - 1) + "\"/>";
    body += "</g>";
  }
  return svg(100, 100, body + "</defs><use xlink:href=\"#l" + QByteArray::number(levels) + "\"/>");
}

QByteArray gzip(const QByteArray& bytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  QByteArray out(int(deflateBound(&z, uLong(bytes.size()))) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  z.avail_in = uInt(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

// A 2000 x 2000 picture of a few hundred plain shapes.
QByteArray largePlain() {
  QByteArray body = "<rect width=\"2000\" height=\"2000\" fill=\"#ffffff\"/>";
  for (int i = 0; i < 400; ++i)
    body += "<circle cx=\"" + QByteArray::number(100 + (i % 20) * 90) + "\" cy=\"" +
            QByteArray::number(100 + (i / 20) * 90) + "\" r=\"40\" fill=\"#208040\" stroke=\"#000\"/>";
  return svg(2000, 2000, body + "<rect x=\"900\" y=\"1950\" width=\"200\" height=\"50\" fill=\"#c02020\"/>");
}

struct Case {
  const char* name;
  QByteArray bytes;
  const char* why;  // "" when drawn
  QSize size;       // drawn
  QPoint at;        // a pixel of colour
  QRgb colour;
};

std::vector<Case> cases() {
  return {
      {"13,000 gradient fills over 2000 x 2000", gradientFills(2000, 13000), "too much work to draw", {}, {}, 0},
      {"a million rectangles by uses of uses", useBomb(6), "parts to draw once its references are followed", {}, {}, 0},
      {"a use of itself",
       svg(50, 50, "<g id=\"a\"><rect width=\"5\" height=\"5\"/><use xlink:href=\"#a\"/></g>"),
       "parts to draw",
       {},
       {},
       0},
      {"a drawing of 100000 x 100000 pixels", svg(100000, 100000, "<rect width=\"10\" height=\"10\"/>"), "larger than 8000",
       {}, {}, 0},
      {"40 MB of text compressed into a few kilobytes",
       gzip("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><desc>" + QByteArray(40 << 20, 'a') +
            "</desc></svg>"),
       "larger than 32 MB once inflated",
       {},
       {},
       0},
      {"an icon", svg(24, 24, "<path d=\"M2 2h20v20h-20z\" fill=\"#ff0000\"/>"), "", {24, 24}, {12, 12}, qRgb(255, 0, 0)},
      {"a compressed icon", gzip(svg(16, 16, "<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"#0000ff\"/>")), "", {16, 16},
       {8, 8}, qRgb(0, 0, 255)},
      {"a logo with a gradient, a picture in it and a reference",
       svg(200, 80,
           "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#00ff00\"/><stop offset=\"1\" "
           "stop-color=\"#00ff00\"/></linearGradient><rect id=\"r\" width=\"100\" height=\"80\" "
           "fill=\"url(#g)\"/></defs><use xlink:href=\"#r\"/><image x=\"100\" y=\"0\" width=\"100\" height=\"80\" "
           "xlink:href=\"data:image/png;base64," + test::PngOf(10, 8, qRgb(255, 255, 0)).toBase64() + "\"/>"),
       "",
       {200, 80},
       {150, 40},
       qRgb(255, 255, 0)},
      {"a plain picture of 2000 x 2000 pixels", largePlain(), "", {2000, 2000}, {1000, 1975}, qRgb(0xc0, 0x20, 0x20)},
  };
}

}  // namespace

// Each drawing through each reader, named .svg and named as a PNG: counted
// and refused, or drawn. Refused ones are never drawn, so they end long
// before a drawing of them would (minutes for the gradients).
TEST(SvgDrawing, EveryPictureReaderRefusesDrawingsPastTheBudgetAndDrawsOrdinaryOnes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto expectPicture = [&](const QImage& image, const QString& why, const char* reader) {
      SCOPED_TRACE(reader);
      if (*c.why) {
        EXPECT_TRUE(image.isNull());
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
        return;
      }
      ASSERT_FALSE(image.isNull()) << why.toStdString();
      EXPECT_EQ(image.size(), c.size);
      EXPECT_EQ(image.pixel(c.at) | 0xff000000u, c.colour | 0xff000000u);
      EXPECT_EQ(qAlpha(image.pixel(c.at)), 255);
    };
    QImage image;
    QString why;
    LoadPictureData(c.bytes, &image, &why);
    expectPicture(image, why, "bytes");
    for (const char* name : {"drawing.svg", "drawing.png", "drawing"}) {
      const QString path = dir.filePath(QString::fromLatin1(name));
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(c.bytes), c.bytes.size());
      file.close();
      why.clear();
      LoadPicture(path, &image, &why);
      expectPicture(image, why, name);
      int w = 0, h = 0;
      if (*c.why) continue;
      ASSERT_TRUE(ReadPictureSize(path, &w, &h, &why)) << why.toStdString();
      EXPECT_EQ(QSize(w, h), c.size);
    }
    // Bytes a document holds, whose kind nothing names.
    expectPicture(DecodedPictureBytes(c.bytes).convertToFormat(QImage::Format_ARGB32), *c.why ? c.why : "", "document");
  }
}

// The budget counts the pixels each fill paints, a gradient's several times
// over: what the pixel work of one drawing comes to, and where it stops.
TEST(SvgDrawing, FillsAreCountedByTheirPixelsAndGradientsCostMore) {
  const struct {
    const char* name;
    QByteArray drawing;
    double least, most;  // the pixel work
  } cases[] = {
      {"one plain fill of 100 x 100", svg(100, 100, "<rect width=\"100\" height=\"100\" fill=\"#000\"/>"), 1e4, 1.1e4},
      {"one gradient fill of 100 x 100", gradientFills(100, 1), 1.5e4, 1e5},
      {"a plain fill mostly outside", svg(100, 100, "<rect x=\"90\" y=\"90\" width=\"1000\" height=\"1000\"/>"), 100,
       130},
      {"a thin diagonal line", svg(1000, 1000, "<path d=\"M0 0L1000 1000\" fill=\"none\" stroke=\"#000\"/>"), 1000, 3000},
      {"100 gradient fills of 2000 x 2000", gradientFills(2000, 100), 5e8, kMaxSvgPixelWork},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    const QByteArray kept = SvgDrawingOnly(c.drawing, &why);
    ASSERT_FALSE(kept.isEmpty()) << why.toStdString();
    EXPECT_EQ(SvgWorkTooLarge(kept, SvgPictureSize(kept)), QString());
    EXPECT_GE(LastSvgPixelWork(), c.least);
    EXPECT_LE(LastSvgPixelWork(), c.most);
  }
  // Past the budget by the fills alone: rows and crossings stay few.
  const QByteArray kept = SvgDrawingOnly(gradientFills(2000, 13000), nullptr);
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_TRUE(SvgWorkTooLarge(kept, {2000, 2000}).contains("fills and strokes paint more than"));
  EXPECT_GT(LastSvgPixelWork(), kMaxSvgPixelWork);
}

// What a drawing names outside itself is never read: a picture by its path,
// an SVG written into it, a picture written into it whose bytes are not the
// kind its address names. A PNG written into it is drawn.
TEST(SvgDrawing, ADrawingReadsNothingOutsideItselfAndDrawsThePicturesWrittenIntoIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString outside = dir.filePath("outside.png");
  QFile file(outside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(test::PngOf(10, 10, qRgb(255, 0, 0)));
  file.close();
  const auto image = [](const QByteArray& href) {
    return svg(40, 40, "<rect width=\"40\" height=\"40\" fill=\"#ffffff\"/><image width=\"40\" height=\"40\" "
                       "xlink:href=\"" + href + "\"/>");
  };
  const QByteArray inner = svg(40, 40, "<rect width=\"40\" height=\"40\" fill=\"#ff0000\"/>");
  const struct {
    const char* name;
    QByteArray drawing;
    QRgb colour;
  } cases[] = {
      {"a picture by its path", image(outside.toUtf8()), qRgb(255, 255, 255)},
      {"a picture by its file address", image("file://" + outside.toUtf8()), qRgb(255, 255, 255)},
      {"an SVG written into it", image("data:image/svg+xml;base64," + inner.toBase64()), qRgb(255, 255, 255)},
      {"an SVG written into it named as a PNG", image("data:image/png;base64," + inner.toBase64()), qRgb(255, 255, 255)},
      {"a PNG written into it", image("data:image/png;base64," + test::PngOf(10, 10, qRgb(0, 0, 255)).toBase64()),
       qRgb(0, 0, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    const QImage drawn = DrawSvgPicture(c.drawing, QSize(), &why);
    ASSERT_FALSE(drawn.isNull()) << why.toStdString();
    EXPECT_EQ(drawn.pixel(20, 20) | 0xff000000u, c.colour);
  }
}

// A picture written into a drawing that is too large to draw here (alone,
// or with the others before it) is one a browser draws: the drawing is not
// drawn and says why, rather than coming out blank where the picture shows.
// One the browser cannot read either (its bytes cut after the header)
// leaves the drawing drawn without it, as ordinary pictures are drawn in it.
TEST(SvgDrawing, APictureWrittenIntoADrawingTooLargeToDrawRefusesTheDrawing) {
  const auto picture = [](const QByteArray& png, int x) {
    return "<image x=\"" + QByteArray::number(x) + "\" y=\"0\" width=\"20\" height=\"40\" "
           "xlink:href=\"data:image/png;base64," + png.toBase64() + "\"/>";
  };
  const QByteArray ground = "<rect width=\"40\" height=\"40\" fill=\"#ffffff\"/>";
  const QByteArray large = test::PngOf(4000, 4000, qRgb(0, 160, 0));
  const struct {
    const char* name;
    QByteArray drawing;
    const char* why;  // empty: drawn, in colour at (5, 20)
    QRgb colour;
  } cases[] = {
      {"a small picture", svg(40, 40, ground + picture(test::PngOf(10, 10, qRgb(0, 0, 255)), 0)), "", qRgb(0, 0, 255)},
      {"a large picture", svg(40, 40, ground + picture(large, 0)), "", qRgb(0, 160, 0)},
      {"a picture of 30000 x 30000 pixels", svg(40, 40, ground + picture(test::PngClaiming(30000, 30000), 0)),
       "a picture written into it of 30000 x 30000 pixels, more than the 16 million pixels such a picture may have",
       0},
      {"three large pictures", svg(40, 40, ground + picture(large, 0) + picture(large, 20) + picture(large, 0)),
       "pictures written into it of more than 32 million pixels together", 0},
      {"a picture cut after its header", svg(40, 40, ground + picture(test::PngOf(10, 10).left(40), 0)), "",
       qRgb(255, 255, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    const QImage drawn = DrawSvgPicture(c.drawing, QSize(), &why);
    if (*c.why) {
      EXPECT_TRUE(drawn.isNull());
      EXPECT_EQ(why.toStdString(), c.why);
      // Every reader of pictures says the same.
      QImage image;
      QString loaded;
      EXPECT_FALSE(LoadPictureData(c.drawing, &image, &loaded));
      EXPECT_EQ(loaded.toStdString(), "The SVG picture was not drawn: " + std::string(c.why) + ".");
      continue;
    }
    ASSERT_FALSE(drawn.isNull()) << why.toStdString();
    EXPECT_EQ(drawn.pixel(5, 20) | 0xff000000u, c.colour);
    EXPECT_EQ(qAlpha(drawn.pixel(5, 20)), 255);
  }
}

// A drawing within its budget that is stopped (a page import's Cancel) ends
// within a strip or two, not drawn.
TEST(SvgDrawing, AStoppedDrawingEndsAtOnce) {
  SetSvgWorkLimitsForTest(1e18, 1e18);
  std::atomic<bool> stop{false};
  QString why;
  // The drawing thread's processor time after the stop: a busy machine
  // stretches the clock, not the work a drawing does before it looks.
  clockid_t drawingClock;
  ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &drawingClock), 0);
  const auto cpuMs = [&] {
    timespec t{};
    clock_gettime(drawingClock, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  std::atomic<qint64> atStop{-1};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    atStop = cpuMs();
    stop = true;
  });
  const QImage drawn = DrawSvgPicture(gradientFills(2000, 13000), QSize(), &why, &stop);
  const qint64 after = atStop >= 0 ? cpuMs() - atStop : -1;
  stopper.join();
  SetSvgWorkLimitsForTest(0, 0);
  EXPECT_TRUE(drawn.isNull());
  EXPECT_EQ(why, "stopped");
  // Drawn whole, minutes of processor time; a strip is well under a second.
  EXPECT_GE(after, 0);
  EXPECT_LT(after, 5000);
}

// Dashed curves land where the drawing drawn in one piece puts them: Qt's
// dasher, drawing on a strip of rows, skips the parts of a curve beyond it
// and loses the dashes' step, so that the strips' dashes moved by where the
// strips fell (the first always ends at row 16).
TEST(SvgDrawing, DashedCurvesAreDrawnAsInOnePiece) {
  const struct {
    const char* name;
    QByteArray drawing;
  } cases[] = {
      {"thin dashed circle", svg(300, 300, "<circle cx=\"150\" cy=\"150\" r=\"140\" fill=\"none\" stroke=\"#000\" "
                                           "stroke-width=\"1\" stroke-dasharray=\"3,3\"/>")},
      {"wide dashes over a fill", svg(300, 700, "<circle cx=\"150\" cy=\"350\" r=\"140\" fill=\"#3366cc\" stroke=\"#f00\" "
                                                 "stroke-width=\"9\" stroke-dasharray=\"13,7\"/>")},
      {"dashes set by a style", svg(300, 300, "<path d=\"M 10 290 C 10 -100 290 -100 290 290\" fill=\"none\" "
                                               "style=\"stroke:#000;stroke-width:2;stroke-dasharray:5 3\"/>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    const QImage drawn = DrawSvgPicture(c.drawing, QSize(), &why);
    ASSERT_FALSE(drawn.isNull()) << why.toStdString();
    // In one piece, as Qt's own picture reader draws it.
    const QImage whole = QImage::fromData(c.drawing, "svg");
    ASSERT_EQ(whole.size(), drawn.size());
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32), whole.convertToFormat(QImage::Format_ARGB32));
  }
}

// Text is judged by its letters, counted as the reader keeps the drawing
// and as often as references draw them, before any of it is laid out: every
// letter is shaped and outlined through the faces that hold it, each time
// the drawing is drawn, and a count that outlined them would take as long
// as the drawing. What is not drawn (a title, a description) is not counted.
TEST(SvgDrawing, TextIsJudgedByItsLettersBeforeAnyIsLaidOut) {
  const QByteArray line = "<text x=\"0\" y=\"20\" font-size=\"10\">" + QByteArray(1000, 'a') + "</text>";
  QByteArray used = "<defs><g id=\"t\">" + line + "</g></defs>";
  for (int i = 0; i < 60; ++i) used += "<use xlink:href=\"#t\" y=\"" + QByteArray::number(i * 12) + "\"/>";
  const struct {
    const char* name;
    QByteArray drawing;
    const char* why;  // empty: drawn
  } cases[] = {
      {"600 lines of 1,000 letters in nine scripts", test::TextHeavyDrawing(600, 1000),
       "about 600000 letters of text to draw once its references are followed, more than the 50000 a drawing may have"},
      {"a line of 1,000 letters drawn 60 times", svg(400, 800, used), "letters of text to draw once its references"},
      {"letters in tspans", svg(400, 400, "<text x=\"0\" y=\"20\">" +
                                              QByteArray("<tspan>" + QByteArray(1000, 'b') + "</tspan>").repeated(51) +
                                              "</text>"),
       "about 51000 letters"},
      {"a page of text", test::TextHeavyDrawing(20, 1000), ""},
      {"a line of text", test::TextHeavyDrawing(1, 1000), ""},
      {"a long title", svg(100, 100, "<title>" + QByteArray(200000, 't') + "</title><rect width=\"10\" height=\"10\"/>"),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    const QByteArray kept = SvgDrawingOnly(c.drawing, &why);
    const QImage drawn = DrawSvgPicture(c.drawing, QSize(), &why);
    if (*c.why) {
      EXPECT_TRUE(kept.isEmpty());
      EXPECT_TRUE(drawn.isNull());
      EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    } else {
      EXPECT_FALSE(kept.isEmpty());
      // Twenty lines of nine scripts take about a second, and the drawing's
      // 8 s of wall clock may run out first on a busy machine: what must not
      // stop them is their letters. A line is drawn however busy it is.
      if (QByteArray(c.name) == "a page of text" && drawn.isNull())
        EXPECT_FALSE(why.contains(QLatin1String("letters"))) << why.toStdString();
      else
        EXPECT_FALSE(drawn.isNull()) << why.toStdString();
    }
  }
}

// A slanted edge is walked along all its length, beyond the picture too: a
// turned stroke of a long thin rectangle that reaches far beyond a picture
// of 961 x 1841 takes seconds for each copy. Counted, it is not drawn; the
// same stroke upright, cut to the picture at once, is.
TEST(SvgDrawing, SlantedEdgesAreCountedAlongAllTheirLength) {
  const auto drawing = [](int degrees, int copies) {
    QByteArray uses;
    for (int i = 0; i < copies; ++i) uses += "<use xlink:href=\"#r\"/>";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"961\" "
           "height=\"1841\" viewBox=\"0 0 12.8 3.63\"><defs><rect id=\"r\" x=\"0.36\" y=\"0.24\" width=\"26215\" "
           "height=\"0.45\" fill=\"none\" stroke=\"#123\" stroke-width=\"58\"/></defs><g transform=\"scale(0.45) "
           "rotate(" +
           QByteArray::number(degrees) + ")\">" + uses + "</g></svg>";
  };
  const struct {
    const char* name;
    QByteArray drawing;
    bool drawn;
  } cases[] = {
      {"turned", drawing(341, 1), false},
      {"turned, eight times", drawing(341, 8), false},
      {"level", drawing(0, 8), true},
      {"upright", drawing(90, 8), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    const QImage drawn = DrawSvgPicture(c.drawing, QSize(), &why);
    EXPECT_EQ(drawn.isNull(), !c.drawn) << why.toStdString();
    if (!c.drawn) EXPECT_TRUE(why.contains("million steps")) << why.toStdString();
  }
}
