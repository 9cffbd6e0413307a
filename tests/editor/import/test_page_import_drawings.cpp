// HTML imports of pages whose drawings ask for more work than any drawing
// may take (a ring of dashes a few hundred bytes long fills for minutes):
// such a drawing is left out and named with why, wherever the page holds it
// (a picture file, a drawing in the page, a picture written into its
// address), ordinary ones are drawn, the import keeps its time, and Cancel
// ends a drawing under way.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/wImportProgress.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/window/wMain.h"
#include "editor/import/UnhurriedImport.h"
#include "model/ImportDrawing.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// r=500 stroked 1000 wide in dashes of one unit: some 1,600 dashes, each
// across the whole picture.
QByteArray ring(const QByteArray& id = {}) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\"" + (id.isEmpty() ? QByteArray() : " id=\"" + id + "\"") +
         " width=\"400\" height=\"400\" viewBox=\"0 0 1000 1000\"><circle cx=\"500\" cy=\"500\" r=\"500\" "
         "fill=\"none\" stroke=\"#000\" stroke-width=\"1000\" stroke-dasharray=\"1,1\"/></svg>";
}

// An ordinary drawing with a dashed stroke: drawn.
QByteArray dashedBadge(const char* colour) {
  return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\"><rect x=\"0\" y=\"0\" "
                    "width=\"60\" height=\"40\" fill=\"") +
         colour + "\" stroke=\"#000\" stroke-width=\"3\" stroke-dasharray=\"6,3\"/></svg>";
}

// A drawing within every limit whose check alone takes long: paths of many
// short segments, just under the segments a drawing may have.
QByteArray manySegments() {
  QByteArray d = "M0 0";
  for (int i = 0; i < 50; ++i) d += i % 2 ? " l8 8" : " l8 -8";
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">";
  for (int i = 0; i < 19000; ++i) svg += "<path fill=\"none\" stroke=\"#000\" d=\"" + d + "\"/>";
  return svg + "</svg>";
}

// Counts, on a thread of its own, the ticks of ten milliseconds during which
// some import work is under way: what the window's own timer would count
// if nothing held it.
class WorkTicks {
 public:
  WorkTicks()
      : thread_([this] {
          while (!end_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (ImportWorkUnderWay() > 0) ++ticks_;
          }
        }) {}
  ~WorkTicks() { stop(); }
  int stop() {
    end_ = true;
    if (thread_.joinable()) thread_.join();
    return ticks_;
  }
  int ticks() const { return ticks_; }

 private:
  std::atomic<bool> end_{false};
  std::atomic<int> ticks_{0};
  std::thread thread_;
};

QByteArray dataAddress(const QByteArray& svg) { return "data:image/svg+xml;base64," + svg.toBase64(); }

// The import and each drawing are given time that no busy machine uses up:
// what is left out must be left out for its work, not for the machine's
// speed. Tests of those times set their own.
struct DrawingsFixture : EditorSiteFixture {
  DrawingsFixture() : EditorSiteFixture("plain.wss") {
    RegisterRichTextBoxServices();
    SetImportFailurePause(0);
    HtmlPageReader::SetLoadTimeout(kUnhurriedLoadMs);
    SetDrawingLimitsForTest(0, kUnhurriedLoadMs);
    editor->NewSite();
  }
  ~DrawingsFixture() {
    HtmlPageReader::SetLoadTimeout(40000);
    SetDrawingLimitsForTest(0, 0);
  }
  test::ScopedEditorDialogs keepDialogs;

  QString pageText(TXMLWebPage* p) const {
    QString text;
    for (TXMLWebComponent* c : componentsOfKind(p, ckText)) text += c->GetExportHtml() + QLatin1Char('\n');
    return text;
  }
  QString lastMessage() const { return boxes->texts().isEmpty() ? QString() : boxes->texts().last(); }
};

const QString kTooMuch = QStringLiteral("too much work to draw: its shapes and stroke dashes pile up over the same pixels");

}  // namespace

// One ring of each kind beside an ordinary dashed drawing of the same kind.
TEST(PageImportDrawings, DashedRingsAreLeftOutAndNamedAndOrdinaryDashedDrawingsComeIn) {
  DrawingsFixture f;
  const QString dir = makeTempDir("rings");
  ASSERT_TRUE(writeFile(dir + "ring.svg", ring()));
  ASSERT_TRUE(writeFile(dir + "badge.svg", dashedBadge("#ff0000")));
  ASSERT_TRUE(writeFile(dir + "rings.html",
                        "<html><body><p>Words beside the rings</p>"
                        "<img src=\"ring.svg\"><img src=\"badge.svg\">" +
                            ring("inline") + dashedBadge("#00ff00") + "<img src=\"" + dataAddress(ring()) +
                            "\"><img src=\"" + dataAddress(dashedBadge("#0000ff")) + "\"></body></html>"));
  QElapsedTimer clock;
  clock.start();
  f.editor->ImportHtmlPage(dir + "rings.html");
  // Drawn, the three rings take minutes; left out, far less than the
  // import's own time even on a loaded machine.
  EXPECT_LT(clock.elapsed(), HtmlPageReader::ImportTimeLimit());
  TXMLWebPage* p = CurrentSite->FindPageByName("rings");
  ASSERT_NE(p, nullptr) << f.lastMessage().toStdString();
  EXPECT_TRUE(f.pageText(p).contains("Words beside the rings")) << f.pageText(p).toStdString();

  // The badges, each drawn with its colour inside its dashed frame.
  QList<QRgb> colours;
  for (TXMLWebComponent* c : componentsOfKind(p, ckImage)) {
    const QImage picture(c->GetAttr("src"));
    ASSERT_FALSE(picture.isNull()) << c->GetAttr("src").toStdString();
    EXPECT_EQ(picture.size(), QSize(60, 40));
    colours << (picture.pixel(30, 20) & 0xffffffu);
  }
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(colours, (QList<QRgb>{0x0000ffu, 0x00ff00u, 0xff0000u}));

  // The rings, each named where the page has it, with why.
  const QStringList lines = f.lastMessage().split("\r\n");
  const struct {
    const char* kind;
    QString line;
  } named[] = {
      {"picture file", dir + "ring.svg (an SVG picture not drawn: " + kTooMuch},
      {"drawing in the page", "an SVG drawing inline at "},
      {"picture in its address", "an SVG picture written into the page (" + kTooMuch},
  };
  for (const auto& n : named) {
    SCOPED_TRACE(n.kind);
    const QStringList found = lines.filter(n.line);
    ASSERT_EQ(found.size(), 1) << f.lastMessage().toStdString();
    EXPECT_TRUE(found.first().contains(kTooMuch)) << found.first().toStdString();
  }
}

// Three hundred rings on one page, a hundred of each kind: the import ends
// within its time with the page's text, and every ring is named.
TEST(PageImportDrawings, ThreeHundredRingsEndWithinTheImportsTimeWithTheText) {
  DrawingsFixture f;
  const QString dir = makeTempDir("hundreds");
  QByteArray page = "<html><body><p>Words before the rings</p>";
  for (int i = 0; i < 100; ++i) {
    const QByteArray name = "ring" + QByteArray::number(i) + ".svg";
    // Each file a drawing of its own.
    ASSERT_TRUE(writeFile(dir + name, ring("file" + QByteArray::number(i))));
    page += "<img src=\"" + name + "\">" + ring("inline" + QByteArray::number(i)) + "<img src=\"" +
            dataAddress(ring("data" + QByteArray::number(i))) + "\">";
  }
  ASSERT_TRUE(writeFile(dir + "hundreds.html", page + "<p>Words after the rings</p></body></html>"));
  QElapsedTimer clock;
  clock.start();
  f.editor->ImportHtmlPage(dir + "hundreds.html");
  // The import's own time, and a little for showing the page.
  EXPECT_LT(clock.elapsed(), HtmlPageReader::ImportTimeLimit() + 10000);
  EXPECT_FALSE(HtmlImportRunning());
  TXMLWebPage* p = CurrentSite->FindPageByName("hundreds");
  ASSERT_NE(p, nullptr) << f.lastMessage().toStdString();
  const QString text = f.pageText(p);
  EXPECT_TRUE(text.contains("Words before the rings")) << text.toStdString();
  EXPECT_TRUE(text.contains("Words after the rings")) << text.toStdString();
  EXPECT_TRUE(componentsOfKind(p, ckImage).isEmpty());
  // Fifty lines are shown and the rest counted: a line for each file and
  // each drawing, and one for the pictures in addresses, all alike.
  const QString told = f.lastMessage();
  const QStringList lines = told.split("\r\n");
  EXPECT_EQ(lines.filter(kTooMuch).size(), 50) << told.toStdString();
  const QRegularExpressionMatch more = QRegularExpression("^\\.\\.\\. and (\\d+) more$").match(lines.last());
  ASSERT_TRUE(more.hasMatch()) << told.toStdString();
  EXPECT_GE(50 + more.captured(1).toInt(), 201) << told.toStdString();
}

// A drawing within the budget that takes minutes (the budget opened wide for
// the test) stops on Cancel, as a picture file and as a drawing in the page:
// the import ends with no page and no drawing left under way.
TEST(PageImportDrawings, CancelEndsADrawingUnderWay) {
  DrawingsFixture f;
  const QString dir = makeTempDir("cancel");
  ASSERT_TRUE(writeFile(dir + "ring.svg", ring()));
  const struct {
    const char* name;
    QByteArray page;
  } cases[] = {
      {"a picture file", "<html><body><p>Words</p><img src=\"ring.svg\"></body></html>"},
      {"a drawing in the page", "<html><body><p>Words</p>" + ring() + "</body></html>"},
  };
  const qsizetype pages = CurrentSite->GetPageCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetDrawingLimitsForTest(1e18, 600000);
    ASSERT_TRUE(writeFile(dir + "cancel.html", c.page));
    // The drawings' processor time when Cancel was pressed.
    qint64 atCancel = -1;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      // Cancel once the drawing is under way.
      if (atCancel < 0 && DrawingsUnderWay() > 0 && ImportProgress) {
        atCancel = DrawingsProcessorNs();
        ImportProgress->btnCancelClick();
      }
    });
    watch.start();
    f.editor->ImportHtmlPage(dir + "cancel.html");
    watch.stop();
    SetDrawingLimitsForTest(0, 0);
    ASSERT_GE(atCancel, 0) << "the drawing never started: " << f.lastMessage().toStdString();
    EXPECT_FALSE(HtmlImportRunning());
    EXPECT_EQ(CurrentSite->GetPageCount(), pages);
    EXPECT_TRUE(waitFor([] { return DrawingsUnderWay() == 0; }));
    // Drawn whole, the ring takes minutes of processor time; stopped, the
    // drawing ends within the strip under way, however busy the machine.
    const qint64 afterCancelMs = (DrawingsProcessorNs() - atCancel) / 1000000;
    EXPECT_LT(afterCancelMs, 5000) << afterCancelMs << " ms of processor time after Cancel";
    EXPECT_TRUE(f.editor->isEnabled());
  }
}

// Imports the page twice: whole, counting the ticks of the window's timer
// and of a timer nothing holds while import work is under way (the first
// must keep up with the second), and the processor time the work used;
// then cancelled as soon as some is under way, after which the work must
// use a small part of that time (processor time, which a busy machine does
// not stretch as it stretches the clock).
void expectAnswersAndStops(DrawingsFixture& f, const QString& page, const QString& name) {
  qint64 whole = 0;
  {
    int windowTicks = 0;
    QTimer window;
    window.setInterval(10);
    QObject::connect(&window, &QTimer::timeout, [&] {
      if (ImportWorkUnderWay() > 0) ++windowTicks;
    });
    WorkTicks free;
    const qint64 before = ImportWorkProcessorNs();
    window.start();
    f.editor->ImportHtmlPage(page);
    window.stop();
    const int ticks = free.stop();
    EXPECT_TRUE(waitFor([] { return ImportWorkUnderWay() == 0; }));
    whole = ImportWorkProcessorNs() - before;
    ASSERT_NE(CurrentSite->FindPageByName(name), nullptr) << f.lastMessage().toStdString();
    // The work took long enough to tell (a tenth of a second at the least).
    ASSERT_GE(ticks, 10) << "done in " << ticks << " ticks";
    ASSERT_GE(whole, 50'000'000) << "done in " << whole / 1000 << " us of processor time";
    EXPECT_GE(windowTicks * 4, ticks) << windowTicks << " of " << ticks;
  }
  const qsizetype pages = CurrentSite->GetPageCount();
  qint64 atCancel = -1;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (atCancel < 0 && ImportWorkUnderWay() > 0 && ImportProgress) {
      atCancel = ImportWorkProcessorNs();
      ImportProgress->btnCancelClick();
    }
  });
  watch.start();
  f.editor->ImportHtmlPage(page);
  watch.stop();
  EXPECT_TRUE(waitFor([] { return ImportWorkUnderWay() == 0; }));
  ASSERT_GE(atCancel, 0) << "the work never started";
  const qint64 afterCancel = ImportWorkProcessorNs() - atCancel;
  EXPECT_LE(afterCancel * 3, whole) << afterCancel / 1000 << " us of processor time after Cancel, " << whole / 1000
                                    << " us whole";
  EXPECT_FALSE(HtmlImportRunning());
  EXPECT_EQ(CurrentSite->GetPageCount(), pages);
  EXPECT_TRUE(f.editor->isEnabled());
}

// An SVG file whose check takes long (many paths of many segments, within
// every limit): the window's timer goes on firing while it is checked, and
// Cancel ends the check long before it would have ended.
TEST(PageImportDrawings, TheWindowAnswersWhileAnSvgFileIsCheckedAndCancelStopsTheCheck) {
  DrawingsFixture f;
  const QString dir = makeTempDir("checked");
  ASSERT_TRUE(writeFile(dir + "many.svg", manySegments()));
  ASSERT_TRUE(writeFile(dir + "checked.html", "<html><body><p>Words</p><img src=\"many.svg\"></body></html>"));
  expectAnswersAndStops(f, dir + "checked.html", "checked");
}

// Large pictures (each 5000 x 5000 pixels, 100 MB decoded), as picture files,
// a picture written into the page and the part of a box's background the
// box shows: decoded and scaled while the window answers, and Cancel stops
// them. Those decoded come in.
TEST(PageImportDrawings, TheWindowAnswersWhilePicturesAreDecodedAndCancelStopsThem) {
  DrawingsFixture f;
  const QString dir = makeTempDir("decoded");
  const auto large = [](int shade) {
    QImage picture(5000, 5000, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y) memset(picture.scanLine(y), (shade + y) % 256, size_t(picture.width()));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "PNG");
    return png;
  };
  QByteArray page = "<html><body><p>Words</p>";
  for (int i = 0; i < 4; ++i) {
    const QByteArray name = "large" + QByteArray::number(i) + ".png";
    ASSERT_TRUE(writeFile(dir + name, large(i * 40)));
    page += "<img src=\"" + name + "\" width=\"100\" height=\"100\">";
  }
  page += "<img src=\"data:image/png;base64," + large(200).toBase64() + "\" width=\"100\" height=\"100\">";
  // Drawn at 300 x 300, cut to the 200 x 100 the box shows.
  page += "<div style=\"width:200px;height:100px;background:url(large0.png) no-repeat;background-size:300px "
          "300px\">Box</div></body></html>";
  ASSERT_TRUE(writeFile(dir + "decoded.html", page));
  // One picture alone: Cancel stops its decoding under way.
  ASSERT_TRUE(writeFile(dir + "one.html", "<html><body><p>Words</p><img src=\"large1.png\"></body></html>"));
  {
    SCOPED_TRACE("one picture");
    expectAnswersAndStops(f, dir + "one.html", "one");
  }
  expectAnswersAndStops(f, dir + "decoded.html", "decoded");
  // Imported whole, every picture came in: the four files, the one in the
  // page and the part of the background.
  TXMLWebPage* p = CurrentSite->FindPageByName("decoded");
  ASSERT_NE(p, nullptr);
  EXPECT_GE(componentsOfKind(p, ckImage).size() + componentsOfKind(p, ckShape).size(), 6) << f.lastMessage().toStdString();
}

// An SVG file past the work a drawing may take is refused by the browser
// it is given to and by the import's own check: one line names it, with why,
// wherever the page uses it.
TEST(PageImportDrawings, ARefusedSvgFileIsNamedOnce) {
  DrawingsFixture f;
  const QString dir = makeTempDir("once");
  const char* uses[] = {"picture", "body", "box"};
  for (const char* use : uses) ASSERT_TRUE(writeFile(dir + use + ".svg", ring(use)));
  ASSERT_TRUE(writeFile(dir + "once.html",
                        "<html><body background=\"body.svg\"><p>Words</p><img src=\"picture.svg\">"
                        "<div style=\"width:200px;height:100px;background-image:url(box.svg)\">In a box</div>"
                        "</body></html>"));
  f.editor->ImportHtmlPage(dir + "once.html");
  ASSERT_NE(CurrentSite->FindPageByName("once"), nullptr) << f.lastMessage().toStdString();
  const QStringList lines = f.lastMessage().split("\r\n");
  for (const char* use : uses) {
    SCOPED_TRACE(use);
    const QStringList named = lines.filter(dir + use + ".svg");
    ASSERT_EQ(named.size(), 1) << f.lastMessage().toStdString();
    EXPECT_TRUE(named.first().contains(kTooMuch)) << named.first().toStdString();
  }
}

namespace {

// A drawing of many shapes within every work limit: its check and drawing
// take longer than a millisecond on any machine.
QByteArray manyShapes(const char* colour) {
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">";
  for (int i = 0; i < 3000; ++i)
    svg += "<rect x=\"" + QByteArray::number(i % 290) + "\" y=\"" + QByteArray::number(i % 190) +
           "\" width=\"10\" height=\"10\" fill=\"" + colour + "\"/>";
  return svg + "</svg>";
}

}  // namespace

// An SVG file the browser was given and that was not drawn within the time
// one drawing may take (that time cut to a millisecond here) is left out as
// its line says: no object of the page, the saved site and the export name
// it. The same file within the time comes in at the size the page gives it,
// is saved and published. Imported, saved and exported as a user would.
TEST(PageImportDrawings, AnSvgPictureNotDrawnInTimeIsInNeitherTheSiteNorTheExport) {
  DrawingsFixture f;
  const QString dir = makeTempDir("late");
  const struct {
    const char* name;
    const char* colour;
    int milliseconds;  // the time one drawing may take (0: the program's own)
    bool kept;
    bool framed;  // the page also frames it, which the browser refuses as XML
  } cases[] = {
      {"late", "#c02040", 1, false, false},
      {"intime", "#2040c0", 0, true, false},
      {"lateframed", "#c02041", 1, false, true},
      {"intimeframed", "#2040c1", 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    ASSERT_TRUE(writeFile(dir + name + ".svg", manyShapes(c.colour)));
    const QByteArray frame = c.framed ? "<iframe src=\"" + QByteArray(c.name) + ".svg\"></iframe>" : "";
    ASSERT_TRUE(writeFile(dir + name + ".html", "<html><body><p>Words</p>" + frame + "<img src=\"" +
                                                    QByteArray(c.name) +
                                                    ".svg\" width=\"150\" height=\"100\"></body></html>"));
    SetDrawingLimitsForTest(0, c.milliseconds);
    f.editor->ImportHtmlPage(dir + name + ".html");
    SetDrawingLimitsForTest(0, 0);
    TXMLWebPage* p = CurrentSite->FindPageByName(name);
    ASSERT_NE(p, nullptr) << f.lastMessage().toStdString();
    const QStringList named = f.lastMessage().split("\r\n").filter(dir + name + ".svg (");
    const QStringList notDrawn = named.filter("not drawn");
    const QList<TXMLWebComponent*> pictures = componentsOfKind(p, ckImage);
    // A frame of the drawing is named as a document, never as a picture.
    EXPECT_EQ(named.size() - notDrawn.size() > 0, c.framed) << f.lastMessage().toStdString();
    if (!c.kept) {
      ASSERT_EQ(notDrawn.size(), 1) << f.lastMessage().toStdString();
      EXPECT_TRUE(notDrawn.first().contains("not drawn within 1 second")) << notDrawn.first().toStdString();
      EXPECT_TRUE(pictures.isEmpty()) << pictures.first()->GetAttr("src").toStdString();
    } else {
      EXPECT_TRUE(notDrawn.isEmpty()) << f.lastMessage().toStdString();
      ASSERT_EQ(pictures.size(), 1) << f.lastMessage().toStdString();
      EXPECT_EQ(QSize(pictures.first()->GetWidth(), pictures.first()->GetHeight()), QSize(150, 100));
    }
  }
  const QString saved = makeTempDir("lateSaved");
  ASSERT_TRUE(f.editor->SaveSiteTo(saved + "late.wss"));
  QFile site(saved + "late.wss");
  ASSERT_TRUE(site.open(QIODevice::ReadOnly));
  const QByteArray siteText = site.readAll();
  const QString out = makeTempDir("lateExported");
  QString report;
  ExportSiteToFolder(CurrentSite, out, &report);
  // What the export holds: its pages' text and its files' bytes.
  QByteArray pages, files;
  for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    (file.fileName().endsWith(".html") ? pages : files) += bytes;
  }
  EXPECT_FALSE(siteText.contains("late.svg")) << siteText.toStdString();
  EXPECT_FALSE(siteText.contains("lateframed.svg")) << siteText.toStdString();
  EXPECT_TRUE(siteText.contains("intime.svg")) << siteText.toStdString();
  EXPECT_TRUE(siteText.contains("intimeframed.svg")) << siteText.toStdString();
  EXPECT_FALSE(pages.contains("late.svg")) << report.toStdString();
  EXPECT_FALSE(pages.contains("lateframed.svg")) << report.toStdString();
  // The pictures kept are published, at the size the page gives them.
  EXPECT_EQ(pages.count("<img"), 2) << pages.toStdString();
  EXPECT_TRUE(pages.contains("width=\"150\"") || pages.contains("width:150px")) << pages.toStdString();
  EXPECT_FALSE(files.contains(manyShapes("#c02040")));
  EXPECT_FALSE(files.contains(manyShapes("#c02041")));
}
