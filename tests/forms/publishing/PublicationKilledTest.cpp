// A publication the program does not live to finish (killed with SIGKILL
// while a file goes, as a crash or a power cut would end it), and one whose
// site is closed without saving: the next "changed files only" leaves the
// place equal to what an export writes, with no part file left behind.
// The publication that is killed runs in a program of its own: this test
// program, started again as the child below, drives the publishing dialog
// and its window as the user would.
#include "common/FtpTestServer.h"
#include "common/TestWaits.h"
#include "forms/publishing/wPublish.h"
#include "forms/publishing/wPublishNewSite.h"
#include "forms/publishing/wPublishState.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "platform/PasswordStore.h"
#include "publish/PublishRecord.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "publish/cwPublishProfiles.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <memory>

#include <unistd.h>

namespace tavolin {
namespace {

using Files = QHash<QString, QByteArray>;

QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file below folder by its relative path, hidden ones too. Pages went
// up as text: line ends are compared as a Unix server stores them; the site
// map's dates are today's, whenever it was written.
Files filesIn(const QString& folder) {
  Files files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QByteArray bytes = readBytes(path);
    bytes.replace("\r\n", "\n");
    bytes = QString::fromUtf8(bytes).remove(QRegularExpression(QStringLiteral("<lastmod>[^<]*</lastmod>"))).toUtf8();
    files.insert(QDir(folder).relativeFilePath(path), bytes);
  }
  return files;
}

// Where the publications of a test go: a test FTP server's folder "www".
struct FtpPlaceOf {
  int port = 0;
  QString user, password;
};

// Publishes CurrentSite through the publishing dialog and its state window
// as the user does (a new profile when the dialog has none), all pages.
// whileRunning is called with the window shown and returns once the
// publication has ended; the window's log, and whether the dialog closed
// as after a success.
QString publishFtpAsTheUser(const FtpPlaceOf& server, bool changedOnly,
                            const std::function<void(TfrmPublishState&)>& whileRunning, bool* succeeded) {
  TfrmPublish dlg;
  dlg.rbRemote->click();
  dlg.ExecProfileDialog = [&](TfrmPublishNewSite& p) {
    p.edtHost->setText(QStringLiteral("127.0.0.1"));
    p.sePort->setValue(server.port);
    p.edtUser->setText(server.user);
    p.edtPassword->setText(server.password);
    p.edtFolder->setText(QStringLiteral("www"));
    return p.TryAccept();
  };
  dlg.AskPassword = [&](const TFTPProfile&, QString* pw) {
    *pw = server.password;
    return true;
  };
  if (dlg.lstProfiles->count() == 0) dlg.NewProfile();
  dlg.rbAllPages->click();
  (changedOnly ? dlg.rbChangedFiles : dlg.rbAllFiles)->click();
  dlg.chkBackup->setChecked(false);
  QString log;
  dlg.ExecStateWindow = [&](TfrmPublishState& w) {
    w.TimeoutSeconds = 20;
    w.show();
    whileRunning(w);
    log = w.MsgMemo->toPlainText();
    w.btnOK->click();
  };
  dlg.Publish();
  if (succeeded) *succeeded = dlg.result() == int(QDialog::Accepted);
  return log;
}

// Publishes CurrentSite into folder through the dialog; the closing box's text.
QString publishLocalAsTheUser(const QString& folder, bool changedOnly, RecordingMessageService& boxes) {
  const qsizetype before = boxes.texts().size();
  TfrmPublish dlg;
  dlg.rbLocal->click();
  dlg.rbAllPages->click();
  (changedOnly ? dlg.rbChangedFiles : dlg.rbAllFiles)->click();
  dlg.chkBackup->setChecked(false);
  dlg.edtFolder->setText(folder);
  dlg.Publish();
  return boxes.texts().size() > before ? boxes.texts().last() : QString();
}

// The edit a publication that is killed carries and never saves.
const QString kUnsavedTitle = QStringLiteral("Home, edited and never saved");

class PublicationKilled : public test::PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    UserDataFolder = test::makeTempDir(QStringLiteral("user"));
    ClearSessionProfilePasswords();
    previousStore_ = setPasswordStore(std::make_unique<MemoryPasswordStore>());
  }
  void TearDown() override {
    if (child_) {
      child_->kill();
      child_->waitForFinished(test::kReadyWaitMs);
    }
    server_.reset();
    ClearSessionProfilePasswords();
    setPasswordStore(std::move(previousStore_));
    PublishTest::TearDown();
  }
  RecordingMessageService& boxes() { return static_cast<RecordingMessageService&>(messageService()); }

  test::FtpTestServer& server() {
    if (!server_) server_ = std::make_unique<test::FtpTestServer>();
    return *server_;
  }
  FtpPlaceOf place() { return {server().port(), server().user(), server().password()}; }
  QString serverFolder() { return server().root() + QStringLiteral("www/"); }

  // Published here, to its end.
  QString publishFtp(bool changedOnly) {
    QDir().mkpath(serverFolder());
    bool succeeded = false;
    const QString log = publishFtpAsTheUser(
        place(), changedOnly,
        [](TfrmPublishState& w) {
          int ended = 0;
          QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
          QElapsedTimer clock;
          clock.start();
          while (ended == 0 && clock.elapsed() < test::kReadyWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
          EXPECT_EQ(ended, 1);
        },
        &succeeded);
    EXPECT_TRUE(succeeded) << log.toStdString();
    return log;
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

  // The site file as a new session of the program opens it.
  std::unique_ptr<TXMLWebSite> open(const QString& file) {
    auto site = std::make_unique<TXMLWebSite>();
    EXPECT_EQ(site->LoadFromFile(file), 1);
    CurrentSite = site.get();
    return site;
  }

  // Starts this test program as the child that publishes the site file
  // (with the unsaved edit when asked) to the server, or into folder, and
  // returns once `ready` holds; then kills it as a crash would end it.
  void publishInAChildAndKillIt(const QString& siteFile, bool unsavedEdit, const QString& folder,
                                const std::function<bool()>& ready, const QString& waitingFor) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVOLIN_TEST_CHILD"), QStringLiteral("publish"));
    env.insert(QStringLiteral("TAVOLIN_CHILD_SITE"), siteFile);
    env.insert(QStringLiteral("TAVOLIN_CHILD_USER_DATA"), UserDataFolder);
    env.insert(QStringLiteral("TAVOLIN_CHILD_EDIT"), unsavedEdit ? QStringLiteral("1") : QStringLiteral("0"));
    if (folder.isEmpty()) {
      env.insert(QStringLiteral("TAVOLIN_CHILD_FTP"), QStringLiteral("%1\t%2\t%3")
                                                          .arg(server().port())
                                                          .arg(server().user(), server().password()));
    } else {
      env.insert(QStringLiteral("TAVOLIN_CHILD_FOLDER"), folder);
    }
    child_ = std::make_unique<QProcess>();
    child_->setProcessEnvironment(env);
    const QString out = test::makeTempDir(QStringLiteral("child")) + QStringLiteral("output.txt");
    child_->setProcessChannelMode(QProcess::MergedChannels);
    child_->setStandardOutputFile(out);
    child_->start(QCoreApplication::applicationFilePath(), QStringList());
    ASSERT_TRUE(child_->waitForStarted(test::kReadyWaitMs));
    QElapsedTimer clock;
    clock.start();
    while (!ready() && child_->state() == QProcess::Running && clock.elapsed() < test::kReadyWaitMs)
      child_->waitForFinished(20);
    ASSERT_TRUE(ready()) << "the child never came to " << waitingFor.toStdString() << ": "
                         << readBytes(out).right(3000).toStdString();
    // SIGKILL: nothing of the program runs after it.
    child_->kill();
    ASSERT_TRUE(child_->waitForFinished(test::kReadyWaitMs));
    EXPECT_EQ(child_->exitStatus(), QProcess::CrashExit);
    child_.reset();
  }

  std::unique_ptr<test::FtpTestServer> server_;
  std::unique_ptr<PasswordStore> previousStore_;
  std::unique_ptr<QProcess> child_;
};

// Publish all; the picture and the large download replaced; "changed files
// only" in a program that is killed once the server confirmed the picture
// and holds the download's transfer (with an edit of the page never saved,
// or none); the old files put back; the program started again: "changed
// files only" sends what the killed publication left unknown or changed,
// and the server holds what an export writes, no part file beside it.
TEST_F(PublicationKilled, TheNextChangedFilesOnlyLeavesTheServerEqualToTheExport) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  const struct {
    bool unsavedEdit;
    const char* told;  // the closing words of the publication after the kill
  } cases[] = {
      {false, "2 files sent to the server."},
      {true, "3 files sent to the server."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unsavedEdit ? "an edit unsaved" : "the site saved");
    auto site = std::make_unique<TXMLWebSite>();
    const QString dir = prepareFixtureSite(*site);
    const QString file = site->GetFileName();
    QDir(serverFolder()).removeRecursively();
    publishFtp(false);
    // A saved site keeps its publication at once, as the editor does.
    ASSERT_TRUE(site->SaveToFile(file));

    const QString photo = dir + QStringLiteral("pics/photo.png"), manual = dir + QStringLiteral("docs/manual.pdf");
    const QByteArray oldPhoto = readFile(photo), oldManual = readFile(manual);
    makePicture(photo, 40, 30, Qt::yellow);
    ASSERT_TRUE(writeFile(manual, "%PDF-1.1\n" + QByteArray(300000, 'm')));
    test::FtpTestServer::Options hold;
    hold.holdInUploadOf = QStringLiteral("manual.pdf*");
    hold.holdAfterBytes = 1;
    ASSERT_TRUE(server().restart(hold));
    const QString held = QStringLiteral("held www/files/manual.pdf.tavolin-part");
    const qsizetype heldBefore = server().events().count(held);
    publishInAChildAndKillIt(
        file, c.unsavedEdit, QString(), [&] { return server().events().count(held) > heldBefore; },
        QStringLiteral("the transfer of manual.pdf"));
    ASSERT_NE(server().fileContent(QStringLiteral("www/images/photo.png")), oldPhoto) << "the picture did not arrive";

    ASSERT_TRUE(server().restart(test::FtpTestServer::Options()));
    ASSERT_TRUE(writeFile(photo, oldPhoto));
    ASSERT_TRUE(writeFile(manual, oldManual));
    site = open(file);
    const QString log = publishFtp(true);
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.told))) << log.toStdString();
    expectSameFiles(filesIn(serverFolder()), exportOf(*site));
    // Published again, nothing is left to send.
    EXPECT_TRUE(publishFtp(true).contains(QStringLiteral("Nothing to send to the server")));
  }
}

// Killed while the download goes by its temporary name; the download then
// taken off the site (its text and its shape removed, the site saved): the
// next "changed files only" sends no download, and the part the killed
// publication left on the server goes with it, said in the log.
TEST_F(PublicationKilled, APartLeftBesideAFileNoLongerSentIsDeletedByTheNextPublication) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  auto site = std::make_unique<TXMLWebSite>();
  const QString dir = prepareFixtureSite(*site);
  const QString file = site->GetFileName();
  publishFtp(false);
  ASSERT_TRUE(site->SaveToFile(file));
  ASSERT_TRUE(writeFile(dir + QStringLiteral("docs/manual.pdf"), "%PDF-1.1\n" + QByteArray(300000, 'm')));
  test::FtpTestServer::Options hold;
  hold.holdInUploadOf = QStringLiteral("manual.pdf*");
  hold.holdAfterBytes = 1;
  ASSERT_TRUE(server().restart(hold));
  const QString held = QStringLiteral("held www/files/manual.pdf.tavolin-part");
  const qsizetype heldBefore = server().events().count(held);
  publishInAChildAndKillIt(
      file, false, QString(), [&] { return server().events().count(held) > heldBefore; },
      QStringLiteral("the transfer of manual.pdf"));
  ASSERT_TRUE(server().restart(test::FtpTestServer::Options()));
  const QString part = serverFolder() + QStringLiteral("files/manual.pdf.tavolin-part");
  ASSERT_TRUE(QFileInfo::exists(part)) << "the kill left no part";

  site = open(file);
  TXMLWebPage* page = site->GetPage(0);
  for (int i = page->GetComponentCount() - 1; i >= 0; --i) {
    const QString id = page->GetComponent(i)->GetId();
    if (id == QLatin1String("text1") || id == QLatin1String("shape1")) page->RemoveComponent(page->GetComponent(i));
  }
  ASSERT_TRUE(site->SaveToFile(file));
  const QString log = publishFtp(true);
  EXPECT_FALSE(QFileInfo::exists(part)) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("files/manual.pdf.tavolin-part"))) << log.toStdString();
  // Another file's part, one the record does not know of, stays.
  ASSERT_TRUE(writeFile(serverFolder() + QStringLiteral("files/other.pdf.tavolin-part"), "another's"));
  site->GetPage(0)->SetBodyAttr(QStringLiteral("title"), QStringLiteral("Home again"));
  const QString again = publishFtp(true);
  EXPECT_TRUE(QFileInfo::exists(serverFolder() + QStringLiteral("files/other.pdf.tavolin-part")));
  // Gone once, the part is not looked for again.
  EXPECT_FALSE(again.contains(QStringLiteral("manual.pdf"))) << again.toStdString();
}

// The same through a folder: a publication killed once its first page is
// written leaves the folder equal to the export after the next "changed
// files only" (a folder's own files are read, whatever its record says).
TEST_F(PublicationKilled, AFolderEndsEqualToTheExportAfterTheNextChangedFilesOnly) {
  auto site = std::make_unique<TXMLWebSite>();
  const QString dir = prepareFixtureSite(*site);
  const QString file = site->GetFileName();
  const QString folder = test::makeTempDir(QStringLiteral("published"));
  publishLocalAsTheUser(folder, false, boxes());
  ASSERT_TRUE(site->SaveToFile(file));
  const QString photo = dir + QStringLiteral("pics/photo.png");
  const QByteArray oldPhoto = readFile(photo), oldPage = readFile(folder + QStringLiteral("index.html"));
  ASSERT_FALSE(oldPage.isEmpty());
  makePicture(photo, 40, 30, Qt::yellow);
  const QString marker = folder + QStringLiteral("../child-holds");
  publishInAChildAndKillIt(
      file, true, folder, [&] { return QFileInfo::exists(marker); }, QStringLiteral("its first page"));
  ASSERT_NE(readFile(folder + QStringLiteral("index.html")), oldPage) << "the first page was not written";

  ASSERT_TRUE(writeFile(photo, oldPhoto));
  site = open(file);
  const QString told = publishLocalAsTheUser(folder, true, boxes());
  EXPECT_TRUE(told.contains(QStringLiteral("1 file written into"))) << told.toStdString();
  expectSameFiles(filesIn(folder), exportOf(*site));
}

// A site with edits unsaved is published to its end and closed without
// saving (the program asks, the user says No): the record of what the
// server received is not lost with the edits. The site file opened again,
// "changed files only" sends the pages the edits had changed back to what
// the file says, and the server equals the export.
TEST_F(PublicationKilled, APublicationOfUnsavedEditsIsKeptWhenTheSiteIsClosedWithoutSaving) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  auto site = std::make_unique<TXMLWebSite>();
  prepareFixtureSite(*site);
  const QString file = site->GetFileName();
  publishFtp(false);
  ASSERT_TRUE(site->SaveToFile(file));
  site->GetPage(0)->SetBodyAttr(QStringLiteral("title"), kUnsavedTitle);
  site->SetModified(true);
  const QString sent = publishFtp(true);
  EXPECT_TRUE(sent.contains(QStringLiteral("1 file sent to the server."))) << sent.toStdString();
  site = open(file);  // closed without saving, opened again
  const QString log = publishFtp(true);
  EXPECT_TRUE(log.contains(QStringLiteral("1 file sent to the server."))) << log.toStdString();
  expectSameFiles(filesIn(serverFolder()), exportOf(*site));
}

// Where the record of a publication cannot be kept beside the site file
// (something else stands at the journal's name), nothing goes to the server
// and the log says why; the site's record is as it was, so the next
// publication, once the record can be kept, sends what changed.
TEST_F(PublicationKilled, NothingIsSentWhenTheRecordCannotBeKeptBesideTheSiteFile) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  auto site = std::make_unique<TXMLWebSite>();
  const QString dir = prepareFixtureSite(*site);
  const QString file = site->GetFileName();
  publishFtp(false);
  ASSERT_TRUE(site->SaveToFile(file));
  const QByteArray before = server().fileContent(QStringLiteral("www/images/photo.png"));
  makePicture(dir + QStringLiteral("pics/photo.png"), 40, 30, Qt::yellow);
  const QString journal = PublicationJournalPath(file);
  ASSERT_TRUE(QDir().mkpath(journal));
  QDir().mkpath(serverFolder());
  bool succeeded = true;
  const qsizetype connects = server().events().count(QStringLiteral("connect"));
  const QString refused = publishFtpAsTheUser(
      place(), true,
      [](TfrmPublishState& w) {
        int ended = 0;
        QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
        QElapsedTimer clock;
        clock.start();
        while (ended == 0 && clock.elapsed() < test::kReadyWaitMs)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      },
      &succeeded);
  EXPECT_FALSE(succeeded);
  EXPECT_TRUE(refused.contains(
      QStringLiteral("The record of what the place receives cannot be kept beside the site file (%1: ").arg(journal)))
      << refused.toStdString();
  EXPECT_TRUE(refused.contains(QStringLiteral("Nothing was sent: should the program end while files go, the next "
                                              "publication of changed files only would take them for the files the "
                                              "server had before.\n\nPublishing Failed ! ")))
      << refused.toStdString();
  EXPECT_EQ(server().events().count(QStringLiteral("connect")), connects) << "a connection was made";
  EXPECT_EQ(server().fileContent(QStringLiteral("www/images/photo.png")), before);

  ASSERT_TRUE(QDir(journal).removeRecursively());
  const QString log = publishFtp(true);
  EXPECT_TRUE(log.contains(QStringLiteral("1 file sent to the server."))) << log.toStdString();
  expectSameFiles(filesIn(serverFolder()), exportOf(*site));
}

// Two windows hold one site file, the second opened before the first
// publishes: the first publishes an edit it never saves; the second then
// publishes "changed files only". It goes by what the place received from
// the first (kept beside the file), not by what it read: the page the
// first changed goes again, and the server equals the second's export.
TEST_F(PublicationKilled, ASecondWindowOfTheSiteFileGoesByWhatTheFirstPublished) {
  ASSERT_TRUE(server().problem().isEmpty()) << "no test FTP server: " << server().problem().toStdString();
  auto first = std::make_unique<TXMLWebSite>();
  prepareFixtureSite(*first);
  const QString file = first->GetFileName();
  publishFtp(false);
  ASSERT_TRUE(first->SaveToFile(file));
  auto second = open(file);

  CurrentSite = first.get();
  first->GetPage(0)->SetBodyAttr(QStringLiteral("title"), kUnsavedTitle);
  first->SetModified(true);
  const QString sent = publishFtp(true);
  EXPECT_TRUE(sent.contains(QStringLiteral("1 file sent to the server."))) << sent.toStdString();

  CurrentSite = second.get();
  const QString log = publishFtp(true);
  EXPECT_TRUE(log.contains(QStringLiteral("1 file sent to the server."))) << log.toStdString();
  expectSameFiles(filesIn(serverFolder()), exportOf(*second));
}

}  // namespace
}  // namespace tavolin

// The child a test above starts: publishes the site file named in its
// environment with "changed files only", to the test server or into a
// folder, and never ends by itself (the test kills it).
int RunTestChild(const char* name) {
  using namespace tavolin;
  if (QByteArray(name) != "publish") return 2;
  const auto env = [](const char* key) { return qEnvironmentVariable(key); };
  ResetSettingsToDefaults();
  AppFolder = test::dataPath();
  ComponentFolder = test::dataPath(QStringLiteral("Component/"));
  TempFolder = test::makeTempDir(QStringLiteral("work"));
  BgSoundScript = LoadBgSoundScript();
  UserDataFolder = env("TAVOLIN_CHILD_USER_DATA");
  auto boxes = std::make_unique<RecordingMessageService>();
  RecordingMessageService& shown = *boxes;
  (void)setMessageService(std::move(boxes));
  (void)setPasswordStore(std::make_unique<MemoryPasswordStore>());
  TXMLWebSite site;
  if (site.LoadFromFile(env("TAVOLIN_CHILD_SITE")) != 1) return 3;
  CurrentSite = &site;
  if (env("TAVOLIN_CHILD_EDIT") == QLatin1String("1")) {
    site.GetPage(0)->SetBodyAttr(QStringLiteral("title"), kUnsavedTitle);
    site.SetModified(true);
  }
  const auto holdForever = [] {
    for (;;) ::pause();
  };
  if (const QString folder = env("TAVOLIN_CHILD_FOLDER"); !folder.isEmpty()) {
    // Held once the first page is written: the publication asks the window
    // to show how far it is between pages, and this timer runs then.
    const QByteArray before = readBytes(folder + QStringLiteral("index.html"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (readBytes(folder + QStringLiteral("index.html")) == before) return;
      writeBytes(folder + QStringLiteral("../child-holds"), "1");
      holdForever();
    });
    poll.start(0);
    publishLocalAsTheUser(folder, true, shown);
    return 4;  // the publication ended before the test could kill it
  }
  const QStringList ftp = env("TAVOLIN_CHILD_FTP").split(QLatin1Char('\t'));
  if (ftp.size() != 3) return 5;
  publishFtpAsTheUser({ftp.at(0).toInt(), ftp.at(1), ftp.at(2)}, true,
                      [](TfrmPublishState&) {
                        for (;;) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                      },
                      nullptr);
  return 6;
}
