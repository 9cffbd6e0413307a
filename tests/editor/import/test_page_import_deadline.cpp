// The import's minute as the editor keeps it: the browser's walk of a page it
// reads slowly hands over what it has read, and the page comes in as far as
// that, its pictures and boxes kept and the rest named, instead of falling
// back to its text alone; the time showing the objects takes is set aside
// before they are made.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportTimes.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwConst.h"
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

QByteArray png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

struct DeadlineFixture : EditorSiteFixture {
  DeadlineFixture() : EditorSiteFixture("plain.wss") {
    RegisterRichTextBoxServices();
    SetImportFailurePause(0);
    editor->NewSite();
    // The browser's first start is not the import's.
    const QString warm = makeTempDir("warm") + "warm.html";
    writeFile(warm, "<p>warm</p>");
    HtmlPageReader::SetLoadTimeout(60000);
    editor->WebParser()->load(warm, {}, {});
  }
  ~DeadlineFixture() {
    HtmlPageReader::SetLoadTimeout(40000);
    HtmlPageReader::SetWalkElementPauseForTest(0);
  }
  test::ScopedEditorDialogs keepDialogs;
  QString lastMessage() const { return boxes->texts().isEmpty() ? QString() : boxes->texts().last(); }
};

// A page of sixty paragraphs after a picture, whose every element the
// browser reads slowly (a pause at each, as long together as twice the
// import's time): the walk hands over the elements it has read once its
// share of the time is up, and the page keeps its picture and first
// paragraphs, names the elements it did not read, and ends within its time.
// A busy machine whose browser had not even loaded the page in time tries
// again with a longer time (the pauses grow with it).
TEST(PageImportMinute, APageTheBrowserReadsSlowlyKeepsWhatWasRead) {
  DeadlineFixture f;
  const QString dir = makeTempDir("slowwalk");
  ASSERT_TRUE(writeFile(dir + "dot.png", png(30, 20)));
  QByteArray html = "<html><body><p><img src=\"dot.png\" width=\"30\" height=\"20\"></p>";
  for (int i = 0; i < 60; ++i) html += "<p>Paragraph " + QByteArray::number(i) + "</p>";
  ASSERT_TRUE(writeFile(dir + "slowwalk.html", html + "</body></html>"));
  QString told;
  for (int loadMs = 4000; loadMs <= 32000; loadMs *= 2) {
    SCOPED_TRACE(loadMs);
    f.boxes->boxes.clear();
    HtmlPageReader::SetLoadTimeout(loadMs);
    HtmlPageReader::SetWalkElementPauseForTest(HtmlPageReader::ImportTimeLimit() / 60);
    HtmlPageReader::ClearNotedWaits();
    const int pages = CurrentSite->GetPageCount();
    f.editor->ImportHtmlPage(dir + "slowwalk.html");
    told = f.lastMessage();
    EXPECT_TRUE(StepsEndWithinTheImportsTime());
    if (told.contains("did not load within") || told.contains("did not finish loading within") ||
        told.contains("only its text was imported"))
      continue;
    ASSERT_EQ(CurrentSite->GetPageCount(), pages + 1);
    TXMLWebPage* page = CurrentSite->GetPage(CurrentSite->GetPageCount() - 1);
    QString text;
    int pictures = 0;
    for (TXMLWebComponent* c : test::componentsOfKind(page, ckText)) text += c->GetExportHtml();
    pictures = int(test::componentsOfKind(page, ckImage).size());
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(text.contains("Paragraph 0")) << text.toStdString();
    EXPECT_FALSE(text.contains("Paragraph 59")) << text.toStdString();
    static const QRegularExpression unread(
        "the last (\\d+) elements of the page \\(not read: the browser's share of the import's time was up\\)");
    const auto m = unread.match(told);
    ASSERT_TRUE(m.hasMatch()) << told.toStdString();
    // Each paragraph is kept or named.
    int kept = 0;
    for (int i = 0; i < 60; ++i) kept += text.contains(QStringLiteral("Paragraph %1<").arg(i)) ? 1 : 0;
    EXPECT_GE(kept + m.captured(1).toInt(), 60) << told.toStdString();
    return;
  }
  FAIL() << "the browser never loaded the page in time: " << told.toStdString();
}

// The time showing the objects takes is set aside before they are made: it
// grows with the objects and their text, and there is none to set aside
// without a limit.
TEST(PageImportMinute, ShowingTheObjectsHasItsShareOfTheTime) {
  ImportDownloader unlimited;
  EXPECT_EQ(unlimited.TimeLeftMs(50000, 1 << 20), THtmlImportServices::kNoTimeLimit);
  ImportDownloader timed;
  QDeadlineTimer end(60000);
  timed.setDeadline(end, 60);
  timed.BeginMaking();
  const struct {
    int objects;
    qint64 chars;
  } sizes[] = {{0, 0}, {100, 0}, {5000, 0}, {50000, 0}, {50000, 32 << 20}};
  qint64 before = 60001;
  for (const auto& s : sizes) {
    const qint64 left = timed.TimeLeftMs(s.objects, s.chars);
    EXPECT_LT(left, before) << s.objects << " " << s.chars;
    EXPECT_GE(left + timed.ShowingMs(s.objects, s.chars), end.remainingTime() - 50);
    before = left;
  }
  // Showing 50,000 objects takes seconds even at rest.
  EXPECT_GE(timed.ShowingMs(50000, 0), 5000);
  EXPECT_EQ(timed.OutOfTimeAhead(), "the import's 60 seconds would have been up before they were shown");
  EXPECT_EQ(timed.KeptForText(), "the rest of the import's 60 seconds was kept for the page's text");
}

}  // namespace
