// Drawn pictures kept between sessions: a site opened again exports without
// drawing what has not changed, anything that changes a picture (its
// attributes, the picture format, the file it is made from) draws it anew,
// and damaged cache entries are drawn again rather than used.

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
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace tavolin;

namespace {

class Renderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

QByteArray bytesOf(const QString& path) {
  QByteArray b;
  ReadWholeFile(path, &b);
  return b;
}

class DrawingCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPreviewBuilder();
    savedRenderer = GetPublishRenderer();
    SetPublishRenderer(&renderer);
    savedExt = PictureExt;
    savedTemp = TempFolder;
    PictureExt = ".gif";
    ClearDrawingCache();
    root = test::makeTempDir("drawcache");
  }
  void TearDown() override {
    PictureExt = savedExt;
    TempFolder = savedTemp;
    SetPublishRenderer(savedRenderer);
  }

  // A saved site of one page with two gradient shapes, a rounded rectangle,
  // a shape drawn only for publishing (fill style 0) and, when given, a
  // turned picture of `photo`.
  QString makeSite(const QString& photo = QString()) {
    TXMLWebSite site;
    site.NewSite();
    TXMLWebPage* page = site.GetPageAt(0);
    page->EnsureComponents();
    auto add = [&](int kind, const std::function<void(TXMLWebComponent*)>& set) {
      auto c = page->NewComponent(kind);
      c->SetWidth(40);
      c->SetHeight(20);
      c->SetAttr("filename", "obj" + QString::number(page->GetComponentCount()));
      set(c.get());
      page->AddComponent(std::move(c));
    };
    add(ckShape, [](TXMLWebComponent* c) {
      c->SetAttr("fillstyle", "1");
      c->SetAttr("fromcolor", "#FF0000");
      c->SetAttr("tocolor", "#0000FF");
    });
    add(ckShape, [](TXMLWebComponent* c) {
      c->SetAttr("fillstyle", "2");
      c->SetAttr("fromcolor", "#00FF00");
    });
    add(ckRoundRect, [](TXMLWebComponent* c) { c->SetAttr("fromcolor", "#123456"); });
    add(ckShape, [](TXMLWebComponent* c) {
      c->SetAttr("fillstyle", "0");
      c->SetAttr("fromcolor", "#654321");
    });
    if (!photo.isEmpty())
      add(ckImage, [&](TXMLWebComponent* c) {
        c->SetAttr("src", photo);
        c->SetAttr("angle", "90");
        c->SetAttr("originwidth", "30");
        c->SetAttr("originheight", "10");
      });
    const QString file = root + "site.wss";
    EXPECT_TRUE(site.SaveToFile(file));
    return file;
  }

  // Opens the site as a new session would (a new working folder) and
  // exports everything; the pictures drawn and taken from the cache.
  struct Run {
    long long drawn = 0, cached = 0;
    QString out;
  };
  Run exportSite(const QString& file, const QString& name, const QString& work = QString()) {
    TempFolder = work.isEmpty() ? test::makeTempDir("work" + name) : work;
    TXMLWebSite site;
    EXPECT_EQ(site.LoadFromFile(file), 1);
    const DrawingStats before = GetDrawingStats();
    TSitePublishInfo job;
    job.Mode = pmAll;
    job.OutputFolder = root + "out" + name + "/";
    EXPECT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join("\n").toStdString();
    const DrawingStats after = GetDrawingStats();
    return {after.drawn - before.drawn, after.fromCache - before.fromCache, job.OutputFolder};
  }

  Renderer renderer;
  PublishRenderer* savedRenderer = nullptr;
  QString savedExt, savedTemp, root;
};

QStringList pictures(const QString& out) {
  return QDir(out + "images").entryList(QDir::Files, QDir::Name);
}

}  // namespace

TEST_F(DrawingCacheTest, PicturesSurviveAReopenAndCountAsRedrawn) {
  const QString photo = root + "photo.png";
  QImage img(30, 10, QImage::Format_RGB32);
  img.fill(qRgb(0, 128, 0));
  ASSERT_TRUE(SavePng(img, photo));
  const QString site = makeSite(photo);

  const Run first = exportSite(site, "1");
  EXPECT_EQ(first.drawn, 5);
  EXPECT_EQ(first.cached, 0);
  const Run second = exportSite(site, "2");
  EXPECT_EQ(second.drawn, 0);
  EXPECT_EQ(second.cached, 5);

  // The same pictures come out, each a whole picture of its object, and
  // what the export sent is a copy of its own, not a link to the cache.
  const auto contents = [](const QString& out) {
    QList<QByteArray> all;
    for (const QString& n : pictures(out)) {
      const QString path = out + "images/" + n;
      all << bytesOf(path);
      QImage picture;
      EXPECT_TRUE(LoadPicture(path, &picture)) << n.toStdString();
      struct stat st {};
      EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
      EXPECT_EQ(st.st_nlink, 1u) << n.toStdString();
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  const QList<QByteArray> before = contents(first.out);
  EXPECT_EQ(before.size(), 5);  // four shapes and the turned picture
  EXPECT_EQ(contents(second.out), before);
}

TEST_F(DrawingCacheTest, PictureFormatChangeDrawsEveryShapeAgain) {
  // In one session: the record of a drawn picture follows the picture
  // format of the options, in the design view and in an export alike.
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(makeSite()), 1);
  TXMLWebPage* page = site.GetPageAt(0);
  page->EnsureComponents();
  TempFolder = test::makeTempDir("formatwork");
  BuildPagePreviews(page, TempFolder);
  PrepareForPublish(page, true);
  QList<TXMLWebComponent*> shapes;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    const int kind = c->GetType() & 0x7F;
    if (kind == ckShape || kind == ckRoundRect) shapes << c;
  }
  ASSERT_EQ(shapes.size(), 4);
  for (TXMLWebComponent* c : shapes)
    EXPECT_EQ(PictureFormatOfFile(c->GetAttr("previewfile")), PictureFormat::Gif);

  PictureExt = ".png";
  BuildPagePreviews(page, TempFolder);
  PrepareForPublish(page, true);
  for (TXMLWebComponent* c : shapes) {
    const QString file = c->GetAttr("previewfile");
    EXPECT_TRUE(file.endsWith(".png")) << file.toStdString();
    EXPECT_EQ(PictureFormatOfFile(file), PictureFormat::Png) << file.toStdString();
  }
  // And back: the GIF drawings come from the cache, still GIF.
  PictureExt = ".gif";
  const DrawingStats before = GetDrawingStats();
  BuildPagePreviews(page, TempFolder);
  PrepareForPublish(page, true);
  EXPECT_EQ(GetDrawingStats().drawn, before.drawn);
  for (TXMLWebComponent* c : shapes)
    EXPECT_EQ(PictureFormatOfFile(c->GetAttr("previewfile")), PictureFormat::Gif);
}

TEST_F(DrawingCacheTest, WhatChangesAPictureDrawsItAgain) {
  const QString photo = root + "photo.png";
  QImage img(30, 10, QImage::Format_RGB32);
  img.fill(qRgb(0, 128, 0));
  ASSERT_TRUE(SavePng(img, photo));
  const QString file = makeSite(photo);
  exportSite(file, "base");

  struct Case {
    const char* what;
    std::function<void()> change;
    long long drawn;
  };
  const Case cases[] = {
      {"nothing", [] {}, 0},
      {"a colour of one shape",
       [&] {
         TXMLWebSite s;
         ASSERT_EQ(s.LoadFromFile(file), 1);
         s.GetPageAt(0)->EnsureComponents();
         s.GetPageAt(0)->GetComponent(0)->SetAttr("fromcolor", "#FFFF00");
         ASSERT_TRUE(s.SaveToFile(file));
       },
       1},
      {"the place and links of every object",
       [&] {
         TXMLWebSite s;
         ASSERT_EQ(s.LoadFromFile(file), 1);
         TXMLWebPage* p = s.GetPageAt(0);
         p->EnsureComponents();
         for (int i = 0; i < p->GetComponentCount(); ++i) {
           p->GetComponent(i)->SetAttr("left", "77");
           p->GetComponent(i)->SetAttr("linkurl", "http://example.org/");
         }
         ASSERT_TRUE(s.SaveToFile(file));
       },
       0},
      {"the size of the rounded rectangle",
       [&] {
         TXMLWebSite s;
         ASSERT_EQ(s.LoadFromFile(file), 1);
         s.GetPageAt(0)->EnsureComponents();
         s.GetPageAt(0)->GetComponent(2)->SetWidth(41);
         ASSERT_TRUE(s.SaveToFile(file));
       },
       1},
      {"the picture format", [&] { PictureExt = ".png"; }, 4},
      {"the turned picture's file, under the same name",
       [&] {
         QImage other(31, 10, QImage::Format_RGB32);
         other.fill(qRgb(200, 0, 0));
         ASSERT_TRUE(SavePng(other, photo));
       },
       1},
  };
  int n = 0;
  for (const Case& c : cases) {
    c.change();
    const Run run = exportSite(file, QString::number(++n));
    EXPECT_EQ(run.drawn, c.drawn) << c.what;
    EXPECT_EQ(run.drawn + run.cached, 5) << c.what;
  }
}

TEST_F(DrawingCacheTest, DamagedEntriesAreDrawnAgain) {
  const QString file = makeSite();
  exportSite(file, "base");
  const QString folder = DrawingCacheFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

  struct Case {
    const char* what;
    std::function<void(const QString& entry)> damage;
  };
  const Case cases[] = {
      {"cut short", [](const QString& e) { QFile f(e); f.open(QIODevice::ReadWrite); f.resize(f.size() / 2); }},
      {"a byte changed",
       [](const QString& e) {
         QByteArray b = bytesOf(e);
         b[b.size() / 2] = char(b[b.size() / 2] ^ 0x40);
         QFile f(e);
         f.open(QIODevice::WriteOnly);
         f.write(b);
       }},
      {"emptied", [](const QString& e) { QFile f(e); f.open(QIODevice::WriteOnly); }},
      {"a link to another file",
       [&](const QString& e) {
         const QString target = root + "elsewhere.gif";
         QFile::remove(target);
         QFile::copy(e, target);
         QFile::remove(e);
         QFile::link(target, e);
       }},
      {"a folder", [](const QString& e) { QFile::remove(e); QDir().mkdir(e); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
    ASSERT_EQ(entries.size(), 4) << c.what;
    for (const QString& e : entries) c.damage(folder + e);
    const Run run = exportSite(file, "damaged" + QString::number(++n));
    EXPECT_EQ(run.drawn, 4) << c.what;
    EXPECT_EQ(run.cached, 0) << c.what;
    for (const QString& p : pictures(run.out)) {
      QImage picture;
      EXPECT_TRUE(LoadPicture(run.out + "images/" + p, &picture)) << c.what;
      EXPECT_EQ(picture.size(), QSize(40, 20)) << c.what;
    }
    // Whatever stood there is gone; the new drawings are kept.
    for (const QString& e : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
      EXPECT_TRUE(QFileInfo(folder + e).isFile() && !QFileInfo(folder + e).isSymLink()) << c.what;
  }
}

TEST_F(DrawingCacheTest, AnEntryOfAnotherPictureIsNotUsed) {
  // A whole, well-formed entry under the right name that holds a picture of
  // another format or size is refused as well.
  const QString file = makeSite();
  exportSite(file, "base");
  const QString folder = DrawingCacheFolder();
  QImage wrong(40, 21, QImage::Format_ARGB32);
  wrong.fill(qRgb(1, 2, 3));
  const QString gif = root + "wrong.gif", png = root + "wrong.png";
  ASSERT_TRUE(SaveGif(wrong, gif));
  wrong = wrong.copy(0, 0, 40, 20);
  ASSERT_TRUE(SavePng(wrong, png));
  int k = 0;
  for (const QString& e : QDir(folder).entryList(QDir::Files)) {
    // Rewritten with a matching check sum in its name: only its content is wrong.
    const QString key = e.left(64);
    QFile::remove(folder + e);
    const QByteArray bytes = bytesOf(k++ % 2 ? gif : png);
    const quint32 sum = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                                      uInt(bytes.size())));
    const QString name = key + "-" + QString::number(sum, 16).rightJustified(8, '0');
    QFile f(folder + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const Run run = exportSite(file, "wrong");
  EXPECT_EQ(run.drawn, 4);
  EXPECT_EQ(run.cached, 0);
}

// Things planted under the names the drawings will be kept by (in a cache
// folder that was open for a while, or by a program that ran as this user):
// a link to another picture, a pipe, a folder, another user's file. Neither
// export of a session publishes what they hold or lead to, none fails, and
// they are gone afterwards.
TEST_F(DrawingCacheTest, PlantedEntriesAreNeverPublished) {
  const QString file = makeSite();
  exportSite(file, "names");
  const QString folder = DrawingCacheFolder();
  const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(names.size(), 4);
  // A picture that would pass for any of the shapes.
  const QString secret = root + "secret.gif";
  QImage planted(40, 20, QImage::Format_ARGB32);
  planted.fill(qRgb(7, 77, 177));
  ASSERT_TRUE(SaveGif(planted, secret));
  const QByteArray secretBytes = bytesOf(secret);

  struct Plant {
    const char* what;
    std::function<bool(const QString& at)> make;
  };
  const Plant plants[] = {
      {"links", [&](const QString& at) { return QFile::link(secret, at); }},
      {"pipes", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
      {"folders", [](const QString& at) { return QDir().mkpath(at + "/inner"); }},
      {"another user's files",
       [&](const QString& at) {
         return QFile::copy(secret, at) && (::getuid() != 0 || ::chown(QFile::encodeName(at).constData(), 4242, 4242) == 0);
       }},
  };
  int n = 0;
  for (const Plant& p : plants) {
    if (std::string(p.what) == "another user's files" && ::getuid() != 0) continue;  // only root gives files away
    for (const bool reopened : {false, true}) {
      SCOPED_TRACE(std::string(p.what) + (reopened ? " found by a new session" : " planted while running"));
      ClearDrawingCache();
      for (const QString& e : names) ASSERT_TRUE(p.make(folder + e));
      if (reopened) {
        // The cache is opened again and reads its folder anew.
        const QByteArray home = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "elsewhere"));
        DrawingCacheFolder();
        qputenv("XDG_CACHE_HOME", home);
        ASSERT_EQ(DrawingCacheFolder(), folder);
      }
      // Two exports of one session: the second takes what the first drew.
      const QString work = test::makeTempDir("plantwork" + QString::number(++n));
      const Run first = exportSite(file, "plant" + QString::number(n) + "a", work);
      const Run second = exportSite(file, "plant" + QString::number(n) + "b", work);
      EXPECT_EQ(first.drawn, 4);
      for (const Run& run : {first, second}) {
        const QStringList published = pictures(run.out);
        EXPECT_EQ(published.size(), 4);
        for (const QString& pic : published) {
          EXPECT_NE(bytesOf(run.out + "images/" + pic), secretBytes) << pic.toStdString();
          QImage got;
          EXPECT_TRUE(LoadPicture(run.out + "images/" + pic, &got));
          EXPECT_EQ(got.size(), QSize(40, 20));
        }
      }
      for (const QString& e : QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        EXPECT_FALSE(QFileInfo(work + e).isSymLink()) << e.toStdString();
      for (const QString& e : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder + e).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == ::getuid()) << e.toStdString();
      }
      EXPECT_EQ(bytesOf(secret), secretBytes);
    }
  }
}

// A drawing of the working folder replaced by a link (the folder is the
// program's own: nothing it made there is a link) is never followed: the
// next export draws it again where it checks its drawings, and otherwise
// reports it missing rather than publish what the link leads to.
TEST_F(DrawingCacheTest, ALinkInTheWorkingFolderIsNotPublished) {
  const QString file = makeSite();
  const QString secret = root + "secret.gif";
  QImage planted(40, 20, QImage::Format_ARGB32);
  planted.fill(qRgb(200, 10, 10));
  ASSERT_TRUE(SaveGif(planted, secret));
  const QByteArray secretBytes = bytesOf(secret);
  const QString work = test::makeTempDir("linkwork");
  TempFolder = work;
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(file), 1);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TSitePublishInfo job;
    job.Mode = pmAll;
    job.OutputFolder = root + "linkout" + QString::number(round) + "/";
    const bool ok = PublishSite(&site, &job, true);
    const QStringList published = pictures(job.OutputFolder);
    for (const QString& pic : published) EXPECT_NE(bytesOf(job.OutputFolder + "images/" + pic), secretBytes);
    if (round == 0) {
      EXPECT_TRUE(ok) << job.Errors().join("\n").toStdString();
      EXPECT_EQ(published.size(), 4);
    } else {
      // The shape drawn only for publishing is drawn again; the others,
      // drawn for the design view, are missing.
      EXPECT_GE(published.size(), 1);
      EXPECT_EQ(published.size() + job.Errors().size(), 4) << job.Errors().join("\n").toStdString();
      for (const QString& e : job.Errors()) EXPECT_TRUE(e.startsWith("File not found: " + work)) << e.toStdString();
    }
    // Every drawing the first export left becomes a link to the other picture.
    for (const QString& e : QDir(work).entryList(QDir::Files)) {
      ASSERT_TRUE(QFile::remove(work + e));
      ASSERT_TRUE(QFile::link(secret, work + e));
    }
  }
}
