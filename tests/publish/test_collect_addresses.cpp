// Addresses that are no files of this computer (script addresses, mail links,
// the web) are kept as they are by the collection of published files: nothing
// is sent for them and no export fails over them. A file: address is a path:
// collected by the name of the file it names, and never written into a page.
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PublishFiles.h"
#include "publish/PublishTestUtil.h"
#include "publish/PublishUtil.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

class CollectAddressTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    site_.NewSite();
    page_ = site_.GetPageAt(0);
    CurrentSite = &site_;
    siteDir_ = makeTempDir("addresses");
  }
  TXMLWebComponent* add(int kind, const QList<QPair<QString, QString>>& attrs) {
    auto c = page_->NewComponent(kind);
    c->SetWidth(40), c->SetHeight(30);
    for (const auto& a : attrs) c->SetAttr(a.first, a.second);
    TXMLWebComponent* raw = c.get();
    page_->AddComponent(std::move(c));
    return raw;
  }
  TXMLWebSite site_;
  TXMLWebPage* page_ = nullptr;
  QString siteDir_;
};

TEST_F(CollectAddressTest, AddressesWithASchemeStayAndSendNothing) {
  // References resolve against the site's folder, as they do for a saved site.
  const ReferenceFolderScope references(siteDir_);
  const QStringList addresses = {"javascript:alert(1)", "mailto:someone@example.org", "data:text/html,<b>x</b>",
                                 "https://example.org/a.html"};
  const struct {
    int kind;
    const char* source;
    const char* exportAttr;
    QList<QPair<QString, QString>> extra;
  } kinds[] = {
      {ckIFrame, "src", "exportfilename", {{"frametype", "1"}}},
      {ckImage, "previewfile", "exportfilename", {}},
      {ckShape, "fillimage", "exportfilename", {{"fillstyle", "-1"}}},
      {ckFlash, "src", "exportfilename", {}},
      {ckRollImage, "previewfile", "exportfilename", {}},
  };
  for (const auto& k : kinds) {
    for (const QString& address : addresses) {
      SCOPED_TRACE(QString("%1 %2").arg(k.kind).arg(address).toStdString());
      TSitePublishInfo job;
      QList<QPair<QString, QString>> attrs = k.extra;
      attrs << qMakePair(QString::fromLatin1(k.source), address);
      if (k.kind == ckImage) attrs << qMakePair(QStringLiteral("src"), address);
      TXMLWebComponent* c = add(k.kind, attrs);
      CollectPublishFiles(page_, &job, c);
      EXPECT_EQ(c->GetAttr(QString::fromLatin1(k.exportAttr)), address);
      EXPECT_EQ(job.FileCount(), 0);
      EXPECT_TRUE(job.Errors().isEmpty()) << job.Errors().join("; ").toStdString();
    }
  }
  // The page sound likewise.
  TSitePublishInfo job;
  page_->SetBodyAttr("bgsound", "javascript:void(0)");
  CollectPublishFiles(page_, &job, nullptr);
  EXPECT_EQ(page_->GetBodyAttr("bgsoutput"), "javascript:void(0)");
  EXPECT_EQ(job.FileCount(), 0);
  EXPECT_TRUE(job.Errors().isEmpty());
}

TEST_F(CollectAddressTest, AFileAddressIsSentByTheNameOfTheFileItNames) {
  const ReferenceFolderScope references(siteDir_);
  makePicture(siteDir_ + "pics/back ground.png", 4, 4, Qt::red);
  const QString there = "file://" + siteDir_ + "pics/back%20ground.png";
  const struct {
    int kind;
    const char* source;
    QList<QPair<QString, QString>> extra;
  } kinds[] = {
      {ckIFrame, "src", {{"frametype", "1"}}},
      {ckImage, "previewfile", {}},
      {ckShape, "fillimage", {{"fillstyle", "-1"}}},
      {ckFlash, "src", {}},
      {ckRollImage, "previewfile", {}},
  };
  for (const auto& k : kinds) {
    for (const QString& address : {there, QString("file:///tmp/elsewhere/frame.html"), QString("file:/tmp/x.html")}) {
      SCOPED_TRACE(QString("%1 %2").arg(k.kind).arg(address).toStdString());
      TSitePublishInfo job;
      QList<QPair<QString, QString>> attrs = k.extra;
      attrs << qMakePair(QString::fromLatin1(k.source), address);
      if (k.kind == ckImage) attrs << qMakePair(QStringLiteral("src"), address);
      TXMLWebComponent* c = add(k.kind, attrs);
      CollectPublishFiles(page_, &job, c);
      ASSERT_EQ(job.Pictures().size(), 1);
      if (address == there) {
        EXPECT_EQ(c->GetAttr("exportfilename"), "images/back ground.png");
        EXPECT_EQ(job.Pictures()[0].local, siteDir_ + "pics/back ground.png");
        EXPECT_TRUE(job.Errors().isEmpty()) << job.Errors().join("; ").toStdString();
      } else {
        // Missing: linked by its own name, and named in the log as not sent.
        const QString name = "images/" + address.section('/', -1);
        EXPECT_EQ(c->GetAttr("exportfilename"), name);
        EXPECT_EQ(job.Errors(), QStringList{"File not found: " + address + " (" + name + " not sent)"});
      }
    }
  }
  TSitePublishInfo job;
  page_->SetBodyAttr("bgimage", there);
  page_->SetBodyAttr("bgpreview", there);
  CollectPublishFiles(page_, &job, nullptr);
  EXPECT_EQ(page_->GetBodyAttr("bgoutput"), "images/back ground.png");
  ASSERT_EQ(job.Pictures().size(), 1);
  EXPECT_EQ(job.Pictures()[0].local, siteDir_ + "pics/back ground.png");
}

TEST_F(CollectAddressTest, FramePagesOfThisComputerAreSentLikePictures) {
  const ReferenceFolderScope references(siteDir_);
  ASSERT_TRUE(writeFile(siteDir_ + "pages/frame.html", "<p>framed</p>"));
  const struct {
    QString src;
    QString exported;
  } cases[] = {
      {siteDir_ + "pages/frame.html", "images/frame.html"},
      {"C:\\pages\\frame.html", "images/frame.html"},  // a Windows path that cannot exist here: linked by name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src.toStdString());
    TSitePublishInfo job;
    TXMLWebComponent* frame = add(ckIFrame, {{"frametype", "1"}, {"src", c.src}});
    CollectPublishFiles(page_, &job, frame);
    EXPECT_EQ(frame->GetAttr("exportfilename"), c.exported);
    ASSERT_EQ(job.Pictures().size(), 1);
    // A drive path names no file here: listed as missing, and said so.
    const bool there = !c.src.startsWith("C:");
    EXPECT_EQ(job.Errors().isEmpty(), there) << job.Errors().join("; ").toStdString();
    if (there) {
      EXPECT_EQ(job.Pictures()[0].local, siteDir_ + "pages/frame.html");
    }
  }
}

}  // namespace
}  // namespace tavolin::test
