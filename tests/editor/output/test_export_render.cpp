// An exported page rendered by Qt WebEngine: each object's box sits at its
// left, top, width and height.
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include "common/TestWaits.h"
#include "model/dwWebSite.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

class ExportRenderTest : public PublishTest {};

// Runs a script in the page that returns the element's bounding box as JSON text; the result is
// empty when no element has that id (the script returns "{}") or when no answer comes before the
// wait ends.
QJsonObject boxOf(QWebEnginePage& page, const QString& id) {
  QJsonObject result;
  QEventLoop loop;
  page.runJavaScript(
      "(function(){var e=document.getElementById('" + id + "');if(!e)return '{}';var r=e.getBoundingClientRect();"
      "return JSON.stringify({left:r.left,top:r.top,width:r.width,height:r.height});})()",
      [&](const QVariant& v) {
        result = QJsonDocument::fromJson(v.toString().toUtf8()).object();
        loop.quit();
      });
  // Whichever comes first, the script's answer or this timer, ends the loop, so a page that never
  // answers cannot hang the test.
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
}

TEST_F(ExportRenderTest, ObjectBoxesSitWhereTheSiteSays) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("render");
  ASSERT_TRUE(PublishSite(&site, &job, true));

  QWebEnginePage page;
  bool loaded = false;
  QEventLoop loop;
  // Connected before the load starts so the finish is caught; if the timer ends the loop first,
  // loaded stays false and the assert below fails.
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
    loaded = ok;
    loop.quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
  page.load(QUrl::fromLocalFile(job.OutputFolder + "index.html"));
  loop.exec();
  ASSERT_TRUE(loaded);

  struct Box {
    const char* id;
    double left, top, width, height;
  };
  // text1 has a 2-pixel border: its outer box is still 300 x 120.
  for (const Box& b : {Box{"image1", 340, 30, 40, 30}, Box{"text1", 20, 30, 300, 120}, Box{"shape1", 20, 170, 64, 48}}) {
    SCOPED_TRACE(b.id);
    const QJsonObject r = boxOf(page, b.id);
    ASSERT_FALSE(r.isEmpty());
    // The page is not scrolled, so these viewport coordinates are also page coordinates and can be
    // compared with the site's numbers directly.
    EXPECT_DOUBLE_EQ(r["left"].toDouble(), b.left);
    EXPECT_DOUBLE_EQ(r["top"].toDouble(), b.top);
    EXPECT_DOUBLE_EQ(r["width"].toDouble(), b.width);
    EXPECT_DOUBLE_EQ(r["height"].toDouble(), b.height);
  }
  // The picture inside the box was found and decoded.
  QEventLoop imgLoop;
  // Stays -1 if the script gives no answer in time; a picture that failed to load or decode
  // reports a natural width of 0.
  int naturalWidth = -1;
  page.runJavaScript("document.querySelector('#image1 img').naturalWidth", [&](const QVariant& v) {
    naturalWidth = v.toInt();
    imgLoop.quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &imgLoop, &QEventLoop::quit);
  imgLoop.exec();
  EXPECT_EQ(naturalWidth, 40);
}

}  // namespace
}  // namespace tavolin::test
