// A photo gallery's small pictures, as published: each is made from its own
// picture at the size the page shows it, also when the file list holds empty
// entries (the sizes stand at the places of the entries).
#include <QImage>
#include <QRegularExpression>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

// Answers every request to render a component's text as a picture with false; the fixture installs
// it as the publish renderer.
class NoTextRenderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

class PublishGallery : public PublishTest {
 protected:
  // The base setup runs first. Then the preview builder is registered and this renderer installed,
  // before the site is created and made the global CurrentSite.
  void SetUp() override {
    PublishTest::SetUp();
    RegisterPreviewBuilder();
    SetPublishRenderer(&renderer_);
    dir_ = makeTempDir(QStringLiteral("gallery"));
    site_.NewSite();
    CurrentSite = &site_;
  }
  // The renderer is uninstalled before the fixture, and renderer_ with it, is destroyed, so
  // nothing is left pointing at a dead object.
  void TearDown() override {
    SetPublishRenderer(nullptr);
    PublishTest::TearDown();
  }

  NoTextRenderer renderer_;
  TXMLWebSite site_;
  QString dir_;
};

TEST_F(PublishGallery, SmallPicturesTakeTheSizeOfTheirOwnPicturePastEmptyEntries) {
  struct Picture {
    const char* name;
    QSize size;
    QColor colour;
  };
  // Sizes that differ, so that a size read at another picture's place shows.
  const Picture pictures[] = {
      {"tall.png", {40, 100}, Qt::red},
      {"tiny.png", {30, 20}, Qt::blue},
      {"wide.jpg", {90, 70}, Qt::green},
      {"square.gif", {120, 120}, Qt::yellow},
  };
  // GIFs go through SaveGif; for the other names, QImage::save picks PNG or JPEG from the suffix.
  for (const Picture& p : pictures) {
    QImage img(p.size, QImage::Format_RGB32);
    img.fill(p.colour);
    if (QByteArray(p.name).endsWith(".gif"))
      ASSERT_TRUE(SaveGif(img, dir_ + p.name));
    else
      ASSERT_TRUE(img.save(dir_ + p.name));
  }
  const auto path = [&](int i) { return dir_ + QLatin1String(pictures[i].name); };
  const auto w = [&](int i) { return QString::number(pictures[i].size.width()); };
  const auto h = [&](int i) { return QString::number(pictures[i].size.height()); };
  struct Case {
    const char* name;
    QString files, widths, heights;
  };
  // The three lists stay aligned entry by entry. In the second, files reads empty, tall, empty,
  // tiny, blank, wide, square, and both size lists have an empty entry at each of the same places,
  // so a size looked up at the wrong index would belong to another picture.
  const Case lists[] = {
      {"no empty entry", path(0) + "," + path(1) + "," + path(2) + "," + path(3),
       w(0) + "," + w(1) + "," + w(2) + "," + w(3), h(0) + "," + h(1) + "," + h(2) + "," + h(3)},
      {"empty entries between and before", "," + path(0) + ",," + path(1) + ", ," + path(2) + "," + path(3),
       "," + w(0) + ",," + w(1) + ",," + w(2) + "," + w(3), "," + h(0) + ",," + h(1) + ",," + h(2) + "," + h(3)},
      // As the gallery dialog writes an empty entry: quoted.
      {"quoted empty entries", path(0) + ",\"\"," + path(1) + ",\"\"," + path(2) + "," + path(3),
       w(0) + ",\"\"," + w(1) + ",\"\"," + w(2) + "," + w(3), h(0) + ",\"\"," + h(1) + ",\"\"," + h(2) + "," + h(3)},
  };
  for (const Case& list : lists) {
    // Each list is published four times: with proportions kept or stretched, and exported to the
    // output folder or published.
    for (const bool maintain : {true, false}) {
      for (const bool localExport : {true, false}) {
        SCOPED_TRACE(testing::Message() << list.name << (maintain ? ", keeping proportions" : ", stretched")
                                        << (localExport ? ", exported" : ", published"));
        TXMLWebPage* page = site_.GetPageAt(0);
        while (page->GetComponentCount() > 0) page->RemoveComponent(page->GetComponent(0));
        auto made = page->NewComponent(ckGallery);
        // The raw pointer is kept for setting attributes, because made hands ownership to the page
        // below.
        TXMLWebComponent* g = made.get();
        g->SetId("gallery");
        g->SetLeft(10);
        g->SetTop(10);
        g->SetWidth(400);
        g->SetHeight(300);
        g->SetAttr("files", list.files);
        g->SetAttr("imgwidths", list.widths);
        g->SetAttr("imgheights", list.heights);
        g->SetAttrInt("thumb", 1);
        g->SetAttrInt("thumbwidth", 50);
        g->SetAttrInt("thumbheight", 50);
        g->SetAttrInt("maintain", maintain ? 1 : 0);
        g->SetAttr("prefix", "tn_");
        page->AddComponent(std::move(made));

        TSitePublishInfo job;
        job.OutputFolder = makeTempDir("out");
        ASSERT_TRUE(PublishSite(&site_, &job, localExport)) << job.Errors().join('\n').toStdString();
        const QString html = QString::fromUtf8(readFile(job.OutputFolder + page->GetFileName()));
        QHash<QString, QString> sent;  // address on the page -> file written
        // For an export, the page address maps to the copy written under the output folder; for a
        // publish, it maps to the local file the pair names.
        for (const TPublishPair& p : job.Pictures())
          sent.insert(job.PictureSubFolder + "/" + p.target,
                      localExport ? job.OutputFolder + job.PictureSubFolder + "/" + p.target : p.local);
        // Each match captures the width, height and address of one small picture as the page
        // writes it.
        const QRegularExpression img("<img border=0 width=(\\d+) height=(\\d+) src=\"([^\"]+)\"");
        int shown = 0;
        for (QRegularExpressionMatchIterator it = img.globalMatch(html); it.hasNext();) {
          const QRegularExpressionMatch m = it.next();
          const QString src = m.captured(3);
          SCOPED_TRACE(src.toStdString());
          ++shown;
          // Every small picture on the page must be one that the job sent.
          ASSERT_TRUE(sent.contains(src)) << html.toStdString();
          QImage thumb;
          ASSERT_TRUE(LoadPictureData(readFile(sent.value(src)), &thumb));
          // As large as the page shows it...
          EXPECT_EQ(thumb.width(), m.captured(1).toInt());
          EXPECT_EQ(thumb.height(), m.captured(2).toInt());
          // ... and made of its own picture.
          const Picture* own = nullptr;
          // The tn_ prefix set on the gallery ties each small picture back to its source by name.
          for (const Picture& p : pictures)
            if (src.endsWith(QLatin1String("tn_") + QLatin1String(p.name))) own = &p;
          ASSERT_TRUE(own);
          // Pictures larger than the 50 x 50 box shrink to fit it, keeping their proportions when
          // maintain is set and filling the box otherwise; smaller pictures keep their size. So
          // tall 40 x 100 becomes 20 x 50 or 50 x 50, tiny 30 x 20 stays as it is, and wide 90 x
          // 70 becomes about 50 x 38, with the tolerance of 1 allowing for rounding.
          const QSize expected = maintain && (own->size.width() > 50 || own->size.height() > 50)
                                     ? own->size.scaled(50, 50, Qt::KeepAspectRatio)
                                 : own->size.width() > 50 || own->size.height() > 50 ? QSize(50, 50)
                                                                                      : own->size;
          EXPECT_NEAR(thumb.width(), expected.width(), 1);
          EXPECT_NEAR(thumb.height(), expected.height(), 1);
          // A margin of 16 per channel at the centre allows for JPEG loss while still telling red,
          // blue, green and yellow apart.
          const QColor middle = thumb.pixel(thumb.width() / 2, thumb.height() / 2);
          EXPECT_NEAR(middle.red(), own->colour.red(), 16);
          EXPECT_NEAR(middle.green(), own->colour.green(), 16);
          EXPECT_NEAR(middle.blue(), own->colour.blue(), 16);
        }
        // Exactly four pictures must appear, whatever empty entries stand between them.
        EXPECT_EQ(shown, 4) << html.toStdString();
      }
    }
  }
}

// A gallery picture whose name holds a line break: its small picture is
// made and published under a plain name, as the picture itself is, and the
// export writes every file the page links without a failure.
TEST_F(PublishGallery, APictureWhoseNameIsNoPlainFileNameGetsItsSmallPictureToo) {
  // The file name holds a newline; the page must refer to the picture and its small picture with
  // the newline turned into an underscore.
  QImage img(80, 60, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  ASSERT_TRUE(img.save(dir_ + "a\nb.png", "PNG"));
  TXMLWebPage* page = site_.GetPageAt(0);
  auto made = page->NewComponent(ckGallery);
  TXMLWebComponent* g = made.get();
  g->SetId("gallery");
  g->SetWidth(400);
  g->SetHeight(300);
  g->SetAttr("files", dir_ + "a\nb.png");
  g->SetAttr("imgwidths", "80");
  g->SetAttr("imgheights", "60");
  g->SetAttrInt("thumb", 1);
  // 40 x 30 has the same proportions as 80 x 60, so the small picture is expected at exactly that
  // size.
  g->SetAttrInt("thumbwidth", 40);
  g->SetAttrInt("thumbheight", 30);
  g->SetAttr("prefix", "tn_");
  page->AddComponent(std::move(made));
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  const QString html = QString::fromUtf8(readFile(job.OutputFolder + page->GetFileName()));
  EXPECT_TRUE(html.contains("images/tn_a_b.png")) << html.toStdString();
  EXPECT_TRUE(html.contains("images/a_b.png")) << html.toStdString();
  QImage thumb;
  ASSERT_TRUE(thumb.load(job.OutputFolder + "images/tn_a_b.png"));
  EXPECT_EQ(thumb.size(), QSize(40, 30));
  // The picture is copied byte for byte, and the images folder holds only these two files.
  EXPECT_EQ(readFile(job.OutputFolder + "images/a_b.png"), readFile(dir_ + "a\nb.png"));
  EXPECT_EQ(QDir(job.OutputFolder + "images").entryList(QDir::Files).size(), 2);
}

// Two cameras name their pictures alike: galleries of both, on one page or
// on two, publish each small picture made of its own picture, never one
// small picture for both.
TEST_F(PublishGallery, PicturesOfOneNameFromTwoFoldersKeepTheirOwnSmallPictures) {
  const struct {
    const char* folder;
    QColor colour;
  } cameras[] = {{"one/", Qt::red}, {"two/", Qt::blue}};
  // Both files are named IMG_0001.png and have the same size; only the colour tells them apart.
  for (const auto& c : cameras) {
    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(c.colour);
    QDir().mkpath(dir_ + c.folder);
    ASSERT_TRUE(img.save(dir_ + c.folder + "IMG_0001.png"));
  }
  const auto addGallery = [&](TXMLWebPage* page, const QString& files, const QString& sizes, const char* id) {
    auto made = page->NewComponent(ckGallery);
    made->SetId(id);
    made->SetWidth(400);
    made->SetHeight(300);
    made->SetAttr("files", files);
    made->SetAttr("imgwidths", sizes);
    // Heights follow the widths list: one entry for one picture, two for two.
    made->SetAttr("imgheights", sizes == "80" ? "60" : "60,60");
    made->SetAttrInt("thumb", 1);
    made->SetAttrInt("thumbwidth", 40);
    made->SetAttrInt("thumbheight", 30);
    made->SetAttr("prefix", "tn_");
    page->AddComponent(std::move(made));
  };
  const QString one = dir_ + "one/IMG_0001.png", two = dir_ + "two/IMG_0001.png";
  for (const bool twoPages : {false, true}) {
    for (const bool localExport : {true, false}) {
      SCOPED_TRACE(testing::Message() << (twoPages ? "two galleries on two pages" : "one gallery")
                                      << (localExport ? ", exported" : ", published"));
      // A fresh site each round keeps the pictures published in one round out of the next.
      TXMLWebSite site;
      site.NewSite();
      CurrentSite = &site;
      TXMLWebPage* first = site.GetPageAt(0);
      if (twoPages) {
        auto page = site.NewPage();
        page->SetName("second");
        TXMLWebPage* second = page.get();
        site.AddPage(std::move(page));
        addGallery(first, one, "80", "gallery1");
        addGallery(second, two, "80", "gallery2");
      } else {
        addGallery(first, one + "," + two, "80,80", "gallery1");
      }
      TSitePublishInfo job;
      job.OutputFolder = makeTempDir("out");
      ASSERT_TRUE(PublishSite(&site, &job, localExport)) << job.Errors().join('\n').toStdString();
      QHash<QString, QString> sent;  // address on the page -> file written
      for (const TPublishPair& p : job.Pictures())
        sent.insert(job.PictureSubFolder + "/" + p.target,
                    localExport ? job.OutputFolder + job.PictureSubFolder + "/" + p.target : p.local);
      // Loads the file behind a page address and returns its centre colour, or an invalid colour
      // when loading fails, so a failed load also shows up as a mismatch.
      const auto colourOf = [&](const QString& address) {
        QImage img;
        EXPECT_TRUE(LoadPictureData(readFile(sent.value(address)), &img)) << address.toStdString();
        return img.isNull() ? QColor() : QColor(img.pixel(img.width() / 2, img.height() / 2));
      };
      // Captures the address each gallery entry links to, which is its full picture, and the
      // address of its small picture.
      const QRegularExpression entry("<a href=\"([^\"]+)\"[^>]*><img border=0 width=\\d+ height=\\d+ src=\"([^\"]+)\"");
      QSet<QString> thumbs;
      for (TXMLWebPage* page : site.GetPagesInOrder()) {
        const QString html = QString::fromUtf8(readFile(job.OutputFolder + page->GetFileName()));
        for (QRegularExpressionMatchIterator it = entry.globalMatch(html); it.hasNext();) {
          const QRegularExpressionMatch m = it.next();
          SCOPED_TRACE(m.captured(0).toStdString());
          thumbs.insert(m.captured(2));
          // The small picture shows what its picture shows.
          EXPECT_EQ(colourOf(m.captured(2)).name().toStdString(), colourOf(m.captured(1)).name().toStdString());
        }
      }
      // Two different small-picture addresses show that the two same-named pictures did not share
      // one.
      EXPECT_EQ(thumbs.size(), 2);
    }
  }
}

}  // namespace
}  // namespace tavolin::test
