// No two files of one export, folder publication or upload share a name:
// pages and the site map keep theirs, any other file that would take one is
// published under a numbered name, told once, and linked by it; a second
// publication of changed files only then has nothing to send.
#include "publish/PublishTestUtil.h"

#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "platform/FtpSession.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwFtpUpload.h"
#include "publish/cwPublishInfo.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QHash>

#include <functional>
#include <memory>

namespace tavolin {
namespace {

const QByteArray kUsersIndex = "<p>The index page I wrote myself.</p>\n";

class OutputNames : public test::PublishTest {
 protected:
  enum class Destination { Export, Folder, Ftp };

  static QHash<QString, QByteArray> filesIn(const QString& folder) {
    QHash<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
  }

  // A text as the server keeps it: pages go up as text, and a Unix server
  // writes its own line ends.
  static std::string text(QByteArray bytes) { return bytes.replace("\r\n", "\n").toStdString(); }
  static bool has(const QByteArray& bytes, const char* part) { return bytes.contains(part); }

  // Exports or publishes the whole site as the export command and the
  // publishing dialog do; returns what the destination holds afterwards.
  QHash<QString, QByteArray> publish(TXMLWebSite& site, int mode, Destination to, TSitePublishInfo& job,
                                     QString* log = nullptr) {
    job.Mode = mode;
    job.PictureSubFolder = pictures_;
    job.LinkSubFolder = links_;
    if (to != Destination::Ftp) {
      job.OutputFolder = folder_;
      if (to == Destination::Folder) job.Place = FolderPlace(folder_);
      PublishSite(&site, &job, true);
      if (to == Destination::Folder) MarkSitePublished(&site, &job);
      return filesIn(folder_);
    }
    TFTPProfile profile = test::profileFor(*server_, QStringLiteral("www"));
    job.Place = FtpPlace(profile);
    EXPECT_TRUE(PrepareFtpPublish(&site, &job, test::makeTempDir(QStringLiteral("ftpwork"))))
        << job.Errors().join(QLatin1Char('\n')).toStdString();
    QStringList lines;
    if (job.FileCount() > 0) {
      auto session = createFtpSession();
      TFtpUpload upload(&job, profile, session.get());
      upload.TimeoutSeconds = 10;
      upload.OnLog = [&](const QString& l) { lines << l; };
      EXPECT_EQ(upload.Run(), TFtpUpload::Outcome::Completed) << lines.join(QLatin1Char('\n')).toStdString();
    }
    if (log) *log = lines.join(QLatin1Char('\n'));
    MarkSitePublished(&site, &job);
    return filesIn(server_->root() + QStringLiteral("www/"));
  }

  TXMLWebPage* addPage(TXMLWebSite& site, const char* name, const char* ext, const char* title) {
    auto page = site.NewPage();
    page->SetName(QLatin1String(name));
    page->SetExt(QLatin1String(ext));
    page->SetBodyAttr(QStringLiteral("title"), QLatin1String(title));
    TXMLWebPage* raw = page.get();
    site.AddPage(std::move(page));
    return raw;
  }
  static TXMLWebComponent* addComponent(TXMLWebPage* page, int kind) {
    auto c = page->NewComponent(kind);
    c->SetLeft(10), c->SetTop(10), c->SetWidth(40), c->SetHeight(30);
    TXMLWebComponent* raw = c.get();
    page->AddComponent(std::move(c));
    return raw;
  }
  static TXMLWebComponent* addPublishFile(TXMLWebPage* page, int destination, const QStringList& files) {
    TXMLWebComponent* c = addComponent(page, ckPublishFile);
    c->SetAttr(QStringLiteral("destination"), QString::number(destination));
    c->SetAttr(QStringLiteral("files"), files.join(QLatin1Char(',')));
    return c;
  }
  static TXMLWebComponent* addImage(TXMLWebPage* page, const QString& path) {
    TXMLWebComponent* c = addComponent(page, ckImage);
    c->SetAttr(QStringLiteral("src"), path);
    c->SetAttr(QStringLiteral("previewfile"), path);
    c->SetAttr(QStringLiteral("originwidth"), QStringLiteral("40"));
    c->SetAttr(QStringLiteral("originheight"), QStringLiteral("30"));
    return c;
  }

  // Lines of the notes (or errors) that name text.
  static int told(const QStringList& lines, const QString& text) {
    int n = 0;
    for (const QString& l : lines) n += l.contains(text) ? 1 : 0;
    return n;
  }

  void SetUp() override {
    PublishTest::SetUp();
    server_ = std::make_unique<test::FtpTestServer>();
    folder_ = test::makeTempDir(QStringLiteral("published"));
    files_ = test::makeTempDir(QStringLiteral("mine"));
  }
  void TearDown() override {
    server_.reset();
    PublishTest::TearDown();
  }

  std::unique_ptr<test::FtpTestServer> server_;
  QString folder_, files_;
  QString pictures_ = QStringLiteral("images"), links_ = QStringLiteral("files");
};

// The club's site: the page "index" holds a "publish file" object that sends
// the user's own "index.html" to the root; a page "sitemap" with the
// extension ".xml" beside the site map; a page "default" with the extension
// ".css" beside the pages' style sheet, which the pages link.
TEST_F(OutputNames, PagesAndTheSiteMapKeepTheirNamesEverywhere) {
  ASSERT_TRUE(server_->problem().isEmpty()) << "no test FTP server: " << server_->problem().toStdString();
  InlineCss = false;
  ASSERT_TRUE(writeFile(files_ + QStringLiteral("index.html"), kUsersIndex));
  const QByteArray styleSheet = readFile(ComponentFolder + QStringLiteral("default.css"));
  ASSERT_FALSE(styleSheet.isEmpty());
  for (Destination to : {Destination::Export, Destination::Folder, Destination::Ftp}) {
    SCOPED_TRACE(testing::Message() << "destination " << int(to));
    QDir(folder_).removeRecursively();
    QDir(server_->root() + QStringLiteral("www")).removeRecursively();
    QDir().mkpath(server_->root() + QStringLiteral("www"));
    auto site = std::make_unique<TXMLWebSite>();
    prepareFixtureSite(*site);
    addPublishFile(site->FindPageByName(QStringLiteral("index")), 2, {files_ + QStringLiteral("index.html")});
    addPage(*site, "sitemap", ".xml", "Every page of the club");
    addPage(*site, "default", ".css", "The default page");

    TSitePublishInfo first;
    const QHash<QString, QByteArray> out = publish(*site, pmAll, to, first);
    EXPECT_TRUE(first.Errors().isEmpty()) << first.Errors().join(QLatin1Char('\n')).toStdString();
    // Each file under its own name, with its own bytes.
    EXPECT_TRUE(has(out.value(QStringLiteral("index.html")), "<title>Home &amp; welcome</title>"));
    EXPECT_EQ(text(out.value(QStringLiteral("index1.html"))), text(kUsersIndex));
    EXPECT_TRUE(has(out.value(QStringLiteral("sitemap.xml")), "<title>Every page of the club</title>"));
    EXPECT_TRUE(has(out.value(QStringLiteral("sitemap1.xml")), "<urlset"));
    EXPECT_TRUE(has(out.value(QStringLiteral("sitemap1.xml")), "sitemap.xml</loc>"));
    EXPECT_TRUE(has(out.value(QStringLiteral("default.css")), "<title>The default page</title>"));
    EXPECT_EQ(text(out.value(QStringLiteral("default1.css"))), text(styleSheet));
    // The pages link the style sheet by the name it went under.
    EXPECT_TRUE(has(out.value(QStringLiteral("index.html")), "href=\"default1.css\""));
    // Told once each, with the name each went under.
    const QStringList notes = first.Notes();
    EXPECT_EQ(told(notes, QStringLiteral("\"index1.html\"")), 1) << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(told(notes, QStringLiteral("\"sitemap1.xml\"")), 1) << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(told(notes, QStringLiteral("\"default1.css\"")), 1) << notes.join(QLatin1Char('\n')).toStdString();
    if (to == Destination::Export) continue;

    // The next publication of changed files only, in a new session, has
    // nothing to send, and the place keeps every file as it was.
    const QString file = site->GetFileName();
    ASSERT_TRUE(site->SaveToFile(file));
    site = std::make_unique<TXMLWebSite>();
    ASSERT_EQ(site->LoadFromFile(file), 1);
    CurrentSite = site.get();
    TSitePublishInfo again;
    QString log;
    const QHash<QString, QByteArray> now = publish(*site, pmChangedOnly, to, again, &log);
    EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(again.DeliveredCount(), 0) << log.toStdString();
    EXPECT_EQ(again.FileCount(), 0);
    EXPECT_EQ(again.WrittenPageCount(), 0);
    EXPECT_EQ(now, out);
  }
}

// Names that meet in one folder, from both sides: what must be numbered
// apart (and told, where no link of the program follows it) and what keeps
// its name as it is. Each case is exported once into a fresh folder.
TEST_F(OutputNames, NamesThatMeetInOneFolder) {
  const QString a = files_ + QStringLiteral("a/"), b = files_ + QStringLiteral("b/");
  ASSERT_TRUE(writeFile(a + QStringLiteral("robots.txt"), "User-agent: *\n"));
  ASSERT_TRUE(writeFile(a + QStringLiteral("INDEX.HTML"), kUsersIndex));
  ASSERT_TRUE(writeFile(a + QStringLiteral("readme.txt"), "first readme\n"));
  ASSERT_TRUE(writeFile(b + QStringLiteral("readme.txt"), "second readme\n"));
  ASSERT_TRUE(writeFile(files_ + QStringLiteral("c/readme.txt"), "first readme\n"));
  ASSERT_TRUE(writeFile(a + QStringLiteral("images"), "not a folder\n"));
  ASSERT_TRUE(writeFile(a + QStringLiteral("index.html.tavolin-part"), "part of nothing\n"));
  ASSERT_TRUE(writeFile(a + QStringLiteral("notes.tavolin-part"), "part of nothing\n"));
  ASSERT_TRUE(writeFile(b + QStringLiteral("tvlplayer.swf"), "FWS my own movie\n"));
  ASSERT_TRUE(writeFile(b + QStringLiteral("clip.flv"), "FLV a clip\n"));
  ASSERT_TRUE(writeFile(b + QStringLiteral("photo.png"), "the user's own photo.png\n"));
  makePicture(a + QStringLiteral("photo.png"), 4, 4, Qt::red);
  const QByteArray red = readFile(a + QStringLiteral("photo.png"));
  const QByteArray mine = readFile(b + QStringLiteral("photo.png"));
  struct Expect {
    const char* file;
    QByteArray bytes;  // exactly these bytes, or (part) this text
    bool part = false;
  };
  struct Case {
    const char* name;
    std::function<void(TXMLWebSite&, TXMLWebPage*)> build;
    QList<Expect> files;
    QStringList absent;
    const char* note;   // told once; none: nothing told
    const char* error;  // the export fails with it
    QString pictures = QStringLiteral("images"), links = QStringLiteral("files");
  };
  const QString caseWords = QStringLiteral("(many servers do not tell names apart by letter case)");
  const Case cases[] = {
      {"a user's file under a name of its own keeps it",
       [&](TXMLWebSite&, TXMLWebPage* index) { addPublishFile(index, 2, {a + "robots.txt"}); },
       {{"robots.txt", "User-agent: *\n"}, {"index.html", "<html>", true}}, {"robots1.txt"}, nullptr, nullptr},
      {"a user's file named like a page in other letters",
       [&](TXMLWebSite&, TXMLWebPage* index) { addPublishFile(index, 2, {a + "INDEX.HTML"}); },
       {{"index.html", "<html>", true}, {"INDEX1.HTML", kUsersIndex}}, {"INDEX.HTML"},
       "would take the name \"index.html\" of the page \"index\" (many servers", nullptr},
      {"two user files under one name",
       [&](TXMLWebSite&, TXMLWebPage* index) {
         addPublishFile(index, 2, {a + "readme.txt"});
         addPublishFile(index, 2, {b + "readme.txt"});
       },
       {{"readme.txt", "first readme\n"}, {"readme1.txt", "second readme\n"}}, {},
       "readme.txt\" of a \"Publish File\" object would take the name \"readme.txt\" of the file", nullptr},
      {"two user files with the same bytes are one",
       [&](TXMLWebSite&, TXMLWebPage* index) {
         addPublishFile(index, 2, {a + "readme.txt"});
         addPublishFile(index, 2, {files_ + "c/readme.txt"});
       },
       {{"readme.txt", "first readme\n"}}, {"readme1.txt"}, nullptr, nullptr},
      {"a page named like the site map when there is none",
       [&](TXMLWebSite& site, TXMLWebPage*) {
         site.SetSitemap(0);
         addPage(site, "sitemap", ".xml", "Plan");
       },
       {{"sitemap.xml", "<title>Plan</title>", true}}, {"sitemap1.xml"}, nullptr, nullptr},
      {"a user's file named like the picture folder",
       [&](TXMLWebSite&, TXMLWebPage* index) {
         addPublishFile(index, 2, {a + "images"});
         addImage(index, a + "photo.png");
       },
       {{"images1", "not a folder\n"}, {"images/photo.png", red}}, {},
       "would take the name \"images\" of the folder \"images\": it is published as \"images1\"", nullptr},
      {"a user's picture yields to the picture a page shows",
       [&](TXMLWebSite&, TXMLWebPage* index) {
         addPublishFile(index, 3, {b + "photo.png"});
         addImage(index, a + "photo.png");
       },
       {{"images/photo.png", red}, {"images/photo1.png", mine}, {"index.html", "src=\"images/photo.png\"", true}},
       {}, "it is published as \"images/photo1.png\"", nullptr},
      {"pictures and downloads in one folder",
       [&](TXMLWebSite&, TXMLWebPage* index) {
         addImage(index, a + "photo.png")->SetAttr(QStringLiteral("linkurl"), "download://" + b + "photo.png");
       },
       // The object's link is collected before its picture.
       {{"photo.png", mine},
        {"photo1.png", red},
        {"index.html", "href=\"photo.png\"", true},
        {"index.html", "src=\"photo1.png\"", true}},
       {}, nullptr, nullptr, QString(), QString()},
      // The video player's movie yields to the user's movie of that name.
      {"a movie named like the video player",
       [&](TXMLWebSite&, TXMLWebPage* index) {
         addComponent(index, ckFlash)->SetAttr(QStringLiteral("src"), b + "tvlplayer.swf");
         addComponent(index, ckFlv)->SetAttr(QStringLiteral("src"), b + "clip.flv");
       },
       {{"images/tvlplayer.swf", "FWS my own movie\n"},
        {"images/clip.flv", "FLV a clip\n"},
        {"index.html", "\"images/tvlplayer.swf\"", true},
        {"index.html", "\"images/tvlplayer1.swf\"", true}},
       {}, nullptr, nullptr},
      // A file that goes up replacing another passes through that file's
      // name + ".tavolin-part".
      {"a user's file named like a page on its way up",
       [&](TXMLWebSite&, TXMLWebPage* index) { addPublishFile(index, 2, {a + "index.html.tavolin-part"}); },
       {{"index.html1.tavolin-part", "part of nothing\n"}}, {"index.html.tavolin-part"},
       "of the page \"index\" while it is sent: it is published as \"index.html1.tavolin-part\"", nullptr},
      {"a user's file named like nothing on its way up",
       [&](TXMLWebSite&, TXMLWebPage* index) { addPublishFile(index, 2, {a + "notes.tavolin-part"}); },
       {{"notes.tavolin-part", "part of nothing\n"}}, {}, nullptr, nullptr},
      {"two pages whose files differ in letter case only",
       [&](TXMLWebSite& site, TXMLWebPage*) {
         addPage(site, "a.b", ".html", "First");
         addPage(site, "a", ".B.html", "Second");
       },
       {{"a.b.html", "<title>First</title>", true}}, {"a.B.html"}, nullptr,
       "The page \"a\" is not published: its file \"a.B.html\" would take the name \"a.b.html\" of the page \"a.b\" "
       "(many servers do not tell names apart by letter case). Give one of them another name or extension."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(folder_).removeRecursively();
    TXMLWebSite site;
    site.NewSite();
    site.SetSitemap(1);
    CurrentSite = &site;
    c.build(site, site.GetPageAt(0));
    pictures_ = c.pictures;
    links_ = c.links;
    TSitePublishInfo job;
    const QHash<QString, QByteArray> out = publish(site, pmAll, Destination::Export, job);
    const std::string all = (job.Errors() + job.Notes()).join(QLatin1Char('\n')).toStdString();
    if (c.error) {
      EXPECT_EQ(job.Errors(), QStringList{QLatin1String(c.error)}) << all;
    } else {
      EXPECT_TRUE(job.Errors().isEmpty()) << all;
    }
    for (const Expect& e : c.files) {
      SCOPED_TRACE(e.file);
      if (!out.contains(QLatin1String(e.file))) {
        ADD_FAILURE() << "not written; " << all;
        continue;
      }
      if (e.part)
        EXPECT_TRUE(out.value(QLatin1String(e.file)).contains(e.bytes)) << out.value(QLatin1String(e.file)).toStdString();
      else
        EXPECT_TRUE(out.value(QLatin1String(e.file)) == e.bytes) << out.value(QLatin1String(e.file)).left(40).toStdString();
    }
    for (const QString& name : c.absent) EXPECT_FALSE(out.contains(name)) << name.toStdString();
    // Only what took a name of its own is told.
    QStringList renamed = job.Notes();
    renamed.removeIf([](const QString& n) { return !n.contains(QLatin1String(" would take the name ")); });
    if (c.note) {
      EXPECT_EQ(renamed.size(), 1) << all;
      EXPECT_EQ(told(renamed, QLatin1String(c.note)), 1) << all;
      EXPECT_EQ(told(renamed, caseWords), QByteArray(c.note).contains("(many servers") ? 1 : 0) << all;
    } else {
      EXPECT_TRUE(renamed.isEmpty()) << all;
    }
  }
}

// Draws a text box as a picture that says which box it is.
class NamingRenderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent* c, const QString& path) override {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("GIF89a drawn for " + c->GetId().toUtf8()) > 0;
  }
};

// Two objects that name one file of the working folder (a site file edited
// by hand, or joined from two): text boxes published as pictures and slide
// shows, each on a page of its own or both on one. Each publishes what it
// made itself, under a name of its own that its page links.
TEST_F(OutputNames, ObjectsThatShareAFileNameKeepTheirOwnFiles) {
  NamingRenderer renderer;
  SetPublishRenderer(&renderer);
  struct Restore {
    ~Restore() { SetPublishRenderer(nullptr); }
  } restore;
  makePicture(files_ + QStringLiteral("red.png"), 4, 4, Qt::red);
  makePicture(files_ + QStringLiteral("blue.png"), 4, 4, Qt::blue);
  for (const int kind : {int(ckText), int(ckSlideShow)}) {
    for (const bool onePage : {true, false}) {
      SCOPED_TRACE(testing::Message() << (kind == ckText ? "text boxes" : "slide shows")
                                      << (onePage ? " on one page" : " on two pages"));
      QDir(folder_).removeRecursively();
      TXMLWebSite site;
      site.NewSite();
      CurrentSite = &site;
      TXMLWebPage* pages[2] = {site.GetPageAt(0), nullptr};
      if (onePage) {
        pages[1] = pages[0];
      } else {
        pages[1] = addPage(site, "second", ".html", "Second");
      }
      const char* ids[2] = {"first", "other"};
      const char* pictures[2] = {"red.png", "blue.png"};
      for (int i = 0; i < 2; ++i) {
        TXMLWebComponent* c = addComponent(pages[i], kind);
        c->SetId(QLatin1String(ids[i]));
        c->SetFileName(QStringLiteral("shared5"));
        if (kind == ckText)
          c->SetAttr(QStringLiteral("savetopic"), QStringLiteral("1"));
        else
          c->SetAttr(QStringLiteral("files"), files_ + QLatin1String(pictures[i]));
      }
      TSitePublishInfo job;
      const QHash<QString, QByteArray> out = publish(site, pmAll, Destination::Export, job);
      EXPECT_TRUE(job.Errors().isEmpty()) << job.Errors().join(QLatin1Char('\n')).toStdString();
      // What each object's page links, and what that file holds.
      QSet<QString> linked;
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(ids[i]);
        const QByteArray html = out.value(pages[i]->GetFileName());
        const QRegularExpression address(kind == ckText ? QStringLiteral("id=\"%1\".*?src=\"([^\"]+)\"").arg(ids[i])
                                                        : QStringLiteral("id=\"%1\".*?\"(images/[^\"&]+\\.xml)").arg(ids[i]),
                                         QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = address.match(QString::fromUtf8(html));
        ASSERT_TRUE(m.hasMatch()) << html.toStdString();
        linked.insert(m.captured(1));
        const QByteArray file = out.value(m.captured(1));
        if (kind == ckText)
          EXPECT_EQ(file.toStdString(), ("GIF89a drawn for " + QByteArray(ids[i])).toStdString());
        else
          EXPECT_TRUE(file.contains(pictures[i])) << file.toStdString();
      }
      EXPECT_EQ(linked.size(), 2);
    }
  }
}

}  // namespace
}  // namespace tavolin
