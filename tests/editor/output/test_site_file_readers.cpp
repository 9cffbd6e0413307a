// Every reader of a file a site names asks the one rule: a site from someone
// else that names a private file of the user through every attribute of
// every kind (and its text boxes' documents and HTML) puts none of it into
// previews, exports or publications, whatever the working folder holds;
// and each of those readers still reads the site's own files.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "common/SiteFileReaders.h"
#include "editor/output/EditorSiteOutput.h"
#include "model/PreviewRenderer.h"
#include "model/SiteReferences.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "richtext/textbox/RVTextBoxPicture.h"

namespace tavolin::test {
namespace {

class SiteFileReaders : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    PreviewFolder = makeTempDir(QStringLiteral("preview"));
    SetPublishRenderer(&renderer_);
    RegisterPreviewBuilder();
  }
  void TearDown() override {
    SetPublishRenderer(nullptr);
    PreviewFolder.clear();
    PublishTest::TearDown();
  }

  // Opens the site as the editor does: the pictures of its objects drawn.
  void open(TXMLWebSite& site, const QString& file) {
    ASSERT_EQ(site.LoadFromFile(file), 1);
    site.SetFileName(file);
    CurrentSite = &site;
    for (int i = 0; i < site.GetPageCount(); ++i) BuildPagePreviews(site.GetPageAt(i), TempFolder);
  }

  static void expectNone(const QString& found, const QString& report = QString()) {
    EXPECT_TRUE(found.isEmpty()) << found.toStdString() << "\n" << report.toStdString();
  }

  struct Renderer : TPictureRenderer {
    bool SaveTextAsImage(TXMLWebComponent* c, const QString& path) override { return SaveTextBoxAsImage(c, path); }
  } renderer_;
};

TEST_F(SiteFileReaders, APrivateFileNamedEverywhereReachesNoOutput) {
  const PrivatePicture secret = PrivatePicture::make();
  // The site's own picture beside it shows the outputs were written.
  for (const QString& reference : secret.references) {
    SCOPED_TRACE(reference.toStdString());
    const QString dir = makeTempDir(QStringLiteral("site"));
    ASSERT_TRUE(writeFile(dir + "site.wss", SiteNamingEverywhere(secret.placeIn(reference, dir))));
    // A program started in a folder that holds the file under that name.
    WorkingFolderScope cwd(secret.cwd);
    TXMLWebSite site;
    open(site, dir + "site.wss");
    // The design view's pages and the working folder the editor draws into.
    expectNone(FileShowing(TempFolder, kSecretMark, kSecretColor));

    const QString exported = makeTempDir(QStringLiteral("export"));
    QString report;
    ExportSiteToFolder(&site, exported, &report);
    EXPECT_TRUE(QFileInfo(exported + "index.html").isFile()) << report.toStdString();
    expectNone(FileShowing(exported, kSecretMark, kSecretColor), report);

    TSitePublishInfo job;
    job.OutputFolder = makeTempDir(QStringLiteral("published"));
    PublishSite(&site, &job, true);
    expectNone(FileShowing(job.OutputFolder, kSecretMark, kSecretColor));

    QString error;
    PreviewPages(&site, site.GetPage(0), true, TempFolder, &error);
    expectNone(FileShowing(PreviewFolder, kSecretMark, kSecretColor));
    expectNone(FileShowing(TempFolder, kSecretMark, kSecretColor));
    CurrentSite = nullptr;
  }
}

TEST_F(SiteFileReaders, EachReaderReadsTheSitesOwnFile) {
  for (const ReaderRow& row : SiteReaderRows()) {
    SCOPED_TRACE(QStringLiteral("kind %1 %2 %3").arg(row.kind).arg(QLatin1String(row.attr), QLatin1String(row.with)).toStdString());
    const QString dir = makeTempDir(QStringLiteral("site"));
    const QString name = dir + QStringLiteral("own/own") + MarkedFiles::extOf(row.file);
    ASSERT_TRUE(writeFile(name, MarkedFiles::bytesOf(row.file, kOwnColor, kOwnMark)));
    ASSERT_TRUE(writeFile(dir + "site.wss", SiteOfRow(row, name)));
    TXMLWebSite site;
    open(site, dir + "site.wss");
    const QString exported = makeTempDir(QStringLiteral("export"));
    QString report;
    ExportSiteToFolder(&site, exported, &report);
    EXPECT_FALSE(FileShowing(exported, kOwnMark, kOwnColor).isEmpty()) << report.toStdString();
    CurrentSite = nullptr;
  }
}

// A "file:" address in any reader's attribute: one of this computer is sent
// and linked by its export name; one of another computer (a network path, a
// host of its own) is read nowhere and linked by no address, so no written
// file names a path of any computer.
TEST_F(SiteFileReaders, FileAddressesOfThisComputerAreSentAndOthersLinkedByNoAddress) {
  for (const ReaderRow& row : SiteReaderRows()) {
    SCOPED_TRACE(QStringLiteral("kind %1 %2 %3").arg(row.kind).arg(QLatin1String(row.attr), QLatin1String(row.with)).toStdString());
    const QString ext = MarkedFiles::extOf(row.file);
    const QString dir = makeTempDir(QStringLiteral("site"));
    const QString own = dir + QStringLiteral("own/own") + ext;
    ASSERT_TRUE(writeFile(own, MarkedFiles::bytesOf(row.file, kOwnColor, kOwnMark)));
    const struct {
      QString ref;
      bool here;
    } forms[] = {
        {"file://" + own, true},
        {"file://localhost" + own, true},
        {"file:////tvlhost/share/tvlsecret" + ext, false},
        {"file://tvlhost/share/tvlsecret" + ext, false},
    };
    for (const auto& form : forms) {
      SCOPED_TRACE(form.ref.toStdString());
      ASSERT_TRUE(writeFile(dir + "site.wss", SiteOfRow(row, form.ref)));
      TXMLWebSite site;
      open(site, dir + "site.wss");
      const QString exported = makeTempDir(QStringLiteral("export"));
      QString report;
      ExportSiteToFolder(&site, exported, &report);
      ASSERT_TRUE(QFileInfo(exported + "index.html").isFile()) << report.toStdString();
      QDirIterator it(exported, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString file = it.next();
        const QByteArray bytes = readFile(file);
        EXPECT_FALSE(bytes.contains("tvlhost") || bytes.contains("tvlsecret")) << file.toStdString();
        EXPECT_FALSE(bytes.toLower().contains("file:")) << file.toStdString();
        EXPECT_FALSE(bytes.contains(QDir::cleanPath(dir).toUtf8())) << file.toStdString();
      }
      // A file the page links is told as not sent; one drawn into an
      // object's picture is drawn without it.
      static const QStringList drawn = {"rvf", "normalimage", "mouseoverimage", "TexturePicture"};
      if (form.here) {
        EXPECT_FALSE(FileShowing(exported, kOwnMark, kOwnColor).isEmpty()) << report.toStdString();
      } else if (!drawn.contains(QLatin1String(row.attr))) {
        EXPECT_TRUE(report.contains(form.ref + " names a file of another computer")) << report.toStdString();
      }
      CurrentSite = nullptr;
    }
  }
}

// A reader of an attribute the rule knows has its row, so the tests above
// cover it: an attribute added to what the rule lists without a row fails here.
TEST_F(SiteFileReaders, TheTableHoldsEveryAttributeTheRuleKnows) {
  QSet<QString> rows;
  for (const ReaderRow& row : SiteReaderRows()) rows.insert(QString::fromLatin1(row.attr));
  QStringList missing;
  for (int kind = ckText; kind < ComponentKindCount; ++kind)
    for (int embedType = 0; embedType <= 4; ++embedType)
      for (const QString& attr : EveryObjectAttribute()) {
        FileKind fileKind = FileKind::Any;
        if (ReferenceKindOf(kind, attr, embedType, &fileKind) && !rows.contains(attr) && !missing.contains(attr))
          missing << attr;
      }
  // Names of the program's own copies: a rollover's second picture as the
  // page uses it is "preloadpreviewfile", a resampled picture and a script's
  // picture are made again at open and export.
  missing.sort();
  EXPECT_EQ(missing, QStringList({"jspreview", "preloadimg", "tempfile"})) << missing.join(u' ').toStdString();
  // And the other way: every object's attribute a reader takes is one the
  // rule knows, so that the open message names it when it is refused.
  for (const ReaderRow& row : SiteReaderRows()) {
    if (row.kind == ckBody || QLatin1String(row.attr) == QLatin1String("rvf")) continue;
    const int embedType = QString::fromLatin1(row.with).contains(QStringLiteral("embedtype=\"1\"")) ? 1 : 0;
    EXPECT_TRUE(ReferenceKindOf(row.kind, QString::fromLatin1(row.attr), embedType, nullptr))
        << row.kind << " " << row.attr;
  }
}

}  // namespace
}  // namespace tavolin::test
