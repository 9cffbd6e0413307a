// "Publish changed files only" through the publishing dialog, to folders and
// to a test FTP server: each place gets what it lacks from this site, the
// site map goes when it changes, every publication ends with words, and
// names a site file spoilt are never printed raw nor written.
#include "common/TestWaits.h"
#include "forms/publishing/wPublish.h"
#include "forms/publishing/wPublishNewSite.h"
#include "forms/publishing/wPublishState.h"

#include "common/FtpTestServer.h"
#include "model/dwWebComponent.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebPage.h"
#include "platform/FtpSession.h"
#include "platform/PasswordStore.h"
#include "publish/PublishRecord.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "publish/cwPublishProfiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <functional>
#include <memory>

namespace tavolin {
namespace {

using Files = QHash<QString, QByteArray>;

class PublishPlaces : public test::PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    UserDataFolder = test::makeTempDir(QStringLiteral("user"));
    ClearSessionProfilePasswords();
    previousStore_ = setPasswordStore(std::make_unique<MemoryPasswordStore>());
  }
  void TearDown() override {
    server_.reset();
    ClearSessionProfilePasswords();
    setPasswordStore(std::move(previousStore_));
    PublishTest::TearDown();
  }
  RecordingMessageService& boxes() { return static_cast<RecordingMessageService&>(messageService()); }

  // Every file below folder by its relative path. Pages went up as text:
  // line ends are compared as a Unix server stores them; the site map's
  // dates are today's, whenever it was written.
  static Files filesIn(const QString& folder) {
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QByteArray bytes = readFile(path);
      bytes.replace("\r\n", "\n");
      bytes = QString::fromUtf8(bytes).remove(QRegularExpression(QStringLiteral("<lastmod>[^<]*</lastmod>"))).toUtf8();
      files.insert(QDir(folder).relativeFilePath(path), bytes);
    }
    return files;
  }
  // What a full export writes for the site now.
  Files exportOf(TXMLWebSite& site) {
    TSitePublishInfo job;
    job.OutputFolder = test::makeTempDir(QStringLiteral("export"));
    EXPECT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join(QLatin1Char('\n')).toStdString();
    return filesIn(job.OutputFolder);
  }
  static void expectSameFiles(const Files& now, const Files& expected) {
    QStringList a = now.keys(), b = expected.keys();
    a.sort(), b.sort();
    EXPECT_EQ(a, b);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_EQ(QString::fromUtf8(now.value(it.key())), QString::fromUtf8(it.value())) << it.key().toStdString();
  }

  // Publishes the open site into folder through the dialog; the closing
  // box's text ("" when none was shown).
  QString publishLocal(const QString& folder, bool changedOnly) {
    const qsizetype before = boxes().texts().size();
    TfrmPublish dlg;
    dlg.rbLocal->click();
    dlg.rbAllPages->click();
    (changedOnly ? dlg.rbChangedFiles : dlg.rbAllFiles)->click();
    dlg.chkBackup->setChecked(false);
    dlg.edtFolder->setText(folder);
    dlg.Publish();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    return boxes().texts().size() > before ? boxes().texts().last() : QString();
  }

  test::FtpTestServer& server() {
    if (!server_) server_ = std::make_unique<test::FtpTestServer>();
    return *server_;
  }
  // Publishes the open site to the test server's folder "www" through the
  // dialog and its state window; the window's log.
  QString publishFtp(bool changedOnly, bool completes = true) {
    QDir().mkpath(server().root() + QStringLiteral("www"));
    TfrmPublish dlg;
    dlg.rbRemote->click();
    dlg.ExecProfileDialog = [&](TfrmPublishNewSite& p) {
      p.edtHost->setText(QStringLiteral("127.0.0.1"));
      p.sePort->setValue(server().port());
      p.edtUser->setText(server().user());
      p.edtPassword->setText(server().password());
      p.edtFolder->setText(QStringLiteral("www"));
      return p.TryAccept();
    };
    dlg.AskPassword = [&](const TFTPProfile&, QString* pw) {
      *pw = server().password();
      return true;
    };
    if (dlg.lstProfiles->count() == 0) dlg.NewProfile();
    dlg.rbAllPages->click();
    (changedOnly ? dlg.rbChangedFiles : dlg.rbAllFiles)->click();
    dlg.chkBackup->setChecked(false);
    QString log;
    dlg.ExecStateWindow = [&](TfrmPublishState& w) {
      w.TimeoutSeconds = 10;
      int ended = 0;
      QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
      w.show();
      QElapsedTimer clock;
      clock.start();
      while (ended == 0 && clock.elapsed() < test::kReadyWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      EXPECT_EQ(ended, 1);
      log = w.MsgMemo->toPlainText();
      w.btnOK->click();
    };
    dlg.Publish();
    EXPECT_EQ(dlg.result() == int(QDialog::Accepted), completes) << log.toStdString();
    return log;
  }
  QString serverFolder() { return server().root() + QStringLiteral("www/"); }

  // The site saved and read again, as a new session of the program would.
  void reopen(std::unique_ptr<TXMLWebSite>& site) {
    const QString file = site->GetFileName();
    ASSERT_TRUE(site->SaveToFile(file));
    site = std::make_unique<TXMLWebSite>();
    ASSERT_EQ(site->LoadFromFile(file), 1);
    CurrentSite = site.get();
  }
  std::unique_ptr<TXMLWebSite> fixtureSite() {
    auto site = std::make_unique<TXMLWebSite>();
    prepareFixtureSite(*site);
    auto contact = site->NewPage();
    contact->SetName(QStringLiteral("contact"));
    site->AddPage(std::move(contact));
    return site;
  }

  std::unique_ptr<test::FtpTestServer> server_;
  std::unique_ptr<PasswordStore> previousStore_;
};

// A season of changes, each published to a folder, then the first
// publication to an empty server and to a new folder, both with changed
// files only: each holds every file a full export writes. Published again
// unchanged, neither gets anything, and the closing words say so.
TEST_F(PublishPlaces, EachPlaceGetsWhatItLacksFromThisSite) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  auto site = fixtureSite();
  const QString folder = test::makeTempDir(QStringLiteral("pub"));
  const QString told = publishLocal(folder, false);
  EXPECT_TRUE(told.contains(QStringLiteral(" files written into ") + QDir::toNativeSeparators(folder))) << told.toStdString();

  // Never received the site: changed files only writes everything.
  const QString fresh = test::makeTempDir(QStringLiteral("fresh"));
  const QString freshTold = publishLocal(fresh, true);
  expectSameFiles(filesIn(fresh), exportOf(*site));
  EXPECT_TRUE(freshTold.contains(QStringLiteral(" files written into "))) << freshTold.toStdString();

  // Changes published to the folder only: a rename, a removed page, new link styles.
  site->FindPageByName(QStringLiteral("about"))->SetName(QStringLiteral("ueber"));
  TXMLWebPage* contact = site->FindPageByName(QStringLiteral("contact"));
  site->MovePageToEnd(contact);
  ASSERT_GE(site->RemovePage(contact), 0);
  site->GetCssStyle()->GetItem(0)->SetCssName(QStringLiteral("bigger"));
  reopen(site);
  const QString changedTold = publishLocal(folder, true);
  EXPECT_TRUE(changedTold.contains(QStringLiteral("    about.html"))) << changedTold.toStdString();
  EXPECT_TRUE(changedTold.contains(QStringLiteral("    contact.html"))) << changedTold.toStdString();
  const Files expected = exportOf(*site);
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(QString::fromUtf8(filesIn(folder).value(it.key())), QString::fromUtf8(it.value())) << it.key().toStdString();

  // The server never received the site: everything goes, and it is not told
  // of old files it never had.
  const QString log = publishFtp(true);
  EXPECT_FALSE(log.contains(QStringLiteral("No File Need Publish"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("old files"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("\\d+ files sent to the server\\.")))) << log.toStdString();
  expectSameFiles(filesIn(serverFolder()), expected);

  // The new folder lacks the changes published to the first: they reach it,
  // with the old files that this folder holds.
  const QString freshAgain = publishLocal(fresh, true);
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(QString::fromUtf8(filesIn(fresh).value(it.key())), QString::fromUtf8(it.value())) << it.key().toStdString();
  EXPECT_TRUE(freshAgain.contains(QStringLiteral("    about.html"))) << freshAgain.toStdString();

  // Nothing changed since: nothing is sent anywhere, and the words say so.
  reopen(site);
  const QString again = publishFtp(true);
  EXPECT_TRUE(again.contains(QStringLiteral("No File Need Publish"))) << again.toStdString();
  EXPECT_TRUE(again.contains(QStringLiteral("Nothing to send to the server"))) << again.toStdString();
  EXPECT_FALSE(again.contains(QStringLiteral("old files"))) << again.toStdString();
  for (const QString& place : {folder, fresh}) {
    const QString quiet = publishLocal(place, true);
    EXPECT_TRUE(quiet.startsWith(QStringLiteral("Nothing to send into ") + QDir::toNativeSeparators(place)))
        << quiet.toStdString();
  }
}

// The site map's settings changed after a publication: changed files only
// sends the new site map to the folder and to the server, and nothing else.
TEST_F(PublishPlaces, ASiteMapChangeIsSent) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  struct Case {
    const char* what;
    std::function<void(TXMLWebSite&)> change;
    const char* expected;  // in the site map sent
  };
  const Case cases[] = {
      {"a new address", [](TXMLWebSite& s) { s.SetSiteUrl(QStringLiteral("http://example.org/")); },
       "<loc>http://example.org/index.html</loc>"},
      {"a page's priority",
       [](TXMLWebSite& s) { s.FindPageByName(QStringLiteral("about"))->SetPageAttrInt(QStringLiteral("Priority"), 9); },
       "<priority>0.9</priority>"},
      {"the site map turned on", [](TXMLWebSite& s) { s.SetSitemap(1); }, "<loc>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto site = fixtureSite();
    if (QByteArray(c.what) == "the site map turned on") site->SetSitemap(0);
    const QString folder = test::makeTempDir(QStringLiteral("pub"));
    QDir(serverFolder()).removeRecursively();
    publishLocal(folder, false);
    publishFtp(false);
    c.change(*site);
    reopen(site);
    const QString told = publishLocal(folder, true);
    EXPECT_TRUE(readFile(folder + QStringLiteral("sitemap.xml")).contains(c.expected)) << told.toStdString();
    EXPECT_TRUE(told.startsWith(QStringLiteral("1 file written into "))) << told.toStdString();
    const QString log = publishFtp(true);
    EXPECT_FALSE(log.contains(QStringLiteral("No File Need Publish"))) << log.toStdString();
    EXPECT_TRUE(server().fileContent(QStringLiteral("www/sitemap.xml")).contains(c.expected)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("1 file sent to the server."))) << log.toStdString();
  }
}

// Two places published to in turn, the site saved and opened again between:
// what one received is never taken for what the other holds.
TEST_F(PublishPlaces, TwoPlacesAreKeptApartAcrossSaveAndReopen) {
  auto site = fixtureSite();
  const QString a = test::makeTempDir(QStringLiteral("a")), b = test::makeTempDir(QStringLiteral("b"));
  publishLocal(a, false);
  publishLocal(b, false);
  reopen(site);
  site->FindPageByName(QStringLiteral("contact"))->SetBodyAttr(QStringLiteral("title"), QStringLiteral("Write to us"));
  reopen(site);
  // The page; the site map is the same but for its dates, and stays.
  const QString toA = publishLocal(a, true);
  EXPECT_TRUE(toA.startsWith(QStringLiteral("1 file written into "))) << toA.toStdString();
  EXPECT_TRUE(readFile(a + QStringLiteral("contact.html")).contains("Write to us"));
  reopen(site);
  EXPECT_TRUE(publishLocal(a, true).startsWith(QStringLiteral("Nothing to send")));
  const QString toB = publishLocal(b, true);
  EXPECT_TRUE(readFile(b + QStringLiteral("contact.html")).contains("Write to us")) << toB.toStdString();
  EXPECT_TRUE(toB.startsWith(QStringLiteral("1 file written into "))) << toB.toStdString();
  EXPECT_TRUE(publishLocal(b, true).startsWith(QStringLiteral("Nothing to send")));
}

// A folder that lost a file since (a page deleted by hand) gets it again,
// though the folder received it before.
TEST_F(PublishPlaces, AFileAFolderLostIsWrittenAgain) {
  auto site = fixtureSite();
  const QString folder = test::makeTempDir(QStringLiteral("pub"));
  publishLocal(folder, false);
  ASSERT_TRUE(QFile::remove(folder + QStringLiteral("about.html")));
  ASSERT_TRUE(QFile::remove(folder + QStringLiteral("images/photo.png")));
  const QString told = publishLocal(folder, true);
  // The two; the site map is the same but for its dates, and stays.
  EXPECT_TRUE(told.startsWith(QStringLiteral("2 files written into "))) << told.toStdString();
  expectSameFiles(filesIn(folder), exportOf(*site));
}

// A page and a picture of the folder changed by hand (or by another
// program): changed files only reads the folder and writes them again, and
// the closing words stay true.
TEST_F(PublishPlaces, AFileChangedByHandInTheFolderIsWrittenAgain) {
  auto site = fixtureSite();
  const QString folder = test::makeTempDir(QStringLiteral("pub"));
  publishLocal(folder, false);
  ASSERT_TRUE(writeFile(folder + QStringLiteral("about.html"), "<p>edited by hand</p>"));
  ASSERT_TRUE(writeFile(folder + QStringLiteral("images/photo.png"), "not the picture"));
  const QString told = publishLocal(folder, true);
  EXPECT_TRUE(told.startsWith(QStringLiteral("2 files written into ") + QDir::toNativeSeparators(folder) +
                              QStringLiteral(". ")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral(" already there as they are now."))) << told.toStdString();
  expectSameFiles(filesIn(folder), exportOf(*site));
  const QString again = publishLocal(folder, true);
  EXPECT_TRUE(again.startsWith(QStringLiteral("Nothing to send into "))) << again.toStdString();
}

// A publication to a server cut after one changed file of two (the server
// went away while the second was sent): the file that arrived counts, the
// cut one is unknown. The old files put back on this computer, changed
// files only sends what the server lacks: it then holds what an export
// writes.
TEST_F(PublishPlaces, AnUploadCutAfterOneFileOfTwoRecordsWhatArrived) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  auto site = fixtureSite();
  const QString dir = QFileInfo(site->GetFileName()).absolutePath() + QLatin1Char('/');
  publishFtp(false);
  const QString photo = dir + QStringLiteral("pics/photo.png"), manual = dir + QStringLiteral("docs/manual.pdf");
  const QByteArray oldPhoto = readFile(photo), oldManual = readFile(manual);
  ASSERT_FALSE(oldPhoto.isEmpty());
  ASSERT_FALSE(oldManual.isEmpty());
  makePicture(photo, 40, 30, Qt::yellow);
  ASSERT_TRUE(writeFile(manual, "%PDF-1.1\n" + QByteArray(300000, 'm')));
  test::FtpTestServer::Options cut;
  cut.stopInUploadOf = QStringLiteral("manual.pdf*");
  cut.stopAfterBytes = 1;
  ASSERT_TRUE(server().restart(cut));
  const QString failed = publishFtp(true, false);
  EXPECT_TRUE(failed.contains(QStringLiteral("Publishing Failed ! "))) << failed.toStdString();
  EXPECT_TRUE(failed.contains(QStringLiteral("manual.pdf"))) << failed.toStdString();
  ASSERT_TRUE(server().waitUntilStopped());
  ASSERT_NE(server().fileContent(QStringLiteral("www/images/photo.png")), oldPhoto) << "the picture did not arrive";

  ASSERT_TRUE(server().restart(test::FtpTestServer::Options()));
  ASSERT_TRUE(writeFile(photo, oldPhoto));
  ASSERT_TRUE(writeFile(manual, oldManual));
  reopen(site);
  const QString log = publishFtp(true);
  EXPECT_TRUE(log.contains(QStringLiteral("2 files sent to the server."))) << log.toStdString();
  Files now = filesIn(serverFolder());
  EXPECT_FALSE(now.contains(QStringLiteral("files/manual.pdf.tavolin-part"))) << log.toStdString();
  expectSameFiles(now, exportOf(*site));
}

// A site file whose record names the user's own file as a page's old file
// (a folder's precious-notes.html, with the very bytes it holds, and the
// same on a server), and a page renamed after the user replaced its file in
// the folder by one of theirs: no publication tells the user to remove
// them, and nothing touches them.
TEST_F(PublishPlaces, AHostileRecordNamesNoFileOfTheUser) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  auto site = fixtureSite();
  const QString folder = test::makeTempDir(QStringLiteral("pub"));
  const QByteArray notes = "my own notes";
  ASSERT_TRUE(writeFile(folder + QStringLiteral("precious-notes.html"), notes));
  QDir().mkpath(serverFolder());
  ASSERT_TRUE(writeFile(serverFolder() + QStringLiteral("precious-notes.html"), notes));
  const QString aboutId = site->FindPageByName(QStringLiteral("about"))->GetId();
  // As another program or person would write it: no seal of this user's.
  PlaceFiles planted;
  planted.Received({QStringLiteral("precious-notes.html"), ContentDigest(notes), aboutId, false});
  WritePlaceFiles(site.get(), FolderPlace(folder), planted);
  TFTPSiteInfo profile;
  profile.Host = QStringLiteral("127.0.0.1");
  profile.Port = server().port();
  profile.UserName = server().user();
  profile.RemoteFolder = QStringLiteral("www");
  WritePlaceFiles(site.get(), FtpPlace(profile), planted);
  reopen(site);

  const QString told = publishLocal(folder, true);
  EXPECT_FALSE(told.contains(QStringLiteral("precious-notes"))) << told.toStdString();
  const QString log = publishFtp(true);
  EXPECT_FALSE(log.contains(QStringLiteral("precious-notes"))) << log.toStdString();
  EXPECT_EQ(readFile(folder + QStringLiteral("precious-notes.html")), notes);
  EXPECT_EQ(server().fileContent(QStringLiteral("www/precious-notes.html")), notes);

  // The folder's about.html became the user's own; then the page is renamed.
  ASSERT_TRUE(writeFile(folder + QStringLiteral("about.html"), notes));
  site->FindPageByName(QStringLiteral("about"))->SetName(QStringLiteral("ueber"));
  reopen(site);
  const QString renamed = publishLocal(folder, true);
  EXPECT_FALSE(renamed.contains(QStringLiteral("old files"))) << renamed.toStdString();
  EXPECT_EQ(readFile(folder + QStringLiteral("about.html")), notes);
  // The server's about.html is the one this program sent: it is named.
  const QString renamedLog = publishFtp(true);
  EXPECT_TRUE(renamedLog.contains(QStringLiteral("    about.html"))) << renamedLog.toStdString();
}

// A site file as older programs wrote it: every page marked published, a
// page's old file name and a removed page noted, but no record of places.
// Those marks describe no place: the first publication with changed files
// only writes everything and names no old file; the next writes nothing.
TEST_F(PublishPlaces, AnOlderSiteFileStartsEveryPlaceEmpty) {
  const QString dir = test::makeTempDir(QStringLiteral("older"));
  QByteArray xml = readFile(test::fixturePath(QStringLiteral("publish/older_marks.wss")));
  ASSERT_FALSE(xml.isEmpty());
  ASSERT_TRUE(writeFile(dir + QStringLiteral("older.wss"), xml));
  auto site = std::make_unique<TXMLWebSite>();
  ASSERT_EQ(site->LoadFromFile(dir + QStringLiteral("older.wss")), 1);
  CurrentSite = site.get();
  const QString folder = test::makeTempDir(QStringLiteral("pub"));
  const QString told = publishLocal(folder, true);
  expectSameFiles(filesIn(folder), exportOf(*site));
  EXPECT_FALSE(told.contains(QStringLiteral("old files"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral(" files written into "))) << told.toStdString();
  reopen(site);
  EXPECT_TRUE(publishLocal(folder, true).startsWith(QStringLiteral("Nothing to send")));
}

// Names a site file spoilt (a page name and a recorded file with a line
// break, a hidden file, a name of 10,000 characters): each is made plain or
// left out, told once with its characters escaped, and no line of a box or
// a log is one that a name brought in. A page renamed in case only leaves
// no old file to name.
TEST_F(PublishPlaces, NamesFromTheSiteFileAreJudgedBeforeUse) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  const QString dir = test::makeTempDir(QStringLiteral("hostile"));
  QByteArray xml = readFile(test::fixturePath(QStringLiteral("publish/hostile_names.wss")));
  ASSERT_FALSE(xml.isEmpty());
  xml.replace("@LONG@", QByteArray(10000, 'x'));
  ASSERT_TRUE(writeFile(dir + QStringLiteral("hostile.wss"), xml));
  auto site = std::make_unique<TXMLWebSite>();
  ASSERT_EQ(site->LoadFromFile(dir + QStringLiteral("hostile.wss")), 1);
  CurrentSite = site.get();
  // Lines that only a name from the file could have brought.
  const QStringList planted = {QStringLiteral("DELE index.html"), QStringLiteral("Publishing Completed ! (planted)"),
                               QStringLiteral(".htaccess"), QString(10000, QLatin1Char('x'))};
  const auto expectNoPlantedLine = [&](const QString& text) {
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
      for (const QString& p : planted) EXPECT_FALSE(line.trimmed() == p) << text.toStdString();
      EXPECT_LT(line.size(), 2000) << "a name of 10,000 characters printed whole";
    }
  };
  const auto expectPlainNames = [](const QString& folder) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString name = QFileInfo(it.next()).fileName();
      EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
      for (const QChar ch : name) EXPECT_GE(ch.unicode(), 0x20) << name.toStdString();
    }
  };

  const QString folder = test::makeTempDir(QStringLiteral("pub"));
  const QString told = publishLocal(folder, true);
  expectNoPlantedLine(told);
  expectPlainNames(folder);
  // The spoilt page name is told once, in words, escaped.
  EXPECT_TRUE(told.contains(QStringLiteral("\"x\\r\\nPublishing Completed ! (planted)\""))) << told.toStdString();
  EXPECT_FALSE(told.contains(QStringLiteral("old files"))) << told.toStdString();

  const QString log = publishFtp(true);
  expectNoPlantedLine(log);
  expectPlainNames(serverFolder());
  EXPECT_TRUE(log.contains(QStringLiteral("Publishing Completed ! "))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Not a plain file name"))) << log.toStdString();

  // "index" renamed "Index": the same file on a server that ignores case.
  site->FindPageByName(QStringLiteral("index"))->SetName(QStringLiteral("Index"));
  reopen(site);
  const QString renamed = publishLocal(folder, true);
  EXPECT_FALSE(renamed.contains(QStringLiteral("old files"))) << renamed.toStdString();
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Index.html")).isFile());
  const QString renamedLog = publishFtp(true);
  EXPECT_FALSE(renamedLog.contains(QStringLiteral("old files"))) << renamedLog.toStdString();
  expectNoPlantedLine(renamed + renamedLog);
}

// A "publish file" object that sends the user's "index.html" to the root, and
// a page "sitemap" with the extension ".xml": through the dialog to a folder
// and to a server, each file keeps its own bytes, the closing box and the
// window's log tell each numbered name once, and the next publication of
// changed files only has nothing to send.
TEST_F(PublishPlaces, FilesNamedLikeAPageAreToldInTheWindows) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  auto site = fixtureSite();
  const QString mine = test::makeTempDir(QStringLiteral("mine"));
  ASSERT_TRUE(writeFile(mine + QStringLiteral("index.html"), "<p>Mine.</p>\n"));
  auto object = site->FindPageByName(QStringLiteral("index"))->NewComponent(ckPublishFile);
  object->SetAttr(QStringLiteral("destination"), QStringLiteral("2"));
  object->SetAttr(QStringLiteral("files"), mine + QStringLiteral("index.html"));
  site->FindPageByName(QStringLiteral("index"))->AddComponent(std::move(object));
  auto plan = site->NewPage();
  plan->SetName(QStringLiteral("sitemap"));
  plan->SetExt(QStringLiteral(".xml"));
  plan->SetBodyAttr(QStringLiteral("title"), QStringLiteral("Plan"));
  site->AddPage(std::move(plan));
  reopen(site);
  const auto once = [](const QString& text, const char* part) {
    return text.count(QLatin1String(part)) == 1;
  };
  const char* userFile = "would take the name \"index.html\" of the page \"index\": it is published as \"index1.html\".";
  const char* siteMap = "The site map would take the name \"sitemap.xml\" of the page \"sitemap\": it is published as "
                        "\"sitemap1.xml\" (tell search engines that name).";
  const QString folder = test::makeTempDir(QStringLiteral("pub"));
  const QString told = publishLocal(folder, false);
  EXPECT_TRUE(once(told, userFile) && once(told, siteMap)) << told.toStdString();
  const QString log = publishFtp(false);
  EXPECT_TRUE(once(log, userFile) && once(log, siteMap)) << log.toStdString();
  for (const QString& place : {folder, serverFolder()}) {
    SCOPED_TRACE(place.toStdString());
    const Files files = filesIn(place);
    EXPECT_TRUE(files.value(QStringLiteral("index.html")).contains("<title>Home &amp; welcome</title>"));
    EXPECT_EQ(files.value(QStringLiteral("index1.html")), QByteArray("<p>Mine.</p>\n"));
    EXPECT_TRUE(files.value(QStringLiteral("sitemap.xml")).contains("<title>Plan</title>"));
    EXPECT_TRUE(files.value(QStringLiteral("sitemap1.xml")).contains("<urlset"));
  }
  reopen(site);
  const QString again = publishLocal(folder, true);
  EXPECT_TRUE(again.contains(QStringLiteral("Nothing to send into "))) << again.toStdString();
  const QString logAgain = publishFtp(true);
  EXPECT_TRUE(logAgain.contains(QStringLiteral("No File Need Publish"))) << logAgain.toStdString();
}

}  // namespace
}  // namespace tavolin
