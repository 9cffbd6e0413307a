// Picture objects that show Windows metafiles: browsers draw none, so the
// pages get the picture the metafile draws, at the size the object shows it
// (or turned), in the program's format for drawn pictures.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include "common/MetafileBuilder.h"
#include "common/MetafileFamilies.h"
#include "model/PreviewRenderer.h"
#include "model/ObjectPictures.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "publish/MetafilePictures.h"
#include "publish/gwGraphic.h"

namespace tavolin::test {
namespace {

// 192 x 96 pixels; black on its left half, nothing on its right.
QByteArray halfBlackWmf() {
  return WmfBuilder(true, QRect(0, 0, 2000, 1000), 1000).solidBrush(0x000000, 0).rectangle(0, 0, 1000, 1000).bytes();
}
QByteArray halfBlackEmf() {
  // 2 x 1 inches over a device of 96 pixels an inch.
  return EmfBuilder(QRect(0, 0, 5080, 2540), QSize(960, 960), QSize(254, 254))
      .solidBrush(0x000000, 1)
      .rectangle(0, 0, 96, 96)
      .bytes();
}

bool dark(QRgb p) { return qAlpha(p) > 128 && qGray(p) < 64; }

// Share of dark pixels in a rectangle of the picture.
double darkShare(const QImage& img, QRect r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += dark(img.pixel(x, y));
  return double(n) / (r.width() * r.height());
}

class NoTextRenderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

class MetafilePictureTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    RegisterPreviewBuilder();
    SetPublishRenderer(&renderer_);
    dir_ = makeTempDir(QStringLiteral("meta"));
    ASSERT_TRUE(writeFile(dir_ + "chart.wmf", halfBlackWmf()));
    ASSERT_TRUE(writeFile(dir_ + "plan.emf", halfBlackEmf()));
    site_.NewSite();
    CurrentSite = &site_;
  }
  void TearDown() override {
    SetPublishRenderer(nullptr);
    PublishTest::TearDown();
  }
  TXMLWebComponent* add(const QString& file, QSize size, const QString& id) {
    TXMLWebPage* page = site_.GetPageAt(0);
    auto made = page->NewComponent(ckImage);
    TXMLWebComponent* c = made.get();
    c->SetId(id);
    c->SetLeft(10);
    c->SetTop(10);
    c->SetWidth(size.width());
    c->SetHeight(size.height());
    c->SetAttr("src", file);
    c->SetAttr("previewfile", file);
    c->SetAttrInt("originwidth", 192);
    c->SetAttrInt("originheight", 96);
    page->AddComponent(std::move(made));
    return c;
  }
  // The picture the exported page shows for the object, by its "alt".
  QString shownPicture(const QString& html, const QString& alt) {
    const QRegularExpression img("<img src=\"([^\"]+)\" alt=\"" + alt + "\"");
    const QRegularExpressionMatch m = img.match(html);
    return m.hasMatch() ? m.captured(1) : QString();
  }

  NoTextRenderer renderer_;
  TXMLWebSite site_;
  QString dir_;
};

TEST_F(MetafilePictureTest, ExportedPagesShowTheDrawingAsAPictureBrowsersRead) {
  struct Case {
    const char* ext;
    PictureFormat format;
  };
  for (const Case& format : {Case{".gif", PictureFormat::Gif}, Case{".png", PictureFormat::Png}}) {
    SCOPED_TRACE(format.ext);
    PictureExt = format.ext;
    site_.NewSite();
    struct Object {
      const char* id;
      const char* file;
      QSize size;
      const char* resample;
      int angle;
      QSize picture;  // as published
    };
    const Object objects[] = {
        {"w", "chart.wmf", {192, 96}, "", 0, {192, 96}},    // its own size
        {"e", "plan.emf", {192, 96}, "", 0, {192, 96}},
        {"big", "chart.wmf", {384, 96}, "", 0, {384, 96}},  // shown wider: drawn wider, not stretched
        {"res", "plan.emf", {96, 48}, "1", 0, {96, 48}},    // resampled: the same drawing
        {"turn", "chart.wmf", {96, 192}, "", 90, {96, 192}},
    };
    for (const Object& o : objects) {
      TXMLWebComponent* c = add(dir_ + o.file, o.size, o.id);
      c->SetAttr("alt", o.id);
      c->SetAttr("resample", o.resample);
      if (o.angle) c->SetAttrInt("angle", o.angle);
    }
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
    const QString html = QString::fromUtf8(readFile(job.OutputFolder + site_.GetPageAt(0)->GetFileName()));
    for (const Object& o : objects) {
      SCOPED_TRACE(o.id);
      const QString src = shownPicture(html, o.id);
      ASSERT_FALSE(src.isEmpty()) << html.toStdString();
      EXPECT_TRUE(src.startsWith("images/") && src.endsWith(format.ext)) << src.toStdString();
      const QString file = job.OutputFolder + src;
      EXPECT_EQ(PictureFormatOfFile(file), format.format);
      QImage img;
      ASSERT_TRUE(LoadPicture(file, &img));
      ASSERT_EQ(img.size(), o.picture);
      const int w = img.width(), h = img.height();
      if (o.angle == 0) {
        // Black on the left, nothing on the right, at any size.
        EXPECT_GT(darkShare(img, QRect(2, 2, w / 2 - 4, h - 4)), 0.95);
        EXPECT_EQ(darkShare(img, QRect(w / 2 + 2, 2, w / 2 - 4, h - 4)), 0.0);
        EXPECT_EQ(qAlpha(img.pixel(w - 1, h - 1)), 0);
      } else {
        // Turned: the black half is now at the top or the bottom.
        const double top = darkShare(img, QRect(2, 2, w - 4, h / 2 - 4));
        const double bottom = darkShare(img, QRect(2, h / 2 + 2, w - 4, h / 2 - 4));
        EXPECT_GT(std::max(top, bottom), 0.95);
        EXPECT_EQ(std::min(top, bottom), 0.0);
      }
    }
    // No metafile goes out.
    for (QDirIterator it(job.OutputFolder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      const QString f = it.next();
      EXPECT_FALSE(f.endsWith(".wmf") || f.endsWith(".emf")) << f.toStdString();
      EXPECT_FALSE(LooksLikeMetafile(readFile(f).left(64))) << f.toStdString();
    }
  }
}

// A page whose previews were built before the object changed size is
// drawn again for the export, at the new size.
TEST_F(MetafilePictureTest, AnExportDrawsAMetafileAgainWhenItsObjectChangedSize) {
  PictureExt = ".png";
  TXMLWebComponent* c = add(dir_ + "plan.emf", {192, 96}, "e");
  c->SetAttr("alt", "e");
  TXMLWebPage* page = site_.GetPageAt(0);
  BuildPagePreviews(page, TempFolder);
  const QString first = c->GetAttr("previewfile");
  ASSERT_TRUE(first.endsWith(".png")) << first.toStdString();
  EXPECT_EQ(QImage(first).size(), QSize(192, 96));
  ASSERT_FALSE(page->GetPreviewsStale());

  c->SetWidth(300);
  c->SetHeight(150);
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  const QString src = shownPicture(QString::fromUtf8(readFile(job.OutputFolder + page->GetFileName())), "e");
  ASSERT_FALSE(src.isEmpty());
  const QImage img(job.OutputFolder + src);
  ASSERT_EQ(img.size(), QSize(300, 150));
  EXPECT_GT(darkShare(img, QRect(2, 2, 146, 146)), 0.95);
  EXPECT_EQ(darkShare(img, QRect(152, 2, 146, 146)), 0.0);
}

// Pages only: nothing is drawn for sending, but a page whose object still
// names the metafile itself names the picture a full publication sends.
TEST_F(MetafilePictureTest, PagesOnlyNameTheDrawnPicture) {
  PictureExt = ".png";
  TXMLWebComponent* c = add(dir_ + "chart.wmf", {192, 96}, "w");
  c->SetAttr("alt", "w");
  TSitePublishInfo job;
  job.Mode = pmPagesOnly;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  const QString html = QString::fromUtf8(readFile(job.OutputFolder + site_.GetPageAt(0)->GetFileName()));
  EXPECT_EQ(shownPicture(html, "w"), "images/chart.png") << html.toStdString();
  EXPECT_FALSE(QFileInfo::exists(job.OutputFolder + "images/chart.wmf"));
}

// The preview a picture object shows in the editor: a metafile is drawn at
// the size the object shows it, inside its border, and drawn again only
// when that changes. Any other picture keeps its own file.
TEST_F(MetafilePictureTest, PreviewIsTheDrawingAtTheObjectsSize) {
  PictureExt = ".gif";
  TXMLWebComponent* c = add(dir_ + "chart.wmf", {100, 60}, "w");
  EXPECT_TRUE(IsMetafilePicture(c));
  BuildComponentPreview(c, TempFolder);
  const QString preview = c->GetAttr("previewfile");
  ASSERT_TRUE(preview.startsWith(TempFolder) && preview.endsWith(".gif")) << preview.toStdString();
  QImage img;
  ASSERT_TRUE(LoadPicture(preview, &img));
  EXPECT_EQ(img.size(), QSize(100, 60));
  EXPECT_GT(darkShare(img, QRect(2, 2, 46, 56)), 0.95);
  BuildComponentPreview(c, TempFolder);
  EXPECT_EQ(c->GetAttr("previewfile"), preview);  // current: kept

  c->SetAttrInt("borderstyle", 1);
  c->SetAttrInt("borderwidth", 5);
  BuildComponentPreview(c, TempFolder);
  ASSERT_TRUE(LoadPicture(c->GetAttr("previewfile"), &img));
  EXPECT_EQ(img.size(), QSize(90, 50));
  // Another format for drawn pictures: drawn again in it.
  PictureExt = ".png";
  BuildComponentPreview(c, TempFolder);
  EXPECT_TRUE(c->GetAttr("previewfile").endsWith(".png"));
  EXPECT_EQ(PictureFormatOfFile(c->GetAttr("previewfile")), PictureFormat::Png);

  // A picture file keeps its preview; a metafile under a picture's name is
  // still a metafile; a broken one draws nothing and keeps its file.
  makePicture(dir_ + "photo.png", 20, 10, Qt::red);
  ASSERT_TRUE(writeFile(dir_ + "looks.png", halfBlackWmf()));
  QByteArray broken = halfBlackWmf();
  broken.truncate(30);
  ASSERT_TRUE(writeFile(dir_ + "broken.wmf", broken));
  struct Case {
    const char* file;
    bool metafile;
    bool drawn;
  };
  for (const Case& tc : {Case{"photo.png", false, false}, Case{"looks.png", true, true},
                         Case{"broken.wmf", true, false}}) {
    SCOPED_TRACE(tc.file);
    TXMLWebComponent* o = add(dir_ + tc.file, {40, 20}, tc.file);
    EXPECT_EQ(IsMetafilePicture(o), tc.metafile);
    BuildComponentPreview(o, TempFolder);
    const QString shown = o->GetAttr("previewfile");
    EXPECT_EQ(shown == dir_ + tc.file, !tc.drawn) << shown.toStdString();
    if (tc.drawn) {
      EXPECT_EQ(QImage(shown).size(), QSize(40, 20));
    }
  }
}

// Turning a metafile picture from the editor writes the turned drawing in
// the format its name asks for.
TEST_F(MetafilePictureTest, TurningAMetafileWritesADrawnPicture) {
  int w = 0, h = 0;
  const QString out = dir_ + "turned.png";
  ASSERT_TRUE(RotateGraphicFileToFile(false, 90, dir_ + "plan.emf", out, &w, &h));
  EXPECT_EQ(QSize(w, h), QSize(96, 192));
  EXPECT_EQ(PictureFormatOfFile(out), PictureFormat::Png);
  EXPECT_EQ(QImage(out).size(), QSize(96, 192));
  // A name whose format browsers show only as a copy of a file is refused.
  EXPECT_FALSE(RotateGraphicFileToFile(false, 90, dir_ + "plan.emf", dir_ + "turned.wmf", &w, &h));
}

// Pictures of every record family placed on a page: the exported page
// shows each as the picture it draws (in GIF and PNG), and the editor's
// preview of the object draws it too, black on its upper-left quarter only.
TEST_F(MetafilePictureTest, EveryRecordFamilyIsPublishedAsItDraws) {
  const auto pictures = QuarterFamilyPictures();
  const auto expectQuarter = [](const QImage& img, const std::string& where) {
    ASSERT_EQ(img.size(), QSize(96, 96)) << where;
    EXPECT_GT(darkShare(img, QRect(3, 3, 42, 42)), 0.95) << where;
    EXPECT_EQ(darkShare(img, QRect(52, 0, 44, 96)), 0.0) << where;
    EXPECT_EQ(darkShare(img, QRect(0, 52, 96, 44)), 0.0) << where;
  };
  for (const char* ext : {".gif", ".png"}) {
    PictureExt = ext;
    site_.NewSite();
    std::vector<std::string> ids;
    for (size_t i = 0; i < pictures.size(); ++i) {
      const QString file = dir_ + QStringLiteral("family%1%2").arg(i).arg(pictures[i].name[0] == 'E' ? ".emf" : ".wmf");
      ASSERT_TRUE(writeFile(file, pictures[i].data));
      TXMLWebComponent* c = add(file, {96, 96}, QStringLiteral("f%1").arg(i));
      c->SetAttrInt("originwidth", 96);
      c->SetAttr("alt", QStringLiteral("f%1").arg(i));
      BuildComponentPreview(c, TempFolder);
      QImage preview;
      ASSERT_TRUE(LoadPicture(c->GetAttr("previewfile"), &preview)) << pictures[i].name;
      expectQuarter(preview, std::string(pictures[i].name) + ", preview " + ext);
    }
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
    const QString html = QString::fromUtf8(readFile(job.OutputFolder + site_.GetPageAt(0)->GetFileName()));
    for (size_t i = 0; i < pictures.size(); ++i) {
      const QString src = shownPicture(html, QStringLiteral("f%1").arg(i));
      ASSERT_FALSE(src.isEmpty()) << pictures[i].name;
      QImage img;
      ASSERT_TRUE(LoadPicture(job.OutputFolder + src, &img)) << src.toStdString();
      expectQuarter(img, std::string(pictures[i].name) + ", published " + ext);
    }
  }
}

// Every metafile a page's export draws, on whichever thread, charges one
// budget of that page: what the pictures drew together is what it counts.
TEST_F(MetafilePictureTest, AllTheMetafilesOfAPageShareOneBudget) {
  const PageMetafileBudgets exporting;
  const std::shared_ptr<MetafileBudgetGroup> budget = PageMetafileBudget(site_.GetPageAt(0));
  EXPECT_EQ(budget, PageMetafileBudget(site_.GetPageAt(0)));
  qint64 records = 0;
  for (int i = 0; i < 6; ++i) {
    // Of different colours: none is the drawing of another.
    const QByteArray data = EmfBuilder().solidBrush(quint32(i * 0x101010), 1).rectangle(0, 0, 96, 48).bytes();
    const QString file = dir_ + QStringLiteral("part%1.emf").arg(i);
    ASSERT_TRUE(writeFile(file, data));
    add(file, {96, 48}, QStringLiteral("p%1").arg(i));
    MetafileBudget one;
    ASSERT_FALSE(RenderMetafile(data, QSize(), &one).isNull());
    records += one.used(MetafileCost::Records);
  }
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  EXPECT_GE(budget->used(MetafileCost::Records), records);
  EXPECT_FALSE(budget->spent());
}

}  // namespace
}  // namespace tavolin::test
