// Addresses that are no files of the site (file: and script addresses, mail
// links) are kept as they are by the collection of published files: nothing is
// sent for them and no export fails over them.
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
  const QStringList addresses = {"file:///tmp/elsewhere/frame.html", "file:/tmp/x.html",
                                 "javascript:alert(1)", "mailto:someone@example.org",
                                 "data:text/html,<b>x</b>", "https://example.org/a.html"};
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
  // The page background and sound likewise.
  TSitePublishInfo job;
  page_->SetBodyAttr("bgimage", "file:///tmp/back.png");
  page_->SetBodyAttr("bgpreview", "file:///tmp/back.png");
  page_->SetBodyAttr("bgsound", "javascript:void(0)");
  CollectPublishFiles(page_, &job, nullptr);
  EXPECT_EQ(page_->GetBodyAttr("bgoutput"), "file:///tmp/back.png");
  EXPECT_EQ(page_->GetBodyAttr("bgsoutput"), "javascript:void(0)");
  EXPECT_EQ(job.FileCount(), 0);
  EXPECT_TRUE(job.Errors().isEmpty());
}

TEST_F(CollectAddressTest, FramePagesOfThisComputerAreSentLikePictures) {
  const ReferenceFolderScope references(siteDir_);
  ASSERT_TRUE(writeFile(siteDir_ + "pages/frame.html", "<p>framed</p>"));
  const struct {
    QString src;
    QString exported;
  } cases[] = {
      {siteDir_ + "pages/frame.html", "images/frame.html"},
      {"C:\\pages\\frame.html", "images/frame.html"},         // a Windows path that cannot exist here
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
