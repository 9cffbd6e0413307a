// A site file from someone else names the user's private files: export,
// publishing to a local folder and previews never carry them, name each in
// their report, and still take the user's own picture named by its path.
#include <QDir>
#include <QFileInfo>

#include "common/HostileReferences.h"
#include "editor/output/EditorSiteOutput.h"
#include "model/dwWebSite.h"
#include "publish/PublishTestUtil.h"
#include "publish/PublishUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

class HostileReferencesOutput : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    refs_ = HostileReferences::make();
    dir_ = makeTempDir(QStringLiteral("site"));
    ASSERT_TRUE(writeFile(dir_ + QStringLiteral("site.wss"), refs_.site));
    ASSERT_EQ(site_.LoadFromFile(dir_ + QStringLiteral("site.wss")), 1);
    site_.SetFileName(dir_ + QStringLiteral("site.wss"));
    CurrentSite = &site_;
  }
  void TearDown() override {
    PreviewFolder.clear();
    PublishTest::TearDown();
  }

  // What every output must show: no private file, the user's picture sent,
  // no local path in a page, every refused reference named.
  void expectOnlyOwnFiles(const QString& out, const QString& log) {
    EXPECT_TRUE(refs_.secretIn(out).isEmpty()) << refs_.secretIn(out).toStdString();
    EXPECT_TRUE(SameFileContent(out + QStringLiteral("images/photo.png"), refs_.ownPhoto));
    EXPECT_TRUE(refs_.localPathIn(out).isEmpty()) << refs_.localPathIn(out).toStdString();
    EXPECT_TRUE(readFile(out + QStringLiteral("index.html")).contains("images/photo.png"));
    EXPECT_TRUE(refs_.unnamedIn(log).isEmpty()) << log.toStdString();
    EXPECT_FALSE(log.contains(refs_.ownPhoto)) << log.toStdString();
  }

  HostileReferences refs_;
  QString dir_;
  TXMLWebSite site_;
};

TEST_F(HostileReferencesOutput, ExportCarriesNoPrivateFile) {
  const QString out = makeTempDir(QStringLiteral("export"));
  QString report;
  EXPECT_FALSE(ExportSiteToFolder(&site_, out, &report));
  expectOnlyOwnFiles(out, report);
  // The site keeps its references as they were.
  for (const QString& r : refs_.refused) EXPECT_TRUE(site_.GetDocument().toXml().contains(r.toUtf8()));
}

TEST_F(HostileReferencesOutput, PublishingToAFolderCarriesNoPrivateFileNowOrLater) {
  const QString out = makeTempDir(QStringLiteral("published"));
  for (const int mode : {int(pmAll), int(pmChangedOnly)}) {
    SCOPED_TRACE(mode);
    TSitePublishInfo job;
    job.OutputFolder = out;
    job.Mode = mode;
    EXPECT_FALSE(PublishSite(&site_, &job, true));
    MarkSitePublished(&site_, &job);
    expectOnlyOwnFiles(out, job.Errors().join(QLatin1Char('\n')));
  }
}

TEST_F(HostileReferencesOutput, PreviewsNameNoRefusedFile) {
  PreviewFolder = makeTempDir(QStringLiteral("preview"));
  QString error;
  const QString page = PreviewPages(&site_, site_.GetPage(0), true, TempFolder, &error);
  ASSERT_FALSE(page.isEmpty()) << error.toStdString();
  const QByteArray html = readFile(page);
  for (const QString& r : refs_.refused) EXPECT_FALSE(html.contains(r.toUtf8())) << r.toStdString();
  EXPECT_TRUE(refs_.secretIn(PreviewFolder).isEmpty());
}

}  // namespace
}  // namespace tavolin::test
