// HTML imports against pages that fight back: pages the browser cannot lay
// out, pictures that trickle in, pages that never finish, text that only
// absolute placing shows, frames that point out of the page's folder; the
// hidden browser never shows itself, and Exit ends the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <signal.h>

#include <algorithm>

#include "editor/window/EditorDialogs.h"
#include "editor/import/EditorImport.h"
#include "editor/EditorSiteFixture.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportTimes.h"
#include "editor/import/UnhurriedImport.h"
#include "editor/LocalHttpServer.h"
#include "editor/window/wMain.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

QByteArray png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An editor with an empty new site. Tests of the import's time limits choose
// short ones so that they need not wait the program's 40 seconds.
struct LimitsFixture : EditorSiteFixture {
  // The others are about what comes in, not about time: a loaded machine
  // (a test run of many suites at once on two cores) takes minutes to lay
  // out and walk a page of 60,000 pictures, so their limit lies far beyond
  // any machine's time, and only a real hang ends them (by the suite's own
  // time-out).
  explicit LimitsFixture(int loadTimeoutMs = kUnhurriedLoadMs) : EditorSiteFixture("plain.wss") {
    RegisterRichTextBoxServices();
    SetImportFailurePause(0);
    editor->NewSite();
    // The browser's first start may take longer than the short limits on a
    // busy machine: it is started before they count.
    const QString warm = makeTempDir("warm") + "warm.html";
    writeFile(warm, "<p>warm</p>");
    HtmlPageReader::SetLoadTimeout(60000);
    editor->WebParser()->load(warm, {}, {});
    HtmlPageReader::SetLoadTimeout(loadTimeoutMs);
  }
  ~LimitsFixture() { HtmlPageReader::SetLoadTimeout(40000); }
  test::ScopedEditorDialogs keepDialogs;

  QList<TXMLWebComponent*> ofKind(TXMLWebPage* p, int kind) const { return test::componentsOfKind(p, kind); }
  // All text of the page's text boxes.
  QString pageText(TXMLWebPage* p) const {
    QString text;
    for (TXMLWebComponent* c : ofKind(p, ckText)) text += c->GetExportHtml() + QLatin1Char('\n');
    return text;
  }
  QString lastMessage() const { return boxes->texts().isEmpty() ? QString() : boxes->texts().last(); }
};

// The short limits try the program's limits, not the machine's speed. When
// a busy machine's browser had not read the page by the time the limit
// struck (the program then says the page did not load, or did not finish),
// the case runs again with twice the limit, up to this one (a machine loaded
// ten times over may need a minute).
constexpr int kLongestLimitMs = 64000;

bool browserHadNotReadThePage(const QString& told) {
  return told.contains("did not load within") || told.contains("did not finish loading within");
}

QString withinSeconds(int limitMs) { return QStringLiteral("within %1 seconds").arg((limitMs + 999) / 1000); }

// ---- pages the browser cannot lay out ------------------------------------------------------

TEST(PageImportLimits, DeeplyNestedTablesEndInTimeWithTheirTextAndNoCrash) {
  LocalHttpServer server;
  QByteArray nest = "<!DOCTYPE html><html><head><title>Nest</title></head><body><p>Top text</p>";
  for (int i = 0; i < 20000; ++i) nest += "<table><tr><td>";
  nest += "deep words</body></html>";
  server.serve("/nest.html", "text/html", nest);
  server.serve("/after.html", "text/html",
               "<html><body><p style=\"position:absolute;left:10px;top:10px\">After words</p></body></html>");

  // The browser gives up on such a page (it stops answering, or its page
  // process ends; laying it out takes minutes); the import ends within its
  // limits all the same, with the page's text taken from its source.
  std::unique_ptr<LimitsFixture> f;
  int limit = 4000;
  for (;; limit *= 2) {
    f.reset();
    f = std::make_unique<LimitsFixture>(limit);
    HtmlPageReader::ClearNotedWaits();
    f->editor->ImportHtmlPage(server.url("/nest.html"));
    if (!browserHadNotReadThePage(f->lastMessage()) || limit >= kLongestLimitMs) break;
  }
  SCOPED_TRACE(QStringLiteral("load limit %1 ms").arg(limit).toStdString());
  // The load, its stop, the walk and the page's source share the import's time.
  EXPECT_TRUE(StepsEndWithinTheImportsTime());
  EXPECT_FALSE(HtmlImportRunning());
  TXMLWebPage* page = CurrentSite->FindPageByName("nest");
  ASSERT_NE(page, nullptr) << f->boxes->texts().join(" / ").toStdString() << CurrentSite->GetPageCount();
  EXPECT_EQ(page->GetBodyAttr("title"), "Nest");
  const QString text = f->pageText(page);
  EXPECT_TRUE(text.contains("Top text")) << text.toStdString();
  EXPECT_TRUE(text.contains("deep words")) << text.toStdString();
  // Given up at the import's time, at the memory the browser may take, or
  // when the browser crashed on it.
  EXPECT_TRUE(f->lastMessage().contains(QRegularExpression(
                  "The browser (could not lay out the page|laid out the page but did not hand it over) within the "
                  "[0-9]+ seconds the import gives it")) ||
              f->lastMessage().contains("The browser needed more than 480 MB to show the page") ||
              f->lastMessage().contains("The browser needed more than 640 MB to show the page") ||
              f->lastMessage().contains("The browser crashed while showing the page"))
      << f->lastMessage().toStdString();
  EXPECT_TRUE(f->lastMessage().contains("only its text was imported")) << f->lastMessage().toStdString();

  // The page the walk gave up on is gone; what it answers late touches
  // nothing of the finished import, also when the next import replaces the
  // browser's page and when the program ends. That import has a busy
  // machine's time.
  HtmlPageReader::SetLoadTimeout(30000);
  f->editor->ImportHtmlPage(server.url("/after.html"));
  TXMLWebPage* after = CurrentSite->FindPageByName("after");
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(f->pageText(after).contains("After words"));
  waitFor([] { return false; }, 300);
  f.reset();
  SUCCEED();
}

// ---- drawings and text past their limits ----------------------------------------------------

// Nine levels of ten references each draw a billion rectangles from 2 KB.
QByteArray nestedUses(int levels, const QByteArray& id) {
  QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" id=\"" +
                   id + "\" width=\"300\" height=\"200\"><defs><rect id=\"" + id +
                   "0\" width=\"3\" height=\"3\" fill=\"red\"/>";
  for (int level = 1; level <= levels; ++level) {
    svg += "<g id=\"" + id + QByteArray::number(level) + "\">";
    for (int k = 0; k < 10; ++k) svg += "<use xlink:href=\"#" + id + QByteArray::number(level - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#" + id + QByteArray::number(levels) + "\"/></svg>";
}

QByteArray svgPicture(const QByteArray& svg) { return "data:image/svg+xml;base64," + svg.toBase64(); }

TEST(PageImportLimits, DrawingsThatExpandWithoutEndAreGivenUpEachWithALine) {
  LimitsFixture f;
  QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY l0 \"lol\">";
  for (int level = 1; level <= 9; ++level) {
    laughs += "<!ENTITY l" + QByteArray::number(level) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + QByteArray::number(level - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\"><text y=\"20\">&l9;</text></svg>";
  // Beside them, a drawing and a picture of the ordinary kind.
  const QByteArray page =
      "<html><body><p>Words beside the drawings</p>" + nestedUses(9, "bomb") + "<img width=\"300\" height=\"200\" src=\"" +
      svgPicture(nestedUses(9, "inner")) + "\"><img width=\"300\" height=\"200\" src=\"" + svgPicture(laughs) + "\">" +
      nestedUses(2, "tiles") + "<img src=\"data:image/png;base64," + png(8, 8).toBase64() + "\"><img src=\"data:image/png;base64," +
      png(5000, 10).toBase64() + "\"></body></html>";
  const QString dir = makeTempDir("bombs");
  ASSERT_TRUE(writeFile(dir + "bombs.html", page));
  f.editor->ImportHtmlPage(dir + "bombs.html");
  TXMLWebPage* p = CurrentSite->FindPageByName("bombs");
  ASSERT_NE(p, nullptr) << f.lastMessage().toStdString();
  EXPECT_TRUE(f.pageText(p).contains("Words beside the drawings")) << f.pageText(p).toStdString();
  // The ordinary drawing and pictures come in; the pictures have their own
  // size, also where the browser only saw their size.
  const QList<TXMLWebComponent*> pictures = f.ofKind(p, ckImage);
  ASSERT_EQ(pictures.size(), 3) << f.lastMessage().toStdString();
  QList<QSize> sizes;
  for (TXMLWebComponent* c : pictures) sizes << QSize(c->GetWidth(), c->GetHeight());
  EXPECT_TRUE(sizes.contains(QSize(300, 200)) && sizes.contains(QSize(8, 8)) && sizes.contains(QSize(5000, 10)));
  const QString told = f.lastMessage();
  EXPECT_FALSE(told.contains("only its text")) << told.toStdString();
  const QStringList lines = told.split("\r\n");
  const QString tooMany = "more than 100000 parts to draw once its references are followed";
  EXPECT_TRUE(lines.filter(QRegularExpression("^an SVG drawing bomb at \\d+, \\d+ \\(" + tooMany + "\\)$")).size() == 1)
      << told.toStdString();
  EXPECT_TRUE(lines.contains("an SVG picture written into the page (" + tooMany + ")")) << told.toStdString();
  EXPECT_TRUE(lines.contains("an SVG picture written into the page (could not be read)")) << told.toStdString();
}

// Sixty thousand small pictures written into the page, each a different one
// and sized only by itself: the browser lays them out without keeping one of
// them, and the import takes as many as it makes objects, each at its size.
TEST(PageImportLimits, SixtyThousandPicturesWrittenIntoThePageComeIn) {
  LimitsFixture f;
  constexpr int kPictures = 60000;
  QByteArray page = "<html><body style=\"margin:0\"><p>Words before the pictures</p>";
  for (int i = 0; i < kPictures; ++i) {
    QImage dot(1 + i % 3, 1, QImage::Format_RGB32);
    dot.fill(QColor::fromRgb(QRgb(0xff000000u | quint32(i + 1))));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    page += "<img src=\"data:image/png;base64," + bytes.toBase64() + "\">";
  }
  const QString dir = makeTempDir("dots");
  ASSERT_TRUE(writeFile(dir + "dots.html", page + "</body></html>"));
  page.clear();
  f.editor->ImportHtmlPage(dir + "dots.html");
  TXMLWebPage* p = CurrentSite->FindPageByName("dots");
  ASSERT_NE(p, nullptr) << f.lastMessage().toStdString();
  EXPECT_TRUE(f.pageText(p).contains("Words before the pictures"));
  const QList<TXMLWebComponent*> pictures = f.ofKind(p, ckImage);
  ASSERT_EQ(pictures.size(), 49999) << f.lastMessage().toStdString();
  for (int i : {0, 1, 2, 49998}) {
    EXPECT_EQ(pictures[i]->GetWidth(), 1 + i % 3) << i;
    EXPECT_EQ(pictures[i]->GetHeight(), 1) << i;
    EXPECT_EQ(QImage(pictures[i]->GetAttr("src")).pixel(0, 0), 0xff000000u | quint32(i + 1)) << i;
  }
  EXPECT_EQ(f.lastMessage(), QStringLiteral("Left out of the imported page:\r\n%1 more text boxes, pictures and fields "
                                            "of the page's end (an import makes at most 50000 objects)")
                                 .arg(kPictures - 49999));
}

// One block of 40 MB of text: the browser cannot show it within its memory,
// and the page's first 32 MB of text come in, with the true rest named.
// The page the import lays out as the export writes it, to see that each
// text box holds its words: it reads nothing but itself (no picture, frame
// or style sheet it names), gives no answer once the user cancelled or the
// import's time is up, and runs within that time.
TEST(PageImportLimits, TheExportsLayoutReadsNothingElseAndEndsWithTheImport) {
  LimitsFixture f;
  LocalHttpServer server;
  server.serve("/a.png", "image/png", QByteArray(100, 'x'));
  server.serve("/frame.html", "text/html", "<p>frame</p>");
  server.serve("/sheet.css", "text/css", "p{color:red}");
  const QString dir = makeTempDir("layout-reads");
  const QByteArray page = "<html><head><link rel=\"stylesheet\" href=\"" + server.url("/sheet.css").toUtf8() +
                          "\"></head><body><img src=\"" + server.url("/a.png").toUtf8() + "\"><img src=\"file://" +
                          dir.toUtf8() + "a.png\"><iframe src=\"" + server.url("/frame.html").toUtf8() +
                          "\"></iframe><div id=\"t\" style=\"width:100px\">Words of the box</div></body></html>";
  HtmlPageReader reader;
  const QString script = QStringLiteral("document.getElementById('t').textContent");
  HtmlPageReader::ClearNotedWaits();
  EXPECT_EQ(reader.layOut(page, script, {}, QDeadlineTimer(HtmlPageReader::ImportTimeLimit())),
            QByteArray("Words of the box"));
  EXPECT_EQ(server.requested.join(",").toStdString(), "");
  // Each of its waits ends by the import's end.
  const QList<HtmlPageReader::Wait> waits = HtmlPageReader::NotedWaits();
  ASSERT_FALSE(waits.isEmpty());
  for (const auto& w : waits) EXPECT_LE(w.endsBy - w.began, HtmlPageReader::ImportTimeLimit()) << w.step.toStdString();
  // Cancelled, or out of time: no answer.
  EXPECT_EQ(reader.layOut(page, script, [] { return true; }, QDeadlineTimer(HtmlPageReader::ImportTimeLimit())),
            QByteArray());
  EXPECT_EQ(reader.layOut(page, script, {}, QDeadlineTimer(0)), QByteArray());
  // And the next one answers again.
  EXPECT_EQ(reader.layOut(page, script, {}, QDeadlineTimer(HtmlPageReader::ImportTimeLimit())),
            QByteArray("Words of the box"));
}

TEST(PageImportLimits, AHugeTextKeepsItsFirst32MegabytesAndNamesTheRest) {
  LimitsFixture f;
  constexpr qint64 kChars = 40'000'000;
  QByteArray text(kChars, 'x');
  for (qint64 i = 0; i < kChars; i += 80) text[i] = '\n';
  text.replace(1, 10, "First line");
  const QString dir = makeTempDir("huge");
  ASSERT_TRUE(writeFile(dir + "huge.html", "<html><body><pre>" + text + "</pre></body></html>"));
  text.clear();
  f.editor->ImportHtmlPage(dir + "huge.html");
  TXMLWebPage* p = CurrentSite->FindPageByName("huge");
  ASSERT_NE(p, nullptr) << f.lastMessage().toStdString();
  // Made into boxes one below another, the first holding its start.
  const QList<TXMLWebComponent*> boxes = f.ofKind(p, ckText);
  ASSERT_GE(boxes.size(), 32 * 1024 * 1024 / (2 * kPlainTextPieceChars));
  EXPECT_TRUE(boxes[0]->GetExportHtml().left(100000).contains("First line"));
  for (int i = 1; i < boxes.size(); ++i) EXPECT_GE(boxes[i]->GetTop(), boxes[i - 1]->GetTop() + boxes[i - 1]->GetHeight());
  // Its text is 40,000,000 characters (its line breaks as blanks, and the
  // end of the block), of which 32 MB (33,554,432) are kept.
  const QString told = f.lastMessage();
  EXPECT_TRUE(told.contains(QStringLiteral("\r\n%1 characters of text past the first 32 MB of the page's text")
                                .arg(kChars - 32 * 1024 * 1024)))
      << told.toStdString();
}

// ---- downloads and the import's time --------------------------------------------------------

TEST(PageImportLimits, TricklingPictureIsLeftOutInTimeAndSaidSo) {
  LocalHttpServer server;
  server.serve("/trickle.html", "text/html",
               "<html><body><p style=\"position:absolute;left:10px;top:10px;width:300px\">Words before the "
               "picture</p><img src=\"/slow.png\" width=\"40\" height=\"40\" "
               "style=\"position:absolute;left:10px;top:60px\"></body></html>");
  // Ten bytes every 100 ms of an announced 30 MB: never a stall, and days
  // to come in.
  server.trickle("/slow.png", "image/png", png(40, 40).left(16), 30'000'000, 10, 100);

  // The load stops after the limit, the picture's own download after half
  // of it. Tried again with a longer limit when the browser had not read
  // the page in time, or the page's text boxes took the files' time before
  // the picture was asked for.
  std::unique_ptr<LimitsFixture> f;
  int limit = 4000;
  // At the picture's own limit, or at the import's end when that comes first.
  const auto pictureLeftOut = [&server, &f](int limitMs) {
    const QString told = f->lastMessage(), picture = server.url("/slow.png");
    return told.contains(picture + " (not loaded " + withinSeconds(limitMs / 2)) ||
           told.contains(QStringLiteral("%1 (not loaded: the import's %2 seconds were up)")
                             .arg(picture)
                             .arg((limitMs * 3 / 2 + 999) / 1000));
  };
  for (;; limit *= 2) {
    f.reset();
    f = std::make_unique<LimitsFixture>(limit);
    HtmlPageReader::ClearNotedWaits();
    f->editor->ImportHtmlPage(server.url("/trickle.html"));
    if (pictureLeftOut(limit) || limit >= kLongestLimitMs) break;
  }
  SCOPED_TRACE(QStringLiteral("load limit %1 ms").arg(limit).toStdString());
  EXPECT_TRUE(StepsEndWithinTheImportsTime());
  TXMLWebPage* page = CurrentSite->FindPageByName("trickle");
  ASSERT_NE(page, nullptr) << f->lastMessage().toStdString();
  EXPECT_TRUE(f->pageText(page).contains("Words before the")) << f->pageText(page).toStdString();
  EXPECT_TRUE(f->ofKind(page, ckImage).isEmpty());
  const QString told = f->lastMessage();
  EXPECT_TRUE(pictureLeftOut(limit)) << told.toStdString();
  EXPECT_TRUE(told.contains("did not finish loading " + withinSeconds(limit))) << told.toStdString();
}

// Loading, laying out and reading the text share one time: a page that never
// finishes loading and that the browser does not lay out in time still
// ends within the import's time, the message naming the step that ran out.
// The time is judged by the moments the import's steps were to end by,
// which a busy machine does not move (how late it ran them is the machine's).
TEST(PageImportLimits, TheWholeImportEndsWithinItsTimeNamingTheStepThatRanOut) {
  constexpr int kLoadMs = 4000;
  LimitsFixture f(kLoadMs);
  struct Pause {
    Pause() { HtmlPageReader::SetWalkPauseForTest(10 * kLoadMs); }
    ~Pause() { HtmlPageReader::SetWalkPauseForTest(0); }
  } pause;
  LocalHttpServer server;
  server.hold("/held.png");
  // The page's own text comes in a few bytes at a time, for days.
  server.trickle("/slowtext.html", "text/html", "<html><body><p>Trickled words</p><p>", 30'000'000, 10, 100);
  // A large page whose size shows only as it comes: 20 MB in eight seconds,
  // longer than the whole import however early the browser gives up on it.
  server.trickle("/large.html", "text/html", "<html><body><p>First words</p><p>", 20'000'000, 128 * 1024, 50);
  const QString dir = makeTempDir("onetime");
  ASSERT_TRUE(writeFile(dir + "held.html", ("<html><body><p>Held words</p><img src=\"" + server.url("/held.png") +
                                            "\" width=\"20\" height=\"20\"></body></html>")
                                               .toUtf8()));
  const QString limit = QString::number(HtmlPageReader::ImportTimeLimit() / 1000);
  ASSERT_EQ(limit, "6");
  // The walk is what ran out: the page was laid out, and the browser had
  // what the import left it once the text's time was set aside.
  const QString notHandedOver =
      "The browser laid out the page but did not hand it over within the 5 seconds the import gives it (it may be "
      "too large or too deeply nested)";
  const QString textOnly = notHandedOver + ": only its text was imported, without its layout, pictures and forms.";
  // What the text step left out, from the first bytes of the source it kept.
  // The boxes of what was read that the time left no room for are named too.
  const QString readAsFar = "\r\n\r\nLeft out of the imported page:\r\nthe page's text past the first [0-9.]+ [KM]B of "
                            "its source \\(not read: the import's 6 seconds would have been up before it was\\)"
                            "(\r\n\\d+ more text boxes, pictures and fields of the page's end, with \\d+ characters "
                            "of text \\(not made: the import's 6 seconds [^)]+\\))?$";
  const QRegularExpression cutShort("^" + QRegularExpression::escape(textOnly) + readAsFar);
  // The browser may give up on the large page sooner, for its memory.
  const QRegularExpression largeCutShort(
      "^The browser (could not lay out|laid out the page but did not hand it over|needed more than)[^\r]*: only its "
      "text was imported, without its layout, "
      "pictures and forms\\." + readAsFar);
  const struct {
    const char* what;
    QString address, name;
    QString words;  // kept, or none
    QRegularExpression told;
  } cases[] = {
      {"the text read from the file", dir + "held.html", "held", "Held words",
       QRegularExpression("^" + QRegularExpression::escape(textOnly) + "$")},
      {"the text downloaded again, as far as it came", server.url("/slowtext.html"), "slowtext", "Trickled words",
       cutShort},
      {"a large page read as far as the time went", server.url("/large.html"), "large", "First words", largeCutShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f.boxes->boxes.clear();
    const int pages = CurrentSite->GetPageCount();
    HtmlPageReader::ClearNotedWaits();
    const qint64 called = QDeadlineTimer::current().deadline();
    f.editor->ImportHtmlPage(c.address);
    const qint64 returned = QDeadlineTimer::current().deadline();
    // The import's time counts from its start; every step it waited for
    // (the load, the browser's answers, the files, the text read from the
    // source) was to end within it. The load, walk and text given their own
    // times would end 10 seconds after the start.
    const QList<HtmlPageReader::Wait> waits = HtmlPageReader::NotedWaits();
    QStringList steps;
    for (const auto& w : waits) steps << QStringLiteral("%1 at %2").arg(w.step).arg(w.endsBy - called);
    SCOPED_TRACE(steps.join(", ").toStdString());
    ASSERT_FALSE(waits.isEmpty());
    const HtmlPageReader::Wait import = waits.first();
    ASSERT_EQ(import.step, "import");
    EXPECT_GE(import.endsBy - HtmlPageReader::ImportTimeLimit(), called);
    EXPECT_LE(import.endsBy - HtmlPageReader::ImportTimeLimit(), import.began);
    EXPECT_LE(import.began, returned);
    for (const auto& w : waits.mid(1)) {
      EXPECT_LE(w.endsBy, import.endsBy) << w.step.toStdString();
      EXPECT_GE(w.began, import.began) << w.step.toStdString();
    }
    const auto waited = [&](const QString& step) {
      return std::any_of(waits.begin(), waits.end(), [&](const auto& w) { return w.step == step; });
    };
    EXPECT_TRUE(waited("the page's load"));
    // The large page may have been given up for its memory before the walk.
    EXPECT_TRUE(waited("the browser's answer") || c.name == "large");
    EXPECT_TRUE(waited("the page's text"));
    EXPECT_TRUE(c.told.match(f.lastMessage()).hasMatch()) << f.lastMessage().toStdString();
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CurrentSite->GetPageCount(), pages + 1);
    const QString text = f.pageText(page);
    EXPECT_TRUE(text.contains(c.words)) << text.left(1000).toStdString();
    // Only what came in time: never the whole of a page served for longer.
    EXPECT_LT(text.size(), 20'000'000);
  }
}

// The walk's answer is bounded: a page whose account would run past it is
// named with both numbers and comes in as its text; control characters,
// which show nothing but which the answer would carry as six characters
// each, are left out, so that the page they fill comes in whole, its words
// laid out and none of them in its text.
TEST(PageImportLimits, AnAnswerTooLargeIsNamedWithItsSizeAndControlCharactersAreLeftOut) {
  struct Answer {
    Answer() { HtmlPageReader::SetMaxAnswerCharsForTest(400000); }
    ~Answer() { HtmlPageReader::SetMaxAnswerCharsForTest(0); }
  } answer;
  const QString dir = makeTempDir("answer");
  QByteArray controls;
  for (int i = 0; i < 100000; ++i) controls += char(1 + i % 8);
  QByteArray words;
  for (int i = 0; i < 50000; ++i) words += "word" + QByteArray::number(i) + " ";
  const struct {
    const char* name;
    QByteArray body;
    bool whole;  // laid out, or only its text
  } cases[] = {
      {"controls", "<p>First words" + controls + "</p><p style=\"position:absolute;left:300px;top:200px\">Placed"
                   + controls + " words</p>", true},
      {"words", "<p>First words " + words + "</p>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LimitsFixture f;
    ASSERT_TRUE(writeFile(dir + c.name + ".html", "<html><body>" + c.body + "</body></html>"));
    f.editor->ImportHtmlPage(dir + c.name + ".html");
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr) << f.lastMessage().toStdString();
    const QString text = f.pageText(page);
    EXPECT_TRUE(text.contains("First words")) << text.left(300).toStdString();
    const QString told = f.lastMessage();
    if (c.whole) {
      EXPECT_FALSE(told.contains("only its text")) << told.toStdString();
      EXPECT_FALSE(text.contains(QRegularExpression("[\\x01-\\x08]"))) << text.left(300).toStdString();
      EXPECT_TRUE(text.contains("Placed words")) << text.left(300).toStdString();
    } else {
      EXPECT_TRUE(told.contains(QRegularExpression(
          "^The browser's account of the page came to [0-9,]+ characters, more than the 400,000 the import "
          "takes \\(the page may be too large\\): only its text was imported, without its layout, pictures and "
          "forms\\.")))
          << told.toStdString();
    }
  }
}

// A browser whose page process ends by itself while the page loads, crashed
// or ended from outside, is named as such; the page's text comes in as when
// the browser cannot show it.
TEST(PageImportLimits, ABrowserThatEndsByItselfIsNamedAndThePagesTextKept) {
  LimitsFixture f;
  LocalHttpServer server;
  server.hold("/held.png");
  const QString dir = makeTempDir("ended");
  const struct {
    const char* name;
    int signal;
    QString told;
  } cases[] = {
      {"crashed", SIGSEGV, "The browser crashed while showing the page (it may be too large or too deeply nested)"},
      {"killed", SIGKILL, "The browser was ended by the system or another program while showing the page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + c.name + ".html";
    ASSERT_TRUE(writeFile(file, ("<html><body><p>Words of the page</p><img src=\"" + server.url("/held.png") +
                                 "\" width=\"20\" height=\"20\"></body></html>")
                                    .toUtf8()));
    f.boxes->boxes.clear();
    server.requested.clear();
    // Once the browser asks for the picture, the page is loading.
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
      const qint64 pid = f.editor->WebParser()->view()->page()->renderProcessPid();
      if (!server.requested.contains("/held.png") || pid <= 0) return;
      ::kill(pid_t(pid), c.signal);
      end.stop();
    });
    end.start(20);
    f.editor->ImportHtmlPage(file);
    end.stop();
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr) << f.lastMessage().toStdString();
    EXPECT_TRUE(f.pageText(page).contains("Words of the page")) << f.pageText(page).toStdString();
    EXPECT_EQ(f.lastMessage(), c.told + ": only its text was imported, without its layout, pictures and forms.");
  }
}

// A web page's source read for its text keeps the first 32 MB of a larger
// answer; a file fetched for the page (a picture, a download) larger than
// that is still refused whole.
TEST(ImportDownloads, APageSourceLargerThanAFileKeepsItsFirst32MB) {
  LocalHttpServer server;
  const qint64 max = ImportDownloader::MaxFileBytes;
  QByteArray large = "<html><body><p>First words</p>";
  while (large.size() < max + 8 * 1024 * 1024) large += "<span>filler words</span>\n";
  server.serve("/large.html", "text/html", large);
  const QByteArray small = "<html><body><p>Small page</p></body></html>";
  server.serve("/small.html", "text/html", small);
  const QString dir = makeTempDir("firstbytes");
  const struct {
    const char* what;
    QString address;
    qint64 size;
    bool overSize;
    QByteArray starts;
  } cases[] = {
      {"an announced large page", server.url("/large.html"), max, true, "<html><body><p>First words"},
      {"a small page, whole", server.url("/small.html"), small.size(), false, "<html><body><p>Small page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImportDownloader downloads;
    bool stopped = true, overSize = !c.overSize;
    const QByteArray got = downloads.Read(c.address, {}, &stopped, &overSize);
    EXPECT_EQ(got.size(), c.size);
    EXPECT_TRUE(got.startsWith(c.starts));
    EXPECT_EQ(overSize, c.overSize);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(downloads.leftOut().isEmpty()) << downloads.leftOut().join("; ").toStdString();
  }
  // A file for the page is not a page's text: past 32 MB it is not taken.
  ImportDownloader downloads;
  EXPECT_FALSE(downloads.Download(server.url("/large.html"), dir + "large"));
  EXPECT_FALSE(QFileInfo::exists(dir + "large"));
  ASSERT_EQ(downloads.leftOut().size(), 1);
  EXPECT_EQ(downloads.leftOut()[0], server.url("/large.html") + " (larger than 32 MB)");
}

TEST(ImportDownloads, EveryFileAndAllFilesOfAnImportHaveATimeLimit) {
  HtmlPageReader::SetLoadTimeout(3000);  // a file 1.5 s, all files 3 s
  LocalHttpServer server;
  server.serve("/a.png", "image/png", png(4, 4));
  server.trickle("/slow.png", "image/png", "x", 100000, 10, 50);
  server.partial("/half.png", "image/png", "x", 1000);
  const QString dir = makeTempDir("timed");
  // Each file's wait was to end within its limit of 1.5 s from its start
  // (however late a busy machine ran it).
  const auto waitedWithinAFilesTime = [] {
    const QList<HtmlPageReader::Wait> waits = HtmlPageReader::NotedWaits();
    if (waits.isEmpty()) return false;
    for (const auto& w : waits)
      if (w.endsBy - w.began > ImportDownloader::FileTimeLimit()) return false;
    return true;
  };
  ImportDownloader downloads;
  HtmlPageReader::ClearNotedWaits();
  EXPECT_TRUE(downloads.Download(server.url("/a.png"), dir + "a"));
  EXPECT_FALSE(downloads.Download(server.url("/slow.png"), dir + "slow"));
  EXPECT_FALSE(QFileInfo::exists(dir + "slow"));
  EXPECT_TRUE(waitedWithinAFilesTime());
  // The import's time for files is used up now: nothing more is tried.
  waitFor([] { return false; }, 1600);
  EXPECT_FALSE(downloads.Download(server.url("/a.png"), dir + "late"));
  const QStringList left = downloads.leftOut();
  ASSERT_EQ(left.size(), 2) << left.join("; ").toStdString();
  EXPECT_TRUE(left[0].startsWith(server.url("/slow.png") + " (not loaded within 2 seconds")) << left[0].toStdString();
  EXPECT_TRUE(left[1].startsWith(server.url("/a.png") + " (not loaded: the import's 3 seconds")) << left[1].toStdString();
  // A file that stops half way ends with the file's limit, not the 20 s stall.
  ImportDownloader again;
  HtmlPageReader::ClearNotedWaits();
  EXPECT_FALSE(again.Download(server.url("/half.png"), dir + "half"));
  EXPECT_TRUE(waitedWithinAFilesTime());
  HtmlPageReader::SetLoadTimeout(40000);
}

// ---- text that only the browser's placing shows -----------------------------------------------

TEST(PageImportLimits, AbsolutelyPlacedTextOfAStandardsModePageIsImported) {
  LimitsFixture f;
  LocalHttpServer server;
  const QByteArray page =
      "<!DOCTYPE html><html><body>"
      "<div style=\"position:absolute;left:40px;top:30px;width:200px;font:16px Arial\">First words</div>"
      "<div style=\"position:absolute;left:300px;top:200px;width:150px;font:16px Arial\">Second words</div>"
      "<div style=\"position:absolute;left:40px;top:400px;width:300px;height:0;font:16px Arial\">Overflowing "
      "words</div>";
  const QString dir = makeTempDir("abs");
  ASSERT_TRUE(writeFile(dir + "abs.html", page + "</body></html>"));
  // The same page, never finished: what had loaded is imported.
  server.partial("/never.html", "text/html", page, page.size() + 100000);
  server.serve("/hidden.html", "text/html",
               "<!DOCTYPE html><html><body><div style=\"display:none\">hidden</div><script>x()</script>"
               "</body></html>");

  const struct {
    QString address;
    QString name;
    int loadTimeoutMs;
    bool stopped;  // the import says the page was stopped at its limit
  } cases[] = {
      {dir + "abs.html", "abs", 30000, false},
      {server.url("/never.html"), "never", 3000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    int limit = c.loadTimeoutMs;
    TXMLWebPage* p = nullptr;
    for (;; limit *= 2) {
      HtmlPageReader::SetLoadTimeout(limit);
      f.boxes->boxes.clear();
      // What a run the browser was too slow for made steps aside.
      if (p) p->SetName(c.name + "_slow");
      f.editor->ImportHtmlPage(c.address);
      p = CurrentSite->FindPageByName(c.name);
      // A loaded machine's browser may also not have laid the page out in
      // the time it was given: its text then came in alone.
      const QString told = f.lastMessage();
      const bool tooSlow = c.stopped && (!p || f.ofKind(p, ckText).size() < 3) &&
                           (browserHadNotReadThePage(told) || told.contains("could not lay out the page within") ||
                            told.contains("did not hand it over within"));
      if (!tooSlow || limit >= kLongestLimitMs) break;
    }
    ASSERT_NE(p, nullptr) << f.lastMessage().toStdString();
    const QList<TXMLWebComponent*> texts = f.ofKind(p, ckText);
    ASSERT_EQ(texts.size(), 3) << f.pageText(p).toStdString();
    // Each where the browser drew it (moved left by the smallest left, 40).
    const struct {
      const char* words;
      int left, top;
    } boxes[] = {{"First words", 0, 30}, {"Second words", 260, 200}, {"Overflowing words", 0, 400}};
    for (const auto& b : boxes) {
      TXMLWebComponent* found = nullptr;
      for (TXMLWebComponent* t : texts)
        if (t->GetExportHtml().contains(b.words)) found = t;
      ASSERT_NE(found, nullptr) << b.words;
      EXPECT_NEAR(found->GetLeft(), b.left, 2) << b.words;
      EXPECT_NEAR(found->GetTop(), b.top, 2) << b.words;
      EXPECT_GT(found->GetHeight(), 10) << b.words;
    }
    if (!c.stopped)
      EXPECT_TRUE(f.boxes->texts().isEmpty()) << f.lastMessage().toStdString();
    else
      EXPECT_TRUE(f.lastMessage().contains("did not finish loading " + withinSeconds(limit)))
          << f.lastMessage().toStdString();
  }

  // A server that never answers: stopped at the limit, nothing to take, and
  // the address and its server's silence are named as the trouble, whether
  // the browser answers for its empty page or is too slow to (its text is
  // then asked for again, and the server stays silent).
  server.hold("/silent.html");
  for (const int walkPauseMs : {0, 20000}) {
    SCOPED_TRACE(walkPauseMs);
    HtmlPageReader::SetLoadTimeout(2000);
    HtmlPageReader::SetWalkPauseForTest(walkPauseMs);
    f.boxes->boxes.clear();
    const int pages = CurrentSite->GetPageCount();
    HtmlPageReader::ClearNotedWaits();
    f.editor->ImportHtmlPage(server.url("/silent.html"));
    HtmlPageReader::SetWalkPauseForTest(0);
    EXPECT_TRUE(StepsEndWithinTheImportsTime());
    EXPECT_EQ(CurrentSite->GetPageCount(), pages);
    EXPECT_EQ(f.lastMessage().toStdString(),
              (server.url("/silent.html") + " did not load " + withinSeconds(2000) +
               ": its server never answered, and nothing was imported.")
                  .toStdString());
  }

  // A page that shows nothing to take says so.
  HtmlPageReader::SetLoadTimeout(30000);
  f.boxes->boxes.clear();
  f.editor->ImportHtmlPage(server.url("/hidden.html"));
  TXMLWebPage* hidden = CurrentSite->FindPageByName("hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetComponentCount(), 0);
  EXPECT_TRUE(f.lastMessage().startsWith("Nothing could be taken from")) << f.lastMessage().toStdString();
  // Nor is an address that cannot be opened passed over in silence.
  f.boxes->boxes.clear();
  f.editor->ImportHtmlPage(dir + "missing.html");
  EXPECT_TRUE(f.lastMessage().contains("could not be opened")) << f.lastMessage().toStdString();
}

// ---- pages of many objects ---------------------------------------------------------------------

TEST(PageImportLimits, LargePagesComeInWholeAndObjectsPastTheLimitAreNamed) {
  LimitsFixture f;
  const QString dir = makeTempDir("many");
  ASSERT_TRUE(writeFile(dir + "dot.png", png(4, 4)));
  // More pictures than the import once stopped at, without a word.
  QByteArray many = "<html><body style=\"margin:0\">";
  constexpr int kPictures = 5100;
  for (int i = 0; i < kPictures; ++i) many += "<img src=\"dot.png\" width=\"4\" height=\"4\">";
  ASSERT_TRUE(writeFile(dir + "many.html", many + "<p>Last words</p></body></html>"));
  f.boxes->boxes.clear();
  f.editor->ImportHtmlPage(dir + "many.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("many");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(f.ofKind(page, ckImage).size(), kPictures);
  EXPECT_TRUE(f.pageText(page).contains("Last words"));
  EXPECT_TRUE(f.boxes->texts().isEmpty()) << f.lastMessage().toStdString();

  // Past the limit: what is left out is counted and named.
  struct Limit {
    Limit() { SetHtmlImportObjectLimitForTest(3); }
    ~Limit() { SetHtmlImportObjectLimitForTest(0); }
  } limit;
  ASSERT_TRUE(writeFile(dir + "few.html",
                        "<html><body><p>One</p><img src=\"dot.png\"><p>Two</p><img src=\"dot.png\"><p>Three</p>"
                        "<form><input name=\"q\"></form><img src=\"dot.png\"> Loose end</body></html>"));
  f.boxes->boxes.clear();
  f.editor->ImportHtmlPage(dir + "few.html");
  TXMLWebPage* few = CurrentSite->FindPageByName("few");
  ASSERT_NE(few, nullptr);
  EXPECT_EQ(few->GetComponentCount(), 3);
  EXPECT_TRUE(f.lastMessage().contains("5 more text boxes, pictures and fields of the page's end (an import makes "
                                       "at most 3 objects)"))
      << f.lastMessage().toStdString();
}

// ---- frames and the export of an imported page ------------------------------------------------

TEST(PageImportLimits, ImportedFramesStayInsideThePagesFolderAndExportCleanly) {
  LimitsFixture f;
  LocalHttpServer server;
  server.serve("/remote.html", "text/html", "<p>remote</p>");
  const QString dir = makeTempDir("framed");
  const QString outside = makeTempDir("notours");
  ASSERT_TRUE(writeFile(dir + "frame.html", "<html><body><p>Framed words</p></body></html>"));
  ASSERT_TRUE(writeFile(outside + "secret.html", "<p>secret</p>"));
  const QString html =
      QStringLiteral(
          "<html><body><p style=\"position:absolute;left:10px;top:10px\">Page words</p>"
          "<iframe src=\"frame.html\" style=\"position:absolute;left:10px;top:60px;width:200px;height:100px\"></iframe>"
          "<iframe src=\"%1\" style=\"position:absolute;left:220px;top:60px;width:200px;height:100px\"></iframe>"
          "<iframe src=\"javascript:parent.document.body.innerHTML='x'\" "
          "style=\"position:absolute;left:10px;top:200px;width:200px;height:100px\"></iframe>"
          "<iframe src=\"%2\" style=\"position:absolute;left:220px;top:200px;width:200px;height:100px\"></iframe>"
          "</body></html>")
          .arg(QUrl::fromLocalFile(outside + "secret.html").toString(), server.url("/remote.html"));
  ASSERT_TRUE(writeFile(dir + "framed.html", html.toUtf8()));

  f.editor->ImportHtmlPage(dir + "framed.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("framed");
  ASSERT_NE(page, nullptr);
  QStringList sources;
  for (TXMLWebComponent* c : f.ofKind(page, ckIFrame)) sources << c->GetAttr("src");
  sources.sort();
  EXPECT_EQ(sources, (QStringList{"", "", dir + "frame.html", server.url("/remote.html")}));
  const QString told = f.lastMessage();
  EXPECT_TRUE(told.contains("secret.html")) << told.toStdString();
  EXPECT_TRUE(told.contains("javascript:")) << told.toStdString();

  // Saved where references resolve against the site's folder, then exported.
  const QString siteDir = makeTempDir("savedsite");
  ASSERT_TRUE(f.editor->SaveSiteTo(siteDir + "framed.wss"));
  const QString out = makeTempDir("exported");
  QString report;
  EXPECT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  EXPECT_TRUE(report.isEmpty()) << report.toStdString();
  const QString exported = QString::fromUtf8(readFile(out + page->GetFileName()));
  EXPECT_TRUE(exported.contains("src=\"images/frame.html\"")) << exported.toStdString();
  EXPECT_TRUE(exported.contains("src=\"" + server.url("/remote.html") + "\"")) << exported.toStdString();
  EXPECT_FALSE(exported.contains("javascript:"));
  EXPECT_FALSE(exported.contains("secret"));
  EXPECT_EQ(readFile(out + "images/frame.html"), readFile(dir + "frame.html"));
}

// ---- the hidden browser and the end of the program -----------------------------------------------

QSet<QObject*> visibleWindows() {
  QSet<QObject*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) shown.insert(w);
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->isVisible()) shown.insert(w);
  return shown;
}

TEST(PageImportLimits, TheHiddenBrowserNeverShowsAWindow) {
  LimitsFixture f;
  const QString dir = makeTempDir("shown");
  ASSERT_TRUE(writeFile(dir + "shown.html",
                        "<html><body><p style=\"position:absolute;left:5px;top:5px\">Shown words</p></body></html>"));
  const QSet<QObject*> before = visibleWindows();
  f.editor->ImportHtmlPage(dir + "shown.html");
  f.editor->ImportHtmlPage(dir + "shown.html");
  ASSERT_NE(CurrentSite->FindPageByName("shown2"), nullptr);
  QStringList strays;
  for (QObject* o : visibleWindows() - before) strays << QString::fromLatin1(o->metaObject()->className());
  EXPECT_TRUE(strays.isEmpty()) << strays.join(", ").toStdString();
  QWidget* browserWindow = f.editor->WebParser()->view()->window();
  EXPECT_FALSE(browserWindow->isVisible());
  EXPECT_FALSE(browserWindow->testAttribute(Qt::WA_QuitOnClose));
}

// Once the page's snapshot is taken, the page and the browser's process
// that held it go before any object is made; what the page was refused
// stays listed.
TEST(PageImportLimits, TheBrowsersPageGoesOnceItsSnapshotIsTaken) {
  LimitsFixture f;
  const QString dir = makeTempDir("release");
  ASSERT_TRUE(writeFile(dir + "page.html", "<html><body><p>Released words</p><img src=\"missing.png\"></body></html>"));
  HtmlPageReader* reader = f.editor->WebParser();
  HtmlPageReader::SetLoadTimeout(60000);
  ASSERT_EQ(reader->load(dir + "page.html", {}, {}), HtmlPageReader::LoadResult::Loaded);
  const qint64 pid = reader->view()->page()->renderProcessPid();
  ASSERT_GT(pid, 0);
  bool unanswered = true;
  const QByteArray snapshot = reader->snapshot(&unanswered);
  ASSERT_FALSE(unanswered);
  EXPECT_TRUE(snapshot.contains("Released words"));
  const QStringList refused = reader->refusedFiles();
  reader->release();
  const auto running = [pid] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
  };
  QElapsedTimer clock;
  clock.start();
  while (running() && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(running());
  EXPECT_NE(reader->view()->page()->renderProcessPid(), pid);
  EXPECT_EQ(reader->refusedFiles(), refused);
}

// The program's end ends the browser engine for good, so this runs in a
// process of its own, started by the test below.
// Disabled: only the test below runs it, in a child process.
TEST(PageImportLimits, DISABLED_ExitEndsTheProgramAfterAnImportInItsOwnProcess) {
  ASSERT_EQ(qEnvironmentVariable("TAVOLIN_EXIT_CHECK"), QLatin1String("1"))
      << "runs only in a process of its own, started by PageImportLimits.ExitEndsTheProgramAfterAnImport";
  auto m = std::make_unique<RecordingMessageService>();
  RecordingMessageService* boxes = m.get();
  auto oldBoxes = setMessageService(std::move(m));
  RegisterRichTextBoxServices();
  SetImportFailurePause(0);
  const QString dir = makeTempDir("exit");
  ASSERT_TRUE(writeFile(dir + "exit.html",
                        "<html><body><p style=\"position:absolute;left:5px;top:5px\">Exit words</p></body></html>"));
  int ended = -1;
  {
    TfrmMain frame;
    frame.show();
    ASSERT_NE(frame.editor(), nullptr);
    frame.editor()->ImportHtmlPage(dir + "exit.html");
    ASSERT_NE(CurrentSite->FindPageByName("exit"), nullptr);
    // Not saved: the question is answered No.
    boxes->answers = {IDNO};
    QTimer::singleShot(0, &frame, [&frame] { frame.editor()->action("actFileExit")->trigger(); });
    // Left running, the program would be stopped here with 7.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(20000);
    ended = QApplication::exec();
  }
  EXPECT_EQ(ended, 0);
  setMessageService(std::move(oldBoxes));
}

TEST(PageImportLimits, ExitEndsTheProgramAfterAnImport) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TAVOLIN_EXIT_CHECK", "1");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=PageImportLimits.DISABLED_ExitEndsTheProgramAfterAnImportInItsOwnProcess"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.right(2000).toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(2000).toStdString();
}

}  // namespace
