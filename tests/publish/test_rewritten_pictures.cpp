// Pictures the output writes again (resampled to the size an object shows
// them, turned, made small for a gallery) go out under a name whose
// extension says what the file holds: browsers and servers go by the name,
// and a PNG named ".svg" is a broken picture on every page.
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "editor/ChromiumCheck.h"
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
#include "publish/gwGraphic.h"
#include "publish/MetafilePictures.h"
#include "platform/metafile/MetafileBudget.h"
#include "common/MetafileBuilder.h"
#include "common/PictureBytes.h"
#include "common/TextDrawing.h"

#include <time.h>

namespace tavolin::test {
namespace {

// A drawing of 128 x 128: a green square on white.
const QByteArray kLogo =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\">"
    "<rect width=\"128\" height=\"128\" fill=\"#ffffff\"/><rect x=\"16\" y=\"16\" width=\"96\" height=\"96\" "
    "fill=\"#20a040\"/></svg>";

// What a file's bytes are, by its first bytes: a picture format, or "svg".
QString kindOfBytes(const QByteArray& bytes) {
  const PictureFormat f = PictureFormatFromData(bytes.left(16));
  if (f != PictureFormat::Unknown) return PictureFormatExt(f);
  if (bytes.trimmed().startsWith("<svg") || bytes.trimmed().startsWith("<?xml")) return ".svg";
  return "?";
}

// What a name says it is, as a server and a browser read it.
QString kindOfName(const QString& name) {
  const QString ext = QFileInfo(name).suffix().toLower();
  if (ext == "svg") return ".svg";
  const PictureFormat f = PictureFormatFromExt(name);
  return f == PictureFormat::Unknown ? "?" : PictureFormatExt(f);
}

class NoTextRenderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

class RewrittenPictureTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    RegisterPreviewBuilder();
    SetPublishRenderer(&renderer_);
    dir_ = makeTempDir(QStringLiteral("pictures"));
    ASSERT_TRUE(writeFile(dir_ + "logo.svg", kLogo));
    makePicture(dir_ + "photo.png", 64, 48, Qt::red);
    makePicture(dir_ + "photo.jpg", 64, 48, Qt::blue);
    {
      QImage gif(64, 48, QImage::Format_RGB32);
      gif.fill(Qt::green);
      ASSERT_TRUE(SaveGif(gif, dir_ + "photo.gif"));
    }
    makePicture(dir_ + "photo.bmp", 64, 48, Qt::yellow);
    // A PNG under a JPEG's name.
    makePicture(dir_ + "lying.png", 64, 48, Qt::cyan);
    ASSERT_TRUE(QFile::rename(dir_ + "lying.png", dir_ + "lying.jpg"));
    site_.NewSite();
    CurrentSite = &site_;
  }
  void TearDown() override {
    SetPublishRenderer(nullptr);
    PublishTest::TearDown();
  }
  TXMLWebComponent* add(const QString& id, const QString& file, QSize own, QSize shown) {
    TXMLWebPage* page = site_.GetPageAt(0);
    auto made = page->NewComponent(ckImage);
    TXMLWebComponent* c = made.get();
    c->SetId(id);
    c->SetLeft(10 + 140 * page->GetComponentCount());
    c->SetTop(10);
    c->SetWidth(shown.width());
    c->SetHeight(shown.height());
    c->SetAttr("src", file);
    c->SetAttr("previewfile", file);
    c->SetAttr("alt", id);
    c->SetAttrInt("originwidth", own.width());
    c->SetAttrInt("originheight", own.height());
    page->AddComponent(std::move(made));
    return c;
  }
  // A gallery of the given files (their own sizes in widths and heights)
  // that shows 50 x 50 small pictures of them named "tn_...".
  void addGallery(const QString& files, const QString& widths, const QString& heights) {
    TXMLWebPage* page = site_.GetPageAt(0);
    auto made = page->NewComponent(ckGallery);
    TXMLWebComponent* g = made.get();
    g->SetId("gallery");
    g->SetLeft(10);
    g->SetTop(300);
    g->SetWidth(400);
    g->SetHeight(200);
    g->SetAttr("files", files);
    g->SetAttr("imgwidths", widths);
    g->SetAttr("imgheights", heights);
    g->SetAttrInt("thumb", 1);
    g->SetAttrInt("thumbwidth", 50);
    g->SetAttrInt("thumbheight", 50);
    g->SetAttrInt("maintain", 1);
    g->SetAttr("prefix", "tn_");
    page->AddComponent(std::move(made));
  }
  // Where each published name's bytes are: the exported file, or the local
  // file a publication sends.
  static QHash<QString, QString> publishedFiles(const TSitePublishInfo& job, bool localExport) {
    QHash<QString, QString> files;
    for (const TPublishPair& p : job.Pictures())
      files.insert(job.PictureSubFolder + "/" + p.target,
                   localExport ? job.OutputFolder + job.PictureSubFolder + "/" + p.target : p.local);
    return files;
  }
  static QString shownPicture(const QString& html, const QString& alt) {
    const QRegularExpression img("<img src=\"([^\"]+)\" alt=\"" + alt + "\"");
    const QRegularExpressionMatch m = img.match(html);
    return m.hasMatch() ? m.captured(1) : QString();
  }

  NoTextRenderer renderer_;
  TXMLWebSite site_;
  QString dir_;
};

// Every kind of picture object that writes its file again, and the gallery's
// small pictures: exported and published, each file's bytes are what its
// name says, at the size the page shows, and a browser shows every picture.
TEST_F(RewrittenPictureTest, PicturesWrittenAgainAreNamedForWhatTheyHold) {
  struct Case {
    const char* id;
    const char* file;
    QSize own, shown;
    int angle;
    const char* kind;  // of the published file
    QSize picture;     // as published
  } cases[] = {
      {"svgsmaller", "logo.svg", {128, 128}, {116, 116}, 0, ".png", {116, 116}},
      {"svglarger", "logo.svg", {128, 128}, {200, 150}, 0, ".png", {200, 150}},
      {"svgturned", "logo.svg", {128, 128}, {128, 128}, 90, ".png", {128, 128}},
      {"svgown", "logo.svg", {128, 128}, {128, 128}, 0, ".svg", {}},
      {"png", "photo.png", {64, 48}, {32, 24}, 0, ".png", {32, 24}},
      {"jpg", "photo.jpg", {64, 48}, {32, 24}, 0, ".jpg", {32, 24}},
      {"gif", "photo.gif", {64, 48}, {32, 24}, 0, ".gif", {32, 24}},
      {"bmp", "photo.bmp", {64, 48}, {32, 24}, 0, ".bmp", {32, 24}},
      {"jpgturned", "photo.jpg", {64, 48}, {48, 64}, 270, ".jpg", {48, 64}},
      {"lying", "lying.jpg", {64, 48}, {32, 24}, 0, ".jpg", {32, 24}},
      {"lyingturned", "lying.jpg", {64, 48}, {48, 64}, 90, ".jpg", {48, 64}},
  };
  for (const Case& c : cases) {
    TXMLWebComponent* o = add(c.id, dir_ + c.file, c.own, c.shown);
    o->SetAttrInt("resample", 1);
    if (c.angle) o->SetAttrInt("angle", c.angle);
  }
  // A gallery whose small pictures are 50 x 50 at most: the drawing's is a
  // PNG, and so is the small one of a drawing smaller than that.
  ASSERT_TRUE(writeFile(dir_ + "icon.svg", QByteArray(kLogo).replace("\"128\"", "\"40\"")));
  addGallery(dir_ + "logo.svg," + dir_ + "photo.jpg," + dir_ + "icon.svg," + dir_ + "photo.gif", "128,64,40,64",
             "128,48,40,48");

  for (const bool localExport : {true, false}) {
    SCOPED_TRACE(localExport ? "export" : "publication");
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    ASSERT_TRUE(PublishSite(&site_, &job, localExport)) << job.Errors().join('\n').toStdString();
    const QString page = site_.GetPageAt(0)->GetFileName();
    const QString html = QString::fromUtf8(readFile(job.OutputFolder + page));
    const QHash<QString, QString> files = publishedFiles(job, localExport);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      const QString src = shownPicture(html, c.id);
      ASSERT_FALSE(src.isEmpty()) << html.toStdString();
      ASSERT_TRUE(files.contains(src)) << src.toStdString();
      const QByteArray bytes = readFile(files.value(src));
      EXPECT_EQ(kindOfName(src).toStdString(), c.kind);
      EXPECT_EQ(kindOfBytes(bytes).toStdString(), c.kind);
      if (c.picture.isValid()) {
        QImage img;
        ASSERT_TRUE(LoadPictureData(bytes, &img));
        EXPECT_EQ(img.size(), c.picture);
      }
    }
    // Every picture sent is what its name says, the gallery's too.
    int thumbs = 0;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
      SCOPED_TRACE(it.key().toStdString());
      EXPECT_EQ(kindOfName(it.key()), kindOfBytes(readFile(it.value())));
      if (QFileInfo(it.key()).fileName().startsWith("tn_")) ++thumbs;
    }
    EXPECT_EQ(thumbs, 4);
    for (const char* thumb : {"tn_logo.png", "tn_icon.png", "tn_photo.jpg", "tn_photo.gif"})
      EXPECT_TRUE(html.contains(QString::fromLatin1(thumb))) << thumb;
    if (localExport) {
      // A reader of the exported page sees every picture.
      const QString seen = chromiumCheck(job.OutputFolder, page);
      if (!seen.isEmpty()) {
        EXPECT_EQ(seen.toStdString(), "loaded " + std::to_string(std::size(cases) + 4) + " broken 0 errors 0");
      }
    }
  }
}

// The names a picture written again takes, and the resampler's refusal to
// write a file under a name of another kind.
TEST_F(RewrittenPictureTest, TheNameOfAPictureWrittenAgain) {
  const struct {
    const char* source;
    const char* ext;
    const char* thumb;  // of a gallery with the prefix "tn_"
  } cases[] = {
      {"logo.svg", ".png", "tn_logo.png"},   {"a/b\\Logo.SVG", ".png", "tn_Logo.png"},
      {"photo.JPG", ".JPG", "tn_photo.JPG"}, {"photo.jpeg", ".jpeg", "tn_photo.jpeg"},
      {"photo.jpe", ".jpg", "tn_photo.jpg"}, {"old.dib", ".bmp", "tn_old.bmp"},
      {"icon.ico", ".png", "tn_icon.png"},   {"anim.gif", ".gif", "tn_anim.gif"},
      {"shot.png", ".png", "tn_shot.png"},   {"noext", ".png", "tn_noext.png"},
      {"pic.webp", ".png", "tn_pic.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(RewrittenPictureExt(c.source).toStdString(), c.ext);
    EXPECT_EQ(GalleryThumbName("tn_", c.source).toStdString(), c.thumb);
  }
  const QString out = makeTempDir("resized");
  EXPECT_TRUE(ResizeImageFile(dir_ + "logo.svg", out + "a.png", 58, 58));
  EXPECT_EQ(kindOfBytes(readFile(out + "a.png")), ".png");
  EXPECT_EQ(QImage(out + "a.png").size(), QSize(58, 58));
  EXPECT_FALSE(ResizeImageFile(dir_ + "logo.svg", out + "b.svg", 58, 58));
  EXPECT_FALSE(QFileInfo::exists(out + "b.svg"));
  EXPECT_TRUE(ResizeImageFile(dir_ + "lying.jpg", out + "c.jpg", 32, 24));
  EXPECT_EQ(kindOfBytes(readFile(out + "c.jpg")), ".jpg");
  int w = 0, h = 0;
  EXPECT_TRUE(RotateGraphicFileToFile(false, 90, dir_ + "logo.svg", out + "d.png", &w, &h));
  EXPECT_EQ(kindOfBytes(readFile(out + "d.png")), ".png");
  EXPECT_FALSE(RotateGraphicFileToFile(false, 90, dir_ + "logo.svg", out + "e.svg", &w, &h));
  EXPECT_FALSE(QFileInfo::exists(out + "e.svg"));
}

// fills gradient-filled squares over the whole of a side x side drawing.
QByteArray gradientFills(int side, int fills) {
  QByteArray body = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(side) + "\" height=\"" +
                    QByteArray::number(side) + "\"><defs><linearGradient id=\"g\"><stop offset=\"0\" "
                    "stop-color=\"#f00\"/><stop offset=\"1\" stop-color=\"#00f\"/></linearGradient></defs>";
  for (int i = 0; i < fills; ++i)
    body += "<rect width=\"" + QByteArray::number(side) + "\" height=\"" + QByteArray::number(side) + "\" fill=\"url(#g)\"/>";
  return body + "</svg>";
}

// A page holding SVG pictures past the drawing budget (13,000 gradient fills
// over 2000 x 2000, as an SVG file and under a PNG's name) beside ordinary
// ones (a large plain picture, an icon), each shown at another size than its
// own, and a gallery of small pictures: exported and published, the ordinary
// ones go out drawn at the size the page shows them; the others are counted,
// never drawn (drawn, each takes minutes), named with why in the job's
// notes, and the page shows their files as they are. At a gallery's small
// size the same drawing is cheap, and drawn.
TEST_F(RewrittenPictureTest, PicturesPastTheDrawingBudgetAreNamedAndNotDrawn) {
  const QByteArray gradients = gradientFills(2000, 13000);
  ASSERT_TRUE(writeFile(dir_ + "gradient.svg", gradients));
  ASSERT_TRUE(writeFile(dir_ + "drawing.png", gradients));
  QByteArray plain = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\"><rect width=\"2000\" "
                     "height=\"2000\" fill=\"#ffffff\"/>";
  for (int i = 0; i < 400; ++i)
    plain += "<circle cx=\"" + QByteArray::number(50 + (i % 20) * 95) + "\" cy=\"" +
             QByteArray::number(50 + (i / 20) * 95) + "\" r=\"40\" fill=\"#208040\"/>";
  ASSERT_TRUE(writeFile(dir_ + "plain.svg", plain + "</svg>"));
  ASSERT_TRUE(writeFile(dir_ + "icon.svg", QByteArray(kLogo).replace("\"128\"", "\"24\"")));
  const struct Case {
    const char* id;
    const char* file;
    QSize own, shown;
    bool drawn;
  } cases[] = {
      {"gradients", "gradient.svg", {2000, 2000}, {1000, 1000}, false},
      {"namedpng", "drawing.png", {2000, 2000}, {600, 600}, false},
      {"plain", "plain.svg", {2000, 2000}, {500, 500}, true},
      {"icon", "icon.svg", {24, 24}, {48, 48}, true},
  };
  for (const Case& c : cases) add(c.id, dir_ + c.file, c.own, c.shown)->SetAttrInt("resample", 1);
  addGallery(dir_ + "gradient.svg", "2000", "2000");
  for (const bool localExport : {true, false}) {
    SCOPED_TRACE(localExport ? "export" : "publication");
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    ASSERT_TRUE(PublishSite(&site_, &job, localExport)) << job.Errors().join('\n').toStdString();
    const QString html = QString::fromUtf8(readFile(job.OutputFolder + site_.GetPageAt(0)->GetFileName()));
    const QHash<QString, QString> files = publishedFiles(job, localExport);
    const QString notes = job.Notes().join('\n');
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      const QString src = shownPicture(html, c.id);
      ASSERT_TRUE(files.contains(src)) << src.toStdString() << html.toStdString();
      const QByteArray bytes = readFile(files.value(src));
      const QStringList named = job.Notes().filter(dir_ + c.file);
      if (c.drawn) {
        EXPECT_TRUE(named.isEmpty()) << notes.toStdString();
        QImage img;
        ASSERT_TRUE(LoadPictureData(bytes, &img));
        EXPECT_EQ(kindOfBytes(bytes), ".png");
        EXPECT_EQ(img.size(), c.shown);
        continue;
      }
      // The file as it is, named once with why.
      EXPECT_EQ(bytes, gradients);
      ASSERT_EQ(named.size(), 1) << notes.toStdString();
      EXPECT_TRUE(named.first().contains("fills and strokes paint more than")) << named.first().toStdString();
    }
    QImage thumb;
    ASSERT_TRUE(files.contains(job.PictureSubFolder + "/tn_gradient.png")) << html.toStdString();
    ASSERT_TRUE(LoadPictureData(readFile(files.value(job.PictureSubFolder + "/tn_gradient.png")), &thumb));
    EXPECT_EQ(thumb.size(), QSize(50, 50));
  }
}

// Processor time of the whole process (every thread), in seconds.
double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A page of three turned copies, a copy shown at another size and a gallery
// of a drawing of 600 lines of 1,000 letters in nine scripts, within every
// other limit of the reader: each letter is shaped and outlined through the
// faces that hold it whenever it is drawn, so it is judged by its letters,
// counted before any of it is laid out. Exported and published within a few
// seconds of processor time on any machine, whatever faces it has; each
// copy goes out as the file is, named by its own file and why, never by a
// picture the program meant to make of it.
TEST_F(RewrittenPictureTest, TurnedCopiesOfADrawingOfTooMuchTextAreNamedByTheirFile) {
  const QByteArray text = TextHeavyDrawing(600, 1000);
  ASSERT_GT(text.size(), 1000 * 1000);
  ASSERT_TRUE(writeFile(dir_ + "letters.svg", text));
  const struct Case {
    const char* id;
    int angle, mirror;
    QSize shown;
  } cases[] = {
      {"turned30", 30, 0, {800, 600}},
      {"turned90", 90, 0, {600, 800}},
      {"mirrored", 0, 1, {800, 600}},
      {"resized", 0, 0, {400, 300}},
  };
  for (const Case& c : cases) {
    TXMLWebComponent* o = add(c.id, dir_ + "letters.svg", {800, 600}, c.shown);
    o->SetAttrInt("resample", 1);
    if (c.angle) o->SetAttrInt("angle", c.angle);
    if (c.mirror) o->SetAttrInt("mirror", c.mirror);
  }
  addGallery(dir_ + "letters.svg", "800", "600");
  for (const bool localExport : {true, false}) {
    SCOPED_TRACE(localExport ? "export" : "publication");
    site_.GetPageAt(0)->SetPreviewsStale(true);
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    const double before = processSeconds();
    ASSERT_TRUE(PublishSite(&site_, &job, localExport)) << job.Errors().join('\n').toStdString();
    EXPECT_LT(processSeconds() - before, 20.0);
    EXPECT_TRUE(job.Errors().isEmpty()) << job.Errors().join('\n').toStdString();
    const QString html = QString::fromUtf8(readFile(job.OutputFolder + site_.GetPageAt(0)->GetFileName()));
    const QHash<QString, QString> files = publishedFiles(job, localExport);
    const QString told = (job.Notes() + job.Errors()).join('\n');
    // Nothing the program made of it is named.
    EXPECT_FALSE(told.contains(TempFolder)) << told.toStdString();
    EXPECT_FALSE(told.contains("File not found")) << told.toStdString();
    const QStringList named = job.Notes().filter(dir_ + "letters.svg");
    ASSERT_FALSE(named.isEmpty()) << told.toStdString();
    for (const QString& line : named)
      EXPECT_TRUE(line.contains("about 600000 letters of text to draw")) << line.toStdString();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      const QString src = shownPicture(html, c.id);
      ASSERT_TRUE(files.contains(src)) << src.toStdString() << html.toStdString();
      EXPECT_EQ(readFile(files.value(src)), text);
    }
  }
}

// A drawing that holds a picture too large to draw here (30,000 x 30,000
// pixels, written into it as a PNG), used as three turned copies and one
// resized: drawn without its picture each would be a blank picture, so none
// is drawn; each goes out as the file is, named by its file and why. The same
// drawing holding a small picture is drawn, turned, as a PNG.
TEST_F(RewrittenPictureTest, TurnedCopiesOfADrawingHoldingAPictureTooLargeGoOutAsTheFile) {
  const auto drawing = [](const QByteArray& png) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"300\" "
           "height=\"200\"><image width=\"300\" height=\"200\" xlink:href=\"data:image/png;base64," +
           png.toBase64() + "\"/></svg>";
  };
  const QByteArray huge = drawing(PngClaiming(30000, 30000)), small = drawing(PngOf(30, 20, qRgb(200, 40, 40)));
  ASSERT_TRUE(writeFile(dir_ + "huge.svg", huge));
  ASSERT_TRUE(writeFile(dir_ + "small.svg", small));
  const struct Case {
    const char* id;
    const char* file;
    int angle;
    QSize shown;
    bool drawn;
  } cases[] = {
      {"huge90", "huge.svg", 90, {200, 300}, false},   {"huge180", "huge.svg", 180, {300, 200}, false},
      {"huge270", "huge.svg", 270, {200, 300}, false}, {"hugeresized", "huge.svg", 0, {150, 100}, false},
      {"small90", "small.svg", 90, {200, 300}, true},  {"smallresized", "small.svg", 0, {150, 100}, true},
  };
  for (const Case& c : cases) {
    TXMLWebComponent* o = add(c.id, dir_ + c.file, {300, 200}, c.shown);
    o->SetAttrInt("resample", 1);
    if (c.angle) o->SetAttrInt("angle", c.angle);
  }
  for (const bool localExport : {true, false}) {
    SCOPED_TRACE(localExport ? "export" : "publication");
    site_.GetPageAt(0)->SetPreviewsStale(true);
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    ASSERT_TRUE(PublishSite(&site_, &job, localExport)) << job.Errors().join('\n').toStdString();
    const QString told = (job.Notes() + job.Errors()).join('\n');
    EXPECT_TRUE(job.Errors().isEmpty()) << told.toStdString();
    EXPECT_FALSE(told.contains(TempFolder)) << told.toStdString();
    const QString html = QString::fromUtf8(readFile(job.OutputFolder + site_.GetPageAt(0)->GetFileName()));
    const QHash<QString, QString> files = publishedFiles(job, localExport);
    const QStringList named = job.Notes().filter(dir_ + "huge.svg");
    ASSERT_FALSE(named.isEmpty()) << told.toStdString();
    for (const QString& line : named)
      EXPECT_TRUE(line.contains("a picture written into it of 30000 x 30000 pixels")) << line.toStdString();
    EXPECT_TRUE(job.Notes().filter(dir_ + "small.svg").isEmpty()) << told.toStdString();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      const QString src = shownPicture(html, c.id);
      ASSERT_TRUE(files.contains(src)) << src.toStdString() << html.toStdString();
      const QByteArray bytes = readFile(files.value(src));
      if (!c.drawn) {
        EXPECT_EQ(bytes, huge);
        EXPECT_EQ(kindOfName(src), ".svg");
        continue;
      }
      QImage img;
      ASSERT_TRUE(LoadPictureData(bytes, &img));
      EXPECT_EQ(kindOfBytes(bytes), ".png");
      EXPECT_EQ(img.size(), c.shown);
      // Drawn with its picture: opaque and red in the middle, not blank.
      const QRgb middle = img.pixel(img.width() / 2, img.height() / 2);
      EXPECT_EQ(qAlpha(middle), 255);
      EXPECT_GT(qRed(middle), 150);
    }
  }
}

// The drawings of one page share one budget, as its metafiles do, the
// drawing each turned copy is made from included: past the page's share a
// turned copy is not drawn, and named with why.
TEST_F(RewrittenPictureTest, TheDrawingsOfAPageShareOneBudget) {
  // Five drawings of 400 x 400 pixels; the page may draw two and a half.
  MetafileLimits limits = MetafileBudgetGroup::Default();
  limits[MetafileCost::Decoded] = 400 * 400 * 5 / 2;
  const MetafileLimits before = PageMetafileLimits();
  SetPageMetafileLimits(limits);
  struct Restore {
    MetafileLimits limits;
    ~Restore() { SetPageMetafileLimits(limits); }
  } restore{before};
  for (int i = 0; i < 5; ++i) {
    const QString name = QStringLiteral("square%1.svg").arg(i);
    ASSERT_TRUE(writeFile(dir_ + name, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">"
                                       "<rect width=\"400\" height=\"400\" fill=\"#" +
                                           QByteArray::number(0x204060 + i * 0x101010, 16) + "\"/></svg>"));
    add(QStringLiteral("square%1").arg(i), dir_ + name, {400, 400}, {400, 400})->SetAttrInt("angle", 90);
  }
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  const QString told = (job.Notes() + job.Errors()).join('\n');
  EXPECT_TRUE(job.Errors().isEmpty()) << told.toStdString();
  const QStringList shared = job.Notes().filter("the work the page's pictures may take together was used up");
  const QStringList pngs = QDir(job.OutputFolder + job.PictureSubFolder).entryList({"*.png"});
  // Two drawn turned, the rest named and published as they are.
  EXPECT_EQ(pngs.size(), 2) << told.toStdString();
  EXPECT_EQ(shared.size(), 3) << told.toStdString();
  for (const QString& line : shared) EXPECT_TRUE(line.startsWith(dir_ + "square")) << line.toStdString();
}

// Metafiles of one page, some turned, whose shared budget runs out: the
// pictures drawn after it are drawn only as far as it went, and each is
// named so in the export's notes; none of those is kept for a later export, so the same page
// exported again with the budget whole (a quiet machine, another session)
// draws every picture whole and names none.
TEST_F(RewrittenPictureTest, MetafilesCutShortByThePagesBudgetAreNamedAndNotKept) {
  constexpr int kEllipses = 60, kPictures = 6;
  // Ellipses, then a black square over all: drawn whole, black in the middle.
  const auto lateBlack = [](int variant) {
    EmfBuilder b;
    b.solidBrush(0xFFFFFF - variant, 1);
    for (int k = 0; k < kEllipses; ++k) b.ellipse(k % 9, k % 7, 20 + k % 5, 20 + k % 3);
    return b.solidBrush(0, 2).rectangle(0, 0, 96, 96).bytes();
  };
  for (int i = 0; i < kPictures; ++i) {
    const QString file = dir_ + QStringLiteral("picture%1.emf").arg(i);
    ASSERT_TRUE(writeFile(file, lateBlack(i)));
    TXMLWebComponent* o = add(QStringLiteral("picture%1").arg(i), file, {96, 96}, {96, 96});
    // Turned copies are drawn from the metafile's picture, under the same budget.
    if (i % 3 != 0) o->SetAttrInt("angle", 90);
  }
  const QString siteFile = makeTempDir("cutsite") + "cut.wss";
  ASSERT_TRUE(site_.SaveToFile(siteFile));
  const MetafileLimits before = PageMetafileLimits();
  struct Restore {
    MetafileLimits limits;
    ~Restore() {
      SetPageMetafileLimits(limits);
      SetDrawingThreads(0);
    }
  } restore{before};
  SetDrawingThreads(1);
  ClearDrawingCache();
  // Whether each published picture is whole, and the pictures named cut.
  const auto exportSite = [&](TXMLWebSite* site, std::vector<bool>* whole, QStringList* cut) {
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    ASSERT_TRUE(PublishSite(site, &job, true)) << job.Errors().join('\n').toStdString();
    const QString html = QString::fromUtf8(readFile(job.OutputFolder + site->GetPageAt(0)->GetFileName()));
    *cut = job.Notes().filter("the picture was drawn only as far as its budget went");
    whole->clear();
    for (int i = 0; i < kPictures; ++i) {
      const QString src = shownPicture(html, QStringLiteral("picture%1").arg(i));
      QImage img;
      ASSERT_TRUE(LoadPictureData(readFile(job.OutputFolder + src), &img)) << src.toStdString();
      const QRgb mid = img.convertToFormat(QImage::Format_ARGB32).pixel(img.width() / 2, img.height() / 2);
      whole->push_back(qAlpha(mid) > 128 && qGray(mid) < 64);
    }
  };
  // The page may play about two of its pictures' records.
  MetafileLimits limits = MetafileBudgetGroup::Default();
  limits[MetafileCost::Records] = 2 * (kEllipses + 8) + 4;
  SetPageMetafileLimits(limits);
  std::vector<bool> whole;
  QStringList cut;
  exportSite(&site_, &whole, &cut);
  int drawnWhole = 0;
  for (int i = 0; i < kPictures; ++i) {
    SCOPED_TRACE(i);
    drawnWhole += whole[i];
    const QStringList named = cut.filter(dir_ + QStringLiteral("picture%1.emf:").arg(i));
    EXPECT_EQ(named.size(), whole[i] ? 0 : 1) << cut.join('\n').toStdString();
    for (const QString& line : named)
      EXPECT_TRUE(line.contains("(the work the page's pictures may take together was used up)")) << line.toStdString();
  }
  EXPECT_GE(drawnWhole, 1);
  EXPECT_LE(drawnWhole, 2);

  // Opened again and exported with the whole budget: every picture whole.
  SetPageMetafileLimits(before);
  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(siteFile), 1);
  CurrentSite = &again;
  exportSite(&again, &whole, &cut);
  EXPECT_EQ(std::count(whole.begin(), whole.end(), true), kPictures);
  EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
  CurrentSite = &site_;
}

}  // namespace
}  // namespace tavolin::test
