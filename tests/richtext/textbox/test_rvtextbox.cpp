// Text boxes published as pictures: a keyed GIF of the box's size that
// shows its text.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "common/TestEnv.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/PreviewBuilder.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "richtext/textbox/RVTextBoxPicture.h"

using namespace tavolin;

// Builds an RVF document with one paragraph per entry; callers encode it as base64 before
// `SetRvf`, because the stored form is base64 text.
QByteArray MakeTextBoxRvf(const QList<QByteArray>& paragraphs);

namespace {

// A text box on the first page of a new site.
struct Box {
  // Same setup as in the services test: the page owns the component and `c` only points at it.
  TXMLWebSite site;
  TXMLWebComponent* c = nullptr;
  Box() {
    site.NewSite();
    auto made = site.GetPageAt(0)->NewComponent(ckText);
    c = made.get();
    site.GetPageAt(0)->AddComponent(std::move(made));
  }
};

// Counts the pixels that are not fully transparent and are darker than mid grey (`qGray` below
// 128), so keyed pixels never count as ink.
int inkOf(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) != 0 && qGray(img.pixel(x, y)) < 128) ++n;
  return n;
}

}  // namespace

TEST(RVTextBoxPicture, TextBoxIsPublishedAsAKeyedGif) {
  QTemporaryDir dir;
  Box b;
  TXMLWebComponent& box = *b.c;
  box.SetWidth(90);
  box.SetHeight(40);
  // The stored document is the base64 of raw RVF with one paragraph.
  box.SetRvf(QString::fromLatin1(MakeTextBoxRvf({"Hello publishing world"}).toBase64()));
  const QString path = dir.filePath(QStringLiteral("box.gif"));
  ASSERT_TRUE(SaveTextBoxAsImage(&box, path));
  QImage gif(path);
  ASSERT_FALSE(gif.isNull());
  // The picture takes the box's size exactly, 90 x 40.
  EXPECT_EQ(gif.size(), QSize(90, 40));
  // Ink where the text stands; the key colour (transparent white) elsewhere.
  int keyed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 90; ++x)
      if (qAlpha(gif.pixel(x, y)) == 0) ++keyed;
  // The text sits in the upper half: its top 90 x 20 strip must hold more than 30 ink pixels.
  EXPECT_GT(inkOf(gif.copy(0, 0, 90, 20)), 30);
  // More than half of the picture's 3600 pixels, that is over 1800, must be keyed.
  EXPECT_GT(keyed, 90 * 40 / 2);
  // The bottom-right corner lies away from the text, so it carries the key.
  EXPECT_EQ(qAlpha(gif.pixel(89, 39)), 0);

  // A background colour fills the box; the key stays white.
  box.SetAttr(QStringLiteral("bgcolor"), QStringLiteral("#00FF00"));
  ASSERT_TRUE(SaveTextBoxAsImage(&box, path));
  // With a background colour set, the same corner is opaque green instead of keyed.
  EXPECT_EQ(QImage(path).pixel(89, 39), qRgb(0, 255, 0));

  // The editor's background colour becomes the key.
  box.SetAttr(QStringLiteral("bgcolor"), QString());
  // The background is cleared and only the editor colour is set; the corner stays transparent.
  box.SetAttr(QStringLiteral("editorbgcolor"), QStringLiteral("255"));  // red
  ASSERT_TRUE(SaveTextBoxAsImage(&box, path));
  EXPECT_EQ(qAlpha(QImage(path).pixel(89, 39)), 0);

  // No document: the box's background, keyed where it has none.
  Box e;
  TXMLWebComponent& empty = *e.c;
  empty.SetWidth(50);
  empty.SetHeight(30);
  const QString none = dir.filePath(QStringLiteral("none.gif"));
  ASSERT_TRUE(SaveTextBoxAsImage(&empty, none));
  EXPECT_EQ(QImage(none).size(), QSize(50, 30));
  // Without a document or a background colour, even the centre pixel is keyed.
  EXPECT_EQ(qAlpha(QImage(none).pixel(25, 15)), 0);
  empty.SetAttr(QStringLiteral("bgcolor"), QStringLiteral("#0000FF"));
  ASSERT_TRUE(SaveTextBoxAsImage(&empty, none));
  // Once the box has a background colour, that colour fills the empty box.
  EXPECT_EQ(QImage(none).pixel(25, 15), qRgb(0, 0, 255));
  // No size: nothing is written.
  box.SetHeight(0);
  // A zero height makes the call return false, and the next line checks that no file was created.
  EXPECT_FALSE(SaveTextBoxAsImage(&box, dir.filePath(QStringLiteral("flat.gif"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("flat.gif"))));
}

TEST(RVTextBoxPicture, HugeBoxIsCappedAndTallTextCut) {
  QTemporaryDir dir;
  QList<QByteArray> lines;
  // Fifty lines are far taller than any box used here.
  for (int i = 0; i < 50; ++i) lines << "line of text";
  Box b;
  TXMLWebComponent& box = *b.c;
  // An oversized box, 100000 x 100000, tests the caps on side and area.
  box.SetWidth(100000);
  box.SetHeight(100000);
  box.SetRvf(QString::fromLatin1(MakeTextBoxRvf(lines).toBase64()));
  const QString path = dir.filePath(QStringLiteral("big.gif"));
  ASSERT_TRUE(SaveTextBoxAsImage(&box, path));
  const QImage big(path);
  EXPECT_LE(big.width(), kTextBoxMaxSide);
  // Width times height is computed in 64 bits, so the product cannot overflow before it is
  // compared with the area cap.
  EXPECT_LE(qint64(big.width()) * big.height(), kTextBoxMaxArea);
  // A box lower than its text shows the lines that fit.
  box.SetWidth(100);
  box.SetHeight(30);
  ASSERT_TRUE(SaveTextBoxAsImage(&box, path));
  const QImage small(path);
  // A box shorter than its text keeps the box's size rather than growing to fit the text.
  EXPECT_EQ(small.size(), QSize(100, 30));
  EXPECT_GT(inkOf(small), 10);
}

TEST(RVTextBoxPicture, UndecodableDocumentGivesAnEmptyPicture) {
  QTemporaryDir dir;
  Box b;
  TXMLWebComponent& box = *b.c;
  box.SetWidth(20);
  box.SetHeight(10);
  // `####` is not valid base64, yet the save still succeeds and writes a picture with no ink.
  box.SetRvf(QStringLiteral("####"));
  const QString path = dir.filePath(QStringLiteral("bad.gif"));
  ASSERT_TRUE(SaveTextBoxAsImage(&box, path));
  EXPECT_EQ(inkOf(QImage(path)), 0);
}

// A document read in part is drawn as far as it was read and reported, as
// the other readers of stored documents report it.
TEST(RVTextBoxPicture, APartlyReadDocumentIsDrawnAndReported) {
  QTemporaryDir dir;
  const QByteArray whole = MakeTextBoxRvf({"First line of text", "Second line of text"});
  // Each case gives the stored text, the start of the expected report (empty when none is
  // expected) and whether the top strip must hold ink.
  const struct {
    const char* name;
    QString stored;
    const char* problem;  // start of the report, "" for none
    bool ink;
  } cases[] = {
      {"whole", QString::fromLatin1(whole.toBase64()), "", true},
      {"cut after the first line", QString::fromLatin1(whole.left(whole.indexOf("Second") + 3).toBase64()),
       "Only part of the text of ", true},
      {"not base64", QStringLiteral("####"), "The text of ", false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Box b;
    TXMLWebComponent& box = *b.c;
    box.SetWidth(200);
    box.SetHeight(40);
    box.SetRvf(tc.stored);
    const QString path = dir.filePath(QStringLiteral("box.gif"));
    // Preset to a non-empty value so the test proves that the call clears it when there is nothing
    // to report.
    QString problem = QStringLiteral("left over");
    ASSERT_TRUE(SaveTextBoxAsImage(&box, path, &problem));
    // The report is empty exactly when the case expects none.
    EXPECT_EQ(problem.isEmpty(), !*tc.problem) << problem.toStdString();
    if (*tc.problem) {
      EXPECT_TRUE(problem.startsWith(QLatin1String(tc.problem))) << problem.toStdString();
      // The report names the box by its id.
      EXPECT_TRUE(problem.contains(box.GetId())) << problem.toStdString();
    }
    // Ink is checked in the top 18 rows, where the first line is drawn: more than 10 ink pixels
    // when the case expects it, 10 or fewer otherwise.
    EXPECT_EQ(inkOf(QImage(path).copy(0, 0, 200, 18)) > 10, tc.ink);
  }
}

// ------------------------------------------------------------- through an export

#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

// Routes the publisher's requests for text pictures to `SaveTextBoxAsImage`.
class TextBoxRenderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent* component, const QString& path) override {
    return SaveTextBoxAsImage(component, path);
  }
};

class TextBoxExportTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    // The renderer is set after the base setup and cleared before the base teardown, so it never
    // outlives the fixture's environment.
    SetPublishRenderer(&renderer_);
  }
  void TearDown() override {
    SetPublishRenderer(nullptr);
    PublishTest::TearDown();
  }
  TextBoxRenderer renderer_;
};

TEST_F(TextBoxExportTest, PageShowsTheTextBoxAsItsPicture) {
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPageAt(0);
  auto made = page->NewComponent(ckText);
  TXMLWebComponent* box = made.get();
  box->SetId(QStringLiteral("t1"));
  box->SetLeft(10);
  box->SetTop(10);
  box->SetWidth(120);
  box->SetHeight(30);
  // `savetopic` set to 1 has the box published as a picture, and `filename` gives the picture its
  // name.
  box->SetAttr(QStringLiteral("savetopic"), QStringLiteral("1"));
  box->SetAttr(QStringLiteral("filename"), QStringLiteral("textpic"));
  box->SetRvf(QString::fromLatin1(MakeTextBoxRvf({"Published as a picture"}).toBase64()));
  page->AddComponent(std::move(made));

  TSitePublishInfo job;
  job.OutputFolder = makeTempDir(QStringLiteral("out"));
  ASSERT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join('\n').toStdString();
  const QString html = QString::fromUtf8(readFile(job.OutputFolder + page->GetFileName()));
  // Finds the picture name, then takes the quoted value around it; for example
  // `src="images/textpic.gif"` yields `images/textpic.gif`.
  const qsizetype at = html.indexOf(QStringLiteral("textpic"));
  ASSERT_GE(at, 0) << html.toStdString();
  const qsizetype start = html.lastIndexOf(QLatin1Char('"'), at) + 1;
  const QString src = html.mid(start, html.indexOf(QLatin1Char('"'), at) - start);
  EXPECT_TRUE(src.endsWith(QStringLiteral(".gif"))) << src.toStdString();
  const QImage gif(job.OutputFolder + src);
  ASSERT_FALSE(gif.isNull()) << src.toStdString();
  EXPECT_EQ(gif.size(), QSize(120, 30));
  EXPECT_GT(inkOf(gif), 30);
}

// A box published as a picture that holds no document yet (never edited)
// exports without an error: its page shows the box's empty picture.
TEST_F(TextBoxExportTest, ABoxWithNoDocumentExportsItsEmptyPicture) {
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPageAt(0);
  auto made = page->NewComponent(ckText);
  TXMLWebComponent* box = made.get();
  box->SetWidth(70);
  box->SetHeight(25);
  box->SetAttr(QStringLiteral("savetopic"), QStringLiteral("1"));
  box->SetAttr(QStringLiteral("bgcolor"), QStringLiteral("#FFFF00"));
  box->SetAttr(QStringLiteral("filename"), QStringLiteral("blank"));
  page->AddComponent(std::move(made));
  // Confirms that the box really holds no document before publishing.
  ASSERT_TRUE(box->GetRvf().isEmpty());

  TSitePublishInfo job;
  job.OutputFolder = makeTempDir(QStringLiteral("out"));
  ASSERT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join('\n').toStdString();
  // Publishing succeeds and also reports no errors at all for the empty box.
  EXPECT_TRUE(job.Errors().isEmpty());
  const QString html = QString::fromUtf8(readFile(job.OutputFolder + page->GetFileName()));
  EXPECT_TRUE(html.contains(QStringLiteral("src=\"images/blank.gif\""))) << html.toStdString();
  const QImage gif(job.OutputFolder + QStringLiteral("images/blank.gif"));
  ASSERT_FALSE(gif.isNull());
  EXPECT_EQ(gif.size(), QSize(70, 25));
  // The centre pixel shows the yellow background rather than the key.
  EXPECT_EQ(gif.pixel(35, 12), qRgb(255, 255, 0));
}

}  // namespace
}  // namespace tavolin::test

// An export of text boxes published as pictures, drawn by the text-box
// renderer as the program draws them: a box without a picture name is named
// "text" and a tick count before it is drawn, and the page shows that
// picture; a box that has a name keeps it.
TEST(RVTextBoxPicture, ExportNamesABoxWithoutAPictureNameBeforeDrawingIt) {
  struct Renderer : TPictureRenderer {
    bool SaveTextAsImage(TXMLWebComponent* c, const QString& path) override { return SaveTextBoxAsImage(c, path); }
  } renderer;
  // Swaps in a recording message service; the old one is restored only after publishing.
  auto previous = setMessageService(std::make_unique<RecordingMessageService>());
  // The global temp folder is saved and pointed at a fresh directory for this export.
  const QString oldTemp = TempFolder;
  TempFolder = test::makeTempDir(QStringLiteral("work"));
  SetPublishRenderer(&renderer);
  Box b;
  CurrentSite = &b.site;
  TXMLWebPage* page = b.site.GetPageAt(0);
  // Each box is added to the page before its size, publishing flag, document and picture name are
  // set.
  const auto addBox = [&](const QString& name) {
    auto made = page->NewComponent(ckText);
    TXMLWebComponent* c = made.get();
    page->AddComponent(std::move(made));
    c->SetWidth(90);
    c->SetHeight(40);
    c->SetAttr(QStringLiteral("savetopic"), QStringLiteral("1"));
    c->SetRvf(QString::fromLatin1(MakeTextBoxRvf({"As a picture"}).toBase64()));
    c->SetFileName(name);
    return c;
  };
  TXMLWebComponent* unnamed = addBox(QString());
  TXMLWebComponent* named = addBox(QStringLiteral("mybox"));
  TSitePublishInfo job;
  job.OutputFolder = test::makeTempDir(QStringLiteral("out"));
  // The result is kept and every global is restored before the assertion, so a failed assertion
  // cannot leave the renderer, site, temp folder or message service changed.
  const bool published = PublishSite(&b.site, &job, true);
  SetPublishRenderer(nullptr);
  CurrentSite = nullptr;
  TempFolder = oldTemp;
  setMessageService(std::move(previous));
  ASSERT_TRUE(published) << job.Errors().join(QLatin1Char('\n')).toStdString();
  const QString name = unnamed->GetAttr(QStringLiteral("filename"));
  // The generated name must be `text` followed only by digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^text[0-9]+$")).match(name).hasMatch()) << name.toStdString();
  EXPECT_EQ(named->GetAttr(QStringLiteral("filename")), QStringLiteral("mybox"));
  QFile page0(job.OutputFolder + page->GetFileName());
  ASSERT_TRUE(page0.open(QIODevice::ReadOnly));
  const QByteArray html = page0.readAll();
  // Both the generated name and the kept name must have a 90 x 40 GIF in `images/` and a matching
  // `src` on the page.
  for (const QString& n : {name, QStringLiteral("mybox")}) {
    SCOPED_TRACE(n.toStdString());
    const QImage gif(job.OutputFolder + QStringLiteral("images/") + n + QStringLiteral(".gif"));
    EXPECT_EQ(gif.size(), QSize(90, 40));
    EXPECT_TRUE(html.contains(("src=\"images/" + n + ".gif\"").toUtf8()));
  }
}
