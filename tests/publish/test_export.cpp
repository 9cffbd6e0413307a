// Export and publication of the fixture site: the exported folder is checked
// with tools nobody here wrote (Python's HTML parser, tidy, xmllint), then
// publishing only what changed, failed copies and the three modes.
#include <QDir>
#include <QFileInfo>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "publish/PublishTestUtil.h"
#include "publish/PublishUtil.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

// Gathers the target name of each publish pair, keeping list order, so a test can compare a whole
// publish list with one QStringList. An empty list gives an empty result.
QStringList targets(const QList<TPublishPair>& pairs) {
  QStringList t;
  for (const TPublishPair& p : pairs) t << p.target;
  return t;
}

// A fixture that keeps one site per test. Most tests fill it with prepareFixtureSite, and object()
// reaches a component of it by page name and id.
class ExportTest : public PublishTest {
 protected:
  // The page found by name is dereferenced directly, so pageName must be a page the fixture site
  // has.
  TXMLWebComponent* object(const QString& pageName, const QString& id) {
    return site_.FindPageByName(pageName)->FindComponent(id);
  }
  TXMLWebSite site_;
};

TEST_F(ExportTest, FixtureSiteExportsAFolderThatWorks) {
  const QString src = prepareFixtureSite(site_);
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  const QString out = job.OutputFolder;
  // The picture names come from the source pictures, but they are written below images/ and the
  // download below files/.
  for (const char* f : {"index.html", "about.html", "sitemap.xml", "images/photo.png", "images/photo1.png",
                        "images/shape100.png", "files/manual.pdf"})
    EXPECT_TRUE(QFileInfo(out + f).isFile()) << f;
  // photo1.png holds the content of other/photo.png. A second picture that is also named photo.png
  // is renumbered instead of overwriting the first.
  EXPECT_TRUE(SameFileContent(out + "images/photo1.png", src + "other/photo.png"));
  EXPECT_TRUE(targets(job.RootFiles()) == QStringList{"sitemap.xml"});  // pages are already in place

  const QString index = QString::fromUtf8(readFile(out + "index.html"));
  EXPECT_TRUE(index.contains("<a href=\"about.html\">About</a>"));
  EXPECT_TRUE(index.contains("<a href=\"#\">Gone</a>"));
  EXPECT_EQ(index.count("href=\"files/manual.pdf\""), 3);  // two text links and the shape's link
  EXPECT_TRUE(index.contains("<img src=\"images/photo.png\" width=40"));
  EXPECT_TRUE(index.contains("<a href=\"about.html#top\" class=\"big\">"));
  EXPECT_TRUE(index.contains("a.big:link{font-family:Arial;font-size:12px;}"));
  EXPECT_TRUE(index.contains("alt=\"A &amp; B &quot;q&quot;\""));
  EXPECT_FALSE(index.contains("page://") || index.contains("images:///") || index.contains("download://"));
  // about.html is read as raw bytes, because it is iso-8859-1 and not UTF-8. The \xe9 must appear
  // as that single byte, and the euro sign, which the charset lacks, as a numeric reference.
  const QByteArray about = readFile(out + "about.html");
  EXPECT_TRUE(about.contains("<title>About &lt;us&gt; caf\xe9 &#8364;</title>"));  // iso-8859-1 page
  EXPECT_TRUE(about.contains("charset=iso-8859-1"));

  // python3 is required, so its absence fails the test. tidy and xmllint are optional, and their
  // checks are skipped when they are not installed.
  ASSERT_TRUE(have("python3")) << "python3 is not installed";
  QString report;
  EXPECT_EQ(run("python3", {fixturePath("publish/check_export.py"), out}, &report), 0) << report.toStdString();
  if (have("tidy")) {
    for (const char* page : {"index.html", "about.html"}) {
      // tidy exits with 2 when it finds errors (1 for warnings only).
      EXPECT_LT(run("tidy", {"-e", "-q", out + page}, &report), 2) << page << report.toStdString();
    }
  }
  if (have("xmllint")) {
    EXPECT_EQ(run("xmllint", {"--noout", out + "sitemap.xml"}, &report), 0) << report.toStdString();
    // The second run validates against the fixture's sitemap schema, which goes beyond the
    // well-formedness the first run checks.
    EXPECT_EQ(run("xmllint", {"--noout", "--schema", fixturePath("publish/sitemap.xsd"), out + "sitemap.xml"}, &report), 0)
        << report.toStdString();
  }
}

TEST_F(ExportTest, ChangedOnlyListsTheChangedPageAndObjectFiles) {
  const QString src = prepareFixtureSite(site_);
  // Both publications go to one place (a server), the first through a copy.
  TSitePublishInfo first;
  first.OutputFolder = makeTempDir("pub");
  // Both jobs name the same Place, so the second publication is compared with what
  // MarkSitePublished recorded for that place, even though the output folders differ.
  first.Place = "ftp:test";
  ASSERT_TRUE(PublishSite(&site_, &first, true));
  // Recording the first publication is what lets pmChangedOnly later tell changed files from
  // unchanged ones.
  MarkSitePublished(&site_, &first);

  // Editing the alt text does not mark anything changed by itself. The component's files flag and
  // the page's changed flag are both set here by hand.
  TXMLWebComponent* changed = object("index", "image1");
  changed->SetAttr("alt", "new text");
  changed->SetFilesChanged(true);
  site_.FindPageByName("index")->SetChanged(true);
  // The source picture is rewritten with new content, so its export no longer matches what was
  // sent.
  makePicture(src + "pics/photo.png", 40, 30, Qt::yellow);

  TSitePublishInfo job;
  job.Mode = pmChangedOnly;
  job.Place = "ftp:test";
  job.OutputFolder = makeTempDir("ftp");
  ASSERT_TRUE(PublishSite(&site_, &job, false)) << job.Errors().join('\n').toStdString();
  // The site map is the same but for its dates: it stays.
  EXPECT_EQ(targets(job.RootFiles()), QStringList({"index.html"}));
  // Only photo.png is listed. The other pictures have the same content as before, so they stay off
  // the list.
  EXPECT_EQ(targets(job.Pictures()), QStringList({"photo.png"}));
  EXPECT_TRUE(job.LinkedFiles().isEmpty());
  // Pages that did not change are not even written to the output folder in this mode.
  EXPECT_FALSE(QFileInfo(job.OutputFolder + "about.html").exists());
  EXPECT_TRUE(readFile(job.OutputFolder + "index.html").contains("alt=\"new text\""));

  // Nothing changed since: nothing is sent, not even the site map.
  MarkSitePublished(&site_, &job);
  // This publication was marked as sent above, so a second changed-only run against the same place
  // has nothing new to compare.
  TSitePublishInfo again;
  again.Mode = pmChangedOnly;
  again.Place = "ftp:test";
  again.OutputFolder = makeTempDir("ftp2");
  ASSERT_TRUE(PublishSite(&site_, &again, false));
  EXPECT_EQ(again.FileCount(), 0);
}

// Each mode runs on a fresh site with no earlier publication. That is why pmChangedOnly lists the
// same files as pmAll, in the same order.
TEST_F(ExportTest, WhatEachModeWrites) {
  struct Case {
    int mode;
    QStringList root, pictures;
  };
  const QList<Case> cases = {
      {pmPagesOnly, {"index.html", "about.html"}, {}},
      {pmAll, {"index.html", "about.html", "sitemap.xml"}, {"photo.png", "shape100.png", "photo1.png"}},
      {pmChangedOnly, {"index.html", "about.html", "sitemap.xml"}, {"photo.png", "shape100.png", "photo1.png"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.mode);
    // A new site for each case keeps the publish marks of one mode from reaching the next.
    TXMLWebSite site;
    prepareFixtureSite(site);
    TSitePublishInfo job;
    job.Mode = tc.mode;
    job.OutputFolder = makeTempDir("m");
    ASSERT_TRUE(PublishSite(&site, &job, false)) << job.Errors().join('\n').toStdString();
    EXPECT_EQ(targets(job.RootFiles()), tc.root);
    EXPECT_EQ(targets(job.Pictures()), tc.pictures);
    // Export names are written in every mode.
    EXPECT_EQ(site.FindPageByName("about")->FindComponent("image1")->GetAttr("exportfilename"), "images/photo1.png");
  }
}

TEST_F(ExportTest, CurrentPageOnly) {
  prepareFixtureSite(site_);
  // Page index 1 is the about page, as the assertions below show. With WholeSite false, only that
  // page is published.
  site_.SetCurrentPage(1);
  TSitePublishInfo job;
  job.WholeSite = false;
  job.Place = "ftp:test";
  job.OutputFolder = makeTempDir("cur");
  ASSERT_TRUE(PublishSite(&site_, &job, false));
  EXPECT_TRUE(targets(job.RootFiles()).contains("about.html"));
  EXPECT_FALSE(targets(job.RootFiles()).contains("index.html"));

  // Unchanged since: only what changed is sent, and here nothing did, site map included.
  MarkSitePublished(&site_, &job);
  TSitePublishInfo unchanged;
  unchanged.WholeSite = false;
  unchanged.Mode = pmChangedOnly;
  unchanged.Place = "ftp:test";
  unchanged.OutputFolder = makeTempDir("cur2");
  ASSERT_TRUE(PublishSite(&site_, &unchanged, false));
  EXPECT_EQ(unchanged.FileCount(), 0);
  EXPECT_FALSE(QFileInfo(unchanged.OutputFolder + "about.html").exists());
}

// The shape's source picture is deleted before publishing, so exactly one copy fails.
TEST_F(ExportTest, FailedCopyIsReportedAndStaysUnpublished) {
  const QString src = prepareFixtureSite(site_);
  QFile::remove(src + "pics/shape100.png");
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("fail");
  // The place is the output folder itself, so a later changed-only job to this place compares
  // against what was really copied.
  job.Place = FolderPlace(job.OutputFolder);
  // The publication reports failure but still copies the other files: photo.png below is present.
  EXPECT_FALSE(PublishSite(&site_, &job, true));
  EXPECT_TRUE(job.Errors().join('\n').contains("shape100.png"));
  EXPECT_FALSE(QFileInfo(job.OutputFolder + "images/shape100.png").exists());
  EXPECT_TRUE(QFileInfo(job.OutputFolder + "images/photo.png").exists());
  MarkSitePublished(&site_, &job);
  // Only the objects whose files went are marked. This is why the index page still needs
  // publishing and the about page does not.
  EXPECT_EQ(object("index", "shape1")->GetFilesPublished(), 0);
  EXPECT_EQ(object("index", "image1")->GetFilesPublished(), 1);
  EXPECT_EQ(object("about", "image1")->GetFilesPublished(), 1);
  EXPECT_TRUE(site_.FindPageByName("index")->NeedsPublish());
  EXPECT_FALSE(site_.FindPageByName("about")->NeedsPublish());

  // Once the picture is back, publishing only what changed sends it.
  makePicture(src + "pics/shape100.png", 64, 48, Qt::green);
  TSitePublishInfo next;
  next.Mode = pmChangedOnly;
  next.OutputFolder = job.OutputFolder;
  next.Place = job.Place;
  ASSERT_TRUE(PublishSite(&site_, &next, true)) << next.Errors().join('\n').toStdString();
  EXPECT_EQ(targets(next.Pictures()), QStringList({"shape100.png"}));
}

TEST_F(ExportTest, FlashPlayersThatAreNotInstalledAreLeftOut) {
  // The clip below is written with an explicit length of 30 because its data starts with zero
  // bytes, which would end a plain C string at once.
  const QString src = prepareFixtureSite(site_);
  // Starts as a movie does: a video player takes nothing else.
  writeFile(src + "media/clip.mp4", QByteArray("\0\0\0\x18" "ftypmp42 not really a film", 30));
  TXMLWebPage* about = site_.FindPageByName("about");
  about->EnsureComponents();
  for (int kind : {ckFlv, ckSlideShow}) {
    auto c = about->NewComponent(kind);
    c->SetLeft(10), c->SetTop(100), c->SetWidth(200), c->SetHeight(150);
    if (kind == ckFlv) c->SetAttr("src", src + "media/clip.mp4");
    if (kind == ckSlideShow) c->SetAttr("files", src + "pics/photo.png");
    about->AddComponent(std::move(c));
  }
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("players");
  EXPECT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  EXPECT_TRUE(QFileInfo(job.OutputFolder + "images/clip.mp4").isFile());
  // Whether a player file is expected depends on whether it is installed in ComponentFolder. The
  // test therefore passes on machines with or without the players.
  for (const QString& player : {QStringLiteral("tvlplayer.swf"), SlideShowName}) {
    SCOPED_TRACE(player.toStdString());
    const bool installed = QFileInfo(ComponentFolder + player).isFile();
    EXPECT_EQ(targets(job.Pictures()).contains(player), installed);
    EXPECT_EQ(QFileInfo(job.OutputFolder + "images/" + player).isFile(), installed);
  }
  // A file of the site that is missing is still reported.
  QFile::remove(src + "media/clip.mp4");
  TSitePublishInfo again;
  again.OutputFolder = makeTempDir("players2");
  // A missing file of the site's own still fails the publication, unlike a player that is not
  // installed.
  EXPECT_FALSE(PublishSite(&site_, &again, true));
  EXPECT_TRUE(again.Errors().join('\n').contains("clip.mp4"));
}

TEST_F(ExportTest, PagesOnlyMarksTheHtmlAndLeavesTheFilesToSend) {
  prepareFixtureSite(site_);
  TSitePublishInfo job;
  job.Mode = pmPagesOnly;
  job.Place = "ftp:test";
  job.OutputFolder = makeTempDir("pages");
  ASSERT_TRUE(PublishSite(&site_, &job, false));
  MarkSitePublished(&site_, &job);
  for (const char* name : {"index", "about"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(site_.FindPageByName(name)->GetHtmlPublished(), 1);
    // EXPECT_NE only requires that the files are not marked as published. It accepts any value
    // other than 1.
    EXPECT_NE(site_.FindPageByName(name)->GetFilesPublished(), 1);
  }
  TSitePublishInfo next;
  next.Mode = pmChangedOnly;
  next.Place = "ftp:test";
  next.OutputFolder = makeTempDir("pages2");
  ASSERT_TRUE(PublishSite(&site_, &next, false));
  // The HTML was marked but the files were not, so the next changed-only job still sends all three
  // pictures.
  EXPECT_EQ(targets(next.Pictures()), QStringList({"photo.png", "shape100.png", "photo1.png"}));
}

TEST_F(ExportTest, SharedFilesAreRecordedOnlyWhenSent) {
  struct Case {
    bool inlineCss;
    const char* pd;
  };
  for (const Case& tc : {Case{true, ""}, Case{false, "1"}}) {
    SCOPED_TRACE(tc.inlineCss);
    TXMLWebSite site;
    prepareFixtureSite(site);
    // InlineCss is a global switch, and it is set before each publication. With inline styles no
    // default.css is written, and the site's pd attribute stays empty after marking.
    InlineCss = tc.inlineCss;
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("css");
    ASSERT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join('\n').toStdString();
    MarkSitePublished(&site, &job);
    EXPECT_EQ(site.GetAttr("pd"), tc.pd);
    EXPECT_EQ(QFileInfo(job.OutputFolder + "default.css").isFile(), !tc.inlineCss);
    EXPECT_EQ(site.GetAttr("pi"), "");  // no rollovers
  }
}

TEST(OutputPaths, OnlyPlainNamesInsideTheFolder) {
  struct Case {
    const char* relative;
    bool inside;
  };
  // SafeJoin returns an empty string for any name that could leave the folder or is not a plain
  // name. This covers parent steps, absolute paths, backslashes, the empty name and ".".
  const QList<Case> cases = {{"a.html", true},      {"images/a.png", true}, {"../a.html", false},
                             {"/etc/passwd", false}, {"a\\b", false},        {"", false},
                             {"images/../../x", false}, {".", false}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.relative);
    // For example, "images/../../x" climbs one level above /out/site, so it gives an empty result,
    // while "images/a.png" stays inside.
    EXPECT_EQ(!SafeJoin("/out/site/", tc.relative).isEmpty(), tc.inside);
  }
  // A valid name is appended to the folder, which already ends in a slash, with no extra
  // separator.
  EXPECT_EQ(SafeJoin("/out/site/", "images/a.png"), "/out/site/images/a.png");
}

}  // namespace
}  // namespace tavolin::test
