// The pictures of an export drawn on several threads: the same files, names
// and bytes as when they are drawn one at a time while the pages are
// prepared, and a drawing that fails on a worker is reported as it always was.

#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QMap>
#include <QRegularExpression>

#include <functional>

#include <sys/stat.h>

using namespace tavolin;

namespace {

class Renderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

// Draws as the program did before pictures were made ahead: each one as
// its page's previews are built and the page is prepared, in turn.
class OneByOne : public PublishRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent* c, const QString& path) override { return inner.SaveTextAsImage(c, path); }
  bool ResamplePicture(const QString& source, int width, int height, const QString& dest) override {
    return inner.ResamplePicture(source, width, height, dest);
  }
  bool RenderShape(TXMLWebComponent* c, const QString& path) override { return inner.RenderShape(c, path); }
  void BuildPreviews(TXMLWebPage* page, const QString& folder) override { inner.BuildPreviews(page, folder); }
  Renderer inner;
};

class ExportThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPreviewBuilder();
    savedRenderer = GetPublishRenderer();
    savedExt = PictureExt;
    savedTemp = TempFolder;
    root = test::makeTempDir("exportthreads");
  }
  void TearDown() override {
    SetDrawingThreads(0);
    PictureExt = savedExt;
    TempFolder = savedTemp;
    SetPublishRenderer(savedRenderer);
  }

  using Set = std::function<void(TXMLWebComponent*)>;

  // A saved site of three pages with many shapes: every fill style of every
  // kind, with and without a border, solid rectangles drawn only for
  // publishing, picture fills, a turned picture, art text, and objects that
  // are alike on two pages; `extra` adds objects of a test's own.
  QString makeSite(const std::function<void(TXMLWebPage*, int)>& extra = {}) {
    const QString photo = root + "photo.png";
    QImage img(30, 12, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgba(x * 8, y * 20, 90, x < 4 ? 0 : 255));
    EXPECT_TRUE(SavePng(img, photo));
    TXMLWebSite site;
    site.NewSite();
    while (site.GetPageCount() < 3) {
      auto page = site.NewPage();
      page->SetName(site.NewPageName());
      site.AddPage(std::move(page));
    }
    for (int p = 0; p < 3; ++p) {
      TXMLWebPage* page = site.GetPageAt(p);
      page->EnsureComponents();
      int n = 0;
      const auto add = [&](int kind, int w, int h, const Set& set) {
        auto c = page->NewComponent(kind);
        c->SetWidth(w);
        c->SetHeight(h);
        c->SetAttr("filename", QString("p%1o%2").arg(p).arg(++n));
        set(c.get());
        page->AddComponent(std::move(c));
      };
      for (int kind : {ckShape, ckRoundRect, ckEllipse})
        for (int style = -1; style <= 18; ++style) {
          if (style == 0 && kind == ckShape) continue;  // below
          const int k = style + 2 * kind;
          add(kind, 30 + (k * 7 + p * 3) % 50, 16 + (k * 5) % 30, [&](TXMLWebComponent* c) {
            c->SetAttr("fillstyle", QString::number(style));
            c->SetAttr("fromcolor", ColorToHtml(TColor((k * 0x0B1D07 + p * 0x30) & 0xFFFFFF)));
            c->SetAttr("tocolor", ColorToHtml(TColor((k * 0x2A0513) & 0xFFFFFF)));
            c->SetAttr("radius", QString::number(6 + k % 20));
            if (k % 3 == 0) {
              c->SetAttr("spborder", "1");
              c->SetAttr("borderwidth", QString::number(1 + k % 4));
              c->SetAttr("bordercolor", "#102030");
            }
            if (style == -1) {
              c->SetAttr("fillimage", photo);
              c->SetAttr("fillmode", QString::number(k % 2));
            }
          });
        }
      for (int k = 0; k < 4; ++k)
        add(ckShape, 20 + k * 9 + p, 14 + k, [&](TXMLWebComponent* c) {
          c->SetAttr("fillstyle", "0");
          c->SetAttr("bgcolor", k == 3 ? QString() : ColorToHtml(TColor(0x204060 * (k + 1) + p)));
          if (k % 2) c->SetAttr("spborder", "1");
        });
      // Alike on every page: one picture for all of them.
      add(ckEllipse, 44, 22, [](TXMLWebComponent* c) {
        c->SetAttr("fillstyle", "3");
        c->SetAttr("fromcolor", "#AA0000");
      });
      add(ckImage, 24, 30, [&](TXMLWebComponent* c) {
        c->SetAttr("src", photo);
        c->SetAttr("angle", QString::number(90 * (p + 1)));
        c->SetAttr("mirror", p == 1 ? "1" : "0");
        c->SetAttr("originwidth", "30");
        c->SetAttr("originheight", "12");
        // Named as a saved site names them (otherwise by the clock).
        c->SetAttr("resamplename", QString("turned%1").arg(p));
        c->SetAttr("thumbname", QString("thumb%1").arg(p));
      });
      for (int k = 0; k < 3; ++k)
        add(ckArtText, 80, 30, [&](TXMLWebComponent* c) {
          c->SetAttr("text", QString("Art %1 on %2").arg(k).arg(p));
          c->SetAttr("fontname", k == 1 ? "DejaVu Serif" : "DejaVu Sans");
          c->SetAttr("fontsize", QString::number(14 + 4 * k));
          c->SetAttr("Shadow", k == 2 ? "1" : "0");
          c->SetAttr("Outline", k == 0 ? "1" : "0");
        });
      if (extra) extra(page, p);
    }
    const QString file = root + "site.wss";
    EXPECT_TRUE(site.SaveToFile(file));
    return file;
  }

  struct Result {
    QMap<QString, QByteArray> files;  // relative name -> bytes
    QStringList errors;               // the working folder's random names masked
    QStringList failed;               // the targets marked failed
    DrawingStats drawing;             // drawn and taken by this export
  };

  // Opens the site as a new session (fresh working folder, empty drawing
  // cache unless `keep`) and exports it all with `renderer`.
  Result exportWith(PublishRenderer* renderer, const QString& file, const QString& name, bool keep = false) {
    SetPublishRenderer(renderer);
    if (!keep) ClearDrawingCache();
    TempFolder = test::makeTempDir("work" + name);
    TXMLWebSite site;
    EXPECT_EQ(site.LoadFromFile(file), 1);
    TSitePublishInfo job;
    job.Mode = pmAll;
    job.OutputFolder = root + "out" + name + "/";
    const DrawingStats before = GetDrawingStats();
    PublishSite(&site, &job, true);
    const DrawingStats after = GetDrawingStats();
    Result r;
    r.drawing.drawn = after.drawn - before.drawn;
    r.drawing.fromCache = after.fromCache - before.fromCache;
    r.drawing.drawnAhead = after.drawnAhead - before.drawnAhead;
    QDirIterator it(job.OutputFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QByteArray bytes;
      EXPECT_TRUE(ReadWholeFile(path, &bytes)) << path.toStdString();
      r.files.insert(path.mid(job.OutputFolder.size()), bytes);
    }
    const QRegularExpression temp(QRegularExpression::escape(TempFolder) + "[^/\\s]+");
    for (QString e : job.Errors()) r.errors << e.replace(temp, "<working file>");
    for (TPublishList list : {TPublishList::Root, TPublishList::Pictures, TPublishList::Links})
      for (const TPublishPair& p : job.Pairs(list))
        if (job.IsFailed(list, p.target)) r.failed << p.target;
    return r;
  }

  // Names in which two results differ, one a line; empty when none.
  static std::string differences(const Result& a, const Result& b) {
    QStringList out;
    for (auto it = a.files.cbegin(); it != a.files.cend(); ++it)
      if (!b.files.contains(it.key())) out << "only first: " + it.key();
      else if (b.files.value(it.key()) != it.value()) out << "differs: " + it.key();
    for (auto it = b.files.cbegin(); it != b.files.cend(); ++it)
      if (!a.files.contains(it.key())) out << "only second: " + it.key();
    return out.join("\n").toStdString();
  }

  PublishRenderer* savedRenderer = nullptr;
  QString savedExt, savedTemp, root;
};

TEST_F(ExportThreadsTest, AnyNumberOfThreadsWritesTheFilesOfOneAtATime) {
  for (const char* ext : {".gif", ".png"}) {
    SCOPED_TRACE(ext);
    PictureExt = ext;
    const QString file = makeSite();
    OneByOne serial;
    const Result before = exportWith(&serial, file, QString("serial") + ext);
    ASSERT_TRUE(before.errors.isEmpty()) << before.errors.join("\n").toStdString();
    EXPECT_GT(before.drawing.drawn, 150);
    EXPECT_EQ(before.drawing.drawnAhead, 0);
    // Every drawn picture of every page is in the export.
    int pictures = 0;
    for (auto it = before.files.cbegin(); it != before.files.cend(); ++it) {
      if (!it.key().endsWith(ext) || it.key().startsWith("images/p") == false) continue;
      QImage img;
      EXPECT_TRUE(LoadPictureData(it.value(), &img)) << it.key().toStdString();
      ++pictures;
    }
    EXPECT_GT(pictures, 150);

    Renderer renderer;
    for (int threads : {1, 2, 5, 16}) {
      SCOPED_TRACE(threads);
      SetDrawingThreads(threads);
      const Result r = exportWith(&renderer, file, QString("t%1%2").arg(threads).arg(ext));
      EXPECT_EQ(differences(before, r), "");
      EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
      // Drawn ahead of the pages, all of them, alike objects once.
      EXPECT_EQ(r.drawing.drawn + r.drawing.fromCache, before.drawing.drawn + before.drawing.fromCache);
      EXPECT_EQ(r.drawing.drawnAhead, r.drawing.drawn);
      EXPECT_LE(r.drawing.drawn, before.drawing.drawn);
    }
    // Opened again: the kept pictures give the same export.
    const Result again = exportWith(&renderer, file, QString("again") + ext, true);
    EXPECT_EQ(differences(before, again), "");
    EXPECT_EQ(again.drawing.drawn, 0);
  }
}

TEST_F(ExportThreadsTest, ADrawingThatFailsOnAWorkerIsReportedAsBefore) {
  // Shapes without an area draw nothing and send nothing; a GIF wider than
  // the format allows fails, for the previews and for publishing alike.
  const QString file = makeSite([](TXMLWebPage* page, int p) {
    const auto add = [&](int kind, int w, int h, const char* style, const QString& name) {
      auto c = page->NewComponent(kind);
      c->SetWidth(w);
      c->SetHeight(h);
      c->SetAttr("fillstyle", style);
      c->SetAttr("fromcolor", "#336699");
      c->SetAttr("filename", name + QString::number(p));
      page->AddComponent(std::move(c));
    };
    add(ckRoundRect, 0, 20, "0", "flat");
    add(ckShape, 70000, 1, "5", "toowide");
    add(ckShape, 0, 0, "0", "nothing");
    add(ckEllipse, 66000, 2, "0", "wideellipse");
  });
  PictureExt = ".gif";
  OneByOne serial;
  const Result before = exportWith(&serial, file, "serial");
  ASSERT_FALSE(before.failed.isEmpty());
  ASSERT_FALSE(before.errors.isEmpty());
  for (const char* name : {"toowide1", "wideellipse2"})
    EXPECT_TRUE(before.failed.filter(name).size() == 1 || before.errors.filter(name).size() == 1)
        << name << "\n" << before.errors.join("\n").toStdString();
  for (const char* name : {"flat", "nothing"})
    EXPECT_TRUE(before.failed.filter(name).isEmpty() && before.errors.filter(name).isEmpty())
        << name << "\n" << before.errors.join("\n").toStdString();

  Renderer renderer;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetDrawingThreads(threads);
    const Result r = exportWith(&renderer, file, QString("t%1").arg(threads));
    EXPECT_EQ(r.errors.join("\n").toStdString(), before.errors.join("\n").toStdString());
    EXPECT_EQ(r.failed.join("\n").toStdString(), before.failed.join("\n").toStdString());
    EXPECT_EQ(differences(before, r), "");
    EXPECT_GT(r.drawing.drawnAhead, 150);
  }
}

// Empties the drawing cache and removes the shapes from the working folder as
// soon as they are drawn, before the pages are written (turned pictures stay:
// preparing a page scales them from there).
class Vanishing : public Renderer {
 public:
  void DrawPictures(const QList<TXMLWebPage*>& stale, const QList<TXMLWebPage*>& pages,
                    const QString& folder) override {
    Renderer::DrawPictures(stale, pages, folder);
    ClearDrawingCache();
    for (const QString& name : QDir(folder).entryList({"shape*"}, QDir::Files))
      if (QFile::remove(folder + name)) ++removed;
  }
  int removed = 0;
};

// Links of every file below folder: 1 for a file of its own.
QStringList linkedFiles(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
      out << path;
  }
  return out;
}

TEST_F(ExportThreadsTest, PicturesTakenOrDrawnForTheExportAreFilesOfTheirOwnThoughTheirSourcesGo) {
  PictureExt = ".gif";
  const QString file = makeSite();
  OneByOne serial;
  const Result before = exportWith(&serial, file, "serial");
  ASSERT_TRUE(before.errors.isEmpty()) << before.errors.join("\n").toStdString();

  // Taken from the cache: the cache's entries and the working folder's
  // pictures share their files, the export has files of its own.
  Renderer renderer;
  SetDrawingThreads(3);
  exportWith(&renderer, file, "fill");
  const Result kept = exportWith(&renderer, file, "kept", true);
  EXPECT_EQ(kept.drawing.drawn, 0);
  EXPECT_GT(kept.drawing.fromCache, 150);
  EXPECT_EQ(differences(before, kept), "");
  EXPECT_EQ(linkedFiles(root + "outkept/").join("\n").toStdString(), "");
  EXPECT_FALSE(linkedFiles(TempFolder).isEmpty());  // the working folder's share the cache's

  // Drawn, then the cache emptied and the working pictures removed before a
  // page is written: the export still holds every picture, as it was drawn.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Vanishing vanishing;
    if (keep) exportWith(&renderer, file, "refill");
    const Result r = exportWith(&vanishing, file, keep ? "gonekept" : "gone", keep);
    EXPECT_GT(vanishing.removed, 150);
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
    EXPECT_EQ(differences(before, r), "");
    EXPECT_EQ(linkedFiles(root + (keep ? "outgonekept/" : "outgone/")).join("\n").toStdString(), "");
  }
}

// What an export found current holds only while it runs: afterwards a change
// of the object, or its picture gone, makes it stale again.
TEST_F(ExportThreadsTest, DrawingsCheckedByAnExportAreCheckedAgainAfterIt) {
  PictureExt = ".gif";
  const QString file = makeSite();
  Renderer renderer;
  SetPublishRenderer(&renderer);
  ClearDrawingCache();
  TempFolder = test::makeTempDir("workchecked");
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(file), 1);
  TSitePublishInfo job;
  job.Mode = pmAll;
  job.OutputFolder = root + "outchecked/";
  ASSERT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join("\n").toStdString();
  std::vector<TXMLWebComponent*> shapes;
  for (int p = 0; p < site.GetPageCount(); ++p)
    for (int i = 0; i < site.GetPageAt(p)->GetComponentCount(); ++i) {
      TXMLWebComponent* c = site.GetPageAt(p)->GetComponent(i);
      if (c->GetType() == ckEllipse && !c->GetDrawnFile().isEmpty()) shapes.push_back(c);
    }
  ASSERT_GE(shapes.size(), 3u);
  for (TXMLWebComponent* c : shapes) EXPECT_TRUE(IsDrawingCurrent(c, c->GetDrawnFile()));
  shapes[0]->SetAttr("tocolor", "#123456");
  EXPECT_FALSE(IsDrawingCurrent(shapes[0], shapes[0]->GetDrawnFile()));
  ASSERT_TRUE(QFile::remove(shapes[1]->GetDrawnFile()));
  EXPECT_FALSE(IsDrawingCurrent(shapes[1], shapes[1]->GetDrawnFile()));
  EXPECT_TRUE(IsDrawingCurrent(shapes[2], shapes[2]->GetDrawnFile()));
  // The next export draws both again and exports them as they are now,
  // under the names they have: the site keeps what it holds.
  QStringList named;
  for (const TXMLWebComponent* c : shapes) named << c->GetAttr("previewfile");
  const DrawingStats was = GetDrawingStats();
  TSitePublishInfo again;
  again.Mode = pmAll;
  again.OutputFolder = root + "outchecked2/";
  for (int p = 0; p < site.GetPageCount(); ++p) site.GetPageAt(p)->SetPreviewsStale(true);
  ASSERT_TRUE(PublishSite(&site, &again, true)) << again.Errors().join("\n").toStdString();
  EXPECT_EQ(GetDrawingStats().drawn - was.drawn, 1);  // the removed one comes from the cache
  EXPECT_TRUE(IsDrawingCurrent(shapes[0], shapes[0]->GetDrawnFile()));
  EXPECT_TRUE(IsDrawingCurrent(shapes[1], shapes[1]->GetDrawnFile()));
  for (size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(shapes[i]->GetAttr("previewfile"), named[qsizetype(i)]) << i;
    EXPECT_EQ(shapes[i]->GetDrawnFile(), named[qsizetype(i)]) << i;
  }
}

}  // namespace
