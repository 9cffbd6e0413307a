// The publishing job's lists and the collection of published files: unique
// targets, clash renaming by content, what each mode lists.
#include <QFile>
#include <QImage>

#include "common/MetafileBuilder.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PublishFiles.h"
#include "publish/PublishTestUtil.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

TEST(PublishInfo, ListsKeepEveryTargetOnce) {
  TSitePublishInfo job;
  EXPECT_EQ(job.Mode, 1);
  EXPECT_TRUE(job.WholeSite);
  EXPECT_FALSE(job.Backup);
  EXPECT_EQ(job.PictureExt, ".gif");
  EXPECT_TRUE(job.AddRootFile("/a/index.html", "index.html"));
  EXPECT_FALSE(job.AddRootFile("/b/INDEX.HTML", "INDEX.html"));
  EXPECT_FALSE(job.AddRootFile("/c/x", ""));
  EXPECT_TRUE(job.Add(TPublishList::Pictures, "/a/p.png", "p.png"));
  EXPECT_TRUE(job.Add(TPublishList::Links, "/a/p.png", "p.png"));  // lists are separate
  EXPECT_EQ(job.FileCount(), 6);
  EXPECT_EQ(job.FlatList(TPublishList::Root), QStringList({"/a/index.html", "index.html"}));
  EXPECT_EQ(job.PicturePrefix(), "images/");
  job.PictureSubFolder.clear();
  EXPECT_EQ(job.PicturePrefix(), "");
  EXPECT_TRUE(job.IsAllFiles());
  job.Mode = 2;
  EXPECT_TRUE(job.IsChangedOnly());
}

class CollectTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    site_.NewSite();
    page_ = site_.GetPageAt(0);
    CurrentSite = &site_;
    dir_ = makeTempDir("files");
  }
  TXMLWebComponent* image(const QString& path) {
    auto c = page_->NewComponent(ckImage);
    c->SetAttr("src", path);
    c->SetAttr("previewfile", path);
    c->SetWidth(4), c->SetHeight(4);
    c->SetAttr("originwidth", "4");
    c->SetAttr("originheight", "4");
    TXMLWebComponent* raw = c.get();
    page_->AddComponent(std::move(c));
    return raw;
  }
  TXMLWebSite site_;
  TXMLWebPage* page_ = nullptr;
  QString dir_;
};

TEST_F(CollectTest, SameNameDifferentFilesAreRenamedByContent) {
  makePicture(dir_ + "a/photo.png", 4, 4, Qt::red);
  makePicture(dir_ + "b/photo.png", 4, 4, Qt::blue);      // same size in bytes, other pixels
  makePicture(dir_ + "c/photo.png", 4, 4, Qt::red);       // same bytes as a/
  makePicture(dir_ + "d/photo1.png", 4, 4, Qt::green);    // takes the first numbered name
  TSitePublishInfo job;
  struct Step {
    const char* file;
    const char* exportName;
  };
  const QList<Step> steps = {{"a/photo.png", "images/photo.png"},
                             {"d/photo1.png", "images/photo1.png"},
                             {"b/photo.png", "images/photo2.png"},
                             {"c/photo.png", "images/photo.png"},
                             {"a/photo.png", "images/photo.png"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.file);
    TXMLWebComponent* c = image(dir_ + s.file);
    CollectPublishFiles(page_, &job, c);
    EXPECT_EQ(c->GetAttr("exportfilename"), s.exportName);
  }
  ASSERT_EQ(job.Pictures().size(), 3);
  EXPECT_EQ(job.Pictures()[2].local, dir_ + "b/photo.png");
}

TEST_F(CollectTest, DownloadsWithTheSameNameAreRenamedToo) {
  writeFile(dir_ + "x/a.pdf", "one");
  writeFile(dir_ + "y/a.pdf", "two");
  TSitePublishInfo job;
  auto* first = image(dir_ + "none.png");
  first->SetAttr("linkurl", "download://" + dir_ + "x/a.pdf");
  auto* second = image(dir_ + "none.png");
  second->SetAttr("linkurl", "download://" + dir_ + "y/a.pdf");
  CollectPublishFiles(page_, &job, first);
  CollectPublishFiles(page_, &job, second);
  EXPECT_EQ(first->GetAttr("dlfilename"), "files/a.pdf");
  EXPECT_EQ(second->GetAttr("dlfilename"), "files/a1.pdf");
  EXPECT_EQ(job.LinkedFiles().size(), 2);
}

TEST_F(CollectTest, WebAddressesStayAndAddNothing) {
  TSitePublishInfo job;
  TXMLWebComponent* c = image("http://example.com/a.png");
  CollectPublishFiles(page_, &job, c);
  EXPECT_EQ(c->GetAttr("exportfilename"), "http://example.com/a.png");
  EXPECT_EQ(job.FileCount(), 0);
}

TEST_F(CollectTest, WhatEachModeLists) {
  makePicture(dir_ + "p.png", 4, 4, Qt::red);
  writeFile(dir_ + "d.zip", "z");
  struct Case {
    int mode;
    const char* fp;
    bool filesChanged;
    const char* lp;
    bool linksChanged;
    bool picture, link;
  };
  // Changed files only lists what all files lists: the marks older programs
  // left describe no place, and the place's record leaves out what it holds.
  const QList<Case> cases = {
      {0, "0", true, "0", true, false, false},  {1, "1", false, "1", false, true, true},
      {2, "1", false, "1", false, true, true},  {2, "0", false, "1", false, true, true},
      {2, "1", true, "1", false, true, true},   {2, "1", false, "", false, true, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << tc.mode << " fp " << tc.fp << " lp " << tc.lp);
    TSitePublishInfo job;
    job.Mode = tc.mode;
    TXMLWebComponent* c = image(dir_ + "p.png");
    c->SetAttr("linkurl", "download://" + dir_ + "d.zip");
    c->SetAttr("fp", tc.fp);
    c->SetAttr("lp", tc.lp);
    c->SetFilesChanged(tc.filesChanged);
    c->SetLinksChanged(tc.linksChanged);
    CollectPublishFiles(page_, &job, c);
    EXPECT_EQ(job.Pictures().size(), tc.picture ? 1 : 0);
    EXPECT_EQ(job.LinkedFiles().size(), tc.link ? 1 : 0);
    // Export names are written in every mode.
    EXPECT_EQ(c->GetAttr("exportfilename"), "images/p.png");
    EXPECT_EQ(c->GetAttr("dlfilename"), "files/d.zip");
  }
}

TEST_F(CollectTest, BackgroundPictureAndSound) {
  makePicture(dir_ + "bg.png", 4, 4, Qt::red);
  writeFile(dir_ + "s.mp3", "ID3");
  page_->SetBodyAttr("bgpreview", dir_ + "bg.png");
  page_->SetBodyAttr("bgimage", "C:\\pics\\bg.png");
  page_->SetBodyAttr("bgsound", dir_ + "s.mp3");
  TSitePublishInfo job;
  CollectPublishFiles(page_, &job, nullptr);
  EXPECT_EQ(page_->GetBodyAttr("bgoutput"), "images/bg.png");
  EXPECT_EQ(page_->GetBodyAttr("bgsoutput"), "images/s.mp3");
  EXPECT_EQ(job.Pictures().size(), 2);
}

TEST_F(CollectTest, ReservedNamesAreNotTakenByOtherFiles) {
  makePicture(dir_ + "a/photo.png", 4, 4, Qt::red);
  makePicture(dir_ + "b/photo.png", 4, 4, Qt::blue);
  // Pages only: nothing is sent, the names stay taken all the same.
  TSitePublishInfo job;
  job.Mode = pmPagesOnly;
  TXMLWebComponent* kept = image(dir_ + "a/photo.png");
  TXMLWebComponent* other = image(dir_ + "b/photo.png");
  CollectPublishFiles(page_, &job, kept);
  CollectPublishFiles(page_, &job, other);
  EXPECT_EQ(kept->GetAttr("exportfilename"), "images/photo.png");
  EXPECT_EQ(other->GetAttr("exportfilename"), "images/photo1.png");
  EXPECT_TRUE(job.Pictures().isEmpty());
  // Changed files only lists both, each under its own name.
  TSitePublishInfo changed;
  changed.Mode = pmChangedOnly;
  CollectPublishFiles(page_, &changed, kept);
  CollectPublishFiles(page_, &changed, other);
  ASSERT_EQ(changed.Pictures().size(), 2);
  EXPECT_EQ(changed.Pictures()[1].target, "photo1.png");
}

TEST_F(CollectTest, PictureNamesOfImageObjects) {
  // The shown picture is sent under the source's name, the user's name, or a
  // made name when it was resampled or turned; the full picture of a
  // thumbnail under the source's name (made name when turned).
  makePicture(dir_ + "prev.png", 4, 4, Qt::red);
  makePicture(dir_ + "temp.bmp", 8, 8, Qt::blue);
  struct Case {
    const char* name;
    QList<QPair<QString, QString>> attrs;
    int width;
    QString exportName, thumbExport;
  };
  const QList<Case> cases = {
      {"as it is: the source's name with the shown file's extension", {}, 4, "images/holiday.png", ""},
      {"user's name", {{"changefilename", "1"}, {"filename", "mine.jpg"}}, 4, "images/mine.png", ""},
      {"resized without resampling: the source's name", {{"resample", "0"}}, 8, "images/holiday.png", ""},
      {"resampled: made name of the resampled file", {{"resample", "1"}}, 8, "images/img7.bmp", ""},
      {"resampled thumbnail links the full picture", {{"resample", "1"}, {"thumbnail", "1"}}, 8,
       "images/thumb7.bmp", "images/holiday.png"},
      {"turned thumbnail: made name for the full picture too", {{"angle", "90"}, {"thumbnail", "1"}}, 8,
       "images/thumb7.bmp", "images/img7.png"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TSitePublishInfo job;
    TXMLWebComponent* c = image(dir_ + "prev.png");
    c->SetAttr("src", "C:\\pictures\\holiday.jpg");
    c->SetAttr("tempfile", dir_ + "temp.bmp");
    c->SetAttr("thumbname", "thumb7");
    c->SetAttr("resamplename", "img7");
    c->SetWidth(tc.width);
    for (const auto& a : tc.attrs) c->SetAttr(a.first, a.second);
    CollectPublishFiles(page_, &job, c);
    EXPECT_EQ(c->GetAttr("exportfilename"), tc.exportName);
    EXPECT_EQ(c->GetAttr("thumbexport"), tc.thumbExport);
  }
}

TEST_F(CollectTest, PublishingFileDestinations) {
  writeFile(dir_ + "robots.txt", "r");
  writeFile(dir_ + "pic.png", "p");
  writeFile(dir_ + "doc.pdf", "d");
  struct Case {
    int destination, mode;
    const char* fp;
    QStringList root, pictures, links;
  };
  const QList<Case> cases = {
      {2, 1, "", {"robots.txt", "pic.png", "doc.pdf"}, {}, {}},
      {3, 1, "", {}, {"robots.txt", "pic.png", "doc.pdf"}, {}},
      {4, 1, "", {}, {}, {"robots.txt", "pic.png", "doc.pdf"}},
      // The marks of older programs hold nothing back.
      {4, 2, "0", {}, {}, {"robots.txt", "pic.png", "doc.pdf"}},
      {4, 2, "1", {}, {}, {"robots.txt", "pic.png", "doc.pdf"}},
      {4, 0, "0", {}, {}, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "destination " << tc.destination << " mode " << tc.mode << " fp " << tc.fp);
    TSitePublishInfo job;
    job.Mode = tc.mode;
    auto c = page_->NewComponent(ckPublishFile);
    c->SetAttr("destination", QString::number(tc.destination));
    c->SetAttr("files", dir_ + "robots.txt," + dir_ + "pic.png," + dir_ + "doc.pdf");
    c->SetAttr("fp", tc.fp);
    c->SetAttr("lp", "1");
    CollectPublishFiles(page_, &job, c.get());
    // The user's files take their names after the pages' files.
    CollectUserFiles(&job);
    const auto targets = [](const QList<TPublishPair>& pairs) {
      QStringList t;
      for (const TPublishPair& p : pairs) t << p.target;
      return t;
    };
    EXPECT_EQ(targets(job.RootFiles()), tc.root);
    EXPECT_EQ(targets(job.Pictures()), tc.pictures);
    EXPECT_EQ(targets(job.LinkedFiles()), tc.links);
  }
}

TEST_F(CollectTest, TextBoxPublishedAsPictureOrAsText) {
  makePicture(dir_ + "in.png", 4, 4, Qt::red);
  struct Case {
    int kind;
    const char* savetopic;
    QString exportName, imgsrc, listed;
  };
  const QList<Case> cases = {
      {ckText, "1", "images/text55.gif", "", TempFolder + "text55.gif"},
      {ckTable, "1", "images/text55.gif", "", TempFolder + "text55.gif"},
      {ckText, "0", "", "images/in.png", dir_ + "in.png"},
      // A marquee is never drawn as a picture: its text's pictures are sent.
      {ckMarquee, "1", "", "images/in.png", dir_ + "in.png"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << tc.kind << " savetopic " << tc.savetopic);
    TSitePublishInfo job;
    auto c = page_->NewComponent(tc.kind);
    c->SetAttr("savetopic", tc.savetopic);
    c->SetWidth(120);
    c->SetHeight(40);
    c->SetFileName("text55");
    c->SetAttr("imgcount", "1");
    c->SetAttr("imgsource0", dir_ + "in.png");
    CollectPublishFiles(page_, &job, c.get());
    EXPECT_EQ(c->GetAttr("exportfilename"), tc.exportName);
    EXPECT_EQ(c->GetAttr("imgsrc0"), tc.imgsrc);
    ASSERT_EQ(job.Pictures().size(), 1);
    EXPECT_EQ(job.Pictures()[0].local, tc.listed);
  }
}

// Browsers show no metafiles: a text box's metafile picture is sent as the
// PNG it draws, under the picture's name; other pictures go as they are.
TEST_F(CollectTest, TextBoxMetafilePicturesAreSentAsPng) {
  const QByteArray wmf = WmfBuilder(true, QRect(0, 0, 1000, 1000), 1200).solidBrush(0, 0).rectangle(0, 0, 500, 1000).bytes();
  const QByteArray emf = EmfBuilder(QRect(0, 0, 2117, 2117)).solidBrush(0, 1).rectangle(0, 40, 80, 80).bytes();
  for (const auto& [file, bytes] : {std::pair{QStringLiteral("drawing.wmf"), wmf}, std::pair{QStringLiteral("chart.emf"), emf}}) {
    QFile f(dir_ + file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  makePicture(dir_ + "in.png", 4, 4, Qt::red);
  TSitePublishInfo job;
  auto c = page_->NewComponent(ckText);
  c->SetAttr("savetopic", "0");
  c->SetAttr("imgcount", "3");
  c->SetAttr("imgsource0", dir_ + "drawing.wmf");
  c->SetAttr("imgsource1", dir_ + "chart.emf");
  c->SetAttr("imgsource2", dir_ + "in.png");
  CollectPublishFiles(page_, &job, c.get());
  EXPECT_EQ(c->GetAttr("imgsrc0"), "images/drawing.png");
  EXPECT_EQ(c->GetAttr("imgsrc1"), "images/chart.png");
  EXPECT_EQ(c->GetAttr("imgsrc2"), "images/in.png");
  ASSERT_EQ(job.Pictures().size(), 3);
  EXPECT_EQ(job.Pictures()[2].local, dir_ + "in.png");
  for (int i = 0; i < 2; ++i) {
    const QImage png(job.Pictures()[i].local);
    ASSERT_EQ(png.size(), QSize(80, 80)) << i;
    // The WMF is black on its left half, the EMF on its lower half.
    const QPoint inked = i == 0 ? QPoint(20, 40) : QPoint(40, 60), clean = i == 0 ? QPoint(60, 40) : QPoint(40, 20);
    EXPECT_LT(qGray(png.pixel(inked)), 60) << i;
    EXPECT_GT(qAlpha(png.pixel(inked)), 200) << i;
    EXPECT_EQ(qAlpha(png.pixel(clean)), 0) << i;
  }
  // A file that only starts as a metafile goes as it is.
  QFile f(dir_ + "cut.wmf");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(wmf.left(30));
  f.close();
  TSitePublishInfo again;
  c->SetAttr("imgcount", "1");
  c->SetAttr("imgsource0", dir_ + "cut.wmf");
  CollectPublishFiles(page_, &again, c.get());
  EXPECT_EQ(c->GetAttr("imgsrc0"), "images/cut.wmf");
}

}  // namespace
}  // namespace tavolin::test
