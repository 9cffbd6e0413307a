// Export, preview and e-mail of the open site, as functions and as the
// editor window's commands (folder picker, browser and mail program replaced).
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <vector>

#include "editor/window/EditorDialogs.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/EditorTestUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/PreviewRenderer.h"
#include "publish/PreviewBuilder.h"
#include "publish/SitePublish.h"
#include "publish/PublishRenderers.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "publish/cwPublishInfo.h"
#include "model/dwModelUtil.h"
#include "publish/PublishTestUtil.h"

namespace tavolin::test {
namespace {

class SiteOutputTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    PreviewFolder = makeTempDir(QStringLiteral("preview"));
  }
  void TearDown() override {
    PreviewFolder.clear();
    PublishTest::TearDown();
  }

  static RecordingMessageService& boxes() {
    return dynamic_cast<RecordingMessageService&>(messageService());
  }
  static QStringList filesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    return names;
  }
  static QString text(const QString& path) { return QString::fromLatin1(readFile(path)); }

  // The e-mail fixture: a text box, a rollover picture and a media object.
  void loadMailSite(TXMLWebSite& site) {
    ASSERT_EQ(site.LoadFromFile(fixturePath(QStringLiteral("output/mail.wss"))), 1);
    CurrentSite = &site;
  }

  // Commands on a bare window, with every hand-over recorded.
  struct Commands {
    QWidget window;
    test::ScopedEditorDialogs keepDialogs;
    SiteOutputCommands* commands = nullptr;
    EditorContext context;
    QStringList pickerCalls;  // caption and start folder
    QString pickerAnswer;
    QStringList opened;
    bool openerResult = true;
    QList<QStringList> mailRuns;  // program, then arguments

    Commands() {
      commands = InstallSiteOutputCommands(&window, nullptr, nullptr, [this] { return context; });
      EditorDialogs().exportFolder = [this](QWidget*, const QString& caption, const QString& start) {
        pickerCalls << caption << start;
        return pickerAnswer;
      };
      commands->setPreviewOpener([this](const QString& file) {
        opened << file;
        return openerResult;
      });
      commands->setMailRunner([this](const QString& program, const QStringList& args, QString*) {
        mailRuns << (QStringList{program} + args);
        return true;
      });
    }
  };
};

// ---- export -----------------------------------------------------------------------

TEST_F(SiteOutputTest, ExportWritesPagesPicturesAndFilesIntoTheSubfolders) {
  struct Case {
    const char* subDir;
    const char* dlSubDir;
    std::vector<const char*> files;
  };
  const std::vector<Case> cases = {
      {"images", "files",
       {"index.html", "about.html", "sitemap.xml", "images/photo.png", "images/photo1.png",
        "images/shape100.png", "files/manual.pdf"}},
      {"pics", "downloads",
       {"index.html", "about.html", "sitemap.xml", "pics/photo.png", "pics/photo1.png", "pics/shape100.png",
        "downloads/manual.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subDir);
    TXMLWebSite site;
    prepareFixtureSite(site);
    SubDir = QString::fromLatin1(c.subDir);
    DlSubDir = QString::fromLatin1(c.dlSubDir);
    const QString out = makeTempDir(QStringLiteral("export"));
    QString report = QStringLiteral("stale");
    ASSERT_TRUE(ExportSiteToFolder(&site, out, &report));
    EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    for (const char* f : c.files) EXPECT_TRUE(QFileInfo(out + QString::fromLatin1(f)).isFile()) << f;
    const QString index = text(out + "index.html");
    EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1/manual.pdf\"").arg(c.dlSubDir)));
    EXPECT_TRUE(index.contains(QStringLiteral("src=\"%1/photo.png\"").arg(c.subDir)));
    // An export is no publication: the pages still count as unpublished.
    EXPECT_EQ(site.FindPageByName("index")->GetHtmlPublished(), 0);
  }
}

TEST_F(SiteOutputTest, ExportCommandAsksForTheFolderAndRemembersIt) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  Commands cmd;
  cmd.context = {&site, site.FindPageByName("index"), TempFolder};
  ExportPath = makeTempDir(QStringLiteral("last"));
  const QString before = ExportPath;

  // Cancelled: nothing written, the setting kept.
  cmd.commands->exportAction()->trigger();
  EXPECT_EQ(cmd.pickerCalls, QStringList({"Select Export Folder", before}));
  EXPECT_EQ(ExportPath, before);

  const QString out = makeTempDir(QStringLiteral("chosen"));
  cmd.pickerAnswer = QDir::cleanPath(out);  // as a folder browser gives it: no "/"
  cmd.commands->exportAction()->trigger();
  EXPECT_EQ(ExportPath, out);
  EXPECT_TRUE(QFileInfo(out + "index.html").isFile());
  EXPECT_TRUE(QFileInfo(out + "images/shape100.png").isFile());
  EXPECT_TRUE(boxes().boxes.isEmpty());
  // The next export starts where the last one went.
  cmd.pickerAnswer.clear();
  cmd.commands->exportAction()->trigger();
  EXPECT_EQ(cmd.pickerCalls.last(), out);
}

TEST_F(SiteOutputTest, FailedExportIsReportedNotSuccess) {
  TXMLWebSite site;
  const QString dir = prepareFixtureSite(site);
  // A folder below a file cannot be made, whoever runs the test.
  const QString blocker = makeTempDir(QStringLiteral("blocked")) + "file";
  ASSERT_TRUE(writeFile(blocker, "x"));
  QString report;
  EXPECT_FALSE(ExportSiteToFolder(&site, blocker + "/site", &report));
  EXPECT_TRUE(report.contains(blocker + "/site")) << report.toStdString();

  // A missing picture: the pages are written, the picture is named.
  ASSERT_TRUE(QFile::remove(dir + "other/photo.png"));
  const QString out = makeTempDir(QStringLiteral("partial"));
  EXPECT_FALSE(ExportSiteToFolder(&site, out, &report));
  EXPECT_TRUE(report.contains(dir + "other/photo.png")) << report.toStdString();
  EXPECT_TRUE(QFileInfo(out + "about.html").isFile());

  // The command shows the report.
  Commands cmd;
  cmd.context = {&site, site.FindPageByName("index"), TempFolder};
  cmd.pickerAnswer = blocker + "/site";
  cmd.commands->exportAction()->trigger();
  ASSERT_EQ(boxes().boxes.size(), 1);
  EXPECT_TRUE(boxes().boxes[0].text.contains(blocker + "/site"));

  EXPECT_FALSE(ExportSiteToFolder(nullptr, out, &report));
  EXPECT_FALSE(report.isEmpty());
  EXPECT_FALSE(ExportSiteToFolder(&site, QString(), &report));
  EXPECT_FALSE(report.isEmpty());
}

TEST_F(SiteOutputTest, ObjectsWithoutAreaExportWithoutAPicture) {
  // Drawn shapes of every kind and a text box published as a picture, each
  // flat, thin or sized; sized ones beside them show that real pictures are
  // still sent.
  struct Case {
    int kind;
    int width, height;
    bool drawn;
  };
  const Case cases[] = {{ckRoundRect, 0, 40, false}, {ckEllipse, 50, 0, false}, {ckShape, 0, 0, false},
                        {ckEllipse, 30, 20, true},   {ckRoundRect, 1, 1, true},
                        {ckText, 0, 30, false}};
  TXMLWebSite site;
  prepareFixtureSite(site);
  TXMLWebPage* page = site.FindPageByName("index");
  page->EnsureComponents();
  QStringList ids;
  for (const Case& c : cases) {
    auto o = page->NewComponent(c.kind);
    o->SetWidth(c.width);
    o->SetHeight(c.height);
    if (c.kind == ckShape) o->SetAttr("fillstyle", "3");
    else if (c.kind == ckText) o->SetAttr("savetopic", "1");
    else o->SetAttr("fillstyle", "5");
    o->SetAttr("filename", "drawn" + QString::number(ids.size()));
    ids << o->GetId();
    page->AddComponent(std::move(o));
  }
  // As when the site is opened: every drawn shape gets its picture's name.
  RegisterPreviewBuilder();
  BuildPagePreviews(page, TempFolder);
  for (int i = 0; i < ids.size(); ++i)
    if (cases[i].kind != ckText) {
      ASSERT_FALSE(page->FindComponent(ids[i])->GetAttr("previewfile").isEmpty()) << i;
    }
  const QString out = makeTempDir(QStringLiteral("flat"));
  QString report = QStringLiteral("stale");
  ASSERT_TRUE(ExportSiteToFolder(&site, out, &report)) << report.toStdString();
  EXPECT_TRUE(report.isEmpty()) << report.toStdString();
  const QString index = text(out + "index.html");
  for (int i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    const int at = index.indexOf("id=\"" + ids[i] + "\"");
    ASSERT_GE(at, 0);
    const QString fragment = index.mid(at, index.indexOf("</div>", at) - at);
    const QString picture = "images/drawn" + QString::number(i) + PictureExt;
    EXPECT_EQ(QFileInfo(out + picture).isFile(), cases[i].drawn);
    EXPECT_EQ(fragment.contains("src=\"" + picture + "\""), cases[i].drawn) << fragment.toStdString();
    EXPECT_EQ(fragment.contains("<img"), cases[i].drawn) << fragment.toStdString();
  }
}

// A site file may give every name that becomes part of a written path once
// more in a namespace, with the same local name. Only the plain attribute is
// the name: the name checks and the writers read the same one, so nothing is
// written outside the working, export and publishing folders, and no page
// refers to the namespaced names.
TEST_F(SiteOutputTest, NamesOfAnotherNamespaceNeverLeadAWriteOutOfTheFolders) {
  // Everything lies deep below one root, so that a name climbing out of any
  // of the folders still lands below it where the test can find it.
  const QString root = makeTempDir(QStringLiteral("root"));
  const QString deep = root + QStringLiteral("1/2/3/4/5/");
  const QString dir = deep + QStringLiteral("site/");
  TempFolder = deep + QStringLiteral("work/");
  QDir().mkpath(TempFolder);
  makePicture(dir + "photo.png", 40, 30, Qt::red);
  ASSERT_TRUE(writeFile(dir + "manual.pdf", "%PDF-1.1\n"));
  QByteArray xml = readFile(fixturePath(QStringLiteral("hostile/namespaced.wss")));
  ASSERT_FALSE(xml.isEmpty());
  xml.replace("@DIR@", QDir::cleanPath(dir).toUtf8());
  ASSERT_TRUE(writeFile(dir + "site.wss", xml));
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "site.wss"), 1);
  CurrentSite = &site;
  // The program's renderers: text boxes are drawn as pictures, thumbnails made.
  struct Renderer : TPictureRenderer {
    bool SaveTextAsImage(TXMLWebComponent* c, const QString& path) override { return SaveTextBoxAsImage(c, path); }
  } renderer;
  SetPublishRenderer(&renderer);
  struct Uninstall {
    ~Uninstall() { SetPublishRenderer(nullptr); }
  } uninstall;
  // As when the site is opened: the pictures of its objects are drawn.
  RegisterPreviewBuilder();
  for (int i = 0; i < site.GetPageCount(); ++i) BuildPagePreviews(site.GetPageAt(i), TempFolder);

  // The second page has no plain name: it gets one of its own.
  ASSERT_EQ(site.GetPageCount(), 2);
  EXPECT_EQ(site.GetPageAt(0)->GetFileName(), "index.html");
  const QString second = site.GetPageAt(1)->GetFileName();
  EXPECT_FALSE(second.contains("escape")) << second.toStdString();
  EXPECT_TRUE(IsPlainName(second)) << second.toStdString();

  const QString exported = deep + QStringLiteral("export/");
  QString report = QStringLiteral("stale");
  ASSERT_TRUE(ExportSiteToFolder(&site, exported, &report)) << report.toStdString();
  // The export names the page it renamed, once, and nothing else.
  EXPECT_EQ(report, QStringLiteral("The site file names a page \"\", which is no plain file name: it is published "
                                   "as \"%1\".")
                        .arg(second))
      << report.toStdString();
  TSitePublishInfo job;
  job.OutputFolder = deep + QStringLiteral("published/");
  QDir().mkpath(job.OutputFolder);
  ASSERT_TRUE(PublishSite(&site, &job, false)) << job.Errors().join('\n').toStdString();

  QStringList escaped;
  QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains("escape")) escaped << path;
  }
  EXPECT_TRUE(escaped.isEmpty()) << escaped.join('\n').toStdString();
  for (const QString& folder : {exported, job.OutputFolder}) {
    SCOPED_TRACE(folder.toStdString());
    const QStringList pages = QDir(folder).entryList({"*.html"}, QDir::Files, QDir::Name);
    EXPECT_EQ(pages, QStringList({"index.html", second}));
    for (const QString& name : pages) {
      const QString page = text(folder + name);
      EXPECT_FALSE(page.contains("escape")) << name.toStdString() << "\n" << page.toStdString();
    }
    const QString index = text(folder + "index.html");
    EXPECT_TRUE(index.contains("images/photo.png")) << index.toStdString();
  }
  // The export holds the objects' pictures and files under names of their
  // own; the publication sends them under such names.
  EXPECT_TRUE(QFileInfo(exported + "images/photo.png").isFile());
  EXPECT_TRUE(QFileInfo(exported + "files/manual.pdf").isFile());
  for (TPublishList list : {TPublishList::Root, TPublishList::Links, TPublishList::Pictures})
    for (const TPublishPair& pair : job.Pairs(list)) {
      EXPECT_FALSE(pair.target.contains("escape") || pair.target.contains("..")) << pair.target.toStdString();
      EXPECT_FALSE(pair.local.contains("escape")) << pair.local.toStdString();
    }
  EXPECT_TRUE(job.HasTarget(TPublishList::Pictures, "photo.png"));
  EXPECT_TRUE(job.HasTarget(TPublishList::Links, "manual.pdf"));
}

// The sites a user is pointed at (the shipped templates, the demo site the
// README names) are sites the program itself writes: each text box carries
// its document, and what it shows is what the exported page says; every page
// has its title.
TEST_F(SiteOutputTest, SitesAUserIsPointedAtExportWhatTheyShow) {
  QStringList sites;
  QDirIterator templates(dataPath("Templates"), {"*.wss"}, QDir::Files, QDirIterator::Subdirectories);
  while (templates.hasNext()) sites << templates.next();
  sites.sort();
  ASSERT_GE(sites.size(), 3);
  // The demo with the picture beside it.
  const QString demo = makeTempDir(QStringLiteral("demo"));
  QDir().mkpath(demo + "demo.files");
  ASSERT_TRUE(QFile::copy(fixturePath("editor/demo.wss"), demo + "demo.wss"));
  for (const char* file : {"pic.png", "song.mp3"})
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("editor/demo.files/") + file),
                            demo + "demo.files/" + file));
  sites << demo + "demo.wss";
  for (const QString& path : sites) {
    SCOPED_TRACE(path.toStdString());
    TXMLWebSite site;
    ASSERT_EQ(site.LoadFromFile(path), 1);
    CurrentSite = &site;
    const QString out = makeTempDir(QStringLiteral("shown"));
    QString report = QStringLiteral("stale");
    ASSERT_TRUE(ExportSiteToFolder(&site, out, &report)) << report.toStdString();
    EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    int boxes = 0;
    for (int i = 0; i < site.GetPageCount(); ++i) {
      TXMLWebPage* page = site.GetPageAt(i);
      SCOPED_TRACE(page->GetName().toStdString());
      const QString html = QString::fromUtf8(readFile(out + page->GetFileName()));
      ASSERT_FALSE(html.isEmpty());
      const QString title = page->GetBodyAttr("title");
      EXPECT_FALSE(title.isEmpty());
      EXPECT_TRUE(html.contains("<title>" + title.toHtmlEscaped() + "</title>")) << html.toStdString();
      QTextDocument published;
      published.setHtml(html);
      const QString publishedText = published.toPlainText().simplified();
      page->EnsureComponents();
      for (int k = 0; k < page->GetComponentCount(); ++k) {
        TXMLWebComponent* c = page->GetComponent(k);
        if (c->GetType() != ckText) continue;
        SCOPED_TRACE(c->GetId().toStdString());
        ++boxes;
        EXPECT_FALSE(c->GetRvf().isEmpty());
        QTextDocument shown;
        shown.setHtml(c->GetHtmlCode());
        const QString shownText = shown.toPlainText().simplified();
        EXPECT_FALSE(shownText.isEmpty());
        for (const QString& word : shownText.split(' ', Qt::SkipEmptyParts))
          EXPECT_TRUE(publishedText.contains(word)) << word.toStdString() << " in " << publishedText.toStdString();
      }
    }
    EXPECT_GT(boxes, 0);
    if (path.endsWith("demo.wss")) {
      EXPECT_TRUE(readFile(out + "index.html").contains("Welcome to Tavolin"));
      EXPECT_TRUE(readFile(out + "about.html").contains("About us"));
    }
    CurrentSite = nullptr;
  }
}

// ---- preview -----------------------------------------------------------------------------

TEST_F(SiteOutputTest, PreviewWritesTheCurrentPageOrEveryPage) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  TXMLWebPage* about = site.FindPageByName("about");
  TXMLWebPage* index = site.FindPageByName("index");
  ASSERT_TRUE(index->GetPreviewsStale());

  QString error = QStringLiteral("stale");
  const QString file = PreviewPages(&site, about, false, TempFolder, &error);
  EXPECT_EQ(file, PreviewFolder + "about.html");
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(filesIn(PreviewFolder), QStringList({"about.html"}));
  // Only a preview of all pages rebuilds the other pages' pictures.
  EXPECT_TRUE(index->GetPreviewsStale());
  EXPECT_EQ(PreviewCss, LoadDefaultCss() + "\r\n" + site.GetCssText());
  EXPECT_TRUE(PreviewCss.contains(QStringLiteral("big")));

  EXPECT_EQ(PreviewPages(&site, about, true, TempFolder, &error), PreviewFolder + "about.html");
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(filesIn(PreviewFolder), QStringList({"about.html", "index.html"}));
  EXPECT_FALSE(index->GetPreviewsStale());
  EXPECT_FALSE(about->GetPreviewsStale());
  EXPECT_TRUE(index->ComponentsLoaded());

  // Preview pages refer to the local files, not to export names.
  const QString html = text(PreviewFolder + "index.html");
  EXPECT_TRUE(html.contains(QStringLiteral("file://"))) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("src=\"images/photo.png\"")));
  EXPECT_TRUE(text(PreviewFolder + "about.html").contains(QStringLiteral("alt=\"other\"")));
}

TEST_F(SiteOutputTest, PreviewCommandsFollowAndSetPreviewMode) {
  struct Step {
    const char* command;  // "current", "all" or "F5"
    int modeBefore;
    int modeAfter;
    QStringList written;
  };
  const QList<Step> steps = {
      {"F5", 1, 1, {"about.html", "index.html"}},  // the default writes every page
      {"current", 1, 0, {"about.html"}},
      {"F5", 0, 0, {"about.html"}},
      {"all", 0, 1, {"about.html", "index.html"}},
      {"F5", 1, 1, {"about.html", "index.html"}},
  };
  TXMLWebSite site;
  prepareFixtureSite(site);
  Commands cmd;
  cmd.context = {&site, site.FindPageByName("about"), TempFolder};
  EXPECT_EQ(cmd.commands->previewAction()->shortcut(), QKeySequence(Qt::Key_F5));
  ASSERT_EQ(PreviewMode, 1);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    PreviewFolder = makeTempDir(QStringLiteral("preview"));
    cmd.opened.clear();
    EXPECT_EQ(PreviewMode, s.modeBefore);
    const QString c = QString::fromLatin1(s.command);
    QAction* a = c == "current" ? cmd.commands->previewCurrentAction()
                 : c == "all"   ? cmd.commands->previewAllAction()
                                : cmd.commands->previewAction();
    a->trigger();
    EXPECT_EQ(PreviewMode, s.modeAfter);
    EXPECT_EQ(filesIn(PreviewFolder), s.written);
    // The browser gets the current page's preview.
    EXPECT_EQ(cmd.opened, QStringList({PreviewFolder + "about.html"}));
  }
  EXPECT_TRUE(boxes().boxes.isEmpty());
}

TEST_F(SiteOutputTest, PreviewFailuresAreShownAndNothingIsOpened) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  TXMLWebPage* index = site.FindPageByName("index");
  QString error;
  EXPECT_TRUE(PreviewPages(&site, nullptr, true, TempFolder, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());

  Commands cmd;
  cmd.context = {&site, index, TempFolder};
  const QString blocker = makeTempDir(QStringLiteral("blocked")) + "file";
  ASSERT_TRUE(writeFile(blocker, "x"));
  PreviewFolder = blocker + "/Preview/";
  EXPECT_TRUE(PreviewPages(&site, index, false, TempFolder, &error).isEmpty());
  EXPECT_TRUE(error.contains(PreviewFolder));
  cmd.commands->previewCurrentAction()->trigger();
  EXPECT_TRUE(cmd.opened.isEmpty());
  ASSERT_EQ(boxes().boxes.size(), 1);
  EXPECT_TRUE(boxes().boxes[0].text.contains(PreviewFolder));

  // The page's file name is taken by a folder: that page fails, the others
  // are written.
  PreviewFolder = makeTempDir(QStringLiteral("preview"));
  ASSERT_TRUE(QDir().mkpath(PreviewFolder + "about.html"));
  EXPECT_EQ(PreviewPages(&site, index, true, TempFolder, &error), PreviewFolder + "index.html");
  EXPECT_TRUE(error.contains(QStringLiteral("about.html"))) << error.toStdString();

  // A browser that does not start: the user learns where the preview is.
  boxes().boxes.clear();
  cmd.openerResult = false;
  cmd.commands->previewCurrentAction()->trigger();
  ASSERT_EQ(boxes().boxes.size(), 1);
  EXPECT_TRUE(boxes().boxes[0].text.contains(PreviewFolder + "index.html"));
}

// ---- e-mail ---------------------------------------------------------------------------------

TEST_F(SiteOutputTest, MailPageCarriesItsStyleAndScriptWhateverTheSettings) {
  struct Settings {
    bool css, roll, ac;
  };
  const QList<Settings> cases = {{false, false, true}, {true, true, false}, {false, true, true}, {true, false, true}};
  TXMLWebSite site;
  loadMailSite(site);
  TXMLWebPage* page = site.FindPageByName("news");
  const QString work = makeTempDir(QStringLiteral("mailwork"));
  for (const Settings& s : cases) {
    SCOPED_TRACE(QStringLiteral("css %1 roll %2 ac %3").arg(s.css).arg(s.roll).arg(s.ac).toStdString());
    InlineCss = s.css;
    InlineRollJs = s.roll;
    EnableIEAcFix = s.ac;
    QString error = QStringLiteral("stale");
    const QString file = WriteMailPage(&site, page, work, &error);
    ASSERT_EQ(file, work + "mail.html");
    EXPECT_TRUE(error.isEmpty());
    const QString html = text(file);
    EXPECT_TRUE(html.contains(QStringLiteral("<style type=\"text/css\">")));
    EXPECT_TRUE(html.contains(QStringLiteral(".tvld{")));          // the default style sheet
    EXPECT_TRUE(html.contains(QStringLiteral("function MM_findObj")));  // the rollover script
    EXPECT_TRUE(html.contains(QStringLiteral("#123456")));         // the site's link style
    EXPECT_FALSE(html.contains(QStringLiteral("default.css")));
    EXPECT_FALSE(html.contains(QStringLiteral("rollimg.js")));
    EXPECT_FALSE(html.contains(QStringLiteral("ac_activex.js")));
    EXPECT_EQ(InlineCss, s.css);
    EXPECT_EQ(InlineRollJs, s.roll);
    EXPECT_EQ(EnableIEAcFix, s.ac);
  }
  // The same page as a preview follows the settings.
  InlineCss = false;
  InlineRollJs = false;
  EnableIEAcFix = true;
  const QString preview = text(PreviewPages(&site, page, false, work));
  EXPECT_TRUE(preview.contains(QStringLiteral("default.css")));
  EXPECT_TRUE(preview.contains(QStringLiteral("rollimg.js")));
  EXPECT_TRUE(preview.contains(QStringLiteral("ac_activex.js")));
}

TEST_F(SiteOutputTest, MailSettingsComeBackWhenTheWritingFails) {
  TXMLWebSite site;
  loadMailSite(site);
  const QString work = makeTempDir(QStringLiteral("mailwork"));
  ASSERT_TRUE(QDir().mkpath(work + "mail.html"));  // the name is taken by a folder
  InlineCss = false;
  InlineRollJs = false;
  EnableIEAcFix = true;
  QString error;
  bool ran = false;
  EXPECT_FALSE(EmailPage(&site, site.FindPageByName("news"), work, &error,
                         [&](const QString&, const QStringList&, QString*) { return ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(error.contains(QStringLiteral("mail.html")));
  EXPECT_FALSE(InlineCss);
  EXPECT_FALSE(InlineRollJs);
  EXPECT_TRUE(EnableIEAcFix);

  EXPECT_TRUE(WriteMailPage(&site, nullptr, work, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(SiteOutputTest, MailIsHandedOverWithTheFileAttached) {
  TXMLWebSite site;
  loadMailSite(site);
  const QString work = makeTempDir(QStringLiteral("mailwork"));
  Commands cmd;

  // Without a current page the command is off and does nothing.
  cmd.context = {&site, nullptr, work};
  cmd.commands->updateActions();
  EXPECT_FALSE(cmd.commands->emailAction()->isEnabled());
  cmd.commands->actFileEmailPageExecute();
  EXPECT_TRUE(cmd.mailRuns.isEmpty());

  cmd.context = {&site, site.FindPageByName("archive"), work};
  cmd.commands->updateActions();
  EXPECT_TRUE(cmd.commands->emailAction()->isEnabled());
  cmd.commands->emailAction()->trigger();
  ASSERT_EQ(cmd.mailRuns.size(), 1);
  EXPECT_EQ(cmd.mailRuns[0], QStringList({"xdg-email", "--attach", work + "mail.html"}));
  EXPECT_TRUE(text(work + "mail.html").contains(QStringLiteral("<title>Archive</title>")));
  EXPECT_TRUE(boxes().boxes.isEmpty());

  // A hand-over that fails: its reason and where the page is.
  cmd.commands->setMailRunner([](const QString&, const QStringList&, QString* error) {
    *error = QStringLiteral("no mail client here");
    return false;
  });
  cmd.commands->emailAction()->trigger();
  ASSERT_EQ(boxes().boxes.size(), 1);
  EXPECT_TRUE(boxes().boxes[0].text.contains(QStringLiteral("no mail client here")));
  EXPECT_TRUE(boxes().boxes[0].text.contains(work + "mail.html"));
}

// The desktop's own hand-over, with a stand-in xdg-email on PATH.
class MailProgramTest : public SiteOutputTest {
 protected:
  void SetUp() override {
    SiteOutputTest::SetUp();
    path_ = qgetenv("PATH");
    bin_ = makeTempDir(QStringLiteral("bin"));
    qputenv("PATH", QFile::encodeName(bin_));
  }
  void TearDown() override {
    qputenv("PATH", path_);
    SiteOutputTest::TearDown();
  }
  // A stand-in that writes its arguments, one a line, and ends with code. The
  // list is renamed into place whole, so a reader never sees half of it.
  QString installStandIn(int code) {
    const QString log = bin_ + "args.txt";
    const QByteArray name = QFile::encodeName(log);
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + name +
                              ".part' && /bin/mv '" + name + ".part' '" + name + "'\nexit " +
                              QByteArray::number(code) + "\n";
    EXPECT_TRUE(writeFile(bin_ + "xdg-email", script));
    QFile::setPermissions(bin_ + "xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return log;
  }
  QByteArray path_;
  QString bin_;
};

TEST_F(MailProgramTest, MissingProgramIsToldClearly) {
  QString error;
  EXPECT_FALSE(RunMailProgram(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), QStringLiteral("/x")},
                              &error));
  EXPECT_TRUE(error.contains(QStringLiteral("xdg-email")));

  TXMLWebSite site;
  loadMailSite(site);
  const QString work = makeTempDir(QStringLiteral("mailwork"));
  EXPECT_FALSE(EmailPage(&site, site.FindPageByName("news"), work, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("xdg-email")));
  EXPECT_TRUE(error.contains(work + "mail.html"));
  EXPECT_TRUE(QFileInfo(work + "mail.html").isFile());
}

TEST_F(MailProgramTest, ProgramGetsTheArgumentsAndItsFailureIsShown) {
  TXMLWebSite site;
  loadMailSite(site);
  const QString work = makeTempDir(QStringLiteral("mailwork"));

  const QString log = installStandIn(0);
  QString error;
  ASSERT_TRUE(EmailPage(&site, site.FindPageByName("news"), work, &error)) << error.toStdString();
  ASSERT_TRUE(waitFor([&] { return QFileInfo(log).size() > 0; }, kEventWaitMs));
  EXPECT_EQ(readFile(log), "--attach\n" + QFile::encodeName(work) + "mail.html\n");
  waitFor([] { return false; }, 300);  // its end is handled
  EXPECT_TRUE(boxes().boxes.isEmpty());

  installStandIn(3);
  ASSERT_TRUE(RunMailProgram(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), work + "mail.html"},
                             &error));
  ASSERT_TRUE(waitFor([] { return !boxes().boxes.isEmpty(); }, kEventWaitMs));
  EXPECT_TRUE(boxes().boxes[0].text.contains(QStringLiteral("no mail program is set up")));
}

// ---- menus and toolbar -------------------------------------------------------------------------

TEST_F(SiteOutputTest, CommandsTakeTheirPlacesInTheFileMenuAndToolbar) {
  QWidget window;
  QMenu file(&window);
  QToolBar bar(&window);
  const auto named = [&](const char* name, const char* caption) {
    auto* a = new QAction(QString::fromLatin1(caption), &window);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  file.addAction(named("actFileSaveAsBackup", "Save as Bac&kup..."));
  file.addSeparator();
  QAction* publish = named("actFilePublish", "Pu&blish...");
  file.addAction(publish);
  file.addSeparator();
  file.addAction(named("actFileExit", "&Exit"));
  bar.addAction(named("actFileSave", "&Save"));
  bar.addAction(publish);

  EditorContext context;
  SiteOutputCommands* cmd = InstallSiteOutputCommands(&window, &file, &bar, [&] { return context; });
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->parent(), &window);

  QStringList menu;
  for (QAction* a : file.actions()) menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(menu, QStringList({"Save as Bac&kup...", "-", "Export to &Html...", "-", "Pre&view in Browser",
                               "Pu&blish...", "-", "Send Page by E&mail", "-", "&Exit"}));

  QStringList tools;
  for (QAction* a : bar.actions()) tools << a->text();
  EXPECT_EQ(tools, QStringList({"&Save", "Pre&view in Browser", "Pu&blish..."}));
  auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(cmd->previewAction()));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
  ASSERT_TRUE(button->menu());
  QStringList choices;
  for (QAction* a : button->menu()->actions()) choices << a->text();
  EXPECT_EQ(choices, QStringList({"Preview the Current Page", "Preview all pages in the Project"}));

  struct Expected {
    QAction* action;
    const char* name;
    QKeySequence key;
  };
  for (const Expected& e : {Expected{cmd->exportAction(), "actFileExport", {}},
                            Expected{cmd->previewAction(), "actFilePreview", QKeySequence(Qt::Key_F5)},
                            Expected{cmd->previewCurrentAction(), "actPreviewCurrent", {}},
                            Expected{cmd->previewAllAction(), "actPreviewAllPage", {}},
                            Expected{cmd->emailAction(), "actFileEmailPage", {}}}) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.action->objectName(), QString::fromLatin1(e.name));
    EXPECT_EQ(e.action->shortcut(), e.key);
    // The window holds them, so the shortcut works wherever they are shown.
    EXPECT_TRUE(window.actions().contains(e.action));
    EXPECT_EQ(window.findChild<QAction*>(QString::fromLatin1(e.name)), e.action);
  }
  EXPECT_EQ(cmd->previewAction()->toolTip(), QStringLiteral("Preview"));
  // No current page: no e-mail.
  EXPECT_FALSE(cmd->emailAction()->isEnabled());
}

}  // namespace
}  // namespace tavolin::test
